// The inbound order repository: reads, the offline-first writes of orders and
// their history, the delete, and the receipt into stock with its reversal.
//
// A receipt or reversal takes the stock locks of the items it touches, then
// runs one transaction with the stock changes, the order row and its queued
// UPDATE: nothing inside it calls the backend, so a rollback never leaves the
// backend with a change the device threw away. The push starts after the commit.
#include "features/inbound/inbound_repo.h"

#include "backend/supabase_call.h"
#include "core/async.h"
#include "core/log.h"
#include "core/money.h"
#include "core/timestamps.h"
#include "core/translations.h"
#include "data/queries/inbound_orders_dao.h"
#include "data/queries/inventory_dao.h"
#include "data/queries/user_rows.h"
#include "data/tables/search_name.h"
#include "features/records/record_writes.h"
#include "features/records/remote_insert.h"
#include "features/records/user_row_streams.h"
#include "features/sync/apply_conflict_changes.h"
#include "settings/settings_service.h"
#include "settings/tax_rates.h"
#include "sync/backend_calls.h"
#include "sync/conflicts/conflict_baseline.h"
#include "sync/offline_queue.h"
#include "sync/sync_engine.h"

#include <QHash>
#include <QSet>
#include <QUuid>
#include <algorithm>
#include <memory>
#include <stdexcept>

namespace qw {

namespace {

const QString kTag = QStringLiteral("[InboundRepo] ");
const QString kOrders = QStringLiteral("inbound_orders");
const QString kHistory = QStringLiteral("inbound_order_history");
const QString kUnknownItem = QStringLiteral("Unknown Item");
// Written by addReceivedStock as the history note of an item the receipt created, and searched for
// by createdByOrder. With a changed text, items created under the old one would no longer be
// recognised, and a reversal would reduce them instead of deleting them.
const QString kCreatedFromOrder = QStringLiteral("inbound.created_from_order");
// A marker inside a line's map during a receipt: receiveOrder sets it on the line that created an
// item, bookIn reads it, and linesJson strips it before the lines are stored.
const char* const kFresh = "__fresh_inventory";

QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

std::unique_ptr<InboundRepo>& inboundRepoSlot() {
    static std::unique_ptr<InboundRepo> repo;
    return repo;
}

// Gives nothing for a reply that is no object, lacks the key or holds something other than text
// there, so an odd answer does not throw.
std::optional<QString> replyText(const Json& row, const char* key) {
    if (!row.is_object() || !row.contains(key) || !row[key].is_string()) return std::nullopt;
    return QString::fromStdString(row[key].get<std::string>());
}

// Used for matching, grouping and creating alike. Two lines with neither name nor SKU therefore
// count as the same item, and match a stock item that really bears the fallback name.
QString lineName(const InboundOrderItem& line) { return line.name.isEmpty() ? kUnknownItem : line.name; }

// A missing key, a null and a non-text value all come back as an empty string, which the callers
// treat as "no item".
QString mapText(const Json& map, const char* key) {
    return map.contains(key) && map[key].is_string() ? QString::fromStdString(map[key].get<std::string>()) : QString();
}

// itemCount counts lines and totalQuantity units: two lines of 3 and 2 give 2 and 5.
Json orderDetails(const InboundOrder& order) {
    qint64 quantity = 0;
    for (const InboundOrderItem& line : order.items) quantity += line.quantity;
    return Json{{"orderNumber", order.orderNumber.toStdString()},
                {"itemCount", qint64(order.items.size())},
                {"totalQuantity", quantity}};
}

// The order id stored here is the link createdByOrder later follows from an item's history back to
// the receipt.
Json stockFields(const QString& note, const QString& orderId, const QString& orderNumber) {
    return Json{{"note", note.toStdString()},
                {"linked_inbound_order_id", orderId.toStdString()},
                {"order_number", orderNumber.toStdString()}};
}

// Each map is copied before the marker is erased, so the caller's maps stay as they are. The lines
// keep their order.
Json linesJson(const std::vector<Json>& maps) {
    Json list = Json::array();
    for (Json m : maps) {
        m.erase(kFresh);
        list.push_back(std::move(m));
    }
    return list;
}

// Reads through the transaction, so a line of a reversal sees what the lines before it have
// already taken from the item.
QCoro::Task<std::optional<InventoryTableData>> liveItemIn(Transaction& tx, QString userId, QString itemId) {
    QCoro::Task<std::optional<InventoryTableData>> read = InventoryDao(tx.database(), &tx).findById(userId, itemId);
    co_return co_await std::move(read);
}

// The order row written locally with `changes` and its UPDATE queued, both in
// the caller's transaction; the stamp check is skipped (the receipt and the
// reversal write columns no form edits).
QCoro::Task<void> updateOrderIn(Transaction& tx, QString userId, QString orderId, Json changes) {
    InboundOrdersDao orders(tx.database(), &tx);
    QCoro::Task<std::optional<InboundOrdersTableData>> read = orders.getById(userId, orderId);
    const std::optional<InboundOrdersTableData> stored = co_await std::move(read);
    // An order that is not found ends the call quietly: nothing is written and nothing is queued.
    if (!stored) co_return;
    changes["updated_at"] = nowUtcIso().toStdString();
    const Json current = InboundOrder::fromRow(*stored).toMap();
    // Has to be worked out before the upsert below, from the row as it was before these changes;
    // the baseline then travels with the queued UPDATE.
    const std::optional<Json> base =
        prepareConflictUpdate(kOrders, std::nullopt, current, stored->updatedAt, changes, false);
    QCoro::Task<void> local = orders.upsert(InboundOrdersTableCompanion::fromRowWithChanges(*stored, changes, false));
    co_await std::move(local);
    // Queued in the caller's transaction, so the local row and its pending UPDATE are kept or
    // dropped together.
    QCoro::Task<void> queued = OfflineQueue::enqueueIn(tx, QStringLiteral("UPDATE"),
                                                       attachConflictBaseline(changes, base), orderId, kOrders, userId);
    co_await std::move(queued);
}

// Whether this order's receipt created the item (a failing read counts as no).
QCoro::Task<bool> createdByOrder(Transaction& tx, QString itemId, QString orderId) {
    // The history row with the order's id and the "created" note is the proof. When the look-up
    // fails the answer is no, which leads reverseIn to reduce the item and keep it; a yes could
    // lead to its deletion.
    try {
        QCoro::Task<std::optional<SqlResult>> read =
            selectFirstRowOrNull(tx,
                                 QStringLiteral("SELECT 1 FROM inventory_history WHERE item_id = ? AND "
                                                "linked_inbound_order_id = ? AND note = ? LIMIT 1"),
                                 {itemId, orderId, kCreatedFromOrder});
        const std::optional<SqlResult> row = co_await std::move(read);
        co_return row.has_value();
    } catch (...) {
        debugLog(kTag + QStringLiteral("created-item check failed: ") + errorText(std::current_exception()));
    }
    co_return false;
}

// What bookIn needs, gathered before the transaction. maps[i] belongs to order.items[i], so
// neither list may be reordered or filtered alone. The user and the decimals are those of the
// start of the receipt and stay the same if the session or settings change meanwhile.
struct Booking {
    InboundOrder order;
    std::vector<Json> maps;
    QString userId;
    int decimals = 2;
};

// Which of the ids name a live item of the user, read in one job.
QCoro::Task<QSet<QString>> liveItemIdsIn(Transaction& tx, QString userId, QStringList ids) {
    QCoro::Task<QSet<QString>> read = tx.run([userId = std::move(userId), ids = std::move(ids)](SqlConnection& c) {
        // Being a set, it holds an item once even when several lines name it.
        QSet<QString> live;
        for (const QString& id : ids)
            if (!c.select(
                      QStringLiteral("SELECT id FROM inventory WHERE id = ? AND user_id = ? AND deleted_at IS NULL"),
                      {id, userId})
                     .isEmpty())
                live.insert(id);
        return live;
    });
    co_return co_await std::move(read);
}

// `b` is shared, not copied: an order of many lines is large.
QCoro::Task<void> bookIn(Transaction& tx, InboundRepo repo, std::shared_ptr<const Booking> b) {
    // Adds the stock and marks the order as received, in one transaction. A line without a
    // quantity gets no stock, yet it stays in the saved items.
    QStringList ids;
    for (size_t i = 0; i < b->order.items.size(); ++i)
        if (b->order.items[i].quantity > 0) ids << mapText(b->maps[i], "inventory_id");
    // Read once for every line: the transaction holds the database, and booking only adds.
    QCoro::Task<QSet<QString>> reading = liveItemIdsIn(tx, b->userId, ids);
    const QSet<QString> live = co_await std::move(reading);
    std::vector<InboundRepo::ReceivedLine> booked;
    for (size_t i = 0; i < b->order.items.size(); ++i) {
        const InboundOrderItem& line = b->order.items[i];
        const QString itemId = mapText(b->maps[i], "inventory_id");
        if (line.quantity <= 0 || itemId.isEmpty()) continue;
        if (!live.contains(itemId)) continue;  // deleted since: the line is not booked
        // The marker is missing on lines that matched an existing item or already named one, hence
        // the false default.
        booked.push_back({itemId, line.quantity, lineNetUnitCost(line, b->decimals), b->maps[i].value(kFresh, false)});
    }
    QCoro::Task<void> add = repo.addReceivedStock(tx, b->order.id, b->order.orderNumber, std::move(booked));
    co_await std::move(add);
    Json changes = Json::object();
    changes["received_to_inventory"] = true;
    changes["received_at"] = nowUtcIso().toStdString();
    // Set whatever the status was before; a receipt counts as the delivery.
    changes["status"] = "delivered";
    // The maps now carry the ids of the items the lines were booked into. Storing them is what
    // lets checkReversible and reverseIn find the stock again.
    changes["items"] = linesJson(b->maps);
    QCoro::Task<void> update = updateOrderIn(tx, b->userId, b->order.id, changes);
    co_await std::move(update);
}

// Marks the row as deleted and queues the DELETE with the same transaction. The payload names the
// history table and the column that ties its rows to the order, for the clean-up.
QCoro::Task<void> softDeleteIn(Transaction& tx, QString orderId, QString userId) {
    const QString time = nowUtcIso();
    QCoro::Task<int> mark = InboundOrdersDao(tx.database(), &tx).softDelete(orderId, userId, time);
    co_await std::move(mark);
    const Json payload = Json{{"history_cleanup", {{"table", "inbound_order_history"}, {"column", "order_id"}}}};
    QCoro::Task<void> queued = OfflineQueue::enqueueIn(tx, QStringLiteral("DELETE"), payload, orderId, kOrders, userId);
    co_await std::move(queued);
}

// Keeps a fixed order: the reversal with its UPDATE, then the history INSERT, then the DELETE.
// Queued the other way round, the earlier two would refer to an order already removed. Without
// `reversing` and `entry` this is a plain delete that leaves the stock alone.
QCoro::Task<void> deleteIn(Transaction& tx, InboundRepo repo, std::optional<InboundOrder> reversing,
                           std::optional<Json> entry, QString orderId, QString userId) {
    if (reversing) {
        QCoro::Task<void> reverse = repo.reverseIn(tx, *reversing);
        co_await std::move(reverse);
    }
    if (entry) {
        QCoro::Task<void> local = InboundOrderHistoryDao(tx.database(), &tx)
                                      .upsert(InboundOrderHistoryTableCompanion::fromMap(*entry, false));
        co_await std::move(local);
        QCoro::Task<void> queued =
            OfflineQueue::enqueueIn(tx, QStringLiteral("INSERT"), *entry, mapText(*entry, "id"), kHistory, userId);
        co_await std::move(queued);
    }
    QCoro::Task<void> gone = softDeleteIn(tx, orderId, userId);
    co_await std::move(gone);
}

// One entry per line, so a line without an item contributes an empty string and an item named
// twice appears twice.
QStringList lineItemIds(const std::vector<Json>& maps) {
    QStringList ids;
    for (const Json& m : maps) ids << mapText(m, "inventory_id");
    return ids;
}

}  // namespace

// ---- helpers ----

double lineNetUnitCost(const InboundOrderItem& line, int decimals) {
    // The cost of one unit without purchase tax, by the line's basis and rate. Receipt and
    // reversal both take it from here, so that a reversal removes the value the receipt put in.
    return netFromGross(line.purchaseBasis, decimals, line.purchaseTaxRate, line.unitCost);
}

std::map<size_t, size_t> groupNewStockLines(const std::vector<InboundOrderItem>& lines,
                                            const std::vector<size_t>& unmatched) {
    std::map<size_t, size_t> duplicates;
    std::vector<size_t> creators;
    // A line is compared with creators alone, so a result never points to another duplicate and
    // needs no second look-up. Indexes given in ascending order also mean the creator comes first,
    // which receiveOrder relies on.
    for (const size_t i : unmatched) {
        const InboundOrderItem& line = lines[i];
        std::optional<size_t> found;
        // Without this check all lines lacking a SKU would match each other and end up as one
        // item.
        if (!line.sku.isEmpty())
            for (const size_t c : creators)
                if (lines[c].sku.toLower() == line.sku.toLower()) {
                    found = c;
                    break;
                }
        // The name decides when no SKU matched, the same order of preference as in
        // resolveStockItems.
        if (!found)
            for (const size_t c : creators)
                if (lineName(lines[c]).toLower() == lineName(line).toLower()) {
                    found = c;
                    break;
                }
        if (found)
            duplicates[i] = *found;
        else
            creators.push_back(i);
    }
    return duplicates;
}

// Takes the removed units out of the average cost. With 10 units at 4.00, removing 4 that came in
// at 5.00 leaves 40 - 20 = 20 for 6 units, which is 3.33 at two decimals.
double costAfterReversal(qint64 quantity, double cost, qint64 removed, double unitCost,
                         const std::vector<ReceivedCost>& fallback, int decimals) {
    // With no unit left there is nothing to average, and the division below would be by zero; the
    // old cost stays.
    if (quantity - removed < 1) return cost;
    const double rest = cost * double(quantity) - unitCost * double(removed);
    // The rest turns negative when the average has dropped since the receipt: 10 units at 2.00
    // less 5 at 6.00 is 20 - 30 = -10. No sensible cost follows from that, so the other receipts
    // decide below.
    if (rest >= 0) return roundTo(rest / double(quantity - removed), decimals);
    double sum = 0;
    qint64 units = 0;
    // The average weighted by quantity: 2 units at 3.00 and 6 at 5.00 make 36 / 8 = 4.50. Lines
    // below one unit are left out so they cannot distort the sum, and with none remaining the cost
    // is 0.
    for (const ReceivedCost& r : fallback) {
        if (r.quantity < 1) continue;
        sum += double(r.quantity) * r.netUnitCost;
        units += r.quantity;
    }
    return units == 0 ? 0.0 : roundTo(sum / double(units), decimals);
}

// ---- wiring ----

InboundRepo& InboundRepo::instance() {
    // Created at the first call, and again at the first call after resetInstance. A reference kept
    // across a reset points to a destroyed object.
    if (!inboundRepoSlot()) inboundRepoSlot() = std::make_unique<InboundRepo>();
    return *inboundRepoSlot();
}

void InboundRepo::resetInstance() { inboundRepoSlot().reset(); }

InventoryRepo InboundRepo::inventory() const {
    InventoryRepo repo(deps());
    // The cast limits the assignment to the WriteRoad part, leaving the rest of the new repository
    // as its constructor made it.
    static_cast<WriteRoad&>(repo) = *this;  // the same engine and queue; unset ones stay unset
    return repo;
}

QString InboundRepo::userIdOrEmpty() const { return currentUserId().value_or(QString()); }

// Changes that come out of a conflict take the same way as an ordinary edit: updateOrder writes
// the row locally, then sends or queues it.
void InboundRepo::registerConflictUpdate(InboundRepo repo) {
    setConflictUpdateOf(kOrders, std::move(repo), [](const InboundRepo& r, const QString& id, Json& changes) {
        return r.updateOrder(id, changes);
    });
}

// ---- reads ----

QCoro::Task<std::optional<InboundOrder>> InboundRepo::getOrder(QString id) const {
    // No session and no such order look the same to the caller. Methods that must tell them apart,
    // such as receiveOrder, check the user first.
    const std::optional<QString> user = currentUserId();
    if (!user) co_return std::nullopt;
    QCoro::Task<std::optional<InboundOrdersTableData>> read = database().dao<InboundOrdersDao>().getById(*user, id);
    const std::optional<InboundOrdersTableData> row = co_await std::move(read);
    if (!row) co_return std::nullopt;
    co_return InboundOrder::fromRow(*row);
}

ListStream<InboundOrder> InboundRepo::watchOrder(QString id) const {
    return watchRecordById<InboundOrdersTable>(std::move(id), &InboundOrder::fromRow);
}

ListStream<InboundOrder> InboundRepo::watchOrders() const {
    const std::optional<QString> user = currentUserId();
    // Without a session the stream delivers an empty list. The user is read once, here, so a
    // stream opened before a sign-in has to be asked for again afterwards.
    if (!user) return ListStream<InboundOrder>::just({});
    return database().dao<InboundOrdersDao>().watchForUser(*user).map(&InboundOrder::fromRow);
}

// A caller inside a transaction must pass it, so that the read runs on it and sees its changes;
// without one the shared DAO is used.
QCoro::Task<std::vector<InboundOrder>> InboundRepo::fetchOrders(Transaction* tx) const {
    const std::optional<QString> user = currentUserId();
    if (!user) co_return {};
    QCoro::Task<std::vector<InboundOrdersTableData>> read =
        tx ? InboundOrdersDao(tx->database(), tx).fetchForUser(*user)
           : database().dao<InboundOrdersDao>().fetchForUser(*user);
    const std::vector<InboundOrdersTableData> rows = co_await std::move(read);
    std::vector<InboundOrder> orders;
    orders.reserve(rows.size());
    for (const InboundOrdersTableData& r : rows) orders.push_back(InboundOrder::fromRow(r));
    co_return orders;
}

namespace {
InboundListQuery listQuery(const QString& userId, const SearchSettings& settings) {
    InboundListQuery q;
    q.userId = userId;
    // The clock from the search settings wins when it is set and gives a valid time; otherwise the
    // current time is used. Either way the moment is fixed when the query is built.
    const std::optional<Instant> now = settings.now ? Instant::fromQDateTime(*settings.now) : std::nullopt;
    q.now = now ? toUtcIso(*now) : nowUtcIso();
    q.settings = settings;
    return q;
}
}  // namespace

ListStream<InboundOrder> InboundRepo::watchOrderList(qint64 limit, std::optional<QString> searchText,
                                                     std::optional<QString> status, bool overdueOnly) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) return ListStream<InboundOrder>::just({});
    InboundListQuery q = listQuery(*userId, searchSettings());
    q.limit = limit;
    q.descending = true;
    // With `descending` this puts the latest changed orders first, so an order just edited moves
    // to the top of the list.
    q.sortColumn = InboundSortColumn::updatedAt;
    q.overdueOnly = overdueOnly;
    q.status = std::move(status);
    q.searchText = std::move(searchText);
    return database().dao<InboundOrdersDao>().watchForList(q).map(&InboundOrder::fromRow);
}

ListStream<qint64> InboundRepo::watchInboundOrderCount(const InboundOrderFilter& filter) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) return ListStream<qint64>::just({0});
    InboundListQuery q = listQuery(*userId, searchSettings());
    // A search of blanks alone is left unset, so typing spaces does not narrow the count.
    if (!filter.searchText.trimmed().isEmpty()) q.searchText = filter.searchText;
    q.status = filter.status;
    q.overdueOnly = filter.overdueOnly;
    return database().dao<InboundOrdersDao>().countOrders(q);
}

// The filter's overdueOnly is deliberately not copied: countOverdue picks the overdue orders
// itself, so the number is the same with the switch on or off.
ListStream<qint64> InboundRepo::watchInboundOverdueCount(const InboundOrderFilter& filter) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) return ListStream<qint64>::just({0});
    InboundListQuery q = listQuery(*userId, searchSettings());
    if (!filter.searchText.trimmed().isEmpty()) q.searchText = filter.searchText;
    q.status = filter.status;
    return database().dao<InboundOrdersDao>().countOverdue(q);
}

HistoryEntry InboundRepo::historyEntryFromRow(const InboundOrderHistoryTableData& row) {
    return HistoryEntry::fromColumns(row.type, row.note, row.details, row.userName, row.userEmail, row.createdAt);
}

// Selects by the order's id alone and asks for no session, unlike the order streams.
ListStream<HistoryEntry> InboundRepo::watchHistory(QString orderId) const {
    return database().dao<InboundOrderHistoryDao>().watchForOrder(std::move(orderId)).map(&historyEntryFromRow);
}

// ---- writes ----

QCoro::Task<void> InboundRepo::enqueue(QString operation, QString recordId, Json payload, bool kick) const {
    QCoro::Task<void> queued =
        offlineQueue().enqueue(operation, std::move(payload), recordId, kOrders, userIdOrEmpty(), kick);
    co_await std::move(queued);
}

QCoro::Task<void> InboundRepo::enqueueHistoryInsert(QString recordId, Json payload) const {
    QCoro::Task<void> queued =
        offlineQueue().enqueue(QStringLiteral("INSERT"), std::move(payload), recordId, kHistory, userIdOrEmpty(), true);
    co_await std::move(queued);
}

QCoro::Task<QString> InboundRepo::insertOrder(Json fields) const {
    const std::optional<QString> user = currentUserId();
    if (!user) throw std::runtime_error("Not authenticated");
    const QString id = newUuid();
    const QString now = nowUtcIso();
    // Setting a text key on a JSON array or plain value would throw, so anything but an object is
    // replaced by an empty one.
    if (!fields.is_object()) fields = Json::object();
    // These fields overwrite whatever the caller sent under the same names. Both stamps share one
    // `now`, so a new order has equal creation and update times.
    fields["id"] = id.toStdString();
    fields["user_id"] = user->toStdString();
    fields["user_email"] = currentUserEmailOf(client()).value_or(QString()).toStdString();
    fields["created_at"] = now.toStdString();
    fields["updated_at"] = now.toStdString();

    // Unsent until the backend has it: a process ending between the two
    // writes must not leave a row marked sent that never arrived.
    InboundOrdersDao& dao = database().dao<InboundOrdersDao>();
    QCoro::Task<void> local = dao.upsert(InboundOrdersTableCompanion::fromMap(fields, false));
    co_await std::move(local);
    QCoro::Task<bool> sent = insertRemotelyAndMarkSent<InboundOrdersTableCompanion>(
        isOnline(), client(), dao, kOrders, fields, kTag + QStringLiteral("Remote insert failed, enqueuing: "));
    const bool sentNow = co_await std::move(sent);
    // False covers being offline as well as a failed insert. The order then goes to the queue with
    // the same id and fields, and the returned id is valid in both cases.
    if (!sentNow) {
        QCoro::Task<void> queued = enqueue(QStringLiteral("INSERT"), id, fields);
        co_await std::move(queued);
    }
    co_return id;
}

// Writes the change to the local row first, marked unsent, then tries the backend, and queues the
// change if that does not work out. The caller gets no error for a failed send, and an order that
// cannot be found is passed over without one.
QCoro::Task<void> InboundRepo::updateOrder(QString id, Json changes, bool kick, bool skipExpectedTime,
                                           std::optional<Json> formBaseline) const {
    if (!changes.is_object()) changes = Json::object();
    changes["updated_at"] = nowUtcIso().toStdString();
    InboundOrdersDao& dao = database().dao<InboundOrdersDao>();
    // A save still running when the session ends finds the order by its id alone: the change
    // is kept and waits in the queue for its owner's next sign-in.
    const std::optional<QString> user = currentUserId();
    QCoro::Task<std::optional<InboundOrdersTableData>> read = user ? dao.getById(*user, id) : dao.getLiveById(id);
    const std::optional<InboundOrdersTableData> stored = co_await std::move(read);
    if (!stored) co_return;

    const Json current = InboundOrder::fromRow(*stored).toMap();
    // Needs the row as it stands before the upsert below. The form's own baseline, when given,
    // tells what the user was looking at while editing. The result is used for the queue entry at
    // the end.
    const std::optional<Json> base =
        prepareConflictUpdate(kOrders, formBaseline, current, stored->updatedAt, changes, !skipExpectedTime);

    // False marks the row as unsent, so a process ending during the backend call leaves it
    // recognisable as pending.
    QCoro::Task<void> local = dao.upsert(InboundOrdersTableCompanion::fromRowWithChanges(*stored, changes, false));
    co_await std::move(local);

    if (user && isOnline()) {
        try {
            QCoro::Task<Json> remote =
                supabaseCall<Json>(backendcall::update(client(), kOrders, changes, QStringLiteral("id"), id));
            const Json answer = co_await std::move(remote);
            // No row back: the backend does not hold the order yet (its insert
            // still waits in the queue), so the change waits as well.
            if (!answer.is_array() || answer.empty()) throw std::runtime_error("the backend has no row of this order");
            // Starts from the full changes, not the stamp alone: the row is rebuilt from `stored`,
            // which was read before the first upsert, and would lose the edit otherwise. The
            // backend's own updated_at replaces the device's when the reply has one, so both sides
            // hold the same stamp.
            Json adopted = changes;
            if (const std::optional<QString> stamp = replyText(answer[0], "updated_at"))
                adopted["updated_at"] = stamp->toStdString();
            QCoro::Task<void> synced =
                dao.upsert(InboundOrdersTableCompanion::fromRowWithChanges(*stored, adopted, true));
            co_await std::move(synced);
            co_return;
        } catch (...) {
            // No rethrow: control falls through to the queue below, which keeps the edit for a
            // later attempt.
            debugLog(kTag + QStringLiteral("Remote update failed, enqueuing: ") + errorText(std::current_exception()));
        }
    }
    // The entry belongs to the row's owner, since by now there may be no session at all. In that
    // case the kick is held back too, whatever the caller asked for.
    QCoro::Task<void> queued = offlineQueue().enqueue(QStringLiteral("UPDATE"), attachConflictBaseline(changes, base),
                                                      id, kOrders, stored->userId, kick && user.has_value());
    co_await std::move(queued);
}

// Builds the row but writes nothing. Each call makes a new id and time, so one map has to serve
// for the local row, the backend and the queue; building it twice would give two entries.
Json InboundRepo::historyMap(const QString& orderId, const QString& type, const std::optional<QString>& note,
                             const std::optional<QString>& oldStatus, const std::optional<QString>& newStatus,
                             const std::optional<Json>& details) const {
    // An absent value becomes JSON null, so the entry has every key in any case.
    auto text = [](const std::optional<QString>& v) { return v ? Json(v->toStdString()) : Json(); };
    Json entry = Json::object();
    entry["id"] = newUuid().toStdString();
    entry["order_id"] = orderId.toStdString();
    entry["user_id"] = userIdOrEmpty().toStdString();
    entry["type"] = type.toStdString();
    entry["note"] = text(note);
    entry["old_status"] = text(oldStatus);
    entry["new_status"] = text(newStatus);
    entry["details"] = details && details->is_object() ? *details : Json();
    entry["user_name"] = historyUserName(client()).toStdString();
    entry["user_email"] = currentUserEmailOf(client()).value_or(QString()).toStdString();
    entry["created_at"] = nowUtcIso().toStdString();
    return entry;
}

QCoro::Task<void> InboundRepo::addHistory(QString orderId, QString type, std::optional<QString> note,
                                          std::optional<QString> oldStatus, std::optional<QString> newStatus,
                                          std::optional<Json> details) const {
    // Without a session the entry is dropped quietly, where insertOrder and receiveOrder throw.
    if (!currentUserId()) co_return;
    const Json entry = historyMap(orderId, type, note, oldStatus, newStatus, details);
    const QString entryId = mapText(entry, "id");
    InboundOrderHistoryDao& dao = database().dao<InboundOrderHistoryDao>();
    // The same order as in insertOrder: local and unsent first, then the backend, and the queue
    // when that did not succeed.
    QCoro::Task<void> local = dao.upsert(InboundOrderHistoryTableCompanion::fromMap(entry, false));
    co_await std::move(local);
    QCoro::Task<bool> sent = insertRemotelyAndMarkSent<InboundOrderHistoryTableCompanion>(
        isOnline(), client(), dao, kHistory, entry, kTag + QStringLiteral("Remote history insert failed, enqueuing: "));
    const bool sentNow = co_await std::move(sent);
    if (sentNow) co_return;
    QCoro::Task<void> queued = enqueueHistoryInsert(entryId, entry);
    co_await std::move(queued);
}

QCoro::Task<void> InboundRepo::deleteOrder(QString id, bool reverseReceipt) const {
    const std::optional<QString> user = currentUserId();
    if (!user) throw std::runtime_error("Not authenticated");
    const QString userId = *user;
    const QString orderId = id;
    std::optional<InboundOrder> reversing;
    // The flag takes effect when the order exists and is marked received. In any other case
    // `reversing` stays empty and the call is a plain delete.
    if (reverseReceipt) {
        QCoro::Task<std::optional<InboundOrder>> read = getOrder(id);
        const std::optional<InboundOrder> order = co_await std::move(read);
        if (order && order->receivedToInventory) {
            // Throws before any lock is taken or row written if the stock is too low. reverseIn
            // tests again under the locks, as the stock can change in between.
            QCoro::Task<void> check = checkReversible(id);
            co_await std::move(check);
            reversing = order;
        }
    }
    QStringList itemIds;
    if (reversing)
        for (const InboundOrderItem& line : reversing->items) itemIds << line.inventoryId.value_or(QString());
    // The callbacks hold copies, so they do not depend on this object outliving the suspended
    // delete.
    const InboundRepo self = *this;
    AppDatabase* db = &database();
    // The reversal's entry goes in with it, queued before the DELETE whose
    // clean-up removes the order's history on the backend.
    std::optional<Json> entry;
    if (reversing)
        entry = historyMap(orderId, QStringLiteral("reverse_receive"), QStringLiteral("inbound.history_reversed"),
                           std::nullopt, std::nullopt, orderDetails(*reversing));
    QCoro::Task<void> run = withStockLocks(itemIds, [self, db, reversing, entry, orderId, userId]() {
        return db->transaction([self, reversing, entry, orderId, userId](Transaction& tx) {
            return deleteIn(tx, self, reversing, entry, orderId, userId);
        });
    });
    co_await std::move(run);
    // Detached: the delete is complete for the caller once the transaction is committed, whether
    // or not the backend can be reached.
    detach(syncEngine().pushPending(), nullptr, QStringLiteral("InboundRepo"));
}

// ---- stock ----

QCoro::Task<std::map<size_t, InventoryTableData>>
InboundRepo::resolveStockItems(std::vector<InboundOrderItem> lines) const {
    // Finds the stock item for each line that names none, by SKU first and by name second. The
    // result is keyed by the line's index. An index missing from it means the line has no
    // quantity, already names an item or matched nothing; receiveOrder tells these apart.
    const QString userId = userIdOrEmpty();
    // One job on the worker for every line: the same statements as one look-up at a time.
    QCoro::Task<std::map<size_t, InventoryTableData>> run =
        database().run([userId, lines = std::move(lines)](SqlConnection& c) {
            std::map<size_t, InventoryTableData> found;
            // Several items can share a SKU, so the ordering settles which one comes first and the
            // code below takes that row.
            const QString bySku = QStringLiteral("SELECT * FROM inventory WHERE user_id = ? AND lower(sku) = lower(?) "
                                                 "AND deleted_at IS NULL") +
                                  InventoryDao::firstRowOrder();
            // First every SKU, then the names of the lines none matched: only their names are
            // kept from the pass over the whole stock, not one entry per item.
            std::vector<size_t> byNameLines;
            // The id of its first row of each wanted name, by the name's lower case in UTF-8.
            QHash<QByteArray, QString> byName;
            for (size_t i = 0; i < lines.size(); ++i) {
                const InboundOrderItem& line = lines[i];
                // receiveOrder repeats this test word for word. The two must stay alike: a line
                // skipped here but looked up there would seem unmatched and get a new stock item.
                if (line.quantity <= 0 || (line.inventoryId && !line.inventoryId->isEmpty())) continue;
                if (!line.sku.isEmpty()) {
                    std::vector<InventoryTableData> hit = InventoryTable::query(c, bySku, {userId, line.sku});
                    if (!hit.empty()) {
                        found.emplace(i, std::move(hit.front()));
                        continue;
                    }
                }
                byNameLines.push_back(i);
                // A null id stands for "wanted, not found yet". Lines with the same name share one
                // entry, and inserting it again does no harm because no id is filled in during
                // this loop.
                byName.insert(lineName(line).toLower().toUtf8(), QString());
            }
            if (byNameLines.empty()) return found;
            // Only the names and ids of the whole stock, in the order of the full read. An ASCII
            // name is lowered in place (what toLower does to it); any other goes through QString.
            int idColumn = -1, nameColumn = -1;
            // Counts distinct names, not lines: "Bolt" and "bolt" make one. At zero the remaining
            // rows are passed over without being read.
            qsizetype open = byName.size();
            QByteArray lowered;
            c.forEachRow(detail::liveRowsSql<InventoryTable>(), {userId}, [&](const SqlCursor& row) {
                if (open == 0) return;
                // The column positions are looked up at the first row and kept for the rest of the
                // pass.
                if (idColumn < 0) {
                    idColumn = row.columnIndex(u"id");
                    nameColumn = row.columnIndex(u"name");
                }
                const QByteArrayView name = row.utf8At(nameColumn);
                if (name.isEmpty()) return;  // no name: never a line's
                const bool ascii = std::all_of(name.begin(), name.end(), [](char ch) { return uchar(ch) < 0x80; });
                if (ascii) {
                    lowered.resize(name.size());
                    std::transform(name.begin(), name.end(), lowered.begin(),
                                   [](char ch) { return ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch; });
                } else {
                    // Must give the same bytes as the keys made above, so it takes the same steps;
                    // a name like "Öl" becomes "öl", which lowering single bytes would miss.
                    lowered = QString::fromUtf8(name).toLower().toUtf8();
                }
                const auto wanted = byName.find(lowered);
                // The first row of a name wins. Without the null test a later item of the same
                // name would replace the id and count `open` down twice, ending the pass before
                // the other names were found.
                if (wanted == byName.end() || !wanted->isNull()) return;
                row.readText(idColumn, *wanted);
                --open;
            });
            for (const size_t i : byNameLines) {
                // value() gives a null string for a name nobody filled in, so the line stays
                // unmatched.
                const QString id = byName.value(lineName(lines[i]).toLower().toUtf8());
                if (id.isNull()) continue;
                std::vector<InventoryTableData> row = InventoryTable::query(
                    c, QStringLiteral("SELECT * FROM inventory WHERE id = ? AND user_id = ? AND deleted_at IS NULL"),
                    {id, userId});
                if (!row.empty()) found.emplace(i, std::move(row.front()));
            }
            return found;
        });
    co_return co_await std::move(run);
}

// Works in three stages: find or create a stock item for each line, book the quantities and mark
// the order in one transaction, then write the history entry. An order already received or without
// lines is logged and left alone, which keeps a second call from adding the stock twice.
QCoro::Task<void> InboundRepo::receiveOrder(QString orderId) const {
    const std::optional<QString> user = currentUserId();
    if (!user) throw std::runtime_error("Not authenticated");
    QCoro::Task<std::optional<InboundOrder>> read = getOrder(orderId);
    const std::optional<InboundOrder> order = co_await std::move(read);
    if (!order) throw std::runtime_error("Order not found");
    if (order->receivedToInventory) {
        debugLog(QStringLiteral("⚠️ Order already received to inventory"));
        co_return;
    }
    if (order->items.empty()) {
        debugLog(QStringLiteral("⚠️ No items in order to receive"));
        co_return;
    }
    Booking b;
    b.order = *order;
    b.userId = *user;
    b.decimals = settings().decimalPlaces();
    for (const InboundOrderItem& line : order->items) b.maps.push_back(line.toMap());

    // Matching and creating happen before the locks and the transaction, because the locks need
    // the final item ids.
    QCoro::Task<std::map<size_t, InventoryTableData>> resolving = resolveStockItems(order->items);
    const std::map<size_t, InventoryTableData> matches = co_await std::move(resolving);
    std::vector<size_t> lookedUp;
    std::vector<size_t> unmatched;
    for (size_t i = 0; i < order->items.size(); ++i) {
        const InboundOrderItem& line = order->items[i];
        if (line.quantity <= 0 || (line.inventoryId && !line.inventoryId->isEmpty())) continue;
        lookedUp.push_back(i);
        if (!matches.count(i)) unmatched.push_back(i);
    }
    const std::map<size_t, size_t> duplicates = groupNewStockLines(order->items, unmatched);

    const InventoryRepo stock = inventory();
    // Runs in line order, so the line that creates an item has its id in the map before a
    // duplicate copies it.
    for (const size_t i : lookedUp) {
        const InboundOrderItem& line = order->items[i];
        if (const auto dup = duplicates.find(i); dup != duplicates.end()) {
            // A duplicate copies the id but not the marker. Its stock movement is noted as an
            // ordinary receipt, and the creating line alone gets the "created" note.
            b.maps[i]["inventory_id"] = b.maps[dup->second]["inventory_id"];
            continue;
        }
        if (const auto match = matches.find(i); match != matches.end()) {
            b.maps[i]["inventory_id"] = match->second.id.toStdString();
            continue;
        }
        const QString name = lineName(line);
        Json item = Json::object();
        item["name"] = name.toStdString();
        item["search_name"] = searchNameOf(name).toStdString();
        item["sku"] = line.sku.toStdString();
        item["category"] = (line.category.isEmpty() ? QStringLiteral("Other") : line.category).toStdString();
        item["subcategory"] = line.subcategory.isEmpty() ? Json() : Json(line.subcategory.toStdString());
        item["location"] = line.location.toStdString();
        // Starts at zero because bookIn adds the line's quantity. With the quantity here as well,
        // a line of 5 would end as 10 in stock. Created outside the transaction, the item stays at
        // zero if the booking is rolled back, and a repeated receipt finds it by SKU or name.
        item["quantity"] = 0;
        item["critical_quantity"] = line.criticalQuantity;
        item["cost_price"] = lineNetUnitCost(line, b.decimals);
        item["purchase_basis"] = line.purchaseBasis.toStdString();
        item["purchase_tax_rate"] = line.purchaseTaxRate ? Json(*line.purchaseTaxRate) : Json();
        item["price"] = line.price;
        item["notes"] = line.notes.toStdString();
        if (line.imageUrl && !line.imageUrl->isEmpty()) item["image_url"] = line.imageUrl->toStdString();
        QCoro::Task<QString> created = stock.insertItem(item);
        const QString newId = co_await std::move(created);
        b.maps[i]["inventory_id"] = newId.toStdString();
        // Makes bookIn pass `fresh`, which becomes the history note that allows a reversal to
        // delete the item.
        b.maps[i][kFresh] = true;
    }

    AppDatabase* db = &database();
    const InboundRepo self = *this;
    // `b` is moved from here and must not be used below; `order` still holds the lines for the
    // history entry.
    const auto booking = std::make_shared<const Booking>(std::move(b));
    // The ids come from the maps, not the order's lines, so the items found or created above are
    // locked as well.
    QCoro::Task<void> run = withStockLocks(lineItemIds(booking->maps), [db, self, booking]() {
        return db->transaction([self, booking](Transaction& tx) { return bookIn(tx, self, booking); });
    });
    co_await std::move(run);
    detach(syncEngine().pushPending(), nullptr, QStringLiteral("InboundRepo"));
    // Written after the commit and outside it: if this fails, the stock and the received mark
    // remain.
    QCoro::Task<void> entry =
        addHistory(orderId, QStringLiteral("received"), QStringLiteral("inbound.history_received"), std::nullopt,
                   std::nullopt, orderDetails(*order));
    co_await std::move(entry);
}

// Throws when taking the receipt back would push an item below zero, and changes nothing itself.
// An order that was not received passes.
QCoro::Task<void> InboundRepo::checkReversible(QString orderId) const {
    const std::optional<QString> user = currentUserId();
    if (!user) throw std::runtime_error("Not authenticated");
    QCoro::Task<std::optional<InboundOrder>> read = getOrder(orderId);
    const std::optional<InboundOrder> order = co_await std::move(read);
    if (!order) throw std::runtime_error("Order not found");
    if (!order->receivedToInventory) co_return;
    // Adds up the lines of one item before comparing. With 5 in stock, lines of 3 and 4 each fit
    // alone, but together they need 7.
    std::map<QString, qint64> taken;
    for (const InboundOrderItem& line : order->items)
        if (line.quantity > 0 && line.inventoryId && !line.inventoryId->isEmpty())
            taken[*line.inventoryId] += line.quantity;
    InventoryDao& items = database().dao<InventoryDao>();
    for (const auto& [itemId, quantity] : taken) {
        QCoro::Task<std::optional<InventoryTableData>> get = items.findById(*user, itemId);
        const std::optional<InventoryTableData> item = co_await std::move(get);
        // An item that is gone does not block the reversal; reverseIn skips its lines too.
        if (item && item->quantity < quantity) throw ReverseNegativeStockException();
    }
}

// Makes one stock movement per line, even for lines of the same item, so each keeps its own note,
// quantity and unit cost in the history.
QCoro::Task<void> InboundRepo::addReceivedStock(Transaction& tx, QString orderId, QString orderNumber,
                                                std::vector<ReceivedLine> lines) const {
    std::vector<StockMove> moves;
    moves.reserve(lines.size());
    for (const ReceivedLine& line : lines) {
        const QString note = line.fresh ? kCreatedFromOrder : QStringLiteral("inbound.received_from_order");
        moves.push_back({line.itemId, line.quantity, QStringLiteral("add"), stockFields(note, orderId, orderNumber),
                         line.unitCost, std::nullopt, std::nullopt});
    }
    QCoro::Task<std::vector<StockChange>> changes = inventory().applyStockChanges(tx, std::move(moves));
    co_await std::move(changes);
}

// Takes the quantity as a positive number and negates it here. The caller works out the new cost,
// as this method does not know the other receipts.
QCoro::Task<void> InboundRepo::removeReversedStock(Transaction& tx, QString orderId, QString orderNumber,
                                                   QString itemId, qint64 quantity, double newCost) const {
    QCoro::Task<StockChange> change =
        inventory().applyStockChange(itemId, -quantity, QStringLiteral("remove"),
                                     stockFields(QStringLiteral("inbound.reversed_from_order"), orderId, orderNumber),
                                     false, std::nullopt, newCost, &tx);
    co_await std::move(change);
}

// Takes an order's stock back inside the caller's transaction, line by line, then clears the
// received mark. It does not check that the order was received; callers do that. The status is not
// among the changes, so it stays as it was.
QCoro::Task<void> InboundRepo::reverseIn(Transaction& tx, InboundOrder order) const {
    const QString userId = userIdOrEmpty();
    const int decimals = settings().decimalPlaces();
    const InventoryRepo stock = inventory();
    // The other received orders' lines are the cost fallback; read inside the
    // transaction, since the database serves nothing else meanwhile.
    QCoro::Task<std::vector<InboundOrder>> others = fetchOrders(&tx);
    std::vector<InboundOrder> received = co_await std::move(others);
    // This order is left out because its own cost is what is being removed, and orders not
    // received have put nothing into stock.
    std::erase_if(received, [&order](const InboundOrder& o) { return o.id == order.id || !o.receivedToInventory; });

    std::vector<Json> maps;
    for (const InboundOrderItem& line : order.items) maps.push_back(line.toMap());
    for (size_t i = 0; i < order.items.size(); ++i) {
        const InboundOrderItem& line = order.items[i];
        const QString itemId = line.inventoryId.value_or(QString());
        if (line.quantity <= 0 || itemId.isEmpty()) continue;
        // Read anew for each line: an earlier line of the same item has already lowered the
        // quantity and changed the cost.
        QCoro::Task<std::optional<InventoryTableData>> read = liveItemIn(tx, userId, itemId);
        const std::optional<InventoryTableData> item = co_await std::move(read);
        if (!item) continue;
        // The deciding check, made under the locks; stock may have gone out since checkReversible.
        // The exception rolls back the lines already reversed.
        if (item->quantity < line.quantity) throw ReverseNegativeStockException();
        QCoro::Task<bool> ours = createdByOrder(tx, itemId, order.id);
        const bool created = co_await std::move(ours);
        // Deletes an item this order created once the line takes its last units. With 5 in stock
        // and lines of 3 and 2, the first line leaves 2 and the second then matches exactly. If
        // stock from elsewhere remains, the item is kept and reduced.
        if (created && item->quantity == line.quantity) {
            QCoro::Task<void> gone = stock.deleteItem(itemId, &tx);
            co_await std::move(gone);
            // Every line booked into the deleted item forgets it.
            for (Json& m : maps)
                if (mapText(m, "inventory_id") == itemId) m["inventory_id"] = nullptr;
            debugLog(QStringLiteral("🗑️ Deleted fresh inventory item on reverse: ") + itemId);
            // Further lines of this item find no live row and are skipped above.
            continue;
        }
        // Collects what the other received orders paid for this item; costAfterReversal turns to
        // it when the plain calculation goes negative.
        std::vector<ReceivedCost> fallback;
        for (const InboundOrder& other : received)
            for (const InboundOrderItem& l : other.items)
                if (l.inventoryId == itemId) fallback.push_back({l.quantity, lineNetUnitCost(l, decimals)});
        const double cost = costAfterReversal(item->quantity, item->costPrice, line.quantity,
                                              lineNetUnitCost(line, decimals), fallback, decimals);
        QCoro::Task<void> remove = removeReversedStock(tx, order.id, order.orderNumber, itemId, line.quantity, cost);
        co_await std::move(remove);
    }
    Json changes = Json::object();
    changes["received_to_inventory"] = false;
    changes["received_at"] = nullptr;
    // Lines whose item survived keep its id, so receiving the order again books into the same
    // item; those of a deleted item go through the look-up again.
    changes["items"] = linesJson(maps);
    QCoro::Task<void> update = updateOrderIn(tx, userId, order.id, changes);
    co_await std::move(update);
}

QCoro::Task<void> InboundRepo::reverseReceipt(QString orderId) const {
    QCoro::Task<void> check = checkReversible(orderId);
    co_await std::move(check);
    QCoro::Task<std::optional<InboundOrder>> read = getOrder(orderId);
    const std::optional<InboundOrder> order = co_await std::move(read);
    if (!order) throw std::runtime_error("Order not found");
    // checkReversible lets such an order through without an error, so the test is needed here to
    // keep stock from being taken that was never added.
    if (!order->receivedToInventory) {
        debugLog(QStringLiteral("⚠️ Order was not received to inventory, nothing to reverse"));
        co_return;
    }
    QStringList itemIds;
    for (const InboundOrderItem& line : order->items) itemIds << line.inventoryId.value_or(QString());
    const InboundRepo self = *this;
    AppDatabase* db = &database();
    const InboundOrder reversing = *order;
    QCoro::Task<void> run = withStockLocks(itemIds, [self, db, reversing]() {
        return db->transaction([self, reversing](Transaction& tx) { return self.reverseIn(tx, reversing); });
    });
    co_await std::move(run);
    detach(syncEngine().pushPending(), nullptr, QStringLiteral("InboundRepo"));
    // Added after the commit, as the order lives on. deleteOrder has to write its entry inside the
    // transaction instead, ahead of the DELETE.
    QCoro::Task<void> entry =
        addHistory(orderId, QStringLiteral("reverse_receive"), QStringLiteral("inbound.history_reversed"), std::nullopt,
                   std::nullopt, orderDetails(*order));
    co_await std::move(entry);
}

}  // namespace qw
