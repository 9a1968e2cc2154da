#pragma once
// A side index of the folded text of a table's searched columns: an FTS5
// table with the trigram tokenizer, keyed by the table's rowid. The search
// filter uses it to narrow the rows before its exact matcher runs, so a
// three-letter search does not fold every row of a large table.
//
// The index is kept current in two steps. Triggers that use only SQLite's
// own functions note every inserted, changed or deleted row in a small
// table (so a build that knows nothing of the index still keeps the notes
// right); refreshSearchIndex() folds the noted rows before a search reads
// the index.
#include <QString>
#include <QStringList>
#include <optional>

struct sqlite3;

namespace qw {

struct SearchIndexSpec {
    QString table;               // the searched table (our own fixed name)
    QStringList columns;         // column expressions searched as text
    QStringList jsonColumns;     // JSON lists whose scalar values are searched
    QStringList elementColumns;  // JSON lists whose elements are searched whole (as json_each reads them)
    QStringList compactColumns;  // searched with separators removed
    QStringList watchedColumns;  // plain columns whose change makes a row stale

    QString indexTable() const { return QStringLiteral("search_") + table; }
};

// The table of rows to fold again, shared by every index.
inline QString searchIndexNotesTable() { return QStringLiteral("search_index_stale"); }

// The search fold of one text: every code point mapped to one representative
// of everything the contains-patterns of the search treat as the same letter
// (case, accents, the letter groups), so that a pattern match in the text is
// a match of the folded query word in the folded text. As many code points
// as the input.
QString searchFoldText(QStringView text);
QString searchFoldUtf8(const char* text, int bytes);

// The FTS5 query of one search word: any of its spellings (`variants`)
// within the folded columns, or (`compactWord`, when given) the word without
// separators within the folded compact columns. None when some part is too
// short for trigrams: the word is then matched without the index.
std::optional<QString> searchIndexQuery(const QStringList& variants, const std::optional<QString>& compactWord);

// Creates the index, its notes table and triggers when missing; when the
// index had to be made (or its triggers were missing) every row of the
// table is noted for folding. Throws std::runtime_error on a SQLite error.
void ensureSearchIndex(sqlite3* db, const SearchIndexSpec& spec);

// Folds the noted rows of the table into the index (one savepoint); nothing
// when no row is noted. Throws std::runtime_error on a SQLite error.
void refreshSearchIndex(sqlite3* db, const SearchIndexSpec& spec);

}  // namespace qw
