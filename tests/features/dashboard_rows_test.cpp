// The dashboard's job and task rows: status and priority looks, amounts that show or not, the
// short due date and when it counts as overdue; and the details tile's tap.
#include "features/dashboard/dashboard_rows.h"

#include "core/money.h"
#include "core/translations.h"
#include "ui/display/info_tile.h"
#include "ui/style/dashboard_palette.h"
#include "ui/ui_test_support.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

// Only the order of day and month is taken from the format. Its separators and year place are not:
// "dd.MM.yyyy" still gives "07/03" with a slash, "MM/dd/yyyy" turns 7 March into "03/07", and an
// empty format falls back to day first.
TEST(DashboardRows, ShortDayMonthFollowsTheDateFormat) {
    const QDate date(2025, 3, 7);
    const struct {
        const char* format;
        const char* shown;
    } cases[] = {{"yyyy-MM-dd", "07/03"}, {"MM/dd/yyyy", "03/07"}, {"dd/MM/yyyy", "07/03"},
                 {"dd.MM.yyyy", "07/03"}, {"M/d/yy", "07/03"},     {"", "07/03"}};
    for (const auto& c : cases) EXPECT_EQ(shortDayMonth(date, c.format), c.shown) << c.format;
}

TEST(DashboardRows, StatusAndPriorityTables) {
    const struct {
        const char* status;
        const char* labelKey;
        const ColorRole* color;
    } statuses[] = {
        {"DONE", "jobs.status_done", &Palette::success},           {"done", "jobs.status_done", &Palette::success},
        {"Active", "jobs.status_active", &DashboardPalette::cyan}, {"CANCEL", "jobs.status_cancel", &Palette::danger},
        {"PENDING", "jobs.status_pending", &Palette::warning},     {"", "jobs.status_pending", &Palette::warning},
        {"ON_HOLD", "jobs.status_pending", &Palette::warning}};
    // The lookup ignores case ("DONE" and "done" agree), and a status with no entry of its own,
    // such as "" or "ON_HOLD", takes the pending look instead of failing.
    for (const auto& s : statuses) {
        EXPECT_EQ(dashboardJobStatusLabel(s.status), translate(s.labelKey)) << s.status;
        // Roles are compared by their C string name, so EXPECT_STREQ is needed: EXPECT_EQ would
        // compare the addresses of the two strings.
        EXPECT_STREQ(dashboardJobStatusColor(s.status).name, s.color->name) << s.status;
    }

    const struct {
        const char* stored;
        int priority;
        const ColorRole* color;
        const char* icon;
    } priorities[] = {
        {"3", 3, &Palette::danger, "priority_high"},      {"2", 2, &Palette::warning, "remove"},
        {"1", 1, &DashboardPalette::cyan, "expand_more"}, {"4", 4, &DashboardPalette::cyan, "expand_more"},
        {"5", 5, &DashboardPalette::cyan, "expand_more"}, {"high", 1, &DashboardPalette::cyan, "expand_more"},
        {"", 1, &DashboardPalette::cyan, "expand_more"}};
    for (const auto& p : priorities) {
        // Text that is not a number gives priority 1. Stored 4 and 5 keep their numbers and only
        // share the marker of 1, so the number and the look have to be checked apart.
        EXPECT_EQ(todoPriorityOf(p.stored), p.priority) << p.stored;
        const TodoPriorityMarker marker = todoPriorityMarker(p.priority);
        EXPECT_STREQ(marker.color->name, p.color->name) << p.stored;
        EXPECT_EQ(marker.icon, p.icon) << p.stored;
    }
}

TEST(DashboardRows, RecentJobRowShowsOnlyAmountsAboveZero) {
    // Zero and negative amounts give empty text before masking is considered: {0, true} shows ""
    // and not the dots, so dots always stand for an amount that is there.
    const struct {
        double amount;
        bool hidden;
        QString shown;
    } cases[] = {{120, false, formatMoney(120)}, {120, true, "••••"}, {0, false, ""}, {0, true, ""}, {-5, false, ""}};
    for (const auto& c : cases) {
        RecentJobRowData data;
        data.title = "Lockout";
        data.status = "done";
        data.amount = c.amount;
        data.amountsHidden = c.hidden;
        RecentJobRow row(data, {});
        EXPECT_EQ(row.amountText(), c.shown) << c.amount << " hidden " << c.hidden;
        EXPECT_EQ(row.statusText(), translate("jobs.status_done")) << "the chip shows without an amount too";
    }
    RecentJobRowData data;
    data.showDivider = true;
    RecentJobRow withDivider(data, {});
    // The divider is found by object name, and without showDivider the widget is not built at all,
    // which is what the second row checks.
    EXPECT_TRUE(withDivider.findChild<QWidget*>("dashboardRowDivider"));
    data.showDivider = false;
    RecentJobRow last(data, {});
    EXPECT_FALSE(last.findChild<QWidget*>("dashboardRowDivider"));
}

TEST(DashboardRows, TodoDueDatesAndOverdue) {
    // The day is handed to the row, so the result does not depend on the clock of the machine.
    const QDate today(2025, 3, 19);
    const struct {
        const char* name;
        std::optional<QString> due;
        std::optional<QDate> chipDate;
        // Overdue compares days, not times: midnight at the start of today is not overdue, while
        // 23:59 of the day before is. Dates from year 9999 on and unreadable text count as no
        // date, so they get no chip and are not overdue.
        bool overdue;
    } cases[] = {{"today", "2025-03-19T18:00:00", QDate(2025, 3, 19), false},
                 {"today at midnight", "2025-03-19T00:00:00", QDate(2025, 3, 19), false},
                 {"yesterday", "2025-03-18T23:59:00", QDate(2025, 3, 18), true},
                 {"next week", "2025-03-26T09:00:00", QDate(2025, 3, 26), false},
                 {"year 9999", "9999-12-31T00:00:00", std::nullopt, false},
                 {"beyond 9999", "+010000-01-01T00:00:00", std::nullopt, false},
                 {"unreadable", "soon", std::nullopt, false},
                 {"none", std::nullopt, std::nullopt, false}};
    for (const auto& c : cases) {
        UpcomingTodoRowData data;
        data.task = "Order blanks";
        data.dueDate = c.due;
        UpcomingTodoRow row(data, {}, today);
        // This has to be an ASSERT: the next check dereferences dateLabel() whenever a chip is
        // expected, which would be undefined on an empty optional.
        ASSERT_EQ(row.dateLabel().has_value(), c.chipDate.has_value()) << c.name;
        if (c.chipDate) {
            EXPECT_EQ(*row.dateLabel(), shortDayMonth(*c.chipDate)) << c.name;
        }
        EXPECT_EQ(row.overdue(), c.overdue) << c.name;
        // The chip widget exists exactly when there is a label, so a row without a date holds no
        // empty chip.
        EXPECT_EQ(bool(row.findChild<QWidget*>("todoDateChip")), c.chipDate.has_value()) << c.name;
    }
}

TEST(DashboardRows, TapsRunOnlyGivenHandlers) {
    int jobTaps = 0, todoTaps = 0, tileTaps = 0;
    RecentJobRow job(RecentJobRowData{}, [&] { ++jobTaps; });
    UpcomingTodoRow todo(UpcomingTodoRowData{}, [&] { ++todoTaps; });
    InfoTile tapped("inventory_2", "SKU", "HU66-01", [&] { ++tileTaps; });
    InfoTile inert("inventory_2", "SKU", "HU66-01");
    // The casts give the braced list one element type; the loop could not deduce it from three
    // different widget pointers.
    for (QWidget* w : {static_cast<QWidget*>(&job), static_cast<QWidget*>(&todo), static_cast<QWidget*>(&tapped),
                       static_cast<QWidget*>(&inert)}) {
        w->resize(360, 64);
        w->show();
    }
    // The rows take their clicks on an inner tap area, the tiles on themselves.
    test::mouseClick(job.tapArea());
    test::mouseClick(todo.tapArea());
    test::mouseClick(&tapped);
    test::mouseClick(&inert);
    EXPECT_EQ(jobTaps, 1);
    EXPECT_EQ(todoTaps, 1);
    EXPECT_EQ(tileTaps, 1);
    // Without a handler the tile is not active and stays out of the keyboard's focus order, so Tab
    // does not stop on something that does nothing.
    EXPECT_FALSE(inert.isActive());
    EXPECT_EQ(inert.focusPolicy(), Qt::NoFocus);
}

}  // namespace
}  // namespace qw
