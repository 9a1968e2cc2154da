#include "features/pos/pos_sale.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/money.h"
#include "core/timestamps.h"
#include "features/inventory/inventory_repo.h"
#include "features/invoices/invoice_repo.h"
#include "features/payments/payment_repo.h"
#include "settings/settings_service.h"
#include "sync/conflicts/renumber_pieces.h"

#include <cmath>

namespace qw {

namespace {

QString soldNote(const QString& number) {
    Json note = Json::object();
    note["key"] = "pos.stock_sold";
    note["args"] = Json::array({number.toStdString()});
    return QString::fromStdString(note.dump());
}

}  // namespace

bool isFreePosItemId(const QString& id) { return id.startsWith(QLatin1String("pos_free_")); }

PosSale::PosSale(Deps deps, InvoiceRepo* invoices, InventoryRepo* inventory)
    : FeatureRepo(std::move(deps)), invoices_(invoices), inventory_(inventory) {}

InvoiceRepo& PosSale::invoices() const { return invoices_ ? *invoices_ : InvoiceRepo::instance(); }

InventoryRepo& PosSale::inventory() const { return inventory_ ? *inventory_ : InventoryRepo::instance(); }

QCoro::Task<QString> PosSale::nextDocumentNumber(QString kind, QString method) const {
    const std::optional<QString> series = numberSeriesFor(settings().invoiceSettings(), kind, method);
    QCoro::Task<QString> number = invoices().allocateNumber(kind, series);
    co_return co_await std::move(number);
}

QCoro::Task<bool> PosSale::ledgerCoversTotal(Invoice document) const {
    // What the payment rows paid, tips left out: a tip never pays for the sale.
    const PaymentRepo payments(deps());
    QCoro::Task<double> read = payments.confirmedPaidForInvoice(document.id);
    const double paid = co_await std::move(read);
    const int decimals = invoices().documentDecimalPlaces(document);
    if (document.total <= paid + halfMoneyUnit(decimals)) co_return true;
    debugLog(QStringLiteral("[POS] kurtarma: defter ") + QString::number(paid) + QStringLiteral(" < belge ") +
             QString::number(document.total) + QStringLiteral(", satış \"sent\" kapanıyor (eksik parça yazılamamış)"));
    co_return false;
}

QCoro::Task<bool> PosSale::closePendingSale(QString id) const {
    QCoro::Task<std::optional<Invoice>> read = invoices().getInvoice(id);
    const std::optional<Invoice> document = co_await std::move(read);
    if (!document || document->status.toLower() != QLatin1String("pending")) co_return false;
    QCoro::Task<bool> covered = ledgerCoversTotal(*document);
    const bool paid = co_await std::move(covered);
    const QString status = paid ? QStringLiteral("paid") : QStringLiteral("sent");
    Json changes = Json::object();
    changes["status"] = status.toStdString();
    if (paid) changes["paid_date"] = nowUtcIso().toStdString();
    QCoro::Task<void> update = invoices().updateInvoice(id, changes);
    co_await std::move(update);
    QCoro::Task<void> history =
        invoices().addHistory(id, QStringLiteral("status_change"), std::nullopt, QStringLiteral("pending"), status);
    co_await std::move(history);
    QCoro::Task<void> stock = takeStockOut(*document);
    co_await std::move(stock);
    co_return true;
}

QCoro::Task<void> PosSale::takeStockOut(Invoice document, QMap<QString, qint64> alreadyTaken) const {
    const QString note = soldNote(document.invoiceNo);
    for (const InvoiceLineItem& line : document.lineItems) {
        const qint64 wanted = qint64(std::llround(line.quantity)) - alreadyTaken.value(line.id, 0);
        if (line.id.isEmpty() || wanted <= 0 || isFreePosItemId(line.id)) continue;
        std::exception_ptr failure;
        try {
            QCoro::Task<std::optional<InventoryItem>> read = inventory().getItemById(line.id);
            const std::optional<InventoryItem> item = co_await std::move(read);
            if (!item) continue;
            QCoro::Task<void> out = inventory().deductStock(item->quantity, line.id, wanted, note);
            co_await std::move(out);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            QCoro::Task<void> reported = reportStockFailure(true, errorText(failure), document.id, line.id);
            co_await std::move(reported);
        }
    }
}

QCoro::Task<void> PosSale::reportStockFailure(bool removal, QString error, QString documentId, QString itemId) const {
    debugLog(QStringLiteral("[PosSaleService] stok ") +
             (removal ? QStringLiteral("düşülemedi") : QStringLiteral("geri konulamadı")) + QStringLiteral(" (") +
             itemId + QStringLiteral("): ") + error);
    if (documentId.isEmpty()) co_return;
    try {
        Json details = Json::object();
        details["item_id"] = itemId.toStdString();
        QCoro::Task<void> noted = invoices().addHistory(documentId, QStringLiteral("note"),
                                                        removal ? QStringLiteral("stock_deduct_failed")
                                                                : QStringLiteral("stock_restore_failed"),
                                                        std::nullopt, std::nullopt, details);
        co_await std::move(noted);
    } catch (...) {
        // The sale stands; the log line above is the record.
    }
}

}  // namespace qw
