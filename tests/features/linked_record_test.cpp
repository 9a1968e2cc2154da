// The record look-up behind todo links and search rows: each kind's summary
// from seeded rows, the signed-in user as the only owner, the 45-second cache
// on a driven clock with its invalidation by table and its reset for another
// account, a chip that follows a rename, and what opening a search row does
// over a test router.
#include "features/records/spark_target.h"
#include "features/todos/linked_record.h"
#include "features/todos/todo_tile.h"
#include "features/wiring/feature_hooks.h"
#include "features_fixture.h"
#include "ui/app_router.h"

#include <QLabel>
#include <QStackedWidget>

namespace qw {
namespace {

using test::await;

// Every test gets its own resolver over the fixture's database and a clock that moves only when a
// test calls pass(). Cache age can therefore be checked to a tenth of a second without waiting.
// The cached() helper goes through the cache, while tests that need a plain read call resolve()
// directly.
class LinkedRecordTest : public test::FeaturesTest {
protected:
    void SetUp() override {
        FeaturesTest::SetUp();
        // Signing in comes before any row is seeded, because the rows take this id as their
        // user_id and the look-ups find only rows of the signed-in user.
        me = signIn();
        LinkedRecordResolver::Deps d;
        d.repos = deps();
        // The lambda reads the member at each call, so a later pass() also moves the time for a
        // resolver that already exists.
        d.now = [this] { return clock; };
        resolver = std::make_unique<LinkedRecordResolver>(d);
    }
    void TearDown() override {
        // The resolver goes before the base fixture is torn down, since it was built from that
        // fixture's deps().
        resolver.reset();
        FeaturesTest::TearDown();
    }
    // Waits for the asynchronous look-up and leaves an entry behind, even for a record that is not
    // found. Some tests ignore the result and call it just to fill the cache.
    std::optional<LinkedRecordSummary> cached(const QString& table, const QString& id) {
        return await(resolver->resolveCached(table, id));
    }
    // The clock counts in microseconds: 44.9 adds 44,900,000 and a further 0.1 adds 100,000, which
    // lands on exactly 45 seconds.
    void pass(double seconds) { clock = clock.addMicros(qint64(seconds * 1'000'000)); }

    QString me;
    Instant clock = Instant::utc(2026, 3, 10, 12);
    std::unique_ptr<LinkedRecordResolver> resolver;
};

TEST_F(LinkedRecordTest, EachKindHasItsTitleAndSubtitle) {
    insert("clients", {{"id", "c1"}, {"user_id", me}, {"name", "ann lee"}, {"phone", "0123"}, {"company", "Acme"}});
    // The title is stored as a translation key, and the summary must show its text, "Locked out".
    // The office property and the vault category below test the same for a title and for a
    // subtitle.
    insert("jobs", {{"id", "j1"},
                    {"user_id", me},
                    {"title", "jobs.quick_title_lockout"},
                    {"client_name", "Ann Lee"},
                    {"scheduled_date", "2026-03-12T10:00:00Z"}});
    insert("invoices", {{"id", "i1"},
                        {"user_id", me},
                        {"invoice_no", "INV-7"},
                        {"client_name", "Ann Lee"},
                        {"invoice_date", "2026-03-01T10:00:00Z"},
                        {"due_date", "2026-03-15T10:00:00Z"}});
    // The spaces around the make must go before the parts are joined: " Ford ", "Focus" and 2019
    // give "Ford Focus 2019".
    insert("vehicles", {{"id", "v1"},
                        {"user_id", me},
                        {"make", " Ford "},
                        {"model", "Focus"},
                        {"year", 2019},
                        {"license_plate", "AB-123"},
                        {"client_name", "Ann Lee"}});
    // A model of blanks counts as absent, so the title is "Ford" with no trailing space, and with
    // neither plate nor client the subtitle is empty.
    insert("vehicles", {{"id", "v2"}, {"user_id", me}, {"make", "Ford"}, {"model", " "}});
    // With no make or model the plate takes the place of the title. It still appears in the
    // subtitle too, so "XY-9" is expected twice.
    insert("vehicles", {{"id", "v3"}, {"user_id", me}, {"make", ""}, {"model", ""}, {"license_plate", "XY-9"}});
    insert("properties", {{"id", "p1"}, {"user_id", me}, {"name", "properties.type_office"}, {"address", "1 High St"}});
    insert("inventory", {{"id", "s1"}, {"user_id", me}, {"name", "Blank key"}, {"sku", "BK-1"}, {"location", "A3"}});
    insert(
        "expenses",
        {{"id", "e1"}, {"user_id", me}, {"title", "Rent"}, {"vendor", "Landlord"}, {"date", "2026-03-01T00:00:00Z"}});
    insert("inbound_orders", {{"id", "o1"}, {"user_id", me}, {"order_number", "PO-1"}, {"supplier_name", "Keys Ltd"}});
    insert("vault", {{"id", "w1"}, {"user_id", me}, {"title", "Alarm"}, {"category", "vault.cat_accounts"}});
    insert("clients", {{"id", "c2"}, {"user_id", "someone-else"}, {"name", "Theirs"}});
    // This row exists and belongs to the signed-in user, so finding nothing for it below comes
    // from its kind and not from a missing row.
    insert("todos", {{"id", "t1"}, {"user_id", me}, {"task", "Call"}, {"due_date", "2026-03-12T10:00:00Z"}});

    struct Case {
        const char* table;
        const char* id;
        std::optional<TodoLinkType> kind;  // none: no summary
        const char* title;
        const char* subtitle;
    };
    const Case cases[] = {
        {"clients", "c1", TodoLinkType::client, "ann lee", "0123 · Acme"},
        {"jobs", "j1", TodoLinkType::job, "Locked out", "Ann Lee"},
        {"invoices", "i1", TodoLinkType::invoice, "INV-7", "Ann Lee"},
        {"vehicles", "v1", TodoLinkType::vehicle, "Ford Focus 2019", "AB-123 · Ann Lee"},
        {"vehicles", "v2", TodoLinkType::vehicle, "Ford", ""},
        {"vehicles", "v3", TodoLinkType::vehicle, "XY-9", "XY-9"},
        {"properties", "p1", TodoLinkType::property, "Workspace", "1 High St"},
        {"inventory", "s1", TodoLinkType::inventory, "Blank key", "BK-1 · A3"},
        {"expenses", "e1", TodoLinkType::expense, "Rent", "Landlord"},
        {"inbound_orders", "o1", TodoLinkType::inbound, "PO-1", "Keys Ltd"},
        {"vault", "w1", TodoLinkType::vault, "Alarm", "Logins"},
        {"clients", "c2", std::nullopt, "", ""},    // another account's
        {"clients", "nope", std::nullopt, "", ""},  // not there
        {"todos", "t1", std::nullopt, "", ""},      // a todo never links a todo
        {"client", "c1", std::nullopt, "", ""},     // not a table name
        {"", "c1", std::nullopt, "", ""},
        {"clients", "", std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + ":" + c.id);
        const std::optional<LinkedRecordSummary> s = await(resolver->resolve(c.table, c.id));
        // This has to be an ASSERT: the lines below dereference both optionals, which is valid
        // only when the two agree.
        ASSERT_EQ(s.has_value(), c.kind.has_value());
        // Rows that expect nothing end here, so the mapping between table and kind is checked only
        // for the kinds that can be linked.
        if (!s) continue;
        EXPECT_EQ(s->kind, *c.kind);
        EXPECT_EQ(s->id, c.id);
        EXPECT_EQ(s->title, QString::fromUtf8(c.title));
        EXPECT_EQ(s->subtitle, QString::fromUtf8(c.subtitle));
        // The mapping is checked both ways, so a table name and its kind must lead back to each
        // other.
        EXPECT_EQ(linkTypeForTable(QString::fromLatin1(c.table)), c.kind);
        EXPECT_EQ(linkTypeTable(*c.kind), QString::fromLatin1(c.table));
    }
    EXPECT_EQ(linkTypeForTable(std::nullopt), std::nullopt);
    EXPECT_EQ(linkTypeTable(TodoLinkType::todo), std::nullopt);
    EXPECT_EQ(linkTypeRoute(TodoLinkType::inbound, "o1"), "/inbound/o1");
    // The translator hands back its key, so the check sees which menu key is used and does not
    // depend on any wording.
    EXPECT_EQ(linkTypeMenuLabel(TodoLinkType::job, [](const QString& k) { return k; }), "menu.job_records");
}

// A kind reads through the reader put in for it, with the resolver's repositories; without one
// its records resolve to none.
TEST_F(LinkedRecordTest, AKindReadsThroughItsReaderAndWithoutOneFindsNothing) {
    insert("vault", {{"id", "v1"}, {"user_id", me}, {"title", "Safe code"}});
    std::vector<QString> asked;
    // Registration goes through a free function and not through this resolver, so the replacement
    // has to be undone before the test ends. The reader also holds a reference to the local
    // vector.
    registerLinkedRecordReader(
        TodoLinkType::vault,
        [&asked](FeatureRepo::Deps repos, QString id) -> QCoro::Task<std::optional<LinkedRecordSummary>> {
            // The suffix records whether the resolver's own repositories arrived: "v1@test" means
            // the database was set, "v1@shared" that it was not.
            asked.push_back(id + (repos.database ? "@test" : "@shared"));
            co_return LinkedRecordSummary{TodoLinkType::vault, id, QStringLiteral("Replaced"), QString()};
        });
    EXPECT_EQ(await(resolver->resolve("vault", "v1"))->title, "Replaced");
    EXPECT_EQ(asked, std::vector<QString>{"v1@test"});
    // An empty function takes the reader away. The row is still in the table, so the empty result
    // shows that there is no other way to read this kind.
    registerLinkedRecordReader(TodoLinkType::vault, {});
    EXPECT_EQ(await(resolver->resolve("vault", "v1")), std::nullopt);
    EXPECT_EQ(asked.size(), 1u);
    // Registering the hooks puts the usual vault reader back, which the title from the stored row
    // then proves.
    registerFeatureHooks();
    EXPECT_EQ(await(resolver->resolve("vault", "v1"))->title, "Safe code");
}

TEST_F(LinkedRecordTest, TheCacheAnswersForFortyFiveSecondsAndRemembersAMissingRecord) {
    insert("clients", {{"id", "c1"}, {"user_id", me}, {"name", "Ann"}});
    EXPECT_EQ(cached("clients", "c1")->title, "Ann");
    // The row is changed without calling invalidate(), so the cached title is now out of date and
    // any new read would show up as "Ann Lee".
    db().executeBlocking("UPDATE clients SET name = 'Ann Lee' WHERE id = 'c1'");
    // Nothing of this client is read again until the entry is 45 seconds old.
    insert("clients", {{"id", "c2"}, {"user_id", me}, {"name", "Bob"}});
    // Asked for before the row exists, so "nothing found" is stored with the same starting time as
    // c1. The insert that follows must stay unseen until that entry expires.
    EXPECT_EQ(cached("clients", "c3"), std::nullopt);
    insert("clients", {{"id", "c3"}, {"user_id", me}, {"name", "Cem"}});
    pass(44.9);
    EXPECT_EQ(cached("clients", "c1")->title, "Ann");
    EXPECT_EQ(resolver->peek("clients", "c1")->title, "Ann");
    EXPECT_EQ(cached("clients", "c3"), std::nullopt) << "a missing record is cached as missing";
    // The total is now 44.9 + 0.1 = 45 seconds. An entry is good only while its age is below 45,
    // so both c1 and c3 are read afresh.
    pass(0.1);
    EXPECT_EQ(resolver->peek("clients", "c1"), std::nullopt) << "exactly 45 seconds: too old";
    EXPECT_EQ(cached("clients", "c1")->title, "Ann Lee");
    EXPECT_EQ(cached("clients", "c3")->title, "Cem");
    EXPECT_EQ(resolver->peek("clients", "c2"), std::nullopt) << "peeking never reads";
    EXPECT_EQ(cached("", "c1"), std::nullopt);
    // The two entries are c1 and c3. Peeking at c2 and asking with an empty table name added none.
    EXPECT_EQ(resolver->cacheSize(), 2) << "empty arguments make no entry";
}

TEST_F(LinkedRecordTest, InvalidationTakesOneTableAndAnotherAccountEmptiesTheCache) {
    insert("clients", {{"id", "c1"}, {"user_id", me}, {"name", "Ann"}});
    insert("jobs", {{"id", "j1"}, {"user_id", me}, {"title", "Rekey"}, {"scheduled_date", "2026-03-12T10:00:00Z"}});
    insert("jobs", {{"id", "j2"}, {"user_id", me}, {"title", "Cut"}, {"scheduled_date", "2026-03-12T10:00:00Z"}});
    // "jobsx" is no known table, yet its empty answer is cached as well, which makes four entries.
    // It is there to catch a match on "jobs" without the colon that ends the table part of the
    // key.
    for (const auto& [table, id] :
         std::vector<std::pair<QString, QString>>{{"jobs", "j1"}, {"jobs", "j2"}, {"clients", "c1"}, {"jobsx", "j1"}})
        cached(table, id);
    ASSERT_EQ(resolver->cacheSize(), 4);
    resolver->invalidate("jobs");
    EXPECT_EQ(resolver->peek("jobs", "j1"), std::nullopt);
    EXPECT_EQ(resolver->peek("jobs", "j2"), std::nullopt);
    EXPECT_EQ(resolver->peek("clients", "c1")->title, "Ann");
    EXPECT_EQ(resolver->cacheSize(), 2) << "\"jobsx:\" does not begin with \"jobs:\"";

    // The next account must not see this one's record from the cache.
    signIn(QStringLiteral("second@example.test"));
    // No invalidate() is called here: the change of account alone must hide the entry. The next
    // line then reads the table, where the row still belongs to the first user.
    EXPECT_EQ(resolver->peek("clients", "c1"), std::nullopt);
    EXPECT_EQ(cached("clients", "c1"), std::nullopt);
}

TEST_F(LinkedRecordTest, AChipFollowsARenameOfItsRecord) {
    insert("clients", {{"id", "c1"}, {"user_id", me}, {"name", "Ann"}});
    // Fills the cache first, so that the chip has a summary to show before its own look-up has
    // finished.
    cached("clients", "c1");
    LinkedRecordChipState chip(resolver.get());
    int changes = 0;
    QObject::connect(&chip, &LinkedRecordChipState::summaryChanged, [&] { ++changes; });
    chip.setRecord("clients", "c1");
    ASSERT_TRUE(chip.summary().has_value()) << "the cached summary at once";
    EXPECT_EQ(chip.summary()->title, "Ann");
    test::drainEvents();
    // The one signal comes from the cached summary. The look-up that follows returns an equal one
    // and must not signal again.
    EXPECT_EQ(changes, 1) << "the fresh look-up found the same summary";

    db().executeBlocking("UPDATE clients SET name = 'Ann Lee' WHERE id = 'c1'");
    test::drainEvents();
    // Events are drained first so that the change notice has arrived, and whatever it set waiting
    // is there when the driven timers move on.
    timers_.advance(400);
    ASSERT_TRUE(test::waitUntil([&] { return chip.summary() && chip.summary()->title == "Ann Lee"; }));
    // The test clock has not moved, so the old entry would still be young enough to answer. The
    // new title shows that the chip's refresh replaced it.
    EXPECT_EQ(resolver->peek("clients", "c1")->title, "Ann Lee");

    const int requests = chip.requestCount();
    chip.setRecord("clients", "c1");
    EXPECT_EQ(chip.requestCount(), requests) << "the same record: nothing starts again";
    chip.setRecord("clients", "gone");
    ASSERT_TRUE(test::waitUntil([&] { return !chip.summary().has_value(); }));
}

TEST_F(LinkedRecordTest, ATodoTilesChipShowsTheRenameAndHidesADeletedRecord) {
    insert("clients", {{"id", "c1"}, {"user_id", me}, {"name", "Ann"}});
    // The tile's chip is given no resolver and uses the shared instance, so this must be set
    // before the chip is built.
    LinkedRecordResolver::setInstance(resolver.get());
    {
        // The inner scope destroys the chip while the shared resolver is still set.
        LinkedRecordChip chip("clients", "c1");
        ASSERT_TRUE(test::waitUntil([&] { return chip.name() == "Ann"; }));
        db().executeBlocking("UPDATE clients SET name = 'Ann Lee' WHERE id = 'c1'");
        test::drainEvents();
        timers_.advance(400);
        ASSERT_TRUE(test::waitUntil([&] { return chip.name() == "Ann Lee"; }));
        // The row stays in the table and only gets a deletion time, which must count as gone for
        // the chip.
        db().executeBlocking("UPDATE clients SET deleted_at = '2026-03-10T12:00:00Z' WHERE id = 'c1'");
        test::drainEvents();
        timers_.advance(400);
        ASSERT_TRUE(test::waitUntil([&] { return !chip.resolved(); }));
        EXPECT_EQ(chip.sizeHint(), QSize(0, 0));
    }
    test::drainEvents();
    // The shared pointer does not own the resolver. TearDown destroys the resolver, so a pointer
    // left here would dangle for whoever asks next.
    LinkedRecordResolver::setInstance(nullptr);
}

// ---------------------------------------------------------------------------
// Opening a search row

class SparkOpenTest : public ::testing::Test {
protected:
    void SetUp() override {
        router = std::make_unique<AppRouter>(&stack);
        // Each page is a plain label that carries its location. Only these paths are registered,
        // so the targets in the cases must stay within them.
        for (const char* path : {"/", "/clients", "/clients/:id", "/jobs", "/settings", "/inbound/:id"})
            router->addRoute(QString::fromLatin1(path), [](const RouteMatch& m) { return new QLabel(m.location); });
        router->go("/");
        SparkOpeners o;
        // Only counts the call. Whether the sheet itself has gone is seen from the router's
        // locations.
        o.closeOverlay = [this] { ++overlayClosed; };
        o.copyText = [this](const QString& t) { copied << t; };
        o.posSettingsSheet = [this](QWidget*) { opened << "pos sheet"; };
        o.invoiceSettingsScreen = [this](int tab, std::optional<QString> focus) -> QWidget* {
            opened << QStringLiteral("invoice settings %1 %2").arg(tab).arg(focus.value_or("<none>"));
            return new QLabel("invoice settings");
        };
        o.clientBoundFormLink = [this](QWidget*, QString scope) { opened << "form link " + scope; };
        o.formLinksScreen = [this]() -> QWidget* {
            opened << "form links";
            return new QLabel("form links");
        };
        setSparkOpeners(o);
        // Only the job kind gets a form, so a create command without a type has to fall back to
        // opening its route.
        SparkTarget::registerCreateForm(TodoLinkType::job, []() -> QWidget* { return new QLabel("job form"); });
    }
    // The openers and the create form are registered outside the fixture, and the openers capture
    // it, so they are cleared before it is destroyed.
    void TearDown() override {
        SparkTarget::registerCreateForm(TodoLinkType::job, {});
        setSparkOpeners({});
        router.reset();
    }

    // Declared before the router, which holds a pointer to it, so that the stack is destroyed
    // last.
    QStackedWidget stack;
    std::unique_ptr<AppRouter> router;
    int overlayClosed = 0;
    QStringList copied;
    QStringList opened;
};

TEST_F(SparkOpenTest, EachKindOpensItsTarget) {
    struct Case {
        const char* name;
        SparkTarget target;
        bool closeFirst;
        QStringList locations;  // the stack afterwards ("" a plain page); the sheet stays only when not closed
        bool closed;
        QStringList opened;
        QStringList copied;
    };
    const auto row = [](SparkKind kind, const char* target, std::optional<TodoLinkType> type = std::nullopt) {
        return SparkTarget::withTarget(kind, QString::fromUtf8(target), type);
    };
    SparkTarget result;
    result.kind = SparkKind::hesap;
    result.title = QStringLiteral("42");
    // An empty location is a page without a route, and the sheet pushed before each case is one.
    // So {"/", "", ""} is the sheet with a new page above it, and {"/", ""} the sheet alone. For
    // "invoice:1:a#b" the tab is 1 and everything after the second colon is the focus, "a#b"; a
    // bare "invoice:" gives tab 0 and no focus. "settings:vehicleMakes" loses its prefix, while
    // "profile" is used as it stands.
    const Case cases[] = {
        {"a record", SparkTarget::forRecord(TodoLinkType::inbound, "o1"), true, {"/", "/inbound/o1"}, true, {}, {}},
        {"a record from the details screen",
         SparkTarget::forRecord(TodoLinkType::client, "c1"),
         false,
         {"/", "", "/clients/c1"},
         false,
         {},
         {}},
        {"a result", result, true, {"/", ""}, false, {}, {"42"}},
        {"an add form",
         row(SparkKind::komut, "/jobs?action=create", TodoLinkType::job),
         true,
         {"/", "", ""},
         false,
         {},
         {}},
        {"an add form of a kind without one",
         row(SparkKind::komut, "/jobs?action=create"),
         true,
         {"/", "/jobs?action=create"},
         true,
         {},
         {}},
        {"the form links", row(SparkKind::komut, "screen:form-links"), true, {"/", "", ""}, false, {"form links"}, {}},
        {"a vehicle form link",
         row(SparkKind::komut, "screen:form-link-vehicle"),
         true,
         {"/", ""},
         false,
         {"form link vehicle"},
         {}},
        {"a command route", row(SparkKind::komut, "/jobs"), true, {"/", "/jobs"}, true, {}, {}},
        {"the point-of-sale sheet", row(SparkKind::ayar, "sheet:pos-settings"), true, {"/"}, true, {"pos sheet"}, {}},
        {"another sheet", row(SparkKind::ayar, "sheet:printer"), true, {"/"}, true, {}, {}},
        {"a document setting with focus",
         row(SparkKind::ayar, "invoice:1:invoices.tax_identifiers#invoices.tax_id_label"),
         true,
         {"/", "", ""},
         false,
         {"invoice settings 1 invoices.tax_identifiers#invoices.tax_id_label"},
         {}},
        {"the document settings",
         row(SparkKind::ayar, "invoice:"),
         true,
         {"/", "", ""},
         false,
         {"invoice settings 0 <none>"},
         {}},
        {"a setting",
         row(SparkKind::ayar, "settings:vehicleMakes"),
         true,
         {"/", "/settings?focus=vehicleMakes"},
         true,
         {},
         {}},
        {"a setting without the prefix",
         row(SparkKind::ayar, "profile"),
         true,
         {"/", "/settings?focus=profile"},
         true,
         {},
         {}},
        {"more results", row(SparkKind::dahaFazla, "/clients?q=ann"), true, {"/", "/clients?q=ann"}, true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Returns to the root alone, so pages left open by the case before do not count in this
        // one.
        router->go("/");
        // A sheet above the page, as the overlay's own dialogs are.
        detach(router->pushRoute(appPageRoute([](AppRouter&) { return new QLabel("sheet"); })), nullptr, "test");
        // Reset after the sheet is pushed and just before the target opens, so the records hold
        // only what this case caused.
        overlayClosed = 0;
        opened.clear();
        copied.clear();
        detach(openSparkTarget(*router, c.target, c.closeFirst), nullptr, "test");
        test::drainEvents();
        EXPECT_EQ(router->locations(), c.locations);
        // Checks only whether the overlay was closed, not how often.
        EXPECT_EQ(overlayClosed > 0, c.closed);
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(copied, c.copied);
    }
}

}  // namespace
}  // namespace qw
