#pragma once
// Three-way merge of TV slides and their JSON payloads (also a display's
// theme): changes made only here are written, changes made only elsewhere
// stay, changes on both sides with different results are conflicts.
#include "core/json.h"
#include "sync/conflicts/conflict_field_table.h"

#include <QString>
#include <QStringList>

namespace qw {

struct PayloadMergeResult {
    Json merged = Json::object();
    QStringList conflicts;
    bool changed = false;
};

struct TvSlideMergeResult {
    Json merged = Json::object();  // only the keys this device changed
    QStringList conflicts;         // top-level keys, payload keys as "payload.<key>"
    // The map to save after the user's choice.
    Json mergedPayload(bool useThisDevice, const Json& remote) const;
};

Json normalizeMergeValue(const Json& value);
bool sameMergeValue(const Json& a, const Json& b);
PayloadMergeResult mergeTvPayload(const Json& base, const Json& local, const Json& remote);
TvSlideMergeResult mergeTvSlide(const Json& base, const Json& local, const Json& remote);
ConflictFieldSpec tvSlideFieldSpec(const QString& name);

}  // namespace qw
