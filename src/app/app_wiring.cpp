#include "app/app_wiring.h"
#include "app/settings/sync_maintenance.h"
#include "core/async.h"
#include "platform/feedback_watcher.h"

#include "sync/encrypt_service.h"
#include "sync/keychain_encrypt_key_store.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QTimer>

#include "app/app_root_state.h"
#include "app/auth/auth_controller.h"
#include "app/deep_link_handler.h"
#include "app/force_logout_watch.h"
#include "app/local_time_zone.h"
#include "app/main_layout.h"
#include "backend/backend_client.h"
#include "backend/connectivity_monitor.h"
#include "backend/supabase_call.h"
#include "core/log.h"
#include "core/startup_pieces.h"
#include "data/app_database.h"
#include "data/sync_dao.h"
#include "features/calendar/calendar_repo.h"
#include "features/clients/client_repo.h"
#include "features/dashboard/dashboard_repo.h"
#include "features/expenses/expense_repo.h"
#include "features/expenses/receipt_scan_service.h"
#include "features/form_links/form_link_repo.h"
#include "features/inbound/inbound_repo.h"
#include "features/inventory/inventory_repo.h"
#include "features/invoices/client_email_doc_selection.h"
#include "features/invoices/client_email_service.h"
#include "features/invoices/invoice_logo.h"
#include "features/invoices/invoice_repo.h"
#include "features/invoices/job_quote.h"
#include "features/jobs/job_repo.h"
#include "features/lists/list_state.h"
#include "features/onboarding/tour_service.h"
#include "features/properties/property_repo.h"
#include "features/records/job_row.h"
#include "features/sync/offline_banner.h"
#include "features/sync/stuck_banner.h"
#include "features/sync/sync_status_indicator.h"
#include "features/todos/todo_repo.h"
#include "features/tv/tv_repo.h"
#include "features/updates/update_banner.h"
#include "features/vault/vault_repo.h"
#include "features/vehicles/vehicle_repo.h"
#include "features/wiring/feature_hooks.h"
#include "platform/app_intents.h"
#include "platform/attachment_prefetch.h"
#include "platform/auto_update_service.h"
#include "platform/file_export.h"
#include "platform/local_attachment_cache.h"
#include "platform/notification_center.h"
#include "platform/reminders_syncer.h"
#include "platform/update_service.h"
#include "settings/admin_status.h"
#include "settings/device_token_repo.h"
#include "settings/offline_operation.h"
#include "settings/settings_service.h"
#include "settings/theme_mode_sync.h"
#include "sync/conflicts/conflict_engine_hooks.h"
#include "sync/conflicts/sync_conflict.h"
#include "sync/file_upload_service.h"
#include "sync/initial_sync.h"
#include "sync/offline_queue.h"
#include "sync/realtime_feed.h"
#include "sync/sync_engine.h"
#include "ui/pdf_preview_screen.h"
#include "ui/style/shell_metrics.h"
#include "ui/theme_service.h"

#include <QDBusError>
#include <QPointer>

namespace qw {

namespace {

// The offline and stuck-record banners above every page and the sync status in the
// sidebar. The stuck banner's button goes through its own layout's navigator.
void mountSyncWidgets() {
    setOfflineBannerFactory([](QWidget* parent) -> QWidget* { return new OfflineBanner(parent); });
    setSidebarStatusFactory([](QWidget* parent) -> QWidget* {
        auto* row = new QWidget(parent);
        auto* box = new QHBoxLayout(row);
        box->setContentsMargins(ShellMetrics::statusIndent, 0, 0, 0);
        box->addWidget(new SyncStatusButton(row), 0, Qt::AlignLeft);
        return row;
    });
    static bool bannerAdded = false;
    if (bannerAdded) return;
    bannerAdded = true;
    addTopBannerFactory([](QWidget* parent) -> QWidget* {
        auto* banner = new StuckRecordBanner(parent);
        banner->setNavigate([banner](QString location) {
            for (QWidget* w = banner; w; w = w->parentWidget())
                if (auto* layout = qobject_cast<MainLayout*>(w)) {
                    if (LinkNavigator* nav = layout->navigator()) nav->go(location);
                    return;
                }
        });
        return banner;
    });
    // Hidden until a verified update is staged (or only a manual download is offered).
    addTopBannerFactory([](QWidget* parent) -> QWidget* { return new UpdateReadyBanner(nullptr, parent); });
}

// The local low-stock notice (the user's switches decide), unless a push token
// is registered: then the backend's message carries it.
QCoro::Task<void> showLowStockNotice(QString name, qint64 quantity) {
    QCoro::Task<bool> registration = DeviceTokenRepo::instance().waitForRegistration();
    if (co_await std::move(registration)) co_return;
    NotificationArgs args;
    args.insert(QStringLiteral("itemName"), name);
    args.insert(QStringLiteral("qty"), QString::number(quantity));
    QCoro::Task<void> shown = NotificationCenter::instance().notifyIfEnabled(NotificationType::lowStock,
                                                                             QStringLiteral("low_stock:") + name, args);
    co_await std::move(shown);
}

QCoro::Task<void> pullEverything(bool reconcile, SyncProgress progress) {
    auto task = InitialSync::instance().pullAll(std::move(progress), reconcile);
    co_await std::move(task);
}

QCoro::Task<void> enqueueOffline(QueuedOperation op) {
    auto task = OfflineQueue::instance().enqueue(op.operation, op.payload, op.recordId, op.table, op.userId);
    co_await std::move(task);
}

QCoro::Task<bool> firstSyncMarker(AppDatabase* db, QString userId) {
    SyncDao dao(db ? *db : AppDatabase::instance());
    auto task = dao.findMeta(QStringLiteral("_sync_complete"), userId);
    const std::optional<SyncMetaTableData> row = co_await std::move(task);
    co_return row.has_value();
}

QCoro::Task<void> pullWithProgress(std::function<void(int, int)> progress) {
    auto task = InitialSync::instance().pullAll(std::move(progress));
    co_await std::move(task);
}

QCoro::Task<void> reloadSettings() {
    auto task = SettingsService::instance().reloadForUser();
    co_await std::move(task);
}

QCoro::Task<void> resetEngine(bool discard) {
    SyncEngine& engine = SyncEngine::instance();
    if (!engine.initialized()) co_return;
    auto task = engine.reset(discard);
    co_await std::move(task);
}

}  // namespace

RealtimeFeed& appRealtimeFeed() {
    static RealtimeFeed feed;
    return feed;
}

void wireSyncServices(AppDatabase& db, BackendClient* client) {
    SyncEngine& engine = SyncEngine::instance();
    engine.setDatabase(&db);
    engine.setBackend(client);
    InitialSync::instance().setDatabase(&db);
    InitialSync::instance().setBackend(client);
    // Every completed pull fills the attachment mirror in the background.
    // A pull from nothing brings every row with today's columns: the engine's repairs of older
    // rows have nothing left to do.
    InitialSync::instance().setOnFreshPull([](const QString&) { SyncEngine::instance().markRepairsDone(); });
    InitialSync::instance().setAfterComplete([](QString userId) {
        detach(AttachmentPrefetch::instance().run(std::move(userId)), nullptr, QStringLiteral("[AttachmentPrefetch]"));
    });
    OfflineQueue::instance().setDatabase(&db);
    // A quit closes the database and then the client while a sync may wait on either: the
    // sync stops first, so what they cancel ends it instead of leading it on to the next table.
    // The connectivity probes stop too: none may start against a client being torn down.
    static const QMetaObject::Connection quitting =
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
            ConnectivityMonitor::instance().stop();
            SyncEngine::instance().shutDown();
            InitialSync::instance().shutDown();
        });
    Q_UNUSED(quitting);

    // The status indicator's tap sends the queue or offers a full resync.
    setSyncStatusTapAction(&handleSyncIndicatorTap);

    SyncHooks& h = engine.hooks();
    h.pullAll = [](bool reconcile, SyncProgress progress) { return pullEverything(reconcile, std::move(progress)); };
    h.unreconciledTables = [] { return InitialSync::instance().unreconciledTables(); };
    h.pullFaults = [] { return InitialSync::instance().pullFaults(); };
    h.notifyLowStock = [](QString name, qint64 quantity) { return showLowStockNotice(std::move(name), quantity); };
    // Uploaded photos open offline at once, without a download of what was just sent.
    h.storeAttachment = [](QString url, QByteArray bytes) { LocalAttachmentCache::instance().store(url, bytes); };
    // A logo uploaded later replaces its local path in the document settings.
    FileUploadService::instance().setSettingsWriteBack(&writeBackCompanyLogo);

    RealtimeFeed& feed = appRealtimeFeed();
    feed.setDatabase(&db);
    feed.setBackend(client);
    // The engine's own online test is private; it reads the same monitor.
    feed.setOnline([] { return ConnectivityMonitor::instance().isOnline(); });
    feed.setEngineInitialised([] { return SyncEngine::instance().initialized(); });
    feed.setSyncRunning([] { return SyncEngine::instance().fullSyncRunning(); });
    feed.setCatchUpSync(
        [] { detach(SyncEngine::instance().syncAll(true), nullptr, QStringLiteral("[Realtime] catch-up")); });
    feed.setNotifyLowStock([](QString name, qint64 quantity) {
        auto& hooks = SyncEngine::instance().hooks();
        if (hooks.notifyLowStock)
            detach(hooks.notifyLowStock(name, quantity), nullptr, QStringLiteral("[Realtime] low stock"));
    });
    feed.setNotifyFormSubmission([](QString name) {
        detach(notifyNewFormSubmission(std::move(name)), nullptr, QStringLiteral("[Realtime] form submission"));
    });
    feed.schemaDrift().setUpdateProbe([] {
        auto check = [](QCoro::Task<std::optional<UpdateInfo>> t) -> QCoro::Task<void> { co_await std::move(t); };
        detach(check(UpdateService::instance().checkForUpdate(true)), nullptr,
               QStringLiteral("[Realtime] update probe"));
    });
    // The flag lives in the feed; the engine's notice redraws the screens that show it.
    feed.schemaDrift().setOnDetected([] { emit SyncEngine::instance().changed(); });
    h.startRealtime = [] { appRealtimeFeed().subscribeRealtime(); };
    h.stopRealtime = [] { appRealtimeFeed().stop(); };
    h.realtimeWatchdogTick = [] { appRealtimeFeed().realtimeWatchdogTick(); };

    // The vault key comes from the keyring once the window is up; without it the
    // vault's secrets stay unreadable for this run and pulled secrets are held back.
    QTimer::singleShot(0, [] {
        try {
            static KeychainEncryptKeyStore store;
            if (!EncryptService::instance().init(store)) debugLog(QStringLiteral("[AppRoot] vault key not available"));
        } catch (const std::exception& e) {
            debugLog(QStringLiteral("[AppRoot] vault key not available: ") + QString::fromUtf8(e.what()));
        }
    });

    installConflictHooks(engine);
    // The sheets show statuses, methods, dates and vehicles as the rest of the app does.
    installConflictValueLabels();
    // A conflict answer on a client goes the client repository's update road.
    ClientRepo::registerConflictUpdate(ClientRepo::instance());
    InventoryRepo::registerConflictUpdate(InventoryRepo::instance());
    VehicleRepo::registerConflictUpdate(VehicleRepo::instance());
    PropertyRepo::registerConflictUpdate(PropertyRepo::instance());
    JobRepo::registerConflictUpdate(JobRepo::instance());
    InvoiceRepo::registerConflictUpdate(InvoiceRepo::instance());
    ExpenseRepo::registerConflictUpdate(ExpenseRepo::instance());
    InboundRepo::registerConflictUpdate(InboundRepo::instance());
    TodoRepo::registerConflictUpdate(TodoRepo::instance());
    VaultRepo::registerConflictUpdate(VaultRepo::instance());
    SyncConflictStore::instance().setPreferences(
        std::make_shared<SettingsConflictPreferences>([] { return SettingsService::instance().preferencesStore(); }));
    // Before the updated program starts, everything written so far goes into the main file.
    AppDatabase* dbp = &db;
    AutoUpdateService::instance().setCloseDatabase([dbp]() -> QCoro::Task<void> {
        auto checkpoint = dbp->execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        co_await std::move(checkpoint);
    });
    mountSyncWidgets();
    // PDF attachments open in the app's own preview.
    setPdfPreviewOpener([](QByteArray bytes, QString fileName, QWidget*) {
        return openPdfPreview(std::move(bytes), std::move(fileName));
    });
}

void wireOfflineSettingsQueue() {
    registerOfflineEnqueue([](QueuedOperation op) { return enqueueOffline(std::move(op)); });
}

void wireThemeSettings() {
    ThemeService::instance().setStoreHook([](const QString& modeText) {
        SettingsService& settings = SettingsService::instance();
        if (!settings.hasSignedInUser()) return;
        // The setter logs its own failure and completes normally.
        detach(settings.setThemeMode(modeText), nullptr, QStringLiteral("[Theme] store"));
    });
}

void wireDocumentEmail() {
    ClientEmailTools::shared().sendDocument = [](QString clientName, QString language, Json document, bool isQuote,
                                                 QString email) {
        return ClientEmailService::instance().sendDocument(std::move(clientName), std::move(language),
                                                           std::move(document), isQuote, std::move(email));
    };
    ClientEmailTools::shared().buildQuote = [](Json job, InvoiceSettings settings, QuoteClientFields client) {
        return JobQuoteBuilder::build(std::move(job), std::move(settings), std::move(client), FeatureRepo());
    };
    ClientEmailTools::shared().offerSingleLineQuote = [](QWidget* context, Json quote) {
        return chooseQuoteLineStyle(context, std::move(quote));
    };
}

SessionServices makeSessionServices(const SessionWiring& w) {
    SessionServices ss;
    // The dashboard's offer of the guided tours waits for the sign-in start.
    ss.signalTourReady = [] { TourService::instance().markReady(); };
    // The admin flag is asked for after each sign-in (not awaited) and forgotten at sign-out.
    ss.refreshAccountStatus = []() -> QCoro::Task<void> {
        detach(AdminStatus::instance().refresh(), nullptr, QStringLiteral("[AdminStatus]"));
        co_return;
    };
    ss.resetAccountStatus = [] { AdminStatus::instance().setAdmin(false); };
    // The account's theme mode is applied at sign-in (a device choice is written back).
    ss.loadTheme = [] {
        static ThemeModeSync themeSync(
            ThemeModeSync::Hooks{[] { return themeModeText(ThemeService::instance().mode()); },
                                 [](const QString& text) { return ThemeService::instance().applyModeText(text); },
                                 {}});
        detach(themeSync.load(SettingsService::instance().settingsRepo()), nullptr, QStringLiteral("[Theme] load"));
    };
    // The settings service mirrors the display name itself after this load.
    ss.loadSettings = [] { return reloadSettings(); };
    QPointer<ForceLogoutWatch> watch(w.watch);
    ss.subscribeForceLogout = [watch] {
        if (watch) watch->subscribe();
    };
    ss.currentUserId = [] { return currentUserId(); };
    AppDatabase* db = w.db;
    ss.hasFirstSyncMarker = [db](QString userId) { return firstSyncMarker(db, std::move(userId)); };
    ss.pullAll = [](std::function<void(int, int)> progress) { return pullWithProgress(std::move(progress)); };
    ss.startSync = [] { detach(SyncEngine::instance().init(), nullptr, QStringLiteral("[AppRoot] sync start")); };
    QPointer<AppRootState> state(w.state);
    ss.showOverlay = [state] {
        if (state) state->showProgressOverlay();
    };
    ss.updateOverlay = [state](int done, int total) {
        if (state) state->updateProgressOverlay(done, total);
    };
    ss.hideOverlay = [state] {
        if (state) state->hideProgressOverlay();
    };
    ss.appLanguage = [] { return SettingsService::instance().appLanguage(); };
    ss.applyUserLanguage = [state](QString code) {
        if (state) state->applyUserLanguage(code);
    };
    if (w.checkForUpdate) ss.checkForUpdate = [] { return UpdateService::instance().checkForUpdate(); };
    ss.go = w.go;
    ss.resetUserServices = [] {
        ReceiptScanService::instance().reset();
        SettingsService::instance().clearForLogout();
        SyncConflictStore::instance().load(std::nullopt);
        // The next user starts with no search, filter or sort of this one.
        ListStateBase::resetAll();
        // Nor with the repositories' kept state, such as the dashboard's ledger figures.
        renewRepositories();
    };
    ss.registerDeviceForUser = [](QString userId) {
        DeviceTokenRepo& repo = DeviceTokenRepo::instance();
        repo.setTimeZoneName([] { return localTimeZoneName(); });
        detach(repo.registerForUser(std::move(userId)), nullptr, QStringLiteral("[AppRoot] device registration"));
    };
    // The reminders follow the signed-in account's calendar; sign-out ends them, so the
    // next account starts from its own feed.
    ss.startReminders = [] {
        RemindersSyncer::instance().ensureStarted(
            CalendarRepo().watchReminderEvents(Clock::now()).map(&reminderEntryOf));
    };
    ss.stopReminders = [] { detach(RemindersSyncer::instance().stop(), nullptr, QStringLiteral("[Reminders] stop")); };
    // Answers to the user's feedback, and for administrators new feedback and suggestions.
    ss.startFeedbackWatcher = [](QString userId) { FeedbackWatcher::instance().startForUser(userId); };
    ss.stopFeedbackWatcher = [] { FeedbackWatcher::instance().stop(); };
    ss.notificationsSignOut = [] {
        detach(NotificationCenter::instance().onSignOut(), nullptr, QStringLiteral("[NotificationCenter] sign-out"));
    };
    ss.resetSync = [](bool discard) { return resetEngine(discard); };
    ss.takeDiscardUnsent = [] { return AuthController::instance().takeDiscardUnsent(); };
    return ss;
}

namespace {
template <class Repo> void renew() { Repo::instance() = Repo(); }
}  // namespace

void renewRepositories() {
    renew<ClientRepo>();
    renew<DashboardRepo>();
    renew<ExpenseRepo>();
    renew<InboundRepo>();
    renew<InventoryRepo>();
    renew<InvoiceRepo>();
    renew<JobRepo>();
    renew<PropertyRepo>();
    renew<TodoRepo>();
    renew<TvRepo>();
    renew<VaultRepo>();
    renew<VehicleRepo>();
    renew<FormLinkRepo>();
}

bool startAppIntents(QDBusConnection bus) {
    static AppIntentsService service(
        AppIntentsService::Deps{nullptr, {}, {}, [](QString title) { return jobTitleLabel(title); }});
    static bool initialised = false;
    AppIntentsBridge& bridge = AppIntentsBridge::instance();
    if (!initialised) {
        initialised = true;
        service.initialize(bridge);
    }
    if (!bus.isConnected()) {
        debugLog(QStringLiteral("[AppIntents] no session bus; intents are not served"));
        return false;
    }
    if (!bridge.installOn(bus)) {
        debugLog(QStringLiteral("[AppIntents] the intents object path is taken"));
        return false;
    }
    if (!bus.registerService(QLatin1String(AppIntentsBridge::kServiceName))) {
        debugLog(QStringLiteral("[AppIntents] service name not registered: ") + bus.lastError().message());
        return false;
    }
    return true;
}

}  // namespace qw
