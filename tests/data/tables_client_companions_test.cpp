// The partial rows of clients and their history: a client map as a new row,
// a stored client with a change map, the record-number copy, a history entry
// map, and the stored search key of a name.
#include "core/job.h"
#include "core/timestamps.h"
#include "data/tables/client_history_table.h"
#include "data/tables/clients_table.h"

#include <functional>
#include <gtest/gtest.h>

namespace qw::test {
namespace {

// A stored client on which the change tests lay their change maps. Its fields are filled with
// values that differ from the fallbacks, such as 4 jobs, record number 7 and a synced flag of
// true, so a value that was kept can be told from one that was reset or left absent.
ClientsTableData storedClient() {
    ClientsTableData r;
    r.id = "c1";
    r.userId = "u1";
    r.name = "Ann Lee";
    r.email = "ann@example.test";
    r.phone = "555 0100";
    r.countryCode = "GB";
    r.extraPhones = R"([{"phone":"555 0199","country_code":null}])";
    r.company = "Lee Locks";
    r.notes = "side door";
    r.totalJobs = 4;
    r.totalRevenue = 120.5;
    r.userEmail = "owner@example.test";
    r.searchName = "ann_lee";
    r.createdAt = "2025-01-01T00:00:00.000Z";
    r.updatedAt = "2025-03-02T09:00:00.000Z";
    r.localUpdatedAt = "2025-03-02T09:00:00.000Z";
    r.isSynced = true;
    r.recordNo = 7;
    return r;
}

// Stops the clock at noon UTC on 1 April 2025, so that localUpdatedAt can be compared with an
// exact text. The override is static and outlives a test object, so TearDown must clear it or
// later tests in the same process would run on the frozen time.
class ClientCompanionsTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setNowForTesting(Instant::utc(2025, 4, 1, 12)); }
    void TearDown() override { Clock::setNowForTesting(std::nullopt); }
};

TEST(SearchName, LowerCasedRunsOfBlanksOneUnderscoreNothingTrimmed) {
    // In the third pair the tab, blank and line feed form one run and give one underscore, and the
    // blank at the end gives another. The fourth pair shows that letters outside ASCII are
    // lower-cased as well.
    const std::pair<const char*, const char*> cases[] = {
        {"Ann  Lee", "ann_lee"}, {" Ann", "_ann"}, {"Ann\t \nLee ", "ann_lee_"}, {"ÇAĞLA Öz", "çağla_öz"}, {"", ""},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(searchNameOf(QString::fromUtf8(name)), QString::fromUtf8(expected));
    }
}

TEST_F(ClientCompanionsTest, FromMap) {
    using C = ClientsTableCompanion;
    // A JSON text and the check for the companion built from it. The text also serves as the
    // trace, so a failure shows which map caused it.
    struct Case {
        const char* map;
        std::function<void(const C&)> check;
    };
    // A null search_name counts as missing, so " Ann" gives "_ann". In the list of three phones, "
    // 1 " is trimmed to "1", the second "1" is dropped as a repeat and the empty one is dropped as
    // well, which leaves one entry.
    const Case cases[] = {
        {R"({"id": "c9"})",
         [](const C& c) {
             // Missing keys: empty owner and name, null texts, zero totals, derived search key.
             EXPECT_EQ(c.id, Value<QString>("c9"));
             EXPECT_EQ(c.userId, Value<QString>(""));
             EXPECT_EQ(c.name, Value<QString>(""));
             EXPECT_TRUE(c.email.isNull());
             EXPECT_TRUE(c.createdAt.isNull());
             EXPECT_TRUE(c.extraPhones.isNull());
             EXPECT_EQ(c.totalJobs, Value<qint64>(0));
             EXPECT_EQ(c.totalRevenue, Value<double>(0.0));
             EXPECT_EQ(c.searchName, Value<QString>(""));
             // Absent is not the same as null: createdAt above is present and holds null, while an
             // absent column is left out of the written columns altogether.
             EXPECT_EQ(c.deletedAt, Value<QString>::absent());
             EXPECT_EQ(c.recordNo, Value<qint64>::absent());
             // Taken from the stopped clock, as the map gives no such stamp.
             EXPECT_EQ(c.localUpdatedAt, Value<QString>("2025-04-01T12:00:00.000Z"));
             EXPECT_EQ(c.isSynced, Value<bool>(true));
         }},
        {R"({"id": "c9", "name": "Ann  Lee", "user_id": null, "email": "a@b.c", "total_jobs": 3.9,
             "total_revenue": 7, "created_at": "2025-02-01T00:00:00.000Z"})",
         [](const C& c) {
             EXPECT_EQ(c.searchName, Value<QString>("ann_lee"));
             EXPECT_EQ(c.userId, Value<QString>(""));
             EXPECT_EQ(c.email, Value<QString>("a@b.c"));
             // The fraction is cut off, not rounded: 3.9 gives 3.
             EXPECT_EQ(c.totalJobs, Value<qint64>(3));
             EXPECT_EQ(c.totalRevenue, Value<double>(7.0));
             EXPECT_EQ(c.createdAt, Value<QString>("2025-02-01T00:00:00.000Z"));
         }},
        // A given search key is kept as it is.
        {R"({"id": "c9", "name": "Ann", "search_name": "custom"})",
         [](const C& c) { EXPECT_EQ(c.searchName, Value<QString>("custom")); }},
        {R"({"id": "c9", "name": " Ann", "search_name": null})",
         [](const C& c) { EXPECT_EQ(c.searchName, Value<QString>("_ann")); }},
        // Extra phones: cleaned JSON text, null when no number remains.
        {R"({"id": "c9", "extra_phones": [{"phone": " 1 ", "country_code": "DE"}, {"phone": "1"}, {"phone": ""}]})",
         [](const C& c) { EXPECT_EQ(c.extraPhones, Value<QString>(R"([{"phone":"1","country_code":"DE"}])")); }},
        {R"({"id": "c9", "extra_phones": [{"phone": "  "}]})", [](const C& c) { EXPECT_TRUE(c.extraPhones.isNull()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map);
        // The second argument becomes isSynced, which is why the first case expects true.
        c.check(C::fromMap(Json::parse(c.map), true));
    }
    // A number written as text is refused and not converted, even when its digits are valid.
    EXPECT_THROW(C::fromMap(Json::parse(R"({"id": "c9", "total_jobs": "3"})"), false), TypeError);
}

TEST_F(ClientCompanionsTest, FromRowWithChanges) {
    using C = ClientsTableCompanion;
    const ClientsTableData row = storedClient();
    struct Case {
        const char* changes;
        std::function<void(const C&)> check;
    };
    // For extra_phones the three inputs differ: a missing key keeps the row's list, while null and
    // an empty list both clear the column.
    const Case cases[] = {
        {"{}",
         [&](const C& c) {
             // Nothing changed: the row's values; the search key derived again.
             EXPECT_EQ(c.name, Value<QString>("Ann Lee"));
             // The stored text is passed on unchanged, including its null country code.
             EXPECT_EQ(c.extraPhones, Value<QString>(row.extraPhones));
             EXPECT_EQ(c.totalJobs, Value<qint64>(4));
             EXPECT_EQ(c.updatedAt, Value<QString>(row.updatedAt));
             EXPECT_EQ(c.createdAt, Value<QString>(row.createdAt));
             EXPECT_EQ(c.userEmail, Value<QString>(row.userEmail));
             // The row holds number 7, but it is not carried over. The number is added through
             // withRecordNo, tested further down.
             EXPECT_EQ(c.recordNo, Value<qint64>::absent());
             EXPECT_EQ(c.deletedAt, Value<QString>::absent());
             // Comes from the argument of the call and not from the row, which was synced. The
             // local stamp below likewise moves from March to the stopped clock.
             EXPECT_EQ(c.isSynced, Value<bool>(false));
             EXPECT_EQ(c.localUpdatedAt, Value<QString>("2025-04-01T12:00:00.000Z"));
         }},
        // A null name or stamp keeps the row's; a null text clears the column.
        {R"({"name": null, "updated_at": null, "email": null, "notes": null})",
         [&](const C& c) {
             EXPECT_EQ(c.name, Value<QString>("Ann Lee"));
             EXPECT_EQ(c.updatedAt, Value<QString>(row.updatedAt));
             EXPECT_TRUE(c.email.isNull());
             EXPECT_TRUE(c.notes.isNull());
             EXPECT_EQ(c.company, Value<QString>("Lee Locks"));
         }},
        // The search key follows the new name whatever the map says.
        {R"({"name": "Bob  Ray", "search_name": "stale", "updated_at": "2025-04-01T12:00:00.000Z"})",
         [](const C& c) {
             EXPECT_EQ(c.name, Value<QString>("Bob  Ray"));
             // Unlike fromMap, which keeps a given key such as "custom", this path ignores "stale"
             // and derives the key from the new name.
             EXPECT_EQ(c.searchName, Value<QString>("bob_ray"));
             EXPECT_EQ(c.updatedAt, Value<QString>("2025-04-01T12:00:00.000Z"));
         }},
        // Owner, creator and creation time never come from the change map.
        {R"({"user_id": "u2", "user_email": "x@y.z", "created_at": "2020-01-01T00:00:00.000Z"})",
         [&](const C& c) {
             EXPECT_EQ(c.userId, Value<QString>("u1"));
             EXPECT_EQ(c.userEmail, Value<QString>(row.userEmail));
             EXPECT_EQ(c.createdAt, Value<QString>(row.createdAt));
         }},
        {R"({"extra_phones": null})", [](const C& c) { EXPECT_TRUE(c.extraPhones.isNull()); }},
        {R"({"extra_phones": []})", [](const C& c) { EXPECT_TRUE(c.extraPhones.isNull()); }},
        {R"({"extra_phones": [{"phone": "2", "country_code": "FR"}]})",
         [](const C& c) { EXPECT_EQ(c.extraPhones, Value<QString>(R"([{"phone":"2","country_code":"FR"}])")); }},
        {R"({"total_jobs": 2.7, "total_revenue": 0})",
         [](const C& c) {
             EXPECT_EQ(c.totalJobs, Value<qint64>(2));
             // Zero is a value and not a gap, so the stored 120.5 must not come back.
             EXPECT_EQ(c.totalRevenue, Value<double>(0.0));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.changes);
        c.check(C::fromRowWithChanges(row, Json::parse(c.changes), false));
    }
    // A null total is an error, whereas a null name keeps the row's and a null text clears its
    // column.
    EXPECT_THROW(C::fromRowWithChanges(row, Json::parse(R"({"total_revenue": null})"), false), TypeError);
}

TEST_F(ClientCompanionsTest, WithRecordNoChangesOnlyTheNumber) {
    // An empty change map gives a base without a record number. The size check below needs that,
    // since setting the number must add exactly one column.
    const ClientsTableCompanion base = ClientsTableCompanion::fromRowWithChanges(storedClient(), Json::object(), true);
    const ClientsTableCompanion numbered = ClientsTableCompanion::withRecordNo(base, 12);
    EXPECT_EQ(numbered.recordNo, Value<qint64>(12));
    EXPECT_EQ(numbered.toColumns().size(), base.toColumns().size() + 1);
    // Together with the size check this shows that the copy holds the base's columns with equal
    // values, plus the number and nothing else.
    for (const auto& [column, value] : base.toColumns())
        EXPECT_EQ(numbered.toColumns().value(column), value) << column.toStdString();
}

TEST_F(ClientCompanionsTest, HistoryEntryFromMap) {
    using H = ClientHistoryTableCompanion;
    struct Case {
        const char* map;
        std::function<void(const H&)> check;
    };
    // details ends up as text: an object is written as compact JSON, a text is taken as it is, and
    // a list gives null.
    const Case cases[] = {
        {R"({"id": "h1"})",
         [](const H& h) {
             EXPECT_EQ(h.clientId, Value<QString>(""));
             EXPECT_EQ(h.userId, Value<QString>(""));
             // An entry without a type counts as "updated"; note, details and createdAt stay null
             // instead of becoming empty texts.
             EXPECT_EQ(h.type, Value<QString>("updated"));
             EXPECT_TRUE(h.note.isNull());
             EXPECT_TRUE(h.details.isNull());
             EXPECT_TRUE(h.createdAt.isNull());
             EXPECT_EQ(h.isSynced, Value<bool>(false));
         }},
        {R"({"id": "h1", "client_id": "c1", "type": "created", "details": {"name": "Ann"}, "note": "n"})",
         [](const H& h) {
             EXPECT_EQ(h.type, Value<QString>("created"));
             EXPECT_EQ(h.details, Value<QString>(R"({"name":"Ann"})"));
             EXPECT_EQ(h.note, Value<QString>("n"));
         }},
        {R"({"id": "h1", "details": "{\"k\":1}"})",
         [](const H& h) { EXPECT_EQ(h.details, Value<QString>(R"({"k":1})")); }},
        {R"({"id": "h1", "details": [1, 2]})", [](const H& h) { EXPECT_TRUE(h.details.isNull()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map);
        c.check(H::fromMap(Json::parse(c.map), false));
    }
}

}  // namespace
}  // namespace qw::test
