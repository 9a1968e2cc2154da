// A user's way through the vault in the real window against the in-process
// stand-in, driven through the screens: "/vault?action=create" opens the form,
// an entry with a password and a photo is saved, found by a word, opened, its
// password revealed and copied, and deleted; the backend holds the password as
// typed and this device only its cipher. With QW_VAULT_SHOTS_DIR set, the
// window is written there at each step.
#include "app/app_root.h"
#include "app/app_wiring.h"
#include "app/local_time_zone.h"
#include "app/main_layout.h"
#include "app/splash_screen.h"
#include "features/attachments/attachment_section.h"
#include "features/vault/add_vault_entry_screen.h"
#include "features/vault/vault_entry_detail_screen.h"
#include "features/vault/vault_entry_tile.h"
#include "features/vault/vault_screen.h"
#include "platform/file_picker.h"
#include "settings/app_modules.h"
#include "settings/offline_operation.h"
#include "settings/settings_cache_store.h"
#include "settings/settings_service.h"
#include "settings/user_settings_api.h"
#include "support/photo_bytes.h"
#include "sync/encrypt_service.h"
#include "sync/initial_sync.h"
#include "sync/sync_fixture.h"
#include "ui/app_button.h"
#include "ui/display/copyable_secret_field.h"
#include "ui/display/surface_card.h"
#include "ui/form_text_field.h"
#include "ui/lists/search_input.h"
#include "ui/tappable_surface.h"
#include "ui/theme_service.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTest>

namespace qw {
namespace {

using synctest::await;
using synctest::pumpEvents;
using synctest::waitUntil;

constexpr int kWaitMs = 20000;

// The photo the user picks.
class OnePhotoPicker : public FilePicker {
public:
    QCoro::Task<QList<PickedFile>> pickImages(bool, std::optional<int>) override {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor::fromRgb(0x2563EB));
        const QByteArray jpeg = test::encodeImage(image, "JPEG");
        co_return QList<PickedFile>{
            PickedFile{QStringLiteral("door.jpg"), QStringLiteral("/photos/door.jpg"), jpeg.size(), jpeg}};
    }
    QCoro::Task<QList<PickedFile>> pickFiles(bool) override { co_return {}; }
};

class VaultEndToEndTest : public ::testing::Test, public test::StandInBackend {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        log::setPrinting(false);
        test::StandInOptions o;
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
        VaultRepo::resetInstance();
        ThemeService::resetInstance();
        EncryptService::resetInstance();
        // The device's key, as the keyring would give it at start.
        EncryptService::instance().setKey(QByteArray(EncryptService::kKeyBytes, 'd'));
        FilePicker::setInstance(&picker);

        SettingsService::Deps deps;
        deps.cache = std::make_shared<SqlSettingsCacheStore>(AppDatabase::instance());
        deps.preferences = [this] { return &prefs; };
        deps.applyThemeMode = [](const QString& mode) { ThemeService::instance().applyStoredText(mode); };
        wireOfflineSettingsQueue();
        deps.enqueue = registeredOfflineEnqueue();
        SettingsService::instance().configure(deps);
        wireThemeSettings();
        await(SettingsService::instance().init(std::make_shared<UserSettingsApi>(client.get())));
        wireSyncServices(AppDatabase::instance(), client.get());

        const AuthResponse r =
            await(client->signUp(QStringLiteral("owner@example.com"), QStringLiteral("vault-pass-1")));
        ASSERT_TRUE(r.session.has_value());
        userId = r.session->user.id;

        prefs.setValue(SplashScreen::welcomeSeenKey(), true);
        root = std::make_unique<AppRoot>();
        root->resize(1280, 860);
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
        FilePicker::setInstance(nullptr);
        registerOfflineEnqueue({});
        VaultRepo::resetInstance();
        SyncEngine::resetInstance();
        InitialSync::resetInstance();
        AppModules::resetInstance();
        SettingsService::resetInstance();
        ThemeService::resetInstance();
        EncryptService::resetInstance();
        stopStandIn();
        AppDatabase::setInstance(nullptr);
        resetLocalTimeZone();
        pumpEvents();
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
    void shot(const QString& name) {
        const QString shots = qEnvironmentVariable("QW_VAULT_SHOTS_DIR");
        if (shots.isEmpty()) return;
        QDir().mkpath(shots);
        pumpEvents(10);
        root->grab().save(shots + "/vault_" + name + ".png");
    }
    // An answer of the shown question sheet with this title.
    AppButton* sheetAction(const QString& title, const QString& action) const {
        for (QWidget* body : root->findChildren<QWidget*>("confirmSheetBody")) {
            if (!body->isVisible()) continue;
            if (auto* t = body->findChild<QLabel*>("confirmTitle"); t && t->text() == title)
                return body->findChild<AppButton*>(action);
        }
        return nullptr;
    }
    QString cell(const QString& sql) {
        const SqlResult r = AppDatabase::instance().selectBlocking(sql);
        return r.isEmpty() ? QString() : r.at(0, 0).toText();
    }

    QTemporaryDir dir;
    ManualTimerSource monitorTimers;
    QSettings prefs{dir.path() + "/prefs.ini", QSettings::IniFormat};
    OnePhotoPicker picker;
    std::unique_ptr<AppRoot> root;
    QString userId;
};

TEST_F(VaultEndToEndTest, SaveFindRevealCopyAndDeleteAnEntry) {
    // Signed in; the set-up a new account owes is finished as the wizard would.
    ASSERT_TRUE(waitUntil(
        [&] {
            const QString p = QUrl(location()).path();
            return p == "/setup" || p == "/dashboard";
        },
        kWaitMs))
        << location().toStdString();
    await(AppModules::instance().finishSetup("locksmith", "Keys & Co", Json::object()));
    // The guided tour is offered once: not now.
    AppButton* notNow = nullptr;
    waitUntil(
        [&] { return (notNow = sheetAction(translate("onboarding.flow_ask_title"), "secondaryAction")) != nullptr; },
        kWaitMs);
    click(notNow);
    ASSERT_TRUE(waitUntil(
        [&] { return sheetAction(translate("onboarding.flow_ask_title"), "secondaryAction") == nullptr; }, kWaitMs));

    root->navigator()->go("/vault?action=create");
    auto* form = waitShown<VaultFormState>();
    ASSERT_NE(form, nullptr) << "the form opens first";
    EXPECT_NE(root->findChild<VaultScreen*>(), nullptr) << "over the vault page";
    type(form->titleField(), "Supplier portal");
    click(form->credentialsHeader());
    ASSERT_TRUE(waitUntil([&] { return form->passwordField()->isVisible(); }, kWaitMs));
    type(form->usernameField(), "shop@example.com");
    type(form->passwordField(), "hunter2");
    click(form->pickerBar()->imageButton());
    ASSERT_TRUE(waitUntil([&] { return form->attachments().newPhotos.size() == 1; }, kWaitMs));
    shot("01_form");
    click(form->saveButton());

    // Back on the page: the card is there, the password sealed here and typed on the backend.
    ASSERT_TRUE(waitUntil([&] { return shown<VaultFormState>() == nullptr; }, kWaitMs));
    auto* page = waitShown<VaultScreen>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return cell("SELECT COUNT(*) FROM vault") == "1"; }, kWaitMs));
    const QString id = cell("SELECT id FROM vault");
    const QString stored = cell("SELECT password FROM vault");
    EXPECT_TRUE(EncryptService::isEncrypted(stored));
    EXPECT_FALSE(stored.contains("hunter2"));
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto rows = server->store().select("vault", dev::Caller{"authenticated", userId});
            return rows.size() == 1 && rows[0].value("password", std::string()) == "hunter2" &&
                   rows[0].value("image_urls", Json::array()).size() == 1;
        },
        kWaitMs));

    // Found by a word.
    QLineEdit* search = page->searchInput()->input();
    search->setFocus();
    QTest::keyClicks(search, "portal");
    ASSERT_TRUE(waitUntil([&] { return page->currentQuery().searchText == "portal"; }, kWaitMs));
    auto* tile = waitShown<VaultEntryTile>();
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->entry().title, "Supplier portal");
    shot("02_found");
    click(tile->card()->surface());

    // The entry's page: reveal and copy.
    ASSERT_TRUE(waitUntil([&] { return location() == "/vault/" + id; }, kWaitMs)) << location().toStdString();
    auto* details = waitShown<VaultEntryDetailScreen>();
    ASSERT_NE(details, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !details->loading() && !details->secretRows().isEmpty(); }, kWaitMs));
    CopyableSecretField* password = nullptr;
    for (CopyableSecretField* f : details->secretRows())
        if (f->options().secret) password = f;
    ASSERT_NE(password, nullptr);
    EXPECT_TRUE(password->masked());
    pumpEvents(20);  // the page has slid in
    click(password->revealButton());
    ASSERT_TRUE(waitUntil([&] { return details->passwordShown(); }, kWaitMs));
    for (CopyableSecretField* f : details->secretRows())
        if (f->options().secret) password = f;
    EXPECT_EQ(password->options().value, "hunter2");
    shot("03_revealed");
    click(password->copyButton());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "hunter2");

    // Deleted from its page: confirmed in the sheet, the page closes and the entry goes everywhere.
    click(details->deleteButton());
    AppButton* yes = nullptr;
    waitUntil([&] { return (yes = sheetAction(translate("vault.delete_title"), "primaryAction")) != nullptr; },
              kWaitMs);
    click(yes);
    ASSERT_TRUE(waitUntil([&] { return QUrl(location()).path() == "/vault"; }, kWaitMs)) << location().toStdString();
    ASSERT_TRUE(waitUntil(
        [&] {
            return server->store().select("vault", dev::Caller{"authenticated", userId}).empty();
        },
        kWaitMs));
    ASSERT_TRUE(waitUntil([&] { return cell("SELECT COUNT(*) FROM vault") == "0"; }, kWaitMs));
    EXPECT_TRUE(waitUntil([&] { return shown<VaultEntryTile>() == nullptr; }, kWaitMs)) << "its card left the list";
    shot("04_deleted");
}

}  // namespace
}  // namespace qw
