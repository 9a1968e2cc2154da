#pragma once
#include <QObject>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

#include "ui/painters.h"

namespace qw {

// Whether focus highlights follow the keyboard (the last input was a key) or touch
// (the last input was a pointer press). Watches the application's input once installed.
class FocusHighlight : public QObject {
    Q_OBJECT
public:
    enum class Mode { keyboard, touch };
    static FocusHighlight& instance();
    Mode mode() const { return mode_; }
    void setMode(Mode mode);
    bool keyboardMode() const { return mode_ == Mode::keyboard; }

signals:
    void modeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FocusHighlight();
    Mode mode_ = Mode::touch;
};

// True when the widget holds keyboard focus and highlights follow the keyboard.
bool hasKeyboardFocus(const QWidget* widget);

// Scale of a child while a focus ring shows around it: shrinks by 8 px in height or
// 24 px in width (the smaller shrink), never below 88 %, in proportion to progress.
double focusRingScale(double width, double height, double progress);

// The animated double outline (140 ms) drawn while a control shows keyboard focus.
class FocusRingAnimator : public QObject {
    Q_OBJECT
public:
    explicit FocusRingAnimator(QObject* parent = nullptr);
    void setFocused(bool focused);
    bool focused() const { return focused_; }
    double value() const { return anim_->currentValue().toDouble(); }
    // Draws the ring over the rectangle when the value is above 0.
    void paint(QPainter& p, const QRectF& rect, const CornerRadii& radius) const;

signals:
    void changed();

private:
    QVariantAnimation* anim_;
    bool focused_ = false;
};

// Draws a focus ring around its child whenever the child (or it) holds keyboard focus.
class KeyboardFocusRing : public QWidget {
    Q_OBJECT
public:
    explicit KeyboardFocusRing(QWidget* child, double borderRadius = 10, QWidget* parent = nullptr);
    FocusRingAnimator* animator() const { return ring_; }

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    QWidget* child_;
    double radius_;
    FocusRingAnimator* ring_;
};

// An icon that glows in the brand colour while its widget has keyboard focus (140 ms).
class FocusGlowIcon : public QWidget {
    Q_OBJECT
public:
    FocusGlowIcon(QString icon, int size, QColor color, QWidget* parent = nullptr);
    double glow() const { return anim_->currentValue().toDouble(); }
    QColor currentColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    void refresh();
    QString icon_;
    int size_;
    QColor color_;
    QVariantAnimation* anim_;
    bool target_ = false;
};

}  // namespace qw
