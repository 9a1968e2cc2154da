#pragma once
// A small on/off switch: the accent track with a light knob on the right when on, the raised
// track with a muted knob on the left when off. A tap or Space flips it.
#include "ui/painted_control.h"

#include <functional>

namespace qw {

class AppSwitch : public PaintedControl {
    Q_OBJECT
public:
    AppSwitch(bool on, std::function<void(bool)> onChange, QWidget* parent = nullptr);
    bool isOn() const { return on_; }
    // Sets the state without telling the owner.
    void setOn(bool on);
    // Flips it as a tap does, and tells the owner.
    void toggle();
    QSize sizeHint() const override;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    bool on_;
    std::function<void(bool)> onChange_;
};

}  // namespace qw
