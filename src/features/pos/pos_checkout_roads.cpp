// The checkout's roads to a recorded sale: cash, card or transfer taken at
// the counter, a split, or the card payment on the counter's terminal; and the
// editing flows the sheet opens (discount, note, customer, split).
#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/money.h"
#include "core/translations.h"
#include "features/invoices/invoice_repo.h"
#include "features/jobs/job_repo.h"
#include "features/lists/record_pickers.h"
#include "features/payment_collection/payment_collection.h"
#include "features/payment_collection/payment_flow_ui.h"
#include "features/payments/payment_gate.h"
#include "features/payments/terminal/terminal_texts.h"
#include "features/pos/pos_card_attempt.h"
#include "features/pos/pos_cart_store.h"
#include "features/pos/pos_checkout.h"
#include "features/pos/pos_dialogs.h"
#include "features/pos/pos_history_actions.h"
#include "features/pos/pos_sale.h"
#include "features/pos/pos_split.h"
#include "features/records/payment_text.h"
#include "settings/settings_service.h"
#include "ui/bottom_sheet.h"
#include "ui/style/pos_style.h"
#include "ui/toast.h"

#include <QApplication>

namespace qw {

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// Picks the widget a message can be shown on after a wait: the sheet while it is open, then the
// payment flow's root, then the active window. A closed sheet may still be a live object, so a
// non-null pointer alone is not enough. The result can be null; callers that reach it late check
// it first.
QWidget* hostOf(const QPointer<PosCheckout>& sheet) {
    if (sheet && sheet->isOpen()) return sheet.data();
    // The root is itself a function that may be unset, so it is tested before the call; a null
    // answer falls through to the active window.
    if (QWidget* root = PaymentFlowUi::instance().root ? PaymentFlowUi::instance().root() : nullptr) return root;
    return QApplication::activeWindow();
}

// Both fields go together. payByRoute writes a fingerprint only when none is there, so one left
// behind would be compared with a later sale it does not belong to.
void clearPending(const QPointer<PosCheckout>& sheet) {
    if (!sheet) return;
    sheet->pendingSale.reset();
    sheet->pendingFingerprint.reset();
}

// Takes the cart as a separate argument so the request uses the copy made when the confirmation
// began, while customer, document kind, method and split come from the sheet as it is now. Status,
// stock handling and cash tendered keep their defaults until the caller sets them.
PosSaleRequest requestOf(const PosCheckout& sheet, const PosCart& cart) {
    PosSaleRequest r;
    r.customer = sheet.customer();
    r.kind = sheet.documentKind();
    r.taxOn = cart.taxOn;
    r.lines = cart.lines;
    r.discountType = cart.discountType;
    r.discountValue = cart.discountValue;
    r.method = sheet.paymentMethod();
    r.note = cart.note;
    if (sheet.splitParts()) r.splitParts = *sheet.splitParts();
    return r;
}

InvoiceRepo& invoicesOf(const PosRoadDeps& deps) { return deps.invoices ? *deps.invoices : InvoiceRepo::instance(); }

PosSale saleOf(const PosRoadDeps& deps) { return PosSale(deps.repo, deps.invoices, deps.inventory); }

// What the pending sale of an earlier card attempt is by the time of a confirmation.
struct PendingState {
    std::optional<PosSaleResult> open;  // still pending: the confirmation may finish it
    std::optional<Invoice> settled;     // closed meanwhile (its card payment came in): nothing more to take
    std::optional<Invoice> document;    // the open sale's document as read
    bool sameCart = false;              // it was made from the cart now in the sheet
};

// The sheet's pending sale as stored now, read under its lock: the reconciler closes a sale whose
// card payment was confirmed whenever the program comes back to the front, also while the
// checkout stays open. One that has left "pending" is forgotten with its marker; a cancelled or
// missing one comes back as nothing, so a new document is recorded.
QCoro::Task<PendingState> pendingSaleState(QPointer<PosCheckout> sheet, PosRoadDeps deps, PosCart cart,
                                           PosCartStore* store) {
    PendingState state;
    if (!sheet || !sheet->pendingSale) co_return state;
    // Copied because the sheet's own field may be reset, or the sheet destroyed, while the stored
    // document is being read.
    const PosSaleResult pending = *sheet->pendingSale;
    // Compared before the first wait, while the sheet is known to exist. The answer stays in the
    // state even when the sale turns out to be settled; finishSettledSale uses it to decide
    // whether the cart may be emptied.
    state.sameCart = PosCheckoutFingerprint::matches(
        sheet->pendingFingerprint, PosCheckoutFingerprint::of(sheet->documentKind(), sheet->customer(), cart));
    const PosSale sale = saleOf(deps);
    QCoro::Task<std::optional<Invoice>> reading = sale.currentSale(pending.id);
    std::optional<Invoice> document = co_await std::move(reading);
    // A missing document gives an empty status, which takes the same path as a cancelled one
    // below: forgotten, with nothing settled.
    const QString status = document ? document->status.toLower() : QString();
    if (status == QLatin1String("pending")) {
        state.open = pending;
        state.document = std::move(document);
        co_return state;
    }
    // The marker is reached through the store pointer, not the sheet, since the sheet may have
    // gone during the read; clearPending then does nothing.
    store->clearPendingSaleMarker();
    clearPending(sheet);
    // Any status other than "pending" or "cancelled" counts as settled here, so "sent" and
    // "overdue" do too, although part of their total may still be due.
    if (document && status != QLatin1String("cancelled")) state.settled = std::move(document);
    co_return state;
}

// The pending sale of an earlier card attempt when it is still pending and matches the cart; one
// made from another cart is cancelled and forgotten.
QCoro::Task<PendingState> reusePendingSale(QPointer<PosCheckout> sheet, PosRoadDeps deps, PosCart cart,
                                           PosCartStore* store) {
    QCoro::Task<PendingState> reading = pendingSaleState(sheet, deps, cart, store);
    PendingState state = co_await std::move(reading);
    // Covers two results the caller has to tell apart: a settled sale, which must be finished, and
    // nothing at all, which means a new document.
    if (!state.open) co_return state;
    const PosSaleResult pending = *state.open;
    const PosSale sale = saleOf(deps);
    // The cancellation comes before the forgetting: if it throws, the sheet still knows the sale
    // and the next confirmation meets it again.
    if (!state.sameCart) {
        QCoro::Task<bool> cancelling = sale.cancelPendingSale(pending.id);
        co_await std::move(cancelling);
        store->clearPendingSaleMarker();
        clearPending(sheet);
        // An empty state makes the caller record a new document from the present cart.
        co_return PendingState{};
    }
    // The sale is reused but its document takes the cart's present note. The document can be
    // dereferenced here because pendingSaleState fills it whenever it fills the open sale.
    QCoro::Task<void> updating = sale.updatePendingNote(*state.document, cart.note);
    co_await std::move(updating);
    co_return state;
}

// Opens the closing sheet with number, total and change without making the road wait for it. The
// window is held weakly because the checkout is closing around this call; when it is gone the
// active window takes its place, and with neither nothing is shown.
void showSaleDoneLater(QPointer<QWidget> where, const PosRoadDeps& deps, PosSaleResult result, double total,
                       std::optional<double> tendered) {
    if (SettingsService::instance().noticeFlag(QStringLiteral("pos_skip_receipt_screen"))) return;
    // Change exists only for a plain cash sale. Card sales hand in no tendered amount, and in a
    // split the amounts sit on the parts, so both show none.
    std::optional<double> change;
    if (tendered) change = cashChange(posMoneyDecimals(), total, *tendered);
    QWidget* host = where ? where.data() : QApplication::activeWindow();
    if (!host) return;
    PosSaleDonePrint printing;
    if (deps.invoices) {
        // The repository pointer is captured by value since both functions run after this one has
        // returned, when the deps reference may be dead. The repository itself must outlive the
        // sheet that prints.
        printing.read = [invoices = deps.invoices](QString id) { return invoices->getInvoice(std::move(id)); };
        printing.print = [invoices = deps.invoices](QWidget* on, Invoice doc) {
            return printPosDocument(on, std::move(doc), invoices);
        };
    }
    detach(showSaleDoneSheet(host, result.id, result.number, total, change, printing), host,
           QStringLiteral("[PosCheckout]"));
}

// Tells the user why a sale could not be recorded. Running out of stock is an expected answer with
// its own text and is not logged; every other error is logged and shown as a general failure.
void reportFailure(QWidget* host, const std::exception& e) {
    if (const auto* stock = dynamic_cast<const InsufficientStockException*>(&e)) {
        if (!host) return;
        // The bare code gets the general text; any other message is taken as the detail and placed
        // into the longer one.
        if (stock->message() == QLatin1String("insufficient_stock"))
            showErrorToast(host, tx("pos.insufficient_stock"));
        else
            showErrorToast(host, translateArgs(QStringLiteral("pos.insufficient_stock_detail"), {stock->message()}));
        return;
    }
    // Logged before the host is looked at, so a failure with no window left to show it still
    // leaves a trace.
    debugLog(QStringLiteral("[PosCheckout] satış kaydedilemedi: ") + errorText(e));
    if (host) showErrorToast(host, tx("pos.sale_failed"));
}

// A pending sale that was closed while the checkout stayed open: the customer has paid, so no
// other payment is taken. The cart it was made from is done; a changed cart stays for the user.
QCoro::Task<PosRoadEnd> finishSettledSale(QPointer<PosCheckout> sheet, PosRoadDeps deps, PosCartStore* store,
                                          PendingState state) {
    // Refers into the by-value parameter, which lives as long as the coroutine, so it stays valid
    // across the waits below.
    const Invoice& document = *state.settled;
    if (state.sameCart) store->clear();
    const QString status = document.status.toLower();
    // These two statuses have left "pending" with money possibly still due, so the open amount is
    // asked for and shown as a warning in place of the success message.
    if (status == QLatin1String("sent") || status == QLatin1String("overdue")) {
        QCoro::Task<double> remaining =
            PosSale::remainingToPay(posMoneyDecimals(), document.id, PaymentRepo(deps.repo), document.total);
        const double open = co_await std::move(remaining);
        // Looked up only after the wait, because the sheet may have closed while the payments were
        // read.
        if (QWidget* host = hostOf(sheet))
            showWarningToast(host, translateArgs(QStringLiteral("pos.partially_paid"), {posFormatMoney(open)}));
        co_return PosRoadEnd::completed;
    }
    // Noted before the announcement, which closes the sheet; afterwards the window could no longer
    // be reached through it.
    const QPointer<QWidget> window(sheet ? sheet->window() : nullptr);
    if (sheet) sheet->announceSaleCompleted(document.invoiceNo);
    // Number and total come from the stored document, not the cart. After a cart change the
    // closing sheet is left out, as the user still has another sale in hand.
    if (state.sameCart)
        showSaleDoneLater(window, deps, PosSaleResult{document.id, document.invoiceNo}, document.total, std::nullopt);
    co_return PosRoadEnd::completed;
}

// Takes the card payment in a fixed order: ask the provider whether it can charge, record a
// pending document, run the attempt, then close the document or ask what happened. Must be entered
// with a live sheet, which confirmRoad has checked; after each wait it may be gone.
QCoro::Task<PosRoadEnd> payByRoute(QPointer<PosCheckout> sheet, PosRoadDeps deps, PosCart cart) {
    const PosSale sale = saleOf(deps);
    // The cart outlives the sheet: a result that arrives after it closed still empties it.
    PosCartStore* store = &sheet->cartStore();
    const std::optional<CardProviderChoice> route = sheet->cardRoute();
    if (!route || !route->provider) {
        showWarningToast(sheet, tx("payments.not_connected"));
        co_return PosRoadEnd::ended;
    }
    // A shared copy keeps the provider alive through the payment even if the sheet's route changes
    // or the sheet closes.
    const std::shared_ptr<PaymentProvider> provider = route->provider;
    const SettingsService& settings = SettingsService::instance();
    const QString currency = settings.currencyCode();
    const int decimals = posMoneyDecimals();
    const double total = roundTo(cart.grandTotal(), decimals);
    const QList<SplitPart> parts = sheet->splitParts().value_or(QList<SplitPart>());
    const std::optional<SplitPart> cardPart = providerSplitPart(parts);
    // Only the provider's share is charged. With a total of 100 split into 60 on the terminal and
    // 40 in cash, the amount is 60 while the total stays 100; without such a part the whole total
    // is charged.
    const double amount = cardPart ? roundTo(cardPart->amount, decimals) : total;
    // Asked before any document is recorded, so a refusal leaves no pending sale behind.
    QCoro::Task<std::optional<PaymentBlockReason>> gating = provider->blockReason(currency, amount);
    const std::optional<PaymentBlockReason> blocked = co_await std::move(gating);
    if (!sheet) co_return PosRoadEnd::ended;
    if (blocked) {
        showWarningToast(sheet, paymentBlockMessage(*blocked));
        co_return PosRoadEnd::ended;
    }
    const PaymentRepo repository(deps.repo);
    // Made once outside the loop, so a retry goes on with the same collection.
    PaymentCollection collection(provider, repository, deps.jobs ? *deps.jobs : JobRepo::instance());
    // Has no end condition of its own: only a retry answer starts another pass, with the attempt
    // number raised from 0 to 1 and so on; every other result returns.
    for (int attempt = 0;; ++attempt) {
        if (!sheet) co_return PosRoadEnd::ended;
        std::optional<PosSaleResult> pending;
        try {
            // Runs again on each pass. On a retry it finds the document the previous pass stored
            // in the sheet, so no second one is recorded, and it notices when the earlier payment
            // came in meanwhile.
            QCoro::Task<PendingState> reusing = reusePendingSale(sheet, deps, cart, store);
            PendingState earlier = co_await std::move(reusing);
            if (earlier.settled) {
                QCoro::Task<PosRoadEnd> finishing = finishSettledSale(sheet, deps, store, std::move(earlier));
                co_return co_await std::move(finishing);
            }
            pending = earlier.open;
            if (!pending) {
                if (!sheet) co_return PosRoadEnd::ended;
                PosSaleRequest request = requestOf(*sheet, cart);
                // Recorded as pending and with the stock untouched, because the payment may still
                // fail. The cart lines are handed to finalizeProviderSale once the card has been
                // charged.
                request.status = QStringLiteral("pending");
                request.takeStock = false;
                QCoro::Task<PosSaleResult> recording = sale.completeSale(request);
                pending = co_await std::move(recording);
            }
        } catch (const std::exception& e) {
            reportFailure(hostOf(sheet), e);
            co_return PosRoadEnd::ended;
        }
        if (!sheet) co_return PosRoadEnd::ended;
        sheet->pendingSale = pending;
        // A reused sale keeps the fingerprint it was made from. One is written only for a new
        // sale, after reusePendingSale has cleared the old.
        if (!sheet->pendingFingerprint)
            sheet->pendingFingerprint = PosCheckoutFingerprint::of(sheet->documentKind(), sheet->customer(), cart);
        // Saved before the attempt starts, so the marker is already there while the payment is
        // under way.
        store->savePendingSaleMarker(pending->id, cart, decimals);

        std::optional<QString> note;
        // The note names only what the terminal does not charge: in the 60 and 40 split it
        // describes the 40 in cash.
        if (!parts.isEmpty()) note = splitPaymentNote(SplitPayment::nonProviderParts(parts));
        QCoro::Task<PosCardAttempt> paying =
            runPosCardAttempt(collection, attempt, currency, saleSummaryLabel(cart.lines, pending->number), amount,
                              pending->id, note, QPointer<QWidget>(sheet.data()));
        const PosCardAttempt tried = co_await std::move(paying);
        // No payment was begun, so the document is cancelled and forgotten, and the next
        // confirmation records a new one. The cart is kept.
        if (!tried.launched) {
            QCoro::Task<bool> cancelling = sale.cancelPendingSale(pending->id);
            co_await std::move(cancelling);
            store->clearPendingSaleMarker();
            clearPending(sheet);
            if (QWidget* host = hostOf(sheet)) showErrorToast(host, tx("payments.temporarily_unavailable"));
            co_return PosRoadEnd::ended;
        }
        // Another attempt took the answer over: the pending sale stays for the history.
        if (tried.abandoned) co_return PosRoadEnd::ended;
        const PaymentResult verdict = tried.verdict;
        const PaymentReturnMap& answer = tried.answer;

        if (verdict == PaymentResult::success) {
            try {
                // The split's parts are entered in the ledger before the document is closed. An
                // error in either step is caught here and must not turn a charged card into a
                // failed sale.
                if (!parts.isEmpty()) {
                    QCoro::Task<void> ledger = sale.recordSplitLedger(currency, decimals, pending->id, parts);
                    co_await std::move(ledger);
                }
                QCoro::Task<void> finishing = sale.finalizeProviderSale(pending->id, cart.lines);
                co_await std::move(finishing);
            } catch (const std::exception& e) {
                // The card payment is in; the reconciler closes the document from its confirmed row.
                debugLog(QStringLiteral("[PosCheckout] kart satışı kapatılamadı: ") + errorText(e));
            }
            // Reached after a caught error too. The card has been charged, so a cart left full
            // would invite charging it a second time.
            store->clear();
            store->clearPendingSaleMarker();
            clearPending(sheet);
            const QPointer<QWidget> window(sheet ? sheet->window() : nullptr);
            if (sheet) sheet->announceSaleCompleted(pending->number);
            showSaleDoneLater(window, deps, *pending, total, std::nullopt);
            co_return PosRoadEnd::completed;
        }

        // Read again as stored now, since askOutcome works on the document itself and the attempt
        // may have taken a while.
        QCoro::Task<std::optional<Invoice>> reading = invoicesOf(deps).getInvoice(pending->id);
        const std::optional<Invoice> document = co_await std::move(reading);
        if (!document) co_return PosRoadEnd::ended;
        PosOutcomeOptions options;
        options.terminalUnreachable = isTerminalUnreachable(answer);
        options.errorText = terminalResultText(answer);
        options.errorKey = paymentFailureMessage(provider.get(), answer);
        options.splitParts = parts;
        // A verdict of cancelled lets an unanswered question drop the sale; an unknown or failed
        // one does not, because the customer may have been charged.
        options.dropWhenNoAnswer = verdict == PaymentResult::cancelled;
        QCoro::Task<PosOutcomeApplied> asking =
            sale.askOutcome(*document, currency, decimals, repository, tried.paymentId, amount, collection,
                            verdict == PaymentResult::unknown, options);
        const PosOutcomeApplied outcome = co_await std::move(asking);
        // Goes round with the pending sale and its marker still in place, which is what lets
        // reusePendingSale pick it up.
        if (outcome == PosOutcomeApplied::retry) continue;
        QWidget* host = hostOf(sheet);
        switch (outcome) {
        case PosOutcomeApplied::finalized:
        case PosOutcomeApplied::partial: {
            // A partly paid sale also empties the cart: its document now stands for the sale, and
            // confirming the same lines again would make a second one.
            store->clear();
            store->clearPendingSaleMarker();
            clearPending(sheet);
            if (outcome == PosOutcomeApplied::finalized) {
                if (sheet) sheet->announceSaleCompleted(pending->number);
            } else {
                QCoro::Task<double> remaining =
                    PosSale::remainingToPay(decimals, pending->id, repository, document->total);
                const double open = co_await std::move(remaining);
                // Looked up anew because the sheet may have closed during the wait above.
                host = hostOf(sheet);
                if (host)
                    showWarningToast(host, translateArgs(QStringLiteral("pos.partially_paid"), {posFormatMoney(open)}));
            }
            co_return PosRoadEnd::completed;
        }
        // The cart stays full, so the user can confirm again; with the pending sale forgotten that
        // makes a new document.
        case PosOutcomeApplied::dropped:
            clearPending(sheet);
            store->clearPendingSaleMarker();
            if (host)
                showWarningToast(host,
                                 translateArgs(QStringLiteral("pos.payment_not_taken_dropped"), {pending->number}));
            co_return PosRoadEnd::ended;
        // The pending sale and its marker are kept here and in the default case, so a later
        // confirmation from the same cart takes up this document again.
        case PosOutcomeApplied::linkSaved:
            if (host) showSuccessToast(host, tx("payments.link_saved"));
            co_return PosRoadEnd::ended;
        default:
            if (host) showWarningToast(host, tx("payments.outcome_failed_body"));
            co_return PosRoadEnd::ended;
        }
    }
}

// The confirmation's entry point. A chosen route goes to payByRoute; otherwise the counter takes
// the money first and the sale is recorded after it, so leaving a cash dialog records nothing.
QCoro::Task<PosRoadEnd> confirmRoad(QPointer<PosCheckout> sheet, PosRoadDeps deps) {
    if (!sheet) co_return PosRoadEnd::ended;
    // A copy, so that every step works with the same lines and total even if the store's cart
    // changes while a dialog is open.
    const PosCart cart = sheet->cart();
    PosCartStore* store = &sheet->cartStore();
    if (sheet->routeKey()) {
        QCoro::Task<PosRoadEnd> paying = payByRoute(sheet, deps, cart);
        co_return co_await std::move(paying);
    }
    // Only a settled result is acted on here. A sale made from another cart is not cancelled yet,
    // so backing out of the cash dialog leaves it as it was.
    if (sheet->pendingSale) {
        // Asked before the cash: a sale already paid by card takes no money at the counter.
        QCoro::Task<PendingState> reading = pendingSaleState(sheet, deps, cart, store);
        PendingState earlier = co_await std::move(reading);
        if (earlier.settled) {
            QCoro::Task<PosRoadEnd> finishing = finishSettledSale(sheet, deps, store, std::move(earlier));
            co_return co_await std::move(finishing);
        }
        if (!sheet) co_return PosRoadEnd::ended;
    }
    const int decimals = posMoneyDecimals();
    const double total = roundTo(cart.grandTotal(), decimals);
    QList<SplitPart> parts = sheet->splitParts().value_or(QList<SplitPart>());
    std::optional<double> tendered;
    if (!parts.isEmpty()) {
        for (SplitPart& part : parts) {
            // Asks only for cash parts without an amount tendered. With 60 by card and 40 in cash
            // the dialog opens once, for 40; a customer handing over 50 has the 50 stored on that
            // part, not in the sale's own tendered value.
            if (part.method != QLatin1String("CASH") || part.viaProvider || part.tendered) continue;
            QCoro::Task<std::optional<double>> asking = showCashDialog(sheet, part.amount);
            part.tendered = co_await std::move(asking);
            if (!sheet || !part.tendered) co_return PosRoadEnd::ended;
        }
    } else if (sheet->paymentMethod() == QLatin1String("CASH")) {
        // Card and transfer at the counter skip the dialog and leave the tendered amount unset.
        QCoro::Task<std::optional<double>> asking = showCashDialog(sheet, total);
        tendered = co_await std::move(asking);
        if (!sheet || !tendered) co_return PosRoadEnd::ended;
    }
    const PosSale sale = saleOf(deps);
    PosSaleResult result;
    try {
        // Read a second time because the first answer may have aged while the cash was counted.
        // This call may also cancel a sale made from another cart.
        QCoro::Task<PendingState> reusing = reusePendingSale(sheet, deps, cart, store);
        PendingState earlier = co_await std::move(reusing);
        if (!sheet) co_return PosRoadEnd::ended;
        bool closed = false;
        if (earlier.open) {
            // The open card sale is finished as a new sale by this method would be: what the
            // counter took goes into the ledger, and the status follows the method.
            const QString method =
                parts.isEmpty() ? sheet->paymentMethod() : dominantSplitMethod(parts, sheet->paymentMethod());
            // The status follows from the method, which for a split is the dominant one, with the
            // sheet's method handed in as the fallback.
            const QString status = posStatusForMethod(method);
            QCoro::Task<bool> closing = sale.closePendingAtCounter(earlier.open->id, status, method, parts, tendered,
                                                                   total, decimals, cart.lines);
            closed = co_await std::move(closing);
            if (closed) {
                clearPending(sheet);
                store->clearPendingSaleMarker();
                // The earlier document keeps its id and number, and these are what the messages
                // below show.
                result = *earlier.open;
            } else {
                // It left "pending" while the cash was counted.
                QCoro::Task<PendingState> rereading = pendingSaleState(sheet, deps, cart, store);
                // Replaces the stale state: a sale paid meanwhile is finished just below, while a
                // cancelled or missing one leads to a new document.
                earlier = co_await std::move(rereading);
            }
        }
        if (earlier.settled) {
            QCoro::Task<PosRoadEnd> finishing = finishSettledSale(sheet, deps, store, std::move(earlier));
            co_return co_await std::move(finishing);
        }
        if (!closed) {
            if (!sheet) co_return PosRoadEnd::ended;
            PosSaleRequest request = requestOf(*sheet, cart);
            // Overwrites the parts requestOf took from the sheet, as those lack the cash amounts
            // entered during this confirmation.
            request.splitParts = parts;
            request.tendered = tendered;
            QCoro::Task<PosSaleResult> recording = sale.completeSale(request);
            result = co_await std::move(recording);
        }
    } catch (const std::exception& e) {
        reportFailure(hostOf(sheet), e);
        co_return PosRoadEnd::ended;
    }
    store->clear();
    // Noted while the sheet is still there, since it is closed before the closing sheet needs a
    // window.
    const QPointer<QWidget> window(sheet ? sheet->window() : nullptr);
    if (QWidget* host = hostOf(sheet))
        showSuccessToast(host, translateArgs(QStringLiteral("pos.sale_completed"), {result.number}));
    if (sheet) sheet->closeSheet();
    showSaleDoneLater(window, deps, result, total, tendered);
    co_return PosRoadEnd::completed;
}

// Works on a copy of the cart for the dialog's starting values. Leaving the dialog gives no choice
// and keeps the present discount.
QCoro::Task<void> editDiscountFlow(QPointer<PosCheckout> sheet) {
    if (!sheet) co_return;
    const PosCart cart = sheet->cart();
    QCoro::Task<std::optional<PosDiscountChoice>> asking =
        showDiscountSheet(sheet, cart.linesSubtotal(), cart.discountValue, cart.discountType);
    const std::optional<PosDiscountChoice> choice = co_await std::move(asking);
    if (sheet && sheet->isOpen() && choice) sheet->cartStore().setDiscount(choice->type, choice->value);
}

QCoro::Task<void> editNoteFlow(QPointer<PosCheckout> sheet) {
    if (!sheet) co_return;
    QCoro::Task<std::optional<QString>> asking = showSaleNoteSheet(sheet, sheet->cart().note);
    const std::optional<QString> note = co_await std::move(asking);
    // An empty text is still an answer and is passed on, which differs from leaving the dialog,
    // where the note stays as it was.
    if (sheet && sheet->isOpen() && note) sheet->cartStore().setNote(*note);
}

// The client picker in a tall sheet over the checkout (a page pushed under the sheet would
// stay hidden behind it); its answer becomes the sale's customer while the sheet is open.
QCoro::Task<void> pickCustomerFlow(QPointer<PosCheckout> sheet, PosRoadDeps deps) {
    if (!sheet) co_return;
    auto builder = [deps](BottomSheet& host) -> QWidget* {
        // Held weakly because the picker's answer could arrive after its sheet has gone; it is
        // then ignored.
        QPointer<BottomSheet> h(&host);
        RecordPickArgs args;
        if (deps.clients) args.repo = deps.clients;
        const auto close = [h](std::optional<QVariantMap> result) {
            if (!h) return;
            if (result)
                h->close(QVariant(*result));
            else
                h->closeWithoutValue();
        };
        QWidget* picker = recordPickPane(RecordPickKind::client, close, std::move(args));
        picker->setMinimumHeight(PosMetrics::clientPickerHeight);
        return picker;
    };
    SheetOptions options = posSheetOptions();
    QCoro::Task<std::optional<QVariant>> showing = showAppBottomSheet(builder, sheet, options);
    const std::optional<QVariant> answer = co_await std::move(showing);
    // Left without a choice, or with an answer that is not a map, the customer stays unchanged.
    if (!sheet || !sheet->isOpen() || !answer || !answer->canConvert<QVariantMap>()) co_return;
    Json map = Json::object();
    const QVariantMap values = answer->toMap();
    // Each value is turned into text before PosCustomer reads the map, so a numeric 42 arrives as
    // "42".
    for (auto it = values.begin(); it != values.end(); ++it)
        map[it.key().toStdString()] = it.value().toString().toStdString();
    sheet->setCustomer(PosCustomer::fromMap(map));
}

QCoro::Task<void> editSplitFlow(QPointer<PosCheckout> sheet) {
    // An empty cart has no total to divide.
    if (!sheet || sheet->cart().isEmpty()) co_return;
    QList<PosSplitMethod> methods;
    // The terminal's entry shares the code "CARD" with the counter's own card entry; the last
    // field tells them apart. With a route the user sees four methods, without one three.
    if (sheet->cardRoute()) methods << PosSplitMethod{QStringLiteral("CARD"), sheet->providerLabel(), true};
    methods << PosSplitMethod{QStringLiteral("CASH"), tx("jobs.payment_cash"), false}
            << PosSplitMethod{QStringLiteral("CARD"), tx("jobs.payment_card"), false}
            << PosSplitMethod{QStringLiteral("TRANSFER"), tx("jobs.payment_transfer"), false};
    QCoro::Task<std::optional<QList<SplitPart>>> asking = showSplitSheet(sheet, methods, sheet->cart().grandTotal());
    const std::optional<QList<SplitPart>> parts = co_await std::move(asking);
    if (sheet && sheet->isOpen() && parts) sheet->applySplit(*parts);
}

}  // namespace

PosCheckoutServices PosCheckoutServices::standard() { return standard(PosRoadDeps{}); }

// The two functions that need repositories each hold their own copy of the deps. That copies only
// the pointers, so the repositories must outlive the services.
PosCheckoutServices PosCheckoutServices::standard(PosRoadDeps deps) {
    PosCheckoutServices s;
    s.confirm = [deps](QPointer<PosCheckout> sheet) { return confirmRoad(std::move(sheet), deps); };
    s.editDiscount = editDiscountFlow;
    s.editNote = editNoteFlow;
    s.editSplit = editSplitFlow;
    s.pickCustomer = [deps](QPointer<PosCheckout> sheet) { return pickCustomerFlow(std::move(sheet), deps); };
    return s;
}

}  // namespace qw
