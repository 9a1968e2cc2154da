// The sync elements on screen: the status indicator's states and tap, the
// offline and stuck-record banners (shown, hidden without a gap), the
// stuck-record marker's dimming and taps, and the deleted-elsewhere scene.
#include "backend/backend_client.h"
#include "backend/connectivity_monitor.h"
#include "core/timestamps.h"
#include "core/translations.h"
#include "data/app_database.h"
#include "features/framework/deleted_elsewhere.h"
#include "features/sync/offline_banner.h"
#include "features/sync/stuck_banner.h"
#include "features/sync/sync_status_indicator.h"
#include "support/unused_port.h"
#include "support/wait_until.h"
#include "sync/sync_engine.h"
#include "ui/app_icons.h"
#include "ui/bottom_sheet.h"
#include "ui/motion.h"
#include "ui/toast.h"
#include "ui/ui_test_support.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>
#include <gtest/gtest.h>

namespace qw {
namespace {

using test::waitUntil;

// ---------------------------------------------------------------------------
// Indicator

struct VisualCase {
    // Becomes the test's name through the generator lambda at the end of the table, so it has to
    // be unique there and made of characters GoogleTest accepts in a name: letters and digits, no
    // spaces.
    const char* name;
    SyncStatus status;
    int pending;
    int failed;
    bool spinner;
    const char* icon;
    QColor color;
    // nullopt means no badge is drawn at all, which differs from a badge reading 0.
    std::optional<int> badge;
    // Tells whether the number in the badge counts failed records. With an error status and 2
    // pending the icon is red and the badge says 2, yet this stays false.
    bool failedBadge;
};

// Carries no state of its own: syncStatusVisual takes a status and two counts and returns a plain
// value, so neither a widget nor a database is needed to check the whole choice.
class SyncStatusVisualTable : public ::testing::TestWithParam<VisualCase> {};

TEST_P(SyncStatusVisualTable, StatusAndCountsPickIconColourAndBadge) {
    const VisualCase& c = GetParam();
    const SyncStatusVisual v = syncStatusVisual(c.status, c.pending, c.failed);
    EXPECT_EQ(v.spinner, c.spinner);
    EXPECT_EQ(v.icon, QString::fromLatin1(c.icon));
    EXPECT_EQ(v.color, c.color);
    EXPECT_EQ(v.badge, c.badge);
    EXPECT_EQ(v.failedBadge, c.failedBadge);
    // A spinner takes the place of the icon, so the row with the spinner names none and has
    // nothing to look up.
    if (!v.spinner) {
        EXPECT_TRUE(AppIcons::has(v.icon)) << "every icon the indicator names can be drawn";
    }
}

// Red stands for failed records and the error status, amber for offline, limited or work still
// pending, green for idle with nothing left, cyan for the spinner.
const QColor kRed(0xEF, 0x44, 0x44), kAmber(0xF5, 0x9E, 0x0B), kGreen(0x10, 0xB9, 0x81), kCyan(0x06, 0xB6, 0xD4);

// The rows pin which input wins when several apply. Syncing comes first: 3 failed records still
// give the spinner and no badge. Failed records come next: idle with 5 pending and 3 failed gives
// the red icon and badge 3, not 5 or 8. After that the status decides, and for idle the pending
// count chooses between done and sync.
INSTANTIATE_TEST_SUITE_P(
    States, SyncStatusVisualTable,
    ::testing::Values(
        VisualCase{"FailedWinsOverPending", SyncStatus::idle, 5, 3, false, "cloud_off", kRed, 3, true},
        VisualCase{"FailedWhileOffline", SyncStatus::offline, 0, 1, false, "cloud_off", kRed, 1, true},
        VisualCase{"FailedWhileSyncingShowsTheSpinner", SyncStatus::syncing, 0, 3, true, "", kCyan, std::nullopt,
                   false},
        VisualCase{"ErrorWithPending", SyncStatus::error, 2, 0, false, "sync_problem", kRed, 2, false},
        VisualCase{"ErrorWithoutPending", SyncStatus::error, 0, 0, false, "sync_problem", kRed, std::nullopt, false},
        VisualCase{"OfflineNothingPending", SyncStatus::offline, 0, 0, false, "cloud_off", kAmber, std::nullopt, false},
        VisualCase{"OfflineWithPending", SyncStatus::offline, 4, 0, false, "cloud_off", kAmber, 4, false},
        VisualCase{"Limited", SyncStatus::limited, 1, 0, false, "cloud_queue", kAmber, 1, false},
        VisualCase{"IdleAllSent", SyncStatus::idle, 0, 0, false, "cloud_done", kGreen, std::nullopt, false},
        VisualCase{"IdleOnePending", SyncStatus::idle, 1, 0, false, "sync", kAmber, 1, false}),
    [](const ::testing::TestParamInfo<VisualCase>& i) { return std::string(i.param.name); });

// An engine over a temp database with nobody signed in (its rows carry no user).
class IndicatorTest : public ::testing::Test {
public:
    void SetUp() override {
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so nothing runs against a
        // database path built from a missing directory.
        ASSERT_TRUE(dir.isValid());
        BackendClient::setInstance(nullptr);
        db = std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path() + "/local"});
        engine = std::make_unique<SyncEngine>();
        engine->setDatabase(db.get());
    }
    // The tap action is process-wide and a test's action captures that test's locals by reference.
    // Left in place it would point at destroyed variables in the next test.
    void TearDown() override { setSyncStatusTapAction({}); }
    // Queues one client update. The retry count decides how the row is counted: 0 makes it
    // pending, while 10 and 12 make it failed. Each call uses a new record id, so no two rows
    // concern the same record.
    void op(int retries) {
        db->executeBlocking("INSERT INTO sync_queue (user_id, table_name, record_id, operation, payload, retry_count, "
                            "created_at) VALUES ('', 'clients', ?, 'UPDATE', '{}', ?, ?)",
                            {QString::number(++n), retries, nowUtcIso()});
    }
    // Queues a file that is still waiting with no attempt made, so it adds one to the pending
    // count without any row in sync_queue.
    void fileUpload() {
        db->executeBlocking("INSERT INTO file_upload_queue (user_id, bucket_name, file_path_local, file_path_remote, "
                            "content_type, parent_table, parent_id, parent_column, status, retry_count, created_at) "
                            "VALUES ('', 'job-files', '/tmp/a', 'a', 'image/jpeg', 'jobs', 'j1', 'images', 'pending', "
                            "0, ?)",
                            {nowUtcIso()});
    }
    // Runs the event loop until the coroutine has finished, so the rows inserted before the call
    // are in the counts by the next expectation.
    void refreshCounts() { QCoro::waitFor(engine->refreshCounts()); }

    // Members are destroyed in reverse order: the engine goes before the database it points to,
    // and the database closes before its directory is removed. Keep this order when adding
    // members.
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<SyncEngine> engine;
    // Source of the record ids that op() hands out; counts up within one test.
    int n = 0;
};

TEST_F(IndicatorTest, FollowsTheEngineCountsAndStatus) {
    // The one button lives through all the changes below, so every expectation also checks that it
    // updates itself instead of being right only when built.
    SyncStatusButton button(nullptr, engine.get());
    EXPECT_EQ(button.visual().icon, "cloud_done");

    fileUpload();
    refreshCounts();
    EXPECT_EQ(button.visual().icon, "sync") << "one pending upload and no operation already counts";
    EXPECT_EQ(button.visual().badge, 1);

    // 10 and 12 both count as failed, so the limit is a lower bound and not an exact value. The
    // pending upload is still queued, but the badge shows the 3 failed rows and not 4.
    op(10);
    op(12);
    op(10);
    refreshCounts();
    EXPECT_EQ(button.visual().icon, "cloud_off");
    EXPECT_EQ(button.visual().badge, 3);
    EXPECT_TRUE(button.visual().failedBadge);

    // The 3 failed rows are still there, so this also shows a running sync hiding them on the live
    // button.
    engine->setStatus(SyncStatus::syncing);
    EXPECT_TRUE(button.visual().spinner);
    EXPECT_EQ(button.spinnerAnimation()->state(), QAbstractAnimation::Running);
    // Sets the animation's clock directly instead of waiting: 250 ms in, the spinner has made a
    // quarter turn. The half degree of tolerance leaves room for the running animation.
    button.spinnerAnimation()->setCurrentTime(250);
    EXPECT_NEAR(button.spinnerAngle(), 90.0, 0.5) << "the spinner turns with its animation";

    engine->setStatus(SyncStatus::offline);
    EXPECT_FALSE(button.visual().spinner);
    // The animation has to stop together with the spinner's disappearance, or it would go on
    // ticking for something nobody sees.
    EXPECT_EQ(button.spinnerAnimation()->state(), QAbstractAnimation::Stopped);
}

TEST_F(IndicatorTest, TapHandsStatusAndPendingToTheSyncAction) {
    op(0);
    op(0);
    fileUpload();
    refreshCounts();
    engine->setStatus(SyncStatus::error);
    // Declared before the host so that it outlives the button whose taps are written into it.
    std::vector<std::pair<SyncStatus, int>> taps;
    setSyncStatusTapAction([&](QWidget*, SyncStatus s, int pending) { taps.emplace_back(s, pending); });
    QWidget host;
    auto* button = new SyncStatusButton(&host, engine.get());
    host.show();
    QTest::mouseClick(button, Qt::LeftButton);
    button->setFocus(Qt::TabFocusReason);
    // The keyboard has to trigger the same action as the mouse, so two entries are expected in
    // all.
    QTest::keyClick(button, Qt::Key_Return);
    // ASSERT and not EXPECT, since the lines after it index into the vector.
    ASSERT_EQ(taps.size(), 2u);
    EXPECT_EQ(taps[0].first, SyncStatus::error);
    // Operations and uploads are added up for the action: 2 + 1 = 3.
    EXPECT_EQ(taps[0].second, 3);
}

// Hovering or reading the indicator with a screen reader tells what the status stands for.
TEST_F(IndicatorTest, TellsWhatFailedWhileTheStatusIsNotAGoodOne) {
    BackendFault refused;
    refused.kind = BackendFaultKind::refused;
    refused.detail = "http://127.0.0.1:9";
    std::optional<BackendFault> problem = refused;
    // The source reads the local variable on each call, so the test can change or clear the cause
    // later without installing a new source.
    engine->setConnectivityProblemForTest([&] { return problem; });
    SyncStatusButton button(nullptr, engine.get());
    EXPECT_TRUE(button.detail().isEmpty()) << "idle: nothing failed";

    engine->setStatus(SyncStatus::limited);
    EXPECT_TRUE(button.detail().contains("SUPABASE_URL")) << button.detail().toStdString();
    EXPECT_TRUE(button.detail().contains("http://127.0.0.1:9"));
    // The same text serves the screen reader, so both have to change together.
    EXPECT_EQ(button.accessibleDescription(), button.detail());

    problem.reset();  // no cause known: nothing made up
    engine->setStatus(SyncStatus::offline);
    EXPECT_TRUE(button.detail().isEmpty());
    // The cause is put back before going idle. The empty text then comes from the good status and
    // not from a missing cause.
    problem = refused;
    engine->setStatus(SyncStatus::idle);
    EXPECT_TRUE(button.detail().isEmpty()) << "green again: the cause goes with it";
}

// ---------------------------------------------------------------------------
// Offline banner

class OfflineBannerTest : public ::testing::Test {
public:
    // With no margins and no spacing, the content's y is exactly the height the banner takes up,
    // so a leftover gap of even one pixel would show in the checks.
    void SetUp() override {
        page.resize(600, 400);
        auto* v = new QVBoxLayout(&page);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        banner = new OfflineBanner(&page);
        content = new QWidget(&page);
        v->addWidget(banner);
        v->addWidget(content, 1);
    }
    // A banner of its own in a shown `host`, watching the process-wide monitor.
    static OfflineBanner* bannerIn(QWidget& host) {
        auto* v = new QVBoxLayout(&host);
        auto* banner = new OfflineBanner(&host);
        v->addWidget(banner);
        // isVisible() is true only when every ancestor is shown too, so without this each
        // visibility check on the banner would be false.
        host.show();
        return banner;
    }
    // Showing or hiding a widget only schedules a new layout. Activating it here and then handling
    // the queued events makes the positions final before they are compared.
    void settle() {
        page.layout()->activate();
        QCoreApplication::processEvents();
    }
    QWidget page;
    // Both pointers are owned by the page as its children and go with it; nothing here deletes
    // them.
    OfflineBanner* banner = nullptr;
    QWidget* content = nullptr;
};

TEST_F(OfflineBannerTest, LimitedAndOfflineShowTheBannerAndOnlineLeavesNoGap) {
    ConnectivityState state = ConnectivityState::online;
    // Replaces the monitor with a local variable. Changing the variable alone does not tell the
    // banner, which is why each change is followed by refresh().
    banner->setStateSource([&] { return state; });
    page.show();
    settle();
    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(content->y(), 0);

    // Both states go through the same checks, since the banner makes no difference between limited
    // and offline.
    for (ConnectivityState s : {ConnectivityState::limited, ConnectivityState::offline}) {
        state = s;
        banner->refresh();
        settle();
        EXPECT_TRUE(banner->isVisible());
        EXPECT_GT(banner->height(), 0);
        EXPECT_EQ(content->y(), banner->height());
        EXPECT_EQ(banner->width(), page.width()) << "full width";
        EXPECT_EQ(banner->label()->text(), "Offline mode: changes are saved and will sync when you are back online");
        EXPECT_TRUE(banner->findChildren<QPushButton*>().isEmpty()) << "no action buttons";
    }
    // The loop has ended on offline, so the banner is still visible and can be grabbed. The pixel
    // is taken near a corner, where the background fill is expected and not the text.
    const QImage shot = banner->grab().toImage();
    EXPECT_EQ(shot.pixelColor(shot.width() - 3, 3), QColor(0xEF, 0x6C, 0x00));

    state = ConnectivityState::online;
    banner->refresh();
    settle();
    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(content->y(), 0) << "no empty gap is left";
}

TEST_F(OfflineBannerTest, FollowsTheConnectivityMonitor) {
    ConnectivityMonitor::Deps deps;
    // An empty list of interfaces settles the result as offline by itself, so no host name or
    // backend is needed for this test.
    deps.interfaces = [] { return QList<InterfaceKind>{}; };
    ConnectivityMonitor monitor(deps);
    // Has to come before the banner is built, because the banner looks for the process-wide
    // monitor.
    ConnectivityMonitor::setInstance(&monitor);
    QWidget host;
    OfflineBanner* watching = bannerIn(host);
    EXPECT_FALSE(watching->isVisible());
    // The banner gets no refresh() here: it has to hear of the new state from the monitor.
    QCoro::waitFor(monitor.evaluate({}));
    EXPECT_TRUE(watching->isVisible()) << "no network interface: offline";
    // The monitor is a local, so the process-wide pointer is cleared before it goes out of scope
    // and later tests find no dangling instance.
    ConnectivityMonitor::setInstance(nullptr);
}

// A backend that cannot be reached because of its address says so under the banner's text;
// an outage without a known cause shows the banner alone.
TEST_F(OfflineBannerTest, NamesTheCauseTheMonitorFoundAndDropsItWithTheBanner) {
    // Supplies a port on this machine that refuses connections, which makes the failure quick and
    // independent of the network. It is kept for as long as the address is in use.
    const test::RefusingLoopbackPort closed;
    const QString address = QStringLiteral("http://127.0.0.1:%1").arg(closed.port());
    QString base = address;
    ConnectivityMonitor::Deps deps;
    // Wi-Fi is present and every name resolves, so the backend's address is the one thing left
    // that can fail, and the banner has to name it.
    deps.interfaces = [] { return QList<InterfaceKind>{InterfaceKind::wifi}; };
    deps.resolve = [](QString) -> QCoro::Task<bool> { co_return true; };
    // Reads the base address at each call, so one monitor can go through all cases by assigning
    // the variable.
    deps.restBaseUrl = [&] { return base + "/rest/v1"; };
    deps.reloadConfig = [] { return false; };
    // The .invalid domain is reserved and never exists, but the faked resolve answers for it, so
    // no real lookup takes place.
    deps.hosts = {"a.invalid"};
    ConnectivityMonitor monitor(deps);
    ConnectivityMonitor::setInstance(&monitor);
    QWidget host;
    OfflineBanner* watching = bannerIn(host);

    const struct {
        const char* name;
        QString base;
        QStringList says;
    } cases[] = {
        {"closed port", address, {"SUPABASE_URL", address}},
        {"ftp address", "ftp://127.0.0.1:21", {"SUPABASE_URL", "http://", "ftp://127.0.0.1:21"}},
    };
    for (const auto& c : cases) {
        // Set before evaluate(), which fetches the address through restBaseUrl while it runs.
        base = c.base;
        QCoro::waitFor(monitor.evaluate({InterfaceKind::wifi}));
        EXPECT_TRUE(watching->isVisible()) << c.name;
        EXPECT_EQ(watching->label()->text(), translate("common.offline_mode")) << c.name;
        EXPECT_TRUE(watching->detail()->isVisible()) << c.name;
        for (const QString& part : c.says)
            EXPECT_TRUE(watching->detail()->text().contains(part))
                << c.name << ": " << watching->detail()->text().toStdString();
    }
    // From here on the banner runs on the sources set below, so the monitor can no longer affect
    // what is checked.
    ConnectivityMonitor::setInstance(nullptr);

    ConnectivityState state = ConnectivityState::limited;
    // The checks after the two setters run without a refresh() in between, so they rely on the
    // banner re-reading its sources by itself.
    watching->setStateSource([&] { return state; });
    watching->setProblemSource([] { return std::optional<BackendFault>(); });
    EXPECT_TRUE(watching->isVisible());
    EXPECT_FALSE(watching->detail()->isVisible()) << "no cause known";
    BackendFault key;
    key.kind = BackendFaultKind::keyRejected;
    // This source goes on reporting a fault even when the state turns online. The empty text
    // checked at the end therefore follows from the state, not from the cause having gone.
    watching->setProblemSource([&] { return std::optional<BackendFault>(key); });
    state = ConnectivityState::online;
    watching->refresh();
    EXPECT_FALSE(watching->isVisible());
    EXPECT_TRUE(watching->detail()->text().isEmpty()) << "online: nothing left behind for the next outage";
}

// ---------------------------------------------------------------------------
// Stuck records: provider, banner, marker

class StuckWidgetsTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db = std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path() + "/local"});
        provider = std::make_unique<StuckRecordsProvider>();
        // The provider gets its database and its user directly, so no sign-in and no backend are
        // involved. The user is read from the fixture at each call, which lets a test sign out by
        // resetting the member.
        provider->setDatabaseForTest(db.get());
        provider->setUserSourceForTest([this] { return user; });
    }
    // The handlers are process-wide and capture a test's locals by reference, so they are cleared
    // before the next test can reach them.
    void TearDown() override { setStuckRecordTapHandlersForTest({}); }
    // Queues an operation that has used up its attempts: a retry count of 10 makes it stuck. An
    // empty error is stored as NULL, so the record then has no error text, not an empty one.
    void stuckOp(const QString& table, const QString& id, const QString& op, const QString& error = {}) {
        db->executeBlocking("INSERT INTO sync_queue (user_id, table_name, record_id, operation, payload, retry_count, "
                            "error_message, created_at) VALUES ('u1', ?, ?, ?, '{}', 10, ?, ?)",
                            {table, id, op, error.isEmpty() ? SqlValue() : SqlValue(error), nowUtcIso()});
    }
    // The stuck file is reported under its parent, so the table and id given here are those of the
    // record it belongs to, and the record counts without any row in sync_queue.
    void stuckFile(const QString& table, const QString& id) {
        db->executeBlocking("INSERT INTO file_upload_queue (user_id, bucket_name, file_path_local, file_path_remote, "
                            "content_type, parent_table, parent_id, parent_column, status, retry_count, created_at) "
                            "VALUES ('u1', 'b', '/tmp/a', 'a', 'image/jpeg', ?, ?, 'images', 'failed', 10, ?)",
                            {table, id, nowUtcIso()});
    }
    // The id doubles as the invoice number, so no two invoices made here share a number. Whatever
    // is found to be a duplicate is found through the job.
    void invoice(const QString& id, const QString& job, const QString& status = "draft",
                 const QString& notes = QString()) {
        db->executeBlocking("INSERT INTO invoices (id, user_id, invoice_no, invoice_date, due_date, document_type, "
                            "job_id, status, internal_notes, created_at) VALUES (?, 'u1', ?, '2026-01-01', "
                            "'2026-01-01', 'invoice', ?, ?, ?, ?)",
                            {id, id, job, status, notes.isEmpty() ? SqlValue() : SqlValue(notes), nowUtcIso()});
    }
    void refresh() { QCoro::waitFor(provider->refresh()); }

    // As in the indicator's fixture, the order matters: the provider is destroyed before the
    // database it reads, and the directory last.
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<StuckRecordsProvider> provider;
    // Matches the user id written into every row above. An empty optional means signed out.
    std::optional<QString> user = QStringLiteral("u1");
};

TEST_F(StuckWidgetsTest, BannerCountsTheRecordsAndLeadsToTheOldestOnesList) {
    QWidget host;
    auto* v = new QVBoxLayout(&host);
    auto* banner = new StuckRecordBanner(&host, provider.get());
    v->addWidget(banner);
    QStringList went;
    banner->setNavigate([&](QString r) { went << r; });
    host.show();
    refresh();
    EXPECT_FALSE(banner->isVisible()) << "nothing stuck: nothing shown";

    // One stuck operation and one stuck file on different records count as two records. The client
    // is queued first, so the button has to lead to the clients list and not to the vehicles.
    stuckOp("clients", "c1", "UPDATE");
    stuckFile("vehicles", "v1");
    refresh();
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->label()->text(), "2 records could not be synced");
    // The click below needs a visible button, so the test stops here if there is none.
    ASSERT_TRUE(banner->actionButton()->isVisible());
    EXPECT_EQ(banner->actionButton()->text(), "Show");
    QTest::mouseClick(banner->actionButton(), Qt::LeftButton);
    EXPECT_EQ(went, QStringList{"/clients"});
    const QImage shot = banner->grab().toImage();
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(0xC6, 0x28, 0x28));

    // The stuck rows stay in the database; only the user is gone, and that alone has to hide the
    // banner.
    user.reset();
    refresh();
    EXPECT_FALSE(banner->isVisible()) << "signed out: nothing shown";
}

TEST_F(StuckWidgetsTest, BannerWithoutARouteHasNoButton) {
    QWidget host;
    auto* v = new QVBoxLayout(&host);
    auto* banner = new StuckRecordBanner(&host, provider.get());
    v->addWidget(banner);
    host.show();
    // Payments have no list of their own to open. The banner still reports the record but offers
    // no button, since it would lead nowhere. One record also checks the singular wording.
    stuckOp("job_payments", "p1", "INSERT");
    refresh();
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->label()->text(), "1 record could not be synced");
    EXPECT_FALSE(banner->actionButton()->isVisible());
}

TEST_F(StuckWidgetsTest, ProviderFollowsQueueChangesOnItsOwn) {
    // After start() the test never calls refresh(), so each change in the list has to come from
    // the provider watching the queue. The re-read is asynchronous, hence the waiting.
    provider->start();
    ASSERT_TRUE(waitUntil([&] { return provider->records().empty(); }));
    stuckOp("clients", "c1", "DELETE");
    EXPECT_TRUE(waitUntil([&] { return provider->records().size() == 1u; })) << "a queue change re-reads the list";
    // Removing a row has to be noticed just like adding one, or a record would stay marked after
    // its operation has gone.
    db->executeBlocking("DELETE FROM sync_queue WHERE record_id = 'c1'");
    EXPECT_TRUE(waitUntil([&] { return provider->records().empty(); }));
}

// Each group removes one reason for a false match. Job1 has three invoices, but i3 is cancelled,
// leaving i1 and i2. In job2 the __pos__ note takes i5 out, so i4 is alone. I6 and i7 both have an
// empty job, which does not count as sharing one.
TEST_F(StuckWidgetsTest, DuplicateInvoicesAreLiveNotCancelledInvoicesSharingAJob) {
    invoice("i1", "job1");
    invoice("i2", "job1");
    invoice("i3", "job1", "Cancelled");
    invoice("i4", "job2");
    invoice("i5", "job2", "draft", "__pos__");
    invoice("i6", "");
    invoice("i7", "");
    refresh();
    EXPECT_EQ(provider->duplicateInvoiceIds(), (QSet<QString>{"i1", "i2"}));
}

TEST(StuckMarkerRules, TapOpensTheDuplicateChooserTheRenumberingOrTheSheet) {
    // The clash is recognised from the error text, which names both the code 23505 and invoice_no;
    // the other record has neither.
    TakiliKayit clash{"invoices", "i1", "INSERT", QStringLiteral("code: 23505 invoice_no"), 0, false};
    TakiliKayit other{"invoices", "i1", "UPDATE", QStringLiteral("code: 42501"), 0, false};
    EXPECT_EQ(stuckMarkerTapFor(std::nullopt, false), StuckMarkerTap::none);
    EXPECT_EQ(stuckMarkerTapFor(std::nullopt, true), StuckMarkerTap::duplicateChooser);
    // When a number clash and a duplicate come together the duplicate wins: choosing which invoice
    // to keep comes before giving one a new number.
    EXPECT_EQ(stuckMarkerTapFor(clash, true), StuckMarkerTap::duplicateChooser);
    EXPECT_EQ(stuckMarkerTapFor(clash, false), StuckMarkerTap::renumber);
    // Any other error goes to the sheet whether or not the invoice is a duplicate, so the stuck
    // operation is not hidden behind the chooser.
    EXPECT_EQ(stuckMarkerTapFor(other, true), StuckMarkerTap::stuckSheet);
    EXPECT_EQ(stuckMarkerTapFor(other, false), StuckMarkerTap::stuckSheet);
}

TEST_F(StuckWidgetsTest, MarkerDimsAStuckTileTurnsItsControlsOffAndTakesTheTap) {
    stuckOp("clients", "c1", "UPDATE", "code: 42501 denied");
    invoice("i1", "job1");
    invoice("i2", "job1");
    refresh();
    std::vector<QString> opened;
    // The handlers write down what would have opened, with the record's key. One list for all
    // three keeps the order of the taps as well as their targets.
    StuckRecordTapHandlers h;
    h.openStuckSheet = [&](QWidget*, TakiliKayit k) { opened.push_back("sheet " + k.key()); };
    h.openDuplicateChooser = [&](QWidget*, QString id) { opened.push_back("duplicates " + id); };
    h.startRenumber = [&](QWidget*, TakiliKayit k) { opened.push_back("renumber " + k.key()); };
    setStuckRecordTapHandlersForTest(h);

    QWidget host;
    auto* v = new QVBoxLayout(&host);
    int tileTaps = 0;
    auto* tile = new QPushButton("Harper & Sons", &host);
    QObject::connect(tile, &QPushButton::clicked, [&] { ++tileTaps; });
    // The marker wraps an existing widget and is told which record it stands for. The refresh
    // above has already run, so it has to take its state from the provider when it is built and
    // not wait for the next change.
    auto* marker = new StuckRecordMarker("clients", "c1", tile, &host, provider.get());
    // C2 has nothing stuck and serves as the counterpart: its marker must leave the tile untouched
    // and its tap must add nothing to the list.
    auto* plainTile = new QPushButton("Mia", &host);
    auto* plain = new StuckRecordMarker("clients", "c2", plainTile, &host, provider.get());
    auto* dupTile = new QLabel("Invoice i2", &host);
    auto* dup = new StuckRecordMarker("invoices", "i2", dupTile, &host, provider.get());
    v->addWidget(marker);
    v->addWidget(plain);
    v->addWidget(dup);
    host.resize(400, 300);
    host.show();

    ASSERT_TRUE(marker->marked());
    // The cast gives null when there is no effect or one of another kind, and the ASSERT stops the
    // test before the opacity is read through it.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(tile->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.45);
    EXPECT_FALSE(tile->isEnabled());
    // One click goes to the tile itself and one to the marker around it. Together they may leave
    // just one sheet entry in the list and no click on the tile.
    QTest::mouseClick(tile, Qt::LeftButton);
    QTest::mouseClick(marker, Qt::LeftButton);
    EXPECT_EQ(tileTaps, 0) << "the tile's own control is out of reach";

    EXPECT_FALSE(plain->marked());
    EXPECT_EQ(plainTile->graphicsEffect(), nullptr);
    EXPECT_TRUE(plainTile->isEnabled());
    QTest::mouseClick(plain, Qt::LeftButton);

    EXPECT_TRUE(dup->marked()) << "a duplicate invoice is marked without a stuck operation";
    QTest::mouseClick(dup, Qt::LeftButton);

    // Comparing the whole list also proves what did not happen: no renumbering, nothing for the
    // plain tile and no second entry for the stuck one.
    EXPECT_EQ(opened, (std::vector<QString>{"sheet clients/c1", "duplicates i2"}));

    db->executeBlocking("DELETE FROM sync_queue WHERE record_id = 'c1'");
    refresh();
    EXPECT_FALSE(marker->marked()) << "the tile comes back once nothing is stuck";
    // The effect has to be removed and not merely set to full opacity, so a freed tile is drawn
    // like one that was never marked.
    EXPECT_EQ(tile->graphicsEffect(), nullptr);
    EXPECT_TRUE(tile->isEnabled());
}

// ---------------------------------------------------------------------------
// Deleted-elsewhere animation

constexpr double kPi = 3.14159265358979323846;

// The geometry is a pure function of t, the fraction of the run from 0 to 1, so each phase can be
// checked at its borders without a widget or a clock.
TEST(DeletedElsewhereScene, PhasesMatchTheirTimings) {
    EXPECT_DOUBLE_EQ(deletedElsewhereGeometry(0).opacity, 0) << "nothing visible at the start";
    EXPECT_DOUBLE_EQ(deletedElsewhereGeometry(0.07).opacity, 1);
    EXPECT_DOUBLE_EQ(deletedElsewhereGeometry(0.07).barrierAlpha, 0.45);
    EXPECT_DOUBLE_EQ(deletedElsewhereGeometry(1).opacity, 0);
    EXPECT_DOUBLE_EQ(deletedElsewhereGeometry(1).barrierAlpha, 0) << "fully transparent at the end";

    // The card turns a quarter and shrinks to 80 % between 0.28 and 0.42.
    EXPECT_DOUBLE_EQ(deletedElsewhereGeometry(0.28).cardAngle, 0);
    // Halfway between the two borders. Staying clear of both ends by 0.1 shows a gradual turn and
    // not a jump, without fixing the easing curve.
    const DeletedElsewhereGeometry turning = deletedElsewhereGeometry(0.35);
    EXPECT_GT(turning.cardAngle, 0.1);
    EXPECT_LT(turning.cardAngle, kPi / 2 - 0.1);
    EXPECT_DOUBLE_EQ(deletedElsewhereGeometry(0.42).cardAngle, kPi / 2);
    EXPECT_DOUBLE_EQ(deletedElsewhereGeometry(0.42).cardScale, 0.8);
    // It drops 168 px between 0.44 and 0.62, below the 172 px clip.
    EXPECT_DOUBLE_EQ(deletedElsewhereGeometry(0.44).cardTop, 66);
    // At 0.5 a third of the fall's time has passed. Cubed, that is about 0.037 of the way, or 6
    // px, far below the limit of 33.6 px; a steady fall would already have covered 56 px.
    EXPECT_LT(deletedElsewhereGeometry(0.5).cardTop, 66 + 168 * 0.2) << "cubic-in starts slowly";
    EXPECT_DOUBLE_EQ(deletedElsewhereGeometry(0.62).cardTop, 234);
    // The top edge of the shrunk card lies at 234 - 17.6 = 216.4, so no part of it can show above
    // the clip.
    EXPECT_GT(deletedElsewhereGeometry(0.62).cardTop - 22 * 0.8, 172) << "the shrunk card is below the clip";

    // The lid overshoots while opening, is open by 0.22 and shut by 0.71.
    double widest = 0;
    // Opening turns the lid to negative angles, so the minimum is the widest point. Sampling in
    // small steps finds the overshoot without knowing where its peak lies.
    for (double t = 0.08; t <= 0.22; t += 0.005) widest = std::min(widest, deletedElsewhereGeometry(t).lidAngle);
    EXPECT_LT(widest, -1.48) << "back-out overshoots";
    // After the overshoot the lid settles at -1.48. A small tolerance is used because the easing
    // formula need not land exactly on its end value.
    EXPECT_NEAR(deletedElsewhereGeometry(0.22).lidAngle, -1.48, 1e-9);
    EXPECT_NEAR(deletedElsewhereGeometry(0.71).lidAngle, 0, 1e-9);
    EXPECT_LT(deletedElsewhereGeometry(0.745).lidAngle, -0.1) << "a small rebound after shutting";

    // The pulse is a factor from the phases and the geometry turns it into a width: a pulse of 1
    // makes the bin 5 % wider.
    const DeletedElsewherePhases p = deletedElsewherePhases(0.54);
    EXPECT_NEAR(p.pulse, 1, 1e-9) << "the bin is widest halfway through the fall";
    EXPECT_NEAR(deletedElsewhereGeometry(0.54).binScaleX, 1.05, 1e-9);
    EXPECT_DOUBLE_EQ(deletedElsewherePhases(0.9).wobble, 0);
}

TEST(DeletedElsewhereScene, ALongNameIsScaledIntoTheCard) {
    QImage img(300, 330, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    {
        // The painter lives in its own block so that painting has ended before the pixels are
        // read. At t = 0.1 the scene is fully faded in and the card has not begun to turn.
        QPainter p(&img);
        paintDeletedElsewhere(p, img.size(),
                              QStringLiteral("Harper & Sons Locksmiths and Emergency Key Cutting Services of "
                                             "Greater Manchester Limited"),
                              0.1, false);
    }
    // A pixel in the corner, away from bin and card, gives the colour of the plain background that
    // all others are compared with.
    const QRgb barrier = img.pixel(5, 5);
    int outside = 0;
    int inside = 0;
    // Looks at a band of rows across the card's height. Columns 49 to 251 belong to the card, and
    // any differing pixel to the left or right of them is something that spilled out.
    for (int y = 40; y < 84; ++y) {
        for (int x = 0; x < 300; ++x) {
            const bool card = x >= 49 && x <= 251;
            if (img.pixel(x, y) != barrier) (card ? inside : outside) += 1;
        }
    }
    EXPECT_EQ(outside, 0) << "nothing of the name spills out of the card";
    // Without this the test would also pass on an empty picture, where nothing can spill.
    EXPECT_GT(inside, 0);
}

class DeletedOverlayTest : public ::testing::Test {
public:
    // The reduced-motion source is process-wide, so the override is taken back and the next test
    // decides for itself.
    void TearDown() override { Motion::setReducedSource({}); }
};

TEST_F(DeletedOverlayTest, RunCallsReachedAtItsMarkAndCloseAtTheEndOnce) {
    // Fixes the setting so that the result does not depend on the machine's own animation
    // preference.
    Motion::setReducedSource([] { return false; });
    QWidget window;
    window.resize(800, 600);
    int reached = 0;
    int closed = 0;
    auto* overlay = new OverlayNoticeCard(
        "Job 1042", &window, [&] { ++reached; }, [&] { ++closed; });
    window.show();
    EXPECT_EQ(overlay->geometry(), window.rect()) << "covers the whole window";
    overlay->start();
    overlay->animation()->pause();  // the test drives the clock
    // 2000 of 2400 ms is 0.833, just short of the mark at 0.84, which falls at 0.84 * 2400 = 2016
    // ms.
    overlay->animation()->setCurrentTime(2000);
    EXPECT_NEAR(overlay->t(), 2000.0 / 2400, 1e-9);
    EXPECT_EQ(reached, 0);
    overlay->animation()->setCurrentTime(2016);  // t = 0.84
    EXPECT_EQ(reached, 1);
    overlay->animation()->setCurrentTime(2300);
    EXPECT_EQ(reached, 1) << "at most once";
    EXPECT_EQ(closed, 0);
    overlay->animation()->setCurrentTime(2400);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(reached, 1);
    window.resize(900, 700);
    // The overlay is still read after it has reported its end, so closing must not delete it on
    // the spot.
    EXPECT_EQ(overlay->geometry(), window.rect()) << "follows the window's size";
}

TEST_F(DeletedOverlayTest, ADrivenClockPlaysTheWholeRunOnce) {
    Motion::setReducedSource([] { return false; });
    // Drives the animations in this test by hand, so the run of 2400 ms needs no real waiting and
    // the overlay's own animation is left to play by itself.
    test::AnimClock clock;
    QWidget window;
    window.resize(640, 480);
    int reached = 0;
    int closed = 0;
    double tAtReach = 0;
    OverlayNoticeCard* overlay = nullptr;
    // The pointer is declared first and assigned here because the callback reads the overlay's t()
    // through it. By the time the callback runs, the assignment is done.
    overlay = new OverlayNoticeCard(
        "Job 1042", &window,
        [&] {
            ++reached;
            tAtReach = overlay->t();
        },
        [&] { ++closed; });
    window.show();
    overlay->start();
    clock.advance(1200);
    EXPECT_NEAR(overlay->t(), 0.5, 0.01);
    EXPECT_EQ(reached, 0);
    // 2100 ms in total, or t = 0.875. The callback must nevertheless see a t between 0.84 and
    // 0.85, so the clock has to move in small steps; a single jump of 900 ms would report 0.875.
    clock.advance(900);
    EXPECT_EQ(reached, 1);
    EXPECT_GE(tAtReach, 0.84);
    EXPECT_LT(tAtReach, 0.85);
    EXPECT_EQ(closed, 0);
    // Goes to 2500 ms, past the end of the run, so the last frame is certain to have been played.
    clock.advance(400);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(reached, 1);
    clock.advance(400);
    EXPECT_EQ(closed, 1) << "the run is not repeated";
}

TEST_F(DeletedOverlayTest, ReducedMotionHoldsTheStillFrameThenCallsBoth) {
    Motion::setReducedSource([] { return true; });
    QWidget window;
    int reached = 0;
    int closed = 0;
    auto* overlay = new OverlayNoticeCard(
        "Job 1042", &window, [&] { ++reached; }, [&] { ++closed; });
    window.show();
    overlay->start();
    // With reduced motion one fixed frame stands in for the whole run, and the main animation must
    // not be started at all.
    EXPECT_DOUBLE_EQ(overlay->t(), 0.2);
    EXPECT_NE(overlay->animation()->state(), QAbstractAnimation::Running);
    // The hold is an animation with its own clock. Pausing it lets the test step to 899 ms, where
    // neither callback has run, and to 900 ms, where both have.
    overlay->stillHold()->pause();
    overlay->stillHold()->setCurrentTime(899);
    EXPECT_EQ(reached + closed, 0);
    overlay->stillHold()->setCurrentTime(900);
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(closed, 1);
}

// ---------------------------------------------------------------------------
// Details sheet

class StuckSheetTest : public test::UiFixture {
public:
    // Closes a sheet the test left open and plays its closing animation while window and clock
    // still exist; the base class takes its own parts down only after that.
    void TearDown() override {
        if (BottomSheet* sheet = topSheet(window.get())) sheet->closeWithoutValue();
        clock->advance(600);
        UiFixture::TearDown();
    }
    // The sheet's header texts and its action titles, in order.
    std::pair<QStringList, QStringList> open(const TakiliKayit& k) {
        // Opens the sheet for the record and moves the clock past its opening. Labels are sorted
        // by object name: those called actionTitle are the actions, the rest count as header text.
        showStuckRecordSheet(window.get(), k);
        clock->advance(700);
        std::pair<QStringList, QStringList> out;
        BottomSheet* sheet = topSheet(window.get());
        // Without a sheet both lists stay empty, so the caller's expectations fail with a readable
        // difference instead of a crash on a null pointer.
        if (!sheet) return out;
        for (QLabel* l : sheet->findChildren<QLabel*>()) {
            if (l->text().isEmpty()) continue;
            (l->objectName() == QLatin1String("actionTitle") ? out.second : out.first) << l->text();
        }
        return out;
    }
};

TEST_F(StuckSheetTest, UnknownReasonOffersTheTechnicalDetailsBetweenRetryAndTheRepair) {
    const auto [header, actions] =
        open(TakiliKayit{"jobs", "j1", "INSERT", QStringLiteral("code: 22P02 invalid uuid"), 0, false});
    EXPECT_TRUE(header.contains("Record not synced"));
    EXPECT_TRUE(header.contains("The server refused this change several times."));
    // Compares the full list, so an extra, missing or reordered action fails too. For a record the
    // server never took, the repair is to delete the local copy.
    EXPECT_EQ(actions, (QStringList{"Retry", "Technical details", "Delete local copy"}));
}

TEST_F(StuckSheetTest, KnownReasonsAndFilesHaveNoTechnicalDetails) {
    const auto [header, actions] =
        open(TakiliKayit{"clients", "c1", "UPDATE", QStringLiteral("code: 42501 denied"), 0, false});
    EXPECT_TRUE(header.contains("Change not synced"));
    // The repair depends on the operation: a refused update can fall back on the server's version,
    // while a refused delete can be cancelled.
    EXPECT_EQ(actions, (QStringList{"Retry", "Use the server's version"}));
    topSheet(window.get())->closeWithoutValue();
    // Lets the closing animation finish, so the next topSheet() finds the new sheet and not the
    // one on its way out.
    clock->advance(600);

    // The 2 is the number of files and ends up in the sheet's sentence. There is no error text for
    // files, so the technical details are left out here as well.
    const auto [fileHeader, fileActions] = open(TakiliKayit{"vehicles", "v1", "FILE", std::nullopt, 2, false});
    EXPECT_TRUE(fileHeader.contains("Files not uploaded"));
    EXPECT_TRUE(fileHeader.contains("2 files could not be uploaded after several attempts."));
    EXPECT_EQ(fileActions, (QStringList{"Retry", "Delete local copy"}));
    topSheet(window.get())->closeWithoutValue();
    clock->advance(600);

    const auto [delHeader, delActions] = open(TakiliKayit{"todos", "t1", "DELETE", std::nullopt, 0, false});
    EXPECT_TRUE(delHeader.contains("Delete not synced"));
    EXPECT_EQ(delActions, (QStringList{"Retry", "Cancel the delete"})) << "no error text: nothing to copy";
}

TEST_F(StuckSheetTest, CopyingTheDetailsFillsTheClipboardAndSaysSo) {
    // Calls the copy action directly, without opening a sheet, so this checks the clipboard and
    // the toast independently of the menu that leads there.
    copyTechnicalDetails(window.get(), QStringLiteral("code: 22P02 invalid uuid"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "code: 22P02 invalid uuid");
    // Checks only that a toast is up, so its wording can change without touching this test.
    ASSERT_NE(currentToastEntry(), nullptr);
}

}  // namespace
}  // namespace qw
