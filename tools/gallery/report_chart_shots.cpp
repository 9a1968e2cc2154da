// The reports summary chart with a touched bar: a loss's figure over its bar.
#include "gallery_shots.h"

#include "features/reports/report_blocks.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using namespace qw;

// Draws the summary chart and then sends it a mouse move over its last bar, so that the bar's
// figure shows. The loss fits the first two values: 1234.5 minus 1500 is -265.5.
gallery::GalleryShotRegistration touched(QStringLiteral("reports-chart-touched"), [](QWidget*) -> QWidget* {
    RevenueExpenseChart* chart = nullptr;
    QWidget* w = gallery::settled([&chart] {
        QWidget* p = gallery::page(QSize(520, 300));
        auto* v = new QVBoxLayout(p);
        v->setContentsMargins(24, 24, 24, 24);
        chart = new RevenueExpenseChart(1234.5, 1500, 180, -265.5, p);
        v->addWidget(chart);
        return p;
    });
    // The move waits until the chart is laid out, because the bar's position is read only then.
    // Index 3 counts from zero. The chart is the timer's context, so nothing is sent if it is
    // gone.
    QTimer::singleShot(100, chart, [chart] {
        const QPointF at = chart->shownBar(3).center();
        QMouseEvent move(QEvent::MouseMove, at, chart->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(chart, &move);
    });
    return w;
});

}  // namespace
