/*
 * Drives the intent bridge by direct calls, through the service over a local database, and over
 * D-Bus from a second connection. The service registers its handlers on the bridge first; a call
 * then names a method and carries a map of arguments, and its result is a map, a list or an
 * AppIntentError. Direct tests also watch the log lines and the published requests, because some
 * failures show their reason there and not in the error. The database tests pin the program's
 * clock, since the month's total and today's jobs depend on it.
 */
#include "core/log.h"
#include "core/timestamps.h"
#include "data/app_database.h"
#include "platform/app_intents.h"
#include "private_bus.h"

#include <QCoroDBus>
#include <QCoroTimer>
#include <QDBusArgument>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qw {
namespace {

// A bridge with nobody signed in, plus records of what it logs and publishes. Both records start
// empty for each test because gtest builds a new fixture object per test.
class IntentBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink is process-wide but writes into this fixture, so TearDown has to take it out
        // before the list is destroyed.
        qw::log::setSink([this](const QString& l) { lines << l; });
        // Without this step the bridge has no intents and no entity queries, and the identifier
        // list would be empty.
        service.initialize(bridge);
        // Connected after the registration and before any call, so a test sees the identifiers its
        // own calls publish.
        QObject::connect(&bridge, &AppIntentsBridge::executions,
                         [this](const IntentExecutionRequest& r) { published << r.identifier; });
    }
    void TearDown() override { qw::log::setSink({}); }

    // The error a call ends with (code, message, details); none when it succeeds.
    // (QCoro::waitFor does not carry exceptions out, so they are caught inside.)
    std::optional<AppIntentError> failure(const QString& method, const QVariantMap& args) {
        // The lambda captures nothing and takes its inputs as parameters: those live in the
        // coroutine frame, while captures would stay in the closure object.
        auto attempt = [](AppIntentsBridge& b, QString m, QVariantMap a) -> QCoro::Task<std::optional<AppIntentError>> {
            try {
                auto calling = b.handleCall(m, a);
                co_await std::move(calling);
            } catch (const AppIntentError& e) {
                // The error leaves as an ordinary value, which waitFor can hand back; a success
                // ends in the empty optional below.
                co_return e;
            }
            co_return std::nullopt;
        };
        return QCoro::waitFor(attempt(bridge, method, args));
    }

    AppIntentsBridge bridge;
    // A null database and a user lookup that finds nobody: the signed-out state. Declared after
    // the bridge, the service is also destroyed before it.
    AppIntentsService service{AppIntentsService::Deps{nullptr, [] { return std::optional<QString>(); }, {}, {}}};
    QStringList lines;
    QStringList published;
};

TEST_F(IntentBridgeTest, RegistersAll36IntentsInOrder) {
    const QStringList ids = bridge.intentIdentifiers();
    // Has to stop the test on a mismatch, since the fixed positions 16 and 26 are read next.
    ASSERT_EQ(ids.size(), 36);
    EXPECT_EQ(ids.first(), "com.quillworth.ShowScreen");
    EXPECT_EQ(ids[16], "com.quillworth.CreateJob");
    EXPECT_EQ(ids[26], "com.quillworth.GetOpenJobsCount");
    EXPECT_EQ(ids.last(), "com.quillworth.ShowVehicleJobs");
}

// One failing call and the exact code, message and details it must end with. The name becomes part
// of the gtest test name, so it must be unique and use letters, digits and underscores.
struct ErrorCase {
    const char* name;
    const char* method;
    QVariantMap args;
    const char* code;
    const char* message;
    QVariantMap details;
};

class IntentErrorTest : public IntentBridgeTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(IntentErrorTest, CallsFailWithTheChannelsCodes) {
    const ErrorCase& c = GetParam();
    // Goes through handleCall, the entry that picks the operation by its method name, so unknown
    // names can be tested too.
    const auto e = failure(c.method, c.args);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code(), c.code);
    EXPECT_EQ(e->message(), c.message);
    EXPECT_EQ(e->details(), c.details);
}

// Three stages fail differently. A wrong method name, even by case alone, or a missing type or
// identifier gives a channel code without details. An unknown intent gives handlerNotFound with
// its identifier. A handler that rejects its parameters gives a general execution_error whose
// message does not say which one was wrong.
INSTANTIATE_TEST_SUITE_P(
    Table, IntentErrorTest,
    ::testing::Values(
        ErrorCase{"other_method", "ExecuteIntent", {}, "UNIMPLEMENTED", "Method ExecuteIntent is not implemented", {}},
        ErrorCase{"no_identifier", "executeIntent", {}, "INVALID_ARGS", "identifier is required", {}},
        ErrorCase{
            "identifier_not_text", "executeIntent", {{"identifier", 5}}, "INVALID_ARGS", "identifier is required", {}},
        ErrorCase{"no_entity_type", "queryEntities", {}, "INVALID_ARGS", "entityIdentifier is required", {}},
        ErrorCase{
            "no_entity_type_suggest", "getSuggestedEntities", {}, "INVALID_ARGS", "entityIdentifier is required", {}},
        ErrorCase{"unknown_intent",
                  "executeIntent",
                  {{"identifier", "com.quillworth.Nope"}},
                  "handlerNotFound",
                  "No handler registered for intent: com.quillworth.Nope",
                  {{"identifier", "com.quillworth.Nope"}}},
        ErrorCase{"missing_required_param",
                  "executeIntent",
                  {{"identifier", "com.quillworth.ShowClientJobs"}},
                  "execution_error",
                  "An error occurred while executing the intent.",
                  {{"identifier", "com.quillworth.ShowClientJobs"}}},
        ErrorCase{"required_param_not_text",
                  "executeIntent",
                  {{"identifier", "com.quillworth.ShowScreen"}, {"params", QVariantMap{{"screen", 3}}}},
                  "execution_error",
                  "An error occurred while executing the intent.",
                  {{"identifier", "com.quillworth.ShowScreen"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IntentBridgeTest, UnknownIntentIsStillPublishedAndLogged) {
    failure("executeIntent", {{"identifier", "com.quillworth.Nope"}});
    // Comparing the whole list shows that the request went out exactly once, although no handler
    // took it.
    EXPECT_EQ(published, QStringList{"com.quillworth.Nope"});
    EXPECT_EQ(lines.filter("Intent executed: com.quillworth.Nope params={}").size(), 1);
}

// The caller gets the general message from the table above; the name of the absent parameter
// reaches the log alone.
TEST_F(IntentBridgeTest, MissingParamIsLoggedAsExecutionError) {
    failure("executeIntent", {{"identifier", "com.quillworth.ShowClientJobs"}});
    EXPECT_EQ(lines.filter("Intent execution error for com.quillworth.ShowClientJobs: client is required").size(), 1);
}

TEST_F(IntentBridgeTest, PublishedRequestsAndErrorsHaveTheirTextForms) {
    QString request;
    // A second listener beside the fixture's. It holds a reference to the local text, so nothing
    // may be published once this test body has ended.
    QObject::connect(&bridge, &AppIntentsBridge::executions,
                     [&request](const IntentExecutionRequest& r) { request = r.toString(); });
    // An unknown intent serves both checks at once: the request is published before the call fails
    // with an error that has details to print.
    const auto e = failure("executeIntent", {{"identifier", "x.Nobody"}, {"params", QVariantMap{{"a", 1}}}});
    EXPECT_EQ(request, "IntentExecutionRequest(identifier: x.Nobody, params: {a: 1})");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->toString(),
              "AppIntentError(handlerNotFound): No handler registered for intent: x.Nobody, details: {identifier: "
              "x.Nobody}");
}

TEST_F(IntentBridgeTest, HandlersGetTheirParamsAndTheirOwnErrorsPassThrough) {
    // Starts non-empty, so an empty map afterwards proves that the handler ran and was given no
    // parameters.
    QVariantMap seen{{"marker", 1}};
    bridge.registerIntent("x.Echo", [&seen](QVariantMap p) -> QCoro::Task<QVariantMap> {
        seen = p;
        co_return QVariantMap{{"ok", true}};
    });
    // The outer parentheses around the map are needed: the preprocessor would split the macro's
    // arguments at the comma inside the braces.
    EXPECT_EQ(QCoro::waitFor(bridge.executeIntent({{"identifier", "x.Echo"}})), (QVariantMap{{"ok", true}}));
    EXPECT_TRUE(seen.isEmpty()) << "no params: an empty map";
    // A hash is accepted as parameters and arrives as a map with the same entries.
    QCoro::waitFor(bridge.executeIntent({{"identifier", "x.Echo"}, {"params", QVariantHash{{"a", 1}}}}));
    EXPECT_EQ(seen, (QVariantMap{{"a", 1}}));
    // The map still holds a=1 from the call before, so finding it empty shows that a value of the
    // wrong kind is replaced by no parameters and the handler still runs.
    QCoro::waitFor(bridge.executeIntent({{"identifier", "x.Echo"}, {"params", "not a map"}}));
    EXPECT_TRUE(seen.isEmpty());

    // The unreachable co_return makes this lambda a coroutine, so the throw travels inside the
    // task. Without it the lambda would be a plain function that throws while being called.
    bridge.registerIntent("x.Own", [](QVariantMap) -> QCoro::Task<QVariantMap> {
        throw AppIntentError("custom", "mine", {{"k", "v"}});
        co_return QVariantMap{};
    });
    const auto e = failure("executeIntent", {{"identifier", "x.Own"}});
    ASSERT_TRUE(e);
    // An AppIntentError keeps its own code and details; it is not turned into execution_error.
    EXPECT_EQ(e->code(), "custom");
    EXPECT_EQ(e->details(), (QVariantMap{{"k", "v"}}));
}

TEST_F(IntentBridgeTest, EntityQueries) {
    // An entity type nobody registered gives an empty list, unlike an unknown intent, which is an
    // error.
    EXPECT_TRUE(QCoro::waitFor(bridge.queryEntities({{"entityIdentifier", "NeverRegistered"}})).isEmpty());
    QStringList got{"marker"};
    bridge.registerEntityQuery("T", [&got](QStringList ids) -> QCoro::Task<QVariantList> {
        got = ids;
        co_return QVariantList{};
    });
    QCoro::waitFor(bridge.queryEntities({{"entityIdentifier", "T"}}));
    EXPECT_TRUE(got.isEmpty()) << "no identifiers: an empty list";
    // Asked for vault, jobs and x, the query answers jobs, then vault: the order of the request
    // does not matter, and the unknown x is left out without an error.
    const QVariantList screens = QCoro::waitFor(bridge.queryEntities(
        {{"entityIdentifier", "ScreenEntity"}, {"identifiers", QStringList{"vault", "jobs", "x"}}}));
    ASSERT_EQ(screens.size(), 2);
    EXPECT_EQ(screens[0].toMap().value("id"), "jobs") << "in the fixed list's order";
    EXPECT_EQ(screens[1].toMap().value("title"), "Vault");
    EXPECT_EQ(QCoro::waitFor(bridge.suggestedEntities({{"entityIdentifier", "ScreenEntity"}})).size(), 15);

    // An exception of another type is wrapped: the caller sees query_error and a general message,
    // and the text "db gone" goes to the log.
    bridge.registerSuggestedEntities("Broken", []() -> QCoro::Task<QVariantList> {
        throw std::runtime_error("db gone");
        co_return QVariantList{};
    });
    const auto e = failure("getSuggestedEntities", {{"entityIdentifier", "Broken"}});
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), "query_error");
    EXPECT_EQ(e->message(), "An error occurred while getting suggested entities.");
    EXPECT_EQ(lines.filter("Suggested entities error for Broken: db gone").size(), 1);
}

// The service's database pointer is null here, so these answers have to come without a query. The
// expense total is the text "0.00", not a number.
TEST_F(IntentBridgeTest, SignedOutCountsAreZero) {
    EXPECT_EQ(QCoro::waitFor(bridge.executeIntent({{"identifier", "com.quillworth.GetOpenJobsCount"}})),
              (QVariantMap{{"count", 0}}));
    EXPECT_EQ(QCoro::waitFor(bridge.executeIntent({{"identifier", "com.quillworth.GetMonthlyExpenseTotal"}})),
              (QVariantMap{{"total", "0.00"}}));
    EXPECT_TRUE(QCoro::waitFor(bridge.suggestedEntities({{"entityIdentifier", "JobEntity"}})).isEmpty());
}

// Counts and entities over a real local database.
class IntentDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
        // folder.
        ASSERT_TRUE(dir.isValid());
        AppDatabaseOptions o;
        o.folder = dir.path();
        db = std::make_unique<AppDatabase>(o);
        // The number of decimal places is read through a lambda, so a test can change it after the
        // service is built.
        service = std::make_unique<AppIntentsService>(AppIntentsService::Deps{
            db.get(), [] { return std::optional<QString>("u1"); }, [this] { return places; }, {}});
        // Makes June 2026 the current month. Local noon also keeps the UTC date on the 15th for
        // offsets from UTC-11 to UTC+12.
        Clock::setNowForTesting(Instant::local(2026, 6, 15, 12, 0));
    }
    // The pinned time is shared by the whole process and would carry over into later tests.
    void TearDown() override { Clock::setNowForTesting(std::nullopt); }
    // Statement errors are caught inside: QCoro::waitFor would not return them.
    void exec(const QString& sql, SqlParams p = {}) {
        auto attempt = [](AppDatabase& d, QString q, SqlParams ps) -> QCoro::Task<QString> {
            try {
                auto running = d.execute(q, ps);
                co_await std::move(running);
            } catch (const std::exception& e) {
                co_return QString::fromUtf8(e.what());
            }
            co_return QString();
        };
        const QString error = QCoro::waitFor(attempt(*db, sql, std::move(p)));
        // Returns from this helper and not from the test, so after a failed statement the body
        // goes on with the failure recorded.
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << sql.toStdString();
    }
    QVariant count(const QString& name) {
        const QVariantMap m = QCoro::waitFor(service->count(name));
        // Counts answer under "count" and the expense sum under "total"; this gives whichever is
        // there.
        return m.contains("count") ? m.value("count") : m.value("total");
    }

    // Members are destroyed from the bottom up: the service before the database it points to, and
    // the database before its folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<AppIntentsService> service;
    int places = 2;
};

TEST_F(IntentDataTest, CountsFollowTheirRules) {
    const QString today = Clock::nowUtc().toString().left(10);
    // j1 and j2 are open. Today's schedule is j1 and j3: a completed job still counts, and a bare
    // date counts as well as a timestamp would. j4 belongs to another user.
    exec("INSERT INTO jobs (id, user_id, title, scheduled_date, status) VALUES "
         "('j1','u1','A',?, 'ACTIVE'), ('j2','u1','B','2020-01-01','PENDING'), ('j3','u1','C',?, 'COMPLETED'),"
         "('j4','u2','D',?, 'ACTIVE')",
         {SqlValue(today + "T09:00:00Z"), SqlValue(today + "T10:00:00Z"), SqlValue(today)});
    // Active but deleted, so it must not raise the open count to 3.
    exec(
        "INSERT INTO jobs (id, user_id, title, scheduled_date, status, deleted_at) VALUES ('j5','u1','E','2020','ACTIVE','x')");
    // All four share their dates, so status and document type alone can decide which are unpaid.
    exec(
        "INSERT INTO invoices (id, user_id, invoice_no, status, document_type, invoice_date, due_date) VALUES "
        "('i1','u1','1','sent','quote','2026-06-01','2026-07-01'), ('i2','u1','2','paid','credit_note','2026-06-01','2026-07-01'), ('i3','u1','3','draft','invoice','2026-06-01','2026-07-01'),"
        "('i4','u1','4','overdue','invoice','2026-06-01','2026-07-01')");
    // Low stock means quantity at or below the critical quantity: 0 of 0 and 5 of 5 count, 6 of 5
    // does not.
    exec("INSERT INTO inventory (id, user_id, name, quantity, critical_quantity) VALUES "
         "('s1','u1','a',0,0), ('s2','u1','b',6,5), ('s3','u1','c',5,5)");
    // e2 is excluded from reports and e3 is from June of the year before. That leaves 12.5 + 0.004
    // = 12.504, which reads "12.50" with two places and "12.504" with three.
    exec("INSERT INTO expenses (id, user_id, title, amount, date, exclude_from_reports) VALUES "
         "('e1','u1','a',12.5,'2026-06-01',0), ('e2','u1','b',100,'2026-06-02',1), ('e3','u1','c',7,'2025-06-15',0),"
         "('e4','u1','d',0.004,'2026-06-15T08:00:00Z',0)");
    exec("INSERT INTO clients (id, user_id, name) VALUES ('c1','u1','A'), ('c2','u1','B'), ('c3','u2','C')");

    EXPECT_EQ(count("GetOpenJobsCount").toLongLong(), 2);
    EXPECT_EQ(count("GetTodayScheduleCount").toLongLong(), 2);
    EXPECT_EQ(count("GetUnpaidInvoicesCount").toLongLong(), 2) << "a sent quote counts, a paid credit note does not";
    EXPECT_EQ(count("GetLowStockItemsCount").toLongLong(), 2);
    EXPECT_EQ(count("GetClientCount").toLongLong(), 2);
    EXPECT_EQ(count("GetPendingTodosCount").toLongLong(), 0);
    EXPECT_EQ(count("GetMonthlyExpenseTotal").toString(), "12.50");
    places = 3;
    EXPECT_EQ(count("GetMonthlyExpenseTotal").toString(), "12.504");
}

TEST_F(IntentDataTest, EntitiesAreScopedToTheUser) {
    // v1 has no year, which tests the joined display name; v3 belongs to another user.
    exec("INSERT INTO vehicles (id, user_id, make, model, year, client_name) VALUES "
         "('v1','u1','VW','Golf',NULL,'Ann'), ('v2','u1','BMW','X3',2019,'Bob'), ('v3','u2','Audi','A4',2020,'Eve')");
    exec("INSERT INTO clients (id, user_id, name, company) VALUES ('c1','u1','Ann','Locks'), ('c3','u2','Eve','X')");
    exec("INSERT INTO jobs (id, user_id, title, scheduled_date, client_name) VALUES ('j1','u1','','2026-01-01','Ann')");

    // The foreign v3 is dropped without an error, so a caller cannot expect one answer per
    // identifier.
    const QVariantList v = QCoro::waitFor(service->query("VehicleEntity", {"v1", "v2", "v3"}));
    ASSERT_EQ(v.size(), 2);
    EXPECT_EQ(v[0].toMap().value("displayName"), "VW Golf") << "no trailing blank without a year";
    EXPECT_EQ(v[1].toMap().value("displayName"), "BMW X3 2019");
    EXPECT_TRUE(QCoro::waitFor(service->query("VehicleEntity", {"v3"})).isEmpty());
    // A client asked for twice comes back once, unlike a job below.
    EXPECT_EQ(QCoro::waitFor(service->query("ClientEntity", {"c1", "c1", "c3"})).size(), 1);
    const QVariantList jobs = QCoro::waitFor(service->query("JobEntity", {"j1", "j1"}));
    ASSERT_EQ(jobs.size(), 2) << "a job asked twice is answered twice";
    // The job was stored with an empty title, and the answer replaces it.
    EXPECT_EQ(jobs[0].toMap().value("title"), "Unknown");
    EXPECT_EQ(QCoro::waitFor(service->suggestions("VehicleEntity")).size(), 2);
}

// The same calls arriving over D-Bus from another connection.
TEST(IntentDBusTest, CallsAndErrorsCrossTheBus) {
    testing::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    AppIntentsBridge bridge;
    AppIntentsService service(AppIntentsService::Deps{nullptr, [] { return std::optional<QString>(); }, {}, {}});
    service.initialize(bridge);
    // Two named connections on one private bus, so calls really cross it instead of staying inside
    // one connection.
    QDBusConnection server = bus.connect("qw-intents-server");
    ASSERT_TRUE(bridge.installOn(server));
    QDBusConnection client = bus.connect("qw-intents-client");

    auto call = [&](const QString& method, const QVariantMap& args) {
        // Addressed by the server's unique bus name, so the bridge needs no well-known name.
        QDBusMessage m = QDBusMessage::createMethodCall(server.baseService(), AppIntentsBridge::kObjectPath,
                                                        AppIntentsBridge::kInterface, method);
        m << args;
        // Waiting this way keeps the event loop turning, which the bridge needs because it answers
        // on the same thread. The closure is a temporary, but it lives until waitFor has returned.
        return QCoro::waitFor([&]() -> QCoro::Task<QDBusMessage> {
            QDBusPendingCall pending = client.asyncCall(m);
            co_await pending;
            co_return pending.reply();
        }());
    };

    const QDBusMessage ok = call("executeIntent", {{"identifier", "com.quillworth.GetClientCount"}});
    ASSERT_EQ(ok.type(), QDBusMessage::ReplyMessage) << ok.errorMessage().toStdString();
    // A map arrives in its wire form and has to be cast back before its values can be read.
    EXPECT_EQ(qdbus_cast<QVariantMap>(ok.arguments().first()).value("count").toInt(), 0);

    const QDBusMessage unknown = call("executeIntent", {{"identifier", "com.quillworth.Nope"}});
    // The error name is a fixed prefix followed by the bridge's code; the details map travels as
    // the last argument.
    EXPECT_EQ(unknown.errorName(), "com.quillworth.AppIntents.Error.handlerNotFound");
    EXPECT_EQ(unknown.errorMessage(), "No handler registered for intent: com.quillworth.Nope");
    ASSERT_EQ(unknown.arguments().size(), 2);
    EXPECT_EQ(qdbus_cast<QVariantMap>(unknown.arguments().last()).value("identifier"), "com.quillworth.Nope");

    // The call still reaches the bridge, which answers with its own code instead of Qt's error for
    // an unknown method.
    const QDBusMessage wrongCase = call("ExecuteIntent", {});
    EXPECT_EQ(wrongCase.errorName(), "com.quillworth.AppIntents.Error.UNIMPLEMENTED");

    const QDBusMessage screens = call("getSuggestedEntities", {{"entityIdentifier", "ScreenEntity"}});
    ASSERT_EQ(screens.type(), QDBusMessage::ReplyMessage) << screens.errorMessage().toStdString();
    // Qt keeps named connections in a process-wide table until they are dropped by name.
    QDBusConnection::disconnectFromBus("qw-intents-client");
    QDBusConnection::disconnectFromBus("qw-intents-server");
}

}  // namespace
}  // namespace qw
