#pragma once
// What the counter's product side shows: the category of a product, the
// category strip, the products that pass the category and the search, the
// grid's column count, and which product a typed or scanned code names.
#include "features/records/inventory_item.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace qw {

class SeciciArama;

inline constexpr const char* kPosOtherCategory = "inventory.cat_other";

// The product's category, "inventory.cat_other" when it has none.
QString posCategoryOf(const InventoryItem& item);
// Every category of the products once, in plain text order, with
// "inventory.cat_other" moved to the end.
QStringList posCategoriesOf(const std::vector<InventoryItem>& products);
// The chip's label: a built-in key translated, a user's own name as stored.
QString posCategoryLabel(const QString& category);

// A product list made ready for many filterings: names folded, sorted and the
// categories listed once, so a keystroke or a chip only filters.
class PosCatalogueIndex {
public:
    PosCatalogueIndex() = default;
    explicit PosCatalogueIndex(std::vector<InventoryItem> products);

    const std::vector<InventoryItem>& products() const { return products_; }
    const QStringList& categories() const { return categories_; }
    // The products of the category (all for none) that the search matches, by name in folded
    // order, then ranked by the active search when there is one.
    std::vector<InventoryItem> visible(const std::optional<QString>& category, const SeciciArama* search) const;

private:
    std::vector<InventoryItem> products_;
    std::vector<int> byName_;  // indices in folded name order
    std::vector<QString> categoryOf_;
    QStringList categories_;
};

// Column basis of the grid: wider tiles in touch mode.
inline constexpr int kPosTileBasis = 235;
inline constexpr int kPosTileBasisTouch = 300;
inline constexpr double kPosTileRatio = 0.82;  // width : height
// The whole number of bases that fit, kept within 2..4.
int posGridColumns(int width, bool touchMode);

// The product a submitted code names: the first whose SKU equals it ignoring
// case, else the first whose name does. Blank codes name nothing.
std::optional<InventoryItem> posProductForCode(const std::vector<InventoryItem>& products, const QString& code);

// The first rate above 0, 0 when there is none.
double defaultFreeLineRate(const std::vector<double>& rates);
// The options of a rate chooser: 0, the list's rates above 0 in order (repeats
// kept), then `current` when above 0 and not among them.
std::vector<double> posTaxRateOptions(const std::vector<double>& rates, double current);

}  // namespace qw
