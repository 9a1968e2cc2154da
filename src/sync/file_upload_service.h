#pragma once
// The queue of attachments waiting for upload: uploads them when online,
// writes the public URL into the parent row in place of the local path
// (queueing that change for the backend) and removes the local copy.
#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>

namespace qw {

struct UploadOptions;

// How every attachment is written: cached for a year, an existing object
// replaced, with the given content type.
UploadOptions attachmentUploadOptions(const QString& contentType);

class FileUploadService {
public:
    static constexpr std::chrono::seconds kUploadTimeout{60};

    static FileUploadService& instance();

    // Stores an attachment: online, uploaded to `remotePath` in `bucket`
    // within kUploadTimeout, giving its public URL; offline or when that
    // upload fails, the bytes are kept under the data folder at the same
    // path, a file_upload_queue row names the parent row and column whose
    // local path the URL replaces later, and the local path is given. An
    // uploaded image is mirrored through the engine's storeAttachment hook once the
    // URL is back with the caller (nobody waits for the copy). The
    // content type follows the PNG or JPEG signature of the bytes. A path
    // with "..", or starting with "/" or a backslash: std::invalid_argument
    // "Invalid remotePath: ...". A local copy that cannot be written throws.
    QCoro::Task<QString> upload(QString bucket, QByteArray bytes, QString contentType, QString parentColumn,
                                QString parentId, QString parentTable, QString remotePath);

    // One pass over the signed-in user's waiting uploads. Never throws.
    QCoro::Task<void> drainQueue();
    // Replaces the local path by the URL in the parent's column. Never throws.
    QCoro::Task<void> writeBackUrl(QString parentColumn, QString localPath, QString parentId, QString url,
                                   QString parentTable);
    static void deleteLocalFile(const QString& path);

    // Writes the bytes to the data folder at `remotePath` (folders created,
    // an earlier copy replaced) and gives the absolute path. Refuses the same
    // paths as upload().
    static QString saveLocally(const QByteArray& bytes, const QString& remotePath);

    // Where the URL goes when the parent is a settings record ("invoice_settings"), which lives
    // in the user's settings row rather than a table of its own: (parent table, column, local
    // path, URL). Without one such a write-back is only logged.
    using SettingsWriteBack =
        std::function<QCoro::Task<void>(QString parentTable, QString parentColumn, QString localPath, QString url)>;
    void setSettingsWriteBack(SettingsWriteBack writeBack) { settingsWriteBack_ = std::move(writeBack); }

    // Tests: a hanging backend need not be waited out for a minute.
    void setUploadTimeout(std::chrono::milliseconds timeout) { uploadTimeout_ = timeout; }
    std::chrono::milliseconds uploadTimeout() const { return uploadTimeout_; }

private:
    std::chrono::milliseconds uploadTimeout_ = kUploadTimeout;
    SettingsWriteBack settingsWriteBack_;
};

}  // namespace qw
