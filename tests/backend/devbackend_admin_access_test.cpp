// Who may read and change feedback, profiles, key suggestions and error reports on the
// stand-in: owners their own rows, administrators every row, and realtime delivery by
// the same rules.
#include "backend/backend_errors.h"
#include "backend_fixture.h"
#include "raw_realtime_socket.h"

namespace qw::testing {
namespace {

const dev::Caller kService{QStringLiteral("service_role"), QString()};

dev::Condition equals(const QString& column, const QString& value) {
    dev::Condition c;
    c.column = column;
    c.op = QStringLiteral("eq");
    c.value = value;
    return c;
}

// The fixture's own client acts as the owner (userA), other as a second ordinary user and admin as
// the administrator. Each client keeps its own session for the whole test, so picking a client
// picks the identity a request runs under.
class AdminAccessTest : public BackendFixture {
protected:
    void SetUp() override {
        BackendFixture::SetUp();
        userA = signUp(*client, "owner@example.com");
        other = makeClient();
        userB = signUp(*other, "other@example.com");
        admin = makeClient();
        adminId = signUp(*admin, "admin@example.com");
        // The flag can be set only once sign-up has returned the id. It takes effect for the
        // session that is already open; admin does not sign in again.
        server->setAdmin(adminId, true);

        run(client->from("feedback").insert(Json{{"id", "fb-a"}, {"message", "Printer jams"}}).execute());
        // This row belongs to the administrator, so the owners' test can show that feedback stays
        // hidden in this direction too.
        run(admin->from("feedback").insert(Json{{"id", "fb-admin"}, {"message", "Note to self"}}).execute());
        // Every account has its profile from sign-up on.
        run(client->from("profiles").update(Json{{"full_name", "Ann Owner"}}).eq("id", userA.toStdString()).execute());
        // The status is sent as approved so that a later test can show it being stored as pending.
        run(client->from("vehicle_key_suggestions")
                .insert(Json{{"id", "sg-a"}, {"field_path", "key.chip"}, {"status", "approved"}})
                .execute());
        // Report rows are put straight into the store because an insert through a client is
        // refused, even for the administrator.
        server->store().insert("app_error_groups", kService,
                               Json{{"fingerprint", "fp-1"}, {"status", "open"}, {"event_count", 3}});
        server->store().insert("app_error_events", kService,
                               Json{{"id", "ev-1"}, {"fingerprint", "fp-1"}, {"message", "boom"}});
    }

    // The row as stored, read past every rule; none when it is gone.
    std::optional<Json> stored(const QString& table, const QString& column, const QString& key) {
        // Only the first match is returned, so the column and key must identify a single row. An
        // empty result means the row is gone, not that somebody may not see it.
        const auto rows = server->store().select(table, kService, {equals(column, key)});
        if (rows.empty()) return std::nullopt;
        return rows.front();
    }

    QString userA, userB, adminId;
    std::unique_ptr<BackendClient> other, admin;
};

// One row of another user per table, and what an administrator may do with it.
struct OtherRow {
    const char* table;
    const char* column;
    const char* key;  // "$A" stands for the owner's user id
    // The column an update tries to set to "changed". The seeded row must not hold that value
    // already, or the check after the update would prove nothing.
    const char* patchColumn;
    bool adminChanges;     // administrators may change and remove it, not only read it
    // It is 1 for profiles, since every account has one, and 0 elsewhere, because the second user
    // inserts nothing in SetUp. A new seed row for that user has to be counted here.
    size_t othersOwn = 0;  // rows the other user holds there themselves (their own profile)
};

// Order matters for the last two entries: the round for app_error_groups ends with fp-1 removed,
// and the next round still expects ev-1, which carries the same fingerprint. The event therefore
// has to outlive its group.
const OtherRow kOtherRows[] = {
    {"feedback", "id", "fb-a", "reply", true},
    {"profiles", "id", "$A", "full_name", false, 1},
    {"vehicle_key_suggestions", "id", "sg-a", "status", true},
    {"app_error_groups", "fingerprint", "fp-1", "status", true},
    {"app_error_events", "id", "ev-1", "message", true},
};

TEST_F(AdminAccessTest, OthersRowsAreHiddenFromUsersAndOpenToAdministrators) {
    for (const OtherRow& r : kOtherRows) {
        SCOPED_TRACE(r.table);
        // User ids exist only after sign-up, so the static table holds a placeholder. For profiles
        // the key becomes userA; for feedback it stays "fb-a".
        const QString key = QString::fromLatin1(r.key) == "$A" ? userA : QString::fromLatin1(r.key);
        // A missing row becomes a null Json, which fails the assertion below. Without that, the
        // checks for hidden rows would pass on a table that was never seeded.
        const Json before = stored(r.table, r.column, key).value_or(Json());
        ASSERT_TRUE(before.is_object());

        // The other user: nothing to read, and a change or removal reaches nothing.
        EXPECT_TRUE(run(other->from(r.table).select().eq(r.column, key.toStdString()).execute()).empty());
        // The read without a filter catches rows that leak into a plain listing: one row is
        // expected for profiles, none for feedback.
        EXPECT_EQ(run(other->from(r.table).select().execute()).size(), r.othersOwn);
        // Tables may turn a write down in two ways: by matching no rows, or with 42501,
        // PostgreSQL's code for insufficient privilege. Any other code fails. The administrator's
        // accepted writes also come back empty here, so this helper never tells whether something
        // changed; the stored row read afterwards does.
        auto refusedOrEmpty = [&](QueryBuilder q) {
            try {
                EXPECT_TRUE(run(q.execute()).empty());
            } catch (const RestError& e) {
                EXPECT_EQ(e.code(), "42501");
            }
        };
        refusedOrEmpty(other->from(r.table).update(Json{{r.patchColumn, "changed"}}).eq(r.column, key.toStdString()));
        refusedOrEmpty(other->from(r.table).remove().eq(r.column, key.toStdString()));
        // Comparing the whole row covers both attempts at once: a removed row or any altered
        // column makes it differ.
        EXPECT_EQ(stored(r.table, r.column, key).value_or(Json()), before);

        // The administrator reads it, and changes and removes it where the table allows.
        const Json seen = run(admin->from(r.table).select().eq(r.column, key.toStdString()).execute());
        ASSERT_EQ(seen.size(), 1u);
        refusedOrEmpty(admin->from(r.table).update(Json{{r.patchColumn, "changed"}}).eq(r.column, key.toStdString()));
        const auto changed = stored(r.table, r.column, key);
        ASSERT_TRUE(changed);
        // Both sides must agree. For feedback the reply has become "changed" and adminChanges is
        // true; for profiles full_name is still "Ann Owner" and adminChanges is false.
        EXPECT_EQ((*changed)[r.patchColumn] == "changed", r.adminChanges);
        refusedOrEmpty(admin->from(r.table).remove().eq(r.column, key.toStdString()));
        EXPECT_EQ(!stored(r.table, r.column, key), r.adminChanges);
    }
}

TEST_F(AdminAccessTest, OwnersKeepTheirOwnRulesAndReportsAreWrittenOnlyByTheProcedure) {
    // The owner reads and changes their own feedback, never the administrator's.
    const Json mine = run(client->from("feedback").select().execute());
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0]["id"], "fb-a");
    run(client->from("feedback").update(Json{{"message", "Printer jams daily"}}).eq("id", "fb-a").execute());
    EXPECT_EQ((*stored("feedback", "id", "fb-a"))["message"], "Printer jams daily");
    // A row the caller may not see gives an empty list, not an error, just as an id that does not
    // exist would.
    EXPECT_TRUE(run(client->from("feedback").select().eq("id", "fb-admin").execute()).empty());

    // A suggestion always starts waiting for review, whatever status its sender gave it.
    EXPECT_EQ((*stored("vehicle_key_suggestions", "id", "sg-a"))["status"], "pending");
    EXPECT_EQ((*stored("vehicle_key_suggestions", "id", "sg-a"))["user_id"], userA.toStdString());

    // Nobody adds report rows by hand, administrators included.
    for (BackendClient* c : {client.get(), admin.get()}) {
        // Two clients and two tables make four attempts. ADD_FAILURE does not leave the function,
        // so one accepted insert still lets the remaining combinations run.
        for (const char* table : {"app_error_groups", "app_error_events"}) {
            SCOPED_TRACE(table);
            try {
                run(c->from(table).insert(Json{{"fingerprint", "fp-forged"}, {"status", "open"}}).execute());
                ADD_FAILURE() << "insert accepted";
            } catch (const RestError& e) {
                EXPECT_EQ(e.code(), "42501");
            }
        }
    }
    EXPECT_FALSE(stored("app_error_groups", "fingerprint", "fp-forged"));

    // The administrator flag is the backend's, read again on every request.
    EXPECT_EQ(run(admin->from("profiles").select().execute()).size(), 3u) << "every account's";
    // There is no new sign-in between the two reads, so the drop from three profiles to one comes
    // from the flag alone.
    server->setAdmin(adminId, false);
    const Json own = run(admin->from("profiles").select().execute());
    ASSERT_EQ(own.size(), 1u) << "the flag is read on every request";
    EXPECT_EQ(own[0]["id"], adminId.toStdString());
    EXPECT_FALSE(run(admin->rpc("current_user_is_admin")).get<bool>());
}

TEST_F(AdminAccessTest, RealtimeDeliversAnotherUsersRowsOnlyToAdministrators) {
    // One socket per subscription keeps the counts apart: of() then returns only the messages for
    // one table and one identity.
    RawRealtimeSocket adminFeedback(server->url(), server->anonKey());
    RawRealtimeSocket adminSuggestions(server->url(), server->anonKey());
    RawRealtimeSocket adminGroups(server->url(), server->anonKey());
    RawRealtimeSocket spyFeedback(server->url(), server->anonKey());
    RawRealtimeSocket spySuggestions(server->url(), server->anonKey());
    RawRealtimeSocket spyGroups(server->url(), server->anonKey());
    RawRealtimeSocket ownFeedback(server->url(), server->anonKey());
    const QString adminToken = admin->currentSession()->accessToken;
    const QString spyToken = other->currentSession()->accessToken;
    ASSERT_EQ(adminFeedback.join("feedback_admin_" + adminId, adminToken, "", "feedback"), "ok");
    ASSERT_EQ(adminSuggestions.join("suggestions_admin", adminToken, "", "vehicle_key_suggestions"), "ok");
    ASSERT_EQ(adminGroups.join("groups_admin", adminToken, "", "app_error_groups"), "ok");
    // The spies' joins are accepted as well. What is tested is delivery, so a refused join here
    // would make the empty results at the end meaningless.
    ASSERT_EQ(spyFeedback.join("feedback_spy", spyToken, "", "feedback"), "ok");
    ASSERT_EQ(spySuggestions.join("suggestions_spy", spyToken, "", "vehicle_key_suggestions"), "ok");
    ASSERT_EQ(spyGroups.join("groups_spy", spyToken, "", "app_error_groups"), "ok");
    ASSERT_EQ(ownFeedback.join("feedback_reply_" + userA, client->currentSession()->accessToken, "user_id=eq." + userA,
                               "feedback"),
              "ok");

    // All joins are confirmed before the first write, so no change can slip past a listener. The
    // four writes give feedback two events (insert, then reply), suggestions one and groups one.
    run(client->from("feedback").insert(Json{{"id", "fb-new"}, {"message", "Second"}}).execute());
    run(client->from("vehicle_key_suggestions").insert(Json{{"id", "sg-new"}, {"field_path", "images"}}).execute());
    server->store().update("app_error_groups", kService, {equals("fingerprint", "fp-1")}, Json{{"event_count", 4}});
    run(admin->from("feedback").update(Json{{"reply", "Fixed"}}).eq("id", "fb-new").execute());

    // These are assertions because the lines below index into the lists, up to element 1 for the
    // owner's feedback.
    ASSERT_TRUE(waitUntil([&] { return adminFeedback.of("postgres_changes").size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return adminSuggestions.of("postgres_changes").size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return adminGroups.of("postgres_changes").size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return ownFeedback.of("postgres_changes").size() == 2; }));
    EXPECT_EQ(adminFeedback.of("postgres_changes")[0]["payload"]["data"]["type"], "INSERT");
    EXPECT_EQ(adminSuggestions.of("postgres_changes")[0]["payload"]["data"]["record"]["status"], "pending");
    EXPECT_EQ(ownFeedback.of("postgres_changes")[1]["payload"]["data"]["record"]["reply"], "Fixed")
        << "the owner hears of the answer";
    // The condition never holds, so this only lets time pass for a wrongly delivered message to
    // reach the spies before their lists are checked.
    waitUntil([] { return false; }, 150);
    EXPECT_TRUE(spyFeedback.of("postgres_changes").empty());
    EXPECT_TRUE(spySuggestions.of("postgres_changes").empty());
    EXPECT_TRUE(spyGroups.of("postgres_changes").empty()) << "error groups have no owner, and are still private";
}

TEST_F(AdminAccessTest, TheLabelsOperationNamesTheAskedRecords) {
    server->vehicleKeys().load(Json::parse(R"({"records": [
        {"id": "r1", "make": "Fiat", "model": "Punto", "year_from": 2015, "year_to": 2019, "key_name": "SIP22",
         "key": {"chip": "ID48"}},
        {"id": 42, "make": "Ford", "model": "Focus"},
        {"id": "r3", "make": "Opel"}]})"));
    // Three ids are asked for and two rows come back: "missing" is left out without an error, and
    // r3 stays out because nobody asked for it.
    const Json answer =
        run(client->invokeFunction("vehicle-keys", Json{{"op", "labels"}, {"ids", {"r1", "42", "missing"}}}));
    ASSERT_TRUE(answer["rows"].is_array());
    ASSERT_EQ(answer["rows"].size(), 2u);
    EXPECT_EQ(answer["rows"][0],
              Json::parse(R"({"id": "r1", "make": "Fiat", "model": "Punto", "year_from": 2015, "year_to": 2019,
                              "key_name": "SIP22"})"))
        << "only the label's columns";
    EXPECT_EQ(answer["rows"][1]["id"], 42) << "a numeric id is asked for by its text";
    // Calling the handler directly exposes its status. A bare string for ids is a bad request,
    // while an empty array is valid and gives no rows.
    EXPECT_EQ(server->vehicleKeys().answer(Json{{"op", "labels"}, {"ids", "r1"}}).status, 400);
    EXPECT_TRUE(server->vehicleKeys().answer(Json{{"op", "labels"}, {"ids", Json::array()}}).body["rows"].empty());
}

}  // namespace
}  // namespace qw::testing
