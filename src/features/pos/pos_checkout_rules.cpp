/*
 * Turns checkout input into decisions and records: a split is checked part by part, reduced to one
 * main method and written as note text that can later be read back into parts. Cart lines become
 * either document lines or comparison rows, and those same rows feed both the full fingerprint and
 * its short digest. The split helpers that pick or write parts do no checking of their own, so
 * validation has to come first. Apart from the settings and the printer service, which are shared
 * instances, the functions work only on their arguments. Amounts are compared after rounding or as
 * minor units, never as raw sums.
 */
#include "features/pos/pos_checkout_rules.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/money.h"
#include "platform/printing/printer_service.h"
#include "settings/settings_service.h"
#include "ui/layout_helpers.h"
#include "ui/style/metrics.h"

#include <QCryptographicHash>
#include <cmath>
#include <cstdio>

namespace qw {

namespace {

// A missing key, a null and a number all give empty text, so a badly typed field cannot make the
// conversion throw.
QString textOf(const Json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string()) return {};
    return QString::fromStdString(it->get<std::string>());
}

// A JSON number that always shows a fraction, so 12 is written 12.0.
std::string amountText(double value) {
    Json number = value;
    std::string text = number.dump();
    // An exponent already marks the number as floating, so 1e+20 stays as it is. A NaN or infinite
    // value is written as null, and null.0 would not be valid JSON.
    if (text.find_first_of(".eE") == std::string::npos && text != "null") text += ".0";
    return text;
}

}  // namespace

PosCustomer PosCustomer::fromMap(const Json& map) {
    PosCustomer customer;
    if (!map.is_object()) return customer;
    // A numeric or null id leaves the field unset, and key() then falls back to the name.
    if (const auto it = map.find("id"); it != map.end() && it->is_string())
        customer.id = QString::fromStdString(it->get<std::string>());
    customer.name = textOf(map, "name");
    customer.phone = textOf(map, "phone");
    customer.email = textOf(map, "email");
    customer.company = textOf(map, "company");
    customer.taxNumber = textOf(map, "tax_number");
    customer.address = textOf(map, "address");
    return customer;
}

// The prefixes keep a customer whose id is "42" apart from one merely named "42". An id of only
// spaces counts as none. Customers with neither id nor name share the empty key, so fingerprints
// cannot tell them apart.
QString PosCustomer::key() const {
    const QString ownId = id.value_or(QString()).trimmed();
    if (!ownId.isEmpty()) return QStringLiteral("id:") + ownId;
    const QString ownName = name.trimmed();
    if (!ownName.isEmpty()) return QStringLiteral("ad:") + ownName;
    return {};
}

bool isInvoiceForced(double total, const InvoiceSettings& settings) {
    if (settings.posInvoiceOnly) return true;
    // A threshold of 0 or less switches the limit off; without the first test every positive total
    // would force an invoice.
    return settings.receiptInvoiceThreshold > 0 && total > settings.receiptInvoiceThreshold;
}

bool isInvoiceForced(double total) { return isInvoiceForced(total, SettingsService::instance().invoiceSettings()); }

bool posInvoiceOnly() { return SettingsService::instance().invoiceSettings().posInvoiceOnly; }

// Rounds once, after adding, so 0.1 + 0.2 = 0.30000000000000004 becomes 0.3 at two decimals.
double splitPartsTotal(const QList<SplitPart>& parts, int decimals) {
    double sum = 0;
    for (const SplitPart& part : parts) sum += part.amount;
    return roundTo(sum, decimals);
}

std::optional<QString> validateSplitPayment(int decimals, const QList<SplitPart>& parts, double total) {
    if (parts.isEmpty()) return QStringLiteral("pos.split_needs_parts");
    if (parts.size() > 4) return QStringLiteral("pos.split_too_many");
    int viaProvider = 0;
    for (const SplitPart& part : parts) {
        // The negated test also refuses NaN, which a plain "amount <= 0" would let through.
        if (!(part.amount > 0)) return QStringLiteral("pos.split_zero_part");
    }
    for (const SplitPart& part : parts)
        if (part.viaProvider) ++viaProvider;
    if (viaProvider > 1) return QStringLiteral("pos.split_one_provider");
    // Both sides are rounded to the same decimals, which is what makes the exact comparisons below
    // workable. With 60 and 30 against 100 the sum of 90 is under; with 60 and 50 it is over.
    const double sum = splitPartsTotal(parts, decimals);
    const double due = roundTo(total, decimals);
    if (sum > due) return QStringLiteral("pos.split_over");
    if (sum < due) return QStringLiteral("pos.split_under");
    return std::nullopt;
}

// Returns a copy of the first match. In a validated split it is the only one.
std::optional<SplitPart> providerSplitPart(const QList<SplitPart>& parts) {
    for (const SplitPart& part : parts)
        if (part.viaProvider) return part;
    return std::nullopt;
}

QString dominantSplitMethod(const QList<SplitPart>& parts, const QString& fallback) {
    if (parts.isEmpty()) return fallback;
    const SplitPart* largest = &parts.first();
    for (const SplitPart& part : parts)
        if (part.amount > largest->amount) largest = &part;
    return largest->method;
}

QString splitPaymentNote(const QList<SplitPart>& parts) {
    // Written by hand: the amounts must keep a fraction, which the JSON writer drops for whole doubles.
    std::string text = "{\"split\":[";
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const SplitPart& part = parts[i];
        if (i > 0) text += ',';
        // The method goes through the JSON writer so that quotes and backslashes in it are
        // escaped. One CASH part of 12 with 20 tendered gives
        // {"split":[{"m":"CASH","a":12.0,"t":20.0}]}.
        text += "{\"m\":" + Json(part.method.toStdString()).dump() + ",\"a\":" + amountText(part.amount);
        if (part.tendered) text += ",\"t\":" + amountText(*part.tendered);
        text += '}';
    }
    text += "]}";
    return QString::fromStdString(text);
}

// A well-formed note whose parts are all skipped, or whose array is empty, gives an empty list
// rather than none, so callers must not take a value as proof of parts.
std::optional<QList<SplitPart>> parseSplitNote(const std::optional<QString>& note) {
    if (!note || note->trimmed().isEmpty()) return std::nullopt;
    Json doc;
    try {
        doc = Json::parse(note->toStdString());
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!doc.is_object() || !doc.contains("split") || !doc["split"].is_array()) return std::nullopt;
    QList<SplitPart> parts;
    for (const Json& e : doc["split"]) {
        if (!e.is_object()) continue;
        SplitPart part;
        if (e.contains("m") && e["m"].is_string())
            part.method = QString::fromStdString(e["m"].get<std::string>()).toUpper();
        if (e.contains("a") && e["a"].is_number()) part.amount = e["a"].get<double>();
        if (e.contains("t") && e["t"].is_number()) part.tendered = e["t"].get<double>();
        if (part.method.isEmpty() || !(part.amount > 0)) continue;
        parts << part;
    }
    return parts;
}

QString posStatusForMethod(const QString& method) {
    return method.toUpper() == QLatin1String("TRANSFER") ? QStringLiteral("sent") : QStringLiteral("paid");
}

InvoiceLineItem posDocumentLineOf(const PosCartLine& line, bool taxOn, int decimals) {
    InvoiceLineItem out;
    out.id = line.item.id;
    out.description = line.item.name;
    out.quantity = double(line.quantity);
    out.unit = QStringLiteral("pcs");
    const double unitPrice = line.unitPrice();
    // Multiplies the unrounded price. At two decimals, 10 pieces at 1.004 give 10.04, while the
    // unit price below shows 1.00, so the amount need not equal quantity times the shown price.
    out.amount = roundTo(unitPrice * out.quantity, decimals);
    out.unitPrice = roundTo(unitPrice, decimals);
    out.taxRate = taxOn ? line.taxRate : 0.0;
    out.lineTotal = out.amount;
    out.costPerItem = line.isFree() ? 0.0 : line.item.costPrice;
    return out;
}

// An underpayment also gives 0, so this result cannot reveal a shortfall. For a total of 42.5 and
// 50 tendered it gives 7.5.
double cashChange(int decimals, double total, double tendered) {
    const double change = roundTo(tendered - total, decimals);
    return change > 0 ? change : 0.0;
}

QList<PosFingerprintLine> posFingerprintLines(const QList<PosCartLine>& lines, bool taxOn, int decimals) {
    QList<PosFingerprintLine> out;
    out.reserve(lines.size());
    // The "free:" prefix keeps a typed name from equalling an item id. With tax off the rate is
    // compared as 0, so a changed rate then makes no difference. Line order counts.
    for (const PosCartLine& line : lines)
        out.append({line.isFree() ? QStringLiteral("free:") + line.item.name.trimmed() : line.item.id, line.quantity,
                    minorUnits(line.unitPrice(), decimals), taxOn ? line.taxRate : 0.0});
    return out;
}

QString posLinesDigest(const QList<PosCartLine>& lines, bool taxOn, int decimals) {
    Json fields = Json::array();
    for (const PosFingerprintLine& line : posFingerprintLines(lines, taxOn, decimals))
        fields.push_back(Json::array({line.item.toStdString(), line.quantity, line.unitPriceMinor, line.rate}));
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(fields.dump()), QCryptographicHash::Sha256);
    // Keeps 16 of the 64 hex digits. Changing the field order, the number format or this length
    // would stop digests stored earlier from matching.
    return QString::fromLatin1(hash.toHex().left(16));
}

PosCheckoutFingerprint PosCheckoutFingerprint::of(const QString& kind, const PosCustomer& customer, const PosCart& cart,
                                                  const PosMoneyRules& rules) {
    PosCheckoutFingerprint print;
    print.kind = kind;
    // Only the key is kept, so an edited phone or address does not break a match.
    print.customerKey = customer.key();
    print.totalMinor = minorUnits(cart.grandTotal(rules), rules.decimals);
    print.lineCount = cart.lines.size();
    print.itemCount = cart.itemCount();
    print.taxOn = cart.taxOn;
    print.lines = posFingerprintLines(cart.lines, cart.taxOn, rules.decimals);
    return print;
}

bool PosCheckoutFingerprint::matches(const std::optional<PosCheckoutFingerprint>& stored,
                                     const PosCheckoutFingerprint& current) {
    return stored && *stored == current;
}

namespace {

QCoro::Task<void> openDrawerAfterCard() {
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<PrintOutcome>> opening = PrinterService::instance().openCashDrawer();
        const std::optional<PrintOutcome> outcome = co_await std::move(opening);
        // No outcome and this one outcome are logged; the others pass silently. The null test must
        // come first, before the dereference.
        if (!outcome || *outcome == PrintOutcome::ulasilamadi)
            debugLog(QStringLiteral("[PosSale] çekmece açılamadı: ") +
                     (outcome ? memberName(*outcome) : QStringLiteral("null")));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) debugLog(QStringLiteral("[PosSale] çekmece darbesi: ") + errorText(failure));
}

}  // namespace

void kickDrawerAfterCard() {
    if (!SettingsService::instance().noticeFlag(QStringLiteral("pos_drawer_after_card"))) return;
    // The coroutine takes no arguments, so it holds no reference to the caller's data once this
    // function has returned.
    detach(openDrawerAfterCard(), nullptr, QStringLiteral("[PosSale] drawer"));
}

QMargins posSheetPadding(QWidget* context) {
    return QMargins(0, Spacing::sm, 0, bottomInsetAtLeast(context, Spacing::xl));
}

}  // namespace qw
