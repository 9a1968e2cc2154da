#pragma once
// The app's own display helpers for the values the sync sheets show (status
// and method labels, job titles, dates, vehicles...), handed to the sync layer,
// which sits below the features that own them.

namespace qw {

// Fills ConflictValueLabels::current() with the app's helpers; start-up calls it once.
void installConflictValueLabels();

}  // namespace qw
