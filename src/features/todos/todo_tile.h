#pragma once
// One row of the todo list: a card with the task, its priority, due date, linked record and
// notes; and the done animation it plays before its task is completed: a ring fills around the
// priority badge, the badge turns into a green check and the title is struck through.
#include "features/records/todo.h"

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

namespace qw {

class AppText;
class MarqueeText;
class PulseOnSignal;
class PulseSignal;
class SurfaceCard;

// Priority values 2 low .. 5 critical; any other value reads as 1, none.
QColor todoPriorityColor(qint64 priority);
QString todoPriorityLabel(qint64 priority);
// 5 an exclamation, 4 an up arrow, 3 a short dash, 2 a down arrow, else a horizontal rule.
QString todoPriorityIcon(qint64 priority);
// The accent and icon of a linked record's kind, by its table name.
QColor linkTypeColor(const QString& table);
QString linkTypeIcon(const QString& table);

// Open, with a due date whose day is before today's (times not compared).
bool isTodoOverdue(const Todo& todo, const QDate& today);

// The header's animation values at value v (0 for a completed task): the ring's progress p,
// the strike's and the title colour's progress d, and whether the task shows as done.
struct TodoHeaderLook {
    double ring = 0;
    double strike = 0;
    bool shownDone = false;
};
TodoHeaderLook todoHeaderLook(double v, bool completed);

// The display name of a linked record, or none while it cannot be resolved.
using LinkedRecordLookup = std::function<QCoro::Task<std::optional<QString>>(QString table, QString id)>;

class LinkedRecordChipState;

// A linked record's kind icon and name in the kind's colour; no size until it is resolved.
// Without a look-up of its own it follows the record: a rename
// shows once the record's table has settled, a deletion hides the chip.
class LinkedRecordChip : public QWidget {
    Q_OBJECT
public:
    LinkedRecordChip(QString table, QString id, LinkedRecordLookup lookup = {}, QWidget* parent = nullptr);
    bool resolved() const { return name_.has_value(); }
    QString name() const { return name_.value_or(QString()); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void resolvedChanged();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QCoro::Task<void> resolve(LinkedRecordLookup lookup);
    void setName(std::optional<QString> name);
    QString table_;
    QString id_;
    std::optional<QString> name_;
    LinkedRecordChipState* state_ = nullptr;
};

// The badge, the title and the due line, drawn at one animation value.
class TodoTileHeader : public QWidget {
    Q_OBJECT
public:
    TodoTileHeader(const Todo& todo, const QString& title, LinkedRecordLookup lookup, QWidget* parent = nullptr);
    void setValue(double v);
    double value() const { return v_; }
    TodoHeaderLook look() const { return todoHeaderLook(v_, completed_); }
    // The title's colour at the current value.
    QColor titleColor() const;
    MarqueeText* title() const { return title_; }
    AppText* dueText() const { return due_; }
    LinkedRecordChip* linkChip() const { return chip_; }
    QWidget* doneBadge() const { return doneBadge_; }
    QWidget* badge() const { return badge_; }

private:
    void restyle();
    bool completed_;
    qint64 priority_;
    double v_ = 0;
    QWidget* badge_;
    MarqueeText* title_;
    QWidget* strike_;
    QWidget* doneBadge_ = nullptr;
    AppText* due_;
    LinkedRecordChip* chip_ = nullptr;
    friend class TodoTitleStrike;
};

// Plays the done animation when `completingTodoId` names its open todo: at once complete
// under reduced motion, else a light haptic and 700 ms from 0 to 1, then the waiting done
// action is released (also when the tile closes meanwhile). A completed todo is drawn at 0.
class TodoCheckAnimator : public QWidget {
    Q_OBJECT
public:
    TodoCheckAnimator(QString todoId, bool completed, TodoTileHeader* header, PulseSignal* signal = nullptr,
                      QWidget* parent = nullptr);
    PulseOnSignal* pulse() const { return pulse_; }

private:
    PulseOnSignal* pulse_;
};

struct TodoTileDeps {
    std::function<QDate()> today;   // the local date of the clock when unset
    LinkedRecordLookup lookup;      // the chip follows the record itself when unset
    PulseSignal* signal = nullptr;  // completingTodoId() when unset
};

class TodoTile : public QWidget {
    Q_OBJECT
public:
    using Deps = TodoTileDeps;
    TodoTile(Todo todo, std::function<void()> onTap, std::function<void()> onLongPress, Deps deps = {},
             QWidget* parent = nullptr);

    const Todo& todo() const { return todo_; }
    // The task through its template key; "common.unknown" when empty.
    QString titleText() const;
    bool overdue() const { return overdue_; }
    QColor accentColor() const;
    TodoTileHeader* header() const { return header_; }
    TodoCheckAnimator* animator() const { return animator_; }
    AppText* noteText() const { return note_; }
    QString noteIcon() const { return noteIcon_; }
    SurfaceCard* card() const { return card_; }

private:
    Todo todo_;
    bool overdue_;
    TodoTileHeader* header_;
    TodoCheckAnimator* animator_;
    AppText* note_;
    QString noteIcon_;
    SurfaceCard* card_;
};

}  // namespace qw
