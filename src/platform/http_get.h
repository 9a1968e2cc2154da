#pragma once
// A plain GET with a time-out, for file downloads that must not carry our
// backend headers. Network failures throw; HTTP statuses are returned.
#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace qw {

struct HttpGetResult {
    int status = 0;
    QByteArray body;
};

using HttpGetter = std::function<QCoro::Task<HttpGetResult>(QString url, std::chrono::milliseconds timeout)>;

// The shared default: one QNetworkAccessManager of the UI thread.
QCoro::Task<HttpGetResult> plainHttpGet(QString url, std::chrono::milliseconds timeout);

// Buckets whose objects only their owner may read (the vault's files). Their
// stored texts keep the public-URL form, which the storage refuses to serve.
bool isPrivateBucket(const QString& bucket);
// The object path a stored URL of the configured backend names in a private
// bucket (decoded, without a query); none for any other URL or a path with
// empty, "." or ".." segments.
std::optional<std::pair<QString, QString>> privateStorageObjectOf(const QString& url);
// Attachment downloads: an object of a private bucket is read through the
// storage API with the signed-in user's token (status 401 when nobody is signed
// in); any other URL with plainHttpGet.
QCoro::Task<HttpGetResult> attachmentHttpGet(QString url, std::chrono::milliseconds timeout);

}  // namespace qw
