#pragma once
#include "ui/painted_control.h"

class QVariantAnimation;

namespace qw {

// A painted control that keeps one flag, either the pointer over it or a press on it, and
// eases its drawing after the flag. A press let go off the control clears the flag without
// a tap.
class FlagControl : public PaintedControl {
    Q_OBJECT
public:
    enum class Follows { hover, press };
    FlagControl(Follows follows, int ms, QWidget* parent = nullptr);
    bool flag() const { return flag_; }
    // 0 at rest, 1 with the flag set, in between while the change eases.
    double flagProgress() const;

protected:
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void setFlag(bool on);
    Follows follows_;
    bool flag_ = false;
    QVariantAnimation* ease_;
};

}  // namespace qw
