#pragma once
// Document numbers: the period prefix of a series and the next number after
// the ones in use. The series and their text form are the settings' own
// (InvoiceSettings::numberSeries). Numbers are computed, not reserved; the
// configured next number is a floor.
#include "core/invoice_settings.h"
#include "core/timestamps.h"

#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace qw::numbering {

// The prefix of the current period and the configured next number of the
// series named by `series`, else by `kind`.
std::pair<QString, qint64> currentNumberPrefix(const InvoiceSettings& settings, const QString& kind,
                                               const std::optional<QString>& series, const QDate& today);

// The counter of a number of the series: the last run of digits between the
// period prefix and the suffix (the suffix is left out only when the number
// ends with it). None for a number under another prefix, a "C-" number (a
// voided counter sale) unless the prefix itself begins with "C-", and a
// number without digits there. A run too long to read counts 0.
std::optional<qint64> numberCounter(QStringView number, QStringView periodPrefix, QStringView suffix = {});
// The counter of a number that is exactly prefix + digits + suffix (UTF-8
// texts), the only numbers a new number of the series could repeat; none
// otherwise and for a voided "C-" number under another prefix. A run too long
// to read counts 0.
std::optional<qint64> seriesFormCounter(QByteArrayView number, QByteArrayView periodPrefix, QByteArrayView suffix);

// The highest counter among the numbers (0 without one).
qint64 highestUsedNumber(const QStringList& numbers, const QString& periodPrefix, const QString& suffix = {});
// One above the highest, never below the configured next number.
qint64 nextNumberAfter(const QStringList& numbers, const QString& periodPrefix, qint64 configuredNext,
                       const QString& suffix = {});

// The number a new document gets when the series cannot be read: "RCP",
// "CN" or "INV" by kind, "-", the local date as YYYYMMDD, "-", and the
// milliseconds since the epoch modulo 10000.
QString fallbackNumber(const QString& kind, const Instant& now);

}  // namespace qw::numbering
