// The date-range sheet with a month range chosen and the clear action offered, and with a range
// running into the next month; the time sheet with a 12-hour format (its dial with AM and PM).
#include "gallery_shots.h"

#include "core/async.h"
#include "ui/date_picker.h"
#include "ui/date_range_sheet.h"

namespace {

using namespace qw;

gallery::GalleryShotRegistration dateRange(QStringLiteral("date-range-sheet"), [](QWidget* host) -> QWidget* {
    const QDate today = QDate::currentDate();
    const QDate start(today.year(), today.month(), 1);
    detach(showDateRangeSheet(host, QDate(2000, 1, 1), DateRange{start, start.addMonths(1).addDays(-1)},
                              today.addDays(365), [] {}),
           host, QStringLiteral("Gallery"));
    return host;
});

gallery::GalleryShotRegistration
acrossMonths(QStringLiteral("date-range-sheet-across-months"), [](QWidget* host) -> QWidget* {
    const QDate today = QDate::currentDate();
    const QDate start(today.year(), today.month(), 28);
    const QDate end = QDate(today.year(), today.month(), 1).addMonths(1).addDays(2);
    detach(showDateRangeSheet(host, QDate(2000, 1, 1), DateRange{start, end}, today.addDays(365)), host,
           QStringLiteral("Gallery"));
    return host;
});

gallery::GalleryShotRegistration twelveHours(QStringLiteral("time-sheet-12-hour"), [](QWidget* host) -> QWidget* {
    // The dial is chosen when the sheet opens; the format goes back to the settings' after.
    setTimeFormatSourceForTest([] { return QStringLiteral("h:mm a"); });
    detach(showTimeOfDaySheet(host, QTime(14, 5)), host, QStringLiteral("Gallery"));
    setTimeFormatSourceForTest({});
    return host;
});

}  // namespace
