// The client detail offscreen over the real tables: what the page shows for a client, its
// related records, the linked tasks, its history and its delete; the texts it builds; and the
// contact actions with a recording opener.
#include "core/translations.h"
#include "features/clients/client_contact_actions.h"
#include "features/clients/client_detail_screen.h"
#include "features/clients/client_detail_text.h"
#include "features/framework/deleted_record_guard.h"
#include "features/todos/linked_tasks_banner.h"
#include "support/toast_probe.h"
#include "sync/sync_fixture.h"
#include "ui/app_button.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/dashboard_pieces.h"
#include "ui/history/history_tile.h"
#include "ui/tappable_surface.h"
#include "ui/toast.h"
#include "ui/toast_card.h"
#include "ui/ui_test_support.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qw {
namespace {

using namespace synctest;

// Looks a key up through the same translate() the app uses, so an expectation names the key and
// survives a change of wording.
QString en(const char* key) { return translate(QString::fromLatin1(key)); }

// Records every link it is asked to open; opens only the schemes it is told it can.
class RecordingUrlOpener : public DesktopOpener {
public:
    // Compared with the scheme of the link alone. A test replaces the list to play a machine with
    // or without a phone, mail or WhatsApp program.
    QStringList openable{QStringLiteral("https")};
    bool refuseOpen = false;
    struct Opened {
        QUrl url;
        UrlLaunchMode mode;
    };
    // Grows until a test clears it. The checks on its size count from the last clear, so a step
    // that forgets to clear sees the links of the step before.
    QList<Opened> opened;
    bool canOpenUrl(const QUrl& url) override { return openable.contains(url.scheme()); }
    // Forwards to the call with a mode, so a link opened either way lands in the same list.
    bool openUrl(const QUrl& url) override { return openUrlIn(url, UrlLaunchMode::platformDefault); }
    // Records without consulting canOpenUrl. An empty list therefore proves that the calling code
    // asked first and held back, not that the opener turned the link away.
    bool openUrlIn(const QUrl& url, UrlLaunchMode mode) override {
        opened << Opened{url, mode};
        return !refuseOpen;
    }
    bool openFile(const QString&) override { return false; }
};

using test::shownToast;

// ---- texts ----

TEST(ClientDetailText, RecordNumberAndHistoryNotes) {
    EXPECT_EQ(recordNoLabel(7), "#07");
    EXPECT_EQ(recordNoLabel(42), "#42");
    EXPECT_EQ(recordNoLabel(123), "#123");

    // In a raw literal \\n stays two backslashes and an n. JSON decoding leaves one backslash and
    // an n, which the formatter has to turn into a real line break. The field list also ends in a
    // comma, and the empty part after it must not show up as a third field.
    const QString edit = QStringLiteral(
        R"({"key":"clients.history_fields_updated","namedArgs":{"fields":"clients.field_name, clients.field_phone,",)"
        R"("details":"clients.field_name: Ann → Anna\\nclients.field_phone: 1 → 2"}})");
    // A note is tried as a JSON message first, then as a bare key, and otherwise shown as text.
    // JSON that can't be used is shown as it was stored: broken syntax stays as written, and so
    // does a message whose argument is the number 3 instead of a text.
    const struct {
        const char* name;
        std::optional<QString> note;
        QString shown;
    } cases[] = {
        {"none", std::nullopt, ""},
        {"the form's edit note", edit, "Changed: Name, Phone\nName: Ann → Anna\nPhone: 1 → 2"},
        {"a bare key, trimmed", QStringLiteral("  clients.history_created "), en("clients.history_created")},
        {"text without a dot", QStringLiteral(" called back "), "called back"},
        {"starts like JSON but is not", QStringLiteral(R"({"key": broken)"), R"({"key": broken)"},
        {"a key without arguments", QStringLiteral(R"({"key":"clients.history_created"})"),
         en("clients.history_created")},
        {"arguments that are not all texts", QStringLiteral(R"({"key":"clients.history_created","namedArgs":{"n":3}})"),
         R"({"key":"clients.history_created","namedArgs":{"n":3}})"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatClientHistoryNote(c.note), c.shown) << c.name;
}

TEST(ClientDetailText, ContactRowsAndRelatedTitles) {
    Client c;
    c.address = QStringLiteral("Main St 1");
    c.city = QStringLiteral("Berlin");
    c.zipCode = QStringLiteral("10115");
    std::vector<ClientContactLine> lines = clientContactLines(c);
    ASSERT_EQ(lines.size(), 1u);
    // The row breaks the street from the city for reading, while the copied text is one line
    // joined with commas, ready to paste into a search field.
    EXPECT_EQ(lines[0].value, "Main St 1\nBerlin, 10115");
    EXPECT_EQ(lines[0].copied, "Main St 1, Berlin, 10115");

    Client onlyCity;
    onlyCity.city = QStringLiteral("Berlin");
    // With no street there must be no empty first line in front of the city.
    EXPECT_EQ(clientContactLines(onlyCity).at(0).value, "Berlin");

    // No main phone, two extra phones: numbered 2 and 3.
    Client extras;
    extras.extraPhones = {{QStringLiteral("+49 151 1"), QStringLiteral("DE")}, {QStringLiteral("+49 151 2"), {}}};
    lines = clientContactLines(extras);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].label, en("common.phone") + " 2");
    EXPECT_EQ(lines[1].label, en("common.phone") + " 3");
    EXPECT_EQ(lines[1].value, "+49 151 2");

    // A model of one space counts as missing, so the title is "VW / 2019" and not "VW /   / 2019".
    // The year arrives as a JSON number and is still written out.
    EXPECT_EQ(clientVehicleTitle(Json{{"make", "VW"}, {"model", " "}, {"year", 2019}}), "VW / 2019");
    EXPECT_EQ(clientPropertyTypeText(Json{{"property_type", "Warehouse"}}), "Warehouse");
    EXPECT_FALSE(clientPropertyTypeText(Json{{"property_type", ""}}).has_value());
}

TEST(ClientDetailText, HistoryRowsBecomeEntries) {
    // The two texts change places on the way: the row's note becomes the entry's details, and the
    // row's details column is parsed into detailsObject.
    ClientHistoryTableData row;
    row.type = QStringLiteral("updated");
    row.note = QStringLiteral("n");
    row.details = QStringLiteral("[1,2]");
    // Taken before the conversion, so an entry stamped with the current time can't be earlier than
    // it.
    const Instant before = Clock::now();
    HistoryEntry e = HistoryEntry::fromClientHistoryRow(row);
    EXPECT_FALSE(e.detailsObject.has_value()) << "a list is no details object";
    EXPECT_GE(e.createdAt, before) << "no created_at reads as now";
    EXPECT_EQ(e.details, "n");

    row.details = QStringLiteral(R"({"a":1})");
    // The stamp carries no zone. The expectation parses the same text as local time, so the test
    // holds in whatever time zone it runs.
    row.createdAt = QStringLiteral("2026-03-01T10:00:00");
    e = HistoryEntry::fromClientHistoryRow(row);
    ASSERT_TRUE(e.detailsObject.has_value());
    EXPECT_EQ((*e.detailsObject)["a"], 1);
    EXPECT_EQ(e.createdAt, *parseLocalDateTime(QStringLiteral("2026-03-01T10:00:00")));
}

// ---- links ----

TEST(ClientContactLinks, LinksCarryTheNumberSafely) {
    // A stored number with spaces and dashes is dialled as written; WhatsApp gets only digits.
    const QUrl tel = telLink(QStringLiteral("+49 170 123-4567"));
    EXPECT_EQ(tel.toEncoded(), "tel:+49%20170%20123-4567");
    EXPECT_EQ(tel.path(), "+49 170 123-4567");
    EXPECT_EQ(whatsAppAppLink(QStringLiteral("+49 170 123-4567")).toEncoded(), "whatsapp://send?phone=491701234567");
    EXPECT_EQ(whatsAppWebLink(QStringLiteral("+49 170 123-4567")).toEncoded(), "https://wa.me/491701234567");

    // "?", "#" and "/" in a stored number stay in the number: no query, no fragment.
    for (const char* stored : {"555?x=1", "555#frag", "555/../evil", "+1 (555) 010?a#b"}) {
        // Were the number parsed as part of a link text, "555?x=1" would split into the path 555
        // and the query x=1. The decoded path has to equal the stored text in full, which also
        // shows that "/../" is not resolved away.
        const QUrl url = telLink(QString::fromUtf8(stored));
        EXPECT_TRUE(url.isValid()) << stored;
        EXPECT_FALSE(url.hasQuery()) << stored;
        EXPECT_FALSE(url.hasFragment()) << stored;
        EXPECT_EQ(url.scheme(), "tel") << stored;
        EXPECT_EQ(url.path(QUrl::FullyDecoded), QString::fromUtf8(stored)) << stored;
    }

    // The ampersand must be encoded as %26. Left bare it would end the query parameter, and the
    // search would look for "Main St 1, Berlin " alone.
    EXPECT_EQ(mapsSearchUrl(QStringLiteral("Main St 1, Berlin & Co")).toEncoded(),
              "https://www.google.com/maps/search/?api=1&query=Main%20St%201%2C%20Berlin%20%26%20Co");
    // A number without digits leaves the path empty but still gives a usable link, with the
    // message in the text parameter.
    EXPECT_EQ(whatsAppWebLink(QStringLiteral("no digits"), QStringLiteral("a&b")).toEncoded(),
              "https://wa.me/?text=a%26b");
}

TEST(ClientContactLinks, AddressLineAndCountryNames) {
    // Parts are trimmed and blank ones dropped before joining, so no doubled or trailing commas
    // appear. The country name comes last, found in either letter case: {"Rue 2"} with "fr" gives
    // "Rue 2, France". A code without a country, such as ZZ, adds nothing.
    const struct {
        QStringList parts;
        QString code;
        QString line;
    } cases[] = {
        {{" Main St 1 ", "", "Berlin", " "}, "", "Main St 1, Berlin"},
        {{"", "", "", ""}, "DE", "Germany"},
        {{"", "", "", ""}, "de", "Germany"},
        {{"", "", "", ""}, "ZZ", ""},
        {{"Rue 2"}, "fr", "Rue 2, France"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatAddressLine(c.parts, c.code), c.line) << c.code.toStdString();
    EXPECT_EQ(countryNameForCode(QString()), "");
}

// ---- the screen ----

class ClientDetailTest : public SyncFixture {
protected:
    // The base fixture comes first, since the repos built later need its database and user. The
    // clock is made before the window and released after it, so no widget of the test outlives the
    // clock. The opener is also set as the global instance, so code that doesn't take it from the
    // screen's dependencies records into the same list.
    void SetUp() override {
        SyncFixture::SetUp();
        ThemeService::resetInstance();
        clock = std::make_unique<test::AnimClock>();
        window = std::make_unique<QWidget>();
        window->resize(1200, 900);
        new QVBoxLayout(window.get());
        OverlayHost::setRoot(OverlayHost::install(window.get()));
        window->show();
        DesktopOpener::setInstance(&opener);
    }
    // Undoes the setup in reverse. The global opener pointer goes first because the object it
    // points to is a member of this test. Closing the window destroys the screens, and the
    // deferred deletes are run while the clock still exists. The base fixture goes last, as the
    // screens hold repos pointing at its client and database.
    void TearDown() override {
        DesktopOpener::setInstance(nullptr);
        window.reset();
        test::AnimClock::flushDeletes();
        clock.reset();
        SyncFixture::TearDown();
    }
    FeatureRepo::Deps repoDeps() {
        FeatureRepo::Deps d;
        d.client = client.get();
        d.database = db.get();
        return d;
    }
    ClientRepo repo() {
        ClientRepo r(repoDeps());
        r.setSyncEngine(&engine());
        return r;
    }
    // Builds a screen over the fixture's tables, puts it into the window and returns it once the
    // client is loaded and the first history has arrived. For an id without a row the caller
    // passes false and only the load is awaited. The window owns the screen; a test that needs it
    // out of the layout earlier deletes it.
    ClientDetailScreen* open(const QString& id, bool waitForClient = true) {
        ClientDetailDeps deps;
        deps.repo = repo();
        deps.todos = TodoRepo(repoDeps());
        // Navigation is recorded and leaving is counted, but neither happens. The screen therefore
        // stays alive after it has "left", and a test can go on asking it questions.
        deps.go = [this](const QString& location) { went << location; };
        deps.leave = [this] { ++left; };
        deps.moduleEnabled = [this](const QString& module) { return !modulesOff.contains(module); };
        // Read at the moment of the call, so a test may change the business settings while the
        // screen is open and the next action sees them.
        deps.settings = [this] { return business; };
        deps.opener = &opener;
        // Takes the place of the delete question: it notes the name it was asked about and gives
        // the current confirmAnswer at once, with no sheet to tap.
        deps.confirmDelete = [this](QWidget*, QString name) -> QCoro::Task<bool> {
            asked << name;
            co_return confirmAnswer;
        };
        // These three are copied here, so a test has to fill them before it calls open(). Values
        // they capture by reference can still change afterwards.
        deps.documentEmail = documentEmail;
        deps.chooseDocument = chooseDocument;
        deps.markSent = markSent;
        auto* screen = new ClientDetailScreen(id, deps);
        window->layout()->addWidget(screen);
        screen->show();
        // Loading must still be under way right after construction. This keeps the wait below from
        // passing on a flag that was never set.
        EXPECT_TRUE(screen->loading());
        EXPECT_TRUE(waitUntil([&] { return !screen->loading(); }));
        if (waitForClient) {
            EXPECT_TRUE(waitUntil([&] { return screen->history() && !screen->history()->waiting(); }));
        }
        settle();
        return screen;
    }
    // Lets queued events and short animations finish: four rounds of 16 ms, 64 ms of animation
    // time in all. Events are handled before the clock moves, so changes they start are already
    // running when time advances. That is too short for the bottom sheets, for which the tests
    // advance 300 ms.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            pumpEvents(2);
            clock->advance(16);
        }
    }
    // Both extras are pasted into the statement, so each begins with a comma, text values bring
    // their own quotes, and columns and values must match in number. The name is fixed to Ann
    // Baker, on which the initials AB and the search in the tasks banner's link depend.
    void addClient(const QString& id, const QString& extraColumns = {}, const QString& extraValues = {}) {
        exec(QStringLiteral("INSERT INTO clients (id, user_id, name") + extraColumns +
                 QStringLiteral(") VALUES (?, ?, 'Ann Baker'") + extraValues + QStringLiteral(")"),
             {id, userId});
    }
    // The labels come in the order of the chips, so comparing the lists checks the order as well
    // as which chips are there.
    QStringList chipLabels(ClientDetailScreen* s) {
        QStringList labels;
        for (QWidget* chip : s->actionChips()) labels << chip->property("label").toString();
        return labels;
    }

    std::unique_ptr<test::AnimClock> clock;
    std::unique_ptr<QWidget> window;
    RecordingUrlOpener opener;
    QStringList went;
    // Counts calls instead of setting a flag, so a page that closes twice is noticed.
    int left = 0;
    QStringList modulesOff;
    InvoiceSettings business;
    QStringList asked;
    bool confirmAnswer = true;
    ClientDocumentEmail documentEmail;
    std::function<QCoro::Task<std::optional<EmailedDocument>>(Client, bool)> chooseDocument;
    std::function<QCoro::Task<bool>(QString)> markSent;
};

TEST_F(ClientDetailTest, AnUnknownClientShowsNotFoundWithoutActions) {
    ClientDetailScreen* s = open(QStringLiteral("nobody"), false);
    EXPECT_FALSE(s->client().has_value());
    // The page says that there is no such client, and the edit and delete buttons are not built at
    // all, as opposed to being hidden or disabled.
    EXPECT_TRUE(s->notFoundText()->isVisible());
    EXPECT_EQ(s->notFoundText()->text(), en("clients.not_found"));
    EXPECT_EQ(s->editButton(), nullptr);
    EXPECT_EQ(s->deleteButton(), nullptr);
}

TEST_F(ClientDetailTest, HeaderChipsAndCardsFollowTheClient) {
    business.address = QStringLiteral("Shop Street 5");
    // Call and email stand in each case, even without a phone or an address to write to; the tap
    // then explains what is missing. Maps needs the client's street address, as a city alone
    // doesn't bring the chip. Sharing needs the client's phone and a business address. A record
    // number replaces the initials in the avatar and brings the hint with it.
    const struct {
        const char* name;
        QString columns;
        QString values;
        QString avatar;
        bool hint;
        QStringList chips;
        bool notes;
    } cases[] = {
        {"record number 7, address line and phone",
         ", record_no, address, phone, notes",
         ", 7, 'Main St 1', '+491701', 'VIP'",
         "#07",
         true,
         {en("common_actions.call"), en("common.email"), en("common_actions.open_in_maps"),
          en("common_actions.share_address")},
         true},
        {"record number 123, only a city, no phone",
         ", record_no, city",
         ", 123, 'Berlin'",
         "#123",
         true,
         {en("common_actions.call"), en("common.email")},
         false},
        {"no record number, a phone",
         ", phone",
         ", '+491701'",
         "AB",
         false,
         {en("common_actions.call"), en("common.email"), en("common_actions.share_address")},
         false},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString id = QStringLiteral("c%1").arg(++n);
        addClient(id, c.columns, c.values);
        ClientDetailScreen* s = open(id);
        ASSERT_TRUE(s->client().has_value()) << c.name;
        EXPECT_EQ(s->avatarText()->text(), c.avatar) << c.name;
        EXPECT_EQ(s->avatarHint() != nullptr, c.hint) << c.name;
        EXPECT_EQ(chipLabels(s), c.chips) << c.name;
        EXPECT_EQ(s->notesCard() != nullptr, c.notes) << c.name;
        EXPECT_NE(s->editButton(), nullptr) << c.name;
        // Removes the page from the window's layout before the next case, which would otherwise
        // share the space with it.
        delete s;
    }
    // Without a business address the share chip goes.
    business = InvoiceSettings();
    // The third client still has its phone, so the cleared business settings are the one
    // difference from its earlier run, where the share chip was there.
    ClientDetailScreen* s = open(QStringLiteral("c3"));
    EXPECT_EQ(chipLabels(s), (QStringList{en("common_actions.call"), en("common.email")}));
}

// The header and the contact card stand side by side; short notes fill the right column under
// the contact card, notes taller than the header span the width below both.
TEST_F(ClientDetailTest, CardsStandInTwoColumnsWithTheNotesFlowingIntoTheRightOne) {
    // Forty lines are taller than the header card, which pushes the notes out of the right column.
    const QString longNotes = QStringList(40, QStringLiteral("Gate code 4711, ring twice.")).join(u'\n');
    const struct {
        const char* name;
        QString notes;
        Qt::LayoutDirection direction;
        bool notesInRightColumn;
    } cases[] = {
        {"short notes", QStringLiteral("VIP"), Qt::LeftToRight, true},
        {"long notes", longNotes, Qt::LeftToRight, false},
        {"short notes, right to left", QStringLiteral("VIP"), Qt::RightToLeft, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("c%1").arg(++n);
        exec(QStringLiteral("INSERT INTO clients (id, user_id, name, notes) VALUES (?, ?, 'Ann Baker', ?)"),
             {id, userId, c.notes});
        // Set before the screen is opened, so that the page is laid out in this direction from the
        // start.
        window->setLayoutDirection(c.direction);
        ClientDetailScreen* s = open(id);
        ASSERT_NE(s->headerCard(), nullptr);
        ASSERT_NE(s->notesCard(), nullptr);
        const QRect header = s->headerCard()->geometry();
        const QRect contact = s->contactCard()->geometry();
        const QRect notes = s->notesCard()->geometry();
        EXPECT_EQ(header.top(), contact.top());
        EXPECT_EQ(header.width(), contact.width());
        EXPECT_GT(header.width(), 0);
        // first is the card that stands on the left of the window: the header in left-to-right
        // layouts, the contact card in right-to-left ones. The measures below then hold for both.
        const QRect& first = c.direction == Qt::LeftToRight ? header : contact;
        const QRect& second = c.direction == Qt::LeftToRight ? contact : header;
        // QRect::right() is the last pixel inside the rectangle, hence the extra 1. A card from 0
        // to 99 followed by one that starts at 120 gives 120 - 99 - 1 = 20 pixels of space.
        EXPECT_EQ(second.left() - first.right() - 1, 20);
        if (c.notesInRightColumn) {
            // The notes line up with the contact card wherever it stands, which in a right-to-left
            // layout is the left half of the page.
            EXPECT_EQ(notes.left(), contact.left());
            EXPECT_EQ(notes.width(), contact.width());
            EXPECT_EQ(notes.top() - contact.bottom() - 1, 16);
            EXPECT_EQ(notes.bottom(), header.bottom());  // ends level with the header
        } else {
            EXPECT_EQ(notes.left(), first.left());
            EXPECT_EQ(notes.right(), second.right());
            // Measured from the lower of the two cards, as either may be the taller one.
            EXPECT_EQ(notes.top() - std::max(header.bottom(), contact.bottom()) - 1, 16);
        }
        delete s;
    }
}

TEST_F(ClientDetailTest, RelatedSectionsShowFiveAtATimeAndDisappearWhenEmpty) {
    addClient(QStringLiteral("c1"));
    // The creation dates run from January 1 for v0 to January 7 for v6, so the newest vehicle is
    // the one inserted last.
    for (int i = 0; i < 7; ++i)
        exec(QStringLiteral("INSERT INTO vehicles (id, user_id, make, model, client_id, created_at) "
                            "VALUES (?, ?, 'VW', 'Golf', 'c1', ?)"),
             {QStringLiteral("v%1").arg(i), userId, QStringLiteral("2026-01-0%1").arg(i + 1)});
    // Deleted, and another client's: never listed.
    exec("INSERT INTO vehicles (id, user_id, make, model, client_id, deleted_at) VALUES ('vx', ?, 'A', 'B', 'c1', "
         "'2026-02-01')",
         {userId});
    exec("INSERT INTO vehicles (id, user_id, make, model, client_id) VALUES ('vy', ?, 'A', 'B', 'c2')", {userId});
    modulesOff = {QStringLiteral("properties")};
    ClientDetailScreen* s = open(QStringLiteral("c1"));
    RelatedRecordsSection* vehicles = s->vehicles();
    ASSERT_NE(vehicles, nullptr);
    // The section loads its rows apart from the page, so open() returning doesn't mean that they
    // have arrived.
    ASSERT_TRUE(waitUntil([&] { return !vehicles->loading(); }));
    settle();
    EXPECT_EQ(vehicles->items().size(), 7u);
    EXPECT_EQ(rowText(vehicles->items().front(), "id"), "v6") << "newest first";
    // The section holds the seven records but builds rows for five; the count shows the total. One
    // more step of five covers the remaining two, and with nothing left to load the button is
    // gone.
    EXPECT_EQ(vehicles->rows().size(), 5);
    EXPECT_EQ(vehicles->countText()->text(), "7");
    ASSERT_NE(vehicles->loadMoreButton(), nullptr);
    test::mouseClick(vehicles->loadMoreButton());
    settle();
    EXPECT_EQ(vehicles->rows().size(), 7);
    EXPECT_EQ(vehicles->loadMoreButton(), nullptr);
    // A tap opens the vehicle.
    test::mouseClick(vehicles->rows().front());
    settle();
    EXPECT_EQ(went, QStringList{"/vehicles/v6"});
    // A module that is switched off gets no section and no gap. This differs from the empty
    // sections further down, which are built and then hidden.
    EXPECT_EQ(s->properties(), nullptr);
    EXPECT_EQ(s->relatedGap(), nullptr);
    delete s;

    // Both modules on, no records: both sections take no space once loaded; the gap stays between.
    modulesOff.clear();
    addClient(QStringLiteral("c9"));
    s = open(QStringLiteral("c9"));
    ASSERT_TRUE(waitUntil([&] { return !s->vehicles()->loading() && !s->properties()->loading(); }));
    settle();
    EXPECT_FALSE(s->vehicles()->isVisible());
    EXPECT_FALSE(s->properties()->isVisible());
    EXPECT_NE(s->relatedGap(), nullptr);
}

TEST_F(ClientDetailTest, TheTasksBannerFollowsTheOpenLinkedTasks) {
    addClient(QStringLiteral("c1"));
    ClientDetailScreen* s = open(QStringLiteral("c1"));
    LinkedTasksBanner* banner = s->tasksBanner();
    ASSERT_NE(banner, nullptr);
    // Adds a task linked to client c1. An empty extra leaves the task open; a value fills both an
    // is_completed column and its place in VALUES, so "1" makes a finished task.
    auto addTask = [&](const QString& id, const QString& extra) {
        exec(QStringLiteral("INSERT INTO todos (id, user_id, task, due_date, linked_type, linked_id%1) "
                            "VALUES (?, ?, 'Call back', '2026-05-01T10:00:00Z', 'clients', 'c1'%2)")
                 .arg(extra.isEmpty() ? QString() : QStringLiteral(", is_completed"),
                      extra.isEmpty() ? QString() : QStringLiteral(", ") + extra),
             {id, userId});
    };
    // Done tasks and tasks of other records never count.
    addTask(QStringLiteral("done"), QStringLiteral("1"));
    exec("INSERT INTO todos (id, user_id, task, due_date, linked_type, linked_id) VALUES ('other', ?, 'x', "
         "'2026-05-01', 'clients', 'c2')",
         {userId});
    // The steps build on each other, so the second task joins the first. One open task leads
    // straight to that task; with two there is no single target, and the link opens the list
    // searched by the client's name, its space encoded as %20.
    const struct {
        const char* add;
        size_t count;
        QString text;
        QString target;
    } steps[] = {
        {nullptr, 0, {}, {}},
        {"t1", 1, "1 open task for this record", "/todo/t1"},
        {"t2", 2, "2 open tasks for this record", "/todo?q=Ann%20Baker"},
    };
    for (const auto& step : steps) {
        if (step.add) addTask(QString::fromLatin1(step.add), {});
        // The task is written to the table while the page is open, so reaching the count shows
        // that the banner follows the data without being reopened.
        ASSERT_TRUE(waitUntil([&] { return banner->tasks().size() == step.count; })) << step.count;
        settle();
        EXPECT_EQ(banner->isVisible(), step.count > 0) << step.count;
        // Without tasks the banner is hidden, and there is nothing to read or tap.
        if (step.count == 0) continue;
        EXPECT_EQ(banner->text()->text(), step.text);
        went.clear();
        test::mouseClick(banner->button());
        settle();
        EXPECT_EQ(went, QStringList{step.target});
    }
}

TEST_F(ClientDetailTest, HistoryShowsOnlyTheSignedInUsersEntries) {
    addClient(QStringLiteral("c1"));
    // The other user's entry belongs to the same client and is the newest, so without the filter
    // by user it would stand first in the list.
    exec("INSERT INTO client_history (id, client_id, user_id, type, note, created_at) VALUES "
         "('h1', 'c1', ?, 'created', NULL, '2026-01-01T10:00:00Z'), "
         "('h2', 'c1', ?, 'updated', 'clients.history_updated', '2026-02-01T10:00:00Z'), "
         "('theirs', 'c1', 'someone-else', 'updated', 'leaked', '2026-03-01T10:00:00Z')",
         {userId, userId});
    ClientDetailScreen* s = open(QStringLiteral("c1"));
    const QList<HistoryEntry>& entries = s->history()->entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].type, "updated") << "newest first";
    EXPECT_EQ(entries[1].type, "created");
    // Signed out: no entries at all.
    const std::unique_ptr<BackendClient> signedOut = makeClient();
    FeatureRepo::Deps signedOutDeps;
    signedOutDeps.client = signedOut.get();
    signedOutDeps.database = db.get();
    ClientRepo nobody(signedOutDeps);
    ListStream<HistoryEntry> none = nobody.watchHistory(QStringLiteral("c1"));
    // Empty until the stream delivers. Waiting for a value tells a delivered list of zero entries
    // apart from a stream that stays silent.
    std::optional<size_t> got;
    none.listen([&](const std::vector<HistoryEntry>& list) { got = list.size(); });
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    EXPECT_EQ(*got, 0u);
}

TEST_F(ClientDetailTest, TotalsFollowTheClientsJobs) {
    addClient(QStringLiteral("c1"));
    ClientDetailScreen* s = open(QStringLiteral("c1"));
    ASSERT_EQ(s->totals().size(), 2);
    EXPECT_EQ(s->totals()[0]->text(), "0");
    exec("INSERT INTO jobs (id, user_id, title, scheduled_date, client_id) VALUES ('j1', ?, 'Door', '2026-01-01', "
         "'c1')",
         {userId});
    // The test writes to the jobs table alone, and the open page has to pick up the new total. The
    // data is awaited first; the label is read after the events that redraw it.
    ASSERT_TRUE(waitUntil([&] { return s->client()->totalJobs == 1; }));
    settle();
    EXPECT_EQ(s->totals()[0]->text(), "1");
}

TEST_F(ClientDetailTest, ADeletionElsewhereClosesThePageBehindTheNotice) {
    addClient(QStringLiteral("c1"));
    ClientDetailScreen* s = open(QStringLiteral("c1"));
    // The deletion is written once the guard has seen the live record. The case is then a client
    // that goes away under an open page, not one that was not found to begin with.
    ASSERT_TRUE(waitUntil([&] { return s->recordGuard()->recordSeen(); }));
    exec("UPDATE clients SET deleted_at = '2026-03-01T00:00:00Z' WHERE id = 'c1'");
    ASSERT_TRUE(waitUntil([&] { return s->recordGuard()->closing(); }));
    EXPECT_TRUE(s->client().has_value()) << "the last client stays on view until the page goes";
    // The notice runs on the animation clock, so the loop moves it in frames of 16 ms, at most 400
    // of them or 6.4 seconds, and stops as soon as the page leaves.
    for (int i = 0; i < 400 && left == 0; ++i) {
        clock->advance(16);
        pumpEvents(1);
    }
    EXPECT_EQ(left, 1);
}

TEST_F(ClientDetailTest, DeleteGoesThroughTheSharedActionAndLeaves) {
    addClient(QStringLiteral("c1"));
    ClientDetailScreen* s = open(QStringLiteral("c1"));
    // Answering no must leave the row alone: the question is asked with the client's name, and
    // deleted_at stays NULL.
    confirmAnswer = false;
    test::mouseClick(s->deleteButton());
    settle();
    EXPECT_EQ(asked, QStringList{"Ann Baker"});
    EXPECT_EQ(query("SELECT deleted_at IS NULL FROM clients WHERE id = 'c1'").at(0, 0).toInteger(), 1);

    confirmAnswer = true;
    test::mouseClick(s->deleteButton());
    ASSERT_TRUE(waitUntil([&] { return left == 1; }));
    // The row is still there after the delete, now with deleted_at set, so the same query gives 0
    // instead of 1.
    EXPECT_EQ(query("SELECT deleted_at IS NULL FROM clients WHERE id = 'c1'").at(0, 0).toInteger(), 0);

    // A client with a live job is refused with its message and the page stays.
    addClient(QStringLiteral("c2"));
    exec("INSERT INTO jobs (id, user_id, title, scheduled_date, client_id) VALUES ('j1', ?, 'Door', '2026-01-01', "
         "'c2')",
         {userId});
    s = open(QStringLiteral("c2"));
    test::mouseClick(s->deleteButton());
    ASSERT_TRUE(waitUntil([&] { return shownToast().has_value(); }));
    // The 1 dates from the first client's delete. An unchanged count means that this page did not
    // close.
    EXPECT_EQ(left, 1);
    EXPECT_EQ(query("SELECT deleted_at IS NULL FROM clients WHERE id = 'c2'").at(0, 0).toInteger(), 1);
}

// ---- contact actions ----

TEST_F(ClientDetailTest, CallingChoosesTheNumberThenDialsOrOpensWhatsApp) {
    // Only an extra phone: no number sheet, the call sheet straight away.
    addClient(QStringLiteral("c1"), ", extra_phones", R"(, '[{"phone":"+49 151 9?x#y"}]')");
    ClientDetailScreen* s = open(QStringLiteral("c1"));
    // Starts the call without waiting for it, because it can't finish until the sheet has been
    // answered. The 300 ms that follow bring the sheet in.
    auto call = test::track(s->callClient());
    clock->advance(300);
    BottomSheet* sheet = topSheet(window.get());
    ASSERT_TRUE(sheet);
    QList<TappableSurface*> rows = sheet->findChildren<TappableSurface*>("actionRow");
    ASSERT_EQ(rows.size(), 2) << "call by phone and WhatsApp";
    // From here tel links alone can be opened, so the recorded link must come from dialling.
    opener.openable = {QStringLiteral("tel")};
    test::mouseClick(rows[0]);
    clock->advance(300);
    ASSERT_TRUE(waitUntil([&] { return call->done; }));
    ASSERT_EQ(opener.opened.size(), 1);
    // The "?" and "#" of the stored number are encoded as %3F and %23 and so remain part of what
    // is dialled.
    EXPECT_EQ(opener.opened[0].url.toEncoded(), "tel:+49%20151%209%3Fx%23y");
    EXPECT_EQ(opener.opened[0].mode, UrlLaunchMode::platformDefault);

    // Nothing can dial: the cannot-call message.
    opener.openable.clear();
    dialNumber(s, QStringLiteral("+49 1"), opener);
    EXPECT_EQ(shownToast(), en("common.cannot_call"));

    // WhatsApp: the app when it can open, else the web chat in a browser, else the error.
    const struct {
        QStringList openable;
        QString link;
        std::optional<UrlLaunchMode> mode;
    } cases[] = {
        {{"whatsapp", "https"}, "whatsapp://send?phone=491519", UrlLaunchMode::platformDefault},
        {{"https"}, "https://wa.me/491519", UrlLaunchMode::externalApplication},
        {{}, "", std::nullopt},
    };
    for (const auto& c : cases) {
        opener.openable = c.openable;
        opener.opened.clear();
        openWhatsApp(s, QStringLiteral("+49 151 9"), opener);
        if (!c.mode) {
            EXPECT_TRUE(opener.opened.isEmpty());
            EXPECT_EQ(shownToast(), en("common.error"));
            continue;
        }
        ASSERT_EQ(opener.opened.size(), 1) << c.link.toStdString();
        EXPECT_EQ(opener.opened[0].url.toString(QUrl::FullyEncoded), c.link);
        EXPECT_EQ(opener.opened[0].mode, *c.mode);
    }
}

TEST_F(ClientDetailTest, TwoNumbersAskWhichOneWithTheMainFirst) {
    addClient(QStringLiteral("c1"), ", phone, extra_phones", R"(, '+49 170 1', '[{"phone":"+49 151 2"}]')");
    ClientDetailScreen* s = open(QStringLiteral("c1"));
    auto chosen = test::track(choosePhoneNumber(s, s->client()->allPhones(), QStringLiteral("Call")));
    clock->advance(300);
    BottomSheet* sheet = topSheet(window.get());
    ASSERT_TRUE(sheet);
    QList<TappableSurface*> rows = sheet->findChildren<TappableSurface*>("actionRow");
    ASSERT_EQ(rows.size(), 2);
    // Collects the texts of a row in order. The main number has a second label that names it as
    // such; the extra number stands alone.
    auto texts = [](QWidget* row) {
        QStringList all;
        for (QLabel* l : row->findChildren<QLabel*>()) all << l->text();
        return all;
    };
    EXPECT_EQ(texts(rows[0]), (QStringList{"+49 170 1", en("clients.main_phone")}));
    EXPECT_EQ(texts(rows[1]), QStringList{"+49 151 2"});
    test::mouseClick(rows[1]);
    clock->advance(300);
    ASSERT_TRUE(waitUntil([&] { return chosen->done; }));
    EXPECT_EQ(chosen->value, "+49 151 2");

    // Dismissing gives none; one number needs no sheet.
    auto dismissed = test::track(choosePhoneNumber(s, s->client()->allPhones(), QStringLiteral("Call")));
    // Brings the second sheet in before it is closed without a choice. The flow must still finish,
    // with no number, or its caller would wait forever.
    clock->advance(300);
    topSheet(window.get())->closeWithoutValue();
    clock->advance(300);
    ASSERT_TRUE(waitUntil([&] { return dismissed->done; }));
    EXPECT_FALSE(dismissed->value.has_value());
    // The clock is not advanced and nothing is tapped, so the flow can finish only if a single
    // number is returned without a question.
    auto single = test::track(choosePhoneNumber(s, {QStringLiteral("+1 5")}, QStringLiteral("Call")));
    ASSERT_TRUE(waitUntil([&] { return single->done; }));
    EXPECT_EQ(single->value, "+1 5");
}

TEST_F(ClientDetailTest, MapsAndSharingTheBusinessAddress) {
    addClient(QStringLiteral("c1"), ", phone, address, city, country_code",
              ", '+49 170 1', 'Main St 1', 'Berlin', 'de'");
    addClient(QStringLiteral("c2"), ", country_code", ", 'zz'");
    ClientDetailScreen* s = open(QStringLiteral("c1"));
    s->openClientInMaps();
    ASSERT_EQ(opener.opened.size(), 1);
    // The stored code "de" becomes the country name at the end of the address: street, city,
    // Germany.
    EXPECT_EQ(opener.opened[0].url, mapsSearchUrl(QStringLiteral("Main St 1, Berlin, Germany")));
    EXPECT_EQ(opener.opened[0].mode, UrlLaunchMode::externalApplication);

    // No business address: the warning; with one and no company name the message is the address.
    opener.opened.clear();
    auto none = test::track(s->shareBusinessAddress());
    ASSERT_TRUE(waitUntil([&] { return none->done; }));
    EXPECT_EQ(shownToast(), en("common_actions.no_business_address"));
    EXPECT_TRUE(opener.opened.isEmpty());
    business.address = QStringLiteral("Shop Street 5");
    business.city = QStringLiteral("Hamburg");
    business.postalCode = QStringLiteral("20095");
    auto shared = test::track(s->shareBusinessAddress());
    ASSERT_TRUE(waitUntil([&] { return shared->done; }));
    ASSERT_EQ(opener.opened.size(), 1);
    const QString address = QStringLiteral("Shop Street 5, 20095 Hamburg");
    // The message is the address, a line break and a maps link for the same address, and it goes
    // to the client's own number. The link inside the message is fully encoded first and then
    // encoded again as part of the text parameter.
    EXPECT_EQ(opener.opened[0].url,
              whatsAppWebLink(QStringLiteral("+49 170 1"),
                              address + QLatin1Char('\n') + mapsSearchUrl(address).toString(QUrl::FullyEncoded)));
    EXPECT_EQ(opener.opened[0].mode, UrlLaunchMode::externalApplication);
    EXPECT_FALSE(shareAddressViaWhatsApp(QString(), QStringLiteral("1"), QStringLiteral("m"), opener));
    delete s;

    // A country code no country has: nothing to search.
    opener.opened.clear();
    s = open(QStringLiteral("c2"));
    s->openClientInMaps();
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_EQ(shownToast(), en("clients.no_address_for_maps"));
    // And no phone: calling warns.
    auto call = test::track(s->callClient());
    ASSERT_TRUE(waitUntil([&] { return call->done; }));
    EXPECT_EQ(shownToast(), en("clients.no_phone_for_contact"));
}

TEST_F(ClientDetailTest, EmailingOffersInvoiceOrQuoteAndADraftAsksToBeMarkedSent) {
    addClient(QStringLiteral("c1"), ", email", ", 'ann@example.test'");
    addClient(QStringLiteral("c2"));
    // These locals are captured by reference, so the callbacks, copied once when the screen opens,
    // still follow the values each case sets below.
    QList<bool> chosen;  // the quote flag of each chooser opened
    std::optional<EmailedDocument> chooserResult;
    chooseDocument = [&](Client client, bool isQuote) -> QCoro::Task<std::optional<EmailedDocument>> {
        EXPECT_EQ(client.id, "c1");
        chosen << isQuote;
        co_return chooserResult;
    };
    enum class Mark { accepted, refused, fails };
    Mark mark = Mark::accepted;
    QStringList marked;
    markSent = [&](QString id) -> QCoro::Task<bool> {
        marked << id;
        // The exception comes out where the page awaits the task, so the flow has to catch it
        // there and show the error, not break off.
        if (mark == Mark::fails) throw std::runtime_error("disk full");
        co_return mark == Mark::accepted;
    };

    // No e-mail address: the warning, no sheet.
    ClientDetailScreen* noMail = open(QStringLiteral("c2"));
    noMail->showEmailOptions();
    EXPECT_EQ(shownToast(), en("clients.no_email_for_contact"));
    // The warning replaces the sheet; a choice between invoice and quote would lead nowhere
    // without an address.
    EXPECT_EQ(topSheet(window.get()), nullptr);
    delete noMail;

    // The sheet: invoice first, then quote.
    ClientDetailScreen* s = open(QStringLiteral("c1"));
    s->showEmailOptions();
    clock->advance(300);
    BottomSheet* sheet = topSheet(window.get());
    ASSERT_TRUE(sheet);
    QList<TappableSurface*> rows = sheet->findChildren<TappableSurface*>("actionRow");
    ASSERT_EQ(rows.size(), 2);
    // The chooser is opened with the quote flag set. It returns no document at this point, so the
    // flow ends without a question.
    test::mouseClick(rows[1]);
    clock->advance(300);
    ASSERT_TRUE(waitUntil([&] { return chosen.size() == 1; }));
    EXPECT_TRUE(chosen[0]) << "the second entry sends a quote";

    const EmailedDocument draft{QStringLiteral("i1"), QStringLiteral("draft")};
    // Being asked depends on the document that was sent: a draft brings the question, a sent
    // invoice or no document does not. marks is the number of calls to markSent. A yes can still
    // end in three ways: the mark is accepted, it is refused because the invoice is no longer a
    // draft, or it fails with an exception.
    const struct {
        const char* name;
        std::optional<EmailedDocument> result;
        std::optional<const char*> answer;  // the button pressed; none: no question expected
        Mark mark;
        const char* toast;  // nullptr: none
        int marks;
    } cases[] = {
        {"a draft, yes: marked", draft, "common.yes", Mark::accepted, "invoices.sent", 1},
        {"a draft, no: left as it is", draft, "common.no", Mark::accepted, nullptr, 0},
        {"a sent invoice: no question", EmailedDocument{QStringLiteral("i1"), QStringLiteral("sent")}, std::nullopt,
         Mark::accepted, nullptr, 0},
        {"a quote or going back: no question", std::nullopt, std::nullopt, Mark::accepted, nullptr, 0},
        {"the draft left draft meanwhile: no success", draft, "common.yes", Mark::refused,
         "invoices.invalid_transition", 1},
        {"the mark fails: the error", draft, "common.yes", Mark::fails, "common.error", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the toast of the case before. Left standing, it could pass for this case's
        // message or break the check that there is none.
        dismissToast();
        test::AnimClock::flushDeletes();
        marked.clear();
        chooserResult = c.result;
        mark = c.mark;
        auto flow = test::track(s->emailDocument(false));
        clock->advance(300);
        if (c.answer) {
            BottomSheet* question = topSheet(window.get());
            ASSERT_TRUE(question);
            AppButton* button = nullptr;
            // The button is found by its translated label, so the order of the buttons in the
            // sheet doesn't matter.
            for (AppButton* b : question->findChildren<AppButton*>())
                if (b->label() == en(*c.answer)) button = b;
            ASSERT_TRUE(button);
            test::mouseClick(button);
            clock->advance(300);
        } else {
            EXPECT_EQ(topSheet(window.get()), nullptr);
        }
        // The flow is complete before the marks and the toast are checked, so a mark made late
        // can't slip past the count.
        ASSERT_TRUE(waitUntil([&] { return flow->done; }));
        EXPECT_EQ(marked.size(), c.marks);
        if (c.marks) {
            EXPECT_EQ(marked[0], "i1");
        }
        if (c.toast) {
            EXPECT_EQ(shownToast(), en(c.toast));
        } else {
            EXPECT_EQ(currentToastEntry(), nullptr);
        }
        clock->advance(300);
    }
}

// Documents are offered only while they can be sent; until then the e-mail program opens
// addressed to the client.
TEST_F(ClientDetailTest, WithoutADocumentHandOffTheEmailProgramOpensAddressedToTheClient) {
    addClient(QStringLiteral("c1"), ", email", ", 'ann@example.test'");
    bool ready = false;
    // The page asks this at the moment of the tap. Because ready is captured by reference, the
    // same open screen changes from the mail program to the sheet when the flag turns.
    documentEmail.ready = [&ready] { return ready; };
    documentEmail.choose = [](AppRouter&, Client, bool) -> QCoro::Task<std::optional<EmailedDocument>> {
        co_return std::nullopt;
    };
    opener.openable = {QStringLiteral("mailto")};
    ClientDetailScreen* s = open(QStringLiteral("c1"));
    s->showEmailOptions();
    clock->advance(300);
    // One link has been opened and no sheet is shown: the mail program takes the place of the
    // choice between invoice and quote.
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened[0].url.toEncoded(), "mailto:ann@example.test");
    EXPECT_EQ(topSheet(window.get()), nullptr);

    ready = true;
    opener.opened.clear();
    s->showEmailOptions();
    clock->advance(300);
    // Once documents can be sent, the tap brings up the sheet and the mail program is left alone,
    // although mailto links could still be opened.
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_NE(topSheet(window.get()), nullptr);
}

}  // namespace
}  // namespace qw
