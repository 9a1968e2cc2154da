// Filters, sorts and limits of the list queries, their live re-runs, the
// look-ups and the document write.
#include "queries_fixture.h"

#include "data/queries/clients_dao.h"
#include "data/queries/inbound_orders_dao.h"
#include "data/queries/inventory_dao.h"
#include "data/queries/invoices_dao.h"
#include "data/queries/job_payments_dao.h"
#include "data/queries/jobs_dao.h"
#include "data/queries/live_count.h"
#include "data/queries/properties_dao.h"
#include "data/queries/todos_dao.h"
#include "data/queries/vault_dao.h"
#include "data/queries/vehicles_dao.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <sqlite3.h>
#include <tuple>

namespace qw::test {
namespace {

class QueriesListTest : public QueriesTest {
protected:
    void job(const char* id, Cells extra = {}) {
        ColumnMap m;
        m.insert(QStringLiteral("id"), QString::fromLatin1(id));
        m.insert(QStringLiteral("user_id"), QStringLiteral("u1"));
        m.insert(QStringLiteral("title"), QStringLiteral("Job"));
        m.insert(QStringLiteral("scheduled_date"), QStringLiteral("2024-05-01T10:00:00.000000Z"));
        for (const auto& [name, value] : extra) {
            ColumnMap next;
            bool replaced = false;
            for (const auto& [k, v] : m) {
                if (k == QLatin1String(name)) {
                    next.insert(k, value);
                    replaced = true;
                } else {
                    next.insert(k, v);
                }
            }
            if (!replaced) next.insert(QString::fromLatin1(name), value);
            m = next;
        }
        db().insertBlocking(sqlgen::insertSql(QStringLiteral("jobs"), m), sqlgen::valuesOf(m));
    }

    // SQLite's plan of a statement, its steps joined by " | ".
    std::string planOf(const SelectStatement& s) { return queryPlan(s.sql(), s.params()); }

    QStringList jobs(JobListQuery q) {
        q.userId = QStringLiteral("u1");
        q.settings = fixtureSettings();
        return firstIds(db().dao<JobsDao>().watchForList(q));
    }
};

// The jobs list's two counts, with and without a status or a date range, are read off one
// index without touching the rows.
TEST_F(QueriesListTest, JobCountsReadOnlyTheirIndex) {
    struct Case {
        const char* name;
        std::function<void(JobListQuery&)> set;
        bool openOnly;
    };
    const std::vector<Case> cases = {
        {"all", [](JobListQuery&) {}, false},
        {"open", [](JobListQuery&) {}, true},
        {"a status", [](JobListQuery& q) { q.status = QStringLiteral("ACTIVE"); }, false},
        {"a status in a month",
         [](JobListQuery& q) {
             q.status = QStringLiteral("PENDING");
             q.dateFrom = QStringLiteral("2024-05-01T00:00:00.000000Z");
             q.dateTo = QStringLiteral("2024-05-31T23:59:59.000000Z");
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobListQuery q;
        q.userId = QStringLiteral("u1");
        q.settings = fixtureSettings();
        q.refunded = false;
        c.set(q);
        SelectStatement s = JobsDao::listStatement(q);
        if (c.openOnly) s.addWhere(QStringLiteral("status NOT IN ('COMPLETED', 'DONE', 'CANCEL')"));
        s.columns = QStringLiteral("COUNT(*)");
        s.orderBy.clear();
        s.limit.reset();
        const std::string text = planOf(s);
        EXPECT_NE(text.find("USING COVERING INDEX idx_jobs_user_counts"), std::string::npos) << text;
    }
}

// ---- jobs list: filters, sort, limit ------------------------------------

TEST_F(QueriesListTest, JobFiltersNarrowTheList) {
    job("a", {{"status", "DONE"},
              {"client_id", "c1"},
              {"vehicle_id", "v1"},
              {"refunded_at", "2024-06-01T00:00:00.000000Z"},
              {"scheduled_date", "2024-05-01T10:00:00.000000Z"}});
    job("b", {{"status", "PENDING"}, {"client_id", "c2"}, {"scheduled_date", "2024-05-02T10:00:00.000000Z"}});
    job("c", {{"status", "DONE"},
              {"client_id", "c1"},
              {"vehicle_id", "v2"},
              {"scheduled_date", "2024-05-03T10:00:00.000000Z"}});
    job("d", {{"user_id", "u2"}, {"status", "DONE"}, {"client_id", "c1"}});
    job("e", {{"deleted_at", "2024-06-01T00:00:00.000000Z"}, {"status", "DONE"}, {"client_id", "c1"}});

    struct Case {
        const char* name;
        std::function<void(JobListQuery&)> set;
        QStringList expected;  // in list order: scheduled_date descending
    };
    const std::vector<Case> table = {
        {"no filter", [](JobListQuery&) {}, {"c", "b", "a"}},
        {"status", [](JobListQuery& q) { q.status = QStringLiteral("DONE"); }, {"c", "a"}},
        {"client", [](JobListQuery& q) { q.clientId = QStringLiteral("c1"); }, {"c", "a"}},
        {"vehicle", [](JobListQuery& q) { q.vehicleId = QStringLiteral("v1"); }, {"a"}},
        {"refunded only", [](JobListQuery& q) { q.refunded = true; }, {"a"}},
        {"not refunded", [](JobListQuery& q) { q.refunded = false; }, {"c", "b"}},
        {"date range inclusive at both ends",
         [](JobListQuery& q) {
             q.dateFrom = QStringLiteral("2024-05-02T10:00:00.000000Z");
             q.dateTo = QStringLiteral("2024-05-03T10:00:00.000000Z");
         },
         {"c", "b"}},
        {"date from after date to",
         [](JobListQuery& q) {
             q.dateFrom = QStringLiteral("2024-05-03T00:00:00.000000Z");
             q.dateTo = QStringLiteral("2024-05-01T00:00:00.000000Z");
         },
         {}},
        {"limit keeps the first rows of the order", [](JobListQuery& q) { q.limit = 2; }, {"c", "b"}},
        {"filters with a search",
         [](JobListQuery& q) {
             q.status = QStringLiteral("DONE");
             q.searchText = QStringLiteral("#1");
         },
         {}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        JobListQuery q;
        c.set(q);
        EXPECT_EQ(joined(jobs(q)), joined(c.expected));
    }
}

TEST_F(QueriesListTest, JobSortsBreakTiesByIdAscending) {
    job("j3", {{"title", "beta"}, {"price", 10.0}, {"scheduled_date", "2024-05-01T10:00:00.000000Z"}});
    job("j1", {{"title", "beta"}, {"scheduled_date", "2024-05-01T10:00:00.000000Z"}});
    job("j2", {{"title", "Alpha"}, {"price", 30.0}, {"scheduled_date", "2024-04-01T10:00:00.000000Z"}});
    job("j4", {{"title", "alpha"}, {"price", 10.0}, {"scheduled_date", "2024-06-01T10:00:00.000000Z"}});

    struct Case {
        const char* name;
        JobSort sort;
        QStringList expected;
    };
    const std::vector<Case> table = {
        // Stored text, byte by byte: upper case before lower case.
        {"title ascending", JobSort::nameAz, {"j2", "j4", "j1", "j3"}},
        {"title descending", JobSort::nameZa, {"j1", "j3", "j4", "j2"}},
        {"recent", JobSort::recent, {"j4", "j1", "j3", "j2"}},
        // Jobs without a price come after all priced ones.
        {"price high", JobSort::priceHigh, {"j2", "j3", "j4", "j1"}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        JobListQuery q;
        const auto order = jobSortOrder(c.sort);
        q.sortColumn = order.column;
        q.descending = order.descending;
        EXPECT_EQ(joined(jobs(q)), joined(c.expected));
    }
}

// The first page of each list in its default order is read off an index in
// that order: no scan of the user's rows and no sort of them.
TEST_F(QueriesListTest, DefaultOrderFirstPageComesFromAnIndex) {
    auto withoutSearch = [](SelectStatement s) {
        s.columns = QStringLiteral("id");
        return s;
    };
    JobListQuery jobQuery;
    jobQuery.userId = QStringLiteral("u1");
    const auto jobOrder = jobSortOrder(JobSort::recent);
    jobQuery.sortColumn = jobOrder.column;
    jobQuery.descending = jobOrder.descending;
    VehicleListQuery vehicleQuery;
    vehicleQuery.userId = QStringLiteral("u1");
    const auto vehicleOrder = vehicleSortOrder(VehicleSort::recent);
    vehicleQuery.sortColumn = vehicleOrder.column;
    vehicleQuery.descending = vehicleOrder.descending;
    InvoiceListQuery invoiceQuery;
    invoiceQuery.userId = QStringLiteral("u1");
    const auto invoiceOrder = invoiceSortOrder(InvoiceSort::recent);
    invoiceQuery.sortColumn = invoiceOrder.column;
    invoiceQuery.descending = invoiceOrder.descending;
    InvoiceListQuery clientInvoiceQuery = invoiceQuery;
    clientInvoiceQuery.clientId = QStringLiteral("c1");
    clientInvoiceQuery.documentType = QStringLiteral("invoice");
    VaultRowsQuery vaultQuery;
    vaultQuery.userId = QStringLiteral("u1");
    auto stockQuery = [&](InventorySort sort) {
        InventoryListQuery q;
        q.userId = QStringLiteral("u1");
        q.sort = sort;
        return withoutSearch(InventoryDao::listStatement(q));
    };
    InboundListQuery inboundQuery;
    inboundQuery.userId = QStringLiteral("u1");
    // Clients: their list's "recent" order over the same WHERE.
    auto recentOf = [](const char* table) {
        SelectStatement s;
        s.table = QString::fromLatin1(table);
        s.addWhere(QStringLiteral("user_id = ? AND deleted_at IS NULL"), {QStringLiteral("u1")});
        s.orderBy << QStringLiteral("COALESCE(updated_at, created_at) DESC") << QStringLiteral("id ASC");
        s.limit = 30;
        return s;
    };
    struct Case {
        const char* index;
        SelectStatement statement;
    };
    const std::vector<Case> table = {
        {"idx_jobs_user_scheduled", withoutSearch(JobsDao::listStatement(jobQuery))},
        {"idx_vehicles_user_recent", withoutSearch(VehiclesDao::listStatement(vehicleQuery))},
        {"idx_invoices_user_date", withoutSearch(InvoicesDao::listStatement(invoiceQuery))},
        {"idx_invoices_user_client_date", withoutSearch(InvoicesDao::listStatement(clientInvoiceQuery))},
        {"idx_clients_user_recent", recentOf("clients")},
        {"idx_inventory_user_recent", stockQuery(InventorySort::recent)},
        {"idx_inventory_user_name", stockQuery(InventorySort::nameAz)},
        {"idx_inventory_user_price", stockQuery(InventorySort::priceLowHigh)},
        {"idx_vault_user_recent", withoutSearch(VaultDao::listStatement(vaultQuery))},
        {"idx_inbound_orders_user_recent", withoutSearch(InboundOrdersDao::listStatement(inboundQuery))},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.index);
        const std::string text = planOf(c.statement);
        EXPECT_NE(text.find(std::string("USING INDEX ") + c.index), std::string::npos) << text;
        EXPECT_EQ(text.find("TEMP B-TREE"), std::string::npos) << text;
    }
}

// A search that wants every match reads the search index's rows and sorts
// them, instead of walking all the user's rows in list order; a page of 30
// keeps the ordered walk, which ends early. Both give the same rows in the
// same order, ties by id.
TEST_F(QueriesListTest, EveryMatchOfASearchIsReadOffTheSearchIndex) {
    job("j1", {{"title", "Ali door"}, {"scheduled_date", "2024-05-03T10:00:00.000000Z"}});
    job("j2", {{"client_name", "Halil Kaya"}, {"scheduled_date", "2024-05-05T10:00:00.000000Z"}});
    job("j3", {{"title", "ALI safe"}, {"scheduled_date", "2024-05-03T10:00:00.000000Z"}});
    job("j0", {{"notes", "ali called"}, {"scheduled_date", "2024-05-03T10:00:00.000000Z"}});
    job("j4", {{"title", "Lock"}, {"scheduled_date", "2024-05-09T10:00:00.000000Z"}});
    job("j5", {{"title", "Ali"}, {"user_id", "u2"}});
    job("j6", {{"title", "Ali"}, {"deleted_at", "2024-05-02T10:00:00.000000Z"}});
    struct Case {
        qint64 limit;
        bool descending;
        const char* expected;
        const char* leadingIndex;  // the index the plan walks, or none
    };
    const Case cases[] = {
        {kAllRowsLimit, true, "j2,j0,j1,j3", nullptr},
        {kAllRowsLimit, false, "j0,j1,j3,j2", nullptr},
        {30, true, "j2,j0,j1,j3", "idx_jobs_user_scheduled"},
        {2, true, "j2,j0", "idx_jobs_user_scheduled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.limit) + (c.descending ? " descending" : " ascending"));
        JobListQuery q;
        q.limit = c.limit;
        q.descending = c.descending;
        q.sortColumn = JobSortColumn::scheduledDate;
        q.searchText = QStringLiteral("ali");
        EXPECT_EQ(joined(jobs(q)), c.expected);

        q.userId = QStringLiteral("u1");
        q.settings = fixtureSettings();
        const std::string text = planOf(JobsDao::listStatement(q));
        if (c.leadingIndex) {
            EXPECT_NE(text.find(std::string("USING INDEX ") + c.leadingIndex), std::string::npos) << text;
        } else {
            EXPECT_EQ(text.find("idx_jobs_user"), std::string::npos) << text;
            EXPECT_NE(text.find("SEARCH jobs USING INTEGER PRIMARY KEY"), std::string::npos) << text;
        }
    }

    // The vehicles list alike.
    VehicleListQuery v;
    v.userId = QStringLiteral("u1");
    v.settings = fixtureSettings();
    v.searchText = QStringLiteral("gol");
    for (const qint64 limit : {kAllRowsLimit, qint64(30)}) {
        SCOPED_TRACE(limit);
        v.limit = limit;
        const std::string text = planOf(VehiclesDao::listStatement(v));
        EXPECT_EQ(text.find("idx_vehicles_user_recent") != std::string::npos, limit == 30) << text;
    }

    // A page of the most recent properties matching a search walks the user's rows newest
    // first and stops at the page's end, instead of testing and sorting every row.
    PropertyListQuery p;
    p.userId = QStringLiteral("u1");
    p.settings = fixtureSettings();
    p.searchText = QStringLiteral("lock");
    p.limit = 30;
    p.sortColumn = PropertySortColumn::updatedAt;
    p.descending = true;
    const std::string propertiesPlan = planOf(PropertiesDao::listStatement(p));
    EXPECT_NE(propertiesPlan.find("USING INDEX idx_properties_user_recent"), std::string::npos) << propertiesPlan;
    EXPECT_EQ(propertiesPlan.find("TEMP B-TREE"), std::string::npos) << propertiesPlan;
}

// A searched list reads the word's rows off its table's search index instead of testing
// every row of the table; a word too short for the index tests them all.
TEST_F(QueriesListTest, RecordSearchesReadTheirSearchIndex) {
    for (const char* word : {"lock", "lo"}) {
        SCOPED_TRACE(word);
        const bool indexed = std::strlen(word) >= 3;
        const QString text = QString::fromLatin1(word);
        const auto searching = [&text](auto q) {
            q.userId = QStringLiteral("u1");
            q.searchText = text;
            q.settings = fixtureSettings();
            return q;
        };
        InvoiceListQuery invoices = searching(InvoiceListQuery{});
        invoices.documentType = QStringLiteral("invoice");
        const InboundListQuery inbound = searching(InboundListQuery{});
        const ClientRowsQuery clients = searching(ClientRowsQuery{});
        const PropertyListQuery properties = searching(PropertyListQuery{});
        const VaultRowsQuery vault = searching(VaultRowsQuery{});
        SelectStatement todos;
        todos.table = QStringLiteral("todos");
        todos.addWhere(QStringLiteral("user_id = ? AND deleted_at IS NULL"), {QStringLiteral("u1")});
        todos.addWhere(*TodosDao::searchFilter(text, {}, fixtureSettings(), true));
        const struct {
            std::string index;
            SelectStatement statement;
        } cases[] = {
            {InvoicesDao::searchIndex().indexTable().toStdString(), InvoicesDao::listStatement(invoices)},
            {InboundOrdersDao::searchIndex().indexTable().toStdString(), InboundOrdersDao::listStatement(inbound)},
            // The extra numbers' texts are in the index, so a word does not read every client.
            {ClientsDao::searchIndex().indexTable().toStdString(), ClientsDao::listStatement(clients)},
            // So are the unit names.
            {PropertiesDao::searchIndex().indexTable().toStdString(), PropertiesDao::listStatement(properties)},
            {VaultDao::searchIndex().indexTable().toStdString(), VaultDao::listStatement(vault)},
            {TodosDao::searchIndex().indexTable().toStdString(), todos},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.index);
            const std::string plan = planOf(c.statement);
            EXPECT_EQ(plan.find(c.index + " VIRTUAL TABLE") != std::string::npos, indexed) << plan;
        }
    }
}

// A typed record number with its prefix ("J-500") matches the numbered row or
// the word's text; a list walk in date order must not read every row for it.
TEST_F(QueriesListTest, PrefixedRecordNumberSearchReadsOnlyCandidateRows) {
    const auto prefixes = [](const QString& key) {
        if (key == QLatin1String("common.record_prefix_job")) return QStringLiteral("J-");
        if (key == QLatin1String("common.record_prefix_vehicle")) return QStringLiteral("V-");
        return key;
    };
    JobListQuery jobs;
    jobs.userId = QStringLiteral("u1");
    jobs.limit = 30;
    jobs.sortColumn = JobSortColumn::scheduledDate;
    jobs.descending = true;
    jobs.searchText = QStringLiteral("J-500");
    jobs.settings.translate = prefixes;
    VehicleListQuery vehicles;
    vehicles.userId = QStringLiteral("u1");
    vehicles.limit = 30;
    vehicles.searchText = QStringLiteral("V-500");
    vehicles.settings.translate = prefixes;
    struct Case {
        const char* index;
        SelectStatement statement;
    };
    const std::vector<Case> table = {
        {"idx_jobs_record_no", JobsDao::listStatement(jobs)},
        {"idx_vehicles_record_no", VehiclesDao::listStatement(vehicles)},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.index);
        const std::string text = planOf(c.statement);
        EXPECT_NE(text.find(std::string("USING COVERING INDEX ") + c.index), std::string::npos) << text;
        EXPECT_EQ(text.find("SCAN jobs"), std::string::npos) << text;
        EXPECT_EQ(text.find("SCAN vehicles"), std::string::npos) << text;
    }
}

// ---- documents list --------------------------------------------------------

TEST_F(QueriesListTest, DocumentTypeFilterAndSorts) {
    auto doc = [this](const char* id, const char* no, const char* type, std::optional<QString> client, double total,
                      const char* date) {
        insert("invoices", {{"id", id},
                            {"user_id", "u1"},
                            {"invoice_no", no},
                            {"document_type", type},
                            {"client_name", client},
                            {"total", total},
                            {"invoice_date", date},
                            {"due_date", date}});
    };
    doc("d2", "1", "invoice", QStringLiteral("omer"), 100.0, "2024-05-01T00:00:00.000000Z");
    doc("d1", "2", "credit_note", std::nullopt, -300.0, "2024-05-01T00:00:00.000000Z");
    doc("d3", "3", "quote", QStringLiteral("Zed"), 50.0, "2024-06-01T00:00:00.000000Z");
    doc("d4", "4", "invoice", QStringLiteral("Ömer"), 200.0, "2024-04-01T00:00:00.000000Z");
    doc("d5", "5", "receipt", QStringLiteral("Anna"), 10.0, "2024-03-01T00:00:00.000000Z");

    struct Case {
        const char* name;
        std::optional<QString> type;
        InvoiceSort sort;
        QStringList expected;
    };
    const std::vector<Case> table = {
        {"invoices list credit notes too", QStringLiteral("invoice"), InvoiceSort::recent, {"d1", "d2", "d4"}},
        {"quotes only", QStringLiteral("quote"), InvoiceSort::recent, {"d3"}},
        // NULL client sorts as an empty name; Ömer sorts with omer, then by id.
        {"name a-z", std::nullopt, InvoiceSort::nameAz, {"d1", "d5", "d2", "d4", "d3"}},
        {"name z-a", std::nullopt, InvoiceSort::nameZa, {"d3", "d2", "d4", "d5", "d1"}},
        {"recent, equal dates by id", std::nullopt, InvoiceSort::recent, {"d3", "d1", "d2", "d4", "d5"}},
        {"amount high", std::nullopt, InvoiceSort::amountHigh, {"d4", "d2", "d3", "d5", "d1"}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        InvoiceListQuery q;
        q.userId = QStringLiteral("u1");
        q.documentType = c.type;
        const auto order = invoiceSortOrder(c.sort);
        q.sortColumn = order.column;
        q.descending = order.descending;
        q.settings = fixtureSettings();
        EXPECT_EQ(joined(firstIds(db().dao<InvoicesDao>().watchForList(q))), joined(c.expected));
    }

    // The point-of-sale history sorts refunds by their size.
    SelectStatement s;
    s.table = QStringLiteral("invoices");
    s.columns = QStringLiteral("id");
    InvoicesDao::applySort(s, true, InvoiceSortColumn::total, true);
    const SqlResult r = db().selectBlocking(s.sql(), s.params());
    ASSERT_EQ(r.rowCount(), 5);
    EXPECT_EQ(r.at(0, 0).toText(), QStringLiteral("d1"));
}

// The invoices list's two counts (all and open) of a filter are read off one covering index,
// not the table, and count exactly the rows the list shows.
TEST_F(QueriesListTest, InvoiceListCountsReadOffACoveringIndex) {
    int number = 0;
    auto doc = [&](const char* type, const char* status, const char* date, const char* user = "u1",
                   const char* deleted = nullptr) {
        ++number;
        ColumnMap m;
        m.insert(QStringLiteral("id"), QStringLiteral("d%1").arg(number));
        m.insert(QStringLiteral("user_id"), QString::fromLatin1(user));
        m.insert(QStringLiteral("invoice_no"), QString::number(number));
        m.insert(QStringLiteral("document_type"), QString::fromLatin1(type));
        m.insert(QStringLiteral("status"), QString::fromLatin1(status));
        m.insert(QStringLiteral("invoice_date"), QString::fromLatin1(date));
        m.insert(QStringLiteral("due_date"), QString::fromLatin1(date));
        if (deleted) m.insert(QStringLiteral("deleted_at"), QString::fromLatin1(deleted));
        db().insertBlocking(sqlgen::insertSql(QStringLiteral("invoices"), m), sqlgen::valuesOf(m));
    };
    const char* march = "2024-03-10T10:00:00.000Z";
    const char* april = "2024-04-10T10:00:00.000Z";
    doc("invoice", "sent", march);
    doc("invoice", "paid", march);
    doc("invoice", "draft", april);
    doc("invoice", "overdue", april);
    doc("credit_note", "sent", march);
    doc("credit_note", "cancelled", april);
    doc("receipt", "sent", march);  // not an invoice
    doc("quote", "sent", march);
    doc("invoice", "sent", march, "u2");
    doc("invoice", "sent", march, "u1", april);  // deleted
    struct Case {
        const char* name;
        std::optional<QString> status;
        bool march;
        qint64 all, open;
        bool offTheCountIndex;  // a month alone is read off the date index
    };
    const Case cases[] = {
        {"no filter", std::nullopt, false, 6, 3, true},
        {"a status", QStringLiteral("sent"), false, 2, 2, true},
        {"a status in March", QStringLiteral("sent"), true, 2, 2, true},
        {"March", std::nullopt, true, 3, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InvoiceListQuery q;
        q.userId = QStringLiteral("u1");
        q.documentType = QStringLiteral("invoice");
        q.status = c.status;
        if (c.march) {
            q.dateFrom = QStringLiteral("2024-03-01T00:00:00.000Z");
            q.dateTo = QStringLiteral("2024-03-31T23:59:59.999Z");
        }
        q.settings = fixtureSettings();
        EXPECT_EQ(await(firstList(db().dao<InvoicesDao>().watchListCount(q))), std::vector<qint64>{c.all});
        EXPECT_EQ(await(firstList(db().dao<InvoicesDao>().watchOpenCount(q))), std::vector<qint64>{c.open});
        for (const bool open : {false, true}) {
            if (!c.offTheCountIndex) break;
            SelectStatement s = InvoicesDao::listStatement(q);
            if (open) s.addWhere(QStringLiteral("status NOT IN ('paid', 'draft', 'cancelled')"));
            s.columns = QStringLiteral("COUNT(*)");
            s.orderBy.clear();
            s.limit.reset();
            const std::string plan = planOf(s);
            EXPECT_NE(plan.find("USING COVERING INDEX idx_invoices_list_counts"), std::string::npos) << plan;
        }
    }
}

// ---- properties and vehicles ---------------------------------------------

TEST_F(QueriesListTest, PropertyTypeFilterIsExactAndSortsAreFolded) {
    auto prop = [this](const char* id, const char* name, const char* type, std::optional<QString> updated,
                       std::optional<QString> created) {
        insert("properties", {{"id", id},
                              {"user_id", "u1"},
                              {"name", name},
                              {"address", "x"},
                              {"property_type", type},
                              {"updated_at", updated},
                              {"created_at", created}});
    };
    prop("p1", "Élan", "properties.type_office", QStringLiteral("2024-01-01T00:00:00.000000Z"), std::nullopt);
    prop("p2", "elan", "properties.type_office ", std::nullopt, QStringLiteral("2024-03-01T00:00:00.000000Z"));
    prop("p3", "Bloom", "Properties.type_office", std::nullopt, std::nullopt);
    prop("p4", "Zulu", "properties.type_office", QStringLiteral("2024-02-01T00:00:00.000000Z"),
         QStringLiteral("2023-01-01T00:00:00.000000Z"));

    struct Case {
        const char* name;
        std::optional<QString> type;
        PropertySort sort;
        QStringList expected;
    };
    const std::vector<Case> table = {
        {"type filter exact", QStringLiteral("properties.type_office"), PropertySort::nameAz, {"p1", "p4"}},
        {"name a-z folded, ties by id", std::nullopt, PropertySort::nameAz, {"p3", "p1", "p2", "p4"}},
        {"name z-a folded, ties by id", std::nullopt, PropertySort::nameZa, {"p4", "p1", "p2", "p3"}},
        // Without updated_at the row sorts by created_at; with neither it comes last.
        {"recent", std::nullopt, PropertySort::recent, {"p2", "p4", "p1", "p3"}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        PropertyListQuery q;
        q.userId = QStringLiteral("u1");
        q.propertyType = c.type;
        const auto order = propertySortOrder(c.sort);
        q.sortColumn = order.column;
        q.descending = order.descending;
        q.settings = fixtureSettings();
        EXPECT_EQ(joined(firstIds(db().dao<PropertiesDao>().watchForList(q))), joined(c.expected));
    }
}

TEST_F(QueriesListTest, VehicleMakeFilterAndSort) {
    auto car = [this](const char* id, const char* make, const char* model, const char* updated) {
        insert("vehicles", {{"id", id}, {"user_id", "u1"}, {"make", make}, {"model", model}, {"updated_at", updated}});
    };
    car("v1", "ŠKODA", "Fabia", "2024-01-01T00:00:00.000000Z");
    car("v2", "Škoda", "octavia", "2024-03-01T00:00:00.000000Z");
    car("v3", "skoda", "Citigo", "2024-02-01T00:00:00.000000Z");
    car("v4", "Audi", "A4", "2024-04-01T00:00:00.000000Z");

    struct Case {
        const char* name;
        std::optional<QString> make;
        VehicleSort sort;
        QStringList expected;
    };
    const std::vector<Case> table = {
        // Only ASCII letters differ in case: Š and š are different makes.
        {"make filter ignores ASCII case", QStringLiteral("škODA"), VehicleSort::nameAz, {}},
        {"make filter with the same accented letter", QStringLiteral("ŠKODA"), VehicleSort::nameAz, {"v1", "v2"}},
        {"make filter plain", QStringLiteral("SKODA"), VehicleSort::nameAz, {"v3"}},
        {"make then model, folded", std::nullopt, VehicleSort::nameAz, {"v4", "v3", "v1", "v2"}},
        {"make then model, descending", std::nullopt, VehicleSort::nameZa, {"v2", "v1", "v3", "v4"}},
        {"recent", std::nullopt, VehicleSort::recent, {"v4", "v2", "v3", "v1"}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        VehicleListQuery q;
        q.userId = QStringLiteral("u1");
        q.make = c.make;
        const auto order = vehicleSortOrder(c.sort);
        q.sortColumn = order.column;
        q.descending = order.descending;
        q.settings = fixtureSettings();
        EXPECT_EQ(joined(firstIds(db().dao<VehiclesDao>().watchForList(q))), joined(c.expected));
    }
}

// The make order and the count card read the live rows of the user off an index (no sort of
// all rows, no walk of the table), with the rows and counts the conditions give: equal makes
// and models by id in both directions, deleted rows and another user's rows left out.
TEST_F(QueriesListTest, VehicleMakeOrderAndCountsComeFromAnIndex) {
    auto car = [this](const char* id, const char* make, SqlValue model, const char* user = "u1",
                      SqlValue deleted = SqlValue()) {
        insert("vehicles", {{"id", id},
                            {"user_id", user},
                            {"make", make},
                            {"model", model},
                            {"deleted_at", deleted},
                            {"updated_at", "2024-01-01T00:00:00.000000Z"}});
    };
    car("v5", "Ford", QStringLiteral("Transit"));
    car("v2", "ford", QStringLiteral("transit"));
    car("v9", "Ford", QStringLiteral("Transit"));
    car("v1", "Ford", QStringLiteral(""));
    car("v3", "Audi", QStringLiteral("A4"));
    car("v7", "Ford", QStringLiteral("Fiesta"));
    car("v4", "FORD", QStringLiteral("Transit"), "u1", QStringLiteral("2024-05-01T00:00:00.000000Z"));
    car("v0", "Audi", QStringLiteral("A3"), "u2");
    car("v8", "Ford", QStringLiteral("Ka"), "u2");

    struct Case {
        const char* name;
        VehicleSort sort;
        std::optional<QString> make;
        qint64 limit;
        QStringList expected;
        qint64 count;
    };
    const std::vector<Case> table = {
        {"make then model", VehicleSort::nameAz, std::nullopt, 30, {"v3", "v1", "v7", "v2", "v5", "v9"}, 6},
        // Descending by name, equal names still by id.
        {"descending", VehicleSort::nameZa, std::nullopt, 30, {"v2", "v5", "v9", "v7", "v1", "v3"}, 6},
        {"a page inside equal names", VehicleSort::nameAz, std::nullopt, 4, {"v3", "v1", "v7", "v2"}, 6},
        {"descending page", VehicleSort::nameZa, std::nullopt, 2, {"v2", "v5"}, 6},
        {"make chip", VehicleSort::nameAz, QStringLiteral("FORD"), 30, {"v1", "v7", "v2", "v5", "v9"}, 5},
        // Equal change times: by id.
        {"make chip, recent", VehicleSort::recent, QStringLiteral("ford"), 30, {"v1", "v2", "v5", "v7", "v9"}, 5},
        {"make chip without rows", VehicleSort::nameAz, QStringLiteral("Ka"), 30, {}, 0},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        VehicleListQuery q;
        q.userId = QStringLiteral("u1");
        q.make = c.make;
        q.limit = c.limit;
        const auto order = vehicleSortOrder(c.sort);
        q.sortColumn = order.column;
        q.descending = order.descending;
        q.settings = fixtureSettings();
        EXPECT_EQ(joined(firstIds(db().dao<VehiclesDao>().watchForList(q))), joined(c.expected));
        const std::vector<qint64> counts = await(firstList(db().dao<VehiclesDao>().countVehicles(q)));
        ASSERT_EQ(counts.size(), 1u);
        EXPECT_EQ(counts.front(), c.count);
    }

    auto countPlan = [this](const VehicleListQuery& q) {
        SelectStatement s = VehiclesDao::listStatement(q);
        s.columns = QStringLiteral("COUNT(*)");
        s.orderBy.clear();
        s.limit.reset();
        return planOf(s);
    };
    VehicleListQuery q;
    q.userId = QStringLiteral("u1");
    q.settings = fixtureSettings();
    q.sortColumn = VehicleSortColumn::make;
    for (const bool descending : {false, true}) {
        q.descending = descending;
        const std::string plan = planOf(VehiclesDao::listStatement(q));
        const std::string index = descending ? "idx_vehicles_user_make_desc " : "idx_vehicles_user_make ";
        EXPECT_NE(plan.find("USING INDEX " + index), std::string::npos) << plan;
        EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
    }
    const std::string all = countPlan(q);
    EXPECT_NE(all.find("USING COVERING INDEX idx_vehicles_user_make_chip"), std::string::npos) << all;
    q.make = QStringLiteral("ford");
    const std::string chip = countPlan(q);
    EXPECT_NE(chip.find("USING INDEX idx_vehicles_user_make_chip (user_id=? AND <expr>=? AND deleted_at=?)"),
              std::string::npos)
        << chip;
}

// The search of every matching vehicle (the client search and the vehicle pickers): all rows,
// most recently changed first.
TEST_F(QueriesListTest, AllRowsVehicleSearchReturnsEveryMatchNewestFirst) {
    for (int i = 0; i < 40; ++i) {
        const QString id = QStringLiteral("v%1").arg(i, 2, 10, QLatin1Char('0'));
        insert("vehicles",
               {{"id", id},
                {"user_id", "u1"},
                {"make", i % 2 ? "Ford" : "Fiat"},
                {"model", "M"},
                {"updated_at", QStringLiteral("2024-01-01T00:00:%1.000000Z").arg(i, 2, 10, QLatin1Char('0'))}});
    }
    VehicleListQuery q;
    q.userId = QStringLiteral("u1");
    q.limit = kAllRowsLimit;
    q.descending = true;
    q.sortColumn = VehicleSortColumn::updatedAt;
    q.searchText = QStringLiteral("ford");
    q.settings = fixtureSettings();
    const auto found = await(firstList(db().dao<VehiclesDao>().watchForList(q)));
    ASSERT_EQ(found.size(), 20u);
    EXPECT_EQ(found.front().id, QStringLiteral("v39"));
    EXPECT_EQ(found.back().id, QStringLiteral("v01"));
}

// ---- live re-runs ------------------------------------------------------------

TEST_F(QueriesListTest, LiveListRunsAgainOnceAfterABurstOfWritesToItsTable) {
    job("a");
    drainEvents();  // that write's notification comes before the list exists
    std::vector<QStringList> lists;
    JobListQuery q;
    q.userId = QStringLiteral("u1");
    ListStream<JobsTableData> stream = db().dao<JobsDao>().watchForList(q);
    stream.listen([&](const std::vector<JobsTableData>& rows) { lists.push_back(idsOf(rows)); });
    ASSERT_TRUE(waitUntil([&] { return lists.size() == 1; }));
    EXPECT_EQ(lists[0], QStringList{QStringLiteral("a")});

    // A write to another table does not re-run the list.
    insert("vehicles", {{"id", "v"}, {"user_id", "u1"}, {"make", "m"}, {"model", "m"}});
    drainEvents();
    timers_.advance(1000);
    EXPECT_EQ(timers_.starts(), 0);

    // Five writes 100 ms apart: one re-run, 400 ms after the last.
    for (int i = 0; i < 5; ++i) {
        job(QStringLiteral("b%1").arg(i).toLatin1().constData());
        drainEvents();
        timers_.advance(100);
    }
    timers_.advance(299);
    EXPECT_EQ(lists.size(), 1u);
    timers_.advance(1);
    ASSERT_TRUE(waitUntil([&] { return lists.size() == 2; }));
    EXPECT_EQ(lists[1].size(), 6);
    timers_.advance(5000);
    drainEvents();
    EXPECT_EQ(lists.size(), 2u);

    // Cancelled: later writes deliver nothing.
    stream.cancel();
    job("c");
    drainEvents();
    timers_.advance(1000);
    drainEvents();
    EXPECT_EQ(lists.size(), 2u);
}

TEST_F(QueriesListTest, LiveListReportsAQueryErrorAndEnds) {
    std::exception_ptr error;
    int lists = 0;
    // A column that does not exist: the query itself fails on the worker.
    ListStream<JobsTableData> stream = liveList<JobsTableData>(db(), {QStringLiteral("jobs")}, [](SqlConnection& c) {
        return JobsTable::mapAll(c.select(QStringLiteral("SELECT * FROM jobs WHERE no_such_column = 1")));
    });
    stream.listen([&](const std::vector<JobsTableData>&) { ++lists; }, [&](std::exception_ptr e) { error = e; });
    ASSERT_TRUE(waitUntil([&] { return bool(error); }));
    EXPECT_THROW(std::rethrow_exception(error), SqliteException);
    job("a");
    drainEvents();
    timers_.advance(1000);
    drainEvents();
    EXPECT_EQ(lists, 0);
}

// Kept watching: the failed read is reported, the stream stays open and the next change reads again.
TEST_F(QueriesListTest, LiveListKeptWatchingReportsAFailedReadAndReadsAgainOnTheNextChange) {
    auto runs = std::make_shared<std::atomic<int>>(0);
    ListStream<int> stream = liveList<int>(
        db(), {QStringLiteral("jobs")},
        [runs](SqlConnection& c) {
            if (++*runs == 1) c.select(QStringLiteral("SELECT no_such_column FROM jobs"));
            return std::vector<int>{runs->load()};
        },
        std::chrono::milliseconds(400), OnReadError::keepWatching);
    std::vector<int> lists;
    int errors = 0;
    stream.listen([&](const std::vector<int>& rows) { lists.push_back(rows.at(0)); },
                  [&](std::exception_ptr e) {
                      ++errors;
                      EXPECT_THROW(std::rethrow_exception(e), SqliteException);
                  });
    ASSERT_TRUE(waitUntil([&] { return errors == 1; }));
    EXPECT_TRUE(lists.empty());
    job("a");
    drainEvents();
    timers_.advance(400);
    ASSERT_TRUE(waitUntil([&] { return lists.size() == 1; }));
    EXPECT_EQ(lists, std::vector<int>{2});
    EXPECT_EQ(errors, 1);

    stream.cancel();
    job("b");
    drainEvents();
    timers_.advance(1000);
    drainEvents();
    EXPECT_EQ(lists.size(), 1u);
}

TEST_F(QueriesListTest, ChangesDuringARunGiveExactlyOneMoreRun) {
    auto runs = std::make_shared<std::atomic<int>>(0);
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    // The first run holds the worker until the test lets it go.
    ListStream<int> stream = liveList<int>(db(), {QStringLiteral("jobs")}, [runs, released](SqlConnection&) {
        const int n = ++*runs;
        if (n == 1) released.wait();
        return std::vector<int>{n};
    });
    std::vector<int> lists;
    stream.listen([&](const std::vector<int>& rows) { lists.push_back(rows.at(0)); });

    // Two settled bursts of changes while the first run is still on the worker.
    for (int burst = 0; burst < 2; ++burst) {
        db().notifyTablesUpdated({QStringLiteral("jobs")});
        drainEvents();
        timers_.advance(400);
    }
    EXPECT_TRUE(lists.empty());
    release->set_value();

    ASSERT_TRUE(waitUntil([&] { return lists.size() == 2; }));
    drainEvents();
    timers_.advance(1000);
    EXPECT_EQ(lists, (std::vector<int>{1, 2}));
    EXPECT_EQ(runs->load(), 2);
}

TEST_F(QueriesListTest, ListenerMayDropTheStreamInsideItsCallback) {
    job("a");
    drainEvents();
    JobListQuery q;
    q.userId = QStringLiteral("u1");
    int lists = 0;
    auto stream = std::make_unique<ListStream<QString>>(
        db().dao<JobsDao>().watchForList(q).map([](const JobsTableData& r) { return r.id; }));
    stream->listen([&](const std::vector<QString>&) {
        ++lists;
        stream.reset();
    });
    ASSERT_TRUE(waitUntil([&] { return lists == 1; }));
    job("b");
    drainEvents();
    timers_.advance(1000);
    drainEvents();
    EXPECT_EQ(lists, 1);
    EXPECT_EQ(timers_.activeCount(), 0);
}

TEST_F(QueriesListTest, FirstListOfAFailingQueryThrows) {
    auto failing = liveList<int>(db(), {QStringLiteral("jobs")}, [](SqlConnection& c) {
        c.select(QStringLiteral("SELECT no_such_column FROM jobs"));
        return std::vector<int>{};
    });
    EXPECT_THROW(await(firstList(std::move(failing))), SqliteException);
}

TEST_F(QueriesListTest, SignedOutStreamDeliversOneEmptyListAndEnds) {
    int lists = 0, ends = 0;
    size_t size = 99;
    ListStream<QString> s = ListStream<JobsTableData>::just({}).map([](const JobsTableData& r) { return r.id; });
    s.listen(
        [&](const std::vector<QString>& rows) {
            ++lists;
            size = rows.size();
        },
        {}, [&] { ++ends; });
    ASSERT_TRUE(waitUntil([&] { return ends == 1; }));
    EXPECT_EQ(lists, 1);
    EXPECT_EQ(size, 0u);
    EXPECT_THROW(s.listen([](const std::vector<QString>&) {}), std::logic_error);
}

// ---- look-ups --------------------------------------------------------------

TEST_F(QueriesListTest, LookUpsSkipDeletedRowsAndOtherUsersRows) {
    job("live");
    job("gone", {{"deleted_at", "2024-06-01T00:00:00.000000Z"}});
    job("theirs", {{"user_id", "u2"}});
    for (const char* id : {"live", "gone", "theirs"}) {
        const bool deleted = QLatin1String(id) == QLatin1String("gone");
        const char* user = QLatin1String(id) == QLatin1String("theirs") ? "u2" : "u1";
        const SqlValue deletedAt = deleted ? SqlValue("2024-06-01T00:00:00.000000Z") : SqlValue();
        insert("invoices", {{"id", id},
                            {"user_id", user},
                            {"invoice_no", id},
                            {"invoice_date", "d"},
                            {"due_date", "d"},
                            {"deleted_at", deletedAt}});
        insert("inventory", {{"id", id}, {"user_id", user}, {"name", "n"}, {"deleted_at", deletedAt}});
        insert("properties",
               {{"id", id}, {"user_id", user}, {"name", "n"}, {"address", "a"}, {"deleted_at", deletedAt}});
    }
    struct Case {
        const char* id;
        bool found;
    };
    const std::vector<Case> table = {{"live", true}, {"gone", false}, {"theirs", false}, {"missing", false}};
    for (const Case& c : table) {
        SCOPED_TRACE(c.id);
        const QString id = QString::fromLatin1(c.id);
        const auto j = await(db().dao<JobsDao>().findById(QStringLiteral("u1"), id));
        const auto i = await(db().dao<InvoicesDao>().findById(QStringLiteral("u1"), id));
        const auto s = await(db().dao<InventoryDao>().findById(QStringLiteral("u1"), id));
        const auto p = await(db().dao<PropertiesDao>().findById(QStringLiteral("u1"), id));
        EXPECT_EQ(j.has_value(), c.found);
        EXPECT_EQ(i.has_value(), c.found);
        EXPECT_EQ(s.has_value(), c.found);
        EXPECT_EQ(p.has_value(), c.found);
        if (c.found) {
            EXPECT_EQ(j->id, id);
            EXPECT_EQ(i->id, id);
            EXPECT_EQ(s->id, id);
            EXPECT_EQ(p->id, id);
        }
    }
}

TEST_F(QueriesListTest, PaymentsOfAnInvoiceOfEveryStatus) {
    auto pay = [this](const char* id, const char* user, const char* invoice, const char* status, bool deleted) {
        insert("job_payments", {{"id", id},
                                {"user_id", user},
                                {"job_id", ""},
                                {"invoice_id", invoice},
                                {"amount", 10.0},
                                {"currency", "EUR"},
                                {"method", "card"},
                                {"status", status},
                                {"deleted_at", deleted ? SqlValue("2024-01-01T00:00:00.000000Z") : SqlValue()}});
    };
    pay("p1", "u1", "i1", "pending", false);
    pay("p2", "u1", "i1", "confirmed", false);
    pay("p3", "u1", "i1", "failed", false);
    pay("p4", "u1", "i1", "refunded", false);
    pay("p5", "u2", "i1", "confirmed", false);
    pay("p6", "u1", "i1", "confirmed", true);
    pay("p7", "u1", "i2", "confirmed", false);

    QStringList ids =
        idsOf(await(db().dao<JobPaymentsDao>().paymentsForInvoice(QStringLiteral("u1"), QStringLiteral("i1"))));
    ids.sort();
    EXPECT_EQ(joined(ids), "p1,p2,p3,p4");
    EXPECT_TRUE(
        await(db().dao<JobPaymentsDao>().paymentsForInvoice(QStringLiteral("u1"), QStringLiteral("none"))).empty());
}

TEST_F(QueriesListTest, CreditNotesOfAnInvoice) {
    auto note = [this](const char* id, const char* user, const char* of, bool deleted) {
        insert("invoices", {{"id", id},
                            {"user_id", user},
                            {"invoice_no", id},
                            {"document_type", "credit_note"},
                            {"credit_note_of", of},
                            {"invoice_date", "d"},
                            {"due_date", "d"},
                            {"deleted_at", deleted ? SqlValue("2024-01-01T00:00:00.000000Z") : SqlValue()}});
    };
    note("c1", "u1", "i1", false);
    note("c2", "u1", "i2", false);
    note("c3", "u1", "i1", true);
    note("c4", "u2", "i1", false);
    note("c5", "u1", "i1", false);
    QStringList ids =
        idsOf(await(db().dao<InvoicesDao>().creditNotesQuery(QStringLiteral("u1"), QStringLiteral("i1"))));
    ids.sort();
    EXPECT_EQ(joined(ids), "c1,c5");
}

// ---- the document write --------------------------------------------------------

InvoicesTableCompanion document(const char* id, const char* user, const char* number) {
    InvoicesTableCompanion c;
    c.id = QString::fromLatin1(id);
    c.userId = QString::fromLatin1(user);
    c.invoiceNo = QString::fromLatin1(number);
    c.invoiceDate = QStringLiteral("2024-05-01T00:00:00.000000Z");
    c.dueDate = QStringLiteral("2024-05-15T00:00:00.000000Z");
    return c;
}

TEST_F(QueriesListTest, UpsertInsertsAndReplacesByIdInPlace) {
    InvoicesDao& dao = db().dao<InvoicesDao>();
    InvoicesTableCompanion first = document("a", "u1", "INV-1");
    first.status = QStringLiteral("sent");
    first.notes = QStringLiteral("keep?");
    const qint64 rowid = await(dao.upsert(first));
    EXPECT_GT(rowid, 0);
    const qint64 other = await(dao.upsert(document("b", "u1", "INV-2")));
    EXPECT_NE(other, rowid);

    // Same id, columns left out: the whole row is written, absent columns take their defaults.
    InvoicesTableCompanion again = document("a", "u1", "INV-1");
    again.total = 42.0;
    EXPECT_EQ(await(dao.upsert(again)), rowid);
    const auto stored = await(dao.findById(QStringLiteral("u1"), QStringLiteral("a")));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->total, 42.0);
    EXPECT_EQ(stored->status, QStringLiteral("draft"));
    EXPECT_FALSE(stored->notes.has_value());
    EXPECT_EQ(db().selectBlocking(QStringLiteral("SELECT rowid FROM invoices WHERE id = 'a'")).at(0, 0).toInteger(),
              rowid);

    // Renumbering a document to a free number is fine; another user's number is no clash.
    EXPECT_NO_THROW(await(dao.upsert(document("a", "u1", "INV-9"))));
    EXPECT_NO_THROW(await(dao.upsert(document("c", "u2", "INV-2"))));
}

TEST_F(QueriesListTest, UpsertWithAnotherDocumentsNumberFailsAndKeepsIt) {
    InvoicesDao& dao = db().dao<InvoicesDao>();
    InvoicesTableCompanion kept = document("a", "u1", "INV-1");
    kept.total = 250.0;
    await(dao.upsert(kept));
    await(dao.upsert(document("b", "u1", "INV-2")));

    struct Case {
        const char* name;
        InvoicesTableCompanion row;
    };
    const std::vector<Case> table = {
        {"new document with a taken number", document("new", "u1", "INV-1")},
        {"renumbering onto a taken number", document("b", "u1", "INV-1")},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        try {
            await(dao.upsert(c.row));
            ADD_FAILURE() << "the clash was accepted";
        } catch (const SqliteException& e) {
            EXPECT_EQ(e.extendedResultCode(), SQLITE_CONSTRAINT_UNIQUE);
        }
        const auto a = await(dao.findById(QStringLiteral("u1"), QStringLiteral("a")));
        ASSERT_TRUE(a);
        EXPECT_EQ(a->total, 250.0);
        const auto b = await(dao.findById(QStringLiteral("u1"), QStringLiteral("b")));
        ASSERT_TRUE(b);
        EXPECT_EQ(b->invoiceNo, QStringLiteral("INV-2"));
        EXPECT_FALSE(await(dao.findById(QStringLiteral("u1"), QStringLiteral("new"))));
    }
}

TEST_F(QueriesListTest, UpsertOfAnIncompleteRowIsRefusedBeforeAnySql) {
    InvoicesTableCompanion c;
    c.id = QStringLiteral("x");
    c.userId = QStringLiteral("u1");
    EXPECT_THROW(await(db().dao<InvoicesDao>().upsert(c)), InvalidRowException);
    EXPECT_FALSE(await(db().dao<InvoicesDao>().findById(QStringLiteral("u1"), QStringLiteral("x"))));
}

// A page of a search that only a pass over every row can answer (a phone number, an amount)
// is read from the matches found when they are few and walked in list order when they are
// many; either way it is the page the list's own statement gives: same rows, ties by id, no
// deleted row and no other user's row.
TEST_F(QueriesListTest, SearchPagesOfFewAndManyMatchesKeepTheListOrder) {
    db().runBlocking([](SqlConnection& c) {
        c.executeScript(QStringLiteral("BEGIN"));
        const auto at = [](int day) {
            return QStringLiteral("2024-05-%1T10:00:00.000Z").arg(day, 2, 10, QLatin1Char('0'));
        };
        for (int i = 0; i < 1200; ++i) {
            const QString n = QString::number(i);
            c.execute(QStringLiteral("INSERT INTO clients (id, user_id, name, phone, created_at, updated_at) "
                                     "VALUES (?, 'u1', 'Name', '0532 777 1234', ?, ?)"),
                      {QStringLiteral("m") + n, at(1 + i % 7), at(1 + i % 7)});
            c.execute(QStringLiteral("INSERT INTO jobs (id, user_id, title, price, scheduled_date) "
                                     "VALUES (?, 'u1', 'Job', 45.0, ?)"),
                      {QStringLiteral("m") + n, at(1 + i % 7)});
        }
        struct Few {
            const char* id;
            const char* user;
            const char* phone;
            int day;
            const char* deletedAt;
        };
        const Few few[] = {
            {"f2", "u1", "05321000042", 9, nullptr},  {"f1", "u1", "0532 100 0042", 9, nullptr},
            {"f3", "u1", "0532 1000042", 8, nullptr}, {"fd", "u1", "0532 1000042", 9, "2024-05-10T10:00:00.000Z"},
            {"fo", "u2", "0532 1000042", 9, nullptr},
        };
        for (const Few& f : few) {
            const SqlValue deleted = f.deletedAt ? SqlValue(QString::fromLatin1(f.deletedAt)) : SqlValue();
            c.execute(QStringLiteral("INSERT INTO clients (id, user_id, name, phone, created_at, updated_at, "
                                     "deleted_at) VALUES (?, ?, 'Ali', ?, ?, ?, ?)"),
                      {QString::fromLatin1(f.id), QString::fromLatin1(f.user), QString::fromLatin1(f.phone), at(f.day),
                       at(f.day), deleted});
            c.execute(QStringLiteral("INSERT INTO jobs (id, user_id, title, price, scheduled_date, deleted_at) "
                                     "VALUES (?, ?, 'Job', 123.0, ?, ?)"),
                      {QString::fromLatin1(f.id), QString::fromLatin1(f.user), at(f.day), deleted});
        }
        c.executeScript(QStringLiteral("COMMIT"));
    });

    // The ids the list's own statement gives, and whether the page would come from the pass.
    const auto walk = [this](const SelectStatement& s, const SearchIndexSpec& index) {
        std::pair<QStringList, bool> out;
        db().runBlocking([&](SqlConnection& conn) {
            refreshSearchIndex(conn.handle(), index);
            out.second = inOneRead(conn, [&] { return fewMatchesPage(conn, s).has_value(); });
            const SqlResult r = conn.select(s.sql(), s.params());
            for (int i = 0; i < r.rowCount(); ++i) out.first << r.value(i, u"id").toText();
        });
        return out;
    };
    struct Case {
        const char* text;
        ClientSortColumn clientSort;
        JobSortColumn jobSort;
        bool descending;
        bool readFromMatches;  // few matches: the page comes from the pass
        const char* leading;   // the page's first ids, when few
    };
    const Case cases[] = {
        {"0532 1000042", ClientSortColumn::updatedAt, JobSortColumn::scheduledDate, true, true, "f1,f2,f3"},
        {"0532 1000042", ClientSortColumn::name, JobSortColumn::title, false, true, "f1,f2,f3"},
        {"0532 1000042", ClientSortColumn::updatedAt, JobSortColumn::scheduledDate, false, true, "f3,f1,f2"},
        {"0532 7771234", ClientSortColumn::updatedAt, JobSortColumn::scheduledDate, true, false, nullptr},
        {"0532 7771234", ClientSortColumn::name, JobSortColumn::title, false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.descending ? " descending" : " ascending"));
        ClientRowsQuery q;
        q.userId = QStringLiteral("u1");
        q.settings = fixtureSettings();
        q.searchText = QString::fromUtf8(c.text);
        q.sortColumn = c.clientSort;
        q.descending = c.descending;
        const SelectStatement s = ClientsDao::listStatement(q);
        const auto [walked, fromMatches] = walk(s, ClientsDao::searchIndex());
        const QStringList got = firstIds(db().dao<ClientsDao>().watchForList(q));
        EXPECT_EQ(fromMatches, c.readFromMatches);
        EXPECT_EQ(joined(got), joined(walked));
        if (c.leading)
            EXPECT_EQ(joined(got), c.leading);
        else
            EXPECT_EQ(got.size(), 30);
    }

    // An amount: the jobs' prices.
    for (const auto& [text, few, leading] :
         {std::tuple{"123", true, "f1,f2,f3"}, std::tuple{"45", false, static_cast<const char*>(nullptr)}}) {
        for (const bool descending : {true, false}) {
            SCOPED_TRACE(std::string(text) + (descending ? " descending" : " ascending"));
            JobListQuery q;
            q.userId = QStringLiteral("u1");
            q.settings = fixtureSettings();
            q.searchText = QString::fromLatin1(text);
            q.sortColumn = JobSortColumn::title;
            q.descending = descending;
            const SelectStatement s = JobsDao::listStatement(q);
            const auto [walked, fromMatches] = walk(s, JobsDao::searchIndex());
            const QStringList got = jobs(q);
            EXPECT_EQ(fromMatches, few);
            EXPECT_EQ(joined(got), joined(walked));
            // Ids holding "123" match too, after the f rows.
            if (leading)
                EXPECT_EQ(joined(got.mid(0, 3)), leading);
            else
                EXPECT_EQ(got.size(), 30);
        }
    }

    // A word the search index finds keeps the walk.
    ClientRowsQuery word;
    word.userId = QStringLiteral("u1");
    word.settings = fixtureSettings();
    word.searchText = QStringLiteral("Ali");
    db().runBlocking([&](SqlConnection& conn) {
        refreshSearchIndex(conn.handle(), ClientsDao::searchIndex());
        EXPECT_FALSE(
            inOneRead(conn, [&] { return fewMatchesPage(conn, ClientsDao::listStatement(word)).has_value(); }));
    });
    EXPECT_EQ(joined(firstIds(db().dao<ClientsDao>().watchForList(word))), "f1,f2,f3");
}

}  // namespace
}  // namespace qw::test
