// REST reads through the client against the stand-in: every filter kind,
// order, ranges, counts, single and maybe-single.
#include "backend_fixture.h"

#include "backend/supabase_call.h"

#include <functional>
#include <set>

namespace qw::testing {
namespace {

// Reads go through a signed-in client, and the rows that come back are checked against known data.
// SetUp signs up one user and inserts four clients; the tests only read them, so every expected id
// follows from the values seeded there, and changing one means rechecking the tables. Filters and
// ordering are table-driven: a lambda adds its part to a builder, the loop sends it and compares
// ids. Refused queries arrive as RestError exceptions, whose code and HTTP status are checked.
class RestQueryTest : public BackendFixture {
protected:
    void SetUp() override {
        BackendFixture::SetUp();
        userId = signUp(*client, "filters@example.com");
        // The expected results lean on details of these values. As text the totals would sort 10,
        // 100, 25.5, 7 instead of 7, 10, 25.5, 100; two notes and one due are null; one name holds
        // a comma; and the due of c3, 12:00 at +02:00, is 10:00 UTC.
        Json rows = Json::array();
        // name, total (number), status, notes (nullable), paid (bool), due (time)
        rows.push_back(Json{{"id", "c1"},
                            {"name", "Alpha Locks"},
                            {"total", 10},
                            {"status", "DONE"},
                            {"notes", "vip"},
                            {"paid", true},
                            {"due", "2024-01-01T10:00:00Z"}});
        rows.push_back(Json{{"id", "c2"},
                            {"name", "beta keys"},
                            {"total", 25.5},
                            {"status", "ACTIVE"},
                            {"notes", nullptr},
                            {"paid", false},
                            {"due", "2024-01-02T00:00:00.5+00:00"}});
        rows.push_back(Json{{"id", "c3"},
                            {"name", "Gamma, Ltd"},
                            {"total", 7},
                            {"status", "PENDING"},
                            {"notes", "call (after 5)"},
                            {"paid", false},
                            {"due", "2024-01-03T12:00:00+02:00"}});
        rows.push_back(Json{{"id", "c4"},
                            {"name", "delta"},
                            {"total", 100},
                            {"status", "CANCEL"},
                            {"notes", nullptr},
                            {"paid", true},
                            {"due", nullptr}});
        run(client->from("clients").insert(rows).execute());
    }

    // Collapses the rows into a set, so their order is not compared and a row returned twice would
    // go unnoticed. Each row needs a string id, so queries checked this way must select that
    // column.
    std::set<std::string> ids(const Json& rows) {
        std::set<std::string> out;
        for (const Json& r : rows) out.insert(r["id"].get<std::string>());
        return out;
    }

    QString userId;
};

struct FilterCase {
    const char* name;
    std::function<void(QueryBuilder&)> apply;
    std::set<std::string> expected;
};

TEST_F(RestQueryTest, EveryFilterKindSelectsTheRightRows) {
    // Comparisons must follow the column's type. As text, "10", "25.5" and "100" all sort below
    // "9", so gt 9 would find nothing. For instants, c2 is half a second past midnight and passes
    // gt, while c3 equals 10:00 UTC and passes lte although its text reads 12:00. A null matches
    // neither neq nor an ordering filter, which is why neq "vip" leaves only c3.
    const std::vector<FilterCase> cases = {
        {"eq text", [](QueryBuilder& q) { q.eq("status", "DONE"); }, {"c1"}},
        {"eq number", [](QueryBuilder& q) { q.eq("total", 25.5); }, {"c2"}},
        {"eq bool", [](QueryBuilder& q) { q.eq("paid", true); }, {"c1", "c4"}},
        {"neq skips nulls too", [](QueryBuilder& q) { q.neq("notes", "vip"); }, {"c3"}},
        {"gt numeric not textual", [](QueryBuilder& q) { q.gt("total", 9); }, {"c1", "c2", "c4"}},
        {"gte", [](QueryBuilder& q) { q.gte("total", 25.5); }, {"c2", "c4"}},
        {"lt", [](QueryBuilder& q) { q.lt("total", 10); }, {"c3"}},
        {"lte", [](QueryBuilder& q) { q.lte("total", 10); }, {"c1", "c3"}},
        {"gt on instants across zones", [](QueryBuilder& q) { q.gt("due", "2024-01-02T00:00:00Z"); }, {"c2", "c3"}},
        {"lte on instants", [](QueryBuilder& q) { q.lte("due", "2024-01-03T10:00:00Z"); }, {"c1", "c2", "c3"}},
        {"like is case-sensitive", [](QueryBuilder& q) { q.like("name", "%a%"); }, {"c1", "c2", "c3", "c4"}},
        {"like with star", [](QueryBuilder& q) { q.like("name", "*Lock*"); }, {"c1"}},
        {"like underscore", [](QueryBuilder& q) { q.like("name", "delt_"); }, {"c4"}},
        {"like misses other case", [](QueryBuilder& q) { q.like("name", "BETA%"); }, {}},
        {"ilike ignores case", [](QueryBuilder& q) { q.ilike("name", "BETA%"); }, {"c2"}},
        {"is null", [](QueryBuilder& q) { q.is("notes", nullptr); }, {"c2", "c4"}},
        {"is true", [](QueryBuilder& q) { q.is("paid", true); }, {"c1", "c4"}},
        {"is false", [](QueryBuilder& q) { q.is("paid", false); }, {"c2", "c3"}},
        {"in with quoting",
         [](QueryBuilder& q) {
             // The comma belongs to the name. Sent unquoted it would split the value into two list
             // entries, and only c4 would match.
             q.in("name", {"Gamma, Ltd", "delta"});
         },
         {"c3", "c4"}},
        {"in numbers",
         [](QueryBuilder& q) {
             q.in("total", {7, 100});
         },
         {"c3", "c4"}},
        {"in empty list", [](QueryBuilder& q) { q.in("status", {}); }, {}},
        {"not is null", [](QueryBuilder& q) { q.not_("notes", "is", nullptr); }, {"c1", "c3"}},
        {"not eq", [](QueryBuilder& q) { q.not_("status", "eq", "DONE"); }, {"c2", "c3", "c4"}},
        {"not in",
         [](QueryBuilder& q) {
             // not_ takes the operator as text and the list as one JSON array. Dropping DONE and
             // ACTIVE removes c1 and c2.
             q.not_("status", "in", Json::array({"DONE", "ACTIVE"}));
         },
         {"c3", "c4"}},
        {"value with parentheses", [](QueryBuilder& q) { q.eq("notes", "call (after 5)"); }, {"c3"}},
        {"or tree", [](QueryBuilder& q) { q.or_("status.eq.DONE,total.gt.50"); }, {"c1", "c4"}},
        {"nested and in or",
         [](QueryBuilder& q) { q.or_("and(paid.is.false,total.lt.10),status.eq.CANCEL"); },
         {"c3", "c4"}},
        {"filters combine with and", [](QueryBuilder& q) { q.eq("paid", false).gt("total", 10); }, {"c2"}},
    };
    for (const auto& c : cases) {
        // A new builder for each case keeps filters from piling up. Only id is selected, so
        // filters must also work on columns that the answer leaves out.
        QueryBuilder q = client->from("clients").select("id");
        c.apply(q);
        const Json rows = run(q.execute());
        // Checked first because ids() expects to walk a list of row objects; a failure here ends
        // the whole test, not just this case.
        ASSERT_TRUE(rows.is_array()) << c.name;
        EXPECT_EQ(ids(rows), c.expected) << c.name << " sent " << q.queryString().toStdString();
    }
}

TEST_F(RestQueryTest, OrderNullsLimitOffsetAndCount) {
    struct Case {
        const char* name;
        std::function<void(QueryBuilder&)> apply;
        std::vector<std::string> expected;
    };
    // Nulls count as larger than any value unless the third argument of order() puts them first.
    // With notes ascending and nulls first, c2 and c4 tie on null and total decides (25.5 before
    // 100), then "call (after 5)" precedes "vip". range(1, 2) counts from zero and includes both
    // ends, giving the second and third rows of c3, c1, c2, c4.
    const std::vector<Case> cases = {
        {"asc", [](QueryBuilder& q) { q.order("total"); }, {"c3", "c1", "c2", "c4"}},
        {"desc", [](QueryBuilder& q) { q.order("total", false); }, {"c4", "c2", "c1", "c3"}},
        {"asc puts nulls last", [](QueryBuilder& q) { q.order("due"); }, {"c1", "c2", "c3", "c4"}},
        {"desc puts nulls first", [](QueryBuilder& q) { q.order("due", false); }, {"c4", "c3", "c2", "c1"}},
        {"nulls first on asc",
         [](QueryBuilder& q) { q.order("notes", true, true).order("total"); },
         {"c2", "c4", "c3", "c1"}},
        {"second key breaks ties",
         [](QueryBuilder& q) { q.order("paid", false).order("total", false); },
         {"c4", "c1", "c2", "c3"}},
        {"limit", [](QueryBuilder& q) { q.order("total").limit(2); }, {"c3", "c1"}},
        {"range is inclusive", [](QueryBuilder& q) { q.order("total").range(1, 2); }, {"c1", "c2"}},
        {"offset past the end", [](QueryBuilder& q) { q.order("total").offset(10); }, {}},
    };
    for (const auto& c : cases) {
        QueryBuilder q = client->from("clients").select("id");
        c.apply(q);
        const Json rows = run(q.execute());
        // A vector, not ids(), because the sequence itself is under test.
        std::vector<std::string> got;
        for (const Json& r : rows) got.push_back(r["id"].get<std::string>());
        EXPECT_EQ(got, c.expected) << c.name;
    }
    // The count covers all rows that match the filter, not the page: c2 and c3 are unpaid, so
    // limit(1) returns one row while the count stays 2.
    const QueryResult counted =
        run(client->from("clients").select("id").eq("paid", false).limit(1).count().executeWithCount());
    EXPECT_EQ(counted.data.size(), 1u);
    ASSERT_TRUE(counted.count.has_value());
    EXPECT_EQ(*counted.count, 2);
}

TEST_F(RestQueryTest, SelectReturnsOnlyAskedColumnsInOrder) {
    const Json row = run(client->from("clients").select("total, name").eq("id", "c1").single().execute());
    ASSERT_TRUE(row.is_object());
    // Comparing the dumped text also fixes the key order: total comes first as asked, although the
    // rows were inserted with name before it. The space after the comma in the select list must
    // not become part of the column name.
    EXPECT_EQ(row.dump(), R"({"total":10,"name":"Alpha Locks"})");
}

TEST_F(RestQueryTest, SingleAndMaybeSingle) {
    EXPECT_EQ(run(client->from("clients").select().eq("id", "c2").single().execute())["name"], "beta keys");
    // No match is an ordinary result for maybeSingle and gives null, whereas single treats it as
    // an error in the table below.
    EXPECT_TRUE(run(client->from("clients").select().eq("id", "nope").maybeSingle().execute()).is_null());
    EXPECT_EQ(run(client->from("clients").select().eq("id", "c3").maybeSingle().execute())["id"], "c3");

    struct Case {
        const char* name;
        std::function<QueryBuilder()> make;
        int rows;
    };
    // maybeSingle forgives zero rows but not several. Two clients are paid (c1, c4) and two are
    // unpaid (c2, c3), hence the row counts expected in the error details.
    const std::vector<Case> failing = {
        {"single of none", [&] { return client->from("clients").select().eq("id", "nope").single(); }, 0},
        {"single of many", [&] { return client->from("clients").select().eq("paid", true).single(); }, 2},
        {"maybe-single of many", [&] { return client->from("clients").select().eq("paid", false).maybeSingle(); }, 2},
    };
    for (const auto& c : failing) {
        try {
            run(c.make().execute());
            // Reached only if no exception was thrown; it records the failure and lets the
            // remaining cases run.
            ADD_FAILURE() << c.name << " did not fail";
        } catch (const RestError& e) {
            EXPECT_EQ(e.code(), "PGRST116") << c.name;
            EXPECT_EQ(e.httpStatus(), 406) << c.name;
            EXPECT_TRUE(e.details().contains(QString("%1 rows").arg(c.rows))) << c.name;
        }
    }
}

TEST_F(RestQueryTest, MalformedFiltersAndUnknownTablesAreRefused) {
    try {
        // filter() accepts the operator as free text, so an unknown one compiles and is only
        // refused when the query runs.
        run(client->from("clients").select().filter("total", "between", "1").execute());
        ADD_FAILURE() << "an unknown operator was accepted";
    } catch (const RestError& e) {
        EXPECT_EQ(e.code(), "PGRST100");
        EXPECT_EQ(e.httpStatus(), 400);
    }
    try {
        // A missing table must raise an error with its own code and status; an empty list would
        // look like a table without rows.
        run(client->from("no_such_table").select().execute());
        ADD_FAILURE() << "an unknown table answered";
    } catch (const RestError& e) {
        EXPECT_EQ(e.code(), "PGRST205");
        EXPECT_EQ(e.httpStatus(), 404);
    }
}

}  // namespace
}  // namespace qw::testing
