// Table pulls, watermarks, protections and the whole pull run against the stand-in.
#include "mapped_row.h"
#include "pull_fixture.h"
#include "sync/settings_row_sync.h"

#include <map>

namespace qw::pulltest {
namespace {

// A row for every synced table with a few values of each kind.
Json sampleRow(const QString& table, int n, const QString& linkId = {}) {
    // Starts as an object, so a table for which no key is set below still gives an empty row and
    // not a JSON null.
    Json r = Json::object();
    // Table name and number together make the text differ for each row, so a value stored in the
    // wrong row or table does not pass the comparison.
    const std::string tag = (table + "-" + QString::number(n)).toStdString();
    if (table == "clients") {
        r["name"] = tag;
        r["total_revenue"] = 12.5 * n;
        r["extra_phones"] = Json::parse(R"([{"phone":" 0612 ","country_code":"NL"}])");
    } else if (table == "inventory") {
        r["name"] = tag;
        r["quantity"] = n + 3;
        r["pos_enabled"] = true;
    } else if (table == "invoices") {
        r["invoice_no"] = tag;
        r["line_items"] = Json::parse(R"([{"d":"x","q":2}])");
        r["total"] = 99.95;
    } else if (table == "form_links") {
        r["code"] = tag;
        // True for even n only, so three rows contain both values of the flag.
        r["is_used"] = n % 2 == 0;
    } else if (table == "form_submissions") {
        r["form_link_id"] = linkId.toStdString();
        r["client_data"] = Json::parse(R"({"name":"Ann"})");
        r["submitted_at"] = "2024-05-01T10:00:00.123456+00:00";
    } else if (table == "job_payments") {
        r["job_id"] = "job-1";
        r["amount"] = 10 * n;
        r["our_ref"] = tag;
    } else if (table == "vault") {
        r["title"] = tag;
        r["password"] = "abcd:efgh";  // already of the encrypted shape: kept as it is
    } else if (table == "inventory_history") {
        // This table has to be tested before the general _history case, which would otherwise
        // catch it and leave its change column out. The value is negative to check that the sign
        // survives.
        r["change"] = -n;
        r["note"] = tag;
    } else if (table.endsWith("_history")) {
        r["note"] = tag;
        r["details"] = Json::parse(R"({"field":"name"})");
    } else {
        // The remaining tables get the tag in whichever of these columns they map. Keys that a
        // table does not have are left out of the row.
        for (const char* key : {"title", "name", "task", "provider", "order_number", "make"})
            if (mappedColumnsForTest(table).contains(QLatin1String(key))) r[key] = tag;
    }
    return r;
}

TEST_F(PullFixture, SecondDeviceMatchesEverySeededTableRowByRow) {
    std::map<QString, std::vector<Json>> seeded;
    std::vector<QString> links;
    for (const QString& t : InitialSync::mainTables() + InitialSync::historyTables()) {
        std::vector<Json> list;
        // Once three links exist, n = 1, 2, 3 picks links[1], links[2] and links[0]. Before that
        // the list is empty, and the check for it avoids a division by zero in the modulo.
        for (int n = 1; n <= 3; ++n)
            list.push_back(sampleRow(t, n, links.empty() ? QString() : links[n % links.size()]));
        seeded[t] = seed(t, list);
        // The ids are known only after seeding, so submissions can refer to real links only if
        // form_links comes earlier in the table list.
        if (t == "form_links")
            for (const Json& r : seeded[t]) links.push_back(idOf(r));
    }
    // Settings are seeded apart because they are cached in a table with another name and are
    // compared by their own query below.
    seed("user_settings", {Json{{"currency", "EUR"}, {"tax_rates", Json::array({19, 7})}}});

    std::vector<std::pair<int, int>> progress;
    await(syncB->pullAll([&](int d, int t) { progress.push_back({d, t}); }));

    ASSERT_EQ(progress.size(), 24u);
    // Progress must go from (1, 24) to (24, 24) without a gap or a repeat, and with the same total
    // each time.
    for (int i = 0; i < 24; ++i) EXPECT_EQ(progress[i], std::make_pair(i + 1, 24));
    for (const auto& [table, rowsOnServer] : seeded) {
        EXPECT_EQ(count(*dbB, table), int(rowsOnServer.size())) << table.toStdString();
        for (const Json& remote : serverRows(table)) {
            // The expected values come from the row as the server holds it now, so the columns the
            // server filled in are compared along with the seeded ones.
            const ColumnMap expected = mappedRow(table, remote);
            for (const auto& [column, value] : expected)
                EXPECT_EQ(cell(*dbB, table, idOf(remote), column), value)
                    << table.toStdString() << "." << column.toStdString();
        }
    }
    const SqlResult s = rows(*dbB, "SELECT currency, tax_rates FROM user_settings_cache WHERE user_id = ?", {userId});
    ASSERT_EQ(s.rowCount(), 1);
    EXPECT_EQ(s.at(0, 0).toText(), "EUR");
    EXPECT_EQ(s.at(0, 1).toText(), "[19,7]");
    EXPECT_TRUE(watermark(*dbB, "_sync_complete").has_value());
    EXPECT_FALSE(syncB->isPulling());
}

TEST_F(PullFixture, PagesOf500AreAllTakenAndTheWatermarkComesFromBackendTime) {
    serverSkewSecs = 3 * 3600;  // the device clock is three hours behind the backend
    std::vector<Json> many(1250);
    for (int i = 0; i < 1250; ++i) many[i] = Json{{"name", "c" + std::to_string(i)}};
    seed("clients", many);
    // Taken after seeding, so that only the requests of the pull itself are counted.
    const int before = server->requestCount();
    await(syncB->pullTable("clients", userId));
    EXPECT_EQ(count(*dbB, "clients"), 1250);
    // Three pages, each asked for once (the next one while the one before is written), none after
    // the short one; before them the first ask is refused for the skewed clock and the session renewed.
    EXPECT_EQ(server->requestCount() - before, 2 + 3);

    std::optional<Instant> newest;
    for (const Json& r : serverRows("clients")) {
        const auto t = parseUtcDateTime(QString::fromStdString(r["updated_at"].get<std::string>()));
        // The next line dereferences the value, so an unreadable stamp has to end the test here.
        ASSERT_TRUE(t.has_value());
        if (!newest || *t > *newest) newest = *t;
    }
    const std::optional<QString> mark = watermark(*dbB, "clients");
    ASSERT_TRUE(mark.has_value());
    // The mark lies 60 seconds before the newest row: with a newest stamp of 15:00:30 it is
    // 14:59:30. The next pull thus goes over the last minute again.
    EXPECT_EQ(*mark, toUtcIso(newest->addSeconds(-60)));
    // The newest row is stamped about three hours ahead of this device, so the mark is roughly now
    // plus 2 h 59 min. One taken from the device clock would lie near the present and fail the
    // one-hour limit.
    EXPECT_GT(*parseUtcDateTime(*mark), Clock::nowUtc().addSeconds(3600)) << "not taken from the device clock";
}

TEST_F(PullFixture, ExactlyOnePageAndEmptyPullsLeaveNoWatermark) {
    await(syncB->pullTable("todos", userId));
    // Nothing was received, so there is no row time to take a mark from, and the next pull starts
    // from the beginning again.
    EXPECT_FALSE(watermark(*dbB, "todos").has_value());
    std::vector<Json> rowsOf500(500);
    for (int i = 0; i < 500; ++i) rowsOf500[i] = Json{{"task", "t" + std::to_string(i)}};
    seed("todos", rowsOf500);
    const int before = server->requestCount();
    await(syncB->pullTable("todos", userId));
    EXPECT_EQ(count(*dbB, "todos"), 500);
    // 500 rows fill a page exactly, and a full page does not tell whether more follow. Only the
    // empty answer after it ends the table.
    EXPECT_EQ(server->requestCount() - before, 2) << "a full page is followed by one more, empty";
    // The mark comes from the rows of the first page. That the last page was empty does not
    // prevent it.
    EXPECT_TRUE(watermark(*dbB, "todos").has_value());
}

// Only a pull that starts with nothing stored says so; one after any watermark does not, as
// its earlier rows may come from an older version.
TEST_F(PullFixture, OnlyAPullFromNothingIsReportedFresh) {
    QStringList fresh;
    syncB->setOnFreshPull([&](QString user) { fresh << user; });
    seed("clients", {Json{{"name", "A"}}});
    await(syncB->pullAll());
    EXPECT_EQ(fresh, QStringList{userId});
    // The second pull proves something only if the first one left a watermark, so this is a
    // condition for going on.
    ASSERT_TRUE(watermark(*dbB, "clients").has_value());
    await(syncB->pullAll());
    EXPECT_EQ(fresh.size(), 1) << "the second pull starts after the first one's watermarks";
}

TEST_F(PullFixture, IncrementalPullTakesChangedRowsAndNormalisesTheirTimes) {
    const auto seeded = seed("clients", {Json{{"name", "Old"}}, Json{{"name", "Other"}}});
    const QString id = idOf(seeded[0]);
    await(syncB->pullTable("clients", userId));
    ASSERT_EQ(cell(*dbB, "clients", id, "name").toText(), "Old");

    // The change also moves the row's time on the server forward, which is how it gets past the
    // watermark left by the first pull.
    serverUpdate("clients", id, Json{{"name", "New"}});
    await(syncB->pullTable("clients", userId));
    EXPECT_EQ(cell(*dbB, "clients", id, "name").toText(), "New");
    const QString stored = cell(*dbB, "clients", id, "updated_at").toText();
    // The backend writes its offset as +00:00 and the local database keeps the form ending in Z,
    // so the stored times all have one spelling.
    EXPECT_TRUE(stored.endsWith('Z')) << stored.toStdString();
    EXPECT_FALSE(stored.contains("+00:00"));
}

TEST_F(PullFixture, UnsyncedTombstonedAndQueuedLocalRowsAreProtected) {
    const auto s =
        seed("clients", {Json{{"name", "server a"}}, Json{{"name", "server b"}}, Json{{"name", "server c"}}});
    const auto h = seed("client_history", {Json{{"note", "server h1"}}, Json{{"note", "server h2"}}});
    // The local rows are put in before any pull, so there is no watermark and the server offers
    // all of its rows. What stays local was kept by the protection and not by a filter on time.
    dbB->executeBlocking("INSERT INTO clients (id, user_id, name, is_synced) VALUES (?, ?, 'local a', 0)",
                         {idOf(s[0]), userId});
    dbB->executeBlocking(
        "INSERT INTO clients (id, user_id, name, is_synced, deleted_at) VALUES (?, ?, 'local b', 1, '2024-01-01')",
        {idOf(s[1]), userId});
    // History: a queued id is protected, an unsynced one without a queued operation is not.
    dbB->executeBlocking("INSERT INTO client_history (id, user_id, client_id, note, is_synced) VALUES "
                         "(?, ?, 'c', 'local h1', 1), (?, ?, 'c', 'local h2', 0)",
                         {idOf(h[0]), userId, idOf(h[1]), userId});
    dbB->executeBlocking("INSERT INTO sync_queue (user_id, table_name, record_id, operation, payload, op_id, "
                         "created_at) VALUES (?, 'client_history', ?, 'UPDATE', '{}', 'op1', ?)",
                         {userId, idOf(h[0]), nowUtcIso()});
    Lines lines;
    // Three outcomes are expected for clients: the unsynced row and the tombstone stay as they
    // are, and s[2], which does not exist here yet, is inserted.
    await(syncB->pullTable("clients", userId));
    await(syncB->pullTable("client_history", userId));
    EXPECT_EQ(cell(*dbB, "clients", idOf(s[0]), "name").toText(), "local a");
    EXPECT_EQ(cell(*dbB, "clients", idOf(s[1]), "name").toText(), "local b");
    EXPECT_EQ(cell(*dbB, "clients", idOf(s[1]), "deleted_at").toText(), "2024-01-01");
    EXPECT_EQ(cell(*dbB, "clients", idOf(s[2]), "name").toText(), "server c");
    EXPECT_EQ(cell(*dbB, "client_history", idOf(h[0]), "note").toText(), "local h1");
    // History rows are judged by the queue alone, so the unsynced flag does not keep the local
    // text of this one.
    EXPECT_EQ(cell(*dbB, "client_history", idOf(h[1]), "note").toText(), "server h2");
    // The two are s[0] and s[1]. The queued history row belongs to another table and is not part
    // of this number.
    EXPECT_EQ(lines.count("[InitialSync] clients: protected 2 unsynced/queued local rows from remote overwrite"), 1);
}

TEST_F(PullFixture, ALocalEditMadeWhileAPageIsOnItsWayIsNotOverwritten) {
    const auto s = seed("clients", {Json{{"name", "first"}}, Json{{"name", "other"}}});
    await(syncB->pullTable("clients", userId));
    ASSERT_EQ(cell(*dbB, "clients", idOf(s[0]), "name").toText(), "first");
    serverUpdate("clients", idOf(s[0]), Json{{"name", "changed on the server"}});
    serverUpdate("clients", idOf(s[1]), Json{{"name", "other changed"}});

    // The page is held back on the server; meanwhile this device edits the client (the row
    // unsynced and its operation queued, as a save leaves them).
    QCoro::Task<void> pull = pullWithASlowPage("clients");
    // The edit must fall between the request and its answer. Made any earlier, it would be there
    // before the pull began and would not show that the rows are checked at the time of writing.
    ASSERT_TRUE(test::waitUntil([&] { return server->requestCount() > requestsBefore; }));
    dbB->executeBlocking("UPDATE clients SET name = 'edited here', is_synced = 0 WHERE id = ?", {idOf(s[0])});
    dbB->executeBlocking("INSERT INTO sync_queue (user_id, table_name, record_id, operation, payload, op_id, "
                         "created_at) VALUES (?, 'clients', ?, 'UPDATE', '{}', 'op-edit', ?)",
                         {userId, idOf(s[0]), nowUtcIso()});
    Lines lines;
    // The task can only be moved, not copied. Waiting for it here lets the held page arrive after
    // the edit is in the database.
    await(std::move(pull));

    EXPECT_EQ(cell(*dbB, "clients", idOf(s[0]), "name").toText(), "edited here");
    // The flag must survive too. If the pull set it to 1, the edit would look as if it had already
    // been sent.
    EXPECT_EQ(cell(*dbB, "clients", idOf(s[0]), "is_synced").toInteger(), 0);
    EXPECT_EQ(cell(*dbB, "clients", idOf(s[1]), "name").toText(), "other changed") << "the rest of the page is stored";
    // One of the page's two rows is held back. The other has no local change and is written, so
    // the protection works by row and not by page.
    EXPECT_EQ(lines.count("[InitialSync] clients: protected 1 unsynced/queued local rows from remote overwrite"), 1);
}

// An edit saved online while the page is on its way: sent, answered and marked synced with the
// backend's newer stamp. The page's older version does not take its place.
TEST_F(PullFixture, AnEditAnsweredWhileAPageIsOnItsWayIsNotOverwritten) {
    const auto s = seed("clients", {Json{{"name", "first"}}});
    const QString id = idOf(s[0]);
    await(syncB->pullTable("clients", userId));
    serverUpdate("clients", id, Json{{"name", "changed on the server"}});
    QCoro::Task<void> pull = pullWithASlowPage("clients");
    ASSERT_TRUE(test::waitUntil([&] { return server->requestCount() > requestsBefore; }));
    // As the save's answer leaves the row: synced, with the stamp the backend gave the edit.
    const std::vector<Json> onServer = serverRows("clients");
    ASSERT_EQ(onServer.size(), 1u);
    // This is the stamp carried by the version now on its way in the page, so the saved edit can
    // be placed after it with certainty.
    const std::optional<Instant> pageAt =
        parseUtcDateTime(QString::fromStdString(onServer[0].value("updated_at", std::string())));
    ASSERT_TRUE(pageAt.has_value());
    // 60,000,000 microseconds are one minute: a page row stamped 10:00:00 meets a local row
    // stamped 10:01:00.
    const QString savedAt = toUtcIso(Instant::fromMicrosSinceEpoch(pageAt->microsSinceEpoch() + 60'000'000));
    // The row is synced and nothing is queued, so neither of the protections used in the test
    // before applies. Only comparing the two stamps can keep it.
    dbB->executeBlocking("UPDATE clients SET name = 'saved here', is_synced = 1, updated_at = ? WHERE id = ?",
                         {savedAt, id});
    await(std::move(pull));
    EXPECT_EQ(cell(*dbB, "clients", id, "name").toText().toStdString(), "saved here");
}

TEST_F(PullFixture, PulledUpdateKeepsLocalOnlyColumns) {
    const auto s = seed("invoices", {Json{{"invoice_no", "A-1"}, {"total", 5}}});
    const QString id = idOf(s[0]);
    // local_pdf_path and local_updated_at are known only to this device. The row is marked synced,
    // so the pull does write to it, and it has to update the mapped columns without replacing the
    // whole row.
    dbB->executeBlocking("INSERT INTO invoices (id, user_id, invoice_no, invoice_date, due_date, local_pdf_path, "
                         "local_updated_at, is_synced) VALUES (?, ?, 'A-1', '', '', '/tmp/a.pdf', 'x', 1)",
                         {id, userId});
    await(syncB->pullTable("invoices", userId));
    EXPECT_EQ(cell(*dbB, "invoices", id, "local_pdf_path").toText(), "/tmp/a.pdf");
    EXPECT_EQ(cell(*dbB, "invoices", id, "local_updated_at").toText(), "x");
    // The server sent the whole number 5 and the column holds a real, so the comparison is with
    // 5.0.
    EXPECT_EQ(cell(*dbB, "invoices", id, "total"), SqlValue(5.0));
}

TEST_F(PullFixture, BadRowsAreSkippedAndLoggedWithoutStoppingTheTable) {
    // One row of the wrong type and one that clashes with a local unique code.
    const auto s = seed("form_links",
                        {Json{{"code", "good"}}, Json{{"code", "bad-type"}, {"is_used", 1}}, Json{{"code", "taken"}}});
    // Holds the code that the third server row wants, under another id. The insert then fails in
    // the database, whereas the second row already fails on the type of is_used.
    dbB->executeBlocking("INSERT INTO form_links (id, user_id, code, expires_at) VALUES ('local', ?, 'taken', '')",
                         {userId});
    Lines lines;
    await(syncB->pullTable("form_links", userId));
    // The two are the row with the code good and the local one that was there before. Neither
    // failed row left anything behind.
    EXPECT_EQ(count(*dbB, "form_links"), 2);
    EXPECT_EQ(rows(*dbB, "SELECT COUNT(*) FROM form_links WHERE code = 'good'").at(0, 0).toInteger(), 1);
    for (const Json& r : s)
        if (r["code"] != "good") {
            // Each failure is logged with the id of its row, so the one that is missing can be
            // found.
            EXPECT_EQ(lines.count("skipped row " + idOf(r)), 1) << r.dump();
        }
    EXPECT_EQ(lines.count("form_links: skipped row"), 2);
    // A row skipped this way does not hold the watermark back, unlike the vault row held back for
    // want of a key further down.
    EXPECT_TRUE(watermark(*dbB, "form_links").has_value());
}

TEST_F(PullFixture, RowsOfAnotherUserAreNeverWritten) {
    // A backend (or something between) that answers with someone else's row.
    dev::Fault f;
    f.method = "GET";
    f.pathContains = "/rest/v1/todos";
    f.status = 200;
    // The body is answered as it stands, so the server's own filtering by user does not apply and
    // the client has to check user_id itself.
    f.body = R"([{"id":"mine","user_id":")" + userId.toUtf8() +
             R"(","task":"ok"},{"id":"theirs","user_id":"someone-else","task":"no"}])";
    server->injectFault(f);
    Lines lines;
    await(syncB->pullTable("todos", userId));
    // The foreign row is dropped by itself, and the user's own row in the same page is still
    // stored.
    EXPECT_EQ(count(*dbB, "todos"), 1);
    EXPECT_EQ(cell(*dbB, "todos", "mine", "task").toText(), "ok");
    EXPECT_EQ(lines.count("todos: skipped row theirs of another user"), 1);
}

TEST_F(PullFixture, FailedPageLeavesTableAndWatermarkAndTheRunGoesOn) {
    const auto a = seed("clients", {Json{{"name", "a"}}});
    seed("todos", {Json{{"task", "t"}}});
    // A page whose rows are fine but which is larger than the client keeps: it must not be
    // taken, neither whole nor in part.
    constexpr qint64 kBound = 64 * 1024;
    // The row is followed by 65,536 spaces, so the answer exceeds the limit by the length of the
    // JSON. Blanks after a value are valid JSON, so nothing but the size can be the reason for
    // turning it down.
    const QByteArray padded = QByteArray::fromStdString(Json::array({a[0]}).dump()) + QByteArray(kBound, ' ');
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        const char* cause;
    } const cases[] = {
        {"a server error", 500, {}, "RestError"},
        {"a page larger than an answer may be", 200, padded, "AnswerTooLargeError"},
    };
    // The limit applies to every answer of this client from here on. The small pages of the other
    // tables stay well below it.
    client->setMaxAnswerBytes(kBound);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dev::Fault f;
        f.method = "GET";
        f.pathContains = "/rest/v1/clients";
        f.status = c.status;
        f.body = c.body;
        server->injectFault(f);
        Lines lines;
        int reports = 0;
        await(syncB->pullAll([&](int, int) { ++reports; }));
        // The failed table still counts as a finished step, so the progress reaches its end.
        EXPECT_EQ(reports, 24);
        EXPECT_EQ(count(*dbB, "clients"), 0);
        // With no mark the table is asked for from the beginning next time. It also means that the
        // second case starts out like the first.
        EXPECT_FALSE(watermark(*dbB, "clients").has_value());
        EXPECT_EQ(count(*dbB, "todos"), 1);
        EXPECT_EQ(lines.count(QStringLiteral("[InitialSync] clients sync failed (skipping): ") + c.cause), 1);
        EXPECT_EQ(lines.count("[InitialSync] completed for user " + userId), 1);
        // The marker stands for a run that got to its end, not for one in which every table
        // succeeded.
        EXPECT_TRUE(watermark(*dbB, "_sync_complete").has_value());
    }
}

TEST_F(PullFixture, UserGuardStopsTheRunWhenTheUserSignsOut) {
    seed("todos", {Json{{"task", "t"}}});
    Lines lines;
    int reports = 0;
    await(syncB->pullAll([&](int done, int) {
        ++reports;
        // Signing out inside the callback places the change exactly between two tables. The run
        // waits for the callback, so it meets the missing user before the fourth step.
        if (done == 3) await(client->signOut());
    }));
    EXPECT_EQ(reports, 3);
    EXPECT_EQ(count(*dbB, "todos"), 0) << "tables after the change are not pulled";
    // Without the marker the stopped run does not count as a complete one.
    EXPECT_FALSE(watermark(*dbB, "_sync_complete").has_value());
    EXPECT_EQ(lines.count("[InitialSync] error: User changed during sync (was " + userId + ", now null)"), 1);
    EXPECT_FALSE(syncB->isPulling());

    int later = 0;
    // There is no user to start with now, so the run ends before its first progress report.
    await(syncB->pullAll([&](int, int) { ++later; }));
    EXPECT_EQ(later, 0) << "nobody signed in: nothing runs";
}

TEST_F(PullFixture, AnotherUserSigningInMidRunStopsItWithoutAMarkerForEither) {
    seed("todos", {Json{{"task", "t"}}});
    seed("client_history", {Json{{"note", "server h1"}}});
    int prefetches = 0;
    syncB->setAfterComplete([&](const QString&) { ++prefetches; });
    Lines lines;
    QString second;
    await(syncB->pullAll([&](int done, int) {
        if (done != 3) return;
        // Signing up replaces the session of the same client, so a user is still present but it is
        // another one. Checking only that somebody is signed in would let the run go on.
        const AuthResponse r = await(client->signUp("second@example.com", "secret-pass-2"));
        if (r.session) second = r.session->user.id;
    }));
    // If the sign-up failed, the id would be empty and the checks below would be about a different
    // situation.
    ASSERT_FALSE(second.isEmpty());
    ASSERT_NE(second, userId);
    EXPECT_EQ(count(*dbB, "todos"), 0);
    EXPECT_EQ(count(*dbB, "client_history"), 0) << "no history table is pulled";
    // Counted without a user in the condition, so a marker written for the second user would be
    // found as well.
    EXPECT_EQ(rows(*dbB, "SELECT COUNT(*) FROM sync_meta WHERE table_name = '_sync_complete'").at(0, 0).toInteger(), 0);
    EXPECT_EQ(lines.count("[InitialSync] error: User changed during sync (was " + userId + ", now " + second + ")"), 1);
    EXPECT_EQ(lines.count("user_settings"), 0) << "the settings step is skipped too";
    // The follow-up step belongs to a completed run and must not start for one that was stopped.
    EXPECT_EQ(prefetches, 0);
    EXPECT_FALSE(syncB->isPulling());
}

TEST_F(PullFixture, ASecondPullWhileOneRunsReturnsAtOnceAndForgetsItsReconcile) {
    Lines lines;
    int outer = 0, inner = 0;
    await(syncB->pullAll([&](int done, int) {
        ++outer;
        // The inner call is awaited inside the outer run's callback. If it waited for the running
        // pull to finish, each would wait for the other, so it has to return at once.
        if (done == 1) await(syncB->pullAll([&](int, int) { ++inner; }, true));
    }));
    EXPECT_EQ(outer, 24);
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(lines.count("[InitialSync] completed for user " + userId), 1);
    // The inner call asked for a reconcile and the outer one did not. The request is dropped with
    // the inner call and is not passed on to the pull in progress.
    EXPECT_EQ(lines.count("reconciliation complete"), 0);
    EXPECT_FALSE(syncB->isPulling());
}

TEST_F(PullFixture, VaultSecretsAreNeverStoredPlain) {
    const auto s = seed("vault", {Json{{"title", "door"}, {"password", "hunter2"}, {"pin", "1234"}},
                                  Json{{"title", "note without secrets"}}});
    const QString id = idOf(s[0]);
    await(syncB->pullTable("vault", userId));
    EXPECT_EQ(count(*dbB, "vault"), 1) << "the row with plain secrets is held back without a key";
    EXPECT_TRUE(cell(*dbB, "vault", id, "id").isNull());
    // Other rows of the page were stored, but a mark taken from them could hide the held-back row
    // from the next pull.
    EXPECT_FALSE(watermark(*dbB, "vault").has_value()) << "the held-back row must come again";

    // The key goes into the one instance the whole process shares. Nothing changes on the server,
    // so the row arrives now only because no watermark was left.
    EncryptService::instance().setKey(QByteArray(32, 'q'));
    await(syncB->pullTable("vault", userId));
    ASSERT_EQ(count(*dbB, "vault"), 2);
    EXPECT_TRUE(watermark(*dbB, "vault").has_value());
    const QString stored = cell(*dbB, "vault", id, "password").toText();
    // Both checks are needed: the first shows that the stored text is not the plain one, the
    // second that nothing was lost in encrypting it.
    EXPECT_TRUE(EncryptService::isEncrypted(stored));
    EXPECT_EQ(EncryptService::instance().decrypt(stored), QStringLiteral("hunter2"));
    EXPECT_EQ(EncryptService::instance().decrypt(cell(*dbB, "vault", id, "pin").toText()), QStringLiteral("1234"));
}

TEST_F(PullFixture, SettingsPullReplacesTheCachedRowAndKeepsItsId) {
    Lines lines;
    // With no row on the server the pull only logs that, which is checked before there is a cached
    // row to replace.
    await(syncB->pullUserSettings(userId));
    EXPECT_EQ(lines.count("[InitialSync] user_settings: no rows"), 1);
    dbB->executeBlocking("INSERT INTO user_settings_cache (id, user_id, full_name, currency) VALUES ('local-id', ?, "
                         "'Ann', 'GBP')",
                         {userId});
    // The server's row has another id, no full name and a null currency, so each of the checks
    // below has a local value that could wrongly win or wrongly vanish.
    seed("user_settings", {Json{{"id", 77}, {"currency", nullptr}, {"invoice_settings", Json{{"a", 1}}}}});
    await(syncB->pullUserSettings(userId));
    const SqlResult r = rows(*dbB,
                             "SELECT id, full_name, currency, invoice_settings, is_synced FROM "
                             "user_settings_cache WHERE user_id = ?",
                             {userId});
    ASSERT_EQ(r.rowCount(), 1);
    // The cached row keeps its own id, and the server's 77 is not taken over.
    EXPECT_EQ(r.at(0, 0).toText(), "local-id");
    // The local name Ann is gone because the server has none: the content is replaced and not
    // merged.
    EXPECT_TRUE(r.at(0, 1).isNull());
    // A null currency falls back to USD. The GBP cached before has no say in it.
    EXPECT_EQ(r.at(0, 2).toText(), "USD");
    EXPECT_EQ(r.at(0, 3).toText(), R"({"a":1})");
    EXPECT_EQ(r.at(0, 4).toInteger(), 1);
}

// A list the user never set is null on the backend, and the settings read a null list as "not
// set" (the built-in list). Cached as "[]" it would read as a list the user emptied after a restart.
TEST_F(PullFixture, ListSettingsLeftUnsetStayUnsetInTheCache) {
    seed("user_settings",
         {Json{{"tax_rates", nullptr}, {"vehicle_makes", nullptr}, {"quick_job_titles", Json::array()}}});
    // Read back from the server, so both ways below start from the row as the backend delivers it,
    // and the two checks after it make sure null and the empty list arrive there as different
    // values.
    const Json stored = serverRows("user_settings").at(0);
    ASSERT_TRUE(stored["tax_rates"].is_null());
    ASSERT_EQ(stored["quick_job_titles"], Json::array());
    // The cache is filled by two separate paths, and both must keep the difference. A list that
    // reads as unset after a pull must not turn into an emptied one when a realtime row comes in.
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"pull", [&] { await(syncB->pullUserSettings(userId)); }},
        {"realtime row", [&] { await(settingsrowsync::applyRemoteUserSettings(*dbB, userId, stored)); }},
    };
    for (const auto& [name, write] : ways) {
        // Each way has to write the row itself. Otherwise the result of the pull could pass for
        // that of the realtime row.
        dbB->executeBlocking("DELETE FROM user_settings_cache");
        write();
        const SqlResult r =
            rows(*dbB, "SELECT tax_rates, vehicle_makes, quick_job_titles FROM user_settings_cache WHERE user_id = ?",
                 {userId});
        ASSERT_EQ(r.rowCount(), 1) << name;
        // The columns hold JSON text, so it is parsed before comparing: an unset list must come
        // out as null, an emptied one as [].
        const auto cached = [&](int column) { return Json::parse(r.at(0, column).toText().toStdString()); };
        EXPECT_TRUE(cached(0).is_null()) << name << ": " << r.at(0, 0).toText().toStdString();
        EXPECT_TRUE(cached(1).is_null()) << name << ": " << r.at(0, 1).toText().toStdString();
        EXPECT_EQ(cached(2), Json::array()) << name << ": an emptied list stays empty";
    }
}

// Realtime brings the rows of this device's own changes back, and late ones can come after a
// newer change: a row older than the cached one leaves it; a newer one replaces it.
TEST_F(PullFixture, ARealtimeSettingsRowOlderThanTheCacheLeavesIt) {
    seed("user_settings", {Json{{"currency", "EUR"}}});
    Json row = serverRows("user_settings").at(0);
    // With no cached row there is nothing to compare times with, so the first row is written
    // whatever its stamp, and the cache starts at GBP with the time 10:00:05.
    dbB->executeBlocking("DELETE FROM user_settings_cache");
    row["currency"] = "GBP";
    row["updated_at"] = "2026-06-10T10:00:05.000000+00:00";
    await(settingsrowsync::applyRemoteUserSettings(*dbB, userId, row));
    struct Step {
        const char* currency;
        const char* at;
        const char* cached;
    } const steps[] = {
        {"EUR", "2026-06-10T10:00:01.000000+00:00", "GBP"},  // the late echo of an earlier change
        {"EUR", "2026-06-10T10:00:05.000000Z", "EUR"},       // the same moment: taken
        {"CHF", "2026-06-10T10:00:09.000000+00:00", "CHF"},  // newer
    };
    // The order matters, since each step meets the cache the one before left. The row of 10:00:01
    // is older than 10:00:05 and GBP stays, the equal moment brings EUR although its time is
    // spelled with Z, and 10:00:09 brings CHF.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at);
        row["currency"] = s.currency;
        row["updated_at"] = s.at;
        await(settingsrowsync::applyRemoteUserSettings(*dbB, userId, row));
        const SqlResult r = rows(*dbB, "SELECT currency FROM user_settings_cache WHERE user_id = ?", {userId});
        ASSERT_EQ(r.rowCount(), 1);
        EXPECT_EQ(r.at(0, 0).toText(), s.cached);
    }
}

}  // namespace
}  // namespace qw::pulltest
