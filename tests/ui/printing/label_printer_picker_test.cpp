/*
 * Drives the label printer picker and its change flow against a fake BLE scanner and scoped
 * printer preferences, with animation time moved by hand. The fixture points the LabelPrinterBle
 * singleton at the scanner, and tests shape a scan through the scanner's flags (holding,
 * scanFails, adapter). A picking task finishes once its sheet has closed, so tests close or
 * choose, advance the clock by 400 and then await. The last test leaves the sheet aside and checks
 * the row that shows the stored printer.
 */
#include "core/translations.h"
#include "platform/printing/label_printer_ble.h"
#include "platform/printing/printer_service.h"
#include "support/await_task.h"
#include "ui/app_button.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/printing/label_printer_picker.h"
#include "ui/printing/printing_pieces.h"
#include "ui/toast.h"
#include "ui/toast_card.h"

#include "platform/printing/fake_ble_scanner.h"
#include "platform/printing/printing_fixture.h"
#include "ui/ui_test_support.h"

#include <QSettings>
#include <QTest>

namespace qw {
namespace {

// The service is the only one the device advertises, and it is what lets a nameless device such as
// NI:02 come out as a niimbot.
BleAdvertisement labelAdvert(const QString& id, const QString& name, int rssi, const char* service) {
    return BleAdvertisement{id, name, {QString::fromLatin1(service)}, rssi};
}

class LabelPrinterPickerTest : public test::UiFixture {
public:
    void SetUp() override {
        UiFixture::SetUp();
        scope = std::make_unique<testing::PrinterPrefsScope>();
        LabelPrinterBle::Deps deps;
        deps.scanner = &scanner;
        LabelPrinterBle::instance().configure(deps);
        // The weaker signal comes first, -71 before -52, so a list in arrival order would differ
        // from one sorted by strength.
        scanner.adverts = {labelAdvert("DY:01", "DYMO LT-200B", -71, label_ble::dymoService),
                           labelAdvert("NI:02", "", -52, label_ble::niimbotService)};
    }
    void TearDown() override {
        // topSheet can still return a sheet that is closing, so each pass moves the clock past the
        // closing animation before it asks again.
        while (BottomSheet* sheet = topSheet(window.get())) {
            sheet->closeWithoutValue();
            clock->advance(400);
        }
        // A test that stopped early may have left its scan held; releasing it lets the scan end
        // before the singleton and the preferences go.
        scanner.release();
        UiFixture::TearDown();
        LabelPrinterBle::resetInstance();
        scope.reset();
    }
    LabelPrinterScanSheet* picker() const {
        BottomSheet* sheet = topSheet(window.get());
        // A sheet on its way out does not count, so null means that no open picker is on top.
        return sheet && !sheet->isClosing() ? sheet->findChild<LabelPrinterScanSheet*>() : nullptr;
    }
    static QString toastText() {
        ToastCard* card = currentToastEntry();
        return card ? card->message() : QString();
    }

    std::unique_ptr<testing::PrinterPrefsScope> scope;
    testing::FakeBleScanner scanner;
};

TEST_F(LabelPrinterPickerTest, ScanShowsProgressThenThePrintersStrongestFirst) {
    // The held scan stays pending until release(), which gives the checks a state in the middle of
    // a scan.
    scanner.holding = true;
    auto picking = showLabelPrinterPicker(window.get(), LabelPrinterBle::instance());
    clock->advance(400);
    LabelPrinterScanSheet* p = picker();
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->scanning());
    EXPECT_TRUE(p->foundPrinters().isEmpty());
    EXPECT_TRUE(p->progress()->isVisibleTo(p));
    EXPECT_FALSE(p->refreshButton()->isEnabled()) << "refresh only while idle";
    // The scanner notes one timeout per scan, so the size of the list is the number of scans
    // begun.
    EXPECT_EQ(scanner.timeouts.size(), 1) << "one scan";
    // The scanner is still held here, so a startScan during a scan has to finish on its own rather
    // than wait for the running one.
    test::await(p->startScan());
    EXPECT_EQ(scanner.timeouts.size(), 1) << "no second scan while one runs";

    scanner.release();
    ASSERT_TRUE(QTest::qWaitFor([p] { return !p->scanning(); }, 3000));
    EXPECT_EQ(scanner.timeouts.first(), LabelPrinterBle::kScanTime);
    ASSERT_EQ(p->rows().size(), 2);
    // The cast is unchecked and relies on the picker building its rows as PrintingOptionTile.
    auto* first = static_cast<PrintingOptionTile*>(p->rows()[0]);
    EXPECT_EQ(first->title(), QStringLiteral("Yazıcı")) << "a nameless printer, strongest signal";
    EXPECT_EQ(first->subtitle(), "-52 dBm");
    EXPECT_TRUE(p->refreshButton()->isEnabled());

    first->tap();
    clock->advance(400);
    const std::optional<FoundLabelPrinter> chosen = test::await(std::move(picking));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->deviceId, "NI:02");
    EXPECT_EQ(chosen->kind, PrinterKind::niimbot);
}

TEST_F(LabelPrinterPickerTest, FailedScanShowsNoPrinterAndRefreshEmptiesFirst) {
    scanner.scanFails = true;
    auto picking = showLabelPrinterPicker(window.get(), LabelPrinterBle::instance());
    clock->advance(400);
    LabelPrinterScanSheet* p = picker();
    ASSERT_TRUE(QTest::qWaitFor([p] { return !p->scanning(); }, 3000));
    EXPECT_TRUE(p->foundPrinters().isEmpty()) << "the adverts before the failure are not offered";
    EXPECT_TRUE(p->emptyView()->isVisibleTo(p));
    EXPECT_TRUE(p->refreshButton()->isEnabled());

    scanner.scanFails = false;
    test::await(p->startScan());
    ASSERT_EQ(p->foundPrinters().size(), 2);
    // A second scan is held right after a good one: the two finds must be gone before release()
    // and be two again afterwards, not four.
    scanner.holding = true;
    auto again = p->startScan();
    EXPECT_TRUE(p->scanning());
    EXPECT_TRUE(p->foundPrinters().isEmpty()) << "the old list goes as the new scan starts";
    EXPECT_TRUE(p->rows().isEmpty());
    scanner.release();
    test::await(std::move(again));
    EXPECT_EQ(p->foundPrinters().size(), 2);

    topSheet(window.get())->closeWithoutValue();
    clock->advance(400);
    EXPECT_EQ(test::await(std::move(picking)), std::nullopt) << "dismissed";
}

TEST_F(LabelPrinterPickerTest, PickerClosedMidScanKeepsNothing) {
    scanner.holding = true;
    auto picking = showLabelPrinterPicker(window.get(), LabelPrinterBle::instance());
    clock->advance(400);
    // Closing the sheet may delete the picker before the last check; a QPointer turns null then,
    // where a raw pointer would dangle.
    QPointer<LabelPrinterScanSheet> p = picker();
    ASSERT_TRUE(p);
    topSheet(window.get())->closeWithoutValue();
    // Released after the close, so the results arrive at a picker whose sheet is already closing.
    scanner.release();
    clock->advance(400);
    // Deferred deletes run here, so below p is either null or a picker that outlived its sheet and
    // must hold no finds.
    test::AnimClock::flushDeletes();
    EXPECT_EQ(test::await(std::move(picking)), std::nullopt);
    if (p) {
        EXPECT_TRUE(p->foundPrinters().isEmpty());
    }
}

TEST_F(LabelPrinterPickerTest, ChangeFlowStoresTheChoiceOrSaysWhyNot) {
    auto* screen = new QWidget(window.get());
    screen->show();
    scanner.adapter = false;
    test::await(chooseLabelPrinter(screen, LabelPrinterBle::instance()));
    EXPECT_EQ(toastText(), translate("inventory.label_bluetooth_off"));
    EXPECT_FALSE(topSheet(window.get())) << "no picker while Bluetooth is off";

    scanner.adapter = true;
    // Taken before the choice: the final check needs a higher count, which shows that the registry
    // was told of the new printer.
    const int changes = PrinterRegistry::instance().changeCount();
    auto choosing = chooseLabelPrinter(screen, LabelPrinterBle::instance());
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker() && !picker()->scanning(); }, 3000));
    // The list runs from strong to weak, so last() is DY:01 at -71, the printer whose values are
    // expected in the preferences.
    picker()->choose(picker()->foundPrinters().last());
    clock->advance(400);
    test::await(std::move(choosing));
    QSettings* prefs = scope->prefs.get();
    EXPECT_EQ(prefs->value(printer_keys::labelId).toString(), "DY:01");
    EXPECT_EQ(prefs->value(printer_keys::labelName).toString(), "DYMO LT-200B");
    EXPECT_EQ(prefs->value(printer_keys::labelKind).toString(), "dymo");
    // The same choice is read back as the etiket role, so the raw keys and the service must agree
    // on one stored printer.
    const std::optional<PrinterConfig> stored =
        test::await(PrinterService::instance().loadPrinter(PrinterRole::etiket));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, QStringLiteral("DYMO LT-200B"));
    EXPECT_GT(PrinterRegistry::instance().changeCount(), changes);
}

TEST_F(LabelPrinterPickerTest, RowShowsTheRememberedPrinter) {
    QSettings* prefs = scope->prefs.get();
    struct Case {
        const char* what;
        QVariant id, name;
        QString shown;
        bool removable;
    };
    // The id decides whether a printer is remembered. Three spaces count as no id, so that case
    // shows the none-selected text and no remove button although a name is stored.
    const Case cases[] = {
        {"id and name", "AA:BB", "Shelf labels", "Shelf labels", true},
        {"id without a name", "AA:BB", QVariant(), "AA:BB", true},
        {"blank id", "   ", "Shelf labels", translate("printing.none_selected"), false},
        {"nothing", QVariant(), QVariant(), translate("printing.none_selected"), false},
    };
    for (const Case& c : cases) {
        // The cases share one store, so both keys are cleared first; an invalid QVariant then
        // stands for a key that is absent.
        prefs->remove(printer_keys::labelId);
        prefs->remove(printer_keys::labelName);
        if (c.id.isValid()) prefs->setValue(printer_keys::labelId, c.id);
        if (c.name.isValid()) prefs->setValue(printer_keys::labelName, c.name);
        auto* row = new LabelPrinterPicker(LabelPrinterBle::instance(), window.get());
        row->show();
        ASSERT_TRUE(QTest::qWaitFor([row] { return !row->loading(); }, 2000)) << c.what;
        EXPECT_EQ(row->nameText()->text(), c.shown) << c.what;
        EXPECT_EQ(row->removeButton()->isVisibleTo(row), c.removable) << c.what;
        if (c.removable) {
            test::await(row->remove());
            EXPECT_FALSE(prefs->contains(printer_keys::labelId)) << c.what;
            EXPECT_EQ(row->nameText()->text(), translate("printing.none_selected")) << c.what;
        }
        // The window is the row's parent and would keep it until teardown, so it is deleted before
        // the next case builds its own.
        delete row;
    }
}

}  // namespace
}  // namespace qw
