/*
 * Turns local changes into rows of the change queue and wakes the push that sends them. enqueue
 * and enqueueAll write through the queue's own database and start the push once that write has
 * finished; enqueueIn and enqueueAllIn write through the caller's transaction and leave the wake
 * to run after its commit. The rows of a call are built in full before its insert starts, so a
 * payload that is refused throws with nothing of that call stored. Both batch calls share
 * queueEntries, which writes repeated payloads to text once and hands back the operation ids for
 * the log lines.
 */
#include "sync/offline_queue.h"

#include "core/json.h"

#include "core/log.h"
#include "core/timestamps.h"
#include "data/app_database.h"
#include "data/sync_dao.h"
#include "sync/encrypt_service.h"
#include "sync/sync_engine.h"

#include <QRandomGenerator>
#include <QUuid>
#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace qw {

OfflineQueue& OfflineQueue::instance() {
    static OfflineQueue queue;
    return queue;
}

namespace {

// Callers start this without awaiting it, so the push runs on by itself while they return. Nobody
// holds the task to receive an exception, which is why everything is caught here.
QCoro::Task<void> wakePush() {
    try {
        co_await SyncEngine::instance().pushPending();
    } catch (...) {
        // Failures of single operations are recorded by the drain itself.
    }
}

// The row of a change whose payload is already written as text.
SyncQueueTableCompanion queueEntryOfText(const QString& operation, const QString& payload, const QString& recordId,
                                         const QString& tableName, const QString& userId, const QString& opId) {
    // The time is read for each row, so rows of one batch can carry slightly different createdAt
    // values although they are stored together.
    return SyncQueueTableCompanion{
        .userId = userId,
        .tableName_ = tableName,
        .recordId = recordId,
        .operation = operation,
        .payload = payload,
        .operationCustomType = std::nullopt,
        .opId = opId,
        .priority = qint64(OfflineQueue::kPriority),
        .createdAt = nowUtcIso(),
    };
}

SyncQueueTableCompanion queueEntry(const QString& operation, const Json& payload, const QString& recordId,
                                   const QString& tableName, const QString& userId, const QString& opId) {
    // Checked before sealing and before any database work, so the caller gets the exception while
    // the queue is still unchanged.
    if (!payload.is_object()) throw std::invalid_argument("queued payload must be a JSON object");
    // Vault secrets are never at rest in plain text, the queue included; the push opens them.
    const Json stored = tableName == QLatin1String("vault") ? sealQueuedVaultSecrets(payload) : payload;
    return queueEntryOfText(operation, QString::fromStdString(stored.dump()), recordId, tableName, userId, opId);
}

// `n` random (version 4) ids as createUuid makes them, from one read of the system's random
// source instead of one per id.
std::vector<QString> newOperationIds(size_t n) {
    // Four 32-bit words make the 16 bytes of one id: id i starts at word 4 * i, so id 2 is built
    // from words 8 to 11.
    std::vector<quint32> words(n * 4);
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    std::vector<QString> ids;
    ids.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        std::array<char, 16> bytes;
        std::memcpy(bytes.data(), &words[i * 4], bytes.size());
        // The upper half of byte 6 holds the UUID version and the lower half stays random: 0xAB
        // becomes 0x4B.
        bytes[6] = char((uchar(bytes[6]) & 0x0F) | 0x40);
        // The two top bits of byte 8 hold the UUID variant and the other six stay random: 0xFF
        // becomes 0xBF, 0x12 becomes 0x92.
        bytes[8] = char((uchar(bytes[8]) & 0x3F) | 0x80);
        ids.push_back(
            QUuid::fromRfc4122(QByteArrayView(bytes.data(), qsizetype(bytes.size()))).toString(QUuid::WithoutBraces));
    }
    return ids;
}

// Whether both are written as the same text: of the same types throughout (1 and 1.0 are equal
// JSON but not the same text), keys in the same order, numbers bit for bit.
bool sameText(const Json& a, const Json& b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case Json::value_t::object: {
        // Equal sizes come first because the loop tests only the end of a; with a shorter b the
        // second iterator would run past its end.
        if (a.size() != b.size()) return false;
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
            if (i.key() != j.key() || !sameText(i.value(), j.value())) return false;
        return true;
    }
    case Json::value_t::array: {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!sameText(a[i], b[i])) return false;
        return true;
    }
    case Json::value_t::number_float: {
        // Comparing with == would call 0.0 and -0.0 equal although they are written differently,
        // so the bytes are compared.
        const double x = a.get<double>(), y = b.get<double>();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    default: return a == b;
    }
}

// The rows of many changes, each with a new operation id (into `ids`, in the same order).
std::vector<SyncQueueTableCompanion> queueEntries(const std::vector<QueuedChange>& changes, const QString& userId,
                                                  std::vector<QString>& ids) {
    std::vector<SyncQueueTableCompanion> entries;
    entries.reserve(changes.size());
    // ids[i] belongs to changes[i]; the callers rely on that order when they log after the insert.
    ids = newOperationIds(changes.size());
    // A cascade gives many records one of a few changes: each text is written once.
    std::vector<std::pair<const Json*, QString>> written;
    // Keeping at most eight texts bounds the search for each change. With 200 changes sharing one
    // payload, dump() runs once; a ninth distinct payload pushes out the text stored first. The
    // kept pointers lead into `changes`, which outlives this list and is not modified.
    constexpr size_t kKept = 8;
    for (size_t i = 0; i < changes.size(); ++i) {
        const QueuedChange& c = changes[i];
        // Vault payloads must pass through queueEntry to be sealed one by one, so their plain text
        // never enters the list of kept texts. A payload that is not an object goes the same way
        // to be refused there.
        if (c.tableName == QLatin1String("vault") || !c.payload.is_object()) {
            entries.push_back(queueEntry(c.operation, c.payload, c.recordId, c.tableName, userId, ids[i]));
            continue;
        }
        auto known =
            std::find_if(written.begin(), written.end(), [&c](const auto& w) { return sameText(*w.first, c.payload); });
        if (known == written.end()) {
            if (written.size() == kKept) written.erase(written.begin());
            written.emplace_back(&c.payload, QString::fromStdString(c.payload.dump()));
            // emplace_back can move the vector's storage, so the iterator is taken anew instead of
            // reusing the one from the search.
            known = written.end() - 1;
        }
        entries.push_back(queueEntryOfText(c.operation, known->second, c.recordId, c.tableName, userId, ids[i]));
    }
    return entries;
}

void logEnqueued(const QString& operation, const QString& tableName, const QString& recordId, const QString& opId) {
    debugLog(QStringLiteral("[OfflineQueue] enqueued ") + operation + QStringLiteral(" on ") + tableName +
             QLatin1Char('/') + recordId + QStringLiteral(" (op_id=") + opId + QStringLiteral(")"));
}

}  // namespace

Json withDroppedFiles(Json payload, const QStringList& urls) {
    Json list = Json::array();
    for (const QString& url : urls)
        if (!url.isEmpty()) list.push_back(url.toStdString());
    // A list already present under this key is replaced, not extended.
    if (!list.empty()) payload[kDroppedFilesKey] = std::move(list);
    return payload;
}

// The parameters are taken by value because the coroutine can be suspended during the insert, when
// references to the caller's variables might no longer hold.
QCoro::Task<void> OfflineQueue::enqueue(QString operation, Json payload, QString recordId, QString tableName,
                                        QString userId, bool pushNow, std::optional<QString> opId) {
    // Reusing the id of an earlier direct attempt keeps both attempts under one operation id;
    // without one, a new random id is made.
    const QString id = opId ? *opId : QUuid::createUuid().toString(QUuid::WithoutBraces);
    SyncQueueTableCompanion entry = queueEntry(operation, payload, recordId, tableName, userId, id);
    AppDatabase& db = db_ ? *db_ : SyncEngine::instance().database();
    co_await db.dao<SyncDao>().insertCoalesced(std::move(entry));
    logEnqueued(operation, tableName, recordId, id);
    // Started only after the insert has been awaited, so the push finds the change in the queue.
    // If the insert throws, neither the log line nor the push is reached.
    if (pushNow) wakePush();
}

QCoro::Task<void> OfflineQueue::enqueueAll(std::vector<QueuedChange> changes, QString userId, bool pushNow) {
    if (changes.empty()) co_return;
    std::vector<QString> ids;
    // One bad payload throws here, before the insert, so none of the batch is stored.
    std::vector<SyncQueueTableCompanion> entries = queueEntries(changes, userId, ids);
    AppDatabase& db = db_ ? *db_ : SyncEngine::instance().database();
    QCoro::Task<void> stored = db.dao<SyncDao>().insertCoalescedAll(std::move(entries));
    co_await std::move(stored);
    for (size_t i = 0; i < changes.size(); ++i)
        logEnqueued(changes[i].operation, changes[i].tableName, changes[i].recordId, ids[i]);
    if (pushNow) wakePush();
}

QCoro::Task<void> OfflineQueue::enqueueIn(Transaction& tx, QString operation, Json payload, QString recordId,
                                          QString tableName, QString userId, std::optional<QString> opId) {
    const QString id = opId ? *opId : QUuid::createUuid().toString(QUuid::WithoutBraces);
    SyncQueueTableCompanion entry = entryFor(operation, payload, recordId, tableName, userId, id);
    // The access object is bound to the caller's transaction and lives in this coroutine's frame,
    // so it stays valid until the awaited insert has ended.
    SyncDao dao(tx.database(), tx);
    QCoro::Task<qint64> insert = dao.insertCoalesced(std::move(entry));
    co_await std::move(insert);
    // Registers the push with the transaction, so callers of enqueueIn need not start it
    // themselves.
    enqueuedIn(tx, operation, tableName, recordId, id);
}

QCoro::Task<void> OfflineQueue::enqueueAllIn(Transaction& tx, std::vector<QueuedChange> changes, QString userId) {
    if (changes.empty()) co_return;
    std::vector<QString> ids;
    std::vector<SyncQueueTableCompanion> entries = queueEntries(changes, userId, ids);
    SyncDao dao(tx.database(), tx);
    QCoro::Task<void> stored = dao.insertCoalescedAll(std::move(entries));
    co_await std::move(stored);
    for (size_t i = 0; i < changes.size(); ++i)
        enqueuedIn(tx, changes[i].operation, changes[i].tableName, changes[i].recordId, ids[i]);
}

// Builds the row without touching the database. It throws as queueEntry does, so a caller should
// call it before its own writes or be ready to roll them back.
SyncQueueTableCompanion OfflineQueue::entryFor(const QString& operation, const Json& payload, const QString& recordId,
                                               const QString& tableName, const QString& userId, const QString& opId) {
    return queueEntry(operation, payload, recordId, tableName, userId, opId);
}

// Call this once the row is stored in `tx`. The log line is written at once, even if the
// transaction is undone later; the push waits for the commit, because before it the change is not
// yet visible outside the transaction.
void OfflineQueue::enqueuedIn(Transaction& tx, const QString& operation, const QString& tableName,
                              const QString& recordId, const QString& opId) {
    logEnqueued(operation, tableName, recordId, opId);
    // The change can go out once it is committed; a caller cannot forget the push.
    tx.afterCommit(QStringLiteral("push"), [] { wakePush(); });
}

QCoro::Task<int> OfflineQueue::pendingSyncCount() {
    // Without a database set, counting asks the process-wide one directly and does not go through
    // SyncEngine, as the enqueue calls do.
    AppDatabase& db = db_ ? *db_ : AppDatabase::instance();
    QCoro::Task<int> counting = db.dao<SyncDao>().countPendingSyncOps();
    co_return co_await std::move(counting);
}

}  // namespace qw
