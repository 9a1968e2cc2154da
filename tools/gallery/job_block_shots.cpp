// Shots of the job screens' blocks: the quick job sheet's stock lines with their rates and its
// tax, total and payment block; the selection chips, the refund method options, the page dots
// and the typing caret.
#include "gallery_shots.h"

#include "core/json.h"
#include "features/jobs/job_choice_pieces.h"
#include "features/jobs/job_form_blocks.h"
#include "features/jobs/job_status_progress.h"
#include "features/onboarding/setup_widgets.h"
#include "ui/box_layouts.h"
#include "ui/display/surface_card.h"
#include "ui/style/metrics.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

using namespace qw;

// Returns the widget it was given so that it can wrap the page() call. The casts of layout() to
// QVBoxLayout in the shots below are valid only because this function installed that layout.
QWidget* column(QWidget* w) {
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
    v->setSpacing(Spacing::lg);
    return w;
}

// Static because the stock list gets a pointer to these lines, which must outlive the shot's
// lambda. The first line uses 2 of at most 6, and the second is already at its limit of 1.
Json& sampleLines() {
    static Json lines = Json::array(
        {Json{{"id", "s1"}, {"name", "Transponder key ID48"}, {"quantity", 2}, {"max_qty", 6}, {"tax_rate", 20.0}},
         Json{{"id", "s2"}, {"name", "Euro cylinder 30/30 with three keys"}, {"quantity", 1}, {"max_qty", 1}}});
    return lines;
}

static gallery::GalleryShotRegistration stock(QStringLiteral("job-blocks-quick-stock"), [](QWidget*) -> QWidget* {
    QWidget* w = column(gallery::page(QSize(520, 640)));
    auto* v = static_cast<QVBoxLayout*>(w->layout());
    QuickJobStockList::Options o;
    o.taxDeductible = true;
    // The first sample line has a rate of 20, which is not among these, and the second has none,
    // so the shot covers both a rate outside the list and a missing one.
    o.taxRates = {0, 7, 19};
    o.defaultRate = 19;
    v->addWidget(new QuickJobStockList(&sampleLines(), o));
    QuickJobPaymentMethod::Values values;
    values.taxDeductible = true;
    // The texts are ready formatted and must agree by hand: a total of 136.00 that includes 19 %
    // tax holds 136 x 19 / 119 = 21.71.
    values.taxText = QStringLiteral("€ 21.71");
    values.totalText = QStringLiteral("€ 136.00");
    values.paymentMethod = QStringLiteral("CARD");
    v->addWidget(new QuickJobPaymentMethod(values, {}, {}));
    v->addStretch(1);
    w->show();
    return w;
});

static gallery::GalleryShotRegistration choices(QStringLiteral("job-blocks-choices"), [](QWidget*) -> QWidget* {
    QWidget* w = column(gallery::page(QSize(520, 560)));
    auto* v = static_cast<QVBoxLayout*>(w->layout());
    v->addWidget(new JobPaymentMethodPicker(QStringLiteral("TRANSFER"), {}));
    // The same picker with no method given, beside the one above that has a choice.
    v->addWidget(new JobPaymentMethodPicker(QString(), {}));
    v->addWidget(new QuickJobStockLine({0, 5, 10, 20}, 10.0, {}));
    // One option of the three, CARD, is passed as selected. The comparison goes through
    // QLatin1String because comparing two char pointers would compare addresses, not text.
    for (const char* method : {"CASH", "CARD", "VOUCHER"})
        v->addWidget(
            new RefundMethodOption(QString::fromLatin1(method), QLatin1String(method) == QLatin1String("CARD"), [] {}));
    auto* dotsRow = new QWidget;
    auto* h = bareRow(dotsRow, Spacing::lg);
    h->addWidget(new PageDots(4, 1), 1);
    // The caret as its owner places it: inside a line being typed.
    auto* typed = new TypingText;
    typed->setLines({{QStringLiteral("Welcome to Quillworth"), false}});
    typed->setMinimumHeight(40);
    // The line has 21 characters, so 16 stops inside its last word and leaves the caret in the
    // middle of the text. The line has to be set before its progress.
    typed->setProgress(1, 16);
    h->addWidget(typed, 1);
    v->addWidget(dotsRow);
    v->addStretch(1);
    w->show();
    return w;
});

static gallery::GalleryShotRegistration progress(QStringLiteral("job-status-progress"), [](QWidget*) -> QWidget* {
    QWidget* w = column(gallery::page(QSize(560, 420)));
    auto* v = static_cast<QVBoxLayout*>(w->layout());
    for (const char* status : {"PENDING", "ACTIVE", "DONE"}) {
        // Each bar gets its status as a caption, so the three can be told apart in one picture.
        v->addWidget(gallery::caption(QString::fromLatin1(status), w));
        v->addWidget(new JobStatusProgress(QString::fromLatin1(status)));
    }
    v->addStretch(1);
    w->show();
    return w;
});

}  // namespace
