/*
 * Lists the columns of the properties table once and hands that list to QW_DECLARE_TABLE, which
 * ties it to the SQL table name and the key column. property_companions.cpp fills the companion
 * rows of this table from JSON field maps. It stores the units, images and pdfs columns through
 * jsonListText, so a list reaches its text column as JSON.
 */
#pragma once
// Customers' buildings, each with an optional JSON list of units.
#include "data/schema.h"
#include "data/tables/search_name.h"

// Each X line gives the member name, the SQL name, the type, whether NULL is allowed and the
// default. A text default carries its own SQL quotes, because replaceByPrimaryKeySql puts the
// literal into its UPDATE as it stands: units left out of a replace becomes "units" = '[]'. A new
// column also needs a step in schema_upgrade.cpp, as images, pdfs, deleted_at and record_no have,
// or existing files will lack it.
#define QW_PROPERTIES_COLUMNS(X)                                                                                       \
    X(id, "id", Text, NotNull, QW_NONE, QW_NONE)                                                                       \
    X(userId, "user_id", Text, NotNull, QW_NONE, QW_NONE)                                                              \
    X(name, "name", Text, NotNull, QW_NONE, QW_NONE)                                                                   \
    X(address, "address", Text, NotNull, QW_NONE, QW_NONE)                                                             \
    X(city, "city", Text, Nullable, QW_NONE, QW_NONE)                                                                  \
    X(state, "state", Text, Nullable, QW_NONE, QW_NONE)                                                                \
    X(zipCode, "zip_code", Text, Nullable, QW_NONE, QW_NONE)                                                           \
    X(propertyType, "property_type", Text, NotNull, "'properties.type_residential'", QW_NONE)                          \
    X(clientId, "client_id", Text, Nullable, QW_NONE, QW_NONE)                                                         \
    X(clientName, "client_name", Text, Nullable, QW_NONE, QW_NONE)                                                     \
    X(notes, "notes", Text, Nullable, QW_NONE, QW_NONE)                                                                \
    X(unitCount, "unit_count", Integer, Nullable, QW_NONE, QW_NONE)                                                    \
    X(units, "units", Text, NotNull, "'[]'", QW_NONE)                                                                  \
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
// The last argument names the key: a replace by primary key finds its row by id and never sets
// that column.
QW_DECLARE_TABLE(Properties, "properties", QW_PROPERTIES_COLUMNS, WithRowid, "id")

namespace qw {
// A list column's change value as stored: null "[]", a list encoded, a text taken as JSON
// already, anything else "[]".
QString jsonListText(const Json& value);
}  // namespace qw
