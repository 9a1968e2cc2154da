#include "features/import_export/csv_text.h"

#include "core/money.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <cmath>
#include <limits>

namespace qw {

QString decodeCsvBytes(const QByteArray& bytes) {
    // The decoder keeps a byte order mark as U+FEFF: exactly one is dropped below.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) text = QString::fromLatin1(bytes);
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
}

QChar detectCsvSeparator(const QString& text) {
    int commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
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
        if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == separator) {
            row << field;
            field.clear();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) ++i;
            row << field;
            field.clear();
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
    static const QRegularExpression grouped(QStringLiteral("^-?\\d{1,3}([.,]\\d{3})+$"));
    QString chosen;
    if (grouped.match(compact).hasMatch()) {
        chosen = compact;
        chosen.remove(QLatin1Char('.')).remove(QLatin1Char(','));
    } else {
        chosen = normalizeAmountText(trimmed);
    }
    bool ok = false;
    const qint64 whole = chosen.toLongLong(&ok);
    if (ok) return whole;
    const double real = chosen.toDouble(&ok);
    // Out of range or not finite: no whole number to give.
    if (!ok || !std::isfinite(real) || std::fabs(real) >= 9.2e18) return std::nullopt;
    return qint64(std::trunc(real));
}

QString normalizeNumericCell(const QString& cell) {
    const QString trimmed = cell.trimmed();
    static const QRegularExpression realZero(QStringLiteral("^(-?\\d+)\\.0+$"));
    const QRegularExpressionMatch m = realZero.match(trimmed);
    return m.hasMatch() ? m.captured(1) : trimmed;
}

}  // namespace qw
