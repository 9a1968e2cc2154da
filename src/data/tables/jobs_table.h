#pragma once
// Work orders. Label columns (client_name, vehicle_info, property_info) are copies kept in step by the repositories.
#include "data/schema.h"

#define QW_JOBS_COLUMNS(X)                                                                                             \
    X(id, "id", Text, NotNull, QW_NONE, QW_NONE)                                                                       \
    X(userId, "user_id", Text, NotNull, QW_NONE, QW_NONE)                                                              \
    X(title, "title", Text, NotNull, QW_NONE, QW_NONE)                                                                 \
    X(description, "description", Text, Nullable, QW_NONE, QW_NONE)                                                    \
    X(status, "status", Text, NotNull, "'PENDING'", QW_NONE)                                                           \
    X(unit, "unit", Text, Nullable, QW_NONE, QW_NONE)                                                                  \
    X(clientId, "client_id", Text, Nullable, QW_NONE, QW_NONE)                                                         \
    X(clientName, "client_name", Text, Nullable, QW_NONE, QW_NONE)                                                     \
    X(vehicleId, "vehicle_id", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(vehicleInfo, "vehicle_info", Text, Nullable, QW_NONE, QW_NONE)                                                   \
    X(propertyId, "property_id", Text, Nullable, QW_NONE, QW_NONE)                                                     \
    X(propertyInfo, "property_info", Text, Nullable, QW_NONE, QW_NONE)                                                 \
    X(price, "price", Real, Nullable, QW_NONE, QW_NONE)                                                                \
    X(cost, "cost", Real, Nullable, QW_NONE, QW_NONE)                                                                  \
    X(manualCost, "manual_cost", Real, NotNull, "0.0", QW_NONE)                                                        \
    X(manualCostTaxRate, "manual_cost_tax_rate", Real, Nullable, QW_NONE, QW_NONE)                                     \
    X(usedItems, "used_items", Text, NotNull, "'[]'", QW_NONE)                                                         \
    X(deductedAmounts, "deducted_amounts", Text, Nullable, QW_NONE, QW_NONE)                                           \
    X(taxDeductible, "tax_deductible", Boolean, NotNull, "0", QW_NONE)                                                 \
    X(taxRate, "tax_rate", Real, Nullable, QW_NONE, QW_NONE)                                                           \
    X(taxAmount, "tax_amount", Real, Nullable, QW_NONE, QW_NONE)                                                       \
    X(taxMode, "tax_mode", Text, NotNull, "'exclusive'", QW_NONE)                                                      \
    X(paymentMethod, "payment_method", Text, Nullable, QW_NONE, QW_NONE)                                               \
    X(scheduledDate, "scheduled_date", Text, NotNull, QW_NONE, QW_NONE)                                                \
    X(completedDate, "completed_date", Text, Nullable, QW_NONE, QW_NONE)                                               \
    X(notes, "notes", Text, Nullable, QW_NONE, QW_NONE)                                                                \
    X(images, "images", Text, NotNull, "'[]'", QW_NONE)                                                                \
    X(pdfs, "pdfs", Text, NotNull, "'[]'", QW_NONE)                                                                    \
    X(signatureUrl, "signature_url", Text, Nullable, QW_NONE, QW_NONE)                                                 \
    X(signedAt, "signed_at", Text, Nullable, QW_NONE, QW_NONE)                                                         \
    X(refundedAt, "refunded_at", Text, Nullable, QW_NONE, QW_NONE)                                                     \
    X(refundedAmount, "refunded_amount", Real, NotNull, "0.0", QW_NONE)                                                \
    X(refundedTax, "refunded_tax", Real, NotNull, "0.0", QW_NONE)                                                      \
    X(createdAt, "created_at", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(updatedAt, "updated_at", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(localUpdatedAt, "local_updated_at", Text, Nullable, QW_NONE, QW_NONE)                                            \
    X(isSynced, "is_synced", Boolean, NotNull, "1", QW_NONE)                                                           \
    X(deletedAt, "deleted_at", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(recordNo, "record_no", Integer, Nullable, QW_NONE, QW_NONE)
QW_DECLARE_TABLE(Jobs, "jobs", QW_JOBS_COLUMNS, WithRowid, "id")
