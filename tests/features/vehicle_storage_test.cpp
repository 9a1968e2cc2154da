// The photos and files of vehicles against the in-process stand-in backend:
// uploads online and queued, the removal of stored objects kept to the user's
// own folder, the re-parenting of uploads queued before the vehicle existed,
// the dropped-files loop of a form's save and the main-photo pick.
#include "core/log.h"
#include "features/attachments/dropped_files.h"
#include "features/vehicles/vehicle_form_actions.h"
#include "features/vehicles/vehicle_repo.h"
#include "platform/file_picker.h"
#include "sync/file_upload_service.h"
#include "sync/sync_fixture.h"
#include "ui/photos/photo_compressor.h"

#include <QFile>

namespace qw {
namespace {

using synctest::await;

const QString kBucket = QStringLiteral("vehicle-files");

// Runs a vehicle repository on the fixture's own client, database and sync engine, so a test can
// go offline, queue work and then read the server's rows and objects.
class VehicleStorageTest : public synctest::SyncFixture {
protected:
    void SetUp() override {
        SyncFixture::SetUp();
        FeatureRepo::Deps d;
        d.client = client.get();
        d.database = db.get();
        repo = std::make_unique<VehicleRepo>(d);
        repo->setSyncEngine(&engine());
    }
    // The repository was built on raw pointers to the client and database, so it goes before the
    // base takes those down.
    void TearDown() override {
        repo.reset();
        SyncFixture::TearDown();
    }
    std::unique_ptr<VehicleRepo> repo;
};

TEST_F(VehicleStorageTest, PhotosAndFilesUploadOrWaitForTheirVehicle) {
    const QByteArray jpeg = QByteArray("\xFF\xD8\xFF", 3) + QByteArray(20, 'j');
    const QString main = "vehicle_primary_1700000000000_0__AB-12.jpg";
    // An image upload gives an optional; value_or turns a missing one into an empty string, which
    // fails the comparison instead of throwing. The object is stored under the user's id, then the
    // file name.
    EXPECT_EQ(await(repo->uploadVehicleImage(main, jpeg)).value_or(""),
              client->publicUrl(kBucket, userId + "/" + main));
    const QString pdf = "vehicle_file_1700000000000_0__AB-12.pdf";
    EXPECT_EQ(await(repo->uploadFile(pdf, "%PDF-1.4", "application/pdf", "pdfs")),
              client->publicUrl(kBucket, userId + "/" + pdf));
    EXPECT_EQ(fetchPublic(kBucket, userId + "/" + pdf).headers["content-type"], "application/pdf");

    // Offline: local copies wait, named for a vehicle that has no id yet.
    state = ConnectivityState::offline;
    const QString localMain = await(repo->uploadVehicleImage("vehicle_primary_2_0__x.jpg", jpeg)).value_or("");
    // No fourth argument here, unlike the pdf above; the queue check below shows that such an
    // upload is meant for the images column.
    const QString localPhoto = await(repo->uploadFile("vehicle_img_2_0__x.jpg", jpeg, "image/jpeg"));
    // A leading slash marks a local path; an upload that had gone through would have given a URL.
    // The rest of the test needs both, hence the assert.
    ASSERT_TRUE(localMain.startsWith('/') && localPhoto.startsWith('/'));
    // The row is saved with the local paths in its image columns; they stand there until the
    // queued uploads are done.
    const QString id = await(repo->insertVehicle(Json{{"make", "Ford"},
                                                      {"model", "Focus"},
                                                      {"image_url", localMain.toStdString()},
                                                      {"images", Json::array({localPhoto.toStdString()})}}));
    // The third entry is already a public URL with no upload waiting. It is passed in as well to
    // show that it changes nothing: the queue still holds just two rows.
    for (const QString& entry : {localMain, localPhoto, client->publicUrl(kBucket, userId + "/" + main)})
        await(repo->fixUploadQueueParentId(entry, id));
    // The inner ORDER BY makes group_concat follow the order of queueing, main photo first, so the
    // text can be compared whole.
    EXPECT_EQ(query("SELECT group_concat(parent_column || ':' || parent_id) FROM (SELECT * FROM file_upload_queue "
                    "ORDER BY id)")
                  .at(0, 0)
                  .toText(),
              "image_url:" + id + ",images:" + id);

    state = ConnectivityState::online;
    drain();
    // The file uploads run between two drains of the sync. The second one is needed so that the
    // URLs that replace the local paths in the row also reach the server row read next.
    await(FileUploadService::instance().drainQueue());
    drain();
    const Json remote = *serverRow("vehicles", id);
    EXPECT_EQ(remote["image_url"], client->publicUrl(kBucket, userId + "/vehicle_primary_2_0__x.jpg").toStdString());
    EXPECT_EQ(remote["images"],
              Json::array({client->publicUrl(kBucket, userId + "/vehicle_img_2_0__x.jpg").toStdString()}));
    // Once its object is stored, the local copy of the main photo has to be gone.
    EXPECT_FALSE(QFile::exists(localMain));

    // A failed main photo gives none; a failed file throws to the caller.
    EXPECT_FALSE(await(repo->uploadVehicleImage("../escape.jpg", jpeg)).has_value());
    EXPECT_THROW(await(repo->uploadFile("../escape.pdf", "x", "application/pdf", "pdfs")), std::exception);

    // A client on which nobody signs up or in, so its repository has no user to name a folder
    // after.
    const std::unique_ptr<BackendClient> signedOut = makeClient();
    FeatureRepo::Deps d;
    d.client = signedOut.get();
    d.database = db.get();
    VehicleRepo anonymous(d);
    // Being signed out is not treated like a failed upload: even the image call, which gives an
    // empty optional for the bad name above, has to throw here.
    for (const auto& run : std::vector<std::function<void()>>{
             [&] { await(anonymous.uploadVehicleImage("a.jpg", jpeg)); },
             [&] { await(anonymous.uploadFile("a.pdf", "x", "application/pdf")); },
         }) {
        try {
            run();
            // Reached only when the call returns normally; without it a missing exception would
            // pass unnoticed.
            ADD_FAILURE() << "stored without a user";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Not authenticated");
        }
    }
}

TEST_F(VehicleStorageTest, QueuedUploadsWithAParentKeepIt) {
    // Two queue rows with the same local path that differ only in their parent: an empty one,
    // which counts as not set, and one already filled.
    for (const char* parent : {"", "already"})
        exec("INSERT INTO file_upload_queue (user_id, bucket_name, file_path_local, file_path_remote, content_type, "
             "parent_table, parent_id, parent_column, created_at) VALUES (?, 'vehicle-files', "
             "'/data/Quillworth/a.jpg', 'r', 'image/jpeg', 'vehicles', ?, 'images', 'now')",
             {userId, QString::fromLatin1(parent)});
    // Both rows match the path, but only the empty parent may take v1; overwriting the other would
    // move its upload to the wrong vehicle.
    await(repo->fixUploadQueueParentId("/data/Quillworth/a.jpg", "v1"));
    EXPECT_EQ(query("SELECT group_concat(parent_id) FROM (SELECT parent_id FROM file_upload_queue ORDER BY id)")
                  .at(0, 0)
                  .toText(),
              "v1,already");
}

// Only an object in the signed-in user's own folder is removed; whatever else
// follows a "vehicle-files" segment is left alone and logged.
TEST_F(VehicleStorageTest, AStoredFileIsRemovedOnlyFromTheUsersOwnFolder) {
    // A second account with an object of its own, which the cases below try to reach from the
    // first one.
    const std::unique_ptr<BackendClient> other = makeClient();
    const QString otherId = signUp(*other, "other@example.com");
    await(client->upload(kBucket, userId + "/mine.pdf", "M", UploadOptions{}));
    await(client->upload(kBucket, userId + "/sub/deep.jpg", "D", UploadOptions{}));
    await(other->upload(kBucket, otherId + "/theirs.pdf", "T", UploadOptions{}));
    // The cases append to this with plain string joining, so "..", "%2E%2E" and "//" arrive at the
    // call exactly as written.
    const QString base = client->publicUrl(kBucket, QString());
    struct Case {
        const char* name;
        QString url;
        bool removes;
        bool logged;
    };
    // The refused URLs that name mine.pdf come before the case that removes it, so the object is
    // still there when they are tried. A local path is no storage URL at all: no request, and
    // nothing to log either.
    const Case cases[] = {
        {"another user's folder", client->publicUrl(kBucket, otherId + "/theirs.pdf"), false, true},
        {"climbing out of the own folder", base + userId + "/../" + otherId + "/theirs.pdf", false, true},
        {"climbing out, encoded", base + userId + "/%2E%2E/" + otherId + "/theirs.pdf", false, true},
        {"a dot segment", base + userId + "/./mine.pdf", false, true},
        {"an empty segment", base + userId + "//mine.pdf", false, true},
        {"the bucket alone", base, false, true},
        {"the own folder alone", base + userId, false, true},
        {"a local path", dir.path() + "/Quillworth/vehicle_img_1.jpg", false, false},
        {"the own object", client->publicUrl(kBucket, userId + "/mine.pdf"), true, false},
        {"the own object in a subfolder", client->publicUrl(kBucket, userId + "/sub/deep.jpg"), true, false},
    };
    synctest::LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The capture keeps collecting, so a refusal logged by an earlier case would otherwise
        // count for this one.
        log.lines.clear();
        // Comparing request counts shows whether the server was contacted at all: a refusal has to
        // come before any request, not as the server's answer.
        const int before = server->requestCount();
        await(repo->deleteStorageFile(c.url));
        EXPECT_EQ(server->requestCount() > before, c.removes);
        EXPECT_EQ(log.count("storage delete refused") > 0, c.logged);
    }
    // The end state confirms what the counts suggest: both own objects are gone and the other
    // user's is untouched.
    EXPECT_FALSE(objectExists(kBucket, userId + "/mine.pdf"));
    EXPECT_FALSE(objectExists(kBucket, userId + "/sub/deep.jpg"));
    EXPECT_TRUE(objectExists(kBucket, otherId + "/theirs.pdf"));
}

TEST_F(VehicleStorageTest, DroppedFilesGoOneAfterTheOther) {
    struct Case {
        const char* name;
        QStringList kept;
        QStringList earlier;
        QStringList acted;
    };
    // An entry is dropped when it was there earlier, is not kept and is not empty: from "", a, b
    // with a kept, only b is left. Duplicates are not merged, so x listed twice is acted on twice.
    const Case cases[] = {
        {"nothing dropped", {"a", "b"}, {"a", "b"}, {}},
        {"empty entries are skipped", {"a"}, {"", "a", "b"}, {"b"}},
        {"listed twice, acted on twice", {}, {"x", "x"}, {"x", "x"}},
        {"a failing first entry does not stop the second", {}, {"fails", "next"}, {"fails", "next"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList acted;
        DroppedFileAction action = [&acted](QString entry) -> QCoro::Task<void> {
            // Noted before the throw, so a failing entry still shows up in the list of those acted
            // on.
            acted << entry;
            if (entry == QLatin1String("fails")) throw std::runtime_error("storage refused");
            co_return;
        };
        // An exception that got out of the loop would be rethrown here and end the test, so the
        // failing case also shows that the loop swallows it.
        await(forEachDroppedUrl(action, c.kept, c.earlier));
        EXPECT_EQ(acted, c.acted);
    }
}

// A picker that hands back what the test gave it.
class HandedPicker : public FilePicker {
public:
    QCoro::Task<QList<PickedFile>> pickImages(bool, std::optional<int>) override {
        ++asked;
        // Thrown inside a coroutine, so the error reaches the caller when it awaits the task, not
        // at the call.
        if (failure) throw PickError(*failure, "picker failed");
        co_return files;
    }
    QCoro::Task<QList<PickedFile>> pickFiles(bool) override { co_return files; }
    QList<PickedFile> files;
    std::optional<QString> failure;
    int asked = 0;
};

TEST(VehicleMainPhoto, PickedCompressedAndRefusedWhenTooLarge) {
    HandedPicker picker;
    // The picker is installed for the whole process as a pointer to a local, so it has to be taken
    // out again before this test returns.
    FilePicker::setInstance(&picker);
    int compressed = 0;
    QList<QByteArray> compressorGives;
    std::pair<int, int> asked;
    // Replaces the real compressor with one that notes its input and gives back what the case
    // prescribes. It captures locals by reference and must not stay installed after the test.
    PhotoCompressor::compressAllOperation = [&](QList<QByteArray> photos, PhotoCompressor::Progress,
                                                PhotoCompressor::Skip, int maxWidth,
                                                int quality) -> QCoro::Task<QList<QByteArray>> {
        // Counts photos, not calls; 0 therefore proves that a photo was turned away before
        // compression.
        compressed += int(photos.size());
        asked = {maxWidth, quality};
        co_return compressorGives;
    };
    struct Case {
        const char* name;
        QList<PickedFile> files;
        QList<QByteArray> compressorGives;
        bool saving;
        std::optional<QString> failure;
        std::optional<QByteArray> photo;
        QStringList toasts;
        int compressed;
    };
    const qint64 mib = 1024 * 1024;
    // The third field of a picked file is its stated size, and the limit goes by that: the content
    // is just "raw" in every case. 60 MiB, or 62,914,560 bytes, still passes and 61 MiB does not.
    // An empty answer from the compressor ends in the same message as a file that is too large,
    // but with a compressed count of 1 instead of 0.
    const Case cases[] = {
        {"cancelled", {}, {}, false, std::nullopt, std::nullopt, {}, 0},
        {"a photo",
         {{"car.jpg", "/p/car.jpg", 3 * mib, "raw"}},
         {"small"},
         false,
         std::nullopt,
         QByteArray("small"),
         {"ok vehicles.images_added"},
         1},
        {"61 MiB, refused before compression",
         {{"big.jpg", "/p/big.jpg", 61 * mib, "raw"}},
         {"small"},
         false,
         std::nullopt,
         std::nullopt,
         {"error vehicles.image_too_large"},
         0},
        {"exactly 60 MiB",
         {{"edge.jpg", "/p/edge.jpg", 60 * mib, "raw"}},
         {"small"},
         false,
         std::nullopt,
         QByteArray("small"),
         {"ok vehicles.images_added"},
         1},
        {"the compressor gives nothing",
         {{"bad.jpg", "/p/bad.jpg", mib, "raw"}},
         {},
         false,
         std::nullopt,
         std::nullopt,
         {"error vehicles.image_too_large"},
         1},
        {"while saving", {{"car.jpg", "/p/car.jpg", mib, "raw"}}, {"small"}, true, std::nullopt, std::nullopt, {}, 0},
        {"the picker fails",
         {},
         {},
         false,
         QStringLiteral("photo_access_denied"),
         std::nullopt,
         {"error common.error"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        picker.files = c.files;
        picker.failure = c.failure;
        compressorGives = c.compressorGives;
        compressed = 0;
        QStringList toasts;
        // A new form for each case, so a photo set by one cannot pass for the result of the next.
        auto form = std::make_shared<VehicleFormFields>();
        form->saving = c.saving;
        // Gives the key back as the text, so the expected toasts hold keys and do not depend on a
        // language.
        form->translate = [](const QString& key, const QStringList&) { return key; };
        form->toast = [&toasts](ToastType kind, const QString& text) {
            toasts << (kind == ToastType::success ? "ok " : "error ") + text;
        };
        // In the case of the failing picker this has to return normally: the error becomes a toast
        // and must not reach the caller.
        await(pickMainPhoto(form));
        EXPECT_EQ(form->newMainPhoto, c.photo);
        EXPECT_EQ(toasts, c.toasts);
        EXPECT_EQ(compressed, c.compressed);
        // The pair is written only when the compressor runs; in the other cases it would still
        // hold an earlier case's values. The request is for a width of at most 1200 at quality 85.
        if (c.compressed) {
            EXPECT_EQ(asked, std::make_pair(1200, 85));
        }
    }
    // Both hooks are process-wide and refer to locals of this test, so later tests need them put
    // back.
    FilePicker::setInstance(nullptr);
    PhotoCompressor::compressAllOperation = &PhotoCompressor::compressAll;
}

TEST(VehicleFiles, LabelOfStoredFiles) {
    // The plate is trimmed and put in capitals, and it wins over make and model when there is one.
    EXPECT_EQ(vehicleFileLabel(" ab-12 ", "Ford", "Focus"), "AB-12");
    // Without a plate, make and model are trimmed one by one and joined with a single space, their
    // case unchanged.
    EXPECT_EQ(vehicleFileLabel("", " Ford ", " Focus "), "Ford Focus");
    EXPECT_EQ(vehicleFileLabel("", "", ""), "");
}

}  // namespace
}  // namespace qw
