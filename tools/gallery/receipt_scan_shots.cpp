// Shots of the receipt scan sheet: choosing a source, and busy with the picked photo's preview
// while the scan waits for its answer.
#include "gallery_shots.h"

#include "features/expenses/receipt_scan_flow.h"
#include "features/expenses/receipt_scan_service.h"

#include "core/json.h"

#include <QCoroSignal>
#include <QVBoxLayout>

namespace {

using namespace qw;

// A scan service whose function never answers: the sheet stays busy for the shot.
ReceiptScanService& silentService() {
    static QObject never;
    static ReceiptScanService service(nullptr,
                                      [](Json, std::chrono::milliseconds) -> QCoro::Task<ReceiptScanService::Reply> {
                                          QObject* o = &never;
                                          co_await qCoro(o, &QObject::destroyed);
                                          co_return ReceiptScanService::Reply{};
                                      });
    service.languageCode = [] { return QStringLiteral("en"); };
    service.currencySymbol = [] { return QStringLiteral("€"); };
    return service;
}

ReceiptScanFlow* sheetIn(QWidget* w) {
    ReceiptScanFlowDeps deps;
    deps.service = &silentService();
    auto* flow = new ReceiptScanFlow(deps, {}, {});
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(flow);
    v->addStretch(1);
    return flow;
}

static gallery::GalleryShotRegistration choosing(QStringLiteral("receipt-scan-sheet"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(560, 420));
    return gallery::settled([w] {
        sheetIn(w);
        return w;
    });
});

static gallery::GalleryShotRegistration busy(QStringLiteral("receipt-scan-busy"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(560, 460));
    return gallery::settled([w] {
        ReceiptScanFlow* flow = sheetIn(w);
        detach(flow->prepareImages({gallery::receiptPhoto(QSize(480, 640))}), flow, QStringLiteral("gallery"));
        return w;
    });
});

}  // namespace
