// An edit that meets a deletion made on another device, and a delete that
// meets an edit made there, over the stand-in backend: the delete stands and
// the user is to be told once, with what is needed to keep the lost values.
#include "sync/conflicts/conflict_engine_hooks.h"

#include "sync_fixture.h"

#include <QSettings>

namespace qw {
namespace {

using namespace synctest;

// Every test here starts with client c1 on both the backend and this device, synced and carrying
// the same updated_at, so a conflict that appears later comes from the test's own steps.
// Installing the hooks ties this store to the engine: draining the queue is what fills it, and the
// tests then compare the store with the local tables and the backend row.
class DeletedRecordConflictTest : public SyncFixture {
public:
    void SetUp() override {
        SyncFixture::SetUp();
        Clock::setNowForTesting(Instant::utc(2026, 3, 2, 9));
        settings = std::make_shared<QSettings>(dir.path() + "/prefs.ini", QSettings::IniFormat);
        // The getter captures its own shared_ptr, so the QSettings object lives at least as long
        // as the preferences that call it.
        store = std::make_unique<SyncConflictStore>(
            std::make_shared<SettingsConflictPreferences>([s = settings] { return s.get(); }));
        installConflictHooks(engine(), *store);
        serverInsert("clients",
                     Json{{"id", "c1"}, {"user_id", userId.toStdString()}, {"name", "Ann"}, {"notes", "n0"}});
        // Read back from the inserted row, since the test supplies no updated_at itself. The local
        // copy must get the same stamp, or c1 would look out of date before the test has done
        // anything.
        stamp0 = (*serverRow("clients", "c1"))["updated_at"];
        exec("INSERT INTO clients (id, user_id, name, notes, is_synced, updated_at) VALUES ('c1', ?, 'Ann', 'n0', 1, "
             "?)",
             {userId, QString::fromStdString(stamp0.get<std::string>())});
        exec("INSERT INTO client_history (id, client_id, user_id, type) VALUES ('h1', 'c1', ?, 'created')", {userId});
    }
    // Works directly on the backend's store, past this device's queue and tables, so the device
    // still believes c1 exists until it next drains.
    void removeOnServer() {
        dev::Condition id;
        id.column = "id";
        id.op = "eq";
        id.value = "c1";
        server->store().remove("clients", caller(), {id});
    }
    // This device's offline edit of c1, as the update path writes it.
    void editHere() {
        exec("UPDATE clients SET name = 'Ann Smith', is_synced = 0 WHERE id = 'c1'");
        // Besides the new name, the payload carries the stamp the edit started from and the
        // earlier name, "Ann", under "__taban". The local row is marked unsynced to match the
        // queued operation.
        enqueue("UPDATE", Json{{"name", "Ann Smith"}, {"expected_updated_at", stamp0}, {"__taban", {{"name", "Ann"}}}},
                "c1", "clients");
    }
    // The table name is concatenated because SQL placeholders bind values, not identifiers; pass a
    // fixed name.
    int localCount(const char* table) {
        return int(query(QStringLiteral("SELECT COUNT(*) FROM ") + table).at(0, 0).toInteger());
    }

    // Kept as a member so that a test can open a second store over the same settings.
    std::shared_ptr<QSettings> settings;
    std::unique_ptr<SyncConflictStore> store;
    // editHere() sends this stamp, so it has to be read again whenever c1 is inserted anew on the
    // backend.
    Json stamp0;
};

TEST_F(DeletedRecordConflictTest, AnEditOfARecordDeletedElsewhereIsKeptOnceWhicheverWayTheBackendAnswers) {
    // Three ways to learn that the row is gone. emptyUpdate injects no failure, so the PATCH
    // simply matches nothing; noRow gets a 406 with PGRST116; staleThenGone is first refused as
    // STALE_UPDATE although no row is left to compare with.
    enum class Answer { emptyUpdate, noRow, staleThenGone };
    for (const auto& [answer, name] :
         std::vector<std::pair<Answer, const char*>>{{Answer::emptyUpdate, "update matching no row"},
                                                     {Answer::noRow, "no-row answer"},
                                                     {Answer::staleThenGone, "stale refusal, then gone"}}) {
        SCOPED_TRACE(name);
        editHere();
        // A second queued edit of the same record: told once all the same.
        enqueue("UPDATE", Json{{"notes", "gate code"}}, "c1", "clients");
        // The local row has to hold both edits, because the single kept entry is expected to
        // contain the new name as well as the new notes.
        exec("UPDATE clients SET notes = 'gate code' WHERE id = 'c1'");
        removeOnServer();
        if (answer == Answer::noRow)
            failNext("/rest/v1/clients", 406, "PGRST116", "JSON object requested, multiple (or no) rows returned",
                     "PATCH");
        if (answer == Answer::staleThenGone)
            failNext("/rest/v1/clients", 400, "P0001", "STALE_UPDATE: clients row changed on the server", "PATCH");
        await(engine().drainPendingOps());

        // Before: marked synced (or parked) and left for reconciliation to drop, unseen.
        ASSERT_EQ(store->conflicts().size(), 1u);
        // A copy, not a reference: it is compared with the reread entry and still supplies the key
        // when the original is removed from the store.
        const SyncConflict kept = store->conflicts()[0];
        EXPECT_EQ(kept.key(), "clients/c1");
        EXPECT_EQ(kept.kind, ConflictKind::deletedElsewhere);
        EXPECT_EQ(kept.local["name"], "Ann Smith");
        EXPECT_EQ(kept.local["notes"], "gate code");
        EXPECT_TRUE(queue().empty());
        // The delete stands here too, with the record's history.
        EXPECT_EQ(localCount("clients"), 0);
        EXPECT_EQ(localCount("client_history"), 0);
        EXPECT_FALSE(serverRow("clients", "c1").has_value());

        // Kept across a restart.
        SyncConflictStore reread(std::make_shared<SettingsConflictPreferences>([s = settings] { return s.get(); }));
        // This store has seen none of the earlier calls, so equality shows that the entry survives
        // being written to the settings and parsed again.
        reread.load(userId);
        ASSERT_EQ(reread.conflicts().size(), 1u);
        EXPECT_EQ(reread.conflicts()[0], kept);

        // Restores the starting state for the next answer. The kept entry must go, or the next
        // count of one could be this old one; c1 and h1 can reuse their ids because the local rows
        // were just shown to be gone.
        store->removeByKey(kept.key());
        serverInsert("clients",
                     Json{{"id", "c1"}, {"user_id", userId.toStdString()}, {"name", "Ann"}, {"notes", "n0"}});
        stamp0 = (*serverRow("clients", "c1"))["updated_at"];
        exec("INSERT INTO clients (id, user_id, name, notes, is_synced, updated_at) VALUES ('c1', ?, 'Ann', 'n0', 1, "
             "?)",
             {userId, QString::fromStdString(stamp0.get<std::string>())});
        exec("INSERT INTO client_history (id, client_id, user_id, type) VALUES ('h1', 'c1', ?, 'created')", {userId});
    }
}

TEST_F(DeletedRecordConflictTest, ADeleteOverAnotherDevicesEditStandsAndKeepsWhatItRemoved) {
    dev::Condition id;
    id.column = "id";
    id.op = "eq";
    id.value = "c1";
    // The other device's rename lands before the delete is sent, while the local row still says
    // "Ann" with the old stamp. The queued DELETE has an empty payload, so it brings no base
    // values of its own.
    server->store().update("clients", caller(), {id}, Json{{"name", "Anne"}});
    exec("UPDATE clients SET deleted_at = ?, is_synced = 0 WHERE id = 'c1'", {nowUtcIso()});
    enqueue("DELETE", Json::object(), "c1", "clients");
    await(engine().drainPendingOps());

    EXPECT_FALSE(serverRow("clients", "c1").has_value());
    EXPECT_EQ(localCount("clients"), 0);
    EXPECT_TRUE(queue().empty());
    ASSERT_EQ(store->conflicts().size(), 1u);
    const SyncConflict kept = store->conflicts()[0];
    EXPECT_EQ(kept.kind, ConflictKind::changedBeforeDelete);
    // Both versions are kept: "Ann" is what this device deleted, "Anne" is the edit the delete
    // wiped out on the backend.
    EXPECT_EQ(kept.local["name"], "Ann");
    EXPECT_EQ(kept.remote["name"], "Anne");
}

TEST_F(DeletedRecordConflictTest, ADeleteOfAnUnchangedRecordKeepsNothing) {
    exec("UPDATE clients SET deleted_at = ?, is_synced = 0 WHERE id = 'c1'", {nowUtcIso()});
    enqueue("DELETE", Json::object(), "c1", "clients");
    await(engine().drainPendingOps());
    EXPECT_FALSE(serverRow("clients", "c1").has_value());
    // Counterpart of the previous test: the same delete without a foreign edit. Recording a notice
    // for every delete would pass there and fail here.
    EXPECT_TRUE(store->conflicts().empty());
}

// A stale edit kept before the record was found deleted gives way to the
// notice, which no later update narrows.
TEST_F(DeletedRecordConflictTest, ANoticeReplacesAKeptEditOfTheSameRecordAndIsNeverNarrowed) {
    // An ordinary edit conflict under the key clients/c1, with its kind left at the default.
    SyncConflict edited;
    edited.table = "clients";
    edited.recordId = "c1";
    edited.local = Json{{"name", "mine"}};
    edited.remote = Json{{"name", "theirs"}};
    edited.base = Json{{"name", "Ann"}};
    store->add(edited, userId);
    // Called directly, without queue or drain. The key is the same, so the count stays at one, and
    // the local values are those passed in now, including notes, which the earlier entry lacked.
    ASSERT_EQ(recordEditOfDeletedRecord("clients", "c1", Json{{"name", "mine"}, {"notes", "x"}}, userId, *store),
              StaleRecordResult::kept);
    ASSERT_EQ(store->conflicts().size(), 1u);
    EXPECT_EQ(store->conflicts()[0].kind, ConflictKind::deletedElsewhere);
    EXPECT_EQ(store->conflicts()[0].local, (Json{{"name", "mine"}, {"notes", "x"}}));
    // An accepted update of name would settle an ordinary conflict about name. The notice has to
    // survive it, as it reports a deleted record and not a choice between two values.
    store->narrowAfterUpdate("clients", "c1", Json{{"name", "Ann"}}, userId);
    ASSERT_EQ(store->conflicts().size(), 1u);
    EXPECT_EQ(store->conflicts()[0].kind, ConflictKind::deletedElsewhere);
}

}  // namespace
}  // namespace qw
