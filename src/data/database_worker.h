#pragma once
#include <QSet>
#include <QString>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace qw {

class SqlConnection;

// The one background thread that owns the SQLite connection. Jobs run one at a
// time in the order they were posted. While a transaction is open only the jobs
// of its lane run; the others wait until it ends.
class DatabaseWorker {
public:
    struct Job {
        quint64 lane = 0;         // 0: outside any transaction
        quint64 opensLane = 0;    // set on the BEGIN job of a transaction
        bool closesLane = false;  // set on its COMMIT/ROLLBACK job
        std::function<void(SqlConnection&)> work;
        // Runs on the worker after the change notification was handed on.
        std::function<void(std::exception_ptr)> done;
    };
    // Opens and prepares the connection; runs on the worker before the first job.
    using Opener = std::function<std::unique_ptr<SqlConnection>()>;
    // Gets the tables written by a finished job (after commit); runs on the worker.
    using Notifier = std::function<void(QSet<QString>)>;

    DatabaseWorker(Opener opener, Notifier notifier);
    // Runs the jobs still queued, then closes the connection.
    ~DatabaseWorker();

    void post(Job job);
    // Whether a transaction holds the worker: jobs outside it wait until it ends.
    bool laneOpen();
    bool onWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void loop();
    bool takeNext(Job& out);

    Opener opener_;
    Notifier notifier_;
    std::unique_ptr<SqlConnection> connection_;
    std::exception_ptr openError_;
    bool opened_ = false;

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Job> queue_;
    quint64 activeLane_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace qw
