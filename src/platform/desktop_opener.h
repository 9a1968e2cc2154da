#pragma once
// The desktop's URL and file opener, behind an interface so tests can record
// what would have been opened instead of starting programs.
#include <QString>
#include <QUrl>

namespace qw {

// How a link is handed over: to whatever the desktop chooses, or to an application of its own
// (a browser) rather than one that might embed it.
enum class UrlLaunchMode { platformDefault, externalApplication };

class DesktopOpener {
public:
    virtual ~DesktopOpener() = default;
    virtual bool canOpenUrl(const QUrl& url) = 0;
    // Hands the address to an external application; true when it was taken.
    virtual bool openUrl(const QUrl& url) = 0;
    // The same with a launch mode; the desktop opens both modes alike.
    virtual bool openUrlIn(const QUrl& url, UrlLaunchMode mode) {
        Q_UNUSED(mode);
        return openUrl(url);
    }
    // Opens a local file with the desktop's default application.
    virtual bool openFile(const QString& path) = 0;

    // The process-wide opener (the real desktop one unless replaced).
    static DesktopOpener& instance();
    // Tests replace it; nullptr restores the real one.
    static void setInstance(DesktopOpener* opener);
};

// QDesktopServices (xdg-open on Linux) for web and mail addresses and local files; phone and
// WhatsApp links only when the desktop names a handler for their scheme.
class SystemDesktopOpener : public DesktopOpener {
public:
    bool canOpenUrl(const QUrl& url) override;
    bool openUrl(const QUrl& url) override;
    bool openFile(const QString& path) override;
};

}  // namespace qw
