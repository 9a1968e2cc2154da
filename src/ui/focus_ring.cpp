#include "ui/focus_ring.h"

#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/motion.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/theme_service.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace qw {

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
    const double k = std::clamp(std::max(1 - 8 / h, 1 - 24 / w), 0.88, 1.0);
    return 1 - (1 - k) * std::min(p, 1.0);
}

FocusRingAnimator::FocusRingAnimator(QObject* parent) : QObject(parent) {
    anim_ = new QVariantAnimation(this);
    anim_->setStartValue(0.0);
    anim_->setEndValue(1.0);
    anim_->setDuration(Durations::focusRing);
    anim_->setCurrentTime(0);
    connect(anim_, &QVariantAnimation::valueChanged, this, &FocusRingAnimator::changed);
}

void FocusRingAnimator::setFocused(bool focused) {
    if (focused == focused_) return;
    focused_ = focused;
    anim_->setDirection(focused ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    if (anim_->state() != QAbstractAnimation::Running) {
        const int at = anim_->currentTime();
        anim_->start();
        anim_->setCurrentTime(focused ? (at >= anim_->duration() ? 0 : at) : (at <= 0 ? anim_->duration() : at));
    }
}

void FocusRingAnimator::paint(QPainter& p, const QRectF& rect, const CornerRadii& radius) const {
    const double v = value();
    if (v <= 0) return;
    const QColor bg = AppColors::background();
    DoubleOutlinePainter ring{radius, withAlpha(Palette::primary(), v), withAlpha(bg, v)};
    p.save();
    p.translate(rect.topLeft());
    ring.paint(p, rect.size());
    p.restore();
}

KeyboardFocusRing::KeyboardFocusRing(QWidget* child, double borderRadius, QWidget* parent)
    : QWidget(parent), child_(child), radius_(borderRadius), ring_(new FocusRingAnimator(this)) {
    // Room for the ring around the child.
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(3, 3, 3, 3);
    lay->addWidget(child_);
    child_->installEventFilter(this);
    connect(ring_, &FocusRingAnimator::changed, this, [this] { update(); });
    connect(&FocusHighlight::instance(), &FocusHighlight::modeChanged, this, [this] { refresh(); });
    setAttribute(Qt::WA_TranslucentBackground);
}

void KeyboardFocusRing::refresh() { ring_->setFocused(hasKeyboardFocus(child_)); }

bool KeyboardFocusRing::eventFilter(QObject* watched, QEvent* event) {
    if (watched == child_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) refresh();
    return QWidget::eventFilter(watched, event);
}

void KeyboardFocusRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    ring_->paint(p, rect(), CornerRadii::all(radius_));
}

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
    setFocusPolicy(Qt::NoFocus);
    if (parent) parent->installEventFilter(this);
}

QSize FocusGlowIcon::sizeHint() const { return QSize(size_ + 16, size_ + 16); }

QColor FocusGlowIcon::currentColor() const { return lerpColor(color_, Palette::primary(), glow()); }

void FocusGlowIcon::refresh() {
    // The element whose focus counts: this icon when it can take focus, else its parent.
    const QWidget* owner = focusPolicy() != Qt::NoFocus ? this : parentWidget();
    const bool on = hasKeyboardFocus(owner);
    if (on == target_) return;
    target_ = on;
    anim_->setDirection(on ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    if (anim_->state() != QAbstractAnimation::Running) {
        const int at = anim_->currentTime();
        anim_->start();
        anim_->setCurrentTime(on ? (at >= anim_->duration() ? 0 : at) : (at <= 0 ? anim_->duration() : at));
    }
}

bool FocusGlowIcon::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) refresh();
    return QWidget::eventFilter(watched, event);
}

void FocusGlowIcon::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    refresh();
}
void FocusGlowIcon::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    refresh();
}

void FocusGlowIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF iconRect(QPointF((width() - size_) / 2.0, (height() - size_) / 2.0), QSizeF(size_, size_));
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
