/*
 * Saves the job form: save() runs the checks, fieldMap() turns the fields and pricing state into
 * one JSON row, and that row is then updated or inserted. Both paths upload new files through
 * uploadNewFiles() first, so the row is written with its final file lists. An edit changes the
 * status as a separate step after the fields; a new job ends in finishNewJob(), which links queued
 * files and returns the values the form closes with. These are coroutines on a widget that may be
 * destroyed while they wait, so members are touched after an await only once the form is known to
 * exist.
 */
#include "features/jobs/add_job_screen.h"
#include "features/jobs/add_job_screen_parts.h"

#include "core/json_values.h"
#include "features/attachments/dropped_files.h"
#include "features/framework/record_form.h"
#include "features/framework/record_form_loading.h"
#include "features/inventory/inventory_repo.h"
#include "features/jobs/job_form_save.h"
#include "features/properties/property_repo.h"
#include "features/records/job_row.h"
#include "ui/form_text_field.h"
#include "ui/sheets/page_bodies.h"

namespace qw {

using add_job::itemNumber;
using add_job::textOrNone;
using add_job::tx;

namespace {

constexpr double kPaymentErrorAlignment = 0.3;

// Absent and empty text both become JSON null, so the row holds no empty strings for these
// columns. The text is not trimmed, unlike in trimmedOrNull below.
Json textOrNull(const std::optional<QString>& text) {
    return text && !text->isEmpty() ? Json(text->toStdString()) : Json(nullptr);
}

// Blank input counts as no value: "   " is saved as null and " 12B " as "12B".
Json trimmedOrNull(const QString& text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? Json(nullptr) : Json(t.toStdString());
}

}  // namespace

// ---- save ----

Json AddJobScreenState::fieldMap() const {
    // Read once here because it decides further down whether the stored tax amount may be kept.
    const bool unchanged = pricing_.pricingUnchanged();
    Json usedItems = Json::array();
    for (const Json& item : pricing_.usedItems) usedItems.push_back(usedItemForSave(item, pricing_.applyTax));
    Json m = Json::object();
    m["title"] = resolveJobTitle(chosenTitle_, quickTitles_, loadedTitle_, title_->text()).toStdString();
    m["description"] = trimmedOrNull(description_->text());
    m["status"] = status_.toStdString();
    m["price"] = pricing_.shownPrice();
    m["cost"] = pricing_.savedCost();
    m["manual_cost"] = parseAmountOrZero(pricing_.manualCostText);
    // The manual cost's own rate is written only while tax applies; with tax off, or with no rate
    // chosen, the column is cleared to null.
    m["manual_cost_tax_rate"] =
        pricing_.applyTax && pricing_.manualCostTaxRate ? Json(*pricing_.manualCostTaxRate) : Json(nullptr);
    // The date and time fields hold local wall-clock values and the row stores UTC, so 09:30
    // entered in a UTC+3 zone is saved as 06:30.
    m["scheduled_date"] =
        toUtcIso(Instant::local(date_.year(), date_.month(), date_.day(), time_.hour(), time_.minute())).toStdString();
    m["notes"] = trimmedOrNull(notes_->text());
    m["client_id"] = textOrNull(links_.clientId);
    m["client_name"] = textOrNull(links_.clientName);
    m["vehicle_id"] = textOrNull(links_.vehicleId);
    m["vehicle_info"] = textOrNull(links_.vehicleLabel);
    m["property_id"] = textOrNull(links_.propertyId);
    m["property_info"] = textOrNull(links_.propertyLabel);
    m["unit"] = trimmedOrNull(links_.unitText);
    m["used_items"] = usedItems;
    m["tax_deductible"] = pricing_.applyTax;
    m["payment_method"] = pricing_.paymentMethod.toStdString();
    // Rate and amount are null together when tax is off, so a job switched to untaxed keeps no old
    // tax figures.
    m["tax_rate"] = pricing_.applyTax ? Json(pricing_.savedTaxRate()) : Json(nullptr);
    // With untouched pricing the stored amount is written back as it was. If the row holds 18.01
    // and a new calculation would give 18.00, saving a changed note leaves 18.01 in place.
    m["tax_amount"] = pricing_.applyTax ? Json(unchanged && pricing_.storedTaxAmount ? *pricing_.storedTaxAmount
                                                                                     : pricing_.taxAmount())
                                        : Json(nullptr);
    m["tax_mode"] = pricing_.taxMode.toStdString();
    // Stamped with the current time for a job saved as DONE. This value reaches the row only on
    // insert, because the edit path in save() removes the key.
    m["completed_date"] = status_ == QLatin1String("DONE") ? Json(nowUtcIso().toStdString()) : Json(nullptr);
    // "images" and "pdfs" follow once the save has uploaded the new files.
    return m;
}

void AddJobScreenState::scrollTo(QWidget* target, double alignment) { scrollToFormError(scroll_, target, alignment); }

// The checks run in order and the first that fails ends the save with its own message. Nothing is
// uploaded or written until they have all passed, so an early return leaves both the form and the
// stored job as they were.
QCoro::Task<void> AddJobScreenState::save() {
    if (busy() || !built_) co_return;
    // Every await below can outlive the form. After each one self is tested before a member is
    // used, or the code goes on with local copies alone.
    QPointer<AddJobScreenState> self(this);
    titleFlagged_ = false;
    // A title picked from the list skips validation; the text field is validated only when
    // chosenTitle_ is empty.
    const bool titleBad = !chosenTitle_ && title_->validate().has_value();
    if (titleBad) {
        // Deferred to the next turn of the event loop, so the scroll runs after save() has
        // returned. The pointer is tested again because the form may be gone by then.
        QTimer::singleShot(0, this, [self] {
            if (self) self->scrollTo(self->titleFlagged_ ? self->title_ : nullptr, kFormErrorAlignment);
        });
        co_return;
    }
    // A copy of the repository, so writes already under way can finish after the form and its
    // deps_ are destroyed.
    JobRepo repo = deps_.repo;
    if (isEdit() && recordId_) {
        try {
            // The row is read afresh because it may have changed since the form loaded it. If it
            // no longer exists, the status and stock checks in this block are skipped.
            QCoro::Task<std::optional<Job>> read = repo.getJob(*recordId_);
            const std::optional<Job> stored = co_await std::move(read);
            if (!self) co_return;
            if (stored) {
                if (stored->status.toUpper() == QLatin1String("CANCEL")) {
                    showErrorToast(this, tx("jobs.cannot_edit_canceled"));
                    co_return;
                }
                // The gate is asked only when the user changed the status. A move that is not
                // allowed but is unlockable passes here; only one that is neither is refused.
                if (status_ != loadedStatus_.value_or(QString())) {
                    const JobGate gate = jobCaps().statusChangeGate(status_);
                    if (!gate.allowed && !gate.unlockable) {
                        showErrorToast(this, tx("jobs.invalid_transition"));
                        co_return;
                    }
                }
                // Starting a pending job is the move checked against current stock, line by line.
                // All short items are gathered first, so one message names every one of them.
                if (loadedStatus_ == QLatin1String("PENDING") && status_ == QLatin1String("ACTIVE") &&
                    !pricing_.usedItems.empty()) {
                    QStringList short_;
                    const InventoryRepo inventory = repo.inventory();
                    for (const Json& item : pricing_.usedItems) {
                        const std::optional<QString> id = textOrNone(item, "id");
                        // Lines without an id have no stock record to compare with, so they do not
                        // block the start. The same goes for ids that find no item.
                        if (!id || id->isEmpty()) continue;
                        QCoro::Task<std::optional<InventoryItem>> readItem = inventory.getItemById(*id);
                        const std::optional<InventoryItem> stock = co_await std::move(readItem);
                        if (!self) co_return;
                        if (!stock) continue;
                        const qint64 needed = qint64(itemNumber(item, "quantity"));
                        // Using exactly what is left is fine: 3 needed of 3 gives 0. With 5 needed
                        // of 3 the result is -2 and the line reads "name (5 > 3)".
                        if (stock->quantity - needed < 0)
                            short_ << textOrNone(item, "name").value_or(QString()) + QStringLiteral(" (") +
                                          QString::number(needed) + QStringLiteral(" > ") +
                                          QString::number(stock->quantity) + QStringLiteral(")");
                    }
                    if (!short_.isEmpty()) {
                        showErrorToast(this, translateArgs(QStringLiteral("jobs.insufficient_stock_warning"),
                                                           {short_.join(QStringLiteral(", "))}));
                        co_return;
                    }
                }
            }
        } catch (...) {
            // An error while reading is logged and the save goes on to the checks below; it does
            // not count as a refusal.
            debugLog(QStringLiteral("Status validation error: ") + errorText(std::current_exception()));
            debugLog(QStringLiteral("Stack trace: AddJobScreenState::save"));
        }
        if (!self) co_return;
    }
    // From here on the checks apply to new and edited jobs alike.
    if (!links_.hasClient()) {
        showErrorToast(this, tx("jobs.client_required"));
        co_return;
    }
    // One linked asset is enough, either a vehicle or a property. An id that is set but empty
    // counts as missing.
    if (!(links_.vehicleId && !links_.vehicleId->isEmpty()) && !(links_.propertyId && !links_.propertyId->isEmpty())) {
        showErrorToast(this, tx("jobs.asset_required"));
        co_return;
    }
    // This error is shown inside the pricing section, not as a toast, so the section is refreshed
    // before the form scrolls to it.
    if (pricing_.paymentMethod.isEmpty()) {
        pricing_.paymentMethodError = tx("jobs.payment_method_required");
        refreshPricing();
        QTimer::singleShot(0, this, [self] {
            // Lower than a title error, so the payment choices below the heading show too.
            if (self) self->scrollTo(self->paymentSection_, kPaymentErrorAlignment);
        });
        co_return;
    }
    // A new job has no loaded status and so counts as not started. The limits are awaited before
    // the lines are checked, and the first refusal stops the save.
    if (!isStartedStatus(loadedStatus_.value_or(QString())) && !pricing_.usedItems.empty()) {
        QCoro::Task<void> limits = loadUsedItemLimits();
        co_await std::move(limits);
        if (!self) co_return;
        if (const std::optional<JobStockRefusal> refusal = jobStockRefusal(pricing_.usedItems, !isEdit())) {
            showErrorToast(this, translateArgs(QStringLiteral("jobs.stock_warning"),
                                               {refusal->name, QString::number(refusal->limit)}));
            co_return;
        }
    }
    // A missing cost is only a warning; the save carries on.
    for (const QString& name : linesWithoutCost(pricing_.usedItems))
        showToast(this, translateArgs(QStringLiteral("jobs.cost_per_item_missing"), {name}), ToastType::warning);

    // Set after the last early return above, so none of those has to undo it. From here each path
    // runs down to the reset at the end unless the form is gone.
    saving_ = true;
    setBusy(true);
    std::optional<QVariantMap> result;
    bool close = false;
    try {
        Json map = fieldMap();
        const QString title = QString::fromStdString(map["title"].get<std::string>());
        // Price and unit errors are branches of this chain and not returns, so they too reach the
        // reset below. With close still false, the form stays open for correction.
        if (const std::optional<QString> error = jobPriceError(map["price"].get<double>())) {
            showErrorToast(this, translate(*error));
        } else if (const std::optional<QString> unitError =
                       links_.propertyId ? jobUnitError(links_.propertyUnits, links_.unitText) : std::nullopt) {
            showErrorToast(this, translate(*unitError));
        } else if (isEdit() && recordId_) {
            const QString id = *recordId_;
            QCoro::Task<std::pair<QStringList, QStringList>> uploading = uploadNewFiles(title, id, false);
            // Uploading comes before the update, so a failed upload leaves the row unchanged.
            const auto [images, pdfs] = co_await std::move(uploading);
            if (!self) co_return;
            map["images"] = jsonTextArray(images);
            map["pdfs"] = jsonTextArray(pdfs);
            // Read again because uploads can take a while. This copy is the "before" state for the
            // status comparison, the revert, the history and the dropped files.
            QCoro::Task<std::optional<Job>> read = repo.getJob(id);
            const std::optional<Job> stored = co_await std::move(read);
            if (!self) co_return;
            const QString newStatus = QString::fromStdString(map["status"].get<std::string>());
            const bool statusChanged = stored && stored->status.toUpper() != newStatus;
            // A changed status is taken out of the field update and goes through changeStatus()
            // below. With PENDING stored and ACTIVE chosen, the first write carries every other
            // field. If the row was not found, the status stays in the map.
            if (statusChanged) map.erase("status");
            // An ordinary edit must not move the completion time, which fieldMap() sets to now for
            // each DONE job.
            map.erase("completed_date");
            const std::optional<Json> baseline = loader_->baseline();
            Json update = map;
            JobUpdateOptions options;
            options.formBase = baseline;
            QCoro::Task<void> writing = repo.updateJob(id, update, options);
            // There is no self test after this await on purpose: the steps up to the file clean-up
            // use local copies only, so closing the form does not cut them short.
            co_await std::move(writing);
            if (!stored) {
                JobHistoryOptions h;
                h.details = Json{{"title", title.toStdString()}};
                QCoro::Task<void> history = repo.addHistory(id, QStringLiteral("updated"), h);
                co_await std::move(history);
            } else {
                const Json before = stored->toMap();
                if (statusChanged) {
                    // The exception is kept and handled after the block, because C++ does not
                    // allow co_await inside a catch handler and the revert has to wait for a
                    // write.
                    std::exception_ptr failure;
                    try {
                        QCoro::Task<void> changing = repo.changeStatus(id, newStatus);
                        co_await std::move(changing);
                    } catch (...) {
                        failure = std::current_exception();
                    }
                    if (failure) {
                        // The fields go back to what was stored, so no half of the edit stays;
                        // the stored files were not touched, so the job's old lists still point at them.
                        Json revert = Json::object();
                        // Covers exactly the keys that were written. A key the old row lacks is
                        // set to null, so a value added by this edit is cleared again.
                        for (auto it = map.begin(); it != map.end(); ++it)
                            revert[it.key()] = before.contains(it.key()) ? before[it.key()] : Json(nullptr);
                        // Added by hand, since the status was removed from the map before the
                        // update.
                        revert["status"] = stored->status.toStdString();
                        try {
                            JobUpdateOptions plain;
                            QCoro::Task<void> reverting = repo.updateJob(id, revert, plain);
                            co_await std::move(reverting);
                        } catch (...) {
                            // A failed revert is logged and swallowed, so that the user is told
                            // about the status failure that came first.
                            debugLog(QStringLiteral("Warning: could not revert field changes after status failure"));
                        }
                        // Jumps to the outer handler, which skips the history entries and the
                        // deletion of dropped files.
                        std::rethrow_exception(failure);
                    }
                }
                // No note means nothing worth recording changed, and no "updated" entry is added.
                if (const std::optional<QString> note = jobUpdateNote(before, map)) {
                    JobHistoryOptions h;
                    h.details = Json{{"title", title.toStdString()}};
                    h.note = *note;
                    QCoro::Task<void> history = repo.addHistory(id, QStringLiteral("updated"), h);
                    co_await std::move(history);
                }
                // The net change per kind: 5 photos now against 3 before gives "photo_added" with
                // count 2, and 2 against 3 gives "photo_removed" with count 1.
                const std::pair<const char*, qsizetype> counts[] = {{"photo", images.size() - stored->images.size()},
                                                                    {"pdf", pdfs.size() - stored->pdfs.size()}};
                for (const auto& [kind, n] : counts) {
                    if (n == 0) continue;
                    JobHistoryOptions h;
                    h.details = Json{{"count", qint64(n > 0 ? n : -n)}};
                    QCoro::Task<void> history = repo.addHistory(
                        id, QString::fromLatin1(kind) + (n > 0 ? QStringLiteral("_added") : QStringLiteral("_removed")),
                        h);
                    co_await std::move(history);
                }
                // Only now, with the status change and the history in, may the dropped
                // files go: a failed step above leaves the job pointing at them.
                QCoro::Task<void> dropping =
                    forEachDroppedUrl([repo](QString url) { return repo.deleteStoredFile(std::move(url)); },
                                      images + pdfs, stored->images + stored->pdfs);
                co_await std::move(dropping);
            }
            if (!self) co_return;
            // The uploaded files now belong to the stored lists. Clearing the pending bytes keeps
            // them from being uploaded a second time.
            storedImages_ = images;
            storedPdfs_ = pdfs;
            newImages_.clear();
            newPdfs_.clear();
            close = true;
            showSuccessToast(this, tx("jobs.update_success"));
        } else {
            // The id is made once and kept, so a retry after a failed upload or insert works with
            // the same job id.
            if (!newJobId_) newJobId_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
            const QString id = *newJobId_;
            // Set once the insert has succeeded. If finishNewJob() then fails, the next save skips
            // this block and repeats only the finishing.
            if (!insertedMap_) {
                QCoro::Task<std::pair<QStringList, QStringList>> uploading = uploadNewFiles(title, id, true);
                const auto [images, pdfs] = co_await std::move(uploading);
                if (!self) co_return;
                map["images"] = jsonTextArray(images);
                map["pdfs"] = jsonTextArray(pdfs);
                map["id"] = id.toStdString();
                Json insert = map;
                QCoro::Task<QString> inserting = repo.insertJob(insert);
                const QString newId = co_await std::move(inserting);
                if (!self) co_return;
                // The row exists (and an active job's stock is taken): a retry must not insert again.
                map["id"] = newId.toStdString();
                insertedMap_ = map;
                storedImages_ = images;
                storedPdfs_ = pdfs;
                newImages_.clear();
                newPdfs_.clear();
                refreshAttachments();
            }
            const Json inserted = *insertedMap_;
            QCoro::Task<std::optional<QVariantMap>> finishing =
                finishNewJob(QString::fromStdString(inserted["id"].get<std::string>()), inserted);
            result = co_await std::move(finishing);
            if (!self) co_return;
            close = true;
            showSuccessToast(this, tx("jobs.add_success"));
        }
    } catch (const JobHasPaymentException&) {
        // Must stand before the catch-all, which would otherwise take this case and show the
        // general save error.
        if (self) showErrorToast(this, tx("payments.locked_status"));
    } catch (...) {
        const QString key = recordSaveFailureKey(std::current_exception(), QStringLiteral("Save job error: "),
                                                 QStringLiteral("AddJobScreenState::save"));
        if (self) showErrorToast(this, translate(key));
    }
    if (!self) co_return;
    saving_ = false;
    // Busy falls back to the loader's own state, not simply to false, since a load may still be
    // running.
    setBusy(loader_->isLoading());
    if (close) closeWith(result);
}

QCoro::Task<std::pair<QStringList, QStringList>> AddJobScreenState::uploadNewFiles(QString title, QString jobId,
                                                                                   bool newJob) {
    // Everything is copied first: the form may close while the uploads run.
    const JobRepo repo = deps_.repo;
    // Starts from the files already stored, so the result is the whole list for the column, with
    // new addresses at the end.
    QStringList images = storedImages_;
    QStringList pdfs = storedPdfs_;
    const QList<QByteArray> photos = newImages_;
    const QList<QByteArray> files = newPdfs_;
    const qint64 stamp = QDateTime::currentMSecsSinceEpoch();
    const QString display = jobFileDisplayName(title, jobId);
    // A new job's queued files get their parent once its row exists (finishNewJob):
    // a drain before that would find no row to write the address into.
    const std::optional<QString> parent = newJob ? std::nullopt : std::optional<QString>(jobId);
    // Holds references to the lists above: what is appended through "into" ends up in the pair
    // returned at the end.
    struct Kind {
        const QList<QByteArray>& bytes;
        QStringList& into;
        const char* kind;
        const char* extension;
        const char* type;
        const char* column;
    };
    const Kind kinds[] = {{photos, images, "job_img", "jpg", "image/jpeg", "images"},
                          {files, pdfs, "job_pdf", "pdf", "application/pdf", "pdfs"}};
    for (const Kind& k : kinds) {
        // The count of files already listed is passed in before any are added. With 2 stored
        // photos and 3 new ones the call gets 3 and 2.
        const QStringList names = jobFileObjectNames(QString::fromLatin1(k.kind), QString::fromLatin1(k.extension),
                                                     display, int(k.bytes.size()), int(k.into.size()), stamp);
        for (int j = 0; j < names.size(); ++j) {
            QCoro::Task<QString> stored = repo.uploadFile(names[j], k.bytes[j], QString::fromLatin1(k.type),
                                                          QString::fromLatin1(k.column), parent);
            const QString address = co_await std::move(stored);
            // An empty address counts as a failed upload. The exception ends the save before the
            // row is written, so no blank entry gets into its lists.
            if (address.isEmpty()) throw DosyaYuklenemediException();
            k.into << address;
        }
    }
    co_return std::pair<QStringList, QStringList>{images, pdfs};
}

// Works from its arguments and a copied repository alone, so it can run to its end after the form
// has closed.
QCoro::Task<std::optional<QVariantMap>> AddJobScreenState::finishNewJob(QString id, Json map) {
    const JobRepo repo = deps_.repo;
    for (const char* column : {"images", "pdfs"})
        for (const QString& address : textListAt(map, column))
            if (!address.startsWith(QLatin1String("http"))) {
                // An address that does not start with "http" belongs to a file still in the upload
                // queue. Now that the row exists, the queue entry is given its job id.
                QCoro::Task<void> linking = repo.fixUploadQueueParentId(address, id);
                co_await std::move(linking);
            }
    const QString title = textOrNone(map, "title").value_or(QString());
    const QString status = textOrNone(map, "status").value_or(QStringLiteral("PENDING"));
    JobHistoryOptions h;
    h.details = Json{{"title", title.toStdString()},
                     {"client", textOrNone(map, "client_name").value_or(QString()).toStdString()},
                     {"status", status.toStdString()}};
    // The last step that can fail. A retry after a linking error therefore does not leave two
    // "created" entries.
    QCoro::Task<void> history = repo.addHistory(id, QStringLiteral("created"), h);
    co_await std::move(history);
    QVariantMap r;
    r[QStringLiteral("id")] = id;
    r[QStringLiteral("title")] = title;
    r[QStringLiteral("client_id")] = textOrNone(map, "client_id").value_or(QString());
    r[QStringLiteral("client_name")] = textOrNone(map, "client_name").value_or(QString());
    r[QStringLiteral("status")] = status;
    co_return r;
}

}  // namespace qw
