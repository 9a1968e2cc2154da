/*
 * Folds text so that searching and sorting treat case, accents and some script variants as one
 * letter. Editing a letter group changes in-memory folding, sort keys and GLOB classes together,
 * since their maps are derived from it. searchTokens() maps one code point to one, while
 * foldedSortKey() may answer one letter with two, so the two results are not interchangeable.
 * compactSearchKey() builds on searchTokens(), and foldedLowerColumn() asks for the sort key from
 * within SQL.
 */
#include "search/search_normalizer.h"

#include <unicode/uchar.h>

namespace qw {

namespace {

QList<char32_t> codePoints(const QString& s) {
    QList<char32_t> out;
    out.reserve(s.size());
    for (char32_t c : s.toUcs4()) out.append(c);
    return out;
}

QString fromCodePoint(char32_t c) { return QString::fromUcs4(&c, 1); }

}  // namespace

char32_t SearchNormalizer::lower(char32_t c) { return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))); }

// The simple mapping cannot lengthen the text, so ß comes back as ß, not as SS.
char32_t SearchNormalizer::upper(char32_t c) { return static_cast<char32_t>(u_toupper(static_cast<UChar32>(c))); }

QString SearchNormalizer::lowerSimple(const QString& text) {
    QList<uint> ucs = text.toUcs4();
    for (uint& c : ucs) c = lower(c);
    // toUcs4() hands out uint and fromUcs4() takes char32_t; the cast relies on both being 32 bits
    // wide.
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs.constData()), ucs.size());
}

// The head must be written in lower case, because letterFoldMap() stores it as it stands. A letter
// belongs in one group: if it stood in two, the later group would win there.
const QStringList& SearchNormalizer::foldingGroups() {
    static const QStringList groups = [] {
        const char* raw[] = {
            "aàáâãäåāăą", "cçćčĉ",      "dđď",   "eèéêëēĕėęě", "gğĝģ", "iìíîïıİīĭį", "kķ",   "lłļľĺ",
            "nñńņň",      "oòóôõöøōŏő", "rŕřŗ",  "sśšşŝș",     "tțťţ", "uùúûüūŭůűų", "yýÿŷ", "zźżž",
            "ßẞ",         "σςΣ",        "αά",    "εέ",         "ηή",   "ιίϊ",        "οό",   "υύϋ",
            "ωώ",         "еёЕЁ",       "اأإآٱ", "ةه",         "يىئ",  "وؤ",         "كک",
        };
        QStringList list;
        for (const char* g : raw) list << QString::fromUtf8(g);
        return list;
    }();
    return groups;
}

const QHash<char32_t, char32_t>& SearchNormalizer::letterFoldMap() {
    static const QHash<char32_t, char32_t> map = [] {
        QHash<char32_t, char32_t> m;
        for (const QString& group : foldingGroups()) {
            const QList<char32_t> members = codePoints(group);
            const char32_t head = members.first();
            // Keys are lower case, so a lookup has to lower its letter first. Ç has no entry: it
            // is lowered to ç, which gives c.
            for (char32_t member : members) m.insert(lower(member), head);
        }
        return m;
    }();
    return map;
}

const std::vector<std::pair<char32_t, QString>>& SearchNormalizer::sqlFoldMap() {
    static const std::vector<std::pair<char32_t, QString>> map = [] {
        std::vector<std::pair<char32_t, QString>> m;
        // Remembers where a key sits in the vector, so that a second assignment changes the value
        // in place and keeps the order of first insertion.
        QHash<char32_t, size_t> position;
        auto assign = [&](char32_t key, const QString& value, bool replace) {
            auto it = position.find(key);
            if (it != position.end()) {
                if (replace) m[*it].second = value;
                return;
            }
            position.insert(key, m.size());
            m.emplace_back(key, value);
        };
        for (const QString& group : foldingGroups()) {
            const QList<char32_t> members = codePoints(group);
            const char32_t head = lower(members.first());
            for (char32_t member : members) {
                for (char32_t form : {member, lower(member), upper(member)}) {
                    if (form > 0x7F && form != head) assign(form, fromCodePoint(head), true);
                }
            }
        }
        // Cyrillic and Greek capitals that the groups do not cover.
        auto capitals = [&](char32_t from, char32_t to) {
            for (char32_t c = from; c <= to; ++c) {
                const char32_t l = lower(c);
                // Existing entries stay, so that the groups win: Ё keeps е instead of becoming ё,
                // while Й, which is in no group, gets й.
                if (l != c) assign(c, fromCodePoint(l), false);
            }
        };
        capitals(0x0400, 0x042F);
        capitals(0x0391, 0x03A9);
        // These have to come after the groups and replace their result: the ß group has just
        // mapped ẞ to ß, and both must end as ss.
        assign(U'ß', QStringLiteral("ss"), true);
        assign(U'ẞ', QStringLiteral("ss"), true);
        assign(U'æ', QStringLiteral("ae"), true);
        assign(U'Æ', QStringLiteral("ae"), true);
        assign(U'œ', QStringLiteral("oe"), true);
        assign(U'Œ', QStringLiteral("oe"), true);
        return m;
    }();
    return map;
}

const QHash<char32_t, QString>& SearchNormalizer::globClassMap() {
    static const QHash<char32_t, QString> map = [] {
        QHash<char32_t, QString> m;
        for (const QString& group : foldingGroups()) {
            QList<char32_t> cls;
            for (char32_t member : codePoints(group)) {
                for (char32_t form : {lower(member), upper(member)}) {
                    // Different members can share a form, as σ and ς share Σ, and it is entered
                    // once. The group "kķ" gives kKķĶ, without brackets.
                    if (!cls.contains(form)) cls.append(form);
                }
            }
            const QString text = QString::fromUcs4(cls.constData(), cls.size());
            // K and ķ thus find the same text. A letter outside the groups, such as b, has no
            // entry.
            for (char32_t c : cls) m.insert(c, text);
        }
        return m;
    }();
    return map;
}

const QHash<QString, QString>& SearchNormalizer::foldingTable() {
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        for (const auto& [key, value] : sqlFoldMap()) t.insert(fromCodePoint(key), value);
        return t;
    }();
    return table;
}

QString searchTokens(const QString& text) {
    const auto& fold = SearchNormalizer::letterFoldMap();
    QList<uint> ucs = text.toUcs4();
    for (uint& c : ucs) {
        const char32_t l = SearchNormalizer::lower(c);
        // A letter without a group keeps its lower-case form. Ş becomes ş and then s.
        c = fold.value(l, l);
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs.constData()), ucs.size());
}

QString compactSearchKey(const QString& text) {
    QString folded = searchTokens(text);
    QString out;
    out.reserve(folded.size());
    // Walking UTF-16 units is enough: the characters compared here fit in one unit, and surrogate
    // halves pass through the default case. "AB-12/Straße" gives ab12strasse.
    for (QChar c : folded) {
        switch (c.unicode()) {
        case u'-':
        case u'_':
        case u'.':
        case u'/':
        case u'\\':
        case u' ': break;
        case u'ß': out += QStringLiteral("ss"); break;
        case u'æ': out += QStringLiteral("ae"); break;
        case u'œ': out += QStringLiteral("oe"); break;
        default: out += c;
        }
    }
    return out;
}

namespace {

bool isEdgePunctuation(QChar c) {
    static const QString set = QString::fromUtf8(",;:!?\"'()[]{}<>«»„“”‘’.…");
    return set.contains(c);
}

}  // namespace

QStringList splitSearchWords(const QString& text) {
    QStringList raw;
    QString current;
    for (QChar c : text) {
        if (c.isSpace()) {
            if (!current.isEmpty()) raw << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // No space follows the last word, so it is still waiting here when the loop ends.
    if (!current.isEmpty()) raw << current;
    QStringList words;
    for (const QString& w : raw) {
        // Trims inwards from both ends and leaves inner punctuation alone: "(3.5)," becomes 3.5. A
        // word of nothing but edge punctuation shrinks to nothing and is dropped.
        qsizetype start = 0, end = w.size();
        while (start < end && isEdgePunctuation(w[start])) ++start;
        while (end > start && isEdgePunctuation(w[end - 1])) --end;
        if (end > start) words << w.mid(start, end - start);
    }
    // If trimming dropped every word, the untrimmed ones are returned, so a query of "..." still
    // has a word. A blank query gives an empty list.
    return words.isEmpty() ? raw : words;
}

QString foldedSortKey(const QString& text) {
    static const QHash<char32_t, QString> map = [] {
        QHash<char32_t, QString> m;
        for (const auto& [key, value] : SearchNormalizer::sqlFoldMap()) m.insert(key, value);
        return m;
    }();
    QString out;
    out.reserve(text.size());
    for (char32_t c : text.toUcs4()) {
        if (c >= U'A' && c <= U'Z') {
            out += QChar(char16_t(c + 32));
        } else if (const auto it = map.constFind(c); it != map.constEnd()) {
            // The replacement goes straight to the output and is not looked up again: "Æß" gives
            // aess.
            out += *it;
        } else {
            out += QString::fromUcs4(&c, 1);
        }
    }
    return out;
}

// The statement works only on a connection where registerSearchSqlFunctions() has run.
QString foldedLowerColumn(const QString& sqlExpression) {
    // One function call: 265 nested replace() calls overflow SQLite's parser stack.
    return QStringLiteral("search_fold_key(") + sqlExpression + QLatin1Char(')');
}

}  // namespace qw
