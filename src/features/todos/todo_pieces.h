#pragma once
// Small pieces of the task screens that other screens compose too: the labelled value row of a
// task's page, the bar of record kinds a task can be linked to, and the form's inline record
// picker (the search overlay laid out in the form, handing a query that found rows over to the
// overlay's dialog).
#include "core/enums.h"
#include "features/records/spark_target.h"
#include "features/spark/spark.h"
#include "features/spark/spark_module_search.h"
#include "ui/app_text_styles.h"

#include <QList>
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

// The kinds a task may be linked to, in the link table's order, leaving out those whose module
// is off.
QList<TodoLinkType> todoLinkableKinds(const SparkModuleSearch& search = SparkModuleSearch{});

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

// The search overlay inside the task form: the kind bar over the embedded search box. A kind
// narrows the search to it and lists its newest records (its chip again widens it back); a
// typed query that finds rows goes to `onQuery` (the form opens the overlay's dialog with it); a
// listed record goes to `onPick`.
class InlineSparkPicker : public QWidget {
    Q_OBJECT
public:
    InlineSparkPicker(QList<TodoLinkType> kinds, std::function<void(const SparkTarget&)> onPick,
                      std::function<void(const QString&)> onQuery, SparkDeps deps, QWidget* parent = nullptr);
    Spark* spark() const { return spark_; }
    TodoLinkTypeBar* kindBar() const { return bar_; }
    std::optional<TodoLinkType> narrowedTo() const { return narrowed_; }
    // Narrows to the kind, or widens back to every kind when it is the narrowed one.
    void chooseKind(TodoLinkType kind);
    QSet<TodoLinkType> scope() const;

private:
    QList<TodoLinkType> kinds_;
    std::optional<TodoLinkType> narrowed_;
    TodoLinkTypeBar* bar_;
    Spark* spark_;
};

}  // namespace qw
