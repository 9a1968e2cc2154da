#pragma once
#include <functional>
// A quote made from a job without storing anything: a map in the shape of an invoices row
// (no id, no number from a series), from the job's stock lines, labour and price and its
// client's texts, for the PDF renderer, the preview and the e-mail. Also the property line
// documents print and the choice of one summary line.
#include "core/invoice_settings.h"
#include "core/json.h"
#include "features/invoices/client_email_doc_selection.h"
#include "features/invoices/quick_invoice.h"
#include "features/records/feature_repo.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

namespace qw {

// What a quote is built with besides the job; fromSettings() reads the current settings.
struct JobQuoteContext {
    JobInvoiceBuildContext figures;  // decimals, rates, tax mode, the job title's texts, property, now
    QString currencySymbol;
    static JobQuoteContext fromSettings(const Json& job);
};

struct JobQuoteBuilder {
    static Json build(const Json& job, const InvoiceSettings& settings, const QuoteClientFields& client,
                      const JobQuoteContext& context);
    // With the current settings and the property line read from the local properties.
    static QCoro::Task<Json> build(Json job, InvoiceSettings settings, QuoteClientFields client, FeatureRepo repo);
};

// One summary line is offered when there is a line, a "pcs" line among them and one tax rate.
bool canCollapseLines(const Json& quote);
// The lines as one "q_single" service line of their sum; the totals stay as they were.
Json collapseToSingleLine(const Json& quote);

// The property line of a document: the stored property's name, unit and address when the id
// finds one, else the stored text with the unit after it.
QString documentPropertyLine(const QString& name, const QString& unit, const QString& address, const QString& zipCode,
                             const QString& city, const QString& state);
QCoro::Task<QString> documentPropertyText(FeatureRepo repo, QString stored, std::optional<QString> propertyId,
                                          std::optional<QString> unit);
// documentPropertyText of a job map's "property_info", "property_id" and "unit".
QCoro::Task<QString> documentPropertyTextOfJob(FeatureRepo repo, Json job);

// The line-style question of a quote that can be collapsed: the map, its one-line copy, or
// none when dismissed. A quote that cannot be collapsed comes back without a question.
QCoro::Task<std::optional<Json>> chooseQuoteLineStyle(QWidget* context, Json quote);
// The sheet's body: the title and one choice tile per style (0 detailed, 1 single line).
QWidget* makeLineStyleSheetContent(std::function<void(int)> onChoice);

}  // namespace qw
