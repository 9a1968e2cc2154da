#pragma once
// Pieces shared by the list and look-up queries: a select built from
// conditions whose values are all bound, the settings-derived inputs of a
// search, and the translated record prefix.
#include "data/sql_value.h"
#include "search/search_filter_builder.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace qw {

// A list's sort column and direction, from the screen's sort choice.
template <class Column> struct SortOrder {
    Column column;
    bool descending;
};

// One condition: SQL text with "?" placeholders and their values in order.
struct SqlCondition {
    QString sql;
    SqlParams params;
};

SqlParams toSqlParams(const std::vector<SqlParam>& params);
SqlCondition toCondition(const SearchFilter& filter);

// The row limit of a search that wants every match.
inline constexpr qint64 kAllRowsLimit = 1073741824;

// SELECT <columns> FROM <table> WHERE <conditions joined with AND>
// ORDER BY <terms> LIMIT ?. Table, columns and order terms come from our own
// fixed lists; every value is a bound parameter. A limit of kAllRowsLimit or
// more is left out: SQLite sorts a whole result faster without a LIMIT.
struct SelectStatement {
    QString table;
    QString columns = QStringLiteral("*");
    std::vector<SqlCondition> where;
    QStringList orderBy;
    std::optional<qint64> limit;

    void addWhere(QString sql, SqlParams params = {}) { where.push_back({std::move(sql), std::move(params)}); }
    void addWhere(const SearchFilter& filter) { where.push_back(toCondition(filter)); }

    QString sql() const;
    SqlParams params() const;

private:
    bool limited() const { return limit && *limit < kAllRowsLimit; }
};

// What a search takes from the settings and the language, fixed when a list
// is created.
struct SearchSettings {
    // Whether the user's date format starts with the day ("dd/MM/yyyy", the default).
    bool dayFirst = true;
    // Translation lookup for record prefixes, labels and date words; qw::translate when empty.
    std::function<QString(const QString&)> translate;
    // Local "now" for date words such as "today"; the clock when absent.
    std::optional<QDateTime> now;

    QString tr(const QString& key) const;
};

// Whether a date format such as "dd/MM/yyyy" puts the day first.
bool isDayFirstDateFormat(const QString& dateFormat);

// The trimmed translation of a record-prefix key, or none when it is empty or
// the key has no translation.
std::optional<QString> translatedRecordPrefix(const QString& key,
                                              const std::function<QString(const QString&)>& translate = {});

// The search-builder options every list search starts from.
SearchFilterOptions baseSearchOptions(const SearchSettings& settings);

}  // namespace qw
