#pragma once
// The minimum-version check: the backend can declare the oldest Linux build
// still allowed. Fails open: errors, time-outs and missing keys never block.
#include "core/errors.h"
#include "core/timestamps.h"
#include "platform/app_config.h"
#include "platform/package_info.h"

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace qw {

class UpdateService {
public:
    static constexpr int64_t kFreshMicros = 300'000'000;  // answers are kept 5 minutes

    UpdateService();

    static UpdateService& instance();
    // Tests replace the process-wide service; nullptr restores the default.
    static void setInstance(UpdateService* service);

    // An UpdateInfo when this program is older than the backend's floor and an
    // update address is configured; none otherwise.
    QCoro::Task<std::optional<UpdateInfo>> checkForUpdate(bool force = false);
    bool isFresh() const;
    void storeResult(std::optional<UpdateInfo> info);
    const std::optional<UpdateInfo>& storedResult() const { return stored_; }
    QCoro::Task<bool> launchUpdateUrl(UpdateInfo info);

    // Test seams.
    void setPackageInfo(std::function<PackageInfo()> f) { packageInfo_ = std::move(f); }
    void setConfigReader(AppConfigReader reader) { reader_ = std::move(reader); }
    void setReadTimeout(std::chrono::milliseconds t) { readTimeout_ = t; }

private:
    QCoro::Task<std::optional<QString>> readBounded(QString key);

    std::optional<UpdateInfo> stored_;
    std::optional<Instant> storedAt_;
    std::function<PackageInfo()> packageInfo_;
    AppConfigReader reader_;
    std::chrono::milliseconds readTimeout_{3000};
};

}  // namespace qw
