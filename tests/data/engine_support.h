#pragma once
// Shared pieces of the database engine tests: a database in a temporary folder,
// waiting for tasks, and debounce timers driven by hand.
#include "data/app_database.h"
#include "support/await_task.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QEventLoop>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace qw::test {

// Delivers the queued change notifications and watch events.
inline void drainEvents() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Timers that fire only when the test moves the clock.
class ManualTimers {
public:
    class Timer : public WatchTimer {
    public:
        explicit Timer(ManualTimers* hub) : hub_(hub) { hub_->timers_.push_back(this); }
        ~Timer() override { std::erase(hub_->timers_, this); }
        void start(std::chrono::milliseconds interval, std::function<void()> cb) override {
            due_ = hub_->now_ + interval.count();
            cb_ = std::move(cb);
            active_ = true;
            ++hub_->starts_;
        }
        void stop() override { active_ = false; }
        bool isActive() const override { return active_; }

    private:
        friend class ManualTimers;
        ManualTimers* hub_;
        qint64 due_ = 0;
        bool active_ = false;
        std::function<void()> cb_;
    };

    WatchTimerFactory factory() {
        return [this] { return std::make_unique<Timer>(this); };
    }

    // Moves the clock forward, firing due timers in time order, then delivers
    // the events they queued.
    void advance(qint64 ms) {
        const qint64 target = now_ + ms;
        for (;;) {
            Timer* next = nullptr;
            for (Timer* t : timers_)
                if (t->active_ && t->due_ <= target && (!next || t->due_ < next->due_)) next = t;
            if (!next) break;
            now_ = next->due_;
            next->active_ = false;
            auto cb = next->cb_;
            cb();
        }
        now_ = target;
        drainEvents();
    }

    int activeCount() const {
        int n = 0;
        for (Timer* t : timers_) n += t->active_ ? 1 : 0;
        return n;
    }
    int starts() const { return starts_; }

private:
    qint64 now_ = 0;
    int starts_ = 0;
    std::vector<Timer*> timers_;
};

// Records the change notifications of one database.
class UpdateLog {
public:
    explicit UpdateLog(AppDatabase& db) {
        connection_ = QObject::connect(&db, &AppDatabase::tablesUpdated,
                                       [this](const QSet<QString>& tables) { batches.push_back(tables); });
    }
    ~UpdateLog() { QObject::disconnect(connection_); }
    int count() const { return int(batches.size()); }
    std::vector<QSet<QString>> batches;

private:
    QMetaObject::Connection connection_;
};

// A fresh database file in its own temporary folder.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        db_ = std::make_unique<AppDatabase>(AppDatabaseOptions{dir_.path() + QStringLiteral("/db")});
        db_->setWatchTimerFactory(timers_.factory());
    }
    void TearDown() override {
        db_.reset();
        drainEvents();
    }
    AppDatabase& db() { return *db_; }
    QString dbFolder() const { return dir_.path() + QStringLiteral("/db"); }
    void reopen() {
        db_.reset();
        drainEvents();
        db_ = std::make_unique<AppDatabase>(AppDatabaseOptions{dbFolder()});
        db_->setWatchTimerFactory(timers_.factory());
    }

    QTemporaryDir dir_;
    ManualTimers timers_;
    std::unique_ptr<AppDatabase> db_;
};

}  // namespace qw::test
