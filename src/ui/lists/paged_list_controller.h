#pragma once
// The live, growing list behind every module list: a controller holds the rows
// of one query and asks for a larger page; searchableListStream ranks the rows
// of a search by relevance, rankedListStream does so reading full records only
// for the page.
//
//   PagedListController<Todo> c([&](qint64 limit) { return repo.watchTodos(false, limit); });
//   QObject::connect(&c, &PagedListControllerBase::stateChanged, view, ...);
//   c.loadMore();  // near the end of the scroll range
#include "core/async.h"
#include "data/queries/list_stream.h"
#include "data/queries/live_count.h"
#include "search/relevance.h"

#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qw {

namespace PagedListMetrics {
constexpr qint64 pageSize = 30;
// A search loads every match so that ranking is global, not per page.
constexpr qint64 searchLimit = qint64(1) << 30;
}  // namespace PagedListMetrics

// One immutable snapshot of a paged list. `items` is shared between copies, so
// a list view can tell a new emission (a new object) from a copy of the old one.
template <class T> struct PagedListState {
    using Items = std::shared_ptr<const std::vector<T>>;

    Items items = std::make_shared<const std::vector<T>>();
    qint64 limit = PagedListMetrics::pageSize;
    bool hasMore = true;
    bool loading = true;
    bool loadingMore = false;
    std::exception_ptr error;

    // The fields a copy replaces; the error stays unless a new one is given or
    // clearError is set.
    struct Changes {
        std::optional<Items> items = std::nullopt;
        std::optional<qint64> limit = std::nullopt;
        std::optional<bool> hasMore = std::nullopt;
        std::optional<bool> loading = std::nullopt;
        std::optional<bool> loadingMore = std::nullopt;
        std::exception_ptr error = nullptr;
        bool clearError = false;
    };

    PagedListState copyWith(const Changes& c) const {
        PagedListState s = *this;
        if (c.items) s.items = *c.items;
        if (c.limit) s.limit = *c.limit;
        if (c.hasMore) s.hasMore = *c.hasMore;
        if (c.loading) s.loading = *c.loading;
        if (c.loadingMore) s.loadingMore = *c.loadingMore;
        if (c.error)
            s.error = c.error;
        else if (c.clearError)
            s.error = nullptr;
        return s;
    }

    const std::vector<T>& rows() const { return *items; }
};

// The observable half (signals cannot live in a template).
class PagedListControllerBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isDisposed() const { return disposed_; }

signals:
    // The state was replaced.
    void stateChanged();

protected:
    void markDisposed();
    bool disposed_ = false;
};

template <class T> class PagedListController : public PagedListControllerBase {
public:
    using Loader = std::function<ListStream<T>(qint64 limit)>;
    using State = PagedListState<T>;

    explicit PagedListController(Loader loader, QObject* parent = nullptr)
        : PagedListControllerBase(parent), loader_(std::move(loader)) {
        subscribe();
    }
    ~PagedListController() override { stream_.cancel(); }

    const State& state() const { return state_; }

    // Asks for the next page; only when the last page was full and nothing is loading.
    void loadMore() {
        if (disposed_) return;
        if (!state_.hasMore || state_.loading || state_.loadingMore) return;
        setState(state_.copyWith({.limit = state_.limit + PagedListMetrics::pageSize, .loadingMore = true}));
        subscribe();
    }

    // Reloads with the current limit; shown rows stay on screen meanwhile.
    void retry() {
        if (disposed_) return;
        const bool empty = state_.rows().empty();
        setState(state_.copyWith({.loading = empty, .loadingMore = !empty, .clearError = true}));
        subscribe();
    }

    // Ends the stream and drops every listener; late emissions change nothing.
    void dispose() {
        if (disposed_) return;
        markDisposed();
        stream_.cancel();
    }

private:
    void subscribe() {
        stream_.cancel();
        stream_ = loader_(state_.limit);
        if (!stream_.isValid()) return;
        stream_.listen([this](const std::vector<T>& rows) { onRows(rows); },
                       [this](std::exception_ptr e) { onError(e); });
    }

    void onRows(const std::vector<T>& rows) {
        if (disposed_) return;
        const bool full = qint64(rows.size()) >= state_.limit;
        setState(state_.copyWith({.items = std::make_shared<const std::vector<T>>(rows),
                                  .hasMore = full,
                                  .loading = false,
                                  .loadingMore = false,
                                  .clearError = true}));
    }

    void onError(std::exception_ptr e) {
        if (disposed_) return;
        setState(state_.copyWith({.loading = false, .loadingMore = false, .error = e}));
    }

    void setState(State s) {
        state_ = std::move(s);
        emit stateChanged();
    }

    Loader loader_;
    State state_;
    ListStream<T> stream_;
};

namespace detail {

// Each emitted list replaced as a whole (ListStream::map works per element).
template <class T> struct WholeListSource : ListStream<T>::Source {
    using Transform = std::function<std::vector<T>(const std::vector<T>&)>;
    WholeListSource(ListStream<T> inner, Transform f) : inner(std::move(inner)), f(std::move(f)) {}
    void start(typename ListStream<T>::OnList onList, typename ListStream<T>::OnError onError,
               typename ListStream<T>::OnDone onDone) override {
        inner.listen(
            [f = f, onList = std::move(onList)](const std::vector<T>& rows) {
                if (onList) onList(f(rows));
            },
            std::move(onError), std::move(onDone));
    }
    void stop() override { inner.cancel(); }
    ListStream<T> inner;
    Transform f;
};

// The page of a ranked search: each list of light matches is ranked, and only the page's
// records are read; a page whose matches changed meanwhile is dropped for the next one.
template <class T> struct RankedPageSource : ListStream<T>::Source {
    using Rank = std::function<std::vector<qint64>(const std::vector<RankedMatch>&)>;
    using Records = std::function<QCoro::Task<std::vector<T>>(std::vector<qint64>)>;
    struct Listener {
        typename ListStream<T>::OnList onList;
        typename ListStream<T>::OnError onError;
        quint64 generation = 0;
        bool stopped = false;
    };
    RankedPageSource(ListStream<RankedMatch> matches, Rank rank, Records records)
        : matches(std::move(matches)), rank(std::move(rank)), records(std::move(records)) {}
    ~RankedPageSource() override { stop(); }
    void start(typename ListStream<T>::OnList onList, typename ListStream<T>::OnError onError,
               typename ListStream<T>::OnDone onDone) override {
        listener->onList = std::move(onList);
        listener->onError = onError;
        matches.listen(
            [l = listener, rank = rank, records = records](const std::vector<RankedMatch>& rows) {
                if (l->stopped) return;
                const quint64 generation = ++l->generation;
                detach(page(l, generation, records(rank(rows))), nullptr, QStringLiteral("RankedPage"));
            },
            [l = listener](std::exception_ptr e) {
                if (l->stopped) return;
                ++l->generation;
                if (auto cb = l->onError) cb(e);
            },
            std::move(onDone));
    }
    void stop() override {
        listener->stopped = true;
        listener->onList = {};
        listener->onError = {};
        matches.cancel();
    }
    static QCoro::Task<void> page(std::shared_ptr<Listener> l, quint64 generation, QCoro::Task<std::vector<T>> read) {
        std::optional<std::vector<T>> rows;
        std::exception_ptr error;
        try {
            rows.emplace(co_await std::move(read));
        } catch (...) {
            error = std::current_exception();
        }
        if (l->stopped || generation != l->generation) co_return;
        if (error) {
            if (auto cb = l->onError) cb(error);
        } else if (auto cb = l->onList) {
            cb(*rows);
        }
    }
    ListStream<RankedMatch> matches;
    Rank rank;
    Records records;
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
};

}  // namespace detail

// The stream a paged list listens to. Without a search text (blank counts as
// none) it is loader(limit) itself; with one, every match is loaded, ranked by
// relevance (ties keep the query's order) and cut to `limit`.
template <class T>
ListStream<T> searchableListStream(const QString& searchText, std::function<RelevanceDescriptor(const T&)> record,
                                   qint64 limit, const std::function<ListStream<T>(qint64)>& loader) {
    const QString query = searchText.trimmed();
    if (query.isEmpty()) return loader(limit);
    // Only the shown page is ordered and copied out of all the matches.
    auto rank = [record = std::move(record), query, limit](const std::vector<T>& rows) {
        return topByRelevance(rows, record, query, size_t(limit));
    };
    return ListStream<T>(
        std::make_shared<detail::WholeListSource<T>>(loader(PagedListMetrics::searchLimit), std::move(rank)));
}

// What a ranked search reads of its repository: every match as light rows, live, in the
// query's order; how the ranking sees one; and the full records of chosen rowids, in the order
// given.
template <class T> struct RankedSearch {
    std::function<ListStream<RankedMatch>()> matches;
    std::function<RelevanceDescriptor(const RankedMatch&)> describe;
    std::function<QCoro::Task<std::vector<T>>(std::vector<qint64>)> records;
};

// searchableListStream reading full records only for the page: the same rows in the same
// order (ties keep the query's order), read again on every change of the matches.
template <class T>
ListStream<T> rankedListStream(const QString& searchText, qint64 limit, RankedSearch<T> search,
                               const std::function<ListStream<T>(qint64)>& loader) {
    const QString query = searchText.trimmed();
    if (query.isEmpty()) return loader(limit);
    auto rank = [describe = std::move(search.describe), query, limit](const std::vector<RankedMatch>& rows) {
        std::vector<qint64> rowids;
        if (rows.size() < 2) {
            for (size_t i = 0; i < std::min(rows.size(), size_t(limit)); ++i) rowids.push_back(rows[i].rowid);
            return rowids;
        }
        for (const size_t i : relevanceOrder(rows, describe, query, size_t(limit))) rowids.push_back(rows[i].rowid);
        return rowids;
    };
    return ListStream<T>(
        std::make_shared<detail::RankedPageSource<T>>(search.matches(), std::move(rank), std::move(search.records)));
}

}  // namespace qw
