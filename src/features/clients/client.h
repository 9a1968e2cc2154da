#pragma once
// A client as the screens read it, and its figures (jobs, revenue).
#include "core/timestamps.h"
#include "data/extra_phones.h"
#include "data/tables/clients_table.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace qw {

struct ClientStats {
    qint64 jobs = 0;
    double revenue = 0.0;
    bool operator==(const ClientStats&) const = default;
};
// Client id -> figures.
using ClientStatsMap = QHash<QString, ClientStats>;

struct Client {
    QString id;
    QString userId;
    QString name;
    QString email;
    QString phone;
    QString countryCode;
    QList<ExtraPhone> extraPhones;
    QString company;
    QString address;
    QString city;
    QString state;
    QString zipCode;
    QString notes;
    QString taxNumber;
    qint64 totalJobs = 0;
    double totalRevenue = 0.0;
    QString userEmail;
    QString searchName;
    Instant createdAt;
    std::optional<Instant> lastContactAt;
    std::optional<Instant> updatedAt;
    std::optional<qint64> recordNo;

    // Null texts read as "", extra phones parsed, created_at the current time
    // when empty or unreadable, other dates none then.
    static Client fromRow(const ClientsTableData& row);
    // A copy with the figures replaced; every other field kept.
    Client withStats(qint64 jobs, double revenue) const;
    // The main number, then the extra numbers.
    QStringList allPhones() const;
};

}  // namespace qw
