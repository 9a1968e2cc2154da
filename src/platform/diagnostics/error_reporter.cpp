/*
 * Turns errors, hangs and crash files into queued reports, keeps them on disk and sends them to
 * the backend in batches. Qt messages, terminate calls and failed detached tasks pass through
 * buildReport; the watchdog and the crash scan make their own reports; all of them meet in accept,
 * which drops repeats, saves and schedules the upload. install() sets the hooks at once, then
 * finishInstall reads the old session and queue, scans crash files and opens the gate for normal
 * saves. The state has no lock, so the hooks touch it on the reporter's own thread or post a call
 * to it.
 */
#include "platform/diagnostics/error_reporter.h"

#include "backend/backend_client.h"
#include "backend/supabase_call.h"
#include "core/app_paths.h"
#include "core/async.h"
#include "core/detached_failure_hook.h"
#include "core/state_error.h"
#include "platform/diagnostics/crash_files.h"
#include "platform/diagnostics/native_crash_handler.h"
#include "platform/diagnostics/qt_message_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QThread>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <sys/stat.h>

namespace qw {

namespace {

const QString kTag = QStringLiteral("[ErrorReporter]");

// The reporter that owns the process hooks. The handlers below are plain functions that carry no
// object, so they find it here; installProcessHooks sets it and removeProcessHooks clears it.
ErrorReporter* g_active = nullptr;
// The handlers that were in place before ours: they are still called after our own work, and put
// back on removal.
QtMessageHandler g_previousMessageHandler = nullptr;
std::terminate_handler g_previousTerminate = nullptr;
// Set while this thread is inside the message hook. A critical message logged by the reporting
// itself then goes straight to the previous handler instead of recursing; other threads are not
// held back.
thread_local bool t_inMessageHook = false;

// False for a null reporter too, so callers can pass g_active without a check of their own.
bool onReporterThread(const ErrorReporter* r) { return r && QThread::currentThread() == r->thread(); }

// A file that cannot be opened reads the same as an empty one.
QString readText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

std::optional<Json> readJsonObject(const QString& path) {
    if (!QFileInfo::exists(path)) return std::nullopt;
    // With the last argument false the parser returns a discarded value instead of throwing, so a
    // damaged or half-written file ends as nullopt, like a missing one.
    Json j = Json::parse(readText(path).toStdString(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    return j;
}

// Two paths name one folder: the same text, or the same file on disk (a
// case-insensitive file system, a link).
bool sameFolder(const QString& a, const QString& b) {
    // The text test comes first because it also works for folders that do not exist yet, where
    // stat fails and the answer would be false.
    if (QDir::cleanPath(a) == QDir::cleanPath(b)) return true;
    struct stat sa {};
    struct stat sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    // An inode number is unique only within one device, so both must match. stat follows links, so
    // a link equals its target.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Either part can be missing without the other.
struct VersionInfo {
    std::optional<QString> version;
    std::optional<qint64> build;
};

// "1.4.2+87" gives version 1.4.2 and build 87; "1.4.2" has no build; "+87" has a build but no
// version; "1.4.2+beta" keeps the version and leaves the build empty, because the number does not
// parse.
VersionInfo parseVersion(const QString& text) {
    VersionInfo info;
    const qsizetype plus = text.indexOf(QLatin1Char('+'));
    const QString version = (plus < 0 ? text : text.left(plus)).trimmed();
    if (!version.isEmpty()) info.version = version;
    if (plus >= 0) {
        bool ok = false;
        const qint64 build = text.mid(plus + 1).trimmed().toLongLong(&ok);
        if (ok) info.build = build;
    }
    return info;
}

// From a terminate handler: the frames from the throw site on.
QString throwSiteStack(const QString& stack) {
    // Searches from the outermost frame inwards and drops everything up to and including the throw
    // call: the lines "terminate, __cxa_throw, load, main" become "load, main". Without such a
    // frame the whole stack is kept.
    const QStringList lines = stack.split(QLatin1Char('\n'));
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        if (lines[i].contains(QStringLiteral("__cxa_throw")) || lines[i].contains(QStringLiteral("__cxa_rethrow")))
            return lines.mid(i + 1).join(QLatin1Char('\n'));
    return stack;
}

// Critical and fatal messages are reported; every message, reported or not, is then passed on to
// the previous handler.
void messageHook(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if ((type == QtCriticalMsg || type == QtFatalMsg) && !t_inMessageHook) {
        t_inMessageHook = true;
        ErrorReporter* r = g_active;
        FrameworkErrorDetails d;
        d.error = std::make_exception_ptr(QtMessageError(message));
        d.text = message;
        d.library = QStringLiteral("Qt");
        if (context.category && std::strcmp(context.category, "default") != 0)
            d.context = QStringLiteral("category ") + QString::fromUtf8(context.category);
        // A stack is taken for fatal messages alone; a critical one is grouped by its type, kind
        // and text.
        if (type == QtFatalMsg) d.stack = captureNativeStack(1);
        // On the reporter's thread the report is made at once, which a fatal message needs because
        // Qt aborts after the handler returns. For the same reason a fatal message from another
        // thread is not posted: the queued call would not get to run.
        if (onReporterThread(r)) {
            if (type == QtFatalMsg)
                r->onFatalMessage(d);
            else
                r->onFrameworkError(d);
        } else if (r && type != QtFatalMsg) {
            // The details travel by copy, as the message and its context are valid only during
            // this call.
            QPointer<ErrorReporter> guard(r);
            QMetaObject::invokeMethod(
                r,
                [guard, d] {
                    if (guard) guard->onFrameworkError(d);
                },
                Qt::QueuedConnection);
        }
        t_inMessageHook = false;
    }
    if (g_previousMessageHandler) g_previousMessageHandler(type, context, message);
}

void terminateHook() {
    // A second terminate raised while the first is being reported skips the report and goes on to
    // the end of the process.
    static bool entered = false;
    if (!entered) {
        entered = true;
        ErrorReporter* r = g_active;
        // Inside a terminate handler current_exception still holds the uncaught exception; it is
        // null when terminate was called for another reason.
        if (onReporterThread(r)) r->onTerminate(std::current_exception(), throwSiteStack(captureNativeStack(1)));
    }
    if (g_previousTerminate) g_previousTerminate();
    // A terminate handler must not return, so this ends the process if the previous handler is
    // absent or comes back.
    std::abort();
}

}  // namespace

// ---------------------------------------------------------------------------
// Free functions

QString normalizeScreenRoute(const QString& route) {
    // "/orders/4821?tab=2" becomes "/orders/:id". This keeps ids out of the reports and lets
    // visits to different items count as one screen.
    QString path = route;
    if (const qsizetype q = path.indexOf(QLatin1Char('?')); q >= 0) path.truncate(q);
    if (const qsizetype h = path.indexOf(QLatin1Char('#')); h >= 0) path.truncate(h);
    static const QRegularExpression uuid(
        QStringLiteral("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}"));
    // Unlike the UUID pattern, which matches anywhere in a segment, this one is anchored: "42" is
    // replaced, "7" and "v42" stay. A segment of 40 characters stays, one of 41 is replaced.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{2,}$"));
    QStringList segments = path.split(QLatin1Char('/'));
    for (QString& s : segments)
        if (uuid.match(s).hasMatch() || digits.match(s).hasMatch() || s.size() > 40) s = QStringLiteral(":id");
    return segments.join(QLatin1Char('/'));
}

// Collects the facts that toEventJson adds to each event. The model of the device is not among
// them, so it goes out as null. The build mode is that of this source file's own compilation.
Json readDeviceInfo(const QStringList& releaseFiles) {
#ifdef NDEBUG
    Json facts{{"build_mode", "release"}};
#else
    Json facts{{"build_mode", "debug"}};
#endif
    facts["platform"] = "linux";
    // Takes the first line that starts with the key and "=", and strips one pair of matching
    // quotes: PRETTY_NAME="Some Linux 12" gives Some Linux 12. The length test keeps a lone quote
    // from being taken for a pair.
    auto valueOf = [](const QString& file, const QString& key) -> QString {
        for (const QString& raw : readText(file).split(QLatin1Char('\n'))) {
            const QString line = raw.trimmed();
            if (!line.startsWith(key + QLatin1Char('='))) continue;
            QString value = line.mid(key.size() + 1).trimmed();
            if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''))) &&
                value.endsWith(value.at(0)))
                value = value.mid(1, value.size() - 2);
            return value;
        }
        return {};
    };
    // The order of the list matters: the first file is asked for PRETTY_NAME, the second for
    // DISTRIB_DESCRIPTION, and a plain "Linux" stands in when both give nothing.
    QString name = releaseFiles.size() > 0 ? valueOf(releaseFiles[0], QStringLiteral("PRETTY_NAME")) : QString();
    if (name.isEmpty() && releaseFiles.size() > 1)
        name = valueOf(releaseFiles[1], QStringLiteral("DISTRIB_DESCRIPTION"));
    if (name.isEmpty()) name = QStringLiteral("Linux");
    facts["os_version"] = name.toStdString();
    return facts;
}

// The text goes to a neighbour file that is then renamed over the target, so a process that dies
// midway leaves the old content whole. The neighbour is in the same folder because a rename cannot
// cross file systems. Throws when the neighbour cannot be opened or written; the target is then
// untouched.
void writeFileAtomically(const QString& path, const QString& text, const RenameFunction& rename) {
    const QString tmp = path + QStringLiteral(".tmp");
    const QByteArray bytes = text.toUtf8();
    {
        // The enclosing block closes the file, and so flushes it, before the rename.
        QFile f(tmp);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            throw std::runtime_error(("cannot write " + tmp).toStdString());
    }
    const bool renamed = rename
                             ? rename(tmp, path)
                             : ::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) == 0;
    if (renamed) return;
    // When the rename is refused the target is written directly, without the all-or-nothing step,
    // and the neighbour file is removed.
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
    f.close();
    QFile::remove(tmp);
}

// ---------------------------------------------------------------------------
// Life

namespace {
// Takes precedence over the process-wide reporter. It is not owned: the reporter's destructor
// clears it if it still points there.
ErrorReporter* g_instanceOverride = nullptr;
}  // namespace

void ErrorReporter::setInstance(ErrorReporter* reporter) { g_instanceOverride = reporter; }

ErrorReporter& ErrorReporter::instance() {
    if (g_instanceOverride) return *g_instanceOverride;
    // Created on the first call and not deleted, so the hooks do not outlive it. It belongs to the
    // thread of that first call, which is the thread onReporterThread compares with.
    static ErrorReporter* reporter = [] {
        Deps deps;
        deps.nativeCrashHandler = true;
        return new ErrorReporter(std::move(deps));
    }();
    return *reporter;
}

ErrorReporter* ErrorReporter::active() { return g_active; }

// Touches no hook and no file; that waits for install(). Uptime and the session's start time count
// from here.
ErrorReporter::ErrorReporter(Deps deps, QObject* parent)
    : QObject(parent),
      deps_(std::move(deps)),
      timers_(deps_.timers ? deps_.timers : &TimerSource::real()),
      startedAt_(Clock::now()) {}

ErrorReporter::~ErrorReporter() {
    // Clears the global pointers to this object first, so that no handler or caller of instance()
    // reaches it after it is gone.
    if (g_instanceOverride == this) g_instanceOverride = nullptr;
    if (g_active == this) removeProcessHooks();
    QObject::disconnect(signInSubscription_);
}

// A second call does nothing. The hooks come before the slower work so that errors during start-up
// are already caught, and a failure to set them does not stop finishInstall.
void ErrorReporter::install() {
    if (installed_) return;
    installed_ = true;
    try {
        if (deps_.processHooks) installProcessHooks();
        if (deps_.nativeCrashHandler) {
            if (const auto folder = crashFolder()) {
                // The version is parsed here as well because appVersion_ is filled later, in
                // finishInstall.
                const VersionInfo v =
                    parseVersion(deps_.versionText ? deps_.versionText() : QCoreApplication::applicationVersion());
                installNativeCrashHandler(*folder, v.version.value_or(QString()), v.build);
            }
        }
    } catch (...) {}
    detach(finishInstall(), this, kTag);
}

void ErrorReporter::installProcessHooks() {
    if (g_active) return;  // one reporter feeds on the process hooks
    // Set before the handlers go in, since they may be called the moment they are installed.
    g_active = this;
    hooksInstalled_ = true;
    g_previousMessageHandler = qInstallMessageHandler(messageHook);
    g_previousTerminate = std::set_terminate(terminateHook);
    // Failures of detached tasks have no stack to give. Those on another thread are not reported
    // here.
    detail::setDetachedFailureHook([](const QString&, const std::exception_ptr& error) {
        ErrorReporter* r = g_active;
        if (onReporterThread(r)) r->onPlatformError(error, {});
    });
    // Without a QGuiApplication there are no state changes to follow.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        lifecycleConnections_ << connect(app, &QGuiApplication::applicationStateChanged, this,
                                         [this](Qt::ApplicationState s) {
                                             switch (s) {
                                             case Qt::ApplicationActive:
                                                 onLifecycleChange(LifecycleState::resumed);
                                                 break;
                                             case Qt::ApplicationInactive:
                                                 onLifecycleChange(LifecycleState::inactive);
                                                 break;
                                             case Qt::ApplicationHidden:
                                                 onLifecycleChange(LifecycleState::hidden);
                                                 break;
                                             case Qt::ApplicationSuspended:
                                                 onLifecycleChange(LifecycleState::paused);
                                                 break;
                                             }
                                         });
        lifecycleConnections_ << connect(app, &QCoreApplication::aboutToQuit, this,
                                         [this] { onLifecycleChange(LifecycleState::detached); });
        // An application that is already active sends no change signal, so the state is read once
        // here. The watchdog itself starts later, at the end of finishInstall.
        if (QGuiApplication::applicationState() == Qt::ApplicationActive) foreground_ = true;
    }
}

void ErrorReporter::removeProcessHooks() {
    // A reporter that did not install the hooks must not remove those of the one that did.
    if (!hooksInstalled_) return;
    qInstallMessageHandler(g_previousMessageHandler);
    std::set_terminate(g_previousTerminate);
    detail::setDetachedFailureHook({});
    for (const auto& c : lifecycleConnections_) QObject::disconnect(c);
    lifecycleConnections_.clear();
    g_previousMessageHandler = nullptr;
    g_previousTerminate = nullptr;
    g_active = nullptr;
    hooksInstalled_ = false;
}

// Throws when no folder can be had. finishInstall then goes on without one: sessionFile and
// queueFile stay empty, and reports live in memory until they are sent.
void ErrorReporter::prepareDiagnosticsFolder() {
    QString support = deps_.supportDir ? deps_.supportDir() : appDataDir();
    if (support.isEmpty()) throw std::runtime_error("no application-support folder");
    // The crash scan deletes every ".json" file of the crash folders: the
    // session and the queue must never live in one of them.
    if (const auto home = crashDataHome()) {
        const QString crashRoot = *home + QStringLiteral("/quillworth");
        if (sameFolder(support, crashRoot)) support += QStringLiteral("/reporter");
    }
    const QString folder = support + QStringLiteral("/diagnostics");
    // Must come before mkpath: once the new folder exists, the migration deletes the old one
    // instead of moving it.
    migrateLegacyFolder(support + QStringLiteral("/hata_bildirimi"), folder);
    if (!QDir().mkpath(folder)) throw std::runtime_error("cannot create the diagnostics folder");
    // The old session is read before diagnosticsFolder_ is set. writeSession does nothing until
    // then, so it cannot overwrite the previous run's data before it has been read.
    readPreviousSession(folder + QStringLiteral("/session.json"));
    diagnosticsFolder_ = folder;
}

QCoro::Task<void> ErrorReporter::finishInstall() {
    // The reporter may be destroyed while this coroutine is suspended, so the guard is checked
    // after every co_await before a member is touched.
    const LifeGuard alive(this);
    try {
        prepareDiagnosticsFolder();
        writeSession();
        auto restore = restoreQueue();
        co_await std::move(restore);
    } catch (...) {}
    if (!alive) co_return;
    // Reached after a failed restore too, so that hookUploadToSignIn does not wait for a signal
    // that would not come.
    completeRestored();
    try {
        const VersionInfo v =
            parseVersion(deps_.versionText ? deps_.versionText() : QCoreApplication::applicationVersion());
        appVersion_ = v.version;
        buildNumber_ = v.build;
    } catch (...) {}
    try {
        // The version is known by now: the second writeSession stores it for the next run, and the
        // crash scan uses it for files without a version from the old session.
        deviceFacts_ = readDeviceInfo(deps_.releaseFiles);
        writeSession();
        auto scan = scanCrashFiles(true);
        co_await std::move(scan);
    } catch (...) {}
    if (!alive) co_return;
    completeRestored();
    // Must come before the save and the watchdog, which both do nothing while ready_ is false. The
    // save also writes what was accepted during start-up.
    completeReady();
    auto save = saveQueue();
    co_await std::move(save);
    if (!alive) co_return;
    startWatchdog();
    rescanTimer_ = timers_->create();
    // This later scan passes false, so files it finds do not set crashFilesAtStart_.
    rescanTimer_->start(std::chrono::seconds(30), [this] { detach(scanCrashFiles(false), this, kTag); });
}

void ErrorReporter::completeRestored() {
    if (restored_) return;
    // The flag is set before the signal, so whoever checks the flag first and then waits cannot
    // miss the moment. Later calls do nothing.
    restored_ = true;
    emit restoredReached();
}

void ErrorReporter::completeReady() {
    if (ready_) return;
    ready_ = true;
    emit readyReached();
}

qint64 ErrorReporter::nowMs() const { return Clock::now().millisSinceEpoch(); }

qint64 ErrorReporter::monotonicMicros() const {
    if (deps_.monotonicMicros) return deps_.monotonicMicros();
    // Starts at the first call, so single values mean nothing, only differences do. Changes of the
    // system time do not affect it, which the hang measurement relies on.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.nsecsElapsed() / 1000;
}

// ---------------------------------------------------------------------------
// Capture

void ErrorReporter::recordScreen(const QString& route) {
    // Calls before install() are ignored. Repeats in a row are stored once, while A, B, A keeps
    // all three; past the limit the oldest goes.
    if (!installed_) return;
    try {
        const QString entry = normalizeScreenRoute(route);
        if (!screens_.isEmpty() && screens_.last() == entry) return;
        screens_.append(entry);
        while (screens_.size() > kMaxScreens) screens_.removeFirst();
        // Saved at each change because a crash gives no later chance; the next run reads these
        // screens for its crash reports.
        writeSession();
    } catch (...) {}
}

// The given text wins over the text of the exception. Unlike onPlatformError, this path does not
// filter out passing network errors.
void ErrorReporter::onFrameworkError(const FrameworkErrorDetails& d) {
    try {
        if (d.silent) return;
        Json details = Json::object();
        details["kutuphane"] = d.library.toStdString();
        if (d.context) details["baglam"] = firstMeaningfulLine(*d.context).toStdString();
        const QString text = d.text.isEmpty() ? thrownText(d.error) : d.text;
        accept(buildReport(errorTypeName(d.error), text, QStringLiteral("toolkit"), d.stack, details));
    } catch (...) {}
}

void ErrorReporter::onPlatformError(const std::exception_ptr& error, const QString& stack) {
    try {
        const QString text = thrownText(error);
        // Connection failures that come and go are dropped before they use up a place in this
        // run's limit.
        if (isTransientNetworkError(error, text)) return;
        accept(buildReport(errorTypeName(error), text, QStringLiteral("platform"), stack));
    } catch (...) {}
}

void ErrorReporter::onTerminate(const std::exception_ptr& error, const QString& stack) {
    // accept returns nothing, so the counter tells whether the report was taken. A repeat, a
    // passing network error or a reached limit leaves it unchanged, and the crash file is then
    // kept as the only record.
    const int before = acceptedThisRun_;
    if (error) onPlatformError(error, stack);
    keepBeforeAbort(acceptedThisRun_ > before);
}

void ErrorReporter::onFatalMessage(const FrameworkErrorDetails& details) {
    const int before = acceptedThisRun_;
    onFrameworkError(details);
    keepBeforeAbort(acceptedThisRun_ > before);
}

void ErrorReporter::keepBeforeAbort(bool reportTaken) {
    try {
        // The abort that follows would only repeat, without the message, what
        // the saved report says; without a saved report the crash file stays.
        if (reportTaken && saveQueueNow(true)) skipNextAbortCrashFile();
    } catch (...) {}
}

ErrorReport ErrorReporter::buildReport(const QString& errorType, const QString& text, const QString& kind,
                                       const QString& stack, const Json& details) const {
    // Message and stack are cleaned here, before the report reaches the queue, so the file on disk
    // holds the cleaned text as well.
    ErrorReport r;
    r.kind = kind;
    r.errorType = errorType;
    r.message = firstMeaningfulLine(text);
    r.stack = cleanStackText(stack);
    r.occurredAt = Clock::nowUtc();
    r.screens = screens_;
    r.details = details.is_object() ? details : Json::object();
    // Microseconds to whole seconds, cut and not rounded: 2,999,999 gives 2.
    r.uptimeSeconds = (Clock::now() - startedAt_).count() / 1'000'000;
    r.appVersion = appVersion_;
    r.buildNumber = buildNumber_;
    return ErrorReport::create(std::move(r));
}

// The one way into the queue. A rejected report neither raises the counter nor renews its
// fingerprint's time, so an error that repeats without pause is taken again once the window since
// its last accepted report has passed.
void ErrorReporter::accept(ErrorReport report) {
    try {
        if (acceptedThisRun_ >= kMaxPerRun) return;
        const qint64 now = nowMs();
        if (const auto it = recentFingerprints_.constFind(report.fingerprint);
            it != recentFingerprints_.constEnd() && now - *it < kFingerprintWindowMs)
            return;
        recentFingerprints_.insert(report.fingerprint, now);
        ++acceptedThisRun_;
        // Copied now because the next line moves the report away.
        const QString id = report.eventId;
        queue_.append(std::move(report));
        while (queue_.size() > kMaxQueue) queue_.removeFirst();
        emit reportAccepted(id);
        // Has no effect until ready_ is set; finishInstall then saves the queue.
        saveQueueNow(false);
        // If an upload is already pending its time stands, so a burst of errors goes out together.
        scheduleUpload(std::chrono::seconds(30));
    } catch (...) {}
}

void ErrorReporter::onLifecycleChange(LifecycleState state) {
    try {
        // Every state other than resumed counts as background.
        const bool foreground = state == LifecycleState::resumed;
        if (foreground != foreground_) {
            foreground_ = foreground;
            // Without this, the time spent in the background would look like one long hang at the
            // next tick.
            lastTickMicros_.reset();
            writeSession();
            if (foreground_) {
                startWatchdog();
            } else if (watchdogTimer_) {
                watchdogTimer_->stop();
                watchdogTimer_.reset();
            }
        }
        if (state == LifecycleState::detached) writeSession(true);
        if (!foreground_) return;
        // After an upload attempt in the last 60 seconds the crash scan is skipped along with the
        // upload.
        if (lastUploadAttempt_ && (Clock::now() - *lastUploadAttempt_) <= std::chrono::seconds(60)) return;
        // The upload first: reports the scan finds go with it.
        scheduleUpload(std::chrono::seconds(3));
        detach(scanCrashFiles(false), this, kTag);
    } catch (...) {}
}

// ---------------------------------------------------------------------------
// Crash files and hangs

QCoro::Task<void> ErrorReporter::scanCrashFiles(bool startUp) {
    // If reading fails the list stays empty and the scan ends here.
    std::vector<CrashFile> files;
    try {
        files = readCrashFiles(crashFolder(), legacyCrashFolder());
    } catch (...) {}
    if (files.empty()) co_return;
    std::optional<qint64> uptime;
    std::optional<QString> version = appVersion_;
    std::optional<qint64> build = buildNumber_;
    QStringList screens;
    // A crash file belongs to the run before this one, so version, build, screens and uptime come
    // from its session where present. The current version and build serve as the fallback.
    if (previousRun_) {
        const Json& run = *previousRun_;
        const auto began = run.contains("basladi") ? parseUtcDateTime(run["basladi"]) : std::nullopt;
        const auto last = run.contains("son") ? parseUtcDateTime(run["son"]) : std::nullopt;
        // Measured to the last session write, not to the crash: a start at 10:00:00 and a last
        // write at 10:04:30 give 270 seconds.
        if (began && last) uptime = (*last - *began).count() / 1'000'000;
        if (run.contains("surum") && run["surum"].is_string())
            version = QString::fromStdString(run["surum"].get<std::string>());
        if (run.contains("derleme") && run["derleme"].is_number_integer()) build = run["derleme"].get<qint64>();
        if (run.contains("ekranlar") && run["ekranlar"].is_array())
            for (const Json& s : run["ekranlar"])
                screens << (s.is_string() ? QString::fromStdString(s.get<std::string>())
                                          : QString::fromStdString(s.dump()));
    }
    for (const CrashFile& file : files) {
        try {
            // Derived from the content, so the same file read twice gets the same id and takes one
            // place in the merged queue.
            const QString eventId = sha1Hex32(file.rawText);
            if (auto report = reportFromCrashFile(file.decoded, uptime, build, screens, eventId, version))
                accept(std::move(*report));
        } catch (...) {}
    }
    // Set when files were found, even if none became a report. hookUploadToSignIn then uploads at
    // once instead of after 10 seconds.
    if (startUp) crashFilesAtStart_ = true;
}

void ErrorReporter::startWatchdog() {
    // Called both at the end of start-up and on return to the foreground; whichever comes last
    // meets all the conditions and starts the one timer.
    if (!foreground_ || !ready_ || watchdogTimer_) return;
    watchdogTimer_ = timers_->create();
    watchdogTimer_->startRepeating(std::chrono::seconds(1), [this] { watchdogTick(); });
}

// Ticks come from the event loop of the watched thread, so a hang is noticed by the first late
// tick after it ends. A thread that does not recover produces no report here.
void ErrorReporter::watchdogTick() {
    try {
        const qint64 now = monotonicMicros();
        const std::optional<qint64> previous = lastTickMicros_;
        // Stored before any return, so each gap is measured from the latest tick. The first tick
        // after a reset just sets the mark.
        lastTickMicros_ = now;
        if (!previous || !foreground_) return;
        // The time beyond the planned second. Ticks 8.2 s apart give an overrun of 7,200,000 and
        // the message "7.2 sn". From 5 to 120 seconds is reported, both ends included.
        const qint64 overrun = now - *previous - 1'000'000;
        if (overrun < 5'000'000 || overrun > 120'000'000) return;
        const double seconds = double(overrun / 1000) / 1000.0;
        ErrorReport r;
        r.kind = QStringLiteral("hang");
        r.errorType = QStringLiteral("Donma");
        r.message = QString::number(seconds, 'f', 1) + QStringLiteral(" sn");
        r.occurredAt = Clock::nowUtc();
        r.screens = screens_;
        r.details = Json{{"kaynak", "bekci"}, {"sure_sn", seconds}};
        r.uptimeSeconds = (Clock::now() - startedAt_).count() / 1'000'000;
        r.appVersion = appVersion_;
        r.buildNumber = buildNumber_;
        // Built from the last screen and not from the duration, so hangs of different lengths on
        // one screen count as the same problem. create() keeps a fingerprint that is already set.
        r.fingerprint = computeFingerprint({screens_.isEmpty() ? QString() : screens_.last()}, r.errorType, r.kind);
        accept(ErrorReport::create(std::move(r)));
    } catch (...) {}
}

// ---------------------------------------------------------------------------
// Files

std::optional<QString> ErrorReporter::sessionFile() const {
    // Empty until prepareDiagnosticsFolder has succeeded; callers then skip the file work.
    if (!diagnosticsFolder_) return std::nullopt;
    return *diagnosticsFolder_ + QStringLiteral("/session.json");
}

std::optional<QString> ErrorReporter::queueFile() const {
    if (!diagnosticsFolder_) return std::nullopt;
    return *diagnosticsFolder_ + QStringLiteral("/queue.json");
}

void ErrorReporter::migrateLegacyFolder(const QString& legacy, const QString& folder) {
    try {
        if (!QFileInfo(legacy).isDir()) return;
        // Once the new folder exists its data wins, and the old folder is deleted unread.
        if (QFileInfo::exists(folder)) {
            QDir(legacy).removeRecursively();
            return;
        }
        if (!QDir().rename(legacy, folder)) return;
        const QDir dir(folder);
        if (dir.exists(QStringLiteral("oturum.json")))
            QFile::rename(dir.filePath(QStringLiteral("oturum.json")), dir.filePath(QStringLiteral("session.json")));
        if (dir.exists(QStringLiteral("kuyruk.json")))
            QFile::rename(dir.filePath(QStringLiteral("kuyruk.json")), dir.filePath(QStringLiteral("queue.json")));
    } catch (...) {}
}

void ErrorReporter::readPreviousSession(const QString& file) {
    try {
        if (auto run = readJsonObject(file)) previousRun_ = std::move(*run);
    } catch (...) {}
}

// Called at start-up, on each new screen and on each foreground change, so "son" holds the last
// sign of life. "temiz" is true only when written for the detached state.
void ErrorReporter::writeSession(bool clean) {
    const auto path = sessionFile();
    if (!path) return;
    try {
        Json screens = Json::array();
        for (const QString& s : screens_) screens.push_back(s.toStdString());
        Json session = Json::object();
        session["basladi"] = toUtcIso(startedAt_).toStdString();
        session["son"] = nowUtcIso().toStdString();
        session["surum"] = appVersion_ ? Json(appVersion_->toStdString()) : Json();
        session["derleme"] = buildNumber_ ? Json(*buildNumber_) : Json();
        session["on_planda"] = foreground_;
        session["temiz"] = clean;
        session["ekranlar"] = std::move(screens);
        // Cleaned first, because dump() throws on text that is not valid UTF-8.
        writeFileAtomically(*path, QString::fromStdString(cleanJsonValue(session).dump()));
    } catch (...) {}
}

QCoro::Task<void> ErrorReporter::restoreQueue() {
    try {
        const auto path = queueFile();
        if (!path) co_return;
        const auto stored = readJsonObject(*path);
        if (!stored) co_return;
        QList<ErrorReport> restored;
        if (const auto it = stored->find("kuyruk"); it != stored->end() && it->is_array())
            for (const Json& e : *it)
                if (auto r = ErrorReport::fromSummaryJson(e)) restored.append(std::move(*r));
        // Stored reports are older, so they go in front; the cut below then drops the oldest
        // first.
        queue_ = restored + queue_;
        while (queue_.size() > kMaxQueue) queue_.removeFirst();
        const qint64 now = nowMs();
        if (const auto it = stored->find("son_kayit"); it != stored->end() && it->is_object())
            for (auto e = it->begin(); e != it->end(); ++e) {
                if (!e.value().is_number_integer()) continue;
                const qint64 at = e.value().get<qint64>();
                const QString fingerprint = QString::fromStdString(e.key());
                // Carries the repeat window across restarts. A time already recorded in this run
                // is newer and is kept.
                if (now - at < kFingerprintWindowMs && !recentFingerprints_.contains(fingerprint))
                    recentFingerprints_.insert(fingerprint, at);
            }
    } catch (...) {}
}

QCoro::Task<void> ErrorReporter::saveQueue() {
    saveQueueNow(false);
    co_return;
}

// Returns false when nothing was written, and keepBeforeAbort relies on that to leave the crash
// file in place.
bool ErrorReporter::saveQueueNow(bool evenBeforeReady) {
    try {
        if (!ready_ && !evenBeforeReady) return false;
        const qint64 now = nowMs();
        for (auto it = recentFingerprints_.begin(); it != recentFingerprints_.end();) {
            if (now - *it > kFingerprintWindowMs)
                it = recentFingerprints_.erase(it);
            else
                ++it;
        }
        const auto path = queueFile();
        if (!path) return false;
        // The file is read again before each write, so entries it holds that are not in memory are
        // merged and not lost.
        const QString current = QFileInfo::exists(*path) ? readText(*path) : QString();
        writeFileAtomically(*path, mergeQueueFile(queue_, current, sentEventIds_, now, recentFingerprints_));
        return true;
    } catch (...) {
        return false;
    }
}

// File entries come first, then the queue; a report with a known id replaces the stored one in its
// old place. With A, B in the file, B, C in memory and A sent, the result is B, C.
QString ErrorReporter::mergeQueueFile(const QList<ErrorReport>& queue, const QString& currentText,
                                      const QSet<QString>& sentIds, qint64 nowMs,
                                      const QHash<QString, qint64>& recentFingerprints) {
    QList<std::pair<QString, Json>> entries;
    QHash<QString, qsizetype> position;
    // The list keeps the order and the hash finds an id's place in it, so entries must not be
    // removed while it is in use.
    auto put = [&](const QString& id, Json summary) {
        if (const auto it = position.constFind(id); it != position.constEnd()) {
            entries[*it].second = std::move(summary);
            return;
        }
        position.insert(id, entries.size());
        entries.append({id, std::move(summary)});
    };
    Json fingerprints = Json::object();
    // Empty or damaged text gives a discarded value and counts as no stored data.
    const Json stored = Json::parse(currentText.toStdString(), nullptr, false);
    if (!stored.is_discarded() && stored.is_object()) {
        if (const auto it = stored.find("kuyruk"); it != stored.end() && it->is_array())
            for (const Json& e : *it)
                if (e.is_object() && e.contains("kimlik") && e["kimlik"].is_string())
                    put(QString::fromStdString(e["kimlik"].get<std::string>()), e);
        if (const auto it = stored.find("son_kayit"); it != stored.end() && it->is_object())
            for (auto e = it->begin(); e != it->end(); ++e)
                if (e.value().is_number_integer() && nowMs - e.value().get<qint64>() < kFingerprintWindowMs)
                    fingerprints[e.key()] = e.value().get<qint64>();
    }
    for (const ErrorReport& r : queue) put(r.eventId, r.toSummaryJson());
    Json list = Json::array();
    for (const auto& [id, summary] : entries)
        if (!sentIds.contains(id)) list.push_back(summary);
    // Cut after the sent ones are gone, so they take no places. The newest entries at the end
    // remain.
    if (list.size() > std::size_t(kMaxQueue)) {
        Json last = Json::array();
        for (std::size_t i = list.size() - std::size_t(kMaxQueue); i < list.size(); ++i) last.push_back(list[i]);
        list = std::move(last);
    }
    for (auto it = recentFingerprints.constBegin(); it != recentFingerprints.constEnd(); ++it) {
        const std::string key = it.key().toStdString();
        // For a fingerprint known to both sides the later time wins.
        if (!fingerprints.contains(key) || fingerprints[key].get<qint64>() < it.value()) fingerprints[key] = it.value();
    }
    Json out = Json::object();
    out["kuyruk"] = std::move(list);
    out["son_kayit"] = std::move(fingerprints);
    // Summaries are cleaned when made, and what the file held decoded as JSON.
    return QString::fromStdString(out.dump());
}

// ---------------------------------------------------------------------------
// Upload

Timer& ErrorReporter::uploadTimer() {
    if (!uploadTimer_) uploadTimer_ = timers_->create();
    return *uploadTimer_;
}

void ErrorReporter::scheduleUpload(std::chrono::milliseconds delay) {
    // A pending upload keeps its time: asking for 3 seconds while one waits for 30 does not bring
    // it forward.
    if (uploadTimer_ && uploadTimer_->isActive()) return;
    uploadTimer().start(delay, [this] { detach(upload(), this, kTag); });
}

void ErrorReporter::scheduleRetry() {
    scheduleUpload(retryDelay_);
    // Each failure makes the next wait four times as long, up to an hour: 10 minutes becomes 40,
    // then 60. A successful upload resets it.
    retryDelay_ = std::min<std::chrono::milliseconds>(retryDelay_ * 4, std::chrono::hours(1));
}

QCoro::Task<void> ErrorReporter::upload(std::optional<std::chrono::milliseconds> timeout) {
    // One upload at a time. No suspension lies between this test and setting the flag, so two
    // calls cannot both pass.
    if (uploading_ || queue_.isEmpty()) co_return;
    BackendClient* client = deps_.client ? deps_.client() : BackendClient::instance();
    // Returns without a retry; the signed-in event schedules the next upload.
    if (!client || !client->currentSession()) co_return;
    uploading_ = true;
    lastUploadAttempt_ = Clock::now();
    const LifeGuard alive(this);

    // A copy, because accept may add to the queue or drop its oldest reports while the call is
    // under way.
    const QList<ErrorReport> batch = queue_.mid(0, kBatchSize);
    Json facts = deviceFacts_;
    facts["app_version"] = appVersion_ ? Json(appVersion_->toStdString()) : Json();
    facts["build_number"] = buildNumber_ ? Json(*buildNumber_) : Json();
    Json events = Json::array();
    for (const ErrorReport& r : batch) events.push_back(r.toEventJson(facts));
    const Json params{{"p_events", std::move(events)}};

    bool sent = false;
    bool refused = false;
    try {
        QPointer<BackendClient> target(client);
        auto call = supabaseCall<Json>(
            [target, params]() -> QCoro::Task<Json> {
                // The client may be deleted before the call runs, hence the weak pointer.
                if (!target) throw StateError(QStringLiteral("the backend client is gone"));
                return target->rpc(QStringLiteral("report_app_errors"), params);
            },
            timeout.value_or(deps_.uploadTimeout));
        co_await std::move(call);
        sent = true;
    } catch (const RestError& e) {
        // Codes starting with "22" are SQL data errors and PGRST102 is an invalid request body.
        // The same batch would fail again, so it is dropped as if sent and does not block those
        // behind it.
        refused = e.code().startsWith(QStringLiteral("22")) || e.code() == QLatin1String("PGRST102");
    } catch (...) {}
    if (!alive) co_return;
    if (sent || refused) {
        QSet<QString> done;
        for (const ErrorReport& r : batch) done.insert(r.eventId);
        // Removed by id and not by count, since the front of the queue may have changed during the
        // call.
        queue_.removeIf([&](const ErrorReport& r) { return done.contains(r.eventId); });
        // Must be filled before the save below, which uses it to take these reports out of the
        // file.
        sentEventIds_ += done;
        if (sent) retryDelay_ = kFirstRetryDelay;
        saveQueueNow(false);
        if (!queue_.isEmpty()) scheduleUpload(std::chrono::seconds(5));
    } else {
        scheduleRetry();
    }
    uploading_ = false;
    emit uploadFinished();
}

QCoro::Task<void> ErrorReporter::hookUploadToSignIn() {
    const LifeGuard alive(this);
    BackendClient* client = deps_.client ? deps_.client() : BackendClient::instance();
    // Subscribes once, however often this is called.
    if (!subscribedClient_ && client) {
        subscribedClient_ = client;
        signInSubscription_ = connect(client, &BackendClient::authStateChanged, this, [this](AuthEvent event) {
            if (event == AuthEvent::signedIn) scheduleUpload(std::chrono::seconds(5));
        });
    }
    if (!restored_) {
        // Gives up after 300 ms and goes on with what is known then.
        auto restored = signalWithin(this, &ErrorReporter::restoredReached, std::chrono::milliseconds(300));
        co_await std::move(restored);
        if (!alive) co_return;
    }
    if (crashFilesAtStart_) {
        if (!ready_) {
            auto ready = signalWithin(this, &ErrorReporter::readyReached, std::chrono::seconds(1));
            co_await std::move(ready);
            if (!alive) co_return;
        }
        // Reports of a crash go out at once, with a shorter limit than usual because the caller
        // may be waiting. The three limits, 300 ms, 1 s and 2 s, add up to 3.3 s.
        auto now = upload(std::chrono::seconds(2));
        co_await std::move(now);
    } else {
        scheduleUpload(std::chrono::seconds(10));
    }
}

}  // namespace qw
