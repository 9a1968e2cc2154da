#pragma once
// An inbound (purchase) order and its lines as the screens read them.
#include "core/json_fwd.h"
#include "core/timestamps.h"
#include "data/tables/inbound_orders_table.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace qw {

struct InboundOrderItem {
    std::optional<QString> inventoryId;
    QString name;
    QString sku;
    qint64 quantity = 0;
    double unitCost = 0.0;
    double price = 0.0;
    QString category;
    QString subcategory;
    QString location;
    qint64 criticalQuantity = 0;
    QString notes;
    std::optional<QString> imageUrl;
    QString purchaseBasis = QStringLiteral("net");
    std::optional<double> purchaseTaxRate;

    // One line map; a value of the wrong kind throws std::invalid_argument.
    static InboundOrderItem fromJson(const Json& map);
    // The stored line map, its 14 keys in their fixed order.
    Json toMap() const;
};

// A line while the order form edits it.
struct InboundItemDraft {
    std::optional<QString> inventoryId;
    QString name;
    std::optional<QString> sku;
    qint64 quantity = 1;
    double unitCost = 0.0;
    std::optional<QString> notes;
    std::optional<QString> imageUrl;
    std::optional<double> price;
    std::optional<QString> category;
    std::optional<QString> subcategory;
    std::optional<QString> location;
    std::optional<qint64> criticalQuantity;
    std::optional<QByteArray> imageBytes;  // a photo picked but not uploaded yet; never stored
    QString purchaseBasis = QStringLiteral("net");
    std::optional<double> purchaseTaxRate;

    // A stored line's map; older lines spell some keys in camel case, the snake-case key wins.
    // A value of the wrong kind throws std::invalid_argument.
    static InboundItemDraft fromItem(const Json& line);
    // The map the form stores: the line's keys and "total_cost" (quantity x unit cost).
    Json toMap() const;
};

struct InboundOrder {
    QString id;
    QString userId;
    QString userEmail;
    QString orderNumber;
    QString supplierName;
    QString trackingNumber;
    QString carrier;
    QString status;
    bool receivedToInventory = false;
    std::optional<Instant> receivedAt;
    std::optional<Instant> expectedDate;
    double totalCost = 0.0;
    qint64 totalItems = 0;
    QString notes;
    std::vector<InboundOrderItem> items;
    Instant createdAt;
    std::optional<Instant> updatedAt;
    // The stored `items` text as read: the form reads its lines from it by its own rules.
    QString itemsText;

    // Items from the JSON list: unreadable JSON, a non-list or any bad line
    // gives no items. Null texts read as "", a null total cost as 0.
    static InboundOrder fromRow(const InboundOrdersTableData& row);
    // The backend row map: times as UTC text, the lines as a JSON list.
    Json toMap() const;
    // The lines as the form edits them, read from the stored maps (a missing quantity is 1,
    // camel-case keys count); a line the form cannot read is left out. An order not read from
    // a row gives its lines' maps.
    std::vector<InboundItemDraft> formLines() const;
};

}  // namespace qw
