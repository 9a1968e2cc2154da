// The expenses list screen offscreen over the real tables: what a tile shows, the opening
// range, the chips, the unpaid toggle and the date range narrowing the rows and the totals
// together, the search debounce and the folding while the search has focus, and the banner
// of the next recurring payment with its create action and its failures.
#include "core/timer.h"
#include "core/translations.h"
#include "features/expenses/expense_list_query.h"
#include "features/expenses/expenses_screen.h"
#include "features/lists/record_list_view.h"
#include "features/sync/stuck_banner.h"
#include "settings/settings_service.h"
#include "support/clock_scope.h"
#include "support/shown_texts.h"
#include "support/time_zone_scope.h"
#include "support/toast_probe.h"
#include "sync/sync_fixture.h"
#include "tour_step_checks.h"
#include "ui/app_button.h"
#include "ui/date_helpers.h"
#include "ui/display/app_scaffold.h"
#include "ui/display/app_text.h"
#include "ui/display/surface_card.h"
#include "ui/lists/search_input.h"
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

QString enText(const char* key) { return translate(QString::fromLatin1(key)); }

using test::shownToast;

// ---- tiles and the opening range ----

TEST(ExpenseTile, WhatATileShows) {
    struct Case {
        const char* name;
        QString title;
        QString category;
        std::optional<QString> custom;
        QString vendor;
        bool paid;
        bool recurring;
        std::optional<Instant> date;
        QString shownTitle;
        QStringList pills;
        bool vendorLine;
        QString dateText;
    };
    const Instant created = Instant::local(2025, 2, 1, 9);
    const Instant dated = Instant::local(2025, 3, 15, 10);
    const Case cases[] = {
        {"unpaid recurring fuel",
         "Diesel",
         "expenses.cat_fuel",
         std::nullopt,
         "Shell",
         false,
         true,
         dated,
         "Diesel",
         {enText("expenses.unpaid"), enText("expenses.cat_fuel"), enText("expenses.recurring")},
         true,
         formatShortDate(dated)},
        {"paid, no vendor, no date: the creation day",
         "Rent",
         "expenses.cat_rent",
         std::nullopt,
         "",
         true,
         false,
         std::nullopt,
         "Rent",
         {enText("expenses.paid"), enText("expenses.cat_rent")},
         false,
         formatShortDate(created)},
        {"a custom category shows as it is",
         "",
         "expenses.cat_other",
         QStringLiteral("Parking"),
         " ",
         false,
         false,
         dated,
         enText("common.unknown"),
         {enText("expenses.unpaid"), "Parking"},
         false,
         formatShortDate(dated)},
        {"a text that is no key shows as it is",
         "Ticket",
         "Parking",
         std::nullopt,
         "",
         false,
         false,
         dated,
         "Ticket",
         {enText("expenses.unpaid"), "Parking"},
         false,
         formatShortDate(dated)},
    };
    InvoiceSettings settings;
    for (const Case& c : cases) {
        Expense e;
        e.id = "e";
        e.title = c.title;
        e.amount = 12.5;
        e.category = c.category;
        e.customCategory = c.custom;
        e.vendor = c.vendor;
        e.isPaid = c.paid;
        e.isRecurring = c.recurring;
        e.date = c.date;
        e.createdAt = created;
        ExpenseTile tile(e, settings, {}, {});
        EXPECT_EQ(tile.titleText()->engine()->text(), c.shownTitle) << c.name;
        EXPECT_EQ(tile.pillTexts(), c.pills) << c.name;
        EXPECT_EQ(tile.vendorLine() != nullptr, c.vendorLine) << c.name;
        EXPECT_EQ(tile.dateText()->text(), c.dateText) << c.name;
        // A cost: the amount carries the minus sign.
        EXPECT_EQ(tile.amountText()->text(), settings.formatMoney(-12.5)) << c.name;
    }
}

TEST(ExpenseListFilterTest, TheScreenOpensOnTheMonthUnlessItSearches) {
    const test::TimeZoneScope zone("Europe/Berlin");
    struct Case {
        const char* name;
        Instant now;
        std::optional<QString> q;
        std::optional<Instant> start, end;
        QString search;
    };
    const Case cases[] = {
        {"15 March", Instant::local(2025, 3, 15, 12), std::nullopt, Instant::local(2025, 3, 1),
         Instant::local(2025, 3, 31, 23, 59, 59, 999000), ""},
        {"February of a leap year", Instant::local(2024, 2, 10), std::nullopt, Instant::local(2024, 2, 1),
         Instant::local(2024, 2, 29, 23, 59, 59, 999000), ""},
        {"late on the last day, given in UTC", Instant::utc(2025, 4, 30, 22, 30), std::nullopt,
         Instant::local(2025, 5, 1), Instant::local(2025, 5, 31, 23, 59, 59, 999000), ""},
        {"a search covers every date", Instant::local(2025, 3, 15), QStringLiteral("Diesel"), std::nullopt,
         std::nullopt, "Diesel"},
        {"a blank search keeps the month", Instant::local(2025, 3, 15), QStringLiteral("   "),
         Instant::local(2025, 3, 1), Instant::local(2025, 3, 31, 23, 59, 59, 999000), ""},
    };
    for (const Case& c : cases) {
        const ExpenseListFilter f = initialExpenseFilter(c.q, c.now);
        EXPECT_EQ(f.start.has_value(), c.start.has_value()) << c.name;
        if (f.start && c.start) {
            EXPECT_TRUE(f.start->isAtSameMomentAs(*c.start)) << c.name;
        }
        if (f.end && c.end) {
            EXPECT_TRUE(f.end->isAtSameMomentAs(*c.end)) << c.name;
        }
        EXPECT_EQ(f.searchText, c.search) << c.name;
        EXPECT_EQ(f.category, std::nullopt);
        EXPECT_FALSE(f.unpaidOnly);
        EXPECT_EQ(f.sort, ExpenseSort::recent);
    }
}

// ---- the screen ----

class ExpensesScreenTest : public SyncFixture {
protected:
    void SetUp() override {
        SyncFixture::SetUp();
        ThemeService::resetInstance();
        clock = std::make_unique<test::AnimClock>();
        window = std::make_unique<QWidget>();
        window->resize(1400, 900);
        new QVBoxLayout(window.get());
        OverlayHost::setRoot(OverlayHost::install(window.get()));
        window->show();
    }
    void TearDown() override {
        if (ToastCard* t = currentToastEntry()) t->dismiss();
        window.reset();
        test::AnimClock::flushDeletes();
        clock.reset();
        SyncFixture::TearDown();
    }
    ListProvider<lists::ExpenseListQuery, Expense> provider{
        [this](const lists::ExpenseListQuery& q) { return expensesListController(q, repo()); }};
    ExpenseRepo repo() {
        FeatureRepo::Deps d;
        d.client = client.get();
        d.database = db.get();
        ExpenseRepo r(d);
        r.setSyncEngine(&engine());
        return r;
    }
    ExpensesScreen::Deps deps() {
        ExpensesScreen::Deps d;
        d.body.repo = repo();
        d.body.provider = &provider;
        d.body.openDetail = [this](const QString& id) { opened << id; };
        d.body.stuck = &stuck;
        d.go = [this](const QString& location) { went << location; };
        d.reminders = [this] { return ListStream<RecurringReminder>::just(reminders); };
        d.askPaid = [this](QWidget*, QString title, QString due) -> QCoro::Task<std::optional<bool>> {
            asked << title + " " + due;
            co_return paidAnswer;
        };
        d.createPayment = [this](QString id, bool paid, Instant due) -> QCoro::Task<QString> {
            created << QStringLiteral("%1 %2 %3").arg(id, paid ? "paid" : "unpaid", formatShortDate(due));
            if (holdCreate) {
                QObject* g = gate.get();
                co_await qCoro(g, &QObject::objectNameChanged);
            }
            if (!createFailure.isEmpty()) throw std::runtime_error(createFailure.toStdString());
            co_return QStringLiteral("new");
        };
        d.pickRange = [this](QWidget*, std::optional<DateRange> initial,
                             std::function<void()> onClear) -> QCoro::Task<std::optional<DateRange>> {
            rangeOffered = initial;
            clearOffered = bool(onClear);
            if (clearRange && onClear) onClear();
            co_return pickedRange;
        };
        d.now = [] { return Instant::local(2025, 3, 15, 12); };
        d.timers = &timers;
        d.isTourActive = [this](const QString&) { return tourActive; };
        d.runTour = [this](QWidget*, QList<TourStep> steps, std::function<void()> onFinish, std::function<void()>) {
            events << QStringLiteral("tour with %1 steps").arg(steps.size());
            tourSteps = steps;
            finishTour = std::move(onFinish);
        };
        d.finishTour = [this](QPointer<QWidget>, bool completed,
                              std::function<QWidget*()> addScreen) -> QCoro::Task<void> {
            events << QStringLiteral("finished %1, add tour %2")
                          .arg(completed ? "completed" : "skipped", addScreen ? "offered" : "none");
            co_return;
        };
        return d;
    }
    ExpensesScreen* open(std::optional<QString> q = {}) {
        auto* screen = new ExpensesScreen(std::nullopt, q, deps());
        window->layout()->addWidget(screen);
        screen->show();
        settle();
        return screen;
    }
    void settle() {
        for (int i = 0; i < 6; ++i) {
            pumpEvents(2);
            clock->advance(150);
        }
    }
    void waitLoaded(ExpensesScreen* s) {
        EXPECT_TRUE(waitUntil([&] {
            const auto* c = s->listBody()->controller();
            return c && !c->state().loading;
        }));
        settle();
    }
    QString shownIds(ExpensesScreen* s) {
        waitLoaded(s);
        return s->listBody()->view()->shownIds().join(' ');
    }
    // The bar's figures once they match the list's rows.
    ExpenseTotalsBar::Figures figures(ExpensesScreen* s, qint64 count) {
        EXPECT_TRUE(waitUntil([&] { return s->listBody()->totals()->figures().count == count; }));
        settle();
        return s->listBody()->totals()->figures();
    }
    void addExpense(const char* id, const char* title, double amount, const char* category, const char* date,
                    std::optional<bool> paid, bool stock = false) {
        exec("INSERT INTO expenses (id, user_id, title, amount, category, date, is_paid, exclude_from_reports, "
             "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {id, userId, title, amount, category,
              toUtcIso(*Instant::fromQDateTime(QDateTime::fromString(date, Qt::ISODate))),
              paid ? SqlValue(*paid) : SqlValue(), stock, date});
        db->notifyTablesUpdated({QStringLiteral("expenses")});
    }
    void addMarch() {
        addExpense("a", "Diesel", 40, "expenses.cat_fuel", "2025-03-04T10:00:00", true);
        addExpense("b", "Lunch", 12.5, "expenses.cat_food", "2025-03-10T23:59:58", std::nullopt);
        addExpense("c", "Blanks", 100, "expenses.cat_inventory", "2025-03-11T09:00:00", false, true);
        addExpense("d", "Petrol", 30, "expenses.cat_fuel", "2025-03-20T09:00:00", false);
        addExpense("feb", "Rent", 500, "expenses.cat_rent", "2025-02-27T09:00:00", true);
    }
    RecurringReminder reminder(const char* id, const char* title, qint64 days) {
        RecurringReminder r;
        r.expense.id = id;
        r.expense.title = title;
        r.expense.category = "expenses.cat_rent";
        r.expense.isRecurring = true;
        r.nextPaymentDate = Instant::local(2025, 3, 15).addSeconds(days * 86400);
        r.daysUntilPayment = days;
        return r;
    }

    const test::TimeZoneScope zone{"Europe/Berlin"};
    std::unique_ptr<test::AnimClock> clock;
    std::unique_ptr<QWidget> window;
    StuckRecordsProvider stuck;
    ManualTimerSource timers;
    std::vector<RecurringReminder> reminders;
    std::optional<bool> paidAnswer = true;
    QString createFailure;
    std::optional<DateRange> pickedRange;
    std::optional<DateRange> rangeOffered;
    bool clearOffered = false;
    bool clearRange = false;
    QStringList opened, went, asked, created;
    bool holdCreate = false;
    bool tourActive = false;
    QStringList events;
    QList<TourStep> tourSteps;
    std::function<void()> finishTour;
    std::unique_ptr<QObject> gate = std::make_unique<QObject>();
    void release() { gate->setObjectName(gate->objectName() + "x"); }
};

TEST_F(ExpensesScreenTest, ChipsToggleAndRangeNarrowTheRowsAndTheTotalsTogether) {
    addMarch();
    ExpensesScreen* s = open();
    // The month of today: February's rent is out; the stock purchase is counted but not in the total.
    EXPECT_EQ(shownIds(s), "d c b a");
    ExpenseTotalsBar::Figures f = figures(s, 4);
    EXPECT_EQ(f.unpaid, 3);
    EXPECT_DOUBLE_EQ(f.total, 82.5);
    EXPECT_DOUBLE_EQ(f.purchases, 100);
    InvoiceSettings settings = SettingsService::instance().invoiceSettings();
    const QStringList totals = test::shownTexts(s->listBody()->totals());
    EXPECT_TRUE(totals.contains(enText("expenses.total_expenses") + ": " + settings.formatMoney(82.5)));
    EXPECT_TRUE(totals.contains("4 items"));

    test::mouseClick(s->chips()->categoryChips()[2]);  // after "All" and food: fuel
    EXPECT_EQ(s->state().value().category, QStringLiteral("expenses.cat_fuel"));
    EXPECT_EQ(shownIds(s), "d a");
    f = figures(s, 2);
    EXPECT_EQ(f.unpaid, 1);
    EXPECT_DOUBLE_EQ(f.total, 70);
    EXPECT_DOUBLE_EQ(f.purchases, 0);
    EXPECT_TRUE(s->chips()->categoryChips()[2]->selected());
    EXPECT_FALSE(s->chips()->categoryChips()[0]->selected());

    test::mouseClick(s->chips()->categoryChips()[0]);  // "All"
    test::mouseClick(s->chips()->unpaidChip());
    EXPECT_TRUE(s->chips()->unpaidChip()->selected());
    EXPECT_EQ(shownIds(s), "d c b");
    f = figures(s, 3);
    EXPECT_EQ(f.unpaid, f.count);
    EXPECT_DOUBLE_EQ(f.total, 42.5);

    // The 1st to the 10th takes the 10th up to its last moment.
    test::mouseClick(s->chips()->unpaidChip());
    pickedRange = DateRange{QDate(2025, 3, 1), QDate(2025, 3, 10)};
    await(s->pickDateRange());
    ASSERT_TRUE(rangeOffered);
    EXPECT_EQ(*rangeOffered, (DateRange{QDate(2025, 3, 1), QDate(2025, 3, 31)}));
    EXPECT_TRUE(clearOffered);
    EXPECT_EQ(shownIds(s), "b a");
    EXPECT_TRUE(s->state().value().end->isAtSameMomentAs(Instant::local(2025, 3, 10, 23, 59, 59, 999000)));

    // Clearing the range covers every date.
    pickedRange.reset();
    clearRange = true;
    await(s->pickDateRange());
    EXPECT_EQ(s->state().value().start, std::nullopt);
    EXPECT_EQ(shownIds(s), "d c b a feb");
    figures(s, 5);
    clearRange = false;
    await(s->pickDateRange());
    EXPECT_FALSE(rangeOffered);
    EXPECT_FALSE(clearOffered);  // nothing to clear without a range
}

// The rows and the totals end at 23:59:59 of the end day, its fractions left out; the export
// keeps the whole last second.
TEST_F(ExpensesScreenTest, TheEndDaysLastSecondCountsOnlyInTheExport) {
    struct Row {
        const char* time;
        bool listed;
    };
    const Row rows[] = {
        {"23:59:58.999", true}, {"23:59:59.000", true}, {"23:59:59.500", false}, {"23:59:59.999", false}};
    struct End {
        const char* name;
        std::optional<DateRange> picked;
        const char* day;
    };
    const End ends[] = {
        {"the month the screen opens on", std::nullopt, "2025-03-31"},
        {"a range picked from the 1st to the 10th", DateRange{QDate(2025, 3, 1), QDate(2025, 3, 10)}, "2025-03-10"}};
    for (const End& end : ends) {
        SCOPED_TRACE(end.name);
        exec("DELETE FROM expenses");
        QStringList listed, all;
        double total = 0;
        for (int i = 0; i < int(std::size(rows)); ++i) {
            const QString id = QStringLiteral("r%1").arg(i);
            addExpense(id.toLatin1().constData(), "Fuel", double(1 << i), "expenses.cat_fuel",
                       (QStringLiteral("%1T%2").arg(end.day, rows[i].time)).toLatin1().constData(), true);
            all << id;
            if (!rows[i].listed) continue;
            listed << id;
            total += double(1 << i);
        }
        QStringList exported;
        ExpensesScreen::Deps d = deps();
        d.confirmExport = [](QWidget*, int) -> QCoro::Task<bool> { co_return true; };
        d.bulkExport = [&](QString, std::vector<Expense> found, ExportProgress) -> QCoro::Task<bool> {
            for (const Expense& e : found) exported << e.id;
            co_return true;
        };
        auto* s = new ExpensesScreen(std::nullopt, std::nullopt, d);
        window->layout()->addWidget(s);
        s->show();
        settle();
        if (end.picked) {
            pickedRange = end.picked;
            await(s->pickDateRange());
        }
        QStringList shown = shownIds(s).split(' ', Qt::SkipEmptyParts);
        shown.sort();
        EXPECT_EQ(shown, listed);
        const ExpenseTotalsBar::Figures f = figures(s, listed.size());
        EXPECT_DOUBLE_EQ(f.total, total);
        await(s->exportZip());
        exported.sort();
        EXPECT_EQ(exported, all);
        delete s;
        settle();
    }
}

TEST_F(ExpensesScreenTest, EmptyViewsAndTheHiddenTotals) {
    ExpensesScreen* s = open();
    EXPECT_EQ(shownIds(s), "");
    // A range and nothing in it: the period's text; the bar shows nothing.
    auto* empty = qobject_cast<ListEmptyView*>(s->listBody()->view()->statusView());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->spec().titleKey, "expenses.no_results_period");
    EXPECT_TRUE(test::shownTexts(s->listBody()->totals()).isEmpty());
    EXPECT_EQ(s->listBody()->totals()->sizeHint().height(), 0);

    test::mouseClick(s->chips()->unpaidChip());
    shownIds(s);
    empty = qobject_cast<ListEmptyView*>(s->listBody()->view()->statusView());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->spec().titleKey, "common.no_results");

    test::mouseClick(s->chips()->unpaidChip());
    clearRange = true;
    await(s->pickDateRange());
    shownIds(s);
    empty = qobject_cast<ListEmptyView*>(s->listBody()->view()->statusView());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->spec().titleKey, "expenses.empty_title");

    // A row opens its expense.
    addExpense("a", "Diesel", 40, "expenses.cat_fuel", "2025-03-04T10:00:00", true);
    EXPECT_TRUE(waitUntil([&] { return shownIds(s) == "a"; }));
    EXPECT_GT(figures(s, 1).total, 0);
    settle();
    EXPECT_GT(s->listBody()->totals()->sizeHint().height(), 0);
    EXPECT_TRUE(test::shownTexts(s->listBody()->totals()).contains("1 item"))
        << "one expense is counted in the singular";
    auto* tile = s->listBody()->view()->rowWidget("a")->findChild<ExpenseTile*>();
    ASSERT_TRUE(tile);
    QTest::mouseClick(tile->card()->surface(), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{"a"});
    s->goBack();
    EXPECT_EQ(went, QStringList{"/dashboard"});
}

TEST_F(ExpensesScreenTest, TheSearchWaits300msCoversEveryDateAndFoldsThePiecesWhileFocused) {
    addMarch();
    ExpensesScreen* s = open(QStringLiteral("Rent"));
    EXPECT_EQ(s->searchField()->text(), "Rent");
    EXPECT_EQ(shownIds(s), "feb");

    s->searchField()->input()->setText("Diesel");
    timers.advance(std::chrono::milliseconds(299));
    EXPECT_EQ(s->state().value().searchText, "Rent");
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(shownIds(s), "a");
    s->searchField()->input()->setText("Diese");
    s->searchField()->clearButton()->clear();
    EXPECT_EQ(s->state().value().searchText, "");
    timers.advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(s->state().value().searchText, "");

    s->searchField()->input()->setFocus();
    settle();
    EXPECT_TRUE(searchFocused(expensesListBodyConfig()).value());
    EXPECT_TRUE(s->chipsSection()->collapsed());
    EXPECT_TRUE(s->bannerSection()->collapsed());
    EXPECT_TRUE(s->listBody()->totalsSection()->collapsed());
    EXPECT_EQ(s->chipsSection()->shownHeight(), 0);
    s->searchField()->input()->clearFocus();
    settle();
    EXPECT_FALSE(searchFocused(expensesListBodyConfig()).value());
    EXPECT_FALSE(s->chipsSection()->collapsed());
    EXPECT_GT(s->chipsSection()->shownHeight(), 0);
}

// A search reads every match and ranks it: the exact title first although the list's order
// (newest first) puts it last; spaces alone are no search.
TEST_F(ExpensesScreenTest, ASearchRanksTheBestMatchFirstWhateverTheSort) {
    addExpense("old", "Key", 10, "expenses.cat_inventory", "2025-03-02T09:00:00", true);
    addExpense("mid", "Key copies for the office", 10, "expenses.cat_inventory", "2025-03-12T09:00:00", true);
    addExpense("new", "Spare key blanks", 10, "expenses.cat_inventory", "2025-03-14T09:00:00", true);
    addExpense("other", "Lunch", 10, "expenses.cat_food", "2025-03-13T09:00:00", true);
    ExpensesScreen* s = open();
    EXPECT_EQ(shownIds(s), "new other mid old");
    s->state().update([](ExpenseListFilter& f) { f.searchText = QStringLiteral("   "); });
    EXPECT_EQ(shownIds(s), "new other mid old");
    s->state().update([](ExpenseListFilter& f) { f.searchText = QStringLiteral("key"); });
    const QStringList ranked = shownIds(s).split(' ');
    ASSERT_EQ(ranked.size(), 3);
    EXPECT_EQ(ranked.first(), "old");
}

TEST_F(ExpensesScreenTest, TheBannerShowsTheFirstUpcomingPayment) {
    struct Case {
        const char* name;
        std::vector<RecurringReminder> items;
        bool visible;
        QString button;
        bool badge;
        std::optional<QString> more;
    };
    const Case cases[] = {
        {"none", {}, false, "", false, std::nullopt},
        {"due in 3 days", {reminder("r1", "Rent", 3)}, true, enText("expenses.create"), true, std::nullopt},
        {"due today", {reminder("r1", "Rent", 0)}, true, enText("expenses.create_now"), false, std::nullopt},
        {"overdue, and two more",
         {reminder("r1", "Rent", -2), reminder("r2", "Phone", 1), reminder("r3", "Van", 5)},
         true,
         enText("expenses.create_now"),
         false,
         QStringLiteral("+2")},
    };
    for (const Case& c : cases) {
        reminders = c.items;
        ExpensesScreen* s = open();
        RecurringPaymentBanner* b = s->banner();
        EXPECT_EQ(b->isVisible(), c.visible) << c.name;
        if (c.visible) {
            ASSERT_TRUE(b->createButton()) << c.name;
            EXPECT_EQ(b->createButton()->label(), c.button) << c.name;
            const QStringList texts = test::shownTexts(b);
            EXPECT_TRUE(texts.contains("Rent")) << c.name;
            EXPECT_EQ(texts.contains(translatePlural("expenses.days_left", 3)), c.badge) << c.name;
            EXPECT_EQ(texts.contains(c.more.value_or("-")), c.more.has_value()) << c.name;
        }
        delete s;
    }
}

TEST_F(ExpensesScreenTest, TheBannerCreatesThePaymentOnceAndNamesItsFailures) {
    reminders = {reminder("r1", "Rent", 3)};
    struct Case {
        const char* name;
        std::optional<bool> answer;
        QString failure;
        QStringList created;
        std::optional<QString> toast;
    };
    const QString due = formatShortDate(Instant::local(2025, 3, 18));
    const Case cases[] = {
        {"dismissed: nothing", std::nullopt, "", {}, std::nullopt},
        {"paid", true, "", {"r1 paid " + due}, enText("expenses.next_payment_created")},
        {"not paid", false, "", {"r1 unpaid " + due}, enText("expenses.next_payment_created")},
        {"stopped meanwhile",
         true,
         "Expense is not recurring",
         {"r1 paid " + due},
         enText("expenses.recurring_stopped_already")},
        {"made on another device",
         true,
         "duplicate key (23505) uq_expenses_recurring_child",
         {"r1 paid " + due},
         enText("expenses.expense_already_exists")},
        {"anything else", true, "Network down", {"r1 paid " + due}, enText("common.error")},
    };
    for (const Case& c : cases) {
        created.clear();
        asked.clear();
        if (ToastCard* t = currentToastEntry()) t->dismiss();
        settle();
        paidAnswer = c.answer;
        createFailure = c.failure;
        ExpensesScreen* s = open();
        // A tap while the payment is being made makes no second one; the button shows it busy.
        holdCreate = true;
        auto first = s->confirmNextPayment(reminders.front());
        settle();
        if (c.answer) {
            EXPECT_TRUE(s->nextPaymentBusy().contains("r1")) << c.name;
            EXPECT_TRUE(s->banner()->createButton()->loading()) << c.name;
        }
        await(s->confirmNextPayment(reminders.front()));
        release();
        await(std::move(first));
        holdCreate = false;
        EXPECT_EQ(asked.value(0), "Rent " + due) << c.name;
        EXPECT_EQ(created, c.created) << c.name;
        EXPECT_TRUE(s->nextPaymentBusy().isEmpty()) << c.name;
        EXPECT_FALSE(s->banner()->createButton()->loading()) << c.name;
        EXPECT_EQ(shownToast(), c.toast) << c.name;
        delete s;
    }

    // Closed while the payment is made: it is still made, but nothing is said.
    for (const QString& failure : {QString(), QStringLiteral("Network down")}) {
        created.clear();
        if (ToastCard* t = currentToastEntry()) t->dismiss();
        settle();
        paidAnswer = true;
        createFailure = failure;
        ExpensesScreen* s = open();
        holdCreate = true;
        auto pending = s->confirmNextPayment(reminders.front());
        settle();
        s->close();
        release();
        await(std::move(pending));
        holdCreate = false;
        EXPECT_EQ(created, QStringList{"r1 paid " + due}) << failure.toStdString();
        EXPECT_EQ(shownToast(), std::nullopt) << failure.toStdString();
        delete s;
    }
}

TEST_F(ExpensesScreenTest, TheExportTakesExactlyTheListedExpensesAfterOneQuestion) {
    addMarch();
    QStringList exported;
    QString exportedName;
    int questions = 0;
    std::optional<int> askedCount;
    bool answer = true;
    ExpensesScreen::Deps d = deps();
    d.openAddForm = []() -> QCoro::Task<void> { co_return; };
    d.confirmExport = [&](QWidget*, int count) -> QCoro::Task<bool> {
        ++questions;
        askedCount = count;
        co_return answer;
    };
    d.bulkExport = [&](QString baseName, std::vector<Expense> rows, ExportProgress progress) -> QCoro::Task<bool> {
        exportedName = baseName;
        for (const Expense& e : rows) exported << e.id;
        progress(int(rows.size()), int(rows.size()));
        co_return true;
    };
    auto* s = new ExpensesScreen(std::nullopt, std::nullopt, d);
    window->layout()->addWidget(s);
    s->show();
    settle();
    ASSERT_TRUE(s->addButton()) << "the export sits under the add button's long press";
    test::mouseClick(s->chips()->categoryChips()[2]);  // fuel
    EXPECT_EQ(shownIds(s), "d a");
    const Instant exportedAt = Instant::utc(2027, 3, 1, 9, 30);
    {
        test::ClockScope clock(exportedAt);
        await(s->exportZip());
    }
    EXPECT_EQ(exportedName, "Quillworth_Expenses_" + QString::number(exportedAt.millisSinceEpoch()))
        << "the archive is named by the program's clock";
    EXPECT_EQ(askedCount, 2);
    EXPECT_EQ(exported.join(' '), "d a") << "the list's filter and order";
    EXPECT_EQ(currentToastEntry() ? currentToastEntry()->message() : QString(), enText("expenses.bulk_export_success"));

    answer = false;
    exported.clear();
    await(s->exportZip());
    EXPECT_TRUE(exported.isEmpty()) << "declined: nothing is written";

    test::mouseClick(s->chips()->categoryChips()[3]);  // tools: none
    waitLoaded(s);
    questions = 0;
    await(s->exportZip());
    EXPECT_EQ(questions, 0) << "nothing to export asks nothing";
    EXPECT_EQ(currentToastEntry() ? currentToastEntry()->message() : QString(),
              enText("expenses.bulk_export_no_records"));
}

}  // namespace
}  // namespace qw

namespace qw {
namespace {

TEST_F(ExpensesScreenTest, TheTourWaitsForACreateFormAndHandsOverToTheAddTour) {
    addMarch();  // the totals show only over rows
    tourActive = true;
    ExpensesScreen::Deps d = deps();
    d.openAddForm = [this]() -> QCoro::Task<void> {
        events << QStringLiteral("form opened");
        QObject* g = gate.get();
        co_await qCoro(g, &QObject::objectNameChanged);
        events << QStringLiteral("form closed");
    };
    d.openScanned = [](ExpenseFormArgs) -> QCoro::Task<void> { co_return; };
    d.addExpenseScreen = [] { return new QWidget; };
    auto* s = new ExpensesScreen(QStringLiteral("create"), std::nullopt, d);
    window->layout()->addWidget(s);
    s->show();
    settle();
    EXPECT_EQ(events, QStringList({"form opened"}));
    waitLoaded(s);
    release();
    settle();
    EXPECT_EQ(events, QStringList({"form opened", "form closed", "tour with 8 steps"}));
    figures(s, 4);
    EXPECT_EQ(
        test::checkedTourStepKeys(s, tourSteps),
        QStringList({kTourIntroKey, "search", "sort", "ai_scan", "date_filter", "category_filter", "totals", "add"}));
    ASSERT_TRUE(finishTour);
    finishTour();
    settle();
    EXPECT_EQ(events.last(), "finished completed, add tour offered");
    delete s;

    // Opened plainly it starts after the first frame, once; switched off, not at all.
    events.clear();
    d.openAddForm = {};
    auto* plain = new ExpensesScreen(std::nullopt, std::nullopt, d);
    window->layout()->addWidget(plain);
    plain->show();
    settle();
    settle();
    EXPECT_EQ(events, QStringList({"tour with 8 steps"}));
    delete plain;
    tourActive = false;
    events.clear();
    delete open();
    EXPECT_TRUE(events.isEmpty());
}

}  // namespace
}  // namespace qw
