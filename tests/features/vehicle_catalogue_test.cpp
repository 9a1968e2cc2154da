// The make and model catalogue and what the vehicle form reads out of a VIN
// without a network: text folding, suggestions and spellings, the VIN rules
// under a fixed clock, the maker table and the field checks.
#include "core/log.h"
#include "core/timestamps.h"
#include "features/records/vin_rules.h"
#include "features/vehicles/vehicle_service.h"

#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace qw {
namespace {

// Runs the vehicle form's offline rules over tables of inputs and expected results, then queries
// one catalogue service loaded from two small inline lists and one loaded from the installed
// files. The validators take a translator, and keyOnly hands the key straight back, so
// expectations compare message keys and don't depend on a language. Where a result depends on the
// present year, a ClockAt object fixes it for its scope. The last test also changes an environment
// variable and the log sink, which are process-wide, so it undoes both before its remaining
// checks.
QString keyOnly(const QString& key) { return key; }

// The clock fixed at noon on the given day for one scope.
class ClockAt {
public:
    // Mid-June is far from both ends of the year, so the fixed moment falls in the wanted year
    // whatever the machine's time zone.
    explicit ClockAt(int year) { Clock::setNowForTesting(Instant::local(year, 6, 15, 12)); }
    // Clears the fixed time instead of restoring an earlier one, so two scopes must not overlap.
    // As a destructor it also runs when an ASSERT leaves the test early.
    ~ClockAt() { Clock::setNowForTesting(std::nullopt); }
};

// A catalogue of the files' own shape, small enough to read.
const QByteArray kMakes = R"([{"12858": 1, "#1 ALPINE CUSTOMS": "BMW"},
    {"12858": 2, "#1 ALPINE CUSTOMS": "Mercedes-Benz"}, {"12858": "3", "#1 ALPINE CUSTOMS": "Mercury"},
    {"12858": 4}, {"12858": 5, "#1 ALPINE CUSTOMS": "Ford"}, {"12858": 6, "#1 ALPINE CUSTOMS": "Citroën"}])";
// 689 holds the number that kMakes lists under 12858, so rows with 1 belong to BMW and rows with 5
// to Ford. M3 has its number as text and must still land under BMW; the second row with 5 has no
// name and gives no model; 9 matches no make.
const QByteArray kModels = R"([{"689": 1, "S\" Series": "3 Series"}, {"689": 1, "S\" Series": "X5"},
    {"689": 1, "S\" Series": "X3"}, {"689": "1", "S\" Series": "M3"}, {"689": 2, "S\" Series": "C-Class"},
    {"689": 5, "S\" Series": "Focus"}, {"689": 5}, {"689": 9, "S\" Series": "X-Trail"}])";

// The fold trims, lowers the case, reduces accented letters, spells out ß and æ, and turns
// hyphens, slashes and runs of spaces into one space, so "3-Series/E90" becomes "3 series e90".
// Dotted and dotless Turkish i both end as a plain i.
TEST(VehicleCatalogue, FoldingForComparisons) {
    struct Case {
        const char* text;
        const char* folded;
    };
    const Case cases[] = {
        {"", ""},
        {"Land-Rover", "land rover"},
        {"  land   rover ", "land rover"},
        {"Škoda", "koda"},
        {"Citroën", "citroen"},
        {"İstanbul", "istanbul"},
        {"ISUZU", "isuzu"},
        {"Mercedes-Benz", "mercedes benz"},
        {"ĞÜŞÖÇ ığüşöç", "gusoc igusoc"},
        {"Straße", "strasse"},
        {"Æther", "aether"},
        {"Ñandú Ýý", "nandu yy"},
        {"Àéîõù", "aeiou"},
        {"3-Series/E90", "3 series e90"},
    };
    for (const Case& c : cases) EXPECT_EQ(normalizeSearchText(QString::fromUtf8(c.text)), c.folded) << c.text;
}

// An empty optional means no error. An absent or empty VIN passes, but three spaces do not:
// emptiness is judged before trimming, and the trimmed text then has length 0 instead of 17.
TEST(VehicleCatalogue, VinChecks) {
    struct Case {
        std::optional<QString> vin;
        std::optional<QString> error;
    };
    // I, O and Q are refused, a lower-case o included. "WBAFR7C5 CC811956" passes because its
    // inner space counts as a character: 8 + 1 + 8 = 17.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral("   "), QStringLiteral("vehicles.vin_must_be_17")},
        {QStringLiteral("WBAFR7C5 CC811956"), std::nullopt},      // a space inside is no error
        {QStringLiteral("  WBAFR7C57CC811956  "), std::nullopt},  // padding is trimmed
        {QStringLiteral("wbafr7c57cc81195o"), QStringLiteral("vehicles.vin_invalid_characters")},
        {QStringLiteral("WBAFR7C57CC81195I"), QStringLiteral("vehicles.vin_invalid_characters")},
        {QStringLiteral("QBAFR7C57CC811956"), QStringLiteral("vehicles.vin_invalid_characters")},
        {QStringLiteral("WBAFR7C57CC81195"), QStringLiteral("vehicles.vin_must_be_17")},
        {QStringLiteral("WBA/R7C?7C#811%56"), std::nullopt},  // punctuation passes the check
    };
    for (const Case& c : cases)
        EXPECT_EQ(vinValidationError(c.vin, keyOnly), c.error)
            << c.vin.value_or(QStringLiteral("<none>")).toStdString();
}

// One code letter stands for years 30 apart, and the result is the latest of them that is not
// after the clock's year. Y gives 2000 under a 2026 clock, as 2030 is still ahead, but 2030 under
// a 2030 clock; V gives 1997 because 2027 is one year too late.
TEST(VehicleCatalogue, ModelYearFromTheTenthCharacter) {
    struct Case {
        int clockYear;
        const char* vin;
        std::optional<int> year;
    };
    // Nine characters have no tenth to read, and U, Z, 0, I, O and Q are no year codes, so these
    // rows give an empty result.
    const Case cases[] = {
        {2026, "WBAFR7C57AC811956", 2010},  {2026, "WBAFR7C57TC811956", 2026},  {2026, "WBAFR7C57VC811956", 1997},
        {2026, "WBAFR7C579C811956", 2009},  {2026, "WBAFR7C57YC811956", 2000},  {2030, "WBAFR7C57YC811956", 2030},
        {2026, "wbafr7c57tc811956", 2026},  {2026, "WBAFR7C57", std::nullopt},  {2026, "WBAFR7C57U", std::nullopt},
        {2026, "WBAFR7C57Z", std::nullopt}, {2026, "WBAFR7C570", std::nullopt}, {2026, "WBAFR7C57I", std::nullopt},
        {2026, "WBAFR7C57O", std::nullopt}, {2026, "WBAFR7C57Q", std::nullopt},
    };
    for (const Case& c : cases) {
        // Built inside the loop since the rows need different years; it ends before the next row
        // sets its own.
        ClockAt clock(c.clockYear);
        EXPECT_EQ(vinModelYear(c.vin), c.year) << c.vin << " in " << c.clockYear;
    }
}

// A three-character match has to win over a two-character one: 1HD is Harley-Davidson although 1H
// belongs to Honda. With the order swapped, that VIN would read as a Honda.
TEST(VehicleCatalogue, MakerFromTheManufacturerIdentifier) {
    struct Case {
        const char* vin;
        std::optional<QString> maker;
    };
    // The first three characters decide, so "ZFF" is enough, while "1H" is too short even though a
    // two-character entry exists for it. A leading space and lower case do not matter.
    const Case cases[] = {
        {"1HD1KB4197Y123456", QStringLiteral("Harley-Davidson")},
        {"1HGCM82633A004352", QStringLiteral("Honda")},  // only the two-character entry knows 1HG
        {"1G1ZT53826F109149", QStringLiteral("Chevrolet")},
        {"1G5AB12345C123456", QStringLiteral("General Motors")},
        {"JA3AJ26E41U000000", QStringLiteral("Mitsubishi")},
        {"JA9AB000000000000", QStringLiteral("Isuzu")},
        {"KM1AB000000000000", QStringLiteral("Hyosung")},
        {"KMHXX000000000000", QStringLiteral("Hyundai")},
        {" wbafr7c57cc811956", QStringLiteral("BMW")},
        {"WVWZZZ1KZ6W123456", QStringLiteral("Volkswagen")},
        {"VF7XXX", QStringLiteral("Citroën")},
        {"TMBJJ7NE0J0000000", QStringLiteral("Škoda")},
        {"XTA210990Y0000000", QStringLiteral("Lada/AvtoVAZ")},
        {"ZFF", QStringLiteral("Ferrari")},
        {"1H", std::nullopt},
        {"ZZZZZZZZZZZZZZZZZ", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(vinMaker(QString::fromUtf8(c.vin)), c.maker) << c.vin;
}

TEST(VehicleCatalogue, FieldChecks) {
    // The upper limit is the clock's year plus one: 2027 passes here and 2028 fails. Under the
    // real clock these two rows would stop holding as the years go by.
    ClockAt clock(2026);
    struct Case {
        std::optional<QString> (*check)(const std::optional<QString>&, const TranslateFn&);
        std::optional<QString> text;
        std::optional<QString> error;
    };
    const QString year = QStringLiteral("vehicles.invalid_year");
    const QString make = QStringLiteral("vehicles.make_required");
    const QString model = QStringLiteral("vehicles.model_required");
    // A blank year passes, whereas an absent make and an empty model are errors. " B " fails
    // because trimming leaves one character and a make needs two.
    const Case cases[] = {
        {vehicleYearValidator, QStringLiteral(""), std::nullopt},
        {vehicleYearValidator, std::nullopt, std::nullopt},
        {vehicleYearValidator, QStringLiteral("1886"), std::nullopt},
        {vehicleYearValidator, QStringLiteral("2027"), std::nullopt},
        {vehicleYearValidator, QStringLiteral(" 2019 "), std::nullopt},
        {vehicleYearValidator, QStringLiteral("1885"), year},
        {vehicleYearValidator, QStringLiteral("2028"), year},
        {vehicleYearValidator, QStringLiteral("20x9"), year},
        {vehicleYearValidator, QStringLiteral("2019.5"), year},
        {vehicleMakeValidator, std::nullopt, make},
        {vehicleMakeValidator, QStringLiteral(" B "), make},
        {vehicleMakeValidator, QStringLiteral("VW"), std::nullopt},
        {vehicleModelValidator, QStringLiteral(""), model},
        {vehicleModelValidator, QStringLiteral("X5"), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.check(c.text, keyOnly), c.error) << c.text.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(VehicleCatalogue, SuggestionsAndSpellings) {
    VehicleService s;
    EXPECT_TRUE(s.suggestMakes(QStringLiteral("b")).isEmpty());  // not loaded yet
    // With no catalogue loaded there is no spelling to look up, so the typed make comes back
    // trimmed and otherwise unchanged.
    EXPECT_EQ(s.canonicalMake(QStringLiteral(" bmw ")), "bmw");
    ASSERT_TRUE(s.loadFrom(kMakes, kModels));
    EXPECT_EQ(s.makeCount(), 5);  // the row without a name is left out

    EXPECT_EQ(s.suggestMakes(QStringLiteral("MER")), (QStringList{"Mercedes-Benz", "Mercury"}));
    // Query and make names are matched in folded form, which is why a space finds the hyphen and a
    // plain e finds ë.
    EXPECT_EQ(s.suggestMakes(QStringLiteral("mercedes benz")), QStringList{"Mercedes-Benz"});
    EXPECT_EQ(s.suggestMakes(QStringLiteral("citroen")), QStringList{"Citroën"});
    EXPECT_TRUE(s.suggestMakes(QStringLiteral("")).isEmpty());

    // An empty model query lists the known make's models in file order, unlike an empty make
    // query, which suggests nothing.
    EXPECT_EQ(s.suggestModels(QStringLiteral("bmw"), QStringLiteral("")), (QStringList{"3 Series", "X5", "X3", "M3"}));
    EXPECT_EQ(s.suggestModels(QStringLiteral("BMW"), QStringLiteral("x")), (QStringList{"X5", "X3"}));
    // An unknown make gives nothing, though another make has an X-Trail.
    EXPECT_TRUE(s.suggestModels(QStringLiteral("Nissan"), QStringLiteral("x")).isEmpty());
    EXPECT_TRUE(s.suggestModels(QStringLiteral(""), QStringLiteral("x")).isEmpty());
    EXPECT_EQ(s.suggestModels(QStringLiteral("ford"), QStringLiteral("")), QStringList{"Focus"});

    struct Case {
        const char* make;
        const char* model;
        const char* canonicalMake;
        const char* model2;
    };
    // A make repeated at the front of the model is cut off, also for makes outside the catalogue:
    // "Acme Rocket" becomes "Rocket". If the cut would leave nothing, the model stays as typed.
    const Case cases[] = {
        {"BMW", "BMW 3 Series", "BMW", "3 Series"},
        {"mercedes-benz", "Mercedes-Benz C-Class", "Mercedes-Benz", "C-Class"},
        {"Ford", "Ford", "Ford", "Ford"},  // nothing left after the cut
        {" bmw ", " X5 ", "BMW", "X5"},
        {"Acme", "Acme Rocket", "Acme", "Rocket"},
        {"", "Golf", "", "Golf"},
        {"BMW", "", "BMW", ""},
        {"VW", "Golf", "VW", "Golf"},
    };
    for (const Case& c : cases) {
        const auto [make, model] = s.canonicalMakeModel(c.make, c.model);
        EXPECT_EQ(make, c.canonicalMake) << c.make << " " << c.model;
        EXPECT_EQ(model, c.model2) << c.make << " " << c.model;
    }

    QStringList typed{"Golf Plus", "golf", "Polo", "Golf"};
    // std::sort does not keep equal items in place, so the comparator itself must settle Golf
    // against golf.
    std::sort(typed.begin(), typed.end(),
              [](const QString& a, const QString& b) { return exactMatchFirst(QStringLiteral("golf"), a, b); });
    EXPECT_EQ(typed, (QStringList{"Golf", "golf", "Golf Plus", "Polo"}));
}

TEST(VehicleCatalogue, TheInstalledCatalogue) {
    VehicleService s;
    s.loadLocalData();
    ASSERT_TRUE(s.loaded());
    EXPECT_GT(s.makeCount(), 100);
    EXPECT_EQ(s.suggestMakes(QStringLiteral("a")).size(), 50);  // lists stop at 50
    EXPECT_TRUE(s.suggestModels(QStringLiteral("bmw"), QStringLiteral("x")).contains("X5"));
    // The registries' upper-case spellings become the catalogue's.
    for (const char* make : {"MERCEDES-BENZ", "VOLKSWAGEN", "LAND ROVER", "CITROEN"})
        EXPECT_NE(s.canonicalMake(make), make) << make;
    EXPECT_GE(vinMakerTableSizeForTest(), 250);

    QTemporaryDir empty;
    // An unset variable and an empty one both read as an empty array, so the restore below unsets
    // it in either case.
    const QByteArray previous = qgetenv("QW_ASSETS_DIR");
    qputenv("QW_ASSETS_DIR", empty.path().toUtf8());
    QStringList lines;
    // The sink refers to the local list, so it has to be removed before an early return can
    // destroy that list.
    log::setSink([&lines](const QString& l) { lines << l; });
    VehicleService missing;
    missing.loadLocalData();
    log::setSink({});
    // Restored before the second load, which is expected to find the installed files.
    if (previous.isEmpty())
        qunsetenv("QW_ASSETS_DIR");
    else
        qputenv("QW_ASSETS_DIR", previous);
    EXPECT_FALSE(missing.loaded());
    EXPECT_TRUE(missing.suggestMakes(QStringLiteral("a")).isEmpty());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("VehicleService loadLocalData error: ")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("Stack trace: VehicleService::loadLocalData"));
    // A failed load leaves the flag unset, so the next call reads the files again.
    missing.loadLocalData();
    EXPECT_TRUE(missing.loaded());
    EXPECT_FALSE(missing.loadFrom("[]", "{\"not\": \"a list\"}"));
}

}  // namespace
}  // namespace qw
