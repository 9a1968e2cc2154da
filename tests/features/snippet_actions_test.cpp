#include "features_fixture.h"

#include "features/intents/snippet_actions.h"
#include "features/invoices/invoice_repo.h"
#include "features/jobs/job_repo.h"
#include "features/todos/todo_repo.h"
#include "sync/offline_queue.h"
#include "sync/sync_engine.h"

#include <gtest/gtest.h>

namespace qw::test {
namespace {

// The writer's clock. It has six fractional digits while stored dates have three, so comparing
// sent_date or paid_date with kNowStored also checks the conversion.
const char* kNow = "2025-03-10T11:00:00.000000Z";
// The same instant as a document stores its dates: the one UTC form.
const char* kNowStored = "2025-03-10T11:00:00.000Z";
// Seeded as updated_at in every row. A row that still shows it was not rewritten, and a queued
// change must name it as the version it was based on.
const char* kOld = "2025-01-01T00:00:00.000000Z";

// One sync_queue row with its payload already parsed, so a test can look up single fields instead
// of comparing JSON text.
struct Queued {
    QString table;
    QString recordId;
    QString userId;
    Json payload;
};

// The repositories over a real database, a signed-in user on the stand-in
// and a recording change queue.
class SnippetActionsTest : public FeaturesTest {
protected:
    // The base set-up runs first, since signIn(), db() and deps() are used right after it. The
    // repositories come next, then the writer that points at them, and the seed rows last.
    void SetUp() override {
        FeaturesTest::SetUp();
        me = signIn();
        // Jobs go through their repository: offline, into this database's queue.
        jobEngine.setDatabase(&db());
        // Held offline so that queued changes stay in sync_queue, where allQueued() and jobOps()
        // read them after the actions have run.
        jobEngine.setConnectivityForTest([] { return ConnectivityState::offline; });
        jobQueue.setDatabase(&db());
        jobs = std::make_unique<JobRepo>(deps());
        jobs->setSyncEngine(&jobEngine);
        jobs->setOfflineQueue(&jobQueue);
        invoices = std::make_unique<InvoiceRepo>(deps());
        // Deps takes plain pointers to the repositories. Ownership stays with the fixture's
        // unique_ptr members, which have to live as long as the writer.
        SnippetActionWriter::Deps d;
        d.repo = deps();
        d.jobs = jobs.get();
        d.invoices = invoices.get();
        // A fixed clock makes the stored dates predictable, so the table can name the exact
        // expected text.
        d.nowIso = [] { return QString::fromLatin1(kNow); };
        todos = std::make_unique<TodoRepo>(deps());
        todos->setSyncEngine(&jobEngine);
        todos->setOfflineQueue(&jobQueue);
        d.todos = todos.get();
        writer = std::make_unique<SnippetActionWriter>(d);
        // Documents go through their repository the same way. The queue's wake
        // reaches the process-wide engine: offline on this database too.
        invoices->setSyncEngine(&jobEngine);
        invoices->setOfflineQueue(&jobQueue);
        // Drops any engine an earlier test left in the process before a new one is given this
        // test's database and the offline answer.
        SyncEngine::resetInstance();
        SyncEngine::instance().setDatabase(&db());
        SyncEngine::instance().setConnectivityForTest([] { return ConnectivityState::offline; });

        // Each table gets one open row of the signed-in user and one of "someone-else", so every
        // kind of action can be tried on a foreign record. job-done and inv-sent already have
        // their target status; the capital S in "Sent" tests that the comparison ignores case.
        job("job-open", me, "PENDING");
        job("job-done", me, "DONE");
        job("job-theirs", "someone-else", "PENDING");
        invoice("inv-draft", me, "draft");
        invoice("inv-sent", me, "Sent");
        invoice("inv-theirs", "someone-else", "draft");
        todo("todo-open", me, false);
        todo("todo-theirs", "someone-else", false);
    }

    // Inserts straight into the table, past JobRepo, so that seeding leaves neither a queued
    // operation nor a history entry to disturb the counts.
    void job(const char* id, const QString& user, const char* status) {
        insert("jobs", {{"id", id},
                        {"user_id", user},
                        {"title", "Door"},
                        {"status", status},
                        {"scheduled_date", "2025-03-01T10:00:00.000Z"},
                        {"updated_at", kOld}});
    }
    // The id doubles as invoice_no, which keeps the numbers distinct without another parameter.
    void invoice(const char* id, const QString& user, const char* status) {
        insert("invoices", {{"id", id},
                            {"user_id", user},
                            {"invoice_no", id},
                            {"status", status},
                            {"invoice_date", "2025-03-01T10:00:00.000Z"},
                            {"due_date", "2025-03-15T10:00:00.000Z"},
                            {"updated_at", kOld}});
    }
    // completed_at is not set, so a new row has no completion time, whatever is passed for done.
    void todo(const char* id, const QString& user, bool done) {
        insert("todos", {{"id", id},
                         {"user_id", user},
                         {"task", "Call"},
                         {"is_completed", done},
                         {"due_date", "2025-03-01T10:00:00.000Z"},
                         {"updated_at", kOld}});
    }

    // Reads one cell as text, so numbers come back as "0" or "1". Table and column names cannot be
    // bound as SQL parameters and are therefore put into the text; the id is bound. Pass only
    // fixed names from the tests here.
    QString cell(const char* table, const char* id, const char* column) {
        const SqlResult r = db().selectBlocking(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?")
                                                    .arg(QString::fromLatin1(column), QString::fromLatin1(table)),
                                                {QString::fromLatin1(id)});
        // A missing row and a NULL cell give the same answer. A test that expects "<null>" needs
        // another check to show that the row exists.
        if (r.isEmpty() || r.at(0, 0).isNull()) return QStringLiteral("<null>");
        return r.at(0, 0).toText();
    }

    // The process-wide engine was given this test's database, so it goes before the base class
    // takes the fixture down.
    void TearDown() override {
        SyncEngine::resetInstance();
        FeaturesTest::TearDown();
    }

    // The queued updates of documents and todos.
    std::vector<Queued> allQueued() {
        // Jobs are left out because they queue operations of a different shape, which jobOps()
        // reads. Ordering by id returns the changes in the order they were queued.
        std::vector<Queued> all;
        const SqlResult rows = db().selectBlocking(
            QStringLiteral("SELECT table_name, record_id, user_id, payload FROM sync_queue WHERE table_name IN "
                           "('invoices', 'todos') ORDER BY id"));
        for (int i = 0; i < rows.rowCount(); ++i)
            all.push_back(Queued{rows.at(i, 0).toText(), rows.at(i, 1).toText(), rows.at(i, 2).toText(),
                                 Json::parse(rows.at(i, 3).toText().toStdString())});
        return all;
    }

    // Blocks until the whole list has run. The results keep the order of the actions, which lets
    // the tests match them by index.
    QList<SnippetActionResult> runActions(QList<QVariantMap> actions) {
        return await(runSnippetActions(std::move(actions), *writer));
    }

    // The queued job operations, "operation record", in order.
    QStringList jobOps() {
        // Gives entries such as "UPDATE job-open". The payload is not read, so this shows which
        // operations were queued and in what order, not what they carry.
        const SqlResult r = db().selectBlocking(
            QStringLiteral("SELECT operation, record_id FROM sync_queue WHERE table_name = 'jobs' ORDER BY id"));
        QStringList out;
        for (int i = 0; i < r.rowCount(); ++i) out << r.at(i, 0).toText() + QLatin1Char(' ') + r.at(i, 1).toText();
        return out;
    }

    QString me;
    // Members are destroyed in reverse order of declaration: the writer goes first, then the
    // repositories, then the queue and the engine they point to. Keep that order when adding one.
    SyncEngine jobEngine;
    OfflineQueue jobQueue;
    std::unique_ptr<JobRepo> jobs;
    std::unique_ptr<InvoiceRepo> invoices;
    std::unique_ptr<TodoRepo> todos;
    std::unique_ptr<SnippetActionWriter> writer;
};

// One row of the table below: the action, its expected result, and one cell to look at afterwards.
// The texts are plain literals, so copying a case is cheap and leaves nothing to free.
struct ActionCase {
    const char* name;
    QVariantMap action;
    SnippetActionOutcome outcome;
    // Empty for applied and unchanged. Failed and skipped actions must carry a code, which tells a
    // refused write from bad arguments or an unknown action.
    const char* code;
    // The cell the action should leave behind ("" = nothing to check).
    const char* table;
    // With queuedWrites above zero, table and id also name the record expected in the queue, so
    // such a case cannot leave them empty.
    const char* id;
    const char* column;
    const char* value;
    int queuedWrites;
};

// GoogleTest finds this by argument type and prints the case name in failure messages; without it,
// the struct would be shown as raw bytes.
void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.name; }

// Joins the seeded fixture with a parameter, so every case starts from a new database state and
// cannot be affected by the case before it.
class SnippetActionTableTest : public SnippetActionsTest, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(SnippetActionTableTest, OutcomeStoredValueAndQueuedWrite) {
    const ActionCase c = GetParam();
    const QList<SnippetActionResult> results = runActions({c.action});
    // Stops the test here on a wrong count, because results[0] is read next.
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].outcome, c.outcome) << results[0].message.toStdString();
    EXPECT_EQ(results[0].code.toStdString(), c.code) << results[0].message.toStdString();
    // Tests the first character: the pointer is never null, and an empty text means there is no
    // cell to compare.
    if (*c.table) {
        EXPECT_EQ(cell(c.table, c.id, c.column).toStdString(), c.value);
    }
    const std::vector<Queued> writes = allQueued();
    // Fatal on a mismatch, since writes[0] is read below. With 0 expected, this line is the proof
    // that a refused or needless action queued nothing.
    ASSERT_EQ(int(writes.size()), c.queuedWrites);
    if (c.queuedWrites) {
        EXPECT_EQ(writes[0].table.toStdString(), c.table);
        EXPECT_EQ(writes[0].recordId.toStdString(), c.id);
        EXPECT_EQ(writes[0].userId, me);
        // Both repositories send the base copy with the change.
        EXPECT_TRUE(writes[0].payload.contains("__taban"));
        // The queued change names the updated_at the row had before the write, here the seeded
        // kOld, not the time of the change.
        EXPECT_EQ(writes[0].payload.value("expected_updated_at", ""), kOld);
        EXPECT_EQ(cell(c.table, c.id, "is_synced"), "0") << "a local write waits for the sync engine";
    }
}

// Builds an action as a map and keeps the type of each value: {"jobId", 42} stays a number, which
// is what the case with a non-text id relies on. If a key is repeated, the last value wins.
QVariantMap act(std::initializer_list<std::pair<const char*, QVariant>> fields) {
    QVariantMap m;
    for (const auto& [k, v] : fields) m.insert(QString::fromLatin1(k), v);
    return m;
}

using O = SnippetActionOutcome;

// Some neighbouring cases differ on purpose. Completing a finished job is unchanged, while setting
// the status it already has fails. PENDING to DONE is refused by set_job_status, yet
// mark_job_complete gets there. An unknown job status fails with execution_error, whereas an
// unknown invoice status is skipped with INVALID_ARGS. The function at the end turns the case name
// into the test name, so names must be unique and consist of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Actions, SnippetActionTableTest,
    ::testing::Values(
        ActionCase{"MarkJobComplete", act({{"action", "mark_job_complete"}, {"jobId", "job-open"}}), O::applied, "",
                   "jobs", "job-open", "status", "DONE", 0},
        ActionCase{"MarkDoneJobAgainWritesNothing", act({{"action", "mark_job_complete"}, {"jobId", "job-done"}}),
                   O::unchanged, "", "jobs", "job-done", "updated_at", kOld, 0},
        ActionCase{"MarkAnotherUsersJob", act({{"action", "mark_job_complete"}, {"jobId", "job-theirs"}}), O::failed,
                   "execution_error", "jobs", "job-theirs", "status", "PENDING", 0},
        ActionCase{"MarkMissingJob", act({{"action", "mark_job_complete"}, {"jobId", "nope"}}), O::failed,
                   "execution_error", "", "", "", "", 0},
        ActionCase{"MarkWithoutJobId", act({{"action", "mark_job_complete"}}), O::skipped, "INVALID_ARGS", "jobs",
                   "job-open", "status", "PENDING", 0},
        ActionCase{"JobIdThatIsNotText", act({{"action", "mark_job_complete"}, {"jobId", 42}}), O::skipped,
                   "INVALID_ARGS", "", "", "", "", 0},
        ActionCase{"SetJobStatus", act({{"action", "set_job_status"}, {"jobId", "job-open"}, {"status", "ACTIVE"}}),
                   O::applied, "", "jobs", "job-open", "status", "ACTIVE", 0},
        ActionCase{"SetJobStatusOutsideTheTable",
                   act({{"action", "set_job_status"}, {"jobId", "job-open"}, {"status", "DONE"}}), O::failed,
                   "execution_error", "jobs", "job-open", "status", "PENDING", 0},
        ActionCase{"SetJobStatusToTheSameWordWritesNothing",
                   act({{"action", "set_job_status"}, {"jobId", "job-done"}, {"status", "DONE"}}), O::failed,
                   "execution_error", "jobs", "job-done", "updated_at", kOld, 0},
        ActionCase{"SetJobStatusInLowerCase",
                   act({{"action", "set_job_status"}, {"jobId", "job-open"}, {"status", "active"}}), O::applied, "",
                   "jobs", "job-open", "status", "ACTIVE", 0},
        ActionCase{"SetStatusOfAMissingJob",
                   act({{"action", "set_job_status"}, {"jobId", "nope"}, {"status", "ACTIVE"}}), O::failed,
                   "execution_error", "", "", "", "", 0},
        ActionCase{"SetStatusOfAnotherUsersJob",
                   act({{"action", "set_job_status"}, {"jobId", "job-theirs"}, {"status", "ACTIVE"}}), O::failed,
                   "execution_error", "jobs", "job-theirs", "status", "PENDING", 0},
        ActionCase{"SetJobStatusRefusesUnknownWord",
                   act({{"action", "set_job_status"}, {"jobId", "job-open"}, {"status", "EXPLODED"}}), O::failed,
                   "execution_error", "jobs", "job-open", "status", "PENDING", 0},
        ActionCase{"SetJobStatusWithoutStatus", act({{"action", "set_job_status"}, {"jobId", "job-open"}}), O::skipped,
                   "INVALID_ARGS", "jobs", "job-open", "status", "PENDING", 0},
        ActionCase{"SendInvoice", act({{"action", "send_invoice"}, {"invoiceId", "inv-draft"}}), O::applied, "",
                   "invoices", "inv-draft", "sent_date", kNowStored, 1},
        ActionCase{"SendInvoiceAlreadySentInOtherCase", act({{"action", "send_invoice"}, {"invoiceId", "inv-sent"}}),
                   O::unchanged, "", "invoices", "inv-sent", "status", "Sent", 0},
        ActionCase{"SendAnotherUsersInvoice", act({{"action", "send_invoice"}, {"invoiceId", "inv-theirs"}}), O::failed,
                   "execution_error", "invoices", "inv-theirs", "status", "draft", 0},
        ActionCase{"SetInvoicePaidWithCapitalP",
                   act({{"action", "set_invoice_status"}, {"invoiceId", "inv-draft"}, {"status", "Paid"}}), O::applied,
                   "", "invoices", "inv-draft", "paid_date", kNowStored, 1},
        ActionCase{"SetInvoiceStatusStoresLowerCase",
                   act({{"action", "set_invoice_status"}, {"invoiceId", "inv-draft"}, {"status", "OVERDUE"}}),
                   O::applied, "", "invoices", "inv-draft", "status", "overdue", 1},
        ActionCase{"SetInvoiceStatusOutsideTheSix",
                   act({{"action", "set_invoice_status"}, {"invoiceId", "inv-draft"}, {"status", "archived"}}),
                   O::skipped, "INVALID_ARGS", "invoices", "inv-draft", "status", "draft", 0},
        ActionCase{"ToggleTodo", act({{"action", "toggle_todo_complete"}, {"todoId", "todo-open"}}), O::applied, "",
                   "todos", "todo-open", "is_completed", "1", 1},
        ActionCase{"ToggleAnotherUsersTodo", act({{"action", "toggle_todo_complete"}, {"todoId", "todo-theirs"}}),
                   O::failed, "execution_error", "todos", "todo-theirs", "is_completed", "0", 0},
        ActionCase{"UnknownAction", act({{"action", "delete_everything"}, {"jobId", "job-open"}}), O::skipped,
                   "handlerNotFound", "jobs", "job-open", "status", "PENDING", 0},
        ActionCase{"NoActionName", act({{"jobId", "job-open"}}), O::skipped, "handlerNotFound", "", "", "", "", 0}),
    [](const ::testing::TestParamInfo<ActionCase>& i) { return std::string(i.param.name); });

// One failing, one unknown and two valid actions in a single list: each gets its own result, and
// the valid ones still run after the bad ones.
TEST_F(SnippetActionsTest, AFailingActionDoesNotStopTheNextOnes) {
    const QList<SnippetActionResult> results = runActions({
        act({{"action", "mark_job_complete"}, {"jobId", "missing"}}),
        act({{"action", "nonsense"}}),
        act({{"action", "toggle_todo_complete"}, {"todoId", "todo-open"}}),
        act({{"action", "toggle_todo_complete"}, {"todoId", "todo-open"}}),
    });
    ASSERT_EQ(results.size(), 4);
    EXPECT_EQ(results[0].outcome, O::failed);
    EXPECT_EQ(results[1].outcome, O::skipped);
    EXPECT_EQ(results[2].outcome, O::applied);
    EXPECT_EQ(results[3].outcome, O::applied);
    // Toggled twice: open again, and the completion time cleared with it.
    EXPECT_EQ(cell("todos", "todo-open", "is_completed"), "0");
    // The check before this one read "0" from the same row, so "<null>" here means an empty cell
    // and not a missing row.
    EXPECT_EQ(cell("todos", "todo-open", "completed_at"), "<null>");
    // Two updates of one todo wait as one operation, the later values kept.
    const std::vector<Queued> writes = allQueued();
    // Two toggles were applied but one row is queued. Its payload must hold the second toggle's
    // values, false and null; had the first been kept, the server would be told the task is done.
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].payload.at("is_completed"), false);
    EXPECT_TRUE(writes[0].payload.at("completed_at").is_null());
}

TEST_F(SnippetActionsTest, JobActionsGoThroughTheRepositoryWithHistory) {
    // The job starts as PENDING, and completing it passes through ACTIVE. The single action
    // therefore leaves two history entries, PENDING>ACTIVE and ACTIVE>DONE, in that order.
    const QList<SnippetActionResult> results =
        runActions({act({{"action", "mark_job_complete"}, {"jobId", "job-open"}})});
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].outcome, O::applied) << results[0].message.toStdString();
    // Started, then finished: two status changes, each with its entry and its queued change.
    EXPECT_EQ(jobOps(),
              (QStringList{"UPDATE job-open", "JOB_STATUS_CHANGE_DELTA job-open", "JOB_STATUS_CHANGE_DELTA job-open"}));
    // Ordered by rowid, that is by insertion, so the two steps can be compared by position even if
    // they carry the same time.
    const SqlResult history = db().selectBlocking(
        QStringLiteral("SELECT old_status, new_status FROM job_history WHERE job_id = 'job-open' ORDER BY rowid"));
    ASSERT_EQ(history.rowCount(), 2);
    EXPECT_EQ(history.at(0, 0).toText() + ">" + history.at(0, 1).toText(), "PENDING>ACTIVE");
    EXPECT_EQ(history.at(1, 0).toText() + ">" + history.at(1, 1).toText(), "ACTIVE>DONE");
    // The job was seeded without a completed_date, so a value here can only come from the action.
    EXPECT_NE(cell("jobs", "job-open", "completed_date"), "<null>");
    EXPECT_TRUE(allQueued().empty()) << "jobs queue only their own operations";
}

TEST_F(SnippetActionsTest, SetJobStatusMovesAJobOnceWithOneHistoryEntry) {
    // Traced through: PENDING becomes ACTIVE, the repeat is refused, the missing job fails, and
    // ACTIVE goes back to PENDING. The final status equals the seeded one, so the history rows and
    // queued operations below are what prove that two moves took place.
    const QList<SnippetActionResult> results = runActions({
        act({{"action", "set_job_status"}, {"jobId", "job-open"}, {"status", "ACTIVE"}}),
        act({{"action", "set_job_status"}, {"jobId", "job-open"}, {"status", "ACTIVE"}}),
        act({{"action", "set_job_status"}, {"jobId", "missing"}, {"status", "ACTIVE"}}),
        act({{"action", "set_job_status"}, {"jobId", "job-open"}, {"status", "PENDING"}}),
    });
    ASSERT_EQ(results.size(), 4);
    EXPECT_EQ(results[0].outcome, O::applied) << results[0].message.toStdString();
    EXPECT_EQ(results[1].outcome, O::failed) << "the job already has that status";
    EXPECT_EQ(results[2].outcome, O::failed);
    EXPECT_EQ(results[3].outcome, O::applied) << "a refused action does not stop the next one";
    EXPECT_EQ(cell("jobs", "job-open", "status"), "PENDING");
    const SqlResult history = db().selectBlocking(
        QStringLiteral("SELECT old_status, new_status FROM job_history WHERE job_id = 'job-open' ORDER BY rowid"));
    ASSERT_EQ(history.rowCount(), 2);
    EXPECT_EQ(history.at(0, 0).toText() + ">" + history.at(0, 1).toText(), "PENDING>ACTIVE");
    EXPECT_EQ(history.at(1, 0).toText() + ">" + history.at(1, 1).toText(), "ACTIVE>PENDING");
    EXPECT_EQ(jobOps().count(QStringLiteral("JOB_STATUS_CHANGE_DELTA job-open")), 2);
}

TEST_F(SnippetActionsTest, SignedOutNothingIsWritten) {
    // The writer was built while the user was signed in. That its actions now fail shows the user
    // is looked up when an action runs, not when the writer is made.
    await(client->signOut());
    const QList<SnippetActionResult> results = runActions({
        act({{"action", "mark_job_complete"}, {"jobId", "job-open"}}),
        act({{"action", "toggle_todo_complete"}, {"todoId", "todo-open"}}),
    });
    ASSERT_EQ(results.size(), 2);
    // Signed out counts as a failed execution, not as bad arguments, and both kinds of action
    // report it with the same code.
    EXPECT_EQ(results[0].code, "execution_error");
    EXPECT_EQ(results[1].code, "execution_error");
    EXPECT_EQ(cell("jobs", "job-open", "status"), "PENDING");
    EXPECT_EQ(cell("todos", "todo-open", "is_completed"), "0");
    EXPECT_TRUE(allQueued().empty());
}

TEST_F(SnippetActionsTest, WritesReachTheChangeQueueAndMerge) {
    // A second writer on the same repositories: the invoice queue merges its updates.
    SnippetActionWriter::Deps d;
    d.repo = deps();
    d.jobs = jobs.get();
    d.invoices = invoices.get();
    SnippetActionWriter realQueue(d);
    const auto results = await(
        runSnippetActions({act({{"action", "set_invoice_status"}, {"invoiceId", "inv-draft"}, {"status", "sent"}}),
                           act({{"action", "set_invoice_status"}, {"invoiceId", "inv-draft"}, {"status", "paid"}})},
                          realQueue));
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[1].outcome, O::applied);
    const SqlResult rows = db().selectBlocking(
        QStringLiteral("SELECT payload FROM sync_queue WHERE table_name = 'invoices' AND record_id = 'inv-draft'"));
    // Limited to inv-draft, so one row means the "paid" update was merged into the waiting "sent"
    // one.
    ASSERT_EQ(rows.rowCount(), 1) << "two updates of one record wait as one operation";
    const Json payload = Json::parse(rows.at(0, 0).toText().toStdString());
    // The later status wins, but sent_date from the first update has to survive the merge beside
    // paid_date; otherwise the date of sending would be lost from the queued change.
    EXPECT_EQ(payload.value("status", ""), "paid");
    EXPECT_TRUE(payload.contains("sent_date"));
    EXPECT_TRUE(payload.contains("paid_date"));
    // Each status move left its history entry.
    const SqlResult history = db().selectBlocking(QStringLiteral(
        "SELECT old_status, new_status FROM invoice_history WHERE invoice_id = 'inv-draft' ORDER BY created_at, rowid"));
    // Merging applies to the queue alone: the history still has both steps. rowid settles the
    // order when both entries have the same created_at.
    ASSERT_EQ(history.rowCount(), 2);
    EXPECT_EQ(history.at(0, 0).toText() + ">" + history.at(0, 1).toText(), "draft>sent");
    EXPECT_EQ(history.at(1, 0).toText() + ">" + history.at(1, 1).toText(), "sent>paid");
}

}  // namespace
}  // namespace qw::test
