// The client picker and the quick-add client sheet over live tables: the three orders, the
// search through vehicles, the picked client's map, the checks of the sheet, one client per
// sheet, and values typed in the full client form coming back into the sheet.
#include "features_fixture.h"

#include "core/async.h"
#include "core/timer.h"
#include "core/translations.h"
#include "features/clients/add_client_screen.h"
#include "features/clients/client_pick_page.h"
#include "features/clients/client_selection_screen.h"
#include "features/clients/quick_add_client_sheet.h"
#include "features/properties/property_repo.h"
#include "features/records/spark_target.h"
#include "features/vehicles/vehicle_repo.h"
#include "support/asset_owner_searches.h"
#include "sync/sync_engine.h"
#include "ui/app_router.h"
#include "ui/display/app_text.h"
#include "ui/form_text_field.h"
#include "ui/inputs/phone_number_field.h"
#include "ui/lists/search_input.h"
#include "ui/sheets/quick_add_flow.h"
#include "ui/ui_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>

namespace qw::test {
namespace {

// Leaving out updated makes a client that was never changed, for which the recent order has to use
// the creation time. The name is read as UTF-8 because it may hold letters such as É.
Client clientNamed(const char* id, const char* name, Instant created, std::optional<Instant> updated = std::nullopt) {
    Client c;
    c.id = QString::fromLatin1(id);
    c.name = QString::fromUtf8(name);
    c.createdAt = created;
    c.updatedAt = updated;
    return c;
}

// Keeps order and duplicates, so the result can be compared directly with an expected order. The
// pointers are borrowed and must not be null.
QStringList idsOf(const std::vector<const Client*>& clients) {
    QStringList out;
    for (const Client* c : clients) out << c->id;
    return out;
}

TEST(ClientPickerOrder, NamesInCodeUnitOrderAndTheLastChangeFirst) {
    const Instant now = Instant::utc(2026, 6, 1, 12);
    // Created last year but changed today, against created yesterday and never changed.
    const std::vector<Client> clients = {
        clientNamed("adam", "adam", now.addSeconds(-86400)),
        clientNamed("zed", "Zed", now.addSeconds(-365 * 86400), now.addSeconds(-60)),
        clientNamed("emil", "Émil", now.addSeconds(-2 * 86400)),
    };
    // By code unit Z is 0x5A, a is 0x61 and É is 0xC9, so Zed comes before adam and Émil comes
    // last. For recent, zed changed a minute ago, adam was created a day ago and emil two days
    // ago. An unknown sort name gives the same order as recent.
    const struct {
        const char* sort;
        QStringList order;
    } cases[] = {
        {"az", {"zed", "adam", "emil"}},
        {"za", {"emil", "adam", "zed"}},
        {"recent", {"zed", "adam", "emil"}},
        {"unknown", {"zed", "adam", "emil"}},
    };
    // No query: every client, in the sort's order.
    const SeciciArama noSearch([](const QString&) -> QCoro::Task<QSet<QString>> { co_return QSet<QString>{}; }, [] {});
    for (const auto& c : cases) EXPECT_EQ(idsOf(clientsForPicker(clients, c.sort, noSearch)), c.order) << c.sort;
}

TEST(ClientPickerOrder, ASearchShowsOnlyItsMatchesBestFirstAndTiesInTheSortsOrder) {
    const Instant now = Instant::utc(2026, 6, 1, 12);
    // The ranking depends on the current time, so the clock is pinned. The setting is static and
    // must be taken back at the end of the test.
    Clock::setNowForTesting(now);
    const Instant old = now.addSeconds(-400 * 86400);  // too old for a recency bonus
    const std::vector<Client> clients = {
        clientNamed("later", "Jo Lee", old),  clientNamed("equal", "Lee", old),
        clientNamed("within", "Ashlee", old), clientNamed("prefix", "Leeds Co", old),
        clientNamed("unfound", "Lee", old),   clientNamed("tie", "Ann Lee", old),
    };
    // Leaves out "unfound", which has the same name as "equal". It would rank on top by name, so
    // its absence shows that the search result alone decides who is listed.
    const QSet<QString> found = {"later", "equal", "within", "prefix", "tie"};
    SeciciArama search([found](const QString&) -> QCoro::Task<QSet<QString>> { co_return found; }, [] {});
    search.setQuery(QStringLiteral("lee"));
    // The result arrives asynchronously. Until the search is active the list would still be
    // unfiltered.
    ASSERT_TRUE(waitUntil([&] { return search.isActive(); }));
    // "Lee" is equal, "Leeds Co" starts with the text, "Ann Lee" and "Jo Lee" have it at a later
    // word, and "Ashlee" has it inside a word. Only the two in the same rank change places between
    // az and za, so the sort decides within a rank and never across ranks.
    const struct {
        const char* sort;
        QStringList order;
    } cases[] = {
        // Equal, prefix, start of a later word (ties by name), anywhere; the unfound one never.
        {"az", {"equal", "prefix", "tie", "later", "within"}},
        {"za", {"equal", "prefix", "later", "tie", "within"}},
    };
    for (const auto& c : cases) EXPECT_EQ(idsOf(clientsForPicker(clients, c.sort, search)), c.order) << c.sort;
    // Gives the real clock back, otherwise later tests in the same process would go on reading
    // June 2026.
    Clock::setNowForTesting(std::nullopt);
}

TEST(ClientPickerLine, ThePhonesDecideAndTheCompanyStandsInForNone) {
    const struct {
        QStringList phones;
        const char* company;
        const char* line;
    } cases[] = {
        {{}, "Acme", "Acme"},
        {{}, "", ""},
        {{"  "}, "Acme", "Acme"},  // an empty number is no number
        {{"0171 1"}, "Acme", "0171 1"},
        {{"0171 1", "0171 2"}, "", "0171 1  +1"},
        {{"0171 1", "0171 2", "0171 3"}, "Acme", "0171 1  +2"},
    };
    for (const auto& c : cases) {
        Client client;
        client.name = QStringLiteral("Ann");
        client.company = QString::fromUtf8(c.company);
        // The first number goes to the main phone field and the rest to the extra list. With no
        // numbers the phone stays unset, which is a different input from the blank number in the
        // third case.
        if (!c.phones.isEmpty()) client.phone = c.phones.first();
        for (qsizetype i = 1; i < c.phones.size(); ++i) client.extraPhones << ExtraPhone{c.phones[i], QString()};
        // The "+n" counts the numbers beyond the one shown: three numbers give "0171 1  +2". The
        // company is used only when there is no number to show.
        EXPECT_EQ(clientPickerSecondLine(client), QString::fromUtf8(c.line)) << c.phones.join(',').toStdString();
    }
}

TEST(SparkTargets, OnlyACreateTargetOpensARegisteredForm) {
    int built = 0;
    // The registration is kept in static state and holds a reference to the local counter, so it
    // must be removed before this test returns.
    SparkTarget::registerCreateForm(TodoLinkType::client, [&built]() -> QWidget* {
        ++built;
        return new QWidget;
    });
    const struct {
        TodoLinkType kind;
        std::optional<QString> target;
        bool opens;
    } cases[] = {
        {TodoLinkType::client, QString("/clients?action=create"), true},
        {TodoLinkType::client, QString("/clients?action=edit"), false},
        {TodoLinkType::client, std::nullopt, false},
        {TodoLinkType::vault, QString("/vault?action=create"), false},  // none put in here
    };
    for (const auto& c : cases) {
        // The caller owns the screen it gets, so each one is deleted at the end of its round. A
        // null result means that there is no form to open.
        std::unique_ptr<QWidget> screen(
            SparkTarget::createFormScreen(c.target ? SparkTarget::withTarget(SparkKind::komut, *c.target, c.kind)
                                                   : SparkTarget::forRecord(c.kind, {})));
        EXPECT_EQ(screen != nullptr, c.opens) << c.target.value_or("<none>").toStdString();
    }
    // One build for four requests: a refused target does not even call the factory, so no widget
    // is made and thrown away.
    EXPECT_EQ(built, 1);
    // Registering an empty function takes the form out again, and the check below confirms that a
    // target which opened before now opens nothing.
    SparkTarget::registerCreateForm(TodoLinkType::client, {});
    EXPECT_FALSE(SparkTarget::createFormScreen(
        SparkTarget::withTarget(SparkKind::komut, QString("action=create"), TodoLinkType::client)));
}

// Puts a sync engine that believes it is offline, the three repos and a hand-driven pick timer
// around the signed-in user. No clients are seeded, so each test inserts exactly the rows it
// needs.
class ClientPickerTest : public FeaturesTest {
protected:
    void SetUp() override {
        FeaturesTest::SetUp();
        me_ = signIn();
        // The engine gets its database and backend before the client repo is handed a pointer to
        // it.
        engine_.setDatabase(&db());
        engine_.setBackend(client.get());
        // Reporting offline keeps the results independent of any connection: what the tests check
        // is what was written to the local tables.
        engine_.setConnectivityForTest([] { return ConnectivityState::offline; });
        clients_ = std::make_unique<ClientRepo>(deps());
        clients_->setSyncEngine(&engine_);
        vehicles_ = std::make_unique<VehicleRepo>(deps());
        properties_ = std::make_unique<PropertyRepo>(deps());
    }
    void TearDown() override {
        // The client repo points at engine_, so it is dropped before the base class takes down its
        // own part.
        clients_.reset();
        FeaturesTest::TearDown();
    }

    ClientSelectionScreen::Deps pickerDeps() {
        ClientSelectionScreen::Deps d;
        d.repo = *clients_;
        PickerSearchScope scope;
        scope.clients = clients_.get();
        scope.assetOwners = test::assetOwnerSearches(*vehicles_, *properties_);
        // Looks the module up at call time, and one missing from the map counts as on. A test can
        // therefore switch a module off while a picker is already open.
        scope.moduleEnabled = [this](const QString& m) { return modules_.value(m, true); };
        d.scope = scope;
        d.close = [this](std::optional<QVariantMap> result) {
            // Counting the closes separately tells "not closed yet" from "closed without a
            // client", since closedWith_ is empty in both.
            ++closes_;
            closedWith_ = result;
        };
        // The pick pause runs on its own timers and not on timers_, so settle() with its 400
        // cannot use up the 200 ms by accident.
        d.timers = &pickTimers_;
        return d;
    }
    void settle() {
        // The first drain delivers table changes, which may start timers. The advance lets those
        // run out, and the second drain delivers what they set off.
        drainEvents();
        timers_.advance(400);
        drainEvents();
    }

    // A sheet's state is shared, so it can outlast one form widget. Each hand-over is appended to
    // saved_, which lets a test see how often it happened.
    std::shared_ptr<ClientQuickAddState> sheetState() {
        auto state = std::make_shared<ClientQuickAddState>();
        state->deps.repo = *clients_;
        state->deps.defaultCountryCode = [] { return QStringLiteral("DE"); };
        state->onSaved = [this](QVariantMap result) { saved_.push_back(result); };
        return state;
    }
    static void typePhone(ClientQuickForm& form, const QString& text) { form.phoneField()->input()->setText(text); }
    // Counts every row of the table, whoever owns it and whether deleted or not, so a stray second
    // insert cannot hide.
    qint64 clientCount() { return db().selectBlocking("SELECT COUNT(*) FROM clients").at(0, 0).toInteger(); }

    QString me_;
    // Declared before the repos, so it is destroyed after them and the pointer held by clients_
    // stays valid.
    SyncEngine engine_;
    std::unique_ptr<ClientRepo> clients_;
    std::unique_ptr<VehicleRepo> vehicles_;
    std::unique_ptr<PropertyRepo> properties_;
    QHash<QString, bool> modules_;
    ManualTimerSource pickTimers_;
    int closes_ = 0;
    std::optional<QVariantMap> closedWith_;
    std::vector<QVariantMap> saved_;
};

TEST_F(ClientPickerTest, AVehiclePlateFindsItsOwnerOnlyWhileVehiclesAreOn) {
    insert("clients", {{"id", "c1"}, {"user_id", me_}, {"name", "Ann Lee"}, {"phone", "+4930111"}});
    insert("clients", {{"id", "c2"}, {"user_id", me_}, {"name", "Bob Stone"}});
    insert("vehicles", {{"id", "v1"},
                        {"user_id", me_},
                        {"make", "VW"},
                        {"model", "Golf"},
                        {"license_plate", "HB-Q 77"},
                        {"client_id", "c2"}});
    drainEvents();
    ClientSelectionScreen picker(pickerDeps());
    picker.resize(800, 700);
    ASSERT_TRUE(waitUntil([&] { return picker.shown() == ClientSelectionScreen::Shown::list; }));
    EXPECT_EQ(picker.shownIdsForTest().size(), 2);

    picker.setSearchTextForTest("HB-Q 77");
    // No client name or phone contains the plate, so c2 can be reached only through its vehicle.
    ASSERT_TRUE(waitUntil([&] { return picker.shownIdsForTest() == QStringList{"c2"}; }));

    // The module is switched off while the picker stays open, and the query is then emptied first
    // so that typing the same plate again starts a new search.
    modules_["vehicles"] = false;
    picker.setSearchTextForTest("");
    ASSERT_TRUE(waitUntil([&] { return picker.shownIdsForTest().size() == 2; }));
    picker.setSearchTextForTest("HB-Q 77");
    // Clients exist but none match, which is a different state from an account without clients.
    ASSERT_TRUE(waitUntil([&] { return picker.shown() == ClientSelectionScreen::Shown::noResults; }));
    EXPECT_TRUE(picker.shownIdsForTest().isEmpty());

    // Bob has no phone: his map says "" for it, 200 ms after the tap.
    picker.setSearchTextForTest("Bob");
    ASSERT_TRUE(waitUntil([&] { return picker.shownIdsForTest() == QStringList{"c2"}; }));
    Client bob;
    bob.id = "c2";
    bob.name = "Bob Stone";
    picker.pick(bob);
    // 199 ms and then 1 ms pin the pause to exactly 200 ms: one step earlier nothing may have
    // closed.
    pickTimers_.advance(std::chrono::milliseconds(199));
    EXPECT_EQ(closes_, 0) << "not before the pause";
    pickTimers_.advance(std::chrono::milliseconds(1));
    ASSERT_EQ(closes_, 1);
    ASSERT_TRUE(closedWith_);
    EXPECT_EQ(closedWith_->value("id").toString(), "c2");
    EXPECT_EQ(closedWith_->value("phone").toString(), "");
    // Reading a missing key also gives an empty text, so the check above would pass without it.
    // This one proves that the key is really there.
    EXPECT_TRUE(closedWith_->contains("phone"));
    // The seven keys are id, name, phone, email, company, tax_number and address. They are present
    // even when the client has no value for them.
    EXPECT_EQ(closedWith_->keys().size(), 7);
}

// Opened on a router, the picker hands the chosen client back 200 ms after the choice, only
// while it is still the open top page.
TEST_F(ClientPickerTest, APickClosesWithTheClientOnlyWhenStillOnTop) {
    insert("clients", {{"id", "c1"}, {"user_id", me_}, {"name", "Ann Lee"}});
    enum class Meanwhile { nothing, closedByUser, pageAbove };
    struct Case {
        const char* name;
        Meanwhile meanwhile;
        bool returned;
        int depthAfter;
    };
    // The home page is depth 1 and the picker depth 2. A returned pick or the user's own closing
    // leads back to 1, while a page pushed above makes 3 and must leave the picker open
    // underneath.
    const std::vector<Case> cases = {
        {"left alone: closes with the client", Meanwhile::nothing, true, 1},
        {"closed within 200 ms: nothing returned", Meanwhile::closedByUser, false, 1},
        {"another page opened above: stays", Meanwhile::pageAbove, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own window, stack and router, so pages left open by the last case
        // cannot affect the depth here.
        QWidget window;
        auto* stack = new QStackedWidget(&window);
        AppRouter router(stack);
        router.addRoute(QStringLiteral("/"), [](const RouteMatch&) { return new QLabel(QStringLiteral("home")); });
        router.addRoute(QStringLiteral("/other"),
                        [](const RouteMatch&) { return new QLabel(QStringLiteral("other")); });
        router.go(QStringLiteral("/"));
        window.show();
        // The result is tracked and not awaited, because in the third case the picker stays open
        // and the wait would never end.
        auto result = track(ClientSelectionScreen::open(router, pickerDeps()));
        auto* picker = qobject_cast<ClientSelectionScreen*>(router.currentPage());
        ASSERT_NE(picker, nullptr);
        QLineEdit* field = picker->searchField()->findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        field->setFocus();
        // focusWidget() names the child that last took the focus inside this page, so the check
        // does not need the window to be active.
        ASSERT_EQ(picker->focusWidget(), field);

        Client ann;
        ann.id = QStringLiteral("c1");
        ann.name = QStringLiteral("Ann Lee");
        ann.phone = QStringLiteral("0170 1234567");
        ann.taxNumber = QStringLiteral("DE123");
        // The returned values come from this object and not from the table, where Ann has neither
        // a phone nor a tax number.
        picker->pick(ann);
        EXPECT_EQ(picker->focusWidget(), nullptr) << "the field lets go of the keyboard at once";
        pickTimers_.advance(std::chrono::milliseconds(100));
        // Both interruptions happen 100 ms into the pause, so the timer still fires at 200 ms and
        // must find out for itself that the picker is no longer on top.
        if (c.meanwhile == Meanwhile::closedByUser) router.popWithoutValue();
        if (c.meanwhile == Meanwhile::pageAbove)
            detach(router.push(QStringLiteral("/other")), &router, QStringLiteral("test"));
        pickTimers_.advance(std::chrono::milliseconds(99));
        drainEvents();
        // At 199 ms in total the result may be complete only if the user closed the page, and then
        // it carries no value.
        EXPECT_EQ(result->done, c.meanwhile == Meanwhile::closedByUser) << "not before 200 ms";
        pickTimers_.advance(std::chrono::milliseconds(1));
        drainEvents();
        EXPECT_EQ(router.depth(), c.depthAfter);
        EXPECT_EQ(result->done && result->value.has_value(), c.returned);
        if (c.returned && result->value) {
            // Fields the client lacks are returned as empty text and not left out, so the
            // receiving form can read every key.
            const QVariantMap expected = {
                {"id", "c1"},    {"name", "Ann Lee"},     {"phone", "0170 1234567"}, {"email", ""},
                {"company", ""}, {"tax_number", "DE123"}, {"address", ""},
            };
            EXPECT_EQ(*result->value, expected);
        }
    }
}

// The quick-add list finds a client by a phone number typed in another notation and by a plate
// of the client's vehicle; a client added while a search is open joins its result.
TEST_F(ClientPickerTest, TheQuickAddListSearchesPhonesVehiclesAndFollowsTheTables) {
    insert("clients", {{"id", "c1"}, {"user_id", me_}, {"name", "Ann Lee"}, {"phone", "030 1234567"}});
    insert("clients", {{"id", "c2"}, {"user_id", me_}, {"name", "Bob Stone"}});
    insert("vehicles", {{"id", "v1"},
                        {"user_id", me_},
                        {"make", "VW"},
                        {"model", "Golf"},
                        {"license_plate", "HB-Q 77"},
                        {"client_id", "c2"}});
    drainEvents();
    ClientPicker list([](const Client&) {}, *clients_, nullptr, pickerDeps().scope);
    const auto shownIds = [&list] { return idsOf(list.clients()); };
    // The timers move only when a test advances them, so each poll settles again. Waiting alone
    // would never let a delayed query run.
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return shownIds().size() == 2;
    }));

    // Stored 030 1234567 and both typed forms share 301234567 behind the leading zero or the
    // country code. "Cara" finds nobody yet, and as the last case it stays the open search for the
    // insert below.
    const struct {
        const char* query;
        QStringList ids;
    } cases[] = {
        {"+49 30 1234567", {"c1"}}, {"0049301234567", {"c1"}}, {"HB-Q 77", {"c2"}}, {"stone", {"c2"}}, {"Cara", {}},
    };
    for (const auto& c : cases) {
        list.search(QString::fromUtf8(c.query));
        EXPECT_TRUE(waitUntil([&] {
            settle();
            return shownIds() == c.ids;
        })) << c.query
            << " shows " << shownIds().join(',').toStdString();
    }
    // The row widgets must go as well as the data, or the user could still tap a client that no
    // longer matches.
    EXPECT_EQ(list.rows().size(), 0);

    // No new search is typed: the table change alone has to run the open one again, and Cara then
    // joins its result.
    insert("clients", {{"id", "c3"}, {"user_id", me_}, {"name", "Cara Diaz"}});
    EXPECT_TRUE(waitUntil([&] {
        settle();
        return shownIds() == QStringList{"c3"};
    })) << shownIds().join(',').toStdString();
    ASSERT_EQ(list.rows().size(), 1);
}

// The picker's last row makes a client in the quick sheet on the same flow; the saved client is
// handed on like a listed one, and the host returns to its own page from under both pages.
TEST_F(ClientPickerTest, AClientMadeFromThePickerIsPickedAndTheFlowReturnsToTheForm) {
    QuickAddPage form;
    form.title = QStringLiteral("Form");
    QuickAddFlow flow(form);
    std::vector<ClientRef> picked;
    // Remembers the depth before any page is pushed, here 0, as the target for going back past
    // both the picker and the sheet.
    const int formPage = flow.depth();
    QuickAddPage pick;
    pick.title = translate("selection.select_client");
    pick.body = [&] {
        return clientPickerBody(
            &flow,
            [&](const ClientRef& c) {
                picked.push_back(c);
                // Goes back to a fixed depth and not by one page, because a pick may come from the
                // list or from the sheet above it.
                flow.goBackTo(formPage);
            },
            *clients_);
    };
    flow.push(pick);
    // body() builds a new widget that this test owns, so its parts can be used without showing the
    // flow in a window.
    std::unique_ptr<QWidget> picker(flow.current().body());
    auto* list = qobject_cast<ClientPicker*>(picker.get());
    ASSERT_TRUE(list);
    // No clients yet: the list says so, and the new-client row is there all the same.
    EXPECT_TRUE(waitUntil([&] {
        // isVisibleTo asks whether the text would show if the list were shown. Plain visibility
        // would be false here, since the list itself is never put on screen.
        for (const AppText* t : list->findChildren<AppText*>())
            if (t->isVisibleTo(list) && t->text() == translate("clients.no_clients_found")) return true;
        return false;
    }));
    ASSERT_TRUE(list->newRow());
    QTest::mouseClick(list->newRow(), Qt::LeftButton);
    // The click pushes the sheet onto the same flow, so the current page is now the new-client
    // form above the picker.
    ASSERT_EQ(flow.current().title, translate("clients.new_client"));

    std::unique_ptr<QWidget> sheet(flow.current().body());
    auto* quick = qobject_cast<ClientQuickForm*>(sheet.get());
    ASSERT_TRUE(quick);
    // The blanks around the name must be gone both from the saved row and from the client handed
    // on.
    quick->nameField()->setText(" Ada Byron ");
    typePhone(*quick, "+49 30 1234567");
    await(quick->save());

    ASSERT_EQ(picked.size(), 1u);
    const SqlResult row = db().selectBlocking("SELECT id, name FROM clients");
    ASSERT_EQ(row.rowCount(), 1);
    // The id handed on must be that of the stored row, or the form would refer to a client that
    // does not exist.
    EXPECT_EQ(picked[0].id, row.at(0, 0).toText());
    EXPECT_EQ(picked[0].name, "Ada Byron");
    EXPECT_EQ(flow.current().title, "Form");
    EXPECT_EQ(flow.depth(), 0);
}

// Without a search the six clients changed last, newest first (a client never changed counts
// from its creation); a search lists every match, however many.
TEST_F(ClientPickerTest, TheQuickAddListShowsTheSixChangedLastUntilASearch) {
    const struct {
        const char* id;
        const char* created;
        const char* updated;  // nullptr: never changed
    } rows[] = {
        {"c1", "2026-01-01T10:00:00Z", "2026-05-08T10:00:00Z"}, {"c2", "2026-05-07T10:00:00Z", nullptr},
        {"c3", "2026-01-03T10:00:00Z", "2026-05-02T10:00:00Z"}, {"c4", "2026-05-06T10:00:00Z", nullptr},
        {"c5", "2026-01-05T10:00:00Z", "2026-05-05T10:00:00Z"}, {"c6", "2026-05-01T10:00:00Z", nullptr},
        {"c7", "2026-01-07T10:00:00Z", "2026-05-04T10:00:00Z"}, {"c8", "2026-05-03T10:00:00Z", nullptr},
    };
    for (const auto& r : rows) {
        const QString id = QString::fromLatin1(r.id);
        insert("clients", {{"id", id},
                           {"user_id", me_},
                           {"name", QStringLiteral("Smith ") + id},
                           {"created_at", QString::fromLatin1(r.created)},
                           {"updated_at", r.updated ? SqlValue(QString::fromLatin1(r.updated)) : SqlValue()}});
    }
    drainEvents();
    ClientPicker list([](const Client&) {}, *clients_, nullptr, pickerDeps().scope);
    const QStringList newest = {"c1", "c2", "c4", "c5", "c7", "c8"};
    EXPECT_TRUE(waitUntil([&] {
        settle();
        return idsOf(list.clients()) == newest;
    })) << idsOf(list.clients()).join(',').toStdString();
    EXPECT_EQ(list.rows().size(), 6);

    list.search(QStringLiteral("Smith"));
    EXPECT_TRUE(waitUntil([&] {
        settle();
        // All eight are named Smith, so the search returns more than the six of the resting list
        // and shows that this limit does not apply to matches.
        return list.clients().size() == 8u;
    })) << idsOf(list.clients()).join(',').toStdString();
}

TEST_F(ClientPickerTest, AnAccountWithoutClientsSaysSoWhateverTheSearch) {
    ClientSelectionScreen picker(pickerDeps());
    ASSERT_TRUE(waitUntil([&] { return picker.shown() == ClientSelectionScreen::Shown::noClients; }));
    // Typing must not switch the screen to "no results", which would suggest that another search
    // could help when there is nothing to find.
    picker.setSearchTextForTest("anything");
    settle();
    EXPECT_EQ(picker.shown(), ClientSelectionScreen::Shown::noClients);
}

TEST_F(ClientPickerTest, TheQuickSheetChecksNameAndPhone) {
    auto state = sheetState();
    ClientQuickForm form(state);
    // The bad numbers are told apart: nine digits behind the plus are called invalid, while
    // sixteen get the message that a phone is required. Each of the first four cases breaks one
    // field, so the other field must stay without an error.
    const struct {
        const char* name;
        const char* phone;
        const char* nameError;   // nullptr: none
        const char* phoneError;  // nullptr: none
    } cases[] = {
        {"   ", "+49 30 1234567", "clients.name_required", nullptr},
        {"Nora", "", nullptr, "common.required"},
        {"Nora", "+123 456 789", nullptr, "auth.phone_invalid"},
        {"Nora", "+1234 5678 9012 3456", nullptr, "quick_add.phone_required"},
        {"Nora", "+49 30 1234567", nullptr, nullptr},
    };
    // One form serves all cases, so an error left standing from the row before would fail the next
    // one. The last, valid row must remove the phone error.
    for (const auto& c : cases) {
        form.nameField()->setText(c.name);
        typePhone(form, c.phone);
        const bool ok = form.validate();
        EXPECT_EQ(ok, !c.nameError && !c.phoneError) << c.name << " / " << c.phone;
        EXPECT_EQ(form.nameField()->validate().value_or(""), c.nameError ? translate(c.nameError) : QString())
            << c.phone;
        EXPECT_EQ(form.phoneField()->error().value_or(""), c.phoneError ? translate(c.phoneError) : QString())
            << c.phone;
    }
    // Validation by itself writes nothing, not even for the valid last row.
    EXPECT_EQ(clientCount(), 0);
}

TEST_F(ClientPickerTest, ASheetCreatesOneClientHoweverOftenItIsSaved) {
    auto state = sheetState();
    ClientQuickForm form(state);
    form.nameField()->setText("  Nora Quill ");
    typePhone(form, "30 1234567");
    // The name is trimmed, and the number typed without a country gets +49 from the default DE,
    // with its inner space kept. An empty email is collected as null and not as an empty text.
    const Json values = form.collectValues();
    EXPECT_EQ(values["name"], "Nora Quill");
    EXPECT_EQ(values["phone"], "+4930 1234567");
    EXPECT_EQ(values["country_code"], "DE") << "no country chosen: the default";
    EXPECT_TRUE(values["email"].is_null());

    auto first = form.save();
    // Started before the first save is awaited, as with a double tap. The sheet has to recognise
    // the running save and not insert a second client.
    auto second = form.save();  // pressed again while the first runs
    await(std::move(first));
    await(std::move(second));
    await(form.save());  // and once more after it finished
    EXPECT_EQ(clientCount(), 1);
    // Three calls give two hand-overs: the overlapping pair yields one, and the save after the
    // finished one passes on the client already made.
    ASSERT_EQ(saved_.size(), 2u) << "the same client is handed over again";
    EXPECT_EQ(saved_[0], saved_[1]);
    EXPECT_EQ(saved_[0].value("name").toString(), "Nora Quill");
    EXPECT_TRUE(saved_[0].value("email").isNull());
    // The history is checked as well, since a repeated save could leave one client row and still
    // log its creation twice.
    EXPECT_EQ(db().selectBlocking("SELECT COUNT(*) FROM client_history WHERE type = 'created'").at(0, 0).toInteger(),
              1);
}

TEST_F(ClientPickerTest, WhatIsTypedInTheFullFormComesBackIntoTheSheet) {
    QStackedWidget stack;
    AppRouter router(&stack);
    router.addRoute("/", [](const RouteMatch&) { return new QWidget; });
    router.go("/");
    auto state = sheetState();
    // The hook receives the sheet's memory and passes it to the full form, which is how values
    // travel in both directions without a saved client.
    state->deps.openFullForm = [&router](QuickFormMemory* memory) {
        return AddClientScreen::open(router, std::nullopt, memory);
    };
    ClientQuickForm form(state);
    form.nameField()->setText("Nora Quill");
    typePhone(form, "+49 30 1234567");

    // The task ends only when the full form closes, so it is kept and awaited later. Awaiting it
    // here would block before the test could type anything.
    auto full = form.openAllFields();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<AddClientScreen*>(router.currentPage()) != nullptr; }));
    auto* screen = static_cast<AddClientScreen*>(router.currentPage());
    // The page can be open before its fields are built, so the test waits for the name field
    // before using the form.
    ASSERT_TRUE(waitUntil([&] { return screen->form()->nameField() != nullptr; }));
    EXPECT_EQ(screen->form()->nameField()->text(), "Nora Quill") << "the full form starts with the quick values";
    screen->form()->addressField()->setText("Elm St 4");
    screen->form()->cityField()->setText("Bremen");
    router.popWithoutValue();  // back without saving there
    // Awaited after the page is closed, so that the typed values are back in the sheet's state
    // before the save below reads them.
    await(std::move(full));

    await(form.save());
    const SqlResult row = db().selectBlocking("SELECT name, address, city, phone FROM clients");
    // One row proves that leaving the full form without saving created nothing there. The address
    // and city were typed only in that form, so finding them shows that the quick save used the
    // returned values.
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_EQ(row.at(0, 0).toText(), "Nora Quill");
    EXPECT_EQ(row.at(0, 1).toText(), "Elm St 4");
    EXPECT_EQ(row.at(0, 2).toText(), "Bremen");
}

}  // namespace
}  // namespace qw::test
