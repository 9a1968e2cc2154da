#include "platform/file_picker.h"

#include "core/translations.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QStandardPaths>
#include <algorithm>

namespace qw {

namespace {

FilePicker* g_picker = nullptr;

const QStringList& rawImageSuffixes() {
    static const QStringList s = {QStringLiteral("dng"), QStringLiteral("cr2"), QStringLiteral("cr3"),
                                  QStringLiteral("nef"), QStringLiteral("arw"), QStringLiteral("orf"),
                                  QStringLiteral("rw2"), QStringLiteral("raf"), QStringLiteral("raw")};
    return s;
}

QByteArray scaledDown(const QString& path, const QByteArray& bytes, int maxWidth) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Narrow enough (or a size only decoding tells): the file as it is.
    if (size.isValid() && size.width() <= maxWidth) return bytes;
    const QImage image = reader.read();
    if (image.isNull()) {
        const QString suffix = QFileInfo(path).suffix().toLower();
        const std::optional<QString> details =
            rawImageSuffixes().contains(suffix) ? std::optional<QString>(QStringLiteral("raw-image (") + suffix + ')')
                                                : std::nullopt;
        throw PickError(QStringLiteral("invalid_image"), reader.errorString(), details);
    }
    if (image.width() <= maxWidth) return bytes;
    const QImage scaled = image.scaledToWidth(maxWidth, Qt::SmoothTransformation);
    QByteArray out;
    QBuffer sink(&out);
    sink.open(QIODevice::WriteOnly);
    if (scaled.hasAlphaChannel())
        scaled.save(&sink, "PNG");
    else
        scaled.save(&sink, "JPEG", 95);
    return out;
}

QString picturesFolder() { return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation); }

}  // namespace

PickError::PickError(QString code, QString message, std::optional<QString> details)
    : AppException(QStringLiteral("PickError(") + code + QStringLiteral("): ") + message),
      code_(std::move(code)),
      message_(std::move(message)),
      details_(std::move(details)) {}

FilePicker& FilePicker::instance() {
    static DesktopFilePicker desktop;
    return g_picker ? *g_picker : desktop;
}

void FilePicker::setInstance(FilePicker* picker) { g_picker = picker; }

namespace {

PickError tooLarge(const QString& path, qint64 size, qint64 maxBytes) {
    return PickError(QStringLiteral("file_too_large"),
                     QStringLiteral("%1 bytes, more than %2").arg(QString::number(size), QString::number(maxBytes)),
                     path);
}

}  // namespace

PickedFile FilePicker::readPicked(const QString& path, std::optional<int> maxWidth, std::optional<qint64> maxBytes) {
    if (maxWidth && *maxWidth < 0)
        throw PickError(QStringLiteral("invalid_argument"), QStringLiteral("maxWidth cannot be negative"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const bool denied = file.error() == QFileDevice::PermissionsError;
        throw PickError(denied && maxWidth ? QStringLiteral("photo_access_denied")
                        : denied           ? QStringLiteral("file_access_denied")
                                           : QStringLiteral("read_failed"),
                        file.errorString(), path);
    }
    PickedFile picked;
    picked.name = QFileInfo(path).fileName();
    picked.path = path;
    picked.size = file.size();
    if (maxBytes && picked.size > *maxBytes) throw tooLarge(path, picked.size, *maxBytes);
    picked.bytes = file.readAll();
    if (maxWidth) picked.bytes = scaledDown(path, picked.bytes, *maxWidth);
    return picked;
}

QCoro::Task<QList<PickedFile>> DesktopFilePicker::pickImages(bool multiple, std::optional<int> maxWidth) {
    if (maxWidth && *maxWidth < 0)
        throw PickError(QStringLiteral("invalid_argument"), QStringLiteral("maxWidth cannot be negative"));
    const QString filter = translate(QStringLiteral("common.image_files")) +
                           QStringLiteral(" (*.jpg *.jpeg *.png *.webp *.gif *.heic *.bmp)");
    QStringList paths;
    if (multiple)
        paths = QFileDialog::getOpenFileNames(nullptr, QString(), picturesFolder(), filter);
    else if (const QString one = QFileDialog::getOpenFileName(nullptr, QString(), picturesFolder(), filter);
             !one.isEmpty())
        paths << one;
    QList<PickedFile> out;
    for (const QString& p : paths) out << readPicked(p, maxWidth);
    co_return out;
}

QCoro::Task<QList<PickedFile>> DesktopFilePicker::pickFiles(bool multiple) {
    const QString start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QStringList paths;
    if (multiple)
        paths = QFileDialog::getOpenFileNames(nullptr, QString(), start);
    else if (const QString one = QFileDialog::getOpenFileName(nullptr, QString(), start); !one.isEmpty())
        paths << one;
    QList<PickedFile> out;
    for (const QString& p : paths) out << readPicked(p, std::nullopt);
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
    if (maxBytes && size > *maxBytes) throw tooLarge(first.path, size, *maxBytes);
    co_return first;
}

QCoro::Task<std::optional<PickedFile>> DesktopFilePicker::pickFileOfTypes(QStringList extensions,
                                                                          std::optional<qint64> maxBytes) {
    const QString start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QStringList patterns;
    for (const QString& e : extensions) patterns << QStringLiteral("*.") + e;
    const QString one = QFileDialog::getOpenFileName(nullptr, QString(), start, patterns.join(QLatin1Char(' ')));
    if (one.isEmpty()) co_return std::nullopt;
    co_return readPicked(one, std::nullopt, maxBytes);
}

}  // namespace qw
