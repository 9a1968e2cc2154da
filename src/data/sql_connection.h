#pragma once
#include "core/errors.h"
#include "data/sql_result.h"
#include "data/sql_value.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace qw {

// An error reported by SQLite, passed to callers unchanged.
class SqliteException : public AppException {
public:
    SqliteException(int resultCode, int extendedCode, QString message, QString sql = QString());
    int resultCode() const { return code_; }
    int extendedResultCode() const { return extended_; }
    const QString& message() const { return message_; }
    const QString& sql() const { return sql_; }

private:
    int code_;
    int extended_;
    QString message_;
    QString sql_;
};

// The row a statement is on, read column by column (valid inside forEachRow).
class SqlCursor {
public:
    const QStringList& columns() const { return labels_; }
    int columnIndex(QStringView label) const;
    // `row` is ignored: the cursor is always on its current row.
    SqlValue at(int row, int column) const;
    // A text column's UTF-8 bytes without a copy; valid until the next row.
    QByteArrayView utf8At(int column) const;
    // The cell as text straight into `out` (numbers in their text form, as
    // SqlValue::toText gives them); false for NULL, leaving `out` alone.
    bool readText(int column, QString& out) const;
    // Whether the cell is stored as an integer, and that integer.
    bool isInteger(int column) const;
    qint64 integerAt(int column) const;
    // Rows the same statement gave when it last ran to its end (0 the first
    // time), so a reader can make room for them at once.
    qsizetype rowsLastTime() const { return rowsLastTime_; }

private:
    friend class SqlConnection;
    SqlCursor(sqlite3_stmt* stmt, const QStringList& labels, qsizetype rowsLastTime)
        : stmt_(stmt), labels_(labels), rowsLastTime_(rowsLastTime), repeats_(size_t(labels.size())) {}
    // A TEXT or BLOB cell, shared with the previous row's when it repeats.
    QString storedText(int column) const;
    sqlite3_stmt* stmt_;
    const QStringList& labels_;
    qsizetype rowsLastTime_;
    // The last short text of each column: while a column repeats row after
    // row (a user id, a status, a table name) its string is shared, not
    // decoded and allocated again.
    struct RepeatedText {
        std::string utf8;
        QString text;
        bool held = false;
    };
    mutable std::vector<RepeatedText> repeats_;
};

// A statement the connection prepared and keeps for repeated runs; only the
// connection looks inside. Valid until the cache is cleared, i.e. until the
// next prepare of new SQL.
class PreparedStatement {
public:
    PreparedStatement() = default;
    explicit operator bool() const { return stmt_ != nullptr; }

private:
    friend class SqlConnection;
    explicit PreparedStatement(sqlite3_stmt* stmt) : stmt_(stmt) {}
    sqlite3_stmt* stmt_ = nullptr;
};

// The one SQLite connection. Lives on the database worker thread and is used
// only there; every value reaches SQL as a bound parameter.
class SqlConnection {
public:
    // Opens (creating) the file. Throws SqliteException on failure.
    explicit SqlConnection(const QString& path);
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    // Rows of one statement.
    SqlResult select(const QString& sql, const SqlParams& params = {});
    // Calls fn for every row of one statement, without storing the rows.
    void forEachRow(const QString& sql, const SqlParams& params, const std::function<void(const SqlCursor&)>& fn);
    // Runs one statement; returns the number of rows it changed.
    int execute(const QString& sql, const SqlParams& params = {});
    // Runs one INSERT; returns the new row id.
    qint64 insert(const QString& sql, const SqlParams& params = {});
    // Runs parameterless SQL text (may hold several statements).
    void executeScript(const QString& sql);

    // A cached prepared statement for repeated runs (owned by the connection).
    PreparedStatement prepared(const QString& sql) { return PreparedStatement(prepare(sql)); }
    // Runs a statement from prepared() with these values; returns rows changed.
    int executePrepared(PreparedStatement stmt, const SqlParams& params, const QString& sql) {
        return run(stmt.stmt_, params, sql);
    }

    int userVersion();
    void setUserVersion(int version);
    bool inTransaction() const;
    qint64 lastInsertRowId() const;
    int changes() const;
    // Rows changed by this connection since it opened (a cheap "anything new" check).
    qint64 totalChanges() const;
    sqlite3* handle() const { return db_; }

    // Tables written since the last take (filled by SQLite's update hook).
    QSet<QString> takeChangedTables();
    QSet<QString> changedTables() const { return changed_; }
    void restoreChangedTables(QSet<QString> tables) {
        changed_ = std::move(tables);
        lastTable_.clear();
    }
    void noteChanged(const QString& table) { changed_.insert(table); }
    void clearChangedTables() {
        changed_.clear();
        lastTable_.clear();
    }

    // One statement that, failing, undoes only itself, as it would inside a savepoint of its own:
    // SQLite backs out a failed statement alone, so no savepoint is opened for it.
    int executeAlone(const QString& sql, const SqlParams& params) {
        const QSet<QString> before = changed_;
        try {
            return execute(sql, params);
        } catch (...) {
            restoreChangedTables(before);
            throw;
        }
    }

    // Runs fn inside a savepoint: joins an open transaction, or is its own
    // transaction when none is open. Any failure undoes all of fn and rethrows.
    template <class F> auto inSavepoint(F&& fn) -> decltype(fn()) {
        const QSet<QString> before = changed_;
        executeScript(QStringLiteral("SAVEPOINT qw_batch"));
        try {
            if constexpr (std::is_void_v<decltype(fn())>) {
                fn();
                executeScript(QStringLiteral("RELEASE qw_batch"));
            } else {
                auto r = fn();
                executeScript(QStringLiteral("RELEASE qw_batch"));
                return r;
            }
        } catch (...) {
            try {
                executeScript(QStringLiteral("ROLLBACK TO qw_batch"));
                executeScript(QStringLiteral("RELEASE qw_batch"));
            } catch (...) {}
            restoreChangedTables(before);
            throw;
        }
    }

    int cachedStatementCount() const { return int(cache_.size()); }

    // Binding one value at a time, for callers that run a prepared statement
    // many times (batch writes); then step(). Texts are copied.
    void bindOne(PreparedStatement stmt, int index, const SqlValue& v, const QString& sql) {
        bindOne(stmt.stmt_, index, v, sql);
    }
    void bindNull(PreparedStatement stmt, int index);
    void bindInteger(PreparedStatement stmt, int index, qint64 v);
    void bindReal(PreparedStatement stmt, int index, double v);
    void bindText(PreparedStatement stmt, int index, const QString& v) { bindText(stmt.stmt_, index, v); }
    void resetStatement(PreparedStatement stmt);
    // Runs a bound statement to its end; returns rows changed.
    int stepStatement(PreparedStatement stmt, const QString& sql);

private:
    sqlite3_stmt* prepare(const QString& sql);
    int run(sqlite3_stmt* stmt, const SqlParams& params, const QString& sql);
    void bindOne(sqlite3_stmt* stmt, int index, const SqlValue& v, const QString& sql);
    void bindText(sqlite3_stmt* stmt, int index, const QString& v);
    void bindAll(sqlite3_stmt* stmt, const SqlParams& params, const QString& sql);
    void checkParameterCount(sqlite3_stmt* stmt, size_t given, const QString& sql);
    [[noreturn]] void fail(int rc, const QString& sql);
    void step(sqlite3_stmt* stmt, const QString& sql);

    static void updateHook(void* self, int op, const char* dbName, const char* table, long long rowid);
    static void rollbackHook(void* self);

    sqlite3* db_ = nullptr;
    QHash<QString, sqlite3_stmt*> cache_;
    QHash<sqlite3_stmt*, qsizetype> rowsLastTime_;  // of the cached statements read row by row
    QSet<QString> changed_;
    QByteArray lastTable_;
    std::vector<std::vector<char>> textScratch_;  // UTF-8 of bound texts, one buffer per parameter
};

}  // namespace qw
