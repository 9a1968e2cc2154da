/*
 * Answers a picker's query with id sets by reading one list from a repository's watch and reducing
 * its records to their ids. The scope only points at the job and invoice repositories, so both
 * have to outlive a running search.
 */
#include "features/invoices/job_picker_search.h"

#include "data/queries/select_statement.h"
#include "features/invoices/invoice_repo.h"
#include "features/jobs/job_repo.h"

#include <vector>

namespace qw {

JobPickerScope JobPickerScope::shared() {
    JobPickerScope s;
    s.clientSearch = PickerSearchScope::shared();
    s.jobs = &JobRepo::instance();
    s.invoices = &InvoiceRepo::instance();
    return s;
}

QCoro::Task<QSet<QString>> searchJobIds(JobPickerScope scope, QString query) {
    JobListFilters filters;
    QCoro::Task<std::vector<Job>> task = firstList(scope.jobs->watchJobs(kAllRowsLimit, std::move(query), filters));
    co_return recordIdsOf(co_await std::move(task));
}

QCoro::Task<QSet<QString>> searchDocumentIds(JobPickerScope scope, QString query) {
    InvoiceListFilters filters;
    filters.searchText = std::move(query);
    filters.sort = InvoiceSort::recent;
    QCoro::Task<std::vector<Invoice>> task = firstList(scope.invoices->watchList(kAllRowsLimit, filters));
    co_return recordIdsOf(co_await std::move(task));
}

QCoro::Task<QSet<QString>> searchJobAndClientIds(JobPickerScope scope, QString query) {
    // A QCoro task starts running when it is called, so both searches are under way before the
    // first await; the client search does not wait for the job search to end.
    QCoro::Task<QSet<QString>> jobIds = searchJobIds(scope, query);
    QCoro::Task<QSet<QString>> clientIds = searchClientIdsAcross(scope.clientSearch, query, false);
    QSet<QString> ids = co_await std::move(jobIds);
    ids.unite(co_await std::move(clientIds));
    co_return ids;
}

}  // namespace qw
