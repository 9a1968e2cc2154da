/*
 * Feeds the clients list with paged rows and a live count, and carries out its row actions. A
 * ClientListQuery drives both: the controller's loader captures a copy of it, while
 * ClientCountProvider follows a new count when it changes. Opening a detail page goes through one
 * process-wide slot, which setClientDetailOpener has to fill before openClientDetail can succeed.
 */
#include "features/clients/client_list.h"

#include "core/translations.h"
#include "data/queries/clients_dao.h"
#include "features/clients/client_cross_search.h"
#include "ui/confirm_sheet.h"
#include "ui/lists/list_status_views.h"
#include "ui/style/list_metrics.h"
#include "ui/style/palette.h"

#include <QTimer>

namespace qw {

namespace {
// Created empty on first use and shared by the setter and the opener below.
ClientDetailOpener& openerSlot() {
    static ClientDetailOpener opener;
    return opener;
}
}  // namespace

std::optional<QString> ClientListQuery::search() const {
    // Only the blank test trims: "  " means no search, while " ann " is passed on with its blanks.
    if (searchText.trimmed().isEmpty()) return std::nullopt;
    return searchText;
}

RelevanceDescriptor clientRelevanceLabels(const Client& c) {
    QStringList secondary;
    for (const QString& phone : c.allPhones())
        if (!phone.isEmpty()) secondary << phone;
    if (!c.company.isEmpty()) secondary << c.company;
    RelevanceDescriptor d;
    d.title = c.name;
    d.subtitle = secondary.join(QStringLiteral(" · "));
    // A client that was never updated is dated by its creation.
    d.date = recencyDate(c.updatedAt ? *c.updatedAt : c.createdAt);
    return d;
}

std::unique_ptr<PagedListController<Client>> clientListControllerFor(const ClientListQuery& query,
                                                                     const ClientRepo& repo, QObject* parent) {
    // The repository is copied: the controller may outlive the caller's reference.
    auto loader = [query, repo](qint64 limit) {
        // Both search paths receive this plain, limited read along with the search text.
        auto all = [query, repo](qint64 l) { return repo.watchClients(l, query.search(), query.sort); };
        // The totals sorts are ordered in memory: their matches are read as whole clients.
        if (!ClientsDao::sqlSortOrder(query.sort))
            return searchableListStream<Client>(query.searchText, &clientRelevanceLabels, limit, all);
        RankedSearch<Client> search;
        search.matches = [query, repo] { return std::move(*repo.watchClientMatches(query.search(), query.sort)); };
        // Uses the same labels as the in-memory path above, so a client is described alike
        // whichever sort is chosen.
        search.describe = [](const RankedMatch& m) { return clientRelevanceLabels(ClientRepo::clientOfMatch(m)); };
        // Matches are described from their own data; whole clients are then loaded by row id
        // through this.
        search.records = [repo](std::vector<qint64> rowids) { return repo.clientsByRowid(std::move(rowids)); };
        return rankedListStream<Client>(query.searchText, limit, std::move(search), all);
    };
    return std::make_unique<PagedListController<Client>>(std::move(loader), parent);
}

std::vector<Client> clientsWithStats(const std::vector<Client>& rows, const ClientStatsMap& stats) {
    std::vector<Client> out;
    out.reserve(rows.size());
    // Order and length of the rows are kept, so positions in the result match those in the input.
    for (const Client& c : rows) {
        const auto it = stats.constFind(c.id);
        out.push_back(it == stats.constEnd() ? c : c.withStats(it->jobs, it->revenue));
    }
    return out;
}

ClientListEmptyKind clientListEmptyKind(const ClientListQuery& query) {
    return query.search() ? ClientListEmptyKind::noResults : ClientListEmptyKind::clientsEmptyState;
}

QWidget* makeClientNoResultsView(QWidget* parent) {
    // The family's no-results view with the larger search-off icon of this list.
    ListEmptySpec spec = ListEmptySpec::noResults();
    spec.iconSize = ListMetrics::noResultsIcon;
    return new ListEmptyView(std::move(spec), parent);
}

// The client and the callback are taken by value because the coroutine suspends while the sheet is
// open, and references could dangle by then. The context is a bare pointer and is used before the
// suspension to open the sheet.
QCoro::Task<bool> confirmClientDelete(QWidget* context, Client client,
                                      std::function<void(const Client&)> deleteClientFromList) {
    ConfirmOptions options;
    options.confirmLabel = translate(QStringLiteral("common.delete"));
    options.showCancel = true;
    options.cancelLabel = translate(QStringLiteral("common.cancel"));
    const QString clientName = client.name.isEmpty() ? translate(QStringLiteral("common.unknown")) : client.name;
    QCoro::Task<std::optional<bool>> sheet =
        showConfirmSheet(context, translateArgs(QStringLiteral("clients.delete_confirm"), {clientName}),
                         translate(QStringLiteral("common.delete")), options);
    const std::optional<bool> answer = co_await std::move(sheet);
    // Covers both a refusal and a sheet closed without an answer, which gives an empty optional.
    if (answer != true) co_return false;
    // The zero timer waits for the event loop, so the caller can receive true before the deletion
    // has run. The client is moved into the timer's closure and must not be read after this.
    QTimer::singleShot(0, [client = std::move(client), deleteClientFromList = std::move(deleteClientFromList)] {
        if (deleteClientFromList) deleteClientFromList(client);
    });
    co_return true;
}

void setClientDetailOpener(ClientDetailOpener opener) { openerSlot() = std::move(opener); }

bool openClientDetail(QWidget* context, const QString& clientId) {
    // Calling an empty std::function would throw, so an unset opener is reported as false.
    if (!openerSlot()) return false;
    openerSlot()(context, clientId);
    return true;
}

// The repository is held by reference here, unlike in the list controller, so it must outlive the
// provider.
ClientCountProvider::ClientCountProvider(const ClientRepo& repo, QObject* parent) : LiveCount(parent), repo_(repo) {}

void ClientCountProvider::setQuery(const ClientListQuery& query) {
    // The stored query starts unset, so the first call starts a count even for a default query;
    // repeating an equal query keeps the running one.
    if (query_ == query) return;
    query_ = query;
    follow(repo_.watchCount(query.search()));
}

ClientCountChip::ClientCountChip(ClientCountProvider* provider, QWidget* parent)
    : ListCountCard(provider, QStringLiteral("people"), Palette::textSecondary, QStringLiteral("menu.clients"),
                    parent) {}

}  // namespace qw
