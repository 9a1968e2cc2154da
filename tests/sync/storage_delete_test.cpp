// A delete takes along only the user's own files: a payload naming any other object is
// refused with a reason in the log and nothing goes to the storage.
#include "sync_fixture.h"

namespace qw::synctest {
namespace {

struct PathCase {
    const char* name;
    const char* bucket;
    const char* path;  // $USER: the signed-in user's id
    const char* reason;
};

class StorageDeleteTest : public SyncFixture, public ::testing::WithParamInterface<PathCase> {};

TEST_P(StorageDeleteTest, RefusedWithItsReasonAndNotSent) {
    const PathCase& c = GetParam();
    const QString path = QString::fromUtf8(c.path).replace("$USER", userId);
    LogCapture log;
    const int before = server->requestCount();
    await(engine().removeStorageObject(c.bucket, path));
    EXPECT_EQ(server->requestCount(), before) << "nothing sent";
    EXPECT_EQ(log.count("[SyncEngine] Storage cleanup refused (" + QString::fromUtf8(c.bucket) + "/" + path +
                        "): " + c.reason),
              1)
        << log.lines.join('\n').toStdString();
}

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
    EXPECT_EQ(log.count("Storage cleanup refused"), 2) << log.lines.join('\n').toStdString();
}

}  // namespace
}  // namespace qw::synctest
