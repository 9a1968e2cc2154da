/*
 * Carries an expense between the form's texts, the stored map and the history note. Field checks
 * return a translation key on failure. A scan or an inbound order becomes a prefill whose unset
 * members leave the form alone, the form's values become the map of a save, and that map is
 * compared with the stored one to word the note. The functions work on what they are given, except
 * that the note reads the current money and rate formats from the settings service.
 */
#include "features/expenses/expense_form.h"

#include "core/json.h"

#include "core/invoice_settings.h"
#include "core/money.h"
#include "core/stored_file_name.h"
#include "features/records/expense.h"
#include "settings/settings_service.h"
#include "ui/date_helpers.h"

#include <QSet>
#include <cmath>

namespace qw {

// Blank is told apart from unreadable before parsing, so an empty field asks for an amount instead
// of calling it invalid.
std::optional<QString> expenseAmountError(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return QStringLiteral("expenses.amount_required");
    const std::optional<double> value = parseAmount(t);
    if (!value) return QStringLiteral("expenses.invalid_amount");
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // values.
    if (!(*value > 0)) return QStringLiteral("expenses.amount_must_be_positive");
    return std::nullopt;
}

std::optional<QString> expensePercentError(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return QStringLiteral("expenses.percentage_required");
    const std::optional<double> value = parseAmount(t);
    if (!value) return QStringLiteral("expenses.invalid_percentage");
    if (*value < 0 || *value > 100) return QStringLiteral("expenses.percentage_range");
    return std::nullopt;
}

double expenseDeductibleAmount(const QString& amountText, const QString& percentText, int places,
                               const DeductibleAmount& explicitAmount) {
    // The comparison is on the raw texts, so any edit to either field, even one that leaves the
    // number the same ("19" to "19.0"), drops the explicit amount and computes the tax again.
    if (explicitAmount.amount && explicitAmount.amountText == amountText && explicitAmount.percentText == percentText)
        return *explicitAmount.amount;
    // The amount already contains the tax: 119 at 19 percent gives 19, not 22.61. A text that
    // cannot be read counts as 0.
    return includedTaxAmount(places, parseAmountOrZero(amountText), parseAmountOrZero(percentText));
}

QString expenseUploadFileName(bool pdf, qint64 timeMs, int index, const QString& title, int copy) {
    return storageFileName(title, copy, pdf ? QStringLiteral("pdf") : QStringLiteral("jpg"), QStringLiteral("expense"),
                           pdf ? QStringLiteral("expense_pdf") : QStringLiteral("expense_img"), index, timeMs);
}

namespace {

Json textList(const QStringList& list) {
    Json out = Json::array();
    for (const QString& s : list) out.push_back(s.toStdString());
    return out;
}

}  // namespace

Json expenseFormMap(const ExpenseFormValues& v) {
    Json m = Json::object();
    m["title"] = v.title.trimmed().toStdString();
    m["amount"] = v.amount;
    m["category"] = v.category.toStdString();
    m["vendor"] = v.vendor.trimmed().toStdString();
    m["description"] = v.description.trimmed().toStdString();
    m["date"] = toUtcIso(v.date).toStdString();
    m["is_recurring"] = v.recurring;
    // Null rather than a missing key, so that switching recurrence off also clears a frequency
    // stored earlier.
    m["recurring_frequency"] = v.recurring ? Json(v.frequency.toStdString()) : Json(nullptr);
    m["is_tax_deductible"] = v.taxDeductible;
    m["exclude_from_reports"] = v.excludeFromReports;
    // Left out instead of set to null when there is no link, so the map then says nothing about
    // the order.
    if (v.linkedOrderId && !v.linkedOrderId->isEmpty()) m["linked_inbound_order_id"] = v.linkedOrderId->toStdString();
    // The form may still hold figures after the tax switch is turned off; zeros are written so
    // that they do not outlive the flag.
    m["tax_deductible_percentage"] = v.taxDeductible ? v.percent : 0.0;
    m["tax_deductible_amount"] = v.taxDeductible ? v.deductible : 0.0;
    m["image_urls"] = textList(v.photos);
    m["pdf_urls"] = textList(v.pdfs);
    const QString custom = v.customCategory.trimmed();
    // A name typed under "other" is dropped once another category is chosen, and a blank one
    // becomes null.
    m["custom_category"] = v.category == QLatin1String("expenses.cat_other") && !custom.isEmpty()
                               ? Json(custom.toStdString())
                               : Json(nullptr);
    return m;
}

ExpenseFormPrefill prefillFromScan(const ReceiptScanResult& scan, const InvoiceSettings& settings) {
    ExpenseFormPrefill p;
    if (!scan.title.trimmed().isEmpty()) p.title = scan.title;
    if (!scan.vendor.trimmed().isEmpty()) p.vendor = scan.vendor;
    if (!scan.notes.trimmed().isEmpty()) p.description = scan.notes;
    // Zero or less counts as not read, and the form's amount stays as it is. The text uses the
    // user's number format because it goes into the amount field.
    if (scan.amount > 0) p.amountText = settings.formatNumber(scan.amount);
    if (isReceiptScanCategory(scan.category)) p.category = scan.category;
    p.date = scan.date;
    p.time = scan.timeOfDay;
    // Percentage and tax amount are taken up independently, so a receipt that shows only one of
    // them still fills that one in. Without the flag both are ignored.
    if (scan.isTaxDeductible) {
        p.taxDeductible = true;
        if (scan.taxPercentage > 0)
            p.percentText = formatQuantityForSeparator(scan.taxPercentage, settings.decimalSeparator);
        if (scan.taxAmount > 0) p.deductible = scan.taxAmount;
    }
    return p;
}

ExpenseFormPrefill prefillFromInboundOrder(const InboundExpensePrefill& order, const InvoiceSettings& settings) {
    ExpenseFormPrefill p;
    p.title = order.title;
    p.vendor = order.vendor;
    p.date = order.date;
    p.linkedOrderId = order.orderId;
    // Without an amount the order gives no category and no exclusion from reports either; these
    // are set only together with an amount.
    if (!(order.amount > 0)) return p;
    p.amountText = settings.formatNumber(order.amount);
    p.category = QStringLiteral("expenses.cat_inventory");
    p.excludeFromReports = true;
    if (order.taxAmount > 0) {
        p.taxDeductible = true;
        p.percentText = formatQuantityForSeparator(order.taxPercentage, settings.decimalSeparator);
        // The order's own tax is handed over as the explicit amount, so it need not be derived
        // from the percentage.
        p.deductible = order.taxAmount;
    }
    return p;
}

namespace {

// Null becomes an empty text, and so does the string "null", so a change between the two shows no
// difference.
QString valueText(const QString& key, const Json& v) {
    if (v.is_null()) return {};
    if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.is_number()) {
        const double d = v.get<double>();
        if (key == QLatin1String("amount") || key == QLatin1String("tax_deductible_amount"))
            return SettingsService::instance().invoiceSettings().formatMoney(d);
        if (key == QLatin1String("tax_deductible_percentage")) return SettingsService::instance().formatTaxRate(d);
        // Whole values lose their decimals, others get two: 3.0 reads "3" and 2.5 reads "2.50".
        if (v.is_number_integer() || d == std::floor(d)) return QString::number(qint64(d));
        return QString::number(d, 'f', 2);
    }
    if (v.is_string()) {
        const QString s = QString::fromStdString(v.get<std::string>());
        return s == QLatin1String("null") ? QString() : s;
    }
    return QString::fromStdString(v.dump());
}

std::pair<QString, QString> dateTexts(const Json& before, const Json& after) {
    QString a = valueText(QStringLiteral("date"), before), b = valueText(QStringLiteral("date"), after);
    const std::optional<Instant> ta = parseUtcDateTime(a), tb = parseUtcDateTime(b);
    // Two spellings of the same instant would differ as texts. Returning the same text twice makes
    // them count as unchanged.
    if (ta && tb && *ta == *tb) return {a, a};
    // Compared as local days, the way the user sees them. A move from 09:00 to 14:00 on one day
    // shows both times; a move to another day shows the two dates alone. A side that cannot be
    // parsed keeps its raw text.
    const bool sameDay = ta && tb && isSameDay(ta->toLocal(), tb->toLocal());
    const auto shown = [sameDay](const Instant& t) {
        return sameDay ? shortDateTimeText(t.toLocal()) : formatShortDate(t.toLocal());
    };
    if (ta) a = shown(*ta);
    if (tb) b = shown(*tb);
    return {a, b};
}

QString fieldLabel(const QString& key) {
    static const QHash<QString, QString> labels = {
        {QStringLiteral("title"), QStringLiteral("expenses.field_title")},
        {QStringLiteral("amount"), QStringLiteral("expenses.field_amount")},
        {QStringLiteral("category"), QStringLiteral("expenses.field_category")},
        {QStringLiteral("vendor"), QStringLiteral("expenses.field_vendor")},
        {QStringLiteral("description"), QStringLiteral("expenses.field_description")},
        {QStringLiteral("date"), QStringLiteral("expenses.field_date")},
        {QStringLiteral("is_recurring"), QStringLiteral("expenses.field_recurring")},
        {QStringLiteral("recurring_frequency"), QStringLiteral("expenses.field_frequency")},
        {QStringLiteral("is_tax_deductible"), QStringLiteral("expenses.field_tax_deductible")},
        {QStringLiteral("exclude_from_reports"), QStringLiteral("expenses.field_inventory_purchase")},
        {QStringLiteral("tax_deductible_percentage"), QStringLiteral("expenses.field_tax_pct")},
        {QStringLiteral("tax_deductible_amount"), QStringLiteral("expenses.field_tax_amount")},
        {QStringLiteral("custom_category"), QStringLiteral("expenses.field_custom_category")},
    };
    // A field missing from the table is named by its raw key.
    return labels.value(key, key);
}

}  // namespace

std::optional<QString> expenseUpdateNote(const Json& before, const Json& map) {
    // Bookkeeping fields and the file lists stay out of the note, as does the paid state. A new
    // key in the map shows up in the note unless it is added here.
    static const QSet<QString> skipped = {QStringLiteral("updated_at"), QStringLiteral("expected_updated_at"),
                                          QStringLiteral("created_at"), QStringLiteral("user_id"),
                                          QStringLiteral("user_email"), QStringLiteral("id"),
                                          QStringLiteral("image_urls"), QStringLiteral("pdf_urls"),
                                          QStringLiteral("is_paid"),    QStringLiteral("search_title")};
    FieldChangeNoteRules rules;
    rules.skip = [](const QString& key) { return skipped.contains(key); };
    rules.label = &fieldLabel;
    rules.texts = [](const QString& key, const Json& old, const Json& now) -> std::pair<QString, QString> {
        // Dates need both sides at once to decide between day and time, while other fields are
        // worded one side at a time.
        if (key == QLatin1String("date")) return dateTexts(old, now);
        return {valueText(key, old), valueText(key, now)};
    };
    rules.lineJoin = QStringLiteral("\\n");
    return fieldsUpdatedNote(QStringLiteral("expenses.history_fields_updated"), before, map, rules);
}

}  // namespace qw
