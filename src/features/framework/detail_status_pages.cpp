/*
 * Builds the placeholder pages a stack shows while there is no record on screen.
 * addDetailStatusPages returns its pages so that the caller can make them current by pointer,
 * while addFormWaitingPage returns only the spinner, not the page that holds it.
 */
#include "features/framework/detail_status_pages.h"

#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/style/display_metrics.h"
#include "ui/style/metrics.h"

#include <QStackedLayout>
#include <QVBoxLayout>

namespace qw {

DetailStatusPages addDetailStatusPages(QStackedLayout* stack, QWidget* holder, const QString& notFoundText,
                                       const TextStyle& style) {
    DetailStatusPages pages;
    pages.spinner = new QWidget(holder);
    auto* sl = new QVBoxLayout(pages.spinner);
    sl->addWidget(new SpinnerView(IconSize::hero, DisplayMetrics::spinnerStroke, pages.spinner), 0, Qt::AlignCenter);
    // A QStackedLayout makes the first widget it gets the current one, so on an empty stack the
    // spinner shows without a setCurrentWidget() call.
    stack->addWidget(pages.spinner);
    pages.notFound = new QWidget(holder);
    auto* nl = new QVBoxLayout(pages.notFound);
    pages.notFoundText = new AppText(notFoundText, style, 0, pages.notFound);
    pages.notFoundText->setAlignment(Qt::AlignCenter);
    nl->addWidget(pages.notFoundText, 0, Qt::AlignCenter);
    stack->addWidget(pages.notFound);
    return pages;
}

SpinnerView* addFormWaitingPage(QStackedLayout* stack) {
    auto* waiting = new QWidget;
    auto* center = new QVBoxLayout(waiting);
    auto* spinner = new SpinnerView(IconSize::xl + Spacing::sm, DisplayMetrics::spinnerStroke, waiting);
    center->addWidget(spinner, 0, Qt::AlignCenter);
    stack->addWidget(waiting);
    return spinner;
}

}  // namespace qw
