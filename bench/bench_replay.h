#pragma once
// A bare SQLite baseline for a whole load: the statements the program's connection runs
// while it loads are taken down with their bound values, then run again through a bare
// read-only connection, every row stepped and every column read. What is left between the
// two is the program's own work on the rows.
#include "data/app_database.h"
#include "data/sql_connection.h"

#include <QByteArray>
#include <QList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <stdexcept>

namespace qw::bench {

class StatementRecorder {
public:
    explicit StatementRecorder(AppDatabase& db) : db_(db) {
        db_.runBlocking([this](SqlConnection& c) {
            sqlite3_trace_v2(c.handle(), SQLITE_TRACE_STMT, &StatementRecorder::onStatement, this);
            return 0;
        });
    }
    ~StatementRecorder() {
        db_.runBlocking([](SqlConnection& c) {
            sqlite3_trace_v2(c.handle(), 0, nullptr, nullptr);
            return 0;
        });
    }
    StatementRecorder(const StatementRecorder&) = delete;
    StatementRecorder& operator=(const StatementRecorder&) = delete;

    // Taken on the worker; read once the load has been awaited.
    QList<QByteArray> statements;

private:
    static int onStatement(unsigned, void* self, void* stmt, void* sql) {
        // Statements of a trigger come as "-- ..." comments: they belong to a write.
        if (static_cast<const char*>(sql)[0] == '-' || !sqlite3_stmt_readonly(static_cast<sqlite3_stmt*>(stmt)))
            return 0;
        char* expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt));
        if (expanded) static_cast<StatementRecorder*>(self)->statements.append(QByteArray(expanded));
        sqlite3_free(expanded);
        return 0;
    }
    AppDatabase& db_;
};

// The statements run again through `raw`; the time in ms. Statements on this connection's
// own temporary tables do not prepare there and are left out (counted in `skipped`).
inline double replayMs(sqlite3* raw, const QList<QByteArray>& statements, int* skipped = nullptr) {
    int left = 0;
    volatile qint64 sink = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const QByteArray& sql : statements) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(raw, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK || !st) {
            sqlite3_finalize(st);
            ++left;
            continue;
        }
        const int columns = sqlite3_column_count(st);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            for (int i = 0; i < columns; ++i) {
                if (sqlite3_column_type(st, i) == SQLITE_TEXT)
                    sink = sink + sqlite3_column_bytes(st, i);
                else
                    sink = sink + sqlite3_column_int64(st, i);
            }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(raw));
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (skipped) *skipped = left;
    return ms;
}

// The account's file opened again read-only for the replay.
inline sqlite3* openBare(const QTemporaryDir& dir) {
    sqlite3* raw = nullptr;
    const QByteArray file = (dir.path() + QLatin1Char('/') + AppDatabase::fileName()).toUtf8();
    if (sqlite3_open_v2(file.constData(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the benchmark database");
    return raw;
}

// Times `load` over the benchmark's iterations and sets its counters next to the bare replay
// of one load's statements (mean of three replays, after the loop): each_ms, bare_ms, to_bare.
template <class Load>
void timeAgainstBare(benchmark::State& state, AppDatabase& db, const QTemporaryDir& dir, Load load) {
    QList<QByteArray> statements;
    {
        StatementRecorder recorder(db);
        load();
        statements = recorder.statements;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) load();
    const double eachMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                          double(state.iterations());
    sqlite3* raw = openBare(dir);
    int skipped = 0;
    double bareMs = 0;
    constexpr int kReplays = 3;
    for (int i = 0; i < kReplays; ++i) bareMs += replayMs(raw, statements, &skipped) / kReplays;
    sqlite3_close(raw);
    state.counters["each_ms"] = eachMs;
    state.counters["bare_ms"] = bareMs;
    state.counters["to_bare"] = eachMs / bareMs;
    state.counters["bare_statements"] = double(statements.size() - skipped);
    state.counters["bare_skipped"] = double(skipped);
}

}  // namespace qw::bench
