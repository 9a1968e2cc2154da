// The date-range sheet (presets, clamping, the start-end swap, the range marked on the calendar,
// confirm, cancel and clear), the short date texts every list shows and the notifier of format changes.
#include <QCalendarWidget>
#include <QLabel>

#include "settings/settings_service.h"
#include "support/clock_scope.h"
#include "support/qt_print.h"
#include "ui/app_button.h"
#include "ui/bottom_sheet.h"
#include "ui/date_choices.h"
#include "ui/date_helpers.h"
#include "ui/date_range_sheet.h"
#include "ui/style/palette.h"
#include "ui_test_support.h"

namespace qw {
namespace {

using test::UiFixture;

QString presetsOf(const QList<DateRangePreset>& presets) {
    QStringList out;
    for (const DateRangePreset& p : presets)
        out << p.labelKey.section('.', 1) + "=" + p.start.toString(Qt::ISODate) + ".." + p.end.toString(Qt::ISODate);
    return out.join(' ');
}

TEST(DateRangeSheetModel, PresetsAreOfferedWithinTheBounds) {
    const QDate today(2024, 3, 15);
    EXPECT_EQ(presetsOf(dateRangePresets(today, QDate(2000, 1, 1), QDate(2025, 3, 15))),
              "this_month=2024-03-01..2024-03-31 last_month=2024-02-01..2024-02-29 "
              "last_7_days=2024-03-09..2024-03-15 last_30_days=2024-02-15..2024-03-15 "
              "this_year=2024-01-01..2024-12-31");
    // A first date inside this month leaves the earlier presets out; one whose
    // range still reaches it stays (and is clamped when chosen).
    EXPECT_EQ(presetsOf(dateRangePresets(today, QDate(2024, 3, 10), today)),
              "this_month=2024-03-01..2024-03-31 last_7_days=2024-03-09..2024-03-15 "
              "last_30_days=2024-02-15..2024-03-15 this_year=2024-01-01..2024-12-31");
}

TEST(DateRangeSheetModel, StartClampingPicksAndPresets) {
    const QDate first(2024, 1, 10), last(2024, 3, 15), today(2024, 3, 15);
    struct Case {
        const char* name;
        std::optional<DateRange> initial;
        DateRange want;
    };
    const Case cases[] = {
        {"no range: today alone", std::nullopt, {today, today}},
        {"wholly before the first date", DateRange{QDate(2023, 5, 1), QDate(2023, 6, 1)}, {first, first}},
        {"running past the last date", DateRange{QDate(2024, 2, 1), QDate(2024, 9, 1)}, {QDate(2024, 2, 1), last}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DateRangeSheetModel(first, last, c.initial, today).range(), c.want);
    }

    DateRangeSheetModel m(first, last, DateRange{QDate(2024, 2, 1), QDate(2024, 2, 10)}, today);
    m.tapDay(QDate(2024, 2, 20));  // the start, later than the end: the two swap
    EXPECT_EQ(m.range(), (DateRange{QDate(2024, 2, 10), QDate(2024, 2, 20)}));
    EXPECT_TRUE(m.pickingEnd());
    m.tapDay(QDate(2024, 2, 5));  // the end, before the start: swapped again
    EXPECT_EQ(m.range(), (DateRange{QDate(2024, 2, 5), QDate(2024, 2, 10)}));
    const QList<DateRangePreset> presets = m.presets();
    const auto year = std::find_if(presets.begin(), presets.end(),
                                   [](const DateRangePreset& p) { return p.labelKey == "common.this_year"; });
    ASSERT_NE(year, presets.end());
    m.applyPreset(*year);
    EXPECT_EQ(m.range(), (DateRange{first, last}));  // clamped to both bounds
    EXPECT_TRUE(m.presetSelected(*year));
    EXPECT_TRUE(m.pickingEnd());  // a preset leaves the end being picked
}

TEST(DateRangeSheetModel, DaysAreMarkedAsEndsBetweenOrOutside) {
    const DateRange acrossMonths{QDate(2024, 3, 28), QDate(2024, 4, 3)};
    const DateRange oneDay{QDate(2024, 2, 29), QDate(2024, 2, 29)};
    struct Case {
        DateRange range;
        QDate day;
        RangeDayMark want;
    };
    const Case cases[] = {
        {acrossMonths, QDate(2024, 3, 27), RangeDayMark::outside},
        {acrossMonths, QDate(2024, 3, 28), RangeDayMark::start},
        {acrossMonths, QDate(2024, 3, 31), RangeDayMark::between},
        {acrossMonths, QDate(2024, 4, 1), RangeDayMark::between},
        {acrossMonths, QDate(2024, 4, 3), RangeDayMark::end},
        {acrossMonths, QDate(2024, 4, 4), RangeDayMark::outside},
        {acrossMonths, QDate(2023, 4, 1), RangeDayMark::outside},  // the same day of another year
        {oneDay, QDate(2024, 2, 28), RangeDayMark::outside},
        {oneDay, QDate(2024, 2, 29), RangeDayMark::only},
        {oneDay, QDate(2024, 3, 1), RangeDayMark::outside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(int(rangeDayMark(c.range, c.day)), int(c.want));
    }
}

class DateRangeSheetTest : public UiFixture {
protected:
    DateRangeSheetContent* content() { return window->findChild<DateRangeSheetContent*>(); }
    static QWidget* child(QWidget* w, const char* name) { return w->findChild<QWidget*>(QString::fromLatin1(name)); }
};

TEST_F(DateRangeSheetTest, ConfirmCancelAndClear) {
    struct Case {
        const char* name;
        const char* button;
        bool withClear;
        bool wantRange;
        int cleared;
    };
    const Case cases[] = {
        {"confirm", "confirmButton", false, true, 0},
        {"cancel", "cancelButton", true, false, 0},
        {"clear", "clearRange", true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int cleared = 0;
        std::function<void()> onClear;
        if (c.withClear) onClear = [&cleared] { ++cleared; };
        auto out = test::track(showDateRangeSheet(window.get(), QDate(2000, 1, 1),
                                                  DateRange{QDate(2024, 3, 1), QDate(2024, 3, 31)}, QDate(2030, 1, 1),
                                                  onClear));
        clock->advance(300);
        DateRangeSheetContent* s = content();
        ASSERT_TRUE(s);
        EXPECT_EQ(s->clearButton() != nullptr, c.withClear);
        EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("sheetHeaderValue"))->text(),
                  formatShortDate(Instant::local(2024, 3, 1)) + "  \u2013  " +
                      formatShortDate(Instant::local(2024, 3, 31)));
        s->tapDay(QDate(2024, 3, 5));
        s->tapDay(QDate(2024, 3, 9));
        test::mouseClick(child(s, c.button));
        clock->advance(300);
        ASSERT_TRUE(out->done);
        EXPECT_EQ(out->value.has_value(), c.wantRange);
        if (c.wantRange) {
            EXPECT_EQ(*out->value, (DateRange{QDate(2024, 3, 5), QDate(2024, 3, 9)}));
        }
        EXPECT_EQ(cleared, c.cleared);
        test::AnimClock::flushDeletes();
    }
}

// What the calendar shows of one day: "end", "between", "outside" (no fill of its own), each
// with "+today" when it keeps today's bold accent text.
QString dayLook(QCalendarWidget* calendar, const QDate& day) {
    const QTextCharFormat f = calendar->dateTextFormat(day);
    QString look;
    if (!f.hasProperty(QTextFormat::BackgroundBrush))
        look = "outside";
    else if (f.background().color() == Palette::primary() && f.foreground().color() == Palette::onAccent())
        look = "end";
    else
        look = "between";
    if (f.fontWeight() == QFont::Bold && f.foreground().color() == Palette::primary()) look += "+today";
    return look;
}

TEST_F(DateRangeSheetTest, CalendarMarksTheStartTheEndAndEveryDayBetweenAcrossMonths) {
    const test::ClockScope at(Instant::local(2024, 3, 15, 12, 0));
    // Opened on a range to the end of April, so the 28th picked as start keeps that end.
    const auto pickTheRange = [this] {
        auto out = test::track(showDateRangeSheet(
            window.get(), QDate(2000, 1, 1), DateRange{QDate(2024, 3, 15), QDate(2024, 4, 30)}, QDate(2030, 1, 1)));
        clock->advance(300);
        DateRangeSheetContent* s = content();
        if (s) {
            s->tapDay(QDate(2024, 3, 28));
            s->tapDay(QDate(2024, 4, 3));
        }
        return std::make_pair(out, s);
    };
    const auto close = [this](DateRangeSheetContent* s) {
        test::mouseClick(child(s, "cancelButton"));
        clock->advance(300);
        test::AnimClock::flushDeletes();
    };
    QColor betweenFill[2];
    for (const ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
        SCOPED_TRACE(mode == ThemeMode::dark ? "dark" : "light");
        ThemeService::instance().setMode(mode);
        const auto [out, s] = pickTheRange();
        ASSERT_TRUE(s);
        QCalendarWidget* cal = s->calendar();
        ASSERT_EQ(s->model().range(), (DateRange{QDate(2024, 3, 28), QDate(2024, 4, 3)}));
        // The end is being picked, so April shows (with the last days of March before it);
        // then the page is turned back to March as its arrow does.
        struct Case {
            int month;
            QDate day;
            const char* want;
        };
        const Case cases[] = {
            {4, QDate(2024, 3, 28), "end"},
            {4, QDate(2024, 3, 29), "between"},
            {4, QDate(2024, 4, 1), "between"},
            {4, QDate(2024, 4, 2), "between"},
            {4, QDate(2024, 4, 3), "end"},
            {4, QDate(2024, 4, 4), "outside"},
            {3, QDate(2024, 3, 15), "outside+today"},
            {3, QDate(2024, 3, 27), "outside"},
            {3, QDate(2024, 3, 28), "end"},
            {3, QDate(2024, 3, 31), "between"},
            {3, QDate(2024, 4, 1), "between"},
            {3, QDate(2024, 4, 3), "end"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
            if (cal->monthShown() != c.month) cal->showPreviousMonth();
            ASSERT_EQ(cal->monthShown(), c.month);
            EXPECT_EQ(dayLook(cal, c.day), c.want);
        }
        // One band: every day between has the same fill, a tint of the accent over the calendar.
        const QColor fill = cal->dateTextFormat(QDate(2024, 3, 31)).background().color();
        EXPECT_EQ(cal->dateTextFormat(QDate(2024, 4, 2)).background().color(), fill);
        EXPECT_NE(fill, Palette::surface());
        EXPECT_GT(fill.blue(), fill.red());
        betweenFill[mode == ThemeMode::dark ? 0 : 1] = fill;

        // Today inside the range keeps its accent on the band; a new start alone is one marked day.
        s->tapDay(QDate(2024, 3, 10));  // the end, before the start: turned round to 10th..28th
        EXPECT_EQ(dayLook(cal, QDate(2024, 3, 15)), "between+today");
        test::mouseClick(s->ends()->field(false));
        s->tapDay(QDate(2024, 3, 20));
        s->tapDay(QDate(2024, 3, 20));
        EXPECT_EQ(dayLook(cal, QDate(2024, 3, 20)), "end");
        EXPECT_EQ(dayLook(cal, QDate(2024, 3, 19)), "outside");
        EXPECT_EQ(dayLook(cal, QDate(2024, 3, 21)), "outside");
        close(s);
        EXPECT_TRUE(out->done);
    }
    EXPECT_NE(betweenFill[0], betweenFill[1]);  // each theme tints its own calendar colour

    // A change of theme while the sheet is open recolours the calendar and its band.
    ThemeService::instance().setMode(ThemeMode::dark);
    const auto [out, s] = pickTheRange();
    ASSERT_TRUE(s);
    ThemeService::instance().setMode(ThemeMode::light);
    EXPECT_EQ(s->calendar()->palette().color(QPalette::Base), Palette::surface());
    EXPECT_EQ(s->calendar()->dateTextFormat(QDate(2024, 4, 1)).background().color(), betweenFill[1]);
    EXPECT_EQ(dayLook(s->calendar(), QDate(2024, 4, 3)), "end");
    close(s);
}

TEST(DateTexts, ShortDatesFollowTheUserPatternAndTheValuesOwnDay) {
    SettingsService::resetInstance();
    EXPECT_EQ(userDateFormat(), "dd/MM/yyyy");
    EXPECT_EQ(shortDatePattern("MM/dd/yyyy"), "MM/dd/yy");
    EXPECT_EQ(shortDatePattern("yyyy-MM-dd"), "yy-MM-dd");
    EXPECT_EQ(shortDatePattern("d.M.yy"), "d.M.yy");
    EXPECT_EQ(formatShortDate(Instant::utc(2024, 12, 4, 23, 30)), "04/12/24");
    EXPECT_EQ(shortDateTimeText(Instant::utc(2024, 12, 4, 7, 5)), "04/12/24 07:05");
    EXPECT_TRUE(isSameDay(Instant::utc(2024, 12, 4, 0, 1), Instant::utc(2024, 12, 4, 23, 59)));
    EXPECT_FALSE(isSameDay(Instant::utc(2024, 12, 4), Instant::utc(2024, 12, 5)));
}

TEST_F(DateRangeSheetTest, FormatChangesRedrawAndOtherSettingsDoNot) {
    SettingsService::resetInstance();
    FormatSettingsNotifier notifier(ThemeService::instance(), SettingsService::instance());
    int redraws = 0;
    QObject::connect(&notifier, &FormatSettingsNotifier::changed, [&redraws] { ++redraws; });
    EXPECT_EQ(notifier.signature().count('|'), 11);
    emit SettingsService::instance().changed();  // nothing that shapes a text changed
    EXPECT_EQ(redraws, 0);
    ThemeService::instance().setMode(ThemeMode::light);
    EXPECT_EQ(redraws, 1);
}

}  // namespace
}  // namespace qw
