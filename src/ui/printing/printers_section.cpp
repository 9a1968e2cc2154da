/*
 * Builds a captioned column with one tile per requested role, in the order given. The constructor
 * asks the caller's callback for each tile's options, fills in defaults only where the caller left
 * a gap, then creates the tile and keeps it for later lookup by role. The title and icon helpers
 * depend on the role alone.
 */
#include "ui/printing/printers_section.h"

#include "core/translations.h"
#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/printing/label_printer_picker.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

#include <QVBoxLayout>

namespace qw {

// The role's member name is part of the translation key, so renaming a member also needs its
// translation entry renamed.
QString printerRoleTitleKey(PrinterRole role) { return QStringLiteral("printing.role_") + memberName(role); }

QString printerRoleIcon(PrinterRole role) {
    switch (role) {
    case PrinterRole::cekmece: return QStringLiteral("point_of_sale");
    case PrinterRole::fis: return QStringLiteral("receipt");
    case PrinterRole::belge: return QStringLiteral("print");
    case PrinterRole::etiket: return QStringLiteral("sell");
    }
    // Reached only by a value outside the four cases, which all return; it gets the same icon as
    // belge.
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
    // The style holds a concrete colour, so it has to be rebuilt from the palette when the theme
    // changes.
    followTheme(caption,
                [caption] { caption->setStyle(AppTextStyles::labelMedium().withColor(Palette::textSecondary())); });
    col->addWidget(caption);
    for (PrinterRole role : roles) {
        // An empty std::function would throw when called, hence the test.
        PrinterRoleTile::Options o = options ? options(role) : PrinterRoleTile::Options{};
        if (role == PrinterRole::cekmece && !o.placeholder)
            o.placeholder = translate(QStringLiteral("printing.drawer_follows_printer"));
        // The label printer is chosen from a Bluetooth scan of label printers, not in the
        // settings sheet of the receipt roles.
        if (role == PrinterRole::etiket && !o.onTap)
            o.onTap = [](QWidget* context) { return chooseLabelPrinter(context, LabelPrinterBle::instance()); };
        auto* tile = new PrinterRoleTile(role, translate(printerRoleTitleKey(role)), printerRoleIcon(role), o, this);
        tiles_ << tile;
        col->addWidget(tile);
    }
}

// Null when the role was not requested; for a role listed twice, the first tile.
PrinterRoleTile* PrintersSection::tile(PrinterRole role) const {
    for (PrinterRoleTile* t : tiles_)
        if (t->role() == role) return t;
    return nullptr;
}

}  // namespace qw
