#pragma once
// Small pieces of the task screens that other screens compose too: the labelled value row of a
// task's page and the bar of record kinds a task can be linked to.
#include "core/enums.h"
#include "ui/app_text_styles.h"

#include <QList>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

namespace qw {

class AppText;
class IconView;
class OptionChip;

// A row of a task's page: a 32 px icon tile, the label in the hint style over the value. A
// warning row shows the warning icon and its value in red; one line cut with an ellipsis unless
// the row is multi-line (then the icon stays at the top).
class TodoDetailRow : public QWidget {
    Q_OBJECT
public:
    TodoDetailRow(const QString& label, const QString& value, const QString& icon, bool multiLine = false,
                  bool warning = false, QWidget* parent = nullptr);
    QWidget* valueWidget() const { return value_; }
    IconView* iconTile() const { return icon_; }
    bool warning() const { return warning_; }
    bool multiLine() const { return multiLine_; }

private:
    void applyLook();
    AppText* label_;
    QWidget* value_;
    IconView* icon_;
    bool multiLine_;
    bool warning_;
};

// The kinds a task may be linked to, in the link table's order, leaving out those not enabled.
QList<TodoLinkType> todoLinkableKinds(const QSet<TodoLinkType>& enabled);

// One chip per linkable kind; what a tap does and which chip is marked are the form's.
class TodoLinkTypeBar : public QWidget {
    Q_OBJECT
public:
    TodoLinkTypeBar(QList<TodoLinkType> kinds, std::function<void(TodoLinkType)> onPick,
                    std::function<bool(TodoLinkType)> isActive, QWidget* parent = nullptr);
    const QList<TodoLinkType>& kinds() const { return kinds_; }
    const QList<OptionChip*>& chips() const { return chips_; }
    // Marks the chips again from the form's answer.
    void refresh();

private:
    QList<TodoLinkType> kinds_;
    std::function<void(TodoLinkType)> onPick_;
    std::function<bool(TodoLinkType)> isActive_;
    QList<OptionChip*> chips_;
};

}  // namespace qw
