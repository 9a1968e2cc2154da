// The feedback watcher over the stand-in: answers and new rows become one desktop
// notification each on a private session bus, catch-ups after a time away give one per
// kind, and the last-seen marks only move forward.
#include "backend/realtime_client.h"
#include "core/translations.h"
#include "platform/feedback_watcher.h"
#include "platform/notification_center.h"
#include "platform_fixture.h"
#include "private_bus.h"
#include "settings/admin_status.h"

#include <QSettings>

namespace qw::testing {
namespace {

// Every notification type is switched on.
class SwitchedOn : public NotificationPreferenceSource {
public:
    bool masterEnabled() override { return true; }
    std::optional<QString> currentUserId() override { return QStringLiteral("someone"); }
    bool isOnline() override { return true; }
    // Neither lookup finds a stored choice, so there is nothing that could switch a type off.
    QCoro::Task<std::optional<LocalPreferenceRow>> readLocal(QString, QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<bool>> readRemote(QString, QString) override { co_return std::nullopt; }
};

// Holds the catch-up at its registration wait until released.
struct RegistrationGate {
    // The limit is ignored: a closed gate holds the catch-up until release(), however long that
    // takes. The loop yields every 2 ms so that the event loop keeps running.
    QCoro::Task<bool> wait(std::chrono::milliseconds) {
        while (!open) co_await QCoro::sleepFor(std::chrono::milliseconds(2));
        co_return true;
    }
    void release() { open = true; }
    // Open at first, so tests that do not care about the wait pass straight through it.
    bool open = true;
};

// Wires a real notification chain to a fake desktop service: the watcher hands its findings to the
// center, which goes through the handler and the bus client to FakeNotificationServer. Two backend
// clients hold separate sessions, one for the user and one for the administrator. Tests compare
// payloads, which the watcher signals, with fake.notifies, which records what arrived over the
// bus.
class FeedbackWatcherTest : public PlatformFixture {
protected:
    // One bus daemon serves the whole suite; the tests keep apart by using their own connection
    // names on it.
    static void SetUpTestSuite() { bus = new PrivateBus(); }
    static void TearDownTestSuite() {
        delete bus;
        bus = nullptr;
    }

    void SetUp() override {
        PlatformFixture::SetUp();
        ASSERT_TRUE(bus->isRunning()) << "dbus-daemon could not be started";
        // Qt keeps connections by name for the whole process, so the counter gives each test a
        // fresh pair, such as qw-fbwatch-server-1 and qw-fbwatch-client-1.
        static int n = 0;
        serverName = QString("qw-fbwatch-server-%1").arg(++n);
        clientName = QString("qw-fbwatch-client-%1").arg(n);
        QDBusConnection s = bus->connect(serverName);
        // The fake service owns its name before the client below is created, so the client finds a
        // desktop to talk to.
        ASSERT_TRUE(s.registerService("org.freedesktop.Notifications"));
        ASSERT_TRUE(s.registerObject("/org/freedesktop/Notifications", &fake,
                                     QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        desktop = std::make_unique<FreedesktopNotificationClient>(bus->connect(clientName));
        handler = std::make_unique<LocalHandler>(desktop.get());
        reminders = std::make_unique<ReminderTimers>(nullptr, handler.get());
        center = std::make_unique<NotificationCenter>(handler.get(), &prefs, reminders.get());
        QCoro::waitFor(center->init());

        userId = signUp(*client, "user@example.com");
        admin = makeClient();
        adminId = signUp(*admin, "admin@example.com");
        // Gives the account its rights on the server. The program's own view is kept apart in
        // AdminStatus, which starts out reset here and is set by the tests that need it.
        server->setAdmin(adminId, true);
        AdminStatus::resetInstance();
        store = std::make_unique<QSettings>(dir.filePath("prefs.ini"), QSettings::IniFormat);
    }

    void TearDown() override {
        // The watcher goes first because it holds pointers to the center and the client and calls
        // back into this fixture.
        watcher.reset();
        // Notifications handed over last are still on their way over the bus.
        spin(100);
        AdminStatus::resetInstance();
        // Torn down in the reverse order of SetUp, since these objects hold plain pointers to
        // those made before them.
        center.reset();
        reminders.reset();
        handler.reset();
        desktop.reset();
        // Dropped by name after the client object that used the connection has gone.
        QDBusConnection::disconnectFromBus(clientName);
        QDBusConnection::disconnectFromBus(serverName);
        PlatformFixture::TearDown();
    }

    // A watcher over `c` that records what it notified.
    FeedbackWatcher& makeWatcher(BackendClient* c) {
        FeedbackWatcher::Deps d;
        d.client = c;
        d.notifications = center.get();
        d.preferences = [this] { return store.get(); };
        // The lambdas read the fixture's members at the time of the call, so a test can close the
        // gate before it starts the watcher.
        d.waitForRegistration = [this](std::chrono::milliseconds limit) { return gate.wait(limit); };
        // Replaces and destroys the watcher of an earlier call, which makes a reference returned
        // then invalid. Payloads and counters carry on from one watcher to the next.
        watcher = std::make_unique<FeedbackWatcher>(d);
        QObject::connect(watcher.get(), &FeedbackWatcher::notified,
                         [this](NotificationType, const QString& payload) { payloads << payload; });
        QObject::connect(watcher.get(), &FeedbackWatcher::replyUpdates, [this] { ++replyUpdates; });
        return *watcher;
    }
    // Starts and waits until the channels are joined and the catch-up has ended.
    void startAndSettle(FeedbackWatcher& w, const QString& user) {
        w.startForUser(user);
        // Channels join and the catch-up ends independently, so both are waited for. An absent
        // admin channel is fine, but an absent own channel keeps the wait going.
        ASSERT_TRUE(waitUntil([&] {
            return w.ownChannel() && w.ownChannel()->isJoined() &&
                   (!w.adminChannel() || w.adminChannel()->isJoined()) && !w.catchingUp();
        }));
    }
    // An answer from the administrator, at a given time.
    void answer(const QString& id, const QString& reply, const QString& at) {
        // The answer time comes from the caller and need not match the moment of writing, which
        // lets tests set the two orders against each other.
        run(admin->from("feedback")
                .update(Json{{"reply", reply.toStdString()}, {"replied_at", at.toStdString()}, {"status", "replied"}})
                .eq("id", id.toStdString())
                .execute());
    }
    // The row names no owner; it counts as written by whoever is signed in on the client passed
    // in.
    void send(BackendClient& c, const QString& id) {
        run(c.from("feedback").insert(Json{{"id", id.toStdString()}, {"message", "Hello"}}).execute());
    }
    // Minutes from now in UTC, negative for the past: later(-10) is ten minutes ago.
    static QString later(int minutes) { return toUtcIso(Clock::nowUtc().addSeconds(minutes * 60)); }

    static inline PrivateBus* bus = nullptr;
    QString serverName, clientName;
    FakeNotificationServer fake;
    SwitchedOn prefs;
    std::unique_ptr<FreedesktopNotificationClient> desktop;
    std::unique_ptr<LocalHandler> handler;
    std::unique_ptr<ReminderTimers> reminders;
    std::unique_ptr<NotificationCenter> center;
    std::unique_ptr<QSettings> store;
    std::unique_ptr<FeedbackWatcher> watcher;
    std::unique_ptr<BackendClient> admin;
    RegistrationGate gate;
    QString userId, adminId;
    QStringList payloads;
    int replyUpdates = 0;
};

TEST_F(FeedbackWatcherTest, AnAnswerWhileRunningNotifiesOnceAndOnlyWhenItsTimeMovesOn) {
    send(*client, "fb-1");
    FeedbackWatcher& w = makeWatcher(client.get());
    startAndSettle(w, userId);
    EXPECT_FALSE(w.adminChannel()) << "not an administrator";
    EXPECT_TRUE(store->contains(FeedbackWatcher::replySeenKey(userId))) << "the first start sets the mark";

    // One minute ahead, so the answer is certain to lie after the mark that the start has just
    // set.
    answer("fb-1", "Fixed in the next version", later(1));
    ASSERT_TRUE(waitUntil([&] { return fake.notifies.size() == 1; }));
    EXPECT_EQ(payloads, QStringList{"feedback_reply:fb-1"});
    EXPECT_EQ(fake.notifies[0].summary, translate("notifications.feedback_reply_title"));

    // The same answer time again, and a row without an answer: the list reloads, nobody is told.
    run(admin->from("feedback").update(Json{{"status", "read"}}).eq("id", "fb-1").execute());
    // A blank answer with a newer time must not notify either: the text has to hold more than
    // spaces, whatever replied_at says.
    send(*client, "fb-2");
    run(admin->from("feedback")
            .update(Json{{"reply", "   "}, {"replied_at", later(5).toStdString()}})
            .eq("id", "fb-2")
            .execute());
    // Three updates reach the user's rows: the answer, the status change and the blank reply.
    // Inserting fb-2 does not add to the count.
    ASSERT_TRUE(waitUntil([&] { return replyUpdates == 3; }));
    // Leaves time for a wrongly sent notification to arrive; without the pause the check could
    // pass too early.
    spin(100);
    EXPECT_EQ(fake.notifies.size(), 1);

    // Starting again for the same user keeps the channel.
    RealtimeChannel* channel = w.ownChannel();
    w.startForUser(userId);
    // A second start for the same user must not tear down the joined channel, as changes would go
    // unseen until a new one had joined.
    EXPECT_EQ(w.ownChannel(), channel);
}

TEST_F(FeedbackWatcherTest, AnswersGivenWhileClosedGiveOneNotificationForTheNewest) {
    for (const char* id : {"fb-1", "fb-2", "fb-3", "fb-4"}) send(*client, id);
    // Older than the first start, so it falls behind the mark that this start sets and stays
    // silent.
    answer("fb-4", "Answered before the first start", later(-10));
    {
        FeedbackWatcher& first = makeWatcher(client.get());
        startAndSettle(first, userId);
        spin(100);
        EXPECT_TRUE(payloads.isEmpty()) << "the first start on a device notifies nothing";
        first.stop();
    }
    // Written in the order one, three, two, but with times of +1, +3 and +2 minutes. The newest by
    // time is fb-3 although fb-2 was written last, so the choice has to follow replied_at.
    answer("fb-1", "One", later(1));
    answer("fb-3", "Three", later(3));
    answer("fb-2", "Two", later(2));

    FeedbackWatcher& next = makeWatcher(client.get());
    startAndSettle(next, userId);
    ASSERT_TRUE(waitUntil([&] { return fake.notifies.size() == 1; }));
    EXPECT_EQ(payloads, QStringList{"feedback_reply:fb-3"});
    // The mark moved to the newest answer: resuming finds nothing more.
    QCoro::waitFor(next.catchUpOnResume());
    spin(100);
    EXPECT_EQ(fake.notifies.size(), 1);
}

TEST_F(FeedbackWatcherTest, AdministratorsHearOfOthersRowsNotOfTheirOwn) {
    // Set before the start, so the admin channel is opened along with the user's own.
    AdminStatus::instance().setAdmin(true);
    FeedbackWatcher& w = makeWatcher(admin.get());
    startAndSettle(w, adminId);
    ASSERT_TRUE(w.adminChannel());

    send(*admin, "fb-admin");
    run(admin->from("vehicle_key_suggestions").insert(Json{{"id", "sg-admin"}, {"field_path", "key.chip"}}).execute());
    // That nothing happens cannot be waited for as a condition, so a fixed pause gives the events
    // time to arrive.
    spin(150);
    EXPECT_TRUE(payloads.isEmpty()) << "an administrator's own rows";

    send(*client, "fb-user");
    run(client->from("vehicle_key_suggestions").insert(Json{{"id", "sg-user"}, {"field_path", "images"}}).execute());
    ASSERT_TRUE(waitUntil([&] { return fake.notifies.size() == 2; }));
    // Feedback and suggestions are separate tables, and each row from another user gives a
    // notification of its own.
    EXPECT_EQ(payloads, (QStringList{"admin_feedback:fb-user", "admin_suggestion:sg-user"}));

    // Once the flag is withdrawn the admin channel closes.
    AdminStatus::instance().setAdmin(false);
    // Checked without waiting: the channel is gone by the time setAdmin(false) returns.
    EXPECT_FALSE(w.adminChannel());
    send(*client, "fb-user-2");
    spin(150);
    EXPECT_EQ(payloads.size(), 2);
}

TEST_F(FeedbackWatcherTest, TheAdminChannelOpensWhenTheFlagArrivesAfterTheStart) {
    // A mark from an earlier run, and another user's feedback since.
    store->setValue(FeedbackWatcher::adminFeedbackSeenKey(adminId), later(-60));
    // An hour-old mark makes this a later start; with no mark, the start would just set one and
    // tell nothing.
    store->setValue(FeedbackWatcher::adminSuggestionSeenKey(adminId), later(-60));
    send(*client, "fb-while-away");

    FeedbackWatcher& w = makeWatcher(admin.get());
    startAndSettle(w, adminId);
    // The server already treats the account as an administrator, but the watcher goes by
    // AdminStatus, which has not been told yet.
    EXPECT_FALSE(w.adminChannel()) << "the flag is not known yet";
    EXPECT_TRUE(payloads.isEmpty());

    AdminStatus::instance().setAdmin(true);
    // The channel exists as soon as setAdmin(true) returns, while its joining and the catch-up
    // still take time.
    ASSERT_TRUE(w.adminChannel());
    // Waits for the join as well, because a row inserted before it might not be delivered as a
    // live event.
    ASSERT_TRUE(waitUntil([&] { return payloads.size() == 1 && w.adminChannel()->isJoined(); }));
    EXPECT_EQ(payloads, QStringList{"admin_feedback:fb-while-away"}) << "the admin catch-up runs";
    send(*client, "fb-live");
    ASSERT_TRUE(waitUntil([&] { return payloads.size() == 2; }));
    EXPECT_EQ(payloads.last(), "admin_feedback:fb-live");
}

TEST_F(FeedbackWatcherTest, ASignOutDuringTheRegistrationWaitSendsNoQuery) {
    // The mark is 60 minutes old and the answer one minute old, so a catch-up that does run has
    // something to report.
    store->setValue(FeedbackWatcher::replySeenKey(userId), later(-60));
    send(*client, "fb-1");
    answer("fb-1", "Answered while away", later(-1));

    // The signed-out round comes first: it must leave payloads empty and the mark unmoved, so that
    // the second round still finds the answer. The other way round, the answer would have been
    // used up.
    for (const bool signOut : {true, false}) {
        SCOPED_TRACE(signOut ? "signed out during the wait" : "still signed in");
        gate.open = false;
        FeedbackWatcher& w = makeWatcher(client.get());
        w.startForUser(userId);
        // The catch-up is under way once startForUser() returns, and the closed gate holds it
        // before its first query.
        ASSERT_TRUE(w.catchingUp());
        if (signOut) w.stop();
        // Counted while the catch-up is still held, so that a rise afterwards comes from what it
        // does once released.
        const int before = server->requestCount();
        gate.release();
        spin(150);
        EXPECT_EQ(server->requestCount() > before, !signOut);
        // The list is not cleared between rounds; it goes from 0 after the first to 1 after the
        // second.
        EXPECT_EQ(payloads.size(), signOut ? 0 : 1);
        EXPECT_FALSE(w.catchingUp());
    }
}

}  // namespace
}  // namespace qw::testing
