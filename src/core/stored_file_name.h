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

// The readable name of a stored file's URL or name: the URL's last path
// segment (the text itself when it has none), cut at "?", percent-decoded,
// then the part after the first "__" when something follows it.
QString displayFileName(const QString& stored);
// The same name, under the name the attachment and conflict code know it by.
QString fileNameFromStorageUrl(const QString& url);
// The readable name when the URL carries one; none otherwise.
std::optional<QString> readableFileNameOrNull(const QString& url);

// The extension of a file name or URL with its dot and case kept (".PDF"),
// after any "?" query is cut off; "" when there is no dot or it ends the text.
QString urlFileExtension(const QString& text);
// The extension, lower-cased, is ".pdf".
bool isPdfName(const QString& text);
// The lower-case extension without its dot when it is 1 to 8 letters and
// digits (a-z, 0-9); "dat" otherwise.
QString fileExtensionOf(const QString& fileName);
// The MIME type stored files are sent with: PDF, JPEG, PNG, WebP, GIF, HEIC,
// else "application/octet-stream".
QString contentTypeForFileName(const QString& nameOrUrl);
// The object path (after the bucket) of a stored URL when the object lies in
// the user's own folder of `bucket` and no segment is empty, "." or "..";
// none otherwise (a local path, a foreign URL, another folder).
std::optional<QString> ownedStorageObjectPath(const QString& url, const QString& bucket, const QString& userId);

// PNG or JPEG by their first bytes, else the fallback.
QString sniffImageMime(const QByteArray& bytes, const QString& fallback);
bool isImageMime(const QString& contentType);

}  // namespace qw
