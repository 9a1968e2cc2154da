// The realtime feed: row writes with their protections, deletions, notices,
// schema drift, reconnect back-off, watchdog and the live channel.
#include "pull_fixture.h"
#include "support/wait_until.h"
#include "sync/realtime_feed.h"

#include <QElapsedTimer>

namespace qw::pulltest {
namespace {

using test::waitUntil;

// Drives a realtime feed over device B's local database, mostly by handing it rows, events and
// channel states directly, so that no network timing is involved. Row tests put a local row in
// place, pass in a remote one and read back which of the two survived. Channel tests report states
// through `onRealtimeStatus`, fire retries by hand from `timers` and move the test clock for
// time-based rules. The feed's callbacks end in counters and lists here, which the tests read to
// see whether a catch-up, probe or notice was asked for. The last two tests go through the server
// instead: one over a joined channel, one by pulling with no channel open.
class RealtimeFeedTest : public PullFixture {
protected:
    // The base set-up comes first because the feed is given raw pointers to the fixture's database
    // and client. With the manual timer source a retry waits until a test fires it, so back-off
    // delays cost no real time.
    void SetUp() override {
        PullFixture::SetUp();
        feed.setDatabase(dbB.get());
        feed.setBackend(client.get());
        feed.setTimerSource(&timers);
        feed.setOnline([this] { return online; });
        feed.setCatchUpSync([this] { ++catchUps; });
        feed.setNotifyLowStock([this](QString name, qint64 q) { lowStock.push_back({name, q}); });
        feed.setNotifyFormSubmission([this](QString name) { submissions << name; });
        feed.schemaDrift().setUpdateProbe([this] { ++probes; });
    }
    // The feed is stopped before the base class takes down the database and client it points to.
    // The test clock is static, so a time left set here would carry over into later tests.
    void TearDown() override {
        feed.stop();
        Clock::setNowForTesting(std::nullopt);
        PullFixture::TearDown();
    }
    // Builds a payload owned by the signed-in user. `values` is merged last, so a key given there
    // replaces the default of the same name.
    Json row(const char* id, Json values) {
        Json r = Json{{"id", id}, {"user_id", userId.toStdString()}};
        r.update(values);
        return r;
    }
    // Puts a row straight into the local table, past the feed. `synced` 0 stands for an edit not
    // yet sent, and a `deletedAt` makes the row a tombstone.
    void localClient(const char* id, const char* name, int synced, const char* updatedAt,
                     std::optional<QString> deletedAt = std::nullopt) {
        dbB->executeBlocking("INSERT INTO clients (id, user_id, name, is_synced, updated_at, deleted_at) VALUES "
                             "(?, ?, ?, ?, ?, ?)",
                             {QString(id), userId, QString(name), synced, QString(updatedAt), deletedAt});
    }

    RealtimeFeed feed;
    ManualTimerSource timers;
    // Read through the callback at the moment the feed asks, so a test can go offline midway
    // without registering anything again.
    bool online = true;
    int catchUps = 0;
    int probes = 0;
    std::vector<std::pair<QString, qint64>> lowStock;
    QStringList submissions;
};

// A remote row replaces the local one when that is synced, not deleted and strictly older. The
// first two cases carry a remote time months newer, so it is the local state alone that holds them
// back.
TEST_F(RealtimeFeedTest, RemoteRowsRespectLocalWorkAndCompareTimesAsInstants) {
    struct Case {
        const char* name;
        int synced;
        const char* localAt;
        std::optional<QString> deletedAt;
        const char* remoteAt;
        bool replaced;
    };
    // The offsets matter: 12:00+02:00 is 10:00Z, equal to the local time, so the local row stays
    // although the text differs and sorts later. 11:30+01:00 is 10:30Z, half an hour newer, so it
    // replaces.
    const std::vector<Case> cases = {
        {"unsynced local edit kept", 0, "2024-01-01T00:00:00.000Z", std::nullopt, "2024-06-01T00:00:00+00:00", false},
        {"tombstone kept", 1, "2024-01-01T00:00:00.000Z", QString("2024-02-01"), "2024-06-01T00:00:00+00:00", false},
        {"same moment other text form", 1, "2024-01-01T10:00:00.000Z", std::nullopt, "2024-01-01T12:00:00+02:00",
         false},
        {"older remote ignored", 1, "2024-01-01T10:00:00.000Z", std::nullopt, "2024-01-01T09:59:59+00:00", false},
        {"one second newer replaces", 1, "2024-01-01T10:00:00.000Z", std::nullopt, "2024-01-01T10:00:01.000000+00:00",
         true},
        {"newer across offsets replaces", 1, "2024-01-01T10:00:00.000Z", std::nullopt, "2024-01-01T11:30:00+01:00",
         true},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A fresh id per case, since rows of earlier cases stay in the table.
        const std::string id = "c" + std::to_string(n++);
        localClient(id.c_str(), "local", c.synced, c.localAt, c.deletedAt);
        await(feed.upsertRemoteRow("clients", row(id.c_str(), Json{{"name", "remote"}, {"updated_at", c.remoteAt}}),
                                   false, QString("UPDATE")));
        EXPECT_EQ(cell(*dbB, "clients", QString::fromStdString(id), "name").toText(), c.replaced ? "remote" : "local")
            << c.name;
    }
}

// The protections hold at the write itself: a local change made while the remote row waited (for
// the queue's answer, say) is not overwritten by it.
TEST_F(RealtimeFeedTest, ALocalChangeMadeWhileTheRowWaitedIsKept) {
    // Each row starts synced and one second older than the remote one, so a check made on arrival
    // would let the remote row through. What decides the result is the state after `meanwhile` has
    // run.
    struct Case {
        const char* name;
        const char* meanwhile;  // SQL run just before the write; none: nothing happens
        const char* shown;
    };
    // The deletion leaves `is_synced` at 1 and `updated_at` at 10:00:00, so neither the unsent
    // flag nor the time comparison would stop the remote row of 10:00:01; the tombstone has to.
    // The last case shows that the hook by itself does not block a write.
    const Case cases[] = {
        {"edited here", "UPDATE clients SET name = 'edited', is_synced = 0, updated_at = '2024-01-01T10:00:05.000Z'",
         "edited"},
        {"deleted here", "UPDATE clients SET name = 'deleted', deleted_at = '2024-01-01T10:00:05.000Z'", "deleted"},
        {"nothing", nullptr, "remote"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("w%1").arg(n++);
        localClient(id.toUtf8().constData(), "local", 1, "2024-01-01T10:00:00.000Z");
        // The hook runs inside the upsert below, ahead of its write. It captures this round's `c`
        // and `id` by reference, so it is set anew in each round.
        feed.setBeforeRowWriteForTesting([&] {
            if (c.meanwhile) dbB->executeBlocking(QString::fromUtf8(c.meanwhile) + " WHERE id = ?", {id});
        });
        await(feed.upsertRemoteRow(
            "clients",
            row(id.toUtf8().constData(), Json{{"name", "remote"}, {"updated_at", "2024-01-01T10:00:01+00:00"}}), false,
            QString("UPDATE")));
        EXPECT_EQ(cell(*dbB, "clients", id, "name").toText().toStdString(), c.shown);
    }
    // The hook still refers to loop variables that are gone by now, so it must not stay installed.
    feed.setBeforeRowWriteForTesting({});
}

// The search key is worked out from the name columns of the remote row, and a key sent along is
// ignored. Two spaces in "Ann  Lee" still give one underscore, and a vehicle's key joins make and
// model.
TEST_F(RealtimeFeedTest, ARemoteRowTakesTheSearchKeyOfTheNameItCarries) {
    const struct {
        const char* name;
        const char* table;
        Json remote;
        const char* key;
    } cases[] = {
        {"client sent with an old key", "clients", Json{{"name", "Ann  Lee"}, {"search_name", "old_key"}}, "ann_lee"},
        {"client sent without a key", "clients", Json{{"name", "Ann Lee"}}, "ann_lee"},
        {"property sent with an old key", "properties",
         Json{{"name", "Main Hall"}, {"address", "Elm 1"}, {"search_name", "old_key"}}, "main_hall"},
        {"vehicle sent without a key", "vehicles", Json{{"make", "VW"}, {"model", "Golf GTI"}}, "vw_golf_gti"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString table = QString::fromLatin1(c.table);
        // Two cases share the clients table and all of them use the id r1, so the earlier row has
        // to go first.
        dbB->executeBlocking("DELETE FROM " + table);
        // Picks two text columns for each table, so that one INSERT with the values 'Old' and
        // 'Key' fits all three.
        const QString nameColumns = table == "vehicles"     ? "make, model"
                                    : table == "properties" ? "name, address"
                                                            : "name, email";
        dbB->executeBlocking("INSERT INTO " + table + " (id, user_id, " + nameColumns +
                                 ", search_name, is_synced, updated_at) VALUES ('r1', ?, 'Old', 'Key', 'old_key', 1, "
                                 "'2024-01-01T00:00:00Z')",
                             {userId});
        Json remote = c.remote;
        // Newer than the local row's 2024 time; otherwise the remote row would be ignored and the
        // old key would remain for that reason.
        remote["updated_at"] = "2025-01-01T00:00:00Z";
        await(feed.upsertRemoteRow(table, row("r1", remote)));
        EXPECT_EQ(cell(*dbB, table, "r1", "search_name").toText(), QString::fromLatin1(c.key));
    }
    // The first pull maps remote rows the same way.
    EXPECT_EQ(
        InitialSync::mapClients(row("c1", Json{{"name", "Ann  Lee"}, {"search_name", "old_key"}})).searchName.toSql(),
        SqlValue(QStringLiteral("ann_lee")));
    EXPECT_EQ(InitialSync::mapProperties(row("p1", Json{{"name", "Main Hall"}, {"address", "x"}})).searchName.toSql(),
              SqlValue(QStringLiteral("main_hall")));
    EXPECT_EQ(InitialSync::mapVehicles(row("v1", Json{{"make", "VW"}, {"model", "Golf GTI"}, {"search_name", "x"}}))
                  .searchName.toSql(),
              SqlValue(QStringLiteral("vw_golf_gti")));
}

TEST_F(RealtimeFeedTest, WritesOnlyTheSignedInUsersRowsAndKeepsLocalOnlyColumns) {
    Lines lines;
    // `row` fills in the signed-in user as owner, so the foreign owner is set afterwards.
    Json theirs = row("x1", Json{{"name", "intruder"}});
    theirs["user_id"] = "someone-else";
    await(feed.upsertRemoteRow("clients", theirs));
    EXPECT_EQ(count(*dbB, "clients"), 0);
    EXPECT_EQ(lines.count("Realtime: refused clients/x1"), 1);

    // `local_pdf_path` is missing from the payload below, so its value shows whether the upsert
    // leaves unnamed columns alone.
    dbB->executeBlocking(
        "INSERT INTO invoices (id, user_id, invoice_no, invoice_date, due_date, local_pdf_path, "
        "is_synced, updated_at) VALUES ('i1', ?, 'A', '', '', '/tmp/i1.pdf', 1, '2024-01-01T00:00:00Z')",
        {userId});
    // The payload's own `is_synced` false is not taken over: a row that came from the server is
    // stored as synced. Its time is rewritten too, from the +00:00 form to UTC with milliseconds
    // and a Z.
    await(feed.upsertRemoteRow("invoices", row("i1", Json{{"invoice_no", "A"},
                                                          {"invoice_date", ""},
                                                          {"due_date", ""},
                                                          {"total", 7},
                                                          {"updated_at", "2024-02-01T00:00:00+00:00"},
                                                          {"is_synced", false}})));
    EXPECT_EQ(cell(*dbB, "invoices", "i1", "total"), SqlValue(7.0));
    EXPECT_EQ(cell(*dbB, "invoices", "i1", "local_pdf_path").toText(), "/tmp/i1.pdf");
    EXPECT_EQ(cell(*dbB, "invoices", "i1", "is_synced").toInteger(), 1);
    EXPECT_EQ(cell(*dbB, "invoices", "i1", "updated_at").toText(), "2024-02-01T00:00:00.000Z");

    // This payment names no job; its `job_id` then reads back as empty text.
    await(
        feed.upsertRemoteRow("job_payments", row("p1", Json{{"amount", 3}, {"currency", "EUR"}, {"method", "CASH"}})));
    EXPECT_EQ(cell(*dbB, "job_payments", "p1", "job_id").toText(), "");
    // Settings are refused on this path. They come in through `handleRealtimeEvent`, which keeps
    // them in `user_settings_cache`.
    await(feed.upsertRemoteRow("user_settings", row("s1", Json::object())));
    EXPECT_EQ(lines.count("Realtime upsert rejected invalid table: user_settings"), 1);
}

TEST_F(RealtimeFeedTest, UnknownColumnsAreDroppedAndProbeTheUpdateOncePerFiveMinutes) {
    // The clock is held still so that the five minutes between probes are measured from a known
    // moment.
    Clock::setNowForTesting(Instant::utc(2024, 1, 1, 12));
    // The extra keys in this payload neither stop the row from being written nor count as drift,
    // unlike `brand_new_column` in the next one.
    await(feed.upsertRemoteRow(
        "todos",
        row("t1",
            Json{
                {"task", "a"}, {"due_date", ""}, {"show_on_tv", true}, {"expected_updated_at", "x"}, {"Bad-Key", 1}})));
    EXPECT_EQ(cell(*dbB, "todos", "t1", "task").toText(), "a");
    EXPECT_FALSE(feed.schemaDrift().schemaDriftDetected());
    await(feed.upsertRemoteRow("todos", row("t2", Json{{"task", "b"}, {"due_date", ""}, {"brand_new_column", 1}})));
    EXPECT_EQ(cell(*dbB, "todos", "t2", "task").toText(), "b");
    EXPECT_TRUE(feed.schemaDrift().schemaDriftDetected());
    EXPECT_EQ(probes, 1);
    // At 12:01 the unknown column turns up in another table and still starts no probe, so the
    // waiting time is shared between tables.
    Clock::advanceForTesting(std::chrono::minutes(1));
    await(feed.upsertRemoteRow("clients", row("c9", Json{{"name", "c"}, {"brand_new_column", 1}})));
    EXPECT_EQ(probes, 1);
    // Now 12:06, six minutes after the first probe, so the next unknown column may probe again.
    Clock::advanceForTesting(std::chrono::minutes(5));
    await(feed.upsertRemoteRow("clients", row("c10", Json{{"name", "c"}, {"brand_new_column", 1}})));
    EXPECT_EQ(probes, 2);
}

// A low-stock notice marks the crossing of the critical quantity, not the state of being low. It
// therefore depends on the quantity held locally before the event is written.
TEST_F(RealtimeFeedTest, LowStockAndFormSubmissionNotices) {
    struct Case {
        qint64 before;
        qint64 after;
        bool notice;
    };
    // With a critical quantity of 5, reaching 5 already counts as low: 6 to 5 and 9 to 2 cross the
    // line. 5 to 4 starts out low and 5 to 6 rises, so both stay silent.
    const std::vector<Case> cases = {{6, 5, true}, {5, 4, false}, {9, 2, true}, {5, 6, false}};
    int n = 0;
    for (const Case& c : cases) {
        const QString id = "inv" + QString::number(n++);
        dbB->executeBlocking("INSERT INTO inventory (id, user_id, name, quantity, critical_quantity, is_synced, "
                             "updated_at) VALUES (?, ?, 'Blank key', ?, 5, 1, '2024-01-01T00:00:00Z')",
                             {id, userId, c.before});
        lowStock.clear();
        RealtimeRowChange change;
        change.eventType = "UPDATE";
        change.table = "inventory";
        change.newRecord = row(id.toUtf8().constData(), Json{{"name", "Blank key"},
                                                             {"quantity", c.after},
                                                             {"critical_quantity", 5},
                                                             {"updated_at", "2024-03-01T00:00:00Z"}});
        await(feed.handleRealtimeEvent("inventory", change));
        EXPECT_EQ(cell(*dbB, "inventory", id, "quantity").toInteger(), c.after);
        EXPECT_EQ(lowStock.size(), c.notice ? 1u : 0u) << c.before << "->" << c.after;
    }
    lowStock.clear();
    // A quantity of 1 is well under 5, but with no earlier local row there is no crossing to
    // report. `table` is left unset here; the table name passed to the handler is enough.
    RealtimeRowChange fresh;
    fresh.eventType = "INSERT";
    fresh.newRecord = row("new-item", Json{{"name", "n"}, {"quantity", 1}, {"critical_quantity", 5}});
    await(feed.handleRealtimeEvent("inventory", fresh));
    EXPECT_TRUE(lowStock.empty()) << "no previous local quantity";

    dbB->executeBlocking("INSERT INTO form_links (id, user_id, code, expires_at) VALUES ('l1', ?, 'c', '')", {userId});
    RealtimeRowChange sub;
    sub.eventType = "INSERT";
    sub.newRecord = row("s1", Json{{"form_link_id", "l1"}, {"client_name", "Ann"}});
    await(feed.handleRealtimeEvent("form_submissions", sub));
    EXPECT_EQ(submissions, QStringList{"Ann"});
}

// A server deletion removes even a row with an unsent local edit, the reverse of what an update
// does. An owner named in the old record must be the signed-in user, while an old record with just
// an id is accepted.
TEST_F(RealtimeFeedTest, DeletesWinOverLocalStateButOnlyForTheSignedInUser) {
    localClient("d1", "unsynced", 0, "2024-01-01T00:00:00Z");
    Lines lines;
    RealtimeRowChange del;
    del.eventType = "DELETE";
    del.oldRecord = Json{{"id", "d1"}};
    await(feed.handleRealtimeEvent("clients", del));
    EXPECT_EQ(count(*dbB, "clients"), 0);
    EXPECT_EQ(lines.count("Realtime: deleted clients/d1 locally"), 1);

    localClient("d2", "mine", 1, "2024-01-01T00:00:00Z");
    // Same event, now naming another owner: d2 has to stay.
    del.oldRecord = Json{{"id", "d2"}, {"user_id", "someone-else"}};
    await(feed.handleRealtimeEvent("clients", del));
    EXPECT_EQ(count(*dbB, "clients"), 1);

    // Without an id there is no row to look for, so the event is logged and nothing is deleted.
    del.oldRecord = Json::object();
    await(feed.handleRealtimeEvent("clients", del));
    EXPECT_EQ(lines.count("Realtime: DELETE on clients but no id in payload"), 1);

    // The cached settings outlive a DELETE event for them, and the update below then works on this
    // same row.
    dbB->executeBlocking("INSERT INTO user_settings_cache (id, user_id, currency) VALUES ('u', ?, 'GBP')", {userId});
    RealtimeRowChange settingsGone;
    settingsGone.eventType = "DELETE";
    settingsGone.oldRecord = Json{{"user_id", userId.toStdString()}};
    await(feed.handleRealtimeEvent("user_settings", settingsGone));
    EXPECT_EQ(count(*dbB, "user_settings_cache"), 1);

    // The payload has no `currency`. The update keeps the cached row's id but turns its GBP into
    // the default USD, and the tax rates are stored as JSON text.
    RealtimeRowChange settings;
    settings.eventType = "UPDATE";
    settings.newRecord =
        Json{{"user_id", userId.toStdString()}, {"currency_symbol", "£"}, {"tax_rates", Json::array({20})}};
    await(feed.handleRealtimeEvent("user_settings", settings));
    const SqlResult s = rows(*dbB, "SELECT id, currency, currency_symbol, tax_rates FROM user_settings_cache");
    ASSERT_EQ(s.rowCount(), 1);
    EXPECT_EQ(s.at(0, 0).toText(), "u");
    EXPECT_EQ(s.at(0, 1).toText(), "USD");
    EXPECT_EQ(s.at(0, 2).toText(), "£");
    EXPECT_EQ(s.at(0, 3).toText(), "[20]");
}

// Every failure drops the channel and plans one retry, with a delay that grows until it stays at
// 120 s. A successful subscription afterwards resets the count and asks for a single catch-up,
// however many attempts failed before it.
TEST_F(RealtimeFeedTest, ReconnectBackOffThenOneCatchUpSync) {
    Lines lines;
    feed.subscribeRealtime();
    ASSERT_NE(feed.realtimeChannel(), nullptr);
    EXPECT_EQ(feed.realtimeChannel()->name(), "quillworth_sync_" + userId);
    const int expected[] = {5, 15, 30, 60, 120, 120};
    for (int i = 0; i < 6; ++i) {
        // Held on to so that the same pointer can be reported again once the feed has let go of
        // that channel.
        RealtimeChannel* ch = feed.realtimeChannel();
        ASSERT_NE(ch, nullptr) << i;
        // Errors and timeouts alternate, since both must advance the same back-off.
        feed.onRealtimeStatus(ch, i % 2 ? RealtimeStatus::timedOut : RealtimeStatus::channelError);
        EXPECT_EQ(feed.realtimeChannel(), nullptr);
        EXPECT_TRUE(feed.realtimeRetryPending());
        const auto delays = timers.pendingDelays();
        ASSERT_FALSE(delays.empty());
        EXPECT_EQ(delays.back(), std::chrono::seconds(expected[i])) << i;
        EXPECT_EQ(lines.count(QString(", retry #%1 in %2s").arg(i + 1).arg(expected[i])), 1) << i;
        feed.onRealtimeStatus(ch, RealtimeStatus::subscribed);  // a stale callback changes nothing
        EXPECT_EQ(catchUps, 0);
        // Firing the retry opens the next channel, which the following round then fails in turn.
        EXPECT_EQ(timers.fire(delays.back()), 1) << i;
    }
    ASSERT_NE(feed.realtimeChannel(), nullptr);
    // Seven attempts, none answered yet: never called subscribed.
    EXPECT_EQ(lines.count("Realtime subscribing on quillworth_sync_"), 7);
    EXPECT_EQ(lines.count("Realtime subscribed on"), 0);
    // Seven openings are the first subscription plus six retries. This is the first answer from
    // the current channel, so the catch-up for the time without a feed is due now.
    feed.onRealtimeStatus(feed.realtimeChannel(), RealtimeStatus::subscribed);
    EXPECT_EQ(lines.count("Realtime subscribed on quillworth_sync_" + userId), 1);
    EXPECT_EQ(catchUps, 1);
    EXPECT_EQ(feed.realtimeRetryCount(), 0);
    EXPECT_TRUE(feed.realtimeReady());
    // Reporting the same state again must not start a second pull.
    feed.onRealtimeStatus(feed.realtimeChannel(), RealtimeStatus::subscribed);
    EXPECT_EQ(catchUps, 1);

    // Offline when the timer fires: no new channel.
    feed.onRealtimeStatus(feed.realtimeChannel(), RealtimeStatus::channelError);
    // Connectivity is asked for when the timer fires, not when the retry is planned, so going
    // offline in between is noticed.
    online = false;
    ASSERT_EQ(timers.pendingDelays().size(), 1u);
    timers.fire(timers.pendingDelays().back());
    EXPECT_EQ(feed.realtimeChannel(), nullptr);
}

// A closed channel stays in place without being joined, and no error arrives that would plan a
// retry. The watchdog covers that state, but gives the channel 15 s before replacing it.
TEST_F(RealtimeFeedTest, WatchdogWaitsOutTheGraceThenReplacesAnUnjoinedChannel) {
    Clock::setNowForTesting(Instant::utc(2024, 1, 1, 12));
    feed.subscribeRealtime();
    feed.onRealtimeStatus(feed.realtimeChannel(), RealtimeStatus::subscribed);
    feed.onRealtimeStatus(feed.realtimeChannel(), RealtimeStatus::closed);
    ASSERT_FALSE(feed.realtimeJoined());
    RealtimeChannel* first = feed.realtimeChannel();
    ASSERT_NE(first, nullptr);

    Clock::advanceForTesting(std::chrono::seconds(10));
    feed.realtimeWatchdogTick();
    EXPECT_EQ(feed.realtimeChannel(), first) << "inside the 15 s grace";
    // 20 s have now passed in all, beyond the grace, so this tick replaces the channel.
    Clock::advanceForTesting(std::chrono::seconds(10));
    Lines lines;
    feed.realtimeWatchdogTick();
    EXPECT_EQ(lines.count("Realtime bekçi: kanal ölü (channel=true, joined=false"), 1);
    EXPECT_TRUE(feed.reconnectPending());
    ASSERT_NE(feed.realtimeChannel(), nullptr);
    // The very first subscription asked for no catch-up, as nothing had been missed. This one
    // follows a replacement, so the count goes from 0 to 1 and the pending mark is cleared.
    feed.onRealtimeStatus(feed.realtimeChannel(), RealtimeStatus::subscribed);
    EXPECT_EQ(catchUps, 1);
    EXPECT_FALSE(feed.reconnectPending());

    // Resume renewal: closed and opened once; nothing while a retry waits.
    RealtimeChannel* before = feed.realtimeChannel();
    feed.refreshRealtimeOnResume();
    EXPECT_NE(feed.realtimeChannel(), nullptr);
    EXPECT_EQ(lines.count("dönüşte realtime kanalı tazeleniyor"), 1);
    feed.onRealtimeStatus(before, RealtimeStatus::channelError);  // stale: ignored
    EXPECT_FALSE(feed.realtimeRetryPending());
    // The same error on the current channel does plan a retry. The resume call after it then
    // leaves the channel to that retry, so the log line is not written a second time.
    feed.onRealtimeStatus(feed.realtimeChannel(), RealtimeStatus::channelError);
    feed.refreshRealtimeOnResume();
    EXPECT_EQ(lines.count("dönüşte realtime kanalı tazeleniyor"), 1);
}

// Device A is played by plain REST calls that never touch device B's database, so whatever appears
// there was brought by the feed.
TEST_F(RealtimeFeedTest, ChangeOnDeviceAReachesDeviceBThroughTheLiveChannel) {
    feed.subscribeRealtime();
    // The writes wait for the join, because a change made before it might not be sent to this
    // channel.
    ASSERT_TRUE(waitUntil([&] { return feed.realtimeJoined(); }));
    // Device A's write reaches the backend through REST, as a push would send it.
    const Json body = Json{{"id", "live-1"}, {"user_id", userId.toStdString()}, {"name", "From A"}};
    await(client->from("clients").insert(body).execute());
    ASSERT_TRUE(waitUntil([&] { return cell(*dbB, "clients", "live-1", "name").toText() == "From A"; }));
    // Stored as synced, so device B does not take the row for an edit of its own.
    EXPECT_EQ(cell(*dbB, "clients", "live-1", "is_synced").toInteger(), 1);

    await(client->from("clients").update(Json{{"name", "Renamed on A"}}).eq("id", "live-1").execute());
    ASSERT_TRUE(waitUntil([&] { return cell(*dbB, "clients", "live-1", "name").toText() == "Renamed on A"; }));
    await(client->from("clients").remove().eq("id", "live-1").execute());
    ASSERT_TRUE(waitUntil([&] { return count(*dbB, "clients") == 0; }));
}

TEST_F(RealtimeFeedTest, WithRealtimeDownThePeriodicPullBringsTheChange) {
    // No channel at all: the next pull carries device A's edit to device B.
    const auto s = seed("clients", {Json{{"name", "v1"}}});
    // This first pull gives device B the row as v1, so the second one has to replace a row already
    // held rather than add a new one.
    await(syncB->pullTable("clients", userId));
    serverUpdate("clients", idOf(s[0]), Json{{"name", "v2 from A"}});
    await(syncB->pullAll());
    EXPECT_EQ(cell(*dbB, "clients", idOf(s[0]), "name").toText(), "v2 from A");
}

}  // namespace
}  // namespace qw::pulltest
