#pragma once
// The client picker other screens push to get a client: the user's clients in one of three
// orders, a search that also finds clients through their vehicles and properties, and a
// quick add; it closes with the picked client's map, or the new one's, or nothing.
#include "features/clients/client_cross_search.h"
#include "features/clients/client_repo.h"
#include "features/records/client.h"
#include "search/secici_arama.h"
#include "ui/display/app_scaffold.h"

#include <QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qw {

class AppRouter;
class ListSortMenu;
class RowListView;
class SearchInput;
class Timer;
class TimerSource;

// The client pickers' search: searchClientIdsAcross over the clients of `repo` unless the
// scope names others.
QCoro::Task<QSet<QString>> clientPickerSearch(PickerSearchScope scope, ClientRepo repo, QString query);
// What the pickers rank a client by: its name, the line of its phones and company, its last change.
RelevanceDescriptor clientPickerSearchRecord(const Client& client);

// "az" and "za" by name in code-unit order (capitals first), "recent" by the last change
// (updated_at, else created_at) newest first.
const QStringList& clientPickerSorts();
// What the picker lists: the sorted clients the search matches, ranked by relevance to it
// on the name, the line of phones and company, and the last change (equal scores keep the
// order). No search: every client in the sort's order. The entries point into `clients`.
std::vector<const Client*> clientsForPicker(const std::vector<Client>& clients, const QString& sort,
                                            const SeciciArama& search);

class ClientSelectionScreen : public AppScaffold {
    Q_OBJECT
public:
    struct Deps {
        ClientRepo repo = ClientRepo::instance();
        // Where the search looks (the clients of `repo`, the shared vehicles and properties).
        std::optional<PickerSearchScope> scope;
        // The quick-add sheet (showQuickAddClientSheet when unset): the new client's map or none.
        std::function<QCoro::Task<std::optional<QVariantMap>>(QWidget* context)> quickAdd;
        // Closes the picker with a result or none; the router's pop when opened through open().
        std::function<void(std::optional<QVariantMap> result)> close;
        // Whether the picker is the page on top and may close (always when unset).
        std::function<bool()> canClose;
        // The pause after a pick; the real timers when unset.
        TimerSource* timers = nullptr;
    };

    enum class Shown { loading, noClients, noResults, list };

    explicit ClientSelectionScreen(Deps deps, QWidget* parent = nullptr);
    ~ClientSelectionScreen() override;

    // Pushes the picker; completes with its result.
    static QCoro::Task<std::optional<QVariantMap>> open(AppRouter& router, Deps deps);
    static QCoro::Task<std::optional<QVariantMap>> open(AppRouter& router);

    QString sort() const { return sort_; }
    void setSort(const QString& sort);
    void setSearchTextForTest(const QString& text);
    Shown shown() const { return shown_; }
    // The ids in the order the list shows them.
    QStringList shownIdsForTest() const;
    SearchInput* searchField() const { return search_; }
    ListSortMenu* sortMenu() const { return sortMenu_; }
    RowListView* list() const { return list_; }
    SeciciArama& searchController() { return *searchController_; }
    QWidget* quickAddButton() const { return fab_; }

    // Takes the client: the focus goes at once, and ListMetrics::selectionCloseMs later the
    // picker closes with its map, unless it was closed or covered meanwhile.
    void pick(const Client& client);
    QCoro::Task<void> quickAdd();

private:
    void rebuild();
    void finish(std::optional<QVariantMap> result);

    Deps deps_;
    QString sort_ = QStringLiteral("recent");
    ListStream<Client> stream_;
    std::optional<std::vector<Client>> clients_;
    // Into clients_, refreshed by rebuild() whenever clients_ changes.
    std::vector<const Client*> shownClients_;
    std::unique_ptr<SeciciArama> searchController_;
    Shown shown_ = Shown::loading;
    SearchInput* search_;
    ListSortMenu* sortMenu_;
    QWidget* stateBox_;
    RowListView* list_;
    QWidget* fab_;
    std::unique_ptr<Timer> pickTimer_;
    bool closing_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qw
