#include "sync/sync_engine.h"

#include "backend/supabase_call.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/log.h"
#include "core/timestamps.h"
#include "data/app_database.h"
#include "data/sync_dao.h"
#include "sync/backend_calls.h"
#include "sync/sql_call.h"
#include "sync/sync_values.h"
#include "sync/synced_tables.h"

#include <QScopeGuard>
#include <algorithm>
#include <array>

namespace qw {

namespace {

const QString kTag = QStringLiteral("[SyncEngine] ");

// Failures that another try cannot mend: parked as stuck records at once.
bool parksAtOnce(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const UnresolvedStaleUpdate&) {
        return true;
    } catch (const UnreadableQueuedChange&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Push drain

std::chrono::seconds SyncEngine::backoffDelay(int retryCount) {
    using namespace std::chrono;
    static const std::array<seconds, 10> table = {seconds(5),  seconds(15), seconds(30), minutes(2), minutes(5),
                                                  minutes(15), minutes(30), hours(1),    hours(2),   hours(4)};
    return table[size_t(std::clamp(retryCount - 1, 0, 9))];
}

bool SyncEngine::isBackoffElapsed(const SyncQueueTableData& row) const {
    std::optional<Instant> base = parseUtcDateTime(row.lastAttemptedAt.value_or(QString()));
    if (!base) base = parseUtcDateTime(row.createdAt);
    if (!base) {
        debugLog(kTag + QStringLiteral("corrupt timestamps for ") + row.tableName_ + QLatin1Char('/') + row.recordId +
                 QStringLiteral(", skipping"));
        return false;
    }
    const auto elapsed = Clock::nowUtc() - *base;
    return elapsed >= std::chrono::duration_cast<std::chrono::microseconds>(backoffDelay(int(row.retryCount)));
}

QCoro::Task<QHash<qint64, SyncQueueTableData>> SyncEngine::readOperations(std::vector<qint64> ids) {
    Json list = Json::array();
    for (const qint64 id : ids) list.push_back(id);
    const QString text = QString::fromStdString(list.dump());
    QCoro::Task<QHash<qint64, SyncQueueTableData>> task = database().run([text](SqlConnection& c) {
        static const QString sql =
            QStringLiteral("SELECT * FROM sync_queue WHERE id IN (SELECT value FROM json_each(?))");
        QHash<qint64, SyncQueueTableData> out;
        for (SyncQueueTableData& row : SyncQueueTable::query(c, sql, {text})) out.insert(row.id, std::move(row));
        return out;
    });
    co_return co_await std::move(task);
}

namespace {
// Operations marked and read in one worker call, at most. Accepted ones are committed together
// with the next of these reads, once it is in: the worker runs in order, and a commit ahead of
// the read would hold up the drain that waits for it.
constexpr size_t kAcceptedPerCommit = 25;
// Accepted operations whose bookkeeping waits for the next commit, at most.
constexpr size_t kAcceptedUncommitted = 2 * kAcceptedPerCommit;

// Sent twice (should the program stop between the backend's answer and the commit), these
// leave the backend as once: the row is written, changed or gone again.
bool isRepeatableOperation(const QString& operation) {
    return operation == QLatin1String("INSERT") || operation == QLatin1String("UPDATE") ||
           operation == QLatin1String("DELETE");
}

// Whether an operation, applied, can write nothing into the queued operations of its record:
// an insert or update that carries no stamp to hand on (`updated_at`), expects none and holds no
// conflict baseline. A later update or delete of that record can then be read before it runs.
// Read as text: a false match only costs a read.
bool leavesLaterOperationsAlone(const SyncQueueTableData& op) {
    if (op.operation != QLatin1String("INSERT") && op.operation != QLatin1String("UPDATE")) return false;
    for (const QLatin1String key :
         {QLatin1String("\"updated_at\""), QLatin1String("\"expected_updated_at\""), QLatin1String("\"__taban\"")})
        if (op.payload.contains(key)) return false;
    return true;
}

// These write their record only through write-backs, unless a way they take commits first.
bool isUpdateOrDelete(const SyncQueueTableData& op) {
    return op.operation == QLatin1String("UPDATE") || op.operation == QLatin1String("DELETE");
}
}  // namespace

QCoro::Task<SyncEngine::OwnRemoval> SyncEngine::recordFailedRemovals(AcceptedCommit committed,
                                                                     std::optional<qint64> current) {
    OwnRemoval own;
    for (const auto& [id, failure] : committed.failedRemovals) {
        if (current && id == *current) {
            own.failure = failure;
            continue;
        }
        // Accepted but still queued: it is sent again later, as after a failure.
        const QString text = errorTextWithoutDetails(failure);
        debugLog(kTag + QStringLiteral("removal of an accepted operation failed: ") + text);
        QCoro::Task<int> recording = database().dao<SyncDao>().recordFailure(id, text);
        co_await std::move(recording);
    }
    co_return own;
}

QCoro::Task<void> SyncEngine::drainPendingOps() {
    const SyncEngineTaskGuard guard(*this);
    if (!isOnline()) co_return;
    const std::optional<QString> user = currentUserId();
    if (!user) co_return;
    SyncDao& dao = database().dao<SyncDao>();
    // One pass walks the whole queue: rows that wait for their back-off never
    // hide the rows behind them.
    SyncDao::QueuePosition after;
    QSet<QString> blockedUpdates;
    // Operations the backend accepted whose write-backs and removal from the queue wait to be
    // committed together: one local transaction for several instead of one each. They stay
    // marked in flight until then, so no change merges into a row that is about to go.
    struct Accepted {
        std::vector<WriteBack> writeBacks;
        std::vector<qint64> ids;
        QSet<QString> keys;
        // The latest of them: a failed removal of it is its failure, as when it commits alone.
        std::optional<SyncQueueTableData> last;
    } accepted;
    const auto unmarkAccepted = qScopeGuard([&dao, &accepted] {
        for (const qint64 id : accepted.ids) dao.releaseInFlight(id);
    });
    // Commits what was accepted; removals that failed are handed back. The marks go once the
    // commit is queued: the worker runs in order, so a merge queued after it finds the rows gone.
    const auto commitAcceptedNow = [this, &dao, &accepted]() {
        Accepted taken = std::exchange(accepted, Accepted{});
        QCoro::Task<AcceptedCommit> task = commitAccepted(std::move(taken.writeBacks), taken.ids);
        for (const qint64 id : taken.ids) dao.releaseInFlight(id);
        return task;
    };
    // Commits left to the worker while the drain goes on, oldest first; each is read once the
    // worker is done with it, or when a second one is waiting, so the drain does not wait for
    // a commit that is still being written.
    std::deque<CommitBehind> behind;
    const auto takeBehind = [&behind] {
        CommitBehind oldest = std::move(behind.front());
        behind.pop_front();
        return oldest;
    };
    // How many of the oldest commits left behind write back the record (0: none does).
    const auto behindUpTo = [&behind](const QString& key) {
        for (size_t i = behind.size(); i > 0; --i)
            if (behind[i - 1].keys.contains(key)) return i;
        return size_t(0);
    };
    // The next batch, listed as soon as this one is listed to its end (see below).
    std::optional<QCoro::Task<std::vector<SyncQueueTableData>>> listedEarly;
    std::exception_ptr listingFailed;
    bool stopped = false;
    while (!stopped && isOnline()) {
        std::vector<SyncQueueTableData> batch;
        try {
            std::optional<QCoro::Task<std::vector<SyncQueueTableData>>> early = std::move(listedEarly);
            listedEarly.reset();
            if (early) batch = co_await std::move(*early);
            // Listed again when the early listing found nothing: an operation queued since then
            // still goes out in this pass.
            if (batch.empty()) {
                QCoro::Task<std::vector<SyncQueueTableData>> listing = dao.nextBatch(*user, after);
                batch = co_await std::move(listing);
            }
        } catch (...) {
            // What was accepted is still committed below.
            listingFailed = std::current_exception();
        }
        if (batch.empty()) break;
        debugLog(kTag + QStringLiteral("draining ") + QString::number(batch.size()) + QStringLiteral(" pending ops"));
        size_t nextListed = 0;
        // The next operation of the batch that may run now, marked in flight;
        // none when the batch is done.
        auto pickNext = [&]() -> std::optional<size_t> {
            while (nextListed < batch.size()) {
                const size_t at = nextListed++;
                const SyncQueueTableData& listed = batch[at];
                after = {listed.priority, listed.id};
                const QString key = listed.tableName_ + QLatin1Char('/') + listed.recordId;
                const bool isUpdate = listed.operation == QLatin1String("UPDATE");
                if (listed.retryCount >= SyncDao::kDeadLetterRetries) {
                    debugLog(kTag + QStringLiteral("dead-letter: ") + key + QStringLiteral(" (") +
                             QString::number(listed.retryCount) + QStringLiteral(" retries)"));
                    continue;
                }
                if (isUpdate && blockedUpdates.contains(key)) continue;
                if (listed.retryCount > 0 && !isBackoffElapsed(listed)) {
                    if (isUpdate) blockedUpdates.insert(key);
                    continue;
                }
                // Another drain is applying it right now.
                if (dao.inFlightIds().contains(listed.id)) continue;
                dao.markInFlight(listed.id);
                return at;
            }
            return std::nullopt;
        };
        std::optional<size_t> current = pickNext();
        // The current operation as read after its mark, when that read came
        // with the commit of the operation before.
        std::optional<std::optional<SyncQueueTableData>> readAhead;
        // Operations of the batch marked and read ahead together with an earlier one (one worker
        // call for several), in the order they run.
        std::deque<std::pair<size_t, std::optional<SyncQueueTableData>>> ahead;
        // Of those, the ones whose read may be out of date (an operation before them on their
        // record, as read, could write into them): read again when their turn comes.
        QSet<size_t> readAgain;
        const auto unmarkAhead = qScopeGuard([&dao, &ahead, &batch] {
            for (const auto& [at, read] : ahead) dao.releaseInFlight(batch[at].id);
        });
        // The next operation, sent once the backend took the one before it while that one's
        // bookkeeping runs: its record is another one, so that bookkeeping cannot touch it, and
        // what was accepted on it waits for a commit only before an update or delete (which
        // starts that commit before writing the record itself). It runs on when the drain
        // leaves early.
        struct Started {
            size_t at = 0;
            SyncQueueTableData row;
            QString key;
            std::optional<QCoro::Task<void>> task;
            bool commitsFirst = false;  // it holds commitAcceptedFirst_
        };
        std::optional<Started> started;
        // The next operations, marked and read while the last one read is still out, so the drain
        // does not stand idle waiting for that read once it is done.
        struct EarlyRead {
            std::vector<size_t> picked;
            QCoro::Task<QHash<qint64, SyncQueueTableData>> reading;
            // The operation out when they were read: its bookkeeping is still to come.
            QString outKey;
            bool outLeavesLaterAlone = false;
        };
        std::optional<EarlyRead> early;
        const auto keyAt = [&batch](size_t at) { return batch[at].tableName_ + QLatin1Char('/') + batch[at].recordId; };
        // Marks more of the batch after `picked`, up to one read's worth. Two of one record only
        // when the one before cannot write into the later one (the carried stamp): an operation
        // marked early would miss it. `pickedKeys` says per record whether every operation before
        // on it leaves later ones alone.
        const auto pickMore = [&](std::vector<size_t>& picked, QHash<QString, bool> pickedKeys) {
            while (picked.size() < kAcceptedPerCommit) {
                const std::optional<size_t> more = pickNext();
                if (!more) break;
                const auto known = pickedKeys.find(keyAt(*more));
                if (known != pickedKeys.end() && (!*known || !isUpdateOrDelete(batch[*more]))) {
                    dao.releaseInFlight(batch[*more].id);
                    nextListed = *more;
                    break;
                }
                const bool alone = leavesLaterOperationsAlone(batch[*more]);
                if (known != pickedKeys.end())
                    *known = alone;
                else
                    pickedKeys.insert(keyAt(*more), alone);
                picked.push_back(*more);
            }
        };
        const auto readPicked = [&](const std::vector<size_t>& picked) {
            std::vector<qint64> ids;
            for (const size_t at : picked) ids.push_back(batch[at].id);
            return readOperations(std::move(ids));
        };
        const auto unmarkEarly = qScopeGuard([&dao, &early, &batch] {
            if (early)
                for (const size_t at : early->picked) dao.releaseInFlight(batch[at].id);
        });
        // Takes in a read of `picked`: the first is the next to run, the others wait in order.
        // `readBefore` is the operation out when they were read, and whether it leaves later
        // operations of its record alone.
        const auto takeIn = [&](const std::vector<size_t>& picked, QHash<qint64, SyncQueueTableData> read,
                                const std::optional<std::pair<QString, bool>>& readBefore) {
            const auto rowOf = [&](size_t at) -> std::optional<SyncQueueTableData> {
                auto it = read.find(batch[at].id);
                if (it == read.end()) return std::nullopt;
                return std::move(*it);
            };
            // As read now: a merge before the marks may have changed what was listed.
            QHash<QString, bool> readKeys;
            if (readBefore) readKeys.insert(readBefore->first, readBefore->second);
            for (size_t i = 0; i < picked.size(); ++i) {
                std::optional<SyncQueueTableData> op = rowOf(picked[i]);
                const QString key = keyAt(picked[i]);
                const auto before = readKeys.find(key);
                const bool stale = before != readKeys.end() && (!*before || !op || !isUpdateOrDelete(*op));
                readKeys[key] = op && leavesLaterOperationsAlone(*op) && (before == readKeys.end() || *before);
                if (i > 0) {
                    if (stale) readAgain.insert(picked[i]);
                    ahead.emplace_back(picked[i], std::move(op));
                } else if (!stale) {
                    // Stale behind the operation that was out, it is read again when its turn comes.
                    readAhead = std::move(op);
                }
            }
        };
        // The batch's first operations are read in one worker call.
        if (current) {
            std::vector<size_t> picked{*current};
            pickMore(picked, {{keyAt(*current), leavesLaterOperationsAlone(batch[*current])}});
            std::optional<QHash<qint64, SyncQueueTableData>> read;
            try {
                QCoro::Task<QHash<qint64, SyncQueueTableData>> reading = readPicked(picked);
                read = co_await std::move(reading);
            } catch (...) {
                for (const size_t at : picked) dao.releaseInFlight(batch[at].id);
                throw;
            }
            takeIn(picked, std::move(*read), std::nullopt);
        }
        const auto leaveStarted = qScopeGuard([this, &dao, &started, &batch] {
            if (!started) return;
            dao.releaseInFlight(batch[started->at].id);
            heldWriteBacks_.remove(started->key);
            if (started->commitsFirst) commitAcceptedFirst_ = nullptr;
        });
        while (current) {
            const qint64 listedId = batch[*current].id;
            // pickNext marked it in flight; every way out of this operation releases it, unless
            // it is accepted and waits for its removal.
            auto release = qScopeGuard([&dao, listedId] { dao.releaseInFlight(listedId); });
            std::optional<SyncQueueTableData> row;
            std::optional<QCoro::Task<void>> applying;
            if (started && started->at == *current) {
                row = std::move(started->row);
                applying = std::move(started->task);
                started.reset();
            } else if (readAhead) {
                row = std::move(*readAhead);
                readAhead.reset();
            } else {
                // Read the row again now that it is marked: a merge queued
                // before the mark has landed by now (the worker runs in
                // order), and none can land after it.
                row = co_await dao.findOperation(listedId);
            }
            if (!row) {
                current = pickNext();
                continue;
            }
            const QString key = row->tableName_ + QLatin1Char('/') + row->recordId;
            // A commit still out that writes its record is read first: a removal it failed is
            // recorded before anything else of the record goes.
            for (size_t n = applying ? 0 : behindUpTo(key); n > 0; --n) {
                QCoro::Task<void> settling = settleCommitBehind(takeBehind(), &blockedUpdates);
                co_await std::move(settling);
            }
            // What was accepted on its record is committed before it runs: it may write the record
            // itself. An update or delete writes only its own write-backs, which follow those in the
            // commit, unless it takes a way that writes directly: that way commits them first.
            const auto noCommitFirst = qScopeGuard([this, &started] {
                if (!started || !started->commitsFirst) commitAcceptedFirst_ = nullptr;
            });
            if (!applying && accepted.keys.contains(key)) {
                if (isUpdateOrDelete(*row)) {
                    commitAcceptedFirst_ = commitAcceptedNow;
                } else {
                    QCoro::Task<AcceptedCommit> committing = commitAcceptedNow();
                    const AcceptedCommit committed = co_await std::move(committing);
                    QCoro::Task<OwnRemoval> recording = recordFailedRemovals(committed, std::nullopt);
                    co_await std::move(recording);
                }
            }
            // The operation's local write-backs are held and written with its
            // removal from the queue, once the backend took it: one commit.
            // One started early holds already.
            const bool hold = applying || !heldWriteBacks_.contains(key);
            if (hold && !applying) heldWriteBacks_.insert(key, {});
            // A drain that ends inside the operation leaves nothing held.
            const auto unhold = qScopeGuard([this, hold, key] {
                if (hold) heldWriteBacks_.remove(key);
            });
            afterBackendTook_ = AfterBackendTook{
                row->id, [&]() -> bool {
                    if (started || ahead.empty() || readAgain.contains(ahead.front().first) || !ahead.front().second ||
                        !isOnline())
                        return false;
                    const SyncQueueTableData& next = *ahead.front().second;
                    const QString nextKey = next.tableName_ + QLatin1Char('/') + next.recordId;
                    if (!isRepeatableOperation(next.operation) || nextKey == key || heldWriteBacks_.contains(nextKey) ||
                        (next.operation == QLatin1String("UPDATE") && blockedUpdates.contains(nextKey)) ||
                        behindUpTo(nextKey) > 0)
                        return false;
                    // Accepted work on its record: an update or delete may start its commit, when
                    // this operation does not hold that already.
                    const bool commitsFirst = accepted.keys.contains(nextKey);
                    if (commitsFirst && (!isUpdateOrDelete(next) || commitAcceptedFirst_)) return false;
                    if (commitsFirst) commitAcceptedFirst_ = commitAcceptedNow;
                    started.emplace(Started{ahead.front().first, next, nextKey, std::nullopt, commitsFirst});
                    ahead.pop_front();
                    heldWriteBacks_.insert(nextKey, {});
                    started->task.emplace(applyOp(started->row));
                    return true;
                }};
            std::exception_ptr error;
            try {
                if (!applying) applying.emplace(applyOp(*row));
                co_await std::move(*applying);
                reachedPushStep(PushStep::applied, *row);
            } catch (...) {
                error = std::current_exception();
            }
            afterBackendTook_.reset();
            while (!behind.empty() && (behind.front().commit.isReady() || behind.size() > 1)) {
                QCoro::Task<void> settling = settleCommitBehind(takeBehind(), &blockedUpdates);
                co_await std::move(settling);
            }
            std::vector<WriteBack> held;
            if (hold) held = heldWriteBacks_.take(key);
            // After an accepted operation the next one is marked now and read in one worker
            // call with the commit, when there is one.
            std::optional<size_t> following;
            bool followingRead = false;
            if (started) {
                following = started->at;
                followingRead = true;
            } else if (!error && !ahead.empty()) {
                following = ahead.front().first;
                if (!readAgain.remove(*following)) {
                    readAhead = std::move(ahead.front().second);
                    followingRead = true;
                }
                ahead.pop_front();
            } else if (!error) {
                following = early ? std::optional<size_t>(early->picked.front()) : pickNext();
            }
            for (WriteBack& w : held) {
                w.operation = row->id;
                accepted.writeBacks.push_back(std::move(w));
            }
            if (!error) {
                accepted.ids.push_back(row->id);
                accepted.keys.insert(key);
                accepted.last = *row;
                release.dismiss();
            }
            // The next operations are read in one worker call now.
            const bool readsNext = following && !followingRead;
            // Committed now before a failure's bookkeeping, after an operation whose repetition
            // (should the program stop before the commit) would not be harmless, behind the read
            // of the next operations once a few wait, once too many wait, or before an operation
            // on one of their records. What the end of a batch leaves goes with the next batch's
            // first ones, or at the end of the drain: the next batch is read and started without
            // waiting for a commit.
            const bool commitNow =
                error || !isRepeatableOperation(row->operation) ||
                (readsNext && accepted.ids.size() >= kAcceptedPerCommit / 2) ||
                accepted.ids.size() >= kAcceptedUncommitted ||
                (following && !isUpdateOrDelete(batch[*following]) &&
                 accepted.keys.contains(batch[*following].tableName_ + QLatin1Char('/') + batch[*following].recordId));
            try {
                // The next ones are marked and read in one worker call, posted before the commit:
                // a commit changes no queued operation but removes the done ones.
                std::optional<QCoro::Task<QHash<qint64, SyncQueueTableData>>> reading;
                std::vector<size_t> picked;
                // The operation out when the read was made, whose bookkeeping came after it.
                std::optional<std::pair<QString, bool>> readBefore;
                if (readsNext && early) {
                    picked = std::move(early->picked);
                    reading.emplace(std::move(early->reading));
                    readBefore.emplace(early->outKey, early->outLeavesLaterAlone);
                    early.reset();
                } else if (readsNext) {
                    picked.push_back(*following);
                    pickMore(picked, {{keyAt(*following), leavesLaterOperationsAlone(batch[*following])}});
                    reading.emplace(readPicked(picked));
                }
                // Every operation of the batch is picked: the next batch starts after the last one
                // listed whatever happens to these, so it is listed now, before the commit (which
                // removes only operations before it), not after it when the batch is done.
                if (!listedEarly && nextListed >= batch.size()) listedEarly.emplace(dao.nextBatch(*user, after));
                AcceptedCommit committed;
                // Left to the worker while the next operations go out; read once it is written.
                const bool leaveBehind = commitNow && !error && isRepeatableOperation(row->operation);
                if (commitNow && !leaveBehind) {
                    QCoro::Task<AcceptedCommit> committing = commitAcceptedNow();
                    committed = co_await std::move(committing);
                }
                if (reading) {
                    QHash<qint64, SyncQueueTableData> read = co_await std::move(*reading);
                    takeIn(picked, std::move(read), readBefore);
                }
                // Posted once the read is in: the worker would go on from the read straight to the
                // commit, and the drain, woken on the worker's processor, would wait for it there.
                if (leaveBehind) {
                    QSet<QString> keys = accepted.keys;
                    behind.push_back(CommitBehind{commitAcceptedNow(), *row, std::move(keys)});
                }
                std::exception_ptr ownRemoval;
                if (!error) {
                    QCoro::Task<OwnRemoval> recording = recordFailedRemovals(committed, row->id);
                    const OwnRemoval recorded = co_await std::move(recording);
                    ownRemoval = recorded.failure;
                }
                if (ownRemoval)
                    error = ownRemoval;
                else if (!error)
                    debugLog(kTag + QStringLiteral("completed: ") + row->operation + QLatin1Char(' ') + key);
            } catch (...) {
                if (!error) error = std::current_exception();
            }
            if (error && early) {
                // Read for nothing: judged again after this failure, like the ones read with it.
                try {
                    co_await std::move(early->reading);
                } catch (...) {}
                for (const size_t at : early->picked) dao.releaseInFlight(batch[at].id);
                nextListed = early->picked.front();
                early.reset();
            }
            if (error && started) {
                // The next one is out already and runs on; the ones after it are judged again.
                if (!ahead.empty()) nextListed = ahead.front().first;
                for (const auto& [at, read] : ahead) dao.releaseInFlight(batch[at].id);
                ahead.clear();
                readAgain.clear();
            } else if (error && (following || !ahead.empty())) {
                // Judged again after this failure (an update behind it waits).
                nextListed = following ? *following : ahead.front().first;
                if (following) dao.releaseInFlight(batch[*following].id);
                for (const auto& [at, read] : ahead) dao.releaseInFlight(batch[at].id);
                ahead.clear();
                readAgain.clear();
                following.reset();
                readAhead.reset();
            }
            if (error) {
                QCoro::Task<void> failing = recordOperationFailure(*row, error, &blockedUpdates);
                co_await std::move(failing);
            }
            // One started already is finished first; the check after it stops.
            if (!isOnline() && !started) {
                if (following) dao.releaseInFlight(batch[*following].id);
                for (const auto& [at, read] : ahead) dao.releaseInFlight(batch[at].id);
                ahead.clear();
                readAgain.clear();
                while (!behind.empty()) {
                    QCoro::Task<void> settling = settleCommitBehind(takeBehind(), &blockedUpdates);
                    co_await std::move(settling);
                }
                if (!accepted.ids.empty()) {
                    QCoro::Task<AcceptedCommit> committing = commitAcceptedNow();
                    const AcceptedCommit committed = co_await std::move(committing);
                    QCoro::Task<OwnRemoval> recording = recordFailedRemovals(committed, std::nullopt);
                    co_await std::move(recording);
                }
                debugLog(kTag + QStringLiteral("connectivity dropped to ") + memberName(connectivity()) +
                         QStringLiteral(" mid-drain, stopping"));
                stopped = true;
                break;
            }
            current = following ? following : pickNext();
            // The last operation read is out now: the next ones are marked and read while it is.
            if (started && current && *current == started->at && ahead.empty() && !early && nextListed < batch.size()) {
                std::vector<size_t> picked;
                const bool outAlone = leavesLaterOperationsAlone(started->row);
                pickMore(picked, {{started->key, outAlone}});
                if (!picked.empty()) {
                    QCoro::Task<QHash<qint64, SyncQueueTableData>> reading = readPicked(picked);
                    early.emplace(EarlyRead{std::move(picked), std::move(reading), started->key, outAlone});
                }
                if (!listedEarly && nextListed >= batch.size()) listedEarly.emplace(dao.nextBatch(*user, after));
            }
        }
    }
    while (!behind.empty()) {
        QCoro::Task<void> settling = settleCommitBehind(takeBehind(), &blockedUpdates);
        co_await std::move(settling);
    }
    if (!accepted.ids.empty()) {
        SyncQueueTableData last = *accepted.last;
        QCoro::Task<void> settling =
            settleCommitBehind(CommitBehind{commitAcceptedNow(), std::move(last)}, &blockedUpdates);
        co_await std::move(settling);
    }
    if (listingFailed) std::rethrow_exception(listingFailed);
    co_await refreshCounts();
}

QCoro::Task<void> SyncEngine::settleCommitBehind(CommitBehind behind, QSet<QString>* blockedUpdates) {
    const AcceptedCommit committed = co_await std::move(behind.commit);
    QCoro::Task<OwnRemoval> recording = recordFailedRemovals(committed, behind.operation.id);
    const OwnRemoval own = co_await std::move(recording);
    if (!own.failure) co_return;
    QCoro::Task<void> failing = recordOperationFailure(std::move(behind.operation), own.failure, blockedUpdates);
    co_await std::move(failing);
}

QCoro::Task<void> SyncEngine::recordOperationFailure(SyncQueueTableData row, std::exception_ptr error,
                                                     QSet<QString>* blockedUpdates) {
    const QString key = row.tableName_ + QLatin1Char('/') + row.recordId;
    // A refusal of a vault row may echo the row, secrets and all: never logged or kept.
    const bool vaultRow = row.tableName_.startsWith(QLatin1String("vault"));
    const QString text = vaultRow ? errorTextWithoutDetails(error) : errorText(error);
    debugLog(kTag + QStringLiteral("op failed: ") + row.operation + QLatin1Char(' ') + key + QStringLiteral(" — ") +
             text);
    SyncDao& store = database().dao<SyncDao>();
    co_await store.recordFailure(row.id, text);
    if (parksAtOnce(error)) co_await store.parkAsDeadLetter(row.id);
    co_await parkDuplicateInvoiceNumber(row, text);
    if (row.operation == QLatin1String("UPDATE")) blockedUpdates->insert(key);
    if (row.operation == QLatin1String("DELETE") && row.retryCount + 1 >= SyncDao::kDeadLetterRetries &&
        isSyncedTable(row.tableName_)) {
        if (co_await rollBackFailedDelete(row.tableName_, row.recordId))
            debugLog(kTag + QStringLiteral("failed DELETE rolled back: ") + key);
    }
}

QCoro::Task<void> SyncEngine::commitAcceptedBeforeDirectWrite() {
    if (!commitAcceptedFirst_) co_return;
    const auto start = std::exchange(commitAcceptedFirst_, nullptr);
    QCoro::Task<void> finishing = finishAcceptedCommit(start());
    co_await std::move(finishing);
}

QCoro::Task<void> SyncEngine::finishAcceptedCommit(QCoro::Task<AcceptedCommit> committing) {
    const AcceptedCommit committed = co_await std::move(committing);
    QCoro::Task<OwnRemoval> recording = recordFailedRemovals(committed, std::nullopt);
    co_await std::move(recording);
}

QCoro::Task<bool> SyncEngine::rollBackFailedDelete(QString table, QString recordId) {
    if (!isSafeIdentifier(table)) co_return false;
    try {
        const int changed = co_await sqlcall::execute(
            database(),
            QStringLiteral("UPDATE ") + table +
                QStringLiteral(" SET deleted_at = NULL, is_synced = 1 WHERE id = ? AND deleted_at IS NOT NULL"),
            recordId);
        co_return changed > 0;
    } catch (...) {}
    co_return false;
}

QCoro::Task<void> SyncEngine::parkDuplicateInvoiceNumber(SyncQueueTableData row, QString errorText) {
    if (row.tableName_ == QLatin1String("invoices") && isDuplicateInvoiceNumberError(errorText))
        co_await database().dao<SyncDao>().parkAsDeadLetter(row.id);
}

QCoro::Task<void> SyncEngine::removeOperation(qint64 id) { co_await database().dao<SyncDao>().deleteOperation(id); }

QCoro::Task<bool> SyncEngine::hasPendingInsert(QString table, QString recordId) {
    co_return co_await database().dao<SyncDao>().hasPendingInsert(table, recordId);
}

QCoro::Task<void> SyncEngine::reconcileQueue() {
    const SyncEngineTaskGuard guard(*this);
    if (!isOnline()) co_return;
    const std::optional<QString> user = currentUserId();
    if (!user) co_return;
    try {
        qint64 afterId = 0;
        for (;;) {
            // Only rows that failed at least once, of the signed-in user:
            // another account's rows cannot be judged under this session.
            const SqlResult r = co_await sqlcall::select(
                database(),
                QStringLiteral("SELECT * FROM sync_queue WHERE user_id = ? AND retry_count >= 1 AND id > ? "
                               "ORDER BY id ASC LIMIT ?"),
                *user, afterId, SyncDao::kBatchSize);
            const std::vector<SyncQueueTableData> batch = SyncQueueTable::mapAll(r);
            if (batch.empty()) break;
            for (const SyncQueueTableData& row : batch) {
                afterId = row.id;
                if (row.operation == QLatin1String("NOTIF_PREF_UPSERT")) continue;
                const QString key = row.tableName_ + QLatin1Char('/') + row.recordId;
                if (!isSyncedTable(row.tableName_)) {
                    co_await database().dao<SyncDao>().deleteOperation(row.id);
                    debugLog(kTag + QStringLiteral("reconciled unknown table op: ") + key);
                    continue;
                }
                try {
                    if (row.operation == QLatin1String("DELETE")) {
                        const Json found = co_await supabaseCall<Json>(backendcall::selectWhere(
                            &backend(), row.tableName_, QStringLiteral("id"), QStringLiteral("id"), row.recordId, 1));
                        if (found.is_array() && !found.empty()) continue;
                        co_await database().dao<SyncDao>().deleteOperation(row.id);
                        debugLog(kTag + QStringLiteral("reconciled stale DELETE: ") + key);
                    } else {
                        const SqlResult local =
                            co_await sqlcall::select(database(),
                                                     QStringLiteral("SELECT id, is_synced FROM ") + row.tableName_ +
                                                         QStringLiteral(" WHERE id = ?"),
                                                     row.recordId);
                        if (!local.isEmpty()) continue;
                        co_await database().dao<SyncDao>().deleteOperation(row.id);
                        debugLog(kTag + QStringLiteral("reconciled orphan ") + row.operation + QStringLiteral(": ") +
                                 key);
                    }
                } catch (...) {
                    // Skip this row; the next cleanup looks again.
                }
            }
        }
    } catch (...) {
        debugLog(kTag + QStringLiteral("reconcile error: ") + errorText(std::current_exception()));
    }
}

}  // namespace qw
