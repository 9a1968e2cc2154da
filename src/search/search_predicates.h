#pragma once
#include "search/search_filter_builder.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace qw {

// Per-word date predicate over date columns holding UTC ISO-8601 texts.
// Date words become the user's local calendar days, turned into UTC instant
// bounds; typed dates are matched against each stored instant's local day
// (the search_day_glob() SQL function, see search_sql_functions.h).
WordPredicate dateWordPredicate(const QStringList& dateColumns, bool dayFirst);
// Per-word amount predicate: column in [amount, amount + 1).
WordPredicate amountWordPredicate(const QStringList& amountColumns);

inline WordPredicate searchDateMatcher(const QStringList& dateColumns, bool dayFirst) {
    return dateWordPredicate(dateColumns, dayFirst);
}
inline WordPredicate searchAmountMatcher(const QStringList& amountColumns) {
    return amountWordPredicate(amountColumns);
}

// GLOB masks over a local "yyyy-MM-dd" day for a typed, possibly partial date.
QStringList partialDatePatterns(const QString& word, bool dayFirst);
// A word with symbols around a number (€100, 100-): the number, else none.
std::optional<double> amountOfWord(const QString& word);

// UTC text bound for the start of a local calendar day, "yyyy-MM-ddTHH:mm:ss".
QString localDayStartUtcText(const QDate& day);

}  // namespace qw
