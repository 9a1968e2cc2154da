#pragma once
// The name of the record a task links to, for the calendar's entry sheet.
#include "features/todos/linked_record.h"
#include "features/todos/todo_repo.h"

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <optional>

namespace qw {

// The display name of a task's linked record: the record's title, else the stored name before
// " · "; empty when the task is gone or links nothing.
struct TodoLinkedNameLoaderDeps {
    TodoRepo repo = TodoRepo::instance();
    std::function<QCoro::Task<std::optional<LinkedRecordSummary>>(QString table, QString id)> resolve;
};

class TodoLinkedNameLoader : public QObject {
    Q_OBJECT
public:
    using Deps = TodoLinkedNameLoaderDeps;
    explicit TodoLinkedNameLoader(QString todoId, Deps deps = {}, QObject* parent = nullptr);
    QCoro::Task<void> load();
    const QString& name() const { return name_; }

signals:
    void nameChanged();

private:
    QString todoId_;
    Deps deps_;
    QString name_;
    int request_ = 0;
};

}  // namespace qw
