#include "settings/offline_operation.h"

namespace qw {

namespace {
OfflineEnqueue& slot() {
    static OfflineEnqueue enqueue;
    return enqueue;
}
}  // namespace

const OfflineEnqueue& registeredOfflineEnqueue() { return slot(); }

void registerOfflineEnqueue(OfflineEnqueue enqueue) { slot() = std::move(enqueue); }

}  // namespace qw
