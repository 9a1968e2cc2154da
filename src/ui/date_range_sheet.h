#pragma once
// The app's date-range sheet: preset chips (this month, last month, the last
// 7 and 30 days, this year), the start and end selector and a month calendar;
// confirm gives the range, cancel and clear give none.
#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QString>
#include <QTextCharFormat>
#include <QWidget>
#include <functional>
#include <optional>

class QCalendarWidget;
class QLabel;

namespace qw {

class DateRangeEnds;
class OptionChip;

struct DateRange {
    QDate start;
    QDate end;
    bool operator==(const DateRange&) const = default;
};

struct DateRangePreset {
    QString labelKey;
    QDate start;
    QDate end;
};

// The presets offered between `first` and `last` as of `today`: one whose end
// lies before `first` or whose start lies after `last` is left out.
QList<DateRangePreset> dateRangePresets(const QDate& today, const QDate& first, const QDate& last);

// How the calendar marks a day against the chosen range: `only` is the one day of a
// range that starts and ends on it.
enum class RangeDayMark { outside, start, between, end, only };
RangeDayMark rangeDayMark(const DateRange& range, const QDate& day);
// The calendar's look of a day with that mark, in the current theme: the ends filled in
// the primary colour, the days between tinted with it; today stays bold in the primary colour
// except on a filled end.
QTextCharFormat rangeDayFormat(RangeDayMark mark, bool today);

// What one opening of the sheet holds and how taps change it.
class DateRangeSheetModel {
public:
    // Start: the initial start, or today; end: the initial end, or the start;
    // both clamped into [first, last].
    DateRangeSheetModel(QDate first, QDate last, std::optional<DateRange> initial, QDate today);
    QDate first() const { return first_; }
    QDate last() const { return last_; }
    QDate today() const { return today_; }
    DateRange range() const { return {start_, end_}; }
    bool pickingEnd() const { return pickingEnd_; }
    void setPickingEnd(bool end) { pickingEnd_ = end; }
    // A tap on the calendar: sets the start (then the end is picked next) or
    // the end; a range running backwards is turned round.
    void tapDay(const QDate& day);
    // Start and end of the preset, clamped; which end is picked stays.
    void applyPreset(const DateRangePreset& preset);
    // Whether the chip of the preset shows selected.
    bool presetSelected(const DateRangePreset& preset) const;
    QList<DateRangePreset> presets() const { return dateRangePresets(today_, first_, last_); }

private:
    QDate clamp(const QDate& d) const;
    QDate first_, last_, today_;
    QDate start_, end_;
    bool pickingEnd_ = false;
};

class DateRangeSheetContent : public QWidget {
    Q_OBJECT
public:
    DateRangeSheetContent(DateRangeSheetModel model, bool withClear, QWidget* parent = nullptr);
    DateRangeSheetModel& model() { return model_; }
    const QList<OptionChip*>& presetChips() const { return chips_; }
    QCalendarWidget* calendar() const { return calendar_; }
    DateRangeEnds* ends() const { return ends_; }
    QWidget* clearButton() const { return clear_; }
    // The calendar's tap, as a person makes it.
    void tapDay(const QDate& day);

signals:
    void confirmed(QDate start, QDate end);
    void cancelled();
    void cleared();

private:
    void refresh();
    // Marks the range on the days the calendar's page shows.
    void markRange();
    DateRangeSheetModel model_;
    QList<DateRangePreset> presets_;
    QList<OptionChip*> chips_;
    QLabel* subtitle_ = nullptr;
    DateRangeEnds* ends_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
    QWidget* clear_ = nullptr;
    bool syncing_ = false;
};

// Opens the sheet; completes with the confirmed range, or none when it is
// cancelled, cleared (then `onClear` runs) or dismissed.
QCoro::Task<std::optional<DateRange>> showDateRangeSheet(QWidget* context, QDate first,
                                                         std::optional<DateRange> initial, QDate last,
                                                         std::function<void()> onClear = {});

}  // namespace qw
