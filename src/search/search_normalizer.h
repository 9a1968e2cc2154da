#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace qw {

// Letter folding for search: case, accents and a few script variants stop
// counting. One list of letter groups drives three derived maps, built on
// first use and never changed afterwards.
class SearchNormalizer {
public:
    // The letter groups; the first letter of each is its head.
    static const QStringList& foldingGroups();
    // Lower-case member -> head (in-memory folding).
    static const QHash<char32_t, char32_t>& letterFoldMap();
    // Ordered replacements for the SQL sort key (non-ASCII keys only).
    static const std::vector<std::pair<char32_t, QString>>& sqlFoldMap();
    // Letter -> GLOB class string of all case and accent variants of its group.
    static const QHash<char32_t, QString>& globClassMap();
    // One-character text -> folded text; every key is non-ASCII.
    static const QHash<QString, QString>& foldingTable();

    // Simple (one code point to one) case mappings.
    static char32_t lower(char32_t c);
    static char32_t upper(char32_t c);
    static QString lowerSimple(const QString& text);
};

// The folded form of a text; as many code points as the input.
QString searchTokens(const QString& text);
// The folded form without separators, with ß, æ and œ spelled out.
QString compactSearchKey(const QString& text);
// The words of a query with edge punctuation removed (case and accents kept).
QStringList splitSearchWords(const QString& text);
// The folded sort key: ASCII lower-cased, then every sqlFoldMap letter replaced.
QString foldedSortKey(const QString& text);
// SQL text expression: the folded sort key of a column expression, through the
// search_fold_key() function (search_sql_functions.h). The expression must
// come from the caller's own fixed column list.
QString foldedLowerColumn(const QString& sqlExpression);

}  // namespace qw
