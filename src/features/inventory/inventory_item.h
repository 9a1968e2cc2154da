#pragma once
// A stock item as the screens read it from a local inventory row.
#include "core/timestamps.h"
#include "data/tables/inventory_table.h"

#include <QString>
#include <optional>

namespace qw {

struct InventoryItem {
    QString id;
    QString userId;
    QString name;
    QString category;
    QString subcategory;
    QString sku;
    QString location;
    qint64 quantity = 0;
    qint64 criticalQuantity = 5;
    double costPrice = 0;
    std::optional<double> price;
    std::optional<double> price2;
    std::optional<double> taxRate;
    QString purchaseBasis = QStringLiteral("net");
    std::optional<double> purchaseTaxRate;
    QString saleLocation;
    bool posEnabled = false;
    QString imageUrl;
    QString notes;
    QString userEmail;
    Instant createdAt;
    std::optional<Instant> updatedAt;

    // Missing texts become empty; unreadable dates none (created_at: now).
    static InventoryItem fromRow(const InventoryTableData& row);
};

}  // namespace qw
