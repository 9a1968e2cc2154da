#pragma once
// The real window against the in-process stand-in for end-to-end tests: the process-wide
// services wired as the program wires them, a signed-up user, the app root started; helpers
// that find shown widgets, click, type, answer question sheets and read the local database.
#include "app/app_root.h"
#include "app/app_wiring.h"
#include "app/auth/welcome_screen.h"
#include "app/local_time_zone.h"
#include "app/splash_screen.h"
#include "core/log.h"
#include "core/translations.h"
#include "platform/file_picker.h"
#include "settings/app_modules.h"
#include "settings/offline_operation.h"
#include "settings/settings_cache_store.h"
#include "settings/settings_service.h"
#include "settings/user_settings_api.h"
#include "sync/encrypt_service.h"
#include "sync/initial_sync.h"
#include "sync/realtime_feed.h"
#include "sync/sync_fixture.h"
#include "ui/app_button.h"
#include "ui/display/app_text.h"
#include "ui/form_text_field.h"
#include "ui/theme_service.h"

#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTest>
#include <QUrl>
#include <cstdio>

namespace qw::test {

class AppEndToEndTest : public ::testing::Test, public StandInBackend {
protected:
    // A wait ends as soon as its condition holds; the bound is wide because a date run puts
    // three suites on the machine at once, and a whole window starting under it is slow.
    static constexpr int kWaitMs = 60000;

    void SetUp() override {
        // Set before the app root starts, which would otherwise keep the desktop's dialogs.
        if (FilePicker* picker = filePicker()) FilePicker::setInstance(picker);
        ASSERT_TRUE(dir.isValid());
        log::setPrinting(false);
        StandInOptions o;
        ConnectivityMonitor::Deps md;
        md.timers = &monitorTimers;
        md.interfaces = [] { return QList<InterfaceKind>{InterfaceKind::ethernet}; };
        md.resolve = [](QString) -> QCoro::Task<bool> { co_return true; };
        o.monitor = md;
        startStandIn(std::move(o));
        dev::registerSyncProcedures(*server);

        AppDatabase::setInstance(std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path() + "/local"}));
        SyncEngine::resetInstance();
        InitialSync::resetInstance();
        SettingsService::resetInstance();
        AppModules::resetInstance();
        ThemeService::resetInstance();
        EncryptService::resetInstance();
        // The device's key, as the keyring would give it at start.
        EncryptService::instance().setKey(QByteArray(EncryptService::kKeyBytes, 'd'));
        resetServices();

        SettingsService::Deps deps;
        deps.cache = std::make_shared<SqlSettingsCacheStore>(AppDatabase::instance());
        deps.preferences = [this] { return &prefs; };
        deps.applyThemeMode = [](const QString& mode) { ThemeService::instance().applyModeText(mode); };
        wireOfflineSettingsQueue();
        deps.enqueue = registeredOfflineEnqueue();
        SettingsService::instance().configure(deps);
        wireThemeSettings();
        await(SettingsService::instance().init(std::make_shared<UserSettingsApi>(client.get())));
        wireSyncServices(AppDatabase::instance(), client.get());

        const AuthResponse r = await(client->signUp(QStringLiteral("owner@example.com"), QStringLiteral("e2e-pass-1")));
        ASSERT_TRUE(r.session.has_value());
        userId = r.session->user.id;

        prefs.setValue(WelcomeIntroStore::key(), true);
        root = std::make_unique<AppRoot>();
        root->resize(1280, 860);
        root->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
        root->start(QString());
    }

    void TearDown() override {
        // A failed road shows what the program logged on its way (the last lines of the ring).
        if (HasFailure())
            for (const QString& line : log::recentLines()) std::fprintf(stderr, "log: %s\n", qPrintable(line));
        root.reset();
        // The realtime feed lives for the whole process and holds the database by pointer: its
        // channel stops before the database goes, or a late message reaches a destroyed one.
        appRealtimeFeed().stop();
        waitUntil([] { return !InitialSync::instance().isPulling(); }, kWaitMs);
        // A return to the foreground (a window state change) waits a moment before it settles payments.
        waitUntil([] { return !settlingPaymentsForTest(); }, kWaitMs);
        waitUntil([] { return !SyncEngine::instance().busy(); }, kWaitMs);
        waitUntil([] { return !SettingsService::instance().seeding() && !SettingsService::instance().mirrorRunning(); },
                  kWaitMs);
        synctest::pumpEvents(20);
        registerOfflineEnqueue({});
        resetServices();
        SyncEngine::resetInstance();
        InitialSync::resetInstance();
        AppModules::resetInstance();
        SettingsService::resetInstance();
        ThemeService::resetInstance();
        EncryptService::resetInstance();
        stopStandIn();
        appRealtimeFeed().setDatabase(nullptr);
        AppDatabase::setInstance(nullptr);
        resetLocalTimeZone();
        synctest::pumpEvents();
        if (filePicker()) FilePicker::setInstance(nullptr);
    }
    // The files the user picks in a test; the desktop's dialogs when none.
    virtual FilePicker* filePicker() { return nullptr; }

    // The feature services a test uses, back to their first state (at start and at the end).
    virtual void resetServices() {}

    // Signed in, the set-up a new account owes finished as the wizard would, and the guided
    // tour's offer answered "not now".
    void finishSetupAndDeclineTours() {
        ASSERT_TRUE(waitUntil(
            [&] {
                const QString p = QUrl(location()).path();
                return p == "/setup" || p == "/dashboard";
            },
            kWaitMs))
            << location().toStdString();
        await(AppModules::instance().finishSetup("locksmith", "Keys & Co", Json::object()));
        AppButton* notNow = nullptr;
        waitUntil(
            [&] {
                return (notNow = sheetAction(translate("onboarding.flow_ask_title"), "secondaryAction")) != nullptr;
            },
            kWaitMs);
        click(notNow);
        ASSERT_TRUE(
            waitUntil([&] { return sheetAction(translate("onboarding.flow_ask_title"), "secondaryAction") == nullptr; },
                      kWaitMs));
    }

    QString location() const { return root->navigator()->currentLocation(); }
    template <class T> T* shown(const QString& name = {}) const {
        for (T* w : root->findChildren<T*>(name))
            if (w->isVisible()) return w;
        return nullptr;
    }
    template <class T> T* waitShown(const QString& name = {}) {
        T* found = nullptr;
        waitUntil([&] { return (found = shown<T>(name)) != nullptr; }, kWaitMs);
        return found;
    }
    void click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    void type(FormTextField* field, const QString& text) {
        ASSERT_NE(field, nullptr);
        QLineEdit* edit = field->input();
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }
    // An answer of the shown question sheet with this title.
    AppButton* sheetAction(const QString& title, const QString& action) const {
        for (QWidget* body : root->findChildren<QWidget*>("confirmSheetBody")) {
            if (!body->isVisible()) continue;
            if (auto* t = body->findChild<AppText*>("confirmTitle"); t && t->text() == title)
                return body->findChild<AppButton*>(action);
        }
        return nullptr;
    }
    // A row of this user as another device leaves it and a pull brings it here: on the backend
    // and, synced, in the local table. Stored only locally, it would be dropped as deleted
    // elsewhere by the next reconciling pull, which may come at any time after sign-in.
    void storePulled(const QString& table, QMap<QString, SqlValue> cells) {
        cells.insert("user_id", userId);
        if (!cells.contains("created_at")) cells.insert("created_at", QStringLiteral("2026-01-01T00:00:00.000Z"));
        if (!cells.contains("updated_at")) cells.insert("updated_at", nowUtcIso());
        Json row = Json::object();
        QStringList names, marks;
        SqlParams params;
        for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
            const SqlValue& v = it.value();
            const std::string name = it.key().toStdString();
            if (v.isInteger())
                row[name] = v.integer();
            else if (v.isReal())
                row[name] = v.real();
            else if (v.isText())
                row[name] = v.text().toStdString();
            else
                row[name] = nullptr;
            names << it.key();
            marks << QStringLiteral("?");
            params.push_back(v);
        }
        server->store().insert(table, dev::Caller{QStringLiteral("service_role"), QString()}, Json::array({row}),
                               /*upsert=*/true);
        AppDatabase::instance().executeBlocking(
            QStringLiteral("INSERT OR REPLACE INTO %1 (%2, is_synced) VALUES (%3, 1)")
                .arg(table, names.join(", "), marks.join(", ")),
            params);
        AppDatabase::instance().notifyTablesUpdated({table});
    }
    QString cell(const QString& sql, const SqlParams& params = {}) {
        const SqlResult r = AppDatabase::instance().selectBlocking(sql, params);
        return r.isEmpty() ? QString() : r.at(0, 0).toText();
    }

    QTemporaryDir dir;
    ManualTimerSource monitorTimers;
    QSettings prefs{dir.path() + "/prefs.ini", QSettings::IniFormat};
    std::unique_ptr<AppRoot> root;
    QString userId;
};

}  // namespace qw::test
