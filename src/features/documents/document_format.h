#pragma once
// Formatting that the A4 page and the receipt roll share: quantities, tax
// percentages, the tax rows with their rounding reconciliation, the open
// balance, and the PDF bytes without an information dictionary.
#include "core/invoice_settings.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace qw {

class DocumentLabelResolver;

using TaxByRate = std::vector<std::pair<double, double>>;  // rate -> amount, in first-appearance order

// Whole quantities without decimals; others with up to three, trailing zeros
// dropped, "-0" as "0", "." as the separator.
QString formatQuantity(const QString& decimalSeparator, double quantity);
// A rate as the settings print percentages: up to two decimals, the decimal
// separator, the percent sign where the settings put it.
QString formatPercentNumber(const InvoiceSettings& settings, double rate);
// Nothing for a negative rate, or a zero rate while zero rates are hidden.
std::optional<QString> taxPercentText(const InvoiceSettings& settings, double rate);
// A rounding difference between the stored tax and the sum per rate (at most
// one unit per line) goes to the largest rate; a larger one leaves the map.
TaxByRate reconcileTaxByRate(const TaxByRate& taxByRate, int decimals, int lineCount, double storedTax);
// (amount, label) per rate, "Tax (20%)"; the stored tax alone under "Tax"
// when there is no rate but a tax; none otherwise.
std::vector<std::pair<double, QString>> taxRows(const DocumentLabelResolver& labels, const TaxByRate& taxByRate,
                                                int lineCount, const InvoiceSettings& settings, double storedTax);
// A part payment leaves a balance: not marked paid, something paid, and the
// total above it by more than half a unit.
bool hasOpenBalance(int decimals, bool isPaid, double paidAmount, double total);

// The PDF with its trailer no longer naming an information dictionary (no
// producer, creator or title is published); offsets stay valid.
QByteArray withoutInformationDictionary(QByteArray pdf);

}  // namespace qw
