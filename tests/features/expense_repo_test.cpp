// The expense repository against the in-process stand-in backend: inserts
// online, offline and against a refusing backend; updates that stay unsent
// until the backend answers with the row and are queued otherwise, up to the
// conflict handling of a stale one; the delete that stops a series and keeps
// files other expenses still name; the next payment of a series with its
// one-per-day rule, also across two devices; the list's search and its totals
// over exactly the listed rows.
#include "core/translations.h"
#include "data/queries/expenses_dao.h"
#include "features/expenses/expense_repo.h"
#include "features/expenses/recurring_expenses.h"
#include "support/qt_print.h"
#include "support/time_zone_scope.h"
#include "sync/initial_sync.h"
#include "sync/sync_fixture.h"

#include <QSet>

namespace qw {
namespace {

using synctest::await;
using synctest::waitUntil;

// Base of the repository tests. SyncFixture supplies the client, the database, the engine and the
// settable connectivity `state`; this class puts an ExpenseRepo on top. Tests switch `state` to
// choose between sending at once and queueing, and call drain() when the queued operations are to
// go out.
class ExpenseRepoTest : public synctest::SyncFixture {
protected:
    void SetUp() override {
        SyncFixture::SetUp();
        repo = std::make_unique<ExpenseRepo>(depsFor(client.get(), db.get()));
        // The dependencies carry no engine, so a repo built by hand needs this call as well; the
        // tests that replace `repo` or add a second one repeat it.
        repo->setSyncEngine(&engine());
    }
    void TearDown() override {
        // The repo was given raw pointers to the client, the database and the engine, so it has to
        // go before the base class takes those down.
        repo.reset();
        SyncFixture::TearDown();
    }

    // Builds the dependencies from borrowed pointers; the backend and the database must outlive
    // the repo made from them. Without the third argument `translate` stays an empty function.
    FeatureRepo::Deps depsFor(BackendClient* backend, AppDatabase* database,
                              std::function<QString(const QString&)> translate = {}) {
        FeatureRepo::Deps d;
        d.client = backend;
        d.database = database;
        d.translate = std::move(translate);
        return d;
    }

    // An expense as a pull leaves it: synced, with a stamp.
    void localExpense(const QString& id, const QString& columns = {}, const SqlParams& values = {}) {
        // The first two placeholders are the id and the owner, so the extra values must be
        // appended after them.
        SqlParams params{id, userId};
        QString marks;
        for (const SqlValue& v : values) {
            params.push_back(v);
            marks += QStringLiteral(", ?");
        }
        // Both markers are filled by one arg() call, so text put in for the first is not searched
        // for the second.
        exec(QStringLiteral("INSERT INTO expenses (id, user_id, title, amount, date, updated_at, created_at, "
                            "is_synced%1) VALUES (?, ?, 'Fuel', 10, '2025-03-01T10:00:00.000Z', 's0', 's0', 1%2)")
                 .arg(columns.isEmpty() ? QString() : QStringLiteral(", ") + columns, marks),
             params);
    }
    // The same row on the backend, the local copy taking the backend's stamp.
    void onBackendToo(const QString& id, Json extra = Json::object()) {
        Json row{{"id", id.toStdString()}, {"user_id", userId.toStdString()}, {"title", "Fuel"}, {"amount", 10}};
        // Keys in `extra` overwrite the defaults above, so a test can change the title or amount
        // as well as add columns.
        for (auto it = extra.begin(); it != extra.end(); ++it) row[it.key()] = it.value();
        serverInsert("expenses", row);
        exec("UPDATE expenses SET updated_at = ? WHERE id = ?",
             {serverText(*serverRow("expenses", id), "updated_at"), id});
    }
    QStringList queued() { return queuedOps(); }
    std::optional<Json> queuedPayload(const QString& table, const QString& operation, const QString& recordId) {
        return queuedPayloadOf(table, operation, recordId);
    }
    QString text(const QString& sql, const SqlParams& params = {}) { return firstCell(sql, params); }
    // Makes the backend answer matching requests with status 400. The fault has to outlast one
    // request, since the storage test runs two calls into it; it stays in force until
    // clearFaults() lifts it.
    void refuseAll(const QString& method, const QString& path) {
        dev::Fault f;
        f.method = method;
        f.pathContains = path;
        f.status = 400;
        f.body = R"({"code":"P0001","message":"refused by the test","details":null,"hint":null})";
        f.times = -1;
        server->injectFault(f);
    }
    // Resets both sides between the cases of a table-driven test. It leaves `state` alone, so each
    // case sets that itself, and it drops injected faults, so a case must inject its own
    // afterwards.
    void clearAll() {
        for (const char* t : {"expenses", "expense_history", "sync_queue"}) exec(QStringLiteral("DELETE FROM ") + t);
        server->clearFaults();
        server->store().remove("expenses", caller(), {});
    }

    std::unique_ptr<ExpenseRepo> repo;
};

TEST_F(ExpenseRepoTest, InsertOnlineOfflineAndAgainstARefusingBackend) {
    struct Case {
        const char* name;
        ConnectivityState state;
        // `refuse` makes the backend reject the POST, while `sent` is the expected outcome: it
        // decides the synced flag, the queue and the backend row together.
        bool refuse;
        bool sent;
    };
    const Case cases[] = {
        {"online", ConnectivityState::online, false, true},
        {"offline", ConnectivityState::offline, false, false},
        {"online, the backend refuses", ConnectivityState::online, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearAll();
        state = c.state;
        // Has to follow clearAll(), which would lift the fault again.
        if (c.refuse) refuseAll("POST", "/rest/v1/expenses");
        const QString id = await(repo->insertExpense(
            Json::parse(R"({"id": "mine", "title": "Diesel ÄB", "amount": 40.5, "image_urls": ["/local/a.jpg"]})")));
        // The id in the input is not used; the repo gives the row one of its own and returns it.
        EXPECT_NE(id, "mine");
        // The repo adds the lower-cased search title, umlauts included ("Diesel ÄB" becomes
        // "diesel äb"), and the user's address. The query needs no WHERE because clearAll() left
        // the table empty before this insert.
        EXPECT_EQ(text("SELECT search_title || ' ' || user_email || ' ' || image_urls FROM expenses"),
                  R"(diesel äb owner@example.com ["/local/a.jpg"])");
        EXPECT_EQ(text("SELECT is_synced FROM expenses").toInt(), c.sent ? 1 : 0);
        // An unsent insert must leave exactly one operation under the new id; a sent one must
        // leave none, or the row would be pushed a second time.
        EXPECT_EQ(queued(), c.sent ? QStringList{} : QStringList{"expenses INSERT " + id});
        EXPECT_EQ(serverRow("expenses", id).has_value(), c.sent);
        if (c.sent) {  // the backend's own stamp, so the first edit is not refused as stale
            EXPECT_TRUE(sameInstant(text("SELECT updated_at FROM expenses"),
                                    serverText(*serverRow("expenses", id), "updated_at")));
        }
    }
    // The queued insert reaches the backend.
    server->clearFaults();
    state = ConnectivityState::online;
    drain();
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(serverRows("expenses").size(), 1u);
}

// A display name that is missing, empty or blank would leave the entry without an author.
TEST_F(ExpenseRepoTest, AHistoryEntryWithoutAUsableDisplayNameIsByTheTranslatedAppUser) {
    // The lambda answers one key with a real text and hands other keys back unchanged, so a wrong
    // key would show up as the author's name.
    repo = std::make_unique<ExpenseRepo>(depsFor(client.get(), db.get(), [](const QString& key) {
        return key == QStringLiteral("common.app_user") ? QStringLiteral("App User") : key;
    }));
    // The replacement repo starts without an engine, unlike the one SetUp() prepared.
    repo->setSyncEngine(&engine());
    localExpense("e1");
    // The callback receives the author expected for the display name currently set up, and runs
    // once for each of them.
    forEachDisplayName([&](const QString& author) {
        // Leaves a single entry per round, so the unfiltered SELECT below reads the one just
        // written.
        exec("DELETE FROM expense_history");
        await(repo->addHistory(Json::object(), "e1", "updated", std::nullopt));
        EXPECT_EQ(text("SELECT user_name FROM expense_history"), author);
    });
}

TEST_F(ExpenseRepoTest, AnUpdateIsSentOnlyWhenTheBackendAnswersWithTheRow) {
    struct Case {
        const char* name;
        ConnectivityState state;
        // `arrange` runs after both copies of the expense exist, so it can take the backend's row
        // away again or block the PATCH.
        std::function<void()> arrange;
        bool sent;
    };
    const Case cases[] = {
        {"online and taken", ConnectivityState::online, [] {}, true},
        {"offline", ConnectivityState::offline, [] {}, false},
        {"online, refused", ConnectivityState::online, [this] { refuseAll("PATCH", "/rest/v1/expenses"); }, false},
        // Taken without a row back: its insert still waits, so the change waits too.
        {"online, no such row on the backend", ConnectivityState::online,
         [this] { server->store().remove("expenses", caller(), {}); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearAll();
        localExpense("e1", "vendor, image_urls", {QStringLiteral("Shell"), QStringLiteral(R"(["a.jpg"])")});
        onBackendToo("e1", Json{{"vendor", "Shell"}});
        // The update below does not mention this column, and neither does the backend's row; its
        // value must survive both the local write and the answer.
        exec("UPDATE expenses SET local_pdf_path = '/cache/e1.pdf'");
        state = c.state;
        c.arrange();
        // A null in the changes clears the column, whereas an absent key leaves it as it was:
        // vendor goes, image_urls stays.
        await(repo->updateExpense("e1", Json{{"title", "Petrol"}, {"vendor", nullptr}}));
        // COALESCE is needed because one NULL operand makes the whole || chain NULL in SQLite,
        // which would hide the other columns. The new title must also have renewed search_title,
        // which localExpense leaves out.
        EXPECT_EQ(text("SELECT title || '|' || search_title || '|' || COALESCE(vendor, 'null') || '|' || image_urls || "
                       "'|' || local_pdf_path FROM expenses"),
                  R"(Petrol|petrol|null|["a.jpg"]|/cache/e1.pdf)");
        // The edit is stored locally in all four cases; what differs is whether it counts as sent.
        // Anything but a returned row has to end with the flag at 0 and one queued UPDATE.
        EXPECT_EQ(text("SELECT is_synced FROM expenses").toInt(), c.sent ? 1 : 0);
        EXPECT_EQ(queued(), c.sent ? QStringList{} : QStringList{"expenses UPDATE e1"});
        if (c.sent) {
            const Json row = *serverRow("expenses", "e1");
            EXPECT_EQ(serverText(row, "title"), "Petrol");
            // After a sent update the local stamp must be the backend's new one, or the next edit
            // would be compared with an outdated stamp.
            EXPECT_TRUE(sameInstant(text("SELECT updated_at FROM expenses"), serverText(row, "updated_at")));
        } else {
            const Json payload = *queuedPayload("expenses", "UPDATE", "e1");
            // The queued edit has to carry both keys, since it may be pushed long after it was
            // made, when the backend's row can have changed. The stale-update test below follows
            // such an edit to the conflict hook.
            EXPECT_TRUE(payload.contains("__taban"));
            EXPECT_TRUE(payload.contains("expected_updated_at"));
        }
    }
}

TEST_F(ExpenseRepoTest, WhileTheBackendHasNotAnsweredTheEditIsNotMarkedSent) {
    localExpense("e1");
    onBackendToo("e1");
    // This fault delays the PATCH and sets no refusal, which opens a window between the local
    // write and the backend's answer.
    dev::Fault slow;
    slow.method = "PATCH";
    slow.pathContains = "/rest/v1/expenses";
    slow.delayMs = 400;
    server->injectFault(slow);
    // A QCoro task starts running when it is called, so the edit is already under way here, before
    // anything awaits it.
    QCoro::Task<void> update = repo->updateExpense("e1", Json{{"amount", 12}});
    bool done = false;
    // A named closure: the coroutine reads its capture through it, so it must outlive the coroutine.
    const auto finishing = [&done](QCoro::Task<void> t) -> QCoro::Task<void> {
        co_await std::move(t);
        done = true;
    };
    // The wrapper takes over the task and sets `done` once it ends, which lets the test see
    // completion without blocking on it.
    auto finish = finishing(std::move(update));
    // Waits for the local write rather than for the request. The checks that follow must run while
    // the delayed answer is still outstanding.
    waitUntil([&] { return text("SELECT amount FROM expenses").toDouble() == 12; }, 20000);
    // The new amount is stored and waits for the answer unsent: a crash now
    // leaves an edit the next start sends again.
    EXPECT_FALSE(done);
    EXPECT_EQ(text("SELECT is_synced FROM expenses").toInt(), 0);
    // Besides giving the answer time to arrive, this keeps the coroutine from outliving `done`,
    // which it writes through a reference.
    await(std::move(finish));
    EXPECT_EQ(text("SELECT is_synced FROM expenses").toInt(), 1);
}

TEST_F(ExpenseRepoTest, AStaleUpdateIsQueuedAndReachesTheConflictHandling) {
    localExpense("e1");
    onBackendToo("e1");
    // Another device changed the expense meanwhile: the device's stamp is stale.
    server->store().update("expenses", caller(), {}, Json{{"title", "Changed elsewhere"}});
    std::vector<QString> conflicts;
    // The hook is a coroutine, so it takes its arguments by value: they live in its frame. It must
    // receive three versions: the edit (99), the backend's row ("Changed elsewhere") and the state
    // the edit started from (10).
    engine().hooks().recordStaleConflict = [&conflicts](QString table, QString id, Json payload, Json server,
                                                        Json base) -> QCoro::Task<StaleConflictOutcome> {
        EXPECT_EQ(payload["amount"], 99);
        EXPECT_EQ(serverText(server, "title"), "Changed elsewhere");
        EXPECT_EQ(base["amount"], 10.0);
        conflicts.push_back(table + "/" + id);
        co_return StaleConflictOutcome::kept;
    };
    // Read before the update, as a form would have loaded it. Passed along as the third argument,
    // it stands for the values the user saw when the edit began.
    Expense asLoaded = *await(repo->getExpense("e1"));
    await(repo->updateExpense("e1", Json{{"amount", 99}}, asLoaded));
    // The backend is online, yet the update is not taken with the old stamp; it ends up in the
    // queue instead of overwriting the other device's change.
    EXPECT_EQ(queued(), QStringList{"expenses UPDATE e1"});
    drain();
    // Exactly one entry: the conflict is reported once over the update and the drain together.
    EXPECT_EQ(conflicts, std::vector<QString>{"expenses/e1"});
}

TEST_F(ExpenseRepoTest, DeletingTheFirstExpenseOfASeriesStopsTheSeries) {
    // Offline keeps all operations in the queue, where their order and payloads can be compared.
    state = ConnectivityState::offline;
    localExpense("root", "is_recurring, recurring_frequency", {true, QStringLiteral("monthly")});
    localExpense("child", "is_recurring, recurring_frequency, parent_recurring_id",
                 {true, QStringLiteral("monthly"), QStringLiteral("root")});
    // A second series is the control: its later payment is deleted, but its first expense is not,
    // so it must keep its frequency.
    localExpense("other", "is_recurring, recurring_frequency", {true, QStringLiteral("weekly")});
    localExpense("later", "is_recurring, recurring_frequency, parent_recurring_id",
                 {true, QStringLiteral("weekly"), QStringLiteral("other")});
    await(repo->deleteExpense("later"));  // a later payment: its series runs on
    await(repo->deleteExpense("root"));
    // Each part reads id:recurring:frequency:deleted. "child:0:-:0" is a payment that stays but no
    // longer repeats, "root:0:-:1" the deleted first one, and "other:1:weekly:0" is untouched. The
    // inner ORDER BY is there to give group_concat a fixed order.
    EXPECT_EQ(
        text("SELECT group_concat(id || ':' || is_recurring || ':' || COALESCE(recurring_frequency, '-') || ':' || "
             "(deleted_at IS NOT NULL), ' ') FROM (SELECT * FROM expenses ORDER BY id)"),
        "child:0:-:0 later:1:weekly:1 other:1:weekly:0 root:0:-:1");
    // Stopping the series is queued before the deletion: first the child, then the root's own
    // update, then its DELETE.
    EXPECT_EQ(queued(), (QStringList{"expenses DELETE later", "expenses UPDATE child", "expenses UPDATE root",
                                     "expenses DELETE root"}));
    // The DELETE carries the clean-up that has to follow it: where the history rows hang, and the
    // files to remove. The root names no file, so that list is present but empty.
    const Json payload = *queuedPayload("expenses", "DELETE", "root");
    EXPECT_EQ(payload["history_cleanup"], Json::parse(R"({"table": "expense_history", "column": "expense_id"})"));
    EXPECT_EQ(payload["storage_urls"], Json::array());
}

TEST_F(ExpenseRepoTest, AFileAnotherExpenseNamesStaysWhileTheOthersGoAfterThePush) {
    // Paths begin with the user's id; the same paths come back from expenseStorageObject further
    // down.
    const QString shared = userId + "/shared.jpg", own = userId + "/own.jpg", pdf = userId + "/own.pdf";
    // Real objects are stored, so the later existence checks can tell a removed file from one that
    // was not there to begin with.
    for (const QString& path : {shared, own, pdf}) await(client->upload("expense-files", path, "bytes"));
    const QString sharedUrl = client->publicUrl("expense-files", shared);
    const QString ownUrl = client->publicUrl("expense-files", own);
    const QString pdfUrl = client->publicUrl("expense-files", pdf);
    localExpense("x", "image_urls, pdf_urls",
                 {QString::fromStdString(Json::array({sharedUrl.toStdString(), ownUrl.toStdString()}).dump()),
                  QString::fromStdString(Json::array({pdfUrl.toStdString()}).dump())});
    // Being alive, y keeps the shared image, although it exists on this device alone and was not
    // put on the backend.
    localExpense("y", "image_urls", {QString::fromStdString(Json::array({sharedUrl.toStdString()}).dump())});
    // A deleted expense that names the PDF does not keep it.
    localExpense("z", "pdf_urls, deleted_at",
                 {QString::fromStdString(Json::array({pdfUrl.toStdString()}).dump()), QStringLiteral("long ago")});
    // The push needs a row to delete on the backend, or the check that it is gone would prove
    // nothing.
    onBackendToo("x");
    state = ConnectivityState::offline;  // the push below is the test's
    await(repo->deleteExpense("x"));
    // The files are settled when the expense is deleted, not when the push runs: of the three
    // addresses x names, the shared one is left out. Images come before PDFs.
    EXPECT_EQ(queuedPayload("expenses", "DELETE", "x")->at("storage_urls"),
              Json::array({ownUrl.toStdString(), pdfUrl.toStdString()}));
    state = ConnectivityState::online;
    drain();
    EXPECT_TRUE(objectExists("expense-files", shared));
    EXPECT_FALSE(objectExists("expense-files", own));
    EXPECT_FALSE(objectExists("expense-files", pdf));
    EXPECT_FALSE(serverRow("expenses", "x").has_value());
    // Until the push the local row remains, marked as deleted; after it the row itself is gone.
    EXPECT_EQ(text("SELECT COUNT(*) FROM expenses WHERE id = 'x'"), "0");

    // The object path of a URL; other addresses name nothing to remove.
    EXPECT_EQ(expenseStorageObject(ownUrl), own);
    EXPECT_FALSE(expenseStorageObject("https://x.test/storage/v1/object/public/job-files/u/a.jpg").has_value());
    EXPECT_FALSE(expenseStorageObject("/home/u/.local/share/Quillworth/a.jpg").has_value());
}

// A refused storage delete never fails the caller of deleteStorageFile; taking back an upload
// throws instead, so the form can name the address it could not clean up.
TEST_F(ExpenseRepoTest, ARefusedStorageDeleteIsLoggedOrHandedBack) {
    // The object must really exist, since the test ends by showing that both refused attempts left
    // it in place.
    const QString path = userId + "/kept.jpg";
    await(client->upload("expense-files", path, "bytes"));
    const QString url = client->publicUrl("expense-files", path);
    refuseAll("DELETE", "/storage/v1/object/expense-files");
    // Capturing starts after the upload, so the one expected line can come from the delete alone.
    synctest::LogCapture log;
    EXPECT_NO_THROW(await(repo->deleteStorageFile(url)));
    // ASSERT rather than EXPECT, because the next line indexes into the list.
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].startsWith("ExpenseRepo storage delete error: ")) << log.lines[0].toStdString();
    EXPECT_ANY_THROW(await(repo->discardUpload(url)));
    EXPECT_TRUE(objectExists("expense-files", path));
}

// A reminder computation that fails gives one empty list and says why.
TEST_F(ExpenseRepoTest, FailingRemindersGiveAnEmptyListAndALogLine) {
    localExpense("root", "is_recurring, recurring_frequency", {true, QStringLiteral("monthly")});
    RecurringExpenseService::Deps deps;
    deps.repo = repo.get();
    // The return type has to be written out: a body that just throws would be deduced as void,
    // which does not convert to a function returning an Instant.
    deps.now = []() -> Instant { throw std::runtime_error("no clock"); };
    const RecurringExpenseService service(deps);
    synctest::LogCapture log;
    // The stream must still deliver a first list. If the exception ended it without one, a
    // listener would wait for data or have to handle the error itself.
    EXPECT_TRUE(await(firstList(service.watchRecurringReminders())).empty());
    EXPECT_EQ(log.lines, QStringList{QString::fromUtf8("❌ watchRecurringReminders error: no clock")});
}

TEST_F(ExpenseRepoTest, TheNextPaymentOfASeriesAndItsRefusals) {
    // The days below are local ones while the stored times are UTC, so the result depends on the
    // zone and must not follow the machine's.
    test::TimeZoneScope zone("Europe/Berlin");
    localExpense("root", "is_recurring, recurring_frequency, is_tax_deductible, tax_deductible_percentage, vendor",
                 {true, QStringLiteral("monthly"), true, 19.0, QStringLiteral("Landlord")});
    // The 31st is chosen because February lacks it. The amount of 119 goes with the 19 percent set
    // above: 119 contains exactly 19 of tax at that rate.
    exec("UPDATE expenses SET amount = 119, date = ? WHERE id = 'root'", {toUtcIso(Instant::local(2025, 1, 31, 9))});
    localExpense("single");
    // Marked as recurring but without a frequency, for the "Invalid frequency" refusal.
    localExpense("nofreq", "is_recurring", {true});
    RecurringExpenseService::Deps deps;
    deps.repo = repo.get();
    deps.decimalPlaces = [] { return 2; };
    const RecurringExpenseService service(deps);
    state = ConnectivityState::offline;

    // No due date is given, so the service works it out from the series; the second argument
    // becomes the paid flag of the new expense.
    const QString id = await(service.createNextPayment("root", false));
    const Expense next = *await(repo->getExpense(id));
    // One month after 31 January falls on the last day of February, not in March.
    EXPECT_EQ(next.date->toString(), Instant::local(2025, 2, 28).toString());
    EXPECT_EQ(next.parentRecurringId, QString("root"));
    EXPECT_TRUE(next.isRecurring);
    EXPECT_FALSE(next.isPaid);
    EXPECT_EQ(next.vendor, "Landlord");
    // The rate applies to the net amount contained in the gross one: 119 - 119 / 1.19 = 19. Taking
    // 19 percent of 119 would give 22.61.
    EXPECT_DOUBLE_EQ(next.taxDeductibleAmount, 19.0);
    EXPECT_TRUE(next.imageUrls.isEmpty());
    // The new payment gets a history entry of its own that points back to the expense it was made
    // from.
    EXPECT_EQ(text("SELECT type || ' ' || json_extract(details, '$.source_expense_id') FROM expense_history WHERE "
                   "expense_id = ?",
                   {id}),
              "from_recurring root");
    // The rule compares local days, not instants or UTC days. The payment is dated midnight in
    // Berlin, which is 23:00 UTC on 27 February, yet 23:30 local time on the 28th counts as the
    // same day and 1 March does not.
    EXPECT_TRUE(await(repo->hasRecurringChildOnDate("root", Instant::local(2025, 2, 28, 23, 30))));
    EXPECT_FALSE(await(repo->hasRecurringChildOnDate("root", Instant::local(2025, 3, 1))));

    struct Refusal {
        const char* id;
        // Without a value the service picks the date itself; the last refusal sets one to hit a
        // day already taken.
        std::optional<Instant> due;
        const char* message;
    };
    const Refusal refusals[] = {
        {"missing", {}, "Expense not found"},
        {"single", {}, "Expense is not recurring"},
        {"nofreq", {}, "Invalid frequency"},
        {"root", Instant::local(2025, 2, 28, 12), "Expense already exists for this date"},
    };
    for (const Refusal& r : refusals) {
        const QString before = text("SELECT COUNT(*) FROM expenses");
        try {
            await(service.createNextPayment(r.id, true, r.due));
            // Reached when no exception came, meaning a payment was created that should have been
            // refused.
            ADD_FAILURE() << r.id << " was created";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), r.message);
        }
        // A refusal must leave no partial row behind, so the count is compared with the one taken
        // before the call.
        EXPECT_EQ(text("SELECT COUNT(*) FROM expenses"), before);
    }
    // The reminders follow the table: the new payment is the series' latest now.
    Clock::setNowForTesting(Instant::local(2025, 3, 29, 10));
    // Changing `deps` is followed by building a second service from it; the first one was made
    // without this clock.
    deps.now = [] { return Clock::now(); };
    const RecurringExpenseService clocked(deps);
    const std::vector<RecurringReminder> reminders = await(firstList(clocked.watchRecurringReminders()));
    // One reminder for the whole series, not one per payment; "single" and "nofreq" give none.
    ASSERT_EQ(reminders.size(), 1u);
    EXPECT_EQ(reminders[0].expense.id, id);
    // The day comes from the series' first expense: after 28 February the next date is 31 March
    // again, not 28 March.
    EXPECT_EQ(reminders[0].nextPaymentDate.toString(), Instant::local(2025, 3, 31).toString());
    // Counted in calendar days. From 29 March 10:00 to midnight on the 31st just 37 hours pass,
    // because the clocks go forward on the 30th; dividing by 24 would give one whole day.
    EXPECT_EQ(reminders[0].daysUntilPayment, 2);
    // Asking from the first expense gives the same date as asking from the latest, so the answer
    // takes the payment already made into account.
    EXPECT_EQ(await(clocked.nextPaymentDate(*await(repo->getExpense("root"))))->toString(),
              Instant::local(2025, 3, 31).toString());
    EXPECT_FALSE(await(clocked.nextPaymentDate(*await(repo->getExpense("single")))).has_value());
}

TEST_F(ExpenseRepoTest, TwoDevicesCreateTheSamePaymentOffline) {
    // Both devices hold the series' first expense as the pull left it.
    serverInsert("expenses", Json{{"id", "root"},
                                  {"user_id", userId.toStdString()},
                                  {"title", "Rent"},
                                  {"amount", 500},
                                  {"date", "2025-01-10T09:00:00.000Z"},
                                  {"is_recurring", true},
                                  {"recurring_frequency", "monthly"}});
    // The second device has its own database directory but shares the client, and with it the user
    // and the backend.
    AppDatabase other(AppDatabaseOptions{dir.path() + "/deviceB"});
    for (AppDatabase* d : {db.get(), &other}) {
        InitialSync pull(d, client.get());
        await(pull.pullTable("expenses", userId));
    }
    // The second device's engine and queue are wired by hand, as the fixture does this for one
    // device only. It reads the same `state`, so one assignment takes both devices offline or
    // online.
    SyncEngine otherEngine;
    otherEngine.setDatabase(&other);
    otherEngine.setBackend(client.get());
    otherEngine.setConnectivityForTest([this] { return state; });
    otherEngine.setTimerSourceForTest(&timers);
    OfflineQueue otherQueue;
    otherQueue.setDatabase(&other);
    ExpenseRepo otherRepo(depsFor(client.get(), &other));
    otherRepo.setSyncEngine(&otherEngine);
    // Without its own queue and engine the second repo could not keep its operations apart from
    // the first device's, which is what the test is about.
    otherRepo.setOfflineQueue(&otherQueue);

    state = ConnectivityState::offline;
    RecurringExpenseService::Deps a, b;
    a.repo = repo.get();
    b.repo = &otherRepo;
    // The temporary service lives to the end of the full expression, and await() finishes within
    // it, so the coroutine does not outlast its object.
    const QString first = await(RecurringExpenseService(a).createNextPayment("root", true));
    const QString second = await(RecurringExpenseService(b).createNextPayment("root", false));
    // The ids differ, so the duplicate cannot be caught as a repeated id; it has to be recognised
    // by series and day.
    EXPECT_NE(first, second);

    state = ConnectivityState::online;
    // The order decides the winner: the first device pushes its payment before the second one
    // tries.
    drain();
    await(otherEngine.drainPendingOps());
    // The backend keeps the first; the second device drops its copy of the
    // refused one and nothing is left waiting.
    QStringList children;
    // A string in parent_recurring_id marks a payment made from the series, which leaves out the
    // first expense itself.
    for (const Json& r : serverRows("expenses"))
        if (r.value("parent_recurring_id", Json()).is_string()) children << serverText(r, "id");
    EXPECT_EQ(children, QStringList{first});
    // Read from the second device's own database; the fixture's helpers look at the first one.
    EXPECT_EQ(other.selectBlocking("SELECT COUNT(*) FROM expenses WHERE id = ?", {second}).at(0, 0).toInteger(), 0);
    EXPECT_EQ(
        other.selectBlocking("SELECT COUNT(*) FROM sync_queue WHERE table_name = 'expenses'").at(0, 0).toInteger(), 0);
    // The engine and its database are locals of this test, so its remaining work has to finish
    // before they are destroyed.
    waitUntil([&] { return !otherEngine.busy(); }, 20000);
}

// ---- the list ----

class ExpenseListTest : public ExpenseRepoTest {
protected:
    // Adds five expenses that can be told apart by each search and filter, plus two rows that must
    // not appear. The amounts 12, 12.5, 13 and 13.5 lie around the edges of the amount search, and
    // the dates 4 March and 3 April swap when day and month do.
    void SetUp() override {
        ExpenseRepoTest::SetUp();
        struct Row {
            const char* id;
            const char* title;
            double amount;
            const char* category;
            const char* custom;
            const char* vendor;
            const char* date;
            // Three states: paid, unpaid, and no answer, stored as NULL. Row b has the last one
            // and must count as unpaid.
            std::optional<bool> paid;
            // Goes into exclude_from_reports, which moves the amount from the normal total to the
            // purchases total.
            bool stock;
            const char* images;
        };
        const Row rows[] = {
            {"a", "Diesel", 12, "expenses.cat_fuel", nullptr, "Shell", "2025-03-04T10:00:00.000Z", true, false, "[]"},
            {"b", "Lunch", 12.5, "expenses.cat_food", nullptr, nullptr, "2025-04-03T10:00:00.000Z", std::nullopt, false,
             "[]"},
            {"c", "Blanks 12", 13, "expenses.cat_inventory", nullptr, "Keyline", "2025-03-12T10:00:00.000Z", false,
             true, "[]"},
            {"d", "Parking", 4, "expenses.cat_other", "Garage", nullptr, "2025-12-03T10:00:00.000Z", false, false,
             R"(["https://x/expense_img_1_0__parking-ticket.jpg"])"},
            {"e", "Paper", 13.5, "expenses.cat_supplies", nullptr, nullptr, "2025-03-31T23:59:58.000Z", true, false,
             "[]"},
        };
        for (const Row& r : rows)
            exec("INSERT INTO expenses (id, user_id, title, amount, category, custom_category, vendor, date, is_paid, "
                 "exclude_from_reports, image_urls, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 {r.id, userId, r.title, r.amount, r.category, r.custom ? SqlValue(r.custom) : SqlValue(),
                  r.vendor ? SqlValue(r.vendor) : SqlValue(), r.date, r.paid ? SqlValue(*r.paid) : SqlValue(), r.stock,
                  r.images, r.date});
        // Another user's row, with a title and amount that the searches would match; it stays out
        // by its owner alone.
        exec("INSERT INTO expenses (id, user_id, title, amount, date) VALUES ('theirs', 'someone else', 'Diesel', 12, "
             "'2025-03-04T10:00:00.000Z')");
        // The same for a deleted row of this user: only deleted_at sets it apart from a listed
        // one.
        exec("INSERT INTO expenses (id, user_id, title, amount, date, deleted_at) VALUES ('gone', ?, 'Diesel', 12, "
             "'2025-03-04T10:00:00.000Z', 'x')",
             {userId});
    }

    // Knows three categories and returns other keys unchanged, so a German search can be told from
    // an English one.
    static QString germanLabels(const QString& key) {
        static const QMap<QString, QString> de = {{"expenses.cat_fuel", "Kraftstoff"},
                                                  {"expenses.cat_food", "Essen & Trinken"},
                                                  {"expenses.cat_supplies", "Büromaterial"}};
        return de.value(key, key);
    }

    QString idsOf(const std::vector<ExpensesTableData>& rows) {
        QStringList ids;
        for (const auto& r : rows) ids << r.id;
        return ids.join(' ');
    }
    // The list of the DAO for a search in a language and a date order.
    QString search(const QString& text, std::function<QString(const QString&)> translate, bool dayFirst) {
        ExpenseListQuery q;
        q.conditions.userId = userId;
        q.conditions.searchText = text;
        q.conditions.settings.dayFirst = dayFirst;
        q.conditions.settings.translate = translate;
        // The category keys are worked out beforehand from the same text and language as the
        // query. Were the two set differently, a label could be found in a language the user does
        // not see.
        q.conditions.categoryMatches = ExpensesDao::categoryFilter(text, translate);
        // Sorting by title gives the expected lists a fixed order: Blanks 12, Diesel, Lunch,
        // Paper, Parking, which is "c a b e d".
        q.sortColumn = ExpenseSortColumn::title;
        q.descending = false;
        return idsOf(await(firstList(db->dao<ExpensesDao>().queryExpenses(q))));
    }
};

TEST_F(ExpenseListTest, SearchWordsFindTheirExpenses) {
    // Stored times are UTC and the figures are local dates: the zone is the test's own.
    const test::TimeZoneScope zone("Europe/Berlin");
    const auto english = [](const QString& key) { return translate(key); };
    struct Case {
        const char* words;
        bool german;
        bool dayFirst;
        const char* ids;
    };
    // A number stands for a range one unit wide: "12,5" finds 12.5 and 13 but not 13.5. Row d,
    // dated 3 December, is not found by a bare "12". The same digits in "03/04/2025" lead to b or
    // a depending on the date order.
    const Case cases[] = {
        {"12", false, true, "c a b"},  // 12.00 up to below 13, and the title holding 12
        {"12,5", false, true, "c b"},  // 12.50 up to below 13.50, 13.5 itself not
        {"13", false, true, "c e"},         {"fuel", false, true, "a"},        // the stored key
        {"Kraftst", true, true, "a"},                                          // the German label
        {"essen", true, true, "b"},         {"essen", false, true, ""},        // not an English name
        {"drink", false, true, "b"},                                           // the English label
        {"garage", false, true, "d"},                                          // the custom category
        {"ticket", false, true, "d"},                                          // a word of an attachment's name
        {"shell diesel", false, true, "a"},                                    // every word must match
        {"03/04/2025", false, true, "b"},                                      // 3 April, day first
        {"03/04/2025", false, false, "a"},                                     // 4 March, month first
        {"xyzzy", false, true, ""},         {"  ", false, true, "c a b e d"},  // no words: not narrowed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.words) + (c.german ? " de" : " en") + (c.dayFirst ? " d/m" : " m/d"));
        // Both branches are made std::function, since a function pointer and a lambda object share
        // no type for the conditional operator.
        std::function<QString(const QString&)> t = c.german ? std::function<QString(const QString&)>(&germanLabels)
                                                            : std::function<QString(const QString&)>(english);
        EXPECT_EQ(search(c.words, t, c.dayFirst), c.ids);
    }
}

TEST_F(ExpenseListTest, TheTotalsCoverExactlyTheListedRows) {
    struct Case {
        const char* name;
        ExpenseListFilter filter;
        // Checks the sort order along with the selection, since the ids are compared as one joined
        // string.
        const char* ids;  // in the filter's order
    };
    ExpenseListFilter march;
    march.start = Instant::utc(2025, 3, 1);
    // The last argument is in microseconds: 999000 makes 23:59:59.999. Row e at 23:59:58 lies
    // within the bound and would be lost if the range ended at the start of the 31st.
    march.end = Instant::utc(2025, 3, 31, 23, 59, 59, 999000);
    // A copy, so the unpaid condition is added to the date range instead of replacing it.
    ExpenseListFilter marchUnpaid = march;
    marchUnpaid.unpaidOnly = true;
    ExpenseListFilter fuel;
    fuel.category = "expenses.cat_fuel";
    ExpenseListFilter byAmount;
    byAmount.sort = ExpenseSort::amountHigh;
    ExpenseListFilter searched;
    searched.searchText = "12";
    searched.sort = ExpenseSort::nameZa;
    ExpenseListFilter unpaid;
    unpaid.unpaidOnly = true;
    unpaid.sort = ExpenseSort::nameAz;
    const Case cases[] = {
        {"everything, newest first", {}, "d b e c a"},
        {"March, to its last millisecond", march, "e c a"},
        {"March unpaid: a stock purchase", marchUnpaid, "c"},
        {"one category", fuel, "a"},
        {"by amount", byAmount, "e c b a d"},
        {"a search, Z to A", searched, "b a c"},
        {"unpaid, no answer included", unpaid, "c b d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The limit is far above the five rows, so the list is complete and its own sums can serve
        // as the expected totals.
        const std::vector<Expense> list = await(firstList(repo->watchExpenses(100, c.filter)));
        QStringList ids;
        // The sums are built from the listed rows, so the totals are held against the list rather
        // than fixed numbers. Unfiltered that is 42 and 13 for purchases. Halves are exact in
        // binary, so comparing doubles for equality is sound here.
        double total = 0, purchases = 0;
        qint64 open = 0;
        for (const Expense& e : list) {
            ids << e.id;
            (e.excludeFromReports ? purchases : total) += e.amount;
            open += e.isPaid ? 0 : 1;
        }
        EXPECT_EQ(ids.join(' '), c.ids);
        EXPECT_EQ(await(firstList(repo->watchCount(c.filter))), std::vector<qint64>{qint64(list.size())});
        // Row b without an answer reads as not paid in the list, so the counter has to include it
        // too.
        EXPECT_EQ(await(firstList(repo->watchUnpaidCount(c.filter))), std::vector<qint64>{open});
        EXPECT_EQ(await(firstList(repo->watchTotal(c.filter))), std::vector<double>{total});
        EXPECT_EQ(await(firstList(repo->watchPurchasesTotal(c.filter))), std::vector<double>{purchases});
    }
    // A growing limit keeps the order: the first rows stay the first rows.
    const std::vector<Expense> two = await(firstList(repo->watchExpenses(2, ExpenseListFilter{})));
    // Stops before the next line indexes into a list that may be too short.
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].id + two[1].id, "db");

    // A client without a session, on the database that still holds all these rows. The streams
    // must deliver an empty list and zeros rather than stay silent.
    const std::unique_ptr<BackendClient> signedOut = makeClient();
    ExpenseRepo anonymous(depsFor(signedOut.get(), db.get()));
    EXPECT_TRUE(await(firstList(anonymous.watchExpenses(30, std::nullopt))).empty());
    EXPECT_EQ(await(firstList(anonymous.watchCount({}))), std::vector<qint64>{0});
    EXPECT_EQ(await(firstList(anonymous.watchTotal({}))), std::vector<double>{0});
}

TEST_F(ExpenseListTest, ADateRangeTakesExactlyTheRowsWhoseDateIsInIt) {
    // Rows at both bounds and just past them, two on one instant (the id breaks the tie), one
    // created long after its date and one dated long after its creation; a deleted row and
    // another user's row in the range. The fixture's rows are in March, April and December.
    struct Row {
        const char* id;
        const char* date;
        const char* created;
        double amount;
        bool excluded;
    };
    // Creation times contradict the dates on purpose: "m-before" and "m-after" were created in
    // March but are dated outside it, and "late-entry" is the reverse. "tie-b" is inserted before
    // "tie-a", so insertion order cannot pass for the tie break by id.
    const Row rows[] = {
        {"m-first", "2025-03-01T00:00:00.000Z", "2025-03-01T00:00:00.000Z", 7, false},
        {"m-before", "2025-02-28T23:59:59.999Z", "2025-03-05T00:00:00.000Z", 8, false},
        {"m-last", "2025-03-31T23:59:59.999Z", "2025-03-31T23:59:59.999Z", 9, true},
        {"m-after", "2025-04-01T00:00:00.000Z", "2025-03-20T00:00:00.000Z", 10, false},
        {"tie-b", "2025-03-15T12:00:00.000Z", "2025-03-15T12:00:00.000Z", 11, false},
        {"tie-a", "2025-03-15T12:00:00.000Z", "2025-03-15T12:00:00.000Z", 11, false},
        {"late-entry", "2025-03-20T08:00:00.000Z", "2025-06-01T08:00:00.000Z", 12, false},
    };
    for (const Row& r : rows)
        exec("INSERT INTO expenses (id, user_id, title, amount, date, created_at, exclude_from_reports) "
             "VALUES (?, ?, 'Diesel', ?, ?, ?, ?)",
             {r.id, userId, r.amount, r.date, r.created, r.excluded});
    exec("INSERT INTO expenses (id, user_id, title, amount, date, deleted_at) VALUES ('gone-march', ?, 'Diesel', 5, "
         "'2025-03-10T10:00:00.000Z', 'x')",
         {userId});
    exec("INSERT INTO expenses (id, user_id, title, amount, date) VALUES ('theirs-march', 'someone else', 'Diesel', "
         "5, '2025-03-10T10:00:00.000Z')");

    struct Case {
        const char* name;
        // Either bound may be missing, which leaves that side of the range open.
        std::optional<QString> from, to;
        const char* search;
        ExpenseSortColumn column;
        bool descending;
    };
    // The stored dates share one fixed-width UTC form, so comparing them as text gives their order
    // in time. Both bounds are inclusive.
    const QString start = "2025-03-01T00:00:00.000Z", end = "2025-03-31T23:59:59.999Z";
    const Case cases[] = {
        {"March, newest first", start, end, "", ExpenseSortColumn::date, true},
        {"March, oldest first", start, end, "", ExpenseSortColumn::date, false},
        {"March, by amount", start, end, "", ExpenseSortColumn::amount, true},
        {"March, searched", start, end, "diesel", ExpenseSortColumn::date, true},
        {"from March on", start, std::nullopt, "", ExpenseSortColumn::date, true},
        {"up to March", std::nullopt, end, "", ExpenseSortColumn::title, false},
        {"one instant", QString("2025-03-15T12:00:00.000Z"), QString("2025-03-15T12:00:00.000Z"), "",
         ExpenseSortColumn::date, true},
        {"an empty range", end, start, "", ExpenseSortColumn::date, true},
    };
    ExpensesDao& dao = db->dao<ExpensesDao>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpenseListQuery q;
        q.conditions.userId = userId;
        // An empty text leaves the search unset instead of setting it to an empty string.
        if (*c.search) q.conditions.searchText = QString::fromUtf8(c.search);
        q.conditions.settings.translate = [](const QString& k) { return k; };
        q.sortColumn = c.column;
        q.descending = c.descending;
        // Well above the twelve rows this user has. A limit that cut the list would make the
        // filtered one and the ranged one differ for a reason unrelated to the range.
        q.limit = 1000;
        // What the range must give: the unbounded list in its own order, kept where the
        // stored date text lies within the bounds.
        QStringList expected;
        // Expected values come from the query before its bounds are set. For March they are 66.5
        // normally and 22 for purchases (c and "m-last").
        qint64 count = 0;
        double total = 0, purchases = 0;
        for (const ExpensesTableData& r : await(firstList(dao.queryExpenses(q)))) {
            if ((c.from && r.date < *c.from) || (c.to && r.date > *c.to)) continue;
            expected << r.id;
            ++count;
            (r.excludeFromReports ? purchases : total) += r.amount;
        }
        // Set after the unbounded run on the same query object, so the two runs differ in the
        // bounds and nothing else.
        q.conditions.fromText = c.from;
        q.conditions.toText = c.to;
        QStringList ids;
        for (const ExpensesTableData& r : await(firstList(dao.queryExpenses(q)))) ids << r.id;
        EXPECT_EQ(ids, expected);
        EXPECT_EQ(await(firstList(dao.watchCount(q.conditions))), std::vector<qint64>{count});
        // The flag picks the side: false sums the rows that count in reports, true those excluded
        // from them. An empty range must give 0 for both, not an empty result.
        EXPECT_EQ(await(firstList(dao.watchAmountSum(q.conditions, false))), std::vector<double>{total});
        EXPECT_EQ(await(firstList(dao.watchAmountSum(q.conditions, true))), std::vector<double>{purchases});
    }
    // The order within March, written out once: newest first, the tie by id.
    ExpenseListQuery march;
    march.conditions.userId = userId;
    march.conditions.fromText = start;
    march.conditions.toText = end;
    QStringList ids;
    for (const ExpensesTableData& r : await(firstList(dao.queryExpenses(march)))) ids << r.id;
    EXPECT_EQ(ids.join(' '), "m-last e late-entry tie-a tie-b c a m-first");
}

}  // namespace
}  // namespace qw
