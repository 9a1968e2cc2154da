/*
 * Draws the outline, shrink and glow that mark keyboard focus. An application-wide event filter
 * records whether the last input was a key or a pointer, and each change of that mode, like each
 * change of focus, makes the focus widgets look again at who holds the focus. The answer drives an
 * animation whose value sets how far the control shrinks, how opaque the ring is and whether the
 * effect is on. Since the shrink exists only in painting and the widget keeps its geometry, mouse
 * positions are mapped back through the same scale before the child gets them.
 */
#include "ui/focus_ring.h"

#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/motion.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/theme_service.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QtMath>
#include <algorithm>

namespace qw {

// Created on first use and kept for the life of the process. The constructor runs once and
// installs the filter only when an application object exists, so the first call belongs after the
// QApplication is created.
FocusHighlight& FocusHighlight::instance() {
    static FocusHighlight* s = new FocusHighlight();
    return *s;
}

FocusHighlight::FocusHighlight() {
    if (qApp) qApp->installEventFilter(this);
}

void FocusHighlight::setMode(Mode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    emit modeChanged();
}

// Observes only: the base class returns false, so input goes on to its receiver. ShortcutOverride
// counts as a key because Qt sends it ahead of the key press, which may end up as a shortcut
// instead.
bool FocusHighlight::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride: setMode(Mode::keyboard); break;
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin: setMode(Mode::touch); break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

bool hasKeyboardFocus(const QWidget* widget) {
    return widget && widget->hasFocus() && FocusHighlight::instance().keyboardMode();
}

double focusRingScale(double w, double h, double p) {
    if (p <= 0 || w <= 0 || h <= 0) return 1.0;
    // The larger factor is the smaller shrink. A 100 by 40 control gives max(0.8, 0.76) = 0.8,
    // raised to 0.88; at progress 0.5 the result is 1 - 0.12 * 0.5 = 0.94.
    const double k = std::clamp(std::max(1 - 8 / h, 1 - 24 / w), 0.88, 1.0);
    return 1 - (1 - k) * std::min(p, 1.0);
}

std::optional<QPointF> focusRingHit(const QPointF& pos, const QSizeF& size, double progress) {
    const double s = focusRingScale(size.width(), size.height(), progress);
    if (s >= 1.0) return pos;
    const QPointF c(size.width() / 2, size.height() / 2);
    // The inverse of drawing about the centre. With width 100 and scale 0.88, x = 6 becomes 50 -
    // 44 / 0.88 = 0, the control's left edge, while x = 5 comes out negative and misses. The far
    // edges are exclusive, as with widget pixels.
    const QPointF mapped = c + (pos - c) / s;
    if (mapped.x() < 0 || mapped.y() < 0 || mapped.x() >= size.width() || mapped.y() >= size.height())
        return std::nullopt;
    return mapped;
}

FocusRingAnimator::FocusRingAnimator(QObject* parent) : QObject(parent) {
    anim_ = new QVariantAnimation(this);
    anim_->setStartValue(0.0);
    anim_->setEndValue(0.0);
    anim_->setDuration(Durations::focusRing);
    anim_->setEasingCurve(Motion::cubic(0.215, 0.61, 0.355, 1.0));
    connect(anim_, &QVariantAnimation::valueChanged, this, &FocusRingAnimator::changed);
}

// At rest the end value is the truth: setFocused() under reduced motion sets it without ever
// starting the animation.
double FocusRingAnimator::value() const {
    if (anim_->state() != QAbstractAnimation::Running) return anim_->endValue().toDouble();
    return anim_->currentValue().toDouble();
}

void FocusRingAnimator::setFocused(bool focused) {
    if (focused == focused_) return;
    focused_ = focused;
    // Each change runs from wherever the ring is now to the new end.
    const double from = value();
    const double to = focused ? 1.0 : 0.0;
    // Stop only after `from` has been read, because value() answers with the end value once the
    // animation is stopped. Focus lost at 0.4 on the way up thus runs from 0.4 to 0 instead of
    // jumping to 1 first.
    anim_->stop();
    anim_->setEndValue(to);
    if (Motion::reduced()) {
        // Shown or gone at once.
        anim_->setStartValue(to);
        emit changed();
        return;
    }
    anim_->setStartValue(from);
    anim_->start();
}

void FocusRingAnimator::paint(QPainter& p, const QRectF& rect, const CornerRadii& radius) const {
    const double v = value();
    if (v <= 0) return;
    const QColor bg = AppColors::background();
    DoubleOutlinePainter ring{radius, withAlpha(Palette::primary(), v), withAlpha(bg, v)};
    p.save();
    // The outline painter is given a size and no position, so the origin moves to the rectangle's
    // corner.
    p.translate(rect.topLeft());
    ring.paint(p, rect.size());
    p.restore();
}

void ScalingEffect::drawTransformed(QPainter* painter, double scale, double radians) {
    // Drawn into a pixmap (another effect's picture of an ancestor, or a grab), Qt would
    // offset the source's own drawing a second time by its position: there it goes
    // through a picture as well. So does a see-through drawing, which the children's own
    // painting would not follow.
    if (scale == 1.0 && radians == 0 && painter->opacity() >= 1.0 &&
        painter->device()->devType() != QInternal::Pixmap) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    // `offset` receives where the picture's top left corner belongs in the widget's coordinates;
    // drawing at 0, 0 instead would shift any source that starts elsewhere.
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Painter transforms apply to the drawing last one first: the centre moves to the origin, the
    // picture is scaled and turned there, then it moves back.
    painter->translate(bounds.center());
    painter->rotate(qRadiansToDegrees(radians));
    painter->scale(scale, scale);
    painter->translate(-bounds.center());
    painter->drawPixmap(offset, picture);
    painter->restore();
}

void FocusRingScaleBox::setProgress(double p) {
    if (p == progress_) return;
    progress_ = p;
    update();
}

double FocusRingScaleBox::scale() const {
    const QRectF b = boundingRect();
    return focusRingScale(b.width(), b.height(), progress_);
}

void FocusRingScaleBox::draw(QPainter* painter) { drawScaled(painter, scale()); }

FocusRingEffect::FocusRingEffect(FocusRingAnimator* ring, std::function<CornerRadii()> radius, QObject* parent)
    : FocusRingScaleBox(parent), ring_(ring), radius_(std::move(radius)) {
    // Starts disabled, matching an animator at 0, and follows the animator's signal from then on.
    // Both calls read the same value, so the effect is on exactly while there is something to
    // draw.
    setEnabled(false);
    connect(ring_, &FocusRingAnimator::changed, this, [this] {
        setEnabled(ring_->value() > 0);
        setProgress(ring_->value());
    });
}

// The ring comes second and uses the unscaled bounds, so it lies on top in the band that the
// shrunken control has left free.
void FocusRingEffect::draw(QPainter* painter) {
    FocusRingScaleBox::draw(painter);
    ring_->paint(*painter, sourceBoundingRect(Qt::LogicalCoordinates), radius_());
}

FocusRing::FocusRing(QWidget* child, CornerRadii radius, QWidget* parent)
    : QWidget(parent), child_(child), radius_(radius), ring_(new FocusRingAnimator(this)) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(child_);
    // The radius is asked for at each draw through the lambda. setGraphicsEffect() hands the
    // effect to the child, which deletes it.
    effect_ = new FocusRingEffect(
        ring_, [this] { return radius_; }, this);
    child_->setGraphicsEffect(effect_);
    child_->installEventFilter(this);
}

double FocusRing::scale() const { return focusRingScale(child_->width(), child_->height(), ring_->value()); }

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    if (watched != child_) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        // At full size the drawn and the real positions agree, so the event passes untouched.
        if (scale() >= 1.0) break;
        auto* e = static_cast<QMouseEvent*>(event);
        const QPointF pos = e->position();
        const std::optional<QPointF> hit = focusRingHit(pos, child_->size(), ring_->value());
        // Outside the control as drawn: the press belongs to nothing here.
        if (!hit) return true;
        if (*hit == pos) break;
        QMouseEvent mapped(e->type(), *hit, e->scenePosition(), e->globalPosition(), e->button(), e->buttons(),
                           e->modifiers());
        // The filter is off while the mapped event is delivered, or it would catch that event and
        // map it a second time. Returning true then swallows the original, so the child sees one
        // event, not two.
        child_->removeEventFilter(this);
        QCoreApplication::sendEvent(child_, &mapped);
        child_->installEventFilter(this);
        return true;
    }
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

KeyboardFocusRing::KeyboardFocusRing(QWidget* child, double borderRadius, QWidget* parent)
    : FocusRing(child, CornerRadii::all(borderRadius), parent) {
    connect(&FocusHighlight::instance(), &FocusHighlight::modeChanged, this, [this] { refresh(); });
    // Placed inside a focusable control, the ring follows that control, whose focus it does
    // not see as its own events.
    connect(qApp, &QApplication::focusChanged, this, [this] { refresh(); });
}

// The walk steps from the child to this ring and then up through the parents. Without any
// focusable widget on the way the owner ends as null, which hasKeyboardFocus() answers with false.
void KeyboardFocusRing::refresh() {
    // The nearest focus owner: the child itself when it takes focus, else the control around.
    const QWidget* owner = child();
    while (owner && owner->focusPolicy() == Qt::NoFocus) owner = owner == child() ? this : owner->parentWidget();
    setActive(hasKeyboardFocus(owner));
}

bool KeyboardFocusRing::eventFilter(QObject* watched, QEvent* event) {
    if (watched == child() && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) refresh();
    return FocusRing::eventFilter(watched, event);
}

// The animation always spans 0 to 1 and is played backward to fade out, so its current value is
// the glow itself and stays valid at rest.
FocusGlowIcon::FocusGlowIcon(QString icon, int size, QColor color, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), size_(size), color_(color) {
    anim_ = new QVariantAnimation(this);
    anim_->setStartValue(0.0);
    anim_->setEndValue(1.0);
    anim_->setDuration(Durations::focusRing);
    anim_->setEasingCurve(Motion::easeOutCubic());
    anim_->setCurrentTime(0);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(&FocusHighlight::instance(), &FocusHighlight::modeChanged, this, [this] { refresh(); });
    // The owner may be set later (a layout reparents the icon), so every focus change counts.
    connect(qApp, &QApplication::focusChanged, this, [this] { refresh(); });
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FocusGlowIcon::setIcon(const QString& icon) {
    if (icon == icon_) return;
    icon_ = icon;
    update();
}

// Eight pixels on each side of the icon for the halo.
QSize FocusGlowIcon::sizeHint() const { return QSize(size_ + 16, size_ + 16); }

QColor FocusGlowIcon::currentColor() const { return lerpColor(color_, Palette::primary(), glow()); }

const QWidget* FocusGlowIcon::focusOwner() const {
    for (const QWidget* w = this; w; w = w->parentWidget())
        if (w->focusPolicy() != Qt::NoFocus) return w;
    return nullptr;
}

void FocusGlowIcon::refresh() {
    const bool on = hasKeyboardFocus(focusOwner());
    if (on == target_) return;
    target_ = on;
    anim_->setDirection(on ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    // While running, the new direction alone turns the glow round where it is. From rest, start()
    // rewinds to the end that fits the direction, so the time is set again afterwards: a finished
    // glow at 140 of 140 ms fades out from 140.
    if (anim_->state() != QAbstractAnimation::Running) {
        const int at = anim_->currentTime();
        anim_->start();
        anim_->setCurrentTime(on ? (at >= anim_->duration() ? 0 : at) : (at <= 0 ? anim_->duration() : at));
    }
}

void FocusGlowIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF iconRect(QPointF((width() - size_) / 2.0, (height() - size_) / 2.0), QSizeF(size_, size_));
    // The halo is painted first so that the icon stays on top of it.
    const double t = glow();
    if (t > 0) {
        p.save();
        p.translate(iconRect.topLeft());
        IconGlowDecoration{t}.paint(p, iconRect.size());
        p.restore();
    }
    AppIcons::paint(p, iconRect, icon_, currentColor());
}

}  // namespace qw
