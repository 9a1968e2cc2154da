/*
 * Builds and runs the queries on clients and their history. Lists and counts share
 * matchingStatement(), which limits rows to one user, leaves out deleted ones and adds the search
 * filter; the watch methods turn that statement into live streams. Lookups by phone or search key
 * need rules that SQL cannot express here, so they run a lambda through the executor and decide on
 * each candidate in C++. Deleting a client only marks its row, which is why the reads test
 * deleted_at.
 */
#include "data/queries/clients_dao.h"
#include "data/queries/live_count.h"
#include "data/queries/user_rows.h"

#include "data/extra_phones.h"
#include "data/tables/search_name.h"
#include "search/search_normalizer.h"
#include "search/text_compare.h"

#include <algorithm>

namespace qw {

// Returns nothing for the revenue and jobs sorts, so a caller must be ready for a sort that has no
// SQL order from here.
std::optional<SortOrder<ClientSortColumn>> ClientsDao::sqlSortOrder(ClientSort sort) {
    switch (sort) {
    case ClientSort::nameAz: return SortOrder<ClientSortColumn>{ClientSortColumn::name, false};
    case ClientSort::nameZa: return SortOrder<ClientSortColumn>{ClientSortColumn::name, true};
    case ClientSort::recent: return SortOrder<ClientSortColumn>{ClientSortColumn::updatedAt, true};
    case ClientSort::revenueHigh:
    case ClientSort::jobsHigh: return std::nullopt;
    }
    return std::nullopt;
}

const SearchIndexSpec& ClientsDao::searchIndex() {
    // Built once on first use and kept for the life of the program, so the watch methods can pass
    // its address on.
    static const SearchIndexSpec spec = [] {
        SearchIndexSpec s;
        s.table = QStringLiteral("clients");
        s.columns = {
            QStringLiteral("name"),       QStringLiteral("email"),    QStringLiteral("phone"),
            QStringLiteral("company"),    QStringLiteral("address"),  QStringLiteral("city"),
            QStringLiteral("state"),      QStringLiteral("zip_code"), QStringLiteral("notes"),
            QStringLiteral("tax_number"),
        };
        // Every text of the extra numbers, so a word found in one of them is in the index.
        s.jsonColumns = {QStringLiteral("extra_phones")};
        // Holds the ten text columns plus extra_phones, eleven names in all. A column added to
        // either list above is included here without further change.
        s.watchedColumns = s.columns + s.jsonColumns;
        return s;
    }();
    return spec;
}

std::optional<SearchFilter> ClientsDao::searchFilter(const std::optional<QString>& text, const SearchSettings& settings,
                                                     bool indexed) {
    SearchFilterOptions o = baseSearchOptions(settings);
    o.recordNumberColumn = QStringLiteral("record_no");
    o.phoneColumns = {QStringLiteral("phone")};
    o.phoneListColumns = {QStringLiteral("clients.extra_phones")};
    // Without the index the same columns and phone rules still apply, but no index table is named
    // and the phone lists are not declared as indexed. The column list comes from searchIndex() in
    // both cases, so the two forms cover the same fields.
    if (indexed) {
        o.indexTable = searchIndex().indexTable();
        o.indexedRowid = QStringLiteral("clients.rowid");
        o.listsIndexed = true;
    }
    return buildSearchFilter(searchIndex().columns, text, o);
}

SelectStatement ClientsDao::matchingStatement(const QString& userId, const std::optional<QString>& searchText,
                                              const SearchSettings& settings) {
    SelectStatement s;
    s.table = QStringLiteral("clients");
    s.addWhere(QStringLiteral("user_id = ? AND deleted_at IS NULL"), {userId});
    // When no filter comes back, the statement stays at all live clients of the user. The list and
    // the count both start from here, so a condition added in this method changes them together.
    if (auto f = searchFilter(searchText, settings, true)) s.addWhere(*f);
    return s;
}

SelectStatement ClientsDao::listStatement(const ClientRowsQuery& q) {
    SelectStatement s = matchingStatement(q.userId, q.searchText, q.settings);
    const QString dir = q.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    switch (q.sortColumn) {
    case ClientSortColumn::name: s.orderBy << foldedLowerColumn(QStringLiteral("name")) + dir; break;
    // A client that was never updated has no updated_at and is placed by its creation time instead
    // of being grouped with the nulls.
    case ClientSortColumn::updatedAt: s.orderBy << QStringLiteral("COALESCE(updated_at, created_at)") + dir; break;
    case ClientSortColumn::totalRevenue: s.orderBy << QStringLiteral("total_revenue") + dir; break;
    case ClientSortColumn::totalJobs: s.orderBy << QStringLiteral("total_jobs") + dir; break;
    }
    // The id settles ties, for example between two clients of the same name. Without it their
    // order would be open, and a limit could cut off a different one on each run.
    s.orderBy << QStringLiteral("id ASC");
    s.limit = q.limit;
    return s;
}

ListStream<ClientsTableData> ClientsDao::watchForList(const ClientRowsQuery& query) {
    // The index is passed only when a search text is present, since a list without one does not
    // read it.
    return liveRows<ClientsTable>(attachedDatabase(), listStatement(query),
                                  query.searchText ? &searchIndex() : nullptr);
}

ListStream<ClientsTableData> ClientsDao::watchMatching(const QString& userId, const std::optional<QString>& searchText,
                                                       const SearchSettings& settings) {
    return liveRows<ClientsTable>(attachedDatabase(), matchingStatement(userId, searchText, settings),
                                  searchText ? &searchIndex() : nullptr);
}

ListStream<qint64> ClientsDao::watchCount(const QString& userId, const std::optional<QString>& searchText,
                                          const SearchSettings& settings) {
    return liveCount(attachedDatabase(), matchingStatement(userId, searchText, settings),
                     searchText ? &searchIndex() : nullptr);
}

QCoro::Task<std::vector<ClientsTableData>> ClientsDao::findByPhone(QString userId, QString digits) {
    qsizetype count = 0;
    // Only the digits 0 to 9 count towards the minimum of seven, so "555-12 34" has seven and goes
    // on, while "555-123" has six and returns an empty list without a query.
    for (QChar c : digits)
        if (c >= u'0' && c <= u'9') ++count;
    if (count < 7) co_return std::vector<ClientsTableData>{};
    // The match runs on the worker over the numbers alone; whole rows are read
    // only for the matches, in the order the numbers were read.
    QCoro::Task<std::vector<ClientsTableData>> task =
        executor().run([userId = std::move(userId), match = PhoneDigitsMatch(digits)](SqlConnection& c) {
            Json matched = Json::array();
            // The main number is matched on its stored bytes; the extra numbers are parsed only
            // where a row has them.
            c.forEachRow(QStringLiteral("SELECT rowid, phone, extra_phones FROM clients WHERE user_id = ? AND "
                                        "deleted_at IS NULL AND (phone IS NOT NULL OR extra_phones IS NOT NULL)"),
                         {userId}, [&](const SqlCursor& row) {
                             bool found = match.matches(row.utf8At(1));
                             // The list of extra numbers is parsed only after the main number
                             // failed to match, and the loop stops at the first hit, so a client
                             // is added at most once.
                             if (!found) {
                                 const SqlValue extra = row.at(0, 2);
                                 if (!extra.isNull())
                                     for (const ExtraPhone& p : parseExtraPhones(extra.toText()))
                                         if ((found = match.matches(p.phone))) break;
                             }
                             if (found) matched.push_back(row.integerAt(0));
                         });
            if (matched.empty()) return std::vector<ClientsTableData>{};
            // The matched rowids travel as one JSON array, so a single parameter is enough for any
            // number of matches. json_each gives each element its array index as key: for [12,5]
            // the keys are 0 and 1, and sorting by key returns client 12 before client 5.
            return ClientsTable::query(c,
                                       QStringLiteral("SELECT clients.* FROM json_each(?) AS m "
                                                      "JOIN clients ON clients.rowid = m.value ORDER BY m.key"),
                                       {QString::fromStdString(matched.dump())});
        });
    co_return co_await std::move(task);
}

QCoro::Task<std::optional<ClientsTableData>> ClientsDao::getById(QString userId, QString id) {
    // The user id is part of the condition, so an id that belongs to another user gives nothing,
    // just like an unknown or deleted one.
    return selectFirstOrNull<ClientsTable>(
        QStringLiteral("SELECT * FROM clients WHERE id = ? AND user_id = ? AND deleted_at IS NULL"),
        {std::move(id), std::move(userId)});
}

QCoro::Task<void> ClientsDao::upsert(ClientsTableCompanion row) { return replaceKeepingRecordNo(std::move(row)); }

QCoro::Task<int> ClientsDao::softDelete(QString id, QString userId, QString time) {
    // The row stays in the table with both times set to the same value. Clearing is_synced in the
    // same statement means the deletion and its unsynced mark cannot be stored one without the
    // other.
    return executor().execute(
        QStringLiteral("UPDATE clients SET deleted_at = ?, local_updated_at = ?, is_synced = 0 WHERE id = ? AND "
                       "user_id = ?"),
        {time, time, std::move(id), std::move(userId)});
}

QCoro::Task<std::optional<ClientsTableData>> ClientsDao::latestClientRow(QString userId) {
    return latestLiveRow<ClientsTable>(executor(), std::move(userId));
}

QCoro::Task<int> ClientsDao::countForUser(QString userId) {
    return executor().run([userId = std::move(userId)](SqlConnection& c) {
        int n = 0;
        c.forEachRow(QStringLiteral("SELECT COUNT(*) FROM clients WHERE user_id = ? AND deleted_at IS NULL"), {userId},
                     [&n](const SqlCursor& r) { n = int(r.at(0, 0).toInteger()); });
        return n;
    });
}

QCoro::Task<void> ClientHistoryDao::upsert(ClientHistoryTableCompanion row) {
    // A history row that conflicts with a stored one on a unique key replaces it. The number
    // returned by the insert is dropped, as this method reports only completion or an error.
    QCoro::Task<qint64> task = insertRow<ClientHistoryTable>(row, InsertMode::InsertOrReplace);
    co_await std::move(task);
}

ListStream<ClientHistoryTableData> ClientHistoryDao::watchForClient(QString userId, QString clientId) {
    return watchHistoryOfRecord<ClientHistoryTable>(attachedDatabase(), "client_id", std::move(userId),
                                                    std::move(clientId));
}

QCoro::Task<std::vector<ClientsTableData>> ClientsDao::fetchForUser(QString userId) {
    return liveRowsOfUser<ClientsTable>(executor(), std::move(userId));
}

QCoro::Task<std::vector<ClientsTableData>> ClientsDao::byIds(QString userId, QStringList ids) {
    // Each id is kept once, at its first place in the list, so repeats add nothing to the query.
    ids.removeDuplicates();
    return liveRowsOfUserIn<ClientsTable>(executor(), std::move(userId), "id", std::move(ids));
}

QString clientSearchKey(const QString& name) { return searchNameOf(name); }

QCoro::Task<std::vector<ClientsTableData>> ClientsDao::bySearchName(QString userId, QString searchName) {
    // LIKE narrows the clients without a key down (it folds ASCII letters only, so every other
    // character and every "_" of the key is a wildcard); the key of each name then decides.
    QString pattern;
    pattern.reserve(searchName.size());
    // The key "ann_lee" becomes the pattern "ann%lee", and "josé" becomes "jos_". The pattern may
    // let through too much, for example "Ann B Lee", but that costs only an extra comparison
    // below.
    for (const QChar c : searchName)
        pattern += c == QLatin1Char('_') ? QLatin1Char('%') : (c.unicode() < 0x80 ? c : QLatin1Char('_'));
    const QString sql =
        detail::liveRowsSql<ClientsTable>(QStringLiteral("(search_name = ? OR (search_name IS NULL AND name LIKE ?))"));
    return executor().run(
        [sql, userId = std::move(userId), key = std::move(searchName), pattern = std::move(pattern)](SqlConnection& c) {
            std::vector<ClientsTableData> rows = ClientsTable::query(c, sql, {userId, key, pattern});
            // Rows with a stored key are compared by that key, the others by a key computed from
            // the name. This step makes the result exact, so the loose LIKE pattern must not be
            // used without it.
            std::erase_if(rows, [&key](const ClientsTableData& r) {
                return r.searchName ? *r.searchName != key : clientSearchKey(r.name) != key;
            });
            return rows;
        });
}

QCoro::Task<std::vector<ClientKeyRow>> ClientsDao::withSearchNames(QString userId, QStringList keys) {
    QStringList marks;
    // The user id goes first because its question mark comes first in the SQL. Three keys give
    // "?,?,?" and four parameters; the keys are bound and never become part of the SQL text. An
    // empty list gives "IN ()", which SQLite accepts and which matches no row.
    SqlParams params{userId};
    for (const QString& key : keys) {
        marks << QStringLiteral("?");
        params.emplace_back(key);
    }
    const QString sql =
        QStringLiteral("SELECT rowid, id, search_name, email FROM clients WHERE user_id = ? AND deleted_at IS NULL "
                       "AND search_name IN (%1) ORDER BY rowid")
            .arg(marks.join(QLatin1Char(',')));
    return executor().run([sql, params = std::move(params)](SqlConnection& c) {
        const SqlResult r = c.select(sql, params);
        std::vector<ClientKeyRow> rows;
        rows.reserve(size_t(r.rowCount()));
        // The fields are filled by position, so the order of the selected columns has to stay in
        // step with the order of the fields in ClientKeyRow.
        for (int i = 0; i < r.rowCount(); ++i)
            rows.push_back({r.at(i, 0).toInteger(), r.at(i, 1).toText(), r.at(i, 2).toText(), r.at(i, 3).toText()});
        return rows;
    });
}

QCoro::Task<std::vector<ClientKeyRow>> ClientsDao::keylessClients(QString userId) {
    // Returns the same row type as withSearchNames(), but for clients whose search_name is null:
    // the third column read is the name, and the key is computed from it. Nothing is written back,
    // so the same clients are found again until a key is stored elsewhere.
    return executor().run([userId = std::move(userId)](SqlConnection& c) {
        const SqlResult r = c.select(QStringLiteral("SELECT rowid, id, name, email FROM clients WHERE user_id = ? AND "
                                                    "deleted_at IS NULL AND search_name IS NULL ORDER BY rowid"),
                                     {userId});
        std::vector<ClientKeyRow> rows;
        rows.reserve(size_t(r.rowCount()));
        for (int i = 0; i < r.rowCount(); ++i)
            rows.push_back({r.at(i, 0).toInteger(), r.at(i, 1).toText(), clientSearchKey(r.at(i, 2).toText()),
                            r.at(i, 3).toText()});
        return rows;
    });
}

}  // namespace qw
