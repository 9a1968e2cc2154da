// The vault repository's writes against the in-process stand-in backend: create
// and update on every road with the secrets sealed on this device and sent as
// typed, rows unsynced until the backend took them, favourite, delete with its
// files and history, attachments; and the texts and rules the entry form writes.
#include "data/queries/vault_dao.h"
#include "features/vault/vault_form_logic.h"
#include "features/vault/vault_repo.h"
#include "features/vault_fixture.h"
#include "sync/encrypt_service.h"

namespace qw {
namespace {

using namespace synctest;

// Each test steers the repository only through the fixture: `state` picks online or offline, the
// faults on `server` decide what the backend answers. It then reads the outcome in up to three
// places, which have to agree: the local vault row, the sync queue and the backend's own row.
class VaultRepoTest : public VaultFixture {
protected:
    // The base has to run first, because the repository is built on the client that must exist by
    // then.
    void SetUp() override {
        VaultFixture::SetUp();
        repo = std::make_unique<VaultRepo>(repoFor(client.get()));
    }
    // The reverse of SetUp: the repository goes while the client it was built on is still there.
    void TearDown() override {
        repo.reset();
        VaultFixture::TearDown();
    }

    // The vault operations queued, "operation record", in queue order.
    QStringList queued(const QString& table = QStringLiteral("vault")) {
        // Gives entries such as "INSERT <id>". Operations of other tables are left out, so a test
        // that also writes history asks for "vault_history" separately.
        QStringList out;
        for (const auto& op : queue())
            if (op.tableName_ == table) out << op.operation + " " + op.recordId;
        return out;
    }
    // The queued payload of a vault operation with its secrets opened.
    Json openedPayload(const QString& operation, const QString& id) {
        // Takes the first match in queue order. With no match, or when the secrets cannot be
        // opened, the result is a null Json and not a failure of its own.
        for (const auto& op : queue())
            if (op.tableName_ == "vault" && op.operation == operation && op.recordId == id) {
                // Looks at the raw payload before anything is opened. "hunter2" is the password
                // that fields() types, so finding it here would mean a secret went into the queue
                // unsealed.
                EXPECT_FALSE(op.payload.contains("hunter2"));
                return openQueuedVaultSecrets(payloadOf(op)).value_or(Json());
            }
        return Json();
    }
    QString readable(const QString& stored) { return EncryptService::instance().decrypt(stored).value_or("<none>"); }
    // The refusal stays until the test calls clearFaults, so a test that wants the queue to get
    // through has to lift it first. An empty method matches every kind of request.
    void refuseAll(const QString& method, const QString& path) {
        dev::Fault f;
        f.method = method;
        f.pathContains = path;
        f.status = 400;
        f.body = R"({"code":"P0001","message":"refused by the test","details":null,"hint":null})";
        f.times = -1;
        server->injectFault(f);
    }
    // What a caller hands to insertEntry: secrets as typed and no id, owner or time stamps,
    // because insertEntry adds those to the same map.
    Json fields(const char* title = "Supplier portal") {
        Json f = Json::object();
        f["title"] = title;
        f["search_title"] = QString::fromLatin1(title).toLower().toStdString();
        f["category"] = "vault.cat_accounts";
        f["username"] = "shop@example.com";
        f["password"] = "hunter2";
        // The leading zeros are deliberate test data: a PIN that passed through a number on its
        // way would come back as 42.
        f["pin"] = "0042";
        f["url"] = "portal.example.com";
        f["notes"] = "";
        f["image_urls"] = Json::array();
        f["pdf_urls"] = Json::array();
        return f;
    }

    std::unique_ptr<VaultRepo> repo;
};

// The same insert runs on four roads that must all end alike, with sealed secrets at the backend.
// They differ in the way there: with sentAtOnce the row is synced and the queue empty as soon as
// insertEntry returns, otherwise one INSERT waits and the drain delivers it.
TEST_F(VaultRepoTest, CreateOnEveryRoad) {
    struct Case {
        const char* name;
        ConnectivityState state;
        bool refused;
        bool sentAtOnce;
    };
    const Case cases[] = {
        {"offline", ConnectivityState::offline, false, false},
        {"limited counts as offline", ConnectivityState::limited, false, false},
        {"online", ConnectivityState::online, false, true},
        {"online, the backend refuses", ConnectivityState::online, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database and one server. Rows, queued operations or a fault left by
        // the case before would upset the whole-queue comparison and the refusal set up next.
        exec("DELETE FROM vault");
        exec("DELETE FROM sync_queue");
        server->clearFaults();
        if (c.refused) refuseAll("POST", "/rest/v1/vault");
        state = c.state;
        Json map = fields();
        const QString id = await(repo->insertEntry(map));
        // The map is passed by reference and comes back completed. Callers rely on this to learn
        // the owner and time stamps the row was written with.
        for (const char* k : {"id", "user_id", "user_email", "created_at", "updated_at"})
            EXPECT_TRUE(map.contains(k)) << k;
        EXPECT_EQ(textAt(map, "password"), "hunter2") << "the caller's map keeps the typed value";
        const SqlResult row = query("SELECT password, pin, search_title, is_synced FROM vault WHERE id = ?", {id});
        ASSERT_EQ(row.rowCount(), 1);
        const QString password = row.value(0, u"password").toText();
        // Two separate demands: the column holds a cipher, and this device's key opens that cipher
        // to the typed value. Either one alone would let a wrong result through.
        EXPECT_TRUE(EncryptService::isEncrypted(password));
        EXPECT_EQ(readable(password), "hunter2");
        EXPECT_EQ(readable(row.value(0, u"pin").toText()), "0042");
        EXPECT_EQ(row.value(0, u"search_title").toText(), "supplier portal");
        EXPECT_EQ(row.value(0, u"is_synced").toBool(), c.sentAtOnce);
        if (c.sentAtOnce) {
            EXPECT_TRUE(queued().isEmpty());
        } else {
            EXPECT_EQ(queued(), QStringList{"INSERT " + id});
            const Json payload = openedPayload("INSERT", id);
            EXPECT_EQ(textAt(payload, "password"), "hunter2");
            EXPECT_EQ(textAt(payload, "title"), "Supplier portal");
            // Pushed later, the backend gets the secret encrypted.
            server->clearFaults();
            state = ConnectivityState::online;
            // The order matters: the fault is lifted and the state set to online before the drain,
            // otherwise the push would be refused or not tried and the INSERT would stay queued.
            drain();
            EXPECT_TRUE(queued().isEmpty());
            EXPECT_EQ(cell("SELECT is_synced FROM vault WHERE id = ?", {id}), "1");
        }
        // Runs for both branches, so a row sent directly and a row pushed from the queue are held
        // to the same result.
        const std::optional<Json> remote = serverRow("vault", id);
        ASSERT_TRUE(remote);
        EXPECT_EQ(readable(textAt(*remote, "password")), "hunter2");
        EXPECT_EQ(readable(textAt(*remote, "pin")), "0042");
        EXPECT_TRUE(EncryptService::isEncrypted(textAt(*remote, "password")));
    }
}

// The delayed answer opens a window in which the local row is written but the backend has not
// replied. Seeing is_synced = 0 inside that window proves the order: store as unsynced, send, and
// mark as synced only after the reply.
TEST_F(VaultRepoTest, ALocalRowIsUnsyncedUntilTheBackendHasAnswered) {
    // A crash while the backend has not answered must leave the change to the queue.
    auto slowNext = [this](const char* method) {
        // No status or body is set, only a delay, so the request still succeeds once the 400 ms
        // are over. That is why the row ends as synced.
        dev::Fault slow;
        slow.method = QString::fromLatin1(method);
        slow.pathContains = "/rest/v1/vault";
        slow.delayMs = 400;
        server->injectFault(slow);
    };
    // Counts over the whole table, so it holds only while the test keeps exactly one vault row.
    auto unsynced = [this] { return cell("SELECT COUNT(*) FROM vault WHERE is_synced = 0") == "1"; };

    slowNext("POST");
    Json map = fields();
    // A QCoro task starts running when it is called, not when it is awaited. Keeping it in a
    // variable lets the test look at the table while the request is still open.
    QCoro::Task<QString> insert = repo->insertEntry(map);
    EXPECT_TRUE(waitUntil(unsynced)) << "insert";
    // The task has to finish while `map` is still alive, since insertEntry works on it by
    // reference. It is moved because a task cannot be copied.
    const QString id = await(std::move(insert));
    EXPECT_EQ(cell("SELECT is_synced FROM vault"), "1");

    slowNext("PATCH");
    Json changes{{"title", "Renamed"}};
    QCoro::Task<void> update = repo->updateEntry(id, changes);
    EXPECT_TRUE(waitUntil(unsynced)) << "update";
    await(std::move(update));
    // Flag and title are read in one go, so "1 Renamed" shows that the row marked as synced is the
    // one carrying the new title.
    EXPECT_EQ(cell("SELECT is_synced || ' ' || title FROM vault"), "1 Renamed");
    EXPECT_TRUE(queued().isEmpty());
}

// The backend's error text quotes the failing row, secrets included. The log has to keep the error
// code, so that the cause can be found, and drop the details.
TEST_F(VaultRepoTest, ARefusedWriteLogsNoDetailThatEchoesTheRow) {
    LogCapture log;
    dev::Fault f;
    // Without a method the fault meets the insert's POST and the update's PATCH alike; times = 2
    // covers these two requests.
    f.pathContains = "/rest/v1/vault";
    f.status = 400;
    // 23514 is PostgreSQL's code for a violated check constraint, an error whose details repeat
    // the values of the row.
    f.body = R"({"code":"23514","message":"new row violates check constraint",)"
             R"("details":"Failing row contains (hunter2, 31415926).","hint":null})";
    f.times = 2;
    server->injectFault(f);
    // Long PINs: a short run of digits turns up by chance in the ids and time stamps of log lines.
    Json map = fields();
    map["pin"] = "31415926";
    const QString id = await(repo->insertEntry(map));
    // The refused insert left the entry in the local table, so this update has a row to work on
    // and goes to the backend itself.
    Json changes{{"pin", "58316294"}};
    await(repo->updateEntry(id, changes));
    EXPECT_EQ(log.count("[VaultRepo] Remote insert failed, enqueuing: RestError(code: 23514"), 1);
    EXPECT_EQ(log.count("[VaultRepo] Remote update failed, enqueuing: RestError(code: 23514"), 1);
    // The third value is not in the backend's answer at all. It is the new PIN of the update, so
    // this also covers a log line that would print the caller's own map.
    for (const char* secret : {"hunter2", "31415926", "58316294"})
        EXPECT_EQ(log.count(secret), 0) << secret << ": " << log.matching(secret).join(" / ").toStdString();
}

// Empty and null secrets bypass the sealing. The second half depends on that: without a key an
// entry can be saved exactly when it has nothing to seal.
TEST_F(VaultRepoTest, SecretsAreNeverStoredPlainAndAnEmptyOneStaysEmpty) {
    state = ConnectivityState::offline;
    Json map = fields();
    map["password"] = "";
    map["pin"] = nullptr;
    const QString id = await(repo->insertEntry(map));
    // SQLite's quote() tells the two apart: an empty text shows as '' and a missing value as NULL.
    // A sealed empty text would show up as a cipher.
    EXPECT_EQ(cell("SELECT quote(password) || ' ' || quote(pin) FROM vault WHERE id = ?", {id}), "'' NULL");

    // Without a key a secret refuses the write; an entry without one still saves.
    EncryptService::resetInstance();
    // The offline insert above left its INSERT in the queue. Removing it lets the check further
    // down demand a completely empty queue.
    exec("DELETE FROM sync_queue");
    Json secret = fields("Safe 3");
    // The error has to come before the first write. The checks that follow look for leftovers of a
    // half-done write: a second row, a changed PIN or a queued operation.
    EXPECT_THROW(await(repo->insertEntry(secret)), EncryptServiceStateError);
    Json changes{{"pin", "9999"}};
    EXPECT_THROW(await(repo->updateEntry(id, changes)), EncryptServiceStateError);
    EXPECT_EQ(cell("SELECT COUNT(*) FROM vault"), "1");
    EXPECT_EQ(cell("SELECT quote(pin) FROM vault"), "NULL");
    EXPECT_TRUE(queued().isEmpty());
    Json plain = fields("Tip");
    // With password and pin both empty there is nothing to seal, so the missing key does not
    // matter.
    plain["password"] = "";
    plain["pin"] = "";
    plain["username"] = nullptr;
    EXPECT_NO_THROW(await(repo->insertEntry(plain)));
    EXPECT_EQ(cell("SELECT COUNT(*) FROM vault"), "2");
}

// The form shows a placeholder for a secret it cannot open and hands it back on save. Stored as a
// value, it would overwrite a PIN that the other device can still read, here and at the backend.
TEST_F(VaultRepoTest, TheOtherDeviceTextLeavesTheStoredCipherAlone) {
    // A PIN sealed with another device's key reads as the placeholder here.
    const QString foreign = sealedElsewhere(QStringLiteral("4321"), 'z', 'k');
    // The backend's row holds a plain "4321" as a marker: whatever the update sent as pin would
    // replace it, so finding it unchanged at the end shows that nothing was sent.
    serverInsert("vault", Json{{"id", "v1"}, {"user_id", userId.toStdString()}, {"title", "Alarm"}, {"pin", "4321"}});
    // Takes the backend's own updated_at, so that both sides start from the same version of the
    // entry.
    exec("INSERT INTO vault (id, user_id, title, pin, updated_at, is_synced) VALUES ('v1', ?, 'Alarm', ?, ?, 1)",
         {userId, foreign, textAt(*serverRow("vault", "v1"), "updated_at")});
    const std::optional<VaultEntry> read = await(repo->getEntry("v1"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->pin.value_or("<null>").toStdString(), VaultEntry::encryptedElsewhereText().toStdString());
    // Offline comes first and leaves an UPDATE in the queue, so the drain after the loop tests the
    // queued payload as well as the direct request.
    for (const ConnectivityState s : {ConnectivityState::offline, ConnectivityState::online}) {
        state = s;
        Json changes{{"pin", VaultEntry::encryptedElsewhereText().toStdString()}, {"notes", "gate"}};
        await(repo->updateEntry("v1", changes));
        // The key is taken out of the caller's map, not just ignored. The edit history compares
        // only keys that are still there, so no password or PIN change is recorded for an
        // untouched placeholder.
        EXPECT_FALSE(changes.contains("pin"));
        EXPECT_EQ(cell("SELECT pin FROM vault"), foreign);
    }
    drain();
    EXPECT_EQ(textAt(*serverRow("vault", "v1"), "pin"), "4321") << "the PIN was not sent";
    EXPECT_EQ(textAt(*serverRow("vault", "v1"), "notes"), "gate");
}

// A PATCH that matches no row is not an error in the REST interface, so success alone does not
// prove that the edit arrived. The repository has to notice the missing row and queue the update
// behind the waiting insert.
TEST_F(VaultRepoTest, AnOnlineUpdateThatFindsNoRowIsQueuedNotLost) {
    // The insert still waits in the queue when the edit goes online.
    state = ConnectivityState::offline;
    Json map = fields();
    const QString id = await(repo->insertEntry(map));
    state = ConnectivityState::online;
    Json changes{{"password", "correct horse"}, {"notes", "new notes"}};
    await(repo->updateEntry(id, changes));
    EXPECT_EQ(cell("SELECT is_synced FROM vault"), "0");
    // The order is part of the rule: pushed ahead of its INSERT, the UPDATE would again find no
    // row.
    EXPECT_EQ(queued(), (QStringList{"INSERT " + id, "UPDATE " + id}));
    EXPECT_EQ(textAt(openedPayload("UPDATE", id), "password"), "correct horse");
    drain();
    EXPECT_TRUE(queued().isEmpty()) << "the edit is not refused as stale after its create";
    const Json remote = *serverRow("vault", id);
    EXPECT_TRUE(EncryptService::isEncrypted(textAt(remote, "password")));
    EXPECT_EQ(readable(textAt(remote, "password")), "correct horse");
    EXPECT_EQ(textAt(remote, "notes"), "new notes");
}

// Three ways to have no entry to edit: deleted, owned by someone else, unknown. All end quietly,
// and above all without a queued operation that would later reach the backend.
TEST_F(VaultRepoTest, AnUpdateOfAnEntryThatIsGoneOrNotTheUsersWritesNothing) {
    exec("INSERT INTO vault (id, user_id, title, deleted_at) VALUES ('gone', ?, 'Old', '2026-01-01')", {userId});
    exec("INSERT INTO vault (id, user_id, title) VALUES ('theirs', 'someone-else', 'Theirs')");
    // Both states are tried because they take different roads: one would send the change, the
    // other would queue it.
    for (const ConnectivityState s : {ConnectivityState::online, ConnectivityState::offline}) {
        state = s;
        for (const char* id : {"gone", "theirs", "missing"}) {
            Json changes{{"title", "Mine now"}};
            EXPECT_NO_THROW(await(repo->updateEntry(id, changes))) << id;
        }
    }
    // The list covers the deleted row too, so a title changed in either row would show.
    EXPECT_EQ(cell("SELECT group_concat(title) FROM vault"), "Old,Theirs");
    EXPECT_TRUE(queue().empty());
}

// The new entry starts unstarred. The online round stars it and the offline round takes the star
// away, which gives one history entry of each kind, the first synced and the second waiting.
TEST_F(VaultRepoTest, FavouriteAndHistoryEntries) {
    Json map = fields();
    const QString id = await(repo->insertEntry(map));
    for (const ConnectivityState s : {ConnectivityState::online, ConnectivityState::offline}) {
        state = s;
        const bool before = cell("SELECT is_favorite FROM vault") == "1";
        // The second argument is the value before the click; the stored value becomes its
        // opposite.
        await(repo->toggleFavorite(id, before));
        EXPECT_EQ(cell("SELECT is_favorite FROM vault") == "1", !before);
    }
    // Two entries can share a time stamp, and rowid then keeps them in the order they were
    // written.
    const SqlResult h = query("SELECT type, note, user_name, user_email, is_synced FROM vault_history ORDER BY "
                              "created_at, rowid");
    ASSERT_EQ(h.rowCount(), 2);
    EXPECT_EQ(h.value(0, u"type").toText(), "favorite_toggled");
    EXPECT_EQ(h.value(0, u"note").toText(), "vault.added_to_favorites");
    EXPECT_EQ(h.value(0, u"user_name").toText(), "App User");
    EXPECT_EQ(h.value(0, u"user_email").toText(), "owner@example.com");
    EXPECT_TRUE(h.value(0, u"is_synced").toBool());
    EXPECT_EQ(h.value(1, u"note").toText(), "vault.removed_from_favorites");
    EXPECT_FALSE(h.value(1, u"is_synced").toBool()) << "offline: queued";
    EXPECT_EQ(queued("vault_history").size(), 1);

    // Details are kept as the JSON text of the map.
    await(repo->addHistory(id, "photo_added", std::nullopt, Json{{"count", 2}}));
    EXPECT_EQ(cell("SELECT details FROM vault_history WHERE type = 'photo_added'"), R"({"count":2})");
    // The same details come back parsed: what the column keeps as the text {"count":2} is an
    // object again in the history entry.
    const std::vector<HistoryEntry> entries = await(firstList(repo->watchHistory(id)));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries.front().type, "photo_added") << "newest first";
    EXPECT_EQ(entries.front().detailsObject, (Json{{"count", 2}}));
}

// Offline, the delete only marks the row and queues one DELETE that carries everything to be
// removed with it. The push then needs nothing but that payload to clear the files, the history
// and both rows.
TEST_F(VaultRepoTest, DeleteTakesFilesAndHistoryWithIt) {
    // The path starts with the user's id, as vaultObjectPath demands of a file it lets the
    // repository remove.
    const QString path = userId + "/vault_img_1_0__safe.jpg";
    const QByteArray jpeg("\xFF\xD8\xFF\xE0 fake jpeg", 15);
    const std::optional<QString> url = await(repo->uploadFile(path, jpeg, "image_urls", std::nullopt));
    ASSERT_TRUE(url && url->startsWith("http"));
    // The signed-in client can read the file while its public address does not answer with 200, so
    // reading depends on who asks.
    EXPECT_EQ(await(client->download(VaultRepo::kBucket, path)), jpeg);
    EXPECT_NE(publicObjectStatus(VaultRepo::kBucket, path), 200) << "the vault's files are not public";
    Json map = fields();
    map["image_urls"] = Json::array({url->toStdString()});
    const QString id = await(repo->insertEntry(map));
    await(repo->addHistory(id, "created"));
    // Makes sure that history exists at the backend, otherwise the empty result after the drain
    // would prove nothing.
    ASSERT_EQ(server->store().select("vault_history", caller()).size(), 1u);

    state = ConnectivityState::offline;
    await(repo->deleteEntry(id));
    // "0 1" means unsynced and marked as deleted. The row itself stays until the backend has
    // confirmed, while getEntry already treats it as gone.
    EXPECT_EQ(cell("SELECT is_synced || ' ' || (deleted_at IS NOT NULL) FROM vault"), "0 1");
    EXPECT_FALSE(await(repo->getEntry(id)).has_value());
    EXPECT_EQ(queued(), QStringList{"DELETE " + id});
    const Json payload = payloadOf(queue().back());
    // The file addresses travel in the payload because the entry's row is about to disappear on
    // both sides.
    EXPECT_EQ(payload["storage_urls"], Json::array({url->toStdString()}));
    EXPECT_EQ(payload["history_cleanup"], (Json{{"table", "vault_history"}, {"column", "entry_id"}}));

    state = ConnectivityState::online;
    drain();
    EXPECT_FALSE(serverRow("vault", id).has_value());
    EXPECT_TRUE(server->store().select("vault_history", caller()).empty());
    EXPECT_ANY_THROW(await(client->download(VaultRepo::kBucket, path)));
    // Only the completed push removes the marked row from the local table.
    EXPECT_EQ(cell("SELECT COUNT(*) FROM vault"), "0");
}

// A file is removed only if vaultObjectPath can turn its address into an object in this user's
// folder of the vault bucket. Every other address gives nullopt, which leaves that file alone.
TEST_F(VaultRepoTest, StorageRemovalAndUploadQueueFixTouchOnlyWhatIsTheUsers) {
    struct Case {
        const char* url;
        std::optional<QString> object;
    };
    const QString u = userId;
    const QString base = client->publicUrl(VaultRepo::kBucket, QString());
    const Case cases[] = {
        {"own file", u + "/vault_img_1_0__a.jpg"}, {"local path", std::nullopt}, {"another bucket", std::nullopt},
        {"another user's folder", std::nullopt},   {"dot-dot", std::nullopt},
    };
    // The addresses stand in the same order as the cases, whose first member only names the case
    // for the trace. The last address begins with the user's own folder and then climbs out of it,
    // so comparing the beginning alone would accept it.
    const QStringList urls = {base + u + "/vault_img_1_0__a.jpg", "/home/me/.local/share/Quillworth/vault/a.jpg",
                              client->publicUrl("job-files", u + "/a.jpg"), base + "other-user/a.jpg",
                              base + u + "/../other-user/a.jpg"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(cases[i].url);
        EXPECT_EQ(vaultObjectPath(urls[i], u), cases[i].object);
    }

    // An upload that waits for an entry not saved yet: parent_id is still empty.
    exec("INSERT INTO file_upload_queue (user_id, bucket_name, file_path_local, file_path_remote, content_type, "
         "parent_table, parent_id, parent_column, created_at) VALUES (?, 'vault-files', ?, 'r', 'image/jpeg', "
         "'vault', '', 'image_urls', '2026-01-01')",
         {userId, urls[1]});
    // The queue row is found by its local path. A web address belongs to a finished upload and
    // matches none, so the waiting row keeps its empty parent.
    await(repo->fixUploadQueueParentId("https://x.example/a.jpg", "v1"));
    EXPECT_EQ(cell("SELECT parent_id FROM file_upload_queue"), "");
    await(repo->fixUploadQueueParentId(urls[1], "v1"));
    EXPECT_EQ(cell("SELECT parent_id FROM file_upload_queue"), "v1");
}

// Neither failure reaches the caller as an exception: the upload returns nullopt and the removal
// just ends. The log line is then the only trace, so there has to be exactly one with the expected
// beginning.
TEST_F(VaultRepoTest, AttachmentFailuresAreLoggedInTheirOwnWords) {
    refuseAll(QString(), "/storage/v1/object/vault-files");
    const QString own = client->publicUrl(VaultRepo::kBucket, userId + "/vault_img_1_0__a.jpg");
    struct Case {
        const char* what;
        std::function<void()> act;
        const char* line;
    };
    const Case cases[] = {
        {"an upload to a path outside the bucket",
         [&] {
             EXPECT_EQ(await(repo->uploadFile("../escape.jpg", QByteArray("\xFF\xD8\xFF\xE0 fake jpeg", 15),
                                              "image_urls", std::nullopt)),
                       std::nullopt);
         },
         "Vault file upload error: "},
        {"a refused removal", [&] { await(repo->deleteStorageFile(own)); }, "VaultRepo storage delete error: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case, so the count of one covers this case alone.
        LogCapture log;
        c.act();
        const QStringList lines = log.matching(QString::fromLatin1(c.line));
        ASSERT_EQ(lines.size(), 1) << log.lines.join(" / ").toStdString();
        // matching() also finds the text in the middle of a line; this demands that the line
        // begins with it.
        EXPECT_TRUE(lines[0].startsWith(QString::fromLatin1(c.line))) << lines[0].toStdString();
    }
}

// Being signed out is an error for the three writes, unlike an unknown id, which ends quietly.
// addHistory is the exception: it returns without an error and without a row.
TEST_F(VaultRepoTest, NobodySignedInWritesNothing) {
    const std::unique_ptr<BackendClient> signedOut = makeClient();
    VaultRepo anonymous = repoFor(signedOut.get());
    Json map = fields();
    Json changes{{"title", "x"}};
    EXPECT_THROW(await(anonymous.insertEntry(map)), std::runtime_error);
    EXPECT_THROW(await(anonymous.updateEntry("v1", changes)), std::runtime_error);
    EXPECT_THROW(await(anonymous.deleteEntry("v1")), std::runtime_error);
    await(anonymous.addHistory("v1", "updated"));
    // The two counts are joined as text, so "00" means that both tables are empty.
    EXPECT_EQ(cell("SELECT COUNT(*) FROM vault") + cell("SELECT COUNT(*) FROM vault_history"), "00");
    EXPECT_TRUE(queue().empty());
}

// ---- the texts and rules of the form ----

QString fakeTranslate(const QString& key, const QMap<QString, QString>& args) {
    static const QMap<QString, QString> texts = {
        {"vault.history_fields_updated", "Changed: {fields}"},
        {"vault.field_title", "Title"},
        {"vault.field_pin", "PIN"},
        {"vault.field_category", "Category"},
        {"vault.cat_accounts", "Accounts"},
        {"vault.removed_from_favorites", "Unstarred"},
        {"attachments.photo_added", "Photos added: {count}"},
    };
    // A key missing from the table comes back as it is, which lets a category name typed by the
    // user pass unchanged. Each argument then fills its braces: count = 3 turns "Photos added:
    // {count}" into "Photos added: 3".
    QString text = texts.value(key, key);
    for (auto it = args.begin(); it != args.end(); ++it) text.replace("{" + it.key() + "}", it.value());
    return text;
}

// A note may be absent, a bare translation key, free text or JSON with a key and arguments.
// Whatever cannot be read as one of the translated forms is shown as it stands, so old or damaged
// notes stay visible.
TEST(VaultHistoryNoteText, RendersEachKindOfNote) {
    // Built by the function that writes the notes, so this case also shows that writer and reader
    // agree on the format.
    const QString categoryChange = vaultChangeNote({{"vault.field_category", "vault.cat_accounts", "Keys of shop 2"}});
    struct Case {
        const char* name;
        std::optional<QString> note;
        QString text;
    };
    // For a field change the names in "fields" and the labels in "details" are translated one by
    // one, and the details go on lines below the heading. In the case with a literal backslash-n
    // the JSON decodes to a backslash and an n, which the reader has to turn into a line break.
    const Case cases[] = {
        {"no note", std::nullopt, ""},
        {"a translation key", QStringLiteral("  vault.removed_from_favorites "), "Unstarred"},
        {"a plain note without a dot", QStringLiteral("just words"), "just words"},
        {"a changed category: labels translated, the typed name as it is", categoryChange,
         QString::fromUtf8("Changed: Category\nCategory: Accounts → Keys of shop 2")},
        {"a key with named arguments", QStringLiteral(R"({"key":"attachments.photo_added","namedArgs":{"count":3}})"),
         "Photos added: 3"},
        {"a key without arguments", QStringLiteral(R"({"key":"vault.field_pin"})"), "PIN"},
        {"details written with a literal backslash-n",
         QStringLiteral(R"({"key":"vault.history_fields_updated","namedArgs":{"fields":"vault.field_title, )"
                        R"(vault.field_pin","details":"vault.field_title: a → b\\nvault.field_pin: *** → ***"}})"),
         QString::fromUtf8("Changed: Title, PIN\nTitle: a → b\nPIN: *** → ***")},
        {"broken JSON stays as it is", QStringLiteral(R"({"key": broken)"), R"({"key": broken)"},
    };
    for (const Case& c : cases) EXPECT_EQ(vaultHistoryNoteText(c.note, fakeTranslate), c.text) << c.name;
}

// The history tells what a save changed in two parts: changed fields in the note of the "updated"
// step, and added or removed attachments as steps of their own, counted by kind as after minus
// before.
TEST(VaultFormRules, AnEditWritesTheChangedFieldsAndNetCounts) {
    const Json before{{"title", "Safe"},     {"category", "vault.cat_accounts"},
                      {"username", nullptr}, {"password", "old"},
                      {"pin", "1111"},       {"url", ""},
                      {"notes", ""}};
    // Only the PIN changed: one line, "***" on both sides.
    Json saved = before;
    // Null before and empty after count as the same, so the username adds no line.
    saved["username"] = "";
    saved["pin"] = "2222";
    const QList<VaultFieldChange> pinOnly = vaultFieldChanges(before, saved);
    ASSERT_EQ(pinOnly.size(), 1);
    EXPECT_EQ(pinOnly[0].labelKey, "vault.field_pin");
    // Both sides are "***", so neither the old nor the new PIN gets into the history, which stores
    // its notes as readable text.
    EXPECT_EQ(pinOnly[0].before + pinOnly[0].after, "******");
    const Json note = Json::parse(vaultChangeNote(pinOnly).toStdString());
    EXPECT_EQ(note["key"], "vault.history_fields_updated");
    EXPECT_EQ(note["namedArgs"], (Json{{"fields", "vault.field_pin"}, {"details", "vault.field_pin: *** → ***"}}));
    // A key the update took out of the map is not compared (the other-device password).
    Json kept = before;
    kept.erase("password");
    kept["title"] = "Safe 2";
    EXPECT_EQ(vaultFieldChanges(before, kept).size(), 1);

    struct Counts {
        const char* name;
        QStringList photosBefore, filesBefore, photosAfter, filesAfter;
        QStringList types;  // after "updated"
    };
    // Counted by kind: in the last case the PDFs go from 1 to 1 and give no step, while other
    // files go from 0 to 1 and give "file_added:1". "x.PDF?t=1" counts as a PDF in spite of its
    // capitals and the query behind the name.
    const Counts cases[] = {
        {"nothing changed", {}, {}, {}, {}, {}},
        {"one photo out, another in: no photo entry", {"a.jpg"}, {}, {"b.jpg"}, {}, {}},
        {"two photos added", {}, {}, {"a.jpg", "b.jpg"}, {}, {"photo_added:2"}},
        {"a PDF and a file removed", {}, {"x.PDF?t=1", "y.docx"}, {}, {}, {"pdf_removed:1", "file_removed:1"}},
        {"a file added, a PDF replaced", {}, {"x.pdf"}, {}, {"z.pdf", "n.txt"}, {"file_added:1"}},
    };
    for (const Counts& c : cases) {
        SCOPED_TRACE(c.name);
        // The same map goes in twice, so no field differs and every further step can come only
        // from the attachments.
        const QList<VaultHistoryStep> steps =
            vaultEditHistory(before, before, c.photosBefore, c.filesBefore, c.photosAfter, c.filesAfter);
        ASSERT_FALSE(steps.isEmpty());
        EXPECT_EQ(steps[0].type, "updated");
        EXPECT_FALSE(steps[0].note.has_value()) << "no field changed";
        QStringList types;
        // Starts at 1 because step 0 is the "updated" entry, which is written even if nothing
        // changed.
        for (qsizetype i = 1; i < steps.size(); ++i)
            types << steps[i].type + ":" + QString::number(steps[i].details["count"].get<int>());
        EXPECT_EQ(types, c.types);
    }
}

TEST(VaultFormRules, PicksUploadNamesAndContentTypes) {
    struct Name {
        int index, existing;
        const char* title;
        QString path;
    };
    // The path is user, prefix, time, index, then the title with a copy suffix. A slash in the
    // title becomes "-", since it would otherwise start a new folder, and a blank title becomes
    // "vault".
    const Name names[] = {
        {0, 0, "Safe/3 code", "u1/vault_img_1700000000000_0__Safe-3 code.jpg"},
        {1, 0, "Safe/3 code", "u1/vault_img_1700000000000_1__Safe-3 code-1.jpg"},
        {0, 2, "Safe/3 code", "u1/vault_img_1700000000000_0__Safe-3 code-2.jpg"},
        {1, 2, "Safe/3 code", "u1/vault_img_1700000000000_1__Safe-3 code-3.jpg"},
        {0, 0, "   ", "u1/vault_img_1700000000000_0__vault.jpg"},
    };
    // The suffix is the index plus the number of files already there: index 1 with 2 existing
    // files gives "-3". A sum of 0 adds no suffix.
    for (const Name& n : names)
        EXPECT_EQ(vaultUploadPath("u1", "vault_img", 1700000000000, n.index, n.title, n.index + n.existing, "jpg")
                      .toStdString(),
                  n.path.toStdString());

    // Only the last extension counts and its case does not matter, so "a.PNG" is an image and
    // "c.png.zip" is not.
    for (const char* image : {"a.PNG", "b.jpeg", "c.HEIC", "d.tif", "e.avif"}) EXPECT_TRUE(isVaultImageFileName(image));
    for (const char* doc : {"a.pdf", "b.docx", "noext", "c.png.zip"}) EXPECT_FALSE(isVaultImageFileName(doc));
    // An unknown or missing extension falls back to application/octet-stream.
    const std::pair<const char*, const char*> types[] = {
        {"x.PDF", "application/pdf"},
        {"x.jpeg", "image/jpeg"},
        {"x.webp", "image/webp"},
        {"x.heic", "image/heic"},
        {"x.txt", "application/octet-stream"},
        {"x", "application/octet-stream"},
    };
    for (const auto& [name, type] : types) EXPECT_EQ(vaultAttachmentContentType(name), type) << name;
}

}  // namespace
}  // namespace qw
