// Opening the file, the worker's ordering, transactions, errors and the
// process-wide instance.
#include "engine_support.h"
#include "support/wait_until.h"

#include "data/database_accessor.h"
#include "data/queries/clients_dao.h"
#include "data/queries/expenses_dao.h"
#include "data/queries/inbound_orders_dao.h"
#include "data/queries/inventory_dao.h"
#include "data/queries/invoices_dao.h"
#include "data/queries/jobs_dao.h"
#include "data/queries/properties_dao.h"
#include "data/queries/todos_dao.h"
#include "data/queries/vault_dao.h"
#include "data/queries/vehicles_dao.h"
#include "data/sync_dao.h"
#include "data/sync_tables.h"
#include "data/tables/schema_upgrade.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>

namespace qw::test {
namespace {

// The two placeholders take the table name and the record id, in that order. Everything else gets
// a literal or the column's default, and the id is handed out by the table itself.
QString insertQueueRowSql() {
    return QStringLiteral(
        "INSERT INTO sync_queue (table_name, record_id, operation, created_at) VALUES (?, ?, 'INSERT', 't')");
}

class EngineDatabaseTest : public EngineTest {};

TEST_F(EngineDatabaseTest, NewFileGetsFolderAllTablesTheSchemaIndexesAndVersion) {
    // None of the three nested folders exists yet, so opening has to create the whole path and not
    // just its last part.
    const QString nested = dir_.path() + QStringLiteral("/a/b/c");
    AppDatabase fresh(AppDatabaseOptions{nested});
    // This first statement is what opens the file, so it has to come before the check that the
    // file exists.
    EXPECT_EQ(fresh.selectBlocking(QStringLiteral("PRAGMA user_version")).at(0, 0).toInteger(), 39);
    EXPECT_TRUE(QFile::exists(nested + QStringLiteral("/quillworth_v2.sqlite")));

    // The name filter drops SQLite's own tables, such as sqlite_sequence, which SQLite creates as
    // soon as a table uses AUTOINCREMENT.
    const SqlResult tables = fresh.selectBlocking(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
    // The tables of the schema, and beside them only the search indexes' own.
    QStringList names;
    for (int i = 0; i < tables.rowCount(); ++i) {
        const QString name = tables.at(i, 0).toText();
        // The notes table is matched by its exact name, the search indexes by prefix, so further
        // tables named after an index are skipped too. A schema table whose name began with such a
        // prefix would be skipped as well and then make the comparison with the registry fail.
        if (name == searchIndexNotesTable() || name.startsWith(JobsDao::searchIndex().indexTable()) ||
            name.startsWith(VehiclesDao::searchIndex().indexTable()) ||
            name.startsWith(InventoryDao::searchIndex().indexTable()) ||
            name.startsWith(ExpensesDao::searchIndex().indexTable()) ||
            name.startsWith(InvoicesDao::searchIndex().indexTable()) ||
            name.startsWith(InboundOrdersDao::searchIndex().indexTable()) ||
            name.startsWith(ClientsDao::searchIndex().indexTable()) ||
            name.startsWith(PropertiesDao::searchIndex().indexTable()) ||
            name.startsWith(TodosDao::searchIndex().indexTable()) ||
            name.startsWith(VaultDao::searchIndex().indexTable()))
            continue;
        names << name;
    }
    QStringList registered;
    for (TableBase* t : fresh.allTables()) registered << t->sqlName();
    // sqlite_master and the registry list tables in different orders, so both lists are sorted and
    // the comparison is about names alone.
    names.sort();
    registered.sort();
    EXPECT_EQ(names, registered);
    // Two empty lists would also compare equal; one known name rules that out.
    EXPECT_TRUE(registered.contains(QStringLiteral("sync_queue")));

    // The sqlite_autoindex entries are made by SQLite for key constraints, for example the
    // two-column primary key of sync_meta. No schema statement names them, so they are left out of
    // the count.
    const SqlResult indexes = fresh.selectBlocking(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_autoindex%'"));
    QStringList indexNames;
    for (int i = 0; i < indexes.rowCount(); ++i) indexNames << indexes.at(i, 0).toText();
    // Only the schema's own indexes (the unique ones, then the lookup ones), the same ones an
    // upgraded file has.
    const QStringList statements = uniqueIndexStatements() + lookupIndexStatements();
    // The count notices an index that was not created, and the name search below notices one that
    // no statement mentions.
    EXPECT_EQ(indexNames.size(), statements.size());
    for (const QString& name : indexNames)
        EXPECT_TRUE(statements.join(QLatin1Char('\n')).contains(name)) << name.toStdString();
}

TEST_F(EngineDatabaseTest, ForeignKeysAreOnAfterEveryOpen) {
    // SQLite keeps the foreign_keys setting per connection and not in the file, so it must be
    // switched on again at each open. The second round runs on a reopened file that already holds
    // both test tables, hence IF NOT EXISTS.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(db().selectBlocking(QStringLiteral("PRAGMA foreign_keys")).at(0, 0).toInteger(), 1);
        db().executeBlocking(QStringLiteral("CREATE TABLE IF NOT EXISTS t_parent (id TEXT PRIMARY KEY)"));
        db().executeBlocking(
            QStringLiteral("CREATE TABLE IF NOT EXISTS t_child (id TEXT, parent TEXT REFERENCES t_parent (id))"));
        try {
            db().executeBlocking(QStringLiteral("INSERT INTO t_child VALUES ('c', 'missing')"));
            // ADD_FAILURE lets the loop go on to the reopened round, whereas FAIL would leave the
            // test here.
            ADD_FAILURE() << "dangling reference accepted";
        } catch (const SqliteException& e) {
            // The extended code tells which constraint failed: 787 is the general constraint code
            // 19 plus 3 * 256 for a foreign key. The general code alone would also fit a duplicate
            // key.
            EXPECT_EQ(e.extendedResultCode(), SQLITE_CONSTRAINT_FOREIGNKEY);
        }
        reopen();
    }
}

TEST_F(EngineDatabaseTest, StoredVersionAbove39IsKeptAndTablesAreUsed) {
    // The row is a marker: finding it after the reopen shows that the tables were kept and not
    // created afresh.
    db().executeBlocking(insertQueueRowSql(), {"jobs", "r1"});
    // 41 lies above the 39 that a new file gets, so this file looks as if a newer program had
    // written it.
    db().runBlocking([](SqlConnection& c) { c.setUserVersion(41); });
    reopen();
    // Lowering it would make the newer program repeat its upgrade steps.
    EXPECT_EQ(db().selectBlocking(QStringLiteral("PRAGMA user_version")).at(0, 0).toInteger(), 41);
    EXPECT_EQ(db().selectBlocking(QStringLiteral("SELECT COUNT(*) FROM sync_queue")).at(0, 0).toInteger(), 1);
}

TEST_F(EngineDatabaseTest, FailedPreparationFailsEveryStatementWithTheSameError) {
    // A file where the folder should be: the folder cannot be created.
    const QString blocker = dir_.path() + QStringLiteral("/blocker");
    // Opening for writing creates an empty regular file. A path that leads through a regular file
    // cannot be created by any user, so this does not depend on folder permissions.
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Construction succeeds even with an unusable folder; the error appears when a statement is
    // run.
    AppDatabase broken(AppDatabaseOptions{blocker + QStringLiteral("/inside")});
    QString first;
    for (int i = 0; i < 3; ++i) {
        try {
            broken.selectBlocking(QStringLiteral("SELECT 1"));
            ADD_FAILURE() << "statement ran without a database";
        } catch (const std::exception& e) {
            // The first round records the message and the later ones are compared with it, so a
            // second attempt that failed in some other way would be noticed. What the message says
            // is checked once, after the loop.
            if (i == 0) first = QString::fromUtf8(e.what());
            EXPECT_EQ(QString::fromUtf8(e.what()), first);
        }
    }
    EXPECT_TRUE(first.contains(QStringLiteral("cannot create")));
}

TEST_F(EngineDatabaseTest, TemporaryDirectoryIsSetBeforeTheFirstConnection) {
    // Any statement will do here, because it forces the connection open and the directory must be
    // set by then.
    db().selectBlocking(QStringLiteral("SELECT 1"));
    ASSERT_NE(sqlite3_temp_directory, nullptr);
    const QByteArray env = qgetenv("TMPDIR");
    // qgetenv gives an empty array both for an unset and for an empty variable, and both lead to
    // /tmp. With TMPDIR=/var/tmp the expected value is /var/tmp.
    EXPECT_EQ(QByteArray(sqlite3_temp_directory), env.isEmpty() ? QByteArray("/tmp") : env);
}

TEST_F(EngineDatabaseTest, TableRegistryObjectsAreStableAndShared) {
    const std::vector<TableBase*> first = db().allTables();
    const std::vector<TableBase*> second = db().allTables();
    // The vectors hold pointers, so equality means the very same table objects and not merely
    // equal definitions.
    EXPECT_EQ(first, second);
    ASSERT_EQ(first.size(), tableRegistry().size());
    // Position i must describe the same table in both lists, so a table added to one of them at
    // another place fails here.
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i]->sqlName(), tableRegistry()[i].spec().sqlName);
    // The last three of the fixed order are the sync tables.
    ASSERT_GE(first.size(), 3u);
    EXPECT_EQ(first[first.size() - 3], &db().table<SyncQueueTable>());
    EXPECT_EQ(first[first.size() - 2], &db().table<SyncMetaTable>());
    EXPECT_EQ(first[first.size() - 1], &db().table<FileUploadQueueTable>());
    // An access object reaches the database's own table object.
    EXPECT_EQ(&db().dao<SyncDao>().syncQueue(), &db().table<SyncQueueTable>());
    EXPECT_EQ(&db().dao<SyncDao>(), &db().dao<SyncDao>());
    // An aliased copy is another table object.
    auto alias = db().table<SyncQueueTable>().createAlias(QStringLiteral("excluded"));
    EXPECT_FALSE(*alias == db().table<SyncQueueTable>());
    EXPECT_EQ(alias->queryName(), QStringLiteral("excluded"));
    EXPECT_EQ(alias->columns()[0].tableName(), QStringLiteral("excluded"));
}

TEST_F(EngineDatabaseTest, StatementsRunInTheOrderTheyWereSent) {
    std::vector<QCoro::Task<qint64>> tasks;
    // All 200 inserts are started before the first one is awaited, because a QCoro task begins
    // running when it is called. Awaiting them one at a time would force the order and prove
    // nothing about the worker.
    for (int i = 0; i < 200; ++i) tasks.push_back(db().insert(insertQueueRowSql(), {"jobs", QString::number(i)}));
    std::vector<qint64> ids;
    for (auto& t : tasks) ids.push_back(await(std::move(t)));
    const SqlResult r = db().selectBlocking(QStringLiteral("SELECT id, record_id FROM sync_queue ORDER BY id"));
    ASSERT_EQ(r.rowCount(), 200);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(r.at(i, 1).toText(), QString::number(i));
        // Comparing the returned ids as well shows that each answer went to its own caller, not
        // just that the rows were stored in order.
        EXPECT_EQ(r.at(i, 0).toInteger(), ids[size_t(i)]);
    }
}

// Closing the database ends the coroutines waiting on it: an answer given before the
// close still arrives, and a call sent after it fails at once instead of never returning.
TEST_F(EngineDatabaseTest, CallsPendingAtCloseAreAnsweredAndLaterCallsFail) {
    std::vector<QString> steps;
    // The lambda has no captures and receives what it needs as parameters, which a coroutine keeps
    // in its own frame. Captures would stay in the lambda object and tie the coroutine to its
    // lifetime.
    auto caller = [](AppDatabase& db, std::vector<QString>& out) -> QCoro::Task<void> {
        auto first = db.select(QStringLiteral("SELECT 7"));
        const SqlResult r = co_await std::move(first);
        out.push_back(QString::number(r.at(0, 0).toInteger()));
        try {
            auto second = db.select(QStringLiteral("SELECT 8"));
            co_await std::move(second);
            out.push_back(QStringLiteral("answered after the close"));
        } catch (const std::exception& e) {
            out.push_back(QString::fromUtf8(e.what()));
        }
    };
    // The call runs up to the first co_await and returns with SELECT 7 sent but not yet delivered.
    QCoro::Task<void> running = caller(db(), steps);
    // The coroutine resumes inside this call, so its second select meets a database that is
    // already closing. Both steps are therefore recorded by the next line, with no turn of the
    // event loop in between.
    db_.reset();  // before the event loop delivered the first answer
    EXPECT_EQ(steps, (std::vector<QString>{QStringLiteral("7"), QStringLiteral("the local database is closed")}));
    EXPECT_TRUE(running.isReady());
}

TEST_F(EngineDatabaseTest, TransactionCommitsWholeAndHoldsOutsideStatementsBack) {
    UpdateLog updates(db());
    int outsideCountSeenInside = -1;
    // The task is declared outside the body because it finishes after the transaction. Awaiting it
    // inside the body would never end: the delete waits for the commit, and the commit waits for
    // the body.
    QCoro::Task<int> outside;
    auto body = [&](Transaction& tx) -> QCoro::Task<void> {
        auto first = tx.insert(insertQueueRowSql(), {"jobs", "a"});
        co_await std::move(first);
        // Sent to the database while the transaction is open: runs after it.
        outside = db().execute(QStringLiteral("DELETE FROM sync_queue"));
        auto second = tx.insert(insertQueueRowSql(), {"jobs", "b"});
        co_await std::move(second);
        auto count = tx.select(QStringLiteral("SELECT COUNT(*) FROM sync_queue"));
        const SqlResult r = co_await std::move(count);
        outsideCountSeenInside = int(r.at(0, 0).toInteger());
    };
    await(db().transaction(body));
    // The statements were sent as insert a, delete, insert b, but run as insert a, insert b,
    // count, commit, delete. Had the delete run when it was sent, this count would be 1 and the
    // delete would have reported 1 row.
    EXPECT_EQ(outsideCountSeenInside, 2);
    EXPECT_EQ(await(std::move(outside)), 2);  // the delete ran after the commit, on both rows
    // Change notifications arrive through the event loop, so it must turn before they are counted.
    // The number is a lower bound because the commit and the later delete may each be reported.
    drainEvents();
    EXPECT_GE(updates.count(), 1);
}

// A blocking read from the thread that drives an open transaction queues behind it, and
// the transaction's next statement is sent from this thread's events: the read lets
// them run instead of both waiting for each other.
TEST_F(EngineDatabaseTest, ABlockingReadDuringATransactionOfThisThreadWaitsForItsCommit) {
    bool firstDone = false;
    auto body = [&](Transaction& tx) -> QCoro::Task<void> {
        auto first = tx.insert(insertQueueRowSql(), {"jobs", "a"});
        co_await std::move(first);
        firstDone = true;
        auto second = tx.insert(insertQueueRowSql(), {"jobs", "b"});
        co_await std::move(second);
    };
    QCoro::Task<void> running = db().transaction(body);
    // Waits until the transaction is halfway: the first row is written and the commit is still to
    // come. Without this the read below might be sent before the transaction holds anything back.
    ASSERT_TRUE(waitUntil([&] { return firstDone; }));
    // A result of 2 means the read was answered after the commit; an answer from the middle of the
    // transaction would have been 1.
    EXPECT_EQ(db().selectBlocking(QStringLiteral("SELECT COUNT(*) FROM sync_queue")).at(0, 0).toInteger(), 2);
    await(std::move(running));
}

TEST_F(EngineDatabaseTest, FailingTransactionRollsBackAndReportsNoChange) {
    // Opens the database and delivers what that causes before the log starts listening, since the
    // test expects a count of exactly 0.
    db().selectBlocking(QStringLiteral("SELECT 1"));
    drainEvents();
    UpdateLog updates(db());
    auto body = [&](Transaction& tx) -> QCoro::Task<void> {
        auto first = tx.insert(insertQueueRowSql(), {"jobs", "a"});
        co_await std::move(first);
        // The error is thrown after a row has been written, so there is something to roll back.
        throw std::runtime_error("stop here");
    };
    try {
        await(db().transaction(body));
        FAIL() << "the body's error was lost";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "stop here");
    }
    EXPECT_EQ(db().selectBlocking(QStringLiteral("SELECT COUNT(*) FROM sync_queue")).at(0, 0).toInteger(), 0);
    // A wrongly sent notification would still be waiting in the event loop, so it is given the
    // chance to arrive before the count is checked.
    drainEvents();
    EXPECT_EQ(updates.count(), 0);
    // The database is usable afterwards (the transaction's lane was closed).
    db().insertBlocking(insertQueueRowSql(), {"jobs", "b"});
    EXPECT_EQ(db().selectBlocking(QStringLiteral("SELECT record_id FROM sync_queue")).at(0, 0), SqlValue("b"));
}

// After-commit steps run once the rows are committed, once per key, and never after a rollback.
TEST_F(EngineDatabaseTest, AfterCommitStepsRunOncePerKeyAndOnlyAfterACommit) {
    struct Case {
        const char* name;
        bool fail;
        std::vector<QString> ran;
    };
    // The expected texts are the step's key and the row count it saw. Three steps are registered
    // but two run, in order of registration: the second one under "push" is dropped, so "push
    // again" must not appear.
    const std::vector<Case> cases{{"committed", false, {"push: 1 rows", "other: 1 rows"}}, {"rolled back", true, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().selectBlocking(QStringLiteral("DELETE FROM sync_queue"));
        std::vector<QString> ran;
        // The key is copied into the inner lambda, because this parameter is gone by the time the
        // step runs. The list is taken by reference and belongs to the current round, which
        // outlasts the awaited transaction.
        const auto step = [this, &ran](const char* key) {
            return [this, &ran, key] {
                // Runs after the commit: a read from outside already sees the row.
                const qint64 rows =
                    db().selectBlocking(QStringLiteral("SELECT COUNT(*) FROM sync_queue")).at(0, 0).toInteger();
                ran.push_back(QString::fromLatin1(key) + QStringLiteral(": ") + QString::number(rows) +
                              QStringLiteral(" rows"));
            };
        };
        auto body = [&](Transaction& tx) -> QCoro::Task<void> {
            auto first = tx.insert(insertQueueRowSql(), {"jobs", "a"});
            co_await std::move(first);
            tx.afterCommit(QStringLiteral("push"), step("push"));
            tx.afterCommit(QStringLiteral("other"), step("other"));
            tx.afterCommit(QStringLiteral("push"), step("push again"));
            EXPECT_TRUE(ran.empty()) << "nothing runs before the commit";
            if (c.fail) throw std::runtime_error("stop here");
        };
        try {
            await(db().transaction(body));
        } catch (const std::runtime_error&) {
            // The body's error is expected in the failing case alone; in the committed case it
            // would be reported here.
            EXPECT_TRUE(c.fail);
        }
        EXPECT_EQ(ran, c.ran);
    }
}

TEST_F(EngineDatabaseTest, SqliteErrorsReachTheCallerUnchanged) {
    // The primary key of sync_meta is the pair of table_name and user_id, so inserting the same
    // parameters twice is a duplicate.
    const SqlParams meta{"jobs", "t", "u1"};
    const QString insert = QStringLiteral("INSERT INTO sync_meta (table_name, last_sync_at, user_id) VALUES (?, ?, ?)");
    db().insertBlocking(insert, meta);
    try {
        db().insertBlocking(insert, meta);
        FAIL() << "duplicate key accepted";
    } catch (const SqliteException& e) {
        // SQLite words a primary key violation as a UNIQUE failure, so the text cannot tell the
        // two apart, but the extended code can: 1555 is 19 plus 6 * 256.
        EXPECT_EQ(e.extendedResultCode(), SQLITE_CONSTRAINT_PRIMARYKEY);
        EXPECT_TRUE(e.message().contains(QStringLiteral("UNIQUE constraint failed")));
    }
    // Bound parameters only: a value that looks like SQL is stored as text.
    const QString evil = QStringLiteral("x'); DROP TABLE sync_meta; --");
    db().insertBlocking(insert, {evil, "t", "u1"});
    EXPECT_EQ(db().selectBlocking(QStringLiteral("SELECT COUNT(*) FROM sync_meta WHERE table_name = ?"), {evil})
                  .at(0, 0)
                  .toInteger(),
              1);
    // One call takes one statement, and the text after the first semicolon is refused rather than
    // ignored.
    EXPECT_THROW(db().selectBlocking(QStringLiteral("SELECT 1; SELECT 2")), SqliteException);
    // The values must match the placeholders in number. SQLite by itself would read the unbound
    // one as NULL and return a row.
    EXPECT_THROW(db().selectBlocking(QStringLiteral("SELECT ?"), {}), SqliteException);
}

TEST_F(EngineDatabaseTest, SelectFirstOrNullGivesTheFirstRowOrNothing) {
    auto none = selectFirstOrNull<SyncQueueTable>(db(), QStringLiteral("SELECT * FROM sync_queue"));
    EXPECT_FALSE(await(std::move(none)).has_value());
    // The rows get ascending ids in the order c, a, b. Sorting by record_id then gives a, and by
    // descending id gives b, so neither answer is simply the row inserted first.
    for (const char* r : {"c", "a", "b"}) db().insertBlocking(insertQueueRowSql(), {"jobs", r});
    auto first = selectFirstOrNull<SyncQueueTable>(db(), QStringLiteral("SELECT * FROM sync_queue ORDER BY record_id"));
    const auto row = await(std::move(first));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->recordId, QStringLiteral("a"));
    auto untyped = selectFirstRowOrNull(db(), QStringLiteral("SELECT record_id FROM sync_queue ORDER BY id DESC"));
    const auto raw = await(std::move(untyped));
    ASSERT_TRUE(raw.has_value());
    // Three rows match the statement, but the untyped form hands back a result cut down to one.
    EXPECT_EQ(raw->rowCount(), 1);
    EXPECT_EQ(raw->at(0, 0).toText(), QStringLiteral("b"));
}

// A column whose text repeats from row to row is shared; every row must still
// read its own value (same length but other bytes, empty, NULL, long texts).
TEST_F(EngineDatabaseTest, RowByRowReadGivesEachRowItsOwnText) {
    const QString longA = QString(70, QLatin1Char('a'));
    // Both long texts have 70 characters and differ in the last one alone, so comparing lengths or
    // beginnings would confuse them.
    const QString longB = QString(69, QLatin1Char('a')) + QLatin1Char('b');
    const std::vector<std::pair<SqlValue, SqlValue>> rows = {
        {SqlValue("u1"), SqlValue("open")}, {SqlValue("u1"), SqlValue("open")}, {SqlValue("u2"), SqlValue("done")},
        {SqlValue("u2"), SqlValue()},       {SqlValue(""), SqlValue("done")},   {SqlValue(""), SqlValue(qint64(7))},
        {SqlValue("ü1"), SqlValue(longA)},  {SqlValue("ü2"), SqlValue(longB)},  {SqlValue("ü2"), SqlValue(longB)},
        {SqlValue("u1"), SqlValue("open")},
    };
    std::vector<std::pair<SqlValue, SqlValue>> read;
    db().runBlocking([&](SqlConnection& c) {
        // The columns a and b have no declared type, so SQLite stores the values unconverted and
        // the integer 7 stays an integer. The key n counts up and gives the read its order.
        c.executeScript(QStringLiteral("CREATE TEMP TABLE t (n INTEGER PRIMARY KEY, a, b)"));
        for (const auto& [a, b] : rows) c.execute(QStringLiteral("INSERT INTO t (a, b) VALUES (?, ?)"), {a, b});
        // Row index 0 of the cursor stands for the current row at each call. The values are
        // compared after the whole read, so a text still tied to a buffer that later rows
        // overwrite would be noticed.
        c.forEachRow(QStringLiteral("SELECT a, b FROM t ORDER BY n"), {},
                     [&](const SqlCursor& r) { read.emplace_back(r.at(0, 0), r.at(0, 1)); });
    });
    EXPECT_EQ(read, rows);
}

// A list read again takes room for as many rows as the last time: every read
// must still give exactly the rows stored now, and a short list after a long
// one must not keep the long one's room.
TEST_F(EngineDatabaseTest, ReadingAListAgainGivesItsCurrentRowsWhateverTheLastCount) {
    // The recursion starts with 1 and adds 1 while i is below the parameter: 3 gives the rows r1,
    // r2 and r3. The ids are written explicitly because AUTOINCREMENT would go on counting after
    // the delete.
    const QString fill = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                        "INSERT INTO sync_queue (id, table_name, record_id, operation, created_at) "
                                        "SELECT i, 'jobs', 'r' || i, 'INSERT', 't' FROM n");
    const QString read = QStringLiteral("SELECT * FROM sync_queue ORDER BY id");
    // The counts cover growth from 3 to 5000, the fall back to 3, an empty list, and a small step
    // from 10 to 12 where the remembered count is nearly right.
    for (const qint64 count : {qint64(0), qint64(3), qint64(5000), qint64(3), qint64(0), qint64(10), qint64(12)}) {
        SCOPED_TRACE(count);
        const auto rows = db().runBlocking([&](SqlConnection& c) {
            c.execute(QStringLiteral("DELETE FROM sync_queue"));
            // The recursion yields its starting row before it tests the limit, so a count of 0
            // would still insert one row.
            if (count > 0) c.execute(fill, {count});
            return SyncQueueTable::query(c, read);
        });
        ASSERT_EQ(qint64(rows.size()), count);
        for (qint64 i = 0; i < count; ++i) {
            EXPECT_EQ(rows[size_t(i)].id, i + 1);
            EXPECT_EQ(rows[size_t(i)].recordId, QStringLiteral("r%1").arg(i + 1));
        }
        // For a count of 3 the capacity must stay below 106, which a list still holding room for
        // 5000 rows would exceed.
        EXPECT_LT(rows.capacity(), size_t(2 * count + 100));
    }
}

// Savepoint statements are kept prepared: a failure rolls back only its own
// savepoint, the same statements work again afterwards, and nesting holds.
TEST_F(EngineDatabaseTest, SavepointsRollBackTheirOwnPartEveryTime) {
    const QString insert =
        QStringLiteral("INSERT INTO sync_meta (table_name, last_sync_at, user_id) VALUES (?, 't', 'u')");
    db().runBlocking([&](SqlConnection& c) {
        for (int round = 0; round < 3; ++round) {
            // In round 0 the outer savepoint stores kept0, and the inner one stores undone0 and
            // then fails on a second kept0. SQLite itself undoes just the failing insert, so
            // undone0 disappears only if the inner savepoint is rolled back.
            c.inSavepoint([&] {
                c.execute(insert, {QStringLiteral("kept%1").arg(round)});
                // The error is caught inside the outer block. If it left that block, the outer
                // savepoint would be rolled back too and the kept row lost.
                EXPECT_THROW(c.inSavepoint([&] {
                    c.execute(insert, {QStringLiteral("undone%1").arg(round)});
                    c.execute(insert, {QStringLiteral("kept%1").arg(round)});  // duplicate key
                }),
                             SqliteException);
            });
        }
        EXPECT_THROW(c.executeScript(QStringLiteral("RELEASE never_opened")), SqliteException);
    });
    // The ordered inner query fixes the order in which the names are joined, so one comparison
    // checks that all three kept rows exist and no undone row does.
    EXPECT_EQ(db().selectBlocking(QStringLiteral("SELECT group_concat(table_name, ' ') FROM "
                                                 "(SELECT table_name FROM sync_meta ORDER BY table_name)"))
                  .at(0, 0),
              SqlValue("kept0 kept1 kept2"));
    EXPECT_FALSE(db().selectBlocking(QStringLiteral("SELECT 1")).isEmpty());
}

TEST(EngineInstance, OneProcessWideDatabaseThatTestsCanReplace) {
    QTemporaryDir dir;
    auto own = std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path()});
    // The pointer is remembered here because own is empty after the move below.
    AppDatabase* raw = own.get();
    AppDatabase::setInstance(std::move(own));
    EXPECT_EQ(&AppDatabase::instance(), raw);
    EXPECT_EQ(&AppDatabase::instance(), &AppDatabase::instance());
    // The provider accepts arguments of unrelated types, here a number and a text, and returns the
    // same instance for both.
    EXPECT_EQ(&appDatabaseProvider(42), raw);
    EXPECT_EQ(&appDatabaseProvider(QStringLiteral("any context")), raw);
    // Gives up the instance before the end of the scope, where the temporary folder it uses is
    // removed.
    AppDatabase::setInstance(nullptr);
}

}  // namespace
}  // namespace qw::test
