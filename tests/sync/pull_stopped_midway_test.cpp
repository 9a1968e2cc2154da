// A table pull that ends before its last page, by a quit or a page the server fails: the rows
// it had not written come again in the next pull, none is lost or counted twice, and the
// watermark never moves past rows that were not written.
#include "pull_fixture.h"
#include "support/wait_until.h"

#include <map>

namespace qw::pulltest {
namespace {

constexpr int kRows = 2600;  // five full pages and a short one

class PullStoppedMidwayTest : public PullFixture {
protected:
    // Ids in page order. The rows of the first page are two hours newer on the server than
    // the rest: a watermark taken from the pages written so far would leave the others out
    // of the next pull.
    void seedClients() {
        std::vector<Json> newer, older;
        for (int i = 0; i < kRows; ++i) {
            const std::string id =
                QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')).toStdString();
            (i < InitialSync::kPageSize ? newer : older)
                .push_back(Json{{"id", id}, {"name", "Client " + std::to_string(i)}});
        }
        seed("clients", older);
        serverSkewSecs = 2 * 3600;
        seed("clients", newer);
        serverSkewSecs = 0;
        for (const Json& r : serverRows("clients"))
            onServer[idOf(r)] = QString::fromStdString(r["name"].get<std::string>());
        ASSERT_EQ(int(onServer.size()), kRows);
    }
    // The first `passed` page requests of the clients are answered, the next one as `next` says.
    void faultAfterPages(int passed, dev::Fault next) {
        dev::Fault pass;
        pass.method = "GET";
        pass.pathContains = QStringLiteral("/rest/v1/clients");
        pass.times = passed;
        if (passed > 0) server->injectFault(pass);
        next.method = pass.method;
        next.pathContains = pass.pathContains;
        server->injectFault(next);
    }
    std::map<QString, QString> localClients(AppDatabase& db) {
        std::map<QString, QString> out;
        const SqlResult r = rows(db, "SELECT id, name FROM clients");
        for (int i = 0; i < r.rowCount(); ++i) out[r.at(i, 0).toText()] = r.at(i, 1).toText();
        return out;
    }
    // A pull without faults brings every row, each counted once.
    void expectTheNextPullCompletes(AppDatabase& db, int storedBefore) {
        server->clearFaults();
        InitialSync again(&db, client.get());
        Lines lines;
        await(again.pullAll());
        const std::map<QString, QString> local = localClients(db);
        QStringList differing;  // ids missing here or with another name
        for (const auto& [id, name] : onServer)
            if (!local.count(id) || local.at(id) != name) differing << id;
        EXPECT_EQ(local.size(), onServer.size());
        EXPECT_TRUE(differing.isEmpty()) << differing.size() << " rows, the first "
                                         << differing.mid(0, 3).join(' ').toStdString();
        EXPECT_EQ(lines.count(QStringLiteral("[InitialSync] clients: upserted %1 rows").arg(kRows)), 1)
            << "after " << storedBefore << " rows stored: " << lines.all.join('\n').toStdString();
        EXPECT_TRUE(watermark(db, "clients").has_value());
        EXPECT_TRUE(watermark(db, "_sync_complete").has_value());
    }

    std::map<QString, QString> onServer;
};

TEST_F(PullStoppedMidwayTest, AQuitBetweenPagesLeavesNothingUnpulled) {
    // The page on its way when the program quits (the sixth is the short last one).
    for (const int onItsWay : {2, 4, 5, 6}) {
        SCOPED_TRACE(onItsWay);
        auto db = std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path() + "/quit" + QString::number(onItsWay)});
        server->store().remove("clients", caller(), {});
        seedClients();
        dev::Fault slow;
        slow.delayMs = 300;
        faultAfterPages(onItsWay - 1, slow);
        requestsBefore = server->requestCount();
        InitialSync pull(db.get(), client.get());
        QCoro::Task<void> run = pull.pullAll({}, true);
        ASSERT_TRUE(test::waitUntil([&] { return server->requestCount() >= requestsBefore + onItsWay; }));
        pull.shutDown();
        await(std::move(run));
        EXPECT_EQ(server->requestCount(), requestsBefore + onItsWay) << "no call after the quit";

        const std::map<QString, QString> stored = localClients(*db);
        for (const auto& [id, name] : stored) EXPECT_EQ(onServer.at(id), name);
        EXPECT_FALSE(watermark(*db, "clients").has_value());
        EXPECT_FALSE(watermark(*db, "_sync_complete").has_value());
        expectTheNextPullCompletes(*db, int(stored.size()));
    }
}

TEST_F(PullStoppedMidwayTest, APageTheServerFailsKeepsThePagesBeforeItAndNoWatermark) {
    for (const int failing : {1, 2, 5, 6}) {
        SCOPED_TRACE(failing);
        auto db = std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path() + "/fail" + QString::number(failing)});
        server->store().remove("clients", caller(), {});
        seedClients();
        dev::Fault refused;
        refused.status = 500;
        refused.times = -1;
        faultAfterPages(failing - 1, refused);
        Lines lines;
        InitialSync pull(db.get(), client.get());
        await(pull.pullAll());

        // As when every page was written on arrival: the pages before the failed one are there.
        const std::map<QString, QString> stored = localClients(*db);
        EXPECT_EQ(int(stored.size()), (failing - 1) * InitialSync::kPageSize);
        for (const auto& [id, name] : stored) EXPECT_EQ(onServer.at(id), name);
        EXPECT_FALSE(watermark(*db, "clients").has_value());
        EXPECT_EQ(lines.count("[InitialSync] clients sync failed (skipping)"), 1);
        EXPECT_EQ(lines.count("[InitialSync] completed for user " + userId), 1);
        expectTheNextPullCompletes(*db, int(stored.size()));
    }
}

}  // namespace
}  // namespace qw::pulltest
