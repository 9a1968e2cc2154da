/*
 * Keeps the built-in settings in one JSON table and falls back on it where a settings row leaves
 * something out. For seeding, emptyNewAccountKeyCount measures how bare a row is,
 * newAccountSettings builds a full row and seedPatchFor builds just the missing fields. The
 * readers taxRatesOf and inventoryStructureOf write nothing; they choose between the row's value
 * and the table's at read time. The table is shared and never changed after parsing.
 */
#include "settings/default_settings.h"

#include "core/json.h"

namespace qw {

const Json& defaultUserSettings() {
    // Parsed on the first call and kept until the program ends, so pointers into it stay valid.
    // Malformed text would throw at that first call, not at build time. taxRatesOf and
    // inventoryStructureOf index the table as const, which cannot create a missing key, so
    // tax_rates, inventory_structure and inventory_structure_order must stay in it.
    static const Json table = Json::parse(R"({
  "vault_categories": ["vault.cat_accounts", "vault.cat_tip_trick", "vault.cat_video_resource",
                       "vault.cat_article_book", "vault.cat_tool_info", "vault.cat_general_note"],
  "purchase_basis": "net",
  "tax_rates": [0.0, 5.0, 10.0, 20.0],
  "quick_job_titles": ["quick_title_lockout", "quick_title_key_duplication",
                       "quick_title_lock_installation", "quick_title_lock_repair",
                       "quick_title_rekeying", "quick_title_safe_opening",
                       "quick_title_car_programming", "quick_title_emergency"],
  "inventory_structure": {
    "inventory.cat_keys": ["inventory.subcat_house_key_blanks", "inventory.subcat_padlock_key_blanks",
                           "inventory.subcat_bicycle_key_blanks", "inventory.subcat_blank_keys",
                           "inventory.subcat_cut_keys", "inventory.subcat_pins"],
    "inventory.cat_locks": ["inventory.subcat_cylinders", "inventory.subcat_mortise_locks",
                            "inventory.subcat_multipoint_locks", "inventory.subcat_deadbolts",
                            "inventory.subcat_knob_locks", "inventory.subcat_padlocks",
                            "inventory.subcat_cam_locks", "inventory.subcat_smart_locks"],
    "inventory.cat_tools": ["inventory.subcat_pick_sets", "inventory.subcat_extractors",
                            "inventory.subcat_plug_spinners", "inventory.subcat_decoders",
                            "inventory.subcat_key_machines"],
    "inventory.cat_automotive": ["inventory.subcat_key_blanks", "inventory.subcat_transponder_keys",
                                 "inventory.subcat_remote_keys", "inventory.subcat_key_shells",
                                 "inventory.subcat_remotes", "inventory.subcat_transponder_chips",
                                 "inventory.subcat_programming_tools", "inventory.subcat_logos",
                                 "inventory.subcat_batteries", "inventory.subcat_pins"],
    "inventory.cat_electronic_access": ["inventory.subcat_keypads", "inventory.subcat_card_readers",
                                        "inventory.subcat_sensors", "inventory.subcat_controllers"],
    "inventory.cat_supplies": ["inventory.subcat_hardware", "inventory.subcat_supplies",
                               "inventory.subcat_key_rings", "inventory.subcat_lubricants",
                               "inventory.subcat_miscellaneous"]
  },
  "inventory_structure_order": ["inventory.cat_keys", "inventory.cat_locks", "inventory.cat_tools",
                                "inventory.cat_automotive", "inventory.cat_electronic_access",
                                "inventory.cat_supplies"],
  "vehicle_makes": ["common_actions.make_toyota", "common_actions.make_honda",
                    "common_actions.make_ford", "common_actions.make_chevrolet",
                    "common_actions.make_bmw", "common_actions.make_mercedes",
                    "common_actions.make_audi", "common_actions.make_nissan",
                    "common_actions.make_hyundai", "common_actions.make_kia"],
  "property_types": ["properties.type_residential", "properties.type_commercial",
                     "properties.type_apartment", "properties.type_office",
                     "properties.type_industrial", "properties.type_retail"]
})");
    return table;
}

bool isEmptySettingValue(const Json& value) {
    if (value.is_null()) return true;
    if (value.is_array() || value.is_object()) return value.empty();
    // Numbers, booleans and texts count as set, even 0 and false, so seeding leaves them alone.
    return false;
}

const QStringList& seedableSettingKeys() {
    static const QStringList keys = {
        "key_types",           "immobilizer_types",         "vault_categories", "tax_rates",     "quick_job_titles",
        "inventory_structure", "inventory_structure_order", "vehicle_makes",    "property_types"};
    return keys;
}

namespace {

// Gives null for a missing key and for a row that is not an object, so callers treat both like a
// stored null. The result is a copy, independent of the row.
Json valueOf(const Json& row, const QString& key) {
    if (!row.is_object()) return nullptr;
    const auto it = row.find(key.toStdString());
    return it == row.end() ? Json(nullptr) : *it;
}

}  // namespace

// Each missing, null or empty key adds one. A row of only {"tax_rates": [5.0], "vault_categories":
// []} gives 4, since just tax_rates holds something; a row that is not an object gives 5. A row
// with exactly the fields of newAccountSettings gives 2, for key_types and immobilizer_types, and
// so stays below kNewAccountEmptyKeys.
int emptyNewAccountKeyCount(const Json& row) {
    int count = 0;
    for (const char* key : {"key_types", "immobilizer_types", "vault_categories", "tax_rates", "quick_job_titles"})
        if (isEmptySettingValue(valueOf(row, QString::fromLatin1(key)))) ++count;
    return count;
}

Json newAccountSettings(const QString& languageCode, const std::optional<QString>& phoneCountry) {
    // A copy, since the fields added below must not reach the shared table.
    Json fields = defaultUserSettings();
    fields["language"] = languageCode.toStdString();
    // An unknown or empty country leaves the key out instead of storing an empty text.
    if (phoneCountry && !phoneCountry->isEmpty()) fields["default_phone_country_code"] = phoneCountry->toStdString();
    return fields;
}

Json seedPatchFor(const Json& row, const QString& languageCode) {
    Json patch = Json::object();
    const Json& defaults = defaultUserSettings();
    for (const auto& key : seedableSettingKeys()) {
        // A key that already holds something stays out of the patch, so writing the patch cannot
        // overwrite the user's own lists.
        if (!isEmptySettingValue(valueOf(row, key))) continue;
        const auto it = defaults.find(key.toStdString());
        patch[key.toStdString()] = it == defaults.end() ? Json(nullptr) : *it;
    }
    // An empty text passes as set here; an absent or null language is filled in.
    if (isEmptySettingValue(valueOf(row, QStringLiteral("language")))) patch["language"] = languageCode.toStdString();
    return patch;
}

std::vector<double> taxRatesOf(const std::optional<Json>& row) {
    const Json* list = &defaultUserSettings()["tax_rates"];
    if (row && row->is_object()) {
        // A null column is an absent setting: the defaults apply.
        if (const auto it = row->find("tax_rates"); it != row->end() && !it->is_null()) list = &*it;
    }
    std::vector<double> out;
    // A stored value that is not a list gives no rates rather than the defaults, and so does a
    // stored empty list. From ["x", 5, 7.5] the loop keeps 5.0 and 7.5.
    if (!list->is_array()) return out;
    for (const auto& v : *list)
        if (v.is_number()) out.push_back(v.get<double>());
    return out;
}

std::vector<InventoryCategory> inventoryStructureOf(const std::optional<Json>& row) {
    const Json* tree = &defaultUserSettings()["inventory_structure"];
    const Json* order = &defaultUserSettings()["inventory_structure_order"];
    if (row && row->is_object()) {
        // Each is read on its own: without a stored order the built-in order places the built-in
        // categories a stored tree names; a stored order also orders the built-in tree.
        if (const auto it = row->find("inventory_structure"); it != row->end() && it->is_object()) tree = &*it;
        if (const auto o = row->find("inventory_structure_order"); o != row->end() && o->is_array()) order = &*o;
    }
    // at() throws for a name the tree lacks, so both callers pass only names found in it. A
    // category whose value is not a list is kept, with no subcategories; entries that are not
    // texts are dropped.
    const auto categoryOf = [&](const std::string& name) {
        InventoryCategory c{QString::fromStdString(name), {}};
        const Json& subs = tree->at(name);
        if (subs.is_array())
            for (const auto& s : subs)
                if (s.is_string()) c.subcategories << QString::fromStdString(s.get<std::string>());
        return c;
    };
    std::vector<InventoryCategory> out;
    QStringList placed;
    for (const auto& name : *order) {
        if (!name.is_string()) continue;
        const std::string n = name.get<std::string>();
        // An order may name a category the tree lacks, or name one twice. With the tree A, B, C
        // and the order C, X, C, only C is placed here, once, and the loop below adds A and B.
        if (!tree->contains(n) || placed.contains(QString::fromStdString(n))) continue;
        placed << QString::fromStdString(n);
        out.push_back(categoryOf(n));
    }
    for (const auto& [name, subs] : tree->items())
        if (!placed.contains(QString::fromStdString(name))) out.push_back(categoryOf(name));
    return out;
}

}  // namespace qw
