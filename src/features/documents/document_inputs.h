#pragma once
// What a document's page is made from: the settings it was issued with in its
// own currency, its language and labels, its logo and colours, the payment
// figures, and the values the page layouts print. Everything is read from the
// document map (the invoices columns by name) and the local database; nothing
// from the network except a logo the attachment cache fetches.
#include "core/invoice_doc_strings.h"
#include "core/invoice_settings.h"
#include "core/json.h"
#include "core/timestamps.h"

#include <QColor>
#include <QCoroTask>
#include <QDate>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace qw {

class AppDatabase;

// A value of a document map (or a line map) as text, the empty text when
// missing or null; as a number, `fallback` when missing or not a number.
QString documentTextAt(const Json& map, const char* key);
double documentNumberAt(const Json& map, const char* key, double fallback = 0);

// The settings frozen in the document's snapshot when it holds a readable
// object, else the given ones (an unreadable snapshot is logged).
InvoiceSettings settingsFromSnapshot(const InvoiceSettings& settings, const Json& document);
// The settings in the document's currency_code and currency_symbol.
InvoiceSettings settingsWithDocumentCurrency(const InvoiceSettings& settings, const Json& document);
// The snapshot's document_language when it is a non-blank text, else `current`.
QString documentLanguage(const Json& document, const QString& current);
// The current document language of the settings service.
QString documentLanguage(const Json& document);
// The status the snapshot was frozen at, trimmed and lower-cased; none without one.
std::optional<QString> documentFrozenStatus(const Json& document);

// The "invoice_doc" texts of a document language with the English ones behind them.
using DocumentStrings = InvoiceDocStrings;
DocumentStrings loadDocumentStrings(const QString& language);
// One text of a section in a language (English, else the key, when missing),
// each "{}" taking the next argument.
QString localizedDocumentText(const QString& language, const QString& section, const QString& key,
                              const QStringList& args = {});
// A text of the "invoices" section, for line descriptions such as "service".
QString invoiceDocumentText(const QString& language, const QString& key);

// A label of the page: the settings' own text when it is not blank (as
// stored), else the document text of the key.
class DocumentLabelResolver {
public:
    DocumentLabelResolver(InvoiceSettings settings, DocumentStrings strings)
        : settings_(std::move(settings)), strings_(std::move(strings)) {}

    QString label(const QString& custom, const QString& key) const;
    QString text(const QString& key) const { return strings_(key); }
    QString invoiceTitle() const;
    QString quoteTitle() const;
    QString creditNoteTitle() const;
    QString cashLabel() const;
    QString cardLabel() const;
    QString transferLabel() const;
    // A line's unit: "service" by the service label; else the unit entry (the
    // given one, else the first of unitsOrDefault with that id) by its label,
    // a built-in code by its document text "unit_<code>", else the entry's
    // name, else the code itself. Empty for an empty code.
    QString unitLabel(const QString& code, const std::optional<UnitConfig>& entry = std::nullopt) const;

    const InvoiceSettings& settings() const { return settings_; }
    const DocumentStrings& strings() const { return strings_; }

private:
    InvoiceSettings settings_;
    DocumentStrings strings_;
};

// The settings' unit entries, else "pcs" and "hrs" with empty name and label.
std::vector<UnitConfig> unitsOrDefault(const InvoiceSettings& settings);
// "pcs", "hrs", "kg", "m2", "m" and "l".
bool isBuiltInUnit(const QString& code);
// Each channel moved the fraction `t` toward white (0..1), opaque.
QColor tintTowardWhite(const QColor& colour, double t);

// "CASH", "CARD" and "TRANSFER" (any case, trimmed) by their labels; anything else the empty text.
QString documentPaymentMethodLabel(const QString& code, const DocumentLabelResolver& labels);

// The tax of the lines per rate, in the order the rates first occur (rates
// keyed to 6 decimals), the discount spread over the lines; negative rates,
// and zero rates unless shown, left out. Each line's tax is rounded.
std::vector<std::pair<double, double>> documentTaxByRate(const Json& lines, int decimals, bool inclusive,
                                                         bool showZeroRate, double discount);

// "#RRGGBB", "RRGGBB" (opaque) or "AARRGGBB"; #2196F3 for anything else.
QColor parseDocumentColour(const QString& text);

// A formatter of the date pattern (Qt's letters), "dd/MM/yyyy" when the
// pattern has no day, month or year in it; month names in the language.
std::function<QString(const QDate&)> documentDateFormat(const QString& pattern, const QString& language = {});

// The logo of a document: an http(s) location through the attachment cache,
// a local file only inside the program's data folder (a location synced from
// another device must not read any file of this one); none when missing,
// too large or undecodable (logged "Logo loading error: ").
QCoro::Task<std::optional<QImage>> loadDocumentLogo(std::optional<QString> location);
// The most bytes a logo may have.
constexpr qint64 kMaxLogoBytes = 8 * 1024 * 1024;

// The values the page layouts print, derived once per rendering.
struct DocumentPageInputs {
    InvoiceSettings settings;
    QString language;
    std::optional<DocumentLabelResolver> labels;
    std::optional<QImage> logo;
    QColor accent;
    QColor secondary;
    QString number;
    bool isQuote = false;
    bool isCreditNote = false;
    bool isPosDocument = false;
    double paidAmount = 0;
    QString status;
    bool isPaid = false;
    QString paymentMethodText;
    bool awaitingPayment = false;
    QString title;
    QString clientName, clientAddress, clientPhone, clientEmail, clientCompany, clientTaxId;
    QString vehicleText, propertyText;
    double subtotal = 0, discount = 0, taxAmount = 0, total = 0;
    QString notes;
    Instant issueDate;
    Instant dueDate;
    Json lineItems = Json::array();
    std::vector<std::pair<double, double>> taxByRate;
    // The first confirmed card payment's details the caller copied into the document map.
    QString cardBrand, cardLast4, providerRef;
    // The stamp of the payment rows the page printed (none for quotes and credit notes).
    std::optional<QString> paymentsStamp;
};

// `settings` are the current ones; the snapshot's and the document's currency
// are applied here. `forExport` prints the status frozen in the snapshot.
QCoro::Task<DocumentPageInputs> documentPageInputs(Json document, InvoiceSettings settings, bool forExport,
                                                   AppDatabase& database, QString currentLanguage);

}  // namespace qw
