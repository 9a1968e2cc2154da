#pragma once
// Shared small rules of lines typed by hand: whether stock already holds the item, and the
// default tax rate.
#include "features/inventory/inventory_repo.h"

#include <QCoroTask>
#include <QString>
#include <optional>
#include <vector>

namespace qw {

// True when the signed-in user's stock already holds an item of that name (white space and
// case aside) or, with a SKU, of that SKU (case aside); false without a user.
QCoro::Task<bool> isDuplicateInventoryItem(InventoryRepo repo, QString name, std::optional<QString> sku);

// The first value, 0 for none: the default purchase tax rate.
double firstValueOrZero(const std::vector<double>& values);

}  // namespace qw
