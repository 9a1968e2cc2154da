// The point of sale's settings sheet over real device preferences and document
// settings: what the drawer rows show for each printer set-up, the switches
// stored where the program reads them, the note rows following invoice-only,
// the drawer test's answers from a loopback printer, and the documents link.
#include "features/pos/pos_settings_sheet.h"
#include "inventory_ui_fixture.h"
#include "platform/printing/escpos_sink.h"
#include "platform/printing/printer_config.h"
#include "platform/printing/printer_service.h"
#include "support/wait_until.h"
#include "ui/app_button.h"
#include "ui/app_switch.h"
#include "ui/display/app_text.h"

#include <gtest/gtest.h>

namespace qw::test {
namespace {

// Each test stores what it needs, calls open to build a sheet on that state, then compares the
// sheet's widgets with SettingsService, the raw prefs or the events list. Tests that need a
// printer store it before open, so the sheet is built with it already in place.
class PosSettingsSheetTest : public InventoryUiTest {
protected:
    void TearDown() override {
        // The sheet goes before the base tears down, while the layout it was added to still
        // exists. A test that never opened one deletes null, which does nothing.
        delete sheet;
        InventoryUiTest::TearDown();
    }
    void open(bool provider = true) {
        // Tests call open repeatedly, so the previous sheet is removed first and the layout holds
        // one at a time.
        delete sheet;
        PosSettingsSheet::Deps d;
        // The flag is captured by value because the callback outlives this call's parameter.
        d.providerAvailable = [provider]() -> QCoro::Task<bool> { co_return provider; };
        // Both callbacks write to one list, so a test can check their order relative to each
        // other.
        d.close = [this] { events << QStringLiteral("close"); };
        d.push = [this](const QString& location) { events << QStringLiteral("push ") + location; };
        sheet = new PosSettingsSheet(d);
        layout->addWidget(sheet);
        settle(6);
    }
    void printer(PrinterRole role, PrinterTransport transport, const QString& address) {
        prefs->setValue(printer_keys::slotKey(role),
                        PrinterConfig::encode({transport, address, address, PrinterProfile::defaults(), std::nullopt}));
    }
    void noPrinters() {
        // Both slots are emptied, or a printer from an earlier case would still count in the next
        // one.
        prefs->remove(printer_keys::slotKey(PrinterRole::fis));
        prefs->remove(printer_keys::slotKey(PrinterRole::cekmece));
    }

    // Replaced by each open: a switch pointer taken from the old sheet dangles afterwards.
    PosSettingsSheet* sheet = nullptr;
    QStringList events;
};

TEST_F(PosSettingsSheetTest, TheDrawerRowsFollowThePrintersThatTakeRawCommands) {
    testing::EscPosSink network;
    struct Case {
        const char* name;
        // An empty optional leaves that slot unset.
        std::optional<PrinterTransport> receipt;
        std::optional<PrinterTransport> drawer;
        bool provider;
        bool available;
        // Needs a usable printer and a card provider, whereas available ignores the provider.
        bool afterCardShown;
    };
    // The system queue cases get the same address as the network ones, so the transport alone
    // decides. One network printer in either slot is enough: a system receipt printer with a
    // network drawer still gives available. The fourth and sixth cases differ only in provider,
    // which changes just the card row.
    const Case cases[] = {
        {"no printer", std::nullopt, std::nullopt, true, false, false},
        {"receipt printer on the system queue", PrinterTransport::sistem, std::nullopt, true, false, false},
        {"both on the system queue", PrinterTransport::sistem, PrinterTransport::sistem, true, false, false},
        {"network receipt printer", PrinterTransport::ag, std::nullopt, true, true, true},
        {"network drawer, system receipt", PrinterTransport::sistem, PrinterTransport::ag, true, true, true},
        {"network receipt, no card route", PrinterTransport::ag, std::nullopt, false, true, false},
    };
    // Stored on: it shows only while a printer can take the pulse.
    SettingsService::instance().setDrawerWithReceipt(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        noPrinters();
        if (c.receipt) printer(PrinterRole::fis, *c.receipt, network.address());
        if (c.drawer) printer(PrinterRole::cekmece, *c.drawer, network.address());
        open(c.provider);
        EXPECT_EQ(sheet->drawerAvailable(), c.available);
        // The stored value stays true throughout, so with no printer the switch must read off
        // despite it.
        EXPECT_EQ(sheet->drawerWithReceiptSwitch()->isOn(), c.available);
        EXPECT_EQ(sheet->drawerWithReceiptSwitch()->isEnabled(), c.available);
        EXPECT_EQ(sheet->drawerDescription()->text(),
                  en(c.available ? "printing.cash_drawer" : "printing.drawer_needs_raw"));
        EXPECT_EQ(sheet->openDrawerButton()->isVisible(), c.available);
        EXPECT_EQ(sheet->drawerAfterCardRow()->isVisible(), c.afterCardShown);
    }
    EXPECT_TRUE(SettingsService::instance().noticeFlag(QStringLiteral("pos_drawer_with_receipt")))
        << "showing it off is not storing it off";
}

TEST_F(PosSettingsSheetTest, TheSwitchesAreStoredWhereTheSaleReadsThem) {
    testing::EscPosSink network;
    // The drawer switch is enabled only with a network printer, and the card row shows only with
    // one.
    printer(PrinterRole::fis, PrinterTransport::ag, network.address());
    // All three must start off, because toggle flips the state and the loop below expects on.
    for (const QString& name : {QStringLiteral("pos_skip_receipt_screen"), QStringLiteral("pos_drawer_with_receipt"),
                                QStringLiteral("pos_drawer_after_card")})
        EXPECT_FALSE(SettingsService::instance().noticeFlag(name))
            << "a fresh device has " << name.toStdString() << " off";
    open();
    struct Case {
        const char* key;
        AppSwitch* toggle;
    };
    for (const Case& c : {Case{"pos_skip_receipt_screen", sheet->skipReceiptSwitch()},
                          Case{"pos_drawer_with_receipt", sheet->drawerWithReceiptSwitch()},
                          Case{"pos_drawer_after_card", sheet->drawerAfterCardSwitch()}}) {
        SCOPED_TRACE(c.key);
        c.toggle->toggle();
        settle();
        EXPECT_TRUE(c.toggle->isOn());
        EXPECT_TRUE(SettingsService::instance().noticeFlag(QString::fromLatin1(c.key)));
        // Read past the service as well, to pin the key under which the preference is kept.
        EXPECT_TRUE(prefs->value(QString::fromLatin1(c.key)).toBool());
    }
    // A new sheet reads what was stored.
    open();
    EXPECT_TRUE(sheet->skipReceipt());
    EXPECT_TRUE(sheet->drawerAfterCardSwitch()->isOn());
}

TEST_F(PosSettingsSheetTest, InvoiceOnlyHidesTheReceiptNoteAndEachNoteSwitchSavesBoth) {
    open();
    // The steps below flip switches rather than set them, so a different starting state would make
    // the rest meaningless.
    ASSERT_TRUE(sheet->noteOnReceipt()) << "notes print on receipts by default";
    ASSERT_FALSE(sheet->noteOnInvoice());
    EXPECT_TRUE(sheet->noteOnReceiptRow()->isVisible());

    // Turned off first so that the value differs from its default of on; otherwise saving the
    // default would look the same as saving what is shown.
    sheet->noteOnReceiptSwitch()->toggle();
    settle();
    sheet->invoiceOnlySwitch()->toggle();
    settle();
    EXPECT_FALSE(sheet->noteOnReceiptRow()->isVisible()) << "hidden at once";
    EXPECT_TRUE(waitUntil([] { return SettingsService::instance().invoiceSettings().posInvoiceOnly; }));

    // The invoice note saves the receipt note as the sheet shows it (off), not its default.
    sheet->noteOnInvoiceSwitch()->toggle();
    // The copy taken next is only meaningful once this save has landed, so a timeout ends the test
    // here.
    ASSERT_TRUE(waitUntil([] { return SettingsService::instance().invoiceSettings().posNoteOnInvoice; }));
    const InvoiceSettings saved = SettingsService::instance().invoiceSettings();
    EXPECT_FALSE(saved.posNoteOnReceipt);
    EXPECT_TRUE(saved.posNoteOnInvoice);

    sheet->invoiceOnlySwitch()->toggle();
    settle();
    EXPECT_TRUE(sheet->noteOnReceiptRow()->isVisible());
    EXPECT_FALSE(sheet->noteOnReceiptSwitch()->isOn()) << "back with its last value";
    // The save is asynchronous: a loaded machine finishes it after the settle.
    EXPECT_TRUE(waitUntil([] { return !SettingsService::instance().invoiceSettings().posInvoiceOnly; }));
}

TEST_F(PosSettingsSheetTest, TheDrawerTestTellsWhatThePrinterDid) {
    testing::EscPosSink network;
    const RefusingLoopbackPort gone;
    struct Case {
        const char* name;
        std::optional<QString> address;
        const char* toast;
        // Pulses expected from this case alone; zero skips the count check.
        int kicks;
    };
    const Case cases[] = {
        {"a printer that answers", network.address(), "printing.sent", 1},
        {"a printer that is gone", QStringLiteral("127.0.0.1:%1").arg(gone.port()), "printing.unreachable", 0},
        {"no printer", std::nullopt, "printing.drawer_needs_raw", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        noPrinters();
        if (c.address) printer(PrinterRole::fis, PrinterTransport::ag, *c.address);
        // The sink keeps its commands across cases, so only the increase counts: the first case
        // starts at 0 and waits for 1.
        const qsizetype before = network.commands(QStringLiteral("kick")).size();
        open();
        // Clears the previous case's message, so the text read below comes from this run.
        dismissToast();
        await(sheet->testDrawer());
        EXPECT_FALSE(sheet->drawerBusy());
        EXPECT_EQ(shownToast(), en(c.toast));
        if (c.kicks) {
            // The sink can record the pulse after the task has finished, so the count is polled.
            EXPECT_TRUE(waitUntil([&] { return network.commands(QStringLiteral("kick")).size() == before + c.kicks; }));
        }
    }
}

TEST_F(PosSettingsSheetTest, TheDocumentsLinkClosesTheSheetFirst) {
    open();
    sheet->openDocumentSettings();
    // Comparing the whole list fails on a reversed order as well as on an extra or missing event.
    EXPECT_EQ(events, (QStringList{"close", "push /invoice-settings"}));
}

}  // namespace
}  // namespace qw::test
