#pragma once
// A stock item as the screens and services read it from a local inventory row.
#include "core/json_fwd.h"
#include "core/timestamps.h"
#include "data/tables/inventory_table.h"

#include <QString>
#include <optional>

namespace qw {

struct InventoryItem {
    QString id;
    QString userId;
    QString userEmail;
    QString name;
    QString searchName;
    QString sku;
    QString category;
    std::optional<QString> subcategory;
    QString location;
    qint64 quantity = 0;
    // The low-stock threshold; 0 or less switches the notice off.
    qint64 criticalQuantity = 5;
    // Net cost of one unit, the running average of what was bought.
    double costPrice = 0;
    double price = 0;
    std::optional<double> price2;
    std::optional<double> taxRate;
    QString purchaseBasis = QStringLiteral("net");
    std::optional<double> purchaseTaxRate;
    std::optional<QString> saleLocation;
    bool posEnabled = false;
    QString notes;
    // The photo's public URL, or the local copy's path while its upload waits.
    std::optional<QString> imageUrl;
    Instant createdAt;
    std::optional<Instant> updatedAt;

    // Null texts read as "", a null price as 0; created_at the current time
    // when empty or unreadable, updated_at none then.
    static InventoryItem fromRow(const InventoryTableData& row);
    // The backend row map, 23 keys in column order: the edit history, the
    // conflict baseline and the form compare it.
    Json toMap() const;
};

}  // namespace qw
