/*
 * Paints a centred rounded bar whose fixed height is the style's upper gap, bar and lower gap
 * added up, while its width follows the parent.
 */
#include "ui/sheet_drag_handle.h"

#include <QPainter>

namespace qw {

SheetDragHandle::SheetDragHandle(QWidget* parent) : SheetDragHandle(DragHandleStyles::quickAdd(), parent) {}

SheetDragHandle::SheetDragHandle(const DragHandleStyle& style, QWidget* parent) : QWidget(parent), style_(style) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(style_.above + style_.height + style_.below);
}

QSize SheetDragHandle::sizeHint() const { return QSize(style_.width, style_.above + style_.height + style_.below); }

// Centres on the current width, so the bar stays in the middle after a resize: 400 wide with a 40
// wide bar gives x = 180.
QRectF SheetDragHandle::bar() const {
    return QRectF((width() - style_.width) / 2.0, style_.above, style_.width, style_.height);
}

void SheetDragHandle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(style_.color());
    p.drawRoundedRect(bar(), style_.radius, style_.radius);
}

}  // namespace qw
