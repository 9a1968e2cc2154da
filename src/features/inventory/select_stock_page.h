#pragma once
// The page on which another record picks one stock item: the user's live items in one of five
// orders (most used first unless another is chosen), narrowed by the stock list's own search,
// and closed with the picked item as a map. Items without stock are refused unless the caller
// allows them (the job form does not; an inbound order or the display editor does).
//
//   std::optional<Json> picked = co_await SelectStockPage::pick(router, false);
#include "core/json.h"
#include "data/queries/list_stream.h"
#include "features/inventory/inventory_repo.h"
#include "ui/display/app_scaffold.h"

#include <QCoroTask>
#include <QMap>
#include <QPointer>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace qw {

class AppRouter;
class ListSortMenu;
class RowListView;
class SearchInput;
class SeciciArama;

// The page's orders: "most_used" (by use count, then name), "az", "za", "stock_asc",
// "stock_desc"; names compare folded (accents and case aside). Any other value is "most_used".
std::vector<InventoryItem> sortStockForPicking(std::vector<InventoryItem> items, const QString& sort,
                                               const QMap<QString, qint64>& useCounts);
// {"id", "name", "sku", "costPrice", "sellingPrice", "price2", "currentQty", "imageUrl",
// "taxRate"}; a missing tier price, photo or tax rate is a null value.
QVariantMap stockPickResult(const InventoryItem& item);
// The same map as JSON (nulls kept), as the job form takes it.
Json stockPickJson(const QVariantMap& result);

class SelectStockPage : public AppScaffold {
    Q_OBJECT
public:
    struct Deps {
        InventoryRepo repo = InventoryRepo::instance();
        // Pops the page with the result; the router's pop when unset.
        std::function<void(const QVariantMap& result)> close;
        AppRouter* router = nullptr;
    };
    SelectStockPage(bool allowOutOfStock, Deps deps, QWidget* parent = nullptr);
    ~SelectStockPage() override;

    // Pushes the page; the picked item's map, or none when the page is left.
    static QCoro::Task<std::optional<QVariantMap>> open(AppRouter& router, bool allowOutOfStock,
                                                        InventoryRepo repo = InventoryRepo::instance());
    // The same as JSON: the picker of the job form's used items.
    static QCoro::Task<std::optional<Json>> pick(AppRouter& router, bool allowOutOfStock,
                                                 InventoryRepo repo = InventoryRepo::instance());

    bool loading() const { return loading_; }
    const QString& sort() const { return sort_; }
    void setSort(const QString& sort);
    void setQuery(const QString& text);
    const QMap<QString, qint64>& useCounts() const { return useCounts_; }
    bool useCountsLoaded() const { return countsLoaded_; }
    // The items shown now, in their order, and their list (none while loading or empty).
    const std::vector<InventoryItem>& shown() const { return shown_; }
    RowListView* rows() const { return rows_; }
    SearchInput* searchField() const { return search_; }
    ListSortMenu* sortMenu() const { return sortMenu_; }
    // A tap on an item: refused with "inventory.out_of_stock" below one unit unless allowed.
    void pickItem(const InventoryItem& item);

private:
    QCoro::Task<void> loadUsageCounts();
    void rebuild();

    bool allowOutOfStock_;
    Deps deps_;
    ListStream<InventoryItem> stream_;
    std::vector<InventoryItem> items_;
    std::vector<InventoryItem> shown_;
    QMap<QString, qint64> useCounts_;
    bool countsLoaded_ = false;
    bool loading_ = true;
    bool closed_ = false;
    QString sort_ = QStringLiteral("most_used");
    std::unique_ptr<SeciciArama> searchController_;
    SearchInput* search_;
    ListSortMenu* sortMenu_;
    QVBoxLayout* list_;
    QPointer<QWidget> content_;
    RowListView* rows_ = nullptr;
};

}  // namespace qw
