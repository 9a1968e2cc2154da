// A job's photos, PDFs and signature against the in-process stand-in: stored
// online (with the image mirror) or kept as a local copy with a queue row when
// the backend cannot take them, then uploaded and written back by the drain;
// the content type read from the bytes; refused paths; the removal of stored
// files kept to the user's own folder.
#include "core/app_paths.h"
#include "job_repo_fixture.h"
#include "support/wait_until.h"
#include "sync/file_upload_service.h"

#include <QFile>

namespace qw::jobtest {
namespace {

// Drives uploads through JobRepo and, for the path checks, straight through FileUploadService,
// then looks at four places: the bucket, file_upload_queue, the local copy on disk and the job
// row. The fixture's state and injected faults choose between the online way and the queued way,
// and drainQueue() joins the two by turning a queued file into a stored one. The upload service is
// a singleton whose timeout outlives a test, so the fixture restores it. Request counts taken
// before and after a call tell a refusal made on the client from one answered by the server.
const QString kBucket = QStringLiteral("job-files");
// The JPEG start bytes are followed by filler, which is enough because the content type is read
// from the leading bytes and nothing here decodes the picture.
const QByteArray kJpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(40, 'j');
const QByteArray kPng = QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(40, 'p');

class JobFilesTest : public JobRepoTest {
public:
    void SetUp() override {
        JobRepoTest::SetUp();
        // The hook stands in for the image mirror and captures this, writing into a member of the
        // fixture. It is set after the base SetUp so that it lands on the engine this test uses.
        engine().hooks().storeAttachment = [this](QString url, QByteArray bytes) { mirrored[url] = bytes; };
    }
    void TearDown() override {
        // One test lowers the timeout to 300 ms on the shared instance. Without this reset, later
        // tests in the same process would run with the short limit.
        FileUploadService::instance().setUploadTimeout(FileUploadService::kUploadTimeout);
        JobRepoTest::TearDown();
    }
    std::vector<FileUploadQueueTableData> uploads() {
        // Ordering by id gives the rows in the order they were queued, which lets the tests take
        // rows[0] as the first upload and back() as the latest.
        return FileUploadQueueTable::mapAll(query("SELECT * FROM file_upload_queue ORDER BY id"));
    }
    QString localCopyOf(const QString& name) { return appDataDir() + "/" + userId + "/" + name; }
    // Keyed by public URL, so mirroring the same address twice replaces the bytes and size()
    // counts distinct addresses, not calls.
    std::map<QString, QByteArray> mirrored;
};

// Whatever keeps the backend from taking the file, the caller gets a local
// path at once, and the sync engine's drain later puts the URL in its place.
TEST_F(JobFilesTest, AFileTheBackendCannotTakeWaitsAsALocalCopy) {
    struct Case {
        const char* name;
        ConnectivityState state;
        std::optional<dev::Fault> fault;
    };
    dev::Fault refused;
    refused.method = "POST";
    refused.pathContains = "/storage/v1/object/job-files";
    refused.status = 500;
    // The fault has to outlast a single request, since the photo and the signature must both fail;
    // clearFaults() ends it.
    refused.times = -1;
    // Copies the method and path filter of the refusal, then replaces the 500 with a request that
    // gets no answer, so the client's own timeout has to end it.
    dev::Fault hangs = refused;
    hangs.status = 0;
    hangs.hang = true;
    const Case cases[] = {
        {"offline", ConnectivityState::offline, std::nullopt},
        {"limited", ConnectivityState::limited, std::nullopt},
        {"refused by the server", ConnectivityState::online, refused},
        {"no answer in time", ConnectivityState::online, hangs},
    };
    // The hanging case waits out this limit once for the photo and once for the signature, roughly
    // 0.6 s in total.
    FileUploadService::instance().setUploadTimeout(std::chrono::milliseconds(300));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString jobId = QStringLiteral("job-%1").arg(++n);
        job(jobId);
        state = c.state;
        if (c.fault) server->injectFault(*c.fault);
        const QString photoName = QStringLiteral("job_img_1700000000000_0__door-%1.jpg").arg(n);
        const QString signName = QStringLiteral("job_signature_1700000000000_0__door-%1.png").arg(n);
        synctest::LogCapture log;
        const QString photo = await(repo->uploadFile(photoName, kJpeg, "image/jpeg", "images", jobId));
        const QString sign = await(repo->uploadFile(signName, kPng, "image/png", "signature_url", jobId));
        // The faults go before the drain below, which posts to the same storage path and would
        // otherwise fail like the first attempt.
        server->clearFaults();
        EXPECT_EQ(photo, localCopyOf(photoName));
        EXPECT_EQ(sign, localCopyOf(signName));
        QFile copy(photo);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), kJpeg);
        EXPECT_EQ(log.count("[FileUpload] queued " + userId + "/" + photoName + " (local: " + photo + ")"), 1);
        // With a fault the service is online, tries the server and falls back, once per file,
        // hence 2. Offline and limited go straight to the local copy without trying, hence 0.
        EXPECT_EQ(log.count("[FileUpload] online upload failed, saving locally: "), c.fault ? 2 : 0);
        EXPECT_TRUE(mirrored.empty()) << "nothing reached the bucket yet";

        const auto rows = uploads();
        // Exactly two rows in every round also shows that the round before left nothing behind in
        // the queue.
        ASSERT_EQ(rows.size(), 2u);
        const FileUploadQueueTableData& row = rows[0];
        EXPECT_EQ(row.userId, userId);
        EXPECT_EQ(row.bucketName, kBucket);
        EXPECT_EQ(row.filePathLocal, photo);
        EXPECT_EQ(row.filePathRemote, userId + "/" + photoName);
        EXPECT_EQ(row.contentType, "image/jpeg");
        EXPECT_EQ(row.parentTable, "jobs");
        EXPECT_EQ(row.parentId, jobId);
        EXPECT_EQ(row.parentColumn, "images");
        EXPECT_EQ(row.status, "pending");
        EXPECT_EQ(rows[1].parentColumn, "signature_url");

        // The job holds the local paths until the drain swaps them.
        exec("UPDATE jobs SET images = ?, signature_url = ? WHERE id = ?",
             {QString::fromStdString(Json::array({photo.toStdString()}).dump()), sign, jobId});
        state = ConnectivityState::online;
        await(FileUploadService::instance().drainQueue());
        const QString photoUrl = client->publicUrl(kBucket, userId + "/" + photoName);
        const QString signUrl = client->publicUrl(kBucket, userId + "/" + signName);
        const SqlResult stored = jobRow(jobId);
        // The images column holds a JSON array as text, so it is parsed before comparing;
        // signature_url below is the bare address.
        EXPECT_EQ(Json::parse(stored.value(0, u"images").toText().toStdString()),
                  Json::array({photoUrl.toStdString()}));
        EXPECT_EQ(stored.value(0, u"signature_url").toText(), signUrl);
        EXPECT_EQ(publicObject(kBucket, userId + "/" + photoName), kJpeg);
        EXPECT_EQ(fetchPublic(kBucket, userId + "/" + signName).headers["content-type"], "image/png");
        EXPECT_TRUE(uploads().empty());
        EXPECT_FALSE(QFile::exists(photo));
        EXPECT_FALSE(QFile::exists(sign));
        EXPECT_EQ(mirrored.count(photoUrl), 1u);
        // drainQueue() has changed the local job row; this drain carries that change on, so the
        // server's row must name the URL and not a path on this device.
        drain();
        EXPECT_EQ((*serverRow("jobs", jobId))["signature_url"], signUrl.toStdString());
        // Emptied for the next case, which starts by expecting that nothing has been mirrored yet.
        mirrored.clear();
    }
}

TEST_F(JobFilesTest, OnlineTheUrlComesBackAndPhotosAreMirrored) {
    const QString photo = await(repo->uploadFile("a.jpg", kJpeg, "image/jpeg", "images", QString("j1")));
    const QString pdf = await(repo->uploadFile("a.pdf", "%PDF-1.4 x", "application/pdf", "pdfs"));
    EXPECT_EQ(photo, client->publicUrl(kBucket, userId + "/a.jpg"));
    EXPECT_EQ(pdf, client->publicUrl(kBucket, userId + "/a.pdf"));
    PublicFetch stored = fetchPublic(kBucket, userId + "/a.pdf");
    EXPECT_EQ(stored.body, QByteArray("%PDF-1.4 x"));
    EXPECT_EQ(stored.headers["content-type"], "application/pdf");
    EXPECT_EQ(stored.headers["cache-control"], "max-age=31536000, public");
    // The copy follows the upload's answer; nobody waits for it.
    ASSERT_TRUE(test::waitUntil([&] { return !mirrored.empty(); }));
    // Gives pending events one more turn, so that a PDF wrongly sent to the mirror has a chance to
    // show up before the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(mirrored.size(), 1u) << "only images go into the attachment cache";
    EXPECT_EQ(mirrored[photo], kJpeg);
    EXPECT_TRUE(uploads().empty());

    // Uploading to the same name again replaces the object.
    const QByteArray second = kJpeg + "more";
    EXPECT_EQ(await(repo->uploadFile("a.jpg", second, "image/jpeg")), photo);
    EXPECT_EQ(publicObject(kBucket, userId + "/a.jpg"), second);
}

TEST_F(JobFilesTest, TheBytesDecideTheContentType) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QString claimed;
        // The type expected after the bytes have been looked at. A full signature overrides the
        // claim, while four bytes of the PNG signature prove nothing, so the claimed image/jpeg
        // stays.
        QString stored;
    };
    const Case cases[] = {
        {"a PNG sent as JPEG", kPng, "image/jpeg", "image/png"},
        {"a JPEG sent as PNG", kJpeg, "image/png", "image/jpeg"},
        {"the PNG signature cut short", QByteArray("\x89PNG", 4), "image/jpeg", "image/jpeg"},
        {"two bytes keep the claim", QByteArray("\xFF\xD8", 2), "application/pdf", "application/pdf"},
        {"a PDF", "%PDF-1.7", "application/pdf", "application/pdf"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The .bin ending gives no hint of the type, leaving the bytes and the claim as the inputs
        // that differ between cases.
        const QString name = QStringLiteral("f%1.bin").arg(++n);
        state = ConnectivityState::online;
        await(repo->uploadFile(name, c.bytes, c.claimed));
        EXPECT_EQ(fetchPublic(kBucket, userId + "/" + name).headers["content-type"], c.stored.toUtf8());
        state = ConnectivityState::offline;
        await(repo->uploadFile("q" + name, c.bytes, c.claimed));
        // The queue is not drained in this test, so back() is the row just added. The type has to
        // be settled when queuing, as the row carries it to the later upload.
        EXPECT_EQ(uploads().back().contentType, c.stored);
    }
}

TEST_F(JobFilesTest, RefusedPathsLeaveNoFileAndNoRow) {
    // Climbing directly, climbing after a harmless first folder, an absolute path, and a leading
    // backslash (the literal holds a single one).
    const QString paths[] = {"../escape.jpg", "a/../../escape.jpg", "/etc/escape.jpg", "\\escape.jpg"};
    for (ConnectivityState s : {ConnectivityState::online, ConnectivityState::offline}) {
        state = s;
        for (const QString& path : paths) {
            SCOPED_TRACE(path.toStdString());
            const int before = server->requestCount();
            try {
                // Calls the service directly because the repository would put the user's folder in
                // front, and the absolute paths would no longer be absolute.
                await(FileUploadService::instance().upload(kBucket, kJpeg, "image/jpeg", "images", "j1", "jobs", path));
                ADD_FAILURE() << "stored";
            } catch (const std::invalid_argument& e) {
                EXPECT_EQ(QString::fromUtf8(e.what()), "Invalid remotePath: " + path);
            }
            EXPECT_EQ(server->requestCount(), before);
            EXPECT_FALSE(QFile::exists(appDataDir() + "/" + path));
            // The first two paths both resolve to this place, one level above the data folder:
            // a/../../escape.jpg enters a, leaves it, then climbs once more.
            EXPECT_FALSE(QFile::exists(QDir(appDataDir()).absoluteFilePath("../escape.jpg")));
        }
        // Through the repository the user's folder comes first, and ".." is still refused.
        EXPECT_THROW(await(repo->uploadFile("../escape.jpg", kJpeg, "image/jpeg")), std::invalid_argument);
    }
    EXPECT_TRUE(uploads().empty());
}

TEST_F(JobFilesTest, NobodySignedInStoresNothing) {
    // A second client that never signs in, while the fixture's own client keeps its user; the
    // repository below must go by the client it was given.
    const std::unique_ptr<BackendClient> signedOut = makeClient();
    FeatureRepo::Deps d;
    d.client = signedOut.get();
    d.database = db.get();
    JobRepo anonymous(d);
    for (ConnectivityState s : {ConnectivityState::online, ConnectivityState::offline}) {
        state = s;
        const int before = server->requestCount();
        try {
            await(anonymous.uploadFile("a.jpg", kJpeg, "image/jpeg"));
            ADD_FAILURE() << "stored without a user";
        } catch (const std::runtime_error& e) {
            // The check holds offline as well: without a user id there is no folder to keep a
            // local copy in. A refused path would throw std::invalid_argument, which is not a
            // runtime_error and would escape this catch.
            EXPECT_STREQ(e.what(), "Not authenticated");
        }
        EXPECT_EQ(server->requestCount(), before);
    }
    EXPECT_TRUE(uploads().empty());
}

// A stored address names an object to remove only inside the user's own
// folder of "job-files"; a failure is logged and never reaches the caller.
TEST_F(JobFilesTest, AStoredFileIsRemovedOnlyFromTheUsersOwnFolder) {
    const std::unique_ptr<BackendClient> other = makeClient();
    const QString otherId = signUp(*other, "other@example.com");
    await(client->upload(kBucket, userId + "/mine.jpg", "M", UploadOptions{}));
    await(client->upload(kBucket, userId + "/kept.jpg", "K", UploadOptions{}));
    // Uploaded by its owner, so the object really exists and its survival at the end means
    // something.
    await(other->upload(kBucket, otherId + "/theirs.jpg", "T", UploadOptions{}));
    await(client->upload("vehicle-files", userId + "/car.jpg", "C", UploadOptions{}));
    // Lets the climbing address be put together by hand. It begins with the user's own folder, so
    // comparing the prefix alone would accept it.
    const QString base = client->publicUrl(kBucket, QString());
    struct Case {
        const char* name;
        QString url;
        bool removes;
    };
    const Case cases[] = {
        {"another user's object", client->publicUrl(kBucket, otherId + "/theirs.jpg"), false},
        {"climbing out of the own folder", base + userId + "/../" + otherId + "/theirs.jpg", false},
        {"another bucket", client->publicUrl("vehicle-files", userId + "/car.jpg"), false},
        {"a local path", localCopyOf("job_img_1_0__x.jpg"), false},
        {"the own object", client->publicUrl(kBucket, userId + "/mine.jpg"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = server->requestCount();
        await(repo->deleteStoredFile(c.url));
        // For the refused addresses the count must not move at all: they are turned down before a
        // DELETE is sent, not by the server's access rules.
        EXPECT_EQ(server->requestCount() > before, c.removes);
    }
    EXPECT_FALSE(objectExists(kBucket, userId + "/mine.jpg"));
    EXPECT_TRUE(objectExists(kBucket, otherId + "/theirs.jpg"));
    EXPECT_TRUE(objectExists("vehicle-files", userId + "/car.jpg"));

    dev::Fault f;
    f.method = "DELETE";
    f.pathContains = "/storage/v1/object/job-files";
    f.status = 500;
    server->injectFault(f);
    synctest::LogCapture log;
    EXPECT_NO_THROW(await(repo->deleteStoredFile(client->publicUrl(kBucket, userId + "/kept.jpg"))));
    EXPECT_EQ(log.count("JobRepo storage delete error: "), 1);
    // The server answered 500, so the object stays although the caller saw no error; the log line
    // is the trace of it.
    EXPECT_TRUE(objectExists(kBucket, userId + "/kept.jpg"));
}

}  // namespace
}  // namespace qw::jobtest
