// The vehicle selection page over the real tables: the orders and the sort icon that picks
// them, the labels it hands back, the client filter, the two empty views, the search that
// ranks, and the pick that closes the page 200 ms later with {"id", "info"}.
#include "core/async.h"
#include "core/timer.h"
#include "core/translations.h"
#include "features/vehicle_keys/vehicle_cards.h"
#include "features/vehicles/vehicle_selection_page.h"
#include "ui/app_router.h"
#include "ui/display/app_text.h"
#include "ui/display/surface_card.h"
#include "ui/inputs/app_dropdown.h"
#include "ui/lists/list_sort_menu.h"
#include "ui/tappable_surface.h"
#include "ui/ui_test_support.h"
#include "vehicle_ui_fixture.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

namespace qw {
namespace {

using namespace synctest;

// The change time goes into createdAt alone, in milliseconds, so the "recent" case below is
// decided by it: 3, 2, 1 gives a6, golf, a4.
Vehicle vehicle(const char* id, const char* make, const char* model, std::optional<qint64> year, qint64 changed) {
    Vehicle v;
    v.id = id;
    v.make = make;
    v.model = model;
    v.year = year;
    v.createdAt = Instant::fromMillisSinceEpoch(changed);
    return v;
}

QStringList ids(const std::vector<Vehicle>& list) {
    QStringList out;
    for (const Vehicle& v : list) out << v.id;
    return out;
}

TEST(VehicleSelectionOrder, SortsAndLabels) {
    // The input order a6, a4, golf matches none of the expected orders, so a sort that hands the
    // list back untouched fails in every case.
    const std::vector<Vehicle> all = {vehicle("a6", "Audi", "A6", 2018, 3),
                                      vehicle("a4", "audi", "a4", std::nullopt, 1),
                                      vehicle("golf", "VW", "Golf", 2021, 2)};
    struct Case {
        const char* sort;
        QStringList order;
    };
    // "other" is not a known sort key; it has to fall back to the same order as "recent" rather
    // than leave the list as it came.
    const Case cases[] = {
        {"az", {"a4", "a6", "golf"}},  // audi a4 before Audi A6: case does not matter
        {"za", {"golf", "a6", "a4"}},     {"year", {"golf", "a6", "a4"}},  // no year counts as 0 and comes last
        {"recent", {"a6", "golf", "a4"}},                                  // newest change first
        {"other", {"a6", "golf", "a4"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ids(sortVehiclesForSelection(all, c.sort)), c.order) << c.sort;

    Vehicle focus = vehicle("f", "Ford", "Focus", 2019, 0);
    focus.licensePlate = "AB-123-C";
    // The picked label puts the year in brackets and the plate after a dash, while the search
    // title below writes the same year bare.
    EXPECT_EQ(vehicleSelectionResult(focus), (QVariantMap{{"id", "f"}, {"info", "Ford Focus (2019) - AB-123-C"}}));
    // With no make, model, year or plate the label is empty, with no stray brackets or dash.
    EXPECT_EQ(vehicleSelectionResult(vehicle("p", "", "", std::nullopt, 0))["info"], "");
    focus.clientName = "Ann";
    EXPECT_EQ(vehicleSearchRecord(focus).title, "Ford Focus 2019");
    EXPECT_EQ(vehicleSearchRecord(focus).subtitle, "AB-123-C · Ann");
    // The make is one space, not an empty string, so the plate becomes the title only if blank
    // parts count as missing.
    Vehicle plateOnly = vehicle("x", " ", "", std::nullopt, 0);
    plateOnly.licensePlate = "XX-1";
    EXPECT_EQ(vehicleSearchRecord(plateOnly).title, "XX-1");
    // The owner may be stored as a label key; a blank plate leaves no separator behind.
    Vehicle desk = vehicle("d", "Ford", "Ka", std::nullopt, 0);
    desk.licensePlate = "  ";
    desk.clientName = "client_kinds.front_desk";
    EXPECT_EQ(vehicleSearchRecord(desk).subtitle, "Front desk");
}

// Opens the page as a real route, with the closing delay on a clock the test moves, and keeps what
// the route hands back when it closes.
class VehicleSelectionTest : public test::VehicleUiTest {
protected:
    // The base has to run first: withRouter builds its page stack in the window and layout created
    // there.
    void SetUp() override {
        VehicleUiTest::SetUp();
        withRouter();
    }
    // Hides the base's addVehicle. Each row gets plate P-1 and no year, and a null clientId is
    // stored as SQL NULL.
    void addVehicle(const char* id, const char* make, const char* model, const char* clientId) {
        exec("INSERT INTO vehicles (id, user_id, make, model, client_id, license_plate, updated_at) VALUES "
             "(?, ?, ?, ?, ?, 'P-1', ?)",
             {QString::fromLatin1(id), userId, QString::fromLatin1(make), QString::fromLatin1(model),
              clientId ? SqlValue(QString::fromLatin1(clientId)) : SqlValue(), nowUtcIso()});
    }
    VehicleSelectionSheet* open(std::optional<QString> clientId) {
        VehicleSelectionSheet::Deps deps;
        deps.repo = repo();
        deps.router = router.get();
        deps.timers = &timers;
        VehicleSelectionSheet* page = nullptr;
        // Each opening gets its own holder. The coroutine of an earlier page still owns the old
        // one, so its late end cannot write into this result.
        result = std::make_shared<std::optional<QVariant>>();
        auto pushed = router->pushRoute(appPageRoute([&](AppRouter&) {
            page = new VehicleSelectionSheet(clientId, deps);
            return page;
        }));
        // The task and the holder are passed as parameters, not captured: parameters live in the
        // coroutine's frame, while captures would die with this temporary lambda at the first
        // suspension.
        detach([](QCoro::Task<std::optional<QVariant>> t, std::shared_ptr<std::optional<QVariant>> out)
                   -> QCoro::Task<void> { *out = co_await std::move(t); }(std::move(pushed), result),
               window.get(), QStringLiteral("test"));
        // The route builder sets page through a reference to this function's local, so it has to
        // have run before open returns; waiting for the load also lets callers read shown() at
        // once.
        EXPECT_TRUE(waitUntil([&] { return page && !page->loading(); }));
        return page;
    }

    // Outlives the pages that hold a pointer to it: TearDown drops the router and window before
    // the fixture's members are destroyed.
    ManualTimerSource timers;
    std::shared_ptr<std::optional<QVariant>> result;
};

TEST_F(VehicleSelectionTest, TheClientsVehiclesSearchedAndPicked) {
    VehicleSelectionSheet* empty = open(QStringLiteral("c1"));
    EXPECT_TRUE(empty->shown().empty());
    EXPECT_NE(empty->findChild<AppText*>(), nullptr);
    router->popWithoutValue();
    pumpEvents();

    addVehicle("v1", "Ford", "Focus", "c1");
    addVehicle("v2", "Ford", "Fiesta", "c2");
    addVehicle("v3", "Opel", "Corsa", "c1");
    VehicleSelectionSheet* page = open(QStringLiteral("c2"));
    EXPECT_EQ(ids(page->shown()), QStringList{"v2"});
    router->popWithoutValue();
    pumpEvents();

    page = open(QStringLiteral("c1"));
    // Fixes the order for the check: the rows' change times lie moments apart, while by name Ford
    // always comes before Opel.
    page->setSort(QStringLiteral("az"));
    EXPECT_EQ(ids(page->shown()), (QStringList{"v1", "v3"}));
    page->setQuery(QStringLiteral("corsa"));
    // The search may answer after setQuery returns, so the list is polled, not read once.
    EXPECT_TRUE(waitUntil([&] { return page->shown().size() == 1; }));
    EXPECT_EQ(page->shown().front().id, "v3");
    page->setQuery(QStringLiteral("fiesta"));  // another client's vehicle: no results here
    EXPECT_TRUE(waitUntil([&] { return page->shown().empty(); }));
    page->setQuery(QString());
    EXPECT_TRUE(waitUntil([&] { return page->shown().size() == 2; }));

    // A vehicle added elsewhere while a search is open joins the result when it matches.
    page->setQuery(QStringLiteral("opel"));
    // Waiting for exactly v3 first makes sure that the second entry further down can only come
    // from the new row.
    EXPECT_TRUE(waitUntil([&] { return ids(page->shown()) == QStringList{"v3"}; }));
    addVehicle("v4", "Opel", "Astra", "c1");
    // The row was written with plain SQL, so the test announces the table change itself. v4 is an
    // Opel of c1 and joins v3 under the query still set.
    db->notifyTablesUpdated({QStringLiteral("vehicles")});
    EXPECT_TRUE(waitUntil([&] { return page->shown().size() == 2; })) << ids(page->shown()).join(',').toStdString();
    page->setQuery(QString());
    // All of c1's vehicles again: v1, v3 and v4, but not v2, which belongs to c2.
    EXPECT_TRUE(waitUntil([&] { return page->shown().size() == 3; }));

    // A tap on a vehicle's tile picks it.
    pumpEvents();
    VehiclePickTile* focus = nullptr;
    for (VehiclePickTile* t : page->findChildren<VehiclePickTile*>())
        if (t->title()->text() == "Ford Focus") focus = t;
    // Asserted, not just expected, because the next step dereferences the tile.
    ASSERT_TRUE(focus);
    QTest::mouseClick(focus->card()->surface(), Qt::LeftButton);
    // Tests the delay from both sides: nothing at 199 ms, the result once 1 more makes 200.
    timers.advance(std::chrono::milliseconds(199));
    pumpEvents();
    EXPECT_FALSE(result->has_value());
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(waitUntil([&] { return result->has_value(); }));
    // The row has no year, so the label goes from the model straight to the plate.
    EXPECT_EQ((*result)->toMap(), (QVariantMap{{"id", "v1"}, {"info", "Ford Focus - P-1"}}));
}

// The app bar's sort is an icon; its menu holds the four orders, and the current one is its tooltip.
TEST_F(VehicleSelectionTest, TheSortIconOffersTheFourOrders) {
    addVehicle("v1", "Ford", "Focus", "c1");
    addVehicle("v3", "Opel", "Corsa", "c1");
    VehicleSelectionSheet* page = open(QStringLiteral("c1"));
    ListSortMenu* menu = page->sortMenu();
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu->showsLabel());
    EXPECT_LT(menu->width(), 100);
    QStringList labels;
    for (const AppDropdownItem& item : menu->dropdown()->options().items) labels << item.label;
    EXPECT_EQ(labels, (QStringList{translate("common.sort_recent"), translate("common.sort_name_az"),
                                   translate("common.sort_name_za"), translate("selection.sort_year")}));
    // Nothing has been chosen yet, so this also pins "recent" as the starting order.
    EXPECT_EQ(menu->toolTip(), translate("common.sort_recent"));
    // Chosen through the menu, not with setSort, so the checks cover the path from menu to page;
    // they read the new order at once, without waiting.
    menu->choose(QStringLiteral("za"));
    EXPECT_EQ(page->sort(), "za");
    EXPECT_EQ(ids(page->shown()), (QStringList{"v3", "v1"}));
    EXPECT_EQ(menu->toolTip(), translate("common.sort_name_za"));
}

}  // namespace
}  // namespace qw
