#pragma once
// The open tasks linked to a record, on the record's detail screen: nothing while it has none;
// else a green banner saying how many, whose button opens the one task or the task list
// searched by the record's name.
#include "data/queries/list_stream.h"
#include "features/records/todo.h"
#include "features/todos/todo_repo.h"

#include <QWidget>
#include <functional>
#include <vector>

namespace qw {

class AppButton;
class AppText;
struct DetailBannerSlot;

class LinkedTasksBanner : public QWidget {
    Q_OBJECT
public:
    // `linkedType` is the record's table ("clients", "jobs", ...); `open` goes to a location of
    // the shell.
    LinkedTasksBanner(QString linkedType, QString recordId, QString recordName,
                      std::function<void(const QString& location)> open, TodoRepo repo = TodoRepo::instance(),
                      QWidget* parent = nullptr);
    ~LinkedTasksBanner() override;

    // The record's name changed (the button's search follows it).
    void setRecordName(const QString& name) { recordName_ = name; }
    const std::vector<Todo>& tasks() const { return tasks_; }
    // Where the button leads now: "/todo/<id>" for one task, else the searched task list.
    QString target() const;
    AppText* text() const { return text_; }
    AppButton* button() const { return button_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void show(std::vector<Todo> tasks);

    QString recordName_;
    std::function<void(const QString&)> open_;
    ListStream<Todo> stream_;
    std::vector<Todo> tasks_;
    QWidget* box_;
    AppText* text_;
    AppButton* button_;
};

// The banner in the slot of a record's detail page.
DetailBannerSlot linkedTasksBannerSlot(TodoRepo repo = TodoRepo::instance());

}  // namespace qw
