#pragma once
// The counter-sale service: numbers of counter documents, a sale's stock
// taken out, and the settling of a sale left pending while its card payment
// was confirmed after the sale screen had gone.
#include "features/feature_repo.h"
#include "features/invoices/invoice.h"

#include <QCoroTask>
#include <QMap>
#include <QString>

namespace qw {

class InventoryRepo;
class InvoiceRepo;

// A counter line typed in by hand: it names no stock item.
bool isFreePosItemId(const QString& id);

class PosSale : public FeatureRepo {
public:
    // The process-wide repositories when null.
    explicit PosSale(Deps deps = {}, InvoiceRepo* invoices = nullptr, InventoryRepo* inventory = nullptr);

    // The next number of a counter document of `kind` paid by `method`: the
    // cash-receipt series for a cash receipt while the settings keep one apart.
    QCoro::Task<QString> nextDocumentNumber(QString kind, QString method) const;

    // Whether the document's confirmed payments cover its total within half a
    // unit of its decimals (logged when not).
    QCoro::Task<bool> ledgerCoversTotal(Invoice document) const;

    // A "pending" document becomes "paid" (with paid_date) when its payments
    // cover it, else "sent"; a status_change entry is written and its stock
    // goes out. False for a missing document or another status.
    QCoro::Task<bool> closePendingSale(QString id) const;

    // Takes each stock line's rounded quantity, less what `alreadyTaken` says
    // went out before, out of stock under the item's lock. Free lines, lines
    // without an id and lines of deleted items are skipped; a refused removal
    // is logged and noted in the document's history, and the next line goes
    // on. Never throws.
    QCoro::Task<void> takeStockOut(Invoice document, QMap<QString, qint64> alreadyTaken = {}) const;

    // The log line and the document's "note" entry of a stock move that failed.
    QCoro::Task<void> reportStockFailure(bool removal, QString error, QString documentId, QString itemId) const;

private:
    InvoiceRepo& invoices() const;
    InventoryRepo& inventory() const;
    InvoiceRepo* invoices_;
    InventoryRepo* inventory_;
};

}  // namespace qw
