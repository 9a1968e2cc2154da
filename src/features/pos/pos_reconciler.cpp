/*
 * Fetches the signed-in user's pending documents that have confirmed payments, hands each id in
 * turn to PosSale::closePendingSale and counts the ones that report a close. Errors are caught
 * around one close, around the reading of one number and around the whole loop, so the count
 * reached so far survives a failure. The collected numbers then go to showSettledSalesNotice,
 * whose answer is awaited: an announced run may end only once the user has replied.
 */
#include "features/pos/pos_reconciler.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "data/app_database.h"
#include "data/queries/invoices_dao.h"
#include "features/inventory/inventory_repo.h"
#include "features/invoices/invoice_repo.h"
#include "features/payment_collection/payment_flow_ui.h"
#include "features/pos/pos_sale.h"

namespace qw {

QCoro::Task<int> PosReconciler::closeSettledSales(InventoryRepo& inventory, InvoiceRepo& invoices, bool announce) {
    QStringList numbers;
    int closed = 0;
    try {
        const std::optional<QString> userId = invoices.currentUserId();
        if (!userId) co_return 0;
        // Only documents still pending can close; the others' payments change nothing.
        QCoro::Task<QStringList> reading = invoices.database().dao<InvoicesDao>().pendingWithConfirmedPayments(*userId);
        const QStringList ids = co_await std::move(reading);
        if (ids.isEmpty()) co_return 0;
        // Built with the caller's repositories, so the sale service does not fall back to the
        // shared instances.
        const PosSale sale(invoices.deps(), &invoices, &inventory);
        for (const QString& id : ids) {
            bool done = false;
            std::exception_ptr failure;
            try {
                QCoro::Task<bool> closing = sale.closePendingSale(id);
                done = co_await std::move(closing);
            } catch (...) {
                failure = std::current_exception();
            }
            // One sale that cannot close must not keep the others pending.
            if (failure) {
                debugLog(QStringLiteral("[PosReconciler] kapatılamadı (") + id + QStringLiteral("): ") +
                         errorText(failure));
                continue;
            }
            // False means the document was gone or no longer pending when its turn came, for
            // example closed by an overlapping run, so it is neither counted nor announced.
            if (!done) continue;
            ++closed;
            try {
                // The close returns only a bool, so the document is read again for its number. The
                // count and the list may differ: three closes with one unreadable document return
                // 3 and announce two numbers.
                QCoro::Task<std::optional<Invoice>> again = invoices.getInvoice(id);
                const std::optional<Invoice> document = co_await std::move(again);
                if (document && !document->invoiceNo.isEmpty()) numbers << document->invoiceNo;
            } catch (...) {
                // Only its number is left out of the notice.
            }
        }
    } catch (...) {
        debugLog(QStringLiteral("[PosReconciler] atlandı: ") + errorText(std::current_exception()));
    }
    if (closed > 0) {
        debugLog(QStringLiteral("[PosReconciler] ") + QString::number(closed) +
                 QStringLiteral(" bekleyen satış kapatıldı"));
        if (announce) {
            QCoro::Task<void> notice = showSettledSalesNotice(numbers);
            co_await std::move(notice);
        }
    }
    co_return closed;
}

QCoro::Task<void> showSettledSalesNotice(QStringList numbers) {
    if (numbers.isEmpty()) co_return;
    const PaymentFlowUi& ui = PaymentFlowUi::instance();
    QWidget* root = ui.root();
    if (!root) co_return;
    QStringList lines;
    for (const QString& number : numbers) lines << translateArgs(QStringLiteral("pos.sale_completed"), {number});
    PaymentQuestion question;
    question.title = translate(QStringLiteral("payments.arrived_title"));
    question.message = lines.join(QLatin1Char('\n'));
    question.confirmLabel = translate(QStringLiteral("invoices.go_to_pos_history"));
    question.cancelLabel = translate(QStringLiteral("common.close"));
    question.showCancel = true;
    QCoro::Task<bool> asking = ui.ask(root, question);
    const bool open = co_await std::move(asking);
    // The root window is asked for again because it may have gone while the question was open.
    if (open && ui.root()) ui.pushLocation(QStringLiteral("/pos/history"));
}

}  // namespace qw
