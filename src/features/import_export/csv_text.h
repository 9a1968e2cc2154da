#pragma once
// The plain-text side of spreadsheet imports: CSV bytes to text, the separator of the first
// line, the rows of fields, and the two cell readings both imports share.
#include "core/errors.h"

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace qw {

// An import file refused before anything of it is stored, with the translated message that
// names the problem (its key kept for the log).
class ImportFileError : public AppException {
public:
    ImportFileError(QString key, QString message);
    const QString& key() const { return key_; }
    const QString& message() const { return message_; }

private:
    QString key_;
    QString message_;
};

// The largest import file read; a spreadsheet of every client or item of a business is far
// smaller, and a CSV is held in memory several times over while it is parsed.
inline constexpr qint64 kImportFileMaxBytes = 64LL * 1024 * 1024;
// "import_export.file_too_large" with the cap in MB.
ImportFileError importFileTooLarge();

// A byte order mark decides the encoding (UTF-8, UTF-16 LE or BE) and is dropped. Without one:
// UTF-8 when the bytes are valid UTF-8, else Latin-1. Throws ImportFileError for UTF-32, for
// bytes the marked encoding does not allow, and for text that is no Latin-1 either (C1
// control bytes, as Shift-JIS and Windows code pages give, or NUL bytes) rather than store it
// garbled.
QString decodeCsvBytes(const QByteArray& bytes);

// The separator of the first line outside quotes: ",", ";" or tab, whichever occurs most;
// ties go to the earlier of the three, none at all gives ",".
QChar detectCsvSeparator(const QString& text);

// The rows of fields, quotes doubled inside quoted fields; a line break inside quotes stays in
// its field, and an unterminated quote runs to the end. Fields are not trimmed. A final row of
// one empty field (a trailing line break) is not a row.
QList<QStringList> parseCsvRows(const QString& text, QChar separator);

// A whole number from a cell a person typed: "1.234" and "1,234" are 1234, "12 345" is 12345,
// "7.9" is 7 (towards zero), "2019.0" is 2019; none for empty or unreadable text.
std::optional<qint64> parseLooseInt(const std::optional<QString>& value);

// A number the spreadsheet stored as a real loses its ".0" ("555.0" -> "555"); anything else is
// only trimmed, so "12.50" and "0049" stay as written.
QString normalizeNumericCell(const QString& cell);

}  // namespace qw
