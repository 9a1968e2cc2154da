// The payment sheets, page by page: the collect sheet (amount, blocked card route, a wrong
// amount, method, rest) and the outcome sheet (failed with the terminal's text, pending on
// the terminal and the card-reader app with its choices open, terminal unreachable, both link
// checks, success with and without an invoice, paid another way, its rest and the link page);
// and the detached-payment notices with the link-check chip.
#include "core/json.h"
#include "core/translations.h"
#include "gallery_shots.h"

#include "features/payments/payment_sheet_parts.h"
#include "features/payments/payment_sheets.h"
#include "ui/outcome_sheet_model.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

#include <QTimer>
#include <QVBoxLayout>

namespace {

using namespace qw;

// Opens the sheet on the page that is current in the flow, so a shot has to arrange its pages
// before this call. The host is returned, which makes the picture show the whole window with the
// sheet over it.
QWidget* showFlow(QWidget* host, QuickAddFlow* flow) {
    showAnimatedBottomSheet(host, flow->current(), true, flow);
    return host;
}

// Builds the model, lets the shot prepare it and then opens the sheet, so the sheet appears on the
// wanted page right away. An empty go is allowed and skipped; calling it would throw.
QWidget* collectShot(QWidget* host, CollectSheetRequest request, const std::function<void(CollectSheetModel*)>& go) {
    CollectSheetModel* model = makeCollectSheetModel(request, host);
    if (go) go(model);
    return showFlow(host, model->flow());
}

// Sets the amount still due and leaves the rest of the request at its defaults, which is the plain
// case that the other collect shots start from.
CollectSheetRequest remaining(double amount) {
    CollectSheetRequest r;
    r.remaining = amount;
    return r;
}

gallery::GalleryShotRegistration collectAmount(QStringLiteral("payment-collect-amount"),
                                               [](QWidget* host) { return collectShot(host, remaining(145), {}); });

// Reason and message are set together. The message is translated here, so the request carries
// finished text and not a key.
gallery::GalleryShotRegistration collectBlocked(QStringLiteral("payment-collect-blocked"), [](QWidget* host) {
    CollectSheetRequest r = remaining(145);
    r.blockReason = PaymentBlockReason::disabledRemotely;
    r.blockMessage = translate(QStringLiteral("payments.temporarily_unavailable"));
    return collectShot(host, r, {});
});

// 200 is more than the 145 due, so validation fails. The amount page is then set again as the
// flow's first page, built when the model already holds the error.
gallery::GalleryShotRegistration collectError(QStringLiteral("payment-collect-error"), [](QWidget* host) {
    return collectShot(host, remaining(145), [](CollectSheetModel* m) {
        m->setAmountText(QStringLiteral("200"));
        m->validateAmount();
        m->flow()->init(collectAmountPage(m));
    });
});

// No amount is entered, so the model's starting amount is the one validated before the method page
// goes on top.
gallery::GalleryShotRegistration collectMethod(QStringLiteral("payment-collect-method"), [](QWidget* host) {
    return collectShot(host, remaining(145), [](CollectSheetModel* m) {
        m->validateAmount();
        m->flow()->push(collectMethodPage(m));
    });
});

// Taking 100 of the 145 leaves a rest of 45 for this page to deal with. The amount is validated
// before the push, in the order a user would go through the sheet.
gallery::GalleryShotRegistration collectRest(QStringLiteral("payment-collect-rest"), [](QWidget* host) {
    return collectShot(host, remaining(145), [](CollectSheetModel* m) {
        m->setAmountText(QStringLiteral("100"));
        m->validateAmount();
        m->flow()->push(collectRestPage(m));
    });
});

// Works like collectShot() for the outcome sheet. The default for go lets shots that need no
// preparation leave it out.
QWidget* outcomeShot(QWidget* host, OutcomeSheetRequest request,
                     const std::function<void(OutcomeSheetModel*)>& go = {}) {
    OutcomeSheetModel* model = makeOutcomeSheetModel(request, host);
    if (go) go(model);
    return showFlow(host, model->flow());
}

// The paid figure defaults to 0 and, going by the success shots, includes the attempt itself: 100
// attempted, 100 in total and 100 paid describes one full payment.
OutcomeSheetRequest attemptOf(double attempt, double total, double paid = 0) {
    OutcomeSheetRequest r;
    r.attempt = attempt;
    r.total = total;
    r.paid = paid;
    return r;
}

// Neither a pending nor a success flag is set, so the request stands for a failure; the error text
// adds the reason.
gallery::GalleryShotRegistration failed(QStringLiteral("payment-outcome-failed"), [](QWidget* host) {
    OutcomeSheetRequest r = attemptOf(70, 100);
    r.isTerminal = true;
    r.errorText = QStringLiteral("Karte abgelehnt <b>05</b>");  // a terminal's own text, shown as it came
    return outcomeShot(host, r);
});

// Pending and terminal are set together here, while the reader shot below sets pending alone.
gallery::GalleryShotRegistration pendingTerminal(QStringLiteral("payment-outcome-pending-terminal"), [](QWidget* host) {
    OutcomeSheetRequest r = attemptOf(70, 100);
    r.isTerminal = r.isPending = true;
    return outcomeShot(host, r);
});

// The choices are unfolded on the model before the sheet opens, so the picture does not depend on
// a click.
gallery::GalleryShotRegistration pendingReader(QStringLiteral("payment-outcome-pending-reader"), [](QWidget* host) {
    OutcomeSheetRequest r = attemptOf(70, 100);
    r.isPending = true;
    return outcomeShot(host, r, [](OutcomeSheetModel* m) { m->toggleExpander(); });
});

// The probe answers false at once, so trying again in the open gallery finds the terminal still
// out of reach.
gallery::GalleryShotRegistration unreachable(QStringLiteral("payment-outcome-unreachable"), [](QWidget* host) {
    OutcomeSheetRequest r = attemptOf(70, 100);
    r.isTerminal = r.terminalUnreachable = true;
    r.probeAction = []() -> QCoro::Task<bool> { co_return false; };
    return outcomeShot(host, r);
});

gallery::GalleryShotRegistration linkUnpaid(QStringLiteral("payment-outcome-link-unpaid"), [](QWidget* host) {
    OutcomeSheetRequest r = attemptOf(70, 100);
    r.isLinkCheck = true;
    return outcomeShot(host, r);
});

// The unreachable flag is set on top of the link check flag; the shot before it has the link check
// alone, for a link that was reached but is unpaid.
gallery::GalleryShotRegistration linkUnreachable(QStringLiteral("payment-outcome-link-unreachable"), [](QWidget* host) {
    OutcomeSheetRequest r = attemptOf(70, 100);
    r.isLinkCheck = r.linkCheckUnreachable = true;
    return outcomeShot(host, r);
});

// 40 of 100 is paid, so the success comes with 60 still open.
gallery::GalleryShotRegistration success(QStringLiteral("payment-outcome-success"), [](QWidget* host) {
    OutcomeSheetRequest r = attemptOf(40, 100, 40);
    r.succeeded = true;
    return outcomeShot(host, r);
});

// Here the full 100 is paid, so nothing is open, and the flags for an existing invoice and a job
// that was not closed are added.
gallery::GalleryShotRegistration successInvoiced(QStringLiteral("payment-outcome-success-invoiced"), [](QWidget* host) {
    OutcomeSheetRequest r = attemptOf(100, 100, 100);
    r.succeeded = r.invoiceExists = r.jobNotClosed = true;
    return outcomeShot(host, r);
});

// The page is pushed first and the model filled afterwards, so this picture also depends on the
// open page following changes in its model. The 30 entered is less than the 40 attempted.
gallery::GalleryShotRegistration paidOtherwise(QStringLiteral("payment-outcome-paid-another-way"), [](QWidget* host) {
    return outcomeShot(host, attemptOf(40, 100), [](OutcomeSheetModel* m) {
        m->flow()->push(paidAnotherWayPage(m));
        m->selectMethod(PaymentMethod::cash);
        m->setAmountText(QStringLiteral("30"));
    });
});

// The two figures add up to the total: 30 taken in cash and 70 left of 100. The method is chosen
// before the page is built.
gallery::GalleryShotRegistration outcomeRest(QStringLiteral("payment-outcome-rest"), [](QWidget* host) {
    return outcomeShot(host, attemptOf(40, 100), [](OutcomeSheetModel* m) {
        m->selectMethod(PaymentMethod::cash);
        m->flow()->push(outcomeRestPage(m, 30, 70));
    });
});

// The error is set after the link text and is passed as a translation key, unlike the block
// message of the collect sheet, which is passed translated.
gallery::GalleryShotRegistration link(QStringLiteral("payment-outcome-link"), [](QWidget* host) {
    return outcomeShot(host, attemptOf(40, 100), [](OutcomeSheetModel* m) {
        m->flow()->push(paymentLinkPage(m));
        m->setLinkText(QStringLiteral("https://example.com/p/123"));
        m->setLinkError(QStringLiteral("payments.link_invalid"));
    });
});

// This shot returns a page of its own instead of the host, so main deletes it after saving. The
// two notices are opposites: one has a time, both flags and a callback, the other has an empty
// time, no flags and no callback.
gallery::GalleryShotRegistration parts(QStringLiteral("payment-notices"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(560, 420));
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(Spacing::xxl, Spacing::xxl, Spacing::xxl, Spacing::xxl);
    col->setSpacing(Spacing::md);
    col->addWidget(new DetachedPaymentNotice(
        QStringLiteral("€70.00"), QStringLiteral("19/12/26 10:42"), true, true, [] {}, w));
    col->addWidget(new DetachedPaymentNotice(QStringLiteral("€70.00"), QString(), false, false, {}, w));
    // The left alignment keeps the chip at its own width; without it the column would stretch it
    // across the page.
    col->addWidget(new LinkCheckChip(
                       Palette::primary(), false, [] {}, w),
                   0, Qt::AlignLeft);
    col->addStretch();
    return w;
});

}  // namespace
