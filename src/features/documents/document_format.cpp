/*
 * Turns a document's figures into the texts and size estimates a page needs, and edits the bytes
 * of a finished PDF. The tax rows pass through the rounding reconciliation first, so a difference
 * small enough to be rounding does not show between them and the stored tax. The PDF edits either
 * overwrite text with text of equal length or append at the end, because the cross-reference table
 * holds byte offsets. The author entry is found through the trailer's /Info reference, so once
 * that reference is blanked the entry can no longer be added.
 */
#include "features/documents/document_format.h"

#include "core/money.h"
#include "features/documents/document_inputs.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace qw {

QString formatQuantity(const QString& decimalSeparator, double quantity) {
    QString text;
    // The bound keeps the cast to qint64 in range. Fractions take the other path: 2.5 becomes
    // "2.500" and then "2.5", while 0.0004 becomes "0.000" and then "0".
    if (quantity == std::floor(quantity) && std::abs(quantity) < 1e15) {
        text = QString::number(qint64(quantity));
    } else {
        static const QRegularExpression trailing(QStringLiteral("\\.?0+$"));
        text = QString::number(quantity, 'f', 3).remove(trailing);
    }
    // -0.0004 prints as "-0.000" and is trimmed to "-0". The separator is swapped last because the
    // trimming looks for a dot.
    if (text == u"-0") text = QStringLiteral("0");
    if (decimalSeparator != u".") text.replace(QLatin1Char('.'), decimalSeparator);
    return text;
}

std::optional<QString> taxPercentText(const InvoiceSettings& settings, double rate) {
    if (rate < 0 || (rate == 0 && !settings.showZeroTaxRate)) return std::nullopt;
    return settings.formatPercentNumber(rate);
}

TaxByRate reconcileTaxByRate(const TaxByRate& taxByRate, int decimals, int lineCount, double storedTax) {
    if (taxByRate.empty()) return taxByRate;
    double sum = 0;
    for (const auto& [rate, amount] : taxByRate) sum += amount;
    const double d = roundTo(storedTax - sum, decimals);
    if (d == 0) return taxByRate;
    // With 3 lines and 2 decimals up to 0.03 counts as rounding: a stored 10.01 against a sum of
    // 10.00 adds 0.01 to one rate. The tiny extra term keeps a difference right at the limit
    // inside it despite binary fractions.
    const double tolerance = std::max(lineCount, 1) / std::pow(10.0, decimals) + 0.000000001;
    if (std::abs(d) > tolerance) return taxByRate;
    TaxByRate out = taxByRate;
    // Largest by magnitude, so negative amounts compete too; on a tie the earlier rate takes the
    // difference.
    size_t largest = 0;
    for (size_t i = 1; i < out.size(); ++i)
        if (std::abs(out[i].second) > std::abs(out[largest].second)) largest = i;
    out[largest].second = roundTo(out[largest].second + d, decimals);
    return out;
}

std::vector<std::pair<double, QString>> taxRows(const DocumentLabelResolver& labels, const TaxByRate& taxByRate,
                                                int lineCount, const InvoiceSettings& settings, double storedTax) {
    const QString tax = labels.label(settings.taxLabel, QStringLiteral("tax"));
    std::vector<std::pair<double, QString>> rows;
    const TaxByRate reconciled = reconcileTaxByRate(taxByRate, settings.decimalPlaces, lineCount, storedTax);
    for (const auto& [rate, amount] : reconciled)
        rows.emplace_back(amount, tax + QStringLiteral(" (") + settings.formatPercentNumber(rate) + QLatin1Char(')'));
    if (rows.empty() && storedTax > 0) rows.emplace_back(storedTax, tax);
    return rows;
}

bool hasOpenBalance(int decimals, bool isPaid, double paidAmount, double total) {
    if (isPaid || paidAmount <= 0) return false;
    return total - paidAmount > halfMoneyUnit(decimals);
}

double closingHeaderEstimate(bool logoLoaded, int companyLines, int clientLines) {
    // Only the longer of the two line lists adds height: a logo with 5 company and 3 client lines
    // gives 44 + 96 + 34 + 70 = 244.
    return (logoLoaded ? 44 : 0) + 96 + 34 + 14.0 * std::max(companyLines, clientLines);
}

double closingSpaceEstimate(bool footerNoteSet, bool vehicleBoxShown, int lineItemCount, bool thankYouSet,
                            double headerEstimate) {
    // With a header of 244, the vehicle box, 4 line items, a thank-you and a note: 690 - 35 - 12 -
    // (244 + 42 + 30 + 136) = 191.
    const double free = 690 - (thankYouSet ? 35 : 0) - (footerNoteSet ? 12 : 0) -
                        (headerEstimate + (vehicleBoxShown ? 42 : 0) + 30 + 34.0 * lineItemCount);
    return std::max(free, 0.0);
}

// Division rounded up: 55 characters give 1 line, 56 give 2, an empty text gives 0.
int closingTextLines(const QString& text) { return int((text.size() + 54) / 55); }

// Each block counts as its height plus a gap of 8. With 100 free, right {50, 60} and left {20},
// the right column needs 126, and the left would need 96 with the 60 added, so block 1 moves left
// and both fit. A block moves only where the receiving column still fits afterwards, so it is not
// sent straight back. Positions are valid only when the moves are applied in order.
std::vector<ClosingMove> balanceClosingColumns(std::vector<double> right, std::vector<double> left, double freeHeight) {
    const auto total = [](const std::vector<double>& blocks) {
        double sum = 0;
        for (double e : blocks) sum += e + 8;
        return sum;
    };
    std::vector<ClosingMove> moves;
    for (int pass = 0; pass < 4; ++pass) {
        const double leftTotal = total(left);
        const double rightTotal = total(right);
        if (rightTotal > freeHeight && !right.empty() && leftTotal + right.back() + 8 <= freeHeight) {
            moves.push_back({int(right.size()) - 1, true});
            left.push_back(right.back());
            right.pop_back();
            continue;
        }
        if (leftTotal <= freeHeight || left.empty() || rightTotal + left.back() + 8 > freeHeight) break;
        moves.push_back({int(left.size()) - 1, false});
        right.push_back(left.back());
        left.pop_back();
    }
    return moves;
}

QByteArray withExactPageSize(QByteArray pdf, QSizeF size) {
    const QByteArray rounded = "/MediaBox [0 0 " + QByteArray::number(std::round(size.width()), 'f', 6) + ' ' +
                               QByteArray::number(std::round(size.height()), 'f', 6) + ']';
    const QByteArray exact = "/MediaBox [0 0 " + QByteArray::number(size.width(), 'f', 6) + ' ' +
                             QByteArray::number(size.height(), 'f', 6) + ']';
    // 595.276 and "595.000000" have equally long texts, but 99.6 rounds to "100.000000", one
    // character longer; replacing that would shift every later offset, so the PDF is returned
    // unchanged.
    if (exact.size() != rounded.size()) return pdf;
    for (qsizetype at = pdf.indexOf(rounded); at >= 0; at = pdf.indexOf(rounded, at + exact.size()))
        pdf.replace(at, exact.size(), exact);
    return pdf;
}

QByteArray withoutInformationDictionary(QByteArray pdf) {
    static const QRegularExpression info(QStringLiteral("/Info\\s+\\d+\\s+\\d+\\s+R"));
    // Only the trailer names it; the streams before it are left alone.
    const qsizetype trailer = pdf.lastIndexOf("trailer");
    if (trailer < 0) return pdf;
    // Latin-1 maps one byte to one character, so match positions in the text are also byte
    // positions in the PDF.
    const QString text = QString::fromLatin1(pdf);
    QRegularExpressionMatchIterator it = info.globalMatch(text, trailer);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Blanks of the same length keep every byte offset of the cross-reference table.
        for (qsizetype i = m.capturedStart(); i < m.capturedEnd(); ++i) pdf[i] = ' ';
    }
    return pdf;
}

namespace {

// A PDF text string: plain when it is printable ASCII, else UTF-16 with its byte order mark.
QByteArray pdfTextString(const QString& text) {
    bool plain = true;
    for (const QChar ch : text)
        if (ch.unicode() < 0x20 || ch.unicode() > 0x7E) plain = false;
    if (plain) {
        QByteArray out = "(";
        for (const char c : text.toLatin1()) {
            if (c == '(' || c == ')' || c == '\\') out += '\\';
            out += c;
        }
        return out + ')';
    }
    // Written as a hex string, high byte first: "Ö" becomes <FEFF00D6>. Characters beyond 16 bits
    // are already surrogate pairs in a QString and go through as two units.
    QByteArray utf16 = "\xFE\xFF";
    for (const QChar ch : text) {
        utf16 += char(ch.unicode() >> 8);
        utf16 += char(ch.unicode() & 0xFF);
    }
    return '<' + utf16.toHex().toUpper() + '>';
}

}  // namespace

QByteArray withAuthorEntry(QByteArray pdf, const QString& author) {
    const qsizetype trailerAt = pdf.lastIndexOf("trailer");
    const qsizetype startXrefAt = pdf.lastIndexOf("startxref");
    if (trailerAt < 0 || startXrefAt < trailerAt) return pdf;
    const QString trailer = QString::fromLatin1(pdf.mid(trailerAt, startXrefAt - trailerAt));
    static const QRegularExpression infoRef(QStringLiteral("/Info\\s+(\\d+)\\s+(\\d+)\\s+R"));
    static const QRegularExpression rootRef(QStringLiteral("/Root\\s+\\d+\\s+\\d+\\s+R"));
    static const QRegularExpression sizeEntry(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression idEntry(QStringLiteral("/ID\\s*\\[[^\\]]*\\]"));
    static const QRegularExpression startXref(QStringLiteral("^startxref\\s+(\\d+)"));
    const QRegularExpressionMatch info = infoRef.match(trailer);
    const QRegularExpressionMatch root = rootRef.match(trailer);
    const QRegularExpressionMatch size = sizeEntry.match(trailer);
    const QRegularExpressionMatch previous = startXref.match(QString::fromLatin1(pdf.mid(startXrefAt, 40)));
    // The new trailer repeats the root, size and information references and links to the previous
    // table, so all four must be found; the /ID is copied only when present.
    if (!info.hasMatch() || !root.hasMatch() || !size.hasMatch() || !previous.hasMatch()) return pdf;
    const QByteArray objectHead = info.captured(1).toLatin1() + ' ' + info.captured(2).toLatin1() + " obj";
    // The last definition of the object counts (an earlier update may have replaced it).
    qsizetype objectAt = -1;
    for (qsizetype at = pdf.lastIndexOf(objectHead, trailerAt); at >= 0; at = pdf.lastIndexOf(objectHead, at - 1)) {
        // "5 0 obj" also occurs inside "15 0 obj"; the character before it tells them apart.
        if (at == 0 || pdf[at - 1] == '\n' || pdf[at - 1] == '\r' || pdf[at - 1] == ' ') {
            objectAt = at;
            break;
        }
    }
    if (objectAt < 0) return pdf;
    const qsizetype open = pdf.indexOf("<<", objectAt);
    const qsizetype end = pdf.indexOf("endobj", objectAt);
    if (open < 0 || end < 0 || open > end) return pdf;
    const qsizetype close = pdf.lastIndexOf(">>", end);
    if (close < open) return pdf;
    const QByteArray entries = pdf.mid(open + 2, close - open - 2);
    if (entries.contains("/Author")) return pdf;

    if (!pdf.endsWith('\n')) pdf += '\n';
    // Taken after the closing newline is ensured, as the new table entry must point at the
    // object's first byte.
    const qsizetype offset = pdf.size();
    pdf += objectHead + "\n<<\n/Author " + pdfTextString(author) + entries + ">>\nendobj\n";
    const qsizetype xrefAt = pdf.size();
    // One entry for one replaced object: a ten-digit offset and a five-digit generation, 20 bytes
    // in all as the PDF format requires. /Size stays as it was because no new object number is
    // used, and /Prev leads readers to the older table for all other objects.
    pdf += "xref\n" + info.captured(1).toLatin1() + " 1\n" + QByteArray::number(offset).rightJustified(10, '0') + ' ' +
           info.captured(2).toLatin1().rightJustified(5, '0') + " n \n";
    pdf += "trailer\n<<\n/Size " + size.captured(1).toLatin1() + "\n" + info.captured(0).toLatin1() + "\n" +
           root.captured(0).toLatin1() + "\n";
    const QRegularExpressionMatch id = idEntry.match(trailer);
    if (id.hasMatch()) pdf += id.captured(0).toLatin1() + "\n";
    pdf += "/Prev " + previous.captured(1).toLatin1() + "\n>>\nstartxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return pdf;
}

}  // namespace qw
