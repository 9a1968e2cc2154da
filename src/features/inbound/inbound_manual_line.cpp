/*
 * Tells whether stock already holds a line typed by hand, and picks the first of a list of rates.
 */
#include "features/inbound/inbound_manual_line.h"

namespace qw {

QCoro::Task<bool> isDuplicateInventoryItem(InventoryRepo repo, QString name, std::optional<QString> sku) {
    // A blank SKU counts as none, leaving the name to decide.
    if (sku && sku->trimmed().isEmpty()) sku.reset();
    QCoro::Task<std::optional<InventoryTableData>> find = repo.findDuplicate(std::nullopt, std::move(name), sku);
    const std::optional<InventoryTableData> found = co_await std::move(find);
    co_return found.has_value();
}

double firstValueOrZero(const std::vector<double>& values) { return values.empty() ? 0.0 : values.front(); }

}  // namespace qw
