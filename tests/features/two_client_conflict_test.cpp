// Two devices of one user edit the same client while offline and come back
// online: the second device is asked once, and each answer ends with the same
// row on the backend and on both devices.
#include "features/clients/client_repo.h"
#include "features/two_device_fixture.h"
#include "sync/encrypt_service.h"

namespace qw {
namespace {

using namespace synctest;

// Base for the two-device tests. It seeds one client row that the backend and both devices share,
// and offers readers that return the row in the same four-key shape wherever it lives, so a single
// expected value can be compared against all three places.
class TwoClientConflictTest : public TwoDeviceFixture {
protected:
    void SetUp() override {
        // The base fixture goes first, because the insert and the pulls below work with its user,
        // backend and devices.
        TwoDeviceFixture::SetUp();
        serverInsert(
            "clients",
            Json{{"id", "c1"}, {"user_id", userId.toStdString()}, {"name", "Ann"}, {"phone", "111"}, {"notes", "n0"}});
        // Both devices pull the seeded row before any test edits it. They therefore start from the
        // same base copy with the name Ann and the notes n0, and a later difference can be traced
        // to the device that made it.
        await(a.pull->pullTable("clients", userId));
        await(b.pull->pullTable("clients", userId));
    }

    // Writes straight through the generic update-and-queue path with the device's own target. It
    // does not switch connectivity, so the caller has to set the state to offline first.
    void editOffline(Device& d, Json changes) {
        await(updateLocalRecordAndQueue("clients", "c1", std::move(changes), d.target(userId)));
    }

    Json localRow(Device& d) {
        // The row count is checked with EXPECT because a fatal gtest assertion cannot be used in a
        // function that returns a value. A missing row is thus recorded as a failure, and the null
        // returned below avoids reading a row that is not there.
        const SqlResult r = dbOf(d).selectBlocking("SELECT name, phone, notes, is_synced FROM clients WHERE id = 'c1'");
        EXPECT_EQ(r.rowCount(), 1);
        if (r.isEmpty()) return nullptr;
        return Json{{"name", r.value(0, u"name").toText().toStdString()},
                    {"phone", r.value(0, u"phone").toText().toStdString()},
                    {"notes", r.value(0, u"notes").toText().toStdString()},
                    {"synced", r.value(0, u"is_synced").toBool()}};
    }

    // The synced flag is a constant here, not something read from the backend row. It only gives
    // the result the same keys as localRow, so both can be compared with the same expected object.
    Json serverView() {
        const auto row = serverRow("clients", "c1");
        if (!row) return nullptr;
        return Json{{"name", (*row)["name"]}, {"phone", (*row)["phone"]}, {"notes", (*row)["notes"]}, {"synced", true}};
    }

    // Both devices edited offline; A is online first, then B.
    void bothComeOnline() {
        // Both edits must be queued before either device drains. If B edited after A had synced
        // and B had pulled, its edit would already build on A's name and nothing would collide.
        state = ConnectivityState::offline;
        editOffline(a, Json{{"name", "Ann Smith"}});
        editOffline(b, Json{{"name", "Anne"}, {"notes", "gate code 12"}});
        state = ConnectivityState::online;
        // A drains first and moves the backend's name from Ann to Ann Smith. B's queued edit still
        // rests on Ann and wants Anne, so the second drain is the one that meets the conflict.
        await(a.engine->drainPendingOps());
        await(b.engine->drainPendingOps());
    }

    // Runs the whole round for one answer: create the collision, let the host ask, sync both
    // devices, then compare three copies. Only the name depends on the answer. The phone stays 111
    // because nobody touched it, and the notes come from B either way.
    void answerAndCompare(bool useThisDevice, const char* expectedName) {
        bothComeOnline();
        makeHost(useThisDevice);
        settleHost();
        // Fatal on purpose: the checks below index sheets[0], which does not exist if nothing was
        // asked.
        ASSERT_EQ(sheets.size(), 1u);
        EXPECT_EQ(sheets[0].position, 1);
        EXPECT_EQ(sheets[0].count, 1);
        // The notes were changed on B only: kept without asking.
        EXPECT_TRUE(sheets[0].partial);
        // B changed two fields, but only the name was changed on both sides (Ann Smith against
        // Anne), so it is the one field the sheet may show.
        ASSERT_EQ(sheets[0].shown.size(), 1u);
        EXPECT_EQ(sheets[0].shown[0].field.column, "name");
        EXPECT_TRUE(b.store->conflicts().empty());

        // B drains before anyone pulls, so an answer waiting in its queue is on the backend when A
        // reads the row. Pulling on A first could fetch the state from before the answer.
        await(b.engine->drainPendingOps());
        await(a.pull->pullTable("clients", userId));
        await(b.pull->pullTable("clients", userId));

        const Json expected{{"name", expectedName}, {"phone", "111"}, {"notes", "gate code 12"}, {"synced", true}};
        EXPECT_TRUE(sameJson(serverView(), expected)) << serverView().dump();
        EXPECT_TRUE(sameJson(localRow(a), expected)) << localRow(a).dump();
        EXPECT_TRUE(sameJson(localRow(b), expected)) << localRow(b).dump();
        EXPECT_TRUE(a.store->conflicts().empty());
        EXPECT_TRUE(b.store->conflicts().empty());
        EXPECT_EQ(b.db->selectBlocking("SELECT COUNT(*) FROM sync_queue").at(0, 0).toInteger(), 0);
    }
};

// No host is created here, so this pins the state before anyone answers: the conflict is held in
// B's store, keyed by table and record id, and the refused edit is no longer waiting in B's queue
// to be sent again.
TEST_F(TwoClientConflictTest, TheSecondDeviceKeepsExactlyOneConflict) {
    bothComeOnline();
    EXPECT_TRUE(a.store->conflicts().empty());
    ASSERT_EQ(b.store->conflicts().size(), 1u);
    EXPECT_EQ(b.store->conflicts()[0].key(), "clients/c1");
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(b.db->selectBlocking("SELECT COUNT(*) FROM sync_queue").at(0, 0).toInteger(), 0);
    // The refused edit left the backend's row on device B.
    EXPECT_EQ(localRow(b)["name"], "Ann Smith");
    EXPECT_EQ(serverView()["name"], "Ann Smith");
}

// Device B answers the one question; after both devices sync the backend
// and both local copies hold the same row.
TEST_F(TwoClientConflictTest, KeepingThisDevicesVersionEndsWithItEverywhere) { answerAndCompare(true, "Anne"); }

// Taking the other version settles only the field that was asked about. The name becomes Ann
// Smith, while B's notes, gate code 12, still survive on all three copies.
TEST_F(TwoClientConflictTest, TakingTheOtherDevicesVersionEndsWithItEverywhere) {
    answerAndCompare(false, "Ann Smith");
}

// An answer that cannot be written must not use up the conflict. It stays in the store after the
// sheet was shown once, the user sees one error toast, and the backend keeps A's name.
TEST_F(TwoClientConflictTest, AWriteThatFailsKeepsTheQuestion) {
    bothComeOnline();
    makeHost(true);
    // The local write fails: the record is gone from this device's database.
    b.db->executeBlocking("DELETE FROM clients WHERE id = 'c1'");
    settleHost();
    ASSERT_EQ(sheets.size(), 1u);
    ASSERT_EQ(b.store->conflicts().size(), 1u);
    EXPECT_EQ(std::count(toasts.begin(), toasts.end(), ToastType::error), 1);
    EXPECT_EQ(serverView()["name"], "Ann Smith");
}

// The same two offline edits made through the client repository: the one
// question's answer goes back through the repository's own update, straight
// to the backend, instead of the generic queued path.
TEST_F(TwoClientConflictTest, AClientAnswerGoesThroughTheClientRepository) {
    // Builds a repository bound to one device. It is handed plain pointers to the fixture's client
    // and to the device's database and queue, so it must not be used after the fixture is gone.
    auto repoFor = [this](Device& d) {
        FeatureRepo::Deps deps;
        deps.client = client.get();
        deps.database = &dbOf(d);
        ClientRepo repo(deps);
        repo.setSyncEngine(d.engine);
        repo.setOfflineQueue(&d.queue);
        return repo;
    };
    const ClientRepo repoA = repoFor(a);
    const ClientRepo repoB = repoFor(b);
    // Only B's repository is registered, since B is the device that will answer. The registration
    // is not tied to the fixture and has to be taken back by hand.
    ClientRepo::registerConflictUpdate(repoB);
    // A destructor clears the registration even when a fatal assertion returns early, so later
    // tests do not send their clients answers through this one. Being declared after the
    // repositories, the guard is also destroyed before them.
    struct Unregister {
        ~Unregister() { setConflictUpdateOperation("clients", {}); }
    } unregister;

    state = ConnectivityState::offline;
    Json onA{{"name", "Ann Smith"}};
    await(repoA.updateClient("c1", onA));
    Json onB{{"name", "Anne"}, {"notes", "gate code 12"}};
    await(repoB.updateClient("c1", onB));
    state = ConnectivityState::online;
    await(a.engine->drainPendingOps());
    await(b.engine->drainPendingOps());
    ASSERT_EQ(b.store->conflicts().size(), 1u);

    makeHost(true);
    settleHost();
    ASSERT_EQ(sheets.size(), 1u);
    ASSERT_EQ(sheets[0].shown.size(), 1u);
    EXPECT_EQ(sheets[0].shown[0].field.column, "name");
    // Answered online through the repository: on the backend at once, nothing queued.
    EXPECT_EQ(b.db->selectBlocking("SELECT COUNT(*) FROM sync_queue").at(0, 0).toInteger(), 0);
    // There is no drain before these pulls, unlike in answerAndCompare. The answer already reached
    // the backend directly, so pulling is enough to bring both devices level.
    await(a.pull->pullTable("clients", userId));
    await(b.pull->pullTable("clients", userId));
    const Json expected{{"name", "Anne"}, {"phone", "111"}, {"notes", "gate code 12"}, {"synced", true}};
    EXPECT_TRUE(sameJson(serverView(), expected)) << serverView().dump();
    EXPECT_TRUE(sameJson(localRow(a), expected)) << localRow(a).dump();
    EXPECT_TRUE(sameJson(localRow(b), expected)) << localRow(b).dump();
    EXPECT_TRUE(b.store->conflicts().empty());
}

// The generic update path on one device: what reaches the row and the queue.
class ConflictUpdatePathTest : public SyncFixture {
protected:
    // Builds a write target on the fixture's database and user, with the real queue behind it. The
    // enqueue member can be replaced, which is how the tests below simulate a queue that refuses a
    // change while everything else stays the same.
    ConflictWriteTarget target() {
        ConflictWriteTarget t;
        t.database = db.get();
        t.userId = userId;
        t.enqueue = [](QString op, Json payload, QString id, QString table, QString user) {
            return OfflineQueue::instance().enqueue(std::move(op), std::move(payload), std::move(id), std::move(table),
                                                    std::move(user), false);
        };
        return t;
    }
};

// Of the five values passed in, only the name is a real change. The notes equal the stored value,
// user_id and is_synced may not be set from outside, and no_such_column is not in the table.
TEST_F(ConflictUpdatePathTest, WritesOnlyTheTablesColumnsWithAStampAndABaseCopy) {
    exec("INSERT INTO clients (id, user_id, name, notes, is_synced, updated_at) VALUES ('c1', ?, 'Old', 'same', 1, "
         "'2026-01-01T00:00:00.000000Z')",
         {userId});
    await(applyConflictChanges(
        "clients", "c1",
        Json{
            {"name", "New"}, {"notes", "same"}, {"user_id", "someone-else"}, {"is_synced", 1}, {"no_such_column", "x"}},
        target()));
    const SqlResult row = query("SELECT name, user_id, is_synced, updated_at FROM clients WHERE id = 'c1'");
    EXPECT_EQ(row.value(0, u"name").toText(), "New");
    EXPECT_EQ(row.value(0, u"user_id").toText(), userId);
    // The input asked for is_synced 1, yet the row must read as unsynced, because its change is
    // still waiting in the queue.
    EXPECT_FALSE(row.value(0, u"is_synced").toBool());
    const auto ops = queue();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].operation, "UPDATE");
    const Json payload = payloadOf(ops[0]);
    EXPECT_EQ(payload["name"], "New");
    EXPECT_FALSE(payload.contains("user_id"));
    EXPECT_FALSE(payload.contains("is_synced"));
    EXPECT_FALSE(payload.contains("no_such_column"));
    // Two stamps travel with the change. expected_updated_at is the one the row had before the
    // edit, and updated_at is the new one, which must be identical in the row and in the payload.
    EXPECT_EQ(payload["expected_updated_at"], "2026-01-01T00:00:00.000000Z");
    EXPECT_EQ(payload["updated_at"].get<std::string>(), row.value(0, u"updated_at").toText().toStdString());
    // Only what really changes is protected by the base copy.
    EXPECT_EQ(payload["__taban"], (Json{{"name", "Old"}}));
}

TEST_F(ConflictUpdatePathTest, AnotherUsersRecordOrAMissingOneFailsAndWritesNothing) {
    // This row does exist, so only its owner can be the reason for refusing it. The second id in
    // the loop covers the case where there is no row at all.
    exec("INSERT INTO clients (id, user_id, name, is_synced) VALUES ('c2', 'another-user', 'Theirs', 1)");
    for (const char* id : {"c2", "missing"}) {
        SCOPED_TRACE(id);
        EXPECT_THROW(await(applyConflictChanges("clients", id, Json{{"name", "Mine"}}, target())), std::runtime_error);
    }
    EXPECT_EQ(query("SELECT name FROM clients WHERE id = 'c2'").at(0, 0).toText(), "Theirs");
    EXPECT_TRUE(queue().empty());
}

// The row and its queue entry must change together. A row left with the new name but no queued
// operation would differ from the backend with nothing to send it.
TEST_F(ConflictUpdatePathTest, AQueueThatCannotTakeTheChangeLeavesTheRowAsItWas) {
    exec("INSERT INTO clients (id, user_id, name, notes, is_synced, updated_at) VALUES ('c1', ?, 'Old', 'n', 1, "
         "'2026-01-01T00:00:00.000000Z')",
         {userId});
    ConflictWriteTarget t = target();
    // The unreachable co_return makes this lambda a coroutine. The exception is then carried by
    // the task and surfaces when it is awaited, as with a real asynchronous queue failure.
    t.enqueue = [](QString, Json, QString, QString, QString) -> QCoro::Task<void> {
        throw std::runtime_error("database is full");
        co_return;
    };
    EXPECT_THROW(await(applyConflictChanges("clients", "c1", Json{{"name", "New"}, {"notes", "m"}}, t)),
                 std::runtime_error);
    const SqlResult row = query("SELECT name, notes, is_synced, updated_at FROM clients WHERE id = 'c1'");
    EXPECT_EQ(row.value(0, u"name").toText(), "Old");
    EXPECT_EQ(row.value(0, u"notes").toText(), "n");
    EXPECT_TRUE(row.value(0, u"is_synced").toBool());
    EXPECT_EQ(row.value(0, u"updated_at").toText(), "2026-01-01T00:00:00.000000Z");
    EXPECT_TRUE(queue().empty());

    // Asked again later, the same answer goes through with the original base and stamp.
    await(applyConflictChanges("clients", "c1", Json{{"name", "New"}}, target()));
    ASSERT_EQ(queue().size(), 1u);
    const Json payload = payloadOf(queue()[0]);
    // A stamp or name left over from the failed attempt would show up here as the base. The old
    // stamp and the name Old prove that the retry starts from the untouched row.
    EXPECT_EQ(payload["expected_updated_at"], "2026-01-01T00:00:00.000000Z");
    EXPECT_EQ(payload["__taban"], (Json{{"name", "Old"}}));
}

// A record kept as new: its own columns under a new id, queued as one insert; a queue that
// cannot take it leaves no row behind.
TEST_F(ConflictUpdatePathTest, ANewRecordIsQueuedOnceOrLeavesNoRow) {
    const Json values{{"name", "Kept"}, {"notes", "n"}, {"id", "old-id"}, {"record_no", 7}, {"no_such_column", "x"}};
    const QString id = await(createLocalRecordAndQueue("clients", values, target()));
    // The incoming id is ignored and a new one returned, which is the only way for the caller to
    // find the record afterwards.
    EXPECT_NE(id, "old-id");
    const SqlResult row = query("SELECT name, user_id, record_no, is_synced FROM clients WHERE id = ?", {id});
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_EQ(row.value(0, u"name").toText(), "Kept");
    EXPECT_EQ(row.value(0, u"user_id").toText(), userId);
    // The incoming record number 7 is dropped from the local row and from the payload alike, so
    // the kept copy does not claim a number that belongs to the old record.
    EXPECT_TRUE(row.value(0, u"record_no").isNull());
    EXPECT_FALSE(row.value(0, u"is_synced").toBool());
    ASSERT_EQ(queue().size(), 1u);
    EXPECT_EQ(queue()[0].operation, "INSERT");
    const Json payload = payloadOf(queue()[0]);
    // The queued insert carries the same id as the local row, so both describe one record.
    EXPECT_EQ(payload["id"], id.toStdString());
    EXPECT_EQ(payload["notes"], "n");
    EXPECT_FALSE(payload.contains("record_no"));
    EXPECT_FALSE(payload.contains("no_such_column"));

    ConflictWriteTarget full = target();
    full.enqueue = [](QString, Json, QString, QString, QString) -> QCoro::Task<void> {
        throw std::runtime_error("database is full");
        co_return;
    };
    EXPECT_THROW(await(createLocalRecordAndQueue("clients", values, full)), std::runtime_error);
    // The failing second call used the same values. A count of one shows that its row was removed
    // again or never stored, matching the queue, which still holds one entry.
    EXPECT_EQ(query("SELECT COUNT(*) FROM clients").at(0, 0).toInteger(), 1) << "only the first one stays";
    EXPECT_EQ(queue().size(), 1u);
}

// The job lock counts the payments of the signed-in user only, whatever
// owner the other device's row names.
TEST_F(ConflictUpdatePathTest, TheJobLockReadsOnlyTheSignedInUsersPayments) {
    // One row of the table below. Owners are given as short words because the real user id is only
    // known at run time. The first expected flag turns false for the user's own pending or
    // confirmed payment. The second is true in all five cases.
    struct Case {
        const char* name;
        const char* rowOwner;  // user_id of the other device's row; "" leaves it out
        const char* paymentOwner;
        const char* paymentStatus;
        bool deleted;
        JobConflictLock expected;
    };
    const QString me = userId;
    const Case cases[] = {
        {"own confirmed payment, row without owner", "", "me", "confirmed", false, {false, true}},
        {"own pending payment, row naming another owner", "other", "me", "pending", false, {false, true}},
        {"another user's payment on the same job id", "other", "other", "confirmed", false, {true, true}},
        {"own failed payment", "me", "me", "failed", false, {true, true}},
        {"own deleted payment", "me", "me", "confirmed", true, {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case inserts its payment for the same job, so one left over from the previous round
        // would count towards the next result.
        exec("DELETE FROM job_payments");
        const auto owner = [&me](const char* who) {
            return QString::fromLatin1(who) == u"me" ? me : QString("someone-else");
        };
        exec("INSERT INTO job_payments (id, user_id, job_id, amount, currency, method, status, deleted_at) "
             "VALUES ('p1', ?, 'j1', 40, 'EUR', 'cash', ?, ?)",
             {owner(c.paymentOwner), QString::fromLatin1(c.paymentStatus),
              c.deleted ? SqlValue(QStringLiteral("2026-01-02T00:00:00.000000Z")) : SqlValue()});
        // The id j1 ties this row to the payment inserted above. Its owner is varied separately
        // from the payment's owner to show that it has no say in the result.
        Json row{{"id", "j1"}, {"status", "PENDING"}};
        if (*c.rowOwner) row["user_id"] = owner(c.rowOwner).toStdString();
        const JobConflictLock lock = await(jobConflictLock("jobs", row));
        EXPECT_EQ(lock.contentEditable, c.expected.contentEditable);
        EXPECT_EQ(lock.notesEditable, c.expected.notesEditable);
    }
}

TEST_F(ConflictUpdatePathTest, AVaultSecretIsNeverWrittenInPlainText) {
    // Drops any key an earlier test may have left behind, since the first half of this test
    // depends on there being none.
    EncryptService::resetInstance();
    exec("INSERT INTO vault (id, user_id, title, is_synced, updated_at) VALUES ('v1', ?, 'Alarm', 1, "
         "'2026-01-01T00:00:00.000000Z')",
         {userId});
    // Without the key the change cannot be kept safely: it fails and the conflict stays.
    EXPECT_THROW(await(applyConflictChanges("vault", "v1", Json{{"pin", "4711"}}, target())), std::runtime_error);
    EXPECT_TRUE(queue().empty());

    EncryptService::instance().setKey(QByteArray(EncryptService::kKeyBytes, 'k'));
    await(applyConflictChanges("vault", "v1", Json{{"pin", "4711"}}, target()));
    const QString stored = query("SELECT pin FROM vault WHERE id = 'v1'").at(0, 0).toText();
    EXPECT_TRUE(EncryptService::isEncrypted(stored));
    // Being encrypted is not enough: the stored text must also decrypt to exactly what was typed.
    EXPECT_EQ(EncryptService::instance().decrypt(stored), std::optional<QString>("4711"));
    ASSERT_EQ(queue().size(), 1u);
    // Queued sealed, it goes to the backend as typed.
    // As a JSON value: the digits may turn up inside a queued time stamp.
    EXPECT_FALSE(queue()[0].payload.contains("\"4711\""));
    // Opening the secrets yields an optional, so it is checked before the payload is read.
    const std::optional<Json> payload = openQueuedVaultSecrets(payloadOf(queue()[0]));
    ASSERT_TRUE(payload);
    EXPECT_EQ((*payload)["pin"], "4711");
    // Removes the key again so that it does not carry over into later tests.
    EncryptService::resetInstance();
}

// What the host's duplicate-invoice question reads on its own.
TEST_F(ConflictUpdatePathTest, DuplicateJobGroupsAreTheSignedInUsersActiveInvoicesPerJob) {
    // The seven placeholders are, in order, id, user, invoice number, job id, job title, status
    // and creation time. The client name Ann and both dates are the same for every invoice.
    const QString insert = "INSERT INTO invoices (id, user_id, invoice_no, invoice_date, due_date, job_id, job_title, "
                           "client_name, status, created_at) VALUES (?, ?, ?, '2026-01-01', '2026-01-15', ?, ?, 'Ann', "
                           "?, ?)";
    const QString other = "someone-else";
    exec(insert, {"i1", userId, "R-1", "job-1", "Lockout", "sent", "2026-01-01T09:00:00.000000Z"});
    exec(insert, {"i2", userId, "R-2", "job-1", "Rekey", "draft", "2026-01-01T10:00:00.000000Z"});
    // job-2 has three invoices but forms no group: i4 is cancelled and i5 belongs to another user,
    // which leaves one. job-1 keeps two, since sent and draft both count as active.
    exec(insert, {"i3", userId, "R-3", "job-2", "Safe", "draft", "2026-01-01T11:00:00.000000Z"});
    exec(insert, {"i4", userId, "R-4", "job-2", "Safe", "cancelled", "2026-01-01T12:00:00.000000Z"});
    exec(insert, {"i5", other, "R-5", "job-2", "Safe", "draft", "2026-01-01T12:00:00.000000Z"});
    const std::vector<DuplicateJobGroup> groups = await(readDuplicateJobGroups(*db, userId));
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].jobId, "job-1");
    // The two invoices of job-1 have different titles. The group shows Lockout, the title of i1,
    // which was created an hour before i2 and is also listed first.
    EXPECT_EQ(groups[0].jobTitle, "Lockout");
    EXPECT_EQ(groups[0].clientName, "Ann");
    ASSERT_EQ(groups[0].invoices.size(), 2u);
    EXPECT_EQ(groups[0].invoices[0].id, "i1");
    EXPECT_EQ(groups[0].invoices[1].number, "R-2");
}

// Runs without a fixture and passes no target, so the table name alone has to lead to the refusal.
// The exception is caught by hand because its message is checked as well as its type.
TEST(ApplyConflictChanges, AnUnknownTableIsAStateError) {
    bool thrown = false;
    try {
        await(applyConflictChanges("form_links", "x", Json{{"a", 1}}));
    } catch (const UnknownConflictTableError& e) {
        thrown = QString::fromUtf8(e.what()) == "bilinmeyen tablo: form_links";
    }
    EXPECT_TRUE(thrown);
}

}  // namespace
}  // namespace qw
