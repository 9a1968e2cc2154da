// The repairs of a stuck record against a real database and the stand-in
// backend: what each does to the local row, the change queue and the upload
// queue, and what it must leave alone when it cannot finish.
#include "sync_fixture.h"

#include "sync/stuck_records.h"

#include <QFile>

namespace qw::synctest {
namespace {

// Each test puts rows into the queues directly with a chosen failure count, runs one repair
// through the engine and then reads the tables back. Rows written this way go past the engine, so
// its cached counts do not know of them until a refresh.
class StuckRepairTest : public SyncFixture {
public:
    // The base fixture must be set up first, because the engine is started on top of what it
    // creates.
    void SetUp() override {
        SyncFixture::SetUp();
        initEngine();
    }
    // Makes a real file in the test's directory, for repairs that delete or upload it. The file is
    // closed when `f` goes out of scope, so its bytes are on disk before the path is used.
    QString writeFile(const QString& name, const QByteArray& bytes = "DATA") {
        const QString path = dir.path() + "/" + name;
        QFile f(path);
        // EXPECT and not ASSERT, since a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Zero retries give a `pending` row, any other number a `failed` one, so 2 is failed but not
    // yet stuck. The remote path is user id, parent id and file name joined by slashes; the retry
    // test later looks for the uploaded object under exactly that path.
    qint64 upload(const QString& local, const QString& table, const QString& parentId, const QString& column,
                  int retries) {
        return db->insertBlocking(
            "INSERT INTO file_upload_queue (user_id, bucket_name, file_path_local, file_path_remote, content_type, "
            "parent_table, parent_id, parent_column, status, retry_count, created_at) VALUES "
            "(?, 'job-files', ?, ?, 'image/jpeg', ?, ?, ?, ?, ?, ?)",
            {userId, local, userId + "/" + parentId + "/" + QFileInfo(local).fileName(), table, parentId, column,
             retries ? "failed" : "pending", retries, nowUtcIso()});
    }
    // Sorted by id, so rows come back in the order the test inserted them and can be checked by
    // index.
    std::vector<FileUploadQueueTableData> uploads() {
        return FileUploadQueueTable::mapAll(query("SELECT * FROM file_upload_queue ORDER BY id"));
    }
    // Filters by record id without looking at the table, so ids must differ between tables within
    // a test that uses this.
    QStringList opsOf(const QString& recordId) {
        QStringList out;
        for (const auto& r : queue())
            if (r.recordId == recordId) out << r.operation;
        return out;
    }
    // Reads the row whether or not it carries a `deleted_at`, so an empty result means the row is
    // really gone and not just marked as deleted. Inside this class the name hides the fixture's
    // own `client` member.
    SqlResult client(const QString& id) { return query("SELECT * FROM clients WHERE id = ?", {id}); }
    // The job starts as synced, so a repair that changes it is seen by the flag falling to 0.
    // `updatedAt` is the value a queued change later carries as `expected_updated_at`.
    void insertJob(const QString& id, const QString& images, const QString& updatedAt) {
        exec("INSERT INTO jobs (id, user_id, title, scheduled_date, images, updated_at, is_synced) VALUES "
             "(?, ?, 't', '2026-01-01', ?, ?, 1)",
             {id, userId, images, updatedAt});
    }
};

// Discarding covers the whole record, not just its stuck parts: the UPDATE that never failed and
// the upload with 0 retries go too, since their row no longer exists. `c2` has the same kinds of
// rows in the same tables and shows that the deletes are limited to one id.
TEST_F(StuckRepairTest, DiscardLocalRecordRemovesTheRowItsQueuedChangesAndAllItsUploads) {
    insertLocalClient("c1", "Local only");
    insertLocalClient("c2", "Neighbour");
    rawQueueRow("INSERT", "clients", "c1", Json{{"name", "Local only"}}, 10);
    rawQueueRow("UPDATE", "clients", "c1", Json{{"name", "x"}});
    rawQueueRow("UPDATE", "clients", "c2", Json{{"name", "y"}});
    upload("/tmp/a.jpg", "clients", "c1", "photo", 0);
    upload("/tmp/b.jpg", "clients", "c1", "photo", 10);
    upload("/tmp/c.jpg", "clients", "c2", "photo", 0);
    // The rows were inserted behind the engine's back, so the count has to be refreshed before it
    // can be read. It is 1 although `c1` has both a stuck operation and a stuck upload. There is
    // no such call after the discard, which proves that the repair refreshes the counts itself.
    await(engine().refreshCounts());
    EXPECT_EQ(engine().failedCount(), 1);

    await(engine().discardLocalRecord("clients", "c1"));

    EXPECT_TRUE(client("c1").isEmpty());
    EXPECT_FALSE(client("c2").isEmpty());
    EXPECT_TRUE(opsOf("c1").isEmpty());
    EXPECT_EQ(opsOf("c2"), QStringList{"UPDATE"});
    ASSERT_EQ(uploads().size(), 1u);
    EXPECT_EQ(uploads()[0].parentId, "c2");
    EXPECT_EQ(engine().failedCount(), 0) << "counts are refreshed";
    EXPECT_TRUE(await(db->dao<SyncDao>().stuckRecords(userId)).empty());
}

// A table that is not synced must not be touched, even if a queue row names it. The two repairs
// without a result just return, but `revertToServer` must give a reason, because `nullopt` from it
// means the revert succeeded.
TEST_F(StuckRepairTest, RepairsOfAnUnsyncedTableDoNothing) {
    rawQueueRow("INSERT", "user_settings_cache", "u1", Json::object(), 10);
    await(engine().discardLocalRecord("user_settings_cache", "u1"));
    await(engine().cancelLocalDelete("user_settings_cache", "u1"));
    EXPECT_EQ(opsOf("u1"), QStringList{"INSERT"});
    EXPECT_TRUE(await(engine().revertToServer("user_settings_cache", "u1")).has_value()) << "not reported as done";
}

// A local delete only sets `deleted_at` and queues a DELETE, so it can be undone without the
// server. The queued UPDATE is a separate edit of the user and has to survive; dropping all
// operations of the record would lose it.
TEST_F(StuckRepairTest, CancelDeleteRestoresTheRowAndKeepsItsOtherQueuedChanges) {
    insertLocalClient("c1", "Back again");
    exec("UPDATE clients SET deleted_at = ?, is_synced = 0 WHERE id = 'c1'", {nowUtcIso()});
    rawQueueRow("UPDATE", "clients", "c1", Json{{"name", "Back again"}});
    rawQueueRow("DELETE", "clients", "c1", Json::object(), 10);

    await(engine().cancelLocalDelete("clients", "c1"));

    const SqlResult row = client("c1");
    ASSERT_FALSE(row.isEmpty());
    EXPECT_TRUE(row.value(0, u"deleted_at").isNull());
    EXPECT_EQ(row.value(0, u"is_synced").toInteger(), 1);
    EXPECT_EQ(opsOf("c1"), QStringList{"UPDATE"});
}

// The server row is taken first and the queued UPDATE dropped afterwards, so a failure in between
// cannot lose the edit. The operation name is matched whole: `UPDATE_HISTORY` begins with the same
// word but stays in the queue.
TEST_F(StuckRepairTest, RevertTakesTheServerRowThenDropsOnlyTheQueuedUpdates) {
    serverInsert("clients", Json{{"id", "c1"}, {"user_id", userId.toStdString()}, {"name", "Server name"}});
    insertLocalClient("c1", "Local edit");
    rawQueueRow("UPDATE", "clients", "c1", Json{{"name", "Local edit"}}, 10);
    rawQueueRow("UPDATE_HISTORY", "clients", "c1", Json::object());

    const std::optional<QString> failure = await(engine().revertToServer("clients", "c1"));

    EXPECT_FALSE(failure.has_value()) << failure.value_or("").toStdString();
    const SqlResult row = client("c1");
    ASSERT_FALSE(row.isEmpty());
    EXPECT_EQ(row.value(0, u"name").toText(), "Server name");
    EXPECT_EQ(row.value(0, u"is_synced").toInteger(), 1);
    EXPECT_EQ(opsOf("c1"), QStringList{"UPDATE_HISTORY"});
}

// No row is put on the server here. A pull that answers with nothing counts as success, so the
// local row is removed together with its queued UPDATE, and the result is `nullopt`. This must
// stay distinct from a pull that failed, which may remove nothing.
TEST_F(StuckRepairTest, RevertWhenTheServerHasNoRowRemovesTheLocalOne) {
    insertLocalClient("c1", "Gone on the server");
    rawQueueRow("UPDATE", "clients", "c1", Json{{"name", "x"}}, 10);
    EXPECT_FALSE(await(engine().revertToServer("clients", "c1")).has_value());
    EXPECT_TRUE(client("c1").isEmpty());
    EXPECT_TRUE(opsOf("c1").isEmpty());
}

// The server does have the row, so the connection state is the only thing that can stop the
// revert.
TEST_F(StuckRepairTest, RevertOfflineLeavesTheRowAndTheQueueAsTheyAre) {
    serverInsert("clients", Json{{"id", "c1"}, {"user_id", userId.toStdString()}, {"name", "Server name"}});
    insertLocalClient("c1", "Local edit");
    rawQueueRow("UPDATE", "clients", "c1", Json{{"name", "Local edit"}}, 10);
    state = ConnectivityState::offline;

    EXPECT_EQ(await(engine().revertToServer("clients", "c1")), QStringLiteral("offline"));

    EXPECT_EQ(client("c1").value(0, u"name").toText(), "Local edit");
    EXPECT_EQ(opsOf("c1"), QStringList{"UPDATE"}) << "the only copy of the user's edit stays queued";
}

TEST_F(StuckRepairTest, RevertWithAFailedPullLeavesTheRowAndTheQueueAsTheyAre) {
    serverInsert("clients", Json{{"id", "c1"}, {"user_id", userId.toStdString()}, {"name", "Server name"}});
    insertLocalClient("c1", "Local edit");
    rawQueueRow("UPDATE", "clients", "c1", Json{{"name", "Local edit"}}, 10);
    // Only the next GET fails, so the second revert at the end of the test reaches the server
    // normally. The message `unavailable` must come through in the returned text, and the edit
    // must still be queued because the pull did not deliver a replacement.
    failNext("/rest/v1/clients", 503, "XX000", "unavailable", "GET");

    const std::optional<QString> failure = await(engine().revertToServer("clients", "c1"));

    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->contains("unavailable")) << failure->toStdString();
    EXPECT_EQ(client("c1").value(0, u"name").toText(), "Local edit");
    EXPECT_EQ(opsOf("c1"), QStringList{"UPDATE"});

    // Once the server answers again the same repair goes through.
    EXPECT_FALSE(await(engine().revertToServer("clients", "c1")).has_value());
    EXPECT_EQ(client("c1").value(0, u"name").toText(), "Server name");
    EXPECT_TRUE(opsOf("c1").isEmpty());
}

// Follows one repair through everything it touches. `a.jpg` has 10 failures and is removed from
// the list, the disk and the upload queue; `b.jpg` has 2 and is still being tried, so its file,
// its list entry and its upload row stay.
TEST_F(StuckRepairTest, DiscardStuckFilesDropsTheFileFromAListAndQueuesTheParentChange) {
    const QString a = writeFile("a.jpg");
    const QString b = writeFile("b.jpg");
    const QString images = QString::fromStdString(Json::array({a.toStdString(), b.toStdString()}).dump());
    insertJob("j1", images, "2026-01-01T09:00:00.000000Z");
    upload(a, "jobs", "j1", "images", 10);
    const qint64 waiting = upload(b, "jobs", "j1", "images", 2);
    state = ConnectivityState::offline;  // keeps the queued change in place to look at

    await(engine().discardStuckFiles("jobs", "j1"));

    // The flag must fall to 0 because the row now differs from the server until the queued UPDATE
    // is sent.
    const SqlResult job = query("SELECT images, is_synced FROM jobs WHERE id = 'j1'");
    EXPECT_EQ(Json::parse(job.value(0, u"images").toText().toStdString()), Json::array({b.toStdString()}));
    EXPECT_EQ(job.value(0, u"is_synced").toInteger(), 0);
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_TRUE(QFile::exists(b));
    ASSERT_EQ(uploads().size(), 1u);
    EXPECT_EQ(uploads()[0].id, waiting) << "only the stuck upload row goes";
    std::vector<SyncQueueTableData> ops = queue();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].operation, "UPDATE");
    const Json payload = payloadOf(ops[0]);
    // The column holds the list as text, but the payload must carry a JSON array; sent as text it
    // would reach the server as a string. `expected_updated_at` is the time the row had before the
    // repair, so the server copy can be compared with the one the change was based on.
    EXPECT_EQ(payload["images"], Json::array({b.toStdString()})) << "a list goes out as a list";
    EXPECT_EQ(payload["expected_updated_at"], "2026-01-01T09:00:00.000000Z");
    EXPECT_TRUE(payload.contains("updated_at"));
}

// Taking out the last path leaves nothing to store, and the two columns need different empties:
// the list in `images` becomes `[]`, the single path in `image_url` becomes NULL.
TEST_F(StuckRepairTest, DiscardStuckFilesEmptiesTheColumnWhenItWasTheOnlyFile) {
    const QString a = writeFile("only.jpg");
    insertJob("j1", QString::fromStdString(Json::array({a.toStdString()}).dump()), "2026-01-01T09:00:00.000000Z");
    // `updated_at` is left out on purpose, so the queued change of this row has no earlier time to
    // send along.
    exec("INSERT INTO vehicles (id, user_id, make, model, image_url, is_synced) VALUES ('v1', ?, 'VW', 'Golf', ?, 1)",
         {userId, a});
    upload(a, "jobs", "j1", "images", 10);
    upload(a, "vehicles", "v1", "image_url", 11);
    state = ConnectivityState::offline;

    await(engine().discardStuckFiles("jobs", "j1"));
    await(engine().discardStuckFiles("vehicles", "v1"));

    // The file list may not be NULL: it becomes an empty list, here and on the server.
    EXPECT_EQ(query("SELECT images FROM jobs WHERE id = 'j1'").at(0, 0).toText(), "[]");
    EXPECT_TRUE(query("SELECT image_url FROM vehicles WHERE id = 'v1'").at(0, 0).isNull());
    EXPECT_TRUE(uploads().empty());
    const std::vector<SyncQueueTableData> ops = queue();
    // The operations appear in the order of the two calls, the job first and the vehicle second.
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(payloadOf(ops[0])["images"], Json::array());
    EXPECT_TRUE(payloadOf(ops[1])["image_url"].is_null());
    EXPECT_FALSE(payloadOf(ops[1]).contains("expected_updated_at")) << "the row had no update time";
}

TEST_F(StuckRepairTest, DiscardStuckFilesWakesThePushSoTheServerLosesTheReferenceToo) {
    const QString a = writeFile("a.jpg");
    const std::string list = Json::array({a.toStdString(), "https://cdn/keep.jpg"}).dump();
    serverInsert("jobs", Json{{"id", "j1"},
                              {"user_id", userId.toStdString()},
                              {"title", "t"},
                              {"scheduled_date", "2026-01-01"},
                              {"images", Json::parse(list)}});
    // The local copy takes over the server's own update time. The queued change then names the
    // version the server really has, and the push is accepted as based on the current row.
    const Json server = *serverRow("jobs", "j1");
    insertJob("j1", QString::fromStdString(list), QString::fromStdString(server["updated_at"].get<std::string>()));
    upload(a, "jobs", "j1", "images", 10);

    await(engine().discardStuckFiles("jobs", "j1"));

    // The repair returns before its change has been sent, so the test waits until the queue is
    // empty and the engine is idle before it reads the server.
    ASSERT_TRUE(waitUntil([this] { return queue().empty() && !engine().busy(); }, 10000));
    EXPECT_EQ((*serverRow("jobs", "j1"))["images"], Json::array({"https://cdn/keep.jpg"}));
}

// The column name comes from the upload row, and an identifier cannot be bound as a parameter in
// SQL, so names that do not fit are refused before the parent is touched. `Images` is a useful
// case: SQLite ignores case in column names, so an update with it would work and show up in the
// job.
TEST_F(StuckRepairTest, DiscardStuckFilesLeavesAParentWithAnUnsafeColumnNameAlone) {
    const QString a = writeFile("a.jpg");
    insertJob("j1", QString::fromStdString(Json::array({a.toStdString()}).dump()), "2026-01-01T09:00:00.000000Z");
    upload(a, "jobs", "j1", "Images", 10);
    upload(a, "jobs", "j1", "images; DROP TABLE jobs", 10);

    await(engine().discardStuckFiles("jobs", "j1"));

    EXPECT_EQ(Json::parse(query("SELECT images FROM jobs WHERE id = 'j1'").at(0, 0).toText().toStdString()),
              Json::array({a.toStdString()}));
    EXPECT_TRUE(queue().empty());
    EXPECT_TRUE(uploads().empty()) << "the stuck rows go all the same";
}

// The connection is checked before anything is reset; otherwise the count would already be 0 and
// the record would vanish from the stuck list without having been tried. A FILE entry passed to
// `retryStuckRecord` gives the same answer as the direct call.
TEST_F(StuckRepairTest, RetryStuckFilesOfflineChangesNothing) {
    const QString a = writeFile("a.jpg");
    upload(a, "jobs", "j1", "images", 10);
    state = ConnectivityState::offline;
    EXPECT_EQ(await(engine().retryStuckFiles("jobs", "j1")), QStringLiteral("offline"));
    EXPECT_EQ(await(engine().retryStuckRecord(TakiliKayit{"jobs", "j1", "FILE", std::nullopt, 1, false})),
              QStringLiteral("offline"));
    ASSERT_EQ(uploads().size(), 1u);
    EXPECT_EQ(uploads()[0].retryCount, 10);
    EXPECT_EQ(uploads()[0].status, "failed");
}

TEST_F(StuckRepairTest, RetryStuckFilesUploadsOrMarksTheFilesStuckAgain) {
    const QString a = writeFile("a.jpg", "JPEG");
    insertJob("j1", QString::fromStdString(Json::array({a.toStdString()}).dump()), "2026-01-01T09:00:00.000000Z");
    upload(a, "jobs", "j1", "images", 10);

    // Only the next storage request fails. The one failed attempt puts the row straight back at 10
    // instead of starting a new round of ten, so it is listed again at once. The second retry
    // succeeds and removes the row.
    failNext("/storage/v1/object", 500, "XX000", "storage down");
    EXPECT_EQ(await(engine().retryStuckFiles("jobs", "j1")), QStringLiteral("upload failed"));
    ASSERT_EQ(uploads().size(), 1u);
    EXPECT_EQ(uploads()[0].retryCount, 10) << "back among the stuck records";
    EXPECT_EQ(await(db->dao<SyncDao>().stuckRecords(userId)).size(), 1u);

    EXPECT_EQ(await(engine().retryStuckFiles("jobs", "j1")), std::nullopt);
    EXPECT_TRUE(uploads().empty());
    EXPECT_TRUE(objectExists("job-files", userId + "/j1/a.jpg"));
}

// Operations of one record go out in queue order and stop at the first failure, because a later
// UPDATE may depend on the INSERT before it. The refused INSERT goes from 10 to 11, and the
// untried UPDATE stays at 10.
TEST_F(StuckRepairTest, PushRecordNowAppliesOldestFirstOrRecordsTheFailure) {
    insertLocalClient("c1", "First");
    rawQueueRow("INSERT", "clients", "c1", Json{{"id", "c1"}, {"user_id", userId.toStdString()}, {"name", "First"}},
                10);
    rawQueueRow("UPDATE", "clients", "c1", Json{{"name", "Second"}}, 10);

    failNext("/rest/v1/clients", 500, "XX000", "refused", "POST");
    const std::optional<QString> failure = await(engine().pushRecordNow("clients", "c1"));
    ASSERT_TRUE(failure.has_value());
    std::vector<SyncQueueTableData> ops = queue();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].retryCount, 11);
    EXPECT_EQ(ops[1].retryCount, 10) << "nothing after the first failure was tried";

    // The entry names the INSERT, but the retry covers the whole record: the queue ends empty and
    // the server has the name from the UPDATE.
    EXPECT_EQ(await(engine().retryStuckRecord(TakiliKayit{"clients", "c1", "INSERT", std::nullopt, 0, false})),
              std::nullopt);
    EXPECT_TRUE(queue().empty());
    ASSERT_TRUE(serverRow("clients", "c1"));
    EXPECT_EQ((*serverRow("clients", "c1"))["name"], "Second");

    state = ConnectivityState::offline;
    rawQueueRow("UPDATE", "clients", "c1", Json{{"name", "Third"}}, 10);
    EXPECT_EQ(await(engine().pushRecordNow("clients", "c1")), QStringLiteral("offline"));
    // The state is still offline here, so this answer also shows that the table name is checked
    // before the connection.
    EXPECT_EQ(await(engine().pushRecordNow("nope", "c1")), QStringLiteral("unknown table: nope"));
}

// An edit made while an earlier operation of the record is out is merged into the record's later
// queued update; the retry sends that update as it stands then, not as it was first read.
TEST_F(StuckRepairTest, PushRecordNowSendsAnUpdateMergedWhileAnEarlierOneWasOut) {
    insertLocalClient("c1", "First");
    rawQueueRow("INSERT", "clients", "c1", Json{{"id", "c1"}, {"user_id", userId.toStdString()}, {"name", "First"}},
                10);
    rawQueueRow("UPDATE", "clients", "c1", Json{{"name", "Second"}});  // never failed: later edits merge into it
    // Holds the answer to the INSERT long enough for an edit to arrive while that request is open.
    delayNext(QStringLiteral("POST"), QStringLiteral("/rest/v1/clients"), 800);
    const int before = server->requestCount();
    // The retry is started without being awaited. Waiting for the request count to rise proves
    // that the POST is out before the edit is queued; an earlier edit would not test the merge.
    QCoro::Task<std::optional<QString>> retrying = engine().pushRecordNow("clients", "c1");
    ASSERT_TRUE(waitUntil([&] { return server->requestCount() - before >= 1; }));
    // This merges `Third` into the waiting UPDATE. Had the retry kept the payload it read at the
    // start, it would send `Second` and then remove the row with the newer name in it.
    enqueue("UPDATE", Json{{"name", "Third"}}, "c1", "clients");
    // The task has to be moved, as it cannot be copied.
    EXPECT_EQ(await(std::move(retrying)), std::nullopt);
    EXPECT_TRUE(queue().empty());
    ASSERT_TRUE(serverRow("clients", "c1"));
    EXPECT_EQ((*serverRow("clients", "c1"))["name"], "Third") << "the merged edit was lost";
}

}  // namespace
}  // namespace qw::synctest
