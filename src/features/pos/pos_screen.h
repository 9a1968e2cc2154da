#pragma once
// The counter-sale screen on "/pos": the products offered at the counter with
// a search (a scanner's code lands in it wherever the focus was), category
// chips and a grid of tiles on the left, the cart panel on the right. F1 opens
// the checkout; touch mode gives larger tiles and stops the screen from
// pulling the keyboard focus.
#include "data/queries/list_stream.h"
#include "features/pos/pos_catalogue.h"
#include "features/pos/pos_sale_actions.h"
#include "features/records/inventory_item.h"
#include "ui/display/app_scaffold.h"

#include <QCoroTask>
#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

class QStackedWidget;
class QHBoxLayout;

namespace qw {

class AppRouter;
class InventoryRepo;
class PosCartPanel;
class PosCartStore;
class PosCategoryChip;
class PosFocusToggle;
class PosHistoryButton;
class PosProductGrid;
class PosSquareIconButton;
class ScreenLifecycle;
class SearchInput;
class SeciciArama;
class SettingFeed;
class TimerSource;

namespace PosTourKeys {
inline const QString touchMode = QStringLiteral("posTouchMode");
inline const QString search = QStringLiteral("posSearch");
inline const QString freeLine = QStringLiteral("posFreeLine");
inline const QString history = QStringLiteral("posHistory");
inline const QString category = QStringLiteral("posCategory");
inline const QString grid = QStringLiteral("posGrid");
inline const QString cart = QStringLiteral("posCart");
}  // namespace PosTourKeys

class PosScreen : public AppScaffold {
    Q_OBJECT
public:
    struct Deps {
        PosSaleActions actions;  // PosSaleActions::standard({}) when its members are unset
        InventoryRepo* inventory = nullptr;
        PosCartStore* cart = nullptr;
        // The stock items, now and after each change (only those offered at the
        // counter are shown); the signed-in user's live items when unset.
        std::function<ListStream<InventoryItem>()> watchItems;
        // Ids the search finds; searchInventoryIds when unset.
        std::function<QCoro::Task<QSet<QString>>(const QString&)> search;
        std::function<void(const QString& location)> go;                  // "/dashboard" on leave
        std::function<void(const QString& location)> push;                // the product's page
        std::function<QCoro::Task<void>(QWidget* context)> showCheckout;  // the checkout sheet
        AppRouter* router = nullptr;                                      // whose current page decides
        std::function<QSettings*()> preferences;  // the parked sales' store; the device's when unset
        TimerSource* timers = nullptr;
    };
    explicit PosScreen(Deps deps, QWidget* parent = nullptr);
    ~PosScreen() override;

    SearchInput* searchField() const { return search_; }
    PosProductGrid* grid() const { return grid_; }
    PosCartPanel* cartPanel() const { return panel_; }
    PosHistoryButton* historyButton() const { return history_; }
    PosFocusToggle* touchToggle() const { return toggle_; }
    const QList<PosCategoryChip*>& categoryChips() const { return chips_; }
    QWidget* categoryStrip() const { return strip_; }
    QWidget* emptyView() const { return empty_; }
    const std::vector<InventoryItem>& products() const { return catalogue_.products(); }
    std::optional<QString> selectedCategory() const { return category_; }
    SeciciArama& searchController() const { return *searchController_; }
    bool closed() const;

    // The operations of the screen.
    void openCheckout();
    void leave();
    void scheduleSearch(const QString& text);
    void submitSearch(const QString& text);
    void selectCategory(std::optional<QString> category);
    QCoro::Task<void> openHistory();
    void setProducts(std::vector<InventoryItem> products);
    // Releases the screen: timers and late answers do nothing; the waiting cart save is stored.
    void close();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleKey(QKeyEvent* event);
    void keepSearchFocus(bool focused);
    void reclaimFocus();
    bool routeIsCurrent() const;
    bool touchMode() const;
    void applyTouchMode();
    void rebuildChips();
    void refreshParkedButton();
    void openParkedSales();
    void refreshGrid();
    void focusSearch();
    void startTour();
    PosCartStore& cart() const;
    InventoryRepo& inventory() const;

    Deps deps_;
    ScreenLifecycle* lifecycle_;
    PosCatalogueIndex catalogue_;
    std::optional<QString> category_;
    bool loaded_ = false;
    bool refocusScheduled_ = false;
    bool autofocusDone_ = false;
    bool tourStarted_ = false;
    bool handlingKey_ = false;
    Qt::FocusReason lastFocusReason_ = Qt::OtherFocusReason;
    QStackedWidget* states_;
    QWidget* loadedPage_;
    QWidget* failedPage_;
    SearchInput* search_;
    PosFocusToggle* toggle_;
    PosSquareIconButton* freeLine_;
    PosHistoryButton* history_;
    PosSquareIconButton* parked_;
    QWidget* strip_;
    QHBoxLayout* stripRow_;
    QList<PosCategoryChip*> chips_;
    QStackedWidget* area_;
    PosProductGrid* grid_;
    QWidget* empty_;
    QWidget* cartColumn_;
    PosCartPanel* panel_;
    std::unique_ptr<SeciciArama> searchController_;
    std::unique_ptr<class Timer> searchTimer_;
    ListStream<InventoryItem> items_;
};

}  // namespace qw
