/*
 * Holds the fixed lists of table and column names that sync works with, and builds the deletes
 * that take history rows away with their records. The history links are the shared base: lookups
 * by parent or by history table read them, and both delete builders get their table and column
 * names from there. deleteHistoryOfGoneRecords runs the two statements on one connection, after
 * the caller has deleted the records. Names go into the SQL text, ids are always bound as
 * parameters.
 */
#include "sync/synced_tables.h"

#include "data/sql_connection.h"

#include <QRegularExpression>
#include <vector>

namespace qw {

// Built once and returned by reference, so callers share one list. A newly synced table must be
// added here for isSyncedTable to accept it; one with history also needs entries in historyLinks
// and isAllowedHistoryDelete.
const QStringList& syncedTableNames() {
    static const QStringList names = {QStringLiteral("clients"),
                                      QStringLiteral("client_history"),
                                      QStringLiteral("vehicles"),
                                      QStringLiteral("vehicle_history"),
                                      QStringLiteral("properties"),
                                      QStringLiteral("property_history"),
                                      QStringLiteral("jobs"),
                                      QStringLiteral("job_history"),
                                      QStringLiteral("invoices"),
                                      QStringLiteral("invoice_history"),
                                      QStringLiteral("expenses"),
                                      QStringLiteral("expense_history"),
                                      QStringLiteral("inventory"),
                                      QStringLiteral("inventory_history"),
                                      QStringLiteral("inbound_orders"),
                                      QStringLiteral("inbound_order_history"),
                                      QStringLiteral("vault"),
                                      QStringLiteral("vault_history"),
                                      QStringLiteral("form_links"),
                                      QStringLiteral("form_submissions"),
                                      QStringLiteral("todos"),
                                      QStringLiteral("job_payments"),
                                      QStringLiteral("payment_connections")};
    return names;
}

bool isSyncedTable(const QString& table) {
    // Taking begin and end from two calls works because both calls return the same static list.
    // Returned by value, the two iterators would belong to different lists.
    static const QSet<QString> set(syncedTableNames().begin(), syncedTableNames().end());
    return set.contains(table);
}

bool isNumberedTable(const QString& table) {
    return table == QLatin1String("clients") || table == QLatin1String("vehicles") ||
           table == QLatin1String("properties") || table == QLatin1String("jobs");
}

// Accepts "job_id" but not "Job", "1st", "a.b" or an empty name: the first character must be a
// lower-case letter, and quotes, spaces and dots don't match.
bool isSafeIdentifier(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[a-z][a-z0-9_]*$"));
    return re.match(name).hasMatch();
}

// Table and column are checked as a pair, so "job_history" with "vehicle_id" is refused though
// both names occur in the list. Besides the nine history tables it holds job_payments by
// invoice_id, which has no entry in historyLinks.
bool isAllowedHistoryDelete(const QString& table, const QString& column) {
    static const QSet<QString> pairs = {QStringLiteral("job_history:job_id"),
                                        QStringLiteral("vehicle_history:vehicle_id"),
                                        QStringLiteral("property_history:property_id"),
                                        QStringLiteral("inventory_history:item_id"),
                                        QStringLiteral("vault_history:entry_id"),
                                        QStringLiteral("client_history:client_id"),
                                        QStringLiteral("expense_history:expense_id"),
                                        QStringLiteral("invoice_history:invoice_id"),
                                        QStringLiteral("inbound_order_history:order_id"),
                                        QStringLiteral("job_payments:invoice_id")};
    return pairs.contains(table + QLatin1Char(':') + column);
}

namespace {

// Parent table first, then its history table and the column there that holds the parent's id. The
// column can't be derived from the table name: inventory uses item_id, inbound_orders order_id and
// vault entry_id.
const std::vector<std::pair<QString, HistoryLink>>& historyLinks() {
    static const std::vector<std::pair<QString, HistoryLink>> links = {
        {QStringLiteral("clients"), {QStringLiteral("client_history"), QStringLiteral("client_id")}},
        {QStringLiteral("vehicles"), {QStringLiteral("vehicle_history"), QStringLiteral("vehicle_id")}},
        {QStringLiteral("properties"), {QStringLiteral("property_history"), QStringLiteral("property_id")}},
        {QStringLiteral("jobs"), {QStringLiteral("job_history"), QStringLiteral("job_id")}},
        {QStringLiteral("invoices"), {QStringLiteral("invoice_history"), QStringLiteral("invoice_id")}},
        {QStringLiteral("expenses"), {QStringLiteral("expense_history"), QStringLiteral("expense_id")}},
        {QStringLiteral("inventory"), {QStringLiteral("inventory_history"), QStringLiteral("item_id")}},
        {QStringLiteral("inbound_orders"), {QStringLiteral("inbound_order_history"), QStringLiteral("order_id")}},
        {QStringLiteral("vault"), {QStringLiteral("vault_history"), QStringLiteral("entry_id")}},
    };
    return links;
}

}  // namespace

std::optional<HistoryLink> historyLinkOf(const QString& table) {
    for (const auto& [parent, link] : historyLinks())
        if (parent == table) return link;
    return std::nullopt;
}

// Searches the same list from the other side, by history table; a parent name such as "jobs" gives
// none.
std::optional<HistoryLink> historyLinkByHistoryTable(const QString& historyTable) {
    for (const auto& entry : historyLinks())
        if (entry.second.table == historyTable) return entry.second;
    return std::nullopt;
}

// Gives the opposite direction of historyLinkOf: "vault_history" leads back to "vault".
std::optional<QString> historyParentTable(const QString& historyTable) {
    for (const auto& [parent, link] : historyLinks())
        if (link.table == historyTable) return parent;
    return std::nullopt;
}

// For "jobs" and two ids this gives DELETE FROM job_history WHERE job_id IN (?, ?) AND NOT EXISTS
// (SELECT 1 FROM jobs WHERE id = job_history.job_id). It must run after the records are deleted;
// run before, NOT EXISTS would keep all their history.
std::optional<std::pair<QString, SqlParams>> historyOfGoneRecordsDelete(const QString& table, const QStringList& ids) {
    const std::optional<HistoryLink> link = historyLinkOf(table);
    // This check also guards the SQL text: past it, `table` is one of the parent names in
    // historyLinks. It also avoids an IN list without members.
    if (!link || ids.isEmpty()) return std::nullopt;
    QStringList marks;
    SqlParams params;
    for (const QString& id : ids) {
        marks << QStringLiteral("?");
        params.push_back(id);
    }
    // The column carries its table name because it is used inside the subquery, where a bare name
    // would first be looked up in the parent table.
    const QString linked = link->table + QLatin1Char('.') + link->column;
    return std::make_pair(QStringLiteral("DELETE FROM ") + link->table + QStringLiteral(" WHERE ") + link->column +
                              QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) +
                              QStringLiteral(") AND NOT EXISTS (SELECT 1 FROM ") + table +
                              QStringLiteral(" WHERE id = ") + linked + QLatin1Char(')'),
                          std::move(params));
}

// Works like historyOfGoneRecordsDelete, but the record's id is inside the queued JSON payload.
// Only INSERT operations go; other operations queued for the history table stay.
std::optional<std::pair<QString, SqlParams>> queuedHistoryOfGoneRecordsDelete(const QString& table,
                                                                              const QStringList& ids) {
    const std::optional<HistoryLink> link = historyLinkOf(table);
    if (!link || ids.isEmpty()) return std::nullopt;
    // The history table's name is bound first, as its placeholder comes before those of the ids in
    // the statement.
    SqlParams params{link->table};
    QStringList marks;
    for (const QString& id : ids) {
        marks << QStringLiteral("?");
        params.push_back(id);
    }
    // A payload that is not JSON names no record (json_extract would fail the whole call).
    const QString linked =
        QStringLiteral("CASE WHEN json_valid(sync_queue.payload) THEN json_extract(sync_queue.payload, '$.") +
        link->column + QStringLiteral("') END");
    // For invalid JSON the CASE has no ELSE and gives NULL. NULL IN (...) is never true, so such a
    // row stays in the queue. The same expression is used again in the subquery to look for the
    // parent record.
    return std::make_pair(QStringLiteral("DELETE FROM sync_queue WHERE table_name = ? AND operation = 'INSERT' AND ") +
                              linked + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) +
                              QStringLiteral(") AND NOT EXISTS (SELECT 1 FROM ") + table +
                              QStringLiteral(" WHERE id = ") + linked + QLatin1Char(')'),
                          std::move(params));
}

// The records must already be deleted on this connection, since both statements check that the
// parent row is gone. Without a history link or ids neither statement runs and the result is 0.
int deleteHistoryOfGoneRecords(SqlConnection& c, const QString& table, const QStringList& ids) {
    if (const auto local = historyOfGoneRecordsDelete(table, ids)) c.execute(local->first, local->second);
    const auto queued = queuedHistoryOfGoneRecordsDelete(table, ids);
    // Counts queue rows alone, which tells the caller whether the queue's watchers need a
    // notification. The number of local history rows deleted is not passed on.
    return queued ? c.execute(queued->first, queued->second) : 0;
}

// Not a subset of the synced tables: "tv_slides" is here but not in syncedTableNames, so neither
// check can stand in for the other.
bool isFileParentTable(const QString& table) {
    static const QSet<QString> set = {
        QStringLiteral("clients"),    QStringLiteral("vehicles"),         QStringLiteral("properties"),
        QStringLiteral("jobs"),       QStringLiteral("invoices"),         QStringLiteral("expenses"),
        QStringLiteral("inventory"),  QStringLiteral("inbound_orders"),   QStringLiteral("vault"),
        QStringLiteral("form_links"), QStringLiteral("form_submissions"), QStringLiteral("todos"),
        QStringLiteral("tv_slides")};
    return set.contains(table);
}

}  // namespace qw
