#include "platform/http_get.h"

#include "backend/network_errors.h"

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

}  // namespace qw
