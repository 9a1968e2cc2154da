// The sales history's actions: the menu of a sale in each state, and the questions the
// void, restore, live-invoice delete and delete flows ask (the flows' own sheets).
#include "core/async.h"
#include "features/pos/pos_history.h"
#include "features/pos/pos_history_actions.h"
#include "gallery_shots.h"

namespace {

using namespace qw;

// Builds a sale whose id is its number with a prefix: RCP-0107 gets the id gallery-RCP-0107, which
// the refund shot uses to point back at it. The single line item is fixed at 3 x 2.40 = 7.20 and
// does not follow the total argument, so the two agree only for a total of 7.20.
Invoice sale(const char* number, const char* type, const char* status, double total) {
    Invoice d;
    d.id = QStringLiteral("gallery-") + QString::fromLatin1(number);
    d.invoiceNo = QString::fromLatin1(number);
    d.documentType = QString::fromLatin1(type);
    d.status = QString::fromLatin1(status);
    d.total = total;
    d.paymentMethod = QStringLiteral("CASH");
    d.invoiceDate = Instant::utc(2026, 5, 4, 10, 30);
    d.createdAt = *d.invoiceDate;
    d.lineItems = {InvoiceLineItem{"k1", "Yale KE1 blank", 3, "pcs", 2.40, 7.20, 20, 7.20, 0.8}};
    return d;
}

// The inner lambda is a coroutine that can still be suspended after this function has returned. It
// therefore captures nothing and takes its values as by-value parameters, which are kept in the
// coroutine's own frame; captures would be lost with the temporary lambda.
void menu(QWidget* host, Invoice document, bool linked) {
    detach(
        [](QWidget* on, Invoice doc, bool link) -> QCoro::Task<void> {
            QCoro::Task<std::optional<QString>> showing = showPosSaleActionsMenu(on, doc, std::nullopt, false, link);
            co_await std::move(showing);
        }(host, std::move(document), linked),
        host, QStringLiteral("[Gallery] menu"));
}

// The flow itself up to its question (nobody is signed in here, so its reads find nothing).
void flow(QWidget* host, const char* key, Invoice document) {
    // run() is a member call whose task may go on after this function returns, so the object it
    // was called on must still exist then. A static one does, and one object serves the four
    // question shots.
    static const PosHistoryActions actions;
    detach(actions.run(host, QString::fromLatin1(key), std::move(document)), host, QStringLiteral("[Gallery] flow"));
}

gallery::GalleryShotRegistration paidReceipt("pos-actions-paid-receipt", [](QWidget* host) -> QWidget* {
    menu(host, sale("RCP-0107", "receipt", "paid", 7.20), false);
    return host;
});
gallery::GalleryShotRegistration sentInvoice("pos-actions-sent-invoice", [](QWidget* host) -> QWidget* {
    // The sale is kept in a variable here because the menu depends on more than sale() can set:
    // the internal note is added by hand, and this is the one shot in the group that passes true
    // for linked.
    Invoice d = sale("INV-0042", "invoice", "sent", 7.20);
    d.internalNotes = QStringLiteral("__pos__");
    menu(host, d, true);
    return host;
});
gallery::GalleryShotRegistration pending("pos-actions-pending-sale", [](QWidget* host) -> QWidget* {
    Invoice d = sale("RCP-0109", "receipt", "pending", 7.20);
    d.paymentMethod = QStringLiteral("CARD");
    menu(host, d, false);
    return host;
});
gallery::GalleryShotRegistration cancelled("pos-actions-cancelled-sale", [](QWidget* host) -> QWidget* {
    menu(host, sale("RCP-0110", "receipt", "cancelled", 7.20), false);
    return host;
});
gallery::GalleryShotRegistration refundReceipt("pos-actions-refund-receipt", [](QWidget* host) -> QWidget* {
    // A refund is an ordinary paid receipt with a negative total and a reference to the sale it
    // reverses. The -2.40 is the price of one of the three blanks on that sale, and the reference
    // must match the id that sale() builds for RCP-0107.
    Invoice d = sale("RCP-0111", "receipt", "paid", -2.40);
    d.creditNoteOf = QStringLiteral("gallery-RCP-0107");
    menu(host, d, false);
    return host;
});

gallery::GalleryShotRegistration confirmVoid("pos-confirm-void", [](QWidget* host) -> QWidget* {
    flow(host, "void", sale("RCP-0107", "receipt", "paid", 7.20));
    return host;
});
// The status has to suit the question: a cancelled sale is the one that can be restored, while the
// void shot above starts from a paid one.
gallery::GalleryShotRegistration confirmRestore("pos-confirm-restore", [](QWidget* host) -> QWidget* {
    flow(host, "restore", sale("RCP-0110", "receipt", "cancelled", 7.20));
    return host;
});
gallery::GalleryShotRegistration confirmDeleteInvoice("pos-confirm-delete-invoice", [](QWidget* host) -> QWidget* {
    flow(host, "delete_invoice", sale("INV-0042", "invoice", "sent", 7.20));
    return host;
});
gallery::GalleryShotRegistration confirmDelete("pos-confirm-delete", [](QWidget* host) -> QWidget* {
    flow(host, "delete", sale("RCP-0110", "receipt", "cancelled", 7.20));
    return host;
});

}  // namespace
