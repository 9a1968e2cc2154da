#include "search/search_index.h"

#include "search/search_normalizer.h"
#include "search/search_sql_functions.h"

#include <QHash>
#include <sqlite3.h>

#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace qw {

namespace {

constexpr char32_t kCodePoints = 0x110000;

// Code point -> representative, for the code points that are not their own:
// the smallest member of the closure of case pairs and letter groups.
const QHash<char32_t, char32_t>& foldRepresentatives() {
    static const QHash<char32_t, char32_t> map = [] {
        std::vector<char32_t> parent(kCodePoints);
        std::iota(parent.begin(), parent.end(), char32_t(0));
        auto find = [&parent](char32_t c) {
            while (parent[c] != c) {
                parent[c] = parent[parent[c]];
                c = parent[c];
            }
            return c;
        };
        auto unite = [&](char32_t a, char32_t b) {
            if (a >= kCodePoints || b >= kCodePoints) return;
            const char32_t ra = find(a), rb = find(b);
            if (ra < rb)
                parent[rb] = ra;
            else if (rb < ra)
                parent[ra] = rb;
        };
        for (char32_t c = 0; c < kCodePoints; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF) continue;
            unite(c, SearchNormalizer::lower(c));
            unite(c, SearchNormalizer::upper(c));
        }
        const QHash<char32_t, QString>& classes = SearchNormalizer::globClassMap();
        for (auto it = classes.constBegin(); it != classes.constEnd(); ++it)
            for (char32_t m : it.value().toUcs4()) unite(it.key(), m);
        QHash<char32_t, char32_t> out;
        for (char32_t c = 0; c < kCodePoints; ++c)
            if (const char32_t r = find(c); r != c) out.insert(c, r);
        return out;
    }();
    return map;
}

char32_t foldCodePoint(char32_t c) {
    // What no query can hold: surrogates and beyond the last code point.
    if (c >= kCodePoints || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFD;
    const auto& map = foldRepresentatives();
    const auto it = map.constFind(c);
    return it == map.constEnd() ? c : *it;
}

// Folded UTF-8 of stored text appended to `out`; separators left out when asked.
void appendFolded(std::string& out, const unsigned char* p, int bytes, bool dropSeparators) {
    const unsigned char* end = p + bytes;
    while (p < end) {
        const char32_t c = nextStoredCodePoint(p, end);
        if (dropSeparators && isCompactSeparator(c)) continue;
        const char32_t f = foldCodePoint(c);
        if (f < 0x80) {
            out += char(f);
        } else if (f < 0x800) {
            out += char(0xC0 | (f >> 6));
            out += char(0x80 | (f & 0x3F));
        } else if (f < 0x10000) {
            out += char(0xE0 | (f >> 12));
            out += char(0x80 | ((f >> 6) & 0x3F));
            out += char(0x80 | (f & 0x3F));
        } else {
            out += char(0xF0 | (f >> 18));
            out += char(0x80 | ((f >> 12) & 0x3F));
            out += char(0x80 | ((f >> 6) & 0x3F));
            out += char(0x80 | (f & 0x3F));
        }
    }
}

QString ftsPhrase(const QString& folded) {
    QString t = folded;
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

class Db {
public:
    explicit Db(sqlite3* db) : db_(db) {}

    void exec(const QString& sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const std::string message = err ? err : sqlite3_errmsg(db_);
            sqlite3_free(err);
            throw std::runtime_error("search index: " + message);
        }
    }
    sqlite3_stmt* prepare(const QString& sql) {
        sqlite3_stmt* s = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &s, nullptr) != SQLITE_OK) fail();
        return s;
    }
    [[noreturn]] void fail() { throw std::runtime_error(std::string("search index: ") + sqlite3_errmsg(db_)); }
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_;
};

struct Statement {
    sqlite3_stmt* s;
    ~Statement() { sqlite3_finalize(s); }
};

// Runs fn inside a savepoint; any failure undoes all of it and rethrows.
template <class F> void inSavepoint(Db& db, const QString& name, F fn) {
    db.exec(QStringLiteral("SAVEPOINT ") + name);
    try {
        fn();
        db.exec(QStringLiteral("RELEASE ") + name);
    } catch (...) {
        try {
            db.exec(QStringLiteral("ROLLBACK TO ") + name);
            db.exec(QStringLiteral("RELEASE ") + name);
        } catch (...) {}
        throw;
    }
}

QString stalenessNote(const QString& table, const char* row) {
    // No conflict is possible, so no outer ON CONFLICT clause can turn this into a failure.
    return QStringLiteral("INSERT INTO %1 (tbl, rid) SELECT '%2', %3 WHERE NOT EXISTS "
                          "(SELECT 1 FROM %1 WHERE tbl = '%2' AND rid = %3);")
        .arg(searchIndexNotesTable(), table, QLatin1String(row));
}

}  // namespace

QString searchFoldText(QStringView text) {
    const QByteArray utf8 = text.toUtf8();
    return searchFoldUtf8(utf8.constData(), int(utf8.size()));
}

QString searchFoldUtf8(const char* text, int bytes) {
    std::string out;
    out.reserve(size_t(bytes));
    appendFolded(out, reinterpret_cast<const unsigned char*>(text), bytes, false);
    return QString::fromStdString(out);
}

std::optional<QString> searchIndexQuery(const QStringList& variants, const std::optional<QString>& compactWord) {
    if (variants.isEmpty()) return std::nullopt;
    QStringList phrases;
    for (const QString& v : variants) {
        const QString folded = searchFoldText(v);
        if (folded.toUcs4().size() < 3) return std::nullopt;
        phrases << ftsPhrase(folded);
    }
    QString query = QStringLiteral("body : (") + phrases.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    if (compactWord) {
        QString compact;
        for (char32_t c : compactWord->toUcs4())
            if (!isCompactSeparator(c)) compact += QString::fromUcs4(&c, 1);
        compact = searchFoldText(compact);
        if (compact.toUcs4().size() < 3) return std::nullopt;
        query += QStringLiteral(" OR compact : ") + ftsPhrase(compact);
    }
    return query;
}

void ensureSearchIndex(sqlite3* handle, const SearchIndexSpec& spec) {
    Db db(handle);
    const QString index = spec.indexTable();
    const QString notes = searchIndexNotesTable();
    const QStringList triggers = {index + QStringLiteral("_insert"), index + QStringLiteral("_update"),
                                  index + QStringLiteral("_delete")};
    int present = 0;
    {
        Statement s{db.prepare(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name IN (?, ?, ?, ?, ?)"))};
        const QStringList names = QStringList{index, notes} + triggers;
        std::vector<QByteArray> keep;
        for (int i = 0; i < names.size(); ++i) {
            keep.push_back(names[i].toUtf8());
            sqlite3_bind_text(s.s, i + 1, keep.back().constData(), int(keep.back().size()), SQLITE_TRANSIENT);
        }
        if (sqlite3_step(s.s) != SQLITE_ROW) db.fail();
        present = sqlite3_column_int(s.s, 0);
    }
    if (present == 5) return;
    inSavepoint(db, QStringLiteral("qw_search_index"), [&] {
        db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (tbl TEXT NOT NULL, rid INTEGER NOT NULL, "
                               "PRIMARY KEY (tbl, rid)) WITHOUT ROWID")
                    .arg(notes));
        db.exec(QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS %1 USING fts5(body, compact, "
                               "tokenize = 'trigram case_sensitive 1')")
                    .arg(index));
        db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER INSERT ON %2 BEGIN %3 END")
                    .arg(triggers[0], spec.table, stalenessNote(spec.table, "new.rowid")));
        db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER UPDATE OF %2 ON %3 BEGIN %4 %5 END")
                    .arg(triggers[1], spec.watchedColumns.join(QStringLiteral(", ")), spec.table,
                         stalenessNote(spec.table, "old.rowid"), stalenessNote(spec.table, "new.rowid")));
        db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER DELETE ON %2 BEGIN %3 END")
                    .arg(triggers[2], spec.table, stalenessNote(spec.table, "old.rowid")));
        // Whatever was missing, the index may not match the rows: fold them all again.
        db.exec(QStringLiteral("DELETE FROM %1").arg(index));
        db.exec(
            QStringLiteral("INSERT OR IGNORE INTO %1 (tbl, rid) SELECT '%2', rowid FROM %2").arg(notes, spec.table));
    });
}

void refreshSearchIndex(sqlite3* handle, const SearchIndexSpec& spec) {
    Db db(handle);
    const QString index = spec.indexTable();
    const QString notes = searchIndexNotesTable();
    {
        Statement any{db.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE tbl = '%2' LIMIT 1").arg(notes, spec.table))};
        const int rc = sqlite3_step(any.s);
        if (rc == SQLITE_DONE) return;
        if (rc != SQLITE_ROW) db.fail();
    }
    // Every scalar of a JSON list, as text: what json_extract() gives the matcher.
    QStringList selected = spec.columns + spec.compactColumns;
    for (const QString& c : spec.jsonColumns)
        selected << QStringLiteral("(SELECT group_concat(atom, char(10)) FROM json_tree(CASE WHEN json_valid(%1) "
                                   "THEN %1 ELSE '[]' END) WHERE atom IS NOT NULL)")
                        .arg(c);
    for (const QString& c : spec.elementColumns)
        selected << QStringLiteral("(SELECT group_concat(value, char(10)) FROM json_each(CASE WHEN json_valid(%1) "
                                   "THEN %1 ELSE '[]' END))")
                        .arg(c);
    const QString rows = QStringLiteral("SELECT n.rid, t.rowid IS NOT NULL, %1 FROM %2 n LEFT JOIN %3 t ON t.rowid = "
                                        "n.rid WHERE n.tbl = '%3'")
                             .arg(selected.join(QStringLiteral(", ")), notes, spec.table);
    inSavepoint(db, QStringLiteral("qw_search_refresh"), [&] {
        Statement read{db.prepare(rows)};
        Statement drop{db.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(index))};
        Statement add{db.prepare(QStringLiteral("INSERT INTO %1 (rowid, body, compact) VALUES (?, ?, ?)").arg(index))};
        const int plain = int(spec.columns.size());
        const int compact = int(spec.compactColumns.size());
        const int json = int(spec.jsonColumns.size() + spec.elementColumns.size());
        std::string body, compactText;
        int rc;
        while ((rc = sqlite3_step(read.s)) == SQLITE_ROW) {
            const sqlite3_int64 rid = sqlite3_column_int64(read.s, 0);
            sqlite3_bind_int64(drop.s, 1, rid);
            if (sqlite3_step(drop.s) != SQLITE_DONE) db.fail();
            sqlite3_reset(drop.s);
            if (!sqlite3_column_int(read.s, 1)) continue;  // the row is gone
            body.clear();
            compactText.clear();
            auto fold = [&read](std::string& out, int column, bool dropSeparators) {
                const auto* text = sqlite3_column_text(read.s, column);
                if (!text) return;
                appendFolded(out, text, sqlite3_column_bytes(read.s, column), dropSeparators);
                out += '\n';
            };
            for (int i = 0; i < plain; ++i) fold(body, 2 + i, false);
            for (int i = 0; i < json; ++i) fold(body, 2 + plain + compact + i, false);
            for (int i = 0; i < compact; ++i) fold(compactText, 2 + plain + i, true);
            sqlite3_bind_int64(add.s, 1, rid);
            sqlite3_bind_text(add.s, 2, body.data(), int(body.size()), SQLITE_STATIC);
            sqlite3_bind_text(add.s, 3, compactText.data(), int(compactText.size()), SQLITE_STATIC);
            if (sqlite3_step(add.s) != SQLITE_DONE) db.fail();
            sqlite3_reset(add.s);
        }
        if (rc != SQLITE_DONE) db.fail();
        db.exec(QStringLiteral("DELETE FROM %1 WHERE tbl = '%2'").arg(notes, spec.table));
    });
}

}  // namespace qw
