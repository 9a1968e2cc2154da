#pragma once
// What the calendar screens write and how: the month grid's strings per language (our grid
// knows eight languages itself, the screen adds 22 more), the language the grid takes for an
// app locale, dates by ICU skeleton in a locale, the week range label, the status words of
// entries with their colours, and each kind's colour, icon and labels.
#include "core/enums.h"
#include "features/calendar/calendar_entry.h"
#include "ui/style/palette.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace qw {

// One language's strings of the month grid.
struct CalendarViewStrings {
    QString more;
    QString beforeNoon;
    QString afterNoon;
    std::array<QString, 7> weekdays;  // Monday first
    std::array<QString, 10> digits;
    bool rightToLeft = false;
    bool operator==(const CalendarViewStrings&) const = default;
};

// The grid's process-wide registry, holding its eight own languages from the start.
class CalendarViewLanguages {
public:
    static CalendarViewLanguages& instance();
    // Stores the entry under the tag, replacing one of that tag.
    void registerLanguage(const QString& tag, CalendarViewStrings strings);
    bool has(const QString& tag) const;
    const CalendarViewStrings& strings(const QString& tag) const;  // "en" for an unknown tag
    int size() const { return int(entries_.size()); }

private:
    CalendarViewLanguages();
    std::vector<std::pair<QString, CalendarViewStrings>> entries_;
};

// The grid's own codes: "en", "es", "ar", "fr", "de", "hi", "zh", "ja".
const QStringList& calendarGridOwnLanguages();
// The screen's 22 entries in their order ("pt-BR" carries the same strings as "pt").
const std::vector<std::pair<QString, CalendarViewStrings>>& calendarViewTexts();
// Puts the 22 entries into the registry; running it again changes nothing.
void registerCalendarViewLanguages();
// The registered code the grid takes for an app locale tag: the tag when it is one of the
// grid's eight or of the 22 and registered, else "en".
QString calendarGridLanguage(const QString& localeTag);

// A date written by an ICU skeleton ("yMMMM", "MMMEd", "MMMMd", "MMMd", "yMMMMEEEEd", "E")
// in the locale of the tag.
QString formatDateSkeleton(const QDate& date, const QString& skeleton, const QString& localeTag);
// The app locale's tag (the current language of the translations).
QString calendarLocaleTag();

// The week from `start` to start + 6: "3 - March 9" within one month, "Mar 31 - Apr 6" across
// two (in English).
QString calendarWeekRangeLabel(const QDate& start, const QString& localeTag);

// A status word as the tile and the sheet show it, and its colour.
QString calendarStatusLabel(const QString& word);
QColor calendarStatusColor(const QString& word);

// How each kind shows.
struct CalendarKindLook {
    CalendarEventType type;
    const ColorRole* color;
    const char* icon;
    const char* filterKey;
    const char* kindKey;
};
const std::vector<CalendarKindLook>& calendarKindLooks();
const CalendarKindLook& calendarKindLook(CalendarEventType type);

// The route of the record behind an entry; empty for a forecast.
QString calendarEntryRoute(const CalendarEntry& entry);

}  // namespace qw
