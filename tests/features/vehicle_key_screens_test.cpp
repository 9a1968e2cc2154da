// The key helper page, the record's detail page and the suggestion sheets on a test window
// over the in-process stand-in and its fixture key base.
#include "core/translations.h"
#include "features/vehicle_keys/key_detail_blocks.h"
#include "features/vehicle_keys/key_helper_views.h"
#include "features/vehicle_keys/key_pieces.h"
#include "features/vehicle_keys/key_suggestion_sheets.h"
#include "features/vehicle_keys/vehicle_key_detail_screen.h"
#include "features/vehicle_keys/vehicle_key_helper_sheet.h"
#include "features/vehicle_keys/vehicle_key_info.h"
#include "settings/settings_service.h"
#include "support/await_task.h"
#include "support/qt_print.h"
#include "support/refusing_attachment_cache.h"
#include "support/stand_in_backend.h"
#include "support/wait_until.h"
#include "ui/app_button.h"
#include "ui/app_router.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/form_text_field.h"
#include "ui/notice_banner.h"
#include "ui/pinned_tab_bar_header.h"
#include "ui/style/palette.h"
#include "ui/tappable_surface.h"
#include "ui/ui_test_support.h"

#include "support/shown_opacity.h"
#include "support/source_dir.h"
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace qw::test {
namespace {

const QString kFixtureDir = qw::test::sourcePath(QStringLiteral("tests/features/fixtures/vehicle_keys"));

// The common ground of the tests: a router on the test window, a backend filled from the fixture
// folder, and preferences in a temporary folder. The helpers open pages and sheets the way a user
// reaches them and then read back either the widgets or the stored rows.
class KeyScreensTest : public UiFixture, public StandInBackend {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // The key thumbnails prime their images in the background.
        attachments_ = std::make_unique<RefusingAttachmentCache>();
        startStandIn();
        server->vehicleKeys().loadFolder(*server, kFixtureDir);
        // The text and settings singletons outlive a single test, so both are reset here and again
        // in TearDown to keep one test's state out of the next.
        VehicleKeyText::resetInstance();
        prefs_ = std::make_unique<QSettings>(prefsDir_.path() + QStringLiteral("/prefs.ini"), QSettings::IniFormat);
        SettingsService::resetInstance();
        SettingsService::Deps d;
        // The service gets a bare pointer that prefs_ owns, so it must be reset while prefs_ still
        // exists; TearDown does that before the members are destroyed.
        d.preferences = [this] { return prefs_.get(); };
        SettingsService::instance().configure(d);
        // Comes after configure(), which supplies the preferences. The folder is new for each
        // test, so the notice starts out unacknowledged.
        SettingsService::instance().loadNoticeFlags();
        // Wide enough for the card grid (from 1100) and the two-part detail page (from 900); tests
        // of the narrow layouts resize the window themselves.
        window->resize(1400, 900);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        stack = new QStackedWidget(window.get());
        layout->addWidget(stack);
        router = std::make_unique<AppRouter>(stack);
        // Gives the router a page of its own to stand on before a test opens the helper.
        router->addRoute(QStringLiteral("/"), [](const RouteMatch&) { return new QLabel(QStringLiteral("home")); });
        router->go(QStringLiteral("/"));
    }
    void TearDown() override {
        // The router works on stack, a child of the window, so it goes before the base fixture is
        // torn down. The backend is stopped last, after the pages and services that talk to it.
        router.reset();
        UiFixture::TearDown();
        attachments_.reset();
        SettingsService::resetInstance();
        VehicleKeyText::resetInstance();
        stopStandIn();
    }
    // Not part of SetUp, because one test needs to send while signed out. A failed assertion in
    // here leaves only this helper, not the calling test.
    void signIn() {
        const AuthResponse r =
            await(client->signUp(QStringLiteral("helper@example.test"), QStringLiteral("secret-pass")));
        ASSERT_TRUE(r.session.has_value());
    }
    VehicleKeyHelperSheet* openHelper(KeyHelperVehicle vehicle) {
        openVehicleKeyHelper(*router, std::move(vehicle));
        auto* page = qobject_cast<VehicleKeyHelperSheet*>(router->currentPage());
        // EXPECT rather than ASSERT, since the ASSERT macros need a function returning void; on
        // failure the caller gets nullptr.
        EXPECT_TRUE(page);
        return page;
    }
    // Any view other than loading counts as loaded, offline and noMatch included, so the callers
    // check which view they got.
    bool waitLoaded(VehicleKeyHelperSheet* page) {
        return waitUntil([page] { return page->view() != VehicleKeyHelperSheet::View::loading; });
    }
    // An unknown id opens nothing: the helper stays the current page, the cast gives nullptr and
    // the expectation fails. Otherwise it returns only once the page has stopped fetching, so the
    // lookups that follow see the finished content.
    VehicleKeyDetailScreen* openDetail(VehicleKeyHelperSheet* page, const QString& id) {
        for (const auto& r : page->records())
            if (r.id() == id) page->openDetail(r);
        auto* detail = qobject_cast<VehicleKeyDetailScreen*>(router->currentPage());
        EXPECT_TRUE(detail);
        if (detail) {
            EXPECT_TRUE(waitUntil([detail] { return !detail->fetching(); }));
        }
        clock->advance(50);
        return detail;
    }
    // Counts only the surfaces whose fieldPath matches, because seen++ runs after the path test
    // has passed. With index 1 the first match compares 0 and is passed over, the second compares
    // 1 and is returned.
    static QWidget* tapArea(QWidget* root, const QString& path, int index = 0) {
        int seen = 0;
        for (auto* s : root->findChildren<TappableSurface*>())
            if (s->property("fieldPath").toString() == path && seen++ == index) return s;
        return nullptr;
    }
    // The correction sheet opened by the menu key on a block.
    SuggestCorrectionSheet* correctAt(QWidget* block) {
        // Passes a failed lookup on as nullptr, so the caller's assertion on the sheet reports it
        // instead of a crash in the key press.
        if (!block) return nullptr;
        keyPress(block, Qt::Key_Menu);
        SuggestCorrectionSheet* sheet = nullptr;
        // The wait's own result is not needed: on a timeout sheet is still null. Each poll asks
        // for the top sheet again, since the sheet may appear only after some turns of the event
        // loop.
        waitUntil([&] {
            BottomSheet* top = topSheet(window.get());
            sheet = top ? top->findChild<SuggestCorrectionSheet*>() : nullptr;
            return sheet != nullptr;
        });
        return sheet;
    }
    // The title the sheet's header shows.
    static QString shownTitle(QWidget* sheet) {
        auto* title = sheet->findChild<AppText*>(QStringLiteral("suggestSheetTitle"));
        return title ? title->text() : QString();
    }
    // Reads the table on the server side instead of asking the client, so the tests compare what
    // really arrived, and it can be used while signed out.
    std::vector<Json> storedSuggestions() {
        return server->store().select("vehicle_key_suggestions", dev::Caller{"service_role", {}});
    }
    // Lists all AppText items before the QLabel ones, hidden widgets included. The order is
    // therefore not the reading order, and callers only ask whether a text is contained.
    static QStringList texts(QWidget* root) {
        QStringList out;
        for (auto* t : root->findChildren<AppText*>()) out << t->text();
        for (auto* l : root->findChildren<QLabel*>()) out << l->text();
        return out;
    }
    // The texts of the pills in one line of a card (its spec chips or its region tags).
    static QStringList pillTexts(QWidget* card, const char* line) {
        QStringList out;
        // A card without the named line gives an empty list, the same as a line without pills.
        if (auto* w = card->findChild<QWidget*>(QString::fromLatin1(line)))
            for (auto* t : w->findChildren<AppText*>(QStringLiteral("keyPillText"))) out << t->text();
        return out;
    }
    static QString chipLabel(RegionFilterChip* chip) {
        return chip->findChild<AppText*>(QStringLiteral("keyPillText"))->text();
    }

    // Declared before prefs_ because members are destroyed in reverse order: the settings object
    // has to go, with its final write, before its folder is removed.
    QTemporaryDir prefsDir_;
    std::unique_ptr<QSettings> prefs_;
    std::unique_ptr<RefusingAttachmentCache> attachments_;
    // Owned by the window as a Qt child, hence a plain pointer.
    QStackedWidget* stack = nullptr;
    std::unique_ptr<AppRouter> router;
};

TEST_F(KeyScreensTest, TheNoticeThenResultsByRegionInAGridOrAList) {
    // Without a year all three Corolla records come back; with one, as in the later tests, the
    // search is narrower.
    VehicleKeyHelperSheet* page = openHelper({"Toyota", "Corolla", std::nullopt});
    EXPECT_FALSE(page->noticeAcknowledged());
    // The suggest button does not exist until the notice is acknowledged, even when results are
    // there.
    EXPECT_EQ(page->suggestButton(), nullptr);
    ASSERT_TRUE(waitLoaded(page));
    ASSERT_EQ(page->view(), VehicleKeyHelperSheet::View::results);
    // Has to be checked before the acknowledgement below.
    EXPECT_LT(test::shownOpacity(page->notice()->content()), 1.0);

    await(page->notice()->acknowledge());
    EXPECT_TRUE(page->noticeAcknowledged());
    // The acknowledgement must reach the preferences and not just the open page.
    EXPECT_TRUE(prefs_->value("vehicle_db_notice_acked").toBool());
    ASSERT_NE(page->suggestButton(), nullptr);

    QStringList chips;
    // The "all" chip comes first, then the regions in a set order, whichever record they come
    // from.
    for (auto* c : page->regionBar()->chips()) chips << chipLabel(c);
    const auto region = [](const char* code) {
        return keyValueLabel(QStringLiteral("region"), QString::fromLatin1(code));
    };
    EXPECT_EQ(chips,
              (QStringList{translate("vehicles.helper_filter_all"), region("eu"), region("usa"), region("canada"),
                           region("uk"), region("japan"), region("oceania"), region("mea"), region("worldwide")}));
    EXPECT_TRUE(texts(page).contains(QStringLiteral("Toyota Corolla · ") +
                                     translateArgs("vehicles.helper_alternatives_many", {"3"})));

    // At 1400 the cards form a grid of three columns; the smart key shows three regions and "+2".
    ASSERT_TRUE(page->results());
    EXPECT_TRUE(page->results()->isGrid());
    // results() is read again on each poll rather than kept, so the check does not depend on one
    // list object surviving the layout.
    EXPECT_TRUE(waitUntil([&] { return page->results() && page->results()->columns() == 3; }));
    const auto cards = page->results()->cards();
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(pillTexts(cards[1], "keySpecChips"), (QStringList{"8A", "315 MHz (ASK), 433.92 MHz", "CR2032"}));
    // Three tags plus "+2" stand for five regions on this card.
    EXPECT_EQ(pillTexts(cards[1], "keyRegionTags"),
              (QStringList{region("usa"), region("canada"), region("mea"), "+2"}));
    EXPECT_TRUE(pillTexts(cards[2], "keySpecChips").contains("4D-67"));

    // A region narrows the cards; a second tap keeps it; "all" clears it.
    auto chipFor = [&](const QString& label) -> RegionFilterChip* {
        for (auto* c : page->regionBar()->chips())
            if (chipLabel(c) == label) return c;
        return nullptr;
    };
    auto tapChip = [&](const QString& label) {
        // A missing chip ends only this lambda, because the assertion returns from the function it
        // stands in.
        RegionFilterChip* chip = chipFor(label);
        ASSERT_TRUE(chip);
        mouseClick(chip->findChild<TappableSurface*>(), QPointF(5, 5));
    };
    // Kept from before the tap: comparing the pointers afterwards shows that the chips were reused
    // and not built anew, which the fade depends on.
    const QList<RegionFilterChip*> bar = page->regionBar()->chips();
    tapChip(region("uk"));
    EXPECT_EQ(page->selectedRegion(), QStringLiteral("uk"));
    // The chips stay; the old and the new choice fade over 100 ms.
    EXPECT_EQ(page->regionBar()->chips(), bar);
    RegionFilterChip* uk = chipFor(region("uk"));
    // Half of the 100 ms fade. The wide bounds of 0.2 and 0.8 prove that it is under way without
    // fixing the easing curve.
    clock->advance(50);
    EXPECT_GT(uk->selection(), 0.2);
    EXPECT_LT(uk->selection(), 0.8);
    // bar[0] is the "all" chip, the choice that was active before the tap.
    EXPECT_GT(bar[0]->selection(), 0.2);
    EXPECT_LT(bar[0]->selection(), 0.8);
    // 50 and 70 make 120 ms, past the end of the fade, so both values must be exact.
    clock->advance(70);
    EXPECT_EQ(uk->selection(), 1.0);
    EXPECT_EQ(bar[0]->selection(), 0.0);
    ASSERT_EQ(page->results()->cards().size(), 1);
    EXPECT_EQ(page->results()->cards()[0]->record().id(), QStringLiteral("tc-2014-remote"));
    // Region chips do not toggle: tapping the chosen one again must not clear the filter.
    tapChip(region("uk"));
    EXPECT_EQ(page->selectedRegion(), QStringLiteral("uk"));
    tapChip(translate("vehicles.helper_filter_all"));
    // No value means no filter, which is what the "all" chip sets.
    EXPECT_EQ(page->selectedRegion(), std::nullopt);
    EXPECT_EQ(page->results()->cards().size(), 3);

    // Below 1100 the cards are a list.
    window->resize(1000, 900);
    clock->advance(50);
    ASSERT_TRUE(waitUntil([&] { return page->results() && !page->results()->isGrid(); }));
    // The two sides of the limit: 1099 still gives the list, 1100 is the first width with the
    // grid.
    EXPECT_FALSE(KeyHelperResultList::gridFor(1099));
    EXPECT_TRUE(KeyHelperResultList::gridFor(1100));
}

TEST_F(KeyScreensTest, OfflineRetryNoMatchAndOneRegionWithoutABar) {
    // In place before the page is opened, because opening it starts the request.
    dev::Fault f;
    f.pathContains = QStringLiteral("/functions/v1/vehicle-keys");
    f.dropConnection = true;
    f.times = -1;
    server->injectFault(f);
    VehicleKeyHelperSheet* page = openHelper({"Volkswagen", "Golf", 2015});
    ASSERT_TRUE(waitLoaded(page));
    EXPECT_EQ(page->view(), VehicleKeyHelperSheet::View::offline);
    server->clearFaults();
    page->retry();
    // retry() must switch to loading at once. Otherwise waitLoaded would accept the old offline
    // view and return before the new answer.
    EXPECT_EQ(page->view(), VehicleKeyHelperSheet::View::loading);
    ASSERT_TRUE(waitLoaded(page));
    EXPECT_EQ(page->view(), VehicleKeyHelperSheet::View::results);
    ASSERT_EQ(page->records().size(), 1u);
    // eu, zz, ab: the unknown codes after eu in character order.
    QStringList chips;
    for (auto* c : page->regionBar()->chips()) chips << chipLabel(c);
    // mid(1) skips the "all" chip. Codes without a label of their own are shown as they are, here
    // "ab" and "zz".
    EXPECT_EQ(chips.mid(1), (QStringList{keyValueLabel("region", QStringLiteral("eu")), "ab", "zz"}));
    // Set directly, as this bar has no uk chip. The record is still loaded and only the filter
    // hides it, so the view is filterEmpty and not noMatch.
    page->selectRegion(QStringLiteral("uk"));
    EXPECT_EQ(page->view(), VehicleKeyHelperSheet::View::filterEmpty);

    VehicleKeyHelperSheet* none = openHelper({"Lada", "Niva", std::nullopt});
    ASSERT_TRUE(waitLoaded(none));
    EXPECT_EQ(none->view(), VehicleKeyHelperSheet::View::noMatch);
    EXPECT_TRUE(texts(none).contains(QStringLiteral("Lada Niva")));

    VehicleKeyHelperSheet* one = openHelper({"Volkswagen", "Golf", 2021});
    ASSERT_TRUE(waitLoaded(one));
    ASSERT_EQ(one->records().size(), 1u);
    // With a single region there is nothing to choose, so even the "all" chip is left out, and the
    // height of 0 keeps the bar from leaving a gap.
    EXPECT_TRUE(one->regionBar()->chips().isEmpty());
    EXPECT_EQ(one->regionBar()->height(), 0);
}

TEST_F(KeyScreensTest, ALongPressOnAValueSendsItsCorrectionToTheStandIn) {
    signIn();
    VehicleKeyHelperSheet* page = openHelper({"Toyota", "Corolla", 2016});
    ASSERT_TRUE(waitLoaded(page));
    VehicleKeyDetailScreen* detail = openDetail(page, "tc-2014-remote");
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->titleText()->text(), QStringLiteral("Corolla remote key (3 buttons)"));
    EXPECT_TRUE(texts(detail).contains(QStringLiteral("Toyota · Corolla · E170 · 2014–2019")));
    EXPECT_TRUE(texts(detail).contains(QStringLiteral("Under the dashboard, left of the steering column")));

    // A plain click on the value does nothing.
    QWidget* location = tapArea(detail, "programming.obd.location");
    ASSERT_TRUE(location);
    mouseClick(location, QPointF(5, 5));
    EXPECT_EQ(topSheet(window.get()), nullptr);

    SuggestCorrectionSheet* sheet = correctAt(location);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(shownTitle(sheet), translate("vehicle_key.field.programming_obd_location"));
    EXPECT_FALSE(sheet->model().currentIsEmpty());
    EXPECT_EQ(sheet->model().currentValueText(), QStringLiteral("Under the dashboard, left of the steering column"));
    // An open sheet with nothing typed cannot be sent.
    EXPECT_FALSE(sheet->canSend());
    // The outer spaces are there on purpose: the stored value below has to come without them.
    sheet->valueField()->setText(QStringLiteral("  Behind the fuse box cover  "));
    EXPECT_TRUE(sheet->canSend());
    await(sheet->send());
    ASSERT_TRUE(sheet->submitted());
    EXPECT_TRUE(sheet->thanksView());

    const auto rows = storedSuggestions();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["record_id"], "tc-2014-remote");
    EXPECT_EQ(rows[0]["field_path"], "programming.obd.location");
    EXPECT_EQ(rows[0]["action"], "correct");
    // The old value goes out as the ob_ code, not as the sentence the sheet displayed.
    EXPECT_EQ(rows[0]["old_value"], "ob_1a2b3c4d01");
    EXPECT_EQ(rows[0]["suggested_value"], "Behind the fuse box cover");
    // A single value needs no note; the tool card further down fills it.
    EXPECT_EQ(rows[0]["note"], nullptr);
    EXPECT_EQ(rows[0]["app_locale"], "en");
    // The sheet stays open on its thanks after sending. It is closed and given 600 ms to go, so
    // that the next correctAt does not find it as the top sheet.
    topSheet(window.get())->closeWithoutValue();
    clock->advance(600);

    // A tool card sends its name as the note and its text as the old value.
    QWidget* tool = nullptr;
    // Tool cards share one object name, so the wanted one is picked by its text. If none matches,
    // tool stays null and correctAt hands that on.
    for (auto* s : detail->findChildren<TappableSurface*>(QStringLiteral("keyToolSurface")))
        if (texts(s).contains(QStringLiteral("Autel IM608"))) tool = s;
    SuggestCorrectionSheet* toolSheet = correctAt(tool);
    ASSERT_TRUE(toolSheet);
    EXPECT_EQ(shownTitle(toolSheet), QStringLiteral("Autel IM608"));
    toolSheet->valueField()->setText(QStringLiteral("Autel IM508"));
    await(toolSheet->send());
    const auto after = storedSuggestions();
    ASSERT_EQ(after.size(), 2u);
    // The path names the whole list of tools, so only the note says which entry is meant.
    EXPECT_EQ(after[1]["field_path"], "programming.obd.tools");
    EXPECT_EQ(after[1]["note"], "Autel IM608");
    EXPECT_EQ(after[1]["old_value"],
              (QStringLiteral("Autel IM608 · ") + keyValueLabel("feature", QStringLiteral("immobilizer")) +
               QStringLiteral(" · ") + keyValueLabel("feature", QStringLiteral("remote")))
                  .toStdString());
}

TEST_F(KeyScreensTest, TheTurnChipShowsTheKeysOwnDirectionAndCorrectsTheDecodingField) {
    signIn();
    VehicleKeyHelperSheet* page = openHelper({"Toyota", "Corolla", 2020});
    ASSERT_TRUE(waitLoaded(page));
    VehicleKeyDetailScreen* detail = openDetail(page, "tc-2019-smart");
    ASSERT_TRUE(detail);
    QWidget* turn = tapArea(detail, "decoding.turn_direction_lhd");
    ASSERT_TRUE(turn);
    const auto chips = turn->findChildren<QWidget*>();
    bool left = false;
    // The direction is read from a property on some widget inside the chip, since an icon has no
    // text to compare.
    for (auto* c : chips) left = left || c->property("turnIcon").toString() == QLatin1String("rotate_left");
    EXPECT_TRUE(left);
    SuggestCorrectionSheet* sheet = correctAt(turn);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->chips().size(), 2);
    // The first of the two choices; it is stored as "clockwise" below.
    sheet->chips()[0]->tap();
    ASSERT_TRUE(waitUntil([&] { return sheet->canSend(); }));
    await(sheet->send());
    const auto rows = storedSuggestions();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["field_path"], "decoding.turn_direction_lhd");
    EXPECT_EQ(rows[0]["suggested_value"], "clockwise");
    EXPECT_EQ(rows[0]["action"], "correct");
}

TEST_F(KeyScreensTest, ASignedOutOrOfflineSendShowsTheErrorAndKeepsTheInput) {
    VehicleKeyHelperSheet* page = openHelper({"Volkswagen", "Golf", 2015});
    ASSERT_TRUE(waitLoaded(page));
    // Needed first, because the page has no suggest button before the notice is acknowledged.
    await(page->acknowledgeNotice());
    ASSERT_TRUE(page->suggestButton());
    // Detached and not awaited, because the test has to work in the sheet while this task is still
    // running.
    detach(page->openSuggestion(), page, QStringLiteral("test"));
    SuggestVariantSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        BottomSheet* top = topSheet(window.get());
        sheet = top ? top->findChild<SuggestVariantSheet*>() : nullptr;
        return sheet != nullptr;
    }));
    EXPECT_FALSE(sheet->canSend());
    sheet->keyTypeChips()[1]->tap();
    ASSERT_TRUE(waitUntil([&] { return sheet->keyType().has_value(); }));
    EXPECT_TRUE(sheet->canSend());
    // Unlike the region chips, a key type is cleared by a second tap, and with no name entered the
    // sheet can no longer be sent.
    sheet->keyTypeChips()[1]->tap();
    ASSERT_TRUE(waitUntil([&] { return !sheet->keyType().has_value(); }));
    EXPECT_FALSE(sheet->canSend());
    // A name alone is enough, just as the key type alone was above.
    sheet->nameField()->setText(QStringLiteral("Flip key"));
    EXPECT_TRUE(sheet->canSend());

    // The send waits for the error dialog, which stays until it is closed.
    auto sendExpectingError = [&](const QString& text) {
        bool done = false;
        auto run = [&]() -> QCoro::Task<void> {
            co_await sheet->send();
            done = true;
        };
        // Only held here, not awaited: send() cannot finish before the dialog is closed, so
        // waiting for it at this point would never end. The last wait below sees done become true
        // while run and task still exist.
        auto task = run();
        BottomSheet* dialog = nullptr;
        const bool shown = waitUntil([&] {
            // The suggestion sheet is a BottomSheet too, so the dialog is told apart by its error
            // text.
            for (BottomSheet* s : window->findChildren<BottomSheet*>())
                if (texts(s).contains(text)) dialog = s;
            return dialog != nullptr;
        });
        EXPECT_TRUE(shown) << text.toStdString();
        if (dialog) dialog->closeWithoutValue();
        clock->advance(600);
        EXPECT_TRUE(waitUntil([&] { return done; }));
    };
    sendExpectingError(translate("vehicle_key.suggest_failed"));
    // The sheet must leave its sending state after a failure, or the later attempts could not
    // start.
    EXPECT_FALSE(sheet->sending());
    EXPECT_FALSE(sheet->submitted());
    EXPECT_TRUE(storedSuggestions().empty());

    // Signing in with the sheet still open removes the first cause of failure, so the next error
    // can only come from the dropped connection.
    signIn();
    dev::Fault f;
    f.pathContains = QStringLiteral("/rest/v1/vehicle_key_suggestions");
    f.dropConnection = true;
    f.times = -1;
    server->injectFault(f);
    sendExpectingError(translate("errors.no_connection"));
    EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("Flip key"));
    EXPECT_FALSE(sheet->submitted());
    server->clearFaults();
    // Sent again from the same sheet without typing anything, so the stored name proves that the
    // input survived both failures.
    await(sheet->send());
    EXPECT_TRUE(sheet->submitted());
    const auto rows = storedSuggestions();
    // Exactly one row: neither failed attempt left anything behind.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["action"], "new_variant");
    // One labelled line per detail that is set. The key type was deselected above and therefore
    // has no line.
    EXPECT_EQ(rows[0]["suggested_value"],
              (translate("vehicles.make") + ": Volkswagen\n" + translate("vehicles.model") + ": Golf\n" +
               translate("vehicles.year") + ": 2015\n" + translate("vehicle_key.variant_name") + ": Flip key")
                  .toStdString());
}

// A tap keeps a sheet's chips and fades the old and the new choice over 100 ms.
TEST_F(KeyScreensTest, SuggestionChipsFadeToTheNewChoiceInPlace) {
    // Both sheets are created straight on the window, which owns them as their parent, so nothing
    // here deletes them.
    auto* variant =
        new SuggestVariantSheet(QStringLiteral("Ford"), QStringLiteral("Focus"), QStringLiteral("2018"), window.get());
    auto* correction = new SuggestCorrectionSheet(
        VehicleKeyRecord(), KeyFieldCatalogue::specFor(QStringLiteral("decoding.turn_direction_lhd")), std::nullopt,
        std::nullopt, window.get());
    const struct {
        const char* name;
        // A function and not a list, so the chips can be fetched again after the tap and compared
        // with the earlier pointers.
        std::function<QList<SuggestChoiceChip*>()> chips;
    } cases[] = {
        {"key type", [&] { return variant->keyTypeChips(); }},
        {"correction", [&] { return correction->chips(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<SuggestChoiceChip*> chips = c.chips();
        ASSERT_GE(chips.size(), 2);
        chips[0]->tap();
        // Longer than the 100 ms fade, so the first choice is fully on before the second tap
        // begins to fade it out.
        clock->advance(150);
        ASSERT_EQ(chips[0]->selection(), 1.0);
        chips[1]->tap();
        clock->advance(50);
        EXPECT_EQ(c.chips(), chips);
        // selected() switches at once, while selection() is the shown strength that follows over
        // the fade.
        EXPECT_TRUE(chips[1]->selected());
        EXPECT_FALSE(chips[0]->selected());
        EXPECT_GT(chips[1]->selection(), 0.2);
        EXPECT_LT(chips[1]->selection(), 0.8);
        EXPECT_GT(chips[0]->selection(), 0.2);
        EXPECT_LT(chips[0]->selection(), 0.8);
        // Brings the time since the second tap to 120 ms, past the end of the fade.
        clock->advance(70);
        EXPECT_EQ(chips[1]->selection(), 1.0);
        EXPECT_EQ(chips[0]->selection(), 0.0);
    }
}

// The year of a new vehicle and a whole-number correction are sent as written, letters and all.
TEST_F(KeyScreensTest, TheSuggestionFormsSendTheirNumberFieldsAsWritten) {
    signIn();
    auto* vehicle = new SuggestVehicleSheet(QStringLiteral("Lada"), QStringLiteral("Niva"), QString(), window.get());
    vehicle->show();
    // Typed key by key, so a filter on the input would show: the letter and both spaces must
    // remain in the field.
    QTest::keyClicks(vehicle->yearField()->input(), QStringLiteral(" 19a0 "));
    EXPECT_EQ(vehicle->yearField()->text(), QStringLiteral(" 19a0 "));
    await(vehicle->send());
    ASSERT_TRUE(vehicle->submitted());
    const auto rows = storedSuggestions();
    ASSERT_EQ(rows.size(), 1u);
    // Only the outer spaces are gone, " 19a0 " becoming "19a0". The details are joined on one line
    // here, not one per line as for a new variant.
    EXPECT_EQ(rows[0]["suggested_value"],
              (translate("vehicles.make") + ": Lada  \u00B7  " + translate("vehicles.model") + ": Niva  \u00B7  " +
               translate("vehicles.year") + ": 19a0")
                  .toStdString());

    // A record with just an id, a make and a model is enough, as no current value is passed to the
    // sheet either.
    const VehicleKeyRecord record(Json{{"id", "niva-1"}, {"make", "Lada"}, {"model", "Niva"}});
    auto* keySlots =
        new SuggestCorrectionSheet(record, KeyFieldCatalogue::specFor(QStringLiteral("programming.key_slots")),
                                   std::nullopt, std::nullopt, window.get());
    keySlots->show();
    // The field expects a whole number, yet an answer such as "4 or 5" must get through unchanged.
    QTest::keyClicks(keySlots->valueField()->input(), QStringLiteral("4 or 5"));
    EXPECT_TRUE(keySlots->canSend());
    await(keySlots->send());
    ASSERT_TRUE(keySlots->submitted());
    const auto after = storedSuggestions();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1]["field_path"], "programming.key_slots");
    EXPECT_EQ(after[1]["suggested_value"], "4 or 5");
}

// The sent form fades into the thanks, and the sheet shrinks to the thanks' height.
TEST_F(KeyScreensTest, ASentSuggestionSheetTurnsIntoTheShorterThanks) {
    signIn();
    detach(showSuggestVehicleSheet(window.get(), QStringLiteral("Lada"), QStringLiteral("Niva"), QString()),
           window.get(), QStringLiteral("test"));
    SuggestVehicleSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        BottomSheet* top = topSheet(window.get());
        sheet = top ? top->findChild<SuggestVehicleSheet*>() : nullptr;
        return sheet != nullptr;
    }));
    // Lets the sheet finish opening, so the height taken next is the form's settled one.
    clock->advance(600);
    const int formHeight = sheet->height();
    await(sheet->send());
    ASSERT_TRUE(sheet->submitted());
    clock->advance(100);
    // 100 ms after sending, the old form must still exist, as it is what fades out.
    EXPECT_TRUE(sheet->makeField()) << "the form is still fading out";
    clock->advance(300);
    // Widgets released with deleteLater() go only when their deferred delete event is delivered,
    // so it is delivered here before the form is expected to be gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(sheet->makeField(), nullptr);
    EXPECT_FALSE(sheet->canSend());
    ASSERT_TRUE(sheet->thanksView());
    EXPECT_TRUE(sheet->thanksView()->isVisible());
    EXPECT_LT(sheet->height(), formHeight);
    // The sheet has exactly the height its present content asks for at this width, with no room
    // left over from the form.
    EXPECT_EQ(sheet->height(), sheet->heightForWidth(sheet->width()));
    EXPECT_EQ(storedSuggestions().size(), 1u);
}

TEST_F(KeyScreensTest, TheDetailPageIsWideFromNineHundredWithAPanelOfAShare) {
    EXPECT_FALSE(VehicleKeyDetailScreen::wideFor(899));
    EXPECT_TRUE(VehicleKeyDetailScreen::wideFor(900));
    // The three widths fit a share of 38 percent with limits: 900 gives 342, 1400 would give 532
    // but stops at 460, and 500 would give 190 but is raised to 340.
    EXPECT_EQ(VehicleKeyDetailScreen::panelWidthFor(900), 342);
    EXPECT_EQ(VehicleKeyDetailScreen::panelWidthFor(1400), 460);
    EXPECT_EQ(VehicleKeyDetailScreen::panelWidthFor(500), 340);
    VehicleKeyHelperSheet* page = openHelper({"Toyota", "Corolla", 2016});
    ASSERT_TRUE(waitLoaded(page));
    VehicleKeyDetailScreen* detail = openDetail(page, "tc-2014-remote");
    ASSERT_TRUE(detail);
    EXPECT_TRUE(detail->wide());
    ASSERT_TRUE(detail->panel());
    // The 1400 wide window gives the upper limit checked above.
    EXPECT_EQ(detail->panel()->width(), 460);
    // All four tabs, whatever the record holds; each switch shows its own page.
    ASSERT_EQ(detail->tabBar()->tabs().size(), 4);
    // Ends on 0, so going back to the first tab is checked as well.
    for (int i : {1, 2, 3, 0}) {
        detail->setTab(i);
        EXPECT_EQ(detail->currentTab(), i);
        ASSERT_TRUE(detail->tabPage());
    }
    detail->setTab(2);
    EXPECT_EQ(detail->tabPage()->objectName(), QStringLiteral("keyDecodingTab"));
    EXPECT_TRUE(texts(detail->tabPage()).contains(keyValueLabel("decode_scope", QStringLiteral("ignition"))));
    // Below the limit of 900, so the page has to change its layout while it is open.
    window->resize(860, 900);
    clock->advance(50);
    ASSERT_TRUE(waitUntil([&] { return !detail->wide(); }));
    EXPECT_EQ(detail->panel(), nullptr);
    // The tab chosen in the wide layout must survive the change to the narrow one.
    EXPECT_EQ(detail->currentTab(), 2);
    // Narrow, the tab bar scrolls away with the summary and a copy stays pinned at the top,
    // in a strip as high as the bar.
    PinnedTabBarHeader* pinned = detail->pinnedHeader();
    ASSERT_TRUE(pinned);
    // The pinned copy is a direct child of the scroll area and not of its content, so scrolling
    // does not move it.
    auto* scroll = qobject_cast<QScrollArea*>(pinned->parentWidget());
    ASSERT_TRUE(scroll);
    // A low window makes the content taller than the view, so there is something to scroll.
    window->resize(860, 420);
    clock->advance(50);
    QCoreApplication::processEvents();
    EXPECT_FALSE(pinned->isVisible());
    // The position set next must be within reach: a scroll bar cuts larger values down to its
    // maximum, and the copy would then never appear.
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), detail->tabBar()->y());
    // One pixel past the top of the real tab bar is enough to bring up the copy.
    scroll->verticalScrollBar()->setValue(detail->tabBar()->y() + 1);
    EXPECT_TRUE(pinned->isVisible());
    EXPECT_EQ(pinned->geometry().top(), 0);
    EXPECT_EQ(pinned->height(), pinned->tabBar()->sizeHint().height());
    EXPECT_EQ(pinned->stripColor(), Palette::surface());
    // Back at the top the real bar is in view again, so the copy has to go.
    scroll->verticalScrollBar()->setValue(0);
    EXPECT_FALSE(pinned->isVisible());
}

}  // namespace
}  // namespace qw::test
