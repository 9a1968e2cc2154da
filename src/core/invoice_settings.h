#pragma once
#include "core/errors.h"
#include "core/json.h"
#include "core/timestamps.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qw {

// One unit of measure offered on line items. "pcs", "hrs", "kg", "m2", "m" and
// "l" are the built-in ids.
struct UnitConfig {
    QString id;
    QString name;
    QString label;

    // Absent or null keys give the empty text; another type throws
    // InvoiceSettingsDecodeError.
    static UnitConfig fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const UnitConfig&) const = default;
};

// One accepted payment method.
struct PaymentMethodConfig {
    QString id;
    QString name;
    QString icon = QStringLiteral("payment");
    bool isEnabled = true;
    QString instructions;

    // "is_enabled", else the older "isEnabled", else true. A present value of
    // the wrong type throws InvoiceSettingsDecodeError.
    static PaymentMethodConfig fromJson(const Json& json);
    // Always the five snake_case keys.
    Json toJson() const;
    bool operator==(const PaymentMethodConfig&) const = default;
};

// A stored value under a key that must hold another kind of value.
class InvoiceSettingsDecodeError : public AppException {
public:
    explicit InvoiceSettingsDecodeError(const std::string& message) : AppException(message) {}
};

// Colour text "#RRGGBB" or "#AARRGGBB" (a missing "#" is added, letter case
// kept); anything else gives the fallback.
QString normalizeHexColor(const Json& value, const QString& fallback = QStringLiteral("#2563EB"));

// Decode rules of the stored keys:
//   Text   a non-empty string, else the default
//   Series any string (an empty prefix stays empty), else the default
//   Int    an integer; null/absent gives the default; anything else is an error
//   Flag   true/false; null/absent gives the default; anything else is an error
//   Opt    a string or none; anything else is an error
//   Logo   like Opt, and the empty string is none
//   Real   a number; null/absent gives 0; anything else is an error
//   Color  normalizeHexColor with the default as fallback
//   Units, Methods  the two lists
// X(rule, type, member, "json_key", default), in the order toJson writes them.
#define QW_INVOICE_SETTINGS_LABELS(X)                                                                                  \
    X(Text, QString, labelInvoiceNo, "label_invoice_no", QString())                                                    \
    X(Text, QString, labelInvoiceDate, "label_invoice_date", QString())                                                \
    X(Text, QString, labelDueDate, "label_due_date", QString())                                                        \
    X(Text, QString, labelQuoteNo, "label_quote_no", QString())                                                        \
    X(Text, QString, labelCreditNoteNo, "label_credit_note_no", QString())                                             \
    X(Text, QString, labelQuoteDate, "label_quote_date", QString())                                                    \
    X(Text, QString, labelBillTo, "label_bill_to", QString())                                                          \
    X(Text, QString, labelFrom, "label_from", QString())                                                               \
    X(Text, QString, labelReverseCharge, "label_reverse_charge", QString())                                            \
    X(Text, QString, labelExemption, "label_exemption", QString())                                                     \
    X(Text, QString, labelSignature, "label_signature", QString())                                                     \
    X(Text, QString, labelShipTo, "label_ship_to", QString())                                                          \
    X(Text, QString, labelDescription, "label_description", QString())                                                 \
    X(Text, QString, labelQuantity, "label_quantity", QString())                                                       \
    X(Text, QString, labelUnitPrice, "label_unit_price", QString())                                                    \
    X(Text, QString, labelAmount, "label_amount", QString())                                                           \
    X(Text, QString, labelTaxPercent, "label_tax_percent", QString())                                                  \
    X(Text, QString, labelSubtotal, "label_subtotal", QString())                                                       \
    X(Text, QString, labelDiscount, "label_discount", QString())                                                       \
    X(Text, QString, labelTotal, "label_total", QString())                                                             \
    X(Text, QString, labelNotes, "label_notes", QString())                                                             \
    X(Text, QString, labelTerms, "label_terms", QString())                                                             \
    X(Text, QString, labelThankYou, "label_thank_you", QString())                                                      \
    X(Text, QString, labelJob, "label_job", QString())                                                                 \
    X(Text, QString, labelVehicle, "label_vehicle", QString())                                                         \
    X(Text, QString, labelProperty, "label_property", QString())                                                       \
    X(Text, QString, labelPaymentInfo, "label_payment_info", QString())                                                \
    X(Text, QString, labelBank, "label_bank", QString())                                                               \
    X(Text, QString, labelAccountHolder, "label_account_holder", QString())                                            \
    X(Text, QString, labelIban, "label_iban", QString())                                                               \
    X(Text, QString, labelBic, "label_bic", QString())                                                                 \
    X(Text, QString, labelRouting, "label_routing", QString())                                                         \
    X(Text, QString, labelPaid, "label_paid", QString())                                                               \
    X(Text, QString, labelPaidAmount, "label_paid_amount", QString())                                                  \
    X(Text, QString, labelBalanceDue, "label_balance_due", QString())                                                  \
    X(Text, QString, labelPaymentMethod, "label_payment_method", QString())                                            \
    X(Text, QString, labelPaymentCash, "label_payment_cash", QString())                                                \
    X(Text, QString, labelPaymentCard, "label_payment_card", QString())                                                \
    X(Text, QString, labelPaymentTransfer, "label_payment_transfer", QString())                                        \
    X(Text, QString, labelReceiptNotFiscal, "label_receipt_not_fiscal", QString())                                     \
    X(Text, QString, labelReceiptClient, "label_receipt_client", QString())

// primary_color and secondary_color are the business's own document colours, stored in its profile
// and printed on its PDFs; their defaults are stored values, not the app theme, so they stay
// literal here and never come from the UI style layer (core sits below it).
#define QW_INVOICE_SETTINGS_FIELDS(X)                                                                                  \
    X(Text, QString, companyName, "company_name", QString())                                                           \
    X(Text, QString, companyLegalName, "company_legal_name", QString())                                                \
    X(Text, QString, address, "address", QString())                                                                    \
    X(Text, QString, city, "city", QString())                                                                          \
    X(Text, QString, state, "state", QString())                                                                        \
    X(Text, QString, postalCode, "postal_code", QString())                                                             \
    X(Text, QString, country, "country", QString())                                                                    \
    X(Text, QString, email, "email", QString())                                                                        \
    X(Text, QString, phone, "phone", QString())                                                                        \
    X(Text, QString, website, "website", QString())                                                                    \
    X(Logo, std::optional<QString>, logoUrl, "logo_url", std::nullopt)                                                 \
    X(Text, QString, taxIdLabel, "tax_id_label", QString())                                                            \
    X(Text, QString, taxIdNumber, "tax_id_number", QString())                                                          \
    X(Text, QString, companyRegistrationLabel, "company_registration_label", QString())                                \
    X(Text, QString, companyRegistrationNumber, "company_registration_number", QString())                              \
    X(Text, QString, additionalIdLabel, "additional_id_label", QString())                                              \
    X(Text, QString, additionalIdNumber, "additional_id_number", QString())                                            \
    X(Text, QString, taxLabel, "tax_label", QString())                                                                 \
    X(Flag, bool, showTaxBreakdown, "show_tax_breakdown", true)                                                        \
    X(Flag, bool, showZeroTaxRate, "show_zero_tax_rate", true)                                                         \
    X(Units, std::optional<std::vector<UnitConfig>>, unitConfigs, "unit_configs", std::nullopt)                        \
    X(Text, QString, labelUnits, "label_units", QString())                                                             \
    X(Text, QString, serviceLabel, "service_label", QString())                                                         \
    X(Text, QString, currencyCode, "currency_code", QStringLiteral("USD"))                                             \
    X(Text, QString, currencySymbol, "currency_symbol", QStringLiteral("$"))                                           \
    X(Text, QString, currencyPosition, "currency_position", QStringLiteral("before"))                                  \
    X(Text, QString, decimalSeparator, "decimal_separator", QStringLiteral(","))                                       \
    X(Text, QString, thousandsSeparator, "thousands_separator", QStringLiteral("."))                                   \
    X(Places, int, decimalPlaces, "decimal_places", 2)                                                                 \
    X(Text, QString, percentPosition, "percent_position", QStringLiteral("after"))                                     \
    X(Series, QString, invoicePrefix, "invoice_prefix", QStringLiteral("INV-"))                                        \
    X(Series, QString, invoiceSuffix, "invoice_suffix", QString())                                                     \
    X(Int, int64_t, nextInvoiceNumber, "next_invoice_number", 1)                                                       \
    X(Int, int64_t, invoiceNumberPadding, "invoice_number_padding", 4)                                                 \
    X(Text, QString, invoiceNumberFormat, "invoice_number_format", QStringLiteral("sequential"))                       \
    X(Series, QString, receiptPrefix, "receipt_prefix", QStringLiteral("RCP-"))                                        \
    X(Series, QString, receiptSuffix, "receipt_suffix", QString())                                                     \
    X(Series, QString, cashReceiptPrefix, "cash_receipt_prefix", QStringLiteral("POS-"))                               \
    X(Series, QString, cashReceiptSuffix, "cash_receipt_suffix", QString())                                            \
    X(Int, int64_t, nextCashReceiptNumber, "next_cash_receipt_number", 1)                                              \
    X(Int, int64_t, nextReceiptNumber, "next_receipt_number", 1)                                                       \
    X(Int, int64_t, receiptNumberPadding, "receipt_number_padding", 4)                                                 \
    X(Text, QString, receiptNumberFormat, "receipt_number_format", QStringLiteral("sequential"))                       \
    X(Flag, bool, receiptPrintNumber, "receipt_print_number", true)                                                    \
    X(Flag, bool, receiptShowNotFiscal, "receipt_show_not_fiscal", true)                                               \
    X(Flag, bool, cashReceiptShowNotFiscal, "cash_receipt_show_not_fiscal", false)                                     \
    X(Real, double, receiptInvoiceThreshold, "receipt_invoice_threshold", 0.0)                                         \
    X(Flag, bool, receiptCashSeparateSeries, "receipt_cash_separate_series", false)                                    \
    X(Series, QString, creditNotePrefix, "credit_note_prefix", QStringLiteral("CN-"))                                  \
    X(Series, QString, creditNoteSuffix, "credit_note_suffix", QString())                                              \
    X(Int, int64_t, nextCreditNoteNumber, "next_credit_note_number", 1)                                                \
    X(Int, int64_t, creditNoteNumberPadding, "credit_note_number_padding", 4)                                          \
    X(Text, QString, creditNoteNumberFormat, "credit_note_number_format", QStringLiteral("sequential"))                \
    X(Int, int64_t, defaultPaymentTermDays, "default_payment_term_days", 14)                                           \
    X(Text, QString, bankName, "bank_name", QString())                                                                 \
    X(Text, QString, bankAccountHolder, "bank_account_holder", QString())                                              \
    X(Text, QString, bankAccountNumber, "bank_account_number", QString())                                              \
    X(Text, QString, bankBic, "bank_bic", QString())                                                                   \
    X(Text, QString, bankRoutingNumber, "bank_routing_number", QString())                                              \
    X(Text, QString, paymentInstructions, "payment_instructions", QString())                                           \
    X(Methods, std::vector<PaymentMethodConfig>, acceptedPaymentMethods, "accepted_payment_methods",                   \
      std::vector<PaymentMethodConfig>())                                                                              \
    X(Text, QString, invoiceTitle, "invoice_title", QString())                                                         \
    X(Text, QString, quoteTitle, "quote_title", QString())                                                             \
    X(Text, QString, receiptTitle, "receipt_title", QString())                                                         \
    X(Text, QString, creditNoteTitle, "credit_note_title", QString())                                                  \
    X(Text, QString, receiptRefundTitle, "receipt_refund_title", QString())                                            \
    X(Text, QString, invoiceLanguage, "invoice_language", QString())                                                   \
    X(Color, QString, primaryColor, "primary_color", QStringLiteral("#2563EB"))                                        \
    X(Color, QString, secondaryColor, "secondary_color", QStringLiteral("#64748B"))                                    \
    X(Text, QString, fontFamily, "font_family", QStringLiteral("Roboto"))                                              \
    X(Flag, bool, showLogo, "show_logo", true)                                                                         \
    X(Flag, bool, showVehicle, "show_vehicle", true)                                                                   \
    X(Flag, bool, showProperty, "show_property", true)                                                                 \
    X(Flag, bool, showCompanyStamp, "show_company_stamp", false)                                                       \
    X(Flag, bool, includePdfNotes, "include_pdf_notes", false)                                                         \
    X(Flag, bool, posNoteOnReceipt, "pos_note_on_receipt", true)                                                       \
    X(Flag, bool, posNoteOnInvoice, "pos_note_on_invoice", false)                                                      \
    X(Flag, bool, posInvoiceOnly, "pos_invoice_only", false)                                                           \
    X(Flag, bool, billToCompanyOnly, "bill_to_company_only", false)                                                    \
    X(Opt, std::optional<QString>, stampImageUrl, "stamp_image_url", std::nullopt)                                     \
    QW_INVOICE_SETTINGS_LABELS(X)                                                                                      \
    X(Text, QString, footerNote, "footer_note", QString())                                                             \
    X(Text, QString, termsAndConditions, "terms_and_conditions", QString())                                            \
    X(Text, QString, thankYouMessage, "thank_you_message", QString())                                                  \
    X(Flag, bool, showSignatureLine, "show_signature_line", false)                                                     \
    X(Text, QString, signatureLabel, "signature_label", QString())                                                     \
    X(Flag, bool, requireClientTaxId, "require_client_tax_id", false)                                                  \
    X(Flag, bool, showReverseCharge, "show_reverse_charge", false)                                                     \
    X(Text, QString, reverseChargeText, "reverse_charge_text", QString())                                              \
    X(Flag, bool, showExemptionReason, "show_exemption_reason", false)                                                 \
    X(Text, QString, exemptionReasonText, "exemption_reason_text", QString())                                          \
    X(Flag, bool, autoSendOnCreate, "auto_send_on_create", false)                                                      \
    X(Flag, bool, autoMarkAsPaid, "auto_mark_as_paid", false)                                                          \
    X(Flag, bool, sendPaymentReminders, "send_payment_reminders", false)                                               \
    X(Int, int64_t, reminderDaysBefore, "reminder_days_before", 3)

// One document number series, read from the settings each time it is needed.
struct DocumentNumberSeries {
    QString prefix;
    QString suffix;
    qint64 next = 1;
    qint64 padding = 4;
    QString format = QStringLiteral("sequential");

    // The part before the counter: the prefix, then YYYY- ("yearly") or YYYYMM- ("monthly").
    QString periodPrefix(const QDate& today) const;
};

// The business and document settings record, stored as the "invoice_settings"
// object of the user's settings row and frozen into each document's snapshot.
struct InvoiceSettings {
#define QW_DECLARE_FIELD(rule, type, member, key, def) type member = def;
    QW_INVOICE_SETTINGS_FIELDS(QW_DECLARE_FIELD)
#undef QW_DECLARE_FIELD

    // The object this was read from. toJson() writes the known fields over it,
    // so keys this struct does not model survive a read/write round trip.
    Json raw = Json::object();
    // Keys whose stored value could not be read. Each such field holds its
    // default, and toJson() gives back the stored value while the field still
    // holds that default, so saving a record read with errors loses nothing.
    QStringList decodeErrors;

    static constexpr int kFieldCount = 135;

    // Every field by its rule; a field that cannot be decoded takes its default,
    // is named in decodeErrors and logged. Anything but a JSON object gives the
    // defaults. Keys the record does not name are kept in raw.
    static InvoiceSettings fromJson(const Json& json);
    Json toJson() const;
    bool hasDecodeErrors() const { return !decodeErrors.isEmpty(); }

    // A copy with the given JSON keys changed (decoded by their rules). A null
    // or absent key keeps the current value, except "logo_url": null clears it.
    // Throws InvoiceSettingsDecodeError for a value of the wrong kind.
    InvoiceSettings copyWith(const Json& changes) const;

    // The business address as one text: address, "postal code city", state and country, the
    // non-empty ones joined with ", ".
    QString companyAddressLines() const;

    // Money text in these settings (defined in money.cpp).
    QString formatMoney(double amount) const;
    // Decimal places and decimal mark only: no grouping, no symbol. The first
    // text of editable amount fields, read back with parseAmount().
    QString formatNumber(double value) const;
    // Places the percent sign around an already formatted number.
    QString formatPercent(const QString& number) const;
    // A rate as these settings print percentages: taxRateNumberText ("." whatever the money
    // separator), the percent sign where the settings put it (defined in money.cpp).
    QString formatPercentNumber(double rate) const;

    // The same settings in another currency: unchanged when code or symbol is
    // blank or the code equals the current one (ignoring case); otherwise the
    // trimmed code and symbol and that currency's decimal places when known.
    InvoiceSettings withCurrency(const std::optional<QString>& code, const std::optional<QString>& symbol) const;

    // A receipt paid in cash takes the separate cash-receipt number series while it is on.
    bool usesCashReceiptSeries(const QString& documentType, const QString& paymentMethod) const;

    // "invoice", "credit_note", "receipt" or "receipt_cash"; other kinds use the invoice series.
    DocumentNumberSeries numberSeries(const QString& kind) const;
    // Period prefix + the next number zero-padded + suffix.
    QString formatNextNumber(const QString& kind = QStringLiteral("invoice"),
                             const QDate& today = Clock::now().date()) const;
    // A copy whose next number of that series is n.
    InvoiceSettings withNextNumber(const QString& kind, qint64 n) const;

    // Decimal places by currency code, filled by each successful currency load.
    static std::optional<int> decimalsForCurrency(const QString& code);
    static void setCurrencyDecimals(const QString& code, int decimals);
    static void clearCurrencyDecimalsForTesting();
};

// Where the free formatMoney() gets the current settings from. The settings
// service installs a provider; until then (or after an empty provider is set,
// or when the provider yields null) the defaults are used. A shared pointer so
// that formatting a long list does not copy the whole business record per row.
using InvoiceSettingsProvider = std::function<std::shared_ptr<const InvoiceSettings>()>;
void setInvoiceSettingsProvider(InvoiceSettingsProvider provider);
std::shared_ptr<const InvoiceSettings> currentInvoiceSettings();

}  // namespace qw
