// The settings screen over the in-process stand-in: sections and their visibility, focus and
// action requests, the notification and module switches, feedback, profile, sync repairs and
// sign-out.
#include "sync/sync_fixture.h"

#include "app/asset_licences.h"
#include "app/auth/auth_controller.h"
#include "app/settings/licences_page.h"
#include "app/settings/settings_screen.h"
#include "app/settings/settings_sheets.h"
#include "app/settings/sync_maintenance.h"
#include "backend/supabase_call.h"
#include "core/log.h"
#include "core/translations.h"
#include "data/tables/cache_daos.h"
#include "features/framework/spark_field_registry.h"
#include "features/onboarding/module_tours.h"
#include "features/spark/spark_commands.h"
#include "platform/notification_center.h"
#include "settings/admin_status.h"
#include "settings/app_modules.h"
#include "settings/settings_cache_store.h"
#include "settings/settings_service.h"
#include "settings/user_settings_api.h"
#include "sync/settings_row_sync.h"
#include "ui/app_button.h"
#include "ui/app_switch.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/form_text_field.h"
#include "ui/overlay_host.h"
#include "ui/paint_util.h"
#include "ui/sheets/page_bodies.h"
#include "ui/sheets/small_pieces.h"

#include "ui/tappable_surface.h"
#include "ui/theme_service.h"
#include "ui/toast.h"
#include "ui/toast_card.h"
#include "ui/ui_test_support.h"
#include <QCoroTimer>
#include <QScopeGuard>
#include <QTest>

#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTimer>

using namespace qw;
using namespace qw::synctest;

namespace {

// Runs the settings screen against an in-process backend, a local database and a preferences file
// of the test's own, and checks what the user sees together with what is stored. SetUp wires the
// service singletons to these before a screen is made; a test then usually calls loadSettings to
// put a row on the backend, open to build the screen, and waitUntil to let events and coroutines
// finish. Navigation, reminder resyncs and payment data pass through the callbacks from deps,
// which write to or read from the fixture's fields. Failures are injected at the backend or in a
// callback, so that the screen's own error paths run.
class SettingsScreenTest : public SyncFixture {
protected:
    // The singletons outlive a test, so they are reset before they are configured; otherwise
    // modules, the admin flag, the theme or settings would carry over. Both isOnline callbacks
    // read state when they are called, so a test switches the connection just by assigning state,
    // without building the services again.
    void SetUp() override {
        SyncFixture::SetUp();
        AppModules::resetInstance();
        AdminStatus::resetInstance();
        ThemeService::resetInstance();
        // The file lies under the fixture's directory, so the preferences of the user who runs the
        // tests are neither read nor changed.
        prefs = std::make_unique<QSettings>(dir.path() + "/prefs.ini", QSettings::IniFormat);
        api = std::make_shared<UserSettingsApi>(client.get());
        UserSettingsApi::LocalSide local;
        local.db = db.get();
        local.isOnline = [this] { return state == ConnectivityState::online; };
        local.enqueue = [](QueuedOperation op) { return enqueue(std::move(op)); };
        api->setLocalSide(local);
        SettingsService::resetInstance();
        SettingsService::Deps d;
        d.cache = std::make_shared<SqlSettingsCacheStore>(*db);
        d.userId = [this] { return currentUserIdOf(client.get()); };
        d.isOnline = [this] { return state == ConnectivityState::online; };
        d.enqueue = [](QueuedOperation op) { return enqueue(std::move(op)); };
        d.deviceLanguage = [] { return QStringLiteral("en"); };
        d.preferences = [this] { return prefs.get(); };
        SettingsService::instance().configure(d);
        // The registry gets the same preference store as the settings service. That is why a test
        // can read the stored field index back through SettingsService::preferencesStore.
        SparkFieldRegistryDeps fields;
        fields.preferences = [this] { return prefs.get(); };
        fields.language = [] { return QStringLiteral("en"); };
        SparkFieldRegistry::resetInstance(fields);
        window = std::make_unique<QWidget>();
        window->resize(900, 800);
        // The overlay host goes on the window and not on the screen, so tests look up sheets from
        // the window.
        OverlayHost::install(window.get());
        window->show();
    }
    // Widgets go before the services they use: first the screen, then the window, then a few event
    // rounds so that what their deletion posted still finds the singletons configured. The base
    // fixture comes last, because the services hold raw pointers to its client and database. The
    // check on screen is needed since several tests delete it themselves.
    void TearDown() override {
        if (screen) delete screen.data();
        window.reset();
        pumpEvents(10);
        SparkFieldRegistry::resetInstance();
        SettingsService::resetInstance();
        AppModules::resetInstance();
        AdminStatus::resetInstance();
        ThemeService::resetInstance();
        SyncFixture::TearDown();
    }

    // Hands a service's queued operation to the shared offline queue field by field. It takes the
    // operation by value and is static, so the coroutine owns what it reads and does not depend on
    // the fixture object.
    static QCoro::Task<void> enqueue(QueuedOperation op) {
        co_await OfflineQueue::instance().enqueue(op.operation, op.payload, op.recordId, op.table, op.userId, false);
    }

    // The user's settings row on the backend with these onboarding modules, loaded.
    void loadSettings(Json modules = Json::object(), Json extra = Json::object()) {
        // extra supplies the columns beside the modules. user_id and onboarding are written after
        // it, so they win over the same keys in extra. With modules {"vault": false} the
        // onboarding column becomes {"setup": {"done": true, "modules": {"vault": false}}}.
        Json row = extra;
        row["user_id"] = userId.toStdString();
        row["onboarding"] = Json{{"setup", Json{{"done", true}, {"modules", modules}}}};
        await(client->from("user_settings").insert(row).execute());
        // Started offline so that no refresh runs on behind the test's back, then refreshed once.
        const ConnectivityState was = state;
        state = ConnectivityState::offline;
        await(SettingsService::instance().init(api));
        // The earlier state comes back instead of a forced online, so a test that went offline
        // before this call stays offline after it.
        state = was;
        await(SettingsService::instance().refreshSettingsFromRemote());
    }

    // The callbacks look at the fixture when they run, not when they are made: paymentConnection
    // answers with whatever connection holds at that moment. pushPage keeps the page factory
    // without running it, so a test can count the requests and build the page itself. Tests that
    // need other answers change the returned copy before they construct the screen.
    SettingsScreenDeps deps() {
        SettingsScreenDeps d;
        d.settingsApi = api;
        d.userEmail = [] { return QStringLiteral("owner@example.com"); };
        d.go = [this](const QString& l) { went << l; };
        d.push = [this](const QString& l) { pushed << l; };
        d.pushPage = [this](std::function<QWidget*()> make) { pages << make; };
        d.resyncReminders = [this] { ++reminderResyncs; };
        d.paymentConnection = [this]() -> QCoro::Task<std::optional<PaymentConnectionInfo>> { co_return connection; };
        d.paymentConnections = [this] { return ListStream<PaymentConnectionsTableData>(connectionFeed); };
        d.paymentsBlock = [] { return new QWidget; };
        d.runTourOnOpen = false;
        return d;
    }

    // Waits until the focus request and the notification preferences are both dealt with, so a
    // test can read switches and scroll positions right after it. The pointer in screen is
    // overwritten, not deleted: a test that opens a second time has to delete the first screen
    // before.
    SettingsScreen* open(std::optional<QString> action = {}, std::optional<QString> focus = {}) {
        screen = new SettingsScreen(action, focus, deps(), window.get());
        screen->resize(window->size());
        screen->show();
        EXPECT_TRUE(waitUntil([this] { return screen->focusHandled() && screen->preferencesLoaded(); }));
        pumpEvents();
        return screen;
    }

    // Null when the section is not on the page, which is how the tests recognise a hidden one.
    QWidget* sectionOf(const char* id) { return screen->section(QString::fromLatin1(id)); }
    // The switch of a row found by a property (module id, preference key).
    AppSwitch* switchOf(const char* property, const QString& value) {
        // Only a visible tile counts, so a row that is still in the widget tree but hidden is not
        // returned. The result is null when no row matches and also when the matching row ends in
        // something other than an AppSwitch. A rebuild makes the rows again, so the switch has to
        // be looked up anew after one.
        for (SettingsTile* t : screen->findChildren<SettingsTile*>())
            if (t->property(property).toString() == value && t->isVisible())
                return qobject_cast<AppSwitch*>(t->trailing());
        return nullptr;
    }
    // Compares the whole title, so a title with a count must be passed with its number filled in.
    SettingsTile* tileWithTitle(const QString& title) {
        for (SettingsTile* t : screen->findChildren<SettingsTile*>())
            if (t->property("rowTitle").toString() == title && t->isVisible()) return t;
        return nullptr;
    }
    // An empty string means that no toast is up, so comparing with an empty string checks for
    // silence.
    QString toastText() { return currentToastEntry() ? currentToastEntry()->message() : QString(); }
    bool waitToast(const QString& text) {
        return waitUntil([&] { return toastText() == text; });
    }
    // Falls back to an empty object, so callers can read keys with defaults even before a setup
    // exists.
    Json setup() { return SettingsService::instance().onboardingState().value("setup", Json::object()); }
    // Reads the row in the local database and not the screen's own state. nullopt means that no
    // row was written for this type, which is different from a row that says off.
    std::optional<NotificationPreferencesCacheTableData> cachedPref(const QString& key) {
        return await(db->dao<NotificationPreferencesDao>().find(userId, key));
    }
    // Asks the backend directly, past the local cache and the queue, so a change that is still
    // queued does not show here.
    Json backendPrefs() {
        return await(client->from("notification_preferences").select().eq("user_id", userId.toStdString()).execute());
    }
    // Flips a module's switch once the page shows it in the given position.
    void tapModule(const char* id, bool isOn) {
        AppSwitch* s = nullptr;
        // The switch is looked up on every poll, because a rebuild can replace it while the test
        // waits. isOn is the position before the tap: tapModule("inbound", true) turns the module
        // off. A failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(waitUntil([&] {
            s = switchOf("moduleId", QString::fromLatin1(id));
            return s && s->isOn() == isOn;
        })) << id;
        s->toggle();
    }

    std::unique_ptr<QSettings> prefs;
    std::shared_ptr<UserSettingsApi> api;
    std::unique_ptr<QWidget> window;
    // Becomes null when the screen is deleted, by a test or together with the window, so TearDown
    // can check it before deleting.
    QPointer<SettingsScreen> screen;
    QStringList went;
    QStringList pushed;
    // The factories as the screen handed them over, not yet run; the count adds up over all
    // screens a test opens.
    QList<std::function<QWidget*()>> pages;
    int reminderResyncs = 0;
    // What paymentConnection answers; nullopt is the case of no connection at all.
    std::optional<PaymentConnectionInfo> connection;
    // Connection rows the test hands over one by one.
    struct ConnectionFeed : ListStream<PaymentConnectionsTableData>::Source {
        using Stream = ListStream<PaymentConnectionsTableData>;
        // Keeps the stream's callback, so send is set from the moment the screen starts listening
        // until stop clears it. A test asserts that it is set before pushing rows.
        void start(Stream::OnList onList, Stream::OnError, Stream::OnDone) override { send = std::move(onList); }
        void stop() override { send = {}; }
        Stream::OnList send;
    };
    std::shared_ptr<ConnectionFeed> connectionFeed = std::make_shared<ConnectionFeed>();
};

TEST(SettingsScreenLabels, LanguageNamesAndThePhoneRow) {
    struct Case {
        const char* tag;
        const char* key;
    };
    // languageLabel returns a translation key and not the words shown, so keys are expected here.
    // pt-BR has a name of its own apart from pt, while en-US falls to plain English; a tag without
    // a name, such as xx, gives English as well.
    for (const Case& c : {Case{"pt-BR", "settings.language_portuguese_br"}, Case{"pt", "settings.language_portuguese"},
                          Case{"en-US", "settings.language_english"}, Case{"ja", "settings.language_japanese"},
                          Case{"xx", "settings.language_english"}})
        EXPECT_EQ(SettingsScreen::languageLabel(QString::fromLatin1(c.tag)), QString::fromLatin1(c.key)) << c.tag;
    // Only the end is compared, which leaves open what the text puts before the dialling code.
    EXPECT_TRUE(SettingsScreen::phoneRowText("US").endsWith(QStringLiteral("+1 (US)")))
        << SettingsScreen::phoneRowText("US").toStdString();
    EXPECT_TRUE(SettingsScreen::phoneRowText("DE").endsWith(QStringLiteral("+49 (DE)")));
    EXPECT_EQ(SettingsScreen::phoneRowText("ZZ"), QStringLiteral("ZZ")) << "an unknown code shows as stored";
}

// The header's sign-out button is an icon: its words follow the language for screen readers and
// the tooltip.
TEST_F(SettingsScreenTest, TheSignOutIconIsNamedInTheCurrentLanguage) {
    open();
    QWidget* signOut = screen->signOutButton();
    ASSERT_TRUE(signOut);
    QStringList names;
    // English comes twice: the third round shows that the words are set again on the way back, not
    // just on the first change. Comparing names[0] with names[1] afterwards catches the case where
    // both languages give the same text, which the checks inside the loop would let pass.
    for (const char* language : {"en", "de", "en"}) {
        SCOPED_TRACE(language);
        Translations::instance().setLanguage(QString::fromLatin1(language));
        pumpEvents();
        const QString words = translate("menu.sign_out");
        EXPECT_FALSE(words.isEmpty());
        EXPECT_EQ(signOut->accessibleName(), words);
        EXPECT_EQ(signOut->toolTip(), words);
        names << signOut->accessibleName();
    }
    Translations::instance().reset();
    EXPECT_NE(names[0], names[1]) << "the two languages name it differently";
}

// Connecting or disconnecting the card-payment account on this screen fixes or frees the
// currency row at once, without opening the screen again.
TEST_F(SettingsScreenTest, TheCurrencyRowFollowsThePaymentConnection) {
    open();
    // Without a listener the rows sent below would reach nobody and each step would run into its
    // timeout.
    ASSERT_TRUE(connectionFeed->send);
    auto shownCurrency = [this] {
        QStringList texts;
        if (QWidget* row = sectionOf("currency"))
            for (AppText* t : row->findChildren<AppText*>()) texts << t->text();
        return texts.join(QLatin1Char('|'));
    };
    const QString badge = QStringLiteral("  ·  ") + translate("payments.currency_locked_badge");
    // The steps run in order on one screen, so each starts from what the step before left. The
    // code is trimmed and put in capitals: " eur " has to give EUR. A connection with the status
    // disconnected frees the currency although it still names EUR, and so does no connection at
    // all.
    const struct {
        const char* name;
        std::optional<PaymentConnectionInfo> connection;
        std::optional<QString> locked;
    } steps[] = {
        {"connected in euros", PaymentConnectionInfo{QStringLiteral("connected"), QStringLiteral(" eur ")},
         QStringLiteral("EUR")},
        {"disconnected", PaymentConnectionInfo{QStringLiteral("disconnected"), QStringLiteral("EUR")}, std::nullopt},
        {"connected again", PaymentConnectionInfo{QStringLiteral("connected"), QStringLiteral("gbp")},
         QStringLiteral("GBP")},
        {"removed", std::nullopt, std::nullopt},
    };
    EXPECT_EQ(screen->lockedCurrency(), std::nullopt);
    EXPECT_FALSE(shownCurrency().contains(badge));
    for (const auto& st : steps) {
        SCOPED_TRACE(st.name);
        connection = st.connection;
        // The content of the row does not matter, so a default one is enough: its arrival makes
        // the screen ask paymentConnection again. For that reason connection has to be assigned
        // before the send.
        connectionFeed->send({PaymentConnectionsTableData{}});
        EXPECT_TRUE(waitUntil([&] { return screen->lockedCurrency() == st.locked; }));
        pumpEvents();
        EXPECT_EQ(shownCurrency().contains(badge), st.locked.has_value()) << shownCurrency().toStdString();
    }
}

// The profile's edit button fades from its rest colours to its hover colours over 150 ms while
// the pointer is over it, and back when it leaves, in either theme.
TEST(PrimaryGlowShadow, IsOneBlueShadowAtTheGivenOpacity) {
    for (double opacity : {0.3, 1.0}) {
        SCOPED_TRACE(opacity);
        const QList<BoxShadow> glow = primaryGlowShadow(opacity);
        ASSERT_EQ(glow.size(), 1);
        // rgb() returns the colour as opaque, so the colour is checked here apart from the
        // opacity.
        EXPECT_EQ(glow[0].color.rgb(), 0xFF2563EBu);
        // QColor keeps alpha as an integer, so 0.3 does not come back exactly. The tolerance also
        // admits an alpha rounded to 8 bits: 77 / 255 is about 0.302.
        EXPECT_NEAR(glow[0].color.alphaF(), opacity, 0.005);
        EXPECT_EQ(glow[0].offset, QPointF(0, 6));
        EXPECT_EQ(glow[0].blur, 16);
        EXPECT_EQ(glow[0].spread, -2);
    }
}

TEST_F(SettingsScreenTest, TheProfileAvatarGlowsBlueBelowItself) {
    ThemeService::instance().setMode(ThemeMode::light);
    open();
    auto* avatar = screen->findChild<QWidget*>(QStringLiteral("profileAvatar"));
    ASSERT_TRUE(avatar);
    QWidget* card = avatar->parentWidget();
    const QImage shot = card->grab().toImage();
    // Below the avatar only the glow is drawn; further along the same line, the bare card.
    const int y = avatar->geometry().bottom() + 5;
    // Both pixels lie at the same height, so a card background that changes from top to bottom
    // affects them equally. Blue minus red measures the tint whatever the brightness, and the
    // margin of 8 levels keeps small differences from rounding from counting as a glow.
    const QColor under = shot.pixelColor(avatar->geometry().center().x(), y);
    const QColor bare = shot.pixelColor(card->width() / 2, y);
    EXPECT_GT(under.blue() - under.red(), bare.blue() - bare.red() + 8)
        << "under " << under.name().toStdString() << ", bare " << bare.name().toStdString();
}

TEST_F(SettingsScreenTest, TheProfileEditButtonFadesToItsHoverColours) {
    const struct {
        bool dark;
        QRgb restFill, restIcon, hoverFill, hoverIcon;
    } cases[] = {
        {true, 0xFF1F2937, 0xFF2563EB, 0xFF0A0F1A, 0xFF94A3B8},
        {false, 0xFFF1F5F9, 0xFF2563EB, 0xFFF8FAFC, 0xFF64748B},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dark ? "dark" : "light");
        ThemeService::instance().setMode(c.dark ? ThemeMode::dark : ThemeMode::light);
        // Made before the screen, so the button's fade follows advance and the test does not
        // depend on how fast the machine is.
        test::AnimClock clock;
        open();
        auto* edit = screen->findChild<HoverEditButton*>(QStringLiteral("profileEdit"));
        ASSERT_TRUE(edit);
        EXPECT_EQ(edit->sizeHint(), QSize(44, 44));
        EXPECT_EQ(edit->fill().rgba(), c.restFill);
        EXPECT_EQ(edit->iconColor().rgba(), c.restIcon);
        // The enter event is built and sent by hand, so the hover does not depend on where the
        // real pointer stands.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), edit->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(edit, &enter);
        // 75 ms is the middle of the 150 ms fade, so the fill must have left the rest colour
        // without having reached the hover colour. Another 100 ms makes 175, past the end, where
        // the colours must match exactly. The 200 ms after the leave event cover the whole way
        // back.
        clock.advance(75);
        EXPECT_NE(edit->fill().rgba(), c.restFill) << "on its way";
        EXPECT_NE(edit->fill().rgba(), c.hoverFill);
        clock.advance(100);
        EXPECT_EQ(edit->fill().rgba(), c.hoverFill);
        EXPECT_EQ(edit->iconColor().rgba(), c.hoverIcon);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(edit, &leave);
        clock.advance(200);
        EXPECT_EQ(edit->fill().rgba(), c.restFill);
        EXPECT_EQ(edit->iconColor().rgba(), c.restIcon);
        delete screen.data();
    }
}

TEST_F(SettingsScreenTest, SectionsFollowTheModulesAndTheMasterSwitch) {
    loadSettings(Json{{"vehicles", false}, {"vault", true}, {"inbound", false}}, Json{{"notifications_enabled", true}});
    open();
    EXPECT_EQ(sectionOf("vehicleMakes"), nullptr) << "vehicles are off";
    // properties has no entry in the map above and still shows its section: a module without an
    // entry counts as on.
    EXPECT_NE(sectionOf("propertyTypes"), nullptr);
    EXPECT_NE(sectionOf("vaultCategories"), nullptr);
    EXPECT_EQ(sectionOf("callerId"), nullptr) << "no row on this platform";
    ASSERT_NE(sectionOf("notificationTypes"), nullptr);
    EXPECT_EQ(switchOf("preferenceKey", "calendar_inbound_reminder"), nullptr) << "inbound is off";
    EXPECT_NE(switchOf("preferenceKey", "low_stock"), nullptr);

    // Properties is the only asset module left on: its switch cannot be moved.
    AppSwitch* properties = switchOf("moduleId", "properties");
    ASSERT_NE(properties, nullptr);
    EXPECT_FALSE(properties->isEnabled());
    AppSwitch* vehicles = switchOf("moduleId", "vehicles");
    ASSERT_NE(vehicles, nullptr);
    EXPECT_TRUE(vehicles->isEnabled());
    EXPECT_FALSE(vehicles->isOn());

    // The master switch off hides the types card and keeps the stored preferences.
    AppSwitch* master = qobject_cast<AppSwitch*>(static_cast<SettingsTile*>(sectionOf("notifications"))->trailing());
    ASSERT_NE(master, nullptr);
    master->toggle();
    ASSERT_TRUE(waitToast(translate("settings.notifications_disabled")));
    ASSERT_TRUE(waitUntil([&] { return sectionOf("notificationTypes") == nullptr; }));
    EXPECT_FALSE(SettingsService::instance().notificationsEnabled());
    // No row for a single type is written. The master switch is stored as a setting of its own and
    // leaves the user's choice for each type as it was.
    EXPECT_EQ(backendPrefs().size(), 0u);

    // The rows' labels reach the search overlay's field index: the row's title finds the row
    // under its section id, with its card's title; the index is stored (on a loaded machine its
    // delayed save may already have run).
    const QString label = translate("common_actions.vault_categories");
    bool found = false;
    for (const SparkTarget& t : searchSettingsFields(SparkFieldRegistry::instance(), label))
        if (t.target == "settings:vaultCategories" && t.title == label && !t.subtitle.isEmpty()) found = true;
    EXPECT_TRUE(found);
    QSettings* store = SettingsService::instance().preferencesStore();
    ASSERT_NE(store, nullptr);
    // A stored entry ends in a bar followed by the label. The bar is part of the comparison, since
    // the bare label could also match the end of a longer one.
    EXPECT_TRUE(waitUntil([&] {
        for (const QString& e : store->value(SparkFieldRegistry::kIndexKey).toStringList())
            if (e.endsWith(QLatin1Char('|') + label)) return true;
        return false;
    }));
}

// The document settings row opens the document settings screen above the settings.
TEST_F(SettingsScreenTest, TheDocumentSettingsRowOpensItsScreen) {
    open();
    // A null section stays null through the static_cast, so the assert below still catches a page
    // without this row.
    auto* tile = static_cast<SettingsTile*>(sectionOf("invoice"));
    ASSERT_NE(tile, nullptr);
    // The key goes to the tile's surface, the part that reacts to input. The request is recorded
    // while keyClick runs, so pushed can be read without a wait.
    QTest::keyClick(tile->surface(), Qt::Key_Return);
    EXPECT_EQ(pushed, QStringList{"/invoice-settings"});
}

TEST_F(SettingsScreenTest, FocusScrollsToItsSectionAndUnknownOrHiddenIdsDoNothing) {
    loadSettings(Json{{"vault", false}});
    struct Case {
        const char* focus;
        bool scrolls;
    };
    // about and the empty string match no section, callerId has no row on this platform, and
    // vaultCategories is hidden because its module is off in the row loaded above. Only privacy
    // names a row that is really on the page.
    for (const Case& c : {Case{"about", false}, Case{"", false}, Case{"callerId", false},
                          Case{"vaultCategories", false}, Case{"privacy", true}}) {
        open(std::nullopt, QString::fromLatin1(c.focus));
        QScrollBar* bar = screen->scrollBody()->verticalScrollBar();
        if (c.scrolls) {
            // The row ends up inside the viewport, scrolled there from the top.
            EXPECT_TRUE(waitUntil([&] {
                QWidget* target = sectionOf(c.focus);
                // A position of 0 counts as not scrolled yet, so a row that was in view from the
                // start would not pass either.
                if (!target || bar->value() == 0) return false;
                const int top = target->mapTo(screen->scrollBody()->viewport(), QPoint(0, 0)).y();
                return top >= 0 && top + target->height() <= screen->scrollBody()->viewport()->height();
            })) << c.focus;
        } else {
            // Waiting for something that must not happen needs a fixed number of event rounds;
            // checked at once, a scroll that comes late would go unnoticed.
            pumpEvents(20);
            EXPECT_EQ(bar->value(), 0) << c.focus;
        }
        delete screen.data();
    }
}

// The rebuilt page's rows show through queued events: the page is short for a moment, and the
// place it had must not be lost to that.
TEST_F(SettingsScreenTest, ARebuildKeepsThePlaceOfThePage) {
    loadSettings();
    open();
    QScrollBar* bar = screen->scrollBody()->verticalScrollBar();
    // The rows show through queued events, so there is nothing to scroll until they are laid out.
    // Taken too early, maximum would be 0 and the test would check nothing.
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
    // The middle tells a kept place from a jump to the top and also from one to the end.
    const int place = bar->maximum() / 2;
    bar->setValue(place);
    // Compared with its earlier value and not with a fixed number, since opening the screen may
    // have built the page more than once.
    const int before = screen->rebuildCount();
    AdminStatus::instance().setAdmin(true);  // one more card at the end: the page is built again
    ASSERT_TRUE(waitUntil([&] { return screen->rebuildCount() > before; }));
    // The place is read only after the new rows have had time to appear. Right after the rebuild
    // the short page could still hold the bar back.
    pumpEvents(20);
    EXPECT_EQ(bar->value(), place);
}

TEST_F(SettingsScreenTest, TheActionOpensItsRegisteredPageAboveTheScreen) {
    loadSettings();
    registerSettingsPage(QStringLiteral("admin-feedback"), [] { return new QWidget; });
    open(QStringLiteral("admin-feedback"));
    EXPECT_EQ(pages.size(), 1) << "opened before the admin flag is known";
    delete screen.data();
    open(QStringLiteral("somewhere-else"));
    // Still 1: pages adds up over both screens, and an action without a registered page requests
    // nothing.
    EXPECT_EQ(pages.size(), 1);
    // A page that the admin card opens is not one a link may open.
    registerSettingsPage(QStringLiteral("admin-errors"), [] { return new QWidget; });
    delete screen.data();
    open(QStringLiteral("admin-errors"));
    EXPECT_EQ(pages.size(), 1);
    EXPECT_TRUE(went.isEmpty());
    // The registrations outlive the screen, so empty factories replace them and later tests do not
    // meet these pages.
    registerSettingsPage(QStringLiteral("admin-feedback"), {});
    registerSettingsPage(QStringLiteral("admin-errors"), {});
}

// The about dialog's licences button opens the licences page above the screen, and the page
// lists what the licence registry holds, in its order.
TEST_F(SettingsScreenTest, TheAboutDialogOpensThePageOfTheRegisteredLicences) {
    LicenceRegistry::instance().clear();
    // A guard and not a last statement, because an assert may leave the test early and the
    // registry is shared by the whole process.
    const auto cleared = qScopeGuard([] { LicenceRegistry::instance().clear(); });
    LicenceRegistry::instance().addProducerOnce("test", [] {
        return QList<LicenceEntry>{{{"Manrope (font)"}, "SIL OPEN FONT LICENSE"}, {{"minizip"}, "License: zlib"}};
    });
    loadSettings();
    open();
    auto* version = static_cast<SettingsTile*>(sectionOf("version"));
    ASSERT_NE(version, nullptr);
    // The dialog runs its own loop: a timer looks for it and presses the button.
    bool clicked = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        // Stopped before the click: handling the click may run events again, and the timer would
        // then look for the dialog a second time.
        poll.stop();
        auto* licences = box->findChild<QPushButton*>("viewLicences");
        if (!licences) {
            ADD_FAILURE() << "the about dialog has no licences button";
            // Without this the dialog's own loop would go on and the test would hang instead of
            // failing.
            box->reject();
            return;
        }
        EXPECT_EQ(licences->text(), translate("settings.view_licences"));
        licences->click();
        clicked = true;
    });
    poll.start();
    test::mouseClick(version->surface());
    ASSERT_TRUE(waitUntil([&] { return clicked; }));
    ASSERT_EQ(pages.size(), 1);
    // The screen only passed on a factory. Running it here makes a page without a parent, so the
    // unique_ptr is its owner.
    std::unique_ptr<QWidget> made(pages[0]());
    auto* page = qobject_cast<LicencesPage*>(made.get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->shownPackages(), (QStringList{"Manrope (font)", "minizip"}));
    EXPECT_EQ(page->shownTexts(), (QStringList{"SIL OPEN FONT LICENSE", "License: zlib"}));
}

TEST_F(SettingsScreenTest, TheAdminCardFollowsTheAdminStatus) {
    loadSettings();
    open();
    const QString title = translate("admin.feedback_title");
    EXPECT_EQ(tileWithTitle(title), nullptr);
    // The flag changes in both directions while the screen is open, so the row has to come and go
    // without the screen being opened again.
    AdminStatus::instance().setAdmin(true);
    EXPECT_TRUE(waitUntil([&] { return tileWithTitle(title) != nullptr; }));
    AdminStatus::instance().setAdmin(false);
    EXPECT_TRUE(waitUntil([&] { return tileWithTitle(title) == nullptr; }));
}

TEST_F(SettingsScreenTest, AnOfflineTypeSwitchWaitsUnsyncedAndTheNextSyncDeliversIt) {
    loadSettings();
    open();
    // Set only after opening, so the screen has loaded its preferences online and just the tap
    // meets the lost connection.
    state = ConnectivityState::offline;
    AppSwitch* lowStock = switchOf("preferenceKey", "low_stock");
    ASSERT_NE(lowStock, nullptr);
    ASSERT_TRUE(lowStock->isOn()) << "a type without a row shows on";
    lowStock->toggle();
    ASSERT_TRUE(waitUntil([&] { return queuedOps().size() == 1; }));
    // The record id joins the user id and the type, so it names one preference of one account.
    EXPECT_EQ(queuedOps(), QStringList{"notification_preferences NOTIF_PREF_UPSERT " + userId + ":low_stock"});
    const auto row = cachedPref("low_stock");
    ASSERT_TRUE(row.has_value());
    EXPECT_FALSE(row->enabled);
    EXPECT_FALSE(row->isSynced);
    // The reminders are applied again although nothing was sent: they follow the local row and do
    // not wait for the backend.
    EXPECT_EQ(reminderResyncs, 1);
    // The default is true, so only a stored false can pass; an absent entry fails the check.
    EXPECT_FALSE(screen->typePreferences().value("low_stock", true));

    state = ConnectivityState::online;
    // The engine is started only now that the connection is back, so the queued change above was
    // seen while nothing could deliver it.
    initEngine();
    await(engine().syncAll());
    // Both halves are needed: the queue can be empty while the engine is still busy, and the
    // checks below must see the finished state.
    ASSERT_TRUE(waitUntil([&] { return queuedOps().isEmpty() && !engine().busy(); }, 20000));
    const Json remote = backendPrefs();
    ASSERT_EQ(remote.size(), 1u);
    EXPECT_EQ(remote[0].value("type", std::string()), "low_stock");
    EXPECT_FALSE(remote[0].value("enabled", true));
    EXPECT_TRUE(cachedPref("low_stock")->isSynced);

    // A screen opened later keeps the local value and reads the backend's for the rest.
    delete screen.data();
    open();
    EXPECT_TRUE(waitUntil([&] { return !screen->typePreferences().value("low_stock", true); }));
}

TEST_F(SettingsScreenTest, QuickTapsOnOneSwitchEndWithTheLastTap) {
    loadSettings();
    open();
    // The first send fails and is queued; the later taps must not overtake it.
    failNext("notification_preferences", 500, "XX000", "backend down");
    const NotificationType type = NotificationType::formSubmission;
    // The calls are started without waiting for one another, as quick taps are: off, on, off. The
    // last one says off, so the local row and the backend must both end at off, whether a change
    // was sent directly or went through the queue.
    detach(screen->setNotificationTypeEnabled(type, false), nullptr, "test");
    detach(screen->setNotificationTypeEnabled(type, true), nullptr, "test");
    detach(screen->setNotificationTypeEnabled(type, false), nullptr, "test");
    // Each call applies the reminders again once, so a count of 3 shows that all three have been
    // carried through, the one with the failed send included.
    ASSERT_TRUE(waitUntil([&] { return reminderResyncs == 3; }));
    EXPECT_FALSE(cachedPref("form_submission")->enabled);
    initEngine();
    await(engine().syncAll());
    // Besides an empty queue this waits for the engine to be idle, so that no write of the sync is
    // still under way when both sides are compared.
    ASSERT_TRUE(waitUntil([&] { return queuedOps().isEmpty() && !engine().busy(); }, 20000));
    const Json remote = backendPrefs();
    ASSERT_EQ(remote.size(), 1u);
    EXPECT_FALSE(remote[0].value("enabled", true)) << "the backend ends with the last tap";
    EXPECT_FALSE(cachedPref("form_submission")->enabled);
}

// The notification centre keeps the backend's answer for a while; a switch saved here must not
// be decided by the answer kept from before it, or the reminders re-applied after the save would
// still follow the old switch.
class CountingPrefs : public NotificationPreferenceSource {
public:
    // Changed by the test between two questions, so a kept answer and a fresh one can be told
    // apart.
    bool remoteEnabled = true;
    int remoteReads = 0;
    bool masterEnabled() override { return true; }
    std::optional<QString> currentUserId() override { return QString("someone"); }
    bool isOnline() override { return true; }
    // Finding no local row sends the centre on to readRemote, so remoteReads counts the questions
    // that were not answered from memory.
    QCoro::Task<std::optional<LocalPreferenceRow>> readLocal(QString, QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<bool>> readRemote(QString, QString) override {
        ++remoteReads;
        co_return remoteEnabled;
    }
};

TEST_F(SettingsScreenTest, ASavedSwitchIsNotDecidedByTheCentresKeptAnswer) {
    // Hides the fixture's member of the same name within this test. The services are not affected,
    // since their callbacks reach the member through the captured fixture.
    CountingPrefs prefs;
    LocalHandler handler;
    ReminderTimers timers;
    NotificationCenter center(&handler, &prefs, &timers);
    NotificationCenter::setInstance(&center);
    // center is a local object, so the global pointer has to be cleared before it goes. restore is
    // declared after it and is therefore destroyed first, on an early exit as well.
    const auto restore = qScopeGuard([] { NotificationCenter::setInstance(nullptr); });
    const NotificationType type = NotificationType::lowStock;
    EXPECT_TRUE(await(center.isTypeEnabled(type)));
    EXPECT_TRUE(await(center.isTypeEnabled(type)));
    EXPECT_EQ(prefs.remoteReads, 1) << "the second answer comes from the kept one";

    loadSettings();
    open();
    // The backend's answer turns to off together with the switch. An answer kept from before would
    // still be true and would show up in the next question.
    prefs.remoteEnabled = false;
    detach(screen->setNotificationTypeEnabled(type, false), nullptr, "test");
    ASSERT_TRUE(waitUntil([&] { return reminderResyncs == 1; }));
    EXPECT_FALSE(await(center.isTypeEnabled(type)));
    // Two reads in all: one for the first question and one after the save, which must have dropped
    // the kept answer.
    EXPECT_EQ(prefs.remoteReads, 2);
}

TEST_F(SettingsScreenTest, TheInboundModuleTakesItsReminderAlong) {
    loadSettings(Json{{"inbound", true}});
    open();
    const QString key = QStringLiteral("calendar_inbound_reminder");
    auto muted = [&] {
        QStringList out;
        // This list holds the reminders that the module switched off by itself. The preference row
        // alone only says off; the list tells whether the module may switch the reminder on again
        // later.
        for (const Json& k : setup().value("susturulan_bildirimler", Json::array()))
            out << k.get<std::string>().c_str();
        return out;
    };
    tapModule("inbound", true);
    ASSERT_TRUE(waitUntil([&] { return muted() == QStringList{key} && cachedPref(key).has_value(); }));
    EXPECT_FALSE(cachedPref(key)->enabled);
    EXPECT_FALSE(AppModules::instance().isEnabled("inbound"));
    // The module change writes to the same setup object, so the finished onboarding has to come
    // through it unchanged.
    EXPECT_EQ(setup().value("done", false), true);
    tapModule("inbound", false);
    ASSERT_TRUE(waitUntil([&] { return muted().isEmpty() && cachedPref(key)->enabled; }));
    EXPECT_TRUE(AppModules::instance().isEnabled("inbound"));

    // Switched off by the user, the reminder stays off through the module's off and on.
    AppSwitch* reminder = nullptr;
    // The reminder's row returns only once the page has been rebuilt with the module on, hence the
    // wait for the switch itself.
    ASSERT_TRUE(waitUntil([&] { return (reminder = switchOf("preferenceKey", key)) != nullptr; }));
    reminder->toggle();
    ASSERT_TRUE(waitUntil([&] { return !cachedPref(key)->enabled; }));
    tapModule("inbound", true);
    ASSERT_TRUE(waitUntil([&] { return !AppModules::instance().isEnabled("inbound"); }));
    // The reminder was already off when the module went off, so the module muted nothing and has
    // nothing to bring back.
    EXPECT_TRUE(muted().isEmpty());
    tapModule("inbound", false);
    ASSERT_TRUE(waitUntil([&] { return AppModules::instance().isEnabled("inbound"); }));
    // The reminder could be changed some time after the module flag, so a few event rounds pass
    // before checking that it stayed off.
    pumpEvents(10);
    EXPECT_FALSE(cachedPref(key)->enabled);
    EXPECT_TRUE(muted().isEmpty());
}

TEST_F(SettingsScreenTest, FeedbackIsSentAsTheSignedInUserAndKeptWhenSendingFails) {
    loadSettings();
    open();
    FormTextField* field = screen->feedbackField();
    ASSERT_NE(field, nullptr);
    // Text made of spaces alone counts as empty and is answered with the toast for an empty field.
    field->setText("   ");
    await(screen->submitFeedback());
    EXPECT_EQ(toastText(), translate("settings.feedback_empty"));

    // No connection: the insert cannot reach the backend.
    dev::Fault down;
    down.pathContains = "feedback";
    down.dropConnection = true;
    // -1 keeps the fault in force for every matching request until clearFaults, so a repeated
    // request fails as well and the error reaches the screen.
    down.times = -1;
    server->injectFault(down);
    screen->feedbackField()->setText("The label printer is great");
    await(screen->submitFeedback());
    EXPECT_EQ(toastText(), translate("common.error"));
    EXPECT_EQ(screen->feedbackField()->text(), "The label printer is great") << "the text stays";
    // The busy flag has to fall on the failing path too, which leaves the form ready for the
    // second try below.
    EXPECT_FALSE(screen->feedbackSubmitting());

    server->clearFaults();
    await(screen->submitFeedback());
    EXPECT_EQ(toastText(), translate("settings.feedback_submitted"));
    EXPECT_TRUE(screen->feedbackField()->text().isEmpty());
    const Json rows = await(client->from("feedback").select().execute());
    // One row and not two: the failed try left nothing behind on the backend.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value("user_id", std::string()), userId.toStdString());
    EXPECT_EQ(rows[0].value("user_email", std::string()), "owner@example.com");
    EXPECT_EQ(rows[0].value("status", std::string()), "unread");
}

TEST_F(SettingsScreenTest, TheStandInTakesTheFeedbackSenderFromTheToken) {
    Json forged{{"user_id", "someone-else"}, {"user_email", "boss@example.com"}, {"message", "hi"}};
    // A user id that is not the sender's is refused outright. The address is treated differently:
    // with user_id left out the insert goes through, and the stored row carries the signed-in
    // user's id and address instead of the address sent.
    EXPECT_ANY_THROW(await(client->from("feedback").insert(forged).execute()));
    forged.erase("user_id");
    await(client->from("feedback").insert(forged).execute());
    const Json rows = await(client->from("feedback").select().execute());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value("user_id", std::string()), userId.toStdString());
    EXPECT_EQ(rows[0].value("user_email", std::string()), "owner@example.com");
}

TEST_F(SettingsScreenTest, TheProfileNameIsStoredTrimmed) {
    loadSettings(Json::object(), Json{{"full_name", "Old Name"}});
    open();
    // Detached and not awaited, because the call lasts as long as the sheet is open and the test
    // still has to type and click in it.
    detach(screen->showEditProfileSheet(), nullptr, "test");
    FormTextField* field = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (field = window->findChild<FormTextField*>("profileNameField")) != nullptr; }));
    EXPECT_EQ(field->text(), "Old Name");
    // The limit holds for text set by code as well: 60 characters come back as 50.
    field->setText(QString(60, QLatin1Char('x')));
    EXPECT_EQ(field->text().size(), 50) << "the field takes at most 50 characters";
    // The outer spaces are removed on saving. The service, the screen and the backend are then all
    // compared with the trimmed name, so none of them may keep the typed form.
    field->setText("  Ada Lovelace  ");
    test::mouseClick(window->findChild<AppButton*>("profileSave"));
    ASSERT_TRUE(waitToast(translate("settings.profile_updated")));
    EXPECT_EQ(SettingsService::instance().displayName(), "Ada Lovelace");
    EXPECT_EQ(screen->displayName(), "Ada Lovelace");
    const Json stored =
        await(client->from("user_settings").select().eq("user_id", userId.toStdString()).single().execute());
    EXPECT_EQ(stored.value("full_name", std::string()), "Ada Lovelace");
}

// A name the backend refuses: the sheet stays open with the typed name for another try, and the
// log holds the error line followed by its trace line.
TEST_F(SettingsScreenTest, ARefusedProfileNameKeepsTheSheetAndLogsTheErrorWithItsTrace) {
    loadSettings(Json::object(), Json{{"full_name", "Old Name"}});
    open();
    QStringList lines;
    log::clearRing();
    log::setSink([&](const QString& l) { lines << l; });
    // The fault is tied to PATCH, the method of the update, so reads of the same table still work
    // while the save is refused.
    failNext("user_settings", 500, "XX000", "backend down", "PATCH");
    detach(screen->showEditProfileSheet(), nullptr, "test");
    FormTextField* field = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (field = window->findChild<FormTextField*>("profileNameField")) != nullptr; }));
    field->setText("Ada Lovelace");
    test::mouseClick(window->findChild<AppButton*>("profileSave"));
    // The result is kept and the sink removed before the assert. The sink writes into the local
    // list lines and must not stay installed when a failed assert ends the test.
    const bool toasted = waitToast(translate("common.error"));
    log::setSink({});
    ASSERT_TRUE(toasted);
    EXPECT_NE(topSheet(window.get()), nullptr) << "the sheet stays open";
    EXPECT_EQ(field->text(), "Ada Lovelace");
    EXPECT_TRUE(field->isEnabled());
    EXPECT_EQ(SettingsService::instance().displayName(), "Old Name");
    // The pattern asks for at least one character after the colon, so an error line without a
    // reason is not accepted. indexOf gives -1 when no line matches, which the assert below turns
    // into a failure.
    const qsizetype error =
        lines.indexOf(QRegularExpression(QStringLiteral("^\\[Settings\\] Update profile error: .+")));
    ASSERT_GE(error, 0) << lines.join('\n').toStdString();
    // Checked before the next line is read, since the error could be the last line logged.
    ASSERT_LT(error + 1, lines.size());
    EXPECT_TRUE(lines[error + 1].startsWith(QStringLiteral("[Settings] Stack trace: ")))
        << lines[error + 1].toStdString();
    // The detached call is still waiting for its sheet; closing it lets the call end before the
    // fixture is taken down.
    topSheet(window.get())->closeWithoutValue();
}

TEST_F(SettingsScreenTest, RetryingFailedOperationsResetsOnlyTheDeadLetters) {
    loadSettings();
    const QString other = QStringLiteral("another-user");
    // retry_count separates the groups: rows at 12 count as failed, rows at 4 are still waiting
    // for their next try. Together with the other account's row there are nine in the table, and
    // failedCount has to come to 3.
    for (int i = 0; i < 3; ++i)
        exec("INSERT INTO sync_queue (user_id, table_name, record_id, operation, payload, retry_count, created_at) "
             "VALUES (?, 'clients', ?, 'UPDATE', '{}', 12, '2026-01-01T00:00:00Z')",
             {userId, QStringLiteral("dead-%1").arg(i)});
    for (int i = 0; i < 5; ++i)
        exec("INSERT INTO sync_queue (user_id, table_name, record_id, operation, payload, retry_count, created_at) "
             "VALUES (?, 'clients', ?, 'UPDATE', '{}', 4, '2026-01-01T00:00:00Z')",
             {userId, QStringLiteral("waiting-%1").arg(i)});
    exec("INSERT INTO sync_queue (user_id, table_name, record_id, operation, payload, retry_count, created_at) "
         "VALUES (?, 'clients', 'theirs', 'UPDATE', '{}', 10, '2026-01-01T00:00:00Z')",
         {other});
    state = ConnectivityState::offline;  // nothing is pushed meanwhile
    open();
    ASSERT_TRUE(waitUntil([&] { return engine().failedCount() == 3; }));
    QWidget* row = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (row = tileWithTitle(translateArgs("sync.failed_count_title", {"3"}))) != nullptr; }));
    await(screen->retryFailedSyncOps());
    EXPECT_EQ(toastText(), translateArgs("sync.retry_success", {"3"}));
    // The reset rows can still be counted here only because the connection is off; online, a sync
    // could already have taken them from the queue.
    EXPECT_EQ(firstCell("SELECT COUNT(*) FROM sync_queue WHERE retry_count = 0"), "3");
    EXPECT_EQ(firstCell("SELECT COUNT(*) FROM sync_queue WHERE retry_count = 4"), "5") << "back-off is kept";
    EXPECT_EQ(firstCell("SELECT retry_count FROM sync_queue WHERE user_id = ?", {other}), "10")
        << "another account's rows are not touched";
    EXPECT_TRUE(waitUntil([&] { return screen->findChildren<QWidget*>().size() > 0 && engine().failedCount() == 0; }));
}

TEST_F(SettingsScreenTest, ASignOutThatFailsInTheControllerStaysAndSaysSo) {
    loadSettings();
    AuthController controller(client.get());
    AuthController::SignOutSteps steps;
    steps.releasePaymentListeners = [] {
        throw CodedError(QStringLiteral("stuck"), QStringLiteral("listeners stuck"));
    };
    controller.setSignOutSteps(steps);
    SettingsScreenDeps d = deps();
    d.signOut.controller = &controller;
    // Nothing is pending and the question is answered with yes, so nothing stops the sign-out
    // before the controller, and the failure comes from its own step.
    d.signOut.pendingCount = []() -> QCoro::Task<int> { co_return 0; };
    d.signOut.ask = [](QWidget*, QString, QString) -> QCoro::Task<std::optional<bool>> { co_return true; };
    d.signOut.nav.go = [this](const QString& l) { went << l; };
    // Built by hand because open takes its callbacks from deps unchanged. The wait on
    // preferencesLoaded replaces the one that open would have done.
    screen = new SettingsScreen(std::nullopt, std::nullopt, d, window.get());
    screen->show();
    ASSERT_TRUE(waitUntil([&] { return screen->preferencesLoaded(); }));
    await(screen->confirmSignOut());
    // The controller records the failure in its state. The checks after it show what the user is
    // left with: a toast, no move to the login page, and a session that still exists.
    ASSERT_TRUE(controller.state().isError());
    EXPECT_EQ(toastText(), translate("auth.sign_out_failed"));
    EXPECT_FALSE(went.contains("/login"));
    EXPECT_TRUE(client->currentSession().has_value());
}

TEST_F(SettingsScreenTest, AChoiceThatCannotBeStoredKeepsTheSheetOpenAndSaysSo) {
    loadSettings(Json::object(), Json{{"tax_mode", "inclusive"}});
    open();
    struct Case {
        const char* row;
        bool fail;
    };
    // The same choice is made twice, with the failing round first. That round leaves inclusive in
    // place, so the second round is again a real change and has to end at exclusive.
    for (const Case& c : {Case{"taxMode", true}, Case{"taxMode", false}}) {
        if (c.fail) failNext("user_settings", 500, "XX000", "backend down", "PATCH");
        test::mouseClick(static_cast<SettingsTile*>(sectionOf(c.row))->surface());
        TappableSurface* exclusive = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // All options share one object name, so the title picks the right one. A hidden option
            // is passed over, as the click needs one that is on the screen.
            for (TappableSurface* s : window->findChildren<TappableSurface*>("settingsOption"))
                if (s->property("optionTitle").toString() == translate("settings.tax_mode_exclusive") && s->isVisible())
                    exclusive = s;
            return exclusive != nullptr;
        }));
        test::mouseClick(exclusive);
        if (c.fail) {
            ASSERT_TRUE(waitToast(translate("errors.setting_save_failed")));
            EXPECT_EQ(SettingsService::instance().taxMode(), "inclusive") << "the old value is back";
            EXPECT_NE(topSheet(window.get()), nullptr) << "the sheet stays open";
            topSheet(window.get())->closeWithoutValue();
            // The sheet has to be gone before the next round opens one, or the search would find
            // the options of the old sheet.
            ASSERT_TRUE(waitUntil([&] { return topSheet(window.get()) == nullptr; }));
        } else {
            ASSERT_TRUE(waitUntil([&] { return topSheet(window.get()) == nullptr; }));
            EXPECT_EQ(SettingsService::instance().taxMode(), "exclusive");
        }
    }
}

TEST_F(SettingsScreenTest, AFailedPurchaseBasisSaysWhatWentWrongAndKeepsTheSheetOpen) {
    loadSettings(Json::object(), Json{{"purchase_basis", "net"}});
    open();
    struct Case {
        bool dropConnection;
        const char* toast;
    };
    // The two rounds differ in whether an answer comes back. A dropped connection gives none, and
    // the toast names the connection; status 500 is an answer that refuses, and gets the general
    // message about saving.
    for (const Case& c : {Case{true, "errors.no_connection"}, Case{false, "errors.setting_save_failed"}}) {
        SCOPED_TRACE(c.toast);
        dev::Fault f;
        f.pathContains = "user_settings";
        f.dropConnection = c.dropConnection;
        f.status = c.dropConnection ? 0 : 500;
        f.times = -1;  // a dropped request is tried again
        server->injectFault(f);
        // Runs at the end of each round. The fault has no end of its own, so it would otherwise
        // still hold when the next round adds its own.
        auto clear = qScopeGuard([this] { server->clearFaults(); });
        test::mouseClick(static_cast<SettingsTile*>(sectionOf("purchaseBasis"))->surface());
        TappableSurface* gross = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (TappableSurface* s : window->findChildren<TappableSurface*>("settingsOption"))
                if (s->property("optionTitle").toString() == translate("settings.purchase_basis_gross") &&
                    s->isVisible())
                    gross = s;
            return gross != nullptr;
        }));
        test::mouseClick(gross);
        ASSERT_TRUE(waitToast(translate(c.toast))) << toastText().toStdString();
        EXPECT_EQ(SettingsService::instance().purchaseBasis(), "net") << "the old value is back";
        ASSERT_NE(topSheet(window.get()), nullptr) << "the sheet stays open";
        topSheet(window.get())->closeWithoutValue();
        ASSERT_TRUE(waitUntil([&] { return topSheet(window.get()) == nullptr; }));
        // waitToast looks only at the text now shown, so the toast of this round is taken down
        // before the next one starts.
        dismissToast();
    }
}

TEST_F(SettingsScreenTest, TheCurrencySheetOpensAtOnceAndShowsTheListWhenItArrives) {
    loadSettings(Json::object(), Json{{"currency_symbol", "$"}, {"currency", "USD"}});
    open();
    // Shared with the loader, so the list arrives just when the test sets the flag. The shared
    // pointer also keeps the flag alive for as long as the loader holds it.
    auto loaded = std::make_shared<bool>(false);
    auto load = [loaded]() -> QCoro::Task<std::vector<CurrencyEntry>> {
        while (!*loaded) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_return fallbackCurrencies();
    };
    auto sheet = test::track(showCurrencySheet(window.get(), std::nullopt, load));
    // The argument is a null pointer that is never followed: its type alone selects the widget
    // class to count. Without an open sheet the count is 0.
    auto shown = [&](auto* type) {
        int n = 0;
        if (BottomSheet* top = topSheet(window.get()))
            for (auto* w : top->findChildren<std::remove_pointer_t<decltype(type)>*>()) n += w->isVisible() ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(waitUntil([&] { return shown((SpinnerView*)nullptr) == 1; })) << "open before the list is there";
    EXPECT_EQ(shown((TappableSurface*)nullptr), 0);
    *loaded = true;
    // The spinner has to disappear first; the options are read only after that, so a half-filled
    // sheet is not counted.
    ASSERT_TRUE(waitUntil([&] { return shown((SpinnerView*)nullptr) == 0; }));
    QStringList titles;
    for (TappableSurface* s : topSheet(window.get())->findChildren<TappableSurface*>("settingsOption"))
        titles << s->property("optionTitle").toString();
    EXPECT_EQ(titles.size(), int(fallbackCurrencies().size()));
    EXPECT_TRUE(titles.contains(translate("settings.currency_usd"))) << titles.join(", ").toStdString();
    topSheet(window.get())->closeWithoutValue();
    ASSERT_TRUE(waitUntil([&] { return sheet->done; }));
}

// The date and time sheet marks the stored pair only when it is one of the six offered; a tap
// stores both patterns and closes the sheet.
TEST_F(SettingsScreenTest, TheDateTimeSheetMarksTheStoredPairAndStoresBoth) {
    // Each of the last two cases shares one half with the offered first pair: the same date with
    // H:mm, or the same time with a dotted date. One matching half is not enough for a mark.
    const struct {
        const char* name;
        const char* date;
        const char* time;
        std::optional<const char*> marked;
    } cases[] = {
        {"an offered pair", "MM/dd/yyyy", "HH:mm", "settings.format_mm_dd_yyyy_24h"},
        {"a time from another device", "MM/dd/yyyy", "H:mm", std::nullopt},
        {"a date from another device", "dd.MM.yyyy", "HH:mm", std::nullopt},
    };
    loadSettings();
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every round ends with yyyy-MM-dd and h:mm a stored, so both halves are set anew here and
        // not taken over from the round before.
        await(SettingsService::instance().setDateFormat(QString::fromLatin1(c.date)));
        await(SettingsService::instance().setTimeFormat(QString::fromLatin1(c.time)));
        auto sheet = test::track(showDateTimeSheet(window.get()));
        QList<TappableSurface*> options;
        ASSERT_TRUE(waitUntil([&] {
            // Cleared on every poll, because the closure can run several times and an earlier
            // result may hold fewer options or those of no sheet.
            options.clear();
            if (BottomSheet* top = topSheet(window.get()))
                options = top->findChildren<TappableSurface*>("settingsOption");
            return options.size() == 6;
        }));
        QStringList marked;
        TappableSurface* twelveHour = nullptr;
        for (TappableSurface* o : options) {
            if (o->property("selected").toBool()) marked << o->property("optionTitle").toString();
            if (o->property("optionTitle").toString() == translate("settings.format_yyyy_mm_dd_12h")) twelveHour = o;
        }
        // The whole list is compared, so a second mark fails the test just as a wrong one does.
        EXPECT_EQ(marked, c.marked ? QStringList{translate(*c.marked)} : QStringList{});
        ASSERT_NE(twelveHour, nullptr);
        test::mouseClick(twelveHour);
        ASSERT_TRUE(waitUntil([&] { return sheet->done; })) << "the sheet closes once both are stored";
        EXPECT_EQ(SettingsService::instance().dateFormat(), "yyyy-MM-dd");
        EXPECT_EQ(SettingsService::instance().timeFormat(), "h:mm a");
    }
}

// A currency locked by the connected card-payment account is explained, and the list is never
// loaded or offered.
TEST_F(SettingsScreenTest, ALockedCurrencyExplainsItselfInsteadOfOfferingTheList) {
    loadSettings(Json::object(), Json{{"currency_symbol", "$"}, {"currency", "USD"}});
    open();
    // Counts how often the list is asked for. 0 at the end shows that the lock is decided before
    // the loader is called, not after.
    int loads = 0;
    auto load = [&loads]() -> QCoro::Task<std::vector<CurrencyEntry>> {
        ++loads;
        co_return fallbackCurrencies();
    };
    auto sheet = test::track(showCurrencySheet(window.get(), QStringLiteral("EUR"), load));
    const QString message = translateArgs(QStringLiteral("payments.currency_locked"), {QStringLiteral("EUR")});
    ASSERT_TRUE(waitUntil([&] {
        BottomSheet* top = topSheet(window.get());
        if (!top) return false;
        // The message is compared as a whole with EUR filled in, so an explanation without the
        // code would not be found.
        for (AppText* t : top->findChildren<AppText*>())
            if (t->text() == message) return true;
        return false;
    })) << "the locked code is named";
    EXPECT_TRUE(topSheet(window.get())->findChildren<TappableSurface*>("settingsOption").isEmpty());
    topSheet(window.get())->closeWithoutValue();
    ASSERT_TRUE(waitUntil([&] { return sheet->done; }));
    EXPECT_EQ(loads, 0);
    // The account keeps USD although the lock names EUR: showing the sheet changes no setting.
    EXPECT_EQ(SettingsService::instance().currencyCode(), "USD") << "nothing is stored";
}

TEST_F(SettingsScreenTest, ThePasswordResetReportsItsOutcomeAndLogsEveryFailure) {
    loadSettings();
    struct Case {
        const char* name;
        QString email;
        bool refuse;
        bool closeMeanwhile;
        QString toast;  // empty: none
    };
    // The last case fails after the screen is gone: the error still has to reach the log, but no
    // toast may appear, which the empty string stands for. The case without an address fails
    // before anything is sent.
    const QList<Case> cases = {
        {"sent", "owner@example.com", false, false, translate("settings.password_email_sent")},
        {"refused", "owner@example.com", true, false, translate("common.error")},
        {"no address", "", false, false, translate("common.error")},
        {"screen closed", "owner@example.com", true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dismissToast();
        QStringList lines;
        log::setSink([&lines](const QString& line) { lines << line; });
        // The sink refers to lines, which lives for one round only. The guard is declared later,
        // so it removes the sink before lines is destroyed.
        auto unsink = qScopeGuard([] { log::setSink({}); });
        // true lets the send finish at once. Only the case that closes the screen starts with
        // false and is released after the deletion, so its error arrives when the screen no longer
        // exists.
        auto release = std::make_shared<bool>(!c.closeMeanwhile);
        QStringList sentTo;
        SettingsScreenDeps d = deps();
        d.userEmail = [email = c.email] { return email; };
        d.sendPasswordReset = [&sentTo, refuse = c.refuse, release](QString email) -> QCoro::Task<void> {
            // Noted before the wait, so that the test can tell from sentTo that the request is
            // under way before it deletes the screen.
            sentTo << email;
            while (!*release) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            if (refuse) throw CodedError(QStringLiteral("refused"), QStringLiteral("reset refused"));
        };
        screen = new SettingsScreen(std::nullopt, std::nullopt, d, window.get());
        screen->show();
        ASSERT_TRUE(waitUntil([&] { return screen->preferencesLoaded(); }));
        auto sending = test::track(screen->sendPasswordResetEmail());
        if (c.closeMeanwhile) {
            ASSERT_TRUE(waitUntil([&] { return sentTo.size() == 1; }));
            delete screen.data();
            *release = true;
        }
        // sentTo is captured by reference, so the round must not end before the request has.
        ASSERT_TRUE(waitUntil([&] { return sending->done; }));
        pumpEvents();
        // Without an address the callback is not called at all, and the failure is still logged
        // with one line.
        EXPECT_EQ(sentTo, c.email.isEmpty() ? QStringList{} : QStringList{c.email});
        const bool failed = c.refuse || c.email.isEmpty();
        EXPECT_EQ(lines.filter("Change password error: ").size(), failed ? 1 : 0) << lines.join('\n').toStdString();
        EXPECT_EQ(toastText(), c.toast);
        // In the closed case screen is already null, as the QPointer follows the deletion above.
        if (screen) delete screen.data();
    }
}

TEST_F(SettingsScreenTest, TheSignOutIconIsNamedInTheAppsLanguageAndWorksFromTheKeyboard) {
    loadSettings();
    int asked = 0;
    SettingsScreenDeps d = deps();
    d.signOut.pendingCount = []() -> QCoro::Task<int> { co_return 0; };
    // Answers no, so the sign-out ends at the question. What is tested is that the key press gets
    // as far as asking.
    d.signOut.ask = [&asked](QWidget*, QString, QString) -> QCoro::Task<std::optional<bool>> {
        ++asked;
        co_return false;
    };
    screen = new SettingsScreen(std::nullopt, std::nullopt, d, window.get());
    screen->show();
    ASSERT_TRUE(waitUntil([&] { return screen->preferencesLoaded(); }));
    const QString was = currentLanguage();
    auto back = qScopeGuard([was] { Translations::instance().setLanguage(was); });
    for (const char* language : {"de", "en"}) {
        Translations::instance().setLanguage(QString::fromLatin1(language));
        pumpEvents();
        EXPECT_EQ(screen->signOutButton()->accessibleName(), translate("menu.sign_out")) << language;
    }
    // Text equal to its own key would let the comparisons above pass without any translation, so
    // that case is ruled out here.
    EXPECT_NE(translate("menu.sign_out"), QStringLiteral("menu.sign_out"));
    screen->signOutButton()->setFocus();
    QTest::keyClick(screen->signOutButton(), Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return asked == 1; }));
}

TEST_F(SettingsScreenTest, AChangeOnAnotherDeviceShowsOnTheOpenScreenAfterSync) {
    loadSettings(Json{{"vehicles", true}, {"properties", true}}, Json{{"currency_symbol", "$"}, {"currency", "USD"}});
    open();
    ASSERT_NE(sectionOf("vehicleMakes"), nullptr);
    // A second client signed in to the same account acts as the other device. Its update goes to
    // the backend past this device's services, which still hold the old values until the row is
    // applied.
    std::unique_ptr<BackendClient> other = makeClient();
    await(other->signInWithPassword("owner@example.com", "secret-pass-1"));
    const Json modules{{"vehicles", false}, {"properties", true}};
    const Json patch{{"currency_symbol", "€"},
                     {"currency", "EUR"},
                     {"onboarding", Json{{"setup", Json{{"done", true}, {"modules", modules}}}}}};
    await(other->from("user_settings").update(patch).eq("user_id", userId.toStdString()).execute());

    // This device's sync brings the row in (the pull and the realtime feed take the same road).
    const Json row =
        await(client->from("user_settings").select().eq("user_id", userId.toStdString()).single().execute());
    await(settingsrowsync::applyRemoteUserSettings(*db, userId, row));
    // The page is built again some time after the row is applied, so the new symbol, the currency
    // row and the vanished vehicle section are awaited together. No call to rebuild or open helps
    // it along.
    EXPECT_TRUE(waitUntil([&] {
        auto* currency = static_cast<SettingsTile*>(sectionOf("currency"));
        return currency && currency->findChildren<QWidget*>().size() > 0 &&
               SettingsService::instance().currencySymbol() == "€" && sectionOf("vehicleMakes") == nullptr;
    }));
    EXPECT_TRUE(waitUntil([&] {
        AppSwitch* vehicles = switchOf("moduleId", "vehicles");
        return vehicles && !vehicles->isOn();
    }));
    bool showsEuro = false;
    for (AppText* t : sectionOf("currency")->findChildren<AppText*>()) showsEuro = showsEuro || t->text() == "€";
    EXPECT_TRUE(showsEuro);
}

TEST(SyncIndicatorRetry, TheFirstMatchingOutcomeNamesTheToast) {
    struct Case {
        RetryQueueResult result;
        QString text;
        bool success;
    };
    // The third field is looked at first: when it is true the queue counts as stuck, whatever the
    // other two say. Otherwise a false first field gives the offline text, even with 5 left, and a
    // true one gives the partial text for 3 and the sent text for 0. Only the sent text counts as
    // a success.
    const QList<Case> cases = {
        {{true, 0, true}, translate("settings.retry_queue_stuck"), false},
        {{false, 2, true}, translate("settings.retry_queue_stuck"), false},
        {{true, 3, false}, translate("settings.retry_queue_partial", {{"count", "3"}}), false},
        {{true, 0, false}, translate("settings.retry_queue_all_sent"), true},
        {{false, 5, false}, translate("settings.retry_queue_offline"), false},
    };
    for (const Case& c : cases) {
        const auto [text, success] = retryQueueMessage(c.result);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(success, c.success) << c.text.toStdString();
    }
}

TEST_F(SettingsScreenTest, ATapOnTheSyncIndicatorRetriesOrOffersTheResync) {
    loadSettings();
    // Without a connection a retry can send nothing, so the last case has one certain outcome, the
    // offline toast.
    state = ConnectivityState::offline;
    struct Case {
        const char* name;
        SyncStatus status;
        int pending;
        bool asksResync;
        QString toast;  // empty: none
    };
    // An error offers the resync even with 3 operations waiting. With none waiting, the resync is
    // offered when idle but not when offline, where a tap does nothing. Waiting operations without
    // an error lead to a retry instead.
    const QList<Case> cases = {
        {"error with work pending", SyncStatus::error, 3, true, {}},
        {"nothing pending", SyncStatus::idle, 0, true, {}},
        {"offline, nothing pending", SyncStatus::offline, 0, false, {}},
        {"work pending", SyncStatus::offline, 2, false, translate("settings.retry_queue_offline")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A toast left from before would break the case that expects silence, and could let a case
        // that expects one pass too early.
        dismissToast();
        handleSyncIndicatorTap(window.get(), c.status, c.pending);
        if (c.asksResync) {
            ASSERT_TRUE(waitUntil([&] { return topSheet(window.get()) != nullptr; }));
            bool titled = false;
            for (AppText* t : topSheet(window.get())->findChildren<AppText*>())
                titled = titled || t->text() == translate("settings.resync_title");
            EXPECT_TRUE(titled);
            topSheet(window.get())->closeWithoutValue();
            ASSERT_TRUE(waitUntil([&] { return topSheet(window.get()) == nullptr; }));
        } else if (!c.toast.isEmpty()) {
            EXPECT_TRUE(waitToast(c.toast)) << toastText().toStdString();
        } else {
            // Nothing is expected to happen here, so some event rounds have to pass before the
            // absence of a sheet and a toast means anything.
            pumpEvents(20);
            EXPECT_EQ(topSheet(window.get()), nullptr);
            EXPECT_EQ(toastText(), QString());
        }
    }
}

TEST_F(SettingsScreenTest, TheSyncCardShowsOnlyWhatNeedsTheUser) {
    loadSettings();
    bool drift = false;
    SettingsScreenDeps d = deps();
    // Captured by reference, so assigning drift changes the answer. The screen asks again when it
    // is rebuilt, which is why each change below is followed by rebuild.
    d.schemaDrift = [&drift] { return drift; };
    screen = new SettingsScreen(std::nullopt, std::nullopt, d, window.get());
    screen->show();
    ASSERT_TRUE(waitUntil([&] { return screen->preferencesLoaded(); }));
    auto syncCard = [&]() -> QWidget* {
        // The card is recognised by its property and has to be visible; a card that is only hidden
        // counts as absent.
        for (QWidget* w : screen->findChildren<QWidget*>())
            if (w->property("syncSection").toBool() && w->isVisible()) return w;
        return nullptr;
    };
    EXPECT_EQ(syncCard(), nullptr) << "nothing to repair takes no space";
    drift = true;
    screen->rebuild();
    ASSERT_TRUE(waitUntil([&] { return syncCard() != nullptr; }));
    SettingsTile* row = tileWithTitle(translate("sync.schema_drift_title"));
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->showsChevron()) << "nothing to tap";
    drift = false;
    screen->rebuild();
    pumpEvents();
    EXPECT_EQ(syncCard(), nullptr);

    // A status that stands for a fault says it in words, with the setting to mend.
    BackendFault key;
    key.kind = BackendFaultKind::keyRejected;
    std::optional<BackendFault> problem = key;
    engine().setConnectivityProblemForTest([&problem] { return problem; });
    // Setting the status is enough: the card has to appear by itself, without a call to rebuild.
    // The problem callback is set first, so the cause is known when the status arrives.
    engine().setStatus(SyncStatus::limited);
    ASSERT_TRUE(waitUntil([&] { return syncCard() != nullptr; }));
    ASSERT_NE(tileWithTitle(key.text()), nullptr);
    EXPECT_TRUE(key.text().contains("SUPABASE_ANON_KEY"));
    // Only the cause goes away and the status stays limited, so the next check shows that the card
    // depends on the cause and not on the status alone.
    problem.reset();
    screen->rebuild();
    pumpEvents();
    EXPECT_EQ(syncCard(), nullptr) << "limited without a known cause: the banner says it already";
    // The callback refers to the local variable problem, so it is taken out before that variable
    // goes out of scope.
    engine().setConnectivityProblemForTest({});
}

}  // namespace
