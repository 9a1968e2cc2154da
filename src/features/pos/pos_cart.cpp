/*
 * Turns the lines of a counter sale into its money figures and its stored forms. lineAmounts
 * rounds each line first, and linesSubtotal, discountAmount, tax and subtotal all start from that
 * list, while grandTotal combines the last three. No figure is cached: each call works from the
 * lines and the rules passed in, so one set of rules must be used for figures that are to agree.
 * The rest makes hand-typed items, recognised by their id prefix, and the JSON, title and note
 * that go with a sale.
 */
#include "features/pos/pos_cart.h"

#include "core/money.h"
#include "core/timestamps.h"
#include "settings/settings_service.h"

#include <atomic>
#include <cmath>

namespace qw {

PosMoneyRules PosMoneyRules::current() {
    const SettingsService& settings = SettingsService::instance();
    return {settings.decimalPlaces(), settings.taxMode()};
}

bool isFreePosItemId(const QString& id) { return id.startsWith(QLatin1String("pos_free_")); }

namespace {

InventoryItem freeItemBase(const QString& id, const QString& name, double price, double rate) {
    InventoryItem item;
    item.id = id;
    item.name = name;
    item.price = price;
    item.taxRate = rate;
    item.quantity = 9999;
    item.criticalQuantity = 0;
    item.costPrice = 0;
    item.purchaseBasis = QStringLiteral("net");
    item.posEnabled = true;
    item.createdAt = Clock::nowUtc();
    return item;
}

}  // namespace

InventoryItem newFreePosItem(const QString& name, double price, double rate) {
    // Shared by the whole process and atomic, so two calls at once still get different numbers.
    // The first item gets 1.
    static std::atomic<qint64> counter{0};
    const qint64 n = ++counter;
    const QString id = QStringLiteral("pos_free_") + QString::number(Clock::nowUtc().microsSinceEpoch()) +
                       QLatin1Char('_') + QString::number(n);
    return freeItemBase(id, name, price, rate);
}

InventoryItem freePosItemWith(const QString& name, const InventoryItem& old, double price) {
    // The rate 0 is a placeholder; the old item's rate replaces it below, together with its stock
    // and creation time. Keeping the old id is what lets the cart find the same line again.
    InventoryItem item = freeItemBase(old.id, name, price, 0);
    item.quantity = old.quantity;
    item.taxRate = old.taxRate;
    item.createdAt = old.createdAt;
    return item;
}

bool PosCartLine::operator==(const PosCartLine& other) const {
    // The item as the cart uses it: two reads of one unchanged row are equal.
    return item.id == other.item.id && item.name == other.item.name && item.price == other.item.price &&
           item.quantity == other.item.quantity && quantity == other.quantity && taxRate == other.taxRate &&
           priceOverride == other.priceOverride;
}

qint64 PosCart::quantityOf(const QString& itemId) const {
    for (const PosCartLine& l : lines)
        if (l.item.id == itemId) return l.quantity;
    return 0;
}

bool PosCart::operator==(const PosCart& other) const {
    return lines == other.lines && taxOn == other.taxOn && discountValue == other.discountValue &&
           discountType == other.discountType && note == other.note;
}

QList<TaxLine> PosCart::lineAmounts(const PosMoneyRules& rules) const {
    QList<TaxLine> amounts;
    amounts.reserve(lines.size());
    for (const PosCartLine& line : lines)
        amounts.append({roundTo(line.unitPrice() * double(line.quantity), rules.decimals), taxOn ? line.taxRate : 0.0});
    return amounts;
}

double PosCart::linesSubtotal(const PosMoneyRules& rules) const { return sumLineAmounts(lineAmounts(rules)); }

double PosCart::discountAmount(const PosMoneyRules& rules) const {
    // Written as a negation so that NaN, as well as zero and negative values, counts as no
    // discount.
    if (!(discountValue > 0)) return 0;
    return qw::discountAmount(lineAmounts(rules), discountType, discountValue, rules.decimals);
}

double PosCart::tax(const PosMoneyRules& rules) const {
    // The line taxes are rounded one by one; their sum is rounded again so no binary rest of
    // the addition reaches the document.
    return roundTo(computeLinesTax(lineAmounts(rules), rules.taxMode, discountAmount(rules), rules.decimals),
                   rules.decimals);
}

double PosCart::subtotal(const PosMoneyRules& rules) const {
    // Takes the already rounded result of tax(), so the subtotal and the tax of one document come
    // from the same figure.
    return netOfTax(lineAmounts(rules), rules.taxMode, tax(rules), rules.decimals);
}

double PosCart::grandTotal(const PosMoneyRules& rules) const {
    return subtotal(rules) - discountAmount(rules) + tax(rules);
}

qint64 PosCart::itemCount() const {
    qint64 count = 0;
    for (const PosCartLine& line : lines) count += line.quantity;
    return count;
}

qint64 minorUnits(double amount, int decimals) {
    // llround rather than a cast, because the product may fall just short of the whole number:
    // 19.99 times 100 can come out as 1998.9999999999998, which a cast would turn into 1998
    // instead of 1999. Negative decimals count as 0 in the power.
    return qint64(std::llround(roundTo(amount, decimals) * std::pow(10.0, std::max(decimals, 0))));
}

Json PosCart::fingerprint(const PosMoneyRules& rules) const {
    Json print = Json::object();
    print["n"] = qint64(lines.size());
    print["q"] = itemCount();
    // A whole number, so comparing two prints does not trip over binary rests: a total of 0.1 +
    // 0.2 at two decimals gives 30.
    print["t"] = minorUnits(grandTotal(rules), rules.decimals);
    return print;
}

Json posCartLinesJson(const QList<PosCartLine>& lines) {
    Json list = Json::array();
    for (const PosCartLine& line : lines) {
        Json map = Json::object();
        map["id"] = line.item.id.toStdString();
        map["qty"] = line.quantity;
        map["rate"] = line.taxRate;
        if (line.isFree()) {
            map["name"] = line.item.name.toStdString();
            map["price"] = line.item.price;
        }
        if (line.priceOverride && *line.priceOverride != line.item.price) map["ovr"] = *line.priceOverride;
        list.push_back(std::move(map));
    }
    return list;
}

QString saleSummaryLabel(const QList<PosCartLine>& lines, const QString& text) {
    if (lines.isEmpty()) return text;
    QString name = lines.first().item.name.trimmed();
    if (name.isEmpty()) return text;
    if (lines.size() > 1) name += QStringLiteral(" +") + QString::number(lines.size() - 1);
    // The 3 is the length of the separator " · ". A text of 20 characters leaves 77 for the name,
    // and a longer name becomes 76 characters plus the ellipsis. The " +N" is already part of the
    // name here and shares that room.
    const qsizetype room = 100 - text.size() - 3;
    if (room < 1) return text;
    if (name.size() > room) name = name.left(room - 1) + QChar(0x2026);
    return name + QStringLiteral(" \u00B7 ") + text;
}

std::optional<QString> normalizeSaleNote(const QString& text) {
    QString note = text.trimmed();
    if (note.isEmpty()) return std::nullopt;
    // Trimmed again because the cut can fall right after a space inside the note.
    if (note.size() > 300) note = note.left(300).trimmed();
    if (note.isEmpty()) return std::nullopt;
    return note;
}

}  // namespace qw
