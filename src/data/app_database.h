#pragma once
#include "data/database_worker.h"
#include "data/local_store.h"
#include "data/schema.h"
#include "data/sql_executor.h"
#include "data/table_registry.h"
#include "data/table_watch.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <chrono>
#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace qw {

class AppDatabase;
class DatabaseAccessor;

// The executor inside AppDatabase::transaction. Work sent through it runs in
// the transaction; work sent to the database meanwhile waits until it ends.
class Transaction : public SqlExecutor {
public:
    Transaction(AppDatabase& db, quint64 lane) : db_(db), lane_(lane) {}
    AppDatabase& database() override { return db_; }
    quint64 lane() const { return lane_; }
    // Runs `then` once the transaction has committed (never after a rollback); a second one
    // under the same `key` is dropped, so a thousand queued changes wake one push.
    void afterCommit(const QString& key, std::function<void()> then);

protected:
    void post(DatabaseWorker::Job job) override;

private:
    friend class AppDatabase;
    AppDatabase& db_;
    quint64 lane_;
    std::vector<std::pair<QString, std::function<void()>>> afterCommit_;
};

struct AppDatabaseOptions {
    // Folder of the database file; empty: the data folder (core/app_paths.h).
    QString folder;
};

// The one local database of the process: its file, its worker, its table
// objects in registry order, its access objects and its change notifications.
class AppDatabase : public QObject, public SqlExecutor {
    Q_OBJECT
public:
    static constexpr int schemaVersion = 39;
    static QString fileName() { return QStringLiteral("quillworth_v2.sqlite"); }
    // <application-support dir>/Quillworth, created with its parents when missing.
    // Throws std::runtime_error when the platform reports no such directory or it
    // cannot be created.
    static QString databaseFolder();
    static QString databaseFile();

    // Returns at once; the file is opened by the worker before the first statement runs.
    explicit AppDatabase(AppDatabaseOptions options = {});
    ~AppDatabase() override;

    // The process-wide database, created on first use.
    static AppDatabase& instance();
    // Whether a transaction holds the worker now.
    bool transactionOpen() { return worker_ && worker_->laneOpen(); }
    // Tests: replace the process-wide database (nullptr drops it; the next
    // instance() call creates a fresh default one).
    static void setInstance(std::unique_ptr<AppDatabase> db);
    // Drops the process-wide database (after its file was set aside, the next
    // instance() opens a fresh one).
    static void resetInstance();

    // Opens the file now; none when it can be used, else what is wrong with
    // it (damaged, read-only, folder missing, made by a newer version).
    QCoro::Task<std::optional<LocalStoreProblem>> checkOpen();
    // The file this object opens.
    QString databasePath() const;

    AppDatabase& database() override { return *this; }
    // The folder and file this object uses.
    QString folder() const { return options_.folder; }

    // The table objects in registry order; the same objects on every call.
    std::vector<TableBase*> allTables();
    // The one unaliased table object of a table class.
    template <class T> T& table() {
        static const int index = tableRegistryIndex(std::type_index(typeid(T)));
        return static_cast<T&>(*tableAt(index));
    }
    TableBase* tableBySqlName(QStringView sqlName);

    // The access object of a class, created on first use and kept.
    template <class D> D& dao() {
        auto& slot = daos_[std::type_index(typeid(D))];
        if (!slot) slot = std::make_unique<D>(*this);
        return static_cast<D&>(*slot);
    }

    // Runs body inside one transaction: committed when body completes,
    // rolled back (and the error rethrown) when it throws. Inside the body send
    // statements through `tx` (or access objects bound to it), never through the
    // database itself: those wait until the transaction has ended.
    QCoro::Task<void> transaction(std::function<QCoro::Task<void>(Transaction& tx)> body);

    // Deletes the user's rows from every table that holds some (the records, their history,
    // caches, the sync bookkeeping, payments) in one transaction, for an account that is
    // deleted: all or nothing, a failure is passed on. Other users' rows stay.
    QCoro::Task<void> clearUserData(QString userId);

    // One stream of empty events per call, fired once a burst of writes to any
    // of `tables` has been quiet for `debounce`. Throws std::invalid_argument
    // "Bilinmeyen tablo: {...}" for names that are no local table.
    std::unique_ptr<TableWatch> watchTables(const QStringList& tables,
                                            std::chrono::milliseconds debounce = std::chrono::milliseconds(400));
    // Tests drive the debounce timers of new watches (and other timers made from timerSource()) through this.
    void setTimerSource(TimerSource* timers) { timers_ = timers ? timers : &TimerSource::real(); }
    TimerSource& timerSource() const { return *timers_; }

    // Reports writes that SQLite's update hook does not see (e.g. a table
    // rebuilt by a raw statement). Delivered like any other change.
    void notifyTablesUpdated(const QSet<QString>& tables);

    // The three parts of the migration, run on the worker while the connection opens.
    struct MigrationRules {
        void (*onCreate)(SqlConnection& connection, const std::vector<TableBase*>& tables);
        void (*onUpgrade)(SqlConnection& connection, int from, int to);
        void (*beforeOpen)(SqlConnection& connection);
    };
    static const MigrationRules& migration();
    // On create: the given tables (allTables(): every registered table, in registry order).
    static void createAllTables(SqlConnection& connection, const std::vector<TableBase*>& tables);
    // On upgrade from `from` to `to`. Defined in data/tables/schema_upgrade.cpp.
    static void onUpgrade(SqlConnection& connection, int from, int to);
    // Before open: foreign keys on for this connection.
    static void beforeOpen(SqlConnection& connection);

signals:
    // Tables written by one committed write (delivered on this object's thread).
    void tablesUpdated(const QSet<QString>& tables);

protected:
    void post(DatabaseWorker::Job job) override;

private:
    friend class Transaction;
    friend class SqlExecutor;
    TableBase* tableAt(int index);
    std::unique_ptr<SqlConnection> openConnection();
    void postToWorker(DatabaseWorker::Job job);
    // Answered calls wait here, in answer order, until this thread resumes them.
    void queueAnswered(std::coroutine_handle<> waiting);
    bool resumeNextAnswered();

    AppDatabaseOptions options_;
    std::unique_ptr<DatabaseWorker> worker_;
    std::vector<std::unique_ptr<TableBase>> tables_;
    std::unordered_map<std::type_index, std::unique_ptr<DatabaseAccessor>> daos_;
    TimerSource* timers_ = &TimerSource::real();
    quint64 nextLane_ = 1;
    std::mutex answeredMutex_;
    std::deque<std::coroutine_handle<>> answered_;
};

// The shared database for callers that are handed a context they do not use.
template <class Context> AppDatabase& appDatabaseProvider(const Context&) { return AppDatabase::instance(); }

// Registers SQL functions on a freshly opened connection (search helpers).
void installConnectionFunctions(SqlConnection& connection);

}  // namespace qw
