// The vault on two devices of one user: every way to the backend leaves the
// secrets there only encrypted, read back by a device with the same key and shown
// as the other-device text by one with a key of its own; a device whose key was
// lost keeps the value when it saves unchanged; a kept conflict is answered
// through the vault repository; and no typed secret is left in a queue, a
// history, a kept conflict or the log on the way.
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

// Every road by which an entry reaches the backend: the backend stores the secrets only
// in their encrypted form, which this device's key opens and a device holding the same
// key reads back as typed.
TEST_F(VaultTwoDeviceTest, EveryRoadToTheBackendCarriesOnlyTheEncryptedForm) {
    const QString password = QStringLiteral("Sup3rS3cret!");
    const QString pin = QStringLiteral("73915");
    Json typed = fields("Sup3rS3cret!");
    typed["pin"] = "73915";
    const Json secrets{{"password", "Sup3rS3cret!"}, {"pin", "73915"}};
    enum class Way { create, edit, conflict };
    struct Road {
        const char* name;
        Way way;
        bool offline;  // written offline, then pushed
    };
    const Road roads[] = {
        {"online create", Way::create, false},
        {"offline create, then the push", Way::create, true},
        {"online edit", Way::edit, false},
        {"offline edit, then the push", Way::edit, true},
        {"conflict answered with this device's version", Way::conflict, true},
    };
    // Leaves the entry on the backend by the road; gives its id.
    auto walk = [&](const Road& road) {
        Json map = road.way == Way::create ? typed : fields("old password");
        if (road.way != Way::create) await(repoA->insertEntry(map));
        if (road.way == Way::conflict) await(b.pull->pullTable("vault", userId));
        if (road.offline) state = ConnectivityState::offline;
        QString id = textAt(map, "id");
        if (road.way == Way::create) id = await(repoA->insertEntry(map));
        Json changes = secrets;
        if (road.way == Way::edit) await(repoA->updateEntry(id, changes));
        if (road.way == Way::conflict) {
            Json onA{{"password", "other password"}, {"title", "Portal (A)"}};
            await(repoA->updateEntry(id, onA));
            await(repoB->updateEntry(id, changes));
        }
        state = ConnectivityState::online;
        await(a.engine->drainPendingOps());
        if (road.way != Way::conflict) return id;
        await(b.engine->drainPendingOps());
        EXPECT_EQ(b.store->conflicts().size(), 1u);
        VaultRepo::registerConflictUpdate(*repoB);
        makeHost(true);
        settleHost();
        EXPECT_TRUE(b.store->conflicts().empty());
        // The sheet showed the other device's password as typed, not as cipher.
        EXPECT_EQ(sheets.size(), 1u);
        bool shown = false;
        for (const ConflictFieldDiff& d : sheets.empty() ? std::vector<ConflictFieldDiff>{} : sheets.back().shown)
            if (d.field.column == u"password") shown = d.remoteValue == Json("other password");
        EXPECT_TRUE(shown);
        host.reset();
        setConflictUpdateOperation("vault", {});
        return id;
    };
    // Both devices hold one key (restored from the same keyring).
    onDevice('s');
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        const QString id = walk(road);
        for (AppDatabase* d : {db.get(), b.db.get()})
            EXPECT_EQ(d->selectBlocking("SELECT COUNT(*) FROM sync_queue").at(0, 0).toInteger(), 0) << "all sent";
        const std::optional<Json> remote = serverRow("vault", id);
        ASSERT_TRUE(remote);
        for (const auto& [key, clear] : {std::pair{"password", password}, std::pair{"pin", pin}}) {
            const QString stored = textAt(*remote, key);
            EXPECT_TRUE(EncryptService::isEncrypted(stored)) << key << ": " << stored.toStdString();
            EXPECT_FALSE(stored.contains(clear)) << key;
            EXPECT_EQ(EncryptService::instance().decrypt(stored).value_or("<none>"), clear) << key;
        }
        await(b.pull->pullTable("vault", userId));
        const std::optional<VaultEntry> onB = await(repoB->getEntry(id));
        ASSERT_TRUE(onB);
        EXPECT_EQ(onB->password.value_or("<null>"), password);
        EXPECT_EQ(onB->pin.value_or("<null>"), pin);
    }
    // Nowhere on the backend, in no table.
    for (const char* table : {"vault", "vault_history"}) {
        const QString all = QString::fromStdString(Json(server->store().select(table, caller())).dump());
        EXPECT_FALSE(all.contains(password)) << table;
        EXPECT_FALSE(all.contains(pin)) << table;
    }
}

TEST_F(VaultTwoDeviceTest, AnEntryMadeOfflineIsReadableOnlyUnderItsKey) {
    onDevice('a');
    state = ConnectivityState::offline;
    Json map = fields("hunter2");
    const QString id = await(repoA->insertEntry(map));
    state = ConnectivityState::online;
    await(a.engine->drainPendingOps());
    const QString sent = textAt(*serverRow("vault", id), "password");
    EXPECT_TRUE(EncryptService::isEncrypted(sent));

    // A device with a key of its own keeps the value as it came and cannot read it.
    onDevice('b');
    await(b.pull->pullTable("vault", userId));
    EXPECT_EQ(storedPassword(*b.db, id), sent);
    const std::optional<VaultEntry> onB = await(repoB->getEntry(id));
    ASSERT_TRUE(onB);
    EXPECT_EQ(onB->password, VaultEntry::encryptedElsewhereText());
    EXPECT_FALSE(everythingKept().contains("hunter2"));
}

TEST_F(VaultTwoDeviceTest, ADeviceWithANewKeyKeepsTheValueWhenItSavesUnchanged) {
    onDevice('a');
    Json map = fields("hunter2");
    const QString id = await(repoA->insertEntry(map));
    const QString sent = textAt(*serverRow("vault", id), "password");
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
    EXPECT_EQ(textAt(*serverRow("vault", id), "password"), sent) << "not sent again";
    EXPECT_EQ(textAt(*serverRow("vault", id), "notes"), "edited on the device with the new key");
    // A device that still holds the old key reads it.
    onDevice('a');
    await(b.pull->pullTable("vault", userId));
    EXPECT_EQ(await(repoB->getEntry(id))->password, QStringLiteral("hunter2"));
}

TEST_F(VaultTwoDeviceTest, AKeptConflictIsAnsweredThroughTheRepositoryAndNoSecretIsLeftBehind) {
    // Both devices hold one key, so each reads what the other wrote.
    onDevice('s');
    Json map = fields("first secret");
    const QString id = await(repoA->insertEntry(map));
    await(b.pull->pullTable("vault", userId));

    state = ConnectivityState::offline;
    Json onA{{"password", "secret from A"}, {"title", "Portal (A)"}};
    await(repoA->updateEntry(id, onA));
    Json onB{{"password", "secret from B"}, {"notes", "ask for Tom"}};
    await(repoB->updateEntry(id, onB));

    state = ConnectivityState::online;
    await(a.engine->drainPendingOps());
    // Device B's first push is refused with a detail that echoes the row.
    dev::Fault f;
    f.method = "PATCH";
    f.pathContains = "/rest/v1/vault";
    f.status = 400;
    f.body = R"({"code":"23514","message":"new row violates check constraint",)"
             R"("details":"Failing row contains (secret from B, ask for Tom).","hint":null})";
    server->injectFault(f);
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
    EXPECT_TRUE(EncryptService::isEncrypted(textAt(remote, "password")));
    EXPECT_EQ(EncryptService::instance().decrypt(textAt(remote, "password")).value_or("<none>"), "secret from B");
    EXPECT_EQ(textAt(remote, "notes"), "ask for Tom");
    EXPECT_EQ(await(repoB->getEntry(id))->password, QStringLiteral("secret from B"));
    await(a.pull->pullTable("vault", userId));
    EXPECT_EQ(await(repoA->getEntry(id))->password, QStringLiteral("secret from B"));

    const QString kept = everythingKept();
    for (const char* secret : {"first secret", "secret from A", "secret from B"})
        EXPECT_FALSE(kept.contains(secret)) << secret;
}

}  // namespace
}  // namespace qw
