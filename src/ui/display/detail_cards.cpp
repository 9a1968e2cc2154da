/*
 * Builds the cards and rows of a detail page: two kinds of section card that stack widgets handed
 * in by the caller, an info row and a statistics card. Section cards set up their header first and
 * then append the children in list order, taking them over through the layout. No spacing is added
 * between children, so dividers and gaps must come from the children themselves. Each card or row
 * registers a followTheme callback that sets its text styles again.
 */
#include "ui/display/detail_cards.h"

#include "ui/display/app_text.h"
#include "ui/sheets/small_pieces.h"
#include "ui/style/component_styles.h"
#include "ui/style/display_metrics.h"
#include "ui/style/display_palette.h"
#include "ui/style/metrics.h"
#include "ui/ui_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace qw {

namespace DM = DisplayMetrics;

namespace {
// A one-line separator. Its colour is looked up on each paint, so a theme change needs a repaint
// and no stored colour.
class Hairline : public QWidget {
public:
    explicit Hairline(QWidget* parent) : QWidget(parent) {
        setFixedHeight(Layout::hairline);
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), DisplayPalette::cardDivider()); }
};

// Label over value: the column of info rows and stat cards.
QVBoxLayout* labelColumn(AppText* label, AppText* value) {
    // The column has no parent until the caller adds it to its own layout, which then owns it. The
    // texts must already exist; the label goes on top.
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(label);
    column->addWidget(value);
    return column;
}
}  // namespace

DetailSectionCard::DetailSectionCard(const QString& title, const QString& icon, const QList<QWidget*>& children,
                                     QWidget* parent)
    : CardFrame(Palette::surface, Palette::border, Radius::panel, parent) {
    // Rows that fill (a photo, a pressed row) are cut to the corners instead of covering them.
    auto* column = new QVBoxLayout(addClippedBody());
    // The body has no padding, so children reach the card's edges and bring their own margins.
    // Only the header is padded.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new QHBoxLayout;
    header_->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
    header_->setSpacing(DM::cardIconGap);
    icon_ = new IconView(icon, IconSize::lg, Palette::primary, this);
    header_->addWidget(icon_, 0, Qt::AlignTop);
    title_ = new AppText(title, AppTextStyles::titleMedium(), 0, this);
    // A title wraps like a label: a narrow card never splits one of its words.
    title_->setLineBreaks(LineBreaks::betweenWords);
    header_->addWidget(title_, 1);
    column->addLayout(header_);
    // This line carries no object name, so a search for "cardDivider" finds only the dividers made
    // by makeCardDivider.
    column->addWidget(new Hairline(this));
    for (QWidget* child : children) column->addWidget(child);
    followTheme(this, [this] { title_->setStyle(AppTextStyles::titleMedium()); });
}

// Gives the icon a filled square and centres the header. The constructor aligns a bare icon to the
// top, beside the first line of a wrapped title; a box is taller, so icon and title are centred on
// each other instead. Both are direct items of header_, which setAlignment requires.
void DetailSectionCard::boxIcon(int side, const ColorRole& fill) {
    icon_->setBox(side, fill, Radius::control);
    header_->setAlignment(icon_, Qt::AlignVCenter);
    header_->setAlignment(title_, Qt::AlignVCenter);
}

// Adds the widget after the title, and further calls append to the right. The widget must not be
// null, and the card takes ownership. The title keeps the stretch, so the added widget sits at the
// right edge.
void DetailSectionCard::addHeaderTrailing(QWidget* widget) {
    widget->setParent(this);
    header_->addWidget(widget, 0, Qt::AlignVCenter);
}

// Recognises the marker by its class, subclasses included. A null pointer gives false.
bool isOptionalSectionMarker(const QWidget* widget) { return qobject_cast<const OptionalLabel*>(widget) != nullptr; }

QWidget* makeCardDivider(QWidget* parent) {
    auto* line = new Hairline(parent);
    // The name lets callers find these dividers among a card's children.
    line->setObjectName(QStringLiteral("cardDivider"));
    return line;
}

DetailSection::DetailSection(const QString& title, const QString& icon, const QList<QWidget*>& children,
                             QWidget* trailing, QWidget* parent)
    : CardFrame(Palette::surface, Palette::border, Radius::panel, parent) {
    setShadow(true);
    auto* column = new QVBoxLayout(this);
    const QMargins room = shadowRoom();
    // The shadow is drawn inside the widget's own area, so its room is added to the padding.
    column->setContentsMargins(QMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl) + room);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(Spacing::md);
    auto* iconBox = new IconView(icon, IconSize::lg, Palette::primary, this);
    iconBox->setBox(DM::sectionIconBox, tinted(Palette::primary, 0.10), Radius::control);
    header->addWidget(iconBox);
    title_ = new AppText(title, AppTextStyles::titleMedium(), 1, this);
    header->addWidget(title_, 1);
    if (trailing) header->addWidget(trailing);
    column->addLayout(header);
    // A marker as the first child sits closer to the title than other content. An optional label
    // followed by a row gets optionalMarkerGap; a row alone, or no children at all, gets the xl
    // gap. The empty check must come first because first() needs a non-empty list.
    headerGap_ = !children.isEmpty() && isOptionalSectionMarker(children.first()) ? DM::optionalMarkerGap : Spacing::xl;
    column->addSpacing(headerGap_);
    for (QWidget* child : children) column->addWidget(child);
    followTheme(this, [this] { title_->setStyle(AppTextStyles::titleMedium()); });
}

DetailInfoRow::DetailInfoRow(const QString& icon, const QString& label, const QString& value,
                             std::function<void()> onCopy, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Spacing::lg, Spacing::md, Spacing::lg, Spacing::md);
    row->setSpacing(Spacing::md);
    row->addWidget(new IconView(icon, IconSize::md, Palette::textSecondary, this));
    label_ = new AppText(label, AppTextStyles::hint(), 0, this);
    value_ = new AppText(value, AppTextStyles::bodyMedium(), 1, this);
    row->addLayout(labelColumn(label_, value_), 1);
    // The button exists only when there is an action, so a row without one leaves the whole width
    // to the texts. The action is tested before it is moved into the button and must not be used
    // after that.
    if (onCopy) {
        copy_ = new IconButtonBox(QStringLiteral("content_copy"), IconSize::sm, Palette::textSecondary,
                                  Palette::background, DM::copyBoxRadius, Spacing::sm, std::move(onCopy), this);
        copy_->setAccessibleName(uiText(QStringLiteral("common.copy")));
        row->addWidget(copy_);
    }
    followTheme(this, [this] {
        label_->setStyle(AppTextStyles::hint());
        value_->setStyle(AppTextStyles::bodyMedium());
    });
}

SummaryStatCard::SummaryStatCard(const QString& icon, const QString& label, const QString& value,
                                 const ColorRole& color, QWidget* parent)
    : CardFrame(Palette::surface, Palette::border, DM::statCardRadius, parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
    row->setSpacing(Spacing::md);
    auto* iconBox = new IconView(icon, IconSize::lg, color, this);
    iconBox->setBox(DM::statIconBox, tinted(color, 0.15), Radius::control);
    row->addWidget(iconBox);
    label_ = new AppText(label, AppTextStyles::hint(), 0, this);
    value_ = new AppText(value, AppTextStyles::titleLarge().withColor(color.current()), 0, this);
    row->addLayout(labelColumn(label_, value_), 1);
    // The colour role is copied into the callback, since the parameter is a reference that may be
    // gone when the theme changes. The value's style holds a resolved colour and has to be made
    // again from the role.
    followTheme(this, [this, color] {
        label_->setStyle(AppTextStyles::hint());
        value_->setStyle(AppTextStyles::titleLarge().withColor(color.current()));
    });
}

}  // namespace qw
