// The my-feedback page: its cards, states and reloads, and an administrator's answer over the
// stand-in reaching the open page by itself.
#include "backend/backend_fixture.h"

#include "app/settings/my_feedback_screen.h"
#include "backend/realtime_client.h"
#include "core/translations.h"
#include "platform/feedback_watcher.h"
#include "settings/admin_status.h"
#include "settings/user_settings_api.h"
#include "support/time_zone_scope.h"
#include "ui/display/display_kit.h"
#include "ui/ui_assets.h"

#include <QCoroTimer>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QScopeGuard>
#include <QSettings>

namespace qw::testing {
namespace {

// A load that waits until released, then answers or fails.
struct HeldFetch {
    // The outcome is read after the wait, so `fail` and `rows` may still be changed while a call
    // is held. An exception thrown here reaches whoever awaits the task, as a failed request
    // would.
    QCoro::Task<Json> fetch() {
        // Counted before the wait, so a held call already shows in `calls`.
        ++calls;
        while (held) co_await QCoro::sleepFor(std::chrono::milliseconds(2));
        if (fail) throw std::runtime_error("backend unreachable");
        // A copy: GCC 12 moves a member named in co_return.
        Json copy = rows;
        co_return copy;
    }
    void release() { held = false; }
    // False by default: a fetch then answers without suspending. Set it before the load starts to
    // keep that load pending.
    bool held = false;
    bool fail = false;
    Json rows = Json::array();
    int calls = 0;
};

// The page runs here with a real FeedbackWatcher. Tests that call open() get their rows from
// `held`; the last test builds its own page on the backend client instead.
class MyFeedbackScreenTest : public BackendFixture {
protected:
    void SetUp() override {
        BackendFixture::SetUp();
        // Preferences go to an ini file in the test's directory, so the watcher does not touch the
        // settings of whoever runs the tests.
        store = std::make_unique<QSettings>(dir.filePath("prefs.ini"), QSettings::IniFormat);
        FeedbackWatcher::Deps d;
        d.preferences = [this] { return store.get(); };
        // Answers at once that registration is done, so the watcher's start is not held up by it.
        d.waitForRegistration = [](std::chrono::milliseconds) -> QCoro::Task<bool> { co_return true; };
        watcher = std::make_unique<FeedbackWatcher>(d);
    }
    // The order matters: the page was given a raw pointer to the watcher, so it goes first, and
    // both go before the base fixture takes down the backend they may be using.
    void TearDown() override {
        screen.reset();
        watcher.reset();
        AdminStatus::resetInstance();
        BackendFixture::TearDown();
    }

    // Passing nullopt stands for a signed-out user. A second call in one test builds the new page
    // before the assignment destroys the old one, so references from an earlier call must not be
    // used afterwards.
    MyFeedbackScreen& open(std::optional<QString> user = QStringLiteral("user-1")) {
        MyFeedbackDeps d;
        // Captured by value, because the parameter is gone once open() returns while the page
        // keeps the callback.
        d.userId = [user] { return user; };
        d.fetch = [this](QString) { return held.fetch(); };
        d.watcher = watcher.get();
        screen = std::make_unique<MyFeedbackScreen>(d);
        screen->resize(700, 800);
        screen->show();
        return *screen;
    }
    QList<FeedbackThreadCard*> cards() const { return screen->findChildren<FeedbackThreadCard*>(); }
    static QString labelText(QWidget* card, const char* name) {
        auto* label = card->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<none>");
    }

    std::unique_ptr<QSettings> store;
    std::unique_ptr<FeedbackWatcher> watcher;
    std::unique_ptr<MyFeedbackScreen> screen;
    HeldFetch held;
};

TEST(FeedbackDateText, ReadsUtcTimesIntoTheUsersShortFormat) {
    const test::TimeZoneScope zone("Europe/Istanbul");
    // The digits follow the default locale, which an earlier test in this process may have set
    // to Arabic through the language setting.
    const QLocale previous;
    // British English gives day first and a two-digit year, so 5 March 2025 reads 05/03/25.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(previous); });
    // Istanbul is three hours ahead of UTC: 06:07 becomes 09:07, and 22:30 on 31 December 2025
    // becomes 01:30 on 1 January 2026, so the date has to be taken after the conversion. Empty
    // text, text that is no date, null and a number all give an empty string.
    const struct {
        Json value;
        const char* shown;
    } cases[] = {
        {Json("2025-03-05T06:07:00Z"), "05/03/25 09:07"},
        {Json("2025-03-05T06:07:00.123456+00:00"), "05/03/25 09:07"},
        {Json("2025-12-31T22:30:00Z"), "01/01/26 01:30"},
        {Json(""), ""},
        {Json("yesterday"), ""},
        {Json(), ""},
        {Json(12), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(feedbackDateText(c.value), c.shown) << c.value.dump();
}

TEST_F(MyFeedbackScreenTest, CardsShowTheAnswerOrTheAwaitingLine) {
    // The dates are set against the answers on purpose: "a" has an answer but a null replied_at,
    // "b" a replied_at but only blanks as its answer. The text decides, not the date. "c" leaves
    // both keys out.
    held.rows = Json::parse(R"([
        {"id": "a", "message": "Printer jams", "reply": "  Fixed in 2.1  ", "replied_at": null,
         "created_at": "2025-03-05T06:07:00Z"},
        {"id": "b", "message": "Dark mode please", "reply": "   ", "replied_at": "2025-03-06T06:07:00Z"},
        {"id": "c", "message": "Thanks"}])");
    open();
    ASSERT_TRUE(waitUntil([&] { return screen->view() == MyFeedbackScreen::View::list; }));
    const auto shown = cards();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown[0]->hasReply());
    EXPECT_EQ(labelText(shown[0], "feedbackReplyText"), "Fixed in 2.1") << "the answer trimmed";
    EXPECT_EQ(labelText(shown[0], "feedbackMessageText"), "Printer jams");
    EXPECT_FALSE(shown[1]->hasReply()) << "an answer of blanks is none";
    EXPECT_TRUE(shown[1]->findChild<QWidget*>("feedbackAwaiting"));
    EXPECT_FALSE(shown[1]->findChild<QWidget*>("feedbackReplyBox"));
    EXPECT_FALSE(shown[2]->hasReply());
}

TEST_F(MyFeedbackScreenTest, TheAnswerAndTheEmptyPageCarryTheirIcons) {
    // The icons the page names must exist in the icon set, else nothing is drawn.
    const auto iconsIn = [](QWidget* w) {
        QStringList out;
        // A null widget gives an empty list, so a missing box fails the comparison instead of
        // crashing the test.
        if (w)
            for (IconView* i : w->findChildren<IconView*>()) out << i->icon();
        return out;
    };
    // Checked on disk because the comparisons below look only at icon names, which would match
    // even without a file to draw.
    for (const char* icon : {"support_agent", "forum"})
        EXPECT_TRUE(QFile::exists(uiAssetPath(QStringLiteral("icons/%1.svg").arg(icon)))) << icon;
    held.rows = Json::parse(R"([{"id": "a", "message": "Hi", "reply": "Done"}])");
    open();
    ASSERT_TRUE(waitUntil([&] { return screen->view() == MyFeedbackScreen::View::list; }));
    ASSERT_EQ(cards().size(), 1);
    EXPECT_EQ(iconsIn(cards()[0]->findChild<QWidget*>("feedbackReplyBox")), QStringList{"support_agent"});
    held.rows = Json::array();
    // waitFor runs the event loop until the load has ended, so the view can be checked right away
    // without polling.
    QCoro::waitFor(screen->load(false));
    ASSERT_EQ(screen->view(), MyFeedbackScreen::View::empty);
    EXPECT_EQ(iconsIn(screen->findChild<QWidget*>("listEmpty")), QStringList{"forum"});
}

TEST_F(MyFeedbackScreenTest, LoadStatesErrorsAndSilentReloads) {
    // Signed out: empty at once, nothing asked.
    open(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return screen->view() == MyFeedbackScreen::View::empty; }));
    // Has to be checked before the next open(), since `calls` keeps counting across pages in the
    // same test.
    EXPECT_EQ(held.calls, 0);

    // A failed first load shows the error; a silent reload that works leaves it; pulling clears it.
    held.fail = true;
    open();
    ASSERT_TRUE(waitUntil([&] { return screen->view() == MyFeedbackScreen::View::error; }));
    EXPECT_EQ(*screen->errorText(), translate("common.data_load_error"));
    EXPECT_TRUE(screen->findChild<QWidget*>("listError"));
    held.fail = false;
    held.rows = Json::parse(R"([{"id": "a", "message": "Hi"}])");
    QCoro::waitFor(screen->load(true));
    EXPECT_EQ(screen->view(), MyFeedbackScreen::View::error) << "the error block keeps precedence";
    QCoro::waitFor(screen->load(false));
    EXPECT_EQ(screen->view(), MyFeedbackScreen::View::list);

    // A silent reload that fails keeps the list.
    held.fail = true;
    // `rows` still holds one entry, but the fetch throws before reading it, so the card counted
    // below comes from the earlier load.
    QCoro::waitFor(screen->load(true));
    EXPECT_EQ(screen->view(), MyFeedbackScreen::View::list);
    EXPECT_EQ(cards().size(), 1);

    // No rows: the empty notice.
    held.fail = false;
    held.rows = Json::array();
    QCoro::waitFor(screen->load(false));
    EXPECT_EQ(screen->view(), MyFeedbackScreen::View::empty);
    EXPECT_TRUE(screen->findChild<QWidget*>("listEmpty"));

    // Closed while a load runs: the late answer goes nowhere.
    held.held = true;
    // The load is now suspended inside fetch(), and the test keeps its task so it can be finished
    // after the page is gone.
    auto pending = screen->load(false);
    screen.reset();
    held.release();
    // Runs the rest of the load after the page's destruction. There is nothing to compare: the
    // test passes if the late answer does not touch the deleted page.
    QCoro::waitFor(std::move(pending));
}

TEST_F(MyFeedbackScreenTest, AnAdministratorsAnswerReachesTheOpenPageWithoutASpinner) {
    const QString userId = signUp(*client, "user@example.com");
    // A second client with its own sign-in, so the answer comes from another session and reaches
    // the page through the realtime channel, not through a call of its own.
    auto admin = makeClient();
    server->setAdmin(signUp(*admin, "admin@example.com"), true);
    run(client->from("feedback").insert(Json{{"id", "fb-1"}, {"message", "Printer jams"}}).execute());

    watcher->startForUser(userId);
    // Waits for the join because a change made before it would not be delivered on the channel,
    // and the page would have no cue to reload.
    ASSERT_TRUE(waitUntil([&] { return watcher->ownChannel() && watcher->ownChannel()->isJoined(); }));
    MyFeedbackDeps d;
    d.watcher = watcher.get();
    d.fetch = [this](QString user) { return UserSettingsApi(client.get()).fetchOwnFeedback(std::move(user)); };
    screen = std::make_unique<MyFeedbackScreen>(d);
    screen->show();
    ASSERT_TRUE(waitUntil([&] { return screen->view() == MyFeedbackScreen::View::list; }));
    ASSERT_EQ(cards().size(), 1);
    EXPECT_FALSE(cards()[0]->hasReply());

    bool spinnerSeen = false;
    run(admin->from("feedback")
            .update(Json{{"reply", "Fixed"}, {"replied_at", toUtcIso(Clock::nowUtc()).toStdString()}})
            .eq("id", "fb-1")
            .execute());
    // The condition doubles as a probe: each poll looks for a spinner or a view other than the
    // list, and `spinnerSeen` stays true once set. Exactly one card is required, so the answer
    // must update the entry and not add a second one.
    ASSERT_TRUE(waitUntil([&] {
        spinnerSeen = spinnerSeen || screen->findChild<SpinnerView*>("listSpinner") != nullptr ||
                      screen->view() != MyFeedbackScreen::View::list;
        return cards().size() == 1 && cards()[0]->hasReply();
    }));
    EXPECT_FALSE(spinnerSeen);
    EXPECT_EQ(labelText(cards()[0], "feedbackReplyText"), "Fixed");
}

}  // namespace
}  // namespace qw::testing
