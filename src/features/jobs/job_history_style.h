#pragma once
// How the job detail screen's history shows each entry type: icon, colour
// and the sentence built from the entry's details.
#include "ui/history/history_entry.h"

namespace qw {

// Entry type -> style, for the 16 types jobs write.
const QHash<QString, HistoryEntryStyle>& jobHistoryStyles();

}  // namespace qw
