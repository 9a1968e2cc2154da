// The property screens offscreen over the real tables and the in-process stand-in: the list's
// tiles, type chips, count and delete; the details page's units, history notes and delete; the
// unit page's jobs and totals.
#include "core/log.h"
#include "core/translations.h"
#include "data/queries/properties_dao.h"
#include "features/lists/list_count.h"
#include "features/lists/record_list_view.h"
#include "features/properties/properties_screen.h"
#include "features/properties/property_detail_screen.h"
#include "features/properties/property_tile.h"
#include "features/properties/unit_details_screen.h"
#include "features/properties/unit_details_state.h"
#include "features/records/job_status.h"
#include "settings/settings_service.h"
#include "ui/bottom_sheet.h"
#include "ui/date_choices.h"
#include "ui/date_helpers.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/display/record_number.h"
#include "ui/display/tile_pieces.h"
#include "ui/history/history_text.h"
#include "ui/lists/list_status_views.h"
#include "ui/lists/search_input.h"
#include "ui/lists/speed_dial_fab.h"
#include "ui/marquee_text.h"
#include "ui/sheet_drag_handle.h"
#include "ui/sheets/draggable_sheet.h"
#include "ui/style/property_style.h"
#include "ui/tappable_surface.h"
#include "ui/toast.h"
#include "ui/toast_card.h"
#include "vehicle_ui_fixture.h"

#include <QLabel>
#include <QScopeGuard>
#include <QTest>

namespace qw {
namespace {

// The built-in property types of a new account.
const QStringList kPropertyTypes = {
    QStringLiteral("properties.type_residential"), QStringLiteral("properties.type_commercial"),
    QStringLiteral("properties.type_apartment"),   QStringLiteral("properties.type_office"),
    QStringLiteral("properties.type_industrial"),  QStringLiteral("properties.type_retail"),
};

using namespace synctest;

// Expected texts are looked up through translate as well, so the checks compare against the loaded
// translation table and keep holding when a wording changes.
QString enText(const char* key) { return translate(QString::fromLatin1(key)); }

// Builds a job in memory, without the database. A unit of nullopt means the job has no unit, which
// is not the same as an empty or blank unit name. createdSecs counts seconds from a fixed instant,
// so a larger value is a newer job: 4 gives 1700000004000 ms, after the 1700000003000 ms of 3.
Job jobOf(const char* id, const char* status, std::optional<QString> unit, double price = 0, qint64 createdSecs = 0) {
    Job j;
    j.id = QString::fromLatin1(id);
    j.title = QStringLiteral("Job ") + j.id;
    j.status = QString::fromLatin1(status);
    j.unit = std::move(unit);
    j.price = price;
    j.createdAt = Instant::fromMillisSinceEpoch(1700000000000 + createdSecs * 1000);
    return j;
}

TEST(PropertyTilePieces, TitleClientLineUnitsAndType) {
    struct Case {
        const char* name;
        const char* clientName;
        const char* address;
        const char* type;
        qint64 units;
        const char* title;
        bool clientLine;
        bool unitPill;
        const char* shownType;
    };
    // The title falls back from name to client to address to "common.unknown", and a name of
    // blanks counts as missing, so " " with client Ann shows "Ann". The client line goes with a
    // title taken from the name, even when there is no client (Mill). The pill appears from one
    // unit on. An empty type reads as residential, while a type of the user's own, like Boathouse,
    // is kept as written.
    const Case cases[] = {
        {"Harbour", "Ann", "1 Quay", "properties.type_office", 3, "Harbour", true, true, "properties.type_office"},
        {" ", "Ann", "1 Quay", "", 0, "Ann", false, false, "properties.type_residential"},
        {"", "", "1 Quay", "Boathouse", 0, "1 Quay", false, false, "Boathouse"},
        {"", "", "", "properties.type_retail", 1, nullptr, false, true, "properties.type_retail"},
        {"Mill", "", "", "properties.type_retail", 0, "Mill", true, false, "properties.type_retail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Property p;
        p.name = c.name;
        // An empty client name in the table leaves the field at its default, so these rows test a
        // property without a client and not one whose client has an empty name.
        if (*c.clientName) p.clientName = QString::fromLatin1(c.clientName);
        p.address = c.address;
        p.propertyType = c.type;
        p.unitCount = c.units;
        PropertyTile tile(p, {});
        // A null title in the table stands for the translated "unknown" text, the last step when
        // name, client and address are all empty.
        EXPECT_EQ(tile.titleText()->engine()->text(),
                  c.title ? QString::fromLatin1(c.title) : enText("common.unknown"));
        EXPECT_EQ(tile.clientLine() != nullptr, c.clientLine);
        EXPECT_EQ(tile.unitPill() != nullptr, c.unitPill);
        EXPECT_EQ(propertyTileType(p), c.shownType);
    }
    // The address line joins the parts that are filled with ", " and leaves out the others without
    // stray commas; a property with no part at all gives "-".
    Property p;
    p.address = "1 Quay";
    p.zipCode = "EH6";
    EXPECT_EQ(propertyAddressLine(p), "1 Quay, EH6");
    EXPECT_EQ(propertyAddressLine(Property{}), "-");
    // Two types give three chips, because the "All" chip is put in front. Code that picks a chip
    // by index has to add one to the type's position. A built-in key is translated for its label,
    // while a user's own type is its own label.
    const QList<PropertyTypeChip> chips = propertyTypeChips({"properties.type_office", "Boathouse"});
    ASSERT_EQ(chips.size(), 3);
    EXPECT_EQ(chips[0].value, "All");
    EXPECT_EQ(chips[1].label, enText("properties.type_office"));
    EXPECT_EQ(chips[2].label, "Boathouse");
}

// A long address wraps onto a second line and ends there with an ellipsis; a short one keeps
// to one line.
TEST(PropertyTilePieces, TheAddressTakesAtMostTwoLines) {
    struct Case {
        const char* address;
        int lines;
    };
    const Case cases[] = {
        {"1 Quay", 1},
        {"Unit 4, The Old Harbour Warehouse, Quayside Road, Leith Docks, Edinburgh, Midlothian", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        Property p;
        p.name = QStringLiteral("Harbour");
        p.address = QString::fromLatin1(c.address);
        PropertyTile tile(p, {});
        ASSERT_TRUE(tile.addressText());
        EXPECT_EQ(tile.addressText()->text(), p.address);
        // The lines are laid out for a width of 160, independent of the tile's real size, so the
        // expected line counts do not hang on the window.
        const QStringList lines = tile.addressText()->linesAt(160);
        ASSERT_EQ(int(lines.size()), c.lines);
        // The long one is cut at the end of its second line.
        EXPECT_EQ(lines.join(QLatin1Char(' ')) == p.address, c.lines == 1)
            << lines.join(QLatin1Char('|')).toStdString();
    }
}

TEST(PropertyDetailPieces, UnitsJobsAndSheetSize) {
    const std::vector<Job> jobs = {jobOf("j1", "DONE", QStringLiteral("A")), jobOf("j2", "active", QStringLiteral("A")),
                                   jobOf("j3", "DONE", std::nullopt), jobOf("j4", "DONE", QStringLiteral("Z"))};
    // The result runs parallel to the unit list: group 0 belongs to A, 1 to B, 2 to C, and a unit
    // without jobs keeps an empty group so the positions stay right. j3 has no unit and j4 names
    // Z, which is not in the list, so both drop out and A holds j1 and j2.
    const QList<std::vector<Job>> groups = jobsByUnit({"A", "B", "C"}, jobs);
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].size(), 2u);
    EXPECT_TRUE(groups[1].empty());
    EXPECT_TRUE(groups[2].empty());

    struct Dot {
        const char* status;
        const ColorRole* colour;
    };
    // The status is compared without regard to case, as "ACTIVE" and "active" give the same dot.
    // CANCEL has no colour of its own in the property palette and takes the secondary text colour.
    for (const Dot& d : {Dot{"ACTIVE", &PropertyPalette::jobActive}, Dot{"active", &PropertyPalette::jobActive},
                         Dot{"PENDING", &PropertyPalette::jobPending}, Dot{"DONE", &PropertyPalette::jobDone},
                         Dot{"CANCEL", &Palette::textSecondary}})
        EXPECT_EQ(unitJobDotColor(d.status), d.colour->current()) << d.status;

    // The sheet's opening share of the window grows with the number of units, from 0.34 with none
    // to 0.4 with one and 0.85 with six, so a long list still leaves part of the page visible
    // behind it.
    EXPECT_DOUBLE_EQ(unitsSheetFraction(0), 0.34);
    EXPECT_DOUBLE_EQ(unitsSheetFraction(1), 0.4);
    EXPECT_DOUBLE_EQ(unitsSheetFraction(6), 0.85);
    // The singular label is for exactly one unit; zero takes the plural form, as larger counts do.
    EXPECT_EQ(propertyUnitsLabel(1), translateArgs("properties.unit_label_singular", {"1"}));
    EXPECT_EQ(propertyUnitsLabel(0), translateArgs("properties.units_label", {"0"}));
}

TEST(PropertyDetailPieces, HistoryNotesAndEntryTitles) {
    const QString fieldsNote =
        R"({"key":"properties.history_fields_updated","namedArgs":{"fields":"properties.field_name,properties.field_type",)"
        R"("details":"properties.field_name: A → B\\nproperties.field_type: properties.type_office → Boathouse"}})";
    struct Case {
        std::optional<QString> note;
        QString shown;
    };
    // A stored note can be missing, plain text, a bare translation key or a JSON object with a key
    // and named arguments. Plain text is trimmed, and text that looks like JSON but does not parse
    // is shown as it stands. In the fields note the comma-separated keys are translated one by one
    // and joined with ", ", the keys inside the details are translated in place, and "Boathouse"
    // stays because it is no key.
    const Case cases[] = {
        {std::nullopt, ""},
        {QStringLiteral("  gate code 4711 "), "gate code 4711"},
        {QStringLiteral("properties.history_created"), enText("properties.history_created")},
        {QStringLiteral("{not json, \"key\""), "{not json, \"key\""},
        {QStringLiteral(R"({"key": "properties.history_created"})"), enText("properties.history_created")},
        // A key or named argument that is not a text is used as its text; a null key shows the note.
        {QStringLiteral(R"({"key":"attachments.photo_added","namedArgs":{"count":3}})"),
         translate("attachments.photo_added", {{"count", "3"}})},
        {QStringLiteral(R"({"key":5})"), "5"},
        {QStringLiteral(R"( {"key":null,"namedArgs":{"count":3}} )"), R"({"key":null,"namedArgs":{"count":3}})"},
        {QStringLiteral(R"({"key":"properties.history_fields_updated","namedArgs":{"fields":"properties.field_name",)"
                        R"("details":7}})"),
         translate("properties.history_fields_updated", {{"fields", enText("properties.field_name")}}) + "\n7"},
        {fieldsNote, translate("properties.history_fields_updated",
                               {{"fields", enText("properties.field_name") + ", " + enText("properties.field_type")}}) +
                         "\n" + enText("properties.field_name") + ": A → B\n" + enText("properties.field_type") + ": " +
                         enText("properties.type_office") + " → Boathouse"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatPropertyHistoryNote(c.note), c.shown) << c.note.value_or("<none>").toStdString();

    // Styles are looked up by the entry's action name, and title is a function of the entry's
    // data. A count of 3 in the data reaches the text; without data the count falls back to 1, so
    // an entry lacking the number still reads as a sentence.
    const HistoryEntryStyles styles = propertyHistoryStyles();
    EXPECT_EQ(styles.value("photo_added").title(Json{{"count", 3}}),
              translate("attachments.photo_added", {{"count", "3"}}));
    EXPECT_EQ(styles.value("pdf_removed").title(Json()), translate("attachments.pdf_removed", {{"count", "1"}}));
    EXPECT_EQ(styles.value("updated").color, PropertyPalette::historyEdited.current());
}

TEST(UnitDetailsPieces, JobsOfTheUnitAndTheirRevenue) {
    // The ids say what each row is there for. "case" and "blank" differ from unit A by letter case
    // and by a trailing space, and "other" sits in B; their price of 999 would spoil the revenue
    // if matching were looser than exact.
    const std::vector<Job> jobs = {
        jobOf("done", "DONE", QStringLiteral("A"), 100, 1),
        jobOf("pending", "PENDING", QStringLiteral("A"), 50, 3),
        jobOf("cancel", "CANCEL", QStringLiteral("A"), 70, 2),
        jobOf("active", "ACTIVE", QStringLiteral("A"), 0, 4),
        jobOf("case", "DONE", QStringLiteral("a"), 999),
        jobOf("blank", "DONE", QStringLiteral("A "), 999),
        jobOf("none", "DONE", std::nullopt, 5),
        jobOf("other", "DONE", QStringLiteral("B"), 999),
    };
    const std::vector<Job> mine = unitJobsOf(jobs, "A");
    QStringList ids;
    for (const Job& j : mine) ids << j.id;
    // The creation offsets 4, 3, 2 and 1 belong to active, pending, cancel and done, which gives
    // this order. The input order is different, so the check fails if sorting is dropped.
    EXPECT_EQ(ids, (QStringList{"active", "pending", "cancel", "done"}));  // newest created first
    // 100 for done, 50 for pending and 0 for active make 150. The cancelled job's 70 is left out,
    // although the job itself stays in the list.
    EXPECT_DOUBLE_EQ(unitRevenue(mine), 150);
    // An empty unit name matches the jobs without a unit.
    ASSERT_EQ(unitJobsOf(jobs, "").size(), 1u);
    EXPECT_EQ(unitJobsOf(jobs, "").front().id, "none");
}

// Keeps the list's stored state, the provider and the manual timers for the length of one test, so
// several pages opened in the same test share them as pages in the running app would. What the
// pages ask of the outside, such as opening a form, is recorded in the string lists.
class PropertyScreensTest : public test::VehicleUiTest {
protected:
    // The base has to be set up first, since the database, user and layout used by the helpers
    // come from it. The search focus flag is reached through the list's configuration and not
    // through a member here, so it is put back by hand to keep one test from affecting the next.
    void SetUp() override {
        VehicleUiTest::SetUp();
        state = std::make_unique<PropertiesListState>();
        searchFocused(propertiesListBodyConfig()).set(false);
    }
    // The toast is found through a free function, not through the fixture, so one left showing
    // could be taken for the next test's toast. It is dismissed before the base takes down the
    // rest.
    void TearDown() override {
        if (ToastCard* t = currentToastEntry()) t->dismiss();
        VehicleUiTest::TearDown();
    }
    // Returns a new repository at each call, over the same dependencies and sync engine. The
    // copies see the same data because the data lives in the database.
    PropertyRepo propertyRepo() {
        PropertyRepo r(repoDeps());
        r.setSyncEngine(&engine());
        return r;
    }
    // Writes the row directly, past the repository. units is JSON text and unitCount a separate
    // column, so the caller must keep the two in step: ["A","B"] goes with 2. Owner and address
    // are the same for all rows.
    void addProperty(const char* id, const char* name, const char* type, const char* units = "[]",
                     qint64 unitCount = 0) {
        exec("INSERT INTO properties (id, user_id, name, address, property_type, client_id, client_name, units, "
             "unit_count, updated_at) VALUES (?, ?, ?, '1 Quay', ?, 'c1', 'Ann', ?, ?, ?)",
             {QString::fromLatin1(id), userId, QString::fromLatin1(name), QString::fromLatin1(type),
              QString::fromLatin1(units), unitCount, nowUtcIso()});
    }
    // The unit is stored as given, so "" becomes an empty text and not NULL. Both timestamps are
    // the current time, so a test about the creation day has to insert its own row.
    void addJob(const char* id, const char* propertyId, const char* status, const char* unit, double price = 0) {
        exec("INSERT INTO jobs (id, user_id, title, scheduled_date, property_id, status, unit, price, updated_at, "
             "created_at) VALUES (?, ?, 'Rekey', '2026-01-01', ?, ?, ?, ?, ?, ?)",
             {QString::fromLatin1(id), userId, QString::fromLatin1(propertyId), QString::fromLatin1(status),
              QString::fromLatin1(unit), price, nowUtcIso(), nowUtcIso()});
    }
    // The unit's page, shown once both its reads arrived.
    UnitDetailsScreen* openUnit(const char* propertyId, const char* unit) {
        UnitDetailsDeps deps;
        deps.repo = propertyRepo();
        auto* page = new UnitDetailsScreen(QString::fromLatin1(propertyId), QString::fromLatin1(unit), deps);
        layout->addWidget(page);
        page->show();
        // EXPECT is used because an ASSERT returns without a value and cannot stand in a function
        // that returns a pointer. A page that is still loading is therefore handed back too, and
        // the callers test loading() again before they read from it.
        EXPECT_TRUE(waitUntil([&] { return !page->state()->loading(); }));
        settle();
        return page;
    }
    PropertiesScreen* openList(std::optional<QString> q = std::nullopt) {
        PropertiesScreen::Deps d;
        d.body.repo = propertyRepo();
        // The page borrows the state; the fixture owns it. A search or type set in one page is
        // still there for the next page opened in the same test.
        d.body.state = state.get();
        d.body.provider = &provider;
        d.body.openDetail = [this](const QString& id) { opened << id; };
        // Answers yes without a dialog, so requestDelete goes straight on to the check for jobs
        // and to the delete.
        d.body.confirmDelete = [](QWidget*, DeleteConfirmation) -> QCoro::Task<bool> { co_return true; };
        // Hands over the six built-in types during the call itself, so the chips need no waiting.
        // The null feed means that no later change of the types will arrive.
        d.watchTypes = [](std::function<void(const QStringList&)> onTypes) -> std::unique_ptr<SettingFeed> {
            onTypes(kPropertyTypes);
            return nullptr;
        };
        d.isTourActive = [](const QString&) { return false; };
        d.timers = &timers;
        d.openAddForm = [this]() -> QCoro::Task<void> {
            events << "form opened";
            co_return;
        };
        // Records the scope and the widget given as context, so a test can check who would show
        // the messages of the link without creating one.
        d.createFormLink = [this](QWidget* context, QString scope) -> QCoro::Task<void> {
            events << "form link for " + scope;
            linkContext = context;
            co_return;
        };
        auto* screen = new PropertiesScreen(std::nullopt, std::move(q), d);
        layout->addWidget(screen);
        screen->show();
        settle();
        return screen;
    }
    // Waits for the list to be bound and its first read to finish. A null member counts as not
    // loaded yet. Call it again after changing the filter, since the rows on show may still be
    // those of the earlier query.
    void waitLoaded(PropertiesScreen* s) {
        EXPECT_TRUE(waitUntil([&] {
            const auto* c = s->listBody()->member();
            return c && !c->state().loading;
        }));
        settle();
    }

    std::unique_ptr<PropertiesListState> state;
    // A controller is made for each query the provider is asked about. The lambda calls
    // propertyRepo() at that moment and not when the fixture is constructed, which matters because
    // SetUp has not run yet at construction.
    ListProvider<lists::PropertyListQuery, Property> provider{
        [this](const lists::PropertyListQuery& q) { return propertiesListController(q, propertyRepo()); }};
    ManualTimerSource timers;
    QStringList opened;
    QStringList events;
    QWidget* linkContext = nullptr;
};

TEST_F(PropertyScreensTest, HoldingTheAddButtonMakesAPropertyFormLinkAndATapStillOpensTheForm) {
    PropertiesScreen* s = openList();
    // The menu key is the keyboard form of holding the button.
    QKeyEvent menu(QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier);
    // sendEvent delivers the key to the button at once, without needing keyboard focus in the
    // offscreen window.
    QCoreApplication::sendEvent(s->addButton()->mainButton(), &menu);
    settle();
    EXPECT_EQ(events, QStringList{"form link for property"});
    EXPECT_EQ(linkContext, s) << "the link's toasts belong to the list";
    // Holding the button must not unfold its menu as well, or the tap that follows would act on an
    // open menu.
    EXPECT_FALSE(s->addButton()->isOpen());
    QTest::mouseClick(s->addButton()->mainButton(), Qt::LeftButton);
    settle();
    // The log adds up over the test, so this also shows that the tap made no second link and that
    // the form opened once.
    EXPECT_EQ(events, (QStringList{"form link for property", "form opened"}));
}

// The route's q replaces a search stored from before whenever it holds anything, blanks too;
// without one the stored search comes back.
TEST_F(PropertyScreensTest, TheRoutesSearchReplacesTheStoredOne) {
    addProperty("o1", "Harbour", "properties.type_office");
    addProperty("o2", "Mill", "properties.type_office");
    struct Case {
        const char* name;
        std::optional<QString> q;
        const char* field;
        QStringList ids;
    };
    // An engaged but empty q behaves like no q, and the stored "Mill" comes back. Blanks do
    // replace it: the field keeps the three spaces as typed, yet they filter nothing, so both
    // properties are listed.
    const Case cases[] = {
        {"a q", QStringLiteral("Harbour"), "Harbour", {"o1"}},
        {"blanks", QStringLiteral("   "), "   ", {"o1", "o2"}},
        {"an empty q", QString(), "Mill", {"o2"}},
        {"no q", std::nullopt, "Mill", {"o2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rounds share one state, and the first one leaves "Harbour" in it. Storing "Mill"
        // anew gives each round the same start.
        state->update([](PropertiesListValues& v) { v.searchText = QStringLiteral("Mill"); });
        PropertiesScreen* s = openList(c.q);
        settle();
        EXPECT_EQ(s->searchField()->text(), c.field);
        EXPECT_EQ(state->value().searchText, c.field);
        waitLoaded(s);
        QStringList ids = s->listBody()->view()->shownIds();
        ids.sort();
        EXPECT_EQ(ids, c.ids);
        s->close();
        // Deleted at once, so that the old page is out of the layout and no longer works on the
        // shared state when the next round changes it.
        delete s;
    }
}

TEST_F(PropertyScreensTest, TypeChipsFilterTheListAndTheCountAndDeleteIsRefusedForAnActiveJob) {
    addProperty("o1", "Harbour", "properties.type_office");
    addProperty("o2", "Mill", "properties.type_office");
    addProperty("r1", "Cottage", "properties.type_retail");
    // The status is in lower case on purpose: the refusal further down must also recognise an open
    // job written this way.
    addJob("j1", "o1", "active", "");
    PropertiesScreen* s = openList();
    waitLoaded(s);
    // One chip for "All" and six for the built-in types.
    ASSERT_EQ(s->typeChips().size(), 7);
    EXPECT_EQ(s->typeChips()[0]->label(), enText("properties.filter_all"));
    EXPECT_TRUE(s->typeChips()[0]->selected());
    auto* count = s->listBody()->countCard();
    // The count comes from a read of its own, apart from the rows, so loaded rows do not mean that
    // the number is there yet.
    ASSERT_TRUE(waitUntil([&] { return count->shownCount() == 3; }));
    EXPECT_EQ(count->text(), enText("menu.properties") + ": 3");

    // Chip 0 is "All", so the type at position 3 of kPropertyTypes is chip 4. Reordering the types
    // moves this index and the one used for industrial.
    test::mouseClick(s->typeChips()[4]);  // office
    EXPECT_EQ(state->value().type, "properties.type_office");
    waitLoaded(s);
    QStringList ids = s->listBody()->view()->shownIds();
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"o1", "o2"}));
    ASSERT_TRUE(waitUntil([&] { return count->shownCount() == 2; }));

    // Looks the tile up anew at each use, because a reload may replace the row widgets. Gives null
    // when the id is not among the rows.
    auto tileOf = [&](const char* id) {
        QWidget* row = s->listBody()->view()->rowWidget(QString::fromLatin1(id));
        return row ? row->findChild<PropertyTile*>() : nullptr;
    };
    ASSERT_TRUE(tileOf("o1"));
    await(s->listBody()->requestDelete(tileOf("o1")->property()));
    ASSERT_TRUE(waitUntil([] { return currentToastEntry() != nullptr; }));
    EXPECT_EQ(currentToastEntry()->message(), enText("properties.cannot_delete_with_jobs"));
    // Dismissed before the next delete, so that the refusal does not stay up and get mistaken for
    // that delete's message.
    currentToastEntry()->dismiss();
    await(s->listBody()->requestDelete(tileOf("o2")->property()));
    // A delete marks the row with deleted_at and does not remove it. Joining the ids of all marked
    // rows checks both at once: o2 is gone and o1 was left alone.
    EXPECT_EQ(
        db->selectBlocking("SELECT group_concat(id) FROM properties WHERE deleted_at IS NOT NULL").at(0, 0).toText(),
        "o2");

    // A type nobody has: the no-results view.
    test::mouseClick(s->typeChips()[5]);  // industrial
    waitLoaded(s);
    auto* empty = qobject_cast<ListEmptyView*>(s->listBody()->view()->statusView());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->spec().titleKey, "common.no_results");
}

TEST_F(PropertyScreensTest, TheDetailsPageShowsUnitsOwnerAndNotFound) {
    addProperty("p1", "Harbour", "properties.type_office", R"(["A","B"])", 2);
    addProperty("p0", "Shed", "Boathouse");
    exec("UPDATE properties SET notes = 'Gate code 4711' WHERE id = 'p1'");
    PropertyDetailDeps deps;
    deps.repo = propertyRepo();
    auto* page = new PropertyDetailScreen("p1", deps);
    layout->addWidget(page);
    page->show();
    ASSERT_TRUE(waitUntil([&] { return !page->loading(); }));
    settle();
    ASSERT_TRUE(page->unitsCard());
    EXPECT_EQ(page->unitsLabel()->text(), translateArgs("properties.units_label", {"2"}));
    EXPECT_TRUE(page->ownerCard());
    EXPECT_TRUE(page->editButton());
    // The notes can be selected and copied.
    bool notesSelectable = false;
    for (const QLabel* label : page->findChildren<QLabel*>())
        if (label->text() == u"Gate code 4711")
            notesSelectable = label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse);
    EXPECT_TRUE(notesSelectable);

    auto* none = new PropertyDetailScreen("p0", deps);
    layout->addWidget(none);
    ASSERT_TRUE(waitUntil([&] { return !none->loading(); }));
    settle();
    EXPECT_EQ(none->unitsLabel()->text(), translateArgs("properties.units_label", {"0"}));

    auto* missing = new PropertyDetailScreen("nowhere", deps);
    layout->addWidget(missing);
    ASSERT_TRUE(waitUntil([&] { return !missing->loading(); }));
    settle();
    // An unknown id ends loading as well, with an empty property. The page then offers no edit
    // button and shows the not-found text, where an endless spinner would otherwise remain.
    EXPECT_FALSE(missing->property().has_value());
    EXPECT_FALSE(missing->editButton());
    EXPECT_EQ(missing->notFoundText()->text(), enText("properties.not_found"));
}

// The units sheet opens at its share of the window with a drag handle on top, follows a drag
// between 0.3 and 0.95 of the window and closes when dragged down to the least; each job chip
// is framed in its status dot's colour.
TEST_F(PropertyScreensTest, TheUnitsSheetIsDraggedBetweenItsSharesAndFramesEachJob) {
    addProperty("p1", "Harbour", "properties.type_office", R"(["A","B","C"])", 3);
    addJob("j1", "p1", "ACTIVE", "A");
    addJob("j2", "p1", "DONE", "A");
    PropertyDetailDeps deps;
    deps.repo = propertyRepo();
    auto* page = new PropertyDetailScreen("p1", deps);
    layout->addWidget(page);
    page->show();
    // Property and jobs are both awaited, as the sheet's chips are made from the jobs; opening it
    // on loading() alone could show units without chips.
    ASSERT_TRUE(waitUntil([&] { return !page->loading() && page->jobs().size() == 2; }));
    page->openUnitsSheet();
    settle(30);
    BottomSheet* sheet = topSheet(page);
    ASSERT_TRUE(sheet);
    auto* body = sheet->findChild<DraggableSheetBody*>();
    ASSERT_TRUE(body);
    EXPECT_DOUBLE_EQ(body->fraction(), 0.6);  // three units
    EXPECT_DOUBLE_EQ(body->extent().min, 0.3);
    EXPECT_DOUBLE_EQ(body->extent().max, 0.95);
    // The handle heads the sheet, above the title.
    const auto* handle = body->findChild<SheetDragHandle*>();
    ASSERT_TRUE(handle);
    const AppText* title = nullptr;
    for (const AppText* t : body->findChildren<AppText*>())
        if (t->text() == u"Harbour") title = t;
    ASSERT_TRUE(title);
    // Both positions are mapped into the body's coordinates first, since the two widgets may have
    // different parents and their own y values could not be compared.
    EXPECT_LT(handle->mapTo(body, QPoint(0, handle->height())).y(), title->mapTo(body, QPoint(0, 0)).y());

    QStringList frames;
    for (QWidget* chip : body->findChildren<QWidget*>(QStringLiteral("propertyUnitJobChip"))) {
        // The chip is drawn into an image and read at its left edge, halfway down, where the frame
        // runs and no corner interferes. This checks the painted colour and not a stored setting.
        const QImage shot = chip->grab().toImage();
        frames << QColor(shot.pixel(0, shot.height() / 2)).name();
    }
    // Both lists are sorted, because the order in which the chips are found is not what is tested.
    frames.sort();
    QStringList dots{PropertyPalette::jobActive.current().name(), PropertyPalette::jobDone.current().name()};
    dots.sort();
    EXPECT_EQ(frames, dots);

    const double h = sheet->height();
    // A negative distance drags upwards. From 0.6 a full window height would reach 1.6, so the
    // share stops at its upper bound of 0.95.
    body->dragBy(-h);
    EXPECT_DOUBLE_EQ(body->fraction(), 0.95);
    body->dragBy(0.5 * h);
    // Half a height down from 0.95 leaves 0.45. The drag goes through pixels and back to a share,
    // hence the tolerance.
    EXPECT_NEAR(body->fraction(), 0.45, 1e-9);
    body->endDrag();
    settle();
    EXPECT_EQ(topSheet(page), sheet) << "a drag above the least share keeps the sheet";
    // From 0.45 a full height down would go below zero and stops at 0.3. Reaching the least share
    // does not close the sheet yet; that happens when the drag ends.
    body->dragBy(h);
    EXPECT_DOUBLE_EQ(body->fraction(), 0.3);
    body->endDrag();
    settle(30);
    EXPECT_EQ(topSheet(page), nullptr);
}

// The info card's corner shows the record number in the type's colour; no number, no badge.
TEST_F(PropertyScreensTest, TheDetailsCornerShowsTheRecordNumberBadge) {
    addProperty("p1", "Harbour", "properties.type_office");
    addProperty("p2", "Mill", "properties.type_office");
    exec("UPDATE properties SET record_no = 1234 WHERE id = 'p1'");
    PropertyDetailDeps deps;
    deps.repo = propertyRepo();
    for (const char* id : {"p1", "p2"}) {
        SCOPED_TRACE(id);
        auto* page = new PropertyDetailScreen(QString::fromLatin1(id), deps);
        layout->addWidget(page);
        page->show();
        ASSERT_TRUE(waitUntil([&] { return !page->loading(); }));
        settle();
        const QList<PropertyNumberBadge*> badges = page->findChildren<PropertyNumberBadge*>();
        if (QString::fromLatin1(id) == "p1") {
            ASSERT_EQ(badges.size(), 1);
            EXPECT_TRUE(badges.first()->isVisible());
            // Four digits are not cut.
            EXPECT_EQ(badges.first()->text(), formatRecordNumber(RecordKind::property, 1234));
        } else {
            EXPECT_TRUE(badges.isEmpty());
        }
        delete page;
    }
}

// The details page's delete: refused while an open job uses the property (nothing deleted, the
// page stays, the refusal logged without a trace), done once only finished jobs do (the page
// leaves), nothing at a "no", and any other failure logged with its trace.
TEST_F(PropertyScreensTest, TheDetailsPageDeletesOnlyAPropertyWithoutOpenJobs) {
    struct Case {
        const char* jobStatus;
        bool answer;
        const char* toast;  // none: no toast
        bool deleted;
        QStringList logs;
        bool signedOut = false;
    };
    // The dialog comes before the check for jobs, so even the refused row answers yes. In the last
    // row the finished job would allow the delete, and being signed out is what makes it fail.
    // That row has to stay last, since nothing here signs the client in again.
    const Case cases[] = {
        {"ACTIVE",
         true,
         "properties.cannot_delete_with_jobs",
         false,
         {"Delete property error: PropertyHasJobsException: property has 1 jobs"}},
        {"DONE", false, nullptr, false, {}},
        {"DONE", true, "properties.delete_success", true, {}},
        {"DONE",
         true,
         "common.error",
         false,
         {"Delete property error: Not authenticated", "Stack trace: PropertyDetailScreen::deleteProperty"},
         true},
    };
    QStringList logged;
    // Keeps the lines about the delete and its trace and drops other logging, so the comparison
    // with the expected lines can be exact.
    log::setSink([&logged](const QString& line) {
        if (line.startsWith(QLatin1String("Delete property")) || line.startsWith(QLatin1String("Stack trace")))
            logged << line;
    });
    // The sink refers to the local list. The guard removes it on every way out, including the
    // early return of a failed ASSERT, so no later log line writes into a destroyed list.
    const auto unhook = qScopeGuard([] { log::setSink({}); });
    int n = 0;
    for (const Case& c : cases) {
        // A new property and job for each round (p1 with jp1, then p2 with jp2), so a delete in
        // one round cannot change the outcome of another.
        const QString id = QStringLiteral("p%1").arg(++n);
        SCOPED_TRACE(id.toStdString());
        logged.clear();
        addProperty(id.toLatin1().constData(), "Harbour", "properties.type_office");
        addJob(("j" + id).toLatin1().constData(), id.toLatin1().constData(), c.jobStatus, "");
        int left = 0;
        QStringList asked;
        PropertyDetailDeps deps;
        deps.repo = propertyRepo();
        deps.leave = [&left] { ++left; };
        deps.confirmDelete = [&asked, answer = c.answer](QWidget*, QString label) -> QCoro::Task<bool> {
            asked << label;
            co_return answer;
        };
        auto* page = new PropertyDetailScreen(id, deps);
        layout->addWidget(page);
        page->show();
        ASSERT_TRUE(waitUntil([&] { return !page->loading(); }));
        // Signing out waits until the page has loaded, so that the failure strikes the delete and
        // not the reading of the property.
        if (c.signedOut) await(client->signOut());
        await(page->confirmDelete());
        EXPECT_EQ(asked, QStringList{"Harbour"});
        EXPECT_EQ(logged, c.logs);
        if (c.toast) {
            ASSERT_TRUE(waitUntil([] { return currentToastEntry() != nullptr; }));
            EXPECT_EQ(currentToastEntry()->message(), enText(c.toast));
            currentToastEntry()->dismiss();
        } else {
            EXPECT_EQ(currentToastEntry(), nullptr);
        }
        EXPECT_EQ(
            db->selectBlocking("SELECT deleted_at IS NOT NULL FROM properties WHERE id = ?", {id}).at(0, 0).toInteger(),
            c.deleted ? 1 : 0);
        EXPECT_EQ(left, c.deleted ? 1 : 0);
        delete page;
    }
}

TEST_F(PropertyScreensTest, TheUnitPageCountsItsJobsAndTheirRevenue) {
    addProperty("p1", "Harbour", "properties.type_office", R"(["A","B"])", 2);
    addJob("j1", "p1", "DONE", "A", 100);
    addJob("j2", "p1", "PENDING", "A", 50);
    addJob("j3", "p1", "CANCEL", "A", 70);
    addJob("j4", "p1", "DONE", "B", 900);
    UnitDetailsScreen* page = openUnit("p1", "A");
    ASSERT_FALSE(page->state()->loading());
    // The cancelled job counts here, making three, but its 70 is missing from the revenue of 100 +
    // 50 = 150. The job of unit B enters neither figure.
    EXPECT_EQ(page->totalJobsText()->text(), "3");
    EXPECT_EQ(page->totalRevenueText()->text(), SettingsService::instance().invoiceSettings().formatMoney(150));
    // Each figure is written in its card's colour: jobs in blue, revenue in green.
    EXPECT_EQ(page->totalJobsText()->style().color, QColor(0x2563EB));
    EXPECT_EQ(page->totalRevenueText()->style().color, QColor(0x10B981));
    // The two cards stand side by side in equal shares.
    const QList<SummaryStatCard*> cards = page->findChildren<SummaryStatCard*>();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0]->y(), cards[1]->y());
    // One pixel of difference is allowed, because an odd width cannot be halved evenly.
    EXPECT_NEAR(cards[0]->width(), cards[1]->width(), 1);
    EXPECT_EQ(page->jobRows().size(), 3);
    EXPECT_TRUE(page->linksCard());
}

// A unit's job row tells when the job was created, not when it is planned, carries the status as
// a badge, and leaves out the unit every row of the page shares.
TEST_F(PropertyScreensTest, TheUnitPagesJobRowShowsItsCreationDayAndStatusBadge) {
    addProperty("p1", "Harbour", "properties.type_office", R"(["A"])", 1);
    // Inserted by hand because addJob stamps the current time. Creation day and planned day lie a
    // month apart, so a row showing the wrong one of the two is noticed.
    exec("INSERT INTO jobs (id, user_id, title, scheduled_date, property_id, status, unit, price, updated_at, "
         "created_at) VALUES ('j1', ?, 'Rekey', '2026-04-02', 'p1', 'DONE', 'A', 0, ?, '2026-03-01T12:00:00Z')",
         {userId, nowUtcIso()});
    UnitDetailsScreen* page = openUnit("p1", "A");
    ASSERT_FALSE(page->state()->loading());
    ASSERT_EQ(page->jobRows().size(), 1);
    QWidget* row = page->jobRows().first();
    QStringList texts;
    for (const AppText* t : row->findChildren<AppText*>()) texts << t->text();
    // The day is the creation's day where the shop is, as every job tile gives it.
    EXPECT_TRUE(texts.contains(formatShortDate(Instant::utc(2026, 3, 1, 12).toLocal())))
        << texts.join('|').toStdString();
    QStringList badges;
    for (const StatusPill* pill : row->findChildren<StatusPill*>()) badges << pill->label()->text();
    // The whole list is compared, so a second pill in the row would fail the check too.
    EXPECT_EQ(badges, QStringList{jobStatusLabel(QStringLiteral("DONE"))});
}

}  // namespace
}  // namespace qw
