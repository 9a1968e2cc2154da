// Shots of the shared figure tiles: the reports screen's two export tiles inside a titled
// section card, and a row of the stock item page's figure tiles.
#include "gallery_shots.h"

#include "core/translations.h"
#include "ui/display/stat_tiles.h"
#include "ui/style/inventory_palette.h"
#include "ui/style/report_style.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

using namespace qw;

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

static gallery::GalleryShotRegistration tiles(QStringLiteral("stat-tiles"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(720, 420));
    return gallery::settled([w] {
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(24, 24, 24, 24);
        v->setSpacing(24);
        auto* exports = new QWidget;
        auto* h = new QHBoxLayout(exports);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(12);
        h->addWidget(new ReportStatTile(QStringLiteral("picture_as_pdf"), tx("reports.pdf_report"),
                                        tx("reports.pdf_subtitle"), ReportPalette::red, ReportPalette::red,
                                        ReportPalette::redDeep, [] {}),
                     1);
        h->addWidget(new ReportStatTile(QStringLiteral("grid_view"), tx("reports.excel_report"),
                                        tx("reports.excel_subtitle"), ReportPalette::green, ReportPalette::green,
                                        ReportPalette::greenLight, [] {}),
                     1);
        v->addWidget(new ReportSectionCard(QStringLiteral("download"), ReportPalette::blue, ReportPalette::blueLight,
                                           tx("reports.export_title"), exports));
        auto* figures = new QWidget;
        auto* f = new QHBoxLayout(figures);
        f->setContentsMargins(0, 0, 0, 0);
        f->setSpacing(12);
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
