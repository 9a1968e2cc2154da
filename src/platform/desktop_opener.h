#pragma once
// The desktop's URL and file opener, behind an interface so tests can record
// what would have been opened instead of starting programs.
#include <QString>
#include <QUrl>

namespace qw {

class DesktopOpener {
public:
    virtual ~DesktopOpener() = default;
    virtual bool canOpenUrl(const QUrl& url) = 0;
    // Hands the address to an external application; true when it was taken.
    virtual bool openUrl(const QUrl& url) = 0;
    // Opens a local file with the desktop's default application.
    virtual bool openFile(const QString& path) = 0;

    // The process-wide opener (the real desktop one unless replaced).
    static DesktopOpener& instance();
    // Tests replace it; nullptr restores the real one.
    static void setInstance(DesktopOpener* opener);
};

// QDesktopServices (xdg-open on Linux) for web and mail addresses and local files.
class SystemDesktopOpener : public DesktopOpener {
public:
    bool canOpenUrl(const QUrl& url) override;
    bool openUrl(const QUrl& url) override;
    bool openFile(const QString& path) override;
};

}  // namespace qw
