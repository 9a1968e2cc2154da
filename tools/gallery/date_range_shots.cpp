// The date-range sheet with a month range chosen and the clear action offered.
#include "gallery_shots.h"

#include "core/async.h"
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

}  // namespace
