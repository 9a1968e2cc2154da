// One device changes a client while the other deletes it, offline, and both
// come back online: the delete stands, and the user of the device whose side
// lost is told once what was deleted and may keep the changed values as a new
// record, which reaches the backend once.
#include "features/sync/apply_conflict_changes.h"
#include "features/two_device_fixture.h"

namespace qw {
namespace {

using namespace synctest;

// Seeds one client on the server, pulls it to devices A and B, and gives the derived fixtures the
// helpers to queue an edit on one device and a delete on the other. Nothing is decided until the
// queues are drained, and the order of draining decides who loses: B drains first, so A's push
// meets a server that has already changed. The outcome lands in A's conflict store. A question
// host with a scripted answer then turns that entry into a recorded notice, and another drain of A
// shows what the answer sends to the server.
class DeletedWhileChangedTest : public TwoDeviceFixture {
protected:
    void SetUp() override {
        TwoDeviceFixture::SetUp();
        Clock::setNowForTesting(Instant::utc(2026, 3, 2, 9));
        serverInsert(
            "clients",
            Json{{"id", "c1"}, {"user_id", userId.toStdString()}, {"name", "Ann"}, {"phone", "111"}, {"notes", "n0"}});
        // Both devices need their own copy of c1, as the edit and the delete each work on a local
        // row.
        await(a.pull->pullTable("clients", userId));
        await(b.pull->pullTable("clients", userId));
    }
    void TearDown() override {
        // The host works with device A's parts, so it goes before the base fixture takes them
        // down; as a plain member it would outlive that step.
        hostA.reset();
        TwoDeviceFixture::TearDown();
    }

    // Writes locally and queues, but leaves `state` alone: the caller sets the connectivity before
    // and after.
    void editOffline(Device& d, Json changes) {
        await(updateLocalRecordAndQueue("clients", "c1", std::move(changes), d.target(userId)));
    }
    // As the client repository deletes: marked deleted, and a queued delete.
    void deleteOffline(Device& d) {
        // The row is marked and not removed, so it still counts in localClients until a sync drops
        // it.
        dbOf(d).executeBlocking("UPDATE clients SET deleted_at = ?, is_synced = 0 WHERE id = 'c1'", {nowUtcIso()});
        await(d.queue.enqueue("DELETE", Json::object(), "c1", "clients", userId, false));
    }

    // Device A's question host, answering a deletion notice with `keep`.
    void makeHostA(std::optional<bool> keep) {
        SyncQuestionDeps deps = questionDeps(a, toastsA, framesA);
        // An ordinary conflict sheet is only noted by key, so a test can show that a deletion
        // never opens one.
        deps.showConflictDialog = [this](SyncConflict c, QWidget*, std::vector<ConflictFieldDiff>, ConflictAnswerAction,
                                         int, int, bool) -> QCoro::Task<void> {
            conflictSheets << c.key();
            co_return;
        };
        // The answer has three forms: true keeps the values as a new record, false lets them go,
        // and an empty optional is a sheet closed without an answer.
        deps.showDeletionNotice = [this, keep](SyncConflict notice, QWidget*) -> QCoro::Task<std::optional<bool>> {
            notices.push_back(notice);
            noticeBodies << deletionNoticeBody(notice);
            co_return keep;
        };
        const ConflictWriteTarget target = a.target(userId);
        // The new record is created locally and queued, so tests drain device A again before they
        // look for it on the server.
        deps.recreateRecord = [target](QString table, Json values) {
            return createLocalRecordAndQueue(std::move(table), std::move(values), target);
        };
        hostA = std::make_unique<ConflictQuestionHost>(deps);
        hostA->attach();
    }
    void settleHostA() { settle(*hostA, framesA); }

    std::vector<Json> serverClients() { return serverRows("clients"); }
    // Counts rows marked deleted as well, so 0 means that the row is really gone and not just
    // hidden.
    int localClients(Device& d) {
        return int(dbOf(d).selectBlocking("SELECT COUNT(*) FROM clients").at(0, 0).toInteger());
    }
    int queued(Device& d) {
        return int(dbOf(d).selectBlocking("SELECT COUNT(*) FROM sync_queue").at(0, 0).toInteger());
    }

    std::unique_ptr<ConflictQuestionHost> hostA;
    // Grows across makeHostA calls, so a test that plays several rounds clears it between them.
    std::vector<SyncConflict> notices;
    QStringList noticeBodies;
    QStringList conflictSheets;
    std::vector<ToastType> toastsA;
    std::deque<std::function<void()>> framesA;
};

// Device A edits offline while device B deletes; A comes online.
class EditOfDeletedRecordTest : public DeletedWhileChangedTest {
protected:
    // B's delete has to reach the server before A drains; the check in between makes sure that A's
    // edit meets a missing row. Phone is left unedited on purpose of comparison: it stays 111.
    void editHereDeleteThere() {
        state = ConnectivityState::offline;
        editOffline(a, Json{{"name", "Ann Smith"}, {"notes", "gate code 12"}});
        state = ConnectivityState::online;
        deleteOffline(b);
        await(b.engine->drainPendingOps());
        ASSERT_TRUE(serverClients().empty());
        await(a.engine->drainPendingOps());
    }
};

TEST_F(EditOfDeletedRecordTest, TheEditIsKeptOnceAndTheDeleteStandsUntilTheUserAnswers) {
    editHereDeleteThere();
    // Before the fix the edit was marked synced and left for reconciliation to drop, unseen.
    ASSERT_EQ(a.store->conflicts().size(), 1u);
    const SyncConflict& kept = a.store->conflicts()[0];
    EXPECT_EQ(kept.key(), "clients/c1");
    EXPECT_EQ(kept.kind, ConflictKind::deletedElsewhere);
    EXPECT_EQ(kept.local["name"], "Ann Smith");
    EXPECT_EQ(kept.local["notes"], "gate code 12");
    // With the row and the queue entry both gone, device A holds the edited values in its conflict
    // store alone.
    EXPECT_EQ(localClients(a), 0);
    EXPECT_EQ(queued(a), 0);
    EXPECT_TRUE(serverClients().empty());

    // A restart reads the same notice back.
    SyncConflictStore reread(std::make_shared<SettingsConflictPreferences>([this] { return a.prefs.get(); }));
    // This second store starts empty over the same preferences, so whatever it holds was saved by
    // the first.
    reread.load(userId);
    ASSERT_EQ(reread.conflicts().size(), 1u);
    EXPECT_EQ(reread.conflicts()[0], kept);

    // Pushing again tells nothing new.
    await(a.engine->drainPendingOps());
    EXPECT_EQ(a.store->conflicts().size(), 1u);
}

TEST_F(EditOfDeletedRecordTest, KeepingTheEditMakesOneNewRecordSyncedOnce) {
    editHereDeleteThere();
    makeHostA(true);
    settleHostA();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].key(), "clients/c1");
    EXPECT_TRUE(conflictSheets.isEmpty());
    EXPECT_TRUE(a.store->conflicts().empty());
    EXPECT_EQ(std::count(toastsA.begin(), toastsA.end(), ToastType::success), 1);

    // The second drain would expose a record that is sent twice: one row must remain.
    await(a.engine->drainPendingOps());
    await(a.engine->drainPendingOps());
    const std::vector<Json> rows = serverClients();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0]["id"], "c1");
    EXPECT_EQ(rows[0]["name"], "Ann Smith");
    EXPECT_EQ(rows[0]["notes"], "gate code 12");
    // The edit touched only name and notes, so 111 shows that the new record is built from the
    // whole client and not from the changed fields.
    EXPECT_EQ(rows[0]["phone"], "111");
    EXPECT_EQ(queued(a), 0);
    const QString newId = QString::fromStdString(rows[0]["id"].get<std::string>());
    EXPECT_EQ(firstCell("SELECT name || '/' || is_synced FROM clients WHERE id = ?", {newId}), "Ann Smith/1");
    await(b.pull->pullTable("clients", userId));
    // Marked rows count too, so 1 means that B has the new record and no leftover of c1.
    EXPECT_EQ(localClients(b), 1);
    EXPECT_EQ(b.db->selectBlocking("SELECT name FROM clients WHERE id = ?", {newId}).at(0, 0).toText(), "Ann Smith");

    // Told once: a later pass asks nothing.
    hostA->tryStart();
    settleHostA();
    EXPECT_EQ(notices.size(), 1u);
}

TEST_F(EditOfDeletedRecordTest, LettingTheEditGoLeavesNothing) {
    for (const std::optional<bool>& answer : {std::optional<bool>(false), std::optional<bool>()}) {
        SCOPED_TRACE(answer ? "let go" : "sheet closed");
        editHereDeleteThere();
        notices.clear();
        makeHostA(answer);
        settleHostA();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_TRUE(a.store->conflicts().empty());
        await(a.engine->drainPendingOps());
        EXPECT_TRUE(serverClients().empty());
        EXPECT_EQ(localClients(a), 0);
        EXPECT_EQ(queued(a), 0);
        hostA->tryStart();
        settleHostA();
        EXPECT_EQ(notices.size(), 1u);
        // Released here because makeHostA builds the new host before it drops the old one, and two
        // would be attached for a moment.
        hostA.reset();
        // The next round starts from the same client on both devices.
        serverInsert(
            "clients",
            Json{{"id", "c1"}, {"user_id", userId.toStdString()}, {"name", "Ann"}, {"phone", "111"}, {"notes", "n0"}});
        // Both devices forget their sync bookkeeping, so the pulls below bring c1 in as they did
        // in SetUp.
        b.db->executeBlocking("DELETE FROM sync_meta");
        exec("DELETE FROM sync_meta");
        await(a.pull->pullTable("clients", userId));
        await(b.pull->pullTable("clients", userId));
    }
}

// Device A deletes offline while device B edits; A comes online. The delete
// goes through unconditionally, as every delete does; A's user is told what B
// had changed and may bring B's version back as a new record.
class DeleteOfChangedRecordTest : public DeletedWhileChangedTest {
protected:
    // The mirror case: B's edit must be on the server before A's delete is pushed, or there would
    // be no foreign change to report.
    void deleteHereEditThere() {
        state = ConnectivityState::offline;
        deleteOffline(a);
        state = ConnectivityState::online;
        editOffline(b, Json{{"name", "Anne"}, {"phone", "222"}});
        await(b.engine->drainPendingOps());
        // If the row is missing, value_or yields a null Json whose name is null, so the check
        // fails cleanly and does not throw.
        ASSERT_EQ(serverRow("clients", "c1").value_or(Json())["name"], "Anne");
        await(a.engine->drainPendingOps());
    }
};

TEST_F(DeleteOfChangedRecordTest, TheDeleteStandsAndTheUserIsToldWhatTheOtherDeviceChanged) {
    deleteHereEditThere();
    EXPECT_TRUE(serverClients().empty());
    EXPECT_EQ(localClients(a), 0);
    ASSERT_EQ(a.store->conflicts().size(), 1u);
    EXPECT_EQ(a.store->conflicts()[0].kind, ConflictKind::changedBeforeDelete);
    // Here the version worth keeping is the server's, so it is read from `remote`, while an edit
    // of a deleted record is read from `local`.
    EXPECT_EQ(a.store->conflicts()[0].remote["name"], "Anne");

    makeHostA(false);
    settleHostA();
    ASSERT_EQ(notices.size(), 1u);
    ASSERT_EQ(noticeBodies.size(), 1);
    // The body pairs the seeded value with B's for each changed field: Ann with Anne, 111 with
    // 222. Notes are n0 on both sides and must not appear.
    EXPECT_TRUE(noticeBodies[0].contains("Ann → Anne")) << noticeBodies[0].toStdString();
    EXPECT_TRUE(noticeBodies[0].contains("111 → 222")) << noticeBodies[0].toStdString();
    EXPECT_FALSE(noticeBodies[0].contains("n0")) << noticeBodies[0].toStdString();
    EXPECT_TRUE(a.store->conflicts().empty());
    await(a.engine->drainPendingOps());
    EXPECT_TRUE(serverClients().empty());
    hostA->tryStart();
    settleHostA();
    EXPECT_EQ(notices.size(), 1u);
}

TEST_F(DeleteOfChangedRecordTest, KeepingBringsTheOtherDevicesVersionBackAsANewRecord) {
    deleteHereEditThere();
    makeHostA(true);
    settleHostA();
    await(a.engine->drainPendingOps());
    const std::vector<Json> rows = serverClients();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0]["id"], "c1");
    // Both changed values are B's, although the record is created and queued on device A.
    EXPECT_EQ(rows[0]["name"], "Anne");
    EXPECT_EQ(rows[0]["phone"], "222");
    EXPECT_EQ(queued(a), 0);
}

// The counterpart without an edit on B: the server row is still the one A pulled, so the delete
// leaves no entry in the store.
TEST_F(DeleteOfChangedRecordTest, ADeleteOfAnUnchangedRecordTellsNothing) {
    state = ConnectivityState::offline;
    deleteOffline(a);
    state = ConnectivityState::online;
    await(a.engine->drainPendingOps());
    EXPECT_TRUE(serverClients().empty());
    EXPECT_TRUE(a.store->conflicts().empty());
}

}  // namespace
}  // namespace qw
