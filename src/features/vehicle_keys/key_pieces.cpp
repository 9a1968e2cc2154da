/*
 * Draws the small building blocks of the vehicle key pages: tinted pills, a choice pill that
 * fades, the key type badge, a photo thumbnail and a swipeable photo gallery. The gallery keeps
 * its position as one fractional page number, and drags, sideways scrolling, arrows and dots all
 * end up changing that number through setOffset, which then places the pages. Drags and scrolling
 * move it directly and afterwards settle with a slide, while arrows and dots start the slide at
 * once. Thumbnails fall back to the badge when there is no photo to show.
 */
#include "features/vehicle_keys/key_pieces.h"

#include "core/translations.h"
#include "features/attachments/attachment_tile.h"
#include "features/attachments/photo_viewer_dialog.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/motion.h"
#include "ui/style/vehicle_key_style.h"
#include "ui/tappable_surface.h"
#include "ui/theme_service.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <cmath>

namespace qw {

namespace KM = VehicleKeyMetrics;
namespace KP = VehicleKeyPalette;

// Replaces the alpha of both theme variants and keeps the name, so the result is still a role with
// a dark and a light side rather than one fixed colour.
ColorRole keyTint(const ColorRole& base, double alpha) {
    return ColorRole{base.name, withAlpha(base.dark, alpha), withAlpha(base.light, alpha)};
}

// Fill and border fall back to tints of the style's main colour, and the text falls back to that
// colour itself. An empty icon name leaves the icon out, and a maxWidth of 0 or less sets no cap.
// The Maximum size policy lets the pill shrink below its preferred width but not grow past it, so
// a wide row does not stretch it.
QWidget* keyPill(const QString& icon, const QString& text, const KeyPillStyle& style, QWidget* parent) {
    auto* box = new CardFrame(style.fillRole.value_or(keyTint(style.color, style.fill)),
                              style.borderRole.value_or(keyTint(style.color, style.border)), style.radius, parent);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(style.padH, style.padV, style.padH, style.padV);
    h->setSpacing(style.iconGap);
    if (!icon.isEmpty()) h->addWidget(new IconView(icon, style.iconSize, style.color, box), 0, Qt::AlignVCenter);
    const ColorRole textRole = style.text.value_or(style.color);
    auto* label = new AppText(text, style.textStyle.withColor(textRole()), style.maxLines, box);
    label->setObjectName(QStringLiteral("keyPillText"));
    h->addWidget(label, 1);
    if (style.maxWidth > 0) box->setMaximumWidth(style.maxWidth);
    box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return box;
}

// Only the text leaves the accent colour here; the icon, fill and border still derive from it.
KeyPillStyle keySpecChipStyle() {
    KeyPillStyle s{KP::accent};
    s.text = Palette::textPrimary;
    s.radius = KM::chipRadius;
    s.iconSize = KM::specIcon;
    return s;
}

KeyPillStyle keyInfoChipStyle() {
    KeyPillStyle s{KP::accent};
    s.text = Palette::textPrimary;
    s.radius = Radius::sm;
    s.iconSize = IconSize::sm;
    s.iconGap = KM::infoChipIconGap;
    s.padH = Spacing::smPlus;
    s.padV = Spacing::xsPlus;
    s.textStyle = AppTextStyles::bodyMedium().withWeight(600);
    s.maxLines = 2;
    return s;
}

// Sets fill and border roles outright, so keyPill does not use its tints of the main colour for
// this style.
KeyPillStyle keyInfoTagStyle() {
    KeyPillStyle s{Palette::textSecondary};
    s.fillRole = Palette::raised;
    s.borderRole = Palette::border;
    s.radius = KM::chipRadius;
    s.padH = Spacing::sm;
    s.padV = Spacing::xxs;
    return s;
}

// amount_ runs from 0 (rest look) to 1 (chosen look) and starts at the end that matches
// `selected`, so a new pill does not fade in. The label and surface must exist before the closing
// follow(), which writes to both.
KeyChoicePill::KeyChoicePill(QString label, KeyChoiceStyle style, bool selected, std::function<void()> onTap,
                             QWidget* parent)
    : QWidget(parent), style_(std::move(style)), selected_(selected), amount_(selected ? 1 : 0) {
    auto* holder = new QWidget;
    auto* h = new QHBoxLayout(holder);
    h->setContentsMargins(style_.padH, style_.padV, style_.padH, style_.padV);
    label_ = new AppText(std::move(label), style_.textStyle, 1, holder);
    label_->setObjectName(QStringLiteral("keyPillText"));
    h->addWidget(label_, 1);
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    surface_ = new TappableSurface(holder, std::move(onTap), {}, style_.radius, this);
    l->addWidget(surface_);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    fade_ = new QVariantAnimation(this);
    fade_->setDuration(style_.fadeMs);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        amount_ = v.toDouble();
        follow();
    });
    // The looks hold colour roles that follow() reads anew, so a theme change only needs another
    // call to it, also in the middle of a fade.
    connect(&ThemeService::instance(), &ThemeService::changed, this, [this] { follow(); });
    follow();
}

// Changes the look without calling onTap. A fade starts from the current amount_, so switching
// back halfway does not jump: a pill at 0.4 that is deselected goes from 0.4 to 0. With no fade
// time or with reduced motion it goes straight to the end value.
void KeyChoicePill::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    fade_->stop();
    if (style_.fadeMs <= 0 || Motion::reduced()) {
        amount_ = selected ? 1 : 0;
        follow();
        return;
    }
    fade_->setStartValue(amount_);
    fade_->setEndValue(selected ? 1.0 : 0.0);
    fade_->start();
}

QColor KeyChoicePill::fillNow() const { return lerpColor(style_.rest.fill(), style_.chosen.fill(), amount_); }

// Applies amount_ to text, fill and border together. A weight of 0 in a look means that the text
// style keeps its own weight.
void KeyChoicePill::follow() {
    const KeyChoiceLook& rest = style_.rest;
    const KeyChoiceLook& chosen = style_.chosen;
    // The weight takes the new choice's at once; the colours fade.
    const int weight = (selected_ ? chosen : rest).weight;
    const TextStyle text = weight > 0 ? style_.textStyle.withWeight(weight) : style_.textStyle;
    label_->setStyle(text.withColor(lerpColor(rest.text(), chosen.text(), amount_)));
    surface_->setBackground(fillNow(), lerpColor(rest.border(), chosen.border(), amount_));
}

QWidget* notSpecifiedPlaceholder(QWidget* parent) {
    auto* t = new AppText(notSpecifiedText(), AppTextStyles::bodyMedium().withItalic().withColor(Palette::textMuted()),
                          0, parent);
    t->setObjectName(QStringLiteral("keyNotSpecified"));
    return t;
}

// A missing type gets the plain key icon. The switch has no default, so compilers that check enum
// switches can point out a newly added type; the last return catches values that match no case.
QString keyTypeIcon(std::optional<KeyType> type) {
    if (!type) return QStringLiteral("vpn_key");
    switch (*type) {
    case KeyType::smartKey: return QStringLiteral("contactless");
    case KeyType::remoteKey:
    case KeyType::remote: return QStringLiteral("settings_remote");
    case KeyType::transponderKey:
    case KeyType::slotKey: return QStringLiteral("key");
    case KeyType::mechanicalKey: return QStringLiteral("vpn_key");
    case KeyType::resistorKey: return QStringLiteral("tune");
    case KeyType::keyIr:
    case KeyType::transponderIr: return QStringLiteral("sensors");
    }
    return QStringLiteral("vpn_key");
}

KeyTypeBadge::KeyTypeBadge(std::optional<KeyType> type, int side, QWidget* parent)
    : QWidget(parent), icon_(keyTypeIcon(type)), side_(side) {
    setFixedSize(side, side);
    setObjectName(QStringLiteral("keyTypeBadge"));
}

// The half pixel inset keeps the thin outline inside the widget instead of cutting it at the edge.
// The corner radius is capped at half the side, so a small badge becomes a circle. The icon takes
// half the side and is centred: a side of 48 gives a 24 icon at 12, 12.
void KeyTypeBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor blue = KP::accent();
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, withAlpha(blue, 0.15));
    g.setColorAt(1, withAlpha(blue, 0.08));
    p.setBrush(g);
    p.setPen(QPen(withAlpha(blue, 0.25), Layout::hairline));
    const double radius = std::min(double(KM::badgeMaxRadius), side_ / 2.0);
    p.drawRoundedRect(r, radius, radius);
    const double icon = side_ / 2.0;
    AppIcons::paint(p, QRectF((side_ - icon) / 2, (side_ - icon) / 2, icon, icon), icon_, blue);
}

// A width of 0 or less leaves the width to the layout, while the height is fixed in each case. The
// badge is a square that fits the smaller known side: 120 by 80 gives 80, and width 0 with height
// 200 gives 200.
KeyImageThumbnail::KeyImageThumbnail(std::optional<QString> path, std::optional<KeyType> type, int width, int height,
                                     int radius, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("keyImageThumbnail"));
    if (width > 0) setFixedWidth(width);
    setFixedHeight(height);
    const int badgeSide = width > 0 ? std::min(width, height) : height;
    auto* frame =
        new CardFrame(Palette::raised, ColorRole{"keyThumbBorder", Qt::transparent, Qt::transparent}, radius, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    // An empty path counts as no photo. The ring, the opacity effect and the fade are created in
    // this branch alone, so showView may only run for a thumbnail that has a path.
    if (path && !path->isEmpty()) {
        auto* body = frame->addClippedBody();
        auto* l = new QGridLayout(body);
        l->setContentsMargins(0, 0, 0, 0);
        image_ = new AttachmentTile(keyImagePublicUrl(*path), body);
        image_->setFit(AttachmentFit::contain);
        badge_ = new KeyTypeBadge(type, badgeSide);
        image_->setFallback(badge_);
        l->addWidget(image_, 0, 0);
        // The tile's own placeholder stays unseen: a small ring turns while the photo loads,
        // then the photo fades in over the box's background.
        photoFade_ = new QGraphicsOpacityEffect(image_);
        image_->setGraphicsEffect(photoFade_);
        ring_ = new SpinnerView(KM::thumbRing, KM::thumbRingStroke, body);
        ring_->setFixedSize(KM::thumbRing, KM::thumbRing);
        ring_->setColor(keyTint(KP::accent, 0.4));
        // Shares the grid cell with the photo. The ring was created later under the same parent,
        // so it is stacked above the photo.
        l->addWidget(ring_, 0, 0, Qt::AlignCenter);
        fadeIn_ = new QVariantAnimation(this);
        fadeIn_->setDuration(KM::thumbFadeMs);
        connect(fadeIn_, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { photoFade_->setOpacity(v.toDouble()); });
        connect(image_, &AttachmentTile::viewChanged, this, [this](AttachmentTile::View view) { showView(view); });
        // The signal reports later changes only, so the tile's present view is applied by hand.
        // This has to come after the ring, effect and fade are made, because showView uses all
        // three.
        showView(image_->view());
    } else {
        auto* l = new QVBoxLayout(frame);
        l->setContentsMargins(0, 0, 0, 0);
        badge_ = new KeyTypeBadge(type, badgeSide, frame);
        l->addWidget(badge_, 0, Qt::AlignCenter);
    }
}

// Stops a running fade first, so that an old fade cannot overwrite the opacity set for the new
// view.
void KeyImageThumbnail::showView(AttachmentTile::View view) {
    ring_->setVisible(view == AttachmentTile::View::placeholder);
    fadeIn_->stop();
    if (view == AttachmentTile::View::placeholder) {
        photoFade_->setOpacity(0);
        return;
    }
    // A failed photo shows the badge at once; only a photo fades in.
    if (view == AttachmentTile::View::failed || Motion::reduced()) {
        photoFade_->setOpacity(1);
        return;
    }
    fadeIn_->setStartValue(photoFade_->opacity());
    fadeIn_->setEndValue(1.0);
    fadeIn_->start();
}

// ---- gallery ----

namespace {
// A round dark button with a white icon that fades in and out; hidden, it takes no taps.
class GalleryArrowButton : public QWidget {
public:
    GalleryArrowButton(const QString& icon, std::function<void()> onTap, QWidget* parent) : QWidget(parent) {
        setFixedSize(KM::galleryArrow, KM::galleryArrow);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        auto* button = new IconButtonBox(icon, IconSize::xl, KP::onPhoto, KP::galleryArrowFill, KM::galleryArrow / 2.0,
                                         Spacing::xsPlus, std::move(onTap), this);
        l->addWidget(button);
        fade_ = new QGraphicsOpacityEffect(this);
        fade_->setOpacity(0);
        setGraphicsEffect(fade_);
        anim_ = new QVariantAnimation(this);
        anim_->setDuration(KM::galleryArrowFadeMs);
        connect(anim_, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { fade_->setOpacity(v.toDouble()); });
        // The end of a fade in arrives here too, so shown_ decides whether to hide. Stopping an
        // animation does not emit finished, so a fade out that is interrupted by a new
        // setShown(true) does not hide the button.
        connect(anim_, &QVariantAnimation::finished, this, [this] {
            if (!shown_) hide();
        });
        hide();
    }
    // Repeated calls with the same value return early, so refresh() can call this freely without
    // restarting the fade. The button must be visible before it fades in, and after a fade out it
    // is hidden only once the animation ends.
    void setShown(bool on) {
        if (on == shown_) return;
        shown_ = on;
        // While it fades out it already lets taps through to the page below.
        setAttribute(Qt::WA_TransparentForMouseEvents, !on);
        if (on) {
            show();
            raise();
        }
        anim_->stop();
        if (Motion::reduced()) {
            fade_->setOpacity(on ? 1 : 0);
            setVisible(on);
            return;
        }
        anim_->setStartValue(fade_->opacity());
        anim_->setEndValue(on ? 1.0 : 0.0);
        anim_->start();
    }

private:
    bool shown_ = false;
    QGraphicsOpacityEffect* fade_;
    QVariantAnimation* anim_;
};

class PageDot : public QWidget {
public:
    // share_ runs from 0 to 1 and drives both width and colour. If the two widths were 8 and 24, a
    // share of 0.5 would give a dot 16 wide, coloured halfway between grey and accent. The fixed
    // width changes on each step, so the layout moves the other dots along.
    PageDot(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
        setFixedHeight(KM::galleryDot);
        anim_ = new QVariantAnimation(this);
        anim_->setDuration(KM::galleryMs);
        connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            share_ = v.toDouble();
            setFixedWidth(int(std::lround(KM::galleryDot + (KM::galleryDotCurrent - KM::galleryDot) * share_)));
            update();
        });
        setFixedWidth(KM::galleryDot);
        setCursor(Qt::PointingHandCursor);
    }
    void setCurrent(bool on) {
        anim_->stop();
        anim_->setStartValue(share_);
        anim_->setEndValue(on ? 1.0 : 0.0);
        anim_->start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QColor off = withAlpha(Palette::textSecondary(), 0.4);
        const QColor on = KP::accent();
        p.setBrush(QColor::fromRgbF(
            off.redF() + (on.redF() - off.redF()) * share_, off.greenF() + (on.greenF() - off.greenF()) * share_,
            off.blueF() + (on.blueF() - off.blueF()) * share_, off.alphaF() + (on.alphaF() - off.alphaF()) * share_));
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
    // Letting go outside the dot drops the tap.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (rect().contains(e->pos()) && onTap_) onTap_();
    }

private:
    std::function<void()> onTap_;
    QVariantAnimation* anim_;
    double share_ = 0;
};
}  // namespace

KeyImageGallery::KeyImageGallery(const VehicleKeyRecord& record, int height, QWidget* parent)
    : QWidget(parent), paths_(imagesOf(record)), height_(height) {
    setObjectName(QStringLiteral("keyImageGallery"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Spacing::sm);
    const auto type = keyTypeOf(record);
    // Without photos the gallery is just a framed badge, and the early return skips the box, the
    // pages and the animations. goTo, dragBy and layoutPages therefore check for this state before
    // they touch them.
    if (paths_.isEmpty()) {
        auto* empty = new CardFrame(keyTint(KP::accent, 0.04), Palette::border, KM::cardRadius, this);
        empty->setFixedHeight(height);
        auto* el = new QVBoxLayout(empty);
        el->addWidget(new KeyTypeBadge(type, int(height * KM::galleryBadgeShare), empty), 0, Qt::AlignCenter);
        v->addWidget(empty);
        return;
    }
    box_ = new QWidget(this);
    box_->setObjectName(QStringLiteral("keyGalleryBox"));
    box_->setFixedHeight(height);
    // The arrows follow the pointer over the photos only, not over the dots below them.
    box_->installEventFilter(this);
    strip_ = new QWidget(box_);
    for (int i = 0; i < paths_.size(); ++i) {
        auto* card =
            new CardFrame(ColorRole{"keyGalleryCard", Qt::white, Qt::white}, Palette::border, KM::cardRadius, strip_);
        auto* body = card->addClippedBody();
        auto* bl = new QVBoxLayout(body);
        bl->setContentsMargins(0, 0, 0, 0);
        bl->addWidget(new KeyImageThumbnail(paths_[i], type, 0, height, 0, body));
        const QString url = keyImagePublicUrl(paths_[i]);
        // The tap surface wraps an empty widget and lies over the photo as a child of the card;
        // layoutPages gives it its size. A tap opens the viewer with this one photo, not with the
        // whole set.
        auto* tap = new TappableSurface(
            new QWidget,
            [this, url] {
                PhotoViewerDialog::Params params;
                params.sources = {url};
                params.fileName = QStringLiteral("key_photo");
                PhotoViewerDialog::open(this, params);
            },
            {}, KM::cardRadius, card);
        tap->setObjectName(QStringLiteral("keyGalleryPageTap"));
        tap->setShowFocusRing(false);
        tap->installEventFilter(this);
        card->installEventFilter(this);
        tap->setProperty("page", i);
        pages_ << card;
        // layoutPages finds the surface again through this property.
        card->setProperty("tap", QVariant::fromValue<QObject*>(tap));
    }
    v->addWidget(box_);
    slide_ = new QVariantAnimation(this);
    slide_->setDuration(KM::galleryMs);
    // The first control point sits at the origin and the second at full height, so the slide
    // starts fast and slows to a stop.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    slide_->setEasingCurve(curve);
    connect(slide_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setOffset(value.toDouble()); });
    wheelSettle_ = Motion::clockTimer(this, KM::galleryWheelSettleMs);
    connect(wheelSettle_, &QVariantAnimation::finished, this, [this] { settleFrom(wheelStartPage_); });
    // With a single photo there is nowhere to turn, so left_, right_ and the dots are not made,
    // and code that uses the arrows checks them for null.
    if (paths_.size() >= 2) {
        left_ = new GalleryArrowButton(
            QStringLiteral("chevron_left"), [this] { goBy(-1); }, box_);
        right_ = new GalleryArrowButton(
            QStringLiteral("chevron_right"), [this] { goBy(1); }, box_);
        left_->setObjectName(QStringLiteral("keyGalleryLeft"));
        right_->setObjectName(QStringLiteral("keyGalleryRight"));
        auto* dots = new QWidget(this);
        auto* dl = new QHBoxLayout(dots);
        dl->setContentsMargins(0, 0, 0, 0);
        dl->setSpacing(2 * KM::galleryDotMargin);
        dl->addStretch(1);
        for (int i = 0; i < paths_.size(); ++i) {
            auto* dot = new PageDot([this, i] { goTo(i); }, dots);
            dot->setObjectName(QStringLiteral("keyGalleryDot"));
            dl->addWidget(dot);
            dots_ << dot;
        }
        dl->addStretch(1);
        v->addWidget(dots);
    }
    refresh();
}

// The offset counts in pages and is held between the first and last one: three photos allow 0 to
// 2. The current page changes at the halfway point, so a slide from 0 to 2 lights the middle dot
// at 0.5 and the last one at 1.5.
void KeyImageGallery::setOffset(double offset) {
    offset_ = std::clamp(offset, 0.0, double(std::max(0, int(paths_.size()) - 1)));
    // The page nearest the view is the current one, also while the pages move.
    const int shown = int(std::lround(offset_));
    if (shown != current_) {
        current_ = shown;
        refresh();
    }
    layoutPages();
}

double KeyImageGallery::pageWidth() const { return box_ ? box_->width() * KM::galleryPageShare : 0; }

// Moving right brings back earlier pages, hence the minus: with pages 300 wide, a dx of 60 takes
// the offset from 1 to 0.8. The slide is stopped first, or its next step would overwrite the
// dragged position.
void KeyImageGallery::dragBy(double dx) {
    const double w = pageWidth();
    if (w <= 0 || paths_.size() < 2) return;
    slide_->stop();
    setOffset(offset_ - dx / w);
}

void KeyImageGallery::settleFrom(int startPage) {
    // A fifth of a page is enough to turn it; a longer move lands on the nearest page.
    const double moved = offset_ - startPage;
    int target = startPage;
    // Starting at page 1, an offset of 1.1 returns to 1, and 1.3 goes to 2 because max lifts the
    // rounded 0 to a full page. An offset of 2.6 is 1.6 pages away, rounds to 2 and lands on 3.
    // goTo clamps a target past the ends.
    if (std::abs(moved) >= KM::galleryTurnShare)
        target = startPage + (moved > 0 ? 1 : -1) * std::max(1, int(std::lround(std::abs(moved))));
    goTo(target);
}

// Counts from the page nearest the view, not from the target of a running slide. During a slide
// from 0 to 1, a second step forward at 0.3 still aims at 1, but at 0.6 it aims at 2.
void KeyImageGallery::goBy(int step) { goTo(current_ + step); }

// Slides from wherever the strip is now, so a new target in mid-slide causes no jump. A call for
// the current page is not skipped, because settleFrom relies on it to bring a slightly moved strip
// back.
void KeyImageGallery::goTo(int page) {
    if (paths_.isEmpty()) return;
    const int target = std::clamp(page, 0, int(paths_.size()) - 1);
    slide_->stop();
    slide_->setStartValue(offset_);
    slide_->setEndValue(double(target));
    slide_->start();
}

// An arrow shows only while the pointer is over the photos and a page remains on its side.
void KeyImageGallery::refresh() {
    if (left_) static_cast<GalleryArrowButton*>(left_)->setShown(hovered_ && current_ > 0);
    if (right_) static_cast<GalleryArrowButton*>(right_)->setShown(hovered_ && current_ < paths_.size() - 1);
    for (int i = 0; i < dots_.size(); ++i) static_cast<PageDot*>(dots_[i])->setCurrent(i == current_);
}

void KeyImageGallery::layoutPages() {
    if (!box_) return;
    const int w = box_->width();
    const double pageW = w * KM::galleryPageShare;
    strip_->setGeometry(0, 0, w, height_);
    for (int i = 0; i < pages_.size(); ++i) {
        // The current page is centred and the others lie one page width apart. With a box 500 wide
        // and pages 400 wide, offset 1 puts page 0 at -350, page 1 at 50 and page 2 at 450, so 50
        // pixels remain on each side for the neighbours, less the margins.
        const double x = (w - pageW) / 2 + (i - offset_) * pageW;
        const int margin = Spacing::xs;
        pages_[i]->setGeometry(int(std::lround(x)) + margin, 0, int(pageW) - 2 * margin, height_);
        if (auto* tap = qobject_cast<QWidget*>(pages_[i]->property("tap").value<QObject*>())) {
            tap->setGeometry(0, 0, pages_[i]->width(), height_);
            // The surface must lie above the photo body to receive the pointer.
            tap->raise();
        }
    }
    if (left_) left_->move(KM::galleryArrowInset, (height_ - KM::galleryArrow) / 2);
    if (right_) right_->move(w - KM::galleryArrowInset - KM::galleryArrow, (height_ - KM::galleryArrow) / 2);
}

void KeyImageGallery::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    layoutPages();
}

bool KeyImageGallery::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    // Resizing pages in layoutPages sends Resize events back through this filter. The nesting ends
    // because setting an unchanged geometry sends no further event.
    case QEvent::Resize: layoutPages(); break;
    case QEvent::Enter:
    case QEvent::Leave:
        // Cards and tap surfaces report here too, but only the whole box counts. The arrows are
        // children of the box, so moving the pointer onto one does not send the box a Leave and
        // the arrows stay.
        if (watched == box_) {
            hovered_ = event->type() == QEvent::Enter;
            refresh();
        }
        break;
    case QEvent::Wheel:
        // An unhandled wheel event climbs from the tap surface through its parents, and this
        // filter can see it more than once. Acting at the box alone counts it once.
        if (watched == box_ && wheelTurnsPages(static_cast<QWheelEvent*>(event))) return true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        if (watched->objectName() == QLatin1String("keyGalleryPageTap"))
            return pointerDrags(static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event));
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

// Returns true to keep an event from the tap surface. The press and small movements pass through,
// so a plain click still opens the photo; once a drag has begun, its moves and its release are
// kept back.
bool KeyImageGallery::pointerDrags(QWidget* page, QMouseEvent* e) {
    if (paths_.size() < 2 || cancellingTap_) return false;
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        if (e->button() != Qt::LeftButton) return false;
        // Global coordinates are needed because the page itself moves during the drag, which would
        // shift positions measured inside it.
        pressX_ = e->globalPosition().x();
        dragStartPage_ = int(std::lround(offset_));
        dragging_ = false;
        return false;
    case QEvent::MouseMove: {
        if (!pressX_ || !(e->buttons() & Qt::LeftButton)) return false;
        const double dx = e->globalPosition().x() - *pressX_;
        if (!dragging_) {
            if (std::abs(dx) < QApplication::startDragDistance()) return false;
            dragging_ = true;
            // Starts from the press point, so the first step also covers the distance spent on
            // reaching the drag threshold. A press at 100 and a first accepted move at 112 shifts
            // the pages by 12, and they stay level with the pointer.
            dragX_ = *pressX_;
            // The photo under the pointer is not tapped once the pages move.
            QMouseEvent cancel(QEvent::MouseButtonRelease, QPointF(-1, -1), QPointF(-1, -1), Qt::LeftButton,
                               Qt::NoButton, Qt::NoModifier);
            // The made-up release passes through this same filter. Without the flag it would be
            // taken for the real one: it would clear pressX_, end the drag that has just begun and
            // never reach the surface.
            cancellingTap_ = true;
            QCoreApplication::sendEvent(page, &cancel);
            cancellingTap_ = false;
        }
        dragBy(e->globalPosition().x() - dragX_);
        dragX_ = e->globalPosition().x();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        pressX_.reset();
        if (!dragging_) return false;
        dragging_ = false;
        settleFrom(dragStartPage_);
        return true;
    }
    default: return false;
    }
}

// The running settle timer marks a scroll gesture in progress. Returning false leaves the event to
// the widgets around the gallery.
bool KeyImageGallery::wheelTurnsPages(QWheelEvent* e) {
    if (paths_.size() < 2) return false;
    const bool turning = wheelSettle_->state() == QAbstractAnimation::Running;
    // The device says the gesture is over, so the pages settle now instead of waiting for the
    // timer. Stopping the timer does not emit finished, so they settle once.
    if (e->phase() == Qt::ScrollEnd) {
        if (!turning) return false;
        wheelSettle_->stop();
        settleFrom(wheelStartPage_);
        return true;
    }
    const QPoint pixels = e->pixelDelta();
    // Pixel deltas are used as they are when the device gives them. Otherwise 120 angle units, one
    // notch of a common wheel, make one galleryWheelStep, so 240 makes two.
    const QPointF delta = !pixels.isNull() ? QPointF(pixels) : QPointF(e->angleDelta()) / 120.0 * KM::galleryWheelStep;
    // Vertical scrolling belongs to the page around the gallery.
    if (std::abs(delta.x()) <= std::abs(delta.y())) return false;
    // The start page is taken once per gesture. If it were taken anew at an offset of 0.7, it
    // would become 1, the move would count as -0.3, and the gallery would turn back to page 0
    // instead of going on to 1.
    if (!turning) wheelStartPage_ = int(std::lround(offset_));
    dragBy(delta.x());
    // Without an end phase the pages settle once the scrolling pauses.
    wheelSettle_->stop();
    // Each event restarts the wait, so the timer finishes only after a full pause without sideways
    // scrolling.
    wheelSettle_->start();
    return true;
}

}  // namespace qw
