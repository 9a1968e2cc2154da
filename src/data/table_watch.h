#pragma once
#include "core/timer.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>

namespace qw {

class AppDatabase;

// The stream of AppDatabase::watchTables: made -> listening -> cancelled.
class TableWatch : public QObject {
    Q_OBJECT
public:
    // The debounce timer comes from `timers`, which must outlive the watch.
    TableWatch(AppDatabase* db, QSet<QString> tables, std::chrono::milliseconds debounce, TimerSource& timers);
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
    TimerSource& timers_;
    std::unique_ptr<Timer> timer_;
    QMetaObject::Connection subscription_;
    bool listening_ = false;
    bool listenedOnce_ = false;
    bool cancelled_ = false;
};

// Subscribes a callback to the debounced changes of tables of `db` and gives back the function
// that ends it: the table-change source of the record pickers' search controller.
using TableChangeSubscriber =
    std::function<std::function<void()>(const QStringList& tables, std::function<void()> onChange)>;
TableChangeSubscriber tableChangeSubscriber(AppDatabase& db);

}  // namespace qw
