/*
 * Test doubles for the desktop: opening a link or file, or asking for a save path, appends the
 * arguments to a public list and returns a value the test set beforehand.
 */
#pragma once
// Fakes of the desktop's opener and save dialog that record what they got.
#include "platform/desktop_opener.h"
#include "platform/file_export.h"

#include <QList>
#include <QStringList>
#include <QUrl>

namespace qw::testing {

class RecordingOpener : public DesktopOpener {
public:
    bool accept = true;
    QList<QUrl> urls;
    QStringList files;
    // Does not depend on accept; http links and an empty URL are refused.
    bool canOpenUrl(const QUrl& url) override { return url.scheme() == QLatin1String("https"); }
    bool openUrl(const QUrl& url) override {
        // Recorded before the result is given, so a refused open (accept = false) still shows up
        // in the list.
        urls << url;
        return accept;
    }
    bool openFile(const QString& path) override {
        files << path;
        return accept;
    }
};

class RecordingSaveDialog : public FileSaveDialog {
public:
    struct Asked {
        QString title;
        QString proposedName;
        QString extension;
    };
    std::optional<QString> answer;  // none = the user cancels
    QList<Asked> asked;
    std::optional<QString> chooseSavePath(const QString& title, const QString& proposedName,
                                          const QString& extension) override {
        asked << Asked{title, proposedName, extension};
        return answer;
    }
};

}  // namespace qw::testing
