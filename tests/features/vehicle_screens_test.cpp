// The vehicle details and the vehicle form offscreen over the real tables and the in-process
// stand-in: what the details show and refuse, the history texts, and the form's checks, save,
// colour choice, file picks and how it opens a file that is not stored yet.
#include "core/translations.h"
#include "features/attachments/attachment_tile.h"
#include "features/framework/deleted_elsewhere.h"
#include "features/framework/deleted_record_guard.h"
#include "features/onboarding/tour_runner.h"
#include "features/vehicle_keys/key_suggestion_sheets.h"
#include "features/vehicles/add_vehicle_screen.h"
#include "features/vehicles/vehicle_detail_screen.h"
#include "features/vehicles/vehicle_service.h"
#include "form_column_checks.h"
#include "platform/file_picker.h"
#include "support/mouse_drag.h"
#include "support/toast_probe.h"
#include "tour_step_checks.h"
#include "ui/app_button.h"
#include "ui/app_icons.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/display/record_number.h"
#include "ui/form_text_field.h"
#include "ui/history/history_tile.h"
#include "ui/inputs/suggestion_text_field.h"
#include "ui/motion.h"
#include "ui/sheets/page_bodies.h"
#include "ui/sheets/small_pieces.h"
#include "ui/style/palette.h"
#include "ui/style/record_guard_metrics.h"
#include "ui/style/vehicle_style.h"
#include "ui/toast.h"
#include "ui/toast_card.h"
#include "ui/ui_test_support.h"
#include "vehicle_ui_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace qw {
namespace {

using namespace synctest;

// Drives the vehicle details page and the vehicle form as live widgets in the fixture's window and
// checks the widgets, the recorded callbacks and the stored rows. openDetail and openForm give a
// screen callbacks that write into fields of the fixture, so a test acts on a widget, lets events
// run with settle, waitUntil or await, and then compares those fields. Changes made elsewhere are
// played with plain SQL through exec, and the open screen has to follow them. Animations advance
// on a test clock moved by hand. The reduced-motion source and the HTTP getter outlive a single
// screen, so the tests that set them clear them again.
QString en(const char* key) { return translate(QString::fromLatin1(key)); }

using test::shownToast;

TEST(VehicleHistoryText, NotesAndEntryLabels) {
    // Both backslashes survive in the raw literal, so after JSON decoding the details hold a
    // backslash followed by an n, while the expected text has a real line break there. The keys
    // inside the fields and the details are translated too, not only the outer one.
    const QString edit = QStringLiteral(
        R"({"key":"vehicles.history_fields_updated","namedArgs":{"fields":"vehicles.field_year, vehicles.field_plate",)"
        R"("details":"vehicles.field_year: 2015 → 2016\\nvehicles.field_plate: A → B"}})");
    // No note gives an empty text. A key is recognised even with spaces around it, and text
    // without a dot is taken as written and not looked up.
    const struct {
        const char* name;
        std::optional<QString> note;
        QString shown;
    } cases[] = {
        {"none", std::nullopt, ""},
        {"a field-change note", edit,
         translate(QStringLiteral("vehicles.history_fields_updated"),
                   {{QStringLiteral("fields"), en("vehicles.field_year") + ", " + en("vehicles.field_plate")}}) +
             "\n" + en("vehicles.field_year") + ": 2015 → 2016\n" + en("vehicles.field_plate") + ": A → B"},
        {"a bare key", QStringLiteral(" vehicles.history_created "), en("vehicles.history_created")},
        {"text without a dot", QStringLiteral("towed in"), "towed in"},
    };
    for (const auto& c : cases) EXPECT_EQ(vehicleHistoryNoteText(c.note), c.shown) << c.name;
    const HistoryEntryStyles styles = vehicleHistoryStyles();
    // Without metadata the title counts one photo; the PDF case below shows that a stored count of
    // 3 reaches the text.
    EXPECT_EQ(styles.value("photo_added").title(Json()), translate("attachments.photo_added", {{"count", "1"}}));
    EXPECT_EQ(styles.value("pdf_removed").title(Json{{"count", 3}}),
              translate("attachments.pdf_removed", {{"count", "3"}}));
    EXPECT_EQ(styles.value("created").title(Json()), en("vehicles.history_created"));
    // Pins how many entry types have a style, so adding or dropping one means changing this number
    // as well.
    EXPECT_EQ(styles.size(), 8);
}

// GoogleTest builds a new object for each test, so the recorders below start empty in every test.
// Inside a test that loops over cases they keep growing unless the test clears them.
class VehicleScreensTest : public test::VehicleUiTest {
protected:
    // Returns once the page has stopped loading and pending events have run, so a caller can read
    // the widgets straight away. The layout gives the page to the window as its parent; most tests
    // still delete it themselves to keep it away from the next one. The wait uses EXPECT because
    // an ASSERT cannot stand in a function that returns a value.
    VehicleDetailScreen* openDetail(const QString& id) {
        VehicleDetailDeps deps;
        deps.repo = repo();
        deps.todos = TodoRepo(repoDeps());
        deps.go = [this](const QString& location) { went << location; };
        deps.leave = [this] { ++left; };
        // Answers yes without showing a question, so a delete test goes straight on to what
        // follows the confirmation.
        deps.confirmDelete = [](QWidget*, QString) -> QCoro::Task<bool> { co_return true; };
        deps.openKeyHelper = [this](const Vehicle& v) {
            // A vehicle without a year leaves the last part empty, as in "Ford|Fiesta|".
            helpedWith << v.make + "|" + v.model + "|" + (v.year ? QString::number(*v.year) : QString());
        };
        auto* screen = new VehicleDetailScreen(id, deps);
        window->layout()->addWidget(screen);
        screen->show();
        EXPECT_TRUE(waitUntil([&] { return !screen->loading(); }));
        settle();
        return screen;
    }
    // Without an id the form is for a new vehicle, with one it edits that row. The close callback
    // only records the call, so the form stays alive after a save and its widgets can still be
    // read.
    VehicleFormState* openForm(std::optional<QString> id = std::nullopt,
                               std::optional<ClientRef> owner = std::nullopt) {
        VehicleFormDeps deps;
        deps.repo = repo();
        // Two fields are needed: closed tells that the callback ran, while an empty closedWith
        // beside it means that the form closed without a result, as at the end of the tour.
        deps.close = [this](std::optional<QVariantMap> result) {
            closed = true;
            closedWith = std::move(result);
        };
        deps.openFile = [this](QString path, QString name) -> QCoro::Task<bool> {
            openedPaths << path;
            openedNames << name;
            // Reports success without starting any program; the tests look only at the recorded
            // path.
            co_return true;
        };
        deps.tour = formTour.deps();
        auto* form = new VehicleFormState(std::move(id), std::move(owner), deps);
        window->layout()->addWidget(form);
        form->show();
        settle();
        return form;
    }

    test::RecordedTour formTour{true};
    QStringList went;
    // The vehicles the key helper was opened for, as "make|model|year".
    QStringList helpedWith;
    // A counter and not a flag, so leaving twice would show.
    int left = 0;
    bool closed = false;
    std::optional<QVariantMap> closedWith;
    QStringList openedPaths;
    QStringList openedNames;
};

// Each case names the extra columns of one row and the parts of the page that must appear because
// of them. The owner card and the owner's tap are separate columns: a name alone gives the card,
// and only a client id gives the link.
TEST_F(VehicleScreensTest, TheDetailsShowOnlyWhatTheVehicleHas) {
    struct Case {
        const char* name;
        QString columns;
        SqlParams values;
        bool ownerCard;
        bool ownerTaps;
        bool infoCard;
        bool plate;
    };
    const Case cases[] = {
        {"bare", {}, {}, false, false, false, false},
        {"an owner by name only", ", client_name", {QStringLiteral("Ann")}, true, false, false, false},
        {"an owner with a record",
         ", client_name, client_id",
         {QStringLiteral("Ann"), QStringLiteral("c1")},
         true,
         true,
         false,
         false},
        {"a VIN and a plate",
         ", vin, license_plate",
         {QStringLiteral("WBAFR7C57CC811956"), QStringLiteral("ab-1")},
         false,
         false,
         true,
         true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows of earlier cases stay in the table, so each case gets its own id, v1 to v4.
        const QString id = QStringLiteral("v%1").arg(++n);
        addVehicle(id, c.columns, c.values);
        // The list is shared by all cases; without this the tap on c1 would still be in it when
        // the next case is compared.
        went.clear();
        VehicleDetailScreen* s = openDetail(id);
        ASSERT_TRUE(s->vehicle().has_value());
        EXPECT_EQ(s->ownerCard() != nullptr, c.ownerCard);
        EXPECT_EQ(s->infoCard() != nullptr, c.infoCard);
        EXPECT_EQ(s->plateBadge() != nullptr, c.plate);
        ASSERT_EQ(s->keyValues().size(), 2);
        // No case stores a key code, so the dash for a missing value is expected every time.
        EXPECT_EQ(s->keyValues()[0]->text(), "-");
        // Key code and PIN are the labelled detail rows, the value under its label.
        auto* keyCard = s->findChild<QWidget*>(QStringLiteral("vehicleKeyCard"));
        ASSERT_TRUE(keyCard);
        const QList<DetailInfoRow*> keyRows = keyCard->findChildren<DetailInfoRow*>();
        ASSERT_EQ(keyRows.size(), 2);
        // Compares widget pointers and not texts: the value label must be the very one inside the
        // detail row.
        for (int i = 0; i < 2; ++i) EXPECT_EQ(keyRows[i]->valueText(), s->keyValues()[i]);
        // No jobs: the jobs section takes no room.
        settle();
        EXPECT_FALSE(s->jobsSection()->isVisible());
        if (s->ownerRow()) {
            test::mouseClick(s->ownerRow());
            // For "Ann" without a client id the click must leave the list empty; with c1 it must
            // hold exactly "/clients/c1".
            EXPECT_EQ(went, c.ownerTaps ? QStringList{"/clients/c1"} : QStringList{});
        }
        delete s;
    }
}

// The key helper card's button opens the helper for the vehicle shown, as it is now.
TEST_F(VehicleScreensTest, TheKeyHelperCardOpensTheHelperForTheShownVehicle) {
    // Make and model come from addVehicle's defaults, Ford and Focus; only the year is added here.
    addVehicle("v1", ", year", {qint64(2014)});
    VehicleDetailScreen* s = openDetail("v1");
    ASSERT_TRUE(s->keyHelperButton());
    EXPECT_EQ(s->keyHelperButton()->label(), en("vehicles.helper_open"));
    test::mouseClick(s->keyHelperButton());
    EXPECT_EQ(helpedWith, QStringList{"Ford|Focus|2014"});

    // Changes the model and empties the year while the page is open. If the button kept the
    // vehicle from when the page was built, the second click would report Focus and 2014 again.
    exec("UPDATE vehicles SET model = 'Fiesta', year = NULL WHERE id = 'v1'");
    ASSERT_TRUE(waitUntil([&] { return s->vehicle() && s->vehicle()->model == "Fiesta"; }));
    settle();
    // The button is asked for anew after the update, so the test does not depend on the card
    // outliving a redraw.
    ASSERT_TRUE(s->keyHelperButton());
    test::mouseClick(s->keyHelperButton());
    // The list keeps the first click, so two entries also prove that the second click opened the
    // helper once.
    EXPECT_EQ(helpedWith, (QStringList{"Ford|Focus|2014", "Ford|Fiesta|"}));
    delete s;
}

// The notes can be selected with the mouse, to copy a code out of them.
TEST_F(VehicleScreensTest, TheNotesCanBeSelected) {
    addVehicle("v1", ", notes", {QStringLiteral("Key blank HU66, cut 4711")});
    VehicleDetailScreen* s = openDetail("v1");
    QLabel* notes = s->notesText();
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->text(), "Key blank HU66, cut 4711");
    ASSERT_TRUE(notes->isVisible());
    // Dragging at half the height from 1 px inside the left edge to 1 px before the right edge
    // sweeps the whole text only if it stands on a single line, which holds for this short note.
    const int middle = notes->height() / 2;
    test::mouseDrag(notes, QPointF(1, middle), QPointF(notes->width() - 1, middle));
    EXPECT_EQ(notes->selectedText(), "Key blank HU66, cut 4711");
    delete s;
}

// The header's corner carries the record number as a number plate, and nothing without one.
// A watch that cannot read the vehicle ends the loading: the page says the vehicle is not
// there instead of spinning on.
TEST_F(VehicleScreensTest, AFailingWatchEndsTheLoading) {
    addVehicle(QStringLiteral("v1"));
    // Renaming the table makes reads of vehicles fail while the row itself stays intact, so the
    // page meets a failing query and not an empty result.
    exec("ALTER TABLE vehicles RENAME TO vehicles_away");
    // Built by hand with the repositories alone; this test neither navigates nor deletes, so the
    // callbacks can stay unset.
    VehicleDetailDeps deps;
    deps.repo = repo();
    deps.todos = TodoRepo(repoDeps());
    auto* s = new VehicleDetailScreen(QStringLiteral("v1"), deps);
    window->layout()->addWidget(s);
    s->show();
    EXPECT_TRUE(waitUntil([&] { return !s->loading(); }));
    settle();
    EXPECT_TRUE(s->notFoundText()->isVisible());
    EXPECT_FALSE(s->vehicle().has_value());
    delete s;
    // Done after the page is gone, so its watch cannot pick the vehicle up again, and the table
    // has its name back for whatever runs next.
    exec("ALTER TABLE vehicles_away RENAME TO vehicles");
}

// The vehicle without a number must have no plate widget at all: findChildren also returns hidden
// widgets, so a plate that is merely hidden would fail the last check.
TEST_F(VehicleScreensTest, TheHeaderShowsTheRecordNumberAsAPlate) {
    addVehicle("v1", ", record_no", {qint64(5)});
    addVehicle("v2");
    VehicleDetailScreen* numbered = openDetail("v1");
    const QList<VehicleNumberPlate*> plates = numbered->findChildren<VehicleNumberPlate*>();
    ASSERT_EQ(plates.size(), 1);
    EXPECT_TRUE(plates.first()->isVisible());
    EXPECT_EQ(plates.first()->text(), formatRecordNumber(RecordKind::vehicle, 5));
    EXPECT_EQ(plates.first()->kind(), RecordKind::vehicle);
    delete numbered;
    VehicleDetailScreen* bare = openDetail("v2");
    EXPECT_TRUE(bare->findChildren<VehicleNumberPlate*>().isEmpty());
    delete bare;
}

// The details page is never wider than its window: at 1300 px the key helper and owner cards and
// the vehicle card stand side by side; at 420 px and at the 170 px a 420 px window leaves beside
// the sidebar, they stay whole, one under the other where two do not fit.
TEST_F(VehicleScreensTest, TheDetailsFitANarrowWindow) {
    addVehicle("v1", ", client_name, vin, license_plate, record_no",
               {QStringLiteral("Ann"), QStringLiteral("WBAFR7C57CC811956"), QStringLiteral("ab-1"), qint64(3)});
    VehicleDetailScreen* s = openDetail("v1");
    // A layout does not let a window shrink below its content's minimum, so the page's own minimum
    // has to fit the narrowest width before the resizes below can mean anything.
    EXPECT_LE(s->minimumSizeHint().width(), 170);
    for (const int width : {1300, 420, 170}) {
        SCOPED_TRACE(width);
        window->resize(width, 900);
        settle();
        EXPECT_LE(s->width(), width);
        auto* page = s->findChild<CenteredScrollBody*>();
        ASSERT_TRUE(page);
        // This style's scroll bar takes more of 170 px than the program's does.
        if (width != 170) {
            EXPECT_LE(page->widget()->width(), page->viewport()->width());
        }
        auto* columns = s->findChild<VehicleCardColumns*>();
        ASSERT_TRUE(columns);
        ASSERT_EQ(columns->row()->count(), 2);
        // At 420 px either arrangement is accepted, so the place of the cards is checked only at
        // the two ends.
        if (width != 420) {
            const QRect side = columns->row()->itemAt(0)->widget()->geometry();
            const QRect vehicle = columns->row()->itemAt(1)->widget()->geometry();
            // Comparing two booleans checks both directions in one line: at 170 the vehicle card
            // must lie below the side cards, and at 1300 it must not. The next line does the same
            // for standing beside them, with the widths swapped.
            EXPECT_EQ(vehicle.top() > side.bottom(), width == 170) << "the vehicle card under the helper and owner";
            EXPECT_EQ(vehicle.left() > side.right(), width == 1300) << "the vehicle card beside them";
        }
        QList<QRect> cards;
        for (QWidget* card : columns->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            EXPECT_TRUE(columns->rect().contains(card->geometry()));
            // Each rectangle is compared with those collected before it, so every pair is tested
            // once. Touching edges are fine, overlapping ones are not.
            for (const QRect& other : cards) EXPECT_FALSE(card->geometry().intersects(other));
            cards << card->geometry();
        }
        EXPECT_EQ(cards.size(), 2);
    }
    delete s;
}

// A stored main photo fills its rounded frame on the details (a frame with two layouts left the
// photo in a corner at its default size).
TEST_F(VehicleScreensTest, TheMainPhotoFillsItsFrame) {
    // The path leads nowhere, so the tile has to take its size from the frame and not from a
    // loaded picture.
    addVehicle("v1", ", image_url", {QStringLiteral("/nowhere/photo.jpg")});
    VehicleDetailScreen* s = openDetail("v1");
    settle();
    ASSERT_TRUE(s->vehicle().has_value());
    const QList<AttachmentTile*> photos = s->findChildren<AttachmentTile*>();
    ASSERT_EQ(photos.size(), 1);
    // Up to 4 px less than the large size is accepted; a tile left at a small default size falls
    // well below that.
    EXPECT_GE(photos.first()->width(), VehicleMetrics::photoLarge - 4);
    EXPECT_GE(photos.first()->height(), VehicleMetrics::photoLarge - 4);
    delete s;
}

// The main photo's square on the details and on the form grows from 80 to 160 over 300 ms when
// a photo comes and shrinks back when it goes; under reduced motion it takes its side at once.
TEST_F(VehicleScreensTest, TheMainPhotoSquareResizesWithThePhoto) {
    // One row serves both rounds. The inner loop ends with the photo removed, so the reduced round
    // starts from 80 px again.
    addVehicle("v1");
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "animated");
        // Set before the screens are built, so they see the right source from the start.
        Motion::setReducedSource([reduced] { return reduced; });
        VehicleDetailScreen* details = openDetail("v1");
        VehicleFormState* form = openForm();
        const struct {
            const char* name;
            // A function and not a stored pointer, so the box is looked up at every reading.
            std::function<QWidget*()> box;
            std::function<void(bool photo)> set;
        } screens[] = {
            {"details", [&] { return details->photoBox(); },
             [&](bool photo) {
                 // An empty SqlValue writes NULL, which is how the details learn that the photo
                 // has gone.
                 exec("UPDATE vehicles SET image_url = ? WHERE id = 'v1'",
                      {photo ? SqlValue(QStringLiteral("/nowhere/photo.jpg")) : SqlValue()});
                 ASSERT_TRUE(waitUntil([&] { return details->vehicle()->imageUrl.has_value() == photo; }));
             }},
            {"form", [&] { return form->photoBox(); },
             [&](bool photo) {
                 if (!photo) return form->clearMainPhoto();
                 // The photo bytes are written straight into the field, so changed() has to be
                 // raised by hand for the form to notice them.
                 form->lookups()->newMainPhoto = QByteArray("jpeg");
                 form->lookups()->changed();
             }},
        };
        for (const auto& screen : screens) {
            SCOPED_TRACE(screen.name);
            ASSERT_EQ(screen.box()->width(), 80);
            // Growing comes first because shrinking needs a full square to start from.
            for (const int side : {160, 80}) {
                screen.set(side == 160);
                // 150 ms is half of the 300 ms, where an even movement would stand at 120 px in
                // either direction. The limits of 90 and 150 leave room for easing, yet rule out
                // both a jump to the end and a square that has not moved.
                clock->advance(150);
                const int partway = screen.box()->width();
                if (reduced) {
                    EXPECT_EQ(partway, side);
                } else {
                    EXPECT_GT(partway, 90);
                    EXPECT_LT(partway, 150);
                }
                // Brings the total to 350 ms, past the end of the movement, so the square must
                // stand exactly at its final side.
                clock->advance(200);
                EXPECT_EQ(screen.box()->width(), side);
                EXPECT_EQ(screen.box()->height(), side);
            }
        }
        delete form;
        delete details;
    }
    // The source is a static setting; left in place it would reach the tests that run later.
    Motion::setReducedSource({});
}

// An edited vehicle's stored photo shows at its full size once loaded; the square does not
// grow from the empty form's size.
TEST_F(VehicleScreensTest, AnEditedVehiclesPhotoShowsAtItsSizeAtOnce) {
    addVehicle("v1", ", image_url", {QStringLiteral("/nowhere/photo.jpg")});
    VehicleFormState* form = openForm("v1");
    // Waits for the make as well as for busy to end, since an empty form that has not begun
    // loading could also look idle.
    ASSERT_TRUE(waitUntil([&] { return !form->busy() && form->makeField()->text() == "Ford"; }));
    // The test does not advance the clock between loading and this line, so 160 has to be set at
    // once and cannot be reached by growing.
    EXPECT_EQ(form->photoBox()->width(), 160);
    delete form;
}

TEST_F(VehicleScreensTest, DeleteIsRefusedWhileAnActiveJobUsesTheVehicle) {
    addVehicle("v1");
    exec("INSERT INTO jobs (id, user_id, title, scheduled_date, status, vehicle_id) VALUES "
         "('j1', ?, 'Key', '2026-01-01', 'ACTIVE', 'v1')",
         {userId});
    // Refusal and deletion are both tried while offline, so each has to work on the local tables.
    state = ConnectivityState::offline;
    VehicleDetailScreen* s = openDetail("v1");
    // The jobs load apart from the vehicle, and openDetail waits only for the vehicle.
    EXPECT_TRUE(waitUntil([&] { return !s->jobsSection()->loading(); }));
    EXPECT_EQ(s->jobsSection()->shownIds(), QStringList{"j1"});
    await(s->confirmDelete());
    // The text carries the number of active jobs, here 1 for j1.
    EXPECT_EQ(shownToast(), translateArgs("vehicles.cannot_delete_has_jobs", {"1"}));
    // A refused delete must also keep the page open and the row in place, not just show the
    // message.
    EXPECT_EQ(left, 0);
    EXPECT_TRUE(await(repo().getVehicle("v1")).has_value());

    // A finished job does not hold the vehicle: with j1 at DONE the same call deletes it, reports
    // success and leaves the page once. No WHERE is needed, as j1 is the only job.
    exec("UPDATE jobs SET status = 'DONE'");
    await(s->confirmDelete());
    EXPECT_EQ(shownToast(), en("vehicles.delete_success"));
    EXPECT_EQ(left, 1);
    EXPECT_FALSE(await(repo().getVehicle("v1")).has_value());
}

// The details list the vehicle's jobs newest first, sort them by status on a tap and follow
// the jobs table: a job added or deleted elsewhere shows or leaves at once.
TEST_F(VehicleScreensTest, TheDetailsJobsSortByDateAndStatusAndFollowTheTable) {
    addVehicle("v1");
    addVehicle("v2");
    // The scheduled dates are all equal, so the first order can come only from created_at. The job
    // of v2 is the newest of all and would stand first if the list did not keep to its vehicle.
    exec("INSERT INTO jobs (id, user_id, title, status, vehicle_id, created_at, scheduled_date) VALUES "
         "('old', ?, 'Old', 'DONE', 'v1', '2026-01-01T10:00:00Z', '2026-01-01'), "
         "('mid', ?, 'Mid', 'PENDING', 'v1', '2026-03-01T10:00:00Z', '2026-01-01'), "
         "('new', ?, 'New', 'ACTIVE', 'v1', '2026-05-01T10:00:00Z', '2026-01-01'), "
         "('other', ?, 'Other', 'PENDING', 'v2', '2026-06-01T10:00:00Z', '2026-01-01')",
         {userId, userId, userId, userId});
    VehicleDetailScreen* s = openDetail("v1");
    JobHistorySection* jobs = s->jobsSection();
    ASSERT_TRUE(waitUntil([&] { return !jobs->loading(); }));
    settle();
    EXPECT_TRUE(jobs->isVisible());
    EXPECT_EQ(jobs->shownIds(), QStringList({"new", "mid", "old"}));
    jobs->tapHeader("status");
    // The first tap sorts by rank and not by the alphabet: DONE, ACTIVE, PENDING, where the
    // alphabet would put ACTIVE first. The second tap turns the order round.
    EXPECT_EQ(jobs->shownIds(), QStringList({"old", "new", "mid"}));
    jobs->tapHeader("status");
    EXPECT_EQ(jobs->shownIds(), QStringList({"mid", "new", "old"}));

    // The row stays and only gets a deletion time, so the list has to leave out rows that have
    // one.
    exec("UPDATE jobs SET deleted_at = '2026-06-02T00:00:00Z' WHERE id = 'new'");
    exec("INSERT INTO jobs (id, user_id, title, status, vehicle_id, created_at, scheduled_date) VALUES "
         "('later', ?, 'Later', 'CANCEL', 'v1', '2026-07-01T10:00:00Z', '2026-01-01')",
         {userId});
    // The size alone would not do, because the list has three jobs before the changes too. Only
    // three jobs without "new" mean that both the deletion and the insertion have arrived.
    ASSERT_TRUE(waitUntil([&] { return jobs->shownIds().size() == 3 && !jobs->shownIds().contains("new"); }));
    // The chosen sorting survives the reload: still descending by status, with CANCEL below DONE,
    // although "later" is the newest job.
    EXPECT_EQ(jobs->shownIds(), QStringList({"mid", "old", "later"}));
    delete s;
}

// The save is tried three times on the same form. A short VIN stops it at the field, a missing
// owner stops it with a message, and with both put right it stores the row and closes.
TEST_F(VehicleScreensTest, TheFormChecksItsFieldsAndTheOwnerBeforeSaving) {
    state = ConnectivityState::offline;
    VehicleFormState* f = openForm();
    f->makeField()->field()->setText("Ford");
    f->modelField()->field()->setText("Focus");
    f->vinField()->setText("WBAFR7C57CC81195");  // 16 characters
    await(f->save());
    settle();
    EXPECT_EQ(f->vinField()->errorMessage(), en("vehicles.vin_must_be_17"));
    EXPECT_FALSE(closed);

    // An empty VIN is allowed, so this save gets past the field checks and reaches the owner
    // check.
    f->vinField()->setText("");
    await(f->save());
    EXPECT_EQ(shownToast(), en("vehicles.error_select_client"));
    // After a refusal the form must be free again, or the next save could not run.
    EXPECT_FALSE(f->busy());
    EXPECT_FALSE(closed);

    f->setOwner(QStringLiteral("c1"), QStringLiteral("Ann"));
    f->plateField()->setText(" ab 12 cd ");
    const auto circles = f->colourCircles();
    ASSERT_EQ(circles.size(), 16);
    test::mouseClick(circles[3]);  // red
    EXPECT_EQ(f->colourField()->text(), en("colors.red"));
    await(f->save());
    ASSERT_TRUE(closed);
    ASSERT_TRUE(closedWith.has_value());
    // The form hands the new row's id back through its close result, which is the way to find the
    // row here.
    const QString id = closedWith->value("id").toString();
    const Vehicle saved = *await(repo().getVehicle(id));
    // Outer spaces go, inner ones stay and letters become capitals: " ab 12 cd " is stored as "AB
    // 12 CD".
    EXPECT_EQ(saved.licensePlate, "AB 12 CD");
    // The stored colour is the translated name as it stands in the field, not the translation key.
    EXPECT_EQ(saved.color, en("colors.red"));
    EXPECT_EQ(saved.clientName, "Ann");
}

// A press outside the make or the model field empties that field's suggestions; one on the
// field itself keeps them.
TEST_F(VehicleScreensTest, APressOutsideAFieldEmptiesItsSuggestions) {
    // Loads the makes and models from local data, which the suggestions below are drawn from.
    VehicleService::instance().loadLocalData();
    VehicleFormState* f = openForm();
    f->makeField()->field()->setText("for");
    ASSERT_TRUE(f->makeField()->suggestions().contains("Ford"));
    test::mousePress(f->makeField()->field()->input(), QPointF(4, 4));
    EXPECT_TRUE(f->makeField()->suggestions().contains("Ford")) << "a press on the field itself";
    // The year field stands for any place outside the make field.
    test::mousePress(f->yearField()->input(), QPointF(4, 4));
    EXPECT_TRUE(f->makeField()->suggestions().isEmpty());

    // Picking a make fills the model field's suggestions without anything typed there. A press on
    // the make field then counts as outside the model field and empties them.
    f->makeField()->pick("Ford");
    ASSERT_FALSE(f->modelField()->suggestions().isEmpty()) << "the make's models";
    test::mousePress(f->makeField()->field()->input(), QPointF(4, 4));
    EXPECT_TRUE(f->modelField()->suggestions().isEmpty());
    // Drops the instance with its loaded data, so later tests start from a new one.
    VehicleService::resetInstance();
}

// The circle whose name the colour field holds is marked, ring and shadow; a typed colour of
// no preset marks none.
TEST_F(VehicleScreensTest, TheColourCircleOfTheTypedNameIsMarked) {
    VehicleFormState* f = openForm();
    const struct {
        QString typed;
        int marked;  // -1: none
    } cases[] = {
        {en("colors.red"), 3},
        {en("colors.red") + "dish", -1},
        {en("colors.navy"), 7},
        {"", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        f->colourField()->setText(c.typed);
        // Fetched again for each case, since the circles can be drawn anew when the colour
        // changes.
        const QList<QWidget*> circles = f->colourCircles();
        ASSERT_EQ(circles.size(), 16);
        for (int i = 0; i < int(circles.size()); ++i) {
            // Checked on all 16 circles, so a mark left over from the case before is caught as
            // well as a missing one.
            EXPECT_EQ(circles[i]->property("selected").toBool(), i == c.marked) << i;
            EXPECT_EQ(circles[i]->graphicsEffect() != nullptr, i == c.marked) << i;
        }
    }
}

// Every icon the form's fields name is in the icon set.
TEST_F(VehicleScreensTest, EveryFieldIconCanBeDrawn) {
    VehicleFormState* f = openForm();
    const QList<FormTextField*> fields = f->findChildren<FormTextField*>();
    // Keeps the loop from passing because it found hardly any fields. Fields without an icon are
    // skipped below.
    ASSERT_GE(fields.size(), 9);
    for (FormTextField* field : fields) {
        const QString icon = field->options().prefixIcon;
        if (!icon.isEmpty()) {
            EXPECT_TRUE(AppIcons::has(icon)) << icon.toStdString();
        }
    }
}

// A search answers only the fields its reply gives; whatever is typed while the
// request runs stays in the others.
TEST_F(VehicleScreensTest, ASearchKeepsWhatIsTypedWhileItRuns) {
    VehicleService& service = VehicleService::instance();
    service.loadLocalData();
    // Holds the reply back: the getter sleeps until this object's name changes, which lets the
    // test type while the request is under way.
    QObject gate;
    QByteArray body;
    // The coroutine reads gate and body through the lambda's captures after it wakes, and captures
    // live in the lambda and not in the coroutine's frame. The getter must therefore stay
    // installed until the reply has been handed out.
    service.setHttpGetter([&](QString, std::chrono::milliseconds) -> QCoro::Task<HttpGetResult> {
        co_await qCoro(&gate, &QObject::objectNameChanged);
        co_return HttpGetResult{200, body};
    });
    const struct {
        const char* name;
        bool vin;
        QByteArray reply;
        // The make is cut from the front of the model: "BMW X5" with make BMW leaves "X5", and
        // "VOLKSWAGEN GOLF" leaves "GOLF".
        QString make, model;
    } cases[] = {
        {"VIN without a year", true, R"({"Results":[{"Make":"BMW","Model":"BMW X5","ModelYear":null}]})", "BMW", "X5"},
        {"plate without date or colour", false, R"([{"merk":"VOLKSWAGEN","handelsbenaming":"VOLKSWAGEN GOLF"}])",
         service.canonicalMake("VOLKSWAGEN"), "GOLF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VehicleFormState* f = openForm();
        // Overrides the online check, so the search is not turned away before it reaches the
        // getter.
        f->lookups()->isOnline = [] { return true; };
        body = c.reply;
        f->yearField()->setText("1999");
        f->colourField()->setText("Red");
        // The lambda has no co_await or co_return, so it is a plain function that passes on the
        // task of the search. A QCoro task starts at once, so the request is already waiting at
        // the gate when the next lines run.
        QCoro::Task<void> run = [&]() -> QCoro::Task<void> {
            if (c.vin) {
                f->vinField()->setText("WBAFR7C57CC811956");
                return f->decodeVin();
            }
            f->plateField()->setText("12-AB-34");
            return f->lookupPlate();
        }();
        settle();
        // Typed while the reply is still held back. These values must win over 1999 and Red, which
        // were there when the search began.
        f->yearField()->setText("2013");
        f->colourField()->setText("Blue");
        // Adding a letter makes the name differ in every round, "x" and then "xx". Setting the
        // same name again would emit no signal and the getter would sleep on.
        gate.setObjectName(gate.objectName() + "x");
        await(std::move(run));
        settle();
        EXPECT_FALSE(f->lookups()->vinDecodeBusy || f->lookups()->plateLookupBusy);
        EXPECT_EQ(f->makeField()->text(), c.make);
        EXPECT_EQ(f->modelField()->text(), c.model);
        // Neither reply holds a year or a colour, so both fields must show the later input, not
        // the earlier one and not an empty text.
        EXPECT_EQ(f->yearField()->text(), "2013");
        EXPECT_EQ(f->colourField()->text(), "Blue");
        f->deleteLater();
        settle();
    }
    // The getter refers to gate and body, which end with this test, so it is removed before they
    // do.
    service.setHttpGetter({});
    VehicleService::resetInstance();
}

// The vehicle section's suggest button reports a vehicle with what is typed, trimmed.
TEST_F(VehicleScreensTest, TheSuggestButtonOpensTheNewVehicleSheetWithTheTypedVehicle) {
    // The second case has a model of spaces only: trimmed it is empty, so the sheet opens with the
    // make filled in but cannot be sent.
    const struct {
        QString make, model, year;
        QString sentMake, sentModel;
        bool canSend;
    } cases[] = {
        {" Lada ", "  Niva ", "1977", "Lada", "Niva", true},
        {"Lada", "   ", "", "Lada", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.make.toStdString() + "/" + c.model.toStdString());
        VehicleFormState* f = openForm();
        f->makeField()->field()->setText(c.make);
        f->modelField()->field()->setText(c.model);
        f->yearField()->setText(c.year);
        ASSERT_TRUE(f->suggestButton());
        test::mouseClick(f->suggestButton());
        SuggestVehicleSheet* sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            BottomSheet* top = topSheet(window.get());
            // A sheet that is closing is passed over, so one from the case before is not mistaken
            // for the new one.
            sheet = top && !top->isClosing() ? top->findChild<SuggestVehicleSheet*>() : nullptr;
            return sheet != nullptr;
        }));
        EXPECT_EQ(sheet->makeField()->text(), c.sentMake);
        EXPECT_EQ(sheet->modelField()->text(), c.sentModel);
        EXPECT_EQ(sheet->yearField()->text(), c.year);
        EXPECT_EQ(sheet->canSend(), c.canSend);
        topSheet(window.get())->closeWithoutValue();
        settle(40);
        f->deleteLater();
        settle();
    }
}

// A picker that hands back what the test gave it.
class HandedFiles : public FilePicker {
public:
    QCoro::Task<QList<PickedFile>> pickImages(bool, std::optional<int>) override { co_return images; }
    QCoro::Task<QList<PickedFile>> pickFiles(bool) override { co_return files; }
    QList<PickedFile> images;
    QList<PickedFile> files;
};

TEST_F(VehicleScreensTest, FilesArePickedWithoutPhotosAndOpenedFromAPrivateFolder) {
    HandedFiles picker;
    // One document, one photo with its ending in capitals, and one name that tries to climb out of
    // its folder. Only the photo is refused, which also shows that the ending is matched
    // regardless of case.
    picker.files = {{"Manual.pdf", "/p/Manual.pdf", 4, "%PDF"},
                    {"car.JPG", "/p/car.JPG", 4, "jpeg"},
                    {"../notes.txt", "/p/notes.txt", 5, "notes"}};
    // Only a pointer is handed over, so the picker must outlive every pick made in this test.
    FilePicker::setInstance(&picker);
    VehicleFormState* f = openForm();
    await(f->pickFiles());
    EXPECT_EQ(shownToast(), en("common.documents_only"));
    ASSERT_EQ(f->attachments().newFiles.size(), 2);
    EXPECT_EQ(f->attachmentTiles().size(), 2);

    // Index 1 is the notes file, because the refused photo never entered the list.
    await(f->openNewFile(f->attachments().newFiles[1]));
    ASSERT_EQ(openedPaths.size(), 1);
    const QFileInfo copy(openedPaths[0]);
    // One name component inside a folder only this user may enter.
    EXPECT_EQ(copy.fileName(), "notes.txt");
    EXPECT_TRUE(copy.absolutePath().startsWith(QDir::tempPath() + "/quillworth-open-"));
    // The mask picks out reading by group and others and entering by others; none of these bits
    // may be set.
    EXPECT_EQ(QFileInfo(copy.absolutePath()).permissions() & (QFile::ReadOther | QFile::ReadGroup | QFile::ExeOther),
              QFileDevice::Permissions());
    QFile written(copy.filePath());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "notes");
    // The copy is still on disk after openNewFile has returned, so the test removes the folder
    // itself.
    QDir(copy.absolutePath()).removeRecursively();
}

// The attachments section opens with the "(optional)" caption: muted, 8 px above the picker
// buttons, and the section's header sits closer to it than to ordinary fields.
TEST_F(VehicleScreensTest, TheAttachmentsSectionIsMarkedOptional) {
    VehicleFormState* form = openForm();
    const QList<OptionalLabel*> marks = form->findChildren<OptionalLabel*>();
    ASSERT_EQ(marks.size(), 1);
    OptionalLabel* mark = marks.first();
    EXPECT_TRUE(mark->isVisibleTo(form));
    EXPECT_EQ(mark->label()->shownText(), QStringLiteral("(") + en("common.optional") + QStringLiteral(")"));
    EXPECT_EQ(mark->label()->style().colorOr(QColor()), Palette::textSecondary());
    auto* section = qobject_cast<DetailSection*>(mark->parentWidget());
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->headerGap(), 10);
    QWidget* bar = form->findChild<QWidget*>(VehicleFormTourKeys::attachments);
    ASSERT_NE(bar, nullptr);
    // Caption and buttons are both mapped into the section's coordinates; their own y values have
    // different parents and could not be compared.
    const int captionBottom = mark->label()->mapTo(section, QPoint()).y() + mark->label()->height();
    EXPECT_GE(bar->mapTo(section, QPoint()).y(), captionBottom + 8);
}

// Identification, vehicle info and keys stand on the left, appearance, owner, notes and the
// attachments on the right; Tab finishes the left column first, also once the make chips, the
// colour circles, the owner row and the attachment tiles have been drawn anew.
TEST_F(VehicleScreensTest, TheFormSectionsStandInTwoColumnsAndTabKeepsToThem) {
    HandedFiles picker;
    picker.files = {{"Manual.pdf", "/p/Manual.pdf", 4, "%PDF"}};
    FilePicker::setInstance(&picker);
    VehicleFormState* f = openForm();
    // Finds a part by its object name; the tour keys serve as those names.
    const auto part = [f](const QString& name) { return f->findChild<QWidget*>(name); };
    const QList<QWidget*> left{f->plateField(), f->vinField(), part(VehicleFormTourKeys::info), f->keyField(),
                               f->pinField()};
    const QList<QWidget*> right{f->colourField(), part(VehicleFormTourKeys::owner), f->notesField(),
                                part(VehicleFormTourKeys::attachments)};
    // Make, model and year are checked only for their column. They are left out of the
    // top-to-bottom list, which makes no claim about how they stand to each other.
    test::expectFormColumns(f, left + QList<QWidget*>{f->makeField(), f->modelField(), f->yearField()}, right);
    test::expectTopToBottom(left);
    test::expectTopToBottom(right);
    test::expectTabStaysInColumns(f);

    f->makeField()->field()->setText("Ford");
    f->colourField()->setText(en("colors.red"));
    f->setOwner(QStringLiteral("c1"), QStringLiteral("Ann"));
    await(f->pickFiles());
    settle();
    ASSERT_EQ(f->attachmentTiles().size(), 1);
    // An empty list would let the column check below pass without looking at a single chip.
    ASSERT_FALSE(f->makeChips().isEmpty());
    test::expectFormColumns(f, f->makeChips(), f->colourCircles() + f->attachmentTiles());
    test::expectTabStaysInColumns(f);
}

// The add tour starts once, after the first frame of a new vehicle's form, never for an edit;
// every step points at a part of the form that is shown and has its texts.
TEST_F(VehicleScreensTest, TheAddTourRunsOnceOverShownPartsOfANewForm) {
    VehicleFormState* form = openForm();
    settle();
    // The second settle gives a repeated start the chance to show, so one entry means that the
    // tour ran once.
    ASSERT_EQ(formTour.steps.size(), 1);
    // The list is compared in full and in order, so moving, adding or dropping a step has to be
    // matched here.
    EXPECT_EQ(
        test::checkedTourStepKeys(form, formTour.steps.first()),
        (QStringList{"_intro", "photo", "plate", "vin", "info", "keyImmo", "owner", "notes", "attachments", "save"}));
    formTour.close();
    EXPECT_TRUE(closed) << "the tour's end closes the form";
    // The form ends without a result, so whoever opened it is not told of a new vehicle.
    EXPECT_FALSE(closedWith.has_value());

    addVehicle(QStringLiteral("v1"));
    openForm(QStringLiteral("v1"));
    settle();
    EXPECT_EQ(formTour.steps.size(), 1) << "an edit has no tour";
    // The edit must not even ask whether the tour is due: a single entry belongs to the new form
    // opened first.
    EXPECT_EQ(formTour.asked, QStringList{kVehicleAddTour});
}

// A vehicle deleted elsewhere while its form is open: the input becomes a new vehicle only
// while its owner is still there (asked before the question and again after the answer); its
// photos come back from their local copies and the missing one is counted.
TEST_F(VehicleScreensTest, ADeletedVehiclesInputIsKeptOnlyWhileItsOwnerIsThere) {
    QTemporaryDir files;
    const QString kept = files.filePath(QStringLiteral("front.jpg"));
    {
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("jpeg bytes");
    }
    // Two stored paths, of which only front.jpg exists; gone.jpg is the one that must be counted
    // as lost.
    const QString images = QStringLiteral(R"(["%1", "%2"])").arg(kept, files.filePath(QStringLiteral("gone.jpg")));
    const struct {
        const char* name;
        bool ownerGoesBeforeTheAnswer;
    } cases[] = {
        {"the owner stays: a new vehicle with one file lost", false},
        {"the owner goes meanwhile: the notice and the form closes", true},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The guard is a single shared instance, so each round starts with one that remembers
        // nothing of the round before.
        DeletedRecordGuard::resetInstance();
        const QString vehicleId = QStringLiteral("v%1").arg(++round);
        const QString clientId = QStringLiteral("c%1").arg(round);
        exec("INSERT INTO clients (id, user_id, name) VALUES (?, ?, 'Ann Baker')", {clientId, userId});
        addVehicle(vehicleId, QStringLiteral(", client_id, client_name, images"),
                   {clientId, QStringLiteral("Ann Baker"), images});
        withRouter();
        // The moved notice closes itself after a while: on this timeline, not the machine's.
        ManualTimerSource guardTimers;
        auto opened = test::track(router->pushRoute(appPageRoute([&](AppRouter& r) -> QWidget* {
            VehicleFormDeps deps;
            deps.repo = repo();
            deps.timers = &guardTimers;
            return new AddVehicleScreen(vehicleId, std::nullopt, deps, &r);
        })));
        settle();
        auto* screen = qobject_cast<AddVehicleScreen*>(router->currentPage());
        ASSERT_TRUE(screen);
        // A QPointer turns null if the form is deleted, so the checks after the answer can tell a
        // living form from a dangling pointer.
        QPointer<VehicleFormState> form = screen->form();
        // The vehicle may be deleted only after the form has loaded it with its owner; earlier
        // there would be no input to keep.
        ASSERT_TRUE(waitUntil([&] { return form->clientId() == clientId; }));

        exec("UPDATE vehicles SET deleted_at = '2026-02-01T00:00:00Z' WHERE id = ?", {vehicleId});
        ASSERT_TRUE(waitUntil([&] {
            BottomSheet* s = topSheet(window.get());
            return s && !s->isClosing();
        }));
        // The question is already open here, so the owner was still there at the first check. Only
        // the check after the answer can notice this deletion.
        if (c.ownerGoesBeforeTheAnswer)
            exec("UPDATE clients SET deleted_at = '2026-02-01T00:00:00Z' WHERE id = ?", {clientId});
        // Lets the sheet finish its movement before a button on it is clicked.
        clock->advance(500);
        settle();
        BottomSheet* question = topSheet(window.get());
        ASSERT_TRUE(question);
        AppButton* keep = nullptr;
        for (AppButton* b : question->findChildren<AppButton*>())
            if (b->label() == en("sync.deleted_editing_recreate")) keep = b;
        ASSERT_TRUE(keep);
        test::mouseClick(keep);
        clock->advance(500);
        settle();

        const QList<OverlayNoticeCard*> cards = window->findChildren<OverlayNoticeCard*>();
        if (c.ownerGoesBeforeTheAnswer) {
            EXPECT_EQ(cards.size(), 1) << "closed with the notice instead";
            ASSERT_TRUE(form);
            // Still an edit of the old id: nothing has been turned into a new vehicle.
            EXPECT_TRUE(form->isEdit());
        } else {
            EXPECT_TRUE(cards.isEmpty());
            ASSERT_TRUE(form);
            EXPECT_FALSE(form->isEdit());
            // The old paths are gone and the one readable photo returns as bytes, to be stored
            // anew with the new vehicle.
            EXPECT_TRUE(form->attachments().photoUrls.isEmpty());
            ASSERT_EQ(form->attachments().newPhotos.size(), 1);
            EXPECT_EQ(form->attachments().newPhotos[0], "jpeg bytes");
            BottomSheet* moved = topSheet(window.get());
            ASSERT_TRUE(moved);
            QStringList texts;
            for (AppText* t : moved->findChildren<AppText*>()) texts << t->text();
            // The body text is made for exactly one lost file, gone.jpg.
            EXPECT_TRUE(texts.contains(deletedMovedBody(1))) << texts.join('|').toStdString();
            // Two clocks are involved: guardTimers runs out the notice's waiting time, and the
            // animation clock then plays its closing.
            guardTimers.advance(std::chrono::milliseconds(RecordGuardMetrics::movedSelfCloseMs));
            clock->advance(500);
            settle();
            EXPECT_EQ(topSheet(window.get()), nullptr) << "the moved notice closes itself";
        }
        // Removed by hand so that no card is left in the window to be counted later.
        for (OverlayNoticeCard* card : cards) delete card;
        // Tries three times at most, so a sheet that refuses to close ends in the failed check
        // below and not in an endless loop.
        for (int i = 0; i < 3 && topSheet(window.get()); ++i) {
            topSheet(window.get())->closeWithoutValue();
            clock->advance(500);
            settle();
        }
        ASSERT_EQ(topSheet(window.get()), nullptr);
        // The form was given a pointer to guardTimers, which ends with this round, so the router
        // goes first and the deferred deletes are carried out before the round is over.
        router.reset();
        stack = nullptr;
        test::AnimClock::flushDeletes();
        settle();
    }
}

}  // namespace
}  // namespace qw
