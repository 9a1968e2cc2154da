// What a counter sale does with the result of its card payment: the user's
// answer on the outcome sheet applied to the pending document, the document
// moved to "paid" or "sent" with its stock out, and the toast that says so.
#include "core/errors.h"
#include "core/keyed_lock.h"
#include "core/log.h"
#include "core/money.h"
#include "core/timestamps.h"
#include "core/translations.h"
#include "data/app_database.h"
#include "data/queries/job_payments_dao.h"
#include "features/inventory/inventory_repo.h"
#include "features/invoices/invoice_repo.h"
#include "features/payment_collection/payment_flow_ui.h"
#include "features/payments/card_route.h"
#include "features/payments/sumup_provider.h"
#include "features/payments/terminal/terminal_provider.h"
#include "features/payments/terminal/terminal_texts.h"
#include "features/pos/pos_sale.h"
#include "settings/settings_service.h"

namespace qw {

namespace {

// Turns the answer to a card payment attempt into payment rows, a document status, stock movements
// and a toast. askOutcome shows the sheet and hands the answer to applyOutcome, which records or
// settles the payment before finishAfterPayment compares the confirmed sum with the total. The
// status change then goes through setPaidStatus into movePaidStatus, where a sale leaves "pending"
// and its stock goes out in the same turn. Cancelling, closing at the counter and moving the
// status share one lock key per document and read the document again inside their turn, so a late
// caller sees what an earlier one wrote. resumeInflightSale enters the same path from an in-flight
// marker.
InvoiceSettings documentSettings(const Invoice& document) {
    return SettingsService::instance().invoiceSettings().withCurrency(document.currencyCode, document.currencySymbol);
}

}  // namespace

bool isFailedPaymentRow(const JobPaymentsTableData& row) { return row.status == QLatin1String("failed"); }

// The provider's type decides how the return map is read. A null provider fails the cast as well,
// so it is read as a card reader's return.
std::optional<QString> paymentFailureMessage(const PaymentProvider* provider, const PaymentReturnMap& map) {
    if (dynamic_cast<const TerminalProvider*>(provider)) return terminalFailureKey(map);
    return cardReaderErrorKey(parseCardReaderReturn(map).failureCause);
}

QCoro::Task<void> showPosOutcomeToast(PosOutcomeApplied outcome, Invoice document, int decimals,
                                      std::optional<PaymentRepo> repository) {
    const PaymentFlowUi& ui = PaymentFlowUi::instance();
    QWidget* root = ui.root();
    // Without a root widget there is nowhere to show a toast, and the outcome passes silently;
    // nothing is written here either way.
    if (!root) co_return;
    switch (outcome) {
    case PosOutcomeApplied::finalized:
        ui.successToast(root, translateArgs(QStringLiteral("pos.sale_completed"), {document.invoiceNo}));
        break;
    case PosOutcomeApplied::partial: {
        // The open amount is worked out from the payments as they stand now: a total of 100.00
        // with 40.00 confirmed shows 60.00, in the document's own currency.
        const PaymentRepo payments = repository.value_or(PaymentRepo());
        QCoro::Task<double> reading = payments.confirmedPaidForInvoice(document.id);
        const double paid = co_await std::move(reading);
        const QString open = documentSettings(document).formatMoney(roundTo(document.total - paid, decimals));
        // The root is asked for again because the window may have gone while the payments were
        // being read; the pointer taken above must not be used after the await.
        if (QWidget* still = ui.root())
            ui.warningToast(still, translateArgs(QStringLiteral("pos.partially_paid"), {open}));
        break;
    }
    case PosOutcomeApplied::dropped:
        ui.warningToast(root, translateArgs(QStringLiteral("pos.payment_not_taken_dropped"), {document.invoiceNo}));
        break;
    case PosOutcomeApplied::linkSaved: ui.successToast(root, translate(QStringLiteral("payments.link_saved"))); break;
    case PosOutcomeApplied::stillOpen:
        ui.warningToast(root, translateArgs(QStringLiteral("pos.pending_still_open"), {document.invoiceNo}));
        break;
    // A retry is not an end result: the caller starts another attempt, and that one brings its own
    // toast.
    case PosOutcomeApplied::retry: break;
    }
}

// Gives true when this call did the cancelling, and false when the document is gone or no longer
// pending. Payment rows and stock are not touched here.
QCoro::Task<bool> PosSale::cancelPendingSale(QString documentId) const {
    // The status check and the write sit in one turn of the document's lock; checked outside it, a
    // payment could close the sale between the two.
    std::function<QCoro::Task<bool>()> cancelling = [this, documentId]() -> QCoro::Task<bool> {
        QCoro::Task<std::optional<Invoice>> reading = invoices().getInvoice(documentId);
        const std::optional<Invoice> document = co_await std::move(reading);
        // A sale closed meanwhile (paid or sent, its stock out) must not turn "cancelled".
        if (!document || document->status.toLower() != QLatin1String("pending")) {
            debugLog(QStringLiteral("[PosOutcome] iptal edilmedi, satış bekleyen değil: ") + documentId);
            co_return false;
        }
        Json changes = Json::object();
        changes["status"] = "cancelled";
        QCoro::Task<void> update = invoices().updateInvoice(documentId, changes);
        co_await std::move(update);
        QCoro::Task<void> history = invoices().addHistory(documentId, QStringLiteral("status_change"), std::nullopt,
                                                          QStringLiteral("pending"), QStringLiteral("cancelled"));
        co_await std::move(history);
        co_return true;
    };
    QCoro::Task<bool> turn = KeyedLock::instance().run<bool>(posSaleLockKey(documentId), std::move(cancelling));
    co_return co_await std::move(turn);
}

// Reads in the document's turn, so a move or a cancel already running finishes first and its
// result is seen. The lock is released on return, so the copy can age: a later write has to check
// the status again in its own turn.
QCoro::Task<std::optional<Invoice>> PosSale::currentSale(QString documentId) const {
    std::function<QCoro::Task<std::optional<Invoice>>()> reading = [this, documentId] {
        return invoices().getInvoice(documentId);
    };
    QCoro::Task<std::optional<Invoice>> turn =
        KeyedLock::instance().run<std::optional<Invoice>>(posSaleLockKey(documentId), std::move(reading));
    co_return co_await std::move(turn);
}

// The status and the old note are taken from the caller's copy. A document that is not pending, or
// a note that has not changed, costs no write.
QCoro::Task<void> PosSale::updatePendingNote(Invoice document, QString note) const {
    if (document.status.toLower() != QLatin1String("pending")) co_return;
    // Compared trimmed, as a sale stores its note; no note is stored as none.
    const std::optional<QString> normalized = normalizeSaleNote(note);
    // A missing note counts as an empty string here, so clearing a note that was never set writes
    // nothing.
    if (document.notes.trimmed() == normalized.value_or(QString())) co_return;
    const Json value = normalized ? Json(normalized->toStdString()) : Json(nullptr);
    QCoro::Task<void> updating = invoices().updateInvoice(document.id, Json{{"notes", value}});
    co_await std::move(updating);
}

// The locked entrance to movePaidStatus. Code that already holds the document's turn calls
// movePaidStatus directly, as closePendingAtCounter does, instead of asking for the same key from
// inside it.
QCoro::Task<void> PosSale::setPaidStatus(bool fullyPaid, QString documentId, std::optional<QString> methodCode,
                                         std::optional<QList<PosCartLine>> lines) const {
    // Everything is captured by value because the work may start later, when the lock comes free.
    // `this` is captured as a plain pointer, so the PosSale has to live until the task is done.
    std::function<QCoro::Task<void>()> moving = [this, fullyPaid, documentId, methodCode, lines] {
        return movePaidStatus(fullyPaid, documentId, methodCode, lines);
    };
    QCoro::Task<void> turn = KeyedLock::instance().run<void>(posSaleLockKey(documentId), std::move(moving));
    co_await std::move(turn);
}

// Gives false, with nothing written, when the sale is missing or no longer pending; true means
// that the payments are recorded and the status is moved.
QCoro::Task<bool> PosSale::closePendingAtCounter(QString documentId, QString status, QString method,
                                                 QList<SplitPart> parts, std::optional<double> tendered, double total,
                                                 int decimals, QList<PosCartLine> lines) const {
    // One turn from the status check to the move: a reconciler or a drop that gets there first
    // leaves nothing for the counter to write, so the sale is never paid twice.
    std::function<QCoro::Task<bool>()> closing = [=, this]() -> QCoro::Task<bool> {
        QCoro::Task<std::optional<Invoice>> reading = invoices().getInvoice(documentId);
        const std::optional<Invoice> document = co_await std::move(reading);
        if (!document || document->status.toLower() != QLatin1String("pending")) co_return false;
        // The payments go in before the status moves, so an exception while recording them skips
        // the move and the document does not become "paid" without its payment rows.
        QCoro::Task<void> recording =
            recordCounterPayments(documentId, status, method, parts, tendered, total, decimals);
        co_await std::move(recording);
        // Any status other than "paid" counts as a part payment here, which takes the pending sale
        // to "sent". `lines` is always passed on, so the stock goes out by the cart's lines and
        // not by the stored document.
        QCoro::Task<void> moving = movePaidStatus(status == QLatin1String("paid"), documentId, method, lines);
        co_await std::move(moving);
        co_return true;
    };
    QCoro::Task<bool> turn = KeyedLock::instance().run<bool>(posSaleLockKey(documentId), std::move(closing));
    co_return co_await std::move(turn);
}

// Must run in the document's turn. "pending" becomes "paid" or "sent", "sent" becomes "paid" or
// stays, and "overdue" becomes "paid" or stays; from any other status, such as "paid" or
// "cancelled", nothing is written, so calling it again on a closed sale is harmless.
QCoro::Task<void> PosSale::movePaidStatus(bool fullyPaid, QString documentId, std::optional<QString> methodCode,
                                          std::optional<QList<PosCartLine>> lines) const {
    QCoro::Task<std::optional<Invoice>> reading = invoices().getInvoice(documentId);
    const std::optional<Invoice> document = co_await std::move(reading);
    if (!document) co_return;
    const QString status = document->status.toLower();
    const bool wasPending = status == QLatin1String("pending");
    const bool overdue = status == QLatin1String("overdue");
    if (!wasPending && !overdue && status != QLatin1String("sent")) co_return;
    // A part payment leaves an overdue sale overdue: its due date has still passed.
    const QString next = fullyPaid ? QStringLiteral("paid") : overdue ? status : QStringLiteral("sent");
    // A further part payment on a "sent" sale gives "sent" again and is skipped, which keeps an
    // empty status change out of the history. The payment method is not updated in that case
    // either.
    if (wasPending || status != next) {
        Json changes = Json::object();
        changes["status"] = next.toStdString();
        if (fullyPaid) changes["paid_date"] = nowUtcIso().toStdString();
        // Without a method code the field is left out of the changes, so the method already stored
        // on the document stays.
        if (methodCode && !methodCode->isEmpty()) changes["payment_method"] = methodCode->toStdString();
        QCoro::Task<void> update = invoices().updateInvoice(documentId, changes);
        co_await std::move(update);
        QCoro::Task<void> history =
            invoices().addHistory(documentId, QStringLiteral("status_change"), std::nullopt, status, next);
        co_await std::move(history);
    }
    // Stock goes out once, on the way out of "pending". A sale that was "sent" with a part payment
    // and is now "paid" gave its stock the first time.
    if (!wasPending) co_return;
    // A given list is used even when it is empty; the document's own content is the source when no
    // list was passed.
    if (lines) {
        QCoro::Task<void> stock = takeStockOutForLines(documentId, document->invoiceNo, *lines);
        co_await std::move(stock);
    } else {
        QCoro::Task<void> stock = takeStockOut(*document);
        co_await std::move(stock);
    }
}

// The payment has to be recorded before this is called, since the result rests on the confirmed
// sum. With a total of 50.00 and 30.00 confirmed, 20.00 is open and the sale is partial; with
// 50.00 confirmed it is finalized. The result reflects the amounts alone: a document that someone
// else has already closed still gives finalized.
QCoro::Task<PosOutcomeApplied> PosSale::finishAfterPayment(int decimals, QString documentId,
                                                           std::optional<QList<PosCartLine>> lines,
                                                           std::optional<QString> methodCode, PaymentRepo repository,
                                                           double total) const {
    QCoro::Task<double> reading = repository.confirmedPaidForInvoice(documentId);
    const double paid = co_await std::move(reading);
    const double open = roundTo(total - paid, decimals);
    // The tolerance of half a money unit absorbs what floating-point subtraction leaves over. An
    // overpaid sale has a negative open amount and counts as fully paid.
    const bool fullyPaid = open <= halfMoneyUnit(decimals);
    QCoro::Task<void> moving = setPaidStatus(fullyPaid, documentId, methodCode, lines);
    co_await std::move(moving);
    co_return fullyPaid ? PosOutcomeApplied::finalized : PosOutcomeApplied::partial;
}

// Applies one answer of the outcome sheet. The branches that take money end in finishAfterPayment,
// which moves the status; a retry, a saved link or an unexpected action leaves the document's
// status alone.
QCoro::Task<PosOutcomeApplied> PosSale::applyOutcome(PaymentCollection collection, QString currency, int decimals,
                                                     QString documentId, std::optional<QList<PosCartLine>> lines,
                                                     std::optional<QString> paymentRowId, double total,
                                                     PaymentRepo repository, bool cancelWhenNoAnswer,
                                                     std::optional<PaymentOutcomeResult> result,
                                                     QList<SplitPart> splitParts) const {
    // No result means the sheet gave no answer. The sale is dropped if the caller asked for that,
    // and otherwise stays pending.
    if (!result) {
        if (!cancelWhenNoAnswer) co_return PosOutcomeApplied::stillOpen;
        QCoro::Task<bool> cancelling = cancelPendingSale(documentId);
        const bool cancelled = co_await std::move(cancelling);
        // A refused cancel means that the sale had left "pending" or was gone, so it must not be
        // reported as dropped.
        co_return cancelled ? PosOutcomeApplied::dropped : PosOutcomeApplied::stillOpen;
    }
    switch (result->action) {
    case PaymentOutcomeAction::retry: co_return PosOutcomeApplied::retry;
    case PaymentOutcomeAction::confirmedBySumUp: {
        // The split parts are recorded first, because the remaining amount further down is read
        // after them and stands for the card's share.
        if (!splitParts.isEmpty()) {
            QCoro::Task<void> ledger = recordSplitLedger(currency, decimals, documentId, splitParts);
            co_await std::move(ledger);
        }
        // An attempt that already has its row gets that row settled. Recording a second one would
        // count the same card payment twice.
        if (paymentRowId && !paymentRowId->isEmpty()) {
            QCoro::Task<void> settling = repository.settlePayment(*paymentRowId, PaymentStatus::confirmed);
            co_await std::move(settling);
        } else {
            QCoro::Task<double> remaining = remainingToPay(decimals, documentId, repository, total);
            const double open = co_await std::move(remaining);
            QCoro::Task<void> recording =
                recordConfirmedPayment(open, currency, documentId, PaymentMethod::card, repository);
            co_await std::move(recording);
        }
        // No method code is passed, so the document keeps the payment method it was stored with.
        QCoro::Task<PosOutcomeApplied> finishing =
            finishAfterPayment(decimals, documentId, lines, std::nullopt, repository, total);
        co_return co_await std::move(finishing);
    }
    case PaymentOutcomeAction::recordedManually: {
        QCoro::Task<void> first =
            recordConfirmedPayment(result->amount, currency, documentId, result->method, repository);
        co_await std::move(first);
        // This second call is made even when the answer names a single method, so
        // recordConfirmedPayment has to accept an unset method here.
        QCoro::Task<void> rest =
            recordConfirmedPayment(result->restAmount, currency, documentId, result->restMethod, repository);
        co_await std::move(rest);
        // The document stores one method, that of the first part: 30.00 in cash and 20.00 by card
        // on a 50.00 sale is marked as cash, while the split itself shows in the payment rows.
        std::optional<QString> code;
        if (result->method) code = storedValue(*result->method);
        QCoro::Task<PosOutcomeApplied> finishing =
            finishAfterPayment(decimals, documentId, lines, code, repository, total);
        co_return co_await std::move(finishing);
    }
    // The sheet is asked to hide its invoice offer for counter sales, so these answers are not
    // expected. They are logged and the sale stays as it is.
    case PaymentOutcomeAction::createInvoice:
    case PaymentOutcomeAction::markReceivedAnyway:
        debugLog(QStringLiteral("[PosOutcome] POS dalında beklenmeyen eylem: ") + memberName(result->action));
        co_return PosOutcomeApplied::stillOpen;
    case PaymentOutcomeAction::paymentLinkSent: {
        // A blank code is the same as none: the link counts as saved, but there is no reference to
        // store on a payment row.
        const QString code = result->linkCode.value_or(QString()).trimmed();
        if (code.isEmpty()) co_return PosOutcomeApplied::linkSaved;
        // The attempt's own row takes the reference and waits as pending, so no second row is
        // opened for the same amount. The sale is not moved, as a link sent is not yet money
        // received.
        if (paymentRowId && !paymentRowId->isEmpty()) {
            QCoro::Task<void> marking = collection.markPendingWithReference(*paymentRowId, code);
            co_await std::move(marking);
            co_return PosOutcomeApplied::linkSaved;
        }
        QCoro::Task<double> remaining = remainingToPay(decimals, documentId, repository, total);
        const double open = co_await std::move(remaining);
        // Nothing is open: a pending row of nothing would only wait forever.
        if (open > 0) {
            RecordPaymentOptions options;
            options.invoiceId = documentId;
            options.provider = QStringLiteral("sumup");
            options.providerRef = code;
            QCoro::Task<QString> recording =
                repository.recordPayment(currency, PaymentMethod::card, PaymentStatus::pending, open, options);
            co_await std::move(recording);
        }
        co_return PosOutcomeApplied::linkSaved;
    }
    }
    // Every action listed above returns by itself; this covers a value outside the enum's named
    // ones, and changes nothing.
    co_return PosOutcomeApplied::stillOpen;
}

// Marks the sale fully paid without adding up its payments, so the caller must already know that
// the provider took the whole amount.
QCoro::Task<void> PosSale::finalizeProviderSale(QString documentId, QList<PosCartLine> lines) const {
    // Under the document's lock and only from "pending": a reconciler that closed it meanwhile took the stock.
    QCoro::Task<void> closing = setPaidStatus(true, documentId, std::nullopt, std::move(lines));
    co_await std::move(closing);
    // Comes after the move, so an exception while closing the sale leaves the drawer shut.
    kickDrawerAfterCard();
}

// Asks what became of an attempt that did not plainly succeed, and applies the answer. `attempt`
// is the amount tried, which may be less than the document's total.
QCoro::Task<PosOutcomeApplied> PosSale::askOutcome(Invoice document, QString currency, int decimals,
                                                   PaymentRepo repository, std::optional<QString> paymentRowId,
                                                   double attempt, PaymentCollection collection, bool pending,
                                                   PosOutcomeOptions options) const {
    QCoro::Task<double> reading = repository.confirmedPaidForInvoice(document.id);
    const double paid = co_await std::move(reading);
    const PaymentFlowUi& ui = PaymentFlowUi::instance();
    QWidget* root = ui.root();
    // With no window the question cannot be put, so the sale stays pending even when the options
    // say to drop it without an answer.
    if (!root) co_return PosOutcomeApplied::stillOpen;
    // A borrowed pointer: the collection owns the provider, so it is used up before the collection
    // is moved into applyOutcome.
    PaymentProvider* provider = collection.provider().get();
    OutcomeSheetRequest request;
    request.succeeded = false;
    request.isTerminal = dynamic_cast<TerminalProvider*>(provider) != nullptr;
    request.isPending = pending;
    request.paid = paid;
    request.attempt = attempt;
    request.total = document.total;
    request.probeAction = terminalProbeAction(provider);
    request.terminalUnreachable = options.terminalUnreachable;
    request.errorKey = options.errorKey;
    request.errorText = options.errorText;
    request.hideInvoiceOffer = true;
    QCoro::Task<std::optional<PaymentOutcomeResult>> asking = ui.outcomeSheet(root, request);
    const std::optional<PaymentOutcomeResult> answer = co_await std::move(asking);
    // No cart lines are passed, so if the sale closes, its stock is taken from the stored
    // document.
    QCoro::Task<PosOutcomeApplied> applying =
        applyOutcome(std::move(collection), currency, decimals, document.id, std::nullopt, paymentRowId, document.total,
                     repository, options.dropWhenNoAnswer, answer, options.splitParts);
    co_return co_await std::move(applying);
}

// Picks up a counter sale whose card payment was still under way, as named by the marker. A marker
// without a document, or one whose document no longer exists, ends it quietly.
QCoro::Task<void> PosSale::resumeInflightSale(InflightPayment marker, JobRepo jobs) {
    const QString documentId = marker.invoiceId.value_or(QString());
    if (documentId.isEmpty()) co_return;
    // The repositories of the program's own client and database, as the job repository's.
    InvoiceRepo invoices(jobs.deps());
    invoices.setSyncEngine(&jobs.syncEngine());
    InventoryRepo inventory = jobs.inventory();
    QCoro::Task<std::optional<Invoice>> reading = invoices.getInvoice(documentId);
    const std::optional<Invoice> document = co_await std::move(reading);
    if (!document) co_return;
    const PaymentRepo repository = jobs.payments();
    std::optional<JobPaymentsTableData> row;
    // Without a signed-in user the row cannot be looked up. The flow then goes on as if there were
    // none, and the sheet asks about the whole total.
    if (const std::optional<QString> userId = repository.currentUserId()) {
        QCoro::Task<std::optional<JobPaymentsTableData>> finding =
            repository.database().dao<JobPaymentsDao>().findById(*userId, marker.paymentId);
        row = co_await std::move(finding);
    }
    const int decimals = documentSettings(*document).decimalPlaces;
    // The money is confirmed, so there is nothing to ask; this branch shows the toast and writes
    // nothing.
    if (row && row->status == QLatin1String("confirmed")) {
        // The reconciler that runs right after the recovery closes the document itself.
        QCoro::Task<std::optional<Invoice>> again = invoices.getInvoice(documentId);
        // Read again in case the document changed during the row lookup; if it has since gone, the
        // first copy still supplies the number for the toast.
        const std::optional<Invoice> fresh = co_await std::move(again);
        QCoro::Task<void> toast =
            showPosOutcomeToast(PosOutcomeApplied::finalized, fresh.value_or(*document), decimals, repository);
        co_await std::move(toast);
        co_return;
    }
    QCoro::Task<std::optional<PaymentCollection>> making =
        PaymentCollection::collectionForProvider(jobs, repository, row ? row->provider : std::optional<QString>());
    const std::optional<PaymentCollection> collection = co_await std::move(making);
    if (!collection) co_return;
    // The sale points at the two local repositories. They live in this coroutine's frame, which
    // lasts until the awaits below are done.
    const PosSale sale(jobs.deps(), &invoices, &inventory);
    // The row's amount is the one tried: a row of 20.00 on a 50.00 sale is asked about as 20.00.
    // Without a row, the document's total stands in and the payment is not shown as pending.
    QCoro::Task<PosOutcomeApplied> asking = sale.askOutcome(
        *document, document->currencyCode, decimals, repository, marker.paymentId, row ? row->amount : document->total,
        *collection, row && row->status == QLatin1String("pending"));
    const PosOutcomeApplied outcome = co_await std::move(asking);
    // The copy from before the question is enough here, since the toast uses its id, number,
    // currency and total, and not its status.
    QCoro::Task<void> toast = showPosOutcomeToast(outcome, *document, decimals, repository);
    co_await std::move(toast);
}

}  // namespace qw
