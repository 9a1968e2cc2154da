// The stock item record and the writes of its own fields against the
// in-process stand-in backend: the row mapping, create on every road, the
// update that is marked sent only by the backend's answer, two devices
// editing one item, the duplicate look-up, the photo removal kept to the
// user's own folder, and the delete that takes the photo and history along.
#include "data/queries/inventory_dao.h"
#include "features/inventory/inventory_repo.h"
#include "support/wait_until.h"
#include "sync/file_upload_service.h"

#include "sync/sync_fixture.h"
#include <QFile>

namespace qw {
namespace {

using synctest::await;
using synctest::waitUntil;

// Runs the repo against the fixture's own database, client and engine. The checks look at four
// places: the local table through row, the waiting operations through queued, the backend's copy
// through serverRow, and the low-stock messages in notices. Tests switch between online and
// offline by assigning state, which also takes effect for a repo that already exists.
class InventoryRepoTest : public synctest::SyncFixture {
protected:
    // The base set-up comes first, because depsFor reads the client and the database it creates,
    // and the engine must exist before it is handed to the repo.
    void SetUp() override {
        SyncFixture::SetUp();
        repo = std::make_unique<InventoryRepo>(depsFor(client.get()));
        repo->setSyncEngine(&engine());
        // Stands in for the real notice: it writes one text such as "Pins=5" per call, so a test
        // can compare both the number of notices and their content.
        engine().hooks().notifyLowStock = [this](QString name, qint64 quantity) -> QCoro::Task<void> {
            notices << name + QLatin1Char('=') + QString::number(quantity);
            co_return;
        };
    }
    // The repo was given raw pointers to the client and the database, so it goes before the base
    // fixture takes those down.
    void TearDown() override {
        repo.reset();
        SyncFixture::TearDown();
    }

    // Takes the client as a parameter while the database stays the same, so that a test can build
    // a second repo over a client that is not signed in.
    FeatureRepo::Deps depsFor(BackendClient* backend) {
        FeatureRepo::Deps d;
        d.client = backend;
        d.database = db.get();
        return d;
    }

    // An item stored on the backend and pulled onto the device (synced, with its stamp).
    QString pulledItem(const QString& name, const QString& sku = {}, const QString& imageUrl = {}) {
        Json row = Json::object();
        row["name"] = name.toStdString();
        row["search_name"] = searchNameOf(name).toStdString();
        // An SKU or image URL left out goes in as JSON null rather than as an empty text, so these
        // items count as having none.
        row["sku"] = sku.isEmpty() ? Json() : Json(sku.toStdString());
        row["image_url"] = imageUrl.isEmpty() ? Json() : Json(imageUrl.toStdString());
        // 7 in stock over a threshold of 5 puts a new item above the low-stock limit; the notice
        // cases count down from these numbers.
        row["quantity"] = 7;
        row["critical_quantity"] = 5;
        row["price"] = 10.0;
        // Works only while state is online: the row has to be on the backend by the next line, and
        // the pull after it dereferences the backend row without a check.
        const QString id = await(repo->insertItem(row));
        EXPECT_TRUE(serverRow("inventory", id).has_value());
        pullFromServer(id);  // the backend's own stamp
        return id;
    }
    // Dereferences the look-up directly, so the item must exist and must not be marked deleted.
    Json storedMap(const QString& id) { return await(repo->getItemById(id))->toMap(); }
    // What a pull of the backend row leaves on the device.
    void pullFromServer(const QString& id) {
        const Json server = *serverRow("inventory", id);
        // The second argument marks the row as synced. Writing through the DAO bypasses the repo,
        // so nothing is queued for upload.
        await(db->dao<InventoryDao>().upsert(InventoryTableCompanion::fromMap(server, true)));
    }
    // Reads the table without looking at deleted_at, so a row marked deleted is still returned
    // here although getItemById no longer finds it.
    SqlResult row(const QString& id) { return query("SELECT * FROM inventory WHERE id = ?", {id}); }
    // Shortens the queue to texts such as "inventory INSERT", kept in queue order so that a
    // comparison also checks which operation goes up first.
    QStringList queued() {
        QStringList out;
        for (const auto& op : queue()) out << op.tableName_ + " " + op.operation;
        return out;
    }
    // Another device's edit of the same item: the backend stamps it anew.
    void otherDeviceEdits(const QString& id, Json patch) {
        // Goes through the client and past the repo: the backend's row changes while the local row
        // and the queue stay as they were, until pullFromServer is called.
        await(client->from("inventory").update(patch).eq("id", Json(id.toStdString())).execute());
    }

    std::unique_ptr<InventoryRepo> repo;
    QStringList notices;
};

// Reads a sparse row and checks what stands in for each missing value: texts become empty, price
// becomes 0, while subcategory, price_2 and updated_at stay unset, so that "none" can be told from
// a real value.
TEST_F(InventoryRepoTest, TheRecordReadsItsRowAndMapsInColumnOrder) {
    // Both stamps are texts that cannot be parsed. created_at then falls back to the present time,
    // and updated_at to no value.
    exec("INSERT INTO inventory (id, user_id, name, category, price, price_2, created_at, updated_at) VALUES "
         "('i', ?, 'Cylinder', 'inventory.cat_locks', NULL, NULL, 'not a time', 'not a time either')",
         {userId});
    const InventoryItem item = *await(repo->getItemById("i"));
    EXPECT_EQ(item.userEmail, "");
    EXPECT_EQ(item.searchName, "");
    EXPECT_EQ(item.sku, "");
    EXPECT_EQ(item.location, "");
    EXPECT_EQ(item.notes, "");
    EXPECT_FALSE(item.subcategory.has_value());
    EXPECT_EQ(item.price, 0.0);
    EXPECT_FALSE(item.price2.has_value());
    EXPECT_FALSE(item.updatedAt.has_value());
    // The fallback is the time of reading, so it can't be compared exactly; a difference of up to
    // 60000 ms, one minute, is accepted.
    EXPECT_LE(qAbs(item.createdAt.millisSinceEpoch() - Clock::nowUtc().millisSinceEpoch()), 60000);

    QStringList keys;
    const Json map = item.toMap();
    // The expected list is not alphabetical, so the check holds only while the Json type keeps its
    // keys in the order toMap inserted them.
    for (auto it = map.begin(); it != map.end(); ++it) keys << QString::fromStdString(it.key());
    EXPECT_EQ(keys.join(','), "id,user_id,user_email,name,search_name,sku,category,subcategory,location,quantity,"
                              "critical_quantity,cost_price,price,price_2,tax_rate,purchase_basis,purchase_tax_rate,"
                              "sale_location,pos_enabled,notes,image_url,created_at,updated_at");
    // Unset values are still present in the map as null keys, so the list of keys is the same
    // whether or not a field has a value.
    EXPECT_TRUE(map["subcategory"].is_null());
    EXPECT_TRUE(map["updated_at"].is_null());
    // The INSERT names neither quantity nor purchase_basis; 0 and "net" are what a row without
    // them ends up with.
    EXPECT_EQ(map["quantity"], 0);
    EXPECT_EQ(map["purchase_basis"], "net");
}

// Merges a partial change into a stored row and checks one resulting column per case. What matters
// is the difference between a key that is missing, a key that is null and a key with a value,
// since these three lead to different writes.
TEST_F(InventoryRepoTest, AChangeMapOverAStoredRow) {
    exec("INSERT INTO inventory (id, user_id, name, sku, quantity, cost_price, price, user_email, created_at, "
         "updated_at) VALUES ('i', ?, 'Cylinder', 'CY-1', 4, 1.5, 9.0, 'me@x', 'c0', 'u0')",
         {userId});
    struct Case {
        const char* name;
        const char* changes;
        const char* column;
        SqlValue expected;
    };
    // A default SqlValue() stands for SQL null. Null is treated by column: {"sku": null} clears
    // the SKU, but {"name": null} leaves "Cylinder" and a null updated_at leaves "u0". Numbers
    // take the column's type: 3.0 becomes the integer 3 for quantity, and 2 becomes the real 2.0
    // for cost_price.
    const Case cases[] = {
        {"a null name keeps the stored one", R"({"name": null})", "name", QStringLiteral("Cylinder")},
        {"a null SKU clears it", R"({"sku": null})", "sku", SqlValue()},
        {"no SKU key keeps it", R"({"notes": "n"})", "sku", QStringLiteral("CY-1")},
        {"a real quantity is written whole", R"({"quantity": 3.0})", "quantity", qint64(3)},
        {"a whole cost is written as a real", R"({"cost_price": 2})", "cost_price", 2.0},
        {"a null price is written as null", R"({"price": null})", "price", SqlValue()},
        {"the owner's e-mail is the row's", R"({"user_email": "other@x"})", "user_email", QStringLiteral("me@x")},
        {"a null stamp keeps the row's", R"({"updated_at": null})", "updated_at", QStringLiteral("u0")},
        {"a stamp is taken", R"({"updated_at": "u1"})", "updated_at", QStringLiteral("u1")},
    };
    // The row is read once and shared by the cases; fromRowWithChanges returns new columns and
    // nothing is written back, so no case builds on another.
    const InventoryTableData stored = *await(db->dao<InventoryDao>().findById(userId, "i"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ColumnMap columns =
            InventoryTableCompanion::fromRowWithChanges(stored, Json::parse(c.changes), false).toColumns();
        EXPECT_EQ(columns.value(QString::fromLatin1(c.column)), c.expected);
        // An edit must not carry deleted_at, or saving a form could overwrite a delete mark set in
        // the meantime.
        EXPECT_FALSE(columns.contains(QStringLiteral("deleted_at")));
        EXPECT_EQ(columns.value(QStringLiteral("is_synced")), SqlValue(false));
    }
    // A history entry with nothing but an id still has to be storable: type becomes "edit" and
    // change becomes 0, while new_quantity stays null because no quantity is known.
    const ColumnMap history = InventoryHistoryTableCompanion::fromMap(Json::parse(R"({"id": "h"})"), true).toColumns();
    EXPECT_EQ(history.value(QStringLiteral("type")), SqlValue(QStringLiteral("edit")));
    EXPECT_EQ(history.value(QStringLiteral("change")), SqlValue(qint64(0)));
    EXPECT_EQ(history.value(QStringLiteral("new_quantity")), SqlValue());
}

// The local row comes out the same on the three roads; what differs is where the insert stands
// afterwards. Either it is on the backend and marked synced, or it is unsynced with one INSERT in
// the queue.
TEST_F(InventoryRepoTest, CreateOnEveryRoad) {
    // refused arms a backend error for the case; synced is the outcome expected, and the last
    // three checks of the loop derive from it.
    struct Case {
        const char* name;
        ConnectivityState state;
        bool refused;
        bool synced;
    };
    const Case cases[] = {
        {"offline", ConnectivityState::offline, false, false},
        {"online", ConnectivityState::online, false, true},
        {"online, the backend refuses", ConnectivityState::online, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables are emptied and leftover faults dropped, so the queue compared below holds
        // nothing but this case's own operation.
        exec("DELETE FROM inventory");
        exec("DELETE FROM sync_queue");
        server->clearFaults();
        // The fault is limited to POST on the inventory path. A refusal with status 400 is handled
        // like a missing connection: the item stays on the device and waits.
        if (c.refused) failNext("/rest/v1/inventory", 400, "P0001", "refused by the test", "POST");
        state = c.state;
        // Only the name and quantity are given. insertItem fills in the rest, which the checks
        // below read back: category "Other", critical quantity 5 and the signed-in user's e-mail.
        const QString id = await(repo->insertItem(Json::parse(R"({"name": "Key blank", "quantity": 4})")));
        const SqlResult stored = row(id);
        ASSERT_EQ(stored.rowCount(), 1);
        EXPECT_EQ(stored.value(0, u"quantity").toInteger(), 4);
        EXPECT_EQ(stored.value(0, u"category").toText(), "Other");
        EXPECT_EQ(stored.value(0, u"critical_quantity").toInteger(), 5);
        EXPECT_EQ(stored.value(0, u"user_email").toText(), "owner@example.com");
        EXPECT_EQ(stored.value(0, u"is_synced").toBool(), c.synced);
        // is_synced, the queue and the backend row must agree. A row marked synced without being
        // on the backend, or unsynced without a queue entry, would never be sent.
        EXPECT_EQ(queued(), c.synced ? QStringList() : QStringList{"inventory INSERT"});
        EXPECT_EQ(serverRow("inventory", id).has_value(), c.synced);
    }
}

// Follows one edit through three stages: written locally while the request hangs, confirmed once
// the answer arrives, and then a second edit that is refused, queued and sent later by the drain.
TEST_F(InventoryRepoTest, AnUpdateIsMarkedSentOnlyByTheBackendsAnswer) {
    const QString id = pulledItem("Cylinder");
    // Holds PATCH requests to the inventory path without an answer. That opens the gap between the
    // local write and the backend's reply, which would otherwise be too short to look into.
    dev::Fault hang;
    hang.method = "PATCH";
    hang.pathContains = "/rest/v1/inventory";
    hang.hang = true;
    server->injectFault(hang);

    Json changes = Json::parse(R"({"notes": "drawer 3"})");
    // The task starts running at the call and is kept in a variable instead of being awaited;
    // awaiting it here would block on the hanging request.
    QCoro::Task<void> running = repo->updateItem(id, changes);
    ASSERT_TRUE(waitUntil([&] { return row(id).value(0, u"notes").toText() == "drawer 3"; }, 10000));
    // The backend has not answered: the edit is not marked as sent.
    EXPECT_EQ(row(id).value(0, u"is_synced").toInteger(), 0);

    server->clearFaults();  // the connection breaks; the request is sent again and answered
    // A task can be moved but not copied, hence the move. It finishes once the repeated request
    // has been answered, so the checks below see the final state.
    await(std::move(running));
    Json server = *serverRow("inventory", id);
    EXPECT_EQ(server["notes"], "drawer 3");
    EXPECT_EQ(row(id).value(0, u"is_synced").toInteger(), 1);
    // The backend's stamp, in the device's own text form.
    const std::optional<Instant> serverStamp = parseUtcDateTime(server["updated_at"]);
    ASSERT_TRUE(serverStamp.has_value());
    // Both sides go through the same formatting. The backend may write the same instant
    // differently, so its raw text is not compared with the stored one.
    EXPECT_EQ(row(id).value(0, u"updated_at").toText(), toUtcIso(*serverStamp));
    EXPECT_TRUE(queue().empty());

    // Refused: it stays unsynced and waits in the queue until the backend takes it.
    failNext("/rest/v1/inventory", 500, "XX000", "the backend is down", "PATCH");
    Json more = Json::parse(R"({"location": "van"})");
    // A status of 500 does not surface as an exception: updateItem returns normally, with the
    // local row changed and an UPDATE waiting.
    await(repo->updateItem(id, more));
    EXPECT_EQ(row(id).value(0, u"location").toText(), "van");
    EXPECT_EQ(row(id).value(0, u"is_synced").toInteger(), 0);
    EXPECT_EQ(queued(), QStringList{"inventory UPDATE"});
    EXPECT_NE((*serverRow("inventory", id))["location"], "van");
    // The fault was used up by the first attempt, so the same change gets through this time.
    drain();
    EXPECT_TRUE(queue().empty());
    server = *serverRow("inventory", id);
    EXPECT_EQ(server["location"], "van");
    // The queued change must not undo the earlier one: after location went up, notes still has its
    // value from the first edit.
    EXPECT_EQ(server["notes"], "drawer 3");
    EXPECT_EQ(row(id).value(0, u"is_synced").toInteger(), 1);
}

// An update that matches no row on the backend is no success. If it were taken for one, the note
// would be marked as sent and lost, because the insert still waiting was queued before the note
// existed.
TEST_F(InventoryRepoTest, AnUpdateTheBackendHasNoRowForWaitsInTheQueue) {
    state = ConnectivityState::offline;
    Json fields = Json::parse(R"({"name": "Padlock", "quantity": 2})");
    const QString id = await(repo->insertItem(fields));
    ASSERT_EQ(queued(), QStringList{"inventory INSERT"});

    // Online again before the insert has gone up: the backend updates no row.
    state = ConnectivityState::online;
    Json changes = Json::parse(R"({"notes": "back shelf"})");
    // The connection works and the request is answered, yet the row stays unsynced because the
    // answer contains no updated row.
    await(repo->updateItem(id, changes));
    EXPECT_EQ(row(id).value(0, u"is_synced").toInteger(), 0);
    // The order counts: the drain has to send the insert first, or the update would again find no
    // row to change.
    EXPECT_EQ(queued(), (QStringList{"inventory INSERT", "inventory UPDATE"}));

    drain();
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ((*serverRow("inventory", id))["notes"], "back shelf");
}

// Saves a form on this device after another device changed the same item. The map read when the
// form was opened serves as the base: a field equal to the base is not an edit of this device, and
// a field that differs from it is.
TEST_F(InventoryRepoTest, TwoDevicesEditingOneItem) {
    std::vector<std::pair<QString, Json>> conflicts;
    // Records the table, the id and the payload of a reported conflict and answers that it was
    // kept, so the drain can go on.
    engine().hooks().recordStaleConflict = [&](QString table, QString recordId, Json payload, Json,
                                               Json) -> QCoro::Task<StaleConflictOutcome> {
        conflicts.emplace_back(table + "/" + recordId, payload);
        co_return StaleConflictOutcome::kept;
    };
    // otherDevice and thisDevice are the two edits as JSON text. key names the field whose value
    // is looked up in the conflict's payload, and is used only where conflict is true.
    struct Case {
        const char* name;
        const char* otherDevice;
        const char* thisDevice;
        const char* key;
        const char* serverKeeps;  // JSON of the server's values afterwards
        bool conflict;
    };
    // In the first case the form sends name "Cylinder" and price 12.5. The name equals the base,
    // so only the price counts and the backend ends with "Cylinder XL" and 12.5. In the second,
    // "Cylinder S" differs from the base "Cylinder" while the backend already holds "Cylinder XL":
    // the backend's name stays and this device's goes to the conflict hook.
    const Case cases[] = {
        {"different fields both survive", R"({"name": "Cylinder XL"})", R"({"name": "Cylinder", "price": 12.5})",
         "price", R"({"name": "Cylinder XL", "price": 12.5})", false},
        {"the same field goes to the conflict path", R"({"name": "Cylinder XL"})", R"({"name": "Cylinder S"})", "name",
         R"({"name": "Cylinder XL"})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        conflicts.clear();
        const QString id = pulledItem("Cylinder");
        // Has to be read before the other device's edit is pulled. Read afterwards, the base would
        // hold "Cylinder XL", and the unchanged "Cylinder" in the form would look like an edit
        // made here.
        const Json form = storedMap(id);  // this device opens the form
        otherDeviceEdits(id, Json::parse(c.otherDevice));
        pullFromServer(id);  // the other device's edit arrives before the save

        Json changes = Json::parse(c.thisDevice);
        await(repo->updateItem(id, changes, form));
        drain();
        const Json server = *serverRow("inventory", id);
        const Json keeps = Json::parse(c.serverKeeps);
        for (auto it = keeps.begin(); it != keeps.end(); ++it) EXPECT_EQ(server[it.key()], it.value()) << it.key();
        ASSERT_EQ(conflicts.size(), c.conflict ? 1u : 0u);
        if (c.conflict) {
            EXPECT_EQ(conflicts[0].first, "inventory/" + id);
            // The losing value must be in the payload, since the backend's row no longer shows it.
            EXPECT_EQ(conflicts[0].second[c.key], Json::parse(c.thisDevice)[c.key]);
        }
    }
}

// The first half checks that an item marked deleted takes no edits; the second brings the same
// item back and counts it down past its threshold.
TEST_F(InventoryRepoTest, UpdateOfAGoneItemAndTheLowStockNotice) {
    const QString id = pulledItem("Pins");
    // Offline, the updates are purely local. The notice depends on the stored and the new
    // quantity, not on the backend's answer.
    state = ConnectivityState::offline;
    exec("DELETE FROM sync_queue");
    exec("UPDATE inventory SET deleted_at = 'x' WHERE id = ?", {id});
    Json ignored = Json::parse(R"({"notes": "gone"})");
    // The call returns without an error, but it neither writes the row nor queues an operation, so
    // a late save cannot bring back a deleted item.
    await(repo->updateItem(id, ignored));
    EXPECT_NE(row(id).value(0, u"notes").toText(), "gone");
    EXPECT_TRUE(queue().empty());
    exec("UPDATE inventory SET deleted_at = NULL WHERE id = ?", {id});

    struct Case {
        const char* changes;
        QStringList notices;
    };
    // The cases share one item and build on each other: 7, 5, 4, 9, 2. A notice is due when the
    // quantity goes from above the threshold to it or below it. 7 to 5 crosses the threshold of 5;
    // 5 to 4 was there already; 9 to 2 does not, because the same change lowers the threshold to
    // 0. Another order would give other results.
    const Case cases[] = {
        {R"({"quantity": 5})", {"Pins=5"}},  // 7 -> 5 at threshold 5
        {R"({"quantity": 4})", {}},          // already at the threshold
        {R"({"quantity": 9})", {}},          // up
        {R"({"quantity": 2, "critical_quantity": 0})", {}},
        {R"({"notes": "no quantity"})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.changes);
        notices.clear();
        Json changes = Json::parse(c.changes);
        await(repo->updateItem(id, changes));
        EXPECT_EQ(notices, c.notices);
    }
}

// A duplicate is found by its normalised name or by its SKU. The look-up can leave out one item,
// as is needed when that item itself is being edited.
TEST_F(InventoryRepoTest, FindDuplicate) {
    // The double space is deliberate: the case with "euro cylinder" has to match despite its
    // single space and lower-case letters.
    const QString cylinder = pulledItem("Euro  Cylinder", "AB-12");
    // An item without an SKU, so that searching for an empty SKU has something it could wrongly
    // match.
    pulledItem("Padlock", "");
    struct Case {
        const char* name;
        std::optional<QString> exclude;
        QString itemName;
        std::optional<QString> sku;
        bool found;
    };
    // In the exclusion case both the name and the SKU match the excluded item, so neither of the
    // two ways may return it.
    const Case cases[] = {
        {"the same name key with other spacing", std::nullopt, "euro cylinder", std::nullopt, true},
        {"the SKU in other letter case", std::nullopt, "Something", QStringLiteral("ab-12"), true},
        {"an empty SKU never matches", std::nullopt, "Something", QStringLiteral(""), false},
        {"the excluded item is never returned", cylinder, "Euro Cylinder", QStringLiteral("AB-12"), false},
        {"nothing alike", std::nullopt, "Door", QStringLiteral("ZZ"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<InventoryTableData> found = await(repo->findDuplicate(c.exclude, c.itemName, c.sku));
        EXPECT_EQ(found.has_value(), c.found);
        if (found) {
            EXPECT_EQ(found->id, cylinder);
        }
    }
}

// Tries URLs that lie outside the user's folder or are oddly formed, and checks that the repo
// drops them before a request goes out, rather than leaving the decision to the backend.
TEST_F(InventoryRepoTest, APhotoIsRemovedOnlyFromTheUsersOwnFolder) {
    // A second signed-in user with a photo of their own gives the URLs for the foreign folder a
    // real object to point at.
    const std::unique_ptr<BackendClient> other = makeClient();
    const QString otherId = signUp(*other, "other@example.com");
    await(client->upload("inventory-images", userId + "/mine.jpg", "M", UploadOptions{}));
    await(other->upload("inventory-images", otherId + "/theirs.jpg", "T", UploadOptions{}));
    const QString base = client->publicUrl("inventory-images", QString());
    struct Case {
        const char* name;
        QString url;
        bool asksTheBackend;
    };
    // The paths that climb out begin with the user's own folder, so comparing the start of the
    // path would not be enough; the "%2E%2E" form is the same climb in URL encoding. The double
    // slash is turned down although it stays within the own folder. The valid URL comes last, so
    // mine.jpg still exists during the other cases.
    const Case cases[] = {
        {"another user's folder", client->publicUrl("inventory-images", otherId + "/theirs.jpg"), false},
        {"climbing out of the own folder", base + userId + "/../" + otherId + "/theirs.jpg", false},
        {"climbing out, encoded", base + userId + "/%2E%2E/" + otherId + "/theirs.jpg", false},
        {"an empty segment", base + userId + "//mine.jpg", false},
        {"the bucket itself", base, false},
        {"a local path", dir.path() + "/Quillworth/inventory_img_1.jpg", false},
        {"the own object", client->publicUrl("inventory-images", userId + "/mine.jpg"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The request count shows whether anything was sent at all. A photo that is still there
        // would not prove it, as the backend could have refused the request.
        const int before = server->requestCount();
        await(repo->deleteImage(c.url));
        EXPECT_EQ(server->requestCount() > before, c.asksTheBackend);
    }
    EXPECT_FALSE(objectExists("inventory-images", userId + "/mine.jpg"));
    EXPECT_TRUE(objectExists("inventory-images", otherId + "/theirs.jpg"));
}

// Deletes two items offline, one with a photo and history and one without, then goes online and
// checks that the queued operation carried enough to clean up all of it.
TEST_F(InventoryRepoTest, DeletingOfflineHidesAtOnceAndTheSyncRemovesRowPhotoAndHistory) {
    const QString photoPath = userId + "/item.jpg";
    await(client->upload("inventory-images", photoPath, "P", UploadOptions{}));
    const QString id = pulledItem("Remote key", "", client->publicUrl("inventory-images", photoPath));
    const QString plain = pulledItem("Plain key");
    // Added while still online, so the history entry is on the backend and there is something for
    // the later clean-up to remove.
    await(repo->addHistory(id, Json::parse(R"({"type": "edit"})")));
    ASSERT_EQ(server->store().select("inventory_history", caller()).size(), 1u);

    state = ConnectivityState::offline;
    await(repo->deleteItem(id));
    await(repo->deleteItem(plain));
    // Hidden before any contact with the backend: both the single look-up and the list leave the
    // items out at once.
    EXPECT_FALSE(await(repo->getItemById(id)).has_value());
    EXPECT_EQ(await(repo->listItems()).size(), 0u);
    const std::vector<SyncQueueTableData> ops = queue();
    ASSERT_EQ(ops.size(), 2u);
    // The queue entry itself names the photo's URL and the history table with its linking column,
    // so the sync does not depend on the local row still being readable.
    const Json payload = payloadOf(ops[0]);
    EXPECT_EQ(payload["storage_urls"], Json::array({client->publicUrl("inventory-images", photoPath).toStdString()}));
    EXPECT_EQ(payload["history_cleanup"], Json::parse(R"({"table": "inventory_history", "column": "item_id"})"));
    // Without a photo the key is still there and holds an empty array.
    EXPECT_EQ(payloadOf(ops[1])["storage_urls"], Json::array());
    // Up to here the backend knows nothing of the delete.
    EXPECT_TRUE(serverRow("inventory", id).has_value());

    state = ConnectivityState::online;
    drain();
    EXPECT_TRUE(queue().empty());
    EXPECT_FALSE(serverRow("inventory", id).has_value());
    EXPECT_FALSE(serverRow("inventory", plain).has_value());
    EXPECT_FALSE(objectExists("inventory-images", photoPath));
    EXPECT_TRUE(server->store().select("inventory_history", caller()).empty());

    const std::unique_ptr<BackendClient> signedOut = makeClient();
    // Shares the database with the signed-in repo, so the missing user is the only difference.
    InventoryRepo anonymous(depsFor(signedOut.get()));
    try {
        await(anonymous.deleteItem(plain));
        ADD_FAILURE() << "deleted without a user";
    } catch (const std::exception& e) {
        // The exact text is compared, so an exception from some other cause would not pass for the
        // missing user.
        EXPECT_STREQ(e.what(), "Not authenticated");
    }
}

// Takes a photo along both ways. Online it goes up at once and the result is its public URL;
// offline the result is a local path, which the item stores until the upload queue replaces it.
TEST_F(InventoryRepoTest, APhotoUploadsOrWaitsForTheConnectionAndThenReplacesItsLocalPath) {
    // The length of 8 is given explicitly and 16 filler bytes follow; the 24 bytes are compared
    // whole after the download.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(16, 'p');
    // A refused upload gives no value; the empty text lets the comparison below fail with a
    // readable message instead of dereferencing nothing.
    const QString online = await(repo->uploadImage(userId + "/inventory_img_1_0__cylinder.png", png)).value_or("");
    EXPECT_EQ(online, client->publicUrl("inventory-images", userId + "/inventory_img_1_0__cylinder.png"));
    PublicFetch fetched = fetchPublic("inventory-images", userId + "/inventory_img_1_0__cylinder.png");
    EXPECT_EQ(fetched.body, png);
    EXPECT_EQ(fetched.headers["content-type"], "image/png");

    // Offline: a local copy waits in the upload queue; the new item takes its path.
    state = ConnectivityState::offline;
    const QString path = userId + "/inventory_img_2_0__key.jpg";
    // Here the result is a path on this device, recognisable by its leading slash, and not a URL.
    const QString local = await(repo->uploadImage(path, "\xFF\xD8\xFFjpeg")).value_or("");
    ASSERT_TRUE(local.startsWith('/')) << local.toStdString();
    EXPECT_TRUE(QFile::exists(local));
    Json map = Json::object();
    map["name"] = "Key";
    map["image_url"] = local.toStdString();
    const QString id = await(repo->insertItem(map));
    // The photo was queued before the item had an id. The local path is what links the two, so
    // this has to come after the insert, and before the drain, which needs the id to find the row
    // to update.
    await(repo->fixUploadQueueParentId(local, id));
    EXPECT_EQ(query("SELECT parent_id FROM file_upload_queue").value(0, u"parent_id").toText(), id);

    state = ConnectivityState::online;
    // One drain does three things: it uploads the file, writes the public URL over the local path
    // in the item's row, and removes the local copy.
    await(FileUploadService::instance().drainQueue());
    EXPECT_EQ(row(id).value(0, u"image_url").toText(), client->publicUrl("inventory-images", path));
    EXPECT_TRUE(objectExists("inventory-images", path));
    EXPECT_FALSE(QFile::exists(local));

    // A path that climbs out is refused; the caller keeps its photo.
    EXPECT_FALSE(await(repo->uploadImage("../" + path, "x")).has_value());
}

// Queues two uploads without a parent and asks for both to be linked. Only the one whose photo is
// a local file may get its item's id.
TEST_F(InventoryRepoTest, AQueuedUploadOfALocalFileGetsItsItem) {
    for (const char* path : {"/home/u/.local/share/Quillworth/a.jpg", "https://x/inventory-images/a.jpg"})
        exec("INSERT INTO file_upload_queue (user_id, bucket_name, file_path_local, file_path_remote, content_type, "
             "parent_table, parent_id, parent_column, created_at) VALUES (?, 'inventory-images', ?, 'r', "
             "'image/jpeg', 'inventory', '', 'image_url', 'now')",
             {userId, QString::fromLatin1(path)});
    await(repo->fixUploadQueueParentId("/home/u/.local/share/Quillworth/a.jpg", "item-1"));
    // This text equals the stored file_path_local exactly and still must not match: a web address
    // means that the photo is already uploaded.
    await(repo->fixUploadQueueParentId("https://x/inventory-images/a.jpg", "item-2"));
    // Sorted by id, the rows come back in the order of insertion: the local path first, then the
    // web address.
    const SqlResult r = query("SELECT parent_id FROM file_upload_queue ORDER BY id");
    EXPECT_EQ(r.value(0, u"parent_id").toText(), "item-1");
    EXPECT_EQ(r.value(1, u"parent_id").toText(), "");
}

}  // namespace
}  // namespace qw
