#pragma once
// The settings service over a real temporary database and the local stand-in
// backend started in-process, with a signed-in user.
#include "backend/backend_client.h"
#include "backend/connectivity_monitor.h"
#include "backend/supabase_call.h"
#include "core/log.h"
#include "data/app_database.h"
#include "devbackend/dev_backend.h"
#include "settings/settings_cache_store.h"
#include "settings/settings_service.h"
#include "support/stand_in_backend.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace qw::settings_testing {

using test::waitUntil;

// A backend access that lets another device write between this device's read
// and its guarded update, once.
class InterferingApi : public UserSettingsApi {
public:
    using UserSettingsApi::UserSettingsApi;
    std::function<void()> interfere;
    int fetches = 0;
    QCoro::Task<std::optional<Json>> fetchRow(QString userId) override {
        auto row = co_await UserSettingsApi::fetchRow(userId);
        ++fetches;
        if (interfere) {
            auto once = std::move(interfere);
            interfere = nullptr;
            once();
        }
        co_return row;
    }
};

// The body the backend answers a stale guarded update with.
inline Json staleFaultBody() {
    return Json{{"code", "P0001"},
                {"details", nullptr},
                {"hint", nullptr},
                {"message", "STALE_UPDATE: user_settings row changed on the server"}};
}

class SettingsFixture : public ::testing::Test, public test::StandInBackend {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        startStandIn();
        db = std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path() + "/db"});
        cache = std::make_shared<SqlSettingsCacheStore>(*db);
        prefs = std::make_unique<QSettings>(dir.path() + "/prefs.ini", QSettings::IniFormat);
        log::setSink([this](const QString& line) { logs << line; });
        SettingsService::resetInstance();
        configureService();
    }

    void TearDown() override {
        log::setSink({});
        SettingsService::resetInstance();
        stopStandIn();
    }

    // Waits until the backend has seen no request for a while: the service writes without
    // waiting (the sign-up's defaults, a tour's progress).
    void quiesce() {
        int seen = -1;
        while (seen != server->requestCount()) {
            seen = server->requestCount();
            waitUntil([] { return false; }, 150);
        }
    }

    void configureService() {
        SettingsService::Deps d;
        d.cache = cache;
        d.userId = [this] { return currentUserIdOf(client.get()); };
        d.isOnline = [this] { return online; };
        d.enqueue = [this](QueuedOperation op) -> QCoro::Task<void> {
            queued.push_back(std::move(op));
            co_return;
        };
        d.applyThemeMode = [this](const QString& mode) { appliedThemes << mode; };
        d.deviceLanguage = [this] { return deviceLanguage; };
        d.preferences = [this] { return prefs.get(); };
        service().configure(d);
    }

    SettingsService& service() { return SettingsService::instance(); }

    // Waits for a task; its failure is rethrown here (waitFor alone would
    // never return from a task that throws).
    template <typename T> T run(QCoro::Task<T>&& task) {
        std::exception_ptr error;
        std::optional<T> out;
        QCoro::waitFor(capture(std::move(task), error, out));
        if (error) std::rethrow_exception(error);
        return std::move(*out);
    }
    void run(QCoro::Task<void>&& task) {
        std::exception_ptr error;
        QCoro::waitFor(captureVoid(std::move(task), error));
        if (error) std::rethrow_exception(error);
    }
    template <typename T>
    static QCoro::Task<void> capture(QCoro::Task<T> task, std::exception_ptr& error, std::optional<T>& out) {
        try {
            out.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
    }
    static QCoro::Task<void> captureVoid(QCoro::Task<void> task, std::exception_ptr& error) {
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
    }

    QString signUp(BackendClient& c, const QString& email, Json data = Json::object()) {
        const AuthResponse r = run(c.signUp(email, "secret-pass", data));
        EXPECT_TRUE(r.session.has_value());
        return r.session ? r.session->user.id : QString();
    }

    // Signs up, optionally creates the backend row, and starts the service
    // without the background refresh, then refreshes once.
    QString startWithRow(const QString& email, std::optional<Json> row, Json metadata = Json::object()) {
        const QString uid = signUp(*client, email, metadata);
        if (row) {
            Json r = *row;
            r["user_id"] = uid.toStdString();
            run(client->from("user_settings").insert(r).execute());
        }
        const bool wasOnline = online;
        online = false;
        run(service().init(std::make_shared<UserSettingsApi>(client.get())));
        online = wasOnline;
        if (online) run(service().refreshSettingsFromRemote());
        return uid;
    }

    // The user's backend row, read with the given client.
    std::optional<Json> backendRow(BackendClient& c, const QString& userId) {
        const Json data =
            run(c.from("user_settings").select().eq("user_id", userId.toStdString()).maybeSingle().execute());
        if (data.is_object()) return data;
        return std::nullopt;
    }
    std::optional<Json> cacheRow(const QString& userId) { return run(cache->rowForUser(userId)); }

    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    std::shared_ptr<SqlSettingsCacheStore> cache;
    std::unique_ptr<QSettings> prefs;
    // What the service takes for the interface language of this device.
    QString deviceLanguage = QStringLiteral("de");
    QStringList logs;
    bool online = true;
    std::vector<QueuedOperation> queued;
    QStringList appliedThemes;
};

}  // namespace qw::settings_testing
