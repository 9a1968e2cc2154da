// Quitting while a pull runs: the pull ends where it stands, writes nothing more and makes
// no further call, whatever the page on its way then brings.
#include "pull_fixture.h"
#include "support/wait_until.h"

namespace qw::pulltest {
namespace {

class PullQuitTest : public PullFixture {
protected:
    // 600 clients (two pages) and a few vehicles on the server, the clients' first page held
    // back (and, with `status`, refused) so that the quit comes while it is on its way.
    void seedAndHoldFirstPage(int status) {
        std::vector<Json> clients;
        for (int i = 0; i < 600; ++i) clients.push_back(Json{{"name", "Client " + std::to_string(i)}});
        seed("clients", clients);
        seed("vehicles", {Json{{"make", "VW"}, {"model", "Golf"}}, Json{{"make", "BMW"}, {"model", "X3"}}});
        dev::Fault slow;
        slow.method = "GET";
        slow.pathContains = QStringLiteral("/rest/v1/clients");
        slow.delayMs = 300;
        slow.status = status;
        server->injectFault(slow);
        requestsBefore = server->requestCount();
    }
    // Nothing of the run is kept: no rows, no watermark, no completion marker.
    static void expectNothingWritten(AppDatabase& db) {
        EXPECT_EQ(count(db, "clients"), 0);
        EXPECT_EQ(count(db, "vehicles"), 0);
        EXPECT_EQ(count(db, "sync_meta"), 0);
    }
};

TEST_F(PullQuitTest, APageThatComesAfterTheQuitEndsTheRun) {
    struct Case {
        const char* name;
        int status;  // of the held page's answer (0: the rows)
    };
    for (const Case& c : {Case{"rows", 0}, Case{"server error", 500}}) {
        SCOPED_TRACE(c.name);
        syncB = std::make_unique<InitialSync>(dbB.get(), client.get());
        server->store().remove("clients", caller(), {});
        server->store().remove("vehicles", caller(), {});
        seedAndHoldFirstPage(c.status);
        Lines lines;
        QCoro::Task<void> pull = syncB->pullAll({}, true);
        ASSERT_TRUE(test::waitUntil([&] { return server->requestCount() > requestsBefore; }));
        syncB->shutDown();
        await(std::move(pull));

        EXPECT_FALSE(syncB->isPulling());
        EXPECT_EQ(server->requestCount(), requestsBefore + 1) << "no call after the quit";
        expectNothingWritten(*dbB);
        EXPECT_EQ(lines.count("sync failed (skipping)"), 0);
        EXPECT_EQ(lines.count("completed for user"), 0);
        EXPECT_TRUE(syncB->pullFaults().empty());
    }
}

TEST_F(PullQuitTest, NoPullStartsAfterTheQuit) {
    seed("clients", {Json{{"name", "Ann"}}});
    requestsBefore = server->requestCount();
    syncB->shutDown();
    await(syncB->pullAll());
    EXPECT_EQ(server->requestCount(), requestsBefore);
    expectNothingWritten(*dbB);
}

// As the program closes: the database first, then the client, which cancels the page on its
// way; the pull must not go on to the next table over either of them.
TEST_F(PullQuitTest, ClosingTheDatabaseAndThenTheClientMidPullEndsCleanly) {
    seedAndHoldFirstPage(0);
    std::unique_ptr<BackendClient> closing = makeClient();
    await(closing->signInWithPassword("owner@example.com", "secret-pass-1"));
    auto db = std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path() + "/quitting"});
    auto pull = std::make_unique<InitialSync>(db.get(), closing.get());
    QCoro::Task<void> run = pull->pullAll({}, true);
    ASSERT_TRUE(test::waitUntil([&] { return server->requestCount() > requestsBefore; }));

    pull->shutDown();
    db.reset();
    closing.reset();
    ASSERT_TRUE(test::waitUntil([&] { return run.isReady(); }));
    EXPECT_FALSE(pull->isPulling());
    EXPECT_EQ(server->requestCount(), requestsBefore + 1);

    AppDatabase reopened(AppDatabaseOptions{dir.path() + "/quitting"});
    expectNothingWritten(reopened);
}

}  // namespace
}  // namespace qw::pulltest
