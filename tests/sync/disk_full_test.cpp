// A pull that cannot store its rows (the disk is full) is a failed sync: the
// status says so, the cause is logged once, the watermark stays, and the next
// sync after space is freed stores the rows.
#include "sync_fixture.h"

#include "support/failing_vfs.h"
#include "sync/initial_sync.h"

namespace qw::synctest {
namespace {

class DiskFullTest : public SyncFixture {
public:
    void SetUp() override {
        // Before the fixture's database opens: its connection uses the shim.
        test::FailingVfs::install();
        SyncFixture::SetUp();
        pull = std::make_unique<InitialSync>(db.get(), client.get());
        engine().hooks().pullAll = [this](bool reconcile, SyncProgress progress) -> QCoro::Task<void> {
            co_await pull->pullAll(progress, reconcile);
        };
    }
    void TearDown() override {
        test::FailingVfs::setFailWrites(false);
        SyncFixture::TearDown();
        pull.reset();
    }
    int count(const QString& table) { return int(query("SELECT COUNT(*) FROM " + table).at(0, 0).toInteger()); }
    bool hasWatermark(const QString& table) {
        return !query("SELECT 1 FROM sync_meta WHERE table_name = ? AND user_id = ?", {table, userId}).isEmpty();
    }

    std::unique_ptr<InitialSync> pull;
};

TEST_F(DiskFullTest, APullThatCannotStoreFailsTheSyncAndTheNextOneStoresTheRows) {
    initEngine();
    for (int i = 0; i < 50; ++i)
        serverInsert("clients", Json{{"id", QStringLiteral("c-%1").arg(i, 2, 10, QLatin1Char('0')).toStdString()},
                                     {"user_id", userId.toStdString()},
                                     {"name", "Client " + std::to_string(i)}});
    ASSERT_EQ(count("clients"), 0);
    ASSERT_FALSE(hasWatermark("clients"));

    test::FailingVfs::setFailWrites(true);
    {
        LogCapture log;
        await(engine().syncAll(false));
        EXPECT_EQ(engine().status(), SyncStatus::error);
        EXPECT_GT(test::FailingVfs::failedWrites(), 0);
        EXPECT_EQ(log.count("disk is full"), 1) << log.lines.join('\n').toStdString();
        EXPECT_EQ(log.count("skipped row"), 0) << "the cause hides behind per-row lines";
        EXPECT_EQ(log.count("full sync completed"), 0);
        EXPECT_EQ(log.count("[InitialSync] completed"), 0);
    }
    test::FailingVfs::setFailWrites(false);
    EXPECT_EQ(count("clients"), 0);
    EXPECT_FALSE(hasWatermark("clients"));

    await(engine().syncAll(false));
    EXPECT_EQ(engine().status(), SyncStatus::idle);
    EXPECT_EQ(count("clients"), 50);
    EXPECT_TRUE(hasWatermark("clients"));
}

}  // namespace
}  // namespace qw::synctest
