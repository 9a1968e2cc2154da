// Upload of queued reports over the in-process stand-in, with the reporter's
// timers driven by hand.
#include "backend/backend_fixture.h"
#include "backend/network_errors.h"
#include "platform/diagnostics/diagnostics_fixture.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

using namespace std::chrono_literals;

// Follows error reports from accept() into a queue held in memory and in queue.json, then through
// the report_app_errors call into event rows and fingerprint groups. Three kinds of time are
// involved: timers.advance() fires the reporter's timers, advanceClock() moves the time it reads,
// and the network exchange itself runs in real time. Most tests sign in, build a reporter, queue
// reports and then either advance the timers or call upload() directly. The results are read back
// with the service role, past the limits that apply to the signed-in user.
class ErrorUploadTest : public testing::BackendFixture, public testing::ReporterFixture {
protected:
    void SetUp() override {
        BackendFixture::SetUp();
        // Taken after the base SetUp, because it is a plain pointer to the client that
        // BackendFixture owns.
        client_ = client.get();
    }
    // The timeout counts in real time, so advancing the timers does not shorten it. install() runs
    // before the reporter is returned, so crash files that should count as found at start must
    // already be on disk when this is called.
    std::unique_ptr<ErrorReporter> makeReporter(std::chrono::milliseconds uploadTimeout = 10s) {
        ErrorReporter::Deps d = deps();
        d.uploadTimeout = uploadTimeout;
        auto r = std::make_unique<ErrorReporter>(d);
        r->install();
        return r;
    }
    void signIn() { userId = signUp(*client, "shop@example.test"); }
    // Fires the timers due within `by`, then lets the upload they start finish.
    void advanceAndSettle(ErrorReporter& r, std::chrono::milliseconds by) {
        // Firing a timer merely starts the upload; the answer arrives through the event loop,
        // which waitUntil keeps running.
        timers.advance(by);
        // A failed ASSERT leaves this helper but not the calling test, which goes on with its own
        // checks.
        ASSERT_TRUE(test::waitUntil([&] { return !r.isUploading(); }));
    }
    // Reads as service_role because a signed-in user gets an empty list from these tables, as the
    // last test shows.
    std::vector<Json> rows(const QString& table) {
        return server->store().select(table, dev::Caller{QStringLiteral("service_role"), {}});
    }
    // Returns nothing when no group has the fingerprint, so callers check the result before
    // dereferencing it.
    std::optional<Json> group(const QString& fingerprint) {
        for (const Json& g : rows("app_error_groups"))
            if (g["fingerprint"] == fingerprint.toStdString()) return g;
        return std::nullopt;
    }
    // Counts what is on disk, which shows that a change to the queue was also saved and not just
    // made in memory.
    int queueFileSize() { return int(testing::readJsonFile(diagnosticsDir() + "/queue.json")["kuyruk"].size()); }

    QString userId;
};

TEST_F(ErrorUploadTest, FortyFiveReportsLeaveInBatchesOfTwentyTwentyAndFiveFiveSecondsApart) {
    signIn();
    auto r = makeReporter();
    r->recordScreen("/jobs/123");
    test::await(r->hookUploadToSignIn());
    EXPECT_EQ(timers.pendingDelays(), (std::vector<std::chrono::milliseconds>{30s, 10s}));  // rescan, first upload
    // A different message for each report gives 45 fingerprints, so no two of them fold into one
    // group.
    for (int i = 0; i < 45; ++i) r->accept(r->buildReport("StateError", word(i), "platform", {}));

    advanceAndSettle(*r, 10s);
    EXPECT_EQ(r->queue().size(), 25);
    EXPECT_EQ(rows("app_error_events").size(), 20u);
    // A batch that leaves reports behind arms the next one: 45 - 20 = 25 remain, then 25 - 20 = 5,
    // then none.
    EXPECT_EQ(timers.activeCount(5s), 1);
    advanceAndSettle(*r, 5s);
    EXPECT_EQ(r->queue().size(), 5);
    advanceAndSettle(*r, 5s);
    EXPECT_TRUE(r->queue().isEmpty());
    EXPECT_EQ(queueFileSize(), 0);
    // The ids of sent events are remembered after their reports have left the queue.
    EXPECT_EQ(r->sentEventIds().size(), 45);

    const std::vector<Json> events = rows("app_error_events");
    ASSERT_EQ(events.size(), 45u);
    const Json& e = events.front();
    EXPECT_EQ(e["user_id"], userId.toStdString());
    EXPECT_EQ(e["message"], word(0).toStdString());
    EXPECT_EQ(e["platform"], "linux");
    EXPECT_EQ(e["app_version"], "1.4.2");
    EXPECT_EQ(e["build_number"], 57);
    // The screen was recorded as /jobs/123; the record number is replaced before the report
    // leaves.
    EXPECT_EQ(e["screens"], Json::array({"/jobs/:id"}));
    EXPECT_EQ(rows("app_error_groups").size(), 45u);

    // The same failure two hours later folds into its group.
    const QString first = report(word(0)).fingerprint;
    // Moves the time that reports are stamped with, so the group's first_seen and last_seen come
    // out different below.
    advanceClock(2h);
    r->accept(report(word(0)));
    r->accept(report("something new"));
    // Thirty seconds is the delay that a newly accepted report waits for its upload.
    advanceAndSettle(*r, 30s);
    ASSERT_TRUE(r->queue().isEmpty());
    const auto folded = group(first);
    ASSERT_TRUE(folded);
    EXPECT_EQ((*folded)["event_count"], 2);
    EXPECT_EQ((*folded)["status"], "open");
    EXPECT_EQ((*folded)["platforms"], Json::array({"linux"}));
    EXPECT_EQ((*folded)["first_version"], "1.4.2");
    EXPECT_EQ((*folded)["last_build"], 57);
    EXPECT_NE((*folded)["first_seen"], (*folded)["last_seen"]);
    // The repeat added an event to an existing group, and the new message opened one more: 45 + 1
    // = 46.
    EXPECT_EQ(rows("app_error_groups").size(), 46u);

    // Fifty a run, though the queue is empty after the uploads.
    for (int i = 100; i < 110; ++i) r->accept(report(word(i)));
    // Accepted so far are 45 + 2 = 47, so three of these ten fit under the limit of fifty and the
    // other seven are turned away.
    EXPECT_EQ(r->acceptedThisRun(), ErrorReporter::kMaxPerRun);
    EXPECT_EQ(r->queue().size(), 3);
}

TEST_F(ErrorUploadTest, TimeOutsWaitFiveTwentyAndSixtyMinutes) {
    signIn();
    // Long enough for the answered upload at the end on a loaded machine; each unanswered one
    // costs this much real time.
    auto r = makeReporter(1s);
    // The fault stays in force over the three attempts below, until clearFaults() lifts it.
    server->injectFault(dev::Fault{"POST", "report_app_errors", 0, {}, 0, true, false, -1});
    r->accept(report("till offline"));
    advanceAndSettle(*r, 30s);
    // The whole list can be compared because hookUploadToSignIn() was not called here, so no
    // rescan timer is pending beside the retry.
    EXPECT_EQ(timers.pendingDelays(), std::vector<std::chrono::milliseconds>{5min});
    r->accept(report("meanwhile"));  // its 30 s does not bring the attempt forward
    EXPECT_EQ(timers.pendingDelays(), std::vector<std::chrono::milliseconds>{5min});
    advanceAndSettle(*r, 5min);
    EXPECT_EQ(timers.pendingDelays(), std::vector<std::chrono::milliseconds>{20min});
    advanceAndSettle(*r, 20min);
    EXPECT_EQ(timers.pendingDelays(), std::vector<std::chrono::milliseconds>{60min});
    // A timeout says nothing about the reports themselves, so both are still queued after three
    // attempts.
    EXPECT_EQ(r->queue().size(), 2);

    server->clearFaults();
    advanceAndSettle(*r, 60min);
    EXPECT_TRUE(r->queue().isEmpty());
    // A success puts the delay back to its first step; the next failure would wait five minutes
    // again, not sixty.
    EXPECT_EQ(r->retryDelay(), ErrorReporter::kFirstRetryDelay);
    // The unanswered attempts stored nothing, and the last one carried both reports.
    EXPECT_EQ(rows("app_error_events").size(), 2u);
}

// Separates answers that blame the data, where sending the same report again would fail the same
// way, from failures that may pass, such as a missing permission or a server error. The first kind
// drops the report and leaves the retry delay alone; the second keeps the report and lengthens the
// delay.
TEST_F(ErrorUploadTest, RefusedDataLeavesTheQueueOtherFailuresStay) {
    struct Row {
        const char* code;
        int status;
        bool dropped;
    } cases[] = {{"22P02", 400, true}, {"PGRST102", 400, true}, {"42501", 403, false}, {"XX000", 500, false}};
    signIn();
    auto r = makeReporter();
    int n = 0;
    for (const Row& c : cases) {
        server->clearFaults();
        const QByteArray body = QByteArray::fromStdString(
            Json{{"code", c.code}, {"message", "refused"}, {"details", nullptr}, {"hint", nullptr}}.dump());
        server->injectFault(dev::Fault{"POST", "report_app_errors", c.status, body, 0, false, false, 1});
        r->accept(report(word(n++)));
        // Read before the attempt, since the test is whether the failure changed the delay, not
        // what its value is.
        const std::chrono::milliseconds before = r->retryDelay();
        // Called directly, so the case does not depend on the timer that accept() armed.
        test::await(r->upload());
        EXPECT_EQ(r->queue().isEmpty(), c.dropped) << c.code;
        EXPECT_EQ(queueFileSize() == 0, c.dropped) << c.code;
        EXPECT_EQ(r->retryDelay() == before, c.dropped) << c.code;
        // Nothing is sent again: the stand-in never stored it.
        EXPECT_TRUE(rows("app_error_events").empty()) << c.code;
        if (!c.dropped) {
            server->clearFaults();
            test::await(r->upload());  // the kept report goes up later
            EXPECT_TRUE(r->queue().isEmpty()) << c.code;
            // Clears the row that the later upload stored; otherwise the next case would not find
            // the table empty after its own refusal.
            server->store().remove("app_error_events", dev::Caller{"service_role", {}}, {});
        }
    }
}

TEST_F(ErrorUploadTest, NothingIsSentSignedOutAndASignInSendsFiveSecondsLater) {
    auto r = makeReporter();
    r->accept(report("before anyone signed in"));
    test::await(r->hookUploadToSignIn());
    advanceAndSettle(*r, 30s);
    EXPECT_EQ(r->queue().size(), 1);
    // Without a user, the attempt arms no retry. The sign-in below is what sets the upload going
    // again.
    EXPECT_EQ(timers.activeCount(), 0);

    signIn();
    EXPECT_EQ(timers.pendingDelays(), std::vector<std::chrono::milliseconds>{5s});
    advanceAndSettle(*r, 5s);
    EXPECT_TRUE(r->queue().isEmpty());
    ASSERT_EQ(rows("app_error_events").size(), 1u);

    // Back in the foreground soon after an attempt: no scan and no upload; later: both.
    testing::writeTextFile(crashDir() + "/crash-1.json", R"({"kaynak":"signal","ayrinti":{"sinyal":11}})");
    // Thirty seconds after the last attempt is too soon for a resume to do anything. The second
    // resume comes 30 + 90 = 120 seconds after it, which is long enough.
    advanceClock(30s);
    r->onLifecycleChange(LifecycleState::resumed);
    EXPECT_TRUE(QFileInfo::exists(crashDir() + "/crash-1.json"));
    EXPECT_EQ(timers.activeCount(3s), 0);
    r->onLifecycleChange(LifecycleState::inactive);
    advanceClock(90s);
    r->onLifecycleChange(LifecycleState::resumed);
    EXPECT_FALSE(QFileInfo::exists(crashDir() + "/crash-1.json"));
    // The scan took in the crash file, and the report made from it waits three seconds for its
    // upload.
    EXPECT_EQ(timers.activeCount(3s), 1);
}

// The file is written before the reporter exists, so it counts as found at start. In that case
// hookUploadToSignIn() finishes an upload before it returns, and no timer has to be advanced.
TEST_F(ErrorUploadTest, CrashFilesAtStartGoUpAtOnce) {
    signIn();
    testing::writeTextFile(crashDir() + "/crash-1.json", R"({"kaynak":"signal","ayrinti":{"sinyal":11}})");
    auto r = makeReporter();
    ASSERT_TRUE(r->crashFilesAtStart());
    test::await(r->hookUploadToSignIn());
    EXPECT_TRUE(r->queue().isEmpty());
    const std::vector<Json> events = rows("app_error_events");
    ASSERT_EQ(events.size(), 1u);
    // The name is derived from the signal number in the file: 11 is SIGSEGV on Linux.
    EXPECT_EQ(events.front()["error_type"], "SIGSEGV");
}

// A report made from a failed request that carried the session's tokens and
// the public key leaves with none of them, locally or on the backend.
TEST_F(ErrorUploadTest, ReportsOfFailedRequestsCarryNoSecrets) {
    signIn();
    const QString access = client->currentSession()->accessToken;
    const QString refresh = client->currentSession()->refreshToken;
    const QString anon = server->anonKey();
    // An empty token has no pieces to look for, so the leak check would pass without having tested
    // anything.
    ASSERT_FALSE(access.isEmpty());
    ASSERT_FALSE(refresh.isEmpty());
    auto r = makeReporter();

    // The key sits in a query parameter, and the address reaches the report both in the
    // exception's message and as its url.
    const QString url = server->url() + "/realtime/v1/websocket?apikey=" + anon + "&vsn=1.0.0";
    FrameworkErrorDetails d;
    d.error = std::make_exception_ptr(NetworkException(
        QNetworkReply::ContentAccessDenied, "Error transferring " + url + " - server replied: Forbidden", url));
    d.library = "Qt";
    d.context = "while sending Authorization: Bearer " + access + " apikey: " + anon;
    // The same secrets again as JSON fields and as name=value pairs, so that several ways of
    // writing them have to be recognised.
    d.stack = "#0 qw::Realtime::join (realtime.cpp:10:2)\n"
              "  body {\"refresh_token\":\"" +
              refresh + "\",\"access_token\":\"" + access + "\"}\n  headers apikey=" + anon + "&token=" + refresh;
    r->onFrameworkError(d);
    // Here the token stands in plain prose, with no field name in front of it to mark it as a
    // secret.
    d.error = std::make_exception_ptr(std::runtime_error(("retry with token " + access).toStdString()));
    r->onPlatformError(d.error, d.stack);
    ASSERT_EQ(r->queue().size(), 2);

    // Read before the upload, which empties the file.
    const QString local = QString::fromUtf8(testing::readTextFile(diagnosticsDir() + "/queue.json"));
    test::await(r->upload());
    ASSERT_TRUE(r->queue().isEmpty());
    QString remote;
    for (const Json& e : rows("app_error_events")) remote += QString::fromStdString(e.dump());
    // Not even a piece: any 12 characters in a row of a secret count as a leak.
    auto leaks = [](const QString& text, const QString& secret) {
        // A secret of 30 characters gives 19 overlapping pieces, starting at 0 to 18. One shorter
        // than 12 gives none and counts as not leaked.
        for (qsizetype i = 0; i + 12 <= secret.size(); ++i)
            if (text.contains(QStringView(secret).mid(i, 12))) return true;
        return false;
    };
    for (const QString& text : {local, remote}) {
        EXPECT_TRUE(text.contains("realtime.cpp")) << "the report itself is there";
        for (const QString& secret : {access, refresh, anon}) EXPECT_FALSE(leaks(text, secret)) << text.toStdString();
    }
}

TEST_F(ErrorUploadTest, TheStandInTakesWellFormedBatchesOfSignedInCallersOnly) {
    const Json good = report("good").toEventJson(Json{{"platform", "linux"}});
    // Gives nothing when the batch was taken and the error code when it was refused. Other
    // exception types pass through and fail the test.
    auto call = [&](const Json& events) -> std::optional<QString> {
        try {
            run(client->rpc("report_app_errors", Json{{"p_events", events}}));
            return std::nullopt;
        } catch (const RestError& e) {
            return e.code();
        }
    };
    EXPECT_EQ(call(Json::array({good})), "42501");  // nobody signed in
    signIn();
    Json badTime = good;
    badTime["occurred_at"] = "yesterday";
    Json badId = good;
    badId["event_id"] = "x";
    Json badScreens = good;
    badScreens["screens"] = "/jobs";
    // The first batch pairs a good event with a bad one, so the empty table below shows that the
    // good one was not stored by itself.
    for (const Json& events : {Json::array({good, badTime}), Json::array({badId}), Json::array({badScreens}),
                               Json::array({Json("not an object")}), Json("no list")}) {
        const auto code = call(events);
        ASSERT_TRUE(code) << events.dump();
        // Codes in class 22 are SQL data errors, the kind for which the reporter drops a report.
        EXPECT_TRUE(code->startsWith("22")) << code->toStdString();
    }
    EXPECT_TRUE(rows("app_error_events").empty());  // a refused batch stores nothing of itself
    // The same event twice in one batch is accepted, not refused; its event_id makes the second
    // copy count for nothing.
    EXPECT_FALSE(call(Json::array({good, good})));
    EXPECT_FALSE(call(Json::array({good})));  // sent again after a lost answer
    EXPECT_EQ(rows("app_error_events").size(), 1u);
    // Three copies were sent in two calls, yet the group counted one, so repeats do not inflate
    // the count either.
    EXPECT_EQ((*group(report("good").fingerprint))["event_count"], 1);
    // Users cannot read the tables over REST.
    EXPECT_EQ(run(client->from("app_error_events").select("*").execute()), Json::array());
}

}  // namespace
}  // namespace qw
