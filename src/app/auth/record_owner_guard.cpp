/*
 * Decides whether a page location may open by comparing the signed-in user's id with the owner
 * stored on the row behind it. The location is reduced to a table and an id, a callback fetches
 * the owner, and the two ids are compared. The fixed segment map limits which table names can
 * reach the SQL text.
 */
#include "app/auth/record_owner_guard.h"

#include "data/database_accessor.h"
#include "data/sql_executor.h"

#include <QHash>
#include <QUrl>

namespace qw {

namespace {

// First path segment of a record page -> the table it reads.
const QHash<QString, QString>& recordTables() {
    static const QHash<QString, QString> tables{
        {QStringLiteral("jobs"), QStringLiteral("jobs")},
        {QStringLiteral("clients"), QStringLiteral("clients")},
        {QStringLiteral("invoices"), QStringLiteral("invoices")},
        {QStringLiteral("vault"), QStringLiteral("vault")},
        {QStringLiteral("vehicles"), QStringLiteral("vehicles")},
        {QStringLiteral("todo"), QStringLiteral("todos")},
        {QStringLiteral("todos"), QStringLiteral("todos")},
        {QStringLiteral("inventory"), QStringLiteral("inventory")},
        {QStringLiteral("inbound"), QStringLiteral("inbound_orders")},
        {QStringLiteral("expenses"), QStringLiteral("expenses")},
        {QStringLiteral("properties"), QStringLiteral("properties")},
        {QStringLiteral("payments"), QStringLiteral("job_payments")},
    };
    return tables;
}

}  // namespace

std::optional<RecordRoute> recordRouteFor(const QString& location) {
    const QUrl url(location);
    QString path = url.path();
    if (!path.startsWith(QLatin1Char('/'))) return std::nullopt;
    const QStringList parts = path.mid(1).split(QLatin1Char('/'));
    if (parts.size() < 2 || parts[1].isEmpty()) return std::nullopt;
    const auto it = recordTables().constFind(parts[0]);
    if (it == recordTables().constEnd()) return std::nullopt;
    // "/jobs/new" and similar pages are not records.
    if (parts[1] == QLatin1String("new") || parts[1] == QLatin1String("create")) return std::nullopt;
    if (parts[0] == QLatin1String("clients") && parts[1] == QLatin1String("form-links")) return std::nullopt;
    return RecordRoute{*it, parts[1]};
}

QCoro::Task<RecordAccess> checkRecordRoute(QString location, std::optional<QString> userId, RecordOwnerLookup ownerOf) {
    const std::optional<RecordRoute> route = recordRouteFor(location);
    if (!route) co_return RecordAccess::notARecord;
    // Runs before the lookup, so no query is made without a user. An empty id must stop here too:
    // a row without an owner yields an empty string, which would compare equal.
    if (!userId || userId->isEmpty()) co_return RecordAccess::foreign;
    auto lookup = ownerOf(*route);
    auto ownerTask = std::move(lookup);
    const std::optional<QString> owner = co_await std::move(ownerTask);
    if (!owner) co_return RecordAccess::missing;
    co_return *owner == *userId ? RecordAccess::allowed : RecordAccess::foreign;
}

// Only the address is kept, so db has to outlive the returned function and its tasks.
RecordOwnerLookup localRecordOwnerLookup(SqlExecutor& db) {
    SqlExecutor* executor = &db;
    return [executor](RecordRoute route) -> QCoro::Task<std::optional<QString>> {
        // The table name is one of ours (recordTables); the id is bound.
        const QString sql =
            QStringLiteral("SELECT user_id FROM ") + route.table + QStringLiteral(" WHERE id = ? LIMIT 1");
        SqlParams params{route.id};
        auto task = selectFirstRowOrNull(*executor, sql, std::move(params));
        auto rowTask = std::move(task);
        const std::optional<SqlResult> row = co_await std::move(rowTask);
        if (!row || row->isEmpty()) co_return std::nullopt;
        const SqlValue v = row->at(0, 0);
        // A NULL user_id becomes an empty string, not none, so checkRecordRoute answers foreign
        // rather than missing.
        co_return v.isNull() ? QString() : v.toText();
    };
}

}  // namespace qw
