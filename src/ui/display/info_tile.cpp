/*
 * Draws a card with an icon beside a label that sits over its value, painting the rounded border
 * and fill itself. The constructor lays the row out once; a tap handler, when given, adds a
 * trailing chevron and is handed to the base class. Theme changes arrive through followTheme and
 * end in restyle, which sets both text styles again.
 */
#include "ui/display/info_tile.h"

#include "ui/app_colors.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/style/display_metrics.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace qw {

InfoTile::InfoTile(const QString& icon, const QString& label, const QString& value, std::function<void()> onTap,
                   QWidget* parent)
    : PaintedControl(parent) {
    setObjectName(QStringLiteral("infoTile"));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(12, 12, 12, 12);
    h->setSpacing(10);
    h->addWidget(new IconView(icon, 18, Palette::primary), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    label_ = new AppText(label, AppTextStyles::hint(), 1);
    value_ = new AppText(value, AppTextStyles::bodySmall().withWeight(600), 2);
    texts->addWidget(label_);
    texts->addWidget(value_);
    h->addLayout(texts, 1);
    // Only a tile that does something says so with a chevron.
    if (onTap) {
        h->addWidget(new IconView(QStringLiteral("chevron_right"), DetailTileMetrics::chevron, Palette::textMuted), 0,
                     Qt::AlignVCenter);
        setOnTap(std::move(onTap));
    }
    followTheme(this, [this] { restyle(); });
}

void InfoTile::restyle() {
    label_->setStyle(AppTextStyles::hint());
    value_->setStyle(AppTextStyles::bodySmall().withWeight(600));
}

QColor InfoTile::rippleColor() const { return withAlpha(Palette::primary(), 0.12); }

void InfoTile::paintBox(QPainter& p, const QRectF& box) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Palette::border(), 1));
    p.setBrush(Palette::surface());
    // The 1 px pen is centred on the path, so the half-pixel inset keeps the whole stroke inside:
    // a box 100 wide gets a path 99 wide. The radius of 12 matches boxRadius().
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

}  // namespace qw
