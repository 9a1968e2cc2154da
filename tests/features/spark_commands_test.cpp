// Commands, settings anchors and the field index of the search overlay, over a fixed
// translation table and module switches set by each case.
#include "core/timer.h"
#include "features/framework/spark_field_registry.h"
#include "features/spark/spark_commands.h"
#include "features/spark/spark_global_search.h"

#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace qw::test {
namespace {

// Drives the command list, the settings and point-of-sale anchors, the merging of rows and the
// index of field labels without any database. Labels come from the table below, and a key it lacks
// is returned unchanged. Switches turns a case's module settings into the dependencies of
// SparkCommands, whose rows are then compared by id, target or title. The field index is tested
// over a temporary settings file and a hand-driven timer, so its delayed save happens when a test
// advances the clock.
QString texts(const QString& key) {
    static const QMap<QString, QString> t = {
        {"menu.invoices", "Invoices"},
        {"invoices.create", "New document"},
        {"menu.vehicles", "Vehicles"},
        {"vehicles.add_vehicle", "Add vehicle"},
        {"menu.pos", "Point of sale"},
        {"pos.history_title", "Sales history"},
        {"menu.clients", "Clients"},
        {"clients.add_client", "Add client"},
        {"invoices.receipt_numbering", "Receipt numbering"},
        {"invoices.receipt_labels", "Receipt labels"},
        {"invoices.prefix", "Prefix"},
        {"invoices.invoice_numbering", "Invoice numbering"},
        {"settings.vehicle_makes", "Vehicle makes"},
        {"vehicles.manage_vehicle_makes", "Manage makes"},
        {"settings.configuration", "Configuration"},
        {"invoices.company_name", "Firmenname"},
        {"invoices.settings_company", "Straße und Firma"},
        {"pos.settings_title", "Till settings"},
        {"printing.cash_drawer", "Cash drawer"},
        {"notifications.pref_calendar_inbound", "Deliveries due"},
        {"settings.notification_types", "Notification types"},
        {"form_link.create_vehicle_link", "Vehicle form link"},
        {"invoices.contact", "Contact"},
        {"common.email", "E-mail"},
    };
    return t.value(key, key);
}

// Describes the modules by what is switched off, so a default object means everything is on and a
// case names just its exceptions.
struct Switches {
    QSet<QString> off;
    bool invoiceOnly = false;
    SparkCommandDeps deps() const {
        SparkCommandDeps d;
        d.translate = texts;
        // The set is copied into the closure, as is the flag below, because the dependencies
        // outlive the object they came from: several calls build them from a temporary Switches.
        d.moduleEnabled = [off = off](const QString& m) { return !off.contains(m); };
        d.posInvoiceOnly = [v = invoiceOnly] { return v; };
        return d;
    }
};

// Keeps the order of the rows, so comparing the result with a list also checks the sorting.
QStringList idsOf(const std::vector<SparkTarget>& rows) {
    QStringList out;
    for (const SparkTarget& r : rows) out << r.id;
    return out;
}

TEST(SparkCommands, RouteModulesAndLabelRule) {
    struct Case {
        const char* route;
        std::optional<QString> module;
    };
    // A module's path must end at a segment boundary: "/pos/history" belongs to pos, "/position"
    // does not. A query string or a "#" part does not disturb the lookup, and a route tied to no
    // module, such as "/clients", gives an empty optional.
    for (const Case& c : {Case{"/pos", QStringLiteral("pos")}, Case{"/pos/history", QStringLiteral("pos")},
                          Case{"/position", std::nullopt}, Case{"/vehicles?action=create", QStringLiteral("vehicles")},
                          Case{"settings:vehicleMakes#x", QStringLiteral("vehicles")}, Case{"/clients", std::nullopt},
                          Case{"screen:form-link-property", QStringLiteral("properties")}})
        EXPECT_EQ(SparkCommands::routeModule(QString::fromLatin1(c.route)), c.module) << c.route;
    struct Label {
        const char* label;
        const char* word;
        bool matches;
    };
    // Both sides are folded before they are compared: ß becomes ss, Ç and ı become c and i, case
    // is ignored, and the hyphen of "E-mail" does not stop "email".
    for (const Label& l :
         {Label{"Straße und Firma", "strasse", true}, Label{"Çağrı", "cagri", true}, Label{"E-mail", "email", true},
          Label{"Invoice numbering", "NUMBER", true}, Label{"Invoice numbering", "quote", false}})
        EXPECT_EQ(SparkCommands::labelMatches(QString::fromUtf8(l.label), QString::fromUtf8(l.word)), l.matches)
            << l.label << " / " << l.word;
}

TEST(SparkCommands, CommandsMatchWordPrefixesAndFollowTheModules) {
    struct Case {
        const char* name;
        Switches switches;
        const char* query;
        QStringList expected;
    };
    // "New document" does not contain "invo"; that command is found through its module's name
    // "Invoices" and is listed before the module's own screen. "voices" occurs inside "Invoices"
    // but not at the start of a word, so it finds nothing.
    const std::vector<Case> cases = {
        {"the module name's beginning picks every command of the module",
         {},
         "invo",
         {"/invoices?action=create#invoices.create", "/invoices#menu.invoices"}},
        {"a word inside a label word picks nothing", {}, "voices", {}},
        {"two words must each start a search word", {}, "add veh", {"/vehicles?action=create#vehicles.add_vehicle"}},
        {"vehicles off hides its commands", {{QStringLiteral("vehicles")}}, "vehicle", {}},
        {"point of sale off hides its screens", {{QStringLiteral("pos")}}, "sales", {}},
        {"a blank query gives nothing", {}, "  ", {}},
    };
    for (const Case& c : cases) {
        QStringList ids = idsOf(SparkCommands(c.switches.deps()).commands(QString::fromLatin1(c.query)));
        EXPECT_EQ(ids, c.expected) << c.name << ": " << ids.join(u',').toStdString();
    }
}

TEST(SparkCommands, AnchorsFollowTheModulesTheReceiptRuleAndShowTheirSection) {
    // Joins both anchor sources, settings first and point of sale second, so each expectation
    // below covers the two together.
    const auto anchors = [](const Switches& s, const char* q) {
        SparkCommands c(s.deps());
        std::vector<SparkTarget> rows = c.settingsAnchors(QString::fromLatin1(q));
        const auto pos = c.posAnchors(QString::fromLatin1(q));
        rows.insert(rows.end(), pos.begin(), pos.end());
        return rows;
    };
    const auto targets = [](const std::vector<SparkTarget>& rows) {
        QStringList out;
        // The target is optional; a row without one becomes an empty string and still counts in
        // the list.
        for (const auto& r : rows) out << r.target.value_or(QString());
        return out;
    };
    // This anchor points into the invoice settings, yet it depends on the pos module: the same
    // query loses it once pos is off.
    EXPECT_TRUE(targets(anchors({}, "receipt")).contains("invoice:3:invoices.receipt_numbering"));
    EXPECT_FALSE(
        targets(anchors({{QStringLiteral("pos")}}, "receipt")).contains("invoice:3:invoices.receipt_numbering"));
    Switches invoiceOnly;
    invoiceOnly.invoiceOnly = true;
    // filter() keeps the targets that contain "receipt", so rows matched by the query but leading
    // elsewhere do not matter here.
    EXPECT_TRUE(targets(anchors(invoiceOnly, "receipt")).filter("receipt").isEmpty());
    EXPECT_TRUE(targets(anchors({{QStringLiteral("pos")}}, "drawer")).isEmpty());
    // Two different rows lead to the same sheet. The lists are compared with duplicates, so losing
    // either row fails.
    EXPECT_EQ(targets(anchors({}, "drawer")), (QStringList{"sheet:pos-settings", "sheet:pos-settings"}));
    EXPECT_TRUE(targets(anchors({{QStringLiteral("vehicles")}}, "makes")).isEmpty());
    EXPECT_FALSE(targets(anchors({}, "makes")).isEmpty());
    EXPECT_TRUE(targets(anchors({{QStringLiteral("inbound")}}, "deliveries")).isEmpty());
    // A section's own row has no subtitle; a field's row shows its section.
    const auto company = anchors({}, "firm");
    // Stops the test here if the count is wrong, since the lines below index both rows. "firm"
    // starts a word in both "Firma" and "Firmenname".
    ASSERT_EQ(company.size(), 2u);
    EXPECT_EQ(company[0].title, QStringLiteral("Straße und Firma"));
    EXPECT_TRUE(company[0].subtitle.isEmpty());
    EXPECT_EQ(company[1].title, QStringLiteral("Firmenname"));
    EXPECT_EQ(company[1].subtitle, QStringLiteral("Straße und Firma"));
    // A field's target is its section's target followed by "#" and the field's own key.
    EXPECT_EQ(company[1].target, QStringLiteral("invoice:0:invoices.settings_company#invoices.company_name"));
}

TEST(SparkCommands, ShortcutsAreCutToEightAndTheLegalPagesAnchorsAreDropped) {
    std::vector<SparkTarget> many;
    // Twelve rows with distinct ids, so their number in the merged list shows the cap and not the
    // removal of duplicates.
    for (int i = 0; i < 12; ++i) {
        SparkTarget t = SparkTarget::withTarget(SparkKind::ayar, QStringLiteral("settings:x%1").arg(i));
        t.id = QString::number(i);
        many.push_back(t);
    }
    SparkTarget terms = SparkTarget::withTarget(SparkKind::ayar, QStringLiteral("settings:terms"));
    terms.id = QStringLiteral("terms");
    terms.title = QStringLiteral("Terms");
    const auto rows = sparkShortcuts(SparkCommands(Switches{}.deps()), SparkModuleSearch{}, QStringLiteral("terms"),
                                     [&terms](const QString&) { return std::vector<SparkTarget>{terms}; });
    for (const SparkTarget& r : rows) EXPECT_NE(r.target, QStringLiteral("settings:terms"));
    std::vector<SparkTarget> seeAll(3);
    for (int i = 0; i < 3; ++i) {
        seeAll[size_t(i)].kind = SparkKind::dahaFazla;
        seeAll[size_t(i)].id = QStringLiteral("daha:%1").arg(i);
    }
    std::vector<SparkTarget> records;
    for (int i = 0; i < 60; ++i) records.push_back(SparkTarget::forRecord(TodoLinkType::job, QString::number(i)));
    // The records now begin 0, 0, 1, 2. After merging, 0 and 1 must be neighbours at positions 9
    // and 10.
    records.insert(records.begin() + 1, records.front());  // listed twice: shown once
    SparkTarget calc;
    calc.kind = SparkKind::hesap;
    calc.id = QStringLiteral("hesap");
    // The 40 places are 1 calculation, 8 shortcuts, 28 records and 3 see-all rows. These take
    // positions 0, 1 to 8, 9 to 36 and 37 to 39. The records are what gives way: the see-all rows
    // keep their places at the end although 60 records were offered.
    const auto merged = mergeSparkRows(calc, many, records, seeAll);
    ASSERT_EQ(merged.size(), 40u);
    EXPECT_EQ(merged[0].kind, SparkKind::hesap);
    EXPECT_EQ(merged[8].kind, SparkKind::ayar);
    EXPECT_EQ(merged[9].id, QStringLiteral("0"));
    EXPECT_EQ(merged[10].id, QStringLiteral("1"));
    EXPECT_EQ(merged[36].kind, SparkKind::kayit);
    EXPECT_EQ(merged[37].kind, SparkKind::dahaFazla);
}

// Supplies the registry with settings, language and timers owned by the fixture. The closures hold
// the fixture's address, so a registry must not outlive the test body.
class SparkFieldRegistryTest : public ::testing::Test {
protected:
    SparkFieldRegistry::Deps deps() {
        SparkFieldRegistry::Deps d;
        d.preferences = [this] { return &prefs_; };
        // The language is asked for through a call, so a test can change language_ under a living
        // registry.
        d.language = [this] { return language_; };
        d.timers = &timers_;
        return d;
    }
    QTemporaryDir dir_;
    // Must stay declared after dir_: its path is built from it, and members are destroyed in
    // reverse order, so the settings are closed before the directory is removed.
    QSettings prefs_{dir_.path() + QStringLiteral("/prefs.ini"), QSettings::IniFormat};
    ManualTimerSource timers_;
    std::vector<SparkTarget> search(SparkFieldRegistry& r, const QString& query) {
        // The predicate decides by place whether a found entry may show. It refuses the vehicle
        // makes page alone, and just while vehiclesOff_ is set.
        return searchSettingsFields(
            r, query, [this](const QString& place) { return !(vehiclesOff_ && place == u"settings:vehicleMakes"); });
    }
    QString language_ = QStringLiteral("en");
    bool vehiclesOff_ = false;
};

TEST_F(SparkFieldRegistryTest, RecordsOnlyShownLabelsOnceAndEmptiesAtEightHundred) {
    SparkFieldRegistry r(deps());
    // Refused in turn: a label of 81 characters, one with a line break, a blank one, and one
    // shaped like a translation key, which is what a missing translation leaves on screen.
    for (const QString& bad :
         {QString(81, u'x'), QStringLiteral("two\nlines"), QStringLiteral("   "), QStringLiteral("settings.dark_mode")})
        r.recordLabel(QStringLiteral("settings:darkMode"), QStringLiteral("Look"), bad);
    EXPECT_TRUE(r.entries().isEmpty());
    r.recordLabel(QStringLiteral("settings:darkMode"), QStringLiteral("Look"), QStringLiteral(" Dark mode "));
    r.recordLabel(QStringLiteral("settings:language"), QStringLiteral("Look"), QStringLiteral("Language"));
    // Once trimmed, the first label equals this one, so the repeat adds nothing and the first
    // entry keeps its place. An entry reads language|place|section|label.
    r.recordLabel(QStringLiteral("settings:darkMode"), QStringLiteral("Look"), QStringLiteral("Dark mode"));
    EXPECT_EQ(r.entries(), (QStringList{"en|settings:darkMode|Look|Dark mode", "en|settings:language|Look|Language"}));
    // Each pass adds one new label until the index is full. The loop can end only because reaching
    // the limit does not itself empty the index; that happens on the next call, before the label
    // is judged.
    for (int i = 0; r.entries().size() < SparkFieldRegistry::kMaxEntries; ++i)
        r.recordLabel(QStringLiteral("settings:x"), QStringLiteral("S"), QStringLiteral("Label %1").arg(i));
    r.recordLabel(QStringLiteral("settings:x"), QStringLiteral("S"), QStringLiteral("settings.key_shaped"));
    EXPECT_TRUE(r.entries().isEmpty()) << "an ignored label still empties a full index";
}

TEST_F(SparkFieldRegistryTest, SavesTwoSecondsAfterAChangeAndLoadsOnlyItsLanguage) {
    {
        SparkFieldRegistry r(deps());
        // Pending labels have no place yet; flushSection gives them their section and target. The
        // second one is shaped like a key and is left out, so the two stored entries are the
        // section title and "Prefix".
        r.addPendingLabel(QStringLiteral("Prefix"));
        r.addPendingLabel(QStringLiteral("invoices.suffix"));
        r.flushSection(QStringLiteral("Numbering"), QStringLiteral("invoice:3:Numbering"));
        timers_.advance(1999ms);
        EXPECT_FALSE(prefs_.contains(SparkFieldRegistry::kIndexKey));
        // This completes the 2000 ms; one millisecond earlier nothing was stored.
        timers_.advance(1ms);
        // Lets work queued by the timer run before the settings are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(prefs_.value(SparkFieldRegistry::kIndexKey).toStringList().size(), 2);
        const auto rows = search(r, QStringLiteral("pref"));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].subtitle, QStringLiteral("Numbering"));
        EXPECT_EQ(rows[0].target, QStringLiteral("invoice:3:Numbering"));
        EXPECT_TRUE(search(r, QStringLiteral("numbering"))[0].subtitle.isEmpty());
    }
    {
        SparkFieldRegistry again(deps());
        // No events are processed before the entries are read, so load() has to finish within the
        // call. The task is held in a variable until the end of the block.
        QCoro::Task<void> load = again.load();
        Q_UNUSED(load);
        EXPECT_EQ(again.entries().size(), 2);
        // A language change empties the index at the next search and stores that 2 s later.
        language_ = QStringLiteral("de");
        EXPECT_TRUE(search(again, QStringLiteral("prefix")).empty());
        timers_.advance(2000ms);
        QCoreApplication::processEvents();
        EXPECT_TRUE(prefs_.value(SparkFieldRegistry::kIndexKey).toStringList().isEmpty());
        EXPECT_EQ(prefs_.value(SparkFieldRegistry::kLocaleKey).toString(), QStringLiteral("de"));
    }
    language_ = QStringLiteral("en");
    // The stored language is still "de" from the block above, while the current one is "en" again.
    // The entry's own "en" prefix does not save it: the stored language decides for the whole
    // list.
    prefs_.setValue(SparkFieldRegistry::kIndexKey, QStringList{"en|settings:x|S|Stale"});
    SparkFieldRegistry other(deps());
    QCoro::Task<void> load = other.load();
    Q_UNUSED(load);
    EXPECT_TRUE(other.entries().isEmpty()) << "a list stored under another language is dropped";
    // Dropping the list also removes it from the settings, not just from memory.
    EXPECT_FALSE(prefs_.contains(SparkFieldRegistry::kIndexKey));
}

TEST_F(SparkFieldRegistryTest, SearchFoldsAndFollowsTheModules) {
    SparkFieldRegistry r(deps());
    r.recordLabel(QStringLiteral("settings:vehicleMakes"), QStringLiteral("Konfiguration"),
                  QStringLiteral("Fahrzeugmarken"));
    r.recordLabel(QStringLiteral("settings:address"), QStringLiteral("Adresse"), QStringLiteral("Straße"));
    EXPECT_EQ(search(r, QStringLiteral("STRASSE")).size(), 1u);
    EXPECT_EQ(search(r, QStringLiteral("fahrzeug")).size(), 1u);
    // The entry stays in the index; the module switch is applied at search time, so no new
    // recording is needed for it to take effect.
    vehiclesOff_ = true;
    EXPECT_TRUE(search(r, QStringLiteral("fahrzeug")).empty());
}

}  // namespace
}  // namespace qw::test
