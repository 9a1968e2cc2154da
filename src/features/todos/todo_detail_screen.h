#pragma once
// One task on a page ("/todo/<id>"): the header with the task in its priority colour, complete
// or reopen, the linked record (opening it), the notes, priority and status, the due and
// creation dates with the snooze choices, delete and edit. It follows the task and the linked
// record's table, and closes behind the notice when another device deletes the task. Also the
// loader of a task's linked name that the calendar's entry sheet shows.
#include "features/records/spark_target.h"
#include "features/todos/linked_record.h"
#include "features/todos/todo_linked_name.h"
#include "features/todos/todo_repo.h"
#include "ui/display/app_scaffold.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QStackedLayout;
class QVBoxLayout;

namespace qw {

class AppButton;
class AppRouter;
class AppText;
class CollapsibleSection;
class DetailRecordGuard;
class DueInChips;
class TableWatch;
class TodoDetailRow;
template <class T> class DetailRecordWatch;

// Open, with a due date whose calendar day is before today's.
bool todoDetailOverdue(const Todo& todo, const QDate& today);

struct TodoDetailDeps {
    TodoRepo repo = TodoRepo::instance();
    AppRouter* router = nullptr;
    // Leaves the page when nothing lies under it (the task list).
    std::function<void()> leave;
    // Pushes the edit form and completes when it closes; the todo form on `router` when unset.
    std::function<QCoro::Task<void>(QString todoId)> edit;
    // Opens the linked record (closeFirst false); openSparkTarget on `router` when unset.
    std::function<void(const SparkTarget&)> openRecord;
    std::function<QCoro::Task<bool>(QWidget* screen, QString title)> confirmDelete;
    std::function<QCoro::Task<std::optional<LinkedRecordSummary>>(QString table, QString id)> resolve;
    std::function<Instant()> now;
};

class TodoDetailScreen : public AppScaffold {
    Q_OBJECT
public:
    TodoDetailScreen(QString todoId, TodoDetailDeps deps, QWidget* parent = nullptr);
    ~TodoDetailScreen() override;

    const std::optional<Todo>& todo() const { return todo_; }
    bool loading() const { return loading_; }
    bool busy() const { return busy_; }
    bool snoozeOpen() const { return snoozeOpen_; }
    const std::optional<LinkedRecordSummary>& linkedSummary() const { return linkedSummary_; }

    QCoro::Task<void> load();
    QCoro::Task<void> toggleComplete();
    QCoro::Task<void> snooze(std::chrono::minutes duration);
    QCoro::Task<void> confirmDelete();
    QCoro::Task<void> openEditor();
    void toggleSnooze();
    void openLinkedRecord();

    // What the page shows (null when absent).
    AppText* headerTitle() const { return headerTitle_; }
    AppButton* completeButton() const { return complete_; }
    QWidget* linkTile() const { return linkTile_; }
    AppText* linkTitle() const { return linkTitle_; }
    QWidget* notesSection() const { return notes_; }
    QWidget* datesSection() const { return dates_; }
    TodoDetailRow* dueRow() const { return dueRow_; }
    AppText* statusValue() const { return statusValue_; }
    QWidget* layoutBlock() const { return layout_; }
    DueInChips* snoozeChips() const { return snoozeChips_; }
    AppText* notFoundText() const { return notFound_; }
    DetailRecordGuard* recordGuard() const { return guard_; }
    // Whether the dates section stands full width below the two columns.
    bool datesBelow() const { return datesBelow_; }
    bool notesBelow() const { return notesBelow_; }

private:
    void setTodo(const std::optional<Todo>& todo);
    void showPage();
    void rebuild();
    QWidget* buildHeader();
    QWidget* buildLinkSection();
    QWidget* buildNotesSection();
    QWidget* buildPrioritySection();
    QWidget* buildDatesSection();
    void refreshLinkedRecord();
    QCoro::Task<void> resolveLink(QString key, QString table, QString id);
    QDate today() const;

    QString todoId_;
    TodoDetailDeps deps_;
    std::optional<Todo> todo_;
    bool loading_ = true;
    bool busy_ = false;
    bool closed_ = false;
    bool snoozeOpen_ = false;
    std::optional<LinkedRecordSummary> linkedSummary_;
    std::optional<QString> linkKey_;
    std::optional<QString> linkedTable_;
    std::unique_ptr<TableWatch> linkedTableWatch_;

    DetailRecordGuard* guard_;
    // The record's watches and first reads, run once when the screen opens.
    void startWatchers();
    std::unique_ptr<DetailRecordWatch<Todo>> watch_;
    QStackedLayout* stack_;
    QWidget* spinnerPage_;
    QWidget* notFoundPage_;
    AppText* notFound_ = nullptr;
    QWidget* contentPage_ = nullptr;
    QVBoxLayout* contentLayout_ = nullptr;
    QPointer<QWidget> content_;
    AppText* headerTitle_ = nullptr;
    AppButton* complete_ = nullptr;
    QWidget* linkTile_ = nullptr;
    AppText* linkTitle_ = nullptr;
    QWidget* notes_ = nullptr;
    QWidget* dates_ = nullptr;
    TodoDetailRow* dueRow_ = nullptr;
    AppText* statusValue_ = nullptr;
    QWidget* layout_ = nullptr;
    DueInChips* snoozeChips_ = nullptr;
    CollapsibleSection* snoozeSection_ = nullptr;
    bool datesBelow_ = false;
    bool notesBelow_ = false;
};

}  // namespace qw
