// Batch upsert of the access-object base: partial rows, atomicity, one
// notification per call, joining a caller's transaction.
#include "engine_support.h"

#include "data/database_accessor.h"
#include "data/sync_tables.h"

namespace qw::test {
namespace {

using UploadDao = TableDao<FileUploadQueueTable>;

// Sets every column an insert needs and leaves userId, status and retryCount absent, so a test
// adds just the ones it is about. The paths follow from the id: upload(5, "b") has "/l/5" and
// "r/5".
FileUploadQueueTableCompanion upload(qint64 id, const QString& bucket) {
    return FileUploadQueueTableCompanion{.id = id,
                                         .bucketName = bucket,
                                         .filePathLocal = "/l/" + QString::number(id),
                                         .filePathRemote = "r/" + QString::number(id),
                                         .contentType = "image/png",
                                         .parentTable = "vehicles",
                                         .parentId = "v1",
                                         .parentColumn = "images",
                                         .createdAt = "2026-01-01T00:00:00.000Z"};
}

class EngineUpsertTest : public EngineTest {
protected:
    UploadDao& dao() { return db().dao<UploadDao>(); }
    std::vector<FileUploadQueueTableData> rows() {
        return FileUploadQueueTable::mapAll(
            db().selectBlocking(QStringLiteral("SELECT * FROM file_upload_queue ORDER BY id")));
    }
    // Row 1 with the three optional columns set to values other than the defaults ("failed" and 3
    // against "pending" and 0), so a later write that reset a column instead of keeping it would
    // show.
    void storeFullRow() {
        auto full = upload(1, "old-bucket");
        full.userId = "u1";
        full.status = "failed";
        full.retryCount = 3;
        await(dao().upsertAll({full}));
    }
    // Makes SQLite abort an insert of this bucket name while the batch is running, after the rows
    // have passed validation. The name is put into the SQL text because a trigger definition
    // cannot take bound parameters.
    void refuseBucket(const char* bucket) {
        db().executeBlocking(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON file_upload_queue WHEN "
                                            "NEW.bucket_name = '%1' BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                 .arg(QLatin1String(bucket)));
    }
};

struct PartialCase {
    const char* column;
    // Run on the second write in the "present" round only; otherwise the column stays absent.
    std::function<void(FileUploadQueueTableCompanion&)> setPresent;
    // Wraps the field in a SqlValue so that text and integer columns can share one comparison.
    std::function<SqlValue(const FileUploadQueueTableData&)> read;
    SqlValue stored;   // value of the first write
    SqlValue written;  // value when present in the second write
};

TEST_F(EngineUpsertTest, AbsentColumnsKeepStoredValuesPresentOnesOverwrite) {
    const std::vector<PartialCase> cases = {
        {"user_id", [](auto& c) { c.userId = "u2"; }, [](const auto& r) { return SqlValue(r.userId); }, "u1", "u2"},
        {"status", [](auto& c) { c.status = "uploading"; }, [](const auto& r) { return SqlValue(r.status); }, "failed",
         "uploading"},
        {"retry_count", [](auto& c) { c.retryCount = 0; }, [](const auto& r) { return SqlValue(r.retryCount); }, 3, 0},
    };
    for (const auto& c : cases) {
        for (bool present : {false, true}) {
            SCOPED_TRACE(std::string(c.column) + (present ? " present" : " absent"));
            // Each round starts from an empty table: storeFullRow() then inserts, and the second
            // upsert is the one that meets an existing key.
            db().executeBlocking(QStringLiteral("DELETE FROM file_upload_queue"));
            storeFullRow();
            auto second = upload(1, "new-bucket");
            if (present) c.setPresent(second);
            await(dao().upsertAll({second}));
            const auto stored = rows();
            ASSERT_EQ(stored.size(), 1u);
            // Checked in both rounds: without it, an upsert that did nothing on a conflict would
            // pass the "absent" round.
            EXPECT_EQ(stored[0].bucketName, QStringLiteral("new-bucket"));
            EXPECT_EQ(c.read(stored[0]), present ? c.written : c.stored);
        }
    }
}

TEST_F(EngineUpsertTest, NewRowTakesColumnDefaults) {
    await(dao().upsertAll({upload(5, "b")}));
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].status, QStringLiteral("pending"));
    EXPECT_EQ(stored[0].retryCount, 0);
    // Qt treats a null and an empty QString as equal, so either passes here.
    EXPECT_EQ(stored[0].userId, QString());
}

TEST_F(EngineUpsertTest, OneFailingRowRollsBackTheWholeCall) {
    storeFullRow();
    refuseBucket("bad");
    // Delivers the notification of storeFullRow() before the log starts, so the count below is
    // about the failing batch alone.
    drainEvents();
    UpdateLog log(db());
    // Row 3 fails in the middle on purpose: an update (row 1) and an insert (row 2) come before it
    // and must be undone, and row 4 after it must not be written.
    std::vector<FileUploadQueueTableCompanion> batch = {upload(1, "changed"), upload(2, "ok"), upload(3, "bad"),
                                                        upload(4, "ok")};
    try {
        await(dao().upsertAll(batch));
        FAIL() << "the failing row went unnoticed";
    } catch (const SqliteException& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("refused")));
    }
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);                                   // rows 2 and 4 are gone with the failure
    EXPECT_EQ(stored[0].bucketName, QStringLiteral("old-bucket"));  // the update of row 1 too
    drainEvents();
    EXPECT_EQ(log.count(), 0);
}

TEST_F(EngineUpsertTest, InvalidRowRefusesTheCallBeforeAnySql) {
    // The incomplete row comes last, behind two good ones, so validating each row just before
    // writing it would already have run SQL for rows 1 and 2.
    auto missing = upload(3, "b");
    missing.parentId = Value<QString>::absent();
    try {
        await(dao().upsertAll({upload(1, "a"), upload(2, "a"), missing}));
        FAIL() << "row without a required column accepted";
    } catch (const InvalidRowException& e) {
        ASSERT_EQ(e.validation().size(), 1);
        // Validation reports the field name of the companion, not the column name parent_id.
        EXPECT_EQ(e.validation().entries()[0].first, QStringLiteral("parentId"));
    }
    EXPECT_TRUE(rows().empty());
}

TEST_F(EngineUpsertTest, ManyRowsGiveOneNotificationAndEmptyListNone) {
    db().selectBlocking(QStringLiteral("SELECT 1"));
    drainEvents();
    UpdateLog log(db());
    await(dao().upsertAll({}));
    drainEvents();
    EXPECT_EQ(log.count(), 0);

    std::vector<FileUploadQueueTableCompanion> batch;
    for (int i = 1; i <= 100; ++i) batch.push_back(upload(i, "b"));
    await(dao().upsertAll(batch));
    drainEvents();
    ASSERT_EQ(log.count(), 1);
    // A notification carries a set of table names, so a hundred rows of one table come down to a
    // single entry.
    EXPECT_EQ(log.batches[0], QSet<QString>{QStringLiteral("file_upload_queue")});
    EXPECT_EQ(rows().size(), 100u);
}

// The second row meets the first as a conflict within the same call. Dropping the earlier
// duplicate up front would give another result: status would be the default "pending" instead of
// "failed".
TEST_F(EngineUpsertTest, SameKeyTwiceInOneListLeavesTheLaterValues) {
    auto first = upload(7, "first");
    first.status = "failed";
    auto second = upload(7, "second");
    await(dao().upsertAll({first, second}));
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].bucketName, QStringLiteral("second"));
    EXPECT_EQ(stored[0].status, QStringLiteral("failed"));  // absent in the later row
}

// Rows of one list with other present columns than the row before them each
// write exactly their own columns, also when an earlier set comes back.
TEST_F(EngineUpsertTest, RowsWithOtherColumnsInOneListWriteOnlyTheirOwn) {
    struct Case {
        std::function<void(FileUploadQueueTableCompanion&)> set;
        const char* status;
        qint64 retryCount;
    };
    // The present columns go status, status, retryCount, status, none, both. Row 3 would end up as
    // "done" instead of "failed" if the status bound for row 2 leaked into it.
    const std::vector<Case> cases = {
        {[](auto& c) { c.status = "uploading"; }, "uploading", 3},
        {[](auto& c) { c.status = "done"; }, "done", 3},
        {[](auto& c) { c.retryCount = 9; }, "failed", 9},
        {[](auto& c) { c.status = "x"; }, "x", 3},
        {[](auto&) {}, "failed", 3},
        {[](auto& c) {
             c.status = "both";
             c.retryCount = 1;
         },
         "both", 1},
    };
    std::vector<FileUploadQueueTableCompanion> full, changes;
    for (size_t i = 0; i < cases.size(); ++i) {
        auto row = upload(qint64(i + 1), "b");
        row.status = "failed";
        row.retryCount = 3;
        full.push_back(row);
        auto change = upload(qint64(i + 1), "b");
        cases[i].set(change);
        changes.push_back(change);
    }
    // The first call lays down "failed" and 3 for all ids; the second then hits a conflict on each
    // row, so what a case leaves absent must still read as these values.
    await(dao().upsertAll(full));
    await(dao().upsertAll(changes));
    const auto stored = rows();
    ASSERT_EQ(stored.size(), cases.size());
    // Ids are i + 1 and rows() sorts by id, so stored[i] belongs to cases[i].
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stored[i].status, QString::fromLatin1(cases[i].status));
        EXPECT_EQ(stored[i].retryCount, cases[i].retryCount);
    }
}

TEST_F(EngineUpsertTest, CompositeKeyConflictUpdatesTheMatchingRowOnly) {
    TableDao<SyncMetaTable> meta(db());
    auto row = [](const char* table, const char* user, const char* at) {
        return SyncMetaTableCompanion{.tableName_ = table, .lastSyncAt = at, .userId = user};
    };
    // Both rows share the table name and differ in the user, so a conflict matched on the table
    // name alone would merge them or change the wrong one.
    await(meta.upsertAll({row("jobs", "u1", "t1"), row("jobs", "u2", "t1")}));
    await(meta.upsertAll({row("jobs", "u1", "t2")}));
    const auto stored =
        SyncMetaTable::mapAll(db().selectBlocking(QStringLiteral("SELECT * FROM sync_meta ORDER BY user_id")));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].lastSyncAt, QStringLiteral("t2"));
    EXPECT_EQ(stored[1].lastSyncAt, QStringLiteral("t1"));
}

TEST_F(EngineUpsertTest, UpsertInsideATransactionJoinsIt) {
    // The captures of a coroutine lambda live in the lambda object, not in the coroutine's frame;
    // body therefore stays a named local until the await below has returned.
    auto body = [&](Transaction& tx) -> QCoro::Task<void> {
        UploadDao bound(db(), &tx);
        auto write = bound.upsertAll({upload(1, "a"), upload(2, "b")});
        co_await std::move(write);
        // Counted through the same transaction, which must see its own uncommitted rows. This also
        // proves the write took place, so the empty table at the end can only come from the
        // rollback.
        auto count = tx.select(QStringLiteral("SELECT COUNT(*) FROM file_upload_queue"));
        const SqlResult seen = co_await std::move(count);
        EXPECT_EQ(seen.at(0, 0).toInteger(), 2);
        // Leaving the body by an exception rolls the transaction back. Had upsertAll committed on
        // its own, both rows would survive this.
        throw std::runtime_error("abandon");
    };
    EXPECT_THROW(await(db().transaction(body)), std::runtime_error);
    EXPECT_TRUE(rows().empty());
}

}  // namespace
}  // namespace qw::test
