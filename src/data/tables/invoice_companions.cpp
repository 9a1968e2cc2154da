// The partial rows that the invoice repository writes: a new document from
// its column map, a stored document with the changes of an update, and a
// history entry map.
#include "core/job.h"
#include "core/json_values.h"
#include "core/timestamps.h"
#include "data/tables/change_map_values.h"
#include "data/tables/history_details.h"
#include "data/tables/invoice_history_table.h"
#include "data/tables/invoices_table.h"

namespace qw {

namespace {

using namespace changemap;

// The change's text when present and not null; else the fallback.
QString textOr(const Json& map, const char* key, const QString& fallback) {
    const ChangedField c = changeAt(map, key);
    return c.isNull() ? fallback : textFormOf(*c.value);
}

// For columns that may be empty: a missing key and a null both give NULL, as no stored value is
// passed.
Value<QString> textOrNull(const Json& map, const char* key) { return nullableText(map, key, std::nullopt); }

// Used for a new document's amounts, where a missing key and a null mean the same. An update needs
// to tell them apart and uses its own amount helper.
double realOr(const Json& map, const char* key, double fallback) {
    const ChangedField c = changeAt(map, key);
    return c.isNull() ? fallback : realOf(key, *c.value);
}

// line_items as stored: a list is encoded, a text kept as it is.
std::optional<QString> lineItemsText(const Json& map) {
    const ChangedField c = changeAt(map, "line_items");
    // Tests present and not isNull(), yet a null still ends as no value: it is neither a list nor
    // a text and falls through to the last return.
    if (!c.present) return std::nullopt;
    if (c.value->is_array()) return jsonTextOf(*c.value);
    if (c.value->is_string()) return QString::fromStdString(c.value->get<std::string>());
    return std::nullopt;
}

// A document date in the one UTC form when it is a zoned date-time: due dates
// are compared as text.
QString dateText(const QString& text) { return normaliseInstantText(text); }

// Three outcomes: a missing key keeps the stored date as it is, a null clears it, and a value is
// normalised first. For a new document the stored date is nullopt, so a missing key gives NULL.
Value<QString> dateOrNull(const Json& map, const char* key, const std::optional<QString>& stored) {
    const ChangedField c = changeAt(map, key);
    if (!c.present) return Value<QString>(stored);
    if (c.isNull()) return Value<QString>::null();
    return Value<QString>(dateText(textFormOf(*c.value)));
}

// When encodeJsonOrNull has no text to give, the column becomes NULL and not an empty text.
Value<QString> restockColumn(const Json& value) {
    const std::optional<QString> text = encodeJsonOrNull(value);
    return text ? Value<QString>(*text) : Value<QString>::null();
}

}  // namespace

// Builds a new document from its column map. Required columns get a fallback and optional ones
// become NULL. The id, user and number are not checked here: a missing one becomes QString(), so
// the caller has to supply them.
InvoicesTableCompanion InvoicesTableCompanion::fromMap(const Json& map, bool synced) {
    InvoicesTableCompanion c;
    c.id = textOr(map, "id", QString());
    c.userId = textOr(map, "user_id", QString());
    c.invoiceNo = textOr(map, "invoice_no", QString());
    c.jobId = textOrNull(map, "job_id");
    c.jobTitle = textOrNull(map, "job_title");
    c.clientId = textOrNull(map, "client_id");
    c.clientName = textOrNull(map, "client_name");
    c.clientEmail = textOrNull(map, "client_email");
    c.clientPhone = textOrNull(map, "client_phone");
    c.clientAddress = textOrNull(map, "client_address");
    c.clientTaxId = textOrNull(map, "client_tax_id");
    c.clientCompany = textOrNull(map, "client_company");
    c.vehicleId = textOrNull(map, "vehicle_id");
    c.vehicleInfo = textOrNull(map, "vehicle_info");
    c.propertyId = textOrNull(map, "property_id");
    c.propertyInfo = textOrNull(map, "property_info");
    // Both dates are required by the table; a document written without them is
    // dated and due the moment it was made rather than refused.
    const QString created = textOr(map, "created_at", nowUtcIso());
    // The fallbacks form a chain, so the order of these lines matters: created_at stands in for
    // invoice_date, and invoice_date for due_date. A map with an invoice date but no due date is
    // therefore due on the invoice date.
    const QString invoiceDate = dateText(textOr(map, "invoice_date", created));
    c.invoiceDate = invoiceDate;
    c.dueDate = dateText(textOr(map, "due_date", invoiceDate));
    c.paidDate = dateOrNull(map, "paid_date", std::nullopt);
    c.sentDate = dateOrNull(map, "sent_date", std::nullopt);
    c.status = textOr(map, "status", QStringLiteral("draft"));
    c.documentType = textOr(map, "document_type", QStringLiteral("invoice"));
    c.creditNoteOf = textOrNull(map, "credit_note_of");
    const ChangedField restock = changeAt(map, "refund_restock");
    // The key is tested first because restockColumn takes a reference, and there is no value to
    // refer to when the key is missing.
    c.refundRestock = restock.present ? restockColumn(*restock.value) : Value<QString>::null();
    c.lineItems = lineItemsText(map).value_or(QStringLiteral("[]"));
    // Amounts are stored as given and nothing is worked out from the others. A map with subtotal
    // 100 and tax_amount 20 but no total gets a total of 0, so the caller must send the finished
    // figures.
    c.subtotal = realOr(map, "subtotal", 0);
    c.taxRate = realOr(map, "tax_rate", 0);
    c.taxAmount = realOr(map, "tax_amount", 0);
    c.taxMode = textOr(map, "tax_mode", QStringLiteral("exclusive"));
    c.discount = realOr(map, "discount", 0);
    c.discountType = textOr(map, "discount_type", QStringLiteral("fixed"));
    c.total = realOr(map, "total", 0);
    // Code and symbol fall back separately, so a map that names another currency must bring its
    // symbol too.
    c.currencyCode = textOr(map, "currency_code", QStringLiteral("EUR"));
    c.currencySymbol = textOr(map, "currency_symbol", QStringLiteral("€"));
    c.paymentMethod = textOrNull(map, "payment_method");
    c.paymentReference = textOrNull(map, "payment_reference");
    c.notes = textOrNull(map, "notes");
    c.terms = textOrNull(map, "terms");
    c.internalNotes = textOrNull(map, "internal_notes");
    c.companyName = textOrNull(map, "company_name");
    c.companyAddress = textOrNull(map, "company_address");
    c.companyEmail = textOrNull(map, "company_email");
    c.companyPhone = textOrNull(map, "company_phone");
    c.companyTaxId = textOrNull(map, "company_tax_id");
    c.userEmail = textOrNull(map, "user_email");
    // Reuses the value read above, so a document without created_at has the same instant behind
    // its creation, invoice and due dates. A second call to nowUtcIso() could differ.
    c.createdAt = created;
    c.updatedAt = textOrNull(map, "updated_at");
    c.documentSnapshot = textOrNull(map, "document_snapshot");
    c.localUpdatedAt = nowUtcIso();
    c.isSynced = synced;
    return c;
}

// Merges an update into a stored document. The columns fall into groups that treat a null
// differently: some keep the stored value, some are cleared, and the amounts and tax mode go back
// to a default. A new column has to be placed in the right group, since the companion is filled
// field by field and not copied from the row.
InvoicesTableCompanion InvoicesTableCompanion::fromRowWithChanges(const InvoicesTableData& row, const Json& changes,
                                                                  bool synced) {
    InvoicesTableCompanion c;
    // These three come from the row, so an update can't move a document to another id or user or
    // change when it was created.
    c.id = row.id;
    c.userId = row.userId;
    c.createdAt = Value<QString>(row.createdAt);

    // A null never clears these.
    const auto textOrStored = [&](const char* key, const QString& stored) {
        const ChangedField f = changeAt(changes, key);
        // Stricter than textOr: just a JSON string replaces the stored text. With status "draft"
        // stored, {"status": null} and {"status": 3} both leave "draft".
        return f.present && f.value->is_string() ? QString::fromStdString(f.value->get<std::string>()) : stored;
    };
    c.invoiceNo = textOrStored("invoice_no", row.invoiceNo);
    c.status = textOrStored("status", row.status);
    c.documentType = textOrStored("document_type", row.documentType);
    c.discountType = textOrStored("discount_type", row.discountType);
    c.currencyCode = textOrStored("currency_code", row.currencyCode);
    c.currencySymbol = textOrStored("currency_symbol", row.currencySymbol);
    {
        const ChangedField f = changeAt(changes, "updated_at");
        // The same rule as textOrStored, written out because the stored stamp may itself be NULL
        // and the helper returns a plain QString.
        c.updatedAt = f.present && f.value->is_string()
                          ? Value<QString>(QString::fromStdString(f.value->get<std::string>()))
                          : Value<QString>(row.updatedAt);
    }

    // Present clears with null.
    c.jobId = nullableText(changes, "job_id", row.jobId);
    c.jobTitle = nullableText(changes, "job_title", row.jobTitle);
    c.clientId = nullableText(changes, "client_id", row.clientId);
    c.clientName = nullableText(changes, "client_name", row.clientName);
    c.clientEmail = nullableText(changes, "client_email", row.clientEmail);
    c.clientPhone = nullableText(changes, "client_phone", row.clientPhone);
    c.clientAddress = nullableText(changes, "client_address", row.clientAddress);
    c.clientTaxId = nullableText(changes, "client_tax_id", row.clientTaxId);
    c.clientCompany = nullableText(changes, "client_company", row.clientCompany);
    c.vehicleId = nullableText(changes, "vehicle_id", row.vehicleId);
    c.vehicleInfo = nullableText(changes, "vehicle_info", row.vehicleInfo);
    c.propertyId = nullableText(changes, "property_id", row.propertyId);
    c.propertyInfo = nullableText(changes, "property_info", row.propertyInfo);
    c.creditNoteOf = nullableText(changes, "credit_note_of", row.creditNoteOf);
    c.paymentMethod = nullableText(changes, "payment_method", row.paymentMethod);
    c.paymentReference = nullableText(changes, "payment_reference", row.paymentReference);
    c.notes = nullableText(changes, "notes", row.notes);
    c.terms = nullableText(changes, "terms", row.terms);
    c.internalNotes = nullableText(changes, "internal_notes", row.internalNotes);
    c.companyName = nullableText(changes, "company_name", row.companyName);
    c.companyAddress = nullableText(changes, "company_address", row.companyAddress);
    c.companyEmail = nullableText(changes, "company_email", row.companyEmail);
    c.companyPhone = nullableText(changes, "company_phone", row.companyPhone);
    c.companyTaxId = nullableText(changes, "company_tax_id", row.companyTaxId);
    c.documentSnapshot = nullableText(changes, "document_snapshot", row.documentSnapshot);
    c.userEmail = nullableText(changes, "user_email", row.userEmail);

    // The two required dates keep the stored one for a null; the other two clear.
    c.invoiceDate = dateText(textOr(changes, "invoice_date", row.invoiceDate));
    c.dueDate = dateText(textOr(changes, "due_date", row.dueDate));
    c.paidDate = dateOrNull(changes, "paid_date", row.paidDate);
    c.sentDate = dateOrNull(changes, "sent_date", row.sentDate);

    // Tells a missing key from a null, which realOr can't do. With a discount of 10 stored, {}
    // keeps 10, {"discount": null} gives 0 and {"discount": 5} gives 5.
    const auto amount = [&](const char* key, double stored) {
        const ChangedField f = changeAt(changes, key);
        if (!f.present) return stored;
        return f.isNull() ? 0.0 : realOf(key, *f.value);
    };
    c.subtotal = amount("subtotal", row.subtotal);
    c.taxRate = amount("tax_rate", row.taxRate);
    c.taxAmount = amount("tax_amount", row.taxAmount);
    c.discount = amount("discount", row.discount);
    // The total is not recalculated when another amount changes. An update that alters subtotal,
    // tax or discount has to send the new total as well.
    c.total = amount("total", row.total);

    const ChangedField mode = changeAt(changes, "tax_mode");
    // A null puts the mode back to the one a new document starts with, while a missing key keeps
    // the stored mode.
    c.taxMode = !mode.present ? row.taxMode : mode.isNull() ? QStringLiteral("exclusive") : textFormOf(*mode.value);
    const ChangedField restock = changeAt(changes, "refund_restock");
    // The stored text goes back as it is; running it through restockColumn would encode it a
    // second time.
    c.refundRestock = restock.present ? restockColumn(*restock.value) : Value<QString>(row.refundRestock);
    // A null, or a value that is neither list nor text, keeps the stored lines. To empty a
    // document, the change must send an empty list.
    c.lineItems = lineItemsText(changes).value_or(row.lineItems);

    // Set on each merge, even when the change map is empty.
    c.localUpdatedAt = nowUtcIso();
    c.isSynced = synced;
    return c;
}

// Builds a history entry. The map must hold the id, since a missing one is passed on as null. An
// entry without a type counts as "updated".
InvoiceHistoryTableCompanion InvoiceHistoryTableCompanion::fromMap(const Json& map, bool synced) {
    InvoiceHistoryTableCompanion c;
    c.id = textOrNull(map, "id");
    c.invoiceId = textOr(map, "invoice_id", QString());
    c.userId = textOr(map, "user_id", QString());
    c.type = textOr(map, "type", QStringLiteral("updated"));
    c.note = textOrNull(map, "note");
    c.oldStatus = textOrNull(map, "old_status");
    c.newStatus = textOrNull(map, "new_status");
    const ChangedField details = changeAt(map, "details");
    // details.value may be a null pointer when the key is missing; historyDetailsColumn tests for
    // that and gives NULL.
    c.details = historyDetailsColumn(details.value);
    c.userName = textOrNull(map, "user_name");
    c.userEmail = textOrNull(map, "user_email");
    c.createdAt = textOrNull(map, "created_at");
    c.localUpdatedAt = nowUtcIso();
    c.isSynced = synced;
    return c;
}

}  // namespace qw
