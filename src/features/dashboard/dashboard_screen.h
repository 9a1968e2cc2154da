#pragma once
// The home screen: the month's figures, how jobs stand, what needs attention, recent work,
// the next tasks, the user's quick statistics and home grid, and quick actions, read from the
// local database in one load and reloaded 500 ms after the last change of the tables it reads.
#include "core/timer.h"
#include "features/dashboard/dashboard_data.h"
#include "features/dashboard/quick_stats_grid.h"
#include "features/onboarding/module_tours.h"
#include "settings/menu_table.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QScrollArea;
class QSettings;
class QVBoxLayout;
class QVariantAnimation;

namespace qw {

struct QuickActionEntry;
class DashboardDockContent;
class DashboardDockEditor;
class DockBarSwitcher;

class DashboardScreen : public QWidget, public QuickStatsOperations {
    Q_OBJECT
public:
    struct Deps {
        // DashboardRepo().load() when unset.
        std::function<QCoro::Task<DashboardData>()> load;
        // Opens a location of the shell (a list, the reports).
        std::function<void(const QString& location)> go;
        // Starts a new record of a quick action.
        std::function<void(const QuickActionEntry& action)> openNew;
        // A recent job's or an upcoming task's row was tapped; "/jobs/<id>" and "/todo/<id>"
        // through go when unset.
        std::function<void(const QString& id)> openJob;
        std::function<void(const QString& id)> openTodo;
        // The one-time offer of the guided tours after the first frame (offerTourFlow when
        // unset).
        std::function<void(QWidget* dashboard)> offerTourFlow;
        // AppModules when unset.
        std::function<bool(const QString& module)> moduleEnabled;
        // The settings' display name when unset.
        std::function<QString()> displayName;
        std::function<QDate()> today;
        // The real timers when unset.
        TimerSource* timers = nullptr;
        // Table changes come from the process-wide database unless switched off (tests feed them).
        bool watchDatabase = true;
        // Where the dock is kept (the settings service's preference store when unset).
        std::function<QSettings*()> preferences;
        // The signed-in user's id when the screen opens (the session's when unset).
        std::function<std::optional<QString>()> userId;
        // The header's search button opens the search overlay; nothing when unset.
        std::function<void()> openSearch;
    };
    explicit DashboardScreen(Deps deps, QWidget* parent = nullptr);
    ~DashboardScreen() override;

    // The load step: applies the newest started load's data or error while the screen is open.
    QCoro::Task<void> loadData();
    // Tables written: reload 500 ms after the last change of a table the dashboard reads.
    void onTablesChanged(const QSet<QString>& tables);
    // A settings write: the screen is drawn again when the name or a format it shows changed.
    void refreshDisplayName();
    void toggleAmountsHidden();
    // Marks the screen closed: pending and late results are dropped.
    void close();

    const std::optional<DashboardData>& data() const { return data_; }
    bool loading() const { return loading_; }
    std::optional<QString> loadError() const { return loadError_; }
    bool amountsHidden() const { return amountsHidden_; }
    int loadsStarted() const { return loadsStarted_; }
    const DashboardTourState& tour() const { return tour_; }
    bool flowOfferChecked() const { return flowOfferChecked_; }

    // The dock: up to four menu entries in a bar at the foot of the page, each opening its
    // entry's route. Changes are saved for the signed-in user at once.
    // Puts the entry with this key at the position (taking it out of its old place first).
    void insertDockEntry(const QString& key, int position);
    void removeDockEntry(const QString& key);
    void enterDockEditing();
    void endDockEditing();
    // A dock entry's drag has ended.
    void endDockDrag();
    // The saved keys, and the entries of them the bar shows (those of modules that are on).
    QStringList dockKeys() const { return dock_; }
    QList<MenuItem> dockEntries() const;
    bool dockEditing() const { return dockEditing_; }
    std::optional<QString> dockDraggedKey() const { return dockDragged_; }
    DashboardDockEditor* dockEditor() const { return dockEditor_; }
    DashboardDockContent* dockContent() const { return dockContent_; }
    DockBarSwitcher* dockBar() const { return dockBar_; }

    // The quick statistics the card shows, in the user's order; each change is saved at once.
    void setQuickStats(const QStringList& ids) override;
    void removeQuickStat(const QString& id) override;
    void addQuickStat(const QString& id) override;
    void cycleQuickStatColor(const QString& id) override;
    QStringList quickStats() const { return quickStats_; }
    QMap<QString, QString> quickStatColors() const { return quickStatColors_; }
    QuickStatsGrid* quickStatsGrid() const { return quickGrid_; }
    // Edit mode: the quick statistics and the home grid take changes while it is on. Leaving it
    // saves the home grid.
    void setEditing(bool on);
    bool editing() const { return editing_; }
    // The home grid: menu entries pinned to the page. While editing a tap pins or unpins one;
    // the grid is written when editing ends or the screen closes.
    void toggleHomeGridEntry(const QString& key);
    QStringList homeGrid() const { return homeGrid_; }
    bool homeGridPending() const { return homeGridPending_; }
    void saveGrid();

protected:
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A menu entry dragged over the page brings the bar up to take it.
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragMoveEvent(QDragMoveEvent*) override;
    void dragLeaveEvent(QDragLeaveEvent*) override;
    void dropEvent(QDropEvent*) override;

private:
    void rebuild();
    // Follows the database's table changes (onTablesChanged).
    void watchTables();
    QWidget* buildHeader();
    QWidget* buildMonthFigures();
    QWidget* buildJobPerformance();
    QWidget* buildRevenueBreakdown();
    QWidget* buildAlerts();
    QWidget* buildRecentAndTodos();
    QWidget* buildQuickActions();
    QWidget* buildQuickStats();
    QWidget* buildHomeGrid();
    QuickStatsGridOptions quickStatsOptions();
    QWidget* buildQuickStatTile(const KpiDefinition& stat, std::function<void()> onTap);
    void saveQuickStats();
    void saveQuickStatColors();
    void showQuickStats();
    std::optional<QString> userId() const;
    QWidget* buildLoadError();
    QString displayName() const;
    // The settings the screen shows: the name, money, percent and date formats, the language.
    QString shownSettings() const;
    bool moduleEnabled(const QString& module) const;
    void go(const QString& location) const;
    void openJob(const QString& id) const;
    void openTodo(const QString& id) const;
    // The tour check once the frame is drawn, while the tour has not started.
    void scheduleTourCheck();
    void offerTourFlowOnce();
    void buildDock();
    void refreshDock();
    void placeDock();
    void saveDock();
    // Room under the page's content so the bar does not cover its end.
    int dockRoom() const;
    QString dockPreference() const;
    QSettings* preferences() const;
    // The menu entry a dragged or saved key names, while its module is on.
    std::optional<MenuItem> dockMenuItem(const QString& key) const;
    void dragOverChanged();

    Deps deps_;
    std::unique_ptr<Timer> reloadTimer_;
    std::optional<DashboardData> data_;
    bool loading_ = true;
    std::optional<QString> loadError_;
    bool amountsHidden_;
    bool closed_ = false;
    int loadsStarted_ = 0;
    DashboardTourState tour_;
    bool flowOfferChecked_ = false;
    bool tourCheckPending_ = false;
    QString shownSettings_;
    QScrollArea* scroll_ = nullptr;
    QPointer<QWidget> body_;
    QStringList dock_;
    bool dockEditing_ = false;
    std::optional<QString> dockDragged_;
    bool dragOverPage_ = false;
    bool dragOverBar_ = false;
    QVariantAnimation* wiggle_ = nullptr;
    DashboardDockEditor* dockEditor_ = nullptr;
    DashboardDockContent* dockContent_ = nullptr;
    DockBarSwitcher* dockBar_ = nullptr;
    QStringList quickStats_;
    QMap<QString, QString> quickStatColors_;
    QStringList homeGrid_;
    bool homeGridPending_ = false;
    bool editing_ = false;
    std::optional<QString> user_;
    QVariantAnimation* jiggle_ = nullptr;
    QPointer<QuickStatsGrid> quickGrid_;
};

}  // namespace qw
