#include "features/todos/todo_screen.h"

#include "core/async.h"
#include "core/timer.h"
#include "core/translations.h"
#include "features/lists/list_date_chip.h"
#include "features/lists/list_search.h"
#include "features/lists/list_start_action.h"
#include "features/onboarding/tour_service.h"
#include "features/todos/add_todo_screen.h"
#include "ui/app_router.h"
#include "ui/date_choices.h"
#include "ui/date_helpers.h"
#include "ui/display/display_kit.h"
#include "ui/lists/list_sort_menu.h"
#include "ui/lists/search_input.h"
#include "ui/lists/speed_dial_fab.h"
#include "ui/sheets/page_bodies.h"
#include "ui/style/list_palette.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qw {

// Built once on first use and returned by reference. The entries hold translation keys, not
// translated text, so the cached list is not tied to one language.
const QList<TodoSortChoice>& todoSortChoices() {
    static const QList<TodoSortChoice> choices = {
        {TodoSort::recent, "common.sort_recent"},
        {TodoSort::nameAz, "common.sort_name_az"},
        {TodoSort::nameZa, "common.sort_name_za"},
        {TodoSort::priorityHigh, "todo.priority"},
    };
    return choices;
}

QString todoDateChipText(const TodoListValues& values) {
    return dateRangeChipText(values.fromDay, values.toDay, QStringLiteral(" - "));
}

// ---------------------------------------------------------------- body

TodoListBody::TodoListBody(bool completed, Deps deps, QWidget* parent)
    : ModuleListBody<Todo>(
          todosListBodyConfig(), nullptr, [](const Todo& t) { return t.id; },
          [this](const Todo& t, int) -> QWidget* {
              QPointer<TodoListBody> self(this);
              const QString id = t.id;
              return makeTodoListRow(t, QPointer<QWidget>(this), deps_.repo, [self, id] {
                  if (self && self->deps_.openDetail) self->deps_.openDetail(id);
              });
          },
          parent),
      completed_(completed),
      deps_(std::move(deps)) {
    setObjectName(completed ? QStringLiteral("todoCompletedList") : QStringLiteral("todoOpenList"));
    if (deps_.stuck) view()->setStuckRecordsProvider(deps_.stuck);
    view()->setCreatedAtOf([](const Todo& t) { return std::optional<Instant>(t.createdAt); });
    view()->setSameContent([](const Todo& a, const Todo& b) { return a.toJson() == b.toJson(); });
    // The signal reports later changes only, so the first query has to be started by hand.
    connect(&state(), &ListStateBase::changed, this, [this] { followQuery(); });
    followQuery();
}

TodoListState& TodoListBody::state() const { return deps_.state ? *deps_.state : TodoListState::instance(); }

// Runs on every state change, including ones that leave this tab's query as it was; those return
// early and keep the running stream.
void TodoListBody::followQuery() {
    const lists::TodoPageFilter next = todoListQueryOf(completed_, state().value());
    // followed_ lets the first call through even if the wanted query equals the
    // default-constructed query_; without it such a list would never start.
    if (followed_ && next == query_) return;
    followed_ = true;
    query_ = next;
    auto& provider = deps_.provider ? *deps_.provider : todosListProvider();
    auto day = [](const std::optional<Instant>& d) { return d ? QString::number(d->microsSinceEpoch()) : QString(); };
    // The second argument identifies the filter: search text, due start, due end and sort, one per
    // line. With "tax" and only an end day, the second line is empty, so it cannot be mistaken for
    // a start day. The tab is left out because completed_ never changes within a body.
    show(provider.watch(query_),
         QVariant::fromValue(query_.searchText + QLatin1Char('\n') + day(query_.from) + QLatin1Char('\n') +
                             day(query_.to) + QLatin1Char('\n') + memberName(query_.sort)),
         todosEmptyView(completed_));
}

// ---------------------------------------------------------------- tour

QList<TourStep> todoTourSteps() {
    namespace K = TodoTourKeys;
    // Each step finds its widget by key, so these must be the same constants the screen's
    // constructor gives to its controls.
    return buildTourSteps(QStringLiteral("todo"), {
                                                      {QStringLiteral("tabs"), K::tabs},
                                                      {QStringLiteral("search"), K::search},
                                                      {QStringLiteral("sort"), K::sort},
                                                      {QStringLiteral("date_filter"), K::dateFilter},
                                                      {QStringLiteral("add"), K::add, TourShape::Circle, TourSide::Top},
                                                  });
}

namespace {

// The list's module tour; finishing it opens the new-task form for that form's own tour.
ListScreenTour todoListTour(const TodoScreen::Deps& deps) {
    ListScreenTour tour;
    tour.tourId = QStringLiteral("todo");
    tour.steps = [] { return todoTourSteps(); };
    tour.isTourActive = deps.isTourActive;
    tour.runner = deps.runTour;
    tour.addTourId = QStringLiteral("todo_add");
    tour.addScreen = deps.addTodoScreen;
    // The default form is created only when this function is called, and the router is looked up
    // at that moment, not when the screen is built.
    if (!tour.addScreen)
        tour.addScreen = []() -> QWidget* {
            return new AddTodoScreen(TodoFormArgs{}, TodoFormDeps{}, rootNavigatorKey().router);
        };
    return tour;
}

}  // namespace

// ---------------------------------------------------------------- screen

TodoScreen::TodoScreen(std::optional<QString> action, std::optional<QString> initialSearch, Deps deps, QWidget* parent)
    : FilteredListScreen(
          {translate(QStringLiteral("menu.todo")), QStringLiteral("todoScreen"), deps.timers,
           [this](const QString& text) { state().update([&](TodoListValues& s) { s.searchText = text; }); }, deps.go},
          parent),
      action_(std::move(action)),
      initialSearch_(std::move(initialSearch)),
      deps_(std::move(deps)),
      tour_(todoListTour(deps_)) {
    // The deps parameter has been moved from by now, so everything below uses deps_. tour_ is
    // built from deps_ too, which relies on deps_ being declared before it.
    const auto [column, header, headerColumn, top] = band();
    search_ = addSearchField(TodoTourKeys::search, translate(QStringLiteral("todo.search_hint")));
    // Sort values travel as int inside the QVariant; refreshControls must wrap them the same way
    // for the current entry to match.
    sort_ = addSortMenu(
        sortEntriesOf(todoSortChoices()), QVariant::fromValue(int(state().value().sort)),
        [this](const QVariant& v) { state().update([&](TodoListValues& s) { s.sort = TodoSort(v.toInt()); }); },
        TodoTourKeys::sort);
    date_ = addDateChip(
        QStringLiteral("todo"), TodoTourKeys::dateFilter,
        [this] { detach(pickDateRange(), this, QStringLiteral("TodoScreen")); }, [this] { clearDateRange(); });
    headerColumn->addLayout(top);

    tabs_ = new TodoStatusTabs(false);
    tabs_->setObjectName(TodoTourKeys::tabs);
    tabsSection_ = new CollapsibleSection(tabs_, false, header);
    headerColumn->addWidget(tabsSection_);
    column->addWidget(header);

    pages_ = new QStackedWidget(body());
    column->addWidget(pages_, 1);
    // Needs tabs_ and pages_ to exist, since it fills the stack and then selects the current tab's
    // page.
    buildLists();
    connect(tabs_, &TodoStatusTabs::currentChanged, pages_, &QStackedWidget::setCurrentIndex);

    SpeedDialFab::Options fab;
    fab.mainAction = [this] { detach(runPageOpener(deps_.openAddForm), this, QStringLiteral("TodoScreen")); };
    fab.mainButtonKey = TodoTourKeys::add;
    fab.tagPrefix = QStringLiteral("fab_todo");
    fab_ = new SpeedDialFab(std::move(fab));
    setFloatingAction(fab_);

    // The state outlives the screen, so a search held from an earlier visit is put back into the
    // field.
    searchText_->show(state().value().searchText);
    followControls(state());
    openControls(todosListBodyConfig());
}

// Closing here happens while this class's own members are still alive.
TodoScreen::~TodoScreen() { close(); }

TodoListState& TodoScreen::state() const { return deps_.body.state ? *deps_.body.state : TodoListState::instance(); }

// Dates follow a changed date format: the rows are drawn again.
void TodoScreen::redrawForFormat() { buildLists(); }

// Replaces both lists; the filters survive because they live in the state, not in the bodies. The
// first call finds two null pointers and only creates.
void TodoScreen::buildLists() {
    for (TodoListBody* old : {open_, done_})
        if (old) {
            pages_->removeWidget(old);
            // Deferred deletion lets a call that is still running inside the old list finish
            // first.
            old->deleteLater();
        }
    open_ = new TodoListBody(false, deps_.body, pages_);
    done_ = new TodoListBody(true, deps_.body, pages_);
    // The order sets the page index, open 0 and completed 1, which currentChanged passes straight
    // to the stack.
    pages_->addWidget(open_);
    pages_->addWidget(done_);
    pages_->setCurrentIndex(tabs_->current());
}

void TodoScreen::refreshControls() {
    if (closed()) return;
    const TodoListValues& v = state().value();
    sort_->setCurrent(QVariant::fromValue(int(v.sort)));
    // One held end is enough to mark the chip as active.
    date_->showRange(todoDateChipText(v), v.fromDay || v.toDay);
}

void TodoScreen::clearDateRange() { clearHeldRange(state()); }

QCoro::Task<void> TodoScreen::pickDateRange() {
    return pickHeldRange(state(), deps_.now ? deps_.now() : Clock::now(), deps_.pickRange);
}

void TodoScreen::followFocus(bool focused) {
    if (closed()) return;
    tabsSection_->setCollapsed(focused);
    searchFocused(todosListBodyConfig()).set(focused);
}

void TodoScreen::afterFirstFrame() {
    if (closed()) return;
    // A query of spaces alone leaves the held search as it was.
    if (initialSearch_ && !initialSearch_->trimmed().isEmpty()) {
        // The word goes in untrimmed, to the field and the state alike, so both hold the same
        // text.
        searchText_->show(*initialSearch_);
        state().update([&](TodoListValues& s) { s.searchText = *initialSearch_; });
    }
    runListStartAction(
        this, action_.value_or(QString()), [this] { return runPageOpener(deps_.openAddForm); },
        [this] { maybeStartTour(); }, QStringLiteral("TodoScreen"));
}

void TodoScreen::maybeStartTour() {
    // Checked again because the start action calls this through a callback, by which time the
    // screen may have closed.
    if (closed()) return;
    tour_.maybeStartTour(this);
}

}  // namespace qw
