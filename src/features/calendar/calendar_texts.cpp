/*
 * Supplies the wording, dates, colours, icons and routes that the calendar puts on screen.
 * Language strings live in one process-wide registry that starts with eight languages;
 * registerCalendarViewLanguages adds the table of calendarViewTexts, and until it has run
 * calendarGridLanguage answers "en" for those tags. Dates go through formatDateSkeleton, which
 * asks ICU for the pattern that suits the locale, and the week label is put together from its
 * results. Status words and entry kinds are looked up in fixed tables, with a fallback for what
 * matches nothing.
 */
#include "features/calendar/calendar_texts.h"

#include "core/translations.h"
#include "features/invoices/invoice_detail_rules.h"
#include "ui/style/palette.h"
#include "ui/style/todo_style.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

#include <memory>

namespace qw {

namespace {

const std::array<QString, 10> kPlainDigits = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};

// Copies the days by position, so they must come Monday first. Left-to-right and the digits 0 to 9
// apply unless the caller passes something else, as the Arabic entry does.
CalendarViewStrings entry(const char* more, const char* am, const char* pm, std::array<const char*, 7> days,
                          bool rtl = false, std::array<QString, 10> digits = kPlainDigits) {
    CalendarViewStrings s;
    s.more = QString::fromUtf8(more);
    s.beforeNoon = QString::fromUtf8(am);
    s.afterNoon = QString::fromUtf8(pm);
    for (int i = 0; i < 7; ++i) s.weekdays[i] = QString::fromUtf8(days[i]);
    s.digits = digits;
    s.rightToLeft = rtl;
    return s;
}

// The languages the grid brings itself.
std::vector<std::pair<QString, CalendarViewStrings>> ownLanguages() {
    const std::array<QString, 10> arabicDigits = {"٠", "١", "٢", "٣", "٤", "٥", "٦", "٧", "٨", "٩"};
    return {
        {"en", entry("More", "AM", "PM", {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"})},
        {"es", entry("Más", "AM", "PM", {"Lun", "Mar", "Mié", "Jue", "Vie", "Sáb", "Dom"})},
        {"ar", entry("المزيد", "ص", "م", {"الاثنين", "الثلاثاء", "الأربعاء", "الخميس", "الجمعة", "السبت", "الأحد"},
                     true, arabicDigits)},
        {"fr", entry("Plus", "AM", "PM", {"Lun", "Mar", "Mer", "Jeu", "Ven", "Sam", "Dim"})},
        {"de", entry("Mehr", "AM", "PM", {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"})},
        {"hi", entry("अधिक", "पूर्वाह्न", "अपराह्न", {"सोम", "मंगल", "बुध", "गुरु", "शुक्र", "शनि", "रवि"})},
        {"zh", entry("更多", "上午", "下午", {"周一", "周二", "周三", "周四", "周五", "周六", "周日"})},
        {"ja", entry("もっと", "午前", "午後", {"月", "火", "水", "木", "金", "土", "日"})},
    };
}

}  // namespace

CalendarViewLanguages& CalendarViewLanguages::instance() {
    static CalendarViewLanguages languages;
    return languages;
}

// Nothing removes entries later, so the registry never runs empty, which front() in strings()
// relies on.
CalendarViewLanguages::CalendarViewLanguages() : entries_(ownLanguages()) {}

// A known tag is overwritten in place. A new one is appended, which may move the vector's
// elements, so a reference got from strings() must not be held across a registration.
void CalendarViewLanguages::registerLanguage(const QString& tag, CalendarViewStrings strings) {
    for (auto& [t, s] : entries_)
        if (t == tag) {
            s = std::move(strings);
            return;
        }
    entries_.emplace_back(tag, std::move(strings));
}

bool CalendarViewLanguages::has(const QString& tag) const {
    for (const auto& e : entries_)
        if (e.first == tag) return true;
    return false;
}

// Tags are compared whole: "de-AT" does not find "de" and gets English. The constructor puts "en"
// in first, so the final front() is a backstop that names the same entry.
const CalendarViewStrings& CalendarViewLanguages::strings(const QString& tag) const {
    for (const auto& e : entries_)
        if (e.first == tag) return e.second;
    for (const auto& e : entries_)
        if (e.first == QLatin1String("en")) return e.second;
    return entries_.front().second;
}

// Has to name the same languages as ownLanguages(). One added there but not here would sit in the
// registry, yet calendarGridLanguage would still answer "en" for it.
const QStringList& calendarGridOwnLanguages() {
    static const QStringList codes = {"en", "es", "ar", "fr", "de", "hi", "zh", "ja"};
    return codes;
}

const std::vector<std::pair<QString, CalendarViewStrings>>& calendarViewTexts() {
    static const std::vector<std::pair<QString, CalendarViewStrings>> table = [] {
        // Shared by both Portuguese tags. Lookups match whole tags, so "pt-BR" needs a row of its
        // own.
        const CalendarViewStrings pt = entry("Mais", "AM", "PM", {"Seg", "Ter", "Qua", "Qui", "Sex", "Sáb", "Dom"});
        return std::vector<std::pair<QString, CalendarViewStrings>>{
            {"tr", entry("Daha", "ÖÖ", "ÖS", {"Pzt", "Sal", "Çar", "Per", "Cum", "Cmt", "Paz"})},
            {"nl", entry("Meer", "AM", "PM", {"Ma", "Di", "Wo", "Do", "Vr", "Za", "Zo"})},
            {"pl", entry("Więcej", "AM", "PM", {"Pn", "Wt", "Śr", "Cz", "Pt", "So", "Nd"})},
            {"ru", entry("Ещё", "ДП", "ПП", {"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"})},
            {"cs", entry("Další", "dop.", "odp.", {"Po", "Út", "St", "Čt", "Pá", "So", "Ne"})},
            {"it", entry("Altro", "AM", "PM", {"Lun", "Mar", "Mer", "Gio", "Ven", "Sab", "Dom"})},
            {"no", entry("Mer", "a.m.", "p.m.", {"Man", "Tir", "Ons", "Tor", "Fre", "Lør", "Søn"})},
            {"pt", pt},
            {"pt-BR", pt},
            {"bg", entry("Още", "пр.об.", "сл.об.", {"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Нд"})},
            {"da", entry("Mere", "AM", "PM", {"Man", "Tir", "Ons", "Tor", "Fre", "Lør", "Søn"})},
            {"el", entry("Περισσότερα", "π.μ.", "μ.μ.", {"Δευ", "Τρί", "Τετ", "Πέμ", "Παρ", "Σάβ", "Κυρ"})},
            {"et", entry("Veel", "AM", "PM", {"Esm", "Tei", "Kol", "Nel", "Ree", "Lau", "Püh"})},
            {"fi", entry("Lisää", "ap.", "ip.", {"Ma", "Ti", "Ke", "To", "Pe", "La", "Su"})},
            {"hr", entry("Više", "AM", "PM", {"Pon", "Uto", "Sri", "Čet", "Pet", "Sub", "Ned"})},
            {"hu", entry("Több", "de.", "du.", {"H", "K", "Sze", "Cs", "P", "Szo", "V"})},
            {"lt", entry("Daugiau", "AM", "PM", {"Pr", "An", "Tr", "Kt", "Pn", "Št", "Sk"})},
            {"lv", entry("Vairāk", "AM", "PM", {"Pr", "Ot", "Tr", "Ce", "Pk", "Se", "Sv"})},
            {"ro", entry("Mai mult", "a.m.", "p.m.", {"Lun", "Mar", "Mie", "Joi", "Vin", "Sâm", "Dum"})},
            {"sk", entry("Ďalšie", "dop.", "pop.", {"Po", "Ut", "St", "Št", "Pi", "So", "Ne"})},
            {"sl", entry("Več", "dop.", "pop.", {"Pon", "Tor", "Sre", "Čet", "Pet", "Sob", "Ned"})},
            {"sv", entry("Mer", "fm", "em", {"Mån", "Tis", "Ons", "Tors", "Fre", "Lör", "Sön"})},
        };
    }();
    return table;
}

void registerCalendarViewLanguages() {
    for (const auto& [tag, strings] : calendarViewTexts())
        CalendarViewLanguages::instance().registerLanguage(tag, strings);
}

// Two tests must both hold: the tag is on one of the two lists, and the registry has it. "tr" is
// listed but gives "en" until registerCalendarViewLanguages has run; a tag registered from
// elsewhere gives "en" because neither list names it.
QString calendarGridLanguage(const QString& localeTag) {
    bool known = calendarGridOwnLanguages().contains(localeTag);
    for (const auto& e : calendarViewTexts()) known = known || e.first == localeTag;
    if (known && CalendarViewLanguages::instance().has(localeTag)) return localeTag;
    return QStringLiteral("en");
}

// The skeleton names the wanted fields and ICU picks their order and punctuation, so "MMMMd" gives
// "March 9" in English and "9. März" in German. When creating the generator, the pattern or the
// formatter fails, the date comes back in ISO form instead of as an empty text.
QString formatDateSkeleton(const QDate& date, const QString& skeleton, const QString& localeTag) {
    QString icuName = localeTag;
    icuName.replace(QLatin1Char('-'), QLatin1Char('_'));
    const icu::Locale locale(icuName.toUtf8().constData());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) return date.toString(Qt::ISODate);
    const icu::UnicodeString pattern = generator->getBestPattern(
        icu::UnicodeString(reinterpret_cast<const UChar*>(skeleton.utf16()), int32_t(skeleton.size())), status);
    if (U_FAILURE(status)) return date.toString(Qt::ISODate);
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status)) return date.toString(Qt::ISODate);
    // Noon of the day in UTC, written in UTC: the day never shifts with a zone.
    format.adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
    // A formatter left in a UTC+13 zone would read this instant as 01:00 on the following day.
    const QDateTime noon(date, QTime(12, 0), Qt::UTC);
    icu::UnicodeString out;
    format.format(UDate(noon.toMSecsSinceEpoch()), out);
    // The QString copies the characters, since the buffer belongs to out and goes away with it.
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

QString calendarLocaleTag() { return Translations::instance().currentLanguage(); }

QString calendarWeekRangeLabel(const QDate& start, const QString& localeTag) {
    // Adding 6 makes the range inclusive, seven days in all. A week over New Year takes the
    // two-month form with no year on either end, as in "Dec 29 - Jan 4".
    const QDate end = start.addDays(6);
    if (start.year() == end.year() && start.month() == end.month())
        return QString::number(start.day()) + QStringLiteral(" - ") +
               formatDateSkeleton(end, QStringLiteral("MMMMd"), localeTag);
    return formatDateSkeleton(start, QStringLiteral("MMMd"), localeTag) + QStringLiteral(" - ") +
           formatDateSkeleton(end, QStringLiteral("MMMd"), localeTag);
}

// Builds a translation key from the lower-case word: "IN_TRANSIT" looks up
// calendar.status_in_transit. "CANCEL" is folded into "cancelled" first, so both spellings share
// one text, while "refunded" and "converted" borrow the invoice wording.
QString calendarStatusLabel(const QString& word) {
    const QString w = word.toUpper() == QLatin1String("CANCEL") ? QStringLiteral("cancelled") : word.toLower();
    if (w == QLatin1String("refunded") || w == QLatin1String("converted")) return translate(invoiceStatusLabel(w));
    return translate(QStringLiteral("calendar.status_") + w);
}

// Compares in upper case, so "paid" and "PAID" look alike. A word in none of the three lists, an
// empty one included, gets the warning colour.
QColor calendarStatusColor(const QString& word) {
    const QString w = word.toUpper();
    static const QStringList done = {"DONE", "PAID", "COMPLETED", "DELIVERED"};
    static const QStringList active = {"ACTIVE", "SENT", "IN_TRANSIT"};
    static const QStringList bad = {"OVERDUE", "CANCELLED", "CANCEL"};
    if (done.contains(w)) return Palette::success();
    if (active.contains(w)) return Palette::primary();
    if (bad.contains(w)) return Palette::danger();
    return Palette::warning();
}

// The job row stands first and doubles as the fallback of calendarKindLook, so moving it changes
// how an unlisted kind shows.
const std::vector<CalendarKindLook>& calendarKindLooks() {
    static const std::vector<CalendarKindLook> looks = {
        {CalendarEventType::job, &CalendarPalette::job, "work_outline", "calendar.filter_jobs",
         "calendar.event_types.job"},
        {CalendarEventType::todo, &CalendarPalette::todo, "check_circle_outline", "calendar.filter_todos",
         "calendar.event_types.todo"},
        {CalendarEventType::invoiceDue, &CalendarPalette::invoiceDue, "receipt_long_rounded",
         "calendar.filter_invoices", "calendar.event_types.invoice_due"},
        {CalendarEventType::expense, &CalendarPalette::expense, "payment_outlined", "calendar.filter_expenses",
         "calendar.event_types.expense"},
        {CalendarEventType::inboundExpected, &CalendarPalette::inboundExpected, "local_shipping_outlined",
         "calendar.filter_inbound", "calendar.event_types.inbound"},
        {CalendarEventType::recurringExpenseFuture, &CalendarPalette::recurringForecast, "repeat_rounded",
         "calendar.filter_recurring", "calendar.event_types.recurring_expense_future"},
    };
    return looks;
}

const CalendarKindLook& calendarKindLook(CalendarEventType type) {
    for (const CalendarKindLook& l : calendarKindLooks())
        if (l.type == type) return l;
    return calendarKindLooks().front();
}

// The forecast test comes before the switch, so a forecast has no route whatever its type. The
// switch has no default case, which lets a compiler warn about a newly added kind; the return
// after it covers a value outside the enum.
QString calendarEntryRoute(const CalendarEntry& e) {
    if (e.isForecast) return {};
    switch (e.type) {
    case CalendarEventType::job: return QStringLiteral("/jobs/") + e.sourceId;
    case CalendarEventType::todo: return QStringLiteral("/todo/") + e.sourceId;
    case CalendarEventType::invoiceDue: return QStringLiteral("/invoices/") + e.sourceId;
    case CalendarEventType::expense: return QStringLiteral("/expenses/") + e.sourceId;
    case CalendarEventType::inboundExpected: return QStringLiteral("/inbound/") + e.sourceId;
    case CalendarEventType::recurringExpenseFuture: return {};
    }
    return {};
}

}  // namespace qw
