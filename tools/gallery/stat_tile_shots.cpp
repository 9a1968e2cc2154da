// Shots of the shared figure tiles: a titled section card of the reports screen and a row of
// the stock item page's figure tiles.
#include "gallery_shots.h"

#include "core/translations.h"
#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"
#include "ui/display/stat_tiles.h"
#include "ui/style/inventory_palette.h"
#include "ui/style/report_style.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

using namespace qw;

// Registers one shot with a report section card above a row of three stock figure tiles. The
// card's texts come from translation keys through tx, while the tiles use fixed strings. The
// content is built inside the function given to gallery::settled, whose result is the shot's
// widget.
QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

static gallery::GalleryShotRegistration tiles(QStringLiteral("stat-tiles"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(720, 420));
    // Captures the pointer w by value, so the function does not depend on the local variable still
    // existing when it runs.
    return gallery::settled([w] {
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(24, 24, 24, 24);
        v->setSpacing(24);
        auto* body = new AppText(tx("reports.pdf_subtitle"), AppTextStyles::bodyMedium(), 2);
        v->addWidget(new ReportSectionCard(QStringLiteral("download"), ReportPalette::blue, ReportPalette::blueLight,
                                           tx("reports.export_title"), body));
        auto* figures = new QWidget;
        auto* f = new QHBoxLayout(figures);
        f->setContentsMargins(0, 0, 0, 0);
        f->setSpacing(12);
        // Each tile gets stretch 1, so the three share the row evenly: 720 - 48 for the margins -
        // 24 for two gaps leaves 648, or 216 each.
        f->addWidget(new InventoryStatTile(QStringLiteral("inventory_2"), InventoryPalette::catKeys,
                                           QStringLiteral("In stock"), QStringLiteral("24")),
                     1);
        f->addWidget(new InventoryStatTile(QStringLiteral("warning"), Palette::warning, QStringLiteral("Minimum"),
                                           QStringLiteral("5")),
                     1);
        f->addWidget(new InventoryStatTile(QStringLiteral("payments"), Palette::success, QStringLiteral("Stock value"),
                                           QStringLiteral("€ 1,240.00")),
                     1);
        v->addWidget(figures);
        v->addStretch(1);
        return w;
    });
});

}  // namespace
