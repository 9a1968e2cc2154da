/*
 * Turns one typed search word into an SQL condition over date or amount columns. The factories
 * capture their column list by value, so the returned function can outlive the arguments; a word
 * that is no date or no amount gives a constant false condition. A date word is either a marked
 * range, compared as UTC text bounds, or a partial date, which partialDatePatterns() expands into
 * masks. Column expressions are pasted into the SQL as they stand, while values travel as
 * parameters in the order of their question marks.
 */
#include "search/search_predicates.h"

#include "core/money.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace qw {

namespace {

QStringList yearForms(const QString& y) {
    if (y.size() == 4) return {y};
    if (y.size() == 2) return {QStringLiteral("20") + y, y + QStringLiteral("??")};
    return {y.leftJustified(4, u'?', true)};
}

QStringList dayMonthForms(const QString& x) {
    if (x.isEmpty()) return {QStringLiteral("??")};
    if (x == QLatin1String("0")) return {QStringLiteral("0?")};
    // One digit may be complete or the first of two, so 1 gives 01 and 1?.
    if (x.size() == 1) return {QStringLiteral("0") + x, x + QStringLiteral("?")};
    return {x.left(2)};
}

std::optional<int> intOf(const QString& s) {
    if (s.isEmpty()) return std::nullopt;
    return s.toInt();
}

}  // namespace

QString localDayStartUtcText(const QDate& day) {
    // No fraction and no zone: the bound then orders right against stored
    // UTC texts of any precision ("...:00Z", "...:00.000000Z").
    return day.startOfDay(Qt::LocalTime).toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QStringList partialDatePatterns(const QString& word, bool dayFirst) {
    const QString t = word.trimmed();
    static const QRegularExpression shape(QStringLiteral("^[0-9]{1,4}([./-][0-9]{0,4}){0,2}$"));
    if (t.size() < 3 || !shape.match(t).hasMatch()) return {};
    static const QRegularExpression sep(QStringLiteral("[./-]"));
    // Trailing separators leave empty parts, which the loop below removes: "2024-" is read like
    // 2024, and "12." ends as one part too short to use. The first part has at least one digit, so
    // the list cannot run empty.
    QStringList parts = t.split(sep);
    while (!parts.isEmpty() && parts.last().isEmpty()) parts.removeLast();
    QStringList out;
    auto combine = [&](const QStringList& ys, const QStringList& ms, const QStringList& ds) {
        for (const QString& y : ys)
            for (const QString& m : ms)
                for (const QString& d : ds) out << y + u'-' + m + u'-' + d + u'*';
    };
    if (parts.size() == 1) {
        const QString& p = parts[0];
        if (p.size() < 3) return {};
        return {p.leftJustified(4, u'?', true) + u'*'};
    }
    if (parts.size() == 2) {
        const QString& a = parts[0];
        const QString& b = parts[1];
        // A second part this long is read as the year: 5/2024 gives 2024-05* and 2024-5?*.
        if (b.size() >= 3) {
            for (const QString& y : yearForms(b))
                for (const QString& m : dayMonthForms(a)) out << y + u'-' + m + u'*';
            return out;
        }
        const auto ai = intOf(a), bi = intOf(b);
        const bool aBig = ai && *ai >= 13, bBig = bi && *bi >= 13;
        const QStringList anyYear{QStringLiteral("????")};
        if (aBig) {
            combine(anyYear, dayMonthForms(b), {a});
        } else if (bBig) {
            // The first part is at most 12 here, so 3/25 is month 3 and day 25 even when dayFirst
            // is set.
            combine(anyYear, dayMonthForms(a), {b});
        } else {
            const QString& month = dayFirst ? b : a;
            const QString& day = dayFirst ? a : b;
            combine(anyYear, dayMonthForms(month), dayMonthForms(day));
        }
        return out;
    }
    const QString& a = parts[0];
    const QString& b = parts[1];
    const QString& c = parts[2];
    if (a.size() == 4) {
        combine({a}, dayMonthForms(b), dayMonthForms(c));
        return out;
    }
    const int ai = a.isEmpty() ? 0 : a.toInt();
    const int bi = b.isEmpty() ? 0 : b.toInt();
    const bool first = ai > 12 ? true : (bi > 12 ? false : dayFirst);
    combine(yearForms(c), dayMonthForms(first ? b : a), dayMonthForms(first ? a : b));
    return out;
}

std::optional<double> amountOfWord(const QString& word) {
    static const QString turkish = QString::fromUtf8("çğıöşüÇĞİÖŞÜ");
    QString kept;
    for (QChar c : word) {
        const char16_t u = c.unicode();
        // A letter ends the attempt, so 10kg is no amount, while a currency sign is just skipped:
        // €100 leaves 100.
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || turkish.contains(c)) return std::nullopt;
        if ((u >= u'0' && u <= u'9') || u == u'.' || u == u',' || u == u'-') kept += c;
    }
    // If nothing was removed, amountWordPredicate() has already tried the same text with
    // parseAmount().
    if (kept.isEmpty() || kept == word) return std::nullopt;
    return parseAmount(kept);
}

WordPredicate dateWordPredicate(const QStringList& dateColumns, bool dayFirst) {
    return [dateColumns, dayFirst](const QString& word) -> SearchFilter {
        if (dateColumns.isEmpty()) return SearchFilter::constantFalse();
        if (word.startsWith(kDateRangeMark)) {
            // The word begins with the mark, so the split puts an empty text first and the dates
            // at 1 and 2.
            const QStringList parts = word.split(kDateRangeMark);
            if (parts.size() < 3) return SearchFilter::constantFalse();
            const QDate start = QDate::fromString(parts[1], Qt::ISODate);
            const QDate end = QDate::fromString(parts[2], Qt::ISODate);
            if (!start.isValid() || !end.isValid()) return SearchFilter::constantFalse();
            const QString from = localDayStartUtcText(start);
            // The end day itself is excluded: 2024-05-01 to 2024-05-08 covers seven local days.
            // Converting both days separately keeps the bounds right across a clock change.
            const QString to = localDayStartUtcText(end);
            std::vector<SearchFilter> ors;
            for (const QString& c : dateColumns)
                ors.push_back({c + QStringLiteral(" >= ? AND ") + c + QStringLiteral(" < ?"), {from, to}});
            return orFilters(ors);
        }
        const QStringList patterns = partialDatePatterns(word, dayFirst);
        if (patterns.isEmpty()) return SearchFilter::constantFalse();
        std::vector<SearchFilter> ors;
        for (const QString& c : dateColumns) {
            // One call per column: the local day is worked out once per row.
            SearchFilter f{QStringLiteral("search_day_glob(") + c, {}};
            // Placeholder and parameter are added together, so their number and order agree.
            for (const QString& p : patterns) {
                f.sql += QStringLiteral(", ?");
                f.params.emplace_back(p);
            }
            f.sql += QLatin1Char(')');
            ors.push_back(f);
        }
        return orFilters(ors);
    };
}

WordPredicate amountWordPredicate(const QStringList& amountColumns) {
    return [amountColumns](const QString& word) -> SearchFilter {
        std::optional<double> a = parseAmount(word);
        if (!a) a = amountOfWord(word);
        if (!a || amountColumns.isEmpty()) return SearchFilter::constantFalse();
        std::vector<SearchFilter> ors;
        // An amount of 12.5 covers 12.5 up to, but not including, 13.5.
        for (const QString& c : amountColumns)
            ors.push_back({c + QStringLiteral(" >= ? AND ") + c + QStringLiteral(" < ?"), {*a, *a + 1.0}});
        return orFilters(ors);
    };
}

}  // namespace qw
