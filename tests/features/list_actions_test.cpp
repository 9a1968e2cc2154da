// What the lists' delete and quick actions show for each outcome, and the todo writes they
// run: the completion after the row's animation, the update with its queued change and the
// soft delete with its queued DELETE.
#include "core/errors.h"
#include "core/state_error.h"
#include "core/translations.h"
#include "features/clients/client_list_actions.h"
#include "features/inbound/inbound_list_query.h"
#include "features/invoices/invoice_list_query.h"
#include "features/jobs/job_list_query.h"
#include "features/lists/list_actions.h"
#include "features/properties/property_list_query.h"
#include "features/records/job_status.h"
#include "features/todos/todo_completion.h"
#include "features/todos/todo_list_query.h"
#include "features/vehicles/vehicle_list_query.h"
#include "features/vehicles/vehicle_repo.h"
#include "sync/sync_fixture.h"
#include "ui/motion.h"
#include "ui/overlay_host.h"
#include "ui/toast.h"
#include "ui/toast_card.h"
#include "ui/ui_test_support.h"

#include <QDeadlineTimer>
#include <QVBoxLayout>

namespace qw {
namespace {

using namespace synctest;

// Expected texts go through the same translation as the toast itself, so a test names a key and
// its arguments and does not depend on the wording of a language.
QString toastText(const char* key, QStringList args = {}) { return translateArgs(QString::fromLatin1(key), args); }

// The toast on screen as (kind, text), or none.
std::optional<std::pair<ToastType, QString>> listToast() {
    // The pair holds its own copies of the kind and the text, so a result stays usable after the
    // toast is dismissed.
    if (ToastCard* t = currentToastEntry()) return std::pair(t->kind(), t->message());
    return std::nullopt;
}

// The exception is stored under its static type E, which is what a mapper's catch clause sees.
// Pass the concrete exception, since a base-class argument would be sliced to that base.
template <class E> std::exception_ptr errorOf(E e) { return std::make_exception_ptr(std::move(e)); }

// Calls the mappers directly, with no repository or widget. A mapper has two ways to answer: a
// toast for an error it recognises, or nullopt, which leaves the choice to the caller. The next
// test shows runListAction turning an unrecognised error into the common error.
TEST(ListRefusals, EachListMapsItsOwnRefusals) {
    using Refusal = std::optional<ListToast> (*)(const std::exception_ptr&);
    struct Case {
        const char* name;
        Refusal refusal;
        std::exception_ptr error;
        // Unset means the mapper did not recognise the error, which differs from recognising it
        // and choosing common.error. A ClientDeleteBlocked with the code "other" gives the toast,
        // a runtime_error gives nullopt.
        std::optional<ListToast> toast;
    };
    // The arguments matter as much as the key. A property refusal made with 2 drops the number
    // while the vehicle refusal made with 2 passes "2" on, so the two mappers are not
    // interchangeable even though their exceptions look alike.
    const Case cases[] = {
        {"client with jobs", &clientDeleteRefusal, errorOf(ClientDeleteBlocked("client_has_active_jobs", "3")),
         ListToast{"clients.cannot_delete_has_jobs", {"3"}}},
        {"client with documents", &clientDeleteRefusal, errorOf(ClientDeleteBlocked("client_has_unpaid_invoices", "2")),
         ListToast{"clients.cannot_delete_has_invoices", {"2"}}},
        {"client, an unknown code", &clientDeleteRefusal, errorOf(ClientDeleteBlocked("other", "1")),
         ListToast{"common.error", {}}},
        {"client, another error", &clientDeleteRefusal, errorOf(std::runtime_error("disk")), std::nullopt},
        {"order whose stock would go below 0", &inboundDeleteRefusal, errorOf(InboundStockError()),
         ListToast{"inbound.cannot_reverse_negative_stock", {}}},
        {"job with an invoice", &jobDeleteRefusal, errorOf(JobHasInvoiceException("INV-7")),
         ListToast{"jobs.cannot_delete_has_invoice", {"INV-7"}}},
        {"job with a payment", &jobDeleteRefusal, errorOf(JobHasPaymentException()),
         ListToast{"payments.cannot_delete", {}}},
        {"property used by jobs: no number", &propertyDeleteRefusal, errorOf(PropertyHasJobsException(2)),
         ListToast{"properties.cannot_delete_with_jobs", {}}},
        {"vehicle used by jobs: the number", &vehicleDeleteRefusal, errorOf(VehicleHasJobsException(2)),
         ListToast{"vehicles.cannot_delete_has_jobs", {"2"}}},
        {"a vehicle refusal is no property refusal", &propertyDeleteRefusal, errorOf(VehicleHasJobsException(2)),
         std::nullopt},
    };
    // The case name is added to the failure message because a bare comparison of two optionals
    // would not tell which mapper or error was tried.
    for (const Case& c : cases) EXPECT_EQ(c.refusal(c.error), c.toast) << c.name;
}

// Gives the actions a real window with an overlay for toasts and an animation clock moved by hand,
// on top of the sync fixture's database, client and engine. Tests read the outcome from three
// places: the toast on screen, the stored row and the queue.
class ListActionsTest : public SyncFixture {
protected:
    void SetUp() override {
        SyncFixture::SetUp();
        // The clock comes before the widgets and is released after them in TearDown, so it is
        // there for the whole life of whatever animates in the window.
        clock = std::make_unique<test::AnimClock>();
        // Reduced motion is reported as off whatever the machine's own setting, so the waits
        // measured in animation time come out the same on each run.
        Motion::setReducedSource([] { return false; });
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        // A layout constructed with a parent widget installs itself there and is owned by it. The
        // window->layout() call below would give null without this line.
        new QVBoxLayout(window.get());
        // The root is static state, so the host of this test's own window has to replace the one
        // an earlier test left.
        OverlayHost::setRoot(OverlayHost::install(window.get()));
        // Owned by the window through its parent. The raw pointer is therefore valid until
        // TearDown resets the window, and tests wrap it in a QPointer as the sign that the list is
        // still open.
        list = new QWidget(window.get());
        window->layout()->addWidget(list);
        window->show();
        state = ConnectivityState::offline;  // the queue keeps what the repository sends
    }
    // Undoes the set-up from the outside in: the toast, the window, the deferred deletions, the
    // motion source, the clock and at last the base fixture, whose database and client the
    // repositories were using.
    void TearDown() override {
        if (ToastCard* t = currentToastEntry()) t->dismiss();
        window.reset();
        // Objects handed to deleteLater would otherwise linger past the window, so they are
        // flushed while the clock still exists.
        test::AnimClock::flushDeletes();
        Motion::setReducedSource({});
        clock.reset();
        SyncFixture::TearDown();
    }
    // The repository borrows the client and the database by raw pointer and gets the fixture's
    // engine, whose queue the tests read after a write. Taking the client as a parameter lets a
    // test pass one without a session.
    TodoRepo todos(BackendClient* backend) {
        FeatureRepo::Deps d;
        d.client = backend;
        d.database = db.get();
        TodoRepo r(d);
        r.setSyncEngine(&engine());
        return r;
    }
    TodoRepo todos() { return todos(client.get()); }
    // The row carries a fixed updated_at, which the delete test later expects to find unchanged.
    // An empty user means the fixture's own user, and completed_at is not written even when
    // completed is true, so a test that needs that stamp adds it.
    void addTodo(const QString& id, bool completed = false, const QString& user = {}) {
        exec("INSERT INTO todos (id, user_id, task, due_date, is_completed, updated_at, created_at) "
             "VALUES (?, ?, 'Call back', '9999-12-31T00:00:00.000Z', ?, '2026-01-01T00:00:00.000Z', "
             "'2026-01-01T00:00:00.000Z')",
             {id, user.isEmpty() ? userId : user, completed});
    }
    // Runs an action to its end, moving the animation clock while it waits.
    template <class Task> void run(Task task) {
        // Set by the wrapper after the task returns normally. An exception leaves it false, so a
        // throwing action shows up as a failure once the deadline has passed.
        bool done = false;
        // The lambda captures nothing and takes the task and the flag as parameters. Parameters
        // live in the coroutine frame across suspensions, whereas captures would live in the
        // closure object.
        auto wrapper = [](Task t, bool* done) -> QCoro::Task<void> {
            co_await std::move(t);
            *done = true;
        };
        // The handle is kept in a variable for the length of the loop, so the wrapper's task is
        // not dropped while it is still suspended.
        auto running = wrapper(std::move(task), &done);
        // The animation clock moves in frames; the database answers in real time.
        const QDeadlineTimer deadline(20000);
        // Both clocks have to move: 16 ms of animation time per pass, plus a turn of the event
        // loop for the database's answer. A wait of 1.2 s in animation time takes 75 passes, since
        // 75 times 16 is 1200.
        while (!done && !deadline.hasExpired()) {
            clock->advance(16);
            pumpEvents(1);
        }
        EXPECT_TRUE(done);
    }

    std::unique_ptr<test::AnimClock> clock;
    std::unique_ptr<QWidget> window;
    QWidget* list = nullptr;
};

// Three things are checked for each outcome: the boolean result, the toast, and that a closed list
// suppresses the toast without suppressing the operation.
TEST_F(ListActionsTest, TheActionShowsItsToastOnlyWhileTheListIsOpen) {
    int ran = 0;
    // Captures ran by reference, which works because both the closure and the counter outlive the
    // awaited calls below.
    ListOperation ok = [&]() -> QCoro::Task<void> {
        ++ran;
        co_return;
    };
    ListOperation refused = []() -> QCoro::Task<void> {
        // The co_return after the throw is never reached, yet it makes the lambda a coroutine. The
        // exception then arrives when the task is awaited; without it the plain function would
        // throw at the call, before a task exists.
        throw VehicleHasJobsException(4);
        co_return;
    };
    ListOperation broken = []() -> QCoro::Task<void> {
        throw std::runtime_error("disk full");
        co_return;
    };
    struct Case {
        const char* name;
        ListOperation op;
        bool result;
        std::pair<ToastType, QString> toast;
    };
    // The 4 given to the exception above has to reappear as the toast's argument, which shows that
    // the refusal mapper's arguments survive the trip through runListAction.
    const Case cases[] = {
        {"success", ok, true, {ToastType::success, toastText("vehicles.delete_success")}},
        {"a known refusal", refused, false, {ToastType::error, toastText("vehicles.cannot_delete_has_jobs", {"4"})}},
        {"anything else", broken, false, {ToastType::error, toastText("common.error")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            await(runListAction(QPointer<QWidget>(list), c.op, {"vehicles.delete_success", {}}, &vehicleDeleteRefusal)),
            c.result)
            << c.name;
        EXPECT_EQ(listToast(), std::optional(c.toast)) << c.name;
        // Dismissing starts the toast's way out and the clock carries it on. Without both steps
        // the next case could read this case's toast.
        currentToastEntry()->dismiss();
        clock->advance(600);
    }
    // The list closed before the answer: the operation ran, nothing is shown.
    ran = 0;
    // A default QPointer is null, just like one whose widget has been destroyed. The result is
    // still true because it reports the operation and not whether a toast was shown.
    EXPECT_TRUE(await(runListAction(QPointer<QWidget>(), ok, {"vehicles.delete_success", {}})));
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(listToast(), std::nullopt);
}

// Runs the real repository check against stored jobs, so the number in the toast comes from a
// count in the database and not from an exception made by hand.
TEST_F(ListActionsTest, AVehicleUsedByOpenJobsIsRefusedWithTheirNumber) {
    exec("INSERT INTO vehicles (id, user_id, make, model) VALUES ('v1', ?, 'Ford', 'Transit'), "
         "('v2', ?, 'VW', 'Golf')",
         {userId, userId});
    // Vehicle v1 has three jobs but the expected number is 2: ACTIVE and the lower-case pending
    // count, DONE does not. The mixed spelling keeps the status comparison from depending on case.
    exec("INSERT INTO jobs (id, user_id, title, scheduled_date, vehicle_id, status) VALUES "
         "('j1', ?, 'Keys', '2026-01-01', 'v1', 'ACTIVE'), ('j2', ?, 'Lock', '2026-01-01', 'v1', 'pending'), "
         "('j3', ?, 'Old', '2026-01-01', 'v1', 'DONE')",
         {userId, userId, userId});
    FeatureRepo::Deps d;
    d.client = client.get();
    d.database = db.get();
    const VehicleRepo vehicles(d);
    struct Case {
        const char* id;
        std::pair<ToastType, QString> toast;
        // Whether the row is still live afterwards, meaning its deleted_at is null.
        bool stays;
    };
    const Case cases[] = {
        {"v1", {ToastType::error, toastText("vehicles.cannot_delete_has_jobs", {"2"})}, true},
        {"v2", {ToastType::success, toastText("vehicles.delete_success")}, false},
    };
    for (const Case& c : cases) {
        await(VehiclesList::deleteConfirmed(QPointer<QWidget>(list), vehicles, c.id));
        EXPECT_EQ(listToast(), std::optional(c.toast)) << c.id;
        // The row is looked up by id even after a successful delete. Because the delete is soft it
        // still exists, so at(0, 0) has a value to read in both cases.
        EXPECT_EQ(query("SELECT deleted_at IS NULL FROM vehicles WHERE id = ?", {c.id}).at(0, 0).toBool(), c.stays)
            << c.id;
        currentToastEntry()->dismiss();
        clock->advance(600);
    }
}

// Follows a delete through its two checks. One comes before the question, where a billed job is
// refused without asking, and one comes with the delete itself, where an invoice that appeared
// meanwhile still stops it.
TEST_F(ListActionsTest, AJobDeleteChecksAsksWithTheStartedTextAndMapsItsRefusals) {
    exec("INSERT INTO jobs (id, user_id, title, scheduled_date, status) VALUES "
         "('pending', ?, 'Door', '2026-01-01', 'PENDING'), ('active', ?, 'Lock', '2026-01-01', 'ACTIVE'), "
         "('billed', ?, 'Safe', '2026-01-01', 'DONE'), ('late', ?, 'Gate', '2026-01-01', 'PENDING')",
         {userId, userId, userId, userId});
    // Kept as a string because it is used twice: here during set-up, and inside the confirmation
    // callback for the invoice that arrives late.
    const QString invoiceSql = QStringLiteral(
        "INSERT INTO invoices (id, user_id, invoice_no, job_id, status, document_type, invoice_date, due_date) "
        "VALUES (?, ?, ?, ?, 'draft', 'invoice', '2026-01-01', '2026-02-01')");
    exec(invoiceSql, {QStringLiteral("i9"), userId, QStringLiteral("INV-9"), QStringLiteral("billed")});
    FeatureRepo::Deps d;
    d.client = client.get();
    d.database = db.get();
    JobRepo jobs(d);
    jobs.setSyncEngine(&engine());
    // Dereferences the result directly, so it must be given the id of a live job of this user. The
    // row is read before the question, which is why the action sees the late job without its
    // invoice.
    auto jobRow = [&](const QString& id) { return *await(jobs.getJob(id)); };
    struct Case {
        const char* id;
        std::optional<QString> asked;  // the confirmation's message, none when not asked
        std::pair<ToastType, QString> toast;
        bool stays;
    };
    // The pending job gets the texts without stock, the active one the texts that mention it. The
    // billed and the late job are both refused over an invoice, but by different checks and with
    // differently built texts.
    const Case cases[] = {
        {"pending",
         toastText("jobs.delete_confirm_no_stock"),
         {ToastType::success, toastText("jobs.delete_success_no_stock")},
         false},
        {"active", toastText("jobs.delete_confirm"), {ToastType::success, toastText("jobs.delete_success")}, false},
        {"billed", std::nullopt, {ToastType::error, jobBlockReasonText(JobBlockReason::hasInvoice, "INV-9")}, true},
        {"late",
         toastText("jobs.delete_confirm_no_stock"),
         {ToastType::error, toastText("jobs.cannot_delete_has_invoice", {"INV-10"})},
         true},
    };
    for (const Case& c : cases) {
        std::optional<QString> asked;
        const QString id = QString::fromLatin1(c.id);
        // Takes the place of the dialog: it records the message and agrees. Its reference captures
        // stay valid because the request is awaited within the same pass of the loop.
        ConfirmJobDelete confirm = [&](QWidget*, QString, QString message) -> QCoro::Task<bool> {
            asked = message;
            // An invoice written on another device while the question is open.
            if (id == u"late") exec(invoiceSql, {QStringLiteral("i10"), userId, QStringLiteral("INV-10"), id});
            co_return true;
        };
        await(JobsList::requestDelete(QPointer<QWidget>(list), jobRow(id), jobs, confirm));
        // Stays unset when the callback was never called, so for the billed job this proves that
        // no question was asked.
        EXPECT_EQ(asked, c.asked) << c.id;
        EXPECT_EQ(listToast(), std::optional(c.toast)) << c.id;
        EXPECT_EQ(query("SELECT deleted_at IS NULL FROM jobs WHERE id = ?", {id}).at(0, 0).toBool(), c.stays) << c.id;
        if (ToastCard* t = currentToastEntry()) t->dismiss();
        clock->advance(600);
    }
}

// The operation is injected, so no invoice is stored and the id "i1" need not exist. False and an
// exception are separate outcomes: false means the transition was not permitted, an exception
// gives the general error.
TEST_F(ListActionsTest, MarkSentTellsWhetherTheStatusChanged) {
    struct Case {
        const char* name;
        InvoicesList::MarkSent op;
        std::pair<ToastType, QString> toast;
    };
    const Case cases[] = {
        {"changed",
         [](QString) -> QCoro::Task<bool> { co_return true; },
         {ToastType::success, toastText("invoices.sent")}},
        {"no longer allowed (changed elsewhere)",
         [](QString) -> QCoro::Task<bool> { co_return false; },
         {ToastType::error, toastText("invoices.invalid_transition")}},
        {"the write failed",
         [](QString) -> QCoro::Task<bool> {
             // As above, the unreachable co_return keeps this a coroutine, so the failure comes
             // out of the await.
             throw std::runtime_error("disk");
             co_return false;
         },
         {ToastType::error, toastText("common.error")}},
    };
    for (const Case& c : cases) {
        await(InvoicesList::markSent(QPointer<QWidget>(list), c.op, "i1"));
        EXPECT_EQ(listToast(), std::optional(c.toast)) << c.name;
        currentToastEntry()->dismiss();
        clock->advance(600);
    }
}

TEST_F(ListActionsTest, MarkDoneWaitsForTheRowThenCompletesAnOpenTodoOnce) {
    addTodo("open");
    // Already completed but without a completion stamp, for the second half of the test, where
    // nothing may be written.
    addTodo("done", true);
    // No row plays the animation here: the action waits the 1.2 s cap, then completes.
    run(TodosList::markDone(QPointer<QWidget>(list), todos(), "open"));
    EXPECT_EQ(listToast(), std::optional(std::pair(ToastType::success, toastText("todo.marked_complete"))));
    // Completion, its stamp and the cleared is_synced flag are read together, since the local row
    // must show both the new state and that it still has to be sent.
    const SqlResult row = query("SELECT is_completed, completed_at, is_synced FROM todos WHERE id = 'open'");
    EXPECT_TRUE(row.at(0, 0).toBool());
    EXPECT_FALSE(row.at(0, 1).isNull());
    EXPECT_FALSE(row.at(0, 2).toBool());
    // An assertion and not an expectation, because the next line indexes the first entry and an
    // empty queue would be read out of range.
    ASSERT_EQ(queue().size(), 1u);
    EXPECT_EQ(queue()[0].operation, "UPDATE");
    currentToastEntry()->dismiss();
    clock->advance(600);

    // Already completed (here or on another device), or gone: nothing changes, no toast.
    for (const char* id : {"done", "open", "missing"}) {
        run(TodosList::markDone(QPointer<QWidget>(list), todos(), id));
        EXPECT_EQ(listToast(), std::nullopt) << id;
    }
    // Still the one entry from the first completion: the three calls in the loop added none.
    EXPECT_EQ(queue().size(), 1u);
    EXPECT_FALSE(completingTodoId().value().isValid()) << "the request is cleared after its wait";
}

// Covers the rules for the three link columns, the search text and the stamps used to detect a
// conflicting change.
TEST_F(ListActionsTest, TheUpdateWritesLocallyAndQueuesItsChangeWithTheStamps) {
    addTodo("t1");
    exec("UPDATE todos SET linked_type = 'clients', linked_id = 'c1', linked_name = 'Ann' WHERE id = 't1'");
    struct Case {
        const char* name;
        Json changes;
        // All three columns are listed because they change together: an empty linked_id clears the
        // type and the name too.
        QString linkedType, linkedId, linkedName;  // "-" for null
        QString searchTask;
    };
    // The cases build on one another, as they update the same row in order. The last one changes
    // the task alone and still expects the jobs link that the case before it stored, so reordering
    // them changes the expected values.
    const Case cases[] = {
        {"no link keys keep the link", Json{{"notes", "x"}}, "clients", "c1", "Ann", ""},
        {"a type without an id clears all three", Json{{"linked_type", "clients"}, {"linked_id", ""}}, "-", "-", "-",
         ""},
        {"a blank name is no name", Json{{"linked_type", "jobs"}, {"linked_id", "j1"}, {"linked_name", "  "}}, "jobs",
         "j1", "-", ""},
        {"a new task is searched in lower case", Json{{"task", "Order KEYS"}}, "jobs", "j1", "-", "order keys"},
    };
    for (const Case& c : cases) {
        // Emptied before each update, so the size of 1 below counts this case's entry alone.
        exec("DELETE FROM sync_queue");
        // A copy is needed because updateTodo takes its argument as an in-out value and adds the
        // stamps to it, while the case itself is const.
        Json changes = c.changes;
        await(todos().updateTodo("t1", changes));
        const SqlResult row =
            query("SELECT linked_type, linked_id, linked_name, search_task, is_synced FROM todos WHERE id = 't1'");
        // Null is shown as a dash to keep it apart from an empty string, which would be a
        // different and wrong stored value here.
        auto shown = [&](int col) { return row.at(0, col).isNull() ? QStringLiteral("-") : row.at(0, col).toText(); };
        EXPECT_EQ(shown(0), c.linkedType) << c.name;
        EXPECT_EQ(shown(1), c.linkedId) << c.name;
        EXPECT_EQ(shown(2), c.linkedName) << c.name;
        EXPECT_EQ(row.at(0, 3).toText(), c.searchTask) << c.name;
        EXPECT_FALSE(row.at(0, 4).toBool()) << c.name;
        ASSERT_EQ(queue().size(), 1u) << c.name;
        const Json payload = payloadOf(queue()[0]);
        EXPECT_TRUE(payload.contains("updated_at")) << c.name;
        EXPECT_TRUE(payload.contains("expected_updated_at")) << c.name;
    }
    // The first update expected the stored stamp.
    exec("DELETE FROM sync_queue");
    // Plants a known stamp, since the updates above replaced the one from addTodo with the current
    // time.
    exec("UPDATE todos SET updated_at = '2026-02-02T00:00:00.000Z' WHERE id = 't1'");
    Json changes{{"priority", 5}};
    await(todos().updateTodo("t1", changes));
    // The stamp is read back from the caller's own object: it holds what the row had before this
    // update, not the new updated_at.
    EXPECT_EQ(changes["expected_updated_at"], "2026-02-02T00:00:00.000Z");
    // An unknown or deleted todo: nothing written or queued.
    exec("DELETE FROM sync_queue");
    Json none{{"priority", 2}};
    await(todos().updateTodo("nobody", none));
    EXPECT_TRUE(queue().empty());
}

TEST_F(ListActionsTest, ToggleCompleteFlipsTheStoredStateWithItsStamp) {
    addTodo("open");
    addTodo("done", true);
    // Without this stamp the column would already be null, and the case could not show that
    // reopening clears it.
    exec("UPDATE todos SET completed_at = '2026-01-01T00:00:00.000Z' WHERE id = 'done'");
    addTodo("gone");
    exec("UPDATE todos SET deleted_at = '2026-01-02T00:00:00.000Z' WHERE id = 'gone'");
    struct Case {
        const char* id;
        bool queued;
        bool completedAfter;
        bool stampAfter;  // completed_at set (else null)
    };
    const Case cases[] = {
        {"open", true, true, true},
        {"done", true, false, false},
        {"gone", false, false, false},
        {"missing", false, false, false},
    };
    for (const Case& c : cases) {
        exec("DELETE FROM sync_queue");
        await(todos().toggleComplete(c.id));
        ASSERT_EQ(queue().size(), c.queued ? 1u : 0u) << c.id;
        if (!c.queued) continue;
        const SqlResult row = query("SELECT is_completed, completed_at, is_synced FROM todos WHERE id = ?", {c.id});
        EXPECT_EQ(row.at(0, 0).toBool(), c.completedAfter) << c.id;
        EXPECT_EQ(!row.at(0, 1).isNull(), c.stampAfter) << c.id;
        EXPECT_FALSE(row.at(0, 2).toBool()) << c.id;
        const Json payload = payloadOf(queue()[0]);
        EXPECT_EQ(queue()[0].operation, "UPDATE") << c.id;
        EXPECT_EQ(payload["is_completed"], c.completedAfter) << c.id;
        EXPECT_EQ(payload["completed_at"].is_null(), !c.stampAfter) << c.id;
        if (c.stampAfter) {
            // The queued stamp is the same text as the stored one. Taking the time twice could
            // leave the two a moment apart.
            EXPECT_EQ(payload["completed_at"], row.at(0, 1).toText().toStdString()) << c.id;
        }
    }
    // Toggled twice, a todo is open again.
    await(todos().toggleComplete("open"));
    EXPECT_FALSE(query("SELECT is_completed FROM todos WHERE id = 'open'").at(0, 0).toBool());
}

TEST_F(ListActionsTest, DeletingKeepsASoftDeletedRowAndQueuesOneDelete) {
    addTodo("t1");
    TodosList::deleteConfirmed(QPointer<QWidget>(list), todos(), "t1");
    EXPECT_TRUE(waitUntil([&] { return listToast().has_value(); }));
    EXPECT_EQ(listToast(), std::optional(std::pair(ToastType::success, toastText("todo.delete_success"))));
    const SqlResult row = query("SELECT deleted_at, is_synced, updated_at FROM todos WHERE id = 't1'");
    EXPECT_FALSE(row.at(0, 0).isNull());
    EXPECT_FALSE(row.at(0, 1).toBool());
    EXPECT_EQ(row.at(0, 2).toText(), "2026-01-01T00:00:00.000Z") << "the change time stays";
    ASSERT_EQ(queue().size(), 1u);
    EXPECT_EQ(queue()[0].operation, "DELETE");
    // A delete carries no fields, not even the stamps that an update adds to its payload.
    EXPECT_EQ(payloadOf(queue()[0]), Json::object());

    // Nobody signed in: refused, nothing written.
    BackendClient signedOut(BackendConfig{client->config().url, client->config().anonKey},
                            std::make_shared<MemorySessionStore>());
    // The signed-out client uses the same configuration with its own empty session store, so the
    // fixture's client keeps its session while this one has no user.
    addTodo("t2");
    EXPECT_THROW(await(todos(&signedOut).deleteTodo("t2")), StateError);
    EXPECT_TRUE(query("SELECT deleted_at FROM todos WHERE id = 't2'").at(0, 0).isNull());
}

}  // namespace
}  // namespace qw
