// The clients list's figures stream when a recompute or a change source's read fails: the log
// line, no emission, and the next change still recomputes.
#include "core/log.h"
#include "features/clients/client_repo.h"
#include "features_fixture.h"
#include "support/wait_until.h"

namespace qw {
namespace {

class ClientStatsWatchTest : public test::FeaturesTest {};

TEST_F(ClientStatsWatchTest, AFailedRecomputeLogsEmitsNothingAndWaitsForTheNextChange) {
    const QString me = signIn();
    QStringList logged;
    log::setSink([&](const QString& line) { logged << line; });
    int runs = 0;
    ClientStatsWatch watch;
    std::vector<ClientStatsMap> maps;
    QObject::connect(&watch, &ClientStatsWatch::statsChanged, [&](const ClientStatsMap& m) { maps.push_back(m); });
    watch.start(db(), me, [&]() -> QCoro::Task<ClientStatsMap> {
        ++runs;
        if (runs <= 3) throw std::runtime_error("ledger unreadable");
        co_return ClientStatsMap{{"c1", ClientStats{1, 10.0}}};
    });
    // The three sources deliver at start: all three recomputes fail.
    ASSERT_TRUE(test::waitUntil([&] { return runs == 3; }));
    test::drainEvents();
    EXPECT_TRUE(maps.empty());
    EXPECT_EQ(logged.filter("[ClientRepo] watchAllClientStats recompute error: ").size(), 3);
    insert("jobs", {{"id", "j1"}, {"user_id", me}, {"title", "Door"}, {"scheduled_date", "2025-01-01"}});
    test::drainEvents();
    timers_.advance(400);
    ASSERT_TRUE(test::waitUntil([&] { return !maps.empty(); }));
    EXPECT_EQ(maps.back().value("c1").jobs, 1);
    log::setSink({});
    watch.cancel();
}

// A change source whose read fails stays subscribed: its next change recomputes the figures.
TEST_F(ClientStatsWatchTest, AFailedReadOfAChangeSourceIsLoggedAndTheSourceKeepsWatching) {
    const QString me = signIn();
    QStringList logged;
    log::setSink([&](const QString& line) { logged << line; });
    db().executeBlocking(QStringLiteral("ALTER TABLE invoices RENAME TO invoices_away"));
    int runs = 0;
    ClientStatsWatch watch;
    watch.start(db(), me, [&]() -> QCoro::Task<ClientStatsMap> {
        ++runs;
        co_return ClientStatsMap{};
    });
    const QString streamError = QStringLiteral("[ClientRepo] watchAllClientStats stream error: ");
    ASSERT_TRUE(test::waitUntil([&] { return runs == 2 && logged.filter(streamError).size() == 1; }));
    db().executeBlocking(QStringLiteral("ALTER TABLE invoices_away RENAME TO invoices"));

    // Only the invoices source watches this table.
    db().notifyTablesUpdated({QStringLiteral("invoices")});
    test::drainEvents();
    timers_.advance(400);
    ASSERT_TRUE(test::waitUntil([&] { return runs == 3; })) << "runs: " << runs;
    EXPECT_EQ(logged.filter(streamError).size(), 1);
    log::setSink({});
    watch.cancel();
}

}  // namespace
}  // namespace qw
