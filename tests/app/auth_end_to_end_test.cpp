// A new user's whole way through the real window against the in-process
// stand-in, driven only through the screens: the welcome intro, sign-up, the
// confirmation link of the "mailed" e-mail, the verification poll, the app,
// the in-app sign-out and a second sign-in; then a second account on the same
// machine sees nothing of the first one, not even through a typed record link.
// With QW_AUTH_SHOTS_DIR set, the window is written there at each step.
#include "app/app_root.h"
#include "app/app_wiring.h"
#include "app/auth/auth_controller.h"
#include "app/auth/auth_screen_deps.h"
#include "app/auth/email_verification_screen.h"
#include "app/auth/login_screen.h"
#include "app/auth/sign_up_screen.h"
#include "app/auth/welcome_screen.h"
#include "app/local_time_zone.h"
#include "app/main_layout.h"
#include "app/splash_screen.h"
#include "core/json.h"
#include "core/translations.h"
#include "features/jobs/job_repo.h"
#include "features/onboarding/tour_service.h"
#include "settings/app_modules.h"
#include "settings/offline_operation.h"
#include "settings/settings_cache_store.h"
#include "settings/settings_service.h"
#include "settings/user_settings_api.h"
#include "sync/initial_sync.h"
#include "sync/offline_queue.h"
#include "sync/sync_fixture.h"
#include "ui/app_button.h"
#include "ui/display/app_text.h"
#include "ui/inputs/phone_number_field.h"
#include "ui/tappable_surface.h"
#include "ui/theme_service.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <QUrlQuery>

namespace qw {
namespace {

using synctest::await;
using synctest::pumpEvents;
using synctest::waitUntil;

// Wide: a wait ends as soon as its condition holds, and a date run shares the machine three ways.
constexpr int kWaitMs = 60000;
// A whole account's first download behind an open dashboard: about a second here, and far more
// on a machine running three date runs of the suite at once.
constexpr int kPullWaitMs = 90000;

class AuthEndToEndTest : public ::testing::Test, public test::StandInBackend {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        log::setPrinting(false);
        test::StandInOptions o;
        o.requireEmailConfirmation = true;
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
        JobRepo::resetInstance();
        ThemeService::resetInstance();
        AuthController::setInstance(nullptr);
        AuthScreenDeps::setDefaultTimers(&authTimers);

        // The same start-up wiring as the program's.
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

        root = std::make_unique<AppRoot>();
        root->resize(1280, 800);
        root->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
        root->start(QString());
    }

    void TearDown() override {
        root.reset();
        waitUntil([] { return !InitialSync::instance().isPulling(); }, kWaitMs);
        waitUntil([] { return !SyncEngine::instance().busy(); }, kWaitMs);
        waitUntil([] { return !SettingsService::instance().seeding() && !SettingsService::instance().mirrorRunning(); },
                  kWaitMs);
        pumpEvents(20);
        registerOfflineEnqueue({});
        AuthScreenDeps::setDefaultTimers(nullptr);
        AuthController::setInstance(nullptr);
        JobRepo::resetInstance();
        SyncEngine::resetInstance();
        InitialSync::resetInstance();
        AppModules::resetInstance();
        SettingsService::resetInstance();
        ThemeService::resetInstance();
        stopStandIn();
        AppDatabase::setInstance(nullptr);
        // The window took the device's zone for the whole process.
        resetLocalTimeZone();
        pumpEvents();
    }

    QString location() const { return root->navigator()->currentLocation(); }
    bool waitForLocation(const QString& path) {
        return waitUntil([&] { return QUrl(location()).path() == path; }, kWaitMs);
    }

    // The visible widget of a type (pages being replaced may linger hidden for a moment).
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

    void type(const QString& field, const QString& text) {
        auto* edit = waitShown<QLineEdit>(field);
        ASSERT_NE(edit, nullptr) << field.toStdString();
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }
    void click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }

    void shot(const QString& name) {
        const QString shots = qEnvironmentVariable("QW_AUTH_SHOTS_DIR");
        if (shots.isEmpty()) return;
        QDir().mkpath(shots);
        pumpEvents(10);
        root->grab().save(shots + "/e2e_" + name + ".png");
    }

    QString sessionUserId() const { return client->currentSession() ? client->currentSession()->user.id : QString(); }

    // The first download of the signed-in account has finished and the sign-in start has run.
    bool settled() {
        const QString user = sessionUserId();
        return waitUntil(
            [&] {
                const bool downloaded =
                    AppDatabase::instance()
                        .selectBlocking("SELECT 1 FROM sync_meta WHERE table_name = '_sync_complete' AND user_id = ?",
                                        {user})
                        .rowCount() == 1;
                return downloaded && !root->sessionLifecycle()->signInRunning() && !InitialSync::instance().isPulling();
            },
            kPullWaitMs);
    }

    // The last confirmation link "mailed" to this address.
    QString confirmationLinkFor(const QString& email) const {
        static const QRegularExpression link(QStringLiteral("confirmation link for (\\S+): (\\S+)"));
        QString found;
        for (const QString& line : mailbox) {
            const auto m = link.match(line);
            if (m.hasMatch() && m.captured(1) == email) found = m.captured(2);
        }
        return found;
    }

    // Opens the link as a mail reader would; the address is confirmed on the server.
    int openLink(const QString& url) {
        QNetworkAccessManager nam;
        QNetworkRequest request{QUrl(url)};
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = nam.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        return status;
    }

    // Lets the intro type its page out, then taps it.
    void readAndTapWelcomePage(WelcomeScreen* w, int page) {
        ASSERT_EQ(w->currentPage(), page);
        // Each typing pause goes on from the event loop once its timer fired.
        for (int i = 0; i < 2000 && !w->pageReady(); ++i) {
            authTimers.advance(std::chrono::milliseconds(10));
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(w->pageReady()) << "page " << page;
        shot(QStringLiteral("01_welcome_page_%1").arg(page + 1));
        click(w->childAt(w->rect().center()));  // what a pointer there hits
    }

    void signInThroughLogin(const QString& email, const QString& password) {
        ASSERT_TRUE(waitForLocation("/login")) << location().toStdString();
        type("loginEmail", email);
        type("loginPassword", password);
        click(waitShown<AppButton>("signInButton"));
    }

    // A new account's dashboard offers the guided tours once; "not now" skips them all.
    void declineTourOffer() {
        QWidget* sheet = waitShown<QWidget>("confirmSheetBody");
        ASSERT_NE(sheet, nullptr) << "no tour offer at " << location().toStdString();
        auto* title = sheet->findChild<AppText*>("confirmTitle");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), translate("onboarding.flow_ask_title"));
        click(sheet->findChild<AppButton*>("secondaryAction"));
        ASSERT_TRUE(waitUntil([&] { return shown<QWidget>("confirmSheetBody") == nullptr; }, kWaitMs));
        // Until the answer is stored, a dashboard opened again asks again (and that sheet would
        // stand where the sign-out question is expected).
        ASSERT_TRUE(waitUntil([] { return isTourFlowOfferedLocally(); }, kWaitMs));
    }

    // The settings screen's sign-out (the sidebar opens the settings), confirmed in the question sheet.
    void signOutFromSettings(const QString& expectedTitle) {
        QWidget* settings = waitShown<QWidget>("sidebarSettings");
        ASSERT_NE(settings, nullptr) << "no settings in the sidebar at " << location().toStdString();
        click(settings);
        ASSERT_TRUE(waitForLocation("/settings")) << location().toStdString();
        QWidget* action = waitShown<QWidget>("settingsSection_signOut");
        ASSERT_NE(action, nullptr) << "no sign-out in the settings header";
        click(action);
        QWidget* sheet = waitShown<QWidget>("confirmSheetBody");
        ASSERT_NE(sheet, nullptr);
        auto* title = sheet->findChild<AppText*>("confirmTitle");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), expectedTitle);
        if (!qEnvironmentVariableIsEmpty("QW_AUTH_SHOTS_DIR"))
            waitUntil([] { return false; }, 500);  // the sheet slides in
        shot(QStringLiteral("sign_out_question_%1").arg(++signOuts));
        click(sheet->findChild<AppButton*>("primaryAction"));
        ASSERT_TRUE(waitForLocation("/login")) << location().toStdString();
        ASSERT_TRUE(waitUntil([&] { return !client->currentSession().has_value(); }, kWaitMs));
        // The sign-out steps (sync reset included) finish before the next account comes.
        ASSERT_TRUE(
            waitUntil([] { return !SyncEngine::instance().initialized() && !SyncEngine::instance().busy(); }, kWaitMs));
    }

    QTemporaryDir dir;
    // The stand-in "mails" confirmation links by writing them to its log: that log is the mailbox.
    QStringList& mailbox = serverLog;
    ManualTimerSource monitorTimers;
    ManualTimerSource authTimers;
    QSettings prefs{dir.path() + "/prefs.ini", QSettings::IniFormat};
    std::unique_ptr<AppRoot> root;
    int signOuts = 0;
};

TEST_F(AuthEndToEndTest, NewUserSignsUpVerifiesSignsOutAndInAndTheNextAccountSeesNothingOfTheirs) {
    const QString email = "ada@example.com";
    const QString password = "locks-and-keys-1";

    // A fresh device: the splash sends the new user to the intro.
    auto* splash = waitShown<SplashScreen>();
    ASSERT_NE(splash, nullptr);
    await(splash->decideStartRoute());
    ASSERT_TRUE(waitForLocation("/welcome")) << location().toStdString();
    auto* welcome = waitShown<WelcomeScreen>();
    ASSERT_NE(welcome, nullptr);
    // A tap before the page has typed itself out does nothing.
    click(welcome);
    EXPECT_EQ(welcome->currentPage(), 0);
    for (int page = 0; page < 3; ++page) ASSERT_NO_FATAL_FAILURE(readAndTapWelcomePage(welcome, page));
    ASSERT_TRUE(waitForLocation("/login")) << location().toStdString();
    EXPECT_TRUE(WelcomeIntroStore::instance().hasSeen());

    // Sign-up from the login screen.
    click(waitShown<QPushButton>("goSignUp"));
    ASSERT_TRUE(waitForLocation("/signup")) << location().toStdString();
    type("signUpFullName", "Ada Lovelace");
    type("signUpEmail", email);
    type("signUpPassword", password);
    type("signUpConfirm", password);
    shot("02_sign_up_filled");
    click(waitShown<AppButton>("signUpButton"));

    // The address must be confirmed first: the verification screen waits, signed out.
    ASSERT_TRUE(waitForLocation("/email-verification")) << location().toStdString();
    const QUrlQuery query(QUrl(location()).query());
    EXPECT_EQ(query.queryItemValue("email", QUrl::FullyDecoded), email);
    const QString userA = query.queryItemValue("userId");
    ASSERT_FALSE(userA.isEmpty());
    EXPECT_FALSE(client->currentSession().has_value());
    auto* verification = waitShown<EmailVerificationScreen>();
    ASSERT_NE(verification, nullptr);
    ASSERT_TRUE(waitUntil([&] { return verification->checksStarted() >= 1 && !verification->isChecking(); }));
    shot("03_email_verification");

    // Rows of this account on the server, for the first download to bring down.
    server->store().insert(
        "jobs", dev::Caller{"authenticated", userA},
        Json::array({Json{{"id", "job-of-ada"}, {"user_id", userA.toStdString()}, {"title", "Rekey the shop door"}}}));

    // The user opens the link of the confirmation e-mail; the next timed check notices.
    const QString link = confirmationLinkFor(email);
    ASSERT_FALSE(link.isEmpty()) << mailbox.join('\n').toStdString();
    const int status = openLink(link);
    EXPECT_TRUE(status == 200 || status == 303) << status;
    EXPECT_EQ(QUrl(location()).path(), "/email-verification");  // nothing moves before the poll asks
    authTimers.advance(std::chrono::seconds(5));

    // Signed in with the credentials typed at sign-up; a new account owes the set-up first.
    ASSERT_TRUE(waitUntil([&] { return sessionUserId() == userA; }, kWaitMs));
    ASSERT_TRUE(waitForLocation("/setup")) << location().toStdString();
    ASSERT_TRUE(settled());
    EXPECT_EQ(AppDatabase::instance().selectBlocking("SELECT user_id FROM jobs WHERE id = 'job-of-ada'").rowCount(), 1);
    // The set-up wizard is another screen; finishing it is what it would do.
    await(AppModules::instance().finishSetup("locksmith", "Ada's Keys", Json::object()));
    root->navigator()->go("/dashboard");
    ASSERT_TRUE(waitForLocation("/dashboard")) << location().toStdString();
    ASSERT_NE(waitShown<MainLayout>(), nullptr);
    shot("04_dashboard");
    ASSERT_NO_FATAL_FAILURE(declineTourOffer());

    // Ada's own record page opens.
    ASSERT_TRUE(await(JobRepo::instance().getJob("job-of-ada")).has_value());
    root->navigator()->go("/jobs/job-of-ada");
    pumpEvents(20);
    EXPECT_EQ(location(), "/jobs/job-of-ada");

    // Sign out from inside the app, then back in.
    root->navigator()->go("/dashboard");
    ASSERT_TRUE(waitForLocation("/dashboard"));
    ASSERT_NO_FATAL_FAILURE(signOutFromSettings(translate("menu.sign_out")));
    shot("05_signed_out");
    ASSERT_NO_FATAL_FAILURE(signInThroughLogin(email, password));
    ASSERT_TRUE(waitForLocation("/dashboard")) << location().toStdString();
    EXPECT_EQ(sessionUserId(), userA);
    ASSERT_TRUE(settled());
    // Sync starts again for the returning user.
    EXPECT_TRUE(waitUntil([&] { return SyncEngine::instance().userId() == std::optional<QString>(userA); }, kWaitMs));
    ASSERT_NE(waitShown<MainLayout>(), nullptr);
    shot("06_signed_in_again");

    // A change that cannot reach the backend: the sign-out warns, and confirming drops only Ada's queue.
    dev::Fault down;
    down.pathContains = "jobs";
    down.status = 503;
    down.times = -1;
    server->injectFault(down);
    await(OfflineQueue::instance().enqueue(
        "INSERT", Json{{"id", "job-unsent"}, {"user_id", userA.toStdString()}, {"title", "Cut two keys"}}, "job-unsent",
        "jobs", userA, false));
    const QString otherUsersRow = "INSERT INTO sync_queue (user_id, table_name, record_id, operation, payload, op_id, "
                                  "priority, retry_count, created_at) VALUES ('someone-else', 'jobs', 'x', 'INSERT', "
                                  "'{}', 'op-x', 5, 0, '2026-01-01T00:00:00.000000Z')";
    AppDatabase::instance().executeBlocking(otherUsersRow);
    auto queuedFor = [](const QString& user) {
        return AppDatabase::instance().selectBlocking("SELECT 1 FROM sync_queue WHERE user_id = ?", {user}).rowCount();
    };
    ASSERT_GE(queuedFor(userA), 1);
    ASSERT_NO_FATAL_FAILURE(signOutFromSettings(translate("menu.sign_out_pending_title")));
    server->clearFaults();
    EXPECT_TRUE(waitUntil([&] { return queuedFor(userA) == 0; }, kWaitMs));
    EXPECT_EQ(queuedFor("someone-else"), 1);

    // A second account on the same machine (made and confirmed at the stand-in).
    const QString otherEmail = "grace@example.com";
    {
        BackendClient other(BackendConfig{server->url(), server->anonKey()}, std::make_shared<MemorySessionStore>());
        other.setAutoRefresh(false);
        await(other.signUp(otherEmail, password));
        ASSERT_TRUE(server->confirmEmail(otherEmail));
    }
    ASSERT_NO_FATAL_FAILURE(signInThroughLogin(otherEmail, password));
    ASSERT_TRUE(waitForLocation("/dashboard")) << location().toStdString();
    const QString userB = sessionUserId();
    ASSERT_FALSE(userB.isEmpty());
    ASSERT_NE(userB, userA);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(waitUntil([&] { return SyncEngine::instance().userId() == std::optional<QString>(userB); }, kWaitMs));

    // Ada's job is still on this device, yet Grace cannot read it ...
    auto kept = AppDatabase::instance().selectBlocking("SELECT user_id FROM jobs WHERE id = 'job-of-ada'");
    ASSERT_EQ(kept.rowCount(), 1);
    EXPECT_FALSE(await(JobRepo::instance().getJob("job-of-ada")).has_value());
    // ... nor open it by typing its address: the shell turns to the list instead.
    root->navigator()->go("/jobs/job-of-ada");
    ASSERT_TRUE(waitForLocation("/jobs")) << location().toStdString();
    shot("07_other_account_refused");
}

// The phone of a new account is picked with the country menu and typed as a national number;
// the account keeps the composed international number.
TEST_F(AuthEndToEndTest, SignUpWithACountryPickedInTheMenuStoresTheComposedPhone) {
    auto* splash = waitShown<SplashScreen>();
    ASSERT_NE(splash, nullptr);
    await(splash->decideStartRoute());
    ASSERT_TRUE(waitForLocation("/welcome")) << location().toStdString();
    root->navigator()->go("/signup");
    ASSERT_TRUE(waitForLocation("/signup")) << location().toStdString();
    type("signUpFullName", "Grace Hopper");
    type("signUpEmail", "grace@example.com");

    auto* phone = waitShown<PhoneNumberField>();
    ASSERT_NE(phone, nullptr);
    click(phone->countryButton());
    CountryCodeMenu* menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = phone->countryMenu()) != nullptr && menu->isVisible(); }, kWaitMs));
    menu->search()->setFocus();
    QTest::keyClicks(menu->search(), "ital");
    ASSERT_TRUE(waitUntil([&] { return menu->list()->count() == 1; }, kWaitMs)) << menu->list()->count();
    QListWidget* list = menu->list();
    QStringList shownRow;
    if (QWidget* row = list->itemWidget(list->item(0)))
        for (AppText* t : row->findChildren<AppText*>()) shownRow << t->text();
    EXPECT_EQ(shownRow.value(1), "Italy") << shownRow.join(' ').toStdString();
    shot("sign_up_country_menu");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    ASSERT_TRUE(waitUntil([&] { return phone->countryMenu() == nullptr; }, kWaitMs));
    EXPECT_EQ(phone->selectedCountry().isoCode, "IT");

    type("signUpPhone", "06 6982 1234");
    type("signUpPassword", "secret-pass");
    type("signUpConfirm", "secret-pass");
    shot("sign_up_with_phone");
    click(waitShown<AppButton>("signUpButton"));

    ASSERT_TRUE(waitForLocation("/email-verification")) << location().toStdString();
    const QUrlQuery query(QUrl(location()).query());
    EXPECT_EQ(query.queryItemValue("phone", QUrl::FullyDecoded), "+390669821234");
    // The screen's first check runs out before the address is confirmed (its timer stands still).
    auto* verification = waitShown<EmailVerificationScreen>();
    ASSERT_NE(verification, nullptr);
    ASSERT_TRUE(waitUntil([&] { return verification->checksStarted() >= 1 && !verification->isChecking(); }));
    // What the account holds, read back by a password sign-in of its own once the address is confirmed.
    ASSERT_TRUE(server->confirmEmail("grace@example.com"));
    QNetworkAccessManager nam;
    QNetworkRequest request(QUrl(server->url() + "/auth/v1/token?grant_type=password"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setRawHeader("apikey", server->anonKey().toUtf8());
    QNetworkReply* reply = nam.post(request, QByteArray(R"({"email":"grace@example.com","password":"secret-pass"})"));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const Json session = Json::parse(reply->readAll().toStdString(), nullptr, false);
    reply->deleteLater();
    ASSERT_TRUE(session.is_object() && session.contains("user")) << session.dump();
    EXPECT_EQ(session["user"]["user_metadata"].value("phone", std::string()), "+390669821234") << session.dump();
}

}  // namespace
}  // namespace qw
