// A delete takes along only the user's own files: a payload naming any other object is
// refused with a reason in the log and nothing goes to the storage.
#include "sync_fixture.h"

namespace qw::synctest {
namespace {

// Checks which stored files a delete or an update may remove, by looking at the requests, the
// remaining objects and the log. The parameterised test calls the removal directly with one bucket
// and path at a time and expects a refusal before anything is sent. The cleanup tests go through
// the queue instead: a delete that mixes own and foreign files, and updates that drop files. For
// updates the order matters, as a file may go only after the backend has returned the changed row.
struct PathCase {
    const char* name;
    const char* bucket;
    const char* path;  // $USER: the signed-in user's id
    const char* reason;
};

// Each PathCase runs as a test of its own with a new fixture, so request counts and log lines do
// not carry over between cases.
class StorageDeleteTest : public SyncFixture, public ::testing::WithParamInterface<PathCase> {};

TEST_P(StorageDeleteTest, RefusedWithItsReasonAndNotSent) {
    const PathCase& c = GetParam();
    // The case table is built without a fixture, so the user's id can only be filled in here.
    const QString path = QString::fromUtf8(c.path).replace("$USER", userId);
    LogCapture log;
    // Taken just before the call, so requests made by the set-up do not count.
    const int before = server->requestCount();
    await(engine().removeStorageObject(c.bucket, path));
    EXPECT_EQ(server->requestCount(), before) << "nothing sent";
    EXPECT_EQ(log.count("[SyncEngine] Storage cleanup refused (" + QString::fromUtf8(c.bucket) + "/" + path +
                        "): " + c.reason),
              1)
        << log.lines.join('\n').toStdString();
}

// Each case pins one reason, which also fixes which rule wins: "../$USER/a.jpg" lies outside the
// folder too, yet is reported as not a plain relative path. The bucket cases use an otherwise
// acceptable path, so only the bucket can be the cause. The names become part of the test names
// and must therefore be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Paths, StorageDeleteTest,
    ::testing::Values(PathCase{"empty", "job-files", "", "empty path"},
                      PathCase{"another_users_folder", "job-files", "someone-else/a.jpg", "outside the user's folder"},
                      PathCase{"the_folder_itself", "job-files", "$USER", "outside the user's folder"},
                      PathCase{"top_level_file", "job-files", "a.jpg", "outside the user's folder"},
                      PathCase{"absolute", "job-files", "/$USER/a.jpg", "not a plain relative path"},
                      PathCase{"climbs_out", "job-files", "$USER/../someone-else/a.jpg", "not a plain relative path"},
                      PathCase{"climbs_from_the_top", "job-files", "../$USER/a.jpg", "not a plain relative path"},
                      PathCase{"dot_segment", "job-files", "$USER/./a.jpg", "not a plain relative path"},
                      PathCase{"empty_segment", "job-files", "$USER//a.jpg", "not a plain relative path"},
                      PathCase{"trailing_slash", "job-files", "$USER/", "not a plain relative path"},
                      PathCase{"backslashes", "job-files", "$USER/..\\..\\a.jpg", "not a plain relative path"},
                      PathCase{"unknown_bucket", "tv-images", "$USER/a.jpg", "not a bucket of record files"},
                      PathCase{"no_bucket", "", "$USER/a.jpg", "not a bucket of record files"}),
    [](const ::testing::TestParamInfo<PathCase>& i) { return std::string(i.param.name); });

class StorageCleanupTest : public SyncFixture {};

TEST_F(StorageCleanupTest, AnOwnFileStillGoesAndAQueuedDeleteSendsOnlyThat) {
    await(client->upload("job-files", userId + "/a.jpg", "A", UploadOptions{}));
    await(client->upload("job-files", userId + "/deep/b.jpg", "B", UploadOptions{}));
    serverInsert("jobs", Json{{"id", "j1"}, {"user_id", userId.toStdString()}, {"title", "t"}});
    const QString foreignUrl = client->publicUrl("job-files", "someone-else/a.jpg");
    // Files can be named by URL or by bucket and path. Each list holds one foreign entry followed
    // by an own one, so a refusal must not end the cleanup of the rest.
    enqueue("DELETE",
            Json{{"storage_urls",
                  {foreignUrl.toStdString(), client->publicUrl("job-files", userId + "/a.jpg").toStdString()}},
                 {"storage_paths",
                  {{{"bucket", "job-files"}, {"path", ("../" + userId + "/x.jpg").toStdString()}},
                   {{"bucket", "job-files"}, {"path", (userId + "/deep/b.jpg").toStdString()}}}}},
            "j1", "jobs");
    LogCapture log;
    drain();
    EXPECT_FALSE(objectExists("job-files", userId + "/a.jpg"));
    EXPECT_FALSE(objectExists("job-files", userId + "/deep/b.jpg"));
    EXPECT_EQ(
        log.count("[SyncEngine] Storage cleanup refused (job-files/someone-else/a.jpg): outside the user's folder"), 1);
    EXPECT_EQ(log.count("[SyncEngine] Storage cleanup refused (job-files/../" + userId +
                        "/x.jpg): not a plain relative path"),
              1);
    // Counts refusals by their common text: the two checked above must be the only ones, so
    // neither own file was refused on the way.
    EXPECT_EQ(log.count("Storage cleanup refused"), 2) << log.lines.join('\n').toStdString();
}

// A queued update's dropped files go only once the backend has returned the updated row, once
// each; a refused update keeps them, since the backend's row still names them.
TEST_F(StorageCleanupTest, AQueuedUpdateRemovesItsDroppedFilesOnlyOnceTheBackendHasIt) {
    // A fixed start time makes the row's `updated_at` change only when a case moves the clock on.
    setClock(*parseUtcDateTime(QStringLiteral("2026-03-02T09:00:00.000000Z")));
    const QString bucket = QStringLiteral("property-files");
    int removals = 0;
    // Counts the delete requests themselves, because a second delete of the same file would leave
    // the storage looking the same.
    server->setRequestObserver([&removals](const QString& method, const QString& path) {
        if (method == QLatin1String("DELETE") && path.contains(QLatin1String("/storage/v1/object/property-files")))
            ++removals;
    });
    // An edit of the property that drops `file`, based on `stamp` when it is not null.
    const auto edit = [&](const char* name, const Json& stamp, const char* file) {
        Json payload{{"name", name},
                     {kDroppedFilesKey, {client->publicUrl(bucket, userId + "/" + file).toStdString()}}};
        // Without a stamp the key is left out altogether, so the edit names no version that it was
        // based on.
        if (!stamp.is_null()) payload["expected_updated_at"] = stamp;
        enqueue("UPDATE", payload, "p1", "properties");
    };
    // Used as an argument of `edit`, so the row exists and its stamp is read before the edit is
    // queued.
    const auto onServer = [this] {
        serverInsert("properties",
                     Json{{"id", "p1"}, {"user_id", userId.toStdString()}, {"name", "Harbour"}, {"address", "1 Quay"}});
        return (*serverRow("properties", "p1"))["updated_at"];
    };
    const auto editedElsewhere = [this] {
        // The step of one second gives the other edit a later stamp than the one the queued update
        // expects.
        advance(std::chrono::seconds(1));
        dev::Condition c;
        c.column = "id";
        c.op = "eq";
        c.value = "p1";
        server->store().update("properties", caller(), {c}, Json{{"name", "Elsewhere"}});
    };
    // `arrange` prepares the backend row and the queue when the case runs. `removals` counts
    // requests while `aGone` and `bGone` describe the objects, so a file deleted twice or the
    // wrong file deleted both show up.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool answerLost;
        int removals;
        bool aGone;
        bool bGone;
        const char* keptFor = nullptr;  // the error the update stays queued with; none: done
    };
    // In the case without a backend row the queue ends empty and yet both files stay: no updated
    // row came back, so nothing confirms that the file was dropped. The merged case must remove
    // the files of both edits, one request each.
    const Case cases[] = {
        {"taken", [&] { edit("Quay", onServer(), "a.jpg"); }, false, 1, true, false},
        {"two edits merged",
         [&] {
             edit("Quay", onServer(), "a.jpg");
             edit("Pier", Json(), "b.jpg");
         },
         false, 2, true, true},
        {"refused as stale",
         [&] {
             edit("Quay", onServer(), "a.jpg");
             editedElsewhere();
         },
         false, 0, false, false, "STALE_UPDATE"},
        {"no row on the backend", [&] { edit("Quay", Json(), "a.jpg"); }, false, 0, false, false},
        {"answer lost, sent again", [&] { edit("Quay", onServer(), "a.jpg"); }, true, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM sync_queue");
        server->store().remove("properties", caller(), {});
        // A file may be left from the previous case ("taken" leaves b.jpg), so the upload has to
        // replace an existing object.
        for (const char* name : {"a.jpg", "b.jpg"})
            await(client->upload(bucket, userId + "/" + name, "photo", UploadOptions{.upsert = true}));
        c.arrange();
        removals = 0;
        if (c.answerLost) {
            // The backend takes the update but its answer never comes: the update is sent again.
            dev::Fault f;
            f.method = "PATCH";
            f.pathContains = "/rest/v1/properties";
            f.loseAnswer = true;
            server->injectFault(f);
        }
        drain();
        // Lets the wait after a lost answer pass, so the second drain can send the update again.
        // For the other cases this drain shows that no file is removed a second time.
        advance(std::chrono::seconds(10));
        drain();
        EXPECT_EQ(removals, c.removals);
        EXPECT_EQ(!objectExists(bucket, userId + "/a.jpg"), c.aGone);
        EXPECT_EQ(!objectExists(bucket, userId + "/b.jpg"), c.bGone);
        const std::vector<SyncQueueTableData> left = queue();
        if (c.keptFor) {
            // Has to stop the test on failure, since the next check reads `left[0]`.
            ASSERT_EQ(left.size(), 1u);
            EXPECT_TRUE(left[0].errorMessage.value_or("").contains(c.keptFor)) << left[0].errorMessage->toStdString();
        } else {
            EXPECT_TRUE(left.empty());
        }
        server->clearFaults();
    }
    // The observer holds a reference to the local counter, so it must be gone before the counter
    // goes out of scope.
    server->setRequestObserver({});
}

}  // namespace
}  // namespace qw::synctest
