#pragma once
// The sheet in which one line of the invoice form is added or changed: description,
// quantity (whole for pieces), unit, unit price and tax rate. In refund mode (a credit note's
// line) only quantity and price can be lowered.
#include "features/records/invoice.h"

#include <QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace qw {

class AppDropdown;
class AppText;
class FormTextField;
class OptionChip;
class WrapLayout;

class InvoiceLineEditor : public QWidget {
    Q_OBJECT
public:
    InvoiceLineEditor(std::optional<InvoiceFormLine> line, double defaultTaxRate, bool refundMode,
                      std::function<void(InvoiceFormLine)> onSave, QWidget* parent = nullptr);

    // Checks the input; a refusal shows its error toast and keeps everything.
    void save();
    // Applies the user's rates and units (the sheet starts with [0] and the built-in units).
    void applyChoices(const std::vector<double>& userRates, const QStringList& configuredUnits);
    // Settings that cannot be read: the standard rates, and the units as they were.
    void applyDefaultRates();
    void chooseTaxRate(double rate);
    void chooseUnit(const QString& unit);

    FormTextField* descriptionField() const { return description_; }
    FormTextField* quantityField() const { return quantity_; }
    FormTextField* priceField() const { return price_; }
    const std::vector<double>& taxRateChoices() const { return rates_; }
    QStringList offeredUnits() const;
    double taxRate() const { return taxRate_; }
    const QString& unit() const { return unit_; }
    // Whether the quantity shows the fraction-of-pieces border.
    bool quantityFlagged() const;

    // Opens the editor as a bottom sheet; completes with the finished line, or none when dismissed.
    static QCoro::Task<std::optional<InvoiceFormLine>> show(QWidget* context, std::optional<InvoiceFormLine> line,
                                                            double defaultTaxRate, bool refundMode);

private:
    void rebuildRates();
    void rebuildUnits();
    void refreshQuantity();

    std::optional<InvoiceFormLine> line_;
    double defaultTaxRate_;
    bool refundMode_;
    std::function<void(InvoiceFormLine)> onSave_;
    QString unit_;
    double taxRate_ = 0;
    std::vector<double> rates_{0};
    QStringList unitChoices_;
    FormTextField* description_;
    FormTextField* quantity_;
    FormTextField* price_;
    QWidget* unitHost_;
    AppDropdown* units_ = nullptr;
    QWidget* ratesHost_;
    QList<OptionChip*> rateChips_;
};

}  // namespace qw
