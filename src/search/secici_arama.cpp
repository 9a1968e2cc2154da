/*
 * Keeps the result set of one picker query current. A new non-empty query subscribes to table
 * changes and starts run(); each later change notice searches again for the current query, and an
 * empty query drops both results and subscription. State sits in a shared_ptr, so a suspended
 * search can outlive the controller and still find the closed flag.
 */
#include "search/secici_arama.h"

#include "core/log.h"

#include <exception>

namespace qw {

SeciciArama::SeciciArama(SearchFunction search, std::function<void()> onChange, QStringList watchedTables,
                         WatchFunction watch)
    : state_(std::make_shared<State>()) {
    state_->searchFn = std::move(search);
    state_->onChange = std::move(onChange);
    state_->watchedTables = std::move(watchedTables);
    state_->watch = std::move(watch);
}

SeciciArama::~SeciciArama() { close(); }

void SeciciArama::close() {
    state_->closed = true;
    ++state_->requestCounter;
    stopWatching();
}

void SeciciArama::stopWatching() {
    // Emptying cancelWatch before the call means a repeated or nested stop finds nothing to
    // cancel.
    if (auto cancel = std::exchange(state_->cancelWatch, {})) cancel();
}

bool SeciciArama::matches(const QString& recordId) const {
    return !state_->results || state_->results->contains(recordId);
}

void SeciciArama::setQuery(const QString& text) {
    const QString t = text.trimmed();
    if (t == state_->query) return;
    state_->query = t;
    if (!t.isEmpty()) {
        if (!state_->cancelWatch && !state_->watchedTables.isEmpty() && state_->watch) {
            // State owns cancelWatch, so a strong reference in the callback could keep State alive
            // through its own subscription.
            std::weak_ptr<State> weak = state_;
            state_->cancelWatch = state_->watch(state_->watchedTables, [weak] {
                if (auto s = weak.lock(); s && !s->closed) run(s);
            });
        }
        run(state_);
        return;
    }
    ++state_->requestCounter;  // a search still running is dropped when it ends
    state_->results.reset();
    stopWatching();
    if (state_->onChange) state_->onChange();
}

QCoro::Task<void> SeciciArama::search() { return run(state_); }

QCoro::Task<void> SeciciArama::run(std::shared_ptr<State> state) {
    // Taken before the first suspension: if requests 1 and 2 overlap, 1 later sees the counter at
    // 2 and leaves results alone.
    const int request = ++state->requestCounter;
    const QString query = state->query;
    if (query.isEmpty()) co_return;
    QSet<QString> found;
    try {
        if (!state->searchFn) throw std::runtime_error("no search function");
        found = co_await state->searchFn(query);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[SeciciArama] arama başarısız: ") + QString::fromUtf8(e.what()));
        // A failed search yields an empty set rather than no set, so matches() then rejects every
        // record.
        found.clear();
    } catch (...) {
        debugLog(QStringLiteral("[SeciciArama] arama başarısız: unknown error"));
        found.clear();
    }
    if (state->closed || request != state->requestCounter) co_return;
    state->results = std::move(found);
    if (state->onChange) state->onChange();
}

}  // namespace qw
