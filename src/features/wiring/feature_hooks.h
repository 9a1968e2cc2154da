#pragma once

namespace qw {

// Fills the hooks through which a lower feature module opens or reads a higher one's pieces, so
// the lower one need not include it. The program, the gallery and the feature tests call it once
// at start; calling it again sets the same hooks.
void registerFeatureHooks();

// The sync sheets show statuses, methods, dates and vehicles as the rest of the program does.
// Only the program installs these; the tests and the gallery keep the sheets' plain values.
void installConflictValueLabels();

}  // namespace qw
