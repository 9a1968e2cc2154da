#pragma once
#include "ui/painted_control.h"

#include <QColor>
#include <functional>

namespace qw {

// A painted control that is on or off, in a box of one corner radius. Most such toggles draw
// the same outlined box: the tone's border and tint while on, the plain border and a fill of
// the page while off, with the icon and text in the tone or the muted colour.
class OnOffControl : public PaintedControl {
    Q_OBJECT
public:
    OnOffControl(bool on, double radius, std::function<void()> onTap, QWidget* parent = nullptr);
    void setOn(bool on);
    bool isOn() const { return on_; }

protected:
    // The outlined box's colours; the tone comes from the palette of the control's module.
    struct Outline {
        QColor tone;
        double borderAlpha;
        double fillAlpha;
        QColor offFill;
    };

    CornerRadii boxRadius() const override { return CornerRadii::all(radius_); }
    // Draws the outlined box and gives the colour of what goes on it.
    QColor paintOutline(QPainter& p, const QRectF& box, const Outline& look) const;

private:
    bool on_;
    double radius_;
};

}  // namespace qw
