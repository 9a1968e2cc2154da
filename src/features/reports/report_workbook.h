#pragma once
// The figures of one report period as a styled XLSX workbook of up to fifteen
// sheets, for the accountant. Built in one call from the analytics map.
#include "core/json_fwd.h"
#include "core/timestamps.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <cstdint>
#include <optional>

namespace qw {

namespace ReportWorkbook {
// A number of the map; 0 when absent, null or not a number.
double readNumber(const Json& map, const char* key);
// Truncated to a whole number; 0 when absent.
int64_t readCount(const Json& map, const char* key);
// A name the format takes: [ ] : * ? / \ become "_", at most 31 characters, and a name
// already in `taken` gets " (2)", " (3)" ... within the 31. Adds the result to `taken`.
QString sheetName(const QString& name, QSet<QString>& taken);
// The number format of money: the symbol on the side the document settings put it, thousands
// grouped, the currency's decimal places. The separators are the reader's own.
QString moneyFormat(const QString& symbol, bool symbolBefore, int decimals);
// A share stored as a fraction (0.25), shown with `decimals` places and the percent sign where
// the settings put it ("before", "after_space", else after).
QString percentFormat(const QString& position, int decimals);
}  // namespace ReportWorkbook

// The workbook's bytes: figures are number cells in the given currency (the settings' symbol when
// empty), counts whole numbers, shares fractions in a percent format. Throws "Excel file could not be generated" when the writer gives none.
// `generatedAt` is the stamp of row 2 (now when unset).
QByteArray buildReportWorkbook(const QString& currencySymbol, const Json& analytics, const QString& rangeLabel,
                               const QString& periodName, std::optional<Instant> generatedAt = std::nullopt);

}  // namespace qw
