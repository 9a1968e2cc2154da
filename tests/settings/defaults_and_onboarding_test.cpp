/*
 * Checks the plain functions behind the settings: built-in defaults, reading of stored values,
 * onboarding merges and conversion of QVariant values to JSON. They take JSON or variants and
 * return a result, so the tests need no server or fixture. The defaults come into play in two
 * ways: newAccountSettings() builds a full row, while seedPatchFor() yields just the keys an
 * existing row still needs. The readers accept missing or malformed values and fall back to a
 * default or to something empty, and the cases fix which of the two applies.
 */
#include "settings/default_settings.h"
#include "settings/onboarding_state.h"
#include "settings/to_json_value.h"

#include "core/timestamps.h"

#include "support/literals.h"
#include <QDateTime>
#include <QTimeZone>
#include <QUrl>
#include <QUuid>
#include <QVariantMap>
#include <gtest/gtest.h>

using namespace qw;

// Null, an empty array and an empty object count as empty. An empty string, 0 and false are values
// and do not.
TEST(SettingsDefaults, EmptinessAndTheNewAccountCount) {
    struct Case {
        const char* value;
        bool empty;
    };
    const Case cases[] = {{"null", true}, {"[]", true},     {"{}", true},   {R"("")", false},
                          {"0", false},   {"false", false}, {"[0]", false}, {R"({"a":1})", false}};
    for (const auto& c : cases) EXPECT_EQ(isEmptySettingValue(j(c.value)), c.empty) << c.value;

    // Missing keys count as empty too, so an empty row gives the full count of five.
    EXPECT_EQ(emptyNewAccountKeyCount(j("{}")), 5);
    // key_types is an empty array and immobilizer_types is null, which makes 2; the other three
    // counted keys hold something.
    EXPECT_EQ(emptyNewAccountKeyCount(j(R"({"key_types":[],"immobilizer_types":null,
        "vault_categories":["x"],"tax_rates":[0],"quick_job_titles":["q"]})")),
              2);
    // vehicle_makes is empty as well but is not one of the counted keys, so the result is 3 and
    // not 4.
    EXPECT_EQ(emptyNewAccountKeyCount(j(R"({"key_types":[],"immobilizer_types":[],
        "vault_categories":[],"tax_rates":[0],"quick_job_titles":["q"],"vehicle_makes":[]})")),
              3);
}

TEST(SettingsDefaults, NewAccountRowCarriesTheTableLanguageAndPhoneCountry) {
    const Json row = newAccountSettings("de", QStringLiteral("GB"));
    // The ten keys include the language and the phone country, which come from the arguments and
    // not from the default table.
    EXPECT_EQ(row.size(), 10u);
    EXPECT_EQ(row.at("language"), "de");
    EXPECT_EQ(row.at("default_phone_country_code"), "GB");
    EXPECT_EQ(row.at("tax_rates"), j("[0.0,5.0,10.0,20.0]"));
    EXPECT_EQ(row.at("purchase_basis"), "net");
    EXPECT_EQ(row.at("inventory_structure").size(), 6u);
    EXPECT_EQ(row.at("inventory_structure").at("inventory.cat_automotive").back(), "inventory.subcat_pins");
    EXPECT_EQ(row.at("inventory_structure_order").front(), "inventory.cat_keys");
    EXPECT_EQ(row.at("vehicle_makes").size(), 10u);
    // key_types has no built-in list, so a new row leaves it out.
    EXPECT_FALSE(row.contains("key_types"));
    // Without a country the key is absent, not null.
    EXPECT_FALSE(newAccountSettings("en", std::nullopt).contains("default_phone_country_code"));
}

// An inventory tree with one childless category is not empty and is kept. The empty language
// string stays as well, since a string is never empty in this sense, and a null purchase_basis is
// not filled in.
TEST(SettingsDefaults, SeedPatchFillsOnlyEmptyKeys) {
    const Json row = j(R"({"key_types":[],"immobilizer_types":["x"],"vault_categories":[],
        "tax_rates":[],"quick_job_titles":[],"inventory_structure":{"a":[]},
        "inventory_structure_order":["a"],"vehicle_makes":["VW"],"property_types":null,
        "language":"","purchase_basis":null})");
    const Json patch = seedPatchFor(row, "fr");
    std::vector<std::string> keys;
    for (const auto& [k, v] : patch.items()) keys.push_back(k);
    // Json keeps insertion order, so this comparison checks the order of the keys as well as their
    // names.
    EXPECT_EQ(keys, (std::vector<std::string>{"key_types", "vault_categories", "tax_rates", "quick_job_titles",
                                              "property_types"}));
    // key_types is in the patch although there is no default to offer, so its value is null.
    EXPECT_TRUE(patch.at("key_types").is_null());
    EXPECT_EQ(patch.at("vault_categories").front(), "vault.cat_accounts");
    EXPECT_EQ(patch.at("property_types").size(), 6u);

    // Here language is absent, not an empty string, and so it is seeded. purchase_basis is absent
    // too but still gets no value.
    const Json missingLanguage = seedPatchFor(j(R"({"immobilizer_types":["x"]})"), "fr");
    EXPECT_EQ(missingLanguage.at("language"), "fr");
    EXPECT_FALSE(missingLanguage.contains("immobilizer_types"));
    EXPECT_FALSE(missingLanguage.contains("purchase_basis"));
}

// A missing or null list gives the defaults. A stored empty list stays empty, and a value that is
// not a list also gives no rates.
TEST(SettingsDefaults, TaxRates) {
    EXPECT_EQ(taxRatesOf(std::nullopt), (std::vector<double>{0, 5, 10, 20}));
    EXPECT_EQ(taxRatesOf(j("{}")), (std::vector<double>{0, 5, 10, 20}));
    EXPECT_EQ(taxRatesOf(j(R"({"tax_rates":null})")), (std::vector<double>{0, 5, 10, 20}));
    // The stored order and fractions are kept; nothing is sorted or rounded.
    EXPECT_EQ(taxRatesOf(j(R"({"tax_rates":[19,7.5,0]})")), (std::vector<double>{19, 7.5, 0}));
    EXPECT_EQ(taxRatesOf(j(R"({"tax_rates":[]})")), std::vector<double>{});
    EXPECT_EQ(taxRatesOf(j(R"({"tax_rates":"not json"})")), std::vector<double>{});
}

TEST(SettingsDefaults, InventoryStructureFollowsTheStoredOrder) {
    const auto defaults = inventoryStructureOf(std::nullopt);
    ASSERT_EQ(defaults.size(), 6u);
    EXPECT_EQ(defaults[0].name, QStringLiteral("inventory.cat_keys"));
    EXPECT_EQ(defaults[3].subcategories.size(), 10);

    // Tools and Keys come first as the order says; Gone is skipped because the tree lacks it, and
    // the second Tools adds nothing. Locks and Odd, which the order does not name, follow in tree
    // order. The value of Odd is not a list, so it has no subcategories.
    const auto tree = inventoryStructureOf(j(R"({
        "inventory_structure":{"Locks":["Cylinders"],"Keys":["Blanks","Cut"],"Tools":[],"Odd":"x"},
        "inventory_structure_order":["Tools","Gone","Keys","Tools"]})"));
    std::vector<InventoryCategory> expected = {
        {"Tools", {}}, {"Keys", {"Blanks", "Cut"}}, {"Locks", {"Cylinders"}}, {"Odd", {}}};
    EXPECT_EQ(tree, expected);
    // A tree without an order keeps the tree's own order.
    const auto unordered = inventoryStructureOf(j(R"({"inventory_structure":{"B":[],"A":[]}})"));
    ASSERT_EQ(unordered.size(), 2u);
    EXPECT_EQ(unordered[0].name, QStringLiteral("B"));
    // ... except that built-in categories follow the built-in order.
    const auto builtIn = inventoryStructureOf(
        j(R"({"inventory_structure":{"Own":[],"inventory.cat_locks":[],"inventory.cat_keys":[]}})"));
    ASSERT_EQ(builtIn.size(), 3u);
    EXPECT_EQ(builtIn[0].name, QStringLiteral("inventory.cat_keys"));
    EXPECT_EQ(builtIn[1].name, QStringLiteral("inventory.cat_locks"));
    // Own is stored first but moves behind the built-in categories.
    EXPECT_EQ(builtIn[2].name, QStringLiteral("Own"));
    // An order stored without a tree orders the built-in tree.
    const auto reordered =
        inventoryStructureOf(j(R"({"inventory_structure_order":["inventory.cat_tools","inventory.cat_keys"]})"));
    ASSERT_EQ(reordered.size(), 6u);
    EXPECT_EQ(reordered[0].name, QStringLiteral("inventory.cat_tools"));
    EXPECT_EQ(reordered[1].name, QStringLiteral("inventory.cat_keys"));
    // The built-in categories that the stored order does not name follow in their usual sequence,
    // which starts with locks here because keys is already placed.
    EXPECT_EQ(reordered[2].name, QStringLiteral("inventory.cat_locks"));
}

// Two merges with different depth: mergeTopLevel() replaces whole sections, while
// applySetupPatch() works on the keys inside the setup section and treats null as removal.
TEST(Onboarding, ReadingAndMerging) {
    EXPECT_EQ(onboardingObjectOf(j(R"({"a":1})")), j(R"({"a":1})"));
    // Onboarding may also be stored as a string that holds JSON. It is parsed, but only an object
    // counts: an array or broken text gives an empty object.
    EXPECT_EQ(onboardingObjectOf(j(R"("{\"a\":1}")")), j(R"({"a":1})"));
    EXPECT_EQ(onboardingObjectOf(j(R"("[1]")")), j("{}"));
    EXPECT_EQ(onboardingObjectOf(j(R"("{broken")")), j("{}"));
    EXPECT_EQ(onboardingObjectOf(j("null")), j("{}"));

    const Json base = j(R"({"setup":{"done":true,"modules":{"tv":false}},"_flow":{"x":1}})");
    const Json flow = mergeTopLevel(base, j(R"({"_flow":{"offered":true}})"));
    EXPECT_EQ(flow.at("setup"), base.at("setup"));
    // The old x is gone, because a section named in the patch is replaced and not merged.
    EXPECT_EQ(flow.at("_flow"), j(R"({"offered":true})"));
    // A setup patch replaces the whole section.
    const Json replaced = mergeTopLevel(base, j(R"({"setup":{"pending":true}})"));
    EXPECT_EQ(replaced.at("setup"), j(R"({"pending":true})"));

    const Json section = j(R"({"done":false,"draft":{"page":2},"trade":"vehicle"})");
    const Json patched = applySetupPatch(section, j(R"({"draft":null,"pending":true})"));
    // draft is removed by its null, pending is added, and the keys the patch does not name remain.
    EXPECT_EQ(patched, j(R"({"done":false,"trade":"vehicle","pending":true})"));
}

// The signature is "-" until done is the boolean true; the string "true" does not count. After
// that there is one digit per module, and just a literal false gives 0: null, 0 or a modules value
// that is not an object leave modules on. With pos and properties false and vault null the result
// is 011110, so pos is first and properties last.
TEST(Onboarding, ModuleSignature) {
    struct Case {
        const char* onboarding;
        const char* signature;
    };
    const Case cases[] = {
        {"{}", "-"},
        {R"({"setup":{"done":false,"modules":{"pos":false}}})", "-"},
        {R"({"setup":{"done":"true"}})", "-"},
        {R"({"setup":{"done":true}})", "111111"},
        {R"({"setup":{"done":true,"modules":{"tv":false}}})", "101111"},
        {R"({"setup":{"done":true,"modules":{"pos":false,"properties":false,"vault":null}}})", "011110"},
        {R"({"setup":{"done":true,"modules":{"inbound":0,"vehicles":true}}})", "111111"},
        {R"({"setup":{"done":true,"modules":[false]}})", "111111"},
        {R"({"setup":"done"})", "-"},
    };
    for (const auto& c : cases) EXPECT_EQ(modulesSignatureOf(j(c.onboarding)), c.signature) << c.onboarding;
    // Switches have no effect before setup is done, so tv counts as enabled here despite its
    // false.
    EXPECT_TRUE(isModuleEnabledIn(j(R"({"setup":{"modules":{"tv":false}}})"), "tv"));
    EXPECT_FALSE(isModuleEnabledIn(j(R"({"setup":{"done":true,"modules":{"tv":false}}})"), "tv"));
    EXPECT_EQ(infoSheetSilencedKey("b"), QStringLiteral("info_sheet_silenced_b"));
}

TEST(ToJsonValue, ConvertsValuesOfEveryKind) {
    EXPECT_TRUE(toJsonValue(QVariant()).is_null());
    EXPECT_EQ(toJsonValue(QVariant(QStringLiteral("x"))), "x");
    EXPECT_EQ(toJsonValue(QVariant(7)), 7);
    EXPECT_EQ(toJsonValue(QVariant(2.5)), 2.5);
    EXPECT_EQ(toJsonValue(QVariant(true)), true);

    // Berlin is one hour ahead of UTC on 1 March, so 10:00 becomes 09:00Z. A QDateTime is written
    // with three decimals, an Instant with microseconds with six.
    const QDateTime berlin(QDate(2024, 3, 1), QTime(10, 0, 0, 250), QTimeZone("Europe/Berlin"));
    EXPECT_EQ(toJsonValue(QVariant(berlin)), "2024-03-01T09:00:00.250Z");
    const auto micro = Instant::utc(2024, 3, 1, 9, 0, 0, 123456);
    EXPECT_EQ(toJsonValue(QVariant::fromValue(micro)), "2024-03-01T09:00:00.123456Z");

    // JSON keys are strings, so the numbers 1 and 2 become "1" and "2"; the date inside the inner
    // list is converted as well.
    QMap<int, QVariant> byNumber{{1, QStringLiteral("a")}, {2, QVariantList{berlin}}};
    const Json map = toJsonValue(QVariant::fromValue(byNumber));
    EXPECT_EQ(map, j(R"({"1":"a","2":["2024-03-01T09:00:00.250Z"]})"));

    // An invalid QVariant inside a map keeps its key and becomes null.
    const QVariantList nested{QVariantList{berlin, 1}, QVariantMap{{"k", QVariant()}}};
    EXPECT_EQ(toJsonValue(nested), j(R"([["2024-03-01T09:00:00.250Z",1],{"k":null}])"));

    const QUuid id = QUuid::fromString(QStringLiteral("{67c8770b-44f1-410a-ab9a-f9b5446f13ee}"));
    // The id keeps the braces of Qt's text form, so code that compares it with a bare UUID must
    // allow for them.
    EXPECT_EQ(toJsonValue(QVariant(id)), "{67c8770b-44f1-410a-ab9a-f9b5446f13ee}");
    EXPECT_EQ(toJsonValue(QVariant(QUrl("https://a/b"))), "https://a/b");
}
