// The vehicle record and the writes of the vehicle repository against the
// in-process stand-in backend: the row mapping, create, update with the label
// carried into the vehicle's jobs, the guarded delete with its files and
// history, offline writes reaching the backend and a second device, the
// history timeline entries and the job feed.
#include "data/queries/jobs_dao.h"
#include "data/queries/vehicles_dao.h"
#include "features/vehicles/vehicle_repo.h"
#include "sync/initial_sync.h"
#include "sync/sync_fixture.h"

namespace qw {
namespace {

using synctest::await;
using synctest::waitUntil;

// Runs the vehicle repository over a device database and an in-process backend, where the
// connectivity state decides whether a write goes to the backend at once or waits in sync_queue. A
// test seeds rows on one or both sides, calls the repository, and then compares the device's
// tables, the queued operations and the backend's rows. The stamp in updated_at ties them
// together: after an online write the device must hold the backend's value, because a queued
// update sends the held one as expected_updated_at. drain() pushes what is queued, and pullAll()
// fills a second database to show what another device sees.
class VehicleRepoTest : public synctest::SyncFixture {
protected:
    void SetUp() override {
        SyncFixture::SetUp();
        repo = std::make_unique<VehicleRepo>(depsFor(client.get()));
        repo->setSyncEngine(&engine());
    }
    void TearDown() override {
        // The repository holds plain pointers to the client and the database, so it goes before
        // the base takes those down.
        repo.reset();
        SyncFixture::TearDown();
    }

    FeatureRepo::Deps depsFor(BackendClient* backend) {
        FeatureRepo::Deps d;
        d.client = backend;
        d.database = db.get();
        return d;
    }

    // A vehicle as the device stores it after a pull: synced, with a stamp.
    void localVehicle(const QString& id, const QString& extraColumns = {}, const SqlParams& extraValues = {}) {
        SqlParams params{id, userId};
        QString marks;
        // Each extra value adds one mark, and the values follow id and owner in the same order as
        // the columns, so extraColumns must name exactly as many columns as there are values;
        // three give ", ?, ?, ?".
        for (const SqlValue& v : extraValues) {
            params.push_back(v);
            marks += QStringLiteral(", ?");
        }
        // The stamp 's0' is not a time, so a check for it later proves that the value was carried
        // over untouched.
        exec(QStringLiteral("INSERT INTO vehicles (id, user_id, make, model, year, license_plate, notes, "
                            "updated_at, created_at, is_synced%1) VALUES (?, ?, 'Ford', 'Focus', 2019, 'AB-123-C', "
                            "'old notes', 's0', 's0', 1%2)")
                 .arg(extraColumns.isEmpty() ? QString() : QStringLiteral(", ") + extraColumns, marks),
             params);
    }
    // The label differs from what vehicleLabel would build, so a job that was relabelled can be
    // told from one that was not.
    void localJob(const QString& id, const QString& vehicleId, const char* status, const char* info = "old label") {
        exec("INSERT INTO jobs (id, user_id, title, scheduled_date, status, vehicle_id, vehicle_info, updated_at, "
             "is_synced) VALUES (?, ?, 'Key', '2026-01-01', ?, ?, ?, 'j0', 1)",
             {id, userId, QString::fromLatin1(status), vehicleId, QString::fromLatin1(info)});
    }
    QStringList queued() {
        // The queue's order is kept, so comparing this list also checks what is sent first.
        QStringList out;
        for (const auto& op : queue()) out << op.tableName_ + " " + op.operation + " " + op.recordId;
        return out;
    }
    std::optional<Json> queuedPayload(const QString& table, const QString& operation, const QString& recordId) {
        for (const auto& op : queue())
            if (op.tableName_ == table && op.operation == operation && op.recordId == recordId) return payloadOf(op);
        return std::nullopt;
    }
    QString text(const QString& sql, const SqlParams& params = {}) {
        const SqlResult r = query(sql, params);
        // A missing row gets a text of its own, so it cannot pass for an empty value.
        return r.isEmpty() ? QStringLiteral("<none>") : r.at(0, 0).toText();
    }
    // The same moment, whichever way the time is written.
    static bool sameInstant(const QString& a, const QString& b) {
        const auto x = parseUtcDateTime(a);
        const auto y = parseUtcDateTime(b);
        // A time that cannot be read on either side counts as different, so a leftover 's0' fails
        // the check.
        return x && y && x->microsSinceEpoch() == y->microsSinceEpoch();
    }
    static QString serverText(const Json& row, const char* key) {
        return row.contains(key) && row[key].is_string() ? QString::fromStdString(row[key].get<std::string>())
                                                         : QStringLiteral("<null>");
    }
    // Every request to `path` with `method` fails until the test ends.
    void refuseAll(const QString& method, const QString& path) {
        dev::Fault f;
        f.method = method;
        f.pathContains = path;
        f.status = 400;
        // P0001 is PostgreSQL's code for an exception raised by a function, so the reply is a
        // refusal by the database and not a lost connection.
        f.body = R"({"code":"P0001","message":"refused by the test","details":null,"hint":null})";
        f.times = -1;
        server->injectFault(f);
    }
    // The tables another device pulls, in the engine's order.
    void pullAll(AppDatabase& into) {
        // Another device is a second database behind the same signed-in client.
        InitialSync pull(&into, client.get());
        for (const char* t : {"vehicles", "jobs", "vehicle_history"}) await(pull.pullTable(t, userId));
    }

    std::unique_ptr<VehicleRepo> repo;
};

TEST_F(VehicleRepoTest, TheRecordReadsItsRowAndGivesTheBackendRowInColumnOrder) {
    // Each column is spoiled in its own way: images is no JSON, pdfs is JSON but not a list,
    // created_at is no time, and updated_at and the columns left out are null.
    exec("INSERT INTO vehicles (id, user_id, make, model, images, pdfs, created_at, updated_at) VALUES "
         "('v', ?, 'Land Rover', 'Range  Rover', 'not json', '{\"a\": 1}', 'not a time', NULL)",
         {userId});
    const Vehicle v = *await(repo->getVehicle("v"));
    // Nulls in the text columns read as empty strings, while year and updated_at stay without a
    // value.
    EXPECT_EQ(v.licensePlate, "");
    EXPECT_EQ(v.notes, "");
    EXPECT_TRUE(v.images.isEmpty());
    EXPECT_TRUE(v.pdfs.isEmpty());
    EXPECT_FALSE(v.year.has_value());
    EXPECT_FALSE(v.updatedAt.has_value());
    // An unreadable creation time falls back to the present; the minute leaves room for a slow
    // run.
    EXPECT_LE(qAbs(v.createdAt.millisSinceEpoch() - Clock::nowUtc().millisSinceEpoch()), 60000);

    const Json map = v.toJson();
    QStringList keys;
    // Iteration follows the order in which toJson added the keys, so the joined text checks order
    // as well as names.
    for (auto it = map.begin(); it != map.end(); ++it) keys << QString::fromStdString(it.key());
    EXPECT_EQ(keys.join(','), "id,user_id,user_email,make,model,year,license_plate,vin,color,key_type,"
                              "immobilizer_type,client_id,client_name,notes,image_url,images,pdfs,search_name,"
                              "created_at,updated_at");
    EXPECT_TRUE(map["year"].is_null());
    EXPECT_TRUE(map["updated_at"].is_null());
    EXPECT_TRUE(map["images"].is_array());
    EXPECT_TRUE(QString::fromStdString(map["created_at"].get<std::string>()).endsWith('Z'));
    // Two spaces in the model still give one underscore.
    EXPECT_EQ(vehicleSearchName("Land Rover", "Range  Rover"), "land_rover_range_rover");
}

TEST_F(VehicleRepoTest, RowsBuiltFromAMapAndFromAChangeMap) {
    struct Case {
        const char* name;
        const char* map;
        const char* column;
        SqlValue expected;
    };
    // List columns end up as JSON text: a list is encoded, a text is stored unchanged, and null or
    // a number becomes "[]". A search key is built from make and model only when the map gives
    // none.
    const Case fromMap[] = {
        {"a real year is cut", R"({"id": "v", "year": 2019.9})", "year", qint64(2019)},
        {"no year stays empty", R"({"id": "v"})", "year", SqlValue()},
        {"a photo list is encoded", R"({"id": "v", "images": ["a.jpg", "b.jpg"]})", "images",
         QStringLiteral(R"(["a.jpg","b.jpg"])")},
        {"a list text is taken as it is", R"({"id": "v", "pdfs": "[\"x.pdf\"]"})", "pdfs",
         QStringLiteral(R"(["x.pdf"])")},
        {"null files are an empty list", R"({"id": "v", "pdfs": null})", "pdfs", QStringLiteral("[]")},
        {"a number is no list", R"({"id": "v", "images": 3})", "images", QStringLiteral("[]")},
        {"the search key is built", R"({"id": "v", "make": "Land Rover", "model": "Defender"})", "search_name",
         QStringLiteral("land_rover_defender")},
        {"a given search key is kept", R"({"id": "v", "make": "A", "search_name": "given"})", "search_name",
         QStringLiteral("given")},
        {"absent make is empty", R"({"id": "v"})", "make", QStringLiteral("")},
    };
    for (const Case& c : fromMap) {
        SCOPED_TRACE(c.name);
        const ColumnMap cols = VehiclesTableCompanion::fromMap(Json::parse(c.map), true).toColumns();
        EXPECT_EQ(cols.value(QString::fromLatin1(c.column)), c.expected);
        // A column in the map would be written, so one that is missing here keeps the value the
        // row already has; the record number depends on that.
        EXPECT_FALSE(cols.contains(QStringLiteral("deleted_at")));
        EXPECT_FALSE(cols.contains(QStringLiteral("record_no")));
    }

    localVehicle("v");
    const VehiclesTableData stored = *await(db->dao<VehiclesDao>().getById(userId, "v"));
    // An absent key keeps the stored value, but null depends on the column: it clears notes and
    // year, keeps the make and the stamp, and turns photos into an empty list. The search key
    // joins the stored make with the new model, Ford and Fiesta ST giving ford_fiesta_st, and an
    // owner in the changes is ignored.
    const Case fromChanges[] = {
        {"null notes clear them", R"({"notes": null})", "notes", SqlValue()},
        {"null make keeps the make", R"({"make": null})", "make", QStringLiteral("Ford")},
        {"no plate key keeps it", R"({"notes": "n"})", "license_plate", QStringLiteral("AB-123-C")},
        {"null year clears it", R"({"year": null})", "year", SqlValue()},
        {"null photos are an empty list", R"({"images": null})", "images", QStringLiteral("[]")},
        {"the search key follows the new model", R"({"model": "Fiesta ST"})", "search_name",
         QStringLiteral("ford_fiesta_st")},
        {"a null stamp keeps the row's", R"({"updated_at": null})", "updated_at", QStringLiteral("s0")},
        {"the owner stays the row's", R"({"user_id": "other"})", "user_id", userId},
    };
    for (const Case& c : fromChanges) {
        SCOPED_TRACE(c.name);
        const ColumnMap cols =
            VehiclesTableCompanion::fromRowWithChanges(stored, Json::parse(c.map), false).toColumns();
        EXPECT_EQ(cols.value(QString::fromLatin1(c.column)), c.expected);
        EXPECT_EQ(cols.value(QStringLiteral("is_synced")), SqlValue(false));
    }
}

TEST_F(VehicleRepoTest, TheJobLabel) {
    struct Case {
        const char* make;
        const char* model;
        const char* plate;
        const char* year;
        const char* label;
    };
    // The year takes brackets only behind a make or model; alone it stands bare, as in "2019 -
    // AB-123-C". Each part is trimmed first, so a plate of one space is left out together with its
    // dash.
    const Case cases[] = {
        {"Ford", "Focus", "AB-123-C", "2019", "Ford Focus (2019) - AB-123-C"},
        {"", "", "AB-123-C", "", "AB-123-C"},
        {"", "", "AB-123-C", "2019", "2019 - AB-123-C"},
        {"  Ford ", "", "", "", "Ford"},
        {"", "", "", "", ""},
        {"", "Focus", " ", " 2019 ", "Focus (2019)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vehicleLabel(c.make, c.model, c.plate, c.year), c.label) << c.make << "|" << c.plate;
}

TEST_F(VehicleRepoTest, CreateReplacesIdAndTimesAndKeepsTheRecordNumberOnReplace) {
    for (const ConnectivityState s : {ConnectivityState::offline, ConnectivityState::online}) {
        const bool online = s == ConnectivityState::online;
        SCOPED_TRACE(online ? "online" : "offline");
        exec("DELETE FROM vehicles");
        exec("DELETE FROM sync_queue");
        state = s;
        // The map's own id and creation time must both be replaced, while the photos must come
        // through as JSON text.
        Json map = Json::parse(R"({"id": "mine", "created_at": "2000-01-01T00:00:00Z", "make": "Ford",
                                   "model": "Focus", "images": ["a.jpg"]})");
        const QString id = await(repo->insertVehicle(map));
        EXPECT_NE(id, "mine");
        EXPECT_NE(text("SELECT created_at FROM vehicles WHERE id = ?", {id}), "2000-01-01T00:00:00Z");
        EXPECT_EQ(text("SELECT user_id || ' ' || user_email || ' ' || images FROM vehicles"),
                  userId + R"( owner@example.com ["a.jpg"])");
        EXPECT_EQ(text("SELECT is_synced FROM vehicles").toInt(), online ? 1 : 0);
        EXPECT_EQ(queued(), online ? QStringList{} : QStringList{"vehicles INSERT " + id});
        // Online the row is on the backend and marked synced with nothing queued; offline the same
        // insert is one queued operation and the backend has no row yet.
        EXPECT_EQ(serverRow("vehicles", id).has_value(), online);
        if (online) {  // the backend's own stamp, so the first edit is not stale
            EXPECT_TRUE(sameInstant(text("SELECT updated_at FROM vehicles"),
                                    serverText(*serverRow("vehicles", id), "updated_at")));
            // And the number the backend gave it, as the other devices show it.
            const Json numbered = *serverRow("vehicles", id);
            ASSERT_TRUE(numbered["record_no"].is_number());
            EXPECT_EQ(text("SELECT record_no FROM vehicles"), QString::number(numbered["record_no"].get<qint64>()));
        }
    }
    // The sync engine wrote the number; a full-row write without one keeps it.
    exec("UPDATE vehicles SET record_no = 41");
    const QString id = text("SELECT id FROM vehicles");
    Json changes{{"notes", "n"}};
    // The update writes the whole row built from the stored one; if that carried an empty record
    // number, 41 would be lost.
    await(repo->updateVehicle(id, changes));
    EXPECT_EQ(text("SELECT record_no || ' ' || notes FROM vehicles"), "41 n");
}

TEST_F(VehicleRepoTest, UpdateCarriesTheLabelOnlyForMakeOrModel) {
    struct Case {
        const char* name;
        const char* changes;
        const char* jobLabel;  // vehicle_info of the vehicle's job afterwards
        const char* vehicle;   // make, model, plate, notes afterwards
    };
    // What counts is the key, not a difference: an unchanged make still rewrites the label, while
    // a null make, which keeps the stored one, does not. Year or plate alone leave the jobs as
    // they are, yet once a make or model is given the new values go in, so Kuga with K-1 gives
    // "Ford Kuga (2019) - K-1", and a cleared year takes its brackets with it.
    const Case cases[] = {
        {"only the year", R"({"year": 2020})", "old label", "Ford Focus AB-123-C old notes"},
        {"only the plate", R"({"license_plate": "ZZ-9"})", "old label", "Ford Focus ZZ-9 old notes"},
        {"the make unchanged", R"({"make": "Ford"})", "Ford Focus (2019) - AB-123-C", "Ford Focus AB-123-C old notes"},
        {"a model with a new plate", R"({"model": "Kuga", "license_plate": "K-1"})", "Ford Kuga (2019) - K-1",
         "Ford Kuga K-1 old notes"},
        {"a model with the year cleared", R"({"model": "Kuga", "year": null})", "Ford Kuga - AB-123-C",
         "Ford Kuga AB-123-C old notes"},
        {"null notes clear them, a null make keeps it", R"({"make": null, "notes": null})", "old label",
         "Ford Focus AB-123-C "},
    };
    for (const ConnectivityState s : {ConnectivityState::offline, ConnectivityState::online}) {
        const bool online = s == ConnectivityState::online;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (online ? " online" : " offline"));
            // Ids repeat in each of the twelve rounds, so both the device and the backend are
            // emptied first.
            for (const char* t : {"vehicles", "jobs", "sync_queue"}) exec(QStringLiteral("DELETE FROM ") + t);
            server->store().remove("vehicles", caller(), {});
            server->store().remove("jobs", caller(), {});
            state = s;
            localVehicle("v1");
            localJob("j1", "v1", "DONE");
            // A job of another vehicle, which must keep its label throughout.
            localJob("other", "v2", "DONE");
            if (online) {
                serverInsert("vehicles", Json{{"id", "v1"},
                                              {"user_id", userId.toStdString()},
                                              {"make", "Ford"},
                                              {"model", "Focus"},
                                              {"year", 2019},
                                              {"license_plate", "AB-123-C"}});
                serverInsert("jobs", Json{{"id", "j1"},
                                          {"user_id", userId.toStdString()},
                                          {"title", "Key"},
                                          {"status", "DONE"},
                                          {"scheduled_date", "2026-01-01"},
                                          {"vehicle_id", "v1"},
                                          {"vehicle_info", "old label"}});
                // The device takes over the backend's stamp, so that the coming edit is based on
                // the row the backend holds.
                exec("UPDATE vehicles SET updated_at = ?", {serverText(*serverRow("vehicles", "v1"), "updated_at")});
            }
            await(repo->updateVehicle("v1", Json::parse(c.changes)));
            EXPECT_EQ(text("SELECT vehicle_info FROM jobs WHERE id = 'j1'"), c.jobLabel);
            EXPECT_EQ(text("SELECT vehicle_info FROM jobs WHERE id = 'other'"), "old label");
            // In SQL a null in a joined text makes the whole text null, so cleared notes are read
            // as empty.
            EXPECT_EQ(text("SELECT make || ' ' || model || ' ' || license_plate || ' ' || COALESCE(notes, '') FROM "
                           "vehicles"),
                      c.vehicle);
            const bool relabelled = QString::fromLatin1(c.jobLabel) != "old label";
            if (!online) {
                QStringList ops{"vehicles UPDATE v1"};
                // The vehicle's update is queued ahead of the job's, and there is no job operation
                // when the label stays.
                if (relabelled) ops << "jobs UPDATE j1";
                EXPECT_EQ(queued(), ops);
                const Json payload = *queuedPayload("vehicles", "UPDATE", "v1");
                // The stamp sent is the one held before the edit, which lets the backend notice a
                // change made elsewhere.
                EXPECT_EQ(payload["expected_updated_at"], "s0");
                continue;
            }
            EXPECT_TRUE(queue().empty());
            EXPECT_EQ(text("SELECT is_synced FROM vehicles").toInt(), 1);
            const Json vehicle = *serverRow("vehicles", "v1");
            EXPECT_TRUE(sameInstant(text("SELECT updated_at FROM vehicles"), serverText(vehicle, "updated_at")));
            const Json job = *serverRow("jobs", "j1");
            EXPECT_EQ(serverText(job, "vehicle_info"), c.jobLabel);
            // The job on the device holds the backend's stamp whenever the backend stamped it.
            if (relabelled) {
                EXPECT_TRUE(
                    sameInstant(text("SELECT updated_at FROM jobs WHERE id = 'j1'"), serverText(job, "updated_at")));
            }
        }
    }
}

TEST_F(VehicleRepoTest, AnUpdateTheBackendDidNotTakeIsQueued) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QStringList ops;
        bool vehicleSynced;
    };
    const std::string u = userId.toStdString();
    // A refused vehicle update also leaves the job's label in the queue, behind it, although the
    // jobs table would have taken it. When only the label is refused, the vehicle counts as synced
    // and the job alone waits.
    const Case cases[] = {
        {"the vehicle's update refused",
         [&] { refuseAll("PATCH", "/rest/v1/vehicles"); },
         {"vehicles UPDATE v1", "jobs UPDATE j1"},
         false},
        {"the jobs' label refused", [&] { refuseAll("PATCH", "/rest/v1/jobs"); }, {"jobs UPDATE j1"}, true},
        // Its insert still waits in the queue: the change waits after it.
        {"the backend has no such vehicle",
         [&] { server->store().remove("vehicles", caller(), {}); },
         {"vehicles UPDATE v1", "jobs UPDATE j1"},
         false},
    };
    state = ConnectivityState::online;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* t : {"vehicles", "jobs", "sync_queue"}) exec(QStringLiteral("DELETE FROM ") + t);
        // A refusal lasts until it is cleared, so the one from the case before has to go first.
        server->clearFaults();
        server->store().remove("vehicles", caller(), {});
        server->store().remove("jobs", caller(), {});
        serverInsert("vehicles", Json{{"id", "v1"}, {"user_id", u}, {"make", "Ford"}, {"model", "Focus"}});
        serverInsert("jobs", Json{{"id", "j1"},
                                  {"user_id", u},
                                  {"title", "Key"},
                                  {"status", "DONE"},
                                  {"scheduled_date", "2026-01-01"},
                                  {"vehicle_id", "v1"}});
        localVehicle("v1");
        exec("UPDATE vehicles SET updated_at = ?", {serverText(*serverRow("vehicles", "v1"), "updated_at")});
        localJob("j1", "v1", "DONE");
        // The fault comes after both sides are seeded: one case removes the vehicle just inserted,
        // and its stamp was read above.
        c.arrange();
        await(repo->updateVehicle("v1", Json{{"model", "Kuga"}}));
        EXPECT_EQ(queued(), c.ops);
        EXPECT_EQ(text("SELECT is_synced FROM vehicles").toInt(), c.vehicleSynced ? 1 : 0);
        // The user's edit stays on the device whatever the backend answered.
        EXPECT_EQ(text("SELECT model FROM vehicles"), "Kuga");
        if (const auto payload = queuedPayload("vehicles", "UPDATE", "v1")) {
            EXPECT_TRUE(payload->contains("__taban"));
        }
    }
}

TEST_F(VehicleRepoTest, UpdateOfAVehicleThatIsGoneOrNotTheUsersDoesNothing) {
    localVehicle("v1");
    // Three ways for a vehicle to be out of reach: deleted here, owned by someone else, and,
    // below, an id that was never stored.
    exec("UPDATE vehicles SET deleted_at = 'x'");
    exec("INSERT INTO vehicles (id, user_id, make, model) VALUES ('theirs', 'someone else', 'VW', 'Golf')");
    // A client without a session over the same rows, so what it may not do is due to the missing
    // owner alone.
    const std::unique_ptr<BackendClient> signedOut = makeClient();
    VehicleRepo anonymous(depsFor(signedOut.get()));
    anonymous.setSyncEngine(&engine());
    for (const ConnectivityState s : {ConnectivityState::online, ConnectivityState::offline}) {
        state = s;
        for (const char* id : {"v1", "theirs", "missing"}) await(repo->updateVehicle(id, Json{{"make", "Opel"}}));
        await(anonymous.updateVehicle("v1", Json{{"make", "Opel"}}));
    }
    EXPECT_EQ(text("SELECT group_concat(make) FROM vehicles"), "Ford,VW");
    // Nothing may be queued either, or a later push would send the edit after all.
    EXPECT_TRUE(queue().empty());
    // Without a session the writes that need an owner refuse and history does nothing.
    for (const auto& run : std::vector<std::function<void()>>{
             [&] {
                 await(anonymous.insertVehicle(Json{{"make", "Opel"}}));
             },
             [&] { await(anonymous.deleteVehicle("v1")); },
         }) {
        // The failure line runs only when nothing was thrown; the call must refuse, not return
        // quietly.
        try {
            run();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Not authenticated");
        }
    }
    await(anonymous.addHistory("updated", "v1"));
    await(anonymous.enqueueJobsInfo("v1", Json{{"vehicle_info", "x"}}));
    EXPECT_EQ(text("SELECT COUNT(*) FROM vehicle_history"), "0");
    EXPECT_TRUE(queue().empty());
}

TEST_F(VehicleRepoTest, DeleteGuardsAndWhatTheDeleteCarries) {
    struct Case {
        const char* name;
        std::vector<const char*> jobs;  // statuses of the vehicle's jobs
        int refusedWith;                // 0: deleted
        const char* files;              // image_url, images, pdfs columns
    };
    // Active and pending jobs block whatever the case of their letters, done and cancelled ones do
    // not; the count covers the blocking jobs alone, so ACTIVE, Pending and CANCEL are refused
    // with 2.
    const Case cases[] = {
        {"one pending job", {"PENDING", "DONE"}, 1, nullptr},
        {"an active job in lower case", {"active"}, 1, nullptr},
        {"two blocking jobs", {"ACTIVE", "Pending", "CANCEL"}, 2, nullptr},
        {"only done and cancelled jobs", {"DONE", "CANCEL"}, 0, nullptr},
        {"no photos or files", {}, 0, nullptr},
        {"a main photo, photos and files", {}, 0, "main"},
    };
    state = ConnectivityState::offline;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* t : {"vehicles", "jobs", "sync_queue"}) exec(QStringLiteral("DELETE FROM ") + t);
        if (c.files)
            localVehicle("v1", "image_url, images, pdfs",
                         {QStringLiteral("https://x/main.jpg"), QStringLiteral(R"(["https://x/a.jpg"])"),
                          QStringLiteral(R"(["https://x/b.pdf", "/local/c.dat"])")});
        else
            localVehicle("v1");
        int n = 0;
        for (const char* status : c.jobs) localJob(QStringLiteral("j%1").arg(++n), "v1", status);
        try {
            await(repo->deleteVehicle("v1"));
            // Reached only when the delete went through, so a case that should be refused fails
            // here.
            EXPECT_EQ(c.refusedWith, 0) << "deleted";
        } catch (const VehicleHasJobsException& e) {
            EXPECT_EQ(e.count(), c.refusedWith);
        }
        const bool deleted = c.refusedWith == 0;
        // The row stays in the table with a delete mark and waits for the push, and its stamp
        // stays 's0': the delete does not put in a time of its own.
        EXPECT_EQ(query("SELECT deleted_at IS NOT NULL AND is_synced = 0 AND updated_at = 's0' FROM vehicles")
                      .at(0, 0)
                      .toBool(),
                  deleted);
        if (!deleted) {
            // A refused delete leaves no trace, neither a queued operation nor a changed label.
            EXPECT_TRUE(queue().empty());
            EXPECT_EQ(text("SELECT group_concat(DISTINCT vehicle_info) FROM jobs"), "old label");
            continue;
        }
        QStringList ops;
        // The jobs' labels are queued before the delete, so the backend gets them while the
        // vehicle is still there.
        for (int i = 1; i <= int(c.jobs.size()); ++i) ops << QStringLiteral("jobs UPDATE j%1").arg(i);
        ops << "vehicles DELETE v1";
        EXPECT_EQ(queued(), ops);
        if (!c.jobs.empty()) {
            // The label left behind is plain, Ford Focus 2019 AB-123-C, without the brackets and
            // dash that vehicleLabel puts in.
            EXPECT_EQ(text("SELECT group_concat(DISTINCT vehicle_info) FROM jobs"), "Ford Focus 2019 AB-123-C");
            EXPECT_EQ((*queuedPayload("jobs", "UPDATE", "j1"))["vehicle_info"], "Ford Focus 2019 AB-123-C");
        }
        Json urls = Json::array();
        // The main photo comes first, then the photos, then the files, and a local path is passed
        // on like the others; without files the list is empty but present.
        if (c.files) urls = Json::array({"https://x/main.jpg", "https://x/a.jpg", "https://x/b.pdf", "/local/c.dat"});
        EXPECT_EQ(*queuedPayload("vehicles", "DELETE", "v1"),
                  (Json{{"storage_urls", urls},
                        {"history_cleanup", Json{{"table", "vehicle_history"}, {"column", "vehicle_id"}}}}));
        // The marked row still exists but is hidden from reads.
        EXPECT_FALSE(await(repo->getVehicle("v1")).has_value());
    }
}

// Everything done offline reaches the backend on the next push; a second
// device then shows the same vehicle, history and job labels, and a job
// edited after the vehicle's delete is taken without a stale refusal.
TEST_F(VehicleRepoTest, OfflineWritesReachTheBackendAndASecondDevice) {
    state = ConnectivityState::offline;
    const QString id = await(repo->insertVehicle(
        Json{{"make", "Ford"}, {"model", "Fiesta"}, {"year", 2019}, {"license_plate", "AB-123-C"}}));
    await(repo->addHistory("created", id));
    state = ConnectivityState::online;
    drain();  // the vehicle and its first entry are up; a job is made for it elsewhere
    EXPECT_TRUE(queue().empty());
    serverInsert("jobs", Json{{"id", "j1"},
                              {"user_id", userId.toStdString()},
                              {"title", "Key"},
                              {"status", "DONE"},
                              {"scheduled_date", "2026-01-01"},
                              {"vehicle_id", id.toStdString()},
                              {"vehicle_info", "Ford Fiesta (2019) - AB-123-C"}});
    {
        // The job was put on the backend directly, so the device has to pull it before an edit of
        // the vehicle can relabel it.
        InitialSync pull(db.get(), client.get());
        await(pull.pullTable("jobs", userId));
    }

    state = ConnectivityState::offline;
    // One offline edit gives two queued updates, the vehicle's and the job's, and both must have
    // arrived after the drain.
    await(repo->updateVehicle(id, Json{{"model", "Focus"}}));
    await(repo->addHistory("updated", id, QStringLiteral("vehicles.history_updated"),
                           Json{{"make", "Ford"}, {"model", "Focus"}, {"plate", "AB-123-C"}}));
    state = ConnectivityState::online;
    drain();
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(serverText(*serverRow("vehicles", id), "model"), "Focus");
    EXPECT_EQ(serverText(*serverRow("jobs", "j1"), "vehicle_info"), "Ford Focus (2019) - AB-123-C");

    AppDatabase second(AppDatabaseOptions{dir.path() + "/second"});
    pullAll(second);
    EXPECT_EQ(second.selectBlocking("SELECT make || ' ' || model FROM vehicles").at(0, 0).toText(), "Ford Focus");
    EXPECT_EQ(second.selectBlocking("SELECT vehicle_info FROM jobs").at(0, 0).toText(), "Ford Focus (2019) - AB-123-C");
    // group_concat promises no order of its own, so the inner select sorts first.
    EXPECT_EQ(second.selectBlocking("SELECT group_concat(type) FROM (SELECT type FROM vehicle_history ORDER BY type)")
                  .at(0, 0)
                  .toText(),
              "created,updated");

    state = ConnectivityState::offline;
    await(repo->deleteVehicle(id));
    // The engine has to come to rest while still offline, so that no pass already running overlaps
    // the drain.
    waitUntil([] { return !engine().busy(); }, 20000);
    state = ConnectivityState::online;
    drain();
    EXPECT_TRUE(queue().empty());
    EXPECT_FALSE(serverRow("vehicles", id).has_value());
    // The history went with the vehicle through the history_cleanup entry of the delete's payload.
    EXPECT_TRUE(serverRows("vehicle_history").empty());
    const Json job = *serverRow("jobs", "j1");
    EXPECT_EQ(serverText(job, "vehicle_info"), "Ford Focus 2019 AB-123-C");
    // The push must write the backend's new stamp into the device's job, because the edit below
    // sends that stamp as its base.
    EXPECT_TRUE(sameInstant(text("SELECT updated_at FROM jobs"), serverText(job, "updated_at")));
    {
        InitialSync pull(&second, client.get());
        await(pull.pullTable("jobs", userId));
    }
    EXPECT_EQ(second.selectBlocking("SELECT vehicle_info FROM jobs").at(0, 0).toText(), "Ford Focus 2019 AB-123-C");

    // The job's next edit carries the stamp the device holds: the backend's.
    const std::string held = text("SELECT updated_at FROM jobs").toStdString();
    enqueue("UPDATE", Json{{"notes", "after"}, {"expected_updated_at", held}}, "j1", "jobs");
    drain();
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(serverText(*serverRow("jobs", "j1"), "notes"), "after");
}

TEST_F(VehicleRepoTest, HistoryEntries) {
    // The vehicle is on the backend only; an entry can be written without its row on the device.
    serverInsert("vehicles",
                 Json{{"id", "v1"}, {"user_id", userId.toStdString()}, {"make", "Ford"}, {"model", "Focus"}});
    for (const ConnectivityState s : {ConnectivityState::online, ConnectivityState::offline}) {
        const bool online = s == ConnectivityState::online;
        SCOPED_TRACE(online ? "online" : "offline");
        exec("DELETE FROM vehicle_history");
        exec("DELETE FROM sync_queue");
        state = s;
        await(repo->addHistory("photo_added", "v1", std::nullopt, Json{{"count", 2}}));
        const SqlResult local =
            query("SELECT id, type, details, user_name, user_email, is_synced FROM vehicle_history");
        // The reads below use row 0, so the test must stop here when there is none or more than
        // one.
        ASSERT_EQ(local.rowCount(), 1);
        const QString id = local.value(0, u"id").toText();
        // The device keeps the details as JSON text, the backend as an object.
        EXPECT_EQ(local.value(0, u"details").toText(), R"({"count":2})");
        EXPECT_EQ(local.value(0, u"user_name").toText(), "App User");
        EXPECT_EQ(local.value(0, u"user_email").toText(), "owner@example.com");
        EXPECT_EQ(local.value(0, u"is_synced").toBool(), online);
        if (online) {
            EXPECT_EQ((*serverRow("vehicle_history", id))["details"], (Json{{"count", 2}}));
            EXPECT_TRUE(queue().empty());
        } else {
            EXPECT_EQ(queued(), QStringList{"vehicle_history INSERT " + id});
        }
    }
}

TEST_F(VehicleRepoTest, HistoryTimelineEntriesNeverFail) {
    struct Case {
        const char* name;
        std::optional<QString> details;
        std::optional<Json> object;
    };
    // Only a JSON object is passed on. Lists, numbers, booleans, null and texts are valid JSON but
    // give no object, the same as broken or absent details, and none of them throws.
    const Case cases[] = {
        {"an empty object", QStringLiteral("{}"), Json::object()},
        {"nested values", QStringLiteral(R"({"a": {"b": [1, "x"]}})"), Json::parse(R"({"a": {"b": [1, "x"]}})")},
        {"a list", QStringLiteral("[1]"), std::nullopt},
        {"a number", QStringLiteral("3"), std::nullopt},
        {"a boolean", QStringLiteral("true"), std::nullopt},
        {"null", QStringLiteral("null"), std::nullopt},
        {"a JSON text", QStringLiteral(R"("x")"), std::nullopt},
        {"none", std::nullopt, std::nullopt},
        {"empty", QStringLiteral(""), std::nullopt},
        {"an unclosed object", QStringLiteral(R"({"a": 1)"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VehicleHistoryTableData row;
        row.type = QStringLiteral("something_new");
        row.details = c.details;
        row.note = QStringLiteral("");
        row.createdAt = QStringLiteral("2026-03-01T10:00:00Z");
        const HistoryEntry e = VehicleRepo::historyEntryFromRow(row);
        EXPECT_EQ(e.type, "something_new");
        EXPECT_EQ(e.details, QString(""));  // an empty note stays a text
        EXPECT_FALSE(e.userName.has_value());
        EXPECT_EQ(e.detailsObject, c.object);
        EXPECT_EQ(e.createdAt.toUtc().millisSinceEpoch(), parseUtcDateTime("2026-03-01T10:00:00Z")->millisSinceEpoch());
    }
    VehicleHistoryTableData broken;
    broken.type = QStringLiteral("updated");
    // No time, an empty one and an unreadable one all fall back to the clock, which is read anew
    // on each call: seven seconds further on, the entry is 7000 ms later.
    for (const std::optional<QString>& at :
         {std::optional<QString>(), std::optional<QString>(""), std::optional<QString>("yesterday")}) {
        broken.createdAt = at;
        // Set again in each round, since advance() moves the clock on; with a fixed clock the
        // difference is exact.
        Clock::setNowForTesting(parseUtcDateTime("2026-05-05T05:05:05Z"));
        const Instant first = VehicleRepo::historyEntryFromRow(broken).createdAt;
        advance(std::chrono::seconds(7));
        EXPECT_EQ(VehicleRepo::historyEntryFromRow(broken).createdAt.millisSinceEpoch() - first.millisSinceEpoch(),
                  7000);
    }
}

TEST_F(VehicleRepoTest, TheHistoryAndJobFeedsOfOneVehicle) {
    localVehicle("v1");
    localJob("j1", "v1", "DONE");
    localJob("j2", "v1", "PENDING");
    localJob("j3", "v2", "PENDING");
    // A deleted job of this vehicle, which the feed must leave out.
    exec("INSERT INTO jobs (id, user_id, title, scheduled_date, status, vehicle_id, deleted_at) VALUES "
         "('gone', ?, 'Key', '2026-01-01', 'DONE', 'v1', 'x')",
         {userId});
    // h3 belongs to another user and is the newest, so it would head the list if the owner were
    // not checked.
    exec("INSERT INTO vehicle_history (id, vehicle_id, user_id, type, created_at) VALUES "
         "('h1', 'v1', ?, 'created', '2026-01-01T00:00:00Z'), ('h2', 'v1', ?, 'updated', '2026-02-01T00:00:00Z'), "
         "('h3', 'v1', 'someone else', 'updated', '2026-03-01T00:00:00Z')",
         {userId, userId});
    QStringList jobIds;
    for (const Job& j : await(firstList(repo->watchVehicleJobs("v1")))) jobIds << j.id;
    EXPECT_EQ(jobIds, (QStringList{"j1", "j2"}));
    QStringList types;
    for (const HistoryEntry& e : await(firstList(repo->watchHistory("v1")))) types << e.type;
    // Newest first: February's update before January's creation.
    EXPECT_EQ(types, (QStringList{"updated", "created"}));

    const std::unique_ptr<BackendClient> signedOut = makeClient();
    VehicleRepo anonymous(depsFor(signedOut.get()));
    EXPECT_TRUE(await(firstList(anonymous.watchVehicleJobs("v1"))).empty());
    EXPECT_TRUE(await(firstList(anonymous.watchHistory("v1"))).empty());
    EXPECT_TRUE(await(firstList(anonymous.watchAllVehicles())).empty());
    // The same table gives its owner one vehicle, so the empty lists above come from the missing
    // session.
    EXPECT_EQ(await(firstList(repo->watchAllVehicles())).size(), 1u);
}

}  // namespace
}  // namespace qw
