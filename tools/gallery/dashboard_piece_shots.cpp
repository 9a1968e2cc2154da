// Shots of the dashboard figures and the client detail's tiles: a completion rate of 150, a
// share of 0, long labels in stat tiles and chips, and contact rows with and without a copy
// action. The count-ups are shown at their end values.
#include "gallery_shots.h"

#include "ui/app_text_styles.h"
#include "ui/display/dashboard_pieces.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

using namespace qw;
using gallery::caption;
using gallery::page;
using gallery::settled;

// Builds two pages, one of dashboard figures and one of client detail tiles, each inside a
// function given to settled. hrow places pieces side by side in equal shares; they may be created
// without a parent, because its layout adopts them. The first builder fills a body widget and then
// wraps it in a section card, while the second adds its rows straight to the page's column.
// Figures travel as numbers with whole or money beside them to make the text.
QString whole(double v) { return QString::number(qRound(v)); }
// Keeps two decimals for any amount: 1280.5 gives "$1280.50" and 0 gives "$0.00".
QString money(double v) { return QStringLiteral("$") + QString::number(v, 'f', 2); }

QWidget* hrow(QWidget* parent, const QList<QWidget*>& items, int spacing = Spacing::md) {
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    // No margins of its own, so a row lines up with the pieces above and below it.
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(spacing);
    for (QWidget* i : items) h->addWidget(i, 1);
    return w;
}

static gallery::GalleryShotRegistration performance(QStringLiteral("dashboard-figures"), [](QWidget*) -> QWidget* {
    return settled([] {
        QWidget* w = page(QSize(640, 720));
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(Spacing::xxl, Spacing::xxl, Spacing::xxl, Spacing::xxl);
        v->setSpacing(Spacing::md);
        // Starts without a parent: it is filled first and handed to the section card once
        // complete.
        auto* body = new QWidget;
        auto* b = new QVBoxLayout(body);
        b->setContentsMargins(0, 0, 0, 0);
        b->setSpacing(Spacing::md);
        // 150 lies past a full bar, so this shows what the bar does above 100. The label names the
        // given number for comparison with what is drawn.
        b->addWidget(new CompletionRateBar(QStringLiteral("Completion rate this month (150 given)"), 150));
        // Four tiles share the width here, so the smaller spacing replaces hrow's default. The
        // last label is much longer than the others and shows how a narrow tile copes with it.
        b->addWidget(
            hrow(body,
                 {new JobCountTile(QStringLiteral("Completed"), Palette::success, 42, whole),
                  new JobCountTile(QStringLiteral("Active"), Palette::jobHistoryRestore, 7, whole),
                  new JobCountTile(QStringLiteral("Pending"), Palette::warning, 3, whole),
                  new JobCountTile(QStringLiteral("Overdue jobs waiting for a reply"), Palette::danger, 1, whole)},
                 Spacing::sm));
        // The share and the amount are separate arguments, and the row is given both. With 0 in
        // cash and 1280.5 digital the shares are 0 and 1280.5 / 1280.5 = 1, the two ends of the
        // bar.
        b->addWidget(new ShareBarRow(QStringLiteral("Cash"), 0, Palette::success, 0, money));
        b->addWidget(new ShareBarRow(QStringLiteral("Digital"), 1, Palette::jobHistoryRestore, 1280.5, money));
        // This layout belongs to no widget until addLayout below; the chips added before that are
        // adopted at that point.
        auto* chips = new QHBoxLayout;
        chips->setSpacing(Spacing::sm);
        chips->addWidget(new StatChip(QStringLiteral("hourglass_empty"), QStringLiteral("Receivables"),
                                      Palette::warning, false, 310, money));
        chips->addWidget(new StatChip(QStringLiteral("people"), QStringLiteral("Total clients"), Palette::primary,
                                      false, 57, whole));
        chips->addStretch(1);
        b->addLayout(chips);
        // The flag after the colour is true here and false for the two chips above, which keep
        // their own width with a stretch behind them.
        b->addWidget(new StatChip(QStringLiteral("trending_up"), QStringLiteral("Potential revenue (full width)"),
                                  Palette::brandViolet, true, 920, money));
        v->addWidget(new DashboardSectionCard(QStringLiteral("Job performance"), QStringLiteral("insights"), body));
        auto* link = new QLabel(QStringLiteral("View all"));
        // Palette::primary() is called here, so the label keeps the colour that was current when
        // the page was built.
        applyTextStyle(link, AppTextStyles::bodySmall().withColor(Palette::primary()));
        v->addWidget(new DashboardSectionCard(QStringLiteral("Recent jobs (no accent)"), QStringLiteral("work"),
                                              caption(QStringLiteral("Body"), w), link));
        // nullptr fills the place of the link, since the accent colour comes after it in the
        // argument list.
        v->addWidget(new DashboardSectionCard(QStringLiteral("Alerts"), QStringLiteral("notifications"),
                                              caption(QStringLiteral("Body"), w), nullptr, Palette::danger));
        v->addStretch(1);
        return w;
    });
});

static gallery::GalleryShotRegistration clientTiles(QStringLiteral("client-detail-tiles"), [](QWidget*) -> QWidget* {
    return settled([] {
        QWidget* w = page(QSize(560, 460));
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(Spacing::xxl, Spacing::xxl, Spacing::xxl, Spacing::xxl);
        v->setSpacing(Spacing::md);
        // Both tiles get the same width, so the long label and value on the right have no more
        // room than the short ones on the left.
        v->addWidget(hrow(
            w, {new ClientStatTile(QStringLiteral("work"), QStringLiteral("Total jobs"), QStringLiteral("12"),
                                   Palette::primary),
                new ClientStatTile(QStringLiteral("payments"),
                                   QStringLiteral("Total revenue across every job and document so far"),
                                   QStringLiteral("$1,234,567,890.00 and a long tail of text"), Palette::success)}));
        v->addWidget(new ContactInfoRow(QStringLiteral("phone"), QStringLiteral("Phone"),
                                        QStringLiteral("+1 555 010 2030"), [] {}));
        // The line break makes the value two lines high, and the callback is left to its default.
        v->addWidget(new ContactInfoRow(QStringLiteral("location_on"), QStringLiteral("Address"),
                                        QStringLiteral("12 Harbour Road\nPortland, OR, 97201")));
        v->addStretch(1);
        return w;
    });
});

}  // namespace
