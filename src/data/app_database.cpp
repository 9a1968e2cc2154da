#include "data/app_database.h"
#include "data/table_notification_hold.h"
#include "data/tables/schema_upgrade.h"

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/log.h"
#include "data/database_accessor.h"
#include "data/local_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <cstdlib>
#include <mutex>
#include <sqlite3.h>
#include <stdexcept>

namespace qw {

namespace {

bool g_closedWithTheApplication = false;

std::unique_ptr<AppDatabase>& instanceSlot() {
    static std::unique_ptr<AppDatabase> slot;
    // The process-wide database closes with the application object: at static destruction its
    // worker could still be opening the file with statics (the search index's) already gone.
    static const bool closesWithTheApplication = [] {
        if (!QCoreApplication::instance()) return false;
        qAddPostRoutine([] {
            instanceSlot().reset();
            g_closedWithTheApplication = true;
        });
        return true;
    }();
    Q_UNUSED(closesWithTheApplication);
    return slot;
}

// What a bulk writer's hold keeps back goes out later, together (TableNotificationHold).
void emitTablesUpdated(AppDatabase* db, const QSet<QString>& tables) {
    const QSet<QString> now = TableNotificationHold::passOn(db, tables);
    if (!now.isEmpty()) emit db->tablesUpdated(now);
}

// A database opened again after that (a last write from an object the application object
// deletes after its closing routines) closes first thing at exit, for the same reason.
void closeAtExitOnce() {
    static const bool registered = [] { return std::atexit([] { instanceSlot().reset(); }) == 0; }();
    Q_UNUSED(registered);
}

// SQLite's temporary files go to the platform's temporary directory; set once
// per process, before the first connection.
void setSqliteTempDirectoryOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        QByteArray dir = qgetenv("TMPDIR");
        if (dir.isEmpty()) dir = "/tmp";
        sqlite3_temp_directory = sqlite3_mprintf("%s", dir.constData());
    });
}

QString ensureFolder(const QString& path) {
    if (!QDir().mkpath(path)) throw std::runtime_error(("cannot create the database folder " + path).toStdString());
    return QDir(path).absolutePath();
}

// The data folder's path, also when it cannot be created (to name it).
QString defaultFolderPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Quillworth"));
}

// Write-ahead log with normal syncing: a commit appends to the log and waits
// for no disk flush (the log is flushed at checkpoints), so a burst of small
// commits such as the sync drain's is not held up by the disk. A power cut can
// lose the last commits but never corrupts the file. Only this process opens
// the file, on a local disk, and the -wal/-shm files move with it (app_paths,
// setStoreAside). A file system without shared memory keeps the old journal.
void useWriteAheadLog(SqlConnection& connection) {
    const SqlResult mode = connection.select(QStringLiteral("PRAGMA journal_mode = WAL"));
    const QString now = mode.isEmpty() ? QString() : mode.at(0, 0).toText();
    if (now.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
        debugLog(QStringLiteral("[AppDatabase] write-ahead log not available, journal mode ") + now);
        return;
    }
    connection.executeScript(QStringLiteral("PRAGMA synchronous = NORMAL"));
}

}  // namespace

void Transaction::post(DatabaseWorker::Job job) {
    job.lane = lane_;
    db_.postToWorker(std::move(job));
}

void SqlExecutor::resumeOnDatabaseThread(AppDatabase& db, std::coroutine_handle<> waiting) {
    db.queueAnswered(waiting);
}

QString AppDatabase::databaseFolder() { return ensureFolder(appDataDir()); }

QString AppDatabase::databaseFile() { return QDir(databaseFolder()).filePath(fileName()); }

AppDatabase::AppDatabase(AppDatabaseOptions options) : options_(std::move(options)) {
    // The worker creates a new file's tables from these objects: made here, with
    // their columns, before it starts, so both threads only read them from now on.
    tables_.reserve(tableRegistry().size());
    for (const TableRegistration& reg : tableRegistry()) {
        tables_.push_back(reg.create(this));
        tables_.back()->columns();
    }
    worker_ = std::make_unique<DatabaseWorker>([this] { return openConnection(); },
                                               [this](QSet<QString> tables) {
                                                   QMetaObject::invokeMethod(
                                                       this, [this, tables] { emitTablesUpdated(this, tables); },
                                                       Qt::QueuedConnection);
                                               });
}

AppDatabase::~AppDatabase() {
    // Finish queued work while the table objects still exist.
    worker_.reset();
    // Their answers were posted to this object and would die with it, leaving the
    // waiting coroutines suspended for ever: resume them now. Calls they make from
    // here on fail at once (postToWorker), so this ends.
    while (resumeNextAnswered()) {}
    daos_.clear();
}

AppDatabase& AppDatabase::instance() {
    auto& slot = instanceSlot();
    if (!slot) {
        slot = std::make_unique<AppDatabase>();
        if (g_closedWithTheApplication || !QCoreApplication::instance()) closeAtExitOnce();
    }
    return *slot;
}

void AppDatabase::setInstance(std::unique_ptr<AppDatabase> db) { instanceSlot() = std::move(db); }

void AppDatabase::resetInstance() { instanceSlot().reset(); }

QCoro::Task<std::optional<LocalStoreProblem>> AppDatabase::checkOpen() {
    std::optional<LocalStoreProblem> problem;
    try {
        // The first statement opens the file; its failure is the open's.
        const QString probe = QStringLiteral("SELECT 1");
        auto opening = select(probe);
        co_await std::move(opening);
    } catch (const LocalStoreError& e) {
        problem = e.problem();
    } catch (const SqliteException& e) {
        // Opened, but the upgrade or index steps failed on its contents.
        problem = classifyStoreFailure(databasePath(), e);
    } catch (const std::exception& e) {
        problem = LocalStoreProblem{LocalStoreProblemKind::other, databasePath(), QString::fromUtf8(e.what())};
    }
    if (problem)
        debugLog(QStringLiteral("[AppDatabase] local database unusable: ") + localStoreProblemName(problem->kind) +
                 QStringLiteral(" — ") + problem->path + QStringLiteral(" (") + problem->cause + QLatin1Char(')'));
    co_return problem;
}

QString AppDatabase::databasePath() const {
    const QString folder = options_.folder.isEmpty() ? defaultFolderPath() : options_.folder;
    return QDir(folder).filePath(fileName());
}

std::unique_ptr<SqlConnection> AppDatabase::openConnection() {
    setSqliteTempDirectoryOnce();
    QString path;
    try {
        path = options_.folder.isEmpty() ? databaseFile() : QDir(ensureFolder(options_.folder)).filePath(fileName());
    } catch (const std::exception& e) {
        const QString wanted = options_.folder.isEmpty() ? defaultFolderPath() : options_.folder;
        throw LocalStoreError({LocalStoreProblemKind::folderUnavailable, wanted, QString::fromUtf8(e.what())});
    }
    std::unique_ptr<SqlConnection> connection = openStoreFile(path);
    try {
        useWriteAheadLog(*connection);
    } catch (const SqliteException& e) {
        throw LocalStoreError(classifyStoreFailure(path, e));
    }
    installConnectionFunctions(*connection);
    const int stored = connection->userVersion();
    if (stored > schemaVersion) {
        // A newer program's file: its version is never lowered (that program
        // would repeat its upgrade steps), and it is used as it is only when
        // it still holds everything this program reads and writes.
        if (!storeHoldsOurSchema(*connection))
            throw LocalStoreError({LocalStoreProblemKind::newerVersion, path,
                                   QStringLiteral("schema %1, this program knows %2").arg(stored).arg(schemaVersion)});
        debugLog(QStringLiteral("[AppDatabase] file of schema %1 (newer than %2) opened as it is")
                     .arg(stored)
                     .arg(schemaVersion));
    } else if (stored == 0) {
        migration().onCreate(*connection, allTables());
    } else if (stored != schemaVersion) {
        migration().onUpgrade(*connection, stored, schemaVersion);
    }
    // One transaction: a new file writes them with one commit.
    connection->inSavepoint([&] {
        createLookupIndexes(*connection);
        createSearchIndexes(*connection);
    });
    migration().beforeOpen(*connection);
    if (stored < schemaVersion) connection->setUserVersion(schemaVersion);
    // Opening is no change anybody watches.
    connection->clearChangedTables();
    return connection;
}

const AppDatabase::MigrationRules& AppDatabase::migration() {
    static const MigrationRules rules{&AppDatabase::createAllTables, &AppDatabase::onUpgrade, &AppDatabase::beforeOpen};
    return rules;
}

void AppDatabase::createAllTables(SqlConnection& connection, const std::vector<TableBase*>& tables) {
    // One transaction: a new file gets all of its tables or none.
    connection.inSavepoint([&] {
        for (const TableBase* table : tables) connection.executeScript(table->createStatement());
        // The same unique indexes as an upgraded file.
        for (const QString& index : uniqueIndexStatements()) connection.executeScript(index);
    });
}

void AppDatabase::beforeOpen(SqlConnection& connection) {
    connection.executeScript(QStringLiteral("PRAGMA foreign_keys = ON"));
}

void AppDatabase::post(DatabaseWorker::Job job) {
    job.lane = 0;
    postToWorker(std::move(job));
}

void AppDatabase::postToWorker(DatabaseWorker::Job job) {
    if (!worker_) {
        if (job.done) job.done(std::make_exception_ptr(std::runtime_error("the local database is closed")));
        return;
    }
    worker_->post(std::move(job));
}

void AppDatabase::queueAnswered(std::coroutine_handle<> waiting) {
    {
        std::lock_guard lock(answeredMutex_);
        answered_.push_back(waiting);
    }
    // One event per answer keeps answers and change notifications in the order the worker sent them.
    QMetaObject::invokeMethod(
        this, [this] { resumeNextAnswered(); }, Qt::QueuedConnection);
}

bool AppDatabase::resumeNextAnswered() {
    std::coroutine_handle<> next;
    {
        std::lock_guard lock(answeredMutex_);
        if (answered_.empty()) return false;
        next = answered_.front();
        answered_.pop_front();
    }
    next.resume();
    return true;
}

TableBase* AppDatabase::tableAt(int index) {
    if (index < 0 || size_t(index) >= tables_.size())
        throw std::logic_error("table class is not in the table registry");
    return tables_[size_t(index)].get();
}

std::vector<TableBase*> AppDatabase::allTables() {
    std::vector<TableBase*> out;
    out.reserve(tables_.size());
    for (const auto& table : tables_) out.push_back(table.get());
    return out;
}

TableBase* AppDatabase::tableBySqlName(QStringView sqlName) {
    const int i = tableRegistryIndex(sqlName);
    return i < 0 ? nullptr : tableAt(i);
}

QCoro::Task<void> AppDatabase::transaction(std::function<QCoro::Task<void>(Transaction& tx)> body) {
    using Step = std::function<void(SqlConnection&)>;
    const quint64 lane = nextLane_++;
    Transaction tx(*this, lane);

    DatabaseWorker::Job begin;
    begin.opensLane = lane;
    {
        Awaiter<void, Step> opening(
            this, [](SqlConnection& c) { c.executeScript(QString::fromLatin1("BEGIN")); }, std::move(begin));
        co_await opening;
    }

    std::exception_ptr failure;
    try {
        QCoro::Task<void> running = body(tx);
        co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }

    DatabaseWorker::Job end;
    end.closesLane = true;
    if (failure) {
        try {
            Awaiter<void, Step> rollingBack(
                &tx,
                [](SqlConnection& c) {
                    if (c.inTransaction()) c.executeScript(QString::fromLatin1("ROLLBACK"));
                },
                std::move(end));
            co_await rollingBack;
        } catch (...) {}
        std::rethrow_exception(failure);
    }
    Awaiter<void, Step> committing(
        &tx,
        [](SqlConnection& c) {
            try {
                c.executeScript(QString::fromLatin1("COMMIT"));
            } catch (...) {
                if (c.inTransaction()) c.executeScript(QString::fromLatin1("ROLLBACK"));
                throw;
            }
        },
        std::move(end));
    co_await committing;
    for (auto& [key, then] : tx.afterCommit_) {
        try {
            then();
        } catch (...) {
            debugLog(QStringLiteral("[AppDatabase] after-commit step ") + key + QStringLiteral(" failed: ") +
                     errorText(std::current_exception()));
        }
    }
}

void Transaction::afterCommit(const QString& key, std::function<void()> then) {
    for (const auto& [known, step] : afterCommit_)
        if (known == key) return;
    afterCommit_.emplace_back(key, std::move(then));
}

std::unique_ptr<TableWatch> AppDatabase::watchTables(const QStringList& tables, std::chrono::milliseconds debounce) {
    QStringList unknown;
    QSet<QString> kept;
    for (const QString& name : tables) {
        if (tableRegistryIndex(name) >= 0)
            kept.insert(name);
        else if (!unknown.contains(name))
            unknown << name;
    }
    if (!unknown.isEmpty())
        throw std::invalid_argument(
            (QStringLiteral("Bilinmeyen tablo: {") + unknown.join(QStringLiteral(", ")) + QLatin1Char('}'))
                .toStdString());
    return std::make_unique<TableWatch>(this, std::move(kept), debounce, *timers_);
}

void AppDatabase::notifyTablesUpdated(const QSet<QString>& tables) {
    if (tables.isEmpty()) return;
    QMetaObject::invokeMethod(
        this, [this, tables] { emitTablesUpdated(this, tables); }, Qt::QueuedConnection);
}

int tableRegistryIndex(const std::type_index& type) {
    const auto& reg = tableRegistry();
    for (size_t i = 0; i < reg.size(); ++i)
        if (reg[i].type == type) return int(i);
    return -1;
}

int tableRegistryIndex(QStringView sqlName) {
    const auto& reg = tableRegistry();
    for (size_t i = 0; i < reg.size(); ++i)
        if (reg[i].spec().sqlName == sqlName) return int(i);
    return -1;
}

}  // namespace qw
