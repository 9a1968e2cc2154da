/*
 * Opens attachments and saves bytes, with every write going through writeFileReplacing.
 * openAttachmentFile resolves an attachment to a local path, then gives its bytes to the preview
 * opener or passes a file to openWithDesktop, which falls back to the save dialog. The saving
 * functions ask a FileSaveDialog for a path first and write only once they have one. The dialog,
 * the preview opener and the downloads folder are held in variables read at each use, so a
 * replacement affects later calls only.
 */
#include "platform/file_export.h"

#include "backend/bounded_download.h"
#include "core/app_paths.h"
#include "core/errors.h"
#include "core/export_text.h"
#include "core/log.h"
#include "core/state_error.h"
#include "core/translations.h"
#include "platform/desktop_opener.h"
#include "platform/local_attachment_cache.h"
#include "platform/safe_file_name.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>
#include <stdexcept>

namespace qw {

namespace {
// Not owned: whoever sets it keeps it alive until it is replaced or set back to null.
FileSaveDialog* g_dialog = nullptr;
PdfPreviewOpener g_preview;
QString g_downloadsOverride;

QByteArray readAllOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
    return f.readAll();
}

}  // namespace

// QSaveFile collects the bytes in a temporary file and puts it in place of the target at commit().
// The || order matters: a failed open or a short write skips the commit, and the destructor then
// discards the temporary file.
void writeFileReplacing(const QString& path, const QByteArray& bytes) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw std::runtime_error("cannot write " + path.toStdString() + ": " + f.errorString().toStdString());
}

// The extension comes without its dot: "Sales", "xlsx" and 1700000000000 give
// "Quillworth_Sales_1700000000000.xlsx". Taking the time as an argument makes the result
// repeatable.
QString exportFileName(const QString& baseName, const QString& extension, qint64 nowMs) {
    return QStringLiteral("Quillworth_") + sanitizeExportFileName(baseName) + QLatin1Char('_') +
           QString::number(nowMs) + QLatin1Char('.') + extension;
}

QString exportFileName(const QString& baseName, const QString& extension) {
    return exportFileName(baseName, extension, QDateTime::currentMSecsSinceEpoch());
}

FileExportResult saveBytesWithDialog(const QByteArray& bytes, const QString& title, const QString& proposedName,
                                     const QString& extension, const char* emptyMessage, FileSaveDialog* dialog) {
    if (bytes.isEmpty()) throw StateError(emptyMessage);
    // A dialog passed in serves this call only and leaves the shared one as it is.
    FileSaveDialog& d = dialog ? *dialog : FileSaveDialog::instance();
    const std::optional<QString> path = d.chooseSavePath(title, proposedName, extension);
    if (!path) return FileExportResult::cancelled;
    // A failed write leaves as an exception, not as FileExportResult::failed, so callers have to
    // handle both.
    writeFileReplacing(*path, bytes);
    return FileExportResult::saved;
}

FileExportResult saveXlsxExport(const QByteArray& bytes, const QString& title, const QString& baseName,
                                FileSaveDialog* dialog) {
    return saveBytesWithDialog(bytes, title, exportFileName(baseName, QStringLiteral("xlsx")), QStringLiteral("xlsx"),
                               "Excel bytes are empty", dialog);
}

// The replacement is looked up at each call, so a reference kept from an earlier call does not
// follow a later setInstance().
FileSaveDialog& FileSaveDialog::instance() {
    static QtFileSaveDialog real;
    return g_dialog ? *g_dialog : real;
}

void FileSaveDialog::setInstance(FileSaveDialog* dialog) { g_dialog = dialog; }

std::optional<QString> QtFileSaveDialog::chooseSavePath(const QString& title, const QString& proposedName,
                                                        const QString& extension) {
    // The proposed name is part of the start path, so the dialog opens in the documents folder
    // with the name filled in.
    const QString start =
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/') + proposedName;
    // "xlsx" becomes the filter "*.xlsx"; an empty extension leaves the filter empty, which shows
    // all files.
    const QString filter = extension.isEmpty() ? QString() : QStringLiteral("*.") + extension;
    const QString path = QFileDialog::getSaveFileName(nullptr, title, start, filter);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

// An empty opener turns the preview off: openAttachmentFile then answers false for files meant for
// it.
void setPdfPreviewOpener(PdfPreviewOpener opener) { g_preview = std::move(opener); }

// Judges by names alone, without reading the file. With the display name "Invoice" and the
// attachment "a.pdf?v=2" the first test fails, but the URL's path is "a.pdf", without the query,
// so the second one matches.
bool isPdfAttachment(const QString& displayName, const QString& attachment) {
    if (displayName.toLower().endsWith(QLatin1String(".pdf"))) return true;
    const QUrl url(attachment);
    if (url.isValid() && url.path().toLower().endsWith(QLatin1String(".pdf"))) return true;
    return attachment.toLower().contains(QLatin1String(".pdf"));
}

// The coroutines here take their parameters by value, because a reference could outlive the
// caller's argument once the coroutine is suspended.
QCoro::Task<std::optional<QString>> cachedAttachmentFile(QString url) {
    auto fetching = LocalAttachmentCache::instance().fileFor(std::move(url));
    co_return co_await std::move(fetching);
}

// Rethrowing is the way to get the type back out of an exception_ptr. A null pointer, or any other
// exception, ends at the general text.
QString fileOpenFailureText(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const DownloadTooLargeError& e) {
        // Whole megabytes, rounded down: a limit of 26214400 bytes is shown as 25.
        return translate(QStringLiteral("attachments.too_large_to_download"),
                         {{QStringLiteral("mb"), QString::number(e.limitBytes() / (1024 * 1024))}});
    } catch (...) {}
    return translate(QStringLiteral("common.error"));
}

void setDownloadsDirectoryForTesting(const QString& folder) { g_downloadsOverride = folder; }

// Gives a path without a trailing slash or throws. The override is returned as it was given,
// without being created here.
QString downloadsDirectory() {
    if (!g_downloadsOverride.isEmpty()) return g_downloadsOverride;
    try {
        const QString folder = appDataPath(QStringLiteral("downloads"));
        if (QDir().mkpath(folder)) return folder;
    } catch (const std::exception&) {
        // no data folder: a private temporary one below
    }
    // Never a predictable name in a shared temporary folder.
    static std::unique_ptr<QTemporaryDir> fallback = std::make_unique<QTemporaryDir>();
    // The temporary folder is made once, shared by later calls and removed with its contents when
    // the process ends normally. A failed creation is not retried, so each call checks it.
    if (!fallback->isValid()) throw std::runtime_error("no folder for downloads");
    return fallback->path();
}

bool isOpenableDocumentOrImage(const QString& path) {
    // MatchContent looks at the bytes and ignores the name, so plain text renamed to "a.pdf" is
    // not taken for a PDF.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent);
    const QString name = type.name();
    // SVG is XML that can carry script, so it is not counted among the images.
    if (name.startsWith(QLatin1String("image/")) && name != QLatin1String("image/svg+xml")) return true;
    return name == QLatin1String("application/pdf");
}

// True means the opener took the file or a copy was saved; false means the save dialog was
// cancelled. A failed read or write throws.
QCoro::Task<bool> openWithDesktop(QString file, QString displayName) {
    if (displayName.toLower().endsWith(QLatin1String(".pdf"))) {
        if (!isOpenableDocumentOrImage(file)) {
            debugLog(QStringLiteral("[FileOpen] not handed to the desktop: content is not a PDF: ") + displayName);
        } else {
            // An opener that throws is only logged, so the user still gets the save dialog below.
            try {
                if (DesktopOpener::instance().openFile(file)) co_return true;
                debugLog(QStringLiteral("[FileOpen] desktop opener did not take ") + displayName);
            } catch (const std::exception& e) {
                debugLog(QStringLiteral("[FileOpen] desktop opener failed: ") + errorText(e));
            }
        }
    }
    const qsizetype dot = displayName.lastIndexOf(QLatin1Char('.'));
    // "photo.png" gives "png", and a name without a dot gives "pdf".
    const QString ext = dot < 0 ? QStringLiteral("pdf") : displayName.mid(dot + 1);
    const std::optional<QString> target = FileSaveDialog::instance().chooseSavePath(displayName, displayName, ext);
    if (!target) co_return false;
    // The source is read completely before the target is opened, so choosing the source itself as
    // the target still works.
    writeFileReplacing(*target, readAllOf(file));
    co_return true;
}

QCoro::Task<bool> openAttachmentFile(QString attachment, QPointer<QWidget> screen, QString displayName,
                                     std::optional<bool> inApp) {
    QString error;
    try {
        const bool remote =
            attachment.startsWith(QLatin1String("http://")) || attachment.startsWith(QLatin1String("https://"));
        // The caller's choice wins; the names decide only when inApp is not given.
        const bool preview = inApp.value_or(isPdfAttachment(displayName, attachment));
        QString localPath;
        if (remote) {
            auto fetching = cachedAttachmentFile(attachment);
            const std::optional<QString> cached = co_await std::move(fetching);
            if (!cached) {
                debugLog(QStringLiteral("[FileOpen] File download/cache failed: ") + attachment);
                co_return false;
            }
            localPath = *cached;
        } else {
            if (!QFileInfo(attachment).isFile()) {
                debugLog(QStringLiteral("[FileOpen] File not found: ") + attachment);
                co_return false;
            }
            localPath = attachment;
        }
        if (preview) {
            const QByteArray bytes = readAllOf(localPath);
            // The screen may have been destroyed while the download was awaited; the QPointer is
            // then null, so it has to be tested after the await.
            if (!screen || !g_preview) co_return false;
            auto showing = g_preview(bytes, displayName, screen.data());
            co_await std::move(showing);
            co_return true;
        }
        // A local file is opened where it lies; only a cached download is copied, to give it a
        // readable name.
        if (!remote) {
            auto opening = openWithDesktop(localPath, displayName);
            co_return co_await std::move(opening);
        }
        // A copy under the display name, reduced to one safe component.
        QString name = safeFileName(displayName);
        if (name.isEmpty()) name = QFileInfo(localPath).fileName();
        // A later download with the same name replaces the earlier copy.
        const QString copy = downloadsDirectory() + QLatin1Char('/') + name;
        writeFileReplacing(copy, readAllOf(localPath));
        auto opening = openWithDesktop(copy, name);
        co_return co_await std::move(opening);
    } catch (const DownloadTooLargeError& e) {
        // This handler stands before the general one so that the size error reaches the caller,
        // who can word it with fileOpenFailureText; the general one turns errors into false.
        debugLog(QStringLiteral("[FileOpen] File too large to download: ") + attachment + QStringLiteral(": ") +
                 errorText(e));
        throw;
    } catch (const std::exception& e) {
        error = errorText(e);
    }
    debugLog(QStringLiteral("[FileOpen] File download error: ") + error);
    co_return false;
}

FileExport& FileExport::instance() {
    static FileExport exporter;
    return exporter;
}

// "Photo.PNG" gives "png"; "photo", "photo." and ".hidden" all give "jpg", since a dot at either
// end marks no extension.
QString FileExport::fileExtensionOrJpg(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == fileName.size() - 1) return QStringLiteral("jpg");
    return fileName.mid(dot + 1).toLower();
}

// The comparison ignores case: with "pdf", "Scan.PDF" stays as it is and "scan.v2" becomes
// "scan.v2.pdf".
QString FileExport::withFileExtension(const QString& fileName, const QString& extension) {
    if (fileName.toLower().endsWith(QLatin1Char('.') + extension.toLower())) return fileName;
    return fileName + QLatin1Char('.') + extension;
}

QCoro::Task<FileExportResult> FileExport::saveWithDialog(QByteArray bytes, QString extension, QString fileName) {
    // The name is made safe before the extension is added, so a name with nothing left becomes
    // "file.pdf" for "pdf".
    const QString proposed = withFileExtension(
        safeFileName(fileName).isEmpty() ? QStringLiteral("file") : safeFileName(fileName), extension);
    const std::optional<QString> target = FileSaveDialog::instance().chooseSavePath(proposed, proposed, extension);
    if (!target) co_return FileExportResult::cancelled;
    writeFileReplacing(*target, bytes);
    co_return FileExportResult::saved;
}

QCoro::Task<FileExportResult> FileExport::savePhoto(QByteArray bytes, QString fileName) {
    QString error;
    try {
        // Awaited inside the try, because the task's exception surfaces at the co_await; handing
        // the task on unawaited would bypass the handler.
        auto saving = saveWithDialog(bytes, fileExtensionOrJpg(fileName), fileName);
        co_return co_await std::move(saving);
    } catch (const std::exception& e) {
        error = errorText(e);
    }
    debugLog(QStringLiteral("[FileExport] savePhoto failed: ") + error);
    co_return FileExportResult::failed;
}

QCoro::Task<FileExportResult> FileExport::savePdf(QByteArray bytes, QString fileName) {
    QString error;
    try {
        // The extension is fixed here, so "photo.jpg" is proposed as "photo.jpg.pdf".
        auto saving = saveWithDialog(bytes, QStringLiteral("pdf"), fileName);
        co_return co_await std::move(saving);
    } catch (const std::exception& e) {
        error = errorText(e);
    }
    debugLog(QStringLiteral("[FileExport] savePdf failed: ") + error);
    co_return FileExportResult::failed;
}

}  // namespace qw
