/*
 * Turns mouse and key input into a tap action and paints the control with its ripple and focus
 * ring. A press inside the box starts the ripple and arms the control, and the release runs the
 * action if it is still over the box; a key does both at once. The ring animator's value feeds
 * both painting and hit testing, so the two follow the same focus state. Animation ticks only
 * request repaints, and paintEvent() reads the current values.
 */
#include "ui/painted_control.h"

#include "ui/app_colors.h"
#include "ui/focus_ring.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace qw {

namespace {
constexpr int rippleMs = 450;
// Share of the ripple spent growing; it fades over the rest.
constexpr double rippleGrow = 0.55;
}  // namespace

PaintedControl::PaintedControl(QWidget* parent)
    : TapTarget(parent), ring_(new FocusRingAnimator(this)), ripple_(new QVariantAnimation(this)) {
    connect(ring_, &FocusRingAnimator::changed, this, [this] { update(); });
    ripple_->setStartValue(0.0);
    ripple_->setEndValue(1.0);
    ripple_->setDuration(rippleMs);
    connect(ripple_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // Repaints once more after the animation has left the running state, when rippleValue() gives
    // 0 and no ripple is drawn.
    connect(ripple_, &QVariantAnimation::finished, this, [this] { update(); });
    refreshActive();
}

void PaintedControl::setOnTap(std::function<void()> onTap) {
    onTap_ = std::move(onTap);
    refreshActive();
}

void PaintedControl::setInactive(bool inactive) {
    if (inactive == inactive_) return;
    inactive_ = inactive;
    refreshActive();
    update();
}

void PaintedControl::refreshActive() { setTakesTaps(isActive()); }

void PaintedControl::refreshFocusHighlight() { ring_->setFocused(isActive() && hasKeyboardFocus(this)); }

std::optional<QPointF> PaintedControl::hitOnBox(const QPointF& pos) const {
    const QRectF b = box();
    if (!b.contains(pos)) return std::nullopt;
    // The hit test works from the box's own corner, so the position is shifted there and the
    // result shifted back.
    const std::optional<QPointF> hit = focusRingHit(pos - b.topLeft(), b.size(), ring_->value());
    if (!hit) return std::nullopt;
    return b.topLeft() + *hit;
}

double PaintedControl::rippleValue() const {
    return ripple_->state() == QAbstractAnimation::Running ? ripple_->currentValue().toDouble() : 0.0;
}

void PaintedControl::startRipple(QPointF centre) {
    if (!rippleColor().isValid()) return;
    rippleCentre_ = centre;
    // start() does nothing on a running animation, so without the stop a quick second tap would
    // get no new ripple.
    ripple_->stop();
    ripple_->start();
}

void PaintedControl::paintRipple(QPainter& p, const QRectF& b) const {
    const double v = rippleValue();
    const QColor color = rippleColor();
    if (v <= 0 || !color.isValid()) return;
    // Grows (ease-out) until it reaches the farthest corner, then fades.
    const double g = std::min(1.0, v / rippleGrow);
    double reach = 0;
    for (const QPointF& corner : {b.topLeft(), b.topRight(), b.bottomLeft(), b.bottomRight()})
        reach = std::max(reach, QLineF(rippleCentre_, corner).length());
    // With v at 0.275, g is 0.5 and the radius 0.875 of the reach at full strength. With v at
    // 0.775 the circle is full size and fade is 0.5.
    const double r = reach * (1 - std::pow(1 - g, 3));
    const double fade = v <= rippleGrow ? 1.0 : (1 - v) / (1 - rippleGrow);
    p.save();
    p.setClipPath(roundedRectPath(b, boxRadius()), Qt::IntersectClip);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(color, fade));
    p.drawEllipse(rippleCentre_, r, r);
    p.restore();
}

void PaintedControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF b = box();
    const double s = focusRingScale(b.width(), b.height(), ring_->value());
    if (s < 1.0) {
        p.save();
        // Moving the centre to the origin and back makes the box shrink around its middle. The
        // ripple shrinks with it, while the ring is painted after the restore at full scale.
        p.translate(b.center());
        p.scale(s, s);
        p.translate(-b.center());
        paintBox(p, b);
        paintRipple(p, b);
        p.restore();
    } else {
        paintBox(p, b);
        paintRipple(p, b);
    }
    ring_->paint(p, b, boxRadius());
}

void PaintedControl::mousePressEvent(QMouseEvent* e) {
    const std::optional<QPointF> at = hitOnBox(e->position());
    if (!isActive() || e->button() != Qt::LeftButton || !at) {
        // Ignoring the press passes it on to the parent widget, and pressed_ stays unset, so the
        // release does nothing here.
        e->ignore();
        return;
    }
    pressed_ = true;
    startRipple(*at);
}

void PaintedControl::mouseReleaseEvent(QMouseEvent* e) {
    if (!pressed_) return;
    pressed_ = false;
    if (isActive() && hitOnBox(e->position())) {
        // Calls a copy because the action may replace onTap_ through setOnTap() or delete the
        // control while it runs. For the same reason no member is touched after the call.
        auto tap = onTap_;
        tap();
    }
}

bool PaintedControl::activateByKey() {
    startRipple(box().center());
    auto tap = onTap_;
    tap();
    return true;
}

WrappedText TextBlock::wrap(double width) const {
    return wrapText(text, style.font(), width, maxLines, style.lineHeightPx(), breaks);
}

double TextBlock::naturalWidth() const {
    QFontMetricsF fm(style.font());
    double w = 0;
    // Splits at the same line breaks as wrapText(), so the widest written line decides: 80.2 px
    // gives 82.
    for (const QString& line : text.split(QLatin1Char('\n'))) w = std::max(w, fm.horizontalAdvance(line));
    // A pixel of slack: the wrapping layout measures a hair wider than the metrics.
    return std::ceil(w) + 1;
}

void TextBlock::paint(QPainter& p, const QRectF& rect, const QColor& color, Qt::Alignment align,
                      Qt::LayoutDirection direction) const {
    const WrappedText w = wrap(rect.width());
    p.save();
    p.setFont(style.font());
    p.setPen(color);
    p.setLayoutDirection(direction);
    double y = rect.top();
    for (const QString& line : w.lines) {
        // Vertical centring is within the line's own height, so align is for the horizontal side.
        // Lines step down from the top of rect whatever its height: three lines of 20 px from y 10
        // start at 10, 30 and 50.
        p.drawText(QRectF(rect.left(), y, rect.width(), w.lineHeight), int(align | Qt::AlignVCenter), line);
        y += w.lineHeight;
    }
    p.restore();
}

}  // namespace qw
