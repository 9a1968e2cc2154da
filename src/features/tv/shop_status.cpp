/*
 * Turns the shop's status and weekly hours from JSON into plain structs, putting a default in
 * place of a value that is missing or of the wrong type instead of failing. shopStatusFromJson
 * reads the row and hands its hours object to businessHoursFromJson, which reads each stored day
 * through dayHoursFromJson; businessHoursToJson is the way back for the hours. The default zone is
 * the one piece of shared state. It is copied when hours are built, so setDefaultTimeZone has no
 * effect on hours that exist already.
 */
#include "features/tv/shop_status.h"

#include <cmath>

namespace qw {

namespace {

// A function-local static is built on first use, so it is ready whenever it is asked for. The
// reference lets setDefaultTimeZone write through it.
QString& defaultZoneSlot() {
    static QString zone = QStringLiteral("Europe/Istanbul");
    return zone;
}

// A null or a number under the key counts as missing and gives the fallback; an empty string is
// text and is kept.
QString textOr(const Json& map, const char* key, const QString& fallback = {}) {
    if (!map.is_object()) return fallback;
    const auto it = map.find(key);
    return it != map.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : fallback;
}

// A missing, empty or unparseable time becomes the present moment, so two reads of the same row
// can differ here.
Instant instantOr(const Json& map, const char* key) {
    const QString text = textOr(map, key);
    if (!text.isEmpty())
        if (std::optional<Instant> parsed = parseLocalDateTime(text)) return *parsed;
    return Clock::now();
}

bool weekday(const QString& key) { return key != QLatin1String("saturday") && key != QLatin1String("sunday"); }

}  // namespace

QString shopStatusStored(ShopStatusType status) {
    switch (status) {
    case ShopStatusType::closed: return QStringLiteral("closed");
    case ShopStatusType::onService: return QStringLiteral("on_service");
    case ShopStatusType::open: break;
    }
    // Reached by open and by a value outside the enum, which matches the fallback in
    // shopStatusFromStored.
    return QStringLiteral("open");
}

ShopStatusType shopStatusFromStored(const Json& value) {
    if (!value.is_string()) return ShopStatusType::open;
    const std::string word = value.get<std::string>();
    if (word == "closed") return ShopStatusType::closed;
    if (word == "on_service") return ShopStatusType::onService;
    return ShopStatusType::open;
}

QString defaultTimeZone() { return defaultZoneSlot(); }
void setDefaultTimeZone(const QString& zone) { defaultZoneSlot() = zone; }

const QStringList& businessDayKeys() {
    static const QStringList keys = {QStringLiteral("monday"),   QStringLiteral("tuesday"), QStringLiteral("wednesday"),
                                     QStringLiteral("thursday"), QStringLiteral("friday"),  QStringLiteral("saturday"),
                                     QStringLiteral("sunday")};
    return keys;
}

Json DayHours::toJson() const {
    return Json{{"is_open", isOpen}, {"open", open.toStdString()}, {"close", close.toStdString()}};
}

// The pointer leads into days, so it holds only until that vector changes or the object goes. An
// absent key gives null.
const DayHours* BusinessHours::day(const QString& key) const {
    for (const auto& [k, v] : days)
        if (k == key) return &v;
    return nullptr;
}

BusinessHours BusinessHours::withZone(QString zone) const {
    BusinessHours h = *this;
    h.timezone = std::move(zone);
    return h;
}

BusinessHours BusinessHours::withDays(std::vector<std::pair<QString, DayHours>> newDays) const {
    BusinessHours h = *this;
    h.days = std::move(newDays);
    return h;
}

// Replacing in place keeps the order: "tuesday" in a full week stays at index 1, while in empty
// hours it becomes the only entry. The object itself is unchanged; withDays takes the result.
std::vector<std::pair<QString, DayHours>> BusinessHours::daysWith(const QString& key, const DayHours& value) const {
    std::vector<std::pair<QString, DayHours>> copy = days;
    for (auto& [k, v] : copy)
        if (k == key) {
            v = value;
            return copy;
        }
    copy.emplace_back(key, value);
    return copy;
}

DayHours dayHoursFromJson(const Json& map) {
    DayHours d;
    const auto open = map.is_object() ? map.find("is_open") : map.end();
    // Only a JSON true opens the day; 1, the text "true" or a missing key leaves it closed.
    d.isOpen = map.is_object() && open != map.end() && open->is_boolean() && open->get<bool>();
    d.open = textOr(map, "open", QStringLiteral("09:00"));
    d.close = textOr(map, "close", QStringLiteral("18:00"));
    return d;
}

BusinessHours defaultBusinessHours() {
    BusinessHours h;
    h.timezone = defaultTimeZone();
    for (const QString& key : businessDayKeys()) h.days.emplace_back(key, DayHours{weekday(key), "09:00", "18:00"});
    return h;
}

BusinessHours emptyBusinessHours() {
    BusinessHours h;
    h.timezone = defaultTimeZone();
    return h;
}

BusinessHours businessHoursFromJson(const std::optional<Json>& map) {
    if (!map || !map->is_object() || map->empty()) return defaultBusinessHours();
    BusinessHours h;
    h.timezone = textOr(*map, "timezone", defaultTimeZone());
    const auto daysIt = map->find("days");
    const Json days = daysIt != map->end() && daysIt->is_object() ? *daysIt : Json::object();
    // Walking the fixed keys gives monday to sunday whatever the order in the JSON, and drops
    // unknown keys. An absent monday gets the open default, but a stored empty object for monday
    // reads as closed, because its is_open is missing.
    for (const QString& key : businessDayKeys()) {
        const auto entry = days.find(key.toStdString());
        if (entry != days.end() && entry->is_object())
            h.days.emplace_back(key, dayHoursFromJson(*entry));
        else
            h.days.emplace_back(key, DayHours{weekday(key), "09:00", "18:00"});
    }
    const auto minutes = map->find("on_service_minutes_before_close");
    if (minutes != map->end() && minutes->is_number_integer())
        h.onServiceMinutesBeforeClose = minutes->get<qint64>();
    else if (minutes != map->end() && minutes->is_number_float())
        h.onServiceMinutesBeforeClose = qint64(std::trunc(minutes->get<double>()));
    return h;
}

Json businessHoursToJson(const BusinessHours& hours) {
    Json days = Json::object();
    for (const auto& [key, day] : hours.days) days[key.toStdString()] = day.toJson();
    return Json{{"timezone", hours.timezone.toStdString()},
                {"days", days},
                {"on_service_minutes_before_close", hours.onServiceMinutesBeforeClose}};
}

ShopStatus shopStatusFromJson(const Json& map) {
    ShopStatus s;
    s.id = textOr(map, "id");
    s.userId = textOr(map, "user_id");
    s.status = shopStatusFromStored(map.is_object() && map.contains("status") ? map["status"] : Json());
    s.returnMessage = textOr(map, "return_message");
    s.closedMessage = textOr(map, "closed_message");
    s.emergencyPhone = textOr(map, "emergency_phone");
    const auto hours = map.is_object() ? map.find("business_hours") : map.end();
    s.businessHours = map.is_object() && hours != map.end() && hours->is_object() ? businessHoursFromJson(*hours)
                                                                                  : defaultBusinessHours();
    const auto autoMode = map.is_object() ? map.find("auto_mode") : map.end();
    s.autoMode = map.is_object() && autoMode != map.end() && autoMode->is_boolean() && autoMode->get<bool>();
    s.createdAt = instantOr(map, "created_at");
    s.updatedAt = instantOr(map, "updated_at");
    return s;
}

}  // namespace qw
