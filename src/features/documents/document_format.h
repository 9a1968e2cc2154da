#pragma once
// Formatting that the A4 page and the receipt roll share: quantities, tax
// percentages, the tax rows with their rounding reconciliation, the open
// balance, and the PDF bytes without an information dictionary.
#include "core/invoice_settings.h"

#include <QByteArray>
#include <QSizeF>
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

// How far the closing section of an A4 page may reach on the first page, by
// estimate: the header from its company and client lines (and the logo), the
// vehicle box, 34 pt a line item, the footer's thank-you and note; never below 0.
double closingHeaderEstimate(bool logoLoaded, int companyLines, int clientLines);
double closingSpaceEstimate(bool footerNoteSet, bool vehicleBoxShown, int lineItemCount, bool thankYouSet,
                            double headerEstimate);
// A text's estimated lines in a closing block: 55 characters a line.
int closingTextLines(const QString& text);
// Blocks moved between the closing columns so both fit the free height where
// they can: at most four moves, each of the last block of one column to the
// end of the other, in the order they are to be applied.
struct ClosingMove {
    int position = 0;    // in the column it leaves
    bool toLeft = true;  // else to the right column
    bool operator==(const ClosingMove&) const = default;
};
std::vector<ClosingMove> balanceClosingColumns(std::vector<double> right, std::vector<double> left, double freeHeight);

// The PDF with each page's media box at exactly `size` in points: the PDF
// writer rounds it to whole points. Offsets stay valid (the numbers keep
// their length).
QByteArray withExactPageSize(QByteArray pdf, QSizeF size);

// The PDF with its trailer no longer naming an information dictionary (no
// producer, creator or title is published); offsets stay valid.
QByteArray withoutInformationDictionary(QByteArray pdf);

// The PDF with an author entry in its information dictionary (this PDF writer
// has no setting for one), added as an update appended to the file: the bytes
// before it stay as they are. Unchanged when the file has no information
// dictionary or names an author already.
QByteArray withAuthorEntry(QByteArray pdf, const QString& author);

}  // namespace qw
