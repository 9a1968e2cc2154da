#include "search/search_filter_builder.h"

#include "core/timestamps.h"
#include "search/search_index.h"
#include "search/search_normalizer.h"

#include <QRegularExpression>

namespace qw {

const QString kDateRangeMark = QStringLiteral("\x01tarih\x01");

namespace {

bool isTurkishAwareLetter(QChar c) {
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')) return true;
    static const QString extra = QString::fromUtf8("çğıöşüÇĞİÖŞÜ");
    return extra.contains(c);
}

bool hasTurkishAwareLetter(const QString& s) {
    for (QChar c : s)
        if (isTurkishAwareLetter(c)) return true;
    return false;
}

QString placeholders(qsizetype n) {
    QStringList q;
    for (qsizetype i = 0; i < n; ++i) q << QStringLiteral("?");
    return q.join(QStringLiteral(", "));
}

// Balanced nesting keeps the expression shallow for long queries (SQLite
// refuses trees deeper than 1000).
SearchFilter joinRange(const std::vector<SearchFilter>& parts, size_t from, size_t to, const QString& op) {
    if (to - from == 1) return parts[from];
    const size_t mid = from + (to - from) / 2;
    const SearchFilter left = joinRange(parts, from, mid, op);
    const SearchFilter right = joinRange(parts, mid, to, op);
    SearchFilter out;
    out.sql = QLatin1Char('(') + left.sql + QLatin1Char(')') + op + QLatin1Char('(') + right.sql + QLatin1Char(')');
    out.params = left.params;
    out.params.insert(out.params.end(), right.params.begin(), right.params.end());
    return out;
}

SearchFilter joinFilters(const std::vector<SearchFilter>& parts, const QString& op) {
    if (parts.empty()) return SearchFilter::constantFalse();
    return joinRange(parts, 0, parts.size(), op);
}

// A word this long (pasted text) is matched literally, as typed, instead of
// through a pattern that would be hundreds of kilobytes.
constexpr qsizetype kMaxGlobPatternBytes = 40000;
// More words than this add nothing a person would type.
constexpr qsizetype kMaxWords = 64;

// Same result as "expr GLOB pattern" for the builder's contains-patterns,
// through search_contains() (search_sql_functions.h), which is several
// times faster than SQLite's GLOB on bracket classes.
SearchFilter textMatch(const QString& expr, const QString& pattern, const QString& literal) {
    if (pattern.toUtf8().size() <= kMaxGlobPatternBytes)
        return {QStringLiteral("search_contains(?, ") + expr + QLatin1Char(')'), {pattern}};
    return {QStringLiteral("instr(") + expr + QStringLiteral(", ?) > 0"), {literal}};
}

QString foldTurkishI(const QString& s) {
    QString t = s;
    t.replace(QChar(0x0130), u'i').replace(u'I', u'i').replace(QChar(0x0131), u'i');
    return SearchNormalizer::lowerSimple(t);
}

// One phone entry of a JSON phone list: the "phone" of an object, or a plain text.
const QString kPhoneEntry = QStringLiteral("(CASE WHEN type = 'object' THEN json_extract(value, '$.phone') "
                                           "WHEN type = 'text' THEN value ELSE '' END)");

QString jsonEachOf(const QString& column) {
    return QStringLiteral("json_each(CASE WHEN json_valid(%1) THEN %1 ELSE '[]' END)").arg(column);
}

}  // namespace

SearchFilter andFilters(const std::vector<SearchFilter>& parts) { return joinFilters(parts, QStringLiteral(" AND ")); }

SearchFilter orFilters(const std::vector<SearchFilter>& parts) { return joinFilters(parts, QStringLiteral(" OR ")); }

QString sqlQuote(const QString& text) {
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

QString stripSeparatorsSql(const QString& columnExpression) {
    QString e = columnExpression;
    for (const char* ch : {"-", " ", ".", "/", "_"})
        e = QStringLiteral("replace(%1, '%2', '')").arg(e, QLatin1String(ch));
    return e;
}

SearchFilter isNotEmptyText(const QString& column) {
    return {column + QStringLiteral(" IS NOT ?"), {QString(QLatin1String(""))}};
}

WordPredicate titleInPredicate(const QString& column, const QMap<QString, QStringList>& matches) {
    return [column, matches](const QString& word) {
        const QStringList titles = matches.value(word);
        if (titles.isEmpty()) return SearchFilter::constantFalse();
        SearchFilter f{column + QStringLiteral(" IN (") + placeholders(titles.size()) + QLatin1Char(')'), {}};
        for (const QString& t : titles) f.params.emplace_back(t);
        return f;
    };
}

WordPredicate liveTitleRowids(const QString& table, const QString& column, const QMap<QString, QStringList>& matches) {
    const WordPredicate in = titleInPredicate(column, matches);
    return [table, in](const QString& word) {
        SearchFilter f = in(word);
        if (f.isConstantFalse()) return f;
        f.sql = QStringLiteral("SELECT rowid FROM ") + table + QStringLiteral(" WHERE deleted_at IS NULL AND ") + f.sql;
        return f;
    };
}

std::optional<QString> phoneDigitsOfQuery(const QString& text) {
    if (hasTurkishAwareLetter(text)) return std::nullopt;
    QString digits;
    qsizetype nonSpace = 0;
    for (QChar c : text) {
        if (c != u' ') ++nonSpace;
        if (c >= u'0' && c <= u'9') digits += c;
    }
    if (digits.size() < 7) return std::nullopt;
    if (double(digits.size()) < 0.7 * double(nonSpace)) return std::nullopt;
    return digits;
}

QString trimPhoneTrunkPrefix(const QString& digits) {
    if (digits.size() >= 10 && digits.startsWith(QLatin1String("00"))) return digits.mid(2);
    if (digits.size() >= 8 && digits.startsWith(QLatin1Char('0'))) return digits.mid(1);
    return digits;
}

std::optional<qint64> hashRecordNumber(const std::optional<QString>& text) {
    static const QRegularExpression re(QStringLiteral("^\\s*#\\s*([0-9]{1,9})\\s*$"));
    const auto m = re.match(text.value_or(QString()));
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1).toLongLong();
}

std::optional<qint64> prefixedRecordNumber(const QString& text, const std::optional<QString>& prefix) {
    const QString q = foldTurkishI(prefix.value_or(QString()).trimmed());
    if (q.isEmpty() || q == QLatin1String("#")) return std::nullopt;
    QString s = text.trimmed();
    if (s.startsWith(QLatin1Char('#'))) {
        s.remove(0, 1);
        while (!s.isEmpty() && s[0].isSpace()) s.remove(0, 1);
    }
    if (s.size() <= q.size() || foldTurkishI(s.left(q.size())) != q) return std::nullopt;
    static const QRegularExpression re(QStringLiteral("^\\s*([0-9]{1,9})$"));
    const auto m = re.match(s.mid(q.size()));
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1).toLongLong();
}

std::optional<std::pair<QDate, QDate>> dateTokenRange(const QString& text, const QDateTime& now,
                                                      const std::function<QString(const QString&)>& translate) {
    const QString q = searchTokens(text.trimmed());
    if (q.isEmpty()) return std::nullopt;
    const QDate today = now.toLocalTime().date();
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    const QDate firstOfMonth(today.year(), today.month(), 1);
    struct Word {
        const char* key;
        const char* english;
        QDate start, end;
    };
    const Word words[] = {
        {"today", "today", today, today.addDays(1)},
        {"yesterday", "yesterday", today.addDays(-1), today},
        {"this_week", "this week", monday, monday.addDays(7)},
        {"last_week", "last week", monday.addDays(-7), monday},
        {"next_week", "next week", monday.addDays(7), monday.addDays(14)},
        {"this_month", "this month", firstOfMonth, firstOfMonth.addMonths(1)},
        {"last_month", "last month", firstOfMonth.addMonths(-1), firstOfMonth},
    };
    for (const Word& w : words) {
        if (translate) {
            const QString label = searchTokens(translate(QStringLiteral("search_dates.") + QLatin1String(w.key)));
            if (!label.isEmpty() && label == q) return std::make_pair(w.start, w.end);
        }
        if (searchTokens(QLatin1String(w.english)) == q) return std::make_pair(w.start, w.end);
    }
    return std::nullopt;
}

QString dateRangeMarker(const QDate& start, const QDate& end) {
    return kDateRangeMark + start.toString(Qt::ISODate) + kDateRangeMark + end.toString(Qt::ISODate);
}

QString globPatternOf(const QString& word) {
    const auto& classes = SearchNormalizer::globClassMap();
    QString out = QStringLiteral("*");
    for (char32_t c : word.toUcs4()) {
        const char32_t l = SearchNormalizer::lower(c);
        const char32_t u = SearchNormalizer::upper(c);
        const auto it = classes.constFind(l);
        if (it != classes.constEnd()) {
            out += QLatin1Char('[') + *it + QLatin1Char(']');
        } else if (l == u) {
            const QString ch = QString::fromUcs4(&c, 1);
            if (c == U'*' || c == U'?' || c == U'[')
                out += QLatin1Char('[') + ch + QLatin1Char(']');
            else
                out += ch;
        } else {
            out += QLatin1Char('[') + QString::fromUcs4(&l, 1) + QString::fromUcs4(&u, 1) + QLatin1Char(']');
        }
    }
    out += QLatin1Char('*');
    return out;
}

QStringList wordVariants(const QString& word) {
    QStringList collected{word};
    const std::pair<QString, QString> pairs[] = {
        {QStringLiteral("ss"), QString::fromUtf8("ß")},
        {QStringLiteral("ae"), QString::fromUtf8("æ")},
        {QStringLiteral("oe"), QString::fromUtf8("œ")},
    };
    for (const auto& [a, b] : pairs) {
        const QStringList snapshot = collected;
        for (const QString& w : snapshot) {
            const QString l = SearchNormalizer::lowerSimple(w);
            if (l.contains(a)) {
                const QString v = QString(l).replace(a, b);
                if (!collected.contains(v)) collected << v;
            }
            if (l.contains(b)) {
                const QString v = QString(l).replace(b, a);
                if (!collected.contains(v)) collected << v;
            }
        }
    }
    return collected;
}

QStringList wordGlobPatterns(const QString& word) {
    // SQLite reads GLOB operands as C strings: a NUL would cut the pattern
    // short and widen it. Such a word can match no stored text.
    if (word.contains(QChar(0))) return {};
    QStringList patterns;
    for (const QString& v : wordVariants(word)) {
        const QString p = globPatternOf(v);
        if (!patterns.contains(p)) patterns << p;
    }
    return patterns;
}

QStringList mergeAmountWords(const QStringList& words) {
    if (words.size() != 2) return words;
    static const QRegularExpression symbols(QString::fromUtf8("^[^0-9a-zA-ZçğıöşüÇĞİÖŞÜ]+$"));
    static const QRegularExpression number(QStringLiteral("^[0-9.,]+$"));
    const QString& a = words[0];
    const QString& b = words[1];
    if ((symbols.match(a).hasMatch() && number.match(b).hasMatch()) ||
        (number.match(a).hasMatch() && symbols.match(b).hasMatch()))
        return {a + b};
    return words;
}

namespace {

// The index pre-test of a word whose text alternatives are `textAlternatives`
// (column, JSON list and compact matches): the word's rows are read off the
// index, and the exact matcher runs on those only. Every row the matcher would
// take holds the folded word in its folded text, so the set stays the same.
struct IndexedText {
    SearchFilter filter;
    QString query;  // the index's MATCH text
};

std::optional<IndexedText> indexedText(const QString& word, const std::optional<QString>& compactWord,
                                       const std::vector<SearchFilter>& textAlternatives,
                                       const SearchFilterOptions& o) {
    if (!o.indexTable || textAlternatives.empty()) return std::nullopt;
    if (!o.listsIndexed)
        for (const JsonListColumn& list : o.jsonListColumns)
            if (list.keys.isEmpty()) return std::nullopt;  // whole elements are JSON text, not indexed as such
    const auto query = searchIndexQuery(wordVariants(word), compactWord);
    if (!query) return std::nullopt;
    const SearchFilter pre{o.indexedRowid + QStringLiteral(" IN (SELECT rowid FROM ") + *o.indexTable +
                               QStringLiteral(" WHERE ") + *o.indexTable + QStringLiteral(" MATCH ?)"),
                           {*query}};
    return IndexedText{andFilters({pre, orFilters(textAlternatives)}), *query};
}

// A word's predicate; `indexQuery` is set when every row it takes is among
// that index match (nothing but indexed text can match the word).
struct WordFilter {
    SearchFilter filter;
    std::optional<QString> indexQuery;
};

std::optional<WordFilter> wordPredicate(const QString& word, const QStringList& columns, const SearchFilterOptions& o) {
    // Matches in the stored text (columns, JSON lists), in phone lists, and in
    // the compact columns; then the caller's extra predicates.
    std::vector<SearchFilter> text, phones, compact;
    // The date-range word holds control characters no stored text has, so only
    // the extra predicates can match it; skipping the column tests saves a scan.
    const bool dateRange = word.startsWith(kDateRangeMark);
    const QStringList patterns = dateRange ? QStringList() : wordGlobPatterns(word);
    for (const QString& p : patterns) {
        if (columns.isEmpty()) break;
        // One call tests every column: the pattern is read once per row.
        if (p.toUtf8().size() <= kMaxGlobPatternBytes) {
            text.push_back(
                {QStringLiteral("search_contains(?, ") + columns.join(QStringLiteral(", ")) + QLatin1Char(')'), {p}});
        } else {
            for (const QString& column : columns) text.push_back(textMatch(column, p, word));
        }
    }

    for (const JsonListColumn& list : o.jsonListColumns) {
        for (const QString& p : patterns) {
            std::vector<SearchFilter> conds;
            if (list.keys.isEmpty()) {
                conds.push_back(textMatch(QStringLiteral("value"), p, word));
            } else {
                for (const QString& key : list.keys) {
                    // Keys come from the caller's fixed list, never from the user.
                    conds.push_back(textMatch(
                        QStringLiteral("json_extract(value, %1)").arg(sqlQuote(QStringLiteral("$.") + key)), p, word));
                }
            }
            const SearchFilter cond = orFilters(conds);
            SearchFilter exists{
                QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE %2)").arg(jsonEachOf(list.column), cond.sql),
                cond.params};
            // Cheap pre-test on the raw text: without a backslash nothing in it
            // is escaped, so an element can only match when the raw text does.
            // Saves the JSON parse on almost every row.
            if (p.toUtf8().size() <= kMaxGlobPatternBytes) {
                SearchFilter pre{QStringLiteral("instr(%1, '\\') > 0 OR search_contains(?, %1)").arg(list.column), {p}};
                exists = andFilters({pre, exists});
            }
            text.push_back(exists);
        }
    }

    for (const QString& column : o.phoneListColumns) {
        for (const QString& p : patterns) {
            const SearchFilter cond = textMatch(kPhoneEntry, p, word);
            phones.push_back({QStringLiteral("(%1 IS NOT NULL AND EXISTS (SELECT 1 FROM %2 WHERE %3))")
                                  .arg(column, jsonEachOf(column), cond.sql),
                              cond.params});
        }
    }

    QString stripped = word;
    for (QChar c : {QChar(u'-'), QChar(u'.'), QChar(u'/'), QChar(u'_'), QChar(u' ')}) stripped.remove(c);
    if (!dateRange && stripped.size() >= 3 && !stripped.contains(QChar(0))) {
        const QString p = globPatternOf(stripped);
        if (!o.compactColumns.isEmpty() && p.toUtf8().size() <= kMaxGlobPatternBytes) {
            compact.push_back({QStringLiteral("search_contains_compact(?, ") +
                                   o.compactColumns.join(QStringLiteral(", ")) + QLatin1Char(')'),
                               {p}});
        } else {
            for (const QString& column : o.compactColumns)
                compact.push_back(textMatch(stripSeparatorsSql(column), p, stripped));
        }
    }

    std::vector<SearchFilter> alternatives;
    std::vector<SearchFilter> textAndCompact = text;
    textAndCompact.insert(textAndCompact.end(), compact.begin(), compact.end());
    if (o.listsIndexed) textAndCompact.insert(textAndCompact.end(), phones.begin(), phones.end());
    const std::optional<QString> compactWord = compact.empty() ? std::nullopt : std::optional<QString>(stripped);
    if (auto narrowed = dateRange ? std::nullopt : indexedText(word, compactWord, textAndCompact, o)) {
        alternatives.push_back(narrowed->filter);
        if (!o.listsIndexed) alternatives.insert(alternatives.end(), phones.begin(), phones.end());
        // Drop the extras that can match nothing, so the index can drive the query.
        bool seekable = alternatives.size() == 1;
        SearchFilter candidates{o.indexedRowid + QStringLiteral(" IN (SELECT rowid FROM ") + *o.indexTable +
                                    QStringLiteral(" WHERE ") + *o.indexTable + QStringLiteral(" MATCH ?"),
                                {narrowed->query}};
        for (size_t i = 0; i < o.extraPredicates.size(); ++i) {
            const WordPredicate& extra = o.extraPredicates[i];
            if (!extra) continue;
            SearchFilter f = extra(word);
            if (f.isConstantFalse()) continue;
            const WordPredicate* rowids = i < o.extraCandidates.size() ? &o.extraCandidates[i] : nullptr;
            const SearchFilter c = rowids && *rowids ? (*rowids)(word) : SearchFilter::constantFalse();
            seekable = seekable && !c.isConstantFalse();
            candidates.sql += QStringLiteral(" UNION ALL ") + c.sql;
            candidates.params.insert(candidates.params.end(), c.params.begin(), c.params.end());
            alternatives.push_back(f);
        }
        if (alternatives.size() == 1) return WordFilter{narrowed->filter, narrowed->query};
        // The word's rows all lie in the index match and the extras' lookups:
        // reading those first spares the walk over every row.
        candidates.sql += QLatin1Char(')');
        if (seekable) {
            // The candidates hold the index match, and the text matcher takes no row outside
            // it: its pre-test would only read the index a second time.
            alternatives.front() = orFilters(textAndCompact);
            return WordFilter{andFilters({candidates, orFilters(alternatives)}), std::nullopt};
        }
        return WordFilter{orFilters(alternatives), std::nullopt};
    }

    alternatives = text;
    alternatives.insert(alternatives.end(), phones.begin(), phones.end());
    if (patterns.isEmpty() && !word.isEmpty()) alternatives.push_back(SearchFilter::constantFalse());
    alternatives.insert(alternatives.end(), compact.begin(), compact.end());
    for (const WordPredicate& extra : o.extraPredicates) {
        if (extra) alternatives.push_back(extra(word));
    }
    if (alternatives.empty()) return std::nullopt;
    return WordFilter{orFilters(alternatives), std::nullopt};
}

std::optional<SearchFilter> phoneFilter(const QString& text, const SearchFilterOptions& o) {
    if (o.phoneColumns.isEmpty() && o.phoneListColumns.isEmpty()) return std::nullopt;
    const auto raw = phoneDigitsOfQuery(text);
    if (!raw) return std::nullopt;
    // search_phone_match() holds the whole rule: the digits anywhere in the
    // number, or the number without its trunk prefix as a tail of at least 7 digits.
    const QString d = trimPhoneTrunkPrefix(*raw);
    std::vector<SearchFilter> parts;
    for (const QString& column : o.phoneColumns)
        parts.push_back({QStringLiteral("search_phone_match(?, ") + column + QLatin1Char(')'), {d}});
    for (const QString& column : o.phoneListColumns) {
        // Most rows have no list: no JSON is read for them.
        parts.push_back({QStringLiteral("(%1 IS NOT NULL AND EXISTS (SELECT 1 FROM %2 WHERE "
                                        "search_phone_match(?, COALESCE(%3, ''))))")
                             .arg(column, jsonEachOf(column), kPhoneEntry),
                         {d}});
    }
    if (parts.empty()) return std::nullopt;
    return orFilters(parts);
}

}  // namespace

std::optional<SearchFilter> buildSearchFilter(const QStringList& columns, const std::optional<QString>& text,
                                              const SearchFilterOptions& options) {
    if (options.recordNumberColumn) {
        if (const auto n = hashRecordNumber(text))
            return SearchFilter{*options.recordNumberColumn + QStringLiteral(" = ?"), {std::int64_t(*n)}};
    }
    const QString t = text.value_or(QString());
    std::optional<SearchFilter> number;
    if (options.recordNumberColumn) {
        if (const auto n = prefixedRecordNumber(t, options.recordPrefix))
            number = SearchFilter{*options.recordNumberColumn + QStringLiteral(" = ?"), {std::int64_t(*n)}};
    }

    QStringList words;
    const QDateTime now = options.now.value_or(Clock::now().toQDateTime());
    if (const auto range = dateTokenRange(t, now, options.translate))
        words << dateRangeMarker(range->first, range->second);
    else
        words = mergeAmountWords(splitSearchWords(t));
    words.removeDuplicates();  // a repeated word narrows nothing
    if (words.size() > kMaxWords) words = words.mid(0, kMaxWords);

    std::optional<SearchFilter> w;
    std::vector<SearchFilter> wordParts;
    // Rows the words can take all lie in one word's index match.
    std::optional<QString> indexQuery;
    for (const QString& word : words) {
        if (auto p = wordPredicate(word, columns, options)) {
            wordParts.push_back(p->filter);
            if (!indexQuery) indexQuery = p->indexQuery;
        }
    }
    if (!wordParts.empty()) w = andFilters(wordParts);

    std::optional<SearchFilter> phone;
    if (text) phone = phoneFilter(t, options);

    std::optional<SearchFilter> d;
    if (w && phone)
        d = orFilters({*w, *phone});
    else
        d = w ? w : phone;

    if (number && d && indexQuery && !phone) {
        // "J-500": the numbered row or the word's text matches. As a plain OR
        // every row has to be read to test its number; the candidate rowids
        // (number index and search index) let a list walk skip the others.
        const QString table = options.indexedRowid.section(QLatin1Char('.'), 0, 0);
        const SearchFilter candidates{options.indexedRowid + QStringLiteral(" IN (SELECT rowid FROM ") + table +
                                          QStringLiteral(" WHERE ") + *options.recordNumberColumn +
                                          QStringLiteral(" = ? UNION ALL SELECT rowid FROM ") + *options.indexTable +
                                          QStringLiteral(" WHERE ") + *options.indexTable + QStringLiteral(" MATCH ?)"),
                                      {number->params.front(), *indexQuery}};
        return andFilters({candidates, orFilters({*number, *d})});
    }
    if (number && d) return orFilters({*number, *d});
    return number ? number : d;
}

}  // namespace qw
