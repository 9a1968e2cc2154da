#pragma once
// The record source of the search overlay: the ten modules' own list queries turned into
// rows, the see-all rows of modules with more matches than shown, the scoped search of a
// picker, the recently changed records, the ranking and the grouping of tasks under the
// records they are linked to. It keeps no state: every call reads the signed-in user, the
// module switches and the document settings of that moment.
#include "core/enums.h"
#include "features/records/feature_repo.h"
#include "features/records/spark_target.h"

#include <QCoroTask>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace qw {

struct InvoiceSettings;
struct SparkAction;
struct SparkActionDeps;
struct SparkJobPreset;
class DesktopOpener;

// One row of the module table; the order of the table is the order of every list.
struct SparkModuleInfo {
    TodoLinkType type;
    const char* logLabel;  // only in the failure log
    const char* route;     // the module's list
    const char* gate;      // the module switch that must be on, or null for always searched
    const char* table;
};

struct SparkSearchDeps {
    FeatureRepo::Deps repo;
    // Whether an optional module is switched on; AppModules when unset.
    std::function<bool(const QString&)> moduleEnabled;
    // The clock of the recency bonus; the current time when unset.
    std::function<QDateTime()> now;
};

class SparkModuleSearch {
public:
    static constexpr int kLimit = 30;
    static constexpr int kRecentPerModule = 3;
    static constexpr int kRecentTotal = 5;
    static constexpr int kScopedEmptyLimit = 5;

    explicit SparkModuleSearch(SparkSearchDeps deps = {});
    const SparkSearchDeps& deps() const { return deps_; }

    static const SparkModuleInfo& module(TodoLinkType type);

    // The actions under a record row (spark_actions.h): none for non-record rows; a task's
    // complete and snooze; the module's own actions and then add-task for the others (nothing
    // at all for a vehicle or property that is gone).
    static QCoro::Task<std::vector<SparkAction>> actionsFor(SparkActionDeps deps, SparkTarget target);
    static QCoro::Task<std::vector<SparkAction>> clientActions(SparkActionDeps deps, QString clientId);
    static QCoro::Task<std::vector<SparkAction>> jobActions(SparkActionDeps deps, QString jobId);
    static QCoro::Task<std::vector<SparkAction>> newJobForAsset(SparkActionDeps deps, std::optional<QString> clientId,
                                                                SparkJobPreset asset);
    // Pushes the form page and completes when it has closed.
    static QCoro::Task<void> openForm(SparkActionDeps deps, QWidget* context, QWidget* form);
    static void callNumber(QWidget* context, const QString& number, DesktopOpener& opener);
    static void openWhatsApp(QWidget* context, const QString& number, DesktopOpener& opener);

    bool isSearched(TodoLinkType type) const;
    // The module's list query for the text, its first list in the query's own order, as rows.
    QCoro::Task<std::vector<SparkTarget>> moduleSource(TodoLinkType type, QString query, int limit,
                                                       const InvoiceSettings& settings) const;
    // The source, or an empty list after logging its failure.
    QCoro::Task<std::vector<SparkTarget>> guardModule(TodoLinkType type, QString query, int limit,
                                                      const InvoiceSettings& settings) const;
    // Ten lists, in table order; a switched-off module's list is empty.
    QCoro::Task<std::vector<std::vector<SparkTarget>>> searchRecords(QString query) const;
    QCoro::Task<std::vector<SparkTarget>> searchScoped(QString query, QSet<TodoLinkType> scope,
                                                       int limit = kLimit) const;
    QCoro::Task<std::vector<SparkTarget>> recentRecords() const;
    // The user's live rows of the module matching the text (one count query); 0 signed out.
    QCoro::Task<qint64> countMatches(TodoLinkType type, QString query) const;
    // One row per module whose list came back full and whose count is larger.
    QCoro::Task<std::vector<SparkTarget>> seeAllRows(QString query, std::vector<std::vector<SparkTarget>> lists) const;

    std::vector<SparkTarget> rankTargets(const std::vector<SparkTarget>& targets, const QString& query) const;
    static std::vector<SparkTarget> rankTargets(const std::vector<SparkTarget>& targets, const QString& query,
                                                const QDateTime& now);
    static std::vector<SparkTarget> groupLinkedTodos(std::vector<SparkTarget> targets);
    // The list route, "?q=" and the text as a URL query component (a space as "+").
    static QString seeAllTarget(TodoLinkType type, const QString& query);

private:
    QString tr(const QString& key) const;
    SparkSearchDeps deps_;
};

// The scoped search and the recent records over a search object of their own that lives as long
// as the search runs (the member searches hold on to their object while they wait).
QCoro::Task<std::vector<SparkTarget>> sparkScopedSearch(SparkSearchDeps deps, QString query, QSet<TodoLinkType> scope,
                                                        int limit);
QCoro::Task<std::vector<SparkTarget>> sparkRecentRecords(SparkSearchDeps deps);

// The rows newest first by date (none counts as 1970).
void sortByDateNewestFirst(std::vector<SparkTarget>& rows);

}  // namespace qw
