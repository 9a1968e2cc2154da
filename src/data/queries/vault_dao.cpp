/*
 * Builds the statements that read and write a user's vault entries and their history. For a list,
 * listStatement combines the user condition, the search, the category and the favourites flag, and
 * watchForList makes a live stream of it. Categories may be translation keys or the user's own
 * text, so matchingVaultCategoryKeys compares search words with the visible label and hands the
 * stored form on to searchFilter.
 */
#include "data/queries/vault_dao.h"
#include "data/queries/live_count.h"
#include "data/queries/searched_list.h"
#include "data/queries/user_rows.h"

#include "core/translations.h"
#include "search/relevance.h"
#include "search/search_normalizer.h"

namespace qw {

// Any sort other than recent and nameAz ends up as title descending.
SortOrder<VaultSortColumn> vaultSortOrder(VaultSort sort) {
    if (sort == VaultSort::recent) return {VaultSortColumn::updatedAt, true};
    return {VaultSortColumn::title, sort != VaultSort::nameAz};
}

// Only an entry starting with "vault." is treated as a translation key. A category the user typed,
// such as "Bank", comes back unchanged.
QString vaultCategoryLabel(const QString& entry, const std::function<QString(const QString&)>& translate) {
    if (!entry.startsWith(QLatin1String("vault."))) return entry;
    return translate ? translate(entry) : qw::translate(entry);
}

QMap<QString, QStringList> matchingVaultCategoryKeys(const std::optional<QString>& text, const QStringList& categories,
                                                     const std::function<QString(const QString&)>& translate) {
    return matchWordsToTitles(categories, text,
                              [&translate](const QString& e) { return vaultCategoryLabel(e, translate); });
}

const SearchIndexSpec& VaultDao::searchIndex() {
    static const SearchIndexSpec spec = [] {
        SearchIndexSpec s;
        s.table = QStringLiteral("vault");
        s.columns = {
            QStringLiteral("title"),      QStringLiteral("search_title"), QStringLiteral("username"),
            QStringLiteral("notes"),      QStringLiteral("category"),     QStringLiteral("url"),
            QStringLiteral("image_urls"), QStringLiteral("pdf_urls"),
        };
        s.watchedColumns = s.columns;
        return s;
    }();
    return spec;
}

std::optional<SearchFilter> VaultDao::searchFilter(const std::optional<QString>& text,
                                                   const QMap<QString, QStringList>& categoryMatches,
                                                   const SearchSettings& settings, bool indexed) {
    SearchFilterOptions o = baseSearchOptions(settings);
    // Categories are typed by users: their texts are bound, never spliced.
    o.extraPredicates = {titleInPredicate(QStringLiteral("category"), categoryMatches)};
    if (indexed) {
        o.indexTable = searchIndex().indexTable();
        o.indexedRowid = QStringLiteral("vault.rowid");
    }
    return buildSearchFilter(searchIndex().columns, text, o);
}

SelectStatement VaultDao::listStatement(const VaultRowsQuery& q) {
    SelectStatement s;
    s.table = QStringLiteral("vault");
    const std::optional<SearchFilter> search = searchFilter(q.searchText, q.categoryMatches, q.settings, true);
    s.addWhere(searchedListUserCondition(search, q.limit), {q.userId});
    if (search) s.addWhere(*search);
    // This compares the stored form, so a built-in category has to be given as its key, not as its
    // translated label.
    if (q.category) s.addWhere(QStringLiteral("category = ?"), {*q.category});
    if (q.favoritesOnly) s.addWhere(QStringLiteral("is_favorite = 1"));
    const QString dir = q.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    switch (q.sortColumn) {
    case VaultSortColumn::title: s.orderBy << foldedLowerColumn(QStringLiteral("title")) + dir; break;
    // An entry without an update time takes its place by creation time; otherwise its null would
    // put it last in a descending list.
    case VaultSortColumn::updatedAt: s.orderBy << QStringLiteral("COALESCE(updated_at, created_at)") + dir; break;
    }
    // Equal titles or times are settled by id, which keeps the cut made by the limit stable.
    s.orderBy << QStringLiteral("id ASC");
    s.limit = q.limit;
    return s;
}

// The user id comes first here but second in softDelete. Both are QString, so swapped arguments
// would compile and simply find no row.
QCoro::Task<std::optional<VaultTableData>> VaultDao::getById(QString userId, QString id) {
    return selectFirstOrNull<VaultTable>(
        QStringLiteral("SELECT * FROM vault WHERE user_id = ? AND id = ? AND deleted_at IS NULL"),
        {std::move(userId), std::move(id)});
}

// SQLite replaces a row by deleting it and inserting the new one, so a column missing from the
// insert does not keep its stored value.
QCoro::Task<void> VaultDao::upsert(VaultTableCompanion row) {
    QCoro::Task<qint64> task = insertRow<VaultTable>(row, InsertMode::InsertOrReplace);
    co_await std::move(task);
}

// The row stays in the table, marked unsynced, and drops out of getById and the lists through
// their deleted_at condition.
QCoro::Task<int> VaultDao::softDelete(QString id, QString userId, QString time) {
    return executor().execute(
        QStringLiteral("UPDATE vault SET deleted_at = ?, local_updated_at = ?, is_synced = 0 WHERE id = ? AND "
                       "user_id = ?"),
        {time, time, std::move(id), std::move(userId)});
}

QCoro::Task<void> VaultHistoryDao::upsert(VaultHistoryTableCompanion row) {
    QCoro::Task<qint64> task = insertRow<VaultHistoryTable>(row, InsertMode::InsertOrReplace);
    co_await std::move(task);
}

// The column name becomes part of the SQL text, so it must remain a fixed literal; the two ids are
// bound.
ListStream<VaultHistoryTableData> VaultHistoryDao::watchForEntry(const QString& userId, const QString& entryId) {
    return watchHistoryOfRecord<VaultHistoryTable>(attachedDatabase(), "entry_id", userId, entryId);
}

// As the statement's search goes through the index, the spec is passed with any search text;
// without one the list needs no index.
ListStream<VaultTableData> VaultDao::watchForList(const VaultRowsQuery& query) {
    return liveRows<VaultTable>(attachedDatabase(), listStatement(query), query.searchText ? &searchIndex() : nullptr);
}

}  // namespace qw
