#pragma once
// Base of the access objects (...Dao). A DAO is attached to the database and
// sends its statements through an executor: the database itself, or a
// Transaction when it is bound to one (`SyncDao dao(db, tx)`).
//
// Writing a DAO for one table:
//   class ClientsDao : public TableDao<ClientsTable> {
//   public:
//       using TableDao::TableDao;
//       // Not a coroutine: it hands back the query's own task.
//       QCoro::Task<std::optional<ClientsTableData>> findById(QString userId, QString id) {
//           return selectFirstOrNull<ClientsTable>(
//               QStringLiteral("SELECT * FROM clients WHERE user_id = ? AND id = ? AND deleted_at IS NULL"),
//               {std::move(userId), std::move(id)});
//       }
//   };
//   db.dao<ClientsDao>().upsertAll(rows);   // batch upsert comes with TableDao
//
// GCC 12 destroys temporaries of a co_await expression twice: in coroutines,
// create the awaited task in its own statement and co_await the named task.
#include "data/app_database.h"
#include "data/schema.h"
#include "data/sql_executor.h"

#include <bitset>
#include <optional>
#include <vector>

namespace qw {

enum class InsertMode { Insert, InsertOrReplace, InsertOrIgnore };

namespace sqlgen {
// INSERT [OR ...] INTO "table" ("a", "b") VALUES (?, ?)  (DEFAULT VALUES when empty)
QString insertSql(const QString& table, const ColumnMap& columns, InsertMode mode = InsertMode::Insert);
// INSERT ... ON CONFLICT ("pk") DO UPDATE SET "a" = excluded."a", ...
QString upsertSql(const QString& table, const ColumnMap& columns, const QStringList& primaryKey);
// UPDATE "table" SET "a" = ?, "b" = ? WHERE <where>
QString updateSql(const QString& table, const ColumnMap& columns, const QString& where);
SqlParams valuesOf(const ColumnMap& columns);
}  // namespace sqlgen

// Run a select and return its first row's record, or nothing when it has no
// rows; several rows are no error (the statement's order decides).
template <class Table>
QCoro::Task<std::optional<typename Table::Data>> selectFirstOrNull(SqlExecutor& executor, QString sql,
                                                                   SqlParams params = {}) {
    return executor.run(
        [sql = std::move(sql), params = std::move(params)](SqlConnection& c) -> std::optional<typename Table::Data> {
            const SqlResult r = c.select(sql, params);
            if (r.isEmpty()) return std::nullopt;
            return Table::Data::read(r, 0, detail::resolveColumns(Table::Schema::spec(), r, QString()), QString());
        });
}

// Untyped form: the first row of a result, or nothing.
QCoro::Task<std::optional<SqlResult>> selectFirstRowOrNull(SqlExecutor& executor, QString sql, SqlParams params = {});

class DatabaseAccessor {
public:
    explicit DatabaseAccessor(AppDatabase& db, SqlExecutor* executor = nullptr)
        : db_(db), executor_(executor ? executor : &db) {}
    virtual ~DatabaseAccessor() = default;

    AppDatabase& attachedDatabase() const { return db_; }
    SqlExecutor& executor() const { return *executor_; }
    bool boundToTransaction() const { return executor_ != &db_; }

    // The database's own table object.
    template <class T> T& table() const { return db_.table<T>(); }

protected:
    template <class Table>
    QCoro::Task<std::vector<typename Table::Data>> selectRecords(QString sql, SqlParams params = {},
                                                                 QString tablePrefix = {}) {
        return executor_->run([sql = std::move(sql), params = std::move(params), prefix = std::move(tablePrefix)](
                                  SqlConnection& c) { return Table::query(c, sql, params, prefix); });
    }

    template <class Table>
    QCoro::Task<std::optional<typename Table::Data>> selectFirstOrNull(QString sql, SqlParams params = {}) {
        return ::qw::selectFirstOrNull<Table>(*executor_, std::move(sql), std::move(params));
    }

    // Checked insert of one partial update; returns the new row id.
    template <class Table>
    QCoro::Task<qint64> insertRow(const typename Table::Companion& row, InsertMode mode = InsertMode::Insert) {
        Table& t = table<Table>();
        checkRow(t, row, true);
        const ColumnMap cols = row.toColumns();
        QCoro::Task<qint64> task =
            executor_->insert(sqlgen::insertSql(t.sqlName(), cols, mode), sqlgen::valuesOf(cols));
        co_return co_await std::move(task);
    }

    // Checked update of the present columns of the rows matching `where`; returns rows changed.
    template <class Table>
    QCoro::Task<int> updateRows(const typename Table::Companion& row, QString where, SqlParams whereParams = {}) {
        Table& t = table<Table>();
        checkRow(t, row, false);
        const ColumnMap cols = row.toColumns();
        if (cols.isEmpty()) co_return 0;
        SqlParams params = sqlgen::valuesOf(cols);
        for (auto& p : whereParams) params.push_back(std::move(p));
        QCoro::Task<int> task = executor_->execute(sqlgen::updateSql(t.sqlName(), cols, where), std::move(params));
        co_return co_await std::move(task);
    }

    // Batch upsert: one statement per row, in list order, all in one
    // transaction (joining the caller's when there is one); any failure undoes
    // every row of the call. Rows are checked as inserts before any SQL runs.
    template <class Table> QCoro::Task<void> upsertRows(std::vector<typename Table::Companion> rows) {
        if (rows.empty()) co_return;
        // The rows are checked on the worker, before its first statement: the
        // UI thread does no per-row work for a large pull.
        QCoro::Task<void> task =
            executor_->run([rows = std::move(rows)](SqlConnection& c) { upsertRowsOn<Table>(c, rows); });
        co_await std::move(task);
    }

public:
    // The same batch on the connection of a job the caller already runs (one job for a
    // write of several tables): every row checked, then written.
    template <class Table>
    static void upsertRowsOn(SqlConnection& c, const std::vector<typename Table::Companion>& rows) {
        for (const auto& row : rows) {
            RowValidation v = row.validate(true);
            if (!v.isEmpty()) throw InvalidRowException(row.toString(), std::move(v));
        }
        runUpsertBatch<Table>(c, rows);
    }

protected:
    template <class Table>
    static void checkRow(const Table& t, const typename Table::Companion& row, bool isInserting) {
        RowValidation v = t.validateRow(row, isInserting);
        if (!v.isEmpty()) throw InvalidRowException(row.toString(), std::move(v));
    }

    // Binds each row's present values straight from the partial update; rows
    // with the same present columns share one prepared statement.
    template <class Table>
    static void runUpsertBatch(SqlConnection& c, const std::vector<typename Table::Companion>& rows) {
        const TableSpec& spec = Table::Schema::spec();
        // The present columns as bits: compared once per row, so kept cheap.
        std::bitset<Table::Schema::kColumnCount> shape, present;
        QString sql;
        PreparedStatement stmt;
        c.inSavepoint([&] {
            for (const auto& row : rows) {
                present.reset();
                row.visitPresent([&](int index, const auto&) { present.set(size_t(index)); });
                if (!stmt || present != shape) {
                    ColumnMap names;
                    for (int i = 0; i < Table::Schema::kColumnCount; ++i)
                        if (present[size_t(i)]) names.insert(spec.columnNames[i], SqlValue());
                    sql = sqlgen::upsertSql(spec.sqlName, names, spec.primaryKey);
                    stmt = c.prepared(sql);
                    shape = present;
                }
                c.resetStatement(stmt);
                int param = 0;
                row.visitPresent([&](int, const auto& value) { detail::bindValue(c, stmt, ++param, value); });
                c.stepStatement(stmt, sql);
            }
        });
        c.noteChanged(spec.sqlName);
    }

private:
    AppDatabase& db_;
    SqlExecutor* executor_;
};

// Access object of one table, with its batch upsert.
template <class Table> class TableDao : public DatabaseAccessor {
public:
    using DatabaseAccessor::DatabaseAccessor;
    Table& mainTable() const { return table<Table>(); }
    QCoro::Task<void> upsertAll(std::vector<typename Table::Companion> rows) {
        return upsertRows<Table>(std::move(rows));
    }

protected:
    // Full-row write (INSERT OR REPLACE). A row without a record number takes
    // the stored row's (deleted or not), so a replace never loses the number
    // the sync engine wrote. The number is read and the row written in one
    // worker job: nothing can come between them.
    QCoro::Task<void> replaceKeepingRecordNo(typename Table::Companion row) {
        return executor().run([row = std::move(row)](SqlConnection& c) {
            const QString& table = Table::Schema::spec().sqlName;
            typename Table::Companion r = row;
            if (!r.recordNo.present() && r.id.hasValue()) {
                const SqlResult stored =
                    c.select(QStringLiteral("SELECT record_no FROM %1 WHERE id = ?").arg(table), {r.id.value()});
                if (!stored.isEmpty() && !stored.at(0, 0).isNull())
                    r = Table::Companion::withRecordNo(r, stored.at(0, 0).toInteger());
            }
            RowValidation v = r.validate(true);
            if (!v.isEmpty()) throw InvalidRowException(r.toString(), std::move(v));
            const ColumnMap cols = r.toColumns();
            c.execute(sqlgen::insertSql(table, cols, InsertMode::InsertOrReplace), sqlgen::valuesOf(cols));
            c.noteChanged(table);
        });
    }
};

}  // namespace qw
