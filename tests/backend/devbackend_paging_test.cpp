// Reads ordered by id come off the stand-in's id order; they answer exactly what sorting every
// matching row gives (a second order term makes the store sort).
#include "devbackend/dev_rest.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qw::testing {
namespace {

using dev::Caller;
using dev::Json;
using dev::RestRequest;
using dev::RestResponse;

// Puts a store over a SQLite file in a temporary folder and reads it back as an authenticated
// user, the way a REST request would. Rows are written through the store as service_role, so one
// test can fill it for two owners, while get() builds a request, hands it to handle() and reads
// the rows as one of them. The tests compare the ids with fixed lists and, through
// expectSameAsSorted, with the same request sorted in full. The members' order matters: the store
// uses db, whose file lies in dir, so they must be destroyed in the reverse order.
class DevRestPagingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db.open(dir.path() + "/rows.sqlite");
        // Each reading of the clock is one second later than the last; the first gives
        // 1735689601000000. Rows written at different readings therefore get distinct times, which
        // the updated_at filter further down depends on.
        store = std::make_unique<dev::DevRestStore>(db, [this] { return clock += 1000000; });
        dev::TableSpec clients;
        clients.name = QStringLiteral("clients");
        store->registerTable(clients);
        // Stored out of id order, two owners, texts that sort by code unit (upper case first).
        for (const char* id : {"c5", "a10", "B2", "c1", "a9", "\xc3\xa9t\xc3\xa9", "a2", "c3", "b1", "a1"})
            add(id, "u1");
        for (const char* id : {"a5", "c2", "zz"}) add(id, "u2");
    }

    void add(const QString& id, const QString& owner) {
        store->insert(
            "clients", Caller{"service_role", {}},
            Json{{"id", id.toStdString()}, {"user_id", owner.toStdString()}, {"name", "n-" + id.toStdString()}});
    }

    RestResponse get(const QString& query, const QString& user = "u1", const QString& range = {}) {
        RestRequest r;
        r.method = "GET";
        r.table = "clients";
        r.query = dev::parseQueryString(query.toUtf8());
        // The range header is set only when a test gives one, so a plain query runs without any
        // range.
        if (!range.isEmpty()) r.headers["range"] = range;
        return store->handle(r, Caller{"authenticated", user});
    }

    // Keeps the order of the rows in the body. An id that is a JSON number is written out as text,
    // so 7 becomes "7" and fits the same list as the others.
    static QStringList ids(const RestResponse& r) {
        QStringList out;
        for (const Json& row : Json::parse(r.body.toStdString()))
            out << QString::fromStdString(row.value("id", Json("-")).is_string() ? row["id"].get<std::string>()
                                                                                 : row["id"].dump());
        return out;
    }

    // The same request answered by sorting every matching row.
    void expectSameAsSorted(const QString& query, const QString& user = "u1", const QString& range = {}) {
        const RestResponse paged = get("order=id.asc.nullslast&" + query, user, range);
        // Both requests order by id first, so the name could only decide between rows with equal
        // ids. Any difference in the answers comes from how the page was read, not from the order
        // asked for.
        const RestResponse sorted = get("order=id.asc.nullslast,name.asc&" + query, user, range);
        EXPECT_EQ(paged.status, sorted.status) << query.toStdString();
        EXPECT_EQ(paged.body, sorted.body) << query.toStdString();
        EXPECT_EQ(paged.headers, sorted.headers) << query.toStdString();
    }

    QTemporaryDir dir;
    dev::DevDb db;
    qint64 clock = 1735689600000000;  // 2025-01-01T00:00:00Z
    std::unique_ptr<dev::DevRestStore> store;
};

TEST_F(DevRestPagingTest, KeysetPagesInIdOrderOfTheCallersRows) {
    // The order is by code unit: "B2" precedes "a1", "a10" precedes "a2" since '1' is below '2',
    // and the accented id comes last. For id=gt.a1 with limit 2 and offset 2, the rows after a1
    // are a10, a2, a9, b1; two are skipped and a9, b1 remain. In the id=in lists, a repeated a1
    // gives one row.
    struct Case {
        const char* query;
        QStringList want;
    } cases[] = {
        {"user_id=eq.u1&limit=4", {"B2", "a1", "a10", "a2"}},
        {"user_id=eq.u1&id=gt.a2&limit=4", {"a9", "b1", "c1", "c3"}},
        {"user_id=eq.u1&id=gt.c3&limit=4", {"c5", "\xc3\xa9t\xc3\xa9"}},
        {"user_id=eq.u1&id=gt.\xc3\xa9t\xc3\xa9&limit=4", {}},
        {"id=gte.a2&id=lte.c1", {"a2", "a9", "b1", "c1"}},
        {"id=gt.a&id=lt.b", {"a1", "a10", "a2", "a9"}},
        {"id=gt.c&id=lt.b", {}},
        {"id=eq.a9", {"a9"}},
        {"id=eq.a5", {}},  // another user's
        {"id=in.(c3,a1,zz,nope,a1)&limit=2", {"a1", "c3"}},
        {"id=in.(c3,a1,b1)&id=gt.a1", {"b1", "c3"}},
        {"id=neq.a1&id=lt.a9", {"B2", "a10", "a2"}},
        {"id=gt.a1&limit=2&offset=2", {"a9", "b1"}},
        {"user_id=eq.u2", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ids(get(QStringLiteral("order=id.asc.nullslast&") + c.query)), c.want) << c.query;
        expectSameAsSorted(c.query);
    }
    EXPECT_EQ(ids(get("order=id.asc&select=id,name&user_id=eq.u2", "u2")), QStringList({"a5", "c2", "zz"}));
    expectSameAsSorted("select=id,name&limit=3", "u2");
    // The Range header is tried with and without its unit, closed and open-ended, and beside a
    // limit and a filter; the paged read must cut the same rows.
    expectSameAsSorted("limit=3", "u1", "items=2-4");
    expectSameAsSorted("id=gt.b", "u1", "1-");
}

TEST_F(DevRestPagingTest, PagesFollowWritesAndRemovals) {
    const Caller service{"service_role", {}};
    auto idIs = [](const char* id) {
        dev::Condition c;
        c.column = "id";
        c.op = "eq";
        c.value = id;
        return std::vector<dev::Condition>{c};
    };
    // These writes go straight to the store. a10 leaves u1 and comes back under u2, so it must
    // vanish from one owner's page and appear in the other's; b1 changes but keeps its place; a3
    // must slot in between a2 and a9.
    store->remove("clients", service, idIs("a10"));
    store->update("clients", service, idIs("b1"), Json{{"name", "renamed"}});
    store->insert("clients", service, Json{{"id", "a10"}, {"user_id", "u2"}, {"name", "again"}});
    add("a3", "u1");
    EXPECT_EQ(ids(get("order=id.asc&id=gt.a&limit=4")), QStringList({"a1", "a2", "a3", "a9"}));
    EXPECT_EQ(ids(get("order=id.asc&id=gt.a&limit=4", "u2")), QStringList({"a10", "a5", "c2", "zz"}));
    // a3 was the last row written, so its updated_at is the latest of all and a gte filter on it
    // leaves a3 alone.
    const Json a3 = Json::parse(get("id=eq.a3").body.toStdString()).at(0);
    const QString sinceSecond = "updated_at=gte." + QString::fromStdString(a3["updated_at"].get<std::string>());
    EXPECT_EQ(ids(get("order=id.asc&" + sinceSecond)), QStringList({"a3"}));
    for (const QString& q : {QString("limit=20"), QString("id=gt.a2&limit=3"), QString(sinceSecond)}) {
        expectSameAsSorted(q);
        expectSameAsSorted(q, "u2");
    }
}

TEST_F(DevRestPagingTest, IdsThatDoNotSortAsTextStillSortAsBefore) {
    // A time sorts as an instant, a number before texts: such a table is sorted whole.
    add("2024-01-01T10:00:00+02:00", "u1");
    add("2024-01-01T09:00:00Z", "u1");
    store->insert("clients", Caller{"service_role", {}}, Json{{"id", 7}, {"user_id", "u1"}});
    // 10:00+02:00 is 08:00Z, an hour before 09:00Z, so it comes first as an instant. Compared as
    // text, "T09" would precede "T10" and the two would change places.
    EXPECT_EQ(ids(get("order=id.asc&limit=3")),
              QStringList({"2024-01-01T10:00:00+02:00", "2024-01-01T09:00:00Z", "B2"}));
    // Two times and u1's ten text ids fill positions 0 to 11, so mid(11) starts at the last text
    // and the number follows at 12.
    EXPECT_EQ(ids(get("order=id.asc")).mid(11), QStringList({"\xc3\xa9t\xc3\xa9", "7"})) << "a number after the texts";
    for (const char* q : {"limit=30", "id=gt.a1&limit=3", "id=in.(a1,7,c1)"}) expectSameAsSorted(q);
    dev::Condition odd;
    odd.column = "id";
    odd.op = "in";
    odd.list = QStringList{"7", "2024-01-01T10:00:00+02:00", "2024-01-01T09:00:00Z"};
    // Removing three rows shows that the text "7" in the list also matches the numeric id. With
    // all the odd ids gone, plain text order must hold again.
    EXPECT_EQ(store->remove("clients", Caller{"service_role", {}}, {odd}).size(), 3u);
    EXPECT_EQ(ids(get("order=id.asc&limit=3")), QStringList({"B2", "a1", "a10"})) << "text order again";
    expectSameAsSorted("limit=30");
}

}  // namespace
}  // namespace qw::testing
