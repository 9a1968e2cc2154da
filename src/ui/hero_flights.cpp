/*
 * Photos with the same tag on two pages are animated between their places by a widget laid over
 * the whole window. When the router announces a switch, the rectangle, image and radii of the
 * leaving page's photos are recorded; once the stack has changed, a zero timer pairs them by tag
 * with the arriving page's photos and starts one flight per match. A flight marks both photos as
 * in flight, runs its own animation and deletes itself at the end, so the list of flights holds
 * guarded pointers.
 */
#include "ui/hero_flights.h"

#include "ui/app_router.h"
#include "ui/display/tile_pieces.h"
#include "ui/motion.h"

#include <QLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>

namespace qw {

namespace {
double lerp(double a, double b, double t) { return a + (b - a) * t; }
QSizeF lerp(QSizeF a, QSizeF b, double t) { return {lerp(a.width(), b.width(), t), lerp(a.height(), b.height(), t)}; }
CornerRadii lerp(const CornerRadii& a, const CornerRadii& b, double t) {
    return {lerp(a.topLeft, b.topLeft, t), lerp(a.topRight, b.topRight, t), lerp(a.bottomRight, b.bottomRight, t),
            lerp(a.bottomLeft, b.bottomLeft, t)};
}
QRectF lerp(const QRectF& a, const QRectF& b, double t) {
    return {lerp(a.x(), b.x(), t), lerp(a.y(), b.y(), t), lerp(a.width(), b.width(), t),
            lerp(a.height(), b.height(), t)};
}

// Visibility is asked relative to the page, so a photo counts even if the page itself is not on
// screen yet, while one inside a hidden part of the page does not.
QList<HeroThumbnail*> taggedHeroes(QWidget* page) {
    QList<HeroThumbnail*> out;
    if (!page) return out;
    for (HeroThumbnail* h : page->findChildren<HeroThumbnail*>())
        if (h->tag() && h->isVisibleTo(page)) out << h;
    return out;
}

QRectF endRect(HeroThumbnail* h, QWidget* window, const QPixmap& image) {
    QRectF rect(h->mapTo(window, QPoint(0, 0)), QSizeF(h->size()));
    // A flight image is fitted inside the box: the flight runs between the fitted places, so
    // covering them never cuts the picture.
    if (h->hasFlightImage() && !rect.isEmpty()) {
        // A 400 x 200 image in a 100 x 100 box is scaled to 100 x 50 and centred, so the rectangle
        // starts 25 below the top of the box.
        const QSizeF fitted = image.deviceIndependentSize().scaled(rect.size(), Qt::KeepAspectRatio);
        rect = QRectF(rect.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    }
    return rect;
}

HeroFlight::End endOf(HeroThumbnail* h, QWidget* window) {
    const QPixmap image = h->image();
    return {h, endRect(h, window, image), image, h->radius()};
}
}  // namespace

HeroFlight::HeroFlight(QString tag, End from, End to, bool back, QWidget* window, int durationMs)
    : QWidget(window), tag_(std::move(tag)), from_(std::move(from)), to_(std::move(to)), back_(back) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(window->rect());
    anim_ = new QVariantAnimation(this);
    anim_->setStartValue(0.0);
    anim_->setEndValue(1.0);
    anim_->setDuration(durationMs);
    anim_->setEasingCurve(Motion::cubic(0.4, 0.0, 0.2, 1.0));
    connect(anim_, &QVariantAnimation::valueChanged, this, [this, window] {
        // The arriving box may still move or resize (a page settling, a logo revealing itself):
        // the flight lands where it is now, not where it was at take-off.
        if (HeroThumbnail* h = to_.hero.data(); h && h->isVisible()) to_.rect = endRect(h, window, to_.image);
        update();
    });
    // Either page may have been destroyed during the flight, so each photo is checked before its
    // mark is cleared. The finished flag matters because deleteLater leaves the object alive until
    // the event loop runs again, and running() must skip it by then.
    connect(anim_, &QVariantAnimation::finished, this, [this] {
        for (End* e : {&from_, &to_})
            if (e->hero) e->hero->setInFlight(false);
        finished_ = true;
        hide();
        deleteLater();
    });
    for (End* e : {&from_, &to_})
        if (e->hero) e->hero->setInFlight(true);
    raise();
    show();
    anim_->start();
}

// At a quarter of the eased way this is 0.25 going forward and 0.75 going back.
double HeroFlight::value() const {
    const double v = anim_->currentValue().toDouble();
    return back_ ? 1 - v : v;
}

// The rectangle runs from the leaving to the arriving place in both directions, so it takes the
// raw animation value and not value().
QRectF HeroFlight::currentRect() const { return lerp(from_.rect, to_.rect, anim_->currentValue().toDouble()); }

CornerRadii HeroFlight::currentRadius() const {
    const End& list = back_ ? to_ : from_;
    const End& details = back_ ? from_ : to_;
    return lerp(list.radius, details.radius, value());
}

void HeroFlight::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const End& list = back_ ? to_ : from_;
    const End& details = back_ ? from_ : to_;
    const QRectF r = currentRect();
    const CornerRadii radius = currentRadius();
    // The list image is painted in full first, so the box stays filled while the details image
    // changes strength above it.
    HeroThumbnail::paintClipped(p, r, list.image, radius);
    HeroThumbnail::paintClipped(p, r, details.image, radius, value());
}

HeroFlights::HeroFlights(AppRouter* router) : QObject(router), router_(router) {
    connect(router, &AppRouter::pageSwitching, this, &HeroFlights::capture);
    connect(router, &AppRouter::stackChanged, this, [this] {
        switching_ = false;
        // The switching flag is cleared before this return; otherwise a switch without tagged
        // photos would make the next capture keep only its direction.
        if (leaving_.isEmpty()) return;
        // The arriving page is laid out once the switch has been handled.
        QTimer::singleShot(0, this, &HeroFlights::launch);
    });
}

QList<HeroFlight*> HeroFlights::running() const {
    QList<HeroFlight*> out;
    for (const auto& f : flights_)
        if (f && !f->finished()) out << f.data();
    return out;
}

void HeroFlights::capture(QWidget* from, bool back) {
    // A go takes every page off and puts the new one on: the page shown when it began is the
    // one that leaves, and the last step says the direction.
    if (switching_) {
        back_ = back;
        return;
    }
    switching_ = true;
    leaving_.clear();
    leavingTags_.clear();
    back_ = back;
    if (Motion::reduced() || !from || !from->isVisible()) return;
    QWidget* window = router_->stack()->window();
    for (HeroThumbnail* h : taggedHeroes(from)) {
        // The two lists grow together: an index found in the tags is also the index of the
        // recorded end.
        leaving_ << endOf(h, window);
        leavingTags_ << *h->tag();
    }
}

void HeroFlights::launch() {
    // Taking the lists out leaves them empty, so a second queued launch finds no tags and starts
    // nothing.
    const QList<HeroFlight::End> leaving = std::exchange(leaving_, {});
    const QStringList tags = std::exchange(leavingTags_, {});
    QWidget* to = router_->stack()->currentWidget();
    if (!to || Motion::reduced()) return;
    QWidget* window = router_->stack()->window();
    // Pending layouts are applied now, the window's first because it can resize the page; the end
    // rectangles would otherwise be measured from old geometry.
    if (window->layout()) window->layout()->activate();
    if (to->layout()) to->layout()->activate();
    const QVariant transition = to->property(transitionMsProperty);
    const int duration = transition.isValid() ? transition.toInt() : HeroFlight::defaultDurationMs;
    for (HeroThumbnail* h : taggedHeroes(to)) {
        // If a tag occurs twice on the leaving page, the first occurrence is the one that flies.
        const qsizetype i = tags.indexOf(*h->tag());
        if (i < 0) continue;
        flights_ << new HeroFlight(*h->tag(), leaving[i], endOf(h, window), back_, window, duration);
    }
}

}  // namespace qw
