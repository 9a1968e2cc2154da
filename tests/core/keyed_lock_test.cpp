// Holding several keys at once: callers that name the same keys in other
// orders (and twice) all finish, no two holders of one key overlap, a
// one-key caller waits for a holder of several, and a failure frees every key.
#include "core/keyed_lock.h"

#include <QCoroTimer>
#include <QMap>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "support/wait_until.h"

using namespace qw;

namespace {

QCoro::Task<void> sleep(int ms) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

// Counts, per key, the holders inside at once and the most seen.
struct Holders {
    QMap<QString, int> inside;
    QMap<QString, int> most;
    QStringList order;

    QCoro::Task<void> hold(QString name, QStringList keys, int ms, bool fail = false) {
        for (const QString& k : keys) most[k] = std::max(most[k], ++inside[k]);
        order << name;
        co_await sleep(ms);
        for (const QString& k : keys) --inside[k];
        if (fail) throw std::runtime_error("refused");
    }
};

QCoro::Task<void> capture(QCoro::Task<void> task, bool* done, QString* error) {
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        *error = QString::fromUtf8(e.what());
    }
    *done = true;
}

TEST(KeyedLock, HoldersOfSeveralKeysInAnyOrderTakeTurns) {
    KeyedLock& lock = KeyedLock::instance();
    Holders h;
    Holders* hp = &h;
    struct Caller {
        const char* name;
        QStringList keys;  // as the caller names them
        int ms;
    };
    // While "b" is held, one caller names b before a and the next a before b:
    // taken as named, each would end up holding the key the other waits for.
    const Caller callers[] = {
        {"b alone", {"b"}, 10},
        {"b-a-a", {"b", "a", "a"}, 5},
        {"a-b", {"a", "b"}, 5},
        {"c-b", {"c", "b"}, 2},
    };
    std::vector<QCoro::Task<void>> running;
    bool done[5] = {};
    QString errors[5];
    int i = 0;
    for (const Caller& c : callers) {
        const QString name = QString::fromLatin1(c.name);
        QStringList held = c.keys;
        held.removeDuplicates();
        const int ms = c.ms;
        running.push_back(capture(lock.runAll(c.keys, [hp, name, held, ms]() { return hp->hold(name, held, ms); }),
                                  &done[i], &errors[i]));
        ++i;
    }
    // One key alone waits for the holders of several that came first.
    running.push_back(capture(lock.run<void>(QStringLiteral("a"), [hp]() { return hp->hold("a alone", {"a"}, 1); }),
                              &done[4], &errors[4]));

    ASSERT_TRUE(
        test::waitUntil([&] { return std::all_of(std::begin(done), std::end(done), [](bool d) { return d; }); }, 5000))
        << "a caller never got its keys";
    for (const QString& e : errors) EXPECT_EQ(e, "");
    for (auto it = h.most.cbegin(); it != h.most.cend(); ++it) EXPECT_EQ(it.value(), 1) << it.key().toStdString();
    EXPECT_GT(h.order.indexOf("a alone"), h.order.indexOf("b-a-a"));
    EXPECT_GT(h.order.indexOf("a alone"), h.order.indexOf("a-b"));
    EXPECT_EQ(lock.activeKeys(), 0);
}

TEST(KeyedLock, AFailedHolderFreesAllItsKeys) {
    KeyedLock& lock = KeyedLock::instance();
    Holders h;
    Holders* hp = &h;
    bool firstDone = false, nextDone = false;
    QString firstError, nextError;
    auto first = capture(lock.runAll({"y", "x"},
                                     [hp]() {
                                         return hp->hold("failing", {"x", "y"}, 3, true);
                                     }),
                         &firstDone, &firstError);
    auto next = capture(lock.run<void>(QStringLiteral("y"), [hp]() { return hp->hold("next", {"y"}, 1); }), &nextDone,
                        &nextError);
    ASSERT_TRUE(test::waitUntil([&] { return firstDone && nextDone; }, 5000));
    EXPECT_EQ(firstError, "refused");
    EXPECT_EQ(nextError, "");
    EXPECT_EQ(h.order, (QStringList{"failing", "next"}));
    EXPECT_EQ(lock.activeKeys(), 0);
}

}  // namespace
