// The client repository's writes against the in-process stand-in backend:
// create on both roads, update with the name carried into jobs, vehicles and
// properties, the guarded delete, history entries and one client's figures.
#include "data/queries/clients_dao.h"
#include "features/clients/client_repo.h"
#include "sync/initial_sync.h"
#include "sync/sync_fixture.h"

#include <QSet>

namespace qw {
namespace {

using synctest::await;
using synctest::waitUntil;

// Adds a repository on top of the sync fixture's database, backend client and engine. The local
// helpers write rows with plain SQL and bypass the repository, so they queue nothing and whatever
// a test finds in the queue comes from the call it made.
class ClientRepoTest : public synctest::SyncFixture {
protected:
    void SetUp() override {
        // The base set-up has to run first, because depsFor takes raw pointers from the client and
        // db it provides.
        SyncFixture::SetUp();
        repo = std::make_unique<ClientRepo>(depsFor(client.get()));
        repo->setSyncEngine(&engine());
    }
    void TearDown() override {
        // The repository was built on raw pointers to the fixture's client and database, so it
        // goes before the base class tears those down.
        repo.reset();
        SyncFixture::TearDown();
    }

    // The backend client is a parameter so that a test can put a second repository, with nobody
    // signed in, over the same database.
    FeatureRepo::Deps depsFor(BackendClient* backend) {
        FeatureRepo::Deps d;
        d.client = backend;
        d.database = db.get();
        return d;
    }

    // A client as the device stores it after a pull: synced, with a stamp.
    void localClient(const QString& id, const QString& name, const char* stamp = "2026-01-01T00:00:00.000Z",
                     const QString& user = {}) {
        // The stamp fills both updated_at and created_at. An update later sends the stored
        // updated_at as expected_updated_at, so tests compare against the default given here. An
        // empty user means the fixture's own; another id plants a row that belongs to someone
        // else.
        exec("INSERT INTO clients (id, user_id, name, is_synced, updated_at, created_at) VALUES (?, ?, ?, 1, ?, ?)",
             {id, user.isEmpty() ? userId : user, name, QString::fromLatin1(stamp), QString::fromLatin1(stamp)});
    }
    void localJob(const QString& id, const QString& clientId, const QString& clientName, const char* status = "PENDING",
                  bool deleted = false) {
        // The stamp 's0' is a marker and not a date: a job that still carries it has not been
        // touched by the repository. The deleted flag decides between a deletion time and NULL in
        // deleted_at.
        exec("INSERT INTO jobs (id, user_id, title, scheduled_date, status, client_id, client_name, updated_at, "
             "deleted_at) VALUES (?, ?, 'Door', '2026-01-01', ?, ?, ?, 's0', ?)",
             {id, userId, QString::fromLatin1(status), clientId, clientName,
              deleted ? SqlValue(QStringLiteral("2026-01-02T00:00:00.000Z")) : SqlValue()});
    }
    void localVehicle(const QString& id, const QString& clientId, const QString& clientName) {
        exec("INSERT INTO vehicles (id, user_id, make, model, client_id, client_name, updated_at, is_synced) "
             "VALUES (?, ?, 'VW', 'Golf', ?, ?, 'v0', 1)",
             {id, userId, clientId, clientName});
    }
    void localProperty(const QString& id, const QString& clientId, const QString& clientName) {
        exec("INSERT INTO properties (id, user_id, name, address, client_id, client_name, updated_at, is_synced) "
             "VALUES (?, ?, 'Home', 'Main St 1', ?, ?, 'p0', 1)",
             {id, userId, clientId, clientName});
    }

    // Queued operations as "table operation record" texts, in queue order.
    QStringList queued() {
        QStringList out;
        for (const auto& op : queue()) out << op.tableName_ + " " + op.operation + " " + op.recordId;
        return out;
    }
    // Gives the first matching entry in queue order, or nullopt when there is none.
    std::optional<Json> queuedPayload(const QString& table, const QString& operation, const QString& recordId) {
        for (const auto& op : queue())
            if (op.tableName_ == table && op.operation == operation && op.recordId == recordId) return payloadOf(op);
        return std::nullopt;
    }
    QString text(const QString& sql, const SqlParams& params = {}) {
        const SqlResult r = query(sql, params);
        return r.isEmpty() ? QStringLiteral("<none>") : r.at(0, 0).toText();
    }

    // Every request to `path` with `method` fails until the test ends.
    void refuseAll(const QString& method, const QString& path) {
        dev::Fault f;
        f.method = method;
        f.pathContains = path;
        f.status = 400;
        f.body = R"({"code":"P0001","message":"refused by the test","details":null,"hint":null})";
        // A count of -1 keeps the fault in force for repeated requests. Tests that loop over cases
        // lift it earlier with clearFaults. The 400 is an answer from a backend that was reached,
        // which is a different road from being offline.
        f.times = -1;
        server->injectFault(f);
    }

    std::unique_ptr<ClientRepo> repo;
};

TEST_F(ClientRepoTest, CreateOnEveryRoad) {
    struct Case {
        const char* name;
        ConnectivityState state;
        bool refused;
        bool synced;
        bool queuedInsert;
        bool onServer;
    };
    // A row ends either synced, on the backend and with an empty queue, or unsynced with one
    // queued INSERT. A refusal while online must leave the device in the same condition as being
    // offline, and the id is returned to the caller in both.
    const Case cases[] = {
        {"offline", ConnectivityState::offline, false, false, true, false},
        {"online", ConnectivityState::online, false, true, false, true},
        {"online, the backend refuses", ConnectivityState::online, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One fixture serves all three cases, so the device's rows, the queue and the faults are
        // cleared each time. The row count of one and the selects without a WHERE below depend on
        // it.
        exec("DELETE FROM clients");
        exec("DELETE FROM sync_queue");
        server->clearFaults();
        if (c.refused) refuseAll("POST", "/rest/v1/clients");
        state = c.state;
        Json map =
            Json::parse(R"({"name": "Ann  Lee", "phone": "", "extra_phones": [{"phone": "1", "country_code": "DE"}]})");
        const QString id = await(repo->insertClient(map));
        // The caller's map gained the id, owner and time keys.
        for (const char* k : {"id", "user_id", "user_email", "created_at", "updated_at"})
            EXPECT_TRUE(map.contains(k)) << k;
        EXPECT_EQ(map["id"], id.toStdString());
        EXPECT_EQ(map["user_id"], userId.toStdString());
        EXPECT_EQ(map["user_email"], "owner@example.com");
        const SqlResult row = query("SELECT name, phone, country_code, search_name, is_synced FROM clients");
        ASSERT_EQ(row.rowCount(), 1);
        EXPECT_EQ(row.value(0, u"phone").toText(), "1");  // the extra number moved up
        EXPECT_EQ(row.value(0, u"country_code").toText(), "DE");
        // The two blanks in "Ann  Lee" become a single underscore in the search name.
        EXPECT_EQ(row.value(0, u"search_name").toText(), "ann_lee");
        EXPECT_EQ(row.value(0, u"is_synced").toBool(), c.synced);
        if (c.queuedInsert) {
            EXPECT_EQ(queued(), QStringList{"clients INSERT " + id});
            EXPECT_EQ(queuedPayload("clients", "INSERT", id), map);  // the full map, nothing local
        } else {
            EXPECT_TRUE(queue().empty());
        }
        EXPECT_EQ(serverRow("clients", id).has_value(), c.onServer);
        if (c.onServer) {
            // The local copy holds the backend's stamp, so the first edit is not refused as stale.
            EXPECT_EQ(
                parseUtcDateTime(text("SELECT updated_at FROM clients")),
                parseUtcDateTime(QString::fromStdString((*serverRow("clients", id))["updated_at"].get<std::string>())));
            // And the number the backend gave it, as the other devices show it.
            const Json numbered = *serverRow("clients", id);
            ASSERT_TRUE(numbered["record_no"].is_number());
            EXPECT_EQ(text("SELECT record_no FROM clients"), QString::number(numbered["record_no"].get<qint64>()));
            // The follow-up edit must go straight through: the call returns true, nothing is
            // queued and the note is on the backend at once.
            Json changes{{"notes", "back door"}};
            EXPECT_TRUE(await(repo->updateClient(id, changes)));
            EXPECT_TRUE(queue().empty());
            EXPECT_EQ((*serverRow("clients", id))["notes"], "back door");
        }
    }
}

// Only the user's live clients of the asked ids come back, each once, also past the first chunk
// of bound ids; no ids and nobody signed in give none.
TEST_F(ClientRepoTest, ClientsByIdsReadsOnlyTheAskedLiveClients) {
    localClient("c1", "Ann");
    localClient("c2", "Ben");
    localClient("theirs", "Cy", "2026-01-01T00:00:00.000Z", "someone-else");
    localClient("gone", "Dee");
    exec("UPDATE clients SET deleted_at = '2026-02-01T00:00:00.000Z' WHERE id = 'gone'");
    // The names are sorted because the order in which clients come back is not part of what is
    // tested.
    const auto names = [](const std::vector<Client>& clients) {
        QStringList out;
        for (const Client& c : clients) out << c.name;
        out.sort();
        return out;
    };
    // Asking for c1 twice gives one Ann; the other user's client, the deleted one and the unknown
    // id fall out without an error.
    EXPECT_EQ(names(await(repo->clientsByIds({"c1", "theirs", "gone", "unknown", "c1"}))), QStringList{"Ann"});
    QStringList many;
    // With 1200 unknown ids in front, the two real ones stand at places 1201 and 1202. A result
    // built from the first chunk alone would be empty.
    for (int i = 0; i < 1200; ++i) many << QStringLiteral("missing-%1").arg(i);
    many << "c2"
         << "c1";
    EXPECT_EQ(names(await(repo->clientsByIds(many))), (QStringList{"Ann", "Ben"}));
    EXPECT_TRUE(await(repo->clientsByIds({})).empty());
    // The same database still holds c1, so the empty answer comes from having no signed-in user
    // and not from having no data.
    const std::unique_ptr<BackendClient> signedOut = makeClient();
    EXPECT_TRUE(await(ClientRepo(depsFor(signedOut.get())).clientsByIds({"c1"})).empty());
}

TEST_F(ClientRepoTest, NobodySignedInWritesNothing) {
    // Declared before the repository that points to it, so it is destroyed after it.
    const std::unique_ptr<BackendClient> signedOut = makeClient();
    ClientRepo anonymous(depsFor(signedOut.get()));
    anonymous.setSyncEngine(&engine());
    localClient("c1", "Ann");
    localJob("j1", "c1", "Ann");
    for (const ConnectivityState s : {ConnectivityState::online, ConnectivityState::offline}) {
        state = s;
        Json map{{"name", "Bea"}};
        Json changes{{"name", "Bea"}};
        // Passes only when the call throws exactly this message. A call that returns normally is
        // recorded as a failure, and the loop goes on with the remaining calls.
        const auto expectRefused = [](auto&& run) {
            try {
                run();
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Not authenticated");
            }
        };
        expectRefused([&] { await(anonymous.insertClient(map)); });
        expectRefused([&] { await(anonymous.updateClient("c1", changes)); });
        expectRefused([&] { await(anonymous.deleteClient("c1")); });
        // Unlike the three writes above, a history entry without a user is dropped quietly: an
        // exception here would end the test.
        await(anonymous.addHistory("c1", "updated"));
    }
    EXPECT_EQ(text("SELECT group_concat(name) FROM clients"), "Ann");
    EXPECT_EQ(text("SELECT client_name FROM jobs"), "Ann");
    EXPECT_EQ(text("SELECT COUNT(*) FROM client_history"), "0");
    EXPECT_TRUE(queue().empty());
    // The client has a live job on the device, yet without a user the figures are the zero value.
    EXPECT_EQ(await(anonymous.clientStats("c1")), ClientStats{});
}

TEST_F(ClientRepoTest, RenameOfflineCarriesTheNameAndQueuesTheClientAndEachJob) {
    localClient("c1", "Ann");
    localJob("j1", "c1", "Ann");
    localJob("j2", "c1", "Ann", "CANCELLED");
    localJob("j3", "c1", "Ann", "PENDING", true);
    localVehicle("v1", "c1", "Ann");
    localProperty("p1", "c1", "Ann");
    state = ConnectivityState::offline;
    Json changes{{"name", "Bea"}};
    await(repo->updateClient("c1", changes));
    const std::string stamp = changes["updated_at"].get<std::string>();
    // The update writes two stamps into the caller's map: its own new updated_at, and the one the
    // row had before the change, by which the backend can tell a stale edit.
    EXPECT_EQ(changes["expected_updated_at"], "2026-01-01T00:00:00.000Z");

    EXPECT_EQ(text("SELECT name || ' ' || is_synced || ' ' || search_name FROM clients"), "Bea 0 bea");
    // Both live jobs, the cancelled one included, take the new name and exactly the stamp of the
    // client's change. The deleted job j3 is left alone.
    EXPECT_EQ(text("SELECT group_concat(client_name || ' ' || updated_at, ',') FROM jobs WHERE deleted_at IS NULL"),
              QString::fromStdString("Bea " + stamp + ",Bea " + stamp));
    EXPECT_EQ(text("SELECT client_name FROM jobs WHERE id = 'j3'"), "Ann");
    // The vehicle and the property are renamed on the device too, but the queue below has no entry
    // for them, because the backend carries the name into those tables itself.
    EXPECT_EQ(text("SELECT client_name FROM vehicles"), "Bea");
    EXPECT_EQ(text("SELECT client_name FROM properties"), "Bea");

    QStringList ops = queued();
    ops.sort();
    EXPECT_EQ(ops, (QStringList{"clients UPDATE c1", "jobs UPDATE j1", "jobs UPDATE j2"}));
    const Json client = *queuedPayload("clients", "UPDATE", "c1");
    EXPECT_EQ(client["expected_updated_at"], "2026-01-01T00:00:00.000Z");
    // The base copy holds the previous value of what was changed, here just the old name.
    EXPECT_EQ(client["__taban"], (Json{{"name", "Ann"}}));
    EXPECT_EQ(client["name"], "Bea");
    // The job's payload is compared whole: it carries the name and the stamp and no other column,
    // so pushing it cannot overwrite other edits to the job.
    EXPECT_EQ(*queuedPayload("jobs", "UPDATE", "j1"), (Json{{"client_name", "Bea"}, {"updated_at", stamp}}));
}

// Offline the client's row, the rows carrying its name and the queued updates are one write:
// a queue row the database refuses part-way leaves every row as it was and nothing queued.
TEST_F(ClientRepoTest, AnOfflineRenameRefusedPartWayChangesNothing) {
    localClient("c1", "Ann");
    localJob("j1", "c1", "Ann");
    localJob("j2", "c1", "Ann");
    localVehicle("v1", "c1", "Ann");
    localProperty("p1", "c1", "Ann");
    state = ConnectivityState::offline;
    // Three queue rows are due, for c1, j1 and j2. The two rounds refuse different ones, so
    // whichever of them is written first, one round fails after another queue row has already been
    // accepted.
    for (const char* refused : {"c1", "j2"}) {
        SCOPED_TRACE(refused);
        // RAISE(ABORT) undoes just the statement that failed and leaves earlier ones in the
        // transaction standing. The old values checked below therefore need the whole write to be
        // rolled back when the exception passes through.
        exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON sync_queue WHEN NEW.record_id = '%1' "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                 .arg(QString::fromLatin1(refused)));
        Json changes{{"name", "Bea"}};
        EXPECT_THROW(await(repo->updateClient("c1", changes)), std::exception);
        // Dropped before the checks, since the next round creates a trigger of the same name for
        // another record.
        exec("DROP TRIGGER refuse");
        EXPECT_EQ(text("SELECT name || ' ' || is_synced FROM clients"), "Ann 1");
        EXPECT_EQ(text("SELECT group_concat(client_name || ' ' || updated_at, ',') FROM jobs"), "Ann s0,Ann s0");
        EXPECT_EQ(text("SELECT client_name || ' ' || is_synced FROM vehicles"), "Ann 1");
        EXPECT_EQ(text("SELECT client_name || ' ' || is_synced FROM properties"), "Ann 1");
        EXPECT_TRUE(queue().empty());
    }
}

// The name key in the changes is what triggers the rewrite, not a difference from the stored name.
// Rows whose copied name has drifted, here "Old text", are brought back in line by saving the
// client again.
TEST_F(ClientRepoTest, AKeptNameStillRewritesTheJobs) {
    localClient("c1", "Ann");
    localJob("j1", "c1", "Old text");
    localVehicle("v1", "c1", "Old text");
    state = ConnectivityState::offline;
    Json changes{{"name", "Ann"}, {"notes", "back door"}};
    await(repo->updateClient("c1", changes));
    EXPECT_EQ(text("SELECT client_name || ' ' || updated_at FROM jobs"),
              "Ann " + QString::fromStdString(changes["updated_at"].get<std::string>()));
    QStringList ops = queued();
    ops.sort();
    EXPECT_EQ(ops, (QStringList{"clients UPDATE c1", "jobs UPDATE j1"}));
    // Only the notes changed: the base copy protects nothing else.
    const Json base = (*queuedPayload("clients", "UPDATE", "c1"))["__taban"];
    EXPECT_TRUE(base.contains("notes")) << base.dump();
    EXPECT_FALSE(base.contains("name")) << base.dump();
}

TEST_F(ClientRepoTest, AnUpdateOfAClientThatIsGoneOrNotTheUsersWritesNothing) {
    localClient("c1", "Ann");
    exec("UPDATE clients SET deleted_at = '2026-02-01T00:00:00.000Z'");
    localClient("c2", "Theirs", "2026-01-01T00:00:00.000Z", "another-user");
    localJob("j1", "c1", "Ann");
    for (const ConnectivityState s : {ConnectivityState::online, ConnectivityState::offline}) {
        state = s;
        // The three ids stand for a deleted client, another user's client and one that does not
        // exist. None of them raises an error. Job j1 hangs on the deleted client and shows that
        // the name is not carried on either when the client itself is not updated.
        for (const char* id : {"c1", "c2", "missing"}) {
            SCOPED_TRACE(id);
            Json changes{{"name", "Bea"}};
            await(repo->updateClient(id, changes));
        }
    }
    EXPECT_EQ(text("SELECT group_concat(name) FROM clients"), "Ann,Theirs");
    EXPECT_EQ(text("SELECT client_name FROM jobs"), "Ann");
    EXPECT_TRUE(queue().empty());
}

// Rows on the backend and the device alike, as after a full pull.
class ClientRenameOnlineTest : public ClientRepoTest {
protected:
    void SetUp() override {
        ClientRepoTest::SetUp();
        const std::string u = userId.toStdString();
        serverInsert("clients", Json{{"id", "c1"}, {"user_id", u}, {"name", "Ann"}});
        serverInsert("jobs", Json{{"id", "j1"},
                                  {"user_id", u},
                                  {"title", "Door"},
                                  {"status", "PENDING"},
                                  {"scheduled_date", "2026-01-01"},
                                  {"client_id", "c1"},
                                  {"client_name", "Ann"}});
        serverInsert("vehicles", Json{{"id", "v1"},
                                      {"user_id", u},
                                      {"make", "VW"},
                                      {"model", "Golf"},
                                      {"client_id", "c1"},
                                      {"client_name", "Ann"}});
        serverInsert("properties", Json{{"id", "p1"},
                                        {"user_id", u},
                                        {"name", "Home"},
                                        {"address", "Main St 1"},
                                        {"client_id", "c1"},
                                        {"client_name", "Ann"}});
        // The device's rows come from a real pull and not from the local helpers, so they hold the
        // backend's own stamps, which the stale check and the stamp comparisons in these tests
        // rely on.
        pull = std::make_unique<InitialSync>(db.get(), client.get());
        pullAll(*pull);
    }
    void TearDown() override {
        // The pull also holds raw pointers to the database and the client, so it is released
        // before the base class tears them down.
        pull.reset();
        ClientRepoTest::TearDown();
    }
    void pullAll(InitialSync& p) {
        for (const char* t : {"clients", "jobs", "vehicles", "properties"}) await(p.pullTable(t, userId));
    }
    std::unique_ptr<InitialSync> pull;
};

TEST_F(ClientRenameOnlineTest, RenamesTheJobsOnTheBackendAndAdoptsItsStampsOnASecondDevice) {
    Json changes{{"name", "Bea"}};
    await(repo->updateClient("c1", changes));
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ((*serverRow("clients", "c1"))["name"], "Bea");
    EXPECT_EQ((*serverRow("jobs", "j1"))["client_name"], "Bea");
    // The backend carried the name into the vehicle and property and stamped
    // them; the device took those stamps, so a pull finds nothing new there.
    for (const char* table : {"vehicles", "properties"}) {
        SCOPED_TRACE(table);
        const Json remote = *serverRow(table, table == std::string("vehicles") ? "v1" : "p1");
        EXPECT_EQ(remote["client_name"], "Bea");
        // The stamps are compared as texts, so the device has to store the backend's value
        // character for character and not its own time for the same change.
        EXPECT_EQ(text(QStringLiteral("SELECT client_name || ' ' || updated_at FROM %1").arg(QLatin1String(table))),
                  "Bea " + QString::fromStdString(remote["updated_at"].get<std::string>()));
    }
    // The client row is synced with the backend's stamp.
    EXPECT_EQ(text("SELECT is_synced || ' ' || updated_at FROM clients"),
              "1 " + QString::fromStdString((*serverRow("clients", "c1"))["updated_at"].get<std::string>()));

    // A second device pulls the rename everywhere.
    AppDatabase second(AppDatabaseOptions{dir.path() + "/second"});
    InitialSync secondPull(&second, client.get());
    pullAll(secondPull);
    for (const char* sql : {"SELECT name FROM clients", "SELECT client_name FROM jobs",
                            "SELECT client_name FROM vehicles", "SELECT client_name FROM properties"})
        EXPECT_EQ(second.selectBlocking(sql).at(0, 0).toText(), "Bea") << sql;
}

// When the backend took the client but not the jobs' rename, the row stays
// synced with the backend's stamp and only the jobs are queued; when it did
// not take the client, the row is unsynced and the client update is queued
// beside the jobs' rename, which was never sent.
TEST_F(ClientRenameOnlineTest, WhatTheBackendRefusedIsQueued) {
    struct Case {
        const char* name;
        const char* refusedPath;
        bool synced;
        // Compared without sorting, so the order counts: the client's update stands in the queue
        // before that of its job.
        QStringList ops;
    };
    const Case cases[] = {
        {"jobs rename refused", "/rest/v1/jobs", true, {"jobs UPDATE j1"}},
        {"client update refused", "/rest/v1/clients", false, {"clients UPDATE c1", "jobs UPDATE j1"}},
    };
    // Each round uses a new name, "Bea 1" and then "Bea 2", so a value left over from the first
    // round cannot satisfy the checks of the second.
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM sync_queue");
        server->clearFaults();
        // Only PATCH on the one path is refused; requests with other methods and to the other
        // tables still get through.
        refuseAll("PATCH", c.refusedPath);
        const std::string name = "Bea " + std::to_string(++round);
        Json changes{{"name", name}};
        await(repo->updateClient("c1", changes));
        EXPECT_EQ(queued(), c.ops);
        EXPECT_EQ(text("SELECT name FROM clients"), QString::fromStdString(name));
        EXPECT_EQ(text("SELECT is_synced FROM clients").toInt(), c.synced ? 1 : 0);
        EXPECT_EQ(text("SELECT client_name FROM jobs"), QString::fromStdString(name));
        if (c.synced) {
            EXPECT_EQ(text("SELECT updated_at FROM clients"),
                      QString::fromStdString((*serverRow("clients", "c1"))["updated_at"].get<std::string>()));
            // The queued rename keeps the stamp of the original change, the same one the caller's
            // map received.
            EXPECT_EQ(*queuedPayload("jobs", "UPDATE", "j1"),
                      (Json{{"client_name", name}, {"updated_at", changes["updated_at"]}}));
        } else {
            EXPECT_TRUE(queuedPayload("clients", "UPDATE", "c1")->contains("__taban"));
        }
        // Whatever was queued reaches the backend on the next push.
        server->clearFaults();
        drain();
        EXPECT_TRUE(queue().empty());
        EXPECT_EQ((*serverRow("clients", "c1"))["name"], name);
        EXPECT_EQ((*serverRow("jobs", "j1"))["client_name"], name);
    }
}

TEST_F(ClientRepoTest, DeleteGuards) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        // The code names the reason for the block and the detail gives, as text, the number of
        // jobs or documents that stand in the way.
        const char* code;  // nullptr: deleted
        const char* detail;
    };
    // The id doubles as the document number. A deleted document gets the text 'x' as its deletion
    // time: for this test it matters only that the column is not NULL.
    const auto document = [this](const char* id, const char* type, const char* status, bool deleted = false) {
        exec("INSERT INTO invoices (id, user_id, client_id, invoice_no, invoice_date, due_date, document_type, status, "
             "deleted_at) VALUES (?, ?, 'c1', ?, '2026-01-01', '2026-01-15', ?, ?, ?)",
             {QString::fromLatin1(id), userId, QString::fromLatin1(id), QString::fromLatin1(type),
              QString::fromLatin1(status), deleted ? SqlValue(QStringLiteral("x")) : SqlValue()});
    };
    // A cancelled job still blocks the delete, and a draft quote counts as an open document. In
    // the third case i1 (sent) and i3 (overdue) are open; i2 is settled although written "Paid",
    // and i4 is deleted, which makes the detail "2". Paid, cancelled, converted and refunded
    // documents do not block.
    const Case cases[] = {
        {"one cancelled job", [&] { localJob("j1", "c1", "Ann", "CANCELLED"); }, "client_has_active_jobs", "1"},
        {"a draft quote", [&] { document("q1", "quote", "draft"); }, "client_has_unpaid_invoices", "1"},
        {"two open documents among settled ones",
         [&] {
             document("i1", "invoice", "sent");
             document("i2", "invoice", "Paid");
             document("i3", "receipt", "overdue");
             document("i4", "invoice", "draft", true);
         },
         "client_has_unpaid_invoices", "2"},
        {"only settled documents and a deleted job",
         [&] {
             document("i1", "invoice", "paid");
             document("i2", "invoice", "CANCELLED");
             document("i3", "quote", "converted");
             document("i4", "credit_note", "refunded");
             localJob("j1", "c1", "Ann", "PENDING", true);
         },
         nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case inserts c1 again under the same id, and the checks read the tables without a
        // WHERE, so rows from the previous case have to go first.
        for (const char* t : {"clients", "jobs", "invoices", "sync_queue"}) exec(QStringLiteral("DELETE FROM ") + t);
        localClient("c1", "Ann");
        c.arrange();
        try {
            await(repo->deleteClient("c1"));
            // Reached only when the delete went through, so a case that expects a block fails
            // here.
            EXPECT_EQ(c.code, nullptr) << "deleted";
        } catch (const ClientDeleteBlocked& e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(e.detail(), c.detail);
        }
        const bool deleted = c.code == nullptr;
        // A delete keeps the row, marks it with a deletion time and sets it unsynced. After a
        // block neither has happened, and the expression is false.
        EXPECT_EQ(query("SELECT deleted_at IS NOT NULL AND is_synced = 0 FROM clients").at(0, 0).toBool(), deleted);
        EXPECT_EQ(queued(), deleted ? QStringList{"clients DELETE c1"} : QStringList{});
        if (deleted) {
            // The payload names the table and column by which the client's history is to be
            // removed when the delete is pushed.
            EXPECT_EQ(*queuedPayload("clients", "DELETE", "c1"),
                      Json::parse(R"({"history_cleanup": {"table": "client_history", "column": "client_id"}})"));
            EXPECT_FALSE(await(db->dao<ClientsDao>().getById(userId, "c1")).has_value());
        }
    }
}

TEST_F(ClientRepoTest, AfterTheDeleteIsPushedTheBackendHasNoHistoryOfTheClient) {
    const std::string u = userId.toStdString();
    serverInsert("clients", Json{{"id", "c1"}, {"user_id", u}, {"name", "Ann"}});
    serverInsert("clients", Json{{"id", "c2"}, {"user_id", u}, {"name", "Bob"}});
    // These entries exist on the backend alone; the device never had them. They must still
    // disappear with the pushed delete, while h3, which belongs to c2, stays.
    for (const char* h : {"h1", "h2"})
        serverInsert("client_history", Json{{"id", h}, {"user_id", u}, {"client_id", "c1"}, {"type", "updated"}});
    serverInsert("client_history", Json{{"id", "h3"}, {"user_id", u}, {"client_id", "c2"}, {"type", "updated"}});
    localClient("c1", "Ann");
    await(repo->deleteClient("c1"));
    drain();
    EXPECT_FALSE(serverRow("clients", "c1").has_value());
    QStringList left;
    for (const Json& r : serverRows("client_history")) left << QString::fromStdString(r["id"].get<std::string>());
    EXPECT_EQ(left, QStringList{"h3"});
    EXPECT_TRUE(queue().empty());
}

TEST_F(ClientRepoTest, HistoryEntries) {
    serverInsert("clients", Json{{"id", "c1"}, {"user_id", userId.toStdString()}, {"name", "Ann"}});
    for (const ConnectivityState s : {ConnectivityState::online, ConnectivityState::offline}) {
        SCOPED_TRACE(s == ConnectivityState::online ? "online" : "offline");
        exec("DELETE FROM client_history");
        exec("DELETE FROM sync_queue");
        state = s;
        await(repo->addHistory("c1", "created", std::nullopt, Json{{"name", "Ann"}}));
        const SqlResult local = query("SELECT id, type, details, user_name, user_email, is_synced FROM client_history");
        ASSERT_EQ(local.rowCount(), 1);
        const QString id = local.value(0, u"id").toText();
        // On the device the details are kept as compact JSON text, while the backend receives them
        // as an object.
        EXPECT_EQ(local.value(0, u"details").toText(), R"({"name":"Ann"})");
        EXPECT_EQ(local.value(0, u"user_name").toText(), "App User");
        EXPECT_EQ(local.value(0, u"user_email").toText(), "owner@example.com");
        const bool online = s == ConnectivityState::online;
        EXPECT_EQ(local.value(0, u"is_synced").toBool(), online);
        if (online) {
            const auto remote = serverRow("client_history", id);
            ASSERT_TRUE(remote.has_value());
            EXPECT_EQ((*remote)["details"], (Json{{"name", "Ann"}}));  // an object, not its text
            EXPECT_TRUE(queue().empty());
        } else {
            const Json entry = *queuedPayload("client_history", "INSERT", id);
            std::vector<std::string> keys;
            for (auto it = entry.begin(); it != entry.end(); ++it) keys.push_back(it.key());
            // The entry is queued with all nine keys, the note included although none was given,
            // and without the local is_synced column.
            EXPECT_EQ(keys, (std::vector<std::string>{"id", "client_id", "user_id", "type", "note", "details",
                                                      "user_name", "user_email", "created_at"}));
        }
    }
}

// A display name that is missing, empty or blank would leave the entry without an author.
TEST_F(ClientRepoTest, AHistoryEntryWithoutAUsableDisplayNameIsByAppUser) {
    serverInsert("clients", Json{{"id", "c1"}, {"user_id", userId.toStdString()}, {"name", "Ann"}});
    // The fixture's helper supplies the display names in turn, each with the author the entry is
    // expected to show. The table is emptied every time so that the single row read back belongs
    // to the current name.
    forEachDisplayName([&](const QString& author) {
        exec("DELETE FROM client_history");
        await(repo->addHistory("c1", "updated", std::nullopt, Json()));
        const SqlResult local = query("SELECT user_name FROM client_history");
        ASSERT_EQ(local.rowCount(), 1);
        EXPECT_EQ(local.value(0, u"user_name").toText(), author);
    });
}

TEST_F(ClientRepoTest, OneClientsFigures) {
    localClient("c1", "Ann");
    localJob("j1", "c1", "Ann");
    localJob("j2", "c1", "Ann", "CANCELLED");
    localJob("j3", "c1", "Ann", "PENDING", true);
    localJob("j4", "c2", "Bob");
    // Stands in for the revenue calculation and returns totals keyed by client id. That keeps the
    // figure independent of any invoices in the database.
    repo->setRevenueSource([](AppDatabase&, QString, int) -> QCoro::Task<QHash<QString, double>> {
        co_return QHash<QString, double>{{"c1", 150.25}, {"c2", 9.0}};
    });
    // Of the four jobs, j1 and the cancelled j2 count; j3 is deleted and j4 belongs to another
    // client. Hence 2 jobs and 150.25. A client absent from both sources gets zeros.
    EXPECT_EQ(await(repo->clientStats("c1")), (ClientStats{2, 150.25}));
    EXPECT_EQ(await(repo->clientStats("c9")), (ClientStats{0, 0.0}));
    // A ledger that cannot be built gives the zero value, not an error.
    repo->setRevenueSource([](AppDatabase&, QString, int) -> QCoro::Task<QHash<QString, double>> {
        throw std::runtime_error("ledger unreadable");
        // Never reached, but the co_return makes the lambda a coroutine, so the exception travels
        // inside the task and surfaces when it is awaited and not at the call.
        co_return QHash<QString, double>{};
    });
    // The job count falls to zero as well, although two live jobs are stored: a failing ledger
    // replaces the whole result and not just the revenue.
    EXPECT_EQ(await(repo->clientStats("c1")), ClientStats{});
}

}  // namespace
}  // namespace qw
