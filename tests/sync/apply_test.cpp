// Applying each kind of queued operation against the stand-in, the outcome
// of each backend answer, and the local write-backs.
#include "sync_fixture.h"

#include "sync/sync_values.h"

namespace qw::synctest {
namespace {

class ApplyTest : public SyncFixture {
public:
    // The base fixture is set up first, then the clock is set to the present moment. Tests that
    // call advance() step forward from here, so a failed operation becomes due again without real
    // waiting.
    void SetUp() override {
        SyncFixture::SetUp();
        setClock(Clock::nowUtc());
    }
    // The user id is known only at run time, while the case tables hold plain literals, so $USER
    // is replaced before parsing. The id is pasted in unescaped and must therefore contain nothing
    // that JSON would need escaped.
    Json sub(const char* text) const {
        QString t = QString::fromUtf8(text);
        t.replace("$USER", userId);
        return Json::parse(t.toStdString());
    }
    std::optional<SqlResult> localRow(const QString& table, const QString& id) {
        SqlResult r = query("SELECT * FROM " + table + " WHERE id = ?", {id});
        if (r.isEmpty()) return std::nullopt;
        return r;
    }
};

// The answer carries the new name "Ann  Lee", with two spaces, but still the old key "old_name".
// The stored key has to be built from the name: lower case, with the run of spaces turned into one
// underscore, giving "ann_lee". Copying the answer's own search_name would leave the row findable
// under its former name.
TEST_F(ApplyTest, AnAnswerRowTakesTheSearchKeyOfItsName) {
    exec("INSERT INTO clients (id, user_id, name, search_name, is_synced, updated_at) VALUES ('c1', ?, 'Old Name', "
         "'old_name', 1, '2024-01-01T00:00:00Z')",
         {userId});
    await(engine().upsertRemoteRow("clients",
                                   sub(R"({"id":"c1","user_id":"$USER","name":"Ann  Lee","search_name":"old_name"})")));
    EXPECT_EQ(query("SELECT search_name FROM clients WHERE id = 'c1'").at(0, 0).toText(), "ann_lee");
}

// ---- the outcome of each backend answer ----

struct Outcome {
    // Also becomes the suffix of the generated test name, so it must be unique in the table and
    // consist of letters, digits and underscores.
    const char* name;
    const char* table;
    // Operation text exactly as it stands in the queue. It is compared exactly when the remaining
    // rows are picked out, so the case with lower-case "insert" looks for a row in lower case.
    const char* op;
    // JSON text, passed through sub(). It has to parse even for the unreadable case, which is why
    // that one is a quoted string: valid JSON, but not the object an operation needs.
    const char* payload;
    // Injected answer (status 0: none; the stand-in answers itself).
    int status;
    const char* code;
    const char* message;
    const char* method;
    // Path and method narrow down which request gets the injected answer. They are not used when
    // status is zero or negative.
    const char* path;
    // True when no row with this operation may be left in the queue. Rows of other operations are
    // ignored.
    bool completes;
    // Not looked at when completes is true. An ordinary failure gives 1 here; a row that is parked
    // at once, without further tries, gives 10.
    int retryAfter;  // retry_count when the row stays
    // Runs before the operation is queued, to lay out local rows, server rows or a fault. May be
    // nullptr, which leaves the std::function empty and the step skipped.
    std::function<void(ApplyTest&)> prepare;
    std::function<void(ApplyTest&)> check;
};

class ErrorOutcomeTest : public ApplyTest, public ::testing::WithParamInterface<Outcome> {};

// One run per row of the table: lay out the data, queue a single operation for "rec-1", arm the
// answer, drain, then look at what is left. The helpers and lambdas use the same id "rec-1", and a
// case that used another would no longer touch the queued record.
TEST_P(ErrorOutcomeTest, AnswerDecidesWhetherTheOperationLeavesTheQueue) {
    const Outcome& c = GetParam();
    if (c.prepare) c.prepare(*this);
    rawQueueRow(c.op, c.table, "rec-1", sub(c.payload));
    if (c.status > 0) failNext(c.path, c.status, c.code, c.message, c.method);
    drain();
    std::vector<SyncQueueTableData> rows;
    // Filtering by operation matters where prepare has queued a second row: the case waiting for
    // its insert has both an INSERT and a STOCK_REMOVE_DELTA for the same record, and only the
    // latter is judged.
    for (const auto& r : queue())
        if (r.operation == QString::fromUtf8(c.op)) rows.push_back(r);
    if (c.completes) {
        EXPECT_TRUE(rows.empty()) << c.name;
    } else {
        // A fatal assertion, because the lines after it read rows[0].
        ASSERT_EQ(rows.size(), 1u) << c.name;
        EXPECT_EQ(rows[0].retryCount, c.retryAfter) << c.name;
        if (c.code[0]) {
            EXPECT_TRUE(rows[0].errorMessage.value_or("").contains(c.code))
                << rows[0].errorMessage.value_or("").toStdString();
        }
    }
    if (c.check) c.check(*this);
}

void localClient(ApplyTest& t) { t.insertLocalClient("rec-1", "local", false); }

// The two copies get different names, "server" and "local", so a check can tell which side a value
// came from. After a refused UPDATE to "x", for instance, the server row must still read "server".
void serverClient(ApplyTest& t) {
    t.serverInsert("clients", Json{{"id", "rec-1"}, {"user_id", t.userId.toStdString()}, {"name", "server"}});
    localClient(t);
}

// The operation has left the queue, yet the local row must not be passed off as synced: the server
// still has the record and did not take the change. UpdateWithoutServerRowOrInsertMarksSynced
// shows the opposite, where the server has no such row and the flag becomes 1.
void localUnsynced(ApplyTest& t) {
    EXPECT_EQ(t.query("SELECT is_synced FROM clients WHERE id = 'rec-1'").value(0, u"is_synced").toInteger(), 0);
}

void localGone(ApplyTest& t) { EXPECT_EQ(t.query("SELECT id FROM clients WHERE id = 'rec-1'").rowCount(), 0); }

// The status alone does not decide an outcome. Three INSERT cases answer 409 with code 23505 and
// differ in the constraint named in the message: the recurring child already exists, so the
// operation completes and the local copy goes; a duplicate invoice number is parked at 10; a
// primary key clash is retried with count 1. The same holds for UPDATE, where PGRST116 completes
// while XX000 and 42501 keep the row for another try.
INSTANTIATE_TEST_SUITE_P(
    Answers, ErrorOutcomeTest,
    ::testing::Values(
        Outcome{"update_no_row_answer", "clients", "UPDATE", R"({"name":"x"})", 406, "PGRST116",
                "JSON object requested, multiple (or no) rows returned", "PATCH", "/rest/v1/clients", true, 0,
                serverClient, localUnsynced},
        Outcome{"update_other_error_is_retried", "clients", "UPDATE", R"({"name":"x"})", 500, "XX000", "disk full",
                "PATCH", "/rest/v1/clients", false, 1, serverClient,
                [](ApplyTest& t) { EXPECT_EQ((*t.serverRow("clients", "rec-1"))["name"], "server"); }},
        Outcome{"update_refused_permission_is_retried", "clients", "UPDATE", R"({"name":"x"})", 403, "42501",
                "permission denied", "PATCH", "/rest/v1/clients", false, 1, serverClient, nullptr},
        Outcome{"insert_recurring_child_exists", "expenses", "INSERT",
                R"({"id":"rec-1","user_id":"$USER","title":"rent"})", 409, "23505",
                "duplicate key value violates unique constraint \"uq_expenses_recurring_child\"", "POST",
                "/rest/v1/expenses", true, 0,
                [](ApplyTest& t) {
                    // The local copy has to exist beforehand, or the check that it is gone after
                    // the conflict would prove nothing.
                    t.exec("INSERT INTO expenses (id, user_id, title, amount, date, category, is_synced) VALUES "
                           "('rec-1', ?, 'rent', 10, '2026-01-01', 'rent', 0)",
                           {t.userId});
                },
                [](ApplyTest& t) { EXPECT_EQ(t.query("SELECT id FROM expenses WHERE id = 'rec-1'").rowCount(), 0); }},
        Outcome{"insert_duplicate_invoice_number_is_parked", "invoices", "INSERT",
                R"({"id":"rec-1","user_id":"$USER","invoice_no":"R-1"})", 409, "23505",
                "duplicate key value violates unique constraint \"invoices_user_id_invoice_no_key\"", "POST",
                "/rest/v1/invoices", false, 10, nullptr, nullptr},
        Outcome{"insert_other_conflict_is_retried", "expenses", "INSERT",
                R"({"id":"rec-1","user_id":"$USER","title":"rent"})", 409, "23505",
                "duplicate key value violates unique constraint \"expenses_pkey\"", "POST", "/rest/v1/expenses", false,
                1, nullptr, nullptr},
        Outcome{"delete_no_row_answer_still_deletes_locally", "clients", "DELETE", R"({})", 406, "PGRST116", "0 rows",
                "DELETE", "/rest/v1/clients", true, 0, localClient, localGone},
        Outcome{"delete_server_error_keeps_local_row", "clients", "DELETE", R"({})", 500, "XX000", "boom", "DELETE",
                "/rest/v1/clients", false, 1, serverClient,
                [](ApplyTest& t) { EXPECT_TRUE(t.serverRow("clients", "rec-1")); }},
        Outcome{
            "stock_target_missing_marks_synced", "inventory", "STOCK_ADD_DELTA", R"({"delta_qty":2})", 0, "", "", "",
            "", true, 0,
            [](ApplyTest& t) {
                // Local item with is_synced 0 and no counterpart on the server. The flag turning
                // to 1 then shows that a missing target is treated as settled when no INSERT for
                // the item is waiting.
                t.exec("INSERT INTO inventory (id, user_id, name, quantity, is_synced) VALUES ('rec-1', ?, 'k', 2, 0)",
                       {t.userId});
            },
            [](ApplyTest& t) {
                EXPECT_EQ(
                    t.query("SELECT is_synced FROM inventory WHERE id = 'rec-1'").value(0, u"is_synced").toInteger(),
                    1);
            }},
        Outcome{"stock_target_missing_waits_for_its_insert", "inventory", "STOCK_REMOVE_DELTA", R"({"delta_qty":2})", 0,
                "P0002", "", "", "", false, 1,
                [](ApplyTest& t) {
                    // The item's own insert failed once and is still queued.
                    t.rawQueueRow("INSERT", "inventory", "rec-1", Json{{"id", "rec-1"}}, 10, nowUtcIso());
                },
                nullptr},
        Outcome{"job_status_target_missing_marks_synced", "jobs", "JOB_STATUS_CHANGE_DELTA",
                R"({"new_status":"ACTIVE"})", 0, "", "", "", "", true, 0, nullptr, nullptr},
        Outcome{"job_status_without_status_is_dropped", "jobs", "JOB_STATUS_CHANGE_DELTA", R"({"new_status":""})", 0,
                "", "", "", "", true, 0, nullptr, nullptr},
        Outcome{"job_adjust_other_error_is_retried", "jobs", "JOB_INVENTORY_ADJUST", R"({"new_used_items":[]})", 500,
                "XX000", "boom", "POST", "/rpc/adjust_job_inventory", false, 1, nullptr, nullptr},
        Outcome{"restore_target_missing_completes", "jobs", "RESTORE_INVENTORY_FOR_JOB", R"({"items":[{"id":"i"}]})", 0,
                "", "", "", "", true, 0, nullptr, nullptr},
        Outcome{"network_failure_is_retried", "clients", "INSERT", R"({"id":"rec-1","user_id":"$USER","name":"n"})", -1,
                "", "", "", "", false, 1,
                [](ApplyTest& t) {
                    // Built by hand instead of through failNext, because a dropped connection has
                    // no status or error code to hand over.
                    dev::Fault f;
                    f.pathContains = "/rest/v1/clients";
                    f.dropConnection = true;
                    f.times = 3;  // the network layer resends once on its own
                    t.server->injectFault(f);
                },
                nullptr},
        Outcome{"unknown_table_is_removed_without_request", "user_settings", "UPDATE", R"({"theme":"dark"})", 0, "", "",
                "", "", true, 0, nullptr, nullptr},
        Outcome{"lower_case_operation_is_removed", "clients", "insert", R"({"id":"rec-1"})", 0, "", "", "", "", true, 0,
                nullptr, [](ApplyTest& t) { EXPECT_FALSE(t.serverRow("clients", "rec-1")); }},
        // Not removed: with no local row to rebuild it from it waits as a stuck record.
        Outcome{"unreadable_payload_without_local_row_is_parked", "clients", "UPDATE", R"("not an object")", 0, "", "",
                "", "", false, 10, nullptr, nullptr},
        Outcome{"empty_update_is_removed", "clients", "UPDATE", R"({})", 0, "", "", "", "", true, 0, nullptr, nullptr}),
    [](const ::testing::TestParamInfo<Outcome>& i) { return std::string(i.param.name); });

// ---- write-backs ----

TEST_F(ApplyTest, InsertStoresServerStampAndRecordNumberAndSendsNoLocalKeys) {
    // The payload queued next mixes real columns with three keys that are for local use:
    // is_synced, local_updated_at and __taban. These must be stripped before the request, while
    // the server's own stamp and number must come back into the local row.
    insertLocalClient("c1", "Ada");
    enqueue("INSERT",
            Json{{"id", "c1"},
                 {"user_id", userId.toStdString()},
                 {"name", "Ada"},
                 {"is_synced", false},
                 {"local_updated_at", "x"},
                 {"__taban", {{"name", "old"}}}},
            "c1", "clients");
    drain();
    const Json server = *serverRow("clients", "c1");
    EXPECT_FALSE(server.contains("is_synced"));
    EXPECT_FALSE(server.contains("local_updated_at"));
    EXPECT_FALSE(server.contains("__taban"));
    const SqlResult local = query("SELECT is_synced, updated_at, record_no FROM clients WHERE id = 'c1'");
    EXPECT_EQ(local.value(0, u"is_synced").toInteger(), 1);
    // The number is assigned by the server, so the expected value is read from its row and not
    // written into the test.
    EXPECT_EQ(local.value(0, u"record_no").toInteger(), server["record_no"].get<qint64>());
    // Both stamps are parsed and compared as points in time, since the same moment may be written
    // differently on the two sides.
    EXPECT_EQ(*parseUtcDateTime(local.value(0, u"updated_at").toText()),
              *parseUtcDateTime(QString::fromStdString(server["updated_at"].get<std::string>())));
}

TEST_F(ApplyTest, RecordNumberIsWrittenOnlyForNumberedTables) {
    exec("INSERT INTO todos (id, user_id, task, due_date, is_synced) VALUES ('t1', ?, 'call', '2026-01-02', 0)",
         {userId});
    await(engine().writeBackRecordNo("todos", "t1", Json::array({Json{{"record_no", 17}}})));
    await(engine().writeBackRecordNo("clients", "nope", Json::array({Json{{"record_no", 17}}})));
    insertLocalClient("c1", "A");
    await(engine().writeBackRecordNo("clients", "c1", Json::array({Json{{"name", "no number"}}})));
    EXPECT_TRUE(query("SELECT record_no FROM clients WHERE id = 'c1'").value(0, u"record_no").isNull());
    await(engine().writeBackRecordNo("clients", "c1", Json::array({Json{{"record_no", 17}}})));
    EXPECT_EQ(query("SELECT record_no FROM clients WHERE id = 'c1'").value(0, u"record_no").toInteger(), 17);
}

// The first edit expects s0, which the server holds. Once it is applied the server stamps the row
// anew, so the second edit's expectation of 10:00, the first edit's local stamp, matches nothing
// on the server. It gets through only if the engine puts the stamp returned for the first edit in
// its place. Otherwise "v2" would be refused as stale although nobody else touched the row.
TEST_F(ApplyTest, ExpectedStampIsSentAndChainedEditsFollowTheServerStamp) {
    serverInsert("clients", Json{{"id", "c1"}, {"user_id", userId.toStdString()}, {"name", "v0"}});
    const std::string s0 = (*serverRow("clients", "c1"))["updated_at"];
    // The local row already shows the result of both edits, as it would after working offline.
    insertLocalClient("c1", "v2");
    // Two offline edits, the second made on top of the first; the first already failed once, so
    // they stay two rows.
    rawQueueRow("UPDATE", "clients", "c1",
                Json{{"name", "v1"}, {"updated_at", "2026-01-01T10:00:00.000Z"}, {"expected_updated_at", s0}}, 1,
                toUtcIso(Clock::nowUtc() - std::chrono::hours(1)));
    // Expects exactly the updated_at of the edit before it. That equality is what marks the two as
    // a chain; any other value would be a real conflict.
    rawQueueRow("UPDATE", "clients", "c1",
                Json{{"name", "v2"},
                     {"updated_at", "2026-01-01T10:05:00.000Z"},
                     {"expected_updated_at", "2026-01-01T10:00:00.000Z"}});
    drain();
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ((*serverRow("clients", "c1"))["name"], "v2");
}

TEST_F(ApplyTest, AnEditQueuedAfterAnOfflineCreateFollowsTheCreatesServerStamp) {
    // Both made offline: the edit expects the create's own stamp, the backend stamps the row anew.
    // Alone, and with other records' changes before and between them (the drain reads several
    // operations ahead at once).
    const std::string created = "2026-01-01T10:00:00.000Z";
    // With 0 the create and the edit are queued one after the other. With 3 the order is o3-0,
    // create of c3, o3-1, o3-2, edit of c3, so the edit may already have been read before the
    // create's answer is known. The ids contain the count, which keeps the two rounds from sharing
    // records.
    for (const int others : {0, 3}) {
        SCOPED_TRACE(others);
        const QString id = QStringLiteral("c%1").arg(others);
        const auto other = [&](int i) {
            const QString otherId = QStringLiteral("o%1-%2").arg(others).arg(i);
            enqueue("INSERT", Json{{"id", otherId.toStdString()}, {"user_id", userId.toStdString()}, {"name", "O"}},
                    otherId, "clients");
        };
        // Record 0 goes in front of the create; the loop further down puts the remaining ones
        // between the create and the edit. With no others, both steps do nothing.
        if (others > 0) other(0);
        insertLocalClient(id, "A");
        enqueue(
            "INSERT",
            Json{{"id", id.toStdString()}, {"user_id", userId.toStdString()}, {"name", "A"}, {"updated_at", created}},
            id, "clients");
        for (int i = 1; i < others; ++i) other(i);
        enqueue("UPDATE",
                Json{{"name", "B"}, {"updated_at", "2026-01-01T10:05:00.000Z"}, {"expected_updated_at", created}}, id,
                "clients");
        drain();
        EXPECT_TRUE(queue().empty()) << "not refused as stale";
        EXPECT_EQ((*serverRow("clients", id))["name"], "B");
    }
}

// The expected stamp from 2001 cannot match the row just inserted, so the server must refuse the
// edit and keep "v0". If the engine dropped the field on the way, the update would be accepted and
// the name would read "mine". What becomes of the refused edit afterwards is covered by the
// StaleTest cases.
TEST_F(ApplyTest, StaleExpectationIsRefusedByTheServer) {
    serverInsert("clients", Json{{"id", "c1"}, {"user_id", userId.toStdString()}, {"name", "v0"}});
    insertLocalClient("c1", "mine");
    enqueue("UPDATE", Json{{"name", "mine"}, {"expected_updated_at", "2001-01-01T00:00:00.000Z"}}, "c1", "clients");
    drain();
    EXPECT_EQ((*serverRow("clients", "c1"))["name"], "v0") << "expected_updated_at must reach the server";
}

// The INSERT has failed once just now and is not due again in this drain, so the UPDATE is sent
// first and finds no server row. Because the record's creation is still waiting, the edit must not
// be discarded as aimed at a deleted record; its fields are merged into the INSERT instead.
TEST_F(ApplyTest, UpdateWithoutServerRowFoldsIntoThePendingInsert) {
    insertLocalClient("c1", "A");
    rawQueueRow("INSERT", "clients", "c1", Json{{"id", "c1"}, {"user_id", userId.toStdString()}, {"name", "A"}}, 1,
                nowUtcIso());
    // Carries the two helper keys on purpose. They describe an edit of an existing server row and
    // have no meaning in a create, so the merged payload below holds "phone" but neither of them.
    enqueue("UPDATE", Json{{"phone", "123"}, {"expected_updated_at", "x"}, {"__taban", {{"phone", ""}}}}, "c1",
            "clients");
    drain();
    const auto rows = queue();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].operation, "INSERT");
    EXPECT_TRUE(sameJson(payloadOf(rows[0]),
                         Json{{"id", "c1"}, {"user_id", userId.toStdString()}, {"name", "A"}, {"phone", "123"}}));
    // Still 0, because the record as a whole has not reached the server.
    EXPECT_EQ(query("SELECT is_synced FROM clients WHERE id = 'c1'").value(0, u"is_synced").toInteger(), 0);
}

// The same start as the test before, but without a waiting INSERT. The missing server row then
// means the record was deleted elsewhere: the edit is dropped, the log says so once, and the local
// row is marked synced so that it does not count as waiting for an operation that no longer
// exists.
TEST_F(ApplyTest, UpdateWithoutServerRowOrInsertMarksSynced) {
    insertLocalClient("c1", "A");
    // Has to be created before the drain, since the line it counts is written during it.
    LogCapture log;
    enqueue("UPDATE", Json{{"name", "B"}}, "c1", "clients");
    drain();
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(log.count("[SyncEngine] UPDATE target already deleted on server: clients/c1"), 1);
    EXPECT_EQ(query("SELECT is_synced FROM clients WHERE id = 'c1'").value(0, u"is_synced").toInteger(), 1);
}

// A sent switch is marked synced in the cache only while the cache still holds the change
// the operation carried; a later change of the same switch waits for its own operation.
TEST_F(ApplyTest, SentNotificationPreferenceMarksItsCacheRowSynced) {
    struct Case {
        const char* name;
        const char* cachedAt;  // updated_at of the cache row when the operation is sent
        int syncedAfter;
    };
    // The operation carries updated_at 10:00. A cache row still at 10:00 holds the change that was
    // sent and becomes 1. A row at 10:05 was switched again in the meantime; marking it synced
    // would hide the later change, so it stays 0.
    const Case cases[] = {
        {"same_change", "2026-04-01T10:00:00.000Z", 1},
        {"changed_again_since", "2026-04-01T10:05:00.000Z", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A type of its own for each case keeps the second round from meeting the first round's
        // row for the same user.
        const std::string type = std::string("low_stock_") + c.name;
        exec("INSERT INTO notification_preferences_cache (user_id, type, enabled, updated_at, local_updated_at, "
             "is_synced) VALUES (?, ?, 0, ?, ?, 0)",
             {userId, QString::fromStdString(type), QString::fromLatin1(c.cachedAt), QString::fromLatin1(c.cachedAt)});
        const Json payload{{"user_id", userId.toStdString()},
                           {"type", type},
                           {"enabled", false},
                           {"updated_at", "2026-04-01T10:00:00.000Z"}};
        // A preference is identified by user and type together, so the record id joins both with a
        // colon.
        rawQueueRow("NOTIF_PREF_UPSERT", "notification_preferences", userId + ":" + QString::fromStdString(type),
                    payload);
        drain();
        EXPECT_TRUE(queue().empty());
        bool sent = false;
        // A missing "enabled" is read as true, so the row counts as sent only when the server
        // really stored false.
        for (const Json& r : serverRows("notification_preferences"))
            if (r.value("type", std::string()) == type) sent = r.value("enabled", true) == false;
        EXPECT_TRUE(sent);
        EXPECT_EQ(query("SELECT is_synced FROM notification_preferences_cache WHERE user_id = ? AND type = ?",
                        {userId, QString::fromStdString(type)})
                      .value(0, u"is_synced")
                      .toInteger(),
                  c.syncedAfter);
    }
}

// The two jobs have one history row each. Cleaning up for j1 may take h1 and nothing else, while
// j2 with h2 shows whether a cleanup reached too far.
TEST_F(ApplyTest, DeleteCleansHistoryOnlyForAllowedPairs) {
    serverInsert("jobs", Json{{"id", "j1"}, {"user_id", userId.toStdString()}, {"title", "t"}});
    serverInsert("jobs", Json{{"id", "j2"}, {"user_id", userId.toStdString()}, {"title", "keep"}});
    serverInsert("job_history", Json{{"id", "h1"}, {"user_id", userId.toStdString()}, {"job_id", "j1"}});
    serverInsert("job_history", Json{{"id", "h2"}, {"user_id", userId.toStdString()}, {"job_id", "j2"}});
    // Removes the job itself and, through the named table and column, the rows of job_history
    // whose job_id is "j1".
    enqueue("DELETE", Json{{"history_cleanup", {{"table", "job_history"}, {"column", "job_id"}}}}, "j1", "jobs");
    // A pair outside the allowed list is skipped silently: it must not delete jobs by id.
    enqueue("DELETE_HISTORY", Json{{"table", "jobs"}, {"column", "id"}}, "j2", "jobs");
    drain();
    EXPECT_TRUE(queue().empty());
    EXPECT_FALSE(serverRow("jobs", "j1"));
    EXPECT_FALSE(serverRow("job_history", "h1"));
    EXPECT_TRUE(serverRow("job_history", "h2"));
    EXPECT_TRUE(serverRow("jobs", "j2"));
}

// A delete that raises no error is not proof that the row is gone. The engine has to look again
// afterwards and treat a surviving row as a failure, which keeps the operation in the queue with
// count 1 and a message naming the record.
TEST_F(ApplyTest, DeleteFailsWhileTheLocalRowSurvives) {
    insertLocalClient("c1", "A");
    // RAISE(IGNORE) makes SQLite skip the delete without reporting an error. This is the silent
    // case that only the later look at the table can notice; RAISE(ABORT) would test the ordinary
    // error path instead.
    exec("CREATE TRIGGER keep_c1 BEFORE DELETE ON clients WHEN old.id = 'c1' BEGIN SELECT RAISE(IGNORE); END");
    enqueue("DELETE", Json::object(), "c1", "clients");
    drain();
    const auto rows = queue();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].retryCount, 1);
    EXPECT_TRUE(rows[0].errorMessage.value_or("").contains(
        "DELETE post-condition failed: row still present locally after hard-delete (clients/c1)"));
}

// Removing the files first would leave a job on the server whose files are lost if the delete is
// then refused. So the first drain, answered with 500, must leave both objects alone, and the
// second, which succeeds, must remove them.
TEST_F(ApplyTest, StorageOfADeletedRecordGoesOnlyAfterTheServerTookTheDelete) {
    await(client->upload("job-files", userId + "/a.jpg", "A", UploadOptions{}));
    await(client->upload("job-files", userId + "/b.jpg", "B", UploadOptions{}));
    const QString urlA = client->publicUrl("job-files", userId + "/a.jpg");
    serverInsert("jobs", Json{{"id", "j1"}, {"user_id", userId.toStdString()}, {"title", "t"}});
    exec("INSERT INTO jobs (id, user_id, title, scheduled_date, is_synced) VALUES ('j1', ?, 't', '2026-01-01', 0)",
         {userId});
    // Names the files in both supported ways: a.jpg by its public URL, from which bucket and path
    // must be worked out, and b.jpg by bucket and path directly.
    enqueue("DELETE",
            Json{{"storage_urls", {urlA.toStdString()}},
                 {"storage_paths", {{{"bucket", "job-files"}, {"path", (userId + "/b.jpg").toStdString()}}}}},
            "j1", "jobs");
    failNext("/rest/v1/jobs", 500, "XX000", "refused", "DELETE");
    drain();
    EXPECT_TRUE(objectExists("job-files", userId + "/a.jpg"));
    EXPECT_TRUE(objectExists("job-files", userId + "/b.jpg"));

    // Moves the clock past the wait that follows the first failure. Without it the second drain
    // would find nothing due.
    advance(std::chrono::seconds(5));
    drain();
    EXPECT_TRUE(queue().empty());
    EXPECT_FALSE(objectExists("job-files", userId + "/a.jpg"));
    EXPECT_FALSE(objectExists("job-files", userId + "/b.jpg"));
}

// One URL and the object it should lead to. The tests use job-files as the bucket, so path holds
// the part after it, in decoded form.
struct UrlCase {
    const char* name;
    const char* url;   // $BASE: the stand-in, $USER: the user id
    const char* path;  // object of job-files that goes; empty: no storage request at all
};

class StorageUrlTest : public ApplyTest, public ::testing::WithParamInterface<UrlCase> {};

// With a path, the object is uploaded first and must be gone afterwards. Without one, the URL
// leads to nothing removable and the call must end without contacting the server, which the
// request counter shows.
TEST_P(StorageUrlTest, UrlNamesTheObjectToRemove) {
    const UrlCase& c = GetParam();
    QString url = QString::fromUtf8(c.url);
    url.replace("$BASE", server->url()).replace("$USER", userId);
    QString path = QString::fromUtf8(c.path);
    path.replace("$USER", userId);
    if (!path.isEmpty()) {
        await(client->upload("job-files", path, "X", UploadOptions{}));
        ASSERT_TRUE(objectExists("job-files", path));
    }
    // Read after the upload, so that the test's own requests are not counted.
    const int before = server->requestCount();
    await(engine().removeStorageUrl(url));
    if (path.isEmpty()) {
        EXPECT_EQ(server->requestCount(), before) << c.name;
    } else {
        EXPECT_FALSE(objectExists("job-files", path)) << c.name;
    }
}

// The encoded case needs "a%20b.jpg" turned back into "a b.jpg", or the delete would miss the
// stored object. The last three give no target at all: a bucket without an object behind it, a
// bucket the engine does not look for, and text with an unclosed bracket that cannot be read as a
// URL.
INSTANTIATE_TEST_SUITE_P(
    Urls, StorageUrlTest,
    ::testing::Values(UrlCase{"job_file", "$BASE/storage/v1/object/public/job-files/$USER/a.jpg", "$USER/a.jpg"},
                      UrlCase{"encoded_segments", "$BASE/storage/v1/object/public/job-files/$USER/a%20b.jpg",
                              "$USER/a b.jpg"},
                      UrlCase{"bucket_is_last_segment", "$BASE/storage/v1/object/public/job-files", ""},
                      UrlCase{"unknown_bucket", "$BASE/storage/v1/object/public/tv-images/$USER/a.jpg", ""},
                      UrlCase{"not_a_url", "http://[::1", ""}),
    [](const ::testing::TestParamInfo<UrlCase>& i) { return std::string(i.param.name); });

// The folder inside expense-files is called inventory-images, so the URL contains two names that
// could be taken for the bucket. Choosing the folder would aim the delete at "x y.jpg" in the
// wrong bucket and leave the file where it is. The space in the name also checks decoding along
// this path.
TEST_F(ApplyTest, EarlierBucketInSearchOrderWinsAndObjectPathIsDecoded) {
    const QString path = userId + "/inventory-images/x y.jpg";
    await(client->upload("expense-files", path, "E", UploadOptions{}));
    const QString url = client->publicUrl("expense-files", path);
    // Guards the premise: if the URL lacked the second name, the test would pass without checking
    // the choice.
    ASSERT_TRUE(url.contains("inventory-images"));
    ASSERT_TRUE(objectExists("expense-files", path));
    await(engine().removeStorageUrl(url));
    EXPECT_FALSE(objectExists("expense-files", path));
}

// Cleanup of files comes after the record's delete and is not worth repeating it for. An error on
// one file is logged once, the next file is still handled, and the operation leaves the queue.
TEST_F(ApplyTest, StorageErrorOnOneUrlDoesNotStopTheNext) {
    await(client->upload("job-files", userId + "/b.jpg", "B", UploadOptions{}));
    serverInsert("jobs", Json{{"id", "j1"}, {"user_id", userId.toStdString()}, {"title", "t"}});
    enqueue("DELETE",
            Json{{"storage_urls",
                  {client->publicUrl("job-files", userId + "/a.jpg").toStdString(),
                   client->publicUrl("job-files", userId + "/b.jpg").toStdString()}}},
            "j1", "jobs");
    // Limited to DELETE requests on storage paths, so the job's own DELETE under /rest/v1 is not
    // hit. The first file's removal takes the 500.
    dev::Fault f;
    f.method = "DELETE";
    f.pathContains = "/storage/v1/object/";
    f.status = 500;
    server->injectFault(f);
    LogCapture log;
    drain();
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(log.count("[SyncEngine] Storage cleanup error (job-files/"), 1);
    EXPECT_FALSE(objectExists("job-files", userId + "/b.jpg"));
}

// ---- stale updates ----

class StaleTest : public ApplyTest {
public:
    void SetUp() override {
        ApplyTest::SetUp();
        serverInsert("clients", Json{{"id", "c1"}, {"user_id", userId.toStdString()}, {"name", "v0"}});
        stamp0 = (*serverRow("clients", "c1"))["updated_at"];
        exec("INSERT INTO clients (id, user_id, name, phone, is_synced) VALUES ('c1', ?, 'mine', '1', 0)", {userId});
        // Another device changes the row.
        server->store().update("clients", caller(), {idCondition("c1")}, Json{{"name", "theirs"}});
    }
    static dev::Condition idCondition(const QString& id) {
        dev::Condition c;
        c.column = "id";
        c.op = "eq";
        c.value = id;
        return c;
    }
    // The edit expects stamp0, which the server has already moved past. The values under __taban
    // do not go to the server; they reach the conflict hook as its last argument, the state the
    // edit started from.
    void queueStaleEdit() {
        enqueue("UPDATE", Json{{"name", "mine"}, {"expected_updated_at", stamp0}, {"__taban", {{"name", "v0"}}}}, "c1",
                "clients");
    }
    Json stamp0;
};

// The full course of a conflict: the server refuses the edit, the engine fetches the current row
// and hands payload, server row and base values to the hook. Once the hook answers "kept", the
// user's version is preserved there, so the local row may be overwritten with "theirs", marked
// synced, and the operation removed.
TEST_F(StaleTest, KeptConflictReplacesTheLocalRowAndLeavesTheQueue) {
    QString seenTable;
    Json seenPayload, seenServer, seenBase;
    // Copies the arguments into the test's variables so they can be checked after the drain, then
    // reports the conflict as stored.
    engine().hooks().recordStaleConflict = [&](QString t, QString, Json p, Json s,
                                               Json b) -> QCoro::Task<StaleConflictOutcome> {
        seenTable = t;
        seenPayload = p;
        seenServer = s;
        seenBase = b;
        co_return StaleConflictOutcome::kept;
    };
    int notified = 0;
    // The count only has to be above zero: listeners must hear of the conflict, but how many
    // signals one drain sends is not fixed.
    QObject::connect(&engine(), &SyncEngine::changed, [&] { ++notified; });
    queueStaleEdit();
    drain();
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(engine().staleOverwrites().size(), 1u);
    EXPECT_GT(notified, 0);
    EXPECT_EQ(seenTable, "clients");
    EXPECT_EQ(seenPayload["name"], "mine");
    EXPECT_FALSE(seenPayload.contains("__taban"));
    EXPECT_EQ(seenBase, (Json{{"name", "v0"}}));
    EXPECT_EQ(seenServer["name"], "theirs");
    const SqlResult local = query("SELECT name, is_synced FROM clients WHERE id = 'c1'");
    EXPECT_EQ(local.value(0, u"name").toText(), "theirs");
    EXPECT_EQ(local.value(0, u"is_synced").toInteger(), 1);
}

// This test installs no recordStaleConflict hook, so nothing can take over the refused edit.
// Dropping it would lose the user's change without a trace. It stays queued at the stuck level of
// at least 10 with STALE_UPDATE in its message, and failedCount() reports it.
TEST_F(StaleTest, RefusalThatCannotBeKeptStaysVisibleAsStuck) {
    queueStaleEdit();
    drain();
    const auto rows = queue();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_GE(rows[0].retryCount, 10);
    EXPECT_TRUE(rows[0].errorMessage.value_or("").contains("STALE_UPDATE"));
    EXPECT_EQ(engine().failedCount(), 1);
}

// After the refusal the server's current row could not be read, so there is nothing to hand to the
// hook or to store locally. The edit must wait with count 1 and the local row must keep "mine".
// Once the next fetch succeeds, the conflict is settled as usual.
TEST_F(StaleTest, FailedRefetchKeepsTheEditQueued) {
    engine().hooks().recordStaleConflict = [](QString, QString, Json, Json, Json) -> QCoro::Task<StaleConflictOutcome> {
        co_return StaleConflictOutcome::kept;
    };
    queueStaleEdit();
    failNext("/rest/v1/clients", 503, "XX000", "unavailable", "GET");
    drain();
    const auto rows = queue();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].retryCount, 1);
    EXPECT_EQ(query("SELECT name FROM clients WHERE id = 'c1'").value(0, u"name").toText(), "mine");
    advance(std::chrono::seconds(5));
    drain();
    EXPECT_TRUE(queue().empty());
}

// Calls the handler directly 21 times, one more than the list may hold, and expects 20 entries.
// The bound keeps the list from growing without end in a long session.
TEST_F(StaleTest, StaleCounterKeepsTheLatestTwenty) {
    engine().hooks().recordStaleConflict = [](QString, QString, Json, Json, Json) -> QCoro::Task<StaleConflictOutcome> {
        co_return StaleConflictOutcome::kept;
    };
    for (int i = 0; i < 21; ++i)
        await(engine().handleStaleUpdate("clients", "c1", Json{{"name", QString("e%1").arg(i).toStdString()}}, Json(),
                                         Json()));
    EXPECT_EQ(engine().staleOverwrites().size(), 20u);
    engine().clearStaleOverwrites();
    EXPECT_TRUE(engine().staleOverwrites().empty());
}

// ---- stock and job operations ----

class StockTest : public ApplyTest {
public:
    // Server and local copy differ on purpose: quantity 3 against 0, cost 10.0 against 7.0. A
    // local value that later equals the server's result can therefore only have come from the
    // answer.
    void SetUp() override {
        ApplyTest::SetUp();
        serverInsert("inventory", Json{{"id", "item"},
                                       {"user_id", userId.toStdString()},
                                       {"name", "Blank"},
                                       {"quantity", 3},
                                       {"cost_price", 10.0},
                                       {"critical_quantity", 5}});
        exec("INSERT INTO inventory (id, user_id, name, quantity, cost_price, critical_quantity, is_synced) VALUES "
             "('item', ?, 'Blank', 0, 7.0, 5, 0)",
             {userId});
    }
    // Without a job the linked_job_id key is left out entirely, not stored as null.
    Json history(const char* id, const char* type, std::optional<QString> job = std::nullopt) {
        Json h{{"id", id},
               {"item_id", "item"},
               {"user_id", userId.toStdString()},
               {"type", type},
               {"created_at", "2026-01-01T10:00:00.000Z"}};
        if (job) h["linked_job_id"] = job->toStdString();
        return h;
    }
};

// The operation asks for 5 but the server has 3, so 3 are removed and the quantity ends at 0. The
// job had noted 5 as deducted; the 2 that were never taken must come off, leaving 3. Otherwise
// restoring the job later would give back more stock than it took. The corrected job becomes
// unsynced and gets its own UPDATE in the queue.
TEST_F(StockTest, ShortRemovalCorrectsTheLinkedJobsDeduction) {
    exec("INSERT INTO jobs (id, user_id, title, scheduled_date, deducted_amounts, is_synced) VALUES "
         "('job', ?, 't', '2026-01-01', ?, 1)",
         {userId, QString::fromStdString(Json::array({Json{{"id", "item"}, {"qty", 5}}}).dump())});
    enqueue("STOCK_REMOVE_DELTA", Json{{"delta_qty", 5}, {"history", history("h1", "remove", QString("job"))}}, "item",
            "inventory");
    state = ConnectivityState::offline;  // keep the follow-up UPDATE in the queue
    // Applies the operation without the drain around it. It therefore stays in the queue itself,
    // which is why two rows are expected below, with the follow-up UPDATE second.
    await(engine().applyOp(queue().front()));
    const SqlResult job = query("SELECT deducted_amounts, is_synced FROM jobs WHERE id = 'job'");
    EXPECT_EQ(Json::parse(job.value(0, u"deducted_amounts").toText().toStdString()),
              Json::array({Json{{"id", "item"}, {"qty", 3}}}));
    EXPECT_EQ(job.value(0, u"is_synced").toInteger(), 0);
    const auto rows = queue();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].operation, "UPDATE");
    EXPECT_EQ(rows[1].recordId, "job");
    EXPECT_EQ(payloadOf(rows[1])["deducted_amounts"], Json::array({Json{{"id", "item"}, {"qty", 3}}}));

    const Json h = *serverRow("inventory_history", "h1");
    // The history shows what was really removed, -3, and not the requested 5.
    EXPECT_EQ(h["change"], -3);
    EXPECT_EQ(h["new_quantity"], 0);
    // A removal does not change the average cost, so the field may be absent or null, depending on
    // how the row is returned.
    EXPECT_FALSE(h.contains("avg_cost") && !h["avg_cost"].is_null());
    const SqlResult item = query("SELECT quantity, is_synced FROM inventory WHERE id = 'item'");
    EXPECT_EQ(item.value(0, u"quantity").toInteger(), 0);
    EXPECT_EQ(item.value(0, u"is_synced").toInteger(), 1);
    EXPECT_EQ(query("SELECT change FROM inventory_history WHERE id = 'h1'").value(0, u"change").toInteger(), -3);
}

// 2 of 3 can be taken in full, so the job's noted amount is already right. No follow-up is queued
// and the job keeps its synced flag.
TEST_F(StockTest, FullRemovalLeavesTheJobAlone) {
    exec("INSERT INTO jobs (id, user_id, title, scheduled_date, deducted_amounts, is_synced) VALUES "
         "('job', ?, 't', '2026-01-01', '[{\"id\":\"item\",\"qty\":2}]', 1)",
         {userId});
    enqueue("STOCK_REMOVE_DELTA", Json{{"delta_qty", 2}, {"history", history("h1", "remove", QString("job"))}}, "item",
            "inventory");
    drain();
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(query("SELECT is_synced FROM jobs WHERE id = 'job'").value(0, u"is_synced").toInteger(), 1);
}

// The average is weighted by quantity: 3 pieces at 10.0 plus 1 at 20.0 make 50.0 for 4 pieces, or
// 12.5. The server's cost counts here; with the local 7.0 the result would be 10.25. The same
// figure must appear in the item, its history row and the local copy.
TEST_F(StockTest, AdditionWithCostStoresTheAverageCost) {
    enqueue("STOCK_ADD_DELTA", Json{{"delta_qty", 1}, {"unit_cost", 20.0}, {"history", history("h2", "add")}}, "item",
            "inventory");
    drain();
    const Json item = *serverRow("inventory", "item");
    EXPECT_EQ(item["quantity"], 4);
    EXPECT_DOUBLE_EQ(item["cost_price"].get<double>(), 12.5);
    EXPECT_DOUBLE_EQ((*serverRow("inventory_history", "h2"))["avg_cost"].get<double>(), 12.5);
    const SqlResult local = query("SELECT quantity, cost_price FROM inventory WHERE id = 'item'");
    EXPECT_EQ(local.value(0, u"quantity").toInteger(), 4);
    EXPECT_DOUBLE_EQ(local.value(0, u"cost_price").toReal(), 12.5);
}

// An answer may carry the quantity alone. The missing cost must not be written as null or zero, so
// the 7.0 from the set-up stays while the quantity becomes 9.
TEST_F(StockTest, AnswerWithoutCostLeavesLocalCostAlone) {
    await(engine().applyInventoryResult("item", Json{{"quantity", 9}}));
    const SqlResult local = query("SELECT quantity, cost_price, is_synced FROM inventory WHERE id = 'item'");
    EXPECT_EQ(local.value(0, u"quantity").toInteger(), 9);
    EXPECT_DOUBLE_EQ(local.value(0, u"cost_price").toReal(), 7.0);
    EXPECT_EQ(local.value(0, u"is_synced").toInteger(), 1);
}

// The history row carries whole quantities; a quantity that is not a number is no quantity.
TEST_F(StockTest, HistoryRowTakesWholeQuantitiesOfTheAnswer) {
    struct Case {
        const char* id;
        bool removal;
        Json answer;
        qint64 change;
        Json newQuantity;
        // SQLite's name for the type actually stored, as typeof() reports it.
        const char* localType;
    };
    // Real numbers lose their fraction: 4.7 becomes 4 and a removal of 2.9 becomes -2. Numbers
    // given as text are not accepted, so r_text falls back to the requested 5, recorded as -5, and
    // has no new quantity. Additions take their change from delta_qty and only the new quantity
    // from the answer.
    const std::vector<Case> cases = {
        {"r_real", true, Json{{"quantity", 4.7}, {"actual_removed", 2.9}}, -2, 4, "integer"},
        {"r_text", true, Json{{"quantity", "4"}, {"actual_removed", "3"}}, -5, nullptr, "null"},
        {"a_real", false, Json{{"quantity", 8.9}}, 5, 8, "integer"},
        {"a_none", false, Json::object(), 5, nullptr, "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const Json payload{{"delta_qty", 5}, {"history", history(c.id, c.removal ? "remove" : "add")}};
        await(engine().recordStockHistory("item", payload, c.answer, c.removal));
        const std::optional<Json> sent = serverRow("inventory_history", c.id);
        ASSERT_TRUE(sent);
        EXPECT_EQ((*sent)["change"], c.change);
        EXPECT_EQ((*sent)["new_quantity"], c.newQuantity);
        // typeof() is asked as well because reading the value as an integer would hide a stored
        // 4.7 or text "4".
        const SqlResult local =
            query("SELECT typeof(new_quantity) AS t, new_quantity FROM inventory_history WHERE id = ?",
                  {QString::fromLatin1(c.id)});
        EXPECT_EQ(local.value(0, u"t").toText(), QString::fromLatin1(c.localType));
        if (!c.newQuantity.is_null()) {
            EXPECT_EQ(local.value(0, u"new_quantity").toInteger(), c.newQuantity.get<qint64>());
        }
    }
}

// The job needs 2 of "Six", so the stock goes from 6 to 4 and passes the critical level of 5. The
// local job is already ACTIVE but unsynced and has no deducted amounts; those, the new quantity
// and the synced flag must all come from the server's answer.
TEST_F(StockTest, StartingAJobTakesItsStockAndWarnsWhenCrossingTheCriticalLevel) {
    serverInsert("inventory", Json{{"id", "k6"},
                                   {"user_id", userId.toStdString()},
                                   {"name", "Six"},
                                   {"quantity", 6},
                                   {"critical_quantity", 5}});
    serverInsert("jobs", Json{{"id", "job"},
                              {"user_id", userId.toStdString()},
                              {"title", "t"},
                              {"status", "PENDING"},
                              {"used_items", Json::array({Json{{"id", "k6"}, {"name", "Six"}, {"quantity", 2}}})}});
    exec(
        "INSERT INTO jobs (id, user_id, title, scheduled_date, status, is_synced) VALUES ('job', ?, 't', '2026-01-01', "
        "'ACTIVE', 0)",
        {userId});
    exec("INSERT INTO inventory (id, user_id, name, quantity, is_synced) VALUES ('k6', ?, 'Six', 6, 1)", {userId});
    std::vector<std::pair<QString, qint64>> notices;
    engine().hooks().notifyLowStock = [&](QString name, qint64 qty) -> QCoro::Task<void> {
        notices.emplace_back(name, qty);
        co_return;
    };
    // Uses a fixed operation id so that the same operation can be sent a second time at the end of
    // the test.
    enqueue("JOB_STATUS_CHANGE_DELTA", Json{{"new_status", "ACTIVE"}}, "job", "jobs", QStringLiteral("op-start"));
    drain();
    // The text after the assertion is evaluated only on failure, when the queue has a row for
    // front() to read.
    ASSERT_TRUE(queue().empty()) << queue().front().errorMessage.value_or("").toStdString();
    EXPECT_EQ((*serverRow("inventory", "k6"))["quantity"], 4);
    EXPECT_EQ(query("SELECT quantity FROM inventory WHERE id = 'k6'").value(0, u"quantity").toInteger(), 4);
    const SqlResult job = query("SELECT status, is_synced, deducted_amounts FROM jobs WHERE id = 'job'");
    EXPECT_EQ(job.value(0, u"status").toText(), "ACTIVE");
    EXPECT_EQ(job.value(0, u"is_synced").toInteger(), 1);
    EXPECT_EQ(Json::parse(job.value(0, u"deducted_amounts").toText().toStdString()),
              Json::array({Json{{"id", "k6"}, {"qty", 2}}}));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], std::make_pair(QString("Six"), qint64(4)));

    // The same operation id again changes nothing.
    enqueue("JOB_STATUS_CHANGE_DELTA", Json{{"new_status", "ACTIVE"}}, "job", "jobs", QStringLiteral("op-start"));
    drain();
    EXPECT_EQ((*serverRow("inventory", "k6"))["quantity"], 4);
}

// Stock before and after an answer, with the item's critical level. A warning is due when previous
// lies above critical and now is at or below it.
struct LowStockCase {
    qint64 previous;
    qint64 now;
    qint64 critical;
    bool warns;
};

class LowStockTest : public StockTest, public ::testing::WithParamInterface<LowStockCase> {};

TEST_P(LowStockTest, WarnsOnlyWhenCrossingDownwards) {
    const LowStockCase& c = GetParam();
    int notices = 0;
    engine().hooks().notifyLowStock = [&](QString, qint64) -> QCoro::Task<void> {
        ++notices;
        co_return;
    };
    // Feeds a made-up answer straight into the engine, so every level can be tried without
    // arranging a job and its stock on the server.
    await(
        engine().applyJobInventoryResult("job", Json{{"inventory", Json::array({Json{{"id", "item"},
                                                                                     {"quantity", c.now},
                                                                                     {"previous", c.previous},
                                                                                     {"critical_quantity", c.critical},
                                                                                     {"name", "Blank"}}})}}));
    EXPECT_EQ(notices, c.warns ? 1 : 0);
    // The quantity is stored whether or not a warning was given.
    EXPECT_EQ(query("SELECT quantity FROM inventory WHERE id = 'item'").value(0, u"quantity").toInteger(), c.now);
}

// 6 to 4 crosses the level 5, and 6 to 5 counts too, since reaching it is enough. 4 to 3 was
// already below, so a repeated warning is avoided, and 7 to 6 stays above. 6 to 0 with level 0
// gives none: a level of zero means no warning is wanted, although the stock did reach it.
INSTANTIATE_TEST_SUITE_P(Levels, LowStockTest,
                         ::testing::Values(LowStockCase{6, 4, 5, true}, LowStockCase{4, 3, 5, false},
                                           LowStockCase{6, 5, 5, true}, LowStockCase{6, 0, 0, false},
                                           LowStockCase{7, 6, 5, false}));

// The job has already taken 2 and now needs 5, so 3 more are removed and 10 becomes 7. Taking the
// full 5 again would leave 5. The job's noted amount is set to the new total, 5, which is the base
// for the next adjustment. Note the different keys: "quantity" in the request, "qty" in the noted
// amounts.
TEST_F(StockTest, AdjustingAStartedJobMovesOnlyTheDifference) {
    serverInsert("inventory", Json{{"id", "k"}, {"user_id", userId.toStdString()}, {"name", "K"}, {"quantity", 10}});
    serverInsert("jobs", Json{{"id", "job"},
                              {"user_id", userId.toStdString()},
                              {"title", "t"},
                              {"status", "ACTIVE"},
                              {"scheduled_date", "2026-01-01"},
                              {"deducted_amounts", Json::array({Json{{"id", "k"}, {"qty", 2}}})}});
    enqueue("JOB_INVENTORY_ADJUST", Json{{"new_used_items", Json::array({Json{{"id", "k"}, {"quantity", 5}}})}}, "job",
            "jobs");
    drain();
    ASSERT_TRUE(queue().empty()) << queue().front().errorMessage.value_or("").toStdString();
    EXPECT_EQ((*serverRow("inventory", "k"))["quantity"], 7);
    EXPECT_EQ((*serverRow("jobs", "job"))["deducted_amounts"], Json::array({Json{{"id", "k"}, {"qty", 5}}}));
}

// The item goes from 3 to 5 on the server. Both local rows start unsynced, and the one operation
// has to settle both, the job it belongs to and the item it changed.
TEST_F(StockTest, RestoringAJobsStockMarksJobAndItemsSynced) {
    serverInsert("jobs", Json{{"id", "job"}, {"user_id", userId.toStdString()}, {"title", "t"}});
    exec("INSERT INTO jobs (id, user_id, title, scheduled_date, is_synced) VALUES ('job', ?, 't', '2026-01-01', 0)",
         {userId});
    enqueue("RESTORE_INVENTORY_FOR_JOB", Json{{"items", Json::array({Json{{"id", "item"}, {"qty", 2}}})}}, "job",
            "jobs");
    drain();
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ((*serverRow("inventory", "item"))["quantity"], 5);
    EXPECT_EQ(query("SELECT is_synced FROM jobs WHERE id = 'job'").value(0, u"is_synced").toInteger(), 1);
    EXPECT_EQ(query("SELECT is_synced FROM inventory WHERE id = 'item'").value(0, u"is_synced").toInteger(), 1);
}

// ---- small readers ----

// A name outside the synced tables reaches no statement; a stamp the row refuses still leaves
// the row marked synced by the plain statement.
TEST_F(ApplyTest, WriteBacksRefuseOtherTablesAndFallBackToThePlainMark) {
    insertLocalClient("c1", "Ada");
    exec("UPDATE clients SET updated_at = '2026-01-01T00:00:00.000Z' WHERE id = 'c1'");
    // The trigger fires for statements that set updated_at, so marking the row together with the
    // stamp fails, while a statement that sets only the flag still goes through. The earlier stamp
    // had to be written before the trigger existed.
    exec("CREATE TEMP TRIGGER no_stamp BEFORE UPDATE OF updated_at ON clients BEGIN SELECT RAISE(ABORT, 'no stamp'); "
         "END");
    LogCapture log;
    await(engine().markSynced("clients", "c1", QStringLiteral("2026-02-02T00:00:00.000Z")));
    const SqlResult row = query("SELECT is_synced, updated_at FROM clients WHERE id = 'c1'");
    EXPECT_EQ(row.value(0, u"is_synced").toInteger(), 1);
    EXPECT_EQ(row.value(0, u"updated_at").toText(), "2026-01-01T00:00:00.000Z");
    // The failed stamp is logged once, and the message for a failed plain mark must not appear, as
    // that second attempt succeeded.
    EXPECT_EQ(log.count("[SyncEngine] markSynced updated_at writeback skipped for clients/c1: "), 1);
    EXPECT_EQ(log.count("[SyncEngine] markSynced skipped for "), 0);
    exec("DROP TRIGGER no_stamp");

    // These two triggers would turn an update or delete of a sync_meta row into an error. They do
    // not cover INSERT, so the row for the check can still be added afterwards.
    exec("CREATE TEMP TRIGGER no_write BEFORE UPDATE ON sync_meta BEGIN SELECT RAISE(ABORT, 'touched'); END");
    exec("CREATE TEMP TRIGGER no_delete BEFORE DELETE ON sync_meta BEGIN SELECT RAISE(ABORT, 'touched'); END");
    exec("INSERT INTO sync_meta (table_name, user_id, last_sync_at) VALUES ('x', ?, 't')", {userId});
    await(engine().markSynced("sync_meta", "x"));
    EXPECT_EQ(log.count("[SyncEngine] markSynced rejected invalid table: sync_meta"), 1);
    // A refused table gives true, the same answer as when no row is left, although nothing was
    // deleted. The unchanged row count at the end shows that sync_meta was left alone.
    EXPECT_TRUE(await(engine().hardDeleteLocal("sync_meta", "x")));
    EXPECT_TRUE(await(engine().hardDeleteLocal("user_settings", "x")));
    EXPECT_EQ(log.count("hardDeleteLocal failed"), 0) << "no statement was tried";
    EXPECT_EQ(query("SELECT COUNT(*) AS c FROM sync_meta WHERE table_name = 'x'").value(0, u"c").toInteger(), 1);
}

// Both signs are needed together: the code 23505 and the mention of invoice_no. A unique clash on
// another column and a plain complaint about invoice_no are not enough, and a missing text is no
// clash.
TEST(SyncValues, DuplicateInvoiceNumberError) {
    struct Case {
        std::optional<QString> text;
        bool clash;
    };
    for (const Case& c : {Case{std::nullopt, false}, Case{QStringLiteral("code: 23505 key (our_ref)"), false},
                          Case{QStringLiteral("invoice_no is required"), false},
                          Case{QStringLiteral("code: 23505 duplicate key invoices_user_invoice_no"), true}}) {
        SCOPED_TRACE(c.text.value_or("none").toStdString());
        EXPECT_EQ(isDuplicateInvoiceNumberError(c.text), c.clash);
    }
}

// Every entry with the matching id is lowered by 3 and stops at zero: 5 becomes 2 and the second
// "a" goes from 1 to 0. The stray 7 is left out of the result. An empty return means there is
// nothing to write back: no matching entry, text that is not a JSON list, a reduction of 0 or no
// text at all.
TEST(SyncValues, ReduceDeductedAmount) {
    const auto r =
        reduceDeductedAmount(QString(R"([{"id":"a","qty":5},{"id":"b","qty":1},7,{"id":"a","qty":1}])"), "a", 3);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, Json::parse(R"([{"id":"a","qty":2},{"id":"b","qty":1},{"id":"a","qty":0}])"));
    EXPECT_FALSE(reduceDeductedAmount(QString(R"([{"id":"b","qty":1}])"), "a", 3));
    EXPECT_FALSE(reduceDeductedAmount(QString("not json"), "a", 3));
    EXPECT_FALSE(reduceDeductedAmount(QString(R"({"a":2})"), "a", 3));
    EXPECT_FALSE(reduceDeductedAmount(QString(R"([{"id":"a","qty":5}])"), "a", 0));
    EXPECT_FALSE(reduceDeductedAmount(std::nullopt, "a", 3));
}

// Text that reads as a number is accepted here, unlike the quantities in the history row test.
// Fractions are cut off, so 7.9 gives 7, and unreadable text or null gives 0.
TEST(SyncValues, ToIntOrZero) {
    EXPECT_EQ(toIntOrZero(Json("7")), 7);
    EXPECT_EQ(toIntOrZero(Json(7.9)), 7);
    EXPECT_EQ(toIntOrZero(Json("seven")), 0);
    EXPECT_EQ(toIntOrZero(Json()), 0);
    EXPECT_EQ(toIntOrZero(Json(-3)), -3);
}

// The stamp is brought to UTC with milliseconds, so 03:04:05 at +02:00 becomes 01:04:05.000Z. The
// answer must be a list: an empty list, a bare object and a stamp that is empty or no date give no
// value.
TEST(SyncValues, FirstRowUpdatedAt) {
    EXPECT_EQ(firstRowUpdatedAt(Json::parse(R"([{"updated_at":"2026-01-02T03:04:05+02:00"}])")).value_or(""),
              "2026-01-02T01:04:05.000Z");
    EXPECT_FALSE(firstRowUpdatedAt(Json::parse(R"([{"updated_at":""}])")));
    EXPECT_FALSE(firstRowUpdatedAt(Json::parse(R"([{"updated_at":"yesterday"}])")));
    EXPECT_FALSE(firstRowUpdatedAt(Json::parse(R"([])")));
    EXPECT_FALSE(firstRowUpdatedAt(Json::parse(R"({"updated_at":"2026-01-02T03:04:05Z"})")));
}

}  // namespace
}  // namespace qw::synctest
