// The writes of the invoice repository: create with the owner, company and
// settings snapshot, update with the closed-document refusal, the draft
// snapshot and the conflict base copy, the delete with the counter-sale stock
// reversal, history entries, the queue operations they leave behind, and the
// text of a value in a document's change log.
#include "backend/supabase_call.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/job.h"
#include "core/log.h"
#include "core/money.h"
#include "core/state_error.h"
#include "core/timestamps.h"
#include "core/translations.h"
#include "data/queries/invoices_dao.h"
#include "data/queries/job_payments_dao.h"
#include "features/inventory/inventory_repo.h"
#include "features/invoices/invoice_repo.h"
#include "features/records/remote_insert.h"
#include "features/sync/apply_conflict_changes.h"
#include "settings/settings_service.h"
#include "sync/backend_calls.h"
#include "sync/conflicts/conflict_baseline.h"
#include "sync/offline_queue.h"
#include "sync/sync_engine.h"
#include "ui/history/history_text.h"

#include <QSet>
#include <QUuid>
#include <cmath>
#include <memory>

namespace qw {

namespace {

const QString kTag = QStringLiteral("[InvoiceRepo] ");

QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// A missing key, a JSON null and a map that is not an object all give nullopt, so a caller needs
// one value_or to cover the three cases.
std::optional<QString> textAt(const Json& map, const char* key) {
    if (!map.is_object() || !map.contains(key) || map[key].is_null()) return std::nullopt;
    return textFormOf(map[key]);
}

// An absent value becomes an explicit JSON null instead of a left-out key, so the column is
// written as empty rather than skipped.
Json orNull(const std::optional<QString>& v) { return v ? Json(v->toStdString()) : Json(); }

// With the delete, the backend's history and payment rows of the document go too.
Json historyCleanupPayload() {
    // Each entry names a table and the column in it that holds the document's id. The list travels
    // as the payload of the queued DELETE, so a further table tied to invoices would be added
    // here.
    Json cleanup = Json::array();
    cleanup.push_back(Json{{"table", "invoice_history"}, {"column", "invoice_id"}});
    cleanup.push_back(Json{{"table", "job_payments"}, {"column", "invoice_id"}});
    Json payload = Json::object();
    payload["history_cleanup"] = cleanup;
    return payload;
}

// Trims but does not change case, so the caller has to lower the text first, as updateInvoice
// does: " Paid " becomes " paid " there and matches "paid" here.
bool isClosedStatus(const QString& status) {
    static const QSet<QString> closed = {QStringLiteral("paid"), QStringLiteral("cancelled"),
                                         QStringLiteral("refunded")};
    return closed.contains(status.trimmed());
}

// The correction of a closed document's payment method: no other column changes.
bool changesOnlyPaymentMethod(const Json& changes) {
    // The two timestamp keys are let through because updateInvoice puts them into the changes
    // before it asks. {payment_method, updated_at} gives true, {updated_at} alone gives false
    // since no method was seen, and one further key such as a note gives false at once.
    bool method = false;
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.key() == "payment_method")
            method = true;
        else if (it.key() != "updated_at" && it.key() != "expected_updated_at")
            return false;
    }
    return method;
}

// Either mark is enough: the receipt type or the "__pos__" text in the internal notes. Changing
// that text would cut such documents off from the stock reversal.
bool isCounterSale(const Invoice& d) {
    return d.documentType == QLatin1String("receipt") || d.internalNotes == QLatin1String("__pos__");
}

// One stock movement of a deleted counter-sale document.
struct StockReversal {
    QString itemId;
    // Positive in both directions; deleteInTransaction puts the minus sign on when the goods go
    // out.
    qint64 quantity = 0;  // returned (restock) or wanted back out (refund)
    bool restock = true;
    // Read for a restock only. Moves that take goods out carry 0 here and pass no cost on.
    double unitCost = 0;
    QString note;
};

// Handed by value from coroutine to coroutine, so each frame owns its copy across suspensions. The
// copies share one InventoryRepo through the shared pointer, while repo is a plain pointer: the
// InvoiceRepo has to stay alive until the delete has been awaited.
struct DeletePlan {
    const InvoiceRepo* repo = nullptr;
    std::shared_ptr<InventoryRepo> stock;
    QString id;
    QString userId;
    QString time;
    std::vector<StockReversal> moves;
};

// Writes the stock moves, the removal of the payments, the deletion mark and the queue entry, in
// that order and on the same transaction. A failed stock move is logged and passed over; an
// exception from a later step leaves the coroutine and reaches the transaction.
QCoro::Task<void> deleteInTransaction(Transaction& tx, DeletePlan plan) {
    for (const StockReversal& m : plan.moves) {
        // The try sits inside the loop, so one item that cannot be moved holds up neither the
        // other items nor the delete itself.
        try {
            Json extra = Json::object();
            extra["note"] = m.note.toStdString();
            if (m.restock) {
                // A restock of 3 is sent as +3 with "add" and with the cost price noted when the
                // plan was made. Passing &tx puts the change into the delete's transaction instead
                // of one of its own.
                QCoro::Task<StockChange> back = plan.stock->applyStockChange(
                    m.itemId, m.quantity, QStringLiteral("add"), extra, false, m.unitCost, std::nullopt, &tx);
                co_await std::move(back);
            } else {
                // The plan holds a positive count, so taking 2 out is sent as -2 with "remove".
                // Dropping the sign would add the goods a second time.
                QCoro::Task<StockChange> out = plan.stock->applyStockChange(
                    m.itemId, -m.quantity, QStringLiteral("remove"), extra, false, std::nullopt, std::nullopt, &tx);
                co_await std::move(out);
            }
        } catch (...) {
            debugLog(kTag +
                     (m.restock ? QStringLiteral("stok geri verilemedi ") : QStringLiteral("iade stoğu düşülemedi ")) +
                     m.itemId + QStringLiteral(": ") + errorText(std::current_exception()));
        }
    }
    AppDatabase& db = tx.database();
    // The local payment rows go here; the backend's rows are covered by the cleanup list in the
    // queued payload.
    if (!plan.id.isEmpty()) {
        QCoro::Task<int> payments = JobPaymentsDao(db, &tx).deleteForInvoice(plan.userId, plan.id);
        const int removed = co_await std::move(payments);
        if (removed > 0)
            debugLog(kTag + plan.id + QStringLiteral(": ") + QString::number(removed) +
                     QStringLiteral(" öksüz tahsilat satırı silindi"));
    }
    QCoro::Task<int> mark = InvoicesDao(db, &tx).softDelete(plan.id, plan.userId, plan.time);
    co_await std::move(mark);
    // Queued through tx, so the deletion mark and the operation that tells the backend belong to
    // one transaction. Queued separately, a crash in between could leave a document deleted here
    // that the backend never hears about.
    QCoro::Task<void> queued = OfflineQueue::enqueueIn(tx, QStringLiteral("DELETE"), historyCleanupPayload(), plan.id,
                                                       QStringLiteral("invoices"), plan.userId);
    co_await std::move(queued);
}

// Under the items' locks: a refund takes out at most what is in stock now,
// then everything is written in one transaction.
QCoro::Task<void> deleteUnderLocks(DeletePlan plan) {
    // Stock is read here rather than while planning, because it could still change until the locks
    // were held. With 5 wanted and 3 in stock the move becomes 3; with 0 in stock, or with the
    // item gone, it is dropped. Restocks pass through unchanged.
    std::vector<StockReversal> resolved;
    for (StockReversal m : plan.moves) {
        if (!m.restock) {
            QCoro::Task<std::optional<InventoryItem>> read = plan.stock->getItemById(m.itemId);
            const std::optional<InventoryItem> item = co_await std::move(read);
            if (!item) continue;
            m.quantity = std::min(m.quantity, item->quantity);
            if (m.quantity < 1) continue;
        }
        resolved.push_back(m);
    }
    plan.moves = std::move(resolved);
    // The lambda is no coroutine itself: it copies the plan into the frame of deleteInTransaction,
    // so nothing there depends on the lambda's captures.
    QCoro::Task<void> written =
        plan.repo->database().transaction([plan](Transaction& tx) { return deleteInTransaction(tx, plan); });
    co_await std::move(written);
}

// What a deleted counter-sale document gives back to stock (or takes out again).
QCoro::Task<std::vector<StockReversal>> stockReversalOf(const InvoiceRepo& repo, Invoice document) {
    // An empty result means that the delete leaves stock alone. This function only plans: it reads
    // documents and items and writes nothing.
    std::vector<StockReversal> moves;
    bool takesPart = isCounterSale(document);
    // A credit note carries no counter-sale mark of its own here, so the document it credits
    // decides. If that one cannot be found, the note takes no part.
    if (!takesPart && document.documentType == QLatin1String("credit_note") && document.creditNoteOf &&
        !document.creditNoteOf->isEmpty()) {
        QCoro::Task<std::optional<Invoice>> read = repo.getInvoice(*document.creditNoteOf);
        const std::optional<Invoice> credited = co_await std::move(read);
        takesPart = credited && isCounterSale(*credited);
    }
    if (!takesPart) co_return moves;

    InventoryRepo stock(repo.deps());
    const QString status = document.status.toLower();
    if (status == QLatin1String("cancelled")) co_return moves;
    // The sign of the total picks the direction. A sale of 40 with a line of 2 pieces puts 2 back;
    // a refund of -40 that had restocked 2 takes those 2 out again. A total of 0 counts as a sale.
    if (document.total >= 0) {
        // A pending sale never took its stock out.
        if (status == QLatin1String("pending")) co_return moves;
        const QString note = documentStockNote(QStringLiteral("pos.stock_restored_delete"), document.invoiceNo);
        for (const InvoiceLineItem& line : document.lineItems) {
            // Stock is counted in whole pieces, with halves rounded away from zero: 2.5 becomes 3,
            // while 0.4 becomes 0 and the line is skipped. Lines without an item id are skipped as
            // well.
            const qint64 quantity = qint64(std::llround(line.quantity));
            if (line.id.isEmpty() || quantity <= 0) continue;
            // The item is read for its present cost price, which goes along with the restock. A
            // line whose item is not found gives no move.
            QCoro::Task<std::optional<InventoryItem>> read = stock.getItemById(line.id);
            const std::optional<InventoryItem> item = co_await std::move(read);
            if (!item) continue;
            moves.push_back({line.id, quantity, true, item->costPrice, note});
        }
    } else {
        const QString note = documentStockNote(QStringLiteral("pos.stock_rededucted_delete"), document.invoiceNo);
        // The refund's own record of what went back is used, not its lines, since only goods that
        // were restocked can be taken out again. The limit by present stock comes later, in
        // deleteUnderLocks.
        for (auto it = document.refundRestock.cbegin(); it != document.refundRestock.cend(); ++it) {
            if (it.key().isEmpty() || *it <= 0) continue;
            moves.push_back({it.key(), *it, false, 0, note});
        }
    }
    co_return moves;
}

}  // namespace

// The handler keeps its own copy of the repository. Changes applied for a conflict therefore run
// through updateInvoice, with its closed-document check, local write and queueing, and with no
// form baseline passed.
void InvoiceRepo::registerConflictUpdate(InvoiceRepo repo) {
    setConflictUpdateOf(
        QStringLiteral("invoices"), std::move(repo),
        [](const InvoiceRepo& r, const QString& id, Json& changes) { return r.updateInvoice(id, changes); });
}

// The owner is given by the caller instead of being read from the session: an update passes the
// stored row's user. An empty owner is refused before anything is queued.
QCoro::Task<void> InvoiceRepo::enqueueSync(QString operation, QString recordId, Json payload, QString ownerId,
                                           bool wake) const {
    if (ownerId.isEmpty()) throw StateError(QStringLiteral("Not authenticated"));
    QCoro::Task<void> queued =
        offlineQueue().enqueue(operation, std::move(payload), recordId, QStringLiteral("invoices"), ownerId, wake);
    co_await std::move(queued);
}

QCoro::Task<void> InvoiceRepo::enqueueHistoryInsert(QString historyId, Json entry) const {
    // The owner is copied out of the entry first, because the entry is moved into the queue call
    // below.
    const QString owner = textAt(entry, "user_id").value_or(QString());
    if (owner.isEmpty()) throw StateError(QStringLiteral("Not authenticated"));
    QCoro::Task<void> queued = offlineQueue().enqueue(QStringLiteral("INSERT"), std::move(entry), historyId,
                                                      QStringLiteral("invoice_history"), owner, true);
    co_await std::move(queued);
}

// Gives the invoice settings, the document language and the status as one JSON text. A failure is
// logged and gives nullopt, on which create and update save without touching document_snapshot, so
// unreadable settings do not block a save.
std::optional<QString> InvoiceRepo::documentSnapshot(const QString& status) const {
    try {
        Json snapshot = settings().invoiceSettings().toJson();
        snapshot["document_language"] = settings().invoiceLanguage().toStdString();
        // Holds the status the text was made under, such as "draft" or "sent", not a point in
        // time.
        snapshot["frozen_at"] = status.toStdString();
        return QString::fromStdString(snapshot.dump());
    } catch (...) {
        debugLog(kTag + QStringLiteral("snapshot üretilemedi: ") + errorText(std::current_exception()));
    }
    return std::nullopt;
}

// A given userId wins over the session's user; with neither, user_id stays as it was. The e-mail
// is taken from the session in either case and is empty when there is none.
void InvoiceRepo::stampOwnerAndCompany(Json& values, std::optional<QString> userId) const {
    if (!values.is_object()) values = Json::object();
    const std::optional<QString> owner = userId ? userId : currentUserId();
    if (owner) values["user_id"] = owner->toStdString();
    values["user_email"] = currentUserEmailOf(client()).value_or(QString()).toStdString();
    try {
        const InvoiceSettings s = settings().invoiceSettings();
        // Collected in an object of its own and copied over at the end, so an exception while
        // reading the settings leaves the old company columns whole instead of half replaced.
        Json company = Json::object();
        company["company_name"] = s.companyName.toStdString();
        company["company_address"] = s.companyAddressLines().toStdString();
        company["company_email"] = s.email.toStdString();
        company["company_phone"] = s.phone.toStdString();
        company["company_tax_id"] = s.taxIdNumber.toStdString();
        for (auto it = company.begin(); it != company.end(); ++it) values[it.key()] = it.value();
    } catch (...) {
        debugLog(kTag + QStringLiteral("company columns left as they were: ") + errorText(std::current_exception()));
    }
}

// Saves locally first and then tries the backend; whatever was not sent is queued. The id is made
// here, so the local row, the remote insert and a queued one all name the same document, and an id
// or creation time in the given values is overwritten.
QCoro::Task<QString> InvoiceRepo::createInvoice(Json values) const {
    const std::optional<QString> user = currentUserId();
    if (!user) throw StateError(QStringLiteral("Not authenticated"));
    if (!values.is_object()) values = Json::object();
    const QString id = newUuid();
    const QString now = nowUtcIso();
    values["id"] = id.toStdString();
    values["created_at"] = now.toStdString();
    values["updated_at"] = now.toStdString();
    stampOwnerAndCompany(values);
    // A missing status counts as draft for the snapshot only; the values themselves are not given
    // one.
    const QString status = textAt(values, "status").value_or(QStringLiteral("draft")).toLower();
    if (const std::optional<QString> snapshot = documentSnapshot(status))
        values["document_snapshot"] = snapshot->toStdString();

    InvoicesDao& dao = database().dao<InvoicesDao>();
    // The false marks the row as not yet synced, which holds until the remote insert has
    // succeeded.
    QCoro::Task<qint64> local = dao.upsert(InvoicesTableCompanion::fromMap(values, false));
    co_await std::move(local);
    QCoro::Task<bool> sent =
        insertRemotelyAndMarkSent<InvoicesTableCompanion>(isOnline(), client(), dao, QStringLiteral("invoices"), values,
                                                          kTag + QStringLiteral("Remote insert failed, enqueuing: "));
    const bool sentNow = co_await std::move(sent);
    if (!sentNow) {
        QCoro::Task<void> queued =
            enqueueSync(QStringLiteral("INSERT"), id, values, textAt(values, "user_id").value_or(QString()));
        co_await std::move(queued);
    }
    co_return id;
}

// Without a user or a stored row this returns quietly, unlike create and delete, which throw when
// nobody is signed in. The stored row is read once and serves as conflict base, closed check and
// starting point of both local writes.
QCoro::Task<void> InvoiceRepo::updateInvoice(QString id, Json changes, std::optional<Json> formBaseline) const {
    if (!changes.is_object()) changes = Json::object();
    changes["updated_at"] = nowUtcIso().toStdString();
    const std::optional<QString> user = currentUserId();
    if (!user) co_return;
    InvoicesDao& dao = database().dao<InvoicesDao>();
    QCoro::Task<std::optional<InvoicesTableData>> read = dao.findById(*user, id);
    const std::optional<InvoicesTableData> row = co_await std::move(read);
    if (!row) co_return;

    // The values before the edit, taken ahead of the local write. The baseline of the form wins,
    // as it shows what the user had in view; without one, the base is built from this row.
    const Json current = fromRow(*row).toMap();
    const ConflictBaseline conflict =
        buildFormConflictBaseline(QStringLiteral("invoices"), formBaseline, current, changes);
    const std::optional<Json> base =
        conflict.baseline ? conflict.baseline : buildConflictBaseline(QStringLiteral("invoices"), current, changes);
    // Tells the backend which version the edit started from. Without a stamp from the form it is
    // the stored row's, or null if that row has none.
    if (conflict.expectedUpdatedAt)
        changes["expected_updated_at"] = conflict.expectedUpdatedAt->toStdString();
    else
        changes["expected_updated_at"] = orNull(row->updatedAt);

    const QString storedStatus = row->status.toLower();
    // On a paid invoice a changed note is refused, while a change that carries a status or
    // corrects just the payment method passes. The check stands before the local write, so a
    // refused edit leaves the row untouched.
    if (isClosedStatus(storedStatus) && !changes.contains("status") && !changesOnlyPaymentMethod(changes))
        throw StateError(QStringLiteral("Cannot modify a ") + storedStatus + QStringLiteral(" invoice"));

    // A draft follows the settings at every save; the save that moves it on
    // freezes them for good under its new status.
    if (storedStatus.trimmed() == QLatin1String("draft") && !changes.contains("document_snapshot")) {
        // For a draft being sent this gives "sent", and for a plain save it stays "draft". Once
        // the stored status is no longer draft the block is skipped, which is what keeps the
        // frozen text.
        const QString next = textAt(changes, "status").value_or(storedStatus).toLower();
        if (const std::optional<QString> snapshot = documentSnapshot(next))
            changes["document_snapshot"] = snapshot->toStdString();
    }

    // Unsynced until the backend has taken it: a call that never answers
    // must not leave an edit marked sent that nothing will send.
    QCoro::Task<qint64> local = dao.upsert(InvoicesTableCompanion::fromRowWithChanges(*row, changes, false));
    co_await std::move(local);

    bool accepted = false;
    if (isOnline()) {
        try {
            QCoro::Task<Json> remote = supabaseCall<Json>(
                backendcall::update(client(), QStringLiteral("invoices"), changes, QStringLiteral("id"), id));
            const Json answer = co_await std::move(remote);
            // The backend may answer with a list or a single object. An empty list becomes null,
            // has no updated_at and so counts as not accepted.
            const Json returned = answer.is_array() ? (answer.empty() ? Json() : answer[0]) : answer;
            // No row back: the backend has none to change yet (its insert is
            // still queued); the queued update joins it.
            if (const std::optional<QString> stamp = textAt(returned, "updated_at")) {
                accepted = true;
                Json adopted = changes;
                // The backend's stamp replaces the local one, so the next edit sends an
                // expected_updated_at that the backend recognises. The old row can serve as the
                // start again because adopted holds the whole edit.
                adopted["updated_at"] = stamp->toStdString();
                QCoro::Task<qint64> synced =
                    dao.upsert(InvoicesTableCompanion::fromRowWithChanges(*row, adopted, true));
                co_await std::move(synced);
            }
        } catch (...) {
            debugLog(kTag + QStringLiteral("Remote update failed, enqueuing: ") + errorText(std::current_exception()));
        }
    }
    if (!accepted) {
        // Reached when offline, after a failed call and when no row came back. The base goes into
        // the payload so that a conflict found at sync time can still be compared with what the
        // edit started from.
        QCoro::Task<void> queued =
            enqueueSync(QStringLiteral("UPDATE"), id, attachConflictBaseline(changes, base), row->userId);
        co_await std::move(queued);
    }
}

QCoro::Task<void> InvoiceRepo::deleteInvoice(QString id, bool restoreStock) const {
    const std::optional<QString> user = currentUserId();
    if (!user) throw StateError(QStringLiteral("Not authenticated"));
    InvoicesDao& dao = database().dao<InvoicesDao>();
    // Checked before anything is planned: an invoice that a credit note refers to is not deleted,
    // and the exception carries the note's number for the message.
    QCoro::Task<std::optional<InvoicesTableData>> credit = dao.creditNoteFor(*user, id);
    const std::optional<InvoicesTableData> creditNote = co_await std::move(credit);
    if (creditNote) throw InvoiceHasCreditNoteException(creditNote->invoiceNo);

    QCoro::Task<std::optional<Invoice>> read = getInvoice(id);
    const std::optional<Invoice> document = co_await std::move(read);
    // An unknown document is no error, so deleting it a second time does nothing.
    if (!document) co_return;

    DeletePlan plan;
    plan.repo = this;
    plan.stock = std::make_shared<InventoryRepo>(deps());
    plan.stock->setSyncEngine(&syncEngine());
    plan.id = id;
    plan.userId = *user;
    plan.time = nowUtcIso();
    // Without restoreStock the moves stay empty and no item is locked, but the rest of the delete
    // runs the same way.
    if (restoreStock) {
        QCoro::Task<std::vector<StockReversal>> planned = stockReversalOf(*this, *document);
        plan.moves = co_await std::move(planned);
    }
    QStringList itemIds;
    for (const StockReversal& m : plan.moves) itemIds << m.itemId;
    // The locks are taken before the transaction opens: a holder may need the database.
    QCoro::Task<void> locked = withStockLocks(itemIds, [plan]() { return deleteUnderLocks(plan); });
    // The DELETE waits for the next sync round, as it was queued.
    co_await std::move(locked);
}

// False means that nothing was changed: no user, no such row, or a status that may not become
// "sent". Errors from the update or the history entry are passed on as exceptions.
QCoro::Task<bool> InvoiceRepo::markSent(QString id) const {
    const std::optional<QString> user = currentUserId();
    if (!user) co_return false;
    QCoro::Task<std::optional<InvoicesTableData>> read = database().dao<InvoicesDao>().findById(*user, id);
    const std::optional<InvoicesTableData> row = co_await std::move(read);
    if (!row || !canChangeInvoiceStatus(row->status, QStringLiteral("sent"))) co_return false;
    Json changes = Json::object();
    changes["status"] = "sent";
    changes["sent_date"] = nowUtcIso().toStdString();
    // Going through updateInvoice also freezes the settings snapshot when a draft is sent. The
    // history entry follows afterwards, so a failed update leaves no record of a change that did
    // not happen; row still holds the old status for it.
    QCoro::Task<void> update = updateInvoice(id, changes);
    co_await std::move(update);
    QCoro::Task<void> history =
        addHistory(id, QStringLiteral("status_change"), std::nullopt, row->status, QStringLiteral("sent"));
    co_await std::move(history);
    co_return true;
}

// Same path as createInvoice: local row first, then the remote insert, then the queue. Without a
// user it returns quietly, so the action it records is not disturbed.
QCoro::Task<void> InvoiceRepo::addHistory(QString invoiceId, QString type, std::optional<QString> note,
                                          std::optional<QString> oldStatus, std::optional<QString> newStatus,
                                          Json details) const {
    const std::optional<QString> user = currentUserId();
    if (!user) co_return;
    const QString entryId = newUuid();
    const std::optional<QString> name = currentUserDisplayNameOf(client());
    Json entry = Json::object();
    entry["id"] = entryId.toStdString();
    entry["invoice_id"] = invoiceId.toStdString();
    entry["user_id"] = user->toStdString();
    entry["type"] = type.toStdString();
    entry["note"] = orNull(note);
    entry["old_status"] = orNull(oldStatus);
    entry["new_status"] = orNull(newStatus);
    // Only an object or a text is kept as details; a number, a list or a boolean is stored as
    // null.
    entry["details"] = details.is_object() || details.is_string() ? details : Json();
    // A name of blanks counts as missing and is replaced by the translated general user name.
    entry["user_name"] =
        (name && !name->trimmed().isEmpty() ? *name : tr(QStringLiteral("common.app_user"))).toStdString();
    entry["user_email"] = currentUserEmailOf(client()).value_or(QString()).toStdString();
    entry["created_at"] = nowUtcIso().toStdString();

    InvoiceHistoryDao& dao = database().dao<InvoiceHistoryDao>();
    QCoro::Task<void> local = dao.upsert(InvoiceHistoryTableCompanion::fromMap(entry, false));
    co_await std::move(local);
    QCoro::Task<bool> sent = insertRemotelyAndMarkSent<InvoiceHistoryTableCompanion>(
        isOnline(), client(), dao, QStringLiteral("invoice_history"), entry,
        kTag + QStringLiteral("Remote history insert failed, enqueuing: "));
    const bool sentNow = co_await std::move(sent);
    if (sentNow) co_return;
    // The entry's own id is the record id in the queue, so a later insert concerns the row already
    // stored here.
    QCoro::Task<void> queued = enqueueHistoryInsert(entryId, entry);
    co_await std::move(queued);
}

// Tries dates first, then text, booleans and numbers, and leaves lists and objects to the general
// text form. JSON null and the word "null" both come out empty.
QString formatInvoiceHistoryValue(const Json& value, const QString& field) {
    if (value.is_null()) return {};
    if (field == u"invoice_date" || field == u"due_date") {
        // A date that cannot be parsed falls through to the checks below, so its raw text is shown
        // instead of nothing.
        if (const std::optional<Instant> at = parseLocalDateTime(textFormOf(value))) return formatShortDate(*at);
    }
    if (value.is_string()) {
        const QString text = QString::fromStdString(value.get<std::string>());
        if (field == u"status" && !text.isEmpty())
            return translate(QStringLiteral("invoices.status_") + text.toLower());
        if (field == u"discount_type" && !text.isEmpty()) {
            // The stored word "percent" has its translation under "percentage"; other words are
            // used as they are. When translate hands the key back there is no translation, and the
            // stored word is shown rather than the key.
            const QString key =
                QStringLiteral("invoices.discount_type_") + (text == u"percent" ? QStringLiteral("percentage") : text);
            const QString label = translate(key);
            return label == key ? text : label;
        }
        return text == u"null" ? QString() : text;
    }
    if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.is_number()) {
        static const QSet<QString> money = {QStringLiteral("subtotal"), QStringLiteral("tax_amount"),
                                            QStringLiteral("discount"), QStringLiteral("total")};
        // Only these four fields get the currency format. Elsewhere a whole number stays plain and
        // a fraction gets two places: 7 gives "7" and 2.5 gives "2.50".
        if (money.contains(field)) return currentInvoiceSettings()->formatMoney(value.get<double>());
        if (value.is_number_integer()) return QString::number(value.get<qint64>());
        return QString::number(value.get<double>(), 'f', 2);
    }
    const QString text = textFormOf(value);
    return text == u"null" ? QString() : text;
}

}  // namespace qw
