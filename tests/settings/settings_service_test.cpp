/*
 * Drives the settings service against a test backend, a cache store and device preferences, and
 * checks after an action that memory, cache row and backend row agree. Most tests put an account
 * row in place, act through the service and then read the three copies back. Work may go on after
 * a call returns, so such results are polled with waitUntil rather than read at once. The online
 * flag, injected server faults and the collected log lines and queued operations are shared
 * fixture state: a test sets the flag before the call it should affect and clears a lasting fault
 * before going on. Small subclasses of the backend access and the cache store delay, count or
 * simplify what the service sees.
 */
#include "settings_fixture.h"

#include "core/money.h"
#include "settings/theme_mode_sync.h"

#include "support/literals.h"

#include <QCoroTimer>
#include <map>

using namespace qw;
using namespace qw::settings_testing;

namespace {

// A backend access whose first onboarding answer comes back late, after the
// write behind it has already been stored.
class LateAnswerApi : public UserSettingsApi {
public:
    using UserSettingsApi::UserSettingsApi;
    // Counts merges as they begin; the test also reads it to prove that both merges really reached
    // the backend access.
    int calls = 0;
    QCoro::Task<std::optional<Json>> mergeOnboardingRemote(QString userId, Json patch) override {
        // The number is taken before the first suspension, so it follows the order in which merges
        // were started, not answered: the first call sees 0 and is late, the second sees 1 and is
        // not.
        const bool late = calls++ == 0;
        auto merge = UserSettingsApi::mergeOnboardingRemote(userId, patch);
        auto merged = co_await std::move(merge);
        // The pause sits after the base call has finished, so the backend already holds this patch
        // while the caller still waits. A later merge can then be written and answered in between.
        if (late) co_await QCoro::sleepFor(std::chrono::milliseconds(40));
        co_return merged;
    }
};

// Counts reads of the cache (start-up work done once or twice).
class CountingStore : public SettingsCacheStore {
public:
    // Wraps the given store and shares its ownership, so a test can still inspect the same rows
    // through its own pointer.
    explicit CountingStore(std::shared_ptr<SettingsCacheStore> inner) : inner_(std::move(inner)) {}
    QCoro::Task<std::optional<SettingsCacheRow>> rowForUser(QString userId) override {
        // Counted on entry, before the inner store is awaited, so a read that is still pending is
        // included.
        ++reads;
        co_return co_await inner_->rowForUser(userId);
    }
    QCoro::Task<void> upsert(SettingsCacheRow row) override { co_await inner_->upsert(std::move(row)); }
    std::unique_ptr<Watch> watchRowForUser(QString userId, RowHandler onRow, ErrorHandler onError) override {
        // Watching goes straight to the inner store and does not add to the count. A reread that
        // goes through rowForUser on this wrapper would.
        return inner_->watchRowForUser(userId, onRow, onError);
    }
    int reads = 0;

private:
    std::shared_ptr<SettingsCacheStore> inner_;
};

// Keeps rows in memory and never reports changes: the in-memory row then
// holds exactly what was written, whatever the cache columns would make of it.
class MemoryStore : public SettingsCacheStore {
public:
    QCoro::Task<std::optional<SettingsCacheRow>> rowForUser(QString userId) override {
        const auto it = rows.find(userId);
        if (it == rows.end()) co_return std::nullopt;
        co_return it->second;
    }
    QCoro::Task<void> upsert(SettingsCacheRow row) override {
        // The row carries its own key: user_id must be present and a string, or this throws. A
        // second write for the same user replaces the whole row instead of merging columns.
        rows[QString::fromStdString(row.at("user_id").get<std::string>())] = row;
        co_return;
    }
    std::unique_ptr<Watch> watchRowForUser(QString, RowHandler, ErrorHandler) override {
        // The handlers are dropped and a plain base Watch is handed back, so a write here cannot
        // come back to the service as a change notice.
        return std::make_unique<Watch>();
    }
    std::map<QString, SettingsCacheRow> rows;
};

}  // namespace

class SettingsServiceTest : public SettingsFixture {
protected:
    // Polls the cache row until the column equals the value, since cache writes may land after the
    // call that caused them. A missing row or missing key counts as not yet, not as an error.
    // Lists are cached as JSON text, so the value to pass for the list [19] is the string "[19]".
    bool cacheSettles(const QString& uid, const char* key, const Json& value) {
        return waitUntil([&] {
            const auto r = cacheRow(uid);
            return r && r->contains(key) && (*r)[key] == value;
        });
    }
};

TEST_F(SettingsServiceTest, NewAccountWithoutARowIsSeededAndCached) {
    // No row is inserted for this account, which makes the service create one. The phone number in
    // the sign-up data begins with 44, and that is where the GB expected below comes from.
    const QString uid = startWithRow("new@example.test", std::nullopt, Json{{"phone", "447911123456"}});
    const auto row = backendRow(*client, uid);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->at("tax_rates"), j("[0.0,5.0,10.0,20.0]"));
    EXPECT_EQ(row->at("language"), "de");
    EXPECT_EQ(row->at("default_phone_country_code"), "GB");
    EXPECT_EQ(row->at("vault_categories").size(), 6u);
    EXPECT_EQ(row->at("inventory_structure_order").front(), "inventory.cat_keys");
    // Seeding does not invent a value for each list: this key stays out of the row altogether,
    // unlike the lists checked above.
    EXPECT_FALSE(row->contains("key_types"));

    // The backend row is complete before the service has necessarily taken it over, so wait for
    // one seeded key to appear in memory before using the getters.
    ASSERT_TRUE(waitUntil([&] { return service().rawSetting("quick_job_titles").has_value(); }));
    EXPECT_EQ(service().taxRates(), (std::vector<double>{0, 5, 10, 20}));
    EXPECT_EQ(service().defaultPhoneCountryCode(), QStringLiteral("GB"));
    EXPECT_EQ(service().appLanguage(), QStringLiteral("de"));
    const auto cached = cacheRow(uid);
    ASSERT_TRUE(cached.has_value());
    EXPECT_EQ(cached->at("is_synced"), true);
    // The cache keeps the list as text, so it has to be parsed before its entries can be counted.
    EXPECT_EQ(Json::parse(cached->at("vehicle_makes").get<std::string>()).size(), 10u);
    EXPECT_EQ(cached->at("currency"), "USD");  // column default for what the row lacks
    EXPECT_FALSE(service().seeding());
    // On a string list contains compares whole entries, so this line must match exactly. The
    // filter calls in other tests look for a part of an entry.
    EXPECT_TRUE(logs.contains(QStringLiteral("[SettingsService] ✅ Default settings initialized for user")));
}

TEST_F(SettingsServiceTest, RowWithThreeEmptyListsGetsOnlyTheMissingDefaults) {
    // Three lists are empty here, key_types, immobilizer_types and vault_categories, which is
    // enough for the row to be treated as a new account. The lists with content are there to show
    // that seeding leaves them alone.
    const QString uid = startWithRow("lists@example.test", j(R"({
        "key_types":[],"immobilizer_types":[],"vault_categories":[],"tax_rates":[19],
        "quick_job_titles":["mine"],"vehicle_makes":["VW"],"language":"fr"})"));
    const auto row = backendRow(*client, uid);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->at("vault_categories").front(), "vault.cat_accounts");
    EXPECT_EQ(row->at("tax_rates"), j("[19]"));
    EXPECT_EQ(row->at("quick_job_titles"), j(R"(["mine"])"));
    EXPECT_EQ(row->at("vehicle_makes"), j(R"(["VW"])"));
    // This key was absent from the inserted row, so missing lists are filled as well as empty
    // ones.
    EXPECT_EQ(row->at("property_types").size(), 6u);
    // A list without a default ends as null rather than as the empty list it was, while a key
    // outside the seeded set, checked next, is not added.
    EXPECT_TRUE(row->at("key_types").is_null());
    EXPECT_FALSE(row->contains("purchase_basis"));
    EXPECT_TRUE(logs.filter(QStringLiteral("🆕 New user detected (3 empty fields)")).size() == 1);

    // Two empty lists are a normal row: cached as it is, no seeding.
    logs.clear();
    // Seeding has filled vault_categories, so this second pass finds two of the three lists still
    // without entries and stays below the limit.
    run(service().refreshSettingsFromRemote());
    EXPECT_TRUE(logs.filter(QStringLiteral("New user detected")).isEmpty());
    EXPECT_TRUE(cacheSettles(uid, "tax_rates", "[19]"));
}

TEST_F(SettingsServiceTest, ReloadForAnotherUserShowsOnlyThatUsersRow) {
    // Rows in these tests carry non-empty tax_rates, vault_categories and quick_job_titles so that
    // they do not pass for a new account. Without them seeding could add writes and values that
    // the test does not expect.
    const QString first = startWithRow("a@example.test", j(R"({"currency":"EUR","currency_symbol":"€",
        "tax_rates":[1],"vault_categories":["v"],"quick_job_titles":["q"]})"));
    ASSERT_TRUE(waitUntil([&] { return service().currencyCode() == "EUR"; }));

    // Clearing comes before the sign-out and takes effect at once: the getters fall back to their
    // defaults, here USD, with no wait needed.
    service().clearForLogout();
    EXPECT_FALSE(service().hasRow());
    EXPECT_EQ(service().currencyCode(), QStringLiteral("USD"));
    run(client->signOut());

    const QString second = signUp(*client, "b@example.test");
    // The row is inserted by hand because it needs the id of the account just created. In these
    // brace lists {2} becomes the JSON array [2], not the number 2.
    run(client->from("user_settings")
            .insert(Json{{"user_id", second.toStdString()},
                         {"currency", "GBP"},
                         {"currency_symbol", "£"},
                         {"tax_rates", {2}},
                         {"vault_categories", {"w"}},
                         {"quick_job_titles", {"r"}}})
            .execute());
    // The same service instance is used again for the new account, so a value left over from the
    // first one would show up in the checks below.
    run(service().reloadForUser());
    ASSERT_TRUE(waitUntil([&] { return service().currencyCode() == "GBP"; }));
    EXPECT_EQ(service().currencySymbol(), QStringLiteral("£"));
    EXPECT_EQ(service().taxRates(), std::vector<double>{2});
    // Both rows exist side by side in the cache: changing the account neither removes nor rewrites
    // the first user's row.
    EXPECT_EQ(cacheRow(first)->at("currency"), "EUR");
    EXPECT_EQ(cacheRow(second)->at("currency"), "GBP");
}

TEST_F(SettingsServiceTest, ListEditMergesWithAnotherDevicesChangeAfterAStaleRefusal) {
    const QString uid = signUp(*client, "merge@example.test");
    run(client->from("user_settings")
            .insert(Json{{"user_id", uid.toStdString()},
                         {"key_types", {"A"}},
                         {"tax_rates", {0}},
                         {"vault_categories", {"v"}},
                         {"quick_job_titles", {"q"}}})
            .execute());
    auto api = std::make_shared<InterferingApi>(client.get());
    // Init runs offline and the row is then loaded by a refresh that is awaited. The start-up read
    // is thereby finished before the interference below is armed.
    online = false;
    run(service().init(api));
    online = true;
    run(service().refreshSettingsFromRemote());

    // A second client with its own session on the same account plays the other device, so its
    // write does not pass through the service under test.
    auto otherDevice = makeClient();
    run(otherDevice->signInWithPassword("merge@example.test", "secret-pass"));
    // Earlier reads are dropped from the count, so the check after the edit sees the reads of that
    // edit and no others.
    api->fetches = 0;
    // Changes the list while the edit below is under way, so that what the edit has read is out of
    // date by the time it writes.
    api->interfere = [&] {
        run(otherDevice->from("user_settings")
                .update(Json{{"key_types", {"A", "B"}}})
                .eq("user_id", uid.toStdString())
                .execute());
    };
    // The third argument names the added entry, which lets the service repeat the edit on a newer
    // list instead of sending its own. It sends A,C, is refused, reads A,B and adds C to that,
    // giving A,B,C. Writing the second argument as it stands would lose B.
    run(service().updateSetting("key_types", j(R"(["A","C"])"), Json("C")));
    EXPECT_EQ(api->fetches, 2);  // refused once, read again
    EXPECT_EQ(service().rawSetting("key_types"), j(R"(["A","B","C"])"));
    EXPECT_EQ(backendRow(*client, uid)->at("key_types"), j(R"(["A","B","C"])"));
    const auto cached = cacheRow(uid);
    // The cache column is text, so this compares characters, including the order of entries and
    // the lack of spaces.
    EXPECT_EQ(cached->at("key_types"), R"(["A","B","C"])");
    EXPECT_EQ(cached->at("is_synced"), true);

    // Removing drops every equal entry; an add of a present entry adds nothing.
    run(otherDevice->from("user_settings")
            .update(Json{{"key_types", {"A", "B", "A", "C"}}})
            .eq("user_id", uid.toStdString())
            .execute());
    // The fourth argument names the entry to remove. The backend now holds A,B,A,C, which this
    // device has not seen, and both A entries must go, leaving B,C.
    run(service().updateSetting("key_types", j(R"(["B","C"])"), std::nullopt, Json("A")));
    EXPECT_EQ(backendRow(*client, uid)->at("key_types"), j(R"(["B","C"])"));
    // B is already in the list, so adding it must not produce B,C,B.
    run(service().updateSetting("key_types", j(R"(["B","C"])"), Json("B")));
    EXPECT_EQ(backendRow(*client, uid)->at("key_types"), j(R"(["B","C"])"));
}

TEST_F(SettingsServiceTest, ListEditGivesUpAfterFourStaleRefusals) {
    const QString uid = startWithRow("stale@example.test", j(R"({"key_types":["A"],
        "tax_rates":[0],"vault_categories":["v"],"quick_job_titles":["q"]})"));
    ASSERT_TRUE(waitUntil([&] { return service().rawSetting("key_types") == j(R"(["A"])"); }));

    struct Case {
        int refusals;
        bool succeeds;
    };
    // The limit is four attempts. After three refusals the fourth attempt gets through; with four
    // refusals there is none left and the error reaches the caller. The cases build on each other:
    // the first leaves A,X3, and the second must end on that same list without X4.
    for (const Case c : {Case{3, true}, Case{4, false}}) {
        SCOPED_TRACE(c.refusals);
        const Json before = *service().rawSetting("key_types");
        Json added = before;
        const std::string item = "X" + std::to_string(c.refusals);
        added.push_back(item);
        dev::Fault f;
        f.method = "PATCH";
        f.pathContains = "user_settings";
        f.status = 400;
        f.body = QByteArray::fromStdString(staleFaultBody().dump());
        // The fault answers exactly this many PATCH requests and then lets the next one through to
        // the real table.
        f.times = c.refusals;
        server->injectFault(f);
        bool threw = false;
        try {
            run(service().updateSetting("key_types", added, Json(item)));
        } catch (const RestError& e) {
            threw = true;
            // The caller gets the backend's own refusal code, not a general error about having run
            // out of attempts.
            EXPECT_EQ(e.code(), QStringLiteral("P0001"));
        }
        server->clearFaults();
        EXPECT_EQ(threw, !c.succeeds);
        // Memory, backend and cache are all held to this one value, so a failed edit must be
        // undone wherever it had been applied.
        const Json expected = c.succeeds ? added : before;
        EXPECT_EQ(service().rawSetting("key_types"), expected);
        EXPECT_EQ(backendRow(*client, uid)->at("key_types"), expected);
        // A failed change does not stay behind in the cache to be pushed later.
        const auto cached = cacheRow(uid);
        EXPECT_EQ(Json::parse(cached->at("key_types").get<std::string>()), expected);
        EXPECT_EQ(cached->at("is_synced"), true);
    }
}

// The backend stores a guarded write but its answer does not show the column as a list or an
// object (an older column kind, a proxy rewriting the body): the value this device sent stands.
TEST_F(SettingsServiceTest, GuardedWritesAnsweredWithoutTheirValueKeepWhatWasSent) {
    const QString uid = startWithRow("answer@example.test", j(R"({"key_types":["A"],
        "tax_rates":[0],"vault_categories":["v"],"quick_job_titles":["q"],
        "onboarding":{"setup":{"done":true}}})"));
    ASSERT_TRUE(waitUntil([&] { return service().rawSetting("key_types") == j(R"(["A"])"); }));
    dev::Fault f;
    f.method = "PATCH";
    f.pathContains = "user_settings";
    f.status = 200;
    // The answer names the right user but gives key_types as plain text and onboarding as a
    // string. Neither can be taken over as a list or an object.
    f.body = QByteArray::fromStdString(
        Json{{"user_id", uid.toStdString()}, {"key_types", "A,B"}, {"onboarding", "{}"}}.dump());
    f.times = -1;
    server->injectFault(f);

    struct Case {
        const char* what;
        std::function<void()> write;
        const char* key;
        Json expected;
    };
    // The cases run in this order under the same fault. The onboarding case also shows that the
    // value kept is the merged one: setup comes from the loaded row and _flow from the patch.
    const Case cases[] = {
        {"list add", [&] { run(service().updateSetting("key_types", j(R"(["A","B"])"), Json("B"))); }, "key_types",
         j(R"(["A","B"])")},
        {"onboarding merge", [&] { run(service().mergeOnboarding(j(R"({"_flow":{"offered":true}})"))); }, "onboarding",
         j(R"({"setup":{"done":true},"_flow":{"offered":true}})")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.write();
        // Read without waiting, because the value must already stand in memory when the write has
        // returned.
        EXPECT_EQ(service().rawSetting(c.key), c.expected);
    }
    server->clearFaults();
}

TEST_F(SettingsServiceTest, OfflineChangeIsVisibleCachedUnsyncedAndQueuedOnce) {
    // Set before the account starts, so the change below finds no connection and takes the offline
    // path.
    online = false;
    const QString uid = startWithRow("offline@example.test", j(R"({"date_format":"dd/MM/yyyy",
        "tax_rates":[0],"vault_categories":["v"],"quick_job_titles":["q"]})"));
    run(service().updateSetting("date_format", "yyyy-MM-dd"));
    EXPECT_EQ(service().dateFormat(), QStringLiteral("yyyy-MM-dd"));
    const auto cached = cacheRow(uid);
    ASSERT_TRUE(cached.has_value());
    EXPECT_EQ(cached->at("date_format"), "yyyy-MM-dd");
    EXPECT_EQ(cached->at("is_synced"), false);
    ASSERT_EQ(queued.size(), 1u);
    // The queued payload holds just the changed key. Queuing the whole row would later overwrite
    // columns that another device may have changed in the meantime.
    EXPECT_EQ(queued[0], (QueuedOperation{"UPDATE", "user_settings", uid, uid, Json{{"date_format", "yyyy-MM-dd"}}}));
    // The backend still has the old format, so the new one seen above can come only from memory
    // and cache.
    EXPECT_EQ(backendRow(*client, uid)->at("date_format"), "dd/MM/yyyy");
}

// A change made offline must survive a restart that refreshes from the backend.
TEST_F(SettingsServiceTest, RefreshAtStartUpDoesNotOverwriteUnsentChanges) {
    online = false;
    const QString uid = startWithRow("restart@example.test", j(R"({"date_format":"dd/MM/yyyy",
        "time_format":"HH:mm","tax_rates":[0],"vault_categories":["v"],"quick_job_titles":["q"]})"));
    run(service().updateSetting("date_format", "MM/dd/yyyy"));

    // Restart, now online: init loads the cache and refreshes in the background.
    SettingsService::resetInstance();
    configureService();
    online = true;
    run(service().init(std::make_shared<UserSettingsApi>(client.get())));
    // Init returns before the unsent change has gone up, so the backend is polled. The new format
    // has to travel upwards here, not the old one down.
    ASSERT_TRUE(waitUntil([&] { return backendRow(*client, uid)->at("date_format") == "MM/dd/yyyy"; }));
    EXPECT_TRUE(cacheSettles(uid, "is_synced", true));
    EXPECT_EQ(cacheRow(uid)->at("date_format"), "MM/dd/yyyy");
    // A key that was not changed offline keeps the value from the backend, so protecting the
    // unsent change does not disturb its neighbours.
    EXPECT_EQ(cacheRow(uid)->at("time_format"), "HH:mm");
    EXPECT_EQ(service().dateFormat(), QStringLiteral("MM/dd/yyyy"));
    // Only the changed key went up: the account's lists are untouched.
    const auto row = backendRow(*client, uid);
    EXPECT_EQ(row->at("tax_rates"), j("[0]"));
    EXPECT_EQ(row->at("vault_categories"), j(R"(["v"])"));
    EXPECT_TRUE(logs.filter("New user detected").isEmpty());
}

// The window may close while the start-up refresh waits for the backend: the service goes
// then, and the refresh answered afterwards ends without touching it or the cache.
TEST_F(SettingsServiceTest, ARefreshAnsweredAfterTheServiceWentEndsQuietly) {
    const QString uid = signUp(*client, "gone@example.test");
    Json r = j(R"({"date_format":"dd/MM/yyyy","tax_rates":[0],"vault_categories":["v"],"quick_job_titles":["q"]})");
    // The row must carry the new account's id, which is not known until sign-up has returned.
    r["user_id"] = uid.toStdString();
    run(client->from("user_settings").insert(r).execute());
    auto api = std::make_shared<InterferingApi>(client.get());
    online = false;
    run(service().init(api));
    online = true;
    bool gone = false;
    // Destroys the service in the middle of its own refresh. The code that resumes afterwards must
    // not use members of the instance, which is gone by then.
    api->interfere = [&] {
        SettingsService::resetInstance();
        gone = true;
    };
    run(service().refreshSettingsFromRemote());
    // Confirms that the hook ran. The checks that follow look for things that are absent and mean
    // little unless the service really went away during the refresh.
    EXPECT_TRUE(gone);
    EXPECT_FALSE(cacheRow(uid).has_value());
    // Neither the success line nor the failure line may appear: a refresh whose service has gone
    // is not an outcome to report.
    EXPECT_TRUE(logs.filter("refreshed from the backend").isEmpty());
    EXPECT_TRUE(logs.filter("Failed to refresh").isEmpty());
}

TEST_F(SettingsServiceTest, OneWriteTellsOnceAndItsEchoFromTheCacheTellsNobody) {
    const QString uid = startWithRow("echo@example.test", j(R"({"date_format":"dd/MM/yyyy"})"));
    ASSERT_TRUE(cacheSettles(uid, "date_format", "dd/MM/yyyy"));
    // The sign-in's own cache writes have told what they change.
    waitUntil([] { return false; }, 300);
    int changes = 0;
    // The connection is kept because the lambda refers to a local counter. It is cut at the end of
    // the test, so that a later signal cannot write to a variable that no longer exists.
    const QMetaObject::Connection counting =
        QObject::connect(&service(), &SettingsService::changed, [&changes] { ++changes; });
    run(service().updateSetting(QStringLiteral("date_format"), "yy.MM.dd"));
    ASSERT_TRUE(cacheSettles(uid, "date_format", "yy.MM.dd"));
    // The cache's change notice and its read back have arrived by now.
    waitUntil([] { return false; }, 300);
    // Checked after the pause, not before it: a second signal caused by the cache echo would
    // arrive late and would be missed by an immediate check.
    EXPECT_EQ(changes, 1);
    // A row another writer changed still tells.
    Json row = *cacheRow(uid);
    row["date_format"] = "MM/dd/yyyy";
    // Writes past the service, straight into the store, as another writer would. The content
    // differs from what the service holds, so this notice must raise the count from 1 to 2.
    run(cache->upsert(row));
    EXPECT_TRUE(waitUntil([&] { return changes == 2; }));
    EXPECT_EQ(service().dateFormat(), QStringLiteral("MM/dd/yyyy"));
    QObject::disconnect(counting);
}

TEST_F(SettingsServiceTest, UnsyncedRowOfUnknownChangesIsNotOverwrittenByARefresh) {
    const QString uid = startWithRow("keep@example.test", j(R"({"date_format":"dd/MM/yyyy",
        "tax_rates":[0],"vault_categories":["v"],"quick_job_titles":["q"]})"));
    ASSERT_TRUE(cacheSettles(uid, "date_format", "dd/MM/yyyy"));
    Json row = *cacheRow(uid);
    row["date_format"] = "yy.MM.dd";
    // The row is marked unsynced by hand, with nothing to say which key was changed. The service
    // cannot send a single key then, and the refresh has to leave the whole row as it is.
    row["is_synced"] = false;
    run(cache->upsert(row));
    run(service().refreshSettingsFromRemote());
    EXPECT_EQ(cacheRow(uid)->at("date_format"), "yy.MM.dd");
    EXPECT_EQ(cacheRow(uid)->at("is_synced"), false);
}

TEST_F(SettingsServiceTest, FailedWriteRestoresMemoryAndTheCacheRow) {
    const QString uid = startWithRow("fail@example.test", j(R"({"time_format":"HH:mm",
        "tax_rates":[0],"vault_categories":["v"],"quick_job_titles":["q"]})"));
    ASSERT_TRUE(cacheSettles(uid, "time_format", "HH:mm"));
    // The refresh sends the device language in the background; that PATCH
    // must land first or it takes the fault meant for the update.
    ASSERT_TRUE(waitUntil([&] {
        const auto remote = backendRow(*client, uid);
        return remote && remote->value("language", Json()) == Json("de");
    }));
    dev::Fault f;
    f.method = "PATCH";
    f.pathContains = "user_settings";
    f.status = 500;
    // Until cleared: the refresh may still be writing the device language in the background.
    f.times = -1;
    server->injectFault(f);
    // A server error while online is passed to the caller. It is not treated like being offline,
    // which is why the queue must be empty below.
    EXPECT_THROW(run(service().updateSetting("time_format", "hh:mm a")), std::exception);
    server->clearFaults();
    EXPECT_EQ(service().timeFormat(), QStringLiteral("HH:mm"));
    const auto cached = cacheRow(uid);
    EXPECT_EQ(cached->at("time_format"), "HH:mm");
    // The flag goes back together with the value. If it stayed false, the row would look as if it
    // held a change still to be sent.
    EXPECT_EQ(cached->at("is_synced"), true);
    EXPECT_TRUE(queued.empty());
    EXPECT_EQ(logs.filter(QStringLiteral("❌ Error updating time_format: ")).size(), 1);

    // A key that was absent is present with null afterwards; its getter gives the default.
    server->injectFault(f);
    EXPECT_THROW(run(service().updateSetting("wake_word_enabled", true)), std::exception);
    server->clearFaults();
    // Through the put-back cache row, which the service reads again once its watch tells it.
    ASSERT_TRUE(waitUntil([&] { return service().rawSetting("wake_word_enabled").has_value(); }));
}

TEST_F(SettingsServiceTest, DecimalPlacesChangeKeepsTheBusinessProfileAroundAnUnreadableField) {
    // Two fields have an unexpected type: decimal_places is text and show_logo is a word. The
    // first is still read as 2, and the second must come through the edit unchanged, as must the
    // unknown key custom.
    const QString uid = startWithRow("profile@example.test", j(R"({"tax_rates":[0],
        "vault_categories":["v"],"quick_job_titles":["q"],"invoice_settings":{"company_name":"Keys Ltd",
        "next_invoice_number":57,"decimal_places":"2","show_logo":"yes","custom":{"k":1}}})"));
    ASSERT_TRUE(waitUntil([&] { return service().invoiceSettings().companyName == "Keys Ltd"; }));
    EXPECT_EQ(service().decimalPlaces(), 2);

    run(service().setDecimalPlaces(3));
    // The backend copy is checked instead of the decoded record, because a decoded record could
    // not show whether unknown or unreadable fields were kept.
    const Json stored = backendRow(*client, uid)->at("invoice_settings");
    EXPECT_EQ(stored.at("company_name"), "Keys Ltd");
    EXPECT_EQ(stored.at("next_invoice_number"), 57);
    EXPECT_EQ(stored.at("decimal_places"), 3);
    EXPECT_EQ(stored.at("show_logo"), "yes");
    EXPECT_EQ(stored.at("custom"), j(R"({"k":1})"));
    EXPECT_EQ(service().decimalPlaces(), 3);

    // The same value again writes nothing.
    const int before = server->requestCount();
    run(service().setDecimalPlaces(3));
    // The request count is compared, not the value, since writing 3 again would leave the same
    // value and go unnoticed.
    EXPECT_EQ(server->requestCount(), before);
}

TEST_F(SettingsServiceTest, InvoiceSettingsCarryTheRowCurrencyAndAreDecodedOncePerChange) {
    // The currency is given twice on purpose: EUR on the row and USD inside invoice_settings. The
    // row's value must win, for the code and for the symbol.
    startWithRow("money@example.test", j(R"({"currency":"EUR","currency_symbol":"€",
        "tax_rates":[0],"vault_categories":["v"],"quick_job_titles":["q"],
        "invoice_settings":{"currency_code":"USD","currency_symbol":"$","company_name":"K",
        "currency_position":"after","decimal_separator":",","thousands_separator":"."}})"));
    ASSERT_TRUE(waitUntil([&] { return service().currencyCode() == "EUR"; }));
    const auto first = service().invoiceSettingsShared();
    EXPECT_EQ(first->currencyCode, QStringLiteral("EUR"));
    EXPECT_EQ(first->currencySymbol, QStringLiteral("€"));
    EXPECT_EQ(first->companyName, QStringLiteral("K"));
    // Compares the pointers, not the contents: with no change in between, the second call must
    // hand out the record already decoded.
    EXPECT_EQ(service().invoiceSettingsShared(), first);  // same decoded record
    // formatMoney takes no settings argument, yet follows the loaded ones: 1234.5 gets a dot for
    // thousands, a comma before two decimals and the symbol behind the amount.
    EXPECT_EQ(formatMoney(1234.5), QStringLiteral("1.234,50 €"));

    run(service().setCurrency("£", QStringLiteral("GBP")));
    const auto second = service().invoiceSettingsShared();
    // The first record is still held here, so the new one cannot be given the same address by
    // chance and the comparison is reliable.
    EXPECT_NE(second, first);
    EXPECT_EQ(second->currencyCode, QStringLiteral("GBP"));
    // Just the symbol has changed. The comma and the position behind the amount still come from
    // invoice_settings.
    EXPECT_EQ(formatMoney(2), QStringLiteral("2,00 £"));
}

TEST_F(SettingsServiceTest, GettersNeverFail) {
    // The first checks run before there is an account or a row, so the values are pure defaults.
    EXPECT_EQ(service().invoiceSettings().currencyCode, QStringLiteral("USD"));
    EXPECT_EQ(service().decimalPlaces(), 2);
    EXPECT_EQ(service().invoiceLanguage(), QStringLiteral("en"));
    EXPECT_FALSE(service().rawSetting("currency").has_value());
    EXPECT_EQ(service().taxRates(), (std::vector<double>{0, 5, 10, 20}));

    SettingsService::Deps d = service().deps();
    // The plain memory store keeps a wrong type such as a number in a text column just as it was
    // written. It is put in place before the account starts, because the service should work on it
    // from the beginning.
    d.cache = std::make_shared<MemoryStore>();
    service().configure(d);
    online = false;
    startWithRow("getters@example.test", std::nullopt);
    struct Case {
        const char* key;
        Json value;
        std::function<QString()> getter;
        const char* expected;
        int logLines;
    };
    // The order matters, since values stay in the row from one case to the next. An empty string
    // is a real value and is returned as such, whereas a wrong type gives the default, with two
    // log lines for some getters and none for others. The padded invoice language is trimmed to de
    // and wins over the language fr left by an earlier case.
    const Case cases[] = {
        {"currency_symbol", "", [&] { return service().currencySymbol(); }, "", 0},
        {"currency_symbol", 5, [&] { return service().currencySymbol(); }, "$", 2},
        {"currency_symbol", "€", [&] { return service().currencySymbol(); }, "€", 0},
        {"currency", 7, [&] { return service().currencyCode(); }, "USD", 0},
        {"time_format", true, [&] { return service().timeFormat(); }, "HH:mm", 2},
        {"date_format", nullptr, [&] { return service().dateFormat(); }, "dd/MM/yyyy", 2},
        {"default_phone_country_code", "DE", [&] { return service().defaultPhoneCountryCode(); }, "DE", 0},
        {"default_phone_country_code", "", [&] { return service().defaultPhoneCountryCode(); }, "", 0},
        {"default_phone_country_code", 49, [&] { return service().defaultPhoneCountryCode(); }, "US", 2},
        {"tax_mode", "exclusive", [&] { return service().taxMode(); }, "exclusive", 0},
        {"tax_mode", "EXCLUSIVE", [&] { return service().taxMode(); }, "inclusive", 0},
        {"purchase_basis", "gross", [&] { return service().purchaseBasis(); }, "gross", 0},
        {"purchase_basis", 1, [&] { return service().purchaseBasis(); }, "net", 0},
        {"purchase_basis", "Gross", [&] { return service().purchaseBasis(); }, "net", 0},  // exact words only
        {"language", 3, [&] { return service().invoiceLanguage(); }, "en", 0},
        {"language", "fr", [&] { return service().invoiceLanguage(); }, "fr", 0},
        {"invoice_settings", "not json", [&] { return service().invoiceSettings().invoicePrefix; }, "INV-", 0},
        {"invoice_settings", j(R"({"invoice_language":"  de "})"), [&] { return service().invoiceLanguage(); }, "de",
         0},
        {"invoice_settings", j(R"({"percent_position":"before"})"), [&] { return service().formatPercent("12.5"); },
         "%12.5", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value.dump());
        run(service().updateSetting(c.key, c.value));
        // Cleared after the write and before the getter, so that the count covers the lines of the
        // getter alone.
        logs.clear();
        EXPECT_EQ(c.getter(), QString::fromUtf8(c.expected));
        EXPECT_EQ(logs.size(), c.logLines) << logs.join('\n').toStdString();
    }
}

TEST_F(SettingsServiceTest, ConcurrentInitDoesTheStartUpWorkOnce) {
    const QString uid = signUp(*client, "twice@example.test");
    auto counting = std::make_shared<CountingStore>(cache);
    SettingsService::Deps d = service().deps();
    d.cache = counting;
    service().configure(d);
    online = false;
    // Both calls are started before either is waited for, so the second one arrives while the
    // first may still be busy. Waiting for the first before starting the second would test a
    // repeated init, not a concurrent one.
    auto a = service().init();
    auto b = service().init();
    run(std::move(a));
    run(std::move(b));
    EXPECT_TRUE(service().initialised());
    // One read of the cache for two calls shows that the second joined or skipped the work of the
    // first.
    EXPECT_EQ(counting->reads, 1);
}

TEST_F(SettingsServiceTest, OnboardingMergesTopLevelKeysOnlineAndQueuesOffline) {
    const QString uid = startWithRow("onboard@example.test", j(R"({"tax_rates":[0],
        "vault_categories":["v"],"quick_job_titles":["q"],
        "onboarding":{"setup":{"done":true,"modules":{"tv":false}},"_flow":{"x":1}}})"));
    // The merge works on top-level keys: _flow is replaced as a whole, so its old x is gone, while
    // setup with its nested modules is not touched.
    run(service().mergeOnboarding(j(R"({"_flow":{"offered":true}})")));
    const Json stored = backendRow(*client, uid)->at("onboarding");
    EXPECT_EQ(stored, j(R"({"setup":{"done":true,"modules":{"tv":false}},"_flow":{"offered":true}})"));
    EXPECT_EQ(service().onboardingState(), stored);
    EXPECT_TRUE(queued.empty());

    online = false;
    run(service().mergeOnboarding(j(R"({"_info_sheets":{"silenced":true}})")));
    ASSERT_EQ(queued.size(), 1u);
    // Offline, the queue gets the complete merged object and not just the patch. Setup must be in
    // it, or sending the column later would wipe what the account already had.
    EXPECT_EQ(queued[0].payload.at("onboarding").at("setup"), stored.at("setup"));
    EXPECT_EQ(queued[0].payload.at("onboarding").at("_info_sheets"), j(R"({"silenced":true})"));
    EXPECT_EQ(cacheRow(uid)->at("is_synced"), false);
}

// The setup's draft save is still waiting for its answer when the completion
// is written: the device ends on the completion, like the account.
TEST_F(SettingsServiceTest, OnboardingMergesInFlightEndOnTheLastOne) {
    const QString uid = signUp(*client, "late@example.test");
    run(client->from("user_settings")
            .insert(Json{{"user_id", uid.toStdString()},
                         {"tax_rates", {0}},
                         {"vault_categories", {"v"}},
                         {"quick_job_titles", {"q"}},
                         {"onboarding", {{"setup", {{"draft", {{"page", 1}}}}}}}})
            .execute());
    auto api = std::make_shared<LateAnswerApi>(client.get());
    online = false;
    run(service().init(api));
    online = true;
    run(service().refreshSettingsFromRemote());
    // Started first, so it is the merge whose answer is held back, although its write has been
    // stored.
    auto draft = service().mergeOnboarding(j(R"({"setup":{"draft":{"page":9}}})"));
    auto done = service().mergeOnboarding(j(R"({"setup":{"done":true,"draft":null}})"));
    // The completion is awaited first and the draft's late answer comes in after it. If the
    // service took over each answer as it arrived, memory would end on page 9.
    run(std::move(done));
    run(std::move(draft));
    // The null stays in the result because it lies inside setup, and the patch replaces setup as a
    // whole.
    const Json finished = j(R"({"setup":{"done":true,"draft":null}})");
    EXPECT_EQ(backendRow(*client, uid)->at("onboarding"), finished);
    EXPECT_EQ(service().onboardingState(), finished);
    EXPECT_EQ(api->calls, 2);
}

TEST_F(SettingsServiceTest, ThemeModeRoundTripsThroughTheAccount) {
    const QString uid = startWithRow("theme@example.test", j(R"({"tax_rates":[0],
        "vault_categories":["v"],"quick_job_titles":["q"]})"));
    run(service().updateSetting("theme_mode", "light"));
    EXPECT_EQ(backendRow(*client, uid)->at("theme_mode"), "light");

    // Another device (or the next start) loads the stored mode.
    QString mode = "dark";
    int changes = 0;
    ThemeModeSync::Hooks hooks;
    // The hooks work on the local mode by reference, so the test can change the device's mode
    // later by plain assignment.
    hooks.currentModeText = [&] { return mode; };
    hooks.applyModeText = [&](const QString& m) {
        // Reports false when nothing changes and leaves the counter alone. That is how the second
        // load below shows that an equal mode is not applied again.
        if (m == mode) return false;
        mode = m;
        ++changes;
        return true;
    };
    hooks.userId = [&] { return currentUserIdOf(client.get()); };
    ThemeModeSync sync(hooks);
    run(sync.load(std::make_shared<UserSettingsApi>(client.get())));
    EXPECT_EQ(mode, QStringLiteral("light"));
    EXPECT_EQ(changes, 1);
    // Called without a backend access this time: the one given to the first load goes on being
    // used.
    run(sync.load());
    EXPECT_EQ(changes, 1);

    // A row without a stored mode gets the device's mode.
    run(client->from("user_settings").update(Json{{"theme_mode", nullptr}}).eq("user_id", uid.toStdString()).execute());
    mode = "system";
    run(sync.load());
    ASSERT_TRUE(waitUntil([&] { return backendRow(*client, uid)->at("theme_mode") == "system"; }));

    // A refused write of the device's mode is dropped without a log line.
    run(client->from("user_settings").update(Json{{"theme_mode", nullptr}}).eq("user_id", uid.toStdString()).execute());
    dev::Fault refused;
    refused.method = "PATCH";
    refused.pathContains = "user_settings";
    refused.status = 500;
    refused.times = -1;
    server->injectFault(refused);
    logs.clear();
    const int requestsBefore = server->requestCount();
    run(sync.load());
    // Lets the background write finish before the fault is lifted. Otherwise a late PATCH could
    // succeed and store the mode after all.
    quiesce();
    server->clearFaults();
    // More than one request means that the refused write was really tried besides the read, so the
    // missing log line below says something.
    EXPECT_GT(server->requestCount(), requestsBefore + 1);
    EXPECT_TRUE(backendRow(*client, uid)->at("theme_mode").is_null());
    EXPECT_TRUE(logs.filter("ThemeModeSync").isEmpty()) << logs.join('\n').toStdString();

    // The cache row brings the mode to the theme service.
    appliedThemes.clear();
    run(client->from("user_settings").update(Json{{"theme_mode", "dark"}}).eq("user_id", uid.toStdString()).execute());
    run(service().refreshSettingsFromRemote());
    // Here the mode takes the other route: the settings service loads the row and passes the theme
    // on itself, without the sync object.
    ASSERT_TRUE(waitUntil([&] { return appliedThemes.contains("dark"); }));
}

TEST_F(SettingsServiceTest, NoticeFlagsAndSilencedSheetsComeFromTheDevicePreferences) {
    prefs->setValue("fiscal_notice_acked", true);
    // The sheet's name is the part behind the prefix info_sheet_silenced_, so this entry must come
    // out as b.
    prefs->setValue("info_sheet_silenced_b", true);
    service().loadNoticeFlags();
    service().loadSilencedInfoSheets();
    EXPECT_TRUE(service().noticeFlag("fiscal_notice_acked"));
    // A flag with no stored preference reads as false.
    EXPECT_FALSE(service().noticeFlag("vehicle_db_notice_acked"));
    EXPECT_EQ(service().silencedInfoSheets(), QSet<QString>{"b"});
    service().setNoticeFlag("vehicle_db_notice_acked", true);
    // A new instance with the same preferences has to find the flag, which proves that setting it
    // stored it on the device and not just in memory.
    SettingsService::resetInstance();
    configureService();
    service().loadNoticeFlags();
    service().loadSilencedInfoSheets();
    EXPECT_TRUE(service().noticeFlag("vehicle_db_notice_acked"));
}
