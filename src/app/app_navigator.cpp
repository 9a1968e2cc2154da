/*
 * Passes each navigation through the redirect rules before the router sees it, and fades the login
 * and welcome pages in and out. resolve() follows the redirects until they settle, and the
 * navigating methods hand its result, or the redirect loop page, to the router. The router answers
 * with two signals: on pageSwitching the outgoing page is recorded while it is still on show, and
 * on stackChanged that record is used up, the fades start and the new location is announced. The
 * record lives only between the two, so they must come in that order.
 */
#include "app/app_navigator.h"

#include "core/async.h"
#include "core/log.h"
#include "platform/diagnostics/error_reporter.h"
#include "ui/display/tile_pieces.h"
#include "ui/hero_flights.h"
#include "ui/motion.h"
#include "ui/style/metrics.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QUrl>
#include <QVariantAnimation>

namespace qw {

AppNavigator::AppNavigator(AppRouter* router, InputsProvider inputs, QObject* parent)
    : QObject(parent), router_(router), inputs_(std::move(inputs)) {
    connect(router_, &AppRouter::pageSwitching, this, [this](QWidget* from, bool) { onPageSwitching(from); });
    connect(router_, &AppRouter::stackChanged, this, &AppNavigator::afterNavigation);
}

// Looks at the path alone: "/login?x=1" fades, "/login/x" does not.
bool AppNavigator::isFadedPage(const QString& location) {
    const QString path = QUrl(location).path();
    return path == QLatin1String("/login") || path == QLatin1String("/welcome");
}

namespace {

// isVisibleTo() asks about visibility within the page, so this also works for a page that is
// itself not on screen yet.
QList<HeroThumbnail*> visibleTagged(QWidget* page) {
    QList<HeroThumbnail*> out;
    for (HeroThumbnail* h : page->findChildren<HeroThumbnail*>())
        if (h->tag() && h->isVisibleTo(page)) out << h;
    return out;
}

// The picture of a page that has left, over the page that came, turning transparent.
class FadingPicture : public QWidget {
public:
    // Belongs to the parent and frees itself when the animation ends, so no pointer to it needs
    // keeping. It lets the mouse through to the page below.
    FadingPicture(QPixmap picture, QWidget* parent) : QWidget(parent), picture_(std::move(picture)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(parent->rect());
        auto* anim = new QVariantAnimation(this);
        anim->setDuration(Durations::pageFadeOut);
        anim->setStartValue(1.0);
        anim->setEndValue(0.0);
        connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            opacity_ = v.toDouble();
            update();
        });
        connect(anim, &QVariantAnimation::finished, this, &QObject::deleteLater);
        raise();
        show();
        anim->start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setOpacity(opacity_);
        p.drawPixmap(QPointF(0, 0), picture_);
    }

private:
    QPixmap picture_;
    double opacity_ = 1.0;
};

}  // namespace

std::optional<QString> AppNavigator::resolve(const QString& location) const {
    QString current = location;
    // A location is settled when the rules give nothing or the same location back. That is checked
    // before the limit: with a limit of 5, five redirects may be followed, and only a sixth ends
    // in nullopt.
    for (int redirects = 0;; ++redirects) {
        const QUrl url(current);
        const QString path = url.scheme() == QLatin1String("quillworth") ? QString() : url.path();
        const std::optional<QString> next = routeRedirect(inputs_(current, path));
        if (!next || *next == current) return current;
        if (redirects == kRedirectLimit) {
            debugLog(QStringLiteral("[Router] redirect loop from ") + location);
            return std::nullopt;
        }
        current = *next;
    }
}

// The empty extra also clears one left by an earlier navigation.
void AppNavigator::go(const QString& location) { goWithExtra(location, QVariant()); }

void AppNavigator::goWithExtra(const QString& location, const QVariant& extra) {
    if (!router_) return;
    const auto target = resolve(location);
    // A redirected navigation does not carry the original's extra object.
    extra_ = (target && *target == location) ? extra : QVariant();
    router_->go(target.value_or(redirectLoopLocation()));
}

void AppNavigator::openDeepLink(const QString& location) {
    if (!router_) return;
    const auto target = resolve(location);
    extra_ = QVariant();
    if (!target) {
        router_->go(redirectLoopLocation());
        return;
    }
    // The qualifier is needed: inside the class the plain name means the member function.
    qw::openDeepLink(*router_, *target);
}

void AppNavigator::push(const QString& location) {
    if (!router_) return;
    const auto target = resolve(location);
    extra_ = QVariant();
    detach(router_->push(target.value_or(redirectLoopLocation())), this, QStringLiteral("AppNavigator"));
}

// Runs the rules again for the page on show and moves only if they now answer differently. A
// redirect loop counts as different, and go() then opens the loop page.
void AppNavigator::refresh() {
    const QString here = currentLocation();
    if (here.isEmpty()) return;
    const auto target = resolve(here);
    if (target && *target == here) return;
    go(here);
}

QString AppNavigator::currentLocation() const {
    if (!router_) return {};
    const QStringList all = router_->locations();
    return all.isEmpty() ? QString() : all.last();
}

void AppNavigator::onPageSwitching(QWidget* from) {
    // A go takes every page off before the new one goes on: the page on show when the
    // switch began is the one that leaves.
    if (switching_) return;
    switching_ = true;
    leaving_.reset();
    pagesBefore_.clear();
    // Held as QPointers, so a page deleted during the switch cannot be mistaken for a new one at
    // the same address.
    if (router_)
        for (int i = 0; i < router_->stack()->count(); ++i) pagesBefore_ << router_->stack()->widget(i);
    // shownLocation_ describes shownPage_ only, so no other page is judged by it.
    if (!from || from != shownPage_ || !from->isVisible() || !isFadedPage(shownLocation_) || Motion::reduced()) return;
    // Grabbed now because the page may be gone by afterNavigation().
    Leaving leaving{from, from->grab(), {}, {}};
    const QList<HeroThumbnail*> flyers = visibleTagged(from);
    if (!flyers.isEmpty()) {
        QList<bool> wasInFlight;
        // The second picture is taken with the tagged thumbnails marked in flight; each mark then
        // goes back to its earlier value, since one may already have been flying.
        for (HeroThumbnail* h : flyers) {
            wasInFlight << h->inFlight();
            h->setInFlight(true);
            leaving.flyerTags << *h->tag();
        }
        leaving.withoutFlyers = from->grab();
        for (qsizetype i = 0; i < flyers.size(); ++i) flyers[i]->setInFlight(wasInFlight[i]);
    }
    leaving_ = std::move(leaving);
}

void AppNavigator::fadeIn(QWidget* page) {
    auto* effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(0.0);
    page->setGraphicsEffect(effect);
    // Shared pieces flying into the page land as it has come in.
    page->setProperty(HeroFlights::transitionMsProperty, Durations::pageFade);
    auto* anim = new QPropertyAnimation(effect, "opacity", effect);
    anim->setDuration(Durations::pageFade);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    QPointer<QWidget> guard(page);
    connect(anim, &QPropertyAnimation::finished, page, [guard] {
        if (!guard) return;
        // Removing the effect deletes it, and the animation, its child, with it.
        guard->setGraphicsEffect(nullptr);
        guard->setProperty(HeroFlights::transitionMsProperty, QVariant());
    });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void AppNavigator::fadeOut(const QPixmap& picture) {
    if (router_ && !picture.isNull()) new FadingPicture(picture, router_->stack());
}

void AppNavigator::afterNavigation() {
    // The switch's record is taken out before any return, so a navigation that ends early leaves
    // nothing behind for the next.
    switching_ = false;
    const std::optional<Leaving> leaving = std::exchange(leaving_, std::nullopt);
    const QList<QPointer<QWidget>> pagesBefore = std::exchange(pagesBefore_, {});
    const QString here = currentLocation();
    QWidget* page = router_->currentPage();
    shownPage_ = page;
    shownLocation_ = here;
    if (here.isEmpty() || here == lastReported_) return;
    lastReported_ = here;
    ErrorReporter::instance().recordScreen(here);
    // The login and welcome pages fade in when they arrive, and out when they are taken off the
    // stack; a page pushed over them only covers them, and uncovering shows them again at once.
    // Every other page switches at once.
    if (leaving && leaving->page && router_->stack()->indexOf(leaving->page) < 0) {
        // One shared tag is enough to choose the picture without thumbnails; otherwise the shared
        // piece would show both flying and fading.
        bool flies = false;
        if (page && !leaving->flyerTags.isEmpty())
            for (HeroThumbnail* h : visibleTagged(page)) flies = flies || leaving->flyerTags.contains(*h->tag());
        fadeOut(flies ? leaving->withoutFlyers : leaving->picture);
    }
    if (page && isFadedPage(here) && !pagesBefore.contains(page) && !Motion::reduced()) fadeIn(page);
    // Comes last, so a slot that navigates again finds the shown page and location already up to
    // date.
    emit locationChanged(here);
}

}  // namespace qw
