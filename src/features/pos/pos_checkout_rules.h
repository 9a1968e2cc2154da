#pragma once
// The rules the checkout, the sale completion and the counter dialogs share:
// when a receipt must become an invoice, how a split payment is checked and
// written into a payment note, the method and status a sale gets, a cart line
// as a document line, the change given back, and the fingerprint that knows
// an unfinished card sale again. Plain functions; money rounded to the decimals.
#include "core/invoice_settings.h"
#include "core/json.h"
#include "features/payments/card_route.h"
#include "features/pos/pos_cart.h"
#include "features/records/invoice.h"
#include "features/records/payment_records.h"

#include <QList>
#include <QMargins>
#include <QString>
#include <optional>

class QWidget;

namespace qw {

// The customer of a checkout; the walk-in customer has no id and empty texts.
struct PosCustomer {
    std::optional<QString> id;
    QString name;
    QString phone;
    QString email;
    QString company;
    QString taxNumber;
    QString address;

    // A client map ("id", "name", "phone", "email", "company", "tax_number", "address").
    static PosCustomer fromMap(const Json& map);
    // "id:" + the trimmed id, else "ad:" + the trimmed name, else "".
    QString key() const;
    bool operator==(const PosCustomer&) const = default;
};

// The recorded document of a sale.
struct PosSaleResult {
    QString id;
    QString number;
    bool operator==(const PosSaleResult&) const = default;
};

// The receipt must be an invoice: the invoice-only switch, or a total above
// the receipt threshold (equal does not force).
bool isInvoiceForced(double total, const InvoiceSettings& settings);
bool isInvoiceForced(double total);
bool posInvoiceOnly();

// None when the parts are acceptable, else the key of the first refusal:
// no parts, more than 4, a part not above 0, two card-route parts, over, under.
std::optional<QString> validateSplitPayment(int decimals, const QList<SplitPart>& parts, double total);
double splitPartsTotal(const QList<SplitPart>& parts, int decimals);
std::optional<SplitPart> providerSplitPart(const QList<SplitPart>& parts);
// The method of the largest part (the first of equal ones); the fallback without parts.
QString dominantSplitMethod(const QList<SplitPart>& parts, const QString& fallback);
// {"split": [{"m", "a", "t"?}, ...]} with every amount written with a fraction (12.0).
QString splitPaymentNote(const QList<SplitPart>& parts);
// The parts a payment note of that form holds (methods upper-cased; parts without a method
// or an amount above 0 skipped); none for a blank note or any other text.
std::optional<QList<SplitPart>> parseSplitNote(const std::optional<QString>& note);
// "sent" for a transfer (any case), "paid" for every other method.
QString posStatusForMethod(const QString& method);
InvoiceLineItem posDocumentLineOf(const PosCartLine& line, bool taxOn, int decimals);
// Tendered less the total, rounded; 0 when that is not above 0.
double cashChange(int decimals, double total, double tendered);

// One line as the fingerprint compares it: the item (a free line by its
// name), its quantity, unit price in minor units and rate.
struct PosFingerprintLine {
    QString item;
    qint64 quantity = 0;
    qint64 unitPriceMinor = 0;
    double rate = 0;
    bool operator==(const PosFingerprintLine&) const = default;
};

QList<PosFingerprintLine> posFingerprintLines(const QList<PosCartLine>& lines, bool taxOn, int decimals);
// A short stable digest of the lines (hex SHA-256 of their compared fields),
// for markers that keep a fingerprint outside the process.
QString posLinesDigest(const QList<PosCartLine>& lines, bool taxOn, int decimals);

// What a checkout was when its pending card sale was recorded. The lines are
// compared too: a cart with the same counts and total but other items must not
// take over the earlier pending document, whose lines would then differ from
// the stock taken out.
struct PosCheckoutFingerprint {
    QString kind;
    QString customerKey;
    qint64 totalMinor = 0;
    qint64 lineCount = 0;
    qint64 itemCount = 0;
    bool taxOn = true;
    QList<PosFingerprintLine> lines;

    static PosCheckoutFingerprint of(const QString& kind, const PosCustomer& customer, const PosCart& cart,
                                     const PosMoneyRules& rules = PosMoneyRules::current());
    // False without a stored one; otherwise every field equal.
    static bool matches(const std::optional<PosCheckoutFingerprint>& stored, const PosCheckoutFingerprint& current);
    bool operator==(const PosCheckoutFingerprint&) const = default;
};

// Opens the cash drawer without waiting when "pos_drawer_after_card" is on;
// the sale is never affected by the drawer's answer.
void kickDrawerAfterCard();
// The counter sheets' padding: none at the sides, a small top, and the bottom
// kept above the window's safe area.
QMargins posSheetPadding(QWidget* context);

}  // namespace qw
