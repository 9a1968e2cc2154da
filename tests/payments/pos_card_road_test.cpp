// A counter sale paid on the card terminal, from the checkout's confirm to the
// document, over the stand-in and the loopback terminal: the pending document
// and its marker while the card is in the terminal, then paid with its stock
// out (and the drawer pulse in the printer when the option says so), or the
// outcome sheet's answer after a decline, or nothing left behind when the
// payment never starts. Only the outcome sheet is scripted.
#include "core/timer.h"
#include "core/translations.h"
#include "features/inventory/inventory_repo.h"
#include "features/invoices/invoice_repo.h"
#include "features/payment_collection/payment_flow_ui.h"
#include "features/payments/terminal/terminal_progress_sheet.h"
#include "features/pos/pos_card_attempt.h"
#include "features/pos/pos_cart_store.h"
#include "features/pos/pos_checkout.h"
#include "features/pos/pos_history_actions.h"
#include "features/pos/pos_reconciler.h"
#include "features/pos/pos_sale.h"
#include "payments/payments_fixture.h"
#include "platform/printing/escpos_sink.h"
#include "platform/printing/printer_config.h"
#include "platform/printing/printer_service.h"
#include "ui/bottom_sheet.h"
#include "ui/overlay_host.h"
#include "ui/toast_card.h"

#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <deque>

namespace qw::paytest {
namespace {

class PosCardRoadTest : public PaymentsTest {
protected:
    void SetUp() override {
        PaymentsTest::SetUp();
        ASSERT_TRUE(sim.listen());
        PrinterService::resetInstance();
        window = std::make_unique<QWidget>();
        window->resize(900, 900);
        OverlayHost::setRoot(OverlayHost::install(window.get()));
        layout = new QVBoxLayout(window.get());
        PaymentFlowUi ui;
        ui.root = [this] { return window.get(); };
        ui.outcomeSheet = [this](QWidget*, OutcomeSheetRequest r) -> QCoro::Task<std::optional<PaymentOutcomeResult>> {
            outcomeRequests.push_back(r);
            if (outcomes.empty()) co_return std::nullopt;
            const std::optional<PaymentOutcomeResult> o = outcomes.front();
            outcomes.pop_front();
            co_return o;
        };
        ui.showTerminalProgress = [this](QWidget* w, PaymentProvider* p) {
            ++progressShown;
            if (onProgress) onProgress();
            showTerminalProgressIfTerminal(w, p);
        };
        ui.collectSheet = [this](QWidget*, CollectSheetRequest r) -> QCoro::Task<std::optional<CollectChoice>> {
            collectRequests.push_back(r);
            co_return collectChoice;
        };
        PaymentFlowUi::setInstance(ui);

        FeatureRepo::Deps d;
        d.client = client.get();
        d.database = db.get();
        d.settings = &SettingsService::instance();
        deps.repo = d;
        invoices = std::make_unique<InvoiceRepo>(d);
        invoices->setSyncEngine(&engine());
        stock = std::make_unique<InventoryRepo>(d);
        stock->setSyncEngine(&engine());
        jobs = std::make_unique<JobRepo>(d);
        jobs->setSyncEngine(&engine());
        deps.invoices = invoices.get();
        deps.inventory = stock.get();
        deps.jobs = jobs.get();
        PosCartStore::Deps cd;
        cd.timers = &timers;
        cd.preferences = [this] { return prefs.get(); };
        cart = std::make_unique<PosCartStore>(cd);

        TerminalConfig c;
        c.host = QStringLiteral("127.0.0.1");
        c.port = sim.port();
        c.defaultForPos = true;
        await(saveTerminalConfig(c));
        item("cyl", 10);
        item("key", 10);
    }
    void TearDown() override {
        delete sheet;
        closeTerminalProgressSheet();
        EXPECT_TRUE(waitUntil([] { return !TerminalState::instance().running(); }));
        EXPECT_TRUE(waitUntil([this] { return sim.openConnections() == 0; }));
        PaymentFlowUi::reset();
        OverlayHost::setRoot(nullptr);
        window.reset();
        cart.reset();
        jobs.reset();
        stock.reset();
        invoices.reset();
        PrinterService::resetInstance();
        PaymentsTest::TearDown();
    }

    InventoryItem stored(const QString& id) { return *await(stock->getItemById(id)); }
    // Two units of the cylinder at 20 with no tax: a total of 40.
    void fill(const QString& id = QStringLiteral("cyl"), double price = 20) {
        exec("UPDATE inventory SET price = ? WHERE id = ?", {price, id});
        cart->clear();
        cart->setTaxOn(false);
        cart->addItem(stored(id));
        cart->addItem(stored(id));
    }
    void open() {
        delete sheet;
        closes = 0;
        PosCheckout::Deps d;
        d.cart = cart.get();
        d.watchRoute = [] { return std::unique_ptr<PosRouteWatch>(); };
        d.close = [this] { ++closes; };
        d.services = PosCheckoutServices::standard(deps);
        sheet = new PosCheckout(d);
        layout->addWidget(sheet);
        ASSERT_TRUE(sheet->cardRoute()) << "the terminal saved as the counter's default is offered";
        sheet->chooseRoute();
        ASSERT_TRUE(sheet->routeKey());
    }
    // Confirms and waits until the road is over (the sheet closed or ready again).
    void confirm() {
        const int before = closes;
        detach(sheet->confirmSale(), sheet, QStringLiteral("test"));
        ASSERT_TRUE(waitUntil([&] { return closes > before || !sheet->busy(); }, 20000));
        EXPECT_TRUE(waitUntil([] { return !TerminalState::instance().running(); }));
    }
    // A card declined and the outcome sheet left unanswered: the checkout keeps its pending sale.
    void leavePendingSale() {
        decline();
        fill();
        open();
        outcomes = {std::nullopt};
        confirm();
        ASSERT_TRUE(sheet->pendingSale);
    }
    void printerAt(const QString& address) {
        prefs->setValue(
            printer_keys::slotKey(PrinterRole::fis),
            PrinterConfig::encode({PrinterTransport::ag, address, address, PrinterProfile::defaults(), std::nullopt}));
    }
    SqlResult documents() { return query("SELECT id, invoice_no, status, total FROM invoices ORDER BY rowid"); }
    SqlResult rowsOf(const QVariant& id) {
        return query("SELECT method, amount, status, provider FROM job_payments WHERE invoice_id = ? "
                     "ORDER BY method, rowid",
                     {id.toString()});
    }
    qint64 quantityOf(const QString& id) { return stored(id).quantity; }
    qint64 removals(const QString& id) {
        return query("SELECT COUNT(*) FROM inventory_history WHERE item_id = ? AND type = 'remove'", {id})
            .at(0, 0)
            .toInteger();
    }
    bool markerStored() { return prefs->contains(QString::fromLatin1(kPosPendingSaleKey)); }
    static std::optional<QString> toast() {
        if (ToastCard* t = currentToastEntry()) return t->message();
        return std::nullopt;
    }
    static PaymentOutcomeResult manual(double amount) {
        PaymentOutcomeResult r;
        r.action = PaymentOutcomeAction::recordedManually;
        r.amount = amount;
        r.method = PaymentMethod::cash;
        return r;
    }
    static PaymentOutcomeResult retry() { return PaymentOutcomeResult{}; }
    // The cart of `fill` sold by transfer: a "sent" document with all of it open.
    PosSaleResult sentSale() {
        fill();
        PosSaleRequest request;
        request.taxOn = false;
        request.lines = cart->cart().lines;
        request.method = QStringLiteral("TRANSFER");
        const PosSale service(deps.repo, invoices.get(), stock.get());
        const PosSaleResult sold = await(service.completeSale(request));
        cart->clear();
        return sold;
    }
    // The sales history's collect action on the document, until the terminal is done.
    void collectFromHistory(const QString& id) {
        PosHistoryActionsDeps hd;
        hd.invoices = invoices.get();
        hd.inventory = stock.get();
        hd.cart = cart.get();
        hd.refresh = [this] { ++refreshes; };
        const PosHistoryActions actions(hd);
        await(actions.run(window.get(), QStringLiteral("collect"), *await(invoices->getInvoice(id))));
        EXPECT_TRUE(waitUntil([] { return !TerminalState::instance().running(); }));
    }
    void decline() {
        zvtsim::Script script;
        script.outcome = zvtsim::Outcome::declineAbort;
        sim.setScript(script);
    }

    zvtsim::Terminal sim;
    std::unique_ptr<QWidget> window;
    QVBoxLayout* layout = nullptr;
    PosCheckout* sheet = nullptr;
    ManualTimerSource timers;
    std::unique_ptr<PosCartStore> cart;
    std::unique_ptr<InvoiceRepo> invoices;
    std::unique_ptr<InventoryRepo> stock;
    std::unique_ptr<JobRepo> jobs;
    PosRoadDeps deps;
    std::deque<std::optional<PaymentOutcomeResult>> outcomes;
    std::vector<OutcomeSheetRequest> outcomeRequests;
    std::optional<CollectChoice> collectChoice;
    std::vector<CollectSheetRequest> collectRequests;
    int progressShown = 0;
    int closes = 0;
    int refreshes = 0;
    std::function<void()> onProgress;
};

TEST_F(PosCardRoadTest, AnApprovedCardMakesThePendingSalePaidWithItsStockOutOnce) {
    struct Case {
        const char* name;
        bool drawerAfterCard;
        bool skipReceipt;
    };
    for (const Case& c : {Case{"drawer option off", false, false}, Case{"drawer option on", true, true}}) {
        SCOPED_TRACE(c.name);
        testing::EscPosSink printer;
        printerAt(printer.address());
        SettingsService::instance().setNoticeFlag(QStringLiteral("pos_drawer_after_card"), c.drawerAfterCard);
        SettingsService::instance().setNoticeFlag(QStringLiteral("pos_skip_receipt_screen"), c.skipReceipt);
        const qint64 before = quantityOf("cyl");
        const qint64 removalsBefore = removals("cyl");
        fill();
        open();
        // While the card is in the terminal: a pending document, no stock out, no ledger row, the marker.
        QString pendingStatus;
        qint64 stockWhilePending = -1;
        bool markerWhilePending = false;
        onProgress = [&] {
            pendingStatus = documents().value(documents().rowCount() - 1, u"status").toText();
            stockWhilePending = quantityOf("cyl");
            markerWhilePending = markerStored();
        };
        confirm();
        EXPECT_EQ(pendingStatus, "pending");
        EXPECT_EQ(stockWhilePending, before);
        EXPECT_TRUE(markerWhilePending);
        EXPECT_EQ(sim.requestedAmount(), 4000);

        const SqlResult doc = documents();
        const int last = doc.rowCount() - 1;
        EXPECT_EQ(doc.value(last, u"status").toText(), "paid");
        const SqlResult rows = rowsOf(doc.value(last, u"id").toText());
        ASSERT_EQ(rows.rowCount(), 1);
        EXPECT_EQ(rows.value(0, u"method").toText(), "CARD");
        EXPECT_EQ(rows.value(0, u"status").toText(), "confirmed");
        EXPECT_EQ(rows.value(0, u"provider").toText(), "terminal_zvt");
        EXPECT_EQ(quantityOf("cyl"), before - 2);
        EXPECT_EQ(removals("cyl"), removalsBefore + 1) << "one removal for the one line";
        EXPECT_FALSE(markerStored());
        EXPECT_TRUE(cart->cart().isEmpty());
        EXPECT_FALSE(prefs->contains(QString::fromLatin1(kPosOpenCartKey)));
        EXPECT_EQ(closes, 1);
        EXPECT_TRUE(outcomeRequests.empty());
        EXPECT_EQ(toast(),
                  translateArgs(QStringLiteral("pos.sale_completed"), {doc.value(last, u"invoice_no").toText()}));
        BottomSheet* top = topSheet(window.get());
        EXPECT_EQ(top && top->findChild<QWidget*>(QStringLiteral("posSaleDoneSheet")), !c.skipReceipt);
        if (top) top->close(QVariant());
        if (c.drawerAfterCard) {
            EXPECT_TRUE(waitUntil([&] { return printer.commands("kick").size() == 1; }, 3000));
        } else {
            QTest::qWait(300);
            EXPECT_EQ(printer.connections(), 0) << "no pulse without the option";
        }
    }
}

// A counter sale's card slip is kept with its payment and printed with its receipt: the card
// road prints nothing of its own.
TEST_F(PosCardRoadTest, TheCardSlipOfASaleGoesWithItsReceiptAndIsNotPrintedAlone) {
    TerminalConfig c;
    c.host = QStringLiteral("127.0.0.1");
    c.port = sim.port();
    c.defaultForPos = true;
    c.receiptOnDevice = false;
    await(saveTerminalConfig(c));
    testing::EscPosSink printer;
    printerAt(printer.address());
    SettingsService::instance().setNoticeFlag(QStringLiteral("pos_skip_receipt_screen"), true);
    fill();
    open();
    confirm();
    const SqlResult doc = documents();
    const int last = doc.rowCount() - 1;
    ASSERT_EQ(doc.value(last, u"status").toText(), "paid");
    const QString id = doc.value(last, u"id").toText();
    Json map = (*await(invoices->getInvoice(id))).toMap();
    await(payments->addCardDetails(map, id));
    EXPECT_EQ(map.value("card_slip", Json()), (Json{"  CARD PAYMENT", "Total EUR 12,50", "   APPROVED"}));
    QTest::qWait(300);
    EXPECT_EQ(printer.connections(), 0) << "the slip waits for the sale's receipt";
}

TEST_F(PosCardRoadTest, ADeclineAsksTheOutcomeSheetAndItsAnswerEndsTheSale) {
    struct Case {
        const char* name;
        std::vector<std::optional<PaymentOutcomeResult>> answers;
        bool approveOnRetry;
        const char* status;
        qint64 stockTaken;
        bool cartCleared;
        bool markerKept;
        int attempts;
    };
    const std::vector<Case> cases = {
        {"tried again, then approved", {retry()}, true, "paid", 2, true, false, 2},
        {"paid in cash by hand", {manual(40)}, false, "paid", 2, true, false, 1},
        {"part paid by hand", {manual(25)}, false, "sent", 2, true, false, 1},
        {"no answer", {std::nullopt}, false, "pending", 0, false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        decline();
        outcomes.assign(c.answers.begin(), c.answers.end());
        outcomeRequests.clear();
        progressShown = 0;
        const qint64 before = quantityOf("cyl");
        fill();
        open();
        if (c.approveOnRetry)
            onProgress = [this] {
                if (progressShown == 2) sim.setScript(zvtsim::Script{});
            };
        else
            onProgress = nullptr;
        confirm();
        ASSERT_GE(outcomeRequests.size(), 1u);
        EXPECT_TRUE(outcomeRequests[0].isTerminal);
        EXPECT_FALSE(outcomeRequests[0].succeeded);
        EXPECT_DOUBLE_EQ(outcomeRequests[0].total, 40);
        EXPECT_EQ(progressShown, c.attempts);
        const SqlResult doc = documents();
        const int last = doc.rowCount() - 1;
        EXPECT_EQ(doc.value(last, u"status").toText(), c.status);
        EXPECT_EQ(quantityOf("cyl"), before - c.stockTaken);
        EXPECT_EQ(cart->cart().isEmpty(), c.cartCleared);
        EXPECT_EQ(markerStored(), c.markerKept);
        if (c.attempts == 2) {
            // The retry is attempt 1 of the same document: its card rows carry one reference each.
            const SqlResult cards = query(
                "SELECT provider_ref, status FROM job_payments WHERE invoice_id = ? AND method = 'CARD' ORDER BY rowid",
                {doc.value(last, u"id").toText()});
            ASSERT_EQ(cards.rowCount(), 2);
            EXPECT_EQ(cards.value(0, u"status").toText(), "failed");
            EXPECT_EQ(cards.value(1, u"status").toText(), "confirmed");
        }
        if (!c.cartCleared) {
            EXPECT_TRUE(sheet->isOpen());
            EXPECT_FALSE(sheet->busy());
            EXPECT_EQ(toast(), translate(QStringLiteral("payments.outcome_failed_body")));
        }
        // Whatever stays pending is given up before the next case.
        if (c.markerKept) {
            cart->clear();
            cart->clearPendingSaleMarker();
        }
        sim.setScript(zvtsim::Script{});
    }
}

TEST_F(PosCardRoadTest, ACancelledPaymentWithNoAnswerDropsTheSale) {
    zvtsim::Script script;
    script.outcome = zvtsim::Outcome::waitForAbort;
    sim.setScript(script);
    fill();
    open();
    onProgress = [] { QTimer::singleShot(200, [] { cancelActiveTerminalPayment(); }); };
    outcomes.push_back(std::nullopt);
    confirm();
    ASSERT_EQ(outcomeRequests.size(), 1u);
    const SqlResult doc = documents();
    ASSERT_EQ(doc.rowCount(), 1);
    EXPECT_EQ(doc.value(0, u"status").toText(), "cancelled");
    EXPECT_EQ(quantityOf("cyl"), 10);
    EXPECT_FALSE(markerStored());
    EXPECT_FALSE(sheet->pendingSale);
    EXPECT_EQ(cart->cart().itemCount(), 2) << "the cart stays for another way of paying";
    EXPECT_EQ(toast(),
              translateArgs(QStringLiteral("pos.payment_not_taken_dropped"), {doc.value(0, u"invoice_no").toText()}));
}

// Signing out while the card is in the terminal: the road stops waiting at once, and the
// terminal's later answer finds nobody listening, so the pending sale stays for the history.
TEST_F(PosCardRoadTest, SigningOutWhileTheCardIsInTheTerminalEndsTheWaitAndIgnoresTheLateAnswer) {
    zvtsim::Script script;
    script.outcome = zvtsim::Outcome::waitForAbort;
    sim.setScript(script);
    fill();
    open();
    onProgress = [] { QTimer::singleShot(200, [] { cancelPosCardListening(); }); };
    detach(sheet->confirmSale(), sheet, QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&] { return progressShown == 1 && !sheet->busy(); }, 20000));
    EXPECT_TRUE(TerminalState::instance().running()) << "the road ended before the terminal answered";
    cancelActiveTerminalPayment();
    ASSERT_TRUE(waitUntil([] { return !TerminalState::instance().running(); }));
    QTest::qWait(300);
    EXPECT_TRUE(outcomeRequests.empty()) << "the late answer reached no one";
    const SqlResult doc = documents();
    ASSERT_EQ(doc.rowCount(), 1);
    EXPECT_EQ(doc.value(0, u"status").toText(), "pending");
    EXPECT_EQ(quantityOf("cyl"), 10);
    EXPECT_EQ(cart->cart().itemCount(), 2);
}

TEST_F(PosCardRoadTest, APaymentThatNeverStartsLeavesACancelledDocumentAndNoMarker) {
    fill();
    open();
    TerminalState::instance().setBusy(true);  // another payment holds the terminal
    confirm();
    TerminalState::instance().setBusy(false);
    EXPECT_EQ(progressShown, 0);
    const SqlResult doc = documents();
    ASSERT_EQ(doc.rowCount(), 1);
    EXPECT_EQ(doc.value(0, u"status").toText(), "cancelled");
    const SqlResult h = query("SELECT old_status, new_status FROM invoice_history WHERE invoice_id = ? AND "
                              "type = 'status_change'",
                              {doc.value(0, u"id").toText()});
    ASSERT_EQ(h.rowCount(), 1);
    EXPECT_EQ(h.value(0, u"old_status").toText(), "pending");
    EXPECT_EQ(h.value(0, u"new_status").toText(), "cancelled");
    EXPECT_FALSE(markerStored());
    EXPECT_FALSE(sheet->pendingSale);
    EXPECT_EQ(quantityOf("cyl"), 10);
    EXPECT_EQ(toast(), translate(QStringLiteral("payments.temporarily_unavailable")));
}

TEST_F(PosCardRoadTest, ATerminalPartOfFortyOnAHundredChargesFortyAndTheOtherPartIsALedgerRow) {
    exec("UPDATE inventory SET price = 50 WHERE id = 'cyl'");
    fill(QStringLiteral("cyl"), 50);
    open();
    sheet->applySplit({{"CASH", 60, 60.0, false}, {"CARD", 40, std::nullopt, true}});
    ASSERT_TRUE(sheet->routeKey());
    confirm();
    EXPECT_EQ(sim.requestedAmount(), 4000);
    const SqlResult doc = documents();
    ASSERT_EQ(doc.rowCount(), 1);
    EXPECT_EQ(doc.value(0, u"status").toText(), "paid");
    const SqlResult rows = rowsOf(doc.value(0, u"id").toText());
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.value(0, u"method").toText(), "CARD");
    EXPECT_DOUBLE_EQ(rows.value(0, u"amount").toReal(), 40);
    EXPECT_EQ(rows.value(0, u"provider").toText(), "terminal_zvt");
    EXPECT_EQ(rows.value(1, u"method").toText(), "CASH");
    EXPECT_DOUBLE_EQ(rows.value(1, u"amount").toReal(), 60);
    EXPECT_EQ(quantityOf("cyl"), 8);
}

TEST_F(PosCardRoadTest, AnUnchangedCartReusesThePendingDocumentAndOtherLinesOfTheSameTotalDoNot) {
    // A decline left unanswered keeps the pending document on the sheet.
    decline();
    fill();
    open();
    outcomes = {std::nullopt};
    confirm();
    SqlResult doc = documents();
    ASSERT_EQ(doc.rowCount(), 1);
    const QString first = doc.value(0, u"id").toText();
    const QString firstNumber = doc.value(0, u"invoice_no").toText();
    ASSERT_TRUE(sheet->pendingSale);

    // The same cart again: the same document and number.
    outcomes = {std::nullopt};
    confirm();
    doc = documents();
    ASSERT_EQ(doc.rowCount(), 1);
    EXPECT_EQ(doc.value(0, u"status").toText(), "pending");
    EXPECT_EQ(sheet->pendingSale->id, first);

    // Other lines of the same counts and total: the old one is cancelled, a new one made and paid.
    sim.setScript(zvtsim::Script{});
    exec("UPDATE inventory SET price = 20 WHERE id = 'key'");
    cart->removeLine(QStringLiteral("cyl"));
    cart->addItem(stored("key"));
    cart->addItem(stored("key"));
    ASSERT_DOUBLE_EQ(cart->cart().grandTotal(), 40);
    confirm();
    doc = documents();
    ASSERT_EQ(doc.rowCount(), 2);
    EXPECT_EQ(doc.value(0, u"id").toText(), first);
    EXPECT_EQ(doc.value(0, u"status").toText(), "cancelled");
    EXPECT_EQ(doc.value(1, u"status").toText(), "paid");
    EXPECT_NE(doc.value(1, u"invoice_no").toText(), firstNumber);
    EXPECT_EQ(quantityOf("cyl"), 10);
    EXPECT_EQ(quantityOf("key"), 8);
}

// Confirming the same cart again takes over its pending sale and brings the sale's note up to
// the cart's: a stored note that differs only by spaces around it is left as it is, and a cart
// without a note leaves the sale with none (not an empty text).
TEST_F(PosCardRoadTest, AReusedPendingSaleTakesTheCartsNoteAndAnEmptyOneAsNone) {
    ASSERT_NO_FATAL_FAILURE(leavePendingSale());
    const QString id = sheet->pendingSale->id;
    struct Case {
        const char* name;
        SqlValue stored;  // the sale's notes before the confirm (null: none)
        const char* cart;
        SqlValue expected;  // the sale's notes after it
    };
    const Case cases[] = {
        {"same note with spaces around it", " door code 12 ", "door code 12", " door code 12 "},
        {"another note", "old", "  new one ", "new one"},
        {"note taken away", "old", "", nullptr},
        {"only spaces", "old", "   ", nullptr},
        {"none before and none now", nullptr, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("UPDATE invoices SET notes = ? WHERE id = ?", {c.stored, id});
        cart->setNote(QString::fromUtf8(c.cart));
        decline();
        outcomes = {std::nullopt};
        confirm();
        ASSERT_TRUE(sheet->pendingSale);
        EXPECT_EQ(sheet->pendingSale->id, id) << "the same pending sale is reused";
        const SqlResult doc = query("SELECT notes FROM invoices WHERE id = ?", {id});
        ASSERT_EQ(doc.rowCount(), 1);
        EXPECT_EQ(doc.at(0, 0), c.expected)
            << doc.at(0, 0).debugText().toStdString() << " instead of " << c.expected.debugText().toStdString();
    }
    EXPECT_EQ(documents().rowCount(), 1);
}

// A decline left unanswered keeps the pending sale on the sheet; its payment may still come in,
// and the reconciler (run whenever the program comes back to the front) closes the sale while the
// checkout stays open. Confirming again then sends no second charge to the terminal; a sale that
// was given up or is gone is charged and recorded anew.
TEST_F(PosCardRoadTest, APendingSaleClosedWhileTheCheckoutStaysOpenIsNotChargedAgain) {
    enum class Then { paid, partlyPaid, cancelled, deleted };
    struct Case {
        const char* name;
        Then then;
        int charges;  // authorizations the terminal saw in all
        int documents;
        const char* status;  // the first sale's status at the end, "" when it is gone
    };
    const Case cases[] = {
        {"paid", Then::paid, 1, 1, "paid"},
        {"partly paid", Then::partlyPaid, 1, 1, "sent"},
        {"given up", Then::cancelled, 2, 2, "cancelled"},
        {"deleted", Then::deleted, 2, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM invoices");
        exec("DELETE FROM job_payments");
        exec("UPDATE inventory SET quantity = 10");
        const qsizetype before = sim.framesOf(0x06, 0x01).size();
        ASSERT_NO_FATAL_FAILURE(leavePendingSale());
        const PosSaleResult first = *sheet->pendingSale;
        ASSERT_EQ(sim.framesOf(0x06, 0x01).size(), before + 1);

        if (c.then == Then::paid || c.then == Then::partlyPaid) {
            exec("UPDATE job_payments SET status = 'confirmed', amount = ? WHERE invoice_id = ?",
                 {c.then == Then::paid ? 40.0 : 15.0, first.id});
            ASSERT_EQ(await(PosReconciler::closeSettledSales(*stock, *invoices, false)), 1);
        } else if (c.then == Then::cancelled) {
            ASSERT_TRUE(await(PosSale(deps.repo, invoices.get(), stock.get()).cancelPendingSale(first.id)));
        } else {
            exec("DELETE FROM invoices WHERE id = ?", {first.id});
        }

        sim.setScript(zvtsim::Script{});
        outcomes.clear();
        confirm();
        EXPECT_EQ(sim.framesOf(0x06, 0x01).size(), before + c.charges);
        EXPECT_EQ(documents().rowCount(), c.documents);
        const SqlResult status = query("SELECT status FROM invoices WHERE id = ?", {first.id});
        EXPECT_EQ(status.rowCount() ? status.at(0, 0).toText() : QString(), QLatin1String(c.status));
        EXPECT_EQ(quantityOf("cyl"), 8) << "the stock goes out once";
        EXPECT_TRUE(cart->cart().isEmpty());
        EXPECT_FALSE(markerStored());
        EXPECT_FALSE(sheet->pendingSale);
        EXPECT_EQ(outcomeRequests.size(), 1u) << "no outcome sheet for the second confirm";
        outcomeRequests.clear();
        if (c.then == Then::paid) {
            EXPECT_EQ(toast(), translateArgs(QStringLiteral("pos.sale_completed"), {first.number}));
        }
        while (BottomSheet* top = topSheet(window.get())) {
            top->dismissByUser();
            QTest::qWait(50);
        }
    }
}

// The rest of a sale collected from the history: the part taken by hand is
// written first, the card part goes to the terminal; a decline answered with
// "try again" is the next attempt of the same payment, and its approval pays the sale.
TEST_F(PosCardRoadTest, CollectingFromTheHistoryWritesTheCashPartThenRetriesTheCardPart) {
    const PosSaleResult sold = sentSale();
    ASSERT_EQ(query("SELECT status FROM invoices WHERE id = ?", {sold.id}).at(0, 0).toText(), "sent");
    const qint64 stockAfterSale = quantityOf("cyl");

    decline();
    collectChoice = CollectChoice{25, 15.0, PaymentMethod::cash};
    outcomes = {retry()};
    onProgress = [this] {
        if (progressShown == 2) sim.setScript(zvtsim::Script{});
    };
    collectFromHistory(sold.id);

    ASSERT_EQ(collectRequests.size(), 1u);
    EXPECT_DOUBLE_EQ(collectRequests[0].remaining, 40);
    EXPECT_EQ(progressShown, 2);
    EXPECT_EQ(outcomeRequests.size(), 1u);
    EXPECT_EQ(sim.requestedAmount(), 2500);
    const SqlResult rows = query("SELECT method, amount, status, our_ref FROM job_payments "
                                 "WHERE invoice_id = ? ORDER BY rowid",
                                 {sold.id});
    ASSERT_EQ(rows.rowCount(), 3);
    EXPECT_EQ(rows.value(0, u"method").toText(), "CASH") << "the part by hand is written before the card starts";
    EXPECT_DOUBLE_EQ(rows.value(0, u"amount").toReal(), 15);
    EXPECT_EQ(rows.value(0, u"status").toText(), "confirmed");
    EXPECT_EQ(rows.value(1, u"status").toText(), "failed");
    EXPECT_FALSE(rows.value(1, u"our_ref").toText().endsWith(QLatin1String("-1")));
    EXPECT_EQ(rows.value(2, u"method").toText(), "CARD");
    EXPECT_DOUBLE_EQ(rows.value(2, u"amount").toReal(), 25);
    EXPECT_EQ(rows.value(2, u"status").toText(), "confirmed");
    EXPECT_TRUE(rows.value(2, u"our_ref").toText().endsWith(QLatin1String("-1")))
        << "the retry is attempt 1: " << rows.value(1, u"our_ref").toText().toStdString() << " then "
        << rows.value(2, u"our_ref").toText().toStdString();
    EXPECT_EQ(query("SELECT status FROM invoices WHERE id = ?", {sold.id}).at(0, 0).toText(), "paid");
    EXPECT_EQ(quantityOf("cyl"), stockAfterSale) << "collecting takes no stock a second time";
    EXPECT_EQ(toast(), translateArgs(QStringLiteral("pos.sale_completed"), {sold.number}));
}

// A second collect of the same sale while the first is still starting its card payment is
// refused: it would start a second payment on the terminal for the same money.
TEST_F(PosCardRoadTest, ASecondCollectWhileTheCardStartsIsRefused) {
    const PosSaleResult sold = sentSale();
    collectChoice = CollectChoice{40, std::nullopt, std::nullopt};
    PosHistoryActionsDeps hd;
    hd.invoices = invoices.get();
    hd.inventory = stock.get();
    hd.cart = cart.get();
    const PosHistoryActions actions(hd);
    const Invoice document = *await(invoices->getInvoice(sold.id));
    std::optional<QCoro::Task<void>> second;
    PaymentFlowUi ui = PaymentFlowUi::instance();
    const auto answer = ui.collectSheet;
    ui.collectSheet = [&](QWidget* w, CollectSheetRequest r) -> QCoro::Task<std::optional<CollectChoice>> {
        // The next turn of the event loop comes while the card payment is being started.
        if (collectRequests.empty())
            QTimer::singleShot(0, window.get(),
                               [&] { second = actions.run(window.get(), QStringLiteral("collect"), document); });
        QCoro::Task<std::optional<CollectChoice>> asking = answer(w, r);
        co_return co_await std::move(asking);
    };
    PaymentFlowUi::setInstance(ui);
    await(actions.run(window.get(), QStringLiteral("collect"), document));
    EXPECT_TRUE(waitUntil([] { return !TerminalState::instance().running(); }));
    ASSERT_TRUE(second.has_value()) << "the second collect was tried while the first ran";
    await(std::move(*second));
    EXPECT_EQ(collectRequests.size(), 1u) << "only the first collect asked how to pay";
    EXPECT_EQ(query("SELECT COUNT(*) FROM job_payments WHERE invoice_id = ? AND method = 'CARD'", {sold.id})
                  .at(0, 0)
                  .toInteger(),
              1);
    EXPECT_EQ(query("SELECT status FROM invoices WHERE id = ?", {sold.id}).at(0, 0).toText(), "paid");
}

// "Try again" on the outcome sheet of a collection from the history starts the next card
// attempt only while no other action holds the sale: a check or drop started meanwhile from
// the history keeps it, and a second payment for the same money would race that action.
TEST_F(PosCardRoadTest, ARetryFromTheHistoryStartsNoPaymentWhileAnotherActionHoldsTheSale) {
    struct Case {
        const char* name;
        bool otherActionRuns;
        qsizetype charges;   // authorizations the terminal saw
        const char* status;  // the sale's status at the end
    };
    const Case cases[] = {
        {"nothing else runs", false, 2, "paid"},
        {"another action holds the sale", true, 1, "sent"},
    };
    PaymentFlowUi ui = PaymentFlowUi::instance();
    const auto answer = ui.outcomeSheet;
    QString heldBy;
    ui.outcomeSheet = [&](QWidget* w, OutcomeSheetRequest r) -> QCoro::Task<std::optional<PaymentOutcomeResult>> {
        if (!heldBy.isEmpty()) posActionsInFlight().insert(heldBy);
        QCoro::Task<std::optional<PaymentOutcomeResult>> asking = answer(w, r);
        co_return co_await std::move(asking);
    };
    PaymentFlowUi::setInstance(ui);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PosSaleResult sold = sentSale();
        const qsizetype before = sim.framesOf(0x06, 0x01).size();
        decline();
        collectChoice = CollectChoice{40, std::nullopt, std::nullopt};
        outcomes = {retry()};
        progressShown = 0;
        onProgress = [this] {
            if (progressShown == 2) sim.setScript(zvtsim::Script{});
        };
        heldBy = c.otherActionRuns ? sold.id : QString();
        collectFromHistory(sold.id);

        EXPECT_EQ(sim.framesOf(0x06, 0x01).size(), before + c.charges);
        EXPECT_EQ(query("SELECT status FROM invoices WHERE id = ?", {sold.id}).at(0, 0).toText(),
                  QLatin1String(c.status));
        EXPECT_EQ(query("SELECT COUNT(*) FROM job_payments WHERE invoice_id = ? AND status = 'pending'", {sold.id})
                      .at(0, 0)
                      .toInteger(),
                  0);
        EXPECT_EQ(posActionsInFlight().contains(sold.id), c.otherActionRuns)
            << "the other action's hold on the sale is left to it";
        posActionsInFlight().remove(sold.id);
    }
}

// A write after the card's answer that fails ends the collection with its toast and a fresh
// list, whether the card was approved or the outcome sheet answered a decline.
TEST_F(PosCardRoadTest, CollectingFromTheHistoryShowsAWriteThatFailsAfterTheCard) {
    exec("CREATE TRIGGER refuse_paid BEFORE UPDATE OF status ON invoices WHEN NEW.status = 'paid' "
         "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
    struct Case {
        const char* name;
        bool declined;
        std::optional<PaymentOutcomeResult> outcome;
    };
    const Case cases[] = {
        {"approved", false, std::nullopt},
        {"declined, then taken by hand", true, manual(40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PosSaleResult sold = sentSale();
        sim.setScript(zvtsim::Script{});
        if (c.declined) decline();
        collectChoice = CollectChoice{40, std::nullopt, std::nullopt};
        outcomes = {c.outcome};
        refreshes = 0;
        ASSERT_NO_THROW(collectFromHistory(sold.id));
        EXPECT_EQ(toast(), translate(QStringLiteral("pos.action_failed")));
        EXPECT_GE(refreshes, 1);
        EXPECT_EQ(query("SELECT status FROM invoices WHERE id = ?", {sold.id}).at(0, 0).toText(), "sent");
    }
}

// The terminal goes silent halfway: nobody knows whether the card was charged, so a sheet
// closed without a choice leaves the sale open for the check later.
TEST_F(PosCardRoadTest, CollectingWhenTheCardsFateIsUnknownAndNoAnswerComesLeavesTheSaleOpen) {
    const PosSaleResult sold = sentSale();
    zvtsim::Script script;
    script.outcome = zvtsim::Outcome::drop;
    sim.setScript(script);
    collectChoice = CollectChoice{40, std::nullopt, std::nullopt};
    outcomes = {std::nullopt};
    collectFromHistory(sold.id);

    ASSERT_EQ(outcomeRequests.size(), 1u);
    EXPECT_TRUE(outcomeRequests[0].isPending);
    EXPECT_EQ(query("SELECT status FROM invoices WHERE id = ?", {sold.id}).at(0, 0).toText(), "sent");
    EXPECT_EQ(toast(), translateArgs(QStringLiteral("pos.pending_still_open"), {sold.number}));
}

}  // namespace
}  // namespace qw::paytest
