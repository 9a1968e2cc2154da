#pragma once
#include "search/relevance.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qw {

// The search controller of a record picker: runs the search function for the
// typed query and keeps the ids it found. Overlapping searches carry a request
// counter; only the latest result is applied, and none after dispose().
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
    void dispose();

    // True while no search is active, else whether the results hold the id.
    bool matches(const QString& recordId) const;
    bool isActive() const { return m_state->results.has_value(); }
    QString query() const { return m_state->query; }
    int requestCounter() const { return m_state->requestCounter; }
    bool isWatching() const { return bool(m_state->cancelWatch); }
    std::optional<QSet<QString>> results() const { return m_state->results; }

    template <typename T, typename Describe>
    std::vector<T> rankItems(const std::vector<T>& items, Describe describe,
                             const QDateTime& now = QDateTime::currentDateTimeUtc()) const {
        if (!isActive()) return items;
        return sortByRelevance(items, describe, m_state->query, now);
    }

private:
    struct State {
        QString query;
        std::optional<QSet<QString>> results;
        int requestCounter = 0;
        bool disposed = false;
        SearchFunction searchFn;
        std::function<void()> onChange;
        QStringList watchedTables;
        WatchFunction watch;
        std::function<void()> cancelWatch;
    };
    static QCoro::Task<void> run(std::shared_ptr<State> state);
    void stopWatching();

    std::shared_ptr<State> m_state;
};

}  // namespace qw
