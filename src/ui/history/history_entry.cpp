/*
 * Converts rows of the client and invoice history tables into one common entry type; both row
 * readers pass the same six columns to one shared function.
 */
#include "ui/history/history_entry.h"

namespace qw {

HistoryEntry HistoryEntry::fromClientHistoryRow(const ClientHistoryTableData& row) {
    return fromColumns(row.type, row.note, row.details, row.userName, row.userEmail, row.createdAt);
}

HistoryEntry HistoryEntry::fromInvoiceHistoryRow(const InvoiceHistoryTableData& row) {
    return fromColumns(row.type, row.note, row.details, row.userName, row.userEmail, row.createdAt);
}

HistoryEntry HistoryEntry::fromColumns(const QString& type, const std::optional<QString>& note,
                                       const std::optional<QString>& details, const std::optional<QString>& userName,
                                       const std::optional<QString>& userEmail,
                                       const std::optional<QString>& createdAt) {
    HistoryEntry e;
    e.type = type;
    // The note column fills details; the details column ends up in detailsObject alone.
    e.details = note;
    e.userName = userName;
    e.userEmail = userEmail;
    e.createdAt = parseLocalDateTime(createdAt).value_or(Clock::now());
    if (details && !details->isEmpty()) {
        const std::string text = details->toStdString();
        // parse throws on malformed text, so accept tests it first; an array such as [1] passes
        // but still leaves detailsObject unset.
        if (Json::accept(text)) {
            Json decoded = Json::parse(text);
            if (decoded.is_object()) e.detailsObject = std::move(decoded);
        }
    }
    return e;
}

}  // namespace qw
