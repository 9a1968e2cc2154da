#pragma once
// What the document page holds and does behind its layout: the document with the facts
// around it (credit note, refunds, source of a credit note, payments, client e-mail,
// counter-sale number), and the actions that move its status, mark it paid, correct its
// payment method, delete, refund and undo a refund. Every step after a wait asks first
// whether the page is still there.
#include "data/tables/job_payments_table.h"
#include "features/invoices/invoice_detail_rules.h"
#include "features/invoices/invoice_repo.h"
#include "features/invoices/refund_flow.h"
#include "features/jobs/job_repo.h"
#include "features/payments/payment_repo.h"
#include "features/records/invoice.h"

#include <QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <optional>

namespace qw {

// A question in a sheet: a confirm button, and a cancel button unless it only informs.
struct InvoiceQuestion {
    QString title;
    QString message;
    QString confirmLabel;  // translated
    bool cancel = true;
    bool dismissible = true;
    bool operator==(const InvoiceQuestion&) const = default;
};

// The method sheet: a title, the method keys offered and the one marked as current.
struct InvoiceMethodChoice {
    QString titleKey;
    QStringList methods;
    QString current;
};

// What a refund asks besides the questions; none from any of them ends the refund.
struct RefundChoiceHooks {
    // The lines to refund (the invoice form in its credit-note mode): "lines" (line maps with
    // "id" and "quantity") and "note". No refund without it.
    std::function<QCoro::Task<std::optional<QVariantMap>>(QWidget*, Invoice)> chooseLines;
    // The offered used items -> item id -> quantity back to stock; the restock sheet when unset.
    std::function<QCoro::Task<std::optional<QMap<QString, qint64>>>(QWidget*, QList<JobUsedItem>)> chooseRestock;
    // The preselected method and a note -> the method key; the method sheet when unset.
    std::function<QCoro::Task<std::optional<QString>>(QWidget*, QString, QString)> chooseMethod;
    // Handed to RefundFlow::setCheckpoint.
    std::function<void(const QString&)> checkpoint;
};

struct InvoiceDetailDeps {
    InvoiceRepo invoices = InvoiceRepo::instance();
    JobRepo jobs = JobRepo::instance();
    // Goes to a location of the shell (job, client, vehicle, property, sale history).
    std::function<void(const QString& location)> go;
    // Pushes the edit form for the id and completes when it closes.
    std::function<QCoro::Task<void>(QString id)> edit;
    // Pushes the client's page and completes when it closes; `go` when unset.
    std::function<QCoro::Task<void>(QString clientId)> openClient;
    // Pushes another document's page (the credit note) and completes when it closes.
    std::function<QCoro::Task<void>(QString id, QString number)> openDocument;
    // The questions, toasts, method sheet and e-mail step; the sheets and toasts when unset.
    std::function<QCoro::Task<bool>(QWidget*, InvoiceQuestion)> ask;
    std::function<void(QWidget*, bool error, QString text)> toast;
    std::function<QCoro::Task<std::optional<QString>>(QWidget*, InvoiceMethodChoice)> pickMethod;
    // E-mails the document and offers to mark a draft sent; true when it was marked sent.
    std::function<QCoro::Task<bool>(QWidget*, QString invoiceId, QString address)> email;
    // The PDF preview of the document; openPdfPreview over the rendered document when unset.
    std::function<QCoro::Task<void>(QWidget*, Invoice)> preview;
    RefundChoiceHooks refund;
};

class InvoiceDetailState {
public:
    struct Hooks {
        std::function<void()> changed;
        // The page deletes its own record now; the deleted-record guard keeps quiet.
        std::function<void()> markDeleteStarted;
        std::function<void()> close;
        // Which document to show after a load: the new one, else the old one while the
        // guard says the record was seen and is not within this page's own delete.
        std::function<std::optional<Invoice>(const std::optional<Invoice>& next, const std::optional<Invoice>& shown)>
            choose;
        // Runs `fn` after the next frame (the mark-paid start).
        std::function<void(std::function<void()> fn)> afterFrame;
    };

    InvoiceDetailState(QWidget* screen, QString invoiceId, bool startMarkPaid, InvoiceDetailDeps deps, Hooks hooks);

    const QString& invoiceId() const { return invoiceId_; }
    const std::optional<Invoice>& document() const { return document_; }
    bool loading() const { return loading_; }
    bool hasCreditNote() const { return hasCreditNote_; }
    const std::optional<QString>& creditNoteId() const { return creditNoteId_; }
    const std::optional<QString>& creditNoteNumber() const { return creditNoteNumber_; }
    bool fullyRefunded() const { return fullyRefunded_; }
    const QString& sourceJobId() const { return sourceJobId_; }
    const QString& sourceJobTitle() const { return sourceJobTitle_; }
    bool sourceIsCounterSale() const { return sourceIsCounterSale_; }
    double paidAmount() const { return paidAmount_; }
    const QStringList& paymentMethods() const { return paymentMethods_; }
    const QString& clientEmail() const { return clientEmail_; }
    const std::optional<QString>& posSearchNumber() const { return posSearchNumber_; }
    bool markPaidStarted() const { return markPaidStarted_; }
    const InvoiceDetailDeps& deps() const { return deps_; }

    // The status as stored, "draft" while none is loaded.
    QString status() const;
    bool isCreditNote() const;
    bool isCounterSaleDocument() const;
    // The job the page shows: the document's own, else a credit note's source's.
    QString shownJobId() const;
    QString shownJobTitle() const;
    InvoiceDetailFacts facts() const;
    bool canChangeTo(const QString& target) const;
    bool ensureCanChangeTo(const QString& target);
    // The settings in the document's currency, and an amount in them.
    InvoiceSettings documentSettings() const;
    QString formatAmount(double amount) const;
    // The method row may be tapped: paid, something paid, fewer than two methods.
    bool canChangeMethod() const;

    QCoro::Task<void> loadInvoice(bool silent = false);
    QCoro::Task<void> loadPaymentState();
    QCoro::Task<void> loadClientEmail();
    QCoro::Task<void> loadPosSearchNumber();
    void startMarkPaidOnce();
    QCoro::Task<void> previewPdf();
    // The clients table changed or the client page closed: the e-mail is read again.
    void clientChanged();

    // The menu's handler: preview, send, edit, cancel, revert, refund, undo_refund, delete.
    QCoro::Task<void> onAction(QString key);
    QCoro::Task<void> markAsSent();
    QCoro::Task<void> sendByEmail();
    QCoro::Task<void> confirmCancel();
    QCoro::Task<void> confirmRevertToDraft();
    QCoro::Task<void> confirmRevertToSent();
    QCoro::Task<bool> hasCollectedPayments();
    QCoro::Task<void> confirmDelete();
    QCoro::Task<void> openEdit();
    QCoro::Task<void> openClientPage();

    QCoro::Task<void> markPaid();
    QCoro::Task<bool> recordRestBeforePaid(QString method);
    QCoro::Task<bool> recordDocumentRest(QString method);
    QCoro::Task<void> changePaymentMethod();

    QCoro::Task<void> refund();
    // Whether to go on with the refund; the sheets and toasts of the refusals.
    QCoro::Task<bool> confirmEligibility(RefundEligibility eligibility);
    // Item id -> quantity back to stock, empty when nothing is offered; none when cancelled.
    QCoro::Task<std::optional<QMap<QString, qint64>>> pickRestock(std::optional<Job> job,
                                                                  QMap<QString, qint64> suggested);
    QCoro::Task<std::optional<QString>> pickRefundMethodFor(Invoice document);
    QCoro::Task<void> undoRefund();

private:
    void changed() const;
    QCoro::Task<void> startMarkPaidNow();
    QCoro::Task<bool> ask(InvoiceQuestion question);
    void toast(bool error, const QString& key) const;
    void toastText(bool error, const QString& text) const;
    // Inside a catch: the error logged after `what`, and the error notice while the screen is open.
    void failed(const QPointer<QWidget>& screen, const QString& what) const;
    // After a change went through: its notice and the invoice read again, unless the screen is gone.
    QCoro::Task<void> noticeAndReload(QPointer<QWidget> screen, QString key);
    QCoro::Task<std::optional<QString>> pickMethod(InvoiceMethodChoice choice);
    // Writes the status with the given extra columns and its history entry, then the toast and a reload.
    QCoro::Task<void> writeStatus(QString target, Json extra, QString successKey);
    PaymentRepo payments() const { return deps_.jobs.payments(); }

    QPointer<QWidget> screen_;
    QString invoiceId_;
    bool startMarkPaid_ = false;
    InvoiceDetailDeps deps_;
    Hooks hooks_;

    std::optional<Invoice> document_;
    bool loading_ = true;
    bool hasCreditNote_ = false;
    std::optional<QString> creditNoteId_;
    std::optional<QString> creditNoteNumber_;
    bool fullyRefunded_ = false;
    QString sourceJobId_;
    QString sourceJobTitle_;
    bool sourceIsCounterSale_ = false;
    double paidAmount_ = 0;
    QStringList paymentMethods_;
    QString clientEmail_;
    std::optional<QString> emailClientId_;
    std::optional<QString> posSearchNumber_;
    bool markPaidStarted_ = false;
};

// The method sheet of mark paid and of the method correction: one row per method with its
// icon, the current one checked.
QCoro::Task<std::optional<QString>> showInvoiceMethodSheet(QWidget* context, InvoiceMethodChoice choice);

}  // namespace qw
