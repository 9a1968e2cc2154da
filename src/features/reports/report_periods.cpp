/*
 * Turns a period name and a clock reading into local start and end times, and finds the label for
 * a name. One static table of name and label-key pairs feeds both the name list and the label
 * lookup, so a new period needs a row there and, unless this month's bounds suit it, a branch in
 * reportPeriodRange. Bounds are built from calendar fields of the local time.
 */
#include "features/reports/report_periods.h"

#include "core/translations.h"
#include "ui/date_helpers.h"

namespace qw {

namespace {

Instant dayStart(int64_t y, int m, int d) { return Instant::local(y, m, d, 0, 0, 0); }
Instant dayEnd(int64_t y, int m, int d) { return Instant::local(y, m, d, 23, 59, 59); }

}  // namespace

const QList<QPair<QString, QString>>& reportPeriodKeys() {
    static const QList<QPair<QString, QString>> keys{
        {ReportPeriodName::today, QStringLiteral("reports.today")},
        {ReportPeriodName::thisWeek, QStringLiteral("reports.this_week")},
        {ReportPeriodName::thisMonth, QStringLiteral("reports.this_month")},
        {ReportPeriodName::lastMonth, QStringLiteral("reports.last_month")},
        {ReportPeriodName::thisYear, QStringLiteral("reports.this_year")},
        {ReportPeriodName::custom, QStringLiteral("reports.custom")},
    };
    return keys;
}

QStringList reportPeriodNames() {
    QStringList names;
    for (const auto& [name, key] : reportPeriodKeys()) names << name;
    return names;
}

ReportRange reportPeriodRange(const QString& name, const std::optional<ReportRange>& custom, const Instant& now) {
    const Instant local = now.toLocal();
    const Instant::Fields f = local.fields();
    if (name == ReportPeriodName::today) return {dayStart(f.year, f.month, f.day), dayEnd(f.year, f.month, f.day)};
    if (name == ReportPeriodName::thisWeek) {
        // Calendar days, not 24-hour steps: a clock change inside the week must not move Monday.
        const QDate monday = local.date().addDays(-(local.date().dayOfWeek() - 1));
        return {dayStart(monday.year(), monday.month(), monday.day()), dayEnd(f.year, f.month, f.day)};
    }
    // Out-of-range fields carry the month and year ends: in January the start asks for month 0,
    // and in March day 0 of month 3 stands for the last day of February. This relies on
    // Instant::local rolling such values over.
    if (name == ReportPeriodName::lastMonth) return {dayStart(f.year, f.month - 1, 1), dayEnd(f.year, f.month, 0)};
    if (name == ReportPeriodName::thisYear) return {dayStart(f.year, 1, 1), dayEnd(f.year, 12, 31)};
    if (name == ReportPeriodName::custom && custom) {
        const Instant::Fields e = custom->end.toLocal().fields();
        return {custom->start.toLocal(), dayEnd(e.year, e.month, e.day)};
    }
    // December asks for day 0 of month 13 here, by the same roll-over.
    return {dayStart(f.year, f.month, 1), dayEnd(f.year, f.month + 1, 0)};
}

QString reportPeriodLabel(const QString& name) {
    for (const auto& [n, key] : reportPeriodKeys())
        if (n == name) return translate(key);
    return name;
}

QString reportRangeText(const ReportRange& range) {
    return formatShortDate(range.start.toLocal()) + QStringLiteral(" - ") + formatShortDate(range.end.toLocal());
}

}  // namespace qw
