// The app's start-up wiring against a real local database and the in-process
// stand-in: sign-in starts the per-user services and the first download,
// sign-out resets sync without losing unsent changes, offline settings changes
// reach the sync queue, and another account's record page is never shown.
#include "app/app_wiring.h"
#include "app/force_logout_watch.h"
#include "app/local_time_zone.h"
#include "app/main_layout.h"
#include "app/record_route_gate.h"
#include "app/settings/sync_maintenance.h"
#include "backend/session_store.h"
#include "core/json.h"
#include "core/translations.h"
#include "features/dashboard/dashboard_repo.h"
#include "features/invoices/invoice_detail_rules.h"
#include "features/jobs/job_repo.h"
#include "features/records/job_status.h"
#include "features/records/payment_text.h"
#include "features/records/vehicle.h"
#include "features/sync/sync_status_indicator.h"
#include "features/todos/todo_tile.h"
#include "platform/attachment_prefetch.h"
#include "platform/desktop_notifications.h"
#include "platform/local_attachment_cache.h"
#include "platform/notification_center.h"
#include "search/relevance.h"
#include "settings/offline_operation.h"
#include "settings/settings_cache_store.h"
#include "settings/settings_service.h"
#include "settings/user_settings_api.h"
#include "sync/conflicts/conflict_sheet_content.h"
#include "sync/initial_sync.h"
#include "sync/realtime_feed.h"
#include "sync/sync_fixture.h"
#include "ui/theme_service.h"

#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QWidget>

namespace qw {
namespace {

using synctest::await;
using synctest::waitUntil;

class AppWiringTest : public synctest::SyncFixture {
public:
    void SetUp() override {
        SyncFixture::SetUp();
        InitialSync::resetInstance();
        // A settings or theme service left from an earlier test would carry over its values and
        // its wiring.
        SettingsService::resetInstance();
        ThemeService::resetInstance();
        wireSyncServices(*db, client.get());
        SettingsService::Deps deps;
        deps.cache = std::make_shared<SqlSettingsCacheStore>(*db);
        // Read anew at each call, so a test goes offline or online just by assigning the fixture's
        // state.
        deps.isOnline = [this] { return state == ConnectivityState::online; };
        deps.preferences = [this] { return &prefs; };
        deps.applyThemeMode = [](const QString& mode) { ThemeService::instance().applyModeText(mode); };
        // Registers the queue's enqueue function, which the next line reads back; in the other
        // order the settings service would be configured without it.
        wireOfflineSettingsQueue();
        deps.enqueue = registeredOfflineEnqueue();
        SettingsService::instance().configure(deps);
        // Offline here so init leaves no remote refresh running behind the test.
        state = ConnectivityState::offline;
        await(SettingsService::instance().init(std::make_shared<UserSettingsApi>(client.get())));
        state = ConnectivityState::online;
    }

    void TearDown() override {
        // The engine's own sync pulls through InitialSync too: both end before it goes.
        waitUntil([] { return !InitialSync::instance().isPulling() && !engine().busy(); }, 20000);
        // Settings work started by the test ends before the service goes.
        waitUntil([] { return !SettingsService::instance().seeding() && !SettingsService::instance().mirrorRunning(); },
                  20000);
        // Gives events still posted by the finished work a chance to run while the services they
        // may refer to exist.
        synctest::pumpEvents(20);
        // Clears the process-wide registration, so the next test does not inherit this one's queue
        // function.
        registerOfflineEnqueue({});
        ThemeService::resetInstance();
        SettingsService::resetInstance();
        InitialSync::resetInstance();
        SyncFixture::TearDown();
    }

    // The production session services with three changes: no update check, navigation recorded in
    // visited, and after-frame steps run at once because no frame is drawn here. Tests may replace
    // further members before handing the result to a SessionLifecycle.
    SessionServices services() {
        SessionWiring w;
        w.db = db.get();
        w.checkForUpdate = false;
        w.go = [this](QString location, QVariant) { visited << location; };
        SessionServices ss = makeSessionServices(w);
        ss.afterFrame = [](std::function<void()> step) { step(); };
        return ss;
    }

    // Counts the waiting operations of one table, since a test's queue may hold those of others as
    // well.
    int queuedFor(const QString& table) {
        int n = 0;
        for (const SyncQueueTableData& row : queue()) n += row.tableName_ == table ? 1 : 0;
        return n;
    }

    // An ini file in the fixture's own directory keeps the tests away from the real preferences of
    // the machine.
    QSettings prefs{dir.path() + "/prefs.ini", QSettings::IniFormat};
    QStringList visited;
};

TEST_F(AppWiringTest, SignInPullsTheUsersRowsThenStartsSyncForThatUser) {
    // The row exists only on the server, so finding it locally later proves that a download took
    // place.
    serverInsert("clients", Json{{"id", "C1"}, {"user_id", userId.toStdString()}, {"name", "Ada"}});
    // Starts listening before the sign-in, so that repair lines from the engine's start-up are
    // caught too.
    synctest::LogCapture log;
    SessionLifecycle lifecycle(services());
    await(lifecycle.runSignInStart());

    // The first download ran (row and completion marker are local) ...
    ASSERT_EQ(query("SELECT name FROM clients WHERE id = 'C1'").rowCount(), 1);
    // The completion marker is stored per user, which is why the query names the user as well as
    // the table.
    EXPECT_EQ(query("SELECT 1 FROM sync_meta WHERE table_name = '_sync_complete' AND user_id = ?", {userId}).rowCount(),
              1);
    // ... and then the engine started for the signed-in user.
    ASSERT_TRUE(waitUntil([] { return engine().initialized(); }, 20000));
    // Checked before the next line dereferences it; an engine without a user has an empty optional
    // here.
    ASSERT_TRUE(engine().userId().has_value());
    EXPECT_EQ(*engine().userId(), userId);
    // That pull started from nothing: the engine's start-up repairs of older rows leave the
    // watermarks it wrote, so the tables do not come down a second time.
    EXPECT_EQ(log.count("[SyncEngine] one-shot repair: "), 0);
    // The clients watermark written by the pull is still there after the engine has started.
    EXPECT_EQ(query("SELECT 1 FROM sync_meta WHERE table_name = 'clients' AND user_id = ?", {userId}).rowCount(), 1);
}

TEST_F(AppWiringTest, SignInRecordsTheDevicesTimeZoneInTheProfile) {
    // A fixed zone, so the result does not depend on the machine running the test.
    initLocalTimeZone([] { return QByteArray("Europe/Berlin"); });
    SessionLifecycle lifecycle(services());
    await(lifecycle.runSignInStart());
    // The profile is written some time after the sign-in start returns, so the server's row is
    // polled. The outcome is kept rather than asserted here, so that the time zone is reset even
    // when the wait fails.
    const bool recorded = waitUntil(
        [this] {
            const std::vector<Json> rows = serverRows("profiles");
            return rows.size() == 1 && rows[0].value("timezone", std::string()) == "Europe/Berlin";
        },
        20000);
    resetLocalTimeZone();
    EXPECT_TRUE(recorded);
}

TEST_F(AppWiringTest, EnginePullHookReachesTheBackend) {
    serverInsert("clients", Json{{"id", "C2"}, {"user_id", userId.toStdString()}, {"name", "Bo"}});
    // An unset hook is an empty std::function, and calling one throws; asserting first gives a
    // clear failure instead.
    ASSERT_TRUE(bool(engine().hooks().pullAll));
    ASSERT_TRUE(bool(engine().hooks().startRealtime));
    ASSERT_TRUE(bool(engine().hooks().recordStaleConflict));
    // Calls the hook directly, without the engine's own scheduling, so the row can only have come
    // through the wired pull.
    await(engine().hooks().pullAll(false, {}));
    EXPECT_EQ(query("SELECT 1 FROM clients WHERE id = 'C2'").rowCount(), 1);
}

TEST_F(AppWiringTest, ACompletedPullFillsTheAttachmentMirror) {
    // A stock photo in a public bucket of the stand-in, named by a row of the user's.
    BackendClient service(BackendConfig{server->url(), server->serviceKey()}, std::make_shared<MemorySessionStore>());
    // The service client lives only for this test and needs no refresh timer of its own.
    service.setAutoRefresh(false);
    UploadOptions upsert;
    // Lets the upload replace an object already stored under the same path instead of being
    // refused.
    upsert.upsert = true;
    const QString path = userId + "/key.png";
    await(service.upload("job-files", path, "PNGDATA", upsert));
    const QString url = server->url() + "/storage/v1/object/public/job-files/" + path;
    serverInsert("inventory", Json{{"id", "I1"},
                                   {"user_id", userId.toStdString()},
                                   {"name", "HU66 blank"},
                                   {"image_url", url.toStdString()}});
    // Mirror and prefetch are built on this test's own folder and database, so the file found at
    // the end was fetched by this pull.
    LocalAttachmentCache mirror(dir.path() + "/mirror");
    AttachmentPrefetch prefetch(db.get(), &mirror, [] { return true; });
    AttachmentPrefetch::setInstance(&prefetch);
    // Declared after the prefetch, so it runs first on every way out, including a failed
    // assertion, and the global pointer is cleared before the object goes.
    const auto restore = qScopeGuard([] { AttachmentPrefetch::setInstance(nullptr); });

    // Nothing calls the prefetch directly: finishing the pull is what has to start it.
    await(InitialSync::instance().pullAll());
    // Waits for the run to end as well as for the file, because the prefetch and the mirror are
    // locals that the run still uses.
    ASSERT_TRUE(waitUntil([&] { return mirror.hasLocalCopy(url) && !prefetch.running(); }, 20000));
    // The photo itself is on disk, under the mirror's folder.
    const std::optional<QString> copy = mirror.localFileFor(url);
    ASSERT_TRUE(copy);
    // The returned path must lie inside the mirror's folder, so a copy held somewhere else would
    // not pass.
    EXPECT_TRUE(copy->startsWith(dir.path() + "/mirror/"));
    QFile file(*copy);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("PNGDATA"));
}

// What the desktop would show, kept instead.
struct ShownNotifications : NotificationClient {
    QStringList shown;
    QCoro::Task<void> initialize(QString, std::function<void(std::optional<QString>)>) override { co_return; }
    QCoro::Task<void> show(int id, QString title, QString body, QString payload) override {
        // Joins the id, title, body and payload into one line, so a single comparison checks all
        // four.
        shown << QString::number(id) + " | " + title + " | " + body + " | " + payload;
        co_return;
    }
    // Cancelling leaves the kept list alone, so a notice stays recorded once it has been shown.
    QCoro::Task<void> cancel(int) override { co_return; }
};

// Every switch on, read from memory.
struct SwitchesOn : NotificationPreferenceSource {
    QString user;
    bool masterEnabled() override { return true; }
    std::optional<QString> currentUserId() override { return user; }
    bool isOnline() override { return false; }
    QCoro::Task<std::optional<LocalPreferenceRow>> readLocal(QString, QString) override {
        // A default-constructed row stands for a user who has changed no preference.
        co_return LocalPreferenceRow{};
    }
    // No remote answer. Since isOnline() is false too, the local row and the master switch are
    // what decide.
    QCoro::Task<std::optional<bool>> readRemote(QString, QString) override { co_return std::nullopt; }
};

// The process-wide notification centre while alive, every switch on, its notices kept.
struct KeptNotices {
    // Takes the addresses of handler and switches, both declared before center and so already
    // constructed. The centre is published only after the handler's init has finished.
    explicit KeptNotices(const QString& user) : center(&handler, &switches) {
        switches.user = user;
        await(handler.init());
        NotificationCenter::setInstance(&center);
    }
    // Unpublishes the centre before any member is destroyed; the members then go in reverse order,
    // the centre before the handler and the handler before the desktop client it points to.
    ~KeptNotices() { NotificationCenter::setInstance(nullptr); }
    ShownNotifications desktop;
    LocalHandler handler{&desktop};
    SwitchesOn switches;
    NotificationCenter center;
};

TEST_F(AppWiringTest, LowStockHookShowsTheLowStockNotification) {
    KeptNotices notices(userId);
    ASSERT_TRUE(bool(engine().hooks().notifyLowStock));
    // The arguments are the item's name and the quantity left, and both turn up in the translated
    // body.
    await(engine().hooks().notifyLowStock("Key blank HU66", 2));
    const QString body = translate("notifications.low_stock_body", {{"itemName", "Key blank HU66"}, {"qty", "2"}});
    EXPECT_EQ(notices.desktop.shown,
              QStringList{QString::number(notificationIdFor("low_stock:Key blank HU66")) + " | " +
                          translate("notifications.low_stock_title") + " | " + body + " | /inventory"});
    // Would fail if translate() returned a bare key or left the name out, which the comparison
    // above cannot notice because both of its sides use the same call.
    EXPECT_TRUE(body.contains("Key blank HU66"));
}

// A form a customer sent reaches this device as a realtime insert: the user is told of it.
TEST_F(AppWiringTest, RealtimeFormSubmissionShowsTheFormNotice) {
    KeptNotices notices(userId);
    fireSignal(DeviceTokenRepo::instance());  // the sign-in has settled the push registration
    // Five seconds after the form's submitted_at, within the same minute, which matters because
    // the notice's id is built from the minute.
    setClock(Instant::utc(2026, 6, 10, 10, 0, 5));
    // The submission below refers to this link by its id fl1, so the link has to be stored first.
    exec("INSERT INTO form_links (id, user_id, code, expires_at) VALUES ('fl1', ?, 'code-1', "
         "'2026-07-01T00:00:00.000000Z')",
         {userId});
    RealtimeRowChange change;
    change.eventType = "INSERT";
    change.table = "form_submissions";
    change.newRecord = Json{{"id", "fs1"},
                            {"user_id", userId.toStdString()},
                            {"form_link_id", "fl1"},
                            {"submitted_at", "2026-06-10T10:00:00.000000Z"}};
    await(appRealtimeFeed().handleRealtimeEvent("form_submissions", change));
    // Handling the event and showing the notice are separate steps, so the notice is waited for
    // after the event has been handled.
    ASSERT_TRUE(waitUntil([&] { return !notices.desktop.shown.isEmpty(); }));
    EXPECT_FALSE(query("SELECT 1 FROM form_submissions WHERE id = 'fs1'").isEmpty());
    // Keyed by the customer's name (none here) and the minute since the epoch.
    EXPECT_EQ(notices.desktop.shown, QStringList{QString::number(notificationIdFor("form_submission::29684760")) +
                                                 " | " + translate("notifications.form_received_title") + " | " +
                                                 translate("notifications.form_received_body", {{"clientName", ""}}) +
                                                 " | /clients?action=form-links"});
}

TEST_F(AppWiringTest, SignOutResetsTheEngineAndKeepsUnsentChangesUnlessDiscarded) {
    struct Case {
        bool discard;
        int left;
    };
    for (const Case c : {Case{false, 1}, Case{true, 0}}) {
        SCOPED_TRACE(c.discard ? "discard" : "keep");
        // The second case must not count the row the first one kept.
        exec("DELETE FROM sync_queue");
        // The sign-out of the previous case has reset the engine, so each case starts it again.
        initEngine();
        ASSERT_TRUE(engine().initialized());
        state = ConnectivityState::offline;  // the change cannot leave
        await(OfflineQueue::instance().enqueue("INSERT", Json{{"id", "X"}, {"name", "n"}}, "X", "clients", userId,
                                               false));
        ASSERT_EQ(queuedFor("clients"), 1);

        SessionServices ss = services();
        // Copied into the hook, which then depends on nothing but its own value.
        const bool discard = c.discard;
        ss.takeDiscardUnsent = [discard] { return discard; };
        SessionLifecycle lifecycle(ss);
        QSignalSpy finished(&lifecycle, &SessionLifecycle::signOutStepsFinished);
        lifecycle.runSignOutSteps();
        // The steps run on after runSignOutSteps() returns; the signal marks their end, and the
        // queue is read only then.
        ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 20000));
        EXPECT_FALSE(engine().initialized());
        // The engine is reset in both cases. Only the discard answer decides about the waiting
        // change: one row stays without it, none with it.
        EXPECT_EQ(queuedFor("clients"), c.left);
        state = ConnectivityState::online;
    }
}

// A screen still holding a repository when its user signs out keeps a usable one, and
// nothing the repository kept for that user is there for the next.
TEST_F(AppWiringTest, SignOutRenewsTheRepositoriesTheScreensStillHold) {
    FeatureRepo::Deps deps;
    deps.client = client.get();
    deps.database = db.get();
    DashboardRepo& held = DashboardRepo::instance();
    // Assigns into the existing singleton instead of replacing it, so the reference taken above
    // stays valid and now works on the test's database.
    held = DashboardRepo(deps);
    await(held.load());
    // The load has built the ledger once; the count back at zero after the reset shows that the
    // content was thrown away.
    ASSERT_EQ(held.ledgerBuildsForTest(), 1);
    JobRepo& jobs = JobRepo::instance();
    jobs = JobRepo(deps);
    ASSERT_EQ(&jobs.database(), db.get());

    services().resetUserServices();
    // Same address as before: the reset renews the object in place, so a screen's reference does
    // not dangle.
    EXPECT_EQ(&DashboardRepo::instance(), &held);
    EXPECT_EQ(held.ledgerBuildsForTest(), 0) << "the first account's ledger figures are gone";
    EXPECT_EQ(&JobRepo::instance(), &jobs);
    // The job repository was given this database explicitly above; a null here means the reset
    // dropped that override.
    EXPECT_EQ(jobs.deps().database, nullptr) << "the next user's reads start from the defaults";
}

TEST_F(AppWiringTest, OfflineSettingsChangeReachesTheSyncQueue) {
    state = ConnectivityState::offline;
    await(SettingsService::instance().updateSetting("currency_symbol", Json("£")));
    // The write is queued behind the update, so the row is polled for rather than expected at
    // once.
    ASSERT_TRUE(waitUntil([&] { return queuedFor("user_settings") > 0; }));
    const std::vector<SyncQueueTableData> rows = queue();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().tableName_, "user_settings");
    // The queued row carries its user, so a later push can tell whose change it is.
    EXPECT_EQ(rows.back().userId, userId);
}

// The conflict sheets show stored values as every other screen does, not as stored.
TEST_F(AppWiringTest, ConflictSheetsShowValuesThroughTheAppsLabels) {
    // Each row pairs a stored value with the label function that other screens use, so the sheet
    // is compared with that function and not with a copied text.
    const struct {
        CakismaAlanTuru kind;
        Json value;
        QString expected;
        QString stored;
    } cases[] = {
        {CakismaAlanTuru::isDurumu, Json("DONE"), jobStatusLabel("DONE"), "DONE"},
        {CakismaAlanTuru::odemeYontemi, Json("CASH"), paymentMethodLabel("CASH"), "CASH"},
        {CakismaAlanTuru::faturaDurumu, Json("paid"), invoiceStatusLabel("paid"), "paid"},
        {CakismaAlanTuru::oncelik, Json(5), todoPriorityLabel(5), "5"},
        {CakismaAlanTuru::anahtar, Json("inventory.cat_locks"), humanizeKey("inventory.cat_locks"),
         "inventory.cat_locks"},
    };
    for (const auto& c : cases) {
        ConflictFieldSpec spec;
        spec.column = "x";
        spec.kind = c.kind;
        // Guards the comparison below: if a label equalled the stored text, an unformatted value
        // would pass unnoticed.
        ASSERT_NE(c.expected, c.stored) << toString(c.kind).toStdString();  // the label is not the stored text
        EXPECT_EQ(formatConflictValue(spec, c.value), c.expected) << toString(c.kind).toStdString();
    }
    const Json car = Json::parse(R"({"make":"Ford","model":"Focus","license_plate":"AB 123","year":2019})");
    // The record's year is a JSON number, while the label function takes text, so 2019 has to
    // arrive as "2019".
    EXPECT_EQ(conflictRecordLabel("vehicles", car), vehicleLabel("Ford", "Focus", "AB 123", "2019"));
}

// The sidebar's status tells how many changes wait while nothing can leave: every change
// queued, alone or inside a transaction, and every one taken out moves its badge, with no
// push to refresh the count.
TEST_F(AppWiringTest, SidebarCountFollowsTheQueueWhileOffline) {
    state = ConnectivityState::offline;
    initEngine();
    // The offline state must be in place before the layout is built, because the button's first
    // icon is checked below.
    ASSERT_EQ(engine().status(), SyncStatus::offline);
    MainLayout layout(new QLabel("screen"), "/jobs", nullptr);
    ASSERT_NE(layout.sidebar(), nullptr);
    ASSERT_NE(layout.sidebar()->statusWidget(), nullptr);
    auto* button = layout.sidebar()->statusWidget()->findChild<SyncStatusButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->visual().icon, "cloud_off");
    // An empty queue shows no badge at all, not a badge with zero.
    EXPECT_EQ(button->visual().badge, std::nullopt);
    // Treats a missing badge as 0, so the waits below can compare plain numbers.
    auto badge = [button] { return button->visual().badge.value_or(0); };

    // As the repositories queue: the push is woken, and finds itself offline.
    await(OfflineQueue::instance().enqueue("INSERT", Json{{"id", "A"}, {"name", "a"}}, "A", "clients", userId));
    ASSERT_TRUE(waitUntil([&] { return badge() == 1; })) << badge();
    // The second change is queued inside a transaction, a different way into the queue from the
    // enqueue above, and the badge has to follow that one too.
    await(db->transaction([this](Transaction& tx) -> QCoro::Task<void> {
        const Json payload{{"id", "B"}, {"name", "b"}};
        auto queued = OfflineQueue::enqueueIn(tx, "INSERT", payload, "B", "clients", userId);
        co_await std::move(queued);
    }));
    ASSERT_TRUE(waitUntil([&] { return badge() == 2; })) << badge();
    EXPECT_EQ(button->visual().icon, "cloud_off");

    // The front row is the change queued first, A; removing it leaves B, so badge and pending
    // count both drop from 2 to 1.
    const qint64 first = queue().front().id;
    await(engine().removeOperation(first));
    ASSERT_TRUE(waitUntil([&] { return badge() == 1; })) << badge();
    EXPECT_EQ(engine().pendingCount(), 1);
}

TEST_F(AppWiringTest, ThemeChoiceIsStoredInTheUsersSettings) {
    // Connects the theme service to the user's settings; without it a toggle has nowhere to store
    // the mode.
    wireThemeSettings();
    state = ConnectivityState::offline;
    ThemeService::instance().setMode(ThemeMode::dark);
    // The mode is set to dark first so that the toggle has one known result, light.
    ThemeService::instance().toggle();  // dark -> light, stored
    ASSERT_TRUE(waitUntil([&] { return queuedFor("user_settings") > 0; }));
    // The newest queued operation is the one looked at, and its payload must hold the theme under
    // the settings column's name.
    const Json payload = payloadOf(queue().back());
    ASSERT_TRUE(payload.contains("theme_mode")) << payload.dump();
    EXPECT_EQ(payload["theme_mode"], "light");
}

TEST_F(AppWiringTest, TheThemeToggleStoresTheNewModeAndOnlyLogsAFailedWrite) {
    // Wired once for all cases. They share one settings service, so a stored mode carries over
    // from case to case, and the order of the table matters.
    wireThemeSettings();
    struct Case {
        ThemeMode from;
        const char* stored;
        bool fail;
    };
    const Case cases[] = {
        {ThemeMode::system, "dark", false},
        {ThemeMode::dark, "light", false},
        {ThemeMode::light, "dark", false},
        {ThemeMode::dark, "light", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        QStringList lines;
        log::setSink([&lines](const QString& line) { lines << line; });
        // The sink writes into lines by reference. This guard is declared after lines and so runs
        // before it is destroyed, leaving no sink that points to a dead list.
        auto unsink = qScopeGuard([] { log::setSink({}); });
        // Makes the next request for user_settings fail with a server error while the app still
        // counts as online, so the write is really tried.
        if (c.fail) failNext("user_settings", 500, "XX000", "backend down");
        ThemeService::instance().setMode(c.from);
        ThemeService::instance().toggle();
        // Checked without waiting and for the failing case too: the visible mode does not depend
        // on the write.
        EXPECT_EQ(themeModeText(ThemeService::instance().mode()), c.stored) << "the new theme shows at once";
        if (c.fail) {
            // Exactly one line is expected, so a failure that was logged twice would not pass
            // either.
            ASSERT_TRUE(waitUntil([&] { return lines.filter("Error setting theme mode: ").size() == 1; }))
                << lines.join('\n').toStdString();
        } else {
            ASSERT_TRUE(waitUntil(
                [&] { return SettingsService::instance().rawSetting("theme_mode").value_or(Json()) == c.stored; }));
            EXPECT_TRUE(lines.filter("Error setting").isEmpty()) << lines.join('\n').toStdString();
        }
    }
}

TEST_F(AppWiringTest, TheSyncIndicatorHandsItsTapsToTheSettingsRepair) {
    using Tap = void (*)(QWidget*, SyncStatus, int);
    // The fixture's set-up has already installed the action through wireSyncServices().
    const SyncStatusTapAction action = syncStatusTapAction();
    ASSERT_TRUE(action) << "without the wiring a tap does nothing";
    // target() gives null unless the stored callable has exactly this function pointer type, so a
    // lambda around the handler would fail here.
    ASSERT_NE(action.target<Tap>(), nullptr);
    EXPECT_EQ(*action.target<Tap>(), &handleSyncIndicatorTap);
}

TEST_F(AppWiringTest, AFirstSchemaDriftNotifiesTheEnginesListeners) {
    QSignalSpy changed(&engine(), &SyncEngine::changed);
    // The feed's own drift object is used, as its connection to the engine's signal is what is
    // being checked.
    appRealtimeFeed().schemaDrift().onSchemaDrift(QStringLiteral("jobs"));
    EXPECT_TRUE(appRealtimeFeed().schemaDrift().schemaDriftDetected());
    // At least one signal is required; the engine may emit the same signal for other reasons.
    EXPECT_GE(changed.count(), 1) << "the open settings screen redraws its sync card";
}

TEST_F(AppWiringTest, ForceLogoutChannelIsOpenedAndClosedThroughTheOneWatch) {
    ForceLogoutWatch watch(client.get());
    SessionWiring w;
    // The services use the watch handed to them, so the test can look at the channel they open.
    w.watch = &watch;
    SessionServices ss = makeSessionServices(w);
    ss.subscribeForceLogout();
    // The channel's name ends in the user's id, so each user listens on a channel of their own.
    EXPECT_EQ(watch.channelName(), "force-logout:" + userId);
    ss.subscribeForceLogout();  // a second start reuses the same channel
    EXPECT_EQ(watch.channelName(), "force-logout:" + userId);
    // The sign-out closes it through the same watch.
    watch.cancel();
    EXPECT_TRUE(watch.channelName().isEmpty());
}

// ---- the record page gate ----

struct GateCase {
    const char* name;
    QString location;
    // Three outcomes come from this value: the signed-in user's id allows the record, another id
    // makes it foreign, and none means missing. For a location that is not a record it has no
    // effect.
    std::optional<QString> owner;  // the row's user_id; none: not on this device
    RecordAccess access;
    bool shown;
    QString redirect;  // empty: none
};

TEST(RecordRouteGate, ShowsOnlyTheSignedInUsersRecords) {
    const QString me = "user-a";
    const std::vector<GateCase> cases = {
        {"own record", "/jobs/j1", me, RecordAccess::allowed, true, {}},
        {"other account", "/jobs/j1", QString("user-b"), RecordAccess::foreign, false, "/jobs"},
        {"other account, query", "/clients/c9?tab=history", QString("user-b"), RecordAccess::foreign, false,
         "/clients"},
        {"not on this device", "/vehicles/v1", std::nullopt, RecordAccess::missing, true, {}},
        {"list page", "/jobs", QString("user-b"), RecordAccess::notARecord, true, {}},
        {"new record page", "/jobs/new", QString("user-b"), RecordAccess::notARecord, true, {}},
    };
    for (const GateCase& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget screen;
        // The screen starts visible; otherwise a hidden result would prove nothing about the gate.
        screen.show();
        QString redirectedTo;
        std::optional<QString> owner = c.owner;
        // The captured owner belongs to the lambda object, not to the coroutine's frame. Keeping
        // the lookup in a local variable across the await keeps that object alive while its body
        // reads the value.
        RecordOwnerLookup lookup = [owner](RecordRoute) -> QCoro::Task<std::optional<QString>> { co_return owner; };
        const RecordAccess access =
            await(gateRecordPage(&screen, c.location, me, lookup, [&](QString list) { redirectedTo = list; }));
        EXPECT_EQ(access, c.access);
        EXPECT_EQ(screen.isVisible(), c.shown);
        // Compared in every case, so an unwanted redirect fails a row that expects none.
        EXPECT_EQ(redirectedTo, c.redirect);
    }
}

TEST(RecordRouteGate, FailedOwnerCheckKeepsTheRecordHidden) {
    QWidget screen;
    screen.show();
    QString redirectedTo;
    RecordOwnerLookup lookup = [](RecordRoute) -> QCoro::Task<std::optional<QString>> {
        throw std::runtime_error("disk I/O error");
        // Not reached, but the co_return makes the lambda a coroutine, so the error is carried by
        // its task as a failed database read would be, not thrown from the call itself.
        co_return std::nullopt;
    };
    const RecordAccess access =
        await(gateRecordPage(&screen, "/invoices/i1", QString("user-a"), lookup, [&](QString l) { redirectedTo = l; }));
    // An unreadable owner is treated as foreign, not as missing: a missing record would have
    // stayed on screen.
    EXPECT_EQ(access, RecordAccess::foreign);
    EXPECT_FALSE(screen.isVisible());
    EXPECT_EQ(redirectedTo, "/invoices");
}

TEST(RecordRouteGate, NobodySignedInSeesNoRecord) {
    QWidget screen;
    screen.show();
    QString redirectedTo;
    // The lookup does find an owner, so what denies the access is the absence of a signed-in user,
    // not an absent row.
    RecordOwnerLookup lookup = [](RecordRoute) -> QCoro::Task<std::optional<QString>> { co_return QString("user-a"); };
    const RecordAccess access =
        await(gateRecordPage(&screen, "/jobs/j1", std::nullopt, lookup, [&](QString l) { redirectedTo = l; }));
    EXPECT_EQ(access, RecordAccess::foreign);
    EXPECT_FALSE(screen.isVisible());
    // The page goes back to its list, the same way out as for another account's record.
    EXPECT_EQ(redirectedTo, "/jobs");
}

}  // namespace
}  // namespace qw
