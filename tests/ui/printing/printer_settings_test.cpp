/*
 * Exercises the printer settings sheet, the tiles that lead to it and the bytes of the test
 * ticket, with a fake Bluetooth scanner and a loopback printer. Usually open() shows a role's
 * sheet and waits for its stored printer, the test taps a transport chip, waits for a scan where
 * one runs, then fills fields or selects a device, and finish() collects the answer once the sheet
 * has closed. The discovery singleton is pointed at the fixture's scanner and reset afterwards.
 * Preferences last for one test, so a later case in the same test sees what an earlier one stored.
 */
#include "core/languages.h"
#include "core/translations.h"
#include "platform/printing/printer_channel.h"
#include "platform/printing/printer_discovery.h"
#include "platform/printing/printer_service.h"
#include "support/await_task.h"
#include "ui/app_button.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/form_text_field.h"
#include "ui/printing/label_printer_picker.h"
#include "ui/printing/printer_role_tile.h"
#include "ui/printing/printer_settings_screen.h"
#include "ui/printing/printers_section.h"
#include "ui/printing/printing_pieces.h"
#include "ui/toast.h"
#include "ui/toast_card.h"

#include "platform/printing/escpos_sink.h"
#include "platform/printing/fake_ble_scanner.h"
#include "platform/printing/printing_fixture.h"
#include "ui/ui_test_support.h"

#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace qw {
namespace {

using testing::FakeBleScanner;

// The signal is the same -60 for each device, so strength cannot explain the order of a list.
// Without services, the name is the one hint left.
BleAdvertisement advert(const QString& id, const QString& name, QStringList services = {}) {
    return BleAdvertisement{id, name, std::move(services), -60};
}

// Two receipt printers (one by its service, one by its name) and five other devices.
QList<BleAdvertisement> mixedAdverts() {
    return {advert("AA:01", "TM-m30", {"000018f0-0000-1000-8000-00805f9b34fb"}),
            advert("AA:02", "Kitchen Printer"),
            advert("AA:03", "Headphones"),
            advert("AA:04", "Watch"),
            advert("AA:05", "Speaker"),
            advert("AA:06", "Keyboard"),
            advert("AA:07", "Mouse")};
}

// stepperRow looks a row up by this text, so the key must be the one the screen uses for the same
// setting. The empty string answers a value outside the four cases.
const char* stepperLabel(PrinterStep setting) {
    switch (setting) {
    case PrinterStep::t1: return "printing.drawer_pulse";
    case PrinterStep::pin: return "printing.drawer_pin";
    case PrinterStep::band: return "printing.band_height";
    case PrinterStep::delay: return "printing.band_delay";
    }
    return "";
}

// A stepper as shown: the row named by its label, its two buttons and the value between them.
struct StepperRow {
    // All three stay null when the row is not on the screen, and tests read that as a role that
    // does not offer the setting.
    AppButton* minus = nullptr;
    AppText* value = nullptr;
    AppButton* plus = nullptr;
};
// Works from what is shown: it looks for a text equal to the translated label, then checks the
// shape of its parent. A text with the same words in other surroundings is passed over and the
// search goes on. The pointers are borrowed from the screen and end with it.
StepperRow stepperRow(QWidget* screen, PrinterStep setting) {
    const QString label = translate(QString::fromLatin1(stepperLabel(setting)));
    for (AppText* t : screen->findChildren<AppText*>()) {
        if (t->text() != label) continue;
        QWidget* row = t->parentWidget();
        // Direct children only, so texts or buttons nested deeper cannot upset the counts of two
        // and three.
        const QList<AppButton*> buttons = row->findChildren<AppButton*>(Qt::FindDirectChildrenOnly);
        const QList<AppText*> texts = row->findChildren<AppText*>(Qt::FindDirectChildrenOnly);
        // The row holds its label, the value and a hint, with a button either side of the value.
        if (buttons.size() == 2 && texts.size() == 3 && texts[0] == t) return {buttons[0], texts[1], buttons[1]};
    }
    return {};
}

class PrinterSettingsTest : public test::UiFixture {
public:
    void SetUp() override {
        UiFixture::SetUp();
        scope = std::make_unique<testing::PrinterPrefsScope>();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a scope
        // that is not valid.
        ASSERT_TRUE(scope->valid());
        // Borrowed from the scope: the pointer is not to be used once TearDown has reset it.
        prefs = scope->prefs.get();
        PrinterDiscovery::Deps discovery;
        discovery.scanner = &scanner;
        discovery.addresses = [] { return QStringList(); };  // the subnet scan probes nothing
        PrinterDiscovery::instance().configure(discovery);
    }
    void TearDown() override {
        while (BottomSheet* sheet = topSheet(window.get())) {
            sheet->closeWithoutValue();
            clock->advance(400);
        }
        UiFixture::TearDown();
        // The singleton holds a pointer to the scanner member, so it is reset while the fixture
        // still exists.
        PrinterDiscovery::resetInstance();
        scope.reset();
    }

    // Opens the role's sheet and waits for its stored printer to be loaded.
    PrinterSettingsScreen* open(PrinterRole role, QCoro::Task<std::optional<PrinterConfig>>& result) {
        // Tests that open several sheets leave closed ones waiting for deletion; they are cleared
        // before a new one is looked up.
        test::AnimClock::flushDeletes();
        // The task goes into the caller's variable, as it must live on after this call until the
        // sheet closes.
        result = showPrinterSlotSheet(window.get(), role);
        clock->advance(400);
        BottomSheet* sheet = topSheet(window.get());
        auto* screen = sheet ? sheet->findChild<PrinterSettingsScreen*>() : nullptr;
        // ASSERT needs a function returning void, so this one expects and hands null back to the
        // caller if no screen was found.
        EXPECT_TRUE(screen);
        if (screen) {
            EXPECT_TRUE(QTest::qWaitFor([screen] { return screen->loaded(); }, 2000));
        }
        return screen;
    }
    void waitScan(PrinterSettingsScreen* s) {
        // scanning() is false before a scan has begun as well, so scanned() is asked too;
        // otherwise the wait could end too early. A timeout ends this helper, while the calling
        // test carries on.
        ASSERT_TRUE(QTest::qWaitFor([s] { return !s->scanning() && s->scanned(); }, 3000));
    }
    // Expects a sheet that is closed or closing. One still open is recorded as a failure and
    // closed here, because the await would otherwise wait for an answer nobody gives. The task is
    // moved out, so the variable must be filled by another open() before it is used again.
    std::optional<PrinterConfig> finish(QCoro::Task<std::optional<PrinterConfig>>& result) {
        if (BottomSheet* sheet = topSheet(window.get()); sheet && !sheet->isClosing()) {
            ADD_FAILURE() << "the sheet is still open";
            sheet->closeWithoutValue();
        }
        clock->advance(400);
        return test::await(std::move(result));
    }
    // Saves through the service, so the sheet opened next finds the printer in the role's slot.
    // The profile keeps the values of a fresh PrinterConfig.
    void store(PrinterRole role, const QString& name, const QString& address,
               PrinterTransport transport = PrinterTransport::ag) {
        PrinterConfig c;
        c.transport = transport;
        c.address = address;
        c.name = name;
        test::await(PrinterService::instance().savePrinter(role, c));
    }
    // The button must be active first; otherwise a press on a resting button would do nothing and
    // the test would blame a later line. A failed ASSERT leaves press(), not the calling test.
    static void press(AppButton* button) {
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->isActive()) << button->label().toStdString();
        activate(button);
    }
    // The keyboard's activation: the same action as a click, whatever the laid-out size.
    static void activate(QWidget* w) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // sendEvent delivers the key before it returns, so callers can check the result in their
        // next statement.
        QCoreApplication::sendEvent(w, &key);
    }
    static QString toastText() {
        ToastCard* card = currentToastEntry();
        return card ? card->message() : QString();
    }

    std::unique_ptr<testing::PrinterPrefsScope> scope;
    QSettings* prefs = nullptr;
    FakeBleScanner scanner;
};

TEST_F(PrinterSettingsTest, BluetoothListShowsLikelyPrintersFirstAndOffersTheRest) {
    struct Case {
        const char* what;
        QList<BleAdvertisement> adverts;
        int listed;
        int hidden;
    };
    // Unlikely devices are held back only when there are likely ones to show. With just a watch
    // and a speaker both are listed, and the button that shows the rest stays hidden.
    const Case cases[] = {
        {"two likely and five others", mixedAdverts(), 2, 5},
        {"only unlikely devices", {advert("BB:01", "Watch"), advert("BB:02", "Speaker")}, 2, 0},
    };
    for (const Case& c : cases) {
        scanner.adverts = c.adverts;
        QCoro::Task<std::optional<PrinterConfig>> result;
        PrinterSettingsScreen* s = open(PrinterRole::fis, result);
        ASSERT_TRUE(s);
        s->transportChips()[1]->tap();  // Bluetooth scans at once
        waitScan(s);
        EXPECT_EQ(s->deviceRows().size(), c.listed) << c.what;
        // The status counts what was found, not what is listed: 7 in the first case, although 2
        // rows are shown.
        EXPECT_EQ(s->statusText()->text(), translateArgs("printing.found_n", {QString::number(c.adverts.size())}))
            << c.what;
        EXPECT_EQ(s->showAllButton()->isVisibleTo(s), c.hidden > 0) << c.what;
        if (c.hidden > 0) {
            // 7 found less 2 listed leaves the 5 in the label; after the press the list holds 7
            // rows and the button has nothing more to offer.
            EXPECT_EQ(s->showAllButton()->label(), translateArgs("printing.show_all_devices", {"5"}));
            press(s->showAllButton());
            EXPECT_EQ(s->deviceRows().size(), int(c.adverts.size())) << c.what;
            EXPECT_FALSE(s->showAllButton()->isVisibleTo(s));
        }
        EXPECT_EQ(scanner.timeouts.last(), PrinterDiscovery::kBleScanTime);
        // Each pass closes its own sheet and awaits it, so the next open() starts from a window
        // without one.
        enclosingSheet(s)->closeWithoutValue();
        EXPECT_EQ(finish(result), std::nullopt) << "dismissed";
    }
}

TEST_F(PrinterSettingsTest, FoundDevicesAreDescribedInTheUserLanguage) {
    scanner.adverts = mixedAdverts();
    QCoro::Task<std::optional<PrinterConfig>> result;
    PrinterSettingsScreen* s = open(PrinterRole::fis, result);
    s->transportChips()[1]->tap();
    waitScan(s);
    press(s->showAllButton());
    QMap<QString, QString> lines;  // device name -> its second line
    for (QWidget* row : s->deviceRows()) {
        const QList<AppText*> texts = row->findChildren<AppText*>();
        // Name first, then the detail line; the assert guards the two index accesses below.
        ASSERT_EQ(texts.size(), 2);
        lines.insert(texts[0]->text(), texts[1]->text());
    }
    // One device for each way of being judged: by its service, by its name alone, and by neither.
    const struct {
        const char* device;
        const char* line;
    } cases[] = {
        {"TM-m30", "AA:01 · ESC/POS profile"},
        {"Kitchen Printer", "AA:02 · May be a printer"},
        {"Watch", "AA:04 · Bluetooth device"},
    };
    for (const auto& c : cases) EXPECT_EQ(lines.value(c.device), QString::fromUtf8(c.line)) << c.device;
    // Translation happens in the row. The find itself still carries the escPosProfile constant, so
    // code that compares descriptions does not depend on the language.
    EXPECT_EQ(s->found().first().description, found_description::escPosProfile) << "the find keeps its own words";
    enclosingSheet(s)->closeWithoutValue();
    finish(result);
}

TEST_F(PrinterSettingsTest, BluetoothOffShowsTheReasonInPlaceOfTheList) {
    scanner.adapter = false;
    QCoro::Task<std::optional<PrinterConfig>> result;
    PrinterSettingsScreen* s = open(PrinterRole::fis, result);
    s->transportChips()[1]->tap();
    waitScan(s);
    EXPECT_TRUE(s->found().isEmpty());
    // scanError() holds the translation key, while the view below shows the translated text.
    EXPECT_EQ(s->scanError(), QStringLiteral("inventory.label_bluetooth_off"));
    EXPECT_TRUE(s->emptyText()->isVisibleTo(s));
    EXPECT_EQ(s->emptyText()->text(), translate("inventory.label_bluetooth_off"));
    EXPECT_TRUE(scanner.timeouts.isEmpty()) << "no scan while the adapter is off";
}

TEST_F(PrinterSettingsTest, TheScanButtonSpinsAndRestsWhileAScanRuns) {
    scanner.adverts = mixedAdverts();
    // Without the hold the scan could be over before the checks for the running state are reached.
    scanner.holding = true;
    QCoro::Task<std::optional<PrinterConfig>> result;
    PrinterSettingsScreen* s = open(PrinterRole::fis, result);
    s->transportChips()[1]->tap();
    ASSERT_TRUE(s->scanning());
    EXPECT_EQ(s->statusText()->text(), translate("printing.scanning"));
    EXPECT_TRUE(s->scanButton()->loading());
    EXPECT_FALSE(s->scanButton()->isActive()) << "no second scan while one runs";
    EXPECT_FALSE(s->showAllButton()->isVisibleTo(s));
    scanner.release();
    waitScan(s);
    EXPECT_FALSE(s->scanButton()->loading());
    EXPECT_TRUE(s->scanButton()->isActive());
    EXPECT_EQ(s->statusText()->text(), translateArgs("printing.found_n", {"7"}));
    // Still one scan after the release: letting go finishes the held scan and does not begin
    // another.
    EXPECT_EQ(scanner.timeouts.size(), 1);
}

TEST_F(PrinterSettingsTest, BluetoothOffFoundAfterTheUserMovedOnStartsNoScan) {
    scanner.adapter = false;
    // The answer about the adapter is held back, so the screen counts as scanning although the
    // scanner has not been asked for a scan.
    scanner.holdingAdapter = true;
    QCoro::Task<std::optional<PrinterConfig>> result;
    PrinterSettingsScreen* s = open(PrinterRole::fis, result);
    s->transportChips()[1]->tap();  // Bluetooth: the readiness check is still out
    ASSERT_TRUE(s->scanning());
    s->transportChips()[2]->tap();  // USB instead, while it runs
    // The answer that Bluetooth is off now comes in while USB is chosen. It has to be dropped, or
    // the USB list would show a reason that is not its own.
    scanner.holdingAdapter = false;
    ASSERT_TRUE(QTest::qWaitFor([s] { return s->scanned(); }, 5000));
    EXPECT_EQ(s->transport(), PrinterTransport::usb);
    EXPECT_EQ(s->scanError(), std::nullopt) << "the Bluetooth reason is not the USB list's";
    EXPECT_TRUE(scanner.timeouts.isEmpty()) << "no Bluetooth scan with the adapter off";
}

TEST_F(PrinterSettingsTest, NetworkAddressTypedOrPickedIsWhatIsSaved) {
    // Typed address, no name: both are the address; 58 mm paper gives 384 dots.
    {
        QCoro::Task<std::optional<PrinterConfig>> result;
        PrinterSettingsScreen* s = open(PrinterRole::fis, result);
        EXPECT_FALSE(s->form()->isVisibleTo(s)) << "no form before a transport is chosen";
        s->transportChips()[0]->tap();
        EXPECT_FALSE(s->scanning()) << "the network scan waits for its button";
        EXPECT_FALSE(s->saveButton()->isActive()) << "nothing to save yet";
        s->ipField()->setText("192.168.1.50");
        s->paperChips()[1]->tap();
        press(s->saveButton());
        const std::optional<PrinterConfig> saved = finish(result);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->address, "192.168.1.50");
        EXPECT_EQ(saved->name, "192.168.1.50");
        EXPECT_EQ(saved->profile.paperWidth, 58);
        EXPECT_EQ(saved->profile.dots, 384);
        // The printer read back is compared as a whole with the sheet's answer, so the two cannot
        // drift apart in a field that the comparison covers.
        EXPECT_EQ(test::await(PrinterService::instance().loadPrinter(PrinterRole::fis)), saved) << "stored";
    }
    // A picked device fills the fields; with the address field cleared its own address is used.
    {
        QCoro::Task<std::optional<PrinterConfig>> result;
        // Same test, same preferences: this sheet opens on the printer that the block above has
        // stored, with its 58 mm paper.
        PrinterSettingsScreen* s = open(PrinterRole::fis, result);
        ASSERT_TRUE(s->currentCard()) << "the stored printer is shown";
        EXPECT_EQ(s->paperWidth(), 58) << "paper comes from the stored printer";
        s->transportChips()[0]->tap();
        EXPECT_TRUE(s->ipField()->text().isEmpty()) << "the address is not taken from the stored printer";
        // The change from the stored 58 mm to 80 mm shows up below as 576 dots in place of 384.
        s->setPaperWidth(80);
        const FoundPrinter device{PrinterTransport::ag, "10.0.0.7:9100", "Bar printer", "ESC/POS", 2};
        s->select(device);
        EXPECT_EQ(s->ipField()->text(), "10.0.0.7");
        EXPECT_EQ(s->portField()->text(), "9100");
        EXPECT_EQ(s->nameField()->text(), "Bar printer");
        EXPECT_EQ(s->buildConfig()->address, "10.0.0.7:9100");
        // With the host gone there is nothing to join to the port, so the config falls back on the
        // whole address of the selected device.
        s->ipField()->setText("");
        const std::optional<PrinterConfig> built = s->buildConfig();
        ASSERT_TRUE(built);
        EXPECT_EQ(built->address, "10.0.0.7:9100");
        EXPECT_EQ(built->profile.dots, 576);
        enclosingSheet(s)->closeWithoutValue();
        finish(result);
    }
}

TEST_F(PrinterSettingsTest, ThePortFieldGoesIntoTheNetworkAddress) {
    struct Case {
        const char* host;
        const char* port;
        std::optional<QString> address;  // none: nothing can be saved
    };
    // An empty port leaves the host as typed, even with a port of its own; a filled one replaces
    // whatever port the host carries. Spaces around both are trimmed. Ports run from 1 to 65535,
    // so 0 and 70000 give no config.
    const Case cases[] = {
        {"192.168.1.50", "", "192.168.1.50"},
        {"192.168.1.50", "9101", "192.168.1.50:9101"},
        {" printer.local ", " 515 ", "printer.local:515"},
        {"192.168.1.50:9100", "9102", "192.168.1.50:9102"},  // the port field wins over a typed one
        {"192.168.1.50:9101", "", "192.168.1.50:9101"},
        {"192.168.1.50", "0", std::nullopt},
        {"192.168.1.50", "70000", std::nullopt},
    };
    QCoro::Task<std::optional<PrinterConfig>> result;
    PrinterSettingsScreen* s = open(PrinterRole::fis, result);
    EXPECT_FALSE(s->portField()->isVisibleTo(s));
    s->transportChips()[0]->tap();
    EXPECT_TRUE(s->portField()->isVisibleTo(s)) << "offered with the network transport";
    for (const Case& c : cases) {
        s->ipField()->setText(QString::fromLatin1(c.host));
        // keyClicks adds to the text that is there, so the port of the previous case must go
        // first. Typing into the inner line edit reaches the field as a user's edits would.
        s->portField()->input()->clear();
        QTest::keyClicks(s->portField()->input(), QString::fromLatin1(c.port));
        const std::optional<PrinterConfig> built = s->buildConfig();
        // Mapped to an optional address, so that no config and no expected address compare as
        // equal.
        EXPECT_EQ(built ? std::optional<QString>(built->address) : std::nullopt, c.address) << c.host << " " << c.port;
        // The same rule has to show in three places: no config is built, the save button rests and
        // the port field carries an error.
        EXPECT_EQ(s->saveButton()->isActive(), c.address.has_value()) << c.host << " " << c.port;
        QCoreApplication::processEvents();  // the field shows its verdict after the current turn
        EXPECT_EQ(s->portField()->errorMessage().has_value(), !c.address.has_value()) << c.port;
    }
    s->ipField()->setText("192.168.1.50");
    s->portField()->input()->clear();
    QTest::keyClicks(s->portField()->input(), "9101");
    press(s->saveButton());
    const std::optional<PrinterConfig> saved = finish(result);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->address, "192.168.1.50:9101");
    EXPECT_EQ(parseHostPort(saved->address), (HostPort{"192.168.1.50", 9101})) << "the channel reaches that port";
}

TEST_F(PrinterSettingsTest, StepperBoundsAndDefaults) {
    QCoro::Task<std::optional<PrinterConfig>> result;
    PrinterSettingsScreen* s = open(PrinterRole::fis, result);
    s->transportChips()[0]->tap();
    EXPECT_FALSE(s->advancedSection()->isVisibleTo(s));
    activate(s->advancedToggle());
    ASSERT_TRUE(s->advancedSection()->isVisibleTo(s));
    for (PrinterStep p : {PrinterStep::t1, PrinterStep::pin, PrinterStep::band, PrinterStep::delay})
        ASSERT_TRUE(stepperRow(s, p).value) << stepperLabel(p);
    // The time shown is twice the stored value, so this default of 120 ms is a stored 60. In the
    // same way the pin shown as 2 is stored as 0.
    EXPECT_EQ(stepperRow(s, PrinterStep::t1).value->text(), "120 ms");
    EXPECT_EQ(stepperRow(s, PrinterStep::pin).value->text(), "2");
    struct Case {
        PrinterStep setting;
        int low, high;  // stored values at the ends of the range
        QString lowText, highText;
    };
    // Shown and stored values differ for two settings: t1 is doubled, 20 giving 40 ms and 250
    // giving 500 ms, and pin is stored as 0 or 1 but shown as 2 or 5. The other two are shown as
    // stored.
    const Case cases[] = {
        {PrinterStep::t1, 20, 250, "40 ms", "500 ms"},
        {PrinterStep::pin, 0, 1, "2", "5"},
        {PrinterStep::band, 32, 960, "32 " + translate("printing.rows"), "960 " + translate("printing.rows")},
        {PrinterStep::delay, 0, 200, "0 ms", "200 ms"},
    };
    for (const Case& c : cases) {
        // The row is looked up once per setting; its buttons and its text must survive the presses
        // below, as the same pointers are used to the end.
        const StepperRow row = stepperRow(s, c.setting);
        AppButton* minus = row.minus;
        AppButton* plus = row.plus;
        // Steps down until the button rests at the end of the range. The cap of 200 turns a button
        // that does not stop into a failed check rather than an endless loop.
        for (int i = 0; i < 200 && minus->isActive(); ++i) activate(minus);
        EXPECT_EQ(s->value(c.setting), c.low);
        EXPECT_EQ(row.value->text(), c.lowText);
        // At the low end the other button must still be live, or the climb that follows would not
        // start.
        EXPECT_TRUE(plus->isActive());
        for (int i = 0; i < 200 && plus->isActive(); ++i) activate(plus);
        EXPECT_EQ(s->value(c.setting), c.high);
        EXPECT_EQ(row.value->text(), c.highText);
    }
    s->setPaperWidth(58);
    // The steppers stand at their high ends from the loop above, so values left untouched by the
    // reset would show against the defaults.
    s->resetDefaults();
    for (PrinterStep p : {PrinterStep::t1, PrinterStep::pin, PrinterStep::band, PrinterStep::delay}) {
        PrinterProfile d = PrinterProfile::defaults();
        const int expected = p == PrinterStep::t1     ? d.t1
                             : p == PrinterStep::pin  ? d.pin
                             : p == PrinterStep::band ? d.band
                                                      : d.delay;
        EXPECT_EQ(s->value(p), expected);
    }
    EXPECT_EQ(s->paperWidth(), 58) << "the paper is not an advanced setting";
}

TEST_F(PrinterSettingsTest, WhatEachRoleOffers) {
    struct Case {
        PrinterRole role;
        QStringList chips;
        bool test;     // test button once a transport is chosen
        bool paper;    // paper and cutter chips
        int steppers;  // in the advanced section
        QString testLabel;
    };
    // The document role knows the system queue alone and offers no test, paper or advanced
    // section. The receipt role has all of them, and the drawer role has the test and two steppers
    // but no paper.
    const Case cases[] = {
        {PrinterRole::belge, {translate("printing.transport_sistem")}, false, false, 0, {}},
        {PrinterRole::fis,
         {translate("printing.transport_ag"), translate("printing.transport_ble"), translate("printing.transport_usb")},
         true,
         true,
         4,
         translate("printing.test_print")},
        {PrinterRole::cekmece,
         {translate("printing.transport_ag"), translate("printing.transport_ble"), translate("printing.transport_usb")},
         true,
         false,
         2,
         translate("printing.open_drawer")},
    };
    for (const Case& c : cases) {
        QCoro::Task<std::optional<PrinterConfig>> result;
        PrinterSettingsScreen* s = open(c.role, result);
        QStringList chips;
        for (PrintingChip* chip : s->transportChips()) chips << chip->label();
        EXPECT_EQ(chips, c.chips) << toString(c.role).toStdString();
        s->transportChips()[0]->tap();
        if (c.role == PrinterRole::belge) waitScan(s);  // the system queue is listed at once
        EXPECT_EQ(s->testButton()->isVisibleTo(s), c.test);
        EXPECT_EQ(s->advancedToggle()->isVisibleTo(s), c.test) << "no advanced section for the system queue";
        EXPECT_EQ(!s->paperChips().isEmpty(), c.paper);
        // t1 stands for the pair of t1 and pin, band for the pair of band and delay: with 2
        // steppers the first lookup succeeds, with 4 both, with 0 neither. The section is still
        // folded here, but findChildren also returns hidden widgets.
        EXPECT_EQ(stepperRow(s, PrinterStep::t1).minus != nullptr, c.steppers >= 2);
        EXPECT_EQ(stepperRow(s, PrinterStep::band).minus != nullptr, c.steppers == 4);
        if (c.test) {
            EXPECT_EQ(s->testButton()->label(), c.testLabel);
        }
        enclosingSheet(s)->closeWithoutValue();
        finish(result);
    }
}

TEST_F(PrinterSettingsTest, RemoveClosesWithoutAnswerAndTheReopenedSheetShowsNoPrinter) {
    store(PrinterRole::belge, "Office", "Office_Laser", PrinterTransport::sistem);
    QCoro::Task<std::optional<PrinterConfig>> result;
    PrinterSettingsScreen* s = open(PrinterRole::belge, result);
    ASSERT_TRUE(s->removeButton());
    // Taken after store() has saved, so the one step expected below belongs to the removal alone.
    const int changes = PrinterRegistry::instance().changeCount();
    press(s->removeButton());
    // A dismissed sheet gives the same empty answer, so it takes the change count and the missing
    // key to show that the printer was removed.
    EXPECT_EQ(finish(result), std::nullopt);
    EXPECT_EQ(PrinterRegistry::instance().changeCount(), changes + 1);
    EXPECT_FALSE(prefs->contains(printer_keys::slotKey(PrinterRole::belge)));
    // finish() has moved the first task out of result, which is why the variable can take the
    // second one.
    PrinterSettingsScreen* again = open(PrinterRole::belge, result);
    EXPECT_FALSE(again->current());
    EXPECT_FALSE(again->currentCard());
}

TEST_F(PrinterSettingsTest, TestPrintAndDrawerTestOverTheLoopbackPrinter) {
    struct Case {
        PrinterRole role;
        bool listening;
        QString command;  // what the printer received
        QString toastKey;
    };
    // A receipt printer shows its test by a cut, a drawer by a kick. The last case types the
    // address of a port that refuses connections, so no command is expected.
    const Case cases[] = {
        {PrinterRole::fis, true, "cut", "printing.sent"},
        {PrinterRole::cekmece, true, "kick", "printing.sent"},
        {PrinterRole::fis, false, {}, "printing.unreachable"},
    };
    for (const Case& c : cases) {
        testing::EscPosSink sink;
        ASSERT_TRUE(sink.listening());
        const test::RefusingLoopbackPort refusing;
        // Sink and refusing port both exist in each pass; the flag just picks whose address is
        // typed.
        const QString address = c.listening ? sink.address() : QStringLiteral("127.0.0.1:%1").arg(refusing.port());
        QCoro::Task<std::optional<PrinterConfig>> result;
        PrinterSettingsScreen* s = open(c.role, result);
        s->transportChips()[0]->tap();
        // Host and port go into the address field together. The port field stays empty, so it does
        // not replace the typed port.
        s->ipField()->setText(address);
        press(s->testButton());
        EXPECT_TRUE(s->busy());
        EXPECT_FALSE(s->testButton()->isActive()) << "one test at a time";
        ASSERT_TRUE(QTest::qWaitFor([s] { return !s->busy(); }, 6000));
        EXPECT_EQ(toastText(), translate(c.toastKey));
        if (!c.command.isEmpty()) {
            // The toast speaks for the sending side. The sink may take in the bytes a little
            // later, so it gets a wait of its own.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !sink.commands(c.command).isEmpty(); }, 2000));
            if (c.role == PrinterRole::fis) {
                EXPECT_TRUE(sink.received().contains("Quillworth\nTEST\n"));
            }
        }
        EXPECT_FALSE(prefs->contains(printer_keys::slotKey(c.role))) << "a test stores nothing";
        enclosingSheet(s)->closeWithoutValue();
        finish(result);
    }
}

// The ticket speaks the user's language; the printer's code page only takes ASCII.
class TestTicketLanguage : public PrinterSettingsTest {
public:
    void SetUp() override {
        PrinterSettingsTest::SetUp();
        // Set before the test switches languages, so that Translations works with a settings file
        // in the temporary folder.
        Translations::instance().setSettingsFile(languageDir.filePath("settings.ini"));
    }
    void TearDown() override {
        // Translations is shared by the whole process, and other tests here compare with English
        // texts. The path is dropped as well, because the temporary folder goes away with the
        // fixture.
        Translations::instance().reset();
        Translations::instance().setSettingsFile(QString());
        PrinterSettingsTest::TearDown();
    }
    QTemporaryDir languageDir;
};

TEST_F(TestTicketLanguage, TestTicketBytes) {
    PrinterProfile p = PrinterProfile::defaults();
    p.paperWidth = 58;
    p.dots = 384;
    p.cutter = PrinterCutter::yarim;
    // A full line of 58 mm paper: 384 dots divided by the 12 dots of a standard ESC/POS character
    // make 32.
    const QByteArray rule = QByteArray(32, '-') + '\n';
    struct Case {
        const char* language;
        QByteArray lines;
    };
    // The numbers come from the profile and stay the same; just the words follow the language.
    // Cyrillic goes letter by letter to Latin without marks, so both the first letter and the
    // later one of the Russian cutter value's soft ch sound become a plain c, and its closing ya
    // becomes a.
    const Case cases[] = {
        {"en", "Paper width: 58 mm\nDots: 384\nCutter: Partial cut\n"},
        {"tr", "Kagit genisligi: 58 mm\nNokta: 384\nKesici: Kismi kesim\n"},
        {"de", "Papierbreite: 58 mm\nPunkte: 384\nAbschneider: Teilschnitt\n"},
        {"ru", "Sirina bumagi: 58 mm\nTocki: 384\nObrezcik: Casticnaa obrezka\n"},
    };
    for (const Case& c : cases) {
        Translations::instance().setLanguage(QString::fromLatin1(c.language));
        // ESC @ (1B 40) resets the printer first. The heading is printed centred with alignment 1,
        // then alignment 0 returns to the left for the lines between the two rules.
        const QByteArray expected = QByteArray("\x1b\x40") + escPosAlign(1) + "Quillworth\nTEST\n" + escPosAlign(0) +
                                    rule + c.lines + rule + escPosTrailer(p, false);
        EXPECT_EQ(printTestTicket(p), expected) << c.language;
    }
    EXPECT_FALSE(printTestTicket(p).contains(escPosDrawerKick(p))) << "no drawer pulse";

    // Every language: ASCII text only, and no Turkish words outside Turkish.
    for (const QString& code : supportedLanguageCodes()) {
        Translations::instance().setLanguage(code);
        const QByteArray ticket = printTestTicket(p);
        // Keeps what stands between the first and the last rule. The parts outside hold control
        // bytes such as ESC, which the check for printable characters would reject.
        const qsizetype from = ticket.indexOf(rule) + rule.size();
        const QByteArray text = ticket.mid(from, ticket.lastIndexOf(rule) - from);
        // One newline each for width, dots and cutter; a translation with a line break of its own
        // would raise the count.
        EXPECT_EQ(text.count('\n'), 3) << code.toStdString();
        // char may be signed, so without the cast to uchar a byte from 0x80 up could be negative
        // and pass as ASCII.
        for (const char b : text)
            EXPECT_TRUE(uchar(b) < 0x80 && (uchar(b) >= 0x20 || b == '\n'))
                << code.toStdString() << ": byte " << int(uchar(b));
        if (code != QLatin1String("tr")) {
            // These two words come from the Turkish labels for width and cutter; finding them
            // under another language would mean that its own text was not used.
            EXPECT_FALSE(text.contains("Kagit") || text.contains("Kesici")) << code.toStdString();
        }
    }
}

TEST(TicketAscii, OtherScriptsAreSpelledInLatinLetters) {
    // Accents and the Turkish ğ, ş and ı fall back to their base letters, Greek and Cyrillic are
    // spelled out, and plain ASCII passes unchanged. The result can be longer than the input: one
    // ellipsis character becomes three full stops.
    const struct {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("Kâğıt genişliği"), "Kagit genisligi"},
        {QStringLiteral("Πλάτος"), "Platos"},
        {QStringLiteral("Ширина"), "Sirina"},
        {QStringLiteral("Découpe…"), "Decoupe..."},
        {QStringLiteral("80 mm"), "80 mm"},
    };
    for (const auto& c : cases) EXPECT_EQ(ticketAscii(c.text), c.bytes) << c.text.toStdString();
}

TEST_F(PrinterSettingsTest, SavingInOneTileUpdatesEveryTileOfThatRole) {
    auto* page = new QWidget(window.get());
    auto* layout = new QVBoxLayout(page);
    auto* first = new PrintersSection({PrinterRole::fis, PrinterRole::cekmece}, {}, page);
    auto* second = new PrintersSection({PrinterRole::fis}, {}, page);
    layout->addWidget(first);
    layout->addWidget(second);
    page->show();
    // Tiles read their printer asynchronously, so a subtitle counts only when both receipt tiles
    // have stopped loading. False means that they did not within two seconds.
    auto settled = [&] {
        return QTest::qWaitFor(
            [&] { return !first->tile(PrinterRole::fis)->loading() && !second->tile(PrinterRole::fis)->loading(); },
            2000);
    };
    ASSERT_TRUE(settled());
    EXPECT_EQ(first->tile(PrinterRole::fis)->subtitleForTest(), translate("printing.none_selected"));
    EXPECT_EQ(first->tile(PrinterRole::cekmece)->subtitleForTest(), translate("printing.drawer_follows_printer"))
        << "the drawer's own placeholder";

    // The tap's task runs until the sheet is answered. It is kept and awaited after the save,
    // since awaiting it here would leave nobody to fill in the sheet.
    auto tapping = first->tile(PrinterRole::fis)->onTap();
    clock->advance(400);
    ASSERT_TRUE(topSheet(window.get()));
    auto* s = topSheet(window.get())->findChild<PrinterSettingsScreen*>();
    ASSERT_TRUE(s);
    ASSERT_TRUE(QTest::qWaitFor([s] { return s->loaded(); }, 2000));
    s->transportChips()[0]->tap();
    s->ipField()->setText("192.168.1.60");
    s->nameField()->setText("Front desk");
    press(s->saveButton());
    clock->advance(400);
    test::await(std::move(tapping));
    ASSERT_TRUE(settled());
    EXPECT_EQ(first->tile(PrinterRole::fis)->subtitleForTest(), "Front desk");
    EXPECT_EQ(second->tile(PrinterRole::fis)->subtitleForTest(), "Front desk")
        << "the other tile follows without a reload";
    // A receipt printer saved in the same section must not appear as the drawer's own; that tile
    // keeps its placeholder.
    EXPECT_EQ(first->tile(PrinterRole::cekmece)->subtitleForTest(), translate("printing.drawer_follows_printer"));
}

TEST_F(PrinterSettingsTest, TheLabelTileChoosesFromTheLabelPrinterScan) {
    // Wherever the section stands (the document settings give it no options), the label role
    // goes through the label printer's change flow, never the receipt roles' sheet.
    LabelPrinterBle::Deps deps;
    deps.scanner = &scanner;
    // The fixture sets up PrinterDiscovery only, so the label printer singleton is given the same
    // fake scanner here.
    LabelPrinterBle::instance().configure(deps);
    auto* section = new PrintersSection({PrinterRole::belge, PrinterRole::etiket}, {}, window.get());
    section->show();
    scanner.adapter = false;
    auto offTap = section->tile(PrinterRole::etiket)->onTap();
    clock->advance(400);
    // A sheet that opens here is a failure, but it still has to be closed: the await below would
    // otherwise wait for its answer.
    if (BottomSheet* wrong = topSheet(window.get())) {
        ADD_FAILURE() << "a sheet opened for the label role while Bluetooth is off";
        wrong->closeWithoutValue();
        clock->advance(400);
    }
    test::await(std::move(offTap));
    EXPECT_EQ(toastText(), translate("inventory.label_bluetooth_off"));

    scanner.adapter = true;
    scanner.adverts = {advert("58:8E:81:A1:0C:22", "LetraTag", {QString::fromLatin1(label_ble::dymoService)})};
    auto tapping = section->tile(PrinterRole::etiket)->onTap();
    clock->advance(400);
    BottomSheet* sheet = topSheet(window.get());
    ASSERT_TRUE(sheet);
    auto* picker = sheet->findChild<LabelPrinterScanSheet*>();
    // Without a picker the steps below have nothing to work on, so the sheet is closed, the tap's
    // task is awaited and the test ends here.
    if (!picker) {
        ADD_FAILURE() << "the label printer picker, not the settings sheet";
        sheet->closeWithoutValue();
        clock->advance(400);
        test::await(std::move(tapping));
        return;
    }
    ASSERT_TRUE(QTest::qWaitFor([picker] { return !picker->scanning(); }, 2000));
    ASSERT_EQ(picker->foundPrinters().size(), 1);
    picker->choose(picker->foundPrinters().first());
    clock->advance(400);
    test::await(std::move(tapping));
    // The tile takes up the new printer on its own time after the choice, so the test waits for
    // the name instead of checking once.
    ASSERT_TRUE(QTest::qWaitFor(
        [section] { return section->tile(PrinterRole::etiket)->subtitleForTest() == "LetraTag"; }, 2000));
    EXPECT_EQ(prefs->value(QLatin1String(printer_keys::labelKind)).toString(), "dymo");
    // The singleton still points at the fixture's scanner, which is destroyed with this test.
    LabelPrinterBle::resetInstance();
}

TEST_F(PrinterSettingsTest, TileWithItsOwnActionRunsItThenTheCallback) {
    QStringList ran;
    PrinterRoleTile::Options o;
    // The captured reference lives in the closure, not in the coroutine's frame. The body has no
    // co_await, so it is done before the closure can go away.
    o.onTap = [&ran](QWidget*) -> QCoro::Task<void> {
        ran << "action";
        co_return;
    };
    o.onChanged = [&ran] { ran << "changed"; };
    o.placeholder = QStringLiteral("Nothing here");
    auto* tile = new PrinterRoleTile(PrinterRole::etiket, "Label", "sell", o, window.get());
    ASSERT_TRUE(QTest::qWaitFor([tile] { return !tile->loading(); }, 2000));
    EXPECT_EQ(tile->subtitleForTest(), "Nothing here");
    // An action given in the options takes the place of the settings sheet. onChanged follows once
    // the action's task has finished, which fixes the order checked below.
    test::await(tile->onTap());
    EXPECT_EQ(ran, QStringList({"action", "changed"}));
    EXPECT_FALSE(topSheet(window.get())) << "no settings sheet opened";
}

}  // namespace
}  // namespace qw
