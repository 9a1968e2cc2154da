#pragma once
// Closes the counter sales still "pending" whose card payment was confirmed
// while the sale screen was gone (the card-reader app returned later, another
// device confirmed it, the program was closed in between), and tells the user
// which sales were completed.
#include <QCoroTask>
#include <QStringList>

namespace qw {

class InventoryRepo;
class InvoiceRepo;

class PosReconciler {
public:
    // Every pending document of the signed-in user with a confirmed payment is
    // closed by the sale service ("paid" or "sent", stock out); the closed
    // ones are announced. A sale that fails to close is logged by its id and
    // the run goes on. The number closed; 0 signed out or when nothing was
    // done. Never throws.
    static QCoro::Task<int> closeSettledSales(InventoryRepo& inventory, InvoiceRepo& invoices, bool announce = true);
};

// The "sales completed" notice over the root window, one line per number; its
// confirm button opens the sales history. Nothing for no numbers or no window.
QCoro::Task<void> showSettledSalesNotice(QStringList numbers);

}  // namespace qw
