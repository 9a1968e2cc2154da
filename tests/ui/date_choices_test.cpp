/*
 * Checks which quick dates are offered for given bounds, and how the chip row, the pair of range
 * ends and the time row show values and report clicks. The day that counts as today is passed in,
 * so results do not depend on when the tests run. Callbacks write into local variables, which are
 * compared after the clicks.
 */
#include <QLocale>

#include "ui/date_choices.h"
#include "ui/date_picker.h"
#include "ui_test_support.h"

namespace qw {
namespace {

using test::UiFixture;

// Local time, with midnight as the default, which is also the time the quick dates carry.
QDateTime at(const QDate& d, int h = 0, int mi = 0) { return QDateTime(d, QTime(h, mi), Qt::LocalTime); }

TEST(QuickDateOptions, KeptByTheBoundsDays) {
    const QDate today(2024, 3, 13);  // a Wednesday
    struct Case {
        const char* what;
        QDateTime first, last;
        QStringList keys;
    };
    // Bounds count by day, not by hour: with a first date of the 14th at 15:00, tomorrow's option
    // at 00:00 on the 14th is earlier than the bound and is still kept. In the last case the range
    // ends on the 16th, so next week, the 20th, drops out.
    const std::vector<Case> cases = {
        {"wide bounds",
         at(today.addDays(-30)),
         at(today.addDays(30)),
         {"common.today", "common.tomorrow", "common.next_week"}},
        {"last is today 08:00: today's midnight still counts", at(today.addDays(-5)), at(today, 8), {"common.today"}},
        {"first is tomorrow afternoon",
         at(today.addDays(1), 15),
         at(today.addDays(30)),
         {"common.tomorrow", "common.next_week"}},
        {"range ended yesterday", at(today.addDays(-30)), at(today.addDays(-1), 23, 59), {}},
        {"first is today 23:00", at(today, 23), at(today.addDays(3)), {"common.today", "common.tomorrow"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList keys;
        for (const QuickDateOption& o : quickDateOptions(today, c.first, c.last)) {
            keys << o.labelKey;
            EXPECT_EQ(o.date.time(), QTime(0, 0));
        }
        EXPECT_EQ(keys, c.keys);
    }
    const auto all = quickDateOptions(today, at(today), at(today.addYears(1)));
    // Stops here if an option is missing, since the next line reads the third one.
    ASSERT_EQ(all.size(), 3);
    // Next week is the same weekday seven days on: 13 + 7 = 20 March, again at midnight.
    EXPECT_EQ(all[2].date, at(QDate(2024, 3, 20)));
}

class DateChoicesTest : public UiFixture {};

TEST_F(DateChoicesTest, QuickPicksSelectTheSameDayAndPickMidnight) {
    const QDate today(2024, 3, 13);
    std::optional<QDateTime> picked;
    auto* picks = new QuickDatePicks(
        at(today.addDays(-1)), at(today.addDays(10)), at(today, 15, 30), [&](QDateTime d) { picked = d; }, window.get(),
        today);
    picks->show();
    clock->settle();
    const auto& chips = picks->chips();
    ASSERT_EQ(chips.size(), 3);
    // The current value is today at 15:30, so a chip is matched by its day and not by the exact
    // time.
    EXPECT_TRUE(chips[0]->selected());
    EXPECT_FALSE(chips[1]->selected());
    EXPECT_FALSE(chips[2]->selected());
    test::mouseClick(chips[0]);
    ASSERT_TRUE(picked.has_value());
    // The chip hands over midnight; the 15:30 of the current value is not carried along.
    EXPECT_EQ(*picked, at(today));
}

TEST_F(DateChoicesTest, QuickPicksWithNothingLeftTakeNoSpace) {
    const QDate today(2024, 3, 13);
    // The range runs from 4 to 12 March and ends the day before today, so none of the options
    // fits.
    auto* picks = new QuickDatePicks(
        at(today.addDays(-9)), at(today.addDays(-1)), at(today.addDays(-1)), [](QDateTime) {}, window.get(), today);
    EXPECT_TRUE(picks->chips().isEmpty());
    EXPECT_TRUE(picks->isHidden());
    // Being hidden is not enough for this check: the row's maximum height must be 0 as well.
    EXPECT_EQ(picks->maximumHeight(), 0);
}

TEST_F(DateChoicesTest, RangeEndsReportWhichEndIsTapped) {
    std::vector<bool> taps;
    // One bool names an end throughout: false is the start, true the end. The third argument says
    // which of them is marked active.
    DateRangeEnds ends(
        at(QDate(2024, 3, 1)), at(QDate(2024, 3, 31)), false, [&](bool end) { taps.push_back(end); }, window.get());
    ends.resize(400, ends.sizeHint().height());
    ends.show();
    clock->settle();
    EXPECT_TRUE(ends.fieldActive(false));
    EXPECT_FALSE(ends.fieldActive(true));
    test::mouseClick(ends.field(true));
    test::mouseClick(ends.field(false));
    EXPECT_EQ(taps, (std::vector<bool>{true, false}));
    // The same two dates with the flag turned round: the active mark must move although no value
    // changed.
    ends.setValues(at(QDate(2024, 3, 1)), at(QDate(2024, 3, 31)), true);
    EXPECT_TRUE(ends.fieldActive(true));
    EXPECT_FALSE(ends.fieldActive(false));
    // The two ends share the row equally.
    EXPECT_EQ(ends.field(false)->width(), ends.field(true)->width());
}

TEST_F(DateChoicesTest, TimeRowShowsTheUserFormatAndTaps) {
    // The pattern is fixed for this test, and the empty function at the end takes the override
    // away again for the tests that follow.
    setTimeFormatSourceForTest([] { return QStringLiteral("HH:mm"); });
    int taps = 0;
    TimeOfDayOption row(
        QTime(9, 5), [&] { ++taps; }, window.get());
    EXPECT_EQ(row.timeText(), "09:05");
    row.setTime(QTime(17, 40));
    EXPECT_EQ(row.timeText(), "17:40");
    // The row is given the height it asks for at this width before the click is sent to it.
    row.resize(360, row.heightForWidth(360));
    test::mouseClick(&row);
    EXPECT_EQ(taps, 1);
    setTimeFormatSourceForTest({});
}

}  // namespace
}  // namespace qw
