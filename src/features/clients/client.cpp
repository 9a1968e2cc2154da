/*
 * Builds the client value that screens read from a database row, so the rest of the code needs no
 * null checks on its texts. The other methods derive from that value without changing it.
 */
#include "features/clients/client.h"

#include "features/feature_repo.h"

namespace qw {

Client Client::fromRow(const ClientsTableData& r) {
    Client c;
    c.id = r.id;
    c.userId = r.userId;
    c.name = r.name;
    c.email = r.email.value_or(QString());
    c.phone = r.phone.value_or(QString());
    c.countryCode = r.countryCode.value_or(QString());
    c.extraPhones = parseExtraPhones(r.extraPhones);
    c.company = r.company.value_or(QString());
    c.address = r.address.value_or(QString());
    c.city = r.city.value_or(QString());
    c.state = r.state.value_or(QString());
    c.zipCode = r.zipCode.value_or(QString());
    c.notes = r.notes.value_or(QString());
    c.taxNumber = r.taxNumber.value_or(QString());
    // These figures are the row's stored ones; withStats swaps in others on a copy.
    c.totalJobs = r.totalJobs;
    c.totalRevenue = r.totalRevenue;
    c.userEmail = r.userEmail.value_or(QString());
    c.searchName = r.searchName.value_or(QString());
    c.createdAt = storedTimeOrNow(r.createdAt);
    c.lastContactAt = storedTime(r.lastContactAt);
    c.updatedAt = storedTime(r.updatedAt);
    c.recordNo = r.recordNo;
    return c;
}

Client Client::withStats(qint64 jobs, double revenue) const {
    Client c = *this;
    c.totalJobs = jobs;
    c.totalRevenue = revenue;
    return c;
}

QStringList Client::allPhones() const {
    // The main number goes in even when it is "", so the list is never empty and index 0 is the
    // main phone: "" with one extra "555" gives ["", "555"].
    QStringList out{phone};
    for (const ExtraPhone& p : extraPhones) out << p.phone;
    return out;
}

}  // namespace qw
