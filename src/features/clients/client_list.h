#pragma once
// The clients list behind the clients screen: its query value, the paged row
// source, the live figures on each row, the live count card, what an empty
// list shows, and the row actions (delete after confirming, open the detail).
#include "core/enums.h"
#include "features/clients/client_repo.h"
#include "features/lists/list_count.h"
#include "features/records/client.h"
#include "search/relevance.h"
#include "ui/lists/paged_list_controller.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace qw {

class AppText;

// One search and sort of the clients screen; equal queries share a count.
struct ClientListQuery {
    QString searchText;
    ClientSort sort = ClientSort::recent;
    bool operator==(const ClientListQuery&) const = default;
    // The search a query runs: none when the text is blank.
    std::optional<QString> search() const;
};

// What a search ranks a client by: name; phones and company; last change.
RelevanceDescriptor clientRelevanceLabels(const Client& client);

// The paged rows of one query: 30 at a time, all matches ranked by relevance
// while searching.
std::unique_ptr<PagedListController<Client>> clientListControllerFor(const ClientListQuery& query,
                                                                     const ClientRepo& repo, QObject* parent = nullptr);

// Each row with its live figures when the map has them; as loaded otherwise.
std::vector<Client> clientsWithStats(const std::vector<Client>& rows, const ClientStatsMap& stats);

// An empty list without a search shows the clients' own empty state; with one, "no results".
enum class ClientListEmptyKind { clientsEmptyState, noResults };
ClientListEmptyKind clientListEmptyKind(const ClientListQuery& query);

// The no-results view: a search-off icon above "common.no_results".
QWidget* makeClientNoResultsView(QWidget* parent = nullptr);

// Asks "clients.delete_confirm" with the client's name (unknown when blank); a confirmation runs
// `deleteClientFromList` after the current event (the sheet has closed by then).
// True when it was confirmed.
QCoro::Task<bool> confirmClientDelete(QWidget* context, Client client,
                                      std::function<void(const Client&)> deleteClientFromList);

// The client detail page: the client screens plug their page in; the list
// rows and the linked-client chip open it through here.
using ClientDetailOpener = std::function<void(QWidget* context, const QString& clientId)>;
void setClientDetailOpener(ClientDetailOpener opener);
// False when no page is plugged in.
bool openClientDetail(QWidget* context, const QString& clientId);

// The live number of clients matching a query; keeps the last value while a
// new query loads or after a failure.
class ClientCountProvider : public LiveCount {
    Q_OBJECT
public:
    explicit ClientCountProvider(const ClientRepo& repo, QObject* parent = nullptr);
    void setQuery(const ClientListQuery& query);

private:
    const ClientRepo& repo_;
    std::optional<ClientListQuery> query_;
};

// "Clients: N" on a card with a people icon; no size at all while N is 0.
class ClientCountChip : public ListCountCard {
    Q_OBJECT
public:
    explicit ClientCountChip(ClientCountProvider* provider, QWidget* parent = nullptr);
};

}  // namespace qw
