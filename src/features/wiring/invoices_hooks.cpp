#include "features/invoices/invoice_payment_hooks.h"
#include "features/invoices/quick_invoice_pages.h"
#include "features/invoices/refund_sheets.h"
#include "features/lists/record_openers.h"
#include "features/payment_collection/payment_collection.h"
#include "features/payment_collection/payment_flow_ui.h"
#include "features/wiring/module_hooks.h"

namespace qw::wiring {

void wireInvoicesHooks() {
    setManualJobPaymentRecorder([](PaymentRepo payments, JobRepo jobs, QString currency, QString jobId,
                                   PaymentMethod method, double amount,
                                   std::optional<QString> note) -> QCoro::Task<void> {
        PaymentCollection collection(nullptr, std::move(payments), std::move(jobs));
        QCoro::Task<void> recording =
            collection.recordManualPayment(std::move(currency), std::move(jobId), method, amount, std::move(note));
        co_await std::move(recording);
    });
    // After a payment the quick invoice sheet opens over the screen, not the full form: the user
    // stays where the payment was taken.
    // A counter sale's refund asks through the invoices' refund sheets.
    setRefundQuestions({pickRefundMethod, pickRefundLines, [](QWidget* context, QList<JobUsedItem> lines) {
                            return showRefundLinesSheet(context, std::move(lines), RefundLinesOptions::counterSale());
                        }});
    setJobInvoiceFlow([](QWidget* root, Json job) -> QCoro::Task<void> {
        QCoro::Task<void> shown = showCreateInvoiceFlow(root, std::move(job));
        co_await std::move(shown);
    });
    // The quick-add chain's invoice: the job step, whose "new job" the chain runs, and the review
    // of a job, which goes on to its own done page.
    const auto depsOf = [](const RecordOpenArgs& args) {
        return args.repo.has_value() ? std::any_cast<QuickInvoiceDeps>(args.repo) : QuickInvoiceDeps();
    };
    setQuickStartPage(RecordOpenKind::invoice, [depsOf](QuickAddFlow* flow, RecordOpenArgs args) {
        return quickInvoiceJobPage(flow, depsOf(args), std::move(args.clientId), std::move(args.onNew));
    });
    setQuickSheetOpener(RecordOpenKind::invoice,
                        [depsOf](QuickAddFlow* flow, RecordOpenArgs args, std::function<void(QVariantMap)>) {
                            const auto* job = std::any_cast<Json>(&args.preset);
                            return createInvoiceSheet(flow, depsOf(args), job ? *job : Json::object());
                        });
}

}  // namespace qw::wiring
