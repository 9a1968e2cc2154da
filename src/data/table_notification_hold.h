#pragma once
// Change notifications of a bulk writer's tables, gathered instead of sent one per write.
#include "core/timer.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <chrono>
#include <memory>

namespace qw {

class AppDatabase;

// While one lives, the change notifications of `tables` from `db` collect instead of going out
// after every write: they go out together once `interval` has passed since the first of them,
// and when the hold ends. The pull writes page after page; with a hold, an open screen re-reads
// a table every few seconds instead of after each page (a re-read over a large table could take
// longer than a page, and the pull then waited for the screen). Lives on the database's thread.
class TableNotificationHold {
public:
    TableNotificationHold(AppDatabase& db, QSet<QString> tables, std::chrono::milliseconds interval,
                          TimerSource& timers = TimerSource::real());
    ~TableNotificationHold();
    TableNotificationHold(const TableNotificationHold&) = delete;
    TableNotificationHold& operator=(const TableNotificationHold&) = delete;

    // Sends what has collected now (nothing when nothing has).
    void flush();

    // For AppDatabase, before it sends a notification: keeps the held tables back and
    // returns the rest, to be sent at once.
    static QSet<QString> passOn(const AppDatabase* db, QSet<QString> tables);

private:
    QPointer<AppDatabase> db_;
    const AppDatabase* key_;
    QSet<QString> tables_;
    QSet<QString> pending_;
    std::chrono::milliseconds interval_;
    std::unique_ptr<Timer> timer_;
};

}  // namespace qw
