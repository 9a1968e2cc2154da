#pragma once
#include "support/qt_print.h"
// Small SQLite helpers for the search tests: a connection with the search SQL
// functions, statements run with bound parameters, and a time-zone switch.
#include "bind_sql_params.h"
#include "search/search_filter_builder.h"
#include "search/search_sql_functions.h"
#include "support/time_zone_scope.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

namespace qw::test {

class TestDb {
public:
    TestDb() {
        if (sqlite3_open(":memory:", &db_) != SQLITE_OK) throw std::runtime_error("open failed");
        registerSearchSqlFunctions(db_);
    }
    ~TestDb() { sqlite3_close(db_); }
    TestDb(const TestDb&) = delete;
    TestDb& operator=(const TestDb&) = delete;

    sqlite3* handle() const { return db_; }

    void exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::string message = err ? err : "unknown";
            sqlite3_free(err);
            throw std::runtime_error(message);
        }
    }

    // Runs sql with params and returns the first column of every row as text.
    QStringList column(const QString& sql, const std::vector<SqlParam>& params = {}) {
        sqlite3_stmt* stmt = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("prepare: ") + sqlite3_errmsg(db_));
        if (bindSqlParams(stmt, params) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            throw std::runtime_error(std::string("bind: ") + sqlite3_errmsg(db_));
        }
        QStringList out;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            out << (text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt, 0)) : QStringLiteral("<null>"));
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) throw std::runtime_error(std::string("step: ") + sqlite3_errmsg(db_));
        return out;
    }

    // The ids of table rows matching the filter (all rows when there is none).
    QStringList ids(const QString& table, const std::optional<SearchFilter>& filter) {
        QString sql = QStringLiteral("SELECT id FROM ") + table;
        std::vector<SqlParam> params;
        if (filter) {
            sql += QStringLiteral(" WHERE ") + filter->sql;
            params = filter->params;
        }
        sql += QStringLiteral(" ORDER BY id");
        return column(sql, params);
    }

private:
    sqlite3* db_ = nullptr;
};

// Switches the process time zone for one scope and restores it after.
using ScopedTimeZone = ::qw::test::TimeZoneScope;

}  // namespace qw::test
