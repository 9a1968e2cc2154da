#include "platform/http_get.h"

#include "backend/backend_client.h"
#include "backend/backend_errors.h"
#include "backend/bounded_download.h"
#include "backend/network_errors.h"
#include "backend/with_timeout.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>
#include <stdexcept>

namespace qw {

namespace {

using ReplyPtr = std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)>;

constexpr qint64 kReplyReadBufferBytes = 1024 * 1024;

ReplyPtr startGet(const QString& url, std::chrono::milliseconds timeout) {
    static QNetworkAccessManager* nam = new QNetworkAccessManager();  // lives until exit
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(int(timeout.count()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    ReplyPtr reply(nam->get(request), [](QNetworkReply* r) { r->deleteLater(); });
    // The network thread stops reading once this much waits for us, so a body that comes faster
    // than it is taken stays on the wire instead of in memory.
    reply->setReadBufferSize(kReplyReadBufferBytes);
    return reply;
}

// A failed answer's body is only read for its error text.
constexpr qsizetype kMostKeptErrorBody = 64 * 1024;

bool isSuccess(int status) { return status >= 200 && status < 300; }

std::optional<qint64> contentLengthOf(const QList<QPair<QByteArray, QByteArray>>& headers) {
    for (const auto& [name, value] : headers) {
        if (name.compare("Content-Length", Qt::CaseInsensitive) != 0) continue;
        bool ok = false;
        const qint64 n = value.trimmed().toLongLong(&ok);
        if (ok) return n;
    }
    return std::nullopt;
}

// What a streamed reply has brought so far; shared with its signal handlers.
struct ReplyStream {
    explicit ReplyStream(std::shared_ptr<BoundedSink> into) : sink(std::move(into)) {}
    std::shared_ptr<BoundedSink> sink;
    bool started = false;
    bool success = false;
    bool refused = false;
    bool keepFailed = false;
    QByteArray kept;
};

// Takes what the reply has; aborts it once the bound is passed or the bytes cannot be kept.
void takeFrom(QNetworkReply* reply, ReplyStream& st) {
    if (st.refused) return;
    if (!st.started) {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) return;
        st.started = true;
        st.success = isSuccess(status.toInt());
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (st.success &&
            !st.sink->announce(length.isValid() ? std::optional<qint64>(length.toLongLong()) : std::nullopt)) {
            st.refused = true;
            return reply->abort();
        }
    }
    while (reply->bytesAvailable() > 0) {
        const QByteArray piece = reply->read(64 * 1024);
        if (!st.success) {
            st.kept.append(piece.left(qMax<qsizetype>(0, kMostKeptErrorBody - st.kept.size())));
        } else if (!st.sink->write(piece)) {
            st.refused = true;
            st.keepFailed = !st.sink->tooLarge();
            return reply->abort();
        }
    }
}

// What a bounded GET brought besides the bytes in its sink.
struct SinkGetResult {
    int status = 0;
    QByteArray errorBody;  // the start of a failed answer's body
};

[[noreturn]] void throwKeepFailed(const BoundedSink& sink, const QString& url) {
    throw std::runtime_error(("cannot keep the download of " + url + ": " + sink.errorString()).toStdString());
}

// A plain GET into `sink`. Throws DownloadTooLargeError past its bound, and the network errors of
// plainHttpGet, also for a body cut short.
QCoro::Task<SinkGetResult> plainGetInto(QString url, std::chrono::milliseconds timeout,
                                        std::shared_ptr<BoundedSink> sink) {
    ReplyPtr reply = startGet(url, timeout);
    auto st = std::make_shared<ReplyStream>(sink);
    QNetworkReply* raw = reply.get();
    // The headers alone can refuse it, before any of the body comes.
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, st] { takeFrom(raw, *st); });
    QObject::connect(raw, &QIODevice::readyRead, raw, [raw, st] { takeFrom(raw, *st); });
    if (!raw->isFinished()) co_await qCoro(raw).waitForFinished();
    takeFrom(raw, *st);
    raw->disconnect();
    if (sink->tooLarge()) throw sink->tooLargeError();
    if (st->keepFailed) throwKeepFailed(*sink, url);
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) throw NetworkException(raw->error(), raw->errorString(), url);
    SinkGetResult out;
    out.status = status.toInt();
    if (!st->success) {
        out.errorBody = std::move(st->kept);
        co_return out;
    }
    // A body cut short or stalled past the time-out is no download.
    if (raw->error() != QNetworkReply::NoError) throw NetworkException(raw->error(), raw->errorString(), url);
    co_return out;
}

// The same for attachments: an object of a private bucket through the storage API with the
// signed-in user's token (status 401 when nobody is signed in).
QCoro::Task<SinkGetResult> attachmentGetInto(QString url, std::chrono::milliseconds timeout,
                                             std::shared_ptr<BoundedSink> sink) {
    const std::optional<std::pair<QString, QString>> object = privateStorageObjectOf(url);
    if (!object) {
        QCoro::Task<SinkGetResult> plain = plainGetInto(url, timeout, sink);
        co_return co_await std::move(plain);
    }
    BackendClient* client = BackendClient::instance();
    SinkGetResult out;
    if (!client || !client->currentSession()) {
        out.status = 401;
        co_return out;
    }
    BodyReceiver receiver;
    receiver.started = [sink](const QList<QPair<QByteArray, QByteArray>>& headers) {
        return sink->announce(contentLengthOf(headers));
    };
    receiver.piece = [sink](QByteArrayView piece) { return sink->write(piece); };
    std::exception_ptr failure;
    try {
        QCoro::Task<void> download = client->downloadTo(object->first, object->second, receiver, timeout);
        co_await std::move(download);
        out.status = 200;
    } catch (const StorageError& e) {
        out.status = e.status().value_or(0);
        if (out.status == 0) failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    receiver = {};
    if (sink->tooLarge()) throw sink->tooLargeError();
    if (failure) std::rethrow_exception(failure);
    co_return out;
}

// Puts a download of `sink`'s file in place; the result of a 2xx answer with bytes.
QCoro::Task<FileGetResult> intoFile(QCoro::Task<SinkGetResult> getting, std::shared_ptr<BoundedFileWriter> writer,
                                    QString file) {
    SinkGetResult r = co_await std::move(getting);
    FileGetResult out;
    out.status = r.status;
    if (!isSuccess(r.status)) {
        out.errorBody = std::move(r.errorBody);
        co_return out;
    }
    if (writer->written() == 0) co_return out;
    if (!writer->commit()) throw std::runtime_error("cannot write " + file.toStdString());
    out.bytes = writer->written();
    co_return out;
}

// The result of a download into `buffer`: its bytes for a 2xx answer, else the failed body's start.
QCoro::Task<HttpGetResult> intoMemory(QCoro::Task<SinkGetResult> getting, std::shared_ptr<BoundedBuffer> buffer) {
    SinkGetResult r = co_await std::move(getting);
    HttpGetResult out;
    out.status = r.status;
    out.body = isSuccess(r.status) ? buffer->take() : std::move(r.errorBody);
    co_return out;
}

}  // namespace

QCoro::Task<HttpGetResult> plainHttpGet(QString url, std::chrono::milliseconds timeout) {
    auto buffer = std::make_shared<BoundedBuffer>(kMaxPlainGetBytes);
    return intoMemory(plainGetInto(url, timeout, buffer), buffer);
}

bool storageObjectGone(int status, const QByteArray& body) {
    if (status == 404 || status == 410) return true;
    if (status != 400) return false;
    const QString lowered = QString::fromUtf8(body).toLower();
    return lowered.contains(QLatin1String("nosuchkey")) || lowered.contains(QLatin1String("not_found"));
}

std::optional<std::pair<QString, QString>> privateStorageObjectOf(const QString& url) {
    BackendClient* client = BackendClient::instance();
    if (!client) return std::nullopt;
    const QString bucket = QStringLiteral("vault-files");
    const QString prefix = client->publicUrl(bucket, QString());
    if (!url.startsWith(prefix)) return std::nullopt;
    QString rest = url.mid(prefix.size());
    rest = rest.left(rest.indexOf(QLatin1Char('?')));
    const QString path = QUrl::fromPercentEncoding(rest.toUtf8());
    const QStringList segments = path.split(QLatin1Char('/'));
    for (const QString& segment : segments)
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..") ||
            segment.contains(QLatin1Char('\\')))
            return std::nullopt;
    return std::make_pair(bucket, path);
}

QCoro::Task<HttpGetResult> attachmentHttpGetBounded(QString url, std::chrono::milliseconds timeout, qint64 maxBytes) {
    auto buffer = std::make_shared<BoundedBuffer>(maxBytes);
    return intoMemory(attachmentGetInto(url, timeout, buffer), buffer);
}

}  // namespace qw

namespace qw {

QCoro::Task<FileGetResult> attachmentHttpGetToFile(QString url, std::chrono::milliseconds timeout, QString file,
                                                   qint64 maxBytes) {
    auto writer = std::make_shared<BoundedFileWriter>(file, maxBytes);
    QCoro::Task<FileGetResult> getting = intoFile(attachmentGetInto(url, timeout, writer), writer, file);
    co_return co_await std::move(getting);
}

QCoro::Task<FileGetResult> storeHttpGet(HttpGetter get, QString url, std::chrono::milliseconds timeout, QString file,
                                        qint64 maxBytes) {
    QCoro::Task<HttpGetResult> getting = get(url, timeout);
    const HttpGetResult r = co_await std::move(getting);
    FileGetResult out;
    out.status = r.status;
    if (!isSuccess(r.status)) {
        out.errorBody = r.body.left(kMostKeptErrorBody);
        co_return out;
    }
    BoundedFileWriter writer(file, maxBytes);
    if (!writer.write(r.body)) {
        if (writer.tooLarge()) throw writer.tooLargeError();
        throw std::runtime_error("cannot write " + file.toStdString());
    }
    if (writer.written() == 0) co_return out;
    if (!writer.commit()) throw std::runtime_error("cannot write " + file.toStdString());
    out.bytes = writer.written();
    co_return out;
}

}  // namespace qw
