// The calendar feed over a real database: which records of each kind become
// entries and how, the merged list in date order, a failing source beside the
// others, and the recurring-expense forecast with its paid days, its horizon
// and its recomputation after an expense change or an hour.
#include "core/log.h"
#include "features/calendar/calendar_repo.h"
#include "features_fixture.h"
#include "platform/reminders_syncer.h"

namespace qw {
namespace {

using test::await;

// Rows hold dates as UTC text, so a local midnight is stored under the day before: 12 March 00:00
// in Berlin becomes 11 March 23:00 UTC.
QString utcText(const Instant& t) { return toUtcIso(t); }

// Time stands still at noon on 10 March 2026 in Berlin, and the repo's timers move only when a
// test advances them. Delays can thus be checked to the millisecond, while database reads still
// finish on their own and have to be waited for.
class CalendarFeedTest : public test::FeaturesTest {
protected:
    void SetUp() override {
        FeaturesTest::SetUp();
        // The date is read in the zone set by the zone member, which is constructed before SetUp
        // runs.
        Clock::setNowForTesting(Instant::local(2026, 3, 10, 12));
        me = signIn();
        repo = std::make_unique<CalendarRepo>(deps());
        repo->setTimerSource(&timers_);
    }
    void TearDown() override {
        // The repo was built on the fixture's dependencies and timers, so it goes before the base
        // class takes those down.
        repo.reset();
        Clock::setNowForTesting(std::nullopt);
        FeaturesTest::TearDown();
    }

    // Listens to a stream and keeps every list it delivers.
    struct Recorder {
        std::vector<std::vector<CalendarEntry>> lists;
        ListStream<CalendarEntry> stream;
        // The listener keeps a pointer to this recorder, so a recorder must stay where it was
        // built: moving or copying one would leave the listener writing to the old place.
        explicit Recorder(ListStream<CalendarEntry> s) : stream(std::move(s)) {
            stream.listen([this](const std::vector<CalendarEntry>& l) { lists.push_back(l); });
        }
        // Needs at least one delivered list, so the waits in the tests check for an empty lists
        // first.
        const std::vector<CalendarEntry>& last() const { return lists.back(); }
    };

    static QStringList idsOf(const std::vector<CalendarEntry>& entries) {
        QStringList out;
        for (const CalendarEntry& e : entries) out << e.id;
        return out;
    }
    // The pointer leads into the list that was passed in and is valid only as long as that list
    // is; null means there is no such entry.
    static const CalendarEntry* find(const std::vector<CalendarEntry>& entries, const QString& id) {
        for (const CalendarEntry& e : entries)
            if (e.id == id) return &e;
        return nullptr;
    }

    // The statement and its values come from the same map, so columns and values stay matched
    // whatever extra cells are added. The write is done when this returns, and it also reaches
    // streams that watch the expenses.
    void addExpense(const QString& id, const Instant& date, test::Cells extra = {}) {
        ColumnMap m;
        m.insert("id", id);
        m.insert("user_id", me);
        m.insert("title", QStringLiteral("Rent ") + id);
        m.insert("date", utcText(date));
        for (const auto& [name, value] : extra) m.insert(QString::fromLatin1(name), value);
        db().insertBlocking(sqlgen::insertSql("expenses", m), sqlgen::valuesOf(m));
    }

    // Berlin is one hour ahead of UTC in early March, which lets the tests tell the local day of a
    // record from its UTC day.
    test::TimeZoneScope zone{"Europe/Berlin"};
    QString me;
    std::unique_ptr<CalendarRepo> repo;
};

TEST_F(CalendarFeedTest, SeededRecordsOfEveryKindGiveOneMergedListInDateOrder) {
    const auto at = [](int day, int hour = 0, int minute = 0) {
        return utcText(Instant::local(2026, 3, day, hour, minute));
    };
    // Jobs of every status are kept; one without a date, another account's and a deleted one are not.
    insert("jobs", {{"id", "j1"},
                    {"user_id", me},
                    {"title", "Rekey"},
                    {"client_name", "Ann"},
                    {"description", "Back door"},
                    {"status", "DONE"},
                    {"scheduled_date", at(12, 14, 30)}});
    // With an empty title the client's name becomes the title, and a job without a status is shown
    // as PENDING.
    insert("jobs", {{"id", "j2"}, {"user_id", me}, {"title", ""}, {"client_name", "Bob"}, {"scheduled_date", at(11)}});
    insert("jobs", {{"id", "j3"}, {"user_id", me}, {"title", "Undated"}, {"scheduled_date", ""}});
    insert("jobs", {{"id", "j4"}, {"user_id", "someone-else"}, {"title", "Theirs"}, {"scheduled_date", at(12)}});
    insert("jobs",
           {{"id", "j5"}, {"user_id", me}, {"title", "Gone"}, {"scheduled_date", at(12)}, {"deleted_at", at(1)}});
    // Open todos with a due date only.
    insert("todos", {{"id", "t1"},
                     {"user_id", me},
                     {"task", "todo.quick_task_templates.return_call"},
                     {"notes", "Ann"},
                     {"due_date", at(11, 9)}});
    insert("todos", {{"id", "t2"}, {"user_id", me}, {"task", "Done"}, {"due_date", at(11)}, {"is_completed", 1}});
    insert("todos", {{"id", "t3"}, {"user_id", me}, {"task", "Someday"}, {"due_date", "9999-12-31T23:59:00.000Z"}});
    // Invoices not yet settled; quotes never.
    insert("invoices", {{"id", "i1"},
                        {"user_id", me},
                        {"invoice_no", "INV-1"},
                        {"client_name", "Ann"},
                        {"invoice_date", at(1)},
                        {"due_date", at(15)},
                        {"status", "draft"}});
    // Paid, refunded and cancelled invoices are settled, and the capitals in "PAID" and "Refunded"
    // must not keep them in. Draft and overdue ones stay.
    insert("invoices", {{"id", "i2"},
                        {"user_id", me},
                        {"invoice_no", "INV-2"},
                        {"invoice_date", at(1)},
                        {"due_date", at(15)},
                        {"status", "PAID"}});
    insert("invoices", {{"id", "i3"},
                        {"user_id", me},
                        {"invoice_no", "INV-3"},
                        {"invoice_date", at(1)},
                        {"due_date", at(15)},
                        {"status", "Refunded"}});
    insert("invoices", {{"id", "i4"},
                        {"user_id", me},
                        {"invoice_no", "Q-4"},
                        {"invoice_date", at(1)},
                        {"due_date", at(15)},
                        {"document_type", "quote"}});
    insert("invoices", {{"id", "i5"},
                        {"user_id", me},
                        {"invoice_no", "INV-5"},
                        {"invoice_date", at(1)},
                        {"due_date", at(16)},
                        {"status", "overdue"}});
    insert("invoices", {{"id", "i6"},
                        {"user_id", me},
                        {"invoice_no", "INV-6"},
                        {"invoice_date", at(1)},
                        {"due_date", at(16)},
                        {"status", "cancelled"}});
    // Paid and unpaid expenses both become entries; the flag only decides between the status PAID
    // and UNPAID.
    addExpense("e1", Instant::local(2026, 3, 13), {{"is_paid", 1}, {"description", "March"}});
    addExpense("e2", Instant::local(2026, 3, 14), {{"is_paid", 0}});
    // Expected deliveries until received into stock.
    insert("inbound_orders", {{"id", "o1"},
                              {"user_id", me},
                              {"order_number", "PO-1"},
                              {"supplier_name", "Keys Ltd"},
                              {"status", "delivered"},
                              {"expected_date", at(17)}});
    insert("inbound_orders", {{"id", "o2"},
                              {"user_id", me},
                              {"order_number", "PO-2"},
                              {"supplier_name", "Keys Ltd"},
                              {"expected_date", at(17)},
                              {"received_to_inventory", 1}});
    insert("inbound_orders", {{"id", "o3"}, {"user_id", me}, {"order_number", "PO-3"}, {"expected_date", at(18)}});
    insert("inbound_orders", {{"id", "o4"}, {"user_id", me}, {"order_number", "PO-4"}});

    Recorder feed(repo->watchAllEvents());
    // The merged list is sent again as each source answers, so the first lists can be partial. The
    // test therefore waits for all nine entries and not just for a list.
    ASSERT_TRUE(test::waitUntil([&] { return !feed.lists.empty() && feed.last().size() == 9; }));
    const std::vector<CalendarEntry>& l = feed.last();
    EXPECT_EQ(idsOf(l),
              (QStringList{"job_j2", "todo_t1", "job_j1", "exp_e1", "exp_e2", "inv_i1", "inv_i5", "inb_o1", "inb_o3"}));

    struct Expected {
        const char* id;
        const char* title;
        std::optional<QString> subtitle;
        std::optional<QString> status;
        std::optional<QString> client;
        CalendarEventType type;
        const char* source;
    };
    const Expected expected[] = {
        {"job_j1", "Rekey", "Back door", "DONE", "Ann", CalendarEventType::job, "j1"},
        {"job_j2", "Bob", "", "PENDING", "Bob", CalendarEventType::job, "j2"},
        {"todo_t1", "Phone back", "Ann", "PENDING", std::nullopt, CalendarEventType::todo, "t1"},
        {"inv_i1", "INV-1 - Ann", std::nullopt, "draft", "Ann", CalendarEventType::invoiceDue, "i1"},
        {"inv_i5", "INV-5 - ", std::nullopt, "overdue", std::nullopt, CalendarEventType::invoiceDue, "i5"},
        {"exp_e1", "Rent e1", "March", "PAID", std::nullopt, CalendarEventType::expense, "e1"},
        {"exp_e2", "Rent e2", "", "UNPAID", std::nullopt, CalendarEventType::expense, "e2"},
        {"inb_o1", "Keys Ltd - PO-1", std::nullopt, "delivered", std::nullopt, CalendarEventType::inboundExpected,
         "o1"},
        {"inb_o3", " - PO-3", std::nullopt, "pending", std::nullopt, CalendarEventType::inboundExpected, "o3"},
    };
    for (const Expected& x : expected) {
        SCOPED_TRACE(x.id);
        const CalendarEntry* e = find(l, x.id);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->title, x.title);
        EXPECT_EQ(e->subtitle, x.subtitle);
        EXPECT_EQ(e->status, x.status);
        EXPECT_EQ(e->clientName, x.client);
        EXPECT_EQ(e->type, x.type);
        EXPECT_EQ(e->sourceId, x.source);
        EXPECT_EQ(e->color, calendarEventColor(x.type));
        EXPECT_FALSE(e->isForecast);
    }
    EXPECT_EQ(find(l, "job_j1")->date, Instant::local(2026, 3, 12, 14, 30));

    // Completing the todo takes it out of the next list; the other sources keep their parts.
    db().executeBlocking("UPDATE todos SET is_completed = 1 WHERE id = 't1'", {});
    // The timers are advanced inside the wait because the notice of the change may arrive only
    // after some tries; a single advance before it would fire nothing.
    ASSERT_TRUE(test::waitUntil([&] {
        timers_.advance(0);  // the record streams read again without a debounce of their own
        return feed.last().size() == 8;
    }));
    EXPECT_EQ(find(feed.last(), "todo_t1"), nullptr);
    EXPECT_NE(find(feed.last(), "inb_o3"), nullptr);
}

// The reminders feed may drop a job only when its reminder time is past, so it keeps a margin
// before now. The edge lies between two jobs of 8 March in Berlin: the one at 00:30, still 7 March
// in UTC, is dropped, and the one at 10:00 is kept.
TEST_F(CalendarFeedTest, TheRemindersFeedLeavesOutOnlyJobsWithNoReminderLeft) {
    const Instant now = Clock::now();  // 10 March 12:00 in Berlin
    struct Job {
        const char* id;
        QString scheduled;
        bool inRemindersFeed;
    } jobs[] = {
        {"long-ago", utcText(Instant::local(2025, 11, 2, 9)), false},
        {"utc-day-before-the-margin", "2026-03-07T23:30:00.000Z", false},
        {"two-days-before", utcText(Instant::local(2026, 3, 8, 10)), true},
        {"yesterday-untimed", utcText(Instant::local(2026, 3, 9)), true},
        {"today-earlier", utcText(Instant::local(2026, 3, 10, 8)), true},
        {"today-later", utcText(Instant::local(2026, 3, 10, 15, 30)), true},
        {"tomorrow-untimed", utcText(Instant::local(2026, 3, 11)), true},
        {"next-year", utcText(Instant::local(2027, 1, 5, 11)), true},
        {"not-year-first", "12.03.2026", false},  // no entry in either feed
        {"undated", "", false},
    };
    for (const Job& j : jobs)
        insert("jobs", {{"id", j.id}, {"user_id", me}, {"title", j.id}, {"scheduled_date", j.scheduled}});
    insert("jobs", {{"id", "deleted"},
                    {"user_id", me},
                    {"title", "x"},
                    {"scheduled_date", utcText(Instant::local(2026, 3, 12))},
                    {"deleted_at", utcText(now)}});
    insert("jobs", {{"id", "other-account"},
                    {"user_id", "someone-else"},
                    {"title", "x"},
                    {"scheduled_date", utcText(Instant::local(2026, 3, 12))}});
    insert("todos",
           {{"id", "t1"}, {"user_id", me}, {"task", "Next call"}, {"due_date", utcText(Instant::local(2026, 4, 1))}});

    Recorder all(repo->watchAllEvents());
    Recorder reminders(repo->watchReminderEvents(now));
    ASSERT_TRUE(test::waitUntil([&] {
        return !all.lists.empty() && !reminders.lists.empty() && find(all.last(), "todo_t1") &&
               find(reminders.last(), "todo_t1");
    }));
    for (const Job& j : jobs) {
        SCOPED_TRACE(j.id);
        // The full feed is the yardstick: a job kept for reminders must be in it with the same
        // date and title. Jobs without a readable date are in neither, so this pointer can be
        // null.
        const CalendarEntry* full = find(all.last(), QStringLiteral("job_") + j.id);
        const CalendarEntry* kept = find(reminders.last(), QStringLiteral("job_") + j.id);
        EXPECT_EQ(kept != nullptr, j.inRemindersFeed);
        if (kept) {
            ASSERT_NE(full, nullptr);
            EXPECT_EQ(kept->date, full->date);
            EXPECT_EQ(kept->title, full->title);
        } else if (full) {
            // What the feed leaves out could not be reminded of any more.
            EXPECT_FALSE(RemindersSyncer::reminderTimeFor(reminderEntryOf(*full)).isAfter(now));
        }
    }
    for (const char* id : {"job_deleted", "job_other-account"}) EXPECT_EQ(find(reminders.last(), id), nullptr) << id;
    EXPECT_EQ(find(all.last(), "job_utc-day-before-the-margin")->date, Instant::local(2026, 3, 8, 0, 30));
}

// The same dates are put through four tables, so that each kind is held to the same margin as the
// jobs. Every kind must drop the same two old records and keep the others in the order of the full
// feed.
TEST_F(CalendarFeedTest, TheRemindersFeedLeavesOutOnlyTodosInvoicesExpensesAndOrdersWithNoReminderLeft) {
    const Instant now = Clock::now();  // 10 March 12:00 in Berlin
    struct Kind {
        const char* table;
        const char* entryPrefix;
        const char* dateColumn;
        std::vector<std::pair<const char*, QString>> cells;  // what makes the record an entry of the feed
    } const kinds[] = {
        {"todos", "todo_", "due_date", {{"task", "Call back"}}},
        {"invoices", "inv_", "due_date", {{"invoice_no", "INV"}, {"invoice_date", "2025-01-01"}, {"status", "sent"}}},
        {"expenses", "exp_", "date", {{"title", "Rent"}}},
        {"inbound_orders", "inb_", "expected_date", {{"order_number", "PO"}, {"supplier_name", "Keys Ltd"}}},
    };
    struct Dated {
        const char* id;
        QString date;
        std::optional<bool> inRemindersFeed;  // none: as in the full feed
    } const dates[] = {
        {"long-ago", utcText(Instant::local(2025, 11, 2, 9)), false},
        {"utc-day-before-the-margin", "2026-03-07T23:30:00.000Z", false},
        {"two-days-before", utcText(Instant::local(2026, 3, 8, 10)), true},
        {"yesterday-untimed", utcText(Instant::local(2026, 3, 9)), true},
        {"today-earlier", utcText(Instant::local(2026, 3, 10, 8)), true},
        {"today-later", utcText(Instant::local(2026, 3, 10, 15, 30)), true},
        {"tomorrow-untimed", utcText(Instant::local(2026, 3, 11)), true},
        {"tomorrow-untimed-too", utcText(Instant::local(2026, 3, 11)), true},  // a tie in the date order
        {"next-year", utcText(Instant::local(2027, 1, 5, 11)), true},
        {"not-year-first", "12.03.2026", std::nullopt},
        {"undated", "", std::nullopt},
    };
    // Counts the rows over all kinds. Each new row is marked as changed one minute earlier than
    // the one before: the first 60 seconds before now, the second 120. Insertion order and change
    // order thus run against each other.
    int n = 0;
    const auto add = [&](const Kind& k, const QString& id, const QString& user, const QString& date,
                         const std::optional<QString>& deletedAt) {
        ColumnMap m;
        m.insert("id", id);
        m.insert("user_id", user);
        for (const auto& [name, value] : k.cells) m.insert(QString::fromLatin1(name), value + QString::number(n));
        m.insert(QString::fromLatin1(k.dateColumn), date);
        // Rows changed at different times: the orders' list is newest first.
        m.insert("updated_at", utcText(now.addSeconds(-60 * ++n)));
        if (deletedAt) m.insert("deleted_at", *deletedAt);
        db().insertBlocking(sqlgen::insertSql(k.table, m), sqlgen::valuesOf(m));
    };
    // This date lies well inside the feed's range, so the deleted row and the other account's can
    // be missing only because of their deletion and their owner.
    const QString soon = utcText(Instant::local(2026, 3, 12));
    for (const Kind& k : kinds) {
        for (const Dated& d : dates) add(k, QString::fromLatin1(d.id), me, d.date, std::nullopt);
        add(k, "deleted", me, soon, utcText(now));
        add(k, "other-account", "someone-else", soon, std::nullopt);
    }
    insert("jobs", {{"id", "j1"}, {"user_id", me}, {"title", "Rekey"}, {"scheduled_date", soon}});

    Recorder all(repo->watchAllEvents());
    Recorder reminders(repo->watchReminderEvents(now));
    // A list is complete when every source has delivered, which is told by one record that both
    // feeds must keep: next year's for each kind and the job for the jobs. Comparing earlier would
    // take a source that is still reading for left-out records.
    const auto complete = [&](const Recorder& r) {
        if (r.lists.empty() || !find(r.last(), "job_j1")) return false;
        for (const Kind& k : kinds)
            if (!find(r.last(), k.entryPrefix + QStringLiteral("next-year"))) return false;
        return true;
    };
    ASSERT_TRUE(test::waitUntil([&] { return complete(all) && complete(reminders); }));
    QStringList leftOut;
    for (const Kind& k : kinds) {
        for (const Dated& d : dates) {
            const QString id = k.entryPrefix + QString::fromLatin1(d.id);
            SCOPED_TRACE(id.toStdString());
            const CalendarEntry* full = find(all.last(), id);
            const CalendarEntry* kept = find(reminders.last(), id);
            // Where no answer is given, the reminders feed must agree with the full one, whatever
            // that does with a date it cannot read or an empty one.
            EXPECT_EQ(kept != nullptr, d.inRemindersFeed.value_or(full != nullptr));
            if (kept) {
                ASSERT_NE(full, nullptr);
                EXPECT_EQ(kept->date, full->date);
                EXPECT_EQ(kept->title, full->title);
                EXPECT_EQ(kept->status, full->status);
            } else if (full) {
                // What the feed leaves out could not be reminded of any more.
                EXPECT_FALSE(RemindersSyncer::reminderTimeFor(reminderEntryOf(*full)).isAfter(now));
                leftOut << id;
            }
        }
        for (const char* id : {"deleted", "other-account"})
            EXPECT_EQ(find(reminders.last(), k.entryPrefix + QString::fromLatin1(id)), nullptr) << k.table << id;
    }
    // Two old dates in each of four kinds make eight. Without this count the test would also pass
    // if the full feed lacked those records, since the check above runs only for entries found
    // there.
    EXPECT_EQ(leftOut.size(), 2 * 4) << leftOut.join(' ').toStdString();
    // The rest in the same order, ties included.
    QStringList expected = idsOf(all.last());
    // Ids are unique in the list, so removing one match is enough. What remains keeps the full
    // feed's order, which makes the two records of 11 March show whether ties are sorted alike.
    for (const QString& id : std::as_const(leftOut)) expected.removeOne(id);
    EXPECT_EQ(idsOf(reminders.last()), expected);
}

TEST_F(CalendarFeedTest, SignedOutEverySourceGivesAnEmptyList) {
    // The row belongs to the account that signs out and stays in the database, so an entry in the
    // feed would mean that the sources still read for that account.
    insert("jobs", {{"id", "j1"}, {"user_id", me}, {"title", "Rekey"}, {"scheduled_date", "2026-03-12T10:00:00Z"}});
    await(client->signOut());
    Recorder feed(repo->watchAllEvents());
    // An empty list looks the same whether a source has answered or not, so the test counts
    // deliveries: six lists, for the six sources of the feed.
    ASSERT_TRUE(test::waitUntil([&] { return feed.lists.size() >= 6; }));
    EXPECT_TRUE(feed.last().empty());
}

TEST_F(CalendarFeedTest, AFailingSourceIsLoggedAndTheOthersStay) {
    // The log lines are shared by the process; clearing them makes sure the line found below was
    // written by this test.
    log::clearRing();
    std::vector<ListStream<CalendarEntry>> sources;
    for (int i = 0; i < 6; ++i) {
        if (i == 3) {
            // The reader throws only when the stream runs it, so the error arrives through the
            // stream, as a failed database read would, and not while the sources are being put
            // together.
            sources.push_back(
                liveList<CalendarEntry>(db(), {"expenses"}, [](SqlConnection&) -> std::vector<CalendarEntry> {
                    throw std::runtime_error("disk gone");
                }));
            continue;
        }
        CalendarEntry e;
        e.id = QStringLiteral("s%1").arg(i);
        // Later sources get earlier dates, from 20 March for s0 down to 15 March for s5. The
        // expected order is therefore the reverse of the source order and can come only from
        // sorting.
        e.date = Instant::local(2026, 3, 20 - i);
        sources.push_back(ListStream<CalendarEntry>::just({e}));
    }
    Recorder feed(CalendarRepo::combineEntryStreams(std::move(sources)));
    ASSERT_TRUE(test::waitUntil([&] { return !feed.lists.empty() && feed.last().size() == 5; }));
    EXPECT_EQ(idsOf(feed.last()), (QStringList{"s5", "s4", "s2", "s1", "s0"}));
    // The log names the failing source by its position in the vector, here 3, so the order in
    // which the sources are passed in matters for reading the log.
    ASSERT_TRUE(test::waitUntil(
        [] { return log::recentLines().contains(QStringLiteral("[CalendarRepo] Stream 3 error: disk gone")); }));
}

// ---------------------------------------------------------------------------
// The forecast

TEST(CalendarForecast, SeriesStepsWithinTheYearWithoutPaidDays) {
    test::TimeZoneScope zone("Europe/Berlin");
    const Instant now = Instant::local(2026, 3, 10, 12);
    // Without a parent the expense is the start of its own series; with one it is a later payment
    // of that series. A null frequency leaves the field unset, which is not the same as an unknown
    // word.
    const auto expense = [](const char* id, Instant date, const char* frequency, const char* parent = nullptr) {
        Expense e;
        e.id = id;
        e.title = QStringLiteral("Rent");
        e.description = QStringLiteral("Shop");
        e.date = date;
        e.createdAt = date;
        e.isRecurring = true;
        if (frequency) e.recurringFrequency = QString::fromLatin1(frequency);
        if (parent) e.parentRecurringId = QString::fromLatin1(parent);
        return e;
    };
    struct Case {
        const char* name;
        std::vector<Expense> expenses;
        QSet<QDate> paid;  // days on which the series already has a payment
        int count;
        std::optional<QDate> first;
        std::optional<QDate> last;
    };
    // Two results worked out: the monthly series last paid on 10 March 2026 runs from 10 April
    // 2026 to 10 March 2027, which is twelve, and ten once May and September are paid. For the
    // weekly one, 400 steps from 2 January 2017 reach only 2 September 2024, still before now, so
    // it gives nothing.
    const Case cases[] = {
        {"monthly, paid this month: twelve, the day a year on included",
         {expense("m0", Instant::local(2026, 1, 10), "monthly"),
          expense("m1", Instant::local(2026, 3, 10), "monthly", "m0")},
         {},
         12,
         QDate(2026, 4, 10),
         QDate(2027, 3, 10)},
        {"monthly with two later payments already recorded",
         {expense("m0", Instant::local(2026, 3, 10), "monthly")},
         {QDate(2026, 5, 10), QDate(2026, 9, 10)},
         10,
         QDate(2026, 4, 10),
         QDate(2027, 3, 10)},
        {"a year-old monthly series catches up from today, not from its past",
         {expense("y0", Instant::local(2025, 1, 31), "monthly")},
         {},
         12,
         QDate(2026, 3, 31),
         QDate(2027, 2, 28)},
        {"weekly whose latest payment is more than 400 weeks old",
         {expense("w0", Instant::local(2017, 1, 2), "weekly")},
         {},
         0,
         std::nullopt,
         std::nullopt},
        {"no frequency", {expense("n0", Instant::local(2026, 3, 1), nullptr)}, {}, 0, std::nullopt, std::nullopt},
        {"a frequency the schedule does not know",
         {expense("u0", Instant::local(2026, 3, 1), "daily")},
         {},
         0,
         std::nullopt,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CalendarEntry> out =
            recurringForecastEntries(c.expenses, now, [&c](const QString&, const Instant& day) {
                // The days are compared as local dates. In UTC a Berlin midnight falls on the day
                // before, and no paid day would match.
                return c.paid.contains(day.toLocal().date());
            });
        ASSERT_EQ(int(out.size()), c.count);
        // An empty result has no front or back, and such cases carry no first or last date, so the
        // checks below must not run for them.
        if (!c.count) continue;
        EXPECT_EQ(out.front().date.toLocal().date(), *c.first);
        EXPECT_EQ(out.back().date.toLocal().date(), *c.last);
        for (const CalendarEntry& e : out) {
            EXPECT_TRUE(e.isForecast);
            EXPECT_EQ(e.type, CalendarEventType::recurringExpenseFuture);
            EXPECT_EQ(e.status, std::nullopt);
            EXPECT_EQ(e.title, "Rent");
            EXPECT_EQ(e.subtitle, "Shop");
            // The id is built from the latest expense of the series, m1 and not m0 in the first
            // case. back() gives that expense only as long as each case lists its expenses in date
            // order. The added date keeps the entries of one series apart.
            EXPECT_EQ(e.sourceId, c.expenses.back().id + "_" + toUtcIso(e.date));
            EXPECT_EQ(e.id, "rec_future_" + e.sourceId);
            EXPECT_FALSE(c.paid.contains(e.date.toLocal().date()));
        }
    }
    // An alpha of 191 out of 255 is about three quarters, so forecast entries look paler than
    // recorded ones.
    EXPECT_EQ(calendarEventColor(CalendarEventType::recurringExpenseFuture).alpha(), 191);
}

TEST_F(CalendarFeedTest, TheForecastSkipsRecordedPaymentsAndFollowsExpenseChanges) {
    addExpense("s0", Instant::local(2026, 3, 10), {{"is_recurring", 1}, {"recurring_frequency", "monthly"}});
    // A payment of the series already recorded for June.
    addExpense("s1", Instant::local(2026, 6, 10), {{"parent_recurring_id", "s0"}});
    const std::vector<CalendarEntry> once = await(repo->getFutureRecurringCalendarEvents());
    // The twelve months from April 2026 to March 2027 less June make eleven. The June payment
    // carries no recurring mark of its own, so the steps still start from s0; starting from June
    // would leave only nine.
    EXPECT_EQ(int(once.size()), 11);
    for (const CalendarEntry& e : once) EXPECT_NE(e.date.toLocal().date(), QDate(2026, 6, 10));

    Recorder forecast(repo->watchRecurringForecast());
    ASSERT_TRUE(test::waitUntil([&] { return forecast.lists.size() == 1; }));
    EXPECT_EQ(forecast.last().size(), 11u);

    // A new series: the list follows once the change has settled, not before.
    addExpense("q0", Instant::local(2026, 3, 1), {{"is_recurring", 1}, {"recurring_frequency", "quarterly"}});
    // The notice of the change has to arrive and start the delay before the timers move; otherwise
    // the 399 ms would pass before the delay began.
    test::drainEvents();
    // The delay is 400 ms: at 399 there must still be one list, and the one further millisecond
    // lets the new one be computed.
    timers_.advance(399);
    EXPECT_EQ(forecast.lists.size(), 1u);
    timers_.advance(1);
    ASSERT_TRUE(test::waitUntil([&] { return forecast.lists.size() == 2; }));
    // The quarterly series from 1 March adds 1 June, 1 September and 1 December 2026 and 1 March
    // 2027, so eleven becomes fifteen. The June payment of the other series does not take away its
    // June date.
    EXPECT_EQ(forecast.last().size(), 15u);

    // The hour passes: computed again without a change.
    timers_.advance(std::chrono::milliseconds(CalendarRepo::kForecastRefresh).count());
    ASSERT_TRUE(test::waitUntil([&] { return forecast.lists.size() == 3; }));

    // Cancelled: neither a change nor the hour brings another list.
    forecast.stream.cancel();
    // Cancelling has to stop the hourly timer as well as a pending delay; one left running would
    // keep computing for a listener that is gone.
    EXPECT_EQ(timers_.activeCount(), 0);
    addExpense("q1", Instant::local(2026, 3, 2), {{"is_recurring", 1}, {"recurring_frequency", "monthly"}});
    // The insert is given time to be noticed before the timers move, so a subscription that
    // survived the cancel would have its chance to deliver a fourth list.
    test::drainEvents();
    timers_.advance(std::chrono::milliseconds(CalendarRepo::kForecastRefresh).count());
    test::drainEvents();
    EXPECT_EQ(forecast.lists.size(), 3u);
}

}  // namespace
}  // namespace qw
