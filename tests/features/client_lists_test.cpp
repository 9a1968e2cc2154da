// The clients, vault and inbound lists over one fixture database (two users,
// deleted rows): sorts, filters and searches, the totals sorts and their
// re-runs, the live figures, and the picker searches across records.
#include "features_fixture.h"

#include "features/clients/client_cross_search.h"
#include "features/clients/client_repo.h"
#include "features/inbound/inbound_repo.h"
#include "features/invoices/invoice_repo.h"
#include "features/jobs/job_repo.h"
#include "features/properties/property_repo.h"
#include "features/vault/vault_repo.h"
#include "features/vehicles/vehicle_repo.h"
#include "search/secici_arama.h"
#include "settings/app_modules.h"
#include "support/asset_owner_searches.h"
#include "support/signal_wait.h"
#include "support/wait_until.h"
#include "sync/encrypt_service.h"

#include <QTimer>

namespace qw::test {
namespace {

// Owner of the foreign rows. Several of them share a phone, a plate or one of the signed-in user's
// client ids, so a query without its user filter changes an expected list.
const char* kOther = "someone-else";

// The search's result, after counting that it finished.
QCoro::Task<QSet<QString>> counted(QCoro::Task<QSet<QString>> search, int* finished) {
    // The counter goes up after the inner search has returned but before the awaiting caller gets
    // the ids, so a test that waits on it must still drain events to let the caller act. The
    // pointer has to outlive the coroutine.
    QSet<QString> ids = co_await std::move(search);
    ++*finished;
    co_return ids;
}
const char* kDeleted = "2024-06-01T00:00:00.000000Z";

// Each test starts signed in and with the same seeded rows. Tests that write more rows use new ids
// and change only their own copy of the expected order.
class ClientListsTest : public FeaturesTest {
protected:
    void SetUp() override {
        FeaturesTest::SetUp();
        // Signing in comes first because seed() writes me_ as the owner of the user's rows.
        me_ = signIn();
        seed();
    }

    FeatureRepo::Deps fixedDeps() {
        FeatureRepo::Deps d = deps();
        // Noon on 10 March 2025 makes "overdue" repeatable. The nearest expected date is 1 March,
        // more than a week away, so the local time zone cannot tip a case.
        d.now = [] { return QDateTime(QDate(2025, 3, 10), QTime(12, 0), Qt::LocalTime); };
        return d;
    }

    // The one fixture: the signed-in user's rows, a deleted row of each kind
    // and another user's rows that would otherwise come first.
    void seed() {
        const SqlValue me = me_;
        const SqlValue other = kOther;
        // Inserted out of every list order, so the table's own order shows.
        insert("clients", {{"id", "a1"}, {"user_id", me}, {"name", "apple"}, {"created_at", "2024-04-01T00:00:00Z"}});
        // The phone is stored with its leading zero and without a country code, which the phone
        // searches rely on. Record number 12 is also the start of f1's 120, so a prefix match on
        // "#12" would show.
        insert("clients", {{"id", "u1"},
                           {"user_id", me},
                           {"name", "Ärzte"},
                           {"phone", "0612 345 678"},
                           {"record_no", 12},
                           {"updated_at", "2024-02-01T00:00:00Z"}});
        // b1 and b2 fold to the same name and share updated_at, so only a further tie-break can
        // order them in the name and recent sorts.
        insert("clients", {{"id", "b1"}, {"user_id", me}, {"name", "BOB"}, {"updated_at", "2024-01-15T00:00:00Z"}});
        insert("clients", {{"id", "b2"}, {"user_id", me}, {"name", "Bob"}, {"updated_at", "2024-01-15T00:00:00Z"}});
        // Has 12 in its name and 120 as its record number, yet must stay out of "#12". Its one
        // phone number sits in the JSON list, so finding it proves that the list is read.
        insert("clients", {{"id", "f1"},
                           {"user_id", me},
                           {"name", "Flat 12"},
                           {"record_no", 120},
                           {"extra_phones", R"([{"phone":"+44 20 7946 0958"}])"},
                           {"created_at", "2024-01-10T00:00:00Z"}});
        insert("clients", {{"id", "n0"}, {"user_id", me}, {"name", "Nobody"}});
        insert("clients", {{"id", "z1"},
                           {"user_id", me},
                           {"name", "Zebra"},
                           {"record_no", 3},
                           {"created_at", "2024-01-01T00:00:00Z"},
                           {"updated_at", "2024-03-01T00:00:00Z"}});
        // Deleted, but named to sort ahead of apple and given u1's phone number, so a forgotten
        // deletion filter shows up in both the lists and the phone searches.
        insert("clients",
               {{"id", "d1"}, {"user_id", me}, {"name", "Aaron"}, {"phone", "0612 345 678"}, {"deleted_at", kDeleted}});
        insert("clients", {{"id", "o1"}, {"user_id", other}, {"name", "Aardvark"}, {"phone", "0612 345 678"}});

        // Live jobs per client come to two for z1 and one for b2. The job of u1 is deleted, so u1
        // counts as having none.
        job("j1", me, "z1", "cancelled");
        job("j2", me, "z1", "done");
        job("j3", me, "b2", "pending");
        job("j4", me, "u1", "done", kDeleted);
        // A job can lack a client in two ways, as null here and as an empty string in the next
        // row. Neither may become an entry in the totals.
        job("j5", me, SqlValue(), "done");
        job("j6", me, "", "done");
        // Another user's job on the signed-in user's client b1. Counted by mistake, it would tie
        // b1 with b2 at one job.
        job("oj", other, "b1", "done");

        // The plate is stored with a hyphen and a space but searched as KX55ABC, so a match needs
        // both sides reduced to the same form.
        insert("vehicles", {{"id", "v1"},
                            {"user_id", me},
                            {"make", "Ford"},
                            {"model", "Transit"},
                            {"license_plate", "KX-55 ABC"},
                            {"client_id", "b2"}});
        // The same plate under another user, pointing at the signed-in user's z1. A vehicle search
        // that ignored the owner would return z1 beside b2.
        insert("vehicles", {{"id", "ov"},
                            {"user_id", other},
                            {"make", "Ford"},
                            {"model", "Transit"},
                            {"license_plate", "KX-55 ABC"},
                            {"client_id", "z1"}});
        insert("properties",
               {{"id", "p1"}, {"user_id", me}, {"name", "Harbour Depot"}, {"address", "1 Quay"}, {"client_id", "f1"}});

        // The category is stored as a translation key, so the word "logins" can be found only
        // through the translated label.
        vault("v1", me, "Zoo keys", "vault.cat_accounts", true, "2024-03-01T00:00:00Z");
        vault("v2", me, "ärger notes", "Tools", false, "2024-02-01T00:00:00Z");
        // Differs from v2 in the case of its category, which tests the exact filter. The password
        // text occurs in no other column, so a hit on it could come only from searching passwords.
        vault("v3", me, "Apfel", "tools", true, "2024-01-01T00:00:00Z", "supersecret");
        vault("v4", me, "Aaa", "vault.cat_accounts", true, "2024-04-01T00:00:00Z", {}, kDeleted);
        vault("vo", other, "Alpha", "vault.cat_accounts", true, "2024-04-01T00:00:00Z");

        // The updated_at values fall from 5 March for o1 to 28 February for o6, so most recently
        // changed first is simply o1 to o6. The deleted o7 and the foreign oo are newer and would
        // lead the list if let through.
        order("o1", me, "pending", "2025-03-01T00:00:00Z", "2025-03-05T00:00:00Z");
        order("o2", me, "delivered", "2025-03-01T00:00:00Z", "2025-03-04T00:00:00Z", 250.5);
        order("o3", me, "shipped", "2025-04-01T00:00:00Z", "2025-03-03T00:00:00Z", {},
              R"([{"name":"Blank key","sku":"KB-77","quantity":3}])");
        order("o4", me, "shipped", "2025-02-01T00:00:00Z", "2025-03-02T00:00:00Z");
        order("o5", me, "cancelled", "2025-02-01T00:00:00Z", "2025-03-01T00:00:00Z");
        // Pending but without an expected date, so it belongs to the pending list and never to the
        // overdue one.
        order("o6", me, "pending", SqlValue(), "2025-02-28T00:00:00Z");
        order("o7", me, "pending", "2025-02-01T00:00:00Z", "2025-03-09T00:00:00Z", {}, "[]", kDeleted);
        order("oo", other, "pending", "2025-02-01T00:00:00Z", "2025-03-09T00:00:00Z");
        // Lets events queued by the inserts run before the test body, so that tests counting
        // emissions start from their own writes.
        drainEvents();
    }

    // Jobs differ only in owner, client, status and deletion. The client is an SqlValue so that a
    // caller can pass null as well as an empty id.
    void job(const char* id, const SqlValue& user, const SqlValue& client, const char* status,
             const SqlValue& deleted = SqlValue()) {
        insert("jobs", {{"id", id},
                        {"user_id", user},
                        {"title", "Door"},
                        {"client_id", client},
                        {"status", status},
                        {"deleted_at", deleted},
                        {"scheduled_date", "2024-05-01T10:00:00Z"}});
    }

    // No created_at is written, so the recent order of the vault rests on the updated value given
    // here.
    void vault(const char* id, const SqlValue& user, const QString& title, const char* category, bool favourite,
               const char* updated, const SqlValue& password = SqlValue(), const SqlValue& deleted = SqlValue()) {
        insert("vault", {{"id", id},
                         {"user_id", user},
                         {"title", title},
                         {"category", category},
                         {"is_favorite", favourite},
                         {"password", password},
                         {"updated_at", updated},
                         {"deleted_at", deleted}});
    }

    // The order number is built from the id, as in PO-o2, so it holds neither "250" nor "KB-77"
    // and cannot answer those searches by accident.
    void order(const char* id, const SqlValue& user, const char* status, const SqlValue& expected, const char* updated,
               const SqlValue& total = SqlValue(), const char* items = "[]", const SqlValue& deleted = SqlValue()) {
        insert("inbound_orders", {{"id", id},
                                  {"user_id", user},
                                  {"order_number", QStringLiteral("PO-%1").arg(QLatin1String(id))},
                                  {"status", status},
                                  {"expected_date", expected},
                                  {"updated_at", updated},
                                  {"total_cost", total},
                                  {"items", items},
                                  {"deleted_at", deleted}});
    }

    // Builds a new repo per call. Many tests take a stream from this temporary and go on listening
    // after it is gone, so a stream must not depend on the repo object that made it.
    ClientRepo clients() { return ClientRepo(fixedDeps()); }

    // The scope keeps a pointer to the client repo, so the caller must hold the repos in named
    // variables for as long as the scope is used.
    PickerSearchScope scope(const ClientRepo& c, const VehicleRepo& v, const PropertyRepo& p, Json modules = {}) {
        PickerSearchScope s;
        s.clients = &c;
        s.assetOwners = test::assetOwnerSearches(v, p);
        // Null modules stand for an account with no stored choice and give an empty object. A
        // given map is wrapped, so {"vehicles": false} becomes setup.modules.vehicles = false with
        // setup.done = true.
        const Json onboarding =
            modules.is_null() ? Json::object() : Json{{"setup", {{"done", true}, {"modules", modules}}}};
        // Captures the JSON by value, because the local is gone once this method returns while the
        // function lives on in the scope.
        s.moduleEnabled = [onboarding](const QString& id) { return AppModules::isEnabledIn(onboarding, id); };
        return s;
    }

    QString me_;
};

// ---- clients ------------------------------------------------------------

TEST_F(ClientListsTest, ClientSortsSearchAndLimit) {
    struct Case {
        const char* name;
        ClientSort sort;
        std::optional<QString> search;
        qint64 limit;
        QStringList expected;
    };
    // Recent runs by updated_at, else created_at: a1 in April, z1 in March, u1 in February, b1 and
    // b2 on 15 January, f1 on 10 January, then n0 without a date. In the job sort z1 has two and
    // b2 one, and the rest tie at zero. With limit 2, cutting by name before sorting would leave
    // a1 and u1 instead of z1 and b2.
    const std::vector<Case> cases = {
        // apple before Zebra, Ärzte folded to arzte, BOB and Bob by id either way.
        {"name A-Z", ClientSort::nameAz, {}, 50, {"a1", "u1", "b1", "b2", "f1", "n0", "z1"}},
        {"name Z-A", ClientSort::nameZa, {}, 50, {"z1", "n0", "f1", "b1", "b2", "u1", "a1"}},
        // apple has no updated_at and is placed by created_at; Nobody has neither.
        {"recent", ClientSort::recent, {}, 50, {"a1", "z1", "u1", "b1", "b2", "f1", "n0"}},
        {"SQL sort limited", ClientSort::nameAz, {}, 2, {"a1", "u1"}},
        // Cancelled and done jobs count; deleted, client-less and other users' jobs do not.
        // Ties (no jobs) in folded order: BOB before Bob only by the unfolded texts.
        {"jobs", ClientSort::jobsHigh, {}, 50, {"z1", "b2", "a1", "u1", "b1", "f1", "n0"}},
        {"jobs: the limit applies after sorting", ClientSort::jobsHigh, {}, 2, {"z1", "b2"}},
        {"revenue with no ledger: folded name order",
         ClientSort::revenueHigh,
         {},
         50,
         {"a1", "u1", "b1", "b2", "f1", "n0", "z1"}},
        {"#12 finds record 12 only", ClientSort::recent, QStringLiteral("#12"), 50, {"u1"}},
        {"a word of an extra number", ClientSort::recent, QStringLiteral("7946"), 50, {"f1"}},
        {"a word narrows the totals sort too", ClientSort::jobsHigh, QStringLiteral("bob"), 50, {"b2", "b1"}},
    };
    for (const Case& c : cases) {
        // Names the case in any failure below, since the loop carries on after a failed EXPECT.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(joined(firstIds(clients().watchClients(c.limit, c.search, c.sort))), joined(c.expected));
    }
}

TEST_F(ClientListsTest, RevenueSortTakesTheLedgerAndTiesFallBackToFoldedNames) {
    ClientRepo repo = clients();
    // Stands in for the ledger with fixed amounts per client id. The empty key imitates money
    // without a client, which must be dropped from the stats.
    repo.setRevenueSource([](AppDatabase&, QString, int) -> QCoro::Task<QHash<QString, double>> {
        co_return QHash<QString, double>{{"u1", 50.0}, {"n0", 75.5}, {"", 9.0}};
    });
    // n0 leads with 75.5 and u1 follows with 50. The other five tie at zero and come by folded
    // name, so Ärzte stands second only because of its amount.
    EXPECT_EQ(joined(firstIds(repo.watchClients(50, {}, ClientSort::revenueHigh))), "n0,u1,a1,b1,b2,f1,z1");
    // Job counts from the tables and amounts from the source are merged by client id. z1 has jobs
    // but no money, n0 has money but no jobs, and each still gets an entry.
    const ClientStatsMap stats = await(repo.computeAllClientStats(me_));
    EXPECT_EQ(stats.value("z1"), (ClientStats{2, 0.0}));
    EXPECT_EQ(stats.value("n0"), (ClientStats{0, 75.5}));
    EXPECT_FALSE(stats.contains("")) << "an empty client id is no client";
    EXPECT_FALSE(stats.contains("a1")) << "a client without jobs or revenue has no entry";
}

TEST_F(ClientListsTest, TotalsSortedListReEmitsOnEveryJobDocumentOrPaymentWrite) {
    std::vector<QStringList> lists;
    // A limit of 3 leaves n0 out at first, so its later appearance shows that the re-run ranks the
    // whole table and not just the clients already listed.
    ListStream<Client> s = clients().watchClients(3, {}, ClientSort::jobsHigh);
    s.listen([&](const std::vector<Client>& l) { lists.push_back(idsOf(l)); });
    ASSERT_TRUE(waitUntil([&] { return lists.size() == 1; }));
    EXPECT_EQ(joined(lists.back()), "z1,b2,a1");

    // No client row changes: each write alone brings a newly sorted list.
    job("j7", me_, "n0", "done");
    job("j8", me_, "n0", "done");
    job("j9", me_, "n0", "done");
    // Waits for the order and not for a number of emissions, since three quick writes may arrive
    // in fewer lists. With three jobs n0 passes z1, which has two.
    ASSERT_TRUE(waitUntil([&] { return !lists.empty() && joined(lists.back()) == "n0,z1,b2"; }));
    const size_t before = lists.size();
    // An invoice does not alter the job order, so the extra emission is the one sign that the
    // write caused a re-run. The payment below is checked the same way.
    insert("invoices", {{"id", "i1"},
                        {"user_id", me_},
                        {"invoice_no", "1"},
                        {"invoice_date", "2024-05-01T10:00:00Z"},
                        {"due_date", "2024-05-15T10:00:00Z"}});
    ASSERT_TRUE(waitUntil([&] { return lists.size() == before + 1; }));
    insert(
        "job_payments",
        {{"id", "p1"}, {"user_id", me_}, {"job_id", "j7"}, {"amount", 10.0}, {"currency", "EUR"}, {"method", "cash"}});
    ASSERT_TRUE(waitUntil([&] { return lists.size() == before + 2; }));
    EXPECT_EQ(joined(lists.back()), "n0,z1,b2");
}

TEST_F(ClientListsTest, ASlowerOlderRecomputeIsDiscarded) {
    ClientRepo repo = clients();
    // The timer serves as a gate: it is not started here, so whatever awaits its timeout stays
    // suspended until the test starts it. Shared pointers keep the gate and the counter alive for
    // the source as well as for the test.
    auto gate = std::make_shared<QTimer>();
    gate->setSingleShot(true);
    auto calls = std::make_shared<int>(0);
    repo.setRevenueSource([gate, calls](AppDatabase&, QString, int) -> QCoro::Task<QHash<QString, double>> {
        // The first call hangs on the gate and would rank z1 on top. Later calls answer at once
        // with f1, so the emitted order tells which call produced it.
        if (++*calls == 1) {
            co_await test::nextEmission(gate.get(), &QTimer::timeout);
            co_return QHash<QString, double>{{"z1", 999.0}};
        }
        co_return QHash<QString, double>{{"f1", 5.0}};
    });
    std::vector<QStringList> lists;
    ListStream<Client> s = repo.watchClients(2, {}, ClientSort::revenueHigh);
    s.listen([&](const std::vector<Client>& l) { lists.push_back(idsOf(l)); });
    // The first recompute must already be waiting before the job is written, otherwise there would
    // be no older run to overtake.
    ASSERT_TRUE(waitUntil([&] { return *calls == 1; }));
    job("j7", me_, "n0", "done");
    ASSERT_TRUE(waitUntil([&] { return lists.size() == 1; }));
    // f1 leads with 5, and apple is the first name among the clients tied at zero. The limit of 2
    // ends the list there.
    EXPECT_EQ(joined(lists.back()), "f1,a1");
    // Releases the older call after the newer result has been shown. Its z1 list would be a second
    // emission if it were not discarded.
    gate->start(0);
    // A single-shot timer turns inactive when it fires, which shows that the gate has opened. The
    // drain that follows gives the resumed coroutine its chance to emit.
    ASSERT_TRUE(waitUntil([&] { return gate->isActive() == false; }));
    drainEvents();
    EXPECT_EQ(lists.size(), 1u) << "the first, slower recompute must not emit";
}

TEST_F(ClientListsTest, StatsStreamFollowsJobWritesAndEndsWhenSignedOut) {
    auto watch = clients().watchAllClientStats();
    std::vector<ClientStatsMap> maps;
    QObject::connect(watch.get(), &ClientStatsWatch::statsChanged, [&](const ClientStatsMap& m) { maps.push_back(m); });
    // Each of the three change sources delivers once at start.
    ASSERT_TRUE(waitUntil([&] { return maps.size() == 3; }));
    EXPECT_EQ(maps.back().value("b2").jobs, 1);
    job("j7", me_, "b2", "pending");
    drainEvents();
    // The timers are moved by hand, so the fourth map needs no real pause.
    timers_.advance(400);
    ASSERT_TRUE(waitUntil([&] { return maps.size() == 4; }));
    // b2 rises from one job to two while z1 keeps its two, so the new map is a full recount and
    // not just the changed client.
    EXPECT_EQ(maps.back().value("b2").jobs, 2);
    EXPECT_EQ(maps.back().value("z1").jobs, 2);
    // Destroying the watch is how a listener stops. The same write and timer step that brought a
    // map above must now bring none, so the count stays at four.
    watch.reset();
    job("j8", me_, "b2", "pending");
    drainEvents();
    timers_.advance(400);
    drainEvents();
    EXPECT_EQ(maps.size(), 4u);

    await(client->signOut());
    auto signedOut = clients().watchAllClientStats();
    std::vector<ClientStatsMap> out;
    bool finished = false;
    // Both signals are connected before the event loop runs again. A map emitted inside the call
    // that made the watch would be missed here.
    QObject::connect(signedOut.get(), &ClientStatsWatch::statsChanged,
                     [&](const ClientStatsMap& m) { out.push_back(m); });
    QObject::connect(signedOut.get(), &ClientStatsWatch::finished, [&] { finished = true; });
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    // Signed out, the watch gives exactly one empty map before it finishes, so a listener can
    // clear old figures instead of waiting for ever.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out.front().isEmpty());
}

TEST_F(ClientListsTest, LiveCountFollowsTheSearchAndSignedOutListsAreEmpty) {
    // Seven are the user's live clients, without the deleted d1 and the foreign o1. The search for
    // "bob" leaves b1 and b2.
    EXPECT_EQ(await(firstList(clients().watchCount({}))), std::vector<qint64>{7});
    EXPECT_EQ(await(firstList(clients().watchCount(QStringLiteral("bob")))), std::vector<qint64>{2});
    await(client->signOut());
    EXPECT_EQ(await(firstList(clients().watchCount({}))), std::vector<qint64>{0});
    // The totals sorts are computed outside the plain list query, so their signed-out behaviour is
    // checked separately for each.
    for (ClientSort sort : {ClientSort::jobsHigh, ClientSort::revenueHigh}) {
        std::vector<QStringList> lists;
        bool ended = false;
        ListStream<Client> s = clients().watchClients(50, {}, sort);
        s.listen([&](const std::vector<Client>& l) { lists.push_back(idsOf(l)); }, {}, [&] { ended = true; });
        ASSERT_TRUE(waitUntil([&] { return ended; }));
        // One emission that is an empty list, which is not the same as no emission: a view that
        // got none could not tell "empty" from "still loading".
        EXPECT_EQ(lists, std::vector<QStringList>{QStringList{}});
    }
}

// ---- vault and inbound ---------------------------------------------------

TEST_F(ClientListsTest, VaultFiltersSortsAndSearch) {
    struct Case {
        const char* name;
        std::optional<QString> search;
        bool favourites;
        std::optional<QString> category;
        VaultSort sort;
        QStringList expected;
    };
    // The titles fold to apfel, arger notes and zoo keys. Compared unfolded, the lower-case ä
    // would sort after Z and put v2 last in the A-Z order.
    const std::vector<Case> cases = {
        {"recent", {}, false, {}, VaultSort::recent, {"v1", "v2", "v3"}},
        {"folded title A-Z", {}, false, {}, VaultSort::nameAz, {"v3", "v2", "v1"}},
        {"folded title Z-A", {}, false, {}, VaultSort::nameZa, {"v1", "v2", "v3"}},
        {"category found by its translated label", QStringLiteral("logins"), false, {}, VaultSort::recent, {"v1"}},
        {"exact, case-sensitive category", {}, false, QStringLiteral("Tools"), VaultSort::recent, {"v2"}},
        {"favourites only", {}, true, {}, VaultSort::recent, {"v1", "v3"}},
        {"the password is never searched", QStringLiteral("supersecret"), false, {}, VaultSort::recent, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VaultRepo repo(fixedDeps());
        EXPECT_EQ(joined(firstIds(repo.watchEntries(50, c.search, c.favourites, c.category, c.sort))),
                  joined(c.expected));
    }
}

TEST_F(ClientListsTest, InboundStatusOverdueAndSearch) {
    struct Case {
        const char* name;
        std::optional<QString> search;
        std::optional<QString> status;
        bool overdue;
        QStringList expected;
    };
    // Against 10 March, o1 and o4 are past and still open. o2 and o5 are past too, but delivered
    // and cancelled, o3 is due in April and o6 has no date. Adding the status shipped leaves o4,
    // since o3 is shipped but not yet due.
    const std::vector<Case> cases = {
        {"all, most recently changed first", {}, {}, false, {"o1", "o2", "o3", "o4", "o5", "o6"}},
        {"overdue: past, neither delivered nor cancelled", {}, {}, true, {"o1", "o4"}},
        {"overdue with a status", {}, QStringLiteral("shipped"), true, {"o4"}},
        {"status alone", {}, QStringLiteral("pending"), false, {"o1", "o6"}},
        {"an order line's sku", QStringLiteral("KB-77"), {}, false, {"o3"}},
        {"an amount word", QStringLiteral("250"), {}, false, {"o2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InboundRepo repo(fixedDeps());
        EXPECT_EQ(joined(firstIds(repo.watchOrderList(50, c.search, c.status, c.overdue))), joined(c.expected));
    }
    // Reads o3 again to check that the JSON items arrive as typed order lines, not merely as text
    // that a search can match.
    const std::vector<InboundOrder> o3 =
        await(firstList(InboundRepo(fixedDeps()).watchOrderList(50, QStringLiteral("KB-77"))));
    ASSERT_EQ(o3.size(), 1u);
    ASSERT_EQ(o3.front().items.size(), 1u);
    EXPECT_EQ(o3.front().items.front().quantity, 3);
}

// ---- picker searches ------------------------------------------------------

TEST_F(ClientListsTest, CrossSearchFindsClientsThroughPhonesAndAssets) {
    // Held in variables for the whole test because every scope built below refers to them.
    const ClientRepo c = clients();
    const VehicleRepo v(fixedDeps());
    const PropertyRepo p(fixedDeps());
    struct Case {
        const char* name;
        QString query;
        Json modules;
        bool throughAssets;
        QStringList expected;
    };
    const Json vehiclesOff = {{"vehicles", false}};
    const Json bothOff = {{"vehicles", false}, {"properties", false}};
    // Stored 0612 345 678 and typed +31 612 345 678 share 612345678 once the leading zero and the
    // country code are set aside. The digits 2345678 are the last seven of that number and are
    // enough for the phone branch. The six digits 345678 are not, and the space in the stored text
    // keeps a plain text match from finding them.
    const std::vector<Case> cases = {
        {"a plate finds its owner", QStringLiteral("KX55ABC"), {}, true, {"b2"}},
        {"vehicles module off", QStringLiteral("KX55ABC"), vehiclesOff, true, {}},
        {"both asset modules off keeps vehicles", QStringLiteral("KX55ABC"), bothOff, true, {"b2"}},
        {"without assets", QStringLiteral("KX55ABC"), {}, false, {}},
        {"a property finds its owner", QStringLiteral("Harbour"), {}, true, {"f1"}},
        {"trunk zero stored, found with +", QStringLiteral("+31 612 345 678"), {}, true, {"u1"}},
        {"trunk zero stored, found with 00", QStringLiteral("0031 612 345 678"), {}, true, {"u1"}},
        {"7 digits use the phone branch", QStringLiteral("2345678"), {}, true, {"u1"}},
        {"6 digits do not", QStringLiteral("345678"), {}, true, {}},
        {"an extra phone", QStringLiteral("020 7946 0958"), {}, true, {"f1"}},
        {"a word plus a number is no phone query", QStringLiteral("Call 0031 612 345 678"), {}, true, {}},
        {"own fields", QStringLiteral("zebra"), {}, true, {"z1"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QStringList ids = await(searchClientIdsAcross(scope(c, v, p, k.modules), k.query, k.throughAssets)).values();
        // The search returns a set, which has no fixed order, so the ids are sorted before the
        // comparison.
        ids.sort();
        EXPECT_EQ(joined(ids), joined(k.expected));
    }
}

// The phone branch alone (the own-field branch of the cross search finds most
// of these too, so it could hide a fault here).
TEST_F(ClientListsTest, ClientsByPhoneMatchEveryNumberOfTheUsersLiveClients) {
    // The list holds both shapes an extra number can have, a bare string and an object with a
    // phone key. The second number is u1's written with hyphens, so one search must find both
    // clients.
    insert("clients", {{"id", "x2"},
                       {"user_id", me_},
                       {"name", "Second line"},
                       {"extra_phones", R"(["0171 555 0000", {"phone":"0612-345-678"}])"}});
    drainEvents();
    const ClientRepo repo = clients();
    struct Case {
        const char* name;
        const char* text;
        const char* expected;  // ids, sorted
    };
    // Typed 0049 171 555 0000 and stored 0171 555 0000 meet in 1715550000. The first two cases
    // also leave out d1 and o1, which carry u1's number.
    const Case cases[] = {
        {"main and extra numbers, deleted and other users' left out", "612 345 678", "u1,x2"},
        {"country code with +", "+31 612 345 678", "u1,x2"},
        {"a plain text entry of the list", "0049 171 555 0000", "x2"},
        {"an object entry of another client", "+44 20 7946 0958", "f1"},
        {"6 digits find nothing", "345 678", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList ids = idsOf(await(findClientsByPhone(repo, QString::fromUtf8(c.text))));
        ids.sort();
        EXPECT_EQ(joined(ids), c.expected);
    }
}

TEST_F(ClientListsTest, AResultArrivingAfterTheFieldWasClearedIsDropped) {
    const ClientRepo c = clients();
    const VehicleRepo v(fixedDeps());
    const PropertyRepo p(fixedDeps());
    const PickerSearchScope s = scope(c, v, p);
    int searches = 0, finished = 0, changes = 0;
    // Both callbacks capture locals by reference, so the scope and the counters are declared
    // before the search object and outlive it.
    SeciciArama arama(
        [&](const QString& q) {
            ++searches;
            return counted(searchClientIdsAcross(s, q), &finished);
        },
        [&] { ++changes; });
    // The two calls follow each other with no event loop run between them, so the field is cleared
    // while the search for Harbour is still pending.
    arama.setQuery(QStringLiteral("Harbour"));
    arama.setQuery(QString());
    // Clearing the field starts no search of its own, so the count stays at one.
    ASSERT_EQ(searches, 1);
    // The outdated search is allowed to finish, with f1 as its answer. Without this wait the test
    // would pass before there was any result to drop.
    ASSERT_TRUE(waitUntil([&] { return finished == 1; }));
    drainEvents();
    EXPECT_FALSE(arama.results().has_value());
    // With no result in force every id matches. a1 is not the owner of Harbour Depot, so a late
    // result that was taken over would turn this to false.
    EXPECT_TRUE(arama.matches(QStringLiteral("a1")));
    EXPECT_EQ(changes, 1) << "only the clearing notifies";
}

TEST_F(ClientListsTest, VaultSecretsReadAsDecryptedOrAsEncryptedElsewhere) {
    EncryptService mine, theirs;
    // Two different 32-byte keys play the two devices.
    mine.setKey(QByteArray(32, 'a'));
    theirs.setKey(QByteArray(32, 'b'));
    const QString sealedHere = mine.encrypt(QStringLiteral("1234")).value();
    // CBC without a tag lets about one wrong key in 256 end on valid padding: a value this key
    // happens to open is no value of another device.
    QString sealedThere;
    // Each encryption yields a different ciphertext for the same text, so trying again can end the
    // loop. Usually one round is enough.
    do sealedThere = theirs.encrypt(QStringLiteral("1234")).value();
    while (mine.decrypt(sealedThere));
    struct Row {
        const char* name;
        std::optional<QString> stored;
        std::optional<QString> shown;
    };
    // A value that cannot be opened shows a notice instead of its ciphertext, while text that was
    // never encrypted passes through. Null and empty stay distinct: an absent secret must not turn
    // into an empty one.
    const std::vector<Row> rows = {
        {"encrypted here", sealedHere, QStringLiteral("1234")},
        {"encrypted on another device", sealedThere, VaultEntry::encryptedElsewhereText()},
        {"plain text stays", QStringLiteral("plain"), QStringLiteral("plain")},
        {"empty", QString(), QString()},
        {"null", std::nullopt, std::nullopt},
    };
    for (const Row& r : rows) EXPECT_EQ(VaultEntry::readSecret(r.stored, mine), r.shown) << r.name;
}

}  // namespace
}  // namespace qw::test
