/*
 * Assembles sheet headers, chips, rows and cards from AppText, IconView and TappableSurface. The
 * chip and the option tile keep the caller's callback and route their surface's taps through
 * tap(), so calling tap() from code takes the same path as a touch. Neither changes its own look
 * on a tap; the caller answers with setSelected() or setIcon(). Both put resolved colours into
 * their text styles and backgrounds, so they register with followTheme to set them again when the
 * theme changes, while icons are handed a ColorRole.
 */
#include "ui/printing/printing_pieces.h"

#include "core/translations.h"
#include "ui/app_button.h"
#include "ui/app_text_styles.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/lists/app_scroll_area.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/tappable_surface.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace qw {

namespace {

constexpr int kChipSelectedFill = 12;  // percent of the accent
constexpr int kChipSelectedBorder = 70;
constexpr int kTileIconTint = 10;
constexpr int kSavedCardFill = 8;  // percent of the success colour
constexpr int kSavedCardBorder = 30;

}  // namespace

// Replaces the colour's alpha instead of scaling it: 12 percent gives an alpha of 0.12 even when
// the colour passed in was already translucent. `percent` is expected to lie between 0 and 100.
QColor tinted(const QColor& color, int percent) {
    QColor c = color;
    c.setAlphaF(percent / 100.0);
    return c;
}

// Takes the first item until takeAt returns null, since each removal shifts the rest down;
// counting an index up would skip every second item. An empty layout is left as it is, and the
// layout itself survives for refilling.
void clearLayoutLater(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            // A direct delete could destroy the button whose click handler is still on the stack;
            // deleteLater waits for the event loop. Hiding first keeps the old widgets from
            // showing beside their replacements until then.
            w->deleteLater();
        }
        // takeAt gives up ownership of the item, so it must be freed here. Deleting a widget's
        // layout item does not delete the widget, which keeps the deferred deletion valid.
        delete item;
    }
}

QWidget* printingSheetTop(const QString& title, QWidget* parent, int titleLines) {
    auto* top = new QWidget(parent);
    auto* col = new QVBoxLayout(top);
    col->setContentsMargins(0, 0, 0, Spacing::md);
    col->setSpacing(Spacing::sm);
    col->addWidget(sheetDragHandle(top), 0, Qt::AlignHCenter);
    auto* text = new AppText(title, AppTextStyles::titleMedium().withWeight(700), titleLines, top);
    text->setObjectName(QStringLiteral("printingSheetTitle"));
    col->addWidget(text);
    followTheme(text, [text] { text->setStyle(AppTextStyles::titleMedium().withWeight(700)); });
    return top;
}

namespace {

class Divider : public QWidget {
public:
    // No callback is passed to followTheme because nothing is cached: paintEvent looks the border
    // colour up on each paint, so a repaint is enough to show a new theme.
    explicit Divider(QWidget* parent) : QWidget(parent) {
        setFixedHeight(1);
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Palette::border()); }
};

}  // namespace

QWidget* printingDivider(QWidget* parent) { return new Divider(parent); }

namespace {
// Asks for the whole height of its content, so the sheet grows with the form up to its limit.
class FittingScrollArea : public AppScrollArea {
public:
    using AppScrollArea::AppScrollArea;
    // Replaces only the height and keeps the base class's width. With a base hint of 300 by 200
    // and content that wants a height of 480, the result is 300 by 480. Without a content widget
    // the base hint stands.
    QSize sizeHint() const override {
        QSize s = AppScrollArea::sizeHint();
        if (widget()) s.setHeight(widget()->sizeHint().height());
        return s;
    }
};
}  // namespace

QWidget* fittingSheetScroll(QWidget* body, QWidget* parent) {
    return new FittingScrollArea(body, Qt::Vertical, parent);
}

QWidget* savedDeviceCard(const QString& title, const QString& subtitle, std::function<void()> onRemove,
                         AppButton** removeButton, QWidget* parent) {
    auto* card = new QWidget;
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    row->setSpacing(Spacing::md);
    row->addWidget(new IconView(QStringLiteral("check_circle"), IconSize::lg, Palette::success, card));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Spacing::xxs);
    texts->addWidget(new AppText(title, AppTextStyles::bodyMediumStrong(), 1, card));
    texts->addWidget(new AppText(subtitle, AppTextStyles::caption().withColor(Palette::textSecondary()), 1, card));
    row->addLayout(texts, 1);
    auto* remove = new AppButton(translate(QStringLiteral("common.remove")), std::move(onRemove), ButtonVariant::danger,
                                 ButtonSize::small, card);
    row->addWidget(remove);
    // The out parameter is optional: a null `removeButton` means the caller does not need the
    // button.
    if (removeButton) *removeButton = remove;
    // The surface gets an empty tap callback, so the remove button carries the card's only action.
    auto* frame = new TappableSurface(card, {}, {}, Radius::card, parent);
    frame->setBackground(tinted(Palette::success(), kSavedCardFill), tinted(Palette::success(), kSavedCardBorder));
    return frame;
}

PrintingChip::PrintingChip(QString icon, QString label, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), label_(std::move(label)), onTap_(std::move(onTap)) {
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(Spacing::md, Spacing::sm, Spacing::md, Spacing::sm);
    row->setSpacing(Spacing::xsPlus);
    // An empty icon name leaves iconView_ null and the label alone in the row; restyle() checks
    // for that.
    if (!icon_.isEmpty()) {
        iconView_ = new IconView(icon_, IconSize::md, Palette::textSecondary, body);
        row->addWidget(iconView_);
    }
    text_ = new AppText(label_, AppTextStyles::bodyMedium(), 1, body);
    row->addWidget(text_);
    surface_ = new TappableSurface(
        body, [this] { tap(); }, {}, Radius::control, this);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(surface_);
    // Maximum makes the size hint the upper limit of the width, so a chip stays as wide as its
    // content when its row has space to spare.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    followTheme(this, [this] { restyle(); });
    // Must come after surface_ and text_ are created: restyle() uses both without a check, and
    // neither has a default value.
    restyle();
}

// Changes only the look and does not call onTap_, so an owner can update a group of chips from
// inside a tap callback without setting off further taps.
void PrintingChip::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    restyle();
}

void PrintingChip::tap() {
    if (onTap_) onTap_();
}

// Derives the whole look from selected_, so it can run at any time after construction. A selected
// chip gets the accent at 12 percent for its fill and 70 percent for its border, with text weight
// 700 instead of 500. The icon receives the colour role itself, not a resolved colour.
void PrintingChip::restyle() {
    const QColor accent = Palette::primary();
    if (selected_)
        surface_->setBackground(tinted(accent, kChipSelectedFill), tinted(accent, kChipSelectedBorder));
    else
        surface_->setBackground(Palette::background(), Palette::border());
    const TextStyle style = AppTextStyles::bodyMedium().withWeight(selected_ ? 700 : 500);
    text_->setStyle(selected_ ? style.withColor(accent) : style.withColor(Palette::textPrimary()));
    if (iconView_) iconView_->setColor(selected_ ? Palette::primary : Palette::textSecondary);
}

PrintingOptionTile::PrintingOptionTile(QString icon, QString title, QString subtitle, std::function<void()> onTap,
                                       bool accent, bool chevron, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), subtitle_(std::move(subtitle)), onTap_(std::move(onTap)) {
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    row->setSpacing(Spacing::md);
    // Created without a name, then filled by setIcon(), so the first icon and later changes get
    // their colour and box from the same code. icon_ has to exist before that call.
    icon_ = new IconView(QString(), IconSize::md, Palette::primary, body);
    setIcon(icon, accent);
    row->addWidget(icon_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Spacing::xxs);
    // The option's name in bold, as the label sheets show a printer or a label type.
    const auto titleStyle = [] { return AppTextStyles::bodyMediumStrong().withWeight(700); };
    auto* titleText = new AppText(title_, titleStyle(), 1, body);
    titleText->setObjectName(QStringLiteral("optionTileTitle"));
    texts->addWidget(titleText);
    // Stays null when there is no subtitle; the theme callback below captures this pointer and
    // tests it.
    AppText* sub = nullptr;
    if (!subtitle_.isEmpty()) {
        sub = new AppText(subtitle_, AppTextStyles::caption().withColor(Palette::textSecondary()), 1, body);
        texts->addWidget(sub);
    }
    row->addLayout(texts, 1);
    // Tests the member because the onTap parameter has already been moved from. A row without a
    // callback shows no chevron even when `chevron` is true.
    if (chevron && onTap_)
        row->addWidget(new IconView(QStringLiteral("chevron_right"), IconSize::md, Palette::textMuted, body));
    // Passes an empty function when there is no callback, instead of a handler that would do
    // nothing, so the surface can tell that the row has no action.
    auto* surface =
        new TappableSurface(body, onTap_ ? std::function<void()>([this] { tap(); }) : nullptr, {}, Radius::card, this);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(surface);
    followTheme(this, [titleText, sub, surface, titleStyle] {
        titleText->setStyle(titleStyle());
        if (sub) sub->setStyle(AppTextStyles::caption().withColor(Palette::textSecondary()));
        surface->setBackground(Palette::background(), Palette::border());
    });
    surface->setBackground(Palette::background(), Palette::border());
}

void PrintingOptionTile::setIcon(const QString& icon, bool accent) {
    icon_->setIcon(icon);
    const ColorRole& color = accent ? Palette::primary : Palette::textMuted;
    icon_->setColor(color);
    // The box is the icon plus padding on both sides: a 20 pixel icon with 10 pixels of padding
    // would give a side of 40. Its role carries a dark and a light variant, each at 10 percent
    // opacity, so the box does not depend on which theme is active now.
    icon_->setBox(IconSize::md + 2 * Spacing::smPlus,
                  ColorRole{"optionTileIconBox", tinted(color.dark, kTileIconTint), tinted(color.light, kTileIconTint)},
                  Radius::control);
}

void PrintingOptionTile::tap() {
    if (onTap_) onTap_();
}

}  // namespace qw
