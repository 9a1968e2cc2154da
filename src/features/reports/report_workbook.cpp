/*
 * Builds the analytics report as an xlsx file and returns its bytes. buildReportWorkbook opens a
 * libxlsxwriter book in a temporary directory, packs the metrics and the number formats into a
 * Frame, and runs the sheet writers one after another; their call order is the tab order. Each
 * writer constructs a Sheet, which adds the tab, the title rows and the header, and then fills
 * data rows with values read from the metrics by key. The sheets share one Writer, which caches
 * formats and remembers the tab names in use. The book must be closed before the file is read, and
 * not used after that.
 */
#include "features/reports/report_workbook.h"

#include "core/json.h"
#include "core/money.h"
#include "core/translations.h"
#include "features/reports/report_block_rules.h"
#include "settings/settings_service.h"
#include "ui/date_helpers.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>
#include <xlsxwriter.h>

namespace qw {

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }
QString txArg(const char* key, const QString& arg) { return translateArgs(QString::fromLatin1(key), {arg}); }
QString integer(int64_t v) { return QString::number(v); }

// The workbook's own palette: a file looks the same whatever the screen's theme (the numbers are
// RGB as libxlsxwriter takes them).
namespace Colour {
constexpr lxw_color_t border = 0xD1D5DB;
constexpr lxw_color_t text = 0x0F172A;
constexpr lxw_color_t description = 0x475569;
constexpr lxw_color_t white = 0xFFFFFF;
constexpr lxw_color_t titleBand = 0x1D4ED8;
constexpr lxw_color_t blue = 0x2563EB;
constexpr lxw_color_t violet = 0x8B5CF6;
constexpr lxw_color_t red = 0xEF4444;
constexpr lxw_color_t cyan = 0x0891B2;
constexpr lxw_color_t deepRed = 0xDC2626;
constexpr lxw_color_t zebra = 0xF8FAFC;
}  // namespace Colour

// A background and the text colour that goes on it. Some tables, such as the summary and the job
// statistics, take only the fill and keep their own dark text, so a changed fill has to stay
// readable under both.
struct Pair {
    lxw_color_t fill;
    lxw_color_t text;
};
constexpr Pair green{0xD1FAE5, 0x065F46};
constexpr Pair redPair{0xFEE2E2, 0x991B1B};
constexpr Pair bluePair{0xDBEAFE, 0x1E40AF};
constexpr Pair violetPair{0xEDE9FE, 0x5B21B6};
constexpr Pair amberPair{0xFEF3C7, 0x92400E};
// The palette's colours have 24 bits, so this value can't clash with one. Writer::format leaves
// the background unset for it, whereas Colour::white would paint the cell solid white.
constexpr lxw_color_t kNoFill = 0xFFFFFFFF;  // not a colour the writer takes: "none"

enum class Align { left, centre, right };

// The look of one data cell, plus its number if it has one. The setters change the object in place
// and return it for chaining. In Sheet::writeCell a set number wins over the text passed beside
// it, which is why numeric cells pass an empty string.
struct CellOptions {
    bool bold_ = false;
    lxw_color_t fill_ = kNoFill;
    lxw_color_t colour_ = Colour::text;
    Align align_ = Align::left;
    std::optional<double> number_;
    QString format_;
    CellOptions& bold(bool on = true) {
        bold_ = on;
        return *this;
    }
    CellOptions& fill(lxw_color_t c) {
        fill_ = c;
        return *this;
    }
    CellOptions& colour(lxw_color_t c) {
        colour_ = c;
        return *this;
    }
    CellOptions& align(Align a) {
        align_ = a;
        return *this;
    }
    // A number cell shown through the format code, so the sheet can add it up.
    CellOptions& number(double v, const QString& format) {
        number_ = v;
        format_ = format;
        return *this;
    }
};
// Starts a chain on a temporary. A result that is kept must be kept by value, as the writers do: a
// reference to the end of the chain would outlive its object.
CellOptions opt() { return CellOptions(); }

// Wraps the open book for all its sheets. The cached formats belong to the book, which frees them
// in workbook_close, so neither a Writer nor a Sheet may be used after that.
class Writer {
public:
    explicit Writer(lxw_workbook* book) : book_(book) {}

    // Every styled cell has thin borders in the border colour; one format per look.
    lxw_format* format(double size, bool bold, lxw_color_t colour, lxw_color_t fill, Align align,
                       const QString& numberFormat = QString(), bool vcentre = true) {
        // The key holds every argument, because cells that differ in just one of them need
        // separate formats. An argument added to this function has to join the key, or the first
        // look stored would be handed out for the others. Without the cache each call would add
        // another format to the book.
        const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                                .arg(size)
                                .arg(bold)
                                .arg(colour)
                                .arg(fill)
                                .arg(int(align))
                                .arg(numberFormat)
                                .arg(vcentre);
        if (auto it = formats_.constFind(key); it != formats_.constEnd()) return *it;
        lxw_format* f = workbook_add_format(book_);
        format_set_font_size(f, size);
        if (bold) format_set_bold(f);
        format_set_font_color(f, colour);
        if (fill != kNoFill) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, fill);
        }
        // libxlsxwriter keeps horizontal and vertical alignment apart, so the second call below
        // adds to this one and doesn't replace it.
        format_set_align(f, align == Align::left     ? LXW_ALIGN_LEFT
                            : align == Align::centre ? LXW_ALIGN_CENTER
                                                     : LXW_ALIGN_RIGHT);
        if (vcentre) format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        format_set_border(f, LXW_BORDER_THIN);
        format_set_border_color(f, Colour::border);
        format_set_num_format(f, numberFormat.isEmpty() ? "General" : numberFormat.toUtf8().constData());
        formats_.insert(key, f);
        return f;
    }
    lxw_format* band(lxw_color_t fill) {
        // The prefix keeps bands apart from the keys of format(), which begin with a font size.
        const QString key = QStringLiteral("band|%1").arg(fill);
        if (auto it = formats_.constFind(key); it != formats_.constEnd()) return *it;
        lxw_format* f = workbook_add_format(book_);
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, fill);
        format_set_border(f, LXW_BORDER_THIN);
        format_set_border_color(f, Colour::border);
        formats_.insert(key, f);
        return f;
    }

    lxw_worksheet* sheet(const QString& name) {
        // The name is made unique and recorded in taken_ before the sheet is added, since
        // libxlsxwriter answers an invalid or repeated name with a null pointer.
        const QString unique = ReportWorkbook::sheetName(name, taken_);
        lxw_worksheet* s = workbook_add_worksheet(book_, unique.toUtf8().constData());
        if (!s) throw std::runtime_error("the sheet " + unique.toStdString() + " could not be added");
        return s;
    }

    QSet<QString> taken_;

private:
    lxw_workbook* book_;
    QHash<QString, lxw_format*> formats_;
};

struct Column {
    QString header;
    double width;
};

// One sheet being written: its frame, then data rows counted from the first (sheet row 5).
class Sheet {
public:
    Sheet(Writer& w, const QString& name, const QString& title, const QString& periodText, const QString& stamp,
          const QList<Column>& columns, lxw_color_t headerFill)
        : w_(w), s_(w.sheet(name)), columns_(int(columns.size())) {
        writeTitle(title, periodText, stamp);
        writeHeader(columns, headerFill);
    }

    // Rows 1 and 2: the title and the period, each with its band over the other columns.
    void writeTitle(const QString& title, const QString& periodText, const QString& stamp) {
        write(0, 0, QStringLiteral("Quillworth  -  ") + title,
              w_.format(14, true, Colour::white, Colour::titleBand, Align::left));
        // The title cell is not merged with its neighbours; blank cells in the same fill carry the
        // band as far as the header reaches. A sheet with three columns gets blanks in columns 1
        // and 2.
        for (int c = 1; c < columns_; ++c) worksheet_write_blank(s_, 0, c, w_.band(Colour::titleBand));
        write(1, 0,
              translate(QStringLiteral("reports.period_col")) + QStringLiteral(": ") + periodText +
                  QStringLiteral("  |  ") + translate(QStringLiteral("reports.auto_generated")) + QStringLiteral(": ") +
                  stamp,
              w_.format(9, false, Colour::white, Colour::blue, Align::left));
        for (int c = 1; c < columns_; ++c) worksheet_write_blank(s_, 1, c, w_.band(Colour::blue));
    }
    // Row 4 and the column widths.
    void writeHeader(const QList<Column>& columns, lxw_color_t headerFill) {
        for (int c = 0; c < columns.size(); ++c) {
            worksheet_set_column(s_, c, c, columns[c].width, nullptr);
            // Index 3 is sheet row 4, so sheet row 3 stays empty between the bands and the header.
            write(3, c, columns[c].header, w_.format(10, true, Colour::white, headerFill, Align::centre));
        }
    }

    // Zero-based data row `r` (sheet row 5 + r), column `c`.
    void writeCell(int r, int c, const QString& text, const CellOptions& o = CellOptions()) {
        lxw_format* f = w_.format(10, o.bold_, o.colour_, o.fill_, o.align_, o.format_);
        // A set number is written as a number and the text is ignored; otherwise the text is
        // written, as a blank cell if it is empty. The offset of 4 puts data row 0 on sheet row 5.
        if (o.number_)
            worksheet_write_number(s_, lxw_row_t(4 + r), lxw_col_t(c), *o.number_, f);
        else
            write(4 + r, c, text, f);
    }
    // Odd indexes get the stripe: data row 0 is plain, row 1 striped, row 2 plain again.
    static lxw_color_t zebra(int r) { return r % 2 == 1 ? Colour::zebra : kNoFill; }

private:
    void write(int row, int col, const QString& text, lxw_format* f) {
        // An empty text still becomes a formatted cell, so that border and fill run through the
        // row without gaps.
        if (text.isEmpty())
            worksheet_write_blank(s_, lxw_row_t(row), lxw_col_t(col), f);
        else
            worksheet_write_string(s_, lxw_row_t(row), lxw_col_t(col), text.toUtf8().constData(), f);
    }
    Writer& w_;
    lxw_worksheet* s_;
    int columns_;
};

using ReportWorkbook::readCount;
using ReportWorkbook::readNumber;

QString textOf(const Json& row, const char* key) { return reportText(row, key); }

// Builds the header list from label keys and widths. The number sign is a heading in its own right
// and is not looked up; every other entry goes through tx.
QList<Column> cols(std::initializer_list<std::pair<const char*, double>> list) {
    QList<Column> out;
    for (const auto& [key, width] : list)
        out.append({QString::fromLatin1(key) == QLatin1String("#") ? QStringLiteral("#") : tx(key), width});
    return out;
}

// What each sheet writer works from: the shared Writer, the metrics, and the texts and number
// formats worked out once per workbook. The first two are references, so a Frame must not outlive
// them; it lasts for one call of buildReportWorkbook.
struct Frame {
    Writer& w;
    const Json& m;
    QString period;
    QString stamp;
    QString money;    // the account's currency
    QString percent;  // one decimal; shares are stored as fractions
    QString percent2;
    QString wholePercent;
};
// Whole numbers without thousands grouping: 1500 shows as 1500. Several row tables hold a
// reference to this string, so it has to outlast them.
const QString kCount = QStringLiteral("0");

}  // namespace

// The sheet writers, in the order the workbook holds their sheets.
namespace ReportWorkbook {
namespace {

// Takes a period text of its own, which has the date range beside the name; the other sheets show
// f.period.
void writeSummary(Frame& f, const QString& periodText) {
    Sheet s(f.w, tx("reports.sheet_summary"), tx("reports.financial_summary"), periodText, f.stamp,
            cols({{"reports.metric_label", 28},
                  {"reports.value_col", 18},
                  {"reports.unit_col", 8},
                  {"reports.description_col", 44}}),
            Colour::blue);
    const double net = readNumber(f.m, "netProfit");
    struct Row {
        const char* label;
        const char* key;
        const char* description;
        std::optional<lxw_color_t> fill;  // none: the zebra rule
    };
    // A row without a fill takes the stripe of its position: gross profit at index 2 is plain,
    // product cost at index 5 is striped. Net profit turns red only below zero, so a period that
    // breaks even stays green.
    const Row rows[] = {
        {"reports.total_revenue", "totalRevenue", "reports.desc_job_sales_revenue", green.fill},
        {"reports.total_expenses", "totalExpenses", "reports.desc_approved_expenses", redPair.fill},
        {"reports.gross_profit", "grossProfit", "reports.desc_rev_minus_cogs", std::nullopt},
        {"reports.net_profit", "netProfit", "reports.desc_gross_minus_tax", net >= 0 ? green.fill : redPair.fill},
        {"reports.profit_margin", "profitMarginPct", "reports.desc_profit_pct", std::nullopt},
        {"reports.product_cost", "productCost", "reports.desc_cogs_products", std::nullopt},
        {"reports.cash_revenue", "cashRevenue", "reports.desc_cash_collected", bluePair.fill},
        {"reports.digital_revenue", "digitalRevenue", "reports.desc_digital_collected", violetPair.fill},
        {"reports.potential_revenue", "potentialRevenue", "reports.desc_pending_active_amt", amberPair.fill},
        {"reports.projected_expenses", "projectedExpenses", "reports.desc_pending_est", amberPair.fill},
    };
    // The bound repeats the number of rows above and is not derived from the array, so adding or
    // removing a row means changing it too. The other fixed row tables work the same way.
    for (int r = 0; r < 10; ++r) {
        const Row& row = rows[r];
        const lxw_color_t fill = row.fill.value_or(Sheet::zebra(r));
        // The margin is the one row that is not money. Its value is already a percentage, so it is
        // written as a plain number with the percent sign in the unit column: 33.333 becomes
        // 33.33. A percent format would multiply it by 100.
        const bool margin = QLatin1String(row.key) == QLatin1String("profitMarginPct");
        const double v = readNumber(f.m, row.key);
        s.writeCell(r, 0, tx(row.label), opt().bold(true).fill(fill));
        CellOptions value = opt().fill(fill).align(Align::right);
        if (margin)
            value.number(QString::number(v, 'f', 2).toDouble(), QStringLiteral("0.00"));
        else
            value.number(v, f.money);
        s.writeCell(r, 1, QString(), value);
        s.writeCell(r, 2, margin ? QStringLiteral("%") : QString(), opt().fill(fill).align(Align::centre));
        s.writeCell(r, 3, tx(row.description), opt().fill(fill).colour(Colour::description));
    }
}

void writeJobStatistics(Frame& f) {
    Sheet s(f.w, tx("reports.job_statistics"), tx("reports.job_statistics"), f.period, f.stamp,
            cols({{"reports.metric_label", 28}, {"reports.value_col", 16}, {"reports.description_col", 44}}),
            Colour::violet);
    const int64_t total = readCount(f.m, "totalJobs");
    const int64_t overdue = readCount(f.m, "overdueJobs");
    const int64_t overdueInvoices = readCount(f.m, "overdueInvoiceCount");
    const double completion = readNumber(f.m, "completionRate");
    // cancelRate and expenseRatio, like completionRate, are handled as percentages here. The
    // colour tests below use that scale, while the cells get the value divided by 100 because a
    // percent format multiplies it again: 85 is stored as 0.85 and shows as 85.0 percent.
    const double cancel = cancelRate(readCount(f.m, "cancelledJobs"), total);
    const double ratio = expenseRatio(readNumber(f.m, "totalExpenses"), readNumber(f.m, "totalRevenue"));
    struct Row {
        const char* label;
        double value;
        const QString& format;
        const char* description;
        std::optional<lxw_color_t> fill;
    };
    // The limits differ at their edges: a completion rate of exactly 80 is green, while a cancel
    // rate of exactly 20 or an expense ratio of exactly 80 is not yet red. One overdue job or
    // invoice is enough for red. Rows without a warning fall back to their stripe.
    const Row rows[] = {
        {"reports.total_jobs_label", double(total), kCount, "reports.desc_all_period_jobs", std::nullopt},
        {"reports.completed", double(readCount(f.m, "completedJobs")), kCount, "reports.desc_done_jobs", green.fill},
        {"reports.active", double(readCount(f.m, "activeJobs")), kCount, "reports.desc_active_jobs", bluePair.fill},
        {"reports.pending", double(readCount(f.m, "pendingJobs")), kCount, "reports.desc_pending_jobs", amberPair.fill},
        {"reports.cancelled", double(readCount(f.m, "cancelledJobs")), kCount, "reports.desc_cancel_jobs",
         redPair.fill},
        {"reports.overdue_jobs", double(overdue), kCount, "reports.desc_overdue_not_done",
         overdue >= 1 ? std::optional(redPair.fill) : std::nullopt},
        {"reports.overdue_invoices_label", double(overdueInvoices), kCount, "reports.desc_overdue_invoices",
         overdueInvoices >= 1 ? std::optional(redPair.fill) : std::nullopt},
        {"reports.job_completion_rate", completion / 100, f.percent, "reports.desc_completion_rate",
         completion >= 80 ? green.fill : amberPair.fill},
        {"reports.cancel_rate", cancel / 100, f.percent, "reports.desc_cancel_rate",
         cancel > 20 ? std::optional(redPair.fill) : std::nullopt},
        {"reports.average_job_value", readNumber(f.m, "avgJobValue"), f.money, "reports.desc_avg_job", std::nullopt},
        {"reports.exp_to_rev_ratio", ratio / 100, f.percent, "reports.desc_exp_ratio",
         ratio > 80 ? std::optional(redPair.fill) : std::nullopt},
    };
    for (int r = 0; r < 11; ++r) {
        const lxw_color_t fill = rows[r].fill.value_or(Sheet::zebra(r));
        s.writeCell(r, 0, tx(rows[r].label), opt().bold(true).fill(fill));
        s.writeCell(r, 1, QString(), opt().fill(fill).align(Align::right).number(rows[r].value, rows[r].format));
        s.writeCell(r, 2, tx(rows[r].description), opt().fill(fill).colour(Colour::description));
    }
}

// A titled list of open items from data row `next` on, then one empty row; nothing for no items.
void writeItemList(Sheet& s, int& next, const QList<Json>& items, const char* title, const QString& money) {
    // Returning before next moves lets the following list take the place of an empty one.
    if (items.isEmpty()) return;
    // The caller's row counter moves past all that is written here: with next at 4 and two items,
    // the title goes to row 4, the items to rows 5 and 6, row 7 stays empty and next ends at 8.
    s.writeCell(next++, 0, tx(title), opt().bold(true));
    for (const Json& item : items) {
        s.writeCell(next, 0, pendingItemLabel(item));
        s.writeCell(next++, 1, QString(), opt().align(Align::right).number(readNumber(item, "amount"), money));
    }
    ++next;
}

void writeReceivablesPayables(Frame& f) {
    Sheet s(f.w, tx("reports.receivables_payables"), tx("reports.receivables_payables"), f.period, f.stamp,
            cols({{"reports.item_col", 28}, {"reports.amount_col", 18}, {"reports.description_col", 44}}),
            Colour::cyan);
    const double r = readNumber(f.m, "pendingReceivables");
    const double p = readNumber(f.m, "pendingPayables");
    // A balance of exactly zero is green; 500 receivable against 800 payable gives -300 in red.
    const Pair net = r - p >= 0 ? green : redPair;
    const struct {
        const char* label;
        double amount;
        const char* description;
        Pair pair;
        bool boldAmount;
    } rows[] = {{"reports.pending_receivables", r, "reports.desc_unpaid_inv", green, false},
                {"reports.pending_payables", p, "reports.desc_unpaid_exp", redPair, false},
                {"reports.net_position", r - p, nullptr, net, true}};
    for (int i = 0; i < 3; ++i) {
        const auto& row = rows[i];
        // The look common to the row's three cells. The setters work in place, so a cell that
        // needs more makes a copy first; otherwise the label's bold would carry over to the
        // description.
        const CellOptions base = opt().fill(row.pair.fill).colour(row.pair.text);
        s.writeCell(i, 0, tx(row.label), CellOptions(base).bold());
        s.writeCell(i, 1, QString(),
                    CellOptions(base).align(Align::right).bold(row.boldAmount).number(row.amount, f.money));
        // The net position has no description key, so null is tested before tx gets it.
        s.writeCell(i, 2, row.description ? tx(row.description) : QString(), base);
    }
    // Data rows 0 to 2 hold the totals and row 3 stays empty. Both lists share this counter, so
    // the payables start after the receivables' empty row, or here at row 4 if there are no
    // receivables.
    int next = 4;  // sheet row 9
    writeItemList(s, next, reportList(f.m, "receivableItems"), "reports.pending_receivables", f.money);
    writeItemList(s, next, reportList(f.m, "payableItems"), "reports.pending_payables", f.money);
}

void writePaymentMethods(Frame& f) {
    Sheet s(f.w, tx("reports.payment_methods"), tx("reports.payment_methods"), f.period, f.stamp,
            cols({{"reports.item_col", 28}, {"reports.amount_col", 18}, {"reports.share_pct_col", 12}}), Colour::blue);
    const double c = readNumber(f.m, "cashRevenue");
    const double d = readNumber(f.m, "digitalRevenue");
    // Shares of the methods' own sum, as the screen and the PDF show them.
    const MethodShares shares = paymentMethodShares(c, d);
    // The two shares arrive as percentages and are divided by 100 for the percent format. The
    // total row's share is the constant 1 and not their sum, so it reads 100 percent whatever the
    // amounts are.
    const struct {
        const char* label;
        double amount;
        double share;
        const QString& format;
        lxw_color_t fill;
        lxw_color_t text;
        bool boldAmount;
    } rows[] = {
        {"reports.cash", c, shares.cash / 100, f.percent, bluePair.fill, bluePair.text, false},
        {"reports.digital_transfer", d, shares.digital / 100, f.percent, violetPair.fill, violetPair.text, false},
        {"reports.total_label", c + d, 1, f.wholePercent, Colour::blue, Colour::white, true}};
    for (int i = 0; i < 3; ++i) {
        const auto& row = rows[i];
        s.writeCell(i, 0, tx(row.label), opt().bold(true).fill(row.fill).colour(row.text));
        s.writeCell(
            i, 1, QString(),
            opt().bold(row.boldAmount).fill(row.fill).colour(row.text).align(Align::right).number(row.amount, f.money));
        s.writeCell(i, 2, QString(),
                    opt().fill(row.fill).colour(row.text).align(Align::centre).number(row.share, row.format));
    }
}

void writeInventoryPurchases(Frame& f) {
    const QList<Json> rows = reportList(f.m, "inventoryPurchaseList");
    Sheet s(f.w, tx("reports.inventory_purchases"), tx("reports.inventory_purchases"), f.period, f.stamp,
            cols({{"common.date", 14},
                  {"expenses.type", 12},
                  {"reports.item_col", 28},
                  {"inbound.field_supplier", 28},
                  {"reports.amount_col", 18}}),
            Colour::blue);
    int r = 0;
    for (const Json& e : rows) {
        const lxw_color_t fill = Sheet::zebra(r);
        // The type decides two cells: an order shows the order label and its orderNumber, anything
        // else shows the expense label and its title.
        const bool order = textOf(e, "type") == QLatin1String("order");
        const auto date = parseLocalDateTime(textOf(e, "date"));
        // A date that can't be parsed leaves its cell blank but keeps the row, so the amount still
        // shows.
        s.writeCell(r, 0, date ? formatShortDate(date->toLocal()) : QString(), opt().fill(fill));
        s.writeCell(r, 1, tx(order ? "inbound.order" : "inbound.expense_section"), opt().fill(fill));
        s.writeCell(r, 2, textOf(e, order ? "orderNumber" : "title"), opt().bold(true).fill(fill));
        s.writeCell(r, 3, textOf(e, "supplier"), opt().fill(fill));
        s.writeCell(r, 4, QString(), opt().fill(fill).align(Align::right).number(readNumber(e, "amount"), f.money));
        ++r;
    }
    // After the loop r is one past the last purchase, so the total follows directly; for an empty
    // list it lands on data row 0. Its amount is the inventoryPurchases metric, not a sum of the
    // rows above.
    const CellOptions total = opt().fill(green.fill).colour(green.text);
    s.writeCell(r, 0, tx("inbound.total"), opt().bold(true).fill(green.fill).colour(green.text));
    for (int c = 1; c < 4; ++c) s.writeCell(r, c, QString(), total);
    s.writeCell(r, 4, QString(),
                opt()
                    .bold(true)
                    .fill(green.fill)
                    .colour(green.text)
                    .align(Align::right)
                    .number(readNumber(f.m, "inventoryPurchases"), f.money));
}

void writePosSales(Frame& f) {
    Sheet s(f.w, tx("reports.pos_sales"), tx("reports.pos_sales"), f.period, f.stamp,
            cols({{"reports.item_col", 28}, {"reports.amount_col", 18}, {"reports.description_col", 44}}),
            Colour::blue);
    // The frame is already written at this point, so without sales the tab still exists, with one
    // message row and two blank cells that complete its borders.
    if (!showPosTopLists(f.m)) {
        s.writeCell(0, 0, tx("reports.no_pos_sales"), opt().colour(Colour::description));
        s.writeCell(0, 1, QString());
        s.writeCell(0, 2, QString());
        return;
    }
    const struct {
        const char* label;
        double amount;
        // Money for the first six rows and kCount for the last, which holds a count.
        const QString& format;
        QString description;
        Pair pair;
    } rows[] = {
        {"reports.pos_sales", readNumber(f.m, "posRevenue"), f.money, tx("reports.desc_job_sales_revenue"), green},
        {"reports.pos_tax_collected", readNumber(f.m, "posTax"), f.money, tx("reports.desc_tax_collected"), bluePair},
        {"reports.pos_cash", readNumber(f.m, "posCash"), f.money, QString(), bluePair},
        {"reports.pos_card", readNumber(f.m, "posCard"), f.money, QString(), violetPair},
        {"pos.walk_in", readNumber(f.m, "posWalkInRevenue"), f.money,
         txArg("reports.pos_walk_in_count", integer(readCount(f.m, "posWalkInCount"))), bluePair},
        {"reports.pos_transfer", readNumber(f.m, "posTransfer"), f.money, QString(), violetPair},
        {"common.total_records", double(readCount(f.m, "posCount")), kCount, QString(), amberPair},
    };
    for (int i = 0; i < 7; ++i) {
        const auto& row = rows[i];
        s.writeCell(i, 0, tx(row.label), opt().bold(true).fill(row.pair.fill).colour(row.pair.text));
        s.writeCell(i, 1, QString(),
                    opt().fill(row.pair.fill).colour(row.pair.text).align(Align::right).number(row.amount, row.format));
        s.writeCell(i, 2, row.description, opt().fill(row.pair.fill).colour(Colour::description));
    }
}

// Serves both client lists, chosen by listKey. A given title names the tab and the heading alike;
// without one, the two use different label keys.
void writeTopClients(Frame& f, const char* listKey, const std::optional<QString>& title) {
    Sheet s(f.w, title.value_or(tx("reports.top_clients")), title.value_or(tx("reports.top_revenue_clients")), f.period,
            f.stamp,
            cols({{"#", 5},
                  {"reports.customer_name_col", 35},
                  {"reports.revenue_label", 18},
                  {"reports.job_count_col", 12},
                  {"reports.avg_job_value_client", 22}}),
            Colour::blue);
    const QList<Json> rows = reportList(f.m, listKey);
    if (rows.isEmpty()) {
        // The message goes into the name column, since the number column is only 5 wide; the blank
        // here keeps the row's border whole.
        s.writeCell(0, 0, QString());
        s.writeCell(0, 1, tx("reports.no_client_data_in_period"), opt().colour(Colour::description));
        return;
    }
    for (int r = 0; r < rows.size(); ++r) {
        const lxw_color_t fill = Sheet::zebra(r);
        const double revenue = readNumber(rows[r], "revenue");
        const int64_t jobs = readCount(rows[r], "jobCount");
        s.writeCell(r, 0, QString(), opt().fill(fill).align(Align::centre).number(r + 1, kCount));
        s.writeCell(r, 1, textOf(rows[r], "name"), opt().bold(true).fill(fill));
        s.writeCell(r, 2, QString(), opt().fill(fill).colour(green.text).align(Align::right).number(revenue, f.money));
        s.writeCell(r, 3, QString(), opt().fill(fill).align(Align::centre).number(double(jobs), kCount));
        // A client without jobs gets an average of 0 in place of a division by zero; revenue of
        // 900 over 3 jobs gives 300.
        s.writeCell(r, 4, QString(),
                    opt().fill(fill).align(Align::right).number(jobs < 1 ? 0 : revenue / double(jobs), f.money));
    }
}

// listKey picks the ranking as in writeTopClients, but here the tab and the heading share one
// default label.
void writeTopProducts(Frame& f, const char* listKey, const std::optional<QString>& title) {
    Sheet s(f.w, title.value_or(tx("reports.top_products")), title.value_or(tx("reports.top_products")), f.period,
            f.stamp, cols({{"#", 5}, {"reports.product_label", 35}, {"reports.usage_qty_col", 18}}), Colour::violet);
    const QList<Json> rows = reportList(f.m, listKey);
    if (rows.isEmpty()) {
        s.writeCell(0, 0, QString());
        s.writeCell(0, 1, tx("reports.no_product_data_in_period"), opt().colour(Colour::description));
        return;
    }
    for (int r = 0; r < rows.size(); ++r) {
        const lxw_color_t fill = Sheet::zebra(r);
        s.writeCell(r, 0, QString(), opt().fill(fill).align(Align::centre).number(r + 1, kCount));
        s.writeCell(r, 1, textOf(rows[r], "name"), opt().bold(true).fill(fill));
        // Whole units, as the PDF's table counts them.
        s.writeCell(r, 2, QString(),
                    opt().fill(fill).align(Align::right).number(double(readCount(rows[r], "quantity")), kCount));
    }
}

void writeExpenseCategories(Frame& f) {
    Sheet s(f.w, tx("reports.expense_categories_title"), tx("reports.expense_categories_title"), f.period, f.stamp,
            cols({{"#", 5}, {"reports.category_col", 30}, {"reports.amount_col", 18}, {"reports.share_pct_col", 12}}),
            Colour::red);
    const QList<Json> rows = reportList(f.m, "expenseByCategory");
    double sum = 0;
    for (const Json& r : rows) sum += readNumber(r, "amount");
    const double expenses = readNumber(f.m, "totalExpenses");
    // The larger figure is the base, so the listed shares can't add up to more than the whole.
    // With totalExpenses at 1000 and categories of 600 and 300, total is 1000 and rest is 100; if
    // the categories come to 1100, total is 1100 and rest is 0.
    const double total = expenses > sum ? expenses : sum;
    const double rest = total - sum;
    const int decimals = SettingsService::instance().decimalPlaces();
    // Declared outside the loop because the rest, message and total rows go on from where it
    // stops.
    int r = 0;
    for (; r < rows.size(); ++r) {
        const lxw_color_t fill = Sheet::zebra(r);
        const double amount = readNumber(rows[r], "amount");
        s.writeCell(r, 0, QString(), opt().fill(fill).align(Align::centre).number(r + 1, kCount));
        s.writeCell(r, 1, expenseCategoryLabel(textOf(rows[r], "category")), opt().bold(true).fill(fill));
        s.writeCell(r, 2, QString(), opt().fill(fill).colour(redPair.text).align(Align::right).number(amount, f.money));
        s.writeCell(r, 3, QString(),
                    opt().fill(fill).align(Align::centre).number(total > 0 ? amount / total : 0, f.percent2));
    }
    if (rows.isEmpty()) {
        s.writeCell(r, 0, QString());
        s.writeCell(r, 1, tx("reports.no_expenses_in_period"), opt().colour(Colour::description));
        ++r;
    } else if (rest >= 0.5 / std::pow(10.0, decimals)) {
        // This row appears once the rest reaches half a unit of the last shown decimal: 0.005 with
        // two decimals, 0.5 with none. A smaller remainder, such as one left by adding up doubles,
        // would only show as a row of zero.
        const lxw_color_t fill = Sheet::zebra(r);
        s.writeCell(r, 0, QString(), opt().fill(fill).align(Align::centre).number(r + 1, kCount));
        s.writeCell(r, 1, tx("reports.other_fallback"), opt().bold(true).fill(fill));
        s.writeCell(r, 2, QString(), opt().fill(fill).colour(redPair.text).align(Align::right).number(rest, f.money));
        s.writeCell(r, 3, QString(), opt().fill(fill).align(Align::centre).number(rest / total, f.percent));
        ++r;
    }
    const CellOptions band = opt().fill(Colour::red).colour(Colour::white);
    s.writeCell(r, 0, QString(), band);
    s.writeCell(r, 1, tx("reports.total_label"), CellOptions(band).bold(true));
    s.writeCell(r, 2, QString(), CellOptions(band).bold(true).align(Align::right).number(total, f.money));
    s.writeCell(r, 3, QString(), CellOptions(band).align(Align::centre).number(1, f.wholePercent));
}

void writeTaxSummary(Frame& f) {
    Sheet s(f.w, tx("reports.tax_summary"), tx("reports.tax_summary"), f.period, f.stamp,
            cols({{"reports.item_col", 28}, {"reports.amount_col", 18}, {"reports.description_col", 44}}),
            Colour::deepRed);
    const double net = readNumber(f.m, "netTaxDue");
    // Zero or less takes the refund side, and label, description and colours all switch on this
    // one flag. The amount keeps its sign, so -120 stands as a negative number under the refund
    // label.
    const bool due = net > 0;
    // Deductible tax adds up two metrics, while the net comes ready from netTaxDue and is not
    // worked out from the two rows before it.
    const struct {
        const char* label;
        double amount;
        const char* description;
        Pair pair;
    } rows[] = {
        {"reports.collected_tax", readNumber(f.m, "collectedTax"), "reports.desc_tax_collected", bluePair},
        {"reports.deductible_tax", readNumber(f.m, "deductibleTax") + readNumber(f.m, "purchaseTaxDeductible"),
         "reports.desc_tax_deductible", green},
        {due ? "reports.net_tax_due" : "reports.tax_refund_due", net,
         due ? "reports.desc_tax_due" : "reports.desc_tax_credit", due ? redPair : green},
    };
    for (int i = 0; i < 3; ++i) {
        const auto& row = rows[i];
        s.writeCell(i, 0, tx(row.label), opt().bold(true).fill(row.pair.fill).colour(row.pair.text));
        s.writeCell(
            i, 1, QString(),
            opt().bold(true).fill(row.pair.fill).colour(row.pair.text).align(Align::right).number(row.amount, f.money));
        s.writeCell(i, 2, tx(row.description), opt().fill(row.pair.fill).colour(row.pair.text));
    }
}

void writeTopJobTypes(Frame& f) {
    Sheet s(f.w, tx("reports.top_job_types_sheet"), tx("reports.top_job_types_title"), f.period, f.stamp,
            cols({{"#", 5},
                  {"reports.job_type_col", 35},
                  {"reports.job_count_col", 12},
                  {"reports.total_revenue_col", 18},
                  {"reports.avg_revenue_job", 18}}),
            Colour::cyan);
    const QList<Json> rows = reportList(f.m, "topJobTypes");
    if (rows.isEmpty()) {
        s.writeCell(0, 0, QString());
        s.writeCell(0, 1, tx("reports.no_jobs_in_period"), opt().colour(Colour::description));
        return;
    }
    for (int r = 0; r < rows.size(); ++r) {
        const lxw_color_t fill = Sheet::zebra(r);
        const double revenue = readNumber(rows[r], "revenue");
        // Serves as both the count column and the divisor, so the two cells agree: revenue of 1200
        // over 4 gives 300. Below 1 the average is written as 0.
        const int64_t done = readCount(rows[r], "doneCount");
        s.writeCell(r, 0, QString(), opt().fill(fill).align(Align::centre).number(r + 1, kCount));
        s.writeCell(r, 1, textOf(rows[r], "title"), opt().bold(true).fill(fill));
        s.writeCell(r, 2, QString(), opt().fill(fill).align(Align::centre).number(double(done), kCount));
        s.writeCell(r, 3, QString(), opt().fill(fill).colour(green.text).align(Align::right).number(revenue, f.money));
        s.writeCell(r, 4, QString(),
                    opt().fill(fill).align(Align::right).number(done < 1 ? 0 : revenue / double(done), f.money));
    }
}

void writeWeeklyDistribution(Frame& f) {
    Sheet s(f.w, tx("reports.weekly_distribution"), tx("reports.weekday_weekend_dist"), f.period, f.stamp,
            cols({{"reports.category_col", 28}, {"reports.job_count_col", 14}, {"reports.share_pct_col", 12}}),
            Colour::violet);
    const int64_t w = readCount(f.m, "weekdayJobs");
    const int64_t e = readCount(f.m, "weekendJobs");
    // The base is the sum of the two groups and not totalJobs, so their shares add up to 1: counts
    // of 15 and 5 give 0.75 and 0.25. With no jobs both shares are 0.
    const int64_t n = w + e;
    auto share = [n](int64_t x) { return n < 1 ? 0.0 : double(x) / double(n); };
    const struct {
        const char* label;
        int64_t count;
        double share;
        const QString& format;
        lxw_color_t fill;
        lxw_color_t text;
        bool bold;
    } rows[] = {{"reports.weekday_range", w, share(w), f.percent, bluePair.fill, bluePair.text, false},
                {"reports.weekend_range", e, share(e), f.percent, violetPair.fill, violetPair.text, false},
                {"reports.total_label", n, 1, f.wholePercent, Colour::blue, Colour::white, true}};
    for (int i = 0; i < 3; ++i) {
        const auto& row = rows[i];
        s.writeCell(i, 0, tx(row.label), opt().bold(true).fill(row.fill).colour(row.text));
        s.writeCell(i, 1, QString(),
                    opt()
                        .bold(row.bold)
                        .fill(row.fill)
                        .colour(row.text)
                        .align(Align::centre)
                        .number(double(row.count), kCount));
        s.writeCell(i, 2, QString(),
                    opt().fill(row.fill).colour(row.text).align(Align::centre).number(row.share, row.format));
    }
}

void writeProjections(Frame& f) {
    Sheet s(f.w, tx("reports.projections_warnings"), tx("reports.projections_warnings"), f.period, f.stamp,
            cols({{"reports.metric_label", 30}, {"reports.value_col", 22}}), Colour::violet);
    const double potential = readNumber(f.m, "potentialRevenue");
    const double projected = readNumber(f.m, "projectedExpenses");
    // Low values are treated in different ways below: negative revenue and expense projections are
    // raised to 0, a stock count below 1 gives the healthy text in green, and revenue per client
    // of 0 or less gives a dash.
    const int64_t low = readCount(f.m, "lowStockItems");
    const double perClient = readNumber(f.m, "revenuePerClient");
    // A figure as a number; a state without a figure ("healthy", "-") as its text.
    const struct {
        const char* label;
        std::optional<double> value;
        QString format;
        QString text;
        Pair pair;
    } rows[] = {
        {"reports.potential_revenue", potential > 0 ? potential : 0, f.money, QString(), green},
        {"reports.projected_expenses", projected > 0 ? projected : 0, f.money, QString(), redPair},
        {"reports.new_clients", double(readCount(f.m, "newClients")), kCount, QString(), bluePair},
        {"reports.stock_value", readNumber(f.m, "stockValue"), f.money, QString(), bluePair},
        {"reports.critical_stock", low < 1 ? std::nullopt : std::optional<double>(double(low)), kCount,
         tx("reports.stock_healthy"), low < 1 ? green : amberPair},
        {"reports.revenue_per_client", perClient > 0 ? std::optional(perClient) : std::nullopt, f.money,
         QStringLiteral("-"), violetPair},
    };
    for (int i = 0; i < 6; ++i) {
        const auto& row = rows[i];
        s.writeCell(i, 0, tx(row.label), opt().bold(true).fill(row.pair.fill).colour(row.pair.text));
        CellOptions value = opt().bold(true).fill(row.pair.fill).colour(row.pair.text).align(Align::right);
        // The number is left unset for a state without a figure, since writeCell would otherwise
        // write the number and drop the text.
        if (row.value) value.number(*row.value, row.format);
        s.writeCell(i, 1, row.value ? QString() : row.text, value);
    }
}

}  // namespace
}  // namespace ReportWorkbook

// Forwards to reportReal, which decides what a missing or non-numeric value yields; readCount
// leans on reportCount in the same way.
double ReportWorkbook::readNumber(const Json& map, const char* key) { return reportReal(map, key); }

namespace {
// Literal text of a format code: quoted, with a quote of its own escaped outside the quotes.
QString literal(const QString& text) {
    // For a"b the pieces are quoted one by one and joined by an escaped quote, giving "a"\"b".
    // Empty pieces stay empty, so a text of one quote becomes \" alone. The quoting matters
    // because bare letters such as d or m in a symbol would be read as date codes.
    QStringList parts;
    for (const QString& piece : text.split(QLatin1Char('"')))
        parts << (piece.isEmpty() ? QString() : QLatin1Char('"') + piece + QLatin1Char('"'));
    return parts.join(QStringLiteral("\\\""));
}
QString digits(int decimals) {
    return decimals > 0 ? QStringLiteral("0.") + QString(decimals, QLatin1Char('0')) : QStringLiteral("0");
}
}  // namespace

QString ReportWorkbook::moneyFormat(const QString& symbol, bool symbolBefore, int decimals) {
    // The #,## joins the 0 that digits() starts with: two decimals give #,##0.00, so 1234.5 shows
    // as 1,234.50. A negative count is treated as no decimals.
    const QString number = QStringLiteral("#,##") + digits(std::max(decimals, 0));
    if (symbol.isEmpty()) return number;
    // A symbol in front touches the number; one behind it is set off by a space, as in #,##0.00
    // "kr".
    return symbolBefore ? literal(symbol) + number : number + QLatin1Char(' ') + literal(symbol);
}

QString ReportWorkbook::percentFormat(const QString& position, int decimals) {
    // The percent sign stays unquoted in all three forms, so the spreadsheet multiplies the value
    // by 100 wherever the sign stands. With one decimal 0.256 shows as %25.6, 25.6 % or 25.6%; an
    // unknown position gets the last form.
    const QString number = digits(std::max(decimals, 0));
    if (position == QLatin1String("before")) return QLatin1Char('%') + number;
    if (position == QLatin1String("after_space")) return number + QStringLiteral(" %");
    return number + QLatin1Char('%');
}
int64_t ReportWorkbook::readCount(const Json& map, const char* key) { return reportCount(map, key); }

// Returns a name the workbook format accepts and that is not yet in taken, and records it there.
// The uniqueness test comes after the cut to 31 characters, because the cut can make two long
// names equal.
QString ReportWorkbook::sheetName(const QString& name, QSet<QString>& taken) {
    constexpr int kLimit = 31;
    QString clean = name;
    for (QChar& c : clean)
        if (QStringLiteral("[]:*?/\\").contains(c)) c = QLatin1Char('_');
    // The format also refuses a blank name and one starting or ending with an apostrophe.
    clean = clean.trimmed();
    // Tested after trimming, since leading spaces could hide the apostrophe. An empty string fails
    // startsWith, so clean[0] is not reached for one.
    if (clean.startsWith(QLatin1Char('\''))) clean[0] = QLatin1Char('_');
    if (clean.isEmpty()) clean = QStringLiteral("Sheet");
    QString out = clean.left(kLimit);
    // Tested after the cut, which can leave an apostrophe at the end that stood inside the full
    // name.
    if (out.endsWith(QLatin1Char('\''))) out[out.size() - 1] = QLatin1Char('_');
    // Sheet names compare without regard to case.
    auto used = [&](const QString& n) {
        for (const QString& t : taken)
            if (t.compare(n, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    // A second "Top Clients" becomes "Top Clients (2)". The base is shortened to make room for the
    // suffix: a name of 40 characters keeps 27 of them before " (2)" and 26 before " (10)". The
    // set is finite, so a free number turns up.
    for (int n = 2; used(out); ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        out = clean.left(kLimit - int(suffix.size())) + suffix;
    }
    taken.insert(out);
    return out;
}

QByteArray buildReportWorkbook(const QString& currencySymbol, const Json& analytics, const QString& rangeLabel,
                               const QString& periodName, std::optional<Instant> generatedAt) {
    // Removes the folder and its file on every way out, exceptions included. It is declared before
    // the QFile, so the file is closed first.
    QTemporaryDir dir;
    if (!dir.isValid()) throw std::runtime_error("Excel file could not be generated");
    const QString path = dir.filePath(QStringLiteral("report.xlsx"));
    lxw_workbook* book = workbook_new(path.toUtf8().constData());
    if (!book) throw std::runtime_error("Excel file could not be generated");
    // One stamp for all sheets; a caller's generatedAt replaces the clock and makes it repeatable.
    const QString stamp = shortDateTimeText((generatedAt ? *generatedAt : Clock::now()).toLocal());
    Writer writer(book);
    const std::shared_ptr<const InvoiceSettings> settings = currentInvoiceSettings();
    // An empty argument falls back to the symbol in the settings; if that is empty too,
    // moneyFormat leaves the symbol out.
    const QString symbol = currencySymbol.isEmpty() ? settings->currencySymbol : currencySymbol;
    // The values follow the member order of Frame, with percent formats of 1, 2 and 0 decimals.
    // Most members are plain strings, so two swapped entries would still compile.
    Frame f{writer,
            analytics,
            periodName,
            stamp,
            ReportWorkbook::moneyFormat(symbol, settings->currencyPosition == QLatin1String("before"),
                                        settings->decimalPlaces),
            ReportWorkbook::percentFormat(settings->percentPosition, 1),
            ReportWorkbook::percentFormat(settings->percentPosition, 2),
            ReportWorkbook::percentFormat(settings->percentPosition, 0)};
    try {
        ReportWorkbook::writeSummary(f, periodName + QStringLiteral(" (") + rangeLabel + QStringLiteral(")"));
        ReportWorkbook::writeJobStatistics(f);
        ReportWorkbook::writeReceivablesPayables(f);
        ReportWorkbook::writePaymentMethods(f);
        // This is the one tab that can be left out; the others are added even when they have only
        // a message to show.
        if (showInventoryPurchases(analytics)) ReportWorkbook::writeInventoryPurchases(f);
        ReportWorkbook::writePosSales(f);
        // The title sets this tab apart from the general client list below; should both translate
        // to the same name, sheetName numbers the second.
        ReportWorkbook::writeTopClients(f, "posTopClients", tx("reports.pos_top_clients"));
        ReportWorkbook::writeTopProducts(f, "posTopProducts", tx("reports.pos_top_products"));
        ReportWorkbook::writeTopClients(f, "topClients", std::nullopt);
        ReportWorkbook::writeTopProducts(f, "topProducts", std::nullopt);
        ReportWorkbook::writeExpenseCategories(f);
        ReportWorkbook::writeTaxSummary(f);
        ReportWorkbook::writeTopJobTypes(f);
        ReportWorkbook::writeWeeklyDistribution(f);
        ReportWorkbook::writeProjections(f);
    } catch (...) {
        // Closing is how libxlsxwriter frees the book, so it is needed even though the file is
        // thrown away. Its result is ignored, and the first exception goes on to the caller.
        workbook_close(book);
        throw;
    }
    // Writes the file and frees the book, so writer and f must not be used from here on.
    const lxw_error closed = workbook_close(book);
    QFile file(path);
    QByteArray bytes;
    // A failed close, a failed open and an empty read all leave bytes empty, so the single test
    // below turns each of them into an exception.
    if (closed == LXW_NO_ERROR && file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    if (bytes.isEmpty()) throw std::runtime_error("Excel file could not be generated");
    return bytes;
}

}  // namespace qw
