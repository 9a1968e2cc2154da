// The payment block of a job's page over the stand-in and the loopback card terminal: what its
// panel and button show for each kind of job, its actions on pending payments, and a job's
// payment taken from the job page itself.
#include "core/invoice_settings.h"
#include "core/translations.h"
#include "payments/payments_fixture.h"
#include "payments/scripted_screens.h"
#include "payments/zvt_sim.h"

#include "features/jobs/job_detail_screen.h"
#include "features/payment_collection/collect_button.h"
#include "features/payment_collection/payment_collection.h"
#include "features/payments/payment_sheet_parts.h"
#include "settings/settings_service.h"
#include "ui/app_button.h"
#include "ui/display/app_text.h"
#include "ui/overlay_host.h"
#include "ui/style/payment_palette.h"

#include <QTest>
#include <QVBoxLayout>

namespace qw::paytest {
namespace {

// Amounts go through the live invoice settings, so the expected texts follow whatever money format
// the service is set to instead of a fixed one.
QString money(double amount) { return SettingsService::instance().invoiceSettings().formatMoney(amount); }
// Puts one formatted amount into one translated text. The panel's line is built from such parts,
// for example the collected part with 60 and the remaining part with 40.
QString part(const char* key, double amount) { return translateArgs(QString::fromLatin1(key), {money(amount)}); }
// The separator has two spaces on each side of the dot. The panel's text is compared as a whole
// string, so it must match to the character.
QString joined(const QStringList& parts) { return parts.join(QStringLiteral("  ·  ")); }

// Fixture for the payment block on its own. The tests write jobs, payments and terminal settings
// first and mount the block afterwards, then read its widgets and state, the database rows, and
// what the scripted screens recorded in s.
class CollectButtonTest : public ScriptedRoadTest {
protected:
    // The base set-up has to run first, because window is used right after it.
    void SetUp() override {
        ScriptedRoadTest::SetUp();
        window->show();
    }
    // Adds an invoice for a job with fixed dates and a fixed total of 100. The invoice number is
    // made from the id, so different ids also give different numbers.
    void invoice(const QString& id, const QString& jobId, const char* status) {
        exec("INSERT INTO invoices (id, user_id, invoice_no, job_id, invoice_date, due_date, status, total) "
             "VALUES (?, ?, ?, ?, '2026-03-01', '2026-03-15', ?, 100)",
             {id, userId, QStringLiteral("INV-") + id, jobId, QString::fromLatin1(status)});
    }
    // The block's change callback only counts into changes. It captures the fixture, so a mounted
    // block must be dropped before the test ends.
    CollectButton* mount(const QString& jobId) {
        return collectButton(jobId, [this] { ++changes; });
    }
    // Waits for the next refresh after `action` was started.
    void refreshedAfter(CollectButton* b, int before) {
        EXPECT_TRUE(waitUntil([&] { return b->refreshes() > before; }));
    }

    int changes = 0;
};

// Runs one table of jobs through the block. A job with no payments shows no panel, and the button
// appears only where something can still be collected and a card route exists.
TEST_F(CollectButtonTest, PanelAndButtonFollowTheSummaryStatusAndCardRoute) {
    struct Pay {
        double amount;
        const char* status;
    };
    // The flag shown concerns the whole block, while panel and button concern its two parts. The
    // tone, text and trailing icon are compared only when a panel is expected, so rows without one
    // leave them empty.
    struct Case {
        const char* name;
        const char* status;
        double price;
        double refunded;
        std::vector<Pay> payments;
        bool cardRoute;
        const char* invoiceStatus;  // nullptr: no invoice
        bool shown;
        bool panel;
        CollectPanelTone tone;
        QString text;
        QString trailing;
        bool button;
    };
    // What counts is collected less refunded against the price. With 110 collected of 100 and 5
    // refunded, 110 - 5 - 100 leaves 5 too much, shown as overcollected. With 10 refunded nothing
    // is left over. With 9.995 refunded the excess is 0.005, which still counts as paid. In both
    // paid rows the text keeps the full 110 and does not take off the refund.
    const std::vector<Case> cases = {
        {"cancelled without payments", "CANCEL", 100, 0, {}, true, nullptr, false, false, {}, {}, {}, false},
        {"done, nothing paid, no invoice", "DONE", 100, 0, {}, true, nullptr, false, false, {}, {}, {}, false},
        {"done with a sent invoice", "DONE", 100, 0, {}, true, "sent", true, false, {}, {}, {}, true},
        {"done with a paid invoice", "DONE", 100, 0, {}, true, "paid", false, false, {}, {}, {}, false},
        {"60 of 100",
         "ACTIVE",
         100,
         0,
         {{60, "confirmed"}},
         true,
         nullptr,
         true,
         true,
         CollectPanelTone::partial,
         joined({part("payments.collected_is", 60), part("payments.remaining_is", 40)}),
         "undo",
         true},
        {"60 of 100 without a card route",
         "ACTIVE",
         100,
         0,
         {{60, "confirmed"}},
         false,
         nullptr,
         true,
         true,
         CollectPanelTone::partial,
         joined({part("payments.collected_is", 60), part("payments.remaining_is", 40)}),
         "undo",
         false},
        {"only pending",
         "ACTIVE",
         100,
         0,
         {{30, "pending"}},
         true,
         nullptr,
         true,
         true,
         CollectPanelTone::verifying,
         part("payments.verifying_is", 30),
         "cancel",
         true},
        {"110 of 100, 5 refunded",
         "DONE",
         100,
         5,
         {{110, "confirmed"}},
         true,
         nullptr,
         true,
         true,
         CollectPanelTone::overcollected,
         joined({part("payments.collected_is", 110), part("payments.overcollected_is", 5)}),
         "undo",
         false},
        {"110 of 100, 10 refunded",
         "DONE",
         100,
         10,
         {{110, "confirmed"}},
         true,
         nullptr,
         true,
         true,
         CollectPanelTone::paid,
         part("payments.collected_is", 110),
         "undo",
         false},
        {"exactly half a unit over",
         "DONE",
         100,
         9.995,
         {{110, "confirmed"}},
         true,
         nullptr,
         true,
         true,
         CollectPanelTone::paid,
         part("payments.collected_is", 110),
         "undo",
         false},
    };
    // Numbers the jobs so that each case has its own and the payments of earlier cases do not add
    // to its sums.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The terminal settings outlive a case, so a case without a card route has to remove them
        // explicitly.
        if (c.cardRoute)
            useTerminal();
        else
            await(removeTerminalConfig());
        const QString jobId = QStringLiteral("job%1").arg(++n);
        job(jobId, Json{{"status", c.status}, {"price", c.price}, {"refunded_amount", c.refunded}});
        int i = 0;
        // The payment id starts with the job id, as in job5-p1, which keeps ids unique across the
        // whole table.
        for (const Pay& p : c.payments)
            paymentRow(jobId + QStringLiteral("-p%1").arg(++i),
                       Json{{"job_id", jobId.toStdString()}, {"amount", p.amount}, {"status", p.status}});
        if (c.invoiceStatus) invoice(jobId + QStringLiteral("-inv"), jobId, c.invoiceStatus);
        // Mounted only after the route, job, payments and invoice are in place, so the first state
        // it loads is already the one to check.
        CollectButton* b = mount(jobId);
        EXPECT_EQ(b->isVisibleTo(window.get()), c.shown);
        // Visibility is asked relative to the block, not the window. A part's own state can then
        // be checked even when the whole block is hidden.
        EXPECT_EQ(b->panel()->isVisibleTo(b), c.panel);
        EXPECT_EQ(b->button()->isVisibleTo(b), c.button);
        if (c.button) {
            EXPECT_EQ(b->button()->label(), translate("payments.collect_button"));
        }
        if (c.panel) {
            // The tone is not read directly. It is recognised by the colour and icon that belong
            // to it.
            EXPECT_EQ(b->panelColor(), collectPanelColor(c.tone));
            EXPECT_EQ(b->panelIcon(), collectPanelIcon(c.tone));
            EXPECT_EQ(b->statusText()->text(), c.text);
            EXPECT_EQ(b->trailingIcon(), c.trailing);
        }
        // The block goes before the next case changes the terminal settings and adds rows.
        drop(b);
    }
    // The tones' own colours and icons.
    EXPECT_EQ(collectPanelColor(CollectPanelTone::overcollected), QColor(0xF5, 0x9E, 0x0B));
    // The loop takes its expected colours from the same functions as the palette, so a changed
    // palette would pass there. These written-out values are what would notice it.
    EXPECT_EQ(collectPanelColor(CollectPanelTone::verifying), QColor(0x06, 0xB6, 0xD4));
    EXPECT_EQ(collectPanelColor(CollectPanelTone::paid), QColor(0x10, 0xB9, 0x81));
    EXPECT_EQ(collectPanelIcon(CollectPanelTone::overcollected), "warning");
    EXPECT_EQ(collectPanelIcon(CollectPanelTone::paid), "check_circle");
}

// Drawn from given states: the re-attach button also waits while one of the block's own actions
// runs, and the 12 px under the panel go with the panel.
TEST_F(CollectButtonTest, TheReattachButtonWaitsForTheBlocksActionsAndThePanelGapGoesWithThePanel) {
    // Counts over all cases without being reset, which is why the loop compares the difference
    // made by a single click.
    int reattached = 0;
    CollectButtonInput in;
    in.jobId = QStringLiteral("j1");
    in.amount = 100;
    in.status = QStringLiteral("ACTIVE");
    in.reattach = [&] { ++reattached; };
    // Two separate flags can hold the button back: busy is the block's own state and reattachBusy
    // comes in from the host. Either one alone is enough to make it untappable.
    struct Case {
        const char* name;
        bool panel;
        bool busy;
        bool reattachBusy;
        bool tappable;
    };
    const Case cases[] = {
        {"no panel", false, false, false, true},
        {"under a panel", true, false, false, true},
        {"a panel action runs", true, true, false, false},
        {"the host re-attaches", false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        in.reattachBusy = c.reattachBusy;
        // A fixed state is handed over through the deps, so the block is drawn at once and no job
        // or payment rows are needed.
        CollectButtonDeps still;
        still.still = CollectButtonState{};
        still.still->canOffer = true;
        still.still->busy = c.busy;
        // The summary brings up the panel. Cases without one leave it unset, and the button is
        // then expected at the very top.
        if (c.panel) still.still->summary = JobPaymentSummary{100, 60, 0, 2};
        // The block has both a parent and a unique_ptr. The pointer deletes it at the end of each
        // pass, and Qt then takes it off the parent's child list, so it is not deleted twice.
        auto b = std::make_unique<CollectButton>(in, *payments, still, window.get());
        b->show();
        // Size and layout are settled by hand here, because the positions below are read without
        // going through the event loop.
        b->resize(400, b->sizeHint().height());
        b->layout()->activate();
        AppButton* button = b->button();
        // QRect::bottom() is the last row inside the rectangle, hence the + 1. A panel at 0 with a
        // height of 56 has its bottom at 55, which puts the button at 55 + 1 + 12 = 68.
        const int top = c.panel ? b->panel()->geometry().bottom() + 1 + 12 : 0;
        EXPECT_EQ(button->y(), top);
        EXPECT_EQ(b->height(), button->geometry().bottom() + 1 + 12);
        EXPECT_EQ(button->loading(), !c.tappable);
        const int before = reattached;
        // The click is sent in the loading cases too, where the counter has to stay as it was.
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        EXPECT_EQ(reattached - before, c.tappable ? 1 : 0);
    }
}

TEST_F(CollectButtonTest, TheLinkCheckChipNeedsAProviderToAsk) {
    job("j1", Json{{"status", "ACTIVE"}, {"price", 100.0}});
    // The row names no job and still counts for j1. A payment for another job has to give its
    // job_id, as the table test does.
    paymentRow("p1", Json{{"amount", 30.0}, {"status", "pending"}, {"provider", "sumup"}, {"provider_ref", "LNK"}});
    CollectButton* b = mount("j1");
    // The link is recognised from the row alone, so code and payment id are known even while no
    // chip is offered.
    EXPECT_EQ(b->state().pendingLinkCode, QStringLiteral("LNK"));
    EXPECT_EQ(b->state().pendingLinkPayment, QStringLiteral("p1"));
    EXPECT_FALSE(b->linkChip()) << "no affiliate key and no terminal: nobody to ask";
    drop(b);

    useTerminal();
    b = mount("j1");
    // The chip may appear later than mount() returns, so it is waited for.
    EXPECT_TRUE(waitUntil([b] { return b->linkChip() != nullptr; })) << "a usable terminal can be asked";
    drop(b);
}

// One tap on the panel settles both pending payments after a single question. The provider is
// asked about each reference: qw-paid is found as successful and its payment is confirmed, while
// qw-unknown is not found and its payment is closed.
TEST_F(CollectButtonTest, CancellingAPendingPaymentTheProviderReportsPaidConfirmsIt) {
    useTerminal();
    job("j1", Json{{"status", "ACTIVE"}, {"price", 100.0}});
    paymentRow("p1", Json{{"amount", 40.0},
                          {"status", "pending"},
                          {"method", "CARD"},
                          {"provider", "sumup"},
                          {"our_ref", "qw-paid"}});
    paymentRow("p2", Json{{"amount", 20.0},
                          {"status", "pending"},
                          {"method", "CARD"},
                          {"provider", "sumup"},
                          {"our_ref", "qw-unknown"}});
    // Matched by our_ref. Its transaction code TX-9 is then expected as the provider_ref of p1.
    seedTransaction(Json{{"our_ref", "qw-paid"},
                         {"transaction_code", "TX-9"},
                         {"status", "SUCCESSFUL"},
                         {"amount", 40.0},
                         {"currency", "EUR"}});
    CollectButton* b = mount("j1");
    EXPECT_EQ(b->trailingIcon(), "cancel");
    b->tapPanel();
    ASSERT_TRUE(waitUntil([&] { return s.events.filter("ok: ").size() == 1; }));
    ASSERT_EQ(s.questions.size(), 1u);
    EXPECT_EQ(s.questions[0].title, translate("payments.cancel_pending_title"));
    EXPECT_EQ(s.questions[0].message, translate("payments.cancel_pending_confirm"));
    // One message covers both payments, and it reports the confirmation even though p2 was
    // cancelled in the same pass.
    EXPECT_EQ(s.events.filter("ok: ").first(), "ok: " + translate("payments.cancel_pending_confirmed"));
    EXPECT_EQ(statusOf("p1"), "confirmed");
    EXPECT_EQ(paymentRowOf("p1").value(0, u"provider_ref").toText(), "TX-9");
    EXPECT_EQ(statusOf("p2"), "failed");
    EXPECT_EQ(paymentRowOf("p2").value(0, u"note").toText(), "user_cancelled_pending");
    // Two rows change in one pass and the number of notifications is not fixed, so only a lower
    // bound is checked.
    EXPECT_GE(changes, 1);
    EXPECT_FALSE(b->state().busy);
    EXPECT_TRUE(waitUntil([b] { return b->trailingIcon() == "undo"; })) << "only the confirmed payment is left";

    // A declined question changes nothing.
    paymentRow("p3", Json{{"amount", 10.0}, {"status", "pending"}, {"provider", "sumup"}, {"our_ref", "qw-x"}});
    // The tap does what the current icon stands for, so the block must have noticed the new
    // pending row before it is tapped again.
    ASSERT_TRUE(waitUntil([b] { return b->trailingIcon() == "cancel"; }));
    s.answer = false;
    b->tapPanel();
    ASSERT_TRUE(waitUntil([&] { return s.questions.size() == 2; }));
    // Gives an unwanted change a few turns of the event loop to show itself before the row is
    // read.
    synctest::pumpEvents(5);
    EXPECT_EQ(statusOf("p3"), "pending");
    drop(b);
}

// The price is 50 and p0 counts as collected with 30, so 20 is open while the link asks for 30.
// The transfer takes the smaller, 20, and 30 + 20 pays the job in full.
TEST_F(CollectButtonTest, MarkingALinkReceivedRecordsTheRemainderAsATransfer) {
    job("j1", Json{{"status", "ACTIVE"}, {"price", 50.0}});
    paymentRow("p0", Json{{"amount", 30.0}});
    paymentRow("p1", Json{{"amount", 30.0}, {"status", "pending"}, {"provider", "sumup"}, {"provider_ref", "LNK"}});
    CollectButton* b = mount("j1");
    await(b->markLinkReceived());
    // The link's own row is closed, not confirmed. The new transfer carries the money, and
    // confirming both would count it twice.
    EXPECT_EQ(statusOf("p1"), "failed");
    EXPECT_EQ(paymentRowOf("p1").value(0, u"note").toText(), "user_cancelled_pending");
    const SqlResult transfer = query("SELECT * FROM job_payments WHERE job_id = 'j1' AND method = 'TRANSFER'");
    ASSERT_EQ(transfer.rowCount(), 1);
    EXPECT_DOUBLE_EQ(transfer.value(0, u"amount").toReal(), 20) << "the smaller of pending 30 and remaining 20";
    EXPECT_EQ(transfer.value(0, u"status").toText(), "confirmed");
    EXPECT_EQ(transfer.value(0, u"note").toText(), "sumup_link");
    EXPECT_TRUE(transfer.value(0, u"provider").isNull());
    EXPECT_EQ(jobStatus("j1"), "DONE") << "now paid in full";
    EXPECT_EQ(s.events.filter("ok: "), QStringList{"ok: " + translate("payments.link_marked_received")});
    drop(b);
}

TEST_F(CollectButtonTest, ALinkCheckThatConfirmsShowsTheSuccessPage) {
    // The affiliate key alone is enough for the chip here, as no terminal is set up. It has to be
    // in place before the block is mounted.
    setConfig(PaymentGate::kAffiliateKey, "aff-key");
    job("j1", Json{{"status", "ACTIVE"}, {"price", 80.0}});
    paymentRow("p1", Json{{"amount", 80.0},
                          {"status", "pending"},
                          {"method", "CARD"},
                          {"provider", "sumup"},
                          {"provider_ref", "LNK-1"}});
    // This transaction carries no our_ref. It is found by its transaction code, which equals the
    // provider_ref of the pending row.
    seedTransaction(
        Json{{"transaction_code", "LNK-1"}, {"status", "SUCCESSFUL"}, {"amount", 80.0}, {"currency", "EUR"}});
    CollectButton* b = mount("j1");
    ASSERT_TRUE(waitUntil([b] { return b->linkChip() != nullptr; }));
    const QPoint centre = b->linkChip()->rect().center();
    QTest::mouseClick(b->linkChip(), Qt::LeftButton, {}, centre);
    ASSERT_TRUE(waitUntil([&] { return s.outcomeRequests.size() == 1; }));
    const OutcomeSheetRequest& shown = s.outcomeRequests[0];
    EXPECT_TRUE(shown.succeeded);
    EXPECT_FALSE(shown.isPending);
    EXPECT_TRUE(shown.isLinkCheck);
    EXPECT_FALSE(shown.linkCheckUnreachable);
    EXPECT_DOUBLE_EQ(shown.paid, 80);
    EXPECT_DOUBLE_EQ(shown.total, 80);
    // A confirmed link check must carry the same title as any other success, so it is compared
    // with a request that has nothing but succeeded set.
    OutcomeSheetRequest plainSuccess;
    plainSuccess.succeeded = true;
    EXPECT_EQ(OutcomePresentation::forRequest(shown).titleKey, OutcomePresentation::forRequest(plainSuccess).titleKey);
    EXPECT_EQ(statusOf("p1"), "confirmed");
    // The success page is requested while the block may still be busy, so the action is left to
    // end before the block is dropped.
    EXPECT_TRUE(waitUntil([b] { return !b->state().busy; }));
    drop(b);
}

// Goes the whole way through the real page: button, scripted choice, terminal, outcome page, job
// status, and back to the block on the same page.
TEST_F(CollectButtonTest, AJobsPaymentIsTakenFromTheJobPageOverTheTerminal) {
    useTerminal();
    job("j1", Json{{"status", "ACTIVE"}, {"price", 80.0}, {"title", "Door lock"}});
    JobDetailDeps deps;
    deps.repo = *repo;
    deps.todos = TodoRepo(repo->deps());
    auto* page = new JobDetailScreen(QStringLiteral("j1"), deps);
    window->layout()->addWidget(page);
    page->show();
    // The block may not exist yet, so it is looked up on each try and tested for null before its
    // button is touched.
    ASSERT_TRUE(waitUntil([page] {
        return page->findChild<CollectButton*>() && page->findChild<CollectButton*>()->button()->isVisibleTo(page);
    }));
    CollectButton* b = page->findChild<CollectButton*>();
    EXPECT_FALSE(b->panel()->isVisibleTo(page)) << "nothing collected yet";
    // The answer to the collect sheet is queued before the click, since the click is what asks for
    // it.
    s.choices.push_back(CollectChoice{80, std::nullopt, std::nullopt});
    QTest::mouseClick(b->button(), Qt::LeftButton, {}, b->button()->rect().center());
    ASSERT_TRUE(waitUntil([&] { return s.outcomeRequests.size() == 1; }));
    EXPECT_EQ(s.collectRequests.size(), 1u);
    EXPECT_DOUBLE_EQ(s.collectRequests[0].remaining, 80);
    EXPECT_TRUE(s.outcomeRequests[0].succeeded);
    EXPECT_TRUE(s.outcomeRequests[0].isTerminal);
    ASSERT_TRUE(waitUntil([this] { return jobStatus("j1") == "DONE"; }));
    // The page follows: the same button now shows the job paid.
    ASSERT_TRUE(waitUntil([page, b] {
        // The pointer comparison comes first on purpose: b is used only if it is still the page's
        // block.
        return page->findChild<CollectButton*>() == b && b->panel()->isVisibleTo(page) &&
               b->panelIcon() == collectPanelIcon(CollectPanelTone::paid);
    }));
    EXPECT_EQ(b->statusText()->text(), part("payments.collected_is", 80));
    EXPECT_FALSE(b->button()->isVisibleTo(page)) << "nothing left to collect";
    // A refresh may still be running after the panel has changed, so it is waited for before the
    // page is deleted.
    EXPECT_TRUE(waitUntil([b] { return !b->refreshing(); }));
    delete page;
}

}  // namespace
}  // namespace qw::paytest
