#pragma once
// The process-wide error, crash and hang reporter. Start-up installs it
// before anything else that can fail. It turns errors that reach Qt's event
// delivery and message hooks, uncaught exceptions and failed detached tasks,
// UI-thread hangs and the crash files of earlier runs into cleaned reports,
// keeps them in a queue that survives restarts (diagnostics/queue.json) and
// uploads them in batches once a user is signed in. It never throws into
// its callers.
#include "core/timer.h"
#include "platform/diagnostics/error_report.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

class BackendClient;

enum class LifecycleState { resumed, inactive, hidden, paused, detached };

// What the toolkit hooks know of one failure.
struct FrameworkErrorDetails {
    std::exception_ptr error;
    QString text;  // the failure as the toolkit words it; empty: the thrown value's text
    QString stack;
    QString library;
    std::optional<QString> context;
    bool silent = false;
};

// The route as a screen-list entry: no query or fragment, ids as ":id".
QString normalizeScreenRoute(const QString& route);

// The device facts of the reports: build mode, platform and the system's name.
Json readDeviceInfo(const QStringList& releaseFiles = {QStringLiteral("/etc/os-release"),
                                                       QStringLiteral("/etc/lsb-release")});

// Writes through "<path>.tmp" and a rename. When the rename fails, the text
// is written to the path directly and the temporary file removed. Throws
// std::runtime_error when the temporary file cannot be written.
using RenameFunction = std::function<bool(const QString& from, const QString& to)>;
void writeFileAtomically(const QString& path, const QString& text, const RenameFunction& rename = {});

// What the reporter uses of the world; tests replace each part.
struct ErrorReporterDeps {
    TimerSource* timers = nullptr;            // the real timers when unset
    std::function<qint64()> monotonicMicros;  // the watchdog's clock
    std::function<QString()> supportDir;      // the program's own data folder
    std::function<QString()> versionText;     // "1.4.2+57"; the application version when unset
    QStringList releaseFiles = {QStringLiteral("/etc/os-release"), QStringLiteral("/etc/lsb-release")};
    std::function<BackendClient*()> client;  // BackendClient::instance() when unset
    std::chrono::milliseconds uploadTimeout{10'000};
    // The hooks that reach outside the object: Qt's message handler, the
    // event-delivery and detached-task hooks, std::terminate, the
    // application's state. Off for reporters that tests drive by hand.
    bool processHooks = true;
    bool nativeCrashHandler = false;
};

class ErrorReporter : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxScreens = 10;
    static constexpr int kMaxQueue = 100;
    static constexpr int kMaxPerRun = 50;
    static constexpr int kBatchSize = 20;
    static constexpr qint64 kFingerprintWindowMs = 3'600'000;
    static constexpr std::chrono::milliseconds kFirstRetryDelay{300'000};

    using Deps = ErrorReporterDeps;

    // The program's reporter, created on first use and kept until exit.
    static ErrorReporter& instance();
    // Tests put their own in its place (nullptr: back to the program's).
    static void setInstance(ErrorReporter* reporter);
    // The installed reporter that the process hooks feed (none before install).
    static ErrorReporter* active();

    explicit ErrorReporter(Deps deps = {}, QObject* parent = nullptr);
    ~ErrorReporter() override;

    void install();
    QCoro::Task<void> finishInstall();

    // ---- capture ----
    void recordScreen(const QString& route);
    void onFrameworkError(const FrameworkErrorDetails& details);
    void onPlatformError(const std::exception_ptr& error, const QString& stack);
    // An uncaught exception or a fatal Qt message is about to end the
    // process: the report is saved at once.
    void onTerminate(const std::exception_ptr& error, const QString& stack);
    void onFatalMessage(const FrameworkErrorDetails& details);
    void onLifecycleChange(LifecycleState state);
    ErrorReport buildReport(const QString& errorType, const QString& text, const QString& kind, const QString& stack,
                            const Json& details = Json::object()) const;
    void accept(ErrorReport report);

    // ---- crash files and hangs ----
    QCoro::Task<void> scanCrashFiles(bool startUp = false);
    void startWatchdog();
    void watchdogTick();

    // ---- files ----
    std::optional<QString> diagnosticsFolder() const { return diagnosticsFolder_; }
    std::optional<QString> sessionFile() const;
    std::optional<QString> queueFile() const;
    static void migrateLegacyFolder(const QString& legacy, const QString& folder);
    void readPreviousSession(const QString& file);
    void writeSession(bool clean = false);
    QCoro::Task<void> restoreQueue();
    QCoro::Task<void> saveQueue();
    static QString mergeQueueFile(const QList<ErrorReport>& queue, const QString& currentText,
                                  const QSet<QString>& sentIds, qint64 nowMs,
                                  const QHash<QString, qint64>& recentFingerprints);

    // ---- upload ----
    void scheduleUpload(std::chrono::milliseconds delay);
    void scheduleRetry();
    QCoro::Task<void> upload(std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    QCoro::Task<void> hookUploadToSignIn();

    // ---- state, read-only ----
    bool isInstalled() const { return installed_; }
    bool isReady() const { return ready_; }
    bool isRestored() const { return restored_; }
    bool isForeground() const { return foreground_; }
    bool isUploading() const { return uploading_; }
    bool crashFilesAtStart() const { return crashFilesAtStart_; }
    const QStringList& screens() const { return screens_; }
    const QList<ErrorReport>& queue() const { return queue_; }
    const QHash<QString, qint64>& recentFingerprints() const { return recentFingerprints_; }
    int acceptedThisRun() const { return acceptedThisRun_; }
    const QSet<QString>& sentEventIds() const { return sentEventIds_; }
    std::chrono::milliseconds retryDelay() const { return retryDelay_; }
    const Json& deviceFacts() const { return deviceFacts_; }
    std::optional<QString> appVersion() const { return appVersion_; }
    std::optional<qint64> buildNumber() const { return buildNumber_; }
    const std::optional<Json>& previousRun() const { return previousRun_; }
    Instant startedAt() const { return startedAt_; }
    bool watchdogRunning() const { return watchdogTimer_ != nullptr; }

signals:
    void restoredReached();
    void readyReached();
    void reportAccepted(const QString& eventId);
    void uploadFinished();

private:
    void completeRestored();
    void completeReady();
    void installProcessHooks();
    void removeProcessHooks();
    void prepareDiagnosticsFolder();
    bool saveQueueNow(bool evenBeforeReady);
    void keepBeforeAbort(bool reportTaken);
    qint64 nowMs() const;
    qint64 monotonicMicros() const;
    Timer& uploadTimer();

    Deps deps_;
    TimerSource* timers_;
    bool installed_ = false;
    Instant startedAt_;
    QStringList screens_;
    QList<ErrorReport> queue_;
    QHash<QString, qint64> recentFingerprints_;
    int acceptedThisRun_ = 0;
    QSet<QString> sentEventIds_;
    bool restored_ = false;
    bool ready_ = false;
    std::optional<QString> diagnosticsFolder_;
    Json deviceFacts_ = Json::object();
    std::optional<QString> appVersion_;
    std::optional<qint64> buildNumber_;
    std::optional<Json> previousRun_;
    bool crashFilesAtStart_ = false;
    bool foreground_ = false;
    bool uploading_ = false;
    std::chrono::milliseconds retryDelay_ = kFirstRetryDelay;
    std::optional<Instant> lastUploadAttempt_;
    std::unique_ptr<Timer> uploadTimer_;
    bool uploadTimerPending_ = false;
    std::unique_ptr<Timer> watchdogTimer_;
    std::unique_ptr<Timer> rescanTimer_;
    std::optional<qint64> lastTickMicros_;
    QMetaObject::Connection signInSubscription_;
    QPointer<BackendClient> subscribedClient_;
    QList<QMetaObject::Connection> lifecycleConnections_;
    bool hooksInstalled_ = false;
};

}  // namespace qw
