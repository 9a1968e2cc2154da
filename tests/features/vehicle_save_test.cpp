// The save of the vehicle form against the in-process stand-in backend: the change map, the
// stored names of new files, the edit note and count entries, an add made offline that
// reaches the backend with its files, an edit that removes files from storage, and two devices
// where a photo added on one stays when the other's open form saves.
#include "core/stored_file_name.h"
#include "features/vehicles/vehicle_save.h"
#include "sync/file_upload_service.h"
#include "sync/initial_sync.h"
#include "sync/sync_fixture.h"

namespace qw {
namespace {

using synctest::await;

// Shared by the direct uploads, the URL-to-path lookup in objectOf and the objectExists checks, so
// they all look in the same bucket.
const QString kBucket = QStringLiteral("vehicle-files");

// The number after the plate is the file's index among the new ones plus the count already stored:
// index 1 after three stored gives "-4". A sum of 0 leaves the number out, so the first photo of a
// new vehicle ends in "AB-12.jpg". The extension is lowercased, and a name without one gets
// ".dat".
TEST(VehicleSaveNames, StoredNamesOfNewFiles) {
    struct Case {
        const char* name;
        QString fileName;
        const char* expected;
    };
    const Case cases[] = {
        {"the second new photo after three stored", vehiclePhotoFileName("AB-12", 1700000000000, 1, 3),
         "vehicle_img_1700000000000_1__AB-12-4.jpg"},
        {"the first photo of a new vehicle", vehiclePhotoFileName("AB-12", 5, 0, 0), "vehicle_img_5_0__AB-12.jpg"},
        {"a PDF picked in capitals", vehicleFileFileName("Ford-Focus", 5, 0, 1, "Manual.PDF"),
         "vehicle_file_5_0__Ford-Focus-1.pdf"},
        {"a file without extension", vehicleFileFileName("vehicle", 5, 2, 0, "README"),
         "vehicle_file_5_2__vehicle-2.dat"},
        {"the main photo", vehicleMainPhotoFileName("AB-12", 5), "vehicle_primary_5_0__AB-12.jpg"},
        {"the main photo without plate, make or model", vehicleMainPhotoFileName("", 5),
         "vehicle_primary_5_0__vehicle.jpg"},
    };
    // c.name is printed on failure, since all cases share this one line.
    for (const Case& c : cases) EXPECT_EQ(c.fileName, c.expected) << c.name;
    EXPECT_EQ(contentTypeForFileName("Manual.PDF"), "application/pdf");
    EXPECT_EQ(contentTypeForFileName("README"), "application/octet-stream");
}

TEST(VehicleSaveNames, ChangeMapAndEditNote) {
    // The padded and lowercase values show what the map normalises: outer blanks go, the plate is
    // uppercased with its inner spaces kept, and an empty or blank text becomes null.
    VehicleFormInput in;
    in.make = " Ford ";
    in.model = "Focus";
    in.year = "2016";
    in.plate = " ab 12 cd ";
    in.vin = "";
    in.notes = "  ";
    in.clientId = QStringLiteral("c1");
    in.clientName = QStringLiteral("Ann");
    const Json map = vehicleChangeMap(in);
    QStringList keys;
    for (auto it = map.begin(); it != map.end(); ++it) keys << QString::fromStdString(it.key());
    // The joined string checks the order as well as the set of keys. Fields the form left
    // untouched, such as color and key_type, are listed too, so the map always names the whole set
    // checked here.
    EXPECT_EQ(keys.join(','), "make,model,year,license_plate,vin,color,notes,client_id,client_name,key_type,"
                              "immobilizer_type");
    EXPECT_EQ(map["make"], "Ford");
    // The form holds the year as text, while the map holds a number.
    EXPECT_EQ(map["year"], 2016);
    EXPECT_EQ(map["license_plate"], "AB 12 CD");
    EXPECT_TRUE(map["vin"].is_null());
    EXPECT_TRUE(map["notes"].is_null());
    // A year that is not wholly numeric becomes null; it is not cut down to its leading digits.
    in.year = "20x6";
    EXPECT_TRUE(vehicleChangeMap(in)["year"].is_null());

    // Equal to the normalised form except for the year, 2015 against 2016, so the note must name
    // that field alone. Fields unset here and null in the map do not count as changed.
    Vehicle before;
    before.make = "Ford";
    before.model = "Focus";
    before.year = 2015;
    before.licensePlate = "AB 12 CD";
    before.clientId = "c1";
    before.clientName = "Ann";
    Json changes = map;
    changes["images"] = Json::array({"new.jpg"});
    const std::optional<QString> note = vehicleUpdateNote(before.toJson(), changes);
    ASSERT_TRUE(note.has_value());
    // The note is itself JSON: a message key plus named arguments, with the field names also given
    // as keys and not as finished text.
    const Json parsed = Json::parse(note->toStdString());
    EXPECT_EQ(parsed["key"], "vehicles.history_fields_updated");
    EXPECT_EQ(parsed["namedArgs"]["fields"], "vehicles.field_year");
    EXPECT_EQ(parsed["namedArgs"]["details"], "vehicles.field_year: 2015 → 2016");
    // With the year back at 2015 only the images entry still differs, and that alone yields no
    // note.
    changes["year"] = 2015;
    EXPECT_FALSE(vehicleUpdateNote(before.toJson(), changes).has_value());  // the photo list is no field
}

// Entries come from comparing the vehicle before the edit with the lists left after it. Photos are
// reported before files, and kinds without a change get no entry. The main photo counts as a
// photo: replacing it gives a single photo_added and no photo_removed, while clearing it gives
// photo_removed.
TEST(VehicleSaveNames, CountEntriesOfAnEdit) {
    Vehicle before;
    before.images = {"a.jpg", "b.jpg"};
    before.pdfs = {"m.pdf", "n.PDF", "x.docx"};
    before.imageUrl = "main.jpg";
    struct Case {
        const char* name;
        QStringList photos;
        QStringList files;
        // nullopt stands for a vehicle left without a main photo.
        std::optional<QString> main;
        QList<VehicleCountEntry> entries;
    };
    const Case cases[] = {
        {"nothing changed", {"a.jpg", "b.jpg"}, {"m.pdf", "n.PDF", "x.docx"}, QStringLiteral("main.jpg"), {}},
        {"a photo and a PDF removed",
         {"a.jpg"},
         {"n.PDF", "x.docx"},
         QStringLiteral("main.jpg"),
         {{"photo_removed", 1}, {"pdf_removed", 1}}},
        {"two photos and a file added",
         {"a.jpg", "b.jpg", "c.jpg", "d.jpg"},
         {"m.pdf", "n.PDF", "x.docx", "y.zip"},
         QStringLiteral("main.jpg"),
         {{"photo_added", 2}, {"file_added", 1}}},
        {"the main photo replaced",
         {"a.jpg", "b.jpg"},
         {"m.pdf", "n.PDF", "x.docx"},
         QStringLiteral("other.jpg"),
         {{"photo_added", 1}}},
        {"the main photo removed",
         {"a.jpg", "b.jpg"},
         {"m.pdf", "n.PDF", "x.docx"},
         std::nullopt,
         {{"photo_removed", 1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vehicleAttachmentEntries(before, c.photos, c.files, c.main), c.entries) << c.name;
}

// Runs a real VehicleRepo on the fixture's client, local database and sync engine. Tests switch
// the inherited state between offline and online and call drain() to push what is queued.
class VehicleSaveTest : public synctest::SyncFixture {
protected:
    // The base class goes first, because the repo is built from its client, database and engine.
    void SetUp() override {
        SyncFixture::SetUp();
        repo = std::make_unique<VehicleRepo>(depsFor(client.get()));
        repo->setSyncEngine(&engine());
    }
    // The repo holds raw pointers to the fixture's objects, so it is destroyed before the base
    // class tears them down.
    void TearDown() override {
        repo.reset();
        SyncFixture::TearDown();
    }
    FeatureRepo::Deps depsFor(BackendClient* backend) {
        FeatureRepo::Deps d;
        d.client = backend;
        d.database = db.get();
        return d;
    }
    // Adds and edits share these values, so an edit that starts from a vehicle added this way
    // differs only in its attachments. The plate is typed in lowercase and stored as "AB-123-C".
    static VehicleFormInput fordFocus() {
        VehicleFormInput in;
        in.make = "Ford";
        in.model = "Focus";
        in.year = "2019";
        in.plate = "ab-123-c";
        in.clientId = QStringLiteral("c1");
        in.clientName = QStringLiteral("Ann");
        return in;
    }
    // Returns the history of one vehicle in insertion order, with the count appended where details
    // has one: "created", but "photo_removed 1".
    QStringList types(const QString& vehicleId) {
        QStringList out;
        const SqlResult r =
            query("SELECT type, details FROM vehicle_history WHERE vehicle_id = ? ORDER BY rowid", {vehicleId});
        for (int i = 0; i < r.rowCount(); ++i) {
            const QString details = r.value(i, u"details").toText();
            // Parsing an empty string would throw, so an entry without details becomes a null
            // value and gets no count.
            const Json d = details.isEmpty() ? Json() : Json::parse(details.toStdString());
            out << r.value(i, u"type").toText() + (d.is_object() && d.contains("count")
                                                       ? QStringLiteral(" ") + QString::number(d["count"].get<int>())
                                                       : QString());
        }
        return out;
    }
    // Turns a stored URL into its object path for this user. A value that is no such URL gives a
    // marker text, which makes a failed path comparison readable.
    QString objectOf(const std::string& url) {
        return ownedStorageObjectPath(QString::fromStdString(url), kBucket, userId).value_or("<not an object>");
    }
    // Ford Focus added online with two photos, as an edit form loads it.
    Vehicle addedWithTwoPhotos() {
        // A JPEG start marker and filler; the suffixes added below make each photo's content
        // different. The explicit length 3 fixes how many bytes are taken.
        const QByteArray jpeg = QByteArray("\xFF\xD8\xFF", 3) + QByteArray(16, 'j');
        VehicleSaveRequest add;
        add.input = fordFocus();
        add.newPhotos = {jpeg + "a1", jpeg + "a2"};
        // The stamp becomes part of the stored file names, so a fixed value makes them
        // predictable.
        add.stampMs = 1;
        const QString id = await(saveVehicle(*repo, add))->value("id").toString();
        return *await(repo->getVehicle(id));
    }
    std::unique_ptr<VehicleRepo> repo;
};

// Added offline with two photos, a PDF and a main photo; once back online the row holds URLs;
// editing it to remove a photo and the PDF writes the entries and deletes both objects.
TEST_F(VehicleSaveTest, AnOfflineAddReachesTheBackendAndAnEditRemovesFilesFromStorage) {
    const QByteArray jpeg = QByteArray("\xFF\xD8\xFF", 3) + QByteArray(16, 'j');
    // Set before the save, so that the row and its files have to wait in the local queues.
    state = ConnectivityState::offline;
    VehicleSaveRequest add;
    add.input = fordFocus();
    add.newPhotos = {jpeg + "1", jpeg + "2"};
    add.newFiles = {NamedFile{"%PDF-1.4", "Manual.pdf"}};
    add.newMainPhoto = jpeg + "main";
    add.stampMs = 1700000000000;
    const std::optional<QVariantMap> result = await(saveVehicle(*repo, add));
    ASSERT_TRUE(result.has_value());
    const QString id = result->value("id").toString();
    EXPECT_EQ(result->value("license_plate").toString(), "AB-123-C");
    EXPECT_EQ(result->value("client_name").toString(), "Ann");
    // An add writes one "created" entry, with no photo or file counts, although it brings four
    // files.
    EXPECT_EQ(types(id), QStringList{"created"});
    // Two photos, one PDF and the main photo make four queued uploads.
    EXPECT_EQ(query("SELECT COUNT(*) FROM file_upload_queue WHERE parent_id = ?", {id}).at(0, 0).toInteger(), 4);

    state = ConnectivityState::online;
    // The file queue is drained separately from the sync queue. The second drain() pushes any row
    // change that the finished uploads leave behind, before the queue and the server row are
    // checked.
    drain();
    await(FileUploadService::instance().drainQueue());
    drain();
    EXPECT_TRUE(queue().empty());
    const Json row = *serverRow("vehicles", id);
    ASSERT_EQ(row["images"].size(), 2u);
    // Second new photo with none stored before: 1 + 0 gives the suffix "-1". The PDF and the main
    // photo have index 0 and so no suffix.
    EXPECT_EQ(objectOf(row["images"][1]), userId + "/vehicle_img_1700000000000_1__AB-123-C-1.jpg");
    EXPECT_EQ(objectOf(row["pdfs"][0]), userId + "/vehicle_file_1700000000000_0__AB-123-C.pdf");
    EXPECT_EQ(objectOf(row["image_url"]), userId + "/vehicle_primary_1700000000000_0__AB-123-C.jpg");

    // The edit form loads the synced vehicle, then the user removes a photo and the PDF.
    const Vehicle loaded = *await(repo->getVehicle(id));
    // The edit has to start from uploaded URLs, since the objects to delete are found through
    // them.
    ASSERT_TRUE(loaded.images.first().startsWith("http"));
    VehicleSaveRequest edit;
    edit.input = fordFocus();
    edit.vehicleId = id;
    // The baseline is what the form loaded and the stored lists are what the user kept; what is in
    // the first but not in the second counts as removed. Here that is images[1] and the PDF.
    edit.baseline = loaded.toJson();
    edit.storedPhotos = {loaded.images[0]};
    edit.storedFiles = {};
    edit.storedMainPhoto = loaded.imageUrl;
    edit.stampMs = 1700000001000;
    // An add returns the new row, an edit returns no value.
    EXPECT_FALSE(await(saveVehicle(*repo, edit)).has_value());
    EXPECT_EQ(types(id), (QStringList{"created", "updated", "photo_removed 1", "pdf_removed 1"}));
    // Checked before drain(): for an online edit the objects are already gone once the save has
    // finished.
    EXPECT_FALSE(objectExists(kBucket, objectOf(row["images"][1].get<std::string>())));
    EXPECT_FALSE(objectExists(kBucket, objectOf(row["pdfs"][0].get<std::string>())));
    EXPECT_TRUE(objectExists(kBucket, objectOf(row["images"][0].get<std::string>())));
    EXPECT_TRUE(objectExists(kBucket, objectOf(row["image_url"].get<std::string>())));
    drain();
    EXPECT_EQ((*serverRow("vehicles", id))["images"], Json::array({row["images"][0]}));
}

// Device A's edit form is open; device B adds a photo; A removes another one and saves. The
// removal compares with what A's form loaded, so B's photo stays in storage and in the row.
TEST_F(VehicleSaveTest, APhotoAddedOnAnotherDeviceWhileTheFormIsOpenStays) {
    const QByteArray jpeg = QByteArray("\xFF\xD8\xFF", 3) + QByteArray(16, 'j');
    const Vehicle opened = addedWithTwoPhotos();  // A's form loads it
    const QString id = opened.id;
    ASSERT_EQ(opened.images.size(), 2);

    // B: another session of the same user stores a photo and writes it into the row.
    const std::unique_ptr<BackendClient> deviceB = makeClient();
    await(deviceB->signInWithPassword("owner@example.com", "secret-pass-1"));
    // Device B gets its own directory, so its pull does not touch A's local rows.
    AppDatabase secondDb(AppDatabaseOptions{dir.path() + "/b"});
    {
        InitialSync pull(&secondDb, deviceB.get());
        await(pull.pullTable("vehicles", userId));
    }
    const QString path = userId + "/vehicle_img_2_0__from-b.jpg";
    await(deviceB->upload(kBucket, path, jpeg + "b", UploadOptions{}));
    const QString bUrl = deviceB->publicUrl(kBucket, path);
    // The update replaces the whole images column, so B sends the two existing URLs along with its
    // own.
    Json images = Json::array();
    for (const QString& u : opened.images) images.push_back(u.toStdString());
    images.push_back(bUrl.toStdString());
    await(deviceB->from("vehicles").update(Json{{"images", images}}).eq("id", Json(id.toStdString())).execute());
    // A pulls the change in the background while the form stays open.
    {
        // A's local row now lists three photos, while the open form still knows two.
        InitialSync pull(db.get(), client.get());
        await(pull.pullTable("vehicles", userId));
    }

    VehicleSaveRequest edit;
    edit.input = fordFocus();
    edit.vehicleId = id;
    // Baseline [p0, p1] against kept [p0] marks only p1 as removed. Taken out of the current [p0,
    // p1, b], that leaves [p0, b]. Compared with the freshly pulled row instead, b would look
    // removed too, and its object would be deleted.
    edit.baseline = opened.toJson();
    edit.storedPhotos = {opened.images[0]};  // A removed the second photo
    edit.stampMs = 3;
    await(saveVehicle(*repo, edit));
    drain();
    EXPECT_TRUE(objectExists(kBucket, path));
    EXPECT_FALSE(objectExists(kBucket, objectOf(opened.images[1].toStdString())));
    const Json server = *serverRow("vehicles", id);
    EXPECT_EQ(server["images"], Json::array({opened.images[0].toStdString(), bUrl.toStdString()}));
    // The local row must end with the same list in the same order as the server's.
    EXPECT_EQ((*await(repo->getVehicle(id))).images, (QStringList{opened.images[0], bUrl}));
}

// An edit saved offline leaves the photo it dropped in storage while the update waits (the
// backend's row still names it, and the update may yet be refused); the push removes it.
TEST_F(VehicleSaveTest, AnOfflineEditRemovesTheDroppedPhotoOnlyWithThePush) {
    const Vehicle loaded = addedWithTwoPhotos();
    const QString id = loaded.id;
    ASSERT_EQ(loaded.images.size(), 2);

    state = ConnectivityState::offline;
    VehicleSaveRequest edit;
    edit.input = fordFocus();
    edit.vehicleId = id;
    edit.baseline = loaded.toJson();
    edit.storedPhotos = {loaded.images[0]};
    edit.stampMs = 2;
    await(saveVehicle(*repo, edit));
    // The save has finished, but the update is still queued, so the object must still be there.
    EXPECT_TRUE(objectExists(kBucket, objectOf(loaded.images[1].toStdString()))) << "removed while only queued";

    state = ConnectivityState::online;
    // Pushing the update is what triggers the deletion; the edit has no new files, so the upload
    // queue needs no drain.
    drain();
    EXPECT_TRUE(queue().empty());
    EXPECT_FALSE(objectExists(kBucket, objectOf(loaded.images[1].toStdString())));
    EXPECT_TRUE(objectExists(kBucket, objectOf(loaded.images[0].toStdString())));
    EXPECT_EQ((*serverRow("vehicles", id))["images"], Json::array({loaded.images[0].toStdString()}));
}

TEST_F(VehicleSaveTest, AnEditWithoutChangesStillWritesAnUpdatedEntryWithoutNote) {
    VehicleSaveRequest add;
    add.input = fordFocus();
    add.stampMs = 1;
    const QString id = await(saveVehicle(*repo, add))->value("id").toString();
    VehicleSaveRequest edit;
    edit.input = fordFocus();
    edit.vehicleId = id;
    // The baseline is the vehicle just stored and the form holds the same values, so no field
    // differs.
    edit.baseline = (*await(repo->getVehicle(id))).toJson();
    edit.stampMs = 2;
    await(saveVehicle(*repo, edit));
    EXPECT_EQ(types(id), (QStringList{"created", "updated"}));
    // No filter on the vehicle is needed, as this test stores only one. The note stays null, yet
    // details still identifies the vehicle by make, model and normalised plate.
    EXPECT_TRUE(query("SELECT note FROM vehicle_history WHERE type = 'updated'").at(0, 0).isNull());
    EXPECT_EQ(Json::parse(
                  query("SELECT details FROM vehicle_history WHERE type = 'updated'").at(0, 0).toText().toStdString()),
              (Json{{"make", "Ford"}, {"model", "Focus"}, {"plate", "AB-123-C"}}));
}

}  // namespace
}  // namespace qw
