#pragma once
// The base copy an update carries ("__taban") so that a stale refusal can be
// judged field by field, built from the latest stored row or, for an edit
// form, from the row the form loaded.
#include "core/json.h"
#include "sync/conflicts/conflict_field_table.h"

#include <QSet>
#include <QString>
#include <optional>
#include <vector>

namespace qw {

inline constexpr const char* kConflictBaseKey = "__taban";

struct ConflictBaseline {
    std::optional<Json> baseline;              // column -> value the update is based on
    std::optional<QString> expectedUpdatedAt;  // the stamp the backend must still hold
    bool isEmpty() const { return !baseline && !expectedUpdatedAt; }
};

// Text trimmed, blank text and an empty list to null, JSON list/map text decoded.
Json normalizeJsonArrayValue(const Json& value);
Json asStringKeyedMap(const Json& value);
Json asJsonList(const Json& value);

// Values of the tracked columns that `update` really changes, taken from
// `current`; none for a table without an entry.
std::optional<Json> buildConflictBaseline(const QString& table, const Json& current, const Json& update);

bool baselineValuesEqual(const Json& a, const Json& b);
QString baselineCanonicalText(const Json& value);
bool groupUnchanged(const std::vector<const ConflictFieldSpec*>& members, const QSet<QString>& columns, const Json& a,
                    const Json& b, bool onlyPresent = false);
// Columns a form save never drops or compares.
bool isSystemColumn(const QString& column);

// Drops from `update` what the user left alone but the stored row changed,
// merges file lists both sides changed, and says whether the update must be
// based on the form row. Changes `update` in place.
ConflictBaseline buildFormConflictBaseline(const QString& table, const std::optional<Json>& formRow, const Json& latest,
                                           Json& update);
// The base copy an update of a stored row goes with, and (unless `stamp` is
// off) its expected_updated_at written into `update`: those of the form row
// when it gives them, else the changed tracked values of `current` and
// `currentUpdatedAt` (null when the row has none). `update` may lose what
// the form left alone, as in buildFormConflictBaseline.
std::optional<Json> prepareConflictUpdate(const QString& table, const std::optional<Json>& formRow, const Json& current,
                                          const std::optional<QString>& currentUpdatedAt, Json& update,
                                          bool stamp = true);
// The payload plus the base copy under "__taban"; the payload itself without one.
Json attachConflictBaseline(const Json& payload, const std::optional<Json>& baseline);
// True exactly when the connectivity monitor reports the online state.
bool isOnline();

}  // namespace qw
