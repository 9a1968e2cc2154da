#pragma once
// The feature repositories over a real temporary database (watch timers moved
// by hand), the local stand-in backend started in-process for a real signed-in
// session, and the settings service reading that user's settings.
#include "backend/backend_client.h"
#include "backend/connectivity_monitor.h"
#include "backend/supabase_call.h"
#include "data/database_accessor.h"
#include "data/engine_support.h"
#include "data/queries/list_stream.h"
#include "data/queries_fixture.h"
#include "data/tables/all_tables.h"
#include "devbackend/dev_backend.h"
#include "features/records/feature_repo.h"
#include "settings/settings_cache_store.h"
#include "settings/settings_service.h"
#include "settings/user_settings_api.h"
#include "support/stand_in_backend.h"
#include "support/time_zone_scope.h"

#include <QDeadlineTimer>
#include <QMap>
#include <QSettings>
#include <cstdlib>
#include <initializer_list>
#include <string>

namespace qw::test {

// Switches the process time zone for one scope and restores it after.
using ::qw::test::TimeZoneScope;

// The texts the repositories see instead of the delivered translations.
inline QString featureTranslate(const QString& key) {
    static const QMap<QString, QString> texts = {
        {QStringLiteral("common.record_prefix_job"), QStringLiteral("JB")},
        {QStringLiteral("common.record_prefix_vehicle"), QStringLiteral("VH")},
        {QStringLiteral("jobs.quick_title_lockout"), QStringLiteral("Locked out")},
        {QStringLiteral("properties.type_office"), QStringLiteral("Workspace")},
        {QStringLiteral("properties.type_residential"), QStringLiteral("Home")},
        {QStringLiteral("todo.quick_task_templates.order_supplies"), QStringLiteral("Buy stock")},
        {QStringLiteral("todo.quick_task_templates.return_call"), QStringLiteral("Phone back")},
        {QStringLiteral("vault.cat_accounts"), QStringLiteral("Logins")},
    };
    return texts.value(key, key);
}

class FeaturesTest : public QueriesTest, public StandInBackend {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        startStandIn();
        prefs_ = std::make_unique<QSettings>(dir_.path() + QStringLiteral("/prefs.ini"), QSettings::IniFormat);
        SettingsService::resetInstance();
        SettingsService::Deps d;
        d.cache = std::make_shared<SqlSettingsCacheStore>(db());
        d.userId = [this] { return currentUserIdOf(client.get()); };
        d.isOnline = [this] { return online_; };
        d.enqueue = [](QueuedOperation) -> QCoro::Task<void> { co_return; };
        d.deviceLanguage = [] { return QStringLiteral("en"); };
        d.preferences = [this] { return prefs_.get(); };
        SettingsService::instance().configure(d);
    }

    void TearDown() override {
        SettingsService::resetInstance();
        stopStandIn();
        EngineTest::TearDown();
    }

    // Signs the fixture's client up (and in); returns the user id.
    QString signIn(const QString& email = QStringLiteral("owner@example.test")) {
        const AuthResponse r = await(client->signUp(email, QStringLiteral("secret-pass"), Json::object()));
        EXPECT_TRUE(r.session.has_value());
        return r.session ? r.session->user.id : QString();
    }

    // Stores a settings row for the signed-in user on the backend and loads it.
    void loadSettings(Json row) {
        row["user_id"] = currentUserIdOf(client.get()).value_or(QString()).toStdString();
        await(client->from("user_settings").insert(row).execute());
        online_ = false;
        await(SettingsService::instance().init(std::make_shared<UserSettingsApi>(client.get())));
        online_ = true;
        await(SettingsService::instance().refreshSettingsFromRemote());
    }

    // Repository dependencies: this database, this client, the fixture texts.
    FeatureRepo::Deps deps() {
        FeatureRepo::Deps d;
        d.client = client.get();
        d.database = &db();
        d.settings = &SettingsService::instance();
        d.translate = featureTranslate;
        return d;
    }

    std::unique_ptr<QSettings> prefs_;
    bool online_ = true;
};

}  // namespace qw::test
