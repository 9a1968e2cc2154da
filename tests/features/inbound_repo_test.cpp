// Inbound orders against the in-process stand-in backend: the lines as the
// items column holds them, the partial rows of a change map, the list's
// overdue and search filters, the writes that stay unsent until the backend
// has them, and the receipt into stock with its reversal through the stock
// rule, online, offline and on a second device.
#include "data/queries/inbound_orders_dao.h"
#include "features/inbound/inbound_order_save.h"
#include "features/inbound/inbound_repo.h"
#include "support/time_zone_scope.h"
#include "sync/initial_sync.h"
#include "sync/sync_fixture.h"

#include <stdexcept>

namespace qw {
namespace {

using synctest::await;

TEST(InboundRecordTest, LinesFromTheItemsColumn) {
    struct Case {
        const char* items;
        qint64 lines;
        qint64 firstQuantity;
    };
    // The column's text is read all or nothing: in the fourth case the quantity is a string, and
    // the second line, which has no fault, is dropped as well. Numbers are more lenient, with 2.7
    // cut to 2. A line without a quantity counts as 0 here.
    const Case cases[] = {
        {"{}", 0, 0},
        {"", 0, 0},
        {"not json", 0, 0},
        {R"([{"name":"a","quantity":"2"},{"name":"b"}])", 0, 0},  // one bad line: none at all
        {R"([{"name":"a","quantity":2.7}])", 1, 2},
        {R"([{"name":"a","unitCost":4}])", 1, 0},
    };
    for (const Case& c : cases) {
        InboundOrdersTableData row;
        row.id = "o";
        row.items = QString::fromUtf8(c.items);
        const InboundOrder o = InboundOrder::fromRow(row);
        EXPECT_EQ(qint64(o.items.size()), c.lines) << c.items;
        // The first line is looked at when there is one, since indexing an empty list would be
        // undefined.
        if (!o.items.empty()) {
            EXPECT_EQ(o.items[0].quantity, c.firstQuantity) << c.items;
        }
    }
    // A line keeps what it reads through its map; the form line reads absent keys its own way.
    const Json line = Json::parse(R"({"name":"a","unitCost":4,"purchase_basis":"gross","purchase_tax_rate":19})");
    // The record reads the snake_case unit_cost alone, so unitCost 4 is lost and the cost is 0.
    // The draft made from the same line below accepts both spellings and gets 4.
    const InboundOrderItem item = InboundOrderItem::fromJson(line);
    EXPECT_EQ(item.unitCost, 0.0);
    EXPECT_EQ(InboundOrderItem::fromJson(item.toMap()).toMap(), item.toMap());
    const InboundItemDraft draft = InboundItemDraft::fromItem(line);
    EXPECT_EQ(draft.unitCost, 4.0);
    EXPECT_EQ(draft.quantity, 1);
    // The draft's map adds values that the line did not have: a total of 1 x 4.0, from the default
    // quantity and the cost as entered, and a critical quantity of 5 where none was given.
    EXPECT_EQ(draft.toMap()["total_cost"], 4.0);
    EXPECT_EQ(draft.toMap()["critical_quantity"], 5);
}

TEST(InboundRecordTest, AChangeMapMovesOnlyWhatItNames) {
    InboundOrdersTableData row;
    row.id = "o";
    row.userId = "u";
    row.orderNumber = "PO-1";
    row.supplierName = "Acme";
    row.status = "pending";
    row.items = R"([{"name":"a"}])";
    row.totalItems = 3;
    row.createdAt = "c0";
    struct Case {
        const char* changes;
        const char* column;
        SqlValue expected;
    };
    // What a null does depends on the column: it clears the supplier's name, leaves the order
    // number as it was and sets the item count to 0. Items that are not a list are ignored, while
    // an empty list is a real change. The ids come from the row, so a change map cannot move an
    // order to another id or user.
    const Case cases[] = {
        {R"({"supplier_name":null})", "supplier_name", SqlValue()},
        {R"({"order_number":null})", "order_number", SqlValue(QStringLiteral("PO-1"))},
        {R"({"items":5})", "items", SqlValue(QStringLiteral(R"([{"name":"a"}])"))},
        {R"({"items":[]})", "items", SqlValue(QStringLiteral("[]"))},
        {R"({"total_items":null})", "total_items", SqlValue(qint64(0))},
        {R"({"id":"x","user_id":"v","created_at":"c9","expected_updated_at":"e"})", "id",
         SqlValue(QStringLiteral("o"))},
        {R"({"user_id":"v"})", "user_id", SqlValue(QStringLiteral("u"))},
    };
    for (const Case& c : cases) {
        const ColumnMap cols =
            InboundOrdersTableCompanion::fromRowWithChanges(row, Json::parse(c.changes), false).toColumns();
        // Without this check a column missing from the map would yield a null value and look like
        // a cleared one, which is what the first case expects.
        ASSERT_TRUE(cols.contains(QString::fromLatin1(c.column))) << c.changes;
        EXPECT_EQ(cols.value(QString::fromLatin1(c.column)), c.expected) << c.changes;
        // Each change map leaves the row marked unsent, whatever it names.
        EXPECT_EQ(cols.value(QStringLiteral("is_synced")), SqlValue(false));
    }
}

class InboundRepoTest : public synctest::SyncFixture {
protected:
    // The base set-up comes first, because the repo is given its database, client and engine.
    void SetUp() override {
        SyncFixture::SetUp();
        repo = std::make_unique<InboundRepo>(depsFor(db.get()));
        repo->setSyncEngine(&engine());
    }
    // The repo holds plain pointers to the client and the database, so it has to go before the
    // base class takes those down.
    void TearDown() override {
        repo.reset();
        SyncFixture::TearDown();
    }
    // The database is a parameter so that a test can open a repo on a second device while using
    // the same client. The pointers are borrowed and must outlive the repo.
    FeatureRepo::Deps depsFor(AppDatabase* database) {
        FeatureRepo::Deps d;
        d.client = client.get();
        d.database = database;
        return d;
    }

    // A stock item on the device (synced) and the same on the backend.
    void stockItem(const QString& id, const QString& name, const QString& sku, qint64 quantity, double cost) {
        // Writes both sides directly and marks the local row as sent, so the queue stays empty and
        // later entries in it come from the test's own steps.
        exec("INSERT INTO inventory (id, user_id, name, sku, quantity, cost_price, updated_at, created_at, is_synced) "
             "VALUES (?, ?, ?, ?, ?, ?, 's0', '2026-01-01T00:00:00Z', 1)",
             {id, userId, name, sku, quantity, cost});
        serverInsert("inventory", Json{{"id", id.toStdString()},
                                       {"user_id", userId.toStdString()},
                                       {"name", name.toStdString()},
                                       {"sku", sku.toStdString()},
                                       {"quantity", quantity},
                                       {"cost_price", cost}});
    }
    // Builds the line through the form's draft, so an order in these tests carries the same keys
    // that the form would save, derived ones such as total_cost included.
    static Json line(const char* name, const char* sku, qint64 quantity, double unitCost, const char* basis = "net",
                     std::optional<double> rate = std::nullopt) {
        InboundItemDraft d;
        d.name = QString::fromUtf8(name);
        d.sku = QString::fromUtf8(sku);
        d.quantity = quantity;
        d.unitCost = unitCost;
        d.purchaseBasis = QString::fromLatin1(basis);
        d.purchaseTaxRate = rate;
        return d.toMap();
    }
    // Creates a pending order through the repo and returns its id. While the state is offline this
    // also queues an INSERT, which shows up in the tests that list the whole queue.
    QString order(const Json& lines, const char* number = "PO-7") {
        Json fields{{"order_number", number}, {"status", "pending"}, {"items", lines}};
        return await(repo->insertOrder(fields));
    }
    InboundOrder stored(const QString& id) {
        const std::optional<InboundOrder> o = await(repo->getOrder(id));
        // A fatal assertion cannot be used in a function that returns a value, so a missing order
        // is reported here and an empty one returned in its place.
        EXPECT_TRUE(o.has_value());
        return o.value_or(InboundOrder{});
    }
    // "name:quantity:cost" of every live stock item, ordered by name.
    static QStringList stockOf(AppDatabase& d) {
        QStringList out;
        const SqlResult r = d.selectBlocking(
            "SELECT name, quantity, cost_price FROM inventory WHERE deleted_at IS NULL ORDER BY name, sku");
        for (int i = 0; i < r.rowCount(); ++i)
            out << r.at(i, 0).toText() + ":" + QString::number(r.at(i, 1).toInteger()) + ":" +
                       QString::number(r.at(i, 2).toReal(), 'f', 2);
        return out;
    }
    QStringList serverStock() {
        QStringList out;
        std::vector<Json> rows = serverRows("inventory");
        // Sorts as the local query does, by name and then SKU, so the two lists can be compared
        // directly. The backend's own row order plays no part.
        std::sort(rows.begin(), rows.end(), [](const Json& a, const Json& b) {
            return std::make_pair(a.value("name", std::string()), a.value("sku", std::string())) <
                   std::make_pair(b.value("name", std::string()), b.value("sku", std::string()));
        });
        for (const Json& r : rows) {
            // A deleted row may linger on the backend with its stamp set. An absent stamp and a
            // null one both mean that the item is live.
            if (r.contains("deleted_at") && !r["deleted_at"].is_null()) continue;
            out << serverText(r, "name") + ":" + QString::number(r.value("quantity", qint64(0))) + ":" +
                       QString::number(r.value("cost_price", 0.0), 'f', 2);
        }
        return out;
    }
    // "note@order_number" of every movement, in writing order.
    // Sorted: the rows of one receipt share their millisecond or not, as the machine goes, so
    // neither their stamps nor their row ids give a fixed order.
    QStringList movements(AppDatabase& d) {
        QStringList out;
        const SqlResult r = d.selectBlocking(
            "SELECT h.note, h.order_number, h.linked_inbound_order_id, i.name, h.change FROM inventory_history h "
            "JOIN inventory i ON i.id = h.item_id ORDER BY h.created_at, h.rowid");
        for (int i = 0; i < r.rowCount(); ++i)
            out << r.at(i, 3).toText() + " " + QString::number(r.at(i, 4).toInteger()) + " " + r.at(i, 0).toText() +
                       "@" + r.at(i, 1).toText();
        out.sort();
        return out;
    }

    // Held by pointer so that TearDown can end it before the base fixture's members.
    std::unique_ptr<InboundRepo> repo;
};

TEST_F(InboundRepoTest, OverdueAndSearchFiltersCountTheSameRowsTheListShows) {
    const QString past = QStringLiteral("2020-01-01T00:00:00.000Z");
    const QString future = QStringLiteral("2999-01-01T00:00:00.000Z");
    // Writes rows straight into the table, since the cases need statuses and dates exactly as
    // given. The number is the id behind "N-", which is what the expected lists name.
    auto add = [&](const char* id, const char* status, const QString& expected, const char* items,
                   const char* notes = "") {
        exec("INSERT INTO inbound_orders (id, user_id, order_number, status, expected_date, items, notes, "
             "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, '2026-01-01T00:00:00Z')",
             {QString::fromLatin1(id), userId, QStringLiteral("N-") + id, QString::fromLatin1(status), expected,
              QString::fromUtf8(items), QString::fromUtf8(notes)});
    };
    add("a", "in_transit", past, R"([{"name":"Blank key","sku":"BK-9","notes":"red head"}])");
    add("b", "Delivered", past, "[]");  // the words are compared exactly
    add("c", "delivered", past, "[]");
    add("d", "cancelled", past, "[]");
    add("e", "pending", future, R"([{"name":"Transponder"}])", "call first");
    exec("UPDATE inbound_orders SET deleted_at = 'x' WHERE id = 'c'");
    add("f", "pending", past, "[]");
    exec("UPDATE inbound_orders SET deleted_at = 'x' WHERE id = 'f'");

    struct Case {
        const char* search;
        std::optional<QString> status;
        bool overdue;
        QStringList ids;
    };
    // Overdue means a past date and a status other than the exact words delivered and cancelled,
    // so "Delivered" with a capital still counts. Orders c and f are deleted and appear nowhere.
    // "transponder" matches order e, whose date lies ahead, so together with the overdue filter
    // nothing is left.
    const Case cases[] = {
        {"", std::nullopt, true, {"N-a", "N-b"}},        {"", std::nullopt, false, {"N-a", "N-b", "N-d", "N-e"}},
        {"", QStringLiteral("pending"), false, {"N-e"}}, {"blank", std::nullopt, false, {"N-a"}},  // a line's name
        {"bk-9", std::nullopt, false, {"N-a"}},                                                    // its SKU
        {"red", std::nullopt, false, {"N-a"}},                                                     // its notes
        {"call", std::nullopt, false, {"N-e"}},                                                    // the order's notes
        {"transponder", std::nullopt, true, {}},         {"   ", std::nullopt, true, {"N-a", "N-b"}},
    };
    for (const Case& c : cases) {
        const QString search = QString::fromUtf8(c.search);
        // The list is given no search at all when the text is blank, while the count below gets
        // the raw text. The count therefore has to treat a search of spaces as no search by
        // itself.
        const std::vector<InboundOrder> list = await(firstList(repo->watchOrderList(
            50, search.trimmed().isEmpty() ? std::nullopt : std::optional(search), c.status, c.overdue)));
        QStringList numbers;
        for (const InboundOrder& o : list) numbers << o.orderNumber;
        numbers.sort();
        EXPECT_EQ(numbers, c.ids) << c.search;
        const InboundOrderFilter filter{search, c.status, c.overdue};
        EXPECT_EQ(await(firstList(repo->watchInboundOrderCount(filter))), std::vector<qint64>{qint64(c.ids.size())})
            << c.search;
    }
    EXPECT_EQ(await(firstList(repo->watchInboundOverdueCount({}))), std::vector<qint64>{2});
    // A deleted order is gone for both ways of reading one: the single read has no value, and the
    // watch delivers an empty list instead of failing.
    EXPECT_FALSE(await(repo->getOrder("c")).has_value());
    EXPECT_TRUE(await(firstList(repo->watchOrder("c"))).empty());
}

// The banner counts before the list has read anything: the counts bring the search index up
// to date themselves, also after a row changes.
TEST_F(InboundRepoTest, SearchCountsAreRightWithoutAListReadBeforeThem) {
    exec("INSERT INTO inbound_orders (id, user_id, order_number, supplier_name, status, expected_date, items, "
         "created_at) VALUES ('a', ?, 'PO-1', 'ACME', 'pending', '2020-01-01T00:00:00.000Z', '[]', "
         "'2026-01-01T00:00:00Z')",
         {userId});
    // Returns the number of matching orders and the number of overdue ones among them. It
    // deliberately leaves out any call of watchOrderList, which would hide a count that relies on
    // the list's reading.
    const auto counts = [&](const char* search) {
        const InboundOrderFilter filter{QString::fromLatin1(search), std::nullopt, false};
        return std::make_pair(await(firstList(repo->watchInboundOrderCount(filter))).at(0),
                              await(firstList(repo->watchInboundOverdueCount(filter))).at(0));
    };
    EXPECT_EQ(counts("acme"), std::make_pair(qint64(1), qint64(1)));
    // Changes the row past the repo, so the counts cannot depend on a repo write having refreshed
    // the index. The old name must stop matching and the new one start.
    exec("UPDATE inbound_orders SET supplier_name = 'Zenith' WHERE id = 'a'");
    EXPECT_EQ(counts("acme"), std::make_pair(qint64(0), qint64(0)));
    EXPECT_EQ(counts("zenith"), std::make_pair(qint64(1), qint64(1)));
}

TEST_F(InboundRepoTest, WritesStayUnsentUntilTheBackendHasThem) {
    // Online: on the backend, marked sent.
    const QString online = order(Json::array({line("Key", "K1", 2, 3.0)}));
    EXPECT_EQ(firstCell("SELECT is_synced FROM inbound_orders WHERE id = ?", {online}), "1");
    ASSERT_TRUE(serverRow("inbound_orders", online).has_value());
    EXPECT_TRUE(queue().empty());

    // Offline: unsent, its INSERT queued with what the backend needs.
    state = ConnectivityState::offline;
    const QString offline = order(Json::array({line("Key", "K1", 1, 3.0)}), "PO-8");
    EXPECT_EQ(firstCell("SELECT is_synced FROM inbound_orders WHERE id = ?", {offline}), "0");
    const std::optional<Json> insert = queuedPayloadOf("inbound_orders", "INSERT", offline);
    ASSERT_TRUE(insert.has_value());
    for (const char* key : {"id", "user_id", "user_email", "created_at", "updated_at"})
        EXPECT_TRUE(insert->contains(key)) << key;

    // Online again, but the backend lacks the row: the answer has none, so the
    // update waits in the queue and the row stays unsent.
    state = ConnectivityState::online;
    // The UPDATE lines up behind the INSERT that is still queued. Sent in that order, the row
    // exists on the backend by the time its change arrives.
    await(repo->updateOrder(offline, Json{{"supplier_name", "Acme"}}));
    EXPECT_EQ(firstCell("SELECT is_synced FROM inbound_orders WHERE id = ?", {offline}), "0");
    EXPECT_TRUE(queuedPayloadOf("inbound_orders", "UPDATE", offline).has_value());

    // A refused update is queued with the row left unsent.
    failNext("inbound_orders", 500, "XX000", "boom", "PATCH");
    await(repo->updateOrder(online, Json{{"notes", "n"}}));
    EXPECT_EQ(firstCell("SELECT is_synced FROM inbound_orders WHERE id = ?", {online}), "0");
    EXPECT_TRUE(queuedPayloadOf("inbound_orders", "UPDATE", online).has_value());
    // Sends the whole queue: the change that was refused, and the offline order with its supplier.
    // Both must then be on the backend.
    drain();
    EXPECT_EQ(serverText(*serverRow("inbound_orders", online), "notes"), "n");
    EXPECT_EQ(serverText(*serverRow("inbound_orders", offline), "supplier_name"), "Acme");

    // A missing order: nothing written or queued.
    const size_t before = queue().size();
    await(repo->updateOrder("missing", Json{{"notes", "x"}}));
    EXPECT_EQ(queue().size(), before);

    // A delete is one queued DELETE with the history clean-up, online too.
    await(repo->addHistory(online, "updated", QStringLiteral("inbound.order_updated")));
    await(repo->deleteOrder(online));
    const std::optional<Json> del = queuedPayloadOf("inbound_orders", "DELETE", online);
    ASSERT_TRUE(del.has_value());
    EXPECT_EQ((*del)["history_cleanup"], Json::parse(R"({"table":"inbound_order_history","column":"order_id"})"));
    // The order disappears from the device at once, but from the backend only when the queue is
    // sent.
    EXPECT_FALSE(await(repo->getOrder(online)).has_value());
    drain();
    EXPECT_FALSE(serverRow("inbound_orders", online).has_value());
}

// A save still running when the session ends: the change is written and waits in the queue
// under the order's owner, whose next sign-in sends it.
TEST_F(InboundRepoTest, AnUpdateWithNobodySignedInWaitsForTheOwner) {
    const QString id = order(Json::array({line("Key", "K1", 2, 3.0)}));
    // A second client that nobody has signed in on, used with the same database and engine. The
    // repo built on it stands for a save that outlives its session.
    const std::unique_ptr<BackendClient> signedOut = makeClient();
    FeatureRepo::Deps deps = depsFor(db.get());
    deps.client = signedOut.get();
    InboundRepo anonymous(deps);
    anonymous.setSyncEngine(&engine());

    await(anonymous.updateOrder(id, Json{{"supplier_name", "Acme"}}));
    EXPECT_EQ(stored(id).supplierName, "Acme");
    EXPECT_EQ(firstCell("SELECT is_synced FROM inbound_orders WHERE id = ?", {id}), "0");
    const std::vector<SyncQueueTableData> ops = queue();
    ASSERT_EQ(ops.size(), size_t(1));
    EXPECT_EQ(ops[0].operation, "UPDATE");
    // The entry carries the order's owner, since the client has no user to name. Without an owner
    // it could not be matched to the sign-in that should send it.
    EXPECT_EQ(ops[0].userId, userId);
    // The backend still has the old value here, which shows that the later one came from the queue
    // and not from a direct write.
    EXPECT_NE(serverText(*serverRow("inbound_orders", id), "supplier_name"), "Acme");

    drain();
    EXPECT_EQ(serverText(*serverRow("inbound_orders", id), "supplier_name"), "Acme");
    await(anonymous.updateOrder("missing", Json{{"notes", "x"}}));
    EXPECT_TRUE(queue().empty());
}

// Which stock item each line of a receipt finds: by SKU ignoring case (the oldest of equal
// SKUs), else the item named like it ignoring case (beyond ASCII too); deleted items and
// another account's never, lines without a quantity or with an item of their own not at all.
TEST_F(InboundRepoTest, WhichStockItemALineFinds) {
    // A user left as null means the fixture's own user, and a deleted stamp left as null is stored
    // as SQL NULL, which makes the item live.
    auto item = [this](const char* id, const char* name, const char* sku, const char* created,
                       const char* user = nullptr, const char* deleted = nullptr) {
        exec("INSERT INTO inventory (id, user_id, name, sku, quantity, updated_at, created_at, deleted_at, is_synced) "
             "VALUES (?, ?, ?, ?, 1, 's0', ?, ?, 1)",
             {QString::fromLatin1(id), user ? QString::fromLatin1(user) : userId, QString::fromUtf8(name),
              QString::fromLatin1(sku), QString::fromLatin1(created),
              deleted ? SqlValue(QString::fromLatin1(deleted)) : SqlValue()});
    };
    item("newer", "Shell", "AB-1", "2026-01-02T00:00:00Z");
    item("older", "Shell copy", "ab-1", "2026-01-01T00:00:00Z");
    item("umlaut", "MÜLLER KEY", "MK-1", "2026-01-01T00:00:00Z");
    item("gone", "Gone fob", "DEL-1", "2026-01-01T00:00:00Z", nullptr, "2026-02-01T00:00:00Z");
    item("theirs", "Their fob", "OTH-1", "2026-01-01T00:00:00Z", "someone-else");
    // One name in two cases: the row read first wins, whatever its stamp.
    item("first", "Brass Blank", "", "2026-01-03T00:00:00Z");
    item("second", "BRASS BLANK", "", "2026-01-01T00:00:00Z");
    // The Kelvin sign lowers to an ASCII k.
    item("kelvin", "\u212Aey fob", "", "2026-01-01T00:00:00Z");
    struct Case {
        const char* name;
        const char* sku;
        qint64 quantity;
        const char* ownItem;
        const char* found;  // nullptr: the line finds none
    };
    // The SKU outranks the name: "Shell" with "Ab-1" finds "older", although another item is
    // called exactly Shell. An SKU that fits nothing falls back to the name, and the name has to
    // match as a whole, so "Brass" finds nothing. A line without name and SKU finds none, even
    // though several items have an empty SKU.
    const Case cases[] = {
        {"Shell", "Ab-1", 1, nullptr, "older"},
        {"müller key", "", 2, nullptr, "umlaut"},
        {"Müller Key", "NO-SUCH", 1, nullptr, "umlaut"},
        {"Gone fob", "DEL-1", 1, nullptr, nullptr},
        {"Their fob", "OTH-1", 1, nullptr, nullptr},
        {"shell copy", "", 1, nullptr, "older"},
        {"Shell", "AB-1", 0, nullptr, nullptr},
        {"Shell", "AB-1", 1, "picked", nullptr},
        {"", "", 1, nullptr, nullptr},
        {"brass BLANK", "", 1, nullptr, "first"},
        {"BRASS blank", "NO-SUCH", 3, nullptr, "first"},
        {"KEY FOB", "", 1, nullptr, "kelvin"},
        {"Brass", "", 1, nullptr, nullptr},
    };
    std::vector<InboundOrderItem> lines;
    for (const Case& c : cases) {
        InboundOrderItem l;
        l.name = QString::fromUtf8(c.name);
        l.sku = QString::fromLatin1(c.sku);
        l.quantity = c.quantity;
        if (c.ownItem) l.inventoryId = QString::fromLatin1(c.ownItem);
        lines.push_back(l);
    }
    // The result is keyed by the line's position in the list, and a line that found nothing has no
    // entry. One item may appear under several positions.
    const std::map<size_t, InventoryTableData> found = await(repo->resolveStockItems(lines));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::to_string(i) + " " + cases[i].name);
        const auto hit = found.find(i);
        if (!cases[i].found) {
            EXPECT_EQ(hit, found.end());
            continue;
        }
        ASSERT_NE(hit, found.end());
        EXPECT_EQ(hit->second.id, QString::fromLatin1(cases[i].found));
    }
    // The hit is the whole stock row with its name as stored, not the spelling that was searched
    // for.
    EXPECT_EQ(found.at(1).name, QStringLiteral("MÜLLER KEY"));
    EXPECT_EQ(found.at(0).createdAt, QStringLiteral("2026-01-01T00:00:00Z"));
}

// Lines that name their item: a deleted item and another account's are not booked, an item
// named by two lines takes both.
TEST_F(InboundRepoTest, LinesNamingTheirItemBookOnlyLiveItemsOfTheUser) {
    stockItem("live", "Live blank", "LV-1", 5, 2.0);
    stockItem("gone", "Gone blank", "GN-1", 3, 2.0);
    exec("UPDATE inventory SET deleted_at = '2026-02-01T00:00:00Z' WHERE id = 'gone'");
    exec("INSERT INTO inventory (id, user_id, name, sku, quantity, cost_price, updated_at, created_at, is_synced) "
         "VALUES ('theirs', 'someone-else', 'Their blank', 'TH-1', 4, 2.0, 's0', '2026-01-01T00:00:00Z', 1)");
    // Names the item directly and gives no SKU, so these lines do not go through the search by SKU
    // or name.
    auto named = [](const char* item, qint64 quantity) {
        InboundItemDraft d;
        d.inventoryId = QString::fromLatin1(item);
        d.name = QStringLiteral("Line");
        d.quantity = quantity;
        d.unitCost = 2.0;
        return d.toMap();
    };
    const QString id = order(Json::array({named("live", 2), named("gone", 1), named("theirs", 1), named("live", 3)}));
    await(repo->receiveOrder(id));
    // The live item takes both of its lines, 5 + 2 + 3 = 10, while the other two keep the
    // quantities they had.
    EXPECT_EQ(firstCell("SELECT group_concat(id || ':' || quantity, ' ') FROM (SELECT * FROM inventory ORDER BY id)"),
              "gone:3 live:10 theirs:4");
    // Each line leaves a movement of its own; they are not merged into one of 5.
    EXPECT_EQ(firstCell("SELECT group_concat(change, ' ') FROM (SELECT * FROM inventory_history WHERE item_id = "
                        "'live' ORDER BY change)"),
              "2 3");
    EXPECT_EQ(firstCell("SELECT COUNT(*) FROM inventory_history WHERE item_id IN ('gone', 'theirs')"), "0");
    // The device is online and nothing was drained, so stock changes go through the queue even
    // then, one entry per line.
    QStringList stockOps = queuedOps().filter(QStringLiteral("STOCK_"));
    EXPECT_EQ(stockOps, (QStringList{"inventory STOCK_ADD_DELTA live", "inventory STOCK_ADD_DELTA live"}));
    // The order counts as received although two of its lines were not booked.
    EXPECT_TRUE(stored(id).receivedToInventory);
}

TEST_F(InboundRepoTest, AMixedOrderIsBookedAlikeOnBothDevices) {
    stockItem("known", "Known blank", "KN-1", 5, 2.0);
    stockItem("named", "Remote fob", "OTHER-SKU", 1, 8.0);
    // Covers each route a line can take: found by SKU, found by name because its SKU is unknown,
    // new, a second line of an item the first one creates, no name at all, no quantity, and a
    // gross price.
    const QString id = order(Json::array({
        line("Known blank", "KN-1", 3, 2.0),
        line("remote FOB", "NEW-SKU", 2, 5.0),
        line("Shell A", "ab-1", 1, 4.0),
        line("Shell B", "AB-1", 2, 4.0),
        line("", "", 1, 1.5),
        line("Ignored", "IG-1", 0, 9.0),
        line("Gross chip", "GC-1", 1, 11.90, "gross", 19.0),
    }));
    await(repo->receiveOrder(id));

    // The fob averages (1 x 8.00 + 2 x 5.00) / 3 = 6.00. Both shell lines share an SKU in
    // different case, so they become one item of 1 + 2 = 3 under the first line's name. The chip's
    // gross 11.90 at 19 percent is booked at 11.90 / 1.19 = 10.00. The line with quantity 0
    // creates nothing.
    const QStringList expectedStock = {
        "Gross chip:1:10.00", "Known blank:8:2.00", "Remote fob:3:6.00", "Shell A:3:4.00", "Unknown Item:1:1.50",
    };
    EXPECT_EQ(stockOf(*db), expectedStock);
    // The first shell line creates its item and the second one adds to it, so the two movements
    // carry different notes.
    const QStringList expectedMoves = {
        "Gross chip 1 inbound.created_from_order@PO-7",  "Known blank 3 inbound.received_from_order@PO-7",
        "Remote fob 2 inbound.received_from_order@PO-7", "Shell A 1 inbound.created_from_order@PO-7",
        "Shell A 2 inbound.received_from_order@PO-7",    "Unknown Item 1 inbound.created_from_order@PO-7",
    };
    EXPECT_EQ(movements(*db), expectedMoves);
    const InboundOrder o = stored(id);
    EXPECT_TRUE(o.receivedToInventory);
    EXPECT_EQ(o.status, "delivered");
    // The line without a quantity stays in the order, but gets no item. The others are given the
    // id of the item they were booked on, which a later reversal needs to find it again.
    ASSERT_EQ(o.items.size(), 7u);
    EXPECT_EQ(o.items[0].inventoryId, QStringLiteral("known"));
    EXPECT_EQ(o.items[1].inventoryId, QStringLiteral("named"));
    EXPECT_EQ(o.items[2].inventoryId, o.items[3].inventoryId);
    EXPECT_FALSE(o.items[5].inventoryId.has_value());
    // Keys that the receipt or the form adds for its own work must not end up in the stored lines.
    EXPECT_EQ(firstCell("SELECT items FROM inbound_orders WHERE id = ?", {id}).contains("total_cost"), false);
    EXPECT_EQ(firstCell("SELECT items FROM inbound_orders WHERE id = ?", {id}).contains("__fresh"), false);
    EXPECT_EQ(firstCell("SELECT type FROM inbound_order_history WHERE order_id = ?", {id}), "received");

    // A second receipt changes nothing.
    await(repo->receiveOrder(id));
    EXPECT_EQ(stockOf(*db), expectedStock);

    // The stock on the backend is built from the queued changes, so this shows that replaying them
    // gives the same quantities and averages as the device.
    drain();
    EXPECT_EQ(serverStock(), expectedStock);
    EXPECT_EQ(serverRow("inbound_orders", id)->value("received_to_inventory", false), true);
    // A second device: an empty database of its own that is filled purely by pulling from the
    // backend, through the same client and user.
    AppDatabase other(AppDatabaseOptions{dir.path() + "/deviceB"});
    InitialSync pull(&other, client.get());
    for (const char* t : {"inventory", "inventory_history", "inbound_orders", "inbound_order_history"})
        await(pull.pullTable(t, userId));
    EXPECT_EQ(stockOf(other), expectedStock);
    EXPECT_EQ(movements(other), expectedMoves);
    InboundRepo otherRepo(depsFor(&other));
    const std::optional<InboundOrder> there = await(otherRepo.getOrder(id));
    ASSERT_TRUE(there.has_value());
    // Compares the lines as JSON, so a key lost or altered on the way over the backend would show.
    EXPECT_EQ(there->toMap()["items"], o.toMap()["items"]);
    EXPECT_EQ(there->status, "delivered");
}

TEST_F(InboundRepoTest, AReversalUndoesTheReceipt) {
    stockItem("held", "Held blank", "HB-1", 6, 4.33);
    const QString id = order(Json::array({line("Held blank", "HB-1", 4, 6.0), line("Fresh", "FR-1", 2, 3.0)}));
    await(repo->receiveOrder(id));
    // The receipt averages (6 x 4.33 + 4 x 6.00) / 10 = 4.998, stored as 5.00. The reversal below
    // starts from that rounded figure.
    EXPECT_EQ(stockOf(*db), (QStringList{"Fresh:2:3.00", "Held blank:10:5.00"}));

    await(repo->reverseReceipt(id));
    // v = 5.00 x 10 - 6.00 x 4 = 26, over the 6 left; the item this order made is gone.
    EXPECT_EQ(stockOf(*db), QStringList{"Held blank:6:4.33"});
    const InboundOrder o = stored(id);
    EXPECT_FALSE(o.receivedToInventory);
    EXPECT_FALSE(o.receivedAt.has_value());
    // Reversing does not set the status back. It clears the received mark and its time, and the
    // status is left to the caller.
    EXPECT_EQ(o.status, "delivered");
    EXPECT_EQ(o.items[0].inventoryId, QStringLiteral("held"));
    // The item that this order had created is deleted with the reversal, so its line must let go
    // of the id; a renewed receipt then creates the item afresh. The line of the held item keeps
    // its id.
    EXPECT_FALSE(o.items[1].inventoryId.has_value());
    drain();
    EXPECT_EQ(serverStock(), QStringList{"Held blank:6:4.33"});

    // Received again, then sold below what it brought: refused, nothing changes anywhere.
    await(repo->receiveOrder(id));
    drain();
    // The item stands at 10 after the receipt, and 7 sold leaves 3. Taking back the 4 that were
    // received would give -1, hence the refusal.
    await(repo->inventory().deductStock(10, "held", 7));
    drain();
    const QStringList local = stockOf(*db);
    const QStringList remote = serverStock();
    const size_t queued = queue().size();
    EXPECT_THROW(await(repo->reverseReceipt(id)), ReverseNegativeStockException);
    // A delete that includes the reversal is refused as a whole, so the order stays along with its
    // stock.
    EXPECT_THROW(await(repo->deleteOrder(id, true)), ReverseNegativeStockException);
    EXPECT_EQ(stockOf(*db), local);
    EXPECT_EQ(queue().size(), queued);
    EXPECT_TRUE(stored(id).receivedToInventory);
    drain();
    EXPECT_EQ(serverStock(), remote);

    // Restocked, the delete reverses the receipt and removes the order.
    await(repo->inventory().restock("held", 7, 5.0));
    await(repo->deleteOrder(id, true));
    EXPECT_FALSE(await(repo->getOrder(id)).has_value());
    EXPECT_EQ(firstCell("SELECT quantity FROM inventory WHERE id = 'held'"), "6");
    EXPECT_EQ(firstCell("SELECT COUNT(*) FROM inventory WHERE name = 'Fresh' AND deleted_at IS NULL"), "0");
    drain();
    EXPECT_FALSE(serverRow("inbound_orders", id).has_value());
    EXPECT_EQ(serverStock(), stockOf(*db));
}

// Sales left the item worth less than the reversed lines: its cost comes from the lines of the
// other received orders of the same item, not from this order's own or from an unreceived one.
TEST_F(InboundRepoTest, AReversalBelowTheItemsValueTakesTheOtherReceiptsCost) {
    stockItem("held", "Held blank", "HB-1", 6, 1.0);
    const QString reversed = order(Json::array({line("Held blank", "HB-1", 4, 6.0)}), "PO-7");
    const QString other = order(Json::array({line("Held blank", "HB-1", 2, 8.0)}), "PO-8");
    // This order is not received. Its cost of 99.0 is far from the others, so it would be plain to
    // see if it slipped into the average.
    order(Json::array({line("Held blank", "HB-1", 5, 99.0)}), "PO-9");
    await(repo->receiveOrder(reversed));
    await(repo->receiveOrder(other));
    await(repo->inventory().deductStock(12, "held", 6));
    // The stock goes from 6 at 1.00 to 10 at 3.00, then to 12 at 46 / 12 = 3.83. The sale takes 6
    // away and leaves the cost alone.
    EXPECT_EQ(stockOf(*db), QStringList{"Held blank:6:3.83"});

    // v = 3.83 x 6 - 6.00 x 4 is below 0.
    await(repo->reverseReceipt(reversed));
    // The remaining value would be 22.98 - 24.00, so the average cannot be used. The cost is that
    // of the other received order, 8.00, on the 2 pieces left.
    EXPECT_EQ(stockOf(*db), QStringList{"Held blank:2:8.00"});
}

TEST(InboundCostTest, CostAfterReversal) {
    // The quantity and cost before the reversal, then the quantity and cost being taken back, then
    // what the other received orders paid.
    struct Case {
        qint64 q;
        double c;
        qint64 n;
        double u;
        std::vector<ReceivedCost> fallback;
        double expected;
    };
    // In the first case (10 x 5 - 4 x 6) / 6 gives 4.33 after rounding to two places. The third
    // would be 10 - 24, below 0, so the other orders count instead: (2 x 3 + 4 x 6) / 6 = 5, where
    // the entry with quantity 0 adds nothing. Without other orders the result is 0.
    const Case cases[] = {
        {10, 5.0, 4, 6.0, {}, 4.33},
        {4, 5.0, 4, 6.0, {}, 5.0},                                // nothing left: the cost stays
        {10, 1.0, 4, 6.0, {{2, 3.0}, {4, 6.0}, {0, 99.0}}, 5.0},  // negative: the other orders' average
        {10, 1.0, 4, 6.0, {}, 0.0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(costAfterReversal(c.q, c.c, c.n, c.u, c.fallback, 2), c.expected);
}

TEST_F(InboundRepoTest, AnOfflineReceiptQueuesInOrderAndReachesTheBackend) {
    stockItem("known", "Known blank", "KN-1", 5, 2.0);
    const QString id = order(Json::array({line("New one", "NW-1", 2, 3.0), line("Known blank", "KN-1", 1, 2.0)}));
    // The order was made online and is already on the backend, so the queue below starts with the
    // receipt's own entries.
    state = ConnectivityState::offline;
    await(repo->receiveOrder(id));
    const QString created = firstCell("SELECT id FROM inventory WHERE name = 'New one'");
    QStringList ops;
    for (const auto& op : queue()) ops << op.tableName_ + " " + op.operation;
    // The new item's INSERT has to come before its stock change, as the backend must have the row
    // that the change adds to. The order's own update follows once its stock entries are queued.
    EXPECT_EQ(ops, (QStringList{"inventory INSERT", "inventory STOCK_ADD_DELTA", "inventory STOCK_ADD_DELTA",
                                "inbound_orders UPDATE", "inbound_order_history INSERT"}));
    EXPECT_EQ(queue()[0].recordId, created);
    // Nothing has reached the backend yet: the known item still stands at 5.
    EXPECT_TRUE(serverStock().contains("Known blank:5:2.00"));

    state = ConnectivityState::online;
    drain();
    EXPECT_EQ(serverStock(), stockOf(*db));
    EXPECT_EQ(serverRow("inbound_orders", id)->value("received_to_inventory", false), true);
    EXPECT_EQ(serverRows("inbound_order_history").size(), 1u);
}

// The lines go through the stock rule together: a second line of an item averages over the
// first one's result, a line of an item deleted since is left out, and every movement and
// queued change comes in line order; a line refused part-way undoes the lines before it.
TEST_F(InboundRepoTest, TheLinesOfAReceiptGoThroughTheStockRuleInOrder) {
    // Fixes the time, so the stamps written here do not depend on when the test runs.
    setClock(*parseUtcDateTime(QStringLiteral("2026-03-02T10:00:00Z")));
    stockItem("held", "Held blank", "HB-1", 4, 2.0);
    stockItem("gone", "Gone blank", "GN-1", 3, 2.0);
    InboundItemDraft deleted;
    deleted.inventoryId = QStringLiteral("gone");
    deleted.name = QStringLiteral("Gone blank");
    deleted.quantity = 1;
    deleted.unitCost = 9.0;
    const Json lines = Json::array({line("Held blank", "HB-1", 2, 5.0), deleted.toMap(), line("Fresh", "FR-1", 2, 3.0),
                                    line("Held blank", "HB-1", 3, 1.0)});
    // The item is deleted after the line naming it was made, as when an order is received long
    // after it was written.
    exec("UPDATE inventory SET deleted_at = '2026-02-01T00:00:00Z' WHERE id = 'gone'");
    // Offline, each change stays in the queue, where its order can be read.
    state = ConnectivityState::offline;

    // Refused at the fourth line: the first and third were written in the same transaction.
    const QString refused = order(lines, "PO-8");
    // Only the fourth line has a quantity of 3, so the trigger lets the earlier movements through
    // and aborts at the last one. It is temporary and is dropped right after, or the second
    // receipt would fail as well.
    exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON inventory_history WHEN NEW.change = 3 "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_THROW(await(repo->receiveOrder(refused)), std::exception);
    exec("DROP TRIGGER refuse");
    // The new item remains with quantity 0, since it is not part of what was rolled back. The
    // amounts are, so both items stand where they did before the lines were booked.
    EXPECT_EQ(stockOf(*db), (QStringList{"Fresh:0:3.00", "Held blank:4:2.00"}));
    EXPECT_EQ(firstCell("SELECT COUNT(*) FROM inventory_history"), "0");
    EXPECT_TRUE(queuedOps().filter(QStringLiteral("STOCK_")).isEmpty());
    EXPECT_FALSE(stored(refused).receivedToInventory);
    // Clears what the refused receipt left behind. With the item still there, the next receipt
    // would find it by its SKU instead of creating it, and the old queue entries would mix with
    // the new ones.
    exec("DELETE FROM inventory WHERE name = 'Fresh'");
    exec("DELETE FROM sync_queue");

    const QString id = order(lines);
    await(repo->receiveOrder(id));
    // The held item goes (4 x 2 + 2 x 5) / 6 = 3.00 and then (6 x 3 + 3 x 1) / 9 = 2.33. The
    // second step builds on the first one's result.
    EXPECT_EQ(stockOf(*db), (QStringList{"Fresh:2:3.00", "Held blank:9:2.33"}));
    const QString fresh = firstCell("SELECT id FROM inventory WHERE name = 'Fresh'");
    QStringList moves;
    // The row id gives the writing order, which the fixed clock's equal stamps could not. Costs
    // are printed with two places, so the comparison does not hang on floating point digits.
    const SqlResult h =
        query("SELECT item_id, change, new_quantity, printf('%.2f', avg_cost), printf('%.2f', unit_cost), note "
              "FROM inventory_history "
              "ORDER BY rowid");
    for (int i = 0; i < h.rowCount(); ++i)
        moves << QStringList{h.at(i, 0).toText() == fresh ? QStringLiteral("fresh") : h.at(i, 0).toText(),
                             h.at(i, 1).toText(),
                             h.at(i, 2).toText(),
                             h.at(i, 3).toText(),
                             h.at(i, 4).toText(),
                             h.at(i, 5).toText()}
                     .join(' ');
    // Each movement records the quantity and average as they stood after its own line. The deleted
    // item's line leaves no trace.
    EXPECT_EQ(moves, (QStringList{"held 2 6 3.00 5.00 inbound.received_from_order",
                                  "fresh 2 2 3.00 3.00 inbound.created_from_order",
                                  "held 3 9 2.33 1.00 inbound.received_from_order"}));
    QStringList ops;
    for (const auto& op : queue()) {
        // The new item's id differs from run to run, so it is replaced by a fixed word.
        QString row = op.tableName_ + " " + op.operation + " " + (op.recordId == fresh ? "fresh" : op.recordId);
        if (op.operation.startsWith(QStringLiteral("STOCK_"))) {
            // A stock entry carries the change and its unit cost, not the resulting quantity, so
            // the backend can apply it to whatever it holds at that time.
            const Json p = payloadOf(op);
            row += QStringLiteral(" %1 %2 %3")
                       .arg(p.value("delta_qty", qint64(0)))
                       .arg(p.value("unit_cost", 0.0))
                       .arg(QString::fromStdString(p["history"].value("note", std::string())));
        }
        ops << row;
    }
    // The order itself was made offline too.
    EXPECT_EQ(ops, (QStringList{"inbound_orders INSERT " + id, "inventory INSERT fresh",
                                "inventory STOCK_ADD_DELTA held 2 5 inbound.received_from_order",
                                "inventory STOCK_ADD_DELTA fresh 2 3 inbound.created_from_order",
                                "inventory STOCK_ADD_DELTA held 3 1 inbound.received_from_order",
                                "inbound_orders UPDATE " + id,
                                "inbound_order_history INSERT " +
                                    firstCell("SELECT id FROM inbound_order_history WHERE order_id = ?", {id})}));
    // The history carried in each queued change is the movement's own.
    for (const auto& op : queue()) {
        if (!op.operation.startsWith(QStringLiteral("STOCK_"))) continue;
        const QString entry = QString::fromStdString(payloadOf(op)["history"].value("id", std::string()));
        EXPECT_EQ(
            firstCell("SELECT COUNT(*) FROM inventory_history WHERE id = ? AND item_id = ?", {entry, op.recordId}),
            "1");
    }
}

// Nothing inside the transaction talks to the backend: when it rolls back,
// neither the device nor the backend keeps any of it.
TEST_F(InboundRepoTest, ARolledBackReversalLeavesNoRemoteChange) {
    // Both items start empty, so the receipt gives them exactly the 2 and 3 pieces of the order.
    stockItem("low", "Low", "LO-1", 0, 1.0);
    stockItem("ok", "Ok", "OK-1", 0, 1.0);
    const QString id = order(Json::array({line("Ok", "OK-1", 2, 1.0), line("Low", "LO-1", 3, 1.0)}));
    await(repo->receiveOrder(id));
    drain();
    // The second line is refused inside the transaction after the first was written.
    exec("UPDATE inventory SET quantity = 1 WHERE id = 'low'");
    const InboundOrder received = stored(id);
    const QStringList local = stockOf(*db);
    const QStringList remote = serverStock();
    InboundRepo* r = repo.get();
    // reverseIn works inside a transaction that its caller opens, so the exception leaving it
    // undoes everything written there. The order is captured by value, which gives the reversal a
    // copy of its own.
    EXPECT_THROW(await(db->transaction([r, received](Transaction& tx) { return r->reverseIn(tx, received); })),
                 ReverseNegativeStockException);
    // The queue entries are written in the same transaction as the stock, so they vanish with it.
    // Entries that survived would change the backend at the next drain.
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(stockOf(*db), local);
    EXPECT_TRUE(stored(id).receivedToInventory);
    drain();
    EXPECT_EQ(serverStock(), remote);
    EXPECT_EQ(serverRow("inbound_orders", id)->value("received_to_inventory", false), true);
}

TEST(InboundEditEntryTest, WhatAnEditRecords) {
    // Stored times are UTC and the figures are local dates: the zone is the test's own.
    const test::TimeZoneScope zone("Europe/Berlin");
    const Json before = Json::parse(R"({"order_number":"PO-1","status":"pending","total_cost":10.0,
        "expected_date":"2026-03-04T09:00:00.000Z","notes":""})");
    // The caller supplies the money format, so the entry itself knows nothing of currencies.
    auto money = [](double v) { return QStringLiteral("€") + QString::number(v, 'f', 2); };
    struct Case {
        const char* fieldMap;
        const char* type;
        const char* note;  // a plain key, or the details line of the JSON note
    };
    // A date is compared as the day it shows: 09:00 and 11:30 on the same day are no change, which
    // leaves the plain key. Fields missing from the map are not taken as cleared, so the cases
    // without a date record nothing about it. A changed status also changes the entry's type.
    const Case cases[] = {
        {R"({"order_number":"PO-1","status":"pending","total_cost":10.0,"expected_date":"2026-03-04T11:30:00.000Z"})",
         "updated", "inbound.order_updated"},
        {R"({"order_number":"PO-1","status":"pending","total_cost":12.5})", "updated",
         "inbound.field_total_cost: €10.00 → €12.50"},
        {R"({"order_number":"PO-1","status":"in_transit","total_cost":10.0})", "status_change",
         "inbound.field_status: pending → in_transit"},
        {R"({"order_number":"PO-1","status":"pending","expected_date":"2026-03-06T09:00:00.000Z"})", "updated",
         "inbound.field_expected_date: 04/03/26 → 06/03/26"},
    };
    for (const Case& c : cases) {
        const InboundEditEntry e = inboundEditEntry(before, Json::parse(c.fieldMap), money, "dd/MM/yyyy");
        EXPECT_EQ(e.type, c.type) << c.fieldMap;
        // A note is either a plain key or a JSON object whose named arguments hold the details
        // line. The opening brace tells the two apart.
        const QString note =
            e.note.startsWith('{')
                ? QString::fromStdString(Json::parse(e.note.toStdString())["namedArgs"]["details"].get<std::string>())
                : e.note;
        EXPECT_EQ(note, QString::fromUtf8(c.note)) << c.fieldMap;
    }
    // Without an earlier copy there is nothing to compare, so the entry is the plain one.
    EXPECT_EQ(inboundEditEntry(std::nullopt, Json::object(), money, "dd/MM/yyyy").note, "inbound.order_updated");
}

TEST_F(InboundRepoTest, TheSaveOfTheForm) {
    stockItem("held", "Held blank", "HB-1", 6, 4.0);
    struct Case {
        const char* name;
        const char* loaded;  // "": a new order
        bool received;
        const char* selected;
        QStringList asked;
        const char* status;
        bool receivedAfter;
        qint64 heldAfter;
        QStringList history;  // type[:old>new], oldest first, the setup's entries left out
    };
    // The order's line brings 2 pieces to the 6 in stock. Moving to delivered asks and books them,
    // giving 8. Leaving delivered asks and takes them out again, back to 6. An order that was
    // already delivered but not received is saved without a question or a booking, since its
    // status does not change. Stock entries come before the entry for the save itself.
    const Case cases[] = {
        {"new delivered",
         "",
         false,
         "delivered",
         {"inbound.receive_inventory_title"},
         "delivered",
         true,
         8,
         {"received", "created"}},
        {"pending to delivered",
         "pending",
         false,
         "delivered",
         {"inbound.receive_inventory_title"},
         "delivered",
         true,
         8,
         {"received", "status_change:pending>delivered"}},
        {"delivered to in transit",
         "delivered",
         true,
         "in_transit",
         {"inbound.update_status"},
         "in_transit",
         false,
         6,
         {"reverse_receive", "status_change:delivered>in_transit"}},
        {"delivered, not received, kept", "delivered", false, "delivered", {}, "delivered", false, 6, {"updated"}},
    };
    for (const Case& c : cases) {
        // The cases share one database, so the stock is set back to its start before each.
        exec("UPDATE inventory SET quantity = 6, cost_price = 4.0 WHERE id = 'held'");
        InboundOrderFormValues v;
        // The blanks around the number are part of the test: the stored order must have "PO-9".
        v.orderNumber = QStringLiteral(" PO-9 ");
        v.selectedStatus = c.selected;
        v.loadedStatus = *c.loaded ? QString::fromLatin1(c.loaded) : QStringLiteral("pending");
        InboundItemDraft d;
        d.name = "Held blank";
        d.sku = "HB-1";
        d.quantity = 2;
        d.unitCost = 3.0;
        v.lines = {d};
        if (*c.loaded) {
            // Stores the order as it was when the form opened it, with the loaded status instead
            // of the selected one. The copy keeps v itself unchanged for the save.
            const QString id = await(repo->insertOrder(inboundFieldMap([&] {
                InboundOrderFormValues stored = v;
                stored.selectedStatus = c.loaded;
                return stored;
            }())));
            if (c.received) await(repo->receiveOrder(id));
            v.editing = true;
            v.orderId = id;
            v.receivedToInventory = c.received;
            // The base copy is taken after the receipt, so it matches what the form would have
            // loaded, the received mark included.
            v.baseCopy = stored(id).toMap();
        }
        QStringList asked;
        int closed = 0;
        InboundOrderFormState::Hooks h;
        // Agrees to each question and records its title, so the expected list shows both which
        // questions came and that there were no others.
        h.askConfirmation = [&asked](QString title, QString, QString) -> QCoro::Task<bool> {
            asked << title;
            co_return true;
        };
        h.errorToast = [](QString key) { ADD_FAILURE() << key.toStdString(); };
        h.close = [&closed] { ++closed; };
        // Returns at once, so pauses in the save cost the test no time.
        h.wait = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
        // Remembers the newest history row. The set-up may have written entries of its own, and
        // the query below counts from here on.
        const QString before = firstCell("SELECT COALESCE(MAX(rowid), 0) FROM inbound_order_history");
        InboundOrderFormState form(*repo, h);
        form.values = v;
        await(form.save());
        EXPECT_EQ(asked, c.asked) << c.name;
        // The form has to close exactly once; a second call would act on a form already gone.
        EXPECT_EQ(closed, 1) << c.name;
        EXPECT_FALSE(form.busy);
        // v was copied into the form, so an id given during the save does not show up in it. For a
        // new order the latest row is therefore taken.
        const QString id = v.orderId.value_or(firstCell("SELECT id FROM inbound_orders ORDER BY rowid DESC LIMIT 1"));
        const InboundOrder o = stored(id);
        EXPECT_EQ(o.orderNumber, "PO-9") << c.name;
        EXPECT_EQ(o.status, c.status) << c.name;
        EXPECT_EQ(o.receivedToInventory, c.receivedAfter) << c.name;
        EXPECT_EQ(firstCell("SELECT quantity FROM inventory WHERE id = 'held'").toLongLong(), c.heldAfter) << c.name;
        QStringList history;
        const SqlResult r = query("SELECT type, old_status, new_status FROM inbound_order_history WHERE order_id = ? "
                                  "AND rowid > ? ORDER BY rowid",
                                  {id, before.toLongLong()});
        for (int i = 0; i < r.rowCount(); ++i)
            history << r.at(i, 0).toText() +
                           (r.at(i, 1).isNull() ? QString() : ":" + r.at(i, 1).toText() + ">" + r.at(i, 2).toText());
        EXPECT_EQ(history, c.history) << c.name;
    }
}

TEST_F(InboundRepoTest, ASaveStopsBeforeWritingWhenTheFormIsIncomplete) {
    struct Case {
        const char* name;
        bool valid;
        bool withLine;
        bool customCarrier;
        bool confirm;
        QStringList toasts;
    };
    // Each case breaks one condition and leaves the others in order. A carrier name of spaces
    // counts as no name. A failed form check and a declined receipt stop without a toast, the
    // first because the check itself answers, the second because it was the user's choice.
    const Case cases[] = {
        {"form check fails", false, true, false, true, {}},
        {"no lines", true, false, false, true, {"inbound.add_at_least_one_item"}},
        {"carrier of spaces", true, true, true, true, {"inbound.carrier_name_required"}},
        {"receipt declined", true, true, false, false, {}},
    };
    for (const Case& c : cases) {
        QStringList toasts;
        InboundOrderFormState::Hooks h;
        h.validate = [&c] { return c.valid; };
        h.askConfirmation = [&c](QString, QString, QString) -> QCoro::Task<bool> { co_return c.confirm; };
        h.errorToast = [&toasts](QString key) { toasts << key; };
        InboundOrderFormState form(*repo, h);
        form.values.orderNumber = "PO-1";
        // Delivered makes the save ask about the receipt, which the last case needs in order to
        // decline it.
        form.values.selectedStatus = "delivered";
        form.values.customCarrierMode = c.customCarrier;
        form.values.customCarrier = "   ";
        // An untouched draft is enough to count as a line, so the cases that have one get past the
        // check for items.
        if (c.withLine) form.values.lines = {InboundItemDraft{}};
        await(form.save());
        EXPECT_EQ(toasts, c.toasts) << c.name;
        // The busy mark must be cleared on the early exits too, or the form could not be saved
        // again after the user corrects it.
        EXPECT_FALSE(form.busy) << c.name;
        // The table is not cleared between cases, so an order written by one of them would fail
        // the later ones as well.
        EXPECT_EQ(firstCell("SELECT COUNT(*) FROM inbound_orders"), "0") << c.name;
    }
}

}  // namespace
}  // namespace qw
