#include "features/lists/module_lists.h"

#include "core/async.h"
#include "core/translations.h"
#include "features/todos/todo_tile.h"
#include "ui/confirm_sheet.h"
#include "ui/style/list_metrics.h"
#include "ui/style/palette.h"

#include <map>

namespace qw {

namespace LM = ListMetrics;

Instant endOfLocalDay(const Instant& day) {
    const QDate d = day.toLocal().toQDateTime().date();
    return Instant::local(d.year(), d.month(), d.day(), 23, 59, 59);
}

std::optional<QString> searchTextOf(const QString& text) {
    if (text.trimmed().isEmpty()) return std::nullopt;
    return text;
}

std::optional<Instant> endOfLocalDayOrNone(const std::optional<Instant>& day) {
    if (!day) return std::nullopt;
    return endOfLocalDay(*day);
}

std::optional<QDateTime> lastChangeOf(const Instant& created, const std::optional<Instant>& updated) {
    return recencyDate(updated ? *updated : created);
}

lists::TodoPageFilter todoListQueryOf(bool completed, const TodoListValues& s) {
    return {completed, s.searchText, s.fromDay, endOfLocalDayOrNone(s.toDay), s.sort};
}

ListState<bool>& searchFocused(ModuleList list) {
    static ListState<bool> flags[int(ModuleList::refundedJobs) + 1];
    return flags[int(list)];
}

// ---- relevance fields ----

RelevanceDescriptor todoSearchFields(const Todo& t) {
    const QString linked = t.linkedName.value_or(QString());
    const QString beforeSeparator = linked.section(QStringLiteral(" · "), 0, 0);
    return {translateIfTodoKey(t.task), joinLabels({beforeSeparator, t.notes}), lastChangeOf(t.createdAt, t.updatedAt)};
}

// ---- controllers ----

std::unique_ptr<PagedListController<Todo>> todosListController(const lists::TodoPageFilter& q, const TodoRepo& repo) {
    return listControllerOf<Todo>(q.searchText, &todoSearchFields, [q, repo](qint64 limit) {
        return repo.watchTodos(q.completed, limit, searchTextOf(q.searchText), q.from, q.to, q.sort);
    });
}

ListProvider<lists::TodoPageFilter, Todo>& todosListProvider() {
    static ListProvider<lists::TodoPageFilter, Todo> provider(
        [](const lists::TodoPageFilter& q) { return todosListController(q, TodoRepo::instance()); });
    return provider;
}

// ---- configuration ----

const ListBodyConfig& listBodyConfig(ModuleList list) {
    const int pad = LM::listHeaderPadH;
    const int top = LM::listGridPadTop;
    const int bottom = LM::listGridPadBottom;
    // clang-format off
    static const ListBodyConfig configs[] = {
        /* expenses */      {"expenses", 360, 3, {pad, top, pad, bottom}},
        /* inbound */       {"inbound_orders", 360, 6, {LM::inboundPadH, top, LM::inboundPadH, 0}, LM::moduleTileHeight,
                             true, LM::inboundRowGap},
        /* invoices */      {"invoices", 360, 6, {pad, top, pad, bottom}},
        /* jobs */          {"jobs", 360, 2, {pad, LM::jobsPadTop, pad, bottom}},
        /* properties */    {"properties", 320, 3, {pad, top, pad, bottom}, LM::propertyTileHeight},
        /* todos */         {"todos", 300, 3, {pad, top, pad, bottom}},
        /* vehicles */      {"vehicles", 320, 3, {pad, top, pad, bottom}},
        /* refunded jobs */ {"jobs", 360, 2, {pad, LM::jobsPadTop, pad, LM::refundedPadBottom}},
    };
    // clang-format on
    return configs[int(list)];
}

ListState<bool>& searchFocused(const ListBodyConfig& list) {
    static std::map<const ListBodyConfig*, std::unique_ptr<ListState<bool>>> flags;
    std::unique_ptr<ListState<bool>>& flag = flags[&list];
    if (!flag) flag = std::make_unique<ListState<bool>>();
    return *flag;
}

// ---- confirmations ----

DeleteConfirmation todoDeleteConfirmation(const Todo& t) {
    return {QStringLiteral("todo.delete_title"), QStringLiteral("todo.delete_confirm"), translateIfTodoKey(t.task)};
}

QCoro::Task<bool> askDeleteConfirmation(QWidget* list, DeleteConfirmation c) {
    ConfirmOptions options;
    options.confirmLabel = translate(QStringLiteral("common.delete"));
    options.showCancel = true;
    options.cancelLabel = translate(QStringLiteral("common.cancel"));
    QCoro::Task<std::optional<bool>> sheet =
        showConfirmSheet(list, translateArgs(c.messageKey, {c.argument}), translate(c.titleKey), options);
    const std::optional<bool> answer = co_await std::move(sheet);
    co_return answer.value_or(false);
}

// ---- empty views ----

ListEmptySpec listEmptyCircle(const char* icon, const char* title, const char* subtitle) {
    return ListEmptySpec::emptyState(QString::fromLatin1(icon), ListEmptySpec::Badge::circle,
                                     QString::fromLatin1(title), QString::fromLatin1(subtitle));
}

ListEmptySpec listEmptySquare(const char* icon, const char* title, const char* subtitle) {
    return ListEmptySpec::emptyState(QString::fromLatin1(icon), ListEmptySpec::Badge::square,
                                     QString::fromLatin1(title), QString::fromLatin1(subtitle));
}

bool listSearching(const QString& text) { return searchTextOf(text).has_value(); }

namespace {
using Badge = ListEmptySpec::Badge;
using Style = ListEmptySpec::TitleStyle;
}  // namespace

ListEmptySpec todosEmptyView(bool completed) {
    if (completed) return listEmptyCircle("task_alt", "todo.no_completed", "todo.complete_tasks_hint");
    return listEmptyCircle("pending_actions", "todo.no_active", "todo.add_task_hint");
}

// ---- row actions ----

QList<SwipeAction> todoSwipeActions(const Todo& todo, QPointer<QWidget> list, TodoRepo repo) {
    if (todo.isCompleted) return {};
    const QString id = todo.id;
    return {SwipeAction{QStringLiteral("check"), translate(QStringLiteral("todo.done")), Palette::success(),
                        [list, repo, id]() -> QCoro::Task<void> { return TodosList::markDone(list, repo, id); }}};
}

QCoro::Task<void> confirmThenDelete(QPointer<QWidget> list, DeleteConfirmation confirmation,
                                    std::function<QCoro::Task<void>()> deleteConfirmed) {
    if (!list) co_return;
    QCoro::Task<bool> ask = askDeleteConfirmation(list, std::move(confirmation));
    const bool confirmed = co_await std::move(ask);
    if (!confirmed || !deleteConfirmed) co_return;
    QCoro::Task<void> run = deleteConfirmed();
    co_await std::move(run);
}

QWidget* makeTodoListRow(const Todo& todo, QPointer<QWidget> list, TodoRepo repo, std::function<void()> open) {
    const QString id = todo.id;
    const DeleteConfirmation confirmation = todoDeleteConfirmation(todo);
    auto longPress = [list, repo, id, confirmation] {
        detach(confirmThenDelete(list, confirmation,
                                 [list, repo, id]() { return TodosList::deleteConfirmed(list, repo, id); }),
               list, QStringLiteral("TodosList"));
    };
    SwipeRevealTile::Options o;
    o.child = new TodoTile(todo, std::move(open), std::move(longPress));
    o.actions = todoSwipeActions(todo, list, repo);
    o.fullSwipe = true;
    return new SwipeRevealTile(std::move(o));
}

}  // namespace qw
