#pragma once
// The "printers" section of settings screens: one role tile per offered role, and the page
// that shows it on its own.
#include "platform/printers.h"
#include "ui/printing/printer_role_tile.h"

#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace qw {

// The title key and icon of a role's tile.
QString printerRoleTitleKey(PrinterRole role);
QString printerRoleIcon(PrinterRole role);

class PrintersSection : public QWidget {
    Q_OBJECT
public:
    // A role's tile gets its options from `options` (the drawer's placeholder is preset).
    PrintersSection(const QList<PrinterRole>& roles, std::function<PrinterRoleTile::Options(PrinterRole)> options = {},
                    QWidget* parent = nullptr);
    const QList<PrinterRoleTile*>& tiles() const { return tiles_; }
    PrinterRoleTile* tile(PrinterRole role) const;

private:
    QList<PrinterRoleTile*> tiles_;
};

// A settings page holding the printers section with every role, and the sections added to it.
class PrintersPage : public QWidget {
    Q_OBJECT
public:
    explicit PrintersPage(QWidget* parent = nullptr);
    PrintersSection* section() const { return section_; }
    // Another settings section below the ones already there.
    void addSection(QWidget* section);

private:
    PrintersSection* section_;
    QVBoxLayout* column_;
};

}  // namespace qw
