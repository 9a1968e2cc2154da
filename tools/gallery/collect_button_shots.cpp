// The payment block of a job's page in each of its looks: nothing paid yet, part paid, only a
// card payment being verified (with the link-check chip), over-collected, paid in full, and
// the re-attach button of a detached payment. The states are drawn as a refresh leaves them;
// nothing is read.
#include "gallery_shots.h"

#include "features/payment_collection/collect_button.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

using namespace qw;

using gallery::caption;
using gallery::page;

CollectButtonState stateOf(double total, double confirmed, double pending, bool canOffer, bool chip = false) {
    CollectButtonState s;
    s.summary = JobPaymentSummary{total, confirmed, pending, 2};
    s.canOffer = canOffer;
    if (chip) {
        s.pendingLinkCode = QStringLiteral("LNK-4711");
        s.linkCheckAvailable = true;
    }
    return s;
}

static gallery::GalleryShotRegistration panels(QStringLiteral("collect-button-states"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(560, 720));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(24, 16, 24, 16);
    v->setSpacing(6);
    struct Sample {
        const char* caption;
        CollectButtonState state;
        double refunded;
        bool reattach;
    };
    const Sample samples[] = {
        {"ACTIVE, nothing collected: the button only", stateOf(120, 0, 0, true), 0, false},
        {"60 of 100 collected", stateOf(100, 60, 0, true), 0, false},
        {"a card payment being verified, link check", stateOf(100, 0, 30, true, true), 0, false},
        {"110 of 100 collected, 5 refunded", stateOf(100, 110, 0, false), 5, false},
        {"paid in full", stateOf(100, 100, 0, false), 0, false},
        {"a detached payment held: re-attach", stateOf(120, 0, 0, true), 0, true},
    };
    for (const Sample& s : samples) {
        v->addWidget(caption(QString::fromLatin1(s.caption), w));
        CollectButtonInput in;
        in.jobId = QStringLiteral("job-1");
        in.amount = s.state.summary->total;
        in.status = QStringLiteral("ACTIVE");
        in.jobFields = Json{{"refunded_amount", s.refunded}};
        if (s.reattach) in.reattach = [] {};
        CollectButton::Deps deps;
        deps.still = s.state;
        auto* b = new CollectButton(in, PaymentRepo(), deps, w);
        v->addWidget(b);
    }
    v->addStretch(1);
    w->show();
    return w;
});

}  // namespace
