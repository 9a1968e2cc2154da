// REST writes against the stand-in: stamping, record numbers, upsert merge,
// stale refusal, unique clashes and owner scoping between two users.
#include "backend_fixture.h"

#include "devbackend/dev_rest.h"

#include <QDateTime>
#include <QTimeZone>

namespace qw::testing {
namespace {

// Writes are sent as two signed-up users, and the tests check both what the server stores and what
// it refuses. SetUp gives each user a separate client and session, so a test picks the acting user
// by picking client or clientB. Refused writes are mostly caught through expectRestError, which
// hands the exception back for checks on code and message. The tests count on empty tables at the
// start, since record numbers are expected to begin at 1. The last test instead checks when a
// request's body leaves the client.
class RestWriteTest : public BackendFixture {
protected:
    void SetUp() override {
        BackendFixture::SetUp();
        userA = signUp(*client, "a@example.com");
        clientB = makeClient();
        userB = signUp(*clientB, "b@example.com");
    }

    // Runs f and returns the RestError it throws; any other exception passes through to the test.
    // If nothing is thrown, the failure is recorded and a blank error with status 0 comes back, so
    // the caller's own checks still run and fail too. The text in what names the step in that
    // message.
    template <typename F> RestError expectRestError(F&& f, const char* what) {
        try {
            f();
        } catch (const RestError& e) {
            return e;
        }
        ADD_FAILURE() << what << " did not fail";
        return RestError("", "", "", "", 0);
    }

    // Ids returned by signUp, compared with the user_id column or sent in writes that name an
    // owner.
    QString userA, userB;
    std::unique_ptr<BackendClient> clientB;
};

TEST_F(RestWriteTest, InsertStampsTimesOwnerAndRecordNumbersPerUser) {
    const Json a1 =
        run(client->from("jobs")
                .insert(Json{{"id", "j1"}, {"title", "x"}, {"record_no", 99}, {"updated_at", "2000-01-01T00:00:00Z"}})
                .select()
                .execute());
    ASSERT_EQ(a1.size(), 1u);
    EXPECT_EQ(a1[0]["user_id"], userA.toStdString());
    EXPECT_EQ(a1[0]["record_no"], 1) << "the server numbers records, not the client";
    EXPECT_NE(a1[0]["updated_at"], "2000-01-01T00:00:00Z");
    // The parser returns an optional, so this checks only that the stamp is a readable instant,
    // not which one.
    EXPECT_TRUE(dev::parseInstantMicros(QString::fromStdString(a1[0]["updated_at"].get<std::string>())));

    const Json a23 = run(client->from("jobs")
                             .insert(Json::array({Json{{"id", "j2"}}, Json{{"id", "j3"}}}))
                             .select("id,record_no")
                             .execute());
    // Numbers within a batch follow the order of the array and continue from j1, which took 1.
    EXPECT_EQ(a23.dump(), R"([{"id":"j2","record_no":2},{"id":"j3","record_no":3}])");
    const Json b1 = run(clientB->from("jobs").insert(Json{{"id", "jb"}}).select("record_no").execute());
    EXPECT_EQ(b1[0]["record_no"], 1) << "numbers run per user";

    // Minimal return gives no rows back.
    EXPECT_TRUE(run(client->from("jobs").insert(Json{{"id", "j4"}}).execute()).is_null());
}

TEST_F(RestWriteTest, UpsertMergesDuplicatesAndKeepsUntouchedColumns) {
    run(client->from("clients").insert(Json{{"id", "c1"}, {"name", "Old"}, {"phone", "123"}}).execute());
    // The payload for c1 has no phone, and a merge must leave a column it does not mention alone
    // rather than clear it. c2 is new, so the same call updates one row and inserts another,
    // answering in the order sent.
    const Json merged =
        run(client->from("clients")
                .upsert(Json::array({Json{{"id", "c1"}, {"name", "New"}}, Json{{"id", "c2"}, {"name", "Second"}}}))
                .select()
                .execute());
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0]["name"], "New");
    EXPECT_EQ(merged[0]["phone"], "123");
    EXPECT_EQ(merged[0]["record_no"], 1) << "an update keeps the server's number";
    EXPECT_EQ(merged[1]["record_no"], 2);

    // With true as the third argument an existing row is skipped instead of merged. It is not
    // reported either, so the answer is an empty array and the name stays "New".
    const Json ignored =
        run(client->from("clients").upsert(Json{{"id", "c1"}, {"name", "Ignored"}}, {}, true).select().execute());
    EXPECT_TRUE(ignored.empty());
    EXPECT_EQ(run(client->from("clients").select("name").eq("id", "c1").single().execute())["name"], "New");

    // A plain insert of an existing id is a clash on the primary key.
    const RestError e = expectRestError(
        [&] {
            run(client->from("clients").insert(Json{{"id", "c1"}}).execute());
        },
        "duplicate insert");
    EXPECT_EQ(e.code(), "23505");
    EXPECT_TRUE(e.message().contains("clients_pkey"));
}

TEST_F(RestWriteTest, StaleUpdateIsRefusedAndExpectedColumnNeverStored) {
    const Json row = run(client->from("jobs").insert(Json{{"id", "j1"}, {"title", "a"}}).select().execute())[0];
    // This stamp is used twice: it matches the row on the first update, which in turn gives the
    // row a new updated_at, so the second use no longer matches.
    const std::string stamp = row["updated_at"].get<std::string>();

    const Json ok = run(client->from("jobs")
                            .update(Json{{"title", "b"}, {"expected_updated_at", stamp}})
                            .eq("id", "j1")
                            .select()
                            .execute());
    ASSERT_EQ(ok.size(), 1u);
    EXPECT_EQ(ok[0]["title"], "b");
    // expected_updated_at travels in the body like a column but is only a condition, so it must
    // not show up in the row.
    EXPECT_FALSE(ok[0].contains("expected_updated_at"));

    // The same expectation is now stale: the row moved on.
    const RestError e = expectRestError(
        [&] {
            run(client->from("jobs")
                    .update(Json{{"title", "c"}, {"expected_updated_at", stamp}})
                    .eq("id", "j1")
                    .execute());
        },
        "stale update");
    EXPECT_EQ(e.code(), "P0001");
    EXPECT_TRUE(e.message().contains("STALE_UPDATE"));
    // Reads the row back to show that the refused update changed nothing.
    EXPECT_EQ(run(client->from("jobs").select("title").eq("id", "j1").single().execute())["title"], "b");

    // The same instant written in another form is not stale.
    const std::string current = ok[0]["updated_at"].get<std::string>();
    // Rebuilds the instant at +01:00 without losing microseconds: QDateTime holds only
    // milliseconds, so the last three digits are appended by hand. 10:00:00.123045 UTC becomes
    // "11:00:00.123", then "045+01:00". Without the zero padding, 45 would give .12345, a
    // different instant, and the update would be refused.
    const qint64 micros = *dev::parseInstantMicros(QString::fromStdString(current));
    const QString other =
        QDateTime::fromMSecsSinceEpoch(micros / 1000, QTimeZone(3600)).toString("yyyy-MM-dd'T'hh:mm:ss.zzz") +
        QString("%1+01:00").arg(micros % 1000, 3, 10, QChar('0'));
    const Json again = run(client->from("jobs")
                               .update(Json{{"title", "d"}, {"expected_updated_at", other.toStdString()}})
                               .eq("id", "j1")
                               .select()
                               .execute());
    // One row back means that the expectation was compared as an instant; a comparison of the two
    // texts would have found them different.
    EXPECT_EQ(again.size(), 1u) << other.toStdString();

    // An update that matches nothing answers no rows.
    EXPECT_TRUE(run(client->from("jobs").update(Json{{"title", "x"}}).eq("id", "gone").select().execute()).empty());
}

TEST_F(RestWriteTest, UniqueConstraintIsNamedInTheClash) {
    run(client->from("invoices").insert(Json{{"id", "i1"}, {"invoice_no", "2024-001"}}).execute());
    // Another user may use the same number.
    run(clientB->from("invoices").insert(Json{{"id", "i9"}, {"invoice_no", "2024-001"}}).execute());
    struct Case {
        const char* name;
        std::function<void()> write;
    };
    // Each write must hit the constraint by a different route. The update case first stores i3
    // under a free number, and only its second call clashes with i1. In the batch case X is not in
    // the table yet, so i4 and i5 clash with each other.
    const std::vector<Case> cases = {
        {"insert",
         [&] {
             run(client->from("invoices").insert(Json{{"id", "i2"}, {"invoice_no", "2024-001"}}).execute());
         }},
        {"update",
         [&] {
             run(client->from("invoices").insert(Json{{"id", "i3"}, {"invoice_no", "2024-002"}}).execute());
             run(client->from("invoices").update(Json{{"invoice_no", "2024-001"}}).eq("id", "i3").execute());
         }},
        {"within one batch",
         [&] {
             run(client->from("invoices")
                     .insert(Json::array(
                         {Json{{"id", "i4"}, {"invoice_no", "X"}}, Json{{"id", "i5"}, {"invoice_no", "X"}}}))
                     .execute());
         }},
    };
    for (const auto& c : cases) {
        const RestError e = expectRestError(c.write, c.name);
        EXPECT_EQ(e.code(), "23505") << c.name;
        EXPECT_EQ(e.httpStatus(), 409) << c.name;
        // The constraint name covers user_id and invoice_no together, which is why the second
        // user's identical number was accepted above.
        EXPECT_TRUE(e.message().contains("invoices_user_id_invoice_no_key")) << c.name;
    }
    // A refused batch writes nothing.
    EXPECT_TRUE(run(client->from("invoices").select("id").in("id", {"i4", "i5"}).execute()).empty());
}

TEST_F(RestWriteTest, UsersNeverSeeOrChangeEachOthersRows) {
    run(client->from("clients").insert(Json{{"id", "secret"}, {"name", "A's client"}}).execute());

    // Rows of another user are hidden rather than refused: reads, updates and deletes simply match
    // nothing, even when the filter names the owner or the id outright.
    EXPECT_TRUE(run(clientB->from("clients").select().execute()).empty());
    EXPECT_TRUE(run(clientB->from("clients").select().eq("user_id", userA.toStdString()).execute()).empty());
    // select() matters here and in the delete below. A write without it can answer null, which
    // also counts as empty, so the check could pass even if a row had been changed.
    EXPECT_TRUE(
        run(clientB->from("clients").update(Json{{"name", "hijacked"}}).eq("id", "secret").select().execute()).empty());
    EXPECT_TRUE(run(clientB->from("clients").remove().eq("id", "secret").select().execute()).empty());

    struct Case {
        const char* name;
        std::function<void()> write;
    };
    // Unlike the calls above, these would leave a row under the wrong owner or overwrite one, so
    // they must raise an error. The upsert meets an id that its caller cannot see and must not
    // merge into it. In the last case the insert of "bee" is allowed, and only the change of
    // user_id is refused.
    const std::vector<Case> refused = {
        {"insert naming another user",
         [&] {
             run(clientB->from("clients").insert(Json{{"id", "x"}, {"user_id", userA.toStdString()}}).execute());
         }},
        {"upsert over another user's row",
         [&] {
             run(clientB->from("clients").upsert(Json{{"id", "secret"}, {"name", "mine now"}}).execute());
         }},
        {"update moving a row to another user",
         [&] {
             run(clientB->from("clients").insert(Json{{"id", "bee"}}).execute());
             run(clientB->from("clients").update(Json{{"user_id", userA.toStdString()}}).eq("id", "bee").execute());
         }},
    };
    for (const auto& c : refused) {
        const RestError e = expectRestError(c.write, c.name);
        EXPECT_EQ(e.code(), "42501") << c.name;
    }
    // Read as the owner, after all the attempts, to prove that the name survived.
    const Json still = run(client->from("clients").select("name").eq("id", "secret").single().execute());
    EXPECT_EQ(still["name"], "A's client");

    // Without a session the owned tables show nothing and take nothing.
    auto anon = makeClient();
    // This client never signed up, so it has an access key but no user whose rows could match.
    EXPECT_TRUE(run(anon->from("clients").select().execute()).empty());
    const RestError e = expectRestError(
        [&] {
            run(anon->from("clients").insert(Json{{"id", "anon"}}).execute());
        },
        "anonymous insert");
    EXPECT_EQ(e.code(), "42501");
}

TEST_F(RestWriteTest, DeleteReturnsRowsAndAccessKeyIsRequired) {
    run(client->from("todos").insert(Json::array({Json{{"id", "t1"}}, Json{{"id", "t2"}}})).execute());
    // The columns chosen before remove() decide what the deleted rows look like in the answer,
    // here the id alone.
    const Json gone = run(client->from("todos").select("id").remove().eq("id", "t1").execute());
    EXPECT_EQ(gone.dump(), R"([{"id":"t1"}])");
    EXPECT_EQ(run(client->from("todos").select("id").execute()).size(), 1u);

    // Same server, different key, and a session store of its own, so the other clients are not
    // affected.
    BackendClient noKey(BackendConfig{server->url(), "not-the-key"}, std::make_shared<MemorySessionStore>());
    try {
        run(noKey.from("todos").select().execute());
        ADD_FAILURE() << "a wrong access key was accepted";
    } catch (const RestError& e) {
        EXPECT_EQ(e.httpStatus(), 401);
    }
}

TEST_F(RestWriteTest, RemoteProceduresOfSignInAndSessionChecks) {
    EXPECT_EQ(run(client->rpc("get_email_verified", Json{{"p_user_id", userA.toStdString()}})), true);
    EXPECT_EQ(run(client->rpc("get_email_verified_by_email", Json{{"p_email", "A@Example.com"}})), true);
    EXPECT_EQ(run(client->rpc("get_email_verified_by_email", Json{{"p_email", "nobody@example.com"}})), false);
    EXPECT_EQ(run(client->rpc("is_phone_available", Json{{"p_phone", "+4915100000"}})), true);
    run(client->rpc("upsert_device",
                    Json{{"p_device_id", "dev-1"}, {"p_device_name", "Box"}, {"p_platform", "Linux"}}));
    // The same device id again must update the existing entry: one row remains, carrying the
    // second name.
    run(client->rpc("upsert_device",
                    Json{{"p_device_id", "dev-1"}, {"p_device_name", "Box 2"}, {"p_platform", "Linux"}}));
    const Json devices = run(client->from("devices").select("device_id,device_name").execute());
    EXPECT_EQ(devices.dump(), R"([{"device_id":"dev-1","device_name":"Box 2"}])");
    EXPECT_TRUE(run(clientB->from("devices").select().execute()).empty());
    try {
        run(client->rpc("no_such_procedure"));
        ADD_FAILURE() << "an unknown procedure answered";
    } catch (const RestError& e) {
        EXPECT_EQ(e.code(), "PGRST202");
    }
}

// The sync drain does its bookkeeping once the next request's body is with the network
// thread: that hand-over must come while the answer is still outstanding, and a request
// sent this way still carries its whole body.
TEST_F(RestWriteTest, ARequestsBodyIsHandedOverBeforeItsAnswerComes) {
    // Holds back the answer to the insert for 800 ms, which opens a gap in which the hand-over can
    // be seen before the answer. It has to be injected before the request goes out.
    dev::Fault slow;
    slow.method = "POST";
    slow.pathContains = "/rest/v1/clients";
    slow.delayMs = 800;
    server->injectFault(slow);
    const std::string notes(100000, 'n');  // more than the network thread takes at once
    // The client keeps only the latest hand-over, so the earlier one is remembered to prove that
    // the insert produced its own.
    const std::shared_ptr<BodyHandOver> before = client->lastBodyHandOver();
    // The task is kept instead of passed to run(), so the test can look at the request while it is
    // still in progress.
    QCoro::Task<Json> inserting =
        client->from("clients").insert(Json{{"id", "handed"}, {"name", "Body"}, {"notes", notes}}).select().execute();
    const std::shared_ptr<BodyHandOver> sent = client->lastBodyHandOver();
    ASSERT_TRUE(sent);
    ASSERT_NE(sent, before);
    // Waits up to 5 seconds for the hand-over alone. If it were tied to the answer, the task would
    // probably be finished by then, which the next check rules out.
    EXPECT_TRUE(waitUntil([&] { return sent->done(); }, 5000));
    EXPECT_FALSE(inserting.isReady()) << "the hand-over waited for the answer";
    // Now waits for the delayed answer; the task is moved in because run() takes it over.
    const Json rows = run(std::move(inserting));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["name"], "Body");
    // The stored length must equal the 100000 characters sent, so a body cut short on the way
    // would show.
    EXPECT_EQ(rows[0]["notes"].get<std::string>().size(), notes.size());
}

}  // namespace
}  // namespace qw::testing
