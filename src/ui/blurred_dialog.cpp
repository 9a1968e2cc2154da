/*
 * Shows one page centred over a tinted barrier and moves it in and out as a picture, with the live
 * widget swapped in once it has arrived. showBlurredDialog() builds the page, inserts the route in
 * an overlay and calls open(); from then on one animation value between 0 and 1 drives step() and
 * paintEvent(). Escape, a press beside the page, the page's close function and the page's deletion
 * lead to finish(), which stores the result and runs the way out up to done() and deleteLater().
 */
#include "ui/blurred_dialog.h"

#include "ui/bottom_sheet.h"
#include "ui/motion.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>

namespace qw {

namespace {
constexpr int kTransitionMs = 180;
}

void sparkDialogTransition(QPainter& p, const QPixmap& page, const QRectF& place, double t) {
    const double v = Motion::easeOutCubic().valueForProgress(std::clamp(t, 0.0, 1.0));
    const double scale = 0.98 + 0.02 * v;
    p.save();
    p.setOpacity(p.opacity() * v);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Scaling works about the origin, so the centre is moved there and back; otherwise the
    // shrunken page would sit shifted toward the top left. At v = 0.5 the scale is 0.99, so a 400
    // px wide page is drawn 396 px wide, 2 px in on either side.
    p.translate(place.center());
    p.scale(scale, scale);
    p.translate(-place.center());
    // The source rectangle counts the pixmap's own pixels, so a picture grabbed at a device pixel
    // ratio of 2 still fills the same place.
    p.drawPixmap(place, page, QRectF(page.rect()));
    p.restore();
}

QColor sparkBarrierColor(bool dark) { return QColor::fromRgbF(0, 0, 0, dark ? 0.62f : 0.38f); }

QImage dialogBackdrop(QWidget* context, QColor barrier, double sigma) {
    QWidget* window = context ? context->window() : nullptr;
    if (!window) return {};
    QImage shot = window->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const qreal dpr = shot.devicePixelRatio();
    // At ratio 1 the fill and the blur both count device pixels. On a screen with ratio 2, a sigma
    // of 10 becomes 20 pixels.
    shot.setDevicePixelRatio(1);
    {
        QPainter p(&shot);
        p.fillRect(shot.rect(), barrier);
    }
    // The blur is given in screen points; the picture is in device pixels.
    QImage out = blurredImage(shot, sigma * dpr);
    // blurredImage() keeps the pixel size, so the old ratio fits again and the picture draws at
    // the window's size.
    out.setDevicePixelRatio(dpr);
    return out;
}

BlurredDialogRoute::BlurredDialogRoute(DialogTransition transition, QColor barrier, const QString& barrierLabel,
                                       QWidget* parent)
    : OverlayEntry(parent), transition_(std::move(transition)), barrier_(barrier), anim_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("blurredDialog"));
    setAccessibleName(barrierLabel);
    setFocusPolicy(Qt::StrongFocus);
    anim_->setStartValue(0.0);
    anim_->setEndValue(1.0);
    anim_->setDuration(kTransitionMs);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this] { step(); });
    // The last valueChanged arrives while the animation still counts as running, so step() needs
    // this second call to show the page or to end the dialog.
    connect(anim_, &QVariantAnimation::finished, this, [this] { step(); });
}

void BlurredDialogRoute::setPage(QWidget* page) {
    page_ = page;
    if (!page) return;
    page->setParent(this);
    page->hide();
    // A page that closes itself ends the dialog with nothing.
    disconnect(pageGone_);
    pageGone_ = connect(page, &QObject::destroyed, this, [this] { finish(std::nullopt); });
}

// The page is our child, so QWidget's destructor deletes it after this part of us is gone.
BlurredDialogRoute::~BlurredDialogRoute() { disconnect(pageGone_); }

double BlurredDialogRoute::value() const { return anim_->currentValue().toDouble(); }

// The size hint, or the current size without a valid hint, is kept within the page's limits and
// then within the dialog. The dialog's size is applied last and wins: a hint of 400 x 900 in an
// 800 x 600 dialog gives 400 x 600, centred.
QRect BlurredDialogRoute::pageRect() const {
    if (!page_) return {};
    QSize size = page_->sizeHint();
    if (!size.isValid()) size = page_->size();
    size = size.expandedTo(page_->minimumSize()).boundedTo(page_->maximumSize()).boundedTo(this->size());
    QRect r(QPoint(0, 0), size);
    r.moveCenter(rect().center());
    return r;
}

void BlurredDialogRoute::placeInOverlay(const QRect& windowRect) {
    setGeometry(windowRect);
    if (page_) page_->setGeometry(pageRect());
}

void BlurredDialogRoute::open() {
    show();
    raise();
    // The page is still hidden and cannot take the focus, so the route holds it and
    // keyPressEvent() passes typed keys on.
    setFocus(Qt::PopupFocusReason);
    if (page_) {
        page_->setGeometry(pageRect());
        // Taken after the geometry is set, so the picture has the size at which the page will
        // appear.
        picture_ = page_->grab();
    }
    if (Motion::reduced()) {
        anim_->setDuration(0);
    }
    anim_->setDirection(QAbstractAnimation::Forward);
    anim_->start();
    step();
}

bool BlurredDialogRoute::closeAsPopup() {
    finish(std::nullopt);
    return true;
}

// The result is stored before done() is emitted, so a listener can read result(). If the page was
// deleted, page_ is null and just the barrier fades out.
void BlurredDialogRoute::finish(std::optional<QVariant> result) {
    if (finishing_) return;
    finishing_ = true;
    result_ = std::move(result);
    if (page_) {
        picture_ = page_->grab();
        page_->hide();
    }
    // With nothing visible yet, or with reduced motion, there is no way out to play and the dialog
    // ends within this call. deleteLater() keeps the object alive until its callers have returned.
    if (Motion::reduced() || anim_->currentValue().toDouble() <= 0) {
        anim_->stop();
        done_ = true;
        emit done();
        deleteLater();
        return;
    }
    anim_->stop();
    anim_->setDirection(QAbstractAnimation::Backward);
    anim_->start();
}

void BlurredDialogRoute::step() {
    const bool running = anim_->state() == QAbstractAnimation::Running;
    if (finishing_ && !running) {
        done_ = true;
        emit done();
        deleteLater();
        return;
    }
    // The live page shows once it is fully in; its picture stands in while it moves.
    if (page_ && !finishing_ && !running && !page_->isVisible()) page_->show();
    update();
}

void BlurredDialogRoute::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double t = value();
    QColor barrier = barrier_;
    barrier.setAlphaF(barrier_.alphaF() * t);
    p.fillRect(rect(), barrier);
    // The picture is drawn just while the live page is hidden, so the two do not overlap. The
    // transition gets the plain value and does its own easing.
    if (page_ && !page_->isVisible() && !picture_.isNull() && transition_)
        transition_(p, picture_, QRectF(pageRect()), t);
}

void BlurredDialogRoute::mousePressEvent(QMouseEvent* event) {
    // Presses that the page leaves unhandled travel up to its parent; they must not count as taps
    // on the barrier.
    if (page_ && page_->geometry().contains(event->position().toPoint())) return;
    finish(std::nullopt);
}

void BlurredDialogRoute::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        finish(std::nullopt);
        return;
    }
    // A key typed while the page still comes in (the search opened by a shortcut and typed
    // into at once) or before its field took the focus: the page is shown at once and its
    // focused field gets the key.
    if (page_ && !finishing_ && !event->text().isEmpty()) {
        if (!page_->isVisible()) {
            anim_->stop();
            // Jumps to the end value, so the barrier has its full tint when the page appears
            // early.
            anim_->setCurrentTime(anim_->duration());
            page_->show();
            update();
        }
        // focusWidget() names the child that last asked for the focus within the page, even if it
        // does not hold it yet.
        QWidget* target = page_->focusWidget() ? page_->focusWidget() : page_.data();
        QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                       ushort(event->count()));
        QCoreApplication::sendEvent(target, &copy);
        return;
    }
    OverlayEntry::keyPressEvent(event);
}

BlurredDialogRoute* showBlurredDialog(QWidget* context, DialogPageBuilder page, DialogTransition transition,
                                      const QString& barrierLabel, QColor barrier) {
    OverlayHost* host = OverlayHost::root();
    if (!host) host = OverlayHost::of(context);
    if (!host) return nullptr;
    auto* route = new BlurredDialogRoute(std::move(transition), barrier, barrierLabel, host->window());
    // The page may keep its close function longer than the route lives; the guarded pointer turns
    // such a late call into nothing.
    QPointer<BlurredDialogRoute> guard(route);
    if (page)
        route->setPage(page([guard](std::optional<QVariant> value) {
            if (guard) guard->finish(std::move(value));
        }));
    host->insert(route);
    route->open();
    return route;
}

}  // namespace qw
