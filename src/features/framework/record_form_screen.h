#pragma once
// The frame every record add and edit form shares: the spinner page while an edited record loads
// or saves, the loader, the lifecycle and RecordForm steps, the edited record's guard, the memory
// capture, the new and stored files, the photo pick and the save run. The module's form builds
// its fields, gives its input and memory snapshot, fills itself from the record and saves.
#include "core/async.h"
#include "core/quick_form_memory.h"
#include "features/framework/deleted_record_guard.h"
#include "features/framework/record_form.h"
#include "features/framework/record_form_loading.h"
#include "ui/app_router.h"
#include "ui/display/app_scaffold.h"

#include <QCoroTask>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <optional>

class QScrollArea;
class QStackedLayout;

namespace qw {

class AppButton;
class FormTextField;
class SpinnerView;
class TimerSource;

// The client pick a record form uses for its owner when its deps give none: the picked client's
// {"id", "name"}, or none. Unset until the program sets it (its client selection screen).
using RecordOwnerPicker = std::function<QCoro::Task<std::optional<QVariantMap>>(QWidget* form)>;
void setRecordOwnerPicker(RecordOwnerPicker picker);
RecordOwnerPicker recordOwnerPicker();

class RecordFormState : public QWidget {
    Q_OBJECT
public:
    bool isEdit() const;
    bool busy() const { return busy_; }
    const FormAttachments& attachments() const { return files_; }
    // Watches an edited record while the form is open (none for a new one or without a router).
    EditFormRecordGuard* recordGuard() const { return guard_; }
    AppButton* saveButton() const { return saveButton_; }
    // Once for a new record, when its page is popped, it closes after a save or it is torn
    // down, whichever comes first: the snapshot into the quick form's memory.
    void captureFormMemory();

signals:
    void busyChanged(bool busy);

protected:
    // `close` closes the form's page with its result.
    RecordFormState(const QString& objectName, std::optional<QString> recordId, AppRouter* router,
                    std::function<void(std::optional<QVariantMap>)> close, QWidget* parent);

    struct Opening {
        // Builds the fields when the form opens, in both modes; unset when the load builds them.
        std::function<void()> build;
        // Edit mode: reads the record after the first frame, detached under `loadTag`.
        std::function<QCoro::Task<void>()> load;
        QString loadTag;
        std::function<void()> prefill;
        std::function<void()> subscribe;
        std::function<void()> startTour;
        // Copies the form's values into the quick form's memory.
        std::function<void(QuickFormMemory&)> capture;
        QString captureFailureLog = QStringLiteral("Form memory capture failed: ");
    };
    // Ends the module's constructor: attaches the lifecycle and opens the form.
    void start(Opening opening, QuickFormMemory* memory);
    virtual void armGuard(QWidget* page) = 0;
    // Called when the busy state changes, before the save button and the page follow it.
    virtual void followBusy() {}

    bool closed() const;
    void setBusy(bool on);
    void showBody();
    void closeWith(std::optional<QVariantMap> result);
    // Closes the form when its tour asks to leave.
    std::function<void()> leaveOnTourEnd();

    // The guard's hooks with the busy test filled in.
    EditFormHooks guardHooks();
    // `watch` goes to EditFormRecordGuard::watchEditedRecord.
    template <class T, class... Watch>
    void watchEditedRecord(QWidget* page, EditFormHooks hooks, TimerSource* timers, Watch&&... watch) {
        guard_ = new EditFormRecordGuard(this, pageRoute(page, router_), std::move(hooks), timers);
        guard_->watchEditedRecord<T>(std::forward<Watch>(watch)...);
        recordForm_->attachGuard(guard_);
    }

    // Loads the edited record through the loader and fills the form from it.
    template <class T>
    QCoro::Task<void> loadRecord(std::function<QCoro::Task<std::optional<T>>()> read,
                                 std::function<Json(const T&)> toJson, std::function<void(const T&)> fill,
                                 QString errorLog, QString where) {
        if (!recordId_) co_return;
        const LifeGuard alive(this);
        QCoro::Task<void> load = loader_->load<T>(std::move(read), std::move(toJson), std::move(fill),
                                                  std::move(errorLog), std::move(where));
        co_await std::move(load);
        if (!alive) co_return;
        showBody();
    }

    // Text fields under their memory keys, in the memory's order.
    using MemoryTexts = QList<std::pair<const char*, FormTextField*>>;
    static void putTexts(Json& memory, const MemoryTexts& texts);
    static Json textListValue(const QStringList& texts);
    static void takeTexts(const QuickFormMemory& memory, const MemoryTexts& texts);
    // The owner ("client_id", "client_name"), then the stored photos, the new photos and the
    // stored files; new files are the module's.
    void putOwnerAndFiles(Json& memory, const std::optional<QString>& ownerId,
                          const std::optional<QString>& ownerName) const;
    // A remembered owner replaces the given one; remembered files replace the form's.
    void takeOwnerAndFiles(const QuickFormMemory& memory, std::optional<QString>& ownerId,
                           std::optional<QString>& ownerName);

    struct PickedPhotos {
        QList<QByteArray> images;
        // Too large to take or not compressible.
        int refused = 0;
    };
    // Gallery photos up to maxBytes each, compressed; none when nothing was picked, the form
    // closed meanwhile or the pick failed (its error shown).
    QCoro::Task<std::optional<PickedPhotos>> pickPhotos(qint64 maxBytes);

    struct SaveRun {
        std::function<QCoro::Task<std::optional<QVariantMap>>()> run;
        QString successKey;
        QString failureLog;
        QString where;
        QString tracePrefix;
    };
    // A save whose success text is "<keys>.update_success" for a stored record, else
    // "<keys>.add_success".
    static SaveRun recordSave(std::function<QCoro::Task<std::optional<QVariantMap>>()> run, bool update,
                              const QString& keys, QString failureLog, QString where, QString tracePrefix = {});
    // Saves with the form busy; closes with the result when the save succeeded.
    QCoro::Task<void> runSave(SaveRun save);

    std::optional<QString> recordId_;
    QPointer<AppRouter> router_;
    std::function<void(std::optional<QVariantMap>)> close_;
    bool saving_ = false;
    bool built_ = false;
    FormAttachments files_;
    ScreenLifecycle* lifecycle_ = nullptr;
    RecordForm* recordForm_ = nullptr;
    RecordFormLoader* loader_;
    EditFormRecordGuard* guard_ = nullptr;
    QStackedLayout* stack_;
    SpinnerView* spinner_;
    QScrollArea* scroll_ = nullptr;
    AppButton* saveButton_ = nullptr;

private:
    bool busy_ = false;
};

// Pushes a form's page on the router; completes with the map the form closed with, or none.
QCoro::Task<std::optional<QVariantMap>> pushRecordFormPage(AppRouter& router, std::function<QWidget*(AppRouter&)> page);

// A form's page: the title, the header actions ending with the save action, and the form.
template <class State> class RecordFormScreen : public AppScaffold {
public:
    State* form() const { return form_; }
    FormSaveAction* saveAction() const { return saveAction_; }

protected:
    RecordFormScreen(const QString& title, const QString& objectName, QWidget* parent)
        : AppScaffold(title, nullptr, parent) {
        setObjectName(objectName);
    }
    // `before` stand left of the save action; a tap on it saves, detached under `tag`.
    void showForm(State* form, const QString& tag, QList<QWidget*> before = {}) {
        form_ = form;
        saveAction_ = new FormSaveAction([this, tag] { detach(form_->save(), form_, tag); });
        before << saveAction_;
        setActions(before);
        QObject::connect(form_, &State::busyChanged, saveAction_, &FormSaveAction::setSaving);
        auto* box = new QVBoxLayout(body());
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(form_);
    }

private:
    State* form_ = nullptr;
    FormSaveAction* saveAction_ = nullptr;
};

}  // namespace qw
