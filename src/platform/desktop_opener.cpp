/*
 * Hands links and files to the desktop and answers beforehand whether a link can be opened.
 * Callers reach the opener through DesktopOpener::instance(), which prefers a replacement set with
 * setInstance.
 */
#include "platform/desktop_opener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>

namespace qw {

namespace {
// Not owned: a replacement must outlive its use here, until setInstance is called with another
// opener or nullptr.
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
    if (scheme == QLatin1String("https") || scheme == QLatin1String("http") || scheme == QLatin1String("mailto"))
        return true;
    if (scheme != QLatin1String("tel") && scheme != QLatin1String("whatsapp")) return false;
    // Only the fixed scheme name reaches the helper, as one argument (no shell).
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + scheme});
    // Blocks the calling thread for up to 2 seconds. False also covers a helper that could not be
    // started; after kill, up to half a second more is given for the process to end.
    if (!query.waitForFinished(2000)) {
        query.kill();
        query.waitForFinished(500);
        return false;
    }
    // Empty output with exit code 0 means that no default handler is registered for the scheme.
    return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
}

bool SystemDesktopOpener::openUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

bool SystemDesktopOpener::openFile(const QString& path) {
    // Directories and missing paths are refused here, before the desktop is asked.
    if (!QFileInfo(path).isFile()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace qw
