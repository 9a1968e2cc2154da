/*
 * Turns asset names into full paths and serves decoded images from one process-wide cache keyed by
 * path.
 */
#include "ui/ui_assets.h"

#include "core/translations.h"

#include <QDir>
#include <QHash>

namespace qw {

QString uiAssetPath(const QString& relative) { return QDir(assetsDir()).filePath(relative); }

QImage uiAssetImage(const QString& relative) {
    static QHash<QString, QImage> cache;
    const QString path = uiAssetPath(relative);
    auto it = cache.constFind(path);
    // A failed read is stored as well, so a missing file is not tried again.
    if (it == cache.constEnd()) it = cache.insert(path, QImage(path));
    return *it;
}

}  // namespace qw
