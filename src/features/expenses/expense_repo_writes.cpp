// The writes of the expense repository: create, update, the delete that
// keeps shared files, history entries, the series stop, attachments and the
// queue operations they leave behind.
#include "backend/supabase_call.h"
#include "core/async.h"
#include "core/log.h"
#include "core/timestamps.h"
#include "core/translations.h"
#include "features/expenses/expense_repo.h"
#include "features/records/record_writes.h"
#include "features/records/remote_insert.h"
#include "features/sync/apply_conflict_changes.h"
#include "sync/backend_calls.h"
#include "sync/conflicts/conflict_baseline.h"
#include "sync/file_upload_service.h"
#include "sync/offline_queue.h"
#include "sync/sync_engine.h"

#include <QUuid>
#include <stdexcept>

namespace qw {

namespace {

const QString kExpenseTag = QStringLiteral("[ExpenseRepo] ");
// Uploads and removals both go to this bucket, and expenseStorageObject looks for the same name as
// a path segment of a URL.
const QString kBucket = QStringLiteral("expense-files");

QString newExpenseUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Gives none for a reply that is not an object, lacks the key or holds something other than text
// there, such as null, so the caller can keep its own value instead of throwing.
std::optional<QString> replyText(const Json& row, const char* key) {
    if (!row.is_object() || !row.contains(key) || !row[key].is_string()) return std::nullopt;
    return QString::fromStdString(row[key].get<std::string>());
}

}  // namespace

// The registered call passes neither a form baseline nor dropped files, so updateExpense works
// from the stored row alone and removes no attachment.
void ExpenseRepo::registerConflictUpdate(ExpenseRepo repo) {
    setConflictUpdateOf(
        QStringLiteral("expenses"), std::move(repo),
        [](const ExpenseRepo& r, const QString& id, Json& changes) { return r.updateExpense(id, changes); });
}

// With nobody signed in the operation is queued under an empty user rather than refused; the
// writes here that need a user check for one before they call this.
QCoro::Task<void> ExpenseRepo::enqueue(QString operation, QString id, Json payload, bool wake) const {
    const QString user = currentUserId().value_or(QString());
    QCoro::Task<void> queued =
        offlineQueue().enqueue(operation, std::move(payload), id, QStringLiteral("expenses"), user, wake);
    co_await std::move(queued);
}

// The local row, the remote insert and the queued INSERT all use the one map built here, so the id
// returned is the same whichever way the row reaches the backend.
QCoro::Task<QString> ExpenseRepo::insertExpense(Json map) const {
    const std::optional<QString> user = currentUserId();
    if (!user) throw std::runtime_error("Not authenticated");
    const QString id = newExpenseUuid();
    const QString now = nowUtcIso();
    // An array or a plain text cannot take the string keys set below, so anything but an object
    // starts over as an empty one.
    if (!map.is_object()) map = Json::object();
    map["id"] = id.toStdString();
    map["user_id"] = user->toStdString();
    map["user_email"] = currentUserEmailOf(client()).value_or(QString()).toStdString();
    const QString title = map.contains("title") && map["title"].is_string()
                              ? QString::fromStdString(map["title"].get<std::string>())
                              : QString();
    // A lower-case copy of the title: "Office Rent" is stored as "office rent". A missing or
    // non-text title gives an empty text.
    map["search_title"] = title.toLower().toStdString();
    map["created_at"] = now.toStdString();
    map["updated_at"] = now.toStdString();

    ExpensesDao& dao = database().dao<ExpensesDao>();
    // The local write comes first: if it throws, nothing has been sent or queued, and once it is
    // done a failed send still leaves the expense on the device.
    QCoro::Task<void> local = dao.upsert(ExpensesTableCompanion::fromMap(map, false));
    co_await std::move(local);
    QCoro::Task<bool> sent = insertRemotelyAndMarkSent<ExpensesTableCompanion>(
        isOnline(), client(), dao, QStringLiteral("expenses"), map,
        kExpenseTag + QStringLiteral("Remote insert failed, enqueuing: "));
    const bool sentNow = co_await std::move(sent);
    if (!sentNow) {
        QCoro::Task<void> queued = enqueue(QStringLiteral("INSERT"), id, map);
        co_await std::move(queued);
    }
    co_return id;
}

// Writes the change locally as unsent, then tries the backend, and ends in one of two ways: the
// row is marked sent, or an UPDATE is queued with the baseline for a later conflict check.
QCoro::Task<void> ExpenseRepo::updateExpense(QString id, Json changes, std::optional<Expense> formBaseline,
                                             QStringList droppedFiles) const {
    const std::optional<QString> signedIn = currentUserId();
    if (!signedIn) co_return;
    if (!changes.is_object()) changes = Json::object();
    // The search title is touched only when the title is among the changes; otherwise the stored
    // one still fits. A title set to null empties it.
    if (changes.contains("title")) {
        const QString title =
            changes["title"].is_string() ? QString::fromStdString(changes["title"].get<std::string>()) : QString();
        changes["search_title"] = title.toLower().toStdString();
    }
    changes["updated_at"] = nowUtcIso().toStdString();

    ExpensesDao& dao = database().dao<ExpensesDao>();
    QCoro::Task<std::optional<ExpensesTableData>> read = dao.getById(*signedIn, id);
    const std::optional<ExpensesTableData> stored = co_await std::move(read);
    if (!stored) co_return;

    // The baseline has to be taken before the upsert below: `current` and the stored time describe
    // the row as it was before this edit, which is what a conflict is judged against.
    const Json current = Expense::fromRow(*stored).toJson();
    std::optional<Json> formRow;
    if (formBaseline) formRow = formBaseline->toJson();
    const std::optional<Json> base =
        prepareConflictUpdate(QStringLiteral("expenses"), formRow, current, stored->updatedAt, changes);

    // Unsent until the backend answers with the row: a crash or a lost
    // answer must not leave an edit marked sent that never arrived.
    QCoro::Task<void> local = dao.upsert(ExpensesTableCompanion::fromRowWithChanges(*stored, changes, false));
    co_await std::move(local);

    if (isOnline()) {
        // The second local write is covered too: if it throws after the backend has accepted the
        // change, the update is queued and the row stays unsent.
        try {
            QCoro::Task<Json> remote = supabaseCall<Json>(
                backendcall::update(client(), QStringLiteral("expenses"), changes, QStringLiteral("id"), id));
            const Json answer = co_await std::move(remote);
            // No row back: the backend does not hold the expense (its insert
            // still waits in the queue), so the change has to wait as well.
            if (!answer.is_array() || answer.empty())
                throw std::runtime_error("the backend has no row of this expense");
            // The backend's own time replaces the local one when it gives one: sent with 10:00:00
            // and answered with 10:00:02, the row keeps 10:00:02. `changes` itself stays as it
            // was, because the queue path below still needs it.
            Json adopted = changes;
            if (const std::optional<QString> stamp = replyText(answer[0], "updated_at"))
                adopted["updated_at"] = stamp->toStdString();
            QCoro::Task<void> synced = dao.upsert(ExpensesTableCompanion::fromRowWithChanges(*stored, adopted, true));
            co_await std::move(synced);
            // Reached only after the backend has answered with the row, so no file goes while the
            // backend may still name it. A failed removal is logged in deleteStorageFile and does
            // not send the update to the queue.
            for (const QString& url : droppedFiles) {
                QCoro::Task<void> removed = deleteStorageFile(url);
                co_await std::move(removed);
            }
            co_return;
        } catch (...) {
            debugLog(kExpenseTag + QStringLiteral("Remote update failed, enqueuing: ") +
                     errorText(std::current_exception()));
        }
    }
    // Both the offline case and the catch above arrive here; C++ does not allow co_await inside a
    // catch handler, so the handler only logs and falls through.
    QCoro::Task<void> queued =
        enqueue(QStringLiteral("UPDATE"), id, withDroppedFiles(attachConflictBaseline(changes, base), droppedFiles));
    co_await std::move(queued);
}

// Works from any member, since the series id is taken from the expense itself. Each row goes
// through updateExpense and so is sent or queued on its own; if one throws, the rows before it
// stay changed and the rest are not reached.
QCoro::Task<void> ExpenseRepo::stopRecurringSeries(QString expenseId) const {
    const std::optional<QString> user = currentUserId();
    if (!user) co_return;
    QCoro::Task<std::optional<Expense>> read = getExpense(expenseId);
    const std::optional<Expense> expense = co_await std::move(read);
    if (!expense) co_return;
    QCoro::Task<std::vector<ExpensesTableData>> members =
        database().dao<ExpensesDao>().recurringSeriesRows(*user, expense->seriesId());
    const std::vector<ExpensesTableData> rows = co_await std::move(members);
    for (const ExpensesTableData& row : rows) {
        Json changes = Json::object();
        changes["is_recurring"] = false;
        // An explicit null clears the frequency; leaving the key out would keep the stored one.
        changes["recurring_frequency"] = nullptr;
        QCoro::Task<void> update = updateExpense(row.id, changes);
        co_await std::move(update);
    }
}

// The local day is turned into two UTC texts for the query. At UTC+3, a date on 10 May gives 9 May
// 21:00 and 10 May 21:00 in UTC.
QCoro::Task<bool> ExpenseRepo::hasRecurringChildOnDate(QString seriesId, Instant date) const {
    const std::optional<QString> user = currentUserId();
    if (!user) co_return false;
    const QDate day = date.toLocal().date();
    // The next calendar day is taken instead of adding 24 hours, because a day on which the clocks
    // change lasts 23 or 25 hours. Month ends work as well: 31 January gives 1 February.
    const QDate next = day.addDays(1);
    const QString from = toUtcIso(Instant::local(day.year(), day.month(), day.day()));
    const QString to = toUtcIso(Instant::local(next.year(), next.month(), next.day()));
    QCoro::Task<bool> check = database().dao<ExpensesDao>().hasSeriesChildBetween(*user, seriesId, from, to);
    co_return co_await std::move(check);
}

QCoro::Task<bool> ExpenseRepo::isFileSharedWithOtherExpense(QString address, QString expenseId, QString userId) const {
    try {
        QCoro::Task<bool> check = database().dao<ExpensesDao>().namesFileElsewhere(userId, expenseId, address);
        const bool shared = co_await std::move(check);
        co_return shared;
    } catch (...) {
        debugLog(QStringLiteral("[Expense] paylaşım kontrolü düştü, dosya korunuyor: ") +
                 errorText(std::current_exception()));
    }
    co_return true;
}

// The order matters: the series is stopped while its first expense is still live, and the shared
// files are sorted out before the delete, because the queued payload carries the finished list.
QCoro::Task<void> ExpenseRepo::deleteExpense(QString id) const {
    const std::optional<QString> signedIn = currentUserId();
    if (!signedIn) throw std::runtime_error("Not authenticated");
    const QString userId = *signedIn;

    QCoro::Task<std::optional<Expense>> read = getExpense(id);
    const std::optional<Expense> expense = co_await std::move(read);
    // Only the first expense of a series has no parent, whether absent or empty. Deleting a later
    // payment leaves the series running.
    if (expense && expense->isRecurring && (!expense->parentRecurringId || expense->parentRecurringId->isEmpty())) {
        // A failure to stop the series is logged and the delete goes on.
        try {
            QCoro::Task<void> stop = stopRecurringSeries(id);
            co_await std::move(stop);
        } catch (...) {
            debugLog(kExpenseTag + QStringLiteral("seri durdurulamadı: ") + errorText(std::current_exception()));
        }
    }

    Json urls = Json::array();
    // If the expense is not found, the list stays empty and the delete is still carried out with
    // its history cleanup.
    if (expense) {
        // With photos A and B, where another expense also names B, only A enters storage_urls. A
        // check that fails counts as shared, so that file is left out as well.
        for (const QString& address : expense->imageUrls + expense->pdfUrls) {
            if (address.isEmpty()) continue;
            QCoro::Task<bool> check = isFileSharedWithOtherExpense(address, id, userId);
            const bool shared = co_await std::move(check);
            if (shared) {
                debugLog(QStringLiteral("[Expense] ") + address +
                         QStringLiteral(" başka kayıtta da var, dosya silinmiyor"));
                continue;
            }
            urls.push_back(address.toStdString());
        }
    }
    Json cleanup = Json::object();
    cleanup["table"] = "expense_history";
    cleanup["column"] = "expense_id";
    Json payload = Json::object();
    payload["storage_urls"] = urls;
    payload["history_cleanup"] = cleanup;

    QCoro::Task<void> deleted =
        deleteRecordAndPush<ExpensesDao>(*this, database(), &ExpensesDao::markDeleted, QStringLiteral("expenses"), id,
                                         userId, payload, QStringLiteral("ExpenseRepo"));
    co_await std::move(deleted);
}

QCoro::Task<void> ExpenseRepo::addHistory(Json details, QString expenseId, QString type,
                                          std::optional<QString> note) const {
    const std::optional<QString> user = currentUserId();
    if (!user) co_return;
    // Details that are not an object are passed on as null.
    Json entry =
        historyEntryMap(client(), "expense_id", expenseId, *user, type, note, details.is_object() ? details : Json());
    // Nobody named: the author in the user's language.
    entry["user_name"] = historyUserName(client(), tr(QStringLiteral("common.app_user"))).toStdString();
    // The id comes from the entry itself, so the row and a queued insert name the same history
    // entry.
    const QString entryId = QString::fromStdString(entry["id"].get<std::string>());
    QCoro::Task<void> written = writeNewRow<ExpenseHistoryTableCompanion>(
        client(), *this, database().dao<ExpenseHistoryDao>(), QStringLiteral("expense_history"), entry, entryId, *user,
        kExpenseTag + QStringLiteral("Remote history insert failed, enqueuing: "));
    co_await std::move(written);
}

// The object path is the user's id and the file name, such as "u1/a.jpg". Without an expense id
// the parent is an empty text, which marks the upload as one discardUpload may take back.
QCoro::Task<QString> ExpenseRepo::uploadExpenseFile(QString fileName, QByteArray bytes, QString contentType,
                                                    QString column, std::optional<QString> expenseId) const {
    const std::optional<QString> user = currentUserId();
    if (!user) throw std::runtime_error("Not authenticated");
    QCoro::Task<QString> stored =
        FileUploadService::instance().upload(kBucket, bytes, contentType, column, expenseId.value_or(QString()),
                                             QStringLiteral("expenses"), *user + QLatin1Char('/') + fileName);
    co_return co_await std::move(stored);
}

// The shared removal step, which lets errors through: deleteStorageFile catches them,
// discardUpload passes them to its caller. An address with no object in the bucket ends here
// without a backend call.
QCoro::Task<void> ExpenseRepo::removeStoredObject(QString url) const {
    const std::optional<QString> object = expenseStorageObject(url);
    if (!object) co_return;
    QCoro::Task<Json> removed = supabaseCall<Json>(backendcall::removeObjects(client(), kBucket, QStringList{*object}));
    co_await std::move(removed);
}

QCoro::Task<void> ExpenseRepo::deleteStorageFile(QString url) const {
    try {
        QCoro::Task<void> removed = removeStoredObject(std::move(url));
        co_await std::move(removed);
    } catch (...) {
        debugLog(QStringLiteral("ExpenseRepo storage delete error: ") + errorText(std::current_exception()));
    }
}

// `localPath` is the address uploadExpenseFile gave while the upload was waiting; it finds the
// queue row to link.
QCoro::Task<void> ExpenseRepo::fixUploadQueueParentId(QString localPath, QString expenseId) const {
    QCoro::Task<void> link =
        linkQueuedUpload(localPath, expenseId, kExpenseTag + QStringLiteral("fixUploadQueueParentId error: "));
    co_await std::move(link);
}

// An address starting with "http" is a stored object; anything else is taken as the local path of
// a queued upload.
QCoro::Task<void> ExpenseRepo::discardUpload(QString address) const {
    if (address.startsWith(QLatin1String("http"))) {
        QCoro::Task<void> removed = removeStoredObject(address);
        co_await std::move(removed);
        co_return;
    }
    try {
        // The empty parent is part of the condition, so an upload already linked to an expense
        // stays in the queue.
        QCoro::Task<int> dropped = database().execute(
            QStringLiteral("DELETE FROM file_upload_queue WHERE file_path_local = ? AND parent_id = ''"), {address});
        const int rows = co_await std::move(dropped);
        // With no row deleted, the upload has a parent or is no longer queued, and the local copy
        // is left in place.
        if (rows > 0) FileUploadService::deleteLocalFile(address);
    } catch (...) {
        debugLog(kExpenseTag + QStringLiteral("queued upload not discarded: ") + errorText(std::current_exception()));
    }
}

}  // namespace qw
