#pragma once
// The calendar on "/calendar": the business's merged agenda from the calendar feed in a month,
// a week or a day view around one selected date, a bar of kind filters, a date picker, the entry
// sheet, and the "calendar" tour. It only reads.
#include "core/enums.h"
#include "data/queries/list_stream.h"
#include "features/calendar/calendar_entry.h"
#include "features/onboarding/tour_runner.h"
#include "ui/display/app_scaffold.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace qw {

class AppText;
class CalendarDayEntryList;
class CalendarMonthGrid;
class MarqueeText;
class ScreenLifecycle;

// The Monday of the date's week.
QDate calendarWeekStart(const QDate& date);
// The tour's steps.
QList<TourStep> calendarTourSteps();

class CalendarScreen : public AppScaffold {
    Q_OBJECT
public:
    struct Deps {
        // A new feed per call; CalendarRepo's when unset.
        std::function<ListStream<CalendarEntry>()> feed;
        // Pushes a record's route above the calendar.
        std::function<void(const QString& location)> openRoute;
        std::function<void(const QString& location)> go;
        std::function<bool()> inboundEnabled;  // the inbound module's switch when unset
        std::function<QCoro::Task<std::optional<QDateTime>>(QWidget*, QDateTime first, QDateTime initial,
                                                            QDateTime last)>
            pickDate;
        // Opens the entry sheet; the live sheet over the window when unset.
        std::function<void(const CalendarEntry&)> openEntry;
        std::function<Instant()> now;
        std::function<bool(const QString& tourId)> isTourActive;
        ListTourRunner runTour;
    };

    explicit CalendarScreen(Deps deps, QWidget* parent = nullptr);
    ~CalendarScreen() override;

    CalendarView view() const { return view_; }
    void setView(CalendarView view);
    QDate selectedDate() const { return selected_; }
    QDate focusedMonth() const { return focusedMonth_; }
    void selectDate(const QDate& date);
    const QList<CalendarEventType>& visibleKinds() const { return visible_; }
    void toggleKind(CalendarEventType type);
    // The kinds the filter bar offers now (inbound only while its module is on).
    QList<CalendarEventType> offeredKinds() const;
    const std::vector<CalendarEntry>& entries() const { return entries_; }
    void setEntries(std::vector<CalendarEntry> entries);
    // The entries of a day under the filters, in feed order.
    std::vector<CalendarEntry> entriesOfDay(const QDate& day) const;
    // Moves the week or the day view by one step (-1 back, +1 forward).
    void step(int direction);
    QCoro::Task<void> jumpCalendarToMonth();
    void openEntry(const CalendarEntry& entry);
    bool tourStarted() const { return tourStarted_; }

    // What is shown now.
    MarqueeText* monthTitle() const { return monthTitle_; }
    CalendarMonthGrid* monthGrid() const { return grid_; }
    CalendarDayEntryList* dayList() const { return dayList_; }
    AppText* countLine() const { return count_; }
    AppText* rangeLabel() const { return range_; }
    QWidget* filterBar() const { return filterBar_; }
    QList<QWidget*> filterChips() const { return chips_; }
    QList<QWidget*> weekColumns() const { return weekColumns_; }
    QWidget* dayEmpty() const { return dayEmpty_; }
    // The kinds of a month cell's dots and of a week column's dots.
    QList<CalendarEventType> monthDots(const QDate& day) const;
    QList<CalendarEventType> weekDots(const QDate& day) const;

private:
    void refresh();
    void reindex();
    void rebuildFilters();
    void rebuildBody();
    void refreshHeader();
    void pageMonth(int months);
    void followLanguage();
    QWidget* buildMonthView();
    QWidget* buildWeekView();
    QWidget* buildDayView();
    QWidget* selectedDayBlock(QVBoxLayout* into);
    QWidget* dayCell(const QDate& date, bool isToday, bool inMonth);
    void startFeed();
    void startTour();
    QDate today() const;
    bool inboundOn() const;

    Deps deps_;
    ScreenLifecycle* lifecycle_;
    CalendarView view_ = CalendarView::month;
    QDate selected_;
    QDate focusedMonth_;
    std::vector<CalendarEntry> entries_;
    QHash<QDate, std::vector<int>> byDay_;  // indices of entries under the filters
    QList<CalendarEventType> visible_;
    ListStream<CalendarEntry> feed_;
    bool tourStarted_ = false;
    QString languageSeen_;

    MarqueeText* monthTitle_ = nullptr;
    QWidget* monthBack_ = nullptr;
    QWidget* monthForward_ = nullptr;
    QWidget* switch_ = nullptr;
    QWidget* filterBar_ = nullptr;
    QHBoxLayout* filterRow_ = nullptr;
    QList<QWidget*> chips_;
    QStackedWidget* body_ = nullptr;
    QWidget* viewPage_ = nullptr;
    CalendarMonthGrid* grid_ = nullptr;
    QPointer<QWidget> gridHost_;
    CalendarDayEntryList* dayList_ = nullptr;
    AppText* count_ = nullptr;
    AppText* range_ = nullptr;
    QList<QWidget*> weekColumns_;
    QWidget* dayEmpty_ = nullptr;
};

}  // namespace qw
