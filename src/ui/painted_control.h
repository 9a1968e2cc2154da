#pragma once
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>

#include "ui/app_text_styles.h"
#include "ui/paint_util.h"
#include "ui/painters.h"
#include "ui/tap_target.h"

namespace qw {

class FocusRingAnimator;

// A small control that paints itself: a tap by pointer or Enter/Space runs onTap, a
// keyboard focus ring shows over its box and shrinks what it draws, and a press lands on the
// control as drawn. Without onTap it ignores input and takes no focus. Controls that give a
// ripple colour show a ripple from the press point, clipped to their box's corners.
class PaintedControl : public TapTarget {
    Q_OBJECT
public:
    explicit PaintedControl(QWidget* parent = nullptr);
    void setOnTap(std::function<void()> onTap);
    // An inactive control keeps its action but ignores taps (a busy button).
    void setInactive(bool inactive);
    bool isActive() const { return bool(onTap_) && !inactive_; }
    FocusRingAnimator* focusRing() const { return ring_; }
    // Progress of the tap ripple, 0 while none runs.
    double rippleValue() const;

protected:
    // The box the control draws (and the ring covers), in widget coordinates.
    virtual QRectF box() const { return QRectF(rect()); }
    virtual CornerRadii boxRadius() const = 0;
    virtual void paintBox(QPainter& p, const QRectF& box) = 0;
    // The ripple's colour at its strongest; an invalid colour means no ripple.
    virtual QColor rippleColor() const { return {}; }

    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void refreshFocusHighlight() override;
    bool activateByKey() override;

private:
    std::optional<QPointF> hitOnBox(const QPointF& pos) const;
    void startRipple(QPointF centre);
    void paintRipple(QPainter& p, const QRectF& box) const;
    void refreshActive();
    std::function<void()> onTap_;
    bool inactive_ = false;
    bool pressed_ = false;
    FocusRingAnimator* ring_;
    QVariantAnimation* ripple_;
    QPointF rippleCentre_;
};

// Wrapped text of one style, laid out for a width and painted line by line.
struct TextBlock {
    QString text;
    TextStyle style;
    int maxLines = 1;
    LineBreaks breaks = LineBreaks::anywhere;

    WrappedText wrap(double width) const;
    double naturalWidth() const;
    // Height of the wrapped block at a width.
    double height(double width) const { return wrap(width).height(); }
    // Paints from the top of the rectangle, each line aligned as asked.
    void paint(QPainter& p, const QRectF& rect, const QColor& color, Qt::Alignment align = Qt::AlignLeft,
               Qt::LayoutDirection direction = Qt::LeftToRight) const;
};

}  // namespace qw
