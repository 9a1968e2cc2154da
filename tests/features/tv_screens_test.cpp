// The TV screens over the stand-in, offscreen: pairing a TV, the status card's choices and
// what a status change writes, and the display page's live slide rows, reordering and the
// lists dropped while a new order settles; beside them the time-zone list and labels.
#include "core/async.h"
#include "core/invoice_settings.h"
#include "core/timer.h"
#include "core/translations.h"
#include "features/tv/time_zone_picker.h"
#include "features/tv/tv_display_screen.h"
#include "features/tv/tv_management_screen.h"
#include "features/tv/tv_pieces.h"
#include "features/tv/tv_time_zones.h"
#include "support/toast_probe.h"
#include "tv_fixture.h"
#include "ui/app_button.h"
#include "ui/app_switch.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/form_text_field.h"
#include "ui/inputs/app_dropdown.h"
#include "ui/overlay_host.h"
#include "ui/sheets/draggable_sheet.h"
#include "ui/theme_service.h"
#include "ui/toast.h"
#include "ui/toast_card.h"
#include "ui/ui_test_support.h"

#include <QRegularExpression>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace qw {
namespace {

using test::await;
using test::waitUntil;

// Expected texts go through the same translation table as the screens, so a reworded caption does
// not break a test; only a wrong or swapped key does.
QString en(const char* key) { return translate(QString::fromLatin1(key)); }

using test::shownToast;

// Climbs from `w` itself up to the card. A widget that is a choice counts as inside one, and a
// widget that is not under the card runs out of parents and gives false.
bool insideChoice(QWidget* w, QWidget* card) {
    for (; w && w != card; w = w->parentWidget())
        if (qobject_cast<ShopStatusOption*>(w)) return true;
    return false;
}

// The choice whose caption reads `key`, as the card shows it now.
ShopStatusOption* choice(ShopStatusCard* card, const char* key) {
    test::AnimClock::flushDeletes();  // a rebuilt card's old choices wait for deletion
    // The first match wins. The pointer is good only until the card is next rebuilt, so the tests
    // look a choice up again after a status change instead of keeping it.
    for (ShopStatusOption* o : card->findChildren<ShopStatusOption*>())
        for (AppText* t : o->findChildren<AppText*>())
            if (t->text() == en(key)) return o;
    return nullptr;
}

// The captions under the choices, top to bottom.
QStringList bannerTexts(ShopStatusCard* card) {
    // Without this flush the captions of a replaced card would be listed beside the new ones and
    // the exact list comparisons would fail.
    test::AnimClock::flushDeletes();
    QStringList texts;
    for (AppText* t : card->findChildren<AppText*>())
        if (!insideChoice(t, card)) texts << t->text();
    return texts;
}

class TvScreensTest : public test::TvTest {
protected:
    void SetUp() override {
        TvTest::SetUp();
        // The theme service is one shared instance; it is reset so that nothing an earlier test
        // set carries over into this one.
        ThemeService::resetInstance();
        // Made before the window and released after it in TearDown, so the clock is there for as
        // long as any widget of the test is.
        clock = std::make_unique<test::AnimClock>();
        window = std::make_unique<QWidget>();
        window->resize(1200, 900);
        // The window owns this layout; place() adds each screen through window->layout(), which
        // would be null without it.
        new QVBoxLayout(window.get());
        // Sheets are looked for with topSheet(window.get()), so the overlay root has to be the
        // host installed in this very window.
        OverlayHost::setRoot(OverlayHost::install(window.get()));
        window->show();
    }
    void TearDown() override {
        // A currency sync still writing would outlive the stand-in.
        for (const auto& screen : screens) {
            // Only the management screen has a currency sync, so display pages are passed over by
            // the cast. The check inside is an EXPECT: an ASSERT would leave TearDown early and
            // skip the releases below.
            if (auto* m = qobject_cast<TvManagementScreen*>(screen.get())) {
                EXPECT_TRUE(waitUntil([m] { return !m->currencySyncRunning(); }));
            }
        }
        // The screens go before the window. They became its children when they were added to its
        // layout, so a window destroyed first would delete them and the unique_ptrs would then
        // delete them a second time.
        screens.clear();
        window.reset();
        test::AnimClock::flushDeletes();
        clock.reset();
        // The default zone belongs to the whole process, and a screen is given Europe/Lisbon as
        // the device's zone. It is put back because the zone test further down starts by expecting
        // Europe/Istanbul.
        setDefaultTimeZone(QStringLiteral("Europe/Istanbul"));
        TvTest::TearDown();
    }
    // The dependencies both screens share. No tour is running, and the device's zone is a fixed
    // answer, so results do not depend on the machine the tests run on.
    TvScreenDeps screenDeps() {
        TvScreenDeps d;
        d.repo = repo.get();
        d.timers = &timers;
        d.tourActive = [](const QString&) { return false; };
        d.deviceZone = []() -> QCoro::Task<QByteArray> { co_return QByteArray("Europe/Lisbon"); };
        return d;
    }
    template <class S> S* place(S* screen) {
        window->layout()->addWidget(screen);
        screen->show();
        // The list takes ownership. The window is the Qt parent too, but a destroyed child removes
        // itself from its parent, so deleting through this pointer first is the order that works.
        screens.push_back(std::unique_ptr<QWidget>(screen));
        return screen;
    }
    TvManagementScreen* management() {
        auto* s = place(new TvManagementScreen(screenDeps()));
        // Waits for the displays list and the shop status, which load separately. A list that
        // failed also ends loading, so the retry test can use this helper; tests that need
        // displays wait for them on their own.
        EXPECT_TRUE(waitUntil([&] { return !s->loading() && s->statusLoaded(); }));
        return s;
    }
    // Returns as soon as loading ends, whether or not the display was found, so a caller that
    // needs it checks display(). A null `over` keeps the fixture's repo.
    TvDisplayScreen* displayPage(const QString& id, const TvRepo* over = nullptr,
                                 std::function<QCoro::Task<bool>(const QString&, Json)> themeEditor = {}) {
        TvDisplayScreenDeps d;
        // Assigns only the shared base part of the dependencies; the fields that belong to the
        // display page keep their defaults and are filled in below.
        static_cast<TvScreenDeps&>(d) = screenDeps();
        if (over) d.repo = over;
        d.openThemeEditor = std::move(themeEditor);
        // Navigation is recorded and not carried out, so a test can read in `went` where the page
        // wanted to go.
        d.go = [this](const QString& location) { went << location; };
        auto* s = place(new TvDisplayScreen(id, d));
        EXPECT_TRUE(waitUntil([&] { return !s->loading(); }));
        return s;
    }
    // Types into a field of the sheet on top and closes it with `answer`.
    void answerSheet(const QMap<QString, QString>& fields, const QVariant& answer) {
        // A failed ASSERT in here leaves only this helper. The calling test goes on and then fails
        // at its own wait for the tracked task.
        ASSERT_TRUE(waitUntil([&] { return topSheet(window.get()) != nullptr; }));
        BottomSheet* sheet = topSheet(window.get());
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            // Fields are found by object name, the key of the map, such as "tv_pair_code".
            auto* field = sheet->findChild<FormTextField*>(it.key());
            ASSERT_NE(field, nullptr) << it.key().toStdString();
            field->setText(it.value());
        }
        // `answer` is what the code that opened the sheet receives: true stands for confirmed,
        // false for cancelled. No button is tapped.
        sheet->close(answer);
    }
    // A display page showing the slides A, B and C in that order; null when it never does.
    TvDisplayScreen* pageWithSlidesABC() {
        const QString shown = display(QStringLiteral("d1"));
        slide(QStringLiteral("A"), shown, 0);
        slide(QStringLiteral("B"), shown, 1);
        slide(QStringLiteral("C"), shown, 2);
        TvDisplayScreen* page = displayPage(shown);
        // Loading can end before the slides are there, as they come with the live list, so the
        // order is waited for separately. Callers must check for null before using the page.
        return waitUntil([&] { return order(page) == QStringList{"A", "B", "C"}; }) ? page : nullptr;
    }
    void refuseReorders() {
        dev::Fault refuse;
        refuse.pathContains = QStringLiteral("reorder_tv_slides");
        refuse.status = 500;
        // `times` stays at its default, which a single matching request uses up: the next reorder
        // is refused and later ones go through.
        server->injectFault(refuse);
    }
    // Lets the sheet on top settle, taps its button labelled with `key` and lets it close.
    void tapTopSheetButton(const char* key) {
        // The opening animation has to end first, or the click could miss a button that is still
        // moving. The second advance, after the click, runs the closing animation.
        clock->advance(400);
        AppButton* button = nullptr;
        for (AppButton* b : topSheet(window.get())->findChildren<AppButton*>())
            if (b->label() == en(key)) button = b;
        // This ends only the helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE;
        // otherwise they would go on waiting for a sheet nobody answered.
        ASSERT_NE(button, nullptr);
        test::mouseClick(button);
        clock->advance(400);
    }
    QStringList order(const TvDisplayScreen* s) {
        QStringList ids;
        for (const TvSlide& slide : s->slides()) ids << slide.id;
        return ids;
    }

    // The screens get a pointer to this source. It is declared before them and so destroyed after
    // them, even if TearDown did not run to its end.
    ManualTimerSource timers;
    std::unique_ptr<test::AnimClock> clock;
    std::unique_ptr<QWidget> window;
    std::vector<std::unique_ptr<QWidget>> screens;
    QStringList went;
};

TEST_F(TvScreensTest, PairingSendsTheCodeAsTheTvShowsIt) {
    dev::registerTvPairingCode(*server, QStringLiteral("K7P2QX"), server->nowMicros() + 600'000'000);
    dev::registerTvPairingCode(*server, QStringLiteral("OLD123"), server->nowMicros() - 1'000'000);
    TvManagementScreen* s = management();

    auto pairing = test::track(s->pairTv());
    // The typed "k7 p2 qx" must reach the backend as K7P2QX, without spaces and in capitals, or it
    // would not match the registered code. The name of two spaces counts as empty.
    answerSheet({{"tv_pair_code", "k7 p2 qx"}, {"tv_pair_name", "  "}}, true);
    ASSERT_TRUE(waitUntil([&] { return pairing->done; }));
    EXPECT_EQ(shownToast(), en("tv.pair_success"));
    ASSERT_TRUE(waitUntil([&] { return s->displays().size() == 1; }));
    EXPECT_EQ(s->displays()[0].name, en("tv.display_title"));  // an empty name takes the default
    EXPECT_EQ(s->displays()[0].code, QStringLiteral("K7P2QX"));

    pairing = test::track(s->pairTv());
    // Becomes OLD123, which is registered but expired, so the claim is sent and refused; the user
    // sees the same message as for a wrong code.
    answerSheet({{"tv_pair_code", "old123"}}, true);
    ASSERT_TRUE(waitUntil([&] { return pairing->done; }));
    EXPECT_EQ(shownToast(), en("tv.pair_error_invalid"));

    // Spaces only, cancelled, or signs no TV shows: nothing is sent. A claim sent now would
    // never be answered, so the pairing could not finish. (Counting all requests would catch
    // the screen's own background reads too.)
    dev::Fault never;
    never.pathContains = QStringLiteral("tv_claim_pairing_code");
    never.hang = true;
    // With -1 the fault is not used up by a first match, so it covers all three attempts below.
    never.times = -1;
    server->injectFault(never);
    // The three ways out before sending: a code that is empty once its spaces are gone, a
    // cancelled sheet, and a code with a hyphen. The cancelled one carries K7P2QX, a well-formed
    // code, so nothing but the cancel can stop it.
    for (const auto& [typed, answer] : {std::pair{"   ", true}, {"K7P2QX", false}, {"K7-P2", true}}) {
        pairing = test::track(s->pairTv());
        answerSheet({{"tv_pair_code", typed}}, answer);
        ASSERT_TRUE(waitUntil([&] { return pairing->done; })) << typed;
    }
    server->clearFaults();
    EXPECT_EQ(shownToast(), en("tv.pair_error_invalid"));
}

TEST_F(TvScreensTest, WithFiveDisplaysThePairSheetDoesNotOpen) {
    for (int i = 0; i < 5; ++i) display(QStringLiteral("d%1").arg(i));
    TvManagementScreen* s = management();
    // The limit is judged by the displays the screen has read, so all five must have arrived
    // before pairing is asked for.
    ASSERT_TRUE(waitUntil([&] { return s->displays().size() == 5; }));
    auto pairing = test::track(s->pairTv());
    // Nobody answers a sheet here, so the task can finish only if it never waits for one.
    ASSERT_TRUE(waitUntil([&] { return pairing->done; }));
    EXPECT_EQ(topSheet(window.get()), nullptr);
    EXPECT_EQ(shownToast(), translate(QStringLiteral("tv.max_displays_reached"), {{QStringLiteral("max"), "5"}}));
}

// A displays list that fails ends the waiting and is asked for again 5 s later, again and
// again while it keeps failing.
TEST_F(TvScreensTest, AFailedDisplaysListIsAskedAgainFiveSecondsLater) {
    display(QStringLiteral("d1"));
    dev::Fault refuse;
    // Limits the fault to reads of the list. With `times` at 2 the first load and the first retry
    // fail, and the second retry succeeds.
    refuse.method = QStringLiteral("GET");
    refuse.pathContains = QStringLiteral("/rest/v1/tv_displays");
    refuse.status = 500;
    refuse.times = 2;
    server->injectFault(refuse);
    TvManagementScreen* s = management();
    const std::chrono::milliseconds retry(5000);
    for (int failed = 1; failed <= 2; ++failed) {
        SCOPED_TRACE(failed);
        // One pending 5000 ms timer means the current read has failed and the next is planned. In
        // the second round the count returns to 1 only after the retry itself was refused, so each
        // round covers one failure.
        ASSERT_TRUE(waitUntil([&] { return timers.activeCount(retry) == 1; }));
        EXPECT_TRUE(s->displays().empty());
        // Stops at 4999 ms, where the timer must still be pending; the single millisecond that
        // follows makes it fire.
        timers.advance(retry - std::chrono::milliseconds(1));
        EXPECT_EQ(timers.activeCount(retry), 1);
        timers.advance(std::chrono::milliseconds(1));
        EXPECT_EQ(timers.activeCount(retry), 0);
    }
    ASSERT_TRUE(waitUntil([&] { return s->displays().size() == 1; }));
}

// A long press asks first; only a confirmed delete removes the display and names it.
TEST_F(TvScreensTest, DeletingADisplayAsksFirstAndNamesItAfterwards) {
    display(QStringLiteral("d1"), QStringLiteral("Counter TV"));
    TvManagementScreen* s = management();
    ASSERT_TRUE(waitUntil([&] { return s->displays().size() == 1; }));
    // Cancel comes first because the display must still be there for the second round.
    for (const auto& [answer, kept] : {std::pair{"common.cancel", true}, {"common.delete", false}}) {
        SCOPED_TRACE(answer);
        auto deleting = test::track(s->confirmDeleteDisplay(s->displays()[0]));
        ASSERT_TRUE(waitUntil([&] { return topSheet(window.get()) != nullptr; }));
        ASSERT_NO_FATAL_FAILURE(tapTopSheetButton(answer));
        ASSERT_TRUE(waitUntil([&] { return deleting->done; }));
        EXPECT_EQ(rows("tv_displays").empty(), !kept);
    }
    // The name has to be kept from before the delete, as the row is gone by the time the toast is
    // shown.
    EXPECT_EQ(shownToast(), translate(QStringLiteral("tv.delete_success"), {{QStringLiteral("name"), "Counter TV"}}));
    ASSERT_TRUE(waitUntil([&] { return s->displays().empty(); }));
}

TEST_F(TvScreensTest, TheChoicesWaitForTheFirstLoadAndAChangeKeepsWhatIsSaved) {
    // Another device saved messages and hours; this screen has not read them yet.
    await(repo->saveShopStatus(true, defaultBusinessHours().withZone(QStringLiteral("UTC")),
                               QStringLiteral("Closed today"), QStringLiteral("112"), QStringLiteral("Back at 3"),
                               ShopStatusType::open));
    dev::Fault slow;
    slow.pathContains = QStringLiteral("/rest/v1/shop_status");
    // The delay holds the first read back long enough to look at the card before it knows the
    // saved status. It applies to every status request until clearFaults.
    slow.delayMs = 400;
    slow.times = -1;
    server->injectFault(slow);
    // Placed directly and not through management(), which would wait for the status and so miss
    // the state checked next.
    auto* s = place(new TvManagementScreen(screenDeps()));
    ShopStatusCard* card = s->statusCard();
    ASSERT_NE(choice(card, "tv.status_closed"), nullptr);
    ASSERT_NE(choice(card, "tv.status_on_service"), nullptr);
    // Until the status is read, the screen does not know the saved messages and hours that a
    // change must carry along, so both choices are locked.
    EXPECT_FALSE(choice(card, "tv.status_closed")->isEnabledChoice());
    EXPECT_FALSE(choice(card, "tv.status_on_service")->isEnabledChoice());
    ASSERT_TRUE(waitUntil([&] { return s->statusLoaded(); }));
    server->clearFaults();

    // Automatic mode: open and closed are locked, on a call still toggles.
    ASSERT_NE(choice(card, "tv.status_on_service"), nullptr);
    EXPECT_FALSE(choice(card, "tv.status_closed")->isEnabledChoice());
    EXPECT_TRUE(choice(card, "tv.status_on_service")->isEnabledChoice());
    // The saved "Back at 3" is not listed yet: it belongs to the on-service status, and the status
    // is still open.
    EXPECT_EQ(bannerTexts(card), QStringList{en("tv.auto_mode_active_banner")});
    choice(card, "tv.status_on_service")->tap();
    ASSERT_TRUE(waitUntil([&] { return s->shownStatus()->status == ShopStatusType::onService; }));
    EXPECT_EQ(bannerTexts(card), (QStringList{en("tv.auto_mode_active_banner"), en("tv.auto_service_override_hint"),
                                              QStringLiteral("Back at 3")}));
    // The tap changed the status alone. The messages, the phone number and the hours another
    // device saved are still in the row, and automatic mode stays on although the status was set
    // by hand.
    const Json row = rows("shop_status").at(0);
    EXPECT_EQ(row["closed_message"], "Closed today");
    EXPECT_EQ(row["emergency_phone"], "112");
    EXPECT_EQ(row["business_hours"]["timezone"], "UTC");
    EXPECT_EQ(row["auto_mode"], true);
}

TEST_F(TvScreensTest, TheShopDetailsSheetSavesTrimmedTextsAndKeepsTheStatus) {
    // The status is set to closed beforehand because the sheet's answer carries no status: a save
    // that fell back to a default would show up as something else.
    await(repo->changeShopStatus(ShopStatusType::closed));
    TvManagementScreen* s = management();
    ASSERT_TRUE(waitUntil([&] { return s->shownStatus() && s->shownStatus()->status == ShopStatusType::closed; }));
    auto details = test::track(s->openShopDetails());
    answerSheet({{"tv_closed_message", "  Back on Monday  "}, {"tv_emergency_phone", " 0612 "}}, true);
    ASSERT_TRUE(waitUntil([&] { return details->done; }));
    EXPECT_EQ(shownToast(), en("tv.details_saved"));
    const Json row = rows("shop_status").at(0);
    EXPECT_EQ(row["status"], "closed");
    EXPECT_EQ(row["closed_message"], "Back on Monday");
    // The number is kept as text, so the leading zero survives while the spaces around it are cut.
    EXPECT_EQ(row["emergency_phone"], "0612");
}

// The hours as the sheet edits them: a day switched on keeps its times, a picked time starts
// from the stored one and is written with two digits, and a zone the list does not offer is
// saved as it was, with the minutes the program never edits.
TEST_F(TvScreensTest, TheShopDetailsSheetEditsTheHoursAndKeepsAnUnlistedZone) {
    BusinessHours stored = defaultBusinessHours().withZone(QStringLiteral("Mars/Olympus"));
    // Monday starts closed but with stored times, one of them written as "7:5". That shows both
    // that switching a day on brings its old times back and that one-digit parts are read.
    stored.days = stored.daysWith(QStringLiteral("monday"), DayHours{false, QStringLiteral("7:5"), "16:00"});
    stored.onServiceMinutesBeforeClose = 15;
    await(repo->saveShopStatus(true, stored, {}, {}, {}, ShopStatusType::open));
    std::vector<QTime> asked;
    TvScreenDeps d = screenDeps();
    // Stands in for the time dialog and answers 08:30 at once, noting the time it was asked to
    // start from. It captures `asked` by reference, so it may run only while this test's body
    // does.
    d.pickTime = [&](QWidget*, QTime initial) -> QCoro::Task<std::optional<QTime>> {
        asked.push_back(initial);
        co_return QTime(8, 30);
    };
    auto* s = place(new TvManagementScreen(d));
    ASSERT_TRUE(waitUntil([&] { return s->shownStatus().has_value(); }));
    auto details = test::track(s->openShopDetails());
    ASSERT_TRUE(waitUntil([&] { return topSheet(window.get()) != nullptr; }));
    clock->advance(400);
    BottomSheet* sheet = topSheet(window.get());
    // The hours are rebuilt on each change; the old rows stay hidden until deleted.
    const auto inDay = [&](const char* day, const char* name) -> QWidget* {
        for (QWidget* row : sheet->findChildren<QWidget*>(QStringLiteral("tv_day_") + QLatin1String(day)))
            if (row->isVisibleTo(sheet))
                if (auto* w = row->findChild<QWidget*>(QString::fromLatin1(name))) return w;
        return nullptr;
    };
    const auto texts = [](QWidget* w) {
        QStringList out;
        // A null widget gives an empty list, so a wait that looks between two rebuilds simply
        // tries again and does not crash.
        if (!w) return out;
        for (AppText* t : w->findChildren<AppText*>()) out << t->text();
        return out;
    };
    // A closed day has no time fields at all.
    ASSERT_EQ(inDay("monday", "tv_open_time"), nullptr);
    for (const char* day : {"monday", "saturday"}) {
        // Each toggle rebuilds the hours, so the switch is looked up afresh for every day and not
        // kept from the round before.
        ASSERT_TRUE(waitUntil([&] { return inDay(day, "tv_day_switch") != nullptr; })) << day;
        qobject_cast<AppSwitch*>(inDay(day, "tv_day_switch"))->toggle();
    }
    ASSERT_TRUE(waitUntil([&] { return inDay("saturday", "tv_close_time") != nullptr; }));
    // A stored time is shown as it was written; it becomes two-digit only when a new one is
    // picked.
    EXPECT_EQ(texts(inDay("monday", "tv_open_time")), QStringList{"7:5"});
    // Saturday was never given hours here, so its times are those of defaultBusinessHours.
    EXPECT_EQ(texts(inDay("saturday", "tv_close_time")), QStringList{"18:00"});
    clock->advance(400);
    test::mouseClick(inDay("monday", "tv_open_time"));
    ASSERT_TRUE(waitUntil([&] { return texts(inDay("monday", "tv_open_time")) == QStringList{"08:30"}; }));
    // The dialog was opened once and started from 07:05, read from the stored "7:5".
    EXPECT_EQ(asked, std::vector<QTime>{QTime(7, 5)});

    sheet->close(true);
    ASSERT_TRUE(waitUntil([&] { return details->done; }));
    const Json hours = rows("shop_status").at(0)["business_hours"];
    EXPECT_EQ(hours["timezone"], "Mars/Olympus");
    EXPECT_EQ(hours["on_service_minutes_before_close"], 15);
    // Only the opening time was picked, so the closing time is still the stored 16:00. Sunday,
    // which was not touched, stays closed.
    EXPECT_EQ(hours["days"]["monday"], (Json{{"is_open", true}, {"open", "08:30"}, {"close", "16:00"}}));
    EXPECT_EQ(hours["days"]["saturday"], (Json{{"is_open", true}, {"open", "09:00"}, {"close", "18:00"}}));
    EXPECT_EQ(hours["days"]["sunday"]["is_open"], false);
}

TEST_F(TvScreensTest, ASwitchFollowsAnotherDevicesChangeAndThenSendsWhatItShows) {
    const QString shown = display(QStringLiteral("d1"));
    slide(QStringLiteral("s1"), shown, 0);
    TvDisplayScreen* page = displayPage(shown);
    ASSERT_NE(page->tileFor("s1"), nullptr);
    EXPECT_TRUE(page->tileFor("s1")->shownActive());

    // Device B switches the slide off.
    auto other = makeClient();
    await(other->signInWithPassword(QStringLiteral("owner@example.test"), QStringLiteral("secret-pass")));
    FeatureRepo::Deps bDeps = deps();
    // A copy of the fixture's dependencies with only the client replaced: the same backend seen
    // through a second sign-in. `other` owns that client and must outlive `b`.
    bDeps.client = other.get();
    const TvRepo b(bDeps);
    TvRepo::SlideChanges off;
    off.isActive = false;
    await(b.updateSlide(QStringLiteral("s1"), off));
    // Nothing is reloaded by hand; the change reaches the open page through its live list.
    ASSERT_TRUE(waitUntil([&] { return !page->tileFor("s1")->shownActive(); }));
    EXPECT_EQ(page->activeCount(), 0);

    // A's tap turns it on, and the backend gets on.
    page->tileFor("s1")->toggleActive();
    EXPECT_TRUE(page->tileFor("s1")->shownActive());
    // The tap must send the opposite of what is shown now. A row still going by the state it was
    // made with, on, would send off here and the wait would run out.
    ASSERT_TRUE(waitUntil([&] { return rows("tv_slides", "id", "s1").at(0)["is_active"] == true; }));
    // Waits for the save to end and for the live list to bring the count, so the refused tap below
    // starts from a settled row.
    ASSERT_TRUE(waitUntil([&] { return page->activeCount() == 1 && !page->tileFor("s1")->toggling(); }));
    EXPECT_TRUE(page->tileFor("s1")->shownActive());

    // Refused: the switch goes back to what the backend holds.
    dev::Fault refuse;
    refuse.method = QStringLiteral("PATCH");
    refuse.pathContains = QStringLiteral("tv_slides");
    refuse.status = 500;
    server->injectFault(refuse);
    page->tileFor("s1")->toggleActive();
    // The switch turns off before the backend answers; once the save is refused it returns to on,
    // the stored state.
    EXPECT_FALSE(page->tileFor("s1")->shownActive());
    ASSERT_TRUE(waitUntil([&] { return !page->tileFor("s1")->toggling(); }));
    EXPECT_TRUE(page->tileFor("s1")->shownActive());
    EXPECT_EQ(shownToast(), en("tv.slide_update_failed"));
}

TEST_F(TvScreensTest, AReorderShowsAtOnceAndDropsListsUntilItSettles) {
    TvDisplayScreen* page = pageWithSlidesABC();
    ASSERT_NE(page, nullptr);

    // The second argument is the place after the move: A is taken out of A, B, C and put in at
    // index 2, which gives B, C, A. The page shows this before the save is awaited.
    auto moving = test::track(page->onReorder(0, 2));
    EXPECT_EQ(order(page), (QStringList{"B", "C", "A"}));
    ASSERT_TRUE(waitUntil([&] { return moving->done; }));
    // The save renumbers the whole list, not just the slide that was moved: B 0, C 1, A 2.
    for (const auto& [id, place] : {std::pair{"B", 0}, {"C", 1}, {"A", 2}})
        EXPECT_EQ(rows("tv_slides", "id", id).at(0)["sort_order"], place) << id;

    // A list that comes before the 1.5 s are up is dropped; the first one after replaces the page.
    TvRepo::SlideChanges renamed;
    renamed.title = QStringLiteral("Renamed");
    await(repo->updateSlide(QStringLiteral("C"), renamed));
    // A condition that is never true just runs the event loop for 300 ms, time enough for the live
    // list with the new title to arrive and be dropped.
    test::waitUntil([] { return false; }, 300);
    EXPECT_EQ(page->slides()[1].title, QStringLiteral("C"));
    // The save is done, yet the page still counts as reordering: the 1.5 s run on the manual
    // timers, which have not moved.
    EXPECT_TRUE(page->reordering());
    timers.advance(std::chrono::milliseconds(1500));
    EXPECT_FALSE(page->reordering());
    await(repo->updateSlide(QStringLiteral("B"), renamed));
    ASSERT_TRUE(waitUntil([&] { return page->slides()[0].title == QStringLiteral("Renamed"); }));
    // Index 1 is C, whose own list was dropped earlier. Its title comes now because a list carries
    // all slides, so the update of B brings it along.
    EXPECT_EQ(page->slides()[1].title, QStringLiteral("Renamed"));
    EXPECT_EQ(order(page), (QStringList{"B", "C", "A"}));

    // A refused order comes back as it was.
    refuseReorders();
    // From B, C, A the last slide goes to the front, giving A, B, C at once; the refusal then
    // restores B, C, A.
    moving = test::track(page->onReorder(2, 0));
    EXPECT_EQ(order(page), (QStringList{"A", "B", "C"}));
    ASSERT_TRUE(waitUntil([&] { return moving->done; }));
    EXPECT_EQ(order(page), (QStringList{"B", "C", "A"}));
    EXPECT_EQ(shownToast(), en("tv.reorder_error"));
}

// A refresh that ends while a dragged order is still being saved keeps the dragged order.
TEST_F(TvScreensTest, ARefreshDuringAReorderKeepsTheDraggedOrder) {
    TvDisplayScreen* page = pageWithSlidesABC();
    ASSERT_NE(page, nullptr);
    dev::Fault slow;
    slow.pathContains = QStringLiteral("reorder_tv_slides");
    // Holds the save back for 500 ms so that the reload can begin and end inside it.
    slow.delayMs = 500;
    server->injectFault(slow);
    auto moving = test::track(page->onReorder(0, 2));
    await(page->reload());
    // Proves the overlap. If the save had already finished, the order check after it would say
    // nothing about a refresh during a reorder.
    EXPECT_FALSE(moving->done);
    EXPECT_EQ(order(page), (QStringList{"B", "C", "A"}));
    ASSERT_TRUE(waitUntil([&] { return moving->done; }));
    EXPECT_EQ(order(page), (QStringList{"B", "C", "A"}));
}

// The lists sent while the order settled were dropped, so the last one the page took is the
// old order: a refresh or a language change afterwards still shows the dragged order.
TEST_F(TvScreensTest, AReadOfTheDisplayAfterAReorderSettledKeepsTheDraggedOrder) {
    TvDisplayScreen* page = pageWithSlidesABC();
    ASSERT_NE(page, nullptr);
    auto moving = test::track(page->onReorder(0, 2));
    ASSERT_TRUE(waitUntil([&] { return moving->done; }));
    // Lets the lists sent after the save arrive while the page still drops them; only then are the
    // 1.5 s ended. The other way round the page would take one of them and the case would not
    // arise.
    test::waitUntil([] { return false; }, 300);
    timers.advance(std::chrono::milliseconds(1500));
    ASSERT_FALSE(page->reordering());

    await(page->reload());
    EXPECT_EQ(order(page), (QStringList{"B", "C", "A"}));
    await(page->changeLanguage(QStringLiteral("de")));
    EXPECT_EQ(page->display()->language, QStringLiteral("de"));
    EXPECT_EQ(order(page), (QStringList{"B", "C", "A"}));

    // A refused order puts the page back where it was, and a later read keeps that too.
    refuseReorders();
    // Shows C, B, A until the save is refused and then goes back to B, C, A, the order of the
    // earlier successful move.
    moving = test::track(page->onReorder(0, 1));
    ASSERT_TRUE(waitUntil([&] { return moving->done; }));
    timers.advance(std::chrono::milliseconds(1500));
    await(page->reload());
    EXPECT_EQ(order(page), (QStringList{"B", "C", "A"}));
}

// The page reads its display again after a saved theme or a language change (the slides
// come live); a theme editor left without saving reads nothing, and a failed read keeps
// what the page shows.
TEST_F(TvScreensTest, TheDisplayIsReadAgainAfterASavedThemeOrALanguageChange) {
    const QString shown = display(QStringLiteral("d1"));
    bool saves = false;
    Json written = {{"background_color", "#112233"}};
    // Writes the theme in both cases and answers with `saves`, so the page's decision to read
    // again can rest only on the answer. `saves` and `written` are captured by reference and
    // changed between the two calls.
    auto editor = [&](const QString& displayId, Json) -> QCoro::Task<bool> {
        QCoro::Task<void> writing = repo->updateTheme(displayId, written);
        co_await std::move(writing);
        co_return saves;
    };
    TvDisplayScreen* page = displayPage(shown, nullptr, editor);
    ASSERT_TRUE(page->display().has_value());
    const Json before = page->display()->theme;
    // If the starting theme already equalled the one written, neither comparison below would show
    // whether the page had read again.
    ASSERT_NE(before, written);

    // Left without saving (another device wrote meanwhile): the page keeps what it read.
    page->openThemeEditor();
    ASSERT_TRUE(waitUntil([&] { return rows("tv_displays", "id", shown).at(0)["theme"] == written; }));
    // Gives an unwanted read 200 ms to arrive before the theme is compared.
    test::waitUntil([] { return false; }, 200);
    EXPECT_EQ(page->display()->theme, before);

    saves = true;
    written = {{"background_color", "#445566"}};
    page->openThemeEditor();
    ASSERT_TRUE(waitUntil([&] { return page->display()->theme == written; }));

    await(page->changeLanguage(QStringLiteral("de")));
    EXPECT_EQ(rows("tv_displays", "id", shown).at(0)["language"], "de");
    EXPECT_EQ(page->display()->language, QStringLiteral("de"));

    dev::Fault refuse;
    // Only reads are refused, so the language update just below, a write, still gets through. The
    // backend then holds "fr" while the page, whose read fails, keeps "de".
    refuse.method = QStringLiteral("GET");
    refuse.pathContains = QStringLiteral("tv_displays");
    refuse.status = 500;
    server->injectFault(refuse);
    await(repo->updateDisplayLanguage(shown, QStringLiteral("fr")));
    await(page->reload());
    EXPECT_EQ(shownToast(), en("tv.data_load_error"));
    EXPECT_EQ(page->display()->language, QStringLiteral("de"));
}

// The language choice sends only a language the display does not have yet: one refused
// write is waiting, and picking the current language must not use it up.
TEST_F(TvScreensTest, TheLanguageChoiceSendsOnlyAnotherLanguage) {
    const QString shown = display(QStringLiteral("d1"));
    TvDisplayScreen* page = displayPage(shown);
    ASSERT_TRUE(waitUntil([&] { return page->display().has_value(); }));
    ASSERT_EQ(page->display()->language, QStringLiteral("en"));
    // The dropdown is looked up for each choice, as the page may have built a new one since, and
    // its callback is called directly without opening the list.
    const auto choose = [&](const char* code) {
        auto* dropdown = page->findChild<AppDropdown*>(QStringLiteral("tv_language"));
        ASSERT_NE(dropdown, nullptr);
        ASSERT_TRUE(bool(dropdown->options().onSelected));
        dropdown->options().onSelected(QVariant(QString::fromLatin1(code)));
    };
    dev::Fault refuse;
    refuse.method = QStringLiteral("PATCH");
    refuse.pathContains = QStringLiteral("tv_displays");
    refuse.status = 500;
    server->injectFault(refuse);

    choose("en");
    test::waitUntil([] { return false; }, 200);
    // No toast at all means that nothing was sent: a write would have met the waiting fault and
    // shown the failure message.
    EXPECT_EQ(shownToast(), std::nullopt);

    // This write uses up the fault, and the display keeps "en". The same choice made again below
    // therefore counts as another language and is sent.
    choose("de");
    ASSERT_TRUE(waitUntil([] { return shownToast() == en("tv.language_change_failed"); }));
    EXPECT_EQ(page->display()->language, QStringLiteral("en"));

    choose("de");
    ASSERT_TRUE(waitUntil([&] { return page->display()->language == QStringLiteral("de"); }));
    EXPECT_EQ(rows("tv_displays", "id", shown).at(0)["language"], "de");
    EXPECT_EQ(shownToast(), en("tv.language_changed"));
}

// A row shows its title or "no title", a price only when it has one, and the seconds; the
// heading counts the slides stored as active.
TEST_F(TvScreensTest, SlideRowsAndTheActiveCountShowTheStoredSlides) {
    const QString shown = display(QStringLiteral("d1"));
    // Stored without a price or a duration: its row must show just the seconds, at the default of
    // 8.
    putRow("tv_slides", Json{{"id", "bare"}, {"display_id", "d1"}, {"title", ""}, {"is_active", false}});
    putRow("tv_slides",
           Json{{"id", "priced"}, {"display_id", "d1"}, {"title", "Keys"}, {"price", 12}, {"duration_seconds", 10}});
    TvDisplayScreenDeps d;
    static_cast<TvScreenDeps&>(d) = screenDeps();
    // Fixed money settings with a comma for decimals and two places, so a price of 12 is expected
    // as "12,00" with the euro sign.
    d.invoiceSettings = [] {
        InvoiceSettings money;
        money.currencySymbol = QStringLiteral("€");
        money.currencyPosition = QStringLiteral("after");
        money.decimalSeparator = QStringLiteral(",");
        money.thousandsSeparator = QStringLiteral(".");
        money.decimalPlaces = 2;
        return money;
    };
    auto* page = place(new TvDisplayScreen(shown, d));
    ASSERT_TRUE(waitUntil([&] { return page->tileFor("bare") && page->tileFor("priced"); }));
    const auto texts = [&](const char* id) {
        QStringList out;
        for (const AppText* t : page->tileFor(QString::fromLatin1(id))->findChildren<AppText*>()) out << t->text();
        return out;
    };
    // The line under the title: price (when there is one), then the seconds.
    const auto metaOf = [&](const char* id) {
        // Picks the meta line by its ending, digits followed by "s", so neither a title nor the
        // "no title" text is taken for it. An empty result means no such line was found.
        static const QRegularExpression seconds(QStringLiteral("\\d+s$"));
        for (const QString& t : texts(id))
            if (seconds.match(t).hasMatch()) return t;
        return QString();
    };
    EXPECT_TRUE(texts("bare").contains(en("tv.no_title")));
    EXPECT_EQ(metaOf("bare"), QStringLiteral("8s"));
    EXPECT_TRUE(texts("priced").contains(QStringLiteral("Keys")));
    EXPECT_TRUE(metaOf("priced").contains(QStringLiteral("12,00"))) << metaOf("priced").toStdString();
    EXPECT_TRUE(metaOf("priced").contains(QStringLiteral("€"))) << metaOf("priced").toStdString();
    // The blank before the seconds keeps them apart from the price in front.
    EXPECT_TRUE(metaOf("priced").endsWith(QStringLiteral(" 10s"))) << metaOf("priced").toStdString();
    auto* count = page->findChild<AppText*>(QStringLiteral("tv_active_count"));
    ASSERT_NE(count, nullptr);
    // "priced" was stored without an is_active value and counts as active; "bare" is stored as
    // inactive, which leaves 1.
    EXPECT_EQ(count->text(), QStringLiteral("1 ") + en("tv.active_count"));
}

TEST_F(TvScreensTest, AnUnknownDisplayLeavesForTheManagementScreen) {
    TvDisplayScreen* page = displayPage(QStringLiteral("nobody-knows"));
    ASSERT_TRUE(waitUntil([&] { return !went.isEmpty(); }));
    EXPECT_EQ(went, QStringList{"/tv-management"});
    EXPECT_EQ(shownToast(), en("tv.display_not_found"));
    EXPECT_FALSE(page->display().has_value());
}

// A display deleted on another device while its page is open: the next refresh leaves too.
TEST_F(TvScreensTest, ARefreshOfADeletedDisplayLeavesForTheManagementScreen) {
    const QString shown = display(QStringLiteral("d1"));
    TvDisplayScreen* page = displayPage(shown);
    ASSERT_TRUE(waitUntil([&] { return page->display().has_value(); }));
    EXPECT_TRUE(went.isEmpty());
    // Deleted straight through the repo, not through the page, as another device would do it.
    await(repo->deleteDisplay(shown));
    await(page->reload());
    // No wait is needed: the page has asked to leave by the time its reload ends.
    EXPECT_EQ(went, QStringList{"/tv-management"});
    EXPECT_EQ(shownToast(), en("tv.display_not_found"));
}

// A row opens the editor with the slide as the live list last brought it, not as it was
// when the row was made.
TEST_F(TvScreensTest, ARowOpensTheEditorWithItsLatestSlide) {
    const QString shown = display(QStringLiteral("d1"));
    slide(QStringLiteral("s1"), shown, 0);
    std::vector<TvSlide> opened;
    TvDisplayScreenDeps d;
    static_cast<TvScreenDeps&>(d) = screenDeps();
    // The slide is optional in this callback; only calls that carry one are recorded.
    d.openSlideEditor = [&](const QString&, const std::optional<TvSlide>& s, TvSlideType, Json) {
        if (s) opened.push_back(*s);
    };
    auto* page = place(new TvDisplayScreen(shown, d));
    ASSERT_TRUE(waitUntil([&] { return page->tileFor("s1") != nullptr; }));
    TvRepo::SlideChanges renamed;
    renamed.title = QStringLiteral("Winter keys");
    await(repo->updateSlide(QStringLiteral("s1"), renamed));
    ASSERT_TRUE(waitUntil([&] { return page->tileFor("s1")->slide().title == QStringLiteral("Winter keys"); }));
    test::mouseClick(page->tileFor("s1"));
    // Checked right after the click without a wait, so the row has to call the editor directly
    // from the tap.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].title, QStringLiteral("Winter keys"));
}

// A saved template adds its slide at once; deleting one asks first, and a confirmed delete
// takes its row (and with the last one the heading) out of the sheet, which stays open.
TEST_F(TvScreensTest, TheTemplateSheetAddsFromASavedTemplateAndDropsADeletedOne) {
    const QString shown = display(QStringLiteral("d1"));
    putRow("tv_slide_templates", Json{{"id", "t1"},
                                      {"name", "Winter sale"},
                                      {"slide_type", "campaign"},
                                      {"title", "All keys -20%"},
                                      {"subtitle", "Until Friday"},
                                      {"price", 19.5},
                                      {"duration_seconds", 12},
                                      {"payload", Json{{"accent", "rose"}}}});
    TvDisplayScreen* page = displayPage(shown);
    // The sheet's task is detached and not awaited, because the test has to work on the sheet
    // while it is open. Waiting for the template's row as well as the sheet covers the time the
    // templates take to load.
    const auto openSheet = [&]() -> BottomSheet* {
        detach(page->showTemplateSheet(), page, QStringLiteral("test"));
        EXPECT_TRUE(waitUntil([&] {
            BottomSheet* top = topSheet(window.get());
            return top && top->findChild<QWidget*>(QStringLiteral("tv_template_t1"));
        }));
        clock->advance(400);
        return topSheet(window.get());
    };

    BottomSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    test::mouseClick(sheet->findChild<QWidget*>(QStringLiteral("tv_template_t1")));
    ASSERT_TRUE(waitUntil([&] { return page->slides().size() == 1; }));
    // A copy, as the page's list may be replaced by a later live one. Type, texts, price, duration
    // and payload come from the template; the sort order is 0 because the display had no slides.
    const TvSlide added = page->slides()[0];
    EXPECT_EQ(added.type, TvSlideType::campaign);
    EXPECT_EQ(added.title, QStringLiteral("All keys -20%"));
    EXPECT_EQ(added.subtitle, QStringLiteral("Until Friday"));
    EXPECT_EQ(added.price, 19.5);
    EXPECT_EQ(added.durationSeconds, 12);
    EXPECT_EQ(added.payload, (Json{{"accent", "rose"}}));
    EXPECT_EQ(added.sortOrder, 0);
    EXPECT_EQ(shownToast(), en("tv.template_added"));
    clock->advance(400);
    // Adding closes the sheet, unlike deleting, which leaves it open in the second half of the
    // test.
    ASSERT_TRUE(waitUntil([&] { return topSheet(window.get()) == nullptr; }));

    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    // A rebuilt list leaves its old rows hidden until they are deleted.
    const auto visibleChild = [&](const char* name) {
        for (QWidget* w : sheet->findChildren<QWidget*>(QString::fromLatin1(name)))
            if (w->isVisible()) return true;
        return false;
    };
    ASSERT_TRUE(visibleChild("tv_my_templates"));
    for (const auto& [answer, kept] : {std::pair{"common.cancel", true}, {"common.delete", false}}) {
        SCOPED_TRACE(answer);
        test::mouseClick(sheet->findChild<QWidget*>(QStringLiteral("tv_template_delete")));
        // The question is a second sheet above the template sheet, so the wait is for the top one
        // to change. After the answer the top must be the same template sheet again, not a newly
        // opened one.
        ASSERT_TRUE(waitUntil([&] { return topSheet(window.get()) && topSheet(window.get()) != sheet; }));
        ASSERT_NO_FATAL_FAILURE(tapTopSheetButton(answer));
        ASSERT_TRUE(waitUntil([&] { return topSheet(window.get()) == sheet; }));
        ASSERT_TRUE(waitUntil([&] { return visibleChild("tv_my_templates") == kept; }));
        EXPECT_EQ(visibleChild("tv_template_t1"), kept);
        EXPECT_EQ(rows("tv_slide_templates").empty(), !kept);
    }
    EXPECT_EQ(shownToast(), en("tv.template_deleted"));
}

TEST(TvSlideTileSwitch, TheShownStateWaitsForNoSaveAndGoesBackOnlyWhenTheSaveFails) {
    // The three ways a save can end for the tile: it answers true, answers false, or fails with an
    // exception. The last two must look the same to the user.
    enum class Save { taken, refused, throws };
    const struct {
        Save save;
        // The slide starts active and is tapped once, so false means the tap stood and true means
        // it was taken back.
        bool shownAfter;
    } cases[] = {{Save::taken, false}, {Save::refused, true}, {Save::throws, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.save));
        TvSlide slide;
        slide.id = QStringLiteral("s1");
        slide.title = QStringLiteral("Keys");
        slide.isActive = true;
        ManualTimerSource timers;
        TvSlideTile::Actions actions;
        int saves = 0;
        // A coroutine lambda reads its captures from the closure when it resumes, so the closure
        // must still exist after the pause. `save` is copied in, while `saves` and `timers` are
        // locals of the same round.
        actions.toggle = [&saves, &timers, save = c.save](const TvSlide&) -> QCoro::Task<bool> {
            ++saves;
            QCoro::Task<void> later = pauseOn(timers, std::chrono::milliseconds(10));
            co_await std::move(later);
            if (save == Save::throws) throw std::runtime_error("offline");
            co_return save == Save::taken;
        };
        TvSlideTile tile(slide, QString(), actions);
        tile.toggleActive();
        // The manual timer has not moved, so the save cannot have answered yet; the shown state
        // changes on the tap alone.
        EXPECT_FALSE(tile.shownActive()) << "flipped before the save answers";
        EXPECT_TRUE(tile.toggling());
        timers.advance(std::chrono::milliseconds(10));
        ASSERT_TRUE(waitUntil([&] { return !tile.toggling(); }));
        EXPECT_EQ(tile.shownActive(), c.shownAfter);
        // The switch is free again for the next tap.
        tile.toggleActive();
        // The second tap flips whatever the first one left: off becomes on after a taken save, on
        // becomes off after a failed one.
        EXPECT_EQ(tile.shownActive(), !c.shownAfter);
        timers.advance(std::chrono::milliseconds(10));
        ASSERT_TRUE(waitUntil([&] { return !tile.toggling(); }));
        // One save for each tap: a failed save is not tried again by itself.
        EXPECT_EQ(saves, 2);
    }
}

TEST(TvTimeZones, LabelsSearchAndTheDevicesZone) {
    // A winter date, so St John's is at its standard offset: 11:35 less 3:30 is 08:05. Kolkata
    // adds 5:30 and gives 17:05. A zone that is not known gets its bare name as the label, without
    // offset or time.
    const Instant january = Instant::utc(2024, 1, 15, 11, 35);
    struct Case {
        const char* zone;
        const char* label;
    };
    for (const Case& c :
         {Case{"UTC", "UTC  (UTC+00:00, 11:35)"}, Case{"America/St_Johns", "St Johns  (UTC-03:30, 08:05)"},
          Case{"Asia/Kolkata", "Kolkata  (UTC+05:30, 17:05)"}, Case{"Nowhere/Atlantis", "Nowhere/Atlantis"}})
        EXPECT_EQ(timeZoneLabel(QString::fromLatin1(c.zone), january), QString::fromLatin1(c.label)) << c.zone;
    EXPECT_EQ(tvTimeZones().size(), 85);
    EXPECT_EQ(filterTvTimeZones(QStringLiteral("europe/")).size(), 26);
    // The search trims the text and ignores case, so "  LON " finds London; an empty search gives
    // the full list of 85.
    EXPECT_EQ(filterTvTimeZones(QStringLiteral("  LON ")), QStringList{"Europe/London"});
    EXPECT_EQ(filterTvTimeZones(QString()).size(), 85);

    const auto device = [](const char* name) {
        return [name]() -> QCoro::Task<QByteArray> { co_return QByteArray(name); };
    };
    // A zone that is not known is ignored and the default stays. A known one becomes the default,
    // and new default business hours take it over.
    await(syncDeviceTimeZone(device("Mars/Olympus")));
    EXPECT_EQ(defaultTimeZone(), QStringLiteral("Europe/Istanbul"));
    await(syncDeviceTimeZone(device("Europe/Lisbon")));
    EXPECT_EQ(defaultTimeZone(), QStringLiteral("Europe/Lisbon"));
    EXPECT_EQ(defaultBusinessHours().timezone, QStringLiteral("Europe/Lisbon"));
    setDefaultTimeZone(QStringLiteral("Europe/Istanbul"));
}

// The zone picker opens at 85 % of the window and is dragged between 50 % and 95 %; its
// search narrows the list at once and a tapped row answers with its zone.
TEST_F(TvScreensTest, TheZonePickerIsDraggedBetweenItsSharesAndAnswersWithTheTappedZone) {
    auto chosen = test::track(showTimeZonePicker(QPointer<QWidget>(window.get()), QStringLiteral("Europe/Lisbon")));
    ASSERT_TRUE(waitUntil([&] { return topSheet(window.get()) != nullptr; }));
    BottomSheet* sheet = topSheet(window.get());
    auto* body = sheet->findChild<DraggableSheetBody*>();
    ASSERT_TRUE(body);
    EXPECT_DOUBLE_EQ(body->fraction(), 0.85);
    const double h = sheet->height();
    // Dragging down by a positive amount makes the sheet smaller: 0.85 less 0.3 of the height is
    // 0.55, compared with a small tolerance because of rounding.
    body->dragBy(0.3 * h);
    EXPECT_NEAR(body->fraction(), 0.55, 1e-9);
    // A full height upwards would give 1.55; the sheet stops at its upper share, 0.95.
    body->dragBy(-h);
    EXPECT_DOUBLE_EQ(body->fraction(), 0.95);

    // Hides the fixture's rows() inside this test. A row's zone is its object name after the 8
    // characters of "tv_zone_"; the search field shares that prefix and is left out by name, and
    // rows the search has hidden do not count.
    const auto rows = [&] {
        QStringList zones;
        for (QWidget* row : body->findChildren<QWidget*>())
            if (row->objectName().startsWith(u"tv_zone_") && row->objectName() != u"tv_zone_search" &&
                row->isVisibleTo(body))
                zones << row->objectName().mid(8);
        return zones;
    };
    EXPECT_TRUE(waitUntil([&] { return rows().size() == 85; }));
    sheet->findChild<FormTextField*>(QStringLiteral("tv_zone_search"))->setText(QStringLiteral(" LISB"));
    EXPECT_TRUE(waitUntil([&] { return rows() == QStringList{"Europe/Lisbon"}; })) << rows().join(',').toStdString();
    auto* lisbon = body->findChild<QWidget*>(QStringLiteral("tv_zone_Europe/Lisbon"));
    ASSERT_TRUE(lisbon);
    test::mouseClick(lisbon);
    ASSERT_TRUE(waitUntil([&] { return chosen->done; }));
    EXPECT_EQ(chosen->value, std::optional<QString>(QStringLiteral("Europe/Lisbon")));
}

TEST(TvDisplayPieces, PresetsCarryTheirDurationAndPayload) {
    const std::vector<TvSlidePreset> presets = tvSlidePresets(QStringLiteral("https://shop.example"));
    std::vector<qint64> durations;
    for (const TvSlidePreset& p : presets) durations.push_back(presetPrefill(p)["duration"].get<qint64>());
    // The order of the presets matters here: the checks after this one pick them by index.
    EXPECT_EQ(durations, (std::vector<qint64>{8, 10, 8, 6, 10, 8}));
    // The address given to tvSlidePresets ends up in the QR data of the fifth preset, while the
    // sixth has an empty vehicle make.
    EXPECT_EQ(presetPrefill(presets[4])["qr_data"], "https://shop.example");
    EXPECT_EQ(presetPrefill(presets[5])["vehicle_make"], "");
    EXPECT_EQ(normalizedPairingCode(QStringLiteral(" ab 1 2cd ")), QStringLiteral("AB12CD"));
    EXPECT_EQ(dayTimeText(parseDayTime(QStringLiteral("7:5"))), QStringLiteral("07:05"));
    // A text that is not a time falls back to 09:00, while "7:5" is read as 07:05 and written with
    // two digits.
    EXPECT_EQ(dayTimeText(parseDayTime(QStringLiteral("x"))), QStringLiteral("09:00"));
}

}  // namespace
}  // namespace qw
