// A job's payment from the collect button to the money recorded, over the stand-in and the
// loopback card terminal: the sheets are answered by a script, everything else is the real
// road (job repository, payment rows, terminal session, verification, invoice).
#include "core/async.h"
#include "core/json.h"
#include "core/translations.h"
#include "payments/payments_fixture.h"

#include "core/log.h"
#include "features/documents/invoice_pdf.h"
#include "features/payment_collection/payment_flow_ui.h"
#include "features/payments/payment_inflight.h"
#include "features/payments/terminal/terminal_progress_sheet.h"
#include "payments/scripted_screens.h"
#include "payments/zvt_sim.h"
#include "platform/printing/escpos_sink.h"
#include "platform/printing/printer_config.h"
#include "platform/printing/printer_service.h"
#include "platform/printing/receipt_raster.h"
#include "ui/overlay_host.h"

#include <QTest>
#include <QWidget>
#include <deque>

namespace qw::paytest {
namespace {

// Adds the pieces of a job's road to the scripted base: its invoice, the call that starts
// collecting, and look-ups of what came of it. The scripted sheets and their recorded requests in
// s come from the base.
class PaymentRoadTest : public ScriptedRoadTest {
protected:
    void SetUp() override {
        ScriptedRoadTest::SetUp();
        // The window is made by the base set-up, which is why that runs first. As the parent it
        // also owns this widget.
        screen = new QWidget(window.get());
    }

    // The job's invoice on the device and on the backend.
    void invoice(const QString& id, double total, const char* status = "sent") {
        // Both copies get the same id and values, so device and backend agree before the road
        // changes the status.
        exec("INSERT INTO invoices (id, user_id, invoice_no, job_id, invoice_date, due_date, status, total) "
             "VALUES (?, ?, ?, 'j1', '2026-03-01', '2026-03-15', ?, ?)",
             {id, userId, QStringLiteral("INV-7"), QString::fromLatin1(status), total});
        serverInsert("invoices", Json{{"id", id.toStdString()},
                                      {"user_id", userId.toStdString()},
                                      {"invoice_no", "INV-7"},
                                      {"job_id", "j1"},
                                      {"invoice_date", "2026-03-01"},
                                      {"due_date", "2026-03-15"},
                                      {"status", status},
                                      {"total", total}});
    }
    // The job must have been seeded already: the result of the look-up is dereferenced without a
    // check.
    Json jobMap(const QString& id) { return (*await(repo->getJob(id))).toMap(); }
    // Runs the road up to where it waits (for a card result or not at all).
    void collect(int attempt = 0, const QString& jobId = QStringLiteral("j1")) {
        // The callback counts how often the road reports that something was completed.
        await(PaymentCollection::collectForJob(screen, jobMap(jobId), *repo, PaymentOrigin::job, *payments, attempt,
                                               [this] { ++completions; }));
    }
    SqlResult cardRows() {
        // Rows made at the same moment fall back to the order of insertion, so that row 0 is the
        // first attempt and row 1 its retry.
        return query("SELECT * FROM job_payments WHERE job_id = 'j1' AND method = 'CARD' ORDER BY created_at, rowid");
    }
    // Waits until at least n outcome sheets have been asked for and gives false if that does not
    // happen in time. Callers assert on it before they index into the requests.
    bool outcomeShown(size_t n = 1) {
        return waitUntil([&] { return s.outcomeRequests.size() >= n; });
    }

    // The scripted answer to an outcome sheet on which the user says that the amount was paid in
    // another way.
    static PaymentOutcomeResult manual(double amount, PaymentMethod method) {
        PaymentOutcomeResult r;
        r.action = PaymentOutcomeAction::recordedManually;
        r.amount = amount;
        r.method = method;
        return r;
    }

    // Becomes null by itself when the window deletes the widget, unlike a plain pointer.
    QPointer<QWidget> screen;
    int completions = 0;
};

// Follows a split payment through to the end: 70 by card and 30 in cash on a job of 100, with an
// invoice of the same total. Both parts together must close the job and settle the invoice.
TEST_F(PaymentRoadTest, CardWithTheRestInCashEndsPaidDoneAndTheInvoiceMarkedPaid) {
    useTerminal();
    job("j1", Json{{"status", "PENDING"}, {"price", 100.0}});
    invoice("inv1", 100.0);
    // The card part, the rest, and how the rest is paid.
    s.choices.push_back(CollectChoice{70, 30, PaymentMethod::cash});
    // When the card part starts, the cash part is already confirmed.
    QString cashAtCardStart;
    // Runs when the progress sheet is shown, which is while the card payment is under way. Reading
    // the cash row at that moment is what proves the order of the two parts.
    s.onProgress = [&] {
        cashAtCardStart = query("SELECT status FROM job_payments WHERE job_id = 'j1' AND method = 'CASH'")
                              .value(0, u"status")
                              .toText();
    };
    collect();
    EXPECT_EQ(jobStatus("j1"), "ACTIVE") << "a waiting job moves to work before collecting";
    ASSERT_EQ(s.collectRequests.size(), 1u);
    // Nothing has been paid yet, so the sheet is offered the full price.
    EXPECT_DOUBLE_EQ(s.collectRequests[0].remaining, 100);
    EXPECT_FALSE(s.collectRequests[0].blockReason);
    EXPECT_EQ(cashAtCardStart, "confirmed");
    EXPECT_EQ(s.progressShown, 1);
    ASSERT_TRUE(outcomeShown());
    const OutcomeSheetRequest& shown = s.outcomeRequests[0];
    EXPECT_TRUE(shown.succeeded);
    EXPECT_TRUE(shown.isTerminal);
    // The total paid is the 30 in cash plus the 70 by card, while the attempt covers the card part
    // alone.
    EXPECT_DOUBLE_EQ(shown.paid, 100);
    EXPECT_DOUBLE_EQ(shown.attempt, 70);
    EXPECT_TRUE(shown.invoiceExists);
    EXPECT_FALSE(shown.jobNotClosed);
    // The success page is closed; the invoice is offered and marked paid.
    ASSERT_TRUE(waitUntil([&] { return s.events.contains("ok: " + translate("invoices.marked_paid")); }));
    const SqlResult card = cardRows();
    ASSERT_EQ(card.rowCount(), 1);
    EXPECT_EQ(card.value(0, u"status").toText(), "confirmed");
    EXPECT_EQ(card.value(0, u"provider").toText(), "terminal_zvt");
    EXPECT_EQ(card.value(0, u"provider_ref").toText(), "4711");
    EXPECT_EQ(jobStatus("j1"), "DONE");
    EXPECT_FALSE(prefs->contains(kPaymentInflightKey)) << "the marker goes with the result";
    EXPECT_FALSE(openTerminalProgressForTest()) << "the progress sheet closes with the result";
    // The invoice names CARD as its method although 30 of the 100 came in cash.
    const SqlResult inv = query("SELECT status, payment_method, paid_date FROM invoices WHERE id = 'inv1'");
    EXPECT_EQ(inv.value(0, u"status").toText(), "paid");
    EXPECT_EQ(inv.value(0, u"payment_method").toText(), "CARD");
    EXPECT_FALSE(inv.value(0, u"paid_date").toText().isEmpty());
    const SqlResult h = query("SELECT * FROM invoice_history WHERE invoice_id = 'inv1' AND type = 'status_change'");
    // Exactly one entry: the change from sent to paid must be written to the history once.
    ASSERT_EQ(h.rowCount(), 1);
    EXPECT_EQ(h.value(0, u"old_status").toText(), "sent");
    EXPECT_EQ(h.value(0, u"new_status").toText(), "paid");
    EXPECT_EQ(Json::parse(h.value(0, u"details").toText().toStdString()),
              (Json{{"payment_method", "CARD"}, {"source", "payment_collected"}}));
    // Marking the invoice paid is asked last, after the success page, and the question names the
    // invoice number.
    ASSERT_FALSE(s.questions.empty());
    EXPECT_EQ(s.questions.back().message,
              translateArgs(QStringLiteral("payments.mark_invoice_paid_confirm"), {"INV-7"}));
    // Just a lower bound, since the road may report completion at more than one step.
    EXPECT_GE(completions, 1);
}

// A job's terminal payment has no sale receipt: once confirmed, its slip prints alone on the
// receipt printer, once. Without a printer nobody is told, and the slip stays kept.
TEST_F(PaymentRoadTest, AConfirmedTerminalPaymentPrintsItsCardSlipAloneOnce) {
    TerminalConfig c;
    c.host = QStringLiteral("127.0.0.1");
    c.port = sim.port();
    // The slip is to come from the app's receipt printer in this test, so printing it on the
    // terminal is turned off.
    c.receiptOnDevice = false;
    await(saveTerminalConfig(c));
    // The service is one shared instance. It is reset here and again at the end so that no printer
    // state passes between tests.
    PrinterService::resetInstance();
    const QStringList slip{"  CARD PAYMENT", "Total EUR 12,50", "   APPROVED"};
    // The same slip rendered on its own gives the height that the printed image has to match
    // further down.
    const std::optional<RasterBitmap> slipAlone = ReceiptRaster::render(
        await(InvoicePdf::buildCardSlip(slip, SettingsService::instance().invoiceSettings())), 576);
    ASSERT_TRUE(slipAlone);
    struct Case {
        const char* name;
        const char* jobId;
        zvtsim::Outcome outcome;
        bool printerSetUp;
        // Expected number of paper cuts; a printed slip ends in one cut, so this counts print
        // jobs.
        int prints;
        // Expected log lines about a slip that could not be printed. A declined payment expects
        // none, since there is no slip to print for it.
        int notPrintedLogs;
    } cases[] = {
        {"approved", "ja", zvtsim::Outcome::approve, true, 1, 0},
        {"declined", "jb", zvtsim::Outcome::declineAbort, true, 0, 0},
        {"no receipt printer", "jc", zvtsim::Outcome::approve, false, 0, 1},
    };
    // The recorded outcomes pile up over the cases, so each case waits for one more than the case
    // before.
    size_t outcomes = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        testing::EscPosSink printer;
        printer.script({{QByteArray::fromHex("12")}, {QByteArray::fromHex("12")}});
        // The setting outlasts a case, so the one without a printer has to remove what the earlier
        // cases stored.
        if (k.printerSetUp)
            prefs->setValue(printer_keys::slotKey(PrinterRole::fis),
                            PrinterConfig::encode({PrinterTransport::ag, printer.address(), printer.address(),
                                                   PrinterProfile::defaults(), std::nullopt}));
        else
            prefs->remove(printer_keys::slotKey(PrinterRole::fis));
        zvtsim::Script script;
        script.outcome = k.outcome;
        sim.setScript(script);
        QStringList logged;
        // The sink writes to logged by reference, and logged ends with this pass of the loop,
        // hence the reset further down.
        log::setSink([&](const QString& l) { logged << l; });
        const QString jobId = QString::fromLatin1(k.jobId);
        job(jobId, Json{{"status", "ACTIVE"}, {"price", 12.5}});
        s.choices.push_back(CollectChoice{12.5, std::nullopt, std::nullopt});
        collect(0, jobId);
        ASSERT_TRUE(outcomeShown(++outcomes));
        if (k.prints > 0) {
            EXPECT_TRUE(waitUntil([&] { return printer.commands("cut").size() >= k.prints; }, 5000));
        }
        if (k.notPrintedLogs > 0) {
            EXPECT_TRUE(waitUntil([&] { return !logged.filter("[PaymentFlow] card slip not printed").isEmpty(); }));
        }
        // The wait above ends at the first cut. This extra time lets an unwanted second slip
        // arrive, or a first one in the cases that expect none, before the cuts are counted.
        QTest::qWait(300);
        log::setSink({});
        EXPECT_EQ(printer.commands("cut").size(), k.prints);
        EXPECT_EQ(logged.filter("[PaymentFlow] card slip not printed").size(), k.notPrintedLogs);
        if (k.prints > 0) {
            // Content beyond the slip itself, such as a receipt above it, would make the image
            // taller.
            EXPECT_EQ(printer.printedImage().height(), slipAlone->rows) << "the slip and nothing else";
        }
        // The road makes up the reference itself, so it is read back from the payment row to look
        // up the kept slip.
        const QString ref = query("SELECT our_ref FROM job_payments WHERE job_id = ? AND method = 'CARD'", {jobId})
                                .value(0, u"our_ref")
                                .toText();
        if (k.outcome == zvtsim::Outcome::approve) {
            EXPECT_EQ(await(payments->cardSlip(ref)), slip) << "kept whether printed or not";
        }
    }
    PrinterService::resetInstance();
}

// A terminal payment whose result came too late for its road stays pending until a pending
// check finds the terminal's record of it: a job's slip then prints alone, once even when two
// checks confirm it together; a counter sale's slip waits for the sale's receipt.
TEST_F(PaymentRoadTest, ATerminalPaymentConfirmedLaterPrintsItsCardSlipAloneOnce) {
    useTerminal();
    PrinterService::resetInstance();
    const QStringList slip{"  CARD PAYMENT", "Total EUR 12,50", "   APPROVED"};
    const std::optional<RasterBitmap> slipAlone = ReceiptRaster::render(
        await(InvoicePdf::buildCardSlip(slip, SettingsService::instance().invoiceSettings())), 576);
    ASSERT_TRUE(slipAlone);
    // Who runs the pending check: the collect road before it opens its sheet, one job page, or two
    // pages of the same job together.
    enum class Road { collect, jobPage, twoPages };
    struct Case {
        const char* name;
        const char* jobId;
        // Such a payment belongs to a document instead of a job, and that is what must keep its
        // slip from printing alone.
        bool counterSale;
        Road road;
        int prints;
    } cases[] = {
        {"the collect road's pending check", "la", false, Road::collect, 1},
        {"the job page's pending check", "lb", false, Road::jobPage, 1},
        {"two pages checking at once", "lc", false, Road::twoPages, 1},
        {"a counter sale's payment", "ld", true, Road::jobPage, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        testing::EscPosSink printer;
        printer.script({{QByteArray::fromHex("12")}, {QByteArray::fromHex("12")}, {QByteArray::fromHex("12")}});
        prefs->setValue(printer_keys::slotKey(PrinterRole::fis),
                        PrinterConfig::encode({PrinterTransport::ag, printer.address(), printer.address(),
                                               PrinterProfile::defaults(), std::nullopt}));
        const QString jobId = QString::fromLatin1(k.jobId);
        // This reference ties three things together: the pending row, the slip kept for it and the
        // terminal's remembered result. The check can confirm the row only if they agree on it.
        const QString ref = QStringLiteral("qw-late-") + jobId;
        const QString paymentId = QStringLiteral("p-") + jobId;
        job(jobId, Json{{"status", "ACTIVE"}, {"price", 12.5}});
        // The owner is one or the other: for "la" the job id is set and the invoice is null; for
        // "ld" the job id is empty and the invoice is "doc-ld".
        paymentRow(paymentId, Json{{"job_id", k.counterSale ? "" : k.jobId},
                                   {"invoice_id", k.counterSale ? Json("doc-" + std::string(k.jobId)) : Json()},
                                   {"status", "pending"},
                                   {"method", "CARD"},
                                   {"provider", "terminal_zvt"},
                                   {"our_ref", ref.toStdString()},
                                   {"amount", 12.5}});
        await(payments->keepCardSlip(ref, slip));
        // Plays the approval that arrived late. Amounts here are in minor units, so 1250 stands
        // for the row's 12.5, and the amount requested equals the amount approved.
        RememberedTerminalResult approved;
        approved.result.result.kind = ZvtSonucTuru::basarili;
        approved.result.amount = 1250;
        approved.result.traceNumber = 91;
        approved.requestedMinor = 1250;
        TerminalState::instance().remember(ref, approved);
        std::vector<CollectButton*> pages;
        if (k.road != Road::collect) pages.push_back(collectButton(jobId));
        if (k.road == Road::twoPages) pages.push_back(collectButton(jobId));
        // Started without waiting for it; the loop watches the payment's status instead, which
        // works the same for all three roads.
        if (k.road == Road::collect)
            detach(PaymentCollection::collectForJob(screen, jobMap(jobId), *repo, PaymentOrigin::job, *payments),
                   nullptr, QStringLiteral("[test]"));
        // Neither check is awaited before the next one starts, so with two pages both are under
        // way at once and both can find the approved result.
        for (CollectButton* page : pages) detach(page->checkLink(), nullptr, QStringLiteral("[test]"));
        ASSERT_TRUE(waitUntil([&] { return statusOf(paymentId) == "confirmed"; }));
        if (k.prints > 0) {
            EXPECT_TRUE(waitUntil([&] { return printer.commands("cut").size() >= k.prints; }, 5000));
        }
        // Gives a second print from the other page, or a print for the counter sale, time to show
        // up before the cuts are counted.
        QTest::qWait(300);
        EXPECT_EQ(printer.commands("cut").size(), k.prints);
        if (k.prints > 0) {
            EXPECT_EQ(printer.printedImage().height(), slipAlone->rows) << "the slip and nothing else";
        }
        for (CollectButton* page : pages) drop(page);
    }
    PrinterService::resetInstance();
}

// After the terminal declines, the outcome sheet is answered with a transfer of the same amount.
// The failed card row stays as a record, and the transfer alone closes the job.
TEST_F(PaymentRoadTest, ADeclineThenPaidAnotherWayClosesTheJob) {
    useTerminal();
    zvtsim::Script script;
    script.outcome = zvtsim::Outcome::declineAbort;
    sim.setScript(script);
    job("j1", Json{{"status", "ACTIVE"}, {"price", 70.0}});
    s.choices.push_back(CollectChoice{70, std::nullopt, std::nullopt});
    s.outcomes.push_back(manual(70, PaymentMethod::transfer));
    collect();
    ASSERT_TRUE(outcomeShown());
    const OutcomeSheetRequest& shown = s.outcomeRequests[0];
    // A decline is a definite answer from a terminal that was reached, so the sheet shows a
    // failure and neither a pending payment nor an unreachable terminal.
    EXPECT_FALSE(shown.succeeded);
    EXPECT_FALSE(shown.isPending);
    EXPECT_TRUE(shown.isTerminal);
    EXPECT_FALSE(shown.terminalUnreachable);
    EXPECT_EQ(OutcomePresentation::forRequest(shown).titleKey, "payments.outcome_failed_title");
    EXPECT_TRUE(shown.errorText || shown.errorKey) << "the terminal's reason is shown";
    ASSERT_TRUE(waitUntil([&] { return jobStatus("j1") == "DONE"; }));
    EXPECT_EQ(cardRows().value(0, u"status").toText(), "failed");
    const SqlResult transfer = query("SELECT * FROM job_payments WHERE job_id = 'j1' AND method = 'TRANSFER'");
    // One confirmed row of 70 covers the price of 70, which is why the job could go to DONE.
    ASSERT_EQ(transfer.rowCount(), 1);
    EXPECT_EQ(transfer.value(0, u"status").toText(), "confirmed");
    EXPECT_DOUBLE_EQ(transfer.value(0, u"amount").toReal(), 70);
}

// When the connection drops, nobody knows whether the card was charged, so the payment must stay
// pending and a retry must warn about paying twice.
TEST_F(PaymentRoadTest, ADroppedConnectionIsPendingAndTheRetryIsAttemptOneWithoutTheInvoiceQuestion) {
    useTerminal();
    zvtsim::Script script;
    script.outcome = zvtsim::Outcome::drop;
    sim.setScript(script);
    job("j1", Json{{"status", "ACTIVE"}, {"price", 100.0}});
    invoice("inv1", 120.0);  // differs from the job: asked on the first try only
    // One choice for the first collection and one for the retry, which opens the collect sheet
    // again.
    s.choices.push_back(CollectChoice{100, std::nullopt, std::nullopt});
    s.choices.push_back(CollectChoice{100, std::nullopt, std::nullopt});
    PaymentOutcomeResult retry;
    retry.action = PaymentOutcomeAction::retry;
    s.outcomes.push_back(retry);
    // The retry goes on as soon as the first outcome is answered: the terminal must approve by then.
    s.onOutcome = [this](const OutcomeSheetRequest&) { sim.setScript(zvtsim::Script{}); };
    collect();
    // Counted before the retry and again after it, so that a question asked a second time would
    // show as 2.
    EXPECT_EQ(s.events.filter("invoice differs").size(), 1);
    ASSERT_TRUE(outcomeShown());
    const OutcomeSheetRequest& shown = s.outcomeRequests[0];
    EXPECT_TRUE(shown.isPending);
    EXPECT_TRUE(shown.isTerminal);
    const OutcomePresentation look = OutcomePresentation::forRequest(shown);
    EXPECT_EQ(look.titleKey, "payments.pending_check");
    EXPECT_EQ(look.bodyKey, "terminal.unverified_body");
    // The retry: the dropped row is still pending, so the double charge is asked about first.
    ASSERT_TRUE(outcomeShown(2));
    EXPECT_EQ(s.events.filter("invoice differs").size(), 1) << "no invoice question on a retry";
    // Asked by the retry, and again when the collection starts over (both still see the pending row).
    ASSERT_EQ(s.questions.size(), 2u);
    // Both questions have to be confirmed before the second charge starts; their button labels
    // tell them apart.
    EXPECT_EQ(s.questions[0].message, translate("payments.retry_double_charge"));
    EXPECT_EQ(s.questions[0].confirmLabel, translate("payments.retry"));
    EXPECT_EQ(s.questions[1].confirmLabel, translate("payments.collect_button"));
    // The retry adds a row and does not reuse the first. That one stays pending, because its own
    // result is still unknown even though the retry was paid.
    const SqlResult card = cardRows();
    ASSERT_EQ(card.rowCount(), 2);
    EXPECT_EQ(card.value(0, u"status").toText(), "pending");
    // The attempt number is the end of the reference: the first try has no "-1" and the retry
    // does, so the two charges can be told apart.
    EXPECT_FALSE(card.value(0, u"our_ref").toText().endsWith("-1"));
    EXPECT_TRUE(card.value(1, u"our_ref").toText().endsWith("-1"));
    EXPECT_EQ(card.value(1, u"status").toText(), "confirmed");
    EXPECT_TRUE(s.outcomeRequests[1].succeeded);
}

// The terminal is reached over the local network, so neither the backend nor its key may be needed
// to take the money and close the job.
TEST_F(PaymentRoadTest, WithTheBackendUnreachableAndNoKeyATerminalPaymentStillStartsAndSettles) {
    useTerminal();
    job("j1", Json{{"status", "ACTIVE"}, {"price", 40.0}});
    state = ConnectivityState::offline;
    // Being offline is what the app believes; the fault makes the backend itself answer 503 as
    // well, until it is cleared at the end of the test.
    dev::Fault down;
    down.status = 503;
    down.times = -1;
    server->injectFault(down);
    // Checked up front, because a key left over from elsewhere would make the rest of the test
    // prove nothing.
    ASSERT_FALSE(await(PaymentGate::instance().affiliateKey())) << "no key is known";
    s.choices.push_back(CollectChoice{40, std::nullopt, std::nullopt});
    collect();
    EXPECT_FALSE(s.events.contains("error: " + translate("common.error")));
    ASSERT_TRUE(outcomeShown());
    EXPECT_TRUE(s.outcomeRequests[0].succeeded);
    // Confirmed on the terminal's answer alone, since the backend could not have verified it.
    EXPECT_EQ(cardRows().value(0, u"status").toText(), "confirmed");
    EXPECT_EQ(jobStatus("j1"), "DONE");
    server->clearFaults();
}

// Goes through the ways in which collecting ends without a card payment being started, and checks
// the last thing the user sees in each.
TEST_F(PaymentRoadTest, HowTheRoadStopsBeforeTheCard) {
    struct Case {
        const char* name;
        Json job;
        // Extra set-up that runs after the job is made and before collecting starts; left empty
        // where none is needed.
        std::function<void(PaymentRoadTest&)> arrange;
        // Without a choice the collect sheet has no scripted answer, which counts as dismissing
        // it.
        std::optional<CollectChoice> choice;
        QString lastEvent;
    };
    const Case cases[] = {
        {"lower-case pending, paid by hand in full",
         Json{{"status", "pending"}, {"price", 50.0}},
         {},
         CollectChoice{0, 50, PaymentMethod::cash},
         "ok: " + translate("payments.recorded")},
        {"paid by hand, part only",
         Json{{"status", "ACTIVE"}, {"price", 50.0}},
         {},
         CollectChoice{0, 20, PaymentMethod::cash},
         "ok: " + translate("payments.recorded")},
        {"the sheet is dismissed",
         Json{{"status", "ACTIVE"}, {"price", 50.0}},
         {},
         std::nullopt,
         QStringLiteral("collect sheet: 50")},
        {"a pending row paid the job meanwhile", Json{{"status", "ACTIVE"}, {"price", 50.0}},
         [](PaymentRoadTest& t) {
             // Has to match the id that the loop builds from the position of the case, here the
             // fourth. Moving the case means changing this id too.
             t.paymentRow("p0", Json{{"job_id", "k4"},
                                     {"status", "pending"},
                                     {"method", "CARD"},
                                     {"provider", "terminal_zvt"},
                                     {"our_ref", "qw-j1-1"},
                                     {"amount", 50.0}});
             // The terminal's own record of that attempt: approved.
             RememberedTerminalResult approved;
             // The approved 5000 in minor units is the full price of 50.0. The check before the
             // sheet therefore finds the job paid, and no choice is needed.
             approved.result.result.kind = ZvtSonucTuru::basarili;
             approved.result.amount = 5000;
             approved.result.traceNumber = 77;
             approved.requestedMinor = 5000;
             TerminalState::instance().remember(QStringLiteral("qw-j1-1"), approved);
         },
         std::nullopt, "ok: " + translate("payments.sumup_succeeded")},
    };
    useTerminal();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("k%1").arg(++n);
        // Starts with fresh screens so that the last event and the progress count belong to this
        // case alone.
        s = ScriptedScreens{};
        job(id, c.job);
        if (c.arrange) c.arrange(*this);
        if (c.choice) s.choices.push_back(*c.choice);
        collect(0, id);
        ASSERT_FALSE(s.events.isEmpty());
        EXPECT_EQ(s.events.back(), c.lastEvent) << s.events.join(" | ").toStdString();
        // None of these roads gets as far as the terminal.
        EXPECT_EQ(s.progressShown, 0);
    }
    // In k1 the 50 in cash cover the price of 50, and the lower-case status did not get in the
    // way. In k2 the 20 leave 30 open, so the job stays in work.
    EXPECT_EQ(jobStatus("k1"), "DONE");
    EXPECT_EQ(jobStatus("k2"), "ACTIVE");
    EXPECT_EQ(jobStatus("k4"), "DONE") << "the pending row that paid it closed it";
}

}  // namespace
}  // namespace qw::paytest
