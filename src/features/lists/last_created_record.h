#pragma once
// The four readers behind the quick-add sheet's "carry on with the record just
// made": the signed-in user's newest client, vehicle, property and job. The
// choice among the four candidates is the quick-add flow's.
#include "data/tables/clients_table.h"
#include "data/tables/jobs_table.h"
#include "data/tables/properties_table.h"
#include "data/tables/vehicles_table.h"
#include "features/records/feature_repo.h"

#include <QCoroTask>
#include <functional>
#include <optional>

namespace qw {

// Each reader reads the user signed in when it runs; nobody signed in: none,
// no query. A failing read throws to its caller.
struct LastCreatedRecordReaders {
    std::function<QCoro::Task<std::optional<ClientsTableData>>()> client;
    std::function<QCoro::Task<std::optional<VehiclesTableData>>()> vehicle;
    std::function<QCoro::Task<std::optional<PropertiesTableData>>()> property;
    std::function<QCoro::Task<std::optional<JobsTableData>>()> job;
};

// The readers over the repository's database and signed-in user, handed to
// the quick-add flow in this order: clients, vehicles, properties, jobs.
LastCreatedRecordReaders lastCreatedRecordProvider(const FeatureRepo& repo = FeatureRepo());

}  // namespace qw
