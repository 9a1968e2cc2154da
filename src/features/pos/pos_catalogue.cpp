/*
 * Prepares the product list for the counter and finds products in it. The index folds the names,
 * sorts them and assigns the categories once, when it is built; a later filtering only walks that
 * order and copies out the items that pass. posCategoryOf feeds both the category list and the
 * filter, so a category picked from the list always matches its products. The remaining functions
 * keep no state and work only on their arguments.
 */
#include "features/pos/pos_catalogue.h"

#include "core/translations.h"
#include "features/inventory/inventory_repo.h"
#include "search/secici_arama.h"
#include "search/text_compare.h"

#include <algorithm>

namespace qw {

QString posCategoryOf(const InventoryItem& item) {
    return item.category.isEmpty() ? QString::fromLatin1(kPosOtherCategory) : item.category;
}

QStringList posCategoriesOf(const std::vector<InventoryItem>& products) {
    QSet<QString> seen;
    QStringList out;
    for (const InventoryItem& p : products) {
        const QString c = posCategoryOf(p);
        if (!seen.contains(c)) {
            seen.insert(c);
            out << c;
        }
    }
    std::sort(out.begin(), out.end());
    // The sort leaves the built-in key among the users' own names, so it is taken out and
    // appended: "tea", "inventory.cat_other", "bread" ends as "bread", "tea",
    // "inventory.cat_other".
    const QString other = QString::fromLatin1(kPosOtherCategory);
    if (out.removeOne(other)) out << other;
    return out;
}

QString posCategoryLabel(const QString& category) {
    return category.startsWith(QLatin1String("inventory.")) ? translate(category) : category;
}

PosCatalogueIndex::PosCatalogueIndex(std::vector<InventoryItem> products) : products_(std::move(products)) {
    std::vector<QString> keys;
    keys.reserve(products_.size());
    categoryOf_.reserve(products_.size());
    for (const InventoryItem& p : products_) {
        keys.push_back(foldedCompareKey(p.name));
        categoryOf_.push_back(posCategoryOf(p));
    }
    // Only indices are sorted, so products_ and categoryOf_ keep matching positions. The stable
    // sort leaves names that compare equal in the order they were given.
    byName_.resize(products_.size());
    for (size_t i = 0; i < byName_.size(); ++i) byName_[i] = int(i);
    std::stable_sort(byName_.begin(), byName_.end(), [&](int a, int b) {
        return compareFoldedKeys(keys[size_t(a)], products_[size_t(a)].name, keys[size_t(b)],
                                 products_[size_t(b)].name) < 0;
    });
    categories_ = posCategoriesOf(products_);
}

std::vector<InventoryItem> PosCatalogueIndex::visible(const std::optional<QString>& category,
                                                      const SeciciArama* search) const {
    const bool filtering = search && search->isActive();
    std::vector<InventoryItem> out;
    out.reserve(filtering ? std::min<size_t>(products_.size(), 256) : products_.size());
    for (int i : byName_) {
        // An empty string does not mean all categories: categoryOf_ holds no empty entry, so it
        // would match nothing.
        if (category && categoryOf_[size_t(i)] != *category) continue;
        const InventoryItem& p = products_[size_t(i)];
        if (filtering && !search->matches(p.id)) continue;
        out.push_back(p);
    }
    if (!filtering) return out;
    return search->rankItems(out, [](const InventoryItem& i) { return inventoryItemSearchRecord(i); });
}

int posGridColumns(int width, bool touchMode) {
    const int basis = touchMode ? kPosTileBasisTouch : kPosTileBasis;
    // A width of 800 gives 800 / 235 = 3 columns, or 800 / 300 = 2 in touch mode; a width of 400
    // gives 1, raised to 2.
    return std::clamp(width / basis, 2, 4);
}

std::optional<InventoryItem> posProductForCode(const std::vector<InventoryItem>& products, const QString& code) {
    const QString text = code.trimmed();
    if (text.isEmpty()) return std::nullopt;
    // Two full passes, so a SKU match late in the list beats a name match early in it.
    for (const InventoryItem& p : products)
        if (!p.sku.isEmpty() && p.sku.compare(text, Qt::CaseInsensitive) == 0) return p;
    for (const InventoryItem& p : products)
        if (p.name.compare(text, Qt::CaseInsensitive) == 0) return p;
    return std::nullopt;
}

double defaultFreeLineRate(const std::vector<double>& rates) {
    for (double r : rates)
        if (r > 0) return r;
    return 0;
}

std::vector<double> posTaxRateOptions(const std::vector<double>& rates, double current) {
    std::vector<double> out{0};
    for (double r : rates)
        if (r > 0) out.push_back(r);
    // Keeps a rate selectable after it left the list: rates 10 and 20 with a current 18 give 0,
    // 10, 20, 18.
    if (current > 0 && std::find(out.begin(), out.end(), current) == out.end()) out.push_back(current);
    return out;
}

}  // namespace qw
