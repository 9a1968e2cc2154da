/*
 * Describes the vehicles table once, as a list macro that applies X to every column, and passes
 * that list to QW_DECLARE_TABLE with the SQL table name and the key column. Rows belong to a user
 * through user_id, the column clearUserData matches when it empties this table for an account. The
 * search key comes from a separate function, so it has to be worked out again whenever make or
 * model changes.
 */
#pragma once
// Customers' vehicles; client_id/client_name are plain copies, no foreign key.
#include "data/schema.h"

// Each row gives the C++ name, the SQL name, the type and whether null is allowed, then two
// optional slots; QW_NONE leaves a slot empty. The filled slots hold SQL text, which is why the
// empty list is written '[]' with its own single quotes inside the C++ string. Put no // comment
// between the rows: the backslashes join the lines first, so it would swallow every row after it.
#define QW_VEHICLES_COLUMNS(X)                                                                                         \
    X(id, "id", Text, NotNull, QW_NONE, QW_NONE)                                                                       \
    X(userId, "user_id", Text, NotNull, QW_NONE, QW_NONE)                                                              \
    X(make, "make", Text, NotNull, QW_NONE, QW_NONE)                                                                   \
    X(model, "model", Text, NotNull, QW_NONE, QW_NONE)                                                                 \
    X(year, "year", Integer, Nullable, QW_NONE, QW_NONE)                                                               \
    X(licensePlate, "license_plate", Text, Nullable, QW_NONE, QW_NONE)                                                 \
    X(vin, "vin", Text, Nullable, QW_NONE, QW_NONE)                                                                    \
    X(color, "color", Text, Nullable, QW_NONE, QW_NONE)                                                                \
    X(keyType, "key_type", Text, Nullable, QW_NONE, QW_NONE)                                                           \
    X(immobilizerType, "immobilizer_type", Text, Nullable, QW_NONE, QW_NONE)                                           \
    X(clientId, "client_id", Text, Nullable, QW_NONE, QW_NONE)                                                         \
    X(clientName, "client_name", Text, Nullable, QW_NONE, QW_NONE)                                                     \
    X(notes, "notes", Text, Nullable, QW_NONE, QW_NONE)                                                                \
    X(imageUrl, "image_url", Text, Nullable, QW_NONE, QW_NONE)                                                         \
    X(images, "images", Text, NotNull, "'[]'", QW_NONE)                                                                \
    X(pdfs, "pdfs", Text, NotNull, "'[]'", QW_NONE)                                                                    \
    X(userEmail, "user_email", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(searchName, "search_name", Text, Nullable, QW_NONE, QW_NONE)                                                     \
    X(createdAt, "created_at", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(updatedAt, "updated_at", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(localUpdatedAt, "local_updated_at", Text, Nullable, QW_NONE, QW_NONE)                                            \
    X(isSynced, "is_synced", Boolean, NotNull, "1", QW_NONE)                                                           \
    X(deletedAt, "deleted_at", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(recordNo, "record_no", Integer, Nullable, QW_NONE, QW_NONE)
// The last argument repeats the SQL name of the id column, and "vehicles" is also spelled out in
// userDataTables, so a rename has to be made in those places too.
QW_DECLARE_TABLE(Vehicles, "vehicles", QW_VEHICLES_COLUMNS, WithRowid, "id")

namespace qw {

// The stored search key: make "_" model, every run of white space one "_",
// lower case (Land Rover, Range Rover -> land_rover_range_rover).
QString vehicleSearchName(const QString& make, const QString& model);

}  // namespace qw
