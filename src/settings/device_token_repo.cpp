/*
 * Lets code wait for the push registration of a sign-in and writes the device's time zone to the
 * user's profile. registerForUser first fires the signal through fireSignal, which releases
 * waiters suspended in untilSettled, and only then talks to the backend, so waiters are not held
 * up by that request.
 */
#include "settings/device_token_repo.h"

#include "backend/backend_client.h"
#include "backend/with_timeout.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"

#include <QPointer>
#include <QTimeZone>

namespace qw {

DeviceTokenRepo::DeviceTokenRepo(BackendClient* client, std::function<QString()> timeZoneName)
    : client_(client), timeZoneName_(std::move(timeZoneName)) {
    if (!timeZoneName_) timeZoneName_ = [] { return QString::fromUtf8(QTimeZone::systemTimeZoneId()); };
}

DeviceTokenRepo& DeviceTokenRepo::instance() {
    static DeviceTokenRepo repo;
    return repo;
}

void fireSignal(DeviceTokenRepo& repo) {
    if (repo.settled_) return;
    // Set before the signal goes out, because untilSettled checks the flag again when it resumes
    // and would otherwise wait for another signal.
    repo.settled_ = true;
    emit repo.registrationSettledChanged();
}

QCoro::Task<bool> DeviceTokenRepo::waitForRegistration() {
    const QPointer<DeviceTokenRepo> alive(this);
    try {
        QCoro::Task<void> settling = untilSettled();
        QCoro::Task<void> bounded =
            withTimeout<void>(std::move(settling), kRegistrationWait, QStringLiteral("push registration"));
        co_await std::move(bounded);
    } catch (...) {
        // Not settled in time, or failed: the answer is the flag as it stands.
    }
    // The repository may be destroyed during the wait; registered_ is read only while the guarded
    // pointer still holds.
    co_return alive&& registered_;
}

QCoro::Task<void> DeviceTokenRepo::untilSettled() {
    while (!settled_) {
        auto changed = signalEmitted(this, &DeviceTokenRepo::registrationSettledChanged);
        const bool came = co_await std::move(changed);
        if (!came) co_return;  // the repository is gone
    }
}

QCoro::Task<void> DeviceTokenRepo::registerForUser(QString userId) {
    // A signal that fired for an earlier sign-in is replaced by a fresh one,
    // which fires at once: waiters go on.
    if (settled_) settled_ = false;
    fireSignal(*this);

    std::exception_ptr failure;
    try {
        const QString zone = timeZoneName_();
        // Without a zone name nothing is written, so the stored value stays.
        if (zone.isEmpty()) co_return;
        BackendClient* c = client_ ? client_ : BackendClient::instance();
        // Thrown inside the try, so a missing client ends as a log line, like a failed request.
        if (!c) throw std::runtime_error("no backend client");
        Json patch = Json::object();
        patch["timezone"] = zone.toStdString();
        auto query = c->from(QStringLiteral("profiles")).update(patch).eq(QStringLiteral("id"), userId.toStdString());
        co_await query.execute();
        debugLog(QStringLiteral("[DeviceTokenRepo] timezone upserted: %1").arg(zone));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) debugLog(QStringLiteral("[DeviceTokenRepo] timezone upsert error: %1").arg(errorText(failure)));
}

}  // namespace qw
