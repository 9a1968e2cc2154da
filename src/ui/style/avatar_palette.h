#pragma once
#include <QColor>
#include <QList>

// The colours a client's avatar is drawn in: the same in both themes and on every device,
// since the colour belongs to the client like its initials.
namespace qw {

// Picked from by a stable hash of the client's name.
const QList<QColor>& avatarPalette();
// The avatar of a client without a name.
QColor avatarFallbackColor();

}  // namespace qw
