/*
 * Decides whether the running build is older than a floor the backend declares. checkForUpdate
 * answers from the stored result while that is fresh; otherwise it reads the floor through
 * readBounded, compares it with the package info and stores the outcome. A failure is logged and
 * gives none, leaving the earlier result and its time untouched. launchUpdateUrl then passes the
 * address of a found update to the desktop.
 */
#include "platform/update_service.h"

#include "backend/with_timeout.h"
#include "core/log.h"
#include "platform/desktop_opener.h"
#include "platform/version_compare.h"

#include <QUrl>
#include <exception>

namespace qw {

namespace {
// Not owned: a service set here must outlive its use or be replaced with nullptr first.
UpdateService* g_updateOverride = nullptr;

}  // namespace

UpdateService::UpdateService() : packageInfo_(&PackageInfo::current), reader_(&fetchAppConfigValue) {}

UpdateService& UpdateService::instance() {
    static UpdateService service;
    return g_updateOverride ? *g_updateOverride : service;
}

void UpdateService::setInstance(UpdateService* service) { g_updateOverride = service; }

bool UpdateService::isFresh() const {
    // The time, not stored_, tells whether an answer exists, because an empty stored_ is itself
    // the answer "no update needed".
    if (!storedAt_) return false;
    return (Clock::now() - *storedAt_).count() < kFreshMicros;
}

void UpdateService::storeResult(std::optional<UpdateInfo> info) {
    stored_ = std::move(info);
    storedAt_ = Clock::now();
}

// A read that takes longer than the bound counts as none. Backend errors
// propagate, so that a failed check is not kept as an answer.
QCoro::Task<std::optional<QString>> UpdateService::readBounded(QString key) {
    try {
        auto read = withTimeout(reader_(key), readTimeout_, QStringLiteral("readConfig ") + key);
        co_return co_await std::move(read);
    } catch (const TimeoutException&) {
        // To checkForUpdate a time-out looks like a missing key, so a late version read is stored
        // as "no update", while an error is not stored.
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<UpdateInfo>> UpdateService::checkForUpdate(bool force) {
    // A copy: GCC 12 moves from a member named in co_return.
    if (!force && isFresh()) co_return std::optional<UpdateInfo>(stored_);
    std::exception_ptr error;
    try {
        const PackageInfo pkg = packageInfo_();
        // Both floor values are read at the same time.
        auto versionTask = readBounded(QStringLiteral("MIN_SUPPORTED_VERSION_LINUX"));
        // QCoro tasks start when called, so both reads run before the first co_await; with the
        // default bound the pair waits about 3 seconds at most instead of 6.
        auto buildTask = readBounded(QStringLiteral("MIN_SUPPORTED_BUILD_LINUX"));
        const std::optional<QString> minVersion = co_await std::move(versionTask);
        const std::optional<QString> minBuildText = co_await std::move(buildTask);
        if (!minVersion || minVersion->isEmpty()) {
            storeResult(std::nullopt);
            co_return std::nullopt;
        }
        const int minBuild = PackageInfo::parseBuild(minBuildText.value_or(QString()));
        const int c = compareVersions(pkg.version, *minVersion);
        // The build decides only between equal versions. With a floor of 2.1 build 40, 2.2 build 1
        // and 2.1 build 40 pass, while 2.1 build 39 goes on to the address.
        if (c > 0 || (c == 0 && pkg.build >= minBuild)) {
            storeResult(std::nullopt);
            co_return std::nullopt;
        }
        // Read only once the build is known to be too old; without an address there is nothing to
        // launch, so the answer is none.
        const std::optional<QString> url = co_await readBounded(QStringLiteral("UPDATE_URL_LINUX"));
        if (!url || url->isEmpty()) {
            storeResult(std::nullopt);
            co_return std::nullopt;
        }
        UpdateInfo info;
        info.platform = UpdatePlatform::linux;
        info.currentVersion = pkg.version;
        info.currentBuild = pkg.build;
        info.minimumVersion = *minVersion;
        info.minimumBuild = minBuild;
        info.updateUrl = *url;
        storeResult(info);
        co_return info;
    } catch (...) {
        // Backend errors let through by readBounded end here, past every storeResult call, so the
        // failure does not renew the freshness time.
        error = std::current_exception();
    }
    debugLog(QStringLiteral("[UpdateService] checkForUpdate error (fail-open): ") + errorText(error));
    co_return std::nullopt;
}

QCoro::Task<bool> UpdateService::launchUpdateUrl(UpdateInfo info) {
    try {
        const QUrl url(info.updateUrl);
        DesktopOpener& opener = DesktopOpener::instance();
        if (!opener.canOpenUrl(url)) co_return false;
        co_return opener.openUrl(url);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[UpdateService] launchUpdateUrl error: ") + QString::fromUtf8(e.what()));
    }
    co_return false;
}

}  // namespace qw
