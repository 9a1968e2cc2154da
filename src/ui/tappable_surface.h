#pragma once
#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

#include "ui/tap_target.h"
#include <functional>
#include <optional>

namespace qw {

class FocusRingAnimator;

// Every tappable card, row and round button: taps, long presses and press feedback, plus
// keyboard use (focus, Enter/Space activate, the menu key or Shift+F10 run the secondary
// action) and a focus ring over its edge while it has keyboard focus, the surface shrinking
// inside it and presses landing on it as drawn.
class TappableSurface : public TapTarget {
    Q_OBJECT
public:
    TappableSurface(QWidget* child, std::function<void()> onTap, std::function<void()> onLongPress = {},
                    double borderRadius = 12, QWidget* parent = nullptr);

    void setOnTap(std::function<void()> f);
    void setOnLongPress(std::function<void()> f);
    void setPressCallbacks(std::function<void()> down, std::function<void()> up, std::function<void()> cancel);
    void setShowFocusRing(bool on);
    void setOnFocusHighlightChanged(std::function<void(bool)> f) { onHighlight_ = std::move(f); }
    // Optional painted fill and outline (`borderWidth` px) behind the child.
    void setBackground(std::optional<QColor> fill, std::optional<QColor> border = std::nullopt, double borderWidth = 1);
    const std::optional<QColor>& border() const { return border_; }
    double borderWidth() const { return borderWidth_; }
    // How long a press must be held to count as a long press.
    void setLongPressMs(int ms) { longPress_->setDuration(ms); }

    bool isEnabledSurface() const { return bool(onTap_) || bool(onLongPress_); }
    bool focusHighlighted() const { return focusHighlighted_; }
    QWidget* child() const { return child_; }
    // A wrapper that sets its own graphics effect on the surface draws this ring itself.
    FocusRingAnimator* focusRing() const { return ring_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    void refreshFocusHighlight() override;
    bool activateByKey() override;

private:
    bool hits(const QPointF& pos) const;
    void refreshEnabled();
    void openMenu();

    QWidget* child_;
    std::function<void()> onTap_, onLongPress_, onTapDown_, onTapUp_, onTapCancel_;
    std::function<void(bool)> onHighlight_;
    double radius_;
    bool showRing_ = true;
    bool focusHighlighted_ = false;
    bool pressed_ = false;
    bool longPressFired_ = false;
    std::optional<QColor> fill_, border_;
    double borderWidth_ = 1;
    FocusRingAnimator* ring_;
    QVariantAnimation* longPress_;
};

}  // namespace qw
