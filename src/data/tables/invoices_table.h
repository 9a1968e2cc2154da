#pragma once
// Every business document (invoice, quote, credit note, receipt). The per-user
// number index comes from uniqueIndexStatements() (data/tables/schema_upgrade.h).
#include "data/schema.h"

#define QW_INVOICES_COLUMNS(X)                                                                                         \
    X(id, "id", Text, NotNull, QW_NONE, QW_NONE)                                                                       \
    X(userId, "user_id", Text, NotNull, QW_NONE, QW_NONE)                                                              \
    X(invoiceNo, "invoice_no", Text, NotNull, QW_NONE, QW_NONE)                                                        \
    X(jobId, "job_id", Text, Nullable, QW_NONE, QW_NONE)                                                               \
    X(jobTitle, "job_title", Text, Nullable, QW_NONE, QW_NONE)                                                         \
    X(clientId, "client_id", Text, Nullable, QW_NONE, QW_NONE)                                                         \
    X(clientName, "client_name", Text, Nullable, QW_NONE, QW_NONE)                                                     \
    X(clientEmail, "client_email", Text, Nullable, QW_NONE, QW_NONE)                                                   \
    X(clientPhone, "client_phone", Text, Nullable, QW_NONE, QW_NONE)                                                   \
    X(clientAddress, "client_address", Text, Nullable, QW_NONE, QW_NONE)                                               \
    X(clientTaxId, "client_tax_id", Text, Nullable, QW_NONE, QW_NONE)                                                  \
    X(clientCompany, "client_company", Text, Nullable, QW_NONE, QW_NONE)                                               \
    X(vehicleId, "vehicle_id", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(vehicleInfo, "vehicle_info", Text, Nullable, QW_NONE, QW_NONE)                                                   \
    X(propertyId, "property_id", Text, Nullable, QW_NONE, QW_NONE)                                                     \
    X(propertyInfo, "property_info", Text, Nullable, QW_NONE, QW_NONE)                                                 \
    X(invoiceDate, "invoice_date", Text, NotNull, QW_NONE, QW_NONE)                                                    \
    X(dueDate, "due_date", Text, NotNull, QW_NONE, QW_NONE)                                                            \
    X(paidDate, "paid_date", Text, Nullable, QW_NONE, QW_NONE)                                                         \
    X(sentDate, "sent_date", Text, Nullable, QW_NONE, QW_NONE)                                                         \
    X(status, "status", Text, NotNull, "'draft'", QW_NONE)                                                             \
    X(documentType, "document_type", Text, NotNull, "'invoice'", QW_NONE)                                              \
    X(creditNoteOf, "credit_note_of", Text, Nullable, QW_NONE, QW_NONE)                                                \
    X(refundRestock, "refund_restock", Text, Nullable, QW_NONE, QW_NONE)                                               \
    X(lineItems, "line_items", Text, NotNull, "'[]'", QW_NONE)                                                         \
    X(subtotal, "subtotal", Real, NotNull, "0.0", QW_NONE)                                                             \
    X(taxRate, "tax_rate", Real, NotNull, "0.0", QW_NONE)                                                              \
    X(taxAmount, "tax_amount", Real, NotNull, "0.0", QW_NONE)                                                          \
    X(taxMode, "tax_mode", Text, NotNull, "'exclusive'", QW_NONE)                                                      \
    X(discount, "discount", Real, NotNull, "0.0", QW_NONE)                                                             \
    X(discountType, "discount_type", Text, NotNull, "'fixed'", QW_NONE)                                                \
    X(total, "total", Real, NotNull, "0.0", QW_NONE)                                                                   \
    X(currencyCode, "currency_code", Text, NotNull, "'EUR'", QW_NONE)                                                  \
    X(currencySymbol, "currency_symbol", Text, NotNull, "'€'", QW_NONE)                                                \
    X(paymentMethod, "payment_method", Text, Nullable, QW_NONE, QW_NONE)                                               \
    X(paymentReference, "payment_reference", Text, Nullable, QW_NONE, QW_NONE)                                         \
    X(notes, "notes", Text, Nullable, QW_NONE, QW_NONE)                                                                \
    X(terms, "terms", Text, Nullable, QW_NONE, QW_NONE)                                                                \
    X(internalNotes, "internal_notes", Text, Nullable, QW_NONE, QW_NONE)                                               \
    X(companyName, "company_name", Text, Nullable, QW_NONE, QW_NONE)                                                   \
    X(companyAddress, "company_address", Text, Nullable, QW_NONE, QW_NONE)                                             \
    X(companyEmail, "company_email", Text, Nullable, QW_NONE, QW_NONE)                                                 \
    X(companyPhone, "company_phone", Text, Nullable, QW_NONE, QW_NONE)                                                 \
    X(companyTaxId, "company_tax_id", Text, Nullable, QW_NONE, QW_NONE)                                                \
    X(userEmail, "user_email", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(createdAt, "created_at", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(updatedAt, "updated_at", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(localUpdatedAt, "local_updated_at", Text, Nullable, QW_NONE, QW_NONE)                                            \
    X(isSynced, "is_synced", Boolean, NotNull, "1", QW_NONE)                                                           \
    X(deletedAt, "deleted_at", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(localPdfPath, "local_pdf_path", Text, Nullable, QW_NONE, QW_NONE)                                                \
    X(documentSnapshot, "document_snapshot", Text, Nullable, QW_NONE, QW_NONE)
QW_DECLARE_TABLE(Invoices, "invoices", QW_INVOICES_COLUMNS, WithRowid, "id")
