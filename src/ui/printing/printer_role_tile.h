#pragma once
// The row of one printer role on settings screens: the role's title and the stored printer's
// name, kept current through the printer registry's change counter; a tap opens the printer
// settings sheet of the role (or the tile's own action).
#include "platform/printers.h"

#include <QColor>
#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace qw {

class AppText;
class TappableSurface;

class PrinterRoleTile : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::function<void()> onChanged;     // after each tap's action has finished
        std::optional<QString> placeholder;  // shown when no printer is stored
        std::optional<QColor> background;    // the card's fill; the themed card fill when none
        // Replaces the default tap action (the settings sheet of the role).
        std::function<QCoro::Task<void>(QWidget* context)> onTap;
    };

    PrinterRoleTile(PrinterRole role, QString title, QString icon, Options options = {}, QWidget* parent = nullptr);

    PrinterRole role() const { return role_; }
    // The second line now.
    QString subtitleForTest() const;
    bool loading() const { return loads_ > 0; }
    QCoro::Task<void> onTap();
    TappableSurface* surface() const { return surface_; }

signals:
    void reloaded();

private:
    QCoro::Task<void> reload();
    void show();
    void restyle();

    PrinterRole role_;
    QString title_;
    Options options_;
    int loads_ = 0;
    TappableSurface* surface_;
    AppText* titleText_;
    AppText* subtitleText_;
};

}  // namespace qw
