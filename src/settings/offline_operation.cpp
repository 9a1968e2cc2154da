/*
 * Keeps one process-wide enqueue function in a function-local static; each registration replaces
 * the previous one, also for references already handed out.
 */
#include "settings/offline_operation.h"

namespace qw {

namespace {
OfflineEnqueue& enqueueSlot() {
    static OfflineEnqueue enqueue;
    return enqueue;
}
}  // namespace

const OfflineEnqueue& registeredOfflineEnqueue() { return enqueueSlot(); }

void registerOfflineEnqueue(OfflineEnqueue enqueue) { enqueueSlot() = std::move(enqueue); }

}  // namespace qw
