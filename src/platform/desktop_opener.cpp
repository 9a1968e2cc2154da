#include "platform/desktop_opener.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace qw {

namespace {
DesktopOpener* g_openerOverride = nullptr;
}

DesktopOpener& DesktopOpener::instance() {
    static SystemDesktopOpener real;
    return g_openerOverride ? *g_openerOverride : real;
}

void DesktopOpener::setInstance(DesktopOpener* opener) { g_openerOverride = opener; }

bool SystemDesktopOpener::canOpenUrl(const QUrl& url) {
    if (!url.isValid() || url.isRelative()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http") || scheme == QLatin1String("mailto");
}

bool SystemDesktopOpener::openUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

bool SystemDesktopOpener::openFile(const QString& path) {
    if (!QFileInfo(path).isFile()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace qw
