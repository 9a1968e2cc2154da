// The home screen's loads and what its sections show: reloads after bursts of writes, results
// of closed screens and of older loads dropped, masking, quick actions and alerts.
#include "features/dashboard/dashboard_cards.h"
#include "features/dashboard/dashboard_dock.h"
#include "features/dashboard/dashboard_screen.h"
#include "features/dashboard/dashboard_view.h"
#include "features/dashboard/quick_stats.h"
#include "features/dashboard/quick_stats_grid.h"

#include "core/async.h"
#include "core/money.h"
#include "core/translations.h"
#include "support/await_task.h"
#include "support/mouse_drag.h"
#include "support/wait_until.h"
#include "ui/display/dashboard_pieces.h"
#include "ui/haptics.h"
#include "ui/overlay_host.h"
#include "ui/sheets/dock_drop_target.h"
#include "ui/tappable_surface.h"
#include "ui/toast.h"
#include "ui/toast_card.h"
#include "ui/ui_test_support.h"

#include <QCoroTimer>
#include <QDrag>
#include <QMimeData>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QSpontaneKeyEvent>
#include <QTemporaryDir>
#include <QThread>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <stdexcept>

namespace qw {
namespace {

// Only the revenue is set, so its value tells which load the shown figures came from.
DashboardData withRevenue(double revenue) {
    DashboardData d;
    d.monthRevenue = revenue;
    return d;
}

class DashboardScreenTest : public ::testing::Test {
protected:
    // Toasts need the window's overlay layer.
    void SetUp() override {
        // The settings live in the fixture and not in a screen, so a second screen in the same
        // test reads what the first one saved.
        prefs = std::make_unique<QSettings>(prefsDir.filePath("prefs.ini"), QSettings::IniFormat);
        window.resize(1200, 800);
        // The overlay root is shared by the whole process. The earlier one is remembered here and
        // put back in TearDown, so no later test finds a root belonging to a destroyed window.
        previousRoot = OverlayHost::root();
        OverlayHost::setRoot(OverlayHost::install(&window));
    }
    void TearDown() override {
        // The toast goes first, while the overlay of this window is still the root.
        dismissToast();
        OverlayHost::setRoot(previousRoot);
    }
    // A screen whose loads answer after `delays` (ms, in start order) with revenue 1, 2, 3 ...
    std::unique_ptr<DashboardScreen> make(QList<int> delays = {0}) {
        delays_ = std::move(delays);
        DashboardScreen::Deps deps;
        // The lambda is itself a coroutine, and its captured `this` is read again after the sleep.
        // Both the closure and the fixture must therefore outlive a delayed load, which is why
        // tests with delays wait for `answered` before they let go of the screen.
        deps.load = [this]() -> QCoro::Task<DashboardData> {
            // The number is kept in a local because another load may raise `loads` during the
            // sleep; reading the member afterwards would give an older load the newer load's
            // revenue.
            const int n = ++loads;
            // Loads beyond the end of the list answer without a delay.
            const int delay = delays_.value(n - 1, 0);
            if (delay > 0) co_await QCoro::sleepFor(std::chrono::milliseconds(delay));
            // Counted before the throw, so a failed load counts as answered too.
            ++answered;
            // 0 means no load fails. With failFrom 2 the first load succeeds and each one after it
            // throws.
            if (failFrom && n >= failFrom) throw std::runtime_error("read failed");
            if (figures) co_return *figures;
            co_return withRevenue(n);
        };
        // Time for the screen's reload delay passes only through timers.advance(), which lets
        // tests check it to the millisecond.
        deps.timers = &timers;
        // Database watching is off; tests report writes themselves through onTablesChanged().
        deps.watchDatabase = false;
        deps.displayName = [] { return QStringLiteral("Sam"); };
        deps.moduleEnabled = [this](const QString& module) { return !switchedOff.contains(module); };
        deps.offerTourFlow = [](QWidget*) {};
        deps.go = [this](const QString& location) { went << location; };
        deps.preferences = [this] { return prefs.get(); };
        // Handed over as a function, so a test can change or clear the user after the screen was
        // built.
        deps.userId = [this] { return userId; };
        deps.openSearch = [this] { ++searches; };
        return std::make_unique<DashboardScreen>(deps);
    }
    QWidget window;
    QPointer<OverlayHost> previousRoot;
    ManualTimerSource timers;
    QList<int> delays_;
    int loads = 0;
    int answered = 0;
    int failFrom = 0;
    QTemporaryDir prefsDir;
    std::unique_ptr<QSettings> prefs;
    std::optional<QString> userId = QStringLiteral("u1");
    QSet<QString> switchedOff;
    QStringList went;
    int searches = 0;
    std::optional<DashboardData> figures;  // every load's answer when set
};

TEST_F(DashboardScreenTest, ABurstOfWritesReloadsOnceHalfASecondAfterTheLast) {
    auto screen = make();
    // The first load has already started when the constructor returns; the reload under test is
    // the second.
    ASSERT_EQ(loads, 1);
    // Ten writes 30 ms apart put the last one at 270 ms. Each write starts the wait afresh, so the
    // reload is due at 770 ms: nothing yet at 769, one load at 770.
    for (int i = 0; i < 10; ++i) {
        if (i > 0) timers.advance(std::chrono::milliseconds(30));
        screen->onTablesChanged({QStringLiteral("jobs")});
    }
    screen->onTablesChanged({QStringLiteral("settings_cache")});  // not a table it reads
    timers.advance(std::chrono::milliseconds(499));
    EXPECT_EQ(loads, 1);
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(loads, 2);
    ASSERT_TRUE(test::waitUntil([&] { return screen->data() && screen->data()->monthRevenue == 2; }));
    // Five more seconds show that the wait runs out once and does not repeat.
    timers.advance(std::chrono::seconds(5));
    EXPECT_EQ(loads, 2);
}

TEST_F(DashboardScreenTest, TheHeadersButtonsOpenSettingsSearchAndReload) {
    const struct {
        const char* button;
        QStringList went;
        int searches;
        int loads;
    } cases[] = {
        {"dashboardSettings", {"/settings"}, 0, 1},
        {"dashboardSearch", {}, 1, 1},
        {"dashboardRefresh", {}, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        went.clear();
        searches = 0;
        // Reset before make(), as building the screen counts one load: the settings and search
        // buttons leave it at 1, refresh brings it to 2.
        loads = 0;
        auto screen = make();
        screen->setParent(&window);
        window.show();
        auto* button = screen->findChild<QWidget*>(c.button);
        ASSERT_TRUE(button);
        test::mouseClick(button);
        EXPECT_EQ(went, c.went);
        EXPECT_EQ(searches, c.searches);
        EXPECT_EQ(loads, c.loads);
        // Taken off the window again, so the unique_ptr is the screen's only owner when it deletes
        // it.
        screen->setParent(nullptr);
    }
}

TEST_F(DashboardScreenTest, PullingTheListDownFromItsTopLoadsAgain) {
    auto screen = make();
    screen->setParent(&window);
    screen->resize(1200, 800);
    window.show();
    // The first load must be over, so the pull is seen to start a second one and does not meet one
    // still running.
    ASSERT_TRUE(test::waitUntil([&] { return screen->data().has_value(); }));
    auto* scroll = screen->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // A drag of 50 pixels downwards (y 20 to 70) with the list at its top, sent to the viewport
    // because that is the widget that receives the pointer in a scroll area.
    test::mouseDrag(scroll->viewport(), QPointF(100, 20), QPointF(100, 70));
    EXPECT_EQ(loads, 2);
    ASSERT_TRUE(test::waitUntil([&] { return screen->data() && screen->data()->monthRevenue == 2; }));
    screen->setParent(nullptr);
}

TEST_F(DashboardScreenTest, TheNewestLoadWinsAndAClosedScreenKeepsNothing) {
    {
        // The first load answers last: its older figures must not replace the second's.
        auto screen = make({60, 5});
        // Not awaited here, so both loads are under way together: the one started by make() takes
        // 60 ms and this one 5, and the answers come in the order 2, 1.
        auto second = screen->loadData();
        ASSERT_TRUE(test::waitUntil([&] { return answered == 2; }));
        // `answered` rises before the coroutine hands over its figures. A few rounds of the event
        // loop let the screen take or drop them; without these rounds the checks below could pass
        // too early.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        ASSERT_TRUE(screen->data());
        EXPECT_EQ(screen->data()->monthRevenue, 2);
    }
    {
        // The delays are looked up by load number, so the count has to start at 0 again for the 30
        // ms to apply to this screen's first load.
        loads = answered = 0;
        auto screen = make({30});
        screen->close();
        ASSERT_TRUE(test::waitUntil([&] { return answered == 1; }));
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_FALSE(screen->data());
        // The late answer is dropped as a whole: it brings no figures, and it does not touch the
        // loading state either.
        EXPECT_TRUE(screen->loading());
        screen->onTablesChanged({QStringLiteral("jobs")});
        // One second is well past the half second after which an open screen would load again.
        timers.advance(std::chrono::seconds(1));
        EXPECT_EQ(loads, 1) << "a closed screen does not reload";
    }
}

TEST_F(DashboardScreenTest, AFailedFirstLoadShowsTheErrorAndALaterFailureKeepsTheFigures) {
    // Must be set before make(), because the first load starts while the screen is built.
    failFrom = 1;
    auto failing = make();
    ASSERT_TRUE(test::waitUntil([&] { return !failing->loading(); }));
    // The error is held as a translation key, not as translated text.
    EXPECT_EQ(failing->loadError(), QStringLiteral("dashboard.load_error"));
    EXPECT_FALSE(failing->data());

    // With the count back at 0, failFrom 2 lets this screen's first load through and fails its
    // second.
    loads = 0;
    failFrom = 2;
    auto screen = make();
    ASSERT_TRUE(test::waitUntil([&] { return screen->data().has_value(); }));
    // Clears the toast layer, so the toast found below can only come from the reload.
    dismissToast();
    test::await(screen->loadData());
    EXPECT_EQ(loads, 2);
    ASSERT_TRUE(screen->data());
    EXPECT_EQ(screen->data()->monthRevenue, 1);
    // The error state belongs to a screen with no figures to show. Once there are some, a failure
    // is told by a toast and leaves both the figures and loadError() as they were.
    EXPECT_FALSE(screen->loadError());
    EXPECT_NE(currentToastEntry(), nullptr) << "a failed reload over shown figures tells so";
    dismissToast();

    // The same failure arriving after the screen closed tells nothing.
    loads = answered = 0;
    // failFrom is still 2: the first load answers at once with figures, the second fails after 30
    // ms.
    auto closing = make({0, 30});
    ASSERT_TRUE(test::waitUntil([&] { return closing->data().has_value(); }));
    // Started without waiting, so close() below comes before the failure does.
    detach(closing->loadData(), closing.get(), QStringLiteral("test"));
    closing->close();
    ASSERT_TRUE(test::waitUntil([&] { return answered == 2; }));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(currentToastEntry(), nullptr);
}

TEST_F(DashboardScreenTest, HiddenAmountsOutliveTheScreen) {
    bool hidden = false;
    {
        auto screen = make();
        // Compared with the state found at the start, so the test holds whichever way the default
        // is set.
        hidden = screen->amountsHidden();
        screen->toggleAmountsHidden();
        EXPECT_NE(screen->amountsHidden(), hidden);
    }
    auto again = make();
    EXPECT_NE(again->amountsHidden(), hidden);
    // The second toggle has to be stored as well: the third screen must show the starting state
    // again.
    again->toggleAmountsHidden();
    EXPECT_EQ(make()->amountsHidden(), hidden);
}

// The revenue card: the share bars fill to their part of the month's revenue, the divider
// stands 16 under them and 12 over the tiles, and potential revenue adds a full-width tile.
TEST_F(DashboardScreenTest, TheRevenueCardSplitsTheMonthAndSetsItsTilesApart) {
    DashboardData d;
    // The bars are shares of the month's revenue: cash 100 / 400 = 0.25 and digital 300 / 400 =
    // 0.75.
    d.monthRevenue = 400;
    d.cashRevenue = 100;
    d.digitalRevenue = 300;
    d.receivables = 50;
    d.clientCount = 7;
    d.potentialRevenue = 25;
    figures = d;
    auto screen = make();
    // The figures are wanted unmasked here, whatever state the screen opens in.
    if (screen->amountsHidden()) screen->toggleAmountsHidden();
    screen->setParent(&window);
    screen->resize(1200, 800);
    window.show();
    // The card is waited for by name, since it appears only once the loaded figures have been laid
    // out as sections.
    ASSERT_TRUE(test::waitUntil([&] { return screen->findChild<QWidget*>("dashboardRevenueBreakdown"); }));
    auto* card = screen->findChild<QWidget*>("dashboardRevenueBreakdown");
    QCoreApplication::processEvents();
    const QList<ShareBarRow*> bars = card->findChildren<ShareBarRow*>();
    ASSERT_EQ(bars.size(), 2);
    EXPECT_DOUBLE_EQ(bars[0]->bar()->fill(), 0.25);
    EXPECT_DOUBLE_EQ(bars[1]->bar()->fill(), 0.75);
    auto* divider = card->findChild<QWidget*>("revenueDivider");
    ASSERT_TRUE(divider);
    const QList<StatChip*> chips = card->findChildren<StatChip*>();
    ASSERT_EQ(chips.size(), 3);
    // Positions are mapped to the card before they are compared: y() alone is relative to each
    // widget's own parent, and these need not share one.
    const auto top = [&](QWidget* w) { return w->mapTo(card, QPoint(0, 0)).y(); };
    EXPECT_EQ(top(divider) - (top(bars[1]) + bars[1]->height()), 16);
    EXPECT_EQ(top(chips[0]) - (top(divider) + divider->height()), 12);
    EXPECT_NEAR(chips[0]->width(), chips[1]->width(), 1) << "equal shares of the row";
    auto* potential = card->findChild<StatChip*>("potentialRevenue");
    ASSERT_TRUE(potential);
    EXPECT_TRUE(potential->fullWidth());
    // A full-width tile also covers the gap between the two above it, so it must be wider than
    // both of them together.
    EXPECT_GT(potential->width(), chips[0]->width() + chips[1]->width());
}

// The dock: saved entries for the signed-in user, menu entries dropped in, moved and taken out.
class DashboardDockTest : public DashboardScreenTest {
protected:
    // Extends the base fixture with hooks for motion, haptics and drags. These are static and
    // outlive a test, so whatever is set here or in a test body has to be undone in TearDown.
    void SetUp() override {
        DashboardScreenTest::SetUp();
        // Motion asks through the lambda, so a test may still switch `reduced` before it opens the
        // screen.
        Motion::setReducedSource([this] { return reduced; });
        Haptics::setSink([this](Haptics::Kind) { ++haptics; });
    }
    void TearDown() override {
        // The hooks capture the fixture or locals of a test. Left in place, they would be called
        // after those are gone.
        DashboardDockContent::setDragRunnerForTest({});
        Haptics::setSink({});
        Motion::setReducedSource({});
        if (screen) screen->setParent(nullptr);
        // The screen is destroyed before the base TearDown gives the overlay root back.
        screen.reset();
        DashboardScreenTest::TearDown();
    }
    DashboardScreen* open() {
        if (screen) screen->setParent(nullptr);
        // make() runs before the old screen is destroyed, so the new one reads the settings as
        // saved so far. Opening again therefore shows what was really stored, not what the old
        // screen held in memory.
        screen = make();
        screen->setParent(&window);
        screen->resize(1200, 800);
        screen->show();
        window.show();
        clock.settle();
        return screen.get();
    }
    // The default key belongs to u1, the user the fixture starts with; it does not follow later
    // changes of userId.
    QStringList saved(const QString& key = QStringLiteral("home_dock_v1_u1")) const {
        return prefs->value(key).toStringList();
    }
    QStringList shownKeys() const {
        QStringList keys;
        for (const MenuItem& item : screen->dockEntries()) keys << menuItemKeyTail(item);
        return keys;
    }
    // Two widgets stand for the two states of the dock, with entries and without. Both exist the
    // whole time and only their visibility changes.
    QWidget* bar() const { return screen->findChild<QWidget*>(QStringLiteral("ana_bar")); }
    QWidget* noBar() const { return screen->findChild<QWidget*>(QStringLiteral("ana_bar_yok")); }
    // A drag of a key over the bar's content at x (0 to 1 of its width), let go there; whether
    // the drop was taken.
    bool dropOnBar(const QString& key, std::optional<double> x) {
        // The drag events are sent straight to the editor, so no real drag and no pointer are
        // needed.
        DashboardDockEditor* editor = screen->dockEditor();
        QWidget* content = screen->dockContent();
        QMimeData mime;
        mime.setText(key);
        // The position is worked out in the content, where the entries lie, and mapped to the
        // editor, which receives the events. Using width - 1 keeps x = 1 on the last pixel inside.
        const QPoint at =
            content->mapTo(editor, QPoint(int(x.value_or(0.5) * (content->width() - 1)), content->height() / 2));
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(editor, &enter);
        // The move event is what chooses a place. With no x only the enter and the drop are sent,
        // although the point is then the middle of the bar.
        if (x) {
            QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(editor, &move);
        }
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(editor, &drop);
        clock.settle();
        return drop.isAccepted();
    }

    test::AnimClock clock;
    std::unique_ptr<DashboardScreen> screen;
    // Reduced motion is the default here, so the bar shows and hides without a fade; tests about
    // wiggling or fading switch it off before opening.
    bool reduced = true;
    int haptics = 0;
};

TEST_F(DashboardDockTest, TheBarShowsOnlyWhileTheUsersDockHasEntries) {
    const struct {
        const char* name;
        QStringList saved;
        QString key;
        QStringList shown;
    } cases[] = {
        {"nothing saved", {}, "home_dock_v1_u1", {}},
        {"saved entries, in their order", {"invoices", "clients"}, "home_dock_v1_u1", {"invoices", "clients"}},
        {"another user's dock", {"clients"}, "home_dock_v1_u2", {}},
        {"a key that names no menu entry", {"nonsense"}, "home_dock_v1_u1", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings are shared by the cases, so a dock saved by the one before must go first.
        prefs->clear();
        prefs->setValue(c.key, c.saved);
        open();
        EXPECT_EQ(shownKeys(), c.shown);
        ASSERT_TRUE(bar());
        ASSERT_TRUE(noBar());
        EXPECT_EQ(bar()->isVisible(), !c.shown.isEmpty());
        EXPECT_EQ(noBar()->isVisible(), c.shown.isEmpty());
        // The tiles follow the entries that could be resolved: the unknown key "nonsense" leaves
        // neither a tile nor an empty place.
        EXPECT_EQ(screen->dockContent()->tiles().size(), c.shown.size());
    }
}

TEST_F(DashboardDockTest, ADroppedMenuEntryJoinsTheDockAndIsKeptForTheUser) {
    prefs->setValue("home_dock_v1_u1", QStringList{"clients"});
    open();
    // Let go over the left half of the bar: it lands before the entry already there.
    ASSERT_TRUE(dropOnBar("job_records", 0.1));
    EXPECT_EQ(shownKeys(), (QStringList{"job_records", "clients"}));
    EXPECT_EQ(saved(), (QStringList{"job_records", "clients"}));
    // Dropped with no place chosen (let go as it comes over the bar), it goes after the others.
    ASSERT_TRUE(dropOnBar("invoices", std::nullopt));
    EXPECT_EQ(saved(), (QStringList{"job_records", "clients", "invoices"}));
    // One already in the dock moves to where it is let go.
    ASSERT_TRUE(dropOnBar("invoices", 0.0));
    // The entry is taken out of its old place before it is put in the new one, so the list still
    // has three entries and names invoices once.
    EXPECT_EQ(saved(), (QStringList{"invoices", "job_records", "clients"}));
    EXPECT_EQ(haptics, 3) << "one for each entry taken";

    // Opened afresh to prove that the order comes back from the settings.
    open();
    EXPECT_EQ(shownKeys(), (QStringList{"invoices", "job_records", "clients"}));
    EXPECT_TRUE(bar()->isVisible());
    // Another user starts with an empty dock.
    userId = QStringLiteral("u2");
    open();
    EXPECT_TRUE(shownKeys().isEmpty());
    // saved() still reads the key of u1, so this shows that opening the page as u2 left the first
    // user's dock alone.
    EXPECT_EQ(saved(), (QStringList{"invoices", "job_records", "clients"}));
}

TEST_F(DashboardDockTest, AMenuEntryDraggedOverThePageBringsUpTheEmptyBarToTakeIt) {
    open();
    ASSERT_FALSE(bar()->isVisible());
    QMimeData mime;
    mime.setText("todo");
    // A point on the page itself, sent to the screen and not to the dock's editor: the hidden bar
    // has to be brought up by the page.
    QDragEnterEvent enter(QPoint(600, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(screen.get(), &enter);
    EXPECT_TRUE(bar()->isVisible());
    EXPECT_TRUE(screen->dockContent()->showsPlaceholders());
    // Moving from the page onto the bar keeps it up.
    QDragLeaveEvent leave;
    // When a drag passes from the page to the bar, the page gets a leave although the drag goes
    // on. The clock is not settled between this and the drop, because the bar must outlast that
    // gap.
    QCoreApplication::sendEvent(screen.get(), &leave);
    ASSERT_TRUE(dropOnBar("todo", 0.5));
    clock.settle();
    EXPECT_EQ(saved(), QStringList{"todo"});
    EXPECT_TRUE(bar()->isVisible());

    // A drag that leaves the page again puts the empty bar away.
    screen->removeDockEntry("todo");
    QDragEnterEvent again(QPoint(600, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(screen.get(), &again);
    EXPECT_TRUE(bar()->isVisible());
    QCoreApplication::sendEvent(screen.get(), &leave);
    // The same leave with nothing following it: once the clock has settled, the empty bar is gone.
    clock.settle();
    EXPECT_FALSE(bar()->isVisible());
    // Text that is no menu entry does not bring it up.
    mime.setText("hello");
    QDragEnterEvent other(QPoint(600, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(screen.get(), &other);
    EXPECT_FALSE(other.isAccepted());
    EXPECT_FALSE(bar()->isVisible());
}

// Counts the presses and releases a widget is given.
struct PressCounter : QObject {
    // Installed as an event filter on the widget expected behind the bar.
    int presses = 0;
    int releases = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        presses += e->type() == QEvent::MouseButtonPress;
        releases += e->type() == QEvent::MouseButtonRelease;
        // False lets the event go on to the widget, so counting does not change what is being
        // counted.
        return false;
    }
};

// The bar floats over the page: the wheel over it scrolls the page, and a press in the room
// around it for its shadow reaches what lies behind; a press on the bar stays with the bar.
TEST_F(DashboardDockTest, TheWheelOverTheBarAndPressesBesideItReachThePage) {
    prefs->setValue("home_dock_v1_u1", QStringList{"clients"});
    open();
    // Low enough for the page to be taller than its viewport; otherwise the scroll bar has no
    // range and the wheel check below could prove nothing.
    screen->resize(1200, 420);
    ASSERT_TRUE(test::waitUntil([&] { return screen->data().has_value(); }));
    clock.settle();
    DashboardDockEditor* editor = screen->dockEditor();
    ASSERT_TRUE(editor->isVisible());
    QScrollBar* scroll = screen->findChild<QScrollArea*>()->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 0);
    ASSERT_EQ(scroll->value(), 0);
    // The bar as drawn is smaller than its editor widget, which also holds the room for the
    // shadow. The cases below are built from the difference between the two.
    const QRect box = editor->barBox().toAlignedRect();
    // What the page shows at a point of the window with the bar away.
    auto behind = [&](QPoint at) {
        // childAt() skips hidden widgets, so hiding the editor for a moment reveals the page
        // widget under it.
        editor->hide();
        QWidget* w = window.childAt(at);
        editor->show();
        clock.settle();
        return w;
    };
    const QPoint overBar = editor->mapTo(&window, box.center());
    // Delivered as the window does: to the deepest widget there, as the window's own event
    // (which Qt passes up from it).
    QWidget* underPointer = window.childAt(overBar);
    // Confirms that the wheel really starts on the bar. If the page were hit directly, it would
    // scroll without any help from the editor.
    ASSERT_TRUE(underPointer == editor || editor->isAncestorOf(underPointer));
    // An angle delta of -120 is one notch towards the user, which scrolls down and so raises the
    // bar's value from 0.
    QWheelEvent wheel(underPointer->mapFrom(&window, QPointF(overBar)), window.mapToGlobal(QPointF(overBar)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(underPointer, &wheel);
    EXPECT_GT(scroll->value(), 0) << "the page scrolled under the bar";

    struct Case {
        const char* name;
        QPoint at;  // in the editor
        bool reachesPage;
    };
    // Points in the editor's coordinates. The corner case is inside the bounding box but outside
    // the rounded outline, so a plain rectangle test would wrongly keep that press. The last case
    // goes half the bar's height in from the left edge, where the rounded end is already drawn.
    const Case cases[] = {
        {"in the shadow room at the side", QPoint(box.left() / 2, box.center().y()), true},
        {"in the shadow room below", QPoint(box.center().x(), (box.bottom() + editor->height()) / 2), true},
        {"the square corner outside the rounded bar", box.topLeft() + QPoint(1, 1), true},
        {"on the bar", QPoint(box.left() + box.height() / 2, box.center().y()), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint at = editor->mapTo(&window, c.at);
        QWidget* page = behind(at);
        ASSERT_TRUE(page);
        ASSERT_TRUE(page != editor && !editor->isAncestorOf(page));
        // A new counter for each case. Qt drops an event filter when its object is destroyed, so
        // no case counts for the one before.
        PressCounter counter;
        page->installEventFilter(&counter);
        // The press and the release go to the widget under the pointer at the press.
        QWidget* hit = window.childAt(at);
        ASSERT_TRUE(hit);
        // The hit widget is looked up with the bar showing, and the point is converted to its own
        // coordinates. For the first three cases it has to turn out that the page got the click.
        test::mouseClick(hit, hit->mapFrom(&window, QPointF(at)));
        clock.settle();
        EXPECT_EQ(counter.presses, c.reachesPage ? 1 : 0);
        EXPECT_EQ(counter.releases, c.reachesPage ? 1 : 0);
    }
}

TEST_F(DashboardDockTest, AFifthEntryIsRefusedWithTheFullToast) {
    // Four entries are the limit, the same number the toast is given.
    const QStringList full{"clients", "invoices", "expenses", "todo"};
    prefs->setValue("home_dock_v1_u1", full);
    open();
    EXPECT_FALSE(dropOnBar("reports", 0.5));
    ASSERT_NE(currentToastEntry(), nullptr);
    EXPECT_EQ(currentToastEntry()->message(), translateArgs(QStringLiteral("dashboard.dock_full"), {"4"}));
    EXPECT_EQ(saved(), full);
    // The refusal gives a haptic as well, just like a drop that is taken.
    EXPECT_EQ(haptics, 1);
    // Moving one of the four is still taken.
    EXPECT_TRUE(dropOnBar("todo", 0.0));
    EXPECT_EQ(saved(), (QStringList{"todo", "clients", "invoices", "expenses"}));
}

TEST_F(DashboardDockTest, EditingRemovesEntriesByBadgeOrByDraggingThemOut) {
    prefs->setValue("home_dock_v1_u1", QStringList{"clients", "invoices", "todo"});
    // Set before opening, because both the wiggle and the fade at the end need motion.
    reduced = false;
    open();
    DockEntryTile* clients = screen->dockContent()->tile("clients");
    ASSERT_TRUE(clients);
    EXPECT_FALSE(clients->removeButton()->isVisible());
    // A long press on an entry starts editing: badges show and the entries wiggle.
    test::mousePress(clients->surface(), QPointF(10, 10));
    // The press is held for a full second of the test clock before it is released, which makes it
    // a long press and not a tap.
    clock.advance(1000);
    test::mouseRelease(clients->surface(), QPointF(10, 10));
    EXPECT_TRUE(went.isEmpty()) << "the long press opens nothing";
    ASSERT_TRUE(screen->dockEditing());
    EXPECT_TRUE(clients->removeButton()->isVisible());
    clock.advance(60);
    bool turned = false;
    // One turned entry is enough: a wiggling tile passes through 0 on its way, so asking it of
    // every tile at one moment could fail by chance.
    for (DockEntryTile* t : screen->dockContent()->tiles()) turned = turned || t->rotation() != 0;
    EXPECT_TRUE(turned);

    test::mouseClick(clients->removeButton());
    EXPECT_EQ(saved(), (QStringList{"invoices", "todo"}));

    // Dragged out and let go where nothing takes it, an entry leaves the dock.
    QString carried;
    // Takes the place of the real drag, which would run its own event loop and block the test.
    // Returning IgnoreAction stands for a release where nothing accepts the entry, and that is
    // what removes it.
    DashboardDockContent::setDragRunnerForTest([&](QDrag& drag) {
        carried = drag.mimeData()->text();
        // The screen must know the dragged key while the drag is still running; after it ends the
        // key is cleared, as checked below.
        EXPECT_EQ(screen->dockDraggedKey(), carried);
        return Qt::IgnoreAction;
    });
    DockEntryTile* todo = screen->dockContent()->tile("todo");
    ASSERT_TRUE(todo);
    test::mousePress(todo->surface(), QPointF(10, 10));
    // With the button held, 50 pixels sideways starts the drag straight away, as the dock is
    // already in edit mode.
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 10), todo->surface()->mapToGlobal(QPointF(60, 10)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(todo->surface(), &move);
    EXPECT_EQ(carried, "todo");
    EXPECT_EQ(saved(), QStringList{"invoices"});
    EXPECT_FALSE(screen->dockDraggedKey());

    // Escape ends editing; the last entry keeps the bar up.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(screen.get(), &esc);
    EXPECT_FALSE(screen->dockEditing());
    EXPECT_TRUE(bar()->isVisible());
    screen->removeDockEntry("invoices");
    EXPECT_TRUE(saved().isEmpty());
    EXPECT_TRUE(bar()->isVisible()) << "reduced motion is off: the bar fades";
    // The entry is gone from the settings at once, but the bar needs the fade to finish before it
    // is hidden and the other widget takes over.
    clock.advance(300);
    EXPECT_FALSE(bar()->isVisible());
    EXPECT_TRUE(noBar()->isVisible());
}

TEST_F(DashboardDockTest, TappingAnEntryOpensItsRouteAndSwitchedOffModulesStayOut) {
    prefs->setValue("home_dock_v1_u1", QStringList{"vehicles", "job_records", "vault"});
    switchedOff = {"vault"};
    open();
    // Entries of switched-off modules are left out when the dock is shown, not removed from what
    // is saved; the last check finds "vault" still in the list.
    EXPECT_EQ(shownKeys(), (QStringList{"vehicles", "job_records"}));
    EXPECT_EQ(screen->dockContent()->tile("vault"), nullptr);
    // Key and route are separate things: job_records opens /jobs, so the route cannot be formed
    // from the key.
    for (const auto& [key, route] : {std::pair{"vehicles", "/vehicles"}, std::pair{"job_records", "/jobs"}}) {
        went.clear();
        DockEntryTile* tile = screen->dockContent()->tile(key);
        ASSERT_TRUE(tile) << key;
        test::mouseClick(tile->surface());
        EXPECT_EQ(went, QStringList{route}) << key;
    }
    // A switched-off module's entry is not taken either.
    EXPECT_FALSE(dropOnBar("vault", 0.5));
    EXPECT_EQ(saved(), (QStringList{"vehicles", "job_records", "vault"}));
}

TEST(DashboardView, MaskingQuickActionsAndAlerts) {
    EXPECT_EQ(formatMaskedMoney(12.5, true), "••••");
    EXPECT_EQ(formatMaskedMoney(12.5, false), formatMoney(12.5));
    // Counts are rounded and not cut off: 7.6 gives "8".
    EXPECT_EQ(formatMaskedCount(7.6, false), "8");
    EXPECT_EQ(formatMaskedCount(7, true), "••••");

    const struct {
        const char* name;
        QSet<QString> off;
        int shown;
        int rows;
    } modules[] = {{"all on", {}, 10, 2},
                   {"vault off", {"vault"}, 9, 2},
                   {"four optional ones off", {"vault", "inbound", "vehicles", "properties"}, 6, 2}};
    // Rows hold five actions and are rounded up: 10 and 9 and 6 need two rows, 5 fills one, and 0
    // needs none.
    for (const auto& m : modules) {
        const QList<QuickActionEntry> shown =
            visibleQuickActions([&](const QString& module) { return !m.off.contains(module); });
        EXPECT_EQ(shown.size(), m.shown) << m.name;
        EXPECT_EQ(quickActionRows(int(shown.size())), m.rows) << m.name;
        for (const QuickActionEntry& a : shown) EXPECT_FALSE(m.off.contains(a.labelKey.section('.', 0, 0))) << m.name;
    }
    EXPECT_EQ(quickActionRows(0), 0);
    EXPECT_EQ(quickActionRows(5), 1);

    // Stands in for the translator and returns the key with its arguments, so the alerts can be
    // compared without depending on any language.
    const auto echo = [](const QString& key, const QStringList& args) { return key + ":" + args.join(','); };
    DashboardData d;
    EXPECT_FALSE(hasAlerts(d));
    d.lowStockItems = {{"a", 0}, {"b", 1}, {"c", 2}, {"d", 3}, {"e", 3}};
    // The total is given apart from the list of items. Three items get a line of their own and the
    // rest are summed up: 5 - 3 = 2 in the last line. Overdue invoices come before all of them.
    d.lowStockCount = 5;
    d.overdueInvoiceCount = 2;
    ASSERT_TRUE(hasAlerts(d));
    QStringList texts;
    for (const DashboardAlert& a : dashboardAlerts(d, false, echo)) texts << a.text;
    EXPECT_EQ(texts, (QStringList{"dashboard.overdue_invoices_alert:2", "dashboard.low_stock_alert:a,0",
                                  "dashboard.low_stock_alert:b,1", "dashboard.low_stock_alert:c,2",
                                  "dashboard.more_low_stock:2"}));
    texts.clear();
    for (const DashboardAlert& a : dashboardAlerts(d, true, echo)) texts << a.text;
    // Index 1 is the first stock line, after the invoices. Masking hides the item's name behind
    // four dots and its quantity behind one.
    EXPECT_EQ(texts.at(1), "dashboard.low_stock_alert:••••,•");
}

// The quick statistics card and the home grid: the user's saved choice, every change of the
// card saved at once, edit mode from the header, and the home grid kept when editing ends.
class DashboardQuickStatsTest : public DashboardDockTest {
protected:
    // Opens the page with amounts visible, as the hidden state outlives a screen and would mask
    // the figures these tests read.
    DashboardScreen* openShowing() {
        open();
        if (screen->amountsHidden()) screen->toggleAmountsHidden();
        clock.settle();
        return screen.get();
    }
    QStringList gridIds() const {
        QStringList ids;
        for (const KpiDefinition& k : screen->quickStatsGrid()->options().shown) ids << k.id;
        return ids;
    }
    template <typename T> T* find(const QString& name) const {
        // Tiles that were replaced may still wait for their deferred deletion under the same name.
        // Carrying it out first makes sure the current one is found. It also means that pointers
        // from an earlier find() may dangle after a change, so tests look their tiles up again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return screen->findChild<T*>(name);
    }
    QVariantMap savedColors() const { return prefs->value("quick_stats_colors_v1_u1").toMap(); }
};

TEST_F(DashboardQuickStatsTest, TheCardShowsTheUsersSavedStatisticsWithTheirFigures) {
    const QStringList defaults{"ciro", "hafta_is", "dusuk_stok", "geciken_is"};
    const struct {
        const char* name;
        QString key;
        QVariant saved;
        QStringList shown;
    } cases[] = {
        {"nothing saved", "quick_stats_v1_u1", QVariant(), defaults},
        {"the saved order, unknown and repeated ids left out",
         "quick_stats_v1_u1",
         QStringList{"musteri", "nonsense", "gider", "musteri"},
         {"musteri", "gider"}},
        {"another user's choice", "quick_stats_v1_u2", QStringList{"gider"}, defaults},
    };
    DashboardData d;
    d.monthRevenue = 900;
    d.monthExpenses = 70;
    d.weekJobCount = 4;
    d.lowStockCount = 2;
    d.overdueJobCount = 3;
    d.clientCount = 11;
    figures = d;
    // What each statistic should show. All the values differ, so a tile wired to the wrong figure
    // is noticed.
    const QMap<QString, double> expected{{"ciro", 900},     {"hafta_is", 4}, {"dusuk_stok", 2},
                                         {"geciken_is", 3}, {"musteri", 11}, {"gider", 70}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prefs->clear();
        // An invalid QVariant means that no key is written at all, which is not the same as a
        // saved empty list.
        if (c.saved.isValid()) prefs->setValue(c.key, c.saved);
        openShowing();
        EXPECT_EQ(screen->quickStats(), c.shown);
        ASSERT_TRUE(screen->quickStatsGrid());
        EXPECT_TRUE(screen->quickStatsGrid()->isVisible());
        EXPECT_EQ(gridIds(), c.shown);
        EXPECT_EQ(screen->quickStatsGrid()->viewTiles().size(), c.shown.size());
        for (const QString& id : c.shown) {
            auto* value = find<CountUpText>("figure.stat_" + id);
            ASSERT_TRUE(value) << id.toStdString();
            // The target is the number the text counts up to, so this does not depend on how far
            // the counting has got.
            EXPECT_DOUBLE_EQ(value->target(), expected.value(id)) << id.toStdString();
        }
    }
    // Outside edit mode a tile opens what it counts.
    auto* clients = find<QuickStatTile>("quickStat_musteri");
    // The last case ended on the defaults, which do not include this statistic; it has to be saved
    // and the page opened again before there is a tile to tap.
    ASSERT_FALSE(clients);
    prefs->setValue("quick_stats_v1_u1", QStringList{"musteri"});
    openShowing();
    clients = find<QuickStatTile>("quickStat_musteri");
    ASSERT_TRUE(clients);
    test::mouseClick(clients);
    EXPECT_EQ(went, QStringList{"/clients"});
}

TEST_F(DashboardQuickStatsTest, EveryChangeOfTheCardIsSavedForTheUser) {
    openShowing();
    const QStringList defaults = screen->quickStats();
    screen->addQuickStat("gider");
    EXPECT_EQ(screen->quickStats(), defaults + QStringList{"gider"});
    // Read while the page is still open: the card's changes are written at once and do not wait
    // for closing or for edit mode to end.
    EXPECT_EQ(prefs->value("quick_stats_v1_u1").toStringList(), screen->quickStats());
    EXPECT_EQ(gridIds(), screen->quickStats());
    screen->addQuickStat("gider");
    screen->addQuickStat("nonsense");
    EXPECT_EQ(screen->quickStats(), defaults + QStringList{"gider"}) << "one of each, only known ones";

    // The week's jobs start cyan; a tap moves them on through the palette.
    const struct { const char* color; } steps[] = {{"violet"}, {"amber"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.color);
        screen->cycleQuickStatColor("hafta_is");
        EXPECT_EQ(savedColors().value("hafta_is").toString(), step.color);
        auto* tile = find<QuickStatTile>("quickStat_hafta_is");
        ASSERT_TRUE(tile);
        // The name gives a function, and calling that gives the colour, hence the second pair of
        // parentheses. The tile is compared with the palette entry just saved by name.
        EXPECT_EQ(tile->color(), quickStatColor(step.color)());
    }

    screen->setQuickStats({"hafta_is", "nonsense", "ciro", "hafta_is"});
    // Setting the whole list applies the same rules as adding: unknown ids are dropped, and a
    // repeated one keeps its first place.
    EXPECT_EQ(screen->quickStats(), (QStringList{"hafta_is", "ciro"}));
    EXPECT_EQ(prefs->value("quick_stats_v1_u1").toStringList(), (QStringList{"hafta_is", "ciro"}));
    EXPECT_EQ(gridIds(), (QStringList{"hafta_is", "ciro"}));

    screen->removeQuickStat("hafta_is");
    EXPECT_EQ(screen->quickStats(), QStringList{"ciro"});
    EXPECT_FALSE(savedColors().contains("hafta_is")) << "its colour goes with it";

    openShowing();
    EXPECT_EQ(screen->quickStats(), QStringList{"ciro"});
    // A new page finds no colours either, so the removed one was also taken out of the settings.
    EXPECT_TRUE(screen->quickStatColors().isEmpty());
}

TEST_F(DashboardQuickStatsTest, EditModeFromTheHeaderAndLeavingItSavesTheHomeGrid) {
    openShowing();
    EXPECT_FALSE(find<QWidget>("dashboardHomeGrid")) << "nothing pinned: no grid outside edit mode";
    // Closing is one of the points where a changed home grid is written, so it is also where an
    // unchanged one must be left alone.
    screen->close();
    EXPECT_FALSE(prefs->contains("home_grid_v1_u1")) << "nothing edited, nothing written";

    openShowing();
    auto* edit = find<QWidget>("dashboardEdit");
    ASSERT_TRUE(edit);
    test::mouseClick(edit);
    clock.settle();
    EXPECT_TRUE(screen->editing());
    EXPECT_TRUE(screen->quickStatsGrid()->options().editing);
    auto* clients = find<HomeGridTile>("homeGrid_clients");
    ASSERT_TRUE(clients) << "editing offers every menu entry";
    // The graphics effect is what sets unpinned entries apart while editing. It is gone once the
    // entry has been pinned by a tap.
    EXPECT_TRUE(clients->graphicsEffect()) << "not pinned yet";
    test::mouseClick(clients);
    EXPECT_EQ(screen->homeGrid(), QStringList{"clients"});
    // Unlike the quick statistics, the home grid is held as a pending change and written when
    // editing ends.
    EXPECT_TRUE(screen->homeGridPending());
    EXPECT_FALSE(prefs->contains("home_grid_v1_u1")) << "kept until editing ends";
    clients = find<HomeGridTile>("homeGrid_clients");
    ASSERT_TRUE(clients);
    EXPECT_FALSE(clients->graphicsEffect());

    test::mouseClick(find<QWidget>("dashboardEdit"));
    clock.settle();
    EXPECT_FALSE(screen->editing());
    EXPECT_FALSE(screen->quickStatsGrid()->options().editing);
    EXPECT_EQ(prefs->value("home_grid_v1_u1").toStringList(), QStringList{"clients"});
    EXPECT_FALSE(screen->homeGridPending());
    EXPECT_FALSE(find<HomeGridTile>("homeGrid_invoices")) << "only pinned entries outside edit mode";
    // The same tap that pins an entry in edit mode opens its route outside of it.
    test::mouseClick(find<HomeGridTile>("homeGrid_clients"));
    EXPECT_EQ(went, QStringList{"/clients"});

    // Escape ends edit mode too; closing the page while editing keeps what was changed.
    screen->setEditing(true);
    EXPECT_TRUE(test::keyPress(screen.get(), Qt::Key_Escape));
    EXPECT_FALSE(screen->editing());
    // Here the page closes with edit mode still on, so close() itself has to write the pending
    // grid.
    screen->setEditing(true);
    screen->toggleHomeGridEntry("invoices");
    screen->close();
    EXPECT_EQ(prefs->value("home_grid_v1_u1").toStringList(), (QStringList{"clients", "invoices"}));
}

// Six actions (every optional module off): five in the first row, the sixth alone in the first
// of five slots of the second, as wide as the others.
TEST_F(DashboardQuickStatsTest, ALoneLastQuickActionKeepsItsFifthOfTheRow) {
    switchedOff = {"inbound", "vehicles", "properties", "vault"};
    openShowing();
    auto* grid = find<QWidget>("dashboardQuickActions");
    ASSERT_TRUE(grid);
    const QList<QuickActionCard*> tiles = grid->findChildren<QuickActionCard*>();
    ASSERT_EQ(tiles.size(), 6);
    QuickActionCard* last = find<QuickActionCard>("quickAction_todo.add_task");
    QuickActionCard* first = find<QuickActionCard>("quickAction_inventory.add_item");
    ASSERT_TRUE(last && first);
    EXPECT_EQ(last->x(), first->x());
    EXPECT_GT(last->y(), first->y());
    // Five columns leave four gaps of 16: a grid 1064 wide gives (1064 - 64) / 5 = 200 for each
    // card. One pixel is allowed for rounding.
    EXPECT_NEAR(last->width(), (grid->width() - 4 * 16) / 5.0, 1.0);
    EXPECT_NEAR(last->width(), first->width(), 1.0);
}

// The header's three buttons look alike (bordered, lit under the pointer) and each does its job.
TEST_F(DashboardQuickStatsTest, TheHeaderButtonsHideAmountsEditAndLoadAgain) {
    const struct {
        const char* name;
        // Each state is read as a number, so one check serves all three: a switch goes from 0 to 1
        // and the load count rises by one.
        std::function<int()> state;
    } cases[] = {
        {"dashboardEye", [this] { return int(screen->amountsHidden()); }},
        {"dashboardEdit", [this] { return int(screen->editing()); }},
        {"dashboardRefresh", [this] { return loads; }},
    };
    openShowing();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* button = find<HoverIconButton>(c.name);
        ASSERT_TRUE(button);
        // Read just before the click, because the load count is already above 0 when the page has
        // opened.
        const int before = c.state();
        test::mouseClick(button);
        clock.settle();
        EXPECT_EQ(c.state(), before + 1);
    }
}

// Signing out while the page is still up (editing, say): what was changed is kept for the user
// the page showed, not written under no user and lost.
TEST_F(DashboardQuickStatsTest, ChangesAfterTheSessionEndsStayWithTheUserThePageOpenedFor) {
    const struct {
        const char* name;
        std::function<void(DashboardScreen&)> change;
        QString key;
        QStringList saved;
    } cases[] = {
        {"home grid, written as the page closes",
         [](DashboardScreen& s) {
             s.setEditing(true);
             s.toggleHomeGridEntry("clients");
         },
         "home_grid_v1",
         {"clients"}},
        {"quick statistics",
         [](DashboardScreen& s) {
             s.setQuickStats({"gider", "ciro"});
         },
         "quick_stats_v1",
         {"gider", "ciro"}},
        {"dock", [](DashboardScreen& s) { s.insertDockEntry("invoices", 0); }, "home_dock_v1", {"invoices"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prefs->clear();
        // The case before cleared the user, so it is set again before the page opens.
        userId = QStringLiteral("u1");
        openShowing();
        // From here on the screen is told there is no user, while the page stays up. The change
        // and the close must both use the user from the time of opening.
        userId.reset();
        c.change(*screen);
        screen->close();
        EXPECT_EQ(prefs->value(c.key + "_u1").toStringList(), c.saved);
        // The key without a user suffix must not appear, as nobody's page would read it as their
        // own.
        EXPECT_FALSE(prefs->contains(c.key)) << "nothing under no user";
    }
}

TEST_F(DashboardQuickStatsTest, AReloadCountsOnFromTheFiguresShown) {
    // With reduced motion there would be no counting between two figures to observe.
    reduced = false;
    DashboardData d;
    d.monthRevenue = 100;
    figures = d;
    openShowing();
    // Looked up on every call, since a reload may build the text anew and leave an older pointer
    // dangling.
    const auto revenue = [&] { return find<CountUpText>("figure.monthFigure_month_revenue"); };
    clock.advance(1500);
    ASSERT_TRUE(revenue());
    ASSERT_DOUBLE_EQ(revenue()->shownValue(), 100);

    // Changed in the fixture's stored answer, so the next load returns the same data with only the
    // revenue doubled.
    figures->monthRevenue = 200;
    test::await(screen->loadData());
    ASSERT_TRUE(revenue());
    EXPECT_DOUBLE_EQ(revenue()->target(), 200);
    // The clock has not moved since the load, so the text still shows where its counting starts:
    // 100, with 200 as its target.
    EXPECT_DOUBLE_EQ(revenue()->shownValue(), 100) << "on from the shown figure, not from 0";
    clock.advance(1500);
    EXPECT_DOUBLE_EQ(revenue()->shownValue(), 200);

    // A statistic's tile built again by the card counts on as well.
    auto* stat = find<CountUpText>("figure.stat_ciro");
    ASSERT_TRUE(stat);
    ASSERT_DOUBLE_EQ(stat->shownValue(), 200);
    screen->cycleQuickStatColor("ciro");
    stat = find<CountUpText>("figure.stat_ciro");
    ASSERT_TRUE(stat);
    // The tile was rebuilt for its new colour and its figure did not change, so it must show 200
    // right away and not count up from 0 again.
    EXPECT_DOUBLE_EQ(stat->shownValue(), 200);
}

}  // namespace
}  // namespace qw
