#include "data/table_watch.h"

#include "data/app_database.h"

#include <QTimer>
#include <stdexcept>

namespace qw {

namespace {

class QtWatchTimer : public WatchTimer {
public:
    QtWatchTimer() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (onTimeout_) onTimeout_();
        });
    }
    void start(std::chrono::milliseconds interval, std::function<void()> onTimeout) override {
        onTimeout_ = std::move(onTimeout);
        timer_.start(interval);
    }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
    std::function<void()> onTimeout_;
};

}  // namespace

std::unique_ptr<WatchTimer> makeQtWatchTimer() { return std::make_unique<QtWatchTimer>(); }

TableWatch::TableWatch(AppDatabase* db, QSet<QString> tables, std::chrono::milliseconds debounce,
                       WatchTimerFactory timerFactory)
    : db_(db), tables_(std::move(tables)), debounce_(debounce), timerFactory_(std::move(timerFactory)) {}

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
    if (!timer_) timer_ = timerFactory_();
    timer_->stop();
    timer_->start(debounce_, [this] {
        // Events reach the listener after the code that added them has returned.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (listening_) emit changed();
            },
            Qt::QueuedConnection);
    });
}

}  // namespace qw
