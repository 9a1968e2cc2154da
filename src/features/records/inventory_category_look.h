#pragma once
// The fixed look (colour and icon) of the built-in stock categories, shared by
// the item form, the list, the cards and the stock pickers of the counter.
#include "ui/style/palette.h"

#include <QColor>
#include <QString>
#include <optional>

namespace qw {

struct InventoryCategoryLook {
    const ColorRole* color = nullptr;
    QString icon;
};

// The look of a built-in category key ("inventory.cat_keys") or of the plain
// names older items store ("Keys", "Other"); none for a user's own category,
// whose fallback each reader picks (below).
std::optional<InventoryCategoryLook> inventoryCategoryLook(const QString& category);

// Lists and pickers: the built-in icon, else a box.
QString inventoryCategoryIcon(const QString& category);
// Lists and pickers: the built-in colour, else the muted custom-category colour of the theme.
QColor inventoryCategoryColor(const QString& category);

}  // namespace qw
