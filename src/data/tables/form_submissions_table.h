/*
 * Declares the form_submissions table, whose rows hang on form_links through a foreign key, from
 * one column list that QW_DECLARE_TABLE expands.
 */
#pragma once
// Pulled customer form answers; form_link_id must name a stored form link.
#include "data/schema.h"

// client_data, vehicles and properties are JSON kept as text. Their defaults are an empty map and
// empty lists, so a row inserted without them still parses and needs no NULL case. Where foreign
// keys are enforced, the link row has to be stored before its submissions and can't be deleted
// while they refer to it. The form_links id named here must stay unique for the reference to work.
#define QW_FORM_SUBMISSIONS_COLUMNS(X)                                                                                 \
    X(id, "id", Text, NotNull, QW_NONE, QW_NONE)                                                                       \
    X(formLinkId, "form_link_id", Text, NotNull, QW_NONE, "REFERENCES form_links (id)")                                \
    X(userId, "user_id", Text, NotNull, QW_NONE, QW_NONE)                                                              \
    X(clientData, "client_data", Text, NotNull, "'{}'", QW_NONE)                                                       \
    X(vehicles, "vehicles", Text, NotNull, "'[]'", QW_NONE)                                                            \
    X(properties, "properties", Text, NotNull, "'[]'", QW_NONE)                                                        \
    X(isProcessed, "is_processed", Boolean, NotNull, "0", QW_NONE)                                                     \
    X(submittedAt, "submitted_at", Text, Nullable, QW_NONE, QW_NONE)                                                   \
    X(localUpdatedAt, "local_updated_at", Text, Nullable, QW_NONE, QW_NONE)                                            \
    X(isSynced, "is_synced", Boolean, NotNull, "1", QW_NONE)                                                           \
    X(deletedAt, "deleted_at", Text, Nullable, QW_NONE, QW_NONE)
QW_DECLARE_TABLE(FormSubmissions, "form_submissions", QW_FORM_SUBMISSIONS_COLUMNS, WithRowid, "id")
