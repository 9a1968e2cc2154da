#pragma once
// The client repository: the clients list in every sort, the figures per
// client (jobs, revenue) and their live stream, the live count and the
// look-ups, limited to the signed-in user's records; and every write of a
// client: create, update (the name carried into its jobs, vehicles and
// properties), the guarded delete and the history entries.
#include "core/enums.h"
#include "core/errors.h"
#include "data/queries/list_stream.h"
#include "data/queries/live_count.h"
#include "data/tables/properties_table.h"
#include "data/tables/vehicles_table.h"
#include "features/records/client.h"
#include "features/records/feature_repo.h"
#include "features/records/write_road.h"
#include "ui/history/history_entry.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qw {

// Revenue per client id for a user. Amounts rounded to `decimals` places.
using ClientRevenueSource =
    std::function<QCoro::Task<QHash<QString, double>>(AppDatabase& db, QString userId, int decimals)>;

// The source new repositories take: the revenue ledger.
ClientRevenueSource clientRevenueSource();

class ClientStatsWatch;
class OfflineQueue;
class SyncEngine;

// A delete refused by one of its guards: the code ("client_has_active_jobs",
// "client_has_unpaid_invoices") and the number of blocking records as text.
class ClientDeleteBlocked : public AppException {
public:
    ClientDeleteBlocked(QString code, QString detail);
    const QString& code() const { return code_; }
    const QString& detail() const { return detail_; }

private:
    QString code_;
    QString detail_;
};

class ClientRepo : public FeatureRepo, public WriteRoad {
public:
    using FeatureRepo::FeatureRepo;

    static ClientRepo& instance();
    static void resetInstance();

    // Replaces the revenue source of this repository (and of the streams it makes later).
    void setRevenueSource(ClientRevenueSource source) { revenue_ = std::move(source); }

    // Makes this repository's update the conflict answers' road for "clients".
    static void registerConflictUpdate(ClientRepo repo);

    // ---- writes (client_repo_writes.cpp) ----

    // Stores a new client (locally first, then the backend, else the queue)
    // and gives its id. `map` is a client map without id and owner; it gains
    // "id", "user_id", "user_email", "created_at" and "updated_at". A refused
    // remote insert is queued, never thrown. Nobody signed in: "Not authenticated".
    QCoro::Task<QString> insertClient(Json& map) const;
    // Stores new clients (maps as for insertClient) in one transaction, each with its queued
    // INSERT, then starts the push; gives their ids in order. A failure stores none of them
    // and throws. Nobody signed in: "Not authenticated".
    QCoro::Task<std::vector<QString>> insertClients(std::vector<Json> maps) const;
    // Applies `changes` (the keys to change) to the user's client, carrying a
    // non-empty name into its jobs (with the new stamp), vehicles and
    // properties in the same transaction. `formBaseline` is the client map the
    // edit form loaded. `changes` gains "updated_at" and "expected_updated_at".
    // A missing or deleted client: nothing is written and the answer is false (true once the
    // row was written). Nobody signed in: "Not authenticated".
    QCoro::Task<bool> updateClient(QString id, Json& changes, std::optional<Json> formBaseline = std::nullopt) const;
    // The local half of an update, in one transaction: the row, then a
    // non-empty name into the user's jobs of the client (with `stamp`), its
    // vehicles and its properties. No reader sees the new name on the client
    // without it on those rows.
    static QCoro::Task<void> writeRowAndCarriedName(AppDatabase& db, ClientsTableCompanion row, QString userId,
                                                    QString clientId, std::optional<QString> name, QString stamp);
    // After a backend rename: the backend's stamps on the vehicles and
    // properties that still hold the stamps read before it (id -> stamp).
    // Never throws.
    QCoro::Task<void> writeBackNameStamps(QString clientId, QString name, QHash<QString, QString> vehicleStamps,
                                          QHash<QString, QString> propertyStamps) const;
    // Soft-deletes the client and queues its DELETE (with its history) in one
    // transaction, then starts the push. A live job or an open document
    // refuses with ClientDeleteBlocked. Nobody signed in: "Not authenticated".
    QCoro::Task<void> deleteClient(QString id) const;
    // Appends a history entry (locally, then the backend, else the queue);
    // nothing when nobody is signed in.
    QCoro::Task<void> addHistory(QString clientId, QString type, std::optional<QString> note = std::nullopt,
                                 Json details = Json()) const;
    // The same entry for several clients in one transaction, each queued, then starts the
    // push; a failure stores none of them and throws. Nothing when nobody is signed in.
    QCoro::Task<void> addHistories(std::vector<QString> clientIds, QString type, std::optional<QString> note) const;
    // Jobs and revenue of one client; zero when nobody is signed in or on any failure.
    QCoro::Task<ClientStats> clientStats(QString clientId) const;
    // The user's client unless deleted; none when nobody is signed in.
    QCoro::Task<std::optional<Client>> getClient(QString id) const;
    // The user's live clients with these ids; empty when nobody is signed in, and for no ids
    // without a query.
    QCoro::Task<std::vector<Client>> clientsByIds(QStringList ids) const;
    // Queues an operation on "clients" for the signed-in user ("" when none).
    QCoro::Task<void> enqueue(QString operation, QString recordId, Json payload, bool wake = true) const;

    // The signed-in user's live clients, searched, sorted and cut to `limit`.
    // Name and recent sorts run in SQL with an id tie-break; the totals sorts
    // are re-sorted in memory after every client change and every write to
    // jobs, invoices or job_payments (only the latest recompute emits).
    // Nobody signed in: one empty list, no query.
    ListStream<Client> watchClients(qint64 limit, std::optional<QString> searchText, ClientSort sort) const;
    // Every client of that list under a name or recent sort as a ranked search reads it (name,
    // phones, company, created and updated stamps), in the list's order, live; none for a
    // totals sort. clientOfMatch gives the client those fields make.
    std::optional<ListStream<RankedMatch>> watchClientMatches(std::optional<QString> searchText, ClientSort sort) const;
    static Client clientOfMatch(const RankedMatch& match);
    // The signed-in user's live clients with these rowids, in the order given.
    QCoro::Task<std::vector<Client>> clientsByRowid(std::vector<qint64> rowids) const;

    // Job count and revenue of every client id of the user that has either.
    // Throws on a failed read; empty when nobody is signed in.
    QCoro::Task<ClientStatsMap> computeAllClientStats(QString userId) const;
    // For the signed-in user, only the figure a totals sort orders by (job
    // counts or revenue), the other left 0; empty on any failure, never throws.
    QCoro::Task<ClientStatsMap> statsByClient(ClientSort sort) const;
    // Figures recomputed on every change of the user's jobs, documents or
    // payments. Nobody signed in: one empty map, then finished.
    std::unique_ptr<ClientStatsWatch> watchAllClientStats() const;

    // Every live client of the signed-in user, read again on every change of the table; one
    // empty list when nobody is signed in.
    ListStream<Client> watchClientsWithStats() const;
    // Each list holds the live number of matching clients; 0 when nobody is signed in.
    ListStream<qint64> watchCount(std::optional<QString> searchText) const;
    // The client with this id unless deleted, live (a list of 0 or 1).
    ListStream<Client> watchClient(QString id) const;
    // One event per change of the user's jobs of this client (and one at
    // start). Nobody signed in: a stream that ends at once.
    ChangeStream watchClientJobsChanged(QString clientId) const;
    // One event per change of the client's newest document or of the user's
    // payments (and one from each at start). Nobody signed in: ends at once.
    ChangeStream watchClientMoneyChanged(QString clientId) const;
    // The client's history entries written under the signed-in user, newest
    // first, live. Nobody signed in: one empty list, no query.
    ListStream<HistoryEntry> watchHistory(QString clientId) const;
    // The user's live "vehicles" or "properties" of the client as row maps,
    // newest first. Any other kind, or nobody signed in: one empty list.
    ListStream<Json> watchClientRelated(QString clientId, QString kind) const;

private:
    // Gives the map of a new client its id, owner and stamps; the id.
    QString prepareNewClient(Json& map, const QString& userId) const;
    QCoro::Task<ClientStatsMap> computeClientStats(QString userId, bool withJobs, bool withRevenue) const;
    QCoro::Task<ClientStatsMap> safeStats(bool withJobs, bool withRevenue) const;

    ClientRevenueSource revenue_ = clientRevenueSource();
};

// The live figures of ClientRepo::watchAllClientStats. Destroying it ends
// every subscription.
class ClientStatsWatch : public QObject {
    Q_OBJECT
public:
    using Compute = std::function<QCoro::Task<ClientStatsMap>()>;
    ClientStatsWatch() = default;
    ~ClientStatsWatch() override;

    // Starts the three change sources; each delivers once at start.
    void start(AppDatabase& db, const QString& userId, Compute compute);
    // Signed out: one empty map, then finished.
    void startEmpty();
    void cancel();

signals:
    void statsChanged(const qw::ClientStatsMap& stats);
    void finished();

private:
    void recomputeClientStats();
    struct Alive {
        bool alive = true;
    };
    std::shared_ptr<Alive> alive_ = std::make_shared<Alive>();
    Compute compute_;
    std::vector<ListStream<qint64>> sources_;
};

// Client rows with each name folded once, ready to be ranked by the totals
// sorts again and again.
struct FoldedClientRows {
    std::vector<ClientsTableData> rows;
    std::vector<QString> foldedNames;
    static FoldedClientRows from(std::vector<ClientsTableData> rows);
};

// The positions of the first `limit` rows in a totals sort's order: the
// higher figure first (no entry counts 0), equal figures by the folded order of
// the names, then by position. Only the kept rows are fully ordered.
std::vector<size_t> topClientsByTotals(const FoldedClientRows& rows, const ClientStatsMap& stats, ClientSort sort,
                                       qint64 limit);

// The row maps of a client's related records, keys in the table's order.
Json vehicleRowMap(const VehiclesTableData& row);
Json propertyRowMap(const PropertiesTableData& row);

// Clients one of whose numbers matches the digits of the text; empty when
// nobody is signed in.
QCoro::Task<std::vector<Client>> findClientsByPhone(const ClientRepo& repo, QString text);

}  // namespace qw
