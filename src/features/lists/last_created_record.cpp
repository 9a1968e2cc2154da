/*
 * Builds four readers that pair a copy of the repository with one DAO method each, look up the
 * user on every call and then hand back the DAO's task, so no row or user id is kept between
 * calls.
 */
#include "features/lists/last_created_record.h"

#include "data/queries/clients_dao.h"
#include "data/queries/jobs_dao.h"
#include "data/queries/properties_dao.h"
#include "data/queries/vehicles_dao.h"

namespace qw {

namespace {

template <class Row> QCoro::Task<std::optional<Row>> noneYet() { co_return std::nullopt; }

// The newest row of one table for whoever is signed in when it runs.
template <class Dao, class Row>
std::function<QCoro::Task<std::optional<Row>>()> reader(FeatureRepo repo,
                                                        QCoro::Task<std::optional<Row>> (Dao::*latest)(QString)) {
    // A plain lambda, not a coroutine: its captures are read before the task is returned, so
    // waiting on the task does not read this closure. That is why the signed-out case needs
    // noneYet() to supply a finished task.
    return [repo, latest]() -> QCoro::Task<std::optional<Row>> {
        const std::optional<QString> user = repo.currentUserId();
        if (!user) return noneYet<Row>();
        return (repo.database().dao<Dao>().*latest)(*user);
    };
}

}  // namespace

LastCreatedRecordReaders lastCreatedRecordProvider(const FeatureRepo& repo) {
    LastCreatedRecordReaders r;
    r.client = reader<ClientsDao, ClientsTableData>(repo, &ClientsDao::latestClientRow);
    r.vehicle = reader<VehiclesDao, VehiclesTableData>(repo, &VehiclesDao::latestVehicleRow);
    r.property = reader<PropertiesDao, PropertiesTableData>(repo, &PropertiesDao::latestPropertyRow);
    r.job = reader<JobsDao, JobsTableData>(repo, &JobsDao::latestJobRow);
    return r;
}

}  // namespace qw
