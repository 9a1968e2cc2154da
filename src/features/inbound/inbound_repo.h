#pragma once
// The inbound order repository: the orders of the signed-in user with their
// list, counts and history, every write of an order (locally first, then the
// backend, else the queue), and the receipt of a delivered order into stock
// with its reversal, which move stock only through the inventory's stock rule.
#include "core/errors.h"
#include "data/queries/list_stream.h"
#include "data/tables/inbound_order_history_table.h"
#include "features/inventory/inventory_repo.h"
#include "features/records/feature_repo.h"
#include "features/records/inbound_order.h"
#include "features/records/write_road.h"
#include "ui/history/history_entry.h"

#include <QCoroTask>
#include <map>
#include <optional>
#include <vector>

namespace qw {

class OfflineQueue;
class SyncEngine;
class Transaction;

// A reversal would take a stock item below zero; nothing was changed.
class ReverseNegativeStockException : public InboundStockError {
public:
    ReverseNegativeStockException() = default;
};

// What the list's totals banner counts.
struct InboundOrderFilter {
    QString searchText;  // blank: no search
    std::optional<QString> status;
    bool overdueOnly = false;
};

// The net cost of one unit of a line, rounded to `decimals` when it comes from a gross price.
double lineNetUnitCost(const InboundOrderItem& line, int decimals);

// For lines in `unmatched` (indices, in line order) that found no stock item:
// line -> the earlier such line whose new item it shares (same SKU ignoring
// case, else the same name ignoring case, an empty name being "Unknown Item").
// Lines not in the result create an item.
std::map<size_t, size_t> groupNewStockLines(const std::vector<InboundOrderItem>& lines,
                                            const std::vector<size_t>& unmatched);

// A received line of another order that names the same stock item: its quantity and net unit cost.
struct ReceivedCost {
    qint64 quantity = 0;
    double netUnitCost = 0.0;
};

// The average cost of an item holding `quantity` at `cost` once `removed` units
// bought at `unitCost` leave it, rounded to `decimals`. Below one unit left:
// the cost as it is. A negative remainder takes the average of `fallback`
// (lines of at least one unit), 0 without any.
double costAfterReversal(qint64 quantity, double cost, qint64 removed, double unitCost,
                         const std::vector<ReceivedCost>& fallback, int decimals);

class InboundRepo : public FeatureRepo, public WriteRoad {
public:
    using FeatureRepo::FeatureRepo;

    static InboundRepo& instance();
    static void resetInstance();

    // The stock repository receipts book through, on the same engine and queue.
    InventoryRepo inventory() const;

    // Makes this repository's update the conflict answers' road for "inbound_orders".
    static void registerConflictUpdate(InboundRepo repo);

    // ---- reads ----

    // The signed-in user's order unless it is deleted; none when nobody is signed in.
    QCoro::Task<std::optional<InboundOrder>> getOrder(QString id) const;
    // The order with this id unless it is deleted, live (a list of 0 or 1).
    ListStream<InboundOrder> watchOrder(QString id) const;
    // Every live order of the user, newest change first; nobody signed in: one empty list.
    ListStream<InboundOrder> watchOrders() const;
    // The same orders read once, inside `tx` when given; nobody signed in: none.
    QCoro::Task<std::vector<InboundOrder>> fetchOrders(Transaction* tx = nullptr) const;
    // The signed-in user's orders that are not deleted, most recently changed
    // first, live. Overdue: expected before the moment the list is made and
    // neither delivered nor cancelled. Nobody signed in: one empty list, no query.
    ListStream<InboundOrder> watchOrderList(qint64 limit, std::optional<QString> searchText = {},
                                            std::optional<QString> status = {}, bool overdueOnly = false) const;
    // The orders of a filter, and those of it that are overdue, live; 0 when nobody is signed in.
    ListStream<qint64> watchInboundOrderCount(const InboundOrderFilter& filter) const;
    ListStream<qint64> watchInboundOverdueCount(const InboundOrderFilter& filter) const;
    // The order's history, newest first.
    ListStream<HistoryEntry> watchHistory(QString orderId) const;
    static HistoryEntry historyEntryFromRow(const InboundOrderHistoryTableData& row);

    // ---- writes ----

    // Stores a new order and gives its id; id, user, e-mail and both times
    // are set here. Nobody signed in: "Not authenticated".
    QCoro::Task<QString> insertOrder(Json fields) const;
    // Writes `changes` over the user's order (a missing or deleted one: nothing
    // happens). The row stays unsent until the backend answers with it; a
    // failure or no row back queues the update (waking the push when `kick`).
    // Nobody signed in: the order is written and queued for its owner, without
    // waking the push.
    // Unless `skipExpectedTime`, the update names the stamp it is based on:
    // the form's (`formBaseline`, the order as the form loaded it) or the stored one.
    QCoro::Task<void> updateOrder(QString id, Json changes, bool kick = true, bool skipExpectedTime = false,
                                  std::optional<Json> formBaseline = std::nullopt) const;
    // Reverses the receipt first when asked and the order was received, then
    // soft-deletes it and queues its DELETE (with its history), all in one
    // transaction; a refused reversal leaves the order. Then starts the push.
    // Nobody signed in: "Not authenticated".
    QCoro::Task<void> deleteOrder(QString id, bool reverseReceipt = false) const;
    // Appends a history entry; nothing when nobody is signed in.
    QCoro::Task<void> addHistory(QString orderId, QString type, std::optional<QString> note = std::nullopt,
                                 std::optional<QString> oldStatus = std::nullopt,
                                 std::optional<QString> newStatus = std::nullopt,
                                 std::optional<Json> details = std::nullopt) const;
    QCoro::Task<void> enqueue(QString operation, QString recordId, Json payload, bool kick = true) const;
    QCoro::Task<void> enqueueHistoryInsert(QString recordId, Json payload) const;

    // ---- stock ----

    // Books every line with a quantity into stock (an existing item found by
    // SKU, else by name, else a new one), marks the order received and
    // delivered, and writes the "received" entry. Already received or without
    // lines: logged, nothing changes. "Not authenticated", "Order not found".
    QCoro::Task<void> receiveOrder(QString orderId) const;
    // Takes the received quantities out again, deletes items the receipt made
    // that hold exactly what it put in, clears the received mark and writes
    // "reverse_receive"; the status stays. Any item too low:
    // ReverseNegativeStockException and nothing changes.
    QCoro::Task<void> reverseReceipt(QString orderId) const;
    // Throws ReverseNegativeStockException when a stock item now holds less
    // than the order's lines took into it; nothing for an order not received.
    QCoro::Task<void> checkReversible(QString orderId) const;
    // Per line, for lines with a quantity and no stock item: the user's live
    // item with the line's SKU, else the first with its name (ignoring case).
    QCoro::Task<std::map<size_t, InventoryTableData>> resolveStockItems(std::vector<InboundOrderItem> lines) const;

    // The reversal's writes inside the caller's transaction (under the items' locks).
    QCoro::Task<void> reverseIn(Transaction& tx, InboundOrder order) const;
    // Lines into their stock items inside the caller's transaction, in their order and as one
    // job on the database, each movement naming the order (its id and number); a line's
    // `fresh`: the receipt made the item for it. One line out of its item the same way.
    struct ReceivedLine {
        QString itemId;
        qint64 quantity = 0;
        double unitCost = 0;
        bool fresh = false;
    };
    QCoro::Task<void> addReceivedStock(Transaction& tx, QString orderId, QString orderNumber,
                                       std::vector<ReceivedLine> lines) const;
    QCoro::Task<void> removeReversedStock(Transaction& tx, QString orderId, QString orderNumber, QString itemId,
                                          qint64 quantity, double newCost) const;

private:
    Json historyMap(const QString& orderId, const QString& type, const std::optional<QString>& note,
                    const std::optional<QString>& oldStatus, const std::optional<QString>& newStatus,
                    const std::optional<Json>& details) const;
    QString userIdOrEmpty() const;
};

}  // namespace qw
