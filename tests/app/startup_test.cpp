/*
 * Checks the start of the program from reading its configuration up to the running root window.
 * The window tests build a real AppRoot and steer it through its navigator and router, judging the
 * result by the current location and by the class of the page on show. Several also go through
 * services that outlive a window: the notification centre, the shortcut store, the deep link state
 * and the resync trigger. Building the root connects it to these, and destroying it must leave
 * them free again, so the inner scopes around AppRoot matter. Tests that change shared state
 * restore it at the end, as later ones run in the same process.
 */
#include "app/app_root.h"
#include "app/page_not_found_screen.h"
#include "app/startup.h"
#include "app/theme_cross_fade.h"
#include "core/async.h"
#include "core/json.h"
#include "core/log.h"
#include "core/startup_pieces.h"
#include "features/jobs/add_job_screen.h"
#include "features/onboarding/legal_pages.h"
#include "features/records/spark_target.h"
#include "features/spark/spark_actions.h"
#include "features/spark/spark_commands.h"
#include "platform/notification_center.h"
#include "support/assets_without.h"
#include "support/wait_until.h"
#include "sync/force_resync.h"
#include "ui/app_button.h"
#include "ui/app_icons.h"
#include "ui/motion.h"
#include "ui/style/palette.h"
#include "ui/theme_service.h"

#include <QApplication>

#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace qw {
namespace {

TEST(StartupConfig, StopsWithAClearErrorUnlessBothKeysAreSet) {
    QTemporaryDir dir;
    // A null content means that no file is written, and a null errorPart marks the row that has to
    // load.
    struct Row {
        const char* name;
        const char* content;    // nullptr: no file
        const char* errorPart;  // nullptr: loads
    } rows[] = {
        {"no_file", nullptr, "No .env file found"},
        {"empty_file", "\n  \n", "is empty"},
        {"anon_key_empty", "SUPABASE_URL=http://127.0.0.1:5\nSUPABASE_ANON_KEY=\n", "must both be set"},
        {"url_missing", "SUPABASE_ANON_KEY=abc\n", "must both be set"},
        {"both_set", "SUPABASE_URL=http://127.0.0.1:5/\nSUPABASE_ANON_KEY=abc\n", nullptr},
    };
    for (const Row& r : rows) {
        // Stays empty for the row without a file, so loadStartupConfig is given no path at all.
        QString path;
        if (r.content) {
            path = dir.filePath(QString::fromUtf8(r.name) + ".env");
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(r.content);
        }
        if (r.errorPart) {
            // Only StartupError is caught. An error of another type leaves the test body and is
            // reported as a failure, so the type is checked along with the text.
            try {
                loadStartupConfig(path);
                ADD_FAILURE() << r.name << ": no error";
            } catch (const StartupError& e) {
                EXPECT_TRUE(e.message().contains(QString::fromUtf8(r.errorPart))) << r.name << ": " << e.what();
            }
        } else {
            // The file gives the address with a slash at its end and the result has none, so paths
            // can be appended without doubling it.
            const BackendConfig c = loadStartupConfig(path);
            EXPECT_EQ(c.url, "http://127.0.0.1:5");
            EXPECT_EQ(c.anonKey, "abc");
        }
    }
}

TEST(PageNotFound, TheShippedLogoShows) {
    PageNotFoundScreen screen([] {});
    EXPECT_TRUE(screen.showsLogoImage());
}

TEST(PageNotFound, BackHomeGoesToTheDashboardWithoutALogoFile) {
    int home = 0;
    // Has to come before the screen, which looks for its logo while being built, and stay alive as
    // long as the screen is tested.
    const test::AssetsWithout noLogo({"app_logo.png", "app_logo_2.png"});
    PageNotFoundScreen screen([&] { ++home; });
    EXPECT_FALSE(screen.showsLogoImage());
    // Without the logo file a question-mark help icon stands in its place.
    const auto* logo = screen.findChild<QLabel*>("notFoundLogo");
    ASSERT_NE(logo, nullptr);
    const QImage help =
        AppIcons::pixmap("help", logo->width(), Palette::textSecondary(), logo->devicePixelRatioF()).toImage();
    // Two null images compare equal, so without this check a missing icon on both sides would pass
    // the comparison below.
    EXPECT_FALSE(help.isNull());
    EXPECT_EQ(logo->pixmap().toImage(), help);
    EXPECT_TRUE(screen.homeButton()->isActive());
    screen.resize(800, 600);
    screen.show();
    // The click is sent to a real window, so the window has to be on show before the mouse event
    // can reach the button.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    QTest::mouseClick(screen.homeButton(), Qt::LeftButton);
    EXPECT_EQ(home, 1);
}

TEST(PendingScreen, SaysWhichRouteItStandsFor) {
    PendingScreenPage page("/login");
    auto* body = page.findChild<QLabel*>("placeholderBody");
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->text().contains("/login")) << body->text().toStdString();
}

TEST(AppRootWindow, StartsOnTheSplashAndKeepsSignedOutUsersOnTheAuthPages) {
    AppRoot root;
    root.start(QString());
    EXPECT_EQ(root.navigator()->currentLocation(), "/");
    // The signed-out guard acts within go(): the location read right after it is already /login,
    // not /clients.
    root.navigator()->go("/clients");
    EXPECT_EQ(root.navigator()->currentLocation(), "/login");
    EXPECT_EQ(QString(root.router()->currentPage()->metaObject()->className()), "qw::LoginScreen");
    root.navigator()->go("/setup");
    EXPECT_EQ(QString(root.router()->currentPage()->metaObject()->className()), "qw::SetupWizardScreen");
    // The legal pages are open without a session; opened directly, back leads to sign-in.
    root.navigator()->go("/terms-of-service");
    auto* terms = qobject_cast<TermsPage*>(root.router()->currentPage());
    ASSERT_NE(terms, nullptr);
    // go() replaced the pages before it, so there is nothing to return to and back has to fall
    // back to sign-in. The privacy page further down is pushed, and so it returns to the page
    // beneath it.
    terms->goBack();
    EXPECT_EQ(root.navigator()->currentLocation(), "/login");
    // Pushed over another page, back returns to it.
    auto pushed = root.router()->push("/privacy-policy");
    Q_UNUSED(pushed);
    auto* privacy = qobject_cast<PrivacyPolicyPage*>(root.router()->currentPage());
    ASSERT_NE(privacy, nullptr);
    privacy->goBack();
    EXPECT_EQ(QString(root.router()->currentPage()->metaObject()->className()), "qw::LoginScreen");
    // The location and the page differ on purpose here: the address stays /update-required while
    // the splash screen is what the router shows.
    root.navigator()->go("/update-required");  // without update information the splash decides again
    EXPECT_EQ(root.navigator()->currentLocation(), "/update-required");
    EXPECT_EQ(QString(root.router()->currentPage()->metaObject()->className()), "qw::SplashScreen");
    // The expected colour follows the current theme, because this test does not set one and the
    // system's choice may be either.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              ThemeService::instance().isDark() ? QColor(0x0A, 0x0F, 0x1A) : QColor(0xF8, 0xFA, 0xFC));
}

TEST(AppRootWindow, EachCreateCommandOpensItsModulesAddFormOverThePage) {
    AppRoot root;
    SparkCommandDeps commandDeps;
    // The labels are returned as their own keys, so the rows can be found by key whatever language
    // the program runs in.
    commandDeps.translate = [](const QString& key) { return key; };
    commandDeps.moduleEnabled = [](const QString&) { return true; };
    const SparkCommands commands(commandDeps);
    // The command's row found by its label, as a search for it would list it.
    const auto commandFor = [&commands](const QString& label) -> std::optional<SparkTarget> {
        // The # in front of the label makes the match cover the whole last part of the id; a label
        // that merely ends in the same words is not taken.
        for (const SparkTarget& t : commands.commands(label))
            if (t.id.endsWith(QLatin1Char('#') + label)) return t;
        return std::nullopt;
    };
    const struct {
        const char* label;
        const char* screen;
    } cases[] = {
        {"clients.add_client", "qw::AddClientScreen"},
        {"jobs.new_job", "qw::AddJobScreen"},
        // An invoice is made from a job, so the job comes first.
        {"invoices.create", "qw::InvoiceJobSelectionScreen"},
        {"vehicles.add_vehicle", "qw::AddVehicleScreen"},
        {"properties.add_property", "qw::AddPropertyScreen"},
        {"inventory.add_item_qualified", "qw::AddInventoryScreen"},
        {"expenses.add_expense", "qw::AddExpenseScreen"},
        {"inbound.add_order", "qw::InboundOrderFormScreen"},
        {"todo.add_task_qualified", "qw::AddTodoScreen"},
        {"vault.add_entry_qualified", "qw::AddVaultEntryScreen"},
    };
    AppRouter& router = *root.router();
    root.navigator()->go("/login");
    // The page that each round returns to. The loop closes forms until this pointer is current
    // again, so every case starts from the same stack.
    QWidget* base = router.currentPage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::optional<SparkTarget> command = commandFor(QString::fromLatin1(c.label));
        ASSERT_TRUE(command);
        // The opening is not awaited. One round of events lets the form appear, and it is checked
        // while it is still open.
        detach(openSparkTarget(router, *command), nullptr, QStringLiteral("test"));
        QApplication::processEvents();
        EXPECT_EQ(std::string(router.currentPage()->metaObject()->className()), c.screen);
        // One form right above the page it was asked from; no list route in between.
        EXPECT_EQ(router.locations().join(" | ").toStdString(), "/login | ");
        while (router.currentPage() != base && router.canPop()) router.popWithoutValue();
        QApplication::processEvents();
    }
    // A job row's create-invoice action opens the invoice form filled from the job.
    ASSERT_TRUE(sparkActionForms().invoiceFromJob);
    // The form comes back without a parent, so the pointer here owns it and deletes it at the end
    // of the test.
    std::unique_ptr<QWidget> invoice(sparkActionForms().invoiceFromJob(Json::object()));
    EXPECT_EQ(QString(invoice->metaObject()->className()), "qw::CreateInvoiceScreen");
    // A client, vehicle or property row's new-job action opens the job form linked to them.
    ASSERT_TRUE(sparkActionForms().jobForm);
    SparkJobPreset preset;
    preset.clientId = QStringLiteral("c1");
    preset.clientName = QStringLiteral("Bob");
    preset.vehicleId = QStringLiteral("v1");
    preset.vehicleText = QStringLiteral("Ford Ka");
    std::unique_ptr<QWidget> job(sparkActionForms().jobForm(preset));
    auto* jobForm = qobject_cast<AddJobScreen*>(job.get());
    ASSERT_NE(jobForm, nullptr);
    // The presets are applied when the form opens.
    jobForm->resize(800, 600);
    jobForm->show();
    // Kept as a reference, because the links are still unset at this point and the wait below has
    // to see them change.
    const JobFormLinks& links = jobForm->form()->links();
    ASSERT_TRUE(test::waitUntil([&] { return bool(links.clientId); }));
    EXPECT_EQ(links.clientId, "c1");
    EXPECT_EQ(links.clientName, "Bob");
    EXPECT_EQ(links.vehicleId, "v1");
    EXPECT_EQ(links.vehicleLabel, "Ford Ka");
    // The preset names no property, so this link has to stay unset and must not be filled from the
    // client or the vehicle.
    EXPECT_FALSE(links.propertyId);
}

TEST(AppRootWindow, ControlLettersOtherThanFAreNotShortcuts) {
    AppRoot root;
    root.resize(1100, 800);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    for (Qt::Key key : {Qt::Key_Q, Qt::Key_N}) {
        // The key goes to the window's handle and not to a single widget, so it takes the same way
        // as real input and would trigger a shortcut set anywhere in the window. If one closed the
        // window, the visibility check would fail.
        QTest::keyClick(root.windowHandle(), key, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_TRUE(root.isVisible()) << "Control+" << QKeySequence(key).toString().toStdString();
    }
}

TEST(AppRootWindow, AThemeSwitchCrossFadesAndKeepsThePage) {
    // The cross-fade is an animation, so reduced motion is switched off here whatever the system
    // asks for.
    Motion::setReducedSource([] { return false; });
    ThemeService& theme = ThemeService::instance();
    const ThemeMode before = theme.mode();
    // Set before the root is built, so that the change to dark below is a real switch and the only
    // one that can start a fade.
    theme.setMode(ThemeMode::light);
    AppRoot root;
    root.resize(1100, 800);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    root.navigator()->go("/login");
    QWidget* page = root.router()->currentPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(root.centralWidget()->findChildren<ThemeCrossFade*>().isEmpty());

    theme.setMode(ThemeMode::dark);
    const QList<ThemeCrossFade*> fades = root.centralWidget()->findChildren<ThemeCrossFade*>();
    ASSERT_EQ(fades.size(), 1);
    EXPECT_EQ(fades.first()->geometry(), root.centralWidget()->rect());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0x0A, 0x0F, 0x1A));
    // The same pointer as before the switch: the page is recoloured in place, and what the user
    // has typed into it is not lost to a rebuild.
    EXPECT_EQ(root.router()->currentPage(), page);
    EXPECT_EQ(root.navigator()->currentLocation(), "/login");
    // Jumping to the end of the animation finishes the fade without waiting for it.
    fades.first()->animation()->setCurrentTime(ThemeCrossFade::kDurationMs);
    // An object given to deleteLater() goes away only when its deferred delete event is handled.
    // No event loop is running here, so those events are sent explicitly; otherwise the finished
    // fade would still be found.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(root.centralWidget()->findChildren<ThemeCrossFade*>().isEmpty());
    theme.setMode(before);
    Motion::setReducedSource({});
}

TEST(AppRootWindow, NotificationTapsWaitForTheFirstScreenLikeLinks) {
    resetDeepLinkState();
    NotificationCenter& centre = NotificationCenter::instance();
    // Takes away any handler left in the shared centre, so that the next tap has nowhere to go and
    // must be kept.
    centre.setTapHandler({});
    centre.onClick(QStringLiteral("/calendar"));  // before the root exists: the centre keeps it
    {
        AppRoot root;
        // An empty location starts the splash at "/". The kept tap must not move it, and so it
        // turns up as a pending route in the deep link state.
        root.start(QString());
        // Handed to the root at once, and held like a cold link until start-up has chosen.
        EXPECT_FALSE(centre.pendingRoute().has_value());
        EXPECT_EQ(deepLinkState().pendingDeepLinkRoute.value_or(""), "/calendar");
        EXPECT_EQ(root.navigator()->currentLocation(), "/");
        EXPECT_TRUE(ResyncTrigger::instance().hasAction());

        // Once the first screen is chosen a tap navigates at once (signed out: the guard sends it to login).
        deepLinkState().deepLinksReady = true;
        deepLinkState().pendingDeepLinkRoute.reset();
        centre.onClick(QStringLiteral("/jobs"));
        EXPECT_EQ(root.navigator()->currentLocation(), "/login");
        // Outside input that is not an in-app location goes nowhere.
        root.navigator()->go("/");
        // It begins with a slash like an in-app location, but two slashes introduce a host name.
        // The start decision is marked as done by now, so the tap is really refused and not merely
        // held back.
        centre.onClick(QStringLiteral("//evil.example/x"));
        EXPECT_EQ(root.navigator()->currentLocation(), "/");
    }
    // The root is gone: taps are kept by the centre again and the resync slot is empty.
    EXPECT_FALSE(ResyncTrigger::instance().hasAction());
    // With the root destroyed no handler may be left behind, for it would call into a dead window.
    // The centre keeping this tap shows that there is none.
    centre.onClick(QStringLiteral("/todo"));
    EXPECT_EQ(centre.pendingRoute().value_or(""), "/todo");
    // Setting a handler hands over the kept tap, here to one that ignores it. Clearing the handler
    // afterwards leaves the centre empty for the next test.
    centre.setTapHandler([](const QString&) {});  // takes the kept tap out
    centre.setTapHandler({});
    resetDeepLinkState();
}

// The desktop's store of shortcut actions, with one action waiting.
class WaitingShortcuts : public SharedListStore::Backend {
public:
    QList<PendingAction> pending{Json{{"action", "open_garage"}, {"jobId", "j1"}}};
    int clears = 0;
    // Hands out a copy, so the caller can go on reading its list after clearPendingActions() has
    // emptied this one.
    QCoro::Task<QList<PendingAction>> pendingActions() override { co_return QList<PendingAction>(pending); }
    QCoro::Task<void> clearPendingActions() override {
        ++clears;
        pending.clear();
        co_return;
    }
    QCoro::Task<void> shareList(const QString&, const QList<Json>&) override { co_return; }
};

TEST(AppRootWindow, ShortcutActionsLeftByTheDesktopReachTheRecordActionsOnceTheSessionIsReady) {
    auto backend = std::make_unique<WaitingShortcuts>();
    // Taken before the ownership moves to the store. It may be used only until the backend is
    // replaced on the last line of the test.
    WaitingShortcuts* store = backend.get();
    SharedListStore::instance().setBackend(std::move(backend));
    QStringList lines;
    log::setSink([&lines](const QString& l) { lines << l; });
    {
        AppRoot root;
        // The root has to exist first, since it is what connects the store to the record actions.
        // An action processed without it would have no one to go to.
        setSessionReady(true);
        QCoro::waitFor(SharedListStore::instance().processPendingActions());
        // The action went through the record actions (which know no such action) and was cleared.
        EXPECT_EQ(lines.filter("No handler registered for intent: open_garage").size(), 1)
            << lines.join('\n').toStdString();
        EXPECT_EQ(store->clears, 1);
        EXPECT_TRUE(store->pending.isEmpty());
    }
    // The sink writes to a local list, so it has to be removed before the test returns. The
    // session flag and the backend are shared too and go back to their empty state.
    log::setSink({});
    setSessionReady(false);
    SharedListStore::instance().setBackend(nullptr);
}

}  // namespace
}  // namespace qw
