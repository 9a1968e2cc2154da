/*
 * Supplies the functions that search statements call for a row: containment tests, a phone rule, a
 * sort key and the local day of a stored UTC text. registerSearchSqlFunctions() has to run on a
 * connection before a statement there can use them. Text is handled as UTF-8 bytes or code points,
 * and the sort key falls back to foldedSortKey() for input its short way refuses. Buffers reused
 * between rows are thread-local, while a compiled pattern belongs to SQLite.
 */
#include "search/search_sql_functions.h"

#include "search/search_normalizer.h"

#include <QHash>
#include <QString>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
long long daysFromCivil(int y, int m, int d) {
    // The year is counted from March, which puts the leap day at its end; January and February
    // belong to the year before.
    y -= m <= 2;
    // Subtracting 399 makes the division round down for negative years too, so the year within the
    // era stays between 0 and 399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the era is 4, the year within it 369 and the day of the year 306, so the day
    // within the era is 135080; 584388 + 135080 - 719468 gives 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Reads exactly count digits. On failure pos has not moved, but value may hold part of a number,
// so callers must not use it then.
bool readDigits(const char* s, int len, int& pos, int count, int& value) {
    if (pos + count > len) return false;
    value = 0;
    for (int i = 0; i < count; ++i) {
        const char c = s[pos + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    pos += count;
    return true;
}

// Consumes the character only if it is next. Callers may ignore the result where the character is
// optional, as with the colon in a zone offset.
bool expect(const char* s, int len, int& pos, char c) {
    if (pos < len && s[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// Writes leading zeros, so the result is exactly ten characters and a terminator; text comparison
// and masks rely on that width.
void writeDay(char out[11], int y, int m, int d) {
    const int parts[] = {(y / 1000) % 10, (y / 100) % 10, (y / 10) % 10, y % 10};
    for (int i = 0; i < 4; ++i) out[i] = char('0' + parts[i]);
    out[4] = '-';
    out[5] = char('0' + (m / 10) % 10);
    out[6] = char('0' + m % 10);
    out[7] = '-';
    out[8] = char('0' + (d / 10) % 10);
    out[9] = char('0' + d % 10);
    out[10] = '\0';
}

void localDayFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    // The byte count is asked for after the text, since sqlite3_value_text() may convert the value
    // and the count must be that of the converted text.
    const int len = sqlite3_value_bytes(argv[0]);
    char day[11];
    if (text && localDayOfUtcText(text, len, day)) {
        // The buffer is on the stack, so SQLite has to take a copy.
        sqlite3_result_text(ctx, day, 10, SQLITE_TRANSIENT);
    } else {
        // A value that is not read as a date is handed back unchanged rather than as NULL.
        sqlite3_result_value(ctx, argv[0]);
    }
}

// The sort key's replacements as UTF-8, by code point.
const QHash<char32_t, QByteArray>& foldKeyUtf8() {
    static const QHash<char32_t, QByteArray> map = [] {
        QHash<char32_t, QByteArray> m;
        for (const auto& [key, value] : SearchNormalizer::sqlFoldMap()) m.insert(key, value.toUtf8());
        return m;
    }();
    return map;
}

// One code point of well-formed UTF-8 below U+10000 that is no surrogate and
// no U+FFFE/U+FFFF; 0 (and p unmoved) for anything else.
char32_t nextPlainCodePoint(const unsigned char*& p, const unsigned char* end) {
    const unsigned char c = p[0];
    // The range starts at C2 because C0 and C1 could only begin overlong forms. The bytes C3 9F
    // give (3 << 6) | 1F = DF, which is ß. A successful result is at least 80 hex, so 0 can stand
    // for refusal.
    if (c >= 0xC2 && c <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
        const char32_t cp = (char32_t(c & 0x1F) << 6) | (p[1] & 0x3F);
        p += 2;
        return cp;
    }
    if (c >= 0xE0 && c <= 0xEF && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
        const char32_t cp = (char32_t(c & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF) || cp >= 0xFFFE) return 0;
        p += 3;
        return cp;
    }
    return 0;
}

// foldedSortKey() straight on the stored UTF-8, without a round trip through
// QString; false when the text holds something the short way does not read
// exactly as QString does (malformed bytes, code points beyond U+FFFD).
bool appendFoldKey(std::string& out, const unsigned char* p, int len) {
    const unsigned char* end = p + len;
    const auto& map = foldKeyUtf8();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            out += char(c >= 'A' && c <= 'Z' ? c + 32 : c);
            ++p;
            continue;
        }
        // Decoding moves p, so the start is kept for copying a letter without a replacement byte
        // for byte.
        const unsigned char* start = p;
        const char32_t cp = nextPlainCodePoint(p, end);
        // out may already hold the beginning of the key; the caller must discard it.
        if (!cp) return false;
        if (const auto it = map.constFind(cp); it != map.constEnd())
            out.append(it->constData(), size_t(it->size()));
        else
            out.append(reinterpret_cast<const char*>(start), size_t(p - start));
    }
    return true;
}

void foldKeyFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* text = sqlite3_value_text(argv[0]);
    const int len = sqlite3_value_bytes(argv[0]);
    // Called once per sorted row: one buffer per thread, reused.
    thread_local std::string key;
    // Clearing keeps the capacity, so later rows seldom allocate. Because the buffer is reused,
    // the result below has to be copied by SQLite.
    key.clear();
    if (appendFoldKey(key, text, len)) {
        sqlite3_result_text(ctx, key.data(), int(key.size()), SQLITE_TRANSIENT);
        return;
    }
    // Starts again from the stored text and ignores the partial key.
    const QByteArray slow = foldedSortKey(QString::fromUtf8(reinterpret_cast<const char*>(text), len)).toUtf8();
    sqlite3_result_text(ctx, slow.constData(), int(slow.size()), SQLITE_TRANSIENT);
}

// A contains-pattern of the search builder ("*", then literals and
// [classes], then "*") compiled to one set of code points per position.
struct PositionSet {
    // Code point 97, the letter a, is word 97 >> 6 = 1 and bit 97 & 63 = 33.
    std::uint64_t ascii[2] = {0, 0};  // most stored text is ASCII: one bit test
    std::vector<char32_t> other;

    void add(char32_t c) {
        if (c < 128)
            ascii[c >> 6] |= std::uint64_t(1) << (c & 63);
        else
            other.push_back(c);
    }
    bool empty() const { return !ascii[0] && !ascii[1] && other.empty(); }
    bool has(char32_t c) const {
        if (c < 128) return (ascii[c >> 6] >> (c & 63)) & 1;
        return std::find(other.begin(), other.end(), c) != other.end();
    }
};

// An invalid pattern is still kept as an object, so the verdict is cached like a usable pattern.
// No positions at all, as from "**", matches any text that is not NULL.
struct ContainsPattern {
    std::vector<PositionSet> positions;
    bool valid = true;
};

ContainsPattern* compilePattern(const unsigned char* p, int len) {
    auto* pattern = new ContainsPattern;
    const unsigned char* end = p + len;
    // The length is tested first, so an empty pattern is not read, and a single * cannot serve as
    // both ends.
    if (len < 2 || p[0] != '*' || end[-1] != '*') {
        pattern->valid = false;
        return pattern;
    }
    ++p;
    --end;
    while (p < end) {
        const char32_t c = nextStoredCodePoint(p, end);
        PositionSet set;
        if (c == U'[') {
            while (p < end) {
                const char32_t m = nextStoredCodePoint(p, end);
                // A ] in first place is a member, as in GLOB: "[]a]" accepts ] or a. The class
                // ends at the next ].
                if (m == U']' && !set.empty()) break;
                set.add(m);
            }
        } else if (c == U'*' || c == U'?') {
            pattern->valid = false;  // never produced by the builder
            return pattern;
        } else {
            set.add(c);
        }
        // One set stands for one code point of text: "*a[bB]*" gives two positions, {a} and {b,
        // B}.
        pattern->positions.push_back(std::move(set));
    }
    return pattern;
}

// Decodes the whole value first, so that positions and text advance by code points and not by
// bytes. Separators are dropped from the text only, so a compact pattern must arrive without them.
bool containsMatch(const ContainsPattern& pattern, sqlite3_value* value, bool skipSeparators) {
    const unsigned char* p = sqlite3_value_text(value);
    const unsigned char* end = p + sqlite3_value_bytes(value);
    thread_local std::vector<char32_t> text;
    text.clear();
    while (p < end) {
        const char32_t c = nextStoredCodePoint(p, end);
        if (!skipSeparators || !isCompactSeparator(c)) text.push_back(c);
    }
    const auto& pos = pattern.positions;
    const size_t m = pos.size(), n = text.size();
    if (m == 0) return true;
    // Written as i + m <= n because n - m would wrap around when the text is shorter than the
    // pattern. For "*b[cç]*" and "abç" the match is found at i = 1.
    for (size_t i = 0; i + m <= n; ++i) {
        size_t k = 0;
        while (k < m && pos[k].has(text[i + k])) ++k;
        if (k == m) return true;
    }
    return false;
}

// (pattern, text, ...): 1 when any text matches, NULL when every text is NULL
// (as the OR of GLOBs would give), else 0.
void containsImpl(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool skipSeparators) {
    if (argc < 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // SQLite keeps the compiled pattern with the statement while the argument stays constant, so
    // rows after the first usually skip compilation.
    auto* pattern = static_cast<ContainsPattern*>(sqlite3_get_auxdata(ctx, 0));
    if (!pattern) {
        pattern = compilePattern(sqlite3_value_text(argv[0]), sqlite3_value_bytes(argv[0]));
        sqlite3_set_auxdata(ctx, 0, pattern, [](void* d) { delete static_cast<ContainsPattern*>(d); });
        // SQLite owns the object from here on and may delete it at once, for instance when memory
        // is short. It therefore has to be fetched again instead of using the old pointer.
        pattern = static_cast<ContainsPattern*>(sqlite3_get_auxdata(ctx, 0));
        if (!pattern) {
            sqlite3_result_error_nomem(ctx);
            return;
        }
    }
    if (!pattern->valid) {
        sqlite3_result_error(ctx, "search_contains: unsupported pattern", -1);
        return;
    }
    bool anyText = false;
    for (int i = 1; i < argc; ++i) {
        // A NULL text is passed over but does not hide a match in a later column.
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) continue;
        anyText = true;
        if (containsMatch(*pattern, argv[i], skipSeparators)) {
            sqlite3_result_int(ctx, 1);
            return;
        }
    }
    if (anyText)
        sqlite3_result_int(ctx, 0);
    else
        sqlite3_result_null(ctx);
}

void containsFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) { containsImpl(ctx, argc, argv, false); }

// The stored text "AB-12" is compared as "AB12", so "*B1*" finds it.
void containsCompactFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    containsImpl(ctx, argc, argv, true);
}

// search_phone_match(digits, text): the phone rule of the search builder on
// one stored number, in one pass instead of nested replace() calls. The text
// loses " -()+./"; it matches when it holds the digits, or when its form
// without a trunk prefix is a tail of the digits, at least 7 characters long.
// NULL when either argument is NULL.
void phoneMatchFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::string_view digits(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])),
                                  size_t(sqlite3_value_bytes(argv[0])));
    const auto* p = sqlite3_value_text(argv[1]);
    const int len = sqlite3_value_bytes(argv[1]);
    thread_local std::string number;
    number.clear();
    size_t characters = 0;
    for (int i = 0; i < len && p[i]; ++i) {
        const char c = char(p[i]);
        if (c == ' ' || c == '-' || c == '(' || c == ')' || c == '+' || c == '.' || c == '/') continue;
        number += c;
        // UTF-8 continuation bytes are not counted, so the length limits below are in characters.
        if ((p[i] & 0xC0) != 0x80) ++characters;
    }
    // Handles a query that is part of the stored number; the rest handles a query typed with more
    // in front than was stored.
    if (std::string_view(number).find(digits) != std::string_view::npos) {
        sqlite3_result_int(ctx, 1);
        return;
    }
    std::string_view tail(number);
    // At most one prefix goes, and the limits leave at least 8 characters after "00" and 7 after
    // "0". Stored "0555 010 01 99" becomes 5550100199, which is the tail of the query
    // 905550100199.
    if (tail.substr(0, 2) == "00" && characters > 9) {
        tail.remove_prefix(2);
        characters -= 2;
    } else if (tail.substr(0, 1) == "0" && characters > 7) {
        tail.remove_prefix(1);
        characters -= 1;
    }
    // The size test must come before substr(), since the subtraction would wrap around for a tail
    // longer than the digits. The minimum of 7 keeps short stored numbers from matching the end of
    // a long query.
    const bool isTail =
        characters >= 7 && tail.size() <= digits.size() && digits.substr(digits.size() - tail.size()) == tail;
    sqlite3_result_int(ctx, isTail ? 1 : 0);
}

// search_day_glob(column, pattern, ...): the local day of the stored instant
// is worked out once and tested against every mask.
void dayGlobFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc < 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int len = sqlite3_value_bytes(argv[0]);
    char day[11];
    // Text that is not read as a date is matched as stored, so the masks can still find it by its
    // beginning.
    std::string subject;
    if (text && localDayOfUtcText(text, len, day))
        subject.assign(day, 10);
    else if (text)
        subject.assign(text, size_t(len));
    for (int i = 1; i < argc; ++i) {
        const char* pattern = reinterpret_cast<const char*>(sqlite3_value_text(argv[i]));
        if (pattern && sqlite3_strglob(pattern, subject.c_str()) == 0) {
            sqlite3_result_int(ctx, 1);
            return;
        }
    }
    sqlite3_result_int(ctx, 0);
}

}  // namespace

// Needs p < end and consumes at least one byte, so loops over it finish on malformed text too.
// Patterns and stored text go through the same decoding, which keeps them comparable.
char32_t nextStoredCodePoint(const unsigned char*& p, const unsigned char* end) {
    const unsigned char c = *p++;
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    // The mask keeps the payload bits of the first byte: E2 82 AC starts with 2 and ends as 20AC,
    // the euro sign. A sequence cut short stops at the bytes it has.
    char32_t cp = c & (0x3F >> extra);
    while (extra-- > 0 && p < end && (*p & 0xC0) == 0x80) cp = (cp << 6) | (*p++ & 0x3F);
    return cp;
}

bool isCompactSeparator(char32_t c) { return c == U'-' || c == U' ' || c == U'.' || c == U'/' || c == U'_'; }

// Writes out only when it returns true. Any offset is taken off to reach UTC, and then the
// system's zone decides the day.
bool localDayOfUtcText(const char* s, int len, char out[11]) {
    int pos = 0, y = 0, mo = 0, d = 0;
    if (!readDigits(s, len, pos, 4, y) || !expect(s, len, pos, '-') || !readDigits(s, len, pos, 2, mo) ||
        !expect(s, len, pos, '-') || !readDigits(s, len, pos, 2, d) || mo < 1 || mo > 12 || d < 1 || d > 31)
        return false;
    if (pos == len) {
        // A calendar date without a time is already a day.
        writeDay(out, y, mo, d);
        return true;
    }
    // Without a time there is no instant to convert, so a bare date was returned above without a
    // zone shift.
    if (s[pos] != 'T' && s[pos] != ' ') return false;
    ++pos;
    int h = 0, mi = 0, sec = 0;
    if (!readDigits(s, len, pos, 2, h) || !expect(s, len, pos, ':') || !readDigits(s, len, pos, 2, mi)) return false;
    // Seconds may be missing, but a colon after the minutes must be followed by two digits.
    if (expect(s, len, pos, ':') && !readDigits(s, len, pos, 2, sec)) return false;
    // The fraction is skipped without rounding, since it cannot change the day.
    if (expect(s, len, pos, '.')) {
        while (pos < len && s[pos] >= '0' && s[pos] <= '9') ++pos;
    }
    // A text without a zone is taken as UTC.
    long long offset = 0;
    if (pos < len) {
        const char z = s[pos];
        if (z == 'Z' || z == 'z') {
            ++pos;
        } else if (z == '+' || z == '-') {
            ++pos;
            int oh = 0, om = 0;
            if (!readDigits(s, len, pos, 2, oh)) return false;
            // The colon is optional, so +02:00, +0200 and +02 are all read.
            expect(s, len, pos, ':');
            if (pos < len && !readDigits(s, len, pos, 2, om)) return false;
            // The offset is later subtracted: 23:30 at +02:00 has 7200 and becomes 21:30 UTC,
            // while a zone behind UTC adds its hours.
            offset = (oh * 3600LL + om * 60LL) * (z == '-' ? -1 : 1);
        }
    }
    // Anything left over makes the text unreadable, including an unknown zone letter. A second of
    // 60 is let through for leap seconds.
    if (pos != len || h > 23 || mi > 59 || sec > 60) return false;
    const std::time_t t =
        static_cast<std::time_t>(daysFromCivil(y, mo, d) * 86400LL + h * 3600LL + mi * 60LL + sec - offset);
    std::tm local{};
    if (!localtime_r(&t, &local)) return false;
    writeDay(out, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return true;
}

// Stops at the first error and returns its code; functions registered before it stay registered.
// An argument count of -1 accepts any number, which is why the implementations check argc.
int registerSearchSqlFunctions(sqlite3* db) {
    int rc = sqlite3_create_function_v2(db, "search_contains_compact", -1,
                                        SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                        containsCompactFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
    // Not marked deterministic, because the answer depends on the system's time zone;
    // search_local_day below is the same. SQLite therefore refuses both in an index on an
    // expression.
    rc = sqlite3_create_function_v2(db, "search_day_glob", -1, SQLITE_UTF8 | SQLITE_INNOCUOUS, nullptr, dayGlobFunction,
                                    nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_create_function_v2(db, "search_contains", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                    nullptr, containsFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_create_function_v2(db, "search_phone_match", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                    nullptr, phoneMatchFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
    // Deterministic as long as the letter groups stay the same; keys stored by an earlier build
    // would not follow a change to them.
    rc = sqlite3_create_function_v2(db, "search_fold_key", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                    nullptr, foldKeyFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
    return sqlite3_create_function_v2(db, "search_local_day", 1, SQLITE_UTF8 | SQLITE_INNOCUOUS, nullptr,
                                      localDayFunction, nullptr, nullptr, nullptr);
}

}  // namespace qw
