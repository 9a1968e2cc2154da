/*
 * Turns jobs, typed text and stored records into the lines, figures and saved map of an invoice
 * form. Lines come from a job or from a checked entry, may be collapsed into service lines, and
 * feed the tax and discount figures, which end up in the map together with the other fields. The
 * functions keep no state between calls: the stored figures, the fingerprint and the lines from
 * before a collapse are handed in by the caller. Line ids tie a line to its cost, so they have to
 * survive an edit.
 */
#include "features/invoices/invoice_form_model.h"

#include "core/money.h"
#include "features/forms/form_helpers.h"
#include "features/records/invoice_figures.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace qw {

namespace {

// A missing key, a value that is not a string and a map that is not an object all give an empty
// string, since find on a non-object returns end.
QString textAt(const Json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string()) return {};
    return QString::fromStdString(it->get<std::string>());
}

// Empty rather than 0 when there is no number, so callers can tell a stored 0 from a missing
// value. A number stored as a string counts as missing.
std::optional<double> numberAt(const Json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

double firstPositive(const std::vector<double>& rates) {
    for (double r : rates)
        if (r > 0) return r;
    return 0;
}

QList<TaxLine> taxLines(const QList<InvoiceFormLine>& lines) {
    QList<TaxLine> out;
    out.reserve(lines.size());
    for (const InvoiceFormLine& l : lines) out.push_back({l.lineTotal, l.taxRate});
    return out;
}

Json linesJson(const QList<InvoiceFormLine>& lines) {
    Json out = Json::array();
    for (const InvoiceFormLine& l : lines) out.push_back(l.toJson());
    return out;
}

// Makes an empty field null in the saved map instead of an empty string.
Json textOrNull(const QString& text) { return text.isEmpty() ? Json(nullptr) : Json(text.toStdString()); }

QString isoUtc(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }

// -0 shows and saves as 0.
double noNegativeZero(double v) { return v == 0 ? 0.0 : v; }

}  // namespace

// A rate of 0 on the job is a deliberate answer and wins. With user rates 0 and 20, a job rate of
// 0 gives 0, while a missing or negative one gives 20.
double invoiceJobTaxRate(const Json& job, const std::vector<double>& userRates) {
    const std::optional<double> rate = numberAt(job, "tax_rate");
    if (rate && *rate >= 0) return *rate;
    return firstPositive(userRates);
}

// The first taxed line decides, not the highest rate: lines at 0, 8 and 20 give 8. The user's
// rates count only when no line is taxed.
double invoiceDefaultTaxRate(const QList<InvoiceFormLine>& lines, const std::vector<double>& userRates) {
    for (const InvoiceFormLine& l : lines)
        if (l.taxRate > 0) return l.taxRate;
    return firstPositive(userRates);
}

// Items come first, then labour, then the job price as a last resort. A job that is not an object
// gives no lines, because every lookup on it comes back empty.
QList<InvoiceFormLine> invoiceLinesFromJob(const Json& job, const InvoiceJobLineOptions& o) {
    QList<InvoiceFormLine> lines;
    // Anything but a stored true makes every line untaxed, whatever rates the item or the job
    // carries.
    const bool taxable = job.is_object() && job.contains("tax_deductible") && job["tax_deductible"].is_boolean() &&
                         job["tax_deductible"].get<bool>();
    const QString base = o.idStem.isEmpty() ? QString::number(o.idBase) : o.idStem;
    const QString separator = o.idStem.isEmpty() ? QStringLiteral("_") : QString();
    // The number is the count of lines so far, so an id has to be taken just before its line is
    // appended. Without a stem, the first two are the base followed by "_0" and "_1".
    const auto nextId = [&] { return base + separator + QString::number(lines.size()); };
    const auto items = job.is_object() ? job.find("used_items") : job.end();
    if (job.is_object() && items != job.end() && items->is_array()) {
        for (const Json& item : *items) {
            if (!item.is_object()) continue;
            const double quantity = numberAt(item, "quantity").value_or(1);
            // The item's cost stands in only when the price is missing or not a number; a price of
            // 0 stays 0.
            const double price =
                roundTo(numberAt(item, "price").value_or(numberAt(item, "cost_per_item").value_or(0)), o.decimals);
            const std::optional<double> second = numberAt(item, "price_2");
            const double rate = taxable ? numberAt(item, "tax_rate").value_or(o.jobTaxRate) : 0;
            QString name = textAt(item, "name");
            if (name.isEmpty()) name = o.texts.item;
            InvoiceFormLine line;
            line.description = name;
            line.unit = QStringLiteral("pcs");
            line.taxRate = rate;
            line.unitPrice = price;
            // A second price applies to everything after the first unit, which takes two lines.
            // Quantity 3 at 10 with a second price of 7 gives 1 x 10 = 10 and 2 x 7 = 14. At
            // quantity 1 or less the second price is ignored.
            if (second && quantity > 1) {
                line.id = nextId();
                line.quantity = 1;
                line.lineTotal = line.amount = price;
                lines.push_back(line);
                InvoiceFormLine rest = line;
                // Taken after the first line was appended; earlier it would repeat that line's id.
                rest.id = nextId();
                rest.description = name + QLatin1Char(' ') + o.texts.secondUnitSuffix;
                rest.quantity = quantity - 1;
                rest.unitPrice = roundTo(*second, o.decimals);
                rest.lineTotal = rest.amount = roundTo((quantity - 1) * rest.unitPrice, o.decimals);
                lines.push_back(rest);
            } else {
                line.id = nextId();
                line.quantity = quantity;
                line.lineTotal = line.amount = roundTo(quantity * price, o.decimals);
                lines.push_back(line);
            }
        }
    }
    const auto serviceLine = [&](const QString& suffix, double amount, double rate) {
        InvoiceFormLine line;
        line.id = base + suffix;
        line.description = o.texts.service;
        line.quantity = 1;
        line.unit = QStringLiteral("service");
        line.unitPrice = line.lineTotal = line.amount = roundTo(amount, o.decimals);
        line.taxRate = taxable ? rate : 0;
        lines.push_back(line);
    };
    const double manual = numberAt(job, "manual_cost").value_or(0);
    if (manual > 0.001) serviceLine(QStringLiteral("_labor"), manual, o.labourTaxRate);
    const double price = numberAt(job, "price").value_or(0);
    // Runs after items and labour, so the job price is used only when neither gave a line and is
    // not charged on top of them.
    if (lines.isEmpty() && price > 0) serviceLine(QStringLiteral("_service"), price, o.jobTaxRate);
    return lines;
}

// Compares the JSON text of both lists, so order counts, and so does every field that toJson
// writes.
bool sameInvoiceLines(const QList<InvoiceFormLine>& a, const QList<InvoiceFormLine>& b) {
    return linesJson(a).dump() == linesJson(b).dump();
}

// Offers apply only while the current lines equal one of the two known lists; after any other edit
// neither collapse nor undo is offered. Undo is tested first, so lines that match the collapsed
// list can be taken back.
InvoiceCollapseOffer invoiceCollapseOffer(bool creditNote, const std::optional<QList<InvoiceFormLine>>& jobLines,
                                          const std::optional<QList<InvoiceFormLine>>& collapsedLines,
                                          const QList<InvoiceFormLine>& current) {
    if (creditNote || !jobLines) return InvoiceCollapseOffer::none;
    if (collapsedLines && sameInvoiceLines(*collapsedLines, current)) return InvoiceCollapseOffer::undo;
    // A single service line already is what a collapse would produce, so there is nothing to
    // offer.
    const bool collapsible =
        !jobLines->isEmpty() && !(jobLines->size() == 1 && jobLines->front().unit == QLatin1String("service"));
    if (collapsible && sameInvoiceLines(*jobLines, current)) return InvoiceCollapseOffer::collapse;
    return InvoiceCollapseOffer::none;
}

// Makes one service line per group of lines with the same tax rate, so that different rates are
// not mixed. The group index in the id keeps lines made in the same millisecond apart.
QList<InvoiceFormLine> collapseInvoiceLines(const QList<InvoiceFormLine>& lines, const QString& description,
                                            int decimals, qint64 nowMs) {
    QList<InvoiceFormLine> out;
    const QList<TaxLine> groups = groupLineTotalsByTaxRate(decimals, taxLines(lines));
    for (qsizetype i = 0; i < groups.size(); ++i) {
        InvoiceFormLine line;
        line.id = QString::number(nowMs) + QStringLiteral("_svc_") + QString::number(i);
        line.description = description;
        line.quantity = 1;
        line.unit = QStringLiteral("service");
        line.unitPrice = line.lineTotal = line.amount = groups[i].lineTotal;
        line.taxRate = groups[i].taxRate;
        out.push_back(line);
    }
    return out;
}

// Joins the four inputs as a JSON array, whose quoting keeps neighbouring texts apart: "1" and
// "23" cannot look like "12" and "3". The discount is taken as typed, so "5" and "5.0" give
// different fingerprints.
QString totalsFingerprint(const QList<InvoiceFormLine>& lines, const QString& discountText, const QString& discountType,
                          const QString& taxMode) {
    Json list = Json::array();
    list.push_back(linesJson(lines).dump());
    list.push_back(discountText.toStdString());
    list.push_back(discountType.toStdString());
    list.push_back(taxMode.toStdString());
    return QString::fromStdString(list.dump());
}

// The order matters: the discount enters the tax, the tax enters the subtotal, and all three make
// the total. The effective rate is worked out last, from either the stored or the new figures.
InvoiceFormFigures computeInvoiceFormFigures(const InvoiceFigureInputs& in) {
    InvoiceFormFigures f;
    const QList<TaxLine> current = taxLines(in.lines);
    f.discount = discountAmount(current, in.discountType, parseAmountOrZero(in.discountText), in.decimals);
    // While lines, discount and tax mode still match the stored fingerprint, the stored figures
    // are kept. Recomputing them could shift the totals of an invoice nobody changed by a rounding
    // step.
    const bool storedHold =
        in.stored && in.storedFingerprint &&
        *in.storedFingerprint == totalsFingerprint(in.lines, in.discountText, in.discountType, in.taxMode);
    if (storedHold) {
        f.subtotal = in.stored->subtotal;
        f.tax = in.stored->tax;
        f.total = in.stored->total;
    } else {
        // After a collapse the tax still comes from the original lines, because rounding over the
        // merged lines could give a different sum. The subtotal uses the current lines.
        const QList<TaxLine> forTax = in.taxLinesBeforeCollapse ? taxLines(*in.taxLinesBeforeCollapse) : current;
        f.tax = computeLinesTax(forTax, in.taxMode, f.discount, in.decimals);
        f.subtotal = netOfTax(current, in.taxMode, f.tax, in.decimals);
        // Subtotal 100, discount 10 and tax 18 give 108.
        f.total = roundTo(f.subtotal - f.discount + f.tax, in.decimals);
    }
    f.effectiveTaxRate = percentOfNet(current, f.discount, f.subtotal, f.tax);
    f.subtotal = noNegativeZero(f.subtotal);
    f.discount = noNegativeZero(f.discount);
    f.tax = noNegativeZero(f.tax);
    f.total = noNegativeZero(f.total);
    return f;
}

std::optional<double> discountPercentFromAmount(const QList<InvoiceFormLine>& lines, double amount, int decimals) {
    QList<InvoiceLineItem> items;
    for (const InvoiceFormLine& l : lines) {
        InvoiceLineItem item;
        item.amount = l.amount;
        item.lineTotal = l.lineTotal;
        item.taxRate = l.taxRate;
        items.push_back(item);
    }
    // The callback lets the helper price a percentage with the same discountAmount call that the
    // form's figures use, so both agree on rounding.
    return fixedDiscountAsPercent(items, amount, decimals, [decimals](const QList<InvoiceLineItem>& ls, double p) {
        QList<TaxLine> t;
        for (const InvoiceLineItem& l : ls) t.push_back({l.amount, l.taxRate});
        return discountAmount(t, QStringLiteral("percent"), p, decimals);
    });
}

// Checks the whole text after a keystroke. A minus sign or a letter is refused, while text that
// parseAmount cannot read passes, so a half-typed value can stand. A percentage of exactly 100 is
// accepted.
bool discountTextAccepted(const QString& discountType, const QString& next) {
    for (const QChar c : next)
        if (!c.isDigit() && c != QLatin1Char('.') && c != QLatin1Char(',')) return false;
    if (discountType != QLatin1String("percent")) return true;
    const std::optional<double> value = parseAmount(next);
    return !value || *value <= 100;
}

// Payment decides the status only when none is stored; a stored one is otherwise kept even if the
// amounts changed. The exception is overdue with a due day moved to today or later, which returns
// to sent.
QString invoiceStatusForSave(const std::optional<QString>& storedStatus, const QDate& dueDay, const QDate& today,
                             int decimals, double paid, double total) {
    if (!storedStatus || storedStatus->isEmpty()) return statusFromPayment(decimals, paid, total);
    if (*storedStatus == QLatin1String("overdue") && !(dueDay < today)) return QStringLiteral("sent");
    return *storedStatus;
}

// Something must have been paid, so a total of 0 with no payment is not covered. The half unit
// absorbs rounding: if it is 0.005, a payment of 99.996 covers 100.
bool paidCoversTotal(int decimals, double paid, double total) {
    return paid > 0 && total <= paid + halfMoneyUnit(decimals);
}

Json invoiceFormMap(const InvoiceFormRecord& r) {
    Json m = Json::object();
    m["invoice_no"] = r.number.toStdString();
    m["job_id"] = textOrNull(r.jobId);
    m["job_title"] = textOrNull(r.jobTitle);
    m["client_id"] = textOrNull(r.clientId);
    m["client_name"] = textOrNull(r.clientName);
    m["client_email"] = textOrNull(r.clientEmail);
    m["client_phone"] = textOrNull(r.clientPhone);
    m["client_address"] = textOrNull(r.clientAddress);
    m["client_tax_id"] = textOrNull(r.clientTaxId);
    m["client_company"] = textOrNull(r.clientCompany);
    m["invoice_date"] = isoUtc(r.invoiceDate).toStdString();
    m["due_date"] = isoUtc(r.dueDate).toStdString();
    m["status"] = r.status.toStdString();
    // The paid date is the invoice date, not the moment of saving. An unpaid record has neither
    // key in the map, which differs from the null written for empty texts.
    if (r.paid) {
        m["paid_date"] = isoUtc(r.invoiceDate).toStdString();
        if (!r.paymentMethod.isEmpty()) m["payment_method"] = r.paymentMethod.toStdString();
    }
    m["line_items"] = linesJson(r.lines);
    m["subtotal"] = r.figures.subtotal;
    // This is the rate derived from the final figures, not one the user chose; the chosen rates
    // are on the lines.
    m["tax_rate"] = r.figures.effectiveTaxRate;
    m["tax_amount"] = r.figures.tax;
    m["tax_mode"] = r.taxMode.toStdString();
    m["discount"] = r.figures.discount;
    m["total"] = r.figures.total;
    m["notes"] = textOrNull(r.notes.trimmed());
    // No id and an empty id both become null.
    m["vehicle_id"] = textOrNull(r.vehicleId.value_or(QString()));
    m["vehicle_info"] = textOrNull(r.vehicleInfo);
    m["property_id"] = textOrNull(r.propertyId.value_or(QString()));
    m["property_info"] = textOrNull(r.propertyInfo);
    m["discount_type"] = r.discountType.toStdString();
    m["currency_code"] = r.currencyCode.toStdString();
    m["currency_symbol"] = r.currencySymbol.toStdString();
    return m;
}

// Costs are looked up by line id, and a line without an entry gets 0 rather than no cost field.
Json lineItemsWithCosts(const QList<InvoiceFormLine>& lines, const QHash<QString, double>& costById) {
    Json out = Json::array();
    for (const InvoiceFormLine& l : lines) {
        Json m = l.toJson();
        m["cost_per_item"] = costById.value(l.id, 0.0);
        out.push_back(m);
    }
    return out;
}

std::optional<QString> invoiceChangeNote(const Json& stored, const Json& map,
                                         const std::function<QString(const QString& key, const Json&)>& text) {
    // Keys left out of the history note. Both tables are static, so the lambdas below can use them
    // without a capture and they outlive the rules object.
    static const QSet<QString> skipped{QStringLiteral("updated_at"),      QStringLiteral("expected_updated_at"),
                                       QStringLiteral("created_at"),      QStringLiteral("user_id"),
                                       QStringLiteral("user_email"),      QStringLiteral("id"),
                                       QStringLiteral("line_items"),      QStringLiteral("currency_code"),
                                       QStringLiteral("currency_symbol"), QStringLiteral("tax_rate")};
    static const QHash<QString, QString> labels{
        {QStringLiteral("invoice_no"), QStringLiteral("invoices.field_invoice_no")},
        {QStringLiteral("client_name"), QStringLiteral("invoices.field_client")},
        {QStringLiteral("invoice_date"), QStringLiteral("invoices.field_date")},
        {QStringLiteral("due_date"), QStringLiteral("invoices.field_due_date")},
        {QStringLiteral("status"), QStringLiteral("invoices.field_status")},
        {QStringLiteral("subtotal"), QStringLiteral("invoices.field_subtotal")},
        {QStringLiteral("tax_rate"), QStringLiteral("invoices.field_tax_rate")},
        {QStringLiteral("tax_amount"), QStringLiteral("invoices.field_tax_amount")},
        {QStringLiteral("discount"), QStringLiteral("invoices.field_discount")},
        {QStringLiteral("total"), QStringLiteral("invoices.field_total")},
        {QStringLiteral("notes"), QStringLiteral("invoices.field_notes")},
        {QStringLiteral("vehicle_info"), QStringLiteral("invoices.field_vehicle")},
        {QStringLiteral("property_info"), QStringLiteral("invoices.field_property")},
        {QStringLiteral("discount_type"), QStringLiteral("invoices.field_discount_type")},
    };
    FieldChangeNoteRules rules;
    rules.skip = [](const QString& key) { return skipped.contains(key); };
    // A field without a label is shown under its raw key.
    rules.label = [](const QString& key) { return labels.value(key, key); };
    rules.text = text;
    return fieldsUpdatedNote(QStringLiteral("invoices.history_fields_updated"), stored, map, rules);
}

// Pieces must be whole on a normal invoice, but a refund may cover part of one.
bool invoiceLineWholeRule(const QString& unit, bool refundMode) { return !refundMode && unit == QLatin1String("pcs"); }

// Stops at the first failing check and returns its message key with no line; success returns the
// line with an empty key. Zero is refused for both quantity and price.
InvoiceLineCheck checkInvoiceLine(const InvoiceLineInput& in, const std::optional<InvoiceFormLine>& edited,
                                  bool refundMode, qint64 nowMs) {
    const auto refuse = [](const char* key) { return InvoiceLineCheck{std::nullopt, QString::fromLatin1(key)}; };
    const QString description = in.description.trimmed();
    if (description.isEmpty()) return refuse("invoices.description_required");
    const std::optional<double> quantity = parseAmount(in.quantityText);
    if (!quantity || !(*quantity > 0)) return refuse("invoices.quantity_must_be_positive");
    if (invoiceLineWholeRule(in.unit, refundMode) && std::floor(*quantity) != *quantity)
        return refuse("invoices.quantity_whole_for_pcs");
    const std::optional<double> price = parseAmount(in.unitPriceText);
    if (!price || !(*price > 0)) return refuse("invoices.price_must_be_positive");
    // A refund may lower the edited line but not raise it. The margin of 0.0001 lets
    // floating-point noise through: against a quantity of 2, 2.00005 passes and 2.001 is refused.
    if (refundMode && edited && (*quantity > edited->quantity + 0.0001 || *price > edited->unitPrice + 0.0001))
        return refuse("invoices.refund_exceeds");
    InvoiceFormLine line;
    // An edited line keeps its id, so a cost stored under that id is still found.
    line.id = edited ? edited->id : QString::number(nowMs);
    line.description = description;
    line.quantity = *quantity;
    line.unit = in.unit;
    line.unitPrice = *price;
    line.taxRate = in.taxRate;
    line.amount = line.lineTotal = *quantity * *price;
    return {line, {}};
}

// Zero is always offered, and equal rates appear once. User rates 20 and 8, default 20 and a line
// rate of 5 give 0, 5, 8, 20. Adding the line's own rate keeps it selectable after it has left the
// user's rates.
std::vector<double> invoiceLineRateChoices(const std::vector<double>& userRates, double defaultRate,
                                           std::optional<double> lineRate) {
    std::vector<double> out{0};
    const auto add = [&out](double r) {
        if (std::find(out.begin(), out.end(), r) == out.end()) out.push_back(r);
    };
    for (double r : userRates) add(r);
    if (defaultRate > 0) add(defaultRate);
    if (lineRate && *lineRate > 0) add(*lineRate);
    std::sort(out.begin(), out.end());
    return out;
}

// Service comes first, then the configured units in their order. The current unit is appended if
// it is not among them, so an existing line can still show its own.
QStringList invoiceLineUnitChoices(const QStringList& configured, const QString& current) {
    QStringList out{QStringLiteral("service")};
    for (const QString& code : configured)
        if (!out.contains(code)) out << code;
    if (!current.isEmpty() && !out.contains(current)) out << current;
    return out;
}

QString invoiceQuantityText(double quantity) {
    // The bound keeps the cast within qint64 and sends infinity to the general format below.
    if (std::floor(quantity) == quantity && std::abs(quantity) < 1e15) return QString::number(qint64(quantity));
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 shows as 0.3.
    return QString::number(quantity, 'g', 15);
}

}  // namespace qw
