// A bulk writer's hold on the change notifications of its tables, driven by hand-moved timers.
#include "engine_support.h"

#include "data/table_notification_hold.h"

#include <optional>

namespace qw::test {
namespace {

using namespace std::chrono_literals;

class NotificationHoldTest : public EngineTest {
protected:
    // The base set-up has to run first because the statement below needs its database. Draining
    // then keeps notifications caused by opening out of the tests' counts.
    void SetUp() override {
        EngineTest::SetUp();
        db().selectBlocking(QStringLiteral("SELECT 1"));  // open before counting
        drainEvents();
    }
    // Each write drains the event loop, so a test can check the log directly afterwards. Both
    // writers share one counter, which keeps their ids from repeating within a test.
    void writeClient() {
        db().executeBlocking(QStringLiteral("INSERT INTO clients (id, user_id, name) VALUES (?, 'u', 'n')"),
                             {QStringLiteral("c%1").arg(++written_)});
        drainEvents();
    }
    void writeTodo() {
        db().executeBlocking(QStringLiteral("INSERT INTO todos (id, user_id, task, notes, due_date, search_task) "
                                            "VALUES (?, 'u', 't', '', '2026-01-01', 't')"),
                             {QStringLiteral("t%1").arg(++written_)});
        drainEvents();
    }
    static QSet<QString> set(std::initializer_list<const char*> names) {
        QSet<QString> out;
        for (const char* n : names) out.insert(QString::fromLatin1(n));
        return out;
    }
    int written_ = 0;
};

TEST_F(NotificationHoldTest, HeldWritesGoOutTogetherOnceTheIntervalHasPassed) {
    UpdateLog log(db());
    TableNotificationHold hold(db(), set({"clients"}), 5000ms, timers_);
    // The writes fall at 0, 1000, 2000 and 3000 ms. Later writes do not restart the interval, so
    // the single batch is due at 5000 ms and not at 8000.
    for (int page = 0; page < 4; ++page) {
        writeClient();
        timers_.advance(1000);
    }
    EXPECT_EQ(log.count(), 0) << "four pages in four seconds: nothing yet";
    timers_.advance(1000);
    ASSERT_EQ(log.count(), 1);
    EXPECT_EQ(log.batches[0], set({"clients"}));
    timers_.advance(20000);
    EXPECT_EQ(log.count(), 1) << "no write since: nothing more";
    writeClient();
    timers_.advance(5000);
    EXPECT_EQ(log.count(), 2);
}

TEST_F(NotificationHoldTest, OtherTablesPassAtOnceAndTheEndSendsWhatIsHeld) {
    struct Case {
        const char* name;
        bool writeHeld;
        std::vector<QSet<QString>> atTheEnd;  // the batches once the hold has ended
    };
    for (const Case& c : {Case{"a held write waits for the end", true, {set({"todos"}), set({"clients"})}},
                          Case{"nothing held: the end sends nothing", false, {set({"todos"})}}}) {
        SCOPED_TRACE(c.name);
        UpdateLog log(db());
        {
            // The inner scope ends the hold while the log, declared outside it, is still
            // listening.
            TableNotificationHold hold(db(), set({"clients"}), 5000ms, timers_);
            // The client row is written first, yet its batch comes second in the expected list,
            // because it is kept until the hold ends.
            if (c.writeHeld) writeClient();
            writeTodo();
            ASSERT_EQ(log.count(), 1);
            EXPECT_EQ(log.batches[0], set({"todos"}));
        }
        drainEvents();
        EXPECT_EQ(log.batches, c.atTheEnd);
        timers_.advance(10000);
        EXPECT_EQ(log.batches, c.atTheEnd) << "the ended hold's timer is gone";
        writeClient();
        EXPECT_EQ(log.count(), int(c.atTheEnd.size()) + 1) << "after the hold: at once again";
    }
}

TEST_F(NotificationHoldTest, AHoldThatOutlivesItsDatabaseEndsQuietly) {
    // A unique_ptr lets the test end the hold after its database. A write is still held at that
    // moment, so both the hold's end and the later timer step have something they could wrongly
    // try to send.
    auto hold = std::make_unique<TableNotificationHold>(db(), set({"clients"}), 5000ms, timers_);
    writeClient();
    db_.reset();
    drainEvents();
    hold.reset();
    timers_.advance(10000);
    reopen();
    UpdateLog log(db());
    writeClient();
    EXPECT_EQ(log.count(), 1) << "a new database at the same address is not held";
}

}  // namespace
}  // namespace qw::test
