/*
 * Records a counter sale as a document with its history line, payment rows and stock removal, and
 * later closes sales that were left pending. completeSale leads to recordSale, which checks stock,
 * takes a number, creates the document, writes the ledger and then takes the stock out.
 * closePendingSale does the later half for a stored document: counter parts still to be booked,
 * then the status the ledger allows, then the stock. On both paths a payment row or stock removal
 * that fails is logged and noted in the document's history, and the sale stands. Sales that take
 * stock share one lock key, while closing uses one key per document.
 */
#include "features/pos/pos_sale.h"

#include "core/errors.h"
#include "core/keyed_lock.h"
#include "core/log.h"
#include "core/money.h"
#include "core/state_error.h"
#include "core/timestamps.h"
#include "features/inventory/inventory_repo.h"
#include "features/invoices/invoice_repo.h"
#include "features/payments/payment_repo.h"
#include "settings/settings_service.h"
#include "sync/conflicts/renumber_pieces.h"

#include <cmath>

namespace qw {

namespace {

QString soldNote(const QString& number) { return documentStockNote(QStringLiteral("pos.stock_sold"), number); }

}  // namespace

// One key per document: work under the same key takes turns, while different documents do not wait
// for each other. closePendingSale runs under it.
QString posSaleLockKey(const QString& documentId) { return QStringLiteral("pos_sale:") + documentId; }

// Works out how much of each sold line can still come back. The sold quantity is rounded to a
// whole number and the returned units for that line id are taken off: 5 sold and 2 returned leave
// 3, and 5 returned drop the line. Lines without an id cannot be matched with earlier returns and
// are skipped. Free items stay in this list; refundRestockLines leaves them out.
QList<JobUsedItem> refundStockCandidates(const QList<InvoiceLineItem>& lines,
                                         const QMap<QString, qint64>& alreadyReturned) {
    QList<JobUsedItem> candidates;
    for (const InvoiceLineItem& line : lines) {
        const qint64 sold = qint64(std::llround(line.quantity));
        if (line.id.isEmpty() || sold <= 0) continue;
        JobUsedItem item;
        item.id = line.id;
        item.name = line.description;
        item.quantity = sold - alreadyReturned.value(line.id, 0);
        item.costPerItem = line.costPerItem;
        item.price = line.unitPrice;
        item.taxRate = line.taxRate;
        if (item.quantity > 0) candidates.append(item);
    }
    return candidates;
}

// Keeps the candidates that go back on the shelf. The chosen number replaces the candidate's
// quantity as it stands, so the caller must keep it within what refundStockCandidates offered. A
// candidate missing from the map counts as 0 and is left out, as are free items, which have no
// stock to return to.
QList<JobUsedItem> refundRestockLines(const QList<JobUsedItem>& candidates, const QMap<QString, qint64>& chosen) {
    QList<JobUsedItem> lines;
    for (JobUsedItem item : candidates) {
        if (isFreePosItemId(item.id)) continue;
        item.quantity = chosen.value(item.id, 0);
        if (item.quantity > 0) lines.append(item);
    }
    return lines;
}

PosSale::PosSale(Deps deps, InvoiceRepo* invoices, InventoryRepo* inventory)
    : FeatureRepo(std::move(deps)), invoices_(invoices), inventory_(inventory) {}

// A null pointer from the constructor selects the shared instance, looked up at each call. A
// repository that was passed in must outlive this object.
InvoiceRepo& PosSale::invoices() const { return invoices_ ? *invoices_ : InvoiceRepo::instance(); }

InventoryRepo& PosSale::inventory() const { return inventory_ ? *inventory_ : InventoryRepo::instance(); }

// The series is picked from both the document kind and the payment method, so the method has to be
// settled before a number is asked for.
QCoro::Task<QString> PosSale::nextDocumentNumber(QString kind, QString method) const {
    const std::optional<QString> series = numberSeriesFor(settings().invoiceSettings(), kind, method);
    QCoro::Task<QString> number = invoices().allocateNumber(kind, series);
    co_return co_await std::move(number);
}

QCoro::Task<PosSaleResult> PosSale::completeSale(PosSaleRequest request) const {
    if (request.lines.isEmpty()) throw StateError(QStringLiteral("Cannot complete a sale with an empty cart"));
    if (!request.takeStock) {
        // A sale that takes no stock has no removal to queue for, so it runs without the lock;
        // recordSale still checks its quantities.
        QCoro::Task<PosSaleResult> recording = recordSale(std::move(request));
        co_return co_await std::move(recording);
    }
    // Sales that take stock check it and take it out one after another: two carts selling the
    // last units at once would both pass the check and both be written, the later one with a
    // failed removal.
    std::function<QCoro::Task<PosSaleResult>()> turn = [this, request]() { return recordSale(request); };
    QCoro::Task<PosSaleResult> recording =
        KeyedLock::instance().run<PosSaleResult>(QStringLiteral("pos:stock-sale"), std::move(turn));
    co_return co_await std::move(recording);
}

QCoro::Task<PosSaleResult> PosSale::recordSale(PosSaleRequest request) const {
    // Stock first: a refused sale writes nothing, not even a number.
    QStringList shortLines;
    for (const PosCartLine& line : request.lines) {
        if (line.isFree()) continue;
        QCoro::Task<std::optional<InventoryItem>> read = inventory().getItemById(line.item.id);
        const std::optional<InventoryItem> item = co_await std::move(read);
        // An item that is no longer found does not block the sale, and a quantity equal to the
        // stock passes. Short lines are gathered rather than thrown one by one, so the exception
        // names them all, such as "Tea (5 > 3)".
        if (!item || item->quantity >= line.quantity) continue;
        shortLines << item->name + QStringLiteral(" (") + QString::number(line.quantity) + QStringLiteral(" > ") +
                          QString::number(item->quantity) + QLatin1Char(')');
    }
    if (!shortLines.isEmpty()) throw InsufficientStockException(shortLines.join(QStringLiteral(", ")));

    const PosMoneyRules rules = PosMoneyRules::current();
    PosCart cart;
    cart.lines = request.lines;
    cart.taxOn = request.taxOn;
    cart.discountType = request.discountType;
    cart.discountValue = request.discountValue;
    // For a split sale one method stands for the whole document. It decides the number series and
    // the stored payment method, and also the status unless the request sets one; the parts
    // themselves are used only for the ledger.
    const QString method = request.splitParts.isEmpty() ? request.method.toUpper()
                                                        : dominantSplitMethod(request.splitParts, request.method);
    const QString status = request.status.value_or(posStatusForMethod(method));
    const bool paid = status == QLatin1String("paid");
    QCoro::Task<QString> numbering = nextDocumentNumber(request.kind, method);
    const QString number = co_await std::move(numbering);

    const SettingsService& s = settings();
    // One instant serves all the dates, so the invoice date, the paid date and a paid sale's due
    // date are equal.
    const Instant now = Clock::nowUtc();
    const PosCustomer& customer = request.customer;
    // An id made only of blanks counts as no client. The name is then stored empty, while the
    // other contact fields are copied either way.
    const bool hasClient = customer.id && !customer.id->trimmed().isEmpty();
    const auto textOrNull = [](const QString& text) { return text.isEmpty() ? Json() : Json(text.toStdString()); };
    Json values = Json::object();
    values["invoice_no"] = number.toStdString();
    values["client_id"] = hasClient ? Json(customer.id->toStdString()) : Json();
    values["client_name"] = hasClient ? customer.name.toStdString() : std::string();
    values["client_email"] = customer.email.toStdString();
    values["client_phone"] = customer.phone.toStdString();
    values["client_company"] = customer.company.toStdString();
    values["client_address"] = textOrNull(customer.address);
    values["client_tax_id"] = textOrNull(customer.taxNumber);
    values["invoice_date"] = toUtcIso(now).toStdString();
    const qint64 termDays = s.invoiceSettings().defaultPaymentTermDays;
    // A paid sale is due at once. Otherwise the term is added in seconds: 30 days give 30 * 86400
    // = 2592000.
    values["due_date"] = toUtcIso(paid ? now : now.addSeconds(termDays * 86400)).toStdString();
    values["paid_date"] = paid ? Json(toUtcIso(now).toStdString()) : Json();
    values["status"] = status.toStdString();
    values["document_type"] = request.kind.toStdString();
    Json lines = Json::array();
    for (const PosCartLine& line : request.lines)
        lines.push_back(posDocumentLineOf(line, request.taxOn, rules.decimals).toJson());
    values["line_items"] = lines;
    const double subtotal = cart.subtotal(rules);
    const double tax = cart.tax(rules);
    // The document keeps the discount as an amount, whatever its type: a percentage is
    // worked out here once, as the cart showed it.
    const double discount = roundTo(cart.discountAmount(rules), rules.decimals);
    // The stored rate is worked back from the amounts, since the lines may carry different rates.
    // A subtotal of 100, a discount of 10 and a tax of 18 give 18 / 90 = 20 percent; a tax of 17
    // gives 18.8889, kept to four decimals. A discount that uses up the subtotal leaves a base of
    // 0, and the test then gives a rate of 0 instead of dividing by it.
    const double taxBase = subtotal - discount;
    values["subtotal"] = subtotal;
    values["tax_rate"] = taxBase > 0 ? std::round(tax / taxBase * 100 * 10000) / 10000 : 0.0;
    values["tax_amount"] = tax;
    values["tax_mode"] = rules.taxMode.toStdString();
    values["discount"] = discount;
    values["discount_type"] = request.discountType.toStdString();
    // The rounded total is used for the document and for a single ledger payment, so the two
    // amounts agree.
    const double total = roundTo(cart.grandTotal(rules), rules.decimals);
    values["total"] = total;
    values["currency_code"] = s.currencyCode().toStdString();
    values["currency_symbol"] = s.currencySymbol().toStdString();
    values["payment_method"] = method.toStdString();
    // The key is set only when normalizeSaleNote returns a note; otherwise the document gets no
    // "notes" value at all.
    if (const std::optional<QString> note = normalizeSaleNote(request.note)) values["notes"] = note->toStdString();
    if (request.kind == QLatin1String("invoice")) values["internal_notes"] = "__pos__";

    QCoro::Task<QString> creating = invoices().createInvoice(values);
    // A failure here reaches the caller before any history, payment or stock entry exists. The
    // later steps need the id it returns.
    const QString id = co_await std::move(creating);
    try {
        QCoro::Task<void> history =
            invoices().addHistory(id, QStringLiteral("created"), std::nullopt, std::nullopt, status);
        co_await std::move(history);
    } catch (const std::exception& e) {
        // The sale is stored; only its history line is missing.
        debugLog(QStringLiteral("[PosSaleService] geçmiş satırı yazılamadı: ") + errorText(e));
    }
    // The ledger gets the status and method settled above, not those of the request, because they
    // decide which rows are written.
    QCoro::Task<void> ledger =
        recordCounterPayments(id, status, method, request.splitParts, request.tendered, total, rules.decimals);
    co_await std::move(ledger);
    if (request.takeStock) {
        QCoro::Task<void> stock = takeStockOutForLines(id, number, request.lines);
        co_await std::move(stock);
    }
    co_return PosSaleResult{id, number};
}

// Decides between "paid" and "sent" when a pending sale closes. The tolerance absorbs rounding
// noise: with 0.005, for example, 99.996 covers a total of 100, but 99.99 does not.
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

// Writes the counter parts of a split whose card part was confirmed later. The split is read from
// the note of the latest confirmed provider row. A confirmed row without a provider ends the work
// at once, which keeps a repeated run from booking the same parts twice.
QCoro::Task<void> PosSale::bookCounterPartsOfCardPayment(Invoice document) const {
    const PaymentRepo payments(deps());
    QCoro::Task<std::vector<JobPaymentsTableData>> listing = payments.paymentsForInvoice(document.id);
    const std::vector<JobPaymentsTableData> rows = co_await std::move(listing);
    std::optional<JobPaymentsTableData> cardRow;
    for (const JobPaymentsTableData& row : rows) {
        if (row.status.trimmed().toLower() != QLatin1String("confirmed")) continue;
        // A counter row means the parts were booked when the card answered (or by hand since).
        if (row.provider.value_or(QString()).trimmed().isEmpty()) co_return;
        // The times are compared as text, so the order holds only while they share one format. A
        // missing time sorts as the oldest, and on a tie the later row in the list wins.
        if (!cardRow || row.createdAt.value_or(QString()) >= cardRow->createdAt.value_or(QString())) cardRow = row;
    }
    if (!cardRow) co_return;
    const std::optional<QList<SplitPart>> parts = parseSplitNote(cardRow->note);
    // A note that holds no split means there are no counter parts to add.
    if (!parts || parts->isEmpty()) co_return;
    const QString currency =
        document.currencyCode.trimmed().isEmpty() ? settings().currencyCode() : document.currencyCode;
    // The whole split can be passed on, because recordSplitLedger filters it through
    // nonProviderParts; the card part already has its row.
    QCoro::Task<void> ledger =
        recordSplitLedger(currency, invoices().documentDecimalPlaces(document), document.id, *parts);
    co_await std::move(ledger);
}

// Closes one pending document and returns true when this call did it. A missing document or one in
// another status gives false and changes nothing. Errors from reading or updating the document go
// to the caller, while a failed stock removal does not change the result.
QCoro::Task<bool> PosSale::closePendingSale(QString id) const {
    // The status is read and moved in one turn, so overlapping runs close a sale once.
    std::function<QCoro::Task<bool>()> closing = [this, id]() -> QCoro::Task<bool> {
        QCoro::Task<std::optional<Invoice>> read = invoices().getInvoice(id);
        const std::optional<Invoice> document = co_await std::move(read);
        if (!document || document->status.toLower() != QLatin1String("pending")) co_return false;
        // The parts must be booked before the coverage is read. For a sale of 100 with 60 by card
        // and 40 in cash, the ledger would otherwise show only 60 and the sale would close as
        // "sent".
        QCoro::Task<void> booking = bookCounterPartsOfCardPayment(*document);
        co_await std::move(booking);
        QCoro::Task<bool> covered = ledgerCoversTotal(*document);
        const bool paid = co_await std::move(covered);
        const QString status = paid ? QStringLiteral("paid") : QStringLiteral("sent");
        Json changes = Json::object();
        changes["status"] = status.toStdString();
        // Only a fully covered sale gets a paid date; one closed as "sent" keeps that field as it
        // was.
        if (paid) changes["paid_date"] = nowUtcIso().toStdString();
        // The status moves before the stock goes out, so a later run finds the document no longer
        // pending and does not take the same units again.
        QCoro::Task<void> update = invoices().updateInvoice(id, changes);
        co_await std::move(update);
        QCoro::Task<void> history =
            invoices().addHistory(id, QStringLiteral("status_change"), std::nullopt, QStringLiteral("pending"), status);
        co_await std::move(history);
        QCoro::Task<void> stock = takeStockOut(*document);
        co_await std::move(stock);
        co_return true;
    };
    QCoro::Task<bool> turn = KeyedLock::instance().run<bool>(posSaleLockKey(id), std::move(closing));
    co_return co_await std::move(turn);
}

// Takes stock out from the lines of a stored document. Units already taken are subtracted by line
// id: a line of 3 with 1 taken removes 2, and one with 3 taken is skipped. Each line is handled on
// its own, so a failed removal does not stop the next.
QCoro::Task<void> PosSale::takeStockOut(Invoice document, QMap<QString, qint64> alreadyTaken) const {
    const QString note = soldNote(document.invoiceNo);
    for (const InvoiceLineItem& line : document.lineItems) {
        const qint64 wanted = qint64(std::llround(line.quantity)) - alreadyTaken.value(line.id, 0);
        if (line.id.isEmpty() || wanted <= 0 || isFreePosItemId(line.id)) continue;
        // The exception is held and reported after the handler, because C++ does not allow
        // co_await inside a catch block.
        std::exception_ptr failure;
        try {
            QCoro::Task<std::optional<InventoryItem>> read = inventory().getItemById(line.id);
            const std::optional<InventoryItem> item = co_await std::move(read);
            // An item that is not found is passed over without a report, unlike in
            // takeStockOutForLines.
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

// Takes stock out for a sale just recorded, straight from the cart lines, whose quantities need no
// rounding. Failures are reported line by line, and the rest of the cart is still processed.
QCoro::Task<void> PosSale::takeStockOutForLines(QString documentId, QString documentNumber,
                                                QList<PosCartLine> lines) const {
    const QString note = soldNote(documentNumber);
    for (const PosCartLine& line : lines) {
        if (line.isFree()) continue;
        std::exception_ptr failure;
        try {
            QCoro::Task<std::optional<InventoryItem>> read = inventory().getItemById(line.item.id);
            const std::optional<InventoryItem> item = co_await std::move(read);
            // The stock is read afresh, since it may have changed after the cart was filled. If
            // the item is not found, the quantity carried by the cart line stands in and the
            // removal is still tried.
            const qint64 available = item ? item->quantity : line.item.quantity;
            QCoro::Task<void> out = inventory().deductStock(available, line.item.id, line.quantity, note);
            co_await std::move(out);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            QCoro::Task<void> reported = reportStockFailure(true, errorText(failure), documentId, line.item.id);
            co_await std::move(reported);
        }
    }
}

// Leaves a trace of a stock move that failed, for a removal or for a return depending on the flag.
// The log line comes first, so it exists even when the history entry fails. Without a document id
// the log line is all there is.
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

// Writes one confirmed payment row for a document. An unknown method code gives no row and no
// error, as does an amount that is zero, negative or not a number. A write that fails is logged
// and noted in the history, so callers can go on with the next row.
QCoro::Task<void> PosSale::recordLedgerPayment(QString currency, QString documentId, QString methodCode,
                                               std::optional<double> tendered, double amount) const {
    const std::optional<PaymentMethod> method = paymentMethodFromCode(methodCode.toUpper());
    if (!method || !(amount > 0)) co_return;
    std::exception_ptr failure;
    try {
        RecordPaymentOptions options;
        options.invoiceId = documentId;
        // The note is written only when the tendered sum is known: 50 handed over for 42.5 is
        // stored with a change of 7.5.
        if (tendered) {
            Json note = Json::object();
            note["tendered"] = *tendered;
            note["change"] = *tendered - amount;
            options.note = QString::fromStdString(note.dump());
        }
        const PaymentRepo payments(deps());
        QCoro::Task<QString> recording =
            payments.recordPayment(currency, *method, PaymentStatus::confirmed, amount, std::move(options));
        co_await std::move(recording);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    debugLog(QStringLiteral("[PosSaleService] defter satırı yazılamadı: ") + errorText(failure));
    try {
        QCoro::Task<void> noted =
            invoices().addHistory(documentId, QStringLiteral("note"), QStringLiteral("payment_row_failed"));
        co_await std::move(noted);
    } catch (...) {
        // The sale stands; the log line is the record.
    }
}

// Chooses what reaches the ledger when the sale is recorded. An open split books its parts other
// than the transfer: with 40 in cash and 60 by transfer, one row of 40. A paid sale books
// everything taken at the counter. Other cases, such as a pending card sale, write nothing here;
// closePendingSale can book the counter parts later.
QCoro::Task<void> PosSale::recordCounterPayments(QString documentId, QString status, QString method,
                                                 QList<SplitPart> parts, std::optional<double> tendered, double total,
                                                 int decimals) const {
    const QString currency = settings().currencyCode();
    if (status == QLatin1String("sent") && !parts.isEmpty()) {
        // A split left open by its transfer part: the cash and card parts were taken at
        // the counter, so they are in the ledger now; only the transfer is still to come.
        QList<SplitPart> taken;
        for (const SplitPart& part : parts)
            if (part.method.toUpper() != QLatin1String("TRANSFER")) taken << part;
        QCoro::Task<void> ledger = recordSplitLedger(currency, decimals, documentId, taken);
        co_await std::move(ledger);
    } else if (status == QLatin1String("paid")) {
        // Without parts, one row carries the full total and the tendered sum of the request. With
        // parts, each has its own tendered sum and that of the request is not used.
        QCoro::Task<void> ledger = parts.isEmpty() ? recordLedgerPayment(currency, documentId, method, tendered, total)
                                                   : recordSplitLedger(currency, decimals, documentId, parts);
        co_await std::move(ledger);
    }
}

// Writes the rows one after another, each rounded to the given decimals. A failed row does not
// stop the others, because recordLedgerPayment does not pass write errors on.
QCoro::Task<void> PosSale::recordSplitLedger(QString currency, int decimals, QString documentId,
                                             QList<SplitPart> parts) const {
    for (const SplitPart& part : SplitPayment::nonProviderParts(parts)) {
        QCoro::Task<void> recording =
            recordLedgerPayment(currency, documentId, part.method, part.tendered, roundTo(part.amount, decimals));
        co_await std::move(recording);
    }
}

// Records a payment through the given repository. Unlike recordLedgerPayment, it lets a failed
// write reach the caller and leaves no history note. A missing amount, a missing method or an
// amount not above 0 writes nothing.
QCoro::Task<void> PosSale::recordConfirmedPayment(std::optional<double> amount, QString currency, QString documentId,
                                                  std::optional<PaymentMethod> method, PaymentRepo repository) {
    if (!amount || !(*amount > 0) || !method) co_return;
    RecordPaymentOptions options;
    options.invoiceId = documentId;
    QCoro::Task<QString> recording =
        repository.recordPayment(currency, *method, PaymentStatus::confirmed, *amount, std::move(options));
    co_await std::move(recording);
}

QCoro::Task<double> PosSale::remainingToPay(int decimals, QString documentId, PaymentRepo repository, double total) {
    QCoro::Task<double> reading = repository.confirmedPaidForInvoice(documentId);
    const double paid = co_await std::move(reading);
    // Rounding clears floating-point residue: 0.3 - 0.1 is slightly below 0.2 and becomes 0.2 at
    // two decimals. A total of 100 with 60 paid leaves 40, and an overpaid sale gives 0 rather
    // than a negative sum.
    const double open = roundTo(total - paid, decimals);
    co_return open > 0 ? open : 0.0;
}

}  // namespace qw
