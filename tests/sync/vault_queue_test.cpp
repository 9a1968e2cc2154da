// Vault secrets on their way through the change queue and the push: sealed in
// this device's cipher form while queued, sent in the encrypted form, held
// back as a stuck record when this device cannot open them, never logged or kept
// in an error text; and the device key's start rules.
#include "backend/backend_errors.h"
#include "data/sync_dao.h"
#include "sync/encrypt_service.h"
#include "sync/sync_fixture.h"

namespace qw {
namespace {

using namespace synctest;

// Follows a vault row's password and PIN from queueing to the server, and from a backend row into
// the local table, checking at each stop that they are encrypted and still open to the original
// text. The sealing functions are tried directly first, then through enqueue(), drain() and
// upsertRemoteRow(). EncryptService is one instance shared by the whole process, so tests call
// resetInstance() to act as a device without a key and useKey() to act as one whose key differs.
// Results are read from the queue rows, the server's rows, the local table and the captured log.
Json J(const char* text) { return Json::parse(text); }

// Missing, null, non-string and empty values all give an empty string, so a check built on this
// cannot tell them apart.
QString textAt(const Json& map, const char* key) {
    return map.contains(key) && map[key].is_string() ? QString::fromStdString(map[key].get<std::string>()) : QString();
}

class VaultQueueTest : public SyncFixture {
protected:
    // The reset drops whatever key an earlier test left, so each test starts from the same known
    // key.
    void SetUp() override {
        SyncFixture::SetUp();
        EncryptService::resetInstance();
        useKey('k');
    }
    void TearDown() override {
        EncryptService::resetInstance();
        SyncFixture::TearDown();
    }
    // Sets the key directly, without init() or a key store. The same fill gives the same key, so
    // 'k' and 'z' stand for two devices.
    static void useKey(char fill) { EncryptService::instance().setKey(QByteArray(EncryptService::kKeyBytes, fill)); }

    // Joins payloads and error texts, so one search covers both places in the queue where a secret
    // might be left.
    QString queueText() {
        QString all;
        for (const auto& op : queue()) all += op.payload + op.errorMessage.value_or(QString());
        return all;
    }
};

TEST_F(VaultQueueTest, DeviceKeyStartRules) {
    struct Case {
        const char* name;
        std::optional<QByteArray> stored;
        bool ok;
        bool storedKept;  // the entry is unchanged afterwards
    };
    const QByteArray valid = QByteArray(EncryptService::kKeyBytes, 'q').toBase64();
    // In the two failing cases the entry must survive: a new key written over it could not open
    // anything sealed under the old one.
    const Case cases[] = {
        {"no entry: a new key is made and stored", std::nullopt, true, false},
        {"an empty entry counts as none", QByteArray(), true, false},
        {"a stored key is used", valid, true, true},
        {"an entry that is not Base64 fails and stays", QByteArray("not base64 !!"), false, true},
        {"a key of the wrong size fails and stays", QByteArray("c2hvcnQ="), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EncryptService::resetInstance();
        MemoryEncryptKeyStore store;
        // Tests whether there is an entry, not whether it has content: nullopt leaves the store
        // empty, while an empty QByteArray inserts an entry without bytes.
        if (c.stored) store.values.insert(EncryptService::kKeyName, *c.stored);
        EXPECT_EQ(EncryptService::instance().init(store), c.ok);
        EXPECT_EQ(EncryptService::instance().isInitialised(), c.ok);
        if (c.storedKept) {
            EXPECT_EQ(store.values.value(EncryptService::kKeyName), *c.stored);
        } else {
            const QByteArray made = store.values.value(EncryptService::kKeyName);
            // Base64 writes 4 characters for each started group of 3 bytes, so a 32-byte key takes
            // 11 groups, or 44 characters. That length would also fit 31 or 33 bytes, hence the
            // check of the decoded size.
            EXPECT_EQ(made.size(), 44);
            EXPECT_EQ(QByteArray::fromBase64(made).size(), EncryptService::kKeyBytes);
        }
    }
    // Once a key is loaded, another start changes nothing: the same key reads the same values.
    EncryptService::resetInstance();
    MemoryEncryptKeyStore first;
    ASSERT_TRUE(EncryptService::instance().init(first));
    const std::optional<QString> sealed = EncryptService::instance().encrypt(QStringLiteral("1234"));
    // An empty store shows whether init() made a second key: it would be stored here. The store
    // stays empty, and the value sealed before still opens.
    MemoryEncryptKeyStore other;
    EXPECT_TRUE(EncryptService::instance().init(other));
    EXPECT_TRUE(other.values.isEmpty());
    EXPECT_EQ(EncryptService::instance().decrypt(*sealed), QStringLiteral("1234"));
}

TEST_F(VaultQueueTest, QueuedSecretsAreSealedAndOpenToWhatWasTyped) {
    struct Case {
        const char* name;
        const char* payload;
    };
    const Case cases[] = {
        {"password and PIN", R"({"title":"Safe","password":"hunter2","pin":"0042","username":"me"})"},
        {"a typed text that looks like cipher", R"({"password":"abcd:efgh"})"},
        {"the baseline too", R"({"pin":"77","__taban":{"pin":"12","password":"old pw"}})"},
        {"empty and null stay as they are", R"({"password":"","pin":null})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json typed = J(c.payload);
        const Json sealed = sealQueuedVaultSecrets(typed);
        // Checks the row itself and, where there is one, the baseline nested in it. The contains()
        // test must come first, because operator[] on a const object needs the key to exist.
        for (const Json* map : {&sealed, sealed.contains("__taban") ? &sealed["__taban"] : nullptr}) {
            if (!map) continue;
            for (const char* key : {"password", "pin"}) {
                const QString v = textAt(*map, key);
                // Absent, null and empty secrets are skipped here; the round trip below proves
                // they came through unchanged.
                if (!v.isEmpty()) {
                    EXPECT_TRUE(EncryptService::isEncrypted(v)) << key;
                }
            }
        }
        // Searching the whole text finds a secret under any key and at any depth. The list holds
        // the secrets of several cases, so each payload is searched for all of them.
        const QString stored = QString::fromStdString(sealed.dump());
        for (const char* secret : {"hunter2", "0042", "abcd:efgh", "old pw"}) EXPECT_FALSE(stored.contains(secret));
        EXPECT_EQ(textAt(sealed, "username"), textAt(typed, "username"));
        const std::optional<Json> opened = openQueuedVaultSecrets(sealed);
        ASSERT_TRUE(opened);
        EXPECT_EQ(*opened, typed);
    }
    // An older queue's plain value passes; another device's key opens nothing.
    EXPECT_EQ(openQueuedVaultSecrets(J(R"({"password":"plain words"})")), J(R"({"password":"plain words"})"));
    // Sealed under the fixture's key and then tried under another: the result is nullopt, neither
    // the cipher text nor an empty secret.
    const Json sealed = sealQueuedVaultSecrets(J(R"({"password":"hunter2"})"));
    useKey('z');
    EXPECT_FALSE(openQueuedVaultSecrets(sealed).has_value());
    // A secret that cannot be encrypted is never queued.
    EncryptService::resetInstance();
    EXPECT_THROW(sealQueuedVaultSecrets(J(R"({"password":"x"})")), EncryptServiceStateError);
    // Without a password or PIN there is nothing to encrypt, so such a change can be queued even
    // when no key is loaded.
    EXPECT_NO_THROW(sealQueuedVaultSecrets(J(R"({"title":"no secrets"})")));
}

TEST_F(VaultQueueTest, TheQueueSealsVaultPayloadsOnly) {
    enqueue("INSERT", J(R"({"id":"v1","title":"Safe","password":"hunter2","pin":"0042"})"), "v1", "vault");
    // The same word as the vault password, as a client's name: sealing goes by table and field,
    // not by what the text looks like.
    enqueue("INSERT", J(R"({"id":"c1","name":"hunter2"})"), "c1", "clients");
    const auto rows = queue();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows[0].payload.contains("hunter2"));
    EXPECT_FALSE(rows[0].payload.contains("0042"));
    EXPECT_EQ(textAt(payloadOf(rows[0]), "title"), "Safe");
    EXPECT_TRUE(rows[1].payload.contains("hunter2")) << "other tables are queued as they came";

    // Without a key a vault secret is refused, not queued in plain text.
    EncryptService::resetInstance();
    EXPECT_ANY_THROW(
        await(OfflineQueue::instance().enqueue("UPDATE", J(R"({"pin":"9"})"), "v1", "vault", userId, false)));
    // Still the two rows from above, so the refused update left nothing behind.
    EXPECT_EQ(queue().size(), 2u);
}

TEST_F(VaultQueueTest, ThePushSendsTheSecretEncryptedAndHoldsOneItCannotOpen) {
    Json first = J(R"({"id":"v1","title":"Safe","password":"hunter2","pin":"0042"})");
    first["user_id"] = userId.toStdString();
    enqueue("INSERT", first, "v1", "vault");
    // A typed text of the cipher's shape is a secret like any other.
    Json lookalike = J(R"({"id":"v3","title":"Gate","password":"abcd:efgh"})");
    // The user id is known only at run time, so it is added to the parsed literal.
    lookalike["user_id"] = userId.toStdString();
    enqueue("INSERT", lookalike, "v3", "vault");
    // Device keys are per device: written here, opened here.
    drain();
    const std::optional<Json> row = serverRow("vault", "v1");
    ASSERT_TRUE(row);
    const QString lookalikeSent = textAt(*serverRow("vault", "v3"), "password");
    // Were the cipher form judged by shape alone, "abcd:efgh" would go out as typed. It must
    // differ on the server and decrypt back to the typed text.
    EXPECT_NE(lookalikeSent, "abcd:efgh");
    EXPECT_EQ(EncryptService::instance().decrypt(lookalikeSent).value_or("<none>"), "abcd:efgh");
    for (const auto& [key, typed] : {std::pair{"password", "hunter2"}, std::pair{"pin", "0042"}}) {
        const QString sent = textAt(*row, key);
        EXPECT_TRUE(EncryptService::isEncrypted(sent)) << key;
        EXPECT_EQ(EncryptService::instance().decrypt(sent).value_or("<none>"), typed) << key;
    }
    EXPECT_TRUE(queue().empty());

    // The key changed since the change was queued (a lost keyring): nothing goes out.
    Json second = J(R"({"id":"v2","title":"Alarm","pin":"1111"})");
    second["user_id"] = userId.toStdString();
    enqueue("INSERT", second, "v2", "vault");
    // Swapped after the change was sealed and before the push, so the push meets a secret that its
    // current key cannot open.
    useKey('z');
    drain();
    EXPECT_FALSE(serverRow("vault", "v2").has_value()) << "sent neither as cipher nor as a placeholder";
    const auto rows = queue();
    ASSERT_EQ(rows.size(), 1u);
    // A retry count at or above this limit marks the row as stuck; the change itself stays in the
    // queue.
    EXPECT_GE(rows[0].retryCount, SyncDao::kDeadLetterRetries) << "kept as a stuck record";
}

TEST_F(VaultQueueTest, ARefusalThatEchoesTheRowLeavesNoSecretBehind) {
    // The ring of recent lines is shared by the process, and other tests use the same secrets, so
    // old lines could fail the checks below.
    log::clearRing();
    LogCapture log;
    Json row = J(R"({"id":"v1","title":"Safe","password":"hunter2","pin":"0042"})");
    row["user_id"] = userId.toStdString();
    enqueue("INSERT", row, "v1", "vault");
    dev::Fault f;
    f.method = "POST";
    f.pathContains = "/rest/v1/vault";
    f.status = 400;
    // The secrets sit in `details` and `hint`, while `code` and `message` are free of them, so the
    // kept error text can hold the latter two and still leak nothing.
    f.body = R"({"code":"23514","message":"new row violates check constraint",)"
             R"("details":"Failing row contains (v1, Safe, hunter2, 0042).","hint":"password hunter2"})";
    server->injectFault(f);
    drain();
    ASSERT_EQ(queue().size(), 1u);
    const QString kept = queue()[0].errorMessage.value_or(QString());
    // Checked before the absence of secrets, because an empty error text would pass those checks
    // too.
    EXPECT_TRUE(kept.contains("23514")) << kept.toStdString();
    EXPECT_TRUE(kept.contains("new row violates check constraint"));
    // Covers the queue's payloads and error texts, the lines sent to the log sink and the ring of
    // recent lines.
    for (const QString& text : {queueText(), log.lines.join('\n'), log::recentLines().join('\n')}) {
        EXPECT_FALSE(text.contains("hunter2"));
        EXPECT_FALSE(text.contains("0042"));
    }
    // Other tables keep the backend's details for whoever reads the log.
    Json other = J(R"({"id":"c1","name":"Ann"})");
    other["user_id"] = userId.toStdString();
    enqueue("INSERT", other, "c1", "clients");
    f.pathContains = "/rest/v1/clients";
    server->injectFault(f);
    drain();
    // The capture spans both pushes, so exactly one match means the clients refusal was logged
    // with its details and the vault refusal was not.
    EXPECT_EQ(log.count("Failing row contains"), 1);
}

TEST_F(VaultQueueTest, AnUpdateFoldedIntoItsWaitingInsertStaysSealed) {
    // The insert waits out a back-off; its update goes first, finds no row and folds into it.
    const Json insert = sealQueuedVaultSecrets(J(R"({"id":"v1","title":"Safe","password":"old"})"));
    // One retry with the last attempt just now puts the row in its back-off, which keeps the
    // insert from going out in this drain.
    rawQueueRow("INSERT", "vault", "v1", insert, 1, nowUtcIso());
    enqueue("UPDATE", J(R"({"password":"new secret","updated_at":"2026-01-01T00:00:00Z"})"), "v1", "vault");
    drain();
    const auto rows = queue();
    // Two queued changes have become one: the INSERT with password "old" now carries the update's
    // "new secret". Folding has to open or replace sealed values without writing plain text back,
    // which the checks below cover.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].operation, "INSERT");
    EXPECT_FALSE(rows[0].payload.contains("new secret"));
    const std::optional<Json> opened = openQueuedVaultSecrets(payloadOf(rows[0]));
    ASSERT_TRUE(opened);
    EXPECT_EQ(textAt(*opened, "password"), "new secret");
}

TEST_F(VaultQueueTest, ABackendRowWrittenOverTheLocalOneKeepsItsSecretsSealed) {
    exec("INSERT INTO vault (id, user_id, title, password, is_synced) VALUES ('v1', ?, 'Safe', 'local cipher', 1)",
         {userId});
    // The backend row carries its password in plain text, so it has to be encrypted on the way
    // into the local table.
    await(engine().upsertRemoteRow("vault", J(R"({"id":"v1","title":"Safe 2","password":"hunter2"})")));
    // Kept for the second half, where the column must still hold this very cipher text.
    QString stored = query("SELECT password FROM vault WHERE id = 'v1'").at(0, 0).toText();
    EXPECT_TRUE(EncryptService::isEncrypted(stored));
    EXPECT_EQ(EncryptService::instance().decrypt(stored), "hunter2");

    // Without a key the local secrets stay and the rest is taken.
    EncryptService::resetInstance();
    await(engine().upsertRemoteRow("vault", J(R"({"id":"v1","title":"Safe 3","password":"changed"})")));
    // The title moves on to "Safe 3" while "changed" is dropped: with no key it could be stored
    // only in plain text, so the old cipher text stays.
    const SqlResult r = query("SELECT title, password FROM vault WHERE id = 'v1'");
    EXPECT_EQ(r.at(0, 0).toText(), "Safe 3");
    EXPECT_EQ(r.at(0, 1).toText(), stored);
}

TEST(ErrorTextWithoutDetails, KeepsCodeAndMessageOnly) {
    // The PIN is only in the details, as when a database quotes the duplicate key's value.
    const auto rest = std::make_exception_ptr(RestError("23505", "duplicate key", "Key (pin)=(0042)", "hint", 409));
    const QString text = errorTextWithoutDetails(rest);
    EXPECT_TRUE(text.contains("23505"));
    EXPECT_TRUE(text.contains("duplicate key"));
    EXPECT_FALSE(text.contains("0042"));
    // An exception that is no RestError has no separate details to drop, so both functions must
    // give the same text.
    EXPECT_EQ(errorTextWithoutDetails(std::make_exception_ptr(std::runtime_error("plain"))),
              errorText(std::make_exception_ptr(std::runtime_error("plain"))));
}

}  // namespace
}  // namespace qw
