/*
 * Turns a table name and a record id into a short summary by mapping the table to a link kind and
 * running the reader registered for it. The chip state first shows what the cache holds, then asks
 * the resolver, which answers from its cache or calls the reader, and it asks again after a change
 * of the table. The readers and the replaceable resolver are process-wide, so a kind's reader has
 * to be registered before a look-up of that kind can find anything.
 */
#include "features/todos/linked_record.h"

#include "core/async.h"
#include "data/table_watch.h"

#include <QPointer>

namespace qw {

namespace {

// A reference to the pointer itself, so setInstance() can assign through it. The slot owns
// nothing: a resolver put here has to be taken out before it is destroyed.
LinkedRecordResolver*& resolverSlot() {
    static LinkedRecordResolver* slot = nullptr;
    return slot;
}

QHash<int, LinkedRecordReader>& readers() {
    static QHash<int, LinkedRecordReader> table;
    return table;
}

}  // namespace

void registerLinkedRecordReader(TodoLinkType kind, LinkedRecordReader lookup) {
    // An empty function is removed, not stored, so resolve() can call what it finds without
    // testing it.
    if (lookup)
        readers().insert(int(kind), std::move(lookup));
    else
        readers().remove(int(kind));
}

// ---- the resolver ----

LinkedRecordResolver& LinkedRecordResolver::instance() {
    static LinkedRecordResolver shared;
    return resolverSlot() ? *resolverSlot() : shared;
}

void LinkedRecordResolver::setInstance(LinkedRecordResolver* resolver) { resolverSlot() = resolver; }

Instant LinkedRecordResolver::now() const { return deps_.now ? deps_.now() : Clock::now(); }

void LinkedRecordResolver::checkUser() {
    const std::optional<QString> user = FeatureRepo(deps_.repos).currentUserId();
    if (user == cacheUser_) return;
    cache_.clear();
    cacheUser_ = user;
}

QCoro::Task<std::optional<LinkedRecordSummary>> LinkedRecordResolver::resolve(QString table, QString id) const {
    if (table.isEmpty() || id.isEmpty()) co_return std::nullopt;
    const std::optional<TodoLinkType> kind = linkTypeForTable(table);
    if (!kind) co_return std::nullopt;
    const auto it = readers().constFind(int(*kind));
    if (it == readers().constEnd()) co_return std::nullopt;
    // A copy: the table may change while the record is read.
    const LinkedRecordReader lookup = *it;
    std::optional<LinkedRecordSummary> out = co_await lookup(deps_.repos, std::move(id));
    co_return out;
}

QCoro::Task<std::optional<LinkedRecordSummary>> LinkedRecordResolver::resolveCached(QString table, QString id) {
    if (table.isEmpty() || id.isEmpty()) co_return std::nullopt;
    checkUser();
    const QString key = table + QLatin1Char(':') + id;
    const auto hit = cache_.constFind(key);
    // An entry 44,999,999 µs old still answers, one of exactly 45,000,000 does not. A stored none
    // is a hit as well, which spares repeated reads of a missing record.
    if (hit != cache_.constEnd() && (now() - hit->storedAt).count() < kCacheMicros) co_return hit->summary;
    // Both are copied before the wait: afterwards this object may be gone, and the copy of the
    // flag still tells so.
    const std::optional<QString> user = cacheUser_;
    const std::shared_ptr<bool> alive = alive_;
    QCoro::Task<std::optional<LinkedRecordSummary>> read = resolve(table, id);
    std::optional<LinkedRecordSummary> found = co_await std::move(read);
    if (!*alive) co_return found;
    // An answer read for an account that has signed out meanwhile is not kept.
    checkUser();
    // If A was signed in at the start and B is now, cacheUser_ is B and the answer goes to the
    // caller only. The age counts from the end of the read.
    if (cacheUser_ == user) cache_.insert(key, Entry{now(), found});
    co_return found;
}

std::optional<LinkedRecordSummary> LinkedRecordResolver::peek(const QString& table, const QString& id) {
    checkUser();
    const auto hit = cache_.constFind(table + QLatin1Char(':') + id);
    if (hit == cache_.constEnd() || (now() - hit->storedAt).count() >= kCacheMicros) return std::nullopt;
    return hit->summary;
}

void LinkedRecordResolver::invalidate(const QString& table) {
    // With the colon, dropping "jobs" leaves a key such as "jobs_old:4" alone.
    const QString prefix = table + QLatin1Char(':');
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (it.key().startsWith(prefix))
            it = cache_.erase(it);
        else
            ++it;
    }
}

void LinkedRecordResolver::clear() { cache_.clear(); }

QCoro::Task<std::optional<LinkedRecordSummary>> resolveLinkedRecord(QString table, QString id) {
    return LinkedRecordResolver::instance().resolve(std::move(table), std::move(id));
}

QCoro::Task<std::optional<LinkedRecordSummary>> resolveLinkedRecordCached(QString table, QString id) {
    return LinkedRecordResolver::instance().resolveCached(std::move(table), std::move(id));
}

std::optional<LinkedRecordSummary> peekLinkedRecordCache(const QString& table, const QString& id) {
    return LinkedRecordResolver::instance().peek(table, id);
}

void invalidateLinkedRecordCache(const QString& table) { LinkedRecordResolver::instance().invalidate(table); }

// ---- the chip state ----

LinkedRecordChipState::LinkedRecordChipState(LinkedRecordResolver* resolver, QObject* parent)
    : QObject(parent), resolver_(resolver) {}

LinkedRecordChipState::~LinkedRecordChipState() {
    if (watch_) watch_->cancel();
}

LinkedRecordResolver& LinkedRecordChipState::resolver() const {
    return resolver_ ? *resolver_ : LinkedRecordResolver::instance();
}

void LinkedRecordChipState::setRecord(QString table, QString id) {
    // hasRecord_ lets the first call through even with two empty strings, which equal the initial
    // members.
    if (hasRecord_ && table == table_ && id == id_) return;
    hasRecord_ = true;
    table_ = std::move(table);
    id_ = std::move(id);
    start();
}

void LinkedRecordChipState::start() {
    if (watch_) watch_->cancel();
    watch_.reset();
    // Without a resolver of its own the chip reads the process-wide cache.
    const std::optional<LinkedRecordSummary> cached =
        resolver_ ? resolver_->peek(table_, id_) : peekLinkedRecordCache(table_, id_);
    // Nothing cached clears the summary, so the former record's text does not stay under the new
    // id.
    if (cached != summary_) {
        summary_ = cached;
        emit summaryChanged();
    }
    refresh();
    if (!linkTypeForTable(table_)) return;
    watch_ = resolver().database().watchTables({table_});
    // The entries go before the refresh, or resolveCached() could repeat the old answer for up to
    // 45 seconds.
    connect(watch_.get(), &TableWatch::changed, this, [this] {
        if (resolver_)
            resolver_->invalidate(table_);
        else
            invalidateLinkedRecordCache(table_);
        refresh();
    });
    watch_->listen();
}

void LinkedRecordChipState::refresh() { detach(load(++requests_), this, QStringLiteral("[LinkedRecordChip]")); }

QCoro::Task<void> LinkedRecordChipState::load(int request) {
    const QPointer<LinkedRecordChipState> self(this);
    QCoro::Task<std::optional<LinkedRecordSummary>> read =
        resolver_ ? resolver_->resolveCached(table_, id_) : resolveLinkedRecordCached(table_, id_);
    std::optional<LinkedRecordSummary> found = co_await std::move(read);
    // self is tested first because the other conditions read members. If requests 3 and 4 overlap
    // and 3 ends last, requests_ is 4 and the answer of 3 is dropped.
    if (!self || request != requests_ || found == summary_) co_return;
    summary_ = std::move(found);
    emit summaryChanged();
}

}  // namespace qw
