// The look of the stock categories: every built-in category of the default
// tree and the plain names of older items have one, drawn from icons that
// exist; a user's own category falls back per theme.
#include "core/json.h"
#include "features/records/inventory_category_look.h"
#include "settings/default_settings.h"
#include "ui/app_icons.h"
#include "ui/style/inventory_palette.h"
#include "ui/theme_service.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

TEST(InventoryCategoryLook, BuiltInCategoriesOldNamesAndTheFallback) {
    for (const InventoryCategory& c : inventoryStructureOf(std::nullopt)) {
        SCOPED_TRACE(c.name.toStdString());
        const std::optional<InventoryCategoryLook> look = inventoryCategoryLook(c.name);
        ASSERT_TRUE(look.has_value());
        EXPECT_TRUE(AppIcons::has(look->icon));
    }
    struct Same {
        const char* plain;
        const char* key;
    };
    for (const Same& s : {Same{"Keys", "inventory.cat_keys"}, Same{"Locks", "inventory.cat_locks"},
                          Same{"Tools", "inventory.cat_tools"}, Same{"Automotive", "inventory.cat_automotive"},
                          Same{"Electronics", "inventory.cat_electronic_access"}}) {
        SCOPED_TRACE(s.plain);
        const std::optional<InventoryCategoryLook> plain = inventoryCategoryLook(QString::fromLatin1(s.plain));
        ASSERT_TRUE(plain.has_value());
        EXPECT_EQ(plain->color, inventoryCategoryLook(QString::fromLatin1(s.key))->color);
        EXPECT_EQ(plain->icon, inventoryCategoryLook(QString::fromLatin1(s.key))->icon);
    }
    ASSERT_TRUE(inventoryCategoryLook("Other").has_value());
    EXPECT_TRUE(AppIcons::has(inventoryCategoryLook("Other")->icon));
    // Keys are compared as stored: a user's "keys" is not the built-in "Keys".
    for (const char* own : {"Brass blanks", "keys", "Supplies", ""}) EXPECT_FALSE(inventoryCategoryLook(own)) << own;

    EXPECT_EQ(inventoryCategoryIcon("Brass blanks"), inventoryCategoryIcon("inventory.cat_supplies"));
    for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
        ThemeService::instance().setMode(mode);
        EXPECT_EQ(inventoryCategoryColor("Brass blanks"), InventoryPalette::customCategory());
        EXPECT_EQ(inventoryCategoryColor("Keys"), InventoryPalette::catKeys());
    }
    ThemeService::resetInstance();
}

}  // namespace
}  // namespace qw
