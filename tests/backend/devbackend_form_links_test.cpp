// The stand-in's customer form links over real HTTP with two users: 50 new links a UTC day
// per user, the quota row users may only read, the claim that answers true once, and the
// submission the web form writes.
#include "backend_fixture.h"

#include "devbackend/dev_form_links.h"
#include "devbackend/dev_rest.h"

namespace qw::testing {
namespace {

// Drives the link quota and the claiming of submissions through two signed-in users while the test
// controls the server's clock. The helpers build links that expire relative to that clock, insert
// them as one batch, or capture the error of an insert that must fail. The quota adds up within a
// test, so each expected count depends on the inserts before it.
class DevFormLinksTest : public BackendFixture {
protected:
    void SetUp() override {
        BackendFixture::SetUp();
        server->setAccessTokenLifetime(3 * 86400);  // sessions outlive the day the clock moves on
        userA = signUp(*client, "a@example.com");
        clientB = makeClient();
        userB = signUp(*clientB, "b@example.com");
    }

    // Expiry counts from the server's clock, so links stay valid after the test moves it. The
    // default is 7200 s, or 7,200,000,000 microseconds, which needs the 64-bit type; a negative
    // value gives a link that has already expired.
    Json link(const QString& code, qint64 expiresInSecs = 7200) {
        return Json{
            {"code", code.toStdString()},
            {"expires_at", dev::formatInstantMicros(server->nowMicros() + expiresInSecs * 1000000).toStdString()},
            {"scope", "vehicle"}};
    }
    // Sends all rows in one request, with codes numbered from 0: prefix "code-" and n = 1 create
    // "code-0".
    void insertLinks(BackendClient& c, const QString& prefix, int n) {
        Json rows = Json::array();
        for (int i = 0; i < n; ++i) rows.push_back(link(prefix + QString::number(i)));
        run(c.from("form_links").insert(rows).execute());
    }
    // If the insert succeeds, the failure is recorded and a blank error with status 0 is returned,
    // so the caller's comparisons fail too.
    RestError refusal(BackendClient& c, const QString& code) {
        try {
            run(c.from("form_links").insert(link(code)).execute());
        } catch (const RestError& e) {
            return e;
        }
        ADD_FAILURE() << code.toStdString() << " was taken";
        return RestError("", "", "", "", 0);
    }
    Json quotaOf(BackendClient& c) { return run(c.from("form_link_quota").select().execute()); }

    QString userA, userB;
    std::unique_ptr<BackendClient> clientB;
};

TEST_F(DevFormLinksTest, FiftyNewLinksADayPerUser) {
    insertLinks(*client, "a", 49);
    insertLinks(*client, "last", 1);
    const RestError refused = refusal(*client, "a51");
    EXPECT_EQ(refused.message(), "form_link_daily_limit");
    EXPECT_EQ(refused.httpStatus(), 400);
    EXPECT_EQ(run(client->from("form_links").select("id").execute()).size(), 50u) << "the refused link is not stored";

    // A batch that would cross the limit is refused whole.
    insertLinks(*clientB, "b", 48);
    // 48 + 3 = 51 crosses the limit of 50. The two links inserted next fit exactly (48 + 2 = 50),
    // which shows that none of the refused three was counted.
    Json three = Json::array({link("b-x"), link("b-y"), link("b-z")});
    EXPECT_THROW(run(clientB->from("form_links").insert(three).execute()), RestError);
    insertLinks(*clientB, "b-ok", 2);

    // Each user reads only their own count, and cannot change it.
    const Json mine = quotaOf(*client);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0]["user_id"], userA.toStdString());
    EXPECT_EQ(mine[0]["created_count"], 50);
    EXPECT_EQ(mine[0]["day"], dev::formatInstantMicros(server->nowMicros()).left(10).toStdString());
    EXPECT_EQ(quotaOf(*clientB)[0]["created_count"], 50);
    EXPECT_THROW(run(client->from("form_link_quota")
                         .update(Json{{"created_count", 0}})
                         .eq("user_id", userA.toStdString())
                         .execute()),
                 RestError);

    // The next UTC day starts again.
    serverSkewSecs = 86400;
    // The count restarts at 1 instead of reaching 51, although yesterday's links are still stored.
    insertLinks(*client, "tomorrow", 1);
    EXPECT_EQ(quotaOf(*client)[0]["created_count"], 1);
}

TEST_F(DevFormLinksTest, ASubmissionIsClaimedOnceAndOnlyByItsOwner) {
    insertLinks(*client, "code-", 1);
    // The returned id is what the claim calls below pass as p_id.
    const QString submission =
        dev::submitFormAsCustomer(*server, "code-0", Json{{"name", "Nora"}}, Json::array({Json{{"make", "VW"}}}));
    const Json rows = run(client->from("form_submissions").select().execute());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["user_id"], userA.toStdString()) << "the link's owner";
    EXPECT_EQ(rows[0]["client_data"]["name"], "Nora");
    EXPECT_EQ(rows[0]["vehicles"][0]["make"], "VW");
    EXPECT_EQ(run(client->from("form_links").select("is_used").execute())[0]["is_used"], true);
    EXPECT_TRUE(run(clientB->from("form_submissions").select().execute()).empty());

    const Json params{{"p_id", submission.toStdString()}};
    // The other user tries first, while the submission is still unclaimed, so false can only be
    // due to ownership. The owner's true afterwards shows that the failed try did not use up the
    // claim.
    EXPECT_EQ(run(clientB->rpc("claim_form_submission", params)), Json(false)) << "another user cannot claim it";
    EXPECT_EQ(run(client->rpc("claim_form_submission", params)), Json(true));
    EXPECT_EQ(run(client->rpc("claim_form_submission", params)), Json(false));
    EXPECT_EQ(run(client->rpc("claim_form_submission", Json{{"p_id", "unknown"}})), Json(false));

    run(client->signOut());
    // Without a session the call throws; false is kept for signed-in callers who have nothing to
    // claim.
    EXPECT_THROW(run(client->rpc("claim_form_submission", params)), RestError) << "a bearer is needed";

    // The web form refuses an expired or unknown code.
    run(clientB->from("form_links").insert(link("old", -60)).execute());
    EXPECT_THROW(dev::submitFormAsCustomer(*server, "old", Json::object()), std::runtime_error);
    EXPECT_THROW(dev::submitFormAsCustomer(*server, "nope", Json::object()), std::runtime_error);
}

}  // namespace
}  // namespace qw::testing
