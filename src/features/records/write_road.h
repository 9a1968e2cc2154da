#pragma once
// The engine whose connectivity decides between the backend and the queue (and whose push
// follows a delete), and the queue a record repository writes to.
namespace qw {

class OfflineQueue;
class SyncEngine;

class WriteRoad {
public:
    // The process-wide engine and queue when unset.
    void setSyncEngine(SyncEngine* engine) { syncEngine_ = engine; }
    void setOfflineQueue(OfflineQueue* queue) { queue_ = queue; }
    SyncEngine& syncEngine() const;
    OfflineQueue& offlineQueue() const;
    bool isOnline() const;

private:
    SyncEngine* syncEngine_ = nullptr;
    OfflineQueue* queue_ = nullptr;
};

}  // namespace qw
