// The vault on two devices of one user, each with a key of its own: an entry
// made offline on one reaches the other readable; a device whose key was lost
// reads the other-device text and keeps the value when it saves unchanged; a
// kept conflict is answered through the vault repository; and no typed secret is
// left in a queue, a history, a kept conflict or the log on the way.
#include "data/queries/vault_dao.h"
#include "features/two_device_fixture.h"
#include "features/vault/vault_repo.h"
#include "features/vault_fixture.h"
#include "sync/encrypt_service.h"

#include <QFile>

namespace qw {
namespace {

using namespace synctest;

class VaultTwoDeviceTest : public TwoDeviceFixture {
protected:
    void SetUp() override {
        TwoDeviceFixture::SetUp();
        log::clearRing();
        EncryptService::resetInstance();
        repoA = std::make_unique<VaultRepo>(depsFor(*db));
        repoA->setSyncEngine(a.engine);
        repoA->setOfflineQueue(&a.queue);
        repoB = std::make_unique<VaultRepo>(depsFor(*b.db));
        repoB->setSyncEngine(b.engine);
        repoB->setOfflineQueue(&b.queue);
    }
    void TearDown() override {
        setConflictUpdateOperation("vault", {});
        repoA.reset();
        repoB.reset();
        EncryptService::resetInstance();
        TwoDeviceFixture::TearDown();
    }

    FeatureRepo::Deps depsFor(AppDatabase& database) {
        FeatureRepo::Deps d;
        d.client = client.get();
        d.database = &database;
        return d;
    }
    // The process has one key holder: each device's steps run under its own key.
    static void onDevice(char key) { useVaultKey(key); }

    Json fields(const char* password) {
        Json f = Json::object();
        f["title"] = "Supplier portal";
        f["search_title"] = "supplier portal";
        f["category"] = "vault.cat_accounts";
        f["username"] = "shop@example.com";
        f["password"] = password;
        f["pin"] = "";
        f["url"] = "";
        f["notes"] = "";
        f["image_urls"] = Json::array();
        f["pdf_urls"] = Json::array();
        return f;
    }
    QString storedPassword(AppDatabase& database, const QString& id) {
        const SqlResult r = database.selectBlocking("SELECT password FROM vault WHERE id = ?", {id});
        return r.isEmpty() ? QString() : r.at(0, 0).toText();
    }
    // Every place a typed secret must never be kept.
    QString everythingKept() {
        QString all;
        for (AppDatabase* d : {db.get(), b.db.get()}) {
            for (const char* sql : {"SELECT payload || ifnull(error_message, '') FROM sync_queue",
                                    "SELECT ifnull(note, '') || ifnull(details, '') FROM vault_history",
                                    "SELECT ifnull(password, '') || ifnull(pin, '') FROM vault"}) {
                const SqlResult r = d->selectBlocking(QString::fromLatin1(sql));
                for (int i = 0; i < r.rowCount(); ++i) all += r.at(i, 0).toText() + '\n';
            }
        }
        for (Device* d : {&a, &b}) {
            d->prefs->sync();
            QFile f(d->prefs->fileName());
            if (f.open(QIODevice::ReadOnly)) all += QString::fromUtf8(f.readAll());
        }
        return all + log::recentLines().join('\n');
    }

    std::unique_ptr<VaultRepo> repoA, repoB;
};

TEST_F(VaultTwoDeviceTest, AnEntryMadeOfflineReachesTheOtherDeviceReadable) {
    onDevice('a');
    state = ConnectivityState::offline;
    Json map = fields("hunter2");
    const QString id = await(repoA->insertEntry(map));
    const QString sealedOnA = storedPassword(*db, id);
    state = ConnectivityState::online;
    await(a.engine->drainPendingOps());
    EXPECT_EQ(textAt(*serverRow("vault", id), "password"), "hunter2") << "the backend holds it as typed";

    onDevice('b');
    await(b.pull->pullTable("vault", userId));
    const QString sealedOnB = storedPassword(*b.db, id);
    EXPECT_TRUE(EncryptService::isEncrypted(sealedOnB));
    EXPECT_NE(sealedOnB, sealedOnA) << "each device seals with its own key";
    const std::optional<VaultEntry> onB = await(repoB->getEntry(id));
    ASSERT_TRUE(onB);
    EXPECT_EQ(onB->password, QStringLiteral("hunter2"));
    EXPECT_FALSE(everythingKept().contains("hunter2"));
}

TEST_F(VaultTwoDeviceTest, ADeviceWithANewKeyKeepsTheValueWhenItSavesUnchanged) {
    onDevice('a');
    Json map = fields("hunter2");
    const QString id = await(repoA->insertEntry(map));
    // The keyring lost the key: a new one cannot read the stored cipher.
    const QString sealed = sealedElsewhere(QStringLiteral("hunter2"), 'a', 'n');
    exec("UPDATE vault SET password = ? WHERE id = ?", {sealed, id});
    onDevice('n');
    const std::optional<VaultEntry> read = await(repoA->getEntry(id));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->password, VaultEntry::encryptedElsewhereText());
    // The form saves what it shows, the other-device text included.
    Json changes = read->toJson();
    for (const char* k : {"id", "user_id", "user_email", "created_at", "updated_at"}) changes.erase(k);
    changes["notes"] = "edited on the device with the new key";
    await(repoA->updateEntry(id, changes));
    EXPECT_EQ(storedPassword(*db, id), sealed);
    EXPECT_EQ(textAt(*serverRow("vault", id), "password"), "hunter2");
    EXPECT_EQ(textAt(*serverRow("vault", id), "notes"), "edited on the device with the new key");
    onDevice('b');
    await(b.pull->pullTable("vault", userId));
    EXPECT_EQ(await(repoB->getEntry(id))->password, QStringLiteral("hunter2"));
}

TEST_F(VaultTwoDeviceTest, AKeptConflictIsAnsweredThroughTheRepositoryAndNoSecretIsLeftBehind) {
    onDevice('a');
    Json map = fields("first secret");
    const QString id = await(repoA->insertEntry(map));
    onDevice('b');
    await(b.pull->pullTable("vault", userId));

    state = ConnectivityState::offline;
    onDevice('a');
    Json onA{{"password", "secret from A"}, {"title", "Portal (A)"}};
    await(repoA->updateEntry(id, onA));
    onDevice('b');
    Json onB{{"password", "secret from B"}, {"notes", "ask for Tom"}};
    await(repoB->updateEntry(id, onB));

    state = ConnectivityState::online;
    onDevice('a');
    await(a.engine->drainPendingOps());
    // Device B's first push is refused with a detail that echoes the row.
    dev::Fault f;
    f.method = "PATCH";
    f.pathContains = "/rest/v1/vault";
    f.status = 400;
    f.body = R"({"code":"23514","message":"new row violates check constraint",)"
             R"("details":"Failing row contains (secret from B, ask for Tom).","hint":null})";
    server->injectFault(f);
    onDevice('b');
    setClock(Clock::nowUtc());
    await(b.engine->drainPendingOps());
    ASSERT_TRUE(b.store->conflicts().empty());
    advance(std::chrono::minutes(1));  // past the back-off
    await(b.engine->drainPendingOps());
    ASSERT_EQ(b.store->conflicts().size(), 1u);

    // B keeps its own version; the answer goes through the vault repository.
    VaultRepo::registerConflictUpdate(*repoB);
    makeHost(true);
    settleHost();
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_TRUE(b.store->conflicts().empty());
    // Online, the repository's update went to the backend at once: nothing waits in the queue.
    EXPECT_EQ(b.db->selectBlocking("SELECT COUNT(*) FROM sync_queue").at(0, 0).toInteger(), 0);
    const Json remote = *serverRow("vault", id);
    EXPECT_EQ(textAt(remote, "password"), "secret from B") << "typed, not this device's cipher";
    EXPECT_EQ(textAt(remote, "notes"), "ask for Tom");
    EXPECT_EQ(await(repoB->getEntry(id))->password, QStringLiteral("secret from B"));
    onDevice('a');
    await(a.pull->pullTable("vault", userId));
    EXPECT_EQ(await(repoA->getEntry(id))->password, QStringLiteral("secret from B"));

    const QString kept = everythingKept();
    for (const char* secret : {"first secret", "secret from A", "secret from B"})
        EXPECT_FALSE(kept.contains(secret)) << secret;
}

}  // namespace
}  // namespace qw
