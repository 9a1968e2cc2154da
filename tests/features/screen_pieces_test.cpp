// Small pieces other screens rest on: the totals an arrived-payment notice leaves out and the
// hand-over of arrived payments, the next payment of a recurring expense, the document
// settings' next-number refresh and anchor look-up, and the live card readiness answer.
#include "core/log.h"
#include "features/expenses/recurring_expenses.h"
#include "features/invoices/document_settings_loaders.h"
#include "features/payments/payment_gate.h"
#include "features/records/arrived_payments.h"
#include "features/records/expense.h"
#include "features_fixture.h"
#include "support/wait_until.h"

#include <cmath>
#include <limits>

namespace qw {
namespace {

TEST(ArrivedPayments, NonPositiveTotalsAreLeftOutAndNaNStays) {
    // NaN compares false with everything. A test written as total <= 0 keeps it, as expected here,
    // while the seemingly equal !(total > 0) would leave it out.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double total;
        bool leftOut;
    } cases[] = {{0.0, true}, {-0.0, true}, {-5.0, true}, {0.01, false}, {nan, false}};
    for (const auto& c : cases) EXPECT_EQ(isNonPositiveTotal(QStringLiteral("job"), c.total), c.leftOut) << c.total;
}

TEST(ArrivedPayments, EachListIsAnnouncedOnce) {
    // The list is static and shared by the whole process, so it is emptied first and does not
    // depend on what ran earlier.
    ArrivedPaymentsToAnnounce::replace({});
    EXPECT_TRUE(ArrivedPaymentsToAnnounce::take().isEmpty()) << "a notice before any recovery finds nothing";
    const QList<ArrivedPayment> confirmed = {{"j1", "p1", 20.0}, {"j2", "p2", 5.0}};
    ArrivedPaymentsToAnnounce::replace(confirmed);
    // take() hands the list over and empties it in one step; that is what keeps a second notice
    // from announcing the same payments.
    EXPECT_EQ(ArrivedPaymentsToAnnounce::take(), confirmed);
    EXPECT_TRUE(ArrivedPaymentsToAnnounce::take().isEmpty()) << "the second notice finds it empty";
}

Expense recurring(const char* id, const char* parent, Instant date, const char* frequency = "monthly") {
    Expense e;
    e.id = QString::fromLatin1(id);
    // An empty parent leaves the field unset, which makes the expense the head of its own series.
    // Otherwise it belongs to the series of that id.
    if (*parent) e.parentRecurringId = QString::fromLatin1(parent);
    e.isRecurring = true;
    e.recurringFrequency = QString::fromLatin1(frequency);
    e.date = date;
    e.createdAt = date;
    return e;
}

AllExpensesReader readerOf(std::vector<Expense> all) {
    // The list is held by the lambda, and a coroutine lambda does not copy its captures into its
    // own frame. The reader must therefore outlive the task it returns; in the test below the case
    // array keeps it alive.
    return [all]() -> QCoro::Task<std::vector<Expense>> { co_return all; };
}

// The next date is worked out from the whole series where it can be read, and from the expense's
// own date where it cannot. The 31st shows the difference, since February shortens it.
TEST(RecurringExpenseNextPayment, FromTheSeriesOrTheExpenseItself) {
    const Instant jan31 = Instant::local(2025, 1, 31);
    const Instant feb28 = Instant::local(2025, 2, 28);
    const Expense head = recurring("h", "", jan31);
    const Expense second = recurring("s", "h", feb28);
    Expense oneOff = head;
    oneOff.isRecurring = false;
    Expense noFrequency = head;
    noFrequency.recurringFrequency = QString();
    // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
    // exception then travels in the task and appears when it is awaited, not when the reader is
    // called.
    AllExpensesReader failing = []() -> QCoro::Task<std::vector<Expense>> {
        throw std::runtime_error("disk");
        co_return {};
    };
    struct Case {
        const char* name;
        Expense expense;
        AllExpensesReader all;
        std::optional<Instant> next;
    };
    // The series runs 31 January, 28 February. Counted from its start, the next payment is 31
    // March, for the head as well as for the second expense; counted from the second expense alone
    // it is 28 March. The weekly case adds seven days to 28 February and lands on 7 March.
    const Case cases[] = {
        {"not recurring", oneOff, readerOf({head, second}), std::nullopt},
        {"no frequency", noFrequency, readerOf({head}), std::nullopt},
        {"a series begun on the 31st keeps the 31st", second, readerOf({head, second, recurring("x", "", feb28)}),
         Instant::local(2025, 3, 31)},
        {"the head finds its series", head, readerOf({second, head}), Instant::local(2025, 3, 31)},
        {"a short month clamps", recurring("h", "", jan31), readerOf({recurring("h", "", jan31)}),
         Instant::local(2025, 2, 28)},
        {"the series cannot be read: its own date", second, failing, Instant::local(2025, 3, 28)},
        {"weekly from its own date", recurring("w", "", feb28, "weekly"), readerOf({}), Instant::local(2025, 3, 7)},
    };
    QStringList logged;
    log::setSink([&](const QString& line) { logged << line; });
    for (const Case& c : cases) {
        EXPECT_EQ(test::await(RecurringExpense::nextPaymentDate(c.expense, c.all)), c.next) << c.name;
    }
    log::setSink({});
    // Of the cases above, one has a failing reader, so exactly one such line is expected. The
    // unreadable series is logged and does not reach the caller as an exception.
    EXPECT_EQ(logged.filter(QString::fromUtf8("[RecurringExpense] sıradaki ödeme okunamadı: ")).size(), 1);
}

TEST(DocumentSettingsNumbers, ATypedNumberStaysAndAnUntouchedOneMoves) {
    QHash<QString, QString> configured{
        {"invoice", "100"}, {"credit_note", "5"}, {"receipt", "1"}, {"receipt_cash", "1"}};
    QHash<QString, QString> free{{"invoice", "100"}, {"credit_note", "5"}, {"receipt", "1"}, {"receipt_cash", "1"}};
    // The fields start out showing the configured numbers, which is how the refresher recognises a
    // field nobody has typed in.
    QHash<QString, QString> shown = configured;
    QStringList asked;
    NextNumberInputs inputs;
    inputs.configured = [&](const QString& s) { return configured.value(s); };
    inputs.nextFree = [&](NumberSeries series) -> QCoro::Task<QString> {
        // Noted before the throw below, so the failing receipt series still appears in the list of
        // what was asked.
        asked << series.key + ":" + series.documentType;
        if (series.key == u"receipt") throw std::runtime_error("read failed");
        co_return free.value(series.key);
    };
    inputs.shown = [&](const QString& s) { return shown.value(s); };
    inputs.show = [&](const QString& s, const QString& text) { shown[s] = text; };
    NextNumberRefresher refresher(inputs);
    QObject screen;
    test::await(refresher.refresh(&screen));
    // The series key and the document type are separate: receipt_cash has its own number but asks
    // with the type receipt. It also comes after the failing series, which shows that the loop
    // goes on.
    EXPECT_EQ(asked,
              QStringList({"invoice:invoice", "credit_note:credit_note", "receipt:receipt", "receipt_cash:receipt"}))
        << "a failing series does not stop the others";

    // The user types a credit note number; another device issues invoice 100 and note 5.
    shown["credit_note"] = "40";
    free["invoice"] = "101";
    free["credit_note"] = "6";
    test::await(refresher.refresh(&screen));
    // The field still showed the configured 100, so it may move to 101. The credit note shows 40
    // where 5 was configured, so the free number 6 must not replace it.
    EXPECT_EQ(shown["invoice"], "101") << "untouched: moves";
    EXPECT_EQ(shown["credit_note"], "40") << "typed: kept";
    free["invoice"] = "102";
    test::await(refresher.refresh(&screen));
    // The field now shows 101, which is no longer the configured 100. It moves because 101 is what
    // the refresher itself filled in last, so that value has to be remembered between refreshes.
    EXPECT_EQ(shown["invoice"], "102") << "the number this screen filled in moves on";
    EXPECT_EQ(refresher.lastFilled("invoice"), "102");

    // The screen closed during a read: nothing more is shown.
    free["invoice"] = "103";
    auto closingScreen = std::make_unique<QObject>();
    // A QPointer turns null when its object is destroyed, so the refresher can notice that the
    // screen is gone.
    QPointer<QObject> guard(closingScreen.get());
    inputs.nextFree = [&](NumberSeries) -> QCoro::Task<QString> {
        // Destroys the screen while the number is being read, before the read returns its value.
        closingScreen.reset();
        co_return QStringLiteral("103");
    };
    NextNumberRefresher late(inputs);
    test::await(late.refresh(guard));
    EXPECT_EQ(shown["invoice"], "102");
}

TEST(DocumentSettingsAnchor, SplitAndLookUpOrder) {
    // Without a # there is no field part at all, while "company#" has one that is empty. The two
    // results are not equal and must be kept apart.
    EXPECT_EQ(splitAnchor("company"), (AnchorParts{"company", std::nullopt}));
    EXPECT_EQ(splitAnchor("company#iban"), (AnchorParts{"company", QStringLiteral("iban")}));
    EXPECT_EQ(splitAnchor("company#"), (AnchorParts{"company", QString()}));
    const QHash<QString, QString> fields{{"company#IBAN", "field: iban (translated, in section)"},
                                         {"bank#swift", "field: swift"},
                                         {"VAT", "field: vat (translated)"}};
    const QHash<QString, QString> sections{{"Company", "section: company (translated)"},
                                           {"numbers", "section: numbers"}};
    // An unknown key comes back unchanged, so keys such as "swift" or "numbers" can still be found
    // under their own name.
    auto translate = [](const QString& key) {
        static const QHash<QString, QString> t{{"iban", "IBAN"}, {"vat", "VAT"}, {"company", "Company"}};
        return t.value(key, key);
    };
    // A field is preferred to its section: "company#iban" could also match the Company section.
    // The field is found as "company#IBAN", as the untranslated "bank#swift", or by its label
    // "VAT" alone. If no field fits, the section is looked up by name or translation, and if that
    // fails too there is no target.
    const struct {
        const char* anchor;
        std::optional<QString> target;
    } cases[] = {
        {"company#iban", "field: iban (translated, in section)"},
        {"bank#swift", "field: swift"},
        {"other#vat", "field: vat (translated)"},
        {"company#nothing", "section: company (translated)"},
        {"company", "section: company (translated)"},
        {"numbers", "section: numbers"},
        {"nowhere#nothing", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(findAnchorTarget<QString>(c.anchor, fields, sections, translate), c.target) << c.anchor;
}

// ---- card readiness ----

class CardReadinessTest : public test::FeaturesTest {
protected:
    void SetUp() override {
        // The base fixture has to be set up before signIn() can be used.
        FeaturesTest::SetUp();
        me = signIn();
    }
    CardReadinessWatch::Deps deps() {
        CardReadinessWatch::Deps d;
        d.canTakeCard = [this]() -> QCoro::Task<bool> {
            // Counted before the throw, so a failed evaluation is visible to the tests even though
            // it gives no answer.
            ++asked;
            if (failing) throw std::runtime_error("settings unreadable");
            co_return answer;
        };
        d.listenTerminalConfig = [this](std::function<void()> onChange) {
            terminalListeners.push_back(onChange);
            const size_t at = terminalListeners.size() - 1;
            // Cancelling empties the slot and does not erase it. Erasing would shift the later
            // entries, and the index held by another cancel function would then point at the wrong
            // listener.
            return std::function<void()>([this, at] { terminalListeners[at] = nullptr; });
        };
        // The qualifier is needed: deps() of this class hides the one of the base fixture, and
        // without it the call would lead back here.
        FeatureRepo repo(FeaturesTest::deps());
        // The repo is captured by value because the local variable is gone by the time the watch
        // loads the connections.
        d.paymentConnections = [repo] { return loadPaymentConnections(repo); };
        return d;
    }
    void saveTerminalConfig() {
        // Cancelled slots are skipped; calling an empty std::function throws.
        for (auto& l : terminalListeners)
            if (l) l();
    }
    int liveListeners() const {
        int n = 0;
        for (const auto& l : terminalListeners) n += l ? 1 : 0;
        return n;
    }

    QString me;
    int asked = 0;
    // The fake reads this and failing through this, so a test can change the outcome while a watch
    // is already listening.
    bool answer = false;
    bool failing = false;
    std::vector<std::function<void()>> terminalListeners;
};

TEST_F(CardReadinessTest, EmitsOnListenOnATerminalSaveAndOnANewConnection) {
    auto watch = PaymentGate::instance().watchCanTakeCard(deps());
    std::vector<bool> answers;
    QObject::connect(watch.get(), &CardReadinessWatch::answered, [&](bool a) { answers.push_back(a); });
    watch->onCardReadinessListen();
    ASSERT_TRUE(test::waitUntil([&] { return !answers.empty(); }));
    EXPECT_FALSE(answers.back());
    EXPECT_EQ(liveListeners(), 1);

    answer = true;
    // Taken just before the trigger. The test waits for growth beyond this number and so does not
    // depend on how many answers a single trigger produces.
    const size_t before = answers.size();
    saveTerminalConfig();
    ASSERT_TRUE(test::waitUntil([&] { return answers.size() > before; }));
    EXPECT_TRUE(answers.back()) << "saving a terminal answers again";

    // A card-reader account connected on another device arrives by sync.
    const size_t beforeRow = answers.size();
    insert("payment_connections", {{"id", "pc1"}, {"user_id", me}, {"provider", "sumup"}, {"status", "connected"}});
    // Events are drained on each turn so that the news of the inserted row can reach the watch
    // while the test waits.
    ASSERT_TRUE(test::waitUntil([&] {
        test::drainEvents();
        return answers.size() > beforeRow;
    }));
    // The fake does not look at the new row, so the answer is still true. What the row proves is
    // that a stored connection causes another evaluation.
    EXPECT_TRUE(answers.back());

    // A failing evaluation emits nothing.
    failing = true;
    const size_t beforeFailure = answers.size();
    const int askedBefore = asked;
    saveTerminalConfig();
    // Waits for the question, since there will be no answer to wait for. The draining afterwards
    // gives a late signal the chance to arrive before the count is compared.
    ASSERT_TRUE(test::waitUntil([&] { return asked > askedBefore; }));
    test::drainEvents();
    EXPECT_EQ(answers.size(), beforeFailure);
}

TEST_F(CardReadinessTest, CancellingStopsEveryLaterEvaluation) {
    auto watch = PaymentGate::instance().watchCanTakeCard(deps());
    int answers = 0;
    QObject::connect(watch.get(), &CardReadinessWatch::answered, [&](bool) { ++answers; });
    watch->onCardReadinessListen();
    // Waits for the first answer so that the cancel below meets a watch that is already running.
    ASSERT_TRUE(test::waitUntil([&] { return answers > 0; }));
    test::await(watch->onCardReadinessCancel());
    EXPECT_TRUE(watch->closed());
    // Both sources must be let go: the terminal listener here and the subscription to the
    // connections in the next line.
    EXPECT_EQ(liveListeners(), 0);
    EXPECT_FALSE(watch->hasConnectionsSubscription());
    const int askedBefore = asked;
    const int answersBefore = answers;
    // Fires both triggers that caused evaluations in the test above, a terminal save and a new
    // connection.
    saveTerminalConfig();
    insert("payment_connections", {{"id", "pc2"}, {"user_id", me}, {"provider", "sumup"}, {"status", "connected"}});
    test::drainEvents();
    // Moves the fixture's timers forward as well, so an evaluation that was merely postponed would
    // show up in the counts.
    timers_.advance(500);
    test::drainEvents();
    // Checks the questions as well as the answers: an evaluation that still ran but kept its
    // result to itself would pass the second check alone.
    EXPECT_EQ(asked, askedBefore);
    EXPECT_EQ(answers, answersBefore);
}

}  // namespace
}  // namespace qw
