#pragma once
// Settling a document number that the backend refused because another
// document of the user already holds it: the plan of the question, the next
// free number of a series, renumbering either document here and on the
// backend, and the immediate upload of the waiting document.
#include "core/invoice_settings.h"
#include "core/json.h"

#include <QCoroTask>
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace qw {

class AppDatabase;
class SyncEngine;

// What became of a renumbering; the order is part of the stored meaning.
enum class RenumberOutcome {
    olmadi,      // nothing was renumbered
    yenidenSor,  // the other document changed meanwhile: ask again
    gonderildi,  // renumbered, and this document's queued operations went up
    bekliyor,    // renumbered; the upload is still pending
};

struct RenumberResult {
    RenumberOutcome outcome = RenumberOutcome::olmadi;
    QString number;  // the new number (empty for olmadi / yenidenSor)
    bool operator==(const RenumberResult&) const = default;
};

// The question about one clashing document.
struct RenumberPlan {
    QString invoiceId;       // this device's document (its upload is stuck)
    QString clashingNumber;  // its current invoice_no
    QString proposedNumber;  // the next free number of its series at planning time
    Json thisSummary;        // document map of this document
    Json otherSummary;       // document map of the one that holds the number
    QString otherId;
    std::optional<QString> otherUpdatedAt;
    bool serverConfirmed = false;  // the other document and the number came from the backend
    QString jobId;                 // "" when the document has no job
};

// Document numbering: series, formatting and the next number after the ones in use.
namespace numbering {

struct NumberSeries {
    QString prefix;
    QString suffix;
    qint64 next = 1;
    qint64 padding = 4;
    QString format = QStringLiteral("sequential");
};

// "invoice", "credit_note", "receipt" or "receipt_cash"; other kinds use the invoice series.
NumberSeries numberSeries(const InvoiceSettings& settings, const QString& kind);
// prefix + (YYYY- | YYYYMM- | nothing) + zero-padded next number + suffix.
QString formatNextNumber(const InvoiceSettings& settings, const QString& kind, const QDate& today);
// A copy whose next number of that series is n.
InvoiceSettings withNextNumber(const InvoiceSettings& settings, const QString& series, qint64 n);
// The prefix of the current period and the configured next number.
std::pair<QString, qint64> currentNumberPrefix(const InvoiceSettings& settings, const QString& kind,
                                               const std::optional<QString>& series, const QDate& today);
// The last run of digits of the highest number under the prefix ("C-" numbers skipped).
qint64 highestUsedNumber(const QStringList& numbers, const QString& periodPrefix);
qint64 nextNumberAfter(const QStringList& numbers, const QString& periodPrefix, qint64 configuredNext);

}  // namespace numbering

// Sets invoice_no to the new number in the record's queued INSERT and UPDATE
// payloads and in their "__taban" base copies; returns the rewritten count.
QCoro::Task<int> rewriteQueuedInvoiceNo(AppDatabase& db, QString invoiceId, QString newNumber);

// Uploads one record's queued operations now, in queue order. None on
// success (or nothing queued); otherwise the error text ("offline",
// "unknown table: x", or the failure of the first operation that failed;
// it and the ones after it stay queued).
QCoro::Task<std::optional<QString>> pushRecordNow(SyncEngine& engine, QString table, QString recordId);

// The backend's answer that another document already holds the number.
bool isInvoiceNumberClash(const QString& errorText);

}  // namespace qw
