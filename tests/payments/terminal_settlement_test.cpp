// From a pending payment row to a settled one over the loopback terminal: the verdict table,
// the row's settlement and what it queues, and a return link that tries to settle a terminal
// payment that is still running.
#include "features/features_fixture.h"
#include "features/payment_collection/payment_collection.h"
#include "features/payments/payment_repo.h"
#include "features/payments/payment_rules.h"
#include "features/payments/terminal/terminal_progress_sheet.h"
#include "payments/terminal_fixture.h"
#include "ui/overlay_host.h"

#include "core/async.h"
#include "core/json.h"
#include "core/log.h"

namespace qw::test {
namespace {

// Takes card payments on a simulated terminal from a pending job_payments row to a settled one. A
// table check of settlementVerdict comes first. The fixture then signs a user in, builds a
// PaymentRepo whose callback fills `queued`, and offers helpers that insert a pending row and read
// it back. In the settlement tests with a terminal, a listener is registered under the payment's
// reference before the provider starts; the result map reaches it, and a detached verification
// settles the row while the test waits for the verdict. The last test uses no fixture and checks
// which return maps a listener hears.
TEST(SettlementVerdict, ByStatusAndReportedResult) {
    auto status = [](bool found, bool successful, const char* word, bool retryable = false) {
        CardTransactionStatus s;
        s.found = found;
        s.successful = successful;
        // A null word leaves statusText at its default, which is how the table describes a
        // provider that names no state.
        if (word) s.statusText = QString::fromLatin1(word);
        s.retryable = retryable;
        return s;
    };
    // Each row pairs the result the app was told with what the status lookup says. In the found
    // rows a retryable status stays pending even when it is also successful, and a chargeback ends
    // as refunded although the app reported a failure. In the rows that are not found the reported
    // result matters: cancelled and unknown fail the payment, a success keeps it pending, and
    // keepWhenNotFound turns the cancelled case into keepPending too.
    struct Row {
        const char* name;
        PaymentResult result;
        CardTransactionStatus status;
        bool keepWhenNotFound;
        SettlementAction want;
    } rows[] = {
        {"retryable wins", PaymentResult::success, status(true, true, "SUCCESSFUL", true), false,
         SettlementAction::keepPending},
        {"paid", PaymentResult::unknown, status(true, true, nullptr), false, SettlementAction::confirm},
        {"charge back in any case", PaymentResult::failed, status(true, false, " chargeback "), false,
         SettlementAction::refunded},
        {"refunded", PaymentResult::failed, status(true, false, "REFUNDED"), false, SettlementAction::refunded},
        {"charge_back", PaymentResult::failed, status(true, false, "CHARGE_BACK"), false, SettlementAction::refunded},
        {"canceled", PaymentResult::cancelled, status(true, false, "canceled"), false, SettlementAction::fail},
        {"failed", PaymentResult::failed, status(true, false, "FAILED"), false, SettlementAction::fail},
        {"another word", PaymentResult::failed, status(true, false, "PENDING"), false, SettlementAction::keepPending},
        {"no word", PaymentResult::unknown, status(true, false, nullptr), false, SettlementAction::keepPending},
        {"not found after a success", PaymentResult::success, status(false, false, nullptr), false,
         SettlementAction::keepPending},
        {"not found after a cancel", PaymentResult::cancelled, status(false, false, nullptr), false,
         SettlementAction::fail},
        {"not found, nothing reported", PaymentResult::unknown, status(false, false, nullptr), false,
         SettlementAction::fail},
        {"not found, kept when asked", PaymentResult::cancelled, status(false, false, nullptr), true,
         SettlementAction::keepPending},
    };
    for (const Row& r : rows) EXPECT_EQ(settlementVerdict(r.result, r.status, r.keepWhenNotFound), r.want) << r.name;
}

// One call of the repo's queue callback. The callback's last two strings are dropped, since no
// test here looks at them.
struct QueuedPayment {
    QString operation;
    Json payload;
    QString id;
};

// Adds a signed-in user and a recording PaymentRepo to the terminal fixture. The repo writes to
// the test database, so a test can compare the stored row with the change that was queued for it.
class TerminalSettlement : public TerminalFixtureOn<FeaturesTest> {
protected:
    void SetUp() override {
        TerminalFixtureOn<FeaturesTest>::SetUp();
        me = signIn();
        repo = std::make_unique<PaymentRepo>(
            deps(), [this](QString op, Json payload, QString id, QString, QString) -> QCoro::Task<void> {
                queued.push_back({op, payload, id});
                co_return;
            });
    }
    // Inserts a pending card row that belongs to the signed-in user unless another user is named.
    // It starts with is_synced 1 and a fixed updated_at, so a later is_synced of 0 can only come
    // from the settlement under test.
    void pendingRow(const char* id, const char* ref, const char* user = nullptr, double amount = 12.0) {
        insert("job_payments", {{"id", id},
                                {"user_id", user ? QString::fromLatin1(user) : me},
                                {"job_id", "job00001"},
                                {"amount", amount},
                                {"currency", "EUR"},
                                {"method", "card"},
                                {"status", "pending"},
                                {"our_ref", ref},
                                {"provider", "terminal_zvt"},
                                {"is_synced", 1},
                                {"created_at", "2026-03-01T10:00:00.000000+00:00"},
                                {"updated_at", "2026-03-01T10:00:00.000000+00:00"}});
    }
    SqlResult row(const char* id) {
        return await(db().select(QStringLiteral("SELECT * FROM job_payments WHERE id = ?"), {QString::fromLatin1(id)}));
    }

    // What the collection's result handler does: verify the result and settle the row, on its own.
    static QCoro::Task<void> verifyTask(PaymentCollection* collection, QString ref, PaymentReturnMap map,
                                        QString paymentId, std::optional<PaymentResult>* into) {
        // The parameters are taken by value because a coroutine outlives the call that started it,
        // and references to the listener's map would dangle at the first suspension. The
        // collection and the optional are still plain pointers, so both must live until the
        // verdict is written.
        auto v = collection->verifyReturn(ref, map, paymentId);
        *into = co_await std::move(v);
    }
    static void verifyInto(PaymentCollection& collection, QString ref, PaymentReturnMap map, QString paymentId,
                           std::optional<PaymentResult>* into) {
        // The return listener is an ordinary function that cannot co_await, so the verification is
        // started detached. Its end shows in `*into`, which stays empty until the verdict is
        // there; the tests wait on exactly that.
        detach(verifyTask(&collection, ref, map, paymentId, into), nullptr, QStringLiteral("[Test]"));
    }

    QString me;
    std::unique_ptr<PaymentRepo> repo;
    std::vector<QueuedPayment> queued;
};

TEST_F(TerminalSettlement, AStatusOnlySettleQueuesExactlyItsKeys) {
    pendingRow("p1", "ref-1");
    await(repo->settlePayment("p1", PaymentStatus::failed));
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].operation, "UPDATE");
    std::vector<std::string> keys;
    for (const auto& [k, v] : queued[0].payload.items()) keys.push_back(k);
    // The comparison covers the order as well as the set of keys, so it relies on Json keeping
    // insertion order: sorted by name, user_id would come last. Amount, tip and provider_ref must
    // be absent, as a settlement by status alone has nothing to say about them.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "user_id", "status", "updated_at"}));
    EXPECT_EQ(queued[0].payload["status"], "failed");
    const SqlResult r = row("p1");
    EXPECT_EQ(r.value(0, u"status").toText(), "failed");
    // The row was inserted as synced; 0 marks it as changed locally, matching the queued update.
    EXPECT_EQ(r.value(0, u"is_synced").toInteger(), 0);
    EXPECT_EQ(r.value(0, u"amount").toReal(), 12.0);
}

TEST_F(TerminalSettlement, AnotherUsersRowIsLeftAloneAndNothingIsQueued) {
    pendingRow("p2", "ref-2", "someone-else");
    QStringList lines;
    log::setSink([&](const QString& l) { lines << l; });
    await(repo->settlePayment("p2", PaymentStatus::confirmed));
    // The sink refers to a local list, so it is removed before that list goes out of scope.
    log::setSink({});
    EXPECT_TRUE(queued.empty());
    EXPECT_EQ(row("p2").value(0, u"status").toText(), "pending");
    // Exactly one line is expected: the skipped settlement raises no error to the caller, so the
    // log is where it shows.
    EXPECT_EQ(lines.filter(QString::fromUtf8("[PaymentRepo] settle atlandı: p2 bu kullanıcının satırı değil")).size(),
              1);
}

TEST_F(TerminalSettlement, AnApprovedTerminalPaymentConfirmsThePendingRowWithTheTraceAsCode) {
    zvtsim::Script s;
    // The terminal reports cents. 1250 charged against 12.00 requested gives an amount of 1250 /
    // 100 = 12.50 and a tip of 12.50 - 12.00 = 0.50, which are the two values read back from the
    // row below.
    s.charged = 1250;  // a tip of 0.50 on top of 12.00
    sim.setScript(s);
    pendingRow("p3", "qw-job00001-1");
    auto provider = std::make_shared<TerminalProvider>(config());
    PaymentCollection collection(provider, *repo, JobRepo(deps()));
    std::optional<PaymentResult> verdict;
    // The listener is registered before the start, so a quick terminal cannot deliver its result
    // while nobody listens. The provider's key is part of the registration because maps are
    // matched by their source as well as by reference.
    PaymentReturnSubscription waiting =
        listenForPaymentReturn("qw-job00001-1", provider->providerKey(), [&](PaymentReturnMap map) {
            verifyInto(collection, "qw-job00001-1", map, "p3", &verdict);
        });
    // A true result here means that the payment was started, not that it was paid. The outcome
    // comes later through the listener, hence the wait for the verdict.
    ASSERT_TRUE(await(provider->start(request(12.0, QStringLiteral("qw-job00001-1")))));
    ASSERT_TRUE(waitUntil([&] { return verdict.has_value(); }));
    EXPECT_EQ(*verdict, PaymentResult::success);
    const SqlResult r = row("p3");
    EXPECT_EQ(r.value(0, u"status").toText(), "confirmed");
    EXPECT_EQ(r.value(0, u"provider_ref").toText(), "4711");
    EXPECT_EQ(r.value(0, u"amount").toReal(), 12.5);
    EXPECT_EQ(r.value(0, u"tip_amount").toReal(), 0.5);
    // Status, trace, amount and tip reach the queue as one update, not as one entry per column.
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].payload["provider_ref"], "4711");
    EXPECT_EQ(queued[0].payload["status"], "confirmed");
}

// A terminal that does not print sends its receipt as print lines: they are kept under the
// attempt's reference for the user, before the result goes out. A terminal that prints sends
// none, and a slip that cannot be written leaves the payment as it was.
TEST_F(TerminalSettlement, TheTerminalsReceiptLinesAreKeptUnderTheAttemptsReference) {
    // Sends the terminal's receipt lines to the repo, which files them in card_slips under the
    // attempt's reference.
    keepReceipt = [this](QString ourRef, QStringList lines) { return repo->keepCardSlip(ourRef, lines); };
    resetState();
    const auto slipRows = [this] {
        return db().selectBlocking(QStringLiteral("SELECT user_id, our_ref, lines FROM card_slips ORDER BY our_ref"));
    };
    // The cases share one database, so slips pile up: the first leaves none, the second leaves
    // one, and that one is still there when the third runs.
    struct Case {
        const char* name;
        bool receiptOnDevice;
        bool tableGone;
        const char* ref;
        bool kept;
    } cases[] = {
        {"the terminal prints", true, false, "qw-job00001-10", false},
        {"the lines come to the register", false, false, "qw-job00001-11", true},
        {"the slip cannot be written", false, true, "qw-job00001-12", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With the table renamed, writing the slip fails while the payment itself runs as usual.
        // The name has to be put back before the case ends, because the final read of the second
        // case's slip needs the table.
        if (c.tableGone) db().executeBlocking(QStringLiteral("ALTER TABLE card_slips RENAME TO card_slips_away"));
        QStringList logged;
        log::setSink([&](const QString& l) { logged << l; });
        // The slip is there by the time the result arrives.
        int slipsAtResult = -1;
        PaymentReturnSubscription waiting =
            listenForPaymentReturn(QString::fromLatin1(c.ref), QStringLiteral("terminal_zvt"), [&](PaymentReturnMap) {
                if (!c.tableGone) slipsAtResult = slipRows().rowCount();
            });
        const PaymentReturnMap m = pay(config(c.receiptOnDevice), request(12.5, QString::fromLatin1(c.ref)));
        log::setSink({});
        // Checked in all three cases: a slip that could not be written does not change the
        // approval.
        EXPECT_EQ(m.value("zvt-kind"), "basarili");
        EXPECT_EQ(logged.filter("[PaymentRepo] card slip not kept: " + QString::fromLatin1(c.ref)).size(),
                  c.tableGone ? 1 : 0);
        if (c.tableGone) {
            db().executeBlocking(QStringLiteral("ALTER TABLE card_slips_away RENAME TO card_slips"));
            // The listener skipped its count here, so slipsAtResult is still -1 while the restored
            // table holds the second case's slip. The checks below would compare those two and
            // fail.
            continue;
        }
        const SqlResult slips = slipRows();
        EXPECT_EQ(slipsAtResult, slips.rowCount());
        bool found = false;
        for (int i = 0; i < slips.rowCount(); ++i) {
            // Slips of earlier cases may be in the table, so the row is picked by this attempt's
            // reference.
            if (slips.value(i, u"our_ref").toText() != QLatin1String(c.ref)) continue;
            found = true;
            EXPECT_EQ(slips.value(i, u"user_id").toText(), me);
            // The lines are stored as a JSON array in one text column, and their leading spaces
            // must survive because they centre the text on the slip.
            EXPECT_EQ(Json::parse(slips.value(i, u"lines").toText().toStdString()),
                      (Json{"  CARD PAYMENT", "Total EUR 12,50", "   APPROVED"}));
        }
        EXPECT_EQ(found, c.kept);
    }
    EXPECT_EQ(await(repo->cardSlip("qw-job00001-11")),
              (QStringList{"  CARD PAYMENT", "Total EUR 12,50", "   APPROVED"}));
}

TEST_F(TerminalSettlement, ADeclinedTerminalPaymentFailsTheRow) {
    zvtsim::Script s;
    s.outcome = zvtsim::Outcome::declineAbort;
    sim.setScript(s);
    pendingRow("p4", "qw-job00001-2");
    auto provider = std::make_shared<TerminalProvider>(config());
    PaymentCollection collection(provider, *repo, JobRepo(deps()));
    std::optional<PaymentResult> verdict;
    PaymentReturnSubscription waiting =
        listenForPaymentReturn("qw-job00001-2", provider->providerKey(), [&](PaymentReturnMap map) {
            verifyInto(collection, "qw-job00001-2", map, "p4", &verdict);
        });
    ASSERT_TRUE(await(provider->start(request(12.0, QStringLiteral("qw-job00001-2")))));
    ASSERT_TRUE(waitUntil([&] { return verdict.has_value(); }));
    // The decline goes the same way as an approval: the result map reaches the listener, and the
    // verification turns it into a failed row. No code here writes the status directly.
    EXPECT_EQ(*verdict, PaymentResult::failed);
    EXPECT_EQ(row("p4").value(0, u"status").toText(), "failed");
}

TEST_F(TerminalSettlement, AForgedLinkDuringAPaymentSettlesNothingAndTheRealApprovalDoes) {
    zvtsim::Script s;
    s.outcome = zvtsim::Outcome::approve;
    // The simulated terminal stops at the card step until release() is called, which keeps the
    // payment running while the link arrives.
    s.holdAtCard = true;
    sim.setScript(s);
    pendingRow("p5", "qw-job00001-3");
    auto provider = std::make_shared<TerminalProvider>(config());
    PaymentCollection collection(provider, *repo, JobRepo(deps()));
    QList<PaymentReturnMap> handled;
    std::optional<PaymentResult> verdict;
    // The listener is the one place in this test that closes the progress sheet or starts a
    // verification. A sheet that is still open and an empty `handled` therefore both show that the
    // link did not get through to it.
    PaymentReturnSubscription waiting =
        listenForPaymentReturn("qw-job00001-3", provider->providerKey(), [&](PaymentReturnMap map) {
            // As the collection does when the attempt's result arrives.
            closeTerminalProgressSheet();
            handled << map;
            verifyInto(collection, "qw-job00001-3", map, "p5", &verdict);
        });
    QWidget window;
    window.resize(800, 900);
    // The sheet needs an overlay root. It belongs to the local window, so the global root is reset
    // to null at the end of the test, before the window is destroyed.
    OverlayHost::setRoot(OverlayHost::install(&window));
    window.show();
    ASSERT_TRUE(await(provider->start(request(12.0, QStringLiteral("qw-job00001-3")))));
    showTerminalProgressIfTerminal(&window, provider.get());
    ASSERT_TRUE(openTerminalProgressForTest());
    // Waits until the terminal asks for the card, so that the link arrives in the middle of a
    // payment and not before it.
    ASSERT_TRUE(waitUntil([] { return TerminalState::instance().status() == ZvtAraDurum::kartBekleniyor; }));
    // A link that claims the terminal approved: it loses its terminal keys and settles nothing.
    handlePaymentReturn({{"foreign-tx-id", "qw-job00001-3"},
                         {"smp-status", "success"},
                         {"zvt-kind", "basarili"},
                         {"zvt-code", "0"},
                         {"zvt-amount", "99999"}});
    ASSERT_FALSE(published.isEmpty());
    EXPECT_EQ(sources.back(), PaymentReturnSource::link);
    EXPECT_FALSE(published.back().contains("zvt-kind"));
    EXPECT_FALSE(published.back().contains("zvt-amount"));
    EXPECT_TRUE(handled.isEmpty());
    EXPECT_EQ(row("p5").value(0, u"status").toText(), "pending");
    EXPECT_TRUE(TerminalState::instance().running());
    EXPECT_TRUE(openTerminalProgressForTest()) << "the progress sheet stays while the terminal runs";
    // The terminal goes on and approves: that result settles the row.
    sim.release();
    ASSERT_TRUE(waitUntil([&] { return verdict.has_value(); }));
    // One map in total: the terminal's own. A late delivery of the link would make it two.
    ASSERT_EQ(handled.size(), 1);
    EXPECT_EQ(handled[0].value("zvt-kind"), "basarili");
    EXPECT_EQ(*verdict, PaymentResult::success);
    EXPECT_EQ(row("p5").value(0, u"status").toText(), "confirmed");
    EXPECT_EQ(row("p5").value(0, u"provider_ref").toText(), "4711");
    EXPECT_FALSE(openTerminalProgressForTest());
    OverlayHost::setRoot(nullptr);
}

TEST(PaymentReturnListening, FirstMatchingMapOnceAndOnlyFromItsSource) {
    QList<PaymentReturnMap> got;
    PaymentReturnSubscription sub = listenForPaymentReturn("R1", "sumup", [&](PaymentReturnMap m) { got << m; });
    // Three maps that must not match a listener for R1 from sumup: another reference, the right
    // reference from the terminal instead of a link, and a link without any reference.
    handlePaymentReturn({{"foreign-tx-id", "R0"}, {"smp-status", "success"}});
    publishTerminalReturn({{"foreign-tx-id", "R1"}, {"zvt-kind", "basarili"}});
    handlePaymentReturn({{"smp-status", "success"}});
    EXPECT_TRUE(got.isEmpty());
    handlePaymentReturn({{"foreign-tx-id", "R1"}, {"smp-status", "success"}});
    // The same map again: the first match used the subscription up, so this one is not counted and
    // active() is false afterwards.
    handlePaymentReturn({{"foreign-tx-id", "R1"}, {"smp-status", "success"}});
    ASSERT_EQ(got.size(), 1);
    EXPECT_FALSE(sub.active());
    // A cancelled subscription hears nothing.
    QList<PaymentReturnMap> none;
    PaymentReturnSubscription other =
        listenForPaymentReturn("R2", "terminal_zvt", [&](PaymentReturnMap m) { none << m; });
    other.cancel();
    // Reference and source both match here, so the cancellation is the one thing that keeps the
    // listener silent.
    publishTerminalReturn({{"foreign-tx-id", "R2"}, {"zvt-kind", "iptal"}});
    EXPECT_TRUE(none.isEmpty());
}

}  // namespace
}  // namespace qw::test
