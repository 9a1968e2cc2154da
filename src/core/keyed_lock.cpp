#include "core/keyed_lock.h"

namespace qw {

KeyedLock& KeyedLock::instance() {
    static KeyedLock lock;
    return lock;
}

namespace {

// Holds keys[from], then the next, and so on; runs `action` holding all of them.
QCoro::Task<void> holdInTurn(KeyedLock* lock, std::shared_ptr<const QStringList> keys, qsizetype from,
                             std::function<QCoro::Task<void>()> action) {
    if (from == keys->size()) {
        QCoro::Task<void> bare = action();
        co_await std::move(bare);
        co_return;
    }
    const QString key = (*keys)[from];
    QCoro::Task<void> held = lock->run<void>(key, [lock, keys = std::move(keys), from, action = std::move(action)]() {
        return holdInTurn(lock, keys, from + 1, action);
    });
    co_await std::move(held);
}

}  // namespace

QCoro::Task<void> KeyedLock::runAll(QStringList keys, std::function<QCoro::Task<void>()> action) {
    // Sorted once: sorting the rest again at every key taken kept a holder of hundreds of keys
    // (a receipt's stock items) waiting for them.
    keys.sort();
    keys.removeDuplicates();
    QCoro::Task<void> held =
        holdInTurn(this, std::make_shared<const QStringList>(std::move(keys)), 0, std::move(action));
    co_await std::move(held);
}

std::shared_ptr<TurnQueue> KeyedLock::queueFor(const QString& key) {
    std::shared_ptr<TurnQueue>& slot = queues_[key];
    if (!slot) slot = std::make_shared<TurnQueue>();
    return slot;
}

KeyedLock::Forget::~Forget() {
    // A queue still busy was handed to the next waiter; an idle one is dropped.
    if (queue->busy()) return;
    const auto it = lock->queues_.constFind(key);
    if (it != lock->queues_.constEnd() && it.value() == queue) lock->queues_.erase(it);
}

}  // namespace qw
