// The calendar in the real window against the in-process stand-in: records of every kind as a
// pull from another device leaves them, shown in the month, week and day views; the kind
// filters; the inbound module switched off and on again while the calendar is open; the entry
// sheet following an edit of its task and leading to each record's own page, back to the
// calendar; and a recurring payment's coming date with its information box.
#include "app_end_to_end_fixture.h"
#include "core/enum_names.h"
#include "features/calendar/calendar_entry.h"
#include "features/calendar/calendar_pieces.h"
#include "features/calendar/calendar_screen.h"
#include "features/todos/linked_record.h"
#include "features/todos/todo_repo.h"
#include "ui/app_router.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"

namespace qw {
namespace {

using synctest::await;
using synctest::waitUntil;

class CalendarEndToEndTest : public test::AppEndToEndTest {
protected:
    // The calendar's "today" is the program's clock: a fixed day in mid-month, so the monthly rent
    // paid a month before the shown day falls due on it whatever the date the suite runs on.
    void SetUp() override {
        Clock::setNowForTesting(Instant::local(2026, 3, 10, 12, 0));
        AppEndToEndTest::SetUp();
    }
    void TearDown() override {
        AppEndToEndTest::TearDown();
        Clock::setNowForTesting(std::nullopt);
    }
    void resetServices() override {
        TodoRepo::resetInstance();
        LinkedRecordResolver::instance().clear();
    }
    QString at(int hour, int minute = 0) const {
        return toUtcIso(Instant::local(day.year(), day.month(), day.day(), hour, minute));
    }
    void seedEveryKind() {
        storePulled("clients", {{"id", "c1"}, {"name", "Ann Lee"}});
        storePulled("jobs", {{"id", "j1"},
                             {"title", "Rekey"},
                             {"client_name", "Ann Lee"},
                             {"status", "ACTIVE"},
                             {"scheduled_date", at(14, 30)}});
        storePulled("todos", {{"id", "t1"},
                              {"task", "Call Ann"},
                              {"search_task", "call ann"},
                              {"priority", qint64(3)},
                              {"is_completed", qint64(0)},
                              {"due_date", at(9)},
                              {"linked_type", "clients"},
                              {"linked_id", "c1"},
                              {"linked_name", "Ann Lee"}});
        storePulled("invoices", {{"id", "i1"},
                                 {"invoice_no", "INV-1"},
                                 {"client_name", "Ann Lee"},
                                 {"invoice_date", at(8)},
                                 {"due_date", at(0)},
                                 {"status", "sent"}});
        storePulled("expenses",
                    {{"id", "e1"}, {"title", "Blanks"}, {"amount", 40.0}, {"date", at(8)}, {"is_paid", qint64(0)}});
        storePulled("inbound_orders", {{"id", "o1"},
                                       {"order_number", "PO-1"},
                                       {"supplier_name", "Keys Ltd"},
                                       {"status", "in_transit"},
                                       {"expected_date", at(11)}});
        // A monthly rent paid a month before: its next payment is forecast on the day.
        const QDate before = day.addMonths(-1);
        storePulled("expenses", {{"id", "r1"},
                                 {"title", "Rent"},
                                 {"amount", 500.0},
                                 {"date", toUtcIso(Instant::local(before.year(), before.month(), before.day()))},
                                 {"is_recurring", qint64(1)},
                                 {"recurring_frequency", "monthly"},
                                 {"is_paid", qint64(1)}});
    }
    static QStringList kindsOf(const QList<CalendarEventType>& kinds) {
        QStringList out;
        for (CalendarEventType k : kinds) out << memberName(k);
        out.sort();
        return out;
    }
    QStringList tileKinds(CalendarScreen* s) const {
        QList<CalendarEventType> kinds;
        if (s->dayList())
            for (CalendarEntryTile* t : s->dayList()->tiles()) kinds << t->entry().type;
        return kindsOf(kinds);
    }
    CalendarEntryTile* tileOf(CalendarScreen* s, CalendarEventType type) const {
        if (!s->dayList()) return nullptr;
        for (CalendarEntryTile* t : s->dayList()->tiles())
            if (t->entry().type == type) return t;
        return nullptr;
    }
    void setInbound(bool on) {
        Json onboarding = SettingsService::instance().onboardingState();
        Json setup = onboarding.is_object() && onboarding.contains("setup") ? onboarding.at("setup") : Json::object();
        setup["modules"]["inbound"] = on;
        await(SettingsService::instance().mergeOnboarding(Json{{"setup", setup}}));
    }
    // Opens the entry's sheet and waits for its content.
    CalendarEntryDetail* openSheet(CalendarScreen* s, CalendarEventType type) {
        CalendarEntryTile* tile = tileOf(s, type);
        EXPECT_NE(tile, nullptr) << memberName(type).toStdString();
        if (!tile) return nullptr;
        click(tile);
        return waitShown<CalendarEntryDetail>();
    }
    void closeSheet() {
        for (BottomSheet* sheet : root->findChildren<BottomSheet*>())
            if (sheet->isVisible()) sheet->closeWithoutValue();
        waitUntil([&] { return shown<CalendarEntryDetail>() == nullptr; }, kWaitMs);
    }

    const QDate day{2026, 3, 12};
    const QStringList everyKind = {"expense", "inboundExpected", "invoiceDue", "job", "recurringExpenseFuture", "todo"};
};

TEST_F(CalendarEndToEndTest, EveryKindInTheThreeViewsFiltersTheInboundSwitchAndTheSheet) {
    finishSetupAndDeclineTours();
    seedEveryKind();
    root->navigator()->go("/calendar");
    auto* s = waitShown<CalendarScreen>();
    ASSERT_NE(s, nullptr);
    s->selectDate(day);
    ASSERT_TRUE(waitUntil([&] { return tileKinds(s) == everyKind; }, kWaitMs)) << tileKinds(s).join(" ").toStdString();
    EXPECT_EQ(kindsOf(s->monthDots(day)), everyKind);
    s->setView(CalendarView::week);
    ASSERT_TRUE(waitUntil([&] { return tileKinds(s) == everyKind; }, kWaitMs));
    EXPECT_EQ(s->weekDots(day).size(), 5) << "the week strip shows five dots at most";
    s->setView(CalendarView::day);
    ASSERT_TRUE(waitUntil([&] { return tileKinds(s) == everyKind; }, kWaitMs));
    s->setView(CalendarView::month);

    // A kind filter hides its entries and its dots; tapped again it shows them.
    s->toggleKind(CalendarEventType::job);
    ASSERT_TRUE(waitUntil([&] { return !tileKinds(s).contains("job"); }, kWaitMs));
    EXPECT_FALSE(kindsOf(s->monthDots(day)).contains("job"));
    s->toggleKind(CalendarEventType::job);
    ASSERT_TRUE(waitUntil([&] { return tileKinds(s) == everyKind; }, kWaitMs));

    // The inbound module switched off in the settings: its chip and entries go at once.
    const int chips = int(s->filterChips().size());
    setInbound(false);
    ASSERT_TRUE(waitUntil([&] { return !tileKinds(s).contains("inboundExpected"); }, kWaitMs));
    EXPECT_EQ(s->filterChips().size(), chips - 1);
    setInbound(true);
    ASSERT_TRUE(waitUntil([&] { return tileKinds(s) == everyKind; }, kWaitMs));
    EXPECT_EQ(s->filterChips().size(), chips);

    // The task's sheet follows an edit made elsewhere and shows the linked client.
    // (The sheet draws its content again with each feed list: it is looked up each time.)
    CalendarEntryDetail* detail = openSheet(s, CalendarEventType::todo);
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(waitUntil(
        [&] {
            detail = shown<CalendarEntryDetail>();
            if (!detail || !detail->linkedRow()) return false;
            auto* row = detail->linkedRow()->findChild<IconLabelValueRow*>();
            return row && row->valueText()->text() == "Ann Lee";
        },
        kWaitMs));
    AppDatabase::instance().executeBlocking("UPDATE todos SET task = 'Call Ann back' WHERE id = 't1'");
    AppDatabase::instance().notifyTablesUpdated({QStringLiteral("todos")});
    ASSERT_TRUE(waitUntil(
        [&] {
            detail = shown<CalendarEntryDetail>();
            return detail && detail->titleText()->text() == "Call Ann back";
        },
        kWaitMs));

    // "View details" leads to each record's page above the calendar; back returns to it.
    const struct {
        CalendarEventType type;
        const char* route;
    } records[] = {
        {CalendarEventType::todo, "/todo/t1"},
        {CalendarEventType::job, "/jobs/j1"},
        {CalendarEventType::invoiceDue, "/invoices/i1"},
        {CalendarEventType::expense, "/expenses/e1"},
        {CalendarEventType::inboundExpected, "/inbound/o1"},
    };
    for (const auto& r : records) {
        SCOPED_TRACE(r.route);
        if (r.type != CalendarEventType::todo) openSheet(s, r.type);
        detail = shown<CalendarEntryDetail>();
        ASSERT_NE(detail, nullptr);
        ASSERT_NE(detail->viewDetailsButton(), nullptr);
        click(detail->viewDetailsButton());
        ASSERT_TRUE(waitUntil([&] { return QUrl(location()).path() == r.route; }, kWaitMs)) << location().toStdString();
        ASSERT_TRUE(waitUntil([&] { return shown<CalendarEntryDetail>() == nullptr; }, kWaitMs)) << "the sheet closes";
        root->navigator()->router()->popWithoutValue();
        ASSERT_TRUE(waitUntil([&] { return location() == "/calendar"; }, kWaitMs)) << location().toStdString();
        s = waitShown<CalendarScreen>();
        ASSERT_NE(s, nullptr);
        s->selectDate(day);
        ASSERT_TRUE(waitUntil([&] { return tileKinds(s) == everyKind; }, kWaitMs));
    }

    // The coming rent: no page behind it, the information box instead.
    detail = openSheet(s, CalendarEventType::recurringExpenseFuture);
    ASSERT_NE(detail, nullptr);
    detail = shown<CalendarEntryDetail>();
    ASSERT_NE(detail, nullptr);
    EXPECT_NE(detail->infoBox(), nullptr);
    EXPECT_EQ(detail->viewDetailsButton(), nullptr);
    closeSheet();
}

}  // namespace
}  // namespace qw
