#pragma once
// One stock item where an order picks from stock: its photo or category icon, name, category
// chip and SKU, and its quantity in the colour of its stock level. Without stock it is dimmed,
// unless the list lets such items be picked.
#include "features/records/inventory_item.h"

#include <QColor>
#include <QWidget>
#include <functional>

namespace qw {

struct ColorRole;
class SurfaceCard;

// Red at 0, green above the critical quantity, amber at or below it (or below 0).
const ColorRole& stockLevelColor(qint64 quantity, qint64 criticalQuantity);
// "Other" for none; built-in keys translated, the user's own words as typed.
QString stockCategoryText(const QString& category);

class StockItemTile : public QWidget {
    Q_OBJECT
public:
    StockItemTile(InventoryItem item, std::function<void()> onTap, bool allowPickingEmpty = false,
                  QWidget* parent = nullptr);
    const InventoryItem& item() const { return item_; }
    bool dimmed() const { return dimmed_; }
    QColor quantityColor() const;
    SurfaceCard* card() const { return card_; }

private:
    InventoryItem item_;
    bool dimmed_;
    SurfaceCard* card_;
};

}  // namespace qw
