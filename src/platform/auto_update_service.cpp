#include "platform/auto_update_service.h"

#include "backend/with_timeout.h"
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

AutoUpdateService* g_override = nullptr;
QString g_reason;

// One streamed GET: status, announced length, size cap, stalls and
// truncation. The buffer grows as chunks arrive and is handed over whole.
class ArtifactDownload : public QObject {
    Q_OBJECT
public:
    ArtifactDownload(QNetworkReply* reply, qint64 cap, std::chrono::milliseconds responseTimeout,
                     std::chrono::milliseconds chunkTimeout, std::function<void(int)> onPercent)
        : m_reply(reply), m_cap(cap), m_chunkTimeout(chunkTimeout), m_onPercent(std::move(onPercent)) {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            finish(QStringLiteral("[AutoUpdate] download failed: ") +
                   (m_gotHeaders ? QStringLiteral("no data for %1 ms").arg(m_chunkTimeout.count())
                                 : QStringLiteral("no response within %1 ms").arg(m_responseTimeout.count())));
        });
        m_responseTimeout = responseTimeout;
        connect(reply, &QNetworkReply::metaDataChanged, this, &ArtifactDownload::onHeaders);
        connect(reply, &QIODevice::readyRead, this, &ArtifactDownload::onData);
        connect(reply, &QNetworkReply::finished, this, &ArtifactDownload::onFinished);
        m_timer.start(responseTimeout);
        if (reply->isFinished()) QTimer::singleShot(0, this, &ArtifactDownload::onFinished);
    }

    bool isDone() const { return m_done; }
    std::optional<QByteArray> takeResult() { return std::move(m_result); }
    const QString& failure() const { return m_failure; }

signals:
    void done();

private:
    void onHeaders() {
        if (m_gotHeaders || m_done) return;
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) return;  // not the final answer yet
        m_gotHeaders = true;
        if (status.toInt() != 200) return finish(QStringLiteral("[AutoUpdate] download HTTP %1").arg(status.toInt()));
        const QVariant len = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (len.isValid()) {
            m_length = len.toLongLong();
            if (m_length > m_cap) return finish(QStringLiteral("[AutoUpdate] artifact too large: %1").arg(m_length));
            if (m_length > 0) m_buffer.reserve(m_length);
        }
        m_timer.start(m_chunkTimeout);
    }

    void onData() {
        if (m_done) return;
        if (!m_gotHeaders) onHeaders();
        if (m_done || !m_gotHeaders) return;
        const QByteArray chunk = m_reply->readAll();
        if (m_buffer.size() + chunk.size() > m_cap)
            return finish(QStringLiteral("[AutoUpdate] artifact exceeded size cap mid-stream"));
        m_buffer.append(chunk);
        if (m_length >= 1) {
            const int pct = int((m_buffer.size() * 100) / m_length);
            if (m_onPercent) m_onPercent(pct);
        }
        m_timer.start(m_chunkTimeout);
    }

    void onFinished() {
        if (m_done) return;
        onData();
        if (m_done) return;
        if (!m_gotHeaders) return finish(QStringLiteral("[AutoUpdate] download failed: ") + m_reply->errorString());
        if (m_length >= 0 && m_buffer.size() != m_length)
            return finish(
                QStringLiteral("[AutoUpdate] truncated: got %1 of %2 bytes").arg(m_buffer.size()).arg(m_length));
        if (m_reply->error() != QNetworkReply::NoError)
            return finish(QStringLiteral("[AutoUpdate] download failed: ") + m_reply->errorString());
        m_result = std::move(m_buffer);
        finish({});
    }

    void finish(const QString& logLine) {
        if (m_done) return;
        m_done = true;
        m_timer.stop();
        if (!logLine.isEmpty()) debugLog(logLine);
        m_failure = logLine;
        disconnect(m_reply, nullptr, this, nullptr);
        if (!m_reply->isFinished()) m_reply->abort();
        // Queued: the waiting coroutine resumes (and destroys this object)
        // only after the reply's signal has fully returned.
        QMetaObject::invokeMethod(this, &ArtifactDownload::done, Qt::QueuedConnection);
    }

    QNetworkReply* m_reply;
    qint64 m_cap;
    std::chrono::milliseconds m_responseTimeout{0};
    std::chrono::milliseconds m_chunkTimeout;
    std::function<void(int)> m_onPercent;
    QTimer m_timer;
    bool m_gotHeaders = false;
    bool m_done = false;
    qint64 m_length = -1;
    QByteArray m_buffer;
    std::optional<QByteArray> m_result;
    QString m_failure;
};

}  // namespace

struct Verdict {
    QString sha;
    SignatureCheck signature;
};

struct AutoUpdateService::Published {
    std::optional<QString> version;
    std::optional<QString> build;
    std::optional<QString> url;
    std::optional<QString> sha;
    std::optional<QString> signature;
};

AutoUpdateService::AutoUpdateService(QObject* parent) : AutoUpdateService(Deps{}, parent) {}

AutoUpdateService::AutoUpdateService(Deps deps, QObject* parent) : QObject(parent), m_deps(std::move(deps)) {
    if (!m_deps.timers) m_deps.timers = &TimerSource::real();
    if (!m_deps.appImagePath) m_deps.appImagePath = [] { return QString::fromLocal8Bit(qgetenv("APPIMAGE")); };
    if (!m_deps.packageInfo) m_deps.packageInfo = &PackageInfo::current;
    if (!m_deps.configReader) m_deps.configReader = &fetchAppConfigValue;
    if (!m_deps.fetch)
        m_deps.fetch = [](QNetworkAccessManager& nam, const QNetworkRequest& req) { return nam.get(req); };
    if (!m_deps.publicKeyPem)
        m_deps.publicKeyPem = [] {
            return QSettings().value(QStringLiteral("updates/public_key")).toString().toUtf8();
        };
    if (!m_deps.startDetached)
        m_deps.startDetached = [](const QString& program) { return QProcess::startDetached(program, {}); };
    if (!m_deps.exitProcess)
        m_deps.exitProcess = [](int code) {
            QCoreApplication::exit(code);
            std::exit(code);
        };
}

AutoUpdateService::~AutoUpdateService() = default;

AutoUpdateService& AutoUpdateService::instance() {
    static AutoUpdateService* service = new AutoUpdateService();  // lives until exit
    return g_override ? *g_override : *service;
}

void AutoUpdateService::setInstance(AutoUpdateService* service) { g_override = service; }

QString AutoUpdateService::availabilityReason() { return g_reason; }

void AutoUpdateService::setStatus(AutoUpdateStatus s) {
    if (m_status == s) return;
    m_status = s;
    emit changed();
}

void AutoUpdateService::setPercent(int p) {
    if (p == m_percent) return;
    m_percent = p;
    emit progressChanged(p);
    emit changed();
}

void AutoUpdateService::fail(const QString& logLine) {
    debugLog(logLine);
    m_lastError = logLine;
    setStatus(AutoUpdateStatus::failed);
}

void AutoUpdateService::start() {
    if (m_scheduled) return;
    m_scheduled = true;
    m_first = m_deps.timers->create();
    m_first->start(m_deps.firstCheckDelay, [this] {
        if (!isAvailable()) {
            debugLog(QStringLiteral("[AutoUpdate] unavailable on this platform: ") + g_reason);
            return;
        }
        QCoro::Task<void> pass = checkAndStage();
        Q_UNUSED(pass);
        if (!m_periodic) schedulePeriodic();
    });
}

void AutoUpdateService::schedulePeriodic() {
    if (!m_periodic) m_periodic = m_deps.timers->create();
    m_periodic->start(m_deps.period, [this] {
        schedulePeriodic();
        QCoro::Task<void> pass = checkAndStage();
        Q_UNUSED(pass);
    });
}

bool AutoUpdateService::isAvailable() {
    const QString path = m_deps.appImagePath();
    if (path.isEmpty()) {
        g_reason = QStringLiteral("no-appimage-env");
        return false;
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        g_reason = QStringLiteral("appimage-missing");
        return false;
    }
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

QCoro::Task<std::optional<QString>> AutoUpdateService::readConfig(QString key) {
    std::exception_ptr error;
    try {
        co_return co_await m_deps.configReader(key);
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
    Published p;
    p.version = co_await std::move(v);
    p.build = co_await std::move(b);
    p.url = co_await std::move(u);
    p.sha = co_await std::move(h);
    p.signature = co_await std::move(s);
    co_return p;
}

QCoro::Task<void> AutoUpdateService::checkAndStage() {
    if (m_busy || m_status == AutoUpdateStatus::downloading || m_status == AutoUpdateStatus::ready ||
        m_status == AutoUpdateStatus::applying)
        co_return;
    m_busy = true;
    std::exception_ptr error;
    try {
        co_await runPass();
    } catch (...) {
        error = std::current_exception();
    }
    m_busy = false;
    if (error) fail(QStringLiteral("[AutoUpdate] check failed (silent): ") + errorText(error));
}

QCoro::Task<void> AutoUpdateService::runPass() {
    const PackageInfo pkg = m_deps.packageInfo();
    // Tasks are kept in locals before awaiting: GCC 12 mishandles temporaries
    // inside a co_await full-expression.
    auto reads = withTimeout(readPublished(), m_deps.configTimeout, QStringLiteral("app_config reads"));
    Published pub;
    pub = co_await std::move(reads);
    if (!pub.version || pub.version->isEmpty() || !pub.url || pub.url->isEmpty()) co_return;
    const QString expected = pub.sha.value_or(QString()).trimmed().toLower();
    if (expected.size() != 64) {
        debugLog(QStringLiteral("[AutoUpdate] no valid SHA-256 for AUTO_UPDATE_SHA256_LINUX — skipping"));
        co_return;
    }
    const int latestBuild = PackageInfo::parseBuild(pub.build.value_or(QString()));
    const int c = compareVersions(pkg.version, *pub.version);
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
    const QByteArray publicKey = m_deps.publicKeyPem();
    if (publicKey.trimmed().isEmpty()) {
        m_manualUrl = url;
        fail(QStringLiteral("[AutoUpdate] no update signing key configured — offering manual download only"));
        co_return;
    }
    const QByteArray signature = QByteArray::fromBase64(pub.signature.value_or(QString()).trimmed().toLatin1());
    if (signature.isEmpty()) {
        m_manualUrl = url;
        fail(
            QStringLiteral("[AutoUpdate] no signature in AUTO_UPDATE_SIGNATURE_LINUX — offering manual download only"));
        co_return;
    }

    const QString appImage = m_deps.appImagePath();
    if (appImage.isEmpty()) co_return;
    QString stageDir;
    try {
        stageDir = QFileInfo(appImage).absolutePath();
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[AutoUpdate] resolveStageDir failed: ") + QString::fromUtf8(e.what()));
        co_return;
    }

    m_manualUrl.reset();
    m_lastError.clear();
    setStatus(AutoUpdateStatus::downloading);
    auto downloading = download(url);
    std::optional<QByteArray> bytes;
    bytes = co_await std::move(downloading);
    if (!bytes) {
        setStatus(AutoUpdateStatus::failed);
        co_return;
    }
    const QByteArray data = *bytes;
    bytes.reset();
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
    if (!verdict.signature.valid) {
        m_manualUrl = url;
        fail(QStringLiteral("[AutoUpdate] signature check failed — offering manual download only: ") +
             verdict.signature.error);
        co_return;
    }
    const std::optional<QString> staged = writeStagedArtifact(stageDir, artifactFileName(url, *pub.version), data);
    if (!staged) {
        fail(QStringLiteral("[AutoUpdate] staging failed"));
        co_return;
    }
    m_stagedPath = staged;
    m_stagedVersion = *pub.version;
    m_stagedSha = verdict.sha;
    setStatus(AutoUpdateStatus::ready);
    debugLog(QStringLiteral("[AutoUpdate] staged ") + *pub.version + QStringLiteral(" at ") + *staged);
}

QCoro::Task<std::optional<QByteArray>> AutoUpdateService::download(QString url) {
    // A client of its own, gone when the download ends.
    auto* nam = new QNetworkAccessManager();
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    std::optional<QByteArray> result;
    QNetworkReply* reply = nullptr;
    try {
        reply = m_deps.fetch(*nam, request);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[AutoUpdate] download failed: ") + QString::fromUtf8(e.what()));
    }
    if (reply) {
        setPercent(-1);
        ArtifactDownload dl(reply, m_deps.sizeCap, m_deps.responseTimeout, m_deps.chunkTimeout,
                            [this](int p) { setPercent(p); });
        if (!dl.isDone()) co_await qCoro(&dl, &ArtifactDownload::done);
        result = dl.takeResult();
        if (!result) m_lastError = dl.failure();
        reply->deleteLater();
    }
    nam->deleteLater();
    co_return result;
}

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
    const QString path = dir + QStringLiteral("/.") + name + QStringLiteral(".part");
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
    const qint64 size = QFileInfo(path).size();
    if (size != bytes.size()) {
        debugLog(QStringLiteral("[AutoUpdate] short write: %1 of %2 bytes").arg(size).arg(bytes.size()));
        deleteStaged(path);
        return std::nullopt;
    }
    return path;
}

bool AutoUpdateService::applyStagedUpdate(const QString& stagedPath) {
    const QString appImage = m_deps.appImagePath();
    if (appImage.isEmpty() || !QFileInfo::exists(stagedPath)) return false;
    // The staged file must still be the one that was verified.
    QFile staged(stagedPath);
    if (!staged.open(QIODevice::ReadOnly)) return false;
    const QString sha = sha256Hex(staged.readAll());
    staged.close();
    if (m_stagedSha.isEmpty() || sha != m_stagedSha) {
        debugLog(QStringLiteral("[AutoUpdate] staged file changed since it was verified — not applying"));
        return false;
    }
    QProcess chmod;
    chmod.start(QStringLiteral("chmod"), {QStringLiteral("755"), stagedPath});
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
    if (!m_deps.startDetached(appImage)) {
        debugLog(QStringLiteral("[AutoUpdate] could not start ") + appImage);
        return false;
    }
    return true;
}

QCoro::Task<bool> AutoUpdateService::applyAndRestart(QString stagedPath) {
    bool applied = false;
    try {
        applied = applyStagedUpdate(stagedPath);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[AutoUpdate] applyStagedUpdate failed: ") + QString::fromUtf8(e.what()));
        co_return false;
    }
    if (!applied) co_return false;
    if (m_deps.closeDatabase) {
        std::exception_ptr error;
        try {
            auto closing = withTimeout(m_deps.closeDatabase(), m_deps.closeTimeout, QStringLiteral("database close"));
            co_await std::move(closing);
        } catch (...) {
            error = std::current_exception();
        }
        if (error) debugLog(QStringLiteral("[AutoUpdate] beforeExit failed (continuing to exit): ") + errorText(error));
    }
    m_deps.exitProcess(0);
    co_return true;
}

QCoro::Task<bool> AutoUpdateService::applyIfReady() {
    if (!m_stagedPath || m_status != AutoUpdateStatus::ready) co_return false;
    setStatus(AutoUpdateStatus::applying);
    auto applying = applyAndRestart(*m_stagedPath);
    if (co_await std::move(applying)) co_return true;
    debugLog(QStringLiteral("[AutoUpdate] apply failed — staying on ") + m_stagedVersion.value_or(QString()));
    setStatus(AutoUpdateStatus::ready);
    co_return false;
}

}  // namespace qw

#include "auto_update_service.moc"
