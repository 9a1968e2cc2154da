#pragma once
#include <QObject>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace qw {

class AppDatabase;

// A one-shot timer the watch restarts on every change; injectable for tests.
class WatchTimer {
public:
    virtual ~WatchTimer() = default;
    virtual void start(std::chrono::milliseconds interval, std::function<void()> onTimeout) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};
using WatchTimerFactory = std::function<std::unique_ptr<WatchTimer>()>;

// QTimer-based default.
std::unique_ptr<WatchTimer> makeQtWatchTimer();

// The stream of AppDatabase::watchTables: made -> listening -> cancelled.
class TableWatch : public QObject {
    Q_OBJECT
public:
    TableWatch(AppDatabase* db, QSet<QString> tables, std::chrono::milliseconds debounce,
               WatchTimerFactory timerFactory);
    ~TableWatch() override;

    // Subscribes to the change notifications of the watched tables. A watch
    // takes one listener: a second call throws std::logic_error.
    void listen();
    // Drops the pending timer and the subscription; no event follows.
    void cancel();

    bool isListening() const { return listening_; }
    bool hasPendingTimer() const { return timer_ && timer_->isActive(); }
    const QSet<QString>& tables() const { return tables_; }
    std::chrono::milliseconds debounce() const { return debounce_; }

signals:
    // One empty event per settled burst.
    void changed();

private:
    void onTablesUpdated(const QSet<QString>& tables);

    AppDatabase* db_;
    QSet<QString> tables_;
    std::chrono::milliseconds debounce_;
    WatchTimerFactory timerFactory_;
    std::unique_ptr<WatchTimer> timer_;
    QMetaObject::Connection subscription_;
    bool listening_ = false;
    bool listenedOnce_ = false;
    bool cancelled_ = false;
};

}  // namespace qw
