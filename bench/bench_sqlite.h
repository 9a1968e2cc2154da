#pragma once
// What the list benchmarks share around their plain SQLite side: a database in a
// temporary folder filled in one transaction, test rows' times, the written file
// opened again read-only, a statement stepped for its ids only, and SQLite's plan
// printed for a statement.
#include "data/app_database.h"
#include "data/sql_value.h"
#include "search/search_sql_functions.h"

#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

namespace qw::bench {

// The program's database in a folder of its own, gone with it.
struct TempDatabase {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db = std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path()});

    // Runs `fill` on the worker in one transaction (a row at a time would commit each).
    template <class F> void fill(F fill) {
        db->runBlocking([&](SqlConnection& c) {
            c.executeScript(QStringLiteral("BEGIN"));
            fill(c);
            c.executeScript(QStringLiteral("COMMIT"));
            return 0;
        });
    }
};

// A time within three years from 2022, as the tables store it.
inline QString randomIso(std::mt19937& rng) {
    const qint64 secs = 1640995200LL + qint64(rng() % (3LL * 365 * 86400));
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz000Z"));
}

// The written database again, read-only, for the bare queries.
inline sqlite3* openReadOnly(const QTemporaryDir& dir) {
    sqlite3* raw = nullptr;
    const QString file = dir.path() + QLatin1Char('/') + AppDatabase::fileName();
    if (sqlite3_open_v2(file.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the benchmark database");
    registerSearchSqlFunctions(raw);
    return raw;
}

// Binds `params` and steps the statement, reading only its first column (the ids).
inline QStringList bareIds(sqlite3* db, sqlite3_stmt* st, const SqlParams& params) {
    sqlite3_reset(st);
    for (size_t i = 0; i < params.size(); ++i) {
        const SqlValue& v = params[i];
        const int n = int(i) + 1;
        if (v.isNull())
            sqlite3_bind_null(st, n);
        else if (v.isInteger())
            sqlite3_bind_int64(st, n, v.integer());
        else if (v.isReal())
            sqlite3_bind_double(st, n, v.real());
        else
            sqlite3_bind_text16(st, n, v.text().utf16(), int(v.text().size() * 2), SQLITE_TRANSIENT);
    }
    QStringList ids;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        ids << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    return ids;
}

// The statement and SQLite's plan for it on stderr, under `label`.
inline void printQueryPlan(sqlite3* db, const std::string& label, const QByteArray& sql) {
    const QByteArray explain = "EXPLAIN QUERY PLAN " + sql;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, explain.constData(), int(explain.size()), &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    std::fprintf(stderr, "%s\n%s\n", label.c_str(), sql.constData());
    while (sqlite3_step(st) == SQLITE_ROW)
        std::fprintf(stderr, "  %s\n", reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    sqlite3_finalize(st);
}

}  // namespace qw::bench
