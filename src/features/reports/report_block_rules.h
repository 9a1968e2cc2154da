#pragma once
// What the report blocks show, worked out from the analytics map apart from
// any widget: the map's reading rule, the ring sweep, the chart's scale, the
// colour thresholds, the item lines with their "+N", and the show rules.
#include "core/json_fwd.h"
#include "ui/style/palette.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace qw {

// The screen's reading rule: an absent or null key, or one of another kind, reads 0 or an empty list.
double reportReal(const Json& map, const char* key);
int64_t reportCount(const Json& map, const char* key);  // a fraction is dropped
QList<Json> reportList(const Json& map, const char* key);
QString reportText(const Json& row, const char* key);

// One section of a ring or donut. `radius` is its thickness.
struct PieSection {
    double value = 0;
    QColor color;
    QString title;
    double radius = 0;
    bool operator==(const PieSection&) const = default;
};
// The sections to draw at progress t (0..1): cut to the first t of their total,
// the rest one transparent section; titles only on sections drawn whole.
QList<PieSection> sweepPieSections(const QList<PieSection>& sections, double t);

// The chart's value range: 1.2 × the largest figure (at least 1) above, and a
// loss drawn down with the same headroom.
struct ChartScale {
    double top = 0;
    double bottom = 0;
};
ChartScale revenueChartScale(double revenue, double expenses, double grossProfit, double netProfit);
// The bar under a bottom-axis value of the four-bar chart: the value truncated towards zero;
// none below the first bar, past the last or for a value that is not a number.
std::optional<int> profitChartBarAt(double axisValue);

double cancelRate(int64_t cancelled, int64_t total);
double expenseRatio(double expenses, double revenue);
// Red above 20, else the neutral grey.
const ColorRole& cancelRateColor(double rate);
// Red above 80, amber above 60, else `calm` (green in the job block, cyan in the projections).
const ColorRole& expenseRatioColor(double ratio, const ColorRole& calm);

// "(" [draft " "] [short date " "] money ")": a receivable's or payable's line.
QString pendingItemLabel(const Json& item);
// The route of the screen that shows an item's record: its invoice, else its job, else its expense.
std::optional<QString> recordScreenForItem(const Json& item);
// The first `shown` lines, then "+N" for the rest.
QStringList itemLinesWithMore(const QStringList& lines, int shown);
// A stored category: its translation when it is a category key ("fuel" for an untranslated
// "expenses.cat_fuel"), else the free text as typed.
QString expenseCategoryLabel(const QString& category);

// Cash and card-plus-transfer shares of their sum, 0 without revenue.
struct MethodShares {
    double cash = 0;
    double digital = 0;
};
MethodShares paymentMethodShares(double cash, double digital);

// One decimal through the settings' percent placement.
QString reportPercentText(double value);
QString wholeNumberText(double value);

bool showPosTopLists(const Json& map);
bool showWalkInLine(const Json& map);
bool showInventoryPurchases(const Json& map);

// 2 when any non-empty text needs more than one line at the width, else 1; 1 without width.
int uniformLineCount(const QStringList& texts, const QFont& font, int width);
// The tallest of the texts at the line count, or one "Xg" line times the count.
int uniformTextHeight(const QStringList& texts, const QFont& font, int lineCount, int width);

}  // namespace qw
