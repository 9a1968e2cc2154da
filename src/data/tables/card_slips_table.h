#pragma once
// The card terminal's receipt lines of each payment attempt, kept on this device only: the
// backend has no place for them, and a receipt printed here is their only use.
#include "data/schema.h"

#define QW_CARD_SLIPS_COLUMNS(X)                                                                                       \
    X(userId, "user_id", Text, NotNull, QW_NONE, QW_NONE)                                                              \
    X(ourRef, "our_ref", Text, NotNull, QW_NONE, QW_NONE)                                                              \
    X(lines, "lines", Text, NotNull, "'[]'", QW_NONE)                                                                  \
    X(createdAt, "created_at", Text, Nullable, QW_NONE, QW_NONE)
QW_DECLARE_TABLE(CardSlips, "card_slips", QW_CARD_SLIPS_COLUMNS, WithRowid, "user_id", "our_ref")
