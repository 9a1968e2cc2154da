// The shop status: how rows and cached copies read, what a save and a status
// change write, and the cache as the fallback when the backend cannot be read.
#include "tv_fixture.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

using test::await;
using test::failureOf;
using test::Lists;
using test::waitUntil;

class ShopStatusTest : public test::TvTest {
protected:
    // Counts the rows of every user. COUNT(*) yields one row even for an empty table, so reading
    // cell 0, 0 is valid.
    qint64 cacheRows() {
        return db().selectBlocking(QStringLiteral("SELECT COUNT(*) FROM shop_status_cache")).at(0, 0).toInteger();
    }
};

TEST(ShopStatusJson, RowsReadWithTheirDefaults) {
    struct Case {
        const char* what;
        Json row;
        ShopStatusType status;
        qint64 minutes;
        bool mondayOpen;
        bool saturdayOpen;
        QString zone;
    };
    // A status is accepted only as the exact text: "On_Service", the number 2 and a missing status
    // all read as open. Minutes must be a number and lose their fraction, so 29.9 gives 29, while
    // the text "30" gives 0.
    const std::vector<Case> cases = {
        {"empty hours", Json{{"status", "closed"}, {"business_hours", Json::object()}}, ShopStatusType::closed, 0, true,
         false, "Europe/Istanbul"},
        {"fractional minutes",
         Json{{"status", "On_Service"},
              {"business_hours", Json{{"timezone", "UTC"}, {"on_service_minutes_before_close", 29.9}}}},
         ShopStatusType::open, 29, true, false, "UTC"},
        {"text minutes",
         Json{{"status", 2},
              {"business_hours", Json{{"days", Json::object()}, {"on_service_minutes_before_close", "30"}}}},
         ShopStatusType::open, 0, true, false, "Europe/Istanbul"},
        {"a day without is_open",
         Json{{"status", "on_service"},
              {"business_hours",
               Json{{"days", Json{{"monday", Json{{"open", "08:00"}}}, {"saturday", Json{{"is_open", true}}}}}}}},
         ShopStatusType::onService, 0, false, true, "Europe/Istanbul"},
        {"hours not an object", Json{{"business_hours", "{}"}}, ShopStatusType::open, 0, true, false,
         "Europe/Istanbul"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ShopStatus s = shopStatusFromJson(c.row);
        EXPECT_EQ(s.status, c.status);
        EXPECT_EQ(s.businessHours.onServiceMinutesBeforeClose, c.minutes);
        EXPECT_EQ(s.businessHours.timezone, c.zone);
        // Seven days are expected whatever the row holds, because missing days are filled from the
        // defaults: monday open, saturday closed, tuesday from 09:00.
        ASSERT_EQ(s.businessHours.days.size(), 7u);
        // A day that is present but lacks is_open reads as closed. In the fourth case monday has
        // only an opening time, so it is closed although the default monday is open.
        EXPECT_EQ(s.businessHours.day("monday")->isOpen, c.mondayOpen);
        EXPECT_EQ(s.businessHours.day("saturday")->isOpen, c.saturdayOpen);
        EXPECT_EQ(s.businessHours.day("tuesday")->open, QStringLiteral("09:00"));
        EXPECT_FALSE(s.autoMode);
    }
    // The days are written monday to sunday and read back the same.
    const BusinessHours round =
        businessHoursFromJson(businessHoursToJson(shopStatusFromJson(cases[3].row).businessHours));
    // Index 3 means the case "a day without is_open", the one whose days differ from the defaults.
    // A case added before it would shift the index and weaken this check.
    EXPECT_EQ(round.days, shopStatusFromJson(cases[3].row).businessHours.days);
    EXPECT_EQ(round.day("monday")->open, QStringLiteral("08:00"));
}

TEST_F(ShopStatusTest, SavesReadBackAndKeepOneCacheRow) {
    BusinessHours hours = defaultBusinessHours().withZone(QStringLiteral("Europe/Lisbon"));
    // The with-functions return changed copies, so the result has to be assigned back. Sunday is
    // given hours of its own to tell the saved days from the defaults.
    hours = hours.withDays(hours.daysWith(QStringLiteral("sunday"), DayHours{true, "10:00", "14:00"}));
    await(repo->saveShopStatus(true, hours, QStringLiteral("Closed for lunch"), QStringLiteral("+31 6 1234"),
                               QStringLiteral("Back at 3"), ShopStatusType::onService));
    // The second save differs in status and messages, so the read below shows that it replaced the
    // first one and did not add a row beside it.
    await(repo->saveShopStatus(true, hours, QStringLiteral("Closed"), QString(), QString(), ShopStatusType::closed));
    EXPECT_EQ(cacheRows(), 1);
    EXPECT_EQ(rows("shop_status").size(), 1u);

    const std::optional<ShopStatus> read = await(repo->getShopStatus());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->status, ShopStatusType::closed);
    EXPECT_EQ(read->closedMessage, QStringLiteral("Closed"));
    EXPECT_EQ(read->businessHours.timezone, QStringLiteral("Europe/Lisbon"));
    EXPECT_TRUE(read->businessHours.day("sunday")->isOpen);
    EXPECT_TRUE(read->autoMode);
    EXPECT_EQ(cacheRows(), 1);  // the read replaced the saved copy (backend id) without a second row

    // No hours given: sent as "{}", read back as the default hours.
    await(repo->saveShopStatus(false, std::nullopt, QString(), QString(), QString(), ShopStatusType::open));
    EXPECT_TRUE(rows("shop_status").at(0)["business_hours"].empty());
    // Saving without hours does not keep the earlier ones: the open sunday from the first saves is
    // gone again.
    EXPECT_EQ(await(repo->getShopStatus())->businessHours.days, defaultBusinessHours().days);
}

TEST_F(ShopStatusTest, TheCacheAnswersOnlyWhenTheBackendCannot) {
    // The save itself fills the cache. No read happens before the fault, so the copy that answers
    // below can only come from here.
    await(
        repo->saveShopStatus(false, std::nullopt, QStringLiteral("Out"), QString(), QString(), ShopStatusType::closed));
    dev::Fault down;
    down.pathContains = QStringLiteral("/rest/v1/shop_status");
    down.status = 503;
    server->injectFault(down);
    const std::optional<ShopStatus> cached = await(repo->getShopStatus());
    ASSERT_TRUE(cached.has_value());
    EXPECT_EQ(cached->closedMessage, QStringLiteral("Out"));

    // The backend has no row: none, even with a cached copy.
    server->store().remove(QStringLiteral("shop_status"), dev::Caller{QStringLiteral("service_role"), QString()}, {});
    // The fault has to be used up by now: another 503 would bring back the cached "Out". A
    // successful answer without a row is final and does not fall back to the cache, though the
    // cached copy is left in place.
    EXPECT_FALSE(await(repo->getShopStatus()).has_value());
    EXPECT_EQ(cacheRows(), 1);

    // A corrupt cached hours text still gives the other fields.
    db().executeBlocking(QStringLiteral("UPDATE shop_status_cache SET business_hours = '{not json'"));
    // Read straight from the cache, so the backend plays no part in this result.
    const std::optional<ShopStatus> corrupt = await(repo->readShopStatusCache(userId));
    ASSERT_TRUE(corrupt.has_value());
    EXPECT_EQ(corrupt->closedMessage, QStringLiteral("Out"));
    EXPECT_EQ(corrupt->businessHours.days, defaultBusinessHours().days);
}

TEST_F(ShopStatusTest, AStatusChangeKeepsWhatAnotherDeviceSaved) {
    // Device B saves messages and hours; device A, which never loaded the row, changes the status.
    auto other = makeClient();
    await(other->signInWithPassword(QStringLiteral("owner@example.test"), QStringLiteral("secret-pass")));
    FeatureRepo::Deps bDeps = deps();
    // The second repository uses the same dependencies except for the client, which it holds as a
    // plain pointer. other is declared first and so outlives it.
    bDeps.client = other.get();
    const TvRepo b(bDeps);
    BusinessHours hours = defaultBusinessHours().withZone(QStringLiteral("UTC"));
    await(b.saveShopStatus(true, hours, QStringLiteral("Closed today"), QStringLiteral("112"),
                           QStringLiteral("Back soon"), ShopStatusType::open));

    // Only the status is passed, and this device has never read the row. The messages, hours and
    // automatic mode must therefore survive from what is stored on the backend; writing local
    // defaults along with the status would wipe them.
    await(repo->changeShopStatus(ShopStatusType::closed));
    const Json row = rows("shop_status").at(0);
    EXPECT_EQ(row["status"], "closed");
    EXPECT_EQ(row["closed_message"], "Closed today");
    EXPECT_EQ(row["return_message"], "Back soon");
    EXPECT_EQ(row["auto_mode"], true);
    EXPECT_EQ(row["business_hours"]["timezone"], "UTC");
    EXPECT_EQ(rows("shop_status").size(), 1u);

    // Without any row, a change makes one with empty messages.
    server->store().remove(QStringLiteral("shop_status"), dev::Caller{QStringLiteral("service_role"), QString()}, {});
    await(repo->changeShopStatus(ShopStatusType::onService));
    const Json fresh = rows("shop_status").at(0);
    EXPECT_EQ(fresh["status"], "on_service");
    EXPECT_EQ(fresh["closed_message"], "");
    EXPECT_EQ(fresh["auto_mode"], false);

    await(client->signOut());
    // Signed out, a change fails with a message instead of quietly doing nothing, so the caller
    // can tell that the status was not written.
    EXPECT_EQ(failureOf(repo->changeShopStatus(ShopStatusType::open)), QStringLiteral("Not authenticated"));
}

TEST_F(ShopStatusTest, TheStatusStreamFollowsTheRow) {
    Lists<Json> lists(repo->shopStatusStream());
    // The first list must arrive before the change is made. It is empty because no row exists yet,
    // and it proves that the later lists come from following the row.
    ASSERT_TRUE(waitUntil([&] { return !lists.lists.empty(); }));
    EXPECT_TRUE(lists.last().empty());
    await(repo->changeShopStatus(ShopStatusType::closed));
    // Emptiness is tested before element 0 is read, because the latest list may still be the
    // first, empty one. The next wait can leave that test out, as a row exists from here on and is
    // only updated.
    ASSERT_TRUE(waitUntil([&] { return !lists.last().empty() && lists.last()[0]["status"] == "closed"; }));
    await(repo->changeShopStatus(ShopStatusType::open));
    EXPECT_TRUE(waitUntil([&] { return lists.last()[0]["status"] == "open"; }));
}

}  // namespace
}  // namespace qw
