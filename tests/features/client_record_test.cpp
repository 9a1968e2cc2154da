// The client model: a stored row read with its null rules, the client map's
// keys and value kinds, the phone list, the avatar's letters and colour, and
// the preparation of the phone keys of a change map.
#include "features/records/client.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

// The smallest row the tests start from: id, owner and name are set and the other columns keep
// their defaults, so a test assigns just the columns it is about.
ClientsTableData bareRow() {
    ClientsTableData r;
    r.id = "c1";
    r.userId = "u1";
    r.name = "Ann";
    return r;
}

class ClientRecordTest : public ::testing::Test {
protected:
    // The clock is pinned to noon UTC on 1 April 2025 because a creation time that cannot be read
    // becomes the current time, and the tests compare that with an exact text. TearDown lifts the
    // pin so that later tests in the process see real time again.
    void SetUp() override { Clock::setNowForTesting(Instant::utc(2025, 4, 1, 12)); }
    void TearDown() override { Clock::setNowForTesting(std::nullopt); }
};

TEST_F(ClientRecordTest, MapOfARowWithNullsHasTheKeysInOrderAndEmptyTexts) {
    const Json m = Client::fromRow(bareRow()).toMap();
    // Keys are gathered in iteration order and compared as a list, so their order counts too. This
    // needs a Json type that keeps insertion order; sorted keys would put address first.
    std::vector<std::string> keys;
    for (auto it = m.begin(); it != m.end(); ++it) keys.push_back(it.key());
    const std::vector<std::string> expected = {
        "id",         "user_id",       "name",       "email",       "phone",      "country_code",    "extra_phones",
        "company",    "address",       "city",       "state",       "zip_code",   "notes",           "tax_number",
        "total_jobs", "total_revenue", "user_email", "search_name", "created_at", "last_contact_at", "updated_at"};
    EXPECT_EQ(keys, expected);
    for (const char* k : {"email", "phone", "company", "notes", "user_email", "search_name"}) EXPECT_EQ(m[k], "") << k;
    EXPECT_TRUE(m["extra_phones"].is_null());
    EXPECT_TRUE(m["updated_at"].is_null());
    EXPECT_TRUE(m["last_contact_at"].is_null());
    // A missing creation time reads as now.
    EXPECT_EQ(m["created_at"], "2025-04-01T12:00:00.000Z");
    // The kinds survive the text form: 0 stays whole, 0.0 stays real.
    EXPECT_EQ(m["total_jobs"].dump(), "0");
    EXPECT_EQ(m["total_revenue"].dump(), "0.0");
}

TEST_F(ClientRecordTest, RowValuesReachTheMap) {
    ClientsTableData r = bareRow();
    r.extraPhones = R"([{"phone":"2","country_code":"DE"},{"phone":"3"}])";
    r.totalJobs = 3;
    r.totalRevenue = 12.5;
    // An unparsable creation time is treated like an absent one and reads as the pinned now, while
    // the empty last contact time below becomes null instead.
    r.createdAt = "not a date";
    r.updatedAt = "2025-03-01T10:00:00.000Z";
    r.lastContactAt = "";
    r.recordNo = 9;
    const Client c = Client::fromRow(r);
    EXPECT_EQ(c.recordNo, 9);
    const Json m = c.toMap();
    EXPECT_EQ(m["extra_phones"],
              Json::parse(R"([{"phone":"2","country_code":"DE"},{"phone":"3","country_code":null}])"));
    EXPECT_EQ(m["total_jobs"], 3);
    EXPECT_EQ(m["total_revenue"], 12.5);
    EXPECT_EQ(m["created_at"], "2025-04-01T12:00:00.000Z");
    EXPECT_EQ(m["updated_at"], "2025-03-01T10:00:00.000Z");
    EXPECT_TRUE(m["last_contact_at"].is_null());
    // The record number reaches the Client object but is left out of the map.
    EXPECT_FALSE(m.contains("record_no"));
}

TEST(ClientPhones, AllPhonesTrimsDropsEmptiesAndKeepsEachTextOnce) {
    struct Case {
        const char* name;
        QString phone;
        QList<ExtraPhone> extra;
        QStringList expected;
    };
    // In the first case the main number trims to "555 0100", which swallows the first extra and
    // also the one with country GB: the text alone decides what is a duplicate. The main number
    // leads and the extras follow in their own order.
    const Case cases[] = {
        {"blanks around the main number; inner blanks make another text",
         " 555 0100 ",
         {{"555 0100", ""}, {"5550100", ""}, {"555 0100", "GB"}},
         {"555 0100", "5550100"}},
        {"no main number", "", {{"1", ""}, {"2", ""}}, {"1", "2"}},
        {"nothing at all", "   ", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Client client;
        client.phone = c.phone;
        client.extraPhones = c.extra;
        EXPECT_EQ(client.allPhones(), c.expected);
    }
}

TEST(ClientAvatar, InitialsOf) {
    // With several words the first letters of the first two count, so "smith" adds nothing. The
    // emoji is one character here although it takes two UTF-16 units in a QString; cutting after
    // one unit would split it.
    const std::pair<const char*, const char*> cases[] = {
        {"ann lee", "AL"},   {"  ann   lee  smith", "AL"},
        {"ann", "A"},        {"", "?"},
        {"çiğdem öz", "ÇÖ"}, {"😀 smile", "😀S"},
        {"x", "X"},          {" ann", " "},  // one word: the first character as passed in
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(initialsOf(QString::fromUtf8(name)), QString::fromUtf8(expected));
    }
}

TEST(ClientAvatar, ColourIsStableAcrossRunsAndSpreadOverThePalette) {
    // An empty name has its own fixed colour.
    EXPECT_EQ(avatarColorFor(QString()), QColor("#2563EB"));
    // Fixed values: a hash seeded per process would change them between runs.
    const std::pair<const char*, const char*> cases[] = {
        {"Ann Lee", "#059669"}, {"Zeynep Kaya", "#06B6D4"}, {"a", "#10B981"}, {"Quillworth Locksmiths Ltd", "#D97706"}};
    for (const auto& [name, colour] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(avatarColorFor(QString::fromUtf8(name)), QColor(colour));
    }
}

TEST(ClientPhones, NormalizeClientPhones) {
    struct Case {
        const char* name;
        const char* map;
        // Inserts and updates differ in two ways. An insert promotes an extra number even without
        // a phone key and drops an empty list; an update promotes only when a phone key is present
        // and blank, and writes null for an empty list so that the stored one is cleared.
        bool forInsert;
        const char* expected;
    };
    // In the first case phone is blank, so "1" becomes the main number and its DE becomes
    // country_code, leaving "2" with an explicit null country. The list may also arrive as JSON
    // text: there " 1 " and "1" trim to the same number and one entry remains.
    const Case cases[] = {
        {"insert: the first extra number moves up with its country",
         R"({"phone": "", "extra_phones": [{"phone": "1", "country_code": "DE"}, {"phone": "2"}]})", true,
         R"({"phone": "1", "extra_phones": [{"phone": "2", "country_code": null}], "country_code": "DE"})"},
        {"insert without a phone key promotes too", R"({"extra_phones": [{"phone": "1"}]})", true,
         R"({"phone": "1", "country_code": null})"},
        {"insert: only blank extras drop the key", R"({"phone": "9", "extra_phones": [{"phone": " "}]})", true,
         R"({"phone": "9"})"},
        {"update: an empty list clears the stored one", R"({"phone": "9", "extra_phones": []})", false,
         R"({"phone": "9", "extra_phones": null})"},
        {"update without a phone key promotes nothing", R"({"extra_phones": [{"phone": "1"}]})", false,
         R"({"extra_phones": [{"phone": "1", "country_code": null}]})"},
        {"update with a blank phone key promotes", R"({"phone": " ", "extra_phones": [{"phone": "1"}]})", false,
         R"({"phone": "1", "extra_phones": null, "country_code": null})"},
        {"a main number stays; the list is cleaned",
         R"({"phone": "9", "extra_phones": "[{\"phone\": \" 1 \"}, {\"phone\": \"1\"}]"})", true,
         R"({"phone": "9", "extra_phones": [{"phone": "1", "country_code": null}]})"},
        {"no extra_phones key: nothing changes", R"({"phone": ""})", true, R"({"phone": ""})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json map = Json::parse(c.map);
        normalizeClientPhones(map, c.forInsert);
        EXPECT_EQ(map, Json::parse(c.expected)) << map.dump();
    }
}

}  // namespace
}  // namespace qw
