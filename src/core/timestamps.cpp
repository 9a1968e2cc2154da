/*
 * Converts between microseconds since 1970, calendar fields and text. Text is tried first as the
 * fixed-width stored form and then by a general scanner; its wall-clock fields become an instant
 * through the offset in the text or, without one, the process's local zone. An Instant's UTC flag
 * does not change the moment, only the zone in which its fields are shown. The clock returns
 * system time unless a fixed time is set, and that shared value is guarded by one mutex.
 */
#include "core/timestamps.h"

#include "core/json.h"

#include <QRegularExpression>

#include <ctime>
#include <mutex>
#include <vector>

namespace qw {

namespace {

constexpr int64_t kMicrosPerSecond = 1'000'000;
constexpr int64_t kSecondsPerDay = 86'400;
constexpr int64_t kMicrosPerDay = kSecondsPerDay * kMicrosPerSecond;

// Rounds down where C++ division rounds towards zero. One second before 1970 must fall in day -1:
// -1 / 86400 is 0, while floorDiv gives -1.
int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// For a positive b the result lies in 0 to b - 1, also for negative a: floorMod(-1, 12) is 11.
int64_t floorMod(int64_t a, int64_t b) { return a - floorDiv(a, b) * b; }

// Days since 1970-01-01 of a proleptic Gregorian date (any year).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Years are counted from March, so that a leap day comes last and shifts no later month.
    // January and February belong to the year before.
    y -= m <= 2 ? 1 : 0;
    // The calendar repeats every 400 years, which is 146097 days.
    const int64_t era = floorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    // March is 0 and February is 11.
    const int64_t mp = (m + 9) % 12;
    // The division gives the days before the month: 31 for April (mp 1) and 61 for May (mp 2).
    const int64_t doy = (153 * mp + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the number of days from 0000-03-01 to 1970-01-01, which makes the latter day 0.
    return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil, with the same March-based years and 400-year eras.
void civilFromDays(int64_t z, int64_t& y, int& m, int& d) {
    z += 719468;
    const int64_t era = floorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    // Leap days are taken out before dividing by 365, so that the last day of a cycle stays in its
    // year. For the era's last day, 146096 - 100 + 4 - 1 = 145999, which gives year 399 and not
    // 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Turns the day of the year back into a month: day 31 gives 157 / 153 = 1, April, and the next
    // line makes it the 1st.
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

bool isLeap(int64_t y) { return (floorMod(y, 4) == 0 && floorMod(y, 100) != 0) || floorMod(y, 400) == 0; }

// m must be 1 to 12, as it indexes the table; callers check the month first.
int daysInMonth(int64_t y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

// Wall-clock fields (with roll-over) as microseconds on a UTC scale.
int64_t wallMicros(int64_t year, int month, int day, int hour, int minute, int second, int micro) {
    // Months outside 1 to 12 carry into the year: month 14 of 2023 becomes February 2024, and
    // month 0 becomes December of the year before.
    int64_t m0 = static_cast<int64_t>(month) - 1;
    year += floorDiv(m0, 12);
    m0 = floorMod(m0, 12);
    // Counting on from the first of the month lets any day number roll over: day 0 of March 2024
    // is 29 February.
    const int64_t days = daysFromCivil(year, m0 + 1, 1) + (day - 1);
    return days * kMicrosPerDay +
           (static_cast<int64_t>(hour) * 3600 + int64_t(minute) * 60 + second) * kMicrosPerSecond + micro;
}

// Offset east of UTC (seconds) of the process's local zone at an instant.
int localOffsetAt(int64_t epochSeconds) {
    std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm tm{};
    // If the system cannot convert the time, it is treated as UTC.
    if (!localtime_r(&t, &tm)) return 0;
    return static_cast<int>(tm.tm_gmtoff);
}

// The instant of a local wall-clock time. A time inside a forward jump is
// moved forward by the jump; a repeated time takes its earlier occurrence.
int64_t localWallToInstant(int64_t wall) {
    const int64_t wallSec = floorDiv(wall, kMicrosPerSecond);
    // wallSec is a local time read as if it were UTC, so it can be hours away from the real
    // instant. Looking a day to either side finds the offsets before and after a nearby clock
    // change.
    const int before = localOffsetAt(wallSec - kSecondsPerDay);
    const int here = localOffsetAt(wallSec);
    const int after = localOffsetAt(wallSec + kSecondsPerDay);
    std::optional<int64_t> best;
    for (int off : {before, here, after}) {
        const int64_t candidate = wall - int64_t(off) * kMicrosPerSecond;
        // An offset counts only if the zone really uses it at the instant it leads to. When +02:00
        // falls back to +01:00 at 03:00, 02:30 passes as both 00:30 and 01:30 UTC, and the earlier
        // one is kept.
        if (localOffsetAt(floorDiv(candidate, kMicrosPerSecond)) != off) continue;
        if (!best || candidate < *best) best = candidate;
    }
    // Inside a forward jump no offset passes. If +01:00 becomes +02:00 at 02:00, then 02:30 is
    // read with +01:00 as 01:30 UTC, which shows as 03:30.
    if (best) return *best;
    // Skipped time: read it with the offset in force before the jump.
    return wall - int64_t(before) * kMicrosPerSecond;
}

// Longer numbers are not cut. v must not be negative, as the zeros would go in front of the sign.
QString pad(int64_t v, int width) { return QString::number(v).rightJustified(width, QLatin1Char('0')); }

// Years outside 0 to 9999 get a sign and at least six digits: 12345 becomes "+012345" and -5
// becomes "-000005".
QString yearText(int64_t year) {
    if (year >= 0 && year <= 9999) return pad(year, 4);
    return (year < 0 ? QStringLiteral("-") : QStringLiteral("+")) + pad(year < 0 ? -year : year, 6);
}

// Three digits, or six when there is a part below a millisecond: 5000 gives "005" and 5007 gives
// "005007".
QString fractionText(int micro) {
    const int ms = micro / 1000;
    const int us = micro % 1000;
    QString s = pad(ms, 3);
    if (us != 0) s += pad(us, 3);
    return s;
}

// The sign is taken off first so that the divisions work on a positive number: -12600 gives
// "-03:30". Seconds appear only for offsets that are not whole minutes.
QString offsetText(int offsetSeconds) {
    const int a = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
    QString s = offsetSeconds < 0 ? QStringLiteral("-") : QStringLiteral("+");
    s += pad(a / 3600, 2) + QLatin1Char(':') + pad((a / 60) % 60, 2);
    if (a % 60 != 0) s += QLatin1Char(':') + pad(a % 60, 2);
    return s;
}

// ---- parser ----

struct Parsed {
    int64_t year = 0;
    int month = 1, day = 1, hour = 0, minute = 0, second = 0, micro = 0;
    // Kept apart from the offset, because a missing zone means local time while an offset of 0
    // means UTC.
    bool hasZone = false;
    int zoneOffsetSeconds = 0;
};

// A cursor over the text; accept() and digits() move it only when they succeed.
class Scanner {
public:
    explicit Scanner(const QString& s) : s_(s) {}
    bool atEnd() const { return i_ >= s_.size(); }
    QChar peek() const { return atEnd() ? QChar() : s_.at(i_); }
    bool accept(QChar c) {
        // peek() gives a null character at the end, so without the end check accept() of a null
        // character would step past the text.
        if (peek() == c && !atEnd()) {
            ++i_;
            return true;
        }
        return false;
    }
    bool isDigitAt(qsizetype k) const { return k < s_.size() && s_.at(k) >= u'0' && s_.at(k) <= u'9'; }
    qsizetype digitRun() const {
        qsizetype k = i_;
        while (isDigitAt(k)) ++k;
        return k - i_;
    }
    // Exactly n ASCII digits.
    bool digits(int n, int64_t& out) {
        // A longer run is fine and its rest stays unread, which is how "20240301" is split into
        // year, month and day.
        if (digitRun() < n) return false;
        out = 0;
        for (int k = 0; k < n; ++k) out = out * 10 + (s_.at(i_++).unicode() - u'0');
        return true;
    }
    qsizetype pos() const { return i_; }

private:
    // Only a reference: the text must outlive the scanner.
    const QString& s_;
    qsizetype i_ = 0;
};

bool parseTwo(Scanner& sc, int& out) {
    int64_t v = 0;
    if (!sc.digits(2, v)) return false;
    out = static_cast<int>(v);
    return true;
}

// Reads a date with an optional time and zone, and checks the field ranges only once the whole
// text has been read. The text must already be trimmed.
std::optional<Parsed> parseIso(const QString& text) {
    Scanner sc(text);
    Parsed p;
    // Year: optional sign, 4..6 digits. Without separators the year is the
    // digits left over before month and day.
    bool negative = false;
    if (sc.accept(u'+')) {
    } else if (sc.accept(u'-')) {
        negative = true;
    }
    // The length of the first digit run tells the two forms apart; a run of 7 fits neither and is
    // refused.
    const qsizetype run = sc.digitRun();
    int yearDigits = 0;
    if (run >= 4 && run <= 6) {
        yearDigits = static_cast<int>(run);  // "2024-03-01"
    } else if (run >= 8 && run <= 10) {
        yearDigits = static_cast<int>(run - 4);  // "20240301"
    } else {
        return std::nullopt;
    }
    int64_t year = 0;
    if (!sc.digits(yearDigits, year)) return std::nullopt;
    p.year = negative ? -year : year;
    // The date has both dashes or none: "2024-0301" is refused.
    const bool dashed = sc.accept(u'-');
    if (!parseTwo(sc, p.month)) return std::nullopt;
    if (dashed && !sc.accept(u'-')) return std::nullopt;
    if (!dashed && sc.peek() == u'-') return std::nullopt;
    if (!parseTwo(sc, p.day)) return std::nullopt;

    // Minutes and seconds may be left out, so "2024-03-01T12" is 12:00:00. The colons are optional
    // too: "123456" is 12:34:56.
    if (sc.accept(u'T') || sc.accept(u' ')) {
        if (!parseTwo(sc, p.hour)) return std::nullopt;
        // A ":" must be followed by the next field.
        if (sc.accept(u':') && sc.digitRun() < 2) return std::nullopt;
        if (sc.digitRun() >= 2) {
            if (!parseTwo(sc, p.minute)) return std::nullopt;
            if (sc.accept(u':') && sc.digitRun() < 2) return std::nullopt;
            if (sc.digitRun() >= 2) {
                if (!parseTwo(sc, p.second)) return std::nullopt;
                if (sc.accept(u'.') || sc.accept(u',')) {
                    const qsizetype n = sc.digitRun();
                    if (n == 0) return std::nullopt;
                    int64_t frac = 0;
                    int64_t v = 0;
                    for (qsizetype k = 0; k < n; ++k) {
                        sc.digits(1, v);
                        if (k < 6) frac = frac * 10 + v;  // digits past microseconds are ignored
                    }
                    // Scales a short fraction up to microseconds: ".5" is read as 5 and becomes
                    // 500000.
                    for (qsizetype k = n; k < 6; ++k) frac *= 10;
                    p.micro = static_cast<int>(frac);
                }
            }
        }
        // Zone, possibly after a space.
        sc.accept(u' ');
        if (sc.accept(u'Z') || sc.accept(u'z')) {
            p.hasZone = true;
        } else if (sc.peek() == u'+' || sc.peek() == u'-') {
            const bool west = sc.peek() == u'-';
            sc.accept(sc.peek());
            int oh = 0, om = 0;
            if (!parseTwo(sc, oh)) return std::nullopt;
            const bool colon = sc.accept(u':');
            // Offset minutes are optional, so "+05", "+0530" and "+05:30" are all read, but "+05:"
            // is refused.
            if (sc.digitRun() >= 2) {
                if (!parseTwo(sc, om)) return std::nullopt;
            } else if (colon) {
                return std::nullopt;
            }
            if (oh > 23 || om > 59) return std::nullopt;
            p.hasZone = true;
            // Positive is east of UTC: "-03:30" gives -12600.
            p.zoneOffsetSeconds = (west ? -1 : 1) * (oh * 3600 + om * 60);
        }
    }
    // Anything left over refuses the whole text. This includes a zone straight after a date, as in
    // "2024-03-01Z", since zones are read only after a time.
    if (!sc.atEnd()) return std::nullopt;
    // A date that does not exist is refused rather than rolled over.
    if (p.month < 1 || p.month > 12) return std::nullopt;
    // Must come after the month check, because daysInMonth() indexes a table by month.
    if (p.day < 1 || p.day > daysInMonth(p.year, p.month)) return std::nullopt;
    // Hour 24 and a leap second (":60") are refused as well.
    if (p.hour > 23 || p.minute > 59 || p.second > 59) return std::nullopt;
    return p;
}

// The stored form itself ("2024-05-01T12:34:56.789Z", or six fraction
// digits) as microseconds, read at fixed places: most texts read are in it.
// Anything else, or a field out of range, is left to the general parser.
std::optional<int64_t> storedFormMicros(const QString& t) {
    const qsizetype n = t.size();
    // These are the lengths with three and six fraction digits. The check also keeps every fixed
    // index below inside the text.
    if (n != 24 && n != 27) return std::nullopt;
    const QChar* c = t.constData();
    if (c[4] != u'-' || c[7] != u'-' || c[10] != u'T' || c[13] != u':' || c[16] != u':' || c[19] != u'.' ||
        c[n - 1] != u'Z')
        return std::nullopt;
    bool ok = true;
    // A character that is not a digit only clears ok; the value returned is then meaningless and
    // is dropped by the check below.
    const auto number = [c, &ok](qsizetype from, qsizetype count) {
        int v = 0;
        for (qsizetype k = from; k < from + count; ++k) {
            const char16_t d = c[k].unicode();
            if (d < u'0' || d > u'9') ok = false;
            v = v * 10 + int(d - u'0');
        }
        return v;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    // 24 characters leave 3 fraction digits and 27 leave 6; three digits are milliseconds and are
    // scaled up.
    int micro = number(20, n - 21);
    if (n == 24) micro *= 1000;
    // The order matters: daysInMonth() is reached only with a month from 1 to 12.
    if (!ok || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 59)
        return std::nullopt;
    return wallMicros(year, month, day, hour, minute, second, micro);
}

// The utc flag only marks the result. Text without a zone is read as local wall-clock time
// whatever the flag says.
std::optional<Instant> parseToInstant(const QString& raw, bool utc) {
    if (const auto micros = storedFormMicros(raw)) return Instant::fromMicrosSinceEpoch(*micros, utc);
    const QString text = raw.trimmed();
    if (text.isEmpty()) return std::nullopt;
    const auto p = parseIso(text);
    if (!p) return std::nullopt;
    // Six-digit years reach past the microsecond range: refuse them before the arithmetic overflows.
    if (p->year > 280'000 || p->year < -280'000) return std::nullopt;
    const int64_t wall = wallMicros(p->year, p->month, p->day, p->hour, p->minute, p->second, p->micro);
    // Keep far-off years out of the range where arithmetic overflows.
    const int64_t margin = 2 * kMicrosPerDay;
    // The wall time may lie outside the limit while its instant is inside, as an offset shifts it
    // by up to a day. So this check is loose, and the exact one follows after the shift.
    if (wall > Instant::kMaxMicros + margin || wall < -Instant::kMaxMicros - margin) return std::nullopt;
    int64_t instant = 0;
    if (p->hasZone) {
        // Offsets count east of UTC, so they are subtracted: 12:00+02:00 is 10:00 UTC.
        instant = wall - int64_t(p->zoneOffsetSeconds) * kMicrosPerSecond;
    } else {
        instant = localWallToInstant(wall);
    }
    if (instant > Instant::kMaxMicros || instant < -Instant::kMaxMicros) return std::nullopt;
    return Instant::fromMicrosSinceEpoch(instant, utc);
}

// ---- clock ----

std::mutex& clockMutex() {
    static std::mutex m;
    return m;
}
// The fixed time in microseconds, or none while the system clock is used. Hold clockMutex()
// whenever this is read or written.
std::optional<int64_t>& fixedNow() {
    static std::optional<int64_t> v;
    return v;
}

}  // namespace

// ---- Instant ----

Instant Instant::fromMicrosSinceEpoch(int64_t micros, bool utc) { return Instant(micros, utc); }

Instant Instant::fromMillisSinceEpoch(int64_t millis, bool utc) { return Instant(millis * 1000, utc); }

Instant Instant::utc(int64_t year, int month, int day, int hour, int minute, int second, int microsecond) {
    return Instant(wallMicros(year, month, day, hour, minute, second, microsecond), true);
}

Instant Instant::local(int64_t year, int month, int day, int hour, int minute, int second, int microsecond) {
    return Instant(localWallToInstant(wallMicros(year, month, day, hour, minute, second, microsecond)), false);
}

// Keeps milliseconds only. Any QDateTime that is not in UTC, including one with its own zone or
// offset, becomes an Instant shown in local time.
std::optional<Instant> Instant::fromQDateTime(const QDateTime& dt) {
    if (!dt.isValid()) return std::nullopt;
    return Instant(dt.toMSecsSinceEpoch() * 1000, dt.timeSpec() == Qt::UTC);
}

// Rounds down, so one microsecond before 1970 is millisecond -1 and not 0.
int64_t Instant::millisSinceEpoch() const { return floorDiv(micros_, 1000); }

// Shifts the instant by its zone's offset and then splits it as if it were UTC. Floor division
// keeps the time of day positive before 1970: -1 microsecond in UTC gives day -1 and
// 23:59:59.999999.
Instant::Fields Instant::fields() const {
    Fields f;
    f.offsetSeconds = utc_ ? 0 : localOffsetAt(floorDiv(micros_, kMicrosPerSecond));
    const int64_t wall = micros_ + int64_t(f.offsetSeconds) * kMicrosPerSecond;
    const int64_t days = floorDiv(wall, kMicrosPerDay);
    const int64_t inDay = floorMod(wall, kMicrosPerDay);
    civilFromDays(days, f.year, f.month, f.day);
    f.microsecond = static_cast<int>(inDay % kMicrosPerSecond);
    const int64_t secs = inDay / kMicrosPerSecond;
    f.hour = static_cast<int>(secs / 3600);
    f.minute = static_cast<int>((secs / 60) % 60);
    f.second = static_cast<int>(secs % 60);
    return f;
}

QDate Instant::date() const {
    const Fields f = fields();
    return QDate(static_cast<int>(f.year), f.month, f.day);
}

// QTime holds milliseconds, so the microseconds below that are cut off.
QTime Instant::time() const {
    const Fields f = fields();
    return QTime(f.hour, f.minute, f.second, f.microsecond / 1000);
}

QDateTime Instant::toQDateTime() const {
    return QDateTime::fromMSecsSinceEpoch(millisSinceEpoch(), utc_ ? Qt::UTC : Qt::LocalTime);
}

// Differs from toUtcIso() in that it keeps the instant's own zone, puts a space before the time
// and ends local times with their offset.
QString Instant::toString() const {
    const Fields f = fields();
    QString s = yearText(f.year) + QLatin1Char('-') + pad(f.month, 2) + QLatin1Char('-') + pad(f.day, 2) +
                QLatin1Char(' ') + pad(f.hour, 2) + QLatin1Char(':') + pad(f.minute, 2) + QLatin1Char(':') +
                pad(f.second, 2) + QLatin1Char('.') + fractionText(f.microsecond);
    s += utc_ ? QStringLiteral("Z") : offsetText(f.offsetSeconds);
    return s;
}

// ---- Clock ----

Instant Clock::now() {
    {
        // The lock covers only the look at the fixed time; the system clock is read without it.
        std::lock_guard<std::mutex> lock(clockMutex());
        if (fixedNow()) return Instant::fromMicrosSinceEpoch(*fixedNow(), false);
    }
    const auto tp = std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
    return Instant::fromMicrosSinceEpoch(tp.time_since_epoch().count(), false);
}

void Clock::setNowForTesting(std::optional<Instant> fixed) {
    std::lock_guard<std::mutex> lock(clockMutex());
    if (fixed) {
        // Only the moment is kept, not the UTC flag: now() returns it as a local instant.
        fixedNow() = fixed->microsSinceEpoch();
    } else {
        fixedNow().reset();
    }
}

void Clock::advanceForTesting(std::chrono::microseconds by) {
    std::lock_guard<std::mutex> lock(clockMutex());
    // Does nothing while the system clock is in use.
    if (fixedNow()) *fixedNow() += by.count();
}

bool Clock::isFixed() {
    std::lock_guard<std::mutex> lock(clockMutex());
    return fixedNow().has_value();
}

// ---- text form ----

QString nowUtcIso() { return toUtcIso(Clock::nowUtc()); }

QString toUtcIso(const Instant& value) {
    // Written into a byte buffer: this runs for every stored row.
    const Instant::Fields f = value.toUtc().fields();
    // The longest text has 30 characters: a signed six-digit year and six fraction digits.
    char buf[40];
    char* p = buf;
    // Writes exactly width digits from right to left, with leading zeros; higher digits that do
    // not fit are dropped.
    auto put = [&p](int64_t v, int width) {
        char* end = p + width;
        for (char* q = end - 1; q >= p; --q) {
            *q = char('0' + v % 10);
            v /= 10;
        }
        p = end;
    };
    if (f.year >= 0 && f.year <= 9999) {
        put(f.year, 4);
    } else {
        *p++ = f.year < 0 ? '-' : '+';
        put(f.year < 0 ? -f.year : f.year, 6);
    }
    *p++ = '-';
    put(f.month, 2);
    *p++ = '-';
    put(f.day, 2);
    *p++ = 'T';
    put(f.hour, 2);
    *p++ = ':';
    put(f.minute, 2);
    *p++ = ':';
    put(f.second, 2);
    *p++ = '.';
    put(f.microsecond / 1000, 3);
    // Gives three or six fraction digits, so with a four-digit year the text has the 24 or 27
    // characters that storedFormMicros() reads directly.
    if (f.microsecond % 1000 != 0) put(f.microsecond % 1000, 3);
    *p++ = 'Z';
    return QString::fromLatin1(buf, p - buf);
}

std::optional<QString> toUtcIsoOrNull(const std::optional<Instant>& value) {
    if (!value) return std::nullopt;
    return toUtcIso(*value);
}

// Brings text with a zone into the stored form: "2024-05-01 14:00+02:00" becomes
// "2024-05-01T12:00:00.000Z". Text without a zone is returned as it is, since its meaning would
// depend on the machine's local zone.
QString normaliseInstantText(const QString& text) {
    static const QRegularExpression zoned(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[T ]\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?\\s*(Z|z|[+-]\\d{2}(:?\\d{2})?)$"));
    const QString t = text.trimmed();
    if (!zoned.match(t).hasMatch()) return text;
    const std::optional<Instant> at = parseUtcDateTime(t);
    // The pattern checks only the shape, so a month 13 gets this far, fails to parse and leaves
    // the text unchanged.
    return at ? toUtcIso(*at) : text;
}

// ---- parsers ----

std::optional<Instant> parseLocalDateTime(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return parseToInstant(text, false);
}

std::optional<Instant> parseLocalDateTime(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    return parseLocalDateTime(*text);
}

std::optional<Instant> parseLocalDateTime(const char* text) {
    if (!text) return std::nullopt;
    return parseLocalDateTime(QString::fromUtf8(text));
}

// Only the result is in UTC: on a machine at +02:00, "2024-05-01 12:00" gives 10:00 UTC.
std::optional<Instant> parseUtcDateTime(const QString& text) { return parseToInstant(text, true); }

std::optional<Instant> parseUtcDateTime(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    return parseUtcDateTime(*text);
}

std::optional<Instant> parseUtcDateTime(const char* text) {
    if (!text) return std::nullopt;
    return parseUtcDateTime(QString::fromUtf8(text));
}

// An instant is already a date-time: no trip through text (which could not
// tell the two occurrences of a repeated local hour apart without an offset).
std::optional<Instant> parseUtcDateTime(const Instant& value) { return value.toUtc(); }

std::optional<Instant> parseUtcDateTime(const std::optional<Instant>& value) {
    if (!value) return std::nullopt;
    return value->toUtc();
}

std::optional<Instant> parseUtcDateTime(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    // A date-time is converted directly, since its text form might lose the zone; other types go
    // through their text.
    if (value.typeId() == QMetaType::QDateTime) {
        const auto i = Instant::fromQDateTime(value.toDateTime());
        if (!i) return std::nullopt;
        return i->toUtc();
    }
    return parseUtcDateTime(value.toString());
}

std::optional<Instant> parseUtcDateTime(const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (value.is_string()) return parseUtcDateTime(QString::fromStdString(value.get<std::string>()));
    // Other JSON values are parsed from their JSON text: the number 20240301 reads as 1 March
    // 2024, while an object or array is refused.
    return parseUtcDateTime(QString::fromStdString(value.dump()));
}

// Without this overload a bare std::nullopt would be ambiguous between the two optional ones.
std::optional<Instant> parseUtcDateTime(std::nullopt_t) { return std::nullopt; }

}  // namespace qw
