/*
 * Checks how instants are written as UTC text, read back from many text forms, and calculated
 * with. Most tests make an Instant from fields, microseconds or text, print it with toUtcIso and
 * compare the exact string; randomized tests send the printed text through the parser again. Two
 * pieces of process-wide state matter: the time zone, held by a ScopedTz for as long as local
 * times are built or read, and the fixed clock, which the clock fixture clears after each test.
 */
#include "core/json.h"
#include "core/timestamps.h"
#include "support/time_zone_scope.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>

namespace qw {
namespace {

// Switches the process zone for one test and puts the old one back.
using ScopedTz = ::qw::test::TimeZoneScope;

QString iso(const std::optional<Instant>& i) { return i ? toUtcIso(*i) : QStringLiteral("<none>"); }

// ---------------------------------------------------------------- text form

struct StampTextCase {
    int64_t year;
    // The fraction is given in microseconds: 789000 stands for .789 and 1 for .000001.
    int month, day, hour, minute, second, micro;
    const char* expected;
};

// The fraction has three digits when the microseconds are a multiple of 1000 and six otherwise, so
// 120000 gives ".120" and 123 gives ".000123". Years 0 to 9999 are padded to four digits; outside
// that range a sign and six digits are written, as in "+010000" and "-000001".
TEST(TimestampText, WritesTheExactUtcForm) {
    const StampTextCase cases[] = {
        {2024, 5, 1, 12, 34, 56, 789000, "2024-05-01T12:34:56.789Z"},
        {2024, 5, 1, 12, 34, 56, 789123, "2024-05-01T12:34:56.789123Z"},
        {2024, 3, 1, 9, 0, 0, 0, "2024-03-01T09:00:00.000Z"},
        {2024, 3, 1, 9, 0, 0, 123, "2024-03-01T09:00:00.000123Z"},
        {2024, 3, 1, 9, 0, 0, 1, "2024-03-01T09:00:00.000001Z"},
        {2024, 3, 1, 9, 0, 0, 999999, "2024-03-01T09:00:00.999999Z"},
        {2024, 3, 1, 9, 0, 0, 120000, "2024-03-01T09:00:00.120Z"},
        {1970, 1, 1, 0, 0, 0, 0, "1970-01-01T00:00:00.000Z"},
        {0, 1, 1, 0, 0, 0, 0, "0000-01-01T00:00:00.000Z"},
        {999, 12, 31, 23, 59, 59, 0, "0999-12-31T23:59:59.000Z"},
        {9999, 12, 31, 23, 59, 59, 999999, "9999-12-31T23:59:59.999999Z"},
        {10000, 1, 1, 0, 0, 0, 0, "+010000-01-01T00:00:00.000Z"},
        {-1, 6, 15, 8, 5, 3, 0, "-000001-06-15T08:05:03.000Z"},
        {2024, 2, 29, 23, 59, 59, 0, "2024-02-29T23:59:59.000Z"},
    };
    for (const auto& c : cases) {
        const Instant i = Instant::utc(c.year, c.month, c.day, c.hour, c.minute, c.second, c.micro);
        EXPECT_EQ(toUtcIso(i), QString::fromLatin1(c.expected)) << c.expected;
    }
}

// Negative counts must be split by rounding down. One microsecond before the epoch is
// 23:59:59.999999 of the day before; rounding toward zero would give second 0 with a negative
// fraction. The -86'400'000'001 row checks the same at a day boundary.
TEST(TimestampText, InstantsBeforeTheEpochKeepTheirFraction) {
    struct Case {
        int64_t micros;
        const char* expected;
    } const cases[] = {
        {-1, "1969-12-31T23:59:59.999999Z"},
        {-1000, "1969-12-31T23:59:59.999Z"},
        {-86'400'000'000LL, "1969-12-31T00:00:00.000Z"},
        {-86'400'000'001LL, "1969-12-30T23:59:59.999999Z"},
        {1, "1970-01-01T00:00:00.000001Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toUtcIso(Instant::fromMicrosSinceEpoch(c.micros)), QString::fromLatin1(c.expected)) << c.micros;
    }
}

// An empty optional stays empty, and a value gets the same text toUtcIso gives.
TEST(TimestampText, OrNullGivesNothingForNothing) {
    EXPECT_FALSE(toUtcIsoOrNull(std::nullopt).has_value());
    EXPECT_EQ(toUtcIsoOrNull(Instant::utc(2024, 3, 1, 9)), QStringLiteral("2024-03-01T09:00:00.000Z"));
}

// A local wall-clock time is written as the same instant in UTC.
struct LocalCase {
    const char* zone;
    int64_t year;
    int month, day, hour, minute, second, micro;
    const char* expected;
};

// Covers fixed offsets, summer and winter time, the missing and the repeated hour, and shifts that
// change the date. In Istanbul 01:30 on 1 January is three hours ahead of UTC, so it is written as
// 22:30 on 31 December of the year before. The sign in "Etc/GMT-1" is reversed by convention: the
// zone is one hour ahead of UTC.
TEST(TimestampText, LocalTimesAreShiftedByTheirZoneOffset) {
    const LocalCase cases[] = {
        {"Europe/Berlin", 2024, 3, 1, 10, 0, 0, 0, "2024-03-01T09:00:00.000Z"},
        {"Etc/GMT-1", 2024, 3, 1, 10, 0, 0, 0, "2024-03-01T09:00:00.000Z"},
        {"Europe/Berlin", 2024, 7, 1, 10, 0, 0, 0, "2024-07-01T08:00:00.000Z"},
        {"Europe/Istanbul", 2024, 3, 1, 10, 0, 0, 0, "2024-03-01T07:00:00.000Z"},
        {"Europe/Istanbul", 2024, 1, 1, 1, 30, 0, 250, "2023-12-31T22:30:00.000250Z"},
        {"UTC", 2024, 3, 1, 10, 0, 0, 5, "2024-03-01T10:00:00.000005Z"},
        {"America/New_York", 2024, 3, 1, 10, 0, 0, 0, "2024-03-01T15:00:00.000Z"},
        // Last second before the spring jump, and the first after it.
        {"America/New_York", 2024, 3, 10, 1, 59, 59, 0, "2024-03-10T06:59:59.000Z"},
        {"America/New_York", 2024, 3, 10, 3, 0, 0, 0, "2024-03-10T07:00:00.000Z"},
        // 02:30 does not exist that night: it moves forward by the hour (03:30 EDT).
        {"America/New_York", 2024, 3, 10, 2, 30, 0, 0, "2024-03-10T07:30:00.000Z"},
        // 01:30 happens twice in the autumn: the first (still summer) time is taken.
        {"America/New_York", 2024, 11, 3, 1, 30, 0, 0, "2024-11-03T05:30:00.000Z"},
        {"America/New_York", 2024, 11, 3, 2, 0, 0, 0, "2024-11-03T07:00:00.000Z"},
        // Turkey still changed clocks in 2015.
        {"Europe/Istanbul", 2015, 3, 29, 3, 30, 0, 0, "2015-03-29T01:30:00.000Z"},
        {"Europe/Istanbul", 2015, 11, 8, 3, 30, 0, 0, "2015-11-08T00:30:00.000Z"},
        {"Europe/Istanbul", 2015, 7, 1, 12, 0, 0, 0, "2015-07-01T09:00:00.000Z"},
        // Late on the last day of year 9999 behind UTC is already year 10000 in UTC.
        {"America/New_York", 9999, 12, 31, 23, 30, 0, 0, "+010000-01-01T04:30:00.000Z"},
    };
    for (const auto& c : cases) {
        // Set before the local instant is built and kept until it has been printed, so both steps
        // use the zone of this row.
        ScopedTz tz(c.zone);
        const Instant local = Instant::local(c.year, c.month, c.day, c.hour, c.minute, c.second, c.micro);
        // The flag tells how the instant was made, not its offset: it is false in the row whose
        // zone is UTC too.
        EXPECT_FALSE(local.isUtc());
        EXPECT_EQ(toUtcIso(local), QString::fromLatin1(c.expected)) << c.zone << " " << c.expected;
    }
}

// The first two rows lie one microsecond apart, yet the local hour goes from 1 to 3 as the offset
// goes from -5 to -4 hours. The last two both show hour 1, and just the offset tells them apart.
TEST(TimestampText, LocalFieldsFollowTheZoneAtThatInstant) {
    ScopedTz tz("America/New_York");
    struct Case {
        const char* utc;
        int hour;
        int offsetSeconds;
    } const cases[] = {
        {"2024-03-10T06:59:59.999999Z", 1, -5 * 3600},
        {"2024-03-10T07:00:00Z", 3, -4 * 3600},
        {"2024-11-03T05:30:00Z", 1, -4 * 3600},
        {"2024-11-03T06:30:00Z", 1, -5 * 3600},
    };
    for (const auto& c : cases) {
        // The texts end in Z, so the moment read does not depend on the New York zone.
        const auto i = parseUtcDateTime(QString::fromLatin1(c.utc));
        ASSERT_TRUE(i) << c.utc;
        const auto f = i->toLocal().fields();
        EXPECT_EQ(f.hour, c.hour) << c.utc;
        EXPECT_EQ(f.offsetSeconds, c.offsetSeconds) << c.utc;
        // Zone offsets are whole seconds here, so the fraction must pass through the conversion
        // unchanged.
        EXPECT_EQ(f.microsecond, i->fields().microsecond) << c.utc;
    }
}

// ---------------------------------------------------------------- parsers

struct ParseCase {
    const char* text;
    const char* utcIso;  // nullptr: must not parse
};

// A written offset is subtracted to reach UTC: 09:00 at -05:30 is 14:30Z, and at +0530 it is
// 03:30Z. Without one, the Berlin rules for that date apply, so a bare 1 March means local
// midnight, or 23:00Z on 29 February, while noon in July is 10:00Z.
TEST(TimestampParse, AcceptedFormsInAZoneOneHourAheadOfUtc) {
    ScopedTz tz("Europe/Berlin");
    const ParseCase cases[] = {
        {"2024-03-01T09:00:00Z", "2024-03-01T09:00:00.000Z"},
        {"2024-03-01T09:00:00z", "2024-03-01T09:00:00.000Z"},
        {"2024-03-01T09:00:00.123456+00:00", "2024-03-01T09:00:00.123456Z"},
        {"2024-03-01T09:00:00.123456Z", "2024-03-01T09:00:00.123456Z"},
        {"2024-03-01T09:00:00.123+0000", "2024-03-01T09:00:00.123Z"},
        {"2024-03-01T09:00:00+00", "2024-03-01T09:00:00.000Z"},
        {"2024-03-01T09:00:00-05:30", "2024-03-01T14:30:00.000Z"},
        {"2024-03-01T09:00:00+0530", "2024-03-01T03:30:00.000Z"},
        {"2024-03-01 09:00:00 Z", "2024-03-01T09:00:00.000Z"},
        {"2024-03-01 09:00:00 +02:00", "2024-03-01T07:00:00.000Z"},
        {"2024-03-01T09Z", "2024-03-01T09:00:00.000Z"},
        {"2024-03-01T0930Z", "2024-03-01T09:30:00.000Z"},
        {"20240301T093015Z", "2024-03-01T09:30:15.000Z"},
        {"2024-03-01T09:00:00,5Z", "2024-03-01T09:00:00.500Z"},
        {"2024-03-01T09:00:00.1Z", "2024-03-01T09:00:00.100Z"},
        // Only six fraction digits count; the rest is dropped, not rounded.
        {"2024-03-01T09:00:00.9999999Z", "2024-03-01T09:00:00.999999Z"},
        {"2024-03-01T09:00:00.123456789Z", "2024-03-01T09:00:00.123456Z"},
        // No zone: a wall-clock time in the local zone (UTC+1 in March).
        {"2024-03-01 09:00", "2024-03-01T08:00:00.000Z"},
        {"2024-03-01T09:00:00.000123", "2024-03-01T08:00:00.000123Z"},
        {"20240301", "2024-02-29T23:00:00.000Z"},
        {"2024-03-01", "2024-02-29T23:00:00.000Z"},
        {"2024-07-01T12:00", "2024-07-01T10:00:00.000Z"},
        {"2024-02-29T12:00:00Z", "2024-02-29T12:00:00.000Z"},
        {"+010000-01-01T04:30:00.000Z", "+010000-01-01T04:30:00.000Z"},
        {"-000001-06-15T08:05:03Z", "-000001-06-15T08:05:03.000Z"},
        {"0000-01-01T00:00:00Z", "0000-01-01T00:00:00.000Z"},
        {"  2024-03-01T09:00:00Z  ", "2024-03-01T09:00:00.000Z"},
    };
    for (const auto& c : cases) {
        const auto u = parseUtcDateTime(QString::fromLatin1(c.text));
        ASSERT_TRUE(u.has_value()) << c.text;
        // The result is flagged as UTC even when the text had no zone and was read as local time.
        EXPECT_TRUE(u->isUtc()) << c.text;
        EXPECT_EQ(toUtcIso(*u), QString::fromLatin1(c.utcIso)) << c.text;

        const auto l = parseLocalDateTime(QString::fromLatin1(c.text));
        ASSERT_TRUE(l.has_value()) << c.text;
        EXPECT_FALSE(l->isUtc()) << c.text;
        // Compared by moment, because == also compares the zone flag and the two parsers set it
        // differently.
        EXPECT_TRUE(l->isAtSameMomentAs(*u)) << c.text;
    }
}

// Fields are checked against the calendar and never rolled over, so 29 February is refused in
// 2023, and hour 24 and second 60 are refused in any minute. Date separators must be used in both
// places or in neither: "2024-0301" and "202403-01" fail although "20240301" is accepted above.
// Both parsers must refuse the same texts.
TEST(TimestampParse, RefusesWhatIsNotADateTime) {
    ScopedTz tz("Europe/Berlin");
    const char* bad[] = {
        "",
        " ",
        "abc",
        "2024",
        "2024-03",
        "2024-3-1",
        "2024/03/01",
        "2024-0301",
        "202403-01",
        "999-01-01",
        "1234567-01-01",
        "2024-13-01",
        "2024-00-10",
        "2024-02-30",
        "2023-02-29",
        "2024-04-31",
        "2024-03-00",
        "2024-03-01T24:00",
        "2024-03-01T09:60",
        "2024-03-01T09:00:60",
        "2024-03-01T9:00",
        "2024-03-01T09:",
        "2024-03-01T09:00:",
        "2024-03-01T09:00:00.",
        "2024-03-01T09:00:00.Z",
        "2024-03-01T09:00:00+",
        "2024-03-01T09:00:00+1",
        "2024-03-01T09:00:00+01:",
        "2024-03-01T09:00:00+25:00",
        "2024-03-01T09:00:00+01:60",
        "2024-03-01T09:00:00ZZ",
        "2024-03-01T09:00:00Z junk",
        "2024-03-01X09:00",
        "2024-03-01T",
        "T09:00:00Z",
        "+2024",
        "--2024-03-01",
        "\xef\xbc\x92\xef\xbc\x90\xef\xbc\x92\xef\xbc\x94-03-01",  // full-width digits
        "275761-01-01T00:00:00Z",                                  // beyond the supported range
        "-275761-01-01T00:00:00Z",
        // The stored form's own length with a field out of range or a wrong character.
        "2024-02-30T09:00:00.000Z",
        "2023-02-29T09:00:00.000Z",
        "2024-13-01T09:00:00.000Z",
        "2024-00-01T09:00:00.000Z",
        "2024-03-00T09:00:00.000Z",
        "2024-03-01T24:00:00.000Z",
        "2024-03-01T09:60:00.000Z",
        "2024-03-01T09:00:60.000000Z",
        "2024-03-01T09:00:00.0x0Z",
        "2024-03-01T09:00:00.000X",
        "2024+03-01T09:00:00.000Z",
        "2024-03-01T09:00:0 .000Z",
    };
    for (const char* text : bad) {
        // Read as UTF-8 so that the full-width digits arrive as real digit characters outside
        // ASCII; as Latin-1 they would be unrelated symbols and the row would prove little.
        EXPECT_FALSE(parseUtcDateTime(QString::fromUtf8(text)).has_value()) << text;
        EXPECT_FALSE(parseLocalDateTime(QString::fromUtf8(text)).has_value()) << text;
    }
}

// A text with a zone is shifted to local time, while one without is taken as it stands: 09:00Z
// reads as hour 10 and a plain 09:00 as hour 9. 23:30Z becomes 00:30, which moves the day from 1
// to 2.
TEST(TimestampParse, LocalParserGivesLocalWallClock) {
    ScopedTz tz("Etc/GMT-1");  // UTC+1 all year
    struct Case {
        const char* text;
        int hour;
        int day;
    } const cases[] = {
        {"2024-03-01T09:00:00Z", 10, 1},
        {"2024-03-01 09:00", 9, 1},
        {"20240301", 0, 1},
        {"2024-03-01T23:30:00Z", 0, 2},
    };
    for (const auto& c : cases) {
        const auto l = parseLocalDateTime(c.text);
        ASSERT_TRUE(l) << c.text;
        EXPECT_EQ(l->hour(), c.hour) << c.text;
        EXPECT_EQ(l->day(), c.day) << c.text;
        // The expected minute can be taken from the text because the offset is a whole hour and
        // the rows use just minutes 00 and 30.
        EXPECT_EQ(l->minute(), QString::fromLatin1(c.text).contains(QLatin1String(":30")) ? 30 : 0) << c.text;
    }
}

// Text without a zone follows the same rules as Instant::local: a skipped time moves forward and a
// repeated one means its first occurrence. An explicit offset overrides this, so 01:30 with -05:00
// is the second one, at 06:30Z.
TEST(TimestampParse, WallClockTextsAcrossDaylightSavingChanges) {
    const ParseCase newYork[] = {
        {"2024-03-10T01:59:59", "2024-03-10T06:59:59.000Z"},
        {"2024-03-10T02:30:00", "2024-03-10T07:30:00.000Z"},
        {"2024-03-10T03:00:00", "2024-03-10T07:00:00.000Z"},
        {"2024-11-03T01:30:00", "2024-11-03T05:30:00.000Z"},
        {"2024-11-03T01:30:00-05:00", "2024-11-03T06:30:00.000Z"},
        {"9999-12-31T23:59:59.999999", "+010000-01-01T04:59:59.999999Z"},
    };
    {
        // The inner block puts the zone back before the next table sets its own.
        ScopedTz tz("America/New_York");
        for (const auto& c : newYork) EXPECT_EQ(iso(parseUtcDateTime(c.text)), QString::fromLatin1(c.utcIso)) << c.text;
    }
    // In spring 2015 the clock jumped from 03:00 to 04:00. The skipped 03:30 becomes 04:30 at +3
    // hours, or 01:30Z, which is later than the 01:00Z given by 04:00; the order of such texts is
    // therefore not the order of their moments.
    const ParseCase istanbul[] = {
        {"2015-03-29 02:59:59", "2015-03-29T00:59:59.000Z"}, {"2015-03-29 03:30", "2015-03-29T01:30:00.000Z"},
        {"2015-03-29 04:00", "2015-03-29T01:00:00.000Z"},    {"2015-11-08 03:30", "2015-11-08T00:30:00.000Z"},
        {"2024-06-01 03:00", "2024-06-01T00:00:00.000Z"},
    };
    {
        ScopedTz tz("Europe/Istanbul");
        for (const auto& c : istanbul)
            EXPECT_EQ(iso(parseUtcDateTime(c.text)), QString::fromLatin1(c.utcIso)) << c.text;
    }
    {
        // UTC has no skipped hour, so the time that moves in New York stays 02:30 here.
        ScopedTz tz("UTC");
        EXPECT_EQ(iso(parseUtcDateTime("2024-03-10T02:30:00")), QStringLiteral("2024-03-10T02:30:00.000Z"));
    }
}

// 22:15:30 at -5 hours is 03:15:30 on the next day, which takes the UTC year to five digits. The
// parser must accept the signed six-digit year toUtcIso writes, and the local reading must land in
// year 9999 again.
TEST(TimestampParse, YearTenThousandWrittenBehindUtcReadsBack) {
    ScopedTz tz("America/New_York");
    const Instant late = Instant::local(9999, 12, 31, 22, 15, 30, 120034);
    const QString text = toUtcIso(late);
    EXPECT_EQ(text, QStringLiteral("+010000-01-01T03:15:30.120034Z"));
    const auto back = parseUtcDateTime(text);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isAtSameMomentAs(late));
    const auto backLocal = parseLocalDateTime(text);
    ASSERT_TRUE(backLocal);
    EXPECT_EQ(backLocal->year(), 9999);
    EXPECT_EQ(backLocal->hour(), 22);
    EXPECT_EQ(backLocal->microsecond(), 120034);
}

TEST(TimestampParse, NothingForNothing) {
    EXPECT_FALSE(parseLocalDateTime(std::optional<QString>()).has_value());
    EXPECT_FALSE(parseLocalDateTime(QString()).has_value());
    // The cast selects the const char* form, which must treat a null pointer as no text.
    EXPECT_FALSE(parseLocalDateTime(static_cast<const char*>(nullptr)).has_value());
    // A bare nullopt carries no value type, so this call has to compile next to the typed
    // optionals as well as give nothing.
    EXPECT_FALSE(parseUtcDateTime(std::nullopt).has_value());
    EXPECT_FALSE(parseUtcDateTime(std::optional<QString>()).has_value());
    EXPECT_FALSE(parseUtcDateTime(std::optional<Instant>()).has_value());
    EXPECT_FALSE(parseUtcDateTime(QVariant()).has_value());
    EXPECT_FALSE(parseUtcDateTime(Json()).has_value());
    EXPECT_FALSE(parseUtcDateTime(Json("abc")).has_value());
}

// The text form of a value has to keep its zone. If the UTC QDateTime lost its mark on the way,
// 09:00 would be read as Berlin time and come out as 08:00Z.
TEST(TimestampParse, AnyValueIsReadThroughItsTextForm) {
    ScopedTz tz("Europe/Berlin");
    EXPECT_EQ(iso(parseUtcDateTime(Json("2024-03-01T09:00:00.5Z"))), QStringLiteral("2024-03-01T09:00:00.500Z"));
    // A number prints as digits, which read as a compact local date.
    EXPECT_EQ(iso(parseUtcDateTime(Json(20240301))), QStringLiteral("2024-02-29T23:00:00.000Z"));
    EXPECT_EQ(iso(parseUtcDateTime(QVariant(QStringLiteral("2024-03-01T09:00:00Z")))),
              QStringLiteral("2024-03-01T09:00:00.000Z"));
    const QDateTime qdt(QDate(2024, 3, 1), QTime(9, 0, 0, 250), Qt::UTC);
    EXPECT_EQ(iso(parseUtcDateTime(QVariant(qdt))), QStringLiteral("2024-03-01T09:00:00.250Z"));
    // An Instant keeps its moment and its microseconds and just changes to the UTC flag: 10:00 in
    // Berlin is 09:00Z, and the 7 microseconds survive.
    const auto fromInstant = parseUtcDateTime(Instant::local(2024, 3, 1, 10, 0, 0, 7));
    ASSERT_TRUE(fromInstant);
    EXPECT_TRUE(fromInstant->isUtc());
    EXPECT_EQ(toUtcIso(*fromInstant), QStringLiteral("2024-03-01T09:00:00.000007Z"));
}

// The printed form of an instant parses back to the same moment, including
// the second 01:30 of an autumn night that has two.
TEST(TimestampParse, PrintedFormParsesBack) {
    // New York is used because its autumn night has two 01:30s; the printed offset, -04:00 or
    // -05:00, is what lets the parser return to the right one.
    ScopedTz tz("America/New_York");
    const Instant moments[] = {
        Instant::utc(2024, 3, 1, 9, 0, 0, 123456),
        Instant::utc(2024, 11, 3, 6, 30).toLocal(),  // second 01:30 (EST)
        Instant::utc(2024, 11, 3, 5, 30).toLocal(),  // first 01:30 (EDT)
        Instant::utc(10000, 1, 1, 3),
        Instant::fromMicrosSinceEpoch(-1),
        Instant::fromMicrosSinceEpoch(-1, false),
    };
    for (const auto& m : moments) {
        const QString printed = m.toString();
        const auto back = parseUtcDateTime(printed);
        ASSERT_TRUE(back) << printed.toStdString();
        EXPECT_TRUE(back->isAtSameMomentAs(m)) << printed.toStdString();
    }
    // Pins the printed form: a blank between date and time, three or six fraction digits, then the
    // offset for a local instant or Z for a UTC one.
    EXPECT_EQ(Instant::utc(2024, 11, 3, 6, 30).toLocal().toString(), QStringLiteral("2024-11-03 01:30:00.000-05:00"));
    EXPECT_EQ(Instant::utc(2024, 3, 1, 9, 0, 0, 5).toString(), QStringLiteral("2024-03-01 09:00:00.000005Z"));
}

// Texts one to three characters away from a valid timestamp: the parsers
// must not throw, and whatever they accept must survive a write and re-read.
TEST(TimestampParse, NeverThrowsOnDamagedText) {
    ScopedTz tz("America/New_York");
    const QString seed = QStringLiteral("2024-03-10T02:30:00.123456+01:00");
    // Mostly characters that mean something in a timestamp, so that many edits stay close to
    // valid, plus a letter outside ASCII.
    const QString alphabet = QStringLiteral("0123456789-+:.,TZz x\u00e9");
    // A fixed seed repeats the same texts on each run with the same standard library, so a failure
    // can be reproduced.
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> edits(1, 3);
    std::uniform_int_distribution<int> kind(0, 2);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(alphabet.size()) - 1);
    int accepted = 0;
    for (int n = 0; n < 20000; ++n) {
        QString s = seed;
        for (int e = edits(rng); e > 0; --e) {
            // The range includes the position after the last character, where an insert appends.
            // Removing or replacing has nothing to act on there, hence the checks below; such an
            // edit is used up without a change.
            const int at = std::uniform_int_distribution<int>(0, static_cast<int>(s.size()))(rng);
            switch (kind(rng)) {
            case 0: s.insert(at, alphabet.at(pick(rng))); break;
            case 1:
                if (at < s.size()) s.remove(at, 1);
                break;
            default:
                if (at < s.size()) s[at] = alphabet.at(pick(rng));
                break;
            }
        }
        // Declared outside the macro because its body is a block of its own and the result is
        // needed afterwards.
        std::optional<Instant> u;
        EXPECT_NO_THROW({
            u = parseUtcDateTime(s);
            (void)parseLocalDateTime(s);
        }) << s.toStdString();
        // Refusing a damaged text is a valid outcome; just the accepted ones go on to the round
        // trip.
        if (!u) continue;
        ++accepted;
        const auto again = parseUtcDateTime(toUtcIso(*u));
        ASSERT_TRUE(again) << s.toStdString();
        EXPECT_EQ(again->microsSinceEpoch(), u->microsSinceEpoch()) << s.toStdString();
    }
    EXPECT_GT(accepted, 100);  // the damage leaves many texts valid: the round trip was exercised
}

// Draws moments from the full range on both sides of the epoch and alternates the zone flag. Both
// flags must give UTC text that reads back to the same microsecond.
TEST(TimestampParse, ParsedTextsRoundTripThroughTheTextForm) {
    ScopedTz tz("Europe/Istanbul");
    std::mt19937_64 rng(99);
    std::uniform_int_distribution<int64_t> micros(-Instant::kMaxMicros, Instant::kMaxMicros);
    for (int n = 0; n < 5000; ++n) {
        const Instant i = Instant::fromMicrosSinceEpoch(micros(rng), n % 2 == 0);
        const QString text = toUtcIso(i);
        const auto back = parseUtcDateTime(text);
        ASSERT_TRUE(back) << text.toStdString();
        // ASSERT ends the test at the first mismatch, so one fault does not print thousands of
        // failures.
        ASSERT_EQ(back->microsSinceEpoch(), i.microsSinceEpoch()) << text.toStdString();
    }
}

// ---------------------------------------------------------------- instant and clock

TEST(InstantValue, EqualityOrderingAndArithmetic) {
    // These checks set no zone because they compare moments, flags and UTC text, none of which
    // depend on the zone of the machine.
    const Instant a = Instant::utc(2024, 3, 1, 9);
    const Instant b = a.toLocal();
    EXPECT_TRUE(a.isAtSameMomentAs(b));
    EXPECT_FALSE(a == b);  // same moment, different zone flag
    // Going to local time and back restores the flag, so full equality holds again.
    EXPECT_EQ(a, b.toUtc());
    const Instant later = a + std::chrono::microseconds(1);
    EXPECT_TRUE(a < later);
    EXPECT_TRUE(later.isAfter(a));
    EXPECT_EQ((later - a).count(), 1);
    EXPECT_EQ(toUtcIso(a.addSeconds(-1)), QStringLiteral("2024-03-01T08:59:59.000Z"));
    // Month and day roll over like date arithmetic.
    EXPECT_EQ(toUtcIso(Instant::utc(2024, 13, 1)), QStringLiteral("2025-01-01T00:00:00.000Z"));
    // Instant::utc accepts fields outside their range, which the parsers refuse. Day 0 of March
    // 2024 is 29 February, and microsecond -1 below borrows through each field up to the year.
    EXPECT_EQ(toUtcIso(Instant::utc(2024, 3, 0)), QStringLiteral("2024-02-29T00:00:00.000Z"));
    EXPECT_EQ(toUtcIso(Instant::utc(2024, 1, 1, 0, 0, 0, -1)), QStringLiteral("2023-12-31T23:59:59.999999Z"));
}

// QDateTime holds milliseconds, so .123456 comes back as .123 and code that needs the last three
// digits must not go through it.
TEST(InstantValue, QDateTimeKeepsMillisecondsAndTheZoneFlag) {
    const Instant i = Instant::utc(2024, 3, 1, 9, 0, 0, 123456);
    const QDateTime q = i.toQDateTime();
    EXPECT_EQ(q.timeSpec(), Qt::UTC);
    EXPECT_EQ(q.toMSecsSinceEpoch(), i.millisSinceEpoch());
    // Rounds down, like the text form: one microsecond before the epoch belongs to millisecond -1,
    // while rounding toward zero would give 0.
    EXPECT_EQ(Instant::fromMicrosSinceEpoch(-1).millisSinceEpoch(), -1);
    const auto back = Instant::fromQDateTime(q);
    ASSERT_TRUE(back);
    EXPECT_EQ(toUtcIso(*back), QStringLiteral("2024-03-01T09:00:00.123Z"));
    // An invalid QDateTime gives no instant.
    EXPECT_FALSE(Instant::fromQDateTime(QDateTime()).has_value());
    EXPECT_EQ(i.date(), QDate(2024, 3, 1));
    EXPECT_EQ(i.time(), QTime(9, 0, 0, 123));
}

// Tests that fix the clock belong in this fixture, because the fixed time is static and would
// otherwise reach later tests.
class ClockTest : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so the real clock returns in that case as well.
    void TearDown() override { Clock::setNowForTesting(std::nullopt); }
};

TEST_F(ClockTest, FixedClockDrivesNowUtcIso) {
    Clock::setNowForTesting(Instant::utc(2024, 5, 1, 12, 34, 56, 789123));
    EXPECT_TRUE(Clock::isFixed());
    EXPECT_EQ(nowUtcIso(), QStringLiteral("2024-05-01T12:34:56.789123Z"));
    // The clock was fixed with a UTC instant, yet now() hands out a local one; nowUtcIso converts
    // it when writing.
    EXPECT_FALSE(Clock::now().isUtc());
    // .789123 plus .211 is 1.000123, so the carry moves the second from 56 to 57. Taking off 123
    // microseconds then leaves a zero fraction, which is written with three digits.
    Clock::advanceForTesting(std::chrono::microseconds(211'000));
    EXPECT_EQ(nowUtcIso(), QStringLiteral("2024-05-01T12:34:57.000123Z"));
    Clock::advanceForTesting(std::chrono::microseconds(-123));
    EXPECT_EQ(nowUtcIso(), QStringLiteral("2024-05-01T12:34:57.000Z"));
}

TEST_F(ClockTest, RealClockHasMicrosecondsAndTheTextShape) {
    // Fixed first and then released, which shows that nullopt really brings back the running clock
    // and not the year 2000.
    Clock::setNowForTesting(Instant::utc(2000, 1, 1));
    Clock::setNowForTesting(std::nullopt);
    EXPECT_FALSE(Clock::isFixed());
    // Read before Clock::now() and cut to microseconds, so the clock under test may be equal or
    // later. The one-minute limit below leaves room for a slow machine but would catch a wrong
    // unit or epoch.
    const auto sys = std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
    const Instant now = Clock::now();
    EXPECT_GE(now.microsSinceEpoch(), sys.time_since_epoch().count());
    EXPECT_LT(now.microsSinceEpoch() - sys.time_since_epoch().count(), 60'000'000);
    // The second group is optional because a reading that falls on a whole millisecond is written
    // with three digits.
    static const QRegularExpression shape(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?Z$)"));
    EXPECT_TRUE(shape.match(nowUtcIso()).hasMatch()) << nowUtcIso().toStdString();
}

}  // namespace
}  // namespace qw
