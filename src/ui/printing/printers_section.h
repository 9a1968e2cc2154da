#pragma once
// The "printers" section of settings screens: one role tile per offered role.
#include "platform/printers.h"
#include "ui/printing/printer_role_tile.h"

#include <QList>
#include <QWidget>

namespace qw {

// The title key and icon of a role's tile.
QString printerRoleTitleKey(PrinterRole role);
QString printerRoleIcon(PrinterRole role);

class PrintersSection : public QWidget {
    Q_OBJECT
public:
    // A role's tile gets its options from `options`; the drawer's placeholder and the label
    // printer's change flow are preset.
    PrintersSection(const QList<PrinterRole>& roles, std::function<PrinterRoleTile::Options(PrinterRole)> options = {},
                    QWidget* parent = nullptr);
    const QList<PrinterRoleTile*>& tiles() const { return tiles_; }
    PrinterRoleTile* tile(PrinterRole role) const;

private:
    QList<PrinterRoleTile*> tiles_;
};

}  // namespace qw
