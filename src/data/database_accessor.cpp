/*
 * Builds the SQL text for the write helpers in the header and fetches single untyped rows. The
 * statements carry `?` marks instead of values, and valuesOf supplies the values separately. Text
 * and values match only by position, so both must come from the same ColumnMap, walked in the same
 * order.
 */
#include "data/database_accessor.h"

namespace qw {

namespace sqlgen {

namespace {
QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }
}  // namespace

QString insertSql(const QString& table, const ColumnMap& columns, InsertMode mode) {
    QString s;
    switch (mode) {
    case InsertMode::Insert: s = QStringLiteral("INSERT INTO "); break;
    case InsertMode::InsertOrReplace: s = QStringLiteral("INSERT OR REPLACE INTO "); break;
    case InsertMode::InsertOrIgnore: s = QStringLiteral("INSERT OR IGNORE INTO "); break;
    }
    s += quoted(table);
    // SQLite accepts no empty column list, so a row without present columns needs this form; it
    // binds no parameters.
    if (columns.isEmpty()) return s + QStringLiteral(" DEFAULT VALUES");
    QString names, marks;
    for (const auto& [name, value] : columns) {
        Q_UNUSED(value);
        if (!names.isEmpty()) {
            names += QStringLiteral(", ");
            marks += QStringLiteral(", ");
        }
        names += quoted(name);
        marks += QLatin1Char('?');
    }
    return s + QStringLiteral(" (") + names + QStringLiteral(") VALUES (") + marks + QLatin1Char(')');
}

// `excluded` names the row the insert tried to write, so the update part binds nothing more:
// columns a and b still take two parameters, as in insertSql.
QString upsertSql(const QString& table, const ColumnMap& columns, const QStringList& primaryKey) {
    QString s = insertSql(table, columns);
    if (columns.isEmpty()) return s;
    QStringList key;
    for (const auto& k : primaryKey) key << quoted(k);
    s += QStringLiteral(" ON CONFLICT (") + key.join(QStringLiteral(", ")) + QStringLiteral(") DO UPDATE SET ");
    bool first = true;
    for (const auto& [name, value] : columns) {
        Q_UNUSED(value);
        if (!first) s += QStringLiteral(", ");
        first = false;
        s += quoted(name) + QStringLiteral(" = excluded.") + quoted(name);
    }
    return s;
}

// `where` is inserted verbatim and its marks follow those of SET, so its parameters go after
// valuesOf(columns). An empty `where` updates the whole table. `columns` must not be empty, since
// SET needs an assignment; updateRows returns 0 before that.
QString updateSql(const QString& table, const ColumnMap& columns, const QString& where) {
    QString s = QStringLiteral("UPDATE ") + quoted(table) + QStringLiteral(" SET ");
    bool first = true;
    for (const auto& [name, value] : columns) {
        Q_UNUSED(value);
        if (!first) s += QStringLiteral(", ");
        first = false;
        s += quoted(name) + QStringLiteral(" = ?");
    }
    if (!where.isEmpty()) s += QStringLiteral(" WHERE ") + where;
    return s;
}

SqlParams valuesOf(const ColumnMap& columns) {
    SqlParams out;
    out.reserve(size_t(columns.size()));
    for (const auto& [name, value] : columns) {
        Q_UNUSED(name);
        out.push_back(value);
    }
    return out;
}

}  // namespace sqlgen

QCoro::Task<std::optional<SqlResult>> selectFirstRowOrNull(SqlExecutor& executor, QString sql, SqlParams params) {
    // The job owns the text and parameters because it may run after this function has returned.
    return executor.run(
        [sql = std::move(sql), params = std::move(params)](SqlConnection& c) -> std::optional<SqlResult> {
            SqlResult r = c.select(sql, params);
            if (r.isEmpty()) return std::nullopt;
            SqlResult first(r.columns());
            for (int i = 0; i < r.columnCount(); ++i) first.append(r.at(0, i));
            return first;
        });
}

}  // namespace qw
