#pragma once
#include <QString>

namespace qw {
// Path of a file under the delivered assets folder.
QString uiAssetPath(const QString& relative);
}  // namespace qw
