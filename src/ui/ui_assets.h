#pragma once
#include <QImage>
#include <QString>

namespace qw {
// Path of a file under the delivered assets folder.
QString uiAssetPath(const QString& relative);
// An image of the assets folder, read once per path and kept; a null image when it is
// missing or unreadable.
QImage uiAssetImage(const QString& relative);
}  // namespace qw
