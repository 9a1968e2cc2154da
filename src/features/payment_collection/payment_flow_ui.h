#pragma once
// What the collection road shows on the way: toasts, question sheets, the payment sheets,
// the terminal's progress sheet, and the root window the outcome is shown over. One
// process-wide set; the program uses the real screens, tests put in their own.
#include "core/json_fwd.h"
#include "features/payments/payment_outcome.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace qw {

class PaymentProvider;

// A question sheet; `showCancel` adds "common.cancel" beside the confirm button.
struct PaymentQuestion {
    QString title;
    QString message;
    QString confirmLabel;
    bool showCancel = true;
    QString cancelLabel;  // empty: "common.cancel"
};

// A question of translation keys.
PaymentQuestion paymentQuestion(const QString& titleKey, const QString& messageKey, const QString& confirmKey,
                                bool showCancel = true);

struct PaymentFlowUi {
    // The root navigator's window, or none when it has no mounted context.
    std::function<QWidget*()> root;
    // Texts arrive translated.
    std::function<void(QWidget*, QString)> errorToast;
    std::function<void(QWidget*, QString)> successToast;
    std::function<void(QWidget*, QString)> warningToast;
    // True only when the user confirmed.
    std::function<QCoro::Task<bool>(QWidget*, PaymentQuestion)> ask;
    std::function<QCoro::Task<bool>(QWidget*, double invoiceTotal, double jobAmount)> invoiceAmountDiffers;
    std::function<QCoro::Task<std::optional<CollectChoice>>(QWidget*, CollectSheetRequest)> collectSheet;
    std::function<QCoro::Task<std::optional<PaymentOutcomeResult>>(QWidget*, OutcomeSheetRequest)> outcomeSheet;
    std::function<void(QWidget*, PaymentProvider*)> showTerminalProgress;
    std::function<void()> closeTerminalProgress;
    // The invoice creation for the job's column map, over the root.
    std::function<QCoro::Task<void>(QWidget*, Json job)> createInvoice;
    // An in-app location opened over the root ("/jobs/<id>", "/jobs").
    std::function<void(QString location)> openLocation;
    // An in-app location pushed on top of the current page, which back returns to.
    std::function<void(QString location)> pushLocation;

    static PaymentFlowUi& instance();
    // Entries left empty take the program's own screens.
    static void setInstance(PaymentFlowUi ui);
    static void reset() { setInstance({}); }
};

// The program's invoice creation for a job, the default of `createInvoice`; the invoices module's
// wiring sets it at start.
using JobInvoiceFlow = std::function<QCoro::Task<void>(QWidget* root, Json job)>;
void setJobInvoiceFlow(JobInvoiceFlow flow);

}  // namespace qw
