#include "features/pos/pos_history_actions.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/money.h"
#include "core/translations.h"
#include "data/queries/job_payments_dao.h"
#include "features/documents/document_pdf_files.h"
#include "features/framework/document_copy_sheet.h"
#include "features/inventory/inventory_repo.h"
#include "features/invoices/document_rest.h"
#include "features/invoices/invoice_detail_rules.h"
#include "features/invoices/invoice_repo.h"
#include "features/jobs/job_repo.h"
#include "features/payment_collection/payment_flow_ui.h"
#include "features/payments/card_route.h"
#include "features/payments/payment_gate.h"
#include "features/payments/payment_repo.h"
#include "features/payments/sumup_provider.h"
#include "features/payments/terminal/terminal_texts.h"
#include "features/pos/pos_card_attempt.h"
#include "features/pos/pos_cart_store.h"
#include "features/pos/pos_reconciler.h"
#include "features/pos/pos_sale.h"
#include "features/records/payment_text.h"
#include "platform/printing/printer_service.h"
#include "platform/printing/receipt_hooks.h"
#include "settings/settings_service.h"
#include "ui/app_router.h"
#include "ui/confirm_sheet.h"
#include "ui/layout_helpers.h"
#include "ui/pdf_preview_screen.h"
#include "ui/print_outcome_toast.h"

#include <QPointer>
#include <algorithm>

namespace qw {

// How a claimed operation went: not run (the id was taken), run, or run and failed.
struct ClaimedRun {
    bool ran = false;
    std::exception_ptr failure;
};

// Holds a document's id in the in-flight set for the life of one operation.
class InFlightClaim {
public:
    explicit InFlightClaim(QString id) : id_(std::move(id)), held_(!posActionsInFlight().contains(id_)) {
        if (held_) posActionsInFlight().insert(id_);
    }
    ~InFlightClaim() {
        if (held_) posActionsInFlight().remove(id_);
    }
    InFlightClaim(const InFlightClaim&) = delete;
    InFlightClaim& operator=(const InFlightClaim&) = delete;
    bool held() const { return held_; }

private:
    QString id_;
    bool held_;
};

namespace {

const QString kTag = QStringLiteral("[PosHistory] ");
const QString kCollectFailed = QStringLiteral("tahsilat akışı: ");

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

bool filled(const std::optional<QString>& text) { return !text.value_or(QString()).trimmed().isEmpty(); }

bool busy(const Invoice& document) { return posActionsInFlight().contains(document.id); }

// Runs the step; its failure is kept in `failure` instead of thrown.
QCoro::Task<void> runCatching(std::function<QCoro::Task<void>()> step, std::exception_ptr& failure) {
    try {
        QCoro::Task<void> running = step();
        co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
}

// Runs the operation with the document's id in the in-flight set, freed also after a failure.
QCoro::Task<ClaimedRun> runClaimed(QString id, std::function<QCoro::Task<void>()> operation) {
    ClaimedRun out;
    const InFlightClaim claim(id);
    if (!claim.held()) co_return out;
    out.ran = true;
    QCoro::Task<void> running = runCatching(std::move(operation), out.failure);
    co_await std::move(running);
    co_return out;
}

QString withRefundsNote(QString message, int refunds) {
    if (refunds > 0) message += QStringLiteral("\n\n") + tx("pos.void_cancels_refunds");
    return message;
}

}  // namespace

QSet<QString>& posActionsInFlight() {
    static QSet<QString> ids;
    return ids;
}

PosHistoryActions::PosHistoryActions(PosHistoryActionsDeps deps) : deps_(std::move(deps)) {}

InvoiceRepo& PosHistoryActions::invoices() const { return deps_.invoices ? *deps_.invoices : InvoiceRepo::instance(); }

PaymentRepo PosHistoryActions::payments() const { return PaymentRepo(invoices().deps()); }

PosSale PosHistoryActions::sale() const {
    InventoryRepo* inventory = deps_.inventory ? deps_.inventory : &InventoryRepo::instance();
    return PosSale(invoices().deps(), &invoices(), inventory);
}

QCoro::Task<bool> PosHistoryActions::confirm(QWidget* context, QString title, QString message,
                                             QString confirmLabel) const {
    if (deps_.confirm) {
        QCoro::Task<bool> asking = deps_.confirm(context, title, message, confirmLabel);
        co_return co_await std::move(asking);
    }
    ConfirmOptions options;
    options.confirmLabel = confirmLabel;
    options.showCancel = true;
    QCoro::Task<std::optional<bool>> asking = showConfirmSheet(context, message, title, options);
    co_return (co_await std::move(asking)).value_or(false);
}

void PosHistoryActions::toast(QWidget* context, ToastType kind, QString text) const {
    if (!context) return;
    if (deps_.toast) {
        deps_.toast(context, kind, text);
        return;
    }
    showToast(context, text, kind);
}

bool PosHistoryActions::failed(QWidget* context, const std::exception_ptr& failure, const QString& logText,
                               const char* failureKey) const {
    if (!failure) return false;
    debugLog(kTag + logText + errorText(failure));
    toast(context, ToastType::error, tx(failureKey));
    return true;
}

QCoro::Task<std::optional<int>> PosHistoryActions::clearPaymentRows(QPointer<QWidget> context, PaymentRepo repo,
                                                                    QString invoiceId) const {
    std::exception_ptr failure;
    int handled = 0;
    try {
        QCoro::Task<int> clearing = repo.clearInvoicePayments(invoiceId);
        handled = co_await std::move(clearing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failed(context, failure, QStringLiteral("ödeme kaydı temizlenemedi: "), "common.error")) co_return std::nullopt;
    co_return handled;
}

QCoro::Task<int> PosHistoryActions::activeRefunds(Invoice document, QString logText) const {
    int refunds = 0;
    try {
        const PosSale service = sale();
        QCoro::Task<int> counting = service.countActiveRefundDocuments(document);
        refunds = co_await std::move(counting);
    } catch (const std::exception& e) {
        debugLog(kTag + logText + errorText(e));
    }
    co_return refunds;
}

bool PosHistoryActions::reported(QWidget* context, const ClaimedRun& run, const QString& logText,
                                 const char* failureKey, const QString& success) const {
    if (!run.ran || failed(context, run.failure, logText, failureKey)) return false;
    toast(context, ToastType::success, success);
    return true;
}

void PosHistoryActions::refresh() const {
    if (deps_.refresh) deps_.refresh();
}

// ---------------------------------------------------------------- loaders

QCoro::Task<std::optional<PosSaleMoney>> PosHistoryActions::loadPosMoneyState(Invoice document) const {
    try {
        const PaymentRepo repo = payments();
        QCoro::Task<double> summing = repo.confirmedPaidForInvoice(document.id);
        const double paid = co_await std::move(summing);
        QCoro::Task<std::vector<JobPaymentsTableData>> reading = repo.paymentsForInvoice(document.id);
        std::vector<JobPaymentsTableData> rows = co_await std::move(reading);
        co_return posSaleMoneyOf(document, paid, std::move(rows), invoices().settings().decimalPlaces());
    } catch (const std::exception& e) {
        debugLog(kTag + QStringLiteral("para durumu okunamadı: ") + errorText(e));
    }
    co_return std::nullopt;
}

QCoro::Task<PosPaymentRowCheck> PosHistoryActions::paymentRowCheck(Invoice document) const {
    PosPaymentRowCheck check;
    const std::optional<QString> user = invoices().currentUserId();
    if (document.id.isEmpty() || !user) co_return check;
    try {
        QCoro::Task<std::vector<JobPaymentsTableData>> reading =
            invoices().database().dao<JobPaymentsDao>().paymentsOfInvoiceQuery(*user, document.id);
        for (const JobPaymentsTableData& row : co_await std::move(reading)) {
            check.hasRows = true;
            if (anyNotBlank(row.ourRef, row.provider, row.providerRef)) check.providerTrace = true;
        }
    } catch (const std::exception& e) {
        debugLog(kTag + QStringLiteral("ödeme kaydı kontrolü düştü: ") + errorText(e));
        co_return PosPaymentRowCheck{};
    }
    co_return check;
}

QCoro::Task<bool> PosHistoryActions::hasLinkedInvoice(Invoice document) const {
    if (!document.isSaleDocument()) co_return false;
    if (document.documentType == QLatin1String("invoice")) co_return true;
    try {
        QCoro::Task<std::optional<Invoice>> reading = invoices().getInvoice(document.internalNotes.trimmed());
        co_return (co_await std::move(reading)).has_value();
    } catch (const std::exception& e) {
        debugLog(kTag + QStringLiteral("bağlı fatura okunamadı: ") + errorText(e));
    }
    co_return true;
}

// ---------------------------------------------------------------- menu

QCoro::Task<void> PosHistoryActions::open(QWidget* context, Invoice document) const {
    const QPointer<QWidget> ctx(context);
    QCoro::Task<std::optional<PosSaleMoney>> money = loadPosMoneyState(document);
    const std::optional<PosSaleMoney> state = co_await std::move(money);
    QCoro::Task<PosPaymentRowCheck> checking = paymentRowCheck(document);
    const PosPaymentRowCheck check = co_await std::move(checking);
    QCoro::Task<bool> linking = hasLinkedInvoice(document);
    const bool linked = co_await std::move(linking);
    const bool providers = check.hasRows && check.providerTrace;
    if (!ctx) co_return;
    QCoro::Task<std::optional<QString>> choosing =
        deps_.menu ? deps_.menu(ctx, document, state, providers, linked)
                   : showPosSaleActionsMenu(ctx, document, state, providers, linked);
    const std::optional<QString> key = co_await std::move(choosing);
    if (!key || !ctx) co_return;
    QCoro::Task<void> running = run(ctx, *key, document);
    co_await std::move(running);
}

QCoro::Task<void> PosHistoryActions::run(QWidget* context, QString key, Invoice document) const {
    using Flow = QCoro::Task<void> (PosHistoryActions::*)(QWidget*, Invoice) const;
    static const QHash<QString, Flow> flows = {
        {QStringLiteral("mark_paid"), &PosHistoryActions::markPaidFlow},
        {QStringLiteral("refund"), &PosHistoryActions::refundSaleFlow},
        {QStringLiteral("void"), &PosHistoryActions::voidSaleFlow},
        {QStringLiteral("invoice_refund"), &PosHistoryActions::invoiceRefundFlow},
        {QStringLiteral("clear_payment"), &PosHistoryActions::clearPaymentFlow},
        {QStringLiteral("delete_invoice"), &PosHistoryActions::deleteLiveInvoiceFlow},
        {QStringLiteral("restore"), &PosHistoryActions::restoreSaleFlow},
        {QStringLiteral("delete"), &PosHistoryActions::deletePosDocumentFlow},
        {QStringLiteral("drop_pending"), &PosHistoryActions::dropPendingFlow},
        {QStringLiteral("collect"), &PosHistoryActions::collectFlow},
        {QStringLiteral("check_pending"), &PosHistoryActions::checkPendingFlow},
    };
    if (const auto it = flows.constFind(key); it != flows.constEnd()) {
        QCoro::Task<void> flow = (this->**it)(context, document);
        co_await std::move(flow);
        co_return;
    }
    if (key == QLatin1String("view_invoice")) {
        const QString owner = document.paymentOwnerId();
        const QString location = QStringLiteral("/invoices/") + owner;
        if (owner.isEmpty()) co_return;
        if (deps_.go) {
            deps_.go(location);
        } else if (AppRouter* router = rootNavigatorKey().router) {
            // The invoice page opens over the history, which stays under it.
            QCoro::Task<std::optional<QVariant>> pushing = router->push(location);
            co_await std::move(pushing);
        }
    } else if (key == QLatin1String("details")) {
        QCoro::Task<void> shown =
            deps_.details ? deps_.details(context, document) : showPosSaleDetails(context, document);
        co_await std::move(shown);
    } else if (key == QLatin1String("print")) {
        QCoro::Task<void> printing =
            deps_.print ? deps_.print(context, document) : printPosDocument(context, document, &invoices());
        co_await std::move(printing);
    }
}

// ---------------------------------------------------------------- flows

QCoro::Task<void> PosHistoryActions::deletePosDocumentFlow(QWidget* context, Invoice document) const {
    const QPointer<QWidget> ctx(context);
    if (!document.isVoidOrRefund()) co_return;
    std::optional<Invoice> pair;
    if (isRefundReceipt(document) && document.posLinkId()) {
        try {
            QCoro::Task<std::optional<Invoice>> reading = invoices().getInvoice(*document.posLinkId());
            pair = co_await std::move(reading);
        } catch (const std::exception& e) {
            debugLog(kTag + QStringLiteral("orijinal okunamadı: ") + errorText(e));
        }
        // A cancelled refund goes alone: its standing sale stays.
        if (pair && document.status.toLower() == QLatin1String("cancelled") &&
            pair->status.toLower() != QLatin1String("cancelled"))
            pair.reset();
    }
    QString message =
        pair ? translateArgs(QStringLiteral("pos.delete_pair_confirm"), {document.invoiceNo, pair->invoiceNo})
             : translateArgs(QStringLiteral("pos.delete_confirm"), {document.invoiceNo});
    try {
        const PaymentRepo repo = payments();
        double confirmed = 0;
        double provider = 0;
        QStringList ids{document.id};
        if (pair) ids << pair->id;
        for (const QString& id : ids) {
            QCoro::Task<double> paid = repo.confirmedPaidForInvoice(id);
            confirmed += co_await std::move(paid);
            QCoro::Task<double> taken = repo.providerPaidForInvoice(id);
            provider += co_await std::move(taken);
        }
        const InvoiceSettings settings = invoices().settings().invoiceSettings();
        if (std::abs(confirmed) > 0)
            message += QStringLiteral("\n\n") +
                       translateArgs(QStringLiteral("pos.delete_payment_note"), {settings.formatMoney(confirmed)});
        if (std::abs(provider) > 0)
            message += QStringLiteral("\n\n") +
                       translateArgs(QStringLiteral("pos.delete_provider_note"), {settings.formatMoney(provider)});
    } catch (const std::exception& e) {
        debugLog(kTag + QStringLiteral("silme özeti okunamadı: ") + errorText(e));
    }
    if (!ctx) co_return;
    QCoro::Task<bool> asking = confirm(ctx, tx("common.delete"), message, tx("common.delete"));
    if (!co_await std::move(asking) || !ctx) co_return;
    std::exception_ptr failure;
    try {
        QCoro::Task<void> removing = invoices().deleteInvoice(document.id, true);
        co_await std::move(removing);
        if (pair) {
            QCoro::Task<void> removingPair = invoices().deleteInvoice(pair->id, true);
            co_await std::move(removingPair);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failed(ctx, failure, QStringLiteral("silme başarısız: "), "common.error")) co_return;
    refresh();
    toast(ctx, ToastType::success, tx("pos.delete_done"));
}

QCoro::Task<void> PosHistoryActions::restoreSaleFlow(QWidget* context, Invoice document) const {
    const QPointer<QWidget> ctx(context);
    if (!document.isCancelledSale() || busy(document)) co_return;
    QCoro::Task<bool> asking =
        confirm(ctx, tx("pos.restore_title"),
                translateArgs(QStringLiteral("pos.restore_message"), {document.invoiceNo}), tx("pos.restore_action"));
    if (!co_await std::move(asking) || !ctx) co_return;
    const PosSale service = sale();
    QCoro::Task<ClaimedRun> running =
        runClaimed(document.id, [service, document]() { return service.restoreSale(document); });
    const ClaimedRun run = co_await std::move(running);
    if (!run.ran) co_return;
    if (!run.failure) {
        toast(ctx, ToastType::success, tx("pos.restore_done"));
        refresh();
        co_return;
    }
    try {
        std::rethrow_exception(run.failure);
    } catch (const InsufficientStockException& e) {
        toast(ctx, ToastType::warning, translateArgs(QStringLiteral("pos.restore_no_stock"), {e.message()}));
    } catch (...) {
        debugLog(kTag + QStringLiteral("kurtarma düştü: ") + errorText(run.failure));
        toast(ctx, ToastType::error, tx("common.error"));
    }
}

QCoro::Task<void> PosHistoryActions::deleteLiveInvoiceFlow(QWidget* context, Invoice document) const {
    const QPointer<QWidget> ctx(context);
    if (!document.isLiveInvoice() || busy(document)) co_return;
    QCoro::Task<PosPaymentRowCheck> checking = paymentRowCheck(document);
    const PosPaymentRowCheck check = co_await std::move(checking);
    if (!ctx) co_return;
    if (check.hasRows && check.providerTrace) {
        QCoro::Task<bool> asking =
            confirm(ctx, tx("pos.delete_invoice_payment_title"), tx("pos.delete_invoice_payment_message"),
                    tx("payments.clear_payment_action"));
        if (!co_await std::move(asking) || !ctx) co_return;
        QCoro::Task<std::optional<int>> clearing = clearPaymentRows(ctx, payments(), document.id);
        if (!co_await std::move(clearing)) co_return;
    }
    QCoro::Task<int> counting = activeRefunds(document, QStringLiteral("iade belgeleri okunamadı: "));
    const int refunds = co_await std::move(counting);
    if (!ctx) co_return;
    QCoro::Task<bool> asking = confirm(
        ctx, tx("pos.delete_invoice_title"),
        withRefundsNote(translateArgs(QStringLiteral("pos.delete_invoice_message"), {document.invoiceNo}), refunds),
        tx("pos.delete_invoice_action"));
    if (!co_await std::move(asking) || !ctx) co_return;
    const PosSale service = sale();
    QCoro::Task<ClaimedRun> running =
        runClaimed(document.id, [service, document]() { return service.deleteLiveInvoice(document); });
    const ClaimedRun run = co_await std::move(running);
    if (reported(ctx, run, QStringLiteral("fatura silme düştü: "), "common.error", tx("pos.delete_invoice_done")))
        refresh();
}

QCoro::Task<void> PosHistoryActions::clearPaymentFlow(QWidget* context, Invoice document) const {
    const QPointer<QWidget> ctx(context);
    if (!document.isPaidSale()) co_return;
    const PaymentRepo paymentRepo = payments();
    QCoro::Task<double> summing = paymentRepo.confirmedPaidForInvoice(document.id);
    const double paid = co_await std::move(summing);
    if (!ctx) co_return;
    if (!(paid > 0)) {
        toast(ctx, ToastType::warning, tx("payments.clear_payment_none"));
        co_return;
    }
    const QString amount = invoices().settings().invoiceSettings().formatMoney(paid);
    QCoro::Task<bool> asking = confirm(ctx, tx("payments.clear_payment_action"),
                                       translateArgs(QStringLiteral("payments.clear_payment_confirm"), {amount}),
                                       tx("payments.clear_payment_action"));
    if (!co_await std::move(asking) || !ctx) co_return;
    QCoro::Task<std::optional<int>> clearing = clearPaymentRows(ctx, paymentRepo, document.id);
    const std::optional<int> handled = co_await std::move(clearing);
    if (!handled) co_return;
    toast(ctx, ToastType::success,
          translateArgs(QStringLiteral("payments.clear_payment_done"), {QString::number(*handled)}));
}

QCoro::Task<void> PosHistoryActions::invoiceRefundFlow(QWidget* context, Invoice document) const {
    const QPointer<QWidget> ctx(context);
    if (busy(document)) co_return;
    std::optional<Invoice> invoice;
    if (document.documentType == QLatin1String("invoice")) {
        invoice = document;
    } else {
        QCoro::Task<std::optional<Invoice>> reading = invoices().getInvoice(document.internalNotes.trimmed());
        invoice = co_await std::move(reading);
    }
    if (!ctx) co_return;
    if (!invoice) {
        toast(ctx, ToastType::error, tx("pos.action_failed"));
        co_return;
    }
    if (!invoice->isPaidNonNegative()) {
        toast(ctx, ToastType::error, translateArgs(QStringLiteral("pos.already_reversed"), {invoice->invoiceNo}));
        co_return;
    }
    QCoro::Task<bool> asking = confirm(
        ctx, tx("pos.invoice_refund_title"),
        translateArgs(QStringLiteral("pos.invoice_refund_confirm"), {invoice->invoiceNo}), tx("pos.refund_action"));
    if (!co_await std::move(asking) || !ctx) co_return;
    const PosSale service = sale();
    const InvoiceRepo* repo = &invoices();
    const Invoice target = *invoice;
    QCoro::Task<ClaimedRun> running = runClaimed(document.id, [service, repo, target, document]() -> QCoro::Task<void> {
        QCoro::Task<void> voiding = service.voidSale(target);
        co_await std::move(voiding);
        // The receipt that became the invoice goes with it.
        if (document.documentType == QLatin1String("receipt")) {
            QCoro::Task<void> closing = repo->updateInvoice(document.id, Json{{"status", "cancelled"}});
            co_await std::move(closing);
        }
    });
    const ClaimedRun run = co_await std::move(running);
    reported(ctx, run, QStringLiteral("fatura iadesi düştü: "), "pos.action_failed", tx("pos.invoice_refund_done"));
}

QCoro::Task<void> PosHistoryActions::voidSaleFlow(QWidget* context, Invoice document) const {
    const QPointer<QWidget> ctx(context);
    if (busy(document)) co_return;
    const bool paidWithAmount = document.hasRefundableAmount();
    QCoro::Task<int> counting = activeRefunds(document, QStringLiteral("iade fişleri okunamadı: "));
    const int refunds = co_await std::move(counting);
    if (!ctx) co_return;
    const QString message = withRefundsNote(
        translateArgs(paidWithAmount ? QStringLiteral("pos.void_confirm_paid") : QStringLiteral("pos.void_confirm"),
                      {document.invoiceNo}),
        refunds);
    QCoro::Task<bool> asking = confirm(ctx, tx("pos.void_title"), message, tx("pos.void_action"));
    if (!co_await std::move(asking) || !ctx) co_return;
    const PosSale service = sale();
    QCoro::Task<ClaimedRun> running =
        runClaimed(document.id, [service, document]() { return service.voidSale(document); });
    const ClaimedRun run = co_await std::move(running);
    reported(ctx, run, QStringLiteral("iptal düştü: "), "pos.action_failed", tx("pos.void_done"));
}

QCoro::Task<void> PosHistoryActions::markPaidFlow(QWidget* context, Invoice document) const {
    const QPointer<QWidget> ctx(context);
    if (busy(document)) co_return;
    if (!document.isOutstanding()) {
        toast(ctx, ToastType::error, tx("pos.action_failed"));
        co_return;
    }
    double rest = 0;
    try {
        QCoro::Task<double> reading =
            documentRestAmount(document, payments(), invoices().documentDecimalPlaces(document));
        rest = co_await std::move(reading);
    } catch (const std::exception& e) {
        debugLog(kTag + QStringLiteral("kalan okunamadı: ") + errorText(e));
        toast(ctx, ToastType::error, tx("pos.action_failed"));
        co_return;
    }
    if (!ctx) co_return;
    const QString code = document.paymentMethod.trimmed().toUpper();
    const std::optional<PaymentMethod> method = rest > 0 ? paymentMethodFromCode(code) : std::nullopt;
    if (method) {
        QCoro::Task<bool> asking =
            confirm(ctx, tx("payments.invoice_rest_title"),
                    translateArgs(QStringLiteral("payments.document_rest_confirm"),
                                  {document.formatInDocumentCurrency(rest), paymentMethodLabel(code)}),
                    tx("common.confirm"));
        if (!co_await std::move(asking) || !ctx) co_return;
    }
    const PosSale service = sale();
    const PaymentRepo paymentRepo = payments();
    QCoro::Task<ClaimedRun> running =
        runClaimed(document.id, [service, paymentRepo, method, rest, document]() -> QCoro::Task<void> {
            if (method) {
                QCoro::Task<void> recording = recordDocumentRestPayment(document, *method, rest, paymentRepo);
                co_await std::move(recording);
            }
            QCoro::Task<void> marking = service.markPaid(document);
            co_await std::move(marking);
        });
    const ClaimedRun run = co_await std::move(running);
    if (reported(ctx, run, QStringLiteral("ödendi işareti düştü: "), "pos.action_failed", tx("invoices.marked_paid"))) {
        QCoro::Task<void> clearing = clearCartIfSettled(document.id);
        co_await std::move(clearing);
    }
}

QCoro::Task<void> PosHistoryActions::clearCartIfSettled(const QString& documentId) const {
    QCoro::Task<void> clearing =
        clearCartIfPendingSaleDone(documentId, invoices(), deps_.cart ? *deps_.cart : PosCartStore::instance());
    co_await std::move(clearing);
}

QCoro::Task<void> PosHistoryActions::refundSaleFlow(QWidget* context, Invoice document) const {
    const QPointer<QWidget> ctx(context);
    if (busy(document)) co_return;
    QCoro::Task<bool> asking = confirm(ctx, tx("pos.refund_confirm_title"),
                                       translateArgs(QStringLiteral("pos.refund_confirm_body"), {document.invoiceNo}),
                                       tx("pos.refund_action"));
    if (!co_await std::move(asking) || !ctx) co_return;
    const PosSale service = sale();
    QCoro::Task<QMap<QString, qint64>> reading = service.refundedQuantities(document);
    const QMap<QString, qint64> refunded = co_await std::move(reading);
    if (!ctx) co_return;
    const QList<JobUsedItem> lines = refundStockCandidates(document.lineItems, refunded);
    if (lines.isEmpty()) {
        toast(ctx, ToastType::error, tx("invoices.refund_already"));
        co_return;
    }
    QCoro::Task<std::optional<RefundLinesResult>> choosing =
        deps_.pickSelection ? deps_.pickSelection(ctx, lines) : askCounterSaleRefund(ctx, lines);
    const std::optional<RefundLinesResult> selection = co_await std::move(choosing);
    if (!selection || !ctx) co_return;
    QMap<QString, qint64> restock;
    const QList<JobUsedItem> stockLines = refundRestockLines(lines, selection->quantities);
    if (!stockLines.isEmpty()) {
        QCoro::Task<std::optional<QMap<QString, qint64>>> picking =
            deps_.pickRestock ? deps_.pickRestock(ctx, stockLines) : askRefundRestock(ctx, stockLines);
        const std::optional<QMap<QString, qint64>> back = co_await std::move(picking);
        if (!back || !ctx) co_return;
        restock = *back;
    }
    QString note;
    try {
        const PaymentRepo paymentRepo = payments();
        QCoro::Task<double> reading = paymentRepo.providerPaidForInvoice(document.id);
        const double taken = co_await std::move(reading);
        if (taken > 0)
            note = translateArgs(QStringLiteral("invoices.refund_provider_note"),
                                 {document.formatInDocumentCurrency(taken)});
    } catch (const std::exception& e) {
        debugLog(kTag + QStringLiteral("sağlayıcı tutarı okunamadı: ") + errorText(e));
    }
    if (!ctx) co_return;
    QCoro::Task<std::optional<QString>> pickingMethod = deps_.pickMethod
                                                            ? deps_.pickMethod(ctx, document.paymentMethod, note)
                                                            : askRefundMethod(ctx, document.paymentMethod, note);
    const std::optional<QString> method = co_await std::move(pickingMethod);
    if (!method || !ctx) co_return;
    auto result = std::make_shared<PosSaleResult>();
    const QString reason = selection->reason.value_or(QString()).trimmed();
    const QMap<QString, qint64> chosen = selection->quantities;
    const QString refundMethod = *method;
    QCoro::Task<ClaimedRun> running = runClaimed(
        document.id, [service, result, document, reason, refundMethod, chosen, restock]() -> QCoro::Task<void> {
            QCoro::Task<PosSaleResult> refunding = service.refundSale(document, reason, refundMethod, chosen, restock);
            *result = co_await std::move(refunding);
        });
    const ClaimedRun run = co_await std::move(running);
    reported(ctx, run, QStringLiteral("iade düştü: "), "pos.action_failed",
             translateArgs(QStringLiteral("pos.refund_done"), {result->number}));
}

QCoro::Task<void> PosHistoryActions::dropPendingFlow(QWidget* context, Invoice document) const {
    const QPointer<QWidget> ctx(context);
    if (busy(document)) co_return;
    QCoro::Task<bool> asking =
        confirm(ctx, tx("pos.void_title"),
                translateArgs(QStringLiteral("pos.drop_pending_confirm"), {document.invoiceNo}), tx("pos.void_action"));
    if (!co_await std::move(asking) || !ctx) co_return;
    const PosSale service = sale();
    auto dropped = std::make_shared<bool>(false);
    QCoro::Task<ClaimedRun> running = runClaimed(document.id, [service, document, dropped]() -> QCoro::Task<void> {
        QCoro::Task<bool> cancelling = service.cancelPendingSale(document.id);
        *dropped = co_await std::move(cancelling);
    });
    const ClaimedRun run = co_await std::move(running);
    if (!run.ran) co_return;
    // A sale its card payment closed meanwhile is not dropped.
    if (run.failure || !*dropped) {
        if (run.failure) debugLog(kTag + QStringLiteral("bekleyen satış düşürülemedi: ") + errorText(run.failure));
        toast(ctx, ToastType::error, tx("pos.action_failed"));
        co_return;
    }
    toast(ctx, ToastType::warning,
          translateArgs(QStringLiteral("pos.payment_not_taken_dropped"), {document.invoiceNo}));
}

// ---------------------------------------------------------------- collect and check

QCoro::Task<void> PosHistoryActions::collectFlow(QWidget* context, Invoice document) const {
    const QPointer<QWidget> ctx(context);
    if (busy(document)) co_return;
    const SettingsService& settings = invoices().settings();
    const int decimals = settings.decimalPlaces();
    const QString currency = document.currencyCode.isEmpty() ? settings.currencyCode() : document.currencyCode;
    const PaymentRepo repository = payments();
    const PosSale service = sale();
    // The card part starts after the claim is given back: its answer may come much later.
    auto card = std::make_shared<std::optional<std::pair<double, std::shared_ptr<PaymentProvider>>>>();
    auto done = std::make_shared<bool>(false);
    QCoro::Task<ClaimedRun> running = runClaimed(document.id, [=, this]() -> QCoro::Task<void> {
        QCoro::Task<double> summing = repository.confirmedPaidForInvoice(document.id);
        const double paid = co_await std::move(summing);
        const double rest = roundTo(document.total - paid, decimals);
        if (rest <= 0) {
            toast(ctx, ToastType::warning, tx("payments.amount_invalid"));
            co_return;
        }
        QCoro::Task<std::optional<CardProviderChoice>> resolving =
            resolveCardProvider(TerminalYuzey::pos, false, repository);
        const std::optional<CardProviderChoice> route = co_await std::move(resolving);
        if (!route || !route->provider) {
            toast(ctx, ToastType::warning, tx("payments.not_connected"));
            co_return;
        }
        QCoro::Task<std::optional<PaymentBlockReason>> gating = route->provider->blockReason(currency, rest);
        const std::optional<PaymentBlockReason> reason = co_await std::move(gating);
        if (reason && *reason != PaymentBlockReason::invalidAmount &&
            *reason != PaymentBlockReason::unsupportedPlatform && *reason != PaymentBlockReason::appNotInstalled) {
            toast(ctx, ToastType::warning, paymentBlockMessage(*reason));
            co_return;
        }
        if (!ctx) co_return;
        CollectSheetRequest request;
        request.blockReason = reason;
        if (reason) request.blockMessage = paymentBlockMessage(*reason);
        request.remaining = rest;
        QCoro::Task<std::optional<CollectChoice>> asking = PaymentFlowUi::instance().collectSheet(ctx, request);
        const std::optional<CollectChoice> choice = co_await std::move(asking);
        if (!choice) co_return;
        std::optional<QString> methodCode;
        if (choice->manualAmount && *choice->manualAmount > 0 && choice->manualMethod) {
            RecordPaymentOptions o;
            o.invoiceId = document.id;
            std::exception_ptr failure;
            try {
                QCoro::Task<QString> recording = repository.recordPayment(
                    currency, *choice->manualMethod, PaymentStatus::confirmed, *choice->manualAmount, o);
                co_await std::move(recording);
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) {
                debugLog(QStringLiteral("[PosCollect] elle kayıt yazılamadı: ") + errorText(failure));
                toast(ctx, ToastType::error, tx("pos.action_failed"));
                co_return;
            }
            methodCode = storedValue(*choice->manualMethod);
        }
        if (choice->cardAmount > 0) {
            *card = std::make_pair(choice->cardAmount, route->provider);
            co_return;
        }
        QCoro::Task<void> settling = service.settleAfterPayment(document, decimals, methodCode, repository);
        co_await std::move(settling);
        *done = true;
    });
    const ClaimedRun run = co_await std::move(running);
    if (!run.ran) co_return;
    if (failed(ctx, run.failure, kCollectFailed)) co_return;
    if (*done) {
        refresh();
        toast(ctx, ToastType::success, translateArgs(QStringLiteral("pos.sale_completed"), {document.invoiceNo}));
    }
    if (*card) {
        // Taken again at once, with no turn of the event loop between: a second collect must not
        // start another card payment while this one is still being started.
        auto claim = std::make_shared<std::optional<InFlightClaim>>();
        claim->emplace(document.id);
        QCoro::Task<void> paying = collectByCard(document, currency, decimals, (*card)->first, (*card)->second, claim);
        co_await std::move(paying);
    }
    QCoro::Task<void> clearing = clearCartIfSettled(document.id);
    co_await std::move(clearing);
}

QCoro::Task<void> PosHistoryActions::collectByCard(Invoice document, QString currency, int decimals, double amount,
                                                   std::shared_ptr<PaymentProvider> provider,
                                                   std::shared_ptr<std::optional<InFlightClaim>> claim) const {
    std::exception_ptr failure;
    QCoro::Task<void> paying = runCatching(
        [&]() { return cardAttempts(std::move(document), currency, decimals, amount, std::move(provider), claim); },
        failure);
    co_await std::move(paying);
    // The answer may come long after the history closed: the failure shows on the root.
    const PaymentFlowUi& ui = PaymentFlowUi::instance();
    if (failed(ui.root ? ui.root() : nullptr, failure, kCollectFailed)) refresh();
}

QCoro::Task<void> PosHistoryActions::cardAttempts(Invoice document, QString currency, int decimals, double amount,
                                                  std::shared_ptr<PaymentProvider> provider,
                                                  std::shared_ptr<std::optional<InFlightClaim>> claim) const {
    const PaymentRepo repository = payments();
    const PosSale service = sale();
    const PaymentCollection collection(provider, repository, JobRepo(invoices().deps()));
    const PaymentFlowUi& ui = PaymentFlowUi::instance();
    for (int attempt = 0;; ++attempt) {
        // Each start holds the sale until the provider answered it; the result may take long.
        if (!claim->has_value()) claim->emplace(document.id);
        // Another action took the sale while the outcome sheet was open: no second payment.
        if (!(*claim)->held()) {
            claim->reset();
            co_return;
        }
        QWidget* root = ui.root ? ui.root() : nullptr;
        QCoro::Task<PosCardAttempt> paying =
            runPosCardAttempt(collection, attempt, currency, saleSummaryLabel({}, document.invoiceNo), amount,
                              document.id, std::nullopt, QPointer<QWidget>(root), [claim] { claim->reset(); });
        const PosCardAttempt tried = co_await std::move(paying);
        root = ui.root ? ui.root() : nullptr;
        if (!tried.launched) {
            toast(root, ToastType::error, tx("payments.temporarily_unavailable"));
            co_return;
        }
        if (tried.abandoned) co_return;
        if (tried.verdict == PaymentResult::success) {
            QCoro::Task<void> settling = service.settleAfterPayment(document, decimals, std::nullopt, repository);
            co_await std::move(settling);
            refresh();
            toast(ui.root ? ui.root() : nullptr, ToastType::success,
                  translateArgs(QStringLiteral("pos.sale_completed"), {document.invoiceNo}));
            co_return;
        }
        QCoro::Task<std::optional<Invoice>> reading = invoices().getInvoice(document.id);
        const std::optional<Invoice> fresh = co_await std::move(reading);
        PosOutcomeOptions options;
        options.terminalUnreachable = isTerminalUnreachable(tried.answer);
        options.errorText = terminalResultText(tried.answer);
        options.errorKey = paymentFailureMessage(provider.get(), tried.answer);
        QCoro::Task<PosOutcomeApplied> asking =
            service.askOutcome(fresh.value_or(document), currency, decimals, repository, tried.paymentId, amount,
                               collection, tried.verdict == PaymentResult::unknown, options);
        const PosOutcomeApplied outcome = co_await std::move(asking);
        refresh();
        if (outcome == PosOutcomeApplied::retry) continue;
        QCoro::Task<void> telling = showPosOutcomeToast(outcome, fresh.value_or(document), decimals, repository);
        co_await std::move(telling);
        co_return;
    }
}

QCoro::Task<void> PosHistoryActions::checkPendingFlow(QWidget* context, Invoice document) const {
    const QPointer<QWidget> ctx(context);
    bool retry = false;
    {
        const InFlightClaim claim(document.id);
        if (!claim.held()) co_return;
        const SettingsService& settings = invoices().settings();
        const int decimals = settings.decimalPlaces();
        const QString currency = document.currencyCode.isEmpty() ? settings.currencyCode() : document.currencyCode;
        const PaymentRepo repository = payments();
        const PosSale service = sale();
        std::optional<PaymentCollection> collection;
        int closed = 0;
        std::exception_ptr failure;
        try {
            QCoro::Task<std::optional<CardProviderChoice>> resolving =
                resolveCardProvider(TerminalYuzey::pos, false, repository);
            const std::optional<CardProviderChoice> route = co_await std::move(resolving);
            std::shared_ptr<PaymentProvider> provider;
            if (route && route->provider) {
                provider = route->provider;
            } else {
                QCoro::Task<std::optional<QString>> keying = PaymentGate::instance().affiliateKey();
                const std::optional<QString> key = co_await std::move(keying);
                provider = std::make_shared<SumUpProvider>(key.value_or(QString()), repository);
            }
            collection.emplace(provider, repository, JobRepo(invoices().deps()));
            if (route) {
                QCoro::Task<PendingResolution> asking = collection->resolvePendingPayments(true);
                co_await std::move(asking);
            }
            InventoryRepo& inventory = deps_.inventory ? *deps_.inventory : InventoryRepo::instance();
            QCoro::Task<int> closing = PosReconciler::closeSettledSales(inventory, invoices(), false);
            closed = co_await std::move(closing);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failed(ctx, failure, QStringLiteral("bekleyen satış sorulamadı: "))) co_return;
        if (closed > 0) {
            refresh();
            QCoro::Task<void> clearing = clearCartIfSettled(document.id);
            co_await std::move(clearing);
            toast(ctx, ToastType::success, translateArgs(QStringLiteral("pos.sale_completed"), {document.invoiceNo}));
            co_return;
        }
        try {
            QCoro::Task<double> summing = repository.confirmedPaidForInvoice(document.id);
            const double confirmed = co_await std::move(summing);
            if (confirmed > 0) {
                toast(ctx, ToastType::warning, tx("payments.outcome_failed_body"));
                co_return;
            }
            QCoro::Task<std::vector<JobPaymentsTableData>> listing = repository.paymentsForInvoice(document.id);
            const std::vector<JobPaymentsTableData> rows = co_await std::move(listing);
            std::optional<JobPaymentsTableData> pendingRow;
            std::optional<JobPaymentsTableData> providerRow;
            for (const JobPaymentsTableData& row : rows) {
                if (row.status == QLatin1String("pending")) pendingRow = row;
                if (filled(row.provider)) providerRow = row;
            }
            // A refused card payment is over; with none refused the payment may still be on its way.
            const bool pending = std::none_of(rows.begin(), rows.end(), isFailedPaymentRow);
            const std::optional<JobPaymentsTableData> reference = pendingRow ? pendingRow : providerRow;
            PosOutcomeOptions options;
            if (reference)
                if (const std::optional<QList<SplitPart>> parts = parseSplitNote(reference->note))
                    options.splitParts = *parts;
            const double amount = !options.splitParts.isEmpty() ? reference->amount : document.total;
            // No answer leaves the sale pending: its payment may still arrive.
            std::optional<QString> rowId;
            if (pendingRow) rowId = pendingRow->id;
            QCoro::Task<PosOutcomeApplied> asking = service.askOutcome(document, currency, decimals, repository, rowId,
                                                                       amount, *collection, pending, options);
            const PosOutcomeApplied outcome = co_await std::move(asking);
            refresh();
            if (outcome == PosOutcomeApplied::retry) {
                retry = true;
            } else {
                QCoro::Task<std::optional<Invoice>> reading = invoices().getInvoice(document.id);
                const std::optional<Invoice> fresh = co_await std::move(reading);
                QCoro::Task<void> telling =
                    showPosOutcomeToast(outcome, fresh.value_or(document), decimals, repository);
                co_await std::move(telling);
                QCoro::Task<void> clearing = clearCartIfSettled(document.id);
                co_await std::move(clearing);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (failed(ctx, failure, QStringLiteral("bekleyen satış sonucu uygulanamadı: "))) co_return;
    }
    if (retry && ctx) {
        QCoro::Task<void> collecting = collectFlow(ctx, document);
        co_await std::move(collecting);
    }
}

// ---------------------------------------------------------------- print

QCoro::Task<void> printPosDocument(QWidget* context, Invoice document, InvoiceRepo* invoices) {
    const QPointer<QWidget> ctx(context);
    try {
        const InvoiceRepo& repo = invoices ? *invoices : InvoiceRepo::instance();
        Json map = document.toMap();
        const PaymentRepo paymentRepo(repo.deps());
        QCoro::Task<void> card = paymentRepo.addCardDetails(map, document.id);
        co_await std::move(card);
        bool archived = false;
        if (paidStateChanges(map)) {
            QCoro::Task<std::optional<bool>> asking = askArchivedOrCurrentCopy(ctx);
            const std::optional<bool> copy = co_await std::move(asking);
            if (!copy || !ctx) co_return;
            archived = *copy;
        }
        QCoro::Task<QByteArray> loading = loadDocumentPdf(archived, map, repo.settings().invoiceSettings());
        const QByteArray bytes = co_await std::move(loading);
        if (!ctx) co_return;
        if (!archived && isReceiptDocument(map)) {
            const bool drawer = repo.settings().noticeFlag(QStringLiteral("pos_drawer_with_receipt"));
            QCoro::Task<std::optional<PrintOutcome>> printing = PrinterService::instance().printReceipt(bytes, drawer);
            const std::optional<PrintOutcome> outcome = co_await std::move(printing);
            if (!ctx) co_return;
            if (outcome) {
                showPrintOutcome(ctx, *outcome);
                if (*outcome != PrintOutcome::ulasilamadi) co_return;
            }
        }
        const std::optional<int> width = receiptPreviewWidth(map);
        QCoro::Task<void> preview =
            openPdfPreview(bytes, documentPdfFileName(map), width ? std::optional<double>(*width) : std::nullopt, 200);
        co_await std::move(preview);
    } catch (const std::exception& e) {
        debugLog(kTag + QStringLiteral("yazdırma düştü: ") + errorText(e));
        if (ctx) showErrorToast(ctx, tx("common.error"));
    }
}

void openPosSaleActions(QWidget* context, const Invoice& document) {
    // Lives for the program: a running flow keeps using it after the tap returned.
    static const PosHistoryActions actions;
    detach(actions.open(context, document), context, QStringLiteral("PosHistory"));
}

}  // namespace qw
