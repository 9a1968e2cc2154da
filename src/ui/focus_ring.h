#pragma once
#include <QGraphicsEffect>
#include <QObject>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>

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
// Where a point of a control's bounds lands on the control as drawn at that scale (about the
// centre); nothing when it falls in the band the shrink leaves free.
std::optional<QPointF> focusRingHit(const QPointF& pos, const QSizeF& size, double progress);

// An effect that can draw its widget scaled about its centre.
class ScalingEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    using QGraphicsEffect::QGraphicsEffect;

protected:
    // At scale 1 on screen the source draws as it is; scaled, see-through or into a pixmap, a
    // picture of it is drawn at the painter's opacity (a widget paints with its own transform
    // and would ignore the painter's).
    void drawScaled(QPainter* painter, double scale) { drawTransformed(painter, scale, 0); }
    // The same, also turned by `radians` about the centre.
    void drawTransformed(QPainter* painter, double scale, double radians);
};

// The animated double outline drawn while a control shows keyboard focus: its value runs
// to 1 or 0 over 140 ms (ease-out cubic), a change while running going on from where it is.
class FocusRingAnimator : public QObject {
    Q_OBJECT
public:
    explicit FocusRingAnimator(QObject* parent = nullptr);
    void setFocused(bool focused);
    bool focused() const { return focused_; }
    double value() const;
    // Draws the ring over the control's bounds when the value is above 0: an accent line on
    // the outermost 2 px and a page-coloured line inside it.
    void paint(QPainter& p, const QRectF& rect, const CornerRadii& radius) const;

signals:
    void changed();

private:
    QVariantAnimation* anim_;
    bool focused_ = false;
};

// Shrinks what it is set on while a focus ring shows (see focusRingScale); a change of
// progress repaints only.
class FocusRingScaleBox : public ScalingEffect {
    Q_OBJECT
public:
    explicit FocusRingScaleBox(QObject* parent = nullptr) : ScalingEffect(parent) {}
    void setProgress(double p);
    double progress() const { return progress_; }
    double scale() const;

protected:
    void draw(QPainter* painter) override;

private:
    double progress_ = 0;
};

// Set on a control: while its animator shows a ring, draws the control shrunk about its
// centre with the ring over its bounds; switched off at no ring, so the control then paints
// as usual.
class FocusRingEffect : public FocusRingScaleBox {
    Q_OBJECT
public:
    FocusRingEffect(FocusRingAnimator* ring, std::function<CornerRadii()> radius, QObject* parent = nullptr);

protected:
    void draw(QPainter* painter) override;

private:
    FocusRingAnimator* ring_;
    std::function<CornerRadii()> radius_;
};

// Draws the ring over its child's outer edge and shrinks the child so that the ring fits;
// pointer input reaches the child as it is drawn. The caller decides when it is active.
class FocusRing : public QWidget {
    Q_OBJECT
public:
    explicit FocusRing(QWidget* child, CornerRadii radius = CornerRadii::all(10), QWidget* parent = nullptr);
    void setActive(bool active) { ring_->setFocused(active); }
    bool active() const { return ring_->focused(); }
    FocusRingAnimator* animator() const { return ring_; }
    QWidget* child() const { return child_; }
    // The child's current scale (1 while no ring shows).
    double scale() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* child_;
    CornerRadii radius_;
    FocusRingAnimator* ring_;
    FocusRingEffect* effect_ = nullptr;
};

// A focus ring that is active while its child holds keyboard focus.
class KeyboardFocusRing : public FocusRing {
    Q_OBJECT
public:
    explicit KeyboardFocusRing(QWidget* child, double borderRadius = 10, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
};

// An icon that glows in the brand colour while its element has keyboard focus (140 ms):
// the element is the icon itself when it takes focus, else its nearest ancestor that does.
// The widget leaves room around the icon for the halo.
class FocusGlowIcon : public QWidget {
    Q_OBJECT
public:
    FocusGlowIcon(QString icon, int size, QColor color, QWidget* parent = nullptr);
    void setIcon(const QString& icon);
    QString icon() const { return icon_; }
    double glow() const { return anim_->currentValue().toDouble(); }
    QColor currentColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const QWidget* focusOwner() const;
    void refresh();
    QString icon_;
    int size_;
    QColor color_;
    QVariantAnimation* anim_;
    bool target_ = false;
};

}  // namespace qw
