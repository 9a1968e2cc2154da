#pragma once
// Reads and writes of one user's live rows of a table: all of them, which the
// report figures and the look-ups of several screens start from; those that
// point at a client (also live); the newest one; the client's name carried into
// the rows that show it; and one record's history entries, live.
#include "data/database_accessor.h"
#include "data/queries/list_stream.h"

#include <QStringList>
#include <iterator>

namespace qw {

namespace detail {
// SELECT * of the table's live rows of the user, `where` (our own fixed text) added.
template <class Table> QString liveRowsSql(const QString& where = {}) {
    QString sql =
        QStringLiteral("SELECT * FROM %1 WHERE user_id = ? AND deleted_at IS NULL").arg(Table::Schema::spec().sqlName);
    if (!where.isEmpty()) sql += QStringLiteral(" AND ") + where;
    return sql;
}
}  // namespace detail

// Rows of `Table` whose user_id is the given one and whose deleted_at is null,
// in database order unless an ORDER BY clause (our own fixed text) is given.
template <class Table>
QCoro::Task<std::vector<typename Table::Data>> liveRowsOfUser(SqlExecutor& executor, QString userId,
                                                              QString orderBy = {}) {
    QString sql = detail::liveRowsSql<Table>();
    if (!orderBy.isEmpty()) sql += QStringLiteral(" ORDER BY ") + orderBy;
    return executor.run([sql = std::move(sql), userId = std::move(userId)](SqlConnection& c) {
        return Table::query(c, sql, {userId});
    });
}

// The same rows of one client.
template <class Table>
QCoro::Task<std::vector<typename Table::Data>> liveRowsOfClient(SqlExecutor& executor, QString userId, QString clientId,
                                                                QString orderBy = {}) {
    QString sql = detail::liveRowsSql<Table>(QStringLiteral("client_id = ?"));
    if (!orderBy.isEmpty()) sql += QStringLiteral(" ORDER BY ") + orderBy;
    return executor.run(
        [sql = std::move(sql), userId = std::move(userId), clientId = std::move(clientId)](SqlConnection& c) {
            return Table::query(c, sql, {userId, clientId});
        });
}

// The same rows in no set order, read again on every change of the table.
template <class Table> ListStream<typename Table::Data> watchLiveRowsOfUser(AppDatabase& db, QString userId) {
    std::function<std::vector<typename Table::Data>(SqlConnection&)> reader =
        [sql = detail::liveRowsSql<Table>(), userId = std::move(userId)](SqlConnection& c) {
            return Table::query(c, sql, {userId});
        };
    return liveList<typename Table::Data>(db, {Table::Schema::spec().sqlName}, std::move(reader),
                                          std::chrono::milliseconds(0));
}

// The same rows whose `column` (a name of our own fixed code) holds a date written year first
// on `fromDay` ("2026-03-10") or later, or one not written year first (its text does not
// order), read again on every change of the table; ordered by `orderBy` when given.
template <class Table>
ListStream<typename Table::Data> watchLiveRowsOfUserDatedFrom(AppDatabase& db, QString userId, const char* column,
                                                              QString fromDay, QString orderBy = {}) {
    QString sql = detail::liveRowsSql<Table>(
        QStringLiteral("(%1 >= ? OR %1 NOT GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*')")
            .arg(QLatin1String(column)));
    if (!orderBy.isEmpty()) sql += QStringLiteral(" ORDER BY ") + orderBy;
    std::function<std::vector<typename Table::Data>(SqlConnection&)> reader =
        [sql = std::move(sql), userId = std::move(userId), fromDay = std::move(fromDay)](SqlConnection& c) {
            return Table::query(c, sql, {userId, fromDay});
        };
    return liveList<typename Table::Data>(db, {Table::Schema::spec().sqlName}, std::move(reader),
                                          std::chrono::milliseconds(0));
}

// The same rows of one client newest first, read again on every change of the table.
template <class Table>
ListStream<typename Table::Data> watchLiveRowsOfClient(AppDatabase& db, QString userId, QString clientId) {
    QString sql = detail::liveRowsSql<Table>(QStringLiteral("client_id = ?")) +
                  QStringLiteral(" ORDER BY created_at DESC, id DESC");
    std::function<std::vector<typename Table::Data>(SqlConnection&)> reader =
        [sql = std::move(sql), userId = std::move(userId), clientId = std::move(clientId)](SqlConnection& c) {
            return Table::query(c, sql, {userId, clientId});
        };
    return liveList<typename Table::Data>(db, {Table::Schema::spec().sqlName}, std::move(reader),
                                          std::chrono::milliseconds(0));
}

// One record's entries in a history table written under the user (rows another account left
// on the device never show), newest first, live; `column` (a name of our own fixed code)
// holds the record's id.
template <class Table>
ListStream<typename Table::Data> watchHistoryOfRecord(AppDatabase& db, const char* column, QString userId,
                                                      QString recordId) {
    const QString table = Table::Schema::spec().sqlName;
    std::function<std::vector<typename Table::Data>(SqlConnection&)> reader =
        [sql = QStringLiteral("SELECT * FROM %1 WHERE %2 = ? AND user_id = ? ORDER BY created_at DESC, id DESC")
                   .arg(table, QLatin1String(column)),
         userId = std::move(userId), recordId = std::move(recordId)](SqlConnection& c) {
            return Table::query(c, sql, {recordId, userId});
        };
    return liveList<typename Table::Data>(db, {table}, std::move(reader), std::chrono::milliseconds(0));
}

// The same rows whose `column` (a name of our own fixed code) holds one of the values, in one
// database job; the values are bound in chunks that stay well under SQLite's variable limit,
// each chunk's rows in database order. No values: no query.
template <class Table>
QCoro::Task<std::vector<typename Table::Data>> liveRowsOfUserIn(SqlExecutor& executor, QString userId,
                                                                const char* column, QStringList values) {
    using Rows = std::vector<typename Table::Data>;
    if (values.isEmpty()) return executor.run([](SqlConnection&) { return Rows{}; });
    return executor.run([userId = std::move(userId), column = QString::fromLatin1(column),
                         values = std::move(values)](SqlConnection& c) {
        constexpr qsizetype chunk = 500;
        Rows out;
        for (qsizetype at = 0; at < values.size(); at += chunk) {
            SqlParams params{userId};
            QStringList marks;
            for (const QString& v : values.mid(at, chunk)) {
                marks << QStringLiteral("?");
                params.emplace_back(v);
            }
            Rows rows = Table::query(
                c, detail::liveRowsSql<Table>(column + QStringLiteral(" IN (%1)").arg(marks.join(QLatin1Char(',')))),
                params);
            out.insert(out.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
        }
        return out;
    });
}

// The same rows of any of the clients.
template <class Table>
QCoro::Task<std::vector<typename Table::Data>> liveRowsOfClients(SqlExecutor& executor, QString userId,
                                                                 QStringList clientIds) {
    return liveRowsOfUserIn<Table>(executor, std::move(userId), "client_id", std::move(clientIds));
}

// The same rows whose `column` (a name of our own fixed code) holds the value.
template <class Table>
QCoro::Task<std::vector<typename Table::Data>> liveRowsOfUserWhere(SqlExecutor& executor, QString userId,
                                                                   const char* column, QString value) {
    QString sql = detail::liveRowsSql<Table>(QString::fromLatin1(column) + QStringLiteral(" = ?"));
    return executor.run([sql = std::move(sql), userId = std::move(userId), value = std::move(value)](SqlConnection& c) {
        return Table::query(c, sql, {userId, value});
    });
}

// The user's newest live row: by creation time, a row without one by its
// update time, rows with neither last (NULL sorts last descending).
template <class Table>
QCoro::Task<std::optional<typename Table::Data>> latestLiveRow(SqlExecutor& executor, QString userId) {
    return selectFirstOrNull<Table>(executor,
                                    detail::liveRowsSql<Table>() +
                                        QStringLiteral(" ORDER BY COALESCE(created_at, updated_at) DESC LIMIT 1"),
                                    {std::move(userId)});
}

// The client's name on the user's live rows of the client that show another
// or none; nothing else changes. Returns the rows changed.
template <class Table>
QCoro::Task<int> carryClientName(SqlExecutor& executor, QString userId, QString clientId, QString name) {
    return executor.execute(QStringLiteral("UPDATE %1 SET client_name = ? WHERE user_id = ? AND client_id = ? AND "
                                           "deleted_at IS NULL AND (client_name IS NULL OR client_name != ?)")
                                .arg(Table::Schema::spec().sqlName),
                            {name, std::move(userId), std::move(clientId), name});
}

// A synced row that still shows the name and the old stamp takes the new stamp.
template <class Table>
QCoro::Task<int> adoptClientNameStamp(SqlExecutor& executor, QString id, QString name, QString newUpdatedAt,
                                      QString oldUpdatedAt) {
    return executor.execute(
        QStringLiteral("UPDATE %1 SET updated_at = ? WHERE id = ? AND is_synced = 1 AND client_name = ? AND "
                       "updated_at = ?")
            .arg(Table::Schema::spec().sqlName),
        {std::move(newUpdatedAt), std::move(id), std::move(name), std::move(oldUpdatedAt)});
}

}  // namespace qw
