/*
 * Shows the user's stock as a searchable, sortable list and hands the picked item back to whoever
 * opened the page. The live item stream, the use counts, the sort menu and the search each change
 * one piece of state, and rebuild then makes the whole content anew from all of it. A pick travels
 * as a QVariantMap through the close callback or the router; open returns that map and pick turns
 * it into JSON. Callbacks may arrive while the page is going away, so they test closed_ first.
 */
#include "features/inventory/select_stock_page.h"

#include "core/async.h"
#include "core/log.h"
#include "core/translations.h"
#include "data/table_watch.h"
#include "features/inventory/inventory_screen.h"
#include "features/inventory/stock_item_tile.h"
#include "search/secici_arama.h"
#include "search/text_compare.h"
#include "ui/app_router.h"
#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/lists/list_sort_menu.h"
#include "ui/lists/row_list_view.h"
#include "ui/lists/search_input.h"
#include "ui/style/display_metrics.h"
#include "ui/style/inventory_metrics.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/toast.h"

#include <QVBoxLayout>
#include <algorithm>

namespace qw {

namespace IM = InventoryMetrics;

namespace {
// An empty optional becomes an invalid QVariant, which stockPickJson writes as null. A missing
// price2 thus stays distinct from a price of 0.
QVariant orNull(const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); }
QVariant orNull(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
}  // namespace

// Any sort other than the four named ones falls to the most-used order, so an unknown value still
// gives a sensible list. All branches use a stable sort, so entries that compare equal keep the
// order they came in.
std::vector<InventoryItem> sortStockForPicking(std::vector<InventoryItem> items, const QString& sort,
                                               const QMap<QString, qint64>& useCounts) {
    // The sort moves small entries, not whole items, and each name is folded once (only for
    // the orders that compare names): the page sorts every item it has on each change.
    struct Keyed {
        QString key;
        qint64 order = 0;  // use count or quantity
        size_t index = 0;
    };
    const bool az = sort == QLatin1String("az");
    const bool za = sort == QLatin1String("za");
    const bool stockAsc = sort == QLatin1String("stock_asc");
    const bool stockDesc = sort == QLatin1String("stock_desc");
    const bool byStock = stockAsc || stockDesc;
    const bool byUse = !az && !za && !byStock;
    std::vector<Keyed> keyed(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        Keyed& k = keyed[i];
        k.index = i;
        if (byStock)
            k.order = items[i].quantity;
        else
            k.key = foldedCompareKey(items[i].name);
        // An item without a use count gets 0. Until the counts are loaded every item has 0, and
        // the most-used order is then simply the order by name.
        if (byUse) k.order = useCounts.value(items[i].id, 0);
    }
    // Compares the folded keys together with the original names, which it looks up through index.
    // items must therefore stay untouched until sorting is over; the move into out comes last for
    // that reason.
    auto nameOrder = [&items](const Keyed& a, const Keyed& b) {
        return compareFoldedKeys(a.key, items[a.index].name, b.key, items[b.index].name);
    };
    if (az)
        std::stable_sort(keyed.begin(), keyed.end(),
                         [&](const Keyed& a, const Keyed& b) { return nameOrder(a, b) < 0; });
    else if (za)
        std::stable_sort(keyed.begin(), keyed.end(),
                         [&](const Keyed& a, const Keyed& b) { return nameOrder(a, b) > 0; });
    else if (stockAsc)
        std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.order < b.order; });
    else if (stockDesc)
        std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.order > b.order; });
    else
        std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
            // Higher counts come first and the name settles ties. With uses of Bolt 3, Anchor 3
            // and Clip 5 the result is Clip, Anchor, Bolt.
            if (a.order != b.order) return a.order > b.order;
            return nameOrder(a, b) < 0;
        });
    std::vector<InventoryItem> out;
    out.reserve(keyed.size());
    // Each index occurs exactly once in keyed, so no item is moved from twice.
    for (const Keyed& k : keyed) out.push_back(std::move(items[k.index]));
    return out;
}

// The keys are what the receiver reads, and some differ from the item's fields: price is passed on
// as sellingPrice and quantity as currentQty.
QVariantMap stockPickResult(const InventoryItem& item) {
    return {{QStringLiteral("id"), item.id},
            {QStringLiteral("name"), item.name},
            {QStringLiteral("sku"), item.sku},
            {QStringLiteral("costPrice"), item.costPrice},
            {QStringLiteral("sellingPrice"), item.price},
            {QStringLiteral("price2"), orNull(item.price2)},
            {QStringLiteral("currentQty"), item.quantity},
            {QStringLiteral("imageUrl"), orNull(item.imageUrl)},
            {QStringLiteral("taxRate"), orNull(item.taxRate)}};
}

Json stockPickJson(const QVariantMap& result) {
    Json out = Json::object();
    for (auto it = result.cbegin(); it != result.cend(); ++it) {
        const std::string key = it.key().toStdString();
        const QVariant& v = it.value();
        // Null is tested before the types, since toString on an empty value would give an empty
        // text instead of a JSON null. Numbers stay numbers; whatever is neither null, double nor
        // integer is written as text.
        if (v.isNull())
            out[key] = nullptr;
        else if (v.typeId() == QMetaType::Double)
            out[key] = v.toDouble();
        else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            out[key] = v.toLongLong();
        else
            out[key] = v.toString().toStdString();
    }
    return out;
}

SelectStockPage::SelectStockPage(bool allowOutOfStock, Deps deps, QWidget* parent)
    : AppScaffold(translate(QStringLiteral("inventory.select_stock")), new QWidget, parent),
      allowOutOfStock_(allowOutOfStock),
      deps_(std::move(deps)) {
    setObjectName(QStringLiteral("selectStockPage"));
    const InventoryRepo repo = deps_.repo;
    // Has to exist before the first rebuild, which asks it for matches. Its second argument is the
    // callback through which search results reach the list, and the last two tie it to changes of
    // the inventory table.
    searchController_ = std::make_unique<SeciciArama>(
        [repo](const QString& query) { return searchInventoryIds(repo, query); },
        [this] {
            if (!closed_) rebuild();
        },
        QStringList{QStringLiteral("inventory")}, tableChangeSubscriber(deps_.repo.database()));

    const QList<ListSortEntry> sorts{{QStringLiteral("most_used"), QStringLiteral("selection.sort_most_used")},
                                     {QStringLiteral("az"), QStringLiteral("common.sort_name_az")},
                                     {QStringLiteral("za"), QStringLiteral("common.sort_name_za")},
                                     {QStringLiteral("stock_asc"), QStringLiteral("selection.sort_stock_asc")},
                                     {QStringLiteral("stock_desc"), QStringLiteral("selection.sort_stock_desc")}};
    sortMenu_ = new ListSortMenu(sorts, sort_, [this](const QVariant& v) { setSort(v.toString()); });
    sortMenu_->setFixedWidth(IM::sortMenuWidth);
    setActions({sortMenu_});

    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* band = new QWidget(body());
    auto* bl = new QVBoxLayout(band);
    bl->setContentsMargins(IM::pickerPadding, IM::pickerPadding, IM::pickerPadding, 0);
    SearchInput::Options so;
    so.onChanged = [this](const QString& t) { setQuery(t); };
    so.onClear = [this] { setQuery(QString()); };
    search_ = new SearchInput(so, band);
    bl->addWidget(search_);
    column->addWidget(band);
    auto* listHost = new QWidget(body());
    list_ = new QVBoxLayout(listHost);
    list_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(listHost, 1);

    // Draws the page before any data has arrived. It comes after searchController_ and list_ are
    // set, because it uses both.
    rebuild();
    // Start-up: the live items once, then the use counts once.
    stream_ = deps_.repo.watchAllItems();
    // The stream callbacks hold a QPointer instead of this. It covers the time after the page is
    // destroyed, and closed_ covers the time during the destructor, when the pointer is not yet
    // cleared.
    QPointer<SelectStockPage> self(this);
    stream_.listen(
        [self](const std::vector<InventoryItem>& items) {
            if (!self || self->closed_) return;
            self->items_ = items;
            self->loading_ = false;
            self->rebuild();
        },
        [self](std::exception_ptr e) {
            debugLog(QStringLiteral("[SelectStock] items: ") + errorText(e));
            if (!self || self->closed_) return;
            // An error also ends the loading state, so the spinner does not stay forever. The page
            // then shows the items it last received, or the no-results view if there were none.
            self->loading_ = false;
            self->rebuild();
        });
    // Runs alongside the stream and in no fixed order with it: whichever answers first redraws the
    // page, and the other one redraws it again.
    detach(loadUsageCounts(), this, QStringLiteral("SelectStock"));
}

SelectStockPage::~SelectStockPage() {
    // Set before the stream and the search are shut down, so a callback that fires during the
    // shutdown finds the page closed and does not rebuild it.
    closed_ = true;
    stream_.cancel();
    if (searchController_) searchController_->close();
}

QCoro::Task<void> SelectStockPage::loadUsageCounts() {
    QPointer<SelectStockPage> self(this);
    QCoro::Task<QMap<QString, qint64>> read = deps_.repo.usageCounts();
    const QMap<QString, qint64> counts = co_await std::move(read);
    // The page may have closed during the wait, so from here on members are reached through self
    // and only after this test.
    if (!self || self->closed_) co_return;
    self->useCounts_ = counts;
    self->countsLoaded_ = true;
    self->rebuild();
}

void SelectStockPage::setSort(const QString& sort) {
    sort_ = sort;
    sortMenu_->setCurrent(sort);
    rebuild();
}

// Does not rebuild by itself. The list is redrawn by the callback that the constructor gave to
// searchController_.
void SelectStockPage::setQuery(const QString& text) {
    searchController_->setQuery(text);
    detach(searchController_->search(), this, QStringLiteral("SelectStock"));
}

void SelectStockPage::rebuild() {
    // The old content may be the very widget whose event led here, so it is deleted later and not
    // at once. Until then it is hidden and out of the layout, so it does not show beside the new
    // content.
    if (content_) {
        list_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    // Stays null unless a list is built below; the end of this method uses that to tell a list
    // from a centred piece.
    rows_ = nullptr;
    shown_.clear();
    QWidget* content = nullptr;
    // Sets content as a side effect and returns its layout, so the caller can add more below the
    // piece.
    auto centred = [&](QWidget* piece) {
        content = new QWidget;
        auto* v = new QVBoxLayout(content);
        v->addStretch(1);
        v->addWidget(piece, 0, Qt::AlignHCenter);
        return v;
    };
    if (loading_) {
        centred(new SpinnerView(IconSize::hero, DisplayMetrics::spinnerStroke));
    } else {
        std::vector<InventoryItem> matched;
        matched.reserve(items_.size());
        // Filters before sorting, so the sort handles only the matches. The sorted list then goes
        // to rankItems, which makes the final order from it and the items' search records.
        for (const InventoryItem& item : items_)
            if (searchController_->matches(item.id)) matched.push_back(item);
        matched = sortStockForPicking(std::move(matched), sort_, useCounts_);
        shown_ = searchController_->rankItems(
            matched, [](const InventoryItem& item) { return inventoryItemSearchRecord(item, translateKey); });
        if (shown_.empty()) {
            QVBoxLayout* v =
                centred(new IconView(QStringLiteral("search_off"), IM::pickerEmptyIcon, Palette::textSecondary));
            auto* label =
                new AppText(translate(QStringLiteral("common.no_results")), AppTextStyles::bodyMediumSecondary(), 0);
            label->setAlignment(Qt::AlignHCenter);
            v->addWidget(label);
            v->addStretch(1);
        } else {
            // Only the rows in view are built: a business may keep tens of thousands of items.
            RowListView::Options o;
            o.itemCount = int(shown_.size());
            o.tileHeight = IM::pickerRowHeight;
            o.minTileWidth = 1;
            o.maxColumns = 1;
            o.spacing = IM::pickerRowGap;
            o.padding = QMargins(IM::pickerPadding, IM::pickerPadding, IM::pickerPadding, IM::pickerPadding);
            // index refers to shown_, whose size was given as itemCount, so the two have to be
            // replaced together as rebuild does. The item is copied because the tap handler keeps
            // it, and a later rebuild empties shown_.
            o.itemBuilder = [this](int index) -> QWidget* {
                const InventoryItem item = shown_.at(size_t(index));
                return new StockItemTile(
                    item, [this, item] { pickItem(item); }, allowOutOfStock_);
            };
            rows_ = new RowListView(std::move(o));
            content = rows_;
        }
    }
    // Without a list, content was made by centred, so its layout is the QVBoxLayout this cast
    // relies on.
    if (!rows_) static_cast<QVBoxLayout*>(content->layout())->addStretch(1);
    content_ = content;
    list_->addWidget(content, 1);
}

void SelectStockPage::pickItem(const InventoryItem& item) {
    if (closed_) return;
    // Stock can also be below zero, so the test is for less than 1. The page stays open after the
    // toast and another item can be picked.
    if (item.quantity < 1 && !allowOutOfStock_) {
        showErrorToast(this, translate(QStringLiteral("inventory.out_of_stock")));
        return;
    }
    const QVariantMap result = stockPickResult(item);
    // A close callback takes precedence and receives the result in place of the router, so the
    // page also works where it was not pushed as a route.
    if (deps_.close) {
        deps_.close(result);
        return;
    }
    AppRouter* router = deps_.router;
    // Pops only while this page is the current one. A second quick tap would otherwise close the
    // page underneath and hand it a result meant for this one.
    if (!router || router->currentPage() != this || !canPopRoute(this)) return;
    router->pop(result);
}

// Completes when the page is closed. Leaving without a pick, or a result that is not a map, gives
// an empty optional. router is held by reference, so it has to outlive the page.
QCoro::Task<std::optional<QVariantMap>> SelectStockPage::open(AppRouter& router, bool allowOutOfStock,
                                                              InventoryRepo repo) {
    QCoro::Task<std::optional<QVariant>> pushed =
        router.pushRoute(appPageRoute([allowOutOfStock, repo](AppRouter& r) -> QWidget* {
            Deps deps;
            deps.repo = repo;
            deps.router = &r;
            return new SelectStockPage(allowOutOfStock, deps);
        }));
    const std::optional<QVariant> value = co_await std::move(pushed);
    if (!value || !value->canConvert<QVariantMap>()) co_return std::nullopt;
    co_return value->toMap();
}

// The same as open for callers that work with JSON; an empty result is passed on as it is and not
// turned into an empty object.
QCoro::Task<std::optional<Json>> SelectStockPage::pick(AppRouter& router, bool allowOutOfStock, InventoryRepo repo) {
    QCoro::Task<std::optional<QVariantMap>> opened = open(router, allowOutOfStock, std::move(repo));
    const std::optional<QVariantMap> picked = co_await std::move(opened);
    if (!picked) co_return std::nullopt;
    co_return stockPickJson(*picked);
}

}  // namespace qw
