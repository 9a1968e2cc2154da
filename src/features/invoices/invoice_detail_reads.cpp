// What the document page reads besides the document: its history, what its credit notes
// refunded, the credit note that references it and the counter-sale search number.
#include "data/queries/invoices_dao.h"
#include "features/invoices/invoice_repo.h"

#include <cmath>

namespace qw {

// With no user signed in, the stream carries a single empty list and the database is not touched.
// Otherwise the query is run for the table invoice_history, and its rows are turned into
// HistoryEntry values on the way out.
ListStream<HistoryEntry> InvoiceRepo::watchHistory(QString invoiceId) const {
    const std::optional<QString> user = currentUserId();
    if (!user) return ListStream<HistoryEntry>::just({});
    // rowid settles the order of entries that share a created_at, so two written in the same
    // instant still list the later insert first. Being static, the text needs no capture in the
    // query lambda.
    static const QString sql = QStringLiteral(
        "SELECT * FROM invoice_history WHERE invoice_id = ? AND user_id = ? ORDER BY created_at DESC, rowid DESC");
    return liveList<InvoiceHistoryTableData>(
               database(), {QStringLiteral("invoice_history")},
               [userId = *user, invoiceId = std::move(invoiceId)](SqlConnection& c) {
                   // The values are bound by position: the invoice first, then the user, as in the
                   // WHERE clause.
                   return InvoiceHistoryTable::query(c, sql, {invoiceId, userId});
               },
               std::chrono::milliseconds(0))
        .map(&HistoryEntry::fromInvoiceHistoryRow);
}

// Adds up, per line id, what the credit notes took back. Two notes with -2 and -1 on the same line
// give 3.
QCoro::Task<QMap<QString, double>> InvoiceRepo::refundedQuantities(QString invoiceId) const {
    QCoro::Task<std::vector<Invoice>> reading = creditNotesOf(std::move(invoiceId));
    const std::vector<Invoice> notes = co_await std::move(reading);
    QMap<QString, double> out;
    for (const Invoice& note : notes) {
        // A cancelled credit note gives its quantities back, so they must not count as refunded.
        if (note.status.toLower() == QLatin1String("cancelled")) continue;
        for (const InvoiceLineItem& line : note.lineItems) {
            // Lines without an id would otherwise all be summed under one empty key.
            if (line.id.isEmpty()) continue;
            // The absolute value lets a quantity count as returned whichever sign the note stores
            // it with.
            out[line.id] += std::abs(line.quantity);
        }
    }
    co_return out;
}

// Gives none both when nobody is signed in and when no credit note is found, so a caller cannot
// tell the two apart.
QCoro::Task<std::optional<Invoice>> InvoiceRepo::creditNoteFor(QString invoiceId) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) co_return std::nullopt;
    QCoro::Task<std::optional<InvoicesTableData>> task =
        database().dao<InvoicesDao>().creditNoteFor(*userId, std::move(invoiceId));
    const std::optional<InvoicesTableData> row = co_await std::move(task);
    if (!row) co_return std::nullopt;
    co_return fromRow(*row);
}

// The document's own user takes precedence over the signed-in one; with neither, the lookup is
// skipped and the document's number is used.
QCoro::Task<QString> InvoiceRepo::posSearchNumber(Invoice document) const {
    const QString userId = document.userId.isEmpty() ? currentUserId().value_or(QString()) : document.userId;
    if (!userId.isEmpty()) {
        QCoro::Task<std::optional<InvoicesTableData>> task =
            database().dao<InvoicesDao>().receiptForDocument(userId, document.id);
        const std::optional<InvoicesTableData> receipt = co_await std::move(task);
        // A receipt whose number is blank counts as no receipt. The trim is for the test alone:
        // the number is returned as stored.
        if (receipt && !receipt->invoiceNo.trimmed().isEmpty()) co_return receipt->invoiceNo;
    }
    co_return document.invoiceNo;
}

}  // namespace qw
