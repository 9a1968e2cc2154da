#pragma once
// The todo module's list screen on "/todo": the search field, the sort menu and the due-date
// chip shared by the two tabs (open and completed), each a paged live list of todo rows; the
// add button; the "todo" tour. The filters are held app-wide, so leaving and coming back finds
// them as they were.
#include "core/enums.h"
#include "features/lists/filtered_list_screen.h"
#include "features/lists/list_state.h"
#include "features/lists/module_list_body.h"
#include "features/onboarding/tour_runner.h"
#include "features/todos/todo_list_query.h"
#include "features/todos/todo_repo.h"
#include "ui/date_range_sheet.h"
#include "ui/display/app_scaffold.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QStackedWidget;

namespace qw {

class SpeedDialFab;
class StuckRecordsProvider;
class TodoStatusTabs;

using TodoSortChoice = ListSortChoice<TodoSort>;
// The sort menu's orders in their order.
const QList<TodoSortChoice>& todoSortChoices();

// The date chip's text: "jobs.date_filter" without a range, else the two days by
// formatShortDate joined by " - ", "..." for a missing one.
QString todoDateChipText(const TodoListValues& values);

// One tab's list: the todos of the list state's query for that tab.
class TodoListBody : public ModuleListBody<Todo> {
public:
    struct Deps {
        TodoRepo repo = TodoRepo::instance();
        TodoListState* state = nullptr;                                 // the process-wide one when unset
        ListProvider<lists::TodoPageFilter, Todo>* provider = nullptr;  // the process-wide one when unset
        std::function<void(const QString& todoId)> openDetail;          // nothing when unset
        StuckRecordsProvider* stuck = nullptr;
    };
    TodoListBody(bool completed, Deps deps, QWidget* parent = nullptr);

    bool completed() const { return completed_; }
    lists::TodoPageFilter query() const { return query_; }

private:
    void followQuery();
    TodoListState& state() const;

    bool completed_;
    Deps deps_;
    lists::TodoPageFilter query_;
    bool followed_ = false;
};

namespace TodoTourKeys {
inline const QString tabs = QStringLiteral("todoTabs");
inline const QString search = QStringLiteral("todoSearch");
inline const QString sort = QStringLiteral("todoSort");
inline const QString dateFilter = QStringLiteral("todoDateFilter");
inline const QString add = QStringLiteral("todoAdd");
}  // namespace TodoTourKeys

QList<TourStep> todoTourSteps();

class TodoScreen : public FilteredListScreen {
    Q_OBJECT
public:
    struct Deps {
        TodoListBody::Deps body;
        // Replaces the page stack (the back button goes to "/dashboard").
        std::function<void(const QString& location)> go;
        // The new-task form as a page; completes when it closes.
        std::function<QCoro::Task<void>()> openAddForm;
        // The range sheet; the app's date-range sheet when unset.
        std::function<QCoro::Task<std::optional<DateRange>>(QWidget* context, QDate first,
                                                            std::optional<DateRange> initial, QDate last)>
            pickRange;
        std::function<Instant()> now;  // the app clock when unset
        std::function<bool(const QString& tourId)> isTourActive;
        ListTourRunner runTour;
        // The form a finished list tour opens for its own tour; a new-task form on the root
        // navigator when unset.
        std::function<QWidget*()> addTodoScreen;
        TimerSource* timers = nullptr;
    };

    // From the route's "action" ("create") and "q".
    TodoScreen(std::optional<QString> action, std::optional<QString> initialSearch, Deps deps,
               QWidget* parent = nullptr);
    ~TodoScreen() override;

    SearchInput* searchField() const { return search_; }
    ListSortMenu* sortMenu() const { return sort_; }
    TodoStatusTabs* tabs() const { return tabs_; }
    CollapsibleSection* tabsSection() const { return tabsSection_; }
    TodoListBody* openList() const { return open_; }
    TodoListBody* completedList() const { return done_; }
    SpeedDialFab* addButton() const { return fab_; }
    bool tourStarted() const { return tour_.started(); }
    TodoListState& state() const;

    // The date chip's action: the sheet within 1 January 2020 .. now + 365 days, starting on the
    // held range when both ends are held; a confirmed range is stored as given.
    QCoro::Task<void> pickDateRange();
    void clearDateRange();

private:
    void buildLists();
    void refreshControls() override;
    void followFocus(bool focused) override;
    void afterFirstFrame() override;
    void redrawForFormat() override;
    void maybeStartTour();

    std::optional<QString> action_;
    std::optional<QString> initialSearch_;
    Deps deps_;
    ScreenTour tour_;
    SearchInput* search_;
    ListSortMenu* sort_;
    ListDateChip* date_;
    TodoStatusTabs* tabs_;
    CollapsibleSection* tabsSection_;
    QStackedWidget* pages_;
    TodoListBody* open_ = nullptr;
    TodoListBody* done_ = nullptr;
    SpeedDialFab* fab_;
};

}  // namespace qw
