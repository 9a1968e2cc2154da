#pragma once
// The counter-sale service: numbers of counter documents, a sale's stock
// taken out, its ledger rows (the confirmed payments of what was paid), the
// outcome of a card payment applied to its pending document, and the settling
// of a sale left pending while its card payment was confirmed elsewhere.
//
// A counter document's status moves only here and only from "pending" (or
// "sent" on to "paid"); each move of one document takes its turn under the
// document's own lock, so two runs that find it pending at once close it once.
#include "core/enums.h"
#include "core/job.h"
#include "features/jobs/job_repo.h"
#include "features/payment_collection/payment_collection.h"
#include "features/payments/payment_inflight.h"
#include "features/payments/payment_repo.h"
#include "features/pos/pos_cart.h"
#include "features/pos/pos_checkout_rules.h"
#include "features/records/feature_repo.h"
#include "features/records/invoice.h"
#include "features/records/payment_records.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace qw {

class InventoryRepo;
class InvoiceRepo;
class PaymentProvider;

// The lock key under which one counter document's status moves.
QString posSaleLockKey(const QString& documentId);

// The lines a refund may offer: each document line with an id and a rounded
// quantity above 0, less what was already returned for its id; none left, dropped.
QList<JobUsedItem> refundStockCandidates(const QList<InvoiceLineItem>& lines,
                                         const QMap<QString, qint64>& alreadyReturned = {});
// What a refund puts back into stock: the candidates that are not free lines,
// each with the quantity chosen for its id, those above 0.
QList<JobUsedItem> refundRestockLines(const QList<JobUsedItem>& candidates, const QMap<QString, qint64>& chosen);

// The key of a failed card attempt: the terminal's, else the card-reader app's.
std::optional<QString> paymentFailureMessage(const PaymentProvider* provider, const PaymentReturnMap& map);
bool isFailedPaymentRow(const JobPaymentsTableData& row);
// The outcome's toast over the root window, when one is shown.
QCoro::Task<void> showPosOutcomeToast(PosOutcomeApplied outcome, Invoice document, int decimals,
                                      std::optional<PaymentRepo> repository = std::nullopt);

// What the outcome sheet of a counter card attempt is opened with besides the document.
struct PosOutcomeOptions {
    bool terminalUnreachable = false;
    std::optional<QString> errorKey;
    std::optional<QString> errorText;
    QList<SplitPart> splitParts;
    // The payment was cancelled: no answer gives the sale up (the document is cancelled).
    bool dropWhenNoAnswer = false;
};

// What a counter sale is recorded from.
struct PosSaleRequest {
    PosCustomer customer;
    QString kind = QStringLiteral("receipt");  // "receipt" or "invoice"
    bool taxOn = true;
    QList<PosCartLine> lines;
    QString discountType = QStringLiteral("fixed");
    double discountValue = 0;
    QString method = QStringLiteral("CASH");
    QString note;
    // posStatusForMethod of the method when none ("pending" for a card sale still to be paid).
    std::optional<QString> status;
    bool takeStock = true;
    QList<SplitPart> splitParts;
    std::optional<double> tendered;
};

class PosSale : public FeatureRepo {
public:
    // The process-wide repositories when null.
    explicit PosSale(Deps deps = {}, InvoiceRepo* invoices = nullptr, InventoryRepo* inventory = nullptr);

    // The next number of a counter document of `kind` paid by `method`: the
    // cash-receipt series for a cash receipt while the settings keep one apart.
    QCoro::Task<QString> nextDocumentNumber(QString kind, QString method) const;

    // Records the sale: the next number, the lines as document lines, the
    // cart's figures, the customer's columns (only for a customer with an id),
    // the "created" history row, the ledger rows of a paid sale (of a split
    // left "sent" by its transfer part, the parts taken at the counter) and the stock
    // taken out when asked. A stock line above what is in stock refuses the
    // whole sale with InsufficientStockException listing each short line as
    // "name (needed > available)", before anything is written. An empty
    // cart: StateError.
    QCoro::Task<PosSaleResult> completeSale(PosSaleRequest request) const;

    // Whether the document's confirmed payments cover its total within half a
    // unit of its decimals (logged when not).
    QCoro::Task<bool> ledgerCoversTotal(Invoice document) const;

    // A "pending" document becomes "paid" (with paid_date) when its payments
    // cover it, else "sent"; a status_change entry is written and its stock
    // goes out. The counter parts of a split sale, written only in its card
    // payment's note, are booked first unless a counter row exists already.
    // False for a missing document or another status.
    QCoro::Task<bool> closePendingSale(QString id) const;

    // Takes each stock line's rounded quantity, less what `alreadyTaken` says
    // went out before, out of stock under the item's lock. Free lines, lines
    // without an id and lines of deleted items are skipped; a refused removal
    // is logged and noted in the document's history, and the next line goes
    // on. Never throws.
    QCoro::Task<void> takeStockOut(Invoice document, QMap<QString, qint64> alreadyTaken = {}) const;

    // Takes each stock cart line's quantity out (free lines skipped); the
    // stock the rule checks is the item's as read now, or the line's own when
    // the item is gone. A refused removal is reported and the next line goes
    // on. Never throws.
    QCoro::Task<void> takeStockOutForLines(QString documentId, QString documentNumber, QList<PosCartLine> lines) const;

    // The log line and the document's "note" entry of a stock move that failed.
    QCoro::Task<void> reportStockFailure(bool removal, QString error, QString documentId, QString itemId) const;

    // ---- after the sale (pos_sale_ops.cpp) ----
    // Each step is a write of its own: a failure leaves the earlier steps done. The
    // precondition errors are StateErrors raised before anything is written.

    // A paid, sent or overdue sale becomes "cancelled": its standing refund documents are
    // cancelled first (their returned stock taken back out), then its lines go back to stock,
    // less what standing refunds still hold and less what a cancelled refund could not take back.
    QCoro::Task<void> voidSale(Invoice document) const;
    // A cancelled sale (not a refund receipt) stands again with the status it had before
    // the cancel; a "C-" document gets its old number back, or the backend's next invoice
    // number when another document holds it. Its stock goes out again.
    // InsufficientStockException naming the first short line, before anything is written.
    QCoro::Task<void> restoreSale(Invoice document) const;
    // A live counter-sale invoice becomes a cancelled receipt numbered "C-" + its number,
    // its refunds cancelled and its stock returned. A "C-" number another document holds:
    // StateError, nothing written.
    QCoro::Task<void> deleteLiveInvoice(Invoice document) const;
    // A sent or overdue sale with a total above 0 becomes "paid".
    QCoro::Task<void> markPaid(Invoice document) const;
    // The status after a payment: "paid" when the confirmed payments cover the total within
    // half a unit of `decimals`, else "sent" or still "overdue" (see setPaidStatus).
    QCoro::Task<void> settleAfterPayment(Invoice document, int decimals, std::optional<QString> methodCode,
                                         PaymentRepo repository) const;
    // Line id -> whole quantity returned by the documents that reference the sale and are
    // not cancelled.
    QCoro::Task<QMap<QString, qint64>> refundedQuantities(Invoice document) const;
    // The display name of the first stock line whose item has fewer units than the line
    // still sells; none when every line can go out (a missing item does not block).
    QCoro::Task<std::optional<QString>> firstLineShortOfStock(Invoice document) const;
    // Cancels the standing refund receipts and credit notes of the sale, each with its
    // history row and its returned stock taken back. The count; `shortfall` gains per item
    // what could not be taken back because the stock no longer held it.
    QCoro::Task<int> cancelRefundDocuments(Invoice document, QMap<QString, qint64>* shortfall = nullptr) const;
    QCoro::Task<int> countActiveRefundDocuments(Invoice document) const;
    // Takes a refund's returned quantities back out, each at most what is in stock; per
    // item, what was wanted but not there. Failures are noted and the next item goes on.
    QCoro::Task<QMap<QString, qint64>> takeBackRefundStock(Invoice refund) const;
    // Puts stock lines back: the rounded line quantity, or with `quantities` that map's
    // value capped at the line's. Free lines and missing items are skipped; failures noted.
    QCoro::Task<void> returnLinesToStock(QList<InvoiceLineItem> lines, QString documentId, QString note,
                                         std::optional<QMap<QString, qint64>> quantities = std::nullopt) const;
    // The status the sale had before its last cancel, from its history rows: the old status
    // of the newest change into "cancelled"; "sent" for a cancelled pending sale (the restore
    // takes its stock at once, as for a closed sale); "paid" when nothing is found.
    QCoro::Task<QString> statusBeforeVoid(QString documentId) const;
    // Refunds the chosen quantities (line id -> whole quantity, cut to what is still
    // returnable) of a paid sale: a credit note for an invoice, a refund receipt otherwise;
    // `restock` (item id -> quantity) goes back to stock. The refund that covers every line
    // makes the sale "refunded" and its confirmed payments "refunded".
    QCoro::Task<PosSaleResult> refundSale(Invoice document, QString reason, QString method,
                                          QMap<QString, qint64> chosen, QMap<QString, qint64> restock) const;

    // ---- ledger rows ----

    // One confirmed row of `amount` by the method of `methodCode` for the
    // document; with `tendered` its note holds what was handed over and the
    // change (the plain difference). Nothing for an unknown method or an
    // amount not above 0. A failed write is logged and noted on the
    // document ("payment_row_failed"). Never throws.
    QCoro::Task<void> recordLedgerPayment(QString currency, QString documentId, QString methodCode,
                                          std::optional<double> tendered, double amount) const;
    // One ledger row per part not taken through the card provider (that part's
    // row is the card payment itself), amounts rounded. Never throws.
    QCoro::Task<void> recordSplitLedger(QString currency, int decimals, QString documentId,
                                        QList<SplitPart> parts) const;
    // What the counter took for a sale of `status`: a paid sale's payment (one row, or a row per
    // split part not taken by the card provider); a split left "sent" by its transfer part, its
    // other parts. Nothing otherwise. Never throws.
    QCoro::Task<void> recordCounterPayments(QString documentId, QString status, QString method, QList<SplitPart> parts,
                                            std::optional<double> tendered, double total, int decimals) const;
    // One confirmed row without a note when the amount is above 0 and a method is given.
    static QCoro::Task<void> recordConfirmedPayment(std::optional<double> amount, QString currency, QString documentId,
                                                    std::optional<PaymentMethod> method, PaymentRepo repository);
    // The total less the document's confirmed payments, rounded, never below 0.
    static QCoro::Task<double> remainingToPay(int decimals, QString documentId, PaymentRepo repository, double total);

    // ---- card payment outcomes (pos_outcome.cpp) ----

    // A pending sale's document becomes "cancelled" with its history row. Only
    // a document still "pending" changes: a sale closed meanwhile keeps its
    // status, stock and payments. True when it was cancelled.
    QCoro::Task<bool> cancelPendingSale(QString documentId) const;
    // "pending", "sent" or "overdue" -> "paid" (fully paid), else "sent" ("overdue"
    // stays "overdue"), with paid_date, the method when given, and a status_change
    // row; a status that stays writes nothing. Stock goes out only when the
    // document left "pending": from the cart lines when given, else from the
    // document's lines.
    QCoro::Task<void> setPaidStatus(bool fullyPaid, QString documentId, std::optional<QString> methodCode,
                                    std::optional<QList<PosCartLine>> lines) const;
    // The counter's payment of a sale still "pending": its ledger rows (recordCounterPayments)
    // and its move to "paid" or "sent" as `status` says, its stock out from the cart's lines, in
    // one turn of the document's lock. False, with nothing written, for a document that is
    // missing or has left "pending".
    QCoro::Task<bool> closePendingAtCounter(QString documentId, QString status, QString method, QList<SplitPart> parts,
                                            std::optional<double> tendered, double total, int decimals,
                                            QList<PosCartLine> lines) const;
    // The document as it stands between two moves of its status (read in a turn of its lock).
    QCoro::Task<std::optional<Invoice>> currentSale(QString documentId) const;
    // A pending sale's notes set to the cart's note, normalised (none when empty), unless the
    // stored notes trimmed are that already. `document` as read by currentSale; another status
    // writes nothing.
    QCoro::Task<void> updatePendingNote(Invoice document, QString note) const;
    // A card sale the provider took: setPaidStatus to "paid" from the cart's
    // lines, then the drawer kick when "pos_drawer_after_card" is on (not
    // waited for; its failures only logged).
    QCoro::Task<void> finalizeProviderSale(QString documentId, QList<PosCartLine> lines) const;
    // Paid within half a unit: "paid" and finalized; else "sent" and partial.
    QCoro::Task<PosOutcomeApplied> finishAfterPayment(int decimals, QString documentId,
                                                      std::optional<QList<PosCartLine>> lines,
                                                      std::optional<QString> methodCode, PaymentRepo repository,
                                                      double total) const;
    // The user's answer on the outcome sheet applied to the sale.
    QCoro::Task<PosOutcomeApplied> applyOutcome(PaymentCollection collection, QString currency, int decimals,
                                                QString documentId, std::optional<QList<PosCartLine>> lines,
                                                std::optional<QString> paymentRowId, double total,
                                                PaymentRepo repository, bool cancelWhenNoAnswer,
                                                std::optional<PaymentOutcomeResult> result,
                                                QList<SplitPart> splitParts = {}) const;
    // Shows the outcome sheet of an unsettled card attempt over the root and
    // applies the answer; stillOpen when no screen is shown.
    QCoro::Task<PosOutcomeApplied> askOutcome(Invoice document, QString currency, int decimals, PaymentRepo repository,
                                              std::optional<QString> paymentRowId, double attempt,
                                              PaymentCollection collection, bool pending,
                                              PosOutcomeOptions options = {}) const;
    // The payment recovery's counter branch: the outcome of a card sale
    // interrupted by leaving the program, shown over the root.
    static QCoro::Task<void> resumeInflightSale(InflightPayment marker, JobRepo jobs);

private:
    // completeSale's work, without the turn that sales taking stock wait for.
    QCoro::Task<PosSaleResult> recordSale(PosSaleRequest request) const;
    // The split note's parts of the newest confirmed card-provider row, as ledger rows,
    // when no confirmed row of the counter exists yet.
    QCoro::Task<void> bookCounterPartsOfCardPayment(Invoice document) const;
    // setPaidStatus's work, for a caller that holds the document's lock.
    QCoro::Task<void> movePaidStatus(bool fullyPaid, QString documentId, std::optional<QString> methodCode,
                                     std::optional<QList<PosCartLine>> lines) const;
    InvoiceRepo& invoices() const;
    InventoryRepo& inventory() const;
    InvoiceRepo* invoices_;
    InventoryRepo* inventory_;
};

}  // namespace qw
