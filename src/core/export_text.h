#pragma once
// Pieces every CSV, text and ZIP export shares: UTF-8 with a byte-order mark
// (so spreadsheet programs read the encoding right), ISO dates, CSV cells
// that a spreadsheet cannot take for a formula, the extension of an
// attachment address and export names safe for every file system.
#include <QByteArray>
#include <QString>

#include "core/timestamps.h"

namespace qw {

// EF BB BF, then the text's UTF-8.
QByteArray utf8WithBom(const QString& text);
// yyyy-MM-dd of the value's own calendar fields (the year at least 4 digits).
QString formatIsoDate(const Instant& value);
// A cell: a =, +, -, @, tab or carriage return that starts the value or follows a
// carriage return or line feed gets a "'" in front; a cell holding the separator,
// a quote, a carriage return or a line feed is quoted with its quotes doubled.
QString csvEscape(const QString& value, const QString& separator);
// The CSV separator for a decimal separator: ";" when it is exactly ",", else ",".
QString csvSeparatorFor(const QString& decimalSeparator);
// A number cell: fixed point with `places` digits, no grouping, no currency; "," for the
// point when the decimal separator is exactly ",".
QString csvNumber(double amount, int places, const QString& decimalSeparator);
// An archive's name without extension: "Quillworth_" + the trimmed list name with every
// unsafe and white-space character as "_" + "_" + `timeMs`.
QString exportArchiveBaseName(const QString& listName, qint64 timeMs);
// "png", "gif", "webp" or "pdf" by the end of the address's lower-cased path; else "jpg".
QString attachmentExtensionOf(const QString& url);
// Trimmed, without / \ : * ? " < > |, runs of white space as "_"; "Export" when nothing is left.
QString sanitizeExportFileName(const QString& name);
// Each of / \ : * ? " < > | replaced by `with`, then trimmed.
QString replaceFileNameCharacters(const QString& name, QChar with);

}  // namespace qw
