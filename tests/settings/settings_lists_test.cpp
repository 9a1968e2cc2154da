// The list settings and the stock category tree: the in-memory row, the cache and the backend
// over the stand-in, with a second device writing in between.
#include "settings_fixture.h"

#include "settings/inventory_tree.h"
#include "support/literals.h"

using namespace qw;
using namespace qw::settings_testing;

namespace {

// Has to match the built-in makes in content and order, because the first add to an unset key
// writes the whole default list plus the new entry, and JSON arrays compare element by element.
const Json kDefaultMakes = j(R"(["common_actions.make_toyota","common_actions.make_honda",
    "common_actions.make_ford","common_actions.make_chevrolet","common_actions.make_bmw",
    "common_actions.make_mercedes","common_actions.make_audi","common_actions.make_nissan",
    "common_actions.make_hyundai","common_actions.make_kia"])");

// Takes the list by value, so appending leaves kDefaultMakes untouched for the other steps.
Json withAppended(Json list, const Json& item) {
    list.push_back(item);
    return list;
}

}  // namespace

// Adds an account with unset lists to the fixture, plus readers for single backend values and
// category names. A test can pass its own API object to interfere with the service's reads.
class SettingsListsTest : public SettingsFixture {
protected:
    // An account whose lists are unset (null on the backend): the readers use the defaults.
    // Three lists are set, so it does not count as a new account to be seeded.
    QString startUnset(const QString& email, std::shared_ptr<UserSettingsApi> api = {}) {
        const QString uid = signUp(*client, email);
        run(client->from("user_settings")
                .insert(Json{{"user_id", uid.toStdString()},
                             {"key_types", {"A"}},
                             {"immobilizer_types", {"I"}},
                             {"quick_job_titles", {"quick_title_lockout"}},
                             {"currency", "EUR"}})
                .execute());
        // Init runs offline so that it starts no refresh of its own; the explicit refresh
        // afterwards is the one the test waits for.
        online = false;
        run(service().init(api ? api : std::make_shared<UserSettingsApi>(client.get())));
        online = true;
        run(service().refreshSettingsFromRemote());
        // EUR was written only to the backend row, so seeing it in memory proves that the
        // refreshed row has passed through the cache.
        EXPECT_TRUE(waitUntil([&] { return service().currencyCode() == QStringLiteral("EUR"); }));
        return uid;
    }
    // An absent key and a stored null both read as null, so this cannot tell them apart. The
    // user's row must exist, since the optional is not checked.
    Json backendValue(const QString& uid, const char* key) { return backendRow(*client, uid)->value(key, Json()); }
    QStringList names(const std::vector<InventoryCategory>& tree) {
        QStringList out;
        for (const auto& c : tree) out << c.name;
        return out;
    }
};

TEST_F(SettingsListsTest, AddAndRemoveWorkOnTheStoredOrBuiltInList) {
    const QString uid = startUnset("lists@example.test");
    // The steps build on each other: each expected list includes what earlier steps left for the
    // same key, so they cannot be reordered or run alone.
    struct Step {
        const char* what;
        bool add;
        const char* key;
        Json item;
        bool answer;    // of an add
        Json expected;  // in memory and on the backend afterwards
    };
    // Numbers compare by value, so 20.0 is a duplicate of the default 20 and leaves the key unset.
    // Adding 21 then writes [0,5,10,20] plus 21, 7.5 goes to the end without sorting, and removing
    // 5 gives [0,10,20,21,7.5].
    const Step steps[] = {
        {"unset makes plus a typed make", true, "vehicle_makes", "Volvo", true, withAppended(kDefaultMakes, "Volvo")},
        {"a make already there", true, "vehicle_makes", "common_actions.make_bmw", false,
         withAppended(kDefaultMakes, "Volvo")},
        {"removing what is not there", false, "vehicle_makes", "Saab", true, withAppended(kDefaultMakes, "Volvo")},
        {"removing the first equal", false, "vehicle_makes", "common_actions.make_toyota", true,
         [] {
             Json l = withAppended(kDefaultMakes, "Volvo");
             // Toyota is the first default make, so dropping the first element gives the list
             // expected after its removal.
             l.erase(l.begin());
             return l;
         }()},
        // Nothing is written: the key stays unset.
        {"unset rates plus one of them, as a decimal", true, "tax_rates", 20.0, false, Json(nullptr)},
        {"unset rates plus a new one", true, "tax_rates", 21, true, j("[0,5,10,20,21]")},
        {"a fractional rate", true, "tax_rates", 7.5, true, j("[0,5,10,20,21,7.5]")},
        {"removing a rate", false, "tax_rates", 5, true, j("[0,10,20,21,7.5]")},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Taken before the step so that a duplicate add can be shown to leave the row's timestamp
        // alone. Comparing values would miss a rewrite of the same list.
        const Json stampBefore = backendValue(uid, "updated_at");
        if (s.add) {
            EXPECT_EQ(run(service().addToListSetting(s.key, s.item)), s.answer);
        } else {
            run(service().removeFromListSetting(s.key, s.item));
        }
        EXPECT_EQ(service().rawSetting(s.key), s.expected);
        EXPECT_EQ(backendValue(uid, s.key), s.expected);
        // A duplicate writes nothing at all.
        if (s.add && !s.answer) {
            EXPECT_EQ(backendValue(uid, "updated_at"), stampBefore);
        }
    }
    const auto cached = cacheRow(uid);
    // The cache keeps a list as JSON text, so it has to be parsed before it can be compared with
    // the array from the backend.
    EXPECT_EQ(Json::parse(cached->at("tax_rates").get<std::string>()), j("[0,10,20,21,7.5]"));
    EXPECT_EQ(cached->at("is_synced"), true);
}

TEST_F(SettingsListsTest, AddsMadeOnTwoOnlineDevicesBothSurvive) {
    auto api = std::make_shared<InterferingApi>(client.get());
    const QString uid = startUnset("two@example.test", api);
    auto otherDevice = makeClient();
    run(otherDevice->signInWithPassword("two@example.test", "secret-pass"));
    // A separate client with its own session for the same account, so its writes go past this
    // device's service and leave its memory outdated.
    UserSettingsApi other(otherDevice.get());

    // The other device adds first; this one has not seen it and adds its own.
    run(other.updateListStaleSafe(uid, "vault_categories", Json("From B"), std::nullopt));
    // This device still holds the list without From B. Sending that list plus its own entry would
    // erase the other add, so the write has to build on the backend's current value.
    EXPECT_TRUE(run(service().addToListSetting("vault_categories", "From A")));
    // And once more with the other device's add landing between this device's read and write.
    api->interfere = [&] { run(other.updateListStaleSafe(uid, "vault_categories", Json("B again"), std::nullopt)); };
    // Earlier reads are cleared so that the count below belongs to this one add.
    api->fetches = 0;
    EXPECT_TRUE(run(service().addToListSetting("vault_categories", "A again")));
    // The first read misses B again, the guarded write is refused as stale, and the second read
    // picks it up. The interference fires only once, so the second attempt succeeds.
    EXPECT_EQ(api->fetches, 2);

    // The entries follow the defaults in the order they reached the backend, so B again comes
    // before A again although this device began its add first.
    Json expected = defaultUserSettings()["vault_categories"];
    for (const char* item : {"From B", "From A", "B again", "A again"}) expected.push_back(item);
    EXPECT_EQ(backendValue(uid, "vault_categories"), expected);
    EXPECT_EQ(service().rawSetting("vault_categories"), expected);
}

TEST_F(SettingsListsTest, OfflineAddsQueueTheWholeListAndBuildOnEachOther) {
    const QString uid = startUnset("offline@example.test");
    online = false;
    // Drops whatever was queued during setup, so the count of three covers only the calls below.
    queued.clear();
    EXPECT_TRUE(run(service().addToListSetting("property_types", "Barn")));
    EXPECT_TRUE(run(service().addToListSetting("property_types", "Boat")));
    run(service().removeFromListSetting("property_types", "properties.type_office"));
    const QStringList shown = service().listSetting("property_types");
    // Barn must still be there after Boat was added, which shows that the second add started from
    // the list in memory and not from the backend's null.
    EXPECT_EQ(shown.mid(shown.size() - 2), (QStringList{"Barn", "Boat"}));
    EXPECT_FALSE(shown.contains("properties.type_office"));
    ASSERT_EQ(queued.size(), 3u);
    // Each queued operation carries the complete list, so the last one alone holds both adds and
    // the removal.
    EXPECT_EQ(queued.back().payload.at("property_types"), *service().rawSetting("property_types"));
    EXPECT_TRUE(backendValue(uid, "property_types").is_null());
}

TEST_F(SettingsListsTest, SaveListSettingWritesTheOrderAsGiven) {
    const QString uid = startUnset("order@example.test");
    // Custom entries surround a built-in one here, so sorting or grouping the list on the way
    // would be noticed.
    run(service().saveListSetting("quick_job_titles", {"custom_B", "quick_title_lockout", "custom_A"}));
    EXPECT_EQ(backendValue(uid, "quick_job_titles"), j(R"(["custom_B","quick_title_lockout","custom_A"])"));
    EXPECT_EQ(service().listSetting("quick_job_titles"), (QStringList{"custom_B", "quick_title_lockout", "custom_A"}));
}

TEST_F(SettingsListsTest, AFailedUpdateFieldsPutsEveryKeyBack) {
    const QString uid = startUnset("fields@example.test");
    // currency had a value, inventory_structure was unset; theme_mode is absent from memory.
    ASSERT_TRUE(service().rawSetting("currency").has_value());
    const Json currencyBefore = *service().rawSetting("currency");
    // Absent and null are treated alike here, because an unset key may be held in memory in either
    // form.
    const Json structureBefore = service().rawSetting("inventory_structure").value_or(Json(nullptr));
    // The one refused PATCH must be this write's, not a late one of the sign-in.
    quiesce();
    // Refuses exactly one PATCH of the settings row, which leaves the later repeat of the same
    // write free to succeed.
    dev::Fault f;
    f.method = "PATCH";
    f.pathContains = "user_settings";
    f.status = 500;
    f.times = 1;
    server->injectFault(f);
    int notices = 0;
    QObject::connect(&service(), &SettingsService::changed, [&] { ++notices; });
    // The write mixes a key with a value, an unset key and a key memory has never held, because
    // each needs a different way of being put back.
    EXPECT_ANY_THROW(run(service().updateFields(
        Json{{"currency", "GBP"}, {"inventory_structure", j(R"({"X":[]})")}, {"brand_new_key", 1}})));
    server->clearFaults();
    EXPECT_EQ(service().rawSetting("currency"), currencyBefore);
    EXPECT_EQ(service().rawSetting("inventory_structure").value_or(Json(nullptr)), structureBefore);
    // A key that was not there before must be removed again; leaving it as null would still count
    // as present.
    EXPECT_FALSE(service().rawSetting("brand_new_key").has_value());
    EXPECT_EQ(notices, 2);  // the change, then its undoing
    EXPECT_EQ(backendValue(uid, "currency"), "EUR");
    // The cache is checked as well as memory, since a leftover GBP there would return at the next
    // start.
    EXPECT_EQ(cacheRow(uid)->at("currency"), "EUR");
    EXPECT_TRUE(
        std::any_of(logs.begin(), logs.end(), [](const QString& l) { return l.contains("Error updating fields: "); }));

    // The same write goes through afterwards, both keys at once; offline it is queued as one.
    run(service().updateFields(Json{{"currency", "GBP"}, {"inventory_structure", j(R"({"X":[]})")}}));
    EXPECT_EQ(backendValue(uid, "currency"), "GBP");
    EXPECT_EQ(backendValue(uid, "inventory_structure"), j(R"({"X":[]})"));
    online = false;
    queued.clear();
    run(service().updateFields(Json{{"currency", "USD"}, {"date_format", "yyyy-MM-dd"}}));
    ASSERT_EQ(queued.size(), 1u);
    // The queued payload holds just the two changed keys, so replaying it does not overwrite other
    // settings of the row.
    EXPECT_EQ(queued[0].payload, j(R"({"currency":"USD","date_format":"yyyy-MM-dd"})"));
    EXPECT_EQ(queued[0].table, "user_settings");
    EXPECT_EQ(queued[0].operation, "UPDATE");
}

TEST(InventoryTreeChanges, EachChangeOverATable) {
    const Json unset = Json::object();
    // The order list names Gone, which the tree lacks, and omits Extra, which the tree has. The
    // tree is therefore shown as Locks, Keys, Extra: ordered names first, then the rest.
    const Json own = j(R"({"inventory_structure":{"Keys":["a","b"],"Locks":[],"Extra":["x"]},
                           "inventory_structure_order":["Locks","Gone","Keys"]})");
    struct Case {
        const char* what;
        TreeChange change;
        std::optional<Json> expected;  // none: nothing to write
    };
    // Adding to unset keys must write the built-in tree and order out in full, since a row holding
    // only Widgets would hide every default category.
    Json defaultsPlusName = defaultUserSettings()["inventory_structure"];
    defaultsPlusName["Widgets"] = Json::array();
    Json defaultOrderPlusName = withAppended(defaultUserSettings()["inventory_structure_order"], "Widgets");
    // A change holds only the keys to be written: subcategory edits leave the order key out, while
    // adding, removing or reordering categories sets both. Reordering own to Keys, Nope, Locks
    // keeps Nope in the order list but not in the tree, and appends Extra to both.
    const Case cases[] = {
        {"a typed name on unset keys", addCategoryChange(unset, "Widgets"),
         Json{{"inventory_structure", defaultsPlusName}, {"inventory_structure_order", defaultOrderPlusName}}},
        {"a category already in the tree", addCategoryChange(unset, "inventory.cat_tools"), std::nullopt},
        {"a category added to an own tree, in display order", addCategoryChange(own, "New"),
         j(R"({"inventory_structure":{"Locks":[],"Keys":["a","b"],"Extra":["x"],"New":[]},
               "inventory_structure_order":["Locks","Gone","Keys","New"]})")},
        {"the same subcategory under a second category", addSubcategoryChange(own, "Locks", "a"),
         j(R"({"inventory_structure":{"Locks":["a"],"Keys":["a","b"],"Extra":["x"]}})")},
        {"a subcategory twice under one", addSubcategoryChange(own, "Keys", "a"), std::nullopt},
        {"a subcategory under a missing category creates it", addSubcategoryChange(own, "Tools", "t"),
         j(R"({"inventory_structure":{"Locks":[],"Keys":["a","b"],"Extra":["x"],"Tools":["t"]}})")},
        {"removing a category takes its subcategories and its order place", removeCategoryChange(own, "Keys"),
         j(R"({"inventory_structure":{"Locks":[],"Extra":["x"]},"inventory_structure_order":["Locks","Gone"]})")},
        {"removing a subcategory", removeSubcategoryChange(own, "Keys", "a"),
         j(R"({"inventory_structure":{"Locks":[],"Keys":["b"],"Extra":["x"]}})")},
        {"a reorder skips unknown keys and keeps categories the list lacks",
         reorderCategoriesChange(own, {"Keys", "Nope", "Locks"}),
         j(R"({"inventory_structure":{"Keys":["a","b"],"Locks":[],"Extra":["x"]},
               "inventory_structure_order":["Keys","Nope","Locks","Extra"]})")},
        {"subcategories reordered", setSubcategoriesChange(own, "Keys", {"b", "a"}),
         j(R"({"inventory_structure":{"Locks":[],"Keys":["b","a"],"Extra":["x"]}})")},
        {"subcategories of a category deleted meanwhile", setSubcategoriesChange(own, "Gone", {"z"}), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An assertion, so that the test stops here before either optional is dereferenced without
        // a value.
        ASSERT_EQ(c.change.has_value(), c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(*c.change, *c.expected);
            // Key order matters: it is the order the tree is shown in.
            EXPECT_EQ(c.change->dump(), c.expected->dump());
        }
    }
}

TEST_F(SettingsListsTest, TheTreeIsWatchedAndItsWritesKeepAnotherDevicesCategory) {
    auto api = std::make_shared<InterferingApi>(client.get());
    const QString uid = startUnset("tree@example.test", api);
    std::vector<std::vector<InventoryCategory>> seen;
    auto feed = service().watchInventoryStructure([&](const auto& tree) { seen.push_back(tree); });
    // The current tree is delivered during the watch call, before a change is made, and consists
    // of the six built-in categories.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(names(seen[0]).size(), 6);

    auto otherDevice = makeClient();
    run(otherDevice->signInWithPassword("tree@example.test", "secret-pass"));
    UserSettingsApi other(otherDevice.get());
    // The other device adds a category between this device's read of the backend and its write.
    api->interfere = [&] {
        // The change is computed from the row the guarded update passes in. It can be dereferenced
        // because From B is not in that row yet, so there is something to write.
        run(other.updateRowStaleSafe(uid, [](const Json& row) { return *addCategoryChange(row, "From B"); }));
    };
    api->fetches = 0;
    EXPECT_TRUE(run(service().addInventoryCategory("From A")));
    EXPECT_EQ(api->fetches, 2);  // refused as stale once, applied again
    // An empty row gives the built-in categories. From B comes before From A because it reached
    // the backend first and the retry appended to that tree.
    const QStringList expectedNames = names(inventoryStructureOf(Json::object())) << "From B"
                                                                                  << "From A";
    EXPECT_EQ(names(service().inventoryStructure()), expectedNames);
    EXPECT_EQ(names(inventoryStructureOf(*backendRow(*client, uid))), expectedNames);
    EXPECT_EQ(names(seen.back()), expectedNames);

    // The category came from the other device, yet it counts as a duplicate here because the
    // retried write also brought it into this device's tree.
    EXPECT_FALSE(run(service().addInventoryCategory("From B")));
    EXPECT_TRUE(run(service().addInventorySubcategory("From A", "inventory.subcat_pins")));
    EXPECT_FALSE(run(service().addInventorySubcategory("From A", "inventory.subcat_pins")));
    run(service().removeInventoryCategory("inventory.cat_keys"));
    // The category does not exist, so nothing is written and it is not created, in contrast to
    // adding a subcategory under a missing category.
    run(service().setInventorySubcategories("Gone", {"x"}));
    const auto backendTree = inventoryStructureOf(*backendRow(*client, uid));
    EXPECT_EQ(backendTree, service().inventoryStructure());
    EXPECT_FALSE(names(backendTree).contains("inventory.cat_keys"));
    // From A was added last, so it is the final category. One entry shows that the repeated add of
    // the same subcategory had no effect.
    EXPECT_EQ(backendTree.back().subcategories, QStringList{"inventory.subcat_pins"});
    // The tree alone could hide a leftover name, since unknown names in the order list are skipped
    // when it is built; the stored order is therefore searched directly.
    EXPECT_FALSE(backendValue(uid, "inventory_structure_order").dump().find("inventory.cat_keys") != std::string::npos);

    const size_t before = seen.size();
    feed.reset();
    run(service().reorderInventoryCategories({"From A", "From B"}));
    EXPECT_EQ(seen.size(), before);  // nothing reaches a dropped watch
    // The two named categories move to the front, and those missing from the argument follow them
    // instead of being dropped.
    EXPECT_EQ(names(service().inventoryStructure()).mid(0, 2), (QStringList{"From A", "From B"}));
}
