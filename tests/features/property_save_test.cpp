// The property form's save apart from its widgets, against the in-process stand-in: the
// change map and unit fields, the edit note, the stored names and history entries of
// attachments, an offline create whose uploads wait for the new id, and the dropped files of
// an edit, removed from storage only once the backend has the update.
#include "core/stored_file_name.h"
#include "features/properties/property_save.h"
#include "sync/file_upload_service.h"
#include "sync/initial_sync.h"
#include "sync/sync_fixture.h"

namespace qw {
namespace {

using synctest::await;

// objectOf resolves URLs against this bucket and the existence checks look in it, so it has to be
// the one the save uploads into.
const QString kBucket = QStringLiteral("property-files");

TEST(PropertySaveRules, UnitFieldsAndDuplicateNames) {
    struct Count {
        const char* typed;
        int fields;
    };
    // Spaces around the number are dropped and the result is capped, so "1000" gives 999. Text
    // that is not a whole number gives 0 instead of its leading digits: "2.5" is 0, not 2.
    for (const Count& c : {Count{"", 0}, Count{"3", 3}, Count{" 12 ", 12}, Count{"1000", 999}, Count{"-4", 0},
                           Count{"x", 0}, Count{"2.5", 0}})
        EXPECT_EQ(unitFieldCount(c.typed), c.fields) << c.typed;

    // A handed-in count wins; below 1 the handed-in names decide, never beyond 999.
    const QStringList three{"A", "B", "C"};
    // With 1200 names and no count, the fallback to the names has to hit the same cap and give
    // 999.
    QStringList many;
    for (int i = 0; i < 1200; ++i) many << QString::number(i);
    struct Prefill {
        const char* count;
        QStringList names;
        int fields;
    };
    // A readable count that is too large is clamped, so "1200" gives 999 despite three names.
    // Twenty nines do not fit an integer and count as unreadable, so there the three names decide
    // and the result is 3, not 999.
    for (const Prefill& p : {Prefill{"1200", three, 999}, Prefill{" 12 ", three, 12}, Prefill{"abc", three, 3},
                             Prefill{"0", three, 3}, Prefill{"-4", three, 3}, Prefill{"", {}, 0},
                             Prefill{"99999999999999999999", three, 3}, Prefill{"", many, 999}})
        EXPECT_EQ(prefillUnitCount(p.count, p.names), p.fields) << p.count;

    struct Visible {
        QStringList units;
        int shown;
    };
    // Fields are shown up to and including the first empty one, or as many as there are names when
    // none is empty. In A, "", C the gap at index 1 makes it 2, so C stays hidden until the gap is
    // filled.
    for (const Visible& v : {Visible{{}, 0}, Visible{{"", "", ""}, 1}, Visible{{"A", "", "C"}, 2},
                             Visible{{"A", "B"}, 2}, Visible{{"A", "B", ""}, 3}})
        EXPECT_EQ(visibleUnitFields(v.units), v.shown) << v.units.join(',').toStdString();

    struct Duplicate {
        QStringList units;
        std::optional<QString> found;
    };
    // Names are compared without case or surrounding spaces, and the one reported is trimmed. It
    // is the first repeat met in list order: in A, B, b, a the b at index 2 comes before the a at
    // index 3.
    const Duplicate duplicates[] = {
        {{"Flat 1", "  flat 1 "}, QStringLiteral("flat 1")},
        {{"A", "", "", "B"}, std::nullopt},  // empty names are never duplicates
        {{"A", "B", "b", "a"}, QStringLiteral("b")},
        {{"Ä", "ä"}, QStringLiteral("ä")},
    };
    for (const Duplicate& d : duplicates) EXPECT_EQ(duplicateUnitName(d.units), d.found);
}

TEST(PropertySaveRules, ChangeMapAndEditNote) {
    PropertyFormInput in;
    in.name = "  ";
    in.address = " 1 Quay ";
    in.city = " ";
    in.unitCount = "3";
    in.units = {"", "", ""};
    in.clientId = QStringLiteral("c1");
    in.clientName = QStringLiteral("Ann");
    const Json map = propertyChangeMap(in);
    QStringList keys;
    // The expected order is not alphabetical, so the test also holds Json to keeping insertion
    // order. Fields left unset, such as state and notes, still have their key; a key added to the
    // map has to be added here too.
    for (auto it = map.begin(); it != map.end(); ++it) keys << QString::fromStdString(it.key());
    EXPECT_EQ(keys.join(','),
              "name,address,city,state,zip_code,property_type,unit_count,units,notes,client_id,client_name");
    EXPECT_EQ(map["name"], "");
    EXPECT_EQ(map["property_type"], "");  // no type chosen while the type list is empty
    EXPECT_EQ(map["address"], "1 Quay");
    // A blank city becomes null, while the blank name above stays an empty string.
    EXPECT_TRUE(map["city"].is_null());
    EXPECT_EQ(map["unit_count"], 3);
    // Empty unit names are kept in their places, so the list still has as many entries as
    // unit_count says.
    EXPECT_EQ(map["units"], Json::array({"", "", ""}));

    // The stored row the note is compared with. The forms built in the loop below start out equal
    // to it in the fields the note covers.
    Property before;
    before.name = "Harbour";
    before.address = "1 Quay";
    before.propertyType = "properties.type_office";
    before.clientName = "Ann";
    before.units = {"A", "B"};
    struct Case {
        // One edit made to an otherwise unchanged form. Changed fields are joined with a comma in
        // fields, and details has one line for each, as label, old value, arrow, new value; a
        // field without an old value leaves two spaces after the colon.
        const char* name;
        std::function<void(PropertyFormInput&)> edit;
        const char* fields;  // none: no note
        const char* details;
    };
    const Case cases[] = {
        {"only the notes, without a unit count", [](PropertyFormInput& i) { i.notes = "gate code 4711"; },
         "properties.field_notes", "properties.field_notes:  → gate code 4711"},
        {"nothing", [](PropertyFormInput&) {}, nullptr, nullptr},
        {"an empty unit name added", [](PropertyFormInput& i) { i.units << ""; }, nullptr, nullptr},
        {"a unit renamed and the type",
         [](PropertyFormInput& i) {
             // The units are set before the type, yet the note is expected to name the type first:
             // its order comes from the fields, not from the order of the edits.
             i.units = {"A", "C"};
             i.propertyType = "properties.type_retail";
         },
         "properties.field_type, properties.field_unit_names",
         "properties.field_type: properties.type_office → properties.type_retail\n"
         "properties.field_unit_names: A, B → A, C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so that one case's edit cannot show up in the next one's note.
        PropertyFormInput same;
        same.name = "Harbour";
        same.address = "1 Quay";
        same.propertyType = "properties.type_office";
        same.units = {"A", "B"};
        same.clientId = QStringLiteral("c9");  // the id is no field of the note
        same.clientName = QStringLiteral("Ann");
        c.edit(same);
        Json changes = propertyChangeMap(same);
        // Files are not form fields: even with images in the changes, the case that edits nothing
        // must give no note.
        changes["images"] = Json::array({"new.jpg"});
        const std::optional<QString> note = propertyUpdateNote(before.toJson(), changes);
        if (!c.fields) {
            EXPECT_FALSE(note.has_value()) << note.value_or("").toStdString();
            continue;
        }
        ASSERT_TRUE(note.has_value());
        // The note is itself JSON text, a message key with its named arguments, so it is parsed
        // here instead of compared as a string.
        const Json parsed = Json::parse(note->toStdString());
        EXPECT_EQ(parsed["key"], "properties.history_fields_updated");
        EXPECT_EQ(parsed["namedArgs"]["fields"], c.fields);
        EXPECT_EQ(parsed["namedArgs"]["details"], c.details);
    }
    // The number at the end is the index among the new files plus the count already stored: 1 + 2
    // gives "-3". A sum of 0 leaves it out, as in the PDF name below.
    EXPECT_EQ(propertyPhotoFileName("harbour", 17, 1, 2), "property_img_17_1__harbour-3.jpg");
    EXPECT_EQ(propertyPdfFileName("harbour", 17, 0, 0), "property_pdf_17_0__harbour.pdf");
}

// Runs the save through a real PropertyRepo on the fixture's client, database and sync engine, so
// the tests can look at the local rows, the queues and the server side of one save.
class PropertySaveTest : public synctest::SyncFixture {
protected:
    void SetUp() override {
        SyncFixture::SetUp();
        // The base SetUp has to come first: the repo is given raw pointers to the client and
        // database the base class holds.
        FeatureRepo::Deps d;
        d.client = client.get();
        d.database = db.get();
        repo = std::make_unique<PropertyRepo>(d);
        repo->setSyncEngine(&engine());
    }
    void TearDown() override {
        // The repo goes before the base class tears down what its raw pointers refer to.
        repo.reset();
        SyncFixture::TearDown();
    }
    // The edits below send this same form again, so what they change is the files alone.
    static PropertyFormInput harbour() {
        PropertyFormInput in;
        in.name = "Harbour View";
        in.address = "1 Quay";
        in.propertyType = "properties.type_apartment";
        in.unitCount = "2";
        in.units = {"A", "B"};
        in.clientId = QStringLiteral("c1");
        in.clientName = QStringLiteral("Ann");
        return in;
    }
    // Lists a property's local history in the order it was written, with the count from the
    // details appended where there is one, as in "photo_removed 2".
    QStringList types(const QString& id) {
        QStringList out;
        const SqlResult r =
            query("SELECT type, details FROM property_history WHERE property_id = ? ORDER BY rowid", {id});
        for (int i = 0; i < r.rowCount(); ++i) {
            const QString details = r.value(i, u"details").toText();
            // Json::parse throws on empty text, so an entry without details becomes a null value,
            // which the is_object check then passes over.
            const Json d = details.isEmpty() ? Json() : Json::parse(details.toStdString());
            out << r.value(i, u"type").toText() + (d.is_object() && d.contains("count")
                                                       ? QStringLiteral(" ") + QString::number(d["count"].get<int>())
                                                       : QString());
        }
        return out;
    }
    // Turns a stored URL into the object's path within the bucket. The fallback text lets a URL of
    // another form show up in a failed comparison instead of throwing on an empty optional.
    QString objectOf(const Json& url) {
        return ownedStorageObjectPath(QString::fromStdString(url.get<std::string>()), kBucket, userId)
            .value_or("<not an object>");
    }
    // An online add of two photos and a PDF, synced.
    QString addedOnline() {
        PropertySaveRequest add;
        add.input = harbour();
        add.newPhotos = {jpeg + "1", jpeg + "2"};
        add.newPdfs = {"%PDF-1.4 a"};
        // A fixed stamp makes the uploaded file names predictable, as it is part of them.
        add.stampMs = 1700000000000;
        return await(saveProperty(*repo, add))->value("id").toString();
    }
    static QString slug() { return slugifyFileName("Harbour View", "property"); }
    // Tests append a digit to this, so that the photos differ in content.
    const QByteArray jpeg = QByteArray("\xFF\xD8\xFF", 3) + QByteArray(16, 'j');
    std::unique_ptr<PropertyRepo> repo;
};

// Created offline: local paths in the row, the uploads queued under the new id; back online a
// second device sees the files' URLs.
TEST_F(PropertySaveTest, AnOfflineCreateReachesASecondDeviceWithUrls) {
    state = ConnectivityState::offline;
    PropertySaveRequest add;
    add.input = harbour();
    add.newPhotos = {jpeg + "1", jpeg + "2"};
    add.newPdfs = {"%PDF-1.4 a"};
    add.stampMs = 1700000000000;
    const std::optional<QVariantMap> result = await(saveProperty(*repo, add));
    ASSERT_TRUE(result.has_value());
    const QString id = result->value("id").toString();
    // Only a create returns a map; the edits below return nothing. QVariantMap sorts its keys,
    // hence the alphabetical list.
    EXPECT_EQ(result->keys(), (QStringList{"client_id", "client_name", "id", "name", "property_type"}));
    EXPECT_EQ(result->value("property_type").toString(), "properties.type_apartment");
    EXPECT_EQ(types(id), QStringList{"created"});
    // A quote followed by a slash is the start of an absolute path inside the JSON array; a URL
    // would not match.
    EXPECT_TRUE(query("SELECT images FROM properties").at(0, 0).toText().contains("\"/"));
    EXPECT_EQ(query("SELECT COUNT(*) FROM file_upload_queue WHERE parent_id = ?", {id}).at(0, 0).toInteger(), 3);

    state = ConnectivityState::online;
    // The order matters: the queued create goes out first, then the files, then the queue once
    // more for what the uploads left in it. Only after that can the queue be empty and the server
    // row hold URLs.
    drain();
    await(FileUploadService::instance().drainQueue());
    drain();
    EXPECT_TRUE(queue().empty());
    const Json row = *serverRow("properties", id);
    ASSERT_EQ(row["images"].size(), 2u);
    EXPECT_EQ(objectOf(row["images"][1]), userId + "/" + propertyPhotoFileName(slug(), 1700000000000, 1, 0));
    EXPECT_EQ(objectOf(row["pdfs"][0]), userId + "/" + propertyPdfFileName(slug(), 1700000000000, 0, 0));

    // This database starts empty in its own directory, so the images it shows can only have come
    // from the server.
    AppDatabase second(AppDatabaseOptions{dir.path() + "/second"});
    InitialSync pull(&second, client.get());
    await(pull.pullTable("properties", userId));
    const QString images = second.selectBlocking("SELECT images FROM properties").at(0, 0).toText();
    EXPECT_TRUE(images.contains("http")) << images.toStdString();
    EXPECT_FALSE(images.contains("\"/")) << images.toStdString();
}

// Removing one stored photo and adding one in the same edit writes no photo entry, names the
// new file after the stored count, and removes the dropped file once the update is in.
TEST_F(PropertySaveTest, APhotoSwapWritesNoPhotoHistoryAndRemovesTheDroppedFile) {
    const QString id = addedOnline();
    const Property loaded = *await(repo->getProperty(id));
    PropertySaveRequest edit;
    edit.input = harbour();
    edit.propertyId = id;
    edit.baseline = loaded.toJson();
    // Leaving images[1] out of the kept photos is what drops it. One kept and one new photo make
    // two again, the same count as before.
    edit.storedPhotos = {loaded.images[0]};
    edit.newPhotos = {jpeg + "3"};
    edit.storedPdfs = loaded.pdfs;
    edit.stampMs = 1700000002000;
    EXPECT_FALSE(await(saveProperty(*repo, edit)).has_value());
    // The "updated" entry is written although no form field changed.
    EXPECT_EQ(types(id), (QStringList{"created", "updated"}));
    EXPECT_FALSE(objectExists(kBucket, objectOf(Json(loaded.images[1].toStdString()))));
    EXPECT_TRUE(objectExists(kBucket, objectOf(Json(loaded.images[0].toStdString()))));
    const Json row = *serverRow("properties", id);
    // The kept photo stays at index 0 and the new one follows. Its number is 0 + 1, the same as
    // the dropped file's 1 + 0, so only the newer stamp keeps the two names apart.
    EXPECT_EQ(objectOf(row["images"][1]), userId + "/" + propertyPhotoFileName(slug(), 1700000002000, 0, 1));
}

// The dropped files of an edit that is only queued stay in storage: the backend's row still
// names them and the queued update may yet be refused. Once the push has it in, each goes once.
TEST_F(PropertySaveTest, DroppedFilesStayWhileTheUpdateIsOnlyQueuedAndGoOnceItIsIn) {
    // With the clock set by hand, the back-off further down can be passed by advancing it instead
    // of waiting.
    setClock(*parseUtcDateTime(QStringLiteral("2026-03-02T09:00:00.000000Z")));
    const QString id = addedOnline();
    const Property loaded = *await(repo->getProperty(id));
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"offline", [this] { state = ConnectivityState::offline; }},
        {"the update refused",
         [this] {
             // Only PATCH requests to the properties path are refused. Storage still answers, so a
             // file that survives was left alone and not merely spared by a failed DELETE.
             dev::Fault f;
             f.method = "PATCH";
             f.pathContains = "/rest/v1/properties";
             f.status = 400;
             f.body = R"({"code":"P0001","message":"refused","details":null,"hint":null})";
             f.times = -1;
             server->injectFault(f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves the state offline, and the second needs a connection for its
        // update to reach the server and be refused.
        state = ConnectivityState::online;
        c.arrange();
        PropertySaveRequest edit;
        edit.input = harbour();
        edit.propertyId = id;
        edit.baseline = loaded.toJson();
        // Both lists empty means two photos and one PDF are dropped. The baseline is the same
        // loaded row in both passes, so both edits name the same three files.
        edit.storedPhotos = {};
        edit.storedPdfs = {};
        EXPECT_FALSE(await(saveProperty(*repo, edit)).has_value());
        for (const QString& url : loaded.images + loaded.pdfs)
            EXPECT_TRUE(objectExists(kBucket, objectOf(Json(url.toStdString())))) << url.toStdString();
        // The refusal has to be lifted before the final push, or the queued updates would be
        // turned down again.
        server->clearFaults();
    }
    // The second edit starts from the first one's local row, which has no files left.
    EXPECT_EQ(types(id), (QStringList{"created", "updated", "photo_removed 2", "pdf_removed 1", "updated"}));

    // Collects the storage deletions of the final push. The observer holds a reference to this
    // list, so it is replaced once the drain is done.
    QStringList removed;
    server->setRequestObserver([&removed](const QString& method, const QString& path) {
        if (method == QLatin1String("DELETE") && path.contains(QLatin1String("/storage/v1/object/"))) removed << path;
    });
    state = ConnectivityState::online;
    advance(std::chrono::seconds(10));  // past the back-off of the refused attempt
    drain();
    server->setRequestObserver({});
    EXPECT_TRUE(queue().empty());
    // Two queued edits dropped the same files, yet 2 + 1 = 3 deletions are expected, not 6.
    EXPECT_EQ(removed.size(), loaded.images.size() + loaded.pdfs.size()) << removed.join(' ').toStdString();
    for (const QString& url : loaded.images + loaded.pdfs)
        EXPECT_FALSE(objectExists(kBucket, objectOf(Json(url.toStdString())))) << url.toStdString();
    // Dropping the last photo leaves an empty array in the server row, not null.
    EXPECT_EQ((*serverRow("properties", id))["images"], Json::array());
}

}  // namespace
}  // namespace qw
