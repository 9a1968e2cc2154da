#include "core/keyed_lock.h"

namespace qw {

KeyedLock& KeyedLock::instance() {
    static KeyedLock lock;
    return lock;
}

QCoro::Task<void> KeyedLock::runAll(QStringList keys, std::function<QCoro::Task<void>()> action) {
    keys.sort();
    keys.removeDuplicates();
    if (keys.isEmpty()) {
        QCoro::Task<void> bare = action();
        co_await std::move(bare);
        co_return;
    }
    const QString first = keys.takeFirst();
    KeyedLock* self = this;
    QCoro::Task<void> held = run<void>(first, [self, keys, action]() { return self->runAll(keys, action); });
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
