#pragma once
#include <QWidget>

#include "ui/style/component_styles.h"

namespace qw {

// The short bar at the top of a sheet that says it can be dragged. Its size, gaps and colour
// come from its style: the bottom sheets and the step-by-step sheets each have their own.
class SheetDragHandle : public QWidget {
    Q_OBJECT
public:
    explicit SheetDragHandle(QWidget* parent = nullptr);
    SheetDragHandle(const DragHandleStyle& style, QWidget* parent);
    QSize sizeHint() const override;
    // The bar, in widget coordinates.
    QRectF bar() const;
    const DragHandleStyle& style() const { return style_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    DragHandleStyle style_;
};

}  // namespace qw
