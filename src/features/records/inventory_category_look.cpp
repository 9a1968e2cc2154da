/*
 * Maps a stock category's stored name to a fixed colour and icon through one hash table that lives
 * as long as the program. The icon and colour functions both go through the same optional lookup
 * and differ only in the fallback they use when it finds nothing. Matching is exact, so "keys" in
 * lower case misses and gets the fallbacks.
 */
#include "features/records/inventory_category_look.h"

#include "ui/style/inventory_palette.h"

#include <QHash>

namespace qw {

namespace {

const QString kBox = QStringLiteral("inventory_2");

const QHash<QString, InventoryCategoryLook>& looks() {
    namespace P = InventoryPalette;
    // Filled once, on the first call; later calls only read it, so the iterators taken from it
    // stay valid.
    static const QHash<QString, InventoryCategoryLook> table = [] {
        QHash<QString, InventoryCategoryLook> t;
        const auto both = [&t](const char* key, const char* plain, const ColorRole& color, const char* icon) {
            // Keeps the colour role's address, not a colour, so current() is asked anew on each
            // lookup and can follow the theme.
            const InventoryCategoryLook look{&color, QString::fromLatin1(icon)};
            t.insert(QString::fromLatin1(key), look);
            // A null plain name means the look has a single key.
            if (plain) t.insert(QString::fromLatin1(plain), look);
        };
        both("inventory.cat_keys", "Keys", P::catKeys, "key");
        both("inventory.cat_locks", "Locks", P::catLocks, "lock");
        both("inventory.cat_tools", "Tools", P::catTools, "build");
        both("inventory.cat_automotive", "Automotive", P::catAutomotive, "directions_car");
        both("inventory.cat_electronic_access", "Electronics", P::catElectronicAccess, "memory");
        both("inventory.cat_supplies", nullptr, P::catSupplies, "inventory_2");
        both("Other", nullptr, P::catOther, "inventory_2");
        return t;
    }();
    return table;
}

}  // namespace

std::optional<InventoryCategoryLook> inventoryCategoryLook(const QString& category) {
    const auto it = looks().constFind(category);
    if (it == looks().constEnd()) return std::nullopt;
    return *it;
}

QString inventoryCategoryIcon(const QString& category) {
    const std::optional<InventoryCategoryLook> look = inventoryCategoryLook(category);
    return look ? look->icon : kBox;
}

QColor inventoryCategoryColor(const QString& category) {
    const std::optional<InventoryCategoryLook> look = inventoryCategoryLook(category);
    return look ? look->color->current() : InventoryPalette::customCategory();
}

}  // namespace qw
