// The administrators' backend access: reading error groups, samples, feedback and suggestions,
// the writes of a status change, an answer and a review, and what a user who is not an
// administrator gets from the same calls.
#include "backend/backend_errors.h"
#include "backend/backend_fixture.h"
#include "settings/admin_services.h"
#include "support/time_zone_scope.h"

namespace qw::testing {
namespace {

// The helpers use this role to plant and read rows directly in the store, so a check does not
// depend on the service calls being tested.
const dev::Caller kService{QStringLiteral("service_role"), QString()};

dev::Condition equals(const QString& column, const QString& value) {
    dev::Condition c;
    c.column = column;
    c.op = QStringLiteral("eq");
    c.value = value;
    return c;
}

TEST(AdminErrorGroupJson, ReadsEveryColumnWithItsFallback) {
    // Fixes the local zone while the times are read: 06:07 UTC is 09:07 in Istanbul, which is the
    // hour checked below.
    const test::TimeZoneScope zone("Europe/Istanbul");
    const AdminErrorGroup empty = AdminErrorGroup::fromJson(Json::object());
    // A missing fingerprint reads as the text "null" and not as an empty string.
    EXPECT_EQ(empty.fingerprint, "null");
    EXPECT_EQ(empty.status, "open") << "no status reads open";
    EXPECT_EQ(empty.eventCount, 0);
    EXPECT_TRUE(empty.kind.isEmpty() && empty.platforms.isEmpty() && !empty.lastBuild && !empty.lastSeen);

    // Values of the wrong type are converted where possible: the number 42 becomes text, as does
    // the 7 among the platforms. Fractions are cut and not rounded, so 3.7 events read as 3 and
    // build 17.9 as 17.
    const AdminErrorGroup g = AdminErrorGroup::fromJson(Json::parse(R"({
        "fingerprint": 42, "kind": "hang", "error_type": "Donma", "platforms": ["linux", 7],
        "first_version": "1.2.0", "last_version": "1.3.0", "last_build": 17.9, "event_count": 3.7,
        "first_seen": "2025-03-05T06:07:00Z", "last_seen": "yesterday", "status": "ignored"})"));
    EXPECT_EQ(g.fingerprint, "42");
    EXPECT_EQ(g.platforms, (QStringList{"linux", "7"}));
    EXPECT_EQ(g.lastBuild, 17);
    EXPECT_EQ(g.eventCount, 3);
    ASSERT_TRUE(g.firstSeen);
    EXPECT_EQ(g.firstSeen->hour(), 9) << "in local time";
    EXPECT_FALSE(g.lastSeen) << "an unreadable time is none";
    EXPECT_EQ(g.status, "ignored");
}

// The id is required and must be a number; the uptime may be missing, but text in its place is
// refused. Details that are not a map are replaced by an object, so callers can look up keys
// without checking.
TEST(AdminErrorEventJson, AnIdOrUptimeThatIsNoNumberFailsTheRow) {
    const struct {
        const char* row;
        bool reads;
    } cases[] = {
        {R"({"id": 5, "message": "boom", "screens": ["/jobs", "/jobs/1"], "details": {"code": 7}})", true},
        {R"({"id": 5, "uptime_seconds": 12.5, "details": "not a map"})", true},
        {R"({"id": "5"})", false},
        {R"({"message": "no id"})", false},
        {R"({"id": 5, "uptime_seconds": "12"})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        if (!c.reads) {
            EXPECT_THROW(AdminErrorEvent::fromJson(Json::parse(c.row)), std::invalid_argument);
            continue;
        }
        const AdminErrorEvent e = AdminErrorEvent::fromJson(Json::parse(c.row));
        EXPECT_TRUE(e.details.is_object());
    }
    const AdminErrorEvent e = AdminErrorEvent::fromJson(Json::parse(cases[0].row));
    EXPECT_EQ(e.screens, (QStringList{"/jobs", "/jobs/1"}));
    EXPECT_EQ(e.details["code"], 7);
}

TEST(RecordLabels, MakeModelYearsAndKeyName) {
    // Parts that are missing or empty are left out together with their separator. Equal years are
    // written once, and an end year without a start year is dropped, so the third row is just
    // Punto. With no part left there is no label at all, rather than an empty one.
    const struct {
        const char* row;
        std::optional<QString> label;
    } cases[] = {
        {R"({"make": "Fiat", "model": "Punto", "year_from": 2015, "year_to": 2019, "key_name": "SIP22"})",
         QStringLiteral("Fiat · Punto · 2015–2019 · SIP22")},
        {R"({"make": "Fiat", "year_from": 2015, "year_to": 2015})", QStringLiteral("Fiat · 2015")},
        {R"({"model": "Punto", "year_to": 2019})", QStringLiteral("Punto")},
        {R"({"make": "", "key_name": "HU100"})", QStringLiteral("HU100")},
        {R"({"id": "r1"})", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(recordLabelOf(Json::parse(c.row)), c.label) << c.row;
}

// Sets up two signed-in users on one server, an administrator and an ordinary one, each with both
// services. A test can so make the same call from either side and compare what comes back.
class AdminServicesTest : public BackendFixture {
protected:
    void SetUp() override {
        // Runs first, because the server and the ordinary client used below come from the base
        // fixture.
        BackendFixture::SetUp();
        userId = signUp(*client, "user@example.com");
        admin = makeClient();
        adminId = signUp(*admin, "admin@example.com");
        // The right is given to the id that signing up returned, so it can only follow the
        // sign-up.
        server->setAdmin(adminId, true);
        errors = std::make_unique<AdminErrorService>(admin.get());
        feedback = std::make_unique<AdminFeedbackService>(admin.get());
        userErrors = std::make_unique<AdminErrorService>(client.get());
        userFeedback = std::make_unique<AdminFeedbackService>(client.get());
    }
    // Plants an error group directly in the store. The named arguments are written over the extra
    // columns, so they win if both give the same key.
    void group(const QString& fingerprint, const QString& status, const QString& lastSeen, Json extra = {}) {
        Json row = extra.is_object() ? extra : Json::object();
        row["fingerprint"] = fingerprint.toStdString();
        row["status"] = status.toStdString();
        row["last_seen"] = lastSeen.toStdString();
        server->store().insert("app_error_groups", kService, row);
    }
    // Returns the first matching row, or a null value if there is none; the tests use that null to
    // show that a row was deleted.
    Json stored(const QString& table, const QString& column, const QString& key) {
        const auto rows = server->store().select(table, kService, {equals(column, key)});
        return rows.empty() ? Json() : rows.front();
    }

    QString userId, adminId;
    // Declared before the services that hold a bare pointer to it, so it is destroyed after them.
    std::unique_ptr<BackendClient> admin;
    std::unique_ptr<AdminErrorService> errors, userErrors;
    std::unique_ptr<AdminFeedbackService> feedback, userFeedback;
};

TEST_F(AdminServicesTest, GroupsOfOneStatusNewestFirstAtMostThreeHundred) {
    // The groups are one minute apart and numbered from fp-000, so fp-304 is the newest. A limit
    // of 300 then keeps fp-304 down to fp-005.
    for (int i = 0; i < 305; ++i)
        group(QString("fp-%1").arg(i, 3, 10, QChar('0')), "open",
              toUtcIso(Instant::utc(2025, 1, 1).addSeconds(i * 60)));
    // Seen later than all the open groups, so it would come first if the status were not filtered.
    group("fp-resolved", "resolved", "2026-01-01T00:00:00Z");
    const auto open = run(errors->listGroups("open"));
    ASSERT_EQ(open.size(), 300u);
    EXPECT_EQ(open.front().fingerprint, "fp-304");
    EXPECT_EQ(open.back().fingerprint, "fp-005") << "the five oldest are left out";
    EXPECT_TRUE(run(userErrors->listGroups("open")).empty()) << "not an administrator";
}

TEST_F(AdminServicesTest, StatusChangesWriteTheResolvedBuildOnlyWhenResolving) {
    // The old resolved build of 3 differs from the last build of 41, so the first step shows that
    // the value is replaced and not merely kept.
    group("fp-1", "open", "2025-01-01T00:00:00Z", Json{{"last_build", 41}, {"resolved_build", 3}});
    // Read once and used for all steps, so its own status stays open while the stored one changes.
    const AdminErrorGroup g = run(errors->listGroups("open")).front();
    const struct {
        const char* status;
        bool stamps;
    } steps[] = {{"resolved", true}, {"open", false}, {"ignored", false}};
    // Resolving comes first, so the step back to open has filled columns to clear.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.status);
        const QString before = nowUtcIso();
        run(errors->setStatus(g, s.status));
        const Json row = stored("app_error_groups", "fingerprint", "fp-1");
        EXPECT_EQ(row["status"], s.status);
        if (s.stamps) {
            EXPECT_EQ(row["resolved_build"], 41);
            ASSERT_TRUE(row["resolved_at"].is_string());
            // ISO times in UTC sort as text in time order. Cutting the earlier one to 19
            // characters, up to the seconds, keeps differences in fractions or suffix out of the
            // comparison.
            EXPECT_GE(QString::fromStdString(row["resolved_at"].get<std::string>()), before.left(19));
        } else {
            EXPECT_TRUE(row["resolved_build"].is_null());
            EXPECT_TRUE(row["resolved_at"].is_null());
        }
    }
    // A user who is not an administrator is refused, and the group stays.
    try {
        run(userErrors->setStatus(g, "resolved"));
        ADD_FAILURE() << "accepted";
    } catch (const RestError& e) {
        // 42501 is PostgreSQL's code for insufficient privilege. The refusal reaches the caller as
        // an error, whereas listing groups as this user just gives an empty list.
        EXPECT_EQ(e.code(), "42501");
    }
    EXPECT_ANY_THROW(run(userErrors->deleteGroup("fp-1")));
    // Ignored is the status the administrator's last step left, so neither refused call changed
    // the row.
    EXPECT_EQ(stored("app_error_groups", "fingerprint", "fp-1")["status"], "ignored");
    run(errors->deleteGroup("fp-1"));
    EXPECT_TRUE(stored("app_error_groups", "fingerprint", "fp-1").is_null());
}

TEST_F(AdminServicesTest, SamplesNewestFirstAndABadRowFailsTheLoad) {
    // With 23 events and 20 returned, the list runs from e23 down to e4.
    for (int i = 1; i <= 23; ++i)
        server->store().insert(
            "app_error_events", kService,
            Json{{"id", i}, {"fingerprint", "fp-1"}, {"message", QString("e%1").arg(i).toStdString()}});
    const auto events = run(errors->listEvents("fp-1"));
    ASSERT_EQ(events.size(), 20u);
    EXPECT_EQ(events.front().message, "e23");
    EXPECT_TRUE(run(userErrors->listEvents("fp-1")).empty());
    // A row whose id is text makes the whole load fail instead of being skipped. It has a
    // fingerprint of its own, so the list above is not affected.
    server->store().insert("app_error_events", kService, Json{{"id", "x"}, {"fingerprint", "fp-2"}});
    EXPECT_THROW(run(errors->listEvents("fp-2")), std::invalid_argument);
}

TEST_F(AdminServicesTest, FeedbackWithSendersAndTrimmedAnswers) {
    // The profile gets an address different from the one used at sign-up, so the test can tell
    // which of the two an item shows.
    run(client->from("profiles")
            .update(Json{{"full_name", "Ann"}, {"email", "profile@example.com"}})
            .eq("id", userId.toStdString())
            .execute());
    run(client->from("feedback").insert(Json{{"id", "fb-1"}, {"message", "Jams"}}).execute());
    run(admin->from("feedback").insert(Json{{"id", "fb-2"}, {"message", "Own"}}).execute());
    const auto items = run(feedback->listFeedback());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, "fb-2") << "newest first";
    const AdminFeedbackItem& ann = items[1];
    EXPECT_EQ(ann.email, "user@example.com") << "the row's own address wins over the profile's";
    EXPECT_EQ(ann.name, "Ann");
    EXPECT_FALSE(items[0].name) << "a profile without a name";

    // Comparing the request count shows that a blank answer is refused before anything is sent,
    // not by the server.
    const int before = server->requestCount();
    EXPECT_THROW(run(feedback->reply("fb-1", "   ")), std::invalid_argument);
    EXPECT_EQ(server->requestCount(), before) << "an empty answer sends nothing";
    // Spaces and the line break around the answer are removed before it is stored, and the same
    // call also sets the status and the time.
    run(feedback->reply("fb-1", "  Fixed in 2.1 \n"));
    const Json row = stored("feedback", "id", "fb-1");
    EXPECT_EQ(row["reply"], "Fixed in 2.1");
    EXPECT_EQ(row["status"], "replied");
    EXPECT_TRUE(row["replied_at"].is_string());

    // The user's own calls see only their row and change nobody else's.
    const auto own = run(userFeedback->listFeedback());
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].id, "fb-1");
    // Unlike a refused status change on an error group, these calls raise no error, so the outcome
    // has to be read from the store.
    run(userFeedback->reply("fb-2", "hijacked"));
    run(userFeedback->deleteFeedback("fb-2"));
    EXPECT_FALSE(stored("feedback", "id", "fb-2").contains("reply"));
    run(feedback->deleteFeedback("fb-1"));
    EXPECT_TRUE(stored("feedback", "id", "fb-1").is_null());
}

TEST_F(AdminServicesTest, PendingSuggestionsWithLabelsAndReviews) {
    // Only r1 is known to the vehicle data, so it is the one record that can get a label.
    server->vehicleKeys().load(Json::parse(R"({"records": [
        {"id": "r1", "make": "Fiat", "model": "Punto", "year_from": 2015, "year_to": 2019}]})"));
    run(client->from("profiles")
            .update(Json{{"full_name", "Ann"}, {"email", "ann@example.com"}})
            .eq("id", userId.toStdString())
            .execute());
    run(client->from("vehicle_key_suggestions")
            .insert(Json::parse(R"([
                {"id": "s1", "record_id": "r1", "field_path": "key.chip", "action": "correct",
                 "old_value": "ID46", "suggested_value": "ID48"},
                {"id": "s2", "record_id": "__new_vehicle__", "field_path": "__new_vehicle__", "action": "new_vehicle",
                 "suggested_value": {"make": "Opel"}}])"))
            .execute());
    // Forgets earlier requests, so the count below covers the listing alone.
    server->vehicleKeys().clearRequests();
    const auto items = run(feedback->listPendingSuggestions());
    ASSERT_EQ(items.size(), 2u);
    const auto requests = server->vehicleKeys().requests();
    // The labels are fetched in a single request. The placeholder id of the new vehicle is not
    // sent along.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["ids"], Json::array({"r1"})) << "a new vehicle asks for no label";
    for (const AdminSuggestion& s : items) {
        EXPECT_EQ(s.email, "ann@example.com");
        EXPECT_EQ(s.recordLabel.has_value(), s.id == "s1");
    }

    // A labels answer other than a plain 200 leaves the labels out and the list still loads.
    for (const int status : {500, 202}) {
        SCOPED_TRACE(status);
        dev::Fault refused;
        refused.pathContains = "functions/v1/vehicle-keys";
        refused.status = status;
        // The body holds a usable label, so with 202 it is the status alone that makes the answer
        // be ignored.
        refused.body = R"({"rows": [{"id": "r1", "make": "Fiat", "model": "Punto"}]})";
        server->injectFault(refused);
        const auto unlabelled = run(feedback->listPendingSuggestions());
        ASSERT_EQ(unlabelled.size(), 2u);
        for (const AdminSuggestion& s : unlabelled) EXPECT_FALSE(s.recordLabel);
    }

    EXPECT_TRUE(run(userFeedback->listPendingSuggestions()).empty()) << "users do not read suggestions";
    run(userFeedback->approveSuggestion("s1"));
    // The user's approval raises no error but has no effect; the suggestion is still pending
    // although its insert never named a status.
    EXPECT_EQ(stored("vehicle_key_suggestions", "id", "s1")["status"], "pending");
    run(feedback->approveSuggestion("s1"));
    run(feedback->rejectSuggestion("s2"));
    EXPECT_EQ(stored("vehicle_key_suggestions", "id", "s1")["status"], "approved");
    EXPECT_EQ(stored("vehicle_key_suggestions", "id", "s2")["status"], "rejected");
    // Both suggestions have been reviewed, so none is left to list, though their rows are still
    // stored.
    EXPECT_TRUE(run(feedback->listPendingSuggestions()).empty());
    run(feedback->deleteSuggestion("s1"));
    EXPECT_TRUE(stored("vehicle_key_suggestions", "id", "s1").is_null());
}

}  // namespace
}  // namespace qw::testing
