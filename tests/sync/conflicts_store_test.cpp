// Kept conflicts: their stored form, merging, narrowing, vault secrets, the
// per-user store over a preference file, and the queue look-ups of the flow.
#include "sync/conflicts/renumber_pieces.h"
#include "sync/conflicts/sync_conflict.h"

#include "core/log.h"
#include "data/app_database.h"
#include "data/sync_dao.h"
#include "sync/encrypt_service.h"

#include "../data/engine_support.h"

#include "support/literals.h"
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qw {
namespace {

// Builds a conflict from JSON literals. The record time is fixed, so tests can compare whole
// conflicts and stored text. A null base leaves the optional unset, which is not the same as an
// empty base object, and the local edit time stays unset until a test fills it in.
SyncConflict conflict(const char* table, const char* id, const char* local, const char* remote,
                      const char* base = nullptr) {
    SyncConflict c;
    c.table = table;
    c.recordId = id;
    c.local = j(local);
    c.remote = j(remote);
    c.recordedAt = Instant::utc(2024, 5, 1, 12, 0, 0);
    if (base) c.base = j(base);
    return c;
}

// Runs the store over an ini file in a temporary folder. The encryption service is shared by the
// whole process, so it is reset before and after each test: a key left by one test would otherwise
// change how the next one stores vault records.
class ConflictStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        EncryptService::resetInstance();
        store = std::make_unique<SyncConflictStore>(preferences());
    }
    void TearDown() override { EncryptService::resetInstance(); }

    QString iniPath() const { return dir.filePath("prefs.ini"); }
    // The callable holds the shared pointer, so the settings object lives as long as the
    // preferences that use it. Each call opens a new object over the same path, which is how a
    // second store sees what the first one wrote.
    std::shared_ptr<ConflictPreferences> preferences() {
        auto settings = std::make_shared<QSettings>(iniPath(), QSettings::IniFormat);
        return std::make_shared<SettingsConflictPreferences>([settings] { return settings.get(); });
    }
    // Reads the stored text past the store. A missing key gives nullopt and not an empty string,
    // so a test can tell a removed list from one stored with no text.
    std::optional<QString> storedText(const QString& user) const {
        QSettings s(iniPath(), QSettings::IniFormat);
        if (!s.contains(conflictLogKey(user))) return std::nullopt;
        return s.value(conflictLogKey(user)).toString();
    }
    // A store as after a restart: a fresh object over the same file.
    std::unique_ptr<SyncConflictStore> reopened() {
        auto s = std::make_unique<SyncConflictStore>(preferences());
        // Fixed to u1: a conflict added for another user does not show up in this store.
        s->load(QStringLiteral("u1"));
        return s;
    }
    // Sets the same key on each call, so text encrypted before a reset of the service can be read
    // again once this is called after it.
    static void useVaultKey() { EncryptService::instance().setKey(QByteArray(EncryptService::kKeyBytes, 'k')); }

    // Declared before the store so that it is destroyed after it: the folder must still exist
    // while the store and its settings close.
    QTemporaryDir dir;
    std::unique_ptr<SyncConflictStore> store;
};

TEST(SyncConflictJson, RoundTripsAndRejectsMalformedEntries) {
    SyncConflict c = conflict("clients", "r1", R"({"b":2.0,"a":1})", R"({"name":"x"})", R"({"a":0})");
    // The microseconds show that the edit time keeps more than milliseconds through the stored
    // text: 123456 must come back whole.
    c.localEditedAt = Instant::utc(2024, 4, 30, 8, 0, 0, 123456);
    const Json stored = c.toJson();
    EXPECT_EQ(stored["zaman"], "2024-05-01T12:00:00.000Z");
    EXPECT_EQ(stored["yerel"].dump(), R"({"b":2.0,"a":1})");  // order and 2.0 kept
    const auto back = SyncConflict::fromJson(stored);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->key(), "clients/r1");
    // Compares the text, not the values, so a changed key order or a 2.0 that came back as 2 would
    // show.
    EXPECT_EQ(back->local.dump(), c.local.dump());
    EXPECT_EQ(back->remote, c.remote);
    EXPECT_EQ(back->base, c.base);
    EXPECT_EQ(back->recordedAt.microsSinceEpoch(), c.recordedAt.microsSinceEpoch());
    ASSERT_TRUE(back->localEditedAt);
    EXPECT_EQ(back->localEditedAt->microsSinceEpoch(), c.localEditedAt->microsSinceEpoch());

    SyncConflict noBase = c;
    noBase.base.reset();
    noBase.localEditedAt.reset();
    // An unset optional leaves its key out of the stored object instead of writing a null.
    EXPECT_FALSE(noBase.toJson().contains("taban"));
    EXPECT_FALSE(noBase.toJson().contains("yerel_zaman"));

    // In turn: an array in place of an object, a numeric record id, a local side that is JSON
    // inside a string, and an entry without its two sides. Each gives an empty result, not an
    // exception.
    for (const char* bad :
         {R"([])", R"({"tablo":"t","kayit_id":1,"yerel":{},"uzak":{}})",
          R"({"tablo":"t","kayit_id":"1","yerel":"{}","uzak":{}})", R"({"tablo":"t","kayit_id":"1"})"})
        EXPECT_FALSE(SyncConflict::fromJson(j(bad))) << bad;

    // An entry whose time cannot be read is kept and dated with the current time. The clock is set
    // to 2030 so that this fallback cannot be mistaken for a parsed value.
    Clock::setNowForTesting(Instant::utc(2030, 1, 1));
    const auto noTime = SyncConflict::fromJson(j(R"({"tablo":"t","kayit_id":"1","yerel":{},"uzak":{},"zaman":"??"})"));
    // Put back before the assertion, because a failed ASSERT leaves the test at once and the clock
    // would stay set for the tests after it.
    Clock::setNowForTesting(std::nullopt);
    ASSERT_TRUE(noTime);
    EXPECT_EQ(noTime->recordedAt.year(), 2030);
}

TEST(SyncConflictMerge, NewerLocalWinsOlderBaseWins) {
    SyncConflict older =
        conflict("clients", "r", R"({"name":"A","notes":"n1"})", R"({"name":"R1"})", R"({"name":"B0","notes":"N0"})");
    // The older conflict carries the later edit time (2 January against 1 January), so taking the
    // newer conflict's value blindly would fail the check below.
    older.localEditedAt = Instant::utc(2024, 1, 2);
    SyncConflict newer =
        conflict("clients", "r", R"({"notes":"n2","city":"c"})", R"({"name":"R2"})", R"({"notes":"N1","city":"C0"})");
    newer.recordedAt = Instant::utc(2024, 6, 1);
    newer.localEditedAt = Instant::utc(2024, 1, 1);
    const SyncConflict m = older.mergedWith(newer);
    // The newer local fields are laid over the older ones: name A is found only in the older and
    // stays, notes n1 becomes n2, and city c is added.
    EXPECT_EQ(m.local, j(R"({"name":"A","notes":"n2","city":"c"})"));
    EXPECT_EQ(m.remote, j(R"({"name":"R2"})"));
    EXPECT_EQ(m.recordedAt, newer.recordedAt);
    EXPECT_EQ(m.localEditedAt, older.localEditedAt);  // the later of the two
    ASSERT_TRUE(m.base);
    // The base goes the other way round: for notes, which both hold, the older N0 beats N1, since
    // it is the value from before the first of the two edits. City and name each come from the one
    // side that has them.
    EXPECT_EQ(*m.base, j(R"({"notes":"N0","city":"C0","name":"B0"})"));

    SyncConflict withoutBase = older;
    withoutBase.base.reset();
    // A base missing on either side leaves the merged conflict without one. Keeping the other
    // side's base would describe only part of the merged local fields.
    EXPECT_FALSE(withoutBase.mergedWith(newer).base);
    EXPECT_FALSE(older.mergedWith(withoutBase).base);
}

TEST(SyncConflictNarrow, SettledFieldsLeaveTheConflict) {
    // Client name, client id and unit belong together; notes stands alone. The remote side holds
    // just a status, so the results below depend on the local fields and the settled names.
    const SyncConflict job = conflict("jobs", "j", R"({"client_name":"A","client_id":"c","unit":"1","notes":"n"})",
                                      R"({"status":"PENDING"})", R"({"client_id":"c0","notes":"n0"})");
    // The base of the later update held the link id: the whole client group is settled.
    const auto narrowed = job.withoutSettledFields(j(R"({"client_id":"c"})"));
    ASSERT_TRUE(narrowed);
    // Settling client_id alone also takes client_name and unit with it, which leaves notes.
    EXPECT_EQ(narrowed->local, j(R"({"notes":"n"})"));
    // The base is narrowed with the local side: client_id c0 goes, notes n0 stays.
    EXPECT_EQ(*narrowed->base, j(R"({"notes":"n0"})"));
    EXPECT_EQ(narrowed->remote, job.remote);
    // A status alone settles nothing.
    EXPECT_EQ(job.withoutSettledFields(j(R"({"status":"DONE"})")), job);
    EXPECT_EQ(job.withoutSettledFields(Json::object()), job);
    // Everything settled: nothing left to ask.
    EXPECT_FALSE(job.withoutSettledFields(j(R"({"client_name":"x","notes":"y"})")));
    // Once notes is settled only the status is left, and a status alone is no reason to ask, so
    // the conflict goes even though a local field remains.
    const SyncConflict statusOnlyLeft =
        conflict("jobs", "j", R"({"status":"DONE","notes":"n"})", R"({"status":"PENDING"})");
    EXPECT_FALSE(statusOnlyLeft.withoutSettledFields(j(R"({"notes":"x"})")));
}

TEST_F(ConflictStoreTest, KeepsOneConflictPerRecordAndSurvivesARestart) {
    QSignalSpy spy(store.get(), &SyncConflictStore::changed);
    store->add(conflict("clients", "a", R"({"name":"1"})", R"({"name":"r"})"), "u1");
    store->add(conflict("vehicles", "b", R"({"color":"red"})", R"({"color":"blue"})"), "u1");
    // Same table and record as the first one, so it merges into that entry and keeps its place in
    // the list; the count stays at two.
    store->add(conflict("clients", "a", R"({"notes":"x"})", R"({"name":"r2"})"), "u1");
    // A lower bound: there is at least one signal for each add, and more than one per add is
    // allowed.
    EXPECT_GE(spy.count(), 3);
    ASSERT_EQ(store->conflicts().size(), 2u);
    EXPECT_EQ(store->conflicts()[0].local, j(R"({"name":"1","notes":"x"})"));

    const auto again = reopened();
    ASSERT_EQ(again->conflicts().size(), 2u);
    // Compares by position, so the order of the list has to survive the restart too.
    EXPECT_EQ(again->conflicts()[0], store->conflicts()[0]);
    EXPECT_EQ(again->conflicts()[1], store->conflicts()[1]);

    // Another user's list is separate; switching back reads the file again.
    store->add(conflict("todos", "t", R"({"task":"x"})", R"({"task":"y"})"), "u2");
    // Adding for a user other than the loaded one switches the store to that user. The list in
    // memory is now u2's, while u1's two conflicts wait in the file.
    EXPECT_EQ(store->conflicts().size(), 1u);
    store->load(QStringLiteral("u1"));
    EXPECT_EQ(store->conflicts().size(), 2u);

    // The list operations of the question flow.
    const auto snap = store->snapshot();
    EXPECT_TRUE(store->containsConflict(snap[1]));
    EXPECT_TRUE(store->removeByKey("vehicles/b"));
    EXPECT_FALSE(store->removeByKey("vehicles/b"));
    EXPECT_EQ(snap.size(), 2u);  // the snapshot does not follow the store
    EXPECT_FALSE(store->containsConflict(snap[1]));
    EXPECT_TRUE(store->findByKey("clients/a"));
    EXPECT_TRUE(store->removeByKey("clients/a"));
    EXPECT_FALSE(storedText("u1"));  // the key goes with the last conflict
    // Each user has a key of their own, so emptying u1's list leaves u2's stored text alone.
    EXPECT_TRUE(storedText("u2"));
}

TEST_F(ConflictStoreTest, UnreadableStoredListStartsEmpty) {
    {
        // The inner scope destroys this settings object, which writes the broken text out before
        // the store loads it.
        QSettings s(iniPath(), QSettings::IniFormat);
        s.setValue(conflictLogKey("u1"), "{not json");
    }
    QStringList lines;
    log::setSink([&lines](const QString& line) { lines << line; });
    store->load(QStringLiteral("u1"));
    // The sink refers to the local list of lines, so it must be taken out before that list goes
    // out of scope.
    log::setSink({});
    EXPECT_TRUE(store->conflicts().empty());
    EXPECT_TRUE(lines.join("\n").contains("[Cakisma] okunamadı: "));
}

TEST_F(ConflictStoreTest, StaleRefusalKeepsOnlyWhatNeedsTheUser) {
    // Fields that the payload does not name, such as notes here, do not count as differences.
    const Json remote = j(R"({"id":"a","name":"Ann","notes":"x","updated_at":"T9"})");
    // Nothing differs: nothing is kept and the key is not written.
    EXPECT_EQ(recordStaleConflict("clients", "a", j(R"({"name":"Ann","updated_at":"T1"})"), remote, std::nullopt,
                                  QString("u1"), *store),
              StaleRecordResult::nothingToAsk);
    EXPECT_TRUE(store->conflicts().empty());
    EXPECT_FALSE(storedText("u1"));
    // The names differ in this call and the two after it, yet nothing is kept: here the server's
    // row is missing, next the table is tv_slides, and last there is no user id to store under.
    EXPECT_EQ(
        recordStaleConflict("clients", "a", j(R"({"name":"Bob"})"), std::nullopt, std::nullopt, QString("u1"), *store),
        StaleRecordResult::notRecorded);
    EXPECT_EQ(
        recordStaleConflict("tv_slides", "a", j(R"({"name":"Bob"})"), remote, std::nullopt, QString("u1"), *store),
        StaleRecordResult::notRecorded);
    EXPECT_EQ(recordStaleConflict("clients", "a", j(R"({"name":"Bob"})"), remote, std::nullopt, std::nullopt, *store),
              StaleRecordResult::notRecorded);

    // The two stamps are bookkeeping: updated_at becomes the local edit time, and neither of them
    // stays among the local fields shown to the user.
    const Json payload = j(R"({"name":"Bob","updated_at":"2024-05-01T10:00:00Z","expected_updated_at":"T0"})");
    EXPECT_EQ(recordStaleConflict("clients", "a", payload, remote, j(R"({"name":"Ann0"})"), QString("u1"), *store),
              StaleRecordResult::kept);
    // Exactly one entry also proves that the three refused calls above left nothing behind.
    ASSERT_EQ(store->conflicts().size(), 1u);
    const SyncConflict& kept = store->conflicts()[0];
    EXPECT_EQ(kept.local, j(R"({"name":"Bob"})"));
    EXPECT_EQ(kept.base, j(R"({"name":"Ann0"})"));
    ASSERT_TRUE(kept.localEditedAt);
    EXPECT_EQ(kept.localEditedAt->microsSinceEpoch(), Instant::utc(2024, 5, 1, 10).microsSinceEpoch());
    EXPECT_TRUE(storedText("u1"));
}

TEST_F(ConflictStoreTest, NarrowingAfterAnAcceptedUpdate) {
    store->add(conflict("jobs", "j", R"({"client_name":"A","client_id":"c","notes":"n"})", R"({"status":"PENDING"})"),
               "u1");
    store->narrowAfterUpdate("jobs", "j", j(R"({"status":"DONE"})"), "u1");
    EXPECT_EQ(store->conflicts()[0].local, j(R"({"client_name":"A","client_id":"c","notes":"n"})"));
    // The accepted value c0 differs from the kept c. The field names decide what is settled, not
    // the values, and client_name leaves along with client_id.
    store->narrowAfterUpdate("jobs", "j", j(R"({"client_id":"c0"})"), "u1");
    EXPECT_EQ(store->conflicts()[0].local, j(R"({"notes":"n"})"));
    // Narrowing writes the list at once, so a restart does not bring settled fields back.
    EXPECT_EQ(reopened()->conflicts()[0].local, j(R"({"notes":"n"})"));
    store->narrowAfterUpdate("jobs", "j", j(R"({"notes":"n0"})"), "u1");
    EXPECT_TRUE(store->conflicts().empty());
    // When the last field is settled the conflict is removed, and the stored key goes with it.
    EXPECT_FALSE(storedText("u1"));
}

TEST_F(ConflictStoreTest, VaultSecretsAreNeverStoredInPlainText) {
    // Secrets sit on all three sides, and pin is found only on the remote one, so each side has to
    // be handled on its own.
    const SyncConflict vault = conflict("vault", "v", R"({"password":"hunter2","title":"Door"})",
                                        R"({"password":"other","pin":"1234"})", R"({"password":"old","title":"D"})");
    // No key yet: the secrets are left out and the base (which held one) is dropped.
    store->add(vault, "u1");
    std::optional<QString> text = storedText("u1");
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->contains("hunter2"));
    EXPECT_FALSE(text->contains("1234"));
    const auto noKey = reopened();
    ASSERT_EQ(noKey->conflicts().size(), 1u);
    // Just the secret field is missing from the stored copy; the conflict itself is still there
    // after a restart.
    EXPECT_FALSE(noKey->conflicts()[0].local.contains("password"));
    EXPECT_FALSE(noKey->conflicts()[0].base);

    // With the key the stored copy holds cipher text, read back in plain text.
    useVaultKey();
    // The store in memory still holds the plain values, because only the stored text left them
    // out. Saving again with a key therefore brings back the secrets and the base.
    store->save();
    text = storedText("u1");
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->contains("hunter2"));
    const auto withKey = reopened();
    EXPECT_EQ(withKey->conflicts()[0].local["password"], "hunter2");
    EXPECT_EQ(withKey->conflicts()[0].remote["pin"], "1234");
    EXPECT_EQ(withKey->conflicts()[0].base, j(R"({"password":"old","title":"D"})"));
}

TEST_F(ConflictStoreTest, VaultConflictKeptLockedIsDecryptedOnceTheKeyArrives) {
    useVaultKey();
    store->add(conflict("vault", "v", R"({"pin":"9999"})", R"({"pin":"1111"})"), "u1");
    const QString savedText = *storedText("u1");
    // Restart with the vault still locked: the secrets stay encrypted in memory.
    EncryptService::resetInstance();
    const auto locked = reopened();
    // A missing key does not make the entry unreadable: it is loaded and marked as still
    // encrypted.
    ASSERT_EQ(locked->conflicts().size(), 1u);
    EXPECT_TRUE(locked->conflicts()[0].hasEncryptedVaultSecrets());
    QSignalSpy spy(locked.get(), &SyncConflictStore::changed);
    locked->decryptPendingVaultConflicts();
    // Without a key the call changes nothing and stays silent, so it may be made before the vault
    // is unlocked.
    EXPECT_EQ(spy.count(), 0);
    useVaultKey();
    locked->decryptPendingVaultConflicts();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(locked->conflicts()[0].hasEncryptedVaultSecrets());
    EXPECT_EQ(locked->conflicts()[0].local["pin"], "9999");
    EXPECT_EQ(*storedText("u1"), savedText);  // not saved again
}

TEST(ConflictQueueLookups, PendingOperationsOfOneRecord) {
    QTemporaryDir dir;
    AppDatabase db(AppDatabaseOptions{dir.path()});
    // Writes rows straight into the table, so each one gets its own retry count and no two are
    // merged.
    auto insert = [&db](const char* table, const char* record, int retries) {
        db.executeBlocking(QStringLiteral("INSERT INTO sync_queue (table_name, record_id, operation, payload, "
                                          "retry_count, created_at) VALUES (?, ?, 'UPDATE', '{}', ?, 'now')"),
                           SqlParams{QString(table), QString(record), retries});
    };
    insert("invoices", "i1", 10);
    insert("clients", "i1", 0);
    insert("invoices", "i1", 3);
    insert("invoices", "i2", 0);

    const auto ops = test::await(db.dao<SyncDao>().pendingOpsForRecord("invoices", "i1"));
    // Table and record must both match: clients/i1 shares the record id and invoices/i2 the table,
    // and both are left out.
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_LT(ops[0].id, ops[1].id);
    // The row with ten tries, already a dead letter, is listed too; this look-up does not filter
    // by retries.
    EXPECT_EQ(ops[0].retryCount, 10);
    // True because of the row with three tries; the one with ten would not count, as the vault row
    // below shows.
    EXPECT_TRUE(test::await(db.dao<SyncDao>().hasPendingOperation("invoices", "i1")));

    // Returns the number of rows reset. The dead letter is among the two, so it can be sent again.
    EXPECT_EQ(test::await(db.dao<SyncDao>().resetInvoiceRetries("i1")), 2);
    for (const auto& op : test::await(db.dao<SyncDao>().pendingOpsForRecord("invoices", "i1")))
        EXPECT_EQ(op.retryCount, 0);
    EXPECT_EQ(test::await(db.dao<SyncDao>().pendingOpsForRecord("clients", "i1")).front().retryCount, 0);

    insert("vault", "v", 10);
    EXPECT_FALSE(test::await(db.dao<SyncDao>().hasPendingOperation("vault", "v")));  // a dead letter is not pending
    EXPECT_FALSE(test::await(db.dao<SyncDao>().hasPendingOperation("vault", "none")));
}

}  // namespace
}  // namespace qw
