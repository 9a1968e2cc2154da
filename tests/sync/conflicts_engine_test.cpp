// The engine's apply step keeps a refused edit as a conflict and narrows it
// after a later accepted update, over the stand-in backend.
#include "sync/conflicts/conflict_engine_hooks.h"

#include "sync_fixture.h"

#include <QSettings>

namespace qw {
namespace {

using namespace synctest;

class ConflictEngineTest : public SyncFixture {
public:
    void SetUp() override {
        SyncFixture::SetUp();
        auto settings = std::make_shared<QSettings>(dir.path() + "/prefs.ini", QSettings::IniFormat);
        store = std::make_unique<SyncConflictStore>(
            std::make_shared<SettingsConflictPreferences>([settings] { return settings.get(); }));
        installConflictHooks(engine(), *store);

        serverInsert("clients", Json{{"id", "c1"}, {"user_id", userId.toStdString()}, {"name", "v0"}, {"notes", "n0"}});
        stamp0 = (*serverRow("clients", "c1"))["updated_at"];
        exec("INSERT INTO clients (id, user_id, name, is_synced) VALUES ('c1', ?, 'mine', 0)", {userId});
        dev::Condition id;
        id.column = "id";
        id.op = "eq";
        id.value = "c1";
        // Another device renames the client first.
        server->store().update("clients", caller(), {id}, Json{{"name", "theirs"}});
    }
    std::unique_ptr<SyncConflictStore> store;
    Json stamp0;
};

TEST_F(ConflictEngineTest, StaleEditIsKeptThenSettledByALaterUpdate) {
    enqueue("UPDATE", Json{{"name", "mine"}, {"expected_updated_at", stamp0}, {"__taban", {{"name", "v0"}}}}, "c1",
            "clients");
    drain();
    EXPECT_TRUE(queue().empty());
    ASSERT_EQ(store->conflicts().size(), 1u);
    const SyncConflict kept = store->conflicts()[0];
    EXPECT_EQ(kept.key(), "clients/c1");
    EXPECT_EQ(kept.local["name"], "mine");
    EXPECT_FALSE(kept.local.contains("__taban"));
    EXPECT_FALSE(kept.local.contains("expected_updated_at"));
    EXPECT_EQ(kept.remote["name"], "theirs");
    EXPECT_EQ(kept.base, (Json{{"name", "v0"}}));
    const auto diffs = buildConflictDiffs(kept.table, kept.local, kept.remote, kept.base);
    ASSERT_EQ(diffs.size(), 1u);
    EXPECT_FALSE(diffs[0].autoKept);

    // The user's later edit of the name reaches the backend: nothing is left to ask.
    const Json stamp1 = (*serverRow("clients", "c1"))["updated_at"];
    enqueue("UPDATE", Json{{"name", "final"}, {"expected_updated_at", stamp1}, {"__taban", {{"name", "theirs"}}}}, "c1",
            "clients");
    drain();
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ((*serverRow("clients", "c1"))["name"], "final");
    EXPECT_TRUE(store->conflicts().empty());
}

TEST_F(ConflictEngineTest, StaleEditThatMatchesTheServerKeepsNothing) {
    // Only the notes were edited here, and the server already holds the same notes.
    server->store().update("clients", caller(), {[] {
                               dev::Condition c;
                               c.column = "id";
                               c.op = "eq";
                               c.value = "c1";
                               return c;
                           }()},
                           Json{{"notes", "same"}});
    enqueue("UPDATE", Json{{"notes", " same "}, {"expected_updated_at", stamp0}, {"__taban", {{"notes", "n0"}}}}, "c1",
            "clients");
    drain();
    EXPECT_EQ(engine().staleOverwrites().size(), 1u);  // the refusal reached the conflict store
    EXPECT_TRUE(queue().empty());                      // and was not parked as stuck
    EXPECT_TRUE(store->conflicts().empty());
}

}  // namespace
}  // namespace qw
