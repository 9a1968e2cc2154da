#pragma once
#include "core/timestamps.h"
#include "search/relevance.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qw {

// The search controller of a record picker: runs the search function for the
// typed query and keeps the ids it found. Overlapping searches carry a request
// counter; only the latest result is applied, and none after close().
class SeciciArama {
public:
    using SearchFunction = std::function<QCoro::Task<QSet<QString>>(const QString& query)>;
    // Subscribes to changes of the tables; returns the function that cancels.
    using WatchFunction =
        std::function<std::function<void()>(const QStringList& tables, std::function<void()> onChange)>;

    SeciciArama(SearchFunction search, std::function<void()> onChange, QStringList watchedTables = {},
                WatchFunction watch = {});
    ~SeciciArama();
    SeciciArama(const SeciciArama&) = delete;
    SeciciArama& operator=(const SeciciArama&) = delete;

    void setQuery(const QString& text);
    // Runs the search for the current query (a no-op for an empty query
    // except that it starts a new request).
    QCoro::Task<void> search();
    void close();

    // True while no search is active, else whether the results hold the id.
    bool matches(const QString& recordId) const;
    bool isActive() const { return state_->results.has_value(); }
    QString query() const { return state_->query; }
    int requestCounter() const { return state_->requestCounter; }
    bool isWatching() const { return bool(state_->cancelWatch); }
    std::optional<QSet<QString>> results() const { return state_->results; }

    template <typename T, typename Describe>
    std::vector<T> rankItems(const std::vector<T>& items, Describe describe,
                             const QDateTime& now = Clock::nowUtc().toQDateTime()) const {
        if (!isActive()) return items;
        return sortByRelevance(items, describe, state_->query, now);
    }

private:
    struct State {
        QString query;
        std::optional<QSet<QString>> results;
        int requestCounter = 0;
        bool closed = false;
        SearchFunction searchFn;
        std::function<void()> onChange;
        QStringList watchedTables;
        WatchFunction watch;
        std::function<void()> cancelWatch;
    };
    static QCoro::Task<void> run(std::shared_ptr<State> state);
    void stopWatching();

    std::shared_ptr<State> state_;
};

}  // namespace qw
