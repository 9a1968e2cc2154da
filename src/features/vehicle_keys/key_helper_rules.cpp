/*
 * Works out which region codes the filter offers, which records a chosen code leaves, and the
 * lines that name the vehicle. compareRegions() is the sort rule behind the offered codes. The
 * functions keep no state between calls.
 */
#include "features/vehicle_keys/key_helper_rules.h"

#include "core/translations.h"

#include <algorithm>

namespace qw {

namespace {
// A code's position is its rank, so moving an entry reorders the filter.
const QStringList& regionOrder() {
    static const QStringList order = {"eu",     "usa",           "canada", "north_america", "uk",          "asia",
                                      "china",  "japan",         "india",  "oceania",       "new_zealand", "mea",
                                      "africa", "south_america", "latam",  "mexico",        "spain"};
    return order;
}
const QString kWorldwide = QStringLiteral("worldwide");
}  // namespace

bool compareRegions(const QString& a, const QString& b) {
    const qsizetype ia = regionOrder().indexOf(a);
    const qsizetype ib = regionOrder().indexOf(b);
    // Two listed codes compare by rank ("eu" is 0, "usa" is 1), and a listed code precedes an
    // unlisted one. Equal codes give false, as sorting requires.
    if (ia >= 0 && ib >= 0) return ia < ib;
    if (ia >= 0 || ib >= 0) return ia >= 0;
    return a < b;  // QString compares by UTF-16 code units
}

QStringList keyHelperRegionsOf(const std::vector<VehicleKeyRecord>& records) {
    QStringList codes;
    bool worldwide = false;
    for (const VehicleKeyRecord& r : records)
        for (const QString& c : r.regions()) {
            // Held aside because it is not in the ranked list and would otherwise be sorted among
            // the unlisted codes by spelling.
            if (c == kWorldwide)
                worldwide = true;
            else if (!codes.contains(c))
                codes.append(c);
        }
    std::stable_sort(codes.begin(), codes.end(), compareRegions);
    if (worldwide) codes.append(kWorldwide);
    return codes;
}

std::vector<VehicleKeyRecord> keyHelperFilteredRecords(const std::vector<VehicleKeyRecord>& records,
                                                       const std::optional<QString>& region) {
    if (!region) return records;
    std::vector<VehicleKeyRecord> out;
    // The match is literal: with "eu" chosen, a record listing only "worldwide" is left out.
    for (const VehicleKeyRecord& r : records)
        if (r.regions().contains(*region)) out.push_back(r);
    return out;
}

QString keyHelperHeaderText(const KeyHelperVehicle& vehicle, int recordCount) {
    QString text = vehicle.make + QLatin1Char(' ') + vehicle.model;
    if (vehicle.year) text += QStringLiteral(" · ") + QString::number(*vehicle.year);
    // Only 1 takes the singular text; 0 uses the plural.
    const QString key = recordCount == 1 ? QStringLiteral("vehicles.helper_alternatives_one")
                                         : QStringLiteral("vehicles.helper_alternatives_many");
    return text + QStringLiteral(" · ") + translateArgs(key, {QString::number(recordCount)});
}

QString keyHelperVehicleLine(const KeyHelperVehicle& vehicle) {
    QString text = vehicle.make + QLatin1Char(' ') + vehicle.model;
    if (vehicle.year) text += QStringLiteral(" (") + QString::number(*vehicle.year) + QLatin1Char(')');
    return text;
}

}  // namespace qw
