// The job detail's look for a card payment whose outcome was lost, against a
// provider that answers what each case needs, and the repair of old payment rows.
#include "features_fixture.h"

#include "features/payments/job_payment_recovery.h"
#include "features/payments/payment_repo.h"
#include "features/records/job_status.h"

namespace qw::test {
namespace {

// A provider that answers with a set verification and counts its look-ups.
class FakeProvider : public PaymentProvider {
public:
    // The recovery tests steer this fake through checkStatus alone; the other overrides give
    // fixed, inert answers, so start never reports a begun payment.
    QString providerKey() const override { return QStringLiteral("sumup"); }
    QString displayName() const override { return QStringLiteral("Fake"); }
    bool capabilityFlag() const override { return true; }
    QCoro::Task<std::optional<PaymentBlockReason>> blockReason(QString, double) override { co_return std::nullopt; }
    QCoro::Task<bool> start(CardReaderRequest) override { co_return false; }
    CardReaderReturn parseReturn(const PaymentReturnMap&) const override { return {}; }
    // Each look-up is recorded before the answer goes back, so the size of asked counts calls and
    // its order is the call order. An absent provider reference is stored as "-", which keeps it
    // apart from an empty one.
    QCoro::Task<ProviderVerification> checkStatus(QString ourRef, std::optional<QString> providerRef) override {
        asked.push_back({ourRef, providerRef.value_or(QStringLiteral("-"))});
        co_return answer;
    }
    // Set before the event that should receive it; the same answer is given to each look-up until
    // a test replaces it.
    ProviderVerification answer;
    std::vector<std::pair<QString, QString>> asked;
};

// One change the repo handed to its queue callback, kept so a test can compare what would be sent
// with what the local row holds.
struct Queued {
    QString operation;
    Json payload;
    QString id;
};

// Runs a PaymentRepo on the fixture's database, with the outgoing queue replaced by a recording
// callback and the provider by the fake. Row changes can thus be checked twice: in the table and
// in queued.
class PaymentRecoveryTest : public FeaturesTest {
protected:
    void SetUp() override {
        FeaturesTest::SetUp();
        // The signed-in user's id goes into each row payment() writes; the repo's changes are tied
        // to that owner, as the "theirs" row further down shows.
        me = signIn();
        repo = std::make_unique<PaymentRepo>(
            deps(), [this](QString op, Json payload, QString id, QString table, QString) -> QCoro::Task<void> {
                // EXPECT rather than ASSERT, because ASSERT expands to a plain return, which a
                // coroutine body may not contain.
                EXPECT_EQ(table, "job_payments");
                queued.push_back({op, payload, id});
                co_return;
            });
    }

    // The short form of a job_payments row. Leaving out the last value gives an amount of 20, so a
    // case that expects another amount has to get it from its own row or from the provider.
    struct Row {
        const char* id;
        const char* status;
        const char* note;  // nullptr: none
        const char* ourRef;
        const char* provider;
        const char* createdAt;
        double amount = 20;
    };
    // Writes the row straight to the table, past the repo, so nothing lands in queued. No provider
    // reference is set: ourRef is what a look-up has to go by, and an empty one leaves the payment
    // without any.
    void payment(const Row& r) {
        insert("job_payments", {{"id", r.id},
                                {"user_id", me},
                                {"job_id", "j1"},
                                {"amount", r.amount},
                                {"currency", "EUR"},
                                {"method", "card"},
                                {"status", r.status},
                                {"note", r.note ? SqlValue(r.note) : SqlValue()},
                                {"our_ref", r.ourRef},
                                {"provider", r.provider},
                                {"created_at", r.createdAt}});
    }
    // Takes the first list the watch delivers, which gives the recovery the same row type the
    // repo's own stream produces.
    std::vector<JobPaymentsTableData> jobPayments() {
        return await(firstList(repo->watchJobPayments(QStringLiteral("j1"))));
    }
    // One payments event and the check it starts.
    void event(JobPaymentRecovery& recovery) {
        int finished = 0;
        // Connected before the payments are handed over, so a check that finishes at once is
        // counted too.
        auto c = QObject::connect(&recovery, &JobPaymentRecovery::checkFinished, [&] { ++finished; });
        recovery.onPayments(jobPayments());
        // The signal is expected for events that ask no provider as well; a check that ended
        // silently would make this wait fail.
        ASSERT_TRUE(waitUntil([&] { return finished == 1; }));
        QObject::disconnect(c);
        drainEvents();
    }
    // Leaves cachedRecovery unset, so a check built from these has to go to the provider. A test
    // that wants a cached answer adds it to the returned copy.
    JobPaymentRecovery::Deps recoveryDeps() {
        JobPaymentRecovery::Deps d;
        d.repo = repo.get();
        // Every key resolves to the one shared fake, so look-ups for card_app and terminal_zvt
        // rows end up in the same asked list.
        d.resolveProvider = [this](QString key) -> QCoro::Task<std::shared_ptr<PaymentProvider>> {
            resolved << key;
            std::shared_ptr<PaymentProvider> given = provider;
            co_return given;
        };
        return d;
    }

    QString me;
    std::unique_ptr<PaymentRepo> repo;
    std::shared_ptr<FakeProvider> provider = std::make_shared<FakeProvider>();
    std::vector<Queued> queued;
    QStringList resolved;
};

// A note holding the mark and nothing else; taking the mark off leaves no note at all.
const char* kDetached = R"({"detached":true})";

// Each case feeds the same recovery two payments events. The first shows who is looked up and what
// is offered, the second whether the outcome was settled or has to be asked for again.
TEST_F(PaymentRecoveryTest, RecoveryCheckAsksTheProviderAboutTheNewestDetachedPayment) {
    ProviderVerification succeeded;
    succeeded.found = true;
    succeeded.successful = true;
    // Differs from the default row amount of 20, so an offer of 25 proves that the provider's
    // figure was used and not the recorded one.
    succeeded.amount = 25;
    ProviderVerification unknown;
    // Neither found nor refused: the provider could not tell. For a terminal payment this still
    // leads to an offer, with the recorded amount of 18; for a card app payment it leads to
    // another look-up.
    unknown.retryable = true;
    ProviderVerification refused;
    refused.found = true;

    // An offer's amount and its two flags are compared just when offered is set; in the other
    // cases those columns are fillers.
    struct Case {
        const char* name;
        std::vector<Row> rows;
        ProviderVerification answer;
        const char* lookedUp;  // our_ref asked about on the first event; nullptr: nobody asked
        const char* offered;   // nullptr: nothing offered
        double amount;
        bool terminalUnknown, notTerminal;
        // A running total over both events, since asked is not cleared between them: 1 means the
        // first answer was enough, 2 that the provider was asked again, 0 that it was never asked.
        int lookUpsAfterSecondEvent;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"a confirmed payment: nothing offered",
         {{"ok", "confirmed", nullptr, "r0", "card_app", "2024-05-02T10:00:00Z"},
          {"d1", "failed", kDetached, "r1", "card_app", "2024-05-01T10:00:00Z"}},
         succeeded, nullptr, nullptr, 0, false, false, 0},
        {"two candidates: the newer is looked up",
         {{"old", "failed", kDetached, "r-old", "card_app", "2024-05-01T10:00:00Z"},
          {"new", "failed", kDetached, "r-new", "card_app", "2024-05-03T10:00:00Z"}},
         succeeded, "r-new", "new", 25, false, true, 1},
        {"no references: not looked up, and not again",
         {{"d1", "failed", kDetached, "", "card_app", "2024-05-01T10:00:00Z"}},
         succeeded, nullptr, nullptr, 0, false, false, 0},
        {"terminal could not tell: offered with the flag",
         {{"t1", "failed", kDetached, "r-t", "terminal_zvt", "2024-05-01T10:00:00Z", 18}},
         unknown, "r-t", "t1", 18, true, false, 1},
        {"card app could not tell: asked again on the next event",
         {{"c1", "failed", kDetached, "r-c", "card_app", "2024-05-01T10:00:00Z"}},
         unknown, "r-c", nullptr, 0, false, false, 2},
        {"found but not successful: declined",
         {{"c1", "failed", R"({"_metin":"first try","detached":true})", "r-c", "card_app", "2024-05-01T10:00:00Z"}},
         refused, "r-c", nullptr, 0, false, false, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ids such as d1 and c1 come back in later cases, so the rows of the previous case have to
        // go first.
        db().executeBlocking(QStringLiteral("DELETE FROM job_payments"));
        for (const Row& r : c.rows) payment(r);
        // The fake lives as long as the test, while the recovery is new for each case; without
        // clearing, earlier look-ups would count here.
        provider->asked.clear();
        provider->answer = c.answer;
        JobPaymentRecovery recovery(QStringLiteral("j1"), recoveryDeps());
        event(recovery);
        if (c.lookedUp) {
            // Fatal, because the next line indexes the first look-up.
            ASSERT_EQ(provider->asked.size(), 1u);
            EXPECT_EQ(provider->asked[0].first, c.lookedUp);
        } else {
            EXPECT_TRUE(provider->asked.empty());
        }
        if (c.offered) {
            ASSERT_TRUE(recovery.recoveryPayment().has_value());
            EXPECT_EQ(recovery.recoveryPayment()->id, c.offered);
            EXPECT_DOUBLE_EQ(recovery.recoveryAmount(), c.amount);
            EXPECT_EQ(recovery.recoveryTerminalUnknown(), c.terminalUnknown);
            EXPECT_EQ(recovery.recoveryNotTerminal(), c.notTerminal);
            EXPECT_FALSE(recovery.recoveryDateText().isEmpty());
        } else {
            EXPECT_FALSE(recovery.recoveryPayment().has_value());
        }
        // The rows are read afresh. In the declined case the first event has already taken the
        // mark off the note, so the payment is no candidate any more and the total stays at 1.
        event(recovery);
        EXPECT_EQ(int(provider->asked.size()), c.lookUpsAfterSecondEvent);
    }
    // The declined payment lost its mark, kept its text, and its change is queued.
    const auto declined = await(repo->recoveryCandidates(QStringLiteral("j1")));
    EXPECT_TRUE(declined.empty());
    const SqlResult row = db().selectBlocking(QStringLiteral("SELECT status, note, is_synced FROM job_payments"));
    EXPECT_EQ(row.value(0, u"status").toText(), "failed");
    EXPECT_EQ(row.value(0, u"note").toText(), "first try");
    EXPECT_EQ(row.value(0, u"is_synced").toInteger(), 0);
    // The queue is not emptied between cases, so the declined payment's change is looked for at
    // its end.
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued.back().operation, "UPDATE");
    EXPECT_EQ(queued.back().payload["note"], "first try");
}

// The cached amount of 31.5 differs from the row's 30, so the amount offered shows which source
// was used.
TEST_F(PaymentRecoveryTest, AVerifiedEntryOfTheJobsListIsOfferedWithoutAskingAgain) {
    payment({"d1", "failed", kDetached, "r1", "card_app", "2024-05-01T10:00:00Z", 30});
    JobPaymentRecovery::Deps d = recoveryDeps();
    d.cachedRecovery = [this](const QString& jobId) -> std::optional<CachedRecovery> {
        // The lookup is by job id, and a job without an entry yields nullopt.
        if (jobId != "j1") return std::nullopt;
        return CachedRecovery{jobPayments().front(), 31.5};
    };
    JobPaymentRecovery recovery(QStringLiteral("j1"), d);
    event(recovery);
    EXPECT_TRUE(provider->asked.empty());
    ASSERT_TRUE(recovery.recoveryPayment().has_value());
    EXPECT_DOUBLE_EQ(recovery.recoveryAmount(), 31.5);
}

// The two ends of a detached payment: its note loses the mark the same way on both, the
// re-attach writes an amount only when one is given, and each change is queued.
TEST_F(PaymentRecoveryTest, NotReceivedAndReattachTakeTheMarkOffTheNote) {
    // The note before and after; nullopt stands for a NULL column. Text kept under "_metin" comes
    // back as plain text, other keys such as "tip" stay as JSON, and a note without the mark is
    // left as it was.
    struct Case {
        const char* note;
        std::optional<QString> after;
    };
    const std::vector<Case> notes = {
        {R"({"_metin":"front door","detached":true})", QStringLiteral("front door")},
        {R"({"detached":true})", std::nullopt},
        {R"({"tip":2,"detached":true})", QStringLiteral(R"({"tip":2})")},
        {"paid at the door", QStringLiteral("paid at the door")},
    };
    // The status is both the expected result and the choice of call: "failed" runs
    // markDetachedNotReceived, "confirmed" runs reattachDetachedPayment with the amount, if there
    // is one.
    struct Action {
        const char* name;
        const char* status;
        std::optional<double> amount;
    };
    const std::vector<Action> actions = {
        {"not received", "failed", std::nullopt},
        {"re-attached as recorded", "confirmed", std::nullopt},
        {"re-attached with the provider's amount", "confirmed", 22.5},
    };
    for (const Action& a : actions) {
        for (const Case& c : notes) {
            SCOPED_TRACE(std::string(a.name) + " / " + c.note);
            // Every pairing of action and note starts from one fresh row and an empty queue, so
            // the exact queue size of 1 below can be checked.
            db().executeBlocking(QStringLiteral("DELETE FROM job_payments"));
            queued.clear();
            payment({"d1", "failed", c.note, "r1", "card_app", "2024-05-01T10:00:00Z", 20});
            if (QString::fromLatin1(a.status) == "failed")
                await(repo->markDetachedNotReceived(QStringLiteral("d1")));
            else
                await(repo->reattachDetachedPayment(a.amount, QStringLiteral("d1")));
            const SqlResult row = db().selectBlocking(QStringLiteral("SELECT * FROM job_payments WHERE id = 'd1'"));
            EXPECT_EQ(row.value(0, u"status").toText(), a.status);
            const SqlValue note = row.value(0, u"note");
            // NULL is turned into nullopt first, so a note that was emptied instead of removed
            // would not pass for a cleared one.
            EXPECT_EQ(note.isNull() ? std::nullopt : std::optional<QString>(note.toText()), c.after);
            // With 22.5 given the row changes to 22.5; without an amount it keeps the recorded 20.
            EXPECT_DOUBLE_EQ(row.value(0, u"amount").toReal(), a.amount.value_or(20));
            EXPECT_EQ(row.value(0, u"is_synced").toInteger(), 0);
            ASSERT_EQ(queued.size(), 1u);
            const Json& p = queued[0].payload;
            EXPECT_EQ(queued[0].operation, "UPDATE");
            EXPECT_EQ(p["user_id"], me.toStdString());
            EXPECT_EQ(p["status"], a.status);
            // A removed note is queued as an explicit null, matching the NULL in the local row.
            EXPECT_EQ(p["note"], c.after ? Json(c.after->toStdString()) : Json(nullptr));
            // The key is missing when no amount was given, so the queued update does not carry an
            // amount nobody changed.
            EXPECT_EQ(p.contains("amount"), a.amount.has_value());
            EXPECT_TRUE(p.contains("updated_at"));
        }
    }

    // Another user's row is never touched, and the re-attach says so.
    db().executeBlocking(QStringLiteral("DELETE FROM job_payments"));
    queued.clear();
    // Inserted directly because payment() always writes the signed-in user as owner.
    insert("job_payments", {{"id", "theirs"},
                            {"user_id", "someone-else"},
                            {"job_id", "j1"},
                            {"amount", 20},
                            {"currency", "EUR"},
                            {"method", "card"},
                            {"status", "failed"},
                            {"note", kDetached}});
    QStringList lines;
    log::setSink([&](const QString& l) { lines << l; });
    // 99 is far from the stored 20, so a write that ignored the owner would show in the amount
    // check below.
    await(repo->reattachDetachedPayment(99, QStringLiteral("theirs")));
    await(repo->markDetachedNotReceived(QStringLiteral("theirs")));
    log::setSink({});
    EXPECT_TRUE(queued.empty());
    const SqlResult theirs = db().selectBlocking(QStringLiteral("SELECT * FROM job_payments WHERE id = 'theirs'"));
    EXPECT_EQ(theirs.value(0, u"note").toText(), kDetached);
    EXPECT_DOUBLE_EQ(theirs.value(0, u"amount").toReal(), 20);
    // Two calls were refused, but the re-attach is the one whose log line is matched. The match is
    // on the literal log text, so rewording that message means changing it here too.
    EXPECT_EQ(lines.filter(QStringLiteral("reattach atlandı: theirs")).size(), 1) << lines.join("|").toStdString();
}

// Marks a note and then strips the result, so the two functions are checked as a pair. Outer
// whitespace is trimmed and does not come back, and a blank note counts as none. An empty object
// and an array are wrapped as text, while {"tip":2} gets the mark added beside its own key.
TEST(PaymentNoteTest, DetachedMarkGoesOnAndComesOffAgain) {
    struct Case {
        std::optional<QString> note;
        QString marked;
        std::optional<QString> cleared;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("paid at the door"), R"({"_metin":"paid at the door","detached":true})",
         QStringLiteral("paid at the door")},
        {std::nullopt, R"({"detached":true})", std::nullopt},
        {QStringLiteral(R"({"tip":2})"), R"({"tip":2,"detached":true})", QStringLiteral(R"({"tip":2})")},
        {QStringLiteral("  paid at the door \n"), R"({"_metin":"paid at the door","detached":true})",
         QStringLiteral("paid at the door")},
        {QStringLiteral("   "), R"({"detached":true})", std::nullopt},
        {QStringLiteral("{}"), R"({"_metin":"{}","detached":true})", QStringLiteral("{}")},
        {QStringLiteral("[1,2]"), R"({"_metin":"[1,2]","detached":true})", QStringLiteral("[1,2]")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note.value_or("(none)").toStdString());
        const QString marked = markPaymentNoteDetached(c.note);
        // Compared as text, so key order counts: the mark has to follow the existing keys, as in
        // {"tip":2,"detached":true}, which sorted keys would not give.
        EXPECT_EQ(marked, c.marked);
        EXPECT_EQ(stripDetachedMark(marked), c.cleared);
    }
}

TEST(PaymentNoteTest, RecoveryPredicates) {
    JobPaymentsTableData r;
    // The capital letter is deliberate input: the status has to be recognised whatever its case.
    r.status = QStringLiteral("Failed");
    r.note = QString::fromLatin1(kDetached);
    r.ourRef = QStringLiteral("  ");
    EXPECT_FALSE(isRecoveryCandidate(r));  // nothing to look it up by
    // One usable reference is enough, even with a blank ourRef.
    r.providerRef = QStringLiteral("tx-9");
    EXPECT_TRUE(isRecoveryCandidate(r));
    // The key alone does not make a candidate; its value has to be true.
    r.note = QStringLiteral(R"({"detached":false})");
    EXPECT_FALSE(isRecoveryCandidate(r));
    EXPECT_TRUE(isTerminalProviderKey(QStringLiteral(" terminal_zvt")));
    EXPECT_FALSE(isTerminalProviderKey(std::nullopt));
    EXPECT_EQ(formatRecoveryDate(QStringLiteral("not a date")), QString());
    // Fixes the zone, as the date is shown in local time: Berlin is two hours ahead of UTC in May,
    // so 10:05Z becomes 12:05. The day comes first, and the spaces around the input are ignored.
    TimeZoneScope zone("Europe/Berlin");
    EXPECT_EQ(formatRecoveryDate(QStringLiteral(" 2024-05-01T10:05:00Z ")), "01/05/24 12:05");
}

// Four rows go in and one may change: two deleted ones, a healthy one, and one that still carries
// the old status "detached".
TEST_F(PaymentRecoveryTest, RepairTurnsOldDetachedRowsIntoFailedAndLeavesDeletedRowsDeleted) {
    payment({"gone1", "confirmed", nullptr, "a", "card_app", "2024-05-01T10:00:00Z"});
    payment({"gone2", "confirmed", nullptr, "b", "card_app", "2024-05-01T10:00:00Z"});
    payment({"old", "detached", "paid by card", "c", "card_app", "2024-05-01T10:00:00Z"});
    payment({"fine", "confirmed", nullptr, "d", "card_app", "2024-05-01T10:00:00Z"});
    // Deletion is set afterwards because payment() has no field for it. With is_synced at 1 the
    // rows look like deletions that need no upload, so a repair that touched them would show in
    // the flag.
    db().executeBlocking(QStringLiteral("UPDATE job_payments SET deleted_at = '2024-06-01T00:00:00Z', is_synced = 1 "
                                        "WHERE id IN ('gone1', 'gone2')"));
    QStringList lines;
    log::setSink([&](const QString& l) { lines << l; });
    await(repo->repairPayments());
    log::setSink({});

    // Rows deleted on another device stay deleted: reviving them would count money the backend
    // no longer has, and the next pull would delete them again.
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].operation, "UPDATE");
    EXPECT_EQ(queued[0].id, "old");
    EXPECT_EQ(queued[0].payload["user_id"], me.toStdString());
    EXPECT_EQ(queued[0].payload["status"], "failed");
    // The old status moves into the note: the row becomes failed, and its plain text is kept under
    // "_metin" beside the mark, the form the recovery check looks for.
    EXPECT_EQ(queued[0].payload["note"], R"({"_metin":"paid by card","detached":true})");
    const SqlResult deleted = db().selectBlocking(
        QStringLiteral("SELECT COUNT(*) FROM job_payments WHERE deleted_at IS NOT NULL AND is_synced = 1"));
    EXPECT_EQ(deleted.at(0, 0).toInteger(), 2);
    const SqlResult old =
        db().selectBlocking(QStringLiteral("SELECT status, is_synced FROM job_payments WHERE id = 'old'"));
    EXPECT_EQ(old.value(0, u"status").toText(), "failed");
    EXPECT_EQ(old.value(0, u"is_synced").toInteger(), 0);
    // The first count is 0 although two deleted rows are present, and the second is the one
    // converted row.
    EXPECT_EQ(lines.filter(QStringLiteral("[PaymentRepo] onarım: 0 mezar taşı, 1 eski ayrık durum")).size(), 1);

    // Nothing left to repair: no queue entry and no line.
    queued.clear();
    lines.clear();
    // The sink was reset after the first run and has to be set again, or the absence of a line
    // would prove nothing.
    log::setSink([&](const QString& l) { lines << l; });
    await(repo->repairPayments());
    log::setSink({});
    // The converted row now reads failed, so a second run does not pick it up; repeating the
    // repair queues no duplicate.
    EXPECT_TRUE(queued.empty());
    EXPECT_TRUE(lines.filter(QStringLiteral("onarım")).isEmpty());
}

}  // namespace
}  // namespace qw::test
