#pragma once
// The add and remove sheets of an item's stock buttons: how many units, and for additions the
// unit cost in the entry's own purchase basis; the change then goes through the stock rule.
#include "features/inventory/inventory_repo.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

namespace qw {

// What the add sheet was confirmed with.
struct AddStockEntry {
    QString quantityText;
    QString costText;
    QString basis = QStringLiteral("net");
    std::optional<double> taxRate;
};

// The sheets of one details screen: one at a time, toasts only while the screen is shown.
class StockDialogs {
public:
    StockDialogs(QWidget* screen, InventoryRepo repo, QString itemId);

    // The stock buttons: reads the item again and opens its sheet; a press while a sheet is
    // being opened or shown does nothing. Completes when the sheet has closed (and its change
    // has been written).
    QCoro::Task<void> open(int direction);
    bool running() const { return running_; }

    QCoro::Task<void> showStockAddDialog(InventoryItem item);
    QCoro::Task<void> showStockRemoveDialog(qint64 currentQuantity);
    QCoro::Task<void> confirmAddStock(InventoryItem item, AddStockEntry entry);
    QCoro::Task<void> confirmRemoveStock(qint64 currentQuantity, QString quantityText);

    // The cost the add sheet starts with: the stored net cost, gross on a gross basis.
    static QString prefilledCost(const InventoryItem& item);
    // The quantity checks of the two sheets (translation keys).
    static std::optional<QString> checkAddQuantity(const QString& text);
    static std::optional<QString> checkRemoveQuantity(const QString& text, qint64 currentQuantity);
    static std::optional<QString> checkCost(const QString& text);

private:
    QPointer<QWidget> screen_;
    InventoryRepo repo_;
    QString itemId_;
    bool running_ = false;
};

}  // namespace qw
