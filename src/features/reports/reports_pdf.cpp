/*
 * Turns the analytics map of one report period into a paginated PDF and hands the bytes to a save
 * dialog. `build` awaits `renderBytes`, which gathers fonts, stamp, business name and map into one
 * context that the header, footer and body builders all read. `buildBody` makes a flat list of
 * entries; an entry is not split across pages, so whatever must stay together is joined into one
 * entry. Pages are first filled by measured height and then drawn, so an element must report the
 * same height at the same width both times. A figure of the wrong kind throws from deep in the
 * body, and `build` logs the error and passes it on.
 */
#include "features/reports/reports_pdf.h"

#include "core/errors.h"
#include "core/job.h"
#include "core/log.h"
#include "core/money.h"
#include "core/state_error.h"
#include "core/translations.h"
#include "features/documents/document_format.h"
#include "features/reports/report_block_rules.h"
#include "settings/settings_service.h"
#include "ui/date_helpers.h"

#include <QBuffer>
#include <QLinearGradient>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>

namespace qw {

namespace {

// The report's palette, the same on paper whatever the screen's theme.
namespace Ink {
// The one-value constructor reads 0xRRGGBB and ignores the alpha byte, so these colours are opaque
// without spelling alpha out. The two banner colours below give their channels one by one, with
// the same result.
const QColor blue(0x2563EB);
const QColor violet(0x8B5CF6);
const QColor darkBlue(0x1D4ED8);
const QColor red(0xEF4444);
const QColor green(0x10B981);
const QColor grey(0x64748B);
const QColor dark(0x0F172A);
const QColor track(0xE2E8F0);
const QColor stripe(0xF8FAFC);
const QColor white(0xFFFFFF);
const QColor bannerText(0xCC, 0xE0, 0xFF);
const QColor bannerStamp(0xB3, 0xCC, 0xF2);
}  // namespace Ink

// Points.
constexpr double kSide = 28;
// The page less 28 points on each side, 56 in all. Body entries and the footer are measured and
// drawn at this width; using another width in one of the two places would wrap text differently
// from the height reserved for it.
constexpr double kContentWidth = ReportsPdfService::kPageWidth - 2 * kSide;
// Limit handed to `itemLinesWithMore` for the detail lines of a tile. A tile sits inside an
// unsplittable entry, so a long list of open items could otherwise outgrow a page and end the
// report with a StateError.
constexpr int kMaxDetailLines = 12;

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }
// The business's name, the separator and the report's name; the report's name alone without one.
QString reportTitle(const QString& shopName, const QString& separator) {
    const QString report = tx("reports.financial_report");
    return shopName.isEmpty() ? report : shopName + separator + report;
}
QString money(double v) { return formatMoney(v); }
// Takes a value already in percent, not a fraction: 12.34 becomes the text "12.3", and
// `formatPercent` then gets that text. Callers holding a fraction must multiply by 100 first.
QString percent1(double v) { return SettingsService::instance().formatPercent(QString::number(v, 'f', 1)); }
QString percent0(double v) { return SettingsService::instance().formatPercent(QString::number(v, 'f', 0)); }

// Map reading: absent or null is 0 or empty; another kind is a type error.
[[noreturn]] void wrongKind(const char* key, const char* expected) {
    // Carries the key in the message, so the log entry written by `build` tells which figure of
    // the map had the wrong kind.
    throw TypeError(std::string("report figure ") + key + ": expected " + expected);
}
// Gives a pointer into `map` itself, not a copy, so it holds only while the map lives unchanged. A
// `map` that is not an object counts as having no keys, and a key holding null is treated like a
// missing one, which lets the readers below test a single null pointer.
const Json* field(const Json& map, const char* key) {
    if (!map.is_object()) return nullptr;
    auto it = map.find(key);
    return it == map.end() || it->is_null() ? nullptr : &*it;
}
double readReportDouble(const Json& map, const char* key) {
    const Json* v = field(map, key);
    if (!v) return 0;
    if (!v->is_number()) wrongKind(key, "a number");
    return v->get<double>();
}
// Cuts toward zero, so 3.9 gives 3 and -3.9 gives -3. NaN and infinity give 0, because converting
// them to an integer is undefined in C++.
int64_t readReportInt(const Json& map, const char* key) {
    const double d = readReportDouble(map, key);
    return std::isfinite(d) ? int64_t(std::trunc(d)) : 0;
}
// Items that are not maps are a type error, or skipped where `skipOthers`.
std::vector<Json> list(const Json& map, const char* key, bool skipOthers = false) {
    // The items are copied out, so the returned vector stays valid on its own. An absent key and
    // an empty array both give an empty vector, and callers cannot tell them apart.
    std::vector<Json> out;
    const Json* v = field(map, key);
    if (!v) return out;
    if (!v->is_array()) wrongKind(key, "a list");
    for (const Json& item : *v) {
        // `skipOthers` forgives odd items inside the array, not an odd value in its place: for the
        // list ["x", {...}] it keeps one map, while a plain string under the key has already
        // thrown above.
        if (item.is_object())
            out.push_back(item);
        else if (!skipOthers)
            wrongKind(key, "a list of maps");
    }
    return out;
}
QString text(const Json& item, const char* key) { return reportText(item, key); }

// A band filled with a gradient behind its child.
class GradientBand : public pdf::Element {
public:
    // Shares ownership of the child. The padding is kept because height, natural width and drawing
    // all have to subtract or add the same amounts.
    GradientBand(pdf::Ptr child, QColor from, QColor to, pdf::Padding padding)
        : child_(std::move(child)), from_(from), to_(to), padding_(padding) {}
    // The child is measured at the width left inside the padding, the same width `draw` gives it.
    // If the two differed, wrapped text could run past the filled band.
    double height(double width) const override {
        return padding_.top + child_->height(width - padding_.left - padding_.right) + padding_.bottom;
    }
    double naturalWidth() const override { return child_->naturalWidth() + padding_.left + padding_.right; }
    void draw(QPainter& p, QPointF at, double width) const override {
        const QRectF r(at, QSizeF(width, height(width)));
        // Runs from the top left corner to the bottom right, so the colours change along the
        // diagonal and the slope follows the band's measured height.
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, from_);
        g.setColorAt(1, to_);
        p.fillRect(r, g);
        child_->draw(p, at + QPointF(padding_.left, padding_.top), width - padding_.left - padding_.right);
    }

private:
    pdf::Ptr child_;
    QColor from_, to_;
    pdf::Padding padding_;
};

// A filled share of the width, never less than a 1 % sliver, the rest in the track colour.
class RatioBar : public pdf::Element {
public:
    RatioBar(QColor colour, double share, double h) : colour_(colour), share_(share), h_(h) {}
    // The height is fixed whatever the width. The natural width is 0, so a bar gets its length
    // from a flexible cell or a stretching column; in a cell without flex it would have nothing to
    // fill.
    double height(double) const override { return h_; }
    double naturalWidth() const override { return 0; }
    void draw(QPainter& p, QPointF at, double width) const override {
        // The inner clamp brings any share into 0 to 1, the rounding makes whole hundredths, and
        // the outer clamp lifts 0 to 1. So 0.004 gives 0.4, rounds to 0 and is drawn as 1
        // hundredth, 5 points of a 500 point bar; a negative share also shows as that sliver.
        const double hundredths = std::clamp(std::round(std::clamp(share_, 0.0, 1.0) * 100), 1.0, 100.0);
        const double filled = width * hundredths / 100;
        p.fillRect(QRectF(at, QSizeF(filled, h_)), colour_);
        // A full bar leaves nothing over, so the track is skipped rather than filled with an empty
        // rectangle.
        if (filled < width) p.fillRect(QRectF(at + QPointF(filled, 0), QSizeF(width - filled, h_)), Ink::track);
    }

private:
    QColor colour_;
    double share_;
    double h_;
};

// Children at their natural widths, left to right, wrapping onto further lines.
class Wrap : public pdf::Element {
public:
    Wrap(std::vector<pdf::Ptr> children, double gap) : children_(std::move(children)), gap_(gap) {}
    // Measuring and drawing run the same loop in `arrange`; the null painter means measure only.
    // Keeping one loop is what guarantees that the space reserved on the page matches the lines
    // really drawn.
    double height(double width) const override { return arrange(width, nullptr, {}); }
    double naturalWidth() const override { return kContentWidth; }
    void draw(QPainter& p, QPointF at, double width) const override { arrange(width, &p, at); }

private:
    // Returns the total height with no gap below the last line. With no children it returns 0.
    double arrange(double width, QPainter* p, QPointF at) const {
        double x = 0, y = 0, lineHeight = 0;
        for (const pdf::Ptr& c : children_) {
            // A child wider than the whole area is narrowed to it, and its height is then taken at
            // that reduced width.
            const double w = std::min(c->naturalWidth(), width);
            // For a width of 100, a gap of 8 and children 40, 40 and 30 wide, x goes 0, 48, 96;
            // the third would end at 126 and moves to the next line. The test on x keeps the first
            // child of a line where it is, so an oversized child cannot leave an empty line above
            // it.
            if (x > 0 && x + w > width) {
                x = 0;
                y += lineHeight + gap_;
                lineHeight = 0;
            }
            const double h = c->height(w);
            if (p) c->draw(*p, at + QPointF(x, y), w);
            x += w + gap_;
            lineHeight = std::max(lineHeight, h);
        }
        return y + lineHeight;
    }
    std::vector<pdf::Ptr> children_;
    double gap_;
};

// The block family over one document's fonts and device.
class Blocks {
public:
    explicit Blocks(const ReportPdfContext& c) : c_(c) {}

    // Each text element receives the context's device, so `c.device` has to be set before any
    // block is built. `renderBytes` does this just before `buildBody`.
    pdf::Ptr t(const QString& s, double size, bool bold = false, QColor colour = Ink::dark,
               Qt::Alignment align = Qt::AlignLeft) const {
        QFont f = c_.fonts.font(size, bold);
        return pdf::text(c_.device, s, f, colour, align);
    }
    pdf::Ptr sectionTitleBar(const QString& title, QColor colour) const {
        pdf::BoxStyle s;
        s.padding = pdf::Padding::sides(10, 6);
        s.fill = colour;
        s.corners = pdf::Corners::all(4);
        return pdf::box(t(title, 11, true, Ink::white), s);
    }
    // Common layout of the figure and summary tiles, which differ in the value's size and in
    // whether detail lines are possible. The gaps before the sub line and the details are added
    // with their text, so a tile without them closes up instead of keeping blank space.
    pdf::Ptr tile(const QString& title, const QString& value, QColor colour, const QString& sub,
                  const QStringList& details, double valueSize) const {
        std::vector<pdf::Ptr> lines{t(title, 8, false, Ink::grey), pdf::gap(2), t(value, valueSize, true)};
        if (!sub.isEmpty()) {
            lines.push_back(pdf::gap(2));
            lines.push_back(t(sub, 8, false, Ink::grey));
        }
        const QStringList shown = itemLinesWithMore(details, kMaxDetailLines);
        if (!shown.isEmpty()) lines.push_back(pdf::gap(4));
        for (const QString& line : shown) lines.push_back(t(line, 7.5, false, Ink::grey));
        pdf::BoxStyle s;
        s.padding = pdf::Padding::all(10);
        // The border uses the same colour as the fill at a larger share, 0.25 against 0.08, so the
        // edge stays visible around the pale background.
        s.fill = tintColor(colour, 0.08);
        s.border = pdf::pdfUniformBorder(tintColor(colour, 0.25), 1);
        s.corners = pdf::Corners::all(6);
        return pdf::box(pdf::column(std::move(lines), pdf::Align::Stretch), s);
    }
    pdf::Ptr figureTile(const QString& title, const QString& value, QColor colour, const QString& sub,
                        const QStringList& details = {}) const {
        return tile(title, value, colour, sub, details, 12);
    }
    pdf::Ptr summaryTile(const QString& title, const QString& value, QColor colour, const QString& sub) const {
        return tile(title, value, colour, sub, {}, 13);
    }
    pdf::Ptr projectionChip(const QString& title, const QString& value, QColor colour) const {
        pdf::BoxStyle s;
        s.padding = pdf::Padding::sides(10, 6);
        s.fill = tintColor(colour, 0.07);
        s.border = pdf::pdfUniformBorder(tintColor(colour, 0.3), 1);
        s.corners = pdf::Corners::all(6);
        return pdf::box(pdf::column({t(title, 8, false, Ink::grey), t(value, 10, true)}), s);
    }
    pdf::Ptr statCell(const QString& label, const QString& value, QColor colour, double size = 10) const {
        return pdf::column({t(label, 8, false, Ink::grey), pdf::gap(1), t(value, size, true, colour)},
                           pdf::Align::Stretch);
    }
    pdf::Ptr tableStatCell(const QString& label, const QString& value, QColor colour) const {
        return statCell(label, value, colour, 11);
    }
    static pdf::Ptr ratioBar(QColor colour, double share, double h) {
        return std::make_shared<RatioBar>(colour, share, h);
    }
    pdf::Ptr emptyListNote(const QString& s) const { return t(s, 9, false, Ink::grey); }
    // Side by side, equal shares of the width, tops aligned.
    static pdf::Ptr equalRow(std::vector<pdf::Ptr> items, double gap = 10) {
        // The items get flex 1 and the gaps flex 0, so the gaps keep their fixed width and the
        // remainder is split evenly. Three items with a gap of 10 lose 20 points and share the
        // rest in thirds.
        std::vector<pdf::Cell> cells;
        for (size_t i = 0; i < items.size(); ++i) {
            if (i > 0) cells.push_back({pdf::gap(gap), 0});
            cells.push_back({items[i], 1});
        }
        return pdf::row(std::move(cells), pdf::Align::Start);
    }
    // A label taking the free width and a value at its natural width on the right.
    pdf::Ptr spread(pdf::Ptr left, pdf::Ptr right) const {
        return pdf::row({{std::move(left), 1}, {std::move(right), 0}}, pdf::Align::Center);
    }
    // A table row: cells by flex (fixed width when negative), striped at odd indexes, a rule below.
    pdf::Ptr tableRow(std::vector<pdf::Ptr> cells, const std::vector<double>& flex, std::optional<QColor> fill,
                      bool rule) const {
        // `flex` needs at least one entry for every cell, since it is indexed by cell without a
        // check. Header and data rows of one table must get the same `flex`, or their columns will
        // not line up.
        std::vector<pdf::Cell> row;
        for (size_t i = 0; i < cells.size(); ++i) {
            pdf::BoxStyle cs;
            cs.padding = pdf::Padding::sides(6, 5);
            // A negative entry is a fixed width in points: -24 becomes a box 24 wide with flex 0,
            // while an entry such as 2 leaves the width open and takes two shares of the free
            // space.
            if (flex[i] < 0) cs.width = -flex[i];
            row.push_back({pdf::box(cells[i], cs), flex[i] < 0 ? 0 : flex[i]});
        }
        pdf::BoxStyle s;
        s.fill = fill;
        if (rule) s.border = pdf::Border{Ink::track, 0.5, false, false, false, true};
        return pdf::box(pdf::row(std::move(row), pdf::Align::Center), s);
    }

private:
    // A reference, not a copy, so the context must outlive the Blocks object. The builders below
    // create Blocks as a local and drop it before they return.
    const ReportPdfContext& c_;
};

// Body entries: one section's whole content, or a table's rows one by one.
using Body = std::vector<pdf::Ptr>;

// The title bar and all of `content` are joined in one column, so they form one entry that moves
// to the next page as a whole. Each element of `rows` becomes an entry of its own, and a page
// break may fall between any two of them. Long tables therefore belong in `rows`, and short blocks
// in `content`.
void section(Body& body, const Blocks& b, const QString& title, QColor colour, std::vector<pdf::Ptr> content,
             std::vector<pdf::Ptr> rows = {}) {
    std::vector<pdf::Ptr> head{b.sectionTitleBar(title, colour), pdf::gap(12)};
    for (pdf::Ptr& c : content) head.push_back(std::move(c));
    body.push_back(pdf::column(std::move(head), pdf::Align::Stretch));
    for (pdf::Ptr& r : rows) body.push_back(std::move(r));
    // Spacing to the next section. `buildBody` removes the last one at its end and relies on this
    // gap being the final entry a section adds.
    body.push_back(pdf::gap(28));
}

QStringList openItemLines(const std::vector<Json>& items) {
    QStringList lines;
    for (const Json& item : items) lines << pendingItemLabel(item);
    return lines;
}

// The clients' and products' tables: the header row with the first rows kept together.
void rankedTable(Body& body, const Blocks& b, const QString& title, QColor colour, std::vector<pdf::Ptr> above,
                 const std::vector<Json>& items, bool clients) {
    // An empty list still prints its title, whatever came in `above` and a note. The early return
    // also matters further down, where the first row is taken without another check.
    if (items.empty()) {
        above.push_back(b.emptyListNote(tx(clients ? "reports.no_client_data" : "reports.no_product_data")));
        section(body, b, title, colour, std::move(above));
        return;
    }
    // The rank column is fixed at 24 points in both tables. Clients have four columns and products
    // three, so the headers and the cells built below must keep those counts in step with this
    // list.
    const std::vector<double> flex = clients ? std::vector<double>{-24, 2, 3, 1} : std::vector<double>{-24, 1, 1};
    const QStringList headers =
        clients ? QStringList{QStringLiteral("#"), tx("reports.client_label"), tx("reports.revenue_label"),
                              tx("reports.job_singular")}
                : QStringList{QStringLiteral("#"), tx("reports.product_label"), tx("reports.quantity_label")};
    std::vector<pdf::Ptr> headerCells;
    for (const QString& h : headers) headerCells.push_back(b.t(h, 9, true, Ink::white));
    above.push_back(b.tableRow(std::move(headerCells), flex, colour, false));
    double scale = 1;
    // Starting from 1 keeps the division below away from zero when all values are 0 or negative.
    // The largest value above 1 fills its bar: with revenues 400 and 100 the bars are 1.0 and
    // 0.25. If no value reaches 1, the value itself is the share, so 0.5 gives half a bar.
    for (const Json& it : items) scale = std::max(scale, readReportDouble(it, clients ? "revenue" : "quantity"));
    std::vector<pdf::Ptr> rows;
    for (size_t i = 0; i < items.size(); ++i) {
        const Json& it = items[i];
        std::vector<pdf::Ptr> cells{b.t(QString::number(i + 1), 9), b.t(text(it, "name"), 9)};
        const double v = readReportDouble(it, clients ? "revenue" : "quantity");
        // A quantity is cut to whole pieces for the label, so 2.9 prints as 2, while its bar is
        // still drawn from 2.9.
        const QString value =
            clients ? money(v)
                    : translateArgs(QStringLiteral("reports.unit_pcs"), {QString::number(int64_t(std::trunc(v)))});
        cells.push_back(pdf::column(
            {b.t(value, 9, true), pdf::gap(2),
             Blocks::ratioBar(tintColor(clients ? Ink::blue : Ink::violet, 0.5), std::clamp(v / scale, 0.0, 1.0), 4)},
            pdf::Align::Stretch));
        // The fourth cell exists for clients alone, matching the fourth entry of their `flex` and
        // their fourth header.
        if (clients)
            cells.push_back(
                b.t(QString::number(readReportInt(it, "jobCount")) + QLatin1Char(' ') + tx("reports.job_singular"), 9));
        rows.push_back(
            b.tableRow(std::move(cells), flex, i % 2 == 1 ? std::optional(Ink::stripe) : std::nullopt, true));
    }
    // The title, the header row and the first row stay on one page.
    above.push_back(rows.front());
    // The first row now lives in the title entry, so it leaves `rows` to avoid being printed
    // twice. The stripes were chosen from the item index before this move and still alternate
    // correctly.
    rows.erase(rows.begin());
    section(body, b, title, colour, std::move(above), std::move(rows));
}

// `above` carries the walk-in line of the till's clients.
void rankedClientsTable(Body& body, const Blocks& b, const QString& title, std::vector<pdf::Ptr> above,
                        const std::vector<Json>& items) {
    // The flag decides the whole shape of the table: which key is ranked, the number of columns,
    // the wording and the bar colour.
    rankedTable(body, b, title, Ink::blue, std::move(above), items, true);
}
void rankedProductsTable(Body& body, const Blocks& b, const QString& title, const std::vector<Json>& items) {
    rankedTable(body, b, title, Ink::violet, {}, items, false);
}

}  // namespace

QColor tintColor(const QColor& colour, double share) {
    // Mixes each channel with white: a share of 1 keeps the colour and 0 gives white. A channel of
    // 0.2 at share 0.25 becomes 1 - 0.25 * 0.8 = 0.8. The result is opaque, so tints look the same
    // over whatever is painted beneath them.
    const auto mix = [share](double channel) { return 1 - share * (1 - channel); };
    return QColor::fromRgbF(float(mix(colour.redF())), float(mix(colour.greenF())), float(mix(colour.blueF())), 1.0f);
}

std::vector<pdf::Ptr> ReportsPdfService::buildBody(const ReportPdfContext& c) {
    const Blocks b(c);
    const Json& m = c.map;
    // Besides the space it gives, this gap puts the first section below the top of page 1. The
    // page loop breaks only when something is already above an entry, so even the first section
    // goes through the check for blocks taller than a page.
    Body body{pdf::gap(4)};

    // 1. Financial summary.
    const double net = readReportDouble(m, "netProfit");
    const double margin = readReportDouble(m, "profitMarginPct");
    // All six tiles form one entry and stay on one page. A net profit of exactly 0 counts as
    // profitable and green, and the margin notes include their lower bounds: 20 is high, 10 is
    // good, anything below 10 is low.
    section(body, b, tx("reports.financial_summary"), Ink::blue,
            {Blocks::equalRow({b.summaryTile(tx("reports.total_revenue"), money(readReportDouble(m, "totalRevenue")),
                                             Ink::green, tx("reports.job_sales_revenue")),
                               b.summaryTile(tx("reports.total_expenses"), money(readReportDouble(m, "totalExpenses")),
                                             Ink::red, tx("reports.period_expenses")),
                               b.summaryTile(tx("reports.gross_profit"), money(readReportDouble(m, "grossProfit")),
                                             Ink::blue, tx("reports.revenue_minus_cost"))}),
             pdf::gap(10),
             Blocks::equalRow({b.summaryTile(tx("reports.net_profit"), money(net), net >= 0 ? Ink::green : Ink::red,
                                             tx(net >= 0 ? "reports.profitable_period" : "reports.loss_period")),
                               b.summaryTile(tx("reports.profit_margin"), percent1(margin), Ink::violet,
                                             tx(margin >= 20   ? "reports.margin_high"
                                                : margin >= 10 ? "reports.margin_good"
                                                               : "reports.margin_low")),
                               b.summaryTile(tx("reports.product_cost"), money(readReportDouble(m, "productCost")),
                                             Ink::blue, tx("reports.cogs"))})});

    // 2. Revenue against expenses.
    {
        const double values[] = {readReportDouble(m, "totalRevenue"), readReportDouble(m, "totalExpenses"),
                                 readReportDouble(m, "grossProfit"), net};
        // One scale for the four bars, so their lengths can be compared. The size of a loss counts
        // too: revenue 1000, expenses 1200, gross profit 900 and net -200 give a scale of 1200,
        // and revenue fills 83 hundredths. The 1.0 prevents a division by zero in an empty period.
        const double scale = std::max({1.0, values[0], values[1], values[2], std::abs(net)});
        const char* labels[] = {"reports.total_revenue", "reports.total_expenses", "reports.gross_profit",
                                "reports.net_profit"};
        const QColor colours[] = {Ink::green, Ink::red, Ink::blue, net >= 0 ? Ink::blue : Ink::red};
        std::vector<pdf::Ptr> rows;
        for (int i = 0; i < 4; ++i) {
            pdf::BoxStyle label;
            label.width = 90;
            pdf::BoxStyle value;
            value.width = 70;
            if (i > 0) rows.push_back(pdf::gap(6));
            // Label and amount have fixed widths, so the bars start and end at the same place in
            // all four rows. A negative value is clamped to 0 here and appears as the bar's
            // minimum sliver, with the amount beside it telling the real figure.
            rows.push_back(pdf::row({{pdf::box(b.t(tx(labels[i]), 9), label), 0},
                                     {Blocks::ratioBar(colours[i], std::clamp(values[i] / scale, 0.0, 1.0), 12), 1},
                                     {pdf::box(b.t(money(values[i]), 9, true, colours[i], Qt::AlignRight), value), 0}},
                                    pdf::Align::Center));
        }
        section(body, b, tx("reports.revenue_expense_comparison"), Ink::blue, std::move(rows));
    }

    // 3. Job statistics.
    {
        const int64_t total = readReportInt(m, "totalJobs");
        // This rate and the ratio below are percentages, not fractions: they go straight into
        // `percent1` and are compared with 20, 60 and 80 further down.
        const double cancel = cancelRate(readReportInt(m, "cancelledJobs"), total);
        const double ratio = expenseRatio(readReportDouble(m, "totalExpenses"), readReportDouble(m, "totalRevenue"));
        const int64_t overdue = readReportInt(m, "overdueJobs");
        const int64_t overdueInvoices = readReportInt(m, "overdueInvoiceCount");
        // A null key makes an empty cell. The last row has a single figure but still needs five
        // cells, so that its one figure lines up with the first column of the rows above.
        auto cells = [&](std::vector<std::tuple<const char*, QString, QColor>> items) {
            std::vector<pdf::Ptr> out;
            for (auto& [key, value, colour] : items)
                out.push_back(key ? b.tableStatCell(tx(key), value, colour) : pdf::gap(0));
            return out;
        };
        std::vector<std::vector<pdf::Ptr>> grid{
            cells({{"reports.total_jobs_label", QString::number(total), Ink::dark},
                   {"reports.completed", QString::number(readReportInt(m, "completedJobs")), Ink::green},
                   {"reports.active", QString::number(readReportInt(m, "activeJobs")), Ink::blue},
                   {"reports.pending", QString::number(readReportInt(m, "pendingJobs")), Ink::violet},
                   {"reports.cancelled", QString::number(readReportInt(m, "cancelledJobs")), Ink::red}}),
            cells({{"reports.overdue_jobs", QString::number(overdue), overdue >= 1 ? Ink::red : Ink::green},
                   {"reports.overdue_invoices_label", QString::number(overdueInvoices),
                    overdueInvoices >= 1 ? Ink::red : Ink::green},
                   {"reports.job_completion_rate", percent1(readReportDouble(m, "completionRate")), Ink::blue},
                   {"reports.cancel_rate", percent1(cancel), cancel > 20 ? Ink::red : Ink::grey},
                   {"reports.average_job_value", money(readReportDouble(m, "avgJobValue")), Ink::blue}}),
            cells({{"reports.exp_to_rev_ratio", percent1(ratio),
                    ratio > 80   ? Ink::red
                    : ratio > 60 ? Ink::violet
                                 : Ink::green},
                   {nullptr, {}, {}},
                   {nullptr, {}, {}},
                   {nullptr, {}, {}},
                   {nullptr, {}, {}}})};
        // The columns share the width in proportion to their widest cells.
        std::vector<double> flex(5, 1);
        // The widest cell of a column over all three rows becomes its flex, and the rows share
        // this one list, which keeps the columns aligned. The start value of 1 gives a column a
        // positive share even if its cells have no width. This must run before the cells are moved
        // out of `grid` below.
        for (const auto& line : grid)
            for (size_t i = 0; i < line.size(); ++i) flex[i] = std::max(flex[i], line[i]->naturalWidth());
        std::vector<pdf::Ptr> rows;
        // The first and third rows are shaded and the middle one is left plain. The rows go into
        // the section's content, so the whole grid stays on one page.
        for (size_t r = 0; r < grid.size(); ++r)
            rows.push_back(
                b.tableRow(std::move(grid[r]), flex, r == 1 ? std::nullopt : std::optional(Ink::stripe), false));

        section(body, b, tx("reports.job_statistics"), Ink::blue, std::move(rows));
    }

    // 4. Top job types.
    if (const std::vector<Json> types = list(m, "topJobTypes"); !types.empty()) {
        double scale = 1;
        // The best earning type gets the full bar and the others a part of it. The floor of 1
        // again keeps the division from failing when no type has revenue.
        for (const Json& it : types) scale = std::max(scale, readReportDouble(it, "revenue"));
        std::vector<pdf::Ptr> rows;
        for (size_t i = 0; i < types.size(); ++i) {
            const Json& it = types[i];
            // A box 20 points wide and high with corners of radius 10 comes out as a circle around
            // the rank number.
            pdf::BoxStyle badge;
            badge.width = 20;
            badge.height = 20;
            badge.fill = Ink::blue;
            badge.corners = pdf::Corners::all(10);
            badge.horizontal = pdf::Align::Center;
            badge.vertical = pdf::Align::Center;
            if (i > 0) rows.push_back(pdf::gap(8));
            rows.push_back(pdf::row(
                {{pdf::box(b.t(QString::number(i + 1), 9, true, Ink::white, Qt::AlignCenter), badge), 0},
                 {pdf::gap(8), 0},
                 {pdf::column({b.spread(b.t(text(it, "title"), 9, true),
                                        b.t(translateArgs(QStringLiteral("reports.jobs_revenue_fmt"),
                                                          {QString::number(readReportInt(it, "doneCount")),
                                                           money(readReportDouble(it, "revenue"))}),
                                            9, false, Ink::grey)),
                               pdf::gap(3), Blocks::ratioBar(Ink::violet, readReportDouble(it, "revenue") / scale, 6)},
                              pdf::Align::Stretch),
                  1}},
                pdf::Align::Center));
        }
        section(body, b, tx("reports.top_job_types_title"), Ink::violet, std::move(rows));
    }

    // 5. Weekdays and weekend.
    {
        const int64_t w = readReportInt(m, "weekdayJobs");
        const int64_t e = readReportInt(m, "weekendJobs");
        const int64_t t = w + e;
        // Without jobs both percentages are 0 instead of a division by zero. The cast makes the
        // division a real one; whole numbers would give 0 for nearly every split.
        const double ws = t < 1 ? 0 : double(w) / t * 100;
        const double es = t < 1 ? 0 : double(e) / t * 100;
        // Bar widths used as flex, kept between 1 and 99 so that neither half disappears. With 199
        // weekday jobs and 1 weekend job, 99.5 rounds to 100 and is cut to 99, against 1. With 5
        // and 0 the bar is again 99 to 1, while the text says 100 and 0 percent. No jobs at all
        // gives two equal halves.
        const double left = t < 1 ? 50 : std::clamp(std::round(ws), 1.0, 99.0);
        const double right = t < 1 ? 50 : std::clamp(std::round(es), 1.0, 99.0);
        pdf::BoxStyle l;
        l.fill = Ink::blue;
        l.height = 16;
        l.corners = {8, 0, 0, 8};
        // Copied after the height is set, so both halves are equally high; the fill and the
        // corners are then replaced.
        pdf::BoxStyle r = l;
        r.fill = Ink::violet;
        r.corners = {0, 8, 8, 0};
        section(body, b, tx("reports.weekday_weekend_dist"), Ink::blue,
                {Blocks::equalRow(
                     {b.statCell(tx("reports.total_jobs_label"), QString::number(t), Ink::dark),
                      b.statCell(tx("reports.weekday"), QString::number(w) + QStringLiteral("  (") + percent0(ws) + ")",
                                 Ink::blue),
                      b.statCell(tx("reports.weekend"), QString::number(e) + QStringLiteral("  (") + percent0(es) + ")",
                                 Ink::violet)}),
                 pdf::gap(10), pdf::row({{pdf::box(pdf::gap(0), l), left}, {pdf::box(pdf::gap(0), r), right}}),
                 pdf::gap(6),
                 b.spread(pdf::row({{pdf::bar(8, 8, Ink::blue, 4), 0},
                                    {pdf::gap(4), 0},
                                    {b.t(tx("reports.weekday_range"), 8, false, Ink::grey), 0}},
                                   pdf::Align::Center),
                          pdf::row({{pdf::bar(8, 8, Ink::violet, 4), 0},
                                    {pdf::gap(4), 0},
                                    {b.t(tx("reports.weekend_range"), 8, false, Ink::grey), 0}},
                                   pdf::Align::Center))});
    }

    // 6. Receivables and payables.
    section(
        body, b, tx("reports.receivables_payables"), Ink::blue,
        {Blocks::equalRow(
            {b.figureTile(tx("reports.pending_receivables"), money(readReportDouble(m, "pendingReceivables")),
                          Ink::green, tx("reports.unpaid_invoices"), openItemLines(list(m, "receivableItems", true))),
             b.figureTile(tx("reports.pending_payables"), money(readReportDouble(m, "pendingPayables")), Ink::red,
                          tx("reports.unpaid_expenses"), openItemLines(list(m, "payableItems", true)))})});

    // 7. Payment methods: shares of the methods' own sum, as the screen and the workbook show them.
    {
        const double cash = readReportDouble(m, "cashRevenue");
        const double digital = readReportDouble(m, "digitalRevenue");
        // Shares in percent, as the text below prints them; the bar wants a fraction, so it gets
        // the share divided by 100.
        const MethodShares shares = paymentMethodShares(cash, digital);
        std::vector<pdf::Ptr> blocks;
        const struct {
            const char* key;
            double amount;
            double share;
            QColor colour;
        } methods[] = {{"reports.cash", cash, shares.cash, Ink::blue},
                       {"reports.digital_transfer", digital, shares.digital, Ink::violet}};
        for (const auto& method : methods) {
            if (!blocks.empty()) blocks.push_back(pdf::gap(10));
            blocks.push_back(b.spread(b.t(tx(method.key), 9),
                                      b.t(money(method.amount) + QStringLiteral("  (") + percent1(method.share) + ")",
                                          9, true, method.colour)));
            blocks.push_back(pdf::gap(3));
            blocks.push_back(Blocks::ratioBar(method.colour, method.share / 100, 10));
        }
        section(body, b, tx("reports.payment_methods"), Ink::blue, std::move(blocks));
    }

    // 8. Stock purchases.
    if (const std::vector<Json> purchases = list(m, "inventoryPurchaseList"); !purchases.empty()) {
        // Five proportions for the five header keys and the five cells of each row; adding a
        // column means changing all three places.
        const std::vector<double> flex{1.2, 1, 2, 2, 1.4};
        std::vector<pdf::Ptr> head{
            b.figureTile(tx("inbound.total"), money(readReportDouble(m, "inventoryPurchases")), Ink::darkBlue,
                         tx("common.total_records") + QStringLiteral(": ") + QString::number(purchases.size())),
            pdf::gap(10)};
        std::vector<pdf::Ptr> headerCells;
        for (const char* key :
             {"common.date", "expenses.type", "reports.item_col", "inbound.field_supplier", "reports.amount_col"})
            headerCells.push_back(b.t(tx(key), 9, true, Ink::white));
        head.push_back(b.tableRow(std::move(headerCells), flex, Ink::darkBlue, false));
        std::vector<pdf::Ptr> rows;
        for (size_t i = 0; i < purchases.size(); ++i) {
            const Json& it = purchases[i];
            // An order is named by its order number, and any other type is shown as an expense by
            // its title. So an unknown or missing type falls in the expense group.
            const bool order = text(it, "type") == QLatin1String("order");
            const auto date = parseLocalDateTime(text(it, "date"));
            // A date that cannot be parsed leaves its cell blank, and the row still appears with
            // its amount.
            rows.push_back(b.tableRow({b.t(date ? formatShortDate(date->toLocal()) : QString(), 9),
                                       b.t(tx(order ? "inbound.order" : "inbound.expense_section"), 9),
                                       b.t(text(it, order ? "orderNumber" : "title"), 9), b.t(text(it, "supplier"), 9),
                                       b.t(money(readReportDouble(it, "amount")), 9)},
                                      flex, i % 2 == 1 ? std::optional(Ink::stripe) : std::nullopt, true));
        }
        // As in the ranked tables, the first purchase joins the title, the total and the header
        // row, so a header is not left alone at the foot of a page. The list is known to be
        // non-empty inside this branch.
        head.push_back(rows.front());
        rows.erase(rows.begin());
        section(body, b, tx("reports.inventory_purchases"), Ink::darkBlue, std::move(head), std::move(rows));
    }

    // 9-11. Counter sales, together.
    if (readReportInt(m, "posCount") >= 1 || readReportDouble(m, "posRevenue") != 0) {
        section(body, b, tx("reports.pos_sales"), Ink::blue,
                {Blocks::equalRow(
                     {b.figureTile(tx("reports.pos_sales"), money(readReportDouble(m, "posRevenue")), Ink::green,
                                   tx("common.total_records") + QStringLiteral(": ") +
                                       QString::number(readReportInt(m, "posCount"))),
                      b.figureTile(tx("reports.pos_tax_collected"), money(readReportDouble(m, "posTax")), Ink::blue,
                                   QString())}),
                 pdf::gap(10),
                 Blocks::equalRow(
                     {b.statCell(tx("reports.pos_cash"), money(readReportDouble(m, "posCash")), Ink::blue),
                      b.statCell(tx("reports.pos_card"), money(readReportDouble(m, "posCard")), Ink::violet),
                      b.statCell(tx("reports.pos_transfer"), money(readReportDouble(m, "posTransfer")), Ink::green)})});
        std::vector<pdf::Ptr> walkIn;
        // The panel is built when walk-in sales have a count or an amount. Otherwise the vector
        // stays empty and the client table follows its title directly.
        if (readReportInt(m, "posWalkInCount") != 0 || readReportDouble(m, "posWalkInRevenue") != 0) {
            pdf::BoxStyle panel;
            panel.padding = pdf::Padding::sides(10, 8);
            panel.fill = Ink::stripe;
            panel.corners = pdf::Corners::all(6);
            walkIn.push_back(
                pdf::box(b.spread(b.t(tx("pos.walk_in") + QStringLiteral(" · ") +
                                          translateArgs(QStringLiteral("reports.pos_walk_in_count"),
                                                        {QString::number(readReportInt(m, "posWalkInCount"))}),
                                      9, false, Ink::grey),
                                  b.t(money(readReportDouble(m, "posWalkInRevenue")), 9, true)),
                         panel));
            walkIn.push_back(pdf::gap(10));
        }
        // Inside the counter sales block both tables are printed even when their lists are empty,
        // with a note in place of rows. The period's own client and product tables further down
        // are left out entirely when empty.
        rankedClientsTable(body, b, tx("reports.pos_top_clients"), std::move(walkIn), list(m, "posTopClients"));
        rankedProductsTable(body, b, tx("reports.pos_top_products"), list(m, "posTopProducts"));
    }

    // 12, 13. The period's best clients and products.
    if (const std::vector<Json> clients = list(m, "topClients"); !clients.empty())
        rankedClientsTable(body, b, tx("reports.top_revenue_clients"), {}, clients);
    if (const std::vector<Json> products = list(m, "topProducts"); !products.empty())
        rankedProductsTable(body, b, tx("reports.top_products"), products);

    // 14. Expense categories.
    if (const std::vector<Json> categories = list(m, "expenseByCategory"); !categories.empty()) {
        const QColor cycle[] = {Ink::red, Ink::blue, Ink::violet, Ink::green, Ink::darkBlue};
        double scale = 1;
        for (const Json& it : categories) scale = std::max(scale, readReportDouble(it, "amount"));
        std::vector<pdf::Ptr> rows;
        for (size_t i = 0; i < categories.size(); ++i) {
            // The five colours repeat, so the sixth category has the colour of the first. The
            // amount's text and its bar share the colour, which ties the two lines together.
            const QColor colour = cycle[i % 5];
            const double amount = readReportDouble(categories[i], "amount");
            if (i > 0) rows.push_back(pdf::gap(8));
            rows.push_back(b.spread(b.t(expenseCategoryLabel(text(categories[i], "category")), 9),
                                    b.t(money(amount), 9, true, colour)));
            rows.push_back(pdf::gap(3));
            rows.push_back(Blocks::ratioBar(colour, amount / scale, 8));
        }
        section(body, b, tx("reports.expense_categories_title"), Ink::red, std::move(rows));
    }

    // 15. Tax.
    {
        // Exactly 0 falls on the refund side, in green, since the test asks for more than 0. The
        // amount is printed with its own sign, so a due of -50 reaches `money` as -50 under the
        // refund title.
        const double due = readReportDouble(m, "netTaxDue");
        section(body, b, tx("reports.tax_summary"), Ink::blue,
                {Blocks::equalRow(
                    {b.figureTile(tx("reports.collected_tax"), money(readReportDouble(m, "collectedTax")), Ink::blue,
                                  tx("reports.collected_from_invoices")),
                     b.figureTile(
                         tx("reports.deductible_tax"),
                         money(readReportDouble(m, "deductibleTax") + readReportDouble(m, "purchaseTaxDeductible")),
                         Ink::violet, tx("reports.deductible_from_expenses")),
                     b.figureTile(tx(due > 0 ? "reports.net_tax_due" : "reports.tax_refund_due"), money(due),
                                  due > 0 ? Ink::red : Ink::green,
                                  tx(due > 0 ? "reports.payment_due_warning" : "reports.credit_position_label"))})});
    }

    // 16. Projections.
    {
        // Negative projections are shown as 0, and a revenue per client of 0 or less as a dash.
        // The stock value is printed as it comes.
        const double potential = readReportDouble(m, "potentialRevenue");
        const double projected = readReportDouble(m, "projectedExpenses");
        const int64_t low = readReportInt(m, "lowStockItems");
        const double perClient = readReportDouble(m, "revenuePerClient");
        std::vector<pdf::Ptr> chips{
            b.projectionChip(tx("reports.potential_revenue"), money(potential > 0 ? potential : 0), Ink::green),
            b.projectionChip(tx("reports.projected_expenses"), money(projected > 0 ? projected : 0), Ink::red),
            b.projectionChip(tx("reports.new_clients"),
                             translateArgs(QStringLiteral("reports.new_client_count"),
                                           {QString::number(readReportInt(m, "newClients"))}),
                             Ink::blue),
            b.projectionChip(tx("reports.stock_value"), money(readReportDouble(m, "stockValue")), Ink::blue),
            b.projectionChip(
                tx("reports.critical_stock"),
                low == 0 ? tx("reports.stock_healthy")
                         : translateArgs(QStringLiteral("reports.critical_stock_count"), {QString::number(low)}),
                low == 0 ? Ink::green : Ink::red),
            b.projectionChip(tx("reports.revenue_per_client"), perClient > 0 ? money(perClient) : QStringLiteral("-"),
                             Ink::violet)};
        // The chips have different natural widths that change with language and amounts, so they
        // flow onto as many lines as they need instead of sharing one row.
        section(body, b, tx("reports.projections_warnings"), Ink::violet,
                {std::make_shared<Wrap>(std::move(chips), 8)});
    }
    // Section 16 is added without a condition, so the last entry is the gap that `section` put
    // there. A new section placed after it must also end with such a gap, or this line would
    // remove real content.
    body.pop_back();  // no space after the last section
    return body;
}

pdf::Ptr ReportsPdfService::buildHeader(int page, const ReportPdfContext& c) {
    const Blocks b(c);
    // Page 1 gets the tall banner with period, range and stamp; later pages get a slim strip.
    // Their heights differ, so the room for the body has to be worked out page by page.
    if (page == 1) {
        pdf::BoxStyle badge;
        badge.padding = pdf::Padding::sides(10, 4);
        badge.fill = tintColor(Ink::blue, 0.7);
        badge.corners = pdf::Corners::all(10);
        // The business heads its own report; without a name the report's title does.
        auto left = c.shopName.isEmpty()
                        ? pdf::column({b.t(tx("reports.financial_report"), 22, true, Ink::white)})
                        : pdf::column({b.t(c.shopName, 22, true, Ink::white),
                                       b.t(tx("reports.financial_report"), 13, false, Ink::bannerText)});
        auto right = pdf::column({pdf::box(b.t(c.periodLabel, 11, true, Ink::white), badge), pdf::gap(4),
                                  b.t(c.rangeText, 10, false, Ink::bannerText, Qt::AlignRight), pdf::gap(2),
                                  b.t(tx("reports.auto_generated") + QStringLiteral(": ") + c.stamp, 9, false,
                                      Ink::bannerStamp, Qt::AlignRight)},
                                 pdf::Align::End);
        // The title side takes the free width and the period side its natural width, so a long
        // business name gives way before the range and stamp do. The side padding equals the
        // body's margin, which lines the text up with the sections below although the colour
        // reaches the paper's edge.
        return std::make_shared<GradientBand>(pdf::row({{left, 1}, {right, 0}}, pdf::Align::Center), Ink::darkBlue,
                                              Ink::blue, pdf::Padding::sides(kSide, 22));
    }
    pdf::BoxStyle band;
    band.padding = pdf::Padding::sides(kSide, 10);
    band.fill = Ink::blue;
    return pdf::box(b.spread(b.t(reportTitle(c.shopName, QStringLiteral("  •  ")), 10, true, Ink::white),
                             b.t(c.periodLabel, 10, true, Ink::white, Qt::AlignRight)),
                    band);
}

// Shows the page number without a total, because the footer is built when its page starts and the
// number of pages is not known yet.
pdf::Ptr ReportsPdfService::buildFooter(int page, const ReportPdfContext& c) {
    const Blocks b(c);
    return b.spread(
        b.t(QStringLiteral("Quillworth  •  ") + tx("reports.auto_generated") + QStringLiteral(": ") + c.stamp, 8, false,
            Ink::grey),
        b.t(translateArgs(QStringLiteral("reports.page_number"), {QString::number(page)}), 8, false, Ink::grey,
            Qt::AlignRight));
}

// The arguments are taken by value so that they live in the coroutine's own frame; references
// could outlive the caller's objects across the `co_await`. A font service given in `hooks` is
// held by pointer and must stay alive until rendering ends.
QCoro::Task<QByteArray> ReportsPdfService::renderBytes(Json map, QString rangeText, QString periodLabel, Hooks hooks) {
    PdfFontService& service = hooks.fonts ? *hooks.fonts : PdfFontService::instance();
    QCoro::Task<PdfFontSet> loading = service.universalSet();
    ReportPdfContext c;
    c.fonts = co_await std::move(loading);
    // Read once, so every page, and every hook call, carries the same stamp even if the clock
    // moves on during rendering.
    c.stamp = shortDateTimeText(Clock::now());
    c.shopName = currentInvoiceSettings()->companyName.trimmed();
    c.map = std::move(map);
    c.rangeText = std::move(rangeText);
    c.periodLabel = std::move(periodLabel);

    // The buffer writes into `bytes` through a pointer, so `bytes` is declared before it and must
    // not be used as a finished document until painting has ended.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);  // one device unit is one point
    // Zero margins put the painter's origin at the corner of the paper, so the header band can
    // reach the edges. The side margin is added by hand through `kSide` when the body and footer
    // are drawn.
    writer.setPageLayout(QPageLayout(QPageSize(QSizeF(kPageWidth, kPageHeight), QPageSize::Point),
                                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    writer.setTitle(reportTitle(c.shopName, QStringLiteral(" ")));
    writer.setCreator(QString());  // no creator entry naming the program, as on the documents
    // Has to come after the resolution is set and before the body is built, because the text
    // elements are created with this device.
    c.device = &writer;
    const std::vector<pdf::Ptr> body = ReportsPdfService::buildBody(c);

    struct Page {
        pdf::Ptr header, footer;
        double top = 0, bottom = 0;
        // Holds each entry's distance from the top of the page and a plain pointer to it. `body`
        // owns the elements, so it must stay alive and unchanged until the drawing loop is done.
        std::vector<std::pair<double, const pdf::Element*>> placed;
    };
    std::vector<Page> pages;
    // A page gets its header, then its footer, when it is started; the body runs between them.
    const auto startPage = [&] {
        Page p;
        // Counted from the pages already stored, so the first page is number 1. The page is added
        // at the end of this lambda, and pushing it earlier would shift the number.
        const int number = int(pages.size()) + 1;
        p.header = ReportsPdfService::buildHeader(number, c);
        if (hooks.header) hooks.header(number, c.stamp);
        p.footer = ReportsPdfService::buildFooter(number, c);
        if (hooks.footer) hooks.footer(number, c.stamp);
        p.top = p.header->height(kPageWidth) + 16;
        // The footer ends 20 points above the paper's edge and the body stops 12 points above the
        // footer. The 20 appears again where the footer is drawn, and the two must change
        // together.
        p.bottom = kPageHeight - 20 - p.footer->height(kContentWidth) - 12;
        pages.push_back(std::move(p));
    };
    startPage();
    double y = pages.back().top;
    for (const pdf::Ptr& e : body) {
        const double h = e->height(kContentWidth);
        // With a top of 80 and a bottom of 760, an entry 100 high at y 700 would end at 800 and
        // starts a new page, while one 60 high ends exactly at 760 and stays. The second test
        // avoids breaking before anything has been placed on the page, which would leave it blank.
        if (y + h > pages.back().bottom && y > pages.back().top) {
            startPage();
            y = pages.back().top;
            // Checked against the new page, since its header may leave a different amount of room.
            // An entry that does not fit even there would run over the footer, so the report fails
            // instead.
            if (h > pages.back().bottom - pages.back().top) throw StateError("a report block is taller than a page");
        }
        pages.back().placed.push_back({y, e.get()});
        y += h;
    }
    QPainter painter(&writer);
    painter.setRenderHint(QPainter::Antialiasing);
    for (size_t i = 0; i < pages.size(); ++i) {
        // The writer already has its first page when painting begins; calling this for it too
        // would put an empty sheet in front.
        if (i > 0) writer.newPage();
        const Page& p = pages[i];
        // The header takes the full paper width and the footer and body the content width, the
        // same widths used when the pages were measured.
        p.header->draw(painter, QPointF(0, 0), kPageWidth);
        p.footer->draw(painter, QPointF(kSide, kPageHeight - 20 - p.footer->height(kContentWidth)), kContentWidth);
        for (const auto& [at, e] : p.placed) e->draw(painter, QPointF(kSide, at), kContentWidth);
    }
    // Ending the painter completes the PDF in `bytes`. The steps below rework the finished file,
    // so they must come after it.
    painter.end();
    // The writer rounds the page to whole points; the media box is set to A4 exactly.
    bytes = withExactPageSize(std::move(bytes), QSizeF(kPageWidth, kPageHeight));
    // Without a business name no author entry is written, rather than an empty one.
    if (c.shopName.isEmpty()) co_return bytes;
    co_return withAuthorEntry(std::move(bytes), c.shopName);
}

FileExportResult ReportsPdfService::shareBytes(const QByteArray& bytes, const QString& title, const QString& baseName,
                                               FileSaveDialog* dialog) {
    // The extension is passed twice, once to form the file name and once on its own for the
    // dialog. The message is the text for an empty byte array.
    return saveBytesWithDialog(bytes, title, exportFileName(baseName, QStringLiteral("pdf")), QStringLiteral("pdf"),
                               "PDF bytes are empty", dialog);
}

QCoro::Task<FileExportResult> ReportsPdfService::build(ReportExportRequest request, FileSaveDialog* dialog,
                                                       Hooks hooks) {
    // Declared outside the `try` so the saving step can use it. Rendering and saving have separate
    // handlers, which lets the log tell them apart, and a failed rendering leaves before any
    // dialog is used.
    QByteArray bytes;
    try {
        QCoro::Task<QByteArray> rendering =
            renderBytes(request.figures, request.rangeText, request.periodLabel, std::move(hooks));
        bytes = co_await std::move(rendering);
    } catch (...) {
        const QString error = errorText(std::current_exception());
        debugLog(QStringLiteral("[ReportsPdfService] PDF build failed: ") + error);
        debugLog(QStringLiteral("[ReportsPdfService] Stack trace:\n") + error);
        // Rethrows the same exception, so the caller sees the original type, such as the TypeError
        // of a bad figure or the StateError of an oversized block.
        throw;
    }
    const QString report = translate(QStringLiteral("reports.financial_report"));
    try {
        // The dialog's title and the file name are built from the same report name and period: for
        // the period March the base name ends in "_March" before `exportFileName` receives it.
        co_return shareBytes(bytes,
                             QStringLiteral("Quillworth ") + report + QStringLiteral(" - ") + request.periodLabel,
                             report + QLatin1Char('_') + request.periodLabel, dialog);
    } catch (...) {
        const QString error = errorText(std::current_exception());
        debugLog(QStringLiteral("[ReportsPdfService] PDF share failed: ") + error);
        debugLog(QStringLiteral("[ReportsPdfService] Stack trace:\n") + error);
        throw;
    }
}

}  // namespace qw
