/*
 * Runs SQL text on one SQLite connection and hands result rows back as lists of QVariant. The
 * connection must be opened before anything else is called. Statements with parameters go through
 * one prepare, bind and step loop, and a query is that loop with its rows collected. Transactions
 * are scoped objects that end on their own, by commit or rollback, when the scope is left. A
 * failing statement surfaces as a std::runtime_error carrying SQLite's message.
 */
#include "dev_sqlite.h"

#include <exception>
#include <sqlite3.h>
#include <stdexcept>

namespace qw::dev {

DevDb::~DevDb() {
    // SQLite can hand out a handle even when opening fails, so a failed open is cleaned up here
    // too.
    if (db_) sqlite3_close(db_);
}

void DevDb::open(const QString& path) {
    if (sqlite3_open(path.toUtf8().constData(), &db_) != SQLITE_OK)
        throw std::runtime_error("cannot open " + path.toStdString());
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
}

void DevDb::exec(const QString& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "sqlite error";
        // The message is SQLite's own allocation, so it is copied into msg first and then released
        // before the throw.
        sqlite3_free(err);
        throw std::runtime_error(msg);
    }
}

void DevDb::run(const QString& sql, const std::vector<QVariant>& params, const std::function<void(const Row&)>& row) {
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db_));
    // Finalizes the statement on every way out, including a throw from the row callback.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, sqlite3_finalize);
    for (size_t i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        // SQLite counts parameters from 1, the vector from 0.
        const int idx = int(i) + 1;
        if (v.isNull()) {
            sqlite3_bind_null(st, idx);
        } else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::Bool) {
            sqlite3_bind_int64(st, idx, v.toLongLong());
        } else if (v.typeId() == QMetaType::Double) {
            sqlite3_bind_double(st, idx, v.toDouble());
        } else if (v.typeId() == QMetaType::QByteArray) {
            const QByteArray b = v.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes; b is gone by the time the statement is
            // stepped.
            sqlite3_bind_blob(st, idx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        } else {
            const QByteArray s = v.toString().toUtf8();
            sqlite3_bind_text(st, idx, s.constData(), int(s.size()), SQLITE_TRANSIENT);
        }
    }
    for (;;) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db_));
        // Stepping goes on without a callback, so the statement still runs to its end.
        if (!row) continue;
        Row r;
        const int n = sqlite3_column_count(st);
        r.reserve(size_t(n));
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_NULL: r.emplace_back(); break;
            case SQLITE_INTEGER: r.emplace_back(qint64(sqlite3_column_int64(st, c))); break;
            case SQLITE_FLOAT: r.emplace_back(sqlite3_column_double(st, c)); break;
            case SQLITE_BLOB:
                r.emplace_back(
                    QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c)));
                break;
            default:
                r.emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                                 sqlite3_column_bytes(st, c)));
            }
        }
        row(r);
    }
}

std::vector<DevDb::Row> DevDb::query(const QString& sql, const std::vector<QVariant>& params) {
    std::vector<Row> out;
    run(sql, params, [&](const Row& r) { out.push_back(r); });
    return out;
}

int DevDb::changes() const { return sqlite3_changes(db_); }

// Inside another transaction it joins that one: the outer one commits or undoes both.
DevDb::Tx::Tx(DevDb& db) : db_(db), done_(!sqlite3_get_autocommit(db.db_)), exceptions_(std::uncaught_exceptions()) {
    if (!done_) db_.exec("BEGIN");
}

DevDb::Tx::~Tx() {
    if (done_) return;
    try {
        // Comparing with the count taken at construction detects an exception thrown within this
        // scope. A transaction begun while another exception is already unwinding therefore still
        // commits.
        db_.exec(std::uncaught_exceptions() > exceptions_ ? "ROLLBACK" : "COMMIT");
    } catch (...) {}
}

void DevDb::Tx::commit() {
    if (done_) return;
    done_ = true;
    db_.exec("COMMIT");
}

}  // namespace qw::dev
