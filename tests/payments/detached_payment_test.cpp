// A card payment the payment unlock took off its job, settled from the job's page over the
// stand-in: the card-reader's look-up finds it and the page attaches it again, or the terminal
// cannot tell and the user says the money never came. Both changes reach the backend.
#include "core/translations.h"
#include "payments/payments_fixture.h"
#include "payments/scripted_screens.h"
#include "payments/zvt_sim.h"

#include "features/jobs/job_detail_screen.h"
#include "features/payment_collection/collect_button.h"
#include "features/payments/payment_sheet_parts.h"
#include "features/records/job_status.h"
#include "settings/settings_service.h"
#include "ui/app_button.h"
#include "ui/display/app_text.h"

#include <QTest>
#include <QVBoxLayout>

namespace qw::paytest {
namespace {

QString money(double amount) { return SettingsService::instance().invoiceSettings().formatMoney(amount); }

// Fixture for whole job pages with a detached payment. A test seeds the payment on both sides,
// opens the page, lets it settle before clicking, and closes it through close().
class DetachedPaymentTest : public ScriptedRoadTest {
protected:
    void SetUp() override {
        ScriptedRoadTest::SetUp();
        window->show();
        useTerminal();  // a card route, without which the page offers no payment button
        setConfig(PaymentGate::kAffiliateKey, "aff-key");
        // Known before the page asks: the gate's short time limit can pass on a loaded machine,
        // and the page asks again only at the next change of the job's payments.
        ASSERT_TRUE(
            waitUntil([] { return await(PaymentGate::instance().affiliateKey()) == QStringLiteral("aff-key"); }));
        // Verdicts on detached payments are held outside the fixture. They are emptied before and
        // after each test, so that an answer from one test cannot decide the notice in another.
        detachedVerdictCache().clear();
    }
    void TearDown() override {
        detachedVerdictCache().clear();
        ScriptedRoadTest::TearDown();
    }

    // A payment the unlock detached, on the device and on the backend alike.
    void detachedPayment(const QString& id, const QString& jobId, double amount, const char* provider,
                         const char* ourRef, const char* note) {
        // The row has the status failed, and only the detached flag inside its note sets it apart
        // from an ordinary failed payment. The note is JSON kept as a text, not a nested object.
        Json row{{"id", id.toStdString()},
                 {"user_id", userId.toStdString()},
                 {"job_id", jobId.toStdString()},
                 {"amount", amount},
                 {"currency", "EUR"},
                 {"method", "CARD"},
                 {"status", "failed"},
                 {"provider", provider},
                 {"our_ref", ourRef},
                 {"note", note},
                 {"created_at", "2026-03-01T10:00:00Z"}};
        serverInsert("job_payments", row);
        paymentRow(id, row);
    }
    // Opens the page inside the window and collects its toasts as text instead of showing them.
    // The toast callback captures the fixture, so the page must be closed before the test ends.
    JobDetailScreen* open(const QString& jobId) {
        JobDetailDeps deps;
        deps.repo = *repo;
        deps.todos = TodoRepo(repo->deps());
        deps.actions.toast = [this](QWidget*, bool error, QString text) {
            toasts << (error ? QStringLiteral("error: ") : QStringLiteral("ok: ")) + text;
        };
        auto* page = new JobDetailScreen(jobId, deps);
        window->layout()->addWidget(page);
        page->show();
        return page;
    }
    // The notice the page shows now; the cards it replaced are hidden before they go.
    static DetachedPaymentNotice* notice(JobDetailScreen* page) {
        // Replaced cards can still be among the children for a while, so the first visible one is
        // taken. The result is null when no notice is shown, which the tests also use to wait for
        // its disappearance.
        for (DetachedPaymentNotice* n : page->findChildren<DetachedPaymentNotice*>())
            if (n->isVisibleTo(page)) return n;
        return nullptr;
    }
    // The page's loads have ended: its cards are not rebuilt under a click.
    static void settled(JobDetailScreen* page) {
        // Requires a block that has refreshed at least once, is not refreshing now, and a page
        // that is no longer loading. A block that has not started yet would otherwise look
        // finished.
        EXPECT_TRUE(waitUntil([page] {
            CollectButton* b = page->findChild<CollectButton*>();
            return b && b->refreshes() >= 1 && !b->refreshing() && !page->state().loading();
        }));
        synctest::pumpEvents(10);
    }
    // Lets a running refresh end before the page is deleted. A page that has no payment block
    // skips the wait.
    void close(JobDetailScreen* page) {
        if (CollectButton* b = page->findChild<CollectButton*>()) {
            EXPECT_TRUE(waitUntil([b] { return !b->refreshing(); }));
        }
        synctest::pumpEvents(3);
        delete page;
    }

    // Every entry starts with "ok: " or "error: ", so a check for a text also checks which kind of
    // toast it was.
    QStringList toasts;
};

// The payment of 80 covers the whole price. Attaching it therefore takes the job from PENDING
// through ACTIVE to DONE, and both steps must appear in its history.
TEST_F(DetachedPaymentTest, AFoundPaymentIsAttachedAgainAndItsPendingJobEndsDone) {
    job("j1", Json{{"status", "PENDING"}, {"price", 80.0}, {"title", "Door lock"}});
    // The note keeps the user's own text under _metin beside the detached flag. Attaching has to
    // bring back just "front door".
    detachedPayment("d1", "j1", 80, "sumup", "qw-lost", R"({"_metin":"front door","detached":true})");
    // Carries the same our_ref as the detached payment, which is how the look-up finds it.
    seedTransaction(Json{{"our_ref", "qw-lost"},
                         {"transaction_code", "TX-1"},
                         {"status", "SUCCESSFUL"},
                         {"amount", 80.0},
                         {"currency", "EUR"}});
    JobDetailScreen* page = open(QStringLiteral("j1"));

    ASSERT_TRUE(waitUntil([page] { return notice(page) != nullptr; }));
    DetachedPaymentNotice* shown = notice(page);
    EXPECT_EQ(shown->title()->text(), translate("payments.detached_found_title"));
    EXPECT_EQ(shown->body()->text(),
              translateArgs("payments.detached_found_body_at",
                            {money(80), formatRecoveryDate(QStringLiteral("2026-03-01T10:00:00Z"))}));
    EXPECT_EQ(shown->notReceivedButton(), nullptr) << "a payment the provider found is not asked about";

    // The block's usual button is reused for attaching, so the label has to be checked as well as
    // the visibility.
    ASSERT_TRUE(waitUntil([page] {
        CollectButton* b = page->findChild<CollectButton*>();
        return b && b->button()->isVisibleTo(page) && b->button()->label() == translate("payments.detached_reattach");
    }));
    settled(page);
    AppButton* reattach = page->findChild<CollectButton*>()->button();
    // Two clicks follow each other with no wait between them, so the first must already block the
    // second. The toast count further down checks this.
    QTest::mouseClick(reattach, Qt::LeftButton, {}, reattach->rect().center());
    QTest::mouseClick(reattach, Qt::LeftButton, {}, reattach->rect().center());

    ASSERT_TRUE(waitUntil([this] { return toasts.contains("ok: " + translate("payments.detached_reattached")); }));
    ASSERT_TRUE(waitUntil([page] { return page->state().job() && page->state().job()->status == "DONE"; }));
    EXPECT_EQ(jobStatus("j1"), "DONE");
    EXPECT_EQ(statusOf("d1"), "confirmed");
    EXPECT_EQ(paymentRowOf("d1").value(0, u"note").toText(), "front door") << "the plain text comes back";
    EXPECT_EQ(toasts.count("ok: " + translate("payments.detached_reattached")), 1)
        << "the second tap did nothing: " << toasts.join("|").toStdString();
    EXPECT_FALSE(page->state().detachedPayment().has_value());
    EXPECT_FALSE(page->state().detachedBusy());
    ASSERT_TRUE(waitUntil([page] { return notice(page) == nullptr; }));
    ASSERT_TRUE(waitUntil([page] {
        CollectButton* b = page->findChild<CollectButton*>();
        return b && b->panel()->isVisibleTo(page) && b->panelIcon() == collectPanelIcon(CollectPanelTone::paid);
    }));
    // Each comparison adds 1 or 0, so the sum is the number of history rows that are status
    // changes.
    const auto statusChanges = [this] {
        const SqlResult h = history("j1");
        int n = 0;
        for (int i = 0; i < h.rowCount(); ++i) n += h.value(i, u"type").toText() == "status_change";
        return n;
    };
    EXPECT_TRUE(waitUntil([&] { return statusChanges() == 2; })) << "PENDING to ACTIVE, then to DONE";

    // The backend is read only after the queued changes have been drained to it. Until then it may
    // still hold the row as it was seeded.
    drain();
    const std::optional<Json> onServer = serverRow("job_payments", "d1");
    ASSERT_TRUE(onServer.has_value());
    EXPECT_EQ((*onServer)["status"], "confirmed");
    EXPECT_EQ((*onServer)["note"], "front door");
    EXPECT_EQ((*serverRow("jobs", "j1"))["status"], "DONE");
    close(page);
}

TEST_F(DetachedPaymentTest, ATerminalPaymentNobodyCanConfirmIsClosedAsNotReceived) {
    job("j2", Json{{"status", "ACTIVE"}, {"price", 50.0}});
    // The terminal remembers nothing of this reference: it cannot tell.
    detachedPayment("d2", "j2", 50, "terminal_zvt", "qw-t-9", R"({"detached":true})");
    JobDetailScreen* page = open(QStringLiteral("j2"));

    ASSERT_TRUE(waitUntil([page] { return notice(page) != nullptr; }));
    // The notice is fetched after the page has settled, because a pointer taken earlier could
    // belong to a card that has since been replaced.
    settled(page);
    DetachedPaymentNotice* shown = notice(page);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->title()->text(), translate("payments.detached_unverified_title"));
    // This button exists only in the unverified case. The notice for a payment the provider found
    // has none.
    ASSERT_NE(shown->notReceivedButton(), nullptr);
    QTest::mouseClick(shown->notReceivedButton(), Qt::LeftButton);

    ASSERT_TRUE(
        waitUntil([this] { return toasts.contains("ok: " + translate("payments.detached_not_received_done")); }));
    // The status was failed from the start and stays so. Closing the payment only takes the
    // detached mark out of its note, and that ends the offer.
    EXPECT_EQ(statusOf("d2"), "failed");
    EXPECT_TRUE(paymentRowOf("d2").value(0, u"note").isNull()) << "nothing was left of the note";
    EXPECT_EQ(jobStatus("j2"), "ACTIVE");
    ASSERT_TRUE(waitUntil([page] { return notice(page) == nullptr; }));
    close(page);

    // Opened again, the page has nothing to offer.
    JobDetailScreen* again = open(QStringLiteral("j2"));
    // Without waiting for a first refresh, a missing notice would prove nothing, as the page might
    // simply not have looked yet.
    ASSERT_TRUE(waitUntil([again] {
        return again->findChild<CollectButton*>() && again->findChild<CollectButton*>()->refreshes() >= 1;
    }));
    synctest::pumpEvents(10);
    EXPECT_EQ(notice(again), nullptr);
    close(again);

    drain();
    const std::optional<Json> onServer = serverRow("job_payments", "d2");
    ASSERT_TRUE(onServer.has_value());
    EXPECT_EQ((*onServer)["status"], "failed");
    // The emptied note has to reach the backend as a null, or the payment would still be marked as
    // detached there.
    EXPECT_TRUE((*onServer)["note"].is_null());
}

}  // namespace
}  // namespace qw::paytest
