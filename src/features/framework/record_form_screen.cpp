/*
 * Drives a record form from opening to close: start wires the module's callbacks into a lifecycle
 * and a RecordForm, the loader and runSave report through setBusy, and closeWith captures the
 * memory before the page goes. The stacked layout holds the spinner at index 0 and the fields at
 * index 1, and showBody picks between them from busy_, built_ and the edit mode. Coroutines here
 * hold a QPointer to the form and test it after each wait, because the form can be destroyed while
 * they are suspended.
 */
#include "features/framework/record_form_screen.h"
#include "features/framework/detail_status_pages.h"

#include "core/errors.h"
#include "core/translations.h"
#include "ui/app_button.h"
#include "ui/attachment_picking.h"
#include "ui/display/display_kit.h"
#include "ui/form_text_field.h"
#include "ui/photos/photo_compressor.h"
#include "ui/screen_lifecycle.h"
#include "ui/style/display_metrics.h"
#include "ui/style/metrics.h"
#include "ui/toast.h"

#include <QStackedLayout>

namespace qw {

// Set by the program once its window's router is up, long after start.
static RecordOwnerPicker ownerPicker;

void setRecordOwnerPicker(RecordOwnerPicker picker) { ownerPicker = std::move(picker); }
// Returns a copy, so a picker set later does not reach callers that kept an earlier one. The copy
// is empty until one is set, and calling an empty std::function throws.
RecordOwnerPicker recordOwnerPicker() { return ownerPicker; }

RecordFormState::RecordFormState(const QString& objectName, std::optional<QString> recordId, AppRouter* router,
                                 std::function<void(std::optional<QVariantMap>)> close, QWidget* parent)
    : QWidget(parent), recordId_(std::move(recordId)), router_(router), close_(std::move(close)) {
    setObjectName(objectName);
    loader_ = new RecordFormLoader(this);
    stack_ = new QStackedLayout(this);
    spinner_ = addFormWaitingPage(stack_);
    // A load that ends during a save must not end the busy state, so saving_ is included; runSave
    // does the reverse by checking the loader when it finishes.
    connect(loader_, &RecordFormLoader::loadingChanged, this, [this](bool on) { setBusy(on || saving_); });
}

// Must be called from the derived constructor or later, not from the base constructor, since the
// opening of an edited record calls the pure virtual armGuard.
void RecordFormState::start(Opening opening, QuickFormMemory* memory) {
    ScreenLifecycle::Steps life;
    // recordForm_ is still null when this step is stored; it is assigned below, before
    // lifecycle_->open(). Building comes first so that prefill and subscribe find the fields in
    // place.
    life.open = [this, build = std::move(opening.build)] {
        if (build) build();
        recordForm_->open();
    };
    lifecycle_ = ScreenLifecycle::attach(this, std::move(life));
    RecordForm::Steps steps;
    // The page is fixed now, as the capture is evaluated here: the parent widget if there is one,
    // else the form itself. A later reparenting does not change it.
    steps.armGuard = [this, page = parentWidget() ? parentWidget() : this] { armGuard(page); };
    steps.load = [this, load = std::move(opening.load), tag = opening.loadTag] {
        // The spinner is selected before the load is put off to after the first frame, so that
        // frame already shows it.
        stack_->setCurrentIndex(0);
        lifecycle_->afterFirstFrame([this, load, tag] { detach(load(), this, tag); });
    };
    steps.prefill = std::move(opening.prefill);
    steps.subscribe = std::move(opening.subscribe);
    steps.startTour = std::move(opening.startTour);
    steps.capture = std::move(opening.capture);
    steps.captureFailureLog = opening.captureFailureLog;
    recordForm_ = new RecordForm(this, *lifecycle_, recordId_, memory, std::move(steps));
    recordForm_->followPop(router_);
    lifecycle_->open();
}

bool RecordFormState::isEdit() const { return recordForm_->isEditMode(); }
bool RecordFormState::closed() const { return lifecycle_->isClosed(); }

void RecordFormState::captureFormMemory() { recordForm_->captureFormMemory(); }

void RecordFormState::showBody() {
    // Until the module sets built_, the current page stays as it is; with fields built by the
    // load, switching earlier would have no body to show.
    if (!built_) return;
    // An edit shows the spinner while its record loads or it saves.
    stack_->setCurrentIndex(isEdit() && busy_ ? 0 : 1);
}

void RecordFormState::setBusy(bool on) {
    // Repeated values stop here, so busyChanged fires only on real changes. busy_ is updated
    // before followBusy, which lets an override read the new state through busy().
    if (busy_ == on) return;
    busy_ = on;
    followBusy();
    if (saveButton_) saveButton_->setLoading(on);
    showBody();
    emit busyChanged(on);
}

void RecordFormState::closeWith(std::optional<QVariantMap> result) {
    // The inputs are read while they still exist, as closing may tear the form down. The pop that
    // follows finds captured_ set and copies nothing again.
    captureFormMemory();
    if (close_) close_(std::move(result));
}

std::function<void()> RecordFormState::leaveOnTourEnd() {
    // The callback may outlive the form, hence the QPointer. It closes with no result and leaves
    // the memory capture to the pop or the lifecycle's release.
    QPointer<RecordFormState> self(this);
    return [self] {
        if (self && !self->closed() && self->close_) self->close_(std::nullopt);
    };
}

EditFormHooks RecordFormState::guardHooks() {
    EditFormHooks hooks;
    // Evaluated each time the guard asks, straight from the loader and saving_, so it does not
    // depend on when setBusy last ran.
    hooks.busy = [this] { return loader_->isLoading() || saving_; };
    return hooks;
}

void RecordFormState::putTexts(Json& memory, const MemoryTexts& texts) {
    for (const auto& [key, field] : texts) memory[key] = field->text().toStdString();
}

void RecordFormState::takeTexts(const QuickFormMemory& memory, const MemoryTexts& texts) {
    for (const auto& [key, field] : texts) field->setText(memory.textOf(QString::fromLatin1(key)));
}

Json RecordFormState::textListValue(const QStringList& texts) {
    std::vector<std::string> out;
    out.reserve(texts.size());
    for (const QString& t : texts) out.push_back(t.toStdString());
    return Json(std::move(out));
}

void RecordFormState::putOwnerAndFiles(Json& memory, const std::optional<QString>& ownerId,
                                       const std::optional<QString>& ownerName) const {
    // All five keys are written even without a value, so an owner or file list from an earlier
    // capture cannot linger in the memory. A missing owner becomes a default Json value.
    memory["client_id"] = ownerId ? Json(ownerId->toStdString()) : Json();
    memory["client_name"] = ownerName ? Json(ownerName->toStdString()) : Json();
    memory["existing_image_urls"] = textListValue(files_.photoUrls);
    memory["new_images_bytes"] = QuickFormMemory::bytesListValue(files_.newPhotos);
    memory["existing_pdf_urls"] = textListValue(files_.fileUrls);
}

void RecordFormState::takeOwnerAndFiles(const QuickFormMemory& memory, std::optional<QString>& ownerId,
                                        std::optional<QString>& ownerName) {
    // Id and name are taken as a pair: without a remembered id both arguments keep their values,
    // even if a name is stored.
    if (!memory.textOf(QStringLiteral("client_id")).isEmpty()) {
        ownerId = memory.textOf(QStringLiteral("client_id"));
        ownerName = memory.textOf(QStringLiteral("client_name"));
    }
    // A list that cannot be read from the memory leaves the form's current one in place; one that
    // can replaces it whole, without merging.
    if (auto l = memory.readTextList(QStringLiteral("existing_image_urls"))) files_.photoUrls = *l;
    if (auto l = memory.readTextList(QStringLiteral("existing_pdf_urls"))) files_.fileUrls = *l;
    if (auto l = memory.readBytesList(QStringLiteral("new_images_bytes"))) files_.newPhotos = *l;
}

QCoro::Task<std::optional<RecordFormState::PickedPhotos>> RecordFormState::pickPhotos(qint64 maxBytes) {
    QPointer<RecordFormState> self(this);
    try {
        QCoro::Task<QList<PickedFile>> pick = pickGalleryImages();
        const QList<PickedFile> picked = co_await std::move(pick);
        if (picked.isEmpty() || !self || self->closed()) co_return std::nullopt;
        QList<QByteArray> kept;
        int tooLarge = 0;
        for (const PickedFile& f : picked) {
            // A photo of exactly maxBytes is still accepted. If every photo is too large, the
            // result is still set, carrying the refused count, so the caller can tell this from a
            // cancelled pick.
            if (f.size > maxBytes)
                ++tooLarge;
            else
                kept << f.bytes;
        }
        QCoro::Task<PhotoCompression> compress = PhotoCompressor::compressWithProgress(this, kept);
        const PhotoCompression done = co_await std::move(compress);
        if (!self || self->closed()) co_return std::nullopt;
        // Both kinds of refusal are summed: of five photos, one over the limit and one skipped by
        // the compressor give refused 2.
        co_return PickedPhotos{done.images, tooLarge + done.skipped};
    } catch (...) {
        if (self && !self->closed()) showPickError(self, std::current_exception());
    }
    co_return std::nullopt;
}

RecordFormState::SaveRun RecordFormState::recordSave(std::function<QCoro::Task<std::optional<QVariantMap>>()> run,
                                                     bool update, const QString& keys, QString failureLog,
                                                     QString where, QString tracePrefix) {
    SaveRun save;
    save.run = std::move(run);
    save.successKey = keys + (update ? QStringLiteral(".update_success") : QStringLiteral(".add_success"));
    save.failureLog = std::move(failureLog);
    save.where = std::move(where);
    save.tracePrefix = std::move(tracePrefix);
    return save;
}

QCoro::Task<void> RecordFormState::runSave(SaveRun save) {
    // save is a by-value parameter and lives in the coroutine frame, so its callback and log texts
    // last through the wait even if the form does not.
    QPointer<RecordFormState> self(this);
    saving_ = true;
    setBusy(true);
    std::optional<QVariantMap> result;
    bool close = false;
    try {
        QCoro::Task<std::optional<QVariantMap>> run = save.run();
        result = co_await std::move(run);
        // A result without a value still counts as success; only an exception makes the save fail.
        // The close flag then stays false and the form remains open with its input.
        if (self) {
            showSuccessToast(self, translate(save.successKey));
            close = true;
        }
    } catch (...) {
        // Called outside the check on self, so a failed save is logged even when the form is
        // already gone; only the toast needs the form.
        const QString key =
            recordSaveFailureKey(std::current_exception(), save.failureLog, save.where, save.tracePrefix);
        if (self) showErrorToast(self, translate(key));
    }
    if (!self) co_return;
    // Cleared before setBusy, and busy stays on if a load is still running. Closing comes last
    // because close_ may destroy the form, after which no member may be touched.
    saving_ = false;
    setBusy(loader_->isLoading());
    if (close) closeWith(result);
}

QCoro::Task<std::optional<QVariantMap>> pushRecordFormPage(AppRouter& router,
                                                           std::function<QWidget*(AppRouter&)> page) {
    QCoro::Task<std::optional<QVariant>> pushed = router.pushRoute(appPageRoute(std::move(page)));
    const std::optional<QVariant> value = co_await std::move(pushed);
    // A page closed without a value and one closed with something that is no map both give none.
    if (!value || !value->canConvert<QVariantMap>()) co_return std::nullopt;
    co_return value->toMap();
}

}  // namespace qw
