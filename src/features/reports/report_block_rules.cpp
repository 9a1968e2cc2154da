/*
 * Reads figures out of a report's JSON map and turns them into what gets drawn: chart scales,
 * colours, labels, routes and text heights. The readers share one lookup and fall back to zero, an
 * empty list or empty text, so a missing or mistyped field does not stop a report from rendering.
 * The rules further down build on those readers or take plain numbers. No function here keeps
 * state between calls apart from a constant key prefix.
 */
#include "features/reports/report_block_rules.h"

#include "core/json.h"
#include "core/money.h"
#include "core/timestamps.h"
#include "core/translations.h"
#include "settings/settings_service.h"
#include "ui/date_helpers.h"
#include "ui/style/report_style.h"

#include <QFontMetrics>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace qw {

namespace {

// A missing key, a JSON null and a map that is not an object all give nullptr. The result points
// into `map`, so it must not outlive it.
const Json* present(const Json& map, const char* key) {
    if (!map.is_object()) return nullptr;
    auto it = map.find(key);
    if (it == map.end() || it->is_null()) return nullptr;
    return &*it;
}

// Lines the text takes at the width, at most `limit`.
int linesAt(const QString& text, const QFont& font, int width, int limit, int* height) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    double h = 0;
    while (lines < limit) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The width has to be set before the height is read, since it decides where the line
        // breaks and so what the next createLine starts from.
        line.setLineWidth(width);
        h += line.height();
        ++lines;
    }
    layout.endLayout();
    if (height) *height = int(std::ceil(h));
    return lines;
}

}  // namespace

double reportReal(const Json& map, const char* key) {
    const Json* v = present(map, key);
    return v && v->is_number() ? v->get<double>() : 0.0;
}

// Fractions are cut toward zero, so 7.9 gives 7 and -7.9 gives -7. NaN and infinity give 0,
// because converting them to an integer is undefined.
int64_t reportCount(const Json& map, const char* key) {
    const Json* v = present(map, key);
    if (!v || !v->is_number()) return 0;
    if (v->is_number_integer()) return v->get<int64_t>();
    const double d = v->get<double>();
    return std::isfinite(d) ? int64_t(std::trunc(d)) : 0;
}

QList<Json> reportList(const Json& map, const char* key) {
    QList<Json> rows;
    const Json* v = present(map, key);
    if (!v || !v->is_array()) return rows;
    for (const Json& row : *v)
        if (row.is_object()) rows.append(row);
    return rows;
}

QString reportText(const Json& row, const char* key) {
    const Json* v = present(row, key);
    if (!v) return {};
    if (v->is_string()) return QString::fromStdString(v->get<std::string>());
    // Integers are tested first because is_number also holds for them; they keep all their digits,
    // while fractions take Qt's default six significant digits. Booleans, arrays and objects yield
    // empty text.
    if (v->is_number_integer()) return QString::number(v->get<int64_t>());
    if (v->is_number()) return QString::number(v->get<double>());
    return {};
}

// The values still add up to the full total at every step, so sections keep their final angles
// while the ring fills. With 60 and 40 at t = 0.75, the first stays whole, the second is cut to 15
// and loses its title, and a transparent 25 closes the ring.
QList<PieSection> sweepPieSections(const QList<PieSection>& sections, double t) {
    if (t >= 1) return sections;
    double total = 0;
    for (const PieSection& s : sections) total += s.value;
    if (total <= 0 || sections.isEmpty()) return sections;
    double remaining = std::clamp(t, 0.0, 1.0) * total;
    QList<PieSection> out;
    double kept = 0;
    for (const PieSection& s : sections) {
        if (remaining <= 0) break;
        if (s.value <= remaining) {
            out.append(s);
            kept += s.value;
            remaining -= s.value;
        } else {
            PieSection cut = s;
            cut.value = remaining;
            cut.title.clear();
            out.append(cut);
            kept += remaining;
            remaining = 0;
        }
    }
    // The unswept rest of the ring is drawn in no colour at all (transparent, not a theme colour), so
    // the track behind the ring shows through it.
    if (kept < total) out.append(PieSection{total - kept, QColor(Qt::transparent), QString(), sections.front().radius});
    return out;
}

// The floor of 1.0 keeps the axis from collapsing when every figure is zero. Revenue 500, expenses
// 300, gross 200 and net -100 give a top of 600 and a bottom of -120.
ChartScale revenueChartScale(double revenue, double expenses, double grossProfit, double netProfit) {
    const double largest = std::max({1.0, revenue, expenses, grossProfit, std::abs(netProfit)});
    return {1.2 * largest, netProfit >= 0 ? 0.0 : 1.2 * netProfit};
}

std::optional<int> profitChartBarAt(double axisValue) {
    if (!std::isfinite(axisValue)) return std::nullopt;
    // The range is checked while the value is still a double, so a huge one never reaches the int
    // conversion. 3.9 is bar 3, 4.0 is none, and -0.4 truncates to bar 0.
    const double index = std::trunc(axisValue);
    if (index < 0 || index >= 4) return std::nullopt;
    return int(index);
}

double cancelRate(int64_t cancelled, int64_t total) { return total < 1 ? 0.0 : double(cancelled) / total * 100; }

double expenseRatio(double expenses, double revenue) { return revenue > 0 ? expenses / revenue * 100 : 0.0; }

const ColorRole& cancelRateColor(double rate) { return rate > 20 ? ReportPalette::red : ReportPalette::muted; }

// Both limits are exclusive: exactly 80 is still amber and exactly 60 is still `calm`.
const ColorRole& expenseRatioColor(double ratio, const ColorRole& calm) {
    if (ratio > 80) return ReportPalette::red;
    if (ratio > 60) return ReportPalette::amber;
    return calm;
}

// A date that cannot be parsed is left out, while a missing amount still prints as zero money.
QString pendingItemLabel(const Json& item) {
    QString out = QStringLiteral("(");
    const Json* draft = present(item, "draft");
    if (draft && draft->is_boolean() && draft->get<bool>())
        out += translate(QStringLiteral("invoices.status_draft")) + QLatin1Char(' ');
    if (const auto date = parseLocalDateTime(reportText(item, "date")))
        out += formatShortDate(date->toLocal()) + QLatin1Char(' ');
    out += formatMoney(reportReal(item, "amount"));
    return out + QLatin1Char(')');
}

// The order sets the priority: an item carrying both an invoice and a job opens the invoice.
std::optional<QString> recordScreenForItem(const Json& item) {
    const QString invoice = reportText(item, "invoiceId");
    if (!invoice.isEmpty()) return QStringLiteral("/invoices/") + invoice;
    const QString job = reportText(item, "jobId");
    if (!job.isEmpty()) return QStringLiteral("/jobs/") + job;
    const QString expense = reportText(item, "expenseId");
    if (!expense.isEmpty()) return QStringLiteral("/expenses/") + expense;
    return std::nullopt;
}

// Eight lines with `shown` at 5 become the first five plus "+3".
QStringList itemLinesWithMore(const QStringList& lines, int shown) {
    QStringList out = lines.mid(0, shown);
    if (lines.size() > shown) out << QStringLiteral("+") + QString::number(lines.size() - shown);
    return out;
}

QString expenseCategoryLabel(const QString& category) {
    static const QString prefix = QStringLiteral("expenses.cat_");
    if (!category.startsWith(prefix)) return category;
    const QString translated = translate(category);
    // Getting the key back is taken as having no translation, so "expenses.cat_fuel" then shows as
    // "fuel".
    return translated == category ? category.mid(prefix.size()) : translated;
}

MethodShares paymentMethodShares(double cash, double digital) {
    const double total = cash + digital;
    if (total <= 0) return {};
    return {cash / total * 100, digital / total * 100};
}

QString reportPercentText(double value) {
    return SettingsService::instance().formatPercent(QString::number(value, 'f', 1));
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
QString wholeNumberText(double value) { return QString::number(int64_t(std::llround(value))); }

// Either figure is enough, so sales whose revenue nets to zero still show the lists.
bool showPosTopLists(const Json& map) {
    return reportCount(map, "posCount") != 0 || reportReal(map, "posRevenue") != 0;
}

bool showWalkInLine(const Json& map) {
    return reportReal(map, "posWalkInRevenue") != 0 || reportCount(map, "posWalkInCount") != 0;
}

bool showInventoryPurchases(const Json& map) { return !reportList(map, "inventoryPurchaseList").isEmpty(); }

// One wrapping text makes the whole group two lines, which keeps neighbours aligned. Layout stops
// at the second line, as more would not change the answer.
int uniformLineCount(const QStringList& texts, const QFont& font, int width) {
    if (width <= 0) return 1;
    for (const QString& text : texts)
        if (!text.isEmpty() && linesAt(text, font, width, 2, nullptr) > 1) return 2;
    return 1;
}

int uniformTextHeight(const QStringList& texts, const QFont& font, int lineCount, int width) {
    int tallest = 0;
    if (width > 0)
        for (const QString& text : texts) {
            if (text.isEmpty()) continue;
            int h = 0;
            linesAt(text, font, width, lineCount, &h);
            tallest = std::max(tallest, h);
        }
    if (tallest > 0) return tallest;
    // Reached when there is no width yet or every text is empty; "Xg" covers both a capital's
    // height and a descender.
    return QFontMetrics(font).boundingRect(QStringLiteral("Xg")).height() * lineCount;
}

}  // namespace qw
