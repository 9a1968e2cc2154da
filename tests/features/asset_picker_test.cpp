// The quick-add asset picker over the real tables: a client's vehicles newest change first, the
// search field only above six, a load that ends after a newer one dropped, failures that leave an
// empty first list or the earlier one, the list following the table, and a vehicle made from the
// picker picked at once.
#include "features/jobs/asset_picker.h"
#include "features/vehicles/quick_vehicle_form.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/form_text_field.h"
#include "ui/inputs/suggestion_text_field.h"
#include "ui/lists/search_input.h"
#include "vehicle_ui_fixture.h"

#include <QCoroTimer>

namespace qw {
namespace {

using synctest::await;

class AssetPickerTest : public test::VehicleUiTest {
protected:
    void TearDown() override {
        picker.reset();
        state.reset();
        VehicleUiTest::TearDown();
    }
    AssetPickerState::Deps deps() {
        AssetPickerState::Deps d;
        d.vehicles = repo();
        d.properties = PropertyRepo(repoDeps());
        d.database = db.get();
        return d;
    }
    void addVehicles(int count, const QString& client) {
        for (int i = 0; i < count; ++i)
            exec("INSERT INTO vehicles (id, user_id, make, model, license_plate, client_id, client_name, created_at, "
                 "updated_at) VALUES (?, ?, 'Ford', ?, ?, ?, 'Nora', '2026-01-01T00:00:00Z', ?)",
                 {QStringLiteral("v%1").arg(i), userId, QStringLiteral("Model %1").arg(i),
                  QStringLiteral("B-%1").arg(i), client, QStringLiteral("2026-01-%1T00:00:00Z").arg(10 + i)});
    }
    void show(std::function<void(RecordRef)> onPick = {}) {
        picker = std::make_unique<AssetPicker>(state.get(), std::move(onPick), [] {});
        picker->setParent(window.get());
        layout->addWidget(picker.get());
        picker->show();
        settle();
    }
    QStringList tileLabels() {
        QStringList out;
        for (AssetPickerTile* t : picker->tiles()) out << t->accessibleName();
        return out;
    }

    std::unique_ptr<AssetPickerState> state;
    std::unique_ptr<AssetPicker> picker;
};

// Seven vehicles of the client (and one of another): the six changed last, newest first, and a
// search field; a search over all seven finds the oldest; with six no search field.
TEST_F(AssetPickerTest, TheNewestSixAndTheSearchAboveSix) {
    addVehicles(7, "c1");
    exec(
        "INSERT INTO vehicles (id, user_id, make, model, client_id, updated_at) VALUES ('x', ?, 'Opel', 'Astra', 'c2', "
        "'2026-02-01T00:00:00Z')",
        {userId});
    state = std::make_unique<AssetPickerState>(AssetKind::vehicle, ClientRef{"c1", "Nora"}, deps());
    show();
    ASSERT_TRUE(test::waitUntil([&] { return state->options().has_value(); }));
    settle();
    EXPECT_EQ(state->options()->size(), 7u);
    QStringList expected;
    for (int i = 6; i >= 1; --i)
        expected << vehicleLabel("Ford", QStringLiteral("Model %1").arg(i), QStringLiteral("B-%1").arg(i), QString());
    EXPECT_EQ(tileLabels(), expected);
    EXPECT_TRUE(picker->searchField()->isVisible());
    state->setQuery(QStringLiteral("Model 0"));
    ASSERT_TRUE(test::waitUntil([&] { return tileLabels().size() == 1; }));
    EXPECT_TRUE(tileLabels().first().contains("Model 0"));

    // The table followed: one vehicle gone leaves six and no search field.
    state->setQuery(QString());
    exec("DELETE FROM vehicles WHERE id = 'v0'");
    db->notifyTablesUpdated({QStringLiteral("vehicles")});
    ASSERT_TRUE(test::waitUntil([&] { return state->options() && state->options()->size() == 6; }));
    settle();
    EXPECT_FALSE(picker->searchField()->isVisible());

    // A vehicle added while a search is open joins its result when it matches.
    state->setQuery(QStringLiteral("Model 2"));
    ASSERT_TRUE(test::waitUntil([&] { return tileLabels().size() == 1; }));
    exec("INSERT INTO vehicles (id, user_id, make, model, license_plate, client_id, updated_at) VALUES ('v9', ?, "
         "'Ford', 'Model 2', 'B-99', 'c1', '2026-01-30T00:00:00Z')",
         {userId});
    db->notifyTablesUpdated({QStringLiteral("vehicles")});
    EXPECT_TRUE(test::waitUntil([&] {
        settle();
        return tileLabels().size() == 2;
    })) << tileLabels().join(',').toStdString();
}

// Overlapping loads: a slow first one that ends after a second is dropped. A failed first load
// gives an empty list (no endless progress line); a failed later one keeps the list.
TEST_F(AssetPickerTest, OnlyTheLatestLoadIsAppliedAndFailuresStopTheProgress) {
    int calls = 0;
    bool fail = false;
    AssetPickerState::Deps d = deps();
    d.load = [&](AssetKind, QString) -> QCoro::Task<std::vector<RecordRef>> {
        const int call = ++calls;
        if (fail) throw std::runtime_error("read failed");
        if (call == 1) co_await QCoro::sleepFor(std::chrono::milliseconds(150));
        co_return std::vector<RecordRef>{
            {QStringLiteral("r%1").arg(call), QStringLiteral("Load %1").arg(call), {}, {}}};
    };
    state = std::make_unique<AssetPickerState>(AssetKind::property, ClientRef{"c1", "Nora"}, d);
    await(state->loadAssets());
    ASSERT_TRUE(state->options().has_value());
    EXPECT_EQ(state->options()->front().label, "Load 2");
    synctest::pumpEvents(2);
    QCoro::waitFor(QCoro::sleepFor(std::chrono::milliseconds(250)));
    synctest::pumpEvents(2);
    EXPECT_EQ(state->options()->front().label, "Load 2") << "the older load ended later and was dropped";
    EXPECT_EQ(state->loadCounter(), 2);

    fail = true;
    await(state->loadAssets());
    EXPECT_EQ(state->options()->front().label, "Load 2");

    state = std::make_unique<AssetPickerState>(AssetKind::property, ClientRef{"c1", "Nora"}, d);
    ASSERT_TRUE(test::waitUntil([&] { return state->options().has_value(); }));
    EXPECT_TRUE(state->options()->empty());
}

// Until the first load ends only a progress indicator shows; a vehicle picked from the list is
// handed on without client fields (the picker's client is the one chosen already).
TEST_F(AssetPickerTest, OnlyProgressUntilLoadedAndAListedPickCarriesNoClient) {
    addVehicles(1, "c1");
    bool release = false;
    AssetPickerState::Deps d = deps();
    const VehicleRepo vehicles = repo();
    d.load = [&release, vehicles](AssetKind, QString clientId) -> QCoro::Task<std::vector<RecordRef>> {
        while (!release) co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        QCoro::Task<std::vector<Vehicle>> read = vehicles.vehiclesOfClient(clientId);
        co_return vehicleAssetOptions(co_await std::move(read));
    };
    state = std::make_unique<AssetPickerState>(AssetKind::vehicle, ClientRef{"c1", "Nora"}, d);
    std::optional<RecordRef> picked;
    show([&](RecordRef r) { picked = r; });
    EXPECT_TRUE(picker->findChild<SpinnerView*>());
    EXPECT_FALSE(picker->newButton()->isVisible());
    EXPECT_FALSE(picker->searchField()->isVisible());

    release = true;
    ASSERT_TRUE(test::waitUntil([&] { return picker->tiles().size() == 1; }));
    settle();
    EXPECT_TRUE(picker->newButton()->isVisible());
    test::mouseClick(picker->tiles().first());
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->id, "v0");
    EXPECT_EQ(picked->clientId, "");
    EXPECT_EQ(picked->clientName, "");
}

// "New vehicle" pushes the quick vehicle form with the client; what it saves is picked at once,
// labelled by make, model, plate and year.
TEST_F(AssetPickerTest, AVehicleMadeFromThePickerIsPicked) {
    QuickAddPage first;
    first.title = QStringLiteral("Sheet");
    auto* flow = new QuickAddFlow(first, window.get());
    std::optional<RecordRef> picked;
    flow->push(assetPickerPage(
        flow, window.get(), AssetKind::vehicle, ClientRef{"c1", "Nora"}, [&](RecordRef r) { picked = r; }, deps()));
    EXPECT_EQ(flow->current().title, translate("vehicles.select_vehicle"));
    EXPECT_EQ(flow->current().subtitle.value_or(""), "Nora");
    picker.reset(qobject_cast<AssetPicker*>(flow->current().body()));
    ASSERT_TRUE(picker);
    picker->setParent(window.get());
    layout->addWidget(picker.get());
    picker->show();
    settle();
    test::mouseClick(picker->newButton());
    settle();
    EXPECT_EQ(flow->current().title, translate("vehicles.new_vehicle"));
    std::unique_ptr<QWidget> form(flow->current().body());
    auto* vehicleForm = qobject_cast<QuickVehicleForm*>(form.get());
    ASSERT_TRUE(vehicleForm);
    auto* owner = vehicleForm->findChild<AppText*>(QStringLiteral("quickVehicleOwnerName"));
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->text(), "Nora");
    vehicleForm->makeField()->field()->setText("Skoda");
    vehicleForm->modelField()->field()->setText("Octavia");
    vehicleForm->yearField()->setText("2019");
    std::unique_ptr<QWidget> create(flow->current().primary());
    test::mouseClick(create.get());
    ASSERT_TRUE(test::waitUntil([&] { return picked.has_value(); }));
    EXPECT_FALSE(picked->id.isEmpty());
    EXPECT_EQ(picked->label, vehicleLabel("Skoda", "Octavia", QString(), "2019"));
    EXPECT_EQ(picked->clientId, "c1");
}

}  // namespace
}  // namespace qw
