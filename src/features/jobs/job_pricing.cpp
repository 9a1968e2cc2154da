/*
 * Prices the job form from one set of inputs: the used stock lines, the typed manual amount, the
 * tax switch, the tax mode and the rates. JobPricing holds that state and hands it to the free
 * functions computeJobTax and computeJobPrice, which round at each step. loadJob also stores the
 * job's saved figures with a fingerprint of the inputs; the shown and saved figures come from
 * storage while the fingerprint still matches and are computed afresh otherwise. The edit methods
 * change the state directly, and the next read sees the change without a separate recalculation
 * step.
 */
#include "features/jobs/job_pricing.h"

#include "core/invoice_settings.h"
#include "core/money.h"
#include "features/records/refund_figures.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <set>

namespace qw {

namespace {

// Amounts this small are typing leftovers, not money.
constexpr double kManualAmountFloor = 0.001;
// The plus button's stop for a line the stock never limited.
constexpr qint64 kNoLimit = 999;

// Gives a value only for a finite JSON number. A missing key, a null, a number held as text or a
// map that is not an object all give none, so callers choose their own default.
std::optional<double> numberAt(const Json& map, const char* key) {
    if (!map.is_object()) return std::nullopt;
    const auto it = map.find(key);
    if (it == map.end() || !it->is_number()) return std::nullopt;
    const double d = it->get<double>();
    return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

qint64 wholeAt(const Json& map, const char* key, qint64 missing) {
    const std::optional<double> d = numberAt(map, key);
    // The bound lies just under the largest qint64, which keeps the cast defined. Fractions are
    // cut towards zero: 2.9 gives 2 and -2.9 gives -2.
    return d && std::fabs(*d) < 9.2e18 ? qint64(std::trunc(*d)) : missing;
}

const Json& itemsOf(const JobPricingInputs& in) {
    // Static because the function returns a reference, which has to outlive the call.
    static const Json none = Json::array();
    return in.usedItems && in.usedItems->is_array() ? *in.usedItems : none;
}

// A missing key and a stored null both give "null", so the fingerprint does not tell them apart.
QString valueText(const Json& map, const char* key) {
    if (!map.is_object()) return QStringLiteral("null");
    const auto it = map.find(key);
    if (it == map.end()) return QStringLiteral("null");
    return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
}

QString rateText(const std::optional<double>& rate) {
    // 17 significant digits are enough to tell any two doubles apart, so the smallest change of a
    // rate shows in the fingerprint.
    return rate ? QString::number(*rate, 'g', 17) : QStringLiteral("null");
}

}  // namespace

double taxPortion(TaxMode mode, double amount, double rate) {
    // Written as negated comparisons so that NaN also ends here and gives 0.
    if (!(amount > 0) || !(rate > 0)) return 0;
    if (mode == TaxMode::exclusive) return amount * rate / 100;
    // The amount already holds its tax: 120 at 20% is 120 - 120 / 1.2 = 20. In exclusive mode 100
    // at 20% gives the same 20 on top.
    return amount - amount / (1 + rate / 100);
}

double computeJobTax(const JobPricingInputs& in) {
    if (!in.applyTax) return 0;
    double sum = 0;
    for (const Json& item : itemsOf(in)) {
        const double rate = numberAt(item, "tax_rate").value_or(0);
        // Tax is rounded per line amount, not once on the total. Three amounts of 0.33 at 20% give
        // 0.07 each, 0.21 together, where one rounding of 0.99 at 20% would give 0.20.
        for (const double a : usedItemLineAmounts(item, in.decimals))
            sum += roundTo(taxPortion(in.mode, a, rate), in.decimals);
    }
    if (in.manualAmount > kManualAmountFloor)
        sum += roundTo(taxPortion(in.mode, roundTo(in.manualAmount, in.decimals), in.manualCostTaxRate.value_or(0)),
                       in.decimals);
    return roundTo(sum, in.decimals);
}

double computeJobPrice(const JobPricingInputs& in) {
    double sum = 0;
    for (const Json& item : itemsOf(in))
        for (const double a : usedItemLineAmounts(item, in.decimals)) sum += a;
    if (in.manualAmount > kManualAmountFloor) sum += roundTo(in.manualAmount, in.decimals);
    const double base = roundTo(sum, in.decimals);
    // A line amount of 10 and a typed 5, both at 20%, make a base of 15. Exclusive mode adds 2 + 1
    // and gives 18; inclusive mode keeps 15.
    if (in.applyTax && in.mode == TaxMode::exclusive) return roundTo(base + computeJobTax(in), in.decimals);
    return base;
}

qint64 stockLimit(qint64 stock, qint64 reserved) {
    // This check also protects the clamp below, whose upper bound must not be under its lower one.
    // With 5 in stock, 2 reserved leaves 3 and 7 reserved leaves 0.
    if (stock <= 0) return 0;
    return std::clamp<qint64>(stock - reserved, 0, stock);
}

// ---------------------------------------------------------------- JobPricing

JobPricingInputs JobPricing::inputs() const {
    JobPricingInputs in;
    in.applyTax = applyTax;
    // Points at the member itself, not a copy, so the result is for immediate use and must not
    // outlive this object or a change of its lines.
    in.usedItems = &usedItems;
    in.manualCostTaxRate = manualCostTaxRate;
    in.mode = taxModeFromString(taxMode);
    in.manualAmount = manualCost();
    in.decimals = decimals;
    return in;
}

// Replaces the state in a fixed order: the tax switch decides storedJobTaxRate, which fills in
// missing line rates and then the manual amount's rate. userTaxRates and decimals are not set
// here, so the values already present are used.
void JobPricing::loadJob(const Job& job) {
    editing = true;
    manualCostText = job.manualCost > 0 ? currentInvoiceSettings()->formatNumber(job.manualCost) : QString();
    applyTax = job.taxDeductible;
    taxMode = job.taxMode;
    storedJobTaxRate = applyTax && job.taxRate > 0 ? std::optional<double>(job.taxRate) : std::nullopt;
    usedItems = Json::array();
    for (const JobUsedItem& used : job.usedItems) {
        Json line = used.toMap();
        // Keeps the quantity as loaded, since the steppers overwrite "quantity". The fingerprint
        // does not read this key.
        line["acilis_adedi"] = used.quantity;
        if (!used.taxRate && storedJobTaxRate) line["tax_rate"] = *storedJobTaxRate;
        usedItems.push_back(std::move(line));
    }
    manualCostTaxRate = job.manualCostTaxRate ? job.manualCostTaxRate : storedJobTaxRate;
    resolveManualCostTaxRate();
    paymentMethod = job.paymentMethod.isEmpty() ? QStringLiteral("CASH") : job.paymentMethod;
    storedPrice = job.price;
    storedTaxAmount = job.taxAmount;
    storedCost = job.cost;
    // Has to come last: the fingerprint must cover the rates filled in above, or an untouched job
    // would already look edited.
    storedFingerprint = fingerprint();
}

double JobPricing::manualCost() const { return parseAmountOrZero(manualCostText); }
double JobPricing::taxAmount() const { return computeJobTax(inputs()); }
double JobPricing::jobPrice() const { return computeJobPrice(inputs()); }
double JobPricing::stockCost() const { return usedItemsCost(usedItems, decimals); }

double JobPricing::stockMarkup() const {
    // Only inclusive amounts contain tax, so only they have it taken out. For a line amount of 24
    // at 20% with two units costing 6 each, the markup is 24 - 4 - 12 = 8; in exclusive mode it is
    // 12.
    const bool takeTaxOut = applyTax && taxModeFromString(taxMode) == TaxMode::inclusive;
    double sum = 0;
    for (const Json& item : usedItems) {
        const double rate = numberAt(item, "tax_rate").value_or(0);
        double markup = 0;
        for (const double a : usedItemLineAmounts(item, decimals)) {
            markup += a;
            if (takeTaxOut) markup -= roundTo(taxPortion(TaxMode::inclusive, a, rate), decimals);
        }
        markup -= roundTo(numberAt(item, "cost_per_item").value_or(0) * double(wholeAt(item, "quantity", 0)), decimals);
        sum += markup;
    }
    return roundTo(sum, decimals);
}

double JobPricing::fallbackTaxRate() const {
    std::set<double> rates;
    for (const Json& item : usedItems)
        if (const auto r = numberAt(item, "tax_rate")) rates.insert(*r);
    // A rate of 0 counts as a rate here. Lines that all have 0 give 0 without looking at the
    // user's rates, while lines with 0 and 20 disagree and go on to them.
    if (rates.size() == 1) return *rates.begin();
    for (const double r : userTaxRates)
        if (r > 0) return r;
    return 0;
}

std::optional<double> JobPricing::resolveManualCostTaxRate() {
    if (!applyTax) {
        manualCostTaxRate.reset();
    } else if (!manualCostTaxRate) {
        // Reached only when no rate is set, so a rate already chosen survives later changes of the
        // lines or of the user's rates. A fallback of 0 leaves it unset, which lets a later call
        // fill it.
        const double fallback = fallbackTaxRate();
        if (fallback > 0) manualCostTaxRate = fallback;
    }
    return manualCostTaxRate;
}

// Joins the pricing inputs into one text: fields with ':', lines with '|', and the remaining
// inputs with '#'. Item names, "max_qty", the payment method and decimals are left out, so
// changing those keeps the stored figures. A new input that affects the price has to be added
// here, or an edit of it would go on showing the old price.
QString JobPricing::fingerprint() const {
    QStringList lines;
    for (const Json& item : usedItems) {
        QStringList parts;
        for (const char* key : {"id", "quantity", "price", "price_2", "cost_per_item", "tax_rate"})
            parts << valueText(item, key);
        lines << parts.join(QLatin1Char(':'));
    }
    return QStringList{lines.join(QLatin1Char('|')),
                       manualCostText.trimmed(),
                       applyTax ? QStringLiteral("true") : QStringLiteral("false"),
                       rateText(storedJobTaxRate),
                       rateText(manualCostTaxRate),
                       taxMode.isNull() ? QStringLiteral("null") : taxMode}
        .join(QLatin1Char('#'));
}

// Compares with the present state each time and remembers no edit. Typing 60 over a manual amount
// of 50 gives computed figures; typing 50 back restores the stored ones.
bool JobPricing::pricingUnchanged() const {
    return editing && storedPrice && storedFingerprint && *storedFingerprint == fingerprint();
}

double JobPricing::shownPrice() const { return pricingUnchanged() ? *storedPrice : jobPrice(); }

double JobPricing::shownTaxAmount() const {
    if (pricingUnchanged() && storedTaxAmount) return *storedTaxAmount;
    return taxAmount();
}

double JobPricing::savedCost() const {
    // A job loaded without edits keeps its saved cost even if the lines would now add up
    // differently.
    if (pricingUnchanged() && storedCost) return *storedCost;
    return stockCost();
}

// A manual rate of 0 is still a set rate and wins over the fallback.
double JobPricing::savedTaxRate() const { return manualCostTaxRate ? *manualCostTaxRate : fallbackTaxRate(); }

void JobPricing::setApplyTax(bool on) {
    if (!on) {
        applyTax = false;
        // The lines keep their own rates, so switching tax on again finds them. The stored job
        // rate is lost, and as it is part of the fingerprint, a job that had one no longer counts
        // as unchanged after off and on.
        storedJobTaxRate.reset();
        manualCostTaxRate.reset();
        return;
    }
    applyTax = true;
    // Taken once before the loop so that each line without a rate gets the same one. It may be 0,
    // which is then written to the line.
    const double fallback = fallbackTaxRate();
    for (Json& item : usedItems)
        if (!numberAt(item, "tax_rate")) item["tax_rate"] = fallback;
    resolveManualCostTaxRate();
}

void JobPricing::setUserTaxRates(std::vector<double> rates) {
    userTaxRates = std::move(rates);
    resolveManualCostTaxRate();
}

void JobPricing::choosePaymentMethod(const QString& method) {
    paymentMethod = method;
    paymentMethodError.reset();
}

void JobPricing::addPickedItem(const Json& picked, const QMap<QString, qint64>& reserved) {
    const Json id = picked.value("id", Json(nullptr));
    for (Json& line : usedItems) {
        // An item without an id compares as null and so joins a line whose id is null or absent.
        if (line.value("id", Json(nullptr)) == id) {
            line["quantity"] = wholeAt(line, "quantity", 0) + 1;
            return;
        }
    }
    const QString idText = id.is_string() ? QString::fromStdString(id.get<std::string>()) : QString();
    Json line = Json::object();
    line["id"] = id;
    line["name"] = picked.value("name", Json(""));
    line["quantity"] = 1;
    line["cost_per_item"] = numberAt(picked, "costPrice").value_or(0.0);
    line["price"] = numberAt(picked, "sellingPrice").value_or(0.0);
    if (const auto p2 = numberAt(picked, "price2")) line["price_2"] = *p2;
    // An item without "currentQty" counts as out of stock. Its line still starts at quantity 1,
    // but with a limit of 0 the plus button stays off.
    line["max_qty"] = stockLimit(wholeAt(picked, "currentQty", 0), reserved.value(idText, 0));
    const auto rate = numberAt(picked, "taxRate");
    line["tax_rate"] = rate ? *rate : fallbackTaxRate();
    usedItems.push_back(std::move(line));
}

void JobPricing::applyStockLimits(const QMap<QString, qint64>& stock, const QMap<QString, qint64>& reserved) {
    for (Json& line : usedItems) {
        const auto it = line.find("id");
        // Lines without a usable id have no stock to look up and keep whatever "max_qty" they had.
        if (it == line.end() || !it->is_string() || it->get<std::string>().empty()) continue;
        const QString id = QString::fromStdString(it->get<std::string>());
        line["max_qty"] = stockLimit(stock.value(id, 0), reserved.value(id, 0));
    }
}

bool JobPricing::canDecrease(int line) const {
    if (line < 0 || line >= int(usedItems.size())) return false;
    return wholeAt(usedItems[size_t(line)], "quantity", 0) >= 2;
}

bool JobPricing::canIncrease(int line) const {
    if (line < 0 || line >= int(usedItems.size())) return false;
    const Json& item = usedItems[size_t(line)];
    // A line can already be above its limit, for example after its item was picked again. It then
    // can only be stepped down.
    return wholeAt(item, "quantity", 0) < wholeAt(item, "max_qty", kNoLimit);
}

void JobPricing::stepQuantity(int line, int delta) {
    // Only the sign of delta counts: each call moves one unit, and 0 is treated as plus. The two
    // checks also reject a line index out of range, which makes the access below valid.
    if (delta < 0 ? !canDecrease(line) : !canIncrease(line)) return;
    Json& item = usedItems[size_t(line)];
    item["quantity"] = wholeAt(item, "quantity", 0) + (delta < 0 ? -1 : 1);
}

void JobPricing::removeItem(int line) {
    if (line < 0 || line >= int(usedItems.size())) return;
    // Later lines move up by one, so indexes a caller took before this call no longer match.
    usedItems.erase(usedItems.begin() + line);
}

void JobPricing::setLineTaxRate(int line, double rate) {
    if (line < 0 || line >= int(usedItems.size())) return;
    usedItems[size_t(line)]["tax_rate"] = rate;
}

}  // namespace qw
