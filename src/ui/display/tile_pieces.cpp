/*
 * Draws the small building blocks of list tiles with QPainter: tinted icon squares, pills,
 * icon-and-text lines, panels, sort chips, a turning chevron and a photo frame. Where a piece
 * holds both text and a painted icon, the layout or the size hint reserves the icon's room and the
 * paint code fills it from the same constants, so the two must change together. Right-to-left
 * placement is worked out by hand for painted parts, while layouts mirror themselves. The photo
 * frame can lend its picture to a flight and blank its child in the meantime.
 */
#include "ui/display/tile_pieces.h"

#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/display/app_text.h"
#include "ui/marquee_text.h"
#include "ui/style/component_styles.h"
#include "ui/theme_service.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

namespace qw {

namespace {
// Tints of the tile gradient, the pill and the sort chip.
constexpr double tileTintStart = 0.15, tileTintEnd = 0.07;
constexpr double pillFill = 0.10, pillBorder = 0.18;
constexpr double pillRadius = 6, tilePillPadH = 7, pillPadV = 2.5, tilePillIcon = 10, pillIconGap = 3;
constexpr double lineIcon = 13, tileLineGap = 5;
constexpr double panelRadius = 9, panelFill = 0.5, panelBorder = 0.7;
constexpr double sortRadius = Radius::sm, sortPadH = 10, sortPadV = 6, sortArrowGap = Spacing::xs;
constexpr double sortArrow = IconSize::sm, sortSelectedTint = 0.15;

int tileCeilPx(double v) { return int(std::ceil(v - 1e-6)); }
}  // namespace

GradientIconTile::GradientIconTile(QString icon, QColor color, Size size, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), color_(color), size_(size) {
    // Painting works from size_ rather than the widget's rectangle, so the widget has to stay
    // exactly this size.
    setFixedSize(size_.tile, size_.tile);
}

void GradientIconTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, size_.tile, size_.tile);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, withAlpha(color_, tileTintStart));
    g.setColorAt(1, withAlpha(color_, tileTintEnd));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(r, size_.radius, size_.radius);
    // Centres the icon: with the regular size, a 20 px icon in a 40 px tile spans 10 to 30 on both
    // axes.
    const double i = size_.icon;
    AppIcons::paint(p, QRectF(r.center() - QPointF(i / 2, i / 2), QSizeF(i, i)), icon_, color_);
}

// The size is a ratio of the caption style, so the pill text follows any change to it. The colour
// is cleared because each pill supplies its own through withColor.
TextStyle statusPillTextStyle() {
    TextStyle s = AppTextStyles::caption();
    s.size = s.size * 10.5 / 12;
    s.weight = 600;
    s.letterSpacing = 1.5;
    s.lineHeight = 1.0;
    s.color.reset();
    return s;
}

StatusPill::StatusPill(const QString& label, QColor color, QString icon, QWidget* parent)
    : QWidget(parent), color_(color), icon_(std::move(icon)) {
    label_ = new AppText(label, statusPillTextStyle().withColor(color_), 1, this);
    auto* row = new QHBoxLayout(this);
    // The vertical space is 2.5 px each side: split over whole pixels.
    row->setContentsMargins(0, int(std::floor(pillPadV)), 0, int(std::ceil(pillPadV)));
    // The gaps are explicit items, so the layout's default spacing must be off or the label would
    // drift away from the painted icon.
    row->setSpacing(0);
    // Leading room (padding and icon) and trailing padding as items, so right-to-left mirrors them.
    row->addSpacing(int(labelOffset()));
    row->addWidget(label_, 0, Qt::AlignVCenter);
    row->addSpacing(int(tilePillPadH));
    // The icon is painted and not a layout item, so the layout cannot account for its height. The
    // minimum here is 10 + 2 * 2.5 = 15 px.
    if (!icon_.isEmpty()) setMinimumHeight(int(std::ceil(tilePillIcon + 2 * pillPadV)));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
}

// Gives 7 without an icon and 7 + 10 + 3 = 20 with one. The constructor calls this while building
// the row, so icon_ has to be set before then.
double StatusPill::labelOffset() const { return tilePillPadH + (icon_.isEmpty() ? 0 : tilePillIcon + pillIconGap); }

void StatusPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // A 1 px pen is centred on its path. Insetting by half a pixel keeps the whole outline inside
    // the widget: at a width of 50 the path runs from 0.5 to 49.5 and the stroke covers 0 to 50.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(withAlpha(color_, pillBorder), 1));
    p.setBrush(withAlpha(color_, pillFill));
    p.drawRoundedRect(r, pillRadius, pillRadius);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double cy = height() / 2.0;
    if (!icon_.isEmpty()) {
        // Mirrors the leading padding by hand: in an 80 px wide right-to-left pill the icon starts
        // at 80 - 7 - 10 = 63 and ends 7 px before the right edge.
        const double x = rtl ? width() - tilePillPadH - tilePillIcon : tilePillPadH;
        AppIcons::paint(p, QRectF(x, cy - tilePillIcon / 2, tilePillIcon, tilePillIcon), icon_, color_);
    }
}

IconTextLine::IconTextLine(QString icon, const QString& text, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)) {
    TextStyle style = AppTextStyles::caption();
    style.lineHeight = 1.35;
    style.color = Palette::textSecondary();
    text_ = new MarqueeText(text, style, this);
    text_->setGap(40);
    text_->setSpeed(30);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Room for the painted icon on the leading side (the row mirrors in right-to-left text).
    row->addSpacing(int(lineIcon + tileLineGap));
    // The stretch gives the text all the width left beside the icon, and that width decides
    // whether it fits.
    row->addWidget(text_, 1, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void IconTextLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double x = layoutDirection() == Qt::RightToLeft ? width() - lineIcon : 0;
    AppIcons::paint(p, QRectF(x, (height() - lineIcon) / 2, lineIcon, lineIcon), icon_, Palette::textSecondary());
}

InfoPanel::InfoPanel(QList<QWidget*> children, QMargins padding, QWidget* parent) : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(padding);
    col->setSpacing(0);
    // Adding a widget to the layout makes the panel its parent and so its owner. Children stack in
    // list order with no gap, so any space between them must come from the children themselves.
    for (QWidget* c : children) col->addWidget(c);
}

void InfoPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withAlpha(Palette::border(), panelBorder), 1));
    p.setBrush(withAlpha(Palette::background(), panelFill));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), panelRadius, panelRadius);
}

// Selection and direction are constant for the life of the chip; showing another sort state takes
// a new chip.
SortHeaderColumn::SortHeaderColumn(QString label, bool selected, bool ascending, std::function<void()> onTap,
                                   QWidget* parent)
    : PaintedControl(parent), label_(std::move(label)), selected_(selected), ascending_(ascending) {
    setOnTap(std::move(onTap));
    setAccessibleName(label_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Colours follow the theme without the parent rebuilding.
    connect(&ThemeService::instance(), &ThemeService::changed, this, [this] { update(); });
}

QString SortHeaderColumn::arrowIcon() const {
    if (!selected_) return {};
    return ascending_ ? QStringLiteral("arrow_upward") : QStringLiteral("arrow_downward");
}

// The selected weight can make the label wider, so sizeHint and paintBox both measure with this
// style to agree on where the text ends.
TextStyle SortHeaderColumn::labelStyle() const { return AppTextStyles::bodySmall().withWeight(selected_ ? 600 : 400); }

QSize SortHeaderColumn::sizeHint() const {
    const TextStyle s = labelStyle();
    // A 50 px label needs 2 * 10 + 50 = 70 px unselected; a selected chip adds the arrow and its
    // gap. The height takes the taller of text line and arrow, so the arrow is never cut.
    double w = 2 * sortPadH + QFontMetricsF(s.font()).horizontalAdvance(label_);
    if (selected_) w += sortArrowGap + sortArrow;
    const double h = 2 * sortPadV + std::max(s.lineHeightPx(), selected_ ? sortArrow : 0.0);
    return QSize(tileCeilPx(w), tileCeilPx(h));
}

CornerRadii SortHeaderColumn::boxRadius() const { return CornerRadii::all(sortRadius); }

QColor SortHeaderColumn::rippleColor() const {
    return withAlpha(selected_ ? Palette::primary() : Palette::textSecondary(), 0.18);
}

void SortHeaderColumn::paintBox(QPainter& p, const QRectF& box) {
    const QColor accent = Palette::primary();
    p.setPen(QPen(selected_ ? accent : Palette::border(), 1));
    p.setBrush(selected_ ? withAlpha(accent, sortSelectedTint) : Palette::surface());
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), sortRadius, sortRadius);
    const QColor content = selected_ ? accent : Palette::textSecondary();
    const TextStyle s = labelStyle();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double textW = QFontMetricsF(s.font()).horizontalAdvance(label_);
    const QRectF inner = box.adjusted(sortPadH, 0, -sortPadH, 0);
    p.setFont(s.font());
    p.setPen(content);
    // The extra pixel keeps fractional text widths from clipping the last glyph. The rectangle is
    // barely wider than the text, so its left edge, more than the alignment flag, sets the
    // position.
    p.drawText(QRectF(rtl ? inner.right() - textW : inner.left(), inner.top(), textW + 1, inner.height()),
               Qt::AlignVCenter | Qt::AlignLeft, label_);
    const QString arrow = arrowIcon();
    // An unselected chip ends here, matching sizeHint, which reserved no arrow room for it.
    if (arrow.isEmpty()) return;
    // The arrow follows the label in reading order: right of the text normally, left of it in
    // right-to-left layouts.
    const double x = rtl ? inner.right() - textW - sortArrowGap - sortArrow : inner.left() + textW + sortArrowGap;
    AppIcons::paint(p, QRectF(x, box.center().y() - sortArrow / 2, sortArrow, sortArrow), arrow, accent);
}

RotatingChevron::RotatingChevron(QString icon, int size, QColor color, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), size_(size), color_(color) {
    setFixedSize(size_, size_);
}

void RotatingChevron::setTurns(double turns) {
    if (turns == turns_) return;
    turns_ = turns;
    update();
}

bool RotatingChevron::hits(const QPointF& pos) const {
    // Undo the turn and test against the upright box.
    const QPointF c(width() / 2.0, height() / 2.0);
    // QTransform applies the last call first: the point moves to the centre's origin, turns back,
    // then returns. In a 20 px box at 0.25 turns (45 degrees), the corner (0, 0) maps to about
    // (-4.1, 10), outside the box, so it is no hit.
    QTransform back;
    back.translate(c.x(), c.y());
    back.rotate(-turns_ * 180);
    back.translate(-c.x(), -c.y());
    return QRectF(rect()).contains(back.map(pos));
}

void RotatingChevron::mousePressEvent(QMouseEvent* e) {
    // Off the turned box the press belongs to what lies below.
    if (!hits(e->position()))
        e->ignore();
    else
        QWidget::mousePressEvent(e);
}

void RotatingChevron::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Uses the same centre and angle as hits(), with the opposite sign there; changing one alone
    // would separate the clickable shape from the drawn one.
    const QPointF c(width() / 2.0, height() / 2.0);
    p.translate(c);
    p.rotate(turns_ * 180);
    p.translate(-c);
    // An invalid colour, the default, means the theme's secondary text colour, looked up at each
    // paint.
    AppIcons::paint(p, QRectF(rect()), icon_, color_.isValid() ? color_ : Palette::textSecondary());
}

HeroThumbnail::HeroThumbnail(std::optional<QString> tag, CornerRadii radius, QWidget* child, QWidget* parent)
    : QWidget(parent), tag_(std::move(tag)), radius_(radius), child_(child) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (child) column->addWidget(child);
}

// A set flight image wins over the child. Otherwise the child is rendered as it is now, including
// its graphics effect, so the picture has to be taken before setInFlight(true) makes the child
// transparent. The result is null when the child is gone or has no area.
QPixmap HeroThumbnail::image() const {
    if (!flightImage_.isNull()) return flightImage_;
    if (!child_ || child_->size().isEmpty()) return {};
    return child_->grab();
}

QSize HeroThumbnail::sizeHint() const { return child_ ? child_->sizeHint() : QSize(64, 64); }

void HeroThumbnail::setInFlight(bool on) {
    if (on == inFlight_) return;
    inFlight_ = on;
    // The flight draws the photo meanwhile; the child keeps its place in the layout.
    if (child_) {
        // An opacity effect already on the child is reused, and one created here stays on at full
        // opacity after landing. The child owns its effect, and setting a new one deletes an
        // effect of another kind.
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(child_->graphicsEffect());
        if (on && !effect) {
            effect = new QGraphicsOpacityEffect(child_);
            child_->setGraphicsEffect(effect);
        }
        if (effect) effect->setOpacity(on ? 0.0 : 1.0);
    }
    update();
}

void HeroThumbnail::paintClipped(QPainter& p, const QRectF& rect, const QPixmap& image, const CornerRadii& radius,
                                 double opacity) {
    // Besides saving work, this keeps the scale below from dividing by a null image's zero size.
    if (image.isNull() || rect.isEmpty() || opacity <= 0) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Multiplies instead of replacing, so a painter already at 0.5 with an opacity of 0.5 draws at
    // 0.25.
    p.setOpacity(p.opacity() * opacity);
    p.setClipPath(roundedRectPath(rect, radius));
    // Cover the rectangle, cutting what sticks out.
    const QSizeF src = image.deviceIndependentSize();
    // The larger ratio covers both sides: a 200 x 100 image in a 100 x 100 rectangle gets max(0.5,
    // 1) = 1 and loses 50 px at the left and right.
    const double scale = std::max(rect.width() / src.width(), rect.height() / src.height());
    const QSizeF drawn = src * scale;
    // The target is in logical units but the source rectangle is in the pixmap's own pixels, so a
    // high-density image is drawn whole and not just its top-left part.
    p.drawPixmap(QRectF(rect.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), image,
                 QRectF(QPointF(0, 0), image.size()));
    p.restore();
}

}  // namespace qw
