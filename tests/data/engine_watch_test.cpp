// Table-change watches, driven by hand-moved timers.
#include "engine_support.h"

#include "data/sync_tables.h"

#include <QTimer>
#include <optional>

namespace qw::test {
namespace {

class EngineWatchTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        db().selectBlocking(QStringLiteral("SELECT 1"));  // open before counting
        drainEvents();
    }
    void writeQueue() {
        db().executeBlocking(QStringLiteral("INSERT INTO sync_queue (table_name, record_id, operation, created_at) "
                                            "VALUES ('jobs', 'r', 'UPDATE', 't')"));
        drainEvents();
    }
    void writeMeta() {
        db().executeBlocking(QStringLiteral("INSERT OR REPLACE INTO sync_meta (table_name, last_sync_at, user_id) "
                                            "VALUES ('jobs', 't', 'u')"));
        drainEvents();
    }
    struct Counted {
        std::unique_ptr<TableWatch> watch;
        std::shared_ptr<int> events = std::make_shared<int>(0);
    };
    // Without a debounce the watch takes the database's default, which the timings below expect to be 400 ms.
    Counted listenTo(const QStringList& tables, std::optional<std::chrono::milliseconds> debounce = std::nullopt) {
        Counted c;
        c.watch = debounce ? db().watchTables(tables, *debounce) : db().watchTables(tables);
        QObject::connect(c.watch.get(), &TableWatch::changed, [n = c.events] { ++*n; });
        c.watch->listen();
        return c;
    }
};

TEST_F(EngineWatchTest, TenWritesInABurstGiveOneEventAfterTheQuietInterval) {
    Counted w = listenTo({QStringLiteral("sync_queue")});
    for (int i = 0; i < 10; ++i) {
        writeQueue();
        timers_.advance(100);
    }
    EXPECT_EQ(*w.events, 0);
    timers_.advance(299);  // 399 ms after the last write
    EXPECT_EQ(*w.events, 0);
    timers_.advance(1);
    EXPECT_EQ(*w.events, 1);
    timers_.advance(5000);
    EXPECT_EQ(*w.events, 1);
}

TEST_F(EngineWatchTest, WriteToAnotherTableGivesNoEvent) {
    Counted w = listenTo({QStringLiteral("sync_meta")});
    writeQueue();
    timers_.advance(1000);
    EXPECT_EQ(*w.events, 0);
    EXPECT_EQ(timers_.starts(), 0);
    writeMeta();
    timers_.advance(400);
    EXPECT_EQ(*w.events, 1);
}

TEST_F(EngineWatchTest, WritesFurtherApartThanTheIntervalGiveOneEventEach) {
    Counted w = listenTo({QStringLiteral("sync_queue"), QStringLiteral("sync_meta")});
    writeQueue();
    timers_.advance(500);
    writeMeta();
    timers_.advance(500);
    EXPECT_EQ(*w.events, 2);
}

TEST_F(EngineWatchTest, ReportsDebounceIsHonoured) {
    Counted w = listenTo({QStringLiteral("sync_queue")}, std::chrono::milliseconds(800));
    writeQueue();
    timers_.advance(799);
    EXPECT_EQ(*w.events, 0);
    timers_.advance(1);
    EXPECT_EQ(*w.events, 1);
}

TEST_F(EngineWatchTest, NoEventBeforeListeningOrAfterCancel) {
    auto watch = db().watchTables({QStringLiteral("sync_queue")});
    int events = 0;
    QObject::connect(watch.get(), &TableWatch::changed, [&] { ++events; });
    writeQueue();  // not listening yet
    timers_.advance(1000);
    EXPECT_EQ(events, 0);
    watch->listen();
    timers_.advance(1000);
    EXPECT_EQ(events, 0);  // listening alone gives nothing
    writeQueue();
    EXPECT_TRUE(watch->hasPendingTimer());
    watch->cancel();
    EXPECT_EQ(timers_.activeCount(), 0);
    timers_.advance(1000);
    writeQueue();
    timers_.advance(1000);
    EXPECT_EQ(events, 0);
    EXPECT_THROW(watch->listen(), std::logic_error);
}

TEST_F(EngineWatchTest, SecondListenIsRefusedAndEmptySetNeverFires) {
    Counted w = listenTo({QStringLiteral("sync_queue")});
    EXPECT_THROW(w.watch->listen(), std::logic_error);
    Counted empty = listenTo({});
    writeQueue();
    writeMeta();
    timers_.advance(1000);
    EXPECT_EQ(*empty.events, 0);
    EXPECT_EQ(*w.events, 1);
}

TEST_F(EngineWatchTest, UnknownNamesFailAtTheCall) {
    struct Case {
        QStringList names;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{"sync_queue", "jobz"}, "Bilinmeyen tablo: {jobz}"},
        {{"nope", "sync_meta", "user_settings"}, "Bilinmeyen tablo: {nope, user_settings}"},
    };
    for (const auto& c : cases) {
        try {
            db().watchTables(c.names);
            ADD_FAILURE() << "accepted " << c.names.join(',').toStdString();
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST_F(EngineWatchTest, DefaultQtTimerFiresAfterTheDebounce) {
    db().setTimerSource(nullptr);  // real QTimer, tiny interval
    Counted w = listenTo({QStringLiteral("sync_queue")}, std::chrono::milliseconds(5));
    writeQueue();
    QEventLoop loop;
    QObject::connect(w.watch.get(), &TableWatch::changed, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);  // guard only
    loop.exec();
    drainEvents();
    EXPECT_EQ(*w.events, 1);
}

}  // namespace
}  // namespace qw::test
