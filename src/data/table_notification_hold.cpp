/*
 * Each hold enters itself in a list kept per database, and passOn() consults that list for every
 * set of changed tables it is given. Names a hold covers move into its pending set, and the rest
 * go back to the caller. The timer, a direct flush() or the destructor then emits the gathered
 * names as one tablesUpdated.
 */
#include "data/table_notification_hold.h"

#include "data/app_database.h"

#include <QHash>
#include <QList>
#include <utility>

namespace qw {

namespace {

// The live holds per database; touched on the database's (the UI) thread only.
QHash<const AppDatabase*, QList<TableNotificationHold*>>& holds() {
    static QHash<const AppDatabase*, QList<TableNotificationHold*>> h;
    return h;
}

}  // namespace

TableNotificationHold::TableNotificationHold(AppDatabase& db, QSet<QString> tables, std::chrono::milliseconds interval,
                                             TimerSource& timers)
    : db_(&db), key_(&db), tables_(std::move(tables)), interval_(interval), timer_(timers.create()) {
    holds()[key_].append(this);
}

TableNotificationHold::~TableNotificationHold() {
    auto it = holds().find(key_);
    if (it != holds().end()) {
        it->removeAll(this);
        if (it->isEmpty()) holds().erase(it);
    }
    // Flushed after leaving the list, so writes made by listeners during this emit are not
    // collected by a dying hold.
    flush();
}

void TableNotificationHold::flush() {
    timer_->stop();
    if (pending_.isEmpty()) return;
    const QSet<QString> tables = std::exchange(pending_, {});
    // The database may have closed meanwhile (the program quitting): nobody is left to tell.
    if (db_) emit db_->tablesUpdated(tables);
}

QSet<QString> TableNotificationHold::passOn(const AppDatabase* db, QSet<QString> tables) {
    const auto it = holds().constFind(db);
    if (it == holds().constEnd()) return tables;
    for (TableNotificationHold* hold : *it) {
        bool kept = false;
        for (auto t = tables.begin(); t != tables.end();) {
            if (hold->tables_.contains(*t)) {
                hold->pending_.insert(*t);
                t = tables.erase(t);
                kept = true;
            } else {
                ++t;
            }
        }
        // A running timer is not restarted: with a 2000 ms interval, writes at 0 and 1500 ms go
        // out together at 2000.
        if (kept && !hold->timer_->isActive()) hold->timer_->start(hold->interval_, [hold] { hold->flush(); });
    }
    return tables;
}

}  // namespace qw
