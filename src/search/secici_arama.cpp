#include "search/secici_arama.h"

#include "core/log.h"

#include <exception>

namespace qw {

SeciciArama::SeciciArama(SearchFunction search, std::function<void()> onChange, QStringList watchedTables,
                         WatchFunction watch)
    : m_state(std::make_shared<State>()) {
    m_state->searchFn = std::move(search);
    m_state->onChange = std::move(onChange);
    m_state->watchedTables = std::move(watchedTables);
    m_state->watch = std::move(watch);
}

SeciciArama::~SeciciArama() { dispose(); }

void SeciciArama::dispose() {
    m_state->disposed = true;
    stopWatching();
}

void SeciciArama::stopWatching() {
    if (auto cancel = std::exchange(m_state->cancelWatch, {})) cancel();
}

bool SeciciArama::matches(const QString& recordId) const {
    return !m_state->results || m_state->results->contains(recordId);
}

void SeciciArama::setQuery(const QString& text) {
    const QString t = text.trimmed();
    if (t == m_state->query) return;
    m_state->query = t;
    if (!t.isEmpty()) {
        if (!m_state->cancelWatch && !m_state->watchedTables.isEmpty() && m_state->watch) {
            std::weak_ptr<State> weak = m_state;
            m_state->cancelWatch = m_state->watch(m_state->watchedTables, [weak] {
                if (auto s = weak.lock(); s && !s->disposed) run(s);
            });
        }
        run(m_state);
        return;
    }
    ++m_state->requestCounter;  // a search still running is dropped when it ends
    m_state->results.reset();
    stopWatching();
    if (m_state->onChange) m_state->onChange();
}

QCoro::Task<void> SeciciArama::search() { return run(m_state); }

QCoro::Task<void> SeciciArama::run(std::shared_ptr<State> state) {
    const int request = ++state->requestCounter;
    const QString query = state->query;
    if (query.isEmpty()) co_return;
    QSet<QString> found;
    try {
        if (!state->searchFn) throw std::runtime_error("no search function");
        found = co_await state->searchFn(query);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[SeciciArama] arama başarısız: ") + QString::fromUtf8(e.what()));
        found.clear();
    } catch (...) {
        debugLog(QStringLiteral("[SeciciArama] arama başarısız: unknown error"));
        found.clear();
    }
    if (state->disposed || request != state->requestCounter) co_return;
    state->results = std::move(found);
    if (state->onChange) state->onChange();
}

}  // namespace qw
