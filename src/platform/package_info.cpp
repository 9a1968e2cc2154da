/*
 * Splits the application's version text at its first plus sign into a version name and a build
 * number.
 */
#include "platform/package_info.h"

#include <QCoreApplication>

namespace qw {

int PackageInfo::parseBuild(const QString& text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // toInt clears ok for empty, non-numeric or out-of-range text, so "57a" gives 0.
    return ok ? n : 0;
}

PackageInfo PackageInfo::parse(const QString& versionText) {
    PackageInfo info;
    const qsizetype plus = versionText.indexOf(QLatin1Char('+'));
    if (plus < 0) {
        info.version = versionText.trimmed();
    } else {
        info.version = versionText.left(plus).trimmed();
        info.build = parseBuild(versionText.mid(plus + 1));
    }
    return info;
}

PackageInfo PackageInfo::current() { return parse(QCoreApplication::applicationVersion()); }

}  // namespace qw
