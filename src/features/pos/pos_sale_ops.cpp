// A counter sale after the sale: void, restore, the delete of a live invoice, mark paid,
// the settling after a payment and the refund of chosen lines. Document, history rows,
// stock and payment rows move together, one write per step.
#include "core/errors.h"
#include "core/log.h"
#include "core/money.h"
#include "core/state_error.h"
#include "core/timestamps.h"
#include "data/queries/invoices_dao.h"
#include "features/documents/document_inputs.h"
#include "features/inventory/inventory_repo.h"
#include "features/invoices/invoice_detail_rules.h"
#include "features/invoices/invoice_repo.h"
#include "features/invoices/refund_flow.h"
#include "features/payments/payment_repo.h"
#include "features/pos/pos_sale.h"
#include "settings/settings_service.h"
#include "sync/sql_call.h"

#include <algorithm>
#include <cmath>

namespace qw {

namespace {

// Stock counts are integers while line quantities are doubles. llround goes to the nearest whole
// unit with halves away from zero, so 2.5 counts as 3, -2.5 as -3 and 0.4 as 0.
qint64 whole(double quantity) { return qint64(std::llround(quantity)); }

bool isCancelled(const Invoice& d) { return d.status.toLower() == QLatin1String("cancelled"); }

// The kinds of document that undo a sale: a refund receipt or a credit note. Counting and
// cancelling refunds both use this test, so another document that merely refers to the sale is
// left alone by them.
bool isRefundDocument(const Invoice& d) { return isRefundReceipt(d) || d.documentType == QLatin1String("credit_note"); }

Json textOrNull(const QString& text) { return text.isEmpty() ? Json(nullptr) : Json(text.toStdString()); }

// Item id to whole units put back on the shelf by a refund. An empty map is stored as null rather
// than as an empty object.
Json restockJson(const QMap<QString, qint64>& restock) {
    if (restock.isEmpty()) return Json(nullptr);
    Json m = Json::object();
    for (auto it = restock.constBegin(); it != restock.constEnd(); ++it) m[it.key().toStdString()] = it.value();
    return m;
}

}  // namespace

// Adds up, per item id, what documents referring to this sale have refunded and still stand.
// Cancelled ones are skipped, so the result shrinks as soon as a refund is cancelled; callers that
// cancel refunds must read it afterwards. Lines without an id are not counted.
QCoro::Task<QMap<QString, qint64>> PosSale::refundedQuantities(Invoice document) const {
    QCoro::Task<std::vector<Invoice>> reading = invoices().creditNotesOf(document.id);
    QMap<QString, qint64> out;
    for (const Invoice& other : co_await std::move(reading)) {
        if (isCancelled(other)) continue;
        for (const InvoiceLineItem& line : other.lineItems)
            if (!line.id.isEmpty()) out[line.id] += whole(std::abs(line.quantity));
    }
    co_return out;
}

// Gives the text to show for the first line whose item has fewer units than the sale needs, or
// nothing when no line is found short. It only reads, so it can run before a restore has changed
// anything.
QCoro::Task<std::optional<QString>> PosSale::firstLineShortOfStock(Invoice document) const {
    QCoro::Task<QMap<QString, qint64>> reading = refundedQuantities(document);
    const QMap<QString, qint64> refunded = co_await std::move(reading);
    for (const InvoiceLineItem& line : document.lineItems) {
        // Only units not refunded need to be in stock: 5 sold with 2 refunded asks for 3. Lines
        // with nothing left to take, without an id or with a free line's id are passed over.
        const qint64 sold = whole(line.quantity) - refunded.value(line.id, 0);
        if (line.id.isEmpty() || sold <= 0 || isFreePosItemId(line.id)) continue;
        std::exception_ptr failure;
        std::optional<InventoryItem> item;
        try {
            QCoro::Task<std::optional<InventoryItem>> read = inventory().getItemById(line.id);
            item = co_await std::move(read);
        } catch (...) {
            failure = std::current_exception();
        }
        // A failed read is logged and the line skipped, so a lookup error does not by itself stop
        // a restore.
        if (failure) {
            debugLog(QStringLiteral("[PosSale] stok kontrolü düştü (") + line.id + QStringLiteral("): ") +
                     errorText(failure));
            continue;
        }
        // An item that no longer exists is not reported as short. A line with a blank description
        // is named by its item instead.
        if (item && item->quantity < sold)
            co_return line.description.trimmed().isEmpty() ? item->name : line.description;
    }
    co_return std::nullopt;
}

// Undoes the stock return recorded on a refund, using its own restock map rather than its lines,
// since a refund may have put back fewer units than it refunded, or none. The result holds the
// units that could not be taken because the shelf had too few.
QCoro::Task<QMap<QString, qint64>> PosSale::takeBackRefundStock(Invoice refund) const {
    const QString note = documentStockNote(QStringLiteral("pos.stock_refund_voided"), refund.invoiceNo);
    QMap<QString, qint64> missing;
    for (auto it = refund.refundRestock.cbegin(); it != refund.refundRestock.cend(); ++it) {
        const QString itemId = it.key();
        if (itemId.isEmpty() || *it <= 0 || isFreePosItemId(itemId)) continue;
        // C++ does not allow co_await inside a catch block, so the exception is kept here and
        // reported once the block has ended.
        std::exception_ptr failure;
        try {
            QCoro::Task<std::optional<InventoryItem>> read = inventory().getItemById(itemId);
            const std::optional<InventoryItem> item = co_await std::move(read);
            // With the item gone there is no stock to take from, and its units are not added to
            // the missing ones either.
            if (!item) continue;
            // Units sold again since the refund are not there to take back.
            const qint64 take = std::min(*it, std::max<qint64>(item->quantity, 0));
            // If the refund put back 3 and only 1 is on the shelf, 1 is taken and 2 are recorded
            // as missing. A negative stock count is treated as 0, so nothing is taken then.
            if (take < *it) missing[itemId] += *it - take;
            if (take >= 1) {
                QCoro::Task<void> out = inventory().deductStock(item->quantity, itemId, take, note);
                co_await std::move(out);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        // One item's failure is reported under the refund's id and the loop goes on, so the other
        // items still get their stock corrected.
        if (failure) {
            QCoro::Task<void> reported = reportStockFailure(true, errorText(failure), refund.id, itemId);
            co_await std::move(reported);
        }
    }
    co_return missing;
}

// Without a map the lines return their full rounded quantities. With a map an id it does not hold
// returns nothing, so an empty map and a missing map mean opposite things.
QCoro::Task<void> PosSale::returnLinesToStock(QList<InvoiceLineItem> lines, QString documentId, QString note,
                                              std::optional<QMap<QString, qint64>> quantities) const {
    // A map's quantity is spent over the lines of its id in order, so lines sharing an id
    // together return what the map says, not that much each.
    std::optional<QMap<QString, qint64>> left = quantities;
    for (const InvoiceLineItem& line : lines) {
        if (line.id.isEmpty() || isFreePosItemId(line.id)) continue;
        const qint64 rounded = std::max<qint64>(whole(line.quantity), 0);
        qint64 quantity = rounded;
        if (left) {
            // With 3 left for an id and two lines of 2, the first line returns 2 and leaves 1, and
            // the second returns 1. The clamp also turns a negative entry into 0.
            quantity = std::clamp(left->value(line.id, 0), qint64(0), rounded);
            (*left)[line.id] = left->value(line.id, 0) - quantity;
        }
        if (quantity <= 0) continue;
        std::exception_ptr failure;
        try {
            QCoro::Task<std::optional<InventoryItem>> read = inventory().getItemById(line.id);
            const std::optional<InventoryItem> item = co_await std::move(read);
            if (!item) continue;
            // Units go back at the cost price the item has now, which is why the item is read
            // first; one that no longer exists is skipped.
            QCoro::Task<void> back = inventory().restock(line.id, quantity, item->costPrice, note);
            co_await std::move(back);
        } catch (...) {
            failure = std::current_exception();
        }
        // Reported and passed over, as the document itself has already been changed by the time
        // stock is returned.
        if (failure) {
            QCoro::Task<void> reported = reportStockFailure(false, errorText(failure), documentId, line.id);
            co_await std::move(reported);
        }
    }
}

// Applies the same test as cancelRefundDocuments, so it tells how many documents that method would
// cancel at this moment.
QCoro::Task<int> PosSale::countActiveRefundDocuments(Invoice document) const {
    QCoro::Task<std::vector<Invoice>> reading = invoices().creditNotesOf(document.id);
    int count = 0;
    for (const Invoice& other : co_await std::move(reading))
        if (isRefundDocument(other) && !isCancelled(other)) ++count;
    co_return count;
}

// Cancels the standing refunds of a sale and takes their returned units out of stock again. The
// caller may pass null for shortfall; otherwise missing units are added to what the map already
// holds, summed over the refunds. Returns how many were cancelled.
QCoro::Task<int> PosSale::cancelRefundDocuments(Invoice document, QMap<QString, qint64>* shortfall) const {
    QCoro::Task<std::vector<Invoice>> reading = invoices().creditNotesOf(document.id);
    const std::vector<Invoice> referencing = co_await std::move(reading);
    int count = 0;
    for (const Invoice& refund : referencing) {
        // Refunds already cancelled are skipped, so calling this again does not take their stock
        // out a second time.
        if (!isRefundDocument(refund) || isCancelled(refund)) continue;
        // The status is written before the stock moves: if this update throws, no unit of this
        // refund has been taken yet.
        QCoro::Task<void> update = invoices().updateInvoice(refund.id, Json{{"status", "cancelled"}});
        co_await std::move(update);
        // The local copy still holds the status from before the update, which is the old value the
        // history row needs.
        QCoro::Task<void> history = invoices().addHistory(
            refund.id, QStringLiteral("status_change"), document.invoiceNo, refund.status, QStringLiteral("cancelled"));
        co_await std::move(history);
        QCoro::Task<QMap<QString, qint64>> taking = takeBackRefundStock(refund);
        const QMap<QString, qint64> missing = co_await std::move(taking);
        if (shortfall)
            for (auto it = missing.cbegin(); it != missing.cend(); ++it) (*shortfall)[it.key()] += *it;
        ++count;
    }
    co_return count;
}

namespace {

// What a cancelled sale returns per item: its lines less what standing documents still
// refund and less what cancelled refunds could not take back; none for the full lines.
std::optional<QMap<QString, qint64>> returnQuantities(const Invoice& sale, const QMap<QString, qint64>& refunded,
                                                      const QMap<QString, qint64>& shortfall) {
    // With no standing refund and no shortfall there is nothing to subtract, and the missing
    // result makes returnLinesToStock use the full lines.
    if (refunded.isEmpty() && shortfall.isEmpty()) return std::nullopt;
    QMap<QString, qint64> out;
    // Lines are summed by id first because refunds and shortfall are known per item, not per line.
    for (const InvoiceLineItem& line : sale.lineItems)
        if (!line.id.isEmpty()) out[line.id] += std::max<qint64>(whole(line.quantity), 0);
    // Say 3 were sold, all 3 refunded to the shelf and 2 of them sold again. Cancelling the refund
    // takes back the 1 that is left and reports 2 missing, so the void returns 3 - 2 = 1. The
    // shelf then holds 1, as it did before the void.
    for (auto it = out.begin(); it != out.end(); ++it)
        *it = std::max<qint64>(*it - refunded.value(it.key(), 0) - shortfall.value(it.key(), 0), 0);
    return out;
}

}  // namespace

// Cancels an issued sale and its refunds, then returns to stock what is really due. Refunds come
// first because the amount to return depends on which of them still stand and on what they could
// not give back.
QCoro::Task<void> PosSale::voidSale(Invoice document) const {
    if (!document.isIssued())
        throw StateError(QStringLiteral("Only a paid or unpaid (sent/overdue) receipt can be voided"));
    QMap<QString, qint64> shortfall;
    QCoro::Task<int> cancelling = cancelRefundDocuments(document, &shortfall);
    co_await std::move(cancelling);
    QCoro::Task<void> update = invoices().updateInvoice(document.id, Json{{"status", "cancelled"}});
    co_await std::move(update);
    // The old status in this row is what statusBeforeVoid looks up when the sale is restored.
    QCoro::Task<void> history = invoices().addHistory(document.id, QStringLiteral("status_change"), std::nullopt,
                                                      document.status, QStringLiteral("cancelled"));
    co_await std::move(history);
    // Read only now, after the refunds were cancelled. Read earlier, their units would still count
    // as refunded and would be held back from stock.
    QCoro::Task<QMap<QString, qint64>> reading = refundedQuantities(document);
    const QMap<QString, qint64> refunded = co_await std::move(reading);
    QCoro::Task<void> back = returnLinesToStock(
        document.lineItems, document.id, documentStockNote(QStringLiteral("pos.stock_returned"), document.invoiceNo),
        returnQuantities(document, refunded, shortfall));
    co_await std::move(back);
}

// The row is not removed: it becomes a cancelled receipt numbered with "C-" in front, which
// restoreSale can turn back into an invoice. The checks that can refuse the deletion all stand
// before the first write.
QCoro::Task<void> PosSale::deleteLiveInvoice(Invoice document) const {
    if (!document.isLiveInvoice()) throw StateError(QStringLiteral("Only a live POS invoice can be deleted this way"));
    const std::optional<QString> user = currentUserId();
    if (!user) throw StateError(QStringLiteral("Not authenticated"));
    const QString oldNumber = document.invoiceNo;
    const QString voidNumber = QStringLiteral("C-") + oldNumber;
    // The number index covers deleted rows too: a held "C-" number would refuse the rename
    // after the refunds were already undone.
    const SqlResult holders = co_await sqlcall::select(
        database(), QStringLiteral("SELECT id FROM invoices WHERE user_id = ? AND invoice_no = ? AND id != ? LIMIT 1"),
        *user, voidNumber, document.id);
    if (holders.rowCount() > 0)
        throw StateError(QStringLiteral("The number ") + voidNumber +
                         QStringLiteral(" is already used by another document"));

    QMap<QString, qint64> shortfall;
    QCoro::Task<int> cancelling = cancelRefundDocuments(document, &shortfall);
    co_await std::move(cancelling);
    // Type, number and status go in a single update, so the document does not pass through a state
    // where only some of them have changed.
    Json changes = Json::object();
    changes["document_type"] = "receipt";
    changes["invoice_no"] = voidNumber.toStdString();
    changes["status"] = "cancelled";
    QCoro::Task<void> update = invoices().updateInvoice(document.id, changes);
    co_await std::move(update);
    // This row has its own type but also carries the old status and "cancelled", so
    // statusBeforeVoid can read it just like the row of a plain void.
    QCoro::Task<void> history =
        invoices().addHistory(document.id, QStringLiteral("invoice_deleted"), oldNumber, document.status,
                              QStringLiteral("cancelled"), Json{{"old_no", oldNumber.toStdString()}});
    co_await std::move(history);
    // A sale still waiting for its card payment never took its stock out.
    if (document.status.toLower() == QLatin1String("pending")) co_return;
    QCoro::Task<QMap<QString, qint64>> reading = refundedQuantities(document);
    const QMap<QString, qint64> refunded = co_await std::move(reading);
    QCoro::Task<void> back = returnLinesToStock(document.lineItems, document.id,
                                                documentStockNote(QStringLiteral("pos.stock_returned"), oldNumber),
                                                returnQuantities(document, refunded, shortfall));
    co_await std::move(back);
}

// Finds in the history the status a restored sale should return to. It answers "paid" when there
// is no user, the history can't be read, no fitting row exists or the old status is of no use.
QCoro::Task<QString> PosSale::statusBeforeVoid(QString documentId) const {
    const QString fallback = QStringLiteral("paid");
    const std::optional<QString> user = currentUserId();
    if (!user) co_return fallback;
    std::exception_ptr failure;
    std::vector<InvoiceHistoryTableData> rows;
    try {
        QCoro::Task<std::vector<InvoiceHistoryTableData>> reading =
            database().dao<InvoiceHistoryDao>().historyOfInvoice(*user, documentId);
        rows = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        debugLog(QStringLiteral("[PosSale] iptal öncesi durum okunamadı: ") + errorText(failure));
        co_return fallback;
    }
    // Newest first: the change that made the sale cancelled the last time.
    for (const InvoiceHistoryTableData& row : rows) {
        // A void is recorded as "status_change" and the deletion of a live invoice as
        // "invoice_deleted"; either can be the row that cancelled the sale.
        if (row.type != QLatin1String("status_change") && row.type != QLatin1String("invoice_deleted")) continue;
        if (row.newStatus.value_or(QString()).toLower() != QLatin1String("cancelled")) continue;
        const QString before = row.oldStatus.value_or(QString()).trimmed();
        // The search ends at the newest cancelling row even if its old status is unusable. An
        // older row would belong to an earlier void, and its status may have changed since.
        if (before.isEmpty() || before.toLower() == QLatin1String("cancelled")) co_return fallback;
        // The restore takes the stock out at once; a pending status would take it again on closing.
        if (before.toLower() == QLatin1String("pending")) co_return QStringLiteral("sent");
        co_return before;
    }
    co_return fallback;
}

// Brings a cancelled sale back with the status it had, and its invoice number if it was deleted as
// an invoice. Refunds cancelled along with the sale stay cancelled, so their units are part of the
// sale again and leave the stock with it.
QCoro::Task<void> PosSale::restoreSale(Invoice document) const {
    if (!document.isCancelledSale())
        throw StateError(QStringLiteral("Only a cancelled (non-refund) sale can be restored"));
    // Checked before any write, so a sale that can't be covered from stock stays cancelled and
    // unchanged.
    QCoro::Task<std::optional<QString>> checking = firstLineShortOfStock(document);
    if (const std::optional<QString> shortLine = co_await std::move(checking))
        throw InsufficientStockException(*shortLine);
    QCoro::Task<QString> deciding = statusBeforeVoid(document.id);
    const QString status = co_await std::move(deciding);

    Json changes = Json::object();
    changes["status"] = status.toStdString();
    // The prefix marks an invoice that went through deleteLiveInvoice: "C-INV7" becomes "INV7"
    // again. A sale voided without the prefix keeps its number and type.
    if (document.invoiceNo.startsWith(QLatin1String("C-"))) {
        QString candidate = document.invoiceNo.mid(2);
        // The number was given up on deletion, so another document may hold it by now. In that
        // case the server's next number, formatted by the invoice settings, takes its place.
        QCoro::Task<bool> asking = invoices().isNumberTakenOnServer(candidate, document.id);
        if (co_await std::move(asking)) {
            QCoro::Task<std::optional<qint64>> next = invoices().serverNextInvoiceNumber();
            if (const std::optional<qint64> n = co_await std::move(next)) {
                candidate =
                    settings().invoiceSettings().withNextNumber(QStringLiteral("invoice"), *n).formatNextNumber();
            }
        }
        changes["document_type"] = "invoice";
        changes["invoice_no"] = candidate.toStdString();
    }
    QCoro::Task<void> update = invoices().updateInvoice(document.id, changes);
    co_await std::move(update);
    QCoro::Task<void> history =
        invoices().addHistory(document.id, QStringLiteral("status_change"), std::nullopt, document.status, status);
    co_await std::move(history);
    QCoro::Task<QMap<QString, qint64>> reading = refundedQuantities(document);
    const QMap<QString, qint64> refunded = co_await std::move(reading);
    // The stock note names the number the sale had before the restore.
    QCoro::Task<void> out = takeStockOut(document, refunded);
    co_await std::move(out);
}

// Changes only the status and paid date, then adds a history row. No payment row is written and no
// stock is moved here.
QCoro::Task<void> PosSale::markPaid(Invoice document) const {
    if (!document.isOutstanding())
        throw StateError(QStringLiteral("Only an unpaid (sent/overdue) sale can be marked paid"));
    Json changes = Json::object();
    changes["status"] = "paid";
    changes["paid_date"] = nowUtcIso().toStdString();
    QCoro::Task<void> update = invoices().updateInvoice(document.id, changes);
    co_await std::move(update);
    QCoro::Task<void> history = invoices().addHistory(document.id, QStringLiteral("status_change"), std::nullopt,
                                                      document.status, QStringLiteral("paid"));
    co_await std::move(history);
}

// Hands the sale's total and the method to finishAfterPayment. The outcome is dropped, so a caller
// learns of trouble only through an exception.
QCoro::Task<void> PosSale::settleAfterPayment(Invoice document, int decimals, std::optional<QString> methodCode,
                                              PaymentRepo repository) const {
    QCoro::Task<PosOutcomeApplied> settling =
        finishAfterPayment(decimals, document.id, std::nullopt, std::move(methodCode), repository, document.total);
    co_await std::move(settling);
}

// Refunds chosen quantities of a paid sale in one of two ways: an invoice gets a credit note
// through RefundFlow, any other document a refund receipt built here. A partial refund leaves a
// receipt "paid" so that more can be refunded later; a full one makes it "refunded", which the
// first check then refuses.
QCoro::Task<PosSaleResult> PosSale::refundSale(Invoice document, QString reason, QString method,
                                               QMap<QString, qint64> chosen, QMap<QString, qint64> restock) const {
    if (document.status.toLower() != QLatin1String("paid"))
        throw StateError(QStringLiteral("Only a paid receipt can be refunded"));
    QCoro::Task<QMap<QString, qint64>> reading = refundedQuantities(document);
    const QMap<QString, qint64> refunded = co_await std::move(reading);
    const QMap<QString, qint64> clamped = returnableQuantities(chosen, document.lineItems, refunded);
    const int decimals = invoices().documentDecimalPlaces(document);

    // Each line gives its part of its id's quantity, after what earlier refunds took of it.
    QList<InvoiceLineItem> lines;
    QMap<QString, qint64> chosenLeft = clamped;
    QMap<QString, qint64> refundedLeft = refunded;
    for (const InvoiceLineItem& line : document.lineItems) {
        const qint64 q = whole(line.quantity);
        // Skipping these lines also keeps the division for the ratio below from dividing by zero.
        if (q <= 0) continue;
        // Example for one id on lines of 2 and 3, with 3 refunded earlier and 1 chosen now: the
        // first line is used up by 2 of the earlier units and skipped. The second has 1 earlier
        // unit, leaving room for 2, and gives the chosen 1.
        const qint64 before = std::clamp(refundedLeft.value(line.id, 0), qint64(0), q);
        refundedLeft[line.id] = refundedLeft.value(line.id, 0) - before;
        const qint64 c = std::clamp(chosenLeft.value(line.id, 0), qint64(0), q - before);
        if (c < 1) continue;
        chosenLeft[line.id] -= c;
        // The line's money is cut in proportion: 1 of 3 units of a 10.00 line gives 3.33 at two
        // decimals.
        const double ratio = double(c) / double(q);
        InvoiceLineItem cut = line;
        cut.quantity = double(c);
        cut.amount = roundTo(line.amount * ratio, decimals);
        cut.lineTotal = roundTo(line.lineTotal * ratio, decimals);
        lines << cut;
    }
    if (lines.isEmpty()) throw StateError(QStringLiteral("Nothing selected to refund"));
    const bool full = refundSelectionCoversAllLines(clamped, document.lineItems, refunded);
    // Only what this refund gives back can go back to stock.
    QMap<QString, qint64> back;
    // Asking to restock 3 when only 2 are being refunded puts back 2. Free lines and empty ids
    // have no inventory item and are left out.
    for (auto it = restock.cbegin(); it != restock.cend(); ++it) {
        const qint64 n = std::min(*it, clamped.value(it.key(), 0));
        if (!it.key().isEmpty() && !isFreePosItemId(it.key()) && n > 0) back[it.key()] = n;
    }
    const QString stockNote = documentStockNote(QStringLiteral("pos.stock_returned"), document.invoiceNo);
    const PaymentRepo payments(deps());
    // A coroutine lambda reads its captures from the closure object, not from its own frame. The
    // closure is a local of this method and its tasks are awaited before it goes away; detaching
    // one would break that.
    auto markPayments = [payments](QString saleId) -> QCoro::Task<void> {
        try {
            QCoro::Task<int> marking = payments.markInvoicePaymentsRefunded(saleId);
            co_await std::move(marking);
        } catch (const std::exception& e) {
            // The failure is only logged, so the refund carries on with its stock and history even
            // if the payment rows could not be marked.
            debugLog(QStringLiteral("[PosSale] tahsilat satırları güncellenemedi: ") + errorText(e));
        }
    };

    if (document.documentType == QLatin1String("invoice")) {
        const RefundFlow flow(&invoices());
        const std::optional<QString> note =
            reason.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(reason.trimmed());
        // Full by lines, as for a receipt: the invoice turns "refunded" only with its payments.
        QCoro::Task<QString> crediting = flow.createRefund(lines, note, document, method, back, full);
        const QString number = co_await std::move(crediting);
        if (full) {
            QCoro::Task<void> marking = markPayments(document.id);
            co_await std::move(marking);
        }
        // All lines of the sale are passed, but the map limits what goes back. If nothing is to be
        // restocked the empty map still counts as a map, and no unit returns.
        QCoro::Task<void> returning = returnLinesToStock(document.lineItems, document.id, stockNote, back);
        co_await std::move(returning);
        // The flow gives back only the new document's number, so its id is looked up among the
        // documents that refer to the sale. It stays empty when none matches.
        QCoro::Task<std::vector<Invoice>> findingTask = invoices().creditNotesOf(document.id);
        QString creditId;
        for (const Invoice& other : co_await std::move(findingTask))
            if (other.invoiceNo == number) {
                creditId = other.id;
                break;
            }
        co_return PosSaleResult{creditId, number};
    }

    // The totals are worked out against refunds that still stand; cancelled ones must not count as
    // money already given back.
    QCoro::Task<std::vector<Invoice>> earlierTask = invoices().creditNotesOf(document.id);
    std::vector<Invoice> earlier;
    for (Invoice& other : co_await std::move(earlierTask))
        if (!isCancelled(other)) earlier.push_back(std::move(other));
    const RefundFigures figures = computeRefundTotals(document, decimals, lines, earlier, full);
    // The sale's series, not the refund's way: a cash sale's refund stays with the cash receipts.
    QCoro::Task<QString> numbering = nextDocumentNumber(QStringLiteral("receipt"), document.paymentMethod);
    const QString number = co_await std::move(numbering);
    const QString refundOf = localizedDocumentText(settings().invoiceLanguage(), QStringLiteral("pos"),
                                                   QStringLiteral("refund_of"), {document.invoiceNo});
    // One reading of the clock serves the invoice, due and paid dates, so they are identical.
    const QString now = nowUtcIso();
    Json items = Json::array();
    for (const InvoiceLineItem& line : lines) items.push_back(negatedLineCopy(line).toJson());
    Json v = Json::object();
    v["invoice_no"] = number.toStdString();
    v["client_id"] = document.clientId ? Json(document.clientId->toStdString()) : Json(nullptr);
    v["client_name"] = document.clientName.toStdString();
    v["client_email"] = document.clientEmail.toStdString();
    v["client_phone"] = document.clientPhone.toStdString();
    v["client_company"] = document.clientCompany.toStdString();
    v["client_address"] = textOrNull(document.clientAddress);
    v["client_tax_id"] = textOrNull(document.clientTaxId);
    v["invoice_date"] = now.toStdString();
    v["due_date"] = now.toStdString();
    v["paid_date"] = now.toStdString();
    v["status"] = "paid";
    v["document_type"] = "receipt";
    // Keeps what really went back to the shelf. Cancelling this refund later takes out these
    // units, not the refunded quantities.
    v["refund_restock"] = restockJson(back);
    v["line_items"] = items;
    v["subtotal"] = figures.subtotal;
    v["tax_amount"] = figures.tax;
    v["discount"] = figures.discount;
    v["total"] = figures.total;
    v["tax_rate"] = document.taxRate;
    v["tax_mode"] = document.taxMode.toStdString();
    v["discount_type"] = document.discountType.toStdString();
    v["currency_code"] = document.currencyCode.toStdString();
    v["currency_symbol"] = document.currencySymbol.toStdString();
    v["payment_method"] = method.toStdString();
    v["notes"] = joinInfoLines(refundOf, document.invoiceNo, reason).toStdString();
    // The link to the sale, through which later refunds and a void find this document.
    v["credit_note_of"] = document.id.toStdString();
    QCoro::Task<QString> creating = invoices().createInvoice(v);
    const QString refundId = co_await std::move(creating);
    QCoro::Task<void> created =
        invoices().addHistory(refundId, QStringLiteral("created"), refundOf, std::nullopt, QStringLiteral("paid"));
    co_await std::move(created);
    if (full) {
        QCoro::Task<void> marking = markPayments(document.id);
        co_await std::move(marking);
    }
    QCoro::Task<void> returning = returnLinesToStock(document.lineItems, document.id, stockNote, back);
    co_await std::move(returning);
    // The sale's own status changes last, once the refund document exists and its stock has been
    // handled.
    if (full) {
        QCoro::Task<void> update = invoices().updateInvoice(document.id, Json{{"status", "refunded"}});
        co_await std::move(update);
        QCoro::Task<void> history = invoices().addHistory(document.id, QStringLiteral("status_change"), number,
                                                          document.status, QStringLiteral("refunded"));
        co_await std::move(history);
    } else {
        // After a partial refund the sale keeps its status, and the history row carries the
        // refund's number as the trace of it.
        QCoro::Task<void> history = invoices().addHistory(document.id, QStringLiteral("updated"), number);
        co_await std::move(history);
    }
    co_return PosSaleResult{refundId, number};
}

}  // namespace qw
