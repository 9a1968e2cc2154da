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

// The most an attachment download may bring (50 MiB): larger than any file the program attaches.
inline constexpr qint64 kMaxAttachmentDownloadBytes = 50LL * 1024 * 1024;

// A download into a file. The body of a 200 answer is in the file, whole, when `bytes` > 0;
// other answers keep the start of theirs in `errorBody` and write nothing.
struct FileGetResult {
    int status = 0;
    qint64 bytes = 0;
    QByteArray errorBody;
};

// GETs `url` into `file` as it comes, never holding the body in memory. Throws
// DownloadTooLargeError (backend/bounded_download.h) when the announced length or the bytes
// that came pass `maxBytes`, and the network errors of plainHttpGet, also for a body cut short.
// On every failure nothing is left at `file`.
using FileGetter = std::function<QCoro::Task<FileGetResult>(QString url, std::chrono::milliseconds timeout,
                                                            QString file, qint64 maxBytes)>;

// The most any other plain GET keeps in memory (a register's answer, an image of a TV slide).
inline constexpr qint64 kMaxPlainGetBytes = kMaxAttachmentDownloadBytes;

// The shared default: one QNetworkAccessManager of the UI thread. Throws DownloadTooLargeError
// once the body passes kMaxPlainGetBytes; a failed answer keeps only the start of its body.
QCoro::Task<HttpGetResult> plainHttpGet(QString url, std::chrono::milliseconds timeout);

// Whether the storage's answer says it does not have the object: 404, 410, or 400 with a body
// naming a missing key.
bool storageObjectGone(int status, const QByteArray& body);

// The object path a stored URL of the configured backend names in the private bucket of the
// vault's files, which only their owner may read (decoded, without a query); none for any
// other URL or a path with empty, "." or ".." segments. The stored texts keep the public-URL
// form, which the storage refuses to serve.
std::optional<std::pair<QString, QString>> privateStorageObjectOf(const QString& url);
// Attachment downloads: an object of a private bucket is read through the
// storage API with the signed-in user's token (status 401 when nobody is signed
// in); any other URL with a plain GET. Into memory for readers that need the bytes: the
// body of a 2xx answer, or the start of another answer's; throws DownloadTooLargeError
// (backend/bounded_download.h) once the announced length or the bytes pass `maxBytes`, and the
// network errors of plainHttpGet, also for a body cut short.
QCoro::Task<HttpGetResult> attachmentHttpGetBounded(QString url, std::chrono::milliseconds timeout, qint64 maxBytes);
// The FileGetter of attachments (private bucket objects as above).
QCoro::Task<FileGetResult> attachmentHttpGetToFile(QString url, std::chrono::milliseconds timeout, QString file,
                                                   qint64 maxBytes);
// A FileGetter over an HttpGetter whose body is already in memory (tests' fakes), with the same bound.
QCoro::Task<FileGetResult> storeHttpGet(HttpGetter get, QString url, std::chrono::milliseconds timeout, QString file,
                                        qint64 maxBytes);

}  // namespace qw
