#include "platform/http_get.h"

#include "backend/backend_client.h"
#include "backend/backend_errors.h"
#include "backend/network_errors.h"
#include "backend/with_timeout.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>

namespace qw {

QCoro::Task<HttpGetResult> plainHttpGet(QString url, std::chrono::milliseconds timeout) {
    static QNetworkAccessManager* nam = new QNetworkAccessManager();  // lives until exit
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(int(timeout.count()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(nam->get(request),
                                                                   [](QNetworkReply* r) { r->deleteLater(); });
    co_await qCoro(reply.get()).waitForFinished();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) throw NetworkException(reply->error(), reply->errorString(), url);
    HttpGetResult out;
    out.status = status.toInt();
    out.body = reply->readAll();
    co_return out;
}

bool isPrivateBucket(const QString& bucket) { return bucket == QLatin1String("vault-files"); }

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

QCoro::Task<HttpGetResult> attachmentHttpGet(QString url, std::chrono::milliseconds timeout) {
    const std::optional<std::pair<QString, QString>> object = privateStorageObjectOf(url);
    if (!object) {
        QCoro::Task<HttpGetResult> plain = plainHttpGet(url, timeout);
        co_return co_await std::move(plain);
    }
    BackendClient* client = BackendClient::instance();
    HttpGetResult out;
    if (!client || !client->currentSession()) {
        out.status = 401;
        co_return out;
    }
    try {
        QCoro::Task<QByteArray> download = withTimeout(client->download(object->first, object->second), timeout);
        out.body = co_await std::move(download);
        out.status = 200;
    } catch (const StorageError& e) {
        out.status = e.status().value_or(0);
        if (out.status == 0) throw;
    }
    co_return out;
}

}  // namespace qw
