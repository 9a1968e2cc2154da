#pragma once
// Getting attachment files in front of the user: in-app PDF preview, the
// desktop's opener (documents and images only) or the save dialog, and
// saving bytes where the user chooses.
#include "core/enum_names.h"

#include <QByteArray>
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>

namespace qw {

QW_ENUM(FileExportResult, saved, cancelled, failed)

// The desktop's save dialog; tests put a recording fake in its place.
class FileSaveDialog {
public:
    virtual ~FileSaveDialog() = default;
    // The chosen path, or none when cancelled.
    virtual std::optional<QString> chooseSavePath(const QString& title, const QString& proposedName,
                                                  const QString& extension) = 0;
    static FileSaveDialog& instance();
    static void setInstance(FileSaveDialog* dialog);
};

class QtFileSaveDialog : public FileSaveDialog {
public:
    std::optional<QString> chooseSavePath(const QString& title, const QString& proposedName,
                                          const QString& extension) override;
};

// Shows PDF bytes in the app's preview screen and waits until it closes.
using PdfPreviewOpener = std::function<QCoro::Task<void>(QByteArray bytes, QString fileName, QWidget* screen)>;
void setPdfPreviewOpener(PdfPreviewOpener opener);

bool isPdfAttachment(const QString& displayName, const QString& attachment);
// The local copy of a remote file, downloading it (dead markers ignored) when needed. Throws
// DownloadTooLargeError (backend/bounded_download.h) for a file above the download bound.
QCoro::Task<std::optional<QString>> cachedAttachmentFile(QString url);
// <documents>/Quillworth/downloads; a private temporary folder when that cannot be made.
QString downloadsDirectory();
void setDownloadsDirectoryForTesting(const QString& folder);
// Only PDFs (by name, and by content: a document) go to the desktop opener;
// anything else, or a PDF the opener did not take, is offered in the save dialog.
QCoro::Task<bool> openWithDesktop(QString file, QString displayName);
// False when it could not be opened; throws DownloadTooLargeError only, for a file above the
// download bound (fileOpenFailureText says which to the user).
QCoro::Task<bool> openAttachmentFile(QString attachment, QPointer<QWidget> screen, QString displayName,
                                     std::optional<bool> inApp = std::nullopt);
// What to tell the user when opening a file failed with this error: that it is too large to
// download (with the bound in MB), or the general error.
QString fileOpenFailureText(const std::exception_ptr& error);
// Whether the file's content is a document or an image we let the desktop open.
bool isOpenableDocumentOrImage(const QString& path);

// Writes the whole file or nothing: an existing file at the path is replaced only once every
// byte is written. Throws when it cannot.
void writeFileReplacing(const QString& path, const QByteArray& bytes);

// "Quillworth_" + the base name trimmed, without / \\ : * ? " < > |, white space runs as "_"
// ("Export" when nothing is left) + "_" + the time in ms + "." + the extension.
QString exportFileName(const QString& baseName, const QString& extension, qint64 nowMs);
QString exportFileName(const QString& baseName, const QString& extension);

// Offers the bytes in the save dialog (FileSaveDialog::instance() unless given) under the
// proposed name with a filter on the extension, and writes them where the user chooses.
// Cancelled: nothing written. Empty bytes throw `emptyMessage` before any dialog opens.
FileExportResult saveBytesWithDialog(const QByteArray& bytes, const QString& title, const QString& proposedName,
                                     const QString& extension, const char* emptyMessage,
                                     FileSaveDialog* dialog = nullptr);
// A workbook under exportFileName(base name, "xlsx"); "Excel bytes are empty" without bytes.
FileExportResult saveXlsxExport(const QByteArray& bytes, const QString& title, const QString& baseName,
                                FileSaveDialog* dialog = nullptr);

class FileExport {
public:
    static FileExport& instance();
    QCoro::Task<FileExportResult> savePhoto(QByteArray bytes, QString fileName);
    QCoro::Task<FileExportResult> savePdf(QByteArray bytes, QString fileName);
    QCoro::Task<FileExportResult> saveWithDialog(QByteArray bytes, QString extension, QString fileName);

    static QString fileExtensionOrJpg(const QString& fileName);
    static QString withFileExtension(const QString& fileName, const QString& extension);
};

}  // namespace qw
