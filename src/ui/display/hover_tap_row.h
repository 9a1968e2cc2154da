#pragma once
// A row of a card that shows the hover fill under the pointer and runs its action on a tap.
#include "ui/painted_control.h"

#include <functional>

namespace qw {

class HoverTapRow : public PaintedControl {
    Q_OBJECT
public:
    HoverTapRow(std::function<void()> onTap, QWidget* parent = nullptr);

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;
};

}  // namespace qw
