#pragma once
// The vault's page: a header with the search, the order, the favourites toggle
// and the category chips over a paged grid of entry cards; the add button, the
// empty and load-error states, delete by a long press, and the guided tour.
#include "core/enums.h"
#include "core/timer.h"
#include "features/vault/vault_repo.h"
#include "search/relevance.h"
#include "ui/display/app_scaffold.h"
#include "ui/lists/paged_list_controller.h"

#include <QCoroTask>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;

namespace qw {

class ScreenLifecycle;

class ListSortMenu;
class AppRouter;
class CollapsibleSection;
class SearchInput;
class SettingFeed;
class VaultFavouriteToggle;
template <class T> class RecordListView;

// One search, category, favourites and sort of the vault page; a new one starts
// the grid again from its first page.
struct VaultListQuery {
    QString searchText;               // as typed, not trimmed
    std::optional<QString> category;  // none for "All"
    bool favoritesOnly = false;
    VaultSort sort = VaultSort::recent;
    bool operator==(const VaultListQuery&) const = default;
    // The search the query runs: none when the text is blank.
    std::optional<QString> search() const;
    // A search, a category or favourites only: the empty grid says "no results".
    bool filtered() const;
    // A text naming the query (the grid's key).
    QString key() const;
};

// What a search ranks an entry by: its title and category made readable, and
// its last change.
RelevanceDescriptor vaultSearchKeys(const VaultEntry& entry);

// The paged entries of one query: 30 at a time; with a search every match,
// ranked by relevance, cut to the page.
std::unique_ptr<PagedListController<VaultEntry>>
vaultListControllerFor(const VaultListQuery& query, const VaultRepo& repo, QObject* parent = nullptr);

// "All" followed by the user's categories; and the category that stays chosen
// when the list changes ("All" once it left the list).
inline const QString kVaultAllCategories = QStringLiteral("All");
QStringList vaultCategoryChips(const QStringList& categories);
QString vaultCategoryAfterChange(const QString& chosen, const QStringList& chips);

struct VaultScreenDeps {
    VaultRepo repo = VaultRepo::instance();
    AppRouter* router = nullptr;
    // Opens an entry's page; nothing when unset.
    std::function<void(const QString& entryId)> openDetails;
    // Opens the form for a new entry and completes when it closes; the vault form on `router` when unset.
    std::function<QCoro::Task<void>()> openAdd;
    // Goes to a location of the shell (the back button's "/dashboard").
    std::function<void(const QString& location)> go;
    // The delete's confirmation; the confirm sheet when unset.
    std::function<QCoro::Task<bool>(QWidget* screen, QString title)> confirmDelete;
    // Whether the vault tour is due, and its run; the tour service's when unset.
    std::function<bool()> tourActive;
    std::function<void()> runTour;
    // The search debounce; real timers when unset.
    TimerSource* timers = nullptr;
};

class VaultScreen : public AppScaffold {
    Q_OBJECT
public:
    // `action` "create" opens the form first; `initialSearch` fills the search.
    VaultScreen(std::optional<QString> action, std::optional<QString> initialSearch, VaultScreenDeps deps,
                QWidget* parent = nullptr);
    ~VaultScreen() override;

    VaultListQuery currentQuery() const;
    void onSearchChanged(const QString& text);
    void clearSearch();
    void setCategory(const QString& category);
    void setFavoritesOnly(bool on);
    void setSort(VaultSort sort);
    void applyCategories(const QStringList& categories);
    void onSearchFocusChanged(bool focused);
    void openDetails(const VaultEntry& entry);
    QCoro::Task<void> confirmDelete(VaultEntry entry);
    QCoro::Task<void> openAddVaultEntry();
    void startTourOnce();

    bool tourStarted() const { return tourStarted_; }
    bool searchFocused() const { return searchFocused_; }
    const QStringList& categoryChips() const { return chips_; }
    QString chosenCategory() const { return category_; }
    PagedListController<VaultEntry>* controller() const { return controller_.get(); }
    RecordListView<VaultEntry>* list() const { return list_; }
    SearchInput* searchInput() const { return search_; }
    ListSortMenu* sortMenu() const { return sortMenu_; }
    VaultFavouriteToggle* favouritesToggle() const { return favourites_; }
    CollapsibleSection* chipsRow() const { return chipsRow_; }
    QWidget* addButton() const { return add_; }
    QList<QWidget*> chipWidgets() const { return chipWidgets_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildEmptyState(bool filtered, QWidget* parent);
    void rebuildChips();
    void requery();
    void runVaultTour();
    bool closed() const;

    VaultScreenDeps deps_;
    std::optional<QString> action_;
    QString searchText_;
    QString category_ = kVaultAllCategories;
    bool favoritesOnly_ = false;
    VaultSort sort_ = VaultSort::recent;
    QStringList chips_ = {kVaultAllCategories};
    bool searchFocused_ = false;
    bool tourStarted_ = false;
    ScreenLifecycle* lifecycle_;
    std::unique_ptr<Timer> debounce_;
    std::unique_ptr<SettingFeed> categoriesFeed_;
    std::unique_ptr<PagedListController<VaultEntry>> controller_;
    std::optional<VaultListQuery> shownQuery_;

    RecordListView<VaultEntry>* list_ = nullptr;
    SearchInput* search_ = nullptr;
    ListSortMenu* sortMenu_ = nullptr;
    VaultFavouriteToggle* favourites_ = nullptr;
    CollapsibleSection* chipsRow_ = nullptr;
    QHBoxLayout* chipsLayout_ = nullptr;
    QList<QWidget*> chipWidgets_;
    QWidget* add_ = nullptr;
};

}  // namespace qw
