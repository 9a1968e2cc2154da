#pragma once
// The report periods: their names, label keys and local bounds. The screen,
// its load and both exports work these out afresh from the clock each time.
#include "core/timestamps.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

namespace qw {

// A period's bounds in local time; the end is the last whole second of its day.
struct ReportRange {
    Instant start;
    Instant end;
    bool operator==(const ReportRange& o) const {
        return start.microsSinceEpoch() == o.start.microsSinceEpoch() &&
               end.microsSinceEpoch() == o.end.microsSinceEpoch();
    }
};

namespace ReportPeriodName {
inline const QString today = QStringLiteral("Today");
inline const QString thisWeek = QStringLiteral("This Week");
inline const QString thisMonth = QStringLiteral("This Month");
inline const QString lastMonth = QStringLiteral("Last Month");
inline const QString thisYear = QStringLiteral("This Year");
inline const QString custom = QStringLiteral("Custom");
}  // namespace ReportPeriodName

// Name to label key, in the selector's order.
const QList<QPair<QString, QString>>& reportPeriodKeys();
QStringList reportPeriodNames();

// The bounds of the named period at `now`. Weeks start on the calendar Monday
// (a daylight-saving week keeps its Monday). "Custom" keeps the range's start and
// widens its end to 23:59:59 of its day; without a range, and for any unknown
// name, this month's bounds.
ReportRange reportPeriodRange(const QString& name, const std::optional<ReportRange>& custom, const Instant& now);
// The label of the name's key; an unknown name stands for itself.
QString reportPeriodLabel(const QString& name);
// Both ends in the short date format, joined by " - ".
QString reportRangeText(const ReportRange& range);

}  // namespace qw
