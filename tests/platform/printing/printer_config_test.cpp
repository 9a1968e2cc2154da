/*
 * Pins down how printers are stored and loaded: the JSON text of a slot, the three separate keys
 * of the label printer, and the registry that mirrors both. The plain tests exercise PrinterConfig
 * on its own; the PrinterStoreTest ones go through PrinterService and then look at the preferences
 * and at PrinterRegistry. Loads, saves and removals all fill the registry, while its change
 * counter and changed signal move on saves and removals alone.
 */
#include "platform/printing/printer_config.h"
#include "printing_fixture.h"
#include "settings/settings_service.h"
#include "support/await_task.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace qw {
namespace {

// Starts from a default profile and applies the change, so an expected value names just the fields
// that differ from the defaults.
PrinterProfile profileWith(std::function<void(PrinterProfile&)> change) {
    PrinterProfile p;
    change(p);
    return p;
}

// An unknown or missing transport, a blank or missing address and malformed JSON all yield no
// config. Bad profile data is milder: the defaults stand in and the rest still loads. A missing
// name falls back to the address.
TEST(PrinterConfigParse, StoredTextsAndWhatTheyLoadAs) {
    struct Case {
        const char* text;
        std::optional<PrinterConfig> expected;
    };
    const PrinterConfig network58{PrinterTransport::ag, "192.168.1.50", "192.168.1.50",
                                  profileWith([](PrinterProfile& p) {
                                      p.paperWidth = 58;
                                      p.dots = 384;
                                  }),
                                  std::nullopt};
    const Case cases[] = {
        {R"({"t":"ag","a":"192.168.1.50","p":{"w":58,"dots":384}})", network58},
        {R"({"t":"wifi","a":"x"})", std::nullopt},
        {R"({"t":"AG","a":"x"})", std::nullopt},
        {R"({"a":"x"})", std::nullopt},
        {R"({"t":"ag","a":"   "})", std::nullopt},
        {R"({"t":"ag"})", std::nullopt},
        {"[]", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"printer at the till", std::nullopt},
        {R"({"t":"ag","a":"x")", std::nullopt},
        // The address is kept as stored; a number is taken as its text.
        {R"({"t":"usb","a":" TM-T20 ","n":"Till","k":"niimbot"})",
         PrinterConfig{PrinterTransport::usb, " TM-T20 ", "Till", {}, "niimbot"}},
        {R"({"t":"ble","a":42})", PrinterConfig{PrinterTransport::ble, "42", "42", {}, std::nullopt}},
        {R"({"t":"sistem","a":"Office","p":"wide"})",
         PrinterConfig{PrinterTransport::sistem, "Office", "Office", {}, std::nullopt}},
        {R"({"t":"ag","a":"h","p":{"w":"80","dots":57.9,"band":-3.7,"cut":"Tam","t1":300}})",
         PrinterConfig{PrinterTransport::ag, "h", "h", profileWith([](PrinterProfile& p) {
                           // 57.9 becomes 57 and -3.7 becomes -3, so fractions are cut towards
                           // zero rather than rounded down.
                           p.dots = 57;
                           p.band = -3;
                           // 300 is kept as it is, so parsing does not limit t1 to one byte.
                           p.t1 = 300;
                       }),
                       std::nullopt}},
        {R"({"t":"ag","a":"h","p":{"cut":"yarim","pin":true,"delay":30}})",
         PrinterConfig{PrinterTransport::ag, "h", "h", profileWith([](PrinterProfile& p) {
                           p.cutter = PrinterCutter::yarim;
                           // The text also has pin as true, which is not a number, so pin keeps
                           // its default.
                           p.delay = 30;
                       }),
                       std::nullopt}},
        {R"({"t":"ag","a":"h","p":{"cut":"yok","band":1e12}})",
         PrinterConfig{PrinterTransport::ag, "h", "h", profileWith([](PrinterProfile& p) {
                           p.cutter = PrinterCutter::yok;
                           // 1e12 does not fit an int and is clamped to the largest one instead of
                           // wrapping.
                           p.band = std::numeric_limits<int>::max();
                       }),
                       std::nullopt}},
    };
    for (const Case& c : cases) {
        const auto got = PrinterConfig::parse(QString::fromUtf8(c.text));
        EXPECT_EQ(got.has_value(), c.expected.has_value()) << c.text;
        if (got && c.expected) {
            EXPECT_TRUE(*got == *c.expected) << c.text << " -> " << PrinterConfig::encode(*got).toStdString();
        }
    }
    EXPECT_FALSE(PrinterConfig::parse(std::nullopt));
}

TEST(PrinterConfigEncode, WritesTheStoredKeysInOrderAndRoundTrips) {
    PrinterConfig c{PrinterTransport::usb, "EPSON_TM", "Till", PrinterProfile::defaults(), std::nullopt};
    c.profile.cutter = PrinterCutter::yarim;
    c.profile.pin = 1;
    // Compares the whole text, so key order, compact spacing and the absence of "k" for a printer
    // without a kind are all fixed.
    EXPECT_EQ(PrinterConfig::encode(c).toStdString(),
              R"({"t":"usb","a":"EPSON_TM","n":"Till","p":{"w":80,"dots":576,"dpi":203,"cut":"yarim",)"
              R"("band":128,"delay":0,"pin":1,"t1":60,"t2":120}})");
    const auto back = PrinterConfig::parse(PrinterConfig::encode(c));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->kind) << "no kind stored, none read";
    EXPECT_TRUE(*back == c);

    c.kind = "dymo";
    EXPECT_TRUE(PrinterConfig::encode(c).endsWith(R"(,"k":"dymo"})"));
    EXPECT_TRUE(*PrinterConfig::parse(PrinterConfig::encode(c)) == c);
}

TEST(PrinterConfigRules, ConfiguredRawAndLabelKind) {
    PrinterConfig c;
    c.address = "  ";
    EXPECT_FALSE(c.isConfigured());
    c.address = " 10.0.0.9 ";
    EXPECT_TRUE(c.isConfigured());
    // Runs over the enum's own values, so a transport added later must accept raw data or this
    // check has to change.
    for (PrinterTransport t : enumValues<PrinterTransport>()) {
        c.transport = t;
        EXPECT_EQ(c.canSendRaw(), t != PrinterTransport::sistem) << memberName(t).toStdString();
    }
    EXPECT_EQ(labelPrinterKindOf("niimbot"), PrinterKind::niimbot);
    // Matching is exact: other case, a trailing space or an empty text all fall back to dymo.
    for (const char* other : {"NIIMBOT", "dymo", "", "niimbot "})
        EXPECT_EQ(labelPrinterKindOf(other), PrinterKind::dymo);
    EXPECT_EQ(printer_keys::slotKey(PrinterRole::fis), "printer_slot_fis");
}

class PrinterStoreTest : public testing::PrintingFixture {
public:
    std::optional<PrinterConfig> load(PrinterRole role) {
        return test::await(PrinterService::instance().loadPrinter(role));
    }
};

// The id decides: without one, or with a blank one, there is no label printer whatever the other
// keys say. A missing name becomes the id, a missing kind becomes dymo, and the transport is ble.
TEST_F(PrinterStoreTest, LabelPrinterFromItsThreeKeys) {
    struct Case {
        std::optional<const char*> id, name, kind;
        std::optional<PrinterConfig> expected;
    };
    const Case cases[] = {
        {"AA:BB", std::nullopt, std::nullopt, PrinterConfig{PrinterTransport::ble, "AA:BB", "AA:BB", {}, "dymo"}},
        {"AA:BB", "Shelf", "niimbot", PrinterConfig{PrinterTransport::ble, "AA:BB", "Shelf", {}, "niimbot"}},
        {"   ", "Shelf", "niimbot", std::nullopt},
        {std::nullopt, "Shelf", "dymo", std::nullopt},
    };
    for (const Case& c : cases) {
        // Cleared so that a key from the case before cannot stand in for one this case leaves out.
        prefs->clear();
        if (c.id) prefs->setValue("label_printer_id", *c.id);
        if (c.name) prefs->setValue("label_printer_name", *c.name);
        if (c.kind) prefs->setValue("label_printer_kind", *c.kind);
        const auto got = load(PrinterRole::etiket);
        EXPECT_EQ(got.has_value(), c.expected.has_value()) << c.id.value_or("(none)");
        if (got && c.expected) {
            EXPECT_TRUE(*got == *c.expected) << PrinterConfig::encode(*got).toStdString();
        }
        // hasEntry is true even when nothing was found: it says the role was looked up, while
        // entry says whether a printer is there. The empty cases also show that a load replaces
        // the entry left by the case before.
        ASSERT_TRUE(PrinterRegistry::instance().hasEntry(PrinterRole::etiket));
        EXPECT_EQ(PrinterRegistry::instance().entry(PrinterRole::etiket).has_value(), got.has_value());
    }
}

TEST_F(PrinterStoreTest, SaveLoadAndRemoveMoveTheRegistryAndItsCounter) {
    auto& registry = PrinterRegistry::instance();
    QSignalSpy changes(&registry, &PrinterRegistry::changed);
    EXPECT_FALSE(registry.hasEntry(PrinterRole::fis));

    const PrinterConfig receipt{PrinterTransport::ag, "10.0.0.7:9101", "Counter", {}, std::nullopt};
    test::await(PrinterService::instance().savePrinter(PrinterRole::fis, receipt));
    EXPECT_EQ(prefs->value("printer_slot_fis").toString(), PrinterConfig::encode(receipt));
    ASSERT_TRUE(registry.entry(PrinterRole::fis));
    EXPECT_TRUE(*registry.entry(PrinterRole::fis) == receipt);
    EXPECT_EQ(registry.changeCount(), 1);

    // A label printer without a family is stored as dymo.
    test::await(PrinterService::instance().savePrinter(PrinterRole::etiket,
                                                       {PrinterTransport::ble, "CC:DD", "Shelf", {}, std::nullopt}));
    EXPECT_EQ(prefs->value("label_printer_kind").toString(), "dymo");
    EXPECT_EQ(registry.changeCount(), 2);

    // Loading is not a change.
    EXPECT_TRUE(load(PrinterRole::fis));
    EXPECT_EQ(registry.changeCount(), 2);

    test::await(PrinterService::instance().removePrinter(PrinterRole::fis));
    EXPECT_FALSE(prefs->contains("printer_slot_fis"));
    // Removal leaves an empty entry, so the role counts as known to have no printer rather than as
    // not yet loaded.
    EXPECT_TRUE(registry.hasEntry(PrinterRole::fis));
    EXPECT_FALSE(registry.entry(PrinterRole::fis));
    EXPECT_EQ(registry.changeCount(), 3);

    test::await(PrinterService::instance().removePrinter(PrinterRole::etiket));
    for (const char* key : {"label_printer_id", "label_printer_name", "label_printer_kind"})
        EXPECT_FALSE(prefs->contains(key)) << key;
    EXPECT_FALSE(load(PrinterRole::etiket));
    // Two saves and two removals make four signals; the loads in between add none. The signal's
    // argument is the new count.
    ASSERT_EQ(changes.size(), 4);
    EXPECT_EQ(changes.last().at(0).toInt(), 4);

    // A broken slot text loads as no printer, but the role still gets its empty entry.
    prefs->setValue("printer_slot_cekmece", "{broken");
    EXPECT_FALSE(load(PrinterRole::cekmece));
    EXPECT_TRUE(registry.hasEntry(PrinterRole::cekmece));
}

TEST_F(PrinterStoreTest, LabelNoticeIsRememberedOnTheDevice) {
    auto& settings = SettingsService::instance();
    // SettingsService is one shared instance, so its dependencies are kept here and put back at
    // the end.
    auto deps = settings.deps();
    SettingsService::Deps mine = deps;
    mine.preferences = [this] { return prefs; };
    settings.configure(mine);
    EXPECT_FALSE(settings.labelDisclaimerShown());
    settings.markLabelDisclaimerShown();
    EXPECT_TRUE(settings.labelDisclaimerShown());
    EXPECT_TRUE(prefs->value("label_printer_disclaimer_shown").toBool());
    // Must run before the fixture goes, because the lambda above reads prefs through this. The
    // checks before it are EXPECTs, which do not return early and so cannot skip it.
    settings.configure(deps);
}

}  // namespace
}  // namespace qw
