// A stock list imported from a spreadsheet through the inventory list's own entry, in the real
// window against the in-process stand-in: the add button's import action reads the picked file,
// and its items show in the list and reach the backend.
#include "app_end_to_end_fixture.h"
#include "features/inventory/inventory_repo.h"
#include "features/inventory/inventory_screen.h"
#include "platform/file_picker.h"
#include "ui/lists/speed_dial_fab.h"

#include <QTest>

namespace qw {
namespace {

using synctest::waitUntil;

// The spreadsheet the user picks.
class StockSheetPicker : public FilePicker {
public:
    QCoro::Task<QList<PickedFile>> pickImages(bool, std::optional<int>) override { co_return {}; }
    QCoro::Task<QList<PickedFile>> pickFiles(bool) override {
        ++asked;
        const QByteArray csv =
            "Name,SKU,Quantity,Selling price\nBlank HU66,HU66-B,12,9.50\nRemote shell 3B,RS-3,4,14\n";
        co_return QList<PickedFile>{
            PickedFile{QStringLiteral("stock.csv"), QStringLiteral("/docs/stock.csv"), csv.size(), csv}};
    }
    int asked = 0;
};

class InventoryImportEndToEndTest : public test::AppEndToEndTest {
protected:
    FilePicker* filePicker() override { return &picker; }
    void resetServices() override { InventoryRepo::resetInstance(); }
    StockSheetPicker picker;
};

TEST_F(InventoryImportEndToEndTest, TheListsImportEntryBringsTheSheetsItemsIntoTheList) {
    finishSetupAndDeclineTours();
    root->navigator()->go("/inventory");
    auto* screen = waitShown<InventoryScreen>();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto* c = screen->listBody()->member();
            return c && !c->state().loading;
        },
        kWaitMs));
    EXPECT_TRUE(screen->listBody()->view()->shownIds().isEmpty());

    // Open the add button's actions and press the import one (the second small button).
    SpeedDialFab* fab = screen->addButton();
    fab->toggle();
    ASSERT_TRUE(waitUntil([&] { return fab->isOpen() && fab->unfold() == 1.0; }, kWaitMs)) << "the small buttons rest";
    // Pressed where the window shows it, once nothing else (a toast, a banner that moves the page)
    // lies over that point: on a loaded machine those may still be arriving.
    QPoint onImport;
    ASSERT_TRUE(waitUntil(
        [&] {
            onImport = fab->mapTo(root.get(), fab->miniHome(1).center());
            const QWidget* hit = root->childAt(onImport);
            return hit && fab->isAncestorOf(hit);
        },
        kWaitMs))
        << "the import button is the one under the pointer";
    QTest::mouseClick(root->windowHandle(), Qt::LeftButton, {}, onImport);
    ASSERT_TRUE(waitUntil([&] { return picker.asked == 1; }, kWaitMs)) << "the import asks for a file";

    ASSERT_TRUE(waitUntil([&] { return screen->listBody()->view()->shownIds().size() == 2; }, kWaitMs));
    EXPECT_EQ(cell("SELECT group_concat(name || ':' || quantity, '|') FROM (SELECT * FROM inventory ORDER BY name)"),
              "Blank HU66:12|Remote shell 3B:4");
    ASSERT_TRUE(waitUntil(
        [&] {
            return server->store().select("inventory", dev::Caller{"authenticated", userId}).size() == 2;
        },
        kWaitMs));
}

}  // namespace
}  // namespace qw
