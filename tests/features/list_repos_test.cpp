// The repository side of the lists: who is signed in decides what is listed,
// lists run again after writes, settings and language shape the search, and
// look-ups never hand out another user's record.
#include "features_fixture.h"

#include "features/clients/client_repo.h"
#include "features/inbound/inbound_repo.h"
#include "features/invoices/invoice_repo.h"
#include "features/jobs/job_repo.h"
#include "features/properties/property_repo.h"
#include "features/todos/todo_repo.h"
#include "features/vault/vault_repo.h"
#include "features/vehicles/vehicle_repo.h"
#include "support/time_zone_scope.h"

#include <functional>

namespace qw::test {
namespace {

// A plain Latin-1 literal, converted with fromLatin1 where a QString is needed. No session is ever
// opened for it here; it merely owns rows that must not show up.
const char* kOtherUser = "someone-else";

// Adds rows for eight tables and a uniform way to listen to eight lists, so one loop can check the
// rules they share. The tests after those look at single repositories, where each list has its own
// search, filters and order.
class ListReposTest : public FeaturesTest {
protected:
    // One row of each listed table for `user`, with the given id.
    void rowsFor(const QString& user, const char* id, bool deleted = false) {
        const SqlValue u = user;
        // A default SqlValue is null, and null in deleted_at is what marks a live row.
        const SqlValue del = deleted ? SqlValue("2024-06-01T00:00:00.000Z") : SqlValue();
        // The same id goes into each table, so a list case can compare ids without knowing its
        // model. The remaining columns hold the few values that the look-up test reads back, such
        // as the name Site.
        insert("jobs", {{"id", id},
                        {"user_id", u},
                        {"title", "Door"},
                        {"deleted_at", del},
                        {"scheduled_date", "2024-05-01T10:00:00.000Z"}});
        // The id doubles as the invoice number, which the look-up test compares with the invoiceNo
        // it gets.
        insert("invoices", {{"id", id},
                            {"user_id", u},
                            {"invoice_no", id},
                            {"invoice_date", "2024-05-01T10:00:00.000Z"},
                            {"due_date", "2024-05-15T10:00:00.000Z"},
                            {"deleted_at", del}});
        insert("properties",
               {{"id", id}, {"user_id", u}, {"name", "Site"}, {"address", "1 Road"}, {"deleted_at", del}});
        insert("vehicles", {{"id", id}, {"user_id", u}, {"make", "Ford"}, {"model", "Focus"}, {"deleted_at", del}});
        insert("todos", {{"id", id},
                         {"user_id", u},
                         {"task", "Call"},
                         {"due_date", "2024-05-01T10:00:00.000Z"},
                         {"deleted_at", del}});
        insert("clients", {{"id", id}, {"user_id", u}, {"name", "Ann"}, {"deleted_at", del}});
        insert("vault", {{"id", id}, {"user_id", u}, {"title", "Safe"}, {"deleted_at", del}});
        insert("inbound_orders", {{"id", id}, {"user_id", u}, {"order_number", id}, {"deleted_at", del}});
    }

    // Every list of the issue, started by one call; the ids of each list it delivers.
    struct ListCase {
        const char* name;
        const char* table;
        // Starts the list and returns an owner whose type is erased to void. The caller must keep
        // it for as long as it wants deliveries, since it holds the stream. The three callbacks
        // stand for a delivery, an error and the end.
        std::function<std::shared_ptr<void>(const FeatureRepo::Deps&, std::function<void(QStringList)>,
                                            std::function<void()>, std::function<void()>)>
            start;
    };

    template <class T>
    static std::shared_ptr<void> listenTo(ListStream<T> s, std::function<void(QStringList)> onList,
                                          std::function<void()> onError, std::function<void()> onDone) {
        // Moved to the heap so that streams of different item types can share one return type. A
        // shared_ptr<void> made from a typed one keeps the original deleter, so the stream is
        // still destroyed as a ListStream of T.
        auto holder = std::make_shared<ListStream<T>>(std::move(s));
        // The items are reduced to their ids here, the last place where their type T is known.
        holder->listen([onList](const std::vector<T>& items) { onList(idsOf(items)); },
                       [onError](std::exception_ptr) { onError(); }, [onDone] { onDone(); });
        return holder;
    }

    static std::vector<ListCase> listCases() {
        return {
            {"jobs", "jobs",
             [](const FeatureRepo::Deps& d, auto l, auto e, auto f) {
                 // The repository is a temporary that is gone when this statement ends, while the
                 // stream runs on and queries again later. A list therefore must not depend on its
                 // repository object staying alive.
                 return listenTo(JobRepo(d).watchJobs(50), l, e, f);
             }},
            {"documents", "invoices",
             [](const FeatureRepo::Deps& d, auto l, auto e, auto f) {
                 return listenTo(InvoiceRepo(d).watchList(50), l, e, f);
             }},
            {"properties", "properties",
             [](const FeatureRepo::Deps& d, auto l, auto e, auto f) {
                 return listenTo(PropertyRepo(d).watchProperties(50), l, e, f);
             }},
            {"vehicles", "vehicles",
             [](const FeatureRepo::Deps& d, auto l, auto e, auto f) {
                 return listenTo(VehicleRepo(d).watchVehicles(50), l, e, f);
             }},
            {"todos", "todos",
             [](const FeatureRepo::Deps& d, auto l, auto e, auto f) {
                 return listenTo(TodoRepo(d).watchTodos(false, 50), l, e, f);
             }},
            {"clients", "clients",
             [](const FeatureRepo::Deps& d, auto l, auto e, auto f) {
                 return listenTo(ClientRepo(d).watchClients(50, {}, ClientSort::recent), l, e, f);
             }},
            {"vault", "vault",
             [](const FeatureRepo::Deps& d, auto l, auto e, auto f) {
                 return listenTo(VaultRepo(d).watchEntries(50), l, e, f);
             }},
            {"inbound orders", "inbound_orders",
             [](const FeatureRepo::Deps& d, auto l, auto e, auto f) {
                 return listenTo(InboundRepo(d).watchOrderList(50), l, e, f);
             }},
        };
    }
};

// Without a session a list must still answer, so a page can show its empty state, and then end
// because it has nothing to watch. An endless or silent list would leave the wait below
// unfinished.
TEST_F(ListReposTest, SignedOutEveryListDeliversOneEmptyListAndEndsWithoutQuerying) {
    // Written before the tables are dropped, for a user who is not signed in.
    rowsFor(QStringLiteral("u1"), "a");
    // Were any list to query, it would fail on the missing table.
    for (const char* t : {"jobs", "invoices", "properties", "vehicles", "todos", "clients", "vault", "inbound_orders"})
        db().executeBlocking(QStringLiteral("DROP TABLE %1").arg(QLatin1String(t)));
    for (const ListCase& c : listCases()) {
        SCOPED_TRACE(c.name);
        std::vector<QStringList> lists;
        int errors = 0, ends = 0;
        auto s = c.start(
            deps(), [&](QStringList ids) { lists.push_back(ids); }, [&] { ++errors; }, [&] { ++ends; });
        // The end is awaited and not the first list, so a list that delivers without ending fails
        // here.
        ASSERT_TRUE(waitUntil([&] { return ends == 1; }));
        // Gives a surplus delivery or a second end the chance to arrive before the exact
        // comparison below.
        drainEvents();
        // One outer element that is itself empty: a single delivery holding no ids. No delivery at
        // all would be an empty outer vector and would fail.
        EXPECT_EQ(lists, std::vector<QStringList>{QStringList{}});
        EXPECT_EQ(errors, 0);
    }
    // The search function is not in the table of lists, so it is checked separately: an empty
    // result and no exception over the dropped table.
    EXPECT_TRUE(await(searchVehicles(VehicleRepo(deps()), QStringLiteral("Ford"))).empty());
}

// Walks each list through three deliveries: the first run, a row that becomes mine, and a row that
// is soft-deleted. Each case writes to its own table, so the rows set up once serve the whole
// loop.
TEST_F(ListReposTest, ListsHoldOnlyTheSignedInUsersLiveRowsAndRunAgainAfterWrites) {
    const QString me = signIn();
    rowsFor(me, "mine");
    rowsFor(me, "binned", true);
    rowsFor(QString::fromLatin1(kOtherUser), "theirs");
    // Handles the notices of the inserts before listening starts. Left pending, they could trigger
    // an extra run and upset the counts of deliveries.
    drainEvents();
    for (const ListCase& c : listCases()) {
        SCOPED_TRACE(c.name);
        std::vector<QStringList> lists;
        int errors = 0, ends = 0;
        auto s = c.start(
            deps(), [&](QStringList ids) { lists.push_back(ids); }, [&] { ++errors; }, [&] { ++ends; });
        ASSERT_TRUE(waitUntil([&] { return lists.size() == 1; }));
        EXPECT_EQ(joined(lists[0]), "mine");

        // Another user's write is not listed, but a write of mine is, after the quiet period.
        db().executeBlocking(QStringLiteral("UPDATE %1 SET user_id = ? WHERE id = ?").arg(QLatin1String(c.table)),
                             {me, QStringLiteral("theirs")});
        // The change notice has to be handled before the clock is moved, because the quiet period
        // starts from it. Advancing first would spend the time before a timer is running.
        drainEvents();
        // The quiet period is 400 ms and is tested at its edge: after 399 there must still be one
        // delivery, and 1 more makes the second.
        timers_.advance(399);
        EXPECT_EQ(lists.size(), 1u);
        timers_.advance(1);
        ASSERT_TRUE(waitUntil([&] { return lists.size() == 2; }));
        // Sorted in a copy because the lists order their rows differently, and the tie between two
        // nearly identical rows is not the point here.
        QStringList second = lists[1];
        second.sort();
        EXPECT_EQ(joined(second), "mine,theirs");

        // A soft delete takes the row out on the next run.
        db().executeBlocking(QStringLiteral("UPDATE %1 SET deleted_at = '2024-07-01T00:00:00.000Z' WHERE id = 'mine'")
                                 .arg(QLatin1String(c.table)));
        drainEvents();
        timers_.advance(400);
        ASSERT_TRUE(waitUntil([&] { return lists.size() == 3; }));
        EXPECT_EQ(joined(lists[2]), "theirs");
        EXPECT_EQ(errors, 0);
        // Unlike a signed-out list, one with a user stays open after its deliveries.
        EXPECT_EQ(ends, 0);
    }
}

// The user is bound when the list is made and not looked up on each run. Signing out later does
// not empty an open list, whereas a new one made after that is empty.
TEST_F(ListReposTest, AListKeepsTheUserItWasMadeFor) {
    const QString me = signIn();
    rowsFor(me, "mine");
    drainEvents();
    std::vector<QStringList> lists;
    // A named variable, as the stream has to live through the sign-out and the second run.
    ListStream<Job> stream = JobRepo(deps()).watchJobs(50);
    stream.listen([&](const std::vector<Job>& jobs) { lists.push_back(idsOf(jobs)); });
    ASSERT_TRUE(waitUntil([&] { return lists.size() == 1; }));
    await(client->signOut());
    // Written for the former user after signing out. Its later scheduled date puts it ahead of
    // "mine" in the expected order.
    insert("jobs", {{"id", "later"}, {"user_id", me}, {"title", "t"}, {"scheduled_date", "2024-06-01T00:00:00.000Z"}});
    drainEvents();
    timers_.advance(400);
    ASSERT_TRUE(waitUntil([&] { return lists.size() == 2; }));
    EXPECT_EQ(joined(lists[1]), "later,mine");
    // A list made now is signed out.
    EXPECT_EQ(joined(firstIds(JobRepo(deps()).watchJobs(50))), "");
}

// Asking by id applies the same limits as the lists: the owner must match and the row must be
// live. The caller gets the same empty optional in the three failing cases and cannot tell them
// apart.
TEST_F(ListReposTest, LookUpsGiveNothingForAnotherUsersDeletedOrMissingId) {
    const QString me = signIn();
    rowsFor(me, "mine");
    rowsFor(me, "binned", true);
    rowsFor(QString::fromLatin1(kOtherUser), "theirs");
    JobRepo jobs(deps());
    InvoiceRepo invoices(deps());
    PropertyRepo properties(deps());
    struct Case {
        const char* id;
        bool found;
    };
    const std::vector<Case> table = {{"mine", true}, {"binned", false}, {"theirs", false}, {"missing", false}};
    for (const Case& c : table) {
        SCOPED_TRACE(c.id);
        const QString id = QString::fromLatin1(c.id);
        const auto j = await(jobs.getJob(id));
        const auto i = await(invoices.getInvoice(id));
        const auto p = await(properties.getProperty(id));
        // Assertions, because the optionals are dereferenced below when the row should be found.
        ASSERT_EQ(j.has_value(), c.found);
        ASSERT_EQ(i.has_value(), c.found);
        ASSERT_EQ(p.has_value(), c.found);
        if (c.found) {
            EXPECT_EQ(j->id, id);
            EXPECT_EQ(i->invoiceNo, id);
            EXPECT_EQ(p->name, QStringLiteral("Site"));
        }
    }
    // Signed out, even my own record is not handed out.
    await(client->signOut());
    // The same repository objects that found the row before now give nothing, so the session is
    // checked at the time of the look-up and not when the repository is built.
    EXPECT_FALSE(await(jobs.getJob(QStringLiteral("mine"))).has_value());
    EXPECT_FALSE(await(invoices.getInvoice(QStringLiteral("mine"))).has_value());
    EXPECT_FALSE(await(properties.getProperty(QStringLiteral("mine"))).has_value());
}

// Two conditions have to hold at once, the credited invoice and the owner. Each of the two
// unwanted notes breaks just one of them, so leaving out either condition would show.
TEST_F(ListReposTest, CreditNotesAreTheSignedInUsersOnly) {
    const QString me = signIn();
    // The date columns get filler text, since no expectation here reads them.
    auto doc = [this](const char* id, const QString& user, const char* creditOf) {
        insert("invoices", {{"id", id},
                            {"user_id", user},
                            {"invoice_no", id},
                            {"invoice_date", "d"},
                            {"due_date", "d"},
                            {"document_type", "credit_note"},
                            {"credit_note_of", creditOf}});
    };
    doc("cn1", me, "inv");
    doc("cn2", me, "other-inv");
    doc("cn3", QString::fromLatin1(kOtherUser), "inv");
    InvoiceRepo repo(deps());
    EXPECT_EQ(joined(idsOf(await(repo.creditNotesOf(QStringLiteral("inv"))))), "cn1");
    // The repository is kept across the sign-out, so this also covers the session being read on
    // each call.
    await(client->signOut());
    EXPECT_TRUE(await(repo.creditNotesOf(QStringLiteral("inv"))).empty());
}

// ---- inputs the repositories work out -----------------------------------------

TEST_F(ListReposTest, JobSearchFindsQuickTitlesByTheirTranslatedLabel) {
    const QString me = signIn();
    // The stored title is a translation key, not text a user would type. Searching has to compare
    // its label as well as the key.
    insert("jobs",
           {{"id", "lock"}, {"user_id", me}, {"title", "quick_title_lockout"}, {"scheduled_date", "2024-01-01"}});
    insert("jobs", {{"id", "plain"}, {"user_id", me}, {"title", "Locked cabinet"}, {"scheduled_date", "2024-01-02"}});
    insert("jobs", {{"id", "other"}, {"user_id", me}, {"title", "Service"}, {"scheduled_date", "2024-01-03"}});
    JobRepo repo(deps());
    struct Case {
        const char* text;
        // Order counts here: "plain" is scheduled a day after "lock" and so comes first when both
        // match.
        const char* ids;  // in the list's order (newest scheduled first)
    };
    // The pairs separate the ways to match. The phrase "locked out" has a space the key lacks,
    // "lockout" is in the key, and "Locked cabinet" matches as typed text. A leading # asks for a
    // record number instead, and none of these rows was given one.
    const std::vector<Case> table = {
        {"locked out", "lock"},    // only the translated label holds "out"
        {"locked", "plain,lock"},  // the typed title and the label
        {"lockout", "lock"},       // the stored key itself
        {"#99", ""},               // a record number nobody has
        {"nothing-like-it", ""},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(joined(firstIds(repo.watchJobs(50, QString::fromLatin1(c.text)))), c.ids);
    }
}

// Shows that the sort and the limit given to the repository take effect in the query, with rows
// whose title, price and date orders all differ.
TEST_F(ListReposTest, JobSortsAndLimitReachTheQuery) {
    const QString me = signIn();
    insert("jobs", {{"id", "a"}, {"user_id", me}, {"title", "Beta"}, {"price", 5.0}, {"scheduled_date", "2024-01-03"}});
    // Stored without a price, which puts it last when the highest price comes first: 9, 5, then
    // none.
    insert("jobs", {{"id", "b"}, {"user_id", me}, {"title", "Alpha"}, {"scheduled_date", "2024-01-01"}});
    insert("jobs",
           {{"id", "c"}, {"user_id", me}, {"title", "Gamma"}, {"price", 9.0}, {"scheduled_date", "2024-01-02"}});
    JobRepo repo(deps());
    struct Case {
        JobSort sort;
        qint64 limit;
        const char* ids;
    };
    // The last row repeats the name order with a limit of 2 and keeps Alpha and Beta, so the limit
    // has to be applied after sorting.
    const std::vector<Case> table = {
        {JobSort::recent, 50, "a,c,b"},    {JobSort::nameAz, 50, "b,a,c"}, {JobSort::nameZa, 50, "c,a,b"},
        {JobSort::priceHigh, 50, "c,a,b"}, {JobSort::nameAz, 2, "b,a"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.ids);
        JobListFilters f;
        f.sort = c.sort;
        EXPECT_EQ(joined(firstIds(repo.watchJobs(c.limit, std::nullopt, f))), c.ids);
    }
}

// The list and the ranked page give each job as opening it does, but for what is kept as
// JSON; ties in the sort keep their order, and deleted or another user's jobs stay out.
TEST_F(ListReposTest, ListedJobsAreTheOpenedJobsWithoutTheirJsonParts) {
    // The clock stands still, so a field worked out from the current time cannot differ between a
    // job read in a list and the same job opened a moment later.
    Clock::setNowForTesting(Instant::utc(2025, 3, 10, 12));
    const QString me = signIn();
    // A raw string, because this JSON goes into the column as it stands. It must hold at least one
    // item for the check in whole() to mean something.
    const char* items = R"([{"id":"i1","name":"Blank","quantity":2,"cost_per_item":3}])";
    // The three rows share title, price and date, so the sorts tried below see nothing but ties.
    // Just t2 has a refund time, which lets a list that drops that column be noticed.
    for (const char* id : {"t1", "t2", "t3"})
        insert("jobs", {{"id", id},
                        {"user_id", me},
                        {"title", "Same"},
                        {"status", "active"},
                        {"price", 7.0},
                        {"used_items", items},
                        {"deducted_amounts", R"({"i1":2})"},
                        {"images", R"(["https://h/a.jpg"])"},
                        {"refunded_at", id == std::string("t2") ? SqlValue("2025-03-05T08:00:00.000Z") : SqlValue()},
                        {"vehicle_info", "null"},
                        {"scheduled_date", "2025-03-01T09:00:00.000Z"}});
    insert("jobs", {{"id", "binned"},
                    {"user_id", me},
                    {"title", "Same"},
                    {"deleted_at", "2025-03-02T00:00:00.000Z"},
                    {"scheduled_date", "2025-03-01T09:00:00.000Z"}});
    insert(
        "jobs",
        {{"id", "theirs"}, {"user_id", kOtherUser}, {"title", "Same"}, {"scheduled_date", "2025-03-01T09:00:00.000Z"}});
    JobRepo repo(deps());
    // Builds the expected list entry: the opened job with its JSON-backed fields emptied. The
    // remaining fields have to be equal, so a column forgotten in the list's query makes the
    // comparison fail.
    auto whole = [&](const QString& id) {
        std::optional<Job> j = await(repo.getJob(id));
        EXPECT_TRUE(j.has_value()) << id.toStdString();
        // An expectation does not stop the lambda, so an empty job is returned to avoid
        // dereferencing an unset optional.
        if (!j) return Job{};
        // Proves that opening a job does read the items. If both ways left them empty, the
        // comparison would say nothing about the difference.
        EXPECT_FALSE(j->usedItems.isEmpty());
        j->usedItems.clear();
        j->deductedAmounts.clear();
        j->images.clear();
        j->pdfs.clear();
        return *j;
    };
    struct Case {
        JobSort sort;
        const char* ids;
    };
    const std::vector<Case> table = {{JobSort::nameAz, "t1,t2,t3"}, {JobSort::priceHigh, "t1,t2,t3"}};
    for (const Case& c : table) {
        SCOPED_TRACE(c.ids);
        JobListFilters f;
        f.sort = c.sort;
        const std::vector<Job> listed = await(firstList(repo.watchJobs(50, std::nullopt, f)));
        EXPECT_EQ(joined(idsOf(listed)), c.ids);
        // Compares whole jobs rather than ids, one opened job for each listed one.
        for (const Job& j : listed) EXPECT_EQ(j, whole(j.id));
    }
    // Takes the row ids of all five jobs with no filter, including the deleted one and the other
    // user's. The page therefore has to leave those two out itself.
    const std::vector<qint64> rowids = db().runBlocking([](SqlConnection& conn) {
        const SqlResult r = conn.select(QStringLiteral("SELECT rowid FROM jobs ORDER BY id DESC"));
        std::vector<qint64> out;
        for (int i = 0; i < r.rowCount(); ++i) out.push_back(r.at(i, 0).toInteger());
        return out;
    });
    const std::vector<Job> page = await(repo.jobsByRowid(rowids));
    // The order is that of the row ids passed in, descending by id, and not the order of insertion
    // or of a sort. A ranked page relies on this to keep its ranking.
    EXPECT_EQ(joined(idsOf(page)), "t3,t2,t1");
    for (const Job& j : page) EXPECT_EQ(j, whole(j.id));
    // The fixed time is static state, so it is handed back before other tests run.
    Clock::setNowForTesting(std::nullopt);
}

TEST_F(ListReposTest, JobDateRangeIsTheLocalInstantInUtc) {
    // Berlin is two hours ahead of UTC in May. The scope object has to stay alive while the local
    // instants below are built.
    TimeZoneScope zone("Europe/Berlin");
    const QString me = signIn();
    // 00:30 on 2 May in Berlin.
    insert("jobs", {{"id", "late"}, {"user_id", me}, {"title", "t"}, {"scheduled_date", "2024-05-01T22:30:00.000Z"}});
    // One hour before the other job: 21:30 UTC is 23:30 on 1 May in Berlin, the day before the one
    // asked for.
    insert("jobs", {{"id", "early"}, {"user_id", me}, {"title", "t"}, {"scheduled_date", "2024-05-01T21:30:00.000Z"}});
    JobRepo repo(deps());
    JobListFilters f;
    // Local midnight is 22:00 UTC on 1 May. The job at 22:30 UTC lies after it and the one at
    // 21:30 before, although both stored texts begin with the same date.
    f.dateFrom = Instant::local(2024, 5, 2);
    f.dateTo = Instant::local(2024, 5, 2, 23, 59, 59);
    EXPECT_EQ(joined(firstIds(repo.watchJobs(50, std::nullopt, f))), "late");
    // An inclusive bound: a job exactly at date to is listed.
    f.dateFrom.reset();
    // 23:30 on 1 May in Berlin is 21:30 UTC, exactly the stored time of "early". The other job is
    // an hour past the bound.
    f.dateTo = Instant::local(2024, 5, 1, 23, 30);
    EXPECT_EQ(joined(firstIds(repo.watchJobs(50, std::nullopt, f))), "early");
}

// The text 12/05 is ambiguous on purpose: 12 May when the day comes first, 5 December when the
// month does. One row exists for each reading, so the setting alone decides which is found.
TEST_F(ListReposTest, DateFormatOfTheSettingsDecidesDayOrMonthFirst) {
    // Stored times are UTC and the figures are local dates: the zone is the test's own.
    const test::TimeZoneScope zone("Europe/Berlin");
    const QString me = signIn();
    insert("jobs", {{"id", "may12"}, {"user_id", me}, {"title", "t"}, {"scheduled_date", "2024-05-12T10:00:00.000Z"}});
    insert("jobs", {{"id", "dec05"}, {"user_id", me}, {"title", "t"}, {"scheduled_date", "2024-12-05T10:00:00.000Z"}});
    // The due dates fall on the 30th, so neither can be read as 12/05 in either format. A match
    // has to come from the invoice date.
    insert("invoices", {{"id", "may12"},
                        {"user_id", me},
                        {"invoice_no", "1"},
                        {"invoice_date", "2024-05-12T10:00:00.000Z"},
                        {"due_date", "2024-06-30T10:00:00.000Z"}});
    insert("invoices", {{"id", "dec05"},
                        {"user_id", me},
                        {"invoice_no", "2"},
                        {"invoice_date", "2024-12-05T10:00:00.000Z"},
                        {"due_date", "2024-12-30T10:00:00.000Z"}});
    const QString text = QStringLiteral("12/05");
    // No settings loaded: the default format, day first.
    EXPECT_EQ(joined(firstIds(JobRepo(deps()).watchJobs(50, text))), "may12");
    // The filter object is used again after the settings change, with the same text, so a
    // different result cannot come from the request.
    InvoiceListFilters f;
    f.searchText = text;
    EXPECT_EQ(joined(firstIds(InvoiceRepo(deps()).watchList(50, f))), "may12");

    loadSettings(Json{{"date_format", "MM/dd/yyyy"}});
    // Stops here if the setting was not taken over; the two searches below would then fail for an
    // unrelated reason.
    ASSERT_EQ(SettingsService::instance().dateFormat(), QStringLiteral("MM/dd/yyyy"));
    // Jobs and documents are both checked again, because each repository has to turn the same text
    // into a date by the current format.
    EXPECT_EQ(joined(firstIds(JobRepo(deps()).watchJobs(50, text))), "dec05");
    EXPECT_EQ(joined(firstIds(InvoiceRepo(deps()).watchList(50, f))), "dec05");
}

// A property type is stored either as a translation key or as the user's own text. Search has to
// find both, but compares labels just for the types in force: the built-in ones, or the user's
// list once there is one.
TEST_F(ListReposTest, PropertyTypesOfTheSettingsAreSearchedByLabel) {
    const QString me = signIn();
    // The name is the id, so searching "home" or "barn" can also match by name. It is "workspace",
    // found in no name or key here, that depends on a label.
    auto prop = [&](const char* id, const char* type) {
        insert("properties", {{"id", id}, {"user_id", me}, {"name", id}, {"address", "x"}, {"property_type", type}});
    };
    prop("office", "properties.type_office");
    prop("home", "properties.type_residential");
    prop("barn", "Barn conversion");
    PropertyRepo repo(deps());
    struct Case {
        const char* text;
        const char* ids;  // sorted
    };
    // Built-in types while the user has none stored.
    const std::vector<Case> builtIn = {
        {"workspace", "office"}, {"home", "home"}, {"residential", "home"}, {"barn", "barn"}};
    // Sorted before comparing because this test is about what is found and not in which order.
    for (const Case& c : builtIn) {
        SCOPED_TRACE(c.text);
        QStringList ids = firstIds(repo.watchProperties(50, QString::fromLatin1(c.text)));
        ids.sort();
        EXPECT_EQ(joined(ids), c.ids);
    }
    // Only the user's own list is matched by label: "workspace" is no longer one of its labels.
    loadSettings(Json{{"property_types", Json::array({"properties.type_residential", "Barn conversion"})}});
    // The office row is still there and keeps its key. It is no longer found because its type has
    // left the list whose labels are compared. The repository was made before the settings loaded,
    // so it follows them on each call.
    EXPECT_EQ(joined(firstIds(repo.watchProperties(50, QStringLiteral("workspace")))), "");
    EXPECT_EQ(joined(firstIds(repo.watchProperties(50, QStringLiteral("home")))), "home");
    // The type filter compares exactly.
    EXPECT_EQ(joined(firstIds(
                  repo.watchProperties(50, std::nullopt, PropertySort::recent, QStringLiteral("barn conversion")))),
              "");
    // Same text with the stored capital, and the row is found. The free-text search above did find
    // it from lower-case "barn".
    EXPECT_EQ(joined(firstIds(
                  repo.watchProperties(50, std::nullopt, PropertySort::recent, QStringLiteral("Barn conversion")))),
              "barn");
}

// Goes through the separate search function as well as the list, and checks that results are full
// vehicles with their stored plate and number.
TEST_F(ListReposTest, VehicleSearchMakeFilterAndSearchVehiclesGiveModels) {
    const QString me = signIn();
    // The plate is stored with a hyphen and a space, while the search below types it without
    // either and in lower case.
    insert("vehicles", {{"id", "v1"},
                        {"user_id", me},
                        {"make", "Ford"},
                        {"model", "Focus"},
                        {"license_plate", "AB-12 CD"},
                        {"updated_at", "2024-01-01T00:00:00.000Z"},
                        {"record_no", qint64(7)}});
    insert(
        "vehicles",
        {{"id", "v2"}, {"user_id", me}, {"make", "ford"}, {"model", "Ka"}, {"updated_at", "2024-02-01T00:00:00.000Z"}});
    insert(
        "vehicles",
        {{"id", "v3"}, {"user_id", me}, {"make", "Audi"}, {"model", "A4"}, {"updated_at", "2024-03-01T00:00:00.000Z"}});
    // Matches "ford" just as well as v1 does, so its absence from the results shows the owner
    // condition at work.
    insert("vehicles", {{"id", "x"}, {"user_id", kOtherUser}, {"make", "Ford"}, {"model", "Focus"}});
    VehicleRepo repo(deps());
    struct Case {
        const char* text;
        const char* ids;
    };
    // Results come newest change first, so "ford" gives v2 from February before v1 from January.
    // VH7 and #7 both ask for record number 7, #3 finds none, and an empty text does not filter.
    const std::vector<Case> table = {
        {"ab12cd", "v1"}, {"ford", "v2,v1"}, {"VH7", "v1"}, {"#7", "v1"}, {"#3", ""}, {"", "v3,v2,v1"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.text);
        const std::vector<Vehicle> found = await(searchVehicles(repo, QString::fromLatin1(c.text)));
        EXPECT_EQ(joined(idsOf(found)), c.ids);
    }
    const std::vector<Vehicle> v = await(searchVehicles(repo, QStringLiteral("ab12cd")));
    // Asserted because the first element is read next.
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].licensePlate, QStringLiteral("AB-12 CD"));
    EXPECT_EQ(v[0].recordNo, 7);

    // The make filter ignores case: FORD keeps both Ford and ford and leaves out the Audi.
    EXPECT_EQ(joined(firstIds(repo.watchVehicles(50, std::nullopt, VehicleSort::nameAz, QStringLiteral("FORD")))),
              "v1,v2");
    // Make, then model, both descending.
    EXPECT_EQ(joined(firstIds(repo.watchVehicles(2, std::nullopt, VehicleSort::nameZa))), "v2,v1");
}

// Uses three documents of different types whose dates, totals and client names give different
// orders, so each filter or sort shows in the resulting ids.
TEST_F(ListReposTest, DocumentFiltersAndSortsReachTheQuery) {
    const QString me = signIn();
    // The one date fills both date columns, and each document belongs to the client c1. That
    // client id has nothing to do with the credit note, whose own id happens to be c1 too.
    auto doc = [&](const char* id, const char* type, const char* client, double total, const char* date,
                   const char* status) {
        insert("invoices", {{"id", id},
                            {"user_id", me},
                            {"invoice_no", id},
                            {"document_type", type},
                            {"client_name", client},
                            {"total", total},
                            {"invoice_date", date},
                            {"due_date", date},
                            {"status", status},
                            {"client_id", "c1"}});
    };
    doc("i1", "invoice", "Zed", 10, "2024-01-01T10:00:00.000Z", "paid");
    doc("c1", "credit_note", "Ömer", -10, "2024-01-02T10:00:00.000Z", "draft");
    doc("q1", "quote", "adam", 50, "2024-01-03T10:00:00.000Z", "draft");
    InvoiceRepo repo(deps());
    // Prints the ids of the first delivery. The filter is taken by value, so a call leaves the f
    // that the test goes on changing untouched.
    auto ids = [&](InvoiceListFilters f, qint64 limit = 50) { return joined(firstIds(repo.watchList(limit, f))); };
    InvoiceListFilters f;
    EXPECT_EQ(ids(f), "q1,c1,i1");
    // Asking for invoices brings the credit note along, while asking for quotes below gives the
    // quote alone.
    f.documentType = QStringLiteral("invoice");
    EXPECT_EQ(ids(f), "c1,i1");
    f.documentType = QStringLiteral("quote");
    EXPECT_EQ(ids(f), "q1");
    f = {};
    f.sort = InvoiceSort::nameAz;
    // The names sort as adam, Ömer, Zed. Plain byte order would put Zed first, and folding case
    // alone would put Ömer last, so the sort has to treat Ö like o.
    EXPECT_EQ(ids(f), "q1,c1,i1");
    f.sort = InvoiceSort::amountHigh;
    // Totals are 50, 10 and -10, so the limit of 2 cuts off the credit note with its negative
    // amount.
    EXPECT_EQ(ids(f, 2), "q1,i1");
    f = {};
    f.status = QStringLiteral("draft");
    f.clientId = QStringLiteral("c1");
    // Two filters together must both hold. The client matches all three documents, so it is the
    // status that removes the paid invoice.
    EXPECT_EQ(ids(f), "q1,c1");
    f = {};
    // Both bounds are the exact time of the credit note. It is listed just because each end is
    // inclusive; an exclusive end on either side would give nothing.
    f.dateFrom = Instant::utc(2024, 1, 2, 10);
    f.dateTo = Instant::utc(2024, 1, 2, 10);
    EXPECT_EQ(ids(f), "c1");
}

TEST_F(ListReposTest, TodoListFiltersSearchAndSorts) {
    const QString me = signIn();
    auto todo = [&](const char* id, const char* task, qint64 done, const char* due, qint64 priority,
                    const char* created, SqlValue completed = SqlValue()) {
        insert("todos", {{"id", id},
                         {"user_id", me},
                         {"task", task},
                         {"is_completed", done},
                         {"due_date", due},
                         {"priority", priority},
                         {"created_at", created},
                         {"completed_at", completed}});
    };
    todo("t1", "todo.quick_task_templates.order_supplies", 0, "2024-05-10T09:00:00.000Z", 2,
         "2024-01-01T00:00:00.000Z");
    // An empty due date stands for none. This row also has the highest priority and the newest
    // creation time, so it leads in several orders.
    todo("t2", "Fix hinge", 0, "", 5, "2024-01-03T00:00:00.000Z");
    todo("t3", "call Anna", 0, "2024-05-20T09:00:00.000Z", 2, "2024-01-02T00:00:00.000Z");
    // The two completed rows run in opposite directions: d1 was created first but completed last.
    // Sorting them by creation time would give d2 before d1.
    todo("d1", "Done one", 1, "2024-05-01T09:00:00.000Z", 1, "2024-01-01T00:00:00.000Z", "2024-02-01T00:00:00.000Z");
    todo("d2", "Done two", 1, "2024-05-01T09:00:00.000Z", 1, "2024-01-02T00:00:00.000Z", "2024-01-15T00:00:00.000Z");
    TodoRepo repo(deps());
    // The bounds are on the due date. An unset text or bound means no filter of that kind.
    auto ids = [&](bool completed, std::optional<QString> text, std::optional<Instant> from,
                   std::optional<Instant> until,
                   TodoSort sort) { return joined(firstIds(repo.watchTodos(completed, 50, text, from, until, sort))); };
    // recent: created_at of open todos, completed_at of completed ones.
    EXPECT_EQ(ids(false, {}, {}, {}, TodoSort::recent), "t2,t3,t1");
    EXPECT_EQ(ids(true, {}, {}, {}, TodoSort::recent), "d1,d2");
    // Byte order of the stored text: capitals first, a template by its key.
    EXPECT_EQ(ids(false, {}, {}, {}, TodoSort::nameAz), "t2,t3,t1");
    // Equal priority: newest created first.
    EXPECT_EQ(ids(false, {}, {}, {}, TodoSort::priorityHigh), "t2,t3,t1");
    // A template todo is found by its translated label, not only by its key.
    EXPECT_EQ(ids(false, QStringLiteral("stock"), {}, {}, TodoSort::recent), "t1");
    // The word is part of the stored key, while "stock" above is not, so the pair covers both ways
    // a template can match.
    EXPECT_EQ(ids(false, QStringLiteral("supplies"), {}, {}, TodoSort::recent), "t1");  // the key as text
    EXPECT_EQ(ids(false, QStringLiteral("phone"), {}, {}, TodoSort::recent), "");
    // Due bounds are inclusive and leave out todos without a due date.
    EXPECT_EQ(ids(false, {}, Instant::utc(2024, 5, 10, 9), {}, TodoSort::recent), "t3,t1");
    // The bound equals t1's due time. An empty text compares below a date text, so t2 would slip
    // under an upper bound if rows without a due date were not left out on purpose.
    EXPECT_EQ(ids(false, {}, {}, Instant::utc(2024, 5, 10, 9), TodoSort::recent), "t1");
}

// Covers what the test above leaves open: ties, missing completion times, the limit combined with
// a sort, and labels in another language.
TEST_F(ListReposTest, TodoListOrderTiesLimitAndTheCurrentLanguage) {
    const QString me = signIn();
    auto todo = [&](const char* id, const char* task, qint64 done, qint64 priority, const char* created,
                    SqlValue completed = SqlValue()) {
        insert("todos", {{"id", id},
                         {"user_id", me},
                         {"task", task},
                         {"is_completed", done},
                         {"due_date", ""},
                         {"priority", priority},
                         {"created_at", created},
                         {"completed_at", completed}});
    };
    // Inserted out of every order the cases expect.
    todo("o3", "todo.quick_task_templates.return_call", 0, 3, "2024-01-02T00:00:00.000Z");
    todo("o1", "Zebra crossing", 0, 1, "2024-01-03T00:00:00.000Z");
    todo("o4", "Mend gate", 0, 3, "2024-01-02T00:00:00.000Z");
    todo("o2", "apple tree", 0, 3, "2024-01-01T00:00:00.000Z");
    // Completed, yet without a completion time. The case below expects it after those that have
    // one.
    todo("c2", "Done, no time", 1, 1, "2024-01-01T00:00:00.000Z");
    todo("c1", "Done first", 1, 1, "2024-01-01T00:00:00.000Z", "2024-02-01T00:00:00.000Z");
    todo("c3", "Done last", 1, 1, "2024-01-01T00:00:00.000Z", "2024-03-01T00:00:00.000Z");
    // A copy of the dependencies with one label replaced. Other keys still go to the usual
    // translation, so the German cases differ in that label alone.
    FeatureRepo::Deps german = deps();
    german.translate = [](const QString& key) {
        return key == QLatin1String("todo.quick_task_templates.return_call") ? QStringLiteral("Rückruf")
                                                                             : featureTranslate(key);
    };
    struct Case {
        const char* name;
        // Chooses which of the two sets of dependencies the repository gets, and with it the
        // labels that the search compares.
        bool germanLabels;
        bool completed;
        qint64 limit;
        std::optional<QString> search;
        TodoSort sort;
        const char* expected;
    };
    // By priority, o1 with 1 goes last. Among those with 3, o2 is a day older than the other two,
    // and o3 and o4 share their moment, so the id decides. The word "back" is in no stored task
    // and not in the template's key, so o3 can match through its label alone.
    const std::vector<Case> cases = {
        {"completed without a completion time last", false, true, 50, {}, TodoSort::recent, "c3,c1,c2"},
        {"equal priority newest first, same moment by id", false, false, 50, {}, TodoSort::priorityHigh, "o3,o4,o2,o1"},
        {"byte order: capitals first, a template by its key", false, false, 50, {}, TodoSort::nameAz, "o4,o1,o2,o3"},
        {"reverse byte order", false, false, 50, {}, TodoSort::nameZa, "o3,o2,o1,o4"},
        {"the limit cuts the sorted list", false, false, 2, {}, TodoSort::nameAz, "o4,o1"},
        {"label of the current language", false, false, 50, QStringLiteral("back"), TodoSort::recent, "o3"},
        {"label of another language only: nothing", false, false, 50, QStringLiteral("rückruf"), TodoSort::recent, ""},
        {"that language current: found", true, false, 50, QStringLiteral("rückruf"), TodoSort::recent, "o3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new repository for each case, because the translation comes in with the dependencies
        // at construction.
        const TodoRepo repo(c.germanLabels ? german : deps());
        EXPECT_EQ(joined(firstIds(repo.watchTodos(c.completed, c.limit, c.search, {}, {}, c.sort))), c.expected);
    }
}

}  // namespace
}  // namespace qw::test
