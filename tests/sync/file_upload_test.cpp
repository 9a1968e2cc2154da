// The attachment upload queue against the stand-in's storage: upload, URL
// write-back into list and single columns, and the rows that must stay.
#include "sync_fixture.h"

#include "core/app_paths.h"
#include "data/sync_dao.h"
#include "sync/file_upload_service.h"

#include <QFile>

namespace qw::synctest {
namespace {

// Tests put rows straight into the local tables and `file_upload_queue`, run the service, then
// check up to four places that should agree: the upload row, the file on disk, the parent column
// and the queued change for the server.
class FileUploadTest : public SyncFixture {
public:
    void SetUp() override {
        SyncFixture::SetUp();
        // Stands in for the attachment cache. The lambda holds the fixture's `this`, so the hook
        // may only run while the fixture is alive; one test below swaps in a hook of its own.
        engine().hooks().storeAttachment = [this](QString url, QByteArray bytes) { mirrored[url] = bytes; };
    }
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir.path() + "/" + name;
        // The file is closed, and its bytes flushed, when `f` goes out of scope on return, so the
        // service reads the full content afterwards. A second call with the same name replaces the
        // first file.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Inserts the row directly rather than through `upload()`, so a test can choose a retry count
    // or an owner that a fresh upload would not have. The status follows from the count: 0 gives
    // "pending", 10 gives "failed".
    qint64 queueUpload(const QString& local, const QString& remote, const QString& table, const QString& parentId,
                       const QString& column, int retries = 0, const QString& type = "image/jpeg",
                       std::optional<QString> user = std::nullopt) {
        return db->insertBlocking(
            "INSERT INTO file_upload_queue (user_id, bucket_name, file_path_local, file_path_remote, content_type, "
            "parent_table, parent_id, parent_column, status, retry_count, created_at) VALUES "
            "(?, 'job-files', ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {user.value_or(userId), local, remote, type, table, parentId, column, retries ? "failed" : "pending",
             retries, nowUtcIso()});
    }
    // Ordered by id, so a test can index the result and know which row it gets.
    std::vector<FileUploadQueueTableData> uploads() {
        return FileUploadQueueTable::mapAll(query("SELECT * FROM file_upload_queue ORDER BY id"));
    }
    // Returns once the drain task has finished, so the checks after it see the final state of the
    // rows.
    void drainUploads() { await(FileUploadService::instance().drainQueue()); }

    // Bytes handed to the hook from `SetUp`, by URL. Looking up a URL that was not stored yields
    // empty bytes, so a missing copy shows up as a failed comparison.
    std::map<QString, QByteArray> mirrored;
};

// The local path stands in the list twice with a foreign URL between. Both copies must become the
// new URL, while the foreign entry and the order stay as they are.
TEST_F(FileUploadTest, ListColumnGetsTheUrlAndTheChangeIsQueuedAsAList) {
    const QString local = writeFile("photo.jpg", "JPEGDATA");
    const QString images = QString::fromStdString(
        Json::array({local.toStdString(), "https://elsewhere/x.jpg", local.toStdString()}).dump());
    // The row starts as synced and with a stamp, so that the drop of `is_synced` to 0 and the
    // stamp sent along with the change can both be seen below.
    exec("INSERT INTO jobs (id, user_id, title, scheduled_date, images, updated_at, is_synced) VALUES "
         "('j1', ?, 't', '2026-01-01', ?, '2026-01-01T09:00:00.000Z', 1)",
         {userId, images});
    queueUpload(local, userId + "/j1/photo.jpg", "jobs", "j1", "images");

    drainUploads();
    const QString url = client->publicUrl("job-files", userId + "/j1/photo.jpg");
    PublicFetch stored = fetchPublic("job-files", userId + "/j1/photo.jpg");
    EXPECT_EQ(stored.body, QByteArray("JPEGDATA"));
    EXPECT_EQ(stored.headers["cache-control"], QByteArray("max-age=31536000, public"));  // kept a year
    EXPECT_TRUE(uploads().empty());
    // The local copy goes only after a successful upload; the failure test below shows it staying.
    EXPECT_FALSE(QFile::exists(local));
    EXPECT_EQ(mirrored[url], QByteArray("JPEGDATA"));

    const SqlResult job = query("SELECT images, is_synced FROM jobs WHERE id = 'j1'");
    EXPECT_EQ(Json::parse(job.value(0, u"images").toText().toStdString()),
              Json::array({url.toStdString(), "https://elsewhere/x.jpg", url.toStdString()}));
    EXPECT_EQ(job.value(0, u"is_synced").toInteger(), 0);

    const auto ops = queue();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].operation, "UPDATE");
    EXPECT_EQ(ops[0].tableName_, "jobs");
    const Json payload = payloadOf(ops[0]);
    // The local column holds the list as JSON text, but the queued change has to carry a real
    // array: sent as text it would arrive as one string.
    EXPECT_TRUE(payload["images"].is_array());
    EXPECT_EQ(payload["images"][0], url.toStdString());
    // This is the stamp the row had before the write-back, not the time of the write-back, so the
    // change names the version it was based on.
    EXPECT_EQ(payload["expected_updated_at"], "2026-01-01T09:00:00.000Z");
}

// JSON text doubles each backslash, so searching the column for the plain path finds nothing. The
// replacement has to work for the escaped form as well.
TEST_F(FileUploadTest, EscapedWindowsPathInAListIsReplacedToo) {
    const QString local = writeFile("scan.pdf", "PDF");
    // The same file as a Windows-style path, stored JSON-escaped.
    const QString windowsPath = "C:\\Users\\me\\scan.pdf";
    const QString images = QString::fromStdString(Json::array({windowsPath.toStdString()}).dump());
    // Guards the premise: the C++ literal is two backslashes, so the stored text really is
    // escaped. Without that the test would pass for the wrong reason.
    ASSERT_TRUE(images.contains("\\\\"));
    exec(
        "INSERT INTO jobs (id, user_id, title, scheduled_date, pdfs, is_synced) VALUES ('j1', ?, 't', '2026-01-01', ?, 1)",
        {userId, images});
    // Called directly instead of through the queue, because a drain first looks for the file, and
    // this path need not exist on the machine running the test.
    await(FileUploadService::instance().writeBackUrl("pdfs", windowsPath, "j1", "https://cdn/scan.pdf", "jobs"));
    EXPECT_EQ(Json::parse(query("SELECT pdfs FROM jobs WHERE id = 'j1'").value(0, u"pdfs").toText().toStdString()),
              Json::array({"https://cdn/scan.pdf"}));
    Q_UNUSED(local);
}

// Between queueing and upload the user picked another picture. The column no longer holds the
// queued path, so writing the URL would overwrite that choice.
TEST_F(FileUploadTest, SingleColumnChangedByTheUserIsLeftAlone) {
    const QString local = writeFile("logo.png", "PNG");
    exec(
        "INSERT INTO inventory (id, user_id, name, image_url, is_synced) VALUES ('i1', ?, 'n', 'https://chosen/by/user.png', 1)",
        {userId});
    queueUpload(local, userId + "/i1.png", "inventory", "i1", "image_url", 0, "image/png");
    // Created before the drain so that the messages the drain writes are captured.
    LogCapture log;
    drainUploads();
    EXPECT_EQ(query("SELECT image_url FROM inventory WHERE id = 'i1'").value(0, u"image_url").toText(),
              "https://chosen/by/user.png");
    EXPECT_TRUE(uploads().empty()) << "the upload itself still counts as done";
    // The parent row did not change, so there is nothing to send to the server either.
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(log.count("[FileUpload] parent column no longer contains local path, skipping update"), 1);
}

// The counterpart of the test above: here the column still equals the queued path, so the URL
// replaces it and one change is queued. The insert leaves `updated_at` out, which is why the
// payload has no expected stamp.
TEST_F(FileUploadTest, SingleColumnHoldingThePathGetsTheUrl) {
    const QString local = writeFile("item.png", "PNG");
    exec("INSERT INTO inventory (id, user_id, name, image_url, is_synced) VALUES ('i1', ?, 'n', ?, 1)",
         {userId, local});
    queueUpload(local, userId + "/i1.png", "inventory", "i1", "image_url", 0, "image/png");
    drainUploads();
    const QString url = client->publicUrl("job-files", userId + "/i1.png");
    EXPECT_EQ(query("SELECT image_url FROM inventory WHERE id = 'i1'").value(0, u"image_url").toText(), url);
    ASSERT_EQ(queue().size(), 1u);
    EXPECT_EQ(payloadOf(queue()[0])["image_url"], url.toStdString());
    EXPECT_FALSE(payloadOf(queue()[0]).contains("expected_updated_at")) << "the row had no stamp yet";
}

// Two reasons to leave a row alone: it has used up its retries (10), or it belongs to another
// user. Neither may be sent, dropped from the queue or lose its local file.
TEST_F(FileUploadTest, RowsThatMustNotBeUploadedStay) {
    const QString dead = writeFile("dead.jpg", "D");
    const QString theirs = writeFile("theirs.jpg", "T");
    queueUpload(dead, userId + "/dead.jpg", "jobs", "j1", "images", 10);
    queueUpload(theirs, "other/theirs.jpg", "jobs", "j2", "images", 0, "image/jpeg", QStringLiteral("other-user"));
    // An unchanged count proves that no request went out at all, which the untouched rows alone
    // would not show.
    const int before = server->requestCount();
    drainUploads();
    EXPECT_EQ(server->requestCount(), before);
    EXPECT_EQ(uploads().size(), 2u);
    EXPECT_TRUE(QFile::exists(dead));
    EXPECT_TRUE(QFile::exists(theirs));
}

// A full batch of dead letters: each is logged and left, and the live upload behind them still goes.
TEST_F(FileUploadTest, DeadLettersAreLoggedAndHoldBackNoLiveUpload) {
    // As many dead rows as one batch holds, all queued before the live one. A batch picked purely
    // by age would contain nothing but dead rows, and the live upload would never get its turn.
    const int dead = SyncDao::kFileBatchSize;
    for (int i = 0; i < dead; ++i) {
        const QString name = QString("dead%1.jpg").arg(i);
        // Even names get 10 retries and odd names 11, so both the limit itself and a count above
        // it are covered.
        queueUpload(writeFile(name, "D"), userId + "/" + name, "jobs", "j-dead", "images", 10 + i % 2);
    }
    const QString live = writeFile("live.jpg", "L");
    exec(
        "INSERT INTO jobs (id, user_id, title, scheduled_date, images, is_synced) VALUES ('j1', ?, 't', '2026-01-01', ?, 0)",
        {userId, QString::fromStdString(Json::array({live.toStdString()}).dump())});
    queueUpload(live, userId + "/live.jpg", "jobs", "j1", "images");
    LogCapture log;
    drainUploads();
    EXPECT_EQ(log.count("[FileUpload] uploaded " + userId + "/live.jpg"), 1);
    EXPECT_EQ(log.count("[FileUpload] dead-letter: " + userId + "/dead0.jpg (10 retries)"), 1);
    EXPECT_EQ(log.count("[FileUpload] dead-letter: " + userId + "/dead1.jpg (11 retries)"), 1);
    // The live row takes one place in the batch and dead rows fill the rest: with a batch size of
    // 5, that would be four dead letters logged. The one that did not fit stays queued like the
    // others.
    EXPECT_EQ(log.count("[FileUpload] dead-letter: "), dead - 1) << "one batch, the live row first";
    EXPECT_EQ(uploads().size(), size_t(dead));
    EXPECT_TRUE(QFile::exists(dir.path() + "/dead0.jpg"));
}

// With the file gone no retry can succeed, so the row leaves the queue at once. The column keeps
// the path, since there is no URL to put in its place.
TEST_F(FileUploadTest, MissingLocalFileDropsTheRow) {
    exec("INSERT INTO jobs (id, user_id, title, scheduled_date, images, is_synced) VALUES ('j1', ?, 't', '2026-01-01', "
         "'[\"/nowhere/gone.jpg\"]', 1)",
         {userId});
    queueUpload("/nowhere/gone.jpg", userId + "/gone.jpg", "jobs", "j1", "images");
    LogCapture log;
    drainUploads();
    EXPECT_TRUE(uploads().empty());
    EXPECT_EQ(query("SELECT images FROM jobs WHERE id = 'j1'").value(0, u"images").toText(), "[\"/nowhere/gone.jpg\"]");
    EXPECT_EQ(log.count("[FileUpload] local file missing: /nowhere/gone.jpg, removing from queue"), 1);
}

TEST_F(FileUploadTest, FailedUploadIsCountedAndKeepsTheLocalCopy) {
    const QString local = writeFile("p.jpg", "P");
    exec(
        "INSERT INTO jobs (id, user_id, title, scheduled_date, images, is_synced) VALUES ('j1', ?, 't', '2026-01-01', ?, 0)",
        {userId, QString::fromStdString(Json::array({local.toStdString()}).dump())});
    queueUpload(local, userId + "/p.jpg", "jobs", "j1", "images");
    // The fault answers one storage POST with 500 and is then used up, which is why the second
    // drain below goes through.
    dev::Fault f;
    f.method = "POST";
    f.pathContains = "/storage/v1/object/job-files";
    f.status = 500;
    server->injectFault(f);
    drainUploads();
    auto rows = uploads();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].status, "failed");
    EXPECT_EQ(rows[0].retryCount, 1);
    EXPECT_TRUE(QFile::exists(local));
    EXPECT_TRUE(query("SELECT images FROM jobs WHERE id = 'j1'").value(0, u"images").toText().contains(local));
    // The count is refreshed first because `pendingFileCount()` is checked here against the failed
    // row: a failed upload still counts as pending work.
    await(engine().refreshCounts());
    EXPECT_EQ(engine().pendingFileCount(), 1);

    // One failure is below the retry limit, so the row is taken again, and a success clears it.
    drainUploads();
    EXPECT_TRUE(uploads().empty());
}

// Being offline is not a failed attempt: the row must stay "pending" and not move towards the
// retry limit.
TEST_F(FileUploadTest, NothingHappensOffline) {
    const QString local = writeFile("p.jpg", "P");
    queueUpload(local, userId + "/p.jpg", "jobs", "j1", "images");
    state = ConnectivityState::offline;
    drainUploads();
    EXPECT_EQ(uploads().size(), 1u);
    EXPECT_EQ(uploads()[0].status, "pending");
}

// Nobody waits for the sync status counts after an upload is queued, so a failure to read them
// must reach the log instead of vanishing with the task.
TEST_F(FileUploadTest, AQueuedUploadWhoseCountsCannotBeReadSaysSo) {
    // Offline, `upload()` stores the bytes locally, queues a row and returns the local path
    // instead of a URL.
    state = ConnectivityState::offline;
    exec("DROP TABLE sync_queue");  // the counts read it; the upload itself does not
    LogCapture log;
    const QString local = await(FileUploadService::instance().upload("job-files", "P", "image/jpeg", "images", "j1",
                                                                     "jobs", userId + "/c.jpg"));
    EXPECT_EQ(local, appDataPath(userId + "/c.jpg"));
    ASSERT_EQ(uploads().size(), 1u) << "the upload is queued whatever the counts do";
    // The counts are read in a task that may still be running when `upload()` returns, so the
    // message has to be waited for. The assertion also guards `first()` below, which needs a
    // non-empty list.
    ASSERT_TRUE(test::waitUntil([&] { return log.count("[FileUpload] failed: ") > 0; }));
    const QString failure = log.matching("[FileUpload] failed: ").first();
    EXPECT_TRUE(failure.contains("sync_queue")) << failure.toStdString();
}

// Online, the caller has the address before the image is copied into the attachment cache, and
// a copy that fails is only logged; nothing but images is copied.
TEST_F(FileUploadTest, TheCacheCopyOfAnUploadIsNotWaitedFor) {
    state = ConnectivityState::online;
    // One capture spans all three cases, so the count after the loop covers the whole run.
    LogCapture log;
    const struct {
        const char* name;
        QByteArray bytes;
        const char* type;
        bool fails;
        // Whether the hook is expected to be called, not whether the copy succeeds: the failing
        // photo has both flags set.
        bool copied;
    } cases[] = {
        {"a photo", QByteArray("\xFF\xD8\xFF\xE0jpeg", 8), "image/jpeg", false, true},
        {"a photo whose copy fails", QByteArray("\xFF\xD8\xFF\xE0jpeg", 8), "image/jpeg", true, true},
        {"a PDF", QByteArray("%PDF-1.4 x"), "application/pdf", false, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool returned = false;
        // Empty means the hook has not run, false that it ran before the caller moved on, true
        // that it ran after. A plain bool could not tell the first two apart.
        std::optional<bool> copiedAfterReturn;
        // Set anew in each round because it refers to that round's locals. The result is recorded
        // before the throw, so a failing copy is still seen as attempted.
        engine().hooks().storeAttachment = [&](QString, QByteArray) {
            copiedAfterReturn = returned;
            if (c.fails) throw std::runtime_error("disk full");
        };
        QString url;
        const QString remote = userId + QStringLiteral("/up%1").arg(++n);
        // The coroutine uses the lambda's captures, so `send` has to stay alive until the task is
        // done; it is a named local, awaited in the same scope.
        auto send = [&]() -> QCoro::Task<void> {
            url = co_await FileUploadService::instance().upload("job-files", c.bytes, c.type, "images", "j1", "jobs",
                                                                remote);
            returned = true;  // runs on before the event loop gets control back
        };
        await(send());
        EXPECT_EQ(url, client->publicUrl("job-files", remote));
        EXPECT_FALSE(copiedAfterReturn.has_value()) << "written before the caller moved on";
        if (c.copied) {
            ASSERT_TRUE(test::waitUntil([&] { return copiedAfterReturn.has_value(); }));
            EXPECT_TRUE(*copiedAfterReturn);
        } else {
            // Gives a copy that was scheduled by mistake the chance to run; checking without this
            // would prove nothing.
            QCoreApplication::processEvents();
            EXPECT_FALSE(copiedAfterReturn.has_value());
        }
    }
    // Only the second case throws, and its upload still returned the public URL.
    EXPECT_EQ(log.count("[FileUpload] mirror write failed: "), 1);
    EXPECT_TRUE(uploads().empty());
}

// Column and table names cannot be bound as SQL parameters, so they are checked against fixed
// lists. The three calls try an SQL fragment as column, a real table that is not allowed, and a
// column in the wrong case.
TEST_F(FileUploadTest, NamesOutsideTheFixedListsNeverReachSql) {
    exec("INSERT INTO jobs (id, user_id, title, scheduled_date, images, is_synced) VALUES ('j1', ?, 't', '2026-01-01', "
         "'[\"/p\"]', 1)",
         {userId});
    LogCapture log;
    await(FileUploadService::instance().writeBackUrl("images = '[]', title", "/p", "j1", "https://u", "jobs"));
    await(FileUploadService::instance().writeBackUrl("images", "/p", "j1", "https://u", "sync_queue"));
    await(FileUploadService::instance().writeBackUrl("Images", "/p", "j1", "https://u", "jobs"));
    EXPECT_EQ(query("SELECT images, title FROM jobs WHERE id = 'j1'").value(0, u"images").toText(), "[\"/p\"]");
    // The first and third calls fail on the column. The second has a valid column and fails on the
    // table, hence two messages here and one below.
    EXPECT_EQ(log.count("[FileUpload] rejected invalid column name: "), 2);
    EXPECT_EQ(log.count("[FileUpload] rejected invalid table name: sync_queue"), 1);
    EXPECT_TRUE(queue().empty());
}

}  // namespace
}  // namespace qw::synctest
