#pragma once
// Reconciliation and self-heal are members of InitialSync (initial_sync.h):
// reconcileAll, reconcileTable and selfHeal, defined in reconciliation.cpp.
#include "sync/initial_sync.h"
