#pragma once
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QWidget>
#include <functional>
#include <optional>

#include <QCoroTask>

#include "ui/sheets/small_pieces.h"

class QCalendarWidget;
class QLabel;
class QListWidget;

namespace qw {
class QuickDatePicks;
class TimeOfDayOption;
}  // namespace qw

namespace qw {

enum class DatePickerMode { day, year };

struct DatePickerOptions {
    bool withTime = false;
    DatePickerMode initialMode = DatePickerMode::day;
};

// The selection of an open picker: starts at the clamped initial value; picks rebuild it.
class DatePickerModel {
public:
    DatePickerModel(QDateTime first, QDateTime initial, QDateTime last);
    QDateTime first() const { return first_; }
    QDateTime last() const { return last_; }
    QDateTime selection() const { return selection_; }
    bool picked() const { return picked_; }
    // Keeps the selection's hour and minute; seconds and below become zero.
    void pickDate(const QDate& date);
    void pickTime(int hour, int minute);
    // What Confirm returns: the clamped initial value as passed when nothing was picked.
    QDateTime result() const { return selection_; }
    // First and last dates cut to midnight: the calendar's bounds.
    QDate firstDate() const { return first_.date(); }
    QDate lastDate() const { return last_.date(); }

private:
    QDateTime first_, last_, selection_;
    bool picked_ = false;
};

// The user's time format ("HH:mm" when unset): the settings' unless a test installs a source.
void setTimeFormatSourceForTest(std::function<QString()> source);
QString userTimeFormat();
// Whether the time dial shows 24 hours: exactly when the user's pattern holds "HH"; any other
// pattern gets the AM/PM selector, whatever the language.
bool timeFormatIs24h(const QString& pattern);
// A stored date/time pattern in Qt's letters: the day period "a" becomes "AP".
QString toQtTimePattern(const QString& pattern);
// Time of day in the user's format, with the current locale's names.
QString formatTime(const QDateTime& value);
// Short date of the header (the current locale's short format).
QString formatShortDateForPicker(const QDate& date);
// "date  ·  time" with time, else the date.
QString datePickerHeaderValue(const QDateTime& selection, bool withTime);

// The date picker's sheet content (exposed for tests and the gallery).
class DatePickerContent : public QWidget {
    Q_OBJECT
public:
    DatePickerContent(DatePickerModel model, DatePickerOptions options, QWidget* parent = nullptr);
    DatePickerModel& model() { return model_; }
    QCalendarWidget* calendar() const { return calendar_; }
    QListWidget* yearList() const { return years_; }
    QuickDatePicks* quickPicks() const { return quickPicks_; }
    TimeOfDayOption* timeRow() const { return timeRow_; }
    void pickDate(const QDate& date);
    void pickTime(int hour, int minute);

signals:
    void cancelled();
    void confirmed(QDateTime value);
    void timeRowTapped();

private:
    void refresh();
    DatePickerModel model_;
    DatePickerOptions options_;
    QLabel* headerValue_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
    QListWidget* years_ = nullptr;
    TimeOfDayOption* timeRow_ = nullptr;
    QuickDatePicks* quickPicks_ = nullptr;
    bool syncing_ = false;
};

// The header row of the date sheets: the icon in a tinted square, the title over the value
// (written into *valueOut), and the trailing control when given.
QWidget* dateRangeSheetHeader(const QString& icon, const QString& title, QLabel** valueOut, QWidget* parent,
                              QWidget* trailing = nullptr);
// The bottom row of the date sheets: "common.cancel" (outline) and "common.confirm" (primary),
// equally wide.
QWidget* makeDateSheetButtons(QWidget* parent, std::function<void()> onCancel, std::function<void()> onConfirm);
// The month calendar of the date sheets in the app's colours, days from `first` to `last`,
// today marked.
QCalendarWidget* makeAppMonthCalendar(const QDate& first, const QDate& last, QWidget* parent);
// The same look and bounds given to a calendar made elsewhere (a subclass).
void setUpAppMonthCalendar(QCalendarWidget* calendar, const QDate& first, const QDate& last);

// The date picker sheet: completes with the chosen local date-time, or nothing.
QCoro::Task<std::optional<QDateTime>> showAppDatePicker(QWidget* context, QDateTime first, QDateTime initial,
                                                        QDateTime last, DatePickerOptions options = {});

// The time sheet's top (its handle and the "now" row): the whole area takes vertical drags and
// runs onClose for one that goes far or fast enough downwards.
class TimeSheetHeader : public SwipeDownToClose {
    Q_OBJECT
public:
    TimeSheetHeader(QList<QWidget*> children, std::function<void()> onClose, QWidget* parent = nullptr);
};

// The time sheet with a dial; completes with the chosen time or nothing.
QCoro::Task<std::optional<QTime>> showTimeOfDaySheet(QWidget* context, QTime initial);

// A clock dial for hours then minutes; 24-hour rings or an AM/PM selector.
class TimeDial : public QWidget {
    Q_OBJECT
public:
    enum class Stage { hour, minute };
    TimeDial(QTime initial, bool use24h, QWidget* parent = nullptr);
    QTime time() const { return time_; }
    Stage stage() const { return stage_; }
    bool uses24h() const { return use24h_; }
    void setStage(Stage s);
    void setTime(QTime t);
    // Selects the value at a dial position (widget coordinates).
    void selectAt(const QPointF& pos);
    void setPm(bool pm);
    QPointF dialCenter() const { return dialRect().center(); }
    double dialRadius() const { return dialRect().width() / 2; }
    // The hour and the minute the dial's header shows, as drawn.
    QString hourText() const;
    QString minuteText() const;
    QSize sizeHint() const override;

signals:
    void timeChanged(QTime time);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QRectF dialRect() const;
    QRectF hourBox() const;
    QRectF minuteBox() const;
    QRectF amBox() const;
    QRectF pmBox() const;
    QTime time_;
    bool use24h_;
    Stage stage_ = Stage::hour;
    bool dragging_ = false;  // a press on the dial, followed until release wherever it goes
};

}  // namespace qw
