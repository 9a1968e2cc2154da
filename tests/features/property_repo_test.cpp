// The property record and the writes of the property repository against the in-process
// stand-in backend: the row mapping, unit renames, the guarded delete, the update with its
// info-text and unit cascades into the jobs (online, offline, refused) with the stamp
// write-back, the record number kept by every local write, and the property's files.
#include "data/queries/jobs_dao.h"
#include "data/queries/properties_dao.h"
#include "features/properties/property_list_query.h"
#include "features/properties/property_repo.h"
#include "features/sync/apply_conflict_changes.h"
#include "sync/initial_sync.h"
#include "sync/sync_fixture.h"
#include "ui/style/property_style.h"

namespace qw {
namespace {

using synctest::await;
using synctest::waitUntil;

// Runs PropertyRepo between a device database and an in-process server and compares both sides
// after each write. A test places rows on the device with SQL, copies them to the server with
// onBackendToo where the backend has to know them, and sets state to choose whether a write is
// sent or queued. It then reads the tables, the sync queue and the server's rows. Local rows come
// before onBackendToo, which takes the server's stamps over into rows that already exist. Tests
// with several cases call clearAll between them, and this also drops the injected faults.
class PropertyRepoTest : public synctest::SyncFixture {
protected:
    // The base setup comes first because it provides the client and the database whose raw
    // pointers go into the repository.
    void SetUp() override {
        SyncFixture::SetUp();
        FeatureRepo::Deps d;
        d.client = client.get();
        d.database = db.get();
        repo = std::make_unique<PropertyRepo>(d);
        repo->setSyncEngine(&engine());
    }
    // The repository holds plain pointers to the client and the database, so it is released before
    // the base fixture takes those down.
    void TearDown() override {
        repo.reset();
        SyncFixture::TearDown();
    }

    // A property as the device holds it after a pull: synced, numbered, units A and B.
    void localProperty(const QString& id, const QString& images = "[]", const QString& pdfs = "[]") {
        // The stamp 's0' and the number 41 are markers: a test that finds them unchanged knows
        // that no write replaced them.
        exec("INSERT INTO properties (id, user_id, name, address, units, images, pdfs, updated_at, created_at, "
             "is_synced, record_no) VALUES (?, ?, 'Harbour View', '1 Quay', '[\"A\",\"B\"]', ?, ?, 's0', 's0', 1, 41)",
             {id, userId, images, pdfs});
    }
    // Each job belongs to p1. 'old info' and 'j0' show later whether a cascade reached the job,
    // and synced set to false makes it a job with a change of its own still waiting.
    void localJob(const QString& id, const char* status, const char* unit, bool synced = true) {
        exec("INSERT INTO jobs (id, user_id, title, scheduled_date, status, property_id, property_info, unit, "
             "updated_at, is_synced) VALUES (?, ?, 'Rekey', '2026-01-01', ?, 'p1', 'old info', ?, 'j0', ?)",
             {id, userId, QString::fromLatin1(status), QString::fromLatin1(unit), synced ? 1 : 0});
    }
    // The same property and jobs on the backend, the device holding the backend's stamps.
    void onBackendToo(const QStringList& jobUnits) {
        const std::string u = userId.toStdString();
        serverInsert("properties", Json{{"id", "p1"},
                                        {"user_id", u},
                                        {"name", "Harbour View"},
                                        {"address", "1 Quay"},
                                        {"units", Json::array({"A", "B"})}});
        // The update sends the device's stamp as the expected one, so it has to match the
        // server's. There is no WHERE, as the tests that come here hold a single property.
        exec("UPDATE properties SET updated_at = ?", {serverText(*serverRow("properties", "p1"), "updated_at")});
        int n = 0;
        for (const QString& unit : jobUnits) {
            // The ids count up from j1 in the order of jobUnits, so the list has to follow the
            // order in which localJob made the rows.
            const QString id = QStringLiteral("j%1").arg(++n);
            serverInsert("jobs", Json{{"id", id.toStdString()},
                                      {"user_id", u},
                                      {"title", "Rekey"},
                                      {"status", "DONE"},
                                      {"scheduled_date", "2026-01-01"},
                                      {"property_id", "p1"},
                                      {"property_info", "old info"},
                                      {"unit", unit.toStdString()}});
            exec("UPDATE jobs SET updated_at = ? WHERE id = ?", {serverText(*serverRow("jobs", id), "updated_at"), id});
        }
    }
    QString text(const QString& sql, const SqlParams& params = {}) {
        const SqlResult r = query(sql, params);
        return r.isEmpty() || r.at(0, 0).isNull() ? QStringLiteral("<none>") : r.at(0, 0).toText();
    }
    // The two sides may write the same time differently, so the instants are compared and not the
    // texts. A text that cannot be parsed makes the answer false, even against itself.
    static bool sameInstant(const QString& a, const QString& b) {
        const auto x = parseUtcDateTime(a);
        const auto y = parseUtcDateTime(b);
        return x && y && x->microsSinceEpoch() == y->microsSinceEpoch();
    }
    // Answers matching requests with a 400 and a database-style error body. The count of -1 keeps
    // the refusal going until clearFaults is called, which lets a test cover a first push and its
    // retries.
    void refuseAll(const QString& method, const QString& path) {
        dev::Fault f;
        f.method = method;
        f.pathContains = path;
        f.status = 400;
        f.body = R"({"code":"P0001","message":"refused by the test","details":null,"hint":null})";
        f.times = -1;
        server->injectFault(f);
    }
    // Empties the device tables, the queue and the server's two tables, the latter with no
    // condition and as the test's user. It leaves state as it was, so a case sets that itself.
    void clearAll() {
        for (const char* t : {"properties", "jobs", "sync_queue"}) exec(QStringLiteral("DELETE FROM ") + t);
        server->clearFaults();
        server->store().remove("properties", caller(), {});
        server->store().remove("jobs", caller(), {});
    }

    // Rebuilt for each test; it must not outlive the client and the database of the base fixture.
    std::unique_ptr<PropertyRepo> repo;
};

TEST(PropertyRecord, UnitRenamesFindOnlyUnitsRenamedInPlace) {
    struct Case {
        QStringList before;
        QStringList after;
        const char* renames;
    };
    // Names are compared position by position, and a rename counts if the new name was not among
    // the old ones. From A,B,C to A,C the second position reads B then C, but C was there before,
    // so this is a removal. In the case with the empty names the last position has no new name and
    // the middle one no old name, which leaves A>X.
    const Case cases[] = {
        {{"A", "B"}, {"A", "C"}, "B>C"},
        {{"A", "B"}, {"B", "A"}, ""},               // swapped
        {{"A", "B", "C"}, {"A", "C"}, ""},          // one removed in the middle
        {{"A"}, {"A", "B"}, ""},                    // one added
        {{"A", "B"}, {"A"}, ""},                    // one removed at the end
        {{"A", "B"}, {"A", "A"}, ""},               // renamed to a name another unit had
        {{" A ", "B"}, {"A", " D "}, "B>D"},        // trimmed on both sides
        {{"A", "", "C"}, {"X", "Y", ""}, "A>X"},    // empty names are no units
        {{"A", "B", "A"}, {"X", "B", "Z"}, "A>Z"},  // a later position wins
        {{"A", "B"}, {"C", "D"}, "A>C,B>D"},
    };
    for (const Case& c : cases) {
        QStringList found;
        for (const auto& [from, to] : unitRenames(c.before, c.after)) found << from + '>' + to;
        EXPECT_EQ(found.join(','), c.renames)
            << c.before.join(',').toStdString() << " -> " << c.after.join(',').toStdString();
    }
    // The units cell may arrive as JSON text inside a string; that text is parsed, and the number
    // 2 becomes the name "2". Text that is not JSON and an object both give an empty list and not
    // an error.
    EXPECT_EQ(parseUnitNames(Json("[\"A\", 2]")), (QStringList{"A", "2"}));
    EXPECT_TRUE(parseUnitNames(Json("not json")).isEmpty());
    EXPECT_TRUE(parseUnitNames(Json{{"a", 1}}).isEmpty());
}

TEST(PropertyRecord, LabelsTypesAndInfoTexts) {
    struct Label {
        const char* address;
        const char* name;
        const char* client;
        const char* label;
    };
    // A name wins on its own. Without one the label joins client and address, and if one of those
    // is empty the other stands without the dash. Blanks count as empty, as in the second row.
    for (const Label& l :
         {Label{"1 Quay", " Harbour ", "Ann", "Harbour"}, Label{" 1 Quay ", "  ", " Ann ", "Ann - 1 Quay"},
          Label{"", "", "Ann", "Ann"}, Label{"1 Quay", "", "", "1 Quay"}, Label{"", "", "", ""}})
        EXPECT_EQ(propertyLabel(l.address, l.name, l.client), l.label);
    // The same joining rule for the text that jobs carry: the dash appears when both parts have
    // content, and two blank parts give an empty text.
    EXPECT_EQ(propertyInfoText(" Harbour ", " 1 Quay "), "Harbour - 1 Quay");
    EXPECT_EQ(propertyInfoText("", "1 Quay"), "1 Quay");
    EXPECT_EQ(propertyInfoText("Harbour", " "), "Harbour");
    EXPECT_EQ(propertyInfoText(" ", ""), "");

    struct Look {
        const char* type;
        const char* icon;
        const ColorRole* colour;
    };
    // The last two rows are the fallback: a type the user made up and an empty one both look like
    // residential.
    const Look looks[] = {
        {"properties.type_residential", "home", &PropertyPalette::residential},
        {"properties.type_commercial", "business", &PropertyPalette::commercial},
        {"properties.type_apartment", "apartment", &PropertyPalette::apartment},
        {"properties.type_office", "domain", &PropertyPalette::office},
        {"properties.type_industrial", "factory", &PropertyPalette::industrial},
        {"properties.type_retail", "storefront", &PropertyPalette::retail},
        {"Boathouse", "home", &PropertyPalette::residential},
        {"", "home", &PropertyPalette::residential},
    };
    for (const Look& l : looks) {
        EXPECT_EQ(propertyTypeIcon(l.type), l.icon) << l.type;
        EXPECT_EQ(propertyTypeColor(l.type), l.colour->current()) << l.type;
    }
    // Pins the value itself, since the loop above compares the function with the same palette
    // entry and would follow a changed colour.
    EXPECT_EQ(PropertyPalette::industrial.current(), QColor(0x75, 0x75, 0x75));
}

TEST_F(PropertyRepoTest, TheRecordReadsItsRowAndGivesTheBackendRowInColumnOrder) {
    // Each odd cell stands for one kind of bad stored data: text that is not JSON, JSON that is
    // not a list, a NULL count and a creation time that cannot be read.
    exec("INSERT INTO properties (id, user_id, name, address, units, images, pdfs, unit_count, created_at) VALUES "
         "('p', ?, 'Harbour', '1 Quay', '[\"A\", \"\"]', 'not json', '{\"a\": 1}', NULL, 'not a time')",
         {userId});
    const Property p = *await(repo->getProperty("p"));
    // The record keeps the empty unit name, so positions in the list still match the form's
    // fields.
    EXPECT_EQ(p.units, (QStringList{"A", ""}));
    EXPECT_TRUE(p.images.isEmpty());
    EXPECT_TRUE(p.pdfs.isEmpty());
    EXPECT_EQ(p.unitCount, 0);
    // An unreadable creation time falls back to the present. The minute of tolerance covers the
    // time between reading the row and this check.
    EXPECT_LE(qAbs(p.createdAt.millisSinceEpoch() - Clock::nowUtc().millisSinceEpoch()), 60000);
    const Json map = p.toJson();
    // Iteration gives the keys in the order in which toJson added them, which is what makes the
    // order testable here.
    QStringList keys;
    for (auto it = map.begin(); it != map.end(); ++it) keys << QString::fromStdString(it.key());
    EXPECT_EQ(keys.join(','), "id,user_id,name,address,city,state,zip_code,property_type,client_id,client_name,notes,"
                              "unit_count,units,images,pdfs,user_email,search_name,created_at,updated_at");
    EXPECT_EQ(map["units"], Json::array({"A", ""}));
    EXPECT_EQ(map["unit_count"], 0);
    // Empty values are present as null and not left out, so the backend row names each column.
    EXPECT_TRUE(map["client_id"].is_null());
    EXPECT_TRUE(map["updated_at"].is_null());
    EXPECT_TRUE(QString::fromStdString(map["created_at"].get<std::string>()).endsWith('Z'));
    // Another user's property is not read by id.
    exec("INSERT INTO properties (id, user_id, name, address) VALUES ('theirs', 'someone', 'X', 'Y')");
    // The row exists on the device but belongs to another user id, so the lookup answers with
    // nothing instead of a record.
    EXPECT_FALSE(await(repo->getProperty("theirs")).has_value());
}

TEST_F(PropertyRepoTest, ARowBuiltFromAChangeMap) {
    struct Case {
        const char* name;
        const char* changes;
        const char* column;
        SqlValue expected;
    };
    // A null means different things by column: name and units keep what is stored, city and
    // unit_count are cleared, and images becomes an empty list. The count 3.7 gives 3 because the
    // fraction is dropped and not rounded.
    const Case cases[] = {
        {"a null name keeps the stored one", R"({"name": null})", "name", QStringLiteral("Harbour View")},
        {"the search name follows the new name", R"({"name": "Old  Mill House"})", "search_name",
         QStringLiteral("old_mill_house")},
        {"a null city clears it", R"({"city": null})", "city", SqlValue()},
        {"a null unit count clears it", R"({"unit_count": null})", "unit_count", SqlValue()},
        {"a real unit count is cut", R"({"unit_count": 3.7})", "unit_count", qint64(3)},
        {"a unit list is encoded", R"({"units": ["A", "C"]})", "units", QStringLiteral(R"(["A","C"])")},
        {"null units keep the stored ones", R"({"units": null})", "units", QStringLiteral(R"(["A","B"])")},
        {"null photos are an empty list", R"({"images": null})", "images", QStringLiteral("[]")},
        {"a photo text is taken as it is", R"({"images": "[\"x.jpg\"]"})", "images", QStringLiteral(R"(["x.jpg"])")},
        {"the record number stays", R"({"notes": "n"})", "record_no", qint64(41)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM properties");
        localProperty("p1");
        // The fixture's row has neither value. Without them the cases that clear a column would
        // pass even if nothing had been cleared.
        exec("UPDATE properties SET city = 'Leith', unit_count = 2");
        const PropertiesTableData row = *await(db->dao<PropertiesDao>().findById(userId, "p1"));
        await(db->dao<PropertiesDao>().upsert(
            PropertiesTableCompanion::fromRowWithChanges(row, Json::parse(c.changes), false)));
        // A column name cannot be a bound parameter, so it is put into the text; the names come
        // from the table above.
        const SqlResult r = query(QStringLiteral("SELECT %1 FROM properties").arg(QLatin1String(c.column)));
        EXPECT_EQ(r.at(0, 0), c.expected);
    }
}

// The live count takes the type first, then the search; a blank search counts like none.
TEST_F(PropertyRepoTest, TheCountFollowsTheTypeAndTheSearch) {
    // ?1 is one numbered parameter used several times, so a single bound user id serves three of
    // the rows. The fourth belongs to someone else and would fit both the office type and the
    // search for "harbour".
    exec("INSERT INTO properties (id, user_id, name, address, property_type) VALUES "
         "('a', ?1, 'Harbour', '1 Quay', 'properties.type_office'), "
         "('b', ?1, 'Mill', '2 Lane', 'properties.type_office'), "
         "('c', ?1, 'Cottage', '3 Row', 'properties.type_retail'), "
         "('theirs', 'someone', 'Harbour', '1 Quay', 'properties.type_office')",
         {userId});
    // A deleted row that also fits the office type and "harbour"; counting it would turn the
    // expected 2 into 3 and the 1 into 2.
    exec("INSERT INTO properties (id, user_id, name, address, property_type, deleted_at) VALUES "
         "('gone', ?, 'Harbour', '9 End', 'properties.type_office', '2026-01-01T00:00:00Z')",
         {userId});
    struct Case {
        const char* type;    // none: every type
        const char* search;  // none: no search
        qint64 count;
    };
    // Traced: rows a, b and c give 3 and the office type keeps a and b. Retail with "harbour"
    // gives 0 because the one retail property is Cottage, while retail with blanks finds it again.
    const Case cases[] = {
        {nullptr, nullptr, 3},
        {"properties.type_office", nullptr, 2},
        {nullptr, "cottage", 1},
        {"properties.type_office", "harbour", 1},
        {"properties.type_retail", "harbour", 0},
        {"properties.type_retail", "   ", 1},
    };
    const auto text = [](const char* t) { return t ? std::optional<QString>(QString::fromLatin1(t)) : std::nullopt; };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type ? c.type : "-") + " / " + (c.search ? c.search : "-"));
        // Takes the first list the live count delivers, so each case watches anew with its own
        // filters.
        const std::vector<qint64> counts = await(firstList(repo->watchPropertyCount(text(c.type), text(c.search))));
        EXPECT_EQ(counts, std::vector<qint64>{c.count});
    }
    await(client->signOut());
    // With nobody signed in the watch still delivers a value, 0, instead of staying silent and
    // leaving its listener waiting.
    EXPECT_EQ(await(firstList(repo->watchPropertyCount())), std::vector<qint64>{0});
}

TEST_F(PropertyRepoTest, AnOnlineCreateTakesTheBackendsStampAndNumber) {
    state = ConnectivityState::online;
    Json map{{"name", "Mill"}, {"address", "1 Road"}};
    const QString id = await(repo->insertProperty(map));
    const std::optional<Json> remote = serverRow("properties", id);
    ASSERT_TRUE(remote.has_value());
    ASSERT_TRUE((*remote)["record_no"].is_number());
    // The number is given by the backend, so the device has to take it from the answer. It is
    // compared with the server's row because its value is not known beforehand.
    EXPECT_EQ(text("SELECT record_no FROM properties"), QString::number((*remote)["record_no"].get<qint64>()));
    EXPECT_TRUE(sameInstant(text("SELECT updated_at FROM properties"), serverText(*remote, "updated_at")));
    // A create the backend accepted leaves nothing waiting, or the next sync would send it a
    // second time.
    EXPECT_TRUE(queuedOps().isEmpty());
}

TEST_F(PropertyRepoTest, EveryLocalWriteKeepsTheRecordNumber) {
    state = ConnectivityState::offline;
    localProperty("p1");
    Json changes{{"name", "Mill"}, {"units", Json::array({"A", "C"})}};
    await(repo->updateProperty("p1", changes));
    EXPECT_EQ(text("SELECT record_no FROM properties"), "41");
    state = ConnectivityState::online;
    // The property goes to the backend only now, after the offline write. This also puts the
    // server's stamp on the device's row, so the online update starts from the stamp the server
    // expects.
    onBackendToo({});
    Json online{{"notes", "n"}};
    EXPECT_TRUE(await(repo->updateProperty("p1", online)));
    // Both values in one text: the accepted update marks the row as synced and still leaves 41 in
    // place.
    EXPECT_EQ(text("SELECT record_no || ' ' || is_synced FROM properties"), "41 1");
    await(repo->deleteProperty("p1"));
    // The row can still be read after the delete because deleting sets a mark and does not remove
    // it.
    EXPECT_EQ(text("SELECT record_no FROM properties"), "41");
}

TEST_F(PropertyRepoTest, DeleteGuardsAndWhatTheDeleteCarries) {
    struct Case {
        const char* name;
        std::vector<const char*> jobs;
        int refusedWith;
        bool nameless = false;
    };
    // A job blocks the delete unless its status is DONE or CANCEL, in upper or lower case.
    // PENDING, Active and CANCEL therefore give 2, and the exception counts the blocking jobs
    // alone, not all jobs of the property.
    const Case cases[] = {
        {"an active job", {"ACTIVE", "DONE"}, 1},
        {"an active job in lower case", {"active"}, 1},
        {"two blocking jobs", {"PENDING", "Active", "CANCEL"}, 2},
        {"only done and cancelled jobs", {"DONE", "CANCEL"}, 0},
        {"no name and no address", {"DONE"}, 0, true},
    };
    state = ConnectivityState::offline;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearAll();
        localProperty("p1", R"(["https://x/a.jpg", "/local/b.jpg"])", R"(["https://x/c.pdf"])");
        if (c.nameless) exec("UPDATE properties SET name = '', address = ''");
        int n = 0;
        for (const char* status : c.jobs) localJob(QStringLiteral("j%1").arg(++n), status, "A");
        try {
            await(repo->deleteProperty("p1"));
            // Reached when the delete went through without an exception, which is right just for
            // the cases that expect 0 blocking jobs.
            EXPECT_EQ(c.refusedWith, 0) << "deleted";
        } catch (const PropertyHasJobsException& e) {
            EXPECT_EQ(e.count(), c.refusedWith);
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      QStringLiteral("PropertyHasJobsException: property has %1 jobs").arg(c.refusedWith));
        }
        const bool deleted = c.refusedWith == 0;
        // Deleting sets the mark and the unsynced flag but leaves the stamp at 's0', so the row
        // still carries the last stamp it was known by.
        EXPECT_EQ(text("SELECT deleted_at IS NOT NULL AND is_synced = 0 AND updated_at = 's0' FROM properties"),
                  deleted ? "1" : "0");
        // A refusal has to come before the first write: nothing is queued and the jobs still have
        // their old text.
        if (!deleted) {
            EXPECT_TRUE(queue().empty());
            EXPECT_EQ(text("SELECT group_concat(DISTINCT property_info) FROM jobs"), "old info");
            continue;
        }
        QStringList ops{"properties DELETE p1"};
        // A property with neither name nor address has no text to hand over, so its jobs are
        // neither changed nor queued. Otherwise the jobs follow the property's own delete in the
        // queue.
        if (!c.nameless)
            for (int i = 1; i <= int(c.jobs.size()); ++i) ops << QStringLiteral("jobs UPDATE j%1").arg(i);
        EXPECT_EQ(queuedOps(), ops);
        // With DISTINCT the result is one text only if all the jobs agree; a job the delete passed
        // over would add a second one.
        EXPECT_EQ(text("SELECT group_concat(DISTINCT property_info) FROM jobs"),
                  c.nameless ? "old info" : "Harbour View - 1 Quay");
        // The payload lists the files of both columns, photos before PDFs and local paths
        // included. It also names the history table and its column, since the deleted record can
        // no longer be asked for these by whoever handles the queue row.
        EXPECT_EQ(*queuedPayloadOf("properties", "DELETE", "p1"),
                  (Json{{"storage_urls", Json::array({"https://x/a.jpg", "/local/b.jpg", "https://x/c.pdf"})},
                        {"history_cleanup", Json{{"table", "property_history"}, {"column", "property_id"}}}}));
    }
}

// Renaming unit B to C (with a new name) online: the jobs change locally and on the backend;
// a job that was synced takes the backend's stamp back, a job with its own pending change
// stays unsynced, and a job of another unit only gets the info text.
TEST_F(PropertyRepoTest, OnlineTheCascadesReachTheBackendAndSyncedJobsTakeItsStamps) {
    localProperty("p1");
    localJob("j1", "DONE", "B");
    localJob("j2", "DONE", "B");
    localJob("j3", "DONE", "A");
    // One unit per job, in the order j1, j2, j3.
    onBackendToo({"B", "B", "A"});
    exec("UPDATE jobs SET is_synced = 0, notes = 'mine' WHERE id = 'j2'");  // its own change still to send
    Json changes{{"name", "Mill"}, {"units", Json::array({"A", "C"})}};
    EXPECT_TRUE(await(repo->updateProperty("p1", changes)));
    // The caller's map is changed by the call: it comes back with the stamp that the update was
    // checked against.
    EXPECT_TRUE(changes.contains("expected_updated_at"));
    EXPECT_TRUE(queue().empty());

    // The inner query sorts the jobs first so that the joined text comes out in a fixed order.
    EXPECT_EQ(text("SELECT group_concat(id || ':' || unit || ':' || property_info, ' ') FROM (SELECT * FROM jobs "
                   "ORDER BY id)"),
              "j1:C:Mill - 1 Quay j2:C:Mill - 1 Quay j3:A:Mill - 1 Quay");
    for (const char* id : {"j1", "j2", "j3"}) {
        const Json job = *serverRow("jobs", id);
        EXPECT_EQ(serverText(job, "property_info"), "Mill - 1 Quay") << id;
        EXPECT_EQ(serverText(job, "unit"), std::string(id) == "j3" ? "A" : "C") << id;
    }
    EXPECT_EQ(text("SELECT is_synced FROM jobs WHERE id = 'j1'"), "1");
    EXPECT_TRUE(sameInstant(text("SELECT updated_at FROM jobs WHERE id = 'j1'"),
                            serverText(*serverRow("jobs", "j1"), "updated_at")));
    // The cascade did reach the backend for j2, but its own note has not been sent. Marking it as
    // synced would lose that note.
    EXPECT_EQ(text("SELECT is_synced FROM jobs WHERE id = 'j2'"), "0");
    EXPECT_EQ(text("SELECT is_synced FROM properties"), "1");
    EXPECT_TRUE(sameInstant(text("SELECT updated_at FROM properties"),
                            serverText(*serverRow("properties", "p1"), "updated_at")));
}

TEST_F(PropertyRepoTest, WhatAnUpdateQueuesWhenTheBackendDoesNotTakeIt) {
    struct Case {
        const char* name;
        ConnectivityState state;
        std::function<void()> arrange;
    };
    // arrange runs after the rows are in place on both sides, since clearAll would drop a fault
    // set earlier and the last case removes a row that has to exist first.
    const Case cases[] = {
        {"offline", ConnectivityState::offline, [] {}},
        {"the property's update refused", ConnectivityState::online,
         [this] { refuseAll("PATCH", "/rest/v1/properties"); }},
        {"the jobs' cascade refused after the property went through", ConnectivityState::online,
         [this] { refuseAll("PATCH", "/rest/v1/jobs"); }},
        // Its insert still waits, or it was deleted elsewhere: the sync engine settles it.
        {"the backend has no such property", ConnectivityState::online,
         [this] { server->store().remove("properties", caller(), {}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearAll();
        localProperty("p1");
        localJob("j1", "DONE", "B");
        localJob("j2", "DONE", "A");
        onBackendToo({"B", "A"});
        // Read after onBackendToo, which has replaced 's0' by the server's stamp. The queued
        // update has to expect this value and not the stamp of the new change.
        const QString storedStamp = text("SELECT updated_at FROM properties");
        state = c.state;
        c.arrange();
        Json changes{{"address", "2 Quay"}, {"units", Json::array({"A", "C"})}};
        // False tells the caller that the change is not settled on the backend. That holds too
        // when the property was accepted and its jobs were not.
        EXPECT_FALSE(await(repo->updateProperty("p1", changes)));
        // The queue may merge the two updates of j1 into one row.
        QStringList ops = queuedOps();
        ops.removeDuplicates();
        // The property comes before its jobs in all four cases. It is queued again even where the
        // backend had already taken it, so the change as a whole waits in the queue.
        EXPECT_EQ(ops, (QStringList{"properties UPDATE p1", "jobs UPDATE j1", "jobs UPDATE j2"}));
        const Json payload = *queuedPayloadOf("properties", "UPDATE", "p1");
        EXPECT_EQ(payload["expected_updated_at"], storedStamp.toStdString());
        EXPECT_TRUE(payload.contains("__taban"));
        // Whatever the backend answers, the device already shows the new address and the new unit
        // name.
        EXPECT_EQ(text("SELECT group_concat(unit || ':' || property_info, ' ') FROM (SELECT * FROM jobs ORDER BY id)"),
                  "C:Harbour View - 2 Quay A:Harbour View - 2 Quay");
        // The unit cascade's queued rows carry the new name with the property's stamp.
        bool sawUnit = false;
        // Looks at rows with a unit alone, since j2 gets just the info text. The flag makes sure
        // that the loop met such a row at all and did not pass for want of one.
        for (const auto& op : queue())
            if (op.tableName_ == "jobs" && payloadOf(op).contains("unit")) {
                EXPECT_EQ(op.recordId, "j1");
                EXPECT_EQ(payloadOf(op)["unit"], "C");
                EXPECT_EQ(payloadOf(op)["updated_at"], changes["updated_at"]);
                sawUnit = true;
            }
        EXPECT_TRUE(sawUnit);
    }
}

TEST_F(PropertyRepoTest, AnUpdateThatTouchesNoJobs) {
    struct Case {
        const char* name;
        const char* changes;
        // The stored name and address when not the fixture's.
        const char* storedName = nullptr;
        const char* storedAddress = nullptr;
    };
    // None of these gives a new info text or a renamed unit. Swapping B and A reuses names that
    // were there, and C is added at a position that had no unit before. The last two hold stored
    // spaces that the change does not mention.
    const Case cases[] = {
        {"only files", R"({"images": ["https://x/a.jpg"], "pdfs": []})"},
        {"units swapped", R"({"units": ["B", "A"]})"},
        {"a unit added", R"({"units": ["A", "B", "C"]})"},
        {"the same name and address", R"({"name": "Harbour View", "address": "1 Quay"})"},
        {"only files, spaces around the stored name", R"({"images": ["https://x/a.jpg"]})", " Harbour View ", nullptr},
        {"only units, spaces around the stored address", R"({"units": ["A", "B", "C"]})", nullptr, "1 Quay  "},
    };
    state = ConnectivityState::offline;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearAll();
        localProperty("p1");
        if (c.storedName) exec("UPDATE properties SET name = ?", {QString::fromLatin1(c.storedName)});
        if (c.storedAddress) exec("UPDATE properties SET address = ?", {QString::fromLatin1(c.storedAddress)});
        localJob("j1", "DONE", "B");
        Json changes = Json::parse(c.changes);
        await(repo->updateProperty("p1", changes));
        EXPECT_EQ(queuedOps(), QStringList{"properties UPDATE p1"});
        // The trailing 1 matters as much as the texts: a job that was not touched must stay marked
        // as synced.
        EXPECT_EQ(text("SELECT unit || ' ' || property_info || ' ' || is_synced FROM jobs"), "B old info 1");
    }
    // A stored name with spaces around it counts as changed when the change names it.
    clearAll();
    localProperty("p1");
    exec("UPDATE properties SET name = ' Harbour View '");
    localJob("j1", "DONE", "B");
    // The given name equals the stored one, spaces included, and still rewrites the jobs' text,
    // which comes out trimmed. In the loop above the same spaces changed nothing because the
    // change did not name the column.
    Json named{{"name", " Harbour View "}};
    await(repo->updateProperty("p1", named));
    EXPECT_EQ(text("SELECT property_info FROM jobs"), "Harbour View - 1 Quay");
    // No stored row: nothing is written or queued, but the caller's map has its stamp.
    clearAll();
    Json missing{{"name", "X"}};
    // An unknown id gives false and no exception.
    EXPECT_FALSE(await(repo->updateProperty("nowhere", missing)));
    EXPECT_TRUE(missing.contains("updated_at"));
    EXPECT_TRUE(queue().empty());
}

// Offline, then back online: the queued property and job updates reach the backend and a
// second device sees the renamed unit.
TEST_F(PropertyRepoTest, AnOfflineRenameReachesTheBackendAndASecondDevice) {
    localProperty("p1");
    localJob("j1", "DONE", "B");
    onBackendToo({"B"});
    state = ConnectivityState::offline;
    Json changes{{"units", Json::array({"A", "C"})}};
    await(repo->updateProperty("p1", changes));
    state = ConnectivityState::online;
    drain();
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(serverRow("properties", "p1")->at("units"), Json::array({"A", "C"}));
    EXPECT_EQ(serverText(*serverRow("jobs", "j1"), "unit"), "C");
    // The second database has its own folder and shares just the client, so what it shows can have
    // come from the backend alone.
    AppDatabase second(AppDatabaseOptions{dir.path() + "/second"});
    InitialSync pull(&second, client.get());
    for (const char* t : {"properties", "jobs"}) await(pull.pullTable(t, userId));
    EXPECT_EQ(second.selectBlocking("SELECT unit FROM jobs").at(0, 0).toText(), "C");
}

// An offline rename of many jobs queues each job once, carrying both cascades; a refused
// push keeps every row for the next try, which sends each job once more and no more, and a
// change another device made meanwhile to another field of a job stays.
TEST_F(PropertyRepoTest, AQueuedRenameSurvivesARefusedPushAndSendsEachJobOnce) {
    // Sets a known time so that the wait after a failed push can be stepped over below without
    // real waiting.
    setClock(*parseUtcDateTime(QStringLiteral("2026-03-02T10:00:00Z")));
    localProperty("p1");
    // B stands at positions 1, 3, 4 and 6. So j1, j3, j4 and j6 are renamed, while j2 and j5 get
    // just the new info text.
    const QStringList units{"B", "A", "B", "B", "A", "B"};
    // The byte array behind constData() lives until the end of this statement, long enough for
    // localJob to copy the text out of it.
    for (int i = 0; i < units.size(); ++i)
        localJob(QStringLiteral("j%1").arg(i + 1), "DONE", units[i].toLatin1().constData());
    onBackendToo(units);
    state = ConnectivityState::offline;
    Json changes{{"name", "Mill"}, {"units", Json::array({"A", "C"})}};
    EXPECT_FALSE(await(repo->updateProperty("p1", changes)));
    QStringList expectedOps{"properties UPDATE p1"};
    for (int i = 1; i <= units.size(); ++i) expectedOps << QStringLiteral("jobs UPDATE j%1").arg(i);
    EXPECT_EQ(queuedOps(), expectedOps);
    for (const auto& op : queue()) {
        if (op.tableName_ != "jobs") continue;
        const Json p = payloadOf(op);
        EXPECT_EQ(p["property_info"], "Mill - 1 Quay") << op.recordId.toStdString();
        // Both cascades share one payload per job, and the unit is in it only where the job was on
        // B.
        EXPECT_EQ(p.contains("unit"), op.recordId != "j2" && op.recordId != "j5") << op.recordId.toStdString();
    }

    int jobPatches = 0;
    // The observer captures a local counter by reference, so it is replaced by an empty one after
    // the last drain and before the counter goes away.
    server->setRequestObserver([&](const QString& method, const QString& path) {
        if (method == "PATCH" && path.contains("/rest/v1/jobs")) ++jobPatches;
    });
    state = ConnectivityState::online;
    refuseAll("PATCH", "/rest/v1/jobs");
    drain();
    // The property was accepted and left the queue; mid(1) is the same list without it. The six
    // job rows stay in their order.
    EXPECT_EQ(queuedOps(), expectedOps.mid(1));
    // One refused push counts as one try for each job, so no row was attempted twice in the same
    // drain.
    for (const auto& op : queue()) EXPECT_EQ(op.retryCount, 1) << op.recordId.toStdString();
    EXPECT_EQ(serverText(*serverRow("jobs", "j1"), "unit"), "B");

    dev::Condition j3;
    j3.column = "id";
    j3.op = "eq";
    j3.value = "j3";
    // Writes to the server directly, past the device, which leaves j3 with a newer state there
    // than the queued row expects.
    server->store().update("jobs", caller(), {j3}, Json{{"notes", "from the other device"}});
    server->clearFaults();
    // Moves past the waiting time set after the failed try, or the next drain could leave the rows
    // alone.
    advance(std::chrono::hours(1));
    // The refused requests were counted too, so the counter starts again before the push that
    // matters: 6 jobs, 6 requests.
    jobPatches = 0;
    drain();
    server->setRequestObserver({});
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(jobPatches, int(units.size()));
    for (int i = 0; i < units.size(); ++i) {
        const QString id = QStringLiteral("j%1").arg(i + 1);
        const Json job = *serverRow("jobs", id);
        EXPECT_EQ(serverText(job, "property_info"), "Mill - 1 Quay") << id.toStdString();
        EXPECT_EQ(serverText(job, "unit"), units[i] == "B" ? "C" : "A") << id.toStdString();
    }
    EXPECT_EQ(serverText(*serverRow("jobs", "j3"), "notes"), "from the other device");
}

// Offline a job the unit cascade finds again gets one queued change carrying both cascades:
// the same rows, in the same order and with the same payloads, as the queue makes of the
// changes one by one when the backend refuses the update; a waiting edit of a job, a job
// already on the new unit name and one of another unit included.
TEST_F(PropertyRepoTest, OfflineTheCascadesQueueWhatTheQueueMakesOfThemOneByOne) {
    // Both runs have to produce equal payload texts, and these contain stamps, so the time is held
    // at one value.
    setClock(*parseUtcDateTime(QStringLiteral("2026-03-02T10:00:00Z")));
    // Runs the same change on the same starting rows and returns the queue as text, one line per
    // row, with the jobs' final state as the last line. Online, a refused property update leads to
    // the one-by-one queueing that serves as the pattern.
    auto queuedAfter = [this](ConnectivityState road, const char* changes) {
        clearAll();
        localProperty("p1");
        localJob("j1", "DONE", "B");
        localJob("j2", "DONE", "A");
        localJob("j3", "DONE", "C");
        localJob("j4", "DONE", "B");
        // A change of j4 that is already waiting when the property is updated. Both ways have to
        // treat this row alike.
        exec("INSERT INTO sync_queue (user_id, table_name, record_id, operation, payload, op_id, priority, "
             "created_at) VALUES (?, 'jobs', 'j4', 'UPDATE', ?, 'earlier', 5, 'c0')",
             {userId, QStringLiteral(R"({"notes":"x","updated_at":"e1","expected_updated_at":"j0",)"
                                     R"("__taban":{"notes":"","unit":"B"}})")});
        state = road;
        if (road == ConnectivityState::online) refuseAll("PATCH", "/rest/v1/properties");
        Json change = Json::parse(changes);
        EXPECT_FALSE(await(repo->updateProperty("p1", change)));
        QStringList rows;
        // Sorted by id to compare the order too. The op_id, the priority and the creation time are
        // left out of the comparison.
        const SqlResult r = query("SELECT table_name, operation, record_id, payload, retry_count FROM sync_queue "
                                  "ORDER BY id");
        for (int i = 0; i < r.rowCount(); ++i)
            rows << QStringList{r.at(i, 0).toText(), r.at(i, 1).toText(), r.at(i, 2).toText(), r.at(i, 3).toText(),
                                r.at(i, 4).toText()}
                        .join(' ');
        rows << text("SELECT group_concat(id || ':' || unit || ':' || property_info, ' ') FROM "
                     "(SELECT * FROM jobs ORDER BY id)");
        return rows;
    };
    // The first change moves B to C, where j3 already is. The second renames both units at once, A
    // to D and B to C. The third changes the info text alone, and the last renames to D and E, so
    // that j3 on C has no rename to follow.
    for (const char* changes : {R"({"name": "Mill", "units": ["A", "C"]})", R"({"units": ["D", "C"]})",
                                R"({"address": "2 Quay"})", R"({"name": "Mill", "units": ["D", "E"]})"}) {
        SCOPED_TRACE(changes);
        const QStringList oneByOne = queuedAfter(ConnectivityState::online, changes);
        const QStringList offline = queuedAfter(ConnectivityState::offline, changes);
        EXPECT_EQ(offline, oneByOne);
        // The row of j4, the property's update and the closing line already make 3, so two nearly
        // empty lists cannot pass as equal.
        EXPECT_GE(offline.size(), 3);
    }
}

// A queue write the database refuses part-way leaves none of the update's rows queued and
// the caller is told; nothing of it is sent later. Offline the property, its jobs and their
// queued updates are one write, so neither the property nor a job is changed either.
TEST_F(PropertyRepoTest, AQueueWriteRefusedPartWayQueuesNothing) {
    localProperty("p1");
    for (const char* id : {"j1", "j2", "j3", "j4"}) localJob(id, "DONE", "B");
    state = ConnectivityState::offline;
    // Refuses the queue row of j3, when those written before it are already in. ABORT undoes just
    // the failing statement, so the earlier rows disappear only if the whole write runs in one
    // transaction that is rolled back.
    exec("CREATE TEMP TRIGGER refuse_j3 BEFORE INSERT ON sync_queue WHEN NEW.record_id = 'j3' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    Json changes{{"name", "Mill"}, {"units", Json::array({"A", "C"})}};
    EXPECT_THROW(await(repo->updateProperty("p1", changes)), std::exception);
    // Dropped before the checks so that the trigger does not act on later queue writes.
    exec("DROP TRIGGER refuse_j3");
    EXPECT_TRUE(queue().empty());
    // Old name, old units, still synced and still 's0': the property's own row has been rolled
    // back together with the queue.
    EXPECT_EQ(text("SELECT name || ' ' || units || ' ' || is_synced || ' ' || updated_at FROM properties"),
              "Harbour View [\"A\",\"B\"] 1 s0");
    EXPECT_EQ(text("SELECT group_concat(unit || ' ' || property_info || ' ' || is_synced || ' ' || updated_at, ',') "
                   "FROM (SELECT * FROM jobs ORDER BY id)"),
              "B old info 1 j0,B old info 1 j0,B old info 1 j0,B old info 1 j0");
}

TEST_F(PropertyRepoTest, TheConflictAnswerGoesThroughTheRepositorysUpdate) {
    // Registers the repository as the handler for conflict answers on properties. The handler
    // depends on this test's repository, so it is cleared at the end, before the teardown releases
    // that object.
    PropertyRepo::registerConflictUpdate(*repo);
    localProperty("p1");
    localJob("j1", "DONE", "B");
    state = ConnectivityState::offline;
    await(applyConflictChanges("properties", "p1", Json{{"units", Json::array({"A", "C"})}}));
    // A plain write of the units would have left the job on B. The renamed unit shows that the
    // answer took the way through updateProperty and its cascade.
    EXPECT_EQ(text("SELECT unit FROM jobs"), "C");
    setConflictUpdateOperation("properties", {});
}

TEST_F(PropertyRepoTest, StoredFilesAndQueuedUploads) {
    // The length is given because the first bytes are raw data and not text; 20 filler bytes
    // follow.
    const QByteArray jpeg = QByteArray("\xFF\xD8\xFF", 3) + QByteArray(20, 'j');
    const QString name = "property_img_1_0__harbour.jpg";
    const QString url = await(repo->uploadFile(name, jpeg, "image/jpeg"));
    // An object lies under the user's id as its folder, and the returned address is the public one
    // for that path.
    EXPECT_EQ(url, client->publicUrl("property-files", userId + "/" + name));
    EXPECT_TRUE(objectExists("property-files", userId + "/" + name));
    // Local paths and other buckets name no object of this user's folder.
    for (const QString& other :
         {QStringLiteral("/home/me/Quillworth/a.jpg"), client->publicUrl("vehicle-files", userId + "/" + name)})
        await(repo->deleteStorageFile(other));
    // Neither call may remove this object. The second address has the same folder and file name
    // and differs in the bucket alone.
    EXPECT_TRUE(objectExists("property-files", userId + "/" + name));
    await(repo->deleteStorageFile(url));
    EXPECT_FALSE(objectExists("property-files", userId + "/" + name));

    // Two waiting uploads share one local path: the first has no parent yet, the second already
    // belongs to another record.
    exec("INSERT INTO file_upload_queue (bucket_name, file_path_local, file_path_remote, content_type, parent_table, "
         "parent_id, parent_column, created_at) VALUES ('property-files', '/q/a.jpg', 'x', 'image/jpeg', 'properties', "
         "'', 'images', 'c'), ('property-files', '/q/a.jpg', 'y', 'image/jpeg', 'properties', 'other', 'images', 'c')");
    await(repo->fixUploadQueueParentId("/q/a.jpg", "p9"));
    // Sorted by remote path, x before y. Just the row with the empty parent takes the new id; one
    // that already has a parent keeps it.
    EXPECT_EQ(text("SELECT group_concat(parent_id) FROM (SELECT parent_id FROM file_upload_queue ORDER BY "
                   "file_path_remote)"),
              "p9,other");
}

}  // namespace
}  // namespace qw
