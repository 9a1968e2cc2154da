// Creating and editing jobs against the in-process stand-in: the stock of a
// job created ACTIVE, the queue of an offline create, edits with their
// conflict base, new used items of a started job (online, offline, and the
// same stock on the backend either way), history entries, the jobs list and
// the quantities pending jobs hold.
#include "data/queries/job_history_dao.h"
#include "job_repo_fixture.h"

namespace qw::jobtest {
namespace {

class JobWritesTest : public JobRepoTest {};

// A null status leaves the key out altogether, which is a different case from sending an empty or
// null value.
Json newJob(const char* status, const Json& used) {
    Json map = Json::object();
    map["title"] = "Lock change";
    if (status) map["status"] = status;
    map["used_items"] = used;
    return map;
}

// Each case starts from 5 in stock and uses 3. An active job leaves 5 - 3 = 2, whichever letter
// case its status came in; every other status, or none, leaves 5.
TEST_F(JobWritesTest, CreatingTakesStockOnlyForAnActiveJob) {
    struct Case {
        const char* status;  // as the caller gives it; nullptr: not given
        bool online;
        qint64 stockAfter;
        const char* storedStatus;
        bool sendsDeducted;
    };
    const Case cases[] = {
        {"active", true, 2, "ACTIVE", true},  {"ACTIVE", false, 2, "ACTIVE", true},
        {nullptr, true, 5, "PENDING", false}, {"PENDING", false, 5, "PENDING", false},
        {"DONE", true, 5, "DONE", false},     {"CANCEL", false, 5, "CANCEL", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.status ? c.status : "(none)") + (c.online ? " online" : " offline"));
        // A fresh item per case (i1, i2, ...) keeps the stock taken by one case out of the next
        // one's numbers.
        const QString itemId = QStringLiteral("i%1").arg(++n);
        state = ConnectivityState::online;
        item(itemId, 5);
        // Seeding may leave entries behind; with the queue emptied, the lists below hold just what
        // insertJob added.
        exec("DELETE FROM sync_queue");
        state = c.online ? ConnectivityState::online : ConnectivityState::offline;
        // The x/0 entry only gives the list its shape. The id and quantity are overwritten below
        // because the item's id is made at run time.
        Json map = newJob(c.status, usedItems({{"x", 0}}));
        map["used_items"][0]["id"] = itemId.toStdString();
        map["used_items"][0]["quantity"] = 3;
        // insertJob also completes the caller's map: the id, user and timestamps checked next are
        // read from map, not from the database.
        const QString id = await(repo->insertJob(map));

        EXPECT_EQ(map["id"], id.toStdString());
        EXPECT_EQ(map["user_id"], userId.toStdString());
        EXPECT_EQ(map["created_at"], map["updated_at"]);
        const SqlResult row = jobRow(id);
        EXPECT_EQ(row.value(0, u"status").toText(), c.storedStatus);
        EXPECT_EQ(stock(itemId), c.stockAfter);
        // The column is compared as text, so key order and the lack of spaces count: the first
        // case must store exactly [{"id":"i1","qty":3}].
        EXPECT_EQ(deductedText(id),
                  c.sendsDeducted ? QStringLiteral(R"([{"id":"%1","qty":3}])").arg(itemId) : QStringLiteral("<null>"));
        EXPECT_EQ(history(id).rowCount(), 0) << "the form writes the created entry";

        // Holds the backend's row when online and the queued insert's payload when offline, so
        // that one set of checks on the deducted amounts serves both.
        Json sent;
        if (c.online) {
            const std::optional<Json> remote = serverRow("jobs", id);
            ASSERT_TRUE(remote.has_value());
            sent = *remote;
            EXPECT_EQ(row.value(0, u"is_synced").toInteger(), 1);
            // Both sides are parsed before comparing, since the same moment may be written
            // differently on the device and on the backend.
            EXPECT_EQ(storedTime(row.value(0, u"updated_at").toText()),
                      storedTime(QString::fromStdString(sent["updated_at"].get<std::string>())));
            // And the number the backend gave it, as the other devices show it.
            ASSERT_TRUE(sent["record_no"].is_number());
            EXPECT_EQ(row.value(0, u"record_no").toInteger(), sent["record_no"].get<qint64>());
        } else {
            const std::optional<SyncQueueTableData> insert = queued("INSERT", id);
            ASSERT_TRUE(insert.has_value());
            sent = payloadOf(*insert);
            EXPECT_EQ(row.value(0, u"is_synced").toInteger(), 0);
            // The recorded amounts were queued inside the transaction, before the insert.
            if (c.sendsDeducted) {
                // The insert comes last although it creates the row. The drain further down must
                // still end with the right stock and status from this order.
                EXPECT_EQ(queuedOps(), (QStringList{"STOCK_REMOVE_DELTA inventory/" + itemId, "UPDATE jobs/" + id,
                                                    "INSERT jobs/" + id}));
            } else {
                EXPECT_EQ(queuedOps(), QStringList{"INSERT jobs/" + id});
            }
            // The backend takes the caller's status as given.
            if (c.status) {
                EXPECT_EQ(sent["status"], c.status);
            } else {
                EXPECT_FALSE(sent.contains("status"));
            }
        }
        if (c.sendsDeducted) {
            // This comparison is between JSON values, so unlike the text check above it does not
            // depend on key order.
            EXPECT_EQ(sent["deducted_amounts"], Json::array({Json{{"id", itemId.toStdString()}, {"qty", 3}}}));
        } else {
            // A missing key and an explicit null both count as no deduction, because a stored row
            // can show the empty column where a payload leaves it out.
            EXPECT_TRUE(!sent.contains("deducted_amounts") || sent["deducted_amounts"].is_null());
        }
        state = ConnectivityState::online;
        drain();
        // The stock may go down once only. An offline active job queues a stock delta and also
        // sends its deducted amounts, and together they must still leave 2 rather than take
        // another 3.
        EXPECT_EQ(serverStock(itemId), c.stockAfter);
        // The backend got the caller's status as given (none when none was given).
        const Json serverStatus = (*serverRow("jobs", id)).value("status", Json());
        if (c.status) {
            // The first case sends "active" and the backend keeps it that way while the device
            // stores ACTIVE, so the two match only after upper-casing.
            EXPECT_EQ(QString::fromStdString(serverStatus.get<std::string>()).toUpper(), c.storedStatus);
        } else {
            EXPECT_TRUE(serverStatus.is_null());
        }
    }
}

// Creation is all or nothing: one short item must leave no job, no stock change, no stock history
// and no queue entry, with or without a connection.
TEST_F(JobWritesTest, AnActiveJobShortOfStockLeavesNothing) {
    for (const bool online : {true, false}) {
        SCOPED_TRACE(online ? "online" : "offline");
        exec("DELETE FROM inventory");
        server->clearFaults();
        state = ConnectivityState::online;
        item(online ? "a1" : "a2", 2);
        item(online ? "b1" : "b2", 9);
        state = online ? ConnectivityState::online : ConnectivityState::offline;
        // The item with enough stock is listed first and the short one second. Anything already
        // taken from the first when the shortage is found would show in the checks on its stock
        // and history.
        Json map = newJob("ACTIVE", Json::array({Json{{"id", online ? "b1" : "b2"}, {"quantity", 1}},
                                                 Json{{"id", online ? "a1" : "a2"}, {"quantity", 3}}}));
        // The id is fixed by the caller because a failed insert returns none, and the test still
        // has to look for the row on both sides.
        map["id"] = online ? "form-id-1" : "form-id-2";
        // The message gives the wanted amount against what is there, 3 > 2. The other item, 1
        // wanted of 9, is not named.
        EXPECT_EQ(failureOf(repo->insertJob(map)), online ? "Item a1 (3 > 2)" : "Item a2 (3 > 2)");
        EXPECT_EQ(jobRow(online ? "form-id-1" : "form-id-2").rowCount(), 0);
        EXPECT_EQ(stock(online ? "b1" : "b2"), 9);
        EXPECT_EQ(stockHistory(online ? "b1" : "b2").rowCount(), 0);
        EXPECT_TRUE(queue().empty());
        EXPECT_FALSE(serverRow("jobs", online ? "form-id-1" : "form-id-2").has_value());
    }
    // The lock table is shared by the whole process, so a failed insert that kept its keys would
    // hold up later work on the same items.
    EXPECT_EQ(KeyedLock::instance().activeKeys(), 0);
}

TEST_F(JobWritesTest, TheFormsOwnIdIsKeptAndNobodySignedInWritesNothing) {
    state = ConnectivityState::offline;
    Json map = newJob("PENDING", Json::array());
    map["id"] = "made-by-the-form";
    EXPECT_EQ(await(repo->insertJob(map)), "made-by-the-form");
    Json blank = newJob("PENDING", Json::array());
    // An empty id counts as none given, so one is generated. Its 36 characters are the length of a
    // UUID with hyphens and without braces.
    blank["id"] = "";
    const QString generated = await(repo->insertJob(blank));
    EXPECT_EQ(generated.size(), 36);

    const std::unique_ptr<BackendClient> signedOut = makeClient();
    FeatureRepo::Deps d;
    d.client = signedOut.get();
    // The signed-out repository reads the same database, which already holds two jobs. Its empty
    // answers below therefore come from the missing user and not from empty tables.
    d.database = db.get();
    JobRepo anonymous(d);
    anonymous.setSyncEngine(&engine());
    Json other = newJob("PENDING", Json::array());
    // Only the insert reports the missing sign-in as a failure; adding history and the two reads
    // finish quietly with nothing done or returned.
    EXPECT_EQ(failureOf(anonymous.insertJob(other)), "Not authenticated");
    await(anonymous.addHistory("made-by-the-form", "updated"));
    EXPECT_TRUE(await(anonymous.listJobs()).empty());
    EXPECT_TRUE(await(anonymous.reservedQuantities()).isEmpty());
    EXPECT_EQ(history("made-by-the-form").rowCount(), 0);
}

TEST_F(JobWritesTest, EditsCarryTheirBaseAndStamp) {
    job("j", Json{{"price", 10.0}, {"notes", "old"}});
    // The number is written straight into the device's row, and each edit below has to leave it at
    // 17.
    exec("UPDATE jobs SET record_no = 17 WHERE id = 'j'");
    // Read before the first edit, because every edit moves updated_at. The stamped case must send
    // this earlier value.
    const QString stamp = jobRow("j").value(0, u"updated_at").toText();
    struct Case {
        const char* name;
        JobUpdateOptions options;
        bool hasStamp;
        double price;
        double base;  // the price the edit was made over
    };
    // The cases build on each other and must keep their order: the first takes the price from 10.0
    // to 12.5, and the second starts from that 12.5 as its base.
    const Case cases[] = {
        {"stamped", {}, true, 12.5, 10.0},
        {"stamp skipped", JobUpdateOptions{true, true, std::nullopt}, false, 13.0, 12.5},
    };
    state = ConnectivityState::offline;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM sync_queue");
        Json changes = Json{{"price", c.price}};
        // updateJob writes into the caller's map: updated_at in both cases, and
        // expected_updated_at unless the options leave it out.
        await(repo->updateJob("j", changes, c.options));
        EXPECT_TRUE(changes.contains("updated_at"));
        EXPECT_EQ(changes.contains("expected_updated_at"), c.hasStamp);
        const SqlResult row = jobRow("j");
        EXPECT_DOUBLE_EQ(row.value(0, u"price").toReal(), c.price);
        EXPECT_EQ(row.value(0, u"record_no").toInteger(), 17);
        EXPECT_EQ(row.value(0, u"is_synced").toInteger(), 0);
        const std::optional<SyncQueueTableData> update = queued("UPDATE", "j");
        ASSERT_TRUE(update.has_value());
        const Json payload = payloadOf(*update);
        EXPECT_EQ(payload["price"], c.price);
        EXPECT_EQ(payload.contains("expected_updated_at"), c.hasStamp);
        if (c.hasStamp) {
            // The expected stamp is the row's time before this edit. Sending the new time instead
            // would give the backend nothing to detect a conflict with.
            EXPECT_EQ(payload["expected_updated_at"], stamp.toStdString());
        }
        // is_synced and local_updated_at are the device's own bookkeeping and must stay out of
        // what is sent.
        EXPECT_FALSE(payload.contains("is_synced"));
        EXPECT_FALSE(payload.contains("local_updated_at"));
        ASSERT_TRUE(payload.contains("__taban"));
        // The payload carries both the new value and the one it replaced: 12.5 over 10.0 in the
        // first case, 13.0 over 12.5 in the second.
        EXPECT_EQ(payload["__taban"].value("price", Json()), c.base);
    }

    // Online: the backend holds the edit, and the device its stamp.
    state = ConnectivityState::online;
    // The offline edits are dropped here rather than sent, so the empty queue expected below
    // speaks for the online edit alone.
    exec("DELETE FROM sync_queue");
    Json changes = Json{{"notes", "new"}};
    await(repo->updateJob("j", changes, JobUpdateOptions{true, true, std::nullopt}));
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ((*serverRow("jobs", "j"))["notes"], "new");
    const SqlResult row = jobRow("j");
    EXPECT_EQ(row.value(0, u"is_synced").toInteger(), 1);
    EXPECT_EQ(storedTime(row.value(0, u"updated_at").toText()),
              storedTime(QString::fromStdString((*serverRow("jobs", "j"))["updated_at"].get<std::string>())));
    EXPECT_EQ(row.value(0, u"record_no").toInteger(), 17);

    // A missing job is no error and writes nothing.
    Json none = Json{{"notes", "x"}};
    await(repo->updateJob("missing", none));
    EXPECT_TRUE(queue().empty());
}

// In both cases the edit must survive on the device: the row keeps it as unsynced and an UPDATE
// waits in the queue.
TEST_F(JobWritesTest, AnEditTheBackendCannotTakeWaitsInTheQueue) {
    struct Case {
        const char* name;
        bool onServer;
        bool refused;
    };
    const Case cases[] = {
        {"refused", true, true},
        // Created offline: its insert still waits, so the backend has no row to update.
        {"not on the backend yet", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first three letters of the case name serve as the job id, giving "ref" and "not", so
        // the cases do not share a row.
        const QString id = QString::fromLatin1(c.name).left(3);
        exec("DELETE FROM sync_queue");
        job(id, Json::object(), c.onServer);
        // The fault is tied to PATCH on the jobs path, so other requests are not hit by it.
        if (c.refused) failNext("/rest/v1/jobs", 500, "XX000", "refused by the test", "PATCH");
        synctest::LogCapture log;
        Json changes = Json{{"notes", "kept"}};
        await(repo->updateJob(id, changes));
        // The warning belongs to a refused request. A row the backend does not have yet is an
        // expected state and is queued without it.
        EXPECT_EQ(log.count("[JobRepo] Remote update failed, enqueuing: "), c.refused ? 1 : 0);
        EXPECT_TRUE(queued("UPDATE", id).has_value());
        EXPECT_EQ(jobRow(id).value(0, u"is_synced").toInteger(), 0);
    }
}

TEST_F(JobWritesTest, NewUsedItemsOfAStartedJobMoveStockTheSameOnlineAndOffline) {
    // A x 3 taken; the edit makes it A x 1 and B x 2.
    auto seedJob = [this](const QString& jobId, const QString& a, const QString& b) {
        state = ConnectivityState::online;
        item(a, 7);
        item(b, 4);
        job(jobId, Json{{"status", "ACTIVE"},
                        {"used_items", Json::array({Json{{"id", a.toStdString()}, {"quantity", 3}}})},
                        {"deducted_amounts", Json::array({Json{{"id", a.toStdString()}, {"qty", 3}}})}});
    };
    // The notes ride along with the items to show that a mixed edit gets both its parts through.
    auto edit = [](const QString& a, const QString& b) {
        return Json{{"used_items", Json::array({Json{{"id", a.toStdString()}, {"quantity", 1}},
                                                Json{{"id", b.toStdString()}, {"quantity", 2}}})},
                    {"notes", "parts changed"}};
    };
    for (const bool online : {true, false}) {
        SCOPED_TRACE(online ? "online" : "offline");
        const QString jobId = online ? "on" : "off";
        const QString a = jobId + "-a";
        const QString b = jobId + "-b";
        seedJob(jobId, a, b);
        exec("DELETE FROM sync_queue");
        state = online ? ConnectivityState::online : ConnectivityState::offline;
        Json changes = edit(a, b);
        await(repo->updateJob(jobId, changes));

        // The old 3 go back and the new amounts come off: A is 7 + 3 - 1 = 9, B is 4 - 2 = 2.
        EXPECT_EQ(stock(a), 9);
        EXPECT_EQ(stock(b), 2);
        const Job stored = *await(repo->getJob(jobId));
        // The record must follow the new list, or the next edit would give back the wrong amounts.
        EXPECT_EQ(stored.deductedAmounts, (QMap<QString, qint64>{{a, 1}, {b, 2}}));
        EXPECT_EQ(stored.notes, "parts changed");
        if (online) {
            EXPECT_TRUE(queue().empty()) << queuedOps().join(", ").toStdString();
        } else {
            const QStringList ops = queuedOps();
            EXPECT_TRUE(ops.contains("JOB_INVENTORY_ADJUST jobs/" + jobId));
            // The plain field update has to go up ahead of the items adjustment.
            EXPECT_LT(ops.indexOf("UPDATE jobs/" + jobId), ops.indexOf("JOB_INVENTORY_ADJUST jobs/" + jobId));
            // The adjustment carries the complete new list rather than differences. Reading it
            // from changes also needs updateJob to leave used_items in the caller's map.
            EXPECT_EQ(queuedPayload("JOB_INVENTORY_ADJUST", jobId), Json({{"new_used_items", changes["used_items"]}}));
            const QStringList restored = {"STOCK_ADD_DELTA inventory/" + a};
            // Giving back the old amounts is the very first queued step, ahead of taking the new
            // ones.
            EXPECT_EQ(ops.mid(0, 1), restored);
            const SqlResult edits = stockHistory(a);
            // The 3 returned and the 1 taken are two separate entries; A's stock history does not
            // show a single net +2.
            ASSERT_EQ(edits.rowCount(), 2);
            EXPECT_EQ(edits.value(0, u"note").toText(), "jobs.restored_from_job_edit");
            EXPECT_EQ(edits.value(1, u"note").toText(), "jobs.used_in_job_started");
            state = ConnectivityState::online;
            drain();
            EXPECT_TRUE(queue().empty()) << queuedOps().join(", ").toStdString();
        }
        // Both rounds end on the same numbers. Offline, the queue held stock deltas as well as the
        // adjustment, and the net +2 on A must count once: 9, not 11.
        EXPECT_EQ(serverStock(a), 9);
        EXPECT_EQ(serverStock(b), 2);
        EXPECT_EQ((*serverRow("jobs", jobId))["notes"], "parts changed");
    }
}

// The procedure took the new items; the rest of the edit cannot reach the
// backend and waits in the queue, over the row as the answer left it.
TEST_F(JobWritesTest, AnAnsweredItemsEditWhoseOtherFieldsFailKeepsTheAnswersRecord) {
    // With 3 already taken and 7 left, raising the job to 5 gives 7 + 3 - 5 = 5 on both sides.
    item("a", 7);
    job("j", Json{{"status", "ACTIVE"},
                  {"used_items", Json::array({Json{{"id", "a"}, {"quantity", 3}}})},
                  {"deducted_amounts", deducted({{"a", 3}})}});
    // The fault covers PATCH on the jobs table only, so the call that moves the items still
    // succeeds and just the remaining fields fail.
    failNext("/rest/v1/jobs", 500, "XX000", "refused by the test", "PATCH");
    synctest::LogCapture log;
    Json changes = Json{{"used_items", Json::array({Json{{"id", "a"}, {"quantity", 5}}})}, {"notes", "more"}};
    await(repo->updateJob("j", changes));
    EXPECT_EQ(log.count("[JobRepo] residual jobs update failed, enqueuing: "), 1);
    // The backend has already moved the stock, so the local way of doing it must not run on top of
    // that.
    EXPECT_EQ(log.count("falling back to local cascade"), 0);
    EXPECT_EQ(serverStock("a"), 5);
    EXPECT_EQ(stock("a"), 5);
    EXPECT_EQ(deductedText("j"), R"([{"id":"a","qty":5}])");
    EXPECT_EQ(jobRow("j").value(0, u"notes").toText(), "more");
    EXPECT_EQ(jobRow("j").value(0, u"is_synced").toInteger(), 0);
    const Json rest = queuedPayload("UPDATE", "j");
    EXPECT_EQ(rest["notes"], "more");
    // The queued remainder leaves out what the backend has already applied, so that sending it
    // later cannot overwrite the items or their record.
    EXPECT_FALSE(rest.contains("used_items"));
    EXPECT_FALSE(rest.contains("deducted_amounts"));
    drain();
    EXPECT_EQ((*serverRow("jobs", "j"))["notes"], "more");
    // Stock is read again after the drain: sending the waiting notes must not move it a second
    // time.
    EXPECT_EQ(serverStock("a"), 5);
}

// Stock moves only when a started job's items change. Here a pending job's items go from 1 to 4,
// and an active job gets just a new price.
TEST_F(JobWritesTest, UsedItemsOfAPendingJobAndOtherEditsTouchNoStock) {
    state = ConnectivityState::offline;
    item("a", 5);
    job("pending", Json{{"used_items", usedItems({{"a", 1}})}});
    job("active",
        Json{{"status", "ACTIVE"}, {"used_items", usedItems({{"a", 1}})}, {"deducted_amounts", deducted({{"a", 1}})}});
    Json more = Json{{"used_items", usedItems({{"a", 4}})}};
    await(repo->updateJob("pending", more));
    Json price = Json{{"price", 99.0}};
    await(repo->updateJob("active", price));
    EXPECT_EQ(stock("a"), 5);
    EXPECT_EQ(stockHistory("a").rowCount(), 0);
    EXPECT_FALSE(queued("JOB_INVENTORY_ADJUST", "pending").has_value());
    // The queue is not cleared in this test, so the exact list also relies on the seeding having
    // queued nothing. What remains is one plain update per call, in call order.
    EXPECT_EQ(queuedOps(), (QStringList{"UPDATE jobs/pending", "UPDATE jobs/active"}));
}

TEST_F(JobWritesTest, HistoryEntriesGoUpOrWaitInTheQueue) {
    job("j");
    struct Case {
        const char* name;
        ConnectivityState state;
        bool refused;
        bool synced;
    };
    // An entry counts as synced only when the backend took it; a refusal and a missing connection
    // end the same way, stored on the device and queued.
    const Case cases[] = {
        {"online", ConnectivityState::online, false, true},
        {"online, the backend refuses", ConnectivityState::online, true, false},
        {"offline", ConnectivityState::offline, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM job_history");
        exec("DELETE FROM sync_queue");
        server->clearFaults();
        // Even a 400 answer, a definite refusal and not a passing outage, must not lose the entry.
        if (c.refused) failNext("/rest/v1/job_history", 400, "P0001", "refused by the test", "POST");
        state = c.state;
        JobHistoryOptions o;
        o.note = QStringLiteral("jobs.history_updated");
        o.details = Json{{"title", "Door"}};
        await(repo->addHistory("j", "updated", o));
        const SqlResult rows = history("j");
        ASSERT_EQ(rows.rowCount(), 1);
        EXPECT_EQ(rows.value(0, u"user_id").toText(), userId);
        EXPECT_EQ(rows.value(0, u"user_name").toText(), "App User");
        EXPECT_EQ(rows.value(0, u"user_email").toText(), "owner@example.com");
        EXPECT_EQ(rows.value(0, u"details").toText(), R"({"title":"Door"})");
        // A status that was not given stays NULL and does not become empty text.
        EXPECT_TRUE(rows.value(0, u"old_status").isNull());
        EXPECT_EQ(rows.value(0, u"is_synced").toInteger(), c.synced ? 1 : 0);
        const QString entryId = rows.value(0, u"id").toText();
        if (c.synced) {
            EXPECT_TRUE(queue().empty());
            // The device keeps the details as JSON text, while the backend must hold them as a
            // real object.
            EXPECT_EQ((*serverRow("job_history", entryId))["details"], Json({{"title", "Door"}}));
        } else {
            EXPECT_EQ(queuedOps(), QStringList{"INSERT job_history/" + entryId});
        }
    }
}

TEST_F(JobWritesTest, AHistoryEntryWithoutAUsableDisplayNameIsByAppUser) {
    job("j");
    forEachDisplayName([&](const QString& author) {
        // The old entry is removed for each name, so the single row read below is the one just
        // written under that name.
        exec("DELETE FROM job_history");
        await(repo->addHistory("j", "updated", JobHistoryOptions{}));
        const SqlResult rows = history("j");
        ASSERT_EQ(rows.rowCount(), 1);
        EXPECT_EQ(rows.value(0, u"user_name").toText(), author);
    });
}

TEST_F(JobWritesTest, AHistoryRowReadsBackAsATimelineEntry) {
    JobHistoryTableData row;
    row.id = "h";
    row.jobId = "j";
    row.userId = userId;
    row.type = "status_change";
    row.note = "jobs.history_updated";
    row.userName = "Ada";
    row.userEmail = "ada@example.com";
    struct Case {
        std::optional<QString> details;
        std::optional<QString> createdAt;
        bool object;
        bool now;
    };
    // Details are kept only when they parse to a JSON object: [1, 2] is valid JSON but still
    // dropped. A time that is missing, empty or unreadable falls back to the present.
    const Case cases[] = {
        {R"({"title":"Door"})", "2026-01-02T03:04:05.000000Z", true, false},
        {"[1, 2]", std::nullopt, false, true},
        {"not json", "yesterday", false, true},
        {std::nullopt, "", false, true},
    };
    for (const Case& c : cases) {
        row.details = c.details;
        row.createdAt = c.createdAt;
        // Taken just before the call, this is the lower bound for an entry that falls back to the
        // current time.
        const Instant before = Clock::now();
        const HistoryEntry e = JobRepo::historyEntryFromRow(row);
        EXPECT_EQ(e.type, "status_change");
        // The names cross over here: the row's note becomes the entry's details, and the row's
        // details become detailsObject.
        EXPECT_EQ(e.details, std::optional<QString>("jobs.history_updated"));
        EXPECT_EQ(e.userName, std::optional<QString>("Ada"));
        EXPECT_EQ(e.detailsObject.has_value(), c.object);
        if (c.now) {
            EXPECT_GE(e.createdAt, before);
        } else {
            EXPECT_EQ(e.createdAt, *storedTime(c.createdAt));
        }
    }
}

// Only the user's own, undeleted pending jobs hold quantities: p1 gives a 2 and b 1, p2 gives a 1,
// so a is 3 and b is 1. The active job's 7, the deleted job's 9 and the other user's 4 stay out.
TEST_F(JobWritesTest, TheListAndWhatPendingJobsHold) {
    state = ConnectivityState::offline;
    job("p1", Json{{"used_items", usedItems({{"a", 2}, {"b", 1}})}});
    job("p2", Json{{"status", "pending"}, {"used_items", usedItems({{"a", 1}})}});
    // An entry with an empty item id adds nothing to the sums, though its job still appears in the
    // list.
    job("p3", Json{{"used_items", Json::array({Json{{"id", ""}, {"quantity", 5}}})}});
    job("active", Json{{"status", "ACTIVE"}, {"used_items", usedItems({{"a", 7}})}});
    job("gone", Json{{"used_items", usedItems({{"a", 9}})}});
    exec("UPDATE jobs SET deleted_at = '2026-01-01T00:00:00Z' WHERE id = 'gone'");
    exec("INSERT INTO jobs (id, user_id, title, status, scheduled_date, used_items) VALUES "
         "('theirs', 'someone-else', 'X', 'PENDING', '2026-01-01T00:00:00Z', '[{\"id\":\"a\",\"quantity\":4}]')");
    // What a damaged or older row may hold counts for nothing, and never fails the sum.
    for (const char* items :
         {"not json", R"({"id": "a", "quantity": 5})", R"(["a", 3, null])", R"([{"name": "no id", "quantity": 2}])"})
        exec("INSERT INTO jobs (id, user_id, title, status, scheduled_date, used_items) VALUES "
             "(?, ?, 'X', 'PENDING', '2026-01-01T00:00:00Z', ?)",
             {QStringLiteral("damaged-%1").arg(qHash(QString::fromLatin1(items))), userId, QString::fromLatin1(items)});

    auto ids = [](const std::vector<Job>& jobs) {
        QStringList out;
        for (const Job& j : jobs) out << j.id;
        // Sorted so that the comparisons are about which jobs come back and not in what order.
        out.sort();
        return out;
    };
    EXPECT_EQ(await(repo->reservedQuantities()), (QMap<QString, qint64>{{"a", 3}, {"b", 1}}));
    exec("DELETE FROM jobs WHERE id LIKE 'damaged-%'");
    EXPECT_EQ(ids(await(repo->listJobs())), (QStringList{"active", "p1", "p2", "p3"}));
    // The filter ignores letter case, on both the argument and the stored status, since p2 was
    // saved in lower case.
    EXPECT_EQ(ids(await(repo->listJobs(QStringLiteral("pending")))), (QStringList{"p1", "p2", "p3"}));
    // An empty status means no filter, the same as leaving the argument out.
    EXPECT_EQ(ids(await(repo->listJobs(QString()))), (QStringList{"active", "p1", "p2", "p3"}));

    EXPECT_EQ(await(repo->reservedQuantities()), (QMap<QString, qint64>{{"a", 3}, {"b", 1}}));
    // Leaving p1 out takes its amounts away: a is 3 - 2 = 1, and b disappears from the map where
    // it might have stayed as 0.
    EXPECT_EQ(await(repo->reservedQuantities(QStringLiteral("p1"))), (QMap<QString, qint64>{{"a", 1}}));
}

TEST_F(JobWritesTest, QueuedUploadsOfANewJobGetItsId) {
    // The three rows differ in what decides the match: an absolute path with no parent, a relative
    // path with no parent, and the same absolute path that already belongs to another job.
    exec("INSERT INTO file_upload_queue (user_id, bucket_name, file_path_local, file_path_remote, content_type, "
         "parent_table, parent_id, parent_column, created_at) VALUES "
         "(?, 'job-files', '/tmp/x/photo.jpg', 'r', 'image/jpeg', 'jobs', '', 'images', 'now'), "
         "(?, 'job-files', 'relative/photo.jpg', 'r', 'image/jpeg', 'jobs', '', 'images', 'now'), "
         "(?, 'job-files', '/tmp/x/photo.jpg', 'r', 'image/jpeg', 'jobs', 'other', 'images', 'now')",
         {userId, userId, userId});
    await(repo->fixUploadQueueParentId("/tmp/x/photo.jpg", "new-job"));
    await(repo->fixUploadQueueParentId("relative/photo.jpg", "new-job"));
    const SqlResult rows = query("SELECT parent_id FROM file_upload_queue ORDER BY id");
    EXPECT_EQ(rows.value(0, u"parent_id").toText(), "new-job");
    // The relative path was passed in exactly as stored and is still left alone; only the absolute
    // one is given the new parent.
    EXPECT_EQ(rows.value(1, u"parent_id").toText(), "");
    EXPECT_EQ(rows.value(2, u"parent_id").toText(), "other");
}

}  // namespace
}  // namespace qw::jobtest
