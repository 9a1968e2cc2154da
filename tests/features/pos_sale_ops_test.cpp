// A counter sale after the sale over the in-process stand-in: void, restore, the delete of
// a live invoice, mark paid and refunds of chosen lines, with their documents, history rows,
// stock and payment rows.
#include "core/errors.h"
#include "core/keyed_lock.h"
#include "core/state_error.h"
#include "core/timer.h"
#include "core/translations.h"
#include "data/queries/job_payments_dao.h"
#include "features/inventory/inventory_repo.h"
#include "features/invoice_repo_fixture.h"
#include "features/payment_collection/payment_flow_ui.h"
#include "features/payments/payment_repo.h"
#include "features/pos/pos_cart_store.h"
#include "features/pos/pos_checkout_rules.h"
#include "features/pos/pos_history_actions.h"
#include "features/pos/pos_sale.h"
#include "platform/printing/escpos_sink.h"
#include "platform/printing/printer_config.h"
#include "platform/printing/printer_service.h"
#include "settings/settings_service.h"
#include "support/qt_print.h"
#include "support/wait_until.h"
#include "ui/app_router.h"
#include "ui/pdf_preview_screen.h"

#include <QCoroSignal>
#include <QStackedWidget>
#include <QTimer>
#include <random>

namespace qw {
namespace {

using synctest::await;

// Drives what can happen to a counter sale after checkout, on a local database and an in-process
// backend, and reads the outcome back from the tables. The first fixture creates documents, items
// and refunds, calls PosSale and compares statuses, history rows, stock and payment rows. The
// second builds on it and runs PosHistoryActions, with menu, questions, pickers and toasts
// replaced by lambdas that record what they are given and return a preset answer. Coroutines are
// run to their end through await, except where a test has to look at one half way. The navigator
// key, the payment UI and the set of sales in flight are shared by the whole process, so the tests
// that set them put them back.
struct SaleLine {
    const char* id;
    double quantity;
    double price;
};

// Holds the three objects under test beside the repository of the base fixture. PosSale works on
// plain pointers to the invoice and stock repositories, which decides the order in SetUp and
// TearDown.
class PosSaleOpsTest : public InvoiceRepoFixture {
protected:
    void SetUp() override {
        InvoiceRepoFixture::SetUp();
        // Offline is the starting point, so a test that needs an answer from the backend has to
        // switch to online itself.
        state = ConnectivityState::offline;
        // The stock repository has to exist before PosSale, which is given its pointer two lines
        // further down.
        stock = std::make_unique<InventoryRepo>(repoDeps());
        stock->setSyncEngine(&engine());
        sale = std::make_unique<PosSale>(repoDeps(), repo.get(), stock.get());
        payments = std::make_unique<PaymentRepo>(repoDeps());
    }
    void TearDown() override {
        // The sale goes before the stock it points to, and the base fixture, which owns the
        // invoice repository, comes last.
        sale.reset();
        stock.reset();
        payments.reset();
        InvoiceRepoFixture::TearDown();
    }

    void item(const QString& id, qint64 quantity) {
        // Written straight into the table and marked as synced, without a stock move. The item's
        // history therefore starts empty, and stockNotes later shows nothing but the moves of the
        // operation under test.
        exec("INSERT INTO inventory (id, user_id, name, quantity, cost_price, critical_quantity, updated_at, "
             "is_synced) VALUES (?, ?, ?, ?, 1, 0, '2026-01-01T00:00:00.000000Z', 1)",
             {id, userId, QStringLiteral("Item ") + id, quantity});
    }
    // Expects the item to exist, since it reads the first row without looking whether there is
    // one.
    qint64 quantityOf(const QString& id) {
        return query("SELECT quantity FROM inventory WHERE id = ?", {id}).at(0, 0).toInteger();
    }
    // The notes of the item's stock moves, oldest first.
    QStringList stockNotes(const QString& id) {
        QStringList out;
        // Sorted by rowid, the order of writing, so two moves written in quick succession cannot
        // change places through equal times.
        const SqlResult r = query("SELECT note FROM inventory_history WHERE item_id = ? ORDER BY rowid", {id});
        for (int i = 0; i < r.rowCount(); ++i) out << r.at(i, 0).toText();
        return out;
    }
    // "type old>new note" of the document's history rows, oldest first.
    QStringList historyOf(const QString& id) {
        QStringList out;
        // Missing values become empty text, which keeps the shape fixed. A void without a note
        // reads "status_change paid>cancelled " with a blank at the end, and a created row without
        // an old status reads "created >paid ..." with nothing before the arrow.
        const SqlResult r = query(
            "SELECT type, COALESCE(old_status, ''), COALESCE(new_status, ''), COALESCE(note, '') FROM invoice_history "
            "WHERE invoice_id = ? ORDER BY rowid",
            {id});
        for (int i = 0; i < r.rowCount(); ++i)
            out << r.at(i, 0).toText() + ' ' + r.at(i, 1).toText() + '>' + r.at(i, 2).toText() + ' ' +
                       r.at(i, 3).toText();
        return out;
    }
    // The description is "Line " and the id, and this is the text a stock refusal reports: a
    // shortage of "k" is expected as "Line k". Amount and line total are both quantity times
    // price.
    Json linesJson(const QList<SaleLine>& lines) {
        Json out = Json::array();
        for (const SaleLine& l : lines)
            out.push_back(Json{{"id", l.id},
                               {"description", std::string("Line ") + l.id},
                               {"quantity", l.quantity},
                               {"unit_price", l.price},
                               {"amount", l.quantity * l.price},
                               {"line_total", l.quantity * l.price}});
        return out;
    }
    // The total is passed in and not worked out from the lines, so a case can pair ordinary lines
    // with a zero or negative total. Creating a document this way moves no stock; a test sets the
    // quantity on hand itself.
    QString document(const QString& number, const QString& status, const QString& kind, const QList<SaleLine>& lines,
                     double total) {
        Json v = values(number, status, kind);
        v["total"] = total;
        v["subtotal"] = total;
        v["currency_code"] = "GBP";
        v["line_items"] = linesJson(lines);
        return create(v);
    }
    // A standing refund receipt of the sale that put `restock` back.
    QString refundReceipt(const QString& number, const QString& saleId, const QList<SaleLine>& lines,
                          const Json& restock, const QString& status = QStringLiteral("paid")) {
        // Quantities are turned negative and the total follows from them: 2 at 10 gives -20. The
        // restock map is separate from the lines, since goods can be refunded without going back
        // on the shelf. Nothing is added to the stock here, so the item's quantity must already
        // include what the refund put back.
        Json v = values(number, status, "receipt");
        double total = 0;
        Json items = Json::array();
        for (const SaleLine& l : lines) {
            total -= l.quantity * l.price;
            items.push_back(Json{{"id", l.id}, {"quantity", -l.quantity}, {"unit_price", l.price}});
        }
        v["total"] = total;
        v["line_items"] = items;
        v["credit_note_of"] = saleId.toStdString();
        v["refund_restock"] = restock;
        return create(v);
    }
    // Takes the document as it is stored at this moment and needs it to exist, as the result is
    // dereferenced unchecked.
    Invoice doc(const QString& id) { return *await(repo->getInvoice(id)); }
    QString statusOf(const QString& id) { return stored(id).status; }

    std::unique_ptr<InventoryRepo> stock;
    std::unique_ptr<PosSale> sale;
    std::unique_ptr<PaymentRepo> payments;
};

// Gives the message of what was thrown, or empty text when nothing was. A missing refusal then
// fails the comparison with the expected message.
QString errorOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const std::exception& e) {
        return errorText(e);
    }
    return {};
}

// ---------------------------------------------------------------------------
// Refusals

TEST_F(PosSaleOpsTest, EachOperationRefusesADocumentOutsideItsStateBeforeWriting) {
    enum class Op { voiding, deleting, restoring, markingPaid, refunding };
    struct Case {
        Op op;
        const char* status;
        const char* kind;
        double total;
        const char* error;
    };
    const char* voidText = "Only a paid or unpaid (sent/overdue) receipt can be voided";
    const char* deleteText = "Only a live POS invoice can be deleted this way";
    const char* restoreText = "Only a cancelled (non-refund) sale can be restored";
    const char* paidText = "Only an unpaid (sent/overdue) sale can be marked paid";
    // The total matters as much as the status. At -30 the document is itself a refund, which can
    // be neither voided nor restored, and a sent sale over 0 has nothing to be marked paid. The
    // delete needs an invoice that is still live, so a paid receipt and a cancelled invoice are
    // both turned away.
    const Case cases[] = {
        {Op::voiding, "cancelled", "receipt", 30, voidText},
        {Op::voiding, "pending", "receipt", 30, voidText},
        {Op::voiding, "paid", "receipt", -30, voidText},
        {Op::deleting, "paid", "receipt", 30, deleteText},
        {Op::deleting, "cancelled", "invoice", 30, deleteText},
        {Op::restoring, "paid", "receipt", 30, restoreText},
        {Op::restoring, "cancelled", "receipt", -30, restoreText},
        {Op::markingPaid, "sent", "receipt", 0, paidText},
        {Op::markingPaid, "paid", "receipt", 30, paidText},
        {Op::refunding, "sent", "receipt", 30, "Only a paid receipt can be refunded"},
    };
    item("k", 4);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.status) + " " + c.kind + " " + c.error);
        const QString id = document(QStringLiteral("D-%1").arg(++n), c.status, c.kind, {{"k", 2, 15}}, c.total);
        const Invoice d = doc(id);
        const QString error = errorOf([&] {
            switch (c.op) {
            case Op::voiding: await(sale->voidSale(d)); break;
            case Op::deleting: await(sale->deleteLiveInvoice(d)); break;
            case Op::restoring: await(sale->restoreSale(d)); break;
            case Op::markingPaid: await(sale->markPaid(d)); break;
            // The selection is valid, one of the two sold, so the refusal can come from the
            // document's state and from nothing else.
            case Op::refunding: await(sale->refundSale(d, {}, "CASH", {{"k", 1}}, {{"k", 1}})); break;
            }
        });
        // The message alone would not show that the check comes first. Unchanged status, an empty
        // history and, after the loop, an untouched stock of 4 rule out a write before the
        // refusal.
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(statusOf(id), c.status);
        EXPECT_TRUE(historyOf(id).isEmpty());
    }
    EXPECT_EQ(quantityOf("k"), 4);
    EXPECT_TRUE(stockNotes("k").isEmpty());
}

// ---------------------------------------------------------------------------
// Void

TEST_F(PosSaleOpsTest, AVoidCancelsTheStandingRefundTakesItsStockBackAndReturnsTheSale) {
    // Sold 3, a refund put 2 back; what the stock holds now decides how much can come back out.
    struct Case {
        qint64 onHand;
        qint64 after;
    };
    // The balance is the same in each case: 3 go back for the sale and 2 come out for the refund,
    // so the stock ends one higher. With 5 on hand that is 5 - 2 + 3 = 6. With 1 on hand only 1
    // can be taken, so the sale returns 2 and ends at 2. With 0 nothing is taken and 1 is
    // returned. The stock never has to go below zero.
    const Case cases[] = {
        {5, 6},  // 2 taken back, 3 returned
        {1, 2},  // only 1 was there: the sale returns 1 less
        {0, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.onHand);
        const QString k = QStringLiteral("k%1").arg(++n);
        item(k, c.onHand);
        // SaleLine keeps a bare char pointer, so the bytes need a named owner that lives until the
        // documents are created.
        const QByteArray kId = k.toUtf8();
        const QString saleId = document(QStringLiteral("RCP-10%1").arg(n), "paid", "receipt",
                                        {{kId.constData(), 3, 10}, {"pos_free_fit", 1, 5}}, 35);
        const QString refundId = refundReceipt(QStringLiteral("RCP-20%1").arg(n), saleId, {{kId.constData(), 2, 10}},
                                               Json{{k.toStdString(), 2}});
        // A cancelled refund of the same sale is left alone.
        const QString oldRefund = refundReceipt(QStringLiteral("RCP-30%1").arg(n), saleId, {{kId.constData(), 1, 10}},
                                                Json{{k.toStdString(), 1}}, "cancelled");
        // Two refunds point to the sale but one is cancelled, so the count is 1. After the void it
        // is 0, because the standing one was cancelled along with the sale.
        EXPECT_EQ(await(sale->countActiveRefundDocuments(doc(saleId))), 1);

        await(sale->voidSale(doc(saleId)));

        EXPECT_EQ(statusOf(saleId), "cancelled");
        EXPECT_EQ(statusOf(refundId), "cancelled");
        EXPECT_EQ(statusOf(oldRefund), "cancelled");
        EXPECT_EQ(historyOf(saleId), QStringList{"status_change paid>cancelled "});
        // The refund's history row carries the number of the sale whose void cancelled it; the
        // sale's own row has no such note.
        EXPECT_EQ(historyOf(refundId), QStringList{"status_change paid>cancelled RCP-10" + QString::number(n)});
        EXPECT_TRUE(historyOf(oldRefund).isEmpty());
        EXPECT_EQ(quantityOf(k), c.after);
        QStringList notes;
        // With nothing on hand there is no move for the refund at all, not a move of zero, so the
        // return of the sale is the single note. Notes are stored as a translation key with
        // arguments, not as finished text.
        if (c.onHand > 0) notes << QStringLiteral(R"({"key":"pos.stock_refund_voided","args":["RCP-20%1"]})").arg(n);
        notes << QStringLiteral(R"({"key":"pos.stock_returned","args":["RCP-10%1"]})").arg(n);
        EXPECT_EQ(stockNotes(k), notes);
        EXPECT_EQ(await(sale->countActiveRefundDocuments(doc(saleId))), 0);
    }
}

TEST_F(PosSaleOpsTest, AVoidOfFreeLinesOnlyMovesNoStock) {
    item("k", 3);
    // Neither line belongs to an inventory item: one id has the prefix for free lines, the other
    // is empty. The whole history table is counted below, so a move booked under any id would be
    // noticed.
    const QString id = document("RCP-0001", "sent", "receipt", {{"pos_free_a", 2, 10}, {"", 1, 5}}, 25);
    await(sale->voidSale(doc(id)));
    EXPECT_EQ(statusOf(id), "cancelled");
    EXPECT_EQ(historyOf(id), QStringList{"status_change sent>cancelled "});
    EXPECT_EQ(query("SELECT COUNT(*) FROM inventory_history").at(0, 0).toInteger(), 0);
}

// ---------------------------------------------------------------------------
// Restore

TEST_F(PosSaleOpsTest, ARestoredSaleGetsBackTheStatusItHadBeforeTheCancel) {
    struct Case {
        const char* type;       // of the last change into "cancelled"; "" for no history
        const char* oldStatus;  // its old status
        const char* restored;
    };
    // The sale gets back the old status of its last change into cancelled. Two cases do not follow
    // that: pending comes back as sent, and a sale without history falls back to paid.
    const Case cases[] = {
        {"status_change", "sent", "sent"},
        {"status_change", "overdue", "overdue"},
        {"status_change", "paid", "paid"},
        // A dropped card sale: the restore takes its stock, so it cannot stay pending.
        {"status_change", "pending", "sent"},
        {"invoice_deleted", "sent", "sent"},
        {"", "", "paid"},
    };
    // Six cases take 2 each, 12 in all, so 20 on hand never runs short and the stock check stays
    // out of the way.
    item("k", 20);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.oldStatus);
        const QString id = document(QStringLiteral("RCP-00%1").arg(++n), "cancelled", "receipt", {{"k", 2, 10}}, 20);
        if (*c.type) {
            // An older cancel and its restore come before the last one.
            await(repo->addHistory(id, "status_change", std::nullopt, QString("paid"), QString("cancelled")));
            await(repo->addHistory(id, "status_change", std::nullopt, QString("cancelled"), QString("paid")));
            // A row that changes no status sits between the two cancels and must be skipped by the
            // search.
            await(repo->addHistory(id, "note", QString("stock_deduct_failed")));
            await(repo->addHistory(id, c.type, std::nullopt, QString(c.oldStatus), QString("cancelled")));
            // Rows written one after the other may carry nearly the same time. Spacing them by one
            // second per rowid makes their time order equal to the order of writing, so "last" has
            // one meaning.
            exec("UPDATE invoice_history SET created_at = strftime('%Y-%m-%dT%H:%M:%f', '2026-01-01', "
                 "'+' || rowid || ' seconds') || 'Z' WHERE invoice_id = ?",
                 {id});
        }
        // For the "sent" case the older cancel says paid and the newer one says sent. Getting sent
        // shows that the newer one is used.
        EXPECT_EQ(await(sale->statusBeforeVoid(id)), c.restored);
        const qint64 before = quantityOf("k");
        await(sale->restoreSale(doc(id)));
        EXPECT_EQ(statusOf(id), c.restored);
        EXPECT_EQ(historyOf(id).constLast(), QStringLiteral("status_change cancelled>") + c.restored + ' ');
        // The restore takes the sale's 2 out of the stock again and books them with the same note
        // key as a sale.
        EXPECT_EQ(quantityOf("k"), before - 2);
        EXPECT_EQ(stockNotes("k").constLast(),
                  QStringLiteral(R"({"key":"pos.stock_sold","args":["RCP-00%1"]})").arg(n));
    }
}

TEST_F(PosSaleOpsTest, ARestoreChecksTheStockFirstAndLetsADeletedItemPass) {
    item("k", 1);
    item("m", 5);
    // The line that fits stands first and the short one second, 3 wanted with 1 there. If lines
    // were taken one by one, "m" would already be down to 4 when "k" fails; it has to stay at 5.
    const QString shortSale = document("RCP-0001", "cancelled", "receipt", {{"m", 1, 4}, {"k", 3, 10}}, 34);
    EXPECT_EQ(await(sale->firstLineShortOfStock(doc(shortSale))), QString("Line k"));
    // Caught by its own type here, since the callers tell a shortage from other errors that way
    // and read the line's description from its message.
    try {
        await(sale->restoreSale(doc(shortSale)));
        ADD_FAILURE() << "restored without stock";
    } catch (const InsufficientStockException& e) {
        EXPECT_EQ(e.message(), "Line k");
    }
    EXPECT_EQ(statusOf(shortSale), "cancelled");
    EXPECT_TRUE(historyOf(shortSale).isEmpty());
    EXPECT_EQ(quantityOf("m"), 5);

    // What standing refunds still hold is not sold again; a deleted item does not block.
    const QString refunded = document("RCP-0002", "cancelled", "receipt", {{"k", 3, 10}, {"gone", 1, 2}}, 32);
    refundReceipt("RCP-0003", refunded, {{"k", 2, 10}}, Json{{"k", 2}});
    // Of the 3 sold, a standing refund holds 2, so the restore needs 1 and finds exactly 1. The
    // line "gone" has no inventory row and is passed over. The stock ends at 0.
    EXPECT_EQ(await(sale->firstLineShortOfStock(doc(refunded))), std::nullopt);
    await(sale->restoreSale(doc(refunded)));
    EXPECT_EQ(statusOf(refunded), "paid");
    EXPECT_EQ(quantityOf("k"), 0);
}

TEST_F(PosSaleOpsTest, ARestoredCDocumentTakesItsOldNumberOrTheNextFreeOne) {
    struct Case {
        const char* name;
        const char* voided;
        bool takenElsewhere;
        bool unreachable;
        const char* number;
    };
    // The leading "C-" marks a number given up by a deleted invoice, and the restore takes it off
    // again. INV-0008 was used elsewhere in the meantime, so that sale moves on to one above the
    // highest, 11 + 1 = 12. Without an answer from the backend the sale goes back to its old
    // number.
    const Case cases[] = {
        {"free", "C-INV-0007", false, false, "INV-0007"},
        // The backend's highest invoice number is INV-0011.
        {"taken", "C-INV-0008", true, false, "INV-0012"},
        {"backend unreachable", "C-INV-0005", false, true, "INV-0005"},
    };
    state = ConnectivityState::online;
    item("k", 10);
    // Puts a document on the backend and not through create(), as another device would do it.
    auto onServer = [this](const char* id, const char* number) {
        serverInsert("invoices", Json{{"id", id},
                                      {"user_id", userId.toStdString()},
                                      {"invoice_no", number},
                                      {"document_type", "invoice"},
                                      {"status", "sent"},
                                      {"total", 5.0}});
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = document(c.voided, "cancelled", "receipt", {{"k", 1, 10}}, 10);
        // The "invoice_deleted" row is what sets these sales apart from voided receipts. Its note
        // holds the number without "C-", and its old status "sent" is the one that comes back,
        // together with the document type invoice.
        await(repo->addHistory(id, "invoice_deleted", QString(c.voided).mid(2), QString("sent"), QString("cancelled")));
        if (c.takenElsewhere) {
            onServer("other-device-1", "INV-0008");
            onServer("other-device-2", "INV-0011");
        }
        if (c.unreachable) {
            // Limited to reading invoices, so the lookup of numbers loses its connection while
            // other requests are left alone.
            dev::Fault f;
            f.method = "GET";
            f.pathContains = "/rest/v1/invoices";
            f.dropConnection = true;
            f.times = -1;
            server->injectFault(f);
        }
        await(sale->restoreSale(doc(id)));
        // Cleared within the loop, so the fault does not outlast the case that asked for it.
        server->clearFaults();
        const InvoicesTableData row = stored(id);
        EXPECT_EQ(row.invoiceNo, c.number);
        EXPECT_EQ(row.documentType, "invoice");
        EXPECT_EQ(row.status, "sent");
    }
}

// ---------------------------------------------------------------------------
// Delete of a live invoice, mark paid

TEST_F(PosSaleOpsTest, ALiveInvoiceBecomesACancelledCReceiptWithItsRefundsUndone) {
    item("k", 4);
    const QString id = document("INV-0003", "paid", "invoice", {{"k", 3, 10}}, 30);
    // Put together by hand because refundReceipt makes receipts, and the refund of an invoice is a
    // credit note. It put 1 of the 3 back on the shelf.
    Json credit = values("CN-0001", "paid", "credit_note");
    credit["total"] = -10.0;
    credit["credit_note_of"] = id.toStdString();
    credit["refund_restock"] = Json{{"k", 1}};
    credit["line_items"] = Json::array({Json{{"id", "k"}, {"quantity", -1.0}}});
    const QString creditId = create(credit);

    await(sale->deleteLiveInvoice(doc(id)));

    const InvoicesTableData row = stored(id);
    EXPECT_EQ(row.invoiceNo, "C-INV-0003");
    EXPECT_EQ(row.documentType, "receipt");
    EXPECT_EQ(row.status, "cancelled");
    // The delete leaves a row of its own type, with the old number both as the note and in the
    // details. The document itself now bears the "C-" number, so this row is where the old one
    // stays on record.
    EXPECT_EQ(historyOf(id), QStringList{"invoice_deleted paid>cancelled INV-0003"});
    EXPECT_EQ(query("SELECT details FROM invoice_history WHERE invoice_id = ?", {id}).at(0, 0).toText(),
              R"({"old_no":"INV-0003"})");
    EXPECT_EQ(statusOf(creditId), "cancelled");
    // The credit note's 1 comes out first, then the invoice's 3 go back: 4 - 1 + 3 = 6. The two
    // notes show the same order.
    EXPECT_EQ(quantityOf("k"), 4 - 1 + 3);
    EXPECT_EQ(stockNotes("k"), (QStringList{R"({"key":"pos.stock_refund_voided","args":["CN-0001"]})",
                                            R"({"key":"pos.stock_returned","args":["INV-0003"]})"}));
}

TEST_F(PosSaleOpsTest, ALiveInvoiceWhoseCNumberIsHeldStaysAsItWas) {
    item("k", 4);
    const QString id = document("INV-0004", "paid", "invoice", {{"k", 1, 10}}, 10);
    const QString refundId = refundReceipt("RCP-0001", id, {{"k", 1, 10}}, Json{{"k", 1}});
    // The number is held by a document that is already deleted. A deleted row still blocks its
    // number, so the invoice cannot move to it.
    const QString holder = document("C-INV-0004", "cancelled", "receipt", {}, 0);
    exec("UPDATE invoices SET deleted_at = '2026-02-01T00:00:00.000Z' WHERE id = ?", {holder});

    EXPECT_EQ(errorOf([&] { await(sale->deleteLiveInvoice(doc(id))); }),
              "The number C-INV-0004 is already used by another document");
    // Nothing has moved, not even the refund that a successful delete would cancel. The number has
    // to be checked before the refunds are undone, or a refusal would leave the sale half taken
    // apart.
    EXPECT_EQ(stored(id).invoiceNo, "INV-0004");
    EXPECT_EQ(statusOf(id), "paid");
    EXPECT_EQ(statusOf(refundId), "paid");
    EXPECT_EQ(quantityOf("k"), 4);
    EXPECT_TRUE(historyOf(id).isEmpty());
}

TEST_F(PosSaleOpsTest, MarkPaidStampsThePaidDateAndItsHistoryRow) {
    const QString id = document("RCP-0001", "overdue", "receipt", {{"pos_free_a", 1, 40}}, 40);
    await(sale->markPaid(doc(id)));
    const InvoicesTableData row = stored(id);
    EXPECT_EQ(row.status, "paid");
    // Looks for a date and not for a certain one, since the time of the run is not known
    // beforehand.
    EXPECT_FALSE(row.paidDate.value_or("").isEmpty());
    EXPECT_EQ(historyOf(id), QStringList{"status_change overdue>paid "});
}

// ---------------------------------------------------------------------------
// Refunds of chosen lines

TEST_F(PosSaleOpsTest, TwoPartialRefundsOfAReceiptTheSecondFull) {
    item("k", 0);
    const QString id = document("RCP-0001", "paid", "receipt", {{"k", 2, 10}, {"pos_free_fit", 1, 6}}, 26);
    RecordPaymentOptions o;
    o.invoiceId = id;
    await(payments->recordPayment("GBP", PaymentMethod::cash, PaymentStatus::confirmed, 26, o));

    // The first map says what is refunded, the second what goes back into stock. The reason has
    // blanks around it and is expected trimmed, on its own line below the reference to the sale.
    const PosSaleResult first = await(sale->refundSale(doc(id), "  scratched ", "CASH", {{"k", 1}}, {{"k", 1}}));
    const Invoice refund = doc(first.id);
    EXPECT_EQ(refund.invoiceNo, first.number);
    EXPECT_EQ(refund.documentType, "receipt");
    EXPECT_EQ(refund.status, "paid");
    EXPECT_EQ(refund.creditNoteOf, id);
    EXPECT_DOUBLE_EQ(refund.total, -10);
    ASSERT_EQ(refund.lineItems.size(), 1);
    EXPECT_DOUBLE_EQ(refund.lineItems[0].quantity, -1);
    EXPECT_DOUBLE_EQ(refund.lineItems[0].unitPrice, 10);
    EXPECT_DOUBLE_EQ(refund.lineItems[0].amount, -10);
    EXPECT_DOUBLE_EQ(refund.lineItems[0].lineTotal, -10);
    EXPECT_EQ(refund.refundRestock, (QMap<QString, qint64>{{"k", 1}}));
    EXPECT_EQ(refund.notes, "Refund of RCP-0001\nscratched");
    EXPECT_EQ(historyOf(first.id), QStringList{"created >paid Refund of RCP-0001"});
    // A partial refund leaves the sale paid and adds an "updated" row with the refund's number. A
    // status change is not written until everything is back.
    EXPECT_EQ(historyOf(id), QStringList{"updated > " + first.number});
    EXPECT_EQ(statusOf(id), "paid");
    EXPECT_EQ(quantityOf("k"), 1);

    // More than is left is cut to what is left; the refund that covers everything is the full one.
    const PosSaleResult second =
        await(sale->refundSale(doc(id), {}, "CARD", {{"k", 5}, {"pos_free_fit", 1}}, {{"k", 5}, {"pos_free_fit", 1}}));
    const Invoice last = doc(second.id);
    EXPECT_NE(second.number, first.number);
    EXPECT_EQ(last.paymentMethod, "CARD");
    // Of the 5 asked for, 1 is left after the first refund, so the total is 10 for it and 6 for
    // the free line, -16. The restock is cut to 1 in the same way, and the free line has no stock
    // to go back to.
    EXPECT_DOUBLE_EQ(last.total, -16);
    EXPECT_EQ(last.refundRestock, (QMap<QString, qint64>{{"k", 1}}));
    EXPECT_EQ(statusOf(id), "refunded");
    EXPECT_EQ(historyOf(id).constLast(), "status_change paid>refunded " + second.number);
    EXPECT_EQ(quantityOf("k"), 2);
    const std::vector<JobPaymentsTableData> rows = await(db->dao<JobPaymentsDao>().paymentsForInvoice(userId, id));
    // The full refund turns the existing payment row to refunded and notes the reason; it does not
    // add a second row.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].status, "refunded");
    EXPECT_EQ(rows[0].note.value_or(""), "refunded_with_invoice");
}

// A refund receipt is numbered in the series of the sale it refunds, whatever way the money goes
// back: the cash series holds the cash sales and their refunds.
TEST_F(PosSaleOpsTest, ARefundReceiptTakesTheSeriesOfTheSalesMethod) {
    InvoiceSettings s = SettingsService::instance().invoiceSettings();
    s.receiptCashSeparateSeries = true;
    s.cashReceiptPrefix = QStringLiteral("CSH-");
    s.receiptPrefix = QStringLiteral("RCP-");
    useSettings(s);
    item("k", 0);
    struct Case {
        const char* saleMethod;
        const char* refundMethod;
        const char* prefix;
    };
    // The two cases cross the methods over. The card sale paid back in cash must stay in "RCP-"
    // and the cash sale paid back by card in "CSH-", so a number chosen by the refund's method
    // would fail both times.
    for (const Case& c : {Case{"CARD", "CASH", "RCP-"}, Case{"CASH", "CARD", "CSH-"}}) {
        SCOPED_TRACE(c.saleMethod);
        Json v = values(QStringLiteral("SALE-") + c.saleMethod, "paid", "receipt");
        v["total"] = 10.0;
        v["payment_method"] = c.saleMethod;
        v["line_items"] = linesJson({{"k", 1, 10}});
        const QString id = create(v);
        const PosSaleResult refund = await(sale->refundSale(doc(id), {}, c.refundMethod, {{"k", 1}}, {{"k", 1}}));
        EXPECT_TRUE(refund.number.startsWith(QLatin1String(c.prefix))) << refund.number.toStdString();
    }
}

TEST_F(PosSaleOpsTest, ARefundOfWhatIsAlreadyReturnedIsRefused) {
    item("k", 0);
    const QString id = document("RCP-0001", "paid", "receipt", {{"k", 2, 10}, {"m", 1, 5}}, 25);
    // Both "k" are refunded while "m" stays out, so the sale is still paid and the next refund
    // gets past the status check. What stops it is that none of "k" is left.
    await(sale->refundSale(doc(id), {}, "CASH", {{"k", 2}}, {}));
    EXPECT_EQ(errorOf([&] {
                  await(sale->refundSale(doc(id), {}, "CASH", {{"k", 1}}, {{"k", 1}}));
              }),
              "Nothing selected to refund");
    // Refunded goods count even though the restock map was empty: 2 are on record as returned
    // while the stock stays at 0.
    EXPECT_EQ(await(sale->refundedQuantities(doc(id))), (QMap<QString, qint64>{{"k", 2}}));
    EXPECT_EQ(quantityOf("k"), 0);
}

TEST_F(PosSaleOpsTest, AnInvoiceIsRefundedWithANumberedCreditNote) {
    item("k", 0);
    const QString id = document("INV-0001", "paid", "invoice", {{"k", 2, 10}}, 20);
    // The same call as for a receipt; the document type of the sale decides that a credit note is
    // written and which series numbers it.
    const PosSaleResult result = await(sale->refundSale(doc(id), {}, "CASH", {{"k", 2}}, {{"k", 2}}));
    EXPECT_EQ(result.number, "CN-0001");
    const Invoice credit = doc(result.id);
    EXPECT_EQ(credit.documentType, "credit_note");
    EXPECT_EQ(credit.invoiceNo, "CN-0001");
    EXPECT_DOUBLE_EQ(credit.total, -20);
    EXPECT_EQ(statusOf(id), "refunded");
    EXPECT_EQ(quantityOf("k"), 2);
}

// A sale is refunded in full once every line is back, whatever the money says, and its status
// and its payment rows turn together: a line of no price still out keeps both as they were.
TEST_F(PosSaleOpsTest, ALineOfNoPriceStillOutKeepsTheSaleAndItsPaymentsAsTheyWere) {
    item("k", 0);
    item("m", 0);
    for (const char* kind : {"receipt", "invoice"}) {
        SCOPED_TRACE(kind);
        // Returning "k" gives back the full 10, yet "m" at price 0 is still with the customer. A
        // rule based on money would close the sale after the first refund, a rule based on lines
        // closes it after the second.
        const QString id = document(QStringLiteral("SALE-") + kind, "paid", kind, {{"k", 1, 10}, {"m", 1, 0}}, 10);
        RecordPaymentOptions o;
        o.invoiceId = id;
        await(payments->recordPayment("GBP", PaymentMethod::cash, PaymentStatus::confirmed, 10, o));
        // Gives the status of the single payment row, or the number of rows when there is not
        // exactly one, so a doubled row shows in the failure text.
        auto paymentStatus = [&] {
            const std::vector<JobPaymentsTableData> rows =
                await(db->dao<JobPaymentsDao>().paymentsForInvoice(userId, id));
            return rows.size() == 1 ? rows[0].status : QStringLiteral("%1 rows").arg(rows.size());
        };

        const PosSaleResult first = await(sale->refundSale(doc(id), {}, "CASH", {{"k", 1}}, {}));
        EXPECT_EQ(statusOf(id), "paid");
        EXPECT_EQ(paymentStatus(), "confirmed");
        EXPECT_EQ(historyOf(id).constLast(), "updated > " + first.number);

        const PosSaleResult second = await(sale->refundSale(doc(id), {}, "CASH", {{"m", 1}}, {}));
        EXPECT_EQ(statusOf(id), "refunded");
        EXPECT_EQ(paymentStatus(), "refunded");
        EXPECT_EQ(historyOf(id).constLast(), "status_change paid>refunded " + second.number);
    }
}

// ---------------------------------------------------------------------------
// Stock follows the standing documents

TEST_F(PosSaleOpsTest, StockFollowsTheStandingDocumentsOverRandomSalesRefundsVoidsRestoresAndDeletes) {
    const QMap<QString, qint64> initial{{"a", 12}, {"b", 8}};
    for (auto it = initial.cbegin(); it != initial.cend(); ++it) item(it.key(), *it);
    // Deleted documents are left out, and the order by rowid keeps a pick by index repeatable.
    auto documents = [this] {
        std::vector<Invoice> out;
        const SqlResult r = query("SELECT id FROM invoices WHERE deleted_at IS NULL ORDER BY rowid");
        for (int i = 0; i < r.rowCount(); ++i) out.push_back(doc(r.at(i, 0).toText()));
        return out;
    };
    // What the standing documents imply: sales take their lines out, refunds put back what they restocked.
    auto expected = [&](const QString& itemId) {
        qint64 n = initial.value(itemId);
        for (const Invoice& d : documents()) {
            const QString status = d.status.toLower();
            if (status == "cancelled") continue;
            // Sales take out their lines, and everything else adds what it put back. From 12 of
            // "a", a sale of 2 and a refund that restocked 1 must leave 11. Cancelled documents
            // count for nothing, so a void has to undo both sides.
            if (d.total >= 0 && d.documentType != "credit_note") {
                for (const InvoiceLineItem& l : d.lineItems)
                    if (l.id == itemId) n -= qint64(std::llround(l.quantity));
            } else {
                n += d.refundRestock.value(itemId, 0);
            }
        }
        return n;
    };
    // The seed is fixed, so with the same standard library the same steps run each time and a
    // failure can be repeated.
    std::mt19937 rng(20261220);
    auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    // Gives nothing when no document is in a fitting state. The step is then skipped, along with
    // the stock check, as nothing was changed.
    auto anyOf = [&](const std::function<bool(const Invoice&)>& ok) -> std::optional<Invoice> {
        std::vector<Invoice> found;
        for (const Invoice& d : documents())
            if (ok(d)) found.push_back(d);
        if (found.empty()) return std::nullopt;
        return found[size_t(pick(int(found.size())))];
    };
    QStringList done;
    for (int step = 0; step < 60; ++step) {
        const int op = pick(5);
        try {
            if (op == 0) {
                PosSaleRequest r;
                r.kind = pick(2) ? QStringLiteral("receipt") : QStringLiteral("invoice");
                for (const char* id : {"a", "b"}) {
                    // Draws 0 to 2; at 0 the item is left out, and with both left out there is no
                    // sale in this step.
                    const qint64 q = pick(3);
                    if (q == 0) continue;
                    InventoryItem i;
                    i.id = QString::fromLatin1(id);
                    i.name = i.id;
                    i.price = 10;
                    i.quantity = quantityOf(i.id);
                    r.lines.append({i, q, 0, std::nullopt});
                }
                if (r.lines.isEmpty()) continue;
                await(sale->completeSale(r));
                done << "sale";
            } else if (op == 1) {
                const std::optional<Invoice> d =
                    anyOf([](const Invoice& x) { return x.status == "paid" && x.total > 0; });
                if (!d) continue;
                QMap<QString, qint64> chosen, back;
                for (const InvoiceLineItem& l : d->lineItems) {
                    // May come out as 0 for each line or as more than earlier refunds have left,
                    // so both the refusal and the cut to the remainder come up. The part put back
                    // is drawn from the chosen quantity and cannot exceed it.
                    chosen[l.id] = pick(int(l.quantity) + 1);
                    back[l.id] = pick(int(chosen[l.id]) + 1);
                }
                await(sale->refundSale(*d, {}, "CASH", chosen, back));
                done << "refund";
            } else if (op == 2) {
                const std::optional<Invoice> d = anyOf([](const Invoice& x) { return x.isIssued(); });
                if (!d) continue;
                await(sale->voidSale(*d));
                done << "void";
            } else if (op == 3) {
                const std::optional<Invoice> d = anyOf([](const Invoice& x) { return x.isCancelledSale(); });
                if (!d) continue;
                await(sale->restoreSale(*d));
                done << "restore";
            } else {
                const std::optional<Invoice> d = anyOf([](const Invoice& x) { return x.isLiveInvoice(); });
                if (!d) continue;
                await(sale->deleteLiveInvoice(*d));
                done << "delete";
            }
        } catch (const InsufficientStockException&) {
            // A refused step is recorded and then goes through the same check as the others, so a
            // refusal that had already moved stock would be caught here.
            done << "refused";
        } catch (const StateError&) {
            done << "nothing";
        }
        // Run after each completed or refused step, with the list of steps so far as the message.
        // The last entry there is the step that broke the balance.
        for (const char* id : {"a", "b"})
            ASSERT_EQ(quantityOf(id), expected(id)) << id << " after " << done.join(' ').toStdString();
    }
    // The run went through every kind of step.
    for (const char* kind : {"sale", "refund", "void", "restore", "delete"}) EXPECT_TRUE(done.contains(kind)) << kind;
}

// ---------------------------------------------------------------------------
// Numbers on the backend

TEST_F(PosSaleOpsTest, UsedNumbersAreReadInPagesAndMatchThePrefixLiterally) {
    state = ConnectivityState::online;
    Json rows = Json::array();
    auto add = [&](const QString& number, const char* kind = "invoice") {
        rows.push_back(Json{{"id", newDocumentTestId().toStdString()},
                            {"user_id", userId.toStdString()},
                            {"invoice_no", number.toStdString()},
                            {"document_type", kind},
                            {"status", "sent"},
                            {"total", 1.0}});
    };
    for (int i = 1; i <= 1000; ++i) add(QStringLiteral("INV_%1").arg(i, 4, 10, QLatin1Char('0')));
    for (int i = 1; i <= 1000; ++i) add(QStringLiteral("INVX%1").arg(i, 4, 10, QLatin1Char('0')));
    // Fits the prefix but is of another kind, so it must not turn up among the invoices.
    add("INV_9999", "receipt");
    server->store().insert("invoices", caller(), rows);

    // Exactly one full page, a second empty one asked for. "_" is no wildcard on the backend
    // either: the thousand "INVX" numbers would have made two more pages.
    int before = server->requestCount();
    // The first request fills a page with 1000 numbers, and a full page does not tell whether more
    // follow. The second comes back empty and ends the reading.
    const QStringList used = await(repo->usedNumbersOnServer("invoice", "INV_"));
    EXPECT_EQ(server->requestCount() - before, 2);
    EXPECT_EQ(used.size(), 1000);
    EXPECT_TRUE(std::all_of(used.begin(), used.end(), [](const QString& n) { return n.startsWith("INV_"); }));
    // Padding to four digits leaves one invoice that starts with "INV_1", the thousandth. An
    // underscore read as a wildcard would add INVX1000. An empty prefix, as in the next check,
    // matches each number of the kind.
    EXPECT_EQ(await(repo->usedNumbersOnServer("invoice", "INV_1")), QStringList{"INV_1000"});
    EXPECT_EQ(await(repo->usedNumbersOnServer("receipt", "")), QStringList{"INV_9999"});
}

TEST_F(PosSaleOpsTest, TheNumberChecksAnswerSafelyWhenTheBackendCannotBeAsked) {
    state = ConnectivityState::online;
    create(values("INV-0004", "sent"));
    create(values("C-INV-0040", "cancelled", "receipt"));
    // One above INV-0004. The "C-" number of the cancelled receipt does not belong to the series;
    // had it counted, the answer would be 41.
    EXPECT_EQ(await(repo->serverNextInvoiceNumber()), 5);
    InvoiceSettings s = SettingsService::instance().invoiceSettings();
    // The settings may run ahead of the documents: 20 set there goes before the 5 found by
    // counting.
    s.nextInvoiceNumber = 20;
    useSettings(s);
    EXPECT_EQ(await(repo->serverNextInvoiceNumber()), 20);

    dev::Fault f;
    f.pathContains = "/rest/v1/invoices";
    f.dropConnection = true;
    f.times = -1;
    server->injectFault(f);
    // No answer is treated as taken, and the next number is given as none instead of a guess. The
    // same number is free once the backend can be reached again, so the first result came from the
    // lost connection.
    EXPECT_TRUE(await(repo->isNumberTakenOnServer("INV-0099")));
    EXPECT_EQ(await(repo->serverNextInvoiceNumber()), std::nullopt);
    server->clearFaults();
    EXPECT_FALSE(await(repo->isNumberTakenOnServer("INV-0099")));
    EXPECT_FALSE(await(repo->isNumberTakenOnServer("")));
}

// ---------------------------------------------------------------------------
// The history's action flows

class PosHistoryActionsTest : public PosSaleOpsTest {
protected:
    void SetUp() override {
        PosSaleOpsTest::SetUp();
        // Shared by the whole process. An id left here by an aborted test would turn a later tap
        // on that sale into nothing, so the set is emptied before and after each test.
        posActionsInFlight().clear();
        PosHistoryActionsDeps d;
        d.invoices = repo.get();
        d.inventory = stock.get();
        // Writes down what was loaded for the menu before it answers. Money that could not be read
        // shows as paid=none, which keeps it apart from paid=0.
        d.menu = [this](QWidget*, Invoice, std::optional<PosSaleMoney> money, bool providers,
                        bool linked) -> QCoro::Task<std::optional<QString>> {
            menus << QStringLiteral("providers=%1 linked=%2 paid=%3")
                         .arg(providers)
                         .arg(linked)
                         .arg(money ? QString::number(money->paid) : QStringLiteral("none"));
            co_return menuAnswer;
        };
        // Records title and message together, so a test can check the wording as well as how often
        // a question was asked.
        d.confirm = [this](QWidget*, QString title, QString message, QString) -> QCoro::Task<bool> {
            asked << title + QStringLiteral(" | ") + message;
            co_return answer;
        };
        d.toast = [this](QWidget*, ToastType kind, QString text) {
            toasts << memberName(kind) + QStringLiteral(": ") + text;
        };
        d.pickSelection = [this](QWidget*, QList<JobUsedItem> lines) -> QCoro::Task<std::optional<RefundLinesResult>> {
            // Notes each line with the quantity offered, so a test sees what is left of the sale
            // and not what was sold.
            for (const JobUsedItem& l : lines) offered << l.id + QLatin1Char('=') + QString::number(l.quantity);
            co_return selection;
        };
        d.pickRestock = [this](QWidget*,
                               QList<JobUsedItem> lines) -> QCoro::Task<std::optional<QMap<QString, qint64>>> {
            // Counts its calls and puts back everything it is shown. A count of 0 proves that the
            // step was left out.
            ++restockSheets;
            QMap<QString, qint64> all;
            for (const JobUsedItem& l : lines) all[l.id] = l.quantity;
            co_return all;
        };
        // Answers cash whatever the sale was paid with, and keeps the sale's method and the note
        // for the checks.
        d.pickMethod = [this](QWidget*, QString method, QString note) -> QCoro::Task<std::optional<QString>> {
            methodNotes << method + QStringLiteral(" | ") + note;
            co_return QStringLiteral("CASH");
        };
        actions = std::make_unique<PosHistoryActions>(d);
        screen = std::make_unique<QWidget>();
    }
    void TearDown() override {
        // The actions hold plain pointers to the repositories, so they go before the base class
        // takes those down.
        actions.reset();
        screen.reset();
        posActionsInFlight().clear();
        PosSaleOpsTest::TearDown();
    }
    // Reads the sale afresh for each tap. A test that needs the outdated copy a screen may still
    // hold calls run() itself.
    void tap(const QString& key, const QString& id) { await(actions->run(screen.get(), key, doc(id))); }
    QString ok(const char* key, const QStringList& args = {}) {
        return QStringLiteral("success: ") + translateArgs(QString::fromLatin1(key), args);
    }

    std::unique_ptr<PosHistoryActions> actions;
    std::unique_ptr<QWidget> screen;
    // Empty means that the menu was closed without a choice.
    std::optional<QString> menuAnswer;
    bool answer = true;
    // Empty stands for a picker closed without a result, so a test of the refund flow has to set
    // it first.
    std::optional<RefundLinesResult> selection;
    QStringList menus, asked, toasts, offered, methodNotes;
    int restockSheets = 0;
};

TEST_F(PosHistoryActionsTest, TheMenuIsLoadedAndItsAnswerRuns) {
    item("k", 2);
    const QString id = document("INV-0001", "sent", "invoice", {{"k", 1, 10}}, 10);
    RecordPaymentOptions o;
    o.invoiceId = id;
    o.provider = QStringLiteral("sumup");
    // Pays 4 of the 10 by card through a provider, which is what the menu must be told: a
    // provider's payment, 4 paid, and an invoice that can be opened.
    await(payments->recordPayment("GBP", PaymentMethod::card, PaymentStatus::confirmed, 4, o));
    menuAnswer = QStringLiteral("void");
    await(actions->open(screen.get(), doc(id)));
    EXPECT_EQ(menus, QStringList{"providers=1 linked=1 paid=4"});
    EXPECT_EQ(asked,
              QStringList{translate("pos.void_title") + " | " + translateArgs("pos.void_confirm", {"INV-0001"})});
    EXPECT_EQ(toasts, QStringList{ok("pos.void_done")});
    EXPECT_EQ(statusOf(id), "cancelled");
    // Dismissed or refused: nothing changes.
    const QString other = document("RCP-0002", "paid", "receipt", {{"k", 1, 10}}, 10);
    menuAnswer.reset();
    await(actions->open(screen.get(), doc(other)));
    menuAnswer = QStringLiteral("void");
    answer = false;
    await(actions->open(screen.get(), doc(other)));
    EXPECT_EQ(statusOf(other), "paid");
    // Neither the closed menu nor the declined question adds a message, so the one toast is still
    // that of the first void.
    EXPECT_EQ(toasts.size(), 1);
}

TEST_F(PosHistoryActionsTest, ASecondTapOnVoidWhileTheFirstRunsDoesNothing) {
    item("k", 2);
    const QString id = document("RCP-0001", "paid", "receipt", {{"k", 1, 10}}, 10);
    // Both taps get this copy, in which the sale is still paid. The second one cannot see from it
    // that a void is running, so the set of sales in flight has to stop it.
    const Invoice shown = doc(id);
    // The item's stock is busy, so the first void waits inside its stock return.
    QTimer gate;
    gate.setSingleShot(true);
    // Holds the lock on the item's stock until the timer fires, and the timer is not started
    // before the second tap has been made. That makes the overlap certain instead of a matter of
    // speed.
    QCoro::Task<void> holding = KeyedLock::instance().run<void>(
        QStringLiteral("inventory:k"), [&gate]() -> QCoro::Task<void> { co_await qCoro(&gate, &QTimer::timeout); });
    QCoro::Task<void> first = actions->run(screen.get(), QStringLiteral("void"), shown);
    // The status is written before the stock is returned, so a cancelled sale whose action has not
    // ended is caught exactly between the two.
    ASSERT_TRUE(test::waitUntil([&] { return statusOf(id) == "cancelled"; }));
    ASSERT_TRUE(posActionsInFlight().contains(id));
    await(actions->run(screen.get(), QStringLiteral("void"), shown));
    // The second tap ends before its question. Had it gone through, there would be two questions
    // here, and the stock below could reach 4 instead of 2 + 1 = 3.
    EXPECT_EQ(asked.size(), 1);
    gate.start(0);
    // The lock holder is finished first, as the waiting void cannot go on until the lock is free.
    await(std::move(holding));
    await(std::move(first));
    EXPECT_EQ(historyOf(id), QStringList{"status_change paid>cancelled "});
    EXPECT_EQ(quantityOf("k"), 3);
    EXPECT_EQ(toasts, QStringList{ok("pos.void_done")});
    EXPECT_FALSE(posActionsInFlight().contains(id));
}

TEST_F(PosHistoryActionsTest, RestoreAndDeleteFlowsReportTheirOutcome) {
    item("k", 1);
    const QString shortSale = document("RCP-0001", "cancelled", "receipt", {{"k", 3, 10}}, 30);
    tap("restore", shortSale);
    EXPECT_EQ(toasts.takeLast(), "warning: " + translateArgs("pos.restore_no_stock", {"Line k"}));
    // A failed restore takes the id out of the set again; otherwise the sale could not be tapped a
    // second time.
    EXPECT_FALSE(posActionsInFlight().contains(shortSale));
    EXPECT_EQ(asked,
              QStringList{translate("pos.restore_title") + " | " + translateArgs("pos.restore_message", {"RCP-0001"})});
    asked.clear();

    // A standing refund of a standing sale goes with it; the refund's stock comes back out
    // and the sale's lines go back.
    const QString saleId = document("RCP-0002", "paid", "receipt", {{"k", 2, 10}}, 20);
    RecordPaymentOptions o;
    o.invoiceId = saleId;
    await(payments->recordPayment("GBP", PaymentMethod::cash, PaymentStatus::confirmed, 20, o));
    const QString refundId = refundReceipt("RCP-0003", saleId, {{"k", 1, 10}}, Json{{"k", 1}});
    tap("delete", refundId);
    ASSERT_EQ(asked.size(), 1);
    // One question covers both documents and names both numbers, and it also mentions the 20 on
    // the payment row that belongs to the sale.
    EXPECT_TRUE(asked[0].contains(translateArgs("pos.delete_pair_confirm", {"RCP-0003", "RCP-0002"})));
    EXPECT_TRUE(asked[0].contains(
        translateArgs("pos.delete_payment_note", {SettingsService::instance().invoiceSettings().formatMoney(20)})));
    EXPECT_EQ(toasts.takeLast(), ok("pos.delete_done"));
    // Both rows are still in the table; deleting sets their deleted_at, so the count looks for
    // rows without it.
    EXPECT_EQ(query("SELECT COUNT(*) FROM invoices WHERE id IN (?, ?) AND deleted_at IS NULL", {saleId, refundId})
                  .at(0, 0)
                  .toInteger(),
              0);
    // The refund's 1 comes out and the sale's 2 go back, from 1 on hand to 2.
    EXPECT_EQ(quantityOf("k"), 1 - 1 + 2);

    // A cancelled sale that a refund still references is not deleted.
    const QString voided = document("RCP-0004", "cancelled", "receipt", {{"k", 1, 10}}, 10);
    // The refund is cancelled and put nothing back, yet its reference to the sale is enough to
    // keep the sale from being deleted.
    refundReceipt("RCP-0005", voided, {{"k", 1, 10}}, Json(nullptr), "cancelled");
    tap("delete", voided);
    EXPECT_EQ(toasts.takeLast(), "error: " + translate("common.error"));
    EXPECT_EQ(query("SELECT deleted_at IS NULL FROM invoices WHERE id = ?", {voided}).at(0, 0).toInteger(), 1);
}

TEST_F(PosHistoryActionsTest, MarkPaidRecordsTheRestOnlyWhenSomethingWasPaid) {
    const QString none = document("RCP-0001", "sent", "receipt", {{"pos_free_a", 1, 30}}, 30);
    exec("UPDATE invoices SET payment_method = 'CASH'");
    tap("mark_paid", none);
    // With nothing recorded as paid there is no remainder to ask about: the sale is marked paid
    // without a question and without a payment row.
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(await(db->dao<JobPaymentsDao>().paymentsForInvoice(userId, none)).empty());
    EXPECT_EQ(statusOf(none), "paid");

    const QString part = document("RCP-0002", "overdue", "receipt", {{"pos_free_a", 1, 30}}, 30);
    exec("UPDATE invoices SET payment_method = 'CASH' WHERE id = ?", {part});
    RecordPaymentOptions o;
    o.invoiceId = part;
    // With 10 of 30 recorded, the rest has to be accounted for. After the question the missing 20
    // are booked, which brings the confirmed sum to 30.
    await(payments->recordPayment("GBP", PaymentMethod::cash, PaymentStatus::confirmed, 10, o));
    tap("mark_paid", part);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(translate("payments.invoice_rest_title")));
    EXPECT_EQ(await(payments->confirmedPaidForInvoice(part)), 30);
    EXPECT_EQ(statusOf(part), "paid");
    EXPECT_EQ(toasts, (QStringList{ok("invoices.marked_paid"), ok("invoices.marked_paid")}));
}

TEST_F(PosHistoryActionsTest, TheRefundFlowOffersWhatIsLeftAndSkipsTheRestockForFreeLines) {
    item("k", 0);
    const QString id = document("RCP-0001", "paid", "receipt", {{"k", 2, 10}, {"pos_free_fit", 1, 5}}, 25);
    RecordPaymentOptions o;
    o.invoiceId = id;
    o.provider = QStringLiteral("sumup");
    await(payments->recordPayment("GBP", PaymentMethod::card, PaymentStatus::confirmed, 25, o));
    // Chooses the free line alone. It has no stock, so the restock sheet must not open, while the
    // refund itself goes through.
    selection = RefundLinesResult{{{"pos_free_fit", 1}}, QStringLiteral("no show")};
    tap("refund", id);
    EXPECT_EQ(offered, (QStringList{"k=2", "pos_free_fit=1"}));
    EXPECT_EQ(restockSheets, 0);
    ASSERT_EQ(methodNotes.size(), 1);
    // The note tells the cashier that 25 came in through a provider, in the currency of the
    // document and not of the settings.
    EXPECT_TRUE(methodNotes[0].contains(
        translateArgs("invoices.refund_provider_note", {doc(id).formatInDocumentCurrency(25)})));
    ASSERT_TRUE(toasts.constLast().startsWith("success: "));
    EXPECT_EQ(quantityOf("k"), 0);

    offered.clear();
    selection = RefundLinesResult{{{"k", 2}}, std::nullopt};
    tap("refund", id);
    // The free line is gone from the offer because it was returned above. Taking both "k"
    // completes the refund and closes the sale.
    EXPECT_EQ(offered, QStringList{"k=2"});
    EXPECT_EQ(restockSheets, 1);
    EXPECT_EQ(quantityOf("k"), 2);
    EXPECT_EQ(statusOf(id), "refunded");

    // Everything returned: said before any sheet.
    exec("UPDATE invoices SET status = 'paid' WHERE id = ?", {id});
    offered.clear();
    tap("refund", id);
    EXPECT_TRUE(offered.isEmpty());
    EXPECT_EQ(toasts.constLast(), "error: " + translate("invoices.refund_already"));
}

TEST_F(PosHistoryActionsTest, DroppingAPendingSaleCancelsItAndLeavesTheStock) {
    item("k", 5);
    const QString id = document("RCP-0001", "pending", "receipt", {{"k", 2, 10}}, 20);
    tap("drop_pending", id);
    EXPECT_EQ(asked, QStringList{translate("pos.void_title") + " | " +
                                 translateArgs("pos.drop_pending_confirm", {"RCP-0001"})});
    EXPECT_EQ(toasts, QStringList{"warning: " + translateArgs("pos.payment_not_taken_dropped", {"RCP-0001"})});
    EXPECT_EQ(statusOf(id), "cancelled");
    // A pending sale has not taken its goods out yet, so a drop returns none. Treating it like a
    // void would raise the stock to 7.
    EXPECT_EQ(quantityOf("k"), 5);
    // Closed meanwhile: nothing is dropped.
    const QString closed = document("RCP-0002", "paid", "receipt", {{"k", 1, 10}}, 10);
    // Imitates a list that still shows the sale as pending after it was paid. The action must go
    // by the stored status, or it would cancel a paid sale.
    Invoice stale = doc(closed);
    stale.status = QStringLiteral("pending");
    await(actions->run(screen.get(), "drop_pending", stale));
    EXPECT_EQ(statusOf(closed), "paid");
    EXPECT_EQ(toasts.constLast(), "error: " + translate("pos.action_failed"));
}

// ---------------------------------------------------------------------------
// Split notes

TEST(PosSplitNote, ReadsTheSplitPartsOfAPaymentNote) {
    struct Case {
        const char* name;
        std::optional<QString> note;
        std::optional<QList<SplitPart>> parts;
    };
    // No split and an empty split are different answers: a missing, blank, plain or differently
    // built note gives none, while an empty list gives a list without parts. In the last case two
    // of five entries remain. The bare number, the entry without a method and the one over 0 are
    // skipped, and "cash" is raised to capitals.
    const Case cases[] = {
        {"absent", std::nullopt, std::nullopt},
        {"blank", QString("  "), std::nullopt},
        {"plain text", QString("paid at the door"), std::nullopt},
        {"no split member", QString(R"({"tendered":20})"), std::nullopt},
        {"split not a list", QString(R"({"split":{}})"), std::nullopt},
        {"empty split", QString(R"({"split":[]})"), QList<SplitPart>{}},
        {"parts",
         QString(
             R"({"split":[{"m":"cash","a":12.5,"t":20.0},3,{"m":"CARD","a":7},{"m":"","a":4},{"m":"CARD","a":0}]})"),
         QList<SplitPart>{{"CASH", 12.5, 20.0, false}, {"CARD", 7, std::nullopt, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseSplitNote(c.note), c.parts);
    }
    // What the checkout writes reads back.
    const QList<SplitPart> written{{"CASH", 10, 15.0, false}, {"TRANSFER", 5, std::nullopt, false}};
    // Ties reader and writer together, so a change to the note's format on one side alone fails
    // here.
    EXPECT_EQ(parseSplitNote(splitPaymentNote(written)), written);
}

}  // namespace
}  // namespace qw

namespace qw {
namespace {

TEST_F(PosHistoryActionsTest, CollectStopsWhenNothingIsLeftOrNoCardRouteServesTheCounter) {
    const QString paid = document("RCP-0001", "sent", "receipt", {{"pos_free_a", 1, 30}}, 30);
    RecordPaymentOptions o;
    o.invoiceId = paid;
    await(payments->recordPayment("GBP", PaymentMethod::cash, PaymentStatus::confirmed, 30, o));
    const QString open = document("RCP-0002", "sent", "receipt", {{"pos_free_a", 1, 30}}, 30);
    int sheets = 0;
    PaymentFlowUi ui;
    // Counts its openings and answers as if closed. It refers to a local of this test, so the
    // handlers are reset before the test ends.
    ui.collectSheet = [&sheets](QWidget*, CollectSheetRequest) -> QCoro::Task<std::optional<CollectChoice>> {
        ++sheets;
        co_return std::nullopt;
    };
    PaymentFlowUi::setInstance(ui);
    tap("collect", paid);
    tap("collect", open);
    PaymentFlowUi::reset();
    // The two sales stop at different points. The first has its 30 in full, so no amount is left
    // to collect; the second owes 30 but has no card route to take it.
    EXPECT_EQ(toasts, (QStringList{"warning: " + translate("payments.amount_invalid"),
                                   "warning: " + translate("payments.not_connected")}));
    EXPECT_EQ(sheets, 0) << "no sheet before a route is known";
    EXPECT_EQ(statusOf(open), "sent");
}

TEST_F(PosHistoryActionsTest, CheckingAPendingSaleWhosePaymentIsConfirmedClosesItAndEmptiesItsCart) {
    item("k", 5);
    const QString id = document("RCP-0003", "pending", "receipt", {{"k", 1, 30}}, 30);
    RecordPaymentOptions o;
    o.invoiceId = id;
    await(payments->recordPayment("GBP", PaymentMethod::card, PaymentStatus::confirmed, 30, o));
    ManualTimerSource timers;
    PosCartStore::Deps cd;
    cd.timers = &timers;
    cd.preferences = [this] { return prefs.get(); };
    PosCartStore cart(cd);
    InventoryItem k = *await(stock->getItemById("k"));
    // Price 30 without tax makes the cart agree with the sale's total of 30.
    k.price = 30;
    cart.setTaxOn(false);
    cart.addItem(k);
    // Links the cart to the pending sale by its id. The check has to find this link, empty the
    // cart and remove the marker from the preferences, or the goods just paid for would still lie
    // in the cart.
    cart.savePendingSaleMarker(id, cart.cart(), 2);
    // Built anew because the fixture's own actions have no cart. No question or menu is supplied
    // either, as a confirmed payment closes the sale without asking.
    PosHistoryActionsDeps d;
    d.invoices = repo.get();
    d.inventory = stock.get();
    d.cart = &cart;
    d.toast = [this](QWidget*, ToastType kind, QString text) {
        toasts << memberName(kind) + QStringLiteral(": ") + text;
    };
    const PosHistoryActions checking(d);
    await(checking.run(screen.get(), QStringLiteral("check_pending"), doc(id)));
    EXPECT_EQ(statusOf(id), "paid");
    // The goods leave the stock at this point, 5 to 4, and not when the pending sale was created.
    EXPECT_EQ(quantityOf("k"), 4);
    EXPECT_TRUE(cart.cart().isEmpty());
    EXPECT_FALSE(prefs->contains(QString::fromLatin1(kPosPendingSaleKey)));
    EXPECT_EQ(toasts, QStringList{ok("pos.sale_completed", {"RCP-0003"})});
}

// Closing the outcome sheet without a choice keeps the sale pending, whatever its rows:
// a card payment still on its way must find the sale open. The sheet is told the
// payment may be pending exactly when no row was refused.
TEST_F(PosHistoryActionsTest, CheckingAPendingSaleLeftUnansweredKeepsItPending) {
    struct Case {
        const char* name;
        std::vector<PaymentStatus> rows;
        bool pending;
    };
    // One refused row is enough to tell the sheet that the payment is not pending, even when a
    // newer row still is. No row at all counts as possibly pending, since the payment may not have
    // been written yet.
    const Case cases[] = {
        {"a pending card row", {PaymentStatus::pending}, true},
        {"a refused row, then a pending one", {PaymentStatus::failed, PaymentStatus::pending}, false},
        {"a refused row only", {PaymentStatus::failed}, false},
        {"no row", {}, true},
    };
    std::vector<OutcomeSheetRequest> requests;
    QStringList warnings;
    PaymentFlowUi ui;
    ui.root = [this] { return screen.get(); };
    ui.outcomeSheet = [&requests](QWidget*, OutcomeSheetRequest r) -> QCoro::Task<std::optional<PaymentOutcomeResult>> {
        requests.push_back(r);
        // No result stands for a sheet closed without a choice.
        co_return std::nullopt;
    };
    ui.warningToast = [&warnings](QWidget*, QString text) { warnings << text; };
    PaymentFlowUi::setInstance(ui);
    item("k", 5);
    int n = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString number = QStringLiteral("RCP-%1").arg(++n);
        const QString id = document(number, "pending", "receipt", {{"k", 1, 30}}, 30);
        RecordPaymentOptions o;
        o.invoiceId = id;
        o.provider = QStringLiteral("sumup");
        for (const PaymentStatus status : c.rows)
            await(payments->recordPayment("GBP", PaymentMethod::card, status, 30, o));
        // Both lists are emptied for each case, so the checks below see one sheet and one warning
        // and not those of earlier cases.
        requests.clear();
        warnings.clear();
        tap("check_pending", id);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].isPending, c.pending);
        EXPECT_EQ(statusOf(id), "pending");
        EXPECT_EQ(warnings, QStringList{translateArgs("pos.pending_still_open", {number})});
    }
    PaymentFlowUi::reset();
    // Four sales of one "k" each were left pending, and none of them touched the stock.
    EXPECT_EQ(quantityOf("k"), 5);
}

// Printing a receipt from the history: the receipt printer gets it, with the
// drawer pulse when the setting says so; without a receipt printer the PDF
// preview opens instead.
TEST_F(PosHistoryActionsTest, AReceiptGoesToTheReceiptPrinterAndWithoutOneToThePreview) {
    item("k", 5);
    const QString id = document("RCP-0005", "paid", "receipt", {{"k", 1, 30}}, 30);
    PrinterService::Deps pd;
    pd.preferences = [this] { return prefs.get(); };
    PrinterService::instance().configure(pd);
    SettingsService::instance().setNoticeFlag(QStringLiteral("pos_drawer_with_receipt"), true);
    testing::EscPosSink printer;
    printer.script({{QByteArray::fromHex("12")}, {QByteArray::fromHex("12")}, {QByteArray::fromHex("12")}});
    // The stored entry for this role is what makes a receipt printer exist for the program.
    // Removing it further down is all it takes to get the preview instead.
    prefs->setValue(printer_keys::slotKey(PrinterRole::fis),
                    PrinterConfig::encode({PrinterTransport::ag, printer.address(), printer.address(),
                                           PrinterProfile::defaults(), std::nullopt}));
    QStackedWidget stack;
    AppRouter router(&stack);
    router.addRoute("/", [](const RouteMatch&) { return new QWidget(); });
    router.go("/");
    rootNavigatorKey().router = &router;

    await(actions->run(screen.get(), QStringLiteral("print"), doc(id)));
    // Waits for the sink to have received the receipt, as the printed data reaches it over a
    // connection of its own.
    EXPECT_TRUE(test::waitUntil([&] { return printer.kinds().contains(QStringLiteral("band")); }, 5000));
    EXPECT_TRUE(printer.kinds().contains(QStringLiteral("kick"))) << "the drawer opens with the receipt";
    EXPECT_EQ(router.depth(), 1) << "no preview once the printer took it";

    prefs->remove(printer_keys::slotKey(PrinterRole::fis));
    // Remembered so that the second print can be shown not to have contacted the printer at all.
    const int connections = printer.connections();
    // Not awaited yet: the action lasts as long as the preview is open. The page is checked while
    // it runs, then closed, and after that the action can finish.
    QCoro::Task<void> printing = actions->run(screen.get(), QStringLiteral("print"), doc(id));
    EXPECT_TRUE(test::waitUntil([&] { return router.depth() == 2; }, 5000));
    EXPECT_TRUE(qobject_cast<PdfPreviewScreen*>(router.currentPage())) << "no receipt printer: the preview";
    EXPECT_EQ(printer.connections(), connections);
    router.popWithoutValue();
    await(std::move(printing));
    // The router is a local of this test, so the shared key must not point to it any longer.
    rootNavigatorKey().router = nullptr;
    PrinterService::resetInstance();
}

// The program's own actions (no navigation given) open the invoice over the history: the sale's
// own invoice, and for a receipt turned into one the invoice it names.
TEST_F(PosHistoryActionsTest, TheInvoiceOfASaleOpensOverTheHistory) {
    QStackedWidget stack;
    AppRouter router(&stack);
    router.addRoute("/", [](const RouteMatch&) { return new QWidget(); });
    router.addRoute("/invoices/:id", [](const RouteMatch&) { return new QWidget(); });
    router.go("/");
    rootNavigatorKey().router = &router;
    const QString invoice = document("INV-0003", "paid", "invoice", {{"k", 1, 30}}, 30);
    Json converted = values("RCP-0009", "converted", "receipt");
    // A converted receipt names its invoice by id in the internal notes, and this is the link the
    // action follows.
    converted["internal_notes"] = invoice.toStdString();
    const QString receipt = create(converted);
    const QString plain = create(values("RCP-0010", "paid", "receipt"));
    // Made without any replacements, so it moves through the real router behind the shared key.
    const PosHistoryActions program;
    struct Case {
        QString id;
        QStringList shown;
    };
    // The invoice and the receipt made into it lead to the same page. The plain receipt has no
    // invoice, so its tap leaves the start page as it is.
    for (const Case& c : {Case{invoice, {"/", "/invoices/" + invoice}}, Case{receipt, {"/", "/invoices/" + invoice}},
                          Case{plain, {"/"}}}) {
        SCOPED_TRACE(c.id.toStdString());
        QCoro::Task<void> opening = program.run(screen.get(), QStringLiteral("view_invoice"), doc(c.id));
        EXPECT_TRUE(test::waitUntil([&] { return router.locations() == c.shown; }, 5000))
            << router.locations().join(" ").toStdString();
        // Closes the page that was opened, which the action waits for. For the plain receipt there
        // is none, and a pop would take away the start page.
        if (router.depth() > 1) router.popWithoutValue();
        await(std::move(opening));
    }
    rootNavigatorKey().router = nullptr;
}

}  // namespace
}  // namespace qw
