// The property form offscreen over the real tables and the stand-in: the unit fields that follow
// the unit count, the checks before a save, an edit's load and note, and the form memory that
// carries the input back to the quick sheet that opened it.
#include "core/timer.h"
#include "core/translations.h"
#include "features/framework/deleted_elsewhere.h"
#include "features/framework/deleted_record_guard.h"
#include "features/properties/add_property_screen.h"
#include "form_column_checks.h"
#include "record_guard_checks.h"
#include "settings/settings_service.h"
#include "support/refusing_attachment_cache.h"
#include "support/toast_probe.h"
#include "tour_step_checks.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/form_text_field.h"
#include "ui/style/palette.h"
#include "ui/toast.h"
#include "ui/toast_card.h"
#include "vehicle_ui_fixture.h"

#include <QFile>
#include <QTemporaryDir>

namespace qw {
namespace {

using namespace synctest;

// Puts real form widgets into a test window, drives them through their own fields, tiles and
// save(), and reads the outcome from the widgets and from SQL on the device's database. Most cases
// go through openForm, whose close callback records the result in closed and closedWith and leaves
// the form standing, so it can still be inspected after a save. The deletion case instead pushes a
// whole screen through a router, because there the page itself has to leave. Saves run offline, so
// what they write is looked up locally. Form memory is passed as a pointer and has to outlive the
// form that uses it.
QString en(const char* key) { return translate(QString::fromLatin1(key)); }

using test::shownToast;

class PropertyFormTest : public test::VehicleUiTest {
protected:
    // A toast is reached through a free function and not through the fixture, so it is dismissed
    // here before the base teardown runs. There may be none, hence the null check.
    void TearDown() override {
        if (ToastCard* t = currentToastEntry()) t->dismiss();
        VehicleUiTest::TearDown();
    }
    // Gives a fresh repository over the fixture's own dependencies on each call. The form gets one
    // and a test may build another to check the result; both work on the same data.
    PropertyRepo propertyRepo() {
        PropertyRepo r(repoDeps());
        r.setSyncEngine(&engine());
        return r;
    }
    // Without an id the form is for a new property, with one it loads that property. The returned
    // pointer is not an owning one: adding the form to the layout makes the window its parent,
    // though a test may delete it earlier. Fill types and set formTour before the call, since both
    // are handed over while the form is being built.
    PropertyFormState* openForm(std::optional<QString> id = std::nullopt, QuickFormMemory* memory = nullptr,
                                std::optional<ClientRef> owner = std::nullopt) {
        PropertyFormDeps deps;
        deps.repo = propertyRepo();
        deps.memory = memory;
        // Stands in for the opener. Recording closed apart from closedWith keeps "closed without a
        // result" distinct from "still open"; neither is reset by openForm, so a test that opens a
        // second form still sees the first one's values.
        deps.close = [this](std::optional<QVariantMap> result) {
            closed = true;
            closedWith = std::move(result);
        };
        // Delivers the current types at once, during the call, and returns no feed. A later change
        // to types therefore does not reach a form that is already open.
        deps.watchTypes = [this](std::function<void(const QStringList&)> onTypes) -> std::unique_ptr<SettingFeed> {
            onTypes(types);
            return nullptr;
        };
        deps.tour = formTour.deps();
        auto* form = new PropertyFormState(std::move(id), std::move(owner), deps);
        window->layout()->addWidget(form);
        form->show();
        settle();
        return form;
    }
    // Reads the fields hidden behind an empty one as well, so the list is as long as the unit
    // count and not as the visible part.
    static QStringList texts(const PropertyFormState* f) {
        QStringList out;
        for (FormTextField* u : f->unitFields()) out << u->text();
        return out;
    }

    // Stored photos are looked up as the form fills; their downloads are refused at once, so
    // no retry waits past the test.
    test::RefusingAttachmentCache attachments;
    // The order matters to the tests: a new form picks the first entry, and typeTiles()[1] is
    // taken to be the office tile.
    QStringList types = {"properties.type_residential", "properties.type_office"};
    bool closed = false;
    // Holds a map after a create and stays empty after an edit or the end of the tour, so it says
    // something only once closed is true.
    std::optional<QVariantMap> closedWith;
    test::RecordedTour formTour;
};

TEST_F(PropertyFormTest, UnitFieldsFollowTheCountAndShowUpToTheFirstEmptyOne) {
    PropertyFormState* f = openForm();
    struct Step {
        const char* typed;  // the unit count field, or null: leave it
        QStringList fill;   // texts put into the fields from the first on
        int fields;
        int shown;
    };
    // The steps run on one form and each starts from what the last one left. After "1" just A
    // remains, so "3" gives A and two empty fields, of which A and the first empty one show: 3
    // fields, 2 shown. "1000" is capped at 999 fields and still shows 2.
    const Step steps[] = {
        {"3", {}, 3, 1},
        {nullptr, {"A", "", "C"}, 3, 2},  // C stays hidden behind the empty second field
        {nullptr, {"A", "B", "C"}, 3, 3},
        {"1", {}, 1, 1},  // lowering drops B and C
        {"3", {}, 3, 2},  // the new fields come back empty
        {"1000", {}, 999, 2},
        {"", {}, 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.typed ? s.typed : s.fill.join(',').toStdString().c_str());
        if (s.typed) f->unitCountField()->setText(QString::fromLatin1(s.typed));
        // Indexes the fields directly, so a step may not fill more texts than the count reached so
        // far provides.
        for (int i = 0; i < int(s.fill.size()); ++i) f->unitFields()[i]->setText(s.fill[i]);
        settle(1);
        EXPECT_EQ(int(f->unitFields().size()), s.fields);
        EXPECT_EQ(f->visibleUnitCount(), s.shown);
    }
    // Clearing the count took the last field and its A with it, so raising it again brings back
    // three empty fields.
    f->unitCountField()->setText("3");
    EXPECT_EQ(texts(f), (QStringList{"", "", ""}));
}

TEST_F(PropertyFormTest, TheSectionsStandInTwoColumns) {
    PropertyFormState* f = openForm();
    // Finds a section by its object name. A name that no child carries gives a null widget.
    const auto part = [f](const QString& name) { return f->findChild<QWidget*>(name); };
    test::expectFormColumns(
        f, {part(PropertyFormTourKeys::type), f->nameField(), f->addressField()},
        {part(PropertyFormTourKeys::owner), f->notesField(), part(PropertyFormTourKeys::attachments)});
}

// The checks are passed one at a time to show their order: street first, as an error on the field,
// then the owner and then the unit names, both as toasts. A property without a name is accepted.
TEST_F(PropertyFormTest, ASaveChecksTheStreetTheOwnerAndDuplicateUnitsThenCreates) {
    state = ConnectivityState::offline;
    PropertyFormState* f = openForm();
    EXPECT_EQ(f->chosenType(), "properties.type_residential");  // the first of the user's types
    ASSERT_EQ(f->typeTiles().size(), 2);
    await(f->save());
    settle();
    EXPECT_EQ(f->addressField()->errorMessage(), en("properties.address_required"));
    EXPECT_FALSE(closed);

    // The spaces around the street are there on purpose: the stored address is expected as "1
    // Quay".
    f->addressField()->setText(" 1 Quay ");
    await(f->save());
    EXPECT_EQ(shownToast(), en("properties.error_select_client"));
    // Takes the toast down so that the next shownToast() reads the message of the next save and
    // not this one.
    currentToastEntry()->dismiss();

    f->setOwner(QStringLiteral("c1"), QStringLiteral("Ann"));
    f->unitCountField()->setText("2");
    f->unitFields()[0]->setText("Flat 1");
    // Differs from "Flat 1" in case and outer spaces alone and still counts as a duplicate. The
    // message quotes this second entry trimmed but in the case it was typed, "flat 1".
    f->unitFields()[1]->setText("  flat 1 ");
    await(f->save());
    EXPECT_EQ(shownToast(), translateArgs("properties.error_duplicate_unit", {"flat 1"}));
    currentToastEntry()->dismiss();
    EXPECT_FALSE(closed);
    // Three refused saves have run by now, and none of them may have left a row behind.
    EXPECT_EQ(query("SELECT COUNT(*) FROM properties").at(0, 0).toInteger(), 0);

    f->unitFields()[1]->setText("Flat 2");
    test::mouseClick(f->typeTiles()[1]);
    EXPECT_EQ(f->chosenType(), "properties.type_office");
    await(f->save());
    ASSERT_TRUE(closed);
    ASSERT_TRUE(closedWith.has_value());
    // The result map carries the id of the new row, which is how an opener finds it. The row is
    // read back through a second repository, so the values come from the database and not from the
    // form.
    const Property saved = *await(propertyRepo().getProperty(closedWith->value("id").toString()));
    EXPECT_EQ(saved.address, "1 Quay");
    EXPECT_EQ(saved.units, (QStringList{"Flat 1", "Flat 2"}));
    EXPECT_EQ(saved.unitCount, 2);
    EXPECT_EQ(saved.propertyType, "properties.type_office");
    EXPECT_EQ(closedWith->value("client_name").toString(), "Ann");
}

// Choosing another type moves both tiles between their looks over 200 ms; the tiles stay.
TEST_F(PropertyFormTest, ChoosingATypeMovesBothTilesBetweenTheirLooks) {
    PropertyFormState* f = openForm();
    ASSERT_EQ(f->typeTiles().size(), 2);
    // A QPointer turns null when its tile is destroyed, so the check after the click proves that
    // the tiles were kept and not rebuilt. A rebuilt tile would have no earlier look to move from.
    const QPointer<PropertyTypeTile> before = f->typeTiles()[0];
    const QPointer<PropertyTypeTile> chosen = f->typeTiles()[1];
    EXPECT_DOUBLE_EQ(before->selection(), 1.0);
    test::mouseClick(chosen);
    ASSERT_TRUE(before && chosen);
    EXPECT_EQ(f->typeTiles()[1], chosen.data());
    const QColor office = propertyTypeColor(QStringLiteral("properties.type_office"));
    struct Step {
        int ms;            // clock moved since the last step
        double low, high;  // bounds of the chosen tile's share
    };
    // The first step stops at 100 of 200 ms and allows a band around the middle, which leaves room
    // for an easing curve. The second brings the clock to 220 ms, past the end, where the share
    // has to be exactly 1.
    for (const Step& s : {Step{100, 0.3, 0.7}, Step{120, 1.0, 1.0}}) {
        SCOPED_TRACE(s.ms);
        clock->advance(s.ms);
        EXPECT_GE(chosen->selection(), s.low);
        EXPECT_LE(chosen->selection(), s.high);
        // The two shares add up to 1 at each moment, so the old tile fades just as fast as the new
        // one lights up. The border grows with the share, from 1 when unselected to 2 when
        // selected.
        EXPECT_DOUBLE_EQ(before->selection(), 1.0 - chosen->selection());
        EXPECT_DOUBLE_EQ(chosen->borderWidth(), 1.0 + chosen->selection());
    }
    EXPECT_EQ(chosen->fillColor(), withAlpha(office, 0.15));
    EXPECT_EQ(chosen->borderColor(), office);
    EXPECT_EQ(chosen->iconColor(), office);
    EXPECT_EQ(chosen->labelWeight(), 600);
    EXPECT_DOUBLE_EQ(before->borderWidth(), 1.0);
    EXPECT_EQ(before->borderColor(), Palette::border());
    EXPECT_EQ(before->iconColor(), Palette::textSecondary());
    EXPECT_EQ(before->labelWeight(), 500);
    EXPECT_EQ(f->chosenType(), "properties.type_office");
}

TEST_F(PropertyFormTest, AnEditLoadsItsPropertyAndNamesOnlyTheNotesInItsNote) {
    // Leaves unit_count unset while two units are stored, to see that the fields come from the
    // unit list when there is no count.
    exec("INSERT INTO properties (id, user_id, name, address, property_type, client_id, client_name, units, "
         "updated_at) VALUES ('p1', ?, 'Harbour', '1 Quay', 'properties.type_office', 'c1', 'Ann', '[\"A\",\"B\"]', "
         "'s0')",
         {userId});
    state = ConnectivityState::offline;
    PropertyFormState* f = openForm(QStringLiteral("p1"));
    // The load is asynchronous and the name field may not exist yet, so the condition asks for an
    // idle form and the field before it reads the text.
    ASSERT_TRUE(waitUntil([&] { return !f->busy() && f->nameField() && f->nameField()->text() == "Harbour"; }));
    EXPECT_EQ(texts(f), (QStringList{"A", "B"}));
    EXPECT_EQ(f->unitCountField()->text(), "");  // no stored count
    f->notesField()->setText("gate code 4711");
    await(f->save());
    ASSERT_TRUE(closed);
    // An edit closes without a result map, unlike a create.
    EXPECT_FALSE(closedWith.has_value());
    // The note is JSON whose "fields" argument lists translation keys of what changed. Notes being
    // alone there also shows that the empty count field beside two units is not taken for a
    // change.
    const QString note = query("SELECT note FROM property_history WHERE type = 'updated'").at(0, 0).toText();
    const Json parsed = Json::parse(note.toStdString());
    EXPECT_EQ(parsed["namedArgs"]["fields"], "properties.field_notes");
}

TEST_F(PropertyFormTest, ClosingANewFormFillsTheMemoryAndTheNextFormReadsItBack) {
    // Declared outside the block because the form writes into it again while it is being deleted.
    QuickFormMemory memory;
    {
        PropertyFormState* f = openForm(std::nullopt, &memory, ClientRef{"c1", "Ann"});
        f->nameField()->setText("Harbour");
        f->unitCountField()->setText("2");
        f->unitFields()[0]->setText("A");
        f->unitFields()[1]->setText("B");
        f->addPhotos({QByteArray("\xFF\xD8\xFF photo", 10)});
        // Captures by an explicit call and then deletes the form, so the checks below read what a
        // closed form leaves behind.
        f->captureFormMemory();
        delete f;
    }
    EXPECT_EQ(memory.textOf("name"), "Harbour");
    EXPECT_EQ(memory.readTextList("units").value_or(QStringList()), (QStringList{"A", "B"}));
    // The client is the opener's: another client's page, or none from the list.
    const struct {
        const char* name;
        std::optional<ClientRef> owner;
        std::optional<QString> client;
    } openers[] = {
        {"another client's page", ClientRef{"c2", "Bea"}, QStringLiteral("Bea")},
        {"the list", std::nullopt, std::nullopt},
    };
    // The second round reads the memory that the first round's form wrote on closing. Name, units
    // and photo thus have to survive being read and written again, while the client follows the
    // opener both times.
    for (const auto& o : openers) {
        SCOPED_TRACE(o.name);
        PropertyFormState* again = openForm(std::nullopt, &memory, o.owner);
        EXPECT_EQ(again->nameField()->text(), "Harbour");
        EXPECT_EQ(texts(again), (QStringList{"A", "B"}));
        EXPECT_EQ(again->clientName(), o.client);
        EXPECT_EQ(again->clientId(), o.owner ? std::optional(o.owner->id) : std::nullopt);
        EXPECT_EQ(again->attachments().newPhotos.size(), 1);
        delete again;  // closing writes the memory, which goes with this test
    }
}

// A remembered count the form cannot read (or 0) leaves as many fields as names were kept; a
// readable one gives its count of fields, the names first, capped at 999.
TEST_F(PropertyFormTest, RememberedUnitNamesSurviveTheirCount) {
    // Traced: "abc" gives no number, so three names make three fields; " 5 " is read as 5 despite
    // its spaces, giving A and four empty fields; "1200" without names stops at 999.
    const struct {
        const char* count;
        QStringList names;
        int fields;
        QStringList shown;  // the first fields' texts
    } cases[] = {
        {"abc", {"A", "B", "C"}, 3, {"A", "B", "C"}},
        {"0", {"A", "B"}, 2, {"A", "B"}},
        {" 5 ", {"A"}, 5, {"A", ""}},
        {"1200", {}, 999, {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        QuickFormMemory memory;
        memory.absorb(Json{{"name", "Harbour"}, {"unit_count", c.count}});
        Json names = Json::array();
        for (const QString& n : c.names) names.push_back(n.toStdString());
        memory.setOrRemoveList(QStringLiteral("units"), names);
        PropertyFormState* f = openForm(std::nullopt, &memory);
        synctest::pumpEvents(5);
        ASSERT_EQ(f->unitFields().size(), c.fields);
        // Compares the leading fields alone, so a case with 999 fields need not list them.
        EXPECT_EQ(texts(f).mid(0, c.shown.size()), c.shown);
        // The form still holds a pointer to this round's memory, so it has to go before the memory
        // leaves its scope.
        delete f;
    }
}

// The form's strip shows the stored photos and PDFs, then the new ones; a stored photo taken off
// is no longer listed once the edit is saved, and a new PDF's tile is named after the stored
// ones while its preview counts the new PDFs alone.
TEST_F(PropertyFormTest, TheStripListsStoredThenNewFilesAndARemovedOneLeavesTheRecord) {
    exec("INSERT INTO properties (id, user_id, name, address, property_type, client_id, client_name, images, pdfs, "
         "updated_at) VALUES ('p1', ?, 'Harbour', '1 Quay', 'properties.type_office', 'c1', 'Ann', "
         "'[\"https://x/a.jpg\",\"https://x/b.jpg\"]', "
         "'[\"https://x/plan.pdf\",\"https://x/lease.pdf\"]', 's0')",
         {userId});
    state = ConnectivityState::offline;
    PropertyFormState* f = openForm(QStringLiteral("p1"));
    ASSERT_TRUE(waitUntil([&] { return !f->busy() && f->nameField() && f->nameField()->text() == "Harbour"; }));
    // Two stored photos and two stored PDFs make the 4 tiles; the new PDF becomes the fifth and
    // last.
    EXPECT_EQ(f->attachmentStrip()->tiles().size(), 4);
    f->addPdfs({QByteArray("%PDF-1.4 new")});
    settle();
    ASSERT_EQ(f->attachmentStrip()->tiles().size(), 5);
    EXPECT_TRUE(f->attachmentStrip()->tiles().last()->findChild<AppText*>() != nullptr);
    QStringList names;
    for (AppText* t : f->attachmentStrip()->findChildren<AppText*>()) names << t->text();
    EXPECT_TRUE(names.contains("property_pdf_1.pdf")) << names.join(", ").toStdString();
    EXPECT_TRUE(names.contains("property_pdf_2.pdf")) << names.join(", ").toStdString();
    // The strip numbers the new file after the two stored ones, 2 + 1 = 3.
    EXPECT_TRUE(names.contains("property_pdf_3.pdf")) << names.join(", ").toStdString();
    EXPECT_EQ(f->attachmentStrip()->previewName(0).toStdString(), "property_pdf_1.pdf");

    // The index counts within its kind, so 0 is the first stored photo, a.jpg. The tile goes at
    // once, but the row changes with the save.
    f->removeAttachment(FormAttachmentStrip::Kind::storedPhoto, 0);
    settle();
    EXPECT_EQ(f->attachmentStrip()->tiles().size(), 4);
    await(f->save());
    ASSERT_TRUE(closed);
    const QString images = query("SELECT images FROM properties WHERE id = 'p1'").at(0, 0).toText();
    EXPECT_FALSE(images.contains("a.jpg")) << images.toStdString();
    EXPECT_TRUE(images.contains("b.jpg")) << images.toStdString();
}

// A property deleted on another device while its form is open: with its owner still there the
// form asks, and keeping the input makes it a form for a new property whose photos and PDFs come
// back from their local copies (the missing one counted); deleted together with its owner, no
// question is asked and the form closes behind the notice.
TEST_F(PropertyFormTest, ADeletedPropertysInputIsKeptOnlyWhileItsOwnerIsThere) {
    QTemporaryDir files;
    const QString photo = files.filePath(QStringLiteral("front.jpg"));
    const QString pdf = files.filePath(QStringLiteral("lease.pdf"));
    for (const auto& [path, bytes] : {std::pair{photo, QByteArray("jpeg bytes")}, std::pair{pdf, QByteArray("%PDF")}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // front.jpg was written above and gone.jpg never was, so exactly one of the two photos cannot
    // be read back. That is the 1 expected in deletedMovedBody(1).
    const QString images = QStringLiteral(R"(["%1", "%2"])").arg(photo, files.filePath(QStringLiteral("gone.jpg")));
    const QString pdfs = QStringLiteral(R"(["%1"])").arg(pdf);
    const struct {
        const char* name;
        bool ownerDeletedToo;
    } cases[] = {
        {"the owner stays: a new property with one file lost", false},
        {"the owner went too: the notice and the form closes", true},
    };
    // Lets a sheet's animation and the events behind it run out. The clock has to move first,
    // since settling alone does not advance it.
    const auto pause = [this] {
        clock->advance(500);
        settle();
    };
    state = ConnectivityState::offline;
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The guard is a shared instance, so it is reset to keep one round's deletion out of the
        // next. Fresh ids per round do the same for the rows.
        DeletedRecordGuard::resetInstance();
        const QString id = QStringLiteral("p%1").arg(++round);
        const QString clientId = QStringLiteral("c%1").arg(round);
        exec("INSERT INTO clients (id, user_id, name) VALUES (?, ?, 'Ann Baker')", {clientId, userId});
        exec("INSERT INTO properties (id, user_id, name, address, client_id, client_name, images, pdfs, updated_at) "
             "VALUES (?, ?, 'Harbour', '1 Quay', ?, 'Ann Baker', ?, ?, 's0')",
             {id, userId, clientId, images, pdfs});
        withRouter();
        // The moved notice closes itself after a while: on this timeline, not the machine's.
        ManualTimerSource guardTimers;
        auto opened = test::track(router->pushRoute(appPageRoute([&](AppRouter& r) -> QWidget* {
            PropertyFormDeps deps;
            deps.repo = propertyRepo();
            deps.watchTypes = [this](std::function<void(const QStringList&)> onTypes) -> std::unique_ptr<SettingFeed> {
                onTypes(types);
                return nullptr;
            };
            deps.tour.isTourActive = [](const QString&) { return false; };
            deps.timers = &guardTimers;
            return new AddPropertyScreen(id, std::nullopt, deps, &r);
        })));
        settle();
        auto* screen = qobject_cast<AddPropertyScreen*>(router->currentPage());
        ASSERT_TRUE(screen);
        // The form may be destroyed together with its page, so it is held by a pointer that
        // notices.
        QPointer<PropertyFormState> form = screen->form();
        ASSERT_TRUE(waitUntil([&] { return !form->busy() && form->clientId() == clientId; }));
        form->nameField()->setText(QStringLiteral("Harbour kept"));

        // The owner goes first. In the other order the property's deletion could be noticed while
        // the owner still stands, and the form would ask its question.
        if (c.ownerDeletedToo) exec("UPDATE clients SET deleted_at = '2026-02-01T00:00:00Z' WHERE id = ?", {clientId});
        exec("UPDATE properties SET deleted_at = '2026-02-01T00:00:00Z' WHERE id = ?", {id});
        if (c.ownerDeletedToo) {
            ASSERT_TRUE(waitUntil([&] { return !window->findChildren<OverlayNoticeCard*>().isEmpty(); }));
            EXPECT_EQ(topSheet(window.get()), nullptr) << "no question";
            // Moves the clock by up to 40 times 100 ms, 4 seconds in all, and stops as soon as the
            // page has left.
            for (int i = 0; i < 40 && !opened->done; ++i) clock->advance(100);
            settle();
            EXPECT_TRUE(opened->done) << "the form left";
        } else {
            ASSERT_TRUE(test::answerTopSheet(window.get(), QStringLiteral("sync.deleted_editing_recreate"), pause));
            EXPECT_TRUE(window->findChildren<OverlayNoticeCard*>().isEmpty());
            ASSERT_TRUE(form);
            EXPECT_FALSE(form->isEdit());
            // The stored links belong to the deleted record, so the new property holds none of
            // them; the bytes read from the local copies count as new files instead.
            EXPECT_TRUE(form->attachments().photoUrls.isEmpty());
            EXPECT_TRUE(form->attachments().fileUrls.isEmpty());
            EXPECT_EQ(form->attachments().newPhotos, QList<QByteArray>{"jpeg bytes"});
            EXPECT_EQ(form->newPdfs(), QList<QByteArray>{"%PDF"});
            QStringList texts;
            EXPECT_TRUE(test::waitForSheetText(window.get(), deletedMovedBody(1), &texts))
                << texts.join('|').toStdString();
            ASSERT_TRUE(topSheet(window.get()));
            topSheet(window.get())->closeWithoutValue();
            pause();
            await(form->save());
            settle();
            EXPECT_TRUE(opened->done) << shownToast().value_or("no toast").toStdString();
            // The copy needs an id of its own: the query leaves out the deleted row's id and
            // expects exactly one live row with the kept name.
            EXPECT_EQ(firstCell("SELECT COUNT(*) FROM properties WHERE name = 'Harbour kept' AND id <> ? AND "
                                "deleted_at IS NULL",
                                {id}),
                      "1");
        }
        // The cards are children of the window, so resetting the router would not remove them and
        // the next round would find them. The router goes next and deferred deletions are flushed,
        // all before guardTimers, which the form points to, leaves its scope.
        for (OverlayNoticeCard* card : window->findChildren<OverlayNoticeCard*>()) delete card;
        router.reset();
        stack = nullptr;
        test::AnimClock::flushDeletes();
        settle();
    }
}

TEST_F(PropertyFormTest, TheAddTourRunsOnceOverANewPropertyAndItsEndClosesTheForm) {
    // Has to be set before the form opens, since the form asks about its tour while it loads.
    formTour.on = true;
    PropertyFormState* form = openForm();
    ASSERT_TRUE(waitUntil([&] { return !form->busy() && !formTour.steps.isEmpty(); }));
    ASSERT_EQ(formTour.steps.size(), 1);
    EXPECT_EQ(test::checkedTourStepKeys(form, formTour.steps.first()),
              (QStringList{"_intro", "type", "name", "units", "address", "owner", "notes", "attachments", "save"}));
    formTour.close();
    EXPECT_TRUE(closed) << "the tour's end closes the form";
    EXPECT_EQ(closedWith, std::nullopt);

    exec("INSERT INTO properties (id, user_id, name, address, updated_at) VALUES ('p1', ?, 'Harbour', '1 Quay', 's0')",
         {userId});
    PropertyFormState* edit = openForm(QStringLiteral("p1"));
    ASSERT_TRUE(waitUntil([&] { return !edit->busy() && edit->nameField()->text() == "Harbour"; }));
    // Gives a wrongly started tour the chance to show up before the counts are checked.
    settle();
    EXPECT_EQ(formTour.steps.size(), 1) << "an edit has no tour";
    // The list still has the single entry from the new form, so an edit does not even ask whether
    // its tour should run.
    EXPECT_EQ(formTour.asked, QStringList{"properties_add"});
}

}  // namespace
}  // namespace qw
