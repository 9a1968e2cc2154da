/*
 * Lays a snapshot of a widget over that widget and lowers its opacity from 1 to 0, so the new look
 * below shows through more and more. start makes the overlay, the animation drives opacity_ and
 * repaints, and its finished signal disposes of the overlay.
 */
#include "app/theme_cross_fade.h"

#include "ui/motion.h"

#include <QPainter>
#include <QVariantAnimation>

namespace qw {

ThemeCrossFade* ThemeCrossFade::start(QWidget* target) {
    if (!target || target->size().isEmpty() || Motion::reduced()) return nullptr;
    // A fade still running is part of the picture; then it goes.
    const QPixmap picture = target->grab();
    for (ThemeCrossFade* old : target->findChildren<ThemeCrossFade*>(Qt::FindDirectChildrenOnly)) {
        // deleteLater acts only once control is back in the event loop; without hide the old
        // overlay would stay visible until then.
        old->hide();
        old->deleteLater();
    }
    return new ThemeCrossFade(picture, target);
}

ThemeCrossFade::ThemeCrossFade(const QPixmap& picture, QWidget* target)
    : QWidget(target), picture_(picture), animation_(new QVariantAnimation(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(target->rect());
    animation_->setStartValue(1.0);
    animation_->setEndValue(0.0);
    animation_->setDuration(kDurationMs);
    animation_->setEasingCurve(QEasingCurve::Linear);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        opacity_ = v.toDouble();
        update();
    });
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        hide();
        deleteLater();
    });
    // A child added to a widget that is already on screen stays hidden until it is shown
    // explicitly.
    show();
    raise();
    animation_->start();
}

void ThemeCrossFade::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setOpacity(opacity_);
    p.drawPixmap(rect(), picture_);
}

}  // namespace qw
