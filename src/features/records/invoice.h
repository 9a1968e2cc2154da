#pragma once
// A document (invoice, quote, credit note or receipt) as the screens read it.
#include "core/invoice_settings.h"
#include "core/json.h"
#include "core/json_values.h"
#include "core/timestamps.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace qw {

// One stored line of a document.
struct InvoiceLineItem {
    QString id;
    QString description;
    double quantity = 1;
    QString unit = QStringLiteral("pcs");
    double unitPrice = 0;
    double amount = 0;
    double taxRate = 0;
    double lineTotal = 0;
    double costPerItem = 0;

    // Missing or null values take the defaults above; numbers may be integers.
    // Throws std::invalid_argument when the value is not an object.
    static InvoiceLineItem fromJson(const Json& map);
    Json toJson() const;
    bool operator==(const InvoiceLineItem&) const = default;
};

// A line while a document is edited: a stored line without its cost.
struct InvoiceFormLine {
    QString id;
    QString description;
    double quantity = 1;
    QString unit = QStringLiteral("pcs");
    double unitPrice = 0;
    double taxRate = 0;
    double lineTotal = 0;
    double amount = 0;

    static InvoiceFormLine fromInvoiceLine(const InvoiceLineItem& line);
    // The eight keys in field order; stored so, a line reads back with cost 0.
    Json toJson() const;
    bool operator==(const InvoiceFormLine&) const = default;
};

struct Invoice {
    QString id;
    QString userId;
    QString invoiceNo;
    std::optional<QString> jobId;
    QString jobTitle;
    std::optional<QString> clientId;
    QString clientName;
    QString clientEmail;
    QString clientPhone;
    QString clientAddress;
    QString clientTaxId;
    QString clientCompany;
    std::optional<QString> vehicleId;
    QString vehicleInfo;
    std::optional<QString> propertyId;
    QString propertyInfo;
    std::optional<Instant> invoiceDate;
    std::optional<Instant> dueDate;
    std::optional<Instant> paidDate;
    std::optional<Instant> sentDate;
    QString status;
    QString documentType;
    std::optional<QString> creditNoteOf;
    // Stock item id -> whole quantity put back by a refund.
    QMap<QString, qint64> refundRestock;
    QList<InvoiceLineItem> lineItems;
    double subtotal = 0;
    double taxRate = 0;
    double taxAmount = 0;
    QString taxMode;
    double discount = 0;
    QString discountType;
    double total = 0;
    QString currencyCode;
    QString currencySymbol;
    QString paymentMethod;
    QString paymentReference;
    QString notes;
    QString terms;
    QString internalNotes;
    QString companyName;
    QString companyAddress;
    QString companyEmail;
    QString companyPhone;
    QString companyTaxId;
    std::optional<QString> documentSnapshot;
    QString userEmail;
    Instant createdAt;
    std::optional<Instant> updatedAt;

    // The document as PDFs, e-mails, exports and the edit form take it: every
    // field under its column name in field order, dates as UTC ISO text,
    // line_items as a list of line maps and an empty refund_restock as null.
    Json toMap() const;

    // ---- what the sale history offers (statuses compared lower-cased) ----
    bool isVoidOrRefund() const;       // cancelled, or a refund receipt
    bool isCancelledSale() const;      // cancelled and not a refund receipt
    bool isLiveInvoice() const;        // an invoice, total >= 0, not cancelled
    bool isPaidSale() const;           // not a credit note, paid, total > 0
    bool isIssued() const;             // total >= 0 and paid, sent or overdue
    bool isPaidNonNegative() const;    // paid and total >= 0
    bool hasRefundableAmount() const;  // paid, total > 0
    bool isOutstanding() const;        // total > 0 and sent or overdue
    // An invoice, or a receipt that names the invoice it became.
    bool isSaleDocument() const;
    // The invoice whose payments these are: its own id for an invoice, else
    // the id in internal_notes (empty when none).
    QString paymentOwnerId() const;
    // The sale a refund receipt refunds (credit_note_of); none otherwise.
    std::optional<QString> posLinkId() const;
    // The amount in the settings switched to the document's currency.
    QString formatInDocumentCurrency(double amount, const InvoiceSettings& settings) const;
    // The same with the current document settings.
    QString formatInDocumentCurrency(double amount) const;
};

// A receipt with a negative total.
bool isRefundReceipt(const Invoice& document);

// The note of a stock move made for a document: {"key": translation key, "args": [number]},
// compact, which the stock history shows as the key's text with the number.
QString documentStockNote(const QString& key, const QString& number);

// The PDF name of a document map: its trimmed number with / \ : * ? " < > |
// replaced by "_", then ".pdf"; "document.pdf" without a number.
QString documentPdfFileName(const Json& documentMap);

// refund_restock as stored: entries whose whole part is above 0; anything
// unreadable gives an empty map.
QMap<QString, qint64> parseRefundRestock(const std::optional<QString>& stored);

// Whether a document may move from one status to another (compared
// lower-cased); an unknown status and a move to the same status are refused.
bool canChangeInvoiceStatus(const QString& from, const QString& to);

}  // namespace qw
