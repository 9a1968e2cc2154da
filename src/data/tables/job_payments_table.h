#pragma once
// Payments taken or attempted for a job or a document. A document payment stores "" in job_id.
#include "data/schema.h"

#define QW_JOB_PAYMENTS_COLUMNS(X)                                                                                     \
    X(id, "id", Text, NotNull, QW_NONE, QW_NONE)                                                                       \
    X(userId, "user_id", Text, NotNull, QW_NONE, QW_NONE)                                                              \
    X(jobId, "job_id", Text, NotNull, QW_NONE, QW_NONE)                                                                \
    X(invoiceId, "invoice_id", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(amount, "amount", Real, NotNull, QW_NONE, QW_NONE)                                                               \
    X(currency, "currency", Text, NotNull, QW_NONE, QW_NONE)                                                           \
    X(method, "method", Text, NotNull, QW_NONE, QW_NONE)                                                               \
    X(cardLast4, "card_last4", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(cardBrand, "card_brand", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(provider, "provider", Text, Nullable, QW_NONE, QW_NONE)                                                          \
    X(providerRef, "provider_ref", Text, Nullable, QW_NONE, QW_NONE)                                                   \
    X(ourRef, "our_ref", Text, Nullable, QW_NONE, QW_NONE)                                                             \
    X(status, "status", Text, NotNull, "'pending'", QW_NONE)                                                           \
    X(tipAmount, "tip_amount", Real, Nullable, QW_NONE, QW_NONE)                                                       \
    X(note, "note", Text, Nullable, QW_NONE, QW_NONE)                                                                  \
    X(createdAt, "created_at", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(updatedAt, "updated_at", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(localUpdatedAt, "local_updated_at", Text, Nullable, QW_NONE, QW_NONE)                                            \
    X(isSynced, "is_synced", Boolean, NotNull, "1", QW_NONE)                                                           \
    X(deletedAt, "deleted_at", Text, Nullable, QW_NONE, QW_NONE)
QW_DECLARE_TABLE(JobPayments, "job_payments", QW_JOB_PAYMENTS_COLUMNS, WithRowid, "id")
