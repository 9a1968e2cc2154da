// The clients screen offscreen over the real tables: the search timer and the kept list
// state, the route actions and when the tour starts, the tour's ends, what a row shows, the
// empty views and the long-press delete with its refusals.
#include "core/log.h"
#include "core/timer.h"
#include "core/translations.h"
#include "features/clients/clients_screen.h"
#include "features/lists/record_list_view.h"
#include "features/sync/stuck_banner.h"
#include "sync/sync_fixture.h"
#include "ui/app_button.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_scaffold.h"
#include "ui/display/app_text.h"
#include "ui/display/brand_gradient.h"
#include "ui/display/display_kit.h"
#include "ui/display/surface_card.h"
#include "ui/display/tile_pieces.h"
#include "ui/lists/list_sort_menu.h"
#include "ui/lists/list_status_views.h"
#include "ui/lists/search_input.h"
#include "ui/lists/speed_dial_fab.h"
#include "ui/marquee_text.h"
#include "ui/overlay_host.h"
#include "ui/tappable_surface.h"
#include "ui/toast.h"
#include "ui/toast_card.h"
#include "ui/ui_test_support.h"

#include <QCoroSignal>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace qw {
namespace {

using namespace synctest;

// Runs the clients screen over the fixture's database, with navigation, tour and form hooks
// replaced by lambdas that append to string lists. A test usually builds its screen through
// open(), which takes the hooks from deps(), and then moves time by hand: timers for the search
// delay, clock and settle() for animations and pending events. The list state belongs to the
// fixture and not to the screen, so it outlives a deleted screen. The contents of a row are
// checked apart from all this, in a table of clients without a window.
QString enText(const char* key) { return translate(QString::fromLatin1(key)); }

// Gives no value when no toast is up, so a case can expect "no toast" and an exact message with
// the same comparison.
std::optional<QString> clientsToast() {
    if (ToastCard* t = currentToastEntry()) return t->message();
    return std::nullopt;
}

// ---- rows ----

TEST(ClientListRow, WhatARowShows) {
    struct Case {
        const char* name;
        QString clientName;
        QString phone;
        QList<ExtraPhone> extra;
        QString email;
        QString shownName;
        QString phoneText;
        // No value means that the row has no such text at all, which is not the same as an empty
        // text.
        std::optional<QString> more;
        bool emailLine;
    };
    const QString unknown = enText("common.unknown");
    // In the three-phone case " +44 1 " repeats the main number once its spaces are ignored, so
    // two of the three extras count and the row says "+2". With only an extra phone, that one is
    // shown and nothing is left to count.
    const Case cases[] = {
        {"no name, no phone, no e-mail", "", "", {}, "", unknown, "-", std::nullopt, false},
        {"one phone", "Ann Lee", "+44 1", {}, "ann@example.com", "Ann Lee", "+44 1", std::nullopt, true},
        {"three phones, one repeated",
         "Bob",
         "+44 1",
         {{"+44 2", {}}, {"+44 3", {}}, {" +44 1 ", {}}},
         "",
         "Bob",
         "+44 1",
         QStringLiteral("+2"),
         false},
        {"only extra phones", "Cem", "", {{"+90 5", {}}}, "", "Cem", "+90 5", std::nullopt, false},
    };
    InvoiceSettings settings;
    for (const Case& c : cases) {
        Client client;
        client.id = QStringLiteral("c");
        client.name = c.clientName;
        client.phone = c.phone;
        client.extraPhones = c.extra;
        client.email = c.email;
        client.totalJobs = 4;
        client.totalRevenue = 120.5;
        ClientListRow row(client, settings, {}, {});
        EXPECT_EQ(row.shownName(), c.shownName) << c.name;
        // Initials and colour follow the shown name, not the stored one: a client without a name
        // gets those of the "unknown" text.
        EXPECT_EQ(row.initials(), initialsOf(c.shownName)) << c.name;
        EXPECT_EQ(row.avatarColor(), avatarColorFor(c.shownName)) << c.name;
        EXPECT_EQ(row.phoneText()->text(), c.phoneText) << c.name;
        // morePhonesText() is null when there is nothing more to show; turning the pointer into an
        // optional keeps the comparison from reading through it.
        EXPECT_EQ(row.morePhonesText() ? std::optional(row.morePhonesText()->text()) : std::nullopt, c.more) << c.name;
        EXPECT_EQ(row.emailLine() != nullptr, c.emailLine) << c.name;
        EXPECT_EQ(row.jobsText()->text(), "4") << c.name;
        EXPECT_EQ(row.revenueText()->text(), settings.formatMoney(120.5)) << c.name;
    }
}

// ---- the screen ----

class ClientsScreenTest : public SyncFixture {
protected:
    // The window needs its layout before open() can add a screen, and the overlay host is
    // installed before any screen exists.
    void SetUp() override {
        SyncFixture::SetUp();
        ThemeService::resetInstance();
        clock = std::make_unique<test::AnimClock>();
        state = std::make_unique<ClientsListState>();
        window = std::make_unique<QWidget>();
        window->resize(1200, 900);
        new QVBoxLayout(window.get());
        OverlayHost::setRoot(OverlayHost::install(window.get()));
        window->show();
    }
    // The order matters: the toast is dismissed first so that it cannot reach the next test, the
    // window goes next, and its deferred deletions are flushed while the animation clock still
    // exists. The database fixture comes down last.
    void TearDown() override {
        if (ToastCard* t = currentToastEntry()) t->dismiss();
        window.reset();
        test::AnimClock::flushDeletes();
        clock.reset();
        SyncFixture::TearDown();
    }
    // Returns a new repo by value on each call, over the fixture's one client, database and sync
    // engine.
    ClientRepo repo() {
        FeatureRepo::Deps d;
        d.client = client.get();
        d.database = db.get();
        ClientRepo r(d);
        r.setSyncEngine(&engine());
        return r;
    }
    // The state pointer is read when this is called, so a test that replaces state has to do so
    // before it opens the next screen.
    ClientsScreen::Deps deps() {
        ClientsScreen::Deps d;
        d.body.repo = repo();
        d.body.state = state.get();
        d.body.openDetail = [this](QWidget*, const QString& id) { opened << id; };
        // Left unset, the screen has no hook to ask through and puts the question in its own
        // sheet.
        if (hookDelete)
            d.body.confirmDelete = [this](QWidget*, QString name) -> QCoro::Task<bool> {
                asked << name;
                co_return confirmAnswer;
            };
        d.body.stuck = &stuck;
        d.go = [this](const QString& location) { went << location; };
        d.openAddClientForm = [this]() -> QCoro::Task<void> {
            events << "form opened";
            QObject* page = openPage.get();
            // Suspends here until closePage() renames the page, so a test decides how long the
            // form stays open. The screen sees the task finish only after that.
            co_await qCoro(page, &QObject::objectNameChanged);
            events << "form closed";
        };
        d.openFormLinks = [this]() -> QCoro::Task<void> {
            events << "links opened";
            QObject* page = openPage.get();
            co_await qCoro(page, &QObject::objectNameChanged);
            events << "links closed";
        };
        d.isTourActive = [this](const QString&) { return tourActive; };
        // Records the number of steps and drops both end callbacks, so a tour started through
        // these deps never finishes or skips by itself.
        d.runTour = [this](QWidget*, QList<TourStep> steps, std::function<void()>, std::function<void()>) {
            events << QStringLiteral("tour with %1 steps").arg(steps.size());
        };
        // With this source the 300 ms search delay passes only when a test advances it, never by
        // waiting.
        d.timers = &timers;
        return d;
    }
    // The layout gives the screen the window as its parent. A test may delete the screen itself,
    // and one left open goes with the window in TearDown().
    ClientsScreen* open(std::optional<QString> action = {}, std::optional<QString> q = {}) {
        auto* screen = new ClientsScreen(action, q, deps());
        window->layout()->addWidget(screen);
        screen->show();
        settle();
        return screen;
    }
    // Events and animation frames can each set off more of the other, so four rounds alternate
    // them, 64 ms of animation time in total. The search timer is not moved; that takes
    // timers.advance().
    void settle() {
        for (int i = 0; i < 4; ++i) {
            pumpEvents(2);
            clock->advance(16);
        }
    }
    // Waits until the list shows the rows of its current query.
    void waitLoaded(ClientsScreen* s) {
        // The controller can still be null right after the screen opens, so it is checked before
        // its loading flag.
        EXPECT_TRUE(waitUntil([&] {
            const auto* c = s->listBody()->controller();
            return c && !c->state().loading;
        }));
        settle();
    }
    // The index is padded to two digits in the id and serves as the seconds of updated_at, so both
    // sort as text in number order; n must stay at 60 or below to give valid times. The name is
    // not padded: index 7 is "Client 7".
    void addClients(int n) {
        for (int i = 0; i < n; ++i)
            exec("INSERT INTO clients (id, user_id, name, updated_at) VALUES (?, ?, ?, ?)",
                 {QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0')), userId, QStringLiteral("Client %1").arg(i),
                  QStringLiteral("2025-01-01T00:00:%1.000Z").arg(i, 2, 10, QLatin1Char('0'))});
    }
    // Replaces the whole text in one step, as if the field now read exactly this.
    void type(ClientsScreen* s, const QString& text) { s->searchField()->input()->setText(text); }

    std::unique_ptr<test::AnimClock> clock;
    std::unique_ptr<ClientsListState> state;
    std::unique_ptr<QWidget> window;
    StuckRecordsProvider stuck;
    ManualTimerSource timers;
    // The page a route action opened; renaming it closes the page.
    std::unique_ptr<QObject> openPage = std::make_unique<QObject>();
    int closings = 0;
    // Qt emits objectNameChanged only when the name really changes, so the counter supplies a new
    // name for every closing.
    void closePage() { openPage->setObjectName(QString::number(++closings)); }
    QStringList opened;
    QStringList asked;
    QStringList went;
    QStringList events;
    // Read when the question is asked, so it can change between two deletes on the same screen.
    bool confirmAnswer = true;
    // Read in deps(), so it has to be set before the screen is opened.
    bool hookDelete = true;
    // Read each time the screen asks, not when deps() is built.
    bool tourActive = true;
};

TEST_F(ClientsScreenTest, TypingSearchesOnce300msAfterTheLastKeyAndClearingAtOnce) {
    ClientsScreen* s = open();
    int changes = 0;
    QObject::connect(state.get(), &ListStateBase::changed, [&] { ++changes; });
    type(s, "ab");
    timers.advance(std::chrono::milliseconds(200));
    type(s, "abc");
    // 499 ms after the first text and 299 ms after the second: still no change, because the second
    // text restarted the 300 ms.
    timers.advance(std::chrono::milliseconds(299));
    EXPECT_EQ(changes, 0);
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(state->value().searchText, "abc");
    EXPECT_EQ(s->listBody()->query().searchText, "abc");

    // A pending search is dropped by the clear button, which clears at once.
    type(s, "abcd");
    s->searchField()->clearButton()->clear();
    EXPECT_EQ(state->value().searchText, "");
    EXPECT_EQ(s->searchField()->text(), "");
    EXPECT_EQ(changes, 2);
    // Had the search for "abcd" survived the clear, it would fire within this second as a third
    // change.
    timers.advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(changes, 2);
    // Not even an idle timer may be left running once the search is cleared.
    EXPECT_EQ(timers.activeCount(), 0);
}

TEST_F(ClientsScreenTest, ReopeningKeepsTheSearchInTheFieldAndTheSort) {
    ClientsScreen* first = open();
    type(first, "Ann");
    timers.advance(std::chrono::milliseconds(300));
    // The menu takes its choice as the enum's int inside a QVariant, hence the cast.
    first->sortMenu()->choose(QVariant::fromValue(int(ClientSort::jobsHigh)));
    delete first;
    // A timer of the closed screen writes nothing.
    ClientsScreen* second = open();
    EXPECT_EQ(second->searchField()->text(), "Ann");
    EXPECT_EQ(second->sortMenu()->label(), enText("clients.sort_jobs_high_low"));
    // The query is compared as a whole, so both the search and the sort must have reached the list
    // and not just the widgets above it.
    EXPECT_EQ(second->listBody()->query(), (ClientListQuery{"Ann", ClientSort::jobsHigh}));
}

TEST_F(ClientsScreenTest, RouteActionsOpenTheirPageFirstAndTheTourAfter) {
    struct Case {
        std::optional<QString> action;
        std::optional<QString> q;
        QStringList before;  // events once the screen is up
        QStringList after;   // after the page closes
        QString search;
    };
    const QString tour = QStringLiteral("tour with 5 steps");
    // An action the screen does not know counts as none: the tour starts at once. The q value
    // lands in both the field and the state, also while the form is still open.
    const Case cases[] = {
        {QStringLiteral("create"), QStringLiteral("Ann"), {"form opened"}, {"form opened", "form closed", tour}, "Ann"},
        {QStringLiteral("form-links"), std::nullopt, {"links opened"}, {"links opened", "links closed", tour}, ""},
        {std::nullopt, std::nullopt, {tour}, {tour}, ""},
        {QStringLiteral("unknown"), std::nullopt, {tour}, {tour}, ""},
    };
    for (const Case& c : cases) {
        events.clear();
        // Each case starts with an empty state; otherwise the "Ann" of the first case would still
        // be the search in the second. The previous screen is already deleted here, so nothing
        // points at the old state.
        state = std::make_unique<ClientsListState>();
        ClientsScreen* s = open(c.action, c.q);
        EXPECT_EQ(events, c.before) << c.action.value_or("none").toStdString();
        EXPECT_EQ(s->searchField()->text(), c.search);
        EXPECT_EQ(state->value().searchText, c.search);
        // Where no page was opened this wakes nobody, and an unchanged event list then shows that
        // the tour does not start a second time.
        closePage();
        settle();
        EXPECT_EQ(events, c.after) << c.action.value_or("none").toStdString();
        delete s;
    }
}

TEST_F(ClientsScreenTest, TheLinkButtonStandsAboveTheAddButtonWithItsShadowAndOpensTheFormLinks) {
    // Keeps the tour out of the events, which are compared in full below.
    tourActive = false;
    ClientsScreen* s = open();
    QWidget* link = s->linkButton();
    QWidget* add = s->addButton()->mainButton();
    ASSERT_TRUE(link->isVisible());
    // The two buttons may have different parents, so both boxes are mapped to the window before
    // they are compared.
    const QRect linkBox(link->mapTo(window.get(), QPoint(0, 0)), link->size());
    const QRect addBox(add->mapTo(window.get(), QPoint(0, 0)), add->size());
    EXPECT_EQ(linkBox.size(), addBox.size());
    EXPECT_EQ(linkBox.right(), addBox.right());
    EXPECT_LT(linkBox.bottom(), addBox.top());
    // Its shadow shows on the list between the two buttons.
    const QImage shot = window->grab().toImage();
    // Six pixels below the link button, at the height where its shadow falls. The pixel under the
    // button's centre must be darker than one in the same row 60 pixels to the left of the button,
    // out of the shadow's reach.
    const int y = linkBox.bottom() + 6;
    EXPECT_LT(shot.pixelColor(linkBox.center().x(), y).lightness(),
              shot.pixelColor(linkBox.left() - 60, y).lightness());

    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(link->width() / 2, link->height() / 2));
    settle();
    EXPECT_EQ(events, QStringList({"links opened"}));
    closePage();
    settle();
    EXPECT_EQ(events, QStringList({"links opened", "links closed"}));
    delete s;
}

TEST_F(ClientsScreenTest, TheTourStartsOnceAndOnlyWhenActive) {
    tourActive = false;
    ClientsScreen* s = open();
    EXPECT_FALSE(s->tourStarted());
    EXPECT_TRUE(events.isEmpty());
    delete s;
    tourActive = true;
    s = open(QStringLiteral("create"));
    delete s;  // closed while the form is open: no tour afterwards
    closePage();
    settle();
    EXPECT_EQ(events, QStringList({"form opened", "form closed"}));
}

TEST_F(ClientsScreenTest, FinishingChainsTheFormLinksAndAddToursSkippingOffersOnlyTheNextModule) {
    QStringList calls;
    // Starts from the usual deps and replaces the four hooks a tour's end calls, all writing to
    // one list so that their order can be checked as well.
    auto recordingDeps = [&] {
        ClientsScreen::Deps d = deps();
        d.markCompleted = [&](QString id) -> QCoro::Task<void> {
            calls << "completed " + id;
            co_return;
        };
        d.markSkipped = [&](QString id) -> QCoro::Task<void> {
            calls << "skipped " + id;
            co_return;
        };
        d.offerAddScreenTour = [&](QPointer<QWidget>, QString id, std::function<QWidget*()>) -> QCoro::Task<bool> {
            calls << "offer " + id;
            co_return true;
        };
        d.continueToNextModule = [&](QPointer<QWidget>, QString id) -> QCoro::Task<void> {
            calls << "next after " + id;
            co_return;
        };
        return d;
    };
    tourActive = false;
    // This screen is neither put into the window nor shown, since finishTour() and skipTour() are
    // called directly. It has no parent and is deleted by hand at the end.
    auto* finished = new ClientsScreen(std::nullopt, std::nullopt, recordingDeps());
    await(finished->finishTour());
    // Finishing first records the completion, then offers both form tours in this order, and moves
    // on to the next module last.
    EXPECT_EQ(calls,
              QStringList({"completed clients", "offer clients_form", "offer clients_add", "next after clients"}));
    calls.clear();
    await(finished->skipTour());
    // After a skip neither form tour is offered, but the next module still is.
    EXPECT_EQ(calls, QStringList({"skipped clients", "next after clients"}));
    delete finished;
}

// The tour's ends run in the background after the overlay has closed; one that fails is logged
// under the end it belongs to, like every other tour's.
TEST_F(ClientsScreenTest, AFailingTourEndIsLoggedUnderItsEnd) {
    const struct {
        const char* name;
        bool finish;
        QString line;
    } cases[] = {
        {"finish", true, "[TOUR] clients onFinish error: offline"},
        {"skip", false, "[TOUR] clients onSkip error: offline"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::function<void()> onFinish;
        std::function<void()> onSkip;
        ClientsScreen::Deps d = deps();
        // Keeps the two callbacks the screen hands to the tour, so the test can end the tour
        // itself, as the overlay would.
        d.runTour = [&](QWidget*, QList<TourStep>, std::function<void()> finish, std::function<void()> skip) {
            onFinish = std::move(finish);
            onSkip = std::move(skip);
        };
        const auto offline = [](QString) -> QCoro::Task<void> {
            throw std::runtime_error("offline");
            // Never reached, yet needed: it makes the lambda a coroutine, so the exception travels
            // in the task. Without it the lambda would throw straight at its caller.
            co_return;
        };
        d.markCompleted = offline;
        d.markSkipped = offline;
        auto* s = new ClientsScreen(std::nullopt, std::nullopt, d);
        window->layout()->addWidget(s);
        s->show();
        settle();
        // Both are set only if the tour really started; calling an empty std::function would
        // throw.
        ASSERT_TRUE(onFinish && onSkip);
        QStringList lines;
        log::setSink([&](const QString& line) { lines << line; });
        (c.finish ? onFinish : onSkip)();
        // The end runs in the background, so its error line may come only while events are pumped.
        // The sink has to stay in place until then.
        settle();
        // The sink refers to lines, which is gone after this round, so it is removed before the
        // round ends.
        log::setSink({});
        EXPECT_TRUE(lines.contains(c.line)) << lines.join(" | ").toStdString();
        delete s;
    }
}

// The card above the list counts the clients of the search, keeps no room at 0 and folds
// away while the search field has the focus.
TEST_F(ClientsScreenTest, CountCardCountsTheSearchAndFoldsAwayWhileTheFieldHasFocus) {
    // Numbered 0 to 11, which is why "Client 1" matches three of them below.
    addClients(12);
    ClientsScreen* s = open();
    auto* chip = s->findChild<ClientCountChip*>();
    ASSERT_TRUE(chip);
    CollapsibleSection* section = nullptr;
    // Climbs from the chip through its parents and stops at the nearest collapsible section.
    for (QWidget* w = chip->parentWidget(); w && !section; w = w->parentWidget())
        section = qobject_cast<CollapsibleSection*>(w);
    ASSERT_TRUE(section);
    ASSERT_TRUE(waitUntil([&] { return chip->shownCount() == 12; }));
    EXPECT_EQ(chip->text(), enText("menu.clients") + QStringLiteral(": 12"));

    // Writing to the state directly skips the search field and its delay; the count must follow
    // the state, whoever changed it.
    state->update([](ClientsListValues& v) { v.searchText = "Client 1"; });
    // Client 1 and Client 10, Client 11.
    ASSERT_TRUE(waitUntil([&] { return chip->shownCount() == 3; }));
    state->update([](ClientsListValues& v) { v.searchText = "nobody"; });
    ASSERT_TRUE(waitUntil([&] { return chip->shownCount() == 0; }));
    state->update([](ClientsListValues& v) { v.searchText = ""; });
    ASSERT_TRUE(waitUntil([&] { return chip->shownCount() == 12; }));

    // Only the focus changes here, no text is typed, so the fold cannot come from a search.
    s->searchField()->input()->setFocus();
    settle();
    EXPECT_TRUE(section->collapsed());
    s->searchField()->input()->clearFocus();
    settle();
    EXPECT_FALSE(section->collapsed());
    // The flag is read at once, but the height is waited for, as the section may still be
    // unfolding.
    EXPECT_TRUE(waitUntil([&] { return section->shownHeight() > 0; }));
}

TEST_F(ClientsScreenTest, EmptyViewsAndTheBlankSearch) {
    ClientsScreen* s = open();
    waitLoaded(s);
    auto* view = s->listBody()->view();
    ASSERT_EQ(view->mode(), RecordListViewBase::Mode::empty);
    // At this first look the clients' view may be the status view itself or sit inside it; both
    // are accepted.
    EXPECT_TRUE(view->statusView()->findChild<ClientsEmptyView*>() ||
                qobject_cast<ClientsEmptyView*>(view->statusView()));

    // Spaces are no search: still the clients' own empty state.
    state->update([](ClientsListValues& v) { v.searchText = "   "; });
    waitLoaded(s);
    EXPECT_TRUE(qobject_cast<ClientsEmptyView*>(view->statusView()));

    // A real search without a match shows the general "no results" view in place of the clients'
    // own empty view.
    state->update([](ClientsListValues& v) { v.searchText = "zzz"; });
    waitLoaded(s);
    auto* noResults = qobject_cast<ListEmptyView*>(view->statusView());
    ASSERT_TRUE(noResults);
    ListEmptySpec searchOff = ListEmptySpec::noResults();
    // The clients list differs from the shared "no results" look only in its icon size, so the
    // expected spec changes that one value.
    searchOff.iconSize = 64;
    EXPECT_EQ(noResults->spec(), searchOff);
    EXPECT_EQ(noResults->icon()->width(), 64);
    EXPECT_EQ(noResults->title()->text(), enText("common.no_results"));
}

TEST_F(ClientsScreenTest, PagesOfThirtyAndASearchRanksEveryMatch) {
    // More than one page of 30, so the first load must stop short of the 45 plus the one added
    // below.
    addClients(45);
    // Holds "Client 7" inside a longer name that would lead a Z to A sort. With that sort chosen
    // below, only ranking by match can put the exact name first.
    exec("INSERT INTO clients (id, user_id, name, updated_at) VALUES ('x', ?, 'Zed Client 7 fan', '2000-01-01')",
         {userId});
    ClientsScreen* s = open();
    waitLoaded(s);
    EXPECT_EQ(s->listBody()->controller()->state().rows().size(), 30u);
    // The best match comes first whatever the sort: the exact name before names that hold it.
    state->update([](ClientsListValues& v) {
        v.searchText = "Client 7";
        v.sort = ClientSort::nameZa;
    });
    waitLoaded(s);
    const auto& rows = s->listBody()->controller()->state().rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().name, "Client 7");
    EXPECT_LE(rows.size(), 30u);
}

TEST_F(ClientsScreenTest, ALongPressAsksThenDeletesOrShowsTheRefusalWithItsCount) {
    // One client for each outcome: "free" has no records, "busy" gets two open jobs and "owes" one
    // sent invoice.
    exec("INSERT INTO clients (id, user_id, name) VALUES ('free', ?, 'Ann'), ('busy', ?, 'Bob'), ('owes', ?, 'Cem')",
         {userId, userId, userId});
    exec("INSERT INTO jobs (id, user_id, title, scheduled_date, client_id, status) VALUES "
         "('j1', ?, 'Door', '2026-01-01', 'busy', 'PENDING'), ('j2', ?, 'Lock', '2026-01-01', 'busy', 'ACTIVE')",
         {userId, userId});
    exec("INSERT INTO invoices (id, user_id, invoice_no, client_id, status, invoice_date, due_date) VALUES "
         "('i1', ?, 'INV-1', "
         "'owes', 'sent', '2026-01-01', '2026-02-01')",
         {userId});
    ClientsScreen* s = open();
    waitLoaded(s);
    // Looks up by id, despite its name, and returns an empty client when the row is not loaded;
    // the check of target.id below catches that.
    auto clientNamed = [&](const QString& id) {
        for (const Client& c : s->listBody()->controller()->state().rows())
            if (c.id == id) return c;
        return Client{};
    };
    struct Case {
        const char* id;
        bool confirm;
        std::optional<QString> toast;
        bool stays;
    };
    // The order counts: "free" is declined first and must still be there for the last case, which
    // confirms and deletes it. The refusals carry the number of blocking records, 2 jobs and 1
    // invoice.
    const Case cases[] = {
        {"free", false, std::nullopt, true},
        {"busy", true, translateArgs("clients.cannot_delete_has_jobs", {"2"}), true},
        {"owes", true, translateArgs("clients.cannot_delete_has_invoices", {"1"}), true},
        {"free", true, enText("clients.delete_success"), false},
    };
    for (const Case& c : cases) {
        // A toast left from the previous case would be taken for the result of this one.
        if (ToastCard* t = currentToastEntry()) t->dismiss();
        settle();
        asked.clear();
        confirmAnswer = c.confirm;
        const Client target = clientNamed(c.id);
        ASSERT_EQ(target.id, c.id);
        await(s->listBody()->requestDelete(target));
        settle();
        // The question is asked exactly once in every case, also when the delete is then refused.
        EXPECT_EQ(asked, QStringList{target.name}) << c.id;
        EXPECT_EQ(clientsToast(), c.toast) << c.id;
        // A deleted client keeps its row and only gets a deleted_at, so the count takes in live
        // rows only.
        const bool live =
            query("SELECT COUNT(*) FROM clients WHERE id = ? AND deleted_at IS NULL", {c.id}).at(0, 0).toInteger() == 1;
        EXPECT_EQ(live, c.stays) << c.id;
    }
}

TEST_F(ClientsScreenTest, WithoutAHookTheLongPressAsksInTheListsOwnSheetAndDeletesAfterIt) {
    hookDelete = false;
    exec("INSERT INTO clients (id, user_id, name) VALUES ('free', ?, 'Ann')", {userId});
    ClientsScreen* s = open();
    waitLoaded(s);
    ASSERT_FALSE(s->listBody()->controller()->state().rows().empty());
    const Client ann = s->listBody()->controller()->state().rows().front();
    // Started but not awaited: the request ends only after a button in the sheet is pressed, so
    // awaiting it here would never return.
    auto asking = test::track(s->listBody()->requestDelete(ann));
    BottomSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Advanced inside the wait, since animation time stands still unless the test moves it.
        clock->advance(16);
        sheet = topSheet(window.get());
        return sheet && sheet->findChild<AppButton*>("primaryAction");
    }));
    // Gives the sheet a further 300 ms of animation time before its texts are read and its button
    // is clicked.
    clock->advance(300);
    auto* title = sheet->findChild<AppText*>("confirmTitle");
    auto* message = sheet->findChild<AppText*>("confirmMessage");
    ASSERT_TRUE(title && message);
    EXPECT_EQ(title->text(), enText("common.delete"));
    EXPECT_EQ(message->text(), translateArgs("clients.delete_confirm", {"Ann"}));
    EXPECT_EQ(sheet->findChild<AppButton*>("secondaryAction")->label(), enText("common.cancel"));
    test::mouseClick(sheet->findChild<AppButton*>("primaryAction"));
    EXPECT_TRUE(waitUntil([&] {
        settle();
        // Waits for both the end of the request and the mark on the row, so the toast is looked
        // for only after the delete is through.
        return asking->done &&
               query("SELECT COUNT(*) FROM clients WHERE id = 'free' AND deleted_at IS NULL").at(0, 0).toInteger() == 0;
    }));
    EXPECT_TRUE(waitUntil([&] { return clientsToast() == enText("clients.delete_success"); }));
}

TEST_F(ClientsScreenTest, RowsOpenTheClientAndShowTheLiveFiguresOrTheStoredOnes) {
    // The stored 9 matches no job in the table, so the text alone tells whether a row shows the
    // stored or the live figure.
    exec("INSERT INTO clients (id, user_id, name, total_jobs) VALUES ('a', ?, 'Ann', 9)", {userId});
    ClientsScreen* s = open();
    waitLoaded(s);
    auto jobsShown = [&](const QString& text) {
        return waitUntil([&] {
            settle();
            // Looked up again on every try and checked for null, because the list may not have
            // built the row yet or may have replaced it.
            auto* row = s->listBody()->view()->rowWidget("a");
            auto* r = row ? row->findChild<ClientListRow*>() : nullptr;
            return r && r->jobsText()->text() == text;
        });
    };
    // No live entry: the figures stored in the client row.
    EXPECT_TRUE(jobsShown("9"));
    // One job gives the client a live entry, and its 1 takes the place of the stored 9 without the
    // screen being reopened.
    exec("INSERT INTO jobs (id, user_id, title, scheduled_date, client_id, status) VALUES "
         "('j1', ?, 'Door', '2026-01-01', 'a', 'DONE')",
         {userId});
    EXPECT_TRUE(jobsShown("1")) << "a built row redraws with the live figures";
    // Marks the job as deleted without removing its row, so the live figures must leave such jobs
    // out.
    exec("UPDATE jobs SET deleted_at = '2026-01-02T00:00:00.000Z' WHERE id = 'j1'");
    EXPECT_TRUE(jobsShown("9")) << "every job deleted: the entry is gone and the stored figures come back";
    // The row is fetched anew, as the redraws above may have replaced the earlier widget.
    auto* r = s->listBody()->view()->rowWidget("a")->findChild<ClientListRow*>();
    QTest::mouseClick(r->card()->surface(), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{"a"});
}

}  // namespace
}  // namespace qw
