/*
 * Reads and writes document lines as JSON, writes a whole document as a map, and answers what a
 * document's type, status and total allow. Both line types share one helper for their first five
 * keys, so the stored and the edited form stay aligned. The yes/no questions are built on one
 * status comparison and on the refund receipt test, and they read the fields without changing
 * them. The rest derives a file name, a stock note and the allowed status moves from plain values.
 */
#include "features/records/invoice.h"

#include <QHash>
#include <QSet>

#include <cmath>
#include <stdexcept>

namespace qw {

namespace {

// A value that is not a string is returned as its JSON text, so an id stored as the number 12
// reads as "12" instead of throwing.
QString textAt(const Json& m, const char* key) {
    auto it = m.find(key);
    if (it == m.end() || it->is_null()) return {};
    return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
}

// Only a missing or null value takes the fallback. A number held in a string, such as "3", throws,
// so one such field fails the whole line.
double numberAt(const Json& m, const char* key, double fallback) {
    auto it = m.find(key);
    if (it == m.end() || it->is_null()) return fallback;
    if (!it->is_number()) throw std::invalid_argument(std::string("'") + key + "' is not a number");
    return it->get<double>();
}

// The keys a stored and an edited line both begin with, in that order.
Json lineHead(const QString& id, const QString& description, double quantity, const QString& unit, double unitPrice) {
    Json m = Json::object();
    m["id"] = id.toStdString();
    m["description"] = description.toStdString();
    m["quantity"] = quantity;
    m["unit"] = unit.toStdString();
    m["unit_price"] = unitPrice;
    return m;
}

}  // namespace

InvoiceLineItem InvoiceLineItem::fromJson(const Json& m) {
    if (!m.is_object()) throw std::invalid_argument("line item is not an object");
    InvoiceLineItem l;
    l.id = textAt(m, "id");
    l.description = textAt(m, "description");
    l.quantity = numberAt(m, "quantity", 1);
    auto unit = m.find("unit");
    // Tested here because textAt turns a missing unit into an empty text, which would wipe the
    // default "pcs". A unit stored as "" is kept as empty.
    if (unit != m.end() && !unit->is_null()) l.unit = textAt(m, "unit");
    l.unitPrice = numberAt(m, "unit_price", 0);
    l.amount = numberAt(m, "amount", 0);
    l.taxRate = numberAt(m, "tax_rate", 0);
    l.lineTotal = numberAt(m, "line_total", 0);
    l.costPerItem = numberAt(m, "cost_per_item", 0);
    return l;
}

Json InvoiceLineItem::toJson() const {
    Json m = lineHead(id, description, quantity, unit, unitPrice);
    m["amount"] = amount;
    m["tax_rate"] = taxRate;
    m["line_total"] = lineTotal;
    m["cost_per_item"] = costPerItem;
    return m;
}

namespace {

Json textOrNull(const std::optional<QString>& v) { return v ? Json(v->toStdString()) : Json(nullptr); }

}  // namespace

Json Invoice::toMap() const {
    // Stays null unless there is something to restock, and parseRefundRestock gives an empty map
    // for a null column, so both directions agree.
    Json restock = nullptr;
    if (!refundRestock.isEmpty()) {
        restock = Json::object();
        for (auto it = refundRestock.cbegin(); it != refundRestock.cend(); ++it) restock[it.key().toStdString()] = *it;
    }
    Json lines = Json::array();
    for (const InvoiceLineItem& l : lineItems) lines.push_back(l.toJson());
    Json m = Json::object();
    m["id"] = id.toStdString();
    m["user_id"] = userId.toStdString();
    m["invoice_no"] = invoiceNo.toStdString();
    m["job_id"] = textOrNull(jobId);
    m["job_title"] = jobTitle.toStdString();
    m["client_id"] = textOrNull(clientId);
    m["client_name"] = clientName.toStdString();
    m["client_email"] = clientEmail.toStdString();
    m["client_phone"] = clientPhone.toStdString();
    m["client_address"] = clientAddress.toStdString();
    m["client_tax_id"] = clientTaxId.toStdString();
    m["client_company"] = clientCompany.toStdString();
    m["vehicle_id"] = textOrNull(vehicleId);
    m["vehicle_info"] = vehicleInfo.toStdString();
    m["property_id"] = textOrNull(propertyId);
    m["property_info"] = propertyInfo.toStdString();
    m["invoice_date"] = textOrNull(toUtcIsoOrNull(invoiceDate));
    m["due_date"] = textOrNull(toUtcIsoOrNull(dueDate));
    m["paid_date"] = textOrNull(toUtcIsoOrNull(paidDate));
    m["sent_date"] = textOrNull(toUtcIsoOrNull(sentDate));
    m["status"] = status.toStdString();
    m["document_type"] = documentType.toStdString();
    m["credit_note_of"] = textOrNull(creditNoteOf);
    m["refund_restock"] = std::move(restock);
    m["line_items"] = std::move(lines);
    m["subtotal"] = subtotal;
    m["tax_rate"] = taxRate;
    m["tax_amount"] = taxAmount;
    m["tax_mode"] = taxMode.toStdString();
    m["discount"] = discount;
    m["discount_type"] = discountType.toStdString();
    m["total"] = total;
    m["currency_code"] = currencyCode.toStdString();
    m["currency_symbol"] = currencySymbol.toStdString();
    m["payment_method"] = paymentMethod.toStdString();
    m["payment_reference"] = paymentReference.toStdString();
    m["notes"] = notes.toStdString();
    m["terms"] = terms.toStdString();
    m["internal_notes"] = internalNotes.toStdString();
    m["company_name"] = companyName.toStdString();
    m["company_address"] = companyAddress.toStdString();
    m["company_email"] = companyEmail.toStdString();
    m["company_phone"] = companyPhone.toStdString();
    m["company_tax_id"] = companyTaxId.toStdString();
    m["document_snapshot"] = textOrNull(documentSnapshot);
    m["user_email"] = userEmail.toStdString();
    m["created_at"] = toUtcIso(createdAt).toStdString();
    m["updated_at"] = textOrNull(toUtcIsoOrNull(updatedAt));
    return m;
}

QMap<QString, qint64> parseRefundRestock(const std::optional<QString>& stored) {
    QMap<QString, qint64> out;
    if (!stored || stored->trimmed().isEmpty()) return out;
    // The false argument turns parse exceptions off; bad text comes back as a discarded value,
    // which the next line catches.
    const Json v = Json::parse(stored->toStdString(), nullptr, false);
    if (v.is_discarded() || !v.is_object()) return out;
    for (auto it = v.begin(); it != v.end(); ++it) {
        qint64 n = 0;
        if (it->is_number()) {
            const double d = it->get<double>();
            // Checked before any conversion, since casting a double outside the qint64 range is
            // undefined. The limit lies just below the largest qint64, about 9.22e18.
            if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) continue;
            // Integers are read directly because a double cannot hold every whole number above
            // 2^53. Fractions are cut towards zero: 2.9 gives 2, and 0.5 gives 0 and is dropped
            // below.
            n = it->is_number_float() ? qint64(std::trunc(d)) : it->get<qint64>();
        } else if (!it->is_null()) {
            // Texts, booleans and nested values are skipped one by one, without losing the other
            // entries. A null passes through with n at 0 and is dropped by the next test.
            continue;
        }
        if (n > 0) out.insert(QString::fromStdString(it.key()), n);
    }
    return out;
}

InvoiceFormLine InvoiceFormLine::fromInvoiceLine(const InvoiceLineItem& line) {
    // Filled by position, so the order must match the fields of InvoiceFormLine, where lineTotal
    // comes before amount, the reverse of InvoiceLineItem. All four trailing values are doubles,
    // so the compiler would not notice a swap.
    return {line.id,        line.description, line.quantity,  line.unit,
            line.unitPrice, line.taxRate,     line.lineTotal, line.amount};
}

Json InvoiceFormLine::toJson() const {
    Json m = lineHead(id, description, quantity, unit, unitPrice);
    m["tax_rate"] = taxRate;
    m["line_total"] = lineTotal;
    m["amount"] = amount;
    return m;
}

namespace {

// The literal must be given in lower case, because only the document's status is lowered.
bool statusIs(const Invoice& d, const char* status) { return d.status.toLower() == QLatin1String(status); }

}  // namespace

QString documentStockNote(const QString& key, const QString& number) {
    Json note = Json::object();
    note["key"] = key.toStdString();
    // The number goes in as text, so leading zeros and prefixes survive.
    note["args"] = Json::array({number.toStdString()});
    return QString::fromStdString(note.dump());
}

bool isRefundReceipt(const Invoice& d) { return d.documentType == QLatin1String("receipt") && d.total < 0; }

// A cancelled refund receipt counts here but not in isCancelledSale, which leaves refunds out.
bool Invoice::isVoidOrRefund() const { return statusIs(*this, "cancelled") || isRefundReceipt(*this); }

bool Invoice::isCancelledSale() const { return statusIs(*this, "cancelled") && !isRefundReceipt(*this); }

bool Invoice::isLiveInvoice() const {
    return documentType == QLatin1String("invoice") && total >= 0 && !statusIs(*this, "cancelled");
}

bool Invoice::isPaidSale() const {
    // Any type except a credit note can pass, so a paid receipt counts as well as a paid invoice.
    // A total of exactly 0 does not.
    return documentType != QLatin1String("credit_note") && statusIs(*this, "paid") && total > 0;
}

bool Invoice::isIssued() const {
    // A document with a total of 0 still counts as issued, whereas isOutstanding needs an amount
    // above 0.
    return total >= 0 && (statusIs(*this, "paid") || statusIs(*this, "sent") || statusIs(*this, "overdue"));
}

bool Invoice::isPaidNonNegative() const { return statusIs(*this, "paid") && total >= 0; }

bool Invoice::hasRefundableAmount() const { return isPaidNonNegative() && total > 0; }

bool Invoice::isOutstanding() const { return total > 0 && (statusIs(*this, "sent") || statusIs(*this, "overdue")); }

bool Invoice::isSaleDocument() const {
    return documentType == QLatin1String("invoice") ||
           (documentType == QLatin1String("receipt") && !internalNotes.isEmpty());
}

// For every type but an invoice the internal notes are handed back as they stand, without checking
// that they hold an id.
QString Invoice::paymentOwnerId() const { return documentType == QLatin1String("invoice") ? id : internalNotes; }

std::optional<QString> Invoice::posLinkId() const {
    // An empty reference is treated like a missing one, so a caller that gets a value can rely on
    // it not being empty.
    if (!isRefundReceipt(*this) || !creditNoteOf || creditNoteOf->isEmpty()) return std::nullopt;
    return creditNoteOf;
}

QString Invoice::formatInDocumentCurrency(double amount, const InvoiceSettings& settings) const {
    return settings.withCurrency(currencyCode, currencySymbol).formatMoney(amount);
}

QString Invoice::formatInDocumentCurrency(double amount) const {
    return formatInDocumentCurrency(amount, *currentInvoiceSettings());
}

QString documentPdfFileName(const Json& documentMap) {
    QString number;
    if (documentMap.is_object() && documentMap.contains("invoice_no")) {
        // The contains test has to come first: reading a missing key through a const Json is
        // undefined.
        const Json& v = documentMap["invoice_no"];
        if (v.is_string())
            number = QString::fromStdString(v.get<std::string>());
        else if (!v.is_null())
            number = QString::fromStdString(v.dump());
    }
    // Trimmed before the empty test, so a number of blanks alone also gives the default name.
    number = number.trimmed();
    if (number.isEmpty()) return QStringLiteral("document.pdf");
    // Replaces characters in place, one for one: "INV/7:2" becomes "INV_7_2.pdf".
    for (QChar& c : number)
        if (QStringView(u"/\\:*?\"<>|").contains(c)) c = u'_';
    return number + QStringLiteral(".pdf");
}

bool canChangeInvoiceStatus(const QString& from, const QString& to) {
    // Each key lists the statuses reachable from it. A paid document can only go back to sent, and
    // a cancelled one has to pass through draft before it can be sent again.
    static const QHash<QString, QSet<QString>> table = {
        {QStringLiteral("draft"), {QStringLiteral("sent"), QStringLiteral("paid"), QStringLiteral("cancelled")}},
        {QStringLiteral("sent"), {QStringLiteral("paid"), QStringLiteral("cancelled"), QStringLiteral("overdue")}},
        {QStringLiteral("overdue"), {QStringLiteral("paid"), QStringLiteral("cancelled")}},
        {QStringLiteral("paid"), {QStringLiteral("sent")}},
        {QStringLiteral("cancelled"), {QStringLiteral("draft")}},
    };
    // value() gives an empty set for a status that is not a key, so an unknown starting status is
    // refused without a separate test.
    return table.value(from.toLower()).contains(to.toLower());
}

}  // namespace qw
