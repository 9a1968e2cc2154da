#pragma once
// Self-update of the AppImage: looks for a newer published build, downloads
// it in the background (size cap, SHA-256 and a signature from the key in the
// settings), stages it beside the running file and swaps it in when the user
// accepts. Never blocks anything; failures end in a log line and a status.
#include "core/enum_names.h"
#include "core/timer.h"
#include "platform/app_config.h"
#include "platform/package_info.h"

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

QW_ENUM(AutoUpdateStatus, idle, downloading, ready, applying, failed)

class AutoUpdateService : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kSizeCap = 536'870'912;  // 512 MiB; a length equal to it is accepted

    struct Deps {
        TimerSource* timers = nullptr;             // default: real timers
        std::function<QString()> appImagePath;     // default: $APPIMAGE
        std::function<PackageInfo()> packageInfo;  // default: the application version
        AppConfigReader configReader;              // default: the backend's app_config
        // Sends the GET on the download's own client (default: nam.get).
        std::function<QNetworkReply*(QNetworkAccessManager&, const QNetworkRequest&)> fetch;
        std::function<QByteArray()> publicKeyPem;                   // default: the "updates/public_key" setting
        std::function<bool(const QString& program)> startDetached;  // default: QProcess
        std::function<void(int code)> exitProcess;                  // default: QCoreApplication::exit + ::exit
        std::function<QCoro::Task<void>()> closeDatabase;           // set by the app shell
        qint64 sizeCap = kSizeCap;
        std::chrono::milliseconds firstCheckDelay{45'000};
        std::chrono::milliseconds period{6LL * 3600 * 1000};
        std::chrono::milliseconds configTimeout{6000};
        std::chrono::milliseconds responseTimeout{15'000};
        std::chrono::milliseconds chunkTimeout{60'000};
        std::chrono::milliseconds closeTimeout{5000};
    };

    explicit AutoUpdateService(QObject* parent = nullptr);
    explicit AutoUpdateService(Deps deps, QObject* parent = nullptr);
    ~AutoUpdateService() override;

    static AutoUpdateService& instance();
    static void setInstance(AutoUpdateService* service);  // tests; nullptr = the default one

    // Schedules the first check once per process.
    void startSchedule();
    bool scheduled() const { return scheduled_; }
    bool hasPeriodicTimer() const { return periodic_ != nullptr; }

    // One check-download-verify-stage pass.
    QCoro::Task<void> checkAndStage();
    // Swaps the staged file in and restarts; false when nothing was applied.
    QCoro::Task<bool> applyIfReady();
    QCoro::Task<std::optional<QString>> readConfig(QString key);

    // Whether $APPIMAGE names an existing file in a writable folder; sets the reason the
    // first check logs.
    bool isAvailable();

    AutoUpdateStatus status() const { return status_; }
    const std::optional<QString>& stagedPath() const { return stagedPath_; }
    const std::optional<QString>& stagedVersion() const { return stagedVersion_; }
    int progressPercent() const { return percent_; }
    // The reason of the last refusal or failure, for the log and the banner.
    const QString& lastError() const { return lastError_; }
    // Set when a download could not be verified: the user may fetch it by hand.
    const std::optional<QString>& manualDownloadUrl() const { return manualUrl_; }

    // Pieces of the pass, public for tests.
    QCoro::Task<std::optional<QByteArray>> download(QString url);
    std::optional<QString> writeStagedArtifact(const QString& dir, const QString& fileName, const QByteArray& bytes);
    bool applyStagedUpdate(const QString& stagedPath);
    // The staged file's name from the address's last segment, else
    // "Quillworth-<version>-x86_64.AppImage".
    static QString artifactFileName(const QString& url, const QString& version);

    void setCloseDatabase(std::function<QCoro::Task<void>()> f) { deps_.closeDatabase = std::move(f); }
    // The gallery and widget tests: a state as a pass would leave it, without running one.
    void setStateForTesting(AutoUpdateStatus status, std::optional<QString> stagedPath,
                            std::optional<QString> stagedVersion, std::optional<QString> manualUrl = std::nullopt) {
        stagedPath_ = std::move(stagedPath);
        stagedVersion_ = std::move(stagedVersion);
        manualUrl_ = std::move(manualUrl);
        status_ = status;
        emit changed();
    }

signals:
    void changed();
    void progressChanged(int percent);

private:
    struct Published;
    QCoro::Task<Published> readPublished();
    QCoro::Task<void> runPass();
    QCoro::Task<bool> applyAndRestart(QString stagedPath);
    void setStatus(AutoUpdateStatus s);
    void fail(const QString& logLine);
    void setPercent(int p);
    void deleteStaged(const QString& path);
    void schedulePeriodic();

    Deps deps_;
    AutoUpdateStatus status_ = AutoUpdateStatus::idle;
    std::optional<QString> stagedPath_;
    std::optional<QString> stagedVersion_;
    QString stagedSha_;
    std::optional<QString> manualUrl_;
    QString lastError_;
    int percent_ = -1;
    bool scheduled_ = false;
    bool busy_ = false;
    std::unique_ptr<Timer> first_;
    std::unique_ptr<Timer> periodic_;
};

}  // namespace qw
