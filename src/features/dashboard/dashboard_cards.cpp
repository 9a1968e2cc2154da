/*
 * Builds the dashboard's controls in two ways. The icon buttons and the grid tile draw themselves
 * in paintBox, taking colour or scale from flagProgress, so one eased number drives the whole
 * picture. The hover cards are assembled from child widgets: the shared base lays out a top row,
 * subclasses append to column(), and restyle() recolours the parts whenever the hover or the theme
 * changes. The statistic tile mixes both, with a painted box under child widgets. Colours are read
 * from the palette at paint or restyle time in the buttons, the cards and the grid tile.
 */
#include "features/dashboard/dashboard_cards.h"

#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/display/display_kit.h"
#include "ui/style/component_styles.h"
#include "ui/style/dashboard_metrics.h"
#include "ui/ui_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace qw {

namespace DM = DashboardMetrics;

namespace {

QRectF centredSquare(const QPointF& centre, double side) {
    return QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side);
}

// Leaves shadowRoom free on each side of the widget. The size hints of the controls that use this
// add the same amount twice, so the box comes out at its nominal size and the shadow still falls
// inside the widget, which clips its painting.
QRectF insetForShadow(const QRect& r) {
    return QRectF(r).adjusted(DM::shadowRoom, DM::shadowRoom, -DM::shadowRoom, -DM::shadowRoom);
}

// A pressable piece sinks: scaled about its centre, its card shadow giving way to the small
// pressed one. Leaves the painter scaled for the piece's own drawing.
void sinkForPress(QPainter& p, const QRectF& box, double radius, double progress, double pressedScale) {
    // Progress 0 gives 1 and progress 1 gives pressedScale. With a pressedScale of 0.9, half a
    // press gives 1 - 0.1 * 0.5 = 0.95.
    const double s = 1 - (1 - pressedScale) * progress;
    // The centre is moved to the origin for the scaling and then moved back. Scaling alone would
    // work from the painter's origin and pull the piece towards the top left.
    p.translate(box.center());
    p.scale(s, s);
    p.translate(-box.center());
    // The two shadow sets cross-fade: at progress 0.25 the resting one is weighted by 0.75 and the
    // pressed one by 0.25. Both are painted before the caller draws the box, so the box covers
    // their inner part.
    for (const BoxShadow& sh : cardShadows())
        if (progress < 1)
            paintBoxShadow(p, box, radius, {withAlpha(sh.color, 1 - progress), sh.offset, sh.blur, sh.spread});
    for (const BoxShadow& sh : pressedCardShadows())
        if (progress > 0)
            paintBoxShadow(p, box, radius, {withAlpha(sh.color, progress), sh.offset, sh.blur, sh.spread});
}

// The attention dot at an icon's top right corner, reaching past it.
QRectF attentionDotOn(const QRectF& icon) {
    // The right edge lands attentionBeyond past the icon's right edge, which is why the dot's own
    // width is subtracted to find its left side. The top lies attentionAbove higher than the
    // icon's.
    return QRectF(icon.right() + DM::attentionBeyond - DM::attentionDot, icon.top() - DM::attentionAbove,
                  DM::attentionDot, DM::attentionDot);
}

void paintCardBox(QPainter& p, const QRectF& box, double radius) {
    p.setPen(QPen(Palette::border(), Layout::hairline));
    p.setBrush(Palette::surface());
    // A pen is centred on its path, so the outline is drawn half a line inside the box. On the box
    // edge itself, half the border would spill outside it.
    const double half = Layout::hairline / 2.0;
    p.drawRoundedRect(box.adjusted(half, half, -half, -half), radius, radius);
}

// The hover card of the dashboard: padded, its border and shadow following the pointer.
SurfaceCard::Options hoverCardOptions(const ColorRole& color, std::function<void()> onTap) {
    SurfaceCard::Options o;
    o.accentColor = color.current();
    o.onTap = std::move(onTap);
    o.padding = DM::cardPadding;
    o.cornerRadius = DM::cardRadius;
    o.expandChild = true;
    // At a scale of 1.0 the card keeps its size under the pointer; the change shows in the border
    // and the shadow.
    o.lift.scale = 1.0;
    o.lift.liftMs = DM::hoverMs;
    o.lift.boxMs = DM::hoverMs;
    o.lift.restShadows = cardShadows;
    o.lift.liftedShadows = hoveredCardShadows;
    o.lift.accentAlpha = DM::cardHoverBorderStrength;
    o.lift.accentBorder = Layout::hairline;
    o.lift.focusDropsLift = false;
    return o;
}

// These helpers build a fresh style on each call, because a style holds a resolved colour and not
// a role. The restyle() methods call them again after a theme change; a cached copy would keep the
// old theme's colours.
TextStyle kpiValueStyle() { return AppTextStyles::headlineSmall().withWeight(700); }
TextStyle kpiTitleStyle() { return AppTextStyles::bodySmall().withColor(Palette::textSecondary()); }
TextStyle kpiSubtitleStyle(const QColor& color) {
    TextStyle s = AppTextStyles::caption().withWeight(DM::kpiSubtitleWeight).withColor(color);
    s.size = DM::kpiSubtitleSize;
    return s;
}
TextStyle cardLabelStyle() {
    TextStyle s = AppTextStyles::bodyMedium().withWeight(600);
    s.lineHeight = DM::cardLabelLineHeight;
    return s;
}

}  // namespace

// ---- HoverIconButton ----

HoverIconButton::HoverIconButton(const QString& icon, std::function<void()> onTap, QWidget* parent)
    : FlagControl(Follows::hover, DM::hoverMs, parent), icon_(icon) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setOnTap(std::move(onTap));
    followTheme(this);
}

// Surface colour at progress 0, raised colour at 1, a blend in between. It is worked out per call,
// so a theme change shows at the next paint.
QColor HoverIconButton::fillColor() const { return lerpColor(Palette::surface(), Palette::raised(), flagProgress()); }

QSize HoverIconButton::sizeHint() const { return QSize(DM::iconButtonSide, DM::iconButtonSide); }

CornerRadii HoverIconButton::boxRadius() const { return CornerRadii::all(DM::iconButtonRadius); }

void HoverIconButton::paintBox(QPainter& p, const QRectF& b) {
    p.setPen(QPen(Palette::border(), Layout::hairline));
    p.setBrush(fillColor());
    const double half = Layout::hairline / 2.0;
    p.drawRoundedRect(b.adjusted(half, half, -half, -half), DM::iconButtonRadius, DM::iconButtonRadius);
    AppIcons::paint(p, centredSquare(b.center(), DM::iconButtonIcon), icon_, Palette::textSecondary(),
                    layoutDirection());
}

// ---- PressIconButton ----

PressIconButton::PressIconButton(const QString& icon, std::function<void()> onTap, QWidget* parent)
    : FlagControl(Follows::press, DM::pressButtonMs, parent), icon_(icon) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setOnTap(std::move(onTap));
    followTheme(this);
}

QSize PressIconButton::sizeHint() const {
    // The hint covers the square plus its shadow margin. With a side of 44 and a shadow room of 8,
    // the widget asks for 60 and box() insets it back to 44.
    const int side = DM::pressButtonSide + 2 * DM::shadowRoom;
    return QSize(side, side);
}

QRectF PressIconButton::box() const { return insetForShadow(rect()); }

CornerRadii PressIconButton::boxRadius() const { return CornerRadii::all(DM::iconButtonRadius); }

void PressIconButton::paintBox(QPainter& p, const QRectF& b) {
    // sinkForPress leaves the painter scaled, so the state is saved here and restored after the
    // icon. Box and icon are drawn in between and therefore shrink together.
    p.save();
    sinkForPress(p, b, DM::iconButtonRadius, flagProgress(), DM::pressButtonScale);
    paintCardBox(p, b, DM::iconButtonRadius);
    AppIcons::paint(p, centredSquare(b.center(), DM::pressButtonIcon), icon_, Palette::textSecondary(),
                    layoutDirection());
    p.restore();
}

// ---- DashboardHoverCard ----

DashboardHoverCard::DashboardHoverCard(const QString& icon, const ColorRole& color, const QString& trailingIcon,
                                       int trailingSize, std::function<void()> onTap, QWidget* parent)
    : DashboardHoverCard(new QWidget, icon, color, trailingIcon, trailingSize, std::move(onTap), parent) {}

// The other constructor delegates here with a new body widget. The base class needs the body
// before this class can put a layout in it, and passing it as an argument gives both the same
// pointer.
DashboardHoverCard::DashboardHoverCard(QWidget* body, const QString& icon, const ColorRole& color,
                                       const QString& trailingIcon, int trailingSize, std::function<void()> onTap,
                                       QWidget* parent)
    : SurfaceCard(body, hoverCardOptions(color, std::move(onTap)), parent), color_(color) {
    // Installing the layout on body makes column()->parentWidget() return body, which the
    // subclasses use as the parent for their own texts.
    column_ = new QVBoxLayout(body);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* box = new IconView(icon, DM::cardIcon, color, body);
    box->setBox(DM::cardIconBox, tinted(color, DM::cardIconTint), DM::cardIconBoxRadius);
    row->addWidget(box, 0, Qt::AlignTop);
    // The stretch takes the free width and pushes the icon box and the trailing icon to opposite
    // ends of the row.
    row->addStretch(1);
    trailing_ = new IconView(trailingIcon, trailingSize, Palette::textSecondary, body);
    row->addWidget(trailing_, 0, Qt::AlignTop);
    column_->addLayout(row);
    // The lambda makes a virtual call when the signal arrives, so on a finished card it reaches
    // the subclass's restyle().
    connect(this, &SurfaceCard::liftedChanged, this, [this] { restyle(); });
    followTheme(this, [this] { restyle(); });
}

void DashboardHoverCard::restyle() {
    // The role is kept rather than a fixed colour, so the icon view is handed something that can
    // be resolved again under another theme.
    trailingColor_ = hovered() ? color_ : Palette::textSecondary;
    trailing_->setColor(trailingColor_);
}

// ---- DashboardKpiCard ----

DashboardKpiCard::DashboardKpiCard(KpiCardContent content, QWidget* parent)
    : DashboardHoverCard(content.icon, content.color, QStringLiteral("arrow_outward"), DM::kpiArrowIcon, content.onTap,
                         parent) {
    QWidget* body = column()->parentWidget();
    column()->addSpacing(DM::kpiValueGap);
    // The formatter is moved out of content here and must not be read from it afterwards; the
    // other fields are still whole.
    value_ = new CountUpText(content.value, std::move(content.formatter), kpiValueStyle(), 1, body);
    column()->addWidget(value_);
    column()->addSpacing(DM::kpiTitleGap);
    title_ = new AppText(content.title, kpiTitleStyle(), 1, body);
    column()->addWidget(title_);
    // An empty subtitle creates neither the widget nor the gap above it, and subtitle_ stays null.
    if (!content.subtitle.isEmpty()) {
        column()->addSpacing(DM::kpiSubtitleGap);
        subtitle_ = new AppText(content.subtitle, kpiSubtitleStyle(color().current()), 1, body);
        column()->addWidget(subtitle_);
    }
    column()->addStretch(1);
    // While the base constructor ran, virtual calls could not reach this class. Calling restyle()
    // here, once the texts exist, applies the full styling; any earlier it would use unset
    // pointers.
    restyle();
}

void DashboardKpiCard::restyle() {
    DashboardHoverCard::restyle();
    value_->setStyle(kpiValueStyle());
    title_->setStyle(kpiTitleStyle());
    if (subtitle_) subtitle_->setStyle(kpiSubtitleStyle(color().current()));
}

// ---- QuickActionCard ----

QuickActionCard::QuickActionCard(QuickAction action, QWidget* parent)
    : DashboardHoverCard(action.icon, action.color, QStringLiteral("add"), DM::quickActionAddIcon,
                         std::move(action.action), parent) {
    column()->addSpacing(DM::quickActionLabelGap);
    // The label key is translated once, at construction. restyle() changes the style and leaves
    // the text as it is.
    label_ = new AppText(uiText(action.labelKey), cardLabelStyle(), DM::cardLabelLines, column()->parentWidget());
    column()->addWidget(label_);
    column()->addStretch(1);
    restyle();
}

void QuickActionCard::restyle() {
    // The base goes first and colours the trailing icon; the label then follows the same hovered()
    // flag, so the two change together.
    DashboardHoverCard::restyle();
    label_->setStyle(cardLabelStyle().withColor(hovered() ? color().current() : Palette::textPrimary()));
}

// ---- HomeGridTile ----

QString LabeledIcon::label() const { return uiText(labelKey); }

HomeGridTile::HomeGridTile(LabeledIcon entry, std::function<void()> onTap, bool attention, QWidget* parent)
    : FlagControl(Follows::press, DM::homeTileMs, parent), entry_(std::move(entry)), attention_(attention) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setOnTap(std::move(onTap));
    followTheme(this);
}

// Text, style and line limit in one value, built anew for each paint, so the label is translated
// again each time.
TextBlock HomeGridTile::labelBlock() const { return {entry_.label(), cardLabelStyle(), DM::cardLabelLines}; }

QSize HomeGridTile::sizeHint() const {
    // Reserves the full line limit whatever the label's length, while paintBox measures the real
    // height. A short label thus leaves free space above it instead of making the tile lower.
    const double label = DM::cardLabelLines * cardLabelStyle().lineHeightPx();
    const int h =
        int(std::ceil(DM::homeTilePadStart + DM::homeTileIcon + DM::homeTileLabelGap + label + DM::homeTilePadEnd)) +
        Layout::clampedTextSlack;
    return QSize(DM::homeTileMinWidth, h) + QSize(2 * DM::shadowRoom, 2 * DM::shadowRoom);
}

QRectF HomeGridTile::box() const { return insetForShadow(rect()); }

CornerRadii HomeGridTile::boxRadius() const { return CornerRadii::all(DM::homeTileRadius); }

QRectF HomeGridTile::iconRectIn(const QRectF& b) const {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // In right-to-left layouts the icon is measured from the right edge: padding first, then the
    // icon's own width, since x is its left side.
    const double x = rtl ? b.right() - DM::homeTilePadStart - DM::homeTileIcon : b.left() + DM::homeTilePadStart;
    return QRectF(x, b.top() + DM::homeTilePadStart, DM::homeTileIcon, DM::homeTileIcon);
}

void HomeGridTile::paintBox(QPainter& p, const QRectF& b) {
    p.save();
    sinkForPress(p, b, DM::homeTileRadius, flagProgress(), DM::homeTileScale);
    paintCardBox(p, b, DM::homeTileRadius);
    const QRectF icon = iconRectIn(b);
    AppIcons::paint(p, icon, entry_.icon, Palette::primary(), layoutDirection());
    // The label sits at the bottom, between the start and end paddings.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const TextBlock label = labelBlock();
    // A tile narrower than its two paddings would give a negative width; it is held at zero before
    // the text is measured.
    const double width = std::max(0.0, b.width() - DM::homeTilePadStart - DM::homeTilePadEnd);
    // The height depends on the width through wrapping, so it is measured first and the block is
    // then hung upwards from the bottom padding.
    const double height = label.height(width);
    const double left = rtl ? b.left() + DM::homeTilePadEnd : b.left() + DM::homeTilePadStart;
    label.paint(p, QRectF(left, b.bottom() - DM::homeTilePadEnd - height, width, height), Palette::textPrimary(),
                Qt::AlignLeading, layoutDirection());
    if (attention_) {
        const QRectF dot = attentionDotOn(icon);
        // The ring in the card's colour parts the dot from the icon under it.
        p.setPen(QPen(Palette::surface(), DM::attentionRing));
        p.setBrush(Palette::danger());
        p.drawEllipse(
            dot.adjusted(DM::attentionRing / 2, DM::attentionRing / 2, -DM::attentionRing / 2, -DM::attentionRing / 2));
    }
    p.restore();
}

// ---- QuickStatTile ----

QuickStatTile::QuickStatTile(const QString& icon, const QString& title, const ColorRole& color, double value,
                             NumberFormatter formatter, std::function<void()> onTap, QWidget* parent)
    : PaintedControl(parent), color_(color) {
    setOnTap(std::move(onTap));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(10, 10, 10, 10);
    h->setSpacing(8);
    h->addWidget(new IconView(icon, 16, color), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    TextStyle label = AppTextStyles::hint().withColor(Palette::textSecondary());
    label.size = 10;
    texts->addWidget(new AppText(title, label, 1));
    // Here color is the constructor's argument, which hides the member function of that name.
    // Calling it resolves the role to the colour of this moment.
    value_ =
        new CountUpText(value, std::move(formatter), AppTextStyles::bodySmall().withWeight(600).withColor(color()), 1);
    texts->addWidget(value_);
    // The two texts had no parent until now. Adding their layout to the one installed on this tile
    // makes them its children, so the tile owns them.
    h->addLayout(texts, 1);
}

CornerRadii QuickStatTile::boxRadius() const { return CornerRadii::all(10); }

void QuickStatTile::paintBox(QPainter& p, const QRectF& box) {
    p.setRenderHint(QPainter::Antialiasing);
    // Border and fill are one colour at different strengths. The fill goes from 6 % to 10 % under
    // the pointer, in one step and without easing.
    p.setPen(QPen(withAlpha(color_(), 0.12), 1));
    p.setBrush(withAlpha(color_(), underMouse() ? 0.10 : 0.06));
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

}  // namespace qw
