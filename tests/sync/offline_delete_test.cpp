// Two devices of one user: records deleted on one while the other was offline are gone
// from the other once it is back online, with neither realtime nor a restart to tell it.
#include "support/wait_until.h"
#include "sync/initial_sync.h"
#include "sync/offline_queue.h"
#include "sync_fixture.h"

namespace qw::synctest {
namespace {

using test::waitUntil;

// Device B is the program's engine on the fixture's database; device A has an engine,
// a queue and a database of its own.
class OfflineDeleteTest : public SyncFixture {
public:
    void SetUp() override {
        SyncFixture::SetUp();
        pullB = std::make_unique<InitialSync>(db.get(), client.get());
        engine().hooks().pullAll = [this](bool reconcile, SyncProgress progress) {
            return pullB->pullAll(std::move(progress), reconcile);
        };
        dbA = std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path() + "/deviceA"});
        pullA = std::make_unique<InitialSync>(dbA.get(), client.get());
        engineA = std::make_unique<SyncEngine>();
        engineA->setDatabase(dbA.get());
        engineA->setBackend(client.get());
        engineA->setConnectivityForTest([this] { return stateA; });
        engineA->setTimerSourceForTest(&timers);
        queueA.setDatabase(dbA.get());
    }
    void TearDown() override {
        waitUntil([this] { return !engineA->busy(); });
        engineA.reset();
        pullA.reset();
        dbA.reset();
        SyncFixture::TearDown();
        pullB.reset();
    }

    // `total` clients on both devices; A, offline too, deletes the first `deleted` of them as the
    // client repository does and sends the deletes once back; then B comes back online.
    void deleteOnAWhileBIsOffline(int total, int deleted) {
        for (int i = 0; i < total; ++i)
            serverInsert("clients",
                         Json{{"id", idOf(i).toStdString()}, {"user_id", userId.toStdString()}, {"name", "n"}});
        await(pullA->pullTable("clients", userId));
        await(pullB->pullTable("clients", userId));
        ASSERT_EQ(clientCount(), total);

        state = ConnectivityState::offline;
        engine().onConnectivityChanged();
        stateA = ConnectivityState::offline;
        for (int i = 0; i < deleted; ++i) {
            dbA->executeBlocking("UPDATE clients SET deleted_at = ?, is_synced = 0 WHERE id = ?",
                                 {nowUtcIso(), idOf(i)});
            await(queueA.enqueue("DELETE", Json::object(), idOf(i), "clients", userId, false));
        }
        stateA = ConnectivityState::online;
        await(engineA->drainPendingOps());
        ASSERT_EQ(int(serverRows("clients").size()), total - deleted);
        ASSERT_EQ(clientCount(), total) << "B has heard nothing yet";

        LogCapture log;
        state = ConnectivityState::online;
        engine().onConnectivityChanged();
        ASSERT_TRUE(waitUntil([&] { return log.count("[SyncEngine] full sync completed") == 1; }));
        EXPECT_EQ(log.count(QString("[InitialSync] reconciled clients: deleted %1 orphaned rows").arg(deleted)), 1);
        EXPECT_EQ(engine().status(), SyncStatus::idle);
    }
    static QString idOf(int i) { return QString("k%1").arg(i); }
    int clientCount() { return int(db->selectBlocking("SELECT COUNT(*) FROM clients").at(0, 0).toInteger()); }
    bool hasClient(int i) { return !db->selectBlocking("SELECT id FROM clients WHERE id = ?", {idOf(i)}).isEmpty(); }

    std::unique_ptr<InitialSync> pullB;
    std::unique_ptr<AppDatabase> dbA;
    std::unique_ptr<InitialSync> pullA;
    std::unique_ptr<SyncEngine> engineA;
    OfflineQueue queueA;
    ConnectivityState stateA = ConnectivityState::online;
};

TEST_F(OfflineDeleteTest, ADeleteMadeWhileTheOtherDeviceWasOfflineReachesItWhenItIsBack) {
    deleteOnAWhileBIsOffline(4, 1);
    EXPECT_FALSE(hasClient(0));
    for (int kept : {1, 2, 3}) EXPECT_TRUE(hasClient(kept)) << kept;
}

// Most of the table at once: the listing alone is not trusted, the server's count confirms it.
TEST_F(OfflineDeleteTest, MostOfATableDeletedElsewhereGoesOnceTheServerConfirmsIt) {
    deleteOnAWhileBIsOffline(8, 6);
    EXPECT_EQ(clientCount(), 2);
    EXPECT_TRUE(hasClient(6));
    EXPECT_TRUE(hasClient(7));
}

}  // namespace
}  // namespace qw::synctest
