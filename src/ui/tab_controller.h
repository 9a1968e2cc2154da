#pragma once
#include <QObject>

namespace qw {

// Which of a fixed number of tabs is current, shared by a tab strip and the pages it switches
// so that either side can change it and both follow.
class TabController : public QObject {
    Q_OBJECT
public:
    explicit TabController(int count, QObject* parent = nullptr);
    int count() const { return count_; }
    int index() const { return index_; }
    // Clamped to the tabs there are; a change is announced once.
    void setIndex(int index);

signals:
    void indexChanged(int index);

private:
    int count_;
    int index_ = 0;
};

}  // namespace qw
