// The access objects of the settings, shop-status and notification caches.
#include "data/engine_support.h"
#include "data/tables/cache_daos.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QThread>

namespace qw {
namespace {

using test::await;

// The watch reads on the worker; wait (bounded) for its result to land.
void waitForReads(const UserSettingsWatch& watch, int reads) {
    // Thirty seconds is a limit, not a delay: the loop ends as soon as the count is reached.
    // Running out of time reports nothing here, so the expectations after the call have to catch
    // it.
    for (QDeadlineTimer left(30000); watch.readCount() < reads && !left.hasExpired();) {
        test::drainEvents();
        QThread::usleep(250);
    }
}

// Shared access to the three cache access objects. rows() and rawSettingsRow() go past them with
// plain SQL, so that a test can set up states an upsert would not leave behind and check the
// stored result without relying on the reads under test.
class CacheDaoTest : public test::EngineTest {
protected:
    SqlResult rows(const QString& sql) { return db().selectBlocking(sql); }
    UserSettingsCacheDao& settings() { return db().dao<UserSettingsCacheDao>(); }
    ShopStatusDao& shop() { return db().dao<ShopStatusDao>(); }
    NotificationPreferencesDao& prefs() { return db().dao<NotificationPreferencesDao>(); }

    // A default SqlValue stores NULL in updated_at. Columns not named in the statement take
    // whatever the table gives them, so a test that depends on one of them has to set it itself.
    void rawSettingsRow(const char* id, const char* user, SqlValue updatedAt) {
        db().insertBlocking(
            QStringLiteral("INSERT INTO user_settings_cache (id, user_id, updated_at) VALUES (?, ?, ?)"),
            {id, user, updatedAt});
    }
};

TEST_F(CacheDaoTest, SettingsUpsertKeepsOneRowPerUserWithTheStoredId) {
    struct Case {
        const char* name;
        std::vector<const char*> storedIds;  // rows of u1 before the upsert, in insert order
        const char* expectedId;
    };
    const std::vector<Case> cases = {
        {"no_stored_row_uses_its_own_id", {}, "new"},
        {"stored_row_gives_its_id", {"old"}, "old"},
        {"several_rows_keep_the_first_id", {"first", "second"}, "first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database. Without this, "old" from the second case would still be
        // stored when the third one expects "first".
        db().executeBlocking(QStringLiteral("DELETE FROM user_settings_cache"));
        // The raw insert can give u1 two rows, which the third case needs in order to show that
        // the upsert brings them down to one.
        for (const char* id : c.storedIds) rawSettingsRow(id, "u1", SqlValue());
        // constData() points into a temporary that ends with this statement, so the pointer must
        // not be kept. The id comes from the case name, for example
        // "stored_row_gives_its_id-other".
        rawSettingsRow(QByteArray(c.name).append("-other").constData(), "u2", SqlValue());

        UserSettingsCacheTableCompanion row;
        row.id = QStringLiteral("new");
        row.userId = QStringLiteral("u1");
        row.currency = QStringLiteral("EUR");
        row.isSynced = false;
        await(settings().upsert(row));

        const SqlResult r =
            rows(QStringLiteral("SELECT id, currency, is_synced FROM user_settings_cache WHERE user_id = 'u1'"));
        // Asserted rather than expected, because the lines below read row 0.
        ASSERT_EQ(r.rowCount(), 1);
        // The id comes from the stored row and the other values from the new one: with "first" and
        // "second" stored, the single row left is "first" and carries EUR.
        EXPECT_EQ(r.value(0, u"id").toText(), QString::fromLatin1(c.expectedId));
        EXPECT_EQ(r.value(0, u"currency").toText(), QStringLiteral("EUR"));
        EXPECT_EQ(r.value(0, u"is_synced").toInteger(), 0);
        // Other users' rows are untouched.
        EXPECT_EQ(rows(QStringLiteral("SELECT id FROM user_settings_cache WHERE user_id = 'u2'")).rowCount(), 1);
    }
}

TEST_F(CacheDaoTest, SettingsUpsertWithoutUserIsRefusedBeforeAnyWrite) {
    rawSettingsRow("keep", "u1", SqlValue());
    UserSettingsCacheTableCompanion row;
    row.id = QStringLiteral("x");
    // The row has an id but no user. The missing user is reported with a different exception than
    // the missing id below.
    EXPECT_THROW(await(settings().upsert(row)), std::invalid_argument);
    // An id is still required for a user with no stored row.
    UserSettingsCacheTableCompanion noId;
    noId.userId = QStringLiteral("u9");
    EXPECT_THROW(await(settings().upsert(noId)), InvalidRowException);
    // Only "keep" is left: neither refused call added a row or removed the stored one.
    EXPECT_EQ(rows(QStringLiteral("SELECT id FROM user_settings_cache")).rowCount(), 1);
}

TEST_F(CacheDaoTest, ReadsTakeTheNewestUpdatedAtAndNullsLast) {
    rawSettingsRow("none", "u1", SqlValue());
    // Checked while the undated row is the only one: a null stamp sorts last but does not hide the
    // row. Once dated rows exist, they win over it.
    EXPECT_EQ(await(settings().getForUser(QStringLiteral("u1")))->id, QStringLiteral("none"));
    rawSettingsRow("old", "u1", "2026-01-01T00:00:00.000Z");
    rawSettingsRow("new", "u1", "2026-03-01T00:00:00.000Z");
    EXPECT_EQ(await(settings().getForUser(QStringLiteral("u1")))->id, QStringLiteral("new"));
    EXPECT_FALSE(await(settings().getForUser(QStringLiteral("nobody"))).has_value());

    const QString shopRow =
        QStringLiteral("INSERT INTO shop_status_cache (id, user_id, status, updated_at) VALUES (?, ?, ?, ?)");
    // The same order of steps for the shop status: first an undated row alone, then two dated
    // ones, of which February must win.
    db().insertBlocking(shopRow, {"s0", "u1", "closed", SqlValue()});
    EXPECT_EQ(await(shop().latestForUser(QStringLiteral("u1")))->id, QStringLiteral("s0"));
    db().insertBlocking(shopRow, {"s1", "u1", "open", "2026-01-01T00:00:00.000Z"});
    db().insertBlocking(shopRow, {"s2", "u1", "on_service", "2026-02-01T00:00:00.000Z"});
    const auto newest = await(shop().latestForUser(QStringLiteral("u1")));
    ASSERT_TRUE(newest.has_value());
    EXPECT_EQ(newest->id, QStringLiteral("s2"));
    EXPECT_EQ(newest->status, QStringLiteral("on_service"));
    EXPECT_FALSE(await(shop().latestForUser(QStringLiteral("u2"))).has_value());
}

TEST_F(CacheDaoTest, ShopStatusUpsertReplacesTheUsersRows) {
    const QString shopRow = QStringLiteral("INSERT INTO shop_status_cache (id, user_id) VALUES (?, ?)");
    // The stored id differs from the one saved below. A replace by primary key alone would leave
    // two rows for u1, so the count of one shows that the old row was removed by its user.
    db().insertBlocking(shopRow, {"backend-id", "u1"});
    db().insertBlocking(shopRow, {"other", "u2"});

    ShopStatusCacheTableCompanion saved;
    saved.id = QStringLiteral("u1");
    saved.userId = QStringLiteral("u1");
    saved.status = QStringLiteral("closed");
    await(shop().replaceForUser(saved));
    SqlResult r = rows(QStringLiteral("SELECT id, status FROM shop_status_cache WHERE user_id = 'u1'"));
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.value(0, u"id").toText(), QStringLiteral("u1"));
    EXPECT_EQ(r.value(0, u"status").toText(), QStringLiteral("closed"));

    // Without a user nothing is deleted; the row replaces by its key.
    ShopStatusCacheTableCompanion byKey;
    byKey.id = QStringLiteral("other");
    byKey.userId = Value<QString>::absent();
    EXPECT_THROW(await(shop().replaceForUser(byKey)), InvalidRowException);  // user_id is required on insert
    // The rows "u1" and "other" are both still there, so the refused call did not remove the row
    // whose id it named.
    EXPECT_EQ(rows(QStringLiteral("SELECT id FROM shop_status_cache")).rowCount(), 2);
}

TEST_F(CacheDaoTest, MarkSyncedChangesOnlyTheNamedRows) {
    const QString pref = QStringLiteral(
        "INSERT INTO notification_preferences_cache (user_id, type, enabled, is_synced) VALUES (?, ?, ?, 0)");
    // The two rows differ in enabled, and low_stock is the disabled one, so the check below can
    // tell that marking leaves that column alone.
    db().insertBlocking(pref, {"u1", "low_stock", false});
    db().insertBlocking(pref, {"u1", "test", true});

    EXPECT_EQ(await(prefs().markSynced(QStringLiteral("u1"), QStringLiteral("low_stock"))), 1);
    // The result is the number of rows changed. A type with no stored row gives 0 and is not
    // created, as the row count of 2 below confirms.
    EXPECT_EQ(await(prefs().markSynced(QStringLiteral("u1"), QStringLiteral("feedback_reply"))), 0);
    const SqlResult r = rows(QStringLiteral(
        "SELECT type, enabled, is_synced FROM notification_preferences_cache WHERE user_id = 'u1' ORDER BY type"));
    ASSERT_EQ(r.rowCount(), 2);
    // ORDER BY type puts low_stock before test, which fixes what rows 0 and 1 are.
    EXPECT_EQ(r.value(0, u"type").toText(), QStringLiteral("low_stock"));
    EXPECT_EQ(r.value(0, u"is_synced").toInteger(), 1);
    EXPECT_EQ(r.value(0, u"enabled").toInteger(), 0);
    EXPECT_EQ(r.value(1, u"is_synced").toInteger(), 0);

    rawSettingsRow("s", "u1", SqlValue());
    // The raw insert does not name is_synced. Setting it to 0 here makes sure that the true at the
    // end comes from markSynced and not from a column default.
    db().executeBlocking(QStringLiteral("UPDATE user_settings_cache SET is_synced = 0"));
    EXPECT_EQ(await(settings().markSynced(QStringLiteral("u1"))), 1);
    EXPECT_EQ(await(settings().markSynced(QStringLiteral("nobody"))), 0);
    EXPECT_TRUE(await(settings().getForUser(QStringLiteral("u1")))->isSynced);
}

TEST_F(CacheDaoTest, MarkSyncedForAChangeOnlyWhileTheRowHoldsIt) {
    db().insertBlocking(QStringLiteral("INSERT INTO notification_preferences_cache (user_id, type, updated_at, "
                                       "is_synced) VALUES ('u1', 'low_stock', '2026-01-02T00:00:00.000Z', 0)"));
    // The third argument names the change that was synced. The row already holds the stamp of 2
    // January, so a confirmation for 1 January matches nothing and the newer change stays
    // unsynced.
    EXPECT_EQ(await(prefs().markSynced(QStringLiteral("u1"), QStringLiteral("low_stock"),
                                       QStringLiteral("2026-01-01T00:00:00.000Z"))),
              0);
    EXPECT_FALSE(await(prefs().find(QStringLiteral("u1"), QStringLiteral("low_stock")))->isSynced);
    EXPECT_EQ(await(prefs().markSynced(QStringLiteral("u1"), QStringLiteral("low_stock"),
                                       QStringLiteral("2026-01-02T00:00:00.000Z"))),
              1);
    EXPECT_TRUE(await(prefs().find(QStringLiteral("u1"), QStringLiteral("low_stock")))->isSynced);
}

// Insert or replace by (user_id, type): a second write replaces the whole row,
// and a column it leaves out takes its default again.
TEST_F(CacheDaoTest, PreferenceUpsertReplacesTheRowOfItsUserAndType) {
    NotificationPreferencesCacheTableCompanion first;
    first.userId = QStringLiteral("u1");
    first.type = QStringLiteral("low_stock");
    // enabled and isSynced are both set against their defaults, so finding them true after the
    // second write proves that the row was replaced and not merged.
    first.enabled = false;
    first.updatedAt = QStringLiteral("2026-01-01T00:00:00.000Z");
    first.localUpdatedAt = QStringLiteral("2026-01-01T00:00:00.000Z");
    first.isSynced = false;
    await(prefs().upsert(first));
    // Same type and values under another user. It must survive the second write for u1 and still
    // count as unsynced at the end.
    NotificationPreferencesCacheTableCompanion other = first;
    other.userId = QStringLiteral("u2");
    await(prefs().upsert(other));

    // Leaves out enabled, localUpdatedAt and isSynced on purpose: the first two checks below
    // expect true again, and localUpdatedAt goes back to null.
    NotificationPreferencesCacheTableCompanion second;
    second.userId = QStringLiteral("u1");
    second.type = QStringLiteral("low_stock");
    second.updatedAt = QStringLiteral("2026-02-01T00:00:00.000Z");
    await(prefs().upsert(second));

    const auto row = await(prefs().find(QStringLiteral("u1"), QStringLiteral("low_stock")));
    ASSERT_TRUE(row.has_value());
    EXPECT_TRUE(row->enabled);
    EXPECT_TRUE(row->isSynced);
    EXPECT_EQ(row->updatedAt, QStringLiteral("2026-02-01T00:00:00.000Z"));
    EXPECT_FALSE(row->localUpdatedAt.has_value());
    EXPECT_EQ(await(prefs().forUser(QStringLiteral("u1"))).size(), 1u);
    EXPECT_EQ(await(prefs().unsyncedForUser(QStringLiteral("u1"))).size(), 0u);
    EXPECT_EQ(await(prefs().unsyncedForUser(QStringLiteral("u2"))).size(), 1u);

    NotificationPreferencesCacheTableCompanion noType;
    noType.userId = QStringLiteral("u1");
    EXPECT_THROW(await(prefs().upsert(noType)), InvalidRowException);
}

TEST_F(CacheDaoTest, WatchForUserRereadsAfterEveryWrite) {
    auto watch = settings().watchForUser(QStringLiteral("u1"));
    int emitted = 0;
    // Connected before any events are drained, so that the signal for the first read is counted
    // too; the last check compares the two totals.
    QObject::connect(watch.get(), &UserSettingsWatch::rowChanged, [&] { ++emitted; });
    waitForReads(*watch, 1);
    // The first read finds no row for u1. It still counts as a read and leaves current() empty.
    EXPECT_FALSE(watch->current().has_value());

    UserSettingsCacheTableCompanion row;
    row.id = QStringLiteral("s1");
    row.userId = QStringLiteral("u1");
    row.themeMode = QStringLiteral("dark");
    await(settings().upsert(row));
    // readCount() is a running total: 2 stands for the first read plus the reread caused by the
    // upsert.
    waitForReads(*watch, 2);
    ASSERT_TRUE(watch->current().has_value());
    EXPECT_EQ(watch->current()->themeMode, QStringLiteral("dark"));
    EXPECT_EQ(emitted, watch->readCount());
}

}  // namespace
}  // namespace qw
