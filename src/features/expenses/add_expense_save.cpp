/*
 * Stores an expense form: it checks the fields, asks any needed questions, uploads new
 * attachments, then updates the edited record or inserts a new one, and adds history entries.
 * Field values are copied into locals before the first upload, since the form can close while the
 * coroutine waits. Uploaded addresses are gathered so that an abandoned or failed save can pass
 * them to takeBack. switchToAddMode turns an edit form into one for a new record by clearing
 * recordId_, which steers the next save to the insert path.
 */
#include "features/expenses/add_expense_screen.h"

#include "backend/backend_errors.h"
#include "core/async.h"
#include "core/money.h"
#include "features/attachments/dropped_files.h"
#include "features/framework/record_form.h"
#include "ui/confirm_sheet.h"
#include "ui/date_helpers.h"
#include "ui/form_text_field.h"
#include "ui/sheets/page_bodies.h"
#include "ui/style/expense_metrics.h"

namespace qw {

namespace EM = ExpenseMetrics;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }
QString pdfName(int position) { return QStringLiteral("expense_pdf_%1.pdf").arg(position); }

}  // namespace

QCoro::Task<void> ExpenseFormState::save() {
    // A running save or load keeps busy() true, so a second tap ends here. Before buildForm has
    // run, the field pointers used below are not set.
    if (busy() || !built_) co_return;
    QPointer<ExpenseFormState> self(this);
    // The validators raise these flags and do not lower them, so a mark from an earlier attempt
    // must be cleared first.
    titleInvalid_ = false;
    amountInvalid_ = false;
    bool failed = title_->validate().has_value();
    // validate() stands left of the || so that it runs even after the title has failed; with the
    // operands swapped, a blank title would hide a bad amount.
    failed = amount_->validate().has_value() || failed;
    // The percentage field is hidden while the tax switch is off, so its text must not block the
    // save then.
    if (taxDeductible_) failed = percent_->validate().has_value() || failed;
    if (failed) {
        // The scroll waits for the next turn of the event loop. The title wins over the amount
        // when both are invalid, and a bad percentage alone gives no target.
        QTimer::singleShot(0, this, [self] {
            if (!self) return;
            scrollToFormError(self->scroll_, self->titleInvalid_    ? self->title_
                                             : self->amountInvalid_ ? self->amount_
                                                                    : nullptr);
        });
        co_return;
    }
    const QDate today = now().toQDateTime().toLocalTime().date();
    // Whole days are compared: on 10 March a recurring expense dated 9 March asks for
    // confirmation, one dated 10 March at an earlier hour does not.
    if (recurring_ && date_ < today) {
        bool go = false;
        if (deps_.confirmPastDate) {
            QCoro::Task<bool> ask = deps_.confirmPastDate(this);
            go = co_await std::move(ask);
        } else {
            ConfirmOptions o;
            o.confirmLabel = tx("common.continue");
            o.showCancel = true;
            o.cancelLabel = tx("common.cancel");
            QCoro::Task<std::optional<bool>> ask = showConfirmSheet(this, tx("expenses.past_date_warning_message"),
                                                                    tx("expenses.past_date_warning_title"), o);
            // A sheet that ends without an answer counts as a no.
            go = (co_await std::move(ask)).value_or(false);
        }
        if (!self || !go) co_return;
    }
    // The form is marked as saving only after the past-date question, so a refusal leaves nothing
    // to undo.
    saving_ = true;
    setBusy(true);

    const ExpenseRepo repo = deps_.repo;
    const QString userId = repo.currentUserId().value_or(QString());
    // Both conditions count: once switchToAddMode has cleared recordId_, this is false and the
    // save inserts.
    const bool edit = isEdit() && recordId_.has_value();
    const std::optional<QString> id = edit ? recordId_ : std::nullopt;
    const FormAttachments picked = files_;
    const std::optional<Expense> baseline = baseline_;
    // One timestamp serves the whole save; the loop index and the photo or PDF flag tell the file
    // names apart.
    const qint64 ms = nowMs();
    ExpenseFormValues values;
    values.title = title_->text();
    values.amount = parseAmountOrZero(amount_->text());
    values.category = category_;
    values.vendor = vendor_->text();
    values.description = description_->text();
    values.date = Instant::local(date_.year(), date_.month(), date_.day(), time_.hour(), time_.minute());
    values.recurring = recurring_;
    values.frequency = frequency_;
    values.taxDeductible = taxDeductible_;
    values.excludeFromReports = excludeFromReports_;
    // The order the form was opened from wins over a link that came with the record or the
    // prefill.
    values.linkedOrderId = inboundOrderId_ ? inboundOrderId_ : linkedOrderId_;
    // Switching the deduction off leaves the percentage text in its field, so both figures are
    // forced to 0 here.
    values.percent = taxDeductible_ ? parseAmountOrZero(percent_->text()) : 0;
    values.deductible = taxDeductible_ ? deductibleAmount() : 0;
    values.customCategory = custom_->text();
    const QString title = values.title.trimmed();
    const int photosBefore = initialPhotos_;
    const int pdfsBefore = initialPdfs_;

    // Filled upload by upload, so that after a failure halfway it holds just the files that did
    // arrive.
    QStringList uploaded;
    bool close = false;
    bool dismissed = false;
    std::exception_ptr failure;
    try {
        QStringList photos = picked.photoUrls;
        for (int i = 0; i < picked.newPhotos.size(); ++i) {
            // The last argument continues the count after the kept photos: with two kept, the
            // first new photo gets 2 and the next gets 3.
            const QString name = expenseUploadFileName(false, ms, i, title, i + int(picked.photoUrls.size()));
            QCoro::Task<QString> upload = repo.uploadExpenseFile(
                name, picked.newPhotos[i], QStringLiteral("image/jpeg"), QStringLiteral("image_urls"), id);
            const QString url = co_await std::move(upload);
            // An empty address means the upload gave nothing to store. The separate exception type
            // lets the end of the save choose a different message for it.
            if (url.isEmpty()) throw DosyaYuklenemediException();
            photos << url;
            uploaded << url;
        }
        QStringList pdfs = picked.fileUrls;
        for (int i = 0; i < picked.newFiles.size(); ++i) {
            const QString name = expenseUploadFileName(true, ms, i, title, i + int(picked.fileUrls.size()));
            QCoro::Task<QString> upload = repo.uploadExpenseFile(
                name, picked.newFiles[i].bytes, QStringLiteral("application/pdf"), QStringLiteral("pdf_urls"), id);
            const QString url = co_await std::move(upload);
            if (url.isEmpty()) throw DosyaYuklenemediException();
            pdfs << url;
            uploaded << url;
        }
        values.photos = photos;
        values.pdfs = pdfs;
        Json map = expenseFormMap(values);

        if (edit) {
            // The stored record is read again, because its files may have changed since the form
            // loaded it. If the read gives nothing, no file is dropped and the history entry has
            // no note.
            QCoro::Task<std::optional<Expense>> readBefore = repo.getExpense(*id);
            const std::optional<Expense> before = co_await std::move(readBefore);
            // A dropped file goes only when no other expense still names it, and only once the
            // backend has the edit: the repository removes it then (a queued update carries it).
            QStringList dropped;
            if (before) {
                for (const QString& url : droppedUrls(photos + pdfs, before->imageUrls + before->pdfUrls)) {
                    QCoro::Task<bool> check = repo.isFileSharedWithOtherExpense(url, *id, userId);
                    const bool shared = co_await std::move(check);
                    if (!shared) dropped << url;
                }
            }
            // baseline is the record as this form first loaded it, not the fresh read above.
            QCoro::Task<void> update = repo.updateExpense(*id, map, baseline, dropped);
            co_await std::move(update);
            const std::optional<QString> note = before ? expenseUpdateNote(before->toJson(), map) : std::nullopt;
            Json details = Json::object();
            details["title"] = map["title"];
            details["amount"] = map["amount"];
            details["category"] = map["category"];
            QCoro::Task<void> history = repo.addHistory(details, *id, QStringLiteral("updated"), note);
            co_await std::move(history);
            // Logs the net change in the number of files. Three photos before and two now give -1,
            // stored as "photo_removed" with a count of 1; swapping one photo for another gives 0
            // and no entry.
            const auto countEntry = [&](int n, const char* added, const char* removed) -> QCoro::Task<void> {
                if (n == 0) co_return;
                Json count = Json::object();
                count["count"] = std::abs(n);
                QCoro::Task<void> entry =
                    repo.addHistory(count, *id, QString::fromLatin1(n > 0 ? added : removed), std::nullopt);
                co_await std::move(entry);
            };
            QCoro::Task<void> photoEntry =
                countEntry(int(photos.size()) - photosBefore, "photo_added", "photo_removed");
            co_await std::move(photoEntry);
            QCoro::Task<void> pdfEntry = countEntry(int(pdfs.size()) - pdfsBefore, "pdf_added", "pdf_removed");
            co_await std::move(pdfEntry);
            if (self) showSuccessToast(self, tx("expenses.update_success"));
            close = true;
        } else if (self) {
            const QString dateText = formatShortDate(Instant::local(date_.year(), date_.month(), date_.day()));
            // Three outcomes are kept apart: true and false are stored as is_paid, while an empty
            // answer abandons the save.
            std::optional<bool> paid;
            if (deps_.askPaid) {
                QCoro::Task<std::optional<bool>> ask = deps_.askPaid(this, title, dateText);
                paid = co_await std::move(ask);
            } else {
                ConfirmOptions o;
                o.confirmLabel = tx("expenses.paid_yes");
                o.showCancel = true;
                o.cancelLabel = tx("expenses.not_paid");
                QCoro::Task<std::optional<bool>> ask = showConfirmSheet(
                    this, translateArgs(QStringLiteral("expenses.payment_question_message"), {title, dateText}),
                    tx("expenses.payment_question_title"), o);
                paid = co_await std::move(ask);
            }
            if (!paid) {
                dismissed = true;
            } else {
                map["is_paid"] = *paid;
                QCoro::Task<QString> insert = repo.insertExpense(map);
                const QString newId = co_await std::move(insert);
                // The uploads of a new expense ran without a record id, since it exists only after
                // the insert. Addresses that do not start with "http" get the new id here; the
                // others need no correction.
                for (const QStringList* list : {&photos, &pdfs})
                    for (const QString& u : *list) {
                        if (u.startsWith(QLatin1String("http"))) continue;
                        QCoro::Task<void> fix = repo.fixUploadQueueParentId(u, newId);
                        co_await std::move(fix);
                    }
                Json details = Json::object();
                details["title"] = map["title"];
                details["amount"] = map["amount"];
                details["category"] = map["category"];
                details["is_paid"] = *paid;
                QCoro::Task<void> history = repo.addHistory(details, newId, QStringLiteral("created"));
                co_await std::move(history);
                if (self) showSuccessToast(self, tx("expenses.add_success"));
                close = true;
            }
        } else {
            dismissed = true;  // the form closed before the question
        }
    } catch (...) {
        // A coroutine may not co_await inside a catch block, so the exception is kept and the
        // cleanup runs after it.
        failure = std::current_exception();
    }
    if (dismissed) {
        // Nothing was stored, so nothing may keep this save's files.
        QCoro::Task<void> back = takeBack(uploaded, false);
        co_await std::move(back);
    }
    if (failure) {
        debugLog(QStringLiteral("[add_expense] save error: ") + errorTextWithoutDetails(failure));
        // The failure may have come after the record was written, for example while adding
        // history, so files that a record names are kept.
        QCoro::Task<void> back = takeBack(uploaded, true);
        co_await std::move(back);
        bool stuck = false;
        try {
            // Thrown again just to find out its type; both handlers end the exception here.
            std::rethrow_exception(failure);
        } catch (const DosyaYuklenemediException&) {
            stuck = true;
        } catch (...) {}
        if (self) showErrorToast(self, tx(stuck ? "sync.stuck_file_title" : "common.error"));
    }
    if (!self) co_return;
    saving_ = false;
    // A load may still be running, so the busy state falls back to the loader's instead of plain
    // false.
    setBusy(loader_->isLoading());
    // Closing comes last because the callback may destroy the form; no member is touched after it.
    if (close) closeForm();
}

// Reached through the guard hook set in armGuard when the edited record was deleted elsewhere. The
// attachments are converted first, while files_ still lists the stored ones, and the count from
// that step is returned to the guard.
int ExpenseFormState::switchToAddMode() {
    const int lost = recreateAttachments(files_, RecreateRule::propertyOrExpense());
    // The restored files are new PDFs of this form, named by their place.
    for (int i = 0; i < files_.newFiles.size(); ++i) files_.newFiles[i].name = pdfName(i + 1);
    recordId_.reset();
    recordForm_->switchToNewRecord();
    // A new record has no stored files, so the counts that save compares against start from zero.
    initialPhotos_ = 0;
    initialPdfs_ = 0;
    if (saveButton_) {
        saveButton_->setLabel(tx("expenses.add_expense"));
        saveButton_->setIcon(QStringLiteral("receipt"));
    }
    refreshStrip();
    refreshOptions();
    showBody();
    // AddExpenseScreen listens to this signal and changes its title.
    emit modeChanged(false);
    return lost;
}

// Without a close callback the form stays open after a save; AddExpenseScreen supplies one when it
// has a router.
void ExpenseFormState::closeForm() {
    if (deps_.close) deps_.close();
}

// The second string of a row must match an object name given in buildForm, so renaming a widget
// there means changing it here too. The inventory card is normally hidden, which is why
// maybeStartTour forces it to show.
QList<TourStepRow> expenseAddTourRows() {
    return {
        {QStringLiteral("category"), QStringLiteral("expenseCategoryCard"), TourShape::RoundedRect, TourSide::Bottom,
         true},
        {QStringLiteral("title"), QStringLiteral("expenseTitleField")},
        {QStringLiteral("amount"), QStringLiteral("expenseAmountField")},
        {QStringLiteral("vendor"), QStringLiteral("expenseVendorField")},
        {QStringLiteral("date"), QStringLiteral("expenseDateRow")},
        {QStringLiteral("recurring"), QStringLiteral("expenseRecurringCard")},
        {QStringLiteral("taxDeductible"), QStringLiteral("expenseTaxCard")},
        {QStringLiteral("excludeReports"), QStringLiteral("expenseInventoryCard")},
        {QStringLiteral("notes"), QStringLiteral("expenseNotesField")},
        {QStringLiteral("attachments"), QStringLiteral("expenseAttachmentBar")},
        {QStringLiteral("save"), QStringLiteral("expenseSaveButton"), TourShape::RoundedRect, TourSide::Top},
    };
}

}  // namespace qw
