#pragma once
// Three-way comparison of a refused edit (local), the backend row (remote)
// and the values the edit started from (base), field by field.
#include "core/json.h"
#include "sync/conflicts/conflict_field_table.h"

#include <QSet>
#include <QString>
#include <vector>

namespace qw {

// Stands for a secret this device could not decrypt; never offered as a choice.
inline constexpr const char* kUndecryptableSecret = "[encrypted on another device]";

struct ConflictFieldDiff {
    ConflictFieldSpec field;
    Json localValue;  // for a file list: the merged list
    Json remoteValue;
    bool applicable = false;  // the local value may be kept
    bool autoKept = false;    // kept without asking: the remote side left the field alone
    bool operator==(const ConflictFieldDiff&) const = default;
};

// What the remote job still allows; other tables use the defaults.
struct JobConflictRights {
    bool fieldsEditable = true;
    bool notesEditable = true;
};

QSet<QString> lockedConflictFields(const QString& table, const Json& remote, const JobConflictRights& rights = {});
std::vector<ConflictFieldDiff> buildConflictDiffs(const QString& table, const Json& local, const Json& remote,
                                                  const std::optional<Json>& base,
                                                  const JobConflictRights& rights = {});
// The local values (with their companions) to write over the remote row:
// auto-kept diffs always, the other applicable ones when includeChosen.
Json buildResolutionPatch(const QString& table, const Json& local, const std::vector<ConflictFieldDiff>& diffs,
                          bool includeChosen);
// The diffs a sheet showed still describe the fresh remote row.
bool sameConflictDiffs(const std::vector<ConflictFieldDiff>& shown, const std::vector<ConflictFieldDiff>& fresh,
                       const Json& shownRemote, const Json& freshRemote);

}  // namespace qw
