#pragma once
// The searches of the job and document pickers: jobs and documents by their list searches, and
// jobs through the clients the query finds. Each gives id sets.
#include "features/clients/client_cross_search.h"

#include <QCoroTask>
#include <QSet>
#include <QString>

namespace qw {

class JobRepo;
class InvoiceRepo;

// Where the job and document searches read.
struct JobPickerScope {
    // The clients a job is also found through.
    PickerSearchScope clientSearch;
    const JobRepo* jobs = nullptr;
    const InvoiceRepo* invoices = nullptr;

    // The process-wide repositories.
    static JobPickerScope shared();
};

QCoro::Task<QSet<QString>> searchJobIds(JobPickerScope scope, QString query);
QCoro::Task<QSet<QString>> searchDocumentIds(JobPickerScope scope, QString query);
// The job pickers' search: the matching jobs' ids and the ids of the clients the query finds by
// their own fields and phone numbers (not through assets: a plate should not list every job
// of its owner), so that a list can match a job by its id or its client's.
QCoro::Task<QSet<QString>> searchJobAndClientIds(JobPickerScope scope, QString query);

}  // namespace qw
