// A full sync whose reconciliation could not trust the server's id listing
// keeps the rows and does not end green; the next clean run does.
#include "sync_fixture.h"

#include "sync/initial_sync.h"

namespace qw::synctest {
namespace {

// Fills the backend with two tables, syncs once for a green baseline, then repeats the full sync
// while an injected fault answers its reads with lists that give no usable ids. Each such pass
// must keep the local rows, set the error status and log the tables left unreconciled. A last pass
// with the faults cleared must bring the status back to idle over the same rows.
class ReconcileStatusTest : public SyncFixture {
public:
    void SetUp() override {
        SyncFixture::SetUp();
        wirePull();
    }
    int clients() { return int(query("SELECT COUNT(*) FROM clients").at(0, 0).toInteger()); }
    int todos() { return int(query("SELECT COUNT(*) FROM todos").at(0, 0).toInteger()); }
};

TEST_F(ReconcileStatusTest, AListingThatCannotBeTrustedLeavesTheStatusRed) {
    initEngine();
    for (int i = 0; i < 40; ++i)
        serverInsert("clients", Json{{"id", QStringLiteral("c-%1").arg(i, 2, 10, QLatin1Char('0')).toStdString()},
                                     {"user_id", userId.toStdString()},
                                     {"name", "Client " + std::to_string(i)}});
    for (int i = 0; i < 3; ++i)
        serverInsert("todos", Json{{"id", "t-" + std::to_string(i)}, {"user_id", userId.toStdString()}, {"task", "t"}});
    await(engine().syncAll(true));
    ASSERT_EQ(clients(), 40);
    ASSERT_EQ(todos(), 3);
    ASSERT_EQ(engine().status(), SyncStatus::idle);

    const struct {
        const char* name;
        QByteArray body;
        const char* path;
        // Compared as part of the log line, so the order of the tables and the separator count; it
        // follows from how much `path` covers.
        const char* unreconciled;
    } cases[] = {
        // Every read of every table answers an empty list: a small table keeps its rows as well.
        {"empty listings", "[]", "/rest/v1/", "clients, todos"},
        {"numeric ids", R"([{"id":1},{"id":2}])", "/rest/v1/clients", "clients"},
    };
    for (const auto& c : cases) {
        dev::Fault f;
        f.method = "GET";
        f.pathContains = c.path;
        f.status = 200;
        f.body = c.body;
        f.times = -1;
        server->injectFault(f);
        LogCapture log;
        await(engine().syncAll(true));
        server->clearFaults();
        EXPECT_EQ(clients(), 40) << c.name;
        EXPECT_EQ(todos(), 3) << c.name;
        // The reads were all answered with status 200, so the error has to come from the content
        // of the listing.
        EXPECT_EQ(engine().status(), SyncStatus::error) << c.name;
        EXPECT_EQ(log.count(QStringLiteral("[SyncEngine] full sync incomplete: not reconciled with the server: ") +
                            c.unreconciled),
                  1)
            << c.name << '\n'
            << log.lines.join('\n').toStdString();
        EXPECT_EQ(log.count("full sync completed"), 0) << c.name;
    }

    // The loop has cleared its faults, so this pass reads the real rows; idle shows that the
    // earlier error does not stick.
    await(engine().syncAll(true));
    EXPECT_EQ(engine().status(), SyncStatus::idle);
    EXPECT_EQ(clients(), 40);
    EXPECT_EQ(todos(), 3);
}

}  // namespace
}  // namespace qw::synctest
