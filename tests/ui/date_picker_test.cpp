/*
 * Tests the date picker from the inside out: the model that clamps and edits a value, the time
 * format that chooses between the 12 and 24 hour dial, the sheets, and the dial's geometry. Sheet
 * tests follow one path: open through the show function, advance the clock, find the content in
 * the topmost sheet, act on it, then read the tracked result or the model. A result can be done
 * and still hold no value, which is how a cancelled sheet answers.
 */
#include <QCalendarWidget>
#include <QLabel>
#include <QListWidget>

#include "core/translations.h"
#include "support/clock_scope.h"
#include "ui/app_button.h"
#include "ui/bottom_sheet.h"
#include "ui/date_choices.h"
#include "ui/date_picker.h"
#include "ui_test_support.h"

namespace qw {
namespace {

using test::UiFixture;

QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
}

TEST(DatePickerModel, ClampsInitialIntoBounds) {
    struct Case {
        QDateTime initial, expected;
    };
    // Both bounds carry a time of day, so the cases can tell clamping to the exact bound from
    // clamping to its date.
    const QDateTime first = at(2024, 1, 10, 8, 15);
    const QDateTime last = at(2024, 12, 20, 18, 45);
    const std::vector<Case> cases = {
        {at(2023, 5, 1), first},                                   // before the first date: the first date exactly
        {at(2025, 1, 1), last},                                    // after the last: the last
        {at(2024, 6, 3, 14, 30, 15), at(2024, 6, 3, 14, 30, 15)},  // inside: untouched, seconds kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.initial.toString(Qt::ISODate).toStdString());
        DatePickerModel m(first, c.initial, last);
        EXPECT_EQ(m.selection(), c.expected);
        EXPECT_EQ(m.result(), c.expected);
        // Clamping is not a pick: the flag stays false until a date or time is really chosen.
        EXPECT_FALSE(m.picked());
    }
}

TEST(DatePickerModel, PicksKeepHourAndMinuteDropSeconds) {
    DatePickerModel m(at(2024, 1, 1), at(2024, 6, 3, 14, 30, 15), at(2024, 12, 31));
    m.pickDate(QDate(2024, 6, 5));
    // The date changes and 14:30 stays, but the 15 seconds of the initial value are set to 0 by
    // the first pick.
    EXPECT_EQ(m.selection(), at(2024, 6, 5, 14, 30, 0));
    m.pickTime(9, 5);
    EXPECT_EQ(m.selection(), at(2024, 6, 5, 9, 5, 0));
    EXPECT_TRUE(m.picked());
}

class TimeFormatTest : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so a pattern set by one test cannot leak into the next.
    void TearDown() override { setTimeFormatSourceForTest({}); }
};

TEST_F(TimeFormatTest, UserPatternDecidesDialAndText) {
    // With no override in place the 24 hour pattern is the default; other tests here rely on it.
    EXPECT_EQ(userTimeFormat(), "HH:mm");
    struct Case {
        QString pattern;
        bool is24;
        QString text;  // of 14:05
    };
    const std::vector<Case> cases = {
        {"HH:mm", true, "14:05"},
        {"h:mm a", false, "2:05 PM"},
        {"hh:mm a", false, "02:05 PM"},
    };
    // Keeps the current default locale. The expected "PM" depends on the locale, so the test sets
    // a US English one and puts this one back afterwards.
    const QLocale old;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern.toStdString());
        // The pattern is copied into the function, which therefore does not refer to the loop's
        // case.
        setTimeFormatSourceForTest([p = c.pattern] { return p; });
        EXPECT_EQ(timeFormatIs24h(userTimeFormat()), c.is24);
        EXPECT_EQ(formatTime(at(2024, 1, 1, 14, 5)), c.text);
    }
    QLocale::setDefault(old);
}

// The user's pattern alone decides: a German or Brazilian user who chose "h:mm a" gets the
// AM/PM selector, though those languages write times with 24 hours.
TEST_F(TimeFormatTest, OnlyHHGivesTheTwentyFourHourDialInAnyLanguage) {
    struct Case {
        const char* pattern;
        bool is24;
    };
    // "H:mm" is the case to watch: Qt writes hours from 0 to 23 for it, yet it does not count as
    // 24 hour here, because only the doubled "HH" does.
    const Case cases[] = {{"HH:mm", true}, {"HH:mm:ss", true}, {"h:mm a", false}, {"hh:mm a", false}, {"H:mm", false}};
    for (const char* language : {"en", "de", "pt-BR"}) {
        Translations::instance().setLanguage(QString::fromLatin1(language));
        for (const Case& c : cases) EXPECT_EQ(timeFormatIs24h(c.pattern), c.is24) << c.pattern << " " << language;
    }
    // The language is shared by the whole program, so it is put back once the loop has gone
    // through all three.
    Translations::instance().reset();
}

TEST_F(TimeFormatTest, HeaderValueWithAndWithoutTime) {
    const QDateTime v = at(2024, 3, 9, 7, 45);
    EXPECT_EQ(datePickerHeaderValue(v, false), formatShortDateForPicker(v.date()));
    // The time follows the date after a middle dot with two spaces on either side, and comes out
    // as 07:45 through the default pattern.
    EXPECT_EQ(datePickerHeaderValue(v, true), formatShortDateForPicker(v.date()) + "  \u00B7  07:45");
}

class DatePickerSheetTest : public UiFixture {
public:
    // Looks only in the topmost sheet and gives null when no sheet is open, so callers assert on
    // it before use. While the time sheet lies on top, the date content has to be held from
    // before.
    DatePickerContent* content() {
        BottomSheet* s = topSheet(window.get());
        return s ? s->findChild<DatePickerContent*>() : nullptr;
    }
    // Accepts a null parent and then returns null, so a lookup that failed earlier does not crash
    // here.
    AppButton* button(QWidget* in, const char* name) { return in ? in->findChild<AppButton*>(name) : nullptr; }
    // The value the sheet's header shows.
    static QString headerValue(QWidget* c) { return c->findChild<QLabel*>(QStringLiteral("sheetHeaderValue"))->text(); }
};

TEST_F(DatePickerSheetTest, ConfirmWithoutPickingReturnsClampedInitialExactly) {
    const QDateTime first = at(2024, 2, 1, 9, 17, 33);
    // The order is first, initial, last. The initial date lies a year before the first, so the
    // sheet must open on the first date.
    auto out = test::track(showAppDatePicker(window.get(), first, at(2023, 1, 1), at(2024, 12, 1)));
    clock->advance(300);
    DatePickerContent* c = content();
    ASSERT_TRUE(c);
    EXPECT_EQ(headerValue(c), formatShortDateForPicker(first.date()));
    // The calendar only knows days, so the bound of 09:17:33 on 1 February becomes the plain date.
    EXPECT_EQ(c->calendar()->minimumDate(), QDate(2024, 2, 1));
    EXPECT_EQ(c->calendar()->maximumDate(), QDate(2024, 12, 1));
    test::mouseClick(button(c, "confirmButton"));
    clock->advance(16);
    ASSERT_TRUE(out->done);
    ASSERT_TRUE(out->value.has_value());
    // Even the 33 seconds survive, because confirming without a pick returns the clamped value
    // untouched.
    EXPECT_EQ(*out->value, first);
}

TEST_F(DatePickerSheetTest, CalendarPickRebuildsSelectionAndHeader) {
    auto out = test::track(showAppDatePicker(window.get(), at(2024, 1, 1), at(2024, 6, 3, 14, 30, 15), at(2024, 12, 31),
                                             DatePickerOptions{true, DatePickerMode::day}));
    clock->advance(300);
    DatePickerContent* c = content();
    ASSERT_TRUE(c);
    // Goes through the calendar widget instead of calling pickDate, so the link from its selection
    // to the model and the header is tested as well.
    c->calendar()->setSelectedDate(QDate(2024, 6, 5));
    EXPECT_EQ(headerValue(c), datePickerHeaderValue(at(2024, 6, 5, 14, 30), true));
    EXPECT_NE(c->timeRow(), nullptr);
    test::mouseClick(button(c, "confirmButton"));
    clock->advance(16);
    ASSERT_TRUE(out->done);
    // The hour and minute come from the initial value; its 15 seconds are gone because a day was
    // picked.
    EXPECT_EQ(*out->value, at(2024, 6, 5, 14, 30, 0));
}

TEST_F(DatePickerSheetTest, PicksOutsideBoundsAreRefused) {
    auto out = test::track(showAppDatePicker(window.get(), at(2024, 1, 10), at(2024, 1, 15), at(2024, 1, 20)));
    clock->advance(300);
    DatePickerContent* c = content();
    // Called directly, since the calendar has its own limits: the content must refuse days past
    // either bound by itself, and not move to the nearest allowed one.
    c->pickDate(QDate(2024, 1, 25));
    c->pickDate(QDate(2024, 1, 5));
    EXPECT_EQ(c->model().selection().date(), QDate(2024, 1, 15));
    // A refused day must not count as a pick either.
    EXPECT_FALSE(c->model().picked());
    topSheet(window.get())->closeWithoutValue();
    clock->advance(16);
}

TEST_F(DatePickerSheetTest, CancelAfterPicksReturnsNothing) {
    auto out = test::track(showAppDatePicker(window.get(), at(2024, 1, 1), at(2024, 3, 3), at(2024, 12, 31)));
    clock->advance(300);
    DatePickerContent* c = content();
    c->pickDate(QDate(2024, 3, 4));
    c->pickDate(QDate(2024, 3, 8));
    test::mouseClick(button(c, "cancelButton"));
    clock->advance(16);
    ASSERT_TRUE(out->done);
    // Cancelling finishes the request with no value, neither the initial date nor the last of the
    // two picks.
    EXPECT_FALSE(out->value.has_value());
}

TEST_F(DatePickerSheetTest, QuickChipsOnlyInsideBounds) {
    // The chips count from the program's today.
    const test::ClockScope clockAt(Instant::local(2024, 3, 13, 12, 0));
    // The last date is 16 March, while next week would be the 20th.
    const QDateTime today = at(2024, 3, 13, 12, 0);
    // Today and tomorrow allowed; next week is left out, not shown disabled.
    auto out = test::track(showAppDatePicker(window.get(), today, today, today.addDays(3)));
    clock->advance(300);
    DatePickerContent* c = content();
    const auto chips = c->quickPicks()->chips();
    ASSERT_EQ(chips.size(), 2);
    EXPECT_TRUE(chips[0]->selected());
    test::mouseClick(chips[1]);
    // The chip changes the day only: noon is kept, giving 14 March 12:00.
    EXPECT_EQ(c->model().selection(), today.addDays(1));
    // The chip pointers were taken before the click, so the marks must move on the existing chips.
    EXPECT_TRUE(chips[1]->selected());
    EXPECT_FALSE(chips[0]->selected());
    topSheet(window.get())->closeWithoutValue();
    clock->advance(16);
}

TEST_F(DatePickerSheetTest, YearModeOpensOnYearList) {
    auto out = test::track(showAppDatePicker(window.get(), at(2020, 1, 1), at(2022, 5, 5), at(2026, 1, 1),
                                             DatePickerOptions{false, DatePickerMode::year}));
    clock->advance(300);
    DatePickerContent* c = content();
    EXPECT_TRUE(c->yearList()->isVisible());
    EXPECT_FALSE(c->calendar()->isVisible());
    // Both end years count: 2020 to 2026 makes 7 entries.
    EXPECT_EQ(c->yearList()->count(), 7);
    // The first option is false here, so the sheet has no row for the time.
    EXPECT_EQ(c->timeRow(), nullptr);
    topSheet(window.get())->closeWithoutValue();
    clock->advance(16);
}

TEST_F(DatePickerSheetTest, TimeSheetChangesOnlyTimeOrNothing) {
    auto out = test::track(showAppDatePicker(window.get(), at(2024, 1, 1), at(2024, 6, 3, 14, 30), at(2024, 12, 31),
                                             DatePickerOptions{true, DatePickerMode::day}));
    clock->advance(300);
    DatePickerContent* c = content();
    // Remembered so that the test can tell when the time sheet lies on top and when this one is
    // topmost again.
    auto* dateSheet = topSheet(window.get());

    // Dismissing the time sheet changes nothing.
    test::mouseClick(c->timeRow());
    clock->advance(300);
    BottomSheet* timeSheet = topSheet(window.get());
    ASSERT_NE(timeSheet, dateSheet);
    timeSheet->closeWithoutValue();
    // Time for the closed sheet to go away before the row beneath it is clicked again.
    clock->advance(400);
    EXPECT_EQ(c->model().selection(), at(2024, 6, 3, 14, 30));

    // Choosing 09:05 changes hour and minute only.
    test::mouseClick(c->timeRow());
    clock->advance(300);
    timeSheet = topSheet(window.get());
    auto* dial = timeSheet->findChild<TimeDial*>();
    ASSERT_TRUE(dial);
    EXPECT_TRUE(dial->uses24h());
    // The dial opens on the time already selected, and in the 24 hour form because no pattern was
    // set.
    EXPECT_EQ(dial->time(), QTime(14, 30));
    dial->setTime(QTime(9, 5));
    test::mouseClick(button(timeSheet, "confirmButton"));
    clock->advance(400);
    // The day stays 3 June; only 14:30 has become 09:05.
    EXPECT_EQ(c->model().selection(), at(2024, 6, 3, 9, 5));
    EXPECT_EQ(topSheet(window.get()), dateSheet);
    dateSheet->closeWithoutValue();
    clock->advance(16);
}

TEST_F(DatePickerSheetTest, TwelveHourFormatShowsDayPeriodSelector) {
    struct Case {
        QString pattern;
        bool is24;
    };
    // The pattern is set before the sheet opens, and each round closes its sheet so that the next
    // lookup finds the new one.
    for (const Case& c : {Case{"h:mm a", false}, Case{"HH:mm", true}}) {
        SCOPED_TRACE(c.pattern.toStdString());
        setTimeFormatSourceForTest([p = c.pattern] { return p; });
        auto out = test::track(showTimeOfDaySheet(window.get(), QTime(16, 20)));
        clock->advance(300);
        BottomSheet* sheet = topSheet(window.get());
        ASSERT_TRUE(sheet);
        auto* dial = sheet->findChild<TimeDial*>();
        ASSERT_TRUE(dial);
        EXPECT_EQ(dial->uses24h(), c.is24);
        test::mouseClick(button(sheet, "cancelButton"));
        clock->advance(400);
        ASSERT_TRUE(out->done);
        EXPECT_FALSE(out->value.has_value());
    }
    setTimeFormatSourceForTest({});
}

TEST(TimeDial, DialPositionsSelectHoursAndMinutes) {
    TimeDial dial(QTime(10, 0), true);
    // The dial is never shown, so it gets its size by hand before its centre is asked for.
    dial.resize(dial.sizeHint());
    const QPointF c = dial.dialCenter();
    // Outer ring at 3 o'clock: 3; inner ring at 3 o'clock: 15; inner at 12: 00.
    dial.selectAt(c + QPointF(100, 0));
    // Three o'clock is a quarter turn, 90 degrees at 30 per hour. At distance 100 that is hour 3;
    // at 50, on the inner ring, it stands for 3 + 12 = 15.
    EXPECT_EQ(dial.time().hour(), 3);
    dial.selectAt(c + QPointF(50, 0));
    EXPECT_EQ(dial.time().hour(), 15);
    // Screen y grows downwards, so -50 points up to the top of the inner ring, which is hour 0 and
    // not 24.
    dial.selectAt(c + QPointF(0, -50));
    EXPECT_EQ(dial.time().hour(), 0);
    // The same positions now mean minutes: straight down is half a turn, 180 degrees at 6 per
    // minute, which gives 30.
    dial.setStage(TimeDial::Stage::minute);
    dial.selectAt(c + QPointF(0, 100));  // 6 o'clock
    EXPECT_EQ(dial.time().minute(), 30);

    // On the 12 hour dial the half of the day comes from the time held, not from the distance:
    // 15:00 is PM, so position 9 becomes 9 + 12 = 21.
    TimeDial twelve(QTime(15, 0), false);
    twelve.resize(twelve.sizeHint());
    const QPointF c2 = twelve.dialCenter();
    twelve.selectAt(c2 + QPointF(-100, 0));  // 9 o'clock keeps PM
    EXPECT_EQ(twelve.time().hour(), 21);
    // Switching to AM moves the hour by twelve, 21 to 9, with no new touch on the dial.
    twelve.setPm(false);
    EXPECT_EQ(twelve.time().hour(), 9);
}

}  // namespace
}  // namespace qw
