#pragma once
// What the invoice form computes without touching storage or widgets: the lines proposed
// for a job, the collapse of lines into service lines and its undo, the figures, the status
// a save writes, the column map it hands to the repository, the change note of an edit and
// the checks of the line editor. The form holds the state; these read it.
#include "core/json.h"
#include "features/records/invoice.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace qw {

// The texts job lines are described with, in the document language.
struct InvoiceJobLineTexts {
    QString secondUnitSuffix;  // after the name of a second-price line
    QString service;           // the labour and service lines
    QString item;              // a used item without a name
};

struct InvoiceJobLineOptions {
    int decimals = 2;
    double jobTaxRate = 0;
    double labourTaxRate = 0;
    InvoiceJobLineTexts texts;
    qint64 idBase = 0;  // milliseconds since the epoch; line ids are built from it
    // When set, the ids instead: the stem and the running index for stock lines, the stem and
    // "_labor" or "_service" for the others (a quote's "q0", "q_labor").
    QString idStem;
};

// The rate new lines of a job take: the job's "tax_rate" when it is a number of 0 or more,
// else the first user rate above 0, else 0.
double invoiceJobTaxRate(const Json& job, const std::vector<double>& userRates);
// The first rate above 0 of the lines, else of the user's rates, else 0.
double invoiceDefaultTaxRate(const QList<InvoiceFormLine>& lines, const std::vector<double>& userRates);
// The lines a new document of the job starts with: used items (a second price splits an item
// of more than one into 1 at the price and the rest at the second price), then labour, then
// the job price when nothing else gave a line. Untaxed jobs give every line rate 0.
QList<InvoiceFormLine> invoiceLinesFromJob(const Json& job, const InvoiceJobLineOptions& options);

// ---- collapse into service lines ----

enum class InvoiceCollapseOffer { none, collapse, undo };
// Lines compare by their JSON maps in order.
bool sameInvoiceLines(const QList<InvoiceFormLine>& a, const QList<InvoiceFormLine>& b);
InvoiceCollapseOffer invoiceCollapseOffer(bool creditNote, const std::optional<QList<InvoiceFormLine>>& jobLines,
                                          const std::optional<QList<InvoiceFormLine>>& collapsedLines,
                                          const QList<InvoiceFormLine>& current);
// One service line per tax rate (in the order the rates first occur), each the group's sum.
QList<InvoiceFormLine> collapseInvoiceLines(const QList<InvoiceFormLine>& lines, const QString& description,
                                            int decimals, qint64 nowMs);

// ---- figures ----

struct InvoiceFormFigures {
    double subtotal = 0;
    double discount = 0;
    double tax = 0;
    double total = 0;
    double effectiveTaxRate = 0;
    bool operator==(const InvoiceFormFigures&) const = default;
};

struct InvoiceStoredTotals {
    double subtotal = 0;
    double tax = 0;
    double total = 0;
};

struct InvoiceFigureInputs {
    QList<InvoiceFormLine> lines;
    // Set while a collapse stands unchanged: the tax is taken from the lines before it.
    std::optional<QList<InvoiceFormLine>> taxLinesBeforeCollapse;
    QString discountText;
    QString discountType = QStringLiteral("fixed");
    QString taxMode = QStringLiteral("exclusive");
    int decimals = 2;
    // An edit's stored figures and the fingerprint they were loaded with.
    std::optional<InvoiceStoredTotals> stored;
    std::optional<QString> storedFingerprint;
};

// The JSON text of [lines, discount text, discount type, tax mode].
QString totalsFingerprint(const QList<InvoiceFormLine>& lines, const QString& discountText, const QString& discountType,
                          const QString& taxMode);
InvoiceFormFigures computeInvoiceFormFigures(const InvoiceFigureInputs& in);

// The percent a stored percent discount reopens as (0 to 4 decimals), or none when no such
// percent gives the stored amount back.
std::optional<double> discountPercentFromAmount(const QList<InvoiceFormLine>& lines, double amount, int decimals);
// Whether the discount text may become `next` under the type: percent refuses numbers above 100.
bool discountTextAccepted(const QString& discountType, const QString& next);

// ---- status and the record ----

// A stored status stays, except "overdue" with a due date no longer in the past, which is
// saved as "sent"; a new document's status follows the job's paid amount.
QString invoiceStatusForSave(const std::optional<QString>& storedStatus, const QDate& dueDay, const QDate& today,
                             int decimals, double paid, double total);
// The paid amount is above 0 and reaches the total within half a unit.
bool paidCoversTotal(int decimals, double paid, double total);

struct InvoiceFormRecord {
    QString number;
    QString jobId, jobTitle;
    QString clientId, clientName, clientEmail, clientPhone, clientAddress, clientTaxId, clientCompany;
    QDateTime invoiceDate, dueDate;
    QString status;
    // A new document that the job's payments cover.
    bool paid = false;
    QString paymentMethod;
    QList<InvoiceFormLine> lines;
    InvoiceFormFigures figures;
    QString taxMode;
    QString notes;
    std::optional<QString> vehicleId;
    QString vehicleInfo;
    std::optional<QString> propertyId;
    QString propertyInfo;
    QString discountType;
    QString currencyCode, currencySymbol;
};
// The column map a save writes, keys in the order the form lists them; empty texts as null.
Json invoiceFormMap(const InvoiceFormRecord& record);

// Line items with the purchase cost of the loaded lines put back by line id (new lines 0),
// so that an edit keeps what margins are computed from.
Json lineItemsWithCosts(const QList<InvoiceFormLine>& lines, const QHash<QString, double>& costById);

// The "updated" note of an edit: the changed fields of the map against the stored copy, or
// none. `text` gives a value as the history shows it.
std::optional<QString> invoiceChangeNote(const Json& stored, const Json& map,
                                         const std::function<QString(const QString& key, const Json&)>& text);

// ---- line editor ----

struct InvoiceLineInput {
    QString description, quantityText, unitPriceText, unit;
    double taxRate = 0;
};
struct InvoiceLineCheck {
    std::optional<InvoiceFormLine> line;
    QString errorKey;  // set when the line is refused
};
// The editor's checks in their order; `edited` is the line being changed (none when adding),
// `refundMode` limits quantity and price to the edited line's. A new line's id is `nowMs`.
InvoiceLineCheck checkInvoiceLine(const InvoiceLineInput& input, const std::optional<InvoiceFormLine>& edited,
                                  bool refundMode, qint64 nowMs);
// Whether the whole-number rule holds (unit "pcs" outside refund mode).
bool invoiceLineWholeRule(const QString& unit, bool refundMode);
// The chips the editor offers: 0, the user's rates, the default and the line's rate when above
// 0; distinct, ascending.
std::vector<double> invoiceLineRateChoices(const std::vector<double>& userRates, double defaultRate,
                                           std::optional<double> lineRate);
// "service" first, then the configured units once each, then the line's unit when missing.
QStringList invoiceLineUnitChoices(const QStringList& configured, const QString& current);
// A quantity as the editor shows it: whole without decimals, else its shortest form.
QString invoiceQuantityText(double quantity);

}  // namespace qw
