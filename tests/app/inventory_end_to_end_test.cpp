// A stock item's road in the real window against the in-process stand-in, as a user: added
// offline with a photo from the list's "create" action (its URL arrives after reconnecting), units
// added at a gross cost and removed on its page, a quantity typed on the form while another sale
// took units, a notes-only edit, the photo replaced (the old object leaves storage), a shelf label
// printed on a scripted label printer, and the item deleted.
#include "app_end_to_end_fixture.h"
#include "core/money.h"
#include "features/inventory/add_inventory_screen.h"
#include "features/inventory/inventory_details_screen.h"
#include "features/inventory/inventory_label_print.h"
#include "features/inventory/inventory_repo.h"
#include "platform/printing/fake_ble_scanner.h"
#include "platform/printing/fake_gatt.h"
#include "platform/printing/label_printer_ble.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/surface_card.h"
#include "ui/inputs/purchase_basis_editor.h"
#include "ui/photos/cutout_offer.h"
#include "ui/printing/label_printer_picker.h"
#include "ui/tappable_surface.h"
#include "ui/toast.h"
#include "ui/toast_card.h"

#include <QBuffer>
#include <QImage>

namespace qw {
namespace {

using synctest::await;
using synctest::waitUntil;

const QString kBucket = QStringLiteral("inventory-images");

QByteArray jpeg(Qt::GlobalColor color) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    image.save(&out, "JPG");
    return bytes;
}

class GivenPhoto : public FilePicker {
public:
    QCoro::Task<QList<PickedFile>> pickImages(bool, std::optional<int>) override {
        co_return QList<PickedFile>{PickedFile{"item.jpg", "/tmp/item.jpg", bytes.size(), bytes}};
    }
    QCoro::Task<QList<PickedFile>> pickFiles(bool) override { co_return {}; }
    QByteArray bytes;
};

class InventoryEndToEndTest : public test::AppEndToEndTest {
protected:
    FilePicker* filePicker() override { return &picker; }
    void resetServices() override {
        InventoryRepo::resetInstance();
        LabelPrinterBle::resetInstance();
    }
    void SetUp() override {
        // No cut-out model on this machine: the photo is kept as picked.
        CutoutOfferSteps::current().isAvailable = []() -> QCoro::Task<bool> { co_return false; };
        AppEndToEndTest::SetUp();
        // A DYMO label printer in range that takes every job.
        printer.services = {GattService{label_ble::dymoService,
                                        {testing::gattCharacteristic(label_ble::dymoWrite, true, false),
                                         testing::gattCharacteristic(label_ble::dymoReply, false, false, true)}}};
        printer.onWrite = [](testing::FakeDevice& d, const QByteArray&) { d.send(QByteArray::fromHex("1B5200")); };
        BleAdvertisement ad;
        ad.deviceId = QStringLiteral("AA:BB:CC:00:11:22");
        ad.name = QStringLiteral("LetraTag 200B");
        ad.rssi = -40;
        ad.serviceUuids = {QString::fromLatin1(label_ble::dymoService)};
        adapter.adverts = {ad};
        LabelPrinterBle::Deps deps;
        deps.link = [this] { return std::make_unique<testing::FakeGattLink>(printer); };
        deps.sleeper = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
        deps.scanner = &adapter;
        LabelPrinterBle::instance().configure(deps);
    }
    void TearDown() override {
        AppEndToEndTest::TearDown();
        CutoutOfferSteps::current() = CutoutOfferSteps::standard();
    }

    // A shown sheet's widget of this type and name.
    template <class T> T* inSheet(const QString& name = {}) const {
        for (BottomSheet* s : root->findChildren<BottomSheet*>())
            if (s->isVisible())
                if (T* w = s->findChild<T*>(name); w && w->isVisible()) return w;
        return nullptr;
    }
    template <class T> T* waitInSheet(const QString& name = {}) {
        T* found = nullptr;
        waitUntil([&] { return (found = inSheet<T>(name)) != nullptr; }, kWaitMs);
        return found;
    }
    void confirmShownSheet() { click(waitInSheet<AppButton>(QStringLiteral("primaryAction"))); }
    QString toast() const {
        ToastCard* t = currentToastEntry();
        return t ? t->message() : QString();
    }
    qint64 quantity(const QString& id) {
        return cell("SELECT quantity FROM inventory WHERE id = ?", {id}).toLongLong();
    }
    qint64 serverQuantity(const QString& id) {
        for (const Json& row : server->store().select("inventory", dev::Caller{"authenticated", userId}))
            if (row.value("id", std::string()) == id.toStdString()) return row.value("quantity", qint64(-1));
        return -1;
    }
    // The device and the backend hold `expected`, pushed by the engine's own round, and the round
    // is over: nothing of the item waits in the queue, so the row holds the backend's stamp. (An
    // edit begun while a move is still on its way is refused as stale and settled by the conflict
    // flow, later.) A round that is slow or never comes fails here; the wait is generous for a
    // busy machine.
    bool agreeOn(const QString& id, qint64 expected) {
        return waitUntil(
            [&] {
                return serverQuantity(id) == expected && quantity(id) == expected &&
                       cell("SELECT COUNT(*) FROM sync_queue WHERE record_id = ?", {id}) == "0";
            },
            3 * kWaitMs);
    }
    QString imageUrl(const QString& id) { return cell("SELECT image_url FROM inventory WHERE id = ?", {id}); }
    qint64 historyCount(const QString& id, const QString& type) {
        return cell("SELECT COUNT(*) FROM inventory_history WHERE item_id = ? AND type = ?", {id, type}).toLongLong();
    }
    // The item form the details page pushed, once it shows the stored item.
    InventoryFormState* openEdit(InventoryDetailsScreen* detail) {
        click(detail->editButton());
        auto* screen = waitShown<AddInventoryScreen>();
        if (!screen) return nullptr;
        InventoryFormState* form = screen->form();
        waitUntil([&] { return !form->busy() && !form->quantityField()->text().isEmpty(); }, kWaitMs);
        return form;
    }
    void saveAndWaitClosed(InventoryFormState* form) {
        click(form->saveButton());
        ASSERT_TRUE(waitUntil([&] { return shown<AddInventoryScreen>() == nullptr; }, kWaitMs))
            << toast().toStdString();
    }

    GivenPhoto picker;
    testing::FakeDevice printer;
    testing::FakeBleScanner adapter;
};

// A row of the list opens the item's page with the row's item: the page shows it at once, before
// its own read of the database answers, and not a spinner first.
TEST_F(InventoryEndToEndTest, AListRowOpensItsPageWithTheItemAlreadyShown) {
    finishSetupAndDeclineTours();
    const QString id = await(InventoryRepo::instance().insertItem(
        Json{{"name", "Brass padlock"}, {"search_name", "brass padlock"}, {"quantity", 4}, {"critical_quantity", 1}}));
    root->navigator()->go("/inventory");
    SurfaceCard* card = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (card = shown<SurfaceCard>(QStringLiteral("stok-foto-") + id)) != nullptr; }, kWaitMs));
    InventoryDetailsScreen* detail = nullptr;
    bool shownBeforeLoaded = false;
    QTest::mouseClick(card->surface(), Qt::LeftButton, {}, card->surface()->rect().center());
    ASSERT_TRUE(waitUntil(
        [&] {
            if (detail) return true;
            detail = root->findChild<InventoryDetailsScreen*>();
            shownBeforeLoaded = detail && !detail->loaded() && detail->item();
            return detail != nullptr;
        },
        kWaitMs));
    EXPECT_TRUE(shownBeforeLoaded);
    EXPECT_EQ(detail->itemId(), id);
    ASSERT_TRUE(detail->item());
    EXPECT_EQ(detail->item()->name, "Brass padlock");
}

TEST_F(InventoryEndToEndTest, AddStockEditReplaceThePhotoPrintALabelAndDelete) {
    finishSetupAndDeclineTours();

    // Offline, from the list's "create": 9 units at 12.00 gross (20 %), with a photo.
    await(monitor->evaluate({}));
    ASSERT_FALSE(monitor->isOnline());
    root->navigator()->go("/inventory?action=create");
    auto* screen = waitShown<AddInventoryScreen>();
    ASSERT_NE(screen, nullptr);
    InventoryFormState* form = screen->form();
    ASSERT_TRUE(waitUntil([&] { return !form->busy(); }, kWaitMs));
    type(form->nameField(), "Euro cylinder");
    type(form->skuField(), "CYL-30");
    form->quantityField()->setText("9");
    auto* basis = form->findChild<PurchaseBasisEditor*>();
    ASSERT_NE(basis, nullptr);
    for (BasisChoice* s : basis->segments())
        if (s->property("basis").toString() == "gross") click(s);
    ASSERT_TRUE(waitUntil([&] { return !basis->chips().isEmpty(); }, kWaitMs));
    for (BasisChoice* c : basis->chips())
        if (c->property("rate").toDouble() == 20) click(c);
    type(form->costField(), "12");
    type(form->priceField(), "25");
    picker.bytes = jpeg(Qt::darkCyan);
    click(screen->findChild<QWidget*>(InventoryFormTourKeys::photo));
    ASSERT_TRUE(waitUntil([&] { return form->hasPhoto(); }, kWaitMs));
    saveAndWaitClosed(form);
    const QString id = cell("SELECT id FROM inventory WHERE name = 'Euro cylinder' AND deleted_at IS NULL");
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(quantity(id), 9);
    EXPECT_DOUBLE_EQ(cell("SELECT cost_price FROM inventory WHERE id = ?", {id}).toDouble(), 10.0);
    ASSERT_FALSE(imageUrl(id).startsWith("http")) << "a local copy while offline";

    // Back online: the queued upload goes up and the row holds the URL.
    await(monitor->evaluate({InterfaceKind::ethernet}));
    ASSERT_TRUE(monitor->isOnline());
    ASSERT_TRUE(waitUntil([&] { return imageUrl(id).startsWith("http"); }, kWaitMs)) << imageUrl(id).toStdString();
    const QString firstUrl = imageUrl(id);
    const QString firstObject = inventoryImageObjectPath(firstUrl, userId).value_or(QString());
    EXPECT_TRUE(objectExists(kBucket, firstObject));

    // Its page: 3 added at the gross cost the sheet shows (10 net is 12 at 20 %), 2 removed.
    root->navigator()->go("/inventory/" + id);
    auto* detail = waitShown<InventoryDetailsScreen>();
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(waitUntil([&] { return detail->loaded() && detail->plusButton(); }, kWaitMs));
    click(detail->plusButton());
    auto* cost = waitInSheet<FormTextField>(QStringLiteral("stockCostField"));
    ASSERT_NE(cost, nullptr);
    EXPECT_EQ(parseAmount(cost->text()).value_or(-1), 12.0);
    inSheet<FormTextField>(QStringLiteral("stockQuantityField"))->setText("3");
    confirmShownSheet();
    // (The database is read once the toast says the change is done: the change holds its
    // transaction while it runs.)
    ASSERT_TRUE(waitUntil(
        [&] {
            return toast() == translateArgs(QStringLiteral("inventory.quantity_increased"), {"3", "12"});
        },
        kWaitMs))
        << toast().toStdString();
    ASSERT_TRUE(agreeOn(id, 12)) << quantity(id) << " here, " << serverQuantity(id) << " on the backend";
    EXPECT_DOUBLE_EQ(
        cell("SELECT unit_cost FROM inventory_history WHERE item_id = ? AND type = 'add'", {id}).toDouble(), 10.0);
    ASSERT_TRUE(
        waitUntil([&] { return inSheet<FormTextField>(QStringLiteral("stockQuantityField")) == nullptr; }, kWaitMs));
    click(detail->minusButton());
    FormTextField* removing = waitInSheet<FormTextField>(QStringLiteral("stockQuantityField"));
    ASSERT_NE(removing, nullptr);
    removing->setText("2");
    confirmShownSheet();
    ASSERT_TRUE(waitUntil(
        [&] {
            return toast() == translateArgs(QStringLiteral("inventory.quantity_decreased"), {"2", "10"});
        },
        kWaitMs))
        << toast().toStdString();
    ASSERT_TRUE(agreeOn(id, 10)) << quantity(id) << " here, " << serverQuantity(id) << " on the backend";
    ASSERT_TRUE(
        waitUntil([&] { return detail->quantityText() && detail->quantityText()->text().contains("10"); }, kWaitMs));

    // The form opens at 10; meanwhile another device sold 3 (a pull leaves 7). Typing 12 adds 2: 9.
    form = openEdit(detail);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->quantityField()->text(), "10");
    dev::Condition byId;
    byId.column = "id";
    byId.op = "eq";
    byId.value = id;
    const std::vector<Json> sold =
        server->store().update("inventory", dev::Caller{"authenticated", userId}, {byId}, Json{{"quantity", 7}});
    ASSERT_EQ(sold.size(), 1u);
    // This device as a pull leaves it.
    AppDatabase::instance().executeBlocking("UPDATE inventory SET quantity = 7, updated_at = ? WHERE id = ?",
                                            {QString::fromStdString(sold[0].value("updated_at", std::string())), id});
    AppDatabase::instance().notifyTablesUpdated({QStringLiteral("inventory")});
    form->quantityField()->setText("12");
    saveAndWaitClosed(form);
    EXPECT_TRUE(agreeOn(id, 9)) << quantity(id) << " here, " << serverQuantity(id) << " on the backend";
    EXPECT_EQ(historyCount(id, "edit"), 0) << "the quantity is a movement, not an edit";

    // Only the notes: one "edit" entry.
    form = openEdit(detail);
    ASSERT_NE(form, nullptr);
    form->notesField()->setText("Fits most doors");
    saveAndWaitClosed(form);
    EXPECT_EQ(historyCount(id, "edit"), 1);
    EXPECT_EQ(cell("SELECT notes FROM inventory WHERE id = ?", {id}), "Fits most doors");
    EXPECT_EQ(quantity(id), 9);

    // A new photo: the old object leaves the stand-in's storage.
    form = openEdit(detail);
    ASSERT_NE(form, nullptr);
    picker.bytes = jpeg(Qt::darkRed);
    click(shown<QWidget>(InventoryFormTourKeys::photo));
    ASSERT_TRUE(waitUntil([&] { return form->pickedPhoto().has_value(); }, kWaitMs));
    saveAndWaitClosed(form);
    ASSERT_TRUE(waitUntil([&] { return imageUrl(id).startsWith("http") && imageUrl(id) != firstUrl; }, kWaitMs));
    EXPECT_TRUE(objectExists(kBucket, inventoryImageObjectPath(imageUrl(id), userId).value_or(QString())));
    EXPECT_FALSE(objectExists(kBucket, firstObject));

    // A shelf label: the notice once, the label type, the printer found nearby; the label prints.
    click(detail->labelButton());
    confirmShownSheet();
    // The SKU's barcode label (the item has no shelf location, so those labels are off).
    QWidget* option = nullptr;
    LabelTypeSheet* typeSheet = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (BottomSheet* s : root->findChildren<BottomSheet*>())
                if (auto* sheet = s->findChild<LabelTypeSheet*>(); sheet && sheet->isVisible())
                    for (QWidget* row : sheet->optionRows())
                        if (row->isEnabled() && !option) {
                            option = row;
                            typeSheet = sheet;
                        }
            return option != nullptr;
        },
        kWaitMs));
    EXPECT_TRUE(typeSheet->findChild<LabelTypeChooser*>()) << "the printer can be changed from the sheet";
    click(option->findChild<TappableSurface*>());
    QWidget* found = waitInSheet<QWidget>(QStringLiteral("labelPrinterOption"));
    ASSERT_NE(found, nullptr) << toast().toStdString();
    click(found->findChild<TappableSurface*>());
    ASSERT_TRUE(waitUntil([&] { return toast() == translate("inventory.label_printed"); }, kWaitMs))
        << toast().toStdString();
    EXPECT_FALSE(printer.writes.empty());
    EXPECT_EQ(printer.connectedIds, QStringList{"AA:BB:CC:00:11:22"});

    // Deleted: the page leaves for the list and the backend's row goes.
    detach(detail->confirmDelete(), detail, QStringLiteral("test"));
    confirmShownSheet();
    ASSERT_TRUE(waitUntil([&] { return QUrl(location()).path() == "/inventory"; }, kWaitMs))
        << location().toStdString();
    EXPECT_FALSE(cell("SELECT deleted_at FROM inventory WHERE id = ?", {id}).isEmpty());
    ASSERT_TRUE(waitUntil(
        [&] {
            return server->store().select("inventory", dev::Caller{"authenticated", userId}).empty();
        },
        kWaitMs));
}

}  // namespace
}  // namespace qw
