/*
 * Turns the paths a user chooses into PickedFile values that have passed the checks for their
 * kind. Each DesktopFilePicker method builds a filter, gets paths from choose() and sends them
 * through readPicked, which tests the size before reading and the content afterwards. The base
 * class builds pickPdfs and pickFileOfTypes on the virtual pickFiles, so a replacement picker must
 * supply only pickImages and pickFiles.
 */
#include "platform/file_picker.h"

#include "core/translations.h"
#include "platform/picked_file_check.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <algorithm>

namespace qw {

namespace {

// Not owned: the picker set here has to outlive its use, and null brings the desktop one back.
FilePicker* g_picker = nullptr;

// The image as it was picked when it is narrow enough, else scaled down to maxWidth.
QByteArray scaledDown(const QByteArray& bytes, const QImage& image, int maxWidth) {
    // An image exactly maxWidth wide also keeps its original bytes and format. Scaling keeps the
    // proportions: 4000 x 3000 with a maxWidth of 1000 becomes 1000 x 750.
    if (image.width() <= maxWidth) return bytes;
    const QImage scaled = image.scaledToWidth(maxWidth, Qt::SmoothTransformation);
    QByteArray out;
    QBuffer sink(&out);
    sink.open(QIODevice::WriteOnly);
    // JPEG has no alpha channel, so an image with one is written as PNG to keep its transparency.
    if (scaled.hasAlphaChannel())
        scaled.save(&sink, "PNG");
    else
        scaled.save(&sink, "JPEG", 95);
    return out;
}

QString picturesFolder() { return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation); }
QString documentsFolder() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

}  // namespace

// The base class is initialised first, so its text is built from code and message before they are
// moved into the members.
PickError::PickError(QString code, QString message, std::optional<QString> details, QMap<QString, QString> args)
    : AppException(QStringLiteral("PickError(") + code + QStringLiteral("): ") + message),
      code_(std::move(code)),
      message_(std::move(message)),
      details_(std::move(details)),
      args_(std::move(args)) {}

FilePicker& FilePicker::instance() {
    static DesktopFilePicker desktop;
    return g_picker ? *g_picker : desktop;
}

void FilePicker::setInstance(FilePicker* picker) { g_picker = picker; }

namespace {

// The path travels in details, apart from the message, which reads "2048 bytes, more than 1024"
// for those two numbers.
PickError tooLarge(const QString& path, qint64 size, qint64 maxBytes) {
    return PickError(QStringLiteral("file_too_large"),
                     QStringLiteral("%1 bytes, more than %2").arg(QString::number(size), QString::number(maxBytes)),
                     path);
}

}  // namespace

PickedFile FilePicker::readPicked(const QString& path, PickedKind kind, std::optional<int> maxWidth,
                                  std::optional<qint64> maxBytes) {
    if (maxWidth && *maxWidth < 0)
        throw PickError(QStringLiteral("invalid_argument"), QStringLiteral("maxWidth cannot be negative"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const bool denied = file.error() == QFileDevice::PermissionsError;
        // A given maxWidth is what marks a photo here: an image read without one reports
        // "file_access_denied" when permission is missing.
        throw PickError(denied && maxWidth ? QStringLiteral("photo_access_denied")
                        : denied           ? QStringLiteral("file_access_denied")
                                           : QStringLiteral("read_failed"),
                        file.errorString(), path);
    }
    PickedFile picked;
    picked.name = QFileInfo(path).fileName();
    picked.path = path;
    picked.size = file.size();
    if (maxBytes) {
        // A file of exactly maxBytes passes. Either size check has to come before readAll(), which
        // would load an oversized file into memory.
        if (picked.size > *maxBytes) throw tooLarge(path, picked.size, *maxBytes);
    } else {
        checkPickedSize(picked.name, picked.size, kind);
    }
    picked.bytes = file.readAll();
    // Catches a read that broke off, or a file whose length changed after its size was taken.
    if (picked.bytes.size() != picked.size) throw PickError(QStringLiteral("read_failed"), file.errorString(), path);
    if (kind == PickedKind::image) {
        // Decoded even when no scaling is asked for, since decoding is also the check of the
        // content.
        const QImage image = decodePickedImage(picked.name, picked.bytes);
        // Only the bytes change; name, path and size go on describing the file on disk, so size
        // can differ from the number of bytes.
        if (maxWidth) picked.bytes = scaledDown(picked.bytes, image, *maxWidth);
    } else if (kind == PickedKind::pdf || picked.name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        // Reached by name too: "Report.PDF" picked as a document gets the PDF check, while
        // "notes.txt" gets no content check here.
        checkPickedPdf(picked.name, picked.bytes);
    }
    return picked;
}

DesktopFilePicker::DesktopFilePicker(Chooser chooser) : chooser_(std::move(chooser)) {}

QStringList DesktopFilePicker::choose(const QString& startFolder, const QString& filter, bool multiple) const {
    if (chooser_) return chooser_(startFolder, filter, multiple);
    if (multiple) return QFileDialog::getOpenFileNames(nullptr, QString(), startFolder, filter);
    const QString one = QFileDialog::getOpenFileName(nullptr, QString(), startFolder, filter);
    // A cancelled dialog gives an empty string, which must become an empty list and not a list
    // holding one empty path that readPicked would try to open.
    return one.isEmpty() ? QStringList() : QStringList{one};
}

QCoro::Task<QList<PickedFile>> DesktopFilePicker::pickImages(bool multiple, std::optional<int> maxWidth) {
    // Tested here as well as in readPicked, so that a bad argument fails before the user is shown
    // a dialog.
    if (maxWidth && *maxWidth < 0)
        throw PickError(QStringLiteral("invalid_argument"), QStringLiteral("maxWidth cannot be negative"));
    const QString filter = translate(QStringLiteral("common.image_files")) +
                           QStringLiteral(" (*.jpg *.jpeg *.png *.webp *.gif *.heic *.bmp)");
    QList<PickedFile> out;
    for (const QString& p : choose(picturesFolder(), filter, multiple)) {
        try {
            out << readPicked(p, PickedKind::image, maxWidth);
        } catch (const PickError& e) {
            // Among several, a photo over the cap comes back unread: the forms leave it out and
            // count it, and keep the others.
            if (!multiple || e.code() != QLatin1String("file_too_large")) throw;
            // The exception discarded what readPicked had gathered, so the entry is rebuilt from
            // the path: its real size with empty bytes, which is how a caller can tell it was left
            // unread.
            out << PickedFile{QFileInfo(p).fileName(), p, QFileInfo(p).size(), {}};
        }
    }
    co_return out;
}

QCoro::Task<QList<PickedFile>> DesktopFilePicker::pickFiles(bool multiple) {
    QList<PickedFile> out;
    // The first refused file ends the whole pick with its error, and files read before it are not
    // returned.
    for (const QString& p : choose(documentsFolder(), QString(), multiple)) out << readPicked(p, PickedKind::document);
    co_return out;
}

QCoro::Task<QList<PickedFile>> FilePicker::pickPdfs(bool multiple) {
    QCoro::Task<QList<PickedFile>> pick = pickFiles(multiple);
    co_return co_await std::move(pick);
}

QCoro::Task<QList<PickedFile>> DesktopFilePicker::pickPdfs(bool multiple) {
    QList<PickedFile> out;
    // The filter only narrows what the dialog offers; PickedKind::pdf makes readPicked check each
    // file's content whatever its name.
    for (const QString& p : choose(documentsFolder(), QStringLiteral("PDF (*.pdf)"), multiple))
        out << readPicked(p, PickedKind::pdf);
    co_return out;
}

QCoro::Task<std::optional<PickedFile>> FilePicker::pickFileOfTypes(QStringList extensions,
                                                                   std::optional<qint64> maxBytes) {
    Q_UNUSED(extensions);
    QCoro::Task<QList<PickedFile>> pick = pickFiles(false);
    const QList<PickedFile> files = co_await std::move(pick);
    if (files.isEmpty()) co_return std::nullopt;
    const PickedFile& first = files.first();
    // Such a picker has read it already: it is still not handed on.
    const qint64 size = std::max(first.size, qint64(first.bytes.size()));
    // The larger of the two sizes counts, so a picker that left size at 0 but filled in 5000 bytes
    // is still refused at a limit of 4096.
    if (maxBytes && size > *maxBytes) throw tooLarge(first.path, size, *maxBytes);
    co_return first;
}

QCoro::Task<std::optional<PickedFile>> DesktopFilePicker::pickFileOfTypes(QStringList extensions,
                                                                          std::optional<qint64> maxBytes) {
    QStringList patterns;
    // "xlsx" and "csv" become "*.xlsx *.csv"; an empty list gives an empty filter, which offers
    // all files.
    for (const QString& e : extensions) patterns << QStringLiteral("*.") + e;
    const QStringList chosen = choose(documentsFolder(), patterns.join(QLatin1Char(' ')), false);
    if (chosen.isEmpty()) co_return std::nullopt;
    // True only for a list holding exactly "pdf". With "pdf" and "csv" the kind is document, and
    // readPicked then checks a PDF by its name's ending.
    const bool pdfOnly = extensions == QStringList{QStringLiteral("pdf")};
    co_return readPicked(chosen.first(), pdfOnly ? PickedKind::pdf : PickedKind::document, std::nullopt, maxBytes);
}

}  // namespace qw
