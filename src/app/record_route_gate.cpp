/*
 * Hides a record's page until its owner check has finished, then shows it or sends the user to the
 * module's list.
 */
#include "app/record_route_gate.h"

#include "core/log.h"
#include "core/startup_pieces.h"

#include <QUrl>

namespace qw {

QString moduleListOf(const QString& location) {
    const QString path = QUrl(location).path();
    // Keeps the first path segment: "/orders/42?tab=1" gives "/orders", and "/" stays "/".
    const QString module = path.mid(1).section(QLatin1Char('/'), 0, 0);
    return QStringLiteral("/") + module;
}

// Parameters are taken by value because they must last across the wait; the QPointer turns null if
// the screen is deleted meanwhile.
QCoro::Task<RecordAccess> gateRecordPage(QPointer<QWidget> screen, QString location, std::optional<QString> userId,
                                         RecordOwnerLookup ownerOf, std::function<void(QString)> goInstead) {
    if (!recordRouteFor(location)) co_return RecordAccess::notARecord;
    if (screen) screen->hide();
    RecordAccess access = RecordAccess::foreign;
    try {
        auto check = checkRecordRoute(location, std::move(userId), std::move(ownerOf));
        access = co_await std::move(check);
    } catch (...) {
        debugLog(QStringLiteral("[RecordGuard] owner check failed: ") + exceptionText(std::current_exception()));
        // A failed check counts as foreign, so the page stays hidden.
        access = RecordAccess::foreign;
    }
    if (access == RecordAccess::foreign) {
        debugLog(QStringLiteral("[RecordGuard] blocked ") + location);
        if (goInstead) goInstead(moduleListOf(location));
        co_return access;
    }
    if (screen) screen->show();
    co_return access;
}

}  // namespace qw
