// Customer form links over the in-process stand-in with two devices of one user: link codes
// and addresses, the daily quota, offline creation, pulling what a customer sent, and turning
// a submission into records once, with the roll-back of a failed run.
#include "backend/backend_errors.h"
#include "data/queries/form_links_dao.h"
#include "devbackend/dev_form_links.h"
#include "features/clients/client_repo.h"
#include "features/form_links/form_link_repo.h"
#include "features/form_links/form_links_screen.h"
#include "sync/realtime_feed.h"
#include "sync/sync_fixture.h"

#include <QRegularExpression>
#include <QSet>
#include <QSettings>

namespace qw {
namespace {

using synctest::await;
using synctest::LogCapture;
using synctest::waitUntil;

// What a call threw, or none.
template <class F> std::exception_ptr failureOf(F&& f) {
    try {
        // The exception is kept as an object, not as text, because formLinkErrorKey and the like
        // look at what was thrown.
        f();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// One device: its database, engine, queue, preferences and form link repository.
struct Device {
    // Filled for device B. Device A leaves it empty and borrows the fixture's database through
    // `db`, so code that works on either device goes through the bare pointer; the same holds for
    // ownEngine and engine.
    std::unique_ptr<AppDatabase> ownDb;
    AppDatabase* db = nullptr;
    std::unique_ptr<SyncEngine> ownEngine;
    SyncEngine* engine = nullptr;
    OfflineQueue queue;
    std::unique_ptr<QSettings> prefs;
    std::unique_ptr<FormLinkRepo> repo;
    // Read anew by the engine's connectivity hook on each call, so assigning it in the middle of a
    // test takes the device offline or back online at once.
    ConnectivityState state = ConnectivityState::online;

    SqlResult query(const QString& sql, const SqlParams& params = {}) { return db->selectBlocking(sql, params); }
    // Reads the first cell of the first row, so it suits queries such as COUNT(*) that give a row
    // even when nothing matches.
    qint64 count(const QString& sql, const SqlParams& params = {}) { return query(sql, params).at(0, 0).toInteger(); }
};

class FormLinkRepoTest : public synctest::SyncFixture {
protected:
    void SetUp() override {
        // Comes first, because the database, the engine, the client and the directory used below
        // belong to the base fixture.
        SyncFixture::SetUp();
        a.db = db.get();
        a.engine = &engine();
        engine().setConnectivityForTest([this] { return a.state; });
        b.ownDb = std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path() + "/deviceB"});
        b.db = b.ownDb.get();
        b.ownEngine = std::make_unique<SyncEngine>();
        b.engine = b.ownEngine.get();
        b.engine->setDatabase(b.db);
        b.engine->setBackend(client.get());
        b.engine->setConnectivityForTest([this] { return b.state; });
        // B's engine runs on the fixture's timer source, not on one of its own.
        b.engine->setTimerSourceForTest(&timers);
        b.engine->hooks().readFlag = [this](QString k) { return flags[k]; };
        b.engine->hooks().writeFlag = [this](QString k, bool v) { flags[k] = v; };
        for (Device* d : {&a, &b}) {
            d->queue.setDatabase(d->db);
            // Two files, so that what one device's repository keeps in its preferences stays
            // unknown to the other.
            d->prefs = std::make_unique<QSettings>(dir.path() + (d == &a ? "/a.ini" : "/b.ini"), QSettings::IniFormat);
            FeatureRepo::Deps deps;
            deps.client = client.get();
            deps.database = d->db;
            d->repo = std::make_unique<FormLinkRepo>(deps, d->engine, &d->queue);
            // The lambda copies the bare pointer, and Device stays the owner. Since `prefs` is
            // declared before `repo`, it also outlives the repository that calls the lambda.
            QSettings* prefs = d->prefs.get();
            d->repo->setPreferences([prefs] { return prefs; });
        }
    }
    void TearDown() override {
        // B's engine may still be at work on its database when a test ends; both are destroyed
        // below, so it is given a bounded time to finish.
        waitUntil([this] { return !b.engine->busy(); }, 20000);
        // Users go before what they use: the repositories hold pointers to engine and database,
        // B's engine holds one to B's database, and the base fixture with the shared client comes
        // last.
        a.repo.reset();
        b.repo.reset();
        b.ownEngine.reset();
        b.ownDb.reset();
        SyncFixture::TearDown();
    }

    FormLink makeLink(Device& d, const QString& scope = "vehicle", std::optional<QString> clientId = std::nullopt) {
        // The country DE given here is what a submitted client gets when the form names no country
        // of its own.
        return await(d.repo->createLink("de", "DE", scope, clientId));
    }

    // What the web form stores.
    QString submit(const FormLink& link, Json clientData, Json vehicles = Json::array(),
                   Json properties = Json::array()) {
        // Writes straight to the backend by the link's code. No device knows of the submission
        // until it pulls.
        return dev::submitFormAsCustomer(*server, link.code, clientData, vehicles, properties);
    }
    // The device's pull, and the pulled submission as its screen shows it.
    FormSubmission pulled(Device& d, const QString& id) {
        // The first value of the watched list is taken after the pull has finished, so the
        // submission is read back from the device's database in the form a screen would get.
        await(d.repo->pullSubmissionsFromCloud());
        for (const FormSubmission& s : await(firstList(d.repo->watchSubmissions())))
            if (s.id == id) return s;
        // Marks the test as failed but does not stop it; the caller goes on with an empty
        // submission.
        ADD_FAILURE() << "the submission was not pulled";
        return {};
    }
    FormSubmission submitAndPull(Device& d, const FormLink& link, Json clientData, Json vehicles = Json::array(),
                                 Json properties = Json::array()) {
        return pulled(d, submit(link, clientData, vehicles, properties));
    }

    // Sets the user's quota row directly, with the service role. A later call replaces the earlier
    // row, its day included, and does not add to it.
    void quotaRow(const QString& day, int created) {
        server->store().insert(
            "form_link_quota", dev::Caller{"service_role", {}},
            Json::array(
                {Json{{"user_id", userId.toStdString()}, {"day", day.toStdString()}, {"created_count", created}}}),
            true);
    }
    // The quota day is a UTC day: the first ten characters of the ISO time, such as 2024-12-09.
    QString today() const { return toUtcIso(Clock::nowUtc()).left(10); }

    static Json customer() {
        // The phone has spaces and no plus sign, and its country is blank, so both the clean-up of
        // the number and the fallback to the link's country are put to use.
        return Json{{"name", "Nora Quill"},      {"email", "nora@example.test"},
                    {"phone", "0 30 1234 5678"}, {"phone_country", ""},
                    {"company", "Quill & Co"},   {"address", "Elm St 4"},
                    {"city", "Bremen"},          {"state", "HB"},
                    {"zip_code", "28195"}};
    }
    static Json twoVehicles() {
        // The second element has neither make nor model, and processing is expected to pass over
        // it.
        return Json::array({Json{{"make", "VW"}, {"model", "Golf"}, {"year", "2015"}, {"license_plate", "HB-Q 1"}},
                            Json{{"make", ""}, {"model", ""}}});
    }
    static Json twoProperties() {
        // The first property brings an empty unit, a unit given as a number and no type; the
        // second brings a type but no units. Between them they cover the defaults and the
        // filtering of units.
        return Json::array(
            {Json{{"name", "Home"}, {"address", "Elm St 4"}, {"units", Json::array({"A", "", 3})}},
             Json{{"name", "Second"}, {"address", "Oak Rd 9"}, {"property_type", "properties.type_office"}}});
    }

    Device a, b;
};

TEST(FormLinkValues, CodesUseTheAlphabetAndDiffer) {
    const QString alphabet = formLinkCodeAlphabet();
    QSet<QString> seen;
    QSet<QChar> used;
    for (int i = 0; i < 400; ++i) {
        const QString code = generateFormLinkCode();
        ASSERT_EQ(code.size(), 24);
        for (const QChar c : code) {
            ASSERT_TRUE(alphabet.contains(c)) << code.toStdString();
            used.insert(c);
        }
        seen.insert(code);
    }
    // The set holds each code once, so 400 entries mean that no two codes were equal.
    EXPECT_EQ(seen.size(), 400);
    // 9600 draws over 62 characters: every one of them turns up, the last ones too.
    EXPECT_EQ(used.size(), 62);
}

// The language is trimmed and then has to match exactly, upper and lower case included: " de " is
// accepted, "PT-br" is not. An unknown or empty one leaves the path without a language part. The
// code stands behind the #, in the fragment, which a browser does not send with its request.
TEST(FormLinkValues, AddressesCarryTheLanguageOnlyWhenTheSiteHasIt) {
    const struct {
        const char* language;
        const char* address;
    } cases[] = {
        {"pt-BR", "https://forms.example/form/v2/pt-BR/#CODE"}, {" de ", "https://forms.example/form/v2/de/#CODE"},
        {"zh", "https://forms.example/form/v2/#CODE"},          {"", "https://forms.example/form/v2/#CODE"},
        {"PT-br", "https://forms.example/form/v2/#CODE"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formLinkUrl("CODE", c.language, "https://forms.example"), c.address) << c.language;
}

// The marker may be just a part of a longer text and may stand in any of the three text fields,
// whatever the other two hold.
TEST(FormLinkValues, TheDailyLimitIsRecognisedInMessageDetailsOrHint) {
    const struct {
        RestError error;
        bool limit;
    } cases[] = {
        {RestError("P0001", "form_link_daily_limit", "", "", 400), true},
        {RestError("P0001", "refused", "form_link_daily_limit reached", "", 400), true},
        {RestError("P0001", "refused", "", "see form_link_daily_limit", 400), true},
        {RestError("23505", "duplicate key value", "", "", 409), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isFormLinkDailyLimitError(std::make_exception_ptr(c.error)), c.limit)
            << c.error.toString().toStdString();
    EXPECT_FALSE(isFormLinkDailyLimitError(std::make_exception_ptr(std::runtime_error("form_link_daily_limit"))))
        << "only a backend refusal counts";
}

TEST(FormLinkValues, SubmittedValuesBecomeRecordValues) {
    const struct {
        const char* phone;
        const char* stored;
    } phones[] = {{"0 1 2", "+012"}, {"+4 1 2", "+412"}, {"", ""}, {"\t+49 30\n1", "+49301"}};
    // All whitespace goes, tabs and line breaks included, and a plus sign is put in front unless
    // there is one. The leading zero stays, so "0 1 2" becomes +012, and an empty number stays
    // empty instead of becoming a lone plus.
    for (const auto& c : phones) EXPECT_EQ(normalizeSubmittedPhone(c.phone), c.stored) << c.phone;

    const struct {
        Json property;
        std::optional<QString> name;
    } names[] = {
        {Json{{"name", " Villa "}, {"address", "Elm St 4"}}, QString("Villa")},
        {Json{{"name", "Villa"}, {"name_auto", true}, {"address", "Elm St 4"}}, QString()},
        {Json{{"name", "Villa"}, {"name_auto", true}}, std::nullopt},
        {Json{{"name", "  "}, {"address", " "}}, std::nullopt},
        {Json{{"address", "Elm St 4"}}, QString()},
    };
    // An empty name and no name are different results. A property with an address but no name of
    // its own, or with an automatic one, gets an empty name; without an address either, the result
    // is nothing.
    for (const auto& c : names) EXPECT_EQ(submittedPropertyName(c.property), c.name) << c.property.dump();

    // Empty entries fall out and numbers turn into text. A value that is not an array gives no
    // units; "A, B" is not split.
    EXPECT_EQ(submittedUnits(Json::array({"A", "", 3})), (QStringList{"A", "3"}));
    EXPECT_EQ(submittedUnits(Json("A, B")), QStringList());

    const struct {
        Json year;
        std::optional<qint64> value;
    } years[] = {{Json(2015), 2015},         {Json("2015"), 2015},
                 {Json(" 2015 "), 2015},     {Json("2015b"), std::nullopt},
                 {Json(20.5), std::nullopt}, {Json(), std::nullopt}};
    // A year is an integer or a text that is a number as a whole once trimmed. 20.5, "2015b" and
    // null give nothing, not a shortened or guessed year.
    for (const auto& c : years) EXPECT_EQ(submittedVehicleYear(c.year), c.value) << c.year.dump();

    const struct {
        const char* submitted;
        std::optional<QString> link;
        std::optional<std::string> stored;
    } countries[] = {
        {" at ", QString("DE"), "AT"},
        {"", QString("de"), "DE"},
        {"", std::nullopt, std::nullopt},
        {"", QString(""), std::nullopt},
    };
    // The submitted country wins over the link's, and either is trimmed or upper-cased as needed:
    // " at " beats DE and becomes AT. With neither, or with an empty link country, the key is left
    // out.
    for (const auto& c : countries) {
        FormSubmission s;
        s.clientData = Json{{"name", "N"}, {"phone", "0 1 2"}, {"phone_country", c.submitted}};
        const Json map = submittedClientMap(s, c.link, "me@example.test");
        // contains() is asked first, since indexing a const object with an absent key is not
        // defined.
        EXPECT_EQ(map.contains("country_code") ? std::optional<std::string>(map["country_code"].get<std::string>())
                                               : std::nullopt,
                  c.stored)
            << c.submitted;
        EXPECT_EQ(map["phone"], "+012");
        EXPECT_EQ(map["company"], "") << "missing values are empty texts";
    }
}

TEST_F(FormLinkRepoTest, LinksAreCreatedOnlineWithinTheDailyQuota) {
    const FormLink first = makeLink(a);
    const FormLink second = makeLink(a, "property");
    EXPECT_NE(first.code, second.code);
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9]{24}$").match(first.code).hasMatch());
    // A link is valid for two hours, counted from its own creation time.
    EXPECT_EQ(first.expiresAt - first.createdAt, std::chrono::hours(2));
    // Fatal, because the next line dereferences the row.
    ASSERT_TRUE(serverRow("form_links", first.id));
    EXPECT_EQ((*serverRow("form_links", first.id))["scope"], "vehicle");
    // Links created online are already marked as synced in the local database.
    EXPECT_EQ(a.count("SELECT COUNT(*) FROM form_links WHERE is_synced = 1 AND language = 'de'"), 2);
    EXPECT_EQ(await(a.repo->remainingDailyQuota()), 48) << "the stand-in counts each new link";

    struct Case {
        const char* name;
        QString day;
        int created;
        int remaining;
    };
    const Case cases[] = {
        {"yesterday's count is over", toUtcIso(Clock::nowUtc().addSeconds(-86400)).left(10), 50, 50},
        {"49 today leave one", today(), 49, 1},
        {"50 today leave none", today(), 50, 0},
        {"more than 50 still none", today(), 70, 0},
    };
    // The two links above would leave 48, yet the first case expects 50: quotaRow replaced today's
    // row by one of yesterday, and a row of another day counts for nothing. The result does not go
    // below zero, so 70 leaves 0 and not -20.
    for (const Case& c : cases) {
        quotaRow(c.day, c.created);
        EXPECT_EQ(await(a.repo->remainingDailyQuota()), c.remaining) << c.name;
    }

    quotaRow(today(), 49);
    makeLink(a);  // the last one of the day
    const qint64 before = a.count("SELECT COUNT(*) FROM form_links");
    // The link just made was number 50, so this one is refused and the local count taken before it
    // still holds.
    EXPECT_EQ(formLinkErrorKey(failureOf([&] { makeLink(a); })), "form_link.daily_limit");

    // The backend's own refusal, while the count cannot be read here, is the same limit.
    quotaRow(today(), 50);
    dev::Fault unreadable;
    // The fault is bound to requests for the quota. The insert of the link still reaches the
    // backend, which refuses it by its own count of 50, and that refusal must map to the same key
    // as the local check.
    unreadable.pathContains = "form_link_quota";
    unreadable.status = 500;
    server->injectFault(unreadable);
    EXPECT_EQ(formLinkErrorKey(failureOf([&] { makeLink(a); })), "form_link.daily_limit");
    EXPECT_EQ(a.count("SELECT COUNT(*) FROM form_links"), before) << "nothing is written after a refusal";

    // Offline nothing is written anywhere.
    quotaRow(today(), 0);
    const size_t onServer = serverRows("form_links").size();
    a.state = ConnectivityState::offline;
    // Creating a link is not put off until later: without a connection it fails with a key of its
    // own, and both counts below stay as they were.
    EXPECT_EQ(formLinkErrorKey(failureOf([&] { makeLink(a); })), "form_link.offline");
    EXPECT_EQ(await(a.repo->remainingDailyQuota()), 50);
    EXPECT_EQ(a.count("SELECT COUNT(*) FROM form_links"), before);
    EXPECT_EQ(serverRows("form_links").size(), onServer);
}

// Follows one submission from pull to deletion on two devices, then lets both devices hold a
// second one as pending and process it in turn. The claim on the backend decides which device may
// create records.
TEST_F(FormLinkRepoTest, ASubmissionIsProcessedOnceAcrossTwoDevices) {
    const FormLink link = makeLink(a);
    const QString firstId = submit(link, customer(), twoVehicles(), twoProperties());
    const FormSubmission onA = pulled(a, firstId);
    // Device B has not synced the link yet: its pull brings the link with the submission.
    const FormSubmission onB = pulled(b, firstId);
    EXPECT_EQ(onB.clientData["name"], "Nora Quill");
    EXPECT_EQ(b.count("SELECT COUNT(*) FROM form_links WHERE id = ?", {link.id}), 1);

    EXPECT_TRUE(await(a.repo->processSubmission(onA)).success);

    const SqlResult c = a.query("SELECT id, name, phone, country_code, email, company FROM clients");
    ASSERT_EQ(c.rowCount(), 1);
    const QString clientId = c.at(0, 0).toText();
    EXPECT_EQ(c.at(0, 1).toText(), "Nora Quill");
    // "0 30 1234 5678" without its spaces and with the plus sign put in front.
    EXPECT_EQ(c.at(0, 2).toText(), "+03012345678");
    EXPECT_EQ(c.at(0, 3).toText(), "DE") << "the link's country, upper-cased";
    EXPECT_EQ(c.at(0, 5).toText(), "Quill & Co");
    const SqlResult v = a.query("SELECT make, model, year, client_id, client_name FROM vehicles");
    ASSERT_EQ(v.rowCount(), 1) << "the element without make and model is skipped";
    EXPECT_EQ(v.at(0, 2).toInteger(), 2015);
    EXPECT_EQ(v.at(0, 3).toText(), clientId);
    // The client's name is stored in the vehicle next to the id, so it has to be filled in from
    // the client just created.
    EXPECT_EQ(v.at(0, 4).toText(), "Nora Quill");
    // Sorted by name, which puts "Home" in row 0 and "Second" in row 1 for the checks below.
    const SqlResult p = a.query("SELECT name, unit_count, units, property_type FROM properties ORDER BY name");
    ASSERT_EQ(p.rowCount(), 2);
    EXPECT_EQ(p.at(0, 0).toText(), "Home");
    // Three units were sent; the empty one is dropped, and the count agrees with the stored list.
    EXPECT_EQ(p.at(0, 1).toInteger(), 2);
    EXPECT_EQ(p.at(0, 2).toText(), R"(["A","3"])");
    // The form gave no type for this property, so it falls back to residential; the second one
    // keeps the office type it came with.
    EXPECT_EQ(p.at(0, 3).toText(), "properties.type_residential");
    EXPECT_EQ(p.at(1, 3).toText(), "properties.type_office");
    const struct {
        const char* table;
        int entries;
    } histories[] = {{"client_history", 1}, {"vehicle_history", 1}, {"property_history", 2}};
    // One history entry for each record made: a client, a vehicle and two properties. The note is
    // the same in all of them and tells that they came from a form.
    for (const auto& h : histories)
        EXPECT_EQ(a.count(QString("SELECT COUNT(*) FROM %1 WHERE type = 'created' AND note = "
                                  "'form_link.submitted_via_form'")
                              .arg(h.table)),
                  h.entries)
            << h.table;
    EXPECT_TRUE(serverRow("clients", clientId)) << "created online";

    // Removed here at once and on the backend once the queue is sent.
    EXPECT_EQ(a.count("SELECT COUNT(*) FROM form_submissions WHERE id = ? AND deleted_at IS NOT NULL", {onA.id}), 1);
    std::vector<dev::RowChange> changes;
    // The present listener is kept and still called by the recording one, so that others who
    // follow the store miss nothing while the queue is sent.
    auto publish = server->store().onChange;
    server->store().onChange = [&changes, publish](const dev::RowChange& change) {
        changes.push_back(change);
        if (publish) publish(change);
    };
    await(a.engine->drainPendingOps());
    // Has to be put back before the test ends, since the recording lambda refers to the local
    // `changes`.
    server->store().onChange = publish;
    EXPECT_FALSE(serverRow("form_submissions", onA.id));
    // Device B hears of the deletion as the realtime channel tells it, and drops its copy.
    RealtimeFeed feedB;
    feedB.setDatabase(b.db);
    feedB.setBackend(client.get());
    feedB.setOnline([] { return true; });
    int deletions = 0;
    for (const dev::RowChange& change : changes) {
        // Sending the queue may change other rows too; the deletion of submissions is what device
        // B is told about here.
        if (change.table != "form_submissions" || change.type != "DELETE") continue;
        RealtimeRowChange event;
        event.eventType = change.type;
        event.table = change.table;
        // The removed row is taken from the old record if the store filled it, otherwise from the
        // record itself, so the event names the row to drop.
        event.oldRecord = change.oldRecord.is_object() ? change.oldRecord : change.record;
        await(feedB.handleRealtimeEvent(change.table, event));
        ++deletions;
    }
    EXPECT_EQ(deletions, 1);
    // B has not pulled since, so its copy can have gone through the event alone.
    EXPECT_TRUE(await(firstList(b.repo->watchSubmissions())).empty());

    // A second submission processed on A first is refused on B by the backend.
    const QString secondId = submit(link, customer());
    // Both devices pull before either one processes, so each holds the submission as pending and B
    // cannot tell beforehand that A was faster.
    const FormSubmission secondOnA = pulled(a, secondId);
    const FormSubmission secondOnB = pulled(b, secondId);
    EXPECT_TRUE(await(a.repo->processSubmission(secondOnA)).success);
    // Starts after A's run, so the message counted below can come from B's run alone.
    LogCapture log;
    EXPECT_FALSE(await(b.repo->processSubmission(secondOnB)).success);
    EXPECT_EQ(log.count("Form submission " + secondId + " already claimed on server — skipping cascade"), 1);
    // B has never pulled A's records, so its tables must be empty unless its refused run wrote
    // something.
    for (const char* table : {"clients", "vehicles", "properties", "client_history"})
        EXPECT_EQ(b.count(QString("SELECT COUNT(*) FROM %1").arg(table)), 0) << table;
    const std::vector<FormSubmission> shownOnB = await(firstList(b.repo->watchSubmissions()));
    ASSERT_EQ(shownOnB.size(), 1u);
    EXPECT_TRUE(shownOnB[0].isProcessed) << "it shows as processed there";
    EXPECT_FALSE(await(b.repo->processSubmission(shownOnB[0])).success) << "a claimed row is not claimed again";
}

// When a link names a client, the submission adds properties to that client and leaves the
// client's own fields alone. The submitted contact data differ from the stored ones, so an
// overwrite would show.
TEST_F(FormLinkRepoTest, ABoundLinkAttachesTheRecordsToItsClient) {
    Json stored{{"name", "Ada Lock"}, {"phone", "+4930111"}, {"email", "ada@example.test"}};
    const QString clientId = await(a.repo->clients().insertClient(stored));
    const FormLink link = makeLink(a, "property", clientId);
    Json other = customer();
    // A blank name refuses a submission on an unbound link; here the client is already known, and
    // the run must succeed.
    other["name"] = "";
    const FormSubmission s = submitAndPull(a, link, other, Json::array(), twoProperties());
    EXPECT_TRUE(await(a.repo->findMatchingClients(s)).empty()) << "a bound link needs no match";

    EXPECT_TRUE(await(a.repo->processSubmission(s)).success) << "no name is needed for a bound link";
    const SqlResult c = a.query("SELECT name, phone, email, company FROM clients");
    ASSERT_EQ(c.rowCount(), 1) << "no new client";
    EXPECT_EQ(c.at(0, 1).toText(), "+4930111");
    EXPECT_EQ(c.at(0, 2).toText(), "ada@example.test");
    EXPECT_EQ(c.at(0, 3).toText(), "") << "the submitted company is not written into the client";
    // Both properties carry the stored name 'Ada Lock' and not the blank one from the form.
    EXPECT_EQ(a.count("SELECT COUNT(*) FROM properties WHERE client_id = ? AND client_name = 'Ada Lock'", {clientId}),
              2);
    // The client existed before, so its history gets an 'updated' entry where a newly created
    // client gets 'created'.
    EXPECT_EQ(a.count("SELECT COUNT(*) FROM client_history WHERE client_id = ? AND type = 'updated' AND note = "
                      "'form_link.submitted_via_form'",
                      {clientId}),
              1);
}

// Lets a run break off halfway and checks both sides of the claim: the local one is taken back,
// the one on the backend stays. The device remembers that this claim is its own, which is what
// makes the retry possible.
TEST_F(FormLinkRepoTest, AFailedRunLeavesNothingBehindAndARetrySucceeds) {
    const FormLink link = makeLink(a);
    const FormSubmission s = submitAndPull(a, link, customer(), twoVehicles(), twoProperties());
    // Refuses the second property of the submission. ABORT undoes just the failing insert, so
    // records written by earlier statements disappear only if the repository rolls them back.
    a.db->executeBlocking("CREATE TRIGGER refuse_second BEFORE INSERT ON properties WHEN NEW.name = 'Second' "
                          "BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
    LogCapture log;
    // A broken run throws; a result without success is what a refused submission gives.
    EXPECT_ANY_THROW(await(a.repo->processSubmission(s)));
    EXPECT_EQ(log.count("rolling back cascade"), 1);
    for (const char* table : {"clients", "vehicles", "properties"})
        EXPECT_EQ(a.count(QString("SELECT COUNT(*) FROM %1 WHERE deleted_at IS NULL").arg(table)), 0) << table;
    std::vector<FormSubmission> shown = await(firstList(a.repo->watchSubmissions()));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(shown[0].isProcessed) << "pending again";
    // From here on device and backend disagree: pending here, processed there.
    EXPECT_EQ((*serverRow("form_submissions", s.id))["is_processed"], true) << "the backend claim stays";

    // A pull meanwhile keeps it pending: the backend's claim is this device's own.
    await(a.repo->pullSubmissionsFromCloud());
    shown = await(firstList(a.repo->watchSubmissions()));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(shown[0].isProcessed);

    a.db->executeBlocking("DROP TRIGGER refuse_second");
    // The backend row is already claimed, which would turn another device away. The claim held
    // since the first run lets this one through.
    EXPECT_TRUE(await(a.repo->processSubmission(shown[0])).success);
    // Two runs, but one live client: the retry starts afresh and does not add to the first
    // attempt.
    EXPECT_EQ(a.count("SELECT COUNT(*) FROM clients WHERE deleted_at IS NULL"), 1);
    EXPECT_EQ(a.count("SELECT COUNT(*) FROM properties WHERE deleted_at IS NULL"), 2);
    EXPECT_TRUE(a.repo->heldClaims(userId).isEmpty()) << "a finished run lets its claim go";
}

// Covers the time between a run made offline and the sending of its delete, when the backend still
// offers the submission as pending.
TEST_F(FormLinkRepoTest, AnOfflineRunStaysRemovedWhenAPullComesBeforeItsDelete) {
    const FormLink link = makeLink(a);
    const FormSubmission s = submitAndPull(a, link, customer());
    a.state = ConnectivityState::offline;
    EXPECT_TRUE(await(a.repo->processSubmission(s)).success);
    // The delete waits in the queue under the user's id, once.
    EXPECT_EQ(a.count("SELECT COUNT(*) FROM sync_queue WHERE table_name = 'form_submissions' AND operation = "
                      "'DELETE' AND user_id = ?",
                      {userId}),
              1);
    a.state = ConnectivityState::online;
    await(a.repo->pullSubmissionsFromCloud());  // the backend still has it, pending
    EXPECT_TRUE(await(firstList(a.repo->watchSubmissions())).empty());
    // The local row stays marked as deleted; the pull must not bring it back to life with the
    // backend's pending copy.
    EXPECT_EQ(a.count("SELECT COUNT(*) FROM form_submissions WHERE id = ? AND deleted_at IS NOT NULL", {s.id}), 1);
    // `s` was read before the run and still says pending, so the refusal has to come from the
    // state in the database and not from the object handed in.
    EXPECT_FALSE(await(a.repo->processSubmission(s)).success) << "no second client";
    EXPECT_EQ(a.count("SELECT COUNT(*) FROM clients"), 1);
}

TEST_F(FormLinkRepoTest, RefusedRunsChangeNothing) {
    const FormLink link = makeLink(a);
    Json nameless = customer();
    // Two spaces count as no name, because the name is trimmed before it is checked.
    nameless["name"] = "  ";
    const FormSubmission blank = submitAndPull(a, link, nameless);
    EXPECT_FALSE(await(a.repo->processSubmission(blank)).success);
    EXPECT_FALSE(await(firstList(a.repo->watchSubmissions()))[0].isProcessed) << "no claim: it stays pending";
    // The name is checked before the claim, so the backend row is untouched as well and the
    // submission can still be processed elsewhere.
    EXPECT_EQ((*serverRow("form_submissions", blank.id))["is_processed"], false);

    // An expired link refuses, naming the link and its expiry.
    a.db->executeBlocking("UPDATE form_links SET expires_at = '2020-01-01T00:00:00.000Z'");
    LogCapture log;
    Json named = customer();
    FormSubmission late = blank;
    // Same pending row, but with a full name, so that the expired link is the one reason left for
    // a refusal.
    late.clientData = named;
    EXPECT_FALSE(await(a.repo->processSubmission(late)).success);
    EXPECT_EQ(log.count("Form link " + link.id + " expired at 2020-01-01T00:00:00.000Z, rejecting submission"), 1);
    EXPECT_EQ(a.count("SELECT COUNT(*) FROM clients"), 0);

    // Another account's row with the same id on this device is not this user's.
    a.db->executeBlocking("UPDATE form_links SET expires_at = '2999-01-01T00:00:00.000Z'");
    a.db->executeBlocking("UPDATE form_submissions SET user_id = 'someone-else'");
    // The claim looks at the owner as well as the id. The row now belongs to another user, so
    // nothing is claimed, and the count below confirms that the row was not marked.
    EXPECT_FALSE(await(a.repo->claimSubmissionLocally(late)));
    EXPECT_EQ(a.count("SELECT COUNT(*) FROM form_submissions WHERE is_processed = 1"), 0);
}

// Deleting a link hides it at once and queues the delete for the backend. Without a signed-in user
// the calls differ: deleteLink throws, enqueueSubmissionDelete quietly does nothing, and
// processSubmission reports no success.
TEST_F(FormLinkRepoTest, DeletingNeedsAUserAndNothingIsQueuedUnderNobody) {
    const FormLink link = makeLink(a);
    const FormSubmission s = submitAndPull(a, link, customer());
    await(a.repo->deleteLink(link.id));
    EXPECT_TRUE(await(firstList(a.repo->watchLinks())).empty());
    EXPECT_EQ(a.count("SELECT COUNT(*) FROM form_submissions WHERE id = ? AND deleted_at IS NULL", {s.id}), 1)
        << "its submissions stay";
    EXPECT_EQ(a.count("SELECT COUNT(*) FROM sync_queue WHERE table_name = 'form_links' AND record_id = ? AND "
                      "operation = 'DELETE'",
                      {link.id}),
              1);

    await(client->signOut());
    EXPECT_THROW(await(a.repo->deleteLink(link.id)), std::runtime_error);
    // Taken after the failed deleteLink, so the comparison covers just the call that follows.
    const qint64 queued = a.count("SELECT COUNT(*) FROM sync_queue");
    await(a.repo->enqueueSubmissionDelete(s.id, Json::object()));
    EXPECT_EQ(a.count("SELECT COUNT(*) FROM sync_queue"), queued);
    EXPECT_FALSE(await(a.repo->processSubmission(s)).success);
    EXPECT_TRUE(await(firstList(a.repo->watchLinks())).empty());
}

}  // namespace
}  // namespace qw
