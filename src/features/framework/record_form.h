#pragma once
// The opening and closing of a record form (one screen for adding and editing): the mode is
// decided first, an edited record's guard is armed before its loader starts, a new record is
// prefilled instead, then the settings lists and field listeners, and the tour check after the
// first frame. A new record's input goes back into the form memory it was given once, when
// the form is popped or closed, whichever comes first; an edited record never writes it.
//
// A form screen uses it so: create a ScreenLifecycle whose open step calls RecordForm::open,
// then the RecordForm with the steps below, followPop(router) and, in edit mode,
// attachGuard(guard); open the lifecycle in the constructor and release it in the destructor
// (or earlier when the form leaves), so the capture reads the inputs before they go. Deferred
// work (the loader, a settings answer) goes through lifecycle.afterFirstFrame / whileOpen /
// openCheck, so nothing of it touches a closed form.
#include "core/quick_form_memory.h"
#include "ui/screen_lifecycle.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

class QWidget;

namespace qw {

class AppRouter;
class EditFormRecordGuard;

class RecordForm : public QObject {
    Q_OBJECT
public:
    struct Steps {
        std::function<void()> armGuard;   // edit mode: record watch and guard
        std::function<void()> load;       // edit mode: the loader
        std::function<void()> prefill;    // add mode: the memory or the defaults
        std::function<void()> subscribe;  // settings lists and field listeners, both modes
        // After the first frame; unset when the loader starts the tour itself.
        std::function<void()> startTour;
        // Copies the form's values into the memory (a new record only); a failure is logged
        // after captureFailureLog.
        std::function<void(QuickFormMemory&)> capture;
        QString captureFailureLog = QStringLiteral("Form memory capture failed: ");
    };

    // `recordId` set: edit mode. `memory` is the quick-add flow's (may be null); that flow keeps
    // it while the form is open.
    RecordForm(QWidget* form, ScreenLifecycle& lifecycle, std::optional<QString> recordId, QuickFormMemory* memory,
               Steps steps);

    bool isEditMode() const { return editMode_; }
    std::optional<QString> recordId() const { return recordId_; }
    QuickFormMemory* memory() const { return memory_; }

    // Runs the opening steps once, in order (the lifecycle's open step calls it).
    void open();
    // The form's page (the form or the page that holds it): leaving it captures the memory,
    // before the opener hears of the pop.
    void followPop(AppRouter* router);
    // The record guard releases after the form's own resources.
    void attachGuard(EditFormRecordGuard* guard);
    // The re-creation of a deleted record: the form now holds a new record.
    void switchToNewRecord();
    // Once per form, new records only; the lifecycle's release and a pop both call it.
    void captureFormMemory();
    bool captured() const { return captured_; }

private:
    QPointer<QWidget> form_;
    ScreenLifecycle& lifecycle_;
    std::optional<QString> recordId_;
    bool editMode_ = false;
    QuickFormMemory* memory_;
    Steps steps_;
    bool opened_ = false;
    bool captured_ = false;
};

// A record save that failed: logs "<logText><error>" and the line "<tracePrefix>Stack trace: <where>",
// and gives the message key the user sees: "sync.stuck_file_title" when a file could not be
// uploaded, "common.error" for anything else.
QString recordSaveFailureKey(const std::exception_ptr& failure, const QString& logText, const QString& where,
                             const QString& tracePrefix = {});

}  // namespace qw
