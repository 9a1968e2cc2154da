#pragma once
// A short summary of one record a todo can point at, looked up by table name and id through
// the reader its module puts in (cached for 45 seconds), and the state of a chip that keeps
// such a summary fresh while the record's table changes.
#include "core/enums.h"
#include "core/timestamps.h"
#include "features/records/feature_repo.h"
#include "features/records/record_kinds.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

class TableWatch;

struct LinkedRecordSummary {
    TodoLinkType kind = TodoLinkType::client;
    QString id;
    QString title;
    QString subtitle;
    bool operator==(const LinkedRecordSummary&) const = default;
};

// Reads one record of a kind for the signed-in user; none when it is not there.
using LinkedRecordReader =
    std::function<QCoro::Task<std::optional<LinkedRecordSummary>>(FeatureRepo::Deps repos, QString id)>;
// Puts a kind's reader in place (a later call replaces it; an empty one removes it). The
// modules that own the records are above this one, so their readers come in at start.
void registerLinkedRecordReader(TodoLinkType kind, LinkedRecordReader lookup);

// Looks linked records up through the repositories, for the signed-in user only, and keeps
// what it found (or that nothing was found) for 45 seconds. The cache is keyed by table and
// id, so it is emptied whenever the signed-in user is not the one it was filled for.
class LinkedRecordResolver {
public:
    static constexpr qint64 kCacheMicros = 45'000'000;

    struct Deps {
        FeatureRepo::Deps repos;
        std::function<Instant()> now;  // the clock when unset
    };

    LinkedRecordResolver() = default;
    explicit LinkedRecordResolver(Deps deps) : deps_(std::move(deps)) {}
    ~LinkedRecordResolver() { *alive_ = false; }
    LinkedRecordResolver(const LinkedRecordResolver&) = delete;
    LinkedRecordResolver& operator=(const LinkedRecordResolver&) = delete;

    static LinkedRecordResolver& instance();
    // Tests put their own in place; none restores the process-wide one.
    static void setInstance(LinkedRecordResolver* resolver);

    // None when table or id is empty, the table is not one of the nine, its kind has no
    // reader, or the record is not the signed-in user's or not there.
    QCoro::Task<std::optional<LinkedRecordSummary>> resolve(QString table, QString id) const;
    // The same through the cache: an entry younger than 45 seconds answers, else the
    // record is read and stored. Empty arguments give none without an entry.
    QCoro::Task<std::optional<LinkedRecordSummary>> resolveCached(QString table, QString id);
    // The cached answer younger than 45 seconds; never reads anything.
    std::optional<LinkedRecordSummary> peek(const QString& table, const QString& id);
    // Drops every entry of the table ("table:" prefix).
    void invalidate(const QString& table);
    void clear();
    int cacheSize() const { return int(cache_.size()); }

    // The database whose table changes the chips follow.
    AppDatabase& database() const { return FeatureRepo(deps_.repos).database(); }

private:
    struct Entry {
        Instant storedAt;
        std::optional<LinkedRecordSummary> summary;
    };
    Instant now() const;
    // Empties the cache when it was filled for another user than the signed-in one.
    void checkUser();

    Deps deps_;
    QHash<QString, Entry> cache_;
    std::optional<QString> cacheUser_;
    // A look-up still reading when the resolver goes stores nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The process-wide look-ups.
QCoro::Task<std::optional<LinkedRecordSummary>> resolveLinkedRecord(QString table, QString id);
QCoro::Task<std::optional<LinkedRecordSummary>> resolveLinkedRecordCached(QString table, QString id);
std::optional<LinkedRecordSummary> peekLinkedRecordCache(const QString& table, const QString& id);
void invalidateLinkedRecordCache(const QString& table);

// What a chip showing one linked record shows: the cached summary at once, then a fresh
// one, and again after every settled change of the record's table. Of overlapping look-ups
// only the newest is applied.
class LinkedRecordChipState : public QObject {
    Q_OBJECT
public:
    explicit LinkedRecordChipState(LinkedRecordResolver* resolver = nullptr, QObject* parent = nullptr);
    ~LinkedRecordChipState() override;

    // A new table or id starts again; the same ones change nothing.
    void setRecord(QString table, QString id);
    const std::optional<LinkedRecordSummary>& summary() const { return summary_; }
    int requestCount() const { return requests_; }

signals:
    void summaryChanged();

private:
    LinkedRecordResolver& resolver() const;
    void start();
    void refresh();
    QCoro::Task<void> load(int request);

    LinkedRecordResolver* resolver_;
    QString table_;
    QString id_;
    bool hasRecord_ = false;
    std::optional<LinkedRecordSummary> summary_;
    std::unique_ptr<TableWatch> watch_;
    int requests_ = 0;
};

}  // namespace qw
