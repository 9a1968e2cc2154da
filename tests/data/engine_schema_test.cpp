// Column-by-column checks of the three sync tables: CREATE text, column
// objects, defaults, the integrity check and the record/partial-update forms.
#include "engine_support.h"

#include "data/database_accessor.h"
#include "data/sync_tables.h"

namespace qw::test {
namespace {

// Exposes the checked writes of the access-object base.
class WriteDao : public DatabaseAccessor {
public:
    using DatabaseAccessor::DatabaseAccessor;
    using DatabaseAccessor::insertRow;
    using DatabaseAccessor::updateRows;
};

// One entry describes one column, and the parameterised tests below run once per entry. A column
// that is neither required nor nullable gets its value from a default or, for an id, from SQLite.
struct ColumnCase {
    const char* table;
    const char* column;
    // Name of the C++ member, which validation messages use in place of the column name. The two
    // can differ by more than case, as with custom_type and operationCustomType.
    const char* field;
    const char* definition;
    // True for the NOT NULL columns that have neither a default nor an automatically assigned id.
    bool requiredOnInsert;
    bool nullable;
    // Stored value after an insert that gives only the required columns
    // (required columns get the value of `minimalRow`).
    SqlValue storedAfterMinimalInsert;
};

// The minimal insert of each table: exactly its required columns.
ColumnMap minimalRow(const QString& table) {
    // Any name other than the first two gets the file_upload_queue row. Its parent_id is an empty
    // text, which counts as a given value: required means present, not filled.
    ColumnMap m;
    if (table == u"sync_queue") {
        m.insert("table_name", "jobs");
        m.insert("record_id", "r1");
        m.insert("operation", "INSERT");
        m.insert("created_at", "2026-01-02T03:04:05.000Z");
    } else if (table == u"sync_meta") {
        m.insert("table_name", "jobs");
        m.insert("last_sync_at", "2026-01-02T03:04:05.000Z");
        m.insert("user_id", "u1");
    } else {
        m.insert("bucket_name", "vehicle-files");
        m.insert("file_path_local", "/data/a.png");
        m.insert("file_path_remote", "a.png");
        m.insert("content_type", "image/png");
        m.insert("parent_table", "vehicles");
        m.insert("parent_id", "");
        m.insert("parent_column", "images");
        m.insert("created_at", "2026-01-02T03:04:05.000Z");
    }
    return m;
}

// The list is built at the first call, so it is ready when the suite registrations further down
// ask for it before main starts. Entries must follow the column order of each table, because a
// later test compares the names as ordered lists.
const std::vector<ColumnCase>& columnCases() {
    static const std::vector<ColumnCase> cases = {
        // sync_queue
        {"sync_queue", "id", "id", "\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT", false, false, SqlValue(1)},
        {"sync_queue", "user_id", "userId", "\"user_id\" TEXT NOT NULL DEFAULT ''", false, false, SqlValue("")},
        {"sync_queue", "table_name", "tableName_", "\"table_name\" TEXT NOT NULL", true, false, SqlValue("jobs")},
        {"sync_queue", "record_id", "recordId", "\"record_id\" TEXT NOT NULL", true, false, SqlValue("r1")},
        {"sync_queue", "operation", "operation", "\"operation\" TEXT NOT NULL", true, false, SqlValue("INSERT")},
        {"sync_queue", "payload", "payload", "\"payload\" TEXT NOT NULL DEFAULT '{}'", false, false, SqlValue("{}")},
        {"sync_queue", "custom_type", "operationCustomType", "\"custom_type\" TEXT NULL", false, true, SqlValue()},
        {"sync_queue", "op_id", "opId", "\"op_id\" TEXT NULL", false, true, SqlValue()},
        {"sync_queue", "priority", "priority", "\"priority\" INTEGER NOT NULL DEFAULT 5", false, false, SqlValue(5)},
        {"sync_queue", "retry_count", "retryCount", "\"retry_count\" INTEGER NOT NULL DEFAULT 0", false, false,
         SqlValue(0)},
        {"sync_queue", "error_message", "errorMessage", "\"error_message\" TEXT NULL", false, true, SqlValue()},
        {"sync_queue", "created_at", "createdAt", "\"created_at\" TEXT NOT NULL", true, false,
         SqlValue("2026-01-02T03:04:05.000Z")},
        {"sync_queue", "last_attempted_at", "lastAttemptedAt", "\"last_attempted_at\" TEXT NULL", false, true,
         SqlValue()},
        // sync_meta
        {"sync_meta", "table_name", "tableName_", "\"table_name\" TEXT NOT NULL", true, false, SqlValue("jobs")},
        {"sync_meta", "last_sync_at", "lastSyncAt", "\"last_sync_at\" TEXT NOT NULL", true, false,
         SqlValue("2026-01-02T03:04:05.000Z")},
        {"sync_meta", "user_id", "userId", "\"user_id\" TEXT NOT NULL", true, false, SqlValue("u1")},
        // file_upload_queue
        {"file_upload_queue", "id", "id", "\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT", false, false,
         SqlValue(1)},
        {"file_upload_queue", "user_id", "userId", "\"user_id\" TEXT NOT NULL DEFAULT ''", false, false, SqlValue("")},
        {"file_upload_queue", "bucket_name", "bucketName", "\"bucket_name\" TEXT NOT NULL", true, false,
         SqlValue("vehicle-files")},
        {"file_upload_queue", "file_path_local", "filePathLocal", "\"file_path_local\" TEXT NOT NULL", true, false,
         SqlValue("/data/a.png")},
        {"file_upload_queue", "file_path_remote", "filePathRemote", "\"file_path_remote\" TEXT NOT NULL", true, false,
         SqlValue("a.png")},
        {"file_upload_queue", "content_type", "contentType", "\"content_type\" TEXT NOT NULL", true, false,
         SqlValue("image/png")},
        {"file_upload_queue", "parent_table", "parentTable", "\"parent_table\" TEXT NOT NULL", true, false,
         SqlValue("vehicles")},
        {"file_upload_queue", "parent_id", "parentId", "\"parent_id\" TEXT NOT NULL", true, false, SqlValue("")},
        {"file_upload_queue", "parent_column", "parentColumn", "\"parent_column\" TEXT NOT NULL", true, false,
         SqlValue("images")},
        {"file_upload_queue", "status", "status", "\"status\" TEXT NOT NULL DEFAULT 'pending'", false, false,
         SqlValue("pending")},
        {"file_upload_queue", "retry_count", "retryCount", "\"retry_count\" INTEGER NOT NULL DEFAULT 0", false, false,
         SqlValue(0)},
        {"file_upload_queue", "created_at", "createdAt", "\"created_at\" TEXT NOT NULL", true, false,
         SqlValue("2026-01-02T03:04:05.000Z")},
    };
    return cases;
}

// GoogleTest accepts letters, digits and underscores in these names and requires them to be
// unique. The table name in front keeps columns such as user_id apart, as in sync_queue_user_id
// and sync_meta_user_id.
std::string caseName(const ::testing::TestParamInfo<ColumnCase>& info) {
    return std::string(info.param.table) + "_" + info.param.column;
}

// Typed operations chosen by table name.
struct TypedOps {
    // The flag tells whether the row is checked as an insert (true) or as an update (false), which
    // decides whether a missing required column counts as an error.
    std::function<RowValidation(AppDatabase&, const ColumnMap&, bool)> validate;
    std::function<QString(const ColumnMap&)> companionText;
    std::function<qint64(WriteDao&, const ColumnMap&)> insert;
    // Takes the new values, the WHERE text and its parameters, and returns the number of rows
    // changed.
    std::function<int(WriteDao&, const ColumnMap&, const QString&, SqlParams)> update;
};

// Turns one table type into plain functions on column maps, so that the tests can choose a table
// at run time. Each function first builds the table's Companion from the map, so the typed code is
// what gets tested.
template <class Table> TypedOps typedOpsFor() {
    using C = typename Table::Companion;
    return TypedOps{
        [](AppDatabase& db, const ColumnMap& m, bool ins) {
            return db.table<Table>().validateRow(C::fromColumns(m), ins);
        },
        [](const ColumnMap& m) { return C::fromColumns(m).toString(); },
        [](WriteDao& dao, const ColumnMap& m) { return await(dao.insertRow<Table>(C::fromColumns(m))); },
        [](WriteDao& dao, const ColumnMap& m, const QString& where, SqlParams p) {
            return await(dao.updateRows<Table>(C::fromColumns(m), where, std::move(p)));
        },
    };
}

// As in minimalRow, every name other than the first two means file_upload_queue, so a new table
// needs a branch in both places.
TypedOps ops(const QString& table) {
    if (table == u"sync_queue") return typedOpsFor<SyncQueueTable>();
    if (table == u"sync_meta") return typedOpsFor<SyncMetaTable>();
    return typedOpsFor<FileUploadQueueTable>();
}

class SyncColumnTest : public EngineTest, public ::testing::WithParamInterface<ColumnCase> {
protected:
    QString table() const { return QString::fromLatin1(GetParam().table); }
    QString column() const { return QString::fromLatin1(GetParam().column); }
    int rowCount() {
        // A table name cannot be bound as a parameter, so it is joined into the text. It comes
        // from the fixed case list above.
        return int(db().selectBlocking(QStringLiteral("SELECT COUNT(*) FROM ") + table()).at(0, 0).toInteger());
    }
};

TEST_P(SyncColumnTest, ColumnObjectMatchesDeclaration) {
    const ColumnCase& c = GetParam();
    TableBase* t = db().tableBySqlName(table());
    // Both lookups are asserted before use, so an unknown name ends this case with a message
    // instead of a null dereference.
    ASSERT_NE(t, nullptr);
    const TableColumn* col = t->columnByName(column());
    ASSERT_NE(col, nullptr);
    // The comparison covers the whole definition text, including quotes, the written NULL and the
    // default, so a change in how definitions are generated shows up here for each column.
    EXPECT_EQ(col->definitionSql(), QString::fromUtf8(c.definition));
    EXPECT_EQ(col->fieldName(), QString::fromLatin1(c.field));
    EXPECT_EQ(col->nullable(), c.nullable);
    EXPECT_EQ(col->requiredOnInsert(), c.requiredOnInsert);
    EXPECT_EQ(col->tableName(), table());
    // The statement that created the file carries the same definition.
    EXPECT_TRUE(t->createStatement().contains(QString::fromUtf8(c.definition)));
}

TEST_P(SyncColumnTest, MinimalInsertStoresDefaultOrGivenValue) {
    WriteDao dao(db());
    // The fixture's table starts out empty, which is why the case list can expect the id 1 for the
    // first row.
    ops(table()).insert(dao, minimalRow(table()));
    const SqlResult r = db().selectBlocking(QStringLiteral("SELECT * FROM ") + table());
    ASSERT_EQ(r.rowCount(), 1);
    // The value is looked up by column name and compared together with its type: retry_count must
    // hold the integer 0, and a nullable column must hold NULL.
    EXPECT_EQ(r.value(0, column()), GetParam().storedAfterMinimalInsert)
        << r.value(0, column()).debugText().toStdString();
}

// The filter is a plain function pointer, which the lambdas without captures used below convert
// to. The matching entries are copied in their original order.
std::vector<ColumnCase> casesWhere(bool (*keep)(const ColumnCase&)) {
    std::vector<ColumnCase> out;
    for (const auto& c : columnCases())
        if (keep(c)) out.push_back(c);
    return out;
}

using RequiredColumnTest = SyncColumnTest;
using NullableColumnTest = SyncColumnTest;

// The alias shares the fixture but gives these tests a suite name of their own, so they can be run
// for the required columns alone.
TEST_P(RequiredColumnTest, MissingOnInsertIsRefusedBeforeSql) {
    ColumnMap row;
    // Everything but the tested column is present and valid, so validation must report exactly one
    // entry.
    for (const auto& [k, v] : minimalRow(table()))
        if (k != column()) row.insert(k, v);
    const TypedOps o = ops(table());

    const RowValidation asInsert = o.validate(db(), row, true);
    ASSERT_EQ(asInsert.size(), 1);
    // The entry names the C++ member: for the column table_name it reads tableName_.
    EXPECT_EQ(asInsert.entries()[0].first, QString::fromLatin1(GetParam().field));
    EXPECT_EQ(asInsert.entries()[0].second, QStringLiteral("This value was required, but isn't present"));
    // The same partial update passes as an update.
    EXPECT_TRUE(o.validate(db(), row, false).isEmpty());

    WriteDao dao(db());
    try {
        // The insert makes the same check before any SQL is sent. Without it, SQLite would refuse
        // the row with its own constraint error and not with this exception.
        o.insert(dao, row);
        FAIL() << "insert without a required column was accepted";
    } catch (const InvalidRowException& e) {
        // The message is put together from the partial row's text and one bullet line per problem.
        // For record_id that line names recordId, followed by the same reason as above.
        EXPECT_EQ(e.message(), QStringLiteral("Sorry, ") + o.companionText(row) +
                                   QStringLiteral(" cannot be used for that because: \n• ") +
                                   QString::fromLatin1(GetParam().field) +
                                   QStringLiteral(": This value was required, but isn't present\n"));
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("InvalidRowException: ") + e.message());
    }
    EXPECT_EQ(rowCount(), 0);
}

TEST_P(SyncColumnTest, PresentNullIsRefusedExactlyForNotNullColumns) {
    ColumnMap row = minimalRow(table());
    // The default SqlValue is NULL. The column is now present with a null value, which is a
    // different case from a column left out.
    row.insert(column(), SqlValue());
    const TypedOps o = ops(table());
    // A missing column is an error for inserts alone, but a null in a NOT NULL column is refused
    // for updates too.
    for (bool inserting : {true, false}) {
        const RowValidation v = o.validate(db(), row, inserting);
        if (GetParam().nullable) {
            EXPECT_TRUE(v.isEmpty()) << "inserting=" << inserting;
        } else {
            // This also applies to columns with a default, such as priority, because a default
            // replaces a missing value and not an explicit null. The id is refused as well,
            // although SQLite would assign a number for a NULL there.
            ASSERT_EQ(v.size(), 1) << "inserting=" << inserting;
            EXPECT_EQ(v.entries()[0].first, QString::fromLatin1(GetParam().field));
            EXPECT_EQ(v.entries()[0].second,
                      QStringLiteral("This column is not nullable and doesn't have a default value. Null fields thus "
                                     "can't be inserted."));
        }
    }
    WriteDao dao(db());
    if (GetParam().nullable) {
        o.insert(dao, row);
        EXPECT_TRUE(db().selectBlocking(QStringLiteral("SELECT * FROM ") + table()).value(0, column()).isNull());
    } else {
        EXPECT_THROW(o.insert(dao, row), InvalidRowException);
        EXPECT_EQ(rowCount(), 0);
    }
}

TEST_P(NullableColumnTest, UpdateLeavesAbsentColumnAloneAndWritesPresentNull) {
    WriteDao dao(db());
    ColumnMap row = minimalRow(table());
    // The value must differ from NULL, which is what the column would hold anyway. Otherwise a
    // kept value and one reset to its default would look the same.
    row.insert(column(), "before");
    const TypedOps o = ops(table());
    o.insert(dao, row);

    // Absent: another column changes, this one keeps its value.
    ColumnMap touchOther;
    // The other column has to exist in the table and must not be the one being tested; both names
    // used here belong to NOT NULL columns.
    const QString other = table() == u"sync_meta" ? QStringLiteral("last_sync_at") : QStringLiteral("created_at");
    touchOther.insert(other, "2027-01-01T00:00:00.000Z");
    // The empty condition means all rows, so the result of 1 is the single row inserted above.
    EXPECT_EQ(o.update(dao, touchOther, QString(), {}), 1);
    SqlResult r = db().selectBlocking(QStringLiteral("SELECT * FROM ") + table());
    EXPECT_EQ(r.value(0, column()), SqlValue("before"));
    EXPECT_EQ(r.value(0, other), SqlValue("2027-01-01T00:00:00.000Z"));

    // Present null: written as SQL NULL.
    ColumnMap setNull;
    // Together with the step above this shows the two meanings side by side: a column missing from
    // the map is not part of the update, while a null in the map overwrites the stored text.
    setNull.insert(column(), SqlValue());
    EXPECT_EQ(o.update(dao, setNull, QString(), {}), 1);
    r = db().selectBlocking(QStringLiteral("SELECT * FROM ") + table());
    EXPECT_TRUE(r.value(0, column()).isNull());
}

// Each TEST_P of the suite runs once per entry, and caseName supplies the readable ending of the
// test name.
INSTANTIATE_TEST_SUITE_P(AllSyncColumns, SyncColumnTest, ::testing::ValuesIn(columnCases()), caseName);
INSTANTIATE_TEST_SUITE_P(RequiredSyncColumns, RequiredColumnTest,
                         ::testing::ValuesIn(casesWhere([](const ColumnCase& c) { return c.requiredOnInsert; })),
                         caseName);
// The filtered list must not be empty, because GoogleTest reports a suite instantiated without any
// values as a failure.
INSTANTIATE_TEST_SUITE_P(NullableSyncColumns, NullableColumnTest,
                         ::testing::ValuesIn(casesWhere([](const ColumnCase& c) { return c.nullable; })), caseName);

using QueueIdTest = EngineTest;

// Queue order is id order, so an id is never handed out twice, not even the
// highest one after its row was sent and deleted.
TEST_F(QueueIdTest, DeletedHighestIdIsNotReused) {
    WriteDao dao(db());
    for (const char* name : {"sync_queue", "file_upload_queue"}) {
        SCOPED_TRACE(name);
        const QString table = QString::fromLatin1(name);
        const TypedOps o = ops(table);
        // On a new table the ids are 1 and 2. Row 2 is deleted and the next insert must get 3;
        // without AUTOINCREMENT, SQLite would take the highest remaining id plus one and hand out
        // 2 again.
        const qint64 first = o.insert(dao, minimalRow(table));
        const qint64 highest = o.insert(dao, minimalRow(table));
        ASSERT_GT(highest, first);
        db().executeBlocking(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE id = ?"), {highest});
        const qint64 next = o.insert(dao, minimalRow(table));
        EXPECT_GT(next, highest);
        const SqlResult ids =
            db().selectBlocking(QStringLiteral("SELECT id FROM ") + table + QStringLiteral(" ORDER BY id"));
        // The remaining ids are 1 and 3, so the gap stays and the older row is untouched.
        ASSERT_EQ(ids.rowCount(), 2);
        EXPECT_EQ(ids.at(0, 0).toInteger(), first);
        EXPECT_EQ(ids.at(1, 0).toInteger(), next);
    }
}

TEST(SyncTableDefinitions, EveryColumnIsCoveredByTheCaseTable) {
    // Only the table objects are read and no statement is sent, so the folder is neither created
    // nor needed.
    AppDatabase db(AppDatabaseOptions{QStringLiteral("/nonexistent-never-opened")});
    for (const char* name : {"sync_queue", "sync_meta", "file_upload_queue"}) {
        TableBase* t = db.tableBySqlName(QString::fromLatin1(name));
        ASSERT_NE(t, nullptr);
        QStringList inCases;
        for (const auto& c : columnCases())
            if (QLatin1String(c.table) == QLatin1String(name)) inCases << QString::fromLatin1(c.column);
        // Both lists are in declaration order and compared as such. A new column therefore needs a
        // case at the matching position, and a removed one must also leave the case list.
        EXPECT_EQ(inCases, t->spec().columnNames) << name;
    }
}

TEST(SyncTableDefinitions, CreateStatementsAreExact) {
    AppDatabase db(AppDatabaseOptions{QStringLiteral("/nonexistent-never-opened")});
    // The two-column key has to be a clause of its own at the end, since SQLite allows just one
    // column to be marked PRIMARY KEY. The queue tables mark the id column itself, because
    // AUTOINCREMENT is accepted nowhere else.
    EXPECT_EQ(db.table<SyncMetaTable>().createStatement(),
              QStringLiteral("CREATE TABLE IF NOT EXISTS \"sync_meta\" (\"table_name\" TEXT NOT NULL, "
                             "\"last_sync_at\" TEXT NOT NULL, \"user_id\" TEXT NOT NULL, PRIMARY KEY (\"table_name\", "
                             "\"user_id\"));"));
    EXPECT_EQ(db.table<SyncQueueTable>().createStatement(),
              QStringLiteral(
                  "CREATE TABLE IF NOT EXISTS \"sync_queue\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                  "\"user_id\" TEXT NOT NULL DEFAULT '', \"table_name\" TEXT NOT NULL, \"record_id\" TEXT NOT NULL, "
                  "\"operation\" TEXT NOT NULL, \"payload\" TEXT NOT NULL DEFAULT '{}', \"custom_type\" TEXT NULL, "
                  "\"op_id\" TEXT NULL, \"priority\" INTEGER NOT NULL DEFAULT 5, \"retry_count\" INTEGER NOT NULL "
                  "DEFAULT 0, \"error_message\" TEXT NULL, \"created_at\" TEXT NOT NULL, \"last_attempted_at\" TEXT "
                  "NULL);"));
    EXPECT_EQ(db.table<FileUploadQueueTable>().createStatement(),
              QStringLiteral(
                  "CREATE TABLE IF NOT EXISTS \"file_upload_queue\" (\"id\" INTEGER NOT NULL PRIMARY KEY "
                  "AUTOINCREMENT, \"user_id\" TEXT NOT NULL DEFAULT '', \"bucket_name\" TEXT NOT NULL, "
                  "\"file_path_local\" TEXT NOT NULL, \"file_path_remote\" TEXT NOT NULL, \"content_type\" TEXT NOT "
                  "NULL, \"parent_table\" TEXT NOT NULL, \"parent_id\" TEXT NOT NULL, \"parent_column\" TEXT NOT NULL, "
                  "\"status\" TEXT NOT NULL DEFAULT 'pending', \"retry_count\" INTEGER NOT NULL DEFAULT 0, "
                  "\"created_at\" TEXT NOT NULL);"));
    // The key is reported the same way whether it was declared as a table clause or on the column.
    EXPECT_EQ(db.table<SyncMetaTable>().primaryKey(), (QStringList{"table_name", "user_id"}));
    EXPECT_EQ(db.table<SyncQueueTable>().primaryKey(), (QStringList{"id"}));
}

TEST(SyncTableDefinitions, PartialUpdateTextShowsAbsentAndRowidOnlyWhereItExists) {
    // Members that are not named stay absent, and the text must say so. The rowid appears for this
    // table because it has no integer key; in the queue tables the id is itself SQLite's rowid.
    const SyncMetaTableCompanion meta{.tableName_ = "jobs", .userId = "u1"};
    EXPECT_EQ(meta.toString(), QStringLiteral("SyncMetaTableCompanion(tableName_: Value(jobs), lastSyncAt: "
                                              "Value.absent(), userId: Value(u1), rowid: Value.absent())"));
    // Setting a member to nullopt makes it present with the value null, so it prints as
    // Value(null), while the untouched members print as Value.absent().
    const SyncQueueTableCompanion queue{.tableName_ = "jobs", .operationCustomType = std::nullopt, .priority = 5};
    const QString text = queue.toString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("SyncQueueTableCompanion(id: Value.absent(), userId: Value.absent(), "
                                               "tableName_: Value(jobs)")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("operationCustomType: Value(null)")));
    EXPECT_TRUE(text.contains(QStringLiteral("priority: Value(5)")));
    // The closing bracket directly after the last column shows that no further entry follows it.
    EXPECT_TRUE(text.endsWith(QStringLiteral("lastAttemptedAt: Value.absent())")));
    EXPECT_FALSE(text.contains(QStringLiteral("rowid")));
    EXPECT_FALSE(FileUploadQueueTableCompanion{}.toString().contains(QStringLiteral("rowid")));
}

TEST(SyncTableDefinitions, ColumnMapsSeparateAbsentFromPresentNull) {
    const SyncQueueTableCompanion absent{.tableName_ = "jobs"};
    const SyncQueueTableCompanion presentNull{.tableName_ = "jobs", .errorMessage = std::nullopt};
    EXPECT_EQ(absent.toColumns().keys(), QStringList{"table_name"});
    // The keys come in the table's column order, not alphabetically: table_name stands before
    // error_message.
    EXPECT_EQ(presentNull.toColumns().keys(), (QStringList{"table_name", "error_message"}));
    EXPECT_TRUE(presentNull.toColumns().value(u"error_message").isNull());
    EXPECT_FALSE(absent == presentNull);
    // A round trip through the column map must keep an absent member and a present null apart, or
    // an update would clear columns that nobody meant to touch.
    EXPECT_TRUE(SyncQueueTableCompanion::fromColumns(presentNull.toColumns()) == presentNull);
    // Equal objects must have equal hashes, or lookups in Qt's hash containers would miss them.
    EXPECT_EQ(qHash(SyncQueueTableCompanion::fromColumns(presentNull.toColumns())), qHash(presentNull));
}

TEST(SyncTableDefinitions, RecordTextEqualityAndWriteColumns) {
    const SyncMetaTableData a{.tableName_ = "jobs", .lastSyncAt = "2026-01-01T00:00:00.000Z", .userId = "u1"};
    EXPECT_EQ(a.toString(),
              QStringLiteral("SyncMetaTableData(tableName_: jobs, lastSyncAt: 2026-01-01T00:00:00.000Z, userId: u1)"));
    SyncMetaTableData b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // A difference in one field is enough to make two records unequal.
    b.userId = "u2";
    EXPECT_FALSE(a == b);

    SyncQueueTableData q;
    q.id = 7;
    q.tableName_ = "jobs";
    // A full record has no absent state, so a null member is the one sign that a nullable column
    // should be left out of the write.
    q.errorMessage = std::nullopt;
    q.opId = "op";
    const ColumnMap cols = q.toColumns();
    // A record used for a write: NOT NULL columns always, nullable ones only when set.
    EXPECT_TRUE(cols.contains(u"op_id"));
    EXPECT_FALSE(cols.contains(u"error_message"));
    EXPECT_FALSE(cols.contains(u"custom_type"));
    // The retry count was not set on this record and is still written, with whatever the member
    // holds. A write from a record therefore replaces the table's defaults, whereas a Companion
    // leaves them in force.
    EXPECT_TRUE(cols.contains(u"retry_count"));
    EXPECT_TRUE(q.toString().contains(QStringLiteral("errorMessage: null")));
}

// The kind of error is compared for failing reads alone, and the id and table name for successful
// ones; the unused fields are just placeholders.
struct ReadCase {
    const char* name;
    const char* sql;  // one row with columns named like sync_queue's
    bool fails;
    RowReadException::Kind kind;
    qint64 id;
    const char* tableName;
};

TEST(SyncTableReader, ConvertsStoredValuesByColumnKind) {
    // The reader is run on hand-made rows, so every conversion rule is visible.
    QTemporaryDir dir;
    AppDatabase db(AppDatabaseOptions{dir.path()});
    // The text begins with a comma because it is appended to each case's SELECT, which supplies id
    // and table_name. Together they give the reader all thirteen columns, so the outcome depends
    // on those two values alone.
    const QString rest = QStringLiteral(
        ", 'u' AS user_id, 'r' AS record_id, 'INSERT' AS operation, '{}' AS payload, NULL AS custom_type, "
        "NULL AS op_id, 5 AS priority, 0 AS retry_count, NULL AS error_message, 'c' AS created_at, "
        "NULL AS last_attempted_at");
    // The second case tells truncating from rounding down: -3.9 must give -3 and not -4. The last
    // two separate text that is no number from a value that is missing, since each has its own
    // error kind.
    const std::vector<ReadCase> cases = {
        {"integer", "SELECT 3 AS id, 'jobs' AS table_name", false, {}, 3, "jobs"},
        {"real truncates toward zero", "SELECT -3.9 AS id, 'jobs' AS table_name", false, {}, -3, "jobs"},
        {"numeric text parses", "SELECT '42' AS id, 'jobs' AS table_name", false, {}, 42, "jobs"},
        {"number into text column", "SELECT 1 AS id, 5 AS table_name", false, {}, 1, "5"},
        {"non-numeric text fails", "SELECT 'x' AS id, 'jobs' AS table_name", true, RowReadException::Kind::Format, 0,
         ""},
        {"null in required column fails", "SELECT 1 AS id, NULL AS table_name", true, RowReadException::Kind::NullValue,
         0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SqlResult r = db.selectBlocking(QString::fromLatin1(c.sql) + rest);
        if (c.fails) {
            try {
                // The row reference points into the result r, so r has to stay alive while the row
                // is being read.
                db.table<SyncQueueTable>().map(SqlRowRef{&r, 0});
                ADD_FAILURE() << "read did not fail";
            } catch (const RowReadException& e) {
                EXPECT_EQ(e.kind(), c.kind);
            }
        } else {
            const SyncQueueTableData d = db.table<SyncQueueTable>().map(SqlRowRef{&r, 0});
            EXPECT_EQ(d.id, c.id);
            EXPECT_EQ(d.tableName_, QString::fromLatin1(c.tableName));
            EXPECT_EQ(d.priority, 5);
            EXPECT_FALSE(d.opId.has_value());
        }
    }
    // Prefixed keys: only "sync_meta.<column>" is read.
    const SqlResult prefixed = db.selectBlocking(QStringLiteral(
        "SELECT 'jobs' AS \"sync_meta.table_name\", 't' AS \"sync_meta.last_sync_at\", 'u1' AS \"sync_meta.user_id\", "
        "'other' AS user_id"));
    const SyncMetaTableData m = db.table<SyncMetaTable>().map(SqlRowRef{&prefixed, 0}, QStringLiteral("sync_meta"));
    EXPECT_EQ(m.userId, QStringLiteral("u1"));
    // Without the prefix the reader looks for plain names, and this row has just user_id under
    // one. The missing columns must raise an error and not be filled with empty values.
    EXPECT_THROW(db.table<SyncMetaTable>().map(SqlRowRef{&prefixed, 0}), RowReadException);
}

}  // namespace
}  // namespace qw::test
