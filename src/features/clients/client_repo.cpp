/*
 * Supplies clients as live lists, counts, change signals and per-client statistics. Sorts that SQL
 * can express are watched directly in the database; the others go through TotalsSortedState, which
 * joins watched client rows with computed totals and sorts them in memory. computeClientStats()
 * feeds both that path and ClientStatsWatch, but the first turns a failure into empty totals while
 * the second logs it and keeps its last figures. Reads for the current user look up the user id
 * first and answer with an empty result or an ended stream when there is none. Asynchronous work
 * checks that its owner is still open before it delivers.
 */
#include "features/clients/client_repo.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "data/extra_phones.h"
#include "data/queries/clients_dao.h"
#include "data/queries/invoices_dao.h"
#include "data/queries/properties_dao.h"
#include "data/queries/vehicles_dao.h"
#include "features/reports/ciro_defteri.h"
#include "search/text_compare.h"
#include "settings/settings_service.h"

#include <algorithm>
#include <deque>
#include <variant>

namespace qw {

namespace {

// The function-local static is built on first use, which avoids depending on the initialisation
// order of other globals.
std::unique_ptr<ClientRepo>& clientRepoSlot() {
    static std::unique_ptr<ClientRepo> repo;
    return repo;
}

// One totals-sorted list: subscribed at creation, emitting to its one
// listener (what comes before the listener waits for it).
struct TotalsSortedState : std::enable_shared_from_this<TotalsSortedState> {
    using Event = std::variant<std::vector<Client>, std::exception_ptr>;

    TotalsSortedState(ClientRepo repo, QString userId, qint64 limit, ClientSort sort)
        : repo(std::move(repo)), userId(std::move(userId)), limit(limit), sort(sort) {}

    ClientRepo repo;
    QString userId;
    qint64 limit;
    ClientSort sort;
    ListStream<ClientsTableData> clients;
    // Receiver for the table-change connection and the queued first delivery, and context for the
    // detached recomputes. As a member it is destroyed with the state, which ends the connection
    // and discards queued calls.
    QObject context;
    // Shared with the recomputes that run on it; names folded once per list.
    std::shared_ptr<const FoldedClientRows> latest;
    // Numbers the recomputes, so that one overtaken by a newer start can recognise this after its
    // await and drop its result.
    int generation = 0;
    bool closed = false;
    bool listening = false;
    std::deque<Event> pending;
    ListStream<Client>::OnList onList;
    ListStream<Client>::OnError onError;

    // Must run after the state is owned by a shared_ptr, since weak_from_this() is empty before
    // that; this is why it is not part of the constructor. The callbacks hold weak references
    // because the state owns the stream, and strong ones would form a cycle that keeps both alive.
    void begin(const SearchSettings& settings, const std::optional<QString>& searchText) {
        std::weak_ptr<TotalsSortedState> weak = weak_from_this();
        clients = repo.database().dao<ClientsDao>().watchMatching(userId, searchText, settings);
        clients.listen(
            [weak](const std::vector<ClientsTableData>& rows) {
                if (auto self = weak.lock()) {
                    // Each emission makes a new immutable snapshot instead of changing the old
                    // one, so a recompute that is suspended keeps reading the rows it started
                    // with.
                    self->latest = std::make_shared<const FoldedClientRows>(FoldedClientRows::from(rows));
                    self->recomputeSortedClients();
                }
            },
            [weak](std::exception_ptr e) {
                if (auto self = weak.lock()) self->deliver(e);
            });
        // The totals are built from these tables, so a write to one of them can reorder the list
        // although no client row has changed.
        static const QSet<QString> totalsTables = {QStringLiteral("jobs"), QStringLiteral("invoices"),
                                                   QStringLiteral("job_payments")};
        QObject::connect(&repo.database(), &AppDatabase::tablesUpdated, &context, [weak](const QSet<QString>& t) {
            if (!t.intersects(totalsTables)) return;
            if (auto self = weak.lock()) self->recomputeSortedClients();
        });
    }

    void recomputeSortedClients() {
        // A totals change can come before the first client rows. There is nothing to sort yet, and
        // the arrival of the rows starts the recompute.
        if (!latest || closed) return;
        detach(run(shared_from_this()), &context, QStringLiteral("ClientRepo"));
    }

    // Static, with the state passed by value: the shared_ptr lives in the coroutine frame and
    // keeps the state alive across the await, even if the list is dropped meanwhile.
    static QCoro::Task<void> run(std::shared_ptr<TotalsSortedState> self) {
        const int g = ++self->generation;
        // Taken before the await, so the indexes computed below refer to this snapshot even if
        // `latest` is replaced in the meantime.
        const std::shared_ptr<const FoldedClientRows> rows = self->latest;
        try {
            QCoro::Task<ClientStatsMap> task = self->repo.statsByClient(self->sort);
            const ClientStatsMap stats = co_await std::move(task);
            // If recompute 4 is still waiting when 5 starts, 4 finds generation 5 here and ends
            // silently, whichever finishes first. Without this, older totals could overwrite newer
            // ones.
            if (self->generation != g || self->closed) co_return;
            const std::vector<size_t> top = topClientsByTotals(*rows, stats, self->sort, self->limit);
            std::vector<Client> out;
            out.reserve(top.size());
            for (size_t i : top) out.push_back(Client::fromRow(rows->rows[i]));
            self->deliver(std::move(out));
        } catch (...) {
            if (!self->closed) self->deliver(std::current_exception());
        }
    }

    void deliver(Event e) {
        if (closed) return;
        if (!listening) {
            pending.push_back(std::move(e));
            return;
        }
        if (auto* list = std::get_if<std::vector<Client>>(&e)) {
            // The handler is copied before the call because a listener may cancel the stream from
            // inside it; close() then clears onList, which would destroy the function while it
            // runs.
            if (auto cb = onList) cb(*list);
        } else if (auto cb = onError) {
            cb(std::get<std::exception_ptr>(e));
        }
    }

    // Can be called more than once, as both stop() and the source's destructor lead here. The flag
    // is set first, so a recompute still in flight finds it and delivers nothing. Clearing the
    // handlers also releases whatever they captured.
    void close() {
        closed = true;
        clients.cancel();
        QObject::disconnect(&repo.database(), nullptr, &context, nullptr);
        onList = {};
        onError = {};
        pending.clear();
    }
};

struct TotalsSortedSource : ListStream<Client>::Source {
    explicit TotalsSortedSource(std::shared_ptr<TotalsSortedState> state) : state(std::move(state)) {}
    ~TotalsSortedSource() override { stop(); }
    void start(ListStream<Client>::OnList onList, ListStream<Client>::OnError onError,
               ListStream<Client>::OnDone) override {
        state->onList = std::move(onList);
        state->onError = std::move(onError);
        state->listening = true;
        // Delivered after the caller has returned, like every other list.
        QMetaObject::invokeMethod(
            &state->context,
            [weak = std::weak_ptr<TotalsSortedState>(state)] {
                // One lock holds the state for the whole drain. The loop tests `closed` again on
                // each pass, because a listener may cancel while handling an event.
                auto self = weak.lock();
                while (self && !self->closed && !self->pending.empty()) {
                    TotalsSortedState::Event e = std::move(self->pending.front());
                    // Removed before delivery, so that a close() triggered by the listener can
                    // clear the queue without touching the event in use.
                    self->pending.pop_front();
                    self->deliver(std::move(e));
                }
            },
            Qt::QueuedConnection);
    }
    void stop() override { state->close(); }
    std::shared_ptr<TotalsSortedState> state;
};

}  // namespace

// Keeps foldedNames[i] matched to rows[i], an alignment the comparison in topClientsByTotals()
// relies on. The names are folded before the rows are moved out of the parameter.
FoldedClientRows FoldedClientRows::from(std::vector<ClientsTableData> rows) {
    FoldedClientRows out;
    out.foldedNames.reserve(rows.size());
    for (const ClientsTableData& r : rows) out.foldedNames.push_back(foldedCompareKey(r.name));
    out.rows = std::move(rows);
    return out;
}

// Returns positions in `rows`, not clients, so only the kept rows need converting. With job counts
// of 5, none and 9 and a limit of 2, the result is positions 2 and 0.
std::vector<size_t> topClientsByTotals(const FoldedClientRows& rows, const ClientStatsMap& stats, ClientSort sort,
                                       qint64 limit) {
    struct Keyed {
        double value;
        size_t at;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(rows.rows.size());
    for (size_t i = 0; i < rows.rows.size(); ++i) {
        const auto it = stats.constFind(rows.rows[i].id);
        double value = 0.0;
        // A client missing from the stats counts as 0 and stays in the list. Every sort other than
        // revenueHigh compares job counts.
        if (it != stats.constEnd()) value = sort == ClientSort::revenueHigh ? it->revenue : double(it->jobs);
        keyed.push_back({value, i});
    }
    const auto before = [&rows](const Keyed& a, const Keyed& b) {
        if (a.value != b.value) return a.value > b.value;
        const int byName = compareFoldedKeys(rows.foldedNames[a.at], rows.rows[a.at].name, rows.foldedNames[b.at],
                                             rows.rows[b.at].name);
        if (byName != 0) return byName < 0;
        // std::partial_sort is not stable, so the original position decides the last ties; rows
        // with the same value and name then keep one order from one recompute to the next.
        return a.at < b.at;
    };
    // A page of 30 out of 100k: only the kept rows are put in full order.
    const size_t kept = size_t(std::clamp<qint64>(limit, 0, qint64(keyed.size())));
    // The clamp keeps the middle iterator within the range: a limit of -1 sorts and returns
    // nothing, and a limit of 500 over 20 rows keeps 20.
    std::partial_sort(keyed.begin(), keyed.begin() + qsizetype(kept), keyed.end(), before);
    std::vector<size_t> out;
    out.reserve(kept);
    for (size_t i = 0; i < kept; ++i) out.push_back(keyed[i].at);
    return out;
}

ClientRevenueSource clientRevenueSource() { return &ledgerRevenueByClient; }

ClientRepo& ClientRepo::instance() {
    if (!clientRepoSlot()) clientRepoSlot() = std::make_unique<ClientRepo>();
    return *clientRepoSlot();
}

// Destroys the shared repository, so references obtained earlier from instance() must not be used
// afterwards. The next instance() call creates a new one.
void ClientRepo::resetInstance() { clientRepoSlot().reset(); }

ListStream<Client> ClientRepo::watchClientsWithStats() const {
    return watchClients(kAllRowsLimit, std::nullopt, ClientSort::recent);
}

namespace {
// Shared by watchClients() and watchClientMatches(), so both describe a given sort and search to
// the database in the same way.
ClientRowsQuery clientRowsQuery(QString userId, qint64 limit, const SortOrder<ClientSortColumn>& order,
                                std::optional<QString> searchText, SearchSettings settings) {
    ClientRowsQuery q;
    q.userId = std::move(userId);
    q.limit = limit;
    q.sortColumn = order.column;
    q.descending = order.descending;
    q.searchText = std::move(searchText);
    q.settings = std::move(settings);
    return q;
}
}  // namespace

ListStream<Client> ClientRepo::watchClients(qint64 limit, std::optional<QString> searchText, ClientSort sort) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) return ListStream<Client>::just({});
    // An empty order means SQL cannot sort by this value, as the totals are not part of the client
    // query; such sorts continue below with the in-memory list.
    if (const auto order = ClientsDao::sqlSortOrder(sort)) {
        const ClientRowsQuery q = clientRowsQuery(*userId, limit, *order, std::move(searchText), searchSettings());
        return database().dao<ClientsDao>().watchForList(q).map(&Client::fromRow);
    }
    auto state = std::make_shared<TotalsSortedState>(*this, *userId, limit, sort);
    state->begin(searchSettings(), searchText);
    return ListStream<Client>(std::make_shared<TotalsSortedSource>(std::move(state)));
}

// Returns nullopt when the sort has no SQL order, which tells the caller that this route is
// unavailable. That differs from having no user, which gives a real stream holding an empty list.
std::optional<ListStream<RankedMatch>> ClientRepo::watchClientMatches(std::optional<QString> searchText,
                                                                      ClientSort sort) const {
    const auto order = ClientsDao::sqlSortOrder(sort);
    if (!order) return std::nullopt;
    const std::optional<QString> userId = currentUserId();
    if (!userId) return ListStream<RankedMatch>::just({});
    const ClientRowsQuery q = clientRowsQuery(*userId, kAllRowsLimit, *order, std::move(searchText), searchSettings());
    // clientOfMatch() reads these columns by position, so their order here and the indexes there
    // have to change together. The search index is passed only when there is search text.
    return liveMatches(database(), ClientsDao::listStatement(q),
                       {QStringLiteral("name"), QStringLiteral("phone"), QStringLiteral("extra_phones"),
                        QStringLiteral("company"), QStringLiteral("created_at"), QStringLiteral("updated_at")},
                       q.searchText ? &ClientsDao::searchIndex() : nullptr);
}

// Fills only the fields carried by the match's texts: 0 is the name, 1 the phone, 2 the extra
// phones, 3 the company, 4 and 5 the times. The id and the other fields keep their defaults, so
// the result is not a full record.
Client ClientRepo::clientOfMatch(const RankedMatch& m) {
    // As Client::fromRow reads these columns.
    Client c;
    c.name = m.texts[0].value_or(QString());
    c.phone = m.texts[1].value_or(QString());
    c.extraPhones = parseExtraPhones(m.texts[2]);
    c.company = m.texts[3].value_or(QString());
    c.createdAt = storedTimeOrNow(m.texts[4]);
    c.updatedAt = storedTime(m.texts[5]);
    return c;
}

QCoro::Task<std::vector<Client>> ClientRepo::clientsByRowid(std::vector<qint64> rowids) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) co_return std::vector<Client>{};
    QCoro::Task<std::vector<ClientsTableData>> read =
        liveRowsByRowid<ClientsTable>(database(), *userId, std::move(rowids));
    const std::vector<ClientsTableData> rows = co_await std::move(read);
    std::vector<Client> clients;
    clients.reserve(rows.size());
    for (const ClientsTableData& r : rows) clients.push_back(Client::fromRow(r));
    co_return clients;
}

// Lets errors through, unlike safeStats(): ClientStatsWatch catches them and emits nothing, so its
// listeners keep the figures they already have.
QCoro::Task<ClientStatsMap> ClientRepo::computeAllClientStats(QString userId) const {
    return computeClientStats(std::move(userId), true, true);
}

// Merges two independent reads by client id. A client found in only one of them still gets an
// entry, with the other figure at its default: 3 jobs for one client and revenue for another give
// two entries.
QCoro::Task<ClientStatsMap> ClientRepo::computeClientStats(QString userId, bool withJobs, bool withRevenue) const {
    AppDatabase& db = database();
    ClientStatsMap stats;
    if (withJobs) {
        QCoro::Task<QHash<QString, qint64>> jobsTask = db.run([userId](SqlConnection& c) {
            QHash<QString, qint64> counts;
            // Jobs with a NULL or blank client_id are left out, so they do not gather under an
            // empty key. The revenue loop below skips empty keys for the same reason.
            c.forEachRow(QStringLiteral("SELECT client_id, COUNT(*) FROM jobs WHERE user_id = ? AND deleted_at IS NULL "
                                        "AND client_id IS NOT NULL AND client_id != '' GROUP BY client_id"),
                         {userId}, [&counts](const SqlCursor& row) {
                             counts.insert(row.at(0, 0).toText(), row.at(0, 1).toInteger());
                         });
            return counts;
        });
        const QHash<QString, qint64> jobs = co_await std::move(jobsTask);
        for (auto it = jobs.constBegin(); it != jobs.constEnd(); ++it) stats[it.key()].jobs = it.value();
    }
    if (withRevenue) {
        const int decimals = settings().decimalPlaces();
        // A source set on this repository takes precedence; otherwise the ledger supplies the
        // revenue.
        ClientRevenueSource source = revenue_ ? revenue_ : clientRevenueSource();
        QCoro::Task<QHash<QString, double>> revenueTask = source(db, userId, decimals);
        const QHash<QString, double> revenue = co_await std::move(revenueTask);
        for (auto it = revenue.constBegin(); it != revenue.constEnd(); ++it)
            if (!it.key().isEmpty()) stats[it.key()].revenue = it.value();
    }
    co_return stats;
}

// The revenueHigh test here must agree with the one in topClientsByTotals(): a figure not
// requested here would be compared there as its default for all clients.
QCoro::Task<ClientStatsMap> ClientRepo::statsByClient(ClientSort sort) const {
    // A jobs sort never waits for the revenue ledger, nor a revenue sort for the job counts.
    return safeStats(sort != ClientSort::revenueHigh, sort == ClientSort::revenueHigh);
}

// A failed computation is logged and answered with an empty map. A totals-sorted list therefore
// still appears, with all values at 0 and the clients in name order.
QCoro::Task<ClientStatsMap> ClientRepo::safeStats(bool withJobs, bool withRevenue) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) co_return ClientStatsMap{};
    try {
        QCoro::Task<ClientStatsMap> task = computeClientStats(*userId, withJobs, withRevenue);
        // The await has to stay inside the try block; returning the task itself would let its
        // exception surface in the caller instead of the handler below.
        co_return co_await std::move(task);
    } catch (...) {
        debugLog(QStringLiteral("[ClientRepo] statsByClient error: ") + errorText(std::current_exception()));
        co_return ClientStatsMap{};
    }
}

std::unique_ptr<ClientStatsWatch> ClientRepo::watchAllClientStats() const {
    auto watch = std::make_unique<ClientStatsWatch>();
    const std::optional<QString> userId = currentUserId();
    if (!userId) {
        watch->startEmpty();
        return watch;
    }
    // The lambda owns copies of the repository and the user id, because the watch can outlive the
    // ClientRepo it was requested from.
    watch->start(database(), *userId, [repo = *this, userId = *userId]() -> QCoro::Task<ClientStatsMap> {
        return repo.computeAllClientStats(userId);
    });
    return watch;
}

ListStream<qint64> ClientRepo::watchCount(std::optional<QString> searchText) const {
    const std::optional<QString> userId = currentUserId();
    // Emits a single count of 0 instead of an empty list, so a listener still receives a number.
    if (!userId) return ListStream<qint64>::just({0});
    return database().dao<ClientsDao>().watchCount(*userId, searchText, searchSettings());
}

ListStream<Client> ClientRepo::watchClient(QString id) const {
    return watchRecordById<ClientsTable>(std::move(id), &Client::fromRow);
}

ChangeStream ClientRepo::watchClientJobsChanged(QString clientId) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) return ChangeStream::ended();
    // The count exists to give the live query something to read from the jobs table; changesOf()
    // passes on only the signal, and callers fetch what they need themselves.
    std::function<std::vector<qint64>(SqlConnection&)> reader = [clientId = std::move(clientId),
                                                                 userId = *userId](SqlConnection& c) {
        const SqlResult r = c.select(
            QStringLiteral("SELECT COUNT(*) FROM jobs WHERE user_id = ? AND client_id = ? AND deleted_at IS NULL"),
            {userId, clientId});
        return std::vector<qint64>{r.isEmpty() ? 0 : r.at(0, 0).toInteger()};
    };
    return changesOf(liveList<qint64>(database(), {QStringLiteral("jobs")}, std::move(reader)));
}

// Signals from two sources: the client's invoices, read as just the newest one because only the
// change matters, and the payments. Payments are counted for the whole user, so one made for
// another client can signal here too.
ChangeStream ClientRepo::watchClientMoneyChanged(QString clientId) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) return ChangeStream::ended();
    InvoiceListQuery newest;
    newest.userId = *userId;
    newest.clientId = std::move(clientId);
    newest.limit = 1;
    newest.descending = true;
    newest.sortColumn = InvoiceSortColumn::invoiceDate;
    newest.settings = searchSettings();
    std::function<std::vector<qint64>(SqlConnection&)> payments = [userId = *userId](SqlConnection& c) {
        const SqlResult r =
            c.select(QStringLiteral("SELECT COUNT(*) AS n FROM job_payments WHERE user_id = ?"), {userId});
        return std::vector<qint64>{r.isEmpty() ? 0 : r.at(0, 0).toInteger()};
    };
    std::vector<ChangeStream> both;
    both.push_back(changesOf(database().dao<InvoicesDao>().watchForList(newest)));
    both.push_back(changesOf(liveList<qint64>(database(), {QStringLiteral("job_payments")}, std::move(payments))));
    return mergeChanges(std::move(both));
}

ListStream<HistoryEntry> ClientRepo::watchHistory(QString clientId) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) return ListStream<HistoryEntry>::just({});
    return database()
        .dao<ClientHistoryDao>()
        .watchForClient(*userId, std::move(clientId))
        .map(&HistoryEntry::fromClientHistoryRow);
}

// An unrecognised kind gives an empty list, not an error. The two known kinds are emitted as JSON
// maps with different keys, so a reader has to know which kind it asked for.
ListStream<Json> ClientRepo::watchClientRelated(QString clientId, QString kind) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) return ListStream<Json>::just({});
    if (kind == QLatin1String("vehicles"))
        return database().dao<VehiclesDao>().watchForClient(*userId, std::move(clientId)).map(&vehicleRowMap);
    if (kind == QLatin1String("properties"))
        return database().dao<PropertiesDao>().watchForClient(*userId, std::move(clientId)).map(&propertyRowMap);
    return ListStream<Json>::just({});
}

// The keys are what listeners of watchClientRelated() look up, so renaming one here changes the
// data they receive without any compile error.
Json vehicleRowMap(const VehiclesTableData& r) {
    using detail::jsonValue;
    Json m = Json::object();
    m["id"] = jsonValue(r.id);
    m["user_id"] = jsonValue(r.userId);
    m["make"] = jsonValue(r.make);
    m["model"] = jsonValue(r.model);
    m["year"] = jsonValue(r.year);
    m["license_plate"] = jsonValue(r.licensePlate);
    m["vin"] = jsonValue(r.vin);
    m["color"] = jsonValue(r.color);
    m["key_type"] = jsonValue(r.keyType);
    m["immobilizer_type"] = jsonValue(r.immobilizerType);
    m["client_id"] = jsonValue(r.clientId);
    m["client_name"] = jsonValue(r.clientName);
    m["notes"] = jsonValue(r.notes);
    m["image_url"] = jsonValue(r.imageUrl);
    m["search_name"] = jsonValue(r.searchName);
    m["created_at"] = jsonValue(r.createdAt);
    m["updated_at"] = jsonValue(r.updatedAt);
    return m;
}

Json propertyRowMap(const PropertiesTableData& r) {
    using detail::jsonValue;
    Json m = Json::object();
    m["id"] = jsonValue(r.id);
    m["user_id"] = jsonValue(r.userId);
    m["name"] = jsonValue(r.name);
    m["address"] = jsonValue(r.address);
    m["city"] = jsonValue(r.city);
    m["state"] = jsonValue(r.state);
    m["zip_code"] = jsonValue(r.zipCode);
    m["property_type"] = jsonValue(r.propertyType);
    m["client_id"] = jsonValue(r.clientId);
    m["client_name"] = jsonValue(r.clientName);
    m["notes"] = jsonValue(r.notes);
    m["unit_count"] = jsonValue(r.unitCount);
    m["units"] = jsonValue(r.units);
    m["search_name"] = jsonValue(r.searchName);
    m["created_at"] = jsonValue(r.createdAt);
    m["updated_at"] = jsonValue(r.updatedAt);
    return m;
}

ClientStatsWatch::~ClientStatsWatch() { cancel(); }

void ClientStatsWatch::startEmpty() {
    // Queued because watchAllClientStats() calls this before returning the watch; a direct emit
    // would happen before the caller could connect to the signals.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!alive_->alive) return;
            emit statsChanged(ClientStatsMap{});
            // Tested again because a slot connected to statsChanged may have called cancel().
            if (alive_->alive) emit finished();
        },
        Qt::QueuedConnection);
}

void ClientStatsWatch::start(AppDatabase& db, const QString& userId, Compute compute) {
    // Stored before the sources are subscribed, since their callbacks start recomputes that use
    // it.
    compute_ = std::move(compute);
    // Bare change events: each select is cheap and runs again after every
    // write to its table. A failed read is logged and the source keeps
    // watching, so the figures do not freeze after one bad read.
    const std::pair<const char*, const char*> sources[] = {
        {"jobs", "SELECT COUNT(*) FROM jobs WHERE user_id = ? AND deleted_at IS NULL"},
        {"invoices", "SELECT COUNT(*) FROM invoices WHERE user_id = ? AND deleted_at IS NULL"},
        {"job_payments", "SELECT COUNT(*) AS n FROM job_payments WHERE user_id = ?"},
    };
    for (const auto& [table, sql] : sources) {
        ListStream<qint64> s = liveList<qint64>(
            db, {QString::fromLatin1(table)},
            [sql = QString::fromLatin1(sql), userId](SqlConnection& c) {
                const SqlResult r = c.select(sql, {userId});
                return std::vector<qint64>{r.isEmpty() ? 0 : r.at(0, 0).toInteger()};
            },
            std::chrono::milliseconds(400), OnReadError::keepWatching);
        std::weak_ptr<Alive> alive = alive_;
        s.listen(
            [this, alive](const std::vector<qint64>&) {
                // The weak flag is checked before `this` is used: when the lock fails the watch is
                // gone, and the short-circuit keeps the raw pointer untouched.
                if (auto a = alive.lock(); a && a->alive) recomputeClientStats();
            },
            [alive](std::exception_ptr e) {
                if (auto a = alive.lock(); a && a->alive)
                    debugLog(QStringLiteral("[ClientRepo] watchAllClientStats stream error: ") + errorText(e));
            });
        sources_.push_back(std::move(s));
    }
}

void ClientStatsWatch::recomputeClientStats() {
    // Not serialised: each recompute emits when it finishes.
    auto run = [](QPointer<ClientStatsWatch> self, Compute compute) -> QCoro::Task<void> {
        try {
            QCoro::Task<ClientStatsMap> task = compute();
            const ClientStatsMap stats = co_await std::move(task);
            // The watch may have been destroyed or cancelled during the await, so both are checked
            // before emitting.
            if (self && self->alive_->alive) emit self->statsChanged(stats);
        } catch (...) {
            if (self && self->alive_->alive)
                debugLog(QStringLiteral("[ClientRepo] watchAllClientStats recompute error: ") +
                         errorText(std::current_exception()));
        }
    };
    detach(run(QPointer<ClientStatsWatch>(this), compute_), this, QStringLiteral("ClientRepo"));
}

void ClientStatsWatch::cancel() {
    // Cleared first, so that callbacks still arriving while the sources are cancelled do nothing.
    // A repeated call, such as the destructor's after an explicit cancel, finds no sources left.
    alive_->alive = false;
    for (ListStream<qint64>& s : sources_) s.cancel();
    sources_.clear();
}

QCoro::Task<std::vector<Client>> findClientsByPhone(const ClientRepo& repo, QString text) {
    const std::optional<QString> userId = repo.currentUserId();
    if (!userId) co_return std::vector<Client>{};
    QString digits;
    // Keeps only the ASCII digits, so "+1 (555) 010-22" is looked up as "155501022". Digits of
    // other scripts are dropped, and text without digits leaves an empty string for the lookup.
    for (QChar c : text)
        if (c >= u'0' && c <= u'9') digits += c;
    QCoro::Task<std::vector<ClientsTableData>> task = repo.database().dao<ClientsDao>().findByPhone(*userId, digits);
    const std::vector<ClientsTableData> rows = co_await std::move(task);
    std::vector<Client> out;
    out.reserve(rows.size());
    for (const ClientsTableData& r : rows) out.push_back(Client::fromRow(r));
    co_return out;
}

}  // namespace qw
