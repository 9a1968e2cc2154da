/*
 * Checks published settings for a newer build, downloads and verifies it, stores it beside the
 * running AppImage and later swaps it in. startSchedule() drives checkAndStage(), which guards
 * runPass(); that reads the settings, fetches the bytes through ArtifactDownload, checks hash and
 * signature on a background task and writes the staged file. applyIfReady() is the second half and
 * works only from the ready status that a completed pass leaves behind. The status, staged path
 * and staged hash link the two halves, so they are set together, with the status last.
 */
#include "platform/auto_update_service.h"

#include "backend/with_timeout.h"
#include "core/async.h"
#include "core/log.h"
#include "platform/background_task.h"
#include "platform/safe_file_name.h"
#include "platform/update_signature.h"
#include "platform/version_compare.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qw {

namespace {

AutoUpdateService* g_autoUpdateOverride = nullptr;
// Written by isAvailable() and read by the first scheduled check for its log line; empty after a
// successful test.
QString g_reason;

// One streamed GET: status, announced length, size cap, stalls and
// truncation. The buffer grows as chunks arrive and is handed over whole.
class ArtifactDownload : public QObject {
    Q_OBJECT
public:
    // One single-shot timer covers both waits: it first runs with the response timeout, then is
    // restarted with the chunk timeout once headers or data arrive. gotHeaders_ tells the timeout
    // handler which of the two ran out.
    ArtifactDownload(QNetworkReply* reply, qint64 cap, std::chrono::milliseconds responseTimeout,
                     std::chrono::milliseconds chunkTimeout, std::function<void(int)> onPercent)
        : reply_(reply), cap_(cap), chunkTimeout_(chunkTimeout), onPercent_(std::move(onPercent)) {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] {
            finish(QStringLiteral("[AutoUpdate] download failed: ") +
                   (gotHeaders_ ? QStringLiteral("no data for %1 ms").arg(chunkTimeout_.count())
                                : QStringLiteral("no response within %1 ms").arg(responseTimeout_.count())));
        });
        responseTimeout_ = responseTimeout;
        connect(reply, &QNetworkReply::metaDataChanged, this, &ArtifactDownload::onHeaders);
        connect(reply, &QIODevice::readyRead, this, &ArtifactDownload::onData);
        connect(reply, &QNetworkReply::finished, this, &ArtifactDownload::onFinished);
        timer_.start(responseTimeout);
        // A reply that finished before the connections above were made will not signal again, so
        // its end is handled from the event loop instead.
        if (reply->isFinished()) QTimer::singleShot(0, this, &ArtifactDownload::onFinished);
    }

    bool isDone() const { return done_; }
    // Holds a value only after onFinished() has accepted the whole body; every other ending leaves
    // it empty and sets failure().
    std::optional<QByteArray> takeResult() { return std::move(result_); }
    const QString& failure() const { return failure_; }

signals:
    void done();

private:
    // metaDataChanged can fire more than once, and onData() calls this too, so only the first call
    // that sees a valid status has an effect.
    void onHeaders() {
        if (gotHeaders_ || done_) return;
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) return;  // not the final answer yet
        gotHeaders_ = true;
        if (status.toInt() != 200) return finish(QStringLiteral("[AutoUpdate] download HTTP %1").arg(status.toInt()));
        const QVariant len = reply_->header(QNetworkRequest::ContentLengthHeader);
        if (len.isValid()) {
            length_ = len.toLongLong();
            // Checked before the reserve below, so an announced length above the cap never leads
            // to an allocation. A length equal to the cap passes.
            if (length_ > cap_) return finish(QStringLiteral("[AutoUpdate] artifact too large: %1").arg(length_));
            if (length_ > 0) buffer_.reserve(length_);
        }
        timer_.start(chunkTimeout_);
    }

    void onData() {
        if (done_) return;
        // Data may be signalled before the headers were handled. Reading the status first keeps
        // the body of a non-200 answer out of the buffer.
        if (!gotHeaders_) onHeaders();
        if (done_ || !gotHeaders_) return;
        const QByteArray chunk = reply_->readAll();
        // Tested before appending, so the buffer stays within the cap even when no length was
        // announced or the announced one was too small.
        if (buffer_.size() + chunk.size() > cap_)
            return finish(QStringLiteral("[AutoUpdate] artifact exceeded size cap mid-stream"));
        buffer_.append(chunk);
        if (length_ >= 1) {
            // Rounds down: 300 of 1200 bytes gives 25. Without a positive announced length no
            // percentage is reported, which also avoids dividing by zero.
            const int pct = int((buffer_.size() * 100) / length_);
            if (onPercent_) onPercent_(pct);
        }
        timer_.start(chunkTimeout_);
    }

    // Drains what is still unread through onData(), which may itself end the download, hence the
    // second done_ test. The length is compared before the network error is looked at, so a
    // connection cut midway is logged as truncated with both byte counts.
    void onFinished() {
        if (done_) return;
        onData();
        if (done_) return;
        if (!gotHeaders_) return finish(QStringLiteral("[AutoUpdate] download failed: ") + reply_->errorString());
        if (length_ >= 0 && buffer_.size() != length_)
            return finish(
                QStringLiteral("[AutoUpdate] truncated: got %1 of %2 bytes").arg(buffer_.size()).arg(length_));
        if (reply_->error() != QNetworkReply::NoError)
            return finish(QStringLiteral("[AutoUpdate] download failed: ") + reply_->errorString());
        result_ = std::move(buffer_);
        finish({});
    }

    // The single way out, for success (empty line) and failure alike. done_ is set first and the
    // reply is disconnected before abort(), because abort() emits finished and would otherwise
    // lead back into onFinished().
    void finish(const QString& logLine) {
        if (done_) return;
        done_ = true;
        timer_.stop();
        if (!logLine.isEmpty()) debugLog(logLine);
        failure_ = logLine;
        disconnect(reply_, nullptr, this, nullptr);
        if (!reply_->isFinished()) reply_->abort();
        // Queued: the waiting coroutine resumes (and destroys this object)
        // only after the reply's signal has fully returned.
        QMetaObject::invokeMethod(this, &ArtifactDownload::done, Qt::QueuedConnection);
    }

    QNetworkReply* reply_;
    qint64 cap_;
    std::chrono::milliseconds responseTimeout_{0};
    std::chrono::milliseconds chunkTimeout_;
    std::function<void(int)> onPercent_;
    QTimer timer_;
    bool gotHeaders_ = false;
    bool done_ = false;
    // -1 means no length was announced; 0 is a real announced length, and the body must then be
    // empty.
    qint64 length_ = -1;
    QByteArray buffer_;
    std::optional<QByteArray> result_;
    QString failure_;
};

}  // namespace

// Result of the background check: the hash and the signature outcome travel back together, and
// runPass() judges them in that order.
struct Verdict {
    QString sha;
    SignatureCheck signature;
};

// The published settings as read. An empty field means that no value was returned or that its read
// failed; runPass() treats the two alike.
struct AutoUpdateService::Published {
    std::optional<QString> version;
    std::optional<QString> build;
    std::optional<QString> url;
    std::optional<QString> sha;
    std::optional<QString> signature;
};

AutoUpdateService::AutoUpdateService(QObject* parent) : AutoUpdateService(Deps{}, parent) {}

// Fills each dependency left empty with its real implementation, so later code can call them
// without a test. closeDatabase is the exception: it stays empty until set, and applyAndRestart()
// checks for it.
AutoUpdateService::AutoUpdateService(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    if (!deps_.timers) deps_.timers = &TimerSource::real();
    if (!deps_.appImagePath) deps_.appImagePath = [] { return QString::fromLocal8Bit(qgetenv("APPIMAGE")); };
    if (!deps_.packageInfo) deps_.packageInfo = &PackageInfo::current;
    if (!deps_.configReader) deps_.configReader = &fetchAppConfigValue;
    if (!deps_.fetch) deps_.fetch = [](QNetworkAccessManager& nam, const QNetworkRequest& req) { return nam.get(req); };
    if (!deps_.publicKeyPem)
        deps_.publicKeyPem = [] { return QSettings().value(QStringLiteral("updates/public_key")).toString().toUtf8(); };
    if (!deps_.startDetached)
        deps_.startDetached = [](const QString& program) { return QProcess::startDetached(program, {}); };
    if (!deps_.exitProcess)
        deps_.exitProcess = [](int code) {
            // This call only asks the event loop to stop; the std::exit() after it ends the
            // process without returning to the caller.
            QCoreApplication::exit(code);
            std::exit(code);
        };
}

AutoUpdateService::~AutoUpdateService() = default;

AutoUpdateService& AutoUpdateService::instance() {
    static AutoUpdateService* service = new AutoUpdateService();  // lives until exit
    return g_autoUpdateOverride ? *g_autoUpdateOverride : *service;
}

void AutoUpdateService::setInstance(AutoUpdateService* service) { g_autoUpdateOverride = service; }

void AutoUpdateService::setStatus(AutoUpdateStatus s) {
    if (status_ == s) return;
    status_ = s;
    emit changed();
}

// Listeners of either signal hear about a new value, and repeats are dropped, so many small chunks
// within one percent cause a single update.
void AutoUpdateService::setPercent(int p) {
    if (p == percent_) return;
    percent_ = p;
    emit progressChanged(p);
    emit changed();
}

void AutoUpdateService::fail(const QString& logLine) {
    debugLog(logLine);
    // Stored before the status changes, so a listener on changed() already finds the reason.
    lastError_ = logLine;
    setStatus(AutoUpdateStatus::failed);
}

// The periodic timer is started from the first check, and only when that finds the update
// possible. If the AppImage is missing or its folder cannot be written, no later check is
// scheduled.
void AutoUpdateService::startSchedule() {
    if (scheduled_) return;
    scheduled_ = true;
    first_ = deps_.timers->create();
    first_->start(deps_.firstCheckDelay, [this] {
        if (!isAvailable()) {
            debugLog(QStringLiteral("[AutoUpdate] unavailable on this platform: ") + g_reason);
            return;
        }
        detach(checkAndStage(), this, QStringLiteral("AutoUpdate"));
        if (!periodic_) schedulePeriodic();
    });
}

// Each firing rearms the timer before starting its pass, so the interval does not grow with the
// length of a download. The default period of 6 * 3600 * 1000 ms is six hours. A pass still at
// work makes the new one return at once.
void AutoUpdateService::schedulePeriodic() {
    if (!periodic_) periodic_ = deps_.timers->create();
    periodic_->start(deps_.period, [this] {
        schedulePeriodic();
        detach(checkAndStage(), this, QStringLiteral("AutoUpdate"));
    });
}

bool AutoUpdateService::isAvailable() {
    const QString path = deps_.appImagePath();
    if (path.isEmpty()) {
        g_reason = QStringLiteral("no-appimage-env");
        return false;
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        g_reason = QStringLiteral("appimage-missing");
        return false;
    }
    // Creating a real file tests what staging and the final rename need, a folder that accepts new
    // entries. The probe is removed whether or not the write worked.
    QFile probe(info.absolutePath() + QStringLiteral("/.quillworth-write-test"));
    const bool written = probe.open(QIODevice::WriteOnly | QIODevice::Truncate) && probe.flush();
    probe.close();
    probe.remove();
    if (!written) {
        g_reason = QStringLiteral("appimage-dir-readonly");
        return false;
    }
    g_reason.clear();
    return true;
}

// Turns a failed read into an empty value, so one failing key does not throw away the other four
// read alongside it.
QCoro::Task<std::optional<QString>> AutoUpdateService::readConfig(QString key) {
    std::exception_ptr error;
    try {
        co_return co_await deps_.configReader(key);
    } catch (...) {
        error = std::current_exception();
    }
    debugLog(QStringLiteral("[AutoUpdate] readConfig ") + key + QStringLiteral(" failed: ") + errorText(error));
    co_return std::nullopt;
}

QCoro::Task<AutoUpdateService::Published> AutoUpdateService::readPublished() {
    // All reads start before the first is awaited.
    auto v = readConfig(QStringLiteral("LATEST_VERSION_LINUX"));
    auto b = readConfig(QStringLiteral("LATEST_BUILD_LINUX"));
    auto u = readConfig(QStringLiteral("AUTO_UPDATE_URL_LINUX"));
    auto h = readConfig(QStringLiteral("AUTO_UPDATE_SHA256_LINUX"));
    auto s = readConfig(QStringLiteral("AUTO_UPDATE_SIGNATURE_LINUX"));
    // Since the reads already run side by side, the total wait is about that of the slowest one,
    // not the sum of all five.
    Published p;
    p.version = co_await std::move(v);
    p.build = co_await std::move(b);
    p.url = co_await std::move(u);
    p.sha = co_await std::move(h);
    p.signature = co_await std::move(s);
    co_return p;
}

QCoro::Task<void> AutoUpdateService::checkAndStage() {
    // busy_ covers the stretch of a pass before the status becomes downloading, such as the
    // settings reads. A ready update is left alone so that its staged file is not replaced under
    // the user; idle and failed allow a new attempt.
    if (busy_ || status_ == AutoUpdateStatus::downloading || status_ == AutoUpdateStatus::ready ||
        status_ == AutoUpdateStatus::applying)
        co_return;
    busy_ = true;
    std::exception_ptr error;
    try {
        co_await runPass();
    } catch (...) {
        error = std::current_exception();
    }
    busy_ = false;
    if (error) fail(QStringLiteral("[AutoUpdate] check failed (silent): ") + errorText(error));
}

// The checks run from cheap to costly, and nothing is downloaded until version, address, key and
// signature text have passed. Having no newer build, or incomplete settings, returns quietly with
// the status unchanged, while a refusal goes through fail().
QCoro::Task<void> AutoUpdateService::runPass() {
    const PackageInfo pkg = deps_.packageInfo();
    // Tasks are kept in locals before awaiting: GCC 12 mishandles temporaries
    // inside a co_await full-expression.
    auto reads = withTimeout(readPublished(), deps_.configTimeout, QStringLiteral("app_config reads"));
    Published pub;
    pub = co_await std::move(reads);
    if (!pub.version || pub.version->isEmpty() || !pub.url || pub.url->isEmpty()) co_return;
    // Trimmed and lower-cased because it is later compared as text with the computed hash. A
    // SHA-256 digest is 32 bytes, hence 64 hex digits.
    const QString expected = pub.sha.value_or(QString()).trimmed().toLower();
    if (expected.size() != 64) {
        debugLog(QStringLiteral("[AutoUpdate] no valid SHA-256 for AUTO_UPDATE_SHA256_LINUX — skipping"));
        co_return;
    }
    const int latestBuild = PackageInfo::parseBuild(pub.build.value_or(QString()));
    const int c = compareVersions(pkg.version, *pub.version);
    // The build number decides only between equal versions: with the same version, build 12
    // against a published 12 stops here, while 12 against 13 goes on. A newer installed version
    // stops whatever its build.
    if (c > 0 || (c == 0 && pkg.build >= latestBuild)) co_return;
    debugLog(QStringLiteral("[AutoUpdate] %1+%2 → %3+%4")
                 .arg(pkg.version)
                 .arg(pkg.build)
                 .arg(*pub.version)
                 .arg(latestBuild));

    const QString url = *pub.url;
    // Downloaded code is only run when it came over TLS and carries our signature.
    const QUrl parsed(url);
    if (!parsed.isValid() || parsed.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        fail(QStringLiteral("[AutoUpdate] refusing update address that is not https: ") + url);
        co_return;
    }
    const QByteArray publicKey = deps_.publicKeyPem();
    if (publicKey.trimmed().isEmpty()) {
        // Set before fail() so that whoever reacts to the status change can already offer the
        // link.
        manualUrl_ = url;
        fail(QStringLiteral("[AutoUpdate] no update signing key configured — offering manual download only"));
        co_return;
    }
    // A missing setting and text that decodes to nothing both end up as an empty array, so one
    // test below covers them.
    const QByteArray signature = QByteArray::fromBase64(pub.signature.value_or(QString()).trimmed().toLatin1());
    if (signature.isEmpty()) {
        manualUrl_ = url;
        fail(
            QStringLiteral("[AutoUpdate] no signature in AUTO_UPDATE_SIGNATURE_LINUX — offering manual download only"));
        co_return;
    }

    const QString appImage = deps_.appImagePath();
    if (appImage.isEmpty()) co_return;
    QString stageDir;
    try {
        stageDir = QFileInfo(appImage).absolutePath();
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[AutoUpdate] resolveStageDir failed: ") + QString::fromUtf8(e.what()));
        co_return;
    }

    // Results of an earlier attempt are cleared before the status changes, so listeners do not see
    // an old error or link next to a new download.
    manualUrl_.reset();
    lastError_.clear();
    setStatus(AutoUpdateStatus::downloading);
    auto downloading = download(url);
    std::optional<QByteArray> bytes;
    bytes = co_await std::move(downloading);
    if (!bytes) {
        // Set directly and not through fail(), because a failed transfer has already logged its
        // line and left it in lastError_.
        setStatus(AutoUpdateStatus::failed);
        co_return;
    }
    // QByteArray shares its storage, so this copy and the one captured below do not duplicate the
    // artifact in memory.
    const QByteArray data = *bytes;
    bytes.reset();
    // Captures by value, so the background work does not touch the service or this coroutine's
    // locals.
    std::function<Verdict()> check = [data, signature, publicKey] {
        return Verdict{sha256Hex(data), verifySignature(data, signature, publicKey)};
    };
    auto checking = runInBackground<Verdict>(std::move(check));
    Verdict verdict;
    verdict = co_await std::move(checking);
    if (verdict.sha != expected) {
        fail(QStringLiteral("[AutoUpdate] SHA-256 mismatch — expected ") + expected + QStringLiteral(" got ") +
             verdict.sha);
        co_return;
    }
    // Unlike a hash mismatch, which offers nothing, a failed signature check keeps the address for
    // a manual download.
    if (!verdict.signature.valid) {
        manualUrl_ = url;
        fail(QStringLiteral("[AutoUpdate] signature check failed — offering manual download only: ") +
             verdict.signature.error);
        co_return;
    }
    const std::optional<QString> staged = writeStagedArtifact(stageDir, artifactFileName(url, *pub.version), data);
    if (!staged) {
        fail(QStringLiteral("[AutoUpdate] staging failed"));
        co_return;
    }
    // These three must be in place before the ready status: applyIfReady() needs the path, and
    // applyStagedUpdate() refuses a file whose hash differs from the stored one.
    stagedPath_ = staged;
    stagedVersion_ = *pub.version;
    stagedSha_ = verdict.sha;
    setStatus(AutoUpdateStatus::ready);
    debugLog(QStringLiteral("[AutoUpdate] staged ") + *pub.version + QStringLiteral(" at ") + *staged);
}

// Returns an empty optional on any failure, with the reason in lastError_ when the transfer itself
// failed. The request policy refuses redirects from https down to http, which extends the scheme
// check in runPass() to later hops.
QCoro::Task<std::optional<QByteArray>> AutoUpdateService::download(QString url) {
    // A client of its own, gone when the download ends.
    auto* nam = new QNetworkAccessManager();
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    std::optional<QByteArray> result;
    QNetworkReply* reply = nullptr;
    try {
        reply = deps_.fetch(*nam, request);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[AutoUpdate] download failed: ") + QString::fromUtf8(e.what()));
    }
    if (reply) {
        // -1 stands for progress not known yet and clears the figure of an earlier download.
        setPercent(-1);
        ArtifactDownload dl(reply, deps_.sizeCap, deps_.responseTimeout, deps_.chunkTimeout,
                            [this](int p) { setPercent(p); });
        // Completion is signalled through the event loop, which does not run between the
        // constructor and this await, so the signal cannot slip by unseen.
        if (!dl.isDone()) co_await qCoro(&dl, &ArtifactDownload::done);
        result = dl.takeResult();
        if (!result) lastError_ = dl.failure();
        reply->deleteLater();
    }
    nam->deleteLater();
    co_return result;
}

// Decodes the path before cutting out the last segment, so an encoded slash also counts as a
// separator: "a%2Fb.AppImage" yields "b.AppImage". An invalid address, a path ending in a slash or
// a name that safeFileName() empties gives the fallback.
QString AutoUpdateService::artifactFileName(const QString& url, const QString& version) {
    const QString fallback = QStringLiteral("Quillworth-") + version + QStringLiteral("-x86_64.AppImage");
    if (url.isEmpty()) return fallback;
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid()) return fallback;
    const QString path = parsed.path(QUrl::FullyDecoded);
    if (path.isEmpty() || path.endsWith(QLatin1Char('/'))) return fallback;
    const QString name = safeFileName(path.section(QLatin1Char('/'), -1));
    return name.isEmpty() ? fallback : name;
}

// A file that does not exist is not an error, so callers can use this for cleanup without checking
// first.
void AutoUpdateService::deleteStaged(const QString& path) {
    QFile f(path);
    if (f.exists() && !f.remove()) debugLog(QStringLiteral("[AutoUpdate] deleteStaged failed: ") + f.errorString());
}

std::optional<QString> AutoUpdateService::writeStagedArtifact(const QString& dir, const QString& fileName,
                                                              const QByteArray& bytes) {
    const QString name = safeFileName(fileName);
    if (name.isEmpty()) {
        debugLog(QStringLiteral("[AutoUpdate] writeStagedArtifact failed: unusable file name"));
        return std::nullopt;
    }
    // Hidden and suffixed: "app.AppImage" becomes ".app.AppImage.part". It lies in the AppImage's
    // own folder because rename() cannot move a file across file systems.
    const QString path = dir + QStringLiteral("/.") + name + QStringLiteral(".part");
    // A leftover from an earlier attempt has to go first, since the NewOnly open fails on an
    // existing file.
    deleteStaged(path);
    QFile f(path);
    // NewOnly: never write through something that appeared at this path meanwhile.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        debugLog(QStringLiteral("[AutoUpdate] writeStagedArtifact failed: ") + f.errorString());
        deleteStaged(path);
        return std::nullopt;
    }
    const qint64 written = f.write(bytes);
    const bool flushed = f.flush();
    f.close();
    if (written < 0 || !flushed) {
        debugLog(QStringLiteral("[AutoUpdate] writeStagedArtifact failed: ") + f.errorString());
        deleteStaged(path);
        return std::nullopt;
    }
    // The size is read back from the file system and compared with the input, so a partly written
    // file is removed and not staged.
    const qint64 size = QFileInfo(path).size();
    if (size != bytes.size()) {
        debugLog(QStringLiteral("[AutoUpdate] short write: %1 of %2 bytes").arg(size).arg(bytes.size()));
        deleteStaged(path);
        return std::nullopt;
    }
    return path;
}

// The order matters: check the hash, make the file executable, rename, then start. Setting the
// mode before the rename means that the AppImage path never names a file that cannot be run.
bool AutoUpdateService::applyStagedUpdate(const QString& stagedPath) {
    const QString appImage = deps_.appImagePath();
    if (appImage.isEmpty() || !QFileInfo::exists(stagedPath)) return false;
    // The staged file must still be the one that was verified.
    QFile staged(stagedPath);
    if (!staged.open(QIODevice::ReadOnly)) return false;
    const QString sha = sha256Hex(staged.readAll());
    staged.close();
    // An empty stored hash also refuses, so a path that did not come from a completed pass is not
    // applied.
    if (stagedSha_.isEmpty() || sha != stagedSha_) {
        debugLog(QStringLiteral("[AutoUpdate] staged file changed since it was verified — not applying"));
        return false;
    }
    QProcess chmod;
    chmod.start(QStringLiteral("chmod"), {QStringLiteral("755"), stagedPath});
    // Waits up to 30 seconds, blocking the caller, because the rename must not happen before the
    // mode is set.
    chmod.waitForFinished(30'000);
    if (chmod.exitStatus() != QProcess::NormalExit || chmod.exitCode() != 0) {
        debugLog(QStringLiteral("[AutoUpdate] chmod failed: ") + QString::fromLocal8Bit(chmod.readAllStandardError()) +
                 chmod.errorString());
        return false;
    }
    // rename(2) replaces the running file's directory entry in one step.
    if (std::rename(QFile::encodeName(stagedPath).constData(), QFile::encodeName(appImage).constData()) != 0) {
        debugLog(QStringLiteral("[AutoUpdate] rename failed: ") + QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (!deps_.startDetached(appImage)) {
        debugLog(QStringLiteral("[AutoUpdate] could not start ") + appImage);
        return false;
    }
    return true;
}

// The swap comes before the database is closed, so a refused or failed swap leaves the running app
// with its database still open.
QCoro::Task<bool> AutoUpdateService::applyAndRestart(QString stagedPath) {
    bool applied = false;
    try {
        applied = applyStagedUpdate(stagedPath);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[AutoUpdate] applyStagedUpdate failed: ") + QString::fromUtf8(e.what()));
        co_return false;
    }
    if (!applied) co_return false;
    if (deps_.closeDatabase) {
        std::exception_ptr error;
        try {
            auto closing = withTimeout(deps_.closeDatabase(), deps_.closeTimeout, QStringLiteral("database close"));
            co_await std::move(closing);
        } catch (...) {
            error = std::current_exception();
        }
        // A failed or overlong close is only logged: the new program has already been started, so
        // this one must still exit.
        if (error) debugLog(QStringLiteral("[AutoUpdate] beforeExit failed (continuing to exit): ") + errorText(error));
    }
    deps_.exitProcess(0);
    // Reached only with a replaced exitProcess that returns; the default one ends the process.
    co_return true;
}

QCoro::Task<bool> AutoUpdateService::applyIfReady() {
    if (!stagedPath_ || status_ != AutoUpdateStatus::ready) co_return false;
    // Set before the first await, so a second call fails the ready test and a scheduled check
    // returns early while the swap is under way.
    setStatus(AutoUpdateStatus::applying);
    auto applying = applyAndRestart(*stagedPath_);
    if (co_await std::move(applying)) co_return true;
    debugLog(QStringLiteral("[AutoUpdate] apply failed — staying on ") + stagedVersion_.value_or(QString()));
    // Going back to ready keeps the staged path and version, which lets the user try again.
    setStatus(AutoUpdateStatus::ready);
    co_return false;
}

}  // namespace qw

#include "auto_update_service.moc"
