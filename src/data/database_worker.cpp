/*
 * Runs posted jobs one at a time on a thread that the constructor starts and the destructor joins.
 * post() queues a job under the mutex, takeNext() picks the first one allowed to run, and loop()
 * executes it, hands on the changed tables, updates the active lane and then calls done. The
 * connection is touched by that thread alone, so the lock covers just the queue, the lane and the
 * stop flag.
 */
#include "data/database_worker.h"

#include "data/sql_connection.h"

namespace qw {

DatabaseWorker::DatabaseWorker(Opener opener, Notifier notifier)
    : opener_(std::move(opener)), notifier_(std::move(notifier)) {
    thread_ = std::thread([this] { loop(); });
}

DatabaseWorker::~DatabaseWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

void DatabaseWorker::post(Job job) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
    }
    cv_.notify_all();
}

bool DatabaseWorker::laneOpen() {
    std::lock_guard lock(mutex_);
    return activeLane_ != 0;
}

bool DatabaseWorker::takeNext(Job& out) {
    std::unique_lock lock(mutex_);
    for (;;) {
        // With lane 7 active and jobs of lanes 0, 7, 0 queued, the second one is taken; the other
        // two keep their places.
        for (auto it = queue_.begin(); it != queue_.end(); ++it) {
            // When stopping, an abandoned transaction must not hold back the rest.
            if (it->lane == activeLane_ || stopping_) {
                out = std::move(*it);
                queue_.erase(it);
                return true;
            }
        }
        if (stopping_) return false;
        cv_.wait(lock);
    }
}

void DatabaseWorker::loop() {
    Job job;
    while (takeNext(job)) {
        std::exception_ptr error;
        try {
            if (!opened_) {
                // Set before the attempt, so an opener that throws is not called again for the
                // next job.
                opened_ = true;
                try {
                    connection_ = opener_();
                } catch (...) {
                    // A failed preparation stays in force: every statement fails with it.
                    openError_ = std::current_exception();
                }
            }
            if (openError_) std::rethrow_exception(openError_);
            job.work(*connection_);
        } catch (...) {
            error = std::current_exception();
        }
        if (connection_ && !connection_->inTransaction()) {
            QSet<QString> changed = connection_->takeChangedTables();
            if (!changed.isEmpty() && notifier_) notifier_(std::move(changed));
        }
        {
            std::lock_guard lock(mutex_);
            if (job.opensLane && !error) activeLane_ = job.opensLane;
            if (job.closesLane) activeLane_ = 0;
        }
        if (job.done) job.done(error);
        job = Job();
    }
    connection_.reset();
}

}  // namespace qw
