#pragma once
// What a file the user picks must be before the program takes it: within the
// size cap of its kind (looked at before anything is read), and for an image
// or a PDF, really one. A refusal is a PickError whose arguments name the file
// and the problem, for the message the user sees.
#include "platform/http_get.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace qw {

enum class PickedKind {
    image,     // a photo, decoded here
    pdf,       // must be a PDF
    document,  // any file; one named .pdf must be a PDF, since it is shown as one
};

// Photos are scaled down before they are kept, so a camera's largest files pass.
inline constexpr qint64 kMaxPickedImageBytes = 62'914'560;  // 60 MiB
// Documents are stored as they are: one that no device could download again is not taken.
inline constexpr qint64 kMaxPickedDocumentBytes = kMaxAttachmentDownloadBytes;
// Decoding costs 4 bytes a pixel or more; 50 megapixels is past any phone's or camera's usual photo.
inline constexpr qint64 kMaxPickedImagePixels = 50'000'000;

qint64 maxPickedBytes(PickedKind kind);

// PickError "file_too_large" when `size` is above the kind's cap.
void checkPickedSize(const QString& name, qint64 size, PickedKind kind);
// The decoded image. PickError "image_too_many_pixels" when its header names more pixels than
// the limit (before anything is decoded), "invalid_image" when it cannot be decoded whole.
QImage decodePickedImage(const QString& name, const QByteArray& bytes);
// PickError "not_pdf" unless the bytes start as a PDF does.
void checkPickedPdf(const QString& name, const QByteArray& bytes);

// Whether a JPEG's last scan ends in its end marker: Qt's decoder fills a cut-off JPEG with grey
// instead of failing.
bool jpegIsComplete(const QByteArray& bytes);

}  // namespace qw
