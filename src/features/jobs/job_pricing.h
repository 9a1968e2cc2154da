#pragma once
// How the job form prices a job: the tax and price of its used stock lines
// and one typed amount, the stock markup, which rate a line or the typed
// amount falls back to, and the rule that keeps an edited job's stored
// figures while none of its pricing inputs moved. Also the quantity limit a
// picked stock line gets from the stock and what other pending jobs hold.
#include "core/enums.h"
#include "core/job.h"
#include "core/json.h"

#include <QMap>
#include <QString>
#include <optional>
#include <vector>

namespace qw {

// The tax contained in (inclusive) or added to (exclusive) an amount; 0 unless
// both the amount and the rate are above 0. Not rounded.
double taxPortion(TaxMode mode, double amount, double rate);

// The inputs every job figure is computed from.
struct JobPricingInputs {
    bool applyTax = false;
    const Json* usedItems = nullptr;  // a list of used-item maps (null: none)
    std::optional<double> manualCostTaxRate;
    TaxMode mode = TaxMode::exclusive;
    double manualAmount = 0;
    int decimals = 2;
};

// Each line amount's tax rounded, then the typed amount's (only above 0.001),
// the sum rounded; 0 with tax off.
double computeJobTax(const JobPricingInputs& in);
// The line amounts plus the typed amount (above 0.001); exclusive tax is added
// on top, inclusive amounts already hold theirs.
double computeJobPrice(const JobPricingInputs& in);

// limit = stock - reserved, kept within 0..stock.
qint64 stockLimit(qint64 stock, qint64 reserved);

// The pricing part of the job form's state.
class JobPricing {
public:
    // ---- inputs ----
    QString manualCostText;
    bool applyTax = false;
    QString taxMode = QStringLiteral("exclusive");
    std::optional<double> manualCostTaxRate;
    std::optional<double> storedJobTaxRate;
    std::vector<double> userTaxRates;
    QString paymentMethod = QStringLiteral("CASH");
    std::optional<QString> paymentMethodError;
    Json usedItems = Json::array();
    int decimals = 2;

    // ---- what an edited job was loaded with ----
    bool editing = false;
    std::optional<double> storedPrice;
    std::optional<double> storedTaxAmount;
    std::optional<double> storedCost;
    std::optional<QString> storedFingerprint;

    // Fills the state from an edited job and takes the fingerprint.
    void loadJob(const Job& job);

    double manualCost() const;
    double taxAmount() const;
    double jobPrice() const;
    double stockCost() const;
    double stockMarkup() const;
    // The one rate every rated line shares; else the first user rate above 0; else 0.
    double fallbackTaxRate() const;
    // Off clears the typed amount's rate; on gives a missing one the fallback
    // when that is above 0. Returns the rate.
    std::optional<double> resolveManualCostTaxRate();
    QString fingerprint() const;
    bool pricingUnchanged() const;

    // The figures the form shows and saves.
    double shownPrice() const;
    double shownTaxAmount() const;
    double savedCost() const;
    // The job's tax_rate column when tax applies.
    double savedTaxRate() const;

    // The apply-tax switch.
    void setApplyTax(bool on);
    // The user's tax rates arrived (or changed).
    void setUserTaxRates(std::vector<double> rates);
    void choosePaymentMethod(const QString& method);

    // A picked stock item (the picker's map: "id", "name", "costPrice",
    // "sellingPrice", "price2", "currentQty", "taxRate"): an item already
    // listed gains one unit without a limit check; a new one is appended with
    // quantity 1 and "max_qty" from the stock and `reserved` (other pending
    // jobs' units by item id).
    void addPickedItem(const Json& picked, const QMap<QString, qint64>& reserved);
    // "max_qty" of every line with an id, from current stock by item id (a
    // missing item counts as none in stock) and the other jobs' reservations.
    void applyStockLimits(const QMap<QString, qint64>& stock, const QMap<QString, qint64>& reserved);
    // Quantity steppers: minus stops at 1, plus at "max_qty" (999 without).
    bool canDecrease(int line) const;
    bool canIncrease(int line) const;
    void stepQuantity(int line, int delta);
    void removeItem(int line);
    void setLineTaxRate(int line, double rate);

private:
    JobPricingInputs inputs() const;
};

}  // namespace qw
