// Card payments interrupted by leaving or restarting the program: the in-flight marker, the
// return to the foreground with and without a terminal payment, the sweep over the
// stand-in's card-reader look-up, the outcome of the interrupted payment and the notice of
// the payments that arrived meanwhile. Time runs on a manual clock.
#include "core/json.h"
#include "core/translations.h"
#include "payments/payments_fixture.h"

#include "features/payment_collection/payment_flow_ui.h"
#include "features/payment_collection/payment_recovery.h"
#include "features/payments/payment_inflight.h"

#include <QWidget>

namespace qw::paytest {
namespace {

constexpr qint64 kNow = 1'800'000'000'000;
constexpr qint64 kMinute = 60'000;

class InflightMarkerTest : public PaymentsTest {};

// The stored text is compared letter for letter, so the key order counts, and an absent invoice is
// written as null instead of being left out. Reading with false peeks and reading with true takes,
// which is why the peek comes first.
TEST_F(InflightMarkerTest, WrittenInKeyOrderAndReadBack) {
    savePaymentInflight(std::nullopt, QStringLiteral("j1"), PaymentOrigin::quick, QStringLiteral("qw-j1-5"),
                        QStringLiteral("p1"), QStringLiteral("sumup"), prefs.get(), kNow);
    EXPECT_EQ(prefs->value(kPaymentInflightKey).toString(),
              QStringLiteral(R"({"job_id":"j1","invoice_id":null,"payment_id":"p1","our_ref":"qw-j1-5",)"
                             R"("origin":"quick","provider":"sumup","at":1800000000000})"));
    InflightPayment want{QStringLiteral("j1"), std::nullopt, QStringLiteral("p1"), PaymentOrigin::quick,
                         QStringLiteral("sumup")};
    EXPECT_EQ(readPaymentInflight(false, prefs.get(), kNow + kMinute), want);
    EXPECT_TRUE(prefs->contains(kPaymentInflightKey)) << "peeking leaves it";
    EXPECT_EQ(readPaymentInflight(true, prefs.get(), kNow + kMinute), want);
    EXPECT_FALSE(prefs->contains(kPaymentInflightKey)) << "taking removes it";
}

TEST_F(InflightMarkerTest, WhatReadsAsNoMarker) {
    struct Case {
        const char* name;
        QString stored;
        qint64 age;
        std::optional<InflightPayment> want;
    };
    // The extra text lands just before the closing brace and has to bring its own leading comma;
    // an empty one leaves a marker with neither origin nor provider.
    auto marker = [](const char* extra) {
        return QStringLiteral(R"({"job_id":"j1","payment_id":"p1","our_ref":"r1","at":%1%2})")
            .arg(kNow)
            .arg(QString::fromLatin1(extra));
    };
    // What a marker without origin and provider reads as. An unknown origin and a blank provider
    // fall back to these same values, so three cases share it.
    const InflightPayment plain{QStringLiteral("j1"), std::nullopt, QStringLiteral("p1"), PaymentOrigin::job,
                                QStringLiteral("sumup")};
    InflightPayment terminal = plain;
    terminal.provider = QStringLiteral("terminal_zvt");
    // A marker expires somewhere between 29 and 31 minutes of age. It also needs a reference, a
    // payment id and an owner that is not empty. A value of the wrong type voids the marker
    // instead of being converted, so a job_id of 7 gives nothing.
    const Case cases[] = {
        {"29 minutes old", marker(""), 29 * kMinute, plain},
        {"31 minutes old", marker(""), 31 * kMinute, std::nullopt},
        {"unknown origin reads as job", marker(R"(,"origin":"kiosk")"), 0, plain},
        {"blank provider reads as the card-reader app", marker(R"(,"provider":"  ")"), 0, plain},
        {"provider trimmed", marker(R"(,"provider":" terminal_zvt ")"), 0, terminal},
        {"no reference", QStringLiteral(R"({"job_id":"j1","payment_id":"p1","at":%1})").arg(kNow), 0, std::nullopt},
        {"no payment id", QStringLiteral(R"({"job_id":"j1","our_ref":"r1","at":%1})").arg(kNow), 0, std::nullopt},
        {"no owner", QStringLiteral(R"({"job_id":"","payment_id":"p1","our_ref":"r1","at":%1})").arg(kNow), 0,
         std::nullopt},
        {"not JSON", QStringLiteral("{nope"), 0, std::nullopt},
        {"a number where a text belongs",
         QStringLiteral(R"({"job_id":7,"payment_id":"p1","our_ref":"r1","at":%1})").arg(kNow), 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored anew for each case, because the taking read at the end of the loop removes it.
        prefs->setValue(kPaymentInflightKey, c.stored);
        EXPECT_EQ(readPaymentInflight(false, prefs.get(), kNow + c.age), c.want);
        EXPECT_EQ(readPaymentInflight(true, prefs.get(), kNow + c.age), c.want);
        EXPECT_FALSE(prefs->contains(kPaymentInflightKey)) << "gone after one taking, broken or not";
    }
}

// The recovery over the stand-in, with its waits on a manual clock and its screens scripted.
class RecoveryFlowTest : public PaymentsTest {
protected:
    // Recovery and screens are configured through static calls, so the hooks are set before a test
    // and cleared after it. A connected account belongs to the common setup because without one
    // nothing is settled, as a later case shows.
    void SetUp() override {
        PaymentsTest::SetUp();
        PaymentRecovery::Deps d;
        // Waits go by the manual clock while the time of day stays real, so stepping through the
        // waits does not age a marker.
        d.timers = &clock;
        d.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
        d.startRouteDecided = [this] { return routeDecided; };
        PaymentRecovery::configure(d);
        PaymentRecovery::reset();
        root = std::make_unique<QWidget>();
        PaymentFlowUi ui;
        ui.root = [this] { return root.get(); };
        // Questions are recorded and answered yes, so a notice also leads on to its jump, which
        // ends up in opened.
        ui.ask = [this](QWidget*, PaymentQuestion q) -> QCoro::Task<bool> {
            questions.push_back(q);
            co_return true;
        };
        // Records the request and closes without an answer, as if the user had dismissed the
        // sheet.
        ui.outcomeSheet = [this](QWidget*, OutcomeSheetRequest r) -> QCoro::Task<std::optional<PaymentOutcomeResult>> {
            outcomes.push_back(r);
            co_return std::nullopt;
        };
        ui.errorToast = ui.successToast = [](QWidget*, QString) {};
        ui.openLocation = [this](QString location) { opened << location; };
        PaymentFlowUi::setInstance(ui);
        exec("INSERT INTO payment_connections (id, user_id, provider, status, account_currency) VALUES "
             "('c1', ?, 'sumup', 'connected', 'EUR')",
             {userId});
        setConfig(PaymentGate::kAffiliateKey, QStringLiteral("aff-key"));
        state = ConnectivityState::online;
    }
    void TearDown() override {
        // The hooks capture this fixture and hand out root, so they are taken out before root and
        // the base fixture go.
        PaymentFlowUi::reset();
        PaymentRecovery::configure({});
        PaymentRecovery::reset();
        root.reset();
        PaymentsTest::TearDown();
    }
    // A pending card-reader attempt, and the provider's answer about it.
    void attempt(const char* id, const char* job, const char* ref, double amount, bool paid) {
        paymentRow(QString::fromLatin1(id), Json{{"job_id", job},
                                                 {"status", "pending"},
                                                 {"method", "CARD"},
                                                 {"provider", "sumup"},
                                                 {"our_ref", ref},
                                                 {"amount", amount}});
        // The reference is what ties the provider's transaction to the local attempt; both carry
        // the same our_ref and amount.
        if (paid)
            seedTransaction(Json{{"our_ref", ref}, {"status", "SUCCESSFUL"}, {"amount", amount}, {"currency", "EUR"}});
    }
    // Runs a recovery step, moving the manual clock on while it waits.
    void run(QCoro::Task<void> task) {
        bool done = false;
        // Sets done once the task has finished. As a coroutine lambda that captures by reference,
        // it has to stay in scope until then, and so does done.
        auto runner = [&](QCoro::Task<void> t) -> QCoro::Task<void> {
            co_await std::move(t);
            done = true;
        };
        QCoro::Task<void> running = runner(std::move(task));
        ASSERT_TRUE(waitUntil([&] {
            // The clock moves in steps of 50 ms between event rounds and may overshoot a wait
            // slightly, so the tests compare elapsed time with a lower bound.
            if (!done) clock.advance(std::chrono::milliseconds(50));
            return done;
        }));
    }

    ManualTimerSource clock;
    bool routeDecided = true;
    std::unique_ptr<QWidget> root;
    std::vector<PaymentQuestion> questions;
    std::vector<OutcomeSheetRequest> outcomes;
    QStringList opened;
};

// Four paid attempts over three jobs: p1 is the one in the marker and gets the outcome sheet,
// while p2 and p3 on j2 and p4 on j3 go into a single notice.
TEST_F(RecoveryFlowTest, ACardReaderReturnWithoutItsLinkShowsItsOutcomeAndAnnouncesTheOthers) {
    job("j1", Json{{"status", "ACTIVE"}, {"price", 40.0}});
    job("j2", Json{{"status", "ACTIVE"}, {"price", 100.0}, {"client_name", "Ada"}, {"title", "Lock"}});
    // Neither client nor title is given, which brings both fallback texts into this job's line.
    job("j3", Json{{"status", "ACTIVE"}, {"price", 100.0}, {"title", ""}});
    attempt("p1", "j1", "r1", 40, true);
    attempt("p2", "j2", "r2", 25, true);
    attempt("p3", "j2", "r3", 15, true);
    attempt("p4", "j3", "r4", 10, true);
    savePaymentInflight(std::nullopt, QStringLiteral("j1"), PaymentOrigin::job, QStringLiteral("r1"),
                        QStringLiteral("p1"), QStringLiteral("sumup"), prefs.get());
    LogCapture log;
    const std::chrono::milliseconds before = clock.now();
    run(PaymentRecovery::onResume(*repo));
    EXPECT_GE(clock.now() - before, PaymentRecovery::kResumeWait + 2 * PaymentRecovery::kAfterRoute);
    EXPECT_FALSE(prefs->contains(kPaymentInflightKey));
    EXPECT_EQ(log.count(QString::fromUtf8("[PaymentRecovery] callbacksiz dönüş — job/j1")), 1);
    EXPECT_EQ(log.count(QString::fromUtf8("[PaymentRecovery] 4 bekleyen, 4 tanesi çözüldü")), 1);
    // The interrupted payment's own outcome.
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].succeeded);
    EXPECT_FALSE(outcomes[0].isTerminal);
    EXPECT_DOUBLE_EQ(outcomes[0].attempt, 40);
    EXPECT_EQ(statusOf("p1"), "confirmed");
    // The payment of 40 covers the price of 40, so the job is finished as well.
    EXPECT_EQ(jobStatus("j1"), "DONE");
    // One notice for the others, one line per job with its sum; p1 is not listed.
    ASSERT_EQ(questions.size(), 1u);
    const InvoiceSettings money = SettingsService::instance().invoiceSettings();
    EXPECT_EQ(questions[0].title, translate("payments.arrived_title"));
    // Amounts are summed per job: 25 and 15 make the 40 on j2's line, which has nothing to do with
    // the 40 of p1, and j3 has its 10. The lines come in that order with a line break between
    // them.
    EXPECT_EQ(questions[0].message,
              translateArgs("payments.arrived_body", {"Ada", "Lock", money.formatMoney(40)}) + "\n" +
                  translateArgs("payments.arrived_body",
                                {translate("jobs.no_client"), translate("common.unknown"), money.formatMoney(10)}));
    EXPECT_EQ(questions[0].confirmLabel, translate("payments.go_to_jobs"));
    EXPECT_EQ(questions[0].cancelLabel, translate("common.close"));
    // The notice covers two jobs, so it leads to the list; with a single job it opens that job, as
    // the next test shows.
    EXPECT_EQ(opened, QStringList{"/jobs"});
}

TEST_F(RecoveryFlowTest, OneArrivedJobLeadsToThatJobAfterTheStartRouteIsChosen) {
    job("j2", Json{{"status", "ACTIVE"}, {"price", 100.0}, {"client_name", "Ada"}, {"title", "Lock"}});
    attempt("p2", "j2", "r2", 25, true);
    // Makes the wait for the start route run out, which shows that the notice still comes after a
    // bounded time.
    routeDecided = false;
    const std::chrono::milliseconds before = clock.now();
    run(PaymentRecovery::run(*repo));
    // The splash never decided: 24 looks 120 ms apart, then 350 ms.
    EXPECT_GE(clock.now() - before, 24 * PaymentRecovery::kRouteLookEvery + PaymentRecovery::kAfterRoute);
    EXPECT_TRUE(outcomes.empty()) << "no marker, no outcome";
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].confirmLabel, translate("payments.go_to_job"));
    EXPECT_EQ(opened, QStringList{"/jobs/j2"});
}

// The cases share one paid but still pending attempt, p2, and differ in marker, connection and
// kind of run. Only the silent run with a connected account confirms it, and no case shows a
// question or an outcome.
TEST_F(RecoveryFlowTest, WhatEachRunLeavesAlone) {
    struct Case {
        const char* name;
        // An empty function adds nothing to the common setup, and a null logLine leaves the log
        // unchecked.
        std::function<void(RecoveryFlowTest&)> arrange;
        bool resume;  // onResume, else a silent run
        bool settles;
        const char* logLine;
    };
    const Case cases[] = {
        {"a terminal marker on resume is only logged",
         [](RecoveryFlowTest& t) {
             savePaymentInflight(std::nullopt, QStringLiteral("j2"), PaymentOrigin::job, QStringLiteral("r2"),
                                 QStringLiteral("p2"), QStringLiteral("terminal_zvt"), t.prefs.get());
         },
         true, false, "[PaymentRecovery] sıcak dönüş atlandı: terminal turu uygulamanın içinde"},
        {"no marker on resume", {}, true, false, nullptr},
        {"a silent run settles and shows nothing", {}, false, true, "[PaymentRecovery] 1 bekleyen, 1 tanesi çözüldü"},
        {"without a connected account nothing is asked",
         [](RecoveryFlowTest& t) { t.exec("UPDATE payment_connections SET status = 'disconnected'"); }, false, false,
         nullptr},
    };
    job("j2", Json{{"status", "ACTIVE"}, {"price", 100.0}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what the previous case left behind: p2 is inserted again under the same id, the
        // account may be disconnected and a marker may still be stored.
        exec("DELETE FROM job_payments");
        exec("UPDATE payment_connections SET status = 'connected'");
        clearPaymentInflight(prefs.get());
        questions.clear();
        outcomes.clear();
        attempt("p2", "j2", "r2", 25, true);
        if (c.arrange) c.arrange(*this);
        // Read after arrange, since the terminal case saves its marker there; the later check then
        // wants a marker neither removed nor added by the run.
        const bool hadMarker = prefs->contains(kPaymentInflightKey);
        LogCapture log;
        run(c.resume ? PaymentRecovery::onResume(*repo) : PaymentRecovery::run(*repo, true));
        EXPECT_TRUE(questions.empty());
        EXPECT_TRUE(outcomes.empty());
        EXPECT_EQ(statusOf("p2"), c.settles ? "confirmed" : "pending");
        EXPECT_EQ(prefs->contains(kPaymentInflightKey), hadMarker) << "the marker stays for its own return";
        if (c.logLine) {
            EXPECT_EQ(log.count(QString::fromUtf8(c.logLine)), 1);
        }
    }
}

}  // namespace
}  // namespace qw::paytest
