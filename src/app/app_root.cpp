/*
 * Builds the main window and joins the app's services to it: page stack, navigation guard, deep
 * links, sync questions, session life cycle, card payments and theme. The constructor creates
 * these in dependency order and registers the page builders; start() then goes to the splash route
 * and leaves the slower services to a later turn of the event loop. Auth events, application
 * states and window states all arrive at state_, which acts through the hooks filled in here.
 * Several process-wide services keep callbacks into this window, so the lifetime of what a
 * callback captures matters wherever one is set.
 */
#include "app/app_root.h"
#include "platform/feedback_watcher.h"

#include "app/app_wiring.h"
#include "app/auth/auth_controller.h"
#include "app/auth/auth_routes.h"
#include "app/auth/record_owner_guard.h"
#include "app/auth/session_lifecycle.h"
#include "app/force_logout_watch.h"
#include "app/local_time_zone.h"
#include "app/main_layout.h"
#include "app/page_not_found_screen.h"
#include "app/progress_overlay.h"
#include "app/record_route_gate.h"
#include "app/settings/settings_screen.h"
#include "app/spark_overlay.h"
#include "app/splash_decision.h"
#include "app/splash_screen.h"
#include "app/tap_catcher.h"
#include "app/theme_cross_fade.h"
#include "backend/backend_client.h"
#include "backend/connectivity_monitor.h"
#include "backend/supabase_call.h"
#include "core/async.h"
#include "core/log.h"
#include "core/startup_pieces.h"
#include "core/translations.h"
#include "data/app_database.h"
#include "features/calendar/calendar_screen.h"
#include "features/clients/add_client_screen.h"
#include "features/clients/client_detail_screen.h"
#include "features/clients/client_list.h"
#include "features/clients/client_selection_screen.h"
#include "features/clients/clients_screen.h"
#include "features/dashboard/dashboard_screen.h"
#include "features/dashboard/dashboard_view.h"
#include "features/expenses/add_expense_screen.h"
#include "features/expenses/expense_detail_screen.h"
#include "features/expenses/expenses_screen.h"
#include "features/form_links/form_links_screen.h"
#include "features/framework/record_form_screen.h"
#include "features/framework/spark_field_registry.h"
#include "features/import_export/client_import_export.h"
#include "features/import_export/inventory_import.h"
#include "features/inbound/inbound_order_detail_screen.h"
#include "features/inbound/inbound_order_form_screen.h"
#include "features/inbound/inbound_orders_screen.h"
#include "features/intents/snippet_actions.h"
#include "features/inventory/add_inventory_screen.h"
#include "features/inventory/inventory_details_screen.h"
#include "features/inventory/inventory_repo.h"
#include "features/inventory/inventory_screen.h"
#include "features/inventory/select_stock_page.h"
#include "features/invoices/client_email_doc_selection.h"
#include "features/invoices/create_invoice_screen.h"
#include "features/invoices/invoice_detail_screen.h"
#include "features/invoices/invoice_job_selection.h"
#include "features/invoices/invoice_repo.h"
#include "features/invoices/invoices_screen.h"
#include "features/invoices/settings/invoice_settings_screen.h"
#include "features/jobs/add_job_screen.h"
#include "features/jobs/detached_prefetch.h"
#include "features/jobs/job_detail_screen.h"
#include "features/jobs/job_repo.h"
#include "features/jobs/jobs_screen.h"
#include "features/jobs/stock_picker.h"
#include "features/onboarding/legal_pages.h"
#include "features/onboarding/setup_wizard_screen.h"
#include "features/onboarding/tour_service.h"
#include "features/payment_collection/payment_collection.h"
#include "features/payment_collection/payment_recovery.h"
#include "features/payments/payment_inflight.h"
#include "features/payments/payment_return_channel.h"
#include "features/pos/document_history_screen.h"
#include "features/pos/pos_card_attempt.h"
#include "features/pos/pos_checkout.h"
#include "features/pos/pos_history_actions.h"
#include "features/pos/pos_reconciler.h"
#include "features/pos/pos_sale.h"
#include "features/pos/pos_screen.h"
#include "features/pos/pos_screen_state.h"
#include "features/pos/pos_settings_sheet.h"
#include "features/properties/add_property_screen.h"
#include "features/properties/properties_screen.h"
#include "features/properties/property_detail_screen.h"
#include "features/quick_add/quick_add_menu.h"
#include "features/records/spark_target.h"
#include "features/reports/reports_pdf.h"
#include "features/reports/reports_screen.h"
#include "features/spark/spark.h"
#include "features/spark/spark_actions.h"
#include "features/sync/conflict_question_host.h"
#include "features/todos/add_todo_screen.h"
#include "features/todos/todo_detail_screen.h"
#include "features/todos/todo_screen.h"
#include "features/tv/tv_display_screen.h"
#include "features/tv/tv_management_screen.h"
#include "features/tv/tv_slide_editor.h"
#include "features/tv/tv_theme_editor.h"
#include "features/updates/update_required_screen.h"
#include "features/vault/add_vault_entry_screen.h"
#include "features/vault/vault_entry_detail_screen.h"
#include "features/vault/vault_screen.h"
#include "features/vehicle_keys/vehicle_key_helper_sheet.h"
#include "features/vehicles/add_vehicle_screen.h"
#include "features/vehicles/vehicle_detail_screen.h"
#include "features/vehicles/vehicles_screen.h"
#include "platform/local_attachment_cache.h"
#include "platform/notification_center.h"
#include "platform/update_service.h"
#include "settings/admin_status.h"
#include "settings/currencies.h"
#include "settings/currency_lock.h"
#include "settings/onboarding_state.h"
#include "settings/settings_service.h"
#include "sync/conflicts/sync_conflict.h"
#include "sync/force_resync.h"
#include "sync/initial_sync.h"
#include "sync/realtime_feed.h"
#include "sync/sync_engine.h"
#include "ui/amount_mask.h"
#include "ui/app_logo.h"
#include "ui/app_text_styles.h"
#include "ui/bottom_sheet.h"
#include "ui/overlay_host.h"
#include "ui/photos/cutout_offer.h"
#include "ui/style/app_theme.h"
#include "ui/style/metrics.h"
#include "ui/text_direction.h"
#include "ui/theme_service.h"

#include <QApplication>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace qw {

namespace {

// Asks the backend client anew on each call, so the answer can change across a co_await. A client
// that does not exist counts as signed out.
bool hasSession() {
    BackendClient* client = BackendClient::instance();
    return client && client->currentSession().has_value();
}

// The desktop's shortcut actions, applied in order through the signed-in user's records.
QCoro::Task<void> applyShortcutActions(const QList<PendingAction>& actions) {
    // The actions come in by reference, so they are turned into maps of their own before the first
    // suspension; nothing reads the caller's list after that.
    QList<QVariantMap> maps;
    maps.reserve(actions.size());
    // Each action goes through its JSON text to become a Qt map. The list keeps its length and
    // order: text that is not a JSON object gives an empty map in its place instead of being
    // skipped.
    for (const PendingAction& action : actions)
        maps.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(action.dump())).object().toVariantMap());
    // The writer lives in this coroutine's frame, and the frame lasts until the await below has
    // finished, so the running actions may refer to it throughout.
    SnippetActionWriter writer;
    auto running = runSnippetActions(std::move(maps), writer);
    co_await std::move(running);
}

// Runs as a step of the in-app sign-out and again from the signOutResets hook, so each call in it
// has to bear being repeated when nothing is open any more.
void releaseCardPaymentListeners() {
    jobFlowSubscription().cancel();
    cancelPosCardListening();
    clearPaymentInflight();
    PaymentReturnChannel::instance().clearConnectionResult();
}

// A count and not a flag, because a settlement started on resume can overlap one started after
// sign-in. With two running, the first to finish lowers it from 2 to 1 and the work still counts
// as going on.
int g_paymentSettlements = 0;

// The card payments interrupted by leaving or restarting the program, then the
// counter sales whose card payment was confirmed meanwhile.
QCoro::Task<void> settleInterruptedPayments(bool resumed) {
    // Raised before the first suspension, so a caller that has just detached this task already
    // sees it as running. The scope guard lowers it again on each way out: the early return, the
    // normal end and an exception.
    ++g_paymentSettlements;
    const auto settled = qScopeGuard([] { --g_paymentSettlements; });
    if (resumed) {
        // A program left open overnight counts today's pending counter sales, not yesterday's.
        PosPendingToday::instance().refreshDay();
        QCoro::Task<void> recovery = PaymentRecovery::onResume(JobRepo::instance());
        co_await std::move(recovery);
    } else {
        QCoro::Task<void> recovery = PaymentRecovery::run(JobRepo::instance());
        co_await std::move(recovery);
    }
    // The session may have ended while the recovery was awaited, so it is asked again here.
    // Closing the counter sales works on the inventory and invoice repositories and is left out
    // for a signed-out user.
    if (!hasSession()) co_return;
    QCoro::Task<int> closing = PosReconciler::closeSettledSales(InventoryRepo::instance(), InvoiceRepo::instance());
    co_await std::move(closing);
}

}  // namespace

// Lets a test wait for detached settlements, which give their callers nothing to await.
bool settlingPaymentsForTest() { return g_paymentSettlements > 0; }

// Reads the flag from the preferences handed to the settings service when there are any, else from
// the application's default QSettings. A key that was never written reads as false, meaning no
// setup is pending.
bool setupPendingFlag() {
    SettingsService& settings = SettingsService::instance();
    if (settings.deps().preferences) return settings.deps().preferences()->value("setup_pending", false).toBool();
    return QSettings().value("setup_pending", false).toBool();
}

// Takes a fresh snapshot of everything the redirect guard looks at. The navigator is given this
// function as its inputs provider, so a change to the session, the setup flag or the deep link
// state counts from the next guard run without any notification. A state that should influence
// redirects has to be copied in here.
RedirectInputs currentRedirectInputs(const QString& link, const QString& path) {
    RedirectInputs in;
    in.link = link;
    in.matchedPath = path;
    in.signedIn = hasSession();
    in.emailUnverified = emailVerificationPending();
    in.setupPending = setupPendingFlag();
    in.setupDone = isSetupDoneIn(SettingsService::instance().onboardingState());
    // Both conditions are needed: a stored result that is no longer fresh does not hold the user
    // on the update page, and freshness without a stored result means nothing.
    in.updateRequired = UpdateService::instance().storedResult().has_value() && UpdateService::instance().isFresh();
    const DeepLinkState& links = deepLinkState();
    in.deepLinkNavigating = links.deepLinkNavigating;
    in.deepLinksReady = links.deepLinksReady;
    in.pendingDeepLink = links.pendingDeepLinkRoute.has_value();
    return in;
}

// The order of construction matters. The router needs the stack, the navigator needs the router,
// and the deep link handler needs the navigator. The hooks are filled before state_ is made from
// them, and lifecycle_ comes after state_ because its wiring points to it. The routes are
// registered last but for the two pickers, so that start() finds them in place.
AppRoot::AppRoot(QWidget* parent) : QMainWindow(parent) {
    followLanguageDirection();
    auto* central = new QWidget(this);
    auto* col = new QVBoxLayout(central);
    col->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(central);
    col->addWidget(stack_);
    setCentralWidget(central);

    router_ = new AppRouter(stack_, this);

    navigator_ = new AppNavigator(router_, &currentRedirectInputs, this);
    // The tour flow moves between screens through the navigator, so the redirects apply.
    TourService::Deps tourDeps;
    // The tour service is a process-wide object that can outlive this window, so it gets a guarded
    // pointer; after the window is gone a tour step simply moves nowhere.
    tourDeps.go = [nav = QPointer<AppNavigator>(navigator_)](const QString& location) {
        if (nav) nav->go(location);
    };
    TourService::instance().configure(tourDeps);
    // Publishes this window's router under the shared key. The destructor takes it back.
    rootNavigatorKey().router = router_;
    OverlayHost::setRoot(OverlayHost::install(this));
    keyboard_ = new KeyboardLayer(this);
    keyboard_->setRouter(router_);
    keyboard_->setSparkHandler([] { showSparkOverlay(); }, [] { return sparkOverlayOpen(); });
    deepLinks_ = new DeepLinkHandler(navigator_, this);
    setPendingActionsHandler(applyShortcutActions);
    SharedListStore::instance();  // follows the returns to the foreground from now on
    new TapCatcher(this);
    // Child of the central widget but not part of its layout, so it lies over the page stack
    // instead of taking space from it. It stays hidden until syncOverlay() shows it.
    overlay_ = new ProgressOverlay(central);
    overlay_->hide();

    // Sync's questions are asked only over the main layout, never over sign-in or the welcome intro.
    SyncQuestionDeps questionDeps;
    // Any one of three things holds a question back: an open sheet, a page pushed above the first
    // one, or a current page that is not a MainLayout. The cast also gives null when there is no
    // current page, so an empty stack counts as covered too.
    questionDeps.isCovered = [this] {
        return topSheet(this) != nullptr || router_->depth() > 1 ||
               qobject_cast<MainLayout*>(router_->currentPage()) == nullptr;
    };
    questions_ = new ConflictQuestionHost(std::move(questionDeps), central);
    questions_->attach(&SyncEngine::instance(), BackendClient::instance(), &ConnectivityMonitor::instance());

    // state_ reaches the services through these hooks instead of calling them itself. They are
    // called long after this constructor, so they capture either the window or objects it owns,
    // and none of the constructor's locals by reference.
    AppRootState::Hooks hooks;
    hooks.signedIn = [] { return hasSession(); };
    hooks.setForeground = [](bool on) { ConnectivityMonitor::instance().setForeground(on); };
    hooks.recheckConnectivity = [] {
        detach(ConnectivityMonitor::instance().recheck(), nullptr, QStringLiteral("[AppRoot] recheck"));
    };
    // The time away arrives in microseconds and is cut, not rounded, to milliseconds: 2,500,900 µs
    // becomes 2,500 ms.
    hooks.resumeCatchUp = [](std::chrono::microseconds away) {
        // Before the engine is initialised there is nothing to catch up from, so the return to the
        // foreground is ignored here.
        if (SyncEngine::instance().initialized())
            detach(SyncEngine::instance().resumeCatchUp(std::chrono::duration_cast<std::chrono::milliseconds>(away)),
                   nullptr, QStringLiteral("[AppRoot] resume catch-up"));
    };
    hooks.checkSession = [] { detach(checkSession(), nullptr, QStringLiteral("[AppRoot] session check")); };
    // The one owner of the "force-logout:" channel; the lifecycle only asks it to open and close.
    auto* forceLogout = new ForceLogoutWatch(BackendClient::instance(), this);
    // The watch is a child of this window, as state_ is, so the plain pointer captured here is
    // meant to be used only while the window lives.
    hooks.subscribeForceLogout = [forceLogout] { forceLogout->subscribe(); };
    hooks.cancelForceLogout = [forceLogout] { forceLogout->cancel(); };
    hooks.refreshRealtimeOnResume = [] {
        appRealtimeFeed().refreshRealtimeOnResume();
        // The admin flag is asked again on each return to the foreground.
        detach(AdminStatus::instance().refresh(), nullptr, QStringLiteral("[AdminStatus]"));
    };
    // What arrived for the feedback watcher while the program was away (at most every 120 s).
    hooks.refreshFeedback = [] {
        detach(FeedbackWatcher::instance().catchUpOnResume(), nullptr, QStringLiteral("[FeedbackWatcher]"));
    };
    // A card payment left for the card-reader app may have ended while the program was away.
    hooks.refreshPaymentsOnResume = [] {
        // True selects the resume path: the pending counter sales are moved to the current day
        // first, and PaymentRecovery::onResume runs instead of the full run used after sign-in.
        detach(settleInterruptedPayments(true), nullptr, QStringLiteral("[AppRoot] payment recovery"));
    };
    // This hook is reached one frame after the sign-in start has finished, so the session is
    // checked first: a user who signed out in between gets no recovery run.
    hooks.runPaymentRepairs = [] {
        if (!hasSession()) return;
        detach(settleInterruptedPayments(false), nullptr, QStringLiteral("[AppRoot] payment recovery"));
    };
    // An interrupted card payment of a counter sale is shown by the sale service.
    PaymentRecovery::Deps recovery;
    recovery.resumeInflightSale = &PosSale::resumeInflightSale;
    PaymentRecovery::configure(recovery);
    // The in-app sign-out lets go of what card payments left open before it signs out and
    // renews the repositories after; the sign-out event does both again for the sign-outs
    // that do not pass the controller.
    AuthController::SignOutSteps signOutSteps;
    signOutSteps.unregisterPushToken = [] { return NotificationCenter::instance().onSignOut(); };
    signOutSteps.releasePaymentListeners = &releaseCardPaymentListeners;
    signOutSteps.resetRepositories = &renewRepositories;
    AuthController::instance().setSignOutSteps(std::move(signOutSteps));
    // lifecycle_ is created only after state_ has received this hook, so it is tested before use.
    // The hook captures the window and not the pointer, and so sees the later value.
    hooks.signOutResets = [this] {
        // The per-user services stop first, then what only the window holds.
        if (lifecycle_) lifecycle_->runSignOutSteps();
        releaseCardPaymentListeners();
        PaymentRecovery::reset();
        // The redirect guard reads the deep link state and the email verification flag through
        // currentRedirectInputs(). If either stayed set, the next navigation would be judged by
        // what belonged to the user who just left.
        resetDeepLinkState();
        setSessionReady(false);
        setEmailVerificationPending(false);
    };
    // Called both for a kept session at start-up and through state_, so a start can be asked for
    // while one is under way. signInRunning() keeps a second one from being launched beside it;
    // the conflict store is loaded for the current user in either case.
    hooks.signInStart = [this] {
        SyncConflictStore::instance().load(currentUserId());
        if (lifecycle_ && !lifecycle_->signInRunning())
            detach(lifecycle_->runSignInStart(), nullptr, QStringLiteral("[AppRoot] sign-in start"));
    };
    hooks.revertToDeviceLanguage = [] {
        // The device's locale is first matched to a language the app supports, and the fallback
        // language is used when there is no match, so setLanguage() gets a usable code in both
        // cases.
        const QString code = supportedLanguageOf(platformLocale()).value_or(kFallbackLanguage);
        Translations::instance().setLanguage(code);
        debugLog(QString::fromUtf8("[AppRoot] 🌐 Reverted to device locale: ") + code);
    };
    hooks.online = [] { return ConnectivityMonitor::instance().isOnline(); };
    hooks.forceFullResync = [](std::function<void(int, int)> progress) {
        return SyncEngine::instance().forceFullResync(std::move(progress));
    };
    hooks.signOutThisDevice = [] { return signOutByUser(); };
    // From here on state_ may call the hooks, so each of them has to be set above this line.
    state_ = new AppRootState(hooks, this);
    // With state_ as the receiver the connection ends together with it, so the captured pointer
    // cannot be used after its deletion through this signal.
    connect(forceLogout, &ForceLogoutWatch::forceLogoutReceived, state_,
            [state = state_] { detach(state->forceLogout(), nullptr, QStringLiteral("[ForceLogout]")); });
    SessionWiring wiring;
    wiring.state = state_;
    wiring.watch = forceLogout;
    // Passes the extra object along with the location, because some page builders read it back
    // from the navigator: "/update-required" shows its screen only when the extra is an
    // UpdateInfo.
    wiring.go = [nav = navigator_](const QString& location, const QVariant& extra) {
        nav->goWithExtra(location, extra);
    };
    lifecycle_ = new SessionLifecycle(makeSessionServices(wiring), this);
    // The language follows the account's setting whenever it changes, not only at sign-in.
    connect(&SettingsService::instance(), &SettingsService::changed, state_,
            [state = state_] { state->onSettingsLanguage(SettingsService::instance().appLanguage()); });
    // Once the signed-in user's services run: the payments interrupted by leaving or
    // restarting the program are settled after the next frame.
    connect(lifecycle_, &SessionLifecycle::signInStartFinished, this, [this] {
        // The callback runs after a later frame, when the window may already be closed, so it
        // holds a guarded pointer and does nothing once state_ is gone.
        QPointer<AppRootState> state(state_);
        state_->hooks().afterFrame([state] {
            if (state) state->runPaymentRepairs();
        });
    });
    // A session kept from the last run brings no sign-in event, so the force-logout channel is
    // opened here for it; for a later sign-in that is left to state_ and its hook.
    if (hasSession()) state_->subscribeForceLogout();
    connect(state_, &AppRootState::overlayChanged, this, &AppRoot::syncOverlay);

    // A tapped notification opens its route like a link: at once when start-up has
    // chosen the first screen, else kept for the splash (a tap before the root existed
    // was kept by the centre and arrives here now).
    QPointer<DeepLinkHandler> links(deepLinks_);
    // Set after deepLinks_ exists, because a tap the centre has kept may be delivered during this
    // very call.
    NotificationCenter::instance().setTapHandler([links](const QString& route) {
        if (links) links->openRoute(route);
    });
    QPointer<AppRootState> stateGuard(state_);
    ResyncTrigger::instance().setAction([stateGuard]() -> QCoro::Task<void> {
        // The action is a plain function that returns a task, not a coroutine, so its captures are
        // not needed once it has returned. With the window gone it still has to hand back
        // something awaitable, which the captureless inner coroutine provides: a task that is
        // already complete.
        if (!stateGuard) return []() -> QCoro::Task<void> { co_return; }();
        return stateGuard->resync();
    });

    // Application states and the window state in changeEvent() both end in onLifecycleChange(), so
    // one minimise may report "paused" from there and also "inactive" or "hidden" from here.
    // state_ therefore has to cope with repeated or differing reports of the same departure.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        switch (s) {
        case Qt::ApplicationActive: state_->onLifecycleChange(AppLifecycle::resumed); break;
        case Qt::ApplicationInactive: state_->onLifecycleChange(AppLifecycle::inactive); break;
        case Qt::ApplicationHidden: state_->onLifecycleChange(AppLifecycle::hidden); break;
        case Qt::ApplicationSuspended: state_->onLifecycleChange(AppLifecycle::paused); break;
        }
    });
    // Without a backend client no auth events can arrive; the window then runs as signed out,
    // since hasSession() is false as well.
    if (BackendClient* client = BackendClient::instance())
        connect(client, &BackendClient::authStateChanged, this, &AppRoot::onAuthEvent);
    connect(&ThemeService::instance(), &ThemeService::changed, this, &AppRoot::applyTheme);
    // Called once by hand because changed() reports only later switches. The first call applies
    // the colours without a fade, as nothing has been shown yet.
    applyTheme();
    registerRoutes();
    // The job form picks its stock lines on the stock list's picking page; items out of stock
    // cannot be picked, and an item already on the job gains a unit.
    setJobStockPicker([router = QPointer<AppRouter>(router_)](
                          JobPick, QWidget*, std::optional<QString>) -> QCoro::Task<std::optional<QVariantMap>> {
        // The picker is kept outside the window, so the router is tested at the time of the call.
        // None is also what the caller gets when there is no window to pick in. The unnamed
        // arguments play no part in the choice.
        if (!router) co_return std::nullopt;
        QCoro::Task<std::optional<QVariantMap>> pick = SelectStockPage::open(*router, false);
        co_return co_await std::move(pick);
    });
    // The vehicle and property forms' owner comes from the client picker of this window.
    setRecordOwnerPicker([router = QPointer<AppRouter>(router_)](QWidget*) -> QCoro::Task<std::optional<QVariantMap>> {
        if (!router) co_return std::nullopt;
        QCoro::Task<std::optional<QVariantMap>> pick = ClientSelectionScreen::open(*router);
        co_return co_await std::move(pick);
    });
}

// The tap handler and the resync action are held by process-wide objects and are removed here, so
// that neither is called into a destroyed window. The shared router key is cleared only while it
// still names this window's router; if another window has since put in its own, that one stays.
AppRoot::~AppRoot() {
    deepLinks_->stop();
    NotificationCenter::instance().setTapHandler({});
    ResyncTrigger::instance().clear();
    if (rootNavigatorKey().router == router_) rootNavigatorKey().router = nullptr;
}

namespace {

// A parameter of the route's query, none when absent.
std::optional<QString> queryValue(const RouteMatch& match, const char* key) {
    // Absent and empty are kept apart: a query that holds "q" with no text gives an empty string,
    // while a query without "q" gives none. Callers that do not care about the difference add
    // value_or(QString()).
    const auto it = match.query.constFind(QString::fromLatin1(key));
    if (it == match.query.constEnd()) return std::nullopt;
    return *it;
}

// The customer form links above the page on top; completes when they close.
QCoro::Task<void> openFormLinksPage(QPointer<AppRouter> router) {
    if (!router) co_return;
    QCoro::Task<std::optional<QVariant>> shown = router->push(QStringLiteral("/clients/form-links"));
    co_await std::move(shown);
}

// The item a list row opens, handed to the details route it pushes (it is built at once), so the
// page shows it before the first database answer.
std::optional<InventoryItem>& handedInventoryItem() {
    // A one-place slot that works only because the push is synchronous: the inventory list fills
    // it, the details route built inside that push takes the item out, and the list empties it
    // right after. Code that delays the push or the building of the page would find it empty.
    static std::optional<InventoryItem> item;
    return item;
}

// The screen a shell route shows inside the layout; routes whose screens are not built yet
// show the "page not found" screen.
QWidget* shellScreenFor(const QString& pattern, const RouteMatch& match, AppNavigator* nav, AppRouter* router,
                        const std::function<QWidget*()>& notFound) {
    // The whole pattern is compared, not the location: "/jobs/42" arrives here as "/jobs/:id" with
    // "42" in match.params. The screens are made without a parent, and the caller puts the result
    // into a MainLayout. As a rule, list screens hand their own address changes to nav->go and
    // open records with nav->push, so that back returns to the list.
    if (pattern == QLatin1String("/dashboard")) {
        DashboardScreen::Deps deps;
        deps.go = [nav](const QString& location) { nav->go(location); };
        deps.openSearch = [] { showSparkOverlay(); };
        // Each quick action pushes its module's form for a new record above the dashboard.
        deps.openNew = [nav, router = QPointer<AppRouter>(router)](const QuickActionEntry& action) {
            using Open = std::function<void(AppRouter&)>;
            // Generic because the forms' open() functions return tasks of different types. Each
            // task is detached with the router as its context, since nothing on the dashboard
            // waits for the form to close.
            const auto tagged = [](auto task, AppRouter& r) {
                detach(std::move(task), &r, QStringLiteral("Dashboard"));
            };
            // Keyed by the label key of the quick action, which therefore has to match the
            // action's definition letter for letter. A new quick action with a form needs a row
            // here.
            const QHash<QString, Open> forms{
                {QStringLiteral("inventory.add_item"),
                 [nav, tagged](AppRouter& r) {
                     // The form gets nav->push, so whatever it leads to opens above it instead of
                     // replacing the page the user came from.
                     tagged(AddInventoryScreen::open(r, std::nullopt, std::nullopt,
                                                     [nav](const QString& location) { nav->push(location); }),
                            r);
                 }},
                {QStringLiteral("inbound.add_order"),
                 [tagged](AppRouter& r) { tagged(InboundOrderFormScreen::open(r, std::nullopt), r); }},
                {QStringLiteral("clients.add_client"),
                 [tagged](AppRouter& r) { tagged(AddClientScreen::open(r, std::nullopt), r); }},
                {QStringLiteral("vehicles.add_vehicle"),
                 [tagged](AppRouter& r) { tagged(AddVehicleScreen::open(r, std::nullopt), r); }},
                {QStringLiteral("properties.add_property"),
                 [tagged](AppRouter& r) { tagged(AddPropertyScreen::open(r, std::nullopt), r); }},
                {QStringLiteral("jobs.create_job"),
                 [tagged](AppRouter& r) { tagged(AddJobScreen::open(r, std::nullopt), r); }},
                {QStringLiteral("invoices.create"),
                 [tagged](AppRouter& r) { tagged(InvoiceJobSelectionScreen::open(r), r); }},
                {QStringLiteral("expenses.add_expense"),
                 [tagged](AppRouter& r) { tagged(AddExpenseScreen::open(r, ExpenseFormArgs{}), r); }},
                {QStringLiteral("todo.add_task"), [tagged](AppRouter& r) { tagged(openNewTodoForm(r), r); }},
                {QStringLiteral("vault.add_entry"),
                 [tagged](AppRouter& r) { tagged(AddVaultEntryScreen::open(r, std::nullopt), r); }},
            };
            // An action without a row in the table goes to its route instead of opening a form.
            // "jobs.create_job" finds AddJobScreen; a key that is not listed ends in
            // nav->go(action.route), and so does a listed one when the router is gone.
            const auto form = forms.constFind(action.labelKey);
            if (form != forms.constEnd() && router)
                (*form)(*router);
            else
                nav->go(action.route);
        };
        // A job or a task opens above the dashboard.
        deps.openJob = [nav](const QString& id) { nav->push(QStringLiteral("/jobs/") + id); };
        deps.openTodo = [nav](const QString& id) { nav->push(QStringLiteral("/todo/") + id); };
        return new DashboardScreen(deps);
    }
    if (pattern == QLatin1String("/settings")) {
        SettingsScreenDeps deps;
        deps.go = [nav](const QString& location) { nav->go(location); };
        return new SettingsScreen(queryValue(match, "action"), queryValue(match, "focus"), deps);
    }
    if (pattern == QLatin1String("/clients")) {
        ClientsScreen::Deps deps;
        deps.go = [nav](const QString& location) { nav->go(location); };
        deps.openAddClientForm = [router = QPointer<AppRouter>(router)]() -> QCoro::Task<void> {
            // The captures of a coroutine lambda live in the lambda object and not in the
            // coroutine's frame. The router is therefore tested and used before the first
            // suspension, and nothing captured is touched after the co_await. The other openers in
            // this function follow the same rule; keep to it when adding steps after an await.
            if (!router) co_return;
            auto open = AddClientScreen::open(*router, std::nullopt);
            co_await std::move(open);
        };
        // The same form as a bare widget, for when the screen places it itself instead of having
        // it pushed on the router. The router is still passed on so the form can open further
        // pages.
        deps.addClientScreen = [router = QPointer<AppRouter>(router)]() -> QWidget* {
            return new AddClientScreen(std::nullopt, ClientFormDeps{}, router);
        };
        // The link button and the "form-links" action open the customer form links above the list.
        deps.openFormLinks = [router = QPointer<AppRouter>(router)]() -> QCoro::Task<void> {
            return openFormLinksPage(router);
        };
        deps.formLinksScreen = []() -> QWidget* { return new FormLinksScreen(); };
        deps.exportClients = [](QWidget* screen, ClientListQuery query) {
            detach(exportClientsAction(screen, std::move(query)), screen, QStringLiteral("ClientExport"));
        };
        deps.importClients = [](QWidget* screen) {
            detach(importClientsAction(screen), screen, QStringLiteral("ClientImport"));
        };
        return new ClientsScreen(queryValue(match, "action"), queryValue(match, "q"), deps);
    }
    if (pattern == QLatin1String("/expenses")) {
        ExpensesScreen::Deps deps;
        deps.go = [nav](const QString& location) { nav->go(location); };
        deps.body.openDetail = [nav](const QString& id) { nav->push(QStringLiteral("/expenses/") + id); };
        deps.openAddForm = [router = QPointer<AppRouter>(router)]() -> QCoro::Task<void> {
            if (!router) co_return;
            auto open = AddExpenseScreen::open(*router, ExpenseFormArgs{});
            co_await std::move(open);
        };
        // The arguments are taken by value and moved on, so the form receives its own copy and the
        // coroutine does not depend on the caller's object.
        deps.openScanned = [router = QPointer<AppRouter>(router)](ExpenseFormArgs args) -> QCoro::Task<void> {
            if (!router) co_return;
            auto open = AddExpenseScreen::open(*router, std::move(args));
            co_await std::move(open);
        };
        deps.addExpenseScreen = [router = QPointer<AppRouter>(router)]() -> QWidget* {
            return new AddExpenseScreen(ExpenseFormArgs{}, ExpenseFormDeps{}, router);
        };
        return new ExpensesScreen(queryValue(match, "action"), queryValue(match, "q"), deps);
    }
    if (pattern == QLatin1String("/inbound")) {
        InboundOrdersScreen::Deps deps;
        deps.go = [nav](const QString& location) { nav->go(location); };
        deps.body.openDetail = [nav](const QString& id) { nav->push(QStringLiteral("/inbound/") + id); };
        deps.openAddForm = [router = QPointer<AppRouter>(router)]() -> QCoro::Task<void> {
            if (!router) co_return;
            auto open = InboundOrderFormScreen::open(*router, std::nullopt);
            co_await std::move(open);
        };
        deps.addOrderScreen = [router = QPointer<AppRouter>(router)]() -> QWidget* {
            return new InboundOrderFormScreen(std::nullopt, InboundFormDeps{}, router);
        };
        return new InboundOrdersScreen(queryValue(match, "action"), queryValue(match, "q"), deps);
    }
    if (pattern == QLatin1String("/inbound/:id")) {
        InboundDetailDeps deps;
        deps.router = router;
        // On a detail page "go" pushes, unlike on the list pages where it replaces: an order's
        // links open above the order. Only leave() goes back to the list by a plain navigation,
        // which also works when the detail was opened directly and has no list beneath it.
        deps.go = [nav](const QString& location) { nav->push(location); };
        deps.leave = [nav] { nav->go(QStringLiteral("/inbound")); };
        // The prefill is a by-value parameter and so belongs to the coroutine's frame; a reference
        // could dangle once the caller has returned and the form is still open.
        deps.addExpense = [router = QPointer<AppRouter>(router)](InboundExpensePrefill prefill) -> QCoro::Task<void> {
            if (!router) co_return;
            ExpenseFormArgs args;
            args.inbound = prefill;
            auto open = AddExpenseScreen::open(*router, args);
            co_await std::move(open);
        };
        deps.openExpense = [router = QPointer<AppRouter>(router)](QString expenseId) -> QCoro::Task<void> {
            if (!router) co_return;
            auto pushed = router->push(QStringLiteral("/expenses/") + expenseId);
            co_await std::move(pushed);
        };
        deps.edit = [router = QPointer<AppRouter>(router)](QString orderId) -> QCoro::Task<void> {
            if (!router) co_return;
            auto open = InboundOrderFormScreen::open(*router, orderId);
            co_await std::move(open);
        };
        // Comparing an absent value with a string is false, so only an exact "action=edit" opens
        // the editor: "/inbound/7?action=edit" does, "/inbound/7" and "/inbound/7?action=" do not.
        deps.editOnOpen = queryValue(match, "action") == QStringLiteral("edit");
        return new InboundOrderDetailScreen(match.params.value(QStringLiteral("id")), deps);
    }
    if (pattern == QLatin1String("/todo")) {
        TodoScreen::Deps deps;
        deps.go = [nav](const QString& location) { nav->go(location); };
        deps.body.openDetail = [nav](const QString& id) { nav->push(QStringLiteral("/todo/") + id); };
        deps.openAddForm = [router = QPointer<AppRouter>(router)]() -> QCoro::Task<void> {
            if (!router) co_return;
            auto open = openNewTodoForm(*router);
            co_await std::move(open);
        };
        return new TodoScreen(queryValue(match, "action"), queryValue(match, "q"), deps);
    }
    if (pattern == QLatin1String("/calendar")) {
        CalendarScreen::Deps deps;
        deps.go = [nav](const QString& location) { nav->go(location); };
        // A record opens above the calendar, so back returns to it.
        deps.openRoute = [nav](const QString& location) { nav->push(location); };
        return new CalendarScreen(deps);
    }
    if (pattern == QLatin1String("/todo/:id")) {
        TodoDetailDeps deps;
        deps.router = router;
        deps.leave = [nav] { nav->go(QStringLiteral("/todo")); };
        return new TodoDetailScreen(match.params.value(QStringLiteral("id")), deps);
    }
    if (pattern == QLatin1String("/vault")) {
        VaultScreenDeps deps;
        deps.router = router;
        deps.go = [nav](const QString& location) { nav->go(location); };
        // An entry's page opens above the list, so back returns to it.
        deps.openDetails = [nav](const QString& id) { nav->push(QStringLiteral("/vault/") + id); };
        // The raw query values are handed over as optionals, so the screen itself can tell a
        // missing action or search text from an empty one.
        return new VaultScreen(queryValue(match, "action"), queryValue(match, "q"), deps);
    }
    if (pattern == QLatin1String("/vault/:id")) {
        VaultDetailDeps deps;
        deps.router = router;
        deps.go = [nav](const QString& location) { nav->push(location); };
        deps.leave = [nav] { nav->go(QStringLiteral("/vault")); };
        return new VaultEntryDetailScreen(match.params.value(QStringLiteral("id")), deps);
    }
    if (pattern == QLatin1String("/clients/form-links")) return new FormLinksScreen();
    if (pattern == QLatin1String("/clients/:id")) {
        ClientDetailDeps deps;
        deps.router = router;
        // Records the detail leads to open above it, so back returns to the client.
        deps.go = [nav](const QString& location) { nav->push(location); };
        deps.leave = [nav] { nav->go(QStringLiteral("/clients")); };
        deps.documentEmail = clientDocumentEmail();
        return new ClientDetailScreen(match.params.value(QStringLiteral("id")), deps);
    }
    if (pattern == QLatin1String("/jobs")) {
        JobsScreen::Deps deps;
        deps.go = [nav](const QString& location) { nav->go(location); };
        deps.body.openDetail = [nav](const QString& id) { nav->push(QStringLiteral("/jobs/") + id); };
        deps.openRefunded = [router = QPointer<AppRouter>(router), nav]() -> QCoro::Task<void> {
            if (!router) co_return;
            // The refunded list is pushed as a page built on the spot and not by a location, so it
            // has no entry among the route patterns. Its rows still open jobs through the
            // navigator, and so pass the redirect guard like any other navigation.
            auto pushed = router->pushRoute(appPageRoute([nav](AppRouter&) -> QWidget* {
                JobsListBody::Deps body;
                body.openDetail = [nav](const QString& id) { nav->push(QStringLiteral("/jobs/") + id); };
                return new RefundedJobsScreen(body, {});
            }));
            co_await std::move(pushed);
        };
        // A search from another screen looks up detached card payments ahead of the detail.
        deps.prefetchDetached = [] {
            // Deferred to the next turn of the event loop so that the lookup does not hold up the
            // search that asked for it. It is detached without a context object, as its result is
            // not meant for this screen.
            QTimer::singleShot(0, [] {
                detach(prefetchDetachedPayments(JobRepo::instance().payments()), nullptr,
                       QStringLiteral("[DetachedPrefetch]"));
            });
        };
        deps.openAddJob = [router = QPointer<AppRouter>(router)]() -> QCoro::Task<void> {
            if (!router) co_return;
            auto open = AddJobScreen::open(*router, std::nullopt);
            co_await std::move(open);
        };
        deps.addJobScreen = [router = QPointer<AppRouter>(router)]() -> QWidget* {
            return new AddJobScreen(std::nullopt, JobFormDeps{}, router);
        };
        // The fields are filled by position: action, search text, client, vehicle. Changing the
        // order of the members in JobsScreen::Route would swap filters without a compile error,
        // since all four have the same type here.
        JobsScreen::Route route{queryValue(match, "action"), queryValue(match, "q"), queryValue(match, "client"),
                                queryValue(match, "vehicle")};
        return new JobsScreen(std::move(route), deps);
    }
    if (pattern == QLatin1String("/vehicles")) {
        VehiclesScreen::Deps deps;
        deps.go = [nav](const QString& location) { nav->go(location); };
        deps.body.openDetail = [nav](const QString& id) { nav->push(QStringLiteral("/vehicles/") + id); };
        deps.openAddForm = [router = QPointer<AppRouter>(router)]() -> QCoro::Task<void> {
            if (!router) co_return;
            auto open = AddVehicleScreen::open(*router, std::nullopt);
            co_await std::move(open);
        };
        deps.addVehicleScreen = [router = QPointer<AppRouter>(router)]() -> QWidget* {
            return new AddVehicleScreen(std::nullopt, std::nullopt, VehicleFormDeps{}, router);
        };
        deps.openKeyHelper = [router = QPointer<AppRouter>(router)](const KeyHelperVehicle& vehicle) {
            if (router) openVehicleKeyHelper(*router, vehicle);
        };
        deps.createVehicleFormLink = [](QWidget* context) {
            return createFormLinkFor(context, QStringLiteral("vehicle"));
        };
        return new VehiclesScreen(queryValue(match, "action"), queryValue(match, "q"), deps);
    }
    if (pattern == QLatin1String("/properties")) {
        PropertiesScreen::Deps deps;
        deps.go = [nav](const QString& location) { nav->go(location); };
        deps.body.openDetail = [nav](const QString& id) { nav->push(QStringLiteral("/properties/") + id); };
        deps.openAddForm = [router = QPointer<AppRouter>(router)]() -> QCoro::Task<void> {
            if (!router) co_return;
            auto open = AddPropertyScreen::open(*router, std::nullopt);
            co_await std::move(open);
        };
        deps.addPropertyScreen = [router = QPointer<AppRouter>(router)]() -> QWidget* {
            return new AddPropertyScreen(std::nullopt, std::nullopt, PropertyFormDeps{}, router);
        };
        deps.createFormLink = createFormLinkFor;
        return new PropertiesScreen(queryValue(match, "action"), queryValue(match, "q"), deps);
    }
    if (pattern == QLatin1String("/properties/:id")) {
        PropertyDetailDeps deps;
        deps.router = router;
        deps.go = [nav](const QString& location) { nav->push(location); };
        deps.leave = [nav] { nav->go(QStringLiteral("/properties")); };
        return new PropertyDetailScreen(match.params.value(QStringLiteral("id")), deps);
    }
    if (pattern == QLatin1String("/expenses/:id")) {
        ExpenseDetailDeps deps;
        deps.router = router;
        deps.go = [nav](const QString& location) { nav->push(location); };
        deps.leave = [nav] { nav->go(QStringLiteral("/expenses")); };
        deps.edit = [router = QPointer<AppRouter>(router)](QString expenseId) -> QCoro::Task<void> {
            if (!router) co_return;
            ExpenseFormArgs args;
            args.expenseId = expenseId;
            auto open = AddExpenseScreen::open(*router, args);
            co_await std::move(open);
        };
        deps.editOnOpen = queryValue(match, "action") == QStringLiteral("edit");
        return new ExpenseDetailScreen(match.params.value(QStringLiteral("id")), deps);
    }
    if (pattern == QLatin1String("/jobs/:id")) {
        JobDetailDeps deps;
        deps.router = router;
        deps.go = [nav](const QString& location) { nav->push(location); };
        deps.leave = [nav] { nav->go(QStringLiteral("/jobs")); };
        deps.editOnOpen = queryValue(match, "action") == QStringLiteral("edit");
        deps.createInvoice = [router =
                                  QPointer<AppRouter>(router)](QString jobId) -> QCoro::Task<std::optional<QString>> {
            if (!router) co_return std::nullopt;
            auto open = CreateInvoiceScreen::openForJob(*router, jobId);
            const std::optional<QString> made = co_await std::move(open);
            co_return made;
        };
        return new JobDetailScreen(match.params.value(QStringLiteral("id")), deps);
    }
    // The invoices list's create and edit links open the invoice form above it, its job choice
    // the job selection page; the plain route is the list itself (below).
    if (pattern == QLatin1String("/invoices") && queryValue(match, "action") == QStringLiteral("select_job")) {
        // This code runs inside the route's page builder, so the selection page is not pushed at
        // once but on the next turn of the event loop, when the page below it is in place. The
        // placeholder page is the timer's context: if it is destroyed before the timer fires,
        // nothing opens.
        QWidget* page = notFound();
        QTimer::singleShot(0, page, [router = QPointer<AppRouter>(router)] {
            if (router) detach(InvoiceJobSelectionScreen::open(*router), router, QStringLiteral("Invoices"));
        });
        return page;
    }
    if ((pattern == QLatin1String("/invoices") && queryValue(match, "action") == QStringLiteral("create")) ||
        (pattern == QLatin1String("/invoices/:id") && queryValue(match, "action") == QStringLiteral("edit"))) {
        QWidget* page = notFound();
        CreateInvoiceArgs args;
        // An invoice id is set only for the edit link; for a create link it stays empty, and that
        // is what lets the job choice below apply.
        if (pattern == QLatin1String("/invoices/:id")) args.invoiceId = match.params.value(QStringLiteral("id"));
        const std::optional<QString> jobId = queryValue(match, "job_id");
        QTimer::singleShot(0, page, [router = QPointer<AppRouter>(router), args, jobId] {
            if (!router) return;
            // A job id counts only for a new document and only when it is not empty.
            // "/invoices?action=create&job_id=12" starts from job 12, "/invoices?action=create"
            // opens the form without a job, and "/invoices/9?action=edit&job_id=12" edits document
            // 9 and ignores the job.
            if (jobId && !jobId->isEmpty() && !args.invoiceId) {
                detach(CreateInvoiceScreen::openForJob(*router, *jobId), router, QStringLiteral("Invoices"));
                return;
            }
            detach(CreateInvoiceScreen::open(*router, args), router, QStringLiteral("Invoices"));
        });
        return page;
    }
    if (pattern == QLatin1String("/invoice-settings")) {
        // A missing tab, an empty one and text that is not a number all become 0, because toInt()
        // gives 0 on failure: "tab=2" opens tab 2, "tab=abc" opens tab 0. The value is not checked
        // against the number of tabs here.
        const int tab = queryValue(match, "tab").value_or(QString()).toInt();
        return new InvoiceSettingsScreen(tab, queryValue(match, "anchor"));
    }
    // Reached only without "action=edit", which the branch above has already taken. An edit test
    // placed after this one would have no effect.
    if (pattern == QLatin1String("/invoices/:id")) {
        InvoiceDetailScreenDeps deps;
        deps.router = router;
        deps.leave = [nav] { nav->go(QStringLiteral("/invoices")); };
        deps.state.go = [nav](const QString& location) { nav->push(location); };
        deps.state.edit = [router = QPointer<AppRouter>(router)](QString id) -> QCoro::Task<void> {
            if (!router) co_return;
            CreateInvoiceArgs args;
            args.invoiceId = id;
            auto open = CreateInvoiceScreen::open(*router, args);
            co_await std::move(open);
        };
        deps.state.openClient = [router = QPointer<AppRouter>(router)](QString clientId) -> QCoro::Task<void> {
            if (!router) co_return;
            auto open = router->push(QStringLiteral("/clients/") + clientId);
            co_await std::move(open);
        };
        deps.state.openDocument = [router = QPointer<AppRouter>(router)](QString id, QString) -> QCoro::Task<void> {
            if (!router) co_return;
            auto open = router->push(QStringLiteral("/invoices/") + id);
            co_await std::move(open);
        };
        // Uses the invoice form itself as the line picker: it is opened as a credit note of the
        // given document, and the map it closes with is the choice.
        deps.state.refund.chooseLines = [router = QPointer<AppRouter>(router)](
                                            QWidget*, Invoice document) -> QCoro::Task<std::optional<QVariantMap>> {
            if (!router) co_return std::nullopt;
            CreateInvoiceArgs args;
            args.creditNoteOf = document.id;
            auto open = CreateInvoiceScreen::open(*router, args);
            const std::optional<QVariant> result = co_await std::move(open);
            // Closing the form without a result and a result of another type are treated alike, as
            // no choice, so the refund does not go on with an empty map.
            if (!result || !result->canConvert<QVariantMap>()) co_return std::nullopt;
            co_return result->toMap();
        };
        InvoiceDetailArgs args;
        args.id = match.params.value(QStringLiteral("id"));
        // Reads the marker that the invoices list adds to the location when a row asks for
        // payment.
        args.markPaid = queryValue(match, "action") == QStringLiteral("mark_paid");
        return new InvoiceDetailScreen(args, deps);
    }
    // The create and select_job actions have returned above, so what arrives here is the plain
    // list or an action the list handles itself. This test has to stay after them, since the
    // pattern is the same.
    if (pattern == QLatin1String("/invoices")) {
        InvoicesScreen::Deps deps;
        deps.go = [nav](const QString& location) { nav->go(location); };
        // A document opens above the list, so back returns to it.
        deps.body.openDetail = [nav](const QString& id, bool markPaid) {
            // The mark-paid wish travels in the location: document 15 gives
            // "/invoices/15?action=mark_paid", and without the wish just "/invoices/15". The
            // detail route turns it back into a flag.
            nav->push(QStringLiteral("/invoices/") + id + (markPaid ? QStringLiteral("?action=mark_paid") : QString()));
        };
        deps.openSettings = [nav] { nav->push(QStringLiteral("/invoice-settings")); };
        deps.openJobSelection = [router = QPointer<AppRouter>(router)]() -> QCoro::Task<void> {
            if (!router) co_return;
            auto open = InvoiceJobSelectionScreen::open(*router);
            co_await std::move(open);
        };
        InvoicesScreen::Route route{queryValue(match, "action"), queryValue(match, "q"), queryValue(match, "client")};
        return new InvoicesScreen(std::move(route), deps);
    }
    if (pattern == QLatin1String("/inventory")) {
        InventoryScreen::Deps deps;
        deps.go = [nav](const QString& location) { nav->go(location); };
        deps.body.openItem = [nav](const InventoryItem& item) {
            // Filled, used and emptied within this one call. The reset matters when the push does
            // not build the details page, for instance because the guard redirects it: a copy left
            // behind would be shown as current the next time the same item is opened.
            handedInventoryItem() = item;
            nav->push(QStringLiteral("/inventory/") + item.id);
            handedInventoryItem().reset();
        };
        deps.openAddInventoryItemForm = [nav, router = QPointer<AppRouter>(router)]() -> QCoro::Task<void> {
            if (!router) co_return;
            auto open = AddInventoryScreen::open(*router, std::nullopt, std::nullopt,
                                                 [nav](const QString& location) { nav->push(location); });
            co_await std::move(open);
        };
        deps.addInventoryScreen = [nav, router = QPointer<AppRouter>(router)]() -> QWidget* {
            InventoryFormDeps formDeps;
            // The background cutout offer has to be set by hand here, because this widget is built
            // directly with its own set of dependencies.
            formDeps.offerCutout = offerBackgroundCutout;
            formDeps.go = [nav](const QString& location) { nav->push(location); };
            return new AddInventoryScreen(std::nullopt, std::nullopt, formDeps, router);
        };
        deps.exportItems = [](QWidget* screen, InventoryListFilter filter) {
            detach(exportInventoryAction(screen, std::move(filter)), screen, QStringLiteral("InventoryExport"));
        };
        deps.importItems = [](QWidget* screen) {
            detach(importInventoryAction(screen), screen, QStringLiteral("InventoryImport"));
        };
        return new InventoryScreen(queryValue(match, "action"), queryValue(match, "q"), deps);
    }
    if (pattern == QLatin1String("/inventory/:id")) {
        InventoryDetailsDeps deps;
        deps.router = router;
        deps.go = [nav](const QString& location) { nav->push(location); };
        deps.leave = [nav] { nav->go(QStringLiteral("/inventory")); };
        // Both the id and the item already loaded are passed to the form. The item is optional,
        // while the id names the record in either case.
        deps.edit = [nav, router = QPointer<AppRouter>(router)](
                        QString id, std::optional<InventoryItem> item) -> QCoro::Task<void> {
            if (!router) co_return;
            auto open =
                AddInventoryScreen::open(*router, id, item, [nav](const QString& location) { nav->push(location); });
            co_await std::move(open);
        };
        const QString id = match.params.value(QStringLiteral("id"));
        std::optional<InventoryItem> given;
        // The ids are compared so that a handed item cannot appear on another record's page: with
        // item 7 in the slot, a page for 8 starts with none and leaves the slot alone. The
        // exchange takes the item out, so only one page can receive it.
        if (handedInventoryItem() && handedInventoryItem()->id == id) given = std::exchange(handedInventoryItem(), {});
        return new InventoryDetailsScreen(id, std::move(given), deps);
    }
    if (pattern == QLatin1String("/vehicles/:id")) {
        VehicleDetailDeps deps;
        deps.router = router;
        deps.go = [nav](const QString& location) { nav->push(location); };
        deps.leave = [nav] { nav->go(QStringLiteral("/vehicles")); };
        deps.openKeyHelper = [router = QPointer<AppRouter>(router)](const Vehicle& v) {
            if (!router) return;
            // An unknown year stays none and is not turned into 0, so the key helper can tell that
            // it was not given.
            std::optional<int> year;
            if (v.year) year = int(*v.year);
            openVehicleKeyHelper(*router, KeyHelperVehicle{v.make, v.model, year});
        };
        return new VehicleDetailScreen(match.params.value(QStringLiteral("id")), deps);
    }
    if (pattern == QLatin1String("/reports")) {
        ReportsScreen::Deps deps;
        deps.go = [nav](const QString& location) { nav->go(location); };
        deps.push = [nav](const QString& location) { nav->push(location); };
        deps.exportExcel = [](ReportExportRequest request) { return exportReportWorkbook(std::move(request)); };
        deps.exportPdf = [](ReportExportRequest request) { return ReportsPdfService::build(std::move(request)); };
        return new ReportsScreen(deps);
    }
    if (pattern == QLatin1String("/pos")) {
        PosScreen::Deps deps;
        deps.router = router;
        deps.go = [nav](const QString& location) { nav->go(location); };
        deps.push = [nav](const QString& location) { nav->push(location); };
        deps.showCheckout = [](QWidget* context) -> QCoro::Task<void> {
            QCoro::Task<void> showing = showPosCheckout(context);
            co_await std::move(showing);
        };
        return new PosScreen(deps);
    }
    if (pattern == QLatin1String("/pos/history")) {
        DocumentHistoryScreen::Deps deps;
        // Back returns to the screen that opened the history; opened on its own, it leads to the counter.
        deps.back = [nav, router = QPointer<AppRouter>(router)] {
            if (router && router->canPop())
                router->popWithoutValue();
            else
                nav->go(QStringLiteral("/pos"));
        };
        deps.openSaleActions = openPosSaleActions;
        return new DocumentHistoryScreen(queryValue(match, "q"), deps);
    }
    if (pattern == QLatin1String("/tv-management")) {
        TvScreenDeps deps;
        deps.go = [nav](const QString& location) { nav->go(location); };
        deps.push = [nav](const QString& location) { nav->push(location); };
        // This screen takes a plain string, so a missing action and an empty one look the same to
        // it.
        deps.action = queryValue(match, "action").value_or(QString());
        return new TvManagementScreen(deps);
    }
    if (pattern == QLatin1String("/tv-management/display/:displayId")) {
        TvDisplayScreenDeps deps;
        deps.go = [nav](const QString& location) { nav->go(location); };
        deps.push = [nav](const QString& location) { nav->push(location); };
        deps.action = queryValue(match, "action").value_or(QString());
        // The guarded pointer is copied into each callback. The slide editor's stock picker in
        // particular runs long after openSlideEditor has returned, so it tests the router again
        // instead of relying on the earlier test.
        QPointer<AppRouter> tvRouter(router);
        deps.openSlideEditor = [tvRouter](const QString& displayId, const std::optional<TvSlide>& slide,
                                          TvSlideType type, Json prefill) {
            if (!tvRouter) return;
            TvSlideEditorDeps editor;
            editor.pickStock = [tvRouter](QWidget*) -> QCoro::Task<std::optional<Json>> {
                if (!tvRouter) co_return std::nullopt;
                QCoro::Task<std::optional<Json>> picking = SelectStockPage::pick(*tvRouter, true);
                co_return co_await std::move(picking);
            };
            detach(TvSlideEditor::open(*tvRouter, displayId, slide, type, std::move(prefill), editor), tvRouter.data(),
                   QStringLiteral("TV"));
        };
        // The display screen reloads its display after a saved theme (the live list covers slides).
        deps.openThemeEditor = [tvRouter](const QString& displayId, Json theme) -> QCoro::Task<bool> {
            // Without a router the answer is false, the same as for a theme that was not saved, so
            // the display has nothing to reload.
            if (!tvRouter) co_return false;
            QCoro::Task<bool> editing = TvThemeEditor::open(*tvRouter, displayId, std::move(theme), {});
            co_return co_await std::move(editing);
        };
        return new TvDisplayScreen(match.params.value(QStringLiteral("displayId")), deps);
    }
    return notFound();
}

}  // namespace

// Runs once, from the constructor. It registers builders and builds no page: a builder runs when
// the router needs its page, so what it reads, such as the navigator's extra or the current user,
// is taken at that later moment. Between the top-level and the shell routes it also fills the
// process-wide openers that search, quick add and client rows use.
void AppRoot::registerRoutes() {
    AppNavigator* nav = navigator_;
    // Shared by the "/" route and by "/update-required" when that one has nothing to show, so both
    // make the same start-up decision.
    auto splash = [nav]() -> QWidget* {
        SplashScreen::Deps deps;
        deps.navigator = nav;
        deps.go = [nav](const QString& location, const QVariant& extra) { nav->goWithExtra(location, extra); };
        return new SplashScreen(deps);
    };
    auto notFound = [nav]() -> QWidget* {
        return new PageNotFoundScreen([nav] { nav->go(QStringLiteral("/dashboard")); });
    };
    AuthScreenDeps authDeps;
    // One set of dependencies serves all the sign-in pages registered in the loop.
    authDeps.nav = authNavFor(nav);
    // The pages with a screen named here are tested first, then the sign-in pages, for which
    // authPageFactory() gives a builder or nothing. A pattern neither knows gets a placeholder
    // page with its location, so a pattern can be listed before its screen exists and still
    // resolve to a page.
    for (const QString& pattern : topLevelRoutePatterns()) {
        if (pattern == QLatin1String("/")) {
            router_->addRoute(pattern, [splash](const RouteMatch&) { return splash(); });
        } else if (pattern == QLatin1String("/update-required")) {
            router_->addRoute(pattern, [nav, splash](const RouteMatch&) -> QWidget* {
                // Without the update information the splash decides again.
                if (!nav->extra().canConvert<UpdateInfo>()) return splash();
                // value() would quietly give a default-built UpdateInfo for a variant of another
                // type, so the conversion test above decides whether this screen is shown at all.
                return new UpdateRequiredScreen(nav->extra().value<UpdateInfo>());
            });
        } else if (pattern == QLatin1String("/setup")) {
            router_->addRoute(pattern, [nav](const RouteMatch&) -> QWidget* {
                SetupWizardScreen::Deps deps;
                deps.go = [nav](const QString& location) { nav->go(location); };
                // A connected card account fixes the currency the wizard offers.
                if (const std::optional<QString> uid = currentUserId())
                    deps.paymentConnection = storedPaymentConnection(*uid);
                return new SetupWizardScreen(deps);
            });
        } else if (pattern == QLatin1String("/privacy-policy") || pattern == QLatin1String("/terms-of-service")) {
            // Taken into the builder as a flag because both pages share one builder body, which
            // runs after this loop has moved on to other patterns.
            const bool privacy = pattern == QLatin1String("/privacy-policy");
            router_->addRoute(pattern, [nav, privacy, router = router_](const RouteMatch&) -> QWidget* {
                // Opened above another page, back closes it; opened directly, back leads to sign-in.
                auto back = [nav, router] {
                    if (router->canPop())
                        router->popWithoutValue();
                    else
                        nav->go(QStringLiteral("/login"));
                };
                if (privacy) return new PrivacyPolicyPage(back);
                return new TermsPage(back);
            });
        } else if (auto auth = authPageFactory(pattern, authDeps)) {
            router_->addRoute(pattern, *auth);
        } else {
            router_->addRoute(pattern,
                              [](const RouteMatch& m) -> QWidget* { return new PendingScreenPage(m.location); });
        }
    }
    // Client rows and client chips open the client above the page they are on.
    setClientDetailOpener(
        [nav](QWidget*, const QString& clientId) { nav->push(QStringLiteral("/clients/") + clientId); });
    // A search target with "action=create" opens the add form of its kind.
    SparkTarget::registerCreateForm(TodoLinkType::client, [router = QPointer<AppRouter>(router_)]() -> QWidget* {
        return new AddClientScreen(std::nullopt, ClientFormDeps{}, router);
    });
    // The forms registered here are built afresh on each request and not kept. They take a guarded
    // router, because the registry is not owned by this window.
    SparkTarget::registerCreateForm(TodoLinkType::property, [router = QPointer<AppRouter>(router_)]() -> QWidget* {
        return new AddPropertyScreen(std::nullopt, std::nullopt, PropertyFormDeps{}, router);
    });
    SparkTarget::registerCreateForm(TodoLinkType::vehicle, [router = QPointer<AppRouter>(router_)]() -> QWidget* {
        return new AddVehicleScreen(std::nullopt, std::nullopt, VehicleFormDeps{}, router);
    });
    SparkTarget::registerCreateForm(TodoLinkType::job, [router = QPointer<AppRouter>(router_)]() -> QWidget* {
        return new AddJobScreen(std::nullopt, JobFormDeps{}, router);
    });
    // A new invoice starts from the job it bills, so its command asks for the job first.
    SparkTarget::registerCreateForm(TodoLinkType::invoice, [router = QPointer<AppRouter>(router_)]() -> QWidget* {
        // The dependencies carry only the router, so the selection page goes its normal way from
        // the chosen job to the invoice form.
        InvoiceJobSelectionScreen::Deps deps;
        deps.router = router;
        return new InvoiceJobSelectionScreen(deps);
    });
    SparkTarget::registerCreateForm(TodoLinkType::inventory,
                                    [nav, router = QPointer<AppRouter>(router_)]() -> QWidget* {
                                        InventoryFormDeps deps;
                                        // Same wiring as the form the inventory list builds: links
                                        // push above the form, and the cutout offer is included. A
                                        // dependency added there is likely needed here too.
                                        deps.go = [nav](const QString& location) { nav->push(location); };
                                        deps.offerCutout = offerBackgroundCutout;
                                        return new AddInventoryScreen(std::nullopt, std::nullopt, deps, router);
                                    });
    SparkTarget::registerCreateForm(TodoLinkType::expense, [router = QPointer<AppRouter>(router_)]() -> QWidget* {
        return new AddExpenseScreen(ExpenseFormArgs{}, ExpenseFormDeps{}, router);
    });
    SparkTarget::registerCreateForm(TodoLinkType::inbound, [router = QPointer<AppRouter>(router_)]() -> QWidget* {
        return new InboundOrderFormScreen(std::nullopt, InboundFormDeps{}, router);
    });
    SparkTarget::registerCreateForm(TodoLinkType::vault, [router = QPointer<AppRouter>(router_)]() -> QWidget* {
        return new AddVaultEntryScreen(std::nullopt, VaultFormDeps{}, router);
    });
    {
        // Reads the current set, changes two entries and writes it back. Starting from an empty
        // set would wipe the forms other modules have put in.
        SparkActionForms forms = sparkActionForms();
        forms.jobForm = [router = QPointer<AppRouter>(router_)](const SparkJobPreset& preset) -> QWidget* {
            // Copies the preset field by field because the two types name the texts differently:
            // vehicleText becomes vehicleLabel and propertyText becomes propertyLabel. A field
            // added to the preset has no effect until it is copied here.
            JobFormPresets presets;
            presets.clientId = preset.clientId;
            presets.clientName = preset.clientName;
            presets.vehicleId = preset.vehicleId;
            presets.vehicleLabel = preset.vehicleText;
            presets.propertyId = preset.propertyId;
            presets.propertyLabel = preset.propertyText;
            return new AddJobScreen(std::nullopt, JobFormDeps{}, router, std::move(presets));
        };
        forms.invoiceFromJob = [router = QPointer<AppRouter>(router_)](const Json& job) -> QWidget* {
            CreateInvoiceArgs args;
            // The job itself is handed over, not its id, unlike openForJob() on the invoice
            // routes.
            args.job = job;
            return new CreateInvoiceScreen(args, CreateInvoiceDeps{}, router);
        };
        setSparkActionForms(std::move(forms));
    }
    SparkTarget::registerCreateForm(TodoLinkType::todo, [router = QPointer<AppRouter>(router_)]() -> QWidget* {
        return new AddTodoScreen(TodoFormArgs{}, TodoFormDeps{}, router);
    });
    // What search rows open beyond routes; the point-of-sale sheet and the document settings
    // screen join once their modules put them in.
    SparkOpeners openers = sparkOpeners();
    // As with the action forms, these entries are laid over the set that is already there and
    // stored in one go by setSparkOpeners() below.
    openers.formLinksScreen = []() -> QWidget* { return new FormLinksScreen(); };
    openers.clientBoundFormLink = [](QWidget* context, QString scope) {
        detach(createFormLinkFor(context, std::move(scope)), context, QStringLiteral("[Spark] form link"));
    };
    openers.closeOverlay = [] { closeOpenSparkOverlay(); };
    openers.posSettingsSheet = [](QWidget* context) {
        detach(showPosSettingsSheet(context), context, QStringLiteral("[Spark] pos settings"));
    };
    openers.invoiceSettingsScreen = [](int tab, std::optional<QString> anchor) -> QWidget* {
        return new InvoiceSettingsScreen(tab, std::move(anchor));
    };
    setSparkOpeners(std::move(openers));
    // The search shortcut and the sidebar's button open the overlay; its rows open over the router.
    setSparkOverlayFactory([router = QPointer<AppRouter>(router_)](QWidget* window, const QString& text) -> QWidget* {
        // The overlay belongs to whichever window asks for it, but its results open on this
        // window's router. Each opening gets its own set of dependencies.
        SparkDeps deps;
        deps.router = router;
        return openSparkRoute(window, text, std::move(deps));
    });
    // The sidebar's quick-add button opens the menu over the window.
    setQuickAddOpener([](QWidget* tapped) { showQuickAddMenu(tapped); });
    // Each shell route gets its own builder, with the pattern copied into it because the loop
    // variable is gone by the time the page is built. Every page built this way has a new
    // MainLayout around it.
    for (const QString& pattern : shellRoutePatterns())
        router_->addRoute(pattern, [nav, notFound, pattern, router = router_](const RouteMatch& m) -> QWidget* {
            auto* page = new MainLayout(shellScreenFor(pattern, m, nav, router, notFound), m.location, nav);
            if (recordRouteFor(m.location)) {
                // The owner check runs while the page is already up: the gate gets the inner
                // screen, looks the record up in the local database for the current user, and
                // calls back with a list location if the user should leave.
                QPointer<AppNavigator> navGuard(nav);
                // Copied because the route match is only borrowed for this call, while the check
                // finishes later.
                const QString location = m.location;
                auto gate =
                    gateRecordPage(page->screen(), location, currentUserId(),
                                   localRecordOwnerLookup(AppDatabase::instance()), [navGuard, location](QString list) {
                                       // Only while the user is still on that record.
                                       QTimer::singleShot(0, navGuard, [navGuard, location, list] {
                                           // The location is compared when the deferred step runs,
                                           // not when the check began. If "/jobs/42" was opened
                                           // and the user has moved on to "/clients" before the
                                           // answer, the two differ and nothing happens; without
                                           // the test they would be pulled away from a page that
                                           // has nothing to do with the record.
                                           if (navGuard && navGuard->currentLocation() == location) navGuard->go(list);
                                       });
                                   });
                // Detached with the page as its context, as the builder has to return the page at
                // once and cannot wait for the lookup.
                detach(std::move(gate), page, QStringLiteral("AppRoot"));
            }
            return page;
        });
    router_->setNotFoundPage([nav, notFound](const RouteMatch& m) -> QWidget* {
        // A signed-in user keeps the layout and its navigation around the message; without a
        // session the bare page is shown. The navigator's redirect-loop location matches no route,
        // so it ends here too.
        if (hasSession()) return new MainLayout(notFound(), m.location, nav);
        return notFound();
    });
}

void AppRoot::start(const QString& initialLink) {
    // A second call is ignored, because it would send the user back to the splash and start the
    // services again.
    if (started_) return;
    started_ = true;
    // The splash is put on the stack before the deep link handler starts, so a link given at
    // launch meets a navigator that already has a page and a start-up decision under way.
    navigator_->go(QStringLiteral("/"));
    deepLinks_->start(initialLink);
    // Queued instead of called, so the event loop gets a turn to show the window before
    // connectivity, notifications and the rest are started.
    QTimer::singleShot(0, this, [this] { detach(startAfterFirstFrame(), this, QStringLiteral("AppRoot")); });
}

QCoro::Task<void> AppRoot::startAfterFirstFrame() {
    // The window can be destroyed during any of the awaits below. The guard is asked after each of
    // them, and no member may be used between an await and that test.
    const LifeGuard alive(this);
    LocalAttachmentCache::instance().prepareFolder();  // logs its own failure
    try {
        // A failure is logged and start-up goes on, since the app also has to open without a
        // working network check. The notification step below is handled in the same way.
        auto connectivity = ConnectivityMonitor::instance().start();
        co_await std::move(connectivity);
    } catch (...) {
        debugLog(QStringLiteral("[AppRoot] connectivity: ") + exceptionText(std::current_exception()));
    }
    if (!alive) co_return;
    // The search overlay's index of settings labels; not awaited, it logs its own failure.
    detach(SparkFieldRegistry::instance().load(), this, QStringLiteral("[SparkFieldRegistry] load"));
    try {
        // The centre may have been initialised before the window existed, for instance to keep an
        // early tap; it is not initialised twice.
        if (!NotificationCenter::instance().initialized()) {
            auto notifications = NotificationCenter::instance().init();
            co_await std::move(notifications);
        }
    } catch (...) {
        debugLog(QStringLiteral("[NotificationCenter] init failed: ") + exceptionText(std::current_exception()));
    }
    if (!alive) co_return;
    if (startAppIntents()) debugLog(QStringLiteral("[AppIntents] serving intents on the session bus"));
    initLocalTimeZoneOrDefault();
    // Hidden amounts are found next to any currency's symbol, not only the business currency's.
    auto symbols = AmountMask::loadKnownSymbols();
    co_await std::move(symbols);
    if (!alive) co_return;
    // A kept session signs in without an auth event: the same start as a fresh sign-in.
    if (hasSession()) state_->hooks().signInStart();
    // The card-reader account may have been connected or removed on another device.
    if (hasSession()) detach(InitialSync::instance().pullPaymentConnections(), this, QStringLiteral("[AppRoot]"));
}

// state_ hears of each event first, and only then does the guard run again, so its redirect is
// based on the state after the change. Sign-in, sign-out and password recovery can change which
// page is allowed; other events, such as a renewed token, leave the user on the current page.
void AppRoot::onAuthEvent(AuthEvent event) {
    state_->onAuthStateChange(event);
    if (event == AuthEvent::signedIn || event == AuthEvent::signedOut || event == AuthEvent::passwordRecovery) {
        // Cleared before the refresh because the guard reads it: a link still waiting from the old
        // session could otherwise steer where the signed-out user lands.
        if (event == AuthEvent::signedOut) resetDeepLinkState();
        navigator_->refresh();
    }
}

void AppRoot::applyTheme() {
    const bool dark = ThemeService::instance().isDark();
    // changed() can also fire when the brightness stays as it was; then there is nothing to
    // repaint. themeApplied_ lets the very first call through, when themeAppliedDark_ does not yet
    // describe colours in use.
    if (themeApplied_ && themeAppliedDark_ == dark) return;
    // The old colours fade out over the new ones; the page and its state stay.
    if (themeApplied_ && isVisible()) ThemeCrossFade::start(centralWidget());
    themeApplied_ = true;
    themeAppliedDark_ = dark;
    // Has to come after the fade was started above, because the fade needs the old colours while
    // they are still on screen.
    applyAppTheme(dark);
    update();
}

// Copies the whole overlay state on each change instead of tracking what differs, so text,
// progress and visibility cannot drift apart.
void AppRoot::syncOverlay() {
    const AppRootState::Overlay& o = state_->overlay();
    overlay_->setTexts(o.titleKey, o.descriptionKey);
    overlay_->setProgress(o.done, o.total);
    overlay_->setVisible(o.visible);
    // Raised each time it is shown, because other children of the central widget may have come to
    // lie above it in the meantime.
    if (o.visible) overlay_->raise();
}

void AppRoot::prepareAndShow() {
    // Clears full screen, maximised and minimised first, so the size and position below become the
    // window's normal geometry. onWindowReady() then maximises it, and this geometry is what it
    // returns to when the user restores it.
    setWindowState(windowState() & ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
    resize(1280, 720);
    // Centres within the area free of panels. On a free area of 1920 by 1040 at the origin, its
    // centre (959, 519) minus the window's own centre (639, 359) gives a top left corner of (320,
    // 160). Without a screen the position is left to the system.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Set after the resize, so if either minimum were larger than the size chosen above, the
    // window would grow to it.
    setMinimumSize(Layout::minWindowWidth, Layout::minWindowHeight);
    setWindowTitle(QString());
    setWindowIcon(appLogoIcon());
    onWindowReady();
}

void AppRoot::onWindowReady() {
    setWindowTitle(QString());
    // This is the call that makes the window visible; raising and activating come after it because
    // they act on a shown window. Whether it really comes to the front is up to the window system.
    showMaximized();
    raise();
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}

// The base class handles the event first. Any window state other than minimised is reported as
// resumed, so going from normal to maximised sends "resumed" with no "paused" before it;
// onLifecycleChange() must not take the two as strict pairs.
void AppRoot::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // A minimised window counts as the app being in the background.
    if (event->type() == QEvent::WindowStateChange)
        state_->onLifecycleChange(isMinimized() ? AppLifecycle::paused : AppLifecycle::resumed);
}

}  // namespace qw
