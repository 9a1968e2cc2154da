/*
 * Turns a job map into a quote map that is kept in memory only, and prepares the texts and the
 * line layout that go with it. The asynchronous build gathers the settings and the property text
 * first, then hands them to the synchronous build, which derives the lines, the tax figures and
 * finally the map. Collapsing works afterwards on a finished quote and replaces nothing but its
 * lines. The property text prefers the stored property row and falls back to the text kept with
 * the job.
 */
#include "features/invoices/job_quote.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/money.h"
#include "core/stored_file_name.h"
#include "core/translations.h"
#include "data/queries/properties_dao.h"
#include "features/invoices/invoice_form_model.h"
#include "features/records/invoice_figures.h"
#include "settings/settings_service.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_tiles.h"
#include "ui/layout_helpers.h"
#include "ui/style/bottom_sheet_metrics.h"
#include "ui/style/metrics.h"
#include <QVBoxLayout>

#include <QStringList>

namespace qw {

namespace {

// A missing key, a null and a number all read as empty text, so callers test for emptiness and
// never for the JSON type.
QString quoteText(const Json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string()) return {};
    return QString::fromStdString(it->get<std::string>());
}

Json textOrNull(const QString& text) { return text.isEmpty() ? Json(nullptr) : Json(text.toStdString()); }

// Keeps the value's own JSON type; a missing key becomes null, so the key is present in the quote
// either way.
Json copied(const Json& map, const char* key) {
    const auto it = map.find(key);
    return it == map.end() ? Json(nullptr) : *it;
}

// A missing or non-numeric rate counts as 0, which makes a line without a rate equal to a line
// taxed at 0 when the rates are compared.
double lineRate(const Json& line) {
    const auto it = line.find("tax_rate");
    return it != line.end() && it->is_number() ? it->get<double>() : 0;
}

double lineTotal(const Json& line) {
    const auto it = line.find("line_total");
    return it != line.end() && it->is_number() ? it->get<double>() : 0;
}

// Blank parts are dropped before joining, so no separator is doubled or left hanging: "2B", " "
// and "12345" with ", " give "2B, 12345".
QString joinedParts(const QStringList& parts, const QString& separator) {
    QStringList kept;
    for (const QString& p : parts)
        if (!p.trimmed().isEmpty()) kept << p.trimmed();
    return kept.join(separator);
}

}  // namespace

JobQuoteContext JobQuoteContext::fromSettings(const Json& job) {
    JobQuoteContext c;
    const QString title = quoteText(job, "title");
    c.figures = JobInvoiceBuildContext::fromSettings(title);
    // Has to come after the assignment of the figures, which replaces the whole struct and its
    // labels with it.
    c.figures.labels = invoiceJobLabels(title, QStringLiteral("[JobQuoteBuilder]"));
    c.currencySymbol = SettingsService::instance().currencySymbol();
    return c;
}

Json JobQuoteBuilder::build(const Json& jobIn, const InvoiceSettings& settings, const QuoteClientFields& client,
                            const JobQuoteContext& quoteContext) {
    const JobInvoiceBuildContext& c = quoteContext.figures;
    // Anything but an object is treated as an empty job, so the lookups below find nothing instead
    // of failing.
    const Json job = jobIn.is_object() ? jobIn : Json::object();
    const QString jobId = quoteText(job, "id");
    const QString storedMode = quoteText(job, "tax_mode");
    // The job's own tax mode wins; the one from the context applies only when the job has none.
    const QString taxMode = storedMode.isEmpty() ? c.taxMode : storedMode;

    InvoiceJobLineOptions o;
    o.decimals = c.decimals;
    o.jobTaxRate = invoiceJobTaxRate(job, c.taxRates);
    const auto labour = job.find("manual_cost_tax_rate");
    // Labour follows the job's rate unless it has a number of its own. A stored 0 is such a
    // number, so the labour then stays at 0 even when the job's rate is 20.
    o.labourTaxRate = labour != job.end() && labour->is_number() ? labour->get<double>() : o.jobTaxRate;
    o.texts.secondUnitSuffix = c.labels.secondUnitSuffix;
    o.texts.service = c.labels.titleLabel.isEmpty() ? c.labels.service : c.labels.titleLabel;
    o.texts.item = c.labels.item;
    o.idStem = QStringLiteral("q");
    const QList<InvoiceFormLine> lines = invoiceLinesFromJob(job, o);

    QList<TaxLine> taxed;
    Json items = Json::array();
    for (const InvoiceFormLine& l : lines) {
        taxed << TaxLine{l.lineTotal, l.taxRate};
        Json m = l.toJson();
        // Overwrites any cost the line may have written, so the quote map carries no cost figure.
        m["cost_per_item"] = 0;
        items.push_back(std::move(m));
    }
    // The order matters: the net is worked out from the rounded tax, and the total from both. A
    // net of 100 and a tax of 20 give 120, so the three printed figures add up; the last rounding
    // removes the binary remainder of the addition.
    const double tax = roundTo(computeLinesTax(taxed, taxMode, 0, c.decimals), c.decimals);
    const double subtotal = netOfTax(taxed, taxMode, tax, c.decimals);
    const double total = roundTo(subtotal + tax, c.decimals);

    Json q = Json::object();
    q["document_type"] = "quote";
    q["invoice_no"] =
        (jobId.isEmpty() ? c.now.date().toString(QStringLiteral("yyyyMMdd")) : shortIdSuffix(jobId)).toStdString();
    q["job_id"] = textOrNull(jobId);
    q["client_id"] = copied(job, "client_id");
    q["client_name"] = quoteText(job, "client_name").toStdString();
    q["client_email"] = client.email.toStdString();
    q["client_phone"] = client.phone.toStdString();
    q["client_address"] = client.address.toStdString();
    q["client_tax_id"] = client.taxNumber.toStdString();
    q["client_company"] = client.company.toStdString();
    q["invoice_date"] = c.now.toUTC().toString(Qt::ISODateWithMs).toStdString();
    q["line_items"] = std::move(items);
    q["subtotal"] = subtotal;
    q["tax_rate"] = percentOfNet(taxed, 0, subtotal, tax);
    q["tax_amount"] = tax;
    q["total"] = total;
    q["tax_mode"] = taxMode.toStdString();
    q["discount"] = 0;
    q["vehicle_id"] = copied(job, "vehicle_id");
    q["vehicle_info"] = quoteText(job, "vehicle_info").toStdString();
    q["property_id"] = copied(job, "property_id");
    q["property_info"] = c.propertyText.toStdString();
    q["currency_code"] = settings.currencyCode.toStdString();
    q["currency_symbol"] = quoteContext.currencySymbol.toStdString();
    // Also read by collapseToSingleLine, where it becomes the description of the single line.
    q["quote_heading"] = (c.labels.titleLabel.isEmpty() ? c.labels.service : c.labels.titleLabel).toStdString();
    return q;
}

// The arguments are taken by value because the coroutine suspends while the property is read, and
// a reference could be gone by the time it resumes. The property text must be in the context
// before the synchronous build copies it into the map.
QCoro::Task<Json> JobQuoteBuilder::build(Json job, InvoiceSettings settings, QuoteClientFields client,
                                         FeatureRepo repo) {
    JobQuoteContext context = JobQuoteContext::fromSettings(job);
    QCoro::Task<QString> property = documentPropertyTextOfJob(repo, job);
    context.figures.propertyText = co_await std::move(property);
    co_return build(job, settings, client, context);
}

// One line can carry only one tax rate, so a single differing rate rules the collapse out. Rates
// are compared exactly: lines at 20 and 20 pass if one of them is in "pcs", lines at 20 and 10 do
// not.
bool canCollapseLines(const Json& quote) {
    const auto lines = quote.find("line_items");
    if (lines == quote.end() || !lines->is_array() || lines->empty()) return false;
    bool piece = false;
    const double rate = lineRate(lines->front());
    for (const Json& line : *lines) {
        if (quoteText(line, "unit") == QLatin1String("pcs")) piece = true;
        if (lineRate(line) != rate) return false;
    }
    return piece;
}

// Expects a quote that canCollapseLines accepts: the first line's rate is given to the whole sum
// without a further check. Lines of 40 and 60 become one line with quantity 1, unit price 100 and
// line total 100. A quote without lines comes back unchanged.
Json collapseToSingleLine(const Json& quote) {
    const auto lines = quote.find("line_items");
    if (lines == quote.end() || !lines->is_array() || lines->empty()) return quote;
    double sum = 0;
    for (const Json& line : *lines) sum += lineTotal(line);
    const QString heading = quoteText(quote, "quote_heading");
    Json single = Json::object();
    single["id"] = "q_single";
    single["description"] =
        (heading.trimmed().isEmpty() ? quoteText(lines->back(), "description") : heading).toStdString();
    single["quantity"] = 1;
    single["unit"] = "service";
    single["unit_price"] = sum;
    single["tax_rate"] = lineRate(lines->front());
    single["line_total"] = sum;
    single["amount"] = sum;
    single["cost_per_item"] = 0;
    // Works on a copy, so the caller's detailed quote stays intact.
    Json out = quote;
    out["line_items"] = Json::array({single});
    return out;
}

// A named property is recognised by its name, so zip code, city and state are printed only without
// one. The name "Mill House" with unit "2B" and no address gives "Mill House - 2B"; the same unit
// without a name but with zip code "12345" gives "2B, 12345". All parts blank give an empty line.
QString documentPropertyLine(const QString& name, const QString& unit, const QString& address, const QString& zipCode,
                             const QString& city, const QString& state) {
    const QString n = name.trimmed();
    const QString detail = n.isEmpty()
                               ? joinedParts({unit, address, joinedParts({zipCode, city}, QStringLiteral(" ")), state},
                                             QStringLiteral(", "))
                               : joinedParts({unit, address}, QStringLiteral(", "));
    if (n.isEmpty()) return detail;
    return detail.isEmpty() ? n : n + QStringLiteral(" - ") + detail;
}

QCoro::Task<QString> documentPropertyText(FeatureRepo repo, QString stored, std::optional<QString> propertyId,
                                          std::optional<QString> unit) {
    const QString id = propertyId.value_or(QString()).trimmed();
    const std::optional<QString> user = repo.currentUserId();
    // The lookup is made for the current user, so without one the stored text is used directly.
    if (!id.isEmpty() && user) {
        try {
            QCoro::Task<std::optional<PropertiesTableData>> read =
                repo.database().dao<PropertiesDao>().findById(*user, id);
            const std::optional<PropertiesTableData> row = co_await std::move(read);
            if (row) {
                const QString line = documentPropertyLine(
                    row->name, unit.value_or(QString()), row->address, row->zipCode.value_or(QString()),
                    row->city.value_or(QString()), row->state.value_or(QString()));
                // A row whose fields are all blank counts like a row that was not found, and the
                // stored text is used.
                if (!line.isEmpty()) co_return line;
            }
        } catch (...) {
            // A failed read is only logged: the document still gets its stored text, and the error
            // does not reach the caller.
            debugLog(QStringLiteral("[belgeMulkBilgisi] mülk okunamadı, kayıtlı metin: ") +
                     errorText(std::current_exception()));
        }
    }
    co_return jobPropertyText(stored, unit.value_or(QString()));
}

QCoro::Task<QString> documentPropertyTextOfJob(FeatureRepo repo, Json job) {
    const QString propertyId = quoteText(job, "property_id");
    QCoro::Task<QString> reading = documentPropertyText(
        repo, quoteText(job, "property_info"), propertyId.isEmpty() ? std::nullopt : std::optional<QString>(propertyId),
        quoteText(job, "unit"));
    co_return co_await std::move(reading);
}

// The returned widget has no parent yet, so whoever receives it has to take ownership. The tiles
// get theirs when the layout takes them in.
QWidget* makeLineStyleSheetContent(std::function<void(int)> onChoice) {
    auto* root = new QWidget();
    root->setObjectName(QStringLiteral("lineStyleSheet"));
    auto* col = new QVBoxLayout(root);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(sheetDragHandle(root));
    auto* body = new QWidget(root);
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(BottomSheetMetrics::actionHeaderPadH, BottomSheetMetrics::headerTop,
                          BottomSheetMetrics::actionHeaderPadH, BottomSheetMetrics::actionHeaderBottom);
    v->setSpacing(Spacing::sm);
    v->addWidget(new AppText(translate(QStringLiteral("invoices.line_style_title")), AppTextStyles::titleMedium(), 2));
    v->addSpacing(Spacing::xs);
    // The position in this array is the number passed to onChoice, and chooseQuoteLineStyle reads
    // 1 as the single line; reordering the entries would swap the answers.
    const std::pair<const char*, const char*> styles[] = {{"list", "invoices.line_style_detailed"},
                                                          {"notes", "invoices.line_style_single"}};
    for (int i = 0; i < 2; ++i) {
        auto* tile = new ChoiceTile(QString::fromLatin1(styles[i].first),
                                    translate(QString::fromLatin1(styles[i].second)), [onChoice, i] { onChoice(i); });
        v->addWidget(tile);
    }
    col->addWidget(body);
    return root;
}

QCoro::Task<std::optional<Json>> chooseQuoteLineStyle(QWidget* context, Json quote) {
    if (!canCollapseLines(quote)) co_return std::optional<Json>(std::move(quote));
    SheetBuilder builder = [](BottomSheet& sheet) -> QWidget* {
        // The guarded pointer turns a tap into nothing once the sheet is destroyed, and the
        // closing check keeps a second quick tap from closing it again with another index.
        QPointer<BottomSheet> self(&sheet);
        return makeLineStyleSheetContent([self](int index) {
            if (self && !self->isClosing()) self->close(index);
        });
    };
    SheetOptions options;
    options.topRadius = 20;
    QCoro::Task<std::optional<QVariant>> asked = showAppBottomSheet(builder, context, options);
    const std::optional<QVariant> chosen = co_await std::move(asked);
    // Dismissing is kept apart from choosing the detailed style: the caller gets no quote and can
    // stop, while index 0 returns the quote as it came.
    if (!chosen) co_return std::nullopt;
    if (chosen->toInt() == 1) co_return collapseToSingleLine(quote);
    co_return std::optional<Json>(std::move(quote));
}

}  // namespace qw
