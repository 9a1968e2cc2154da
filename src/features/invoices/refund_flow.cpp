// Writing a refund as a credit note and undoing it: the job's refund figures with the stock
// that goes back, the job's payment rows, the credit note and the refunded document's status.
#include "features/invoices/refund_flow.h"
#include "core/errors.h"
#include "core/job.h"
#include "core/log.h"
#include "core/state_error.h"
#include "core/timestamps.h"
#include "core/translations.h"
#include "features/documents/document_inputs.h"
#include "features/inventory/inventory_repo.h"
#include "features/invoices/invoice_repo.h"
#include "features/jobs/job_repo.h"
#include "features/payments/payment_repo.h"
#include "settings/settings_service.h"

#include <cmath>

namespace qw {

namespace {

// Scales, rounds and scales back, with std::round taking halves away from zero, so both signs
// round alike: 7.126 at 2 decimals goes through 712.6 and 713 to 7.13, and -7.126 becomes -7.13.
double roundAt(double value, int decimals) {
    const double f = std::pow(10.0, decimals);
    return std::round(value * f) / f;
}

// Starts from an explicit array, so an empty list is written as [] and not as null. The same JSON
// serves as the stored used_items and as the input of usedItemsCost.
Json usedItemsJson(const QList<JobUsedItem>& items) {
    Json list = Json::array();
    for (const JobUsedItem& item : items) list.push_back(item.toMap());
    return list;
}

// Null stands for a missing value only: an optional that holds an empty string is still written as
// "".
Json textOrNull(const std::optional<QString>& s) { return s ? Json(s->toStdString()) : Json(nullptr); }

// A cancelled credit note no longer counts as a refund.
QCoro::Task<std::vector<Invoice>> liveCreditNotesOf(const InvoiceRepo& repo, QString documentId) {
    // The repository is held by reference across the suspension, so it has to outlive this task.
    // The status is lower-cased before it is compared, so "Cancelled" is left out as well.
    QCoro::Task<std::vector<Invoice>> reading = repo.creditNotesOf(std::move(documentId));
    std::vector<Invoice> live;
    for (Invoice& c : co_await std::move(reading))
        if (c.status.toLower() != QLatin1String("cancelled")) live.push_back(std::move(c));
    co_return live;
}

// What a refund wrote on its job, so that a failure later can put it back.
struct JobBefore {
    QString id;
    Job job;
};

}  // namespace

// With text "Refund of", number "INV-7" and reason " damaged " the result is "Refund of INV-7", a
// line break, then "damaged". With the reason "See INV-7" it is just "See INV-7", because the
// reason already names the document and the first line would repeat it.
QString joinInfoLines(const QString& text, const QString& number, const QString& reason) {
    QString notes = text;
    if (!notes.contains(number)) notes += QLatin1Char(' ') + number;
    const QString extra = reason.trimmed();
    if (!extra.isEmpty()) notes = extra.contains(number) ? extra : notes + QLatin1Char('\n') + extra;
    return notes;
}

// An exception_ptr can't be asked for its type, so it is rethrown here and sorted by the catch
// clauses. A null pointer and every other exception type fall through to the general key, and the
// rethrown exception does not leave the function.
QString refundErrorText(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const RefundExceedsRemainingException&) {
        return QStringLiteral("invoices.refund_exceeds");
    } catch (...) {}
    return QStringLiteral("common.error");
}

// Works in two passes: lines still on the job get their quantity raised, then ids that are no
// longer there are rebuilt from stock. With A×2 on the job, a restock of A:1 and B:3 and a stock
// entry for B, the result is A×3 and B×3.
QList<JobUsedItem> usedItemsAfterUndo(const QList<JobUsedItem>& usedItems, const QMap<QString, qint64>& restock,
                                      const QMap<QString, JobUsedItem>& stockItems) {
    QList<JobUsedItem> out;
    QSet<QString> present;
    for (JobUsedItem item : usedItems) {
        const qint64 back = restock.value(item.id, 0);
        if (back > 0) item.quantity += back;
        // Noted even when nothing comes back for the line, so the second pass can't append an item
        // the job already has.
        present.insert(item.id);
        out << item;
    }
    // QMap iterates in key order, so rebuilt items are appended sorted by id after the existing
    // ones, whose order is kept.
    for (auto it = restock.constBegin(); it != restock.constEnd(); ++it) {
        if (present.contains(it.key()) || it.value() <= 0 || !stockItems.contains(it.key())) continue;
        JobUsedItem item = stockItems.value(it.key());
        // Name, cost and prices come from the stock entry, while id and quantity are taken from
        // the restock map. The caller may therefore leave the quantity of its stock entries unset.
        item.id = it.key();
        item.quantity = it.value();
        out << item;
    }
    return out;
}

// Parameters are taken by value because a coroutine keeps its own copies in its frame, whereas
// references could dangle after the first suspension. The RefundFlow object is not copied, so it
// must outlive the task.
QCoro::Task<QString> RefundFlow::createRefund(QList<InvoiceLineItem> chosen, std::optional<QString> note,
                                              Invoice document, std::optional<QString> method,
                                              QMap<QString, qint64> restock, std::optional<bool> fullGiven) const {
    const InvoiceRepo& repo = invoices();
    const JobRepo& jobRepo = jobs();
    const SettingsService& settings = repo.settings();
    // Two precisions are in play: docDecimals rounds the figures of the credit note, decimals
    // those of the job and of the check on the remaining total. Mixing them up would shift amounts
    // when a document's precision differs from the current setting.
    const int docDecimals = repo.documentDecimalPlaces(document);
    const int decimals = settings.decimalPlaces();
    const QString jobId = document.jobId.value_or(QString());
    // Announces a write step before it runs. Apart from "credit_note", the steps are announced
    // inside the try block below, so a throw from the checkpoint goes through the same take-back
    // as a failed write.
    auto step = [this](const char* name) {
        if (checkpoint_) checkpoint_(QString::fromLatin1(name));
    };

    // Everything is worked out before the first write.
    QCoro::Task<std::vector<Invoice>> earlierRead = liveCreditNotesOf(repo, document.id);
    const std::vector<Invoice> earlier = co_await std::move(earlierRead);
    const QMap<QString, double> earlierQuantities = sumQuantitiesById(earlier);
    bool full = false;
    std::optional<JobRefundResult> jobResult;
    std::optional<Job> storedJob;
    if (!jobId.isEmpty()) {
        const RefundFigures figures = refundFiguresForLines(chosen, taxModeFromString(document.taxMode), docDecimals);
        // The job side works with positive amounts whatever sign the line figures carry. These
        // figures come from the chosen lines alone; the credit note's own totals are computed
        // separately further down.
        const double amount = std::abs(figures.total);
        const double tax = std::abs(figures.tax);
        QCoro::Task<QMap<QString, double>> refundedRead = repo.refundedQuantities(document.id);
        const bool covers = refundCoversAllLines(document.lineItems, chosen, co_await std::move(refundedRead));
        QCoro::Task<std::optional<Job>> jobRead = jobRepo.getJob(jobId);
        storedJob = co_await std::move(jobRead);
        // Thrown before a number is allocated or anything is written, so a document that points to
        // a missing job leaves no trace of the attempt.
        if (!storedJob) throw StateError(QStringLiteral("job ") + jobId + QStringLiteral(" not found"));
        const JobRefundAmounts finals = finalJobRefundAmounts(decimals, int(document.lineItems.size()), covers, amount,
                                                              storedJob->price, storedJob->taxAmount, tax);
        jobResult = computeJobRefund(decimals, storedJob->price, storedJob->refundedAmount, storedJob->refundedTax,
                                     storedJob->taxAmount, finals.amount, finals.tax);
        // The caller's word wins. Without it the refund is full once nothing is left of the job's
        // price: a remaining price of 0 gives true, 20 gives false.
        full = fullGiven.value_or(!(jobResult->remainingPrice > 0));
    } else if (fullGiven) {
        full = *fullGiven;
    } else {
        // With neither a job nor the caller's word, the money decides: this refund's total is
        // worked out and weighed with the earlier live credit notes against the document total.
        const bool covers = refundCoversAllLines(document.lineItems, chosen, earlierQuantities);
        const double refundTotal = std::abs(computeRefundTotals(document, docDecimals, chosen, earlier, covers).total);
        full = refundCompletesTotal(decimals, earlier, document.total, refundTotal);
    }
    // Wider than `full`: it also holds when the quantities, together with earlier refunds, cover
    // all lines. It affects just the figures on the credit note; the payments and the document's
    // status follow `full`.
    const bool finalFlag = full || refundCoversAllLines(document.lineItems, chosen, earlierQuantities);
    const RefundFigures figures = computeRefundTotals(document, docDecimals, chosen, earlier, finalFlag);

    // Reached after the figures have been worked out, so a refund refused by one of those
    // calculations takes no number.
    QCoro::Task<QString> numbering = repo.allocateNumber(QStringLiteral("credit_note"));
    const QString number = co_await std::move(numbering);
    const DocumentStrings strings = loadDocumentStrings(settings.invoiceLanguage());
    const QString notes =
        joinInfoLines(strings(QStringLiteral("credit_note_ref")), document.invoiceNo, note.value_or(QString()));
    const QString now = nowUtcIso();

    // The credit note stores its lines negated; undoRefund turns them back with absoluteLineCopy
    // before it recalculates.
    Json lines = Json::array();
    for (const InvoiceLineItem& line : chosen) lines.push_back(negatedLineCopy(line).toJson());
    // An empty restock is stored as null, not as an empty object. The map is kept on the credit
    // note because undoRefund has no other source for the quantities that went back to stock.
    Json restockJson = Json(nullptr);
    if (!restock.isEmpty()) {
        Json m = Json::object();
        for (auto it = restock.constBegin(); it != restock.constEnd(); ++it) m[it.key().toStdString()] = it.value();
        restockJson = std::move(m);
    }
    Json v = Json::object();
    v["invoice_no"] = number.toStdString();
    v["document_type"] = "credit_note";
    v["credit_note_of"] = document.id.toStdString();
    v["refund_restock"] = restockJson;
    v["job_title"] = document.jobTitle.toStdString();
    v["client_id"] = textOrNull(document.clientId);
    v["client_name"] = document.clientName.toStdString();
    v["client_email"] = document.clientEmail.toStdString();
    v["client_phone"] = document.clientPhone.toStdString();
    v["client_address"] = document.clientAddress.toStdString();
    v["client_tax_id"] = document.clientTaxId.toStdString();
    v["client_company"] = document.clientCompany.toStdString();
    v["vehicle_id"] = textOrNull(document.vehicleId);
    v["vehicle_info"] = document.vehicleInfo.toStdString();
    v["property_id"] = textOrNull(document.propertyId);
    v["property_info"] = document.propertyInfo.toStdString();
    // Issue, due and paid dates share one timestamp and the status is "paid" from the start, so
    // the credit note is never an open item.
    v["invoice_date"] = now.toStdString();
    v["due_date"] = now.toStdString();
    v["paid_date"] = now.toStdString();
    v["status"] = "paid";
    v["line_items"] = lines;
    v["subtotal"] = figures.subtotal;
    v["tax_amount"] = figures.tax;
    v["discount"] = figures.discount;
    v["total"] = figures.total;
    v["tax_rate"] = document.taxRate;
    v["tax_mode"] = document.taxMode.toStdString();
    v["discount_type"] = document.discountType.toStdString();
    v["currency_code"] = document.currencyCode.toStdString();
    v["currency_symbol"] = document.currencySymbol.toStdString();
    v["payment_method"] = method.value_or(document.paymentMethod).toStdString();
    v["notes"] = notes.toStdString();

    // The credit note first: without it nothing else is written.
    step("credit_note");
    // Outside the try block on purpose of order: if this throws, the exception goes straight to
    // the caller, since there is no earlier write to take back.
    QCoro::Task<QString> creating = repo.createInvoice(v);
    const QString creditId = co_await std::move(creating);

    // These flags tell the take-back which writes happened. jobWritten and documentWritten are set
    // after their update has succeeded, paymentsStarted before the call, because that step can
    // fail with part of its rows changed.
    bool jobWritten = false;
    bool paymentsStarted = false;
    bool documentWritten = false;
    // C++ does not allow co_await inside a catch handler, so the exception is stored here and the
    // take-back, which has to await, runs after the try block.
    std::exception_ptr failure;
    try {
        if (storedJob && jobResult) {
            step("job");
            Json changes = Json::object();
            changes["price"] = jobResult->remainingPrice;
            changes["tax_amount"] = jobResult->remainingTax;
            changes["refunded_amount"] = jobResult->refundedAmount;
            changes["refunded_tax"] = jobResult->refundedTax;
            // A job refunded earlier keeps the time of its first refund; only a job without one
            // gets the current time.
            changes["refunded_at"] = (storedJob->refundedAt ? toUtcIso(*storedJob->refundedAt) : now).toStdString();
            QList<JobUsedItem> remaining;
            // Used items and cost are touched only when something goes back to stock. A refund of
            // money alone leaves both as they are, and the take-back tests the same condition.
            if (!restock.isEmpty()) {
                remaining = usedItemsAfterRestock(storedJob->usedItems, restock);
                const Json items = usedItemsJson(remaining);
                changes["used_items"] = items;
                changes["cost"] = usedItemsCost(items, decimals);
            }
            QCoro::Task<void> updating = jobRepo.updateJob(jobId, changes);
            co_await std::move(updating);
            jobWritten = true;
            QStringList back;
            for (auto it = restock.constBegin(); it != restock.constEnd(); ++it) {
                if (it.value() < 1) continue;
                // The id stands in when the job has no line for it or the line has no name, so the
                // history text still says what went back.
                QString name = it.key();
                for (const JobUsedItem& item : storedJob->usedItems)
                    if (item.id == it.key() && !item.name.isEmpty()) name = item.name;
                back << name + QStringLiteral(" × ") + QString::number(it.value());
            }
            JobHistoryOptions h;
            // Logs what this refund added, not the running total: if refundedAmount goes from 30
            // to 50, gross is 20. Rounding removes the residue a floating-point subtraction can
            // leave.
            h.details = Json{{"gross", roundAt(jobResult->refundedAmount - storedJob->refundedAmount, decimals)},
                             {"tax", roundAt(jobResult->refundedTax - storedJob->refundedTax, decimals)},
                             {"restocked", !restock.isEmpty()},
                             {"fully_refunded", full}};
            if (!back.isEmpty())
                h.note =
                    translateArgs(QStringLiteral("jobs.history_refund_restocked"), {back.join(QStringLiteral(", "))});
            QCoro::Task<void> logging = jobRepo.addHistory(jobId, QStringLiteral("refund"), h);
            co_await std::move(logging);
            // A partial refund on a job leaves its payment rows alone here; they are marked once
            // the refund is full.
            if (full) {
                step("payments");
                const PaymentRepo paymentRepo = jobRepo.payments();
                // Rows are settled one by one: a failure part-way leaves some of them refunded.
                paymentsStarted = true;
                QCoro::Task<int> marking = paymentRepo.markJobPaymentsRefunded(jobId);
                co_await std::move(marking);
            }
        }
        step("history");
        QCoro::Task<void> created =
            repo.addHistory(creditId, QStringLiteral("created"),
                            translateArgs(QStringLiteral("invoices.credit_note_of"), {document.invoiceNo}),
                            std::nullopt, QStringLiteral("paid"));
        co_await std::move(created);
        step("document");
        // A partial refund keeps the document's status and just adds a history row with the credit
        // note's number. A full one sets "refunded", the status undoRefund looks for later.
        if (full) {
            QCoro::Task<void> updating = repo.updateInvoice(document.id, Json{{"status", "refunded"}});
            co_await std::move(updating);
            documentWritten = true;
            QCoro::Task<void> logging = repo.addHistory(document.id, QStringLiteral("status_change"), number,
                                                        document.status, QStringLiteral("refunded"));
            co_await std::move(logging);
        } else {
            QCoro::Task<void> logging = repo.addHistory(document.id, QStringLiteral("updated"), number);
            co_await std::move(logging);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return number;

    // A half-written refund is taken back, so that a second attempt finds the document as it was.
    debugLog(QStringLiteral("[RefundFlow] iade geri alınıyor: ") + errorText(failure));
    // Takes the writes back in reverse order, document, payments, job, credit note, each only if
    // its flag says it happened. A second failure in here is logged and ends the take-back.
    try {
        if (documentWritten) {
            QCoro::Task<void> back = repo.updateInvoice(document.id, Json{{"status", document.status.toStdString()}});
            co_await std::move(back);
        }
        if (paymentsStarted) {
            const PaymentRepo paymentRepo = jobRepo.payments();
            QCoro::Task<int> back = paymentRepo.restoreJobRefundPayments(jobId);
            co_await std::move(back);
        }
        if (jobWritten && storedJob) {
            Json changes = Json::object();
            // Puts back the values read before the refund instead of adding the refund on again,
            // so no rounding can creep in.
            changes["price"] = storedJob->price;
            changes["tax_amount"] = storedJob->taxAmount;
            changes["refunded_amount"] = storedJob->refundedAmount;
            changes["refunded_tax"] = storedJob->refundedTax;
            changes["refunded_at"] =
                storedJob->refundedAt ? Json(toUtcIso(*storedJob->refundedAt).toStdString()) : Json(nullptr);
            if (!restock.isEmpty()) {
                changes["used_items"] = usedItemsJson(storedJob->usedItems);
                changes["cost"] = storedJob->cost;
            }
            QCoro::Task<void> back = jobRepo.updateJob(jobId, changes);
            co_await std::move(back);
            JobHistoryOptions h;
            h.details = Json{{"gross", roundAt(jobResult->refundedAmount - storedJob->refundedAmount, decimals)},
                             {"tax", roundAt(jobResult->refundedTax - storedJob->refundedTax, decimals)},
                             {"restocked", !restock.isEmpty()}};
            QCoro::Task<void> logging = jobRepo.addHistory(jobId, QStringLiteral("refund_undone"), h);
            co_await std::move(logging);
        }
        QCoro::Task<void> removing = repo.deleteInvoice(creditId, false);
        co_await std::move(removing);
    } catch (...) {
        debugLog(QStringLiteral("[RefundFlow] iade geri alınamadı: ") + errorText(std::current_exception()));
    }
    // The caller gets the first failure even if the take-back failed too, so refundErrorText can
    // still tell its type.
    std::rethrow_exception(failure);
}

// Moves the refunded amounts from the job's refunded figures back into its price and tax. With
// price 70, refunded 50 and 50 coming back, the job ends at price 120 and refunded 0. Used items
// and cost follow when there is a restock map.
QCoro::Task<void> RefundFlow::revertJobRefund(QString jobId, QMap<QString, qint64> restock, int lineCount, bool last,
                                              double amount, double tax, std::vector<Invoice> liveCreditNotes,
                                              Invoice creditNote) const {
    const JobRepo& jobRepo = jobs();
    QCoro::Task<std::optional<Job>> reading = jobRepo.getJob(jobId);
    const std::optional<Job> job = co_await std::move(reading);
    if (!job) throw StateError(QStringLiteral("job ") + jobId + QStringLiteral(" not found"));
    const int decimals = invoices().settings().decimalPlaces();
    (void)lineCount;
    // For the last live credit note, the job's own refunded figures can replace the ones passed
    // in. That brings the refunded amount to zero even where the note's recalculated figures
    // differ slightly from what was booked.
    if (last && undoTakesWholeRefund(decimals, creditNote, liveCreditNotes, job->refundedAmount, amount)) {
        amount = job->refundedAmount;
        tax = job->refundedTax;
    }
    const double back = undoRefundAmount(decimals, amount, job->refundedAmount);
    const double backTax = undoRefundAmount(decimals, tax, job->refundedTax);
    Json changes = Json::object();
    // The price rises by the same `back` that the refunded amount falls by, so apart from rounding
    // their sum stays the same. Using `amount` on one side and `back` on the other would break
    // that.
    changes["price"] = roundAt(job->price + back, decimals);
    changes["tax_amount"] = roundAt(job->taxAmount + backTax, decimals);
    const double refunded = roundAt(job->refundedAmount - back, decimals);
    changes["refunded_amount"] = refunded;
    changes["refunded_tax"] = roundAt(job->refundedTax - backTax, decimals);
    // The refund date survives only while some refunded amount is left; otherwise it is cleared,
    // and the next refund sets a new one.
    changes["refunded_at"] =
        refunded > 0 && job->refundedAt ? Json(toUtcIso(*job->refundedAt).toStdString()) : Json(nullptr);
    if (!restock.isEmpty()) {
        QMap<QString, JobUsedItem> stock;
        const InventoryRepo inventory(jobRepo.deps());
        // Prices and cost are read from the inventory as it is now, for items that may have
        // vanished from the job. An id without an inventory item gets no entry, and
        // usedItemsAfterUndo then doesn't recreate it; a line still on the job is raised all the
        // same.
        for (auto it = restock.constBegin(); it != restock.constEnd(); ++it) {
            QCoro::Task<std::optional<InventoryItem>> item = inventory.getItemById(it.key());
            if (const std::optional<InventoryItem> found = co_await std::move(item)) {
                JobUsedItem used;
                used.id = found->id;
                used.name = found->name;
                used.costPerItem = found->costPrice;
                used.price = found->price;
                used.price2 = found->price2;
                used.taxRate = found->taxRate;
                stock.insert(it.key(), used);
            }
        }
        const Json items = usedItemsJson(usedItemsAfterUndo(job->usedItems, restock, stock));
        changes["used_items"] = items;
        changes["cost"] = usedItemsCost(items, decimals);
    }
    QCoro::Task<void> updating = jobRepo.updateJob(jobId, changes);
    co_await std::move(updating);
    JobHistoryOptions h;
    h.details = Json{{"gross", back}, {"tax", backTax}, {"restocked", !restock.isEmpty()}};
    QCoro::Task<void> logging = jobRepo.addHistory(jobId, QStringLiteral("refund_undone"), h);
    co_await std::move(logging);
}

// Runs the undo in a fixed order: find the refunded document, revert the job, restore payments,
// reset the document's status, delete the credit note. A credit note without a readable origin is
// refused before the first write.
QCoro::Task<void> RefundFlow::undoRefund(Invoice creditNote) const {
    const InvoiceRepo& repo = invoices();
    const QString sourceId = creditNote.creditNoteOf.value_or(QString());
    std::optional<Invoice> source;
    if (!sourceId.isEmpty()) {
        QCoro::Task<std::optional<Invoice>> reading = repo.getInvoice(sourceId);
        source = co_await std::move(reading);
    }
    if (!source)
        throw StateError(QStringLiteral("credit note ") + creditNote.invoiceNo + QStringLiteral(" has no origin"));
    // Credit note totals are stored negative, while the job figures are handled as positive
    // amounts.
    double amount = std::abs(creditNote.total);
    double tax = std::abs(creditNote.taxAmount);
    // With a discount, the note's stored total can differ from what was booked on the job.
    // createRefund fed the job calculation from refundFiguresForLines over the chosen lines, so
    // the same function is run over the note's lines, made positive again.
    if (creditNote.discount != 0) {
        QList<InvoiceLineItem> lines;
        for (const InvoiceLineItem& line : creditNote.lineItems) lines << absoluteLineCopy(line);
        const RefundFigures f =
            refundFiguresForLines(lines, taxModeFromString(source->taxMode), repo.documentDecimalPlaces(*source));
        amount = std::abs(f.total);
        tax = std::abs(f.tax);
    }
    const QString jobId = source->jobId.value_or(QString());
    const PaymentRepo payments = jobs().payments();
    if (!jobId.isEmpty()) {
        QCoro::Task<std::vector<Invoice>> notesRead = liveCreditNotesOf(repo, source->id);
        const std::vector<Invoice> live = co_await std::move(notesRead);
        // True when no other credit note that isn't cancelled exists for the document. The note
        // being undone is normally in the list itself, which is why it is skipped by id.
        bool last = true;
        for (const Invoice& other : live)
            if (other.id != creditNote.id) last = false;
        QCoro::Task<void> reverting = revertJobRefund(jobId, creditNote.refundRestock, int(creditNote.lineItems.size()),
                                                      last, amount, tax, live, creditNote);
        co_await std::move(reverting);
        // A failure to restore payments is logged and the undo goes on to the status and the
        // deletion. The job revert above has no such guard, so its failure ends the undo.
        try {
            QCoro::Task<int> restoring = payments.restoreJobRefundPayments(jobId);
            co_await std::move(restoring);
        } catch (...) {
            debugLog(QStringLiteral("[RefundFlow] tahsilat geri alınamadı: ") + errorText(std::current_exception()));
        }
    } else {
        // Without a job, the refunded payments are looked up by the document's id.
        try {
            QCoro::Task<int> restoring = payments.restoreInvoiceRefundPayments(source->id);
            co_await std::move(restoring);
        } catch (...) {
            debugLog(QStringLiteral("[RefundFlow] tahsilat geri alınamadı: ") + errorText(std::current_exception()));
        }
    }
    // Only a refund that had set "refunded" needs this; after a partial refund the status was left
    // alone and is left alone here too. The document returns to "paid".
    if (source->status.toLower() == QLatin1String("refunded")) {
        QCoro::Task<void> updating = repo.updateInvoice(source->id, Json{{"status", "paid"}});
        co_await std::move(updating);
        QCoro::Task<void> logging = repo.addHistory(source->id, QStringLiteral("status_change"), creditNote.invoiceNo,
                                                    QStringLiteral("refunded"), QStringLiteral("paid"));
        co_await std::move(logging);
    }
    QCoro::Task<void> removing = repo.deleteInvoice(creditNote.id, true);
    co_await std::move(removing);
}

// The repositories are kept as plain pointers and not owned, so ones passed in must outlive this
// object.
RefundFlow::RefundFlow(InvoiceRepo* invoices, JobRepo* jobs) : invoices_(invoices), jobs_(jobs) {}

// Null is resolved at each call, not in the constructor, so building a RefundFlow doesn't yet
// touch the process-wide repository.
InvoiceRepo& RefundFlow::invoices() const { return invoices_ ? *invoices_ : InvoiceRepo::instance(); }

JobRepo& RefundFlow::jobs() const { return jobs_ ? *jobs_ : JobRepo::instance(); }

// Gathers two facts, whether a receipt was converted into the document and whether its job is
// done, and leaves the verdict to refundEligibilityOf.
QCoro::Task<RefundEligibility> RefundFlow::eligibilityOf(Invoice document) const {
    QCoro::Task<bool> converted = invoices().hasReceiptConvertedInto(document.id);
    const bool fromReceipt = co_await std::move(converted);
    bool jobDone = false;
    if (document.jobId && !document.jobId->isEmpty()) {
        QCoro::Task<std::optional<Job>> read = jobs().getJob(*document.jobId);
        const std::optional<Job> job = co_await std::move(read);
        // No job id, a job that can't be found and a job in another status all count as not done.
        // The comparison ignores case.
        jobDone = job && job->status.toUpper() == QLatin1String("DONE");
    }
    co_return refundEligibilityOf(document, fromReceipt, jobDone);
}

}  // namespace qw
