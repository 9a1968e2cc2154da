// A pull after a watermark: the minute of margin before it still brings rows committed late
// with an older time, but rows this device already holds in that version are not fetched again.
#include "pull_fixture.h"

namespace qw::pulltest {
namespace {

// The server's clock during the first pull: every seeded row carries this time.
constexpr qint64 kSeededAt = 1'780'000'000;  // 2026-05-28

Instant at(qint64 secs) { return Instant::fromMicrosSinceEpoch(secs * 1000000LL); }

// Ids in a known order: `group` sorts before `group + 1`.
std::string orderedId(int group, int n) {
    return QStringLiteral("%1-0000-4000-8000-%2")
        .arg(group, 8, 10, QLatin1Char('0'))
        .arg(n, 12, 10, QLatin1Char('0'))
        .toStdString();
}

class PullMarginTest : public PullFixture {
protected:
    void SetUp() override {
        PullFixture::SetUp();
        serverClockSecs = [this] { return serverNow; };
    }
    // A bulk import: 1,200 clients stamped within the same second, pulled once. Their names
    // here are then changed behind the pull's back, so that a row written again shows.
    void importAndPullOnce() {
        std::vector<Json> clients;
        for (int i = 0; i < 1200; ++i)
            clients.push_back(Json{{"id", orderedId(1, i)}, {"name", "Client " + std::to_string(i)}});
        seeded = seed("clients", clients);
        await(syncB->pullTable("clients", userId));
        ASSERT_EQ(count(*dbB, "clients"), 1200);
        dbB->executeBlocking("UPDATE clients SET name = 'held here'");
    }
    int rowsNamed(const QString& name) {
        return int(rows(*dbB, "SELECT COUNT(*) FROM clients WHERE name = ?", {name}).at(0, 0).toInteger());
    }

    qint64 serverNow = kSeededAt;
    std::vector<Json> seeded;
};

TEST_F(PullMarginTest, ASecondPullFetchesOnlyWhatThisDeviceLacks) {
    struct Case {
        const char* name;
        std::function<void()> between;  // what happens between the two pulls
        int byIdRequests;               // whole-row fetches of the second pull
        int heldRows;                   // rows not written again
        QString line;                   // its log line
        qint64 newestAt;                // the newest time the server then holds
    };
    const std::vector<Case> cases = {
        {"nothing changed", [] {}, 0, 1200, "[InitialSync] clients: no new rows", kSeededAt},
        {"a row committed late with an older time",
         [this] {
             serverNow = kSeededAt - 30;
             seed("clients", {Json{{"name", "late"}}});
         },
         1, 1200, "[InitialSync] clients: upserted 1 rows", kSeededAt},
        {"a row changed on the server",
         [this] {
             serverNow = kSeededAt + 5;
             serverUpdate("clients", idOf(seeded[700]), Json{{"name", "changed there"}});
         },
         1, 1199, "[InitialSync] clients: upserted 1 rows", kSeededAt + 5},
        {"a row changed here and not sent",
         [this] {
             dbB->executeBlocking("UPDATE clients SET is_synced = 0, name = 'mine' WHERE id = ?", {idOf(seeded[3])});
         },
         1, 1199, "[InitialSync] clients: protected 1 unsynced/queued local rows from remote overwrite", kSeededAt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->store().remove("clients", caller(), {});
        dbB->executeBlocking("DELETE FROM clients");
        dbB->executeBlocking("DELETE FROM sync_meta");
        serverNow = kSeededAt;
        importAndPullOnce();
        const std::optional<QString> mark = watermark(*dbB, "clients");
        ASSERT_EQ(mark, toUtcIso(at(kSeededAt - 60)));

        c.between();
        Lines lines;
        const int before = server->requestCount();
        await(syncB->pullTable("clients", userId));

        // Two listings of ids and times (1,000 and the rest), then only the rows that must come.
        EXPECT_EQ(server->requestCount() - before, 2 + c.byIdRequests);
        EXPECT_EQ(rowsNamed("held here"), c.heldRows);
        EXPECT_EQ(lines.count(c.line), 1);
        EXPECT_EQ(watermark(*dbB, "clients"), toUtcIso(at(c.newestAt - 60))) << "a minute before the newest row";
    }
    EXPECT_EQ(count(*dbB, "clients"), 1200);
}

TEST_F(PullMarginTest, ALateRowInsideTheMarginArrivesWithItsColumns) {
    importAndPullOnce();
    serverNow = kSeededAt - 59;
    const auto late = seed("clients", {Json{{"name", "late"}, {"phone", "0612"}, {"total_revenue", 7.5}}});
    serverNow = kSeededAt - 61;
    seed("clients", {Json{{"name", "before the margin"}}});
    await(syncB->pullTable("clients", userId));
    EXPECT_EQ(cell(*dbB, "clients", idOf(late[0]), "name").toText(), "late");
    EXPECT_EQ(cell(*dbB, "clients", idOf(late[0]), "phone").toText(), "0612");
    EXPECT_EQ(cell(*dbB, "clients", idOf(late[0]), "total_revenue"), SqlValue(7.5));
    EXPECT_EQ(rowsNamed("before the margin"), 0) << "older than the margin: as before, not asked for";
}

// When most rows of a listing are new here (a catch-up after a long time away), their id
// range comes whole, in one request per listing, rather than id by id.
TEST_F(PullMarginTest, ACatchUpFetchesTheIdRangeWhole) {
    importAndPullOnce();
    serverNow = kSeededAt + 600;
    std::vector<Json> more;
    for (int i = 0; i < 1500; ++i) more.push_back(Json{{"id", orderedId(2, i)}, {"name", "New " + std::to_string(i)}});
    seed("clients", more);
    Lines lines;
    const int before = server->requestCount();
    await(syncB->pullTable("clients", userId));
    EXPECT_EQ(count(*dbB, "clients"), 2700);
    // Listings of 1,000: the first holds only rows held here, the second 200 of them and 800 new
    // ones, the third 700 new ones.
    EXPECT_EQ(server->requestCount() - before, 5) << "three listings, two ranges";
    EXPECT_EQ(rowsNamed("held here"), 1000) << "the first listing's rows are not fetched again";
    EXPECT_EQ(rowsNamed("New 1499"), 1);
    EXPECT_EQ(lines.count("[InitialSync] clients: upserted 1700 rows"), 1);
    EXPECT_EQ(watermark(*dbB, "clients"), toUtcIso(at(kSeededAt + 540)));
}

}  // namespace
}  // namespace qw::pulltest
