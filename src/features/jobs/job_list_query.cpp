/*
 * Carries the jobs list and the refunded jobs page from screen state to rows. Screen values become
 * a list query, the query becomes repository filters, and a paged controller streams the matching
 * jobs; the same query picks the empty view. A delete runs as a chain of coroutines: a check, a
 * question to the user, then the removal, with refusals turned into toasts. The list widget may
 * vanish during a wait, so the chain tests it before going on.
 */
#include "features/jobs/job_list_query.h"

#include "core/errors.h"
#include "core/translations.h"
#include "features/records/job_row.h"
#include "ui/confirm_sheet.h"
#include "ui/style/list_metrics.h"
#include "ui/toast.h"

namespace qw {

namespace LM = ListMetrics;

lists::JobListQuery jobListQueryOf(const JobsListValues& s) {
    lists::JobListQuery q;
    q.searchText = s.searchText;
    if (s.status != QLatin1String("all")) q.status = s.status;
    q.clientId = s.clientId;
    q.vehicleId = s.vehicleId;
    q.from = s.fromDay;
    q.to = endOfLocalDayOrNone(s.toDay);
    q.sort = s.sort;
    q.refunded = false;
    return q;
}

lists::JobListQuery refundedJobsQuery() {
    lists::JobListQuery q;
    q.refunded = true;
    return q;
}

JobListFilters jobListFiltersOf(const lists::JobListQuery& q) {
    JobListFilters f;
    f.status = q.status;
    f.clientId = q.clientId;
    f.vehicleId = q.vehicleId;
    f.refunded = q.refunded;
    f.dateFrom = q.from;
    f.dateTo = q.to;
    f.sort = q.sort;
    return f;
}

// Gives the ranking the title's display label rather than its stored key, so a search is compared
// with the words the user sees.
RelevanceDescriptor jobSearchFields(const Job& j) {
    return {jobTitleLabel(j.title), humanizeKey(j.clientName), lastChangeOf(j.createdAt, j.updatedAt)};
}

// The fetch copies its repository: a controller may outlive the caller's reference.
std::unique_ptr<PagedListController<Job>> jobsListController(const lists::JobListQuery& q, const JobRepo& repo) {
    const JobListFilters f = jobListFiltersOf(q);
    auto loader = [q, f, repo](qint64 limit) {
        RankedSearch<Job> search;
        // Uses the same search text and filters as the plain stream below, so both draw on the
        // same restrictions; change the two together.
        search.matches = [q, f, repo] { return repo.watchJobMatches(searchTextOf(q.searchText), f); };
        search.describe = [](const RankedMatch& m) { return jobSearchFields(JobRepo::jobOfMatch(m)); };
        search.records = [repo](std::vector<qint64> rowids) { return repo.jobsByRowid(std::move(rowids)); };
        return rankedListStream<Job>(q.searchText, limit, std::move(search), [q, f, repo](qint64 l) {
            return repo.watchJobs(l, searchTextOf(q.searchText), f);
        });
    };
    return std::make_unique<PagedListController<Job>>(std::move(loader));
}

ListProvider<lists::JobListQuery, Job>& jobsListProvider() { return processListProvider(&jobsListController); }

const ListBodyConfig& jobsListBodyConfig() {
    static const ListBodyConfig config{
        "jobs", 360, 2, {LM::listHeaderPadH, LM::jobsPadTop, LM::listHeaderPadH, LM::listGridPadBottom}};
    return config;
}

// Differs from the jobs list's layout in the bottom padding alone.
const ListBodyConfig& refundedJobsListBodyConfig() {
    static const ListBodyConfig config{
        "jobs", 360, 2, {LM::listHeaderPadH, LM::jobsPadTop, LM::listHeaderPadH, LM::refundedPadBottom}};
    return config;
}

ListEmptySpec jobsEmptyView(const lists::JobListQuery& q) {
    // Comes before the status tests, so a search without hits is reported as such even with a
    // status filter on.
    if (listSearching(q.searchText)) {
        ListEmptySpec s =
            ListEmptySpec::noResults(QStringLiteral("common.no_results"), ListEmptySpec::TitleStyle::titleLarge);
        s.badge = ListEmptySpec::Badge::square;
        s.subtitleKey = QStringLiteral("jobs.no_jobs_found");
        return s;
    }
    // No status becomes the empty text, which matches none of the tests and ends at the general
    // view, as an unknown status does. Upper-casing lets "pending" match "PENDING".
    const QString status = q.status.value_or(QString()).toUpper();
    if (status == u"PENDING") return listEmptySquare("schedule", "jobs.no_pending", "jobs.no_pending_desc");
    if (status == u"ACTIVE") return listEmptySquare("autorenew", "jobs.no_active", "jobs.no_active_desc");
    if (status == u"DONE") return listEmptySquare("check_circle", "jobs.no_completed", "jobs.no_completed_desc");
    if (status == u"CANCEL") return listEmptySquare("cancel", "jobs.no_cancelled", "jobs.no_cancelled_desc");
    return listEmptySquare("work", "jobs.empty_title", "jobs.empty_subtitle");
}

ListEmptySpec refundedJobsEmptyView() {
    ListEmptySpec s;
    s.icon = QStringLiteral("assignment_return");
    s.tint = ListEmptySpec::Tint::muted;
    s.titleKey = QStringLiteral("jobs.refunded_list");
    s.titleStyle = ListEmptySpec::TitleStyle::titleMedium;
    return s;
}

// The invoice refusal is tried first and its number fills the message; an error of neither kind
// gives none.
std::optional<ListToast> jobDeleteRefusal(const std::exception_ptr& error) {
    if (auto invoice = listRefusalOf<JobHasInvoiceException>(error, [](const JobHasInvoiceException& e) {
            return ListToast{QStringLiteral("jobs.cannot_delete_has_invoice"), {e.invoiceNo()}};
        }))
        return invoice;
    return listRefusalOf<JobHasPaymentException>(error, [](const JobHasPaymentException&) {
        return ListToast{QStringLiteral("payments.cannot_delete"), {}};
    });
}

// The started flag picks the success message and has no effect on what is deleted.
QCoro::Task<void> JobsList::deleteConfirmed(QPointer<QWidget> list, JobRepo repo, QString jobId, bool started) {
    RecordOperation op = [repo](QString id) { return repo.deleteJob(std::move(id)); };
    QCoro::Task<void> run =
        deleteFromList(list, std::move(op), std::move(jobId),
                       started ? "jobs.delete_success" : "jobs.delete_success_no_stock", &jobDeleteRefusal);
    co_await std::move(run);
}

// The parameters are taken by value because the coroutine suspends: references to a caller's
// temporaries could dangle after the first co_await.
QCoro::Task<void> JobsList::requestDelete(QPointer<QWidget> list, Job job, JobRepo repo, ConfirmJobDelete confirm,
                                          JobActionDeps checkDeps) {
    // Without a given repository the check borrows this coroutine's own copy; the pointer holds
    // because the check is awaited before the coroutine ends.
    if (!checkDeps.repo) checkDeps.repo = &repo;
    QCoro::Task<JobDeleteCheck> checking = checkJobDelete(list, job, std::nullopt, checkDeps);
    const JobDeleteCheck checked = co_await std::move(checking);
    // The widget can be destroyed while the check runs; the QPointer is then null, and the request
    // ends without a toast or a question.
    if (!list) co_return;
    if (checked.outcome == JobDeleteGate::cancelled) co_return;
    if (checked.outcome == JobDeleteGate::blocked) {
        const QString invoice = checked.caps && checked.caps->invoice ? *checked.caps->invoice : QString();
        showErrorToast(list, jobBlockReasonText(checked.gate ? checked.gate->reason : std::nullopt, invoice));
        co_return;
    }
    const bool started = isStartedStatus(job.status);
    const QString title = translate(QStringLiteral("jobs.delete_title"));
    const QString message =
        translate(started ? QStringLiteral("jobs.delete_confirm") : QStringLiteral("jobs.delete_confirm_no_stock"));
    bool confirmed = false;
    if (confirm) {
        QCoro::Task<bool> ask = confirm(list, title, message);
        confirmed = co_await std::move(ask);
    } else {
        ConfirmOptions options;
        options.confirmLabel = translate(QStringLiteral("common.delete"));
        options.showCancel = true;
        options.cancelLabel = translate(QStringLiteral("common.cancel"));
        QCoro::Task<std::optional<bool>> sheet = showConfirmSheet(list, message, title, options);
        const std::optional<bool> answer = co_await std::move(sheet);
        // A sheet closed without an answer gives no value, which counts as not confirmed.
        confirmed = answer.value_or(false);
    }
    // Tested again because the list may have gone while the question was open; even a confirmed
    // delete is then dropped.
    if (!confirmed || !list) co_return;
    QCoro::Task<void> remove = deleteConfirmed(list, repo, job.id, started);
    co_await std::move(remove);
}

}  // namespace qw
