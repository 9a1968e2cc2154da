// The live single-record streams of the detail screens and forms, the job's
// chosen invoice, a property's light jobs and the client change triggers.
#include "features_fixture.h"

#include "features/clients/client_repo.h"
#include "features/expenses/expense_repo.h"
#include "features/inbound/inbound_repo.h"
#include "features/inventory/inventory_repo.h"
#include "features/invoices/invoice_repo.h"
#include "features/jobs/job_repo.h"
#include "features/properties/property_repo.h"
#include "features/todos/todo_repo.h"
#include "features/vault/vault_repo.h"
#include "features/vehicles/vehicle_repo.h"

#include <algorithm>
#include <functional>

namespace qw::test {
namespace {

// Checks what the repos' live streams deliver to a signed-in user and after signing out. A test
// writes rows straight into the database, starts a stream and waits for its first list before it
// changes a row, so that the later lists can be tied to that change. The ten single-record streams
// share two tests driven by a table of cases; the chosen invoice, the property's jobs and the
// client triggers have a test each. Delivery needs the event loop and the fixture's timers, so
// after a change the tests drain events and advance the clock, then wait for a count of lists or
// events.
const char* kOtherUser = "someone-else";

// Holds what the table-driven tests share: rowOf() writes a minimal row, streamCases() pairs each
// of those tables with its watch method, and listenTo() hides the record type, so that one loop
// can run over ten different streams. A new case in streamCases() needs an entry of the same table
// name in rowOf().
class RecordStreamsTest : public FeaturesTest {
protected:
    // One row of the table for `user`, with the columns the table requires.
    void rowOf(const QString& table, const QString& user, const char* id) {
        const SqlValue u = user;
        // The map is rebuilt on each call and its lambdas capture by reference, which is fine
        // because the chosen one runs before rowOf() returns. The others are built but not run, so
        // a call writes exactly one row.
        const QMap<QString, std::function<void()>> rows = {
            {"inventory",
             [&] {
                 insert("inventory", {{"id", id}, {"user_id", u}, {"name", "Blank key"}});
             }},
            {"jobs",
             [&] {
                 insert(
                     "jobs",
                     {{"id", id}, {"user_id", u}, {"title", "Door"}, {"scheduled_date", "2024-05-01T10:00:00.000Z"}});
             }},
            {"invoices",
             [&] {
                 // The id doubles as the invoice number, so the "mine" and "theirs" rows of one
                 // test do not share a number. The order number of inbound_orders is filled the
                 // same way.
                 insert("invoices", {{"id", id},
                                     {"user_id", u},
                                     {"invoice_no", id},
                                     {"invoice_date", "2024-05-01T10:00:00.000Z"},
                                     {"due_date", "2024-05-15T10:00:00.000Z"}});
             }},
            {"clients",
             [&] {
                 insert("clients", {{"id", id}, {"user_id", u}, {"name", "Ann"}});
             }},
            {"vehicles",
             [&] {
                 insert("vehicles", {{"id", id}, {"user_id", u}, {"make", "Ford"}, {"model", "Ka"}});
             }},
            {"todos",
             [&] {
                 insert("todos",
                        {{"id", id}, {"user_id", u}, {"task", "Call"}, {"due_date", "2024-05-01T10:00:00.000Z"}});
             }},
            {"inbound_orders",
             [&] {
                 insert("inbound_orders", {{"id", id}, {"user_id", u}, {"order_number", id}});
             }},
            {"properties",
             [&] {
                 insert("properties", {{"id", id}, {"user_id", u}, {"name", "Site"}, {"address", "1 Road"}});
             }},
            {"expenses",
             [&] {
                 insert("expenses",
                        {{"id", id}, {"user_id", u}, {"title", "Fuel"}, {"date", "2024-05-01T10:00:00.000Z"}});
             }},
            {"vault",
             [&] {
                 insert("vault", {{"id", id}, {"user_id", u}, {"title", "Safe"}});
             }},
        };
        // A table name that is not in the map yields an empty std::function, and calling that
        // throws std::bad_function_call, so a forgotten entry fails the test instead of writing
        // nothing.
        rows.value(table)();
    }

    // Moves the stream to the heap, listens there and passes on just the ids of each list. The
    // result is a shared_ptr<void>, which still destroys the real ListStream<T> when it goes, so
    // the caller must keep it for as long as it wants lists.
    template <class T> static std::shared_ptr<void> listenTo(ListStream<T> s, std::function<void(QStringList)> onList) {
        auto holder = std::make_shared<ListStream<T>>(std::move(s));
        holder->listen([onList](const std::vector<T>& items) { onList(idsOf(items)); });
        return holder;
    }

    // A table and the function that starts the stream of one of its records. The function takes
    // the id and a callback for id lists, and returns the handle that keeps the stream alive.
    struct StreamCase {
        const char* table;
        std::function<std::shared_ptr<void>(const FeatureRepo::Deps&, QString, std::function<void(QStringList)>)> start;
    };

    static std::vector<StreamCase> streamCases() {
        // The repo in each lambda is a temporary that is gone once the lambda returns, so the
        // stream has to go on working without the repo that made it.
        return {
            {"inventory", [](auto& d, QString id, auto l) { return listenTo(InventoryRepo(d).watchItem(id), l); }},
            {"jobs", [](auto& d, QString id, auto l) { return listenTo(JobRepo(d).watchJob(id), l); }},
            {"invoices", [](auto& d, QString id, auto l) { return listenTo(InvoiceRepo(d).watchInvoice(id), l); }},
            {"clients", [](auto& d, QString id, auto l) { return listenTo(ClientRepo(d).watchClient(id), l); }},
            {"vehicles", [](auto& d, QString id, auto l) { return listenTo(VehicleRepo(d).watchVehicle(id), l); }},
            {"todos", [](auto& d, QString id, auto l) { return listenTo(TodoRepo(d).watchTodo(id), l); }},
            {"inbound_orders", [](auto& d, QString id, auto l) { return listenTo(InboundRepo(d).watchOrder(id), l); }},
            {"properties", [](auto& d, QString id, auto l) { return listenTo(PropertyRepo(d).watchProperty(id), l); }},
            {"expenses", [](auto& d, QString id, auto l) { return listenTo(ExpenseRepo(d).watchExpense(id), l); }},
            {"vault", [](auto& d, QString id, auto l) { return listenTo(VaultRepo(d).watchEntry(id), l); }},
        };
    }

    // Lets the change notifications through; record streams have no quiet period.
    void settle() {
        // Draining comes first, so that a timer armed by a delivered notification exists before
        // the clock moves. Advancing by 0 then runs what is due at once; the change triggers
        // further down are given 400 instead.
        drainEvents();
        timers_.advance(0);
    }
};

// While signed in a stream shows only the user's own row: another account's
// row left on disk never reaches a screen. A soft delete (or a hand-over to
// another account) empties the stream at once.
TEST_F(RecordStreamsTest, SignedInStreamsFollowOnlyTheUsersLiveRow) {
    const QString me = signIn();
    for (const StreamCase& c : streamCases()) {
        SCOPED_TRACE(c.table);
        const QString table = QString::fromLatin1(c.table);
        rowOf(table, me, "mine");
        rowOf(table, QString::fromLatin1(kOtherUser), "theirs");
        // Declared before the stream handles, so they are destroyed after them: the callbacks
        // write into these lists by reference.
        std::vector<QStringList> mine, theirs;
        auto a = c.start(deps(), QStringLiteral("mine"), [&](QStringList ids) { mine.push_back(ids); });
        auto b = c.start(deps(), QStringLiteral("theirs"), [&](QStringList ids) { theirs.push_back(ids); });
        // Both streams must report once at the start. The stream of the other account's row sends
        // an empty list rather than staying silent, which a screen can tell apart from still
        // loading.
        ASSERT_TRUE(waitUntil([&] { return mine.size() == 1 && theirs.size() == 1; }));
        EXPECT_EQ(mine[0], QStringList{QStringLiteral("mine")});
        EXPECT_EQ(theirs[0], QStringList{});

        // The table name is put into the text because SQL cannot bind a name as a parameter. The
        // row stays on disk with deleted_at set, so the stream must filter it out, not merely
        // notice a missing row.
        db().executeBlocking(
            QStringLiteral("UPDATE %1 SET deleted_at = '2024-07-01T00:00:00.000Z' WHERE id = 'mine'").arg(table));
        settle();
        // The second list has to come from the running stream, as nothing starts it again.
        ASSERT_TRUE(waitUntil([&] { return mine.size() == 2; }));
        EXPECT_EQ(mine[1], QStringList{});
        // The other account's row changing is still not shown.
        db().executeBlocking(QStringLiteral("UPDATE %1 SET user_id = ? WHERE id = 'theirs'").arg(table),
                             {QStringLiteral("third")});
        settle();
        // At least two, and the last one is compared: the update of "mine" touched the same table
        // and may already have made this stream send its empty list again, so an exact count would
        // be fragile.
        ASSERT_TRUE(waitUntil([&] { return theirs.size() >= 2; }));
        EXPECT_EQ(theirs.back(), QStringList{});
    }
}

// Signed out (no account to tell rows apart) the id alone finds the record.
TEST_F(RecordStreamsTest, SignedOutStreamsFindTheRecordByIdAlone) {
    // No signIn() here, so the deps carry no user. The row belongs to someone-else and is still
    // found, the opposite of what the signed-in test expects for "theirs".
    for (const StreamCase& c : streamCases()) {
        SCOPED_TRACE(c.table);
        rowOf(QString::fromLatin1(c.table), QString::fromLatin1(kOtherUser), "left");
        std::vector<QStringList> lists;
        auto s = c.start(deps(), QStringLiteral("left"), [&](QStringList ids) { lists.push_back(ids); });
        ASSERT_TRUE(waitUntil([&] { return lists.size() == 1; }));
        EXPECT_EQ(lists[0], QStringList{QStringLiteral("left")});
    }
}

TEST_F(RecordStreamsTest, JobInvoiceIsChosenAmongTheUsersInvoiceDocumentsOfTheJob) {
    const QString me = signIn();
    // Writes a document of job j1. Owner, type, status and date vary between calls, while the id
    // serves as the number and the one date as both invoice and due date.
    auto doc = [&](const char* id, const QString& user, const char* type, const char* status, const char* date) {
        insert("invoices", {{"id", id},
                            {"user_id", user},
                            {"job_id", "j1"},
                            {"invoice_no", id},
                            {"document_type", type},
                            {"status", status},
                            {"invoice_date", date},
                            {"due_date", date}});
    };
    // All three exist before the stream starts, so its first list already has to choose. The quote
    // is newer and sent, the foreign invoice newest and paid, yet the draft wins: document type
    // and owner rule out the other two before status or date can count.
    doc("draft", me, "invoice", "draft", "2024-01-01T00:00:00.000Z");
    doc("quote", me, "quote", "sent", "2024-02-01T00:00:00.000Z");
    doc("foreign", QString::fromLatin1(kOtherUser), "invoice", "paid", "2024-03-01T00:00:00.000Z");
    std::vector<QStringList> lists;
    ListStream<Invoice> s = InvoiceRepo(deps()).watchJobInvoice(QStringLiteral("j1"));
    s.listen([&](const std::vector<Invoice>& docs) { lists.push_back(idsOf(docs)); });
    ASSERT_TRUE(waitUntil([&] { return lists.size() == 1; }));
    EXPECT_EQ(lists[0], QStringList{QStringLiteral("draft")});

    // Dated a month before the draft, 2023-12-01 against 2024-01-01, and still chosen over it. The
    // sent status outweighs the later date, and the list holds one invoice, not both.
    doc("sent", me, "invoice", "sent", "2023-12-01T00:00:00.000Z");
    settle();
    ASSERT_TRUE(waitUntil([&] { return lists.size() == 2; }));
    EXPECT_EQ(lists[1], QStringList{QStringLiteral("sent")});

    // Marks every document of the job as deleted, the quote and the foreign invoice included, so
    // there is nothing left to fall back to and the list must become empty.
    db().executeBlocking(QStringLiteral("UPDATE invoices SET deleted_at = '2024-07-01T00:00:00.000Z' WHERE job_id = ?"),
                         {QStringLiteral("j1")});
    settle();
    ASSERT_TRUE(waitUntil([&] { return lists.size() == 3; }));
    EXPECT_EQ(lists[2], QStringList{});
}

TEST_F(RecordStreamsTest, PropertyJobsAreLightAndAlwaysTaxExclusive) {
    const QString me = signIn();
    // The one row with all its columns filled, so that a value missing from the light job below
    // was left out by the query and not by the data.
    insert("jobs", {{"id", "j1"},
                    {"user_id", me},
                    {"title", "Lock change"},
                    {"scheduled_date", "2024-05-01T10:00:00.000Z"},
                    {"status", "DONE"},
                    {"property_id", "p1"},
                    {"unit", "Flat 2"},
                    {"price", 120.0},
                    {"tax_mode", "inclusive"},
                    {"tax_rate", 20.0},
                    {"description", "three locks"},
                    {"client_name", "Ann Lee"},
                    {"vehicle_info", "Ford Focus"},
                    {"property_info", "Harbour - 1 Quay"},
                    {"notes", "side gate"},
                    {"used_items", R"([{"id":"i1","name":"Cylinder","quantity":2,"cost_per_item":5}])"},
                    {"images", R"(["https://x/1.jpg"])"},
                    {"refunded_amount", 10.0}});
    // j2 shares the property but not the user, and j3 the user but not the property, so each
    // condition of the query is tested by a row of its own. j4 meets both and leaves the optional
    // columns unset.
    insert("jobs", {{"id", "j2"},
                    {"user_id", kOtherUser},
                    {"title", "Theirs"},
                    {"property_id", "p1"},
                    {"scheduled_date", "2024-05-01T10:00:00.000Z"}});
    insert("jobs", {{"id", "j3"},
                    {"user_id", me},
                    {"title", "Elsewhere"},
                    {"property_id", "p2"},
                    {"scheduled_date", "2024-05-01T10:00:00.000Z"}});
    insert("jobs", {{"id", "j4"},
                    {"user_id", me},
                    {"title", "Bare"},
                    {"property_id", "p1"},
                    {"scheduled_date", "2024-05-01T10:00:00.000Z"}});
    std::vector<Job> jobs = await(firstList(PropertyRepo(deps()).watchJobs(QStringLiteral("p1"))));
    // Sorted by id because j1 and j4 have the same scheduled date, so their order in the list is
    // not something to rely on.
    std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.id < b.id; });
    // An ASSERT, because the loop below indexes expected[] by the position in jobs and a third job
    // would read past its end.
    ASSERT_EQ(jobs.size(), 2u);
    // The texts a caller shows come through; null ones read as empty.
    struct Texts {
        const char* id;
        const char* description;
        const char* clientName;
        const char* vehicleInfo;
        const char* propertyInfo;
        const char* notes;
    };
    const Texts expected[] = {{"j1", "three locks", "Ann Lee", "Ford Focus", "Harbour - 1 Quay", "side gate"},
                              {"j4", "", "", "", "", ""}};
    for (size_t i = 0; i < jobs.size(); ++i) {
        const Texts& t = expected[i];
        SCOPED_TRACE(t.id);
        EXPECT_EQ(jobs[i].id, t.id);
        EXPECT_EQ(jobs[i].description, t.description);
        EXPECT_EQ(jobs[i].clientName, t.clientName);
        EXPECT_EQ(jobs[i].vehicleInfo, t.vehicleInfo);
        EXPECT_EQ(jobs[i].propertyInfo, t.propertyInfo);
        EXPECT_EQ(jobs[i].notes, t.notes);
    }
    // After the sort this is j1, the fully filled row.
    const Job& j = jobs[0];
    EXPECT_EQ(j.unit, std::optional<QString>(QStringLiteral("Flat 2")));
    EXPECT_DOUBLE_EQ(j.price, 120.0);
    EXPECT_DOUBLE_EQ(j.taxRate, 20.0);
    // The row says inclusive. Price and rate come through as stored, 120 and 20, so the mode is
    // replaced without the price being worked out again.
    EXPECT_EQ(j.taxMode, "exclusive");
    // The row has a used item, an image and a refunded amount of 10, but a light job shows the
    // empty defaults. Code that needs these must load the full job.
    EXPECT_TRUE(j.usedItems.isEmpty());
    EXPECT_TRUE(j.images.isEmpty());
    EXPECT_DOUBLE_EQ(j.refundedAmount, 0.0);

    // Without a user the list is empty even though the rows are still there, unlike the
    // single-record streams, which then go by id alone.
    await(client->signOut());
    EXPECT_TRUE(await(firstList(PropertyRepo(deps()).watchJobs(QStringLiteral("p1")))).empty());
}

// The client screen's triggers: its jobs changing, and its documents or any
// payment of the user; cancelling the merged trigger ends both of its watches.
TEST_F(RecordStreamsTest, ClientTriggersFireOnTheirTablesAndStopWhenCancelled) {
    const QString me = signIn();
    insert("clients", {{"id", "c1"}, {"user_id", me}, {"name", "Ann"}});
    ClientRepo repo(deps());
    // Declared before the streams that count into them by reference, so they outlive those
    // streams.
    int jobs = 0, money = 0;
    ChangeStream jobsChanged = repo.watchClientJobsChanged(QStringLiteral("c1"));
    jobsChanged.listen([&](const std::vector<Change>&) { ++jobs; });
    ChangeStream moneyChanged = repo.watchClientMoneyChanged(QStringLiteral("c1"));
    moneyChanged.listen([&](const std::vector<Change>&) { ++money; });
    // One at start from the jobs watch, one from each of the two money watches.
    ASSERT_TRUE(waitUntil([&] { return jobs == 1 && money == 2; }));

    insert("jobs", {{"id", "j1"},
                    {"user_id", me},
                    {"title", "Door"},
                    {"client_id", "c1"},
                    {"scheduled_date", "2024-05-01T10:00:00.000Z"}});
    drainEvents();
    // Advances by 400 where settle() advances by 0: these triggers hold a change back for a while,
    // so settle() would not be enough to see it.
    timers_.advance(400);
    ASSERT_TRUE(waitUntil([&] { return jobs == 2; }));

    // The payment names the job and the user but no client, and the money trigger still fires,
    // going from 2 to 3.
    insert(
        "job_payments",
        {{"id", "pay1"}, {"user_id", me}, {"job_id", "j1"}, {"amount", 10.0}, {"currency", "EUR"}, {"method", "cash"}});
    drainEvents();
    timers_.advance(400);
    ASSERT_TRUE(waitUntil([&] { return money == 3; }));

    // Cancelled before the inserts. A payment and an invoice of the client follow, one cause for
    // each of the two merged watches, so a watch left running would raise the count.
    moneyChanged.cancel();
    insert(
        "job_payments",
        {{"id", "pay2"}, {"user_id", me}, {"job_id", "j1"}, {"amount", 5.0}, {"currency", "EUR"}, {"method", "cash"}});
    insert("invoices", {{"id", "i1"},
                        {"user_id", me},
                        {"client_id", "c1"},
                        {"invoice_no", "1"},
                        {"invoice_date", "2024-05-01T10:00:00.000Z"},
                        {"due_date", "2024-05-01T10:00:00.000Z"}});
    drainEvents();
    timers_.advance(400);
    // Drains once more so that anything the timers released is delivered before the count is read.
    // Silence cannot be waited for with waitUntil(), so the test gives an event every chance to
    // arrive first.
    drainEvents();
    EXPECT_EQ(money, 3);

    await(client->signOut());
    bool ended = false;
    int signedOutEvents = 0;
    // Uses the repo made while signed in, so the user has to be looked up when a watch starts and
    // not when the repo is built.
    ChangeStream out = repo.watchClientJobsChanged(QStringLiteral("c1"));
    // The last callback marks the end of the stream. Signed out, the trigger ends by itself
    // without the starting event that a signed-in watch sends.
    out.listen([&](const std::vector<Change>&) { ++signedOutEvents; }, {}, [&] { ended = true; });
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_EQ(signedOutEvents, 0);
}

}  // namespace
}  // namespace qw::test
