/*
 * Reads the counters out of document numbers already in use and derives the next one from the
 * highest. numberCounter is the lenient reader behind highestUsedNumber and nextNumberAfter, while
 * seriesFormCounter accepts just the exact form. Both report 0 for a run beyond 64 bits, so such a
 * number cannot push the series up. fallbackNumber needs no series at all, just the kind and the
 * clock.
 */
#include "features/records/document_numbering.h"

#include <algorithm>
#include <limits>

namespace qw::numbering {

namespace {

// ASCII digits only, since the readers get a digit's value by subtracting '0'.
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

bool skippedAsVoided(QStringView number, QStringView prefix) {
    return number.startsWith(u"C-") && !prefix.startsWith(u"C-");
}

// The part between the prefix and the suffix.
QStringView counterPart(QStringView number, QStringView prefix, QStringView suffix) {
    QStringView middle = number.mid(prefix.size());
    if (!suffix.isEmpty() && middle.endsWith(suffix)) middle.chop(suffix.size());
    return middle;
}

}  // namespace

std::pair<QString, qint64> currentNumberPrefix(const InvoiceSettings& settings, const QString& kind,
                                               const std::optional<QString>& series, const QDate& today) {
    const DocumentNumberSeries n = settings.numberSeries(series.value_or(kind));
    return {n.periodPrefix(today), n.next};
}

std::optional<qint64> numberCounter(QStringView number, QStringView prefix, QStringView suffix) {
    if (skippedAsVoided(number, prefix)) return std::nullopt;
    if (!prefix.isEmpty() && !number.startsWith(prefix)) return std::nullopt;
    const QStringView middle = counterPart(number, prefix, suffix);
    // Scans from the back: with prefix "INV-2024-" and suffix "/A", "INV-2024-0042/A" leaves
    // "0042" and gives 42. "INV-2024-0042/B" keeps its "/B", which this loop skips, and gives 42
    // too.
    qsizetype end = middle.size();
    while (end > 0 && !isDigit(middle[end - 1])) --end;
    if (end == 0) return std::nullopt;
    qsizetype start = end;
    while (start > 0 && isDigit(middle[start - 1])) --start;
    qint64 value = 0;
    for (qsizetype i = start; i < end; ++i) {
        const int d = middle[i].unicode() - u'0';
        // Tests before multiplying, because signed overflow is undefined.
        if (value > (std::numeric_limits<qint64>::max() - d) / 10) return 0;
        value = value * 10 + d;
    }
    return value;
}

std::optional<qint64> seriesFormCounter(QByteArrayView number, QByteArrayView prefix, QByteArrayView suffix) {
    if (number.startsWith("C-") && !prefix.startsWith("C-")) return std::nullopt;
    // The size test demands at least one character for the counter and stops prefix and suffix
    // from overlapping: "A-B" is refused for "A-" and "-B".
    if (number.size() <= prefix.size() + suffix.size() || !number.startsWith(prefix) || !number.endsWith(suffix))
        return std::nullopt;
    qint64 value = 0;
    bool overflow = false;
    for (qsizetype i = prefix.size(), end = number.size() - suffix.size(); i < end; ++i) {
        const char c = number[i];
        if (c < '0' || c > '9') return std::nullopt;
        const int d = c - '0';
        // The scan goes on after an overflow, so a later non-digit still gives none instead of 0.
        if (value > (std::numeric_limits<qint64>::max() - d) / 10) overflow = true;
        if (!overflow) value = value * 10 + d;
    }
    return overflow ? 0 : value;
}

qint64 highestUsedNumber(const QStringList& numbers, const QString& prefix, const QString& suffix) {
    qint64 best = 0;
    for (const QString& number : numbers)
        if (const std::optional<qint64> n = numberCounter(number, prefix, suffix)) best = std::max(best, *n);
    return best;
}

qint64 nextNumberAfter(const QStringList& numbers, const QString& prefix, qint64 configuredNext,
                       const QString& suffix) {
    // With 7 and 12 in use, a configured 10 gives 13 and a configured 20 gives 20; gaps are not
    // filled.
    return std::max(highestUsedNumber(numbers, prefix, suffix) + 1, configuredNext);
}

QString fallbackNumber(const QString& kind, const Instant& now) {
    const QString code = kind == u"receipt"       ? QStringLiteral("RCP")
                         : kind == u"credit_note" ? QStringLiteral("CN")
                                                  : QStringLiteral("INV");
    const QDate day = now.toLocal().date();
    // The remainder is negative for times before 1970, hence the correction below: -1 becomes
    // 9999. It is not padded, so 42 is written as "42".
    const qint64 millis = now.millisSinceEpoch() % 10000;
    return code + QLatin1Char('-') + day.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-') +
           QString::number(millis < 0 ? millis + 10000 : millis);
}

}  // namespace qw::numbering
