// The client look-ups and writes of the access objects: the by-user read, the
// full-row write that keeps the record number, the soft delete, the rows that
// point at a client and the carried name, and the four newest-record queries.
#include "queries_fixture.h"

#include "data/queries/clients_dao.h"
#include "data/queries/invoices_dao.h"
#include "data/queries/jobs_dao.h"
#include "data/queries/properties_dao.h"
#include "data/queries/vehicles_dao.h"
#include "support/await_task.h"

#include <functional>

namespace qw::test {
namespace {

class ClientLinksTest : public QueriesTest {
protected:
    void client(const char* id, const char* user, Cells more = {}) {
        ColumnMap m;
        m.insert("id", QString::fromLatin1(id));
        m.insert("user_id", QString::fromLatin1(user));
        m.insert("name", QStringLiteral("N"));
        for (const auto& [name, value] : more) m.insert(QString::fromLatin1(name), value);
        db().insertBlocking(sqlgen::insertSql("clients", m), sqlgen::valuesOf(m));
    }
    SqlResult row(const QString& sql) { return db().selectBlocking(sql); }
    // The columns a table needs beyond id and owner.
    static ColumnMap requiredOf(const QString& table) {
        ColumnMap m;
        if (table == u"clients" || table == u"properties") m.insert("name", QStringLiteral("n"));
        if (table == u"properties") m.insert("address", QStringLiteral("a"));
        if (table == u"vehicles") {
            m.insert("make", QStringLiteral("m"));
            m.insert("model", QStringLiteral("m"));
        }
        if (table == u"jobs") {
            m.insert("title", QStringLiteral("t"));
            m.insert("scheduled_date", QStringLiteral("2025-01-01"));
        }
        return m;
    }
};

TEST_F(ClientLinksTest, GetByIdReadsOnlyTheUsersLiveClient) {
    client("c1", "u1");
    client("c2", "u1", {{"deleted_at", "2025-01-01T00:00:00.000Z"}});
    ClientsDao& dao = db().dao<ClientsDao>();
    EXPECT_TRUE(await(dao.getById("u1", "c1")).has_value());
    EXPECT_FALSE(await(dao.getById("u2", "c1")).has_value());  // another account's row on this device
    EXPECT_FALSE(await(dao.getById("u1", "c2")).has_value());
    EXPECT_FALSE(await(dao.getById("u1", "missing")).has_value());
}

TEST_F(ClientLinksTest, FullRowWritesKeepTheStoredRecordNumber) {
    ClientsDao& dao = db().dao<ClientsDao>();
    const Json map = Json::parse(R"({"id": "c1", "user_id": "u1", "name": "Ann", "notes": "n"})");
    await(dao.upsert(ClientsTableCompanion::fromMap(map, false)));
    db().executeBlocking("UPDATE clients SET record_no = 41, deleted_at = 'x'");
    // A replace without a number takes the stored one, even of a deleted row;
    // absent columns go back to their defaults.
    await(dao.upsert(
        ClientsTableCompanion::fromMap(Json::parse(R"({"id": "c1", "user_id": "u1", "name": "Bo"})"), true)));
    SqlResult r = row("SELECT name, notes, record_no, deleted_at, is_synced FROM clients");
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.value(0, u"name").toText(), "Bo");
    EXPECT_TRUE(r.value(0, u"notes").isNull());
    EXPECT_EQ(r.value(0, u"record_no").toInteger(), 41);
    EXPECT_TRUE(r.value(0, u"deleted_at").isNull());
    EXPECT_TRUE(r.value(0, u"is_synced").toBool());
    // A number given with the row wins; a new row without one has none.
    await(dao.upsert(ClientsTableCompanion::withRecordNo(ClientsTableCompanion::fromMap(map, true), 7)));
    await(dao.upsert(ClientsTableCompanion::fromMap(Json::parse(R"({"id": "c2", "user_id": "u1"})"), true)));
    r = row("SELECT id, record_no FROM clients ORDER BY id");
    EXPECT_EQ(r.at(0, 1).toInteger(), 7);
    EXPECT_TRUE(r.at(1, 1).isNull());
    // A row the table refuses reaches the caller.
    EXPECT_ANY_THROW(await(dao.upsert(ClientsTableCompanion::fromMap(Json::parse(R"({"name": "no id"})"), true))));
}

TEST_F(ClientLinksTest, SoftDeleteMarksOnlyTheUsersRow) {
    client("c1", "u1", {{"is_synced", 1}});
    client("c2", "u2", {{"is_synced", 1}});
    ClientsDao& dao = db().dao<ClientsDao>();
    EXPECT_EQ(await(dao.softDelete("c1", "u1", "2025-05-01T00:00:00.000Z")), 1);
    EXPECT_EQ(await(dao.softDelete("c2", "u1", "2025-05-01T00:00:00.000Z")), 0);
    const SqlResult r = row("SELECT id, deleted_at, local_updated_at, is_synced FROM clients ORDER BY id");
    EXPECT_EQ(r.at(0, 1).toText(), "2025-05-01T00:00:00.000Z");
    EXPECT_EQ(r.at(0, 2).toText(), "2025-05-01T00:00:00.000Z");
    EXPECT_FALSE(r.at(0, 3).toBool());
    EXPECT_TRUE(r.at(1, 1).isNull());
    EXPECT_TRUE(r.at(1, 3).toBool());
}

TEST_F(ClientLinksTest, RowsOfAClientAndTheCarriedName) {
    const SqlValue deleted = QStringLiteral("2025-01-01T00:00:00.000Z");
    for (const char* table : {"vehicles", "properties"}) {
        const auto insert = [this, table](Cells cells) {
            ColumnMap m = requiredOf(table);
            for (const auto& [name, value] : cells) m.insert(QString::fromLatin1(name), value);
            db().insertBlocking(sqlgen::insertSql(QString::fromLatin1(table), m), sqlgen::valuesOf(m));
        };
        insert({{"id", "a"},
                {"user_id", "u1"},
                {"client_id", "c1"},
                {"client_name", "Old"},
                {"created_at", "2025-01-01T00:00:00.000Z"},
                {"updated_at", "s1"}});
        insert({{"id", "b"},
                {"user_id", "u1"},
                {"client_id", "c1"},
                {"client_name", "New"},
                {"created_at", "2025-02-01T00:00:00.000Z"},
                {"updated_at", "s2"}});
        insert({{"id", "c"}, {"user_id", "u1"}, {"client_id", "c1"}, {"deleted_at", deleted}});
        insert({{"id", "d"}, {"user_id", "u2"}, {"client_id", "c1"}});
        insert({{"id", "e"}, {"user_id", "u1"}, {"client_id", "c2"}, {"updated_at", "s5"}});
    }
    for (const char* id : {"a", "b", "c", "d", "e"})
        insert("jobs", {{"id", id},
                        {"user_id", QString(id) == u"d" ? "u2" : "u1"},
                        {"title", "t"},
                        {"scheduled_date", "2025-01-01"},
                        {"client_id", QString(id) == u"e" ? "c2" : "c1"},
                        {"client_name", "Old"},
                        {"updated_at", "s0"},
                        {"deleted_at", QString(id) == u"c" ? deleted : SqlValue()}});
    insert("invoices", {{"id", "i1"},
                        {"user_id", "u1"},
                        {"client_id", "c1"},
                        {"invoice_no", "1"},
                        {"invoice_date", "d"},
                        {"due_date", "d"}});
    insert("invoices", {{"id", "i2"},
                        {"user_id", "u1"},
                        {"client_id", "c1"},
                        {"invoice_no", "2"},
                        {"invoice_date", "d"},
                        {"due_date", "d"},
                        {"deleted_at", deleted}});

    EXPECT_EQ(joined(idsOf(await(db().dao<VehiclesDao>().forClient("u1", "c1")))), "b,a");  // newest first
    EXPECT_EQ(joined(idsOf(await(db().dao<PropertiesDao>().forClient("u1", "c1")))), "b,a");
    QStringList jobs = idsOf(await(db().dao<JobsDao>().forClient("u1", "c1")));
    jobs.sort();
    EXPECT_EQ(joined(jobs), "a,b");
    EXPECT_EQ(joined(idsOf(await(db().dao<InvoicesDao>().forClient("u1", "c1")))), "i1");

    // Jobs take name and stamp; vehicles and properties only a differing name.
    EXPECT_EQ(await(db().dao<JobsDao>().setClientName("u1", "c1", "New", "s9")), 2);
    EXPECT_EQ(await(db().dao<VehiclesDao>().setClientName("u1", "c1", "New")), 1);
    EXPECT_EQ(await(db().dao<PropertiesDao>().setClientName("u1", "c1", "New")), 1);
    EXPECT_EQ(joined(idsOf(JobsTable::mapAll(row("SELECT * FROM jobs WHERE client_name = 'New' AND updated_at = 's9' "
                                                 "AND local_updated_at IS NOT NULL ORDER BY id")))),
              "a,b");
    for (const char* table : {"vehicles", "properties"}) {
        SCOPED_TRACE(table);
        const SqlResult r =
            row(QStringLiteral("SELECT id, client_name, updated_at FROM %1 ORDER BY id").arg(QLatin1String(table)));
        EXPECT_EQ(r.at(0, 1).toText(), "New");
        EXPECT_EQ(r.at(0, 2).toText(), "s1");  // the backend stamps the carried name, not this device
        for (int i : {2, 3, 4}) EXPECT_NE(r.at(i, 1).toText(), "New") << i;
    }
}

TEST_F(ClientLinksTest, AdoptServerStampNeedsASyncedRowWithTheNameAndTheOldStamp) {
    struct Case {
        const char* name;
        bool synced;
        const char* clientName;
        const char* stamp;
        const char* expected;
    };
    const Case cases[] = {
        {"all three hold", true, "New", "s1", "s2"},
        {"an unsynced edit wins", false, "New", "s1", "s1"},
        {"another name since", true, "Other", "s1", "s1"},
        {"another stamp since", true, "New", "s0", "s0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* table : {"vehicles", "properties"}) {
            db().executeBlocking(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
            ColumnMap m = requiredOf(table);
            m.insert("id", QStringLiteral("v1"));
            m.insert("user_id", QStringLiteral("u1"));
            m.insert("client_name", QString::fromLatin1(c.clientName));
            m.insert("updated_at", QString::fromLatin1(c.stamp));
            m.insert("is_synced", c.synced);
            db().insertBlocking(sqlgen::insertSql(QString::fromLatin1(table), m), sqlgen::valuesOf(m));
        }
        await(db().dao<VehiclesDao>().adoptServerStamp("v1", "New", "s2", "s1"));
        await(db().dao<PropertiesDao>().adoptServerStamp("v1", "New", "s2", "s1"));
        EXPECT_EQ(row("SELECT updated_at FROM vehicles").at(0, 0).toText(), c.expected);
        EXPECT_EQ(row("SELECT updated_at FROM properties").at(0, 0).toText(), c.expected);
    }
}

// One case, four tables: each query must hold it.
TEST_F(ClientLinksTest, LatestRowOfEachTable) {
    using Latest = std::function<std::optional<QString>(const QString& user)>;
    struct Table {
        const char* name;
        Latest latest;
    };
    auto idOf = [](const auto& row) { return row ? std::optional<QString>(row->id) : std::nullopt; };
    const Table tables[] = {
        {"clients", [&](const QString& u) { return idOf(await(db().dao<ClientsDao>().latestClientRow(u))); }},
        {"vehicles", [&](const QString& u) { return idOf(await(db().dao<VehiclesDao>().latestVehicleRow(u))); }},
        {"properties", [&](const QString& u) { return idOf(await(db().dao<PropertiesDao>().latestPropertyRow(u))); }},
        {"jobs", [&](const QString& u) { return idOf(await(db().dao<JobsDao>().latestJobRow(u))); }},
    };
    struct Row {
        const char* id;
        const char* user;
        const char* created;  // nullptr: NULL
        const char* updated;
        bool deleted;
    };
    struct Case {
        const char* name;
        std::vector<Row> rows;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"no rows", {}, std::nullopt},
        {"a newer deleted row is never returned",
         {{"old", "u1", "2025-01-01T00:00:00Z", nullptr, false}, {"new", "u1", "2025-06-01T00:00:00Z", nullptr, true}},
         "old"},
        {"no creation time: ranked by the update time",
         {{"created", "u1", "2025-01-01T00:00:00Z", "2025-01-01T00:00:00Z", false},
          {"updated", "u1", nullptr, "2025-03-01T00:00:00Z", false},
          {"neither", "u1", nullptr, nullptr, false}},
         "updated"},
        {"the creation time decides over a later update",
         {{"a", "u1", "2025-02-01T00:00:00Z", "2025-02-01T00:00:00Z", false},
          {"b", "u1", "2025-01-01T00:00:00Z", "2025-09-01T00:00:00Z", false}},
         "a"},
        {"a row with neither time comes last", {{"neither", "u1", nullptr, nullptr, false}}, "neither"},
        {"another user's newer row stays out",
         {{"mine", "u1", "2025-01-01T00:00:00Z", nullptr, false},
          {"theirs", "u2", "2025-06-01T00:00:00Z", nullptr, false}},
         "mine"},
    };
    for (const Table& t : tables) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(t.name) + ": " + c.name);
            db().executeBlocking(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t.name)));
            for (const Row& r : c.rows) {
                ColumnMap m = requiredOf(QString::fromLatin1(t.name));
                m.insert("id", QString::fromLatin1(r.id));
                m.insert("user_id", QString::fromLatin1(r.user));
                m.insert("created_at", r.created ? SqlValue(QString::fromLatin1(r.created)) : SqlValue());
                m.insert("updated_at", r.updated ? SqlValue(QString::fromLatin1(r.updated)) : SqlValue());
                m.insert("deleted_at", r.deleted ? SqlValue(QStringLiteral("2025-07-01T00:00:00Z")) : SqlValue());
                db().insertBlocking(sqlgen::insertSql(QString::fromLatin1(t.name), m), sqlgen::valuesOf(m));
            }
            EXPECT_EQ(t.latest("u1"), c.expected);
        }
    }
}

}  // namespace
}  // namespace qw::test
