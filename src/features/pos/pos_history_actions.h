#pragma once
// What a tap on a row of the counter's sales history runs: the sale's actions menu with
// what it needs loaded (its money, whether it has payment rows a provider took, whether it
// has an invoice), then the chosen action's flow. Each flow asks in a sheet, calls one
// operation of the sale service and reports in a toast; it never writes documents, stock
// or payments itself. A second tap on a document whose action still runs does nothing.
#include "features/framework/refund_questions.h"
#include "features/pos/pos_history.h"
#include "features/records/invoice.h"
#include "ui/toast.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

class InventoryRepo;
class InvoiceRepo;
class PosCartStore;
class PaymentProvider;
class PaymentRepo;
class PosSale;
struct ClaimedRun;
class InFlightClaim;

// The ids of the documents whose guarded action is running, process-wide.
QSet<QString>& posActionsInFlight();

// Whether the document has "confirmed" or "pending" payment rows, and whether one of them
// carries a provider trace.
struct PosPaymentRowCheck {
    bool hasRows = false;
    bool providerTrace = false;
};

struct PosHistoryActionsDeps {
    // The process-wide repositories when null.
    InvoiceRepo* invoices = nullptr;
    InventoryRepo* inventory = nullptr;
    // The counter's cart, emptied when a settled sale was the one it is waiting for.
    PosCartStore* cart = nullptr;

    // The screens; the real sheets and toasts when unset.
    std::function<QCoro::Task<std::optional<QString>>(QWidget*, Invoice, std::optional<PosSaleMoney>, bool providers,
                                                      bool linkedInvoice)>
        menu;
    // A confirmation sheet with a cancel button: title, message, confirm label (all translated).
    std::function<QCoro::Task<bool>(QWidget*, QString title, QString message, QString confirmLabel)> confirm;
    std::function<void(QWidget*, ToastType, QString text)> toast;
    std::function<QCoro::Task<std::optional<RefundLinesResult>>(QWidget*, QList<JobUsedItem>)> pickSelection;
    std::function<QCoro::Task<std::optional<QMap<QString, qint64>>>(QWidget*, QList<JobUsedItem>)> pickRestock;
    std::function<QCoro::Task<std::optional<QString>>(QWidget*, QString method, QString note)> pickMethod;
    std::function<QCoro::Task<void>(QWidget*, Invoice)> details;
    std::function<QCoro::Task<void>(QWidget*, Invoice)> print;
    // Opens a location of the shell (the invoice page).
    std::function<void(QString)> go;
    // Called after a delete, a restore and a live-invoice delete (the list follows the
    // database on its own; this is for a screen that does not).
    std::function<void()> refresh;
};

class PosHistoryActions {
public:
    explicit PosHistoryActions(PosHistoryActionsDeps deps = {});

    // The row's tap: loads, shows the menu and runs the flow of the chosen key.
    QCoro::Task<void> open(QWidget* context, Invoice document) const;
    // The flow of one menu key; an unknown key does nothing.
    QCoro::Task<void> run(QWidget* context, QString key, Invoice document) const;

    // ---- loaders ----
    QCoro::Task<std::optional<PosSaleMoney>> loadPosMoneyState(Invoice document) const;
    QCoro::Task<PosPaymentRowCheck> paymentRowCheck(Invoice document) const;
    QCoro::Task<bool> hasLinkedInvoice(Invoice document) const;

    // ---- flows ----
    QCoro::Task<void> deletePosDocumentFlow(QWidget* context, Invoice document) const;
    QCoro::Task<void> restoreSaleFlow(QWidget* context, Invoice document) const;
    QCoro::Task<void> deleteLiveInvoiceFlow(QWidget* context, Invoice document) const;
    QCoro::Task<void> clearPaymentFlow(QWidget* context, Invoice document) const;
    QCoro::Task<void> invoiceRefundFlow(QWidget* context, Invoice document) const;
    QCoro::Task<void> voidSaleFlow(QWidget* context, Invoice document) const;
    QCoro::Task<void> markPaidFlow(QWidget* context, Invoice document) const;
    QCoro::Task<void> refundSaleFlow(QWidget* context, Invoice document) const;
    // A pending card sale given up: "cancelled", its stock untouched.
    QCoro::Task<void> dropPendingFlow(QWidget* context, Invoice document) const;
    // The rest of an unpaid or pending sale: the collect sheet, a part taken by hand, a part
    // by card on the counter's route (its answer comes later, over the root).
    QCoro::Task<void> collectFlow(QWidget* context, Invoice document) const;
    // A pending sale asked about again: closed when its payment is confirmed now, else the
    // outcome sheet says what happened.
    QCoro::Task<void> checkPendingFlow(QWidget* context, Invoice document) const;

private:
    InvoiceRepo& invoices() const;
    PaymentRepo payments() const;
    PosSale sale() const;
    QCoro::Task<bool> confirm(QWidget* context, QString title, QString message, QString confirmLabel) const;
    void toast(QWidget* context, ToastType kind, QString text) const;
    void refresh() const;
    QCoro::Task<void> clearCartIfSettled(const QString& documentId) const;
    // The card part of a collection, attempt after attempt while the outcome says to retry.
    // `claim` holds the sale while each attempt starts and is given back once the provider answered;
    // while another action holds the sale, no attempt starts.
    // A failure ends the collection with its toast and a fresh list.
    QCoro::Task<void> collectByCard(Invoice document, QString currency, int decimals, double amount,
                                    std::shared_ptr<PaymentProvider> provider,
                                    std::shared_ptr<std::optional<InFlightClaim>> claim) const;
    QCoro::Task<void> cardAttempts(Invoice document, QString currency, int decimals, double amount,
                                   std::shared_ptr<PaymentProvider> provider,
                                   std::shared_ptr<std::optional<InFlightClaim>> claim) const;
    // A failed step of a flow: logged after `logText` and shown as `failureKey`; true when it failed.
    bool failed(QWidget* context, const std::exception_ptr& failure, const QString& logText,
                const char* failureKey = "pos.action_failed") const;
    // Clears the document's payment rows and gives how many; a failure is shown as `failed` does, and gives none.
    QCoro::Task<std::optional<int>> clearPaymentRows(QPointer<QWidget> context, PaymentRepo repo,
                                                     QString invoiceId) const;
    // The document's active refund documents; a failed read is logged after `logText` and counts none.
    QCoro::Task<int> activeRefunds(Invoice document, QString logText) const;
    // The toast of a claimed run (the failure as `failed` shows it); true when it succeeded.
    bool reported(QWidget* context, const ClaimedRun& run, const QString& logText, const char* failureKey,
                  const QString& success) const;

    PosHistoryActionsDeps deps_;
};

// The PDF of a counter document: the archived or the current copy when its paid state
// changed since it was issued, a receipt on the receipt printer (with the drawer when the
// setting says so), the preview when no receipt printer answered or it was unreachable.
// `repo`: where the document's settings and payments are read; the process-wide one when null.
QCoro::Task<void> printPosDocument(QWidget* context, Invoice document, InvoiceRepo* repo = nullptr);

// The history row's tap in the program: the actions over the process-wide repositories.
void openPosSaleActions(QWidget* context, const Invoice& document);

}  // namespace qw
