/*
 * Stores attachments straight in the backend bucket or, when that cannot be done now, in the data
 * folder with a row in the upload queue. upload() returns a public URL in the first case and a
 * local path in the second. That path string ties the steps together: drainQueue() reads the file
 * by it, and writeBackUrl() looks for it in the parent record and puts the URL in its place. The
 * swap changes the local row and also adds an UPDATE to OfflineQueue for the backend.
 */
#include "sync/file_upload_service.h"

#include "backend/backend_client.h"
#include "backend/supabase_call.h"
#include "core/app_paths.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/log.h"
#include "core/stored_file_name.h"
#include "core/timestamps.h"
#include "data/app_database.h"
#include "data/sync_dao.h"
#include "sync/backend_calls.h"
#include "sync/offline_queue.h"
#include "sync/sql_call.h"
#include "sync/sync_engine.h"
#include "sync/synced_tables.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <stdexcept>

namespace qw {

namespace {

const QString kUploadTag = QStringLiteral("[FileUpload] ");

// The counts shown in the sync status; nobody waits for them, but a failure to read them is logged.
void refreshCountsDetached() { detach(SyncEngine::instance().refreshCounts(), nullptr, kUploadTag); }

// Writes an uploaded image into the attachment cache; a failure there is only logged.
void mirror(const QString& url, const QByteArray& bytes, const QString& failureText) {
    // The hook is optional. Exceptions stop here because one caller is a timer callback, where
    // they would escape into the event loop, and the other is drainQueue(), where they would mark
    // a finished upload as failed.
    const auto& store = SyncEngine::instance().hooks().storeAttachment;
    if (!store) return;
    try {
        store(url, bytes);
    } catch (...) {
        debugLog(kUploadTag + failureText + errorText(std::current_exception()));
    }
}

// The remote path doubles as a path below the data folder in saveLocally(), so one that climbs up
// or starts at a root is refused. The test for ".." is a plain substring match: "a/../b.png" is
// refused, and so is "a..b.png".
bool isRefusedRemotePath(const QString& remotePath) {
    return remotePath.contains(QLatin1String("..")) || remotePath.startsWith(QLatin1Char('/')) ||
           remotePath.startsWith(QLatin1Char('\\'));
}

}  // namespace

UploadOptions attachmentUploadOptions(const QString& contentType) {
    UploadOptions options;
    options.contentType = contentType;
    // The client puts "max-age=" in front.
    options.cacheControl = QStringLiteral("31536000, public");
    // An upload can time out here and still have reached the backend. The queued retry then writes
    // to the same path again, which needs an existing object to be replaceable.
    options.upsert = true;
    return options;
}

FileUploadService& FileUploadService::instance() {
    static FileUploadService service;
    return service;
}

QCoro::Task<QString> FileUploadService::upload(QString bucket, QByteArray bytes, QString contentType,
                                               QString parentColumn, QString parentId, QString parentTable,
                                               QString remotePath) {
    // Refused before the online attempt too: no object outside the bucket's folders either.
    if (isRefusedRemotePath(remotePath))
        throw std::invalid_argument(("Invalid remotePath: " + remotePath).toStdString());
    // The bytes win over the claim: a PNG from the pad or a picker is never served as a JPEG.
    const QString type = sniffImageMime(bytes, contentType);
    SyncEngine& engine = SyncEngine::instance();
    if (engine.connectivity() == ConnectivityState::online) {
        try {
            QCoro::Task<QString> sent = supabaseCall<QString>(
                backendcall::upload(&engine.backend(), bucket, remotePath, bytes, attachmentUploadOptions(type)),
                std::chrono::duration_cast<std::chrono::milliseconds>(uploadTimeout_));
            co_await std::move(sent);
            const QString url = engine.backend().publicUrl(bucket, remotePath);
            debugLog(kUploadTag + QStringLiteral("uploaded ") + remotePath + QStringLiteral(" to ") + bucket);
            // The caller has the address before the copy is written.
            if (isImageMime(type))
                QTimer::singleShot(0, QCoreApplication::instance(),
                                   [url, bytes] { mirror(url, bytes, QStringLiteral("mirror write failed: ")); });
            co_return url;
        } catch (...) {
            debugLog(kUploadTag + QStringLiteral("online upload failed, saving locally: ") +
                     errorText(std::current_exception()));
        }
    }
    // The file is written before the row is inserted: if the write throws, the queue holds no
    // entry for bytes that were not stored.
    const QString localPath = saveLocally(bytes, remotePath);
    FileUploadQueueTableCompanion row;
    row.userId = engine.currentUserId().value_or(QString());
    row.bucketName = bucket;
    row.filePathLocal = localPath;
    row.filePathRemote = remotePath;
    // The sniffed type is stored, not the claimed one, because drainQueue() uses this value as it
    // stands and does not look at the bytes again.
    row.contentType = type;
    row.parentTable = parentTable;
    row.parentId = parentId;
    row.parentColumn = parentColumn;
    row.status = QStringLiteral("pending");
    row.createdAt = nowUtcIso();
    QCoro::Task<qint64> queued = engine.database().dao<SyncDao>().insertFileUpload(std::move(row));
    co_await std::move(queued);
    debugLog(kUploadTag + QStringLiteral("queued ") + remotePath + QStringLiteral(" (local: ") + localPath +
             QStringLiteral(")"));
    // The sync engine's next pass uploads it; an immediate retry would only
    // meet the same failure (or the same hang) again.
    refreshCountsDetached();
    // writeBackUrl() later searches the parent column for exactly this string, so the parent has
    // to hold it unchanged.
    co_return localPath;
}

QString FileUploadService::saveLocally(const QByteArray& bytes, const QString& remotePath) {
    if (isRefusedRemotePath(remotePath))
        throw std::invalid_argument(("Invalid remotePath: " + remotePath).toStdString());
    const QString localPath = appDataPath(remotePath);
    QDir().mkpath(QFileInfo(localPath).absolutePath());
    QFile file(localPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error(("cannot write " + localPath + ": " + file.errorString()).toStdString());
    file.close();
    return localPath;
}

void FileUploadService::deleteLocalFile(const QString& path) { QFile::remove(path); }

// Takes the rows one after another. Success deletes the row, an error marks it "failed" and adds a
// retry. Errors are caught per row, so one bad file does not stop those behind it.
QCoro::Task<void> FileUploadService::drainQueue() {
    SyncEngine& engine = SyncEngine::instance();
    if (engine.connectivity() != ConnectivityState::online) co_return;
    const std::optional<QString> user = engine.currentUserId();
    if (!user) co_return;
    std::vector<FileUploadQueueTableData> rows;
    try {
        rows = co_await engine.database().dao<SyncDao>().pendingFileUploads(*user);
    } catch (...) {
        debugLog(kUploadTag + QStringLiteral("queue read failed: ") + errorText(std::current_exception()));
        co_return;
    }
    if (rows.empty()) co_return;
    debugLog(kUploadTag + QStringLiteral("draining ") + QString::number(rows.size()) +
             QStringLiteral(" pending file uploads"));
    SyncDao& store = engine.database().dao<SyncDao>();
    for (const FileUploadQueueTableData& row : rows) {
        // A row that has used up its retries stays in the queue with its file but is passed over.
        // With a limit of 3, for example, it would be tried at counts 0, 1 and 2 and skipped at 3.
        if (row.retryCount >= SyncDao::kDeadLetterRetries) {
            debugLog(kUploadTag + QStringLiteral("dead-letter: ") + row.filePathRemote + QStringLiteral(" (") +
                     QString::number(row.retryCount) + QStringLiteral(" retries)"));
            continue;
        }
        // Both outcomes are carried out of the try block because recording them needs co_await,
        // which C++ does not allow inside a handler.
        std::exception_ptr error;
        bool missing = false;
        try {
            co_await store.setFileUploadStatus(row.id, QStringLiteral("uploading"));
            QFile file(row.filePathLocal);
            if (!QFileInfo::exists(row.filePathLocal)) {
                // Without the bytes no later pass could succeed, so the entry is removed below
                // instead of being counted as a failed try.
                missing = true;
            } else {
                if (!file.open(QIODevice::ReadOnly))
                    throw std::runtime_error(
                        ("cannot read " + row.filePathLocal + ": " + file.errorString()).toStdString());
                const QByteArray bytes = file.readAll();
                file.close();
                const UploadOptions options = attachmentUploadOptions(row.contentType);
                co_await supabaseCall<QString>(
                    backendcall::upload(&engine.backend(), row.bucketName, row.filePathRemote, bytes, options),
                    uploadTimeout_);
                const QString url = engine.backend().publicUrl(row.bucketName, row.filePathRemote);
                co_await writeBackUrl(row.parentColumn, row.filePathLocal, row.parentId, url, row.parentTable);
                if (row.contentType.startsWith(QLatin1String("image/")))
                    mirror(url, bytes, QStringLiteral("mirror write failed (drain): "));
                // The queue row goes before the file: if deleting the row throws, the bytes are
                // still on disk for another try.
                co_await store.deleteFileUpload(row.id);
                deleteLocalFile(row.filePathLocal);
                debugLog(kUploadTag + QStringLiteral("uploaded ") + row.filePathRemote + QStringLiteral(" → ") + url);
            }
        } catch (...) {
            error = std::current_exception();
        }
        if (missing) {
            debugLog(kUploadTag + QStringLiteral("local file missing: ") + row.filePathLocal +
                     QStringLiteral(", removing from queue"));
            try {
                co_await store.deleteFileUpload(row.id);
            } catch (...) {
                debugLog(kUploadTag + QStringLiteral("failed ") + row.filePathRemote + QStringLiteral(": ") +
                         errorText(std::current_exception()));
            }
            continue;
        }
        if (error) {
            debugLog(kUploadTag + QStringLiteral("failed ") + row.filePathRemote + QStringLiteral(": ") +
                     errorText(error));
            try {
                co_await store.setFileUploadStatus(row.id, QStringLiteral("failed"));
                co_await store.incrementFileRetries(row.id);
            } catch (...) {
                debugLog(kUploadTag + QStringLiteral("failure not recorded for ") + row.filePathRemote +
                         QStringLiteral(": ") + errorText(std::current_exception()));
            }
        }
        refreshCountsDetached();
        // Once the connection is gone the remaining rows are left alone. Going on could cost each
        // of them a retry and a full timeout: five rows at the default 60 seconds would take five
        // minutes.
        if (engine.connectivity() != ConnectivityState::online) break;
    }
}

QCoro::Task<void> FileUploadService::writeBackUrl(QString parentColumn, QString localPath, QString parentId,
                                                  QString url, QString parentTable) {
    if (parentTable == u"invoice_settings") {
        if (!settingsWriteBack_) {
            debugLog(kUploadTag + QStringLiteral("no settings write-back for ") + parentColumn);
            co_return;
        }
        try {
            co_await settingsWriteBack_(parentTable, parentColumn, localPath, url);
        } catch (...) {
            debugLog(kUploadTag + QStringLiteral("settings write-back failed: ") + errorText(std::current_exception()));
        }
        co_return;
    }
    // Table and column names are joined into the SQL text, since "?" can bind values only. This
    // check and the next decide which names may reach the statements below.
    if (!isFileParentTable(parentTable)) {
        debugLog(kUploadTag + QStringLiteral("rejected invalid table name: ") + parentTable);
        co_return;
    }
    if (!isSafeIdentifier(parentColumn)) {
        debugLog(kUploadTag + QStringLiteral("rejected invalid column name: ") + parentColumn);
        co_return;
    }
    SyncEngine& engine = SyncEngine::instance();
    AppDatabase& db = engine.database();
    try {
        const SqlResult r =
            co_await sqlcall::select(db,
                                     QStringLiteral("SELECT ") + parentColumn + QStringLiteral(", updated_at FROM ") +
                                         parentTable + QStringLiteral(" WHERE id = ?"),
                                     parentId);
        if (r.isEmpty()) co_return;
        const QString current = r.at(0, 0).toText();
        // Read together with the column, before the UPDATE overwrites it; it goes into the payload
        // as the version this change was based on.
        const SqlValue previous = r.at(0, 1);
        // The column may hold a single path or the text of a JSON array; the leading bracket tells
        // them apart. In an array only the matching text is replaced and the other entries stay.
        const bool isList = current.startsWith(QLatin1Char('['));
        QString next;
        if (isList) {
            next = current;
            next.replace(localPath, url);
            // Inside JSON text a backslash is written twice, so C:\pics\a.png appears as
            // C:\\pics\\a.png and the plain replacement above misses it. A path without
            // backslashes looks the same in both forms.
            QString escaped = localPath;
            escaped.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
            next.replace(escaped, url);
        } else {
            // The attachment may have been changed or removed since it was queued. The newer value
            // wins, and no UPDATE is queued.
            if (current != localPath && !current.contains(localPath)) {
                debugLog(kUploadTag + QStringLiteral("parent column no longer contains local path, skipping update"));
                co_return;
            }
            next = url;
        }
        const QString now = nowUtcIso();
        // is_synced = 0 marks the row as changed here, which InitialSync checks before a pull
        // overwrites it. The row and the payload get the same time, so they name the same version.
        co_await sqlcall::execute(db,
                                  QStringLiteral("UPDATE ") + parentTable + QStringLiteral(" SET ") + parentColumn +
                                      QStringLiteral(" = ?, updated_at = ?, is_synced = 0 WHERE id = ?"),
                                  next, now, parentId);
        // A list is sent as a real JSON array, not as a string holding one: the text ["u1","u2"]
        // becomes an array of two elements. A single URL, or text that does not parse, goes out as
        // a plain string.
        Json value = next.toStdString();
        if (isList) {
            try {
                const Json decoded = Json::parse(next.toStdString());
                if (decoded.is_array()) value = decoded;
            } catch (const std::exception& e) {
                debugLog(kUploadTag + QStringLiteral("payload decode failed, sending raw: ") +
                         QString::fromUtf8(e.what()));
            }
        }
        Json payload = Json::object();
        payload[parentColumn.toStdString()] = value;
        payload["updated_at"] = now.toStdString();
        if (!previous.isNull()) payload["expected_updated_at"] = previous.toText().toStdString();
        const QString user = engine.currentUserId().value_or(QString());
        co_await OfflineQueue::instance().enqueue(QStringLiteral("UPDATE"), payload, parentId, parentTable, user);
    } catch (...) {
        debugLog(kUploadTag + QStringLiteral("parent record update error for ") + parentTable + QLatin1Char('/') +
                 parentId + QStringLiteral(": ") + errorText(std::current_exception()));
    }
}

}  // namespace qw
