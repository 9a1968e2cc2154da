// Files of older releases, built here by taking away from a new file what
// arrived after their version, are opened and must end with the schema of a
// new file, keep their rows, and survive a refused step unharmed.
#include "data/app_database.h"
#include "data/sql_connection.h"
#include "data/tables/all_tables.h"
#include "data/tables/schema_upgrade.h"
#include "search/search_sql_functions.h"
#include "support/created_tables.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace qw {
namespace {

// What each release added. A column entry with no column is a whole table.
struct Addition {
    // The release that brought the entry in. A fixture of version v loses the entries whose number
    // is greater than v, so an entry of 12 is gone from a file of 10 and still there in a file of
    // 12.
    int version;
    const char* table;
    const char* column;
};

// The table is read backwards by buildFixture: what stands here is taken out of a new file. A new
// step needs its entry here, because without one the fixtures would already hold the column and
// the step would have nothing to prove. The order of entries is that of the release numbers, not
// that in which the steps run.
const std::vector<Addition>& additions() {
    static const std::vector<Addition> all = {
        {2, "sync_queue", "user_id"},
        {2, "file_upload_queue", "user_id"},
        {3, "sync_queue", "last_attempted_at"},
        {5, "form_links", "updated_at"},
        {8, "vehicles", "images"},
        {8, "vehicles", "pdfs"},
        {8, "properties", "images"},
        {8, "properties", "pdfs"},
        {8, "jobs", "pdfs"},
        {9, "expenses", "parent_recurring_id"},
        {10, "jobs", "manual_cost_tax_rate"},
        {11, "shop_status_cache", nullptr},
        {12, "clients", "deleted_at"},
        {12, "vehicles", "deleted_at"},
        {12, "properties", "deleted_at"},
        {12, "jobs", "deleted_at"},
        {12, "invoices", "deleted_at"},
        {12, "expenses", "deleted_at"},
        {12, "inventory", "deleted_at"},
        {12, "inbound_orders", "deleted_at"},
        {12, "vault", "deleted_at"},
        {12, "form_links", "deleted_at"},
        {12, "form_submissions", "deleted_at"},
        {12, "todos", "deleted_at"},
        {13, "user_settings_cache", "tax_mode"},
        {14, "jobs", "tax_mode"},
        {15, "clients", "country_code"},
        {16, "sync_queue", "op_id"},
        {16, "invoices", "local_pdf_path"},
        {16, "expenses", "local_pdf_path"},
        {16, "notification_preferences_cache", nullptr},
        {17, "invoices", "document_type"},
        {18, "inventory", "tax_rate"},
        {19, "inventory", "sale_location"},
        {19, "inventory", "pos_enabled"},
        {20, "user_settings_cache", "onboarding"},
        {21, "user_settings_cache", "full_name"},
        {22, "invoices", "tax_mode"},
        {23, "form_links", "scope"},
        {23, "form_links", "client_id"},
        {24, "jobs", "signature_url"},
        {24, "jobs", "signed_at"},
        {25, "jobs", "refunded_at"},
        {25, "jobs", "refunded_amount"},
        {25, "jobs", "refunded_tax"},
        {25, "invoices", "credit_note_of"},
        {26, "invoices", "refund_restock"},
        {27, "inventory", "price_2"},
        {28, "job_payments", nullptr},
        {28, "payment_connections", nullptr},
        {29, "invoices", "document_snapshot"},
        {30, "todos", "linked_type"},
        {30, "todos", "linked_id"},
        {31, "todos", "linked_name"},
        {32, "job_payments", "invoice_id"},
        {33, "job_payments", "card_last4"},
        {33, "job_payments", "card_brand"},
        {34, "expenses", "exclude_from_reports"},
        {35, "user_settings_cache", "purchase_basis"},
        {35, "inventory", "purchase_basis"},
        {35, "inventory", "purchase_tax_rate"},
        {36, "expenses", "linked_inbound_order_id"},
        {37, "clients", "record_no"},
        {37, "vehicles", "record_no"},
        {37, "properties", "record_no"},
        {37, "jobs", "record_no"},
        {38, "clients", "extra_phones"},
        {39, "card_slips", nullptr},
    };
    return all;
}

// AppDatabase is given only the directory and picks the file name itself, so a raw connection must
// build the same path to reach the same file.
QString dbPath(const QTemporaryDir& dir) { return QDir(dir.path()).filePath(AppDatabase::fileName()); }

// A file as the release of `version` left it, with a few rows in it.
void buildFixture(const QString& path, int version) {
    SqlConnection c(path);
    // The fixture starts with all tables in their newest form, and the lines below only take
    // things away.
    test::createAllTables(c);
    // The two unique indexes belong to steps 6 and 7 and have no entry in additions(). A fixture
    // of 5 loses both, one of 6 only the stock index. Without them the refusal tests can store
    // duplicates.
    if (version < 6) c.executeScript(QStringLiteral("DROP INDEX idx_invoices_user_invoice_no"));
    if (version < 7) c.executeScript(QStringLiteral("DROP INDEX idx_inventory_user_sku"));
    // Whole tables go first and are remembered, because the list can also hold later columns of
    // the same table. From 27, job_payments (28) is dropped, and the entries for its invoice_id
    // (32) and card columns (33) must be skipped, as altering a table that is gone would fail.
    // From 28 the table stays and loses just those three columns.
    QStringList dropped;
    for (const Addition& a : additions()) {
        if (a.version <= version || a.column) continue;
        c.executeScript(QStringLiteral("DROP TABLE ") + QString::fromLatin1(a.table));
        dropped << QString::fromLatin1(a.table);
    }
    for (const Addition& a : additions())
        if (a.version > version && a.column && !dropped.contains(QString::fromLatin1(a.table)))
            c.executeScript(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(a.table, a.column));
    // The stored number is what the upgrade starts from when the file is opened through
    // AppDatabase. Tests that call upgradeSchema directly pass the starting version themselves.
    c.setUserVersion(version);

    // Columns every release had.
    c.insert(QStringLiteral("INSERT INTO clients (id, user_id, name) VALUES ('c1', 'u1', 'Ada')"));
    c.insert(QStringLiteral("INSERT INTO jobs (id, user_id, title, scheduled_date) VALUES ('j1', 'u1', 'Key', 'd')"));
    // Two invoices with different numbers, so the unique index of step 6 can be built on the plain
    // fixture. RefusedStepTest adds a second A-1 to prevent that.
    c.insert(QStringLiteral(
        "INSERT INTO invoices (id, user_id, invoice_no, invoice_date, due_date) VALUES ('i1', 'u1', 'A-1', 'd', 'd')"));
    c.insert(QStringLiteral(
        "INSERT INTO invoices (id, user_id, invoice_no, invoice_date, due_date) VALUES ('i2', 'u1', 'A-2', 'd', 'd')"));
    c.insert(QStringLiteral("INSERT INTO inventory (id, user_id, name, sku) VALUES ('p1', 'u1', 'Blank', 'HU66')"));
    c.insert(QStringLiteral(
        "INSERT INTO sync_queue (table_name, record_id, operation, created_at) VALUES ('jobs', 'j1', 'UPDATE', 'd')"));
}

// One row of SQLite's table_info. The field pk is the column's place in the primary key, counted
// from 1, and 0 for a column outside it, so comparing it also checks the order of a composite key.
// The defaulted equality lets whole maps of columns be compared at once.
struct ColumnInfo {
    QString name, type, dflt;
    qint64 notNull, pk;
    bool operator==(const ColumnInfo&) const = default;
};

// Tables with their columns (in stored order) and the indexes of a file.
struct Schema {
    std::map<QString, std::vector<ColumnInfo>> tables;
    std::map<QString, QString> indexes;  // name -> "table: sql"
};

// Reads the schema from the file itself, through sqlite_master and table_info. Tables and indexes
// that SQLite keeps for its own use are not filtered out, so they have to agree between two files
// as well. CHECK constraints do not show up in table_info and are therefore not part of the
// result.
Schema schemaOf(SqlConnection& c) {
    Schema s;
    const SqlResult tables = c.select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    for (int i = 0; i < tables.rowCount(); ++i) {
        const QString t = tables.at(i, 0).toText();
        // Sorting by cid gives the stored column order, which the step order tests depend on.
        const SqlResult info = c.select(QStringLiteral("SELECT * FROM pragma_table_info(?) ORDER BY cid"), {t});
        auto& cols = s.tables[t];
        for (int r = 0; r < info.rowCount(); ++r)
            cols.push_back({info.value(r, u"name").toText(), info.value(r, u"type").toText(),
                            info.value(r, u"dflt_value").debugText(), info.value(r, u"notnull").toInteger(),
                            info.value(r, u"pk").toInteger()});
    }
    // Indexes that SQLite creates for UNIQUE and PRIMARY KEY constraints have NULL in the sql
    // column, which is why that value is read with debugText and not as text.
    const SqlResult idx =
        c.select(QStringLiteral("SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'index'"));
    for (int i = 0; i < idx.rowCount(); ++i)
        s.indexes[idx.at(i, 0).toText()] = idx.at(i, 1).toText() + QStringLiteral(": ") + idx.at(i, 2).debugText();
    return s;
}

// Column order differs where a step appended a column; everything else must not.
std::map<QString, std::vector<ColumnInfo>> byName(std::map<QString, std::vector<ColumnInfo>> tables) {
    // The maps come in by value, so the sorting touches a copy and the caller's Schema keeps its
    // stored order.
    for (auto& [t, cols] : tables)
        std::sort(cols.begin(), cols.end(), [](const ColumnInfo& a, const ColumnInfo& b) { return a.name < b.name; });
    return tables;
}

// Names in stored order. A table that is not in the schema makes at() throw, which fails the test.
QStringList columnNames(const Schema& s, const QString& table) {
    QStringList out;
    for (const ColumnInfo& c : s.tables.at(table)) out << c.name;
    return out;
}

// The reference is a file made by AppDatabase in an empty directory, not by the createAllTables
// used for the fixtures, so upgraded files are measured against what the program itself creates.
// It is built once per test process and handed out as a copy.
Schema freshSchema() {
    static const Schema fresh = [] {
        QTemporaryDir dir;
        {
            // The inner scope closes the database before the raw connection reads the file. The
            // directory is declared before the connections, here and in the tests, so it is
            // removed after they are closed.
            AppDatabase db(AppDatabaseOptions{dir.path()});
            db.selectBlocking(QStringLiteral("SELECT 1"));
        }
        SqlConnection c(dbPath(dir));
        return schemaOf(c);
    }();
    return fresh;
}

// Compares tables first, then column counts, then each column, then indexes. The two asserts guard
// what follows: equal table lists make a.at(t) succeed, and equal sizes keep got[i] in range. A
// failed assert leaves only this function, and the calling test goes on.
void expectSameSchema(const Schema& upgraded, const Schema& fresh) {
    QStringList upgradedTables, freshTables;
    for (const auto& [t, cols] : upgraded.tables) upgradedTables << t;
    for (const auto& [t, cols] : fresh.tables) freshTables << t;
    ASSERT_EQ(upgradedTables, freshTables);
    const auto a = byName(upgraded.tables);
    const auto b = byName(fresh.tables);
    for (const auto& [t, cols] : b) {
        const auto& got = a.at(t);
        ASSERT_EQ(got.size(), cols.size()) << t.toStdString();
        for (size_t i = 0; i < cols.size(); ++i) {
            EXPECT_EQ(got[i].name, cols[i].name) << t.toStdString();
            EXPECT_EQ(got[i].type, cols[i].type) << t.toStdString() << "." << cols[i].name.toStdString();
            EXPECT_EQ(got[i].notNull, cols[i].notNull) << t.toStdString() << "." << cols[i].name.toStdString();
            EXPECT_EQ(got[i].dflt, cols[i].dflt) << t.toStdString() << "." << cols[i].name.toStdString();
            EXPECT_EQ(got[i].pk, cols[i].pk) << t.toStdString() << "." << cols[i].name.toStdString();
        }
    }
    // Index definitions are compared by their SQL text, so a step has to create an index with the
    // same wording as a new file, not merely with the same columns.
    EXPECT_EQ(upgraded.indexes, fresh.indexes);
}

// Opens the file the way the program does and returns the stored version.
int openThroughDatabase(const QTemporaryDir& dir) {
    // The database is closed on return, so callers can open the file with a raw connection
    // afterwards. A refused step comes out of here as SchemaUpgradeException, which the refusal
    // tests catch.
    AppDatabase db(AppDatabaseOptions{dir.path()});
    return int(db.selectBlocking(QStringLiteral("PRAGMA user_version")).at(0, 0).toInteger());
}

// The table name is joined into the statement because SQL cannot bind an identifier as a
// parameter.
qint64 count(SqlConnection& c, const QString& table) {
    return c.select(QStringLiteral("SELECT COUNT(*) FROM ") + table).at(0, 0).toInteger();
}

class UpgradeFromVersionTest : public ::testing::TestWithParam<int> {};

TEST_P(UpgradeFromVersionTest, ReachesTheNewFileSchemaAndKeepsRows) {
    QTemporaryDir dir;
    buildFixture(dbPath(dir), GetParam());
    EXPECT_EQ(openThroughDatabase(dir), AppDatabase::schemaVersion);

    SqlConnection c(dbPath(dir));
    expectSameSchema(schemaOf(c), freshSchema());
    // The version is written out here, while the check above uses the constant. Raising
    // schemaVersion makes this line fail until the expectations are brought up to the new release.
    EXPECT_EQ(c.userVersion(), 39);
    EXPECT_EQ(count(c, QStringLiteral("clients")), 1);
    EXPECT_EQ(count(c, QStringLiteral("invoices")), 2);
    EXPECT_EQ(count(c, QStringLiteral("sync_queue")), 1);

    // Old rows take the defaults of the columns added under them, and read as records.
    const SqlResult jobs = c.select(QStringLiteral("SELECT * FROM jobs"));
    // The same values are expected whether the step or the table definition supplied them. From
    // 10, the tax_mode of step 14 is added beneath an existing job; from 16, the column is already
    // there when the job is inserted. Both ways must give "exclusive".
    const auto job = JobsTable::mapAll(jobs).at(0);
    EXPECT_EQ(job.pdfs, QStringLiteral("[]"));
    EXPECT_EQ(job.taxMode, QStringLiteral("exclusive"));
    EXPECT_EQ(job.refundedAmount, 0.0);
    EXPECT_FALSE(job.recordNo.has_value());
    // The select has no ORDER BY, so either invoice may come first. The check holds for both,
    // since neither row sets a document type.
    const auto invoice = InvoicesTable::mapAll(c.select(QStringLiteral("SELECT * FROM invoices"))).at(0);
    EXPECT_EQ(invoice.documentType, QStringLiteral("invoice"));
    const auto item = InventoryTable::mapAll(c.select(QStringLiteral("SELECT * FROM inventory"))).at(0);
    EXPECT_FALSE(item.posEnabled);
    EXPECT_EQ(item.purchaseBasis, QStringLiteral("net"));
    const auto op = SyncQueueTable::mapAll(c.select(QStringLiteral("SELECT * FROM sync_queue"))).at(0);
    EXPECT_EQ(op.tableName_, QStringLiteral("jobs"));
}

// Some versions sit on both sides of a change. 5 lacks both unique indexes and 6 only the second;
// 27 has no job_payments table, while 28 has it without its later columns. 37 is the shortest way
// up, with only extra_phones and card_slips to add.
INSTANTIATE_TEST_SUITE_P(Versions, UpgradeFromVersionTest, ::testing::Values(1, 5, 6, 10, 16, 26, 27, 28, 32, 37));

// Columns a step appends go last, in the order the steps run.
TEST(UpgradeStepOrder, StepsRunInTheirListedOrder) {
    struct Case {
        int from;
        const char* table;
        QStringList lastColumns;
    };
    const std::vector<Case> cases = {
        // From 26: step 35 before step 27, though 27 is the lower number.
        {26, "inventory", {"purchase_basis", "purchase_tax_rate", "price_2"}},
        {28, "todos", {"linked_name", "linked_type", "linked_id"}},
        {37, "clients", {"extra_phones"}},
        {36, "clients", {"extra_phones", "record_no"}},
        {10,
         "jobs",
         {"deleted_at", "tax_mode", "signature_url", "signed_at", "refunded_at", "refunded_amount", "refunded_tax",
          "record_no"}},
    };
    for (const Case& tc : cases) {
        QTemporaryDir dir;
        buildFixture(dbPath(dir), tc.from);
        SqlConnection c(dbPath(dir));
        upgradeSchema(c, tc.from, 39);
        const QStringList cols = columnNames(schemaOf(c), QString::fromLatin1(tc.table));
        // Only the end of the list is compared: with three expected names, mid() starts at the
        // third column from the end. Columns the fixture already had do not matter.
        EXPECT_EQ(cols.mid(cols.size() - tc.lastColumns.size()), tc.lastColumns) << "from " << tc.from;
    }
}

// From 27 both tables are missing and are created during the upgrade, job_payments together with
// the columns of 32 and 33. The names are compared unsorted here, which expectSameSchema does not
// do, so a column appended afterwards in another place would show.
TEST(UpgradeStepOrder, TablesMadeWholeByALaterStepKeepTheirDeclaredOrder) {
    QTemporaryDir dir;
    buildFixture(dbPath(dir), 27);
    SqlConnection c(dbPath(dir));
    upgradeSchema(c, 27, 39);
    const Schema s = schemaOf(c);
    EXPECT_EQ(columnNames(s, QStringLiteral("job_payments")),
              columnNames(freshSchema(), QStringLiteral("job_payments")));
    EXPECT_EQ(columnNames(s, QStringLiteral("payment_connections")),
              columnNames(freshSchema(), QStringLiteral("payment_connections")));
}

// The fixture really has the shape of release 30 and is only stamped 40. It still lacks later
// columns such as linked_name (31), so a step that ran by mistake would change the tables and be
// noticed.
TEST(UpgradeStepOrder, AFileOfANewerReleaseRunsNoStep) {
    QTemporaryDir dir;
    buildFixture(dbPath(dir), 30);
    SqlConnection c(dbPath(dir));
    c.setUserVersion(40);
    const Schema before = schemaOf(c);
    upgradeSchema(c, 40, 39);
    EXPECT_EQ(c.userVersion(), 40);
    EXPECT_EQ(byName(schemaOf(c).tables), byName(before.tables));
}

// Tables written out by the steps (no checks, no quoting) read like new ones.
TEST(UpgradeCreatedTables, ReadAlikeAndKeepTheirKeys) {
    QTemporaryDir dir;
    // At 10 neither shop_status_cache (11) nor notification_preferences_cache (16) exists, so both
    // tables used below were created by the upgrade.
    buildFixture(dbPath(dir), 10);
    SqlConnection c(dbPath(dir));
    upgradeSchema(c, 10, 39);
    c.insert(QStringLiteral("INSERT INTO shop_status_cache (id, user_id) VALUES ('s1', 'u1')"));
    const auto shop = ShopStatusCacheTable::mapAll(c.select(QStringLiteral("SELECT * FROM shop_status_cache"))).at(0);
    EXPECT_EQ(shop.status, QStringLiteral("open"));
    EXPECT_EQ(shop.businessHours, QStringLiteral("{}"));
    EXPECT_FALSE(shop.autoMode);
    // The same user and type are inserted twice; the second insert must throw, which proves that
    // the created table kept its unique key over that pair. The remaining columns are left out so
    // that the defaults are what gets read back.
    c.insert(QStringLiteral("INSERT INTO notification_preferences_cache (user_id, type) VALUES ('u1', 'low_stock')"));
    EXPECT_THROW(c.insert(QStringLiteral(
                     "INSERT INTO notification_preferences_cache (user_id, type) VALUES ('u1', 'low_stock')")),
                 SqliteException);
    const auto pref = NotificationPreferencesCacheTable::mapAll(
                          c.select(QStringLiteral("SELECT * FROM notification_preferences_cache")))
                          .at(0);
    EXPECT_TRUE(pref.enabled);
    EXPECT_TRUE(pref.isSynced);
    // No check constraint on the written-out tables: a 2 is stored and reads as true.
    c.execute(QStringLiteral("UPDATE shop_status_cache SET auto_mode = 2"));
    EXPECT_TRUE(
        ShopStatusCacheTable::mapAll(c.select(QStringLiteral("SELECT * FROM shop_status_cache"))).at(0).autoMode);
}

// A step that may not fail does: the upgrade is undone whole, the file keeps
// its version, rows and columns, and opens once the cause is gone.
struct RefusalCase {
    const char* name;
    int version;
    const char* duplicate;  // makes the step fail
    const char* cure;       // removes the cause, as the user would
    // Number of the step that builds the unique index the duplicate violates. It is expected both
    // from step() and in the message text.
    int failingStep;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of RefusalCase.
// Failure output then shows the case name and not the raw bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RefusedStepTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedStepTest, LeavesTheFileAsItWasAndRetriesCleanly) {
    const RefusalCase& tc = GetParam();
    QTemporaryDir dir;
    buildFixture(dbPath(dir), tc.version);
    Schema before;
    {
        SqlConnection c(dbPath(dir));
        // The duplicate can be stored because a fixture of this version does not have the index in
        // question yet. The schema is recorded after the insert and before the first attempt to
        // open.
        c.insert(QString::fromLatin1(tc.duplicate));
        before = schemaOf(c);
    }

    // Reaching FAIL() means the upgrade went through; it ends the test at once. An exception of
    // another type is not caught here and fails the test as well.
    try {
        openThroughDatabase(dir);
        FAIL() << "the upgrade should have stopped";
    } catch (const SchemaUpgradeException& e) {
        EXPECT_EQ(e.step(), tc.failingStep);
        EXPECT_EQ(e.fromVersion(), tc.version);
        EXPECT_TRUE(e.message().contains(QStringLiteral("UNIQUE constraint failed"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("step %1").arg(tc.failingStep))) << e.what();
    }
    {
        SqlConnection c(dbPath(dir));
        EXPECT_EQ(c.userVersion(), tc.version);
        const Schema after = schemaOf(c);
        // Compared without byName, so the column order must be untouched too. Any column that a
        // step added before the failure has to be gone again.
        EXPECT_EQ(after.tables, before.tables);
        EXPECT_EQ(after.indexes, before.indexes);
        // The fixture's rows plus the duplicate: from 1 there are 2 + 1 = 3 invoices and 1 stock
        // item, from 6 there are 2 invoices and 1 + 1 = 2 stock items.
        EXPECT_EQ(count(c, QStringLiteral("invoices")), tc.version < 6 ? 3 : 2);
        EXPECT_EQ(count(c, QStringLiteral("inventory")), tc.version < 6 ? 1 : 2);
        // Opening again fails the same way, not on a column added the first time.
        c.execute(QString::fromLatin1(tc.cure));
    }
    EXPECT_EQ(openThroughDatabase(dir), 39);
    SqlConnection c(dbPath(dir));
    expectSameSchema(schemaOf(c), freshSchema());
}

// The lambda turns the case name into part of the test name, so it may hold only letters, digits
// and underscores and must be unique in the list.
INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedStepTest,
    ::testing::Values(RefusalCase{"duplicate_invoice_number", 1,
                                  "INSERT INTO invoices (id, user_id, invoice_no, invoice_date, due_date) "
                                  "VALUES ('i3', 'u1', 'A-1', 'd', 'd')",
                                  "DELETE FROM invoices WHERE id = 'i3'", 6},
                      RefusalCase{"duplicate_sku", 6,
                                  "INSERT INTO inventory (id, user_id, name, sku) VALUES ('p2', 'u1', 'Other', 'HU66')",
                                  "UPDATE inventory SET sku = 'HU66-B' WHERE id = 'p2'", 7}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST(RefusedStep, SecondFailedOpenReportsTheSameStep) {
    QTemporaryDir dir;
    buildFixture(dbPath(dir), 1);
    {
        SqlConnection c(dbPath(dir));
        c.insert(QStringLiteral("INSERT INTO invoices (id, user_id, invoice_no, invoice_date, due_date) "
                                "VALUES ('i3', 'u1', 'A-1', 'd', 'd')"));
    }
    // The file is not repaired between the attempts. Had the first one left a raised version or
    // part of its changes behind, the second could stop at a different step or not at all.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            openThroughDatabase(dir);
            FAIL() << "the upgrade should have stopped";
        } catch (const SchemaUpgradeException& e) {
            EXPECT_EQ(e.step(), 6) << "attempt " << attempt;
        }
    }
}

// A file an older release left half-upgraded (a column of step 2 added, the
// version not raised) finishes instead of stopping on that column every time.
TEST(RefusedStep, HalfAppliedStepOfAnOlderReleaseIsTolerated) {
    QTemporaryDir dir;
    buildFixture(dbPath(dir), 1);
    {
        SqlConnection c(dbPath(dir));
        // Step 2 is only half done this way: sync_queue has its user_id, file_upload_queue does
        // not. The definition must equal that of a new file, because type, NOT NULL and default
        // are compared at the end.
        c.executeScript(QStringLiteral("ALTER TABLE sync_queue ADD COLUMN user_id TEXT NOT NULL DEFAULT ''"));
        // This column belongs to step 5, so the tolerance is checked for more than one step.
        c.executeScript(QStringLiteral("ALTER TABLE form_links ADD COLUMN updated_at TEXT"));
    }
    EXPECT_EQ(openThroughDatabase(dir), 39);
    SqlConnection c(dbPath(dir));
    expectSameSchema(schemaOf(c), freshSchema());
}

// New and upgraded files share the unique indexes, so the same writes fail in both.
TEST(UniqueIndexes, NewFilesHaveThemToo) {
    QTemporaryDir dir;
    {
        AppDatabase db(AppDatabaseOptions{dir.path()});
        db.selectBlocking(QStringLiteral("SELECT 1"));
    }
    SqlConnection c(dbPath(dir));
    // The stock list's name index folds with the search function, as every connection of the program does.
    registerSearchSqlFunctions(c.handle());
    const Schema s = schemaOf(c);
    EXPECT_TRUE(s.indexes.count(QStringLiteral("idx_invoices_user_invoice_no")));
    EXPECT_TRUE(s.indexes.count(QStringLiteral("idx_inventory_user_sku")));

    const QString invoice = QStringLiteral(
        "INSERT INTO invoices (id, user_id, invoice_no, invoice_date, due_date, deleted_at) VALUES (?, ?, ?, 'd', 'd', ?)");
    c.insert(invoice, {"i1", "u1", "N-1", "gone"});
    EXPECT_THROW(c.insert(invoice, {"i2", "u1", "N-1", SqlValue()}), SqliteException);  // soft-deleted still holds it
    // The key is the pair of user and number, so another user may hold N-1 as well. The next line
    // shows that the comparison is case-sensitive: n-1 does not collide with N-1.
    EXPECT_NO_THROW(c.insert(invoice, {"i3", "u2", "N-1", SqlValue()}));
    EXPECT_NO_THROW(c.insert(invoice, {"i4", "u1", "n-1", SqlValue()}));

    const QString item = QStringLiteral("INSERT INTO inventory (id, user_id, name, sku) VALUES (?, 'u1', 'x', ?)");
    struct SkuCase {
        const char* id;
        SqlValue sku;
        bool accepted;
    };
    // The cases run in order against one file and build on each other: p2 is refused only because
    // p1 already holds A1. The lower-case a1 of p3 is a different value, and p4 and p5 may both be
    // NULL since a unique index in SQLite treats NULLs as distinct.
    const std::vector<SkuCase> skus = {
        {"p1", "A1", true},       {"p2", "A1", false}, {"p3", "a1", true}, {"p4", SqlValue(), true},
        {"p5", SqlValue(), true}, {"p6", "", true},    {"p7", "", true},
    };
    for (const SkuCase& sc : skus) {
        if (sc.accepted)
            EXPECT_NO_THROW(c.insert(item, {sc.id, sc.sku})) << sc.id;
        else
            EXPECT_THROW(c.insert(item, {sc.id, sc.sku}), SqliteException) << sc.id;
    }
}

}  // namespace
}  // namespace qw
