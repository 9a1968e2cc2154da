/*
 * Wraps a child widget so that the surface itself receives the presses and turns them into
 * callbacks. Whether a tap or long-press callback is set decides if it is enabled, so both setters
 * pass through refreshEnabled to the base class. A mouse press arms pressed_ and the long-press
 * timer; the release then decides between tap, cancel and nothing. Keys take a separate path
 * through activateByKey or openMenu and touch none of the press state.
 */
#include "ui/tappable_surface.h"

#include "ui/focus_ring.h"
#include "ui/painters.h"
#include "ui/style/component_styles.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace qw {

TappableSurface::TappableSurface(QWidget* child, std::function<void()> onTap, std::function<void()> onLongPress,
                                 double borderRadius, QWidget* parent)
    : TapTarget(parent),
      child_(child),
      onTap_(std::move(onTap)),
      onLongPress_(std::move(onLongPress)),
      radius_(borderRadius) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    if (child_) {
        child_->setParent(this);
        // The child lets mouse events through, so presses on it reach this surface's handlers.
        child_->setAttribute(Qt::WA_TransparentForMouseEvents);
        lay->addWidget(child_);
    }
    ring_ = new FocusRingAnimator(this);
    // The ring lies over the surface's own edge and shrinks it, children and all.
    setGraphicsEffect(new FocusRingEffect(
        ring_, [this] { return CornerRadii::all(radius_); }, this));
    // Serves as a timer only: its value is not read. Stopping it before the end emits no finished
    // signal, so an early release cannot cause a long press.
    longPress_ = new QVariantAnimation(this);
    longPress_->setStartValue(0.0);
    longPress_->setEndValue(1.0);
    longPress_->setDuration(Durations::longPress);
    connect(longPress_, &QVariantAnimation::finished, this, [this] {
        if (pressed_ && onLongPress_) {
            longPressFired_ = true;
            // A copy is called, so the callback may replace onLongPress_ without destroying the
            // function that is running.
            auto f = onLongPress_;
            f();
        }
    });
    // Comes last because it reaches refreshFocusHighlight, which uses ring_.
    refreshEnabled();
}

void TappableSurface::setOnTap(std::function<void()> f) {
    onTap_ = std::move(f);
    refreshEnabled();
}
void TappableSurface::setOnLongPress(std::function<void()> f) {
    onLongPress_ = std::move(f);
    refreshEnabled();
}
void TappableSurface::setPressCallbacks(std::function<void()> down, std::function<void()> up,
                                        std::function<void()> cancel) {
    onTapDown_ = std::move(down);
    onTapUp_ = std::move(up);
    onTapCancel_ = std::move(cancel);
}
void TappableSurface::setShowFocusRing(bool on) {
    showRing_ = on;
    // The highlight is tracked even with the ring off, so turning the ring on during focus shows
    // it at once.
    ring_->setFocused(focusHighlighted_ && showRing_);
}
void TappableSurface::setBackground(std::optional<QColor> fill, std::optional<QColor> border, double borderWidth) {
    fill_ = fill;
    border_ = border;
    borderWidth_ = borderWidth;
    update();
}

void TappableSurface::refreshEnabled() { setTakesTaps(isEnabledSurface()); }

void TappableSurface::refreshFocusHighlight() {
    const bool now = hasKeyboardFocus(this);
    if (now == focusHighlighted_) return;
    focusHighlighted_ = now;
    ring_->setFocused(now && showRing_);
    update();
    if (onHighlight_) onHighlight_(now);
}

// Enter and Space prefer the tap and the menu key prefers the long press. With both callbacks set
// they differ; with just one, either key runs it.
bool TappableSurface::activateByKey() {
    if (onTap_)
        onTap_();
    else if (onLongPress_)
        onLongPress_();
    return true;
}

void TappableSurface::openMenu() {
    if (onLongPress_)
        onLongPress_();
    else if (onTap_)
        onTap_();
}

void TappableSurface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (fill_ || border_) {
        p.setPen(border_ ? QPen(*border_, borderWidth_) : Qt::NoPen);
        p.setBrush(fill_ ? *fill_ : transparentRole()());
        // The pen is centred on the path: inset by half of it so the whole outline shows.
        const double inset = border_ ? borderWidth_ / 2 : 0.5;
        // A 2 px border gives an inset of 1, so the stroke covers the outer 2 px inside the
        // widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius_, radius_);
    }
}

bool TappableSurface::hits(const QPointF& pos) const {
    return rect().contains(pos.toPoint()) && focusRingHit(pos, size(), ring_->value());
}

void TappableSurface::mousePressEvent(QMouseEvent* e) {
    // A press in the band a focus ring's shrink leaves free misses the surface as drawn.
    if (!isEnabledSurface() || e->button() != Qt::LeftButton || !hits(e->position())) {
        e->ignore();
        return;
    }
    pressed_ = true;
    longPressFired_ = false;
    if (onTapDown_) onTapDown_();
    if (onLongPress_) longPress_->start();
}

void TappableSurface::mouseReleaseEvent(QMouseEvent* e) {
    // Releases without an accepted press are dropped, since mousePressEvent sets pressed_ only for
    // a left press that hits.
    if (!pressed_) return;
    pressed_ = false;
    longPress_->stop();
    if (!hits(e->position())) {
        // Letting go outside the surface reports a cancel, with neither the up callback nor a tap.
        if (onTapCancel_) onTapCancel_();
        return;
    }
    if (onTapUp_) onTapUp_();
    // After a long press has fired, the release still reports up but does not tap as well.
    if (!longPressFired_ && onTap_) onTap_();
}

void TappableSurface::keyPressEvent(QKeyEvent* e) {
    const int k = e->key();
    if (isEnabledSurface() && (k == Qt::Key_Menu || (k == Qt::Key_F10 && (e->modifiers() & Qt::ShiftModifier)))) {
        e->accept();
        openMenu();
        return;
    }
    TapTarget::keyPressEvent(e);
}

void TappableSurface::contextMenuEvent(QContextMenuEvent* e) {
    // The keyboard's menu key arrives here as well as through keyPressEvent on some platforms.
    if (e->reason() == QContextMenuEvent::Keyboard && isEnabledSurface()) {
        // Accepted without running the action, which would otherwise run twice where both events
        // arrive.
        e->accept();
        return;
    }
    QWidget::contextMenuEvent(e);
}

}  // namespace qw
