#pragma once
// The client repository: the clients list in every sort, the figures per
// client (jobs, revenue) and their live stream, the live count and the
// look-ups, limited to the signed-in user's records.
#include "core/enums.h"
#include "data/queries/list_stream.h"
#include "features/clients/client.h"
#include "features/feature_repo.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qw {

// Revenue per client id for a user, from the revenue ledger; the reports
// feature plugs its ledger in here. Amounts rounded to `decimals` places.
using ClientRevenueSource =
    std::function<QCoro::Task<QHash<QString, double>>(AppDatabase& db, QString userId, int decimals)>;

// The process-wide source new repositories take; the revenue ledger unless
// another source is set.
void setClientRevenueSource(ClientRevenueSource source);
ClientRevenueSource clientRevenueSource();

class ClientStatsWatch;

class ClientRepo : public FeatureRepo {
public:
    using FeatureRepo::FeatureRepo;

    static ClientRepo& instance();
    static void resetInstance();

    // Replaces the revenue source of this repository (and of the streams it makes later).
    void setRevenueSource(ClientRevenueSource source) { revenue_ = std::move(source); }

    // The signed-in user's live clients, searched, sorted and cut to `limit`.
    // Name and recent sorts run in SQL with an id tie-break; the totals sorts
    // are re-sorted in memory after every client change and every write to
    // jobs, invoices or job_payments (only the latest recompute emits).
    // Nobody signed in: one empty list, no query.
    ListStream<Client> watchClients(qint64 limit, std::optional<QString> searchText, ClientSort sort) const;

    // Job count and revenue of every client id of the user that has either.
    // Throws on a failed read; empty when nobody is signed in.
    QCoro::Task<ClientStatsMap> computeAllClientStats(QString userId) const;
    // The same for the signed-in user; empty on any failure, never throws.
    QCoro::Task<ClientStatsMap> statsByClient() const;
    // Only the figure a totals sort orders by (job counts or revenue), the
    // other left 0; the same rules otherwise.
    QCoro::Task<ClientStatsMap> statsByClient(ClientSort sort) const;
    // Figures recomputed on every change of the user's jobs, documents or
    // payments. Nobody signed in: one empty map, then finished.
    std::unique_ptr<ClientStatsWatch> watchAllClientStats() const;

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

private:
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
    void recompute();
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
// higher figure first (no entry counts 0), equal figures by compareFolded of
// the names, then by position. Only the kept rows are fully ordered.
std::vector<size_t> topClientsByTotals(const FoldedClientRows& rows, const ClientStatsMap& stats, ClientSort sort,
                                       qint64 limit);
// The whole list in that order.
void sortClientsByTotals(std::vector<ClientsTableData>& rows, const ClientStatsMap& stats, ClientSort sort);

// Clients one of whose numbers matches the digits of the text; empty when
// nobody is signed in.
QCoro::Task<std::vector<Client>> findClientsByPhone(const ClientRepo& repo, QString text);

}  // namespace qw
