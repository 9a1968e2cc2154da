#pragma once
// The refund service over the documents and the jobs, with the pieces of a credit note's
// writing that its callers share. The figures themselves are plain calculation in
// records/refund_figures.h.
#include "core/enums.h"
#include "core/job.h"
#include "features/records/invoice.h"
#include "features/records/refund_figures.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace qw {

class InvoiceRepo;
class JobRepo;

// The refund service: holds the two repositories it reads.
class RefundFlow {
public:
    // The process-wide repositories when null.
    explicit RefundFlow(InvoiceRepo* invoices = nullptr, JobRepo* jobs = nullptr);

    // Loads whether a counter-sale receipt became the document and whether
    // its job is DONE, then answers refundEligibilityOf.
    QCoro::Task<RefundEligibility> eligibilityOf(Invoice document) const;

    // ---- writing a refund and undoing it (refund_flow.cpp) ----

    // Figures and checks first, then the credit note, the job with its stock and payments,
    // the history rows and the document's status; a failure after the credit note was
    // written takes back what this refund wrote and deletes the credit note. The number.
    // `fullGiven` is the caller's word on whether this refund completes the document, so that the
    // status goes with the payments the caller settles; without it the job's rest, or the
    // money refunded, decides.
    QCoro::Task<QString> createRefund(QList<InvoiceLineItem> chosen, std::optional<QString> note, Invoice document,
                                      std::optional<QString> method, QMap<QString, qint64> restock,
                                      std::optional<bool> fullGiven = std::nullopt) const;
    // Gives back what the credit note refunded (job figures, stock, payments, the document's
    // paid status) and deletes it.
    QCoro::Task<void> undoRefund(Invoice creditNote) const;
    // The job's figures as they were before a refund of `amount` and `tax`.
    QCoro::Task<void> revertJobRefund(QString jobId, QMap<QString, qint64> restock, int lineCount, bool last,
                                      double amount, double tax, std::vector<Invoice> liveCreditNotes,
                                      Invoice creditNote) const;

    // Called with the name of each write step before it runs ("credit_note", "job",
    // "payments", "history", "document"); a throw there fails the refund at that step.
    void setCheckpoint(std::function<void(const QString&)> checkpoint) { checkpoint_ = std::move(checkpoint); }

private:
    InvoiceRepo& invoices() const;
    JobRepo& jobs() const;
    InvoiceRepo* invoices_;
    JobRepo* jobs_;
    std::function<void(const QString&)> checkpoint_;
};

// The used items after an undo: restocked quantities added back, items that had gone made
// again from their stock item (skipped when the stock item is gone).
QList<JobUsedItem> usedItemsAfterUndo(const QList<JobUsedItem>& usedItems, const QMap<QString, qint64>& restock,
                                      const QMap<QString, JobUsedItem>& stockItems);

// A refund document's notes: the text, then the number after a blank unless the text holds
// it; a non-blank reason after a line break, or alone when it names the number itself.
QString joinInfoLines(const QString& text, const QString& number, const QString& reason);

// The translation key a refund failure shows: "invoices.refund_exceeds" or "common.error".
QString refundErrorText(const std::exception_ptr& error);

}  // namespace qw
