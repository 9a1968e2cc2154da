/*
 * Reads jobs and their history from the local database for the signed-in user, and sets up the
 * shared repository and its stock and payment helpers. Most reads first ask for the current user
 * and give an empty result when there is none, then run a DAO query and turn its rows into Job
 * values. List reads use the lighter jobFromRowForList, single-job reads the full jobFromRow, and
 * wholeJobMap bridges the two. The watch methods return live streams, while the coroutine methods
 * answer once.
 */
#include "features/jobs/job_repo.h"

#include "core/errors.h"
#include "data/queries/job_history_dao.h"
#include "data/queries/jobs_dao.h"
#include "features/inventory/inventory_repo.h"
#include "features/payments/payment_repo.h"
#include "features/records/job_row.h"
#include "features/records/job_status.h"
#include "search/relevance.h"
#include "sync/offline_queue.h"
#include "sync/sync_engine.h"

#include <memory>

namespace qw {

namespace {
// A static inside a function is built on first use, so instance() and resetInstance() share one
// slot whatever the start-up order of other globals.
std::unique_ptr<JobRepo>& jobRepoSlot() {
    static std::unique_ptr<JobRepo> repo;
    return repo;
}
}  // namespace

bool JobRepo::isAllowedTransition(const QString& from, const QString& to) {
    return isAllowedJobTransition(from.toUpper(), to.toUpper());
}

// Checks the refund only and does not consult the transition table; that is the job of
// isAllowedTransition. A refunded job with status "DONE" accepts "done" and returns "DONE", but
// throws for "ACTIVE".
QString JobRepo::checkRefundLock(const Job& job, const QString& target) {
    const QString t = target.toUpper();
    if (!job.refundedAt || t == job.status.toUpper()) return t;
    throw StatusTransitionException::refunded();
}

JobRepo& JobRepo::instance() {
    if (!jobRepoSlot()) jobRepoSlot() = std::make_unique<JobRepo>();
    return *jobRepoSlot();
}

// Destroys the repository, so a reference obtained earlier from instance() must not be used after
// this.
void JobRepo::resetInstance() { jobRepoSlot().reset(); }

QString JobRepo::userIdOrEmpty() const { return currentUserId().value_or(QString()); }

InventoryRepo JobRepo::inventory() const {
    InventoryRepo repo(deps());
    static_cast<WriteRoad&>(repo) = *this;  // the same engine and queue; unset ones stay unset
    return repo;
}

PaymentRepo JobRepo::payments() const {
    // The lambda below keeps this plain pointer, so the queue has to outlive the returned
    // repository.
    OfflineQueue* queue = &offlineQueue();
    return PaymentRepo(deps(), [queue](QString operation, Json payload, QString id, QString table, QString user) {
        return queue->enqueue(std::move(operation), std::move(payload), std::move(id), std::move(table),
                              std::move(user));
    });
}

namespace {
// The list query of the signed-in user's jobs for a search and filters.
JobListQuery jobListQueryFor(const JobRepo& repo, QString userId, qint64 limit, std::optional<QString> searchText,
                             JobListFilters filters) {
    JobListQuery q;
    q.userId = std::move(userId);
    q.limit = limit;
    const SortOrder<JobSortColumn> order = jobSortOrder(filters.sort);
    q.sortColumn = order.column;
    q.descending = order.descending;
    q.settings = repo.searchSettings();
    // A copy of its own for the lambda, which therefore does not depend on q.
    const auto translate = q.settings.translate;
    // Has to run before searchText is moved into the query below, or it would match against an
    // emptied text.
    q.quickTitleMatches = matchQuickJobTitles(searchText, quickJobTitlesFrom(repo.settings()),
                                              [translate](const QString& t) { return jobTitleLabel(t, translate); });
    q.searchText = std::move(searchText);
    q.status = std::move(filters.status);
    q.clientId = std::move(filters.clientId);
    q.vehicleId = std::move(filters.vehicleId);
    q.refunded = filters.refunded;
    // An absent bound is passed on through the OrNull conversion and so stays a missing condition.
    q.dateFrom = toUtcIsoOrNull(filters.dateFrom);
    q.dateTo = toUtcIsoOrNull(filters.dateTo);
    return q;
}
}  // namespace

ListStream<Job> JobRepo::watchJobs(qint64 limit, std::optional<QString> searchText, JobListFilters filters) const {
    const std::optional<QString> userId = currentUserId();
    // With nobody signed in the stream still delivers one empty list, so a listener gets an answer
    // and does not wait.
    if (!userId) return ListStream<Job>::just({});
    const JobListQuery q = jobListQueryFor(*this, *userId, limit, std::move(searchText), std::move(filters));
    return database().dao<JobsDao>().watchForList(q).map(&jobFromRowForList);
}

ListStream<RankedMatch> JobRepo::watchJobMatches(std::optional<QString> searchText, JobListFilters filters) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) return ListStream<RankedMatch>::just({});
    // Built by the same function as the query of watchJobs but without its page limit, so ranking
    // sees all jobs that fit the filters.
    const JobListQuery q = jobListQueryFor(*this, *userId, kAllRowsLimit, std::move(searchText), std::move(filters));
    return liveMatches(database(), JobsDao::listStatement(q),
                       {QStringLiteral("title"), QStringLiteral("client_name"), QStringLiteral("created_at"),
                        QStringLiteral("updated_at")},
                       q.searchText ? &JobsDao::searchIndex() : nullptr);
}

// Fills just four fields; the others, the id included, keep their defaults, so the result serves
// for ranking and not as a whole job. The match must hold the four texts of watchJobMatches in
// that order.
Job JobRepo::jobOfMatch(const RankedMatch& m) {
    // As jobFromRow reads these columns.
    Job j;
    j.title = m.texts[0].value_or(QString());
    j.clientName = m.texts[1].value_or(QString());
    j.createdAt = storedTimeOrNow(m.texts[2]);
    j.updatedAt = storedTime(m.texts[3]);
    return j;
}

QCoro::Task<std::vector<Job>> JobRepo::jobsByRowid(std::vector<qint64> rowids) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) co_return std::vector<Job>{};
    QCoro::Task<std::vector<JobsTableData>> read = liveRowsByRowid<JobsTable>(database(), *userId, std::move(rowids));
    const std::vector<JobsTableData> rows = co_await std::move(read);
    std::vector<Job> jobs;
    jobs.reserve(rows.size());
    // The rows are turned into jobs one by one, so the result keeps the order of the read.
    for (const JobsTableData& r : rows) jobs.push_back(jobFromRowForList(r));
    co_return jobs;
}

ListStream<qint64> JobRepo::countJobs(std::optional<QString> searchText, JobListFilters filters, bool openOnly) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) return ListStream<qint64>::just({0});
    // A search of blanks only is dropped before the query is built, so it counts the same jobs as
    // no search at all.
    if (searchText && searchText->trimmed().isEmpty()) searchText.reset();
    const JobListQuery q = jobListQueryFor(*this, *userId, kAllRowsLimit, std::move(searchText), std::move(filters));
    JobsDao& dao = database().dao<JobsDao>();
    // Both counts take the same query, so open and total figures for one set of filters can be
    // compared directly.
    return openOnly ? dao.countOpenJobs(q) : dao.countJobs(q);
}

QCoro::Task<std::optional<Job>> JobRepo::getJob(QString id) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) co_return std::nullopt;
    QCoro::Task<std::optional<JobsTableData>> task = database().dao<JobsDao>().findById(*userId, std::move(id));
    const std::optional<JobsTableData> row = co_await std::move(task);
    // Checks the owner again on the row itself: a row of another user is answered like a missing
    // one, so callers cannot tell the two cases apart.
    if (!row || row->userId != *userId) co_return std::nullopt;
    co_return jobFromRow(*row);
}

ListStream<Job> JobRepo::watchJob(QString id) const { return watchRecordById<JobsTable>(std::move(id), &jobFromRow); }

ListStream<Job> JobRepo::watchAll() const {
    const std::optional<QString> user = currentUserId();
    if (!user) return ListStream<Job>::just({});
    return database().dao<JobsDao>().watchForUser(*user).map(&jobFromRowForList);
}

ListStream<Job> JobRepo::watchScheduledFrom(const QDate& fromDay) const {
    const std::optional<QString> user = currentUserId();
    if (!user) return ListStream<Job>::just({});
    // The day is passed as ISO text (yyyy-MM-dd), a form whose text order is also its date order.
    return database().dao<JobsDao>().watchScheduledFrom(*user, fromDay.toString(Qt::ISODate)).map(&jobFromRowForList);
}

ListStream<HistoryEntry> JobRepo::watchHistory(QString jobId) const {
    const std::optional<QString> user = currentUserId();
    if (!user) return ListStream<HistoryEntry>::just({});
    return database().dao<JobHistoryDao>().watchForJob(*user, std::move(jobId)).map(&JobRepo::historyEntryFromRow);
}

QCoro::Task<std::vector<Job>> JobRepo::listJobs(std::optional<QString> status) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) co_return std::vector<Job>{};
    JobsDao& dao = database().dao<JobsDao>();
    // An empty status means no filter, the same as an absent one, and not a search for jobs with
    // an empty status.
    const bool filtered = status && !status->isEmpty();
    QCoro::Task<std::vector<JobsTableData>> read =
        filtered ? dao.fetchForUserWithStatus(*userId, *status) : dao.fetchForUser(*userId);
    const std::vector<JobsTableData> rows = co_await std::move(read);
    std::vector<Job> jobs;
    jobs.reserve(rows.size());
    for (const JobsTableData& r : rows) jobs.push_back(jobFromRowForList(r));
    co_return jobs;
}

QCoro::Task<std::vector<Job>> JobRepo::jobsForClient(QString clientId) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) co_return std::vector<Job>{};
    QCoro::Task<std::vector<JobsTableData>> read = database().dao<JobsDao>().forClient(*userId, std::move(clientId));
    const std::vector<JobsTableData> rows = co_await std::move(read);
    std::vector<Job> jobs;
    jobs.reserve(rows.size());
    for (const JobsTableData& r : rows) jobs.push_back(jobFromRowForList(r));
    co_return jobs;
}

// Takes the map by value and returns it, changed or not, so the caller's own copy is untouched. A
// map with no id, an id that is not text or an empty id comes back before any database read.
QCoro::Task<Json> JobRepo::wholeJobMap(Json listed) const {
    const auto idAt = listed.find("id");
    if (idAt == listed.end() || !idAt->is_string()) co_return listed;
    const QString id = QString::fromStdString(idAt->get<std::string>());
    if (id.isEmpty()) co_return listed;
    // getJob limits the look-up to the signed-in user, which is why a foreign or deleted job
    // leaves the map as given.
    QCoro::Task<std::optional<Job>> reading = getJob(id);
    const std::optional<Job> whole = co_await std::move(reading);
    if (!whole) co_return listed;
    Json map = whole->toMap();
    // Only the parsed parts: the caller may have filled other keys (a client name) itself.
    for (const char* key : {"used_items", "deducted_amounts", "images", "pdfs"}) listed[key] = std::move(map[key]);
    co_return listed;
}

}  // namespace qw
