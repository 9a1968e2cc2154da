/*
 * Turns values into the text of exported cells, dates and file names through free functions that
 * keep no changing state. csvSeparatorFor and csvNumber take the same decimal separator, so an
 * amount with a decimal comma stands between semicolons and is not split. The file name functions
 * share one set of reserved characters, but sanitizeExportFileName drops a match while the others
 * put another character in its place.
 */
#include "core/export_text.h"

#include <QRegularExpression>
#include <QUrl>

namespace qw {

namespace {
const QString kFileNameCharacters = QStringLiteral("/\\:*?\"<>|");
}

QByteArray utf8WithBom(const QString& text) { return QByteArray("\xEF\xBB\xBF", 3) + text.toUtf8(); }

QString formatIsoDate(const Instant& value) {
    const Instant::Fields f = value.fields();
    // The sign stays outside the padding: year -44 gives "-0044", where padding the signed text
    // would give "0-44".
    const QString year = f.year < 0 ? QStringLiteral("-") + QString::number(-f.year).rightJustified(4, QLatin1Char('0'))
                                    : QString::number(f.year).rightJustified(4, QLatin1Char('0'));
    return year + QLatin1Char('-') + QString::number(f.month).rightJustified(2, QLatin1Char('0')) + QLatin1Char('-') +
           QString::number(f.day).rightJustified(2, QLatin1Char('0'));
}

QString csvSeparatorFor(const QString& decimalSeparator) {
    return decimalSeparator == QLatin1String(",") ? QStringLiteral(";") : QStringLiteral(",");
}

QString csvNumber(double amount, int places, const QString& decimalSeparator) {
    QString text = QString::number(amount, 'f', places);
    if (decimalSeparator == QLatin1String(",")) text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

QString exportArchiveBaseName(const QString& listName, qint64 timeMs) {
    QString name = listName.trimmed();
    // Characters are swapped one for one, so "A / B" gives "A___B".
    for (QChar& c : name)
        if (c.isSpace() || kFileNameCharacters.contains(c)) c = QLatin1Char('_');
    return QStringLiteral("Quillworth_") + name + QLatin1Char('_') + QString::number(timeMs);
}

QString csvEscape(const QString& value, const QString& separator) {
    // A spreadsheet starts a row at each CR or LF it meets outside quotes (some also inside),
    // so every line of the cell is guarded, not only the first.
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    const auto isBreak = [](QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); };
    QString out;
    out.reserve(value.size() + 2);
    bool lineStart = true, quote = false;
    for (const QChar c : value) {
        if (lineStart && formulaStarts.contains(c)) out += QLatin1Char('\'');
        // After CR LF the flag is still set, so in "a\r\n=1" the "=" gets its apostrophe.
        lineStart = isBreak(c);
        quote = quote || lineStart || c == QLatin1Char('"');
        out += c;
    }
    // An empty separator is tested first because contains() is true for an empty text and would
    // have each cell quoted.
    if (!quote && (separator.isEmpty() || !out.contains(separator))) return out;
    return QLatin1Char('"') + out.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString attachmentExtensionOf(const QString& url) {
    const QUrl parsed(url);
    // Taking the path leaves out query and fragment, so "scan.PDF?v=2" gives "pdf"; an address
    // that does not parse is searched whole.
    const QString path = (parsed.isValid() ? parsed.path() : url).toLower();
    for (const char* ext : {"png", "gif", "webp", "pdf"})
        if (path.endsWith(QLatin1Char('.') + QLatin1String(ext))) return QString::fromLatin1(ext);
    return QStringLiteral("jpg");
}

QString sanitizeExportFileName(const QString& name) {
    QString out;
    for (QChar c : name.trimmed())
        if (!kFileNameCharacters.contains(c)) out += c;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Dropping characters can leave a blank at the edge: "? Plan" becomes " Plan", and this second
    // trim yields "Plan" instead of "_Plan".
    out = out.trimmed().replace(blanks, QStringLiteral("_"));
    return out.isEmpty() ? QStringLiteral("Export") : out;
}

QString replaceFileNameCharacters(const QString& name, QChar with) {
    QString out = name;
    for (QChar& c : out)
        if (kFileNameCharacters.contains(c)) c = with;
    return out.trimmed();
}

}  // namespace qw
