/*
 * Turns the bytes of a CSV file into rows of text fields and reads loosely typed numbers out of
 * single cells. The stages run in a fixed order: decodeCsvBytes gives the text, detectCsvSeparator
 * looks at its first line, and parseCsvRows splits the same text with the separator found.
 * Decoding is the stage that refuses a file, by throwing an ImportFileError that carries a
 * translation key and the translated message. Apart from constant tables and compiled patterns,
 * nothing is kept between calls.
 */
#include "features/import_export/csv_text.h"

#include "core/money.h"
#include "core/tr_key.h"
#include "core/translations.h"

#include <QMap>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cmath>
#include <limits>

namespace qw {

// The base class text is built before the members are, so key and message are still whole there
// and may be moved from afterwards.
ImportFileError::ImportFileError(QString key, QString message)
    : AppException(QStringLiteral("ImportFileError(") + key + QStringLiteral("): ") + message),
      key_(std::move(key)),
      message_(std::move(message)) {}

namespace {

ImportFileError refused(const QString& key, const QMap<QString, QString>& args = {}) {
    return ImportFileError(key, translate(key, args));
}

ImportFileError notUtf8() { return refused(QStringLiteral(QW_TR_KEY("import_export.csv_not_utf8"))); }

ImportFileError damaged(const QString& encoding) {
    return refused(QStringLiteral(QW_TR_KEY("import_export.csv_damaged_encoding")),
                   {{QStringLiteral("encoding"), encoding}});
}

// Whether every surrogate of the text stands in a pair.
bool surrogatesPaired(const QString& text) {
    // A high surrogate followed by a low one is stepped over as a unit: D83D DE00 passes, while
    // DE00 D83D fails at its first unit and a high surrogate at the very end fails too.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return false;
    }
    return true;
}

// The text of the bytes, or none when they break the encoding (a malformed sequence in UTF-8;
// an odd byte or a lone surrogate in UTF-16, which the decoder lets through). A further byte
// order mark stays as U+FEFF.
std::optional<QString> strictly(QStringDecoder::Encoding encoding, QByteArrayView bytes) {
    const bool utf16 = encoding == QStringDecoder::Utf16LE || encoding == QStringDecoder::Utf16BE;
    if (utf16 && bytes.size() % 2 != 0) return std::nullopt;
    // Stateless makes a sequence cut off at the end an error instead of something held back for a
    // next call, so hasError, read after decoding, covers truncated files.
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError() || (utf16 && !surrogatesPaired(text))) return std::nullopt;
    return text;
}

}  // namespace

ImportFileError importFileTooLarge() {
    return refused(QStringLiteral(QW_TR_KEY("import_export.file_too_large")),
                   {{QStringLiteral("mb"), QString::number(kImportFileMaxBytes / (1024 * 1024))}});
}

QString decodeCsvBytes(const QByteArray& bytes) {
    // The length 4 is spelled out because a view made from the bare literal stops at the first
    // zero byte; FF FE alone would then also catch every UTF-16 LE file.
    const QByteArrayView view(bytes);
    // UTF-32 first: its little-endian mark begins like UTF-16's.
    if (view.startsWith(QByteArrayView("\xff\xfe\x00\x00", 4)) ||
        view.startsWith(QByteArrayView("\x00\x00\xfe\xff", 4)))
        throw refused(QStringLiteral(QW_TR_KEY("import_export.csv_unsupported_encoding")),
                      {{QStringLiteral("encoding"), QStringLiteral("UTF-32")}});
    struct Mark {
        QByteArrayView bytes;
        QStringDecoder::Encoding encoding;
        const char* name;
    };
    static const Mark marks[] = {{"\xef\xbb\xbf", QStringDecoder::Utf8, "UTF-8"},
                                 {"\xff\xfe", QStringDecoder::Utf16LE, "UTF-16"},
                                 {"\xfe\xff", QStringDecoder::Utf16BE, "UTF-16"}};
    for (const Mark& m : marks) {
        if (!view.startsWith(m.bytes)) continue;
        // The mark is cut off before decoding. A marked file that fails is refused at once and
        // never reaches the guesses below; a file holding just the mark gives empty text.
        std::optional<QString> text = strictly(m.encoding, view.sliced(m.bytes.size()));
        if (!text) throw damaged(QString::fromLatin1(m.name));
        return *text;
    }
    // Plain ASCII and an empty file also leave here, since both are valid UTF-8.
    if (std::optional<QString> text = strictly(QStringDecoder::Utf8, view)) {
        // Valid UTF-8 that holds NUL is UTF-16 without its mark, or no text at all.
        if (text->contains(QChar(0))) throw notUtf8();
        return *text;
    }
    // Latin-1 has no letters at 0x80-0x9F: those bytes come from Shift-JIS, Windows code pages
    // and the like, which Latin-1 would turn into garbage.
    for (const char b : bytes) {
        // char may be signed, in which case byte 0x80 would compare as -128 and slip past the
        // range test.
        const auto u = uchar(b);
        if (u == 0 || (u >= 0x80 && u <= 0x9f)) throw notUtf8();
    }
    return QString::fromLatin1(bytes);
}

// Only line breaks outside quotes end the scan, so data rows don't influence the count.
// "Name;City, State;Phone" without quotes has two semicolons and one comma and gives ";".
QChar detectCsvSeparator(const QString& text) {
    int commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote is skipped as a pair, which leaves the scan inside the quoted
                // field.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"'))
                    ++i;
                else
                    quoted = false;
            }
            continue;
        }
        if (c == QLatin1Char('"'))
            quoted = true;
        else if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            break;
        else if (c == QLatin1Char(','))
            ++commas;
        else if (c == QLatin1Char(';'))
            ++semicolons;
        else if (c == QLatin1Char('\t'))
            ++tabs;
    }
    // The comparisons are strict, so an equal count keeps the earlier candidate.
    QChar best = QLatin1Char(',');
    int bestCount = commas;
    if (semicolons > bestCount) {
        best = QLatin1Char(';');
        bestCount = semicolons;
    }
    if (tabs > bestCount) best = QLatin1Char('\t');
    return best;
}

QList<QStringList> parseCsvRows(const QString& text, QChar separator) {
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        // A quote switches quoting on anywhere in a field, not just at its start: with ";" as
        // separator, ab"c;d"e becomes the single field abc;de.
        if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == separator) {
            row << field;
            field.clear();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF counts as one break; otherwise each such line would be followed by an empty
            // row.
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) ++i;
            row << field;
            field.clear();
            // A blank line in the middle stays as a row of one empty field, so row positions are
            // kept.
            rows << row;
            row.clear();
        } else {
            field += c;
        }
    }
    row << field;
    if (!(row.size() == 1 && row.first().isEmpty())) rows << row;
    return rows;
}

std::optional<qint64> parseLooseInt(const std::optional<QString>& value) {
    if (!value) return std::nullopt;
    const QString trimmed = value->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    QString compact;
    compact.reserve(trimmed.size());
    for (const QChar c : trimmed)
        if (!c.isSpace() && c != QChar(0x00A0)) compact += c;
    // Each group after the first needs exactly three digits: "1.234.567" matches and becomes
    // 1234567, while "12.50" does not and goes to normalizeAmountText.
    static const QRegularExpression grouped(QStringLiteral("^-?\\d{1,3}([.,]\\d{3})+$"));
    QString chosen;
    if (grouped.match(compact).hasMatch()) {
        chosen = compact;
        chosen.remove(QLatin1Char('.')).remove(QLatin1Char(','));
    } else {
        chosen = normalizeAmountText(trimmed);
    }
    bool ok = false;
    // The integer reading comes first because a double cannot hold every whole number above 2^53
    // exactly.
    const qint64 whole = chosen.toLongLong(&ok);
    if (ok) return whole;
    const double real = chosen.toDouble(&ok);
    // Out of range or not finite: no whole number to give.
    if (!ok || !std::isfinite(real) || std::fabs(real) >= 9.2e18) return std::nullopt;
    // The cast is defined because the limit 9.2e18 lies below 2^63, about 9.22e18.
    return qint64(std::trunc(real));
}

QString normalizeNumericCell(const QString& cell) {
    const QString trimmed = cell.trimmed();
    // Only zeros may follow the point: "-12.000" gives "-12", and "12.50" fails to match.
    static const QRegularExpression realZero(QStringLiteral("^(-?\\d+)\\.0+$"));
    const QRegularExpressionMatch m = realZero.match(trimmed);
    return m.hasMatch() ? m.captured(1) : trimmed;
}

}  // namespace qw
