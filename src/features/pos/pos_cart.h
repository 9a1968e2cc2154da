#pragma once
// The counter sale in progress as an immutable value: its lines, tax switch,
// discount and note, and the figures every counter screen and the document made
// from it show. The figures use the documents' own arithmetic, so a cart and
// its document agree to the last minor unit.
#include "core/json.h"
#include "features/records/inventory_item.h"
#include "features/records/invoice_figures.h"

#include <QList>
#include <QString>
#include <optional>

namespace qw {

// What the figures depend on besides the cart. Taken fresh on every call
// (the default argument), so a change of the settings shows at once.
struct PosMoneyRules {
    int decimals = 2;
    QString taxMode = QStringLiteral("inclusive");  // "exclusive" or "inclusive"

    // The document settings' money decimals and the settings' tax mode now.
    static PosMoneyRules current();
};

// A counter line typed in by hand: it names no stock item.
bool isFreePosItemId(const QString& id);

// A free item: id "pos_free_" + microseconds since the epoch + "_" + a process
// counter (so two made in one microsecond differ), stock 9999 so the cart's
// stock caps never stop it.
InventoryItem newFreePosItem(const QString& name, double price, double rate);
// The free item renamed and repriced: id, stock, tax rate and creation time
// kept from `old`.
InventoryItem freePosItemWith(const QString& name, const InventoryItem& old, double price);

struct PosCartLine {
    InventoryItem item;  // as read when the line was made
    qint64 quantity = 1;
    double taxRate = 0;
    std::optional<double> priceOverride;

    // The override when set, else the item's price.
    double unitPrice() const { return priceOverride.value_or(item.price); }
    bool isFree() const { return isFreePosItemId(item.id); }
    bool operator==(const PosCartLine& other) const;
};

class PosCart {
public:
    QList<PosCartLine> lines;
    bool taxOn = true;
    double discountValue = 0;
    QString discountType = QStringLiteral("fixed");
    QString note;

    bool isEmpty() const { return lines.isEmpty(); }

    // One (amount, rate) per line: price times quantity rounded; rate 0 with tax off.
    QList<TaxLine> lineAmounts(const PosMoneyRules& rules = PosMoneyRules::current()) const;
    // The rounded line amounts summed, before discount and tax.
    double linesSubtotal(const PosMoneyRules& rules = PosMoneyRules::current()) const;
    double discountAmount(const PosMoneyRules& rules = PosMoneyRules::current()) const;
    double tax(const PosMoneyRules& rules = PosMoneyRules::current()) const;
    double subtotal(const PosMoneyRules& rules = PosMoneyRules::current()) const;
    // subtotal - discount + tax, not rounded again.
    double grandTotal(const PosMoneyRules& rules = PosMoneyRules::current()) const;
    qint64 itemCount() const;
    // The quantity of the item's first line, 0 when it has none.
    qint64 quantityOf(const QString& itemId) const;
    // {"n": lines, "q": item count, "t": the grand total in minor units}.
    Json fingerprint(const PosMoneyRules& rules = PosMoneyRules::current()) const;

    bool operator==(const PosCart& other) const;
};

// An amount in minor units: rounded to the decimals, times 10^decimals, rounded
// to a whole number (halves away from zero).
qint64 minorUnits(double amount, int decimals);

// The stored form of cart lines: "id", "qty", "rate", then "name" and "price"
// for free lines, and "ovr" only for an override that differs from the item's price.
Json posCartLinesJson(const QList<PosCartLine>& lines);

// The title of a card payment for a sale: the first line's name (" +N" for
// the further lines, cut with "…" to fit), " · ", then `text`; at most 100
// characters, and `text` alone when there is no name or no room.
QString saleSummaryLabel(const QList<PosCartLine>& lines, const QString& text);

// Trimmed; none when empty; cut to 300 characters and trimmed again.
std::optional<QString> normalizeSaleNote(const QString& text);

}  // namespace qw
