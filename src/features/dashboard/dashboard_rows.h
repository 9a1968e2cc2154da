#pragma once
// The rows of the dashboard's recent-jobs and upcoming-tasks cards and the placeholder of an
// empty card. Each is a plain view of the values it is given: the cards pass the bullets that
// stand in for hidden amounts.
#include "ui/style/palette.h"

#include "core/timestamps.h"
#include <QDate>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace qw {

class AppText;

// "dd/MM" unless the user's date format starts with "MM" ("MM/dd").
QString shortDayMonth(const QDate& date, const QString& dateFormat);
// With the date format of the settings.
QString shortDayMonth(const QDate& date);

// DONE, ACTIVE and CANCEL by name (any case); everything else reads as pending.
QString dashboardJobStatusLabel(const QString& status);
const ColorRole& dashboardJobStatusColor(const QString& status);

// The marker of a task's priority: 3 high (red), 2 medium (amber), anything else low (cyan).
struct TodoPriorityMarker {
    const ColorRole* color;
    QString icon;
};
TodoPriorityMarker todoPriorityMarker(int priority);
// The stored priority text as a number; 1 when it is not one.
int todoPriorityOf(const QString& text);

struct RecentJobRowData {
    QString title;
    QString subtitle;  // the client; may be empty
    QString status;
    double amount = 0;
    bool showDivider = false;
    bool amountsHidden = false;
};

class RecentJobRow : public QWidget {
    Q_OBJECT
public:
    RecentJobRow(RecentJobRowData data, std::function<void()> onTap, QWidget* parent = nullptr);
    // Empty when the amount is 0 or below.
    QString amountText() const { return amountText_; }
    QString statusText() const { return statusText_; }
    QWidget* tapArea() const { return tap_; }

private:
    QString amountText_;
    QString statusText_;
    QWidget* tap_;
};

struct UpcomingTodoRowData {
    QString task;
    std::optional<QString> dueDate;
    int priority = 1;
    bool showDivider = false;
};

class UpcomingTodoRow : public QWidget {
    Q_OBJECT
public:
    // today: the local calendar date that decides "overdue".
    UpcomingTodoRow(UpcomingTodoRowData data, std::function<void()> onTap, QDate today = Clock::now().date(),
                    QWidget* parent = nullptr);
    // The date chip's text; none without a usable due date.
    std::optional<QString> dateLabel() const { return dateLabel_; }
    bool overdue() const { return overdue_; }
    QString markerIcon() const { return markerIcon_; }
    QWidget* tapArea() const { return tap_; }

private:
    std::optional<QString> dateLabel_;
    bool overdue_ = false;
    QString markerIcon_;
    QWidget* tap_;
};

// An icon and a centred message in the muted colour, for a card with nothing to list.
class DashboardEmptyState : public QWidget {
    Q_OBJECT
public:
    DashboardEmptyState(const QString& message, const QString& icon, QWidget* parent = nullptr);
};

}  // namespace qw
