/*
 * Turns a set of expenses into the two texts of an export, a CSV table and a plain-text summary.
 * Both are built in memory from the expenses and settings handed in and keep nothing between
 * calls. They share one category label, so a table row and a summary line name a category alike.
 * Expenses excluded from reports stay in the table, marked in its last column, while the summary
 * adds them up apart from the total.
 */
#include "features/expenses/expense_export.h"

#include "core/export_text.h"
#include "core/translations.h"
#include "ui/date_helpers.h"

#include <algorithm>

namespace qw {

namespace {

QString yesNo(bool value) { return translate(value ? QStringLiteral("common.yes") : QStringLiteral("common.no")); }

// The decimal mark cannot split the cell, because the separator is chosen from it: with "," as the
// mark, 12,50 stands between two ";".
QString plainAmount(double amount, const InvoiceSettings& settings) {
    return csvNumber(amount, settings.decimalPlaces, settings.decimalSeparator);
}

}  // namespace

QString expenseExportCategoryLabel(const Expense& e) {
    if (e.customCategory && !e.customCategory->isEmpty()) return *e.customCategory;
    if (e.category.isEmpty()) return QString();
    const QString label = translate(e.category);
    // An unchanged result means there is no translation for the key. Its last segment then stands
    // in: "expenses.cat_fuel" gives "cat_fuel", and a key without a dot is shown whole.
    if (label != e.category) return label;
    const qsizetype dot = e.category.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? e.category : e.category.mid(dot + 1);
}

QString buildExpensesCsv(const std::vector<Expense>& expenses, const InvoiceSettings& settings) {
    const QString sep = csvSeparatorFor(settings.decimalSeparator);
    const auto cell = [&sep](const QString& v) { return csvEscape(v, sep); };
    QStringList header;
    for (const char* key :
         {QW_TR_KEY("expenses.field_date"), QW_TR_KEY("expenses.field_title"), QW_TR_KEY("expenses.field_vendor"),
          QW_TR_KEY("expenses.field_amount"), QW_TR_KEY("expenses.field_category"),
          QW_TR_KEY("expenses.field_description"), QW_TR_KEY("expenses.payment_status"),
          QW_TR_KEY("expenses.field_tax_deductible"), QW_TR_KEY("expenses.field_tax_amount"),
          QW_TR_KEY("common.attachments"), QW_TR_KEY("reports.inventory_purchases")})
        header << cell(translate(QString::fromLatin1(key)));
    QString out = header.join(sep) + QLatin1Char('\n');
    for (const Expense& e : expenses) {
        // The order must match the header list above, since only its position ties a cell to its
        // heading.
        const QStringList cells = {
            cell(formatIsoDate(e.effectiveDate())),
            cell(e.title),
            cell(e.vendor),
            plainAmount(e.amount, settings),
            cell(expenseExportCategoryLabel(e)),
            cell(e.description),
            cell(yesNo(e.isPaid)),
            cell(yesNo(e.isTaxDeductible)),
            plainAmount(e.taxDeductibleAmount, settings),
            QString::number(e.imageUrls.size() + e.pdfUrls.size()),
            cell(yesNo(e.excludeFromReports)),
        };
        out += cells.join(sep) + QLatin1Char('\n');
    }
    return out;
}

QString buildExpenseReportText(const std::vector<Expense>& expenses, const InvoiceSettings& settings,
                               const Instant& now) {
    double total = 0, purchases = 0, tax = 0;
    QList<QPair<QString, double>> byCategory;  // first appearance order, then sorted
    for (const Expense& e : expenses) {
        // Added before the check for stock purchases, so their tax counts too. With 100 (tax 16)
        // and a purchase of 50 (tax 8), the total is 100, the purchases 50 and the tax 24.
        tax += e.taxDeductibleAmount;
        if (e.excludeFromReports) {
            purchases += e.amount;
            continue;
        }
        total += e.amount;
        const QString label = expenseExportCategoryLabel(e);
        // Grouped by the label shown, not by the key, so keys or custom names with the same text
        // share one sum.
        auto it = std::find_if(byCategory.begin(), byCategory.end(), [&](const auto& p) { return p.first == label; });
        if (it == byCategory.end())
            byCategory.append({label, e.amount});
        else
            it->second += e.amount;
    }
    // Stable, so categories with equal sums keep their order of first appearance.
    std::stable_sort(byCategory.begin(), byCategory.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    const auto line = [](const QString& key, const QString& value) {
        return translate(key) + QStringLiteral(": ") + value + QLatin1Char('\n');
    };
    QString out = QStringLiteral("Quillworth: ") + translate(QStringLiteral("expenses.expense_report")) +
                  QLatin1Char('\n') + QString(35, QLatin1Char('=')) + QLatin1Char('\n');
    out += line(QStringLiteral("common.date"), shortDateTimeText(now));
    out += line(QStringLiteral("common.total_records"), QString::number(expenses.size()));
    out += line(QStringLiteral("expenses.total_expenses"), settings.formatMoney(total));
    if (purchases > 0) out += line(QStringLiteral("reports.inventory_purchases"), settings.formatMoney(purchases));
    out += line(QStringLiteral("expenses.field_tax_deductible"), settings.formatMoney(tax));
    out += QLatin1Char('\n') + translate(QStringLiteral("expenses.field_category")) + QStringLiteral(":\n");
    for (const auto& [label, sum] : byCategory)
        out += QStringLiteral("  ") + label + QStringLiteral(": ") + settings.formatMoney(sum) + QLatin1Char('\n');
    return out;
}

}  // namespace qw
