// Counter sales over the in-process stand-in: stock taken out once under the
// item's lock, the ledger rows of what was paid, the outcome of a card
// payment applied to its pending document, and the reconciler that closes the
// sales whose card payment was confirmed elsewhere.
#include "core/keyed_lock.h"
#include "core/money.h"
#include "core/state_error.h"
#include "core/timer.h"
#include "data/queries/job_payments_dao.h"
#include "features/inventory/inventory_repo.h"
#include "features/invoice_repo_fixture.h"
#include "features/jobs/job_repo.h"
#include "features/payment_collection/payment_flow_ui.h"
#include "features/pos/pos_cart_store.h"
#include "features/pos/pos_reconciler.h"
#include "features/pos/pos_sale.h"
#include "support/qt_print.h"
#include "support/wait_until.h"
#include "ui/app_router.h"

#include <QStackedWidget>
#include <QWidget>

namespace qw {
namespace {

using synctest::await;
using synctest::LogCapture;

// Base fixture for the counter-sale tests. The stock, sale and payment objects are built from the
// same repoDeps(), so what one writes the others read back. The UI is replaced by lambdas that
// record into toasts and sheets instead of opening anything. PosReconcilerTest derives from it and
// adds the notice.
class PosSaleTest : public InvoiceRepoFixture {
protected:
    // The base set-up has to run first, because repoDeps(), engine() and repo come from it. The
    // state starts offline, so writes wait in the sync queue until a test switches to online and
    // calls drain().
    void SetUp() override {
        InvoiceRepoFixture::SetUp();
        state = ConnectivityState::offline;
        stock = std::make_unique<InventoryRepo>(repoDeps());
        stock->setSyncEngine(&engine());
        // The sale gets plain pointers to repo and stock and does not own them. That is why
        // TearDown() resets the sale before the stock, and the base class tears down last.
        sale = std::make_unique<PosSale>(repoDeps(), repo.get(), stock.get());
        payments = std::make_unique<PaymentRepo>(repoDeps());
        window = std::make_unique<QWidget>();
        PaymentFlowUi ui;
        // The lambda reads rootShown at call time, so a test can take the window away and bring it
        // back between two calls. A null root stands for a program with no screen to show anything
        // on.
        ui.root = [this] { return rootShown ? window.get() : nullptr; };
        ui.successToast = [this](QWidget*, QString t) { toasts << QStringLiteral("ok: ") + t; };
        ui.warningToast = [this](QWidget*, QString t) { toasts << QStringLiteral("warn: ") + t; };
        ui.errorToast = [this](QWidget*, QString t) { toasts << QStringLiteral("error: ") + t; };
        // Stands in for the user at the outcome sheet. It keeps the request for later checks and
        // returns whatever sheetAnswer holds at that moment; an empty sheetAnswer means the sheet
        // was closed without an answer.
        ui.outcomeSheet = [this](QWidget*, OutcomeSheetRequest r) -> QCoro::Task<std::optional<PaymentOutcomeResult>> {
            sheets.push_back(r);
            co_return sheetAnswer;
        };
        PaymentFlowUi::setInstance(ui);
    }
    // The UI instance is global and its lambdas capture this fixture, so it is reset first. Left
    // in place, it would call into a destroyed object from a later test.
    void TearDown() override {
        PaymentFlowUi::reset();
        window.reset();
        sale.reset();
        stock.reset();
        payments.reset();
        InvoiceRepoFixture::TearDown();
    }

    // A stock item on the device (synced) and on the backend.
    void item(const QString& id, qint64 quantity) {
        // Plain SQL bypasses InventoryRepo, and is_synced = 1 marks the row as already known to
        // the backend. The drain checks therefore measure what the sales queued, not this set-up.
        exec("INSERT INTO inventory (id, user_id, name, quantity, cost_price, critical_quantity, updated_at, "
             "is_synced) VALUES (?, ?, ?, ?, 1, 0, '2026-01-01T00:00:00.000000Z', 1)",
             {id, userId, QStringLiteral("Item ") + id, quantity});
        // The backend row survives when a test empties the local table and calls item() again with
        // the same id, as the loop in OutcomesOfTheSheet does. Without this return the second call
        // would insert the same id on the backend twice.
        if (serverRow("inventory", id)) return;
        serverInsert("inventory", Json{{"id", id.toStdString()},
                                       {"user_id", userId.toStdString()},
                                       {"name", ("Item " + id).toStdString()},
                                       {"quantity", quantity},
                                       {"cost_price", 1.0},
                                       {"critical_quantity", 0}});
    }
    // Reads the table directly, so the result is what is stored and not a cached object. The
    // item's row has to exist, because the first cell is read without checking the row count.
    qint64 quantityOf(const QString& id) {
        return query("SELECT quantity FROM inventory WHERE id = ?", {id}).at(0, 0).toInteger();
    }
    // A pending counter receipt of `total` selling `quantity` of `itemId`.
    QString pendingSale(const QString& number, double total, const QString& itemId = QStringLiteral("k"),
                        double quantity = 1) {
        // The total is set on its own and is not worked out from the line, which carries no price.
        // A test can therefore pick any total for any quantity, such as 30 for three units.
        Json v = values(number, "pending", "receipt");
        v["total"] = total;
        v["currency_code"] = "GBP";
        v["currency_symbol"] = "£";
        v["line_items"] =
            Json::array({Json{{"id", itemId.toStdString()}, {"description", "Key"}, {"quantity", quantity}}});
        return create(v);
    }
    // Records through PaymentRepo like the program does and returns the id of the new ledger row.
    // Tests pass that id on as the card attempt's row, or ignore it when only the amount matters.
    QString payment(const QString& documentId, double amount, PaymentStatus status,
                    PaymentMethod method = PaymentMethod::card) {
        RecordPaymentOptions o;
        o.invoiceId = documentId;
        return await(payments->recordPayment("GBP", method, status, amount, o));
    }
    std::vector<JobPaymentsTableData> rowsOf(const QString& documentId) {
        return await(db->dao<JobPaymentsDao>().paymentsForInvoice(userId, documentId));
    }
    // Returns the codes written as 'note' entries, in the order they were inserted. Status changes
    // and the 'created' entry share the table under other types and are left out.
    QStringList notesOf(const QString& documentId) {
        QStringList out;
        const SqlResult r = query(
            "SELECT note FROM invoice_history WHERE invoice_id = ? AND type = 'note' ORDER BY rowid", {documentId});
        for (int i = 0; i < r.rowCount(); ++i) out << r.at(i, 0).toText();
        return out;
    }
    // Builds one cart line at price 10 and 20 % tax without a price override. The item's quantity
    // is a snapshot of the stock at the time of this call, so it goes stale once another sale
    // takes units.
    QList<PosCartLine> cartLines(const QString& itemId, qint64 quantity) {
        InventoryItem i;
        i.id = itemId;
        i.name = QStringLiteral("Item ") + itemId;
        i.price = 10;
        i.quantity = quantityOf(itemId);
        return {{i, quantity, 20, std::nullopt}};
    }
    // Two pending sales of 3 each of item "k" with 5 in stock, both paid by card.
    std::pair<QString, QString> twoPaidSalesOfThreeFromFive() {
        item("k", 5);
        const QString first = pendingSale("RCP-0001", 30, "k", 3);
        const QString second = pendingSale("RCP-0002", 30, "k", 3);
        payment(first, 30, PaymentStatus::confirmed);
        payment(second, 30, PaymentStatus::confirmed);
        return {first, second};
    }
    PaymentCollection collection() { return PaymentCollection(nullptr, *payments, JobRepo(repoDeps())); }
    // Shortens the calls to applyOutcome() by fixing the currency and the payment repository.
    // Without lines the stock to take comes from the document's stored line items; with lines,
    // from those.
    QCoro::Task<PosOutcomeApplied> apply(const QString& id, std::optional<QString> rowId, double total,
                                         std::optional<PaymentOutcomeResult> result, bool cancelWhenNoAnswer = false,
                                         std::optional<QList<PosCartLine>> lines = std::nullopt,
                                         QList<SplitPart> split = {}) {
        return sale->applyOutcome(collection(), "GBP", 2, id, std::move(lines), std::move(rowId), total, *payments,
                                  cancelWhenNoAnswer, std::move(result), std::move(split));
    }

    std::unique_ptr<InventoryRepo> stock;
    std::unique_ptr<PosSale> sale;
    std::unique_ptr<PaymentRepo> payments;
    std::unique_ptr<QWidget> window;
    bool rootShown = true;
    QStringList toasts;
    std::vector<OutcomeSheetRequest> sheets;
    std::optional<PaymentOutcomeResult> sheetAnswer;
};

// ---------------------------------------------------------------------------
// Stock

TEST_F(PosSaleTest, TwoPendingSalesOfOneItemSettledTogetherTakeItsStockOnce) {
    // The two sales want 3 + 3 = 6 units and 5 are there, so just one removal can succeed: 5 - 3 =
    // 2. Without the lock both could read 5 and both write 2, and the shortage would go unnoticed.
    const auto [first, second] = twoPaidSalesOfThreeFromFive();
    // Both started before either has taken its stock.
    QCoro::Task<bool> a = sale->closePendingSale(first);
    QCoro::Task<bool> b = sale->closePendingSale(second);
    // Both closes report true. A refused stock removal does not hold back a sale that has been
    // paid for; it is written down on the document instead.
    EXPECT_TRUE(await(std::move(a)));
    EXPECT_TRUE(await(std::move(b)));
    EXPECT_EQ(quantityOf("k"), 2);
    EXPECT_EQ(stored(first).status, "paid");
    EXPECT_EQ(stored(second).status, "paid");
    // Exactly one of them was refused, and says so on its document.
    const QStringList notes = notesOf(first) + notesOf(second);
    // The notes of both documents are joined, so the check holds whichever of the two runs got the
    // lock first.
    EXPECT_EQ(notes, QStringList{"stock_deduct_failed"});
    // The refused removal leaves no entry in the stock history, so one row stands for the one
    // movement that took place.
    EXPECT_EQ(query("SELECT COUNT(*) FROM inventory_history WHERE item_id = 'k'").at(0, 0).toInteger(), 1);
    // Once both runs are done the lock keeps no entry for their keys. A key left behind would mean
    // a lock never released, and the next sale of that item would wait on it.
    EXPECT_EQ(KeyedLock::instance().activeKeys(), 0);

    // The queued work now reaches the backend. Ending at 2 there as well shows that the refused
    // removal was not queued; had it been, the two sides would disagree.
    state = ConnectivityState::online;
    drain();
    EXPECT_EQ((*serverRow("inventory", "k"))["quantity"], 2);
    EXPECT_EQ(quantityOf("k"), 2);
}

// Two runs can meet on one document, for instance the reconciler and a screen. Both tasks are
// created before either is awaited; the run that comes second has to find the sale no longer
// pending and leave it alone.
TEST_F(PosSaleTest, OneSaleClosedByTwoRunsAtOnceTakesItsStockOnce) {
    item("k", 5);
    const QString id = pendingSale("RCP-0001", 10, "k", 2);
    payment(id, 10, PaymentStatus::confirmed);
    QCoro::Task<bool> a = sale->closePendingSale(id);
    QCoro::Task<bool> b = sale->closePendingSale(id);
    const bool closedA = await(std::move(a));
    const bool closedB = await(std::move(b));
    // Comparing the two results for inequality means exactly one is true, without saying which.
    // Stock goes from 5 to 3 and not to 1, and one status change is recorded.
    EXPECT_NE(closedA, closedB) << "closed and counted once";
    EXPECT_EQ(quantityOf("k"), 3);
    EXPECT_EQ(query("SELECT COUNT(*) FROM invoice_history WHERE invoice_id = ? AND type = 'status_change'", {id})
                  .at(0, 0)
                  .toInteger(),
              1);
}

TEST_F(PosSaleTest, CartLinesTakeTheirQuantityAndSkipFreeLines) {
    item("k", 4);
    QList<PosCartLine> lines = cartLines("k", 3);
    // A free line has no inventory row behind it. It must be passed over quietly: the single
    // failure note expected further down belongs to the deleted item, not to this line.
    lines.append({newFreePosItem(QStringLiteral("Labour"), 15, 0), 2, 0, std::nullopt});
    // An item deleted meanwhile: its removal fails and is reported, the other lines still move.
    InventoryItem gone;
    gone.id = QStringLiteral("gone");
    gone.name = QStringLiteral("Gone");
    // The cart still believes 9 units are there. The removal has to fail on the stored data, since
    // this snapshot alone would allow it.
    gone.quantity = 9;
    lines.append({gone, 1, 0, std::nullopt});
    const QString id = pendingSale("RCP-0001", 30);
    LogCapture log;
    await(sale->takeStockOutForLines(id, "RCP-0001", lines));
    EXPECT_EQ(quantityOf("k"), 1);
    EXPECT_EQ(notesOf(id), QStringList{"stock_deduct_failed"});
    EXPECT_EQ(log.count("[PosSaleService] stok düşülemedi (gone): "), 1);
    // The stock history stores a text key with its arguments instead of a finished sentence, and
    // the document number is the argument. The dump is compared as text, so the order of the
    // members counts too.
    const Json note =
        Json::parse(query("SELECT note FROM inventory_history WHERE item_id = 'k'").at(0, 0).toText().toStdString());
    EXPECT_EQ(note.dump(), R"({"key":"pos.stock_sold","args":["RCP-0001"]})");
}

// Needs no fixture, as both functions work on plain values. The first finds what can still be
// refunded from the sold lines and the quantities already returned; the second narrows the user's
// choice to what goes back on the shelf.
TEST(PosRefundLines, CandidatesAndWhatGoesBack) {
    const QList<InvoiceLineItem> lines = {
        {"a", "A", 3, "pcs", 10, 30, 20, 30, 4},
        {"b", "B", 2.5, "pcs", 1, 2.5, 0, 2.5, 0},
        {"", "Note", 1, "pcs", 0, 0, 0, 0, 0},
        {"c", "C", 0.4, "pcs", 1, 0.4, 0, 0.4, 0},
        {"pos_free_1_1", "Labour", 1, "pcs", 15, 15, 0, 15, 0},
    };
    // Line "a" sold 3 and had 1 returned, so 2 remain. Line "b" sold 2.5 with 3 returned, so
    // nothing is left. The line without an id and the 0.4 of "c" give no candidate either, while
    // the free line stays because its money can be refunded.
    const QList<JobUsedItem> candidates = refundStockCandidates(lines, {{"a", 1}, {"b", 3}});
    ASSERT_EQ(candidates.size(), 2);
    EXPECT_EQ(candidates[0].id, "a");
    EXPECT_EQ(candidates[0].quantity, 2);
    EXPECT_DOUBLE_EQ(candidates[0].costPerItem, 4);
    EXPECT_DOUBLE_EQ(candidates[0].price, 10);
    EXPECT_EQ(candidates[0].taxRate, 20.0);
    EXPECT_EQ(candidates[1].id, "pos_free_1_1");
    // Both remaining lines are chosen with 1 each, but the free line has no stock to return to, so
    // only "a" comes back, with the chosen 1 and not the 2 that were possible.
    const QList<JobUsedItem> back = refundRestockLines(candidates, {{"a", 1}, {"pos_free_1_1", 1}});
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0].id, "a");
    EXPECT_EQ(back[0].quantity, 1);
    EXPECT_TRUE(refundRestockLines(candidates, {}).isEmpty());
}

// ---------------------------------------------------------------------------
// Ledger rows

TEST_F(PosSaleTest, ASplitWritesARowForEachPartNotTakenByTheCardRoute) {
    const QString id = pendingSale("RCP-0001", 35);
    // The parts are 10 in cash with 20 handed over, 20 by card and 5.004 by transfer. The card
    // part carries the flag true, which says its row is written elsewhere; a second one here would
    // count that money twice. The transfer is stored rounded as 5.
    await(sale->recordSplitLedger(
        "GBP", 2, id,
        {{"CASH", 10, 20.0, false}, {"CARD", 20, std::nullopt, true}, {"TRANSFER", 5.004, std::nullopt, false}}));
    const std::vector<JobPaymentsTableData> rows = rowsOf(id);
    ASSERT_EQ(rows.size(), 2u);
    // Keyed by method so that the checks do not depend on the order in which the rows are read
    // back.
    QMap<QString, JobPaymentsTableData> byMethod;
    for (const JobPaymentsTableData& r : rows) byMethod.insert(r.method, r);
    ASSERT_TRUE(byMethod.contains("CASH") && byMethod.contains("TRANSFER"));
    EXPECT_DOUBLE_EQ(byMethod["CASH"].amount, 10);
    EXPECT_EQ(byMethod["CASH"].status, "confirmed");
    // Change is 20 - 10 = 10. The note is compared as exact text, so member names, their order and
    // the ".0" of whole amounts are all fixed by this line.
    EXPECT_EQ(byMethod["CASH"].note, QString(R"({"tendered":20.0,"change":10.0})"));
    EXPECT_DOUBLE_EQ(byMethod["TRANSFER"].amount, 5);
    EXPECT_EQ(byMethod["TRANSFER"].note, std::nullopt);
    // Both wait in the queue for the backend.
    int queued = 0;
    // The comparison gives true or false, which adds 1 or 0. Other tables may have operations
    // waiting too, so the queue's full length would not do.
    for (const SyncQueueTableData& op : queue()) queued += op.tableName_ == "job_payments";
    EXPECT_EQ(queued, 2);
}

TEST_F(PosSaleTest, TheCashNoteKeepsThePlainDifferenceAndBadRowsAreNotWritten) {
    const QString id = pendingSale("RCP-0001", 37.4);
    // The method arrives in lower case and is stored as "CASH". The next two calls write nothing:
    // "CHEQUE" is not accepted as a method, and an amount of 0 is not a payment.
    await(sale->recordLedgerPayment("GBP", id, "cash", 50.0, 37.4));
    await(sale->recordLedgerPayment("GBP", id, "CHEQUE", std::nullopt, 10));
    await(sale->recordLedgerPayment("GBP", id, "CARD", std::nullopt, 0));
    const std::vector<JobPaymentsTableData> rows = rowsOf(id);
    ASSERT_EQ(rows.size(), 1u);
    const Json note = Json::parse(rows[0].note.value_or("{}").toStdString());
    EXPECT_EQ(note["tendered"].get<double>(), 50.0);
    // As doubles, 50.0 - 37.4 comes out slightly above 12.6. Repeating the subtraction gives the
    // same bits, so a change rounded to 12.6 before it was stored would fail this exact
    // comparison.
    EXPECT_EQ(note["change"].get<double>(), 50.0 - 37.4);  // not rounded
    EXPECT_EQ(rows[0].method, "CASH");
    // Of 40 there are 37.4 paid, so 2.6 is open. Against a total of 30 the document is overpaid by
    // 7.4, and the answer is 0, not a negative amount that a caller might try to charge.
    EXPECT_DOUBLE_EQ(await(PosSale::remainingToPay(2, id, *payments, 40)), 2.6);
    EXPECT_DOUBLE_EQ(await(PosSale::remainingToPay(2, id, *payments, 30)), 0);
}

TEST_F(PosSaleTest, ALedgerRowThatCannotBeWrittenIsNotedAndTheSaleStands) {
    const QString id = pendingSale("RCP-0001", 10);
    // With its table gone, the ledger insert is bound to fail. The call below must still return
    // without throwing, because the money has already changed hands and the sale cannot be undone
    // by a bookkeeping error.
    exec("DROP TABLE job_payments");
    LogCapture log;
    await(sale->recordLedgerPayment("GBP", id, "CASH", std::nullopt, 10));
    EXPECT_EQ(log.count("[PosSaleService] defter satırı yazılamadı: "), 1);
    EXPECT_EQ(notesOf(id), QStringList{"payment_row_failed"});
    EXPECT_EQ(stored(id).status, "pending");
}

// ---------------------------------------------------------------------------
// Card outcomes

TEST_F(PosSaleTest, AnAttemptThatWentThroughAfterAllFinishesTheSale) {
    item("k", 5);
    const QString id = pendingSale("RCP-0007", 20);
    const QString row = payment(id, 20, PaymentStatus::pending);
    PaymentOutcomeResult went;
    went.action = PaymentOutcomeAction::confirmedBySumUp;
    // The document's own line says 1 unit, but the cart lines passed here say 2. The stock ends at
    // 5 - 2 = 3 and not at 4, so lines handed in take precedence over the stored ones.
    const PosOutcomeApplied outcome = await(apply(id, row, 20, went, false, cartLines("k", 2)));
    EXPECT_EQ(outcome, PosOutcomeApplied::finalized);
    // The attempt's own row changes from pending to confirmed. The sale's status rests on the sum
    // of confirmed rows, so this has to happen before the document can become paid.
    EXPECT_EQ(rowsOf(id).at(0).status, "confirmed");
    EXPECT_EQ(stored(id).status, "paid");
    EXPECT_TRUE(stored(id).paidDate.has_value());
    EXPECT_EQ(quantityOf("k"), 3);
    await(showPosOutcomeToast(outcome, InvoiceRepo::fromRow(stored(id)), 2, *payments));
    EXPECT_EQ(toasts, QStringList{"ok: Sale RCP-0007 completed"});
}

TEST_F(PosSaleTest, OutcomesOfTheSheet) {
    // One row of the table: what was on the document, what the sheet answered, and what must hold
    // afterwards. Stock starts at 5 and the sale is for 2, so stockAfter is 3 if it went out and 5
    // if it did not. An empty toast means none was shown.
    struct Case {
        const char* name;
        double confirmedBefore;  // a confirmed row already on the document
        std::optional<PaymentOutcomeResult> answer;
        bool withRow;  // the attempt's pending CARD row is known
        bool cancelWhenNoAnswer;
        PosOutcomeApplied outcome;
        const char* status;
        qint64 stockAfter;
        const char* toast;
    };
    // Builds the sheet's result with just the fields a case needs; anything not given stays empty.
    // Returning it as an optional lets a case use std::nullopt for a closed sheet in the same
    // column.
    auto answer = [](PaymentOutcomeAction a, std::optional<double> amount = {}, std::optional<PaymentMethod> m = {},
                     std::optional<double> rest = {}, std::optional<PaymentMethod> restMethod = {},
                     std::optional<QString> code = {}) {
        PaymentOutcomeResult r;
        r.action = a;
        r.amount = amount;
        r.method = m;
        r.restAmount = rest;
        r.restMethod = restMethod;
        r.linkCode = code;
        return std::optional<PaymentOutcomeResult>(r);
    };
    using A = PaymentOutcomeAction;
    // Stock goes out as soon as some money is in, so partial and full payment both leave 3 units.
    // 99.99 of 100 still counts as partial with 0.01 open. In the third case 30 is already
    // confirmed, so confirming adds a card row for the remaining 70. The two cases without an
    // answer differ just in cancelWhenNoAnswer, which decides between cancelled and pending.
    const Case cases[] = {
        {"99.99 of 100 is partly paid", 0, answer(A::recordedManually, 99.99, PaymentMethod::cash), false, false,
         PosOutcomeApplied::partial, "sent", 3, "warn: Partly paid: £0,01 is still open"},
        {"cash 60 and transfer 40 pay it", 0,
         answer(A::recordedManually, 60, PaymentMethod::cash, 40, PaymentMethod::transfer), false, false,
         PosOutcomeApplied::finalized, "paid", 3, "ok: Sale RCP-0001 completed"},
        {"went through, no row known: the open rest as a card row", 30, answer(A::confirmedBySumUp), false, false,
         PosOutcomeApplied::finalized, "paid", 3, "ok: Sale RCP-0001 completed"},
        {"closed without an answer after a cancelled attempt", 0, std::nullopt, true, true, PosOutcomeApplied::dropped,
         "cancelled", 5, "warn: No payment was taken, so sale RCP-0001 was cancelled"},
        {"closed without an answer", 0, std::nullopt, true, false, PosOutcomeApplied::stillOpen, "pending", 5,
         "warn: Sale RCP-0001 is still waiting for its payment"},
        {"an invoice is not offered here", 0, answer(A::createInvoice), true, false, PosOutcomeApplied::stillOpen,
         "pending", 5, "warn: Sale RCP-0001 is still waiting for its payment"},
        {"retry", 0, answer(A::retry), true, false, PosOutcomeApplied::retry, "pending", 5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases reuse the same document number and item id, so the rows of the previous pass
        // have to go first. Otherwise old payments and the lowered stock would leak into the next
        // case.
        exec("DELETE FROM inventory");
        exec("DELETE FROM invoices");
        exec("DELETE FROM job_payments");
        item("k", 5);
        toasts.clear();
        const QString id = pendingSale("RCP-0001", 100, "k", 2);
        // Zero stands for no earlier payment, and no row is written for it. The earlier money is
        // cash, so it cannot be mistaken for the card attempt.
        if (c.confirmedBefore > 0) payment(id, c.confirmedBefore, PaymentStatus::confirmed, PaymentMethod::cash);
        std::optional<QString> row;
        if (c.withRow) row = payment(id, 100, PaymentStatus::pending);
        const PosOutcomeApplied outcome = await(apply(id, row, 100, c.answer, c.cancelWhenNoAnswer));
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(stored(id).status, c.status);
        // Only a sale paid in full gets a paid date. One that moved to "sent" after a part payment
        // has none yet.
        EXPECT_EQ(stored(id).paidDate.has_value(), QString(c.status) == "paid");
        EXPECT_EQ(quantityOf("k"), c.stockAfter);
        await(showPosOutcomeToast(outcome, InvoiceRepo::fromRow(stored(id)), 2, *payments));
        // Joining turns an empty list into an empty string, so one comparison covers both the
        // single expected toast and no toast at all. A second, unexpected toast would show up
        // behind the '|'.
        EXPECT_EQ(toasts.join('|'), c.toast);
    }
}

TEST_F(PosSaleTest, TheFirstManualMethodBecomesTheDocumentsMethod) {
    const QString id = pendingSale("RCP-0001", 100);
    PaymentOutcomeResult r;
    r.action = PaymentOutcomeAction::recordedManually;
    r.amount = 60;
    r.method = PaymentMethod::cash;
    r.restAmount = 40;
    r.restMethod = PaymentMethod::transfer;
    await(apply(id, std::nullopt, 100, r));
    // The document has room for a single method and takes the one from the first part. The ledger
    // keeps both, so the full split is still found in its two rows.
    EXPECT_EQ(stored(id).paymentMethod, "CASH");
    EXPECT_EQ(rowsOf(id).size(), 2u);
}

TEST_F(PosSaleTest, ALinkCodeWaitsOnAPendingRow) {
    PaymentOutcomeResult link;
    link.action = PaymentOutcomeAction::paymentLinkSent;
    // The spaces around the code are there on purpose: both branches below expect it stored
    // without them.
    link.linkCode = QStringLiteral(" TX123456 ");
    // With the attempt's row: the code goes onto it.
    const QString id = pendingSale("RCP-0001", 50);
    const QString row = payment(id, 50, PaymentStatus::pending);
    // A sent link is a promise and not a payment. The code is put on the existing row, which stays
    // pending, and no second row appears that could later be confirmed as well.
    EXPECT_EQ(await(apply(id, row, 50, link)), PosOutcomeApplied::linkSaved);
    ASSERT_EQ(rowsOf(id).size(), 1u);
    EXPECT_EQ(rowsOf(id)[0].status, "pending");
    EXPECT_EQ(rowsOf(id)[0].providerRef, QString("TX123456"));
    EXPECT_EQ(stored(id).status, "pending");
    // Without one: a new pending card row of what is open, for the card-reader app.
    const QString other = pendingSale("RCP-0002", 50);
    payment(other, 20, PaymentStatus::confirmed, PaymentMethod::cash);
    // 20 of 50 is already paid in cash, so the new row asks for the 30 still open. The sale stays
    // pending even with that cash confirmed, since saving a link does not move its status.
    EXPECT_EQ(await(apply(other, std::nullopt, 50, link)), PosOutcomeApplied::linkSaved);
    std::optional<JobPaymentsTableData> pending;
    for (const JobPaymentsTableData& r : rowsOf(other))
        if (r.status == "pending") pending = r;
    ASSERT_TRUE(pending.has_value());
    EXPECT_DOUBLE_EQ(pending->amount, 30);
    EXPECT_EQ(pending->method, "CARD");
    EXPECT_EQ(pending->provider, QString("sumup"));
    EXPECT_EQ(pending->providerRef, QString("TX123456"));
    EXPECT_EQ(stored(other).status, "pending");
}

TEST_F(PosSaleTest, CancellingChangesOnlyASaleStillPending) {
    item("k", 5);
    const QString id = pendingSale("RCP-0001", 10, "k", 2);
    payment(id, 10, PaymentStatus::confirmed);
    // The reconciler closed it meanwhile: paid, stock out, payment confirmed.
    ASSERT_TRUE(await(sale->closePendingSale(id)));
    // Whoever cancels may have decided from an outdated view of the sale. The call looks at the
    // stored status, returns false and changes nothing; otherwise a paid sale would end up
    // cancelled with its stock gone.
    EXPECT_FALSE(await(sale->cancelPendingSale(id)));
    EXPECT_EQ(stored(id).status, "paid");
    EXPECT_EQ(quantityOf("k"), 3);
    EXPECT_EQ(rowsOf(id).at(0).status, "confirmed");
    // A sale still pending is cancelled, with its history row, and no stock moves.
    const QString open = pendingSale("RCP-0002", 10, "k", 2);
    EXPECT_TRUE(await(sale->cancelPendingSale(open)));
    EXPECT_EQ(stored(open).status, "cancelled");
    EXPECT_EQ(quantityOf("k"), 3);
    const SqlResult h = query(
        "SELECT old_status, new_status FROM invoice_history WHERE invoice_id = ? AND type = 'status_change'", {open});
    ASSERT_EQ(h.rowCount(), 1);
    EXPECT_EQ(h.at(0, 0).toText(), "pending");
    EXPECT_EQ(h.at(0, 1).toText(), "cancelled");
}

TEST_F(PosSaleTest, ASentSaleMovesOnToPaidWithoutTakingStockAgain) {
    item("k", 5);
    const QString id = pendingSale("RCP-0001", 100, "k", 2);
    payment(id, 50, PaymentStatus::confirmed, PaymentMethod::cash);
    // 50 of 100 is confirmed, which moves the sale from pending to "sent" and takes the stock at
    // once: 5 - 2 = 3. No cart lines are passed, so the 2 units come from the document.
    EXPECT_EQ(await(sale->finishAfterPayment(2, id, std::nullopt, std::nullopt, *payments, 100)),
              PosOutcomeApplied::partial);
    EXPECT_EQ(stored(id).status, "sent");
    EXPECT_EQ(quantityOf("k"), 3);
    // Still short: "sent" stays "sent" and nothing is written.
    const qint64 historyBefore = query("SELECT COUNT(*) FROM invoice_history").at(0, 0).toInteger();
    await(sale->setPaidStatus(false, id, std::nullopt, std::nullopt));
    EXPECT_EQ(query("SELECT COUNT(*) FROM invoice_history").at(0, 0).toInteger(), historyBefore);
    payment(id, 50, PaymentStatus::confirmed, PaymentMethod::cash);
    // The confirmed rows now add up to 50 + 50 = 100 and the sale becomes paid. Stock stays at 3,
    // because it went out when the sale left "pending".
    EXPECT_EQ(await(sale->finishAfterPayment(2, id, std::nullopt, QStringLiteral("CASH"), *payments, 100)),
              PosOutcomeApplied::finalized);
    EXPECT_EQ(stored(id).status, "paid");
    EXPECT_EQ(quantityOf("k"), 3);
}

TEST_F(PosSaleTest, APaymentMovesTheSaleByItsStatusAndWhetherItCoversTheTotal) {
    struct Case {
        const char* before;
        bool fullyPaid;
        const char* after;
        qint64 stockTaken;
    };
    // Stock leaves on the way out of "pending" and at no other step. A part payment turns pending
    // into "sent" but leaves "overdue" as it is, and a sale already paid or cancelled does not
    // move, even when the total is covered.
    const Case cases[] = {
        {"pending", true, "paid", 1}, {"pending", false, "sent", 1},       {"sent", true, "paid", 0},
        {"sent", false, "sent", 0},   {"overdue", true, "paid", 0},        {"overdue", false, "overdue", 0},
        {"paid", false, "paid", 0},   {"cancelled", true, "cancelled", 0},
    };
    item("k", 100);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + (c.fullyPaid ? " paid fully" : " paid in part"));
        // Documents are not deleted between the passes, so each gets its own number: RCP-0001,
        // RCP-0002 and so on. The 100 units in stock cover all passes.
        const QString id = pendingSale(QStringLiteral("RCP-%1").arg(++n, 4, 10, QLatin1Char('0')), 100, "k", 1);
        // The starting status is set behind the repository's back, so it leaves no history row.
        // The status change checked below can then only come from setPaidStatus().
        exec("UPDATE invoices SET status = ? WHERE id = ?", {QString::fromLatin1(c.before), id});
        const qint64 stockBefore = quantityOf("k");
        await(sale->setPaidStatus(c.fullyPaid, id, QStringLiteral("CASH"), std::nullopt));
        const InvoicesTableData after = stored(id);
        EXPECT_EQ(after.status, c.after);
        // Date, method and history row belong to a move. For example, "sent" paid in part again
        // keeps an empty method although CASH was passed, while pending to "sent" stores CASH but
        // no paid date.
        const bool moved = QLatin1String(c.before) != QLatin1String(c.after) || QLatin1String(c.before) == "pending";
        EXPECT_EQ(after.paidDate.has_value(), moved && c.fullyPaid);
        EXPECT_EQ(after.paymentMethod.value_or(QString()), moved ? QString("CASH") : QString());
        const SqlResult h = query(
            "SELECT old_status, new_status FROM invoice_history WHERE invoice_id = ? AND type = 'status_change'", {id});
        QStringList changes;
        for (int i = 0; i < h.rowCount(); ++i) changes << h.at(i, 0).toText() + "->" + h.at(i, 1).toText();
        EXPECT_EQ(changes, moved ? QStringList{QString::fromLatin1(c.before) + "->" + c.after} : QStringList{});
        EXPECT_EQ(stockBefore - quantityOf("k"), c.stockTaken);
    }
}

TEST_F(PosSaleTest, TheSheetIsAskedOnlyWhileAScreenIsShown) {
    const QString id = pendingSale("RCP-0001", 40);
    const QString row = payment(id, 40, PaymentStatus::pending);
    payment(id, 5, PaymentStatus::confirmed, PaymentMethod::cash);
    PaymentOutcomeResult went;
    went.action = PaymentOutcomeAction::confirmedBySumUp;
    sheetAnswer = went;
    rootShown = false;
    const Invoice document = InvoiceRepo::fromRow(stored(id));
    // The answer is already waiting in sheetAnswer, yet without a window the sheet cannot be
    // asked. The sale then stays open for a later attempt instead of being settled or cancelled
    // unseen.
    EXPECT_EQ(await(sale->askOutcome(document, "GBP", 2, *payments, row, 35, collection(), true)),
              PosOutcomeApplied::stillOpen);
    EXPECT_TRUE(sheets.empty());
    rootShown = true;
    EXPECT_EQ(await(sale->askOutcome(document, "GBP", 2, *payments, row, 35, collection(), true)),
              PosOutcomeApplied::finalized);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_TRUE(sheets[0].isPending);
    EXPECT_TRUE(sheets[0].hideInvoiceOffer);
    EXPECT_FALSE(sheets[0].succeeded);
    // The sheet's figures fit together: 5 already paid in cash plus the attempt of 35 make the
    // total of 40. The 5 comes from the confirmed row and not from the pending card row of 40.
    EXPECT_DOUBLE_EQ(sheets[0].paid, 5);
    EXPECT_DOUBLE_EQ(sheets[0].attempt, 35);
    EXPECT_DOUBLE_EQ(sheets[0].total, 40);
    EXPECT_EQ(stored(id).status, "paid");
}

TEST_F(PosSaleTest, AnInterruptedSaleIsShownAgainWhenTheProgramReturns) {
    JobRepo jobs(repoDeps());
    jobs.setSyncEngine(&engine());
    const QString id = pendingSale("RCP-0009", 20);
    // The marker is what remains of a card payment when the program stops in the middle: the
    // document, the ledger row and the place it was started from. Here the row was confirmed
    // meanwhile.
    InflightPayment marker;
    marker.invoiceId = id;
    marker.paymentId = payment(id, 20, PaymentStatus::confirmed);
    marker.origin = PaymentOrigin::pos;
    // The stored row already answers the question, so the user just gets the message and no sheet.
    // The call does not close the sale; status and stock are left to the reconciler, so there is
    // one place that does it.
    await(PosSale::resumeInflightSale(marker, jobs));
    EXPECT_EQ(toasts, QStringList{"ok: Sale RCP-0009 completed"});
    EXPECT_TRUE(sheets.empty());
    EXPECT_EQ(stored(id).status, "pending") << "the reconciler that runs next closes it";

    // A terminal's key while no terminal is set up: nothing can be asked, so nothing is shown.
    toasts.clear();
    const QString other = pendingSale("RCP-0010", 20);
    RecordPaymentOptions o;
    o.invoiceId = other;
    o.provider = QStringLiteral("terminal_1");
    marker.invoiceId = other;
    marker.paymentId = await(payments->recordPayment("GBP", PaymentMethod::card, PaymentStatus::pending, 20, o));
    await(PosSale::resumeInflightSale(marker, jobs));
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_TRUE(sheets.empty());
    EXPECT_EQ(stored(other).status, "pending");
    // A marker without its document does nothing.
    marker.invoiceId.reset();
    await(PosSale::resumeInflightSale(marker, jobs));
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(PosSaleTest, AStoredCartComesBackAgainstTheStockAsItIsNow) {
    item("k", 5);
    item("short", 2);
    item("empty", 0);
    exec("UPDATE inventory SET tax_rate = 7 WHERE id = 'short'");
    // The entries cover a plain line, one wanting more than is there, one out of stock, one
    // deleted, two free lines and three that are no lines at all. Those last three (blank id,
    // quantity 0, bare text) are left out without being counted, which is why the count below is 4
    // and not 7.
    const Json maps = Json::parse(R"([
        {"id": "k", "qty": 2, "rate": 20.0, "ovr": 8.5},
        {"id": "short", "qty": 4},
        {"id": "empty", "qty": 1, "rate": 0.0},
        {"id": "gone", "qty": 1, "rate": 0.0},
        {"id": "pos_free_1_1", "qty": 3, "rate": 10.0, "name": " Labour ", "price": 15.0},
        {"id": "pos_free_1_2", "qty": 1, "rate": 0.0, "name": "  ", "price": 15.0},
        {"id": "", "qty": 1},
        {"id": "k", "qty": 0},
        "not a line"
    ])");
    const RestoredCartLines back = await(restoreParkedLines(maps, *stock));
    // Dropped: the empty and the gone item, the nameless free line; shortened: "short".
    EXPECT_EQ(back.dropped, 4);
    ASSERT_EQ(back.lines.size(), 3);
    EXPECT_EQ(back.lines[0].item.id, "k");
    EXPECT_EQ(back.lines[0].quantity, 2);
    EXPECT_DOUBLE_EQ(back.lines[0].taxRate, 20);
    EXPECT_EQ(back.lines[0].priceOverride, 8.5);
    EXPECT_EQ(back.lines[1].item.id, "short");
    // Four were stored and 2 are in stock, so the line is cut to 2. It stays in the cart but
    // counts towards dropped, so the user can be told that something changed.
    EXPECT_EQ(back.lines[1].quantity, 2);
    EXPECT_DOUBLE_EQ(back.lines[1].taxRate, 7) << "the item's rate when none was stored";
    EXPECT_TRUE(back.lines[2].isFree());
    // A free line gets a fresh id when it is restored, so it cannot clash with a free line added
    // to the cart since.
    EXPECT_NE(back.lines[2].item.id, "pos_free_1_1");
    EXPECT_EQ(back.lines[2].item.name, "Labour");
    EXPECT_EQ(back.lines[2].quantity, 3);
    EXPECT_DOUBLE_EQ(back.lines[2].taxRate, 10);

    // What the store writes comes back as the same cart.
    PosCart cart;
    cart.lines = back.lines;
    // "short" was already cut to the 2 units available, so a second trip finds nothing to drop.
    // This would break if the writer and the reader disagreed on a member name.
    const RestoredCartLines again = await(restoreParkedLines(posCartLinesJson(cart.lines), *stock));
    EXPECT_EQ(again.dropped, 0);
    ASSERT_EQ(again.lines.size(), 3);
    // Only the two stock lines are compared whole. The free line got another new id on this trip,
    // so its name is checked instead.
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(again.lines[i] == back.lines[i]) << i;
    EXPECT_EQ(again.lines[2].item.name, "Labour");
}

TEST_F(PosSaleTest, ASaleSettledFromTheHistoryEmptiesTheCartItWasMadeFromOnlyOncePaid) {
    item("k", 5);
    PosCartStore::Deps cd;
    // Declared before the cart store, which holds a pointer to it, so that it is destroyed after
    // the store.
    ManualTimerSource timers;
    cd.timers = &timers;
    cd.preferences = [this] { return prefs.get(); };
    PosCartStore cart(cd);
    InventoryItem k = *await(stock->getItemById("k"));
    k.price = 10;
    cart.addItem(k);
    const QString id = pendingSale("RCP-0009", 10, "k", 1);
    const QString other = pendingSale("RCP-0010", 10, "k", 1);
    // The marker ties the cart to the document it became. Later the cart may be emptied only for
    // that document; otherwise settling some other sale would throw away what the user is putting
    // together.
    cart.savePendingSaleMarker(id, cart.cart(), 2);
    const QString marker = QString::fromLatin1(kPosPendingSaleKey);
    struct Step {
        const char* name;
        QString document;
        const char* status;
        bool cleared;
    };
    // The steps share one cart and their order matters. The two that must leave it alone come
    // first, since after the last one there would be nothing left to lose. The middle one is paid,
    // but it is not the sale in the marker.
    const Step steps[] = {
        {"part paid: still sent", id, "sent", false},
        {"another sale paid", other, "paid", false},
        {"this sale paid", id, "paid", true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        exec("UPDATE invoices SET status = ? WHERE id = ?", {QString::fromLatin1(s.status), s.document});
        await(clearCartIfPendingSaleDone(s.document, *repo, cart));
        EXPECT_EQ(cart.cart().isEmpty(), s.cleared);
        // The marker leaves together with the cart. If it stayed, it would point at a finished
        // sale while the next cart is being filled.
        EXPECT_EQ(prefs->contains(marker), !s.cleared);
    }
}

// ---------------------------------------------------------------------------
// The reconciler

class PosReconcilerTest : public PosSaleTest {
protected:
    // Takes the UI the base fixture installed and adds to it, so toasts and the window keep
    // working. Starting from an empty one would lose them. The base TearDown() resets the instance
    // for both.
    void SetUp() override {
        PosSaleTest::SetUp();
        PaymentFlowUi ui = PaymentFlowUi::instance();
        // Answers the notice in place of the user: openHistory true is the confirm button, false
        // the cancel button. The questions are kept so a test can count the notices and read their
        // text.
        ui.ask = [this](QWidget*, PaymentQuestion q) -> QCoro::Task<bool> {
            questions.push_back(q);
            co_return openHistory;
        };
        ui.pushLocation = [this](QString location) { opened << location; };
        PaymentFlowUi::setInstance(ui);
    }
    // Runs one full pass over the pending sales and returns how many were closed. The window, the
    // toasts and the notice reach it through the global UI instance, not through parameters.
    int run() { return await(PosReconciler::closeSettledSales(*stock, *repo)); }

    std::vector<PaymentQuestion> questions;
    QStringList opened;
    bool openHistory = true;
};

TEST_F(PosReconcilerTest, ClosesEachSettledSaleOnceAndListsItOnce) {
    item("k", 10);
    const QString split = pendingSale("POS-0001", 30, "k", 2);
    // 10 in cash and 20 by card make the full 30, so the sum over the rows decides and not a
    // single payment. The next sale is 0.01 short with 29.99 and becomes "sent"; the third has
    // just a pending row and is not touched.
    payment(split, 10, PaymentStatus::confirmed, PaymentMethod::cash);
    payment(split, 20, PaymentStatus::confirmed);
    const QString partly = pendingSale("POS-0002", 30, "k", 1);
    payment(partly, 29.99, PaymentStatus::confirmed);
    const QString waiting = pendingSale("POS-0003", 30, "k", 1);
    payment(waiting, 30, PaymentStatus::pending);
    Json paidValues = values("POS-0004", "paid", "receipt");
    paidValues["line_items"] = Json::array({Json{{"id", "k"}, {"quantity", 1}}});
    const QString alreadyPaid = create(paidValues);
    // This sale has confirmed money too, but it is no longer pending. Its history count is taken
    // beforehand to show that the run writes nothing to it.
    payment(alreadyPaid, 120, PaymentStatus::confirmed);
    const qint64 paidHistory =
        query("SELECT COUNT(*) FROM invoice_history WHERE invoice_id = ?", {alreadyPaid}).at(0, 0).toInteger();

    LogCapture log;
    EXPECT_EQ(run(), 2);
    EXPECT_EQ(stored(split).status, "paid");
    EXPECT_EQ(stored(partly).status, "sent");
    EXPECT_EQ(stored(waiting).status, "pending");
    EXPECT_EQ(stored(alreadyPaid).status, "paid");
    EXPECT_EQ(query("SELECT COUNT(*) FROM invoice_history WHERE invoice_id = ?", {alreadyPaid}).at(0, 0).toInteger(),
              paidHistory);
    // 10 - 2 - 1 = 7: the split sale and the partly paid one. The waiting sale and the one already
    // paid take nothing.
    EXPECT_EQ(quantityOf("k"), 7);
    EXPECT_EQ(log.count("[PosReconciler] 2 bekleyen satış kapatıldı"), 1);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].title, "Payments arrived");
    // One notice covers the whole run, with a line for each sale closed, so several late payments
    // do not open several dialogs. The sale paid in part is listed as well.
    EXPECT_EQ(questions[0].message, "Sale POS-0001 completed\nSale POS-0002 completed");
    EXPECT_EQ(questions[0].confirmLabel, "Open the sales history");
    EXPECT_EQ(questions[0].cancelLabel, "Close");
    EXPECT_EQ(opened, QStringList{"/pos/history"});

    // A second run finds nothing more to close and says nothing.
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(quantityOf("k"), 7);
}

TEST_F(PosReconcilerTest, ASplitSaleClosedLateBooksItsCounterPartsOnce) {
    // CASH 60 (100 handed over) + terminal 40: only the terminal row holds the cash part, in its note.
    struct Case {
        const char* name;
        bool cashRowWritten;  // the card's answer came in time to book the cash part
    };
    for (const Case c : {Case{"cash part only in the note", false}, Case{"cash part booked already", true}}) {
        SCOPED_TRACE(c.name);
        // No inventory row exists for the item "free"; these sales are about the money, and their
        // stock is not checked.
        const QString id = pendingSale(c.cashRowWritten ? "POS-0002" : "POS-0001", 100, "free", 1);
        if (c.cashRowWritten) await(sale->recordLedgerPayment("GBP", id, "CASH", 100.0, 60));
        RecordPaymentOptions o;
        o.invoiceId = id;
        o.provider = QStringLiteral("terminal_1");
        // The note on the terminal's row describes the other parts of the split. If the program
        // stops before the cash part is booked, this is the one place it can be recovered from.
        o.note = splitPaymentNote({{"CASH", 60, 100.0, false}});
        await(payments->recordPayment("GBP", PaymentMethod::card, PaymentStatus::confirmed, 40, o));
        // The second pass repeats the run on the finished sale. It must close nothing and book
        // nothing: a second cash row would raise the paid sum from 100 to 160.
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(run(), pass == 0 ? 1 : 0);
            EXPECT_EQ(stored(id).status, "paid");
            EXPECT_DOUBLE_EQ(await(payments->confirmedPaidForInvoice(id)), 100);
            QStringList rows;
            // Each row becomes one line of text, and sorting makes the comparison independent of
            // the order read. Both cases must end with the same two rows, whether the cash part
            // was booked in time or taken from the note with 100 - 60 = 40 change.
            for (const JobPaymentsTableData& r : rowsOf(id))
                rows << r.method + QLatin1Char(' ') + QString::number(r.amount) + QLatin1Char(' ') + r.status +
                            QLatin1Char(' ') + r.note.value_or(QString());
            rows.sort();
            EXPECT_EQ(rows, (QStringList{R"(CARD 40 confirmed {"split":[{"m":"CASH","a":60.0,"t":100.0}]})",
                                         R"(CASH 60 confirmed {"tendered":100.0,"change":40.0})"}));
        }
    }
}

TEST_F(PosReconcilerTest, TheNoticesHistoryOpensOnTopOfTheCurrentPage) {
    QStackedWidget stack;
    AppRouter router(&stack);
    router.addRoute("/x", [](const RouteMatch&) { return new QWidget(); });
    router.addRoute("/pos/history", [](const RouteMatch&) { return new QWidget(); });
    router.go("/x");
    QWidget* page = router.currentPage();
    // The global key lets the default navigation find this router. It is set back to null at the
    // end, because the router is a local and the pointer would otherwise outlive it.
    rootNavigatorKey().router = &router;
    PaymentFlowUi ui = PaymentFlowUi::instance();
    ui.pushLocation = nullptr;  // the program's own
    PaymentFlowUi::setInstance(ui);
    const QString id = pendingSale("POS-0001", 10, "free", 1);
    payment(id, 10, PaymentStatus::confirmed);
    EXPECT_EQ(run(), 1);
    // The page may open a little after the run has returned, so the depth is waited for. A depth
    // of 2 means the history was put on top and the page below was kept.
    EXPECT_TRUE(test::waitUntil([&] { return router.depth() == 2; }));
    EXPECT_EQ(router.locations(), (QStringList{"/x", "/pos/history"}));
    router.popWithoutValue();
    EXPECT_EQ(router.currentPage(), page) << "back returns to the page the user was on";
    rootNavigatorKey().router = nullptr;
}

TEST_F(PosReconcilerTest, ClosingTheNoticeLeavesTheUserWhereTheyWere) {
    const QString id = pendingSale("POS-0001", 10, "free", 1);
    payment(id, 10, PaymentStatus::confirmed);
    openHistory = false;
    // Declining the notice has no effect on the sales, which were closed before it was shown. The
    // run still counts 1, and no page is opened.
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_TRUE(opened.isEmpty());
    // Without a window there is no notice, but the sale still closes.
    const QString other = pendingSale("POS-0002", 10, "free", 1);
    payment(other, 10, PaymentStatus::confirmed);
    rootShown = false;
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(stored(other).status, "paid");
}

TEST_F(PosReconcilerTest, ASaleThatFailsToCloseDoesNotStopTheOthers) {
    const QString first = pendingSale("POS-0001", 10, "free", 1);
    const QString broken = pendingSale("POS-0002", 10, "free", 1);
    const QString last = pendingSale("POS-0003", 10, "free", 1);
    for (const QString& id : {first, broken, last}) payment(id, 10, PaymentStatus::confirmed);
    // The trigger makes SQLite refuse any update of this one invoice, as a failing disk would. It
    // is the middle one of three, so a run that stopped at the first error would leave the last
    // sale pending.
    exec(QStringLiteral("CREATE TRIGGER refuse_broken BEFORE UPDATE ON invoices WHEN OLD.id = '%1' "
                        "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END")
             .arg(broken));
    LogCapture log;
    EXPECT_EQ(run(), 2);
    EXPECT_EQ(stored(first).status, "paid");
    EXPECT_EQ(stored(broken).status, "pending");
    EXPECT_EQ(stored(last).status, "paid");
    // The failure is logged once with the id of its sale. The line checked next, which would stand
    // for the run as a whole giving up, must not appear.
    EXPECT_EQ(log.count(QStringLiteral("[PosReconciler] kapatılamadı (") + broken + QStringLiteral("): ")), 1);
    EXPECT_EQ(log.count("[PosReconciler] atlandı: "), 0);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].message, "Sale POS-0001 completed\nSale POS-0003 completed");
}

TEST_F(PosReconcilerTest, TwoSettledSalesOfOneItemTakeItsStockOnceAndTheBackendAgrees) {
    const auto [first, second] = twoPaidSalesOfThreeFromFive();
    // Both sales count as closed although the second got no stock, since both were paid. They are
    // closed one after the other, so here it is certain that the second is refused and carries the
    // note.
    EXPECT_EQ(run(), 2);
    EXPECT_EQ(quantityOf("k"), 2);
    EXPECT_EQ(notesOf(first), QStringList{});
    EXPECT_EQ(notesOf(second), QStringList{"stock_deduct_failed"});
    state = ConnectivityState::online;
    drain();
    // An empty queue means that nothing is left waiting after the drain. The backend shows 5 - 3 =
    // 2 like the device, so the refused removal was not sent either.
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ((*serverRow("inventory", "k"))["quantity"], 2);
}

TEST_F(PosReconcilerTest, NothingToDoIsZeroWithoutANotice) {
    const QString id = pendingSale("POS-0001", 10);
    payment(id, 10, PaymentStatus::pending);
    LogCapture log;
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(questions.empty());
    // The prefix alone is searched for, so any line from the reconciler would be found. A run
    // without work is the usual case and should not fill the log.
    EXPECT_EQ(log.count("[PosReconciler]"), 0);
}

TEST(PosFailedRows, OnlyAFailedRowIsFailed) {
    JobPaymentsTableData row;
    row.status = QStringLiteral("failed");
    EXPECT_TRUE(isFailedPaymentRow(row));
    row.status = QStringLiteral("pending");
    EXPECT_FALSE(isFailedPaymentRow(row));
}

}  // namespace
}  // namespace qw

// ---------------------------------------------------------------------------
// Recording a sale

namespace qw {
namespace {

// One payment method and what it leaves behind. The amount handed over is given for cash alone,
// and ledgerRows is 0 where the money has not arrived yet.
struct CompleteCase {
    const char* method;
    std::optional<double> tendered;
    const char* status;
    int ledgerRows;
};

TEST_F(PosSaleTest, ASaleIsRecordedWithItsStatusLedgerAndStockByMethod) {
    // Cash and card are paid on the spot and get a ledger row. A transfer is still on its way, so
    // the sale is "sent" and a confirmed row would claim money nobody has seen. The goods leave
    // the shop in all three cases, so the stock goes 20, 18, 16, 14.
    const CompleteCase cases[] = {
        {"CASH", 50.0, "paid", 1},
        {"CARD", std::nullopt, "paid", 1},
        {"TRANSFER", std::nullopt, "sent", 0},
    };
    qint64 left = 20;
    item("k", left);
    for (const CompleteCase& c : cases) {
        SCOPED_TRACE(c.method);
        PosSaleRequest r;
        r.lines = cartLines("k", 2);
        r.lines.append({newFreePosItem(QStringLiteral("Labour"), 15, 0), 1, 0, std::nullopt});
        r.method = QString::fromLatin1(c.method);
        r.tendered = c.tendered;
        // The surrounding spaces must be gone in the stored document.
        r.note = QStringLiteral("  fitted on site ");
        const PosSaleResult result = await(sale->completeSale(r));
        EXPECT_FALSE(result.number.isEmpty());
        const std::optional<Invoice> doc = await(repo->getInvoice(result.id));
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->status, c.status);
        EXPECT_EQ(doc->documentType, "receipt");
        EXPECT_EQ(doc->paymentMethod, c.method);
        EXPECT_EQ(doc->notes, "fitted on site");
        EXPECT_EQ(doc->lineItems.size(), 2);
        PosCart cart;
        cart.lines = r.lines;
        // The expected total comes from a cart with the same lines, so the check does not depend
        // on the tax mode in force: 35 when prices include the tax, 39 when 20 % on the 20 of
        // stock goods is added.
        const double total = roundTo(cart.grandTotal(), 2);
        EXPECT_GT(total, 35 - 0.001);  // 2 x 10 + 15 and the tax when it is added
        EXPECT_DOUBLE_EQ(doc->total, total);
        EXPECT_EQ(doc->paidDate.has_value(), QString::fromLatin1(c.status) == "paid");
        const std::vector<JobPaymentsTableData> rows = rowsOf(result.id);
        ASSERT_EQ(int(rows.size()), c.ledgerRows);
        if (c.ledgerRows) {
            EXPECT_DOUBLE_EQ(rows[0].amount, total);
            // A ledger note appears only when an amount handed over is known, because it holds
            // that amount and the change.
            EXPECT_EQ(rows[0].note.has_value(), c.tendered.has_value());
        }
        left -= 2;
        EXPECT_EQ(quantityOf("k"), left);
        const SqlResult created =
            query("SELECT new_status FROM invoice_history WHERE invoice_id = ? AND type = 'created'", {result.id});
        ASSERT_EQ(created.rowCount(), 1);
        EXPECT_EQ(created.at(0, 0).toText(), c.status) << "the history says what the sale began as";
    }
}

// The worked examples of a completed sale: lines of 100 at 20 % and 50 at 0 %.
TEST_F(PosSaleTest, TheWorkedExamplesAreStoredWithTheirFigures) {
    struct Case {
        const char* name;
        const char* mode;
        const char* discountType;
        double discountValue;
        bool taxOn;
        const char* method;
        QList<SplitPart> split;
        int noteLength;
        const char* kind;
        // Inclusive, 10 % off 150: the taxed line falls to 90, which holds 90 x 20 / 120 = 15 tax.
        // Subtotal is 150 - 15 = 135, total 135 + 15 - 15 = 135, rate 15 / 120 = 12.5 %.
        // Exclusive: 20 % of 90 is 18, total 150 - 15 + 18 = 153, rate 18 / 135 = 13.3333 %.
        double subtotal, tax, discount, total, taxRate;
        const char* status;
        const char* storedMethod;
        int ledgerRows;
    };
    // A fixed discount of 500 is held at the sum of 150, so the total is 0 and never negative.
    // Such a sale is paid at once but has no ledger row, since there is no amount to record. In
    // the split case CASH is requested, yet CARD is stored, because 120 is the larger part.
    const Case cases[] = {
        {"inclusive, 10 %",
         "inclusive",
         "percent",
         10,
         true,
         "CASH",
         {},
         0,
         "invoice",
         135,
         15,
         15,
         135,
         12.5,
         "paid",
         "CASH",
         1},
        {"exclusive, 10 %",
         "exclusive",
         "percent",
         10,
         true,
         "CASH",
         {},
         0,
         "receipt",
         150,
         18,
         15,
         153,
         13.3333,
         "paid",
         "CASH",
         1},
        {"fixed above the sum, inclusive",
         "inclusive",
         "fixed",
         500,
         true,
         "CARD",
         {},
         0,
         "receipt",
         150,
         0,
         150,
         0,
         0,
         "paid",
         "CARD",
         0},
        {"fixed above the sum, exclusive",
         "exclusive",
         "fixed",
         500,
         true,
         "CARD",
         {},
         0,
         "receipt",
         150,
         0,
         150,
         0,
         0,
         "paid",
         "CARD",
         0},
        {"tax off", "inclusive", "fixed", 0, false, "CARD", {}, 0, "receipt", 150, 0, 0, 150, 0, "paid", "CARD", 1},
        {"transfer",
         "inclusive",
         "fixed",
         0,
         false,
         "TRANSFER",
         {},
         0,
         "receipt",
         150,
         0,
         0,
         150,
         0,
         "sent",
         "TRANSFER",
         0},
        {"split cash 30, card 120",
         "inclusive",
         "fixed",
         0,
         false,
         "CASH",
         {{"CASH", 30, 30.0, false}, {"CARD", 120, std::nullopt, false}},
         0,
         "receipt",
         150,
         0,
         0,
         150,
         0,
         "paid",
         "CARD",
         2},
        {"a note of 400 characters",
         "inclusive",
         "fixed",
         0,
         false,
         "CASH",
         {},
         400,
         "receipt",
         150,
         0,
         0,
         150,
         0,
         "paid",
         "CASH",
         1},
    };
    item("a", 100);
    item("b", 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tax mode is a program setting and not part of the request, so it has to be in place
        // before the sale is made.
        await(SettingsService::instance().updateSetting("tax_mode", c.mode));
        const qint64 before = quantityOf("a");
        PosSaleRequest r;
        QList<PosCartLine> a = cartLines("a", 1);
        // Prices are set on the cart's copy of the item. The figures expected above follow from
        // the lines handed in, whatever the inventory row holds.
        a[0].item.price = 100;
        QList<PosCartLine> b = cartLines("b", 1);
        b[0].item.price = 50;
        b[0].taxRate = 0;
        r.lines = a + b;
        r.kind = QString::fromLatin1(c.kind);
        if (r.kind == QLatin1String("invoice")) r.customer = PosCustomer::fromMap(Json{{"id", "c1"}, {"name", "Ada"}});
        r.discountType = QString::fromLatin1(c.discountType);
        r.discountValue = c.discountValue;
        r.taxOn = c.taxOn;
        r.method = QString::fromLatin1(c.method);
        r.splitParts = c.split;
        // 200 covers the largest total in the table, 153, so change is always due. A split carries
        // the amount handed over in its own cash part instead.
        if (r.method == QLatin1String("CASH") && c.split.isEmpty()) r.tendered = 200;
        r.note = QString(c.noteLength, QLatin1Char('n'));
        const PosSaleResult result = await(sale->completeSale(r));
        // The row is read with plain SQL to check the stored columns themselves, without going
        // through the conversion into an Invoice.
        const SqlResult doc = query("SELECT * FROM invoices WHERE id = ?", {result.id});
        ASSERT_EQ(doc.rowCount(), 1);
        EXPECT_DOUBLE_EQ(doc.value(0, u"subtotal").toReal(), c.subtotal);
        EXPECT_DOUBLE_EQ(doc.value(0, u"tax_amount").toReal(), c.tax);
        EXPECT_DOUBLE_EQ(doc.value(0, u"discount").toReal(), c.discount) << "the amount, not the percentage";
        EXPECT_DOUBLE_EQ(doc.value(0, u"total").toReal(), c.total);
        // The tolerance is far smaller than the difference between 13.3333 and 13.33333..., so the
        // rate has to be stored rounded to four decimals.
        EXPECT_NEAR(doc.value(0, u"tax_rate").toReal(), c.taxRate, 1e-9);
        EXPECT_EQ(doc.value(0, u"tax_mode").toText(), c.mode);
        EXPECT_EQ(doc.value(0, u"status").toText(), c.status);
        EXPECT_EQ(doc.value(0, u"payment_method").toText(), c.storedMethod);
        // An invoice made at the counter carries this marker to tell it from other invoices. A
        // receipt goes without it.
        EXPECT_EQ(doc.value(0, u"internal_notes").toText(), r.kind == QLatin1String("invoice") ? "__pos__" : "");
        // A note longer than 300 characters is cut: 400 go in and 300 are stored. Shorter ones
        // keep their length.
        EXPECT_EQ(doc.value(0, u"notes").toText().size(), std::min(c.noteLength, 300));
        const bool paid = QString::fromLatin1(c.status) == QLatin1String("paid");
        EXPECT_EQ(doc.value(0, u"paid_date").isNull(), !paid);
        EXPECT_EQ(doc.value(0, u"due_date").toText() > doc.value(0, u"invoice_date").toText(), !paid)
            << "an open sale is due after the payment term";
        const Json lines = Json::parse(doc.value(0, u"line_items").toText().toStdString());
        // Switching the tax off also sets the stored line's rate to 0, although the cart line
        // still says 20. The document's lines and its tax amount then agree.
        EXPECT_DOUBLE_EQ(lines[0]["tax_rate"].get<double>(), c.taxOn ? 20.0 : 0.0);
        EXPECT_EQ(int(rowsOf(result.id).size()), c.ledgerRows);
        EXPECT_EQ(quantityOf("a"), before - 1) << "the stock goes out for every status";
    }
}

TEST_F(PosSaleTest, TwoCartsSellingTheLastUnitsAtOnceSellThemOnceAndTheRefusedOneLeavesNoDocument) {
    item("k", 3);
    int sold = 0;
    int refused = 0;
    // The coroutine reaches its captures through the lambda object, not through a copy of its own.
    // The lambda therefore has to live until both tasks are finished, which it does because both
    // are awaited in this scope.
    auto sell = [this, &sold, &refused]() -> QCoro::Task<void> {
        PosSaleRequest r;
        r.lines = cartLines("k", 2);
        r.method = QStringLiteral("CARD");
        try {
            QCoro::Task<PosSaleResult> selling = sale->completeSale(r);
            co_await std::move(selling);
            ++sold;
        } catch (const InsufficientStockException&) {
            ++refused;
        }
    };
    QCoro::Task<void> first = sell();
    QCoro::Task<void> second = sell();
    await(std::move(first));
    await(std::move(second));
    // Two carts want 2 each and 3 are there, so one sale goes through and leaves 1. The other has
    // to be refused before its document is written; a check against the cart's snapshot alone
    // would let both pass.
    EXPECT_EQ(sold, 1);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(quantityOf("k"), 1);
    EXPECT_EQ(query("SELECT COUNT(*) FROM invoices").at(0, 0).toInteger(), 1);
    EXPECT_TRUE(notesOf(query("SELECT id FROM invoices").at(0, 0).toText()).isEmpty()) << "no failed removal";
}

TEST_F(PosSaleTest, AShortStockLineRefusesTheWholeSaleBeforeAnythingIsWritten) {
    item("k", 2);
    item("m", 1);
    PosSaleRequest r;
    // Both lines are short, and the message names both with wanted and available units. The user
    // can correct the cart in one go instead of meeting the next shortage on the next try.
    r.lines = cartLines("k", 3) + cartLines("m", 4);
    const qint64 before = query("SELECT COUNT(*) FROM invoices").at(0, 0).toInteger();
    try {
        await(sale->completeSale(r));
        // Reached only if nothing was thrown. Without it the test would pass silently when the
        // sale is accepted.
        FAIL() << "the sale went through";
    } catch (const InsufficientStockException& e) {
        EXPECT_EQ(e.message(), "Item k (3 > 2), Item m (4 > 1)");
    }
    EXPECT_EQ(query("SELECT COUNT(*) FROM invoices").at(0, 0).toInteger(), before);
    EXPECT_EQ(quantityOf("k"), 2);
    // A request without lines is a mistake of the caller and not a lack of stock, so it raises a
    // different exception type.
    EXPECT_THROW(await(sale->completeSale(PosSaleRequest{})), StateError);
}

TEST_F(PosSaleTest, APendingInvoiceKeepsItsStockAndTheCustomerSAndASplitWritesItsParts) {
    item("k", 5);
    PosSaleRequest r;
    r.kind = QStringLiteral("invoice");
    r.lines = cartLines("k", 1);
    r.customer = PosCustomer::fromMap(Json{{"id", "c1"}, {"name", "Ada Lane"}, {"tax_number", "GB9"}});
    // Status and stock are set by the caller here, in place of what the method would give. Nothing
    // has been paid yet, so no ledger row is written and all 5 units stay.
    r.status = QStringLiteral("pending");
    r.takeStock = false;
    const PosSaleResult pending = await(sale->completeSale(r));
    const std::optional<Invoice> doc = await(repo->getInvoice(pending.id));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->status, "pending");
    EXPECT_EQ(doc->clientId, "c1");
    EXPECT_EQ(doc->clientName, "Ada Lane");
    EXPECT_EQ(doc->clientTaxId, "GB9");
    EXPECT_EQ(doc->internalNotes, "__pos__");
    EXPECT_TRUE(rowsOf(pending.id).empty());
    EXPECT_EQ(quantityOf("k"), 5);

    PosSaleRequest split;
    split.lines = cartLines("k", 1);
    // The parts 4 + 6 cover the one line of 10. No method is given in the request, so the document
    // takes the one of the larger part, while each part gets its own ledger row.
    split.splitParts = {{"CASH", 4, 5.0, false}, {"CARD", 6, std::nullopt, false}};
    const PosSaleResult paid = await(sale->completeSale(split));
    const std::optional<Invoice> splitDoc = await(repo->getInvoice(paid.id));
    EXPECT_EQ(splitDoc->paymentMethod, "CARD");  // the larger part
    EXPECT_EQ(rowsOf(paid.id).size(), 2u);
    EXPECT_EQ(quantityOf("k"), 4);

    // Mostly by transfer: the sale waits for it, but the cash handed over is in the ledger.
    PosSaleRequest open;
    open.lines = cartLines("k", 1);
    open.splitParts = {{"CASH", 4, 10.0, false}, {"TRANSFER", 6, std::nullopt, false}};
    const PosSaleResult sent = await(sale->completeSale(open));
    // The larger part decides the status as well: 6 by transfer is still outstanding, so the sale
    // is "sent" and not paid. Its only row is the 4 in cash, the amount due for that part and not
    // the 10 handed over.
    EXPECT_EQ(await(repo->getInvoice(sent.id))->status, "sent");
    const std::vector<JobPaymentsTableData> rows = rowsOf(sent.id);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].method, "CASH");
    EXPECT_DOUBLE_EQ(rows[0].amount, 4);
}

}  // namespace
}  // namespace qw
