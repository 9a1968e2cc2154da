#pragma once
// Object names of uploaded attachments: unique, sortable by time, and still
// carrying a readable name that can be shown back to the user:
//   kind_time_index__slug[-copy].extension
#include <QByteArray>
#include <QString>
#include <optional>

namespace qw {

// The object name of one uploaded file; the slug comes from the display name
// (or the fallback word), the copy suffix from copy (none when 0).
QString storageFileName(const QString& displayName, int copy, const QString& extension, const QString& fallback,
                        const QString& kind, int index, qint64 timeMs);

// The readable part of an object name: transliterated letters, other
// characters as "-", at most 60 characters; the fallback when nothing is left.
QString slugifyFileName(const QString& displayName, const QString& fallback);

// name-n for n > 0, else the name.
QString withCopySuffix(const QString& name, int n);

// The last six characters of an id, upper-cased ("" for an empty id).
QString shortIdSuffix(const QString& id);

// The file name of a stored URL or local path: its last path segment without a
// query, URL-decoded, then the readable part after the first "__".
QString fileNameFromStorageUrl(const QString& url);
// The readable name when the URL carries one; none otherwise.
std::optional<QString> readableFileNameOrNull(const QString& url);

// PNG or JPEG by their first bytes, else the fallback.
QString sniffImageMime(const QByteArray& bytes, const QString& fallback);
bool isImageMime(const QString& contentType);

}  // namespace qw
