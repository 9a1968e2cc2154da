#pragma once
#include "search/sql_param.h"

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace qw {

// One SQL predicate and the values of its "?" placeholders, in text order.
struct SearchFilter {
    QString sql;
    std::vector<SqlParam> params;

    // The constant false: a word rule that does not apply, so it never widens an OR.
    static SearchFilter constantFalse() { return {QStringLiteral("0"), {}}; }
    bool isConstantFalse() const { return sql == QLatin1String("0"); }
};

// Joins predicates with AND / OR (each operand parenthesised, params in order).
SearchFilter andFilters(const std::vector<SearchFilter>& parts);
SearchFilter orFilters(const std::vector<SearchFilter>& parts);

// A JSON list column searched element by element: the qualified column
// ("jobs.used_items") and the element keys to test; no keys = the elements are texts.
struct JsonListColumn {
    QString column;
    QStringList keys;
};
using SearchJsonColumn = JsonListColumn;

// A per-word predicate (dates, amounts, translated labels).
using WordPredicate = std::function<SearchFilter(const QString& word)>;

struct SearchFilterOptions {
    std::optional<QString> recordPrefix;        // translated record prefix, or none
    std::optional<QString> recordNumberColumn;  // integer record number column
    QStringList compactColumns;                 // plates, VINs, codes
    std::vector<JsonListColumn> jsonListColumns;
    QStringList phoneListColumns;  // JSON lists of phone entries
    QStringList phoneColumns;
    std::vector<WordPredicate> extraPredicates;
    // For the extra predicate at the same place, a SELECT of rowids holding
    // every row it takes, read through a lookup index; none when left out.
    // With the index match, they let a word's rows be sought instead of
    // walking every row.
    std::vector<WordPredicate> extraCandidates;
    // Local "now" for date words; the current time when absent.
    std::optional<QDateTime> now;
    // Translation lookup for the date words ("search_dates.today" ...); English only when absent.
    std::function<QString(const QString& key)> translate;
    // The table's search index (search_index.h) and the searched table's rowid
    // expression: each word's text matches are first narrowed to the rows whose
    // folded text holds the word. Only for callers that refresh the index in
    // the same database job, right before the statement runs.
    std::optional<QString> indexTable;
    QString indexedRowid;
    // The index also holds the elements of the keyless JSON lists and the
    // entries of the phone lists, so their word matches are narrowed by it too.
    bool listsIndexed = false;
};

// The search condition of one table, or none when the text gives nothing to
// filter by. All column names must come from the caller's fixed lists; every
// piece of the user's text reaches SQL as a bound parameter.
std::optional<SearchFilter> buildSearchFilter(const QStringList& columns, const std::optional<QString>& text,
                                              const SearchFilterOptions& options = {});

// --- pieces of the grammar, also used outside the filter ---

std::optional<QString> phoneDigitsOfQuery(const QString& text);
QString trimPhoneTrunkPrefix(const QString& digits);
std::optional<qint64> hashRecordNumber(const std::optional<QString>& text);
std::optional<qint64> prefixedRecordNumber(const QString& text, const std::optional<QString>& prefix);
// The local calendar range [start, end) of a date word, or none.
std::optional<std::pair<QDate, QDate>> dateTokenRange(const QString& text, const QDateTime& now,
                                                      const std::function<QString(const QString&)>& translate = {});
// A date word as one token: kDateRangeMark, start, kDateRangeMark, end (ISO dates).
QString dateRangeMarker(const QDate& start, const QDate& end);
extern const QString kDateRangeMark;
QString globPatternOf(const QString& word);
QStringList wordVariants(const QString& word);
QStringList wordGlobPatterns(const QString& word);
QStringList mergeAmountWords(const QStringList& words);
QString sqlQuote(const QString& text);
QString stripSeparatorsSql(const QString& columnExpression);
// column IS NOT '' with the empty text bound.
SearchFilter isNotEmptyText(const QString& column);
// A word predicate: column IN (the word's matched titles), else the constant false.
// Used for quick job titles and task templates.
WordPredicate titleInPredicate(const QString& column, const QMap<QString, QStringList>& matches);
// The rows of titleInPredicate's titles as a SELECT of rowids, read through an
// index on (column) WHERE deleted_at IS NULL: only for searches of live rows.
WordPredicate liveTitleRowids(const QString& table, const QString& column, const QMap<QString, QStringList>& matches);

}  // namespace qw
