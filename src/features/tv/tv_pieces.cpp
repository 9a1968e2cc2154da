/*
 * Builds the shared pieces of the TV screens: small layout helpers, the shop status card, and the
 * rows and empty states of the display and slide lists. The widgets report taps through callbacks
 * and leave the saving to their owner. ShopStatusCard keeps the last status it was given and
 * builds its options and banners anew at each setStatus(), so a tapped option is marked when the
 * new status comes in. TvSlideTile instead shows a switched state at once, then keeps or undoes it
 * when the save answers.
 */
#include "features/tv/tv_pieces.h"

#include "core/async.h"
#include "core/translations.h"
#include "ui/app_switch.h"
#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/display/surface_card.h"
#include "ui/motion.h"
#include "ui/painters.h"
#include "ui/style/component_styles.h"
#include "ui/style/tv_style.h"
#include "ui/tappable_surface.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace qw {

namespace TM = TvMetrics;

namespace tvui {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// The layout is installed on `w` and owned by it, so `w` must not have one already. Margins are
// set to zero because Qt would otherwise take them from the style.
QVBoxLayout* vbox(QWidget* w, int spacing) {
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(spacing);
    return v;
}

QHBoxLayout* hbox(QWidget* w, int spacing) {
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(spacing);
    return h;
}

// takeAt() hands the item over, so it is deleted here, but an item does not own its widget, which
// needs its own deletion. deleteLater() keeps a widget alive that is still handling the click that
// led here. takeAt() gives null once the layout is empty, which ends the loop.
void emptyLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
}

IconView* iconSquare(const QString& icon, const ColorRole& color, int side, int iconSize) {
    auto* v = new IconView(icon, iconSize, color);
    v->setBox(side, tinted(color, TM::tintAlpha), TM::iconBoxRadius);
    return v;
}

}  // namespace tvui

using namespace tvui;

namespace {

// A banner under the choices: icon and caption in its colour on an 8 % tint.
QWidget* banner(const ColorRole& color, const QString& icon, const QString& text, std::function<void()> onTap) {
    auto* box = new TintedBox(tinted(color, TM::bannerAlpha), std::nullopt, Radius::control);
    auto* row = hbox(box, Spacing::sm);
    row->setContentsMargins(Spacing::md, Spacing::sm, Spacing::md, Spacing::sm);
    row->addWidget(new IconView(icon, TM::bannerIcon, color), 0, Qt::AlignTop);
    auto* label = new AppText(text, AppTextStyles::caption().withColor(color()), 0);
    row->addWidget(label, 1);
    // Without a handler the banner is plain information. With one it gets an edit icon and a
    // tappable surface around it, and the caller receives that outer widget.
    if (!onTap) return box;
    row->addWidget(new IconView(QStringLiteral("edit"), TM::bannerIcon, color), 0, Qt::AlignTop);
    auto* surface = new TappableSurface(box, std::move(onTap), {}, Radius::control);
    return surface;
}

}  // namespace

TvSlideKindLook tvSlideKindLook(TvSlideType type) {
    // product leaves the switch and shares the final return with any value outside the list. With
    // no default label, a compiler that has switch warnings on can point out a newly added type.
    switch (type) {
    case TvSlideType::campaign: return {"tv.type_campaign", "local_offer", Palette::brandViolet};
    case TvSlideType::service: return {"tv.type_service", "build", TvPalette::cyan};
    case TvSlideType::qr: return {"tv.type_qr", "qr_code", Palette::warning};
    case TvSlideType::statusMessage: return {"tv.type_status_message", "info", Palette::success};
    case TvSlideType::jobExample: return {"tv.type_job_example", "work", TvPalette::rose};
    case TvSlideType::customMessage: return {"tv.type_message", "message", TvPalette::purple};
    case TvSlideType::productGrid: return {"tv.type_product_grid", "grid_view", TvPalette::emerald};
    case TvSlideType::vibe: return {"tv.type_vibe", "auto_awesome", TvPalette::purple};
    case TvSlideType::product: break;
    }
    return {"tv.type_product", "inventory_2", Palette::primary};
}

// ---- TintedBox ----

TintedBox::TintedBox(std::optional<ColorRole> fill, std::optional<ColorRole> border, double radius, double borderWidth,
                     QWidget* parent)
    : QWidget(parent), fill_(std::move(fill)), border_(std::move(border)), radius_(radius), borderWidth_(borderWidth) {}

void TintedBox::setColors(std::optional<ColorRole> fill, std::optional<ColorRole> border, double borderWidth) {
    fill_ = std::move(fill);
    border_ = std::move(border);
    borderWidth_ = borderWidth;
    update();
}

void TintedBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on the outline, so the box is drawn half a border further in to keep the
    // stroke inside the widget. With a border of 1, a 100 pixel wide box runs from 0.5 to 99.5 and
    // its stroke covers 0 to 100.
    const double inset = border_ ? borderWidth_ / 2 : 0;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    p.setPen(border_ ? QPen(border_->current(), borderWidth_) : Qt::NoPen);
    p.setBrush(fill_ ? QBrush(fill_->current()) : Qt::NoBrush);
    p.drawRoundedRect(r, radius_, radius_);
}

// ---- the status card ----

ShopStatusOption::ShopStatusOption(const QString& label, const QString& icon, const ColorRole& color, bool selected,
                                   std::function<void()> onTap, QWidget* parent)
    : TintedBox(std::nullopt, std::nullopt, TM::optionRadius, 1, parent),
      selected_(selected),
      onTap_(std::move(onTap)) {
    // An option without a callback is a disabled one. The member is tested because the parameter
    // has already been moved from.
    const bool enabled = bool(onTap_);
    // A selected option that is disabled keeps a fainter tint, so the current status can still be
    // read. An unselected one has the same colours whether or not it can be tapped; only the
    // cursor differs.
    if (selected && enabled)
        setColors(tinted(color, TM::optionSelectedAlpha), color, TM::optionBorder);
    else if (selected)
        setColors(tinted(color, TM::optionDisabledAlpha), tinted(color, TM::optionDisabledBorderAlpha),
                  TM::optionBorder);
    else
        setColors(Palette::surface, Palette::border, 1);
    const ColorRole content = !selected ? Palette::textSecondary
                              : enabled ? color
                                        : tinted(color, TM::optionDimmedContentAlpha);
    setMinimumHeight(TM::optionHeight);
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    auto* v = vbox(this, Spacing::xs);
    v->setContentsMargins(Spacing::sm, Spacing::md, Spacing::sm, Spacing::md);
    v->addWidget(new IconView(icon, TM::optionIcon, content), 0, Qt::AlignHCenter);
    auto* text = new AppText(label, AppTextStyles::caption().withColor(content()).withWeight(selected ? 600 : 400), 1);
    text->setAlignment(Qt::AlignHCenter);
    v->addWidget(text);
}

void ShopStatusOption::tap() {
    if (onTap_) onTap_();
}

void ShopStatusOption::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) tap();
}

ShopStatusCard::ShopStatusCard(Actions actions, bool animate, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), instant_(!animate) {
    // content_ lives as long as the card and carries the height limit that the animation moves,
    // while rebuild() swaps the inner_ widget inside it. So a new status in the middle of the
    // growth does not disturb the limit.
    auto* outer = vbox(this);
    content_ = new QWidget(this);
    contentLayout_ = vbox(content_);
    outer->addWidget(content_);
    if (animate) {
        // Hidden until revealed after the first frame, then grown from the top.
        content_->setMaximumHeight(0);
        growth_ = new QVariantAnimation(this);
        growth_->setDuration(TM::revealMs);
        growth_->setEasingCurve(Motion::cubic(0.215, 0.61, 0.355, 1.0));
        // sizeHint() is asked at each step, so the growth aims at the present content even if a
        // rebuild changed it on the way. At 0.5 with a hint of 200 the limit is 100.
        connect(growth_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            content_->setMaximumHeight(int(v.toDouble() * content_->sizeHint().height()));
        });
    }
    rebuild();
}

void ShopStatusCard::reveal() {
    // Without animation there is no growth_ and the card is already open. A call during the growth
    // is ignored, so it does not start over.
    if (!growth_ || growth_->state() == QAbstractAnimation::Running) return;
    growth_->setStartValue(0.0);
    growth_->setEndValue(1.0);
    growth_->start();
    QPointer<ShopStatusCard> self(this);
    // This timer, not the end of the animation, lifts the height limit. stop() comes first so that
    // no later step can set a limit again; QWIDGETSIZE_MAX is Qt's value for no limit.
    QTimer::singleShot(TM::revealSettleMs, this, [self] {
        if (!self) return;
        // From now on banners come and go at once.
        self->instant_ = true;
        self->growth_->stop();
        self->content_->setMaximumHeight(QWIDGETSIZE_MAX);
    });
}

// While `loaded` is false the options are built without callbacks and so are disabled. Without a
// status none is selected and no banner is shown.
void ShopStatusCard::setStatus(const std::optional<ShopStatus>& status, bool loaded) {
    status_ = status;
    loaded_ = loaded;
    rebuild();
}

void ShopStatusCard::rebuild() {
    // hide() takes the old content away at once, since deleteLater() acts only when control is
    // back in the event loop. The delay is needed because a tap on an option inside inner_ may be
    // what led to this call.
    if (inner_) {
        contentLayout_->removeWidget(inner_);
        inner_->hide();
        inner_->deleteLater();
    }
    inner_ = new QWidget(content_);
    auto* v = vbox(inner_, Spacing::sm);
    const bool autoMode = status_ && status_->autoMode;
    // An empty optional is equal to none of the types, so the comparisons below need no separate
    // test for a missing status.
    const std::optional<ShopStatusType> current =
        status_ ? std::optional<ShopStatusType>(status_->status) : std::nullopt;

    auto* frame = new TintedBox(Palette::surface, Palette::border, Radius::panel);
    auto* row = hbox(frame, Spacing::sm);
    row->setContentsMargins(Spacing::sm, Spacing::sm, Spacing::sm, Spacing::sm);
    const auto choose = [this](ShopStatusType t) -> std::function<void()> {
        return [this, t] {
            if (actions_.change) actions_.change(t);
        };
    };
    const bool ready = loaded_;
    struct Choice {
        ShopStatusType type;
        const char* label;
        const char* icon;
        ColorRole color;
        std::function<void()> tap;
    };
    // The service option works as a toggle: tapped while the shop is on service it asks for open,
    // otherwise for on service.
    const ShopStatusType serviceTarget =
        current == ShopStatusType::onService ? ShopStatusType::open : ShopStatusType::onService;
    // In automatic mode open and closed get no callback, while service can still be tapped as an
    // override.
    const Choice choices[] = {
        {ShopStatusType::open, "tv.status_open", "check_circle", Palette::success,
         ready && !autoMode ? choose(ShopStatusType::open) : std::function<void()>()},
        {ShopStatusType::closed, "tv.status_closed", "cancel", Palette::danger,
         ready && !autoMode ? choose(ShopStatusType::closed) : std::function<void()>()},
        {ShopStatusType::onService, "tv.status_on_service", "directions_car", Palette::warning,
         ready ? choose(serviceTarget) : std::function<void()>()},
    };
    for (const Choice& c : choices) {
        auto* option =
            new ShopStatusOption(tx(c.label), QString::fromLatin1(c.icon), c.color, current == c.type, c.tap);
        option->setObjectName(QStringLiteral("shop_status_") + shopStatusStored(c.type));
        row->addWidget(option, 1);
    }
    v->addWidget(frame);

    // Banners add up in this order. In automatic mode, on service with a return message, three
    // appear: the mode, the override hint and the message. A message shows only under its own
    // status, and only the message banners can be tapped.
    if (status_) {
        const auto details = [this] {
            if (actions_.openDetails) actions_.openDetails();
        };
        if (autoMode)
            v->addWidget(banner(TvPalette::cyan, QStringLiteral("schedule"), tx("tv.auto_mode_active_banner"), {}));
        if (autoMode && current == ShopStatusType::onService)
            v->addWidget(banner(Palette::warning, QStringLiteral("info"), tx("tv.auto_service_override_hint"), {}));
        if (current == ShopStatusType::onService && !status_->returnMessage.isEmpty())
            v->addWidget(banner(Palette::warning, QStringLiteral("message"), status_->returnMessage, details));
        if (current == ShopStatusType::closed && !status_->closedMessage.isEmpty())
            v->addWidget(banner(Palette::danger, QStringLiteral("message"), status_->closedMessage, details));
    }
    contentLayout_->addWidget(inner_);
    // A card made without animation never had a limit. One whose reveal has settled gets the limit
    // taken off again, and one still waiting or growing keeps it, or its content would jump open
    // early.
    if (instant_ && growth_ == nullptr) return;
    if (instant_) content_->setMaximumHeight(QWIDGETSIZE_MAX);
}

// ---- display tile and empty states ----

TvDisplayTile::TvDisplayTile(const TvDisplay& display, std::function<void()> onOpen, std::function<void()> onDelete,
                             QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("tv_display_") + display.id);
    auto* content = new QWidget;
    auto* row = hbox(content, Spacing::md);
    row->addWidget(iconSquare(QStringLiteral("tv"), Palette::primary, TM::iconBox, TM::iconBoxIcon));
    auto* texts = new QWidget;
    auto* tv = vbox(texts, Spacing::xxs);
    tv->addWidget(new AppText(display.name, AppTextStyles::titleMedium(), 1));
    auto* statusLine = new QWidget;
    auto* sl = hbox(statusLine, Spacing::xsPlus);
    const ColorRole dot = display.isActive ? Palette::success : Palette::textMuted;
    // A square with a radius of half its side is drawn as a circle. Dividing by 2.0 keeps the half
    // pixel of an odd size.
    auto* dotView = new TintedBox(dot, std::nullopt, TM::statusDot / 2.0);
    dotView->setFixedSize(TM::statusDot, TM::statusDot);
    sl->addWidget(dotView, 0, Qt::AlignVCenter);
    sl->addWidget(new AppText(
        tx(display.isActive ? "tv.status_active" : "tv.status_inactive"),
        AppTextStyles::caption().withColor(display.isActive ? Palette::success() : Palette::textSecondary()), 1));
    sl->addStretch(1);
    tv->addWidget(statusLine);
    row->addWidget(texts, 1);
    row->addWidget(new IconView(QStringLiteral("chevron_right"), IconSize::lg, Palette::textSecondary));
    SurfaceCard::Options o;
    o.accentColor = Palette::primary();
    o.onTap = std::move(onOpen);
    o.onLongPress = std::move(onDelete);
    vbox(this)->addWidget(new SurfaceCard(content, o));
}

TvDisplaysEmptyState::TvDisplaysEmptyState(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tv_displays_empty"));
    auto* v = vbox(this, Spacing::md);
    v->setContentsMargins(0, Spacing::xxxl, 0, Spacing::xxxl);
    auto* icon = new IconView(QStringLiteral("cast"), TM::emptyIcon, Palette::primary);
    icon->setBox(TM::emptyCircle, tinted(Palette::primary, TM::tintAlpha), TM::emptyCircle / 2.0);
    v->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = new AppText(tx("tv.empty_title"), AppTextStyles::titleLarge(), 0);
    title->setAlignment(Qt::AlignHCenter);
    v->addWidget(title);
    auto* sub = new AppText(tx("tv.empty_subtitle"), AppTextStyles::bodyMediumSecondary(), 0);
    sub->setAlignment(Qt::AlignHCenter);
    v->addWidget(sub);
}

TvNoSlidesPlaceholder::TvNoSlidesPlaceholder(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tv_no_slides"));
    build();
}

void TvNoSlidesPlaceholder::build() {
    // build() may run only once, since a widget takes a single layout. The layout's own spacing is
    // zero because the gaps below icon and title differ and are added by hand.
    auto* v = vbox(this);
    v->setContentsMargins(0, TM::noSlidesPadding, 0, TM::noSlidesPadding);
    auto* icon = new IconView(QStringLiteral("view_carousel"), TM::noSlidesIcon, Palette::brandViolet);
    icon->setBox(TM::noSlidesCircle, tinted(Palette::brandViolet, TM::noSlidesAlpha), TM::noSlidesCircle / 2.0);
    v->addWidget(icon, 0, Qt::AlignHCenter);
    v->addSpacing(Spacing::lg);
    auto* title = new AppText(tx("tv.empty_slides_title"), AppTextStyles::titleLarge(), 0);
    title->setAlignment(Qt::AlignHCenter);
    v->addWidget(title);
    v->addSpacing(Spacing::sm);
    auto* sub = new AppText(tx("tv.empty_slides_subtitle"), AppTextStyles::bodyMediumSecondary(), 0);
    sub->setAlignment(Qt::AlignHCenter);
    v->addWidget(sub);
}

// ---- slide row ----

namespace {

// The drag handle: presses start the list's drag.
class SlideDragHandle : public QWidget {
public:
    explicit SlideDragHandle(std::function<void(QPoint)> onPress) : onPress_(std::move(onPress)) {
        setCursor(Qt::OpenHandCursor);
        auto* l = vbox(this);
        l->addWidget(new IconView(QStringLiteral("drag_indicator"), IconSize::xl, Palette::primary));
    }

protected:
    // Acts on the press, because a drag has to begin while the button is down. The point is
    // global, so the receiver can map it into its own coordinates.
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && onPress_) onPress_(e->globalPosition().toPoint());
    }

private:
    std::function<void(QPoint)> onPress_;
};

class DeleteCross : public QWidget {
public:
    explicit DeleteCross(std::function<void()> onTap) : onTap_(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("tv_slide_delete"));
        auto* l = vbox(this);
        l->setContentsMargins(Spacing::xs, Spacing::xs, Spacing::xs, Spacing::xs);
        l->addWidget(new IconView(QStringLiteral("close"), IconSize::lg, tinted(Palette::danger, TM::deleteIconAlpha)));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // A mouse event counts as accepted unless a handler ignores it, so the click ends here and
        // does not reach the tile, which would open the editor.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
    }

private:
    std::function<void()> onTap_;
};

}  // namespace

TvSlideTile::TvSlideTile(TvSlide slide, QString priceText, Actions actions, QWidget* parent)
    : QWidget(parent),
      slide_(std::move(slide)),
      priceText_(std::move(priceText)),
      actions_(std::move(actions)),
      active_(slide_.isActive) {
    setObjectName(QStringLiteral("tv_slide_") + slide_.id);
    setCursor(Qt::PointingHandCursor);
    // Icon, colour and chip are set from the type here; refresh() deals with title, price,
    // duration and active state.
    const TvSlideKindLook look = tvSlideKindLook(slide_.type);
    auto* row = hbox(this, Spacing::md);
    row->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    row->addWidget(new SlideDragHandle([this](QPoint at) {
        if (actions_.dragStart) actions_.dragStart(this, at);
    }));
    row->addWidget(iconSquare(look.icon, look.color, TM::slideIconBox, TM::slideIconSize));
    auto* texts = new QWidget;
    auto* tv = vbox(texts, Spacing::xs);
    title_ = new AppText(QString(), AppTextStyles::titleMedium(), 1);
    tv->addWidget(title_);
    auto* metaRow = new QWidget;
    auto* ml = hbox(metaRow, Spacing::sm);
    auto* chipBox = new TintedBox(tinted(look.color, TM::chipAlpha), std::nullopt, Radius::sm);
    auto* cl = hbox(chipBox);
    cl->setContentsMargins(TM::chipPadH, TM::chipPadV, TM::chipPadH, TM::chipPadV);
    chip_ = new AppText(translate(look.labelKey), AppTextStyles::caption().withColor(look.color()).withWeight(700), 1);
    cl->addWidget(chip_);
    ml->addWidget(chipBox);
    meta_ = new AppText(QString(), AppTextStyles::caption(), 1);
    ml->addWidget(meta_, 1);
    tv->addWidget(metaRow);
    row->addWidget(texts, 1);
    // The value the switch reports is ignored: toggleActive() flips active_ and the switch is then
    // set from it, so the two cannot drift apart.
    switch_ = new AppSwitch(active_, [this](bool) { toggleActive(); });
    switch_->setObjectName(QStringLiteral("tv_slide_switch"));
    row->addWidget(switch_, 0, Qt::AlignVCenter);
    row->addWidget(new DeleteCross([this] {
        if (actions_.remove) actions_.remove();
    }));
    refresh();
}

void TvSlideTile::setSlide(const TvSlide& slide, const QString& priceText) {
    // slide_ is replaced even while a change is out, so a refusal falls back to the newest stored
    // state and not to the one from before the tap.
    slide_ = slide;
    priceText_ = priceText;
    // Another device's change shows here, unless this row's own change is still out.
    if (!toggling_) active_ = slide_.isActive;
    refresh();
}

void TvSlideTile::toggleActive() {
    // One save at a time: a further tap is undone by setting the switch back to the state that is
    // still waiting for its answer.
    if (toggling_) {
        switch_->setOn(active_);
        return;
    }
    // Shown before the save answers. Only active_ changes; slide_.isActive stays at the stored
    // state as the way back. From on, a tap makes active_ false, a refusal makes it true again,
    // and an accepted save leaves it false.
    active_ = !active_;
    refresh();
    detach(runToggle(), this, QStringLiteral("TV"));
}

QCoro::Task<void> TvSlideTile::runToggle() {
    // Set before the first wait, so that a second tap or a setSlide() in the meantime sees it.
    toggling_ = true;
    QPointer<TvSlideTile> self(this);
    bool taken = false;
    // Without a toggle action `taken` stays false and the switch goes back. The action gets slide_
    // with its stored isActive, not the flipped one.
    if (actions_.toggle) {
        // A save that throws is a refusal too: otherwise the switch would stay locked.
        try {
            QCoro::Task<bool> setting = actions_.toggle(slide_);
            taken = co_await std::move(setting);
        } catch (...) {
            taken = false;
        }
    }
    // The tile may have been deleted during the wait, so no member is touched before this check.
    if (!self) co_return;
    toggling_ = false;
    // Refused: back to what the backend last said.
    if (!taken) active_ = slide_.isActive;
    refresh();
}

void TvSlideTile::refresh() {
    switch_->setOn(active_);
    title_->setText(slide_.title.isEmpty() ? translate(QStringLiteral("tv.no_title")) : slide_.title);
    title_->setStyle(active_ ? AppTextStyles::titleMedium()
                             : AppTextStyles::titleMedium().withColor(Palette::textMuted()));
    // A price of 12.50 and 8 seconds give "12.50  ·  8s"; without a price it is just "8s".
    QStringList meta;
    if (!priceText_.isEmpty()) meta << priceText_;
    meta << QString::number(slide_.durationSeconds) + QLatin1Char('s');
    meta_->setText(meta.join(QStringLiteral("  ·  ")));
    meta_->setStyle(AppTextStyles::caption().withColor(Palette::textSecondary()));
    update();
}

void TvSlideTile::setRaised(bool on) {
    raised_ = on;
    update();
}

void TvSlideTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = (raised_ ? Palette::raised : Palette::surface).current();
    QColor border = (raised_ ? Palette::primary : Palette::border).current();
    if (!active_) {
        // Multiplied, so a colour that is already partly transparent becomes fainter in proportion
        // instead of being set to a fixed alpha.
        fill.setAlphaF(fill.alphaF() * TM::inactiveFillAlpha);
        border.setAlphaF(border.alphaF() * TM::inactiveBorderAlpha);
    }
    p.setPen(QPen(border, raised_ ? TM::optionBorder : 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::card, Radius::card);
}

void TvSlideTile::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && actions_.edit) actions_.edit();
}

}  // namespace qw
