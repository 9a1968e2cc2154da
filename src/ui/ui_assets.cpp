#include "ui/ui_assets.h"

#include "core/translations.h"

#include <QDir>

namespace qw {

QString uiAssetPath(const QString& relative) { return QDir(assetsDir()).filePath(relative); }

}  // namespace qw
