// The notice of counter sales whose card payment was confirmed while the sale
// screen was gone, as the start-up shows it over the window.
#include "core/async.h"
#include "features/payment_collection/payment_flow_ui.h"
#include "features/pos/pos_reconciler.h"
#include "gallery_shots.h"

namespace {

static qw::gallery::GalleryShotRegistration settledSales("pos-settled-sales", [](QWidget* host) -> QWidget* {
    qw::PaymentFlowUi ui;
    ui.root = [host] { return host; };
    qw::PaymentFlowUi::setInstance(ui);
    qw::detach(qw::showSettledSalesNotice({QStringLiteral("POS-0041"), QStringLiteral("RCP-2026-0187")}), host,
               QStringLiteral("[Gallery] settled sales"));
    return host;
});

}  // namespace
