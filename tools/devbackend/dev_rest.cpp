/*
 * Answers PostgREST-style requests over tables of JSON rows held in memory and mirrored to the SQL
 * table dev_rows. handle parses the query, headers and body, calls select or seqsById for reads
 * and insert, update or remove for writes, then shapes the rows for the answer. Writes run in
 * stages: plan every row, check all of them, apply them in one transaction, then announce the
 * changes. The key indexes, byId and the record numbers are derived from the rows, so a row must
 * change together with unindexRow and indexRow.
 */
#include "dev_rest.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <tuple>

namespace qw::dev {

RestFailure::RestFailure(int status_, QString code_, QString message_, QString details_, QString hint_)
    : std::runtime_error((code_ + ": " + message_).toStdString()),
      status(status_),
      code(std::move(code_)),
      message(std::move(message_)),
      details(std::move(details_)),
      hint(std::move(hint_)) {}

// All four keys are present in the answer; empty details and hint go out as null.
QByteArray RestFailure::body() const {
    Json j;
    j["code"] = code.toStdString();
    j["details"] = details.isEmpty() ? Json() : Json(details.toStdString());
    j["hint"] = hint.isEmpty() ? Json() : Json(hint.toStdString());
    j["message"] = message.toStdString();
    return QByteArray::fromStdString(j.dump());
}

namespace {

RestFailure parseError(const QString& what) { return RestFailure(400, "PGRST100", "failed to parse " + what); }

bool isIdentifier(const QString& s) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(s).hasMatch();
}

// Splits on top-level commas, respecting parentheses and double quotes.
QStringList splitTopLevel(const QString& s) {
    // For a.eq.1,or(b.eq.2,c.eq.3) the result has two items, since the comma inside the
    // parentheses is not at top level. Empty input gives one empty item, not an empty list.
    QStringList out;
    QString cur;
    int depth = 0;
    bool quoted = false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (quoted) {
            cur += c;
            // The backslash and the character after it are copied as a pair, so an escaped quote
            // does not end the quoted part. Quotes and escapes stay in the items; unquote takes
            // them off later.
            if (c == '\\' && i + 1 < s.size()) {
                cur += s[++i];
            } else if (c == '"') {
                quoted = false;
            }
            continue;
        }
        if (c == '"') quoted = true;
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (c == ',' && depth == 0) {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    // An unclosed parenthesis or quote has swallowed the commas after it, so the split cannot be
    // trusted and the request is refused.
    if (depth != 0 || quoted) throw parseError("list \"" + s + "\"");
    out << cur;
    return out;
}

// Removes the outer quotes and resolves backslashes, so "a\"b" becomes a"b. Text not quoted at
// both ends comes back unchanged, backslashes included.
QString unquote(const QString& s) {
    if (s.size() >= 2 && s.startsWith('"') && s.endsWith('"')) {
        QString out;
        for (int i = 1; i < s.size() - 1; ++i) {
            if (s[i] == '\\' && i + 1 < s.size() - 1) ++i;
            out += s[i];
        }
        return out;
    }
    return s;
}

const QStringList& knownOps() {
    static const QStringList ops = {"eq", "neq", "gt", "gte", "lt", "lte", "like", "ilike", "is", "in"};
    return ops;
}

// "[not.]op.value" for `column`.
Condition parseLeaf(const QString& column, QString text, bool inTree) {
    Condition c;
    c.column = column;
    if (!isIdentifier(column)) throw parseError("column name \"" + column + "\"");
    if (text.startsWith(QLatin1String("not."))) {
        c.negate = true;
        text = text.mid(4);
    }
    // Splits at the first dot, so the value may hold dots itself: "eq.1.5" is operator eq with
    // value 1.5.
    const int dot = text.indexOf('.');
    if (dot < 0) throw parseError("filter \"" + text + "\"");
    c.op = text.left(dot);
    c.value = text.mid(dot + 1);
    if (!knownOps().contains(c.op)) throw parseError("filter operator \"" + c.op + "\"");
    if (c.op == QLatin1String("in")) {
        if (!c.value.startsWith('(') || !c.value.endsWith(')')) throw parseError("in list \"" + c.value + "\"");
        const QString inner = c.value.mid(1, c.value.size() - 2);
        // "in.()" leaves the list empty and so matches no row. Without this test splitTopLevel
        // would return one empty item, and rows with an empty text would match.
        if (!inner.isEmpty())
            for (const QString& item : splitTopLevel(inner)) c.list << unquote(item);
    } else if (inTree) {
        // Inside a logic tree quotes protect commas and parentheses and are taken off. In a plain
        // column filter they belong to the value.
        c.value = unquote(c.value);
    }
    return c;
}

// Declared ahead because groups and items call each other: a group parses its items, and an item
// may be a group again.
Condition parseGroup(bool any, bool negate, const QString& text);

Condition parseTreeItem(const QString& raw) {
    QString item = raw;
    bool negate = false;
    // Here "not." is taken off groups alone. A leaf carries it after the column, as in
    // "a.not.eq.1", and parseLeaf handles that.
    if (item.startsWith(QLatin1String("not.and(")) || item.startsWith(QLatin1String("not.or("))) {
        negate = true;
        item = item.mid(4);
    }
    // mid(3) leaves the opening parenthesis in place, because parseGroup expects the text with
    // both of them.
    if (item.startsWith(QLatin1String("and("))) return parseGroup(false, negate, item.mid(3));
    if (item.startsWith(QLatin1String("or("))) return parseGroup(true, negate, item.mid(2));
    const int dot = item.indexOf('.');
    if (dot < 0) throw parseError("logic tree item \"" + item + "\"");
    return parseLeaf(item.left(dot), item.mid(dot + 1), true);
}

Condition parseGroup(bool any, bool negate, const QString& text) {
    if (!text.startsWith('(') || !text.endsWith(')')) throw parseError("logic tree \"" + text + "\"");
    Condition g;
    g.kind = any ? Condition::Kind::any : Condition::Kind::all;
    g.negate = negate;
    for (const QString& item : splitTopLevel(text.mid(1, text.size() - 2))) g.children.push_back(parseTreeItem(item));
    return g;
}

// Days since 1970-01-01 of a civil date.
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d) {
    // The year is counted from March, so a leap day falls at its end and the month formula needs
    // no leap case. January and February belong to the year before.
    y -= m <= 2;
    // Rounds down for negative years too, which keeps yoe within 0 to 399.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01: y 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 =
    // 719468, and the subtraction gives day 0.
    return era * 146097 + qint64(doe) - 719468;
}

std::optional<double> asNumber(const QString& text) {
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
    return d;
}

// Takes the usual PostgreSQL spellings in any case. Other text gives no value, and compareWithText
// then reports the two as not comparable.
std::optional<bool> asBool(const QString& text) {
    const QString t = text.trimmed().toLower();
    if (t == "true" || t == "t" || t == "1" || t == "yes" || t == "on") return true;
    if (t == "false" || t == "f" || t == "0" || t == "no" || t == "off") return false;
    return std::nullopt;
}

template <typename T> int cmp3(const T& a, const T& b) { return a < b ? -1 : (b < a ? 1 : 0); }

// A string comes back without JSON quotes and anything else as its JSON text, so the number 5
// becomes "5".
QString textOf(const Json& v) {
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    return QString::fromStdString(v.dump());
}

// Compares a stored value with a filter's text by the stored value's type.
std::optional<int> compareWithText(const Json& v, const QString& text) {
    if (v.is_boolean()) {
        auto b = asBool(text);
        if (!b) return std::nullopt;
        return cmp3(int(v.get<bool>()), int(*b));
    }
    // Integers are compared as 64-bit values first, since a double cannot hold each one above
    // 2^53. A filter such as "5.5" fails toLongLong and goes on to the comparison as doubles.
    if (v.is_number_integer()) {
        bool ok = false;
        const qint64 n = text.trimmed().toLongLong(&ok);
        if (ok) return cmp3(v.get<qint64>(), n);
    }
    if (v.is_number()) {
        auto d = asNumber(text);
        if (!d) return std::nullopt;
        return cmp3(v.get<double>(), *d);
    }
    if (v.is_string()) {
        const QString s = QString::fromStdString(v.get<std::string>());
        // Two texts that both read as instants compare by time, so "2024-01-01T01:00:00+01:00"
        // equals "2024-01-01T00:00:00Z". If either does not, they compare as plain text with case.
        const auto a = parseInstantMicros(s);
        const auto b = a ? parseInstantMicros(text) : std::nullopt;
        if (a && b) return cmp3(*a, *b);
        return cmp3(s.compare(text, Qt::CaseSensitive), 0);
    }
    // JSON objects and lists compare as values.
    try {
        const Json other = Json::parse(text.toStdString());
        if (other == v) return 0;
    } catch (const std::exception&) {}
    return cmp3(QString::fromStdString(v.dump()), text);
}

// A LIKE pattern: "%" (or "*") any run, "_" one character, "\\" takes the next one literally.
bool likeMatch(const QString& s, const QString& pattern, bool caseless) {
    const QString str = caseless ? s.toLower() : s;
    const QString raw = caseless ? pattern.toLower() : pattern;
    // The pattern as tokens: a wildcard kind per position, escaped characters literal.
    enum class T { lit, one, any };
    // Turning the pattern into tokens first keeps an escaped "%" apart from a wildcard while
    // matching.
    QList<std::pair<T, QChar>> pat;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c == QLatin1Char('\\') && i + 1 < raw.size())
            pat.push_back({T::lit, raw[++i]});
        else if (c == QLatin1Char('%') || c == QLatin1Char('*'))
            pat.push_back({T::any, c});
        else if (c == QLatin1Char('_'))
            pat.push_back({T::one, c});
        else
            pat.push_back({T::lit, c});
    }
    // Greedy matching with one fallback point: `star` is the last run wildcard and `mark` the text
    // position where its run ends. On a mismatch the run takes one more character and matching
    // resumes after it. "abcbd" against "a%bd" first tries the b at index 1, fails on c, and
    // succeeds from the b at index 3.
    qsizetype si = 0, pi = 0, star = -1, mark = 0;
    while (si < str.size()) {
        if (pi < pat.size() && (pat[pi].first == T::one || (pat[pi].first == T::lit && pat[pi].second == str[si]))) {
            ++si;
            ++pi;
        } else if (pi < pat.size() && pat[pi].first == T::any) {
            star = pi++;
            mark = si;
        } else if (star >= 0) {
            pi = star + 1;
            si = ++mark;
        } else {
            return false;
        }
    }
    while (pi < pat.size() && pat[pi].first == T::any) ++pi;
    // The pattern must be used up as well, so "ab" does not match "abc"; trailing run wildcards
    // may stand for nothing.
    return pi == pat.size();
}

bool leafMatches(const Condition& c, const Json& row) {
    const std::string key = c.column.toStdString();
    // A column missing from the row counts as NULL, so rows stored without a field behave like
    // rows with a null in it.
    const bool isNull = !row.contains(key) || row[key].is_null();
    // Handled before the NULL exit below, because "is" is the one operator that can hold for a
    // NULL.
    if (c.op == QLatin1String("is")) {
        const QString v = c.value.toLower();
        bool r = false;
        if (v == "null" || v == "unknown")
            r = isNull;
        else if (v == "not_null")
            r = !isNull;
        else if (v == "true")
            r = !isNull && row[key].is_boolean() && row[key].get<bool>();
        else if (v == "false")
            r = !isNull && row[key].is_boolean() && !row[key].get<bool>();
        else
            throw parseError("is value \"" + c.value + "\"");
        return c.negate ? !r : r;
    }
    // This returns before `negate` is applied, so "not.eq.5" leaves out rows with a NULL as well,
    // as SQL does.
    if (isNull) return false;  // comparisons with NULL are never true
    const Json& v = row[key];
    bool r = false;
    if (c.op == QLatin1String("like") || c.op == QLatin1String("ilike")) {
        // The value is matched as text, so a pattern can be used on a number too: 125 matches
        // "12%".
        r = likeMatch(textOf(v), c.value, c.op == QLatin1String("ilike"));
    } else if (c.op == QLatin1String("in")) {
        r = std::any_of(c.list.begin(), c.list.end(), [&](const QString& item) {
            auto k = compareWithText(v, item);
            return k && *k == 0;
        });
    } else {
        // No result means the filter text cannot be read as the stored type, such as "abc" against
        // a number. None of the six comparisons then holds, "neq" included.
        const auto k = compareWithText(v, c.value);
        if (!k) {
            r = false;
        } else if (c.op == QLatin1String("eq"))
            r = *k == 0;
        else if (c.op == QLatin1String("neq"))
            r = *k != 0;
        else if (c.op == QLatin1String("gt"))
            r = *k > 0;
        else if (c.op == QLatin1String("gte"))
            r = *k >= 0;
        else if (c.op == QLatin1String("lt"))
            r = *k < 0;
        else if (c.op == QLatin1String("lte"))
            r = *k <= 0;
    }
    return c.negate ? !r : r;
}

// Order of two stored values of one column (nulls handled by the caller).
int compareValues(const Json& a, const Json& b) {
    // Follows the same rules as compareWithText, so a sort and a gt or lt filter agree on numbers
    // and on instants.
    if (a.is_number() && b.is_number()) {
        if (a.is_number_integer() && b.is_number_integer()) return cmp3(a.get<qint64>(), b.get<qint64>());
        return cmp3(a.get<double>(), b.get<double>());
    }
    if (a.is_string() && b.is_string()) {
        const QString x = QString::fromStdString(a.get<std::string>());
        const QString y = QString::fromStdString(b.get<std::string>());
        const auto tx = parseInstantMicros(x);
        const auto ty = tx ? parseInstantMicros(y) : std::nullopt;
        if (tx && ty) return cmp3(*tx, *ty);
        return cmp3(x.compare(y), 0);
    }
    if (a.is_boolean() && b.is_boolean()) return cmp3(int(a.get<bool>()), int(b.get<bool>()));
    // Values of unlike types are ordered by their JSON type number, so a mixed column still sorts
    // without an error.
    if (a.type() != b.type()) return cmp3(int(a.type()), int(b.type()));
    return cmp3(a.dump(), b.dump());
}

struct SelectItem {
    QString alias;
    QString column;  // "*" for all
};

std::vector<SelectItem> parseSelect(const QStringList& items) {
    std::vector<SelectItem> out;
    for (QString item : items) {
        item = item.trimmed();
        if (item.isEmpty()) continue;
        if (item.contains('('))
            throw RestFailure(400, "PGRST100", "embedded resources are not supported here: " + item);
        // The cast has to go before the search for ":", otherwise "total::text" would read as
        // alias "total" with column ":text". "n:client_name::text" ends as alias n, column
        // client_name.
        const int cast = item.indexOf(QLatin1String("::"));
        if (cast >= 0) item = item.left(cast);
        SelectItem s;
        const int colon = item.indexOf(':');
        if (colon >= 0) {
            s.alias = item.left(colon);
            s.column = item.mid(colon + 1);
        } else {
            s.alias = s.column = item;
        }
        if (s.column != "*" && (!isIdentifier(s.column) || !isIdentifier(s.alias)))
            throw parseError("select item \"" + item + "\"");
        out.push_back(s);
    }
    return out;
}

// With no select the whole row goes out. A named column the row does not have appears as null, so
// the client finds the key either way.
Json shapeRow(const Json& row, const std::vector<SelectItem>& select) {
    if (select.empty()) return row;
    Json out = Json::object();
    for (const SelectItem& s : select) {
        if (s.column == "*") {
            for (auto it = row.begin(); it != row.end(); ++it) out[it.key()] = it.value();
            continue;
        }
        const std::string k = s.column.toStdString();
        out[s.alias.toStdString()] = row.contains(k) ? row[k] : Json();
    }
    return out;
}

QString sqlIdentList(const QStringList& cols) { return cols.join(", "); }

}  // namespace

// Keeps order and repeated keys, so "d=gte.1&d=lt.5" gives two conditions on d.
QueryItems parseQueryString(const QByteArray& encodedQuery) {
    QueryItems out;
    if (encodedQuery.isEmpty()) return out;
    for (const QByteArray& part : encodedQuery.split('&')) {
        if (part.isEmpty()) continue;
        // Splitting comes before decoding, so an encoded "&" or "=" stays part of its value. A "+"
        // is left as it is, which keeps time zone offsets such as "+02:00" whole.
        const int eq = part.indexOf('=');
        const QByteArray k = eq < 0 ? part : part.left(eq);
        const QByteArray v = eq < 0 ? QByteArray() : part.mid(eq + 1);
        out.append({QUrl::fromPercentEncoding(k), QUrl::fromPercentEncoding(v)});
    }
    return out;
}

// Sorts the items into paging, ordering, selection and conditions. A key that is none of the
// reserved words is taken as a column filter, and bad syntax anywhere throws a RestFailure with
// status 400.
ParsedQuery parseRestQuery(const QueryItems& items) {
    ParsedQuery q;
    for (const auto& [key, value] : items) {
        if (key == QLatin1String("select")) {
            q.select = splitTopLevel(value);
        } else if (key == QLatin1String("order")) {
            for (const QString& term : splitTopLevel(value)) {
                // A term such as "name.desc.nullslast" gives the column first and then its
                // modifiers in any order.
                const QStringList parts = term.trimmed().split('.');
                OrderTerm o;
                o.column = parts.value(0);
                if (!isIdentifier(o.column)) throw parseError("order \"" + term + "\"");
                for (int i = 1; i < parts.size(); ++i) {
                    if (parts[i] == "asc")
                        o.ascending = true;
                    else if (parts[i] == "desc")
                        o.ascending = false;
                    else if (parts[i] == "nullsfirst")
                        o.nullsFirst = true;
                    else if (parts[i] == "nullslast")
                        o.nullsFirst = false;
                    else
                        throw parseError("order \"" + term + "\"");
                }
                q.order.push_back(o);
            }
        } else if (key == QLatin1String("limit") || key == QLatin1String("offset")) {
            bool ok = false;
            const qint64 n = value.toLongLong(&ok);
            // Negative values are refused here, so the paging in handle can count on non-negative
            // numbers from the query.
            if (!ok || n < 0) throw parseError(key + " \"" + value + "\"");
            if (key == QLatin1String("limit"))
                q.limit = n;
            else
                q.offset = n;
        } else if (key == QLatin1String("on_conflict")) {
            for (const QString& c : value.split(',')) {
                if (!isIdentifier(c.trimmed())) throw parseError("on_conflict \"" + value + "\"");
                q.onConflict << c.trimmed();
            }
        } else if (key == QLatin1String("columns")) {
            // Only a hint for bulk inserts; every given key is stored.
        } else if (key == QLatin1String("or") || key == QLatin1String("and") || key == QLatin1String("not.or") ||
                   key == QLatin1String("not.and")) {
            const bool negate = key.startsWith(QLatin1String("not."));
            // endsWith("or") covers "or" and "not.or"; the two remaining keys of this branch are
            // the "and" forms.
            q.conditions.push_back(parseGroup(key.endsWith(QLatin1String("or")), negate, value));
        } else {
            q.conditions.push_back(parseLeaf(key, value, false));
        }
    }
    return q;
}

// Walks the condition tree recursively. A leaf applies its own negation in leafMatches, so
// `negate` is applied here for groups alone.
bool matches(const Condition& c, const Json& row) {
    if (c.kind == Condition::Kind::leaf) return leafMatches(c, row);
    bool r;
    if (c.kind == Condition::Kind::all)
        r = std::all_of(c.children.begin(), c.children.end(), [&](const Condition& k) { return matches(k, row); });
    else
        r = std::any_of(c.children.begin(), c.children.end(), [&](const Condition& k) { return matches(k, row); });
    return c.negate ? !r : r;
}

bool matchesAll(const std::vector<Condition>& cs, const Json& row) {
    return std::all_of(cs.begin(), cs.end(), [&](const Condition& c) { return matches(c, row); });
}

// Reads a date or an ISO timestamp into microseconds since 1970 UTC. Without a time it means
// midnight, without a zone UTC, and text of another form gives no value, which callers use to tell
// instants from ordinary strings.
std::optional<qint64> parseInstantMicros(const QString& text) {
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,9}))?)?)?"
                       "\\s*(Z|z|[+-]\\d{2}(?::?\\d{2})?)?$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    const int y = m.captured(1).toInt(), mo = m.captured(2).toInt(), d = m.captured(3).toInt();
    if (mo < 1 || mo > 12 || d < 1 || d > 31) return std::nullopt;
    const int h = m.captured(4).toInt(), mi = m.captured(5).toInt(), s = m.captured(6).toInt();
    QString frac = m.captured(7);
    // Pads or cuts to six digits: ".5" becomes 500000 microseconds, and digits beyond the sixth
    // are dropped.
    frac = (frac + "000000").left(6);
    qint64 micros =
        (daysFromCivil(y, unsigned(mo), unsigned(d)) * 86400 + h * 3600 + mi * 60 + s) * 1000000LL + frac.toLongLong();
    const QString zone = m.captured(8);
    if (!zone.isEmpty() && zone.toUpper() != "Z") {
        const int sign = zone.startsWith('-') ? -1 : 1;
        // With the colon removed "+05:30" and "+0530" read alike; "+02" leaves no minute digits,
        // and toInt gives 0.
        QString digits = zone.mid(1).remove(':');
        const int zh = digits.left(2).toInt(), zm = digits.mid(2, 2).toInt();
        // Local time minus offset is UTC: 02:00 at "+02:00" becomes 00:00, and 02:00 at "-02:00"
        // becomes 04:00.
        micros -= sign * (zh * 3600LL + zm * 60LL) * 1000000LL;
    }
    return micros;
}

// Writes the fixed form with six fraction digits and "+00:00", which parseInstantMicros reads back
// to the same number for years of four digits.
QString formatInstantMicros(qint64 micros) {
    qint64 secs = micros / 1000000;
    qint64 frac = micros % 1000000;
    // C++ division rounds toward zero, so times before 1970 leave negative remainders that must be
    // borrowed from the next unit. -1 microsecond becomes second -1 with fraction 999999, shown as
    // 1969-12-31T23:59:59.999999.
    if (frac < 0) {
        frac += 1000000;
        --secs;
    }
    qint64 days = secs / 86400;
    qint64 rem = secs % 86400;
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    // civil from days
    days += 719468;
    // Undoes daysFromCivil. Day 0 plus 719468 gives era 4, doe 135080, yoe 369 and doy 306, then
    // mp 10, which is January 1st; the year moves on from 1969 to 1970 because the month is at
    // most 2.
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = unsigned(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    qint64 y = qint64(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
    return QString::asprintf("%04lld-%02u-%02uT%02lld:%02lld:%02lld.%06lld+00:00", y, m, d, rem / 3600,
                             (rem % 3600) / 60, rem % 60, frac);
}

// ---------------------------------------------------------------------------

DevRestStore::DevRestStore(DevDb& db, std::function<qint64()> nowMicros) : db_(db), nowMicros_(std::move(nowMicros)) {
    // One SQL table serves all REST tables: the row is JSON text, and tbl with seq identifies it.
    db_.exec("CREATE TABLE IF NOT EXISTS dev_rows (tbl TEXT NOT NULL, seq INTEGER NOT NULL, "
             "data TEXT NOT NULL, PRIMARY KEY (tbl, seq))");
    // The table specs are not known yet, so the rows wait in stored_ until registerTable claims
    // them. A row whose text does not parse is left out.
    db_.run("SELECT tbl, seq, data FROM dev_rows ORDER BY tbl, seq", {}, [&](const DevDb::Row& r) {
        try {
            stored_[r[0].toString()].emplace_back(r[1].toLongLong(), Json::parse(r[2].toString().toStdString()));
        } catch (const std::exception&) {}
    });
}

// Takes over the rows loaded at start and builds their indexes. Register a name once: the waiting
// rows are handed over and dropped, so a second call would begin with an empty table in memory.
void DevRestStore::registerTable(const TableSpec& spec) {
    Table t;
    t.spec = spec;
    tables_[spec.name] = std::move(t);
    Table& tab = tables_[spec.name];
    auto it = stored_.find(spec.name);
    if (it != stored_.end()) {
        for (auto& [seq, row] : it->second) {
            tab.rows[seq] = row;
            // New rows continue after the highest stored number, so persist cannot replace an
            // older row by accident.
            tab.nextSeq = std::max(tab.nextSeq, seq + 1);
            indexRow(tab, seq, row);
        }
        stored_.erase(it);
    }
}

const TableSpec* DevRestStore::spec(const QString& table) const {
    auto it = tables_.find(table);
    return it == tables_.end() ? nullptr : &it->second.spec;
}

QStringList DevRestStore::tableNames() const {
    QStringList out;
    for (const auto& [k, v] : tables_) out << k;
    return out;
}

DevRestStore::Table& DevRestStore::table(const QString& name) {
    auto it = tables_.find(name);
    if (it == tables_.end())
        throw RestFailure(404, "PGRST205", "Could not find the table 'public." + name + "' in the schema cache");
    return it->second;
}

QString DevRestStore::nowText() const { return formatInstantMicros(nowMicros_()); }

// Builds the text under which a row stands in an index. If a column is missing or null there is no
// key, so the row is neither entered nor found as a duplicate.
std::optional<std::string> DevRestStore::indexKey(const Json& row, const QStringList& columns,
                                                  const QStringList& dayColumns) {
    Json key = Json::array();
    for (const QString& c : columns) {
        const std::string k = c.toStdString();
        if (!row.contains(k) || row[k].is_null()) return std::nullopt;  // NULLs never clash
        const Json& v = row[k];
        if (dayColumns.contains(c) && v.is_string()) {
            const QString text = QString::fromStdString(v.get<std::string>());
            // A day column counts by its UTC date: "2024-05-01T23:30:00-02:00" is 01:30 UTC the
            // next day and gives "2024-05-02". Text that is no timestamp gives its first ten
            // characters.
            const QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
            key.push_back((t.isValid() ? t.toUTC().date().toString(Qt::ISODate) : text.left(10)).toStdString());
            continue;
        }
        // 5 and 5.0 and "5" differ in JSON but not in a typed column; key on the text.
        key.push_back(v.is_string() ? v.get<std::string>() : v.dump());
    }
    // The JSON form keeps column borders visible, so "a" with "b,c" and "a,b" with "c" give
    // different keys.
    return key.dump();
}

namespace {
// The id as a read ordered by id compares it, when that is as plain text.
std::optional<QString> plainId(const Json& row) {
    const auto it = row.find("id");
    if (it == row.end() || !it->is_string()) return std::nullopt;
    QString id = QString::fromStdString(it->get<std::string>());
    // compareValues orders such ids by time and not by text, so they cannot stand in the
    // text-ordered byId.
    if (parseInstantMicros(id)) return std::nullopt;
    return id;
}

bool keyedById(const TableSpec& spec) { return spec.primaryKey == QStringList{QStringLiteral("id")}; }
}  // namespace

// Enters the row in each structure derived from it. Call it after the row is final, and call
// unindexRow with that same content before the row changes or goes.
void DevRestStore::indexRow(Table& t, qint64 seq, const Json& row) {
    if (auto k = indexKey(row, t.spec.primaryKey)) t.indexes["pkey"][*k] = seq;
    // One id that is not plain text makes unorderedIds non-zero, and handle then stops using byId
    // for this table and sorts instead.
    if (keyedById(t.spec)) {
        if (auto id = plainId(row))
            t.byId[*id] = seq;
        else
            ++t.unorderedIds;
    }
    for (const UniqueSpec& u : t.spec.uniques)
        if (auto k = indexKey(row, u.columns, u.dayColumns)) t.indexes[u.name.toStdString()][*k] = seq;
    if (t.spec.recordNo && !t.spec.ownerColumn.isEmpty()) {
        const std::string owner = row.value(t.spec.ownerColumn.toStdString(), Json()).is_string()
                                      ? row[t.spec.ownerColumn.toStdString()].get<std::string>()
                                      : std::string();
        if (row.contains("record_no") && row["record_no"].is_number()) {
            // The highest number per owner only grows here. unindexRow leaves it alone, so
            // deleting an owner's newest row does not give its number to the next one.
            auto& mx = t.maxRecordNo[owner];
            mx = std::max(mx, row["record_no"].get<qint64>());
        }
    }
}

// The keys are computed again from `row`, so it must be the row as it was indexed, not the changed
// one; otherwise stale entries stay behind.
void DevRestStore::unindexRow(Table& t, qint64 seq, const Json& row) {
    auto drop = [&](const std::string& name, const QStringList& cols, const QStringList& days = {}) {
        if (auto k = indexKey(row, cols, days)) {
            auto& idx = t.indexes[name];
            auto it = idx.find(*k);
            // Goes only if the entry still points at this row; a key taken over by another row is
            // kept.
            if (it != idx.end() && it->second == seq) idx.erase(it);
        }
    };
    drop("pkey", t.spec.primaryKey);
    for (const UniqueSpec& u : t.spec.uniques) drop(u.name.toStdString(), u.columns, u.dayColumns);
    if (keyedById(t.spec)) {
        if (auto id = plainId(row)) {
            auto it = t.byId.find(*id);
            if (it != t.byId.end() && it->second == seq) t.byId.erase(it);
        } else {
            --t.unorderedIds;
        }
    }
}

// Reads the row from t.rows, so the new content must be in memory first. The same statement serves
// new and changed rows.
void DevRestStore::persist(const Table& t, qint64 seq) {
    db_.run("INSERT OR REPLACE INTO dev_rows (tbl, seq, data) VALUES (?, ?, ?)",
            {t.spec.name, seq, QString::fromStdString(t.rows.at(seq).dump())});
}

void DevRestStore::unpersist(const Table& t, qint64 seq) {
    db_.run("DELETE FROM dev_rows WHERE tbl = ? AND seq = ?", {t.spec.name, seq});
}

// Inside allOrNothing the change is held back, because the work may still fail and listeners must
// not hear of rows that are then undone.
void DevRestStore::emitChange(const QString& table, const QString& type, const Json& rec, const Json& old) {
    RowChange change{table, type, rec, old, nowText()};
    if (undo_)
        undo_->changes.push_back(std::move(change));
    else if (onChange)
        onChange(change);
}

// Copies the whole table the first time a unit of work touches it. It must run before the first
// change; later calls keep that first copy, the state to return to.
void DevRestStore::saveForUndo(const Table& t) {
    if (undo_ && !undo_->saved.count(t.spec.name)) undo_->saved.emplace(t.spec.name, t);
}

// Runs several writes as one: either all of them stay and their changes are announced afterwards
// in order, or none stays and nothing is announced.
Json DevRestStore::allOrNothing(const std::function<Json()>& work) {
    // A nested call joins the outer unit, so its writes stand or fall with that one.
    if (undo_) return work();
    Undo undo;
    undo_ = &undo;
    Json out;
    try {
        DevDb::Tx tx(db_);  // rolled back when `work` throws
        out = work();
        tx.commit();
    } catch (...) {
        // The transaction undoes the database, but the rows and indexes in memory need their saved
        // copies put back.
        for (auto& [name, saved] : undo.saved) tables_.at(name) = std::move(saved);
        // undo_ points at a local variable and must be cleared before the exception leaves.
        undo_ = nullptr;
        throw;
    }
    // Cleared before the listeners run, so a write made by a listener is announced directly and
    // not added to the list being walked.
    undo_ = nullptr;
    if (onChange)
        for (const RowChange& c : undo.changes) onChange(c);
    return out;
}

bool DevRestStore::adminCovers(const Table& t, const Caller& caller, Use use) const {
    using A = TableSpec::AdminAccess;
    // Access `none` covers nothing, `all` covers reading and writing, and any other setting covers
    // reading alone.
    if (t.spec.adminAccess == A::none || (use == Use::write && t.spec.adminAccess != A::all)) return false;
    return caller.isUser() && adminCheck_ && adminCheck_(caller.userId);
}

// Judges a row handed in, which need not be stored any more; the realtime hub uses this for
// deleted rows. An unknown table is readable by nobody.
bool DevRestStore::canRead(const QString& name, const Json& row, const Caller& caller) const {
    const auto it = tables_.find(name);
    if (it == tables_.end()) return false;
    return visible(it->second, row, caller, adminCovers(it->second, caller, Use::read));
}

bool DevRestStore::visible(const Table& t, const Json& row, const Caller& caller, bool adminCovered) const {
    // The order matters: service and covering administrators come before the closed tables, and
    // publicRead opens a table before the owner is compared.
    if (caller.isService() || adminCovered) return true;
    if (t.spec.serviceOnly || t.spec.insertOnly) return false;
    if (t.spec.ownerColumn.isEmpty() || t.spec.publicRead) return true;
    if (!caller.isUser()) return false;
    const std::string k = t.spec.ownerColumn.toStdString();
    return row.contains(k) && row[k].is_string() && row[k].get<std::string>() == caller.userId.toStdString();
}

// Read-only and service-only tables refuse ordinary callers. An administrator with write access
// may change and delete there, but not insert. The status is 403 for a signed-in user and 401
// otherwise.
void DevRestStore::checkWritable(const Table& t, const Caller& caller, bool inserting) const {
    if (!(t.spec.readOnly || t.spec.serviceOnly) || caller.isService()) return;
    if (!inserting && adminCovers(t, caller, Use::write)) return;
    throw RestFailure(caller.isUser() ? 403 : 401, "42501", "permission denied for table " + t.spec.name);
}

void DevRestStore::checkParents(const Table& t, const Json& row) const {
    for (const ForeignKeySpec& fk : t.spec.foreignKeys) {
        const std::string column = fk.column.toStdString();
        // A missing or null reference is allowed, as in SQL.
        if (!row.contains(column) || row[column].is_null()) continue;
        const auto parent = tables_.find(fk.parentTable);
        // Builds the key just as the parent's "pkey" index does, so the check is one lookup. This
        // needs a parent whose primary key is "id"; a parent table that is not registered fails
        // the check.
        const auto key = indexKey(Json{{"id", row[column]}}, {QStringLiteral("id")});
        if (parent != tables_.end() && key) {
            const auto pkey = parent->second.indexes.find("pkey");
            if (pkey != parent->second.indexes.end() && pkey->second.count(*key)) continue;
        }
        throw RestFailure(409, "23503",
                          "insert or update on table \"" + t.spec.name + "\" violates foreign key constraint \"" +
                              fk.name + "\"",
                          "Key (" + fk.column + ")=(" + textOf(row[column]) + ") is not present in table \"" +
                              fk.parentTable + "\".");
    }
}

// Keeps callers from writing rows for someone else. An insert without an owner gets the caller's
// id, an update may leave the owner out, and a different id is refused. The service role is not
// checked.
void DevRestStore::checkOwnerValue(const Table& t, Json& row, const Caller& caller, bool fillMissing) const {
    if (t.spec.ownerColumn.isEmpty() || caller.isService()) return;
    const QString rls = "new row violates row-level security policy for table \"" + t.spec.name + "\"";
    if (!caller.isUser()) throw RestFailure(401, "42501", rls);
    const std::string k = t.spec.ownerColumn.toStdString();
    if (!row.contains(k) || row[k].is_null()) {
        if (fillMissing) row[k] = caller.userId.toStdString();
        return;
    }
    if (!row[k].is_string() || row[k].get<std::string>() != caller.userId.toStdString())
        throw RestFailure(403, "42501", rls);
}

// Optimistic locking: a client sends the updated_at it last saw, and the write fails if the row
// has moved on since. Without that value nothing is checked.
void DevRestStore::checkStale(const Table& t, const Json& stored, const Json& expected) const {
    if (expected.is_null()) return;
    const QString exp = textOf(expected);
    const QString have = stored.contains("updated_at") ? textOf(stored["updated_at"]) : QString();
    const auto a = parseInstantMicros(exp);
    const auto b = parseInstantMicros(have);
    // Comparing as instants lets "Z" and "+00:00" forms of the same moment agree; if either is no
    // timestamp, the texts must be equal.
    const bool same = (a && b) ? *a == *b : exp == have;
    if (!same)
        throw RestFailure(400, "P0001",
                          "STALE_UPDATE: " + t.spec.name +
                              " row changed on the server "
                              "(expected_updated_at " +
                              exp + ", updated_at " + have + ")");
}

std::vector<qint64> DevRestStore::matchingSeqs(const Table& t, const Caller& caller,
                                               const std::vector<Condition>& where, Use use) const {
    std::vector<qint64> out;
    const bool covered = adminCovers(t, caller, use);
    // A filter on the primary key reads one row through the key's index, as a
    // database would, so a request's cost does not grow with the table. Only
    // a text key is taken from the index: it equals the filter text exactly.
    if (t.spec.primaryKey.size() == 1) {
        for (const Condition& c : where) {
            if (c.kind != Condition::Kind::leaf || c.negate || c.op != QLatin1String("eq") ||
                c.column != t.spec.primaryKey.front())
                continue;
            const auto idx = t.indexes.find("pkey");
            if (idx == t.indexes.end()) break;
            // The key is written in the form indexKey gives a single text column, for example
            // ["abc"].
            const auto hit = idx->second.find(Json::array({c.value.toStdString()}).dump());
            // No hit does not yet mean no row: a numeric key is indexed as text but compares by
            // value. The full scan below decides.
            if (hit == idx->second.end()) break;
            const Json& row = t.rows.at(hit->second);
            const auto key = row.find(c.column.toStdString());
            if (key == row.end() || !key->is_string()) break;
            // The index finds just the candidate; its visibility and the other filters still
            // count.
            if (visible(t, row, caller, covered) && matchesAll(where, row)) out.push_back(hit->second);
            return out;
        }
    }
    for (const auto& [seq, row] : t.rows)
        if (visible(t, row, caller, covered) && matchesAll(where, row)) out.push_back(seq);
    return out;
}

// Returns row numbers in ascending id order and stops at `wanted` if given. It relies on byId
// holding every row, so handle calls it only for tables keyed by id with unorderedIds at 0.
std::vector<qint64> DevRestStore::seqsById(const Table& t, const Caller& caller, const std::vector<Condition>& where,
                                           std::optional<qint64> wanted) const {
    const bool covered = adminCovers(t, caller, Use::read);
    const auto& byId = t.byId;
    const auto less = byId.key_comp();
    // Every id compares as text here, so the id filters bound a range of `byId`; each row in
    // it is still checked against every filter.
    auto lo = byId.begin(), hi = byId.end();
    const QStringList* among = nullptr;
    for (const Condition& c : where) {
        if (c.kind != Condition::Kind::leaf || c.negate || c.column != QLatin1String("id")) continue;
        if (c.op == QLatin1String("in")) {
            // An "in" list is walked directly. If there are several, the last one leads and
            // matchesAll still applies the others.
            among = &c.list;
            continue;
        }
        const bool lower = c.op == QLatin1String("gt") || c.op == QLatin1String("gte") || c.op == QLatin1String("eq");
        const bool upper = c.op == QLatin1String("lt") || c.op == QLatin1String("lte") || c.op == QLatin1String("eq");
        if (lower) {
            // lo is the first entry inside the range and hi the first one after it. With ids a, b,
            // c, d, "gt.a" and "lt.d" set lo to b and hi to d, which leaves b and c.
            const auto from = c.op == QLatin1String("gt") ? byId.upper_bound(c.value) : byId.lower_bound(c.value);
            if (from == byId.end() || (lo != byId.end() && less(lo->first, from->first))) lo = from;
        }
        if (upper) {
            const auto to = c.op == QLatin1String("lt") ? byId.lower_bound(c.value) : byId.upper_bound(c.value);
            if (to != byId.end() && (hi == byId.end() || less(to->first, hi->first))) hi = to;
        }
    }
    std::vector<qint64> out;
    // Checks the range again because listed ids come from lookups and may lie outside it.
    auto take = [&](const QString& id, qint64 seq) {
        if (lo == byId.end() || less(id, lo->first)) return;
        if (hi != byId.end() && !less(id, hi->first)) return;
        const Json& row = t.rows.at(seq);
        if (visible(t, row, caller, covered) && matchesAll(where, row)) out.push_back(seq);
    };
    if (among) {
        // An id equals a listed text only when it is that text.
        std::vector<std::pair<QString, qint64>> listed;
        for (const QString& id : *among)
            if (const auto it = byId.find(id); it != byId.end()) listed.emplace_back(it->first, it->second);
        std::sort(listed.begin(), listed.end(), [&](const auto& a, const auto& b) { return less(a.first, b.first); });
        // An id named twice in the list must yield its row once; the sort above puts the copies
        // side by side.
        listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
        for (const auto& [id, seq] : listed) {
            // `out` holds accepted rows only, so hidden or filtered rows do not use up the page.
            if (wanted && qint64(out.size()) >= *wanted) break;
            take(id, seq);
        }
        return out;
    }
    if (lo != byId.end() && hi != byId.end() && !less(lo->first, hi->first)) return out;
    for (auto it = lo; it != hi && (!wanted || qint64(out.size()) < *wanted); ++it) take(it->first, it->second);
    return out;
}

std::vector<Json> DevRestStore::select(const QString& name, const Caller& caller, const std::vector<Condition>& where) {
    Table& t = table(name);
    std::vector<Json> out;
    for (qint64 seq : matchingSeqs(t, caller, where, Use::read)) out.push_back(t.rows.at(seq));
    return out;
}

namespace {
// A write worked out but not applied. For a new row `old` is null and seq gets its number at the
// apply step; for a change seq names the stored row.
struct Plan {
    bool isNew = true;
    qint64 seq = 0;
    Json row;
    Json old;
};

// Reads each key column directly, so call it once indexKey has found a key, which proves that the
// columns are there.
RestFailure uniqueViolation(const QString& name, const QStringList& cols, const Json& row) {
    QStringList vals;
    for (const QString& c : cols) vals << textOf(row[c.toStdString()]);
    return RestFailure(409, "23505", "duplicate key value violates unique constraint \"" + name + "\"",
                       "Key (" + sqlIdentList(cols) + ")=(" + vals.join(", ") + ") already exists.");
}

// The hosted backend carries a client's new name into the vehicles and
// properties of the client that belong to the same owner, stamped like any
// other update of theirs.
void carryClientName(DevRestStore& store, const QString& table, const Json& old, const Json& row) {
    if (table != QLatin1String("clients") || !row.contains("name") || !row["name"].is_string()) return;
    // An unchanged name stops here, so ordinary edits of a client do not stamp its vehicles and
    // properties.
    if (old.is_object() && old.value("name", Json()) == row["name"]) return;
    // Both ids are read as strings for the filters below, so other types must leave first.
    if (!row.value("id", Json()).is_string() || !row.value("user_id", Json()).is_string()) return;
    auto equals = [](const char* column, const Json& value) {
        Condition c;
        c.column = QString::fromLatin1(column);
        c.op = QStringLiteral("eq");
        c.value = QString::fromStdString(value.get<std::string>());
        return c;
    };
    const std::vector<Condition> where = {equals("client_id", row["id"]), equals("user_id", row["user_id"])};
    Json patch = Json::object();
    patch["client_name"] = row["name"];
    // The service role gets past owner and write rules; the user_id filter keeps the update to
    // rows of the same owner.
    const Caller service{QStringLiteral("service_role"), QString()};
    // update calls carryClientName again for these tables, but that call returns at its first
    // line, so there is no loop.
    for (const char* t : {"vehicles", "properties"})
        if (store.spec(QString::fromLatin1(t))) store.update(QString::fromLatin1(t), service, where, patch);
}

}  // namespace

// Plans and checks all rows before storing the first, so one bad row refuses the whole batch. With
// `upsert` a row whose conflict key exists is merged into the stored one. Returns the rows as
// stored, without skipped duplicates.
std::vector<Json> DevRestStore::insert(const QString& name, const Caller& caller, Json body, bool upsert,
                                       bool ignoreDuplicates, QStringList onConflict) {
    Table& t = table(name);
    checkWritable(t, caller, true);
    if (body.is_object()) body = Json::array({body});
    if (!body.is_array()) throw RestFailure(400, "PGRST102", "Empty or invalid json");
    // Without on_conflict the primary key decides. The columns must match a unique constraint in
    // the same order; if none fits, only an upsert is refused.
    const QStringList conflictCols = onConflict.isEmpty() ? t.spec.primaryKey : onConflict;
    std::string conflictIndex;
    if (conflictCols == t.spec.primaryKey) conflictIndex = "pkey";
    for (const UniqueSpec& u : t.spec.uniques)
        if (u.columns == conflictCols) conflictIndex = u.name.toStdString();
    if (conflictIndex.empty() && upsert)
        throw RestFailure(400, "42P10",
                          "there is no unique or exclusion constraint matching the ON CONFLICT "
                          "specification");

    const QString now = nowText();
    const std::string owner = t.spec.ownerColumn.toStdString();
    std::vector<Plan> plans;
    std::unordered_map<std::string, qint64> plannedMax;
    std::unordered_map<std::string, size_t> batchKeys;
    for (Json row : body) {
        if (!row.is_object()) throw RestFailure(400, "PGRST102", "Empty or invalid json");
        Json expected;
        // A control value for checkStale and not a column, so it is taken out before the row is
        // stored.
        if (row.contains("expected_updated_at")) {
            expected = row["expected_updated_at"];
            row.erase("expected_updated_at");
        }
        // The owner must be settled first, since the record number below is counted per owner.
        checkOwnerValue(t, row, caller, true);
        if (t.spec.fillFromCaller && caller.isUser()) t.spec.fillFromCaller(caller, row);
        // Filled in before the conflict key is computed; a fresh id matches no stored row, so such
        // a row is always new.
        if (t.spec.primaryKey == QStringList{"id"} && (!row.contains("id") || row["id"].is_null()))
            row["id"] = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        if (uuidIdsOnly_ && t.spec.primaryKey == QStringList{"id"} && row["id"].is_string() &&
            QUuid::fromString(QString::fromStdString(row["id"].get<std::string>())).isNull())
            throw RestFailure(400, "22P02",
                              "invalid input syntax for type uuid: \"" +
                                  QString::fromStdString(row["id"].get<std::string>()) + "\"");
        const auto key = indexKey(row, conflictCols);
        if (key) {
            // Two rows of one batch with the same key cannot both be planned against the stored
            // state, so the second is refused, with another code for an upsert than for a plain
            // insert.
            if (batchKeys.count(*key))
                throw RestFailure(upsert ? 400 : 409, upsert ? "21000" : "23505",
                                  upsert ? "ON CONFLICT DO UPDATE command cannot affect row a "
                                           "second time"
                                         : "duplicate key value violates unique constraint \"" +
                                               QString::fromStdString(conflictIndex == "pkey"
                                                                          ? (name + "_pkey").toStdString()
                                                                          : conflictIndex) +
                                               "\"");
            batchKeys[*key] = plans.size();
        }
        const auto& idx = t.indexes[conflictIndex.empty() ? "pkey" : conflictIndex];
        const auto hit = key ? idx.find(*key) : idx.end();
        if (hit != idx.end()) {
            const Json& old = t.rows.at(hit->second);
            if (!upsert)
                throw uniqueViolation(conflictIndex == "pkey" ? name + "_pkey" : QString::fromStdString(conflictIndex),
                                      conflictCols, row);
            // The stored row stays as it is, and the sent one appears neither in the answer nor in
            // the changes.
            if (ignoreDuplicates) continue;
            // An upsert must not overwrite a row the caller could not read, so a clash with a
            // hidden row is a 403.
            if (!visible(t, old, caller))
                throw RestFailure(403, "42501",
                                  "new row violates row-level security policy (USING expression) "
                                  "for table \"" +
                                      name + "\"");
            checkStale(t, old, expected);
            // Sent fields replace the stored ones and fields not sent keep their values.
            Json merged = old;
            for (auto it = row.begin(); it != row.end(); ++it) {
                if (t.spec.recordNo && it.key() == "record_no" && old.contains("record_no") &&
                    !old["record_no"].is_null())
                    continue;  // the server's number stays
                merged[it.key()] = it.value();
            }
            if (t.spec.stampUpdatedAt) merged["updated_at"] = now.toStdString();
            plans.push_back({false, hit->second, merged, old});
        } else {
            // A created_at from the client is kept, while updated_at is overwritten with the
            // server's time whenever the table stamps it.
            if (t.spec.stampCreatedAt && (!row.contains("created_at") || row["created_at"].is_null()))
                row["created_at"] = now.toStdString();
            if (t.spec.stampUpdatedAt) row["updated_at"] = now.toStdString();
            if (t.spec.recordNo) {
                const std::string o = !owner.empty() && row.value(owner, Json()).is_string()
                                          ? row[owner].get<std::string>()
                                          : std::string();
                // Numbers given within the batch count as well: with a stored maximum of 7, two
                // new rows of one owner get 8 and 9. A number sent by the client is replaced.
                qint64& mx = plannedMax[o];
                mx = std::max(mx, t.maxRecordNo[o]) + 1;
                row["record_no"] = mx;
            }
            plans.push_back({true, 0, row, Json()});
        }
    }

    // Other unique constraints, against stored rows and within the batch.
    std::vector<std::tuple<std::string, QStringList, QStringList>> checks{{"pkey", t.spec.primaryKey, {}}};
    for (const UniqueSpec& u : t.spec.uniques) checks.emplace_back(u.name.toStdString(), u.columns, u.dayColumns);
    for (const auto& [idxName, cols, days] : checks) {
        std::unordered_map<std::string, size_t> seen;
        for (size_t i = 0; i < plans.size(); ++i) {
            const auto k = indexKey(plans[i].row, cols, days);
            if (!k) continue;
            const QString cname = idxName == "pkey" ? name + "_pkey" : QString::fromStdString(idxName);
            auto& idx = t.indexes[idxName];
            auto hit = idx.find(*k);
            // A changed row finds its own entry in the index, which is no clash; a new row has
            // none, so any hit is one.
            if (hit != idx.end() && (plans[i].isNew || hit->second != plans[i].seq))
                throw uniqueViolation(cname, cols, plans[i].row);
            if (seen.count(*k)) throw uniqueViolation(cname, cols, plans[i].row);
            seen[*k] = i;
        }
    }

    for (const Plan& p : plans) checkParents(t, p.row);

    // Sees just the rows that are really new, as the last check before anything is stored, so
    // throwing here leaves the table as it was.
    if (t.spec.beforeInsert) {
        std::vector<const Json*> fresh;
        for (const Plan& p : plans)
            if (p.isNew) fresh.push_back(&p.row);
        if (!fresh.empty()) t.spec.beforeInsert(caller, fresh);
    }

    std::vector<Json> out;
    saveForUndo(t);
    {
        DevDb::Tx tx(db_);
        // For each row the old index entries go first, then the new row is set, indexed and
        // written, since persist reads it from t.rows.
        for (Plan& p : plans) {
            if (p.isNew) {
                p.seq = t.nextSeq++;
            } else {
                unindexRow(t, p.seq, p.old);
            }
            t.rows[p.seq] = p.row;
            indexRow(t, p.seq, p.row);
            persist(t, p.seq);
            out.push_back(p.row);
        }
        tx.commit();
    }
    // Announced after the commit, so a listener that reads the store finds all rows of the batch
    // in place.
    for (const Plan& p : plans) {
        emitChange(name, p.isNew ? "INSERT" : "UPDATE", p.row, p.old);
        if (!p.isNew) carryClientName(*this, name, p.old, p.row);
    }
    return out;
}

// Applies one patch to each matching row the caller may write, planned and checked before anything
// is stored. No match is no error and gives an empty result.
std::vector<Json> DevRestStore::update(const QString& name, const Caller& caller, const std::vector<Condition>& where,
                                       Json patch) {
    Table& t = table(name);
    checkWritable(t, caller, false);
    if (!patch.is_object()) throw RestFailure(400, "PGRST102", "Empty or invalid json");
    Json expected;
    if (patch.contains("expected_updated_at")) {
        expected = patch["expected_updated_at"];
        patch.erase("expected_updated_at");
    }
    checkOwnerValue(t, patch, caller, false);
    const QString now = nowText();
    std::vector<Plan> plans;
    for (qint64 seq : matchingSeqs(t, caller, where, Use::write)) {
        const Json& old = t.rows.at(seq);
        // One stale row refuses the whole patch, the rows that were still current included.
        checkStale(t, old, expected);
        Json merged = old;
        for (auto it = patch.begin(); it != patch.end(); ++it) {
            // A record number once set cannot be changed by a patch; the field is passed over
            // without an error.
            if (t.spec.recordNo && it.key() == "record_no" && old.contains("record_no") && !old["record_no"].is_null())
                continue;
            merged[it.key()] = it.value();
        }
        if (t.spec.stampUpdatedAt) merged["updated_at"] = now.toStdString();
        plans.push_back({false, seq, merged, old});
    }
    for (const Plan& p : plans) checkParents(t, p.row);
    std::vector<std::tuple<std::string, QStringList, QStringList>> checks{{"pkey", t.spec.primaryKey, {}}};
    for (const UniqueSpec& u : t.spec.uniques) checks.emplace_back(u.name.toStdString(), u.columns, u.dayColumns);
    for (const auto& [idxName, cols, days] : checks) {
        std::unordered_map<std::string, size_t> seen;
        for (size_t i = 0; i < plans.size(); ++i) {
            const auto k = indexKey(plans[i].row, cols, days);
            if (!k) continue;
            const QString cname = idxName == "pkey" ? name + "_pkey" : QString::fromStdString(idxName);
            auto& idx = t.indexes[idxName];
            auto hit = idx.find(*k);
            // `seen` catches a patch that gives two matched rows the same unique value, which the
            // stored index cannot show yet.
            if ((hit != idx.end() && hit->second != plans[i].seq) || seen.count(*k))
                throw uniqueViolation(cname, cols, plans[i].row);
            seen[*k] = i;
        }
    }
    std::vector<Json> out;
    saveForUndo(t);
    {
        DevDb::Tx tx(db_);
        for (Plan& p : plans) {
            unindexRow(t, p.seq, p.old);
            t.rows[p.seq] = p.row;
            indexRow(t, p.seq, p.row);
            persist(t, p.seq);
            out.push_back(p.row);
        }
        tx.commit();
    }
    for (const Plan& p : plans) {
        emitChange(name, "UPDATE", p.row, p.old);
        carryClientName(*this, name, p.old, p.row);
    }
    return out;
}

std::vector<Json> DevRestStore::remove(const QString& name, const Caller& caller, const std::vector<Condition>& where) {
    Table& t = table(name);
    checkWritable(t, caller, false);
    std::vector<Json> out;
    saveForUndo(t);
    {
        DevDb::Tx tx(db_);
        // The row numbers are collected before the loop body runs, so erasing from t.rows does not
        // disturb the walk.
        for (qint64 seq : matchingSeqs(t, caller, where, Use::write)) {
            // A copy is needed because unindexRow, the answer and the DELETE event still use the
            // row after it has left the table.
            Json old = t.rows.at(seq);
            unindexRow(t, seq, old);
            t.rows.erase(seq);
            unpersist(t, seq);
            out.push_back(std::move(old));
        }
        tx.commit();
    }
    for (const Json& old : out) emitChange(name, "DELETE", Json(), old);
    return out;
}

// Turns one HTTP request into a response. A RestFailure from any step becomes its status and JSON
// body; other exceptions pass on to the caller.
RestResponse DevRestStore::handle(const RestRequest& req, const Caller& caller) {
    RestResponse resp;
    resp.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")));
    try {
        Table& t = table(req.table);
        ParsedQuery q = parseRestQuery(req.query);
        const auto shape = parseSelect(q.select);
        QString ret = "minimal", resolution, count;
        // Prefer is a comma-separated list, such as "return=representation,count=exact"; tokens
        // not known here are ignored.
        for (const QString& token : req.headers.value("prefer").split(',')) {
            const QString tk = token.trimmed();
            if (tk.startsWith("return="))
                ret = tk.mid(7);
            else if (tk.startsWith("resolution="))
                resolution = tk.mid(11);
            else if (tk.startsWith("count="))
                count = tk.mid(6);
        }
        const bool single = req.headers.value("accept").contains(QLatin1String("application/vnd.pgrst.object+json"));
        Json body;
        if (req.method == "POST" || req.method == "PATCH") {
            try {
                // An empty body reads as JSON null, which insert and update refuse as invalid.
                body = Json::parse(req.body.isEmpty() ? QByteArray("null").toStdString() : req.body.toStdString());
            } catch (const std::exception&) {
                throw RestFailure(400, "PGRST102", "Empty or invalid json");
            }
        }
        auto singleFailure = [](size_t n) {
            return RestFailure(406, "PGRST116", "JSON object requested, multiple (or no) rows returned",
                               QString("The result contains %1 rows").arg(n));
        };

        std::vector<Json> rows;
        std::optional<qint64> total;
        qint64 first = 0;
        if (req.method == "GET" || req.method == "HEAD") {
            qint64 offset = q.offset;
            std::optional<qint64> limit = q.limit;
            const QString range = req.headers.value("range");
            static const QRegularExpression rangeRe(QStringLiteral("^(?:items=)?(\\d+)-(\\d*)$"));
            if (const auto m = rangeRe.match(range.trimmed()); m.hasMatch()) {
                offset = m.captured(1).toLongLong();
                // Both ends of a range count, so "0-24" means offset 0 and limit 25. An open range
                // such as "50-" sets the offset and keeps the limit of the query.
                if (!m.captured(2).isEmpty()) limit = m.captured(2).toLongLong() - offset + 1;
            }
            // A page in id order (as the pull asks for) is read off the id order kept per
            // table, so its cost follows the page, not the table.
            const bool byIdOrder = q.order.size() == 1 && q.order.front().column == QLatin1String("id") &&
                                   q.order.front().ascending && !q.order.front().nullsFirst.value_or(false) &&
                                   count != QLatin1String("exact") && keyedById(t.spec) && t.unorderedIds == 0;
            // An exact count needs all matching rows, and descending order or nulls first does not
            // fit byId, so those requests take the select and sort path.
            if (byIdOrder) {
                std::optional<qint64> wanted;
                // The skipped rows must be fetched too, since the offset is cut off below: offset
                // 20 with limit 10 asks for 30.
                if (limit) wanted = offset + std::max<qint64>(*limit, 0);
                for (qint64 seq : seqsById(t, caller, q.conditions, wanted)) rows.push_back(t.rows.at(seq));
            } else {
                rows = select(req.table, caller, q.conditions);
            }
            if (!byIdOrder && !q.order.empty()) {
                // The stable sort leaves rows that tie in all terms in the order in which select
                // returned them.
                std::stable_sort(rows.begin(), rows.end(), [&](const Json& a, const Json& b) {
                    for (const OrderTerm& o : q.order) {
                        const std::string k = o.column.toStdString();
                        const bool an = !a.contains(k) || a[k].is_null();
                        const bool bn = !b.contains(k) || b[k].is_null();
                        // Unless the request says otherwise, nulls come last when ascending and
                        // first when descending, as in PostgreSQL.
                        const bool nullsFirst = o.nullsFirst.value_or(!o.ascending);
                        if (an || bn) {
                            if (an && bn) continue;
                            return an ? nullsFirst : !nullsFirst;
                        }
                        const int c = compareValues(a[k], b[k]);
                        if (c != 0) return o.ascending ? c < 0 : c > 0;
                    }
                    return false;
                });
            }
            // Counted before the page is cut. The id order path may have stopped early, so it
            // leaves the total unset.
            if (!byIdOrder) total = qint64(rows.size());
            first = offset;
            if (offset >= qint64(rows.size()))
                rows.clear();
            else
                rows.erase(rows.begin(), rows.begin() + offset);
            if (limit && *limit < qint64(rows.size())) rows.resize(size_t(*limit));
            // Tested after paging, so a limit of 1 can turn many matches into one object.
            if (single && rows.size() != 1) throw singleFailure(rows.size());
            resp.status = 200;
        } else if (req.method == "POST") {
            const size_t n = body.is_array() ? body.size() : 1;
            // Decided from the body before insert runs, so a refused request stores nothing.
            if (single && n != 1) throw singleFailure(n);
            rows =
                insert(req.table, caller, body, !resolution.isEmpty(), resolution == "ignore-duplicates", q.onConflict);
            resp.status = 201;
        } else if (req.method == "PATCH") {
            if (single) {
                // Counts the rows first, because the write must not happen when it would touch
                // none or several.
                const size_t n = matchingSeqs(t, caller, q.conditions, Use::write).size();
                if (n != 1) throw singleFailure(n);
            }
            rows = update(req.table, caller, q.conditions, body);
            resp.status = 200;
        } else if (req.method == "DELETE") {
            if (single) {
                const size_t n = matchingSeqs(t, caller, q.conditions, Use::write).size();
                if (n != 1) throw singleFailure(n);
            }
            rows = remove(req.table, caller, q.conditions);
            resp.status = 200;
        } else {
            throw RestFailure(405, "PGRST117", "Unsupported HTTP method: " + req.method);
        }

        const bool isRead = req.method == "GET" || req.method == "HEAD";
        // Without return=representation a write has no body: POST keeps 201, while PATCH and
        // DELETE turn into 204.
        if (!isRead && ret != "representation") {
            if (req.method != "POST") resp.status = 204;
            resp.body.clear();
        } else if (single) {
            resp.body = QByteArray::fromStdString(shapeRow(rows.front(), shape).dump());
        } else {
            Json arr = Json::array();
            for (const Json& r : rows) arr.push_back(shapeRow(r, shape));
            resp.body = QByteArray::fromStdString(arr.dump());
        }
        if (isRead && count == "exact" && total) {
            const QByteArray range =
                rows.empty() ? QByteArray("*")
                             : QByteArray::number(first) + '-' + QByteArray::number(first + qint64(rows.size()) - 1);
            resp.headers.append(qMakePair(QByteArray("Content-Range"), range + '/' + QByteArray::number(*total)));
        } else if (isRead) {
            resp.headers.append(qMakePair(QByteArray("Content-Range"),
                                          rows.empty()
                                              ? QByteArray("*/*")
                                              : QByteArray::number(first) + '-' +
                                                    QByteArray::number(first + qint64(rows.size()) - 1) + "/*"));
        }
        // Cleared last, so HEAD has the same status and Content-Range as the matching GET.
        if (req.method == "HEAD") resp.body.clear();
    } catch (const RestFailure& f) {
        resp.status = f.status;
        resp.body = f.body();
    }
    return resp;
}

}  // namespace qw::dev
