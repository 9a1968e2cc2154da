/*
 * Supplies the fixed list of zone names, narrows it by a typed query, turns a name into readable
 * text, and can adopt the device's zone as the default. The list is the shared reference: the
 * filter searches it and the device sync accepts a name only if it is there. Labels are worked out
 * from Qt's zone data for one instant, so they don't depend on the list.
 */
#include "features/tv/tv_time_zones.h"

#include "backend/with_timeout.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/timestamps.h"
#include "features/tv/shop_status.h"

#include <QTimeZone>
#include <chrono>
#include <cstdlib>

namespace qw {

const QStringList& tvTimeZones() {
    // Built on the first call and kept for the whole run, which is why a reference can be handed
    // out.
    static const QStringList zones = {
        "UTC",
        "Europe/Istanbul",
        "Europe/London",
        "Europe/Dublin",
        "Europe/Lisbon",
        "Europe/Paris",
        "Europe/Berlin",
        "Europe/Amsterdam",
        "Europe/Brussels",
        "Europe/Madrid",
        "Europe/Rome",
        "Europe/Vienna",
        "Europe/Zurich",
        "Europe/Stockholm",
        "Europe/Oslo",
        "Europe/Copenhagen",
        "Europe/Helsinki",
        "Europe/Warsaw",
        "Europe/Prague",
        "Europe/Budapest",
        "Europe/Bucharest",
        "Europe/Athens",
        "Europe/Sofia",
        "Europe/Belgrade",
        "Europe/Kyiv",
        "Europe/Moscow",
        "Europe/Minsk",
        "America/New_York",
        "America/Toronto",
        "America/Montreal",
        "America/Chicago",
        "America/Mexico_City",
        "America/Denver",
        "America/Phoenix",
        "America/Los_Angeles",
        "America/Vancouver",
        "America/Anchorage",
        "America/Halifax",
        "America/St_Johns",
        "America/Sao_Paulo",
        "America/Buenos_Aires",
        "America/Santiago",
        "America/Lima",
        "America/Bogota",
        "America/Caracas",
        "Africa/Cairo",
        "Africa/Lagos",
        "Africa/Johannesburg",
        "Africa/Nairobi",
        "Africa/Casablanca",
        "Africa/Algiers",
        "Africa/Tunis",
        "Asia/Dubai",
        "Asia/Riyadh",
        "Asia/Qatar",
        "Asia/Kuwait",
        "Asia/Baghdad",
        "Asia/Tehran",
        "Asia/Jerusalem",
        "Asia/Beirut",
        "Asia/Amman",
        "Asia/Karachi",
        "Asia/Kolkata",
        "Asia/Colombo",
        "Asia/Dhaka",
        "Asia/Bangkok",
        "Asia/Jakarta",
        "Asia/Singapore",
        "Asia/Kuala_Lumpur",
        "Asia/Manila",
        "Asia/Ho_Chi_Minh",
        "Asia/Hong_Kong",
        "Asia/Taipei",
        "Asia/Shanghai",
        "Asia/Seoul",
        "Asia/Tokyo",
        "Australia/Perth",
        "Australia/Adelaide",
        "Australia/Sydney",
        "Australia/Melbourne",
        "Australia/Brisbane",
        "Australia/Darwin",
        "Pacific/Auckland",
        "Pacific/Fiji",
        "Pacific/Honolulu",
    };
    return zones;
}

QStringList filterTvTimeZones(const QString& query) {
    const QString q = query.trimmed().toLower();
    if (q.isEmpty()) return tvTimeZones();
    QStringList out;
    // The match is on the stored name, region and underscores included: "europe/" gives that whole
    // region and "new_y" finds America/New_York. List order is kept.
    for (const QString& zone : tvTimeZones())
        if (zone.toLower().contains(q)) out << zone;
    return out;
}

QString timeZoneLabel(const QString& zone) { return timeZoneLabel(zone, Clock::nowUtc()); }

QString timeZoneLabel(const QString& zone, const Instant& now) {
    const QTimeZone tz(zone.toUtf8());
    if (!tz.isValid()) return zone;
    // The offset below is taken for this same instant, so a zone with daylight saving shows the
    // one in force at that time.
    const QDateTime local = now.toQDateTime().toTimeZone(tz);
    const int offsetMinutes = tz.offsetFromUtc(local) / 60;  // truncated towards zero
    // The sign is printed separately, so hours and minutes must come from a positive number. For
    // -9000 seconds the offset is -150 minutes, and 150 splits into 2 and 30, giving "-02:30".
    const int magnitude = std::abs(offsetMinutes);
    // With no slash, as in "UTC", lastIndexOf gives -1 and mid(0) keeps the whole name.
    QString place = zone.mid(zone.lastIndexOf(QLatin1Char('/')) + 1);
    place.replace(QLatin1Char('_'), QLatin1Char(' '));
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return place + QStringLiteral("  (UTC") + (offsetMinutes < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
           two(magnitude / 60) + QLatin1Char(':') + two(magnitude % 60) + QStringLiteral(", ") +
           two(local.time().hour()) + QLatin1Char(':') + two(local.time().minute()) + QLatin1Char(')');
}

DeviceZoneName systemZoneName() {
    return []() -> QCoro::Task<QByteArray> { co_return QTimeZone::systemTimeZoneId(); };
}

QCoro::Task<void> syncDeviceTimeZone(DeviceZoneName deviceZone) {
    try {
        // The default argument is an empty function, and calling that would throw. The local copy
        // also keeps a lambda's captures alive while its task is awaited.
        const DeviceZoneName ask = deviceZone ? deviceZone : systemZoneName();
        QCoro::Task<QByteArray> asking = ask();
        QCoro::Task<QByteArray> bounded = withTimeout<QByteArray>(std::move(asking), std::chrono::seconds(2));
        const QString name = QString::fromUtf8(co_await std::move(bounded));
        // The comparison is exact, so an empty or unlisted name, such as "Etc/UTC", leaves the
        // default zone unchanged.
        if (tvTimeZones().contains(name)) setDefaultTimeZone(name);
    } catch (...) {
        debugLog(QStringLiteral("[TV] cihaz saat dilimi okunamadı: ") + errorText(std::current_exception()));
    }
}

}  // namespace qw
