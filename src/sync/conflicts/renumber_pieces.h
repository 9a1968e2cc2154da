#pragma once
// Pieces of settling a document number clash and a job with several
// invoices: the document summaries the sheets show, the document map, the
// number series and the history entry of a renumbering.
#include "core/invoice_settings.h"
#include "core/json.h"
#include "core/timestamps.h"
#include "data/tables/invoices_table.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace qw {

struct RenumberDocumentSummary {
    QString documentType = QStringLiteral("invoice");
    QString clientName;
    double total = 0;
    std::optional<Instant> createdTime;  // local time
    bool sold = false;                   // a receipt or a counter-sale document
    bool sent = false;
    static RenumberDocumentSummary fromMap(const Json& map);
    bool operator==(const RenumberDocumentSummary&) const = default;
};

struct DuplicateInvoiceSummary {
    QString id;
    QString number;
    double total = 0;
    std::optional<Instant> createdTime;
    bool sent = false;
    bool openable = true;  // the document exists on this device
    static DuplicateInvoiceSummary fromMap(const Json& map, bool openable = true);
    bool operator==(const DuplicateInvoiceSummary&) const = default;
};

// The twelve columns of a document map, as the backend queries return them.
const QStringList& documentMapColumns();
Json invoiceRowToDocumentMap(const Json& row);
Json invoiceRowToDocumentMap(const InvoicesTableData& row);

// "receipt_cash" for a cash receipt with the separate series on; else none
// (the document type's own series).
std::optional<QString> numberSeriesFor(const InvoiceSettings& settings, const QString& documentType,
                                       const std::optional<QString>& paymentMethod);

// The invoice history entry of a renumbering.
struct RenumberHistoryEntry {
    QString type;
    QString note;
    Json details;
};
RenumberHistoryEntry renumberHistoryEntry(const QString& oldNumber, const QString& newNumber);

}  // namespace qw
