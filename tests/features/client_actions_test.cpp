// What the client delete shows for each refusal, and the newest-record
// readers the quick-add sheet is handed.
#include "features/clients/client_delete_action.h"
#include "features/lists/last_created_record.h"
#include "sync/sync_fixture.h"

namespace qw {
namespace {

using synctest::await;

// The same "3" goes in with each code, so the second member of the expectation shows which
// messages carry the count: the four client codes keep it, while an unknown code falls back to the
// general error without one.
TEST(ClientDeleteAction, MessageOfEachRefusal) {
    struct Case {
        const char* code;
        ClientDeleteMessage expected;
    };
    const Case cases[] = {
        {"client_has_active_jobs", {"clients.cannot_delete_has_jobs", "3"}},
        {"client_has_jobs", {"clients.cannot_delete_has_jobs", "3"}},
        {"client_has_unpaid_invoices", {"clients.cannot_delete_has_invoices", "3"}},
        {"client_has_invoices", {"clients.cannot_delete_has_invoices", "3"}},
        {"something_else", {"common.error", std::nullopt}},
    };
    for (const Case& c : cases) EXPECT_EQ(clientDeleteBlockedMessage(c.code, "3"), c.expected) << c.code;
}

class ClientActionsTest : public synctest::SyncFixture {
protected:
    // The backend is a parameter so that one test can read the same database as the signed-in user
    // and as nobody. Both members are raw pointers, so the backend and the database must outlive
    // the repo built from them.
    FeatureRepo::Deps deps(BackendClient* backend) {
        FeatureRepo::Deps d;
        d.client = backend;
        d.database = db.get();
        return d;
    }
};

TEST_F(ClientActionsTest, TheDeleteTellsWhetherTheClientWentAndSurvivesAClosedScreen) {
    // The two clients differ only in the job inserted next: it belongs to c2, so c2 must be
    // refused while c1 may go.
    exec("INSERT INTO clients (id, user_id, name) VALUES ('c1', ?, 'Ann'), ('c2', ?, 'Bob')", {userId, userId});
    exec(
        "INSERT INTO jobs (id, user_id, title, scheduled_date, client_id) VALUES ('j1', ?, 'Door', '2026-01-01', 'c2')",
        {userId});
    ClientRepo repo(deps(client.get()));
    repo.setSyncEngine(&engine());
    // The screen is gone before the answer: nothing is shown, the outcome still counts.
    EXPECT_FALSE(await(deleteClientWithMessages(QPointer<QWidget>(), repo, "c2")));
    EXPECT_TRUE(await(deleteClientWithMessages(QPointer<QWidget>(), repo, "c1")));
    // One text answers for both clients: "c1,c2" would mean that nothing was deleted, and NULL
    // that the refused client went too.
    EXPECT_EQ(query("SELECT group_concat(id) FROM clients WHERE deleted_at IS NULL").at(0, 0).toText(), "c2");
}

TEST_F(ClientActionsTest, LastCreatedRecordReadersReadTheSignedInUsersNewestRows) {
    // The other user's row has the latest date, so a reader that sorts by created_at without
    // filtering by user would give "theirs" instead of "new".
    exec("INSERT INTO clients (id, user_id, name, created_at) VALUES ('old', ?, 'A', '2026-01-01'), "
         "('new', ?, 'B', '2026-02-01'), ('theirs', 'someone-else', 'C', '2026-03-01')",
         {userId, userId});
    exec("INSERT INTO jobs (id, user_id, title, scheduled_date, created_at) VALUES ('j1', ?, 'Door', '2026-01-01', "
         "'2026-01-05')",
         {userId});
    const LastCreatedRecordReaders mine = lastCreatedRecordProvider(FeatureRepo(deps(client.get())));
    EXPECT_EQ(await(mine.client())->id, "new");
    EXPECT_EQ(await(mine.job())->id, "j1");
    EXPECT_FALSE(await(mine.vehicle()).has_value());
    EXPECT_FALSE(await(mine.property()).has_value());
    // Signed out: every reader gives none.
    const std::unique_ptr<BackendClient> signedOut = makeClient();
    // The rows are still in the database and only the backend differs, so an empty answer here
    // comes from the missing user and not from empty tables.
    const LastCreatedRecordReaders nobody = lastCreatedRecordProvider(FeatureRepo(deps(signedOut.get())));
    EXPECT_FALSE(await(nobody.client()).has_value());
    EXPECT_FALSE(await(nobody.job()).has_value());
}

}  // namespace
}  // namespace qw
