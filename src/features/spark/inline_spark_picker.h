#pragma once
// The search overlay laid out in the task form, handing a query that found rows over to the
// overlay's dialog; and the form's picker and dialog as this module builds them.
#include "core/enums.h"
#include "features/spark/spark.h"
#include "features/spark/spark_module_search.h"
#include "features/todos/todo_link_picker.h"

#include <QList>
#include <QSet>
#include <functional>
#include <optional>

namespace qw {

class TodoLinkTypeBar;

// The search overlay inside the task form: the kind bar over the embedded search box. A kind
// narrows the search to it and lists its newest records (its chip again widens it back); a
// typed query that finds rows goes to `onQuery` (the form opens the overlay's dialog with it); a
// listed record goes to `onPick`.
class InlineSparkPicker : public TodoLinkPicker {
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
    void clearQuery() override;

private:
    QList<TodoLinkType> kinds_;
    std::optional<TodoLinkType> narrowed_;
    TodoLinkTypeBar* bar_;
    Spark* spark_;
};

// The kinds a task can be linked to whose module the search covers.
QSet<TodoLinkType> sparkSearchedLinkKinds(const SparkModuleSearch& search = SparkModuleSearch{});

// The task form's inline picker over the search's records.
TodoLinkPickerFactory inlineSparkPickerFactory(SparkSearchDeps search = {});
// The picker dialog over the window with the query, over the search's records.
QCoro::Task<std::optional<SparkTarget>> openSparkLinkDialog(QWidget* form, QString query, TimerSource* timers,
                                                            AppRouter* router);

}  // namespace qw
