/*
 * Keeps one process-wide set of callbacks through which payment code shows toasts, sheets and
 * pages. Empty entries are filled with functions that reach the real screens, both when the set is
 * first used and whenever it is replaced. The invoice flow sits in a separate slot, which the
 * default invoice entry reads on every call, so setting it later still takes effect.
 */
#include "features/payment_collection/payment_flow_ui.h"

#include "core/async.h"
#include "core/json.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/payments/payment_rules.h"
#include "features/payments/payment_sheets.h"
#include "features/payments/terminal/terminal_progress_sheet.h"
#include "settings/settings_service.h"
#include "ui/app_router.h"
#include "ui/confirm_sheet.h"
#include "ui/toast.h"

namespace qw {

namespace {

JobInvoiceFlow& jobInvoiceFlow() {
    static JobInvoiceFlow flow;
    return flow;
}

PaymentFlowUi withDefaults(PaymentFlowUi ui) {
    // The window is looked up on each call, so the result follows the navigator's current context
    // and can be null.
    if (!ui.root) ui.root = [] { return rootNavigatorKey().currentContext(); };
    if (!ui.errorToast) ui.errorToast = [](QWidget* w, QString t) { showErrorToast(w, t); };
    if (!ui.successToast) ui.successToast = [](QWidget* w, QString t) { showSuccessToast(w, t); };
    if (!ui.warningToast) ui.warningToast = [](QWidget* w, QString t) { showWarningToast(w, t); };
    if (!ui.ask)
        ui.ask = [](QWidget* w, PaymentQuestion q) -> QCoro::Task<bool> {
            ConfirmOptions o;
            o.confirmLabel = q.confirmLabel;
            o.showCancel = q.showCancel;
            o.cancelLabel = q.cancelLabel;
            QCoro::Task<std::optional<bool>> asking = showConfirmSheet(w, q.message, q.title, o);
            const std::optional<bool> answer = co_await std::move(asking);
            // A sheet closed without an answer yields no value and counts as a refusal.
            co_return answer.value_or(false);
        };
    if (!ui.invoiceAmountDiffers)
        ui.invoiceAmountDiffers = [](QWidget* w, double invoiceTotal, double jobAmount) {
            return askInvoiceAmountDiffers(w, invoiceTotal, jobAmount, SettingsService::instance().invoiceSettings());
        };
    if (!ui.collectSheet) ui.collectSheet = showCollectPaymentSheet;
    if (!ui.outcomeSheet) ui.outcomeSheet = showPaymentOutcomeSheet;
    if (!ui.showTerminalProgress) ui.showTerminalProgress = showTerminalProgressIfTerminal;
    if (!ui.closeTerminalProgress) ui.closeTerminalProgress = closeTerminalProgressSheet;
    if (!ui.openLocation)
        ui.openLocation = [](QString location) {
            // With no router registered yet the request is dropped; it is not queued for later.
            if (AppRouter* router = rootNavigatorKey().router) openDeepLink(*router, location);
        };
    if (!ui.pushLocation)
        ui.pushLocation = [](QString location) {
            if (AppRouter* router = rootNavigatorKey().router)
                detach(router->push(location), router, QStringLiteral("PaymentFlowUi"));
        };
    if (!ui.createInvoice)
        // Read when asked: the wiring sets it after this default is first made.
        ui.createInvoice = [](QWidget* root, Json job) -> QCoro::Task<void> {
            // The copy lives in this coroutine's frame, so a setJobInvoiceFlow call while the flow
            // is suspended cannot destroy the function being run.
            const JobInvoiceFlow flow = jobInvoiceFlow();
            if (!flow) {
                debugLog(QStringLiteral("[PaymentFlowUi] no invoice flow for a job"));
                co_return;
            }
            QCoro::Task<void> shown = flow(root, std::move(job));
            co_await std::move(shown);
        };
    return ui;
}

}  // namespace

void setJobInvoiceFlow(JobInvoiceFlow flow) { jobInvoiceFlow() = std::move(flow); }

PaymentQuestion paymentQuestion(const QString& titleKey, const QString& messageKey, const QString& confirmKey,
                                bool showCancel) {
    PaymentQuestion q;
    q.title = translate(titleKey);
    q.message = translate(messageKey);
    q.confirmLabel = translate(confirmKey);
    q.showCancel = showCancel;
    return q;
}

PaymentFlowUi& PaymentFlowUi::instance() {
    static PaymentFlowUi ui = withDefaults({});
    return ui;
}

// Replaces the whole set instead of merging: an entry overridden earlier and left empty now goes
// back to its default. References from instance() stay valid and see the new entries.
void PaymentFlowUi::setInstance(PaymentFlowUi ui) { instance() = withDefaults(std::move(ui)); }

}  // namespace qw
