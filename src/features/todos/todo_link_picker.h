#pragma once
// The record picker of the todo form: a kind to look in, a search field, and the signed-in
// user's records of that kind that match (the newest first), each shown by its summary. A
// picked record comes back as a search target of its kind.
#include "core/enums.h"
#include "features/feature_repo.h"
#include "features/spark_target.h"
#include "features/todos/linked_record.h"

#include <QCoroTask>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QVBoxLayout;

namespace qw {

class OptionChip;
class SearchInput;
class Timer;
class TimerSource;

// The ids of the signed-in user's records of the kind whose searched texts hold the query
// (ignoring case; every record for a blank query), the most recently changed first, at most
// `limit`. Nobody signed in, or a kind without a table: none.
QCoro::Task<QStringList> searchLinkableRecordIds(FeatureRepo repo, TodoLinkType kind, QString query, int limit);

struct TodoLinkPickerDeps {
    FeatureRepo repo;
    // The summaries of the found ids; the cached look-up when unset.
    std::function<QCoro::Task<std::optional<LinkedRecordSummary>>(QString table, QString id)> resolve;
    TimerSource* timers = nullptr;
};

class TodoLinkPicker : public QWidget {
    Q_OBJECT
public:
    using Deps = TodoLinkPickerDeps;
    static constexpr int kResultLimit = 8;

    TodoLinkPicker(std::function<void(const SparkTarget&)> onPicked, Deps deps = {}, QWidget* parent = nullptr);
    ~TodoLinkPicker() override;

    TodoLinkType kind() const { return kind_; }
    void setKind(TodoLinkType kind);
    SearchInput* searchField() const { return search_; }
    const std::vector<LinkedRecordSummary>& results() const { return results_; }
    QList<QWidget*> resultRows() const { return rows_; }
    const QList<OptionChip*>& kindChips() const { return chips_; }
    // Runs the search now (the field waits 300 ms after a key).
    QCoro::Task<void> refresh();
    void pick(const LinkedRecordSummary& summary);

private:
    void rebuildChips();
    void showResults();

    std::function<void(const SparkTarget&)> onPicked_;
    Deps deps_;
    TodoLinkType kind_ = TodoLinkType::client;
    QString query_;
    int request_ = 0;
    QWidget* chipsHost_;
    QList<OptionChip*> chips_;
    SearchInput* search_;
    QVBoxLayout* rowsLayout_;
    QList<QWidget*> rows_;
    std::vector<LinkedRecordSummary> results_;
    std::unique_ptr<Timer> debounce_;
};

}  // namespace qw
