#pragma once
// The stock list on "/inventory": the header band (search, category menu, low-stock chip, sort
// menu, grid or list), the summary card of the filter's counts over the items as grid cards or
// list rows page by page, the add button, the delete from the list, the list tour and its
// chaining into the add-item tour. The choices live outside the screen, so leaving and coming
// back finds them as they were.
#include "core/enums.h"
#include "core/timer.h"
#include "features/inventory/inventory_repo.h"
#include "features/lists/list_actions.h"
#include "features/lists/list_state.h"
#include "features/lists/module_lists.h"
#include "features/lists/record_list_screen.h"
#include "features/lists/record_list_view.h"
#include "features/onboarding/tour_runner.h"
#include "ui/lists/list_header_band.h"
#include "ui/lists/list_status_views.h"
#include "ui/on_off_control.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace qw {

class AppDropdown;
class AppText;
class CollapsibleSection;
class ListSearchDebounce;
class ListSortMenu;
class LiveCount;
class ScreenLifecycle;
class SearchInput;
class SettingFeed;
class SpeedDialFab;
class StuckRecordsProvider;
class ViewModeButton;
class WrapLayout;

// The band above the list: the search and, beside it or under it when the window is narrow, the
// controls on lines that wrap.
class InventoryHeader : public ListHeaderBand {
    Q_OBJECT
public:
    explicit InventoryHeader(QWidget* parent = nullptr);
    void setSearch(QWidget* search);
    void addControl(QWidget* control);
    // Whether the controls sit under the search.
    bool stacked() const { return stacked_; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();
    QVBoxLayout* column_;
    QHBoxLayout* top_;
    QWidget* controls_;
    WrapLayout* controlsLine_;
    bool stacked_ = false;
};

inline const QString kInventoryAllCategories = QStringLiteral("inventory.all_categories");

// The list's choices, kept while the program runs (sign-out resets them).
struct InventoryListValues {
    bool gridMode = true;
    InventorySort sort = InventorySort::nameAz;
    bool lowStockOnly = false;
    QString category = kInventoryAllCategories;
    QString searchInput;  // as typed
    QString searchText;   // what the queries use: 300 ms after the last key
    bool operator==(const InventoryListValues&) const = default;
};
using InventoryListState = ListState<InventoryListValues>;

// The translation lookup as a plain function of one key.
QString translateKey(const QString& key);

// The filter the list and its counts follow; "all categories" is no category.
InventoryListFilter inventoryListFilter(const InventoryListValues& values);
// Whether the filter narrows the list (a search, a category or the low-stock switch).
bool inventoryFilterNarrows(const InventoryListFilter& filter);
ListEmptySpec inventoryEmptyView(const InventoryListFilter& filter);
QString inventorySortLabel(InventorySort sort);
// The grid tile's height for a text scale: 350 at normal size, growing with larger text.
int inventoryTileHeight(double textScale);
// The label of a category key: built-in keys translated, the user's own as stored.
QString inventoryCategoryLabel(const QString& key);
// The category menu's keys: "all categories" first, then the tree's visible top-level
// categories in order; the chosen one stays even when hidden.
QStringList inventoryCategoryMenuKeys(const std::vector<InventoryCategory>& tree, const QString& chosen,
                                      const std::function<bool(const QString& module)>& moduleOn);

std::unique_ptr<PagedListController<InventoryItem>> inventoryListController(const InventoryListFilter& filter,
                                                                            const InventoryRepo& repo);
// One controller per distinct filter over the process-wide repository.
ListProvider<InventoryListFilter, InventoryItem>& inventoryListProvider();

// The list's delete after its confirmation: the row is shown leaving (`hold(true)`), after its
// exit (none under reduced motion) the item is deleted with "inventory.delete_success"; a
// failure brings the row back (`hold(false)`) with "common.error". True when deleted.
QCoro::Task<bool> deleteInventoryItemFromList(QPointer<QWidget> list, RecordOperation deleteItem, QString itemId,
                                              std::function<void(bool held)> hold, TimerSource* timers = nullptr);

// The card over the list: the filter's total, low-stock and out-of-stock counts. Hidden until
// the three counts have come and the total is above 0; it slides in once, and a while after
// that its later changes of size happen at once.
class InventorySummaryHeader : public QWidget {
    Q_OBJECT
public:
    explicit InventorySummaryHeader(TimerSource* timers, QWidget* parent = nullptr);
    void follow(const InventoryRepo& repo, const InventoryListFilter& filter);
    qint64 total() const;
    qint64 lowStock() const;
    qint64 outOfStock() const;
    bool shownOnce() const { return shownOnce_; }
    AppText* totalText() const { return total_; }
    AppText* lowText() const { return low_; }
    AppText* outText() const { return out_; }

private:
    void refresh();
    LiveCount* counts_[3];
    bool shownOnce_ = false;
    TimerSource& timers_;
    std::unique_ptr<Timer> settle_;
    CollapsibleSection* section_;
    AppText* total_;
    AppText* low_;
    AppText* out_;
};

// The list under the header: the summary card over the record list view of the current
// filter's controller; a tap opens an item, a long press asks to delete it.
class InventoryListBody : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        InventoryRepo repo = InventoryRepo::instance();
        InventoryListState* state = nullptr;  // the process-wide one when unset
        ListProvider<InventoryListFilter, InventoryItem>* provider = nullptr;
        // Gets the row's item as loaded, so the details page can show it at once.
        std::function<void(const InventoryItem& item)> openItem;
        // Asks whether to delete; the shared delete sheet when unset.
        std::function<QCoro::Task<bool>(QWidget* context, DeleteConfirmation confirmation)> askDelete;
        StuckRecordsProvider* stuck = nullptr;
        TimerSource* timers = nullptr;
    };
    explicit InventoryListBody(Deps deps, QWidget* parent = nullptr);
    ~InventoryListBody() override;

    using View = RecordListView<InventoryItem>;
    View* view() const { return view_; }
    InventorySummaryHeader* summary() const { return summary_; }
    // Holds the summary card and follows its size over 220 ms.
    CollapsibleSection* summaryBox() const { return summaryBox_; }
    const InventoryListFilter& filter() const { return filter_; }
    PagedListController<InventoryItem>* member() const { return member_.get(); }
    bool gridMode() const { return grid_; }
    QCoro::Task<void> confirmDelete(InventoryItem item);

private:
    void follow();
    void makeView();
    InventoryListState& state() const;

    Deps deps_;
    InventoryListFilter filter_;
    bool followed_ = false;
    bool grid_ = true;
    std::shared_ptr<PagedListController<InventoryItem>> member_;
    QVBoxLayout* column_;
    InventorySummaryHeader* summary_;
    CollapsibleSection* summaryBox_;
    View* view_ = nullptr;
};

// A chip with a warning icon and "common_actions.low_stock": amber while on.
class LowStockChip : public OnOffControl {
    Q_OBJECT
public:
    LowStockChip(bool on, std::function<void()> onTap, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintBox(QPainter& p, const QRectF& box) override;
};

namespace InventoryListTourKeys {
inline const QString search = QStringLiteral("inventorySearch");
inline const QString categoryFilter = QStringLiteral("inventoryCategoryFilter");
inline const QString lowStock = QStringLiteral("inventoryLowStock");
inline const QString sort = QStringLiteral("inventorySort");
inline const QString viewToggle = QStringLiteral("inventoryViewToggle");
inline const QString add = QStringLiteral("inventoryAdd");
}  // namespace InventoryListTourKeys

QList<TourStep> inventoryTourSteps();

class InventoryScreen : public RecordListScreen<InventoryListValues> {
    Q_OBJECT
public:
    struct Deps {
        InventoryListBody::Deps body;
        std::function<void(const QString& location)> go;
        // The new-item form as a page; completes when it closes.
        std::function<QCoro::Task<void>()> openAddInventoryItemForm;
        // A new-item form for the add tour that follows the list tour.
        std::function<QWidget*()> addInventoryScreen;
        // The spreadsheet entries of the add button; without them it offers none.
        std::function<void(QWidget* screen, InventoryListFilter filter)> exportItems;
        std::function<void(QWidget* screen)> importItems;
        // The user's category tree, now and after every change; the settings' when unset.
        std::function<std::unique_ptr<SettingFeed>(std::function<void(const std::vector<InventoryCategory>&)>)>
            watchStructure;
        std::function<bool(const QString& module)> moduleOn;
        std::function<bool(const QString& tourId)> isTourActive;
        ListTourRunner runTour;
        std::function<QCoro::Task<void>(QPointer<QWidget> screen, bool completed, std::function<QWidget*()> addScreen)>
            finishTour;
        TimerSource* timers = nullptr;
    };

    InventoryScreen(std::optional<QString> action, std::optional<QString> query, Deps deps, QWidget* parent = nullptr);
    ~InventoryScreen() override;

    AppDropdown* categoryMenu() const { return categoryMenu_; }
    const QStringList& categoryKeys() const { return categoryKeys_; }
    void chooseCategory(const QString& key);
    LowStockChip* lowStockChip() const { return lowStock_; }
    ListSortMenu* sortMenu() const { return sort_; }
    ViewModeButton* gridButton() const { return gridButton_; }
    ViewModeButton* listButton() const { return listButton_; }
    SpeedDialFab* addButton() const { return fab_; }
    InventoryListBody* listBody() const { return list_; }
    InventoryHeader* header() const { return header_; }

private:
    void setCategoryTree(const std::vector<InventoryCategory>& tree);
    void rebuildCategoryMenu();
    void rebuildViewToggle();
    void followState();
    void afterFirstFrame() override;
    void startTour();

    Deps deps_;
    std::vector<InventoryCategory> categoryTree_;
    QStringList categoryKeys_;
    InventoryHeader* header_;
    QWidget* categoryHost_;
    AppDropdown* categoryMenu_ = nullptr;
    QString categoryShown_;
    LowStockChip* lowStock_;
    ListSortMenu* sort_;
    QWidget* viewToggle_;
    ViewModeButton* gridButton_ = nullptr;
    ViewModeButton* listButton_ = nullptr;
    SpeedDialFab* fab_;
    InventoryListBody* list_;
    std::unique_ptr<SettingFeed> structureFeed_;
};

}  // namespace qw
