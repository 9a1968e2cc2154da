// Quillworth: start-up, then the app root.
#include "app/admin/admin_pages.h"
#include "app/app_info.h"
#include "app/app_root.h"
#include "app/app_wiring.h"
#include "app/asset_licences.h"
#include "app/local_store_screen.h"
#include "app/single_instance.h"
#include "app/startup.h"
#include "backend/backend_client.h"
#include "backend/session_store.h"
#include "core/app_paths.h"
#include "core/async.h"
#include "core/data_folder_lock.h"
#include "core/log.h"
#include "core/startup_pieces.h"
#include "core/translations.h"
#include "data/app_database.h"
#include "features/payments/terminal/terminal_config.h"
#include "features/vehicles/vehicle_service.h"
#include "features/wiring/feature_hooks.h"
#include "platform/diagnostics/error_reporter.h"
#include "platform/diagnostics/reporting_application.h"
#include "platform/notification_center.h"
#include "settings/offline_operation.h"
#include "settings/settings_cache_store.h"
#include "settings/settings_service.h"
#include "settings/user_settings_api.h"
#include "sync/encrypt_service.h"
#include "sync/sync_engine.h"
#include "ui/app_text_styles.h"
#include "ui/printing/print_to_sheet.h"
#include "ui/text_direction.h"
#include "ui/theme_service.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

struct Options {
    QString link;
    QString envFile;
    QString screenshot;
    int screenshotDelayMs = 6000;
    QString theme;
    QString route;
    QStringList keys;  // pressed one by one before the screenshot
    QString signInEmail;
    QString instanceName;
    QSize windowSize;  // empty: maximised
    bool exitAfterFirstFrame = false;
};

// Quits once the window has painted for the first time (start-up timing).
class FirstFrameExit : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            std::fprintf(stdout, "first-frame\n");
            std::fflush(stdout);
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool done_ = false;
};

void failStartup(const std::exception_ptr& error) {
    qw::ErrorReporter::instance().onPlatformError(error, {});
    QString message = QStringLiteral("start-up failed");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {}
    std::fprintf(stderr, "quillworth: %s\n", message.toLocal8Bit().constData());
    QCoreApplication::exit(1);
}

// Screenshot runs get a fresh data folder and often no keyring: their vault key is a
// file in that folder, so the runs of one set of pictures read each other's secrets.
class ScreenshotVaultKeyStore : public qw::EncryptKeyStore {
public:
    std::optional<QByteArray> read(const QString&) override {
        QFile f(path());
        if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
        return f.readAll();
    }
    bool write(const QString&, const QByteArray& value) override {
        QFile f(path());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return f.write(value) == value.size();
    }

private:
    static QString path() { return qw::appDataPath(QStringLiteral("screenshot-vault-key")); }
};

QCoro::Task<void> signInForScreenshot(qw::BackendClient* client, QString email) {
    // The password comes from the environment only; it is never logged or stored by us.
    const QString password = qEnvironmentVariable("QUILLWORTH_PASSWORD");
    try {
        auto task = client->signInWithPassword(email, password);
        co_await std::move(task);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quillworth: sign-in failed: %s\n", e.what());
    }
}

// For screenshots of a start that stops at the local database screen.
void screenshotStoreScreen(const Options& options) {
    const QString file = options.screenshot;
    QTimer::singleShot(options.screenshotDelayMs, qApp, [file] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* screen = qobject_cast<qw::LocalStoreScreen*>(w);
            if (!screen || !screen->isVisible()) continue;
            const bool ok = screen->grab().save(file);
            std::fprintf(stderr, "quillworth: screenshot %s %s (at the local database screen)\n",
                         ok ? "saved to" : "FAILED for", file.toLocal8Bit().constData());
            QCoreApplication::exit(ok ? 0 : 1);
        }
    });
}

QCoro::Task<void> startUp(Options options, qw::SingleInstance* instance, QPointer<qw::AppRoot>* rootOut,
                          qw::DataFolderLock* folderLock, std::function<void()> onFolderHeld) {
    using namespace qw;
    try {
        // The push-message background handler; the desktop receives no pushes, so it returns at once.
        {
            auto push = handleBackgroundPushMessage({});
            co_await std::move(push);
        }
        // Without the backend's address and key nothing below can work: stop with the reason.
        const QString envPath = options.envFile.isEmpty() ? BackendConfig::locateEnvFile() : options.envFile;
        const BackendConfig config = loadStartupConfig(envPath);
        // The vehicle registries' hosts are program settings of the same file.
        if (QFile env(envPath); env.open(QIODevice::ReadOnly))
            VehicleService::instance().setRegistryHosts(
                VehicleRegistryHosts::fromEnv(BackendConfig::parseEnv(env.readAll())));

        // Translations before any text is shown; the backend client restores the kept session.
        Translations::instance().start();
        followLanguageDirection();
        // The local database must be usable before anything reads, syncs or
        // shows it; otherwise one screen says which file and why.
        if (!options.screenshot.isEmpty()) screenshotStoreScreen(options);
        {
            LocalStoreStart start;
            start.folderLock = folderLock;
            start.onFolderHeld = std::move(onFolderHeld);
            auto storeCheck = ensureLocalStoreUsable(std::move(start));
            const bool usable = co_await std::move(storeCheck);
            if (!usable) {
                QCoreApplication::exit(1);
                co_return;
            }
        }
        auto* client = new BackendClient(config, KeyringSessionStore::forApp(), qApp);
        // A backend started again elsewhere (a new `.env`) is found without a restart.
        client->setConfigSource([envPath] { return BackendConfig::reread(envPath); });
        BackendClient::setInstance(client);
        {
            auto restore = client->restoreSession();
            co_await std::move(restore);
        }
        // Error reports go up once someone is signed in (at once after a crash).
        {
            auto hook = ErrorReporter::instance().hookUploadToSignIn();
            co_await std::move(hook);
        }
        if (!options.signInEmail.isEmpty()) {
            static ScreenshotVaultKeyStore screenshotKeys;
            EncryptService::instance().init(screenshotKeys);
            auto signIn = signInForScreenshot(client, options.signInEmail);
            co_await std::move(signIn);
        }

        // The first screen reads the user's settings, so they load before the window.
        auto api = std::make_shared<UserSettingsApi>(client);
        AppDatabase& db = AppDatabase::instance();
        SettingsService::Deps deps;
        deps.cache = std::make_shared<SqlSettingsCacheStore>(db);
        deps.applyThemeMode = [](const QString& mode) { ThemeService::instance().applyModeText(mode); };
        // Changes made offline wait in the sync queue.
        wireOfflineSettingsQueue();
        installDocumentPrinting();
        deps.enqueue = registeredOfflineEnqueue();
        SettingsService::instance().configure(deps);
        wireThemeSettings();
        wireDocumentEmail();
        registerFeedbackPages();
        {
            auto init = SettingsService::instance().init(api);
            co_await std::move(init);
        }
        // Pull, settings push, realtime feed and conflicts hang off the sync engine.
        wireSyncServices(db, client);

        // The card terminal saved on this device (its password comes from the keyring,
        // which may take a moment to answer; nothing waits for it).
        detach(restoreTerminalConfig(), qApp, QStringLiteral("[Terminal]"));

        if (options.theme == QLatin1String("light")) ThemeService::instance().setMode(ThemeMode::light);
        if (options.theme == QLatin1String("dark")) ThemeService::instance().setMode(ThemeMode::dark);

        // The window is prepared before the root starts routing inside it.
        auto* root = new AppRoot();
        root->setAttribute(Qt::WA_DeleteOnClose);
        *rootOut = root;
        QObject::connect(instance, &SingleInstance::messageReceived, root, [root](const QString& text) {
            root->deepLinks()->handleText(text);
            if (root->isMinimized()) root->showMaximized();
            root->raise();
            root->activateWindow();
        });
        if (options.exitAfterFirstFrame) root->installEventFilter(new FirstFrameExit(root));
        root->prepareAndShow();
        // Without a window manager nothing maximises the window; screenshots name their size.
        if (options.windowSize.isValid()) {
            root->showNormal();
            root->setMinimumSize(options.windowSize.boundedTo(root->minimumSize()));
            root->resize(options.windowSize);
        }
        root->start(options.link);
        if (!options.route.isEmpty() || !options.theme.isEmpty()) {
            const QString route = options.route;
            const QString theme = options.theme;
            QPointer<AppRoot> guard(root);
            QTimer::singleShot(options.screenshotDelayMs / 2, root, [guard, route, theme] {
                if (!guard) return;
                // Again after the sign-in start, which applies the account's own theme.
                if (theme == QLatin1String("light")) ThemeService::instance().setMode(ThemeMode::light);
                if (theme == QLatin1String("dark")) ThemeService::instance().setMode(ThemeMode::dark);
                if (!route.isEmpty()) guard->navigator()->go(route);
            });
        }
        if (!options.keys.isEmpty()) {
            // Keys go to whatever has the focus then, as a person's typing would: one every
            // 400 ms, after the route has opened, the last 1.5 s before the picture so the
            // sheets they open have settled.
            const int start = std::max(options.screenshotDelayMs / 2 + 1500,
                                       options.screenshotDelayMs - 1500 - 400 * int(options.keys.size()));
            for (int i = 0; i < options.keys.size(); ++i) {
                const QKeySequence sequence = QKeySequence::fromString(options.keys[i]);
                if (sequence.isEmpty()) continue;
                QTimer::singleShot(start + i * 400, root, [combination = sequence[0]] {
                    QWidget* target =
                        QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
                    if (!target) return;
                    // A letter or digit also carries its text, so it types into a field.
                    const QString name = QKeySequence(combination.key()).toString();
                    const QString text = name.size() == 1 ? name : QString();
                    QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers(), text);
                    QApplication::sendEvent(target, &press);
                    QKeyEvent release(QEvent::KeyRelease, combination.key(), combination.keyboardModifiers(), text);
                    QApplication::sendEvent(target, &release);
                });
            }
        }
        if (!options.screenshot.isEmpty()) {
            const QString file = options.screenshot;
            QPointer<AppRoot> guard(root);
            QTimer::singleShot(options.screenshotDelayMs, root, [guard, file] {
                if (!guard) return;
                const bool ok = guard->grab().save(file);
                std::fprintf(stderr, "quillworth: screenshot %s %s (at %s)\n", ok ? "saved to" : "FAILED for",
                             file.toLocal8Bit().constData(),
                             guard->navigator()->currentLocation().toLocal8Bit().constData());
                QCoreApplication::exit(ok ? 0 : 1);
            });
        }
    } catch (...) {
        // A start that cannot go on is reported like any uncaught error, and the user
        // still reads why.
        failStartup(std::current_exception());
    }
}

// The program's command line, for the window and for the text-only answers alike.
void describeOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral("Quillworth"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("link"), QStringLiteral("A quillworth:// link to open."));
    parser.addOption({"env", "The .env file with SUPABASE_URL and SUPABASE_ANON_KEY.", "FILE"});
    parser.addOption({"screenshot", "Save a picture of the window after start-up to FILE and quit.", "FILE"});
    parser.addOption({"screenshot-delay", "Milliseconds from start to the screenshot (default 6000).", "MS"});
    parser.addOption({"theme", "Start in the light or dark theme.", "light|dark"});
    parser.addOption({"route", "Navigate to this location half way to the screenshot.", "LOCATION"});
    parser.addOption(
        {"screenshot-sign-in", "For screenshots: sign in as EMAIL (password from QUILLWORTH_PASSWORD).", "EMAIL"});
    parser.addOption(
        {"screenshot-keys", "For screenshots: press these keys (space-separated, \"F1 F2\") before it.", "KEYS"});
    parser.addOption({"window-size", "Open the window at this size instead of maximised.", "WIDTHxHEIGHT"});
    parser.addOption({"exit-after-first-frame", "Quit as soon as the window has painted (start-up timing)."});
    parser.addOption({"instance-name", "Name of the single-instance socket.", "NAME"});
}

// --help and --version print and end before any window system is asked for, so they work
// on a machine without a display too.
bool asksOnlyForText(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--") break;
        if (a == "-h" || a == "--help" || a == "-?" || a == "--help-all" || a == "-v" || a == "--version") return true;
    }
    return false;
}

void nameTheProgram() {
    QCoreApplication::setOrganizationName(QStringLiteral(QW_APP_NAME));
    QCoreApplication::setApplicationName(QStringLiteral(QW_APP_NAME));
    QCoreApplication::setApplicationVersion(QStringLiteral(QW_APP_VERSION));
}

}  // namespace

int main(int argc, char** argv) {
    // No debug lines are printed in a release build.
#ifdef NDEBUG
    qw::log::setPrinting(false);
#endif
    if (asksOnlyForText(argc, argv)) {
        QCoreApplication text(argc, argv);
        nameTheProgram();
        QCommandLineParser parser;
        describeOptions(parser);
        parser.process(text);  // prints and exits
        return 0;
    }
    // Exceptions that escape an event handler reach the error reporter.
    qw::ReportingApplication app(argc, argv);
    // Preferences live in ~/.config/Quillworth/ rather than under "Unknown Organization".
    nameTheProgram();
    QApplication::setApplicationDisplayName(QStringLiteral(QW_APP_NAME));
    // The desktop entry's id: the shell finds the window's icon and name there.
    QApplication::setDesktopFileName(QStringLiteral("com.quillworth.Quillworth"));
    // The installed icon theme has it; from the build tree, the asset.
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("quillworth"), QIcon(qw::assetsDir() + QStringLiteral("/quillworth.svg"))));
    qw::registerFeatureHooks();

    QCommandLineParser parser;
    describeOptions(parser);
    parser.process(app);

    Options options;
    options.link = parser.positionalArguments().value(0);
    options.envFile = parser.value("env");
    options.screenshot = parser.value("screenshot");
    if (parser.isSet("screenshot-delay")) options.screenshotDelayMs = parser.value("screenshot-delay").toInt();
    options.theme = parser.value("theme");
    options.route = parser.value("route");
    options.keys = parser.value("screenshot-keys").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    options.exitAfterFirstFrame = parser.isSet("exit-after-first-frame");
    if (parser.isSet("window-size")) {
        const QStringList wh = parser.value("window-size").split(QLatin1Char('x'));
        if (wh.size() == 2) options.windowSize = QSize(wh[0].toInt(), wh[1].toInt());
    }
    if (!options.screenshot.isEmpty()) options.signInEmail = parser.value("screenshot-sign-in");
    options.instanceName =
        parser.isSet("instance-name") ? parser.value("instance-name") : qw::SingleInstance::defaultServerName();

    // A running instance takes the link and this launch ends.
    qw::SingleInstance instance(options.instanceName);
    if (options.screenshot.isEmpty() && !options.exitAfterFirstFrame) {
        if (instance.forwardToRunning(options.link.isEmpty() ? QStringLiteral("activate") : options.link)) return 0;
        instance.listen();
    }

    // Another program on the same data folder (started with another runtime folder, so
    // the socket above did not find it) keeps it: this one then touches none of its
    // files and says so once the screen can (the local database check).
    qw::DataFolderLock folderLock;
    bool folderHeld = false;
    auto onFolderHeld = [&folderHeld, &instance] {
        if (folderHeld) return;
        folderHeld = true;
        // Errors, hangs and crashes reach the error reporter from here on. A
        // launch that only handed its link over, or found the folder in use, does not
        // get here, so it cannot replace the running instance's session file.
        qw::ErrorReporter::instance().install();
        // Files of the old nested data folder move over while no other instance has them open.
        if (instance.isListening() || !instance.anotherRunning()) {
            try {
                qw::moveLegacyData();
            } catch (const std::exception& e) {
                qw::debugLog(QStringLiteral("[Startup] old data folder not moved: ") + QString::fromUtf8(e.what()));
            }
        }
    };
    if (folderLock.claim() == qw::DataFolderLock::Claim::inUse)
        std::fprintf(stderr, "quillworth: Quillworth is already running with the data folder %s (%s)\n",
                     folderLock.folder().toLocal8Bit().constData(), folderLock.holder().toLocal8Bit().constData());
    else
        onFolderHeld();

    // The licence texts of what we ship, read when the licences page asks.
    qw::registerAssetLicences();
    qw::registerAppFonts();

    QPointer<qw::AppRoot> root;
    QTimer::singleShot(0, [&] {
        qw::detach(startUp(options, &instance, &root, &folderLock, onFolderHeld), &app, QStringLiteral("Startup"));
    });
    const int code = app.exec();
    delete root.data();
    return code;
}
