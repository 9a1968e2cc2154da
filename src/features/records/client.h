#pragma once
// A client as the screens read it, and its figures (jobs, revenue).
#include "core/json_fwd.h"
#include "core/timestamps.h"
#include "data/extra_phones.h"
#include "data/tables/clients_table.h"

#include <QColor>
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
    // The 21-key client map the repository, the conflict baseline and the
    // edit history compare: texts never null, dates as UTC text, the extra
    // phones as a list or null, the record number left out.
    Json toMap() const;
    // The main number, then the extra numbers: trimmed, empty ones dropped,
    // each text once.
    QStringList allPhones() const;
};

// The avatar's letters: the first letters of the first two words, else the
// first character of the name as given; "?" for the empty name.
QString initialsOf(const QString& name);
// The avatar's colour: one of six, chosen by a hash of the text that does not
// change between runs.
QColor avatarColorFor(const QString& name);

// Prepares the phone keys of a client map in place: with no main number, the
// first extra number (and its country) moves up when inserting or when the map
// carries "phone"; the extra list is stored cleaned, or null (dropped from an
// insert map).
void normalizeClientPhones(Json& map, bool forInsert);

}  // namespace qw
