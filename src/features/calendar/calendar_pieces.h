#pragma once
// The calendar's agenda pieces: a day's list of entry tiles, the tile itself, and the entry
// sheet that follows its entry in the feed, shows the record a task links to and leads to the
// record's screen.
#include "data/queries/list_stream.h"
#include "features/calendar/calendar_entry.h"
#include "features/todos/linked_record.h"
#include "features/todos/todo_repo.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;
class QVariantAnimation;

namespace qw {

class AppText;
class TableWatch;
class TodoLinkedNameLoader;

// An icon, a small label and a value (in its own colour when given).
class IconLabelValueRow : public QWidget {
    Q_OBJECT
public:
    IconLabelValueRow(const QString& icon, const QString& label, const QString& value,
                      std::optional<QColor> valueColor = std::nullopt, QWidget* parent = nullptr);
    AppText* valueText() const { return value_; }

private:
    AppText* value_;
};

// The time column of a tile: the time in the user's format, "-" at midnight.
QString calendarTileTime(const Instant& date);

class CalendarEntryTile : public QWidget {
    Q_OBJECT
public:
    CalendarEntryTile(CalendarEntry entry, std::function<void(const CalendarEntry&)> onTap, QWidget* parent = nullptr);
    const CalendarEntry& entry() const { return entry_; }
    bool hovered() const { return hovered_; }
    AppText* timeText() const { return time_; }
    // The status chip's text, empty without a status.
    QString statusText() const { return status_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    CalendarEntry entry_;
    std::function<void(const CalendarEntry&)> onTap_;
    bool hovered_ = false;
    double hover_ = 0;
    QVariantAnimation* fade_;
    AppText* time_;
    QString status_;
};

// A day's tiles in the given order, or the empty state; as tall as its content.
class CalendarDayEntryList : public QWidget {
    Q_OBJECT
public:
    CalendarDayEntryList(std::vector<CalendarEntry> entries, std::function<void(const CalendarEntry&)> onTap,
                         QWidget* parent = nullptr);
    const QList<CalendarEntryTile*>& tiles() const { return tiles_; }
    QWidget* emptyState() const { return empty_; }

private:
    QList<CalendarEntryTile*> tiles_;
    QWidget* empty_ = nullptr;
};

// The linked record row of a task's entry: the record's name, kept fresh while any record
// table changes; no space without a name.
struct CalendarLinkedRecordRowDeps {
    TodoRepo repo = TodoRepo::instance();
    std::function<QCoro::Task<std::optional<LinkedRecordSummary>>(QString table, QString id)> resolve;
};

class CalendarLinkedRecordRow : public QWidget {
    Q_OBJECT
public:
    using Deps = CalendarLinkedRecordRowDeps;
    CalendarLinkedRecordRow(QString todoId, Deps deps = {}, QWidget* parent = nullptr);
    ~CalendarLinkedRecordRow() override;
    static const QStringList& watchedTables();

private:
    void show();
    TodoLinkedNameLoader* loader_;
    std::unique_ptr<TableWatch> watch_;
    QVBoxLayout* box_;
    QWidget* row_ = nullptr;
};

// The content of the entry sheet for one entry.
class CalendarEntryDetail : public QWidget {
    Q_OBJECT
public:
    CalendarEntryDetail(const CalendarEntry& entry, std::function<void()> onViewDetails,
                        CalendarLinkedRecordRow::Deps linkDeps = {}, QWidget* parent = nullptr);
    AppText* titleText() const { return title_; }
    // Null where the entry has none.
    QWidget* infoBox() const { return info_; }
    QWidget* viewDetailsButton() const { return viewDetails_; }
    CalendarLinkedRecordRow* linkedRow() const { return linked_; }
    QStringList rowLabels() const { return labels_; }

private:
    AppText* title_;
    QWidget* info_ = nullptr;
    QWidget* viewDetails_ = nullptr;
    CalendarLinkedRecordRow* linked_ = nullptr;
    QStringList labels_;
};

// The live sheet: the entry it opened with, replaced by the feed's entry of the same id and
// kind whenever one arrives.
class CalendarSheet : public QWidget {
    Q_OBJECT
public:
    CalendarSheet(CalendarEntry entry, ListStream<CalendarEntry> feed, std::function<void(const CalendarEntry&)> open,
                  CalendarLinkedRecordRow::Deps linkDeps = {}, QWidget* parent = nullptr);
    ~CalendarSheet() override;
    const CalendarEntry& entry() const { return entry_; }
    CalendarEntryDetail* detail() const { return detail_; }

private:
    void rebuild();
    CalendarEntry entry_;
    ListStream<CalendarEntry> feed_;
    std::function<void(const CalendarEntry&)> open_;
    CalendarLinkedRecordRow::Deps linkDeps_;
    QVBoxLayout* box_;
    CalendarEntryDetail* detail_ = nullptr;
};

// Opens the sheet over the context; "calendar.view_details" closes it, then runs `open`.
QCoro::Task<void> showCalendarEntrySheet(QWidget* context, CalendarEntry entry, ListStream<CalendarEntry> feed,
                                         std::function<void(const CalendarEntry&)> open);

}  // namespace qw
