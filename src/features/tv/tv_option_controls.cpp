/*
 * Draws the pickers of the slide and theme editors and passes what the user picks back through
 * callbacks. The layout section holds no values: setValues() builds chips and swatches from what
 * the caller gives, a tap reports a value, and the marking changes when the caller hands in new
 * ones. Thumbnails share one image cache, so a URL that has loaded once is shown without another
 * fetch. askTvConflict() waits for the conflict dialog and turns its answer into a bool.
 */
#include "features/tv/tv_option_controls.h"

#include "core/async.h"
#include "core/translations.h"
#include "features/sync/conflict_dialog.h"
#include "platform/http_get.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/form_text_field.h"
#include "ui/hex_color.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/style/tv_style.h"

#include <QHBoxLayout>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <chrono>

namespace qw {

namespace EM = TvEditorMetrics;
using namespace tvui;

namespace {

// Made at the first call and shared by the thumbnails, with the URL as key. Only images that
// decoded go in, so a URL that failed is tried again by the next thumbnail made for it. QHash does
// no locking, so use it from one thread.
QHash<QString, QImage>& thumbCache() {
    static QHash<QString, QImage> cache;
    return cache;
}

// Replaces the alpha instead of multiplying it: a half-transparent colour given 0.10 comes out at
// 0.10, not 0.05.
QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return c;
}

}  // namespace

// ---- chip ----

TvOptionChip::TvOptionChip(const QString& label, const QString& icon, bool selected, std::function<void()> onTap,
                           QWidget* parent)
    : TintedBox(Palette::surface, Palette::border, Radius::control, 1, parent),
      selected_(selected),
      onTap_(std::move(onTap)),
      text_(label) {
    setCursor(Qt::PointingHandCursor);
    auto* row = hbox(this, Spacing::xsPlus);
    row->setContentsMargins(EM::chipPadH, EM::chipPadV, EM::chipPadH, EM::chipPadV);
    icon_ = new IconView(icon, IconSize::sm, Palette::textSecondary);
    row->addWidget(icon_);
    label_ = new AppText(label, AppTextStyles::labelLarge(), 1);
    row->addWidget(label_);
    // Comes last because refresh() uses icon_ and label_, which must exist by then.
    refresh();
}

void TvOptionChip::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    refresh();
}

void TvOptionChip::refresh() {
    static const ColorRole tint{"tvChipTint", withAlpha(TvPalette::accentBlue.dark, EM::chipSelectedAlpha),
                                withAlpha(TvPalette::accentBlue.light, EM::chipSelectedAlpha)};
    if (selected_) {
        setColors(tint, TvPalette::accentBlue, EM::chipBorder);
        icon_->setColor(TvPalette::accentBlue);
        label_->setStyle(AppTextStyles::labelLarge().withWeight(700).withColor(TvPalette::accentBlue()));
    } else {
        setColors(Palette::surface, Palette::border, 1);
        icon_->setColor(Palette::textSecondary);
        label_->setStyle(AppTextStyles::labelLarge().withColor(Palette::textSecondary()));
    }
}

// Leaves selected_ alone: the owner decides what a tap means and answers with setSelected() or
// with new chips. The check is needed because calling an empty std::function throws.
void TvOptionChip::tap() {
    if (onTap_) onTap_();
}

// A press that is dragged off the chip before the release does nothing. position() and rect() are
// both in the chip's own coordinates.
void TvOptionChip::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) tap();
}

// ---- swatch ----

TvColorSwatch::TvColorSwatch(std::optional<QColor> color, const QString& label, bool selected,
                             std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), color_(color), label_(label), selected_(selected), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    setToolTip(label);
    setFixedSize(sizeHint());
}

// Leaves the glow's width above and below the circle, then one caption line. paintEvent() divides
// the height in the same way, so the two must change together.
QSize TvColorSwatch::sizeHint() const {
    const QFontMetrics fm(AppTextStyles::caption().font());
    return {EM::swatchWidth, EM::swatchCircle + 2 * EM::swatchGlow + fm.height()};
}

void TvColorSwatch::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

void TvColorSwatch::tap() {
    if (onTap_) onTap_();
}

void TvColorSwatch::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) tap();
}

void TvColorSwatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle((width() - EM::swatchCircle) / 2.0, EM::swatchGlow, EM::swatchCircle, EM::swatchCircle);
    if (selected_) {
        const QColor glow = color_.value_or(TvPalette::accentBlue());
        // Overlapping ellipses, largest first, so the glow gets stronger towards the circle. With
        // a glow of 6, for example, they reach 6, 4 and 2 pixels out, and at the circle's edge
        // three layers of 10 % add up to about 27 %.
        for (int i = EM::swatchGlow; i > 0; i -= 2) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(glow, 0.10));
            p.drawEllipse(circle.adjusted(-i, -i, i, i));
        }
    }
    p.setBrush(color_.value_or(Palette::surface()));
    p.setPen(QPen(selected_ ? TvPalette::swatchRing() : Palette::border(), selected_ ? EM::swatchRing : 1));
    p.drawEllipse(circle.adjusted(1, 1, -1, -1));
    if (!color_) {
        const double s = IconSize::xs;
        AppIcons::paint(p, QRectF(circle.center().x() - s / 2, circle.center().y() - s / 2, s, s),
                        QStringLiteral("auto_awesome"), Palette::textSecondary());
    }
    TextStyle style = AppTextStyles::caption();
    p.setFont(style.font());
    p.setPen(selected_ ? Palette::textPrimary() : Palette::textSecondary());
    const QRectF text(0, circle.bottom() + EM::swatchGlow, width(), height() - circle.bottom() - EM::swatchGlow);
    p.drawText(text, Qt::AlignHCenter | Qt::AlignTop, p.fontMetrics().elidedText(label_, Qt::ElideRight, width()));
}

// ---- thumbnail ----

TvUrlThumb::TvUrlThumb(const QString& url, int side, bool cover, QWidget* parent)
    : QWidget(parent), url_(url), cover_(cover) {
    setFixedSize(side, side);
    image_ = thumbCache().value(url_);
    if (image_.isNull()) detach(load(), this, QStringLiteral("TV"));
}

// The fetch can outlast the widget, so the URL is copied into the coroutine and `self` tells
// whether the widget still exists. A throw, a status outside 200 to 299 and a body that is no
// readable image all end the same way, with a null image.
QCoro::Task<void> TvUrlThumb::load() {
    QPointer<TvUrlThumb> self(this);
    const QString url = url_;
    QImage image;
    try {
        QCoro::Task<HttpGetResult> get = plainHttpGet(url, std::chrono::milliseconds(EM::imageFetchMs));
        const HttpGetResult got = co_await std::move(get);
        if (got.status >= 200 && got.status < 300) image = QImage::fromData(got.body);
    } catch (...) {}
    // Stored before the check on `self`, so a download that ends after its widget is gone still
    // serves the next thumbnail.
    if (!image.isNull()) thumbCache().insert(url, image);
    // Once the fetch has been awaited, no member may be touched before this line.
    if (!self) co_return;
    image_ = image;
    failed_ = image.isNull();
    update();
}

void TvUrlThumb::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), Radius::sm, Radius::sm);
    p.fillPath(clip, Palette::raised());
    if (image_.isNull()) {
        const double s = IconSize::md;
        AppIcons::paint(p, QRectF((width() - s) / 2, (height() - s) / 2, s, s),
                        failed_ ? QStringLiteral("broken_image") : QStringLiteral("image"), Palette::textSecondary());
        return;
    }
    p.setClipPath(clip);
    // Cover fills the square and lets the clip cut the overhang; fit shows the whole image on the
    // raised colour. A 400x200 image in a 100 pixel square becomes 200x100 at x = -50 for cover
    // and 100x50 at y = 25 for fit.
    const QSize scaled = image_.size().scaled(size(), cover_ ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    const QRect target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(),
                       scaled.height());
    p.drawImage(target, image_);
}

// ---- conflicts ----

Json tvValueAt(const Json& map, const std::string& key) {
    if (!map.is_object()) return Json();
    const auto it = map.find(key);
    return it == map.end() ? Json() : *it;
}

// The arguments are taken by value because the coroutine is suspended while the dialog is open,
// when references to the caller's objects could be dangling.
QCoro::Task<bool> askTvConflict(QWidget* page, QString table, QString recordId, Json local, Json remote,
                                std::vector<TvConflictRow> rows) {
    std::vector<ConflictFieldDiff> diffs;
    for (const TvConflictRow& row : rows) {
        ConflictFieldDiff diff;
        diff.field = row.field;
        diff.localValue = row.local;
        diff.remoteValue = row.remote;
        diff.applicable = true;  // this device's values can always be kept
        diff.autoKept = false;
        diffs.push_back(diff);
    }
    SyncConflict conflict;
    conflict.table = table;
    conflict.recordId = recordId;
    conflict.local = local;
    conflict.remote = remote;
    conflict.recordedAt = Clock::nowUtc();
    conflict.localEditedAt = conflict.recordedAt;
    // Held by both this coroutine and the answer action. The optional keeps "no answer" apart from
    // the two real answers.
    auto choice = std::make_shared<std::optional<bool>>();
    ConflictAnswerAction answer = [choice](bool useThisDevice) -> QCoro::Task<void> {
        *choice = useThisDevice;
        co_return;
    };
    QCoro::Task<void> showing = showSyncConflictDialog(conflict, page, diffs, answer, 1, 1);
    co_await std::move(showing);
    // If the dialog ends without an answer, the result is false, the same as not keeping this
    // device's values.
    co_return choice->value_or(false);
}

// ---- cards ----

QWidget* tvEditorCard(QVBoxLayout** column) {
    // The card has no parent yet, so the caller has to place it. `column` must not be null; the
    // layout it receives belongs to the card.
    auto* card = new TintedBox(Palette::surface, Palette::border, Radius::panel);
    auto* v = vbox(card, Spacing::md);
    v->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
    *column = v;
    return card;
}

QWidget* tvEditorCardHeader(const QString& icon, const QString& title, const ColorRole& color) {
    auto* header = new QWidget;
    auto* h = hbox(header, Spacing::sm);
    h->addWidget(new IconView(icon, IconSize::lg, color));
    h->addWidget(new AppText(title, AppTextStyles::titleMedium(), 1), 1);
    return header;
}

// ---- layout options ----

TvLayoutOptionsSection::TvLayoutOptionsSection(Callbacks callbacks, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)) {
    setObjectName(QStringLiteral("tv_layout_options"));
    auto* v = vbox(this, Spacing::sm);
    v->addWidget(new AppText(tx("tv.layout_options"), AppTextStyles::titleMedium(), 1));
    v->addWidget(new AppText(tx("tv.layout_options_desc"), AppTextStyles::bodyMediumSecondary(), 0));
    v->addSpacing(Spacing::xs);
    const auto group = [&](const char* labelKey, QWidget** host) {
        v->addWidget(new AppText(tx(labelKey), AppTextStyles::labelLarge(), 1));
        *host = new QWidget;
        new WrapLayout(EM::chipGap, *host);
        v->addWidget(*host);
        v->addSpacing(Spacing::xs);
    };
    group("tv.slide_layout", &layoutsHost_);
    group("tv.text_alignment", &alignHost_);
    group("tv.accent_color", &swatchHost_);
    FormTextFieldOptions o;
    o.label = tx("tv.custom_color");
    o.hint = QStringLiteral("#FF5733");  // an example of the text to type, not a colour drawn
    o.prefixIcon = QStringLiteral("colorize");
    o.onChanged = [this](const QString& text) { customTyped(text); };
    o.onSubmitted = [this](const QString& text) { customTyped(text); };
    custom_ = new FormTextField(o);
    custom_->setObjectName(QStringLiteral("tv_custom_accent"));
    custom_->setFixedWidth(EM::customColorWidth);
    v->addWidget(custom_);
}

void TvLayoutOptionsSection::customTyped(const QString& text) {
    // This runs on each edit, so half-typed text arrives here too. Text that gives no accent is
    // dropped and nothing is reported.
    if (const std::optional<QString> accent = tvCustomAccent(text); accent && callbacks_.accent)
        callbacks_.accent(*accent);
}

void TvLayoutOptionsSection::setValues(TvSlideType type, const QString& layout, const QString& alignment,
                                       const QString& accent) {
    // The old choices go through deleteLater(), which lets a choice's own tap callback lead back
    // here: the widget lives on until its handler has returned. The pointer lists are cleared
    // along with them, so no getter hands out a widget that is about to go.
    emptyLayout(layoutsHost_->layout());
    emptyLayout(alignHost_->layout());
    emptyLayout(swatchHost_->layout());
    layoutChips_.clear();
    alignChips_.clear();
    swatches_.clear();
    // Selection is an exact string match, so a value that is not among the choices, such as a
    // typed custom accent, leaves its whole group unmarked.
    for (const TvLayoutChoice& c : layoutsForType(type)) {
        // The value is copied into the lambda because the list behind `c` is gone once the loop
        // ends.
        auto* chip = new TvOptionChip(translate(c.labelKey), c.icon, layout == c.value, [this, value = c.value] {
            if (callbacks_.layout) callbacks_.layout(value);
        });
        chip->setObjectName(QStringLiteral("tv_layout_") + c.value);
        layoutsHost_->layout()->addWidget(chip);
        layoutChips_ << chip;
    }
    const std::pair<const char*, const char*> aligns[] = {
        {"left", "tv.align_left"}, {"center", "tv.align_center"}, {"right", "tv.align_right"}};
    for (const auto& [value, key] : aligns) {
        const QString v = QString::fromLatin1(value);
        auto* chip = new TvOptionChip(tx(key), QStringLiteral("format_align_") + v, alignment == v, [this, v] {
            if (callbacks_.alignment) callbacks_.alignment(v);
        });
        chip->setObjectName(QStringLiteral("tv_align_") + v);
        alignHost_->layout()->addWidget(chip);
        alignChips_ << chip;
    }
    for (const TvColorChoice& c : tvAccentChoices()) {
        // The swatch shows the stored accent value itself (a slide's data, not the program's look).
        const std::optional<QColor> colour = parseHexColor(c.value);
        auto* swatch = new TvColorSwatch(colour, translate(c.labelKey), accent == c.value, [this, value = c.value] {
            if (callbacks_.accent) callbacks_.accent(value);
        });
        // mid(1) drops the first character: #FF5733 would give tv_accent_FF5733. An empty value
        // gets a name of its own.
        swatch->setObjectName(QStringLiteral("tv_accent_") +
                              (c.value.isEmpty() ? QStringLiteral("default") : c.value.mid(1)));
        swatchHost_->layout()->addWidget(swatch);
        swatches_ << swatch;
    }
    // The new choices may wrap onto a different number of lines, so the parent layout has to ask
    // for the height again.
    updateGeometry();
}

}  // namespace qw
