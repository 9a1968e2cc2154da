#include "ui/printing/printers_section.h"

#include "core/translations.h"
#include "ui/app_text_styles.h"
#include "ui/display/app_scaffold.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/lists/app_scroll_area.h"
#include "ui/printing/label_printer_picker.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

#include <QVBoxLayout>

namespace qw {

QString printerRoleTitleKey(PrinterRole role) { return QStringLiteral("printing.role_") + memberName(role); }

QString printerRoleIcon(PrinterRole role) {
    switch (role) {
    case PrinterRole::cekmece: return QStringLiteral("point_of_sale");
    case PrinterRole::fis: return QStringLiteral("receipt");
    case PrinterRole::belge: return QStringLiteral("print");
    case PrinterRole::etiket: return QStringLiteral("sell");
    }
    return QStringLiteral("print");
}

PrintersSection::PrintersSection(const QList<PrinterRole>& roles,
                                 std::function<PrinterRoleTile::Options(PrinterRole)> options, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("printersSection"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(Spacing::sm);
    auto* caption = new AppText(translate(QStringLiteral("printing.printers")),
                                AppTextStyles::labelMedium().withColor(Palette::textSecondary()), 1, this);
    followTheme(caption,
                [caption] { caption->setStyle(AppTextStyles::labelMedium().withColor(Palette::textSecondary())); });
    col->addWidget(caption);
    for (PrinterRole role : roles) {
        PrinterRoleTile::Options o = options ? options(role) : PrinterRoleTile::Options{};
        if (role == PrinterRole::cekmece && !o.placeholder)
            o.placeholder = translate(QStringLiteral("printing.drawer_follows_printer"));
        auto* tile = new PrinterRoleTile(role, translate(printerRoleTitleKey(role)), printerRoleIcon(role), o, this);
        tiles_ << tile;
        col->addWidget(tile);
    }
}

PrinterRoleTile* PrintersSection::tile(PrinterRole role) const {
    for (PrinterRoleTile* t : tiles_)
        if (t->role() == role) return t;
    return nullptr;
}

PrintersPage::PrintersPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("printersPage"));
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(Spacing::xxl, Spacing::lg, Spacing::xxl, Spacing::xxl);
    // The label role chooses from a Bluetooth scan instead of the settings sheet.
    auto options = [](PrinterRole role) {
        PrinterRoleTile::Options o;
        if (role == PrinterRole::etiket)
            o.onTap = [](QWidget* context) { return chooseLabelPrinter(context, LabelPrinterBle::instance()); };
        return o;
    };
    section_ = new PrintersSection({PrinterRole::fis, PrinterRole::belge, PrinterRole::cekmece, PrinterRole::etiket},
                                   options, body);
    section_->setMaximumWidth(Layout::sheetMaxWidth);
    col->setSpacing(Spacing::xxl);
    col->addWidget(section_);
    col->addStretch(1);
    column_ = col;
    auto* scaffold = new AppScaffold(translate(QStringLiteral("settings.section_title")),
                                     new AppScrollArea(body, Qt::Vertical), this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scaffold);
}

void PrintersPage::addSection(QWidget* section) {
    section->setMaximumWidth(Layout::sheetMaxWidth);
    // Before the stretch that keeps the sections at the top.
    column_->insertWidget(column_->count() - 1, section);
}

}  // namespace qw
