#pragma once
// Instants with microsecond precision, the one text form every stored time
// is written in, and the tolerant parsers that read stored times back.
// QDateTime keeps only milliseconds, so the instant is a type of our own.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>
#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>

#include "core/json_fwd.h"

namespace qw {

// An instant (microseconds since 1970-01-01T00:00:00Z) with a flag telling
// whether it is shown in UTC or in the process's local time zone (TZ).
class Instant {
public:
    using Micros = std::chrono::microseconds;
    using TimePoint = std::chrono::sys_time<Micros>;

    // Broken-down wall-clock fields in the instant's own zone.
    struct Fields {
        int64_t year = 1970;
        int month = 1;
        int day = 1;
        int hour = 0;
        int minute = 0;
        int second = 0;
        int microsecond = 0;
        int offsetSeconds = 0;  // zone offset east of UTC at this instant
    };

    // Dates are kept within 100,000,000 days of the epoch either way.
    static constexpr int64_t kMaxMicros = 100'000'000LL * 86'400LL * 1'000'000LL;

    Instant() = default;  // the epoch, UTC

    static Instant fromMicrosSinceEpoch(int64_t micros, bool utc = true);
    static Instant fromMillisSinceEpoch(int64_t millis, bool utc = true);
    // A UTC wall-clock time. Fields out of range roll over (month 13 is January
    // of the next year), as date arithmetic expects.
    static Instant utc(int64_t year, int month = 1, int day = 1, int hour = 0, int minute = 0, int second = 0,
                       int microsecond = 0);
    // A wall-clock time in the local zone. A time skipped by a daylight-saving
    // change moves forward by the gap; a repeated time takes its first occurrence.
    static Instant local(int64_t year, int month = 1, int day = 1, int hour = 0, int minute = 0, int second = 0,
                         int microsecond = 0);
    // Invalid QDateTime gives nothing.
    static std::optional<Instant> fromQDateTime(const QDateTime& dt);

    int64_t microsSinceEpoch() const { return micros_; }
    int64_t millisSinceEpoch() const;  // rounded toward minus infinity
    TimePoint timePoint() const { return TimePoint(Micros(micros_)); }
    bool isUtc() const { return utc_; }

    Instant toUtc() const { return fromMicrosSinceEpoch(micros_, true); }
    Instant toLocal() const { return fromMicrosSinceEpoch(micros_, false); }

    Fields fields() const;
    int64_t year() const { return fields().year; }
    int month() const { return fields().month; }
    int day() const { return fields().day; }
    int hour() const { return fields().hour; }
    int minute() const { return fields().minute; }
    int second() const { return fields().second; }
    int microsecond() const { return fields().microsecond; }
    int offsetFromUtcSeconds() const { return fields().offsetSeconds; }
    // Calendar date and time of day in the instant's own zone.
    QDate date() const;
    QTime time() const;  // milliseconds only
    // Same instant as a QDateTime (UTC or local time spec); sub-millisecond
    // digits are dropped.
    QDateTime toQDateTime() const;

    Instant addMicros(int64_t us) const { return fromMicrosSinceEpoch(micros_ + us, utc_); }
    Instant addSeconds(int64_t s) const { return addMicros(s * 1'000'000); }
    Instant operator+(Micros d) const { return addMicros(d.count()); }
    Instant operator-(Micros d) const { return addMicros(-d.count()); }
    Micros operator-(const Instant& o) const { return Micros(micros_ - o.micros_); }

    bool isBefore(const Instant& o) const { return micros_ < o.micros_; }
    bool isAfter(const Instant& o) const { return micros_ > o.micros_; }
    bool isAtSameMomentAs(const Instant& o) const { return micros_ == o.micros_; }
    // Equal when the same moment and the same zone flag.
    bool operator==(const Instant& o) const { return micros_ == o.micros_ && utc_ == o.utc_; }
    // Ordering is by moment only.
    bool operator<(const Instant& o) const { return micros_ < o.micros_; }
    bool operator>(const Instant& o) const { return micros_ > o.micros_; }
    bool operator<=(const Instant& o) const { return micros_ <= o.micros_; }
    bool operator>=(const Instant& o) const { return micros_ >= o.micros_; }

    // Printed form for logs; parses back to the same instant:
    // "2024-03-01 09:00:00.000Z" in UTC, "2024-03-01 10:00:00.000+01:00" in local time.
    QString toString() const;

private:
    Instant(int64_t micros, bool utc) : micros_(micros), utc_(utc) {}
    int64_t micros_ = 0;
    bool utc_ = true;
};

// The process-wide clock. Everything that needs "now" asks it, so tests can
// fix or move time instead of waiting.
class Clock {
public:
    // Current instant in local time (the machine's zone).
    static Instant now();
    static Instant nowUtc() { return now().toUtc(); }
    // A fixed instant replaces the real clock until reset with nullopt.
    static void setNowForTesting(std::optional<Instant> fixed);
    // Moves a fixed clock forward (no effect on the real clock).
    static void advanceForTesting(std::chrono::microseconds by);
    static bool isFixed();
};

// The current instant as timestamp text.
QString nowUtcIso();
// The instant in UTC as timestamp text: 2024-05-01T12:34:56.789Z, with three
// more fraction digits only when the microseconds are not zero; years outside
// 0..9999 as a sign and six digits.
QString toUtcIso(const Instant& value);
std::optional<QString> toUtcIsoOrNull(const std::optional<Instant>& value);

// Tolerant ISO-8601 parsers. Text without a zone is a local wall-clock time.
// They never throw: bad or missing input gives nothing.
// A zoned instant text ("+00:00", microseconds, ...) in the program's one
// UTC form; texts that are no zoned date-time (a date alone, a local time,
// anything else) come back unchanged.
QString normaliseInstantText(const QString& text);

std::optional<Instant> parseLocalDateTime(const std::optional<QString>& text);
std::optional<Instant> parseLocalDateTime(const QString& text);
std::optional<Instant> parseLocalDateTime(const char* text);

// Accepts a value of any kind through its text form.
std::optional<Instant> parseUtcDateTime(const std::optional<QString>& text);
std::optional<Instant> parseUtcDateTime(const QString& text);
std::optional<Instant> parseUtcDateTime(const char* text);
std::optional<Instant> parseUtcDateTime(const std::optional<Instant>& value);
std::optional<Instant> parseUtcDateTime(const Instant& value);
std::optional<Instant> parseUtcDateTime(const QVariant& value);
std::optional<Instant> parseUtcDateTime(const Json& value);
std::optional<Instant> parseUtcDateTime(std::nullopt_t);

}  // namespace qw
