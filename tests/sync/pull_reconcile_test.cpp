// Reconciliation and self-heal against the stand-in.
#include "pull_fixture.h"

#include <QRegularExpression>

namespace qw::pulltest {
namespace {

// Groups the reconcile tests around one starting point: a device whose table equals the server's.
// Whatever differs later was put there by the test itself, so the counts below can be worked out
// exactly.
class ReconcileTest : public PullFixture {
protected:
    // Device B pulled the clients, then the server lost some of them.
    std::vector<Json> pulledClients(int n) {
        // Names follow the index, c0 up to c(n-1), so a later check can tell which row came back
        // by its name alone.
        std::vector<Json> list(n);
        for (int i = 0; i < n; ++i) list[i] = Json{{"name", "c" + std::to_string(i)}};
        const auto s = seed("clients", list);
        await(syncB->pullTable("clients", userId));
        // An ASSERT needs a function that returns void, so this one is an EXPECT: a short pull is
        // reported and the test still goes on.
        EXPECT_EQ(count(*dbB, "clients"), n);
        return s;
    }
};

// Four of the six rows vanish on the server, and each of them is in another local state. Only s[0]
// and s[3] may go here, which leaves 6 - 2 = 4 rows, among them s[1] and s[2], which the server no
// longer has.
TEST_F(ReconcileTest, RemoteDeletesRemoveExactlyThoseRowsButNeverUnsentWork) {
    const auto s = pulledClients(6);
    for (int i = 0; i < 4; ++i) serverDelete("clients", idOf(s[i]));
    // Only the flag changes and no operation is queued, so this row shows that is_synced = 0 is
    // enough to keep a row.
    dbB->executeBlocking("UPDATE clients SET is_synced = 0 WHERE id = ?", {idOf(s[1])});
    // The opposite case: the row's own flag is left alone, and the queue entry is what must keep
    // it.
    dbB->executeBlocking("INSERT INTO sync_queue (user_id, table_name, record_id, operation, payload, op_id, "
                         "created_at) VALUES (?, 'clients', ?, 'UPDATE', '{}', 'op1', ?)",
                         {userId, idOf(s[2]), nowUtcIso()});
    dbB->executeBlocking("UPDATE clients SET deleted_at = '2024-01-01' WHERE id = ?", {idOf(s[3])});
    Lines lines;
    await(syncB->reconcileTable("clients", userId));
    EXPECT_TRUE(cell(*dbB, "clients", idOf(s[0]), "id").isNull()) << "gone on the server, synced, unqueued";
    EXPECT_FALSE(cell(*dbB, "clients", idOf(s[1]), "id").isNull()) << "unsynced stays";
    EXPECT_FALSE(cell(*dbB, "clients", idOf(s[2]), "id").isNull()) << "queued stays";
    EXPECT_TRUE(cell(*dbB, "clients", idOf(s[3]), "id").isNull()) << "a synced tombstone goes for good";
    EXPECT_EQ(count(*dbB, "clients"), 4);
    EXPECT_EQ(lines.count("[InitialSync] reconciled clients: deleted 2 orphaned rows"), 1);
}

TEST_F(ReconcileTest, ManyOrphansGoInChunksAndThousandRowListingsPage) {
    // 1250 minus the 250 deleted leaves exactly 1000 on the server, which makes the first run a
    // large delete and the second one a test of a listing that ends on a full page.
    const auto s = pulledClients(1250);
    for (int i = 0; i < 250; ++i) serverDelete("clients", idOf(s[i]));
    Lines lines;
    await(syncB->reconcileTable("clients", userId));
    EXPECT_EQ(count(*dbB, "clients"), 1000);
    EXPECT_EQ(lines.count("reconciled clients: deleted 250 orphaned rows"), 1);
    // Exactly 1000 left on the server: the listing needs a second, empty page; nothing else goes.
    lines.all.clear();
    await(syncB->reconcileTable("clients", userId));
    EXPECT_EQ(count(*dbB, "clients"), 1000);
    EXPECT_EQ(lines.count("orphaned rows"), 0);
}

TEST_F(ReconcileTest, FailedListingOrAnotherSessionDeletesNothing) {
    const auto s = pulledClients(3);
    for (const Json& r : s) serverDelete("clients", idOf(r));

    dev::Fault f;
    f.method = "GET";
    f.pathContains = "/rest/v1/clients";
    f.status = 503;
    server->injectFault(f);
    Lines lines;
    await(syncB->reconcileTable("clients", userId));
    EXPECT_EQ(count(*dbB, "clients"), 3);
    EXPECT_EQ(lines.count("[InitialSync] reconcile clients error: "), 1);

    // Signed in as somebody else: their (empty) listing says nothing about these rows.
    await(client->signUp("other@example.com", "secret-pass-2"));
    // The session now belongs to the other user while userId still names the first one. The run
    // must end as an error, since taking the new user's listing as the truth would delete all
    // three rows.
    await(syncB->reconcileTable("clients", userId));
    EXPECT_EQ(count(*dbB, "clients"), 3);
    // The lines are not cleared in between, so the total is one error for the 503 and one for the
    // foreign session.
    EXPECT_EQ(lines.count("[InitialSync] reconcile clients error: "), 2);
}

// Every listing of the table answers with this body (200): nothing it says may delete a row.
TEST_F(ReconcileTest, ABadOrEmptyListingDeletesNothing) {
    const auto s = pulledClients(40);
    Json someIds = Json::array();
    for (int i = 0; i < 10; ++i) someIds.push_back(Json{{"id", s[i]["id"]}});
    // As many ids as the server counts, but 30 of them are not this table's.
    Json swapped = someIds;
    // 10 real ids and 30 new ones make 40, the same number the server counts. Comparing totals
    // would find nothing wrong, yet 30 local rows are missing from this list.
    for (int i = 0; i < 30; ++i) swapped.push_back(Json{{"id", newId().toStdString()}});
    // 39 real ids and a numeric one, again 40 entries. Dropping the bad entry and trusting the
    // rest would delete s[39].
    Json oneBad = Json::array();
    for (int i = 0; i < 39; ++i) oneBad.push_back(Json{{"id", s[i]["id"]}});
    oneBad.push_back(Json{{"id", 5}});
    const struct {
        const char* name;
        QByteArray body;
        int times = -1;  // -1: every read of the table answers it (the count as well)
    } cases[] = {
        {"empty page (a policy that hides every row)", "[]"},
        {"numeric ids", R"([{"id":5},{"id":6}])"},
        {"null id", R"([{"id":null}])"},
        {"rows without id", R"([{"name":"c0"},{"name":"c1"}])"},
        {"nested id", QByteArray::fromStdString(Json::array({Json{{"id", Json{{"id", s[0]["id"]}}}}}).dump())},
        {"empty text id", R"([{"id":""}])"},
        {"one wrong-typed id among the real ones", QByteArray::fromStdString(oneBad.dump())},
        {"not an array", R"({"id":"x"})"},
        {"hides most rows", QByteArray::fromStdString(someIds.dump())},
        {"only the listing hides most rows", QByteArray::fromStdString(someIds.dump()), 1},
        {"only the listing swaps most ids", QByteArray::fromStdString(swapped.dump()), 1},
    };
    for (const auto& c : cases) {
        // Every case starts from all 40 rows here (an earlier case may have lost some).
        server->clearFaults();
        // Without its watermark the table is pulled from the start. An incremental pull could
        // leave out unchanged rows that an earlier case had lost, and the next case would then
        // start with fewer than 40.
        await(dbB->dao<SyncDao>().deleteMeta("clients", userId));
        await(syncB->pullTable("clients", userId));
        ASSERT_EQ(count(*dbB, "clients"), 40) << c.name;
        dev::Fault f;
        f.method = "GET";
        f.pathContains = "/rest/v1/clients";
        f.status = 200;
        f.body = c.body;
        // With 1 only the first matching read gets the false body and later ones get the true
        // answer, so the listing and the server's count contradict each other. With -1 they are
        // wrong together.
        f.times = c.times;
        server->injectFault(f);
        Lines lines;
        await(syncB->reconcileTable("clients", userId));
        EXPECT_EQ(count(*dbB, "clients"), 40) << c.name;
        EXPECT_EQ(lines.count("orphaned rows"), 0) << c.name;
        // A body may be turned down as an error or as a refusal, depending on the case. The sum
        // must be 1, so a run that silently does nothing fails here as well.
        EXPECT_EQ(lines.count("[InitialSync] reconcile clients error: ") +
                      lines.count("[InitialSync] reconcile clients refused: "),
                  1)
            << c.name;
    }
    // The same engine went through all the cases. The table must be listed at the end, and the
    // repeated failures must not have left more than one entry.
    EXPECT_TRUE(syncB->unreconciledTables().contains("clients")) << "told to the status";
    EXPECT_EQ(syncB->unreconciledTables().size(), 1);
}

TEST_F(ReconcileTest, DeletesElsewhereReconcileButATableIsNeverEmptiedOnTheServersSilence) {
    const auto s = pulledClients(40);
    Lines lines;
    // A few rows deleted on another device: gone here too, the rest stay.
    serverDelete("clients", idOf(s[0]));
    serverDelete("clients", idOf(s[1]));
    await(syncB->reconcileTable("clients", userId));
    EXPECT_EQ(count(*dbB, "clients"), 38);
    EXPECT_TRUE(cell(*dbB, "clients", idOf(s[0]), "id").isNull());
    EXPECT_EQ(lines.count("reconciled clients: deleted 2 orphaned rows"), 1);

    // Most of them: the server's own count and a read of the rows confirm it.
    for (int i = 2; i < 27; ++i) serverDelete("clients", idOf(s[i]));
    await(syncB->reconcileTable("clients", userId));
    EXPECT_EQ(count(*dbB, "clients"), 13);
    EXPECT_EQ(lines.count("reconciled clients: deleted 25 orphaned rows"), 1);
    EXPECT_FALSE(cell(*dbB, "clients", idOf(s[27]), "id").isNull());
    EXPECT_TRUE(syncB->unreconciledTables().isEmpty());

    // Rows an access policy hides read exactly like rows deleted on the server: the
    // table is not emptied, whether they are hidden or really gone.
    const dev::Caller service{"service_role", ""};
    const std::string stranger = newId().toStdString();
    const auto idIs = [](const QString& id) {
        dev::Condition c;
        c.column = "id";
        c.op = "eq";
        c.value = id;
        return c;
    };
    for (int i = 27; i < 40; ++i)
        server->store().update("clients", service, {idIs(idOf(s[i]))}, Json{{"user_id", stranger}});
    // The steps below mean nothing unless the user really sees no rows, hence an ASSERT.
    ASSERT_TRUE(serverRows("clients").empty());
    await(syncB->reconcileTable("clients", userId));
    EXPECT_EQ(count(*dbB, "clients"), 13);
    // Now the same rows are really removed. From this device both situations look alike, so the
    // outcome has to be the same.
    for (int i = 27; i < 40; ++i) server->store().remove("clients", service, {idIs(idOf(s[i]))});
    await(syncB->reconcileTable("clients", userId));
    EXPECT_EQ(count(*dbB, "clients"), 13);
    // Both are the earlier deletions, of 2 and of 25 rows. The two runs against an empty listing
    // add refusals and no deletion.
    EXPECT_EQ(lines.count("orphaned rows"), 2);
    EXPECT_EQ(lines.count("reconcile clients refused: the server shows none of the 13 rows in step here"), 2);
    EXPECT_TRUE(syncB->unreconciledTables().contains("clients"));
}

TEST_F(ReconcileTest, AFewRowsGoneEverywhereGoOnlyWhenTheServersCountAgrees) {
    const auto s = pulledClients(3);
    dev::Fault f;
    f.method = "GET";
    f.pathContains = "/rest/v1/clients";
    f.status = 200;
    f.body = "[]";
    // Every read gets this body, the one for the count too, so there is no number to confirm the
    // empty listing with.
    f.times = -1;
    server->injectFault(f);
    Lines lines0;
    await(syncB->reconcileTable("clients", userId));
    EXPECT_EQ(count(*dbB, "clients"), 3) << "an empty listing alone";
    EXPECT_EQ(lines0.count("reconcile clients refused: the server gave no count of the rows"), 1);

    server->clearFaults();
    // With the fault gone the server can give its count, which agrees that nothing is left. Three
    // rows may then go, whereas the 13 rows of the test before were kept.
    for (const Json& r : s) serverDelete("clients", idOf(r));
    lines0.all.clear();
    await(syncB->reconcileTable("clients", userId));
    EXPECT_EQ(count(*dbB, "clients"), 0);
    EXPECT_EQ(lines0.count("reconciled clients: deleted 3 orphaned rows"), 1);
}

TEST_F(ReconcileTest, SelfHealRepullsMissingRowsAndGivesUpAfterThreeAttempts) {
    const auto s = pulledClients(2);
    // A row the watermark hides: the server has it, this device lacks it.
    dbB->executeBlocking("DELETE FROM clients WHERE id = ?", {idOf(s[0])});
    Lines lines;
    await(syncB->reconcileTable("clients", userId));
    EXPECT_EQ(lines.count("clients: 1 rows on server but not local → clearing watermark and re-pulling (attempt 1)"),
              1);
    EXPECT_EQ(cell(*dbB, "clients", idOf(s[0]), "name").toText(), "c0");
    // This run finds nothing missing and drops the counter's entry, so the second half of the test
    // starts again at attempt 1.
    await(syncB->reconcileTable("clients", userId));
    EXPECT_FALSE(syncB->selfHealAttempts().contains(userId + "::clients")) << "a complete table resets the count";

    // A missing row that stays protected (queued) cannot be healed: three attempts, then give up.
    dbB->executeBlocking("DELETE FROM clients WHERE id = ?", {idOf(s[1])});
    dbB->executeBlocking("INSERT INTO sync_queue (user_id, table_name, record_id, operation, payload, op_id, "
                         "created_at) VALUES (?, 'clients', ?, 'DELETE', '{}', 'op9', ?)",
                         {userId, idOf(s[1]), nowUtcIso()});
    lines.all.clear();
    // Runs 1 to 3 each log their own attempt number, and the fourth logs only that it gives up.
    // The counter therefore stays at 3.
    for (int i = 0; i < 4; ++i) await(syncB->reconcileTable("clients", userId));
    for (int a = 1; a <= 3; ++a) EXPECT_EQ(lines.count(QString("(attempt %1)").arg(a)), 1) << a;
    EXPECT_EQ(lines.count("clients: 1 rows still missing after 3 repair attempts — giving up this session"), 1);
    EXPECT_EQ(syncB->selfHealAttempts().value(userId + "::clients"), 3);
}

TEST_F(ReconcileTest, PullAllWithReconcileRunsItBeforeTheMarker) {
    const auto s = pulledClients(2);
    serverDelete("clients", idOf(s[0]));
    Lines lines;
    await(syncB->pullAll({}, true));
    // The deletion shows up only through the reconcile: a pull brings rows that exist and cannot
    // report one that is gone.
    EXPECT_EQ(count(*dbB, "clients"), 1);
    // indexOf with a regular expression matches the whole string, so the leading and trailing .*
    // are needed to find a line by a part of it.
    const int rec = lines.all.indexOf(QRegularExpression(".*reconciliation complete.*"));
    const int done = lines.all.indexOf(QRegularExpression(".*completed for user.*"));
    // A missing line gives -1, which would also pass as smaller than done, so its presence is
    // checked first.
    ASSERT_GE(rec, 0);
    EXPECT_LT(rec, done);
    lines.all.clear();
    await(syncB->pullAll({}, false));
    EXPECT_EQ(lines.count("reconciliation complete"), 0);
}

}  // namespace
}  // namespace qw::pulltest
