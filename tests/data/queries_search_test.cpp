// Searches of the list queries over one fixture database: every search text
// of the table below must give exactly the expected ids.
#include "queries_fixture.h"

#include "data/queries/inventory_dao.h"
#include "data/queries/invoices_dao.h"
#include "data/queries/jobs_dao.h"
#include "data/queries/properties_dao.h"
#include "data/queries/todos_dao.h"
#include "data/queries/vehicles_dao.h"
#include "search/relevance.h"

namespace qw::test {
namespace {

// The built-in property types of a new account.
const QStringList kPropertyTypes = {
    QStringLiteral("properties.type_residential"), QStringLiteral("properties.type_commercial"),
    QStringLiteral("properties.type_apartment"),   QStringLiteral("properties.type_office"),
    QStringLiteral("properties.type_industrial"),  QStringLiteral("properties.type_retail"),
};

// Picks the list query that run() builds for a case. A new value needs its own branch in that
// switch, because a kind without one falls through to an empty id list, which a case expecting
// nothing would accept.
enum class Kind { Jobs, Invoices, Vehicles, Properties, Todos };

// One row of the search table. The rows are filled by position, so the order of these fields is
// part of the table's format; text and expected are Qt types, which turn the plain literals of a
// row into strings.
struct SearchCase {
    // Goes into SCOPED_TRACE, so it is what tells one failing row from another in the test output.
    const char* name;
    Kind kind;
    QString text;
    // Time zone that expectCase() puts in force around the search. Dates are stored in UTC but
    // searched by local day, so the same text can find different rows in two zones.
    const char* zone;
    // Chooses how an ambiguous date is read: "12/05" finds j1, scheduled on 12 May, when this is
    // true, and j2, scheduled on 5 December, when it is false.
    bool dayFirst;
    // Ids in any order, since expectCase() sorts both sides before comparing. An empty list means
    // that the search must find nothing, not that the row is unchecked.
    QStringList expected;
};

const char* kUtc = "UTC";
const char* kBerlin = "Europe/Berlin";

// Builds the three characters a, NUL, b. The NUL goes in by insert() because a QString made from a
// plain C string would end at it, and the case would then search for "a" only.
QString withNul() {
    QString s = QStringLiteral("ab");
    s.insert(1, QChar(0));
    return s;
}

// The table shared by the two tests that run every case, one over a fresh database and one over an
// upgraded file. Its expectations hold only for the rows SetUp() inserts, so a changed or added
// row there has to be checked against every text here. The date words also need a current day of
// 10 March 2025 in both zones: j6 is stored as 23:30 UTC on 9 March, which is 00:30 on 10 March in
// Berlin, hence "today" there and "yesterday" in UTC.
const std::vector<SearchCase>& searchCases() {
    // A function-local static is built on the first call and lives until the program ends, so the
    // returned reference stays valid for every caller.
    static const std::vector<SearchCase> all = {
        // jobs: record numbers and prefixes
        {"hash number", Kind::Jobs, "#12", kUtc, true, {"j1"}},
        {"hash number with spaces", Kind::Jobs, "  # 125 ", kUtc, true, {"j3"}},
        {"translated prefix", Kind::Jobs, "JB7", kUtc, true, {"j2"}},
        {"translated prefix lower case with space", Kind::Jobs, "jb 7", kUtc, true, {"j2"}},
        {"translated prefix or the same text", Kind::Jobs, "JB12", kUtc, true, {"j1", "j6"}},
        // jobs: words, folding, two words
        {"blank text lists all", Kind::Jobs, "   ", kUtc, true, {"j1", "j2", "j3", "j6", "j7"}},
        {"accent folded client", Kind::Jobs, "omer", kUtc, true, {"j1"}},
        {"upper case umlaut folded", Kind::Jobs, "MULLER", kUtc, true, {"j2"}},
        {"two words in different columns", Kind::Jobs, "ring golf", kUtc, true, {"j1"}},
        {"two words, one nowhere", Kind::Jobs, "ring repair", kUtc, true, {}},
        // jobs: compact plates
        {"plate typed without separators", Kind::Jobs, "ab12cd", kUtc, true, {"j1"}},
        {"plate as two words", Kind::Jobs, "AB 12", kUtc, true, {"j1"}},
        // jobs: amounts
        {"amount matches price and manual cost", Kind::Jobs, "120", kUtc, true, {"j1", "j2"}},
        {"amount with currency sign", Kind::Jobs, QString::fromUtf8("€99.5"), kUtc, true, {"j2"}},
        // jobs: typed and partial dates, in two zones
        {"day/month day first", Kind::Jobs, "12/05", kUtc, true, {"j1", "j3"}},
        {"day/month near midnight in Berlin", Kind::Jobs, "12/05", kBerlin, true, {"j1"}},
        {"month/day month first", Kind::Jobs, "12/05", kUtc, false, {"j2"}},
        {"full date only local in Berlin", Kind::Jobs, "13.05.2023", kBerlin, true, {"j3"}},
        {"full date not in UTC", Kind::Jobs, "13.05.2023", kUtc, true, {}},
        {"year", Kind::Jobs, "2024", kUtc, true, {"j1", "j2", "j7"}},
        {"month and year", Kind::Jobs, "05/2024", kUtc, true, {"j1"}},
        // jobs: date words follow the local calendar
        {"today in Berlin", Kind::Jobs, "today", kBerlin, true, {"j6"}},
        {"today in UTC", Kind::Jobs, "today", kUtc, true, {}},
        {"yesterday in UTC", Kind::Jobs, "yesterday", kUtc, true, {"j6"}},
        // jobs: quick titles and JSON list items
        {"word only in a quick title's label", Kind::Jobs, "locked", kUtc, true, {"j1"}},
        {"word in label and stored titles", Kind::Jobs, "lock", kUtc, true, {"j1", "j2"}},
        {"used item name", Kind::Jobs, "TRANSPONDER", kUtc, true, {"j1"}},
        {"used item with slash", Kind::Jobs, "cylinder", kUtc, true, {"j2"}},
        // jobs: characters with a meaning in SQL or GLOB are literal
        {"percent sign", Kind::Jobs, "50%", kUtc, true, {"j3"}},
        {"underscore", Kind::Jobs, "door_2", kUtc, true, {"j6"}},
        {"lone underscore", Kind::Jobs, "_", kUtc, true, {"j1", "j6"}},
        {"star", Kind::Jobs, "*", kUtc, true, {"j6"}},
        {"quote", Kind::Jobs, "'", kUtc, true, {"j6"}},
        {"quote inside a word", Kind::Jobs, "o'brien", kUtc, true, {"j6"}},
        {"bracket matches the JSON texts", Kind::Jobs, "[", kUtc, true, {"j1", "j2", "j3", "j6", "j7"}},
        {"bracketed word", Kind::Jobs, "[paid]", kUtc, true, {"j3"}},
        {"NUL inside a word", Kind::Jobs, withNul(), kUtc, true, {}},
        {"10 kB of text", Kind::Jobs, QString(10000, QLatin1Char('x')), kUtc, true, {}},
        // documents
        {"document date day first", Kind::Invoices, "17.5", kUtc, true, {"i1", "i2"}},
        {"document amount", Kind::Invoices, "100", kUtc, true, {"i1", "i2"}},
        {"negative amount", Kind::Invoices, "-50", kUtc, true, {"i3"}},
        {"internal notes", Kind::Invoices, "secretword", kUtc, true, {"i1"}},
        {"line item description", Kind::Invoices, "cylinder", kUtc, true, {"i1"}},
        {"line item unit", Kind::Invoices, "PCS", kUtc, true, {"i1"}},
        {"compact vehicle", Kind::Invoices, "mxy123", kUtc, true, {"i1"}},
        {"folded client", Kind::Invoices, "zoe", kUtc, true, {"i1"}},
        {"phone digits in the client's phone", Kind::Invoices, "170 1234567", kUtc, true, {"i1"}},
        {"invoice number", Kind::Invoices, "inv-0001", kUtc, true, {"i1"}},
        // vehicles
        {"vehicle plate compact", Kind::Vehicles, "ab12cd", kUtc, true, {"v1"}},
        {"vehicle plate with space compact", Kind::Vehicles, "xy99", kUtc, true, {"v2"}},
        {"vehicle year", Kind::Vehicles, "2019", kUtc, true, {"v1"}},
        {"vin prefix", Kind::Vehicles, "wvwzzz", kUtc, true, {"v1"}},
        {"folded make", Kind::Vehicles, "skoda", kUtc, true, {"v2"}},
        {"vehicle prefix", Kind::Vehicles, "VH3", kUtc, true, {"v1"}},
        {"vehicle prefix with space", Kind::Vehicles, "vh 4", kUtc, true, {"v2"}},
        {"vehicle hash number", Kind::Vehicles, "#3", kUtc, true, {"v1"}},
        {"model and year", Kind::Vehicles, "golf 2019", kUtc, true, {"v1"}},
        {"vehicle star", Kind::Vehicles, "*", kUtc, true, {}},
        // properties
        {"type label", Kind::Properties, "workspace", kUtc, true, {"p1"}},
        {"raw type key", Kind::Properties, "office", kUtc, true, {"p1"}},
        {"key syntax", Kind::Properties, "properties", kUtc, true, {"p1", "p3"}},
        {"unit name", Kind::Properties, "penthouse", kUtc, true, {"p1"}},
        {"typed type", Kind::Properties, "warehouse", kUtc, true, {"p2"}},
        {"label and name", Kind::Properties, "flat", kUtc, true, {"p3"}},
        {"property hash number", Kind::Properties, "#2", kUtc, true, {"p2"}},
        {"empty prefix: a number is a word", Kind::Properties, "2", kUtc, true, {"p3"}},
        // todos
        {"template label", Kind::Todos, "order", kUtc, true, {"t1"}},
        {"template label or notes", Kind::Todos, "supplies", kUtc, true, {"t1", "t2"}},
        {"todo today", Kind::Todos, "today", kUtc, true, {"t1"}},
        {"todo today in Berlin", Kind::Todos, "today", kBerlin, true, {"t1"}},
        {"todo partial date", Kind::Todos, "10/03", kUtc, true, {"t1"}},
        {"todo year skips empty due date", Kind::Todos, "2025", kUtc, true, {"t1", "t3"}},
        {"todo linked name", Kind::Todos, "muller", kUtc, true, {"t2"}},
        {"template without todos", Kind::Todos, "return", kUtc, true, {}},
    };
    return all;
}

// Fills the database with rows of two users, u1 and u2, while every query here asks for u1. The
// rows of u2 and the deleted rows repeat the searched words on purpose, so a query that loses its
// user or deleted condition returns ids that no case expects.
class QueriesSearchTest : public QueriesTest {
protected:
    void SetUp() override {
        // The base set-up has to come first, because the inserts below write into the database
        // that the base class provides.
        QueriesTest::SetUp();
        // jobs
        insert("jobs", {{"id", "j1"},
                        {"user_id", "u1"},
                        {"title", "quick_title_lockout"},
                        {"client_name", "Ömer Yılmaz"},
                        {"vehicle_info", "VW Golf AB-12 CD"},
                        {"record_no", 12},
                        {"price", 120.0},
                        {"scheduled_date", "2024-05-12T10:00:00.000000Z"},
                        {"used_items", R"([{"name":"Transponder chip","qty":1}])"},
                        {"notes", "Ring twice"}});
        // "120" finds this row through manual_cost 120.4, so an amount typed without decimals also
        // stands for amounts with a fraction. The raw string keeps the backslash in 30\/30, the
        // escaped form of a slash in JSON, so the item list is stored as escaped text.
        insert("jobs", {{"id", "j2"},
                        {"user_id", "u1"},
                        {"title", "Lock repair"},
                        {"client_name", "Hans Müller"},
                        {"property_info", "Main St 5"},
                        {"record_no", 7},
                        {"price", 99.5},
                        {"manual_cost", 120.4},
                        {"scheduled_date", "2024-12-05T09:00:00.000000Z"},
                        {"completed_date", "2024-12-06T10:00:00.000000Z"},
                        {"used_items", R"([{"name":"Cylinder 30\/30"}])"},
                        {"payment_method", "card"}});
        // 23:30 UTC on 12 May 2023 is 01:30 on 13 May in Berlin. So "12/05" finds this job in UTC
        // but not in Berlin, and "13.05.2023" the other way round. Record number 125 begins with
        // 12, which makes "#12" prove that the whole number is compared. The used_items text is no
        // JSON, and the row must still be found by its other columns.
        insert("jobs", {{"id", "j3"},
                        {"user_id", "u1"},
                        {"title", "Key duplication"},
                        {"client_name", "Ayşe Kaya"},
                        {"record_no", 125},
                        {"scheduled_date", "2023-05-12T23:30:00.000000Z"},
                        {"used_items", "not json"},
                        {"notes", "50% deposit [paid]"}});
        // Another user's job with the same record number, price and date as j1 and most of the
        // special characters in its notes. It would turn up in many cases if the user condition
        // were missing.
        insert("jobs", {{"id", "j4"},
                        {"user_id", "u2"},
                        {"title", "Lock repair"},
                        {"client_name", "Ömer"},
                        {"record_no", 12},
                        {"price", 120.0},
                        {"scheduled_date", "2024-05-12T10:00:00.000000Z"},
                        {"notes", "Ring golf * ' door_2 50% [paid]"}});
        // The same kind of decoy for u1, kept out by deleted_at alone. Even the blank search,
        // which lists all other jobs of u1, must leave it out.
        insert("jobs", {{"id", "j5"},
                        {"user_id", "u1"},
                        {"title", "Lock repair"},
                        {"client_name", "Ömer"},
                        {"record_no", 12},
                        {"price", 120.0},
                        {"scheduled_date", "2024-05-12T10:00:00.000000Z"},
                        {"deleted_at", "2024-06-01T00:00:00.000000Z"},
                        {"notes", "Ring golf * ' door_2 50%"}});
        // Has no record number, but its notes contain "JB12". That search therefore finds two rows
        // by two routes: j1 by the translated prefix and number 12, and this one by the plain
        // text.
        insert("jobs", {{"id", "j6"},
                        {"user_id", "u1"},
                        {"title", "Rekeying"},
                        {"scheduled_date", "2025-03-09T23:30:00.000000Z"},
                        {"notes", "O'Brien door_2 *star* see JB12"}});
        // Expected by only three texts: the blank one, "[" and "2024". Its scheduled and refunded
        // dates both lie in 2024, so the year search has to return it once.
        insert("jobs", {{"id", "j7"},
                        {"user_id", "u1"},
                        {"title", "Safe opening"},
                        {"status", "DONE"},
                        {"client_id", "c1"},
                        {"vehicle_id", "v1"},
                        {"refunded_at", "2024-02-01T00:00:00.000000Z"},
                        {"scheduled_date", "2024-01-15T10:00:00.000000Z"}});
        // documents
        insert("invoices", {{"id", "i1"},
                            {"user_id", "u1"},
                            {"invoice_no", "INV-0001"},
                            {"client_name", "Zoë Martin"},
                            {"client_phone", "+49 170 1234567"},
                            {"total", 100.0},
                            {"invoice_date", "2024-05-17T08:00:00.000000Z"},
                            {"due_date", "2024-06-17T08:00:00.000000Z"},
                            {"line_items", R"([{"description":"Door lock cylinder","unit":"pcs","qty":2}])"},
                            {"internal_notes", "secretword"},
                            {"vehicle_info", "BMW M-XY 123"}});
        // Here the due date, not the invoice date, falls on 17 May, so "17.5" finds i1 by one
        // column and i2 by the other. The total of 100.99 is found by "100", as a whole number
        // covers the cents above it.
        insert("invoices", {{"id", "i2"},
                            {"user_id", "u1"},
                            {"invoice_no", "INV-0002"},
                            {"client_name", "Ali Veli"},
                            {"total", 100.99},
                            {"invoice_date", "2024-04-01T08:00:00.000000Z"},
                            {"due_date", "2024-05-17T08:00:00.000000Z"},
                            {"document_type", "quote"}});
        // The negative total is what "-50" has to find, so the minus sign must be read as part of
        // the amount. The row has no client name, which leaves a null among the searched columns.
        insert("invoices", {{"id", "i3"},
                            {"user_id", "u1"},
                            {"invoice_no", "CN-0001"},
                            {"total", -50.0},
                            {"invoice_date", "2024-07-01T08:00:00.000000Z"},
                            {"due_date", "2024-07-01T08:00:00.000000Z"},
                            {"document_type", "credit_note"},
                            {"credit_note_of", "i1"}});
        // Repeats number, client, total, dates and internal notes of i1 for the other user, so
        // each of those searches fails if this row leaks in.
        insert("invoices", {{"id", "i4"},
                            {"user_id", "u2"},
                            {"invoice_no", "INV-0001"},
                            {"client_name", "Zoë"},
                            {"total", 100.0},
                            {"invoice_date", "2024-05-17T08:00:00.000000Z"},
                            {"due_date", "2024-05-17T08:00:00.000000Z"},
                            {"internal_notes", "secretword"}});
        // Belongs to u1 and matches "zoe", "100" and "17.5", but is deleted, so only the
        // deleted_at condition keeps it out.
        insert("invoices", {{"id", "i5"},
                            {"user_id", "u1"},
                            {"invoice_no", "INV-0005"},
                            {"client_name", "Zoë"},
                            {"total", 100.0},
                            {"invoice_date", "2024-05-17T08:00:00.000000Z"},
                            {"due_date", "2024-05-17T08:00:00.000000Z"},
                            {"deleted_at", "2024-06-01T00:00:00.000000Z"}});
        // vehicles
        insert("vehicles", {{"id", "v1"},
                            {"user_id", "u1"},
                            {"make", "Volkswagen"},
                            {"model", "Golf"},
                            {"license_plate", "AB-12 CD"},
                            {"year", 2019},
                            {"vin", "WVWZZZ1KZ6W000001"},
                            {"record_no", 3},
                            {"updated_at", "2024-03-01T00:00:00.000000Z"}});
        // The plate is stored with a space and searched as "xy99", the reverse of typing
        // separators that the record lacks. There is no year here, so "2019" also runs over a
        // null.
        insert("vehicles", {{"id", "v2"},
                            {"user_id", "u1"},
                            {"make", "Škoda"},
                            {"model", "Octavia"},
                            {"license_plate", "XY 99"},
                            {"notes", "spare key"},
                            {"record_no", 4},
                            {"created_at", "2024-02-01T00:00:00.000000Z"}});
        // Shares record number 3 with v1, so "#3" gives a single id only if the user condition
        // holds.
        insert("vehicles", {{"id", "v3"},
                            {"user_id", "u2"},
                            {"make", "Volkswagen"},
                            {"model", "Golf"},
                            {"license_plate", "AB-12 CD"},
                            {"year", 2019},
                            {"record_no", 3}});
        // A deleted copy of v1 under the same user and number; "#3", "2019" and the compact plate
        // must all skip it.
        insert("vehicles", {{"id", "v4"},
                            {"user_id", "u1"},
                            {"make", "Volkswagen"},
                            {"model", "Golf"},
                            {"license_plate", "AB-12 CD"},
                            {"year", 2019},
                            {"record_no", 3},
                            {"deleted_at", "2024-06-01T00:00:00.000000Z"}});
        // properties
        insert("properties", {{"id", "p1"},
                              {"user_id", "u1"},
                              {"name", "Sunset Tower"},
                              {"address", "1 Beach Rd"},
                              {"property_type", "properties.type_office"},
                              {"units", R"(["Unit 4B","Penthouse"])"},
                              {"record_no", 1}});
        // The type is text typed by the user and not a translation key, so "warehouse" matches it
        // as stored. The units are no JSON and must not make the search fail. Record number 2 is
        // found by "#2" but not by "2": without a prefix in front, a bare number is an ordinary
        // word, and it finds p3 by its address "2 Park Ave".
        insert("properties", {{"id", "p2"},
                              {"user_id", "u1"},
                              {"name", "Old Mill"},
                              {"address", "Mill Lane"},
                              {"property_type", "Warehouse"},
                              {"units", "garbage"},
                              {"record_no", 2}});
        // The word "flat" is in the name, and "properties" is in the stored type key. The units
        // are left unset, so the search also meets a property without a unit list.
        insert("properties", {{"id", "p3"},
                              {"user_id", "u1"},
                              {"name", "Green Flats"},
                              {"address", "2 Park Ave"},
                              {"property_type", "properties.type_apartment"},
                              {"record_no", 3}});
        // Holds "penthouse", "warehouse", "office" and "flat" as well as record number 2 for the
        // other user, so it would spoil several property cases at once.
        insert("properties", {{"id", "p4"},
                              {"user_id", "u2"},
                              {"name", "Penthouse Warehouse office"},
                              {"address", "2 Flat"},
                              {"record_no", 2}});
        // todos
        insert("todos", {{"id", "t1"},
                         {"user_id", "u1"},
                         {"task", "todo.quick_task_templates.order_supplies"},
                         {"due_date", "2025-03-10T09:00:00.000000Z"}});
        // The due date is an empty string instead of null. It must count as no date, so "2025"
        // finds t1 and t3 but not this row. "supplies" is in its notes, while t1 has it in its
        // template.
        insert("todos", {{"id", "t2"},
                         {"user_id", "u1"},
                         {"task", "Call Hans"},
                         {"notes", "about supplies"},
                         {"due_date", ""},
                         {"linked_name", "Hans Müller"}});
        // Due one day after t1, so "today" must not reach it, while the year search must.
        insert("todos",
               {{"id", "t3"}, {"user_id", "u1"}, {"task", "Fix door"}, {"due_date", "2025-03-11T09:00:00.000000Z"}});
        // Matches "order", "supplies", "muller" and today's date, but belongs to u2.
        insert("todos", {{"id", "t4"},
                         {"user_id", "u2"},
                         {"task", "todo.quick_task_templates.order_supplies"},
                         {"notes", "supplies muller"},
                         {"due_date", "2025-03-10T09:00:00.000000Z"}});
    }

    // Runs one row of the table and compares ids as sets, written as joined text so that a failure
    // prints both lists. It returns void because ASSERT_NO_THROW needs that; a throwing search
    // ends only this call, and the caller's loop goes on with the next row.
    void expectCase(const SearchCase& c) {
        SCOPED_TRACE(c.name);
        // Has to be alive before run() is called, since day limits and date words are worked out
        // in the local zone. Its scope ends with the case, so the zone does not reach the next
        // one.
        ZoneScope zone(c.zone);
        QStringList got;
        ASSERT_NO_THROW(got = run(c));
        // The list's own sort order is left out of the comparison: a default order that changes
        // does not break these cases.
        got.sort();
        QStringList want = c.expected;
        want.sort();
        // The message shows only the first 40 characters, because one case searches for 10,000 of
        // them.
        EXPECT_EQ(got.join(u',').toStdString(), want.join(u',').toStdString())
            << "text: " << c.text.left(40).toStdString();
    }

    // Builds the query that fits the kind and returns the ids found. It reads only kind, text and
    // dayFirst of the case. The zone is the caller's business, so a direct call runs in whatever
    // zone is in force.
    QStringList run(const SearchCase& c) {
        const SearchSettings settings = fixtureSettings(c.dayFirst);
        const std::optional<QString> text = c.text;
        switch (c.kind) {
        case Kind::Jobs: {
            JobListQuery q;
            q.userId = QStringLiteral("u1");
            q.limit = kAllRowsLimit;
            q.searchText = text;
            // The label matches are worked out from the same text before the query runs, because
            // the database stores title keys and not their translations. Without them "locked"
            // would find nothing: j1 stores quick_title_lockout, which does not contain that word.
            q.quickTitleMatches = matchQuickJobTitles(text, {}, fixtureTranslate);
            q.settings = settings;
            return firstIds(db().dao<JobsDao>().watchForList(q));
        }
        // The list query searches the internal notes as well, which is why "secretword" finds i1
        // here; the test of hidden notes below builds its own statement to leave them out.
        case Kind::Invoices: {
            InvoiceListQuery q;
            q.userId = QStringLiteral("u1");
            q.limit = kAllRowsLimit;
            q.searchText = text;
            q.settings = settings;
            return firstIds(db().dao<InvoicesDao>().watchForList(q));
        }
        case Kind::Vehicles: {
            VehicleListQuery q;
            q.userId = QStringLiteral("u1");
            q.limit = kAllRowsLimit;
            q.searchText = text;
            q.settings = settings;
            return firstIds(db().dao<VehiclesDao>().watchForList(q));
        }
        case Kind::Properties: {
            PropertyListQuery q;
            q.userId = QStringLiteral("u1");
            q.limit = kAllRowsLimit;
            q.searchText = text;
            // Turns words that match a translated type into type keys. "workspace" occurs nowhere
            // in p1, so the row is found only through its key properties.type_office.
            q.typeKeyMatches = matchingPropertyTypeKeys(text, kPropertyTypes, fixtureTranslate);
            q.settings = settings;
            return firstIds(db().dao<PropertiesDao>().watchForList(q));
        }
        case Kind::Todos: {
            // The todo list's condition through the search index, refreshed in the same job.
            SelectStatement s;
            s.table = QStringLiteral("todos");
            s.columns = QStringLiteral("id");
            // The search condition covers the text alone, so user and deleted state must be added
            // by hand, or t4 would appear in several results.
            s.addWhere(QStringLiteral("user_id = ? AND deleted_at IS NULL"), {QStringLiteral("u1")});
            // Blank text gives no filter at all, and the statement then keeps just the user and
            // deleted conditions.
            if (auto f = TodosDao::searchFilter(text, matchingTaskTemplates(text, fixtureTranslate), settings, true))
                s.addWhere(*f);
            QStringList ids;
            // Refresh and select share one job and one connection, so the select sees the index as
            // just refreshed. The lambda works on locals by reference, which holds only because
            // the call blocks until the job is done.
            db().runBlocking([&](SqlConnection& c) {
                refreshSearchIndex(c.handle(), TodosDao::searchIndex());
                const SqlResult r = c.select(s.sql(), s.params());
                for (int i = 0; i < r.rowCount(); ++i) ids << r.at(i, 0).toText();
            });
            return ids;
        }
        }
        // Reached for no current kind, as each branch returns; it gives the function a value on
        // every path.
        return {};
    }
};

// All cases share one set-up. Failures inside expectCase() do not stop the loop, so a single run
// reports every row that is wrong.
TEST_F(QueriesSearchTest, EachSearchTextFindsExactlyItsRecords) {
    for (const SearchCase& c : searchCases()) expectCase(c);
}

// A file written before the search index: rows there, no index, no triggers.
// The first open adds the index and folds every row; the searches give the
// same records, and later writes (also without the triggers' knowledge of
// this build) keep it right.
TEST_F(QueriesSearchTest, SameRecordsRightAfterTheIndexIsAddedToAnOlderFile) {
    // Takes the open database back to a state without search index. It goes through db() on each
    // call and keeps no reference, because reopen() comes between its two uses.
    auto dropIndexes = [this] {
        db().runBlocking([](SqlConnection& c) {
            for (const SearchIndexSpec* spec :
                 {&JobsDao::searchIndex(), &VehiclesDao::searchIndex(), &InvoicesDao::searchIndex(),
                  &PropertiesDao::searchIndex(), &TodosDao::searchIndex()}) {
                // The triggers are dropped by name. SQLite removes a trigger only together with
                // the table it is attached to, so dropping the index table alone would leave
                // behind those attached to the record tables.
                for (const char* suffix : {"_insert", "_update", "_delete"})
                    c.executeScript(QStringLiteral("DROP TRIGGER ") + spec->indexTable() + QLatin1String(suffix));
                c.executeScript(QStringLiteral("DROP TABLE ") + spec->indexTable());
            }
            // This table is not kept per index, so it goes once, after the loop over the five of
            // them.
            c.executeScript(QStringLiteral("DROP TABLE ") + searchIndexNotesTable());
        });
    };
    dropIndexes();
    reopen();
    // The same expectations as over a fresh database, so an index built from existing rows has to
    // match one kept up to date while the rows were written.
    for (const SearchCase& c : searchCases()) expectCase(c);

    // A row the index never saw, then a change and a delete after the upgrade.
    dropIndexes();
    // Written while both the triggers and the index table are gone, so the index can learn of this
    // job only when the file is opened again.
    insert("jobs", {{"id", "j8"},
                    {"user_id", "u1"},
                    {"title", "Garage door"},
                    {"client_name", "Zoë Keller"},
                    {"scheduled_date", "2024-02-01T10:00:00.000000Z"}});
    reopen();
    // Makes a throwaway case around one word. run() ignores the zone and the expected list, so the
    // values given for them here only fill the fields.
    auto find = [this](const char* text) {
        return joined(run(SearchCase{text, Kind::Jobs, QString::fromUtf8(text), kUtc, true, {}}));
    };
    EXPECT_EQ(find("garage"), "j8");
    EXPECT_EQ(find("KELLER"), "j8");
    // Plain SQL that goes past the DAO, so nothing but the database side can tell the index about
    // the change.
    db().executeBlocking(QStringLiteral("UPDATE jobs SET client_name = 'Anna Berg' WHERE id = 'j8'"));
    // The old word has to vanish as well. An index that only added the new name would still find
    // the job by "keller".
    EXPECT_EQ(find("keller"), "");
    EXPECT_EQ(find("berg"), "j8");
    // A real delete of the row, unlike the deleted_at mark used elsewhere, so the index must lose
    // its entry too.
    db().executeBlocking(QStringLiteral("DELETE FROM jobs WHERE id = 'j8'"));
    EXPECT_EQ(find("berg"), "");
}

// A search whose word is also a quick title's label reads the index match and
// the titles' rows instead of every job: the same rows in the same order as
// walking every row with the plain condition, ties, deleted rows and another
// user's rows included.
TEST_F(QueriesSearchTest, QuickTitleSearchesGiveTheRowsOfAWalkOverEveryJob) {
    // Of the six jobs only q0 to q3 may appear: q4 belongs to u2 and q5 is deleted. Ties come from
    // the shared price of 80, the repeated client name Anna and the common July date of q0 to q2,
    // so every sort below has equal values to put in order.
    for (int i = 0; i < 6; ++i) {
        const QByteArray id = "q" + QByteArray::number(i);
        insert("jobs", {{"id", SqlValue(QString::fromLatin1(id))},
                        {"user_id", i == 4 ? "u2" : "u1"},
                        {"title", i % 2 ? "quick_title_lockout" : "jobs.quick_title_lockout"},
                        {"client_name", i == 1 ? "Lockhart" : "Anna"},
                        {"price", 80.0},
                        {"scheduled_date", i < 3 ? "2024-07-01T10:00:00.000000Z" : "2024-08-01T10:00:00.000000Z"},
                        {"deleted_at", i == 5 ? SqlValue(QStringLiteral("2024-09-01T00:00:00.000000Z")) : SqlValue()}});
    }
    const SearchSettings settings = fixtureSettings(true);
    // A mix of single label words, capitals, two words, a label word combined with a client name,
    // and "lockhart", which is a client's name in q1. Each text holds at least one word, which the
    // dereferenced filter below relies on.
    const char* const texts[] = {"locked", "lock", "LOCKED OUT", "locked anna", "lockhart", "out"};
    for (const JobSort sort : {JobSort::nameAz, JobSort::nameZa, JobSort::recent, JobSort::priceHigh}) {
        for (const char* t : texts) {
            SCOPED_TRACE(std::string(t) + " sort " + std::to_string(int(sort)));
            const std::optional<QString> text = QString::fromUtf8(t);
            JobListQuery q;
            q.userId = QStringLiteral("u1");
            q.limit = kAllRowsLimit;
            q.searchText = text;
            q.quickTitleMatches = matchQuickJobTitles(text, {}, fixtureTranslate);
            q.settings = settings;
            const SortOrder<JobSortColumn> order = jobSortOrder(sort);
            q.sortColumn = order.column;
            q.descending = order.descending;
            // The statement the job list itself uses, cut down to the id column so that its result
            // can be compared with the plain walk.
            SelectStatement sought = JobsDao::listStatement(q);
            sought.columns = QStringLiteral("id");
            SelectStatement walk;
            walk.table = QStringLiteral("jobs");
            walk.columns = QStringLiteral("id");
            walk.addWhere(QStringLiteral("user_id = ? AND deleted_at IS NULL"), {QStringLiteral("u1")});
            // The last argument, false, asks for the condition without the index. Dereferencing is
            // allowed because none of the texts is blank.
            walk.addWhere(*JobsDao::searchFilter(text, q.quickTitleMatches, settings, false));
            // Takes over the complete order of the other statement. Rows with equal sort values
            // can come out differently under two query plans unless the order also settles ties,
            // and the comparison below would show that.
            walk.orderBy = sought.orderBy;
            QStringList got, want;
            // The index is refreshed first and both statements then run in the same job, so they
            // read the same state of the data.
            db().runBlocking([&](SqlConnection& c) {
                refreshSearchIndex(c.handle(), JobsDao::searchIndex());
                for (auto [s, ids] : {std::pair{&sought, &got}, std::pair{&walk, &want}}) {
                    const SqlResult r = c.select(s->sql(), s->params());
                    for (int i = 0; i < r.rowCount(); ++i) *ids << r.at(i, 0).toText();
                }
            });
            // Compared unsorted on purpose, as the order of the rows is part of what must agree.
            EXPECT_EQ(joined(got), joined(want));
            if (!q.quickTitleMatches.isEmpty()) {
                // Two empty results would also be equal, so a text with label matches must find
                // something for the comparison to mean anything.
                EXPECT_FALSE(want.isEmpty());
                // Sought through the index match and the titles' index, not walked, and each
                // word's index match read once.
                const std::string plan = queryPlan(sought.sql(), sought.params());
                // SQLite's plan names a full pass over a table with SCAN. The index reads do not
                // trip this check, because "SCAN search_jobs" does not contain "SCAN jobs".
                EXPECT_EQ(plan.find("SCAN jobs"), std::string::npos) << plan;
                qsizetype indexReads = 0;
                // Counts the occurrences by searching on from one character past the last hit.
                // "LOCKED OUT" has two words and must give two reads, "lock" one.
                for (size_t at = plan.find("SCAN search_jobs"); at != std::string::npos;
                     at = plan.find("SCAN search_jobs", at + 1))
                    ++indexReads;
                EXPECT_EQ(indexReads, QString::fromUtf8(t).split(u' ', Qt::SkipEmptyParts).size()) << plan;
            }
        }
    }
}

TEST_F(QueriesSearchTest, HiddenInternalNotesFindNothing) {
    InvoiceListQuery q;
    q.userId = QStringLiteral("u1");
    q.searchText = QStringLiteral("secretword");
    q.settings = fixtureSettings();
    // Shows first that the word can be found with the notes included. Without this the empty
    // result below could just as well come from a missing row.
    ASSERT_EQ(firstIds(db().dao<InvoicesDao>().watchForList(q)), QStringList{QStringLiteral("i1")});

    // The same search without internal notes, as the other document queries run it.
    SelectStatement hidden;
    hidden.table = QStringLiteral("invoices");
    hidden.columns = QStringLiteral("id");
    // Leaves out the deleted condition, so the final check covers all documents of u1, deleted
    // ones too.
    hidden.addWhere(QStringLiteral("user_id = ?"), {QStringLiteral("u1")});
    // The third argument switches the internal notes off; text and settings stay the same as in
    // the search that found i1.
    hidden.addWhere(*InvoicesDao::searchFilter(q.searchText, q.settings, false));
    EXPECT_TRUE(db().selectBlocking(hidden.sql(), hidden.params()).isEmpty());
}

// No document contains "special", so whatever is found comes from the caller's condition. None of
// the inserted documents sets a client_id, hence i1, i2 and i3 match. i4 and i5 would match as
// well, which shows that the added alternative must stay grouped inside the filter and not get
// round the user and deleted conditions beside it.
TEST_F(QueriesSearchTest, CallerWordConditionsWidenTheDocumentSearch) {
    // An extra per-word condition of a caller (e.g. a client's name matched elsewhere).
    const WordPredicate byClient = [](const QString& word) {
        if (word == QLatin1String("special")) return SearchFilter{QStringLiteral("client_id IS NULL"), {}};
        // For other words the caller has nothing to add. As an alternative to the built-in
        // conditions, a false one leaves their result unchanged.
        return SearchFilter::constantFalse();
    };
    const auto f = InvoicesDao::searchFilter(QStringLiteral("special"), fixtureSettings(), true, {byClient});
    ASSERT_TRUE(f);
    SelectStatement s;
    s.table = QStringLiteral("invoices");
    s.columns = QStringLiteral("id");
    s.addWhere(QStringLiteral("user_id = ? AND deleted_at IS NULL"), {QStringLiteral("u1")});
    s.addWhere(*f);
    // Fixes the row order, as the ids are compared as one joined text without sorting.
    s.orderBy << QStringLiteral("id");
    const SqlResult r = db().selectBlocking(s.sql(), s.params());
    QStringList ids;
    for (int i = 0; i < r.rowCount(); ++i) ids << r.at(i, 0).toText();
    EXPECT_EQ(joined(ids), "i1,i2,i3");
}

// Works on the generated SQL text alone and needs no database. Text typed by the user has to
// travel as bound parameters, so no piece of it may show up in the statement.
TEST(QueriesSearchFilterTest, UserTextNeverReachesTheSqlText) {
    // Quotes, LIKE and GLOB wildcards, comment dashes and a second statement, each a text that
    // would change the meaning of the SQL if it were pasted in.
    const QStringList hostile = {
        QStringLiteral("x' OR '1'='1"),
        QStringLiteral("%_*[' --"),
        QStringLiteral("\"; DROP TABLE jobs; --"),
        QStringLiteral("JB'7"),
    };
    for (const QString& text : hostile) {
        SCOPED_TRACE(text.toStdString());
        // All five calls return the same optional type, which lets them sit in one list and go
        // through the same checks.
        const auto filters = {
            JobsDao::searchFilter(text, matchQuickJobTitles(text, {}, fixtureTranslate), fixtureSettings()),
            InvoicesDao::searchFilter(text, fixtureSettings()),
            VehiclesDao::searchFilter(text, fixtureSettings()),
            PropertiesDao::searchFilter(text, {}, fixtureSettings()),
            TodosDao::searchFilter(text, {}, fixtureSettings()),
        };
        for (const auto& f : filters) {
            // Must come before the dereferences below. It also states that each of these texts
            // counts as a real search and gives a condition.
            ASSERT_TRUE(f);
            EXPECT_FALSE(f->sql.contains(QStringLiteral("'1'='1")));
            EXPECT_FALSE(f->sql.contains(QStringLiteral("DROP")));
            EXPECT_FALSE(f->sql.contains(QStringLiteral("%_")));
        }
    }
}

// Covers both a missing text and one of spaces and a tab. An empty optional tells the caller to
// add no condition, so the list stays complete; a filter that matched nothing would empty it
// instead.
TEST(QueriesSearchFilterTest, NoWordsGiveNoCondition) {
    for (const std::optional<QString>& text :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("  \t "))}) {
        EXPECT_FALSE(JobsDao::searchFilter(text, {}, fixtureSettings()));
        EXPECT_FALSE(InvoicesDao::searchFilter(text, fixtureSettings()));
        EXPECT_FALSE(VehiclesDao::searchFilter(text, fixtureSettings()));
        EXPECT_FALSE(PropertiesDao::searchFilter(text, {}, fixtureSettings()));
        EXPECT_FALSE(TodosDao::searchFilter(text, {}, fixtureSettings()));
    }
}

// Only a usable prefix may come back, in trimmed form: "  JB " gives "JB". Blank text and the key
// handed back by the translator give no prefix, so neither can be taken for the start of a record
// number.
TEST(QueriesSearchFilterTest, RecordPrefixOnlyFromARealTranslation) {
    struct Case {
        QString translation;
        std::optional<QString> expected;
    };
    const std::vector<Case> table = {
        {QStringLiteral("  JB "), QStringLiteral("JB")},
        {QStringLiteral("   "), std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral("common.record_prefix_job"), std::nullopt},  // the key itself: no translation
    };
    for (const Case& c : table) {
        const auto got = translatedRecordPrefix(QStringLiteral("common.record_prefix_job"),
                                                [&c](const QString&) { return c.translation; });
        EXPECT_EQ(got, c.expected) << c.translation.toStdString();
    }
}

// A built-in stock category is found by its translated label, a category the user typed by
// its own text (even when that text happens to be a translation key elsewhere); repeated keys
// stay repeated, and words that match nothing are left out.
TEST(QueriesSearchFilterTest, StockCategoriesMatchByTheirShownLabel) {
    // inventory.subcat_pins is listed twice, as for a subcategory under two categories. The last
    // entry plays a category name typed by the user that happens to look like a translation key.
    const QStringList keys = {QStringLiteral("inventory.cat_locks"), QStringLiteral("Brass blanks"),
                              QStringLiteral("inventory.subcat_pins"), QStringLiteral("inventory.subcat_pins"),
                              QStringLiteral("properties.type_office")};
    // Would turn properties.type_office into "Workspace" if asked. The case that searches
    // "workspace" and expects nothing therefore proves that typed names are not matched by a
    // translation. Keys it does not know come back unchanged.
    const auto translate = [](const QString& key) {
        if (key == u"inventory.cat_locks") return QStringLiteral("Schlösser");
        if (key == u"inventory.subcat_pins") return QStringLiteral("Stifte");
        if (key == u"properties.type_office") return QStringLiteral("Workspace");
        return key;
    };
    using Matches = QMap<QString, QStringList>;
    const struct {
        const char* name;
        std::optional<QString> text;
        // Maps each matching word to the category keys it found. A word without a match has no
        // entry at all, not an empty list: "stifte zzz" gives just the entry for "stifte".
        Matches expected;
    } cases[] = {
        {"translated built-in key, accents folded", QStringLiteral("schlosser"),
         Matches{{QStringLiteral("schlosser"), {QStringLiteral("inventory.cat_locks")}}}},
        {"the raw key of a built-in category is not its label", QStringLiteral("cat_locks"), Matches{}},
        {"typed category by its own text", QStringLiteral("brass"),
         Matches{{QStringLiteral("brass"), {QStringLiteral("Brass blanks")}}}},
        {"typed text is never translated", QStringLiteral("workspace"), Matches{}},
        {"a subcategory under two categories comes twice", QStringLiteral("stift"),
         Matches{{QStringLiteral("stift"),
                  {QStringLiteral("inventory.subcat_pins"), QStringLiteral("inventory.subcat_pins")}}}},
        {"only the matching word is listed", QStringLiteral("stifte zzz"),
         Matches{{QStringLiteral("stifte"),
                  {QStringLiteral("inventory.subcat_pins"), QStringLiteral("inventory.subcat_pins")}}}},
        {"blank text", QStringLiteral("   "), Matches{}},
        {"no text", std::nullopt, Matches{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares whole maps, so a key that is missing, listed too often or filed under the wrong
        // word fails the case.
        EXPECT_EQ(InventoryDao::categoryLabelFilter(c.text, keys, translate), c.expected);
    }
}

}  // namespace
}  // namespace qw::test
