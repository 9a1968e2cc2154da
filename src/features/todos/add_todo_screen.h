#pragma once
// The one form of a task, new or edited: quick-task templates, the title and notes, the
// priority tiles, the due date (due-in chips for a new task, a date and a time tile), and an
// optional link to a record of another module, picked with the search overlay laid out in the form. It checks the title and, for a new
// task, a due moment in the past; saves through the todo repository; and closes. An edited task
// deleted on another device may be kept as a new one.
#include "features/framework/record_form_loading.h"
#include "features/onboarding/tour_runner.h"
#include "features/records/spark_target.h"
#include "features/todos/linked_record.h"
#include "features/todos/todo_form_args.h"
#include "features/todos/todo_form_logic.h"
#include "features/todos/todo_link_picker.h"
#include "features/todos/todo_repo.h"
#include "ui/display/app_scaffold.h"

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QTime>
#include <chrono>
#include <functional>
#include <optional>

class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace qw {

class AppButton;
class AppRouter;
class AppText;
class CollapsibleSection;
class EditFormRecordGuard;
class FormSaveAction;
class FormTextField;
class IconButtonBox;
class IconView;
class InfoTile;
class TimerSource;
class OptionChip;
class RecordForm;
class ScreenLifecycle;

// The six due-in chips in a wrapping row; the chip of `selected` is highlighted.
class DueInChips : public QWidget {
    Q_OBJECT
public:
    DueInChips(std::function<void(std::chrono::minutes)> onSelect, std::optional<std::chrono::minutes> selected = {},
               QWidget* parent = nullptr);
    void setSelected(std::optional<std::chrono::minutes> selected);
    const QList<OptionChip*>& chips() const { return chips_; }

private:
    std::function<void(std::chrono::minutes)> onSelect_;
    QList<OptionChip*> chips_;
};

struct TodoFormDeps {
    TodoRepo repo = TodoRepo::instance();
    std::function<void()> close;   // pops the form's page when unset and a router is given
    std::function<Instant()> now;  // the app clock when unset
    std::function<QCoro::Task<std::optional<QDateTime>>(QWidget*, QDateTime first, QDateTime initial, QDateTime last)>
        pickDate;
    std::function<QCoro::Task<std::optional<QTime>>(QWidget*, QTime initial)> pickTime;
    // A record's summary; the look-up of the record readers when unset.
    std::function<QCoro::Task<std::optional<LinkedRecordSummary>>(QString table, QString id)> resolve;
    // The inline record picker; the search overlay's (todoLinkPickerFactory) when unset.
    TodoLinkPickerFactory linkPicker;
    TimerSource* timers = nullptr;  // the inline search box's debounce; the real timers when unset
    // The search dialog opened with a query, completing with the picked record; the search
    // overlay's picker over the window (todoLinkDialog) when unset.
    std::function<QCoro::Task<std::optional<SparkTarget>>(QWidget* form, QString query)> openSpark;
    ScreenTourDeps tour;
};

QList<TourStepRow> todoAddTourRows();

class AddTodoScreen : public AppScaffold {
    Q_OBJECT
public:
    AddTodoScreen(TodoFormArgs args, TodoFormDeps deps, AppRouter* router = nullptr, QWidget* parent = nullptr);
    ~AddTodoScreen() override;

    // Pushes the form on the router and completes when it closes.
    static QCoro::Task<void> open(AppRouter& router, TodoFormArgs args);

    bool isEditing() const;
    bool loading() const { return loading_; }
    qint64 priority() const { return priority_; }
    std::optional<QDate> dueDate() const { return dueDate_; }
    std::optional<QTime> dueTime() const { return dueTime_; }
    std::optional<std::chrono::minutes> dueInChoice() const { return dueInChoice_; }
    std::optional<QString> templateKey() const { return templateKey_; }
    std::optional<QString> linkedType() const { return linkedType_; }
    std::optional<QString> linkedId() const { return linkedId_; }
    std::optional<QString> linkedName() const { return linkedName_; }
    const std::optional<LinkedRecordSummary>& linkedRecord() const { return linkedRecord_; }
    bool pickerOpen() const { return pickerOpen_; }
    bool titleInvalid() const { return titleInvalid_; }

    FormTextField* titleField() const { return title_; }
    FormTextField* notesField() const { return notes_; }
    const QList<OptionChip*>& templateChips() const { return templateChips_; }
    const QList<QWidget*>& priorityTiles() const { return priorityTiles_; }
    DueInChips* dueInChips() const { return dueIn_; }
    InfoTile* dateTile() const { return dateTile_; }
    InfoTile* timeTile() const { return timeTile_; }
    QWidget* linkTile() const { return linkTile_; }
    TodoLinkPicker* linkPicker() const { return picker_; }
    AppButton* saveButton() const { return saveButton_; }
    FormSaveAction* saveAction() const { return saveAction_; }
    QScrollArea* scroll() const { return scroll_; }
    EditFormRecordGuard* recordGuard() const { return guard_; }

    void selectPriority(qint64 value);
    void applyTemplate(const QString& key);
    void chooseDueIn(std::chrono::minutes duration);
    QCoro::Task<void> pickDate();
    QCoro::Task<void> pickTime();
    void clearDate();
    void clearTime();
    void togglePicker();
    void clearLink();
    // Applies a picked record as the task's link; a kind without a table changes nothing.
    void presetLinkType(const SparkTarget& target);
    // Closes the inline picker and goes on in the search dialog with the query; a record picked
    // there becomes the link while the form is open.
    QCoro::Task<void> openSparkForLink(QString query);
    QCoro::Task<void> save();
    // The deleted-elsewhere guard kept the input: the form now adds a new task.
    int switchToAddMode();

private:
    void buildForm();
    void rebuildForm();
    void fill(const Todo& todo);
    QCoro::Task<void> load();
    QCoro::Task<void> resolveLink();
    void refreshPriority();
    void refreshDue();
    void refreshLinkTile();
    void refreshTemplates();
    void onTitleChanged(const QString& text);
    void setLoading(bool on);
    void showBody();
    void armGuard();
    void closeForm();
    void maybeStartTour();
    Instant now() const;

    TodoFormArgs args_;
    TodoFormDeps deps_;
    QPointer<AppRouter> router_;
    bool loading_ = false;
    bool saving_ = false;
    bool titleInvalid_ = false;
    bool built_ = false;
    bool isCompleted_ = false;
    // Whether the user changed the date or time of an edited task (else its due date stays).
    bool dueTouched_ = false;
    qint64 priority_ = 3;
    std::optional<QDate> dueDate_;
    std::optional<QTime> dueTime_;
    std::optional<std::chrono::minutes> dueInChoice_;
    std::optional<QString> templateKey_;
    std::optional<QString> linkedType_;
    std::optional<QString> linkedId_;
    std::optional<QString> linkedName_;
    std::optional<LinkedRecordSummary> linkedRecord_;
    bool linkLoading_ = false;
    int linkRequest_ = 0;
    bool pickerOpen_ = false;
    std::optional<Todo> loaded_;

    ScreenLifecycle* lifecycle_;
    RecordForm* recordForm_;
    RecordFormLoader* loader_;
    ScreenTour tour_;
    EditFormRecordGuard* guard_ = nullptr;
    FormSaveAction* saveAction_;
    QStackedLayout* stack_;
    QScrollArea* scroll_ = nullptr;
    QWidget* formPage_ = nullptr;
    QWidget* header_ = nullptr;
    IconView* headerIcon_ = nullptr;
    FormTextField* title_ = nullptr;
    FormTextField* notes_ = nullptr;
    QList<OptionChip*> templateChips_;
    QList<QWidget*> priorityTiles_;
    DueInChips* dueIn_ = nullptr;
    InfoTile* dateTile_ = nullptr;
    IconButtonBox* dateClear_ = nullptr;
    InfoTile* timeTile_ = nullptr;
    IconButtonBox* timeClear_ = nullptr;
    QWidget* timeRow_ = nullptr;
    QWidget* linkTile_ = nullptr;
    QVBoxLayout* linkTileHost_ = nullptr;
    TodoLinkPicker* picker_ = nullptr;
    CollapsibleSection* pickerSection_ = nullptr;
    AppButton* saveButton_ = nullptr;
};

// The tasks list's add action: the new-task form on top of the current screen, done when it closes.
QCoro::Task<void> openNewTodoForm(AppRouter& router);

}  // namespace qw
