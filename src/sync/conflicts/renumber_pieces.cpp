/*
 * Builds the small values used to settle a number clash: summaries of documents, the document map
 * they are read from, the number series and the history entry. Rows from either source first
 * become a map with the same twelve keys, and the two fromMap() functions then read that map
 * through the shared helpers at the top. Missing or oddly typed values turn into defaults here, so
 * a summary can be built from an incomplete row.
 */
#include "sync/conflicts/renumber_pieces.h"

#include "sync/conflicts/conflict_field_table.h"

namespace qw {

namespace {

// The invoice date stands in only when created_at is null. A created_at that is present but cannot
// be parsed gives none, without trying the invoice date.
std::optional<Instant> createdTimeOf(const Json& map) {
    // A document map always carries the key, often with no value in it.
    Json v = mapValue(map, QStringLiteral("created_at"));
    if (v.is_null()) v = mapValue(map, QStringLiteral("invoice_date"));
    if (v.is_null()) return std::nullopt;
    const QString text =
        v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump());
    const auto parsed = parseUtcDateTime(text);
    if (!parsed) return std::nullopt;
    return parsed->toLocal();
}

double totalOf(const Json& map) { return conflictNumber(mapValue(map, QStringLiteral("total"))).value_or(0.0); }

// A blank sent date, such as two spaces, counts as not sent.
bool sentOf(const Json& map) {
    const Json v = mapValue(map, QStringLiteral("sent_date"));
    return v.is_string() && !QString::fromStdString(v.get<std::string>()).trimmed().isEmpty();
}

// The fallback covers null only: an empty string stays empty, and a number such as 42 becomes the
// text "42".
QString textOr(const Json& v, const QString& fallback) {
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_null()) return fallback;
    return QString::fromStdString(v.dump());
}

// None becomes a JSON null, so the key stays in the map.
Json opt(const std::optional<QString>& v) { return v ? Json(v->toStdString()) : Json(); }

}  // namespace

RenumberDocumentSummary RenumberDocumentSummary::fromMap(const Json& map) {
    RenumberDocumentSummary s;
    const Json type = mapValue(map, QStringLiteral("document_type"));
    // Without a text type the summary keeps its default, "invoice".
    if (type.is_string()) s.documentType = QString::fromStdString(type.get<std::string>());
    s.createdTime = createdTimeOf(map);
    s.clientName = textOr(mapValue(map, QStringLiteral("client_name")), {}).trimmed();
    s.total = totalOf(map);
    const Json notes = mapValue(map, QStringLiteral("internal_notes"));
    // The note must equal the marker exactly; extra text or spaces around it make the document not
    // sold.
    s.sold = s.documentType == u"receipt" || (notes.is_string() && notes.get<std::string>() == "__pos__");
    s.sent = sentOf(map);
    return s;
}

DuplicateInvoiceSummary DuplicateInvoiceSummary::fromMap(const Json& map, bool openable) {
    DuplicateInvoiceSummary s;
    s.id = textOr(mapValue(map, QStringLiteral("id")), {});
    s.number = textOr(mapValue(map, QStringLiteral("invoice_no")), {});
    s.total = totalOf(map);
    s.createdTime = createdTimeOf(map);
    s.sent = sentOf(map);
    s.openable = openable;
    return s;
}

const QStringList& documentMapColumns() {
    static const QStringList columns{"id",          "invoice_no",     "document_type", "payment_method",
                                     "client_name", "total",          "invoice_date",  "created_at",
                                     "sent_date",   "internal_notes", "updated_at",    "job_title"};
    return columns;
}

Json invoiceRowToDocumentMap(const Json& row) {
    Json out = Json::object();
    for (const QString& c : documentMapColumns()) out[c.toStdString()] = mapValue(row, c);
    return out;
}

// Must give the same keys as documentMapColumns(), which the other overload loops over; a new
// column has to be added in both places.
Json invoiceRowToDocumentMap(const InvoicesTableData& row) {
    Json out = Json::object();
    out["id"] = row.id.toStdString();
    out["invoice_no"] = row.invoiceNo.toStdString();
    out["document_type"] = row.documentType.toStdString();
    out["payment_method"] = opt(row.paymentMethod);
    out["client_name"] = opt(row.clientName);
    out["total"] = row.total;
    out["invoice_date"] = row.invoiceDate.toStdString();
    out["created_at"] = opt(row.createdAt);
    out["sent_date"] = opt(row.sentDate);
    out["internal_notes"] = opt(row.internalNotes);
    out["updated_at"] = opt(row.updatedAt);
    out["job_title"] = opt(row.jobTitle);
    return out;
}

// A missing payment method is asked about as an empty string.
std::optional<QString> numberSeriesFor(const InvoiceSettings& settings, const QString& documentType,
                                       const std::optional<QString>& paymentMethod) {
    if (settings.usesCashReceiptSeries(documentType, paymentMethod.value_or(QString())))
        return QStringLiteral("receipt_cash");
    return std::nullopt;
}

// Renumbering 12 to 15 gives the note "12 → 15", with both numbers also kept apart in the details.
RenumberHistoryEntry renumberHistoryEntry(const QString& oldNumber, const QString& newNumber) {
    RenumberHistoryEntry e;
    e.type = QStringLiteral("number_reassigned");
    e.note = oldNumber + QStringLiteral(" → ") + newNumber;
    e.details = Json::object();
    e.details["old_no"] = oldNumber.toStdString();
    e.details["new_no"] = newNumber.toStdString();
    return e;
}

}  // namespace qw
