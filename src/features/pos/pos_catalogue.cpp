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
    const QString other = QString::fromLatin1(kPosOtherCategory);
    if (out.removeOne(other)) out << other;
    return out;
}

QString posCategoryLabel(const QString& category) {
    return category.startsWith(QLatin1String("inventory.")) ? translate(category) : category;
}

std::vector<InventoryItem> posVisibleProducts(const std::vector<InventoryItem>& products,
                                              const std::optional<QString>& category, const SeciciArama* search) {
    const bool filtering = search && search->isActive();
    struct Keyed {
        QString key;
        const InventoryItem* item;
    };
    std::vector<Keyed> kept;
    kept.reserve(products.size());
    for (const InventoryItem& p : products) {
        if (category && posCategoryOf(p) != *category) continue;
        if (filtering && !search->matches(p.id)) continue;
        kept.push_back({foldedCompareKey(p.name), &p});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Keyed& a, const Keyed& b) {
        return compareFoldedKeys(a.key, a.item->name, b.key, b.item->name) < 0;
    });
    std::vector<InventoryItem> out;
    out.reserve(kept.size());
    for (const Keyed& k : kept) out.push_back(*k.item);
    if (!filtering) return out;
    return search->rankItems(out, [](const InventoryItem& i) { return inventoryItemSearchRecord(i); });
}

int posGridColumns(int width, bool touchMode) {
    const int basis = touchMode ? kPosTileBasisTouch : kPosTileBasis;
    return std::clamp(width / basis, 2, 4);
}

std::optional<InventoryItem> posProductForCode(const std::vector<InventoryItem>& products, const QString& code) {
    const QString text = code.trimmed();
    if (text.isEmpty()) return std::nullopt;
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
    if (current > 0 && std::find(out.begin(), out.end(), current) == out.end()) out.push_back(current);
    return out;
}

}  // namespace qw

namespace qw {

QCoro::Task<QSet<QString>> inventoryIdsMatching(const InventoryRepo& repo, QString text) {
    // The whole catalogue can match; the stock list's own limit is for paging.
    constexpr qint64 kAll = 10'000'000;
    QCoro::Task<std::vector<InventoryItem>> reading = firstList(repo.watchList(kAll, text));
    const std::vector<InventoryItem> items = co_await std::move(reading);
    QSet<QString> ids;
    ids.reserve(qsizetype(items.size()));
    for (const InventoryItem& i : items) ids.insert(i.id);
    co_return ids;
}

}  // namespace qw
