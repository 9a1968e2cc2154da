#pragma once
// The offline queue as the settings side sees it: one operation handed over to
// be stored and sent by the sync engine later.
#include "core/json.h"

#include <QCoroTask>
#include <QString>
#include <functional>

namespace qw {

struct QueuedOperation {
    QString operation;  // "UPDATE", "NOTIF_PREF_UPSERT", ...
    QString table;
    QString recordId;
    QString userId;
    Json payload = Json::object();

    bool operator==(const QueuedOperation&) const = default;
};

// Stores an operation (the sync engine's offline queue implements it).
using OfflineEnqueue = std::function<QCoro::Task<void>(QueuedOperation)>;

// The queue the sync side registers at start-up; used by settings code that
// was given no queue of its own. Empty until one is registered.
const OfflineEnqueue& registeredOfflineEnqueue();
void registerOfflineEnqueue(OfflineEnqueue enqueue);

}  // namespace qw
