#pragma once
// One row of a record's history table as the detail screens hand it to the history pieces,
// and how an entry type looks.
#include <QColor>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

#include "core/json.h"
#include "core/timestamps.h"
#include "data/tables/client_history_table.h"
#include "data/tables/invoice_history_table.h"

namespace qw {

struct HistoryEntry {
    QString type;                    // "created", "updated", "status_change", ...
    std::optional<QString> details;  // plain text, a translation key or a structured note
    std::optional<QString> userName;
    std::optional<QString> userEmail;
    Instant createdAt;
    // The row's stored details when they decode to a JSON object.
    std::optional<Json> detailsObject;

    // Stock movements fill these (a missing change counts as 0 wherever it shows); the other
    // kinds leave them out of their initializers.
    std::optional<qint64> change = std::nullopt;
    std::optional<qint64> newQuantity = std::nullopt;
    std::optional<double> unitCost = std::nullopt;
    std::optional<double> avgCost = std::nullopt;
    std::optional<double> newCost = std::nullopt;
    std::optional<QString> linkedInboundOrderId = std::nullopt;
    std::optional<QString> orderNumber = std::nullopt;
    std::optional<QString> linkedJobId = std::nullopt;
    std::optional<QString> jobTitle = std::nullopt;

    // A client_history row: the note is what the tile shows; details that are not a JSON object
    // are dropped; created_at read in local time, now when it is missing or unreadable.
    static HistoryEntry fromClientHistoryRow(const ClientHistoryTableData& row);
    // The same for a document's entry; its old and new status stay out.
    static HistoryEntry fromInvoiceHistoryRow(const InvoiceHistoryTableData& row);
    // The same from the columns every history table has. Never throws.
    static HistoryEntry fromColumns(const QString& type, const std::optional<QString>& note,
                                    const std::optional<QString>& details, const std::optional<QString>& userName,
                                    const std::optional<QString>& userEmail, const std::optional<QString>& createdAt);
};

struct HistoryEntryStyle {
    QString icon;
    QColor color;
    // The entry's title from its details (an object, or null when it has none).
    std::function<QString(const Json& details)> title;
    // Kinds named by what was written in the note take their title from it instead.
    std::function<QString(const QString& note)> titleFromNote = {};
};

using HistoryEntryStyles = QHash<QString, HistoryEntryStyle>;

// Turns an entry's details into display text; a screen with notes of its own passes one.
using HistoryDescribe = std::function<QString(const QString& details)>;

}  // namespace qw
