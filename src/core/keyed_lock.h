#pragma once
// Serialises asynchronous actions per text key ("inventory:" + id for a stock
// item): an action of a key starts only when the one before it has ended,
// waiters are served in arrival order, and a failed action frees the key like
// a finished one. Actions of different keys run interleaved. Never wait for a
// key while a database transaction is open: the holder may need the database.
#include "core/async.h"

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <type_traits>

namespace qw {

class KeyedLock {
public:
    static KeyedLock& instance();

    // Runs `action` exclusively for `key` and gives its result (or its error).
    template <class T> QCoro::Task<T> run(QString key, std::function<QCoro::Task<T>()> action) {
        const std::shared_ptr<TurnQueue> queue = queueFor(key);
        const Forget forget{this, key, queue};  // after the turn below has passed on
        const TurnQueue::Turn turn = co_await queue->next();
        QCoro::Task<T> running = action();
        if constexpr (std::is_void_v<T>) {
            co_await std::move(running);
        } else {
            T result = co_await std::move(running);
            co_return result;
        }
    }

    // Runs `action` holding every one of `keys`. They are taken one after the
    // other in sorted order (duplicates once), so two callers holding several
    // keys never wait for each other.
    QCoro::Task<void> runAll(QStringList keys, std::function<QCoro::Task<void>()> action);

    // Keys with an action running or waiting.
    qsizetype activeKeys() const { return queues_.size(); }

private:
    struct Forget {
        KeyedLock* lock;
        QString key;
        std::shared_ptr<TurnQueue> queue;
        ~Forget();
    };
    std::shared_ptr<TurnQueue> queueFor(const QString& key);

    QHash<QString, std::shared_ptr<TurnQueue>> queues_;
};

}  // namespace qw
