#include "ui/history/history_entry.h"

namespace qw {

HistoryEntry HistoryEntry::fromClientHistoryRow(const ClientHistoryTableData& row) {
    HistoryEntry e;
    e.type = row.type;
    e.details = row.note;
    e.userName = row.userName;
    e.userEmail = row.userEmail;
    e.createdAt = parseLocalDateTime(row.createdAt).value_or(Clock::now());
    if (row.details && !row.details->isEmpty()) {
        const std::string text = row.details->toStdString();
        if (Json::accept(text)) {
            Json decoded = Json::parse(text);
            if (decoded.is_object()) e.detailsObject = std::move(decoded);
        }
    }
    return e;
}

}  // namespace qw
