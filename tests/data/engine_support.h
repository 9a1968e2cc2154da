#pragma once
// Shared pieces of the database engine tests: a database in a temporary folder,
// waiting for tasks, and debounce timers driven by hand.
#include "core/timer.h"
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

// Timers that fire only when the test moves the clock; advance() also
// delivers the events the fired timers queued.
class ManualTimers : public ManualTimerSource {
public:
    void advance(qint64 ms) {
        ManualTimerSource::advance(std::chrono::milliseconds(ms));
        drainEvents();
    }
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
        db_->setTimerSource(&timers_);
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
        db_->setTimerSource(&timers_);
    }

    QTemporaryDir dir_;
    ManualTimers timers_;
    std::unique_ptr<AppDatabase> db_;
};

}  // namespace qw::test
