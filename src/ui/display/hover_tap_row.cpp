#include "ui/display/hover_tap_row.h"

#include "ui/style/metrics.h"
#include "ui/style/palette.h"

#include <QPainter>

namespace qw {

HoverTapRow::HoverTapRow(std::function<void()> onTap, QWidget* parent) : PaintedControl(parent) {
    setAttribute(Qt::WA_Hover);
    setOnTap(std::move(onTap));
}

CornerRadii HoverTapRow::boxRadius() const { return CornerRadii::all(Radius::card); }

void HoverTapRow::paintBox(QPainter& p, const QRectF& box) {
    if (!underMouse()) return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::raised());
    p.drawRoundedRect(box, Radius::card, Radius::card);
}

}  // namespace qw
