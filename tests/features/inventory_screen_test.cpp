// The stock list screen offscreen over the real tables and the in-process stand-in: its
// filter pieces, the debounced search, the choices that outlive the screen, the grid and the
// list, the empty views, the summary card, the flash of an item that arrives by realtime, the
// delete from the list (also a failing one), the route's q and "create", and the tour.
#include "backend/realtime_client.h"
#include "core/timer.h"
#include "features/inventory/inventory_item_cards.h"
#include "features/inventory/inventory_item_view.h"
#include "features/inventory/inventory_screen.h"
#include "features/lists/record_list_view.h"
#include "inventory_ui_fixture.h"
#include "sync/realtime_feed.h"
#include "ui/display/app_scaffold.h"
#include "ui/display/app_text.h"
#include "ui/display/surface_card.h"
#include "ui/display/tile_pieces.h"
#include "ui/lists/list_sort_menu.h"
#include "ui/lists/list_status_views.h"
#include "ui/lists/record_list_row.h"
#include "ui/lists/search_input.h"
#include "ui/motion.h"
#include "ui/tappable_surface.h"

#include <QCoroSignal>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>

namespace qw {
namespace {

using namespace synctest;
using test::en;

// Checks the plain functions behind the list without building a screen: what the filter takes from
// the stored choices, when a list counts as narrowed, the labels, the tile height and the category
// menu.
TEST(InventoryListPieces, FilterSortLabelsTileHeightAndCategoryMenu) {
    InventoryListValues v;
    EXPECT_EQ(inventoryListFilter(v).category, std::nullopt);  // "all categories" is none
    EXPECT_EQ(inventoryListFilter(v).sort, InventorySort::nameAz);
    EXPECT_FALSE(inventoryFilterNarrows(inventoryListFilter(v)));
    v.category = QStringLiteral("Eigene");
    // searchInput is what stands in the field, searchText what is searched for. The filter reads
    // only searchText, so text still being typed causes no query.
    v.searchInput = QStringLiteral("typed, not yet searched");
    EXPECT_EQ(inventoryListFilter(v).category, QStringLiteral("Eigene"));
    EXPECT_EQ(inventoryListFilter(v).searchText, QString());

    struct Narrow {
        InventoryListFilter filter;
        bool narrows;
    };
    // Spaces alone do not narrow the list, and neither does a sort other than the default. A
    // search text, a category or the low-stock switch each do so by themselves.
    const Narrow narrows[] = {
        {{QStringLiteral("   "), std::nullopt, false, InventorySort::recent}, false},
        {{QStringLiteral("key"), std::nullopt, false, InventorySort::recent}, true},
        {{QString(), QStringLiteral("inventory.cat_keys"), false, InventorySort::recent}, true},
        {{QString(), std::nullopt, true, InventorySort::recent}, true},
    };
    for (const Narrow& n : narrows) {
        EXPECT_EQ(inventoryFilterNarrows(n.filter), n.narrows) << n.filter.searchText.toStdString();
        // The empty view depends on the same question: a narrowed list says that nothing was
        // found, an unnarrowed one that there is no stock yet.
        EXPECT_EQ(inventoryEmptyView(n.filter).titleKey,
                  n.narrows ? QStringLiteral("common.no_results") : QStringLiteral("inventory.empty_title"));
    }

    // Every sort has a translated label.
    for (const InventorySort s : {InventorySort::nameAz, InventorySort::nameZa, InventorySort::recent,
                                  InventorySort::mostUsed, InventorySort::priceLowHigh, InventorySort::priceHighLow})
        EXPECT_NE(translate(inventorySortLabel(s)), inventorySortLabel(s)) << memberName(s).toStdString();

    // The height never falls below 350. Above that, these samples follow 190 + 112 × scale: 1.5
    // gives 358, 2.0 gives 414, 3.5 gives 582. At 1.3 the sum would be about 336, so 350 holds. A
    // scale of 9.0 gives the same 582 as 3.5, so a very large text size cannot stretch the tiles
    // without end.
    const struct {
        double scale;
        int height;
    } tiles[] = {{1.0, 350}, {0.8, 350}, {1.3, 350}, {1.5, 358}, {2.0, 414}, {3.5, 582}, {9.0, 582}};
    for (const auto& t : tiles) EXPECT_EQ(inventoryTileHeight(t.scale), t.height) << t.scale;

    const std::vector<InventoryCategory> tree = {{QStringLiteral("inventory.cat_keys"), {}},
                                                 {QStringLiteral("inventory.cat_automotive"), {}},
                                                 {QStringLiteral("Eigene"), {}}};
    // Reports every module as on except "vehicles", the one the automotive category belongs to.
    auto vehiclesOff = [](const QString& module) { return module != QLatin1String("vehicles"); };
    // With "all" chosen, the automotive category drops out of the menu because its module is off.
    EXPECT_EQ(inventoryCategoryMenuKeys(tree, kInventoryAllCategories, vehiclesOff),
              QStringList({kInventoryAllCategories, "inventory.cat_keys", "Eigene"}));
    // The chosen category stays, also when its module is off.
    EXPECT_EQ(inventoryCategoryMenuKeys(tree, "inventory.cat_automotive", vehiclesOff),
              QStringList({kInventoryAllCategories, "inventory.cat_keys", "inventory.cat_automotive", "Eigene"}));
    // A category the user made has no translation and is shown as it is stored; a built-in key has
    // to turn into a text.
    EXPECT_EQ(inventoryCategoryLabel("Eigene"), "Eigene");
    EXPECT_NE(inventoryCategoryLabel("inventory.cat_keys"), "inventory.cat_keys");
}

// Opens the real screen with its ways out replaced by recorders: opened and handed for items,
// asked for delete questions, went for routes and events for the form and the tour. The list state
// belongs to the fixture and not to the screen, so a screen can be deleted and opened again over
// the same choices. Time for the timers moves only when a test advances them.
class InventoryScreenTest : public test::InventoryUiTest {
protected:
    void SetUp() override {
        InventoryUiTest::SetUp();
        state = std::make_unique<InventoryListState>();
    }
    // Read anew at each open, so flags such as followSettingsTree and tourActive have to be set
    // before the screen is created.
    InventoryScreen::Deps deps() {
        InventoryScreen::Deps d;
        d.body.repo = repo();
        d.body.state = state.get();
        d.body.provider = &provider;
        d.body.openItem = [this](const InventoryItem& item) {
            opened << item.id;
            handed.push_back(item);
        };
        // Answers yes at once and notes the message key with its argument, so a delete runs on
        // without a dialog.
        d.body.askDelete = [this](QWidget*, DeleteConfirmation c) -> QCoro::Task<bool> {
            asked << c.messageKey + ": " + c.argument;
            co_return true;
        };
        d.body.timers = &timers;
        d.go = [this](const QString& location) { went << location; };
        // Plays the add form as a coroutine: it notes "form opened", then waits until openPage
        // changes its object name, which is what closePage does, and then notes "form closed".
        d.openAddInventoryItemForm = [this]() -> QCoro::Task<void> {
            events << "form opened";
            QObject* page = openPage.get();
            co_await qCoro(page, &QObject::objectNameChanged);
            events << "form closed";
        };
        d.addInventoryScreen = [] { return new QWidget; };
        // Hands over a fixed tree during the call and returns no feed, as nothing will change
        // later. With followSettingsTree on, watchStructure stays unset and the screen takes its
        // tree from the settings.
        if (!followSettingsTree)
            d.watchStructure =
                [](std::function<void(const std::vector<InventoryCategory>&)> onTree) -> std::unique_ptr<SettingFeed> {
                onTree({{QStringLiteral("inventory.cat_keys"), {}}, {QStringLiteral("Eigene"), {}}});
                return nullptr;
            };
        d.moduleOn = [](const QString&) { return true; };
        d.isTourActive = [this](const QString&) { return tourActive; };
        // Shows no tour; it keeps the steps and the finish callback, so a test can inspect the
        // steps and decide itself when the tour ends.
        d.runTour = [this](QWidget*, QList<TourStep> steps, std::function<void()> onFinish, std::function<void()>) {
            events << QStringLiteral("tour with %1 steps").arg(steps.size());
            tourSteps = steps;
            finish = std::move(onFinish);
        };
        // Notes how the tour ended and whether a function for building the add page came with it,
        // which tells that the add tour is to follow.
        d.finishTour = [this](QPointer<QWidget>, bool completed, std::function<QWidget*()> add) -> QCoro::Task<void> {
            events << QString::fromLatin1(completed ? "completed" : "skipped") +
                          QString::fromLatin1(add ? " with the add tour" : "");
            co_return;
        };
        d.timers = &timers;
        return d;
    }
    // Off: a fixed tree. On: the screen follows the real settings' category tree.
    bool followSettingsTree = false;
    // Adding the screen to the layout gives it a parent, so it need not be deleted by the test.
    // Tests that do delete it are acting out that the user leaves.
    InventoryScreen* open(std::optional<QString> action = {}, std::optional<QString> q = {}) {
        auto* screen = new InventoryScreen(action, q, deps());
        layout->addWidget(screen);
        screen->show();
        settle();
        return screen;
    }
    // The list's controller may not exist yet just after opening or after a filter change, so a
    // missing one counts as still loading. The closing settle lets the view take over the loaded
    // rows.
    void waitLoaded(InventoryScreen* s) {
        EXPECT_TRUE(waitUntil([&] {
            const auto* c = s->listBody()->member();
            return c && !c->state().loading;
        }));
        settle();
    }
    QStringList shownIds(InventoryScreen* s) { return s->listBody()->view()->shownIds(); }
    // The summary's card folds away in its section while it is hidden.
    static CollapsibleSection* summarySection(InventorySummaryHeader* summary) {
        return summary->findChild<CollapsibleSection*>();
    }
    // Reads the section's target state, not its height, so the answer is right even while the fold
    // is still moving.
    static bool cardShown(InventorySummaryHeader* summary) { return !summarySection(summary)->collapsed(); }
    // Replaces the whole text in one change, so typing "ab" after "a" counts as one further
    // keystroke.
    void type(InventoryScreen* s, const QString& text) { s->searchField()->input()->setText(text); }
    // Qt reports an object name only when it differs from the last one; the counter gives a new
    // name at each call, so the waiting form always wakes up.
    void closePage() { openPage->setObjectName(QString::number(++closings)); }

    std::unique_ptr<InventoryListState> state;
    int controllersMade = 0;
    // Counts the controllers it builds. A new one is made for a new filter, so the count tells how
    // many searches were really started.
    ListProvider<InventoryListFilter, InventoryItem> provider{[this](const InventoryListFilter& f) {
        ++controllersMade;
        return inventoryListController(f, repo());
    }};
    // Holds the debounce and the row's exit delay. It is separate from the animation clock, so a
    // test has to advance each of them by itself.
    ManualTimerSource timers;
    std::unique_ptr<QObject> openPage = std::make_unique<QObject>();
    int closings = 0;
    QStringList opened;
    std::vector<InventoryItem> handed;
    QStringList asked;
    QStringList went;
    QStringList events;
    bool tourActive = false;
    QList<TourStep> tourSteps;
    std::function<void()> finish;
};

// The 300 ms wait starts over with each letter. The last letter comes at 200 ms, so the query runs
// at 500 ms and not at 300.
TEST_F(InventoryScreenTest, ThreeQuickLettersRunOneQueryAndClearingRunsAtOnce) {
    addItem({{"name", "Abus padlock"}});
    addItem({{"name", "Blank key"}});
    InventoryScreen* s = open();
    waitLoaded(s);
    EXPECT_EQ(shownIds(s).size(), 2);
    // Opening the screen has already built controllers, so only the growth from here on is
    // compared.
    const int before = controllersMade;
    type(s, "a");
    timers.advance(std::chrono::milliseconds(100));
    type(s, "ab");
    timers.advance(std::chrono::milliseconds(100));
    type(s, "abu");
    // The typed text is stored at once, without the delay; only the query waits.
    EXPECT_EQ(state->value().searchInput, "abu");
    // 299 ms and then 1 ms more check both sides of the limit: nothing happens just before it, and
    // exactly one query starts on it.
    timers.advance(std::chrono::milliseconds(299));
    EXPECT_EQ(controllersMade, before);
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(controllersMade, before + 1);
    EXPECT_EQ(s->listBody()->filter().searchText, "abu");
    waitLoaded(s);
    EXPECT_EQ(shownIds(s).size(), 1);

    // Clearing empties both texts without any timer being advanced, and no search may be left
    // waiting that would later bring the old text back.
    s->searchField()->clearButton()->clear();
    EXPECT_EQ(state->value().searchText, "");
    EXPECT_EQ(state->value().searchInput, "");
    EXPECT_EQ(timers.activeCount(std::chrono::milliseconds(300)), 0) << "the pending search is dropped";
    waitLoaded(s);
    EXPECT_EQ(shownIds(s).size(), 2);
}

// In a narrow window the header's controls move under the search and wrap: none overlaps another
// or runs past the band; in a wide one they stay on the search's row.
TEST_F(InventoryScreenTest, TheHeaderControlsNeverOverlapInANarrowWindow) {
    InventoryScreen* s = open();
    // The category filter and the view toggle are looked up by their tour keys, which serve as
    // their object names; the tour relies on the same names.
    QWidget* const controls[] = {s->searchField(), s->findChild<QWidget*>(InventoryListTourKeys::categoryFilter),
                                 s->lowStockChip(), s->sortMenu(),
                                 s->findChild<QWidget*>(InventoryListTourKeys::viewToggle)};
    for (QWidget* c : controls) ASSERT_TRUE(c);
    for (const int width : {1300, 420}) {
        SCOPED_TRACE(width);
        window->resize(width, 900);
        settle();
        EXPECT_EQ(s->header()->stacked(), width == 420);
        QList<QRect> boxes;
        for (QWidget* c : controls) {
            // The controls may have different parents, so their positions are mapped to the header
            // before they are compared.
            const QRect box(c->mapTo(s->header(), QPoint(0, 0)), c->size());
            EXPECT_TRUE(s->header()->rect().contains(box)) << c->objectName().toStdString();
            // Each box is compared with those collected before it, which covers every pair once.
            for (const QRect& other : boxes) EXPECT_FALSE(box.intersects(other)) << c->objectName().toStdString();
            boxes << box;
        }
        // The header must not force the window wider than it was set, or the wrapping would never
        // be put to the test.
        EXPECT_LE(s->header()->width(), width);
    }
}

// Changes the search, category, low-stock switch, sort and view, deletes the screen and opens
// another. Whatever the second one shows can come only from the state kept outside it.
TEST_F(InventoryScreenTest, LeavingAndComingBackKeepsEveryChoice) {
    // The item fits all the choices below: its name contains the search text, it is in the chosen
    // category and its quantity of 1 is low. So exactly one row must remain.
    addItem({{"name", "Abus padlock"}, {"category", "Eigene"}, {"quantity", 1}});
    InventoryScreen* s = open();
    type(s, "abus");
    // Lets the debounce run out before the screen is deleted, so that the text is also kept as the
    // searched one and not just as typed.
    timers.advance(std::chrono::milliseconds(300));
    s->chooseCategory("Eigene");
    test::mouseClick(s->lowStockChip());
    s->sortMenu()->choose(QVariant::fromValue(int(InventorySort::priceHighLow)));
    test::mouseClick(s->listButton());
    settle();
    EXPECT_FALSE(s->listBody()->gridMode());
    delete s;

    InventoryScreen* again = open();
    waitLoaded(again);
    EXPECT_EQ(again->searchField()->text(), "abus");
    EXPECT_TRUE(again->lowStockChip()->isOn());
    EXPECT_EQ(again->sortMenu()->current().toInt(), int(InventorySort::priceHighLow));
    EXPECT_TRUE(again->listButton()->selected());
    EXPECT_FALSE(again->gridButton()->selected());
    // The controls could look right while the list runs another query, so the filter actually in
    // use is checked as well.
    const InventoryListFilter f = again->listBody()->filter();
    EXPECT_EQ(f.searchText, "abus");
    EXPECT_EQ(f.category, QStringLiteral("Eigene"));
    EXPECT_TRUE(f.lowStockOnly);
    EXPECT_EQ(f.sort, InventorySort::priceHighLow);
    EXPECT_FALSE(again->listBody()->gridMode());
    EXPECT_EQ(shownIds(again).size(), 1);
    // The user's own category shows as stored.
    EXPECT_EQ(again->categoryKeys(), QStringList({kInventoryAllCategories, "inventory.cat_keys", "Eigene"}));
}

TEST_F(InventoryScreenTest, ACategoryAddedInTheSettingsReachesTheOpenList) {
    // Must be set before open, since deps decides there between the fixed tree and the settings.
    followSettingsTree = true;
    InventoryScreen* s = open();
    waitLoaded(s);
    EXPECT_FALSE(s->categoryKeys().contains("Schlüsselrohlinge"));
    // Goes through the settings service while the screen stays open; the menu has to change
    // without the screen being built again.
    ASSERT_TRUE(await(SettingsService::instance().addInventoryCategory(QString::fromUtf8("Schlüsselrohlinge"))));
    EXPECT_TRUE(waitUntil([&] { return s->categoryKeys().contains(QString::fromUtf8("Schlüsselrohlinge")); }))
        << s->categoryKeys().join(", ").toStdString();
    // The removal has to reach the open menu too, not just the addition.
    await(SettingsService::instance().removeInventoryCategory(QString::fromUtf8("Schlüsselrohlinge")));
    EXPECT_TRUE(waitUntil([&] { return !s->categoryKeys().contains(QString::fromUtf8("Schlüsselrohlinge")); }));
}

// Goes from an empty stock through three items to a search without a match, and follows both the
// empty view and the summary card along the way.
TEST_F(InventoryScreenTest, EmptyNoResultsAndTheSummaryThatAppearsWithTheFirstItem) {
    InventoryScreen* s = open();
    waitLoaded(s);
    auto* view = s->listBody()->view();
    ASSERT_EQ(view->mode(), RecordListViewBase::Mode::empty);
    auto* empty = qobject_cast<ListEmptyView*>(view->statusView());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->spec().titleKey, "inventory.empty_title");
    InventorySummaryHeader* summary = s->listBody()->summary();
    settle();
    // With nothing in stock the card stays folded, and it does not count as having been shown.
    EXPECT_FALSE(summary->shownOnce());
    EXPECT_FALSE(cardShown(summary));

    // Of the three items, 10 is enough, 2 is under its critical 5 and 0 is out. The item at 0
    // counts as out of stock and not as low as well, so the card reads 3 in total, 1 low and 1
    // out.
    addItem({{"name", "Euro cylinder"}, {"quantity", 10}});
    addItem({{"name", "Low blank"}, {"quantity", 2}, {"critical_quantity", 5}});
    addItem({{"name", "Gone blank"}, {"quantity", 0}});
    // The counts arrive one by one, so both the total and the out-of-stock number are waited for.
    ASSERT_TRUE(waitUntil([&] { return summary->total() == 3 && summary->outOfStock() == 1; }));
    settle();
    EXPECT_TRUE(summary->shownOnce());
    EXPECT_TRUE(cardShown(summary));
    EXPECT_EQ(summary->totalText()->text(), en("inventory.items_total") + ": 3");
    EXPECT_EQ(summary->lowText()->text(), translateArgs("inventory.low_stock_count", {"1"}));
    EXPECT_EQ(summary->outText()->text(), translateArgs("inventory.out_of_stock_count", {"1"}));

    // The low-stock switch: items at or below their critical quantity.
    test::mouseClick(s->lowStockChip());
    waitLoaded(s);
    // The switch is wider than the low count: it also lets the item at 0 through, which makes 2
    // rows although the card named 1 as low.
    ASSERT_TRUE(waitUntil([&] { return summary->total() == 2; }));
    EXPECT_EQ(shownIds(s).size(), 2);

    type(s, "nothing like it");
    timers.advance(std::chrono::milliseconds(300));
    waitLoaded(s);
    ASSERT_EQ(view->mode(), RecordListViewBase::Mode::empty);
    auto* none = qobject_cast<ListEmptyView*>(view->statusView());
    ASSERT_TRUE(none);
    // The same empty mode as at the start, but with another title, because a filter now narrows
    // the list.
    EXPECT_EQ(none->spec().titleKey, "common.no_results");
    ASSERT_TRUE(waitUntil([&] { return summary->total() == 0; }));
    settle();
    EXPECT_FALSE(cardShown(summary));
}

// Two nested sections move here. The inner one slides the card in the first time and jumps from
// then on; the box around it always follows over 220 ms, so the list below does not jump along.
TEST_F(InventoryScreenTest, TheSummarySlidesInOnceAndThenResizesAtOnce) {
    addItem({{"name", "Abus padlock"}});
    InventoryScreen* s = open();
    InventorySummaryHeader* summary = s->listBody()->summary();
    ASSERT_TRUE(waitUntil([&] { return cardShown(summary); }));
    CollapsibleSection* section = summarySection(summary);
    // The first look, at 300 ms, must find the slide under way; the second, 500 ms later, gives
    // the full height that the rest of the test compares with.
    clock->advance(300);
    const int partway = section->shownHeight();
    clock->advance(500);
    const int full = section->shownHeight();
    EXPECT_GT(partway, 0);
    EXPECT_LT(partway, full) << "still sliding after 300 ms";

    // The box around the card follows it over 220 ms, also once the card itself changes at once.
    CollapsibleSection* box = s->listBody()->summaryBox();
    clock->advance(220);
    ASSERT_EQ(box->shownHeight(), full);
    // Looks at the box 100 ms after a change, when it must be between closed and full, and again
    // after 120 ms more, at the end of its 220 ms. The events are pumped first, so the animation
    // has started before the clock moves.
    auto expectMoving = [&](int to, const char* what) {
        synctest::pumpEvents(2);
        clock->advance(100);
        EXPECT_GT(box->shownHeight(), 0) << what;
        EXPECT_LT(box->shownHeight(), full) << what;
        clock->advance(120);
        EXPECT_EQ(box->shownHeight(), to) << what;
    };
    // The 800 ms above moved the animation clock alone. The manual timers get the same span here,
    // before the test expects changes without a slide.
    timers.advance(std::chrono::milliseconds(800));
    type(s, "nothing like it");
    timers.advance(std::chrono::milliseconds(300));
    ASSERT_TRUE(waitUntil([&] { return summary->total() == 0; }));
    // No clock has moved since the count became 0, so a height of 0 can only mean that the section
    // closed without animating.
    EXPECT_EQ(section->shownHeight(), 0) << "hidden with no frame";
    expectMoving(0, "closing");
    s->searchField()->clearButton()->clear();
    ASSERT_TRUE(waitUntil([&] { return summary->total() == 1; }));
    EXPECT_EQ(section->shownHeight(), full) << "back with no frame";
    expectMoving(full, "opening");
}

// The button names its purpose and not the current choice, so its text must not follow the sort.
TEST_F(InventoryScreenTest, TheSortButtonReadsSortByWhateverTheSort) {
    InventoryScreen* s = open();
    for (const InventorySort sort : {InventorySort::nameAz, InventorySort::priceHighLow, InventorySort::mostUsed}) {
        s->sortMenu()->choose(QVariant::fromValue(int(sort)));
        EXPECT_EQ(s->sortMenu()->label(), en("common.sort_by")) << memberName(sort).toStdString();
    }
    // Shows that the choices really went through; otherwise an unchanged label would prove
    // nothing.
    EXPECT_EQ(state->value().sort, InventorySort::mostUsed);
}

// The card appears once all three counts answered, also when the low or the out count is 0
// (the usual stock); only the counts above 0 are named.
TEST_F(InventoryScreenTest, TheSummaryShowsWhenNothingIsLowOrOut) {
    // Each round has two items, of which 10 over 5 is always in order and the other sets the
    // outcome: 0 is out but not low, 3 under 5 is low but not out.
    const struct {
        const char* name;
        std::vector<std::pair<int, int>> items;  // quantity, critical quantity
        bool low, out;
    } cases[] = {
        {"nothing low, nothing out", {{10, 5}, {8, 5}}, false, false},
        {"one out, none low", {{10, 5}, {0, 5}}, false, true},
        {"one low, none out", {{10, 5}, {3, 5}}, true, false},
    };
    // Runs on across the rounds, so that no two items get the same name.
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Marks the items of earlier rounds as deleted, so that the total is 2 in each round.
        exec("UPDATE inventory SET deleted_at = '2026-01-01T00:00:00Z' WHERE deleted_at IS NULL");
        for (const auto& [quantity, critical] : c.items)
            addItem({{"name", QStringLiteral("Blank %1").arg(++round).toStdString()},
                     {"quantity", quantity},
                     {"critical_quantity", critical}});
        // A new screen per round, deleted at its end: the card keeps note of having been shown, so
        // a reused one would pass the check below without appearing again.
        std::unique_ptr<InventoryScreen> s(open());
        waitLoaded(s.get());
        InventorySummaryHeader* summary = s->listBody()->summary();
        ASSERT_TRUE(waitUntil([&] { return cardShown(summary); }));
        settle();
        EXPECT_TRUE(summary->shownOnce());
        EXPECT_EQ(summary->totalText()->text(), en("inventory.items_total") + ": 2");
        // Asks whether the label itself is hidden within the card, regardless of whether the
        // card's own parents are on screen.
        EXPECT_EQ(summary->lowText()->isVisibleTo(summary), c.low);
        EXPECT_EQ(summary->outText()->isVisibleTo(summary), c.out);
    }
}

// Opens the same item from a grid tile and from a list row, and checks that both carry the photo
// tag and pass on the loaded item.
TEST_F(InventoryScreenTest, GridAndListRowsOpenTheItem) {
    const QString id = addItem({{"name", "Euro cylinder"}, {"image_url", "https://cdn.test/c.jpg"}});
    InventoryScreen* s = open();
    waitLoaded(s);
    EXPECT_TRUE(s->listBody()->gridMode());
    QWidget* row = s->listBody()->view()->rowWidget(id);
    ASSERT_TRUE(row);
    // The card's object name contains the item's id and is the same in both views, so the look-up
    // works for either.
    auto* card = row->findChild<SurfaceCard*>(QStringLiteral("stok-foto-") + id);
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->findChild<InventoryGridCard*>());
    // Its photo carries the tag the details page's photo has: it flies there.
    auto heroTag = [](QWidget* in) {
        auto* hero = in->findChild<HeroThumbnail*>();
        return hero ? hero->tag() : std::nullopt;
    };
    EXPECT_EQ(heroTag(card), stockPhotoHeroTag(id));
    QTest::mouseClick(card->surface(), Qt::LeftButton);
    settle();
    EXPECT_EQ(opened, QStringList({id}));

    test::mouseClick(s->listButton());
    waitLoaded(s);
    // Looked up again, because the change of view builds other widgets for the same item and the
    // earlier pointer is no longer the row shown.
    row = s->listBody()->view()->rowWidget(id);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->findChild<InventoryListTile*>());
    EXPECT_FALSE(row->findChild<InventoryGridCard*>());
    EXPECT_EQ(heroTag(row), stockPhotoHeroTag(id));
    auto* surface = row->findChild<SurfaceCard*>(QStringLiteral("stok-foto-") + id);
    ASSERT_TRUE(surface);
    QTest::mouseClick(surface->surface(), Qt::LeftButton);
    settle();
    EXPECT_EQ(opened, QStringList({id, id}));
    // Both hand over the item as loaded: the details page shows it without waiting.
    ASSERT_EQ(handed.size(), 2u);
    for (const InventoryItem& item : handed) {
        EXPECT_EQ(item.id, id);
        EXPECT_EQ(item.name, "Euro cylinder");
        EXPECT_EQ(item.imageUrl, "https://cdn.test/c.jpg");
    }
}

// The flash is for items that arrive while the list is open. One that was there at loading does
// not flash, and one that already did must not do so again when its row is rebuilt.
TEST_F(InventoryScreenTest, AnItemFromAnotherDeviceFlashesOnceWhenRealtimeBringsIt) {
    const QString old = addItem({{"name", "Already here"}});
    InventoryScreen* s = open();
    waitLoaded(s);
    // A row that has not been built counts as not highlighted, so the existence of the row is
    // checked separately.
    auto highlighted = [&](const QString& id) {
        QWidget* w = s->listBody()->view()->rowWidget(id);
        auto* r = w ? qobject_cast<RecordListRow*>(w) : nullptr;
        return r && r->highlighted();
    };
    EXPECT_FALSE(highlighted(old));

    // A feed of its own, given its event by hand, puts the item through the same path as a
    // realtime message without needing a live channel.
    RealtimeFeed feed;
    feed.setDatabase(db.get());
    feed.setBackend(client.get());
    feed.setOnline([] { return true; });
    RealtimeRowChange change;
    change.eventType = QStringLiteral("INSERT");
    change.table = QStringLiteral("inventory");
    // Carries the signed-in user's id, so the item belongs to the list that is open.
    change.newRecord = {{"id", "remote-1"},
                        {"user_id", userId.toStdString()},
                        {"name", "Abus lock"},
                        {"quantity", 4},
                        {"price", 12.0},
                        {"created_at", nowUtcIso().toStdString()},
                        {"updated_at", nowUtcIso().toStdString()}};
    await(feed.handleRealtimeEvent(change.table, change));
    ASSERT_TRUE(waitUntil([&] { return s->listBody()->view()->rowWidget("remote-1") != nullptr; }));
    EXPECT_TRUE(highlighted("remote-1"));

    // Shown again (another view of the same list): no second flash.
    test::mouseClick(s->listButton());
    waitLoaded(s);
    ASSERT_TRUE(s->listBody()->view()->rowWidget("remote-1"));
    test::mouseClick(s->gridButton());
    waitLoaded(s);
    ASSERT_TRUE(s->listBody()->view()->rowWidget("remote-1"));
    // Two changes of view have rebuilt the row by now; the highlight must not have come back with
    // the new widget.
    EXPECT_FALSE(highlighted("remote-1"));
}

// The row is taken off the list before the delete is written, so a failed write has to undo this
// and tell the user. The second half repeats the delete without the obstacle.
TEST_F(InventoryScreenTest, DeletingFromTheListAndAFailingDeleteBringsTheRowBack) {
    const QString keep = addItem({{"name", "Stays put"}});
    const QString gone = addItem({{"name", "  Old blank  "}});
    InventoryScreen* s = open();
    waitLoaded(s);
    auto* view = s->listBody()->view();

    // The delete cannot be written: the row leaves for its exit, then comes back.
    exec("CREATE TRIGGER refuse_delete BEFORE UPDATE OF deleted_at ON inventory BEGIN SELECT RAISE(ABORT, "
         "'refused'); END");
    // Copied from the table before the delete starts, as the caller in the list would hold it.
    InventoryItem item = *stored(keep);
    // Started without waiting for it: the delete pauses on the 320 ms exit timer, which only this
    // test can advance, so awaiting it would never end.
    detach(s->listBody()->confirmDelete(item), s, QStringLiteral("test"));
    settle();
    // While the exit runs, the row is held by the view, which is what allows it to be put back
    // later.
    EXPECT_TRUE(view->isHeld(keep));
    timers.advance(std::chrono::milliseconds(320));
    ASSERT_TRUE(waitUntil([&] { return !view->isHeld(keep); }));
    settle();
    EXPECT_EQ(test::shownToast(), en("common.error"));
    EXPECT_TRUE(view->shownIds().contains(keep));
    auto* row = qobject_cast<RecordListRow*>(view->rowWidget(keep));
    ASSERT_TRUE(row);
    // The returned row must be a normal one again and not stay in the look of its exit.
    EXPECT_FALSE(row->removing());
    EXPECT_TRUE(stored(keep).has_value());
    // Removes the error message, so that the next toast read belongs to the second delete.
    dismissToast();

    exec("DROP TRIGGER refuse_delete");
    detach(s->listBody()->confirmDelete(*stored(gone)), s, QStringLiteral("test"));
    settle();
    timers.advance(std::chrono::milliseconds(320));
    ASSERT_TRUE(waitUntil([&] { return !view->shownIds().contains(gone); }, 3000));
    EXPECT_EQ(test::shownToast(), en("inventory.delete_success"));
    EXPECT_FALSE(stored(gone).has_value());
    // The name was stored with spaces around it, "  Old blank  ", and the question shows it
    // trimmed.
    EXPECT_EQ(asked, QStringList({"inventory.delete_confirm: Stays put", "inventory.delete_confirm: Old blank"}));
}

// The pause before deleting exists for the row's animation alone. With animations off it is left
// out, and closing the list in the middle must not cancel a delete the user has already confirmed.
TEST_F(InventoryScreenTest, ADeleteWaitsForTheRowsExitUnlessMotionIsOffAndGoesOnWhenTheListCloses) {
    const struct {
        const char* name;
        bool reduced;
        bool closeDuringExit;
        bool toast;
    } cases[] = {
        {"the row's exit comes first", false, false, true},
        {"with animations off the delete starts at once", true, false, true},
        {"a list closed during the exit still deletes, without a toast", false, true, false},
    };
    // The motion setting is global. The guard puts it back even if an ASSERT leaves the test
    // early, so later tests do not run with animations off.
    const auto restoreMotion = qScopeGuard([] { Motion::setReducedSource({}); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Copies the flag into the function, which is kept beyond this round of the loop.
        Motion::setReducedSource([r = c.reduced] { return r; });
        const QString id = addItem({{"name", "Goes away"}});
        InventoryScreen* s = open();
        waitLoaded(s);
        detach(s->listBody()->confirmDelete(*stored(id)), s, QStringLiteral("test"));
        settle();
        // The pending 320 ms timer is the sign that the delete is waiting for the exit; with
        // reduced motion there must be none.
        EXPECT_EQ(timers.activeCount(std::chrono::milliseconds(320)), c.reduced ? 0 : 1);
        if (!c.reduced) {
            EXPECT_TRUE(stored(id).has_value()) << "deleted before the row left";
            if (c.closeDuringExit) {
                delete s;
                // Set to null, so that the delete at the end of the round does nothing for a
                // screen that is already gone.
                s = nullptr;
            }
            timers.advance(std::chrono::milliseconds(320));
        }
        // Holds for the closed list as well: the item goes even though its screen no longer
        // exists. What is missing then is just the toast.
        ASSERT_TRUE(waitUntil([&] { return !stored(id).has_value(); }));
        settle();
        EXPECT_EQ(test::shownToast(), c.toast ? std::optional<QString>(en("inventory.delete_success")) : std::nullopt);
        if (c.toast) dismissToast();
        delete s;
    }
}

// Covers what the route brings along, a search text or the request to open the form, and when the
// tour starts in relation to it.
TEST_F(InventoryScreenTest, RouteQueryAndCreateThenTheTourOncePerOpening) {
    tourActive = true;
    // kept is the search stored before opening. before lists the events right after opening, after
    // those once the form page has been closed, and search is the text expected in the field.
    struct Case {
        const char* name;
        std::optional<QString> action;
        std::optional<QString> q;
        QString kept;
        QStringList before;
        QStringList after;
        QString search;
    };
    const QString tour = QStringLiteral("tour with 7 steps");
    // A q of "abus" replaces the kept "blank", while a q of two spaces counts as none and leaves
    // "blank". With "create" the form comes first and the tour waits until it is closed, so the
    // two never lie over each other.
    const Case cases[] = {
        {"q over a kept search", std::nullopt, QStringLiteral("abus"), "blank", {tour}, {tour}, "abus"},
        {"blank q keeps the kept search", std::nullopt, QStringLiteral("  "), "blank", {tour}, {tour}, "blank"},
        {"create opens the form, the tour after it",
         QStringLiteral("create"),
         std::nullopt,
         "",
         {"form opened"},
         {"form opened", "form closed", tour},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        // The screen holds a plain pointer to the state, so this replacement relies on the
        // previous screen having been deleted at the end of its round.
        state = std::make_unique<InventoryListState>();
        state->update([&](InventoryListValues& v) { v.searchText = v.searchInput = c.kept; });
        InventoryScreen* s = open(c.action, c.q);
        EXPECT_EQ(events, c.before);
        EXPECT_EQ(s->searchField()->text(), c.search);
        EXPECT_EQ(state->value().searchText, c.search);
        // In the cases without a form nobody is waiting for this; the unchanged events then show
        // that the tour does not start a second time.
        closePage();
        settle();
        EXPECT_EQ(events, c.after);
        delete s;
    }

    // The tour's steps point at shown parts with texts of their own; finishing leads on to
    // the add tour.
    events.clear();
    InventoryScreen* s = open();
    ASSERT_EQ(tourSteps.size(), 7);
    QStringList keys;
    for (const TourStep& step : tourSteps) {
        keys << step.key;
        // Each step needs a visible part of this screen to point at, and its title and text must
        // have a translation, not just a key.
        EXPECT_TRUE(isTourStepShowable(s, step)) << step.key.toStdString();
        EXPECT_NE(translate(step.titleKey), step.titleKey);
        EXPECT_NE(translate(step.bodyKey), step.bodyKey);
    }
    EXPECT_EQ(keys, QStringList({"_intro", "search", "cat_filter", "low_stock", "sort", "view_toggle", "add"}));
    // Plays the user reaching the last step, by calling the callback that runTour kept.
    finish();
    settle();
    EXPECT_EQ(events, QStringList({tour, "completed with the add tour"}));

    // Closed while the form is open: no tour afterwards.
    events.clear();
    // The screen is deleted while its form is open. The form still comes to its end, as it belongs
    // to the fixture, but no tour may start on a screen that is gone.
    delete open(QStringLiteral("create"));
    closePage();
    settle();
    EXPECT_EQ(events, QStringList({"form opened", "form closed"}));
}

}  // namespace
}  // namespace qw
