#pragma once
// The shop's status for the in-store displays (open, closed, out on a call),
// its messages and the weekly business hours, with the JSON form the backend
// row and the local cache keep, and the defaults missing values get.
#include "core/enums.h"
#include "core/json.h"
#include "core/timestamps.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace qw {

QString shopStatusStored(ShopStatusType status);
// "open", "closed", "on_service" exactly; anything else (or not text) is open.
ShopStatusType shopStatusFromStored(const Json& value);

// The zone business hours get when none is given: "Europe/Istanbul" until the
// device's zone, when listed, replaces it.
QString defaultTimeZone();
void setDefaultTimeZone(const QString& zone);

// "monday" ... "sunday".
const QStringList& businessDayKeys();

struct DayHours {
    bool isOpen = false;
    QString open = QStringLiteral("09:00");
    QString close = QStringLiteral("18:00");

    Json toJson() const;
    bool operator==(const DayHours&) const = default;
};

struct BusinessHours {
    QString timezone;
    // In the order they are written: monday to sunday once read, an edited day in its place.
    std::vector<std::pair<QString, DayHours>> days;
    qint64 onServiceMinutesBeforeClose = 0;

    const DayHours* day(const QString& key) const;
    BusinessHours withZone(QString zone) const;
    BusinessHours withDays(std::vector<std::pair<QString, DayHours>> newDays) const;
    // A copy of the day map with this day replaced (or added at the end).
    std::vector<std::pair<QString, DayHours>> daysWith(const QString& key, const DayHours& value) const;
};

struct ShopStatus {
    QString id;
    QString userId;
    ShopStatusType status = ShopStatusType::open;
    QString returnMessage;
    QString closedMessage;
    QString emergencyPhone;
    BusinessHours businessHours;
    bool autoMode = false;
    Instant createdAt;
    Instant updatedAt;
};

DayHours dayHoursFromJson(const Json& map);
// None, not an object, or an empty object: the default hours.
BusinessHours businessHoursFromJson(const std::optional<Json>& map);
BusinessHours defaultBusinessHours();
// The hours a status made without any gets: the default zone, no days.
BusinessHours emptyBusinessHours();
Json businessHoursToJson(const BusinessHours& hours);
ShopStatus shopStatusFromJson(const Json& map);

}  // namespace qw
