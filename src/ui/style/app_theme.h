#pragma once
#include <QPalette>
#include <QString>

namespace qw {

// The toolkit theme of the whole program, built from the palette roles: the palette plain
// widgets draw with and the application style sheet (scroll bars, focus of plain controls).
QPalette appPalette(bool dark);
QString appStyleSheet(bool dark);

// Installs both on the application for the mode.
void applyAppTheme(bool dark);

}  // namespace qw
