// Reconciliation and self-heal against the stand-in.
#include "pull_fixture.h"

#include <QRegularExpression>

namespace qw::pulltest {
namespace {

class ReconcileTest : public PullFixture {
protected:
    // Device B pulled the clients, then the server lost some of them.
    std::vector<Json> pulledClients(int n) {
        std::vector<Json> list(n);
        for (int i = 0; i < n; ++i) list[i] = Json{{"name", "c" + std::to_string(i)}};
        const auto s = seed("clients", list);
        await(syncB->pullTable("clients", userId));
        EXPECT_EQ(count(*dbB, "clients"), n);
        return s;
    }
};

TEST_F(ReconcileTest, RemoteDeletesRemoveExactlyThoseRowsButNeverUnsentWork) {
    const auto s = pulledClients(6);
    for (int i = 0; i < 4; ++i) serverDelete("clients", idOf(s[i]));
    dbB->executeBlocking("UPDATE clients SET is_synced = 0 WHERE id = ?", {idOf(s[1])});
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
    await(syncB->reconcileTable("clients", userId));
    EXPECT_EQ(count(*dbB, "clients"), 3);
    EXPECT_EQ(lines.count("[InitialSync] reconcile clients error: "), 2);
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
    await(syncB->reconcileTable("clients", userId));
    EXPECT_FALSE(syncB->selfHealAttempts().contains(userId + "::clients")) << "a complete table resets the count";

    // A missing row that stays protected (queued) cannot be healed: three attempts, then give up.
    dbB->executeBlocking("DELETE FROM clients WHERE id = ?", {idOf(s[1])});
    dbB->executeBlocking("INSERT INTO sync_queue (user_id, table_name, record_id, operation, payload, op_id, "
                         "created_at) VALUES (?, 'clients', ?, 'DELETE', '{}', 'op9', ?)",
                         {userId, idOf(s[1]), nowUtcIso()});
    lines.all.clear();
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
    EXPECT_EQ(count(*dbB, "clients"), 1);
    const int rec = lines.all.indexOf(QRegularExpression(".*reconciliation complete.*"));
    const int done = lines.all.indexOf(QRegularExpression(".*completed for user.*"));
    ASSERT_GE(rec, 0);
    EXPECT_LT(rec, done);
    lines.all.clear();
    await(syncB->pullAll({}, false));
    EXPECT_EQ(lines.count("reconciliation complete"), 0);
}

}  // namespace
}  // namespace qw::pulltest
