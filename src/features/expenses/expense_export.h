#pragma once
// The contents of the expenses export: the CSV table of a set of expenses and
// the plain-text summary (log tag "[BulkExport]").
#include "core/invoice_settings.h"
#include "features/records/expense.h"

#include <vector>

namespace qw {

// The category an export shows: the custom name when there is one, else the
// key's translation (its last segment when it has none), else "".
QString expenseExportCategoryLabel(const Expense& expense);

// Header and one line per expense, 11 cells each, every line ending in a line
// feed; ";" between cells when the decimal separator is ",", else ",".
// Amounts carry the settings' decimal places and separator and are not escaped.
QString buildExpensesCsv(const std::vector<Expense>& expenses, const InvoiceSettings& settings);
// Title, date of the export, count, totals (stock purchases apart), the
// deductible tax and the sum per category, largest first.
QString buildExpenseReportText(const std::vector<Expense>& expenses, const InvoiceSettings& settings,
                               const Instant& now);

}  // namespace qw
