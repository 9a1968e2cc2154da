// The stock list: the query behind the paged list, the three counts above it,
// the category tree its menu and its label search read, and how a search
// ranks an item.
#include "data/queries/inventory_dao.h"
#include "features/inventory/inventory_repo.h"
#include "settings/settings_service.h"

namespace qw {

namespace {

// Turns a filter into the query the counts start from. A blank search leaves `searchText` unset,
// while other text goes on untrimmed: "  " is no search, " bolt" keeps its space. `limit`,
// `labelMatches` and `settings` are not set here; count() adds the last two.
InventoryListQuery queryOf(const QString& userId, const InventoryListFilter& f) {
    InventoryListQuery q;
    q.userId = userId;
    q.category = f.category;
    q.lowStockOnly = f.lowStockOnly;
    q.sort = f.sort;
    if (!f.searchText.trimmed().isEmpty()) q.searchText = f.searchText;
    return q;
}

}  // namespace

RelevanceDescriptor inventoryItemSearchRecord(const InventoryItem& item,
                                              const std::function<QString(const QString&)>& translate) {
    RelevanceDescriptor d;
    d.title = humanizeKey(item.name, translate);
    d.subtitle = joinLabels({item.sku, item.location}, translate);
    // An item without `updatedAt` is dated by its creation, so it still has a date to rank by.
    d.date = recencyDate(item.updatedAt ? *item.updatedAt : item.createdAt);
    return d;
}

std::vector<InventoryCategory> InventoryRepo::inventoryStructure() const {
    // Copies only the settings that exist into one object under their own keys. A missing setting
    // leaves its key out instead of setting it to null.
    Json row = Json::object();
    for (const char* key : {"inventory_structure", "inventory_structure_order"})
        if (const std::optional<Json> value = settings().rawSetting(QString::fromLatin1(key))) row[key] = *value;
    return inventoryStructureOf(row);
}

QMap<QString, QStringList> InventoryRepo::labelMatchesOf(const std::optional<QString>& searchText) const {
    if (!searchText || searchText->trimmed().isEmpty()) return {};
    // The keys come from the user's own tree, so categories the user added can match by label too.
    // A blank search has returned by now, without reading the settings.
    const std::vector<InventoryCategory> tree = inventoryStructure();
    QStringList keys;
    for (const InventoryCategory& c : tree) keys << c.name;
    for (const InventoryCategory& c : tree) keys << c.subcategories;
    return InventoryDao::categoryLabelFilter(searchText, keys, translator());
}

namespace {

// Unlike queryOf, this hands a blank search on as it came; only its label matches are empty.
InventoryListQuery listQueryOf(const InventoryRepo& repo, const QString& userId, qint64 limit,
                               std::optional<QString> search, std::optional<QString> category, bool lowStockOnly,
                               InventorySort sort) {
    InventoryListQuery q;
    q.userId = userId;
    q.limit = limit;
    q.sort = sort;
    q.category = std::move(category);
    q.lowStockOnly = lowStockOnly;
    // Has to come before the next line, which moves `search` away; read after that, its text would
    // be unspecified.
    q.labelMatches = repo.labelMatchesOf(search);
    q.searchText = std::move(search);
    q.settings = repo.searchSettings();
    return q;
}

}  // namespace

ListStream<InventoryItem> InventoryRepo::watchList(qint64 limit, std::optional<QString> search,
                                                   std::optional<QString> category, bool lowStockOnly,
                                                   InventorySort sort) const {
    // The user is looked up once, when the stream is made. The stream stays on that user's items,
    // so after a change of user the caller has to ask for a new one.
    const std::optional<QString> user = currentUserId();
    if (!user) return ListStream<InventoryItem>::just({});
    const InventoryListQuery q =
        listQueryOf(*this, *user, limit, std::move(search), std::move(category), lowStockOnly, sort);
    return database().dao<InventoryDao>().listQuery(q).map(&InventoryItem::fromRow);
}

QCoro::Task<QSet<QString>> InventoryRepo::listIds(qint64 limit, std::optional<QString> search) const {
    const std::optional<QString> user = currentUserId();
    if (!user) co_return {};
    // The sort matters although a set is returned: it decides which rows fall inside `limit`.
    // `recent` is also the default of watchList, so both cut by the same order.
    QCoro::Task<QStringList> reading = database().dao<InventoryDao>().listIds(
        listQueryOf(*this, *user, limit, std::move(search), std::nullopt, false, InventorySort::recent));
    const QStringList ids = co_await std::move(reading);
    co_return QSet<QString>(ids.begin(), ids.end());
}

// `read` points to the DAO method that does the counting, so the three public counts build their
// query in the same way. The label matches use the query's text, not the filter's, because queryOf
// has already dropped a blank one.
ListStream<qint64> InventoryRepo::count(const InventoryListFilter& filter, CountReader read) const {
    const std::optional<QString> user = currentUserId();
    if (!user) return ListStream<qint64>::just({0});
    InventoryListQuery q = queryOf(*user, filter);
    q.labelMatches = labelMatchesOf(q.searchText);
    q.settings = searchSettings();
    return (database().dao<InventoryDao>().*read)(q);
}

ListStream<qint64> InventoryRepo::totalCount(const InventoryListFilter& filter) const {
    return count(filter, &InventoryDao::countItems);
}

ListStream<qint64> InventoryRepo::lowStockCount(const InventoryListFilter& filter) const {
    return count(filter, &InventoryDao::countLowStock);
}

ListStream<qint64> InventoryRepo::outOfStockCount(const InventoryListFilter& filter) const {
    return count(filter, &InventoryDao::countOutOfStock);
}

QCoro::Task<QMap<QString, qint64>> InventoryRepo::usageCounts() const {
    const std::optional<QString> user = currentUserId();
    if (!user) co_return {};
    QCoro::Task<QMap<QString, qint64>> read = database().dao<InventoryHistoryDao>().removalCountsByItem(*user);
    co_return co_await std::move(read);
}

// `repo` and `query` are taken by value so that they live in the coroutine frame while the read is
// suspended; references could dangle by then.
QCoro::Task<QSet<QString>> searchInventoryIds(InventoryRepo repo, QString query) {
    // 1,073,741,824 rows, which stands in for "all" because listIds requires a limit.
    constexpr qint64 noPracticalLimit = qint64(1) << 30;
    QCoro::Task<QSet<QString>> reading = repo.listIds(noPracticalLimit, std::move(query));
    co_return co_await std::move(reading);
}

}  // namespace qw
