#pragma once
// What the module lists (expenses, inbound orders, invoices, jobs, properties, todos, vehicles)
// build their bodies from: one paged live controller per distinct query, the records ranked by
// relevance while searching, the layout of the record list view, the delete confirmation and the
// empty states. Each module describes its own list with these; the module screens own their
// headers, rows and list state.
#include "core/timestamps.h"
#include "features/lists/list_state.h"
#include "search/relevance.h"
#include "ui/lists/list_status_views.h"
#include "ui/lists/paged_list_controller.h"
#include "ui/style/list_metrics.h"

#include <QCoroTask>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qw {

// The local day of `day` at 23:59:59: the end of a "to" day of a date filter.
Instant endOfLocalDay(const Instant& day);
// The end of a "to" day (see endOfLocalDay); none without one.
std::optional<Instant> endOfLocalDayOrNone(const std::optional<Instant>& day);

// The search a list query sends to its repository: the text as typed, or none when it is blank.
std::optional<QString> searchTextOf(const QString& text);
// A record's last change for the relevance: its update, else its creation.
std::optional<QDateTime> lastChangeOf(const Instant& created, const std::optional<Instant>& updated);

// ---- the list providers: one paged controller per distinct query ----

// A list's query records (in namespace lists) compare equal when they make the same query,
// which shares one paged list.

// A controller whose rows come from `fetch` with the page limit, or every match (ranked by
// `fields` and cut to the limit) while the search is not blank.
template <class T, class Fetch>
std::unique_ptr<PagedListController<T>> listControllerOf(QString searchText, RelevanceDescriptor (*fields)(const T&),
                                                         Fetch fetch) {
    auto loader = [searchText, fields, fetch](qint64 limit) {
        return searchableListStream<T>(searchText, fields, limit, fetch);
    };
    return std::make_unique<PagedListController<T>>(std::move(loader));
}

// Members are created on first watch and kept while a body holds them.
template <class Q, class T> class ListProvider {
public:
    using Controller = PagedListController<T>;
    using Factory = std::function<std::unique_ptr<Controller>(const Q& query)>;

    explicit ListProvider(Factory factory) : factory_(std::move(factory)) {}

    std::shared_ptr<Controller> watch(const Q& query) {
        std::erase_if(members_, [](const auto& m) { return m.second.expired(); });
        for (const auto& [q, member] : members_)
            if (q == query) return member.lock();
        std::shared_ptr<Controller> made(factory_(query).release());
        members_.emplace_back(query, made);
        return made;
    }
    int liveMembers() const {
        int n = 0;
        for (const auto& m : members_) n += m.second.expired() ? 0 : 1;
        return n;
    }
    void setFactory(Factory factory) { factory_ = std::move(factory); }

private:
    Factory factory_;
    std::vector<std::pair<Q, std::weak_ptr<Controller>>> members_;
};

// The process-wide provider of a list over the process-wide repository: `controller` makes each
// member from it.
template <class Q, class T, class Repo>
ListProvider<Q, T>& processListProvider(std::unique_ptr<PagedListController<T>> (*controller)(const Q&, const Repo&)) {
    static ListProvider<Q, T> provider([controller](const Q& q) { return controller(q, Repo::instance()); });
    return provider;
}

// ---- how each body lays out its record list view ----

struct ListBodyConfig {
    QString tableName;  // the stuck-record marker's table
    int maxTileWidth = 360;
    int columnLimit = 3;
    QMargins padding;
    int tileHeight = ListMetrics::moduleTileHeight;
    // The inbound list can also stand as one column with this gap under each row.
    bool singleColumnAvailable = false;
    int singleColumnGap = 12;
    bool operator==(const ListBodyConfig&) const = default;
};

// Whether the list screen's search field has the keyboard focus (false until it gains it), one
// flag per list, known by its one configuration; the screen sets it on every focus change, the
// body folds its header away while it is set.
ListState<bool>& searchFocused(const ListBodyConfig& list);

// ---- the delete confirmations ----

struct DeleteConfirmation {
    QString titleKey;
    QString messageKey;
    QString argument;
    bool operator==(const DeleteConfirmation&) const = default;
};

// The sheet with "common.delete" to confirm and a cancel button; true only when confirmed.
QCoro::Task<bool> askDeleteConfirmation(QWidget* list, DeleteConfirmation confirmation);

// Asks the list's delete confirmation; confirmed, runs the list's delete action.
QCoro::Task<void> confirmThenDelete(QPointer<QWidget> list, DeleteConfirmation confirmation,
                                    std::function<QCoro::Task<void>()> deleteConfirmed);

// ---- the empty views, each list's conditions checked in order ----

// A list's own empty state: the icon on a circle or a square badge, its title and subtitle keys.
ListEmptySpec listEmptyCircle(const char* icon, const char* title, const char* subtitle);
ListEmptySpec listEmptySquare(const char* icon, const char* title, const char* subtitle);
// Whether the list's search text is a search (not blank).
bool listSearching(const QString& text);

}  // namespace qw
