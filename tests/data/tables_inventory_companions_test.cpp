// A stock item's map as a new row: its key must be a text, the other columns
// take their defaults when absent.
#include "core/json.h"
#include "data/tables/inventory_table.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace qw::test {
namespace {

// An item map without a text id is refused, while gaps in other columns are filled. The four maps
// cover an id that is missing, null, a number and a list; 7 is not turned into "7".
TEST(InventoryCompanion, FromMapRefusesAMissingOrNonTextId) {
    const char* refused[] = {R"({"name": "Blank"})", R"({"id": null, "name": "Blank"})",
                             R"({"id": 7, "name": "Blank"})", R"({"id": ["i1"]})"};
    for (const char* map : refused) {
        SCOPED_TRACE(map);
        EXPECT_THROW(InventoryTableCompanion::fromMap(Json::parse(map), false), std::invalid_argument);
    }
}

TEST(InventoryCompanion, FromMapFillsTheDefaultsOfAbsentColumns) {
    // Only the id is a plain value here: 3.9 is cut to 3, and the null sku stays null because that
    // column has no default text.
    const InventoryTableCompanion c =
        InventoryTableCompanion::fromMap(Json::parse(R"({"id": "i1", "quantity": 3.9, "sku": null})"), true);
    EXPECT_EQ(c.id, Value<QString>("i1"));
    EXPECT_EQ(c.userId, Value<QString>(""));
    EXPECT_EQ(c.name, Value<QString>(""));
    EXPECT_EQ(c.category, Value<QString>("Other"));
    EXPECT_EQ(c.quantity, Value<qint64>(3));
    EXPECT_EQ(c.criticalQuantity, Value<qint64>(5));
    EXPECT_EQ(c.costPrice, Value<double>(0.0));
    EXPECT_EQ(c.purchaseBasis, Value<QString>("net"));
    EXPECT_TRUE(c.sku.isNull());
    EXPECT_EQ(c.posEnabled, Value<bool>(false));
    // Left absent instead of null, so a new row does not write this column at all.
    EXPECT_EQ(c.deletedAt, Value<QString>::absent());
    EXPECT_EQ(c.isSynced, Value<bool>(true));
}

}  // namespace
}  // namespace qw::test
