/*
 * A watch turns bursts of tablesUpdated into single changed() events. Each relevant notification
 * restarts the debounce timer, whose expiry queues the event on the watch's thread. Cancelling is
 * final: a later listen() subscribes to nothing.
 */
#include "data/table_watch.h"

#include "data/app_database.h"

#include <stdexcept>

namespace qw {

TableWatch::TableWatch(AppDatabase* db, QSet<QString> tables, std::chrono::milliseconds debounce, TimerSource& timers)
    : db_(db), tables_(std::move(tables)), debounce_(debounce), timers_(timers) {}

TableWatch::~TableWatch() { cancel(); }

void TableWatch::listen() {
    if (listenedOnce_) throw std::logic_error("Stream has already been listened to.");
    listenedOnce_ = true;
    if (cancelled_) return;
    listening_ = true;
    if (tables_.isEmpty()) return;  // nothing to watch: never fires
    subscription_ = connect(db_, &AppDatabase::tablesUpdated, this, &TableWatch::onTablesUpdated);
}

void TableWatch::cancel() {
    if (timer_) timer_->stop();
    timer_.reset();
    if (subscription_) disconnect(subscription_);
    subscription_ = {};
    listening_ = false;
    cancelled_ = true;
}

void TableWatch::onTablesUpdated(const QSet<QString>& tables) {
    if (!listening_ || !tables.intersects(tables_)) return;
    if (!timer_) timer_ = timers_.create();
    // Restarting makes the delay count from the last write: with a 100 ms debounce, notifications
    // at 0 and 60 ms give one event at about 160 ms.
    timer_->stop();
    timer_->start(debounce_, [this] {
        // Events reach the listener after the code that added them has returned.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Checked again because cancel() may run between the timer firing and this queued
                // call.
                if (listening_) emit changed();
            },
            Qt::QueuedConnection);
    });
}

TableChangeSubscriber tableChangeSubscriber(AppDatabase& db) {
    return [db = &db](const QStringList& tables, std::function<void()> onChange) -> std::function<void()> {
        std::shared_ptr<TableWatch> w = db->watchTables(tables);
        QObject::connect(w.get(), &TableWatch::changed, w.get(), [onChange = std::move(onChange)] { onChange(); });
        w->listen();
        // The returned function shares ownership of the watch, so keeping it keeps the
        // subscription alive.
        return [w] { w->cancel(); };
    };
}

}  // namespace qw
