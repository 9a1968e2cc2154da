#pragma once
#include <QWidget>

namespace qw {

// What every tappable widget shares: whether it takes taps decides its focus policy and its
// pointing-hand cursor (and drops the focus when it stops), Enter, Return and Space tap it, and
// its focus highlight is looked at again on every focus change and input-mode switch.
class TapTarget : public QWidget {
    Q_OBJECT
public:
    explicit TapTarget(QWidget* parent = nullptr);

protected:
    // To be called whenever whether the widget takes taps may have changed.
    void setTakesTaps(bool takes);
    // The focus highlight may have changed (focus in or out, keyboard or touch mode).
    virtual void refreshFocusHighlight() = 0;
    // An activating key while the widget takes taps; false leaves the key to the parent.
    virtual bool activateByKey() = 0;

    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    bool takesTaps_ = false;
};

}  // namespace qw
