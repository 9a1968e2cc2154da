/*
 * Lists the columns of the clients table once, as a macro that applies X to each of them, and
 * passes that list to QW_DECLARE_TABLE. The companion functions in client_companions.cpp assign to
 * the member names given here and read maps by the SQL names, so the two have to stay in step.
 * Contact data, running totals, a derived search name and the sync state share one row.
 */
#pragma once
// Customers: people and firms the business works for.
#include "data/schema.h"
#include "data/tables/search_name.h"

// An entry gives the member name, SQL name, type, nullability and default, the default being SQL
// text. The id, user_id and name columns are NotNull without a default, so an insert has to supply
// them. Since is_synced defaults to 1, a row written without the flag counts as synced; a local
// change must set it to false explicitly. The updated_at value comes from the map, whereas
// local_updated_at is stamped on this device at each build of a companion. Every line but the last
// needs its closing backslash, and a // comment inside the list would swallow the entries after
// it.
#define QW_CLIENTS_COLUMNS(X)                                                                                          \
    X(id, "id", Text, NotNull, QW_NONE, QW_NONE)                                                                       \
    X(userId, "user_id", Text, NotNull, QW_NONE, QW_NONE)                                                              \
    X(name, "name", Text, NotNull, QW_NONE, QW_NONE)                                                                   \
    X(email, "email", Text, Nullable, QW_NONE, QW_NONE)                                                                \
    X(phone, "phone", Text, Nullable, QW_NONE, QW_NONE)                                                                \
    X(countryCode, "country_code", Text, Nullable, QW_NONE, QW_NONE)                                                   \
    X(extraPhones, "extra_phones", Text, Nullable, QW_NONE, QW_NONE)                                                   \
    X(company, "company", Text, Nullable, QW_NONE, QW_NONE)                                                            \
    X(address, "address", Text, Nullable, QW_NONE, QW_NONE)                                                            \
    X(city, "city", Text, Nullable, QW_NONE, QW_NONE)                                                                  \
    X(state, "state", Text, Nullable, QW_NONE, QW_NONE)                                                                \
    X(zipCode, "zip_code", Text, Nullable, QW_NONE, QW_NONE)                                                           \
    X(notes, "notes", Text, Nullable, QW_NONE, QW_NONE)                                                                \
    X(taxNumber, "tax_number", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(totalJobs, "total_jobs", Integer, NotNull, "0", QW_NONE)                                                         \
    X(totalRevenue, "total_revenue", Real, NotNull, "0.0", QW_NONE)                                                    \
    X(userEmail, "user_email", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(searchName, "search_name", Text, Nullable, QW_NONE, QW_NONE)                                                     \
    X(createdAt, "created_at", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(lastContactAt, "last_contact_at", Text, Nullable, QW_NONE, QW_NONE)                                              \
    X(updatedAt, "updated_at", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(localUpdatedAt, "local_updated_at", Text, Nullable, QW_NONE, QW_NONE)                                            \
    X(isSynced, "is_synced", Boolean, NotNull, "1", QW_NONE)                                                           \
    X(deletedAt, "deleted_at", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(recordNo, "record_no", Integer, Nullable, QW_NONE, QW_NONE)
// The key is the text id; the rowid remains a separate number beside it, which is why withRecordNo
// can drop the rowid without losing the row's identity.
QW_DECLARE_TABLE(Clients, "clients", QW_CLIENTS_COLUMNS, WithRowid, "id")
