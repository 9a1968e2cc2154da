#pragma once
// The revenue ledger: what counts as revenue, on which date, with how much tax
// and by which payment method, and which amounts are still open. Rebuilt from
// the local rows whenever figures are needed, so every screen gives one answer.
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <algorithm>
#include <functional>
#include <optional>

#include "core/enum_names.h"
#include "core/timestamps.h"

namespace qw {

// Where a ledger entry comes from: a job, the till or a document.
QW_ENUM(CiroKaynagi, is, kasa, belge)

struct RevenueEntry {
    Instant date;
    double amount = 0;  // net of tips; negative for credit notes
    double tax = 0;
    QMap<QString, double> byMethod;  // keys upper-cased
    CiroKaynagi source = CiroKaynagi::is;
    double tips = 0;
    std::optional<QString> jobId;
    std::optional<QString> documentId;
    std::optional<QString> clientId;
    std::optional<QString> clientName;
    QString title;
    QString paymentMethod;
};

struct RevenueOpenItem {
    Instant date;
    double amount = 0;  // rounded, always clearly above 0
    bool draft = false;
    std::optional<QString> jobId;
    std::optional<QString> documentId;
};

struct LedgerJobRow {
    QString id;
    QString status;
    double price = 0;
    double taxAmount = 0;
    std::optional<QString> completedDate;
    QString paymentMethod;  // after the alignment trace
    std::optional<QString> clientId;
    std::optional<QString> clientName;
    QString title;
};

struct LedgerDocumentRow {
    QString id;
    QString documentType = QStringLiteral("invoice");
    QString status;
    double total = 0;
    double taxAmount = 0;
    QString invoiceDate;
    QString jobId;
    std::optional<QString> paymentMethod;
    QString creditNoteOf;
    QString internalNotes;
    std::optional<QString> clientId;
    std::optional<QString> clientName;
};

struct LedgerPaymentRow {
    QString jobId;
    QString invoiceId;
    double amount = 0;
    std::optional<double> tip;
    QString method;
    QString status;
    std::optional<QString> createdAt;

    double netAmount() const { return amount - tip.value_or(0.0); }
};

class AppDatabase;

class CiroDefteri {
public:
    QList<RevenueEntry> entries;
    QList<RevenueOpenItem> openItems;

    // Half the smallest money unit: the tolerance of every amount comparison.
    static double halfMinorUnit(int decimalPlaces);

    // Reads the user's jobs, documents, confirmed payments and the first
    // alignment trace of each job, then builds. A failing read fails the load.
    static QCoro::Task<CiroDefteri> load(AppDatabase& db, QString userId, int decimalPlaces);
    // Every open item and the entries dated from start to end (both inclusive), as load()
    // followed by entriesBetween gives them, reading only the rows that can change them:
    // what a period's figures need without the whole history.
    static QCoro::Task<CiroDefteri> loadBetween(AppDatabase& db, QString userId, int decimalPlaces, Instant start,
                                                Instant end);
    // Its two halves: only the entries dated from start to end, and only the open items.
    static QCoro::Task<CiroDefteri> loadEntriesBetween(AppDatabase& db, QString userId, int decimalPlaces,
                                                       Instant start, Instant end);
    static QCoro::Task<CiroDefteri> loadOpenItems(AppDatabase& db, QString userId, int decimalPlaces);
    // The tables load reads: a write to any other leaves a built ledger true.
    static const QSet<QString>& sourceTables();

    static CiroDefteri build(const QList<LedgerDocumentRow>& documents, const QList<LedgerJobRow>& jobs,
                             const QList<LedgerPaymentRow>& payments, int decimalPlaces);

    // Entries dated from start to end, both inclusive, in ledger order.
    QList<RevenueEntry> entriesBetween(const Instant& start, const Instant& end) const;

    // The tax share of a counted amount of a document.
    static double prorateTax(double total, double taxAmount, double counted, int decimalPlaces);
    // The amount split by the payments' methods (upper-cased); what they leave
    // goes to the fallback method.
    static QMap<QString, double> splitByMethod(const QList<LedgerPaymentRow>& payments, double amount,
                                               const QString& fallbackMethod);

    // A job's method for the ledger: the "from" of its first alignment trace
    // (the method it had before it was aligned to the payments), else the
    // stored column. Unreadable trace JSON is logged and the column counts.
    static QString alignedPaymentMethod(const QString& storedMethod, const std::optional<QString>& traceDetails);
};

// One entry's amount by payment bucket (cash, card, everything else): its method parts, and
// for a till entry what they leave under its own method. Every revenue-by-method figure is
// read through here, so the dashboard and the reports split alike.
void allocateEntryByMethod(const RevenueEntry& entry, const std::function<void(double)>& addOther,
                           const std::function<void(double)>& addCard, const std::function<void(double)>& addCash);

// Revenue per client id of the user, summed over the ledger's entries and
// rounded: the per-client figures of the client screens.
QCoro::Task<QHash<QString, double>> ledgerRevenueByClient(AppDatabase& db, QString userId, int decimalPlaces);

// Receipts, invoices made at the till, and credit notes of the given till documents.
bool isRevenueDocument(const QString& creditNoteOf, const QString& documentType, const QString& internalNotes,
                       const QSet<QString>& tillDocumentIds);

// The open items of a period: none dated after the end; for a period that is
// over (end before now) none before the start either. Sorted by date.
template <typename T>
QList<T> filterByDateRange(const QList<T>& items, const std::function<Instant(const T&)>& dateOf, const Instant& start,
                           const Instant& end, const Instant& now) {
    const bool over = end.isBefore(now);
    QList<std::pair<Instant, const T*>> kept;
    for (const T& item : items) {
        const Instant date = dateOf(item);
        if (date.isAfter(end)) continue;
        if (over && date.isBefore(start)) continue;
        kept.append({date, &item});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<T> out;
    out.reserve(kept.size());
    for (const auto& k : kept) out.append(*k.second);
    return out;
}

}  // namespace qw
