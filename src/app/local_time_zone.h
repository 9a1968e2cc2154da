#pragma once
// The zone the program treats as local: the device's IANA zone, read once
// after the first frame. Until then, and when the device's zone cannot be
// found, it is UTC.
#include <QByteArray>
#include <QTimeZone>
#include <functional>

namespace qw {

QTimeZone localTimeZone();
// The IANA name of the local zone ("UTC" by default).
QString localTimeZoneName();

// Asks the platform for the device's IANA zone name (default: the system's) and
// makes that zone local. Throws std::runtime_error when the name is empty or not
// in the time-zone database; the local zone is then left as it was.
void initLocalTimeZone(std::function<QByteArray()> deviceZoneName = {});

// The start-up step: as above, but a failure is logged
// ("[main] timezone init failed: ...") and the default zone stays.
void initLocalTimeZoneOrDefault(std::function<QByteArray()> deviceZoneName = {});

// Back to UTC (tests).
void resetLocalTimeZone();

}  // namespace qw
