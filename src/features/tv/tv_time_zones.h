#pragma once
// The time zones business hours may use, a readable label for each, and the
// default zone taken from the device.
#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>

namespace qw {

class Instant;

// The 85 zones offered, in the order the picker lists them.
const QStringList& tvTimeZones();
// The zones whose lower-case name holds the trimmed, lower-cased query; all for an empty one.
QStringList filterTvTimeZones(const QString& query);
// "St Johns  (UTC-02:30, 09:05)": the place, the offset and the local time at `now`
// (the clock's instant when not given); the bare name for a zone the database lacks.
QString timeZoneLabel(const QString& zone);
QString timeZoneLabel(const QString& zone, const Instant& now);

// The device's zone name; asked with a limit of 2 s.
using DeviceZoneName = std::function<QCoro::Task<QByteArray>()>;
// The system's zone (QTimeZone::systemTimeZoneId).
DeviceZoneName systemZoneName();
// Makes the device's zone the default zone when it is listed. Never throws.
QCoro::Task<void> syncDeviceTimeZone(DeviceZoneName deviceZone = {});

}  // namespace qw
