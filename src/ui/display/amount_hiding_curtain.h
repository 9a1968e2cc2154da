#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

namespace qw {

class AmountMaskScope;

// Wraps a screen's content and hides its money amounts while `amountsHidden` is on (the screen
// faces a customer). Meanwhile a layer over the content takes every pointer event and the
// keyboard focus: the first press or key calls onReveal, and that press or key never reaches
// the content. Focus goes back to the control that had it once the revealing key is released.
class AmountHidingCurtain : public QWidget {
    Q_OBJECT
public:
    AmountHidingCurtain(QWidget* content, bool amountsHidden, std::function<void()> onReveal,
                        QWidget* parent = nullptr);
    ~AmountHidingCurtain() override;

    void setAmountsHidden(bool hidden);
    bool amountsHidden() const { return hidden_; }
    void setOnReveal(std::function<void()> onReveal) { onReveal_ = std::move(onReveal); }

    QWidget* content() const { return content_; }
    AmountMaskScope* scope() const { return scope_; }
    // The catching layer (present while blocking).
    QWidget* layer() const { return layer_; }
    // Hidden, or the revealing key not released yet.
    bool blocking() const { return hidden_ || heldKey_.has_value(); }
    std::optional<int> heldKey() const { return heldKey_; }

    // The layer's input; true when the event is used up.
    bool handleKey(QKeyEvent* event);
    void handlePointerPress();

private:
    QMetaObject::Connection focusWatch_;
    void startHiding();
    void restoreFocus();
    void refreshLayer();
    void keepFocusOutOfContent(QWidget* now);

    QWidget* content_;
    QWidget* layer_;
    AmountMaskScope* scope_;
    std::function<void()> onReveal_;
    bool hidden_ = false;
    std::optional<int> heldKey_;
    QPointer<QWidget> previousFocus_;
};

}  // namespace qw
