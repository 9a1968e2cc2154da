/*
 * Runs a form's opening steps through optional callbacks and hands a new record's input back to
 * the quick-add memory. Construction hooks the capture to the lifecycle's release and followPop
 * adds the page's pop as a second trigger, while opened_ and captured_ turn repeat calls into
 * no-ops. Opening and capture both branch on editMode_, which switchToNewRecord can flip while the
 * form is open.
 */
#include "features/framework/record_form.h"

#include "core/errors.h"
#include "core/log.h"
#include "features/framework/deleted_record_guard.h"
#include "ui/app_router.h"

#include <QWidget>
#include <exception>

namespace qw {

// editMode_ tests the member recordId_, not the moved-from parameter, so recordId_ must stay
// declared above editMode_ in the class.
RecordForm::RecordForm(QWidget* form, ScreenLifecycle& lifecycle, std::optional<QString> recordId,
                       QuickFormMemory* memory, Steps steps)
    : QObject(&lifecycle),
      form_(form),
      lifecycle_(lifecycle),
      recordId_(std::move(recordId)),
      editMode_(recordId_.has_value()),
      memory_(memory),
      steps_(std::move(steps)) {
    lifecycle_.captureOnRelease([this] { captureFormMemory(); });
}

void RecordForm::open() {
    if (opened_) return;
    opened_ = true;
    if (editMode_) {
        if (steps_.armGuard) steps_.armGuard();
        if (steps_.load) steps_.load();
    } else if (steps_.prefill) {
        steps_.prefill();
    }
    if (steps_.subscribe) steps_.subscribe();
    if (steps_.startTour) lifecycle_.afterFirstFrame(steps_.startTour);
}

void RecordForm::followPop(AppRouter* router) {
    if (!router) return;
    lifecycle_.track(connect(router, &AppRouter::pagePopped, this, [this](QWidget* page) {
        // The popped page may be the form itself or a page wrapping it; pops of other pages are
        // ignored.
        if (page && form_ && (page == form_ || page->isAncestorOf(form_))) captureFormMemory();
    }));
}

void RecordForm::attachGuard(EditFormRecordGuard* guard) {
    QPointer<EditFormRecordGuard> held(guard);
    lifecycle_.mixinOnRelease([held] {
        if (held) held->release();
    });
}

// A later pop or release now captures the input: while editing, captureFormMemory returns before
// it sets captured_.
void RecordForm::switchToNewRecord() {
    editMode_ = false;
    recordId_.reset();
}

void RecordForm::captureFormMemory() {
    if (editMode_ || captured_) return;
    // Set before the copy is tried, so a capture that throws is not retried; captured() also turns
    // true when there is no memory to fill.
    captured_ = true;
    if (!memory_ || !steps_.capture) return;
    try {
        steps_.capture(*memory_);
    } catch (const std::exception& e) {
        debugLog(steps_.captureFailureLog + QString::fromUtf8(e.what()));
    }
}

QString recordSaveFailureKey(const std::exception_ptr& failure, const QString& logText, const QString& where,
                             const QString& tracePrefix) {
    debugLog(logText + errorText(failure));
    debugLog(tracePrefix + QStringLiteral("Stack trace: ") + where);
    try {
        // Rethrowing lets the catch clauses sort the failure by type; a null pointer skips this
        // and ends in "common.error".
        if (failure) std::rethrow_exception(failure);
    } catch (const DosyaYuklenemediException&) {
        return QStringLiteral("sync.stuck_file_title");
    } catch (...) {}
    return QStringLiteral("common.error");
}

}  // namespace qw
