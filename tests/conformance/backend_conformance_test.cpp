// One table of requests, run against the stand-in over HTTP (with the program's own client)
// and against the migrations on a throwaway PostgreSQL, each request translated into the SQL
// the hosted REST layer runs for it (role and JWT claims per request). Both sides must give
// what the table expects; the few places where they may differ are listed once below.
#include "backend/backend_client.h"
#include "backend/backend_errors.h"
#include "backend/backend_fixture.h"
#include "backend/session_store.h"
#include "devbackend/dev_backend.h"
#include "support/stand_in_backend.h"
#include "sync/initial_sync.h"
#include "sync/remote_row_mapping.h"

#include <QCoroTask>
#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qw::testing {
namespace {

// publicRead: an object read by its public address, with no key.
enum class Op { select, insert, upsert, update, remove, rpc, upload, download, publicRead };

// One request. Texts and JSON may name the users as {a}, {b}, {admin}: each side puts in the ids
// its own accounts have.
struct Request {
    // Decides whose rights the request runs with: a, b and admin are signed-in accounts, anon has
    // no session, and service goes in with the service key. The name is also looked up among the
    // accounts, so a misspelt caller makes users.at throw instead of quietly running as somebody
    // else.
    std::string caller;  // a, b, admin, anon, service
    Op op;
    std::string target;  // table, procedure or bucket
    // Equality filters, joined with AND. Without them the request covers every row the caller's
    // rights let through, which is what the plain table reads below rely on to show that foreign
    // rows stay hidden.
    std::vector<std::pair<std::string, Json>> eq = {};
    // For a download or a public read this is not input: the PostgreSQL side holds no object
    // bytes, so it answers with this text once the object's row is found.
    Json body = nullptr;  // row(s), patch, arguments, or an object's text
    // Comma-separated columns to give back, written without blanks, because PostgresSide::columns
    // quotes each piece exactly as it stands. Left empty on a write it asks for no rows back, and
    // an insert on PostgreSQL then runs without RETURNING.
    std::string select = {};
    // Conflict target of an upsert. PostgresSide quotes the whole text as one identifier, so it
    // has to name a single column.
    std::string onConflict = {};
    std::string path = {};  // storage object
    // Expected answer: rows (compared as sets), a procedure's answer, or nothing compared when
    // unset. Objects match when every expected key matches; "$instant" matches any instant.
    std::optional<Json> answer = std::nullopt;
    // Setting it turns the request into an expected failure: expectOutcome then checks code and
    // message and leaves answer unread.
    std::string code = {};     // expected error code (storage: the HTTP status)
    // Compared as a prefix once the ids are filled in, so a text can stop before a part that is
    // not worth pinning down. Left empty, it accepts whatever message comes.
    std::string message = {};  // the start of the expected error text
};

// The requests of one case run in order and see what the earlier ones changed, so a closing read
// can show that a refused write left nothing behind. Cases do not see each other: each starts
// again from the rows of seed().
struct Case {
    std::string name;
    std::vector<Request> requests;
};

// The differences a side may show, with their reason; each case names none of them, so any
// other difference fails.
//  - P0002 from a procedure is a 500 through the REST layer and a 400 from the stand-in: the
//    table compares code and text, which are what the program reads.
//  - Columns the stand-in never saw (it is schemaless) are absent from its rows: answers are
//    compared on the columns the table names.

const std::string C1 = "a0000000-0000-4000-8000-0000000000c1";
// In the seed, VB, IB and JB belong to account b and the other seeded ids to account a. They are
// written as UUIDs because both sides refuse any other id with 22P02, as the case with the id "c1"
// expects.
const std::string V1 = "a0000000-0000-4000-8000-0000000000e1";
const std::string VB = "b0000000-0000-4000-8000-0000000000e2";
const std::string I1 = "a0000000-0000-4000-8000-0000000000d1";
const std::string IB = "b0000000-0000-4000-8000-0000000000d2";
const std::string J1 = "a0000000-0000-4000-8000-0000000000f1";
const std::string JB = "b0000000-0000-4000-8000-0000000000f2";
const std::string INV1 = "a0000000-0000-4000-8000-0000000000a1";
const std::string FB1 = "a0000000-0000-4000-8000-0000000000b1";
// The fingerprint that event() puts in each error event, so that all of them fall into one group.
// The error cases count the events of this group and read its status.
const std::string GRP = "0123456789abcdef0123456789abcdef";
const std::string S1 = "a0000000-0000-4000-8000-000000000051";
const std::string S2 = "a0000000-0000-4000-8000-000000000052";
// A job of a that wants 9 of item I1 while the seed holds 5. Starting it takes the 5 that are
// there and leaves 0; cancelling it gives back 5, not 9.
const std::string J2 = "a0000000-0000-4000-8000-0000000000f3";
// Not in the seed: the case that sends one id twice in a batch needs an id that is still free, so
// that the clash comes from the batch itself. The read after it then has to find C1 alone.
const std::string C2 = "a0000000-0000-4000-8000-0000000000c2";
// No seeded row has this id. It stands for a record or account that does not exist, as in the
// history row that breaks its foreign key.
const std::string NOBODY = "a0000000-0000-4000-8000-000000000999";
// The program's operation ids are UUIDs: the job procedures name its own stock moves after them.
const std::string kAdjustOp = "c0000000-0000-4000-8000-000000000001";
// A second operation id, so that the second edit of job J1 counts as a new call. Under kAdjustOp
// it would be taken for a replay and would not give the parts back.
const std::string kAdjustOp2 = "c0000000-0000-4000-8000-000000000002";
const std::string EV1 = "11111111111111111111111111111111";
const std::string EV2 = "22222222222222222222222222222222";
const std::string EV3 = "33333333333333333333333333333333";

// Both servers judge a code's expiry by their own clock, which a test cannot set: the codes
// expire far on either side of any day the suite runs.
const std::string kLongValid = "2999-01-01T00:00:00.000Z";
// Belongs to the code OLD999, whose refusal must also leave its row in place; kLongValid belongs
// to ABC123, which is gone once it has been claimed.
const std::string kLongExpired = "2001-01-01T00:00:00.000Z";

// What every case starts from, written with the service key.
std::vector<Request> seed() {
    // The service caller has no account id of its own, so each owned row names its owner in
    // user_id. Client C1 comes before the vehicles that name it, and the items before the jobs
    // that use them. Many expected numbers start here: item I1 holds 5 at a cost of 2, item IB
    // holds 3, and client C1 gets record number 1. Changing a seeded value means recomputing the
    // cases built on it.
    return {
        {"service", Op::insert, "clients", {}, Json{{"id", C1}, {"user_id", "{a}"}, {"name", "Old name"}}},
        {"service",
         Op::insert,
         "vehicles",
         {},
         Json{{"id", V1},
              {"user_id", "{a}"},
              {"make", "VW"},
              {"model", "Golf"},
              {"client_id", C1},
              {"client_name", "Old name"}}},
        // Another owner's vehicle naming a's client by mistake: the carry-over leaves it alone.
        {"service",
         Op::insert,
         "vehicles",
         {},
         Json{{"id", VB},
              {"user_id", "{b}"},
              {"make", "Fiat"},
              {"model", "Uno"},
              {"client_id", C1},
              {"client_name", "Old name"}}},
        {"service",
         Op::insert,
         "inventory",
         {},
         Json{{"id", I1}, {"user_id", "{a}"}, {"name", "Blank key"}, {"quantity", 5}, {"cost_price", 2}}},
        {"service",
         Op::insert,
         "inventory",
         {},
         Json{{"id", IB}, {"user_id", "{b}"}, {"name", "Remote"}, {"quantity", 3}, {"cost_price", 10}}},
        {"service",
         Op::insert,
         "jobs",
         {},
         Json{{"id", J1},
              {"user_id", "{a}"},
              {"title", "Copy key"},
              {"scheduled_date", ""},
              {"status", "PENDING"},
              {"used_items", Json::array({Json{{"id", I1}, {"quantity", 2}}})}}},
        {"service",
         Op::insert,
         "jobs",
         {},
         Json{{"id", JB}, {"user_id", "{b}"}, {"title", "Other"}, {"scheduled_date", ""}, {"status", "PENDING"}}},
        {"service",
         Op::insert,
         "invoices",
         {},
         Json{{"id", INV1}, {"user_id", "{a}"}, {"invoice_no", "INV-1"}, {"invoice_date", "2026-01-01"}}},
        {"service",
         Op::insert,
         "jobs",
         {},
         Json{{"id", J2},
              {"user_id", "{a}"},
              {"title", "More than held"},
              {"scheduled_date", ""},
              {"status", "PENDING"},
              {"used_items", Json::array({Json{{"id", I1}, {"quantity", 9}}})}}},
        {"service", Op::insert, "tv_slides", {}, Json{{"id", S1}, {"user_id", "{a}"}, {"sort_order", 5}}},
        {"service", Op::insert, "tv_slides", {}, Json{{"id", S2}, {"user_id", "{a}"}, {"sort_order", 6}}},
        {"service", Op::insert, "feedback", {}, Json{{"id", FB1}, {"user_id", "{a}"}, {"message", "Hello"}}},
        {"service", Op::insert, "app_config", {}, Json{{"key", "MIN_BUILD"}, {"value", "1"}}},
        // TVs waiting with a code, one still valid and one expired (relative to the clock).
        {"service", Op::insert, "tv_pairing_codes", {}, Json{{"code", "ABC123"}, {"expires_at", kLongValid}}},
        {"service", Op::insert, "tv_pairing_codes", {}, Json{{"code", "OLD999"}, {"expires_at", kLongExpired}}},
    };
}

// Expects an answer with no rows. That differs from an unset answer, which compares nothing: here
// sameRows fails on the first row that comes back.
const Json kNone = Json::array();

// Gives an array even for a single row, because a table read answers with an array and sameRows
// compares the two sizes first.
Json rowsOf(std::initializer_list<Json> rows) { return Json(rows); }

// Builders that keep one request to a line of the table.
Request read(std::string caller, std::string table, std::string cols, Json rows,
             std::vector<std::pair<std::string, Json>> eq = {}) {
    // The values are given by position, so they have to follow the order of the fields in Request:
    // eq comes before body, and the two empty braces stand for onConflict and path. The expected
    // rows land in answer, which means a read is compared without a call to gives.
    return {std::move(caller), Op::select, std::move(table), std::move(eq), nullptr, std::move(cols), {}, {},
            std::move(rows)};
}
// Leaves answer and code unset, so a request built by this alone just has to succeed. Wrap it in
// gives or fails to check more. The parameter order differs from the field order: eq is last here
// but sits before body in Request.
Request write(std::string caller, Op op, std::string table, Json body, std::string cols = {},
              std::vector<std::pair<std::string, Json>> eq = {}) {
    return {std::move(caller), op, std::move(table), std::move(eq), std::move(body), std::move(cols), {}, {}};
}
// Asks for the id back, so on PostgreSQL the upsert takes the branch with RETURNING and the
// written row has to be readable by the caller as well.
Request upsert(std::string caller, std::string table, Json body, std::string onConflict) {
    Request r = write(std::move(caller), Op::upsert, std::move(table), std::move(body), "id");
    r.onConflict = std::move(onConflict);
    return r;
}
// The keys of args are the procedure's parameter names; a key left out is not sent, so that the
// procedure's own default applies. A null value is a different test from a missing key, and the
// cases use both for p_delta_qty.
Request call(std::string caller, std::string procedure, Json args) {
    return write(std::move(caller), Op::rpc, std::move(procedure), std::move(args));
}
// For an upload, bytes is the text to store. For a download or a public read it is what the
// PostgreSQL side answers when the object exists, and it is not compared unless gives sets an
// answer too.
Request file(std::string caller, Op op, std::string bucket, std::string path, Json bytes = nullptr) {
    Request r = write(std::move(caller), op, std::move(bucket), std::move(bytes));
    r.path = std::move(path);
    return r;
}
// A null answer counts as set: gives(r, nullptr) demands null, while a request without gives
// accepts any answer.
Request gives(Request r, Json answer) {
    r.answer = std::move(answer);
    return r;
}
// An empty code would leave the request expecting success, because expectOutcome takes a non-empty
// code as the sign of an expected failure.
Request fails(Request r, std::string code, std::string message) {
    r.code = std::move(code);
    r.message = std::move(message);
    return r;
}

// One error event of the group GRP, as the program reports it.
Json event(const std::string& id, const std::string& at, const std::string& version, int build) {
    // The instant is passed on unchecked, so a case can send a bad one: "yesterday" in the second
    // event of a batch is what must give the error at index 1.
    return Json{{"fingerprint", GRP},  {"event_id", id},         {"kind", "crash"},       {"occurred_at", at},
                {"platform", "linux"}, {"app_version", version}, {"build_number", build}, {"message", "boom"}};
}

// `n` new form links with codes prefix0, prefix1, ...
Json formLinks(const std::string& prefix, int n) {
    // formLinks("A", 50) gives the codes A0 to A49, exactly the number one owner may add in a day,
    // and 51 goes one past it. The rows all carry the same keys, as an insert on PostgreSQL takes
    // its column list from the first row.
    Json rows = Json::array();
    for (int i = 0; i < n; ++i)
        rows.push_back(Json{{"code", prefix + std::to_string(i)}, {"expires_at", ""}, {"language", "en"}});
    return rows;
}

// A row of every synced table as the program sends it: the table's pull mapping of a bare
// remote row, kept locally with "" in each optional instant (as rows pulled from an older
// server may hold), turned back by the program's own mapping. The history rows name the
// records made before them.
std::vector<Request> programRows() {
    using Local = std::function<ColumnMap(const Json&)>;
    // One synced table with the mapping that turns a remote row into local columns. The parent
    // fields are set together, for the history tables, and stay null for the rest.
    struct Source {
        const char* table;
        Local local;
        const char* parentColumn = nullptr;
        // Has to stand earlier in the list than the table that names it, since the parent's id is
        // looked up in idOf, which is filled as the loop goes.
        const char* parentTable = nullptr;
    };
    // The mapping functions return a different record type for each table. Wrapping them behind
    // toColumns gives them one signature, so that a single list and a single loop can serve them
    // all.
    const auto as = [](auto map) -> Local { return [map](const Json& row) { return map(row).toColumns(); }; };
    // The order matters: the requests are sent in this order, and a history row is refused with a
    // foreign key error if its record has not been inserted yet.
    const std::vector<Source> sources = {
        {"clients", as(&InitialSync::mapClients)},
        {"vehicles", as(&InitialSync::mapVehicles)},
        {"properties", as(&InitialSync::mapProperties)},
        {"jobs", as(&InitialSync::mapJobs)},
        {"inventory", as(&InitialSync::mapInventory)},
        {"invoices", as(&InitialSync::mapInvoices)},
        {"expenses", as(&InitialSync::mapExpenses)},
        {"inbound_orders", as(&InitialSync::mapInboundOrders)},
        {"todos", as(&InitialSync::mapTodos)},
        {"form_links", as(&InitialSync::mapFormLinks)},
        {"form_submissions", as(&InitialSync::mapFormSubmissions)},
        {"job_payments", as(&InitialSync::mapJobPayments)},
        {"payment_connections", as(&InitialSync::mapPaymentConnections)},
        {"inventory_history", as(&InitialSync::mapInventoryHistory), "item_id", "inventory"},
        {"client_history", as(&InitialSync::mapClientHistory), "client_id", "clients"},
        {"vehicle_history", as(&InitialSync::mapVehicleHistory), "vehicle_id", "vehicles"},
        {"property_history", as(&InitialSync::mapPropertyHistory), "property_id", "properties"},
        {"job_history", as(&InitialSync::mapJobHistory), "job_id", "jobs"},
        {"invoice_history", as(&InitialSync::mapInvoiceHistory), "invoice_id", "invoices"},
        {"expense_history", as(&InitialSync::mapExpenseHistory), "expense_id", "expenses"},
        {"inbound_order_history", as(&InitialSync::mapInboundOrderHistory), "order_id", "inbound_orders"},
    };
    // Ids given out so far, by table name, from which the history rows take the id of their
    // parent.
    std::map<std::string, std::string> idOf;
    std::vector<Request> out;
    int n = 0;
    for (const Source& src : sources) {
        // The counter is raised first and padded to twelve decimal digits, so the first table gets
        // d0000000-0000-4000-8000-000000000001 and the fourteenth the same id ending in 014. The
        // leading d keeps these ids apart from the seeded ones.
        const std::string id =
            QStringLiteral("d0000000-0000-4000-8000-%1").arg(++n, 12, 10, QLatin1Char('0')).toStdString();
        idOf[src.table] = id;
        // The account ids are not known while the table is being built, so the owner goes in as
        // the placeholder {a} and is replaced by withIds when the request is sent.
        Json remote{{"id", id}, {"user_id", "{a}"}};
        // at() throws if the parent table has not been handled yet, so a wrong order in the list
        // shows up here rather than as an odd foreign key error later.
        if (src.parentColumn) remote[src.parentColumn] = idOf.at(src.parentTable);
        QHash<QString, SqlValue> local;
        QStringList empty;
        for (const auto& [column, value] : src.local(remote)) {
            // created_at and updated_at are kept out of the test for missing instants. When the
            // mapping leaves one of them null it gets a fixed, real instant, while any other null
            // column ending in _at becomes an empty text.
            const bool stamp = column == QLatin1String("created_at") || column == QLatin1String("updated_at");
            // Remembers the columns about to be blanked, because the read further down has to ask
            // for exactly these. A column that already has a value is neither remembered nor
            // changed.
            if (column.endsWith(QLatin1String("_at")) && value.isNull() && !stamp) empty << column;
            local.insert(column, column.endsWith(QLatin1String("_at")) && value.isNull()
                                     ? SqlValue(stamp ? QStringLiteral("2026-01-05T10:00:00.000Z") : QStringLiteral(""))
                                     : value);
        }
        const std::optional<Json> row = remoteRowOfLocal(QString::fromLatin1(src.table), local);
        // A table for which the mapping gives no row adds no request, but its id has already been
        // entered in idOf.
        if (!row) continue;
        // The answer must carry the id that went in, so the mapping to a remote row has to keep
        // the id and the server must not hand out another.
        out.push_back(gives(write("a", Op::insert, src.table, *row, "id"), rowsOf({Json{{"id", id}}})));
        // The instants the row had none of come back as none.
        Json none = Json::object();
        // Each blanked column is expected as null. The key itself must be there: matches fails on
        // a missing key even when null is wanted, so a server that leaves the column out does not
        // pass.
        for (const QString& c : empty) none[c.toStdString()] = nullptr;
        // With nothing blanked the column list would be empty, and there would be nothing to
        // compare.
        if (!empty.isEmpty())
            out.push_back(
                read("a", src.table, empty.join(QLatin1Char(',')).toStdString(), rowsOf({none}), {{"id", id}}));
    }
    return out;
}

// Builds the whole table anew on each call, with placeholders still in it, so that both tests can
// fill in their own account ids. A new case should rely on the seed and its own earlier requests
// alone, and should end with a read when it claims that something was left unchanged.
std::vector<Case> cases() {
    // The full text for a refused row in clients. An upsert that meets a foreign row gives a
    // longer text with "(USING expression)" in the middle, so that case spells out its own.
    const std::string rls = "new row violates row-level security policy for table \"clients\"";
    const std::string stale = "STALE_UPDATE: clients row changed on the server";
    // The start of the message; each case adds the quoted name of the constraint, which pins down
    // the very rule that was broken and not just the code 23505.
    const std::string dup = "duplicate key value violates unique constraint ";
    // Far older than any updated_at a server stamps on the seeded client, so an edit that sends it
    // as expected_updated_at has to be found stale.
    const Json longAgo = "2000-01-01T00:00:00+00:00";
    // The item holds 5 at a cost of 2, and 3 more arrive at 4: (5 x 2 + 3 x 4) / 8 = 22 / 8 =
    // 2.75, with a quantity of 8. Sending the same arguments again repeats the operation id, so
    // the answer must be the same and the quantity must stay 8 rather than become 11.
    const Json addArgs = {{"p_item_id", I1}, {"p_delta_qty", 3}, {"p_unit_cost", 4}, {"p_op_id", "op-add-1"}};
    // Asks for 9 when 5 are held, so 5 are removed and 0 are left. The replay must still report 5
    // as removed; worked out afresh from the empty stock it would be 0.
    const Json removeArgs = {{"p_item_id", I1}, {"p_delta_qty", 9}, {"p_new_cost", nullptr}, {"p_op_id", "op-rm-1"}};
    // Job J1 uses 2 of item I1, so starting it takes the stock from 5 to 3. The operation id makes
    // a second call with these arguments a replay, which must not take it on to 1.
    const Json startArgs = {{"p_job_id", J1}, {"p_new_status", "ACTIVE"}, {"p_op_id", "op-job-1"}};
    const auto quantity = [](int q) { return rowsOf({Json{{"quantity", q}}}); };
    // The first folder is the owner's id, and that is what storage access goes by: a may write
    // under {a}, is refused under {b}, and b is told that the object is not found.
    const std::string photo = "{a}/j1/p.jpg";
    // Sent after startArgs, when 2 parts are already taken and 3 are in stock. Wanting 4 now means
    // taking the 2 that are missing: the stock goes from 3 to 1 and deducted_amounts says 4. The
    // later edit to an empty list gives those 4 back, from 1 to 5.
    const Json adjustArgs = {{"p_job_id", J1},
                             {"p_new_used_items", Json::array({Json{{"id", I1}, {"quantity", 4}}})},
                             {"p_op_id", kAdjustOp}};
    // The slides with the sort orders they were seeded with. A reorder that is refused, or that
    // names another user's slides, has to leave exactly these; since the order of rows is not
    // compared, sort_order is read along with the id.
    const Json slides = rowsOf({Json{{"id", S1}, {"sort_order", 5}}, Json{{"id", S2}, {"sort_order", 6}}});
    // Two sums that are easy to miss below: the cost sent as the text "4" with 5 new parts gives
    // (5 x 2 + 5 x 4) / 10 = 3, and the amount sent as the text "2" gives 5 + 2 = 7. The second
    // reuses the operation id of a refused call, so it also shows that a failure is not remembered
    // as that operation's answer.
    return {
        {"owner reads own rows", {read("a", "clients", "id,name", rowsOf({Json{{"id", C1}, {"name", "Old name"}}}))}},
        {"another user's rows are invisible", {read("b", "clients", "id", kNone)}},
        {"anon reads no owned rows", {read("anon", "clients", "id", kNone)}},
        {"another user's update matches nothing and changes nothing",
         {gives(write("b", Op::update, "clients", Json{{"name", "Taken"}}, "id", {{"id", C1}}), kNone),
          read("a", "clients", "name", rowsOf({Json{{"name", "Old name"}}}))}},
        {"another user's delete matches nothing",
         {gives(write("b", Op::remove, "clients", nullptr, "id", {{"id", C1}}), kNone),
          read("a", "clients", "id", rowsOf({Json{{"id", C1}}}))}},
        {"the owner deletes own row",
         {gives(write("a", Op::remove, "vehicles", nullptr, "id", {{"id", V1}}), rowsOf({Json{{"id", V1}}})),
          read("a", "vehicles", "id", kNone)}},
        {"a row whose id is no UUID is refused",
         {fails(write("a", Op::insert, "clients", Json{{"id", "c1"}, {"name", "X"}}, "id"), "22P02",
                "invalid input syntax for type uuid: \"c1\""),
          read("a", "clients", "id", rowsOf({Json{{"id", C1}}}))}},
        {"a row naming another owner is refused",
         {fails(write("a", Op::insert, "clients", Json{{"user_id", "{b}"}, {"name", "X"}}, "id"), "42501", rls)}},
        {"moving a row to another owner is refused",
         {fails(write("a", Op::update, "clients", Json{{"user_id", "{b}"}}, "id", {{"id", C1}}), "42501", rls)}},
        {"a row without owner gets the caller",
         {gives(write("a", Op::insert, "todos",
                      Json{{"task", "Call back"}, {"notes", ""}, {"due_date", ""}, {"search_task", ""}},
                      "user_id,task"),
                rowsOf({Json{{"user_id", "{a}"}, {"task", "Call back"}}}))}},
        {"upsert meeting another user's row is refused",
         {fails(upsert("b", "clients", Json{{"id", C1}, {"user_id", "{b}"}, {"name", "Mine now"}}, "id"), "42501",
                "new row violates row-level security policy (USING expression) for table \"clients\"")}},
        {"a new row is numbered after the owner's highest and stamped",
         {gives(write("a", Op::insert, "clients", Json{{"name", "Second"}, {"record_no", 77}},
                      "record_no,created_at,updated_at"),
                rowsOf({Json{{"record_no", 2}, {"created_at", "$instant"}, {"updated_at", "$instant"}}})),
          gives(write("b", Op::insert, "clients", Json{{"name", "First of b"}}, "record_no"),
                rowsOf({Json{{"record_no", 1}}}))}},
        {"an edit keeps the record number",
         {gives(write("a", Op::update, "clients", Json{{"notes", "n"}, {"record_no", 40}}, "record_no", {{"id", C1}}),
                rowsOf({Json{{"record_no", 1}}}))}},
        {"a stale edit is refused and changes nothing",
         {fails(write("a", Op::update, "clients", Json{{"name", "New"}, {"expected_updated_at", longAgo}}, "id",
                      {{"id", C1}}),
                "P0001", stale),
          read("a", "clients", "name", rowsOf({Json{{"name", "Old name"}}}))}},
        {"a stale upsert is refused",
         {fails(upsert("a", "clients", Json{{"id", C1}, {"name", "Up"}, {"expected_updated_at", longAgo}}, "id"),
                "P0001", stale)}},
        {"a new client name reaches the owner's vehicles only",
         {gives(write("a", Op::update, "clients", Json{{"name", "New name"}}, "name", {{"id", C1}}),
                rowsOf({Json{{"name", "New name"}}})),
          read("a", "vehicles", "id,client_name", rowsOf({Json{{"id", V1}, {"client_name", "New name"}}})),
          read("service", "vehicles", "client_name", rowsOf({Json{{"client_name", "Old name"}}}), {{"id", VB}})}},
        {"an invoice number is the owner's once",
         {fails(write("a", Op::insert, "invoices", Json{{"invoice_no", "INV-1"}, {"invoice_date", "2026-01-02"}}, "id"),
                "23505", dup + "\"invoices_user_id_invoice_no_key\""),
          gives(write("b", Op::insert, "invoices", Json{{"invoice_no", "INV-1"}, {"invoice_date", "2026-01-02"}},
                      "invoice_no"),
                rowsOf({Json{{"invoice_no", "INV-1"}}}))}},
        {"a payment reference is given once",
         {write("a", Op::insert, "job_payments",
                Json{{"job_id", J1}, {"currency", "EUR"}, {"our_ref", "R-1"}, {"amount", 5}}),
          fails(write("b", Op::insert, "job_payments",
                      Json{{"job_id", JB}, {"currency", "EUR"}, {"our_ref", "R-1"}, {"amount", 5}}, "id"),
                "23505", dup + "\"job_payments_our_ref_key\"")}},
        {"a recurring expense has one child a day",
         {write("a", Op::insert, "expenses",
                Json{{"title", "Rent"},
                     {"date", "2026-03-01T08:00:00Z"},
                     {"search_title", "rent"},
                     {"parent_recurring_id", "p1"}}),
          fails(write("a", Op::insert, "expenses",
                      Json{{"title", "Rent"},
                           {"date", "2026-03-01T20:00:00Z"},
                           {"search_title", "rent"},
                           {"parent_recurring_id", "p1"}},
                      "id"),
                "23505", dup + "\"uq_expenses_recurring_child\"")}},
        {"stock added at a new cost averages it, and a replay moves nothing",
         {gives(call("a", "add_stock_to_inventory", addArgs),
                Json{{"quantity", 8}, {"cost_price", 2.75}, {"updated_at", "$instant"}}),
          gives(call("a", "add_stock_to_inventory", addArgs), Json{{"quantity", 8}, {"cost_price", 2.75}}),
          read("a", "inventory", "quantity", quantity(8), {{"id", I1}})}},
        {"removing more than is held stops at zero, and a replay answers the same",
         {gives(call("a", "remove_stock_from_inventory", removeArgs), Json{{"quantity", 0}, {"actual_removed", 5}}),
          gives(call("a", "remove_stock_from_inventory", removeArgs), Json{{"quantity", 0}, {"actual_removed", 5}}),
          read("a", "inventory", "quantity", quantity(0), {{"id", I1}})}},
        {"another user's item is not found and keeps its stock",
         {fails(call("a", "add_stock_to_inventory", Json{{"p_item_id", IB}, {"p_delta_qty", 3}}), "P0002",
                "inventory item not found: " + IB),
          fails(call("a", "remove_stock_from_inventory", Json{{"p_item_id", IB}, {"p_delta_qty", 1}}), "P0002",
                "inventory item not found: " + IB),
          read("service", "inventory", "quantity", quantity(3), {{"id", IB}})}},
        {"a stock move without an item is not found",
         {fails(call("a", "add_stock_to_inventory", Json{{"p_delta_qty", 3}}), "P0002", "inventory item not found")}},
        {"starting a job takes its parts once, replayed or not",
         {gives(call("a", "change_job_status", startArgs),
                Json{{"job", Json{{"id", J1}, {"status", "ACTIVE"}}},
                     {"inventory",
                      Json::array({Json{{"id", I1}, {"quantity", 3}, {"previous", 5}, {"kind", "deduct"}}})}}),
          gives(call("a", "change_job_status", startArgs),
                Json{{"job", Json{{"status", "ACTIVE"}}}, {"inventory", Json::array({Json{{"quantity", 3}}})}}),
          read("a", "inventory", "quantity", quantity(3), {{"id", I1}})}},
        {"a job's status change needs a status and the caller's job",
         {fails(call("a", "change_job_status", Json{{"p_job_id", J1}}), "22023", "p_new_status is required"),
          fails(call("a", "change_job_status", Json{{"p_job_id", JB}, {"p_new_status", "ACTIVE"}}), "P0002",
                "job not found: " + JB),
          read("service", "jobs", "status", rowsOf({Json{{"status", "PENDING"}}}), {{"id", JB}})}},
        {"parts given back to another user's job are refused",
         {fails(call("a", "restore_inventory_for_job",
                     Json{{"p_job_id", JB}, {"p_items", Json::array({Json{{"id", IB}, {"qty", 2}}})}}),
                "P0002", "job not found: " + JB),
          read("service", "inventory", "quantity", quantity(3), {{"id", IB}})}},
        {"an administrator is told apart",
         {gives(call("admin", "current_user_is_admin", Json::object()), true),
          gives(call("a", "current_user_is_admin", Json::object()), false)}},
        {"a device needs its id",
         {fails(call("a", "upsert_device", Json{{"p_device_name", "Desk"}}), "22023", "p_device_id is required")}},
        {"slides are ordered by a list only",
         {fails(call("a", "reorder_tv_slides", Json{{"p_slide_ids", "x"}}), "22023", "p_slide_ids must be an array")}},
        {"error reports come as a list",
         {fails(call("a", "report_app_errors", Json{{"p_events", Json::object()}}), "22023",
                "p_events must be an array")}},
        {"a reorder failing half way orders no slide",
         {fails(call("a", "reorder_tv_slides", Json{{"p_slide_ids", Json::array({S2, 7, S1})}}), "22P02",
                "p_slide_ids holds a non-text id"),
          read("a", "tv_slides", "id,sort_order", slides)}},
        {"another user's slide ids order nothing",
         {gives(call("b", "reorder_tv_slides", Json{{"p_slide_ids", Json::array({S2, S1})}}), nullptr),
          read("a", "tv_slides", "id,sort_order", slides)}},
        {"a stock amount that is no number is refused and moves nothing",
         {fails(call("a", "add_stock_to_inventory",
                     Json{{"p_item_id", I1}, {"p_delta_qty", "three"}, {"p_op_id", "op-bad-1"}}),
                "22P02", "invalid input syntax for type bigint: \"three\""),
          fails(call("a", "remove_stock_from_inventory", Json{{"p_item_id", I1}, {"p_delta_qty", Json::object()}}),
                "22P02", "invalid input syntax for type bigint"),
          read("a", "inventory", "quantity,cost_price", rowsOf({Json{{"quantity", 5}, {"cost_price", 2}}}),
               {{"id", I1}}),
          // The refused call kept no answer under its operation id.
          gives(call("a", "add_stock_to_inventory",
                     Json{{"p_item_id", I1}, {"p_delta_qty", "2"}, {"p_op_id", "op-bad-1"}}),
                Json{{"quantity", 7}})}},
        {"a stock move without an amount is refused and moves nothing",
         {fails(call("a", "add_stock_to_inventory", Json{{"p_item_id", I1}, {"p_unit_cost", 9}}), "22023",
                "p_delta_qty is required"),
          fails(call("a", "remove_stock_from_inventory", Json{{"p_item_id", I1}, {"p_delta_qty", nullptr}}), "22023",
                "p_delta_qty is required"),
          read("a", "inventory", "quantity,cost_price", rowsOf({Json{{"quantity", 5}, {"cost_price", 2}}}),
               {{"id", I1}})}},
        {"a cost that is no number is refused and moves nothing; a text number is taken",
         {fails(call("a", "add_stock_to_inventory",
                     Json{{"p_item_id", I1}, {"p_delta_qty", 2}, {"p_unit_cost", "cheap"}}),
                "22P02", "invalid input syntax for type numeric: \"cheap\""),
          fails(call("a", "remove_stock_from_inventory",
                     Json{{"p_item_id", I1}, {"p_delta_qty", 1}, {"p_new_cost", Json::object()}}),
                "22P02", "invalid input syntax for type numeric"),
          read("a", "inventory", "quantity,cost_price", rowsOf({Json{{"quantity", 5}, {"cost_price", 2}}}),
               {{"id", I1}}),
          gives(call("a", "add_stock_to_inventory", Json{{"p_item_id", I1}, {"p_delta_qty", 5}, {"p_unit_cost", "4"}}),
                Json{{"quantity", 10}, {"cost_price", 3}})}},
        {"a negative amount moves no stock",
         {gives(call("a", "add_stock_to_inventory", Json{{"p_item_id", I1}, {"p_delta_qty", -3}}),
                Json{{"quantity", 5}}),
          gives(call("a", "remove_stock_from_inventory", Json{{"p_item_id", I1}, {"p_delta_qty", -3}}),
                Json{{"quantity", 5}, {"actual_removed", 0}}),
          read("a", "inventory", "quantity", quantity(5), {{"id", I1}})}},
        {"calls missing their target change nothing",
         {fails(call("a", "reorder_tv_slides", Json::object()), "22023", "p_slide_ids must be an array"),
          fails(call("a", "change_job_status", Json{{"p_new_status", "ACTIVE"}, {"p_op_id", "op-miss-1"}}), "P0002",
                "job not found"),
          fails(call("a", "adjust_job_inventory", Json{{"p_new_used_items", Json::array()}}), "P0002", "job not found"),
          fails(call("a", "remove_stock_from_inventory", Json{{"p_delta_qty", 1}}), "P0002",
                "inventory item not found"),
          read("a", "tv_slides", "id,sort_order", slides),
          read("a", "jobs", "status,deducted_amounts",
               rowsOf({Json{{"status", "PENDING"}, {"deducted_amounts", nullptr}}}), {{"id", J1}}),
          read("a", "inventory", "quantity", quantity(5), {{"id", I1}})}},
        {"another user's job is not adjusted and moves no stock",
         {fails(call("a", "adjust_job_inventory",
                     Json{{"p_job_id", JB}, {"p_new_used_items", Json::array({Json{{"id", IB}, {"quantity", 1}}})}}),
                "P0002", "job not found: " + JB),
          read("service", "jobs", "used_items", rowsOf({Json{{"used_items", nullptr}}}), {{"id", JB}}),
          read("service", "inventory", "quantity", quantity(3), {{"id", IB}})}},
        {"a job wanting more than is held takes what is there and gives back only that",
         {gives(call("a", "change_job_status", Json{{"p_job_id", J2}, {"p_new_status", "ACTIVE"}}),
                Json{{"job", Json{{"deducted_amounts", Json::array({Json{{"id", I1}, {"qty", 5}}})}}},
                     {"inventory", Json::array({Json{{"quantity", 0}, {"previous", 5}}})}}),
          gives(call("a", "change_job_status", Json{{"p_job_id", J2}, {"p_new_status", "CANCEL"}}),
                Json{{"job", Json{{"status", "CANCEL"}, {"deducted_amounts", nullptr}}},
                     {"inventory", Json::array({Json{{"quantity", 5}, {"kind", "restore"}}})}}),
          read("a", "inventory", "quantity", quantity(5), {{"id", I1}})}},
        {"a job's parts follow its edits once started, and a replayed edit moves nothing",
         {call("a", "change_job_status", startArgs),
          gives(call("a", "adjust_job_inventory", adjustArgs),
                Json{{"job", Json{{"used_items", Json::array({Json{{"id", I1}, {"quantity", 4}}})},
                                  {"deducted_amounts", Json::array({Json{{"id", I1}, {"qty", 4}}})}}},
                     {"inventory",
                      Json::array({Json{{"id", I1}, {"quantity", 1}, {"previous", 3}, {"kind", "deduct"}}})}}),
          gives(call("a", "adjust_job_inventory", adjustArgs),
                Json{{"job", Json{{"deducted_amounts", Json::array({Json{{"id", I1}, {"qty", 4}}})}}},
                     {"inventory", Json::array({Json{{"quantity", 1}}})}}),
          read("a", "inventory", "quantity", quantity(1), {{"id", I1}}),
          gives(call("a", "adjust_job_inventory",
                     Json{{"p_job_id", J1}, {"p_new_used_items", Json::array()}, {"p_op_id", kAdjustOp2}}),
                Json{{"job", Json{{"used_items", Json::array()}, {"deducted_amounts", Json::array()}}},
                     {"inventory", Json::array({Json{{"quantity", 5}, {"previous", 1}, {"kind", "restore"}}})}}),
          read("a", "inventory", "quantity", quantity(5), {{"id", I1}})}},
        {"a job not started keeps its edited parts in stock",
         {gives(call("a", "adjust_job_inventory",
                     Json{{"p_job_id", J2}, {"p_new_used_items", Json::array({Json{{"id", I1}, {"quantity", 1}}})}}),
                Json{{"job", Json{{"used_items", Json::array({Json{{"id", I1}, {"quantity", 1}}})}}},
                     {"inventory", kNone}}),
          read("a", "inventory", "quantity", quantity(5), {{"id", I1}})}},
        {"error reports make one group and count each event once",
         {gives(call("a", "report_app_errors",
                     Json{{"p_events", Json::array({event(EV1, "2026-02-01T10:00:00Z", "1.0", 10),
                                                    event(EV2, "2026-02-02T10:00:00Z", "1.1", 11)})}}),
                nullptr),
          // The batch again, as after a lost answer.
          call("a", "report_app_errors",
               Json{{"p_events", Json::array({event(EV1, "2026-02-01T10:00:00Z", "1.0", 10),
                                              event(EV2, "2026-02-02T10:00:00Z", "1.1", 11)})}}),
          read("admin", "app_error_groups",
               "fingerprint,event_count,platforms,first_version,last_version,last_build,status",
               rowsOf({Json{{"fingerprint", GRP},
                            {"event_count", 2},
                            {"platforms", Json::array({"linux"})},
                            {"first_version", "1.0"},
                            {"last_version", "1.1"},
                            {"last_build", 11},
                            {"status", "open"}}})),
          read("admin", "app_error_events", "event_id,user_id",
               rowsOf({Json{{"event_id", EV1}, {"user_id", "{a}"}}, Json{{"event_id", EV2}, {"user_id", "{a}"}}})),
          read("a", "app_error_events", "event_id", kNone)}},
        {"a resolved error coming back in a later build is open again",
         {call("a", "report_app_errors",
               Json{{"p_events", Json::array({event(EV1, "2026-02-01T10:00:00Z", "1.0", 10)})}}),
          gives(write("admin", Op::update, "app_error_groups", Json{{"status", "resolved"}, {"resolved_build", 10}},
                      "status", {{"fingerprint", GRP}}),
                rowsOf({Json{{"status", "resolved"}}})),
          call("a", "report_app_errors",
               Json{{"p_events", Json::array({event(EV3, "2026-02-03T10:00:00Z", "1.2", 12)})}}),
          read("admin", "app_error_groups", "event_count,status,last_build",
               rowsOf({Json{{"event_count", 2}, {"status", "open"}, {"last_build", 12}}}))}},
        {"a bad event refuses its whole batch",
         {fails(call("a", "report_app_errors",
                     Json{{"p_events", Json::array({event(EV1, "2026-02-01T10:00:00Z", "1.0", 10),
                                                    event(EV2, "yesterday", "1.0", 10)})}}),
                "22007", "invalid event at index 1: occurred_at"),
          read("admin", "app_error_groups", "fingerprint", kNone)}},
        {"whether an e-mail is confirmed is told before sign-in",
         {gives(call("anon", "get_email_verified", Json{{"p_user_id", "{a}"}}), true),
          gives(call("anon", "get_email_verified", Json{{"p_user_id", NOBODY}}), false),
          gives(call("anon", "get_email_verified_by_email", Json{{"p_email", " A@Conformance.Test "}}), true),
          gives(call("anon", "get_email_verified_by_email", Json{{"p_email", "nobody@conformance.test"}}), false)}},
        {"a phone nobody has is available, an empty one is not",
         {gives(call("anon", "is_phone_available", Json{{"p_phone", " +15550100 "}}), true),
          gives(call("anon", "is_phone_available", Json{{"p_phone", "  "}}), false)}},
        {"a deleted account takes its own rows only",
         {gives(call("a", "delete_user_account", Json::object()), nullptr),
          read("service", "clients", "id", kNone, {{"user_id", "{a}"}}),
          read("service", "inventory", "id", kNone, {{"id", I1}}),
          read("service", "vehicles", "id", rowsOf({Json{{"id", VB}}}), {{"id", VB}}),
          read("service", "inventory", "quantity", quantity(3), {{"id", IB}})}},
        {"fifty form links a day, the next refused",
         {write("a", Op::insert, "form_links", formLinks("A", 50)),
          fails(write("a", Op::insert, "form_links", formLinks("X", 1), "id"), "P0001", "form_link_daily_limit"),
          read("a", "form_link_quota", "created_count", rowsOf({Json{{"created_count", 50}}})),
          read("a", "form_links", "code", kNone, {{"code", "X0"}}),
          gives(write("b", Op::insert, "form_links", formLinks("B", 1), "code"), rowsOf({Json{{"code", "B0"}}}))}},
        {"a batch over the quota adds no link",
         {fails(write("a", Op::insert, "form_links", formLinks("A", 51), "id"), "P0001", "form_link_daily_limit"),
          read("a", "form_links", "id", kNone)}},
        {"history needs its record, whoever owns it",
         {gives(write("a", Op::insert, "client_history", Json{{"client_id", C1}, {"type", "updated"}}, "client_id"),
                rowsOf({Json{{"client_id", C1}}})),
          fails(write("a", Op::insert, "client_history", Json{{"client_id", NOBODY}, {"type", "updated"}}, "id"),
                "23503",
                "insert or update on table \"client_history\" violates foreign key constraint "
                "\"client_history_client_id_fkey\""),
          fails(
              write("a", Op::insert, "job_history", Json{{"job_id", ""}, {"type", "updated"}}, "id"), "23503",
              "insert or update on table \"job_history\" violates foreign key constraint \"job_history_job_id_fkey\""),
          write("b", Op::insert, "client_history", Json{{"client_id", C1}, {"type", "updated"}})}},
        {"a key suggestion is sent, waits, and is the administrator's to read",
         {write("a", Op::insert, "vehicle_key_suggestions",
                Json{{"record_id", "r1"},
                     {"field_path", "keys"},
                     {"action", "edit"},
                     {"suggested_value", "HU66"},
                     {"status", "approved"}}),
          read("a", "vehicle_key_suggestions", "id", kNone),
          read("admin", "vehicle_key_suggestions", "user_id,record_id,suggested_value,status",
               rowsOf({Json{
                   {"user_id", "{a}"}, {"record_id", "r1"}, {"suggested_value", "HU66"}, {"status", "pending"}}})),
          fails(write("a", Op::insert, "vehicle_key_suggestions", Json{{"record_id", "r2"}, {"user_id", "{b}"}}),
                "42501", "new row violates row-level security policy")}},
        {"every account has its profile from sign-up on",
         {read("a", "profiles", "id,email,full_name",
               rowsOf({Json{{"id", "{a}"}, {"email", "a@conformance.test"}, {"full_name", nullptr}}})),
          read("admin", "profiles", "id",
               rowsOf({Json{{"id", "{a}"}}, Json{{"id", "{b}"}}, Json{{"id", "{admin}"}}}))}},
        {"a profile is its owner's",
         {gives(upsert("a", "profiles", Json{{"id", "{a}"}, {"full_name", "Ann"}}, "id"),
                rowsOf({Json{{"id", "{a}"}}})),
          read("a", "profiles", "id,full_name", rowsOf({Json{{"id", "{a}"}, {"full_name", "Ann"}}})),
          read("b", "profiles", "id", kNone, {{"id", "{a}"}}),
          fails(upsert("b", "profiles", Json{{"id", "{a}"}, {"full_name", "Taken"}}, "id"), "42501",
                "new row violates row-level security policy")}},
        {"public buckets are read by address, private ones not",
         {file("a", Op::upload, "company-logos", "{a}/logo.png", "logo"),
          gives(file("anon", Op::publicRead, "company-logos", "{a}/logo.png", "logo"), "logo"),
          file("a", Op::upload, "vault-files", "{a}/doc.pdf", "secret"),
          fails(file("anon", Op::publicRead, "vault-files", "{a}/doc.pdf"), "404", ""),
          fails(file("anon", Op::publicRead, "company-logos", "{b}/none.png"), "404", "")}},
        {"a batch insert numbers its rows in order",
         {gives(write("a", Op::insert, "clients", Json::array({Json{{"name", "B1"}}, Json{{"name", "B2"}}}),
                      "record_no,name"),
                rowsOf({Json{{"record_no", 2}, {"name", "B1"}}, Json{{"record_no", 3}, {"name", "B2"}}}))}},
        {"a batch with one foreign row adds nothing",
         {fails(write("a", Op::insert, "clients",
                      Json::array(
                          {Json{{"name", "Mine"}, {"user_id", "{a}"}}, Json{{"name", "Not"}, {"user_id", "{b}"}}}),
                      "id"),
                "42501", rls),
          read("a", "clients", "name", rowsOf({Json{{"name", "Old name"}}}))}},
        {"one id twice in a batch is refused",
         {fails(write("a", Op::insert, "clients",
                      Json::array({Json{{"id", C2}, {"name", "One"}}, Json{{"id", C2}, {"name", "Two"}}}), "id"),
                "23505", dup + "\"clients_pkey\""),
          fails(upsert("a", "clients",
                       Json::array({Json{{"id", C2}, {"name", "One"}}, Json{{"id", C2}, {"name", "Two"}}}), "id"),
                "21000", "ON CONFLICT DO UPDATE command cannot affect row a second time"),
          read("a", "clients", "id", rowsOf({Json{{"id", C1}}}))}},
        {"the program's own rows with no optional instants are taken by every synced table", programRows()},
        {"a submission nobody has is not claimed",
         {gives(call("a", "claim_form_submission", Json{{"p_id", "a0000000-0000-4000-8000-000000000999"}}), false)}},
        {"an unknown pairing code is refused",
         {fails(call("a", "tv_claim_pairing_code", Json{{"p_code", "zz99zz"}, {"p_display_name", "Shop"}}), "P0001",
                "Invalid or expired pairing code")}},
        {"a valid pairing code pairs once",
         {call("a", "tv_claim_pairing_code", Json{{"p_code", " abc123 "}, {"p_display_name", " Shop "}}),
          read("a", "tv_displays", "code,name,is_active",
               rowsOf({Json{{"code", "ABC123"}, {"name", "Shop"}, {"is_active", true}}})),
          read("service", "tv_pairing_codes", "code", kNone, {{"code", "ABC123"}}),
          fails(call("b", "tv_claim_pairing_code", Json{{"p_code", "ABC123"}, {"p_display_name", "Mine"}}), "P0001",
                "Invalid or expired pairing code")}},
        {"an expired pairing code is refused and stays",
         {fails(call("a", "tv_claim_pairing_code", Json{{"p_code", "OLD999"}, {"p_display_name", "Shop"}}), "P0001",
                "Invalid or expired pairing code"),
          read("a", "tv_displays", "code", kNone),
          read("service", "tv_pairing_codes", "code", rowsOf({Json{{"code", "OLD999"}}}), {{"code", "OLD999"}})}},
        {"a user writes only a read-only table's rows nowhere",
         {fails(write("a", Op::insert, "app_config", Json{{"key", "X"}, {"value", "1"}}), "42501",
                "permission denied for table app_config"),
          read("a", "app_config", "key", rowsOf({Json{{"key", "MIN_BUILD"}}}))}},
        {"feedback is its sender's and the administrator's",
         {read("b", "feedback", "id", kNone), read("admin", "feedback", "id", rowsOf({Json{{"id", FB1}}})),
          read("a", "feedback", "id", rowsOf({Json{{"id", FB1}}}))}},
        {"error groups are the administrator's", {read("a", "app_error_groups", "fingerprint", kNone)}},
        {"a user stores files in their own folder only",
         {file("a", Op::upload, "job-files", photo, "photo"), file("a", Op::download, "job-files", photo, "photo"),
          fails(file("a", Op::upload, "job-files", "{b}/j1/p.jpg", "photo"), "403",
                "new row violates row-level security policy"),
          fails(file("b", Op::download, "job-files", photo), "404", "Object not found")}},
    };
}

// ---------------------------------------------------------------------------------------------

struct Result {
    // Starts as false and is set once a request has gone through, so a path that ends early counts
    // as a failure.
    bool ok = false;
    Json answer;
    // Filled on failure, in the form both sides share: an SQLSTATE for tables and procedures, an
    // HTTP status as text for storage.
    std::string code, message;
};

// Replaces every placeholder in the text. For the PostgreSQL side "{a}/j1/p.jpg" becomes
// "aaaaaaaa-1111-4000-8000-0000000000a1/j1/p.jpg". The search starts from the beginning after each
// replacement, so an id must not contain its own placeholder, or the loop would not end.
std::string withIds(std::string text, const std::map<std::string, std::string>& ids) {
    for (const auto& [name, id] : ids) {
        const std::string key = "{" + name + "}";
        for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), id);
    }
    return text;
}

// Walks arrays and objects to any depth and returns a changed copy, which leaves the table's own
// request as it was. Keys are not touched, just values, and numbers, booleans and null pass
// through as they are.
Json withIds(const Json& j, const std::map<std::string, std::string>& ids) {
    if (j.is_string()) return withIds(j.get<std::string>(), ids);
    if (j.is_array() || j.is_object()) {
        Json out = j;
        for (auto it = out.begin(); it != out.end(); ++it) *it = withIds(*it, ids);
        return out;
    }
    return j;
}

// Asks whether the text reads as an ISO date and time, not which one it is, since the servers
// stamp rows by their own clocks. A null, as in a row that was not stamped, does not pass.
bool looksLikeInstant(const Json& v) {
    return v.is_string() &&
           QDateTime::fromString(QString::fromStdString(v.get<std::string>()), Qt::ISODateWithMs).isValid();
}

// Declared ahead because matches and sameRows call each other: a row may hold arrays, and arrays
// may hold rows.
bool matches(const Json& want, const Json& got);

// Compares two lists without regard to order. The sizes have to agree, so an extra row fails as
// surely as a missing one, which matters in the cases that check what a caller may see.
bool sameRows(const Json& want, const Json& got) {
    if (!got.is_array() || want.size() != got.size()) return false;
    // Marks the rows already paired off, so one received row cannot stand for two expected ones:
    // wanting x twice and getting x and y fails. The first fitting row is taken and not
    // reconsidered, so expected rows should name keys that tell them apart.
    std::vector<bool> used(got.size());
    for (const Json& w : want) {
        bool found = false;
        for (size_t i = 0; i < got.size() && !found; ++i)
            if (!used[i] && matches(w, got[i])) used[i] = found = true;
        if (!found) return false;
    }
    return true;
}

// The expected value decides how the comparison is made, and the received one has to follow.
// Objects are compared on the keys named, arrays as sets, numbers by value, and everything else
// exactly, so the text "5" does not match the number 5.
bool matches(const Json& want, const Json& got) {
    // Has to come before the plain comparison at the end, which would look for the literal text
    // "$instant" in the answer.
    if (want.is_string() && want.get<std::string>() == "$instant") return looksLikeInstant(got);
    if (want.is_object()) {
        if (!got.is_object()) return false;
        // Extra keys in the answer are ignored, but a named key has to be there even when its
        // expected value is null. The same holds in nested objects, such as the job inside a
        // status change's answer.
        for (auto it = want.begin(); it != want.end(); ++it)
            if (!got.contains(it.key()) || !matches(it.value(), got[it.key()])) return false;
        return true;
    }
    // Applies at every depth, so the order inside used_items, deducted_amounts or the inventory
    // list is not checked either.
    if (want.is_array()) return sameRows(want, got);
    // An expected 3 matches an answer written as 3.0, whichever way a server prints its numeric
    // columns.
    if (want.is_number() && got.is_number()) return want.get<double>() == got.get<double>();
    return want == got;
}

// Checks one side's outcome against the table.
void expectOutcome(const Request& r, const Result& got, const std::map<std::string, std::string>& ids,
                   const std::string& where) {
    // The failure branch comes first and returns, so an answer set next to a code would go
    // unchecked.
    if (!r.code.empty()) {
        EXPECT_FALSE(got.ok) << where << ": succeeded with " << got.answer.dump();
        EXPECT_EQ(got.code, r.code) << where << ": " << got.message;
        // rfind with position 0 looks at the very start of the text, so a result of 0 means
        // "begins with". An empty expected message gives 0 as well and passes.
        EXPECT_EQ(got.message.rfind(withIds(r.message, ids), 0), 0u) << where << ": " << got.message;
        return;
    }
    // A failed ASSERT leaves just this function: the test goes on with the next request of the
    // case, and later failures may follow from this one.
    ASSERT_TRUE(got.ok) << where << ": " << got.code << " " << got.message;
    // Without an expected answer, success is all that is asked; this serves the writes that merely
    // prepare the ground for a later check.
    if (r.answer) {
        EXPECT_TRUE(matches(withIds(*r.answer, ids), got.answer)) << where << ": " << got.answer.dump();
    }
}

// ---- the stand-in, over HTTP ------------------------------------------------------------------

class StandInSide : public test::StandInBackend {
public:
    // Sets up a whole server for one case. The clock and the options are put in place before
    // startStandIn, and the clients come after it because they need the running server's address
    // and key.
    StandInSide() {
        // A fixed day, so a day's quota is never split by midnight (PostgreSQL's now() stays put
        // within its one transaction).
        serverClockSecs = [] { return qint64(1'780'000'000); };  // 2026-05-28
        test::StandInOptions strict;
        strict.uuidIdsOnly = true;
        startStandIn(strict);
        // Carries the service key as its API key and a session store of its own, so that seeding
        // and the checks across owners do not share a session with any account.
        service = std::make_unique<BackendClient>(BackendConfig{server->url(), server->serviceKey()},
                                                  std::make_shared<MemorySessionStore>());
        anon = makeClient();
        // Each account gets its own client, so signing up one does not replace the session of
        // another. The names double as caller names and as placeholders, and the addresses are the
        // same as in PostgresSide::addUsers, because cases compare them.
        for (const char* name : {"a", "b", "admin"}) {
            auto c = makeClient();
            const AuthResponse r =
                runTask(c->signUp(QString("%1@conformance.test").arg(name), "secret-pass", Json::object()));
            ids[name] = r.session ? r.session->user.id.toStdString() : std::string();
            users[name] = std::move(c);
        }
        // Administrator rights go by account id, which is not known until the sign-up has
        // answered.
        server->setAdmin(QString::fromStdString(ids["admin"]), true);
    }
    // Runs while the clients are still alive, since members are destroyed after the body of the
    // destructor.
    ~StandInSide() override { stopStandIn(); }

    // Sends one request through the program's client and turns the outcome into a Result. The
    // client reports failures by throwing; the two kinds the table describes are caught here, and
    // any other exception leaves the function and fails the test.
    Result send(const Request& r) {
        BackendClient* c = r.caller == "service" ? service.get()
                           : r.caller == "anon"  ? anon.get()
                                                 : users.at(r.caller).get();
        // Filled in once for all kinds of request; the path and the filter values get their ids
        // where they are used.
        const Json body = withIds(r.body, ids);
        Result out;
        try {
            if (r.op == Op::rpc) {
                out.answer = runTask(c->rpc(QString::fromStdString(r.target), body));
            } else if (r.op == Op::upload) {
                // The object's text has to be a JSON string, as get<std::string> throws on
                // anything else. An upload gives no answer to compare, so answer stays null.
                runTask(c->upload(QString::fromStdString(r.target), QString::fromStdString(withIds(r.path, ids)),
                                  QByteArray::fromStdString(body.get<std::string>())));
            } else if (r.op == Op::download) {
                out.answer =
                    runTask(c->download(QString::fromStdString(r.target), QString::fromStdString(withIds(r.path, ids))))
                        .toStdString();
            } else if (r.op == Op::publicRead) {
                // Goes by bucket and path alone, without the client picked above, so the caller
                // named in the request has no effect on this read.
                const PublicFetch f =
                    fetchPublic(QString::fromStdString(r.target), QString::fromStdString(withIds(r.path, ids)));
                if (f.status != 200) {
                    // Parsed without exceptions: a body that is no JSON gives a value that is not
                    // an object, and the HTTP status and an empty message are used instead.
                    const Json why = Json::parse(f.body.toStdString(), nullptr, false);
                    // The storage server's own status is in its answer, as the program reads it.
                    const Json code = why.is_object() ? why.value("statusCode", Json()) : Json();
                    // Prefers the status inside the answer when it is a text. An HTTP 400 whose
                    // body says "statusCode": "404" is reported as 404, which is the code the
                    // table expects.
                    return Result{false, nullptr, code.is_string() ? code.get<std::string>() : std::to_string(f.status),
                                  why.is_object() ? why.value("message", std::string()) : std::string()};
                }
                out.answer = f.body.toStdString();
            } else {
                QueryBuilder q = c->from(QString::fromStdString(r.target));
                // Picks the verb of the query. A select needs none and falls to the default
                // branch; procedures and storage requests have been handled above.
                switch (r.op) {
                case Op::insert: q.insert(body); break;
                case Op::upsert: q.upsert(body, QString::fromStdString(r.onConflict)); break;
                case Op::update: q.update(body); break;
                case Op::remove: q.remove(); break;
                default: break;
                }
                // Named columns are what makes a write give its rows back. Without them nothing is
                // asked for, in step with the PostgreSQL side, which leaves out RETURNING in an
                // insert.
                if (!r.select.empty()) q.select(QString::fromStdString(r.select));
                for (const auto& [col, v] : r.eq) q.eq(QString::fromStdString(col), withIds(v, ids));
                out.answer = runTask(q.execute());
            }
            // Reached when nothing was thrown, so a request that fails half way keeps ok at false.
            out.ok = true;
        } catch (const RestError& e) {
            out.code = e.code().toStdString();
            out.message = e.message().toStdString();
        } catch (const StorageError& e) {
            // A storage error may come without a status. The code is then empty and cannot equal
            // an expected one, so the check fails with the message shown.
            out.code = e.status() ? std::to_string(*e.status()) : std::string();
            out.message = e.message().toStdString();
        }
        return out;
    }

    // Placeholder name to account id, filled by the constructor. The test reads it too, as
    // expected answers need the same ids as the requests.
    std::map<std::string, std::string> ids;
    // Signed-in clients by caller name. service and anon are kept apart because they have no
    // account, and so no id and no placeholder.
    std::map<std::string, std::unique_ptr<BackendClient>> users;
    std::unique_ptr<BackendClient> service, anon;
};

// Runs each case against a server of its own, which costs a start, three sign-ups and a seed per
// case but needs no clean-up between them.
TEST(BackendConformance, StandInGivesWhatTheTableSays) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        StandInSide side;  // a fresh server: the cases never see each other's changes
        // A failed seed ends the whole test, since every expected number rests on these rows.
        // Seeding comes after the sign-ups in the constructor, because the rows name the accounts'
        // ids.
        for (const Request& s : seed()) ASSERT_TRUE(side.send(s).ok) << "seed of " << s.target;
        // All requests are sent even after one has failed. The number in the label counts from 1,
        // in the order of the table.
        for (size_t i = 0; i < c.requests.size(); ++i)
            expectOutcome(c.requests[i], side.send(c.requests[i]), side.ids,
                          "stand-in, " + c.name + ", request " + std::to_string(i + 1));
    }
}

// ---- PostgreSQL, as the REST layer drives it ---------------------------------------------------

class PostgresSide {
public:
    // Connects through the database's socket directory, which goes into the connection text
    // unquoted and so must not contain blanks. The user is postgres, from which send switches to
    // the role of each request. A failed attempt does not throw: ask connected() before anything
    // else.
    explicit PostgresSide(const std::string& socketDir) {
        conn_ = PQconnectdb(("host=" + socketDir + " user=postgres dbname=postgres").c_str());
    }
    // libpq wants PQfinish for each connection object it hands out, even one that failed to
    // connect.
    ~PostgresSide() { PQfinish(conn_); }
    bool connected() const { return PQstatus(conn_) == CONNECTION_OK; }
    std::string error() const { return PQerrorMessage(conn_); }

    // Runs one statement; its single text value or its error.
    Result exec(const std::string& sql) {
        // All statements here go through this, the savepoints and role changes as well as the
        // requests. Errors are returned and not thrown, so a caller that ignores the result goes
        // on regardless.
        Result out;
        PGresult* res = PQexec(conn_, sql.c_str());
        const auto status = PQresultStatus(res);
        if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
            out.ok = true;
            // One row with one non-null value is read as JSON. Anything else that succeeds leaves
            // answer null, for example a write with nothing asked back. That is why answer() packs
            // all rows of a request into a single value.
            if (status == PGRES_TUPLES_OK && PQntuples(res) == 1 && !PQgetisnull(res, 0, 0))
                out.answer = Json::parse(PQgetvalue(res, 0, 0), nullptr, false);
        } else {
            // Both fields may be null when the error comes from the connection and not from the
            // server; the code is then empty and the message is taken from the connection. They
            // point into res, so they are copied before PQclear frees it.
            const char* code = PQresultErrorField(res, PG_DIAG_SQLSTATE);
            const char* msg = PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY);
            out.code = code ? code : "";
            out.message = msg ? msg : PQerrorMessage(conn_);
        }
        PQclear(res);
        return out;
    }

    // Adds the surrounding quotes as well as escaping, so callers join the result into the SQL as
    // it is. The buffer belongs to libpq and has to go back through PQfreemem.
    std::string lit(const std::string& s) {
        char* q = PQescapeLiteral(conn_, s.c_str(), s.size());
        std::string out(q);
        PQfreemem(q);
        return out;
    }
    // Quoting keeps upper and lower case and takes the whole text as one name, commas included. A
    // list of columns has to be split first, which columns() does.
    std::string ident(const std::string& s) {
        char* q = PQescapeIdentifier(conn_, s.c_str(), s.size());
        std::string out(q);
        PQfreemem(q);
        return out;
    }

    // Writes the accounts straight into auth.users as postgres, before any request changes the
    // role. The profiles that the cases expect are not inserted here, so they have to come from
    // the migrations. The results are not checked, but a failure aborts the transaction and the
    // first seed request then reports it.
    void addUsers() {
        ids = {{"a", "aaaaaaaa-1111-4000-8000-0000000000a1"},
               {"b", "bbbbbbbb-1111-4000-8000-0000000000b2"},
               {"admin", "cccccccc-1111-4000-8000-0000000000c3"}};
        // Confirming the address matters to the cases that ask whether an e-mail is confirmed, and
        // the is_admin mark to those that read as the administrator.
        for (const auto& [name, id] : ids)
            exec(
                "insert into auth.users (id, email, raw_app_meta_data, raw_user_meta_data, email_confirmed_at) values (" +
                lit(id) + ", " + lit(name + "@conformance.test") + ", " +
                lit(name == "admin" ? R"({"is_admin": true})" : "{}") + ", '{}', now())");
    }

    // The request as the REST layer runs it: in a savepoint, as the caller's role with the
    // caller's claims, the answer as JSON.
    Result send(const Request& r) {
        // In PostgreSQL one failed statement blocks the rest of the transaction. The savepoint
        // confines that to a single request, so a case can go on after an expected error, and it
        // undoes whatever the failed request had written.
        exec("savepoint request");
        Json claims;
        std::string role = "authenticated";
        // These run without an account, so their claims hold no sub. A public read takes this way
        // whoever the caller is.
        if (r.caller == "anon" || r.caller == "service" || r.op == Op::publicRead) {
            // A public read runs as service_role even for anon, so the row rules do not hide the
            // object and the bucket's public flag alone decides.
            role = r.caller == "anon" && r.op != Op::publicRead ? "anon" : "service_role";
            claims = Json{{"role", role}};
        } else {
            // The administrator gets the same role and the same kind of claims as any user. What
            // sets the account apart is the mark that addUsers stored with it.
            claims = Json{{"sub", ids.at(r.caller)},
                          {"role", role},
                          {"aud", "authenticated"},
                          {"email", r.caller + "@conformance.test"}};
        }
        // The last argument makes the setting local to the transaction, so it ends with the run.
        // Each request sets it anew, which keeps one caller's claims from reaching the next.
        exec("select set_config('request.jwt.claims', " + lit(claims.dump()) + ", true)");
        // Comes after the claims, so that from here on the request's own rights apply. The role is
        // one of three fixed words chosen above and needs no quoting.
        exec("set local role " + role);
        Result out = exec(statement(r));
        const bool read = r.op == Op::download || r.op == Op::publicRead;
        // Both storage reads are answered by an exists query. False means that the object is
        // missing or hidden from the caller, and the two are reported alike: when b asks for a's
        // photo, the outcome is 404.
        if (out.ok && read && (!out.answer.is_boolean() || !out.answer.get<bool>())) {
            out = Result{false, nullptr, "404", "Object not found"};
        } else if (!out.ok && (r.op == Op::upload || r.op == Op::download)) {
            // The storage server answers a refused row as its own error.
            out.message = out.code == "42501" ? "new row violates row-level security policy" : out.message;
            // Changed after the message, because the line before still tests for 42501.
            out.code = out.code == "42501" ? "403" : out.code;
        } else if (out.ok && read) {
            // The database has the object's row but not its bytes, so the request's own text is
            // handed back. On this side a read shows that the object exists and may be seen, not
            // what it contains.
            out.answer = withIds(r.body, ids);
        }
        // Releasing keeps the changes for the later requests of the case; rolling back drops them
        // and makes the transaction usable again after an error.
        exec(out.ok ? "release savepoint request" : "rollback to savepoint request");
        // Releasing a savepoint does not undo the role set inside it, so without this the next
        // savepoint, or the next request's role change, would run with the last caller's rights.
        exec("reset role");
        return out;
    }

    std::map<std::string, std::string> ids;

private:
    // Gives an empty text without filters, so the statement covers all rows the role can reach.
    // The table prefix is for updates, where the joined record _b has columns of the same names
    // and a bare "id" would be ambiguous. Values go in as quoted text, 5 as '5', and take on the
    // type of the column.
    std::string where(const Request& r, const std::string& table = {}) {
        std::string w;
        for (const auto& [col, v] : r.eq) {
            const Json val = withIds(v, ids);
            w += (w.empty() ? " where " : " and ") + (table.empty() ? "" : table + ".") + ident(col) + " = " +
                 lit(val.is_string() ? val.get<std::string>() : val.dump());
        }
        return w;
    }
    // Turns "id,name" into two quoted names. A search that finds no further comma is cut to the
    // length of the text, so the last piece is taken whole and the next start lies past the end,
    // which stops the loop. Not meant for an empty list: answer() leaves before calling it.
    std::string columns(const Request& r) {
        std::string out;
        size_t start = 0;
        const std::string& s = r.select;
        while (start <= s.size()) {
            const size_t end = std::min(s.find(',', start), s.size());
            out += (out.empty() ? "" : ", ") + ident(s.substr(start, end - start));
            start = end + 1;
        }
        return out;
    }
    // Packs the chosen columns of all rows into one JSON text, the single value that exec reads.
    // json_agg over no rows gives null, and coalesce turns that into '[]', so a read that finds
    // nothing matches kNone.
    std::string answer(const Request& r, const std::string& rows) {
        if (r.select.empty()) return "select null from " + rows;
        return "select coalesce(json_agg(_r), '[]')::text from (select " + columns(r) + " from " + rows + ") _r";
    }

    // Builds the SQL for one request; it runs nothing itself, except for a procedure, whose
    // argument types it looks up first. That lookup happens under the caller's role, because send
    // has already switched to it.
    std::string statement(const Request& r) {
        const std::string t = "public." + ident(r.target);
        const Json body = withIds(r.body, ids);
        switch (r.op) {
        case Op::select: return answer(r, t + where(r));
        case Op::insert:
        case Op::upsert: {
            // A single row is wrapped, so one row and a batch share the code below.
            const Json rows = body.is_array() ? body : Json::array({body});
            std::string cols;
            // Takes the columns from the first row, so the rows of a batch have to share their
            // keys. Columns that were not sent stay out of the insert and get the table's default;
            // listed, they would be written as null. A client sent with just a name still gets its
            // owner that way.
            for (auto it = rows[0].begin(); it != rows[0].end(); ++it)
                cols += (cols.empty() ? "" : ", ") + ident(it.key());
            // json_populate_recordset gives each value the type of its column, so a bad id fails
            // with PostgreSQL's own conversion error. The insert sits in a WITH so that the answer
            // can be selected from the rows it returns.
            std::string sql = "with _w as (insert into " + t + " (" + cols + ") select " + cols +
                              " from json_populate_recordset(null::" + t + ", " + lit(rows.dump()) + "::json)";
            if (r.op == Op::upsert) {
                sql += " on conflict (" + ident(r.onConflict) + ") do update set ";
                std::string set;
                // Every column sent is overwritten with the value sent, the conflict column
                // included. Columns that were not sent keep what the existing row holds.
                for (auto it = rows[0].begin(); it != rows[0].end(); ++it)
                    set += (set.empty() ? "" : ", ") + ident(it.key()) + " = excluded." + ident(it.key());
                sql += set;
            }
            // Nothing asked back (return=minimal): no RETURNING, so the row need not be readable.
            if (r.select.empty()) return sql.substr(std::string("with _w as (").size());
            return sql + " returning *) " + answer(r, "_w");
        }
        // Sets just the keys of the patch. The record _b has all columns of the table, and those
        // not sent are null in it, so setting more than the keys would wipe them. Returning the
        // table's own columns keeps those of _b out of _w.
        case Op::update: {
            std::string set;
            for (auto it = body.begin(); it != body.end(); ++it)
                set += (set.empty() ? "" : ", ") + ident(it.key()) + " = _b." + ident(it.key());
            return "with _w as (update " + t + " set " + set + " from (select * from json_populate_record(null::" + t +
                   ", " + lit(body.dump()) + "::json)) _b" + where(r, t) + " returning " + t + ".*) " + answer(r, "_w");
        }
        // Returns the deleted rows, so a delete that the row rules keep from matching shows up as
        // an empty list and not as an error.
        case Op::remove: return "with _w as (delete from " + t + where(r) + " returning *) " + answer(r, "_w");
        case Op::rpc: {
            // Every procedure takes text or jsonb arguments, all with defaults: the REST layer names
            // those sent.
            Result types = exec("select json_object_agg(n, format_type(t, null))::text from pg_proc p, "
                                "unnest(p.proargnames, p.proargtypes::oid[]) as a(n, t) where p.oid = " +
                                lit("public." + r.target) + "::regproc");
            // Built side by side: args passes each value by name, record declares its type. If
            // p_job_id is a text parameter, they get "p_job_id" := _a."p_job_id" and "p_job_id"
            // text.
            std::string args, record;
            for (auto it = body.begin(); it != body.end(); ++it) {
                // A name the procedure does not declare is sent as text, so the call still reaches
                // the server and fails there with the server's own error.
                const std::string type = types.answer.is_object() && types.answer.contains(it.key())
                                             ? types.answer[it.key()].get<std::string>()
                                             : "text";
                args += (args.empty() ? "" : ", ") + ident(it.key()) + " := _a." + ident(it.key());
                record += (record.empty() ? "" : ", ") + ident(it.key()) + " " + type;
            }
            // json_to_record needs at least one column in its list, so a call without arguments is
            // written without it.
            if (record.empty()) return "select to_json(" + t + "())::text";
            // The arguments go in as one JSON document and are unpacked with the declared types. A
            // JSON null arrives as an SQL null, which is how a case can send p_delta_qty without
            // an amount.
            return "select to_json(" + t + "(" + args + "))::text from json_to_record(" + lit(body.dump()) +
                   "::json) as _a(" + record + ")";
        }
        case Op::upload:
            // Records the object without its bytes. The insert runs as the caller, so the row
            // rules on storage.objects decide whether the folder is allowed; a refusal comes back
            // as 42501, which send turns into 403. The owner comes from the claims.
            return "insert into storage.objects (bucket_id, name, owner) values (" + lit(r.target) + ", " +
                   lit(withIds(r.path, ids)) + ", auth.uid())";
        case Op::download:
            // Runs as the caller, so a row hidden by the rules counts as not existing.
            return "select to_json(exists (select 1 from storage.objects where bucket_id = " + lit(r.target) +
                   " and name = " + lit(withIds(r.path, ids)) + "))::text";
        case Op::publicRead:
            // The storage server serves an object of a public bucket without asking the row rules.
            return "select to_json(exists (select 1 from storage.objects o join storage.buckets b on b.id = "
                   "o.bucket_id where b.public and o.bucket_id = " +
                   lit(r.target) + " and o.name = " + lit(withIds(r.path, ids)) + "))::text";
        }
        // Not reached for any value of Op, as each has its own case that returns; it gives the
        // function a result on every path.
        return {};
    }

    // Owned by this object from the constructor to the destructor. The savepoints, the role and
    // the claims all live in this one session, so all requests have to go through it.
    PGconn* conn_ = nullptr;
};

TEST(BackendConformance, MigrationsGiveWhatTheTableSays) {
    const QByteArray socket = qgetenv("QW_PG_SOCKET");
    // A missing setting fails the test and does not skip it, so a run without a database cannot
    // pass for a good one.
    ASSERT_FALSE(socket.isEmpty()) << "run through tools/check-backend-sql.sh, which starts the database";
    PostgresSide side(socket.toStdString());
    ASSERT_TRUE(side.connected()) << side.error();
    // Nothing stays: the whole run is one transaction, each case a savepoint rolled back.
    ASSERT_TRUE(side.exec("begin").ok);
    // Inside the transaction, so that the accounts disappear with everything else, and before the
    // seed, whose rows name them.
    side.addUsers();
    for (const Request& s : seed()) {
        const Result o = side.send(s);
        // Ends the test, because all cases build on these rows. Leaving here without the final
        // rollback is fine: closing the connection makes PostgreSQL drop the open transaction.
        ASSERT_TRUE(o.ok) << "seed of " << s.target << ": " << o.message;
    }
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // The savepoint of each request nests inside this one. Releasing those merely hands their
        // changes up to this level, where they can still be undone.
        side.exec("savepoint kase");
        for (size_t i = 0; i < c.requests.size(); ++i)
            expectOutcome(c.requests[i], side.send(c.requests[i]), side.ids,
                          "PostgreSQL, " + c.name + ", request " + std::to_string(i + 1));
        // Undoes all that the case did, even when some of its checks failed, and leaves the seeded
        // state for the next one. The name can be used again: a new savepoint with the same name
        // takes precedence over the older one.
        side.exec("rollback to savepoint kase");
    }
    // Drops the accounts and the seed as well, so the database is left with what the migrations
    // made.
    side.exec("rollback");
}

}  // namespace
}  // namespace qw::testing
