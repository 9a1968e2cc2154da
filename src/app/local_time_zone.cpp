/*
 * Keeps one process-wide zone, UTC at first, which the init functions replace and the getters
 * read.
 */
#include "app/local_time_zone.h"

#include "core/log.h"

#include <stdexcept>

namespace qw {

namespace {
QTimeZone& zone() {
    // Built on first use, so a caller running before main also finds UTC.
    static QTimeZone z = QTimeZone::utc();
    return z;
}
}  // namespace

QTimeZone localTimeZone() { return zone(); }

QString localTimeZoneName() { return QString::fromUtf8(zone().id()); }

void initLocalTimeZone(std::function<QByteArray()> deviceZoneName) {
    const QByteArray name = deviceZoneName ? deviceZoneName() : QTimeZone::systemTimeZoneId();
    if (name.trimmed().isEmpty()) throw std::runtime_error("the device reported no time zone");
    // Not isTimeZoneIdAvailable: Qt's id list leaves out aliases such as "Etc/UTC" that it loads fine.
    const QTimeZone found(name);
    // QTimeZone does not throw for an unknown id but comes out invalid. Both checks precede the
    // assignment, so a failure keeps the earlier zone.
    if (!found.isValid()) throw std::runtime_error("unknown time zone " + name.toStdString());
    zone() = found;
}

void initLocalTimeZoneOrDefault(std::function<QByteArray()> deviceZoneName) {
    try {
        initLocalTimeZone(std::move(deviceZoneName));
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[main] timezone init failed: ") + QString::fromUtf8(e.what()));
    }
}

void resetLocalTimeZone() { zone() = QTimeZone::utc(); }

}  // namespace qw
