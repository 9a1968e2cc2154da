/*
 * Runs the settings service against the in-process backend to check how stored lists, live feeds,
 * the display name, notices and the app language are read and passed on. Most tests sign up, start
 * the service while offline and then change settings, so values come from memory and the local
 * cache without a backend refresh. The display name tests go online and compare the settings row
 * with the account metadata and the profile row. Feeds and the connectivity listener both have to
 * end at clearForLogout.
 */
#include "settings_fixture.h"

#include "core/languages.h"
#include "settings/default_settings.h"

using namespace qw;
using namespace qw::settings_testing;

namespace {

// Accepts only lists of strings: get<std::string> throws on another element type.
QStringList textsOf(const Json& list) {
    QStringList out;
    for (const auto& v : list) out << QString::fromStdString(v.get<std::string>());
    return out;
}

}  // namespace

class SettingsFeedsTest : public SettingsFixture {
protected:
    // Signs up, creates the backend row and starts the service; the row is
    // then in memory through the cache watch.
    QString startWithRow(const QString& email, Json row, Json metadata = Json::object()) {
        const QString uid = signUp(*client, email, metadata);
        row["user_id"] = uid.toStdString();
        run(client->from("user_settings").insert(row).execute());
        // The service starts offline so that init does not begin its own refresh; the single
        // refresh below is then the one that brings the row in. The previous state is restored
        // because a test may have chosen to stay offline.
        const bool wasOnline = online;
        online = false;
        run(service().init(std::make_shared<UserSettingsApi>(client.get())));
        online = wasOnline;
        if (online) {
            run(service().refreshSettingsFromRemote());
            // The refresh returning does not mean the row is in memory yet, since it arrives
            // through the cache watch. Tests that read rawSetting straight away would otherwise
            // race with it.
            EXPECT_TRUE(waitUntil([&] { return service().rawSetting("user_id").has_value(); }));
        }
        return uid;
    }
    // Static so that the captureless lambdas building rows in the tests can call it.
    static Json listsRow() {
        return Json::parse(R"({"tax_rates":[0],"vault_categories":["v"],"quick_job_titles":["q"]})");
    }
    std::optional<Json> profile(const QString& uid) {
        const Json data = run(client->from("profiles").select().eq("id", uid.toStdString()).maybeSingle().execute());
        if (data.is_object()) return data;
        return std::nullopt;
    }
    // Reads the user held by the client without awaiting a task. A signed-out client, a missing
    // name and a name that is not text all give nullopt.
    std::optional<QString> metadataName() {
        const auto user = client->currentUser();
        if (!user) return std::nullopt;
        const auto it = user->userMetadata.find("full_name");
        if (it == user->userMetadata.end() || !it->is_string()) return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    }
};

TEST_F(SettingsFeedsTest, ListSettingReadsTheStoredListElseTheDefault) {
    const QString uid = signUp(*client, "lists@example.test");
    online = false;
    run(service().init(std::make_shared<UserSettingsApi>(client.get())));
    // The expectation is taken from the defaults themselves; the size check makes sure it is not
    // an empty list, which would hide a missing default.
    const QStringList quickDefaults = textsOf(defaultUserSettings()["quick_job_titles"]);
    ASSERT_EQ(quickDefaults.size(), 8);

    // No row at all: defaults, or nothing for keys without one.
    EXPECT_EQ(service().listSetting("quick_job_titles"), quickDefaults);
    EXPECT_EQ(service().listSetting("key_types"), QStringList());

    struct Case {
        const char* name;
        Json stored;
        QStringList expected;
    };
    // Only null and unreadable text fall back to the default. An empty array is a choice the user
    // made and stays empty, and an object yields an empty list too. Text such as ["x","y"] is
    // parsed and gives x and y.
    const Case cases[] = {
        {"null counts as missing", nullptr, quickDefaults},
        {"an emptied list stays empty", Json::array(), {}},
        {"stored entries in order", Json::array({"b", "a", "quick_title_lockout"}), {"b", "a", "quick_title_lockout"}},
        {"JSON text of a list", R"(["x","y"])", {"x", "y"}},
        {"text that is no JSON", "not json", quickDefaults},
        {"an object is no list", Json::object({{"a", 1}}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run(service().updateSetting("quick_job_titles", c.stored));
        EXPECT_EQ(service().listSetting("quick_job_titles"), c.expected);
        // The same value read back from the local cache, as after a restart.
        SettingsService::resetInstance();
        // A reset instance has lost its dependencies, so it must be configured before init. The
        // cache object is the same one, which is why the value survives.
        configureService();
        run(service().init(std::make_shared<UserSettingsApi>(client.get())));
        EXPECT_EQ(service().listSetting("quick_job_titles"), c.expected) << "after a restart";
    }
    EXPECT_FALSE(uid.isEmpty());
}

TEST_F(SettingsFeedsTest, ChoiceListsAreTheUserListsWithTheBuiltInPropertyTypesWhileUnset) {
    signUp(*client, "choices@example.test");
    online = false;
    run(service().init(std::make_shared<UserSettingsApi>(client.get())));
    const QStringList builtIn = textsOf(defaultUserSettings()["property_types"]);
    ASSERT_EQ(builtIn.size(), 6);
    // Key and immobilizer types have no built-in entries and start empty; only property types fall
    // back to the six defaults.
    EXPECT_EQ(service().choiceLists(), (ChoiceLists{{}, {}, builtIn}));

    run(service().updateSetting("key_types", Json::array({"Flip key", "Smart key"})));
    run(service().updateSetting("immobilizer_types", Json::array({"Megamos 48"})));
    // Removed built-in types stay removed; the user's order is kept.
    run(service().updateSetting("property_types", Json::array({"Garage", "properties.type_office", "Farm"})));
    const ChoiceLists lists = service().choiceLists();
    EXPECT_EQ(lists.keyTypes, (QStringList{"Flip key", "Smart key"}));
    EXPECT_EQ(lists.immobilizerTypes, QStringList{"Megamos 48"});
    EXPECT_EQ(lists.propertyTypes, (QStringList{"Garage", "properties.type_office", "Farm"}));
    // Null unsets the key, so the built-in types return; an empty array would not bring them back.
    run(service().updateSetting("property_types", Json(nullptr)));
    EXPECT_EQ(service().choiceLists().propertyTypes, builtIn);
}

TEST_F(SettingsFeedsTest, FeedsDeliverAtOnceAfterEachChangeAndCloseAtSignOut) {
    signUp(*client, "feeds@example.test");
    online = false;
    run(service().init(std::make_shared<UserSettingsApi>(client.get())));

    std::vector<QStringList> titles;
    std::vector<std::vector<double>> rates;
    // The returned handle owns the registration. It has to be kept in a variable, because dropping
    // it ends the feed, as the reset of rateFeed shows.
    auto titleFeed = service().watchListSetting("quick_job_titles", [&](const QStringList& l) { titles.push_back(l); });
    auto rateFeed = service().watchTaxRates([&](const std::vector<double>& r) { rates.push_back(r); });
    // No event loop turn lies between registering and this check, so the first value must be
    // delivered inside the watch call itself.
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0], textsOf(defaultUserSettings()["quick_job_titles"]));
    ASSERT_EQ(rates.size(), 1u);
    EXPECT_EQ(rates[0], (std::vector<double>{0, 5, 10, 20}));
    EXPECT_EQ(service().changeFeedCount(), 2);

    run(service().updateSetting("quick_job_titles", Json::array({"Lockout"})));
    ASSERT_FALSE(titles.empty());
    // Looks at the latest delivery instead of a count, since one update may notify more than once.
    EXPECT_EQ(titles.back(), QStringList{"Lockout"});
    run(service().updateSetting("tax_rates", Json::array({7.5})));
    EXPECT_EQ(rates.back(), std::vector<double>{7.5});

    // A listener that leaves stops being called and is no longer registered.
    const size_t ratesBefore = rates.size();
    rateFeed.reset();
    EXPECT_EQ(service().changeFeedCount(), 1);
    run(service().updateSetting("tax_rates", Json::array({8})));
    EXPECT_EQ(rates.size(), ratesBefore);

    // Sign-out closes what is left.
    bool closedSignal = false;
    // Connected before the logout because the signal is emitted during clearForLogout and would be
    // missed afterwards.
    QObject::connect(titleFeed.get(), &SettingFeed::closed, [&] { closedSignal = true; });
    service().clearForLogout();
    EXPECT_TRUE(closedSignal);
    EXPECT_TRUE(titleFeed->isClosed());
    EXPECT_EQ(service().changeFeedCount(), 0);
    const size_t titlesAfterLogout = titles.size();
    // Emits the service signal by hand: a feed that only looked closed but was still connected
    // would push another entry here.
    emit service().changed();
    EXPECT_EQ(titles.size(), titlesAfterLogout);
    titleFeed.reset();  // destroying a closed feed is harmless
}

TEST_F(SettingsFeedsTest, DisplayNameIsMirroredIntoTheAccountAndProfileOnce) {
    const QString uid = startWithRow(
        "name@example.test",
        [] {
            Json r = listsRow();
            r["full_name"] = "Ayşe Demir";
            return r;
        }(),
        Json{{"full_name", "ayse"}});
    // The profile starts with the same old name as the metadata, so both targets differ from the
    // settings row and both need a write.
    run(client->from("profiles").upsert(Json{{"id", uid.toStdString()}, {"full_name", "ayse"}}).execute());
    ASSERT_EQ(service().rawSetting("full_name"), Json("Ayşe Demir"));

    int changes = 0;
    QObject::connect(&service(), &SettingsService::changed, [&] { ++changes; });
    run(service().mirrorDisplayName());
    EXPECT_EQ(metadataName(), QStringLiteral("Ayşe Demir"));
    EXPECT_EQ(profile(uid)->at("full_name"), "Ayşe Demir");
    EXPECT_GE(changes, 1);
    EXPECT_EQ(logs.filter("Görünen ad auth metadata + profiles mirror'ına yazıldı").size(), 1);
    EXPECT_FALSE(service().mirrorRunning());

    // Already equal: no request at all.
    const int requests = server->requestCount();
    run(service().mirrorDisplayName());
    EXPECT_EQ(server->requestCount(), requests);
}

TEST_F(SettingsFeedsTest, DisplayNameMirrorSkipsWhenOfflineOrWithoutAName) {
    struct Case {
        const char* name;
        bool online;
        Json fullName;
    };
    const Case cases[] = {
        {"offline", false, "Kemal"},
        {"no name", true, nullptr},
        {"empty name", true, ""},
    };
    const QString uid = startWithRow("skip@example.test", listsRow(), Json{{"full_name", "old"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The name is stored while offline, so it stays on this device and no settings write
        // reaches the backend. The connection state of the case is set only for the mirror itself.
        online = false;
        run(service().updateSetting("full_name", c.fullName));
        online = c.online;
        const int requests = server->requestCount();
        run(service().mirrorDisplayName());
        // An unchanged request count shows that the mirror stopped before contacting the backend,
        // and the old metadata name shows that an empty name does not erase a good one.
        EXPECT_EQ(server->requestCount(), requests);
        EXPECT_EQ(metadataName(), QStringLiteral("old"));
    }
    EXPECT_FALSE(uid.isEmpty());
}

TEST_F(SettingsFeedsTest, FailedMirrorIsRetriedWhenTheConnectionReturns) {
    const QString uid = startWithRow(
        "retry@example.test",
        [] {
            Json r = listsRow();
            r["full_name"] = "Selin Kaya";
            return r;
        }(),
        Json{{"full_name", "s"}});
    run(client->from("profiles").upsert(Json{{"id", uid.toStdString()}, {"full_name", "s"}}).execute());

    // Only the account update is refused; the profile table stays reachable, so an untouched
    // profile afterwards is the mirror's own doing.
    dev::Fault f;
    f.pathContains = "/auth/v1/user";
    f.method = "PUT";
    f.status = 500;
    f.times = -1;
    server->injectFault(f);
    run(service().mirrorDisplayName());
    EXPECT_EQ(logs.filter("İsim mirror-sync başarısız (reconnect'te tekrar denenecek): ").size(), 1);
    // The profile keeps its old name because a failed account write ends the mirror before the
    // profile write.
    EXPECT_EQ(profile(uid)->at("full_name"), "s");
    EXPECT_FALSE(service().mirrorRunning());
    server->clearFaults();

    // The connection comes back: the listener registered by init runs the mirror.
    emit monitor->stateChanged(ConnectivityState::offline, ConnectivityState::online);
    // Nothing here awaits the mirror that the signal starts, so the test polls the profile until
    // the name arrives.
    ASSERT_TRUE(waitUntil([&] { return profile(uid)->at("full_name") == "Selin Kaya"; }));
    EXPECT_EQ(metadataName(), QStringLiteral("Selin Kaya"));

    // After sign-out the listener is gone.
    service().clearForLogout();
    // Makes the names differ again. With equal names the mirror would send nothing anyway, and the
    // check below could not tell whether the listener was gone.
    run(client->from("profiles").update(Json{{"full_name", "s"}}).eq("id", uid.toStdString()).execute());
    const int requests = server->requestCount();
    emit monitor->stateChanged(ConnectivityState::offline, ConnectivityState::online);
    // Gives a listener that was still connected the chance to start its work before requests are
    // counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(server->requestCount(), requests);
}

TEST_F(SettingsFeedsTest, AcknowledgingANoticeSetsTheFlagAndTheDevicePreference) {
    // The two ways of acknowledging are wrapped as functions so that the dedicated method and the
    // general one go through the same checks.
    const struct {
        const char* flag;
        std::function<QCoro::Task<void>()> acknowledge;
    } cases[] = {
        {"vehicle_db_notice_acked", [this] { return service().acknowledgeVehicleDbNotice(); }},
        {"fiscal_notice_acked", [this] { return service().acknowledgeNotice("fiscal_notice_acked"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        EXPECT_FALSE(service().noticeFlag(c.flag));
        run(c.acknowledge());
        EXPECT_TRUE(service().noticeFlag(c.flag));
        // A second QSettings on the same file reads the stored preference without going through
        // the service, whose own answer was checked just above.
        QSettings reread(dir.path() + "/prefs.ini", QSettings::IniFormat);
        EXPECT_TRUE(reread.value(c.flag).toBool());
    }
}

TEST_F(SettingsFeedsTest, CurrentLanguageCodeFollowsTheAppLanguageElseThePlatform) {
    signUp(*client, "lang@example.test");
    online = false;
    run(service().init(std::make_shared<UserSettingsApi>(client.get())));
    // The expected fallback is worked out from the machine running the test, with English when its
    // locale is not among the supported languages.
    const QString platform = supportedLanguageOf(platformLocale()).value_or(QStringLiteral("en"));
    // A language that is not text is written back to the cache as the device's
    // language, and that row may be read back before the check; on a real
    // device that is the platform language.
    deviceLanguage = platform;
    struct Case {
        const char* name;
        Json language;
        QString expected;
    };
    // The stored text is trimmed and normalised: " fr " becomes fr and pt_br becomes pt-BR. A code
    // the app has no translation for, such as ko, is still returned. Blank text, numbers and null
    // count as no app language.
    const Case cases[] = {
        {"trimmed app language", " fr ", "fr"},
        {"upper case", "DE", "de"},
        {"with a region", "pt_br", "pt-BR"},
        {"not offered by the app", "ko", "ko"},
        {"blank", "   ", platform},
        {"a number", 3, platform},
        {"null", nullptr, platform},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run(service().updateSetting("language", c.language));
        EXPECT_EQ(currentLanguageCode(), c.expected);
    }
    // Without an app language a platform locale the app has no translation for keeps its tag.
    service().clearForLogout();
    setPlatformLocaleOverride(Locale("ko", QString("KR")));
    EXPECT_EQ(currentLanguageCode(), "ko-KR");
    // Unlike ko-KR, this locale does map to a language of the app: nn becomes no, and the region
    // is dropped.
    setPlatformLocaleOverride(Locale("nn", QString("NO")));
    EXPECT_EQ(currentLanguageCode(), "no");
    // The override is set through a free function and not through the fixture, so it must be
    // removed here or it would carry over into later tests.
    setPlatformLocaleOverride(std::nullopt);
}
