/*
 * Checks the path from an event to a desktop notice and back: type rules and preferences decide
 * whether a notice is sent, the handler sends it over D-Bus, and a click returns as a route.
 * Reminders add a step, in which the syncer turns a list of calendar entries into timers that fire
 * through the same handler. Preferences, timers, clock and notification service are replaced by
 * controllable ones, so days pass at once, although bus traffic still needs real waiting. The
 * clock override is process-wide and is cleared when a test that set it ends. Objects are built
 * from the bus client up to the center and destroyed in the opposite order.
 */
#include "core/log.h"
#include "platform/notification_center.h"
#include "platform/reminders_syncer.h"
#include "private_bus.h"
#include "support/wait_until.h"

#include <QCoroTimer>
#include <QDBusConnectionInterface>
#include <gtest/gtest.h>
#include <map>

namespace qw {
namespace {

using testing::FakeNotificationServer;
using testing::PrivateBus;

// Both sides are optional because no payload and an empty payload are separate inputs, and both
// must give no route.
struct RouteCase {
    std::optional<QString> payload;
    std::optional<QString> route;
};

TEST(NotificationTypesTest, PayloadsRouteByPathCodeOrNothing) {
    // A payload that is already a path is used as it is, a known code is translated to its screen,
    // and an unknown code such as "nope" leads nowhere.
    const std::vector<RouteCase> cases = {
        {QString("/inventory"), QString("/inventory")},
        {QString("low_stock"), QString("/inventory")},
        {QString("invoice_due_soon"), QString("/invoices")},
        {QString("form_submission"), QString("/clients?action=form-links")},
        {QString("calendar_reminder"), QString("/calendar")},
        {QString("calendar_todo_reminder"), QString("/todo")},
        {QString("nope"), std::nullopt},
        {QString(""), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(routeForPayload(c.payload), c.route) << c.payload.value_or("<none>").toStdString();
}

TEST(NotificationTypesTest, InvoiceTypesShareOneSwitchOthersUseTheirCode) {
    EXPECT_EQ(notificationPreferenceType(NotificationType::invoiceOverdue), "invoice_notifications");
    EXPECT_EQ(notificationPreferenceType(NotificationType::calendarInvoiceReminder), "invoice_notifications");
    EXPECT_EQ(notificationPreferenceType(NotificationType::lowStock), "low_stock");
    EXPECT_EQ(notificationPreferenceType(NotificationType::feedbackReply), "feedback_reply");
    // Compares the registry with the enum itself, so a type added to one but not the other is
    // noticed.
    EXPECT_EQ(notificationRegistry().size(), memberNames<NotificationType>().size()) << "every type is registered";
}

TEST(NotificationTypesTest, TypesKeepTheirListedOrder) {
    // Pins the count and both ends of the list, so that adding, removing or moving a type at the
    // edges has to be deliberate.
    EXPECT_EQ(memberNames<NotificationType>().size(), 13);
    EXPECT_EQ(memberNames<NotificationType>().first(), "invoiceOverdue");
    EXPECT_EQ(memberNames<NotificationType>().last(), "test");
}

TEST(NotificationTypesTest, IdsAreStableAcrossRunsAndNonNegative) {
    // Values of the first four SHA-256 bytes (low 31 bits) computed independently.
    EXPECT_EQ(notificationIdFor("low_stock:item-1"), 1766124892);
    EXPECT_EQ(notificationIdFor("reminder:job:42"), 2031119718);
    // Equal ids would collapse in the set, so a final size of 1000 means that no two of these keys
    // collided.
    QSet<int> seen;
    for (int i = 0; i < 1000; ++i) {
        const int id = notificationIdFor(QString("low_stock:%1").arg(i));
        EXPECT_GE(id, 0);
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 1000);
}

// Switches held in memory; counts backend reads.
class FakePrefs : public NotificationPreferenceSource {
public:
    bool master = true;
    std::optional<QString> user = QString("user-1");
    bool online = true;
    // A row holds the switch first and whether it was synced second: {false, true} is off and
    // known to the backend. The keys are preference types, not enum members.
    std::map<QString, LocalPreferenceRow> local;
    std::map<QString, bool> remote;
    bool localFails = false;
    bool slowLocal = false;  // each local read waits a moment: applications overlap
    bool remoteFails = false;
    int remoteReads = 0;

    bool masterEnabled() override { return master; }
    std::optional<QString> currentUserId() override { return user; }
    bool isOnline() override { return online; }
    QCoro::Task<std::optional<LocalPreferenceRow>> readLocal(QString, QString type) override {
        // Thrown inside the coroutine, so the error reaches whoever awaits the read, as a real
        // database failure would.
        if (localFails) throw std::runtime_error("disk gone");
        // A real timer, unlike the manual one used for reminders: it needs the event loop to run,
        // and advancing the manual timers does not finish it.
        if (slowLocal) co_await QCoro::sleepFor(std::chrono::milliseconds(30));
        auto it = local.find(type);
        if (it == local.end()) co_return std::nullopt;
        co_return it->second;
    }
    QCoro::Task<std::optional<bool>> readRemote(QString, QString type) override {
        // Counted before the failure check, so a failed read counts as well.
        ++remoteReads;
        if (remoteFails) throw std::runtime_error("backend unreachable");
        auto it = remote.find(type);
        if (it == remote.end()) co_return std::nullopt;
        co_return it->second;
    }
};

// One row of the decision table: arrange fills a fresh set of preferences. The name becomes part
// of the test's name, so it has to be unique and made of letters, digits and underscores.
struct PrefCase {
    const char* name;
    std::function<void(FakePrefs&)> arrange;
    NotificationType type;
    bool enabled;
};

class PreferenceDecisionTest : public ::testing::TestWithParam<PrefCase> {};

// The center is built anew for each case, because it remembers backend answers and would carry one
// case into the next.
TEST_P(PreferenceDecisionTest, Decides) {
    FakePrefs prefs;
    GetParam().arrange(prefs);
    LocalHandler handler;
    ReminderTimers timers(nullptr, &handler);
    NotificationCenter center(&handler, &prefs, &timers);
    EXPECT_EQ(QCoro::waitFor(center.isTypeEnabled(GetParam().type)), GetParam().enabled);
}

// The order of decision that these cases pin down: the master switch, then being signed out, then
// an unsynced local row, then the backend if online, then the synced local row, and finally
// enabled by default. Each case sets a lower source to the opposite value where that is needed to
// prove who decides.
INSTANTIATE_TEST_SUITE_P(
    Table, PreferenceDecisionTest,
    ::testing::Values(PrefCase{"master_off_wins",
                               [](FakePrefs& p) {
                                   // The backend says on, so an off result can only come from the
                                   // master switch.
                                   p.master = false;
                                   p.remote["low_stock"] = true;
                               },
                               NotificationType::lowStock, false},
                      PrefCase{"signed_out_all_enabled",
                               [](FakePrefs& p) {
                                   // Without a user the backend row belongs to nobody and is
                                   // ignored, which leaves the type enabled.
                                   p.user.reset();
                                   p.remote["low_stock"] = false;
                               },
                               NotificationType::lowStock, true},
                      PrefCase{"unsynced_local_off_decides",
                               [](FakePrefs& p) {
                                   // Off and not yet sent. The type asked for is the calendar
                                   // invoice reminder, so the case also shows that the shared
                                   // invoice key is used for the lookup.
                                   p.local["invoice_notifications"] = {false, false};
                                   p.remote["invoice_notifications"] = true;
                               },
                               NotificationType::calendarInvoiceReminder, false},
                      PrefCase{"synced_local_off_online_backend_decides",
                               [](FakePrefs& p) {
                                   // The local off was already synced, so it may be out of date,
                                   // and the backend's newer on wins while online.
                                   p.local["low_stock"] = {false, true};
                                   p.remote["low_stock"] = true;
                               },
                               NotificationType::lowStock, true},
                      PrefCase{"synced_local_off_offline_local_decides",
                               [](FakePrefs& p) {
                                   // The same two rows as in the previous case; being offline is
                                   // the only difference and turns the result round.
                                   p.local["low_stock"] = {false, true};
                                   p.remote["low_stock"] = true;
                                   p.online = false;
                               },
                               NotificationType::lowStock, false},
                      PrefCase{"no_rows_enabled", [](FakePrefs&) {}, NotificationType::formSubmission, true},
                      PrefCase{"backend_unreachable_no_local", [](FakePrefs& p) { p.remoteFails = true; },
                               NotificationType::lowStock, true},
                      PrefCase{"backend_unreachable_local_off",
                               [](FakePrefs& p) {
                                   // The failed backend read is swallowed and the synced local row
                                   // decides, instead of the default.
                                   p.remoteFails = true;
                                   p.local["low_stock"] = {false, true};
                               },
                               NotificationType::lowStock, false},
                      PrefCase{"local_read_fails_counts_as_no_row",
                               [](FakePrefs& p) {
                                   // Offline, so no backend answer can cover for the failed local
                                   // read; what remains is the default.
                                   p.localFails = true;
                                   p.online = false;
                               },
                               NotificationType::lowStock, true},
                      PrefCase{"backend_off", [](FakePrefs& p) { p.remote["calendar_job_reminder"] = false; },
                               NotificationType::calendarJobReminder, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Every type reads the switch of its key: types that share a key go off together,
// no rows at all leave every type on, and the master switch turns every one off.
TEST(PreferenceKeysTest, EveryTypeFollowsTheSwitchOfItsKey) {
    using T = NotificationType;
    const std::pair<T, const char*> keys[] = {
        {T::invoiceOverdue, "invoice_notifications"},
        {T::invoiceDueSoon, "invoice_notifications"},
        {T::calendarInvoiceReminder, "invoice_notifications"},
        {T::lowStock, "low_stock"},
        {T::formSubmission, "form_submission"},
        {T::calendarJobReminder, "calendar_job_reminder"},
        {T::calendarTodoReminder, "calendar_todo_reminder"},
        {T::calendarExpenseReminder, "calendar_expense_reminder"},
        {T::calendarInboundReminder, "calendar_inbound_reminder"},
        {T::feedbackReply, "feedback_reply"},
        {T::adminFeedback, "admin_feedback"},
        {T::adminSuggestion, "admin_suggestion"},
        {T::test, "test"},
    };
    // A new type that is not added to the table stops the test here.
    ASSERT_EQ(std::size(keys), std::size_t(memberNames<NotificationType>().size()));
    // Returns the decision of a fresh center, so no answer is remembered between the three checks
    // made for a type.
    const auto decide = [](FakePrefs& prefs, T type) {
        LocalHandler handler;
        ReminderTimers timers(nullptr, &handler);
        NotificationCenter center(&handler, &prefs, &timers);
        return QCoro::waitFor(center.isTypeEnabled(type));
    };
    for (const auto& [type, key] : keys) {
        SCOPED_TRACE(key);
        EXPECT_EQ(notificationPreferenceType(type), QString::fromLatin1(key));
        FakePrefs none;
        EXPECT_TRUE(decide(none, type));
        FakePrefs masterOff;
        masterOff.master = false;
        EXPECT_FALSE(decide(masterOff, type));
        // The invoice overdue switch, turned off here and not yet sent.
        FakePrefs overdueOff;
        // One local row is written under the key of the overdue type. The three invoice types
        // share that key and go off; the types with other keys stay on.
        overdueOff.local[notificationPreferenceType(T::invoiceOverdue)] = {false, false};
        EXPECT_EQ(decide(overdueOff, type), QLatin1String(key) != QLatin1String("invoice_notifications"));
    }
}

TEST(PreferenceCacheTest, BackendIsAskedOncePerTypeUntilInvalidated) {
    // The clock stands still during the repeated questions, so a remembered answer cannot expire
    // between them.
    Clock::setNowForTesting(Instant::utc(2026, 5, 1, 8));
    FakePrefs prefs;
    prefs.remote["low_stock"] = false;
    LocalHandler handler;
    ReminderTimers timers(nullptr, &handler);
    NotificationCenter center(&handler, &prefs, &timers);
    // The first round reads the backend and the other four reuse its answer, which is why the
    // counter ends at one.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(QCoro::waitFor(center.isTypeEnabled(NotificationType::lowStock)));
    EXPECT_EQ(prefs.remoteReads, 1);
    // The change alone would go unnoticed while the old answer is remembered; the invalidation
    // makes the next question read again.
    prefs.remote["low_stock"] = true;
    center.invalidatePreferences();
    EXPECT_TRUE(QCoro::waitFor(center.isTypeEnabled(NotificationType::lowStock)));
    EXPECT_EQ(prefs.remoteReads, 2);
    // After 61 seconds without an invalidation the remembered answer is too old, and a third read
    // follows.
    Clock::advanceForTesting(std::chrono::seconds(61));
    QCoro::waitFor(center.isTypeEnabled(NotificationType::lowStock));
    EXPECT_EQ(prefs.remoteReads, 3) << "answers expire";
    Clock::setNowForTesting(std::nullopt);
}

// Everything below talks to a notification service on a private session bus.
class DesktopNotificationTest : public ::testing::Test {
protected:
    // One bus daemon serves the whole suite, since starting a process for each test would be slow.
    // Tests stay apart through their own connections.
    static void SetUpTestSuite() { bus = new PrivateBus(); }
    static void TearDownTestSuite() {
        delete bus;
        bus = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(bus->isRunning()) << "dbus-daemon could not be started";
        // Qt keeps D-Bus connections in a process-wide table by name, so each test needs names of
        // its own.
        static int n = 0;
        serverName = QString("qw-notify-server-%1").arg(++n);
        clientName = QString("qw-notify-client-%1").arg(n);
        QDBusConnection server = bus->connect(serverName);
        ASSERT_TRUE(server.isConnected());
        ASSERT_TRUE(server.registerService("org.freedesktop.Notifications"));
        // The service name and the object are in place before the client connects, so that the
        // center's start-up finds a notification service. Slots receive the calls, and signals
        // carry clicks back.
        ASSERT_TRUE(server.registerObject("/org/freedesktop/Notifications", &fake,
                                          QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        client = std::make_unique<FreedesktopNotificationClient>(bus->connect(clientName));
        handler = std::make_unique<LocalHandler>(client.get());
        reminders = std::make_unique<ReminderTimers>(&timers, handler.get());
        center = std::make_unique<NotificationCenter>(handler.get(), &prefs, reminders.get());
        QCoro::waitFor(center->init());
        ASSERT_TRUE(handler->initialized());
        // Installed after initialisation; routes then collects each delivered click in order.
        center->setTapHandler([this](const QString& r) { routes << r; });
        // Reminder tests count from this moment, 10:00 local time on 10 June 2026.
        Clock::setNowForTesting(Instant::local(2026, 6, 10, 10, 0));
    }

    void TearDown() override {
        Clock::setNowForTesting(std::nullopt);
        // Each object holds pointers to the ones made before it, so the last made goes first. The
        // bus connections are closed once nobody uses them.
        center.reset();
        reminders.reset();
        handler.reset();
        client.reset();
        QDBusConnection::disconnectFromBus(clientName);
        QDBusConnection::disconnectFromBus(serverName);
    }

    // Lets D-Bus traffic (calls, signals) arrive.
    void settle(int ms = 50) { QCoro::waitFor(QCoro::sleepFor(std::chrono::milliseconds(ms))); }
    // Moves the program clock and the timers together.
    void advance(std::chrono::minutes by) {
        // The clock moves before the timers, so a callback that fires already reads the new time.
        // The settling afterwards lets notices sent by those callbacks reach the fake service.
        Clock::advanceForTesting(by);
        timers.advance(by);
        settle();
    }

    static inline PrivateBus* bus = nullptr;
    QString serverName, clientName;
    FakeNotificationServer fake;
    FakePrefs prefs;
    ManualTimerSource timers;
    std::unique_ptr<FreedesktopNotificationClient> client;
    std::unique_ptr<LocalHandler> handler;
    std::unique_ptr<ReminderTimers> reminders;
    std::unique_ptr<NotificationCenter> center;
    QStringList routes;
};

TEST_F(DesktopNotificationTest, ShowsEscapedTextWithDefaultActionAndRoutesTheClick) {
    QCoro::waitFor(center->notifyIfEnabled(NotificationType::lowStock, "low_stock:item-1",
                                           {{"itemName", "<b>Bolt & Nut</b>"}, {"qty", "2"}}));
    ASSERT_EQ(fake.notifies.size(), 1);
    const auto& n = fake.notifies[0];
    EXPECT_EQ(n.summary, "Low stock");
    // Names are user text, and a notice body may be read as markup, so "<", ">" and "&" are
    // escaped before sending.
    EXPECT_EQ(n.body, "&lt;b&gt;Bolt &amp; Nut&lt;/b&gt; is running low (2 left).");
    EXPECT_EQ(n.actions, (QStringList{"default", "Open"}));
    // The click comes back as a bus signal, so the route appears a little later and has to be
    // waited for.
    fake.click(n.id);
    ASSERT_TRUE(qw::test::waitUntil([&] { return !routes.isEmpty(); }));
    EXPECT_EQ(routes, QStringList{"/inventory"});
}

TEST_F(DesktopNotificationTest, SameKeyReplacesDifferentItemsWithTheSameNameDoNot) {
    QCoro::waitFor(center->notifyIfEnabled(NotificationType::lowStock, "low_stock:item-1",
                                           {{"itemName", "Blank key"}, {"qty", "1"}}));
    QCoro::waitFor(center->notifyIfEnabled(NotificationType::lowStock, "low_stock:item-1",
                                           {{"itemName", "Blank key"}, {"qty", "0"}}));
    QCoro::waitFor(center->notifyIfEnabled(NotificationType::lowStock, "low_stock:item-2",
                                           {{"itemName", "Blank key"}, {"qty", "3"}}));
    ASSERT_EQ(fake.notifies.size(), 3);
    // The key, not the text, identifies a notice. The second call for item-1 passes the id of the
    // first, while item-2 passes 0, which asks the service for a new notice even though the item
    // name is the same.
    EXPECT_EQ(fake.notifies[1].replaces, fake.notifies[0].id) << "same item: replaced";
    EXPECT_EQ(fake.notifies[2].replaces, 0u) << "other item of the same name: its own notice";
    EXPECT_NE(fake.notifies[2].id, fake.notifies[0].id);
}

TEST_F(DesktopNotificationTest, DisabledTypeSendsNothing) {
    prefs.remote["low_stock"] = false;
    QCoro::waitFor(
        center->notifyIfEnabled(NotificationType::lowStock, "low_stock:item-1", {{"itemName", "x"}, {"qty", "1"}}));
    EXPECT_TRUE(fake.notifies.isEmpty());
}

// One notice per customer and minute: a second form in the same minute replaces the first.
TEST_F(DesktopNotificationTest, FormSubmissionNoticeIsKeyedByCustomerAndMinute) {
    DeviceTokenRepo tokens;
    fireSignal(tokens);  // settled without a push token: the notice is this device's to show
    struct Step {
        const char* name;
        Instant at;
    };
    // The minute is a calendar minute and not a span of sixty seconds: 10:00:05 and 10:00:59 fall
    // together, while 10:01:00, one second later, starts a new notice. Bo shares that last minute
    // with Ada and still gets a separate one.
    const std::vector<Step> steps = {{"Ada", Instant::utc(2026, 6, 10, 10, 0, 5)},
                                     {"Ada", Instant::utc(2026, 6, 10, 10, 0, 59)},
                                     {"Ada", Instant::utc(2026, 6, 10, 10, 1, 0)},
                                     {"Bo", Instant::utc(2026, 6, 10, 10, 1, 0)}};
    for (const Step& s : steps) {
        Clock::setNowForTesting(s.at);
        QCoro::waitFor(notifyNewFormSubmission(s.name, *center, tokens));
    }
    ASSERT_EQ(fake.notifies.size(), 4);
    EXPECT_EQ(fake.notifies[0].summary, "Form received");
    EXPECT_EQ(fake.notifies[0].body, "Ada sent a form.");
    EXPECT_EQ(fake.notifies[1].replaces, fake.notifies[0].id) << "same customer, same minute";
    EXPECT_EQ(fake.notifies[2].replaces, 0u) << "the next minute";
    EXPECT_EQ(fake.notifies[3].replaces, 0u) << "another customer";
    EXPECT_EQ(fake.notifies[3].body, "Bo sent a form.");
    fake.click(fake.notifies[3].id);
    ASSERT_TRUE(qw::test::waitUntil([&] { return !routes.isEmpty(); }));
    EXPECT_EQ(routes, QStringList{"/clients?action=form-links"});
}

TEST_F(DesktopNotificationTest, ClickBeforeTheAppRootIsReadyIsDeliveredLater) {
    // Taking the handler away plays a program whose main window is not up yet.
    center->setTapHandler({});
    // No text arguments are needed, since only the route behind the click matters here.
    QCoro::waitFor(center->notifyIfEnabled(NotificationType::lowStock, "low_stock:a", {}));
    QCoro::waitFor(center->notifyIfEnabled(NotificationType::formSubmission, "form_submission:b", {}));
    fake.click(fake.notifies[0].id);
    fake.click(fake.notifies[1].id);
    // Other programs' notices send the same signal on a shared desktop, so an unknown id must
    // leave the waiting route untouched.
    fake.click(9999);  // not ours
    settle();
    EXPECT_EQ(center->pendingRoute(), std::optional<QString>("/clients?action=form-links"));
    // Delivery happens inside this call, with no waiting, and empties the pending slot. There is
    // room for one route, so the low stock click made first is gone.
    center->setTapHandler([this](const QString& r) { routes << r; });
    EXPECT_EQ(routes, QStringList{"/clients?action=form-links"}) << "the later click replaces the earlier";
    EXPECT_FALSE(center->pendingRoute().has_value());
}

// Builds an entry that qualifies for a reminder if its date is far enough ahead; tests change
// single fields to make it drop out. The source id becomes the last part of the key, so "42" gives
// "reminder:job:42".
ReminderEntry job(const QString& id, Instant when, const QString& status = "PENDING") {
    ReminderEntry e;
    e.kind = CalendarEventType::job;
    e.sourceId = id;
    e.title = "Rekey front door";
    e.date = when;
    e.status = status;
    return e;
}

TEST_F(DesktopNotificationTest, ReminderFiresOnceAtItsTimeAndRoutes) {
    RemindersSyncer syncer(center.get(), &timers);
    // A job at 14:30 is announced one hour before, at 13:30 on 11 June.
    QCoro::waitFor(syncer.applyReminders({job("42", Instant::local(2026, 6, 11, 14, 30))}));
    EXPECT_EQ(syncer.scheduledKeys(), QSet<QString>{"reminder:job:42"});
    // From 10:00, 27 hours and 29 minutes lead to 13:29 on the next day, one minute short of the
    // reminder.
    advance(std::chrono::minutes(27 * 60 + 29));  // 13:29 the next day
    EXPECT_TRUE(fake.notifies.isEmpty());
    advance(std::chrono::minutes(1));  // 13:30
    // The fired timer's notice crosses the bus; a loaded machine can take longer than one settle.
    ASSERT_TRUE(qw::test::waitUntil([&] { return !fake.notifies.isEmpty(); }));
    settle();
    ASSERT_EQ(fake.notifies.size(), 1);
    EXPECT_EQ(fake.notifies[0].summary, "Reminder");
    EXPECT_EQ(fake.notifies[0].body, "Job: Rekey front door");
    // A full day more shows that the timer does not repeat.
    advance(std::chrono::minutes(24 * 60));
    EXPECT_EQ(fake.notifies.size(), 1) << "fires once";
    fake.click(fake.notifies[0].id);
    ASSERT_TRUE(qw::test::waitUntil([&] { return !routes.isEmpty(); }));
    EXPECT_EQ(routes, QStringList{"/calendar"});
}

TEST_F(DesktopNotificationTest, DisabledReminderTypeIsNeverScheduled) {
    // The switch is consulted when the list is applied, so a disabled type gets no timer at all
    // rather than one that fires silently.
    prefs.remote["calendar_job_reminder"] = false;
    RemindersSyncer syncer(center.get(), &timers);
    QCoro::waitFor(syncer.applyReminders({job("42", Instant::local(2026, 6, 11, 14, 30))}));
    EXPECT_TRUE(syncer.scheduledKeys().isEmpty());
    advance(std::chrono::minutes(3 * 24 * 60));
    EXPECT_TRUE(fake.notifies.isEmpty());
}

TEST_F(DesktopNotificationTest, FinishedJobLosesItsReminderAndShownNotice) {
    RemindersSyncer syncer(center.get(), &timers);
    // A shown notification for the job already exists.
    QCoro::waitFor(handler->show(NotificationType::calendarJobReminder, {{"title", "x"}}, "reminder:job:42"));
    QCoro::waitFor(syncer.applyReminders({job("42", Instant::local(2026, 6, 11, 14, 30))}));
    ASSERT_TRUE(reminders->isScheduled("reminder:job:42"));
    // The same job comes again as "done". Applying the list cancels its timer and also withdraws
    // the notice on screen; the lowercase status counts as finished.
    QCoro::waitFor(syncer.applyReminders({job("42", Instant::local(2026, 6, 11, 14, 30), "done")}));
    settle();
    EXPECT_FALSE(reminders->isScheduled("reminder:job:42"));
    EXPECT_TRUE(syncer.scheduledKeys().isEmpty());
    EXPECT_EQ(fake.closed, QList<uint>{fake.notifies[0].id});
    advance(std::chrono::minutes(2 * 24 * 60));
    // The one notice is the one shown by hand above.
    EXPECT_EQ(fake.notifies.size(), 1) << "no reminder fired";
}

TEST_F(DesktopNotificationTest, StopCancelsEverything) {
    RemindersSyncer syncer(center.get(), &timers);
    // The second job starts at midnight and the first in the afternoon, so the stop has to cancel
    // timers made by both time rules.
    QCoro::waitFor(syncer.applyReminders(
        {job("1", Instant::local(2026, 6, 11, 14, 30)), job("2", Instant::local(2026, 6, 12, 0, 0))}));
    EXPECT_EQ(reminders->count(), 2);
    QCoro::waitFor(syncer.stop());
    EXPECT_EQ(reminders->count(), 0);
    EXPECT_TRUE(syncer.scheduledKeys().isEmpty());
    advance(std::chrono::minutes(3 * 24 * 60));
    EXPECT_TRUE(fake.notifies.isEmpty());
}

// A calendar feed the test delivers lists into.
struct PushedFeed {
    // The far end of the stream. Starting stores the list callback and stopping drops it, so a
    // later push has no effect. Both flags stay set, so a test can ask what happened.
    struct Source : ListStream<ReminderEntry>::Source {
        ListStream<ReminderEntry>::OnList onList;
        bool started = false;
        bool stopped = false;
        void start(ListStream<ReminderEntry>::OnList l, ListStream<ReminderEntry>::OnError,
                   ListStream<ReminderEntry>::OnDone) override {
            started = true;
            onList = std::move(l);
        }
        void stop() override {
            stopped = true;
            onList = {};
        }
    };
    std::shared_ptr<Source> source = std::make_shared<Source>();
    // The stream shares ownership of the source, so the test can still push and read the flags
    // after handing the stream over.
    ListStream<ReminderEntry> stream() { return ListStream<ReminderEntry>(source); }
    void push(const std::vector<ReminderEntry>& list) {
        if (source->onList) source->onList(list);
    }
};

class FeedRemindersTest : public DesktopNotificationTest {
protected:
    // The switch reads the fake preferences' master flag; changed() plays a settings change.
    RemindersSyncer::NotificationSwitch notificationSwitch() {
        // The value is read from the flag at each call, so a test first changes prefs.master and
        // then calls changed(). The returned connection is empty and cannot silence the stored
        // callback; a call after a stop still goes through, and the syncer has to ignore it.
        RemindersSyncer::NotificationSwitch sw;
        sw.enabled = [this] { return prefs.master; };
        sw.onChange = [this](std::function<void()> callback) {
            changed = std::move(callback);
            return QMetaObject::Connection();
        };
        return sw;
    }
    // The debounce passes and the application it starts finishes (its cancellations go
    // over the bus).
    void debounce(const RemindersSyncer& syncer) {
        // Advancing the timers starts the application, but its preference reads and bus calls
        // finish in the event loop, hence the wait.
        timers.advance(RemindersSyncer::kDebounce);
        ASSERT_TRUE(qw::test::waitUntil([&] { return !syncer.applying(); }));
    }
    std::function<void()> changed;
};

TEST_F(FeedRemindersTest, SignOutEndsTheFeedAndTheNextAccountGetsOnlyItsOwnReminders) {
    RemindersSyncer syncer(center.get(), &timers);
    PushedFeed first, ignored, second;
    syncer.ensureStarted(first.stream(), notificationSwitch());
    // Nothing was stopped in between, so this call must leave the first feed in charge and never
    // start the other.
    syncer.ensureStarted(ignored.stream(), notificationSwitch());
    EXPECT_TRUE(first.source->started);
    EXPECT_FALSE(ignored.source->started) << "already started: the second feed is not followed";

    first.push({job("a1", Instant::local(2026, 6, 11, 14, 30))});
    debounce(syncer);
    EXPECT_EQ(syncer.scheduledKeys(), QSet<QString>{"reminder:job:a1"});

    // Stopping ends the feed and cancels the first account's timers, and only then can a new feed
    // be accepted.
    QCoro::waitFor(syncer.stop());
    EXPECT_TRUE(first.source->stopped);
    EXPECT_FALSE(syncer.isStarted());
    EXPECT_EQ(reminders->count(), 0);

    ReminderEntry theirs = job("b1", Instant::local(2026, 6, 11, 15, 0));
    // A different title makes the body show whose reminder fired.
    theirs.title = "Cut spare key";
    syncer.ensureStarted(second.stream(), notificationSwitch());
    ASSERT_TRUE(second.source->started);
    second.push({theirs});
    debounce(syncer);
    EXPECT_EQ(syncer.scheduledKeys(), QSet<QString>{"reminder:job:b1"});

    // Three days cover the times of both accounts' jobs, so a timer left over from the first
    // account would fire too and be counted.
    advance(std::chrono::minutes(3 * 24 * 60));
    ASSERT_TRUE(qw::test::waitUntil([&] { return !fake.notifies.isEmpty(); }));
    settle();
    ASSERT_EQ(fake.notifies.size(), 1) << "only the second account's reminder fires";
    EXPECT_EQ(fake.notifies[0].body, "Job: Cut spare key");
}

TEST_F(FeedRemindersTest, ABurstOfDeliveriesGivesOneApplicationAndTheSwitchReapplies) {
    RemindersSyncer syncer(center.get(), &timers);
    PushedFeed feed;
    syncer.ensureStarted(feed.stream(), notificationSwitch());
    const std::vector<ReminderEntry> last = {job("1", Instant::local(2026, 6, 11, 14, 30)),
                                             job("2", Instant::local(2026, 6, 12, 9, 0))};
    feed.push({job("1", Instant::local(2026, 6, 11, 14, 30))});
    // Each delivery restarts the 500 ms wait. The lists arrive at 0, 200 and 400 ms, so at 899 ms
    // nothing has been applied, although the first list is long past its own 500 ms.
    timers.advance(std::chrono::milliseconds(200));
    feed.push({job("3", Instant::local(2026, 6, 11, 16, 0))});
    timers.advance(std::chrono::milliseconds(200));
    feed.push(last);
    timers.advance(std::chrono::milliseconds(499));
    EXPECT_EQ(syncer.applyCount(), 0);
    debounce(syncer);
    EXPECT_EQ(syncer.applyCount(), 1);
    // Job 3 appeared only in a middle delivery and never gets a reminder.
    EXPECT_EQ(syncer.scheduledKeys(), (QSet<QString>{"reminder:job:1", "reminder:job:2"}));

    ASSERT_TRUE(changed);
    // The value is still on, so no second application is started.
    changed();  // a change that leaves the switch as it was
    debounce(syncer);
    EXPECT_EQ(syncer.applyCount(), 1);

    // Switching off applies again and removes the timers, but the last list is kept for the way
    // back.
    prefs.master = false;
    changed();
    debounce(syncer);
    EXPECT_TRUE(syncer.scheduledKeys().isEmpty());
    EXPECT_EQ(reminders->count(), 0);

    prefs.master = true;
    changed();
    debounce(syncer);
    EXPECT_EQ(syncer.scheduledKeys(), (QSet<QString>{"reminder:job:1", "reminder:job:2"}))
        << "back on without a new delivery";
    EXPECT_EQ(reminders->count(), 2);

    QCoro::waitFor(syncer.stop());
    // Both changes after the stop would trigger an application in a running syncer, so an
    // unchanged count shows that they are ignored.
    const int applied = syncer.applyCount();
    prefs.master = false;
    changed();
    prefs.master = true;
    changed();
    debounce(syncer);
    EXPECT_EQ(syncer.applyCount(), applied) << "after the stop the listener is gone";
}

TEST_F(FeedRemindersTest, ApplicationsRunOneAtATimeAndTheLatestListWins) {
    RemindersSyncer syncer(center.get(), &timers);
    PushedFeed feed;
    syncer.ensureStarted(feed.stream(), notificationSwitch());
    // Slow preference reads hold the first application open. Advancing the manual timers does not
    // run the event loop, so the two later lists are certain to arrive while it is still busy.
    prefs.slowLocal = true;
    feed.push({job("1", Instant::local(2026, 6, 11, 14, 30)), job("2", Instant::local(2026, 6, 11, 15, 0))});
    timers.advance(RemindersSyncer::kDebounce);  // the first application starts and waits on its read
    feed.push({job("3", Instant::local(2026, 6, 11, 16, 0))});
    timers.advance(RemindersSyncer::kDebounce);
    feed.push({job("4", Instant::local(2026, 6, 11, 17, 0))});
    timers.advance(RemindersSyncer::kDebounce);
    EXPECT_EQ(syncer.applyCount(), 1) << "the later lists wait for the running application";
    // When the first application ends, the waiting one follows before applying() turns false, so
    // one wait covers both.
    ASSERT_TRUE(qw::test::waitUntil([&] { return !syncer.applying(); }));
    EXPECT_EQ(syncer.applyCount(), 2) << "of the waiting lists only the latest is applied";
    // The list with job 3 was replaced while it waited. Jobs 1 and 2 were scheduled by the first
    // application and are cancelled by the second, because they are not in the latest list.
    EXPECT_EQ(syncer.scheduledKeys(), QSet<QString>{"reminder:job:4"});
    EXPECT_EQ(reminders->count(), 1);
}

// Reminder rules without a bus.
class ReminderRulesTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setNowForTesting(Instant::local(2026, 6, 10, 10, 0)); }
    void TearDown() override { Clock::setNowForTesting(std::nullopt); }
};

TEST_F(ReminderRulesTest, ReminderTimes) {
    struct Case {
        Instant date;
        Instant expected;
    };
    // The usual rule is one hour before: 14:30 gives 13:30, and 00:15 gives 23:15 on the day
    // before. Exactly midnight means a day without a time, and its reminder comes at 09:00 that
    // same day.
    const std::vector<Case> cases = {
        {Instant::local(2026, 6, 11, 14, 30), Instant::local(2026, 6, 11, 13, 30)},
        {Instant::local(2026, 6, 11, 0, 0), Instant::local(2026, 6, 11, 9, 0)},
        {Instant::local(2026, 6, 11, 0, 15), Instant::local(2026, 6, 10, 23, 15)},
    };
    for (const auto& c : cases) {
        ReminderEntry e = job("x", c.date);
        EXPECT_EQ(RemindersSyncer::reminderTimeFor(e).microsSinceEpoch(), c.expected.microsSinceEpoch())
            << c.date.toString().toStdString();
    }
}

TEST_F(ReminderRulesTest, FinishedByKindAndStatus) {
    struct Case {
        CalendarEventType kind;
        std::optional<QString> status;
        bool finished;
    };
    // Status is compared without regard to case and its meaning depends on the kind. A done,
    // completed or cancelled job is finished. An invoice is open while sent or partly paid, and
    // one without a status counts as finished. To-dos and expenses stay unfinished here even with
    // such a status.
    const std::vector<Case> cases = {
        {CalendarEventType::job, QString("DONE"), true},
        {CalendarEventType::job, QString("cancel"), true},
        {CalendarEventType::job, QString("COMPLETED"), true},
        {CalendarEventType::job, QString("ACTIVE"), false},
        {CalendarEventType::invoiceDue, QString("partial"), false},
        {CalendarEventType::invoiceDue, QString("SENT"), false},
        {CalendarEventType::invoiceDue, QString("paid"), true},
        {CalendarEventType::invoiceDue, std::nullopt, true},
        {CalendarEventType::todo, QString("DONE"), false},
        {CalendarEventType::expense, QString("PAID"), false},
    };
    for (const auto& c : cases) {
        ReminderEntry e;
        e.kind = c.kind;
        e.status = c.status;
        EXPECT_EQ(RemindersSyncer::isFinished(e), c.finished)
            << memberName(c.kind).toStdString() << " " << c.status.value_or("<none>").toStdString();
    }
}

TEST_F(ReminderRulesTest, ApplySkipsPastForecastsAndFinished) {
    FakePrefs prefs;
    LocalHandler handler;  // never initialised: nothing reaches a desktop
    ManualTimerSource timers;
    ReminderTimers reminders(&timers, &handler);
    NotificationCenter center(&handler, &prefs, &reminders);
    RemindersSyncer syncer(&center, &timers);
    // Its date lies well ahead, so being a forecast is what keeps it out.
    ReminderEntry forecast = job("f", Instant::local(2026, 6, 20, 12, 0));
    forecast.kind = CalendarEventType::recurringExpenseFuture;
    forecast.isForecast = true;
    ReminderEntry todoToday = job("t", Instant::local(2026, 6, 10, 0, 0));  // 09:00 today: past
    todoToday.kind = CalendarEventType::todo;
    // Copies the kind along with the rest; only the id and the day differ, and 09:00 tomorrow is
    // still to come.
    ReminderEntry todoTomorrow = todoToday;
    todoTomorrow.sourceId = "t2";
    todoTomorrow.date = Instant::local(2026, 6, 11, 0, 0);
    ReminderEntry inbound = job("i", Instant::local(2026, 6, 12, 8, 0));
    inbound.kind = CalendarEventType::inboundExpected;
    QCoro::waitFor(
        syncer.applyReminders({forecast, todoToday, todoTomorrow, job("soon", Instant::local(2026, 6, 10, 10, 30)),
                               job("done", Instant::local(2026, 6, 12, 12, 0), "DONE"), inbound}));
    EXPECT_EQ(syncer.scheduledKeys(), (QSet<QString>{"reminder:todo:t2", "reminder:inboundExpected:i"}));
}

TEST_F(ReminderRulesTest, BurstIsDebouncedAndMasterToggleReapplies) {
    FakePrefs prefs;
    LocalHandler handler;
    ManualTimerSource timers;
    ReminderTimers reminders(&timers, &handler);
    NotificationCenter center(&handler, &prefs, &reminders);
    RemindersSyncer syncer(&center, &timers);
    syncer.schedule({job("1", Instant::local(2026, 6, 11, 14, 30))});
    // The second list arrives at 300 ms and restarts the wait, so the application is due at 800
    // ms: nothing at 799 and one at 800.
    timers.advance(std::chrono::milliseconds(300));
    syncer.schedule({job("1", Instant::local(2026, 6, 11, 14, 30)), job("2", Instant::local(2026, 6, 11, 15, 0))});
    timers.advance(std::chrono::milliseconds(499));
    EXPECT_EQ(syncer.applyCount(), 0);
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(syncer.applyCount(), 1);
    EXPECT_EQ(syncer.scheduledKeys().size(), 2);

    syncer.notificationsSwitched(true);  // first value only recorded
    timers.advance(std::chrono::seconds(1));
    EXPECT_EQ(syncer.applyCount(), 1);
    // The flag read by the center and the value reported to the syncer are changed together, as a
    // real settings change would do.
    prefs.master = false;
    syncer.notificationsSwitched(false);
    timers.advance(std::chrono::seconds(1));
    EXPECT_EQ(syncer.applyCount(), 2);
    EXPECT_TRUE(syncer.scheduledKeys().isEmpty()) << "switched off: reminders cancelled";
    EXPECT_EQ(reminders.count(), 0);
    prefs.master = true;
    syncer.notificationsSwitched(true);
    timers.advance(std::chrono::seconds(1));
    EXPECT_EQ(syncer.applyCount(), 3);
    // Both reminders return from the list scheduled before the switch went off; no new list was
    // passed in.
    EXPECT_EQ(syncer.scheduledKeys().size(), 2);
}

}  // namespace
}  // namespace qw
