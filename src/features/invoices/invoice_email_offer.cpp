/*
 * Reads the invoice, hands a map of it with the address to the shared e-mail tool, and then offers
 * to move a draft to sent. Control runs straight down through a chain of waits, and each early
 * exit returns false, as does a "no" to the question. The screen pointer can become null during a
 * wait, so it is tested again before the next toast, question or write.
 */
#include "features/invoices/invoice_email_offer.h"

#include "core/translations.h"
#include "features/invoices/client_email_doc_selection.h"
#include "features/invoices/invoice_repo.h"
#include "features/payments/payment_repo.h"
#include "settings/settings_service.h"
#include "ui/confirm_sheet.h"
#include "ui/toast.h"

namespace qw {

QCoro::Task<bool> emailDocumentOfferMarkSent(QPointer<QWidget> screen, QString invoiceId, JobRepo repo, QString address,
                                             JobActionDeps deps) {
    if (address.trimmed().isEmpty()) co_return false;
    const InvoiceRepo invoices(repo.deps());
    QCoro::Task<std::optional<Invoice>> read = invoices.getInvoice(invoiceId);
    const std::optional<Invoice> invoice = co_await std::move(read);
    if (!invoice || !screen) co_return false;
    const ClientEmailTools& tools = ClientEmailTools::shared();
    // Tested before the toast, so that no progress notice appears when there is no tool to send
    // with.
    if (!tools.sendDocument) co_return false;
    const QString language = repo.settings().invoiceLanguage();
    showInfoToast(screen, translate(QStringLiteral("common.generating_pdf")));
    Json document = invoice->toMap();
    // The card details go into the map made for this e-mail, after toMap and before the send.
    if (invoice->internalNotes == QLatin1String("__pos__")) {
        const PaymentRepo payments = repo.payments();
        QCoro::Task<void> card = payments.addCardDetails(document, invoice->id);
        co_await std::move(card);
    }
    QCoro::Task<bool> send = tools.sendDocument(invoice->clientName, language, document, false, address);
    const bool handed = co_await std::move(send);
    if (!handed || !screen) co_return false;
    // Read a second time because the status may have changed while the e-mail was going out; the
    // first copy could still say draft.
    QCoro::Task<std::optional<Invoice>> again = invoices.getInvoice(invoiceId);
    const std::optional<Invoice> now = co_await std::move(again);
    if (!now || !screen || now->status.trimmed().toLower() != QLatin1String("draft")) co_return false;
    bool confirmed = false;
    if (deps.confirm) {
        QCoro::Task<bool> asked = deps.confirm(screen, translate(QStringLiteral("invoices.mark_as_sent")),
                                               translate(QStringLiteral("invoices.mark_sent_after_email")),
                                               translate(QStringLiteral("common.yes")));
        confirmed = co_await std::move(asked);
    } else {
        ConfirmOptions options;
        options.confirmLabel = translate(QStringLiteral("common.yes"));
        options.cancelLabel = translate(QStringLiteral("common.no"));
        options.showCancel = true;
        options.dismissible = false;
        QCoro::Task<std::optional<bool>> asked =
            showConfirmSheet(screen, translate(QStringLiteral("invoices.mark_sent_after_email")),
                             translate(QStringLiteral("invoices.mark_as_sent")), options);
        const std::optional<bool> answer = co_await std::move(asked);
        // A sheet that ends without an answer gives an empty optional, which counts as "no".
        confirmed = answer == true;
    }
    // A "yes" is dropped when the screen went away during the question, so the invoice stays a
    // draft.
    if (!confirmed || !screen) co_return false;
    QCoro::Task<bool> mark = invoices.markSent(invoiceId);
    co_return co_await std::move(mark);
}

}  // namespace qw
