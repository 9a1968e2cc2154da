#include "ui/display/detail_tiles.h"

#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/date_helpers.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/style/display_metrics.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace qw {

namespace TM = DetailTileMetrics;

namespace {

const ColorRole& accentTint() {
    static const ColorRole role{"detailTileAccentTint", withAlpha(Palette::primary.light, TM::accentFill),
                                withAlpha(Palette::primary.dark, TM::accentFill)};
    return role;
}

const ColorRole& mutedTint() {
    static const ColorRole role{"detailTileMutedTint", withAlpha(Palette::textMuted.light, TM::accentFill),
                                withAlpha(Palette::textMuted.dark, TM::accentFill)};
    return role;
}

QHBoxLayout* tileRow(QWidget* tile) {
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(TM::padding, TM::padding, TM::padding, TM::padding);
    row->setSpacing(TM::gap);
    return row;
}

// The label (hint style) above the value.
QVBoxLayout* labelAbove(QHBoxLayout* row, AppText* label, AppText* value) {
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(TM::textGap);
    texts->addWidget(label);
    texts->addWidget(value);
    row->addLayout(texts, 1);
    return texts;
}

void addChevron(QHBoxLayout* row) {
    row->addWidget(new IconView(QStringLiteral("chevron_right"), TM::chevron, Palette::textMuted), 0, Qt::AlignVCenter);
}

}  // namespace

// ---- frame ----

DetailTileFrame::DetailTileFrame(std::function<void()> onTap, bool accentBorder, QWidget* parent)
    : PaintedControl(parent), tappable_(bool(onTap)), accentBorder_(accentBorder) {
    if (onTap) {
        setOnTap(std::move(onTap));
        setCursor(Qt::PointingHandCursor);
    }
}

CornerRadii DetailTileFrame::boxRadius() const { return CornerRadii::all(TM::radius); }

// Palette tokens only; an untappable tile has no ripple (an invalid colour).
QColor DetailTileFrame::rippleColor() const { return tappable_ ? withAlpha(Palette::primary(), TM::ripple) : QColor(); }

void DetailTileFrame::paintBox(QPainter& p, const QRectF& box) {
    p.setRenderHint(QPainter::Antialiasing);
    // Both sides are palette tokens: the accent border is the primary colour at its token alpha.
    const QColor border = accentBorder_ ? withAlpha(Palette::primary(), TM::accentBorder) : QColor(Palette::border());
    p.setPen(QPen(border, 1));
    p.setBrush(Palette::surface());
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), TM::radius, TM::radius);
}

// ---- date field ----

DateFieldTile::DateFieldTile(const QString& label, const Instant& date, std::function<void()> onTap, QWidget* parent)
    : DetailTileFrame(std::move(onTap), false, parent) {
    setObjectName(QStringLiteral("dateFieldTile"));
    QHBoxLayout* row = tileRow(this);
    row->addWidget(new IconView(QStringLiteral("calendar_today"), TM::icon, Palette::primary), 0, Qt::AlignVCenter);
    date_ = new AppText(formatShortDate(date), AppTextStyles::bodyMediumStrong(), 1);
    labelAbove(row, new AppText(label, AppTextStyles::hint(), 1), date_);
}

void DateFieldTile::setDate(const Instant& date) { date_->setText(formatShortDate(date)); }

// ---- reference ----

ReferenceTile::ReferenceTile(const QString& icon, const QString& title, const QString& subtitle,
                             std::function<void()> onTap, QWidget* parent)
    : DetailTileFrame(onTap, bool(onTap), parent), chevron_(bool(onTap)) {
    setObjectName(QStringLiteral("referenceTile"));
    QHBoxLayout* row = tileRow(this);
    auto* box = new IconView(icon, TM::referenceIcon, chevron_ ? Palette::primary : Palette::textMuted);
    box->setBox(TM::referenceBox, chevron_ ? accentTint() : mutedTint(), Radius::sm);
    row->addWidget(box, 0, Qt::AlignVCenter);
    labelAbove(row, new AppText(title, AppTextStyles::hint(), 1),
               new AppText(subtitle, AppTextStyles::bodyMedium().withWeight(600), 1));
    if (chevron_) addChevron(row);
}

// ---- choice ----

ChoiceTile::ChoiceTile(const QString& icon, const QString& title, std::function<void()> onTap, QWidget* parent)
    : DetailTileFrame(std::move(onTap), false, parent) {
    setObjectName(QStringLiteral("choiceTile"));
    QHBoxLayout* row = tileRow(this);
    row->addWidget(new IconView(icon, TM::choiceIcon, Palette::primary), 0, Qt::AlignVCenter);
    row->addWidget(new AppText(title, AppTextStyles::bodyMediumStrong(), 1), 1);
    addChevron(row);
}

}  // namespace qw
