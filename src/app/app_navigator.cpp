#include "app/app_navigator.h"

#include "core/async.h"
#include "core/log.h"
#include "platform/diagnostics/error_reporter.h"
#include "ui/style/metrics.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QUrl>

namespace qw {

AppNavigator::AppNavigator(AppRouter* router, InputsProvider inputs, QObject* parent)
    : QObject(parent), router_(router), inputs_(std::move(inputs)) {
    connect(router_, &AppRouter::stackChanged, this, &AppNavigator::afterNavigation);
}

std::optional<QString> AppNavigator::resolve(const QString& location) const {
    QString current = location;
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
    qw::openDeepLink(*router_, *target);
}

void AppNavigator::push(const QString& location) {
    if (!router_) return;
    const auto target = resolve(location);
    extra_ = QVariant();
    detach(router_->push(target.value_or(redirectLoopLocation())), this, QStringLiteral("AppNavigator"));
}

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

void AppNavigator::afterNavigation() {
    const QString here = currentLocation();
    if (here.isEmpty() || here == lastReported_) return;
    lastReported_ = here;
    ErrorReporter::instance().recordScreen(here);
    const QString path = QUrl(here).path();
    // The login and welcome pages fade in; every other page switches at once.
    if (QWidget* page = router_->currentPage();
        page && (path == QLatin1String("/login") || path == QLatin1String("/welcome"))) {
        auto* effect = new QGraphicsOpacityEffect(page);
        effect->setOpacity(0.0);
        page->setGraphicsEffect(effect);
        auto* anim = new QPropertyAnimation(effect, "opacity", effect);
        anim->setDuration(Durations::pageFade);
        anim->setStartValue(0.0);
        anim->setEndValue(1.0);
        QPointer<QWidget> guard(page);
        connect(anim, &QPropertyAnimation::finished, page, [guard] {
            if (guard) guard->setGraphicsEffect(nullptr);
        });
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }
    emit locationChanged(here);
}

}  // namespace qw
