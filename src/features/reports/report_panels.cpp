/*
 * Builds the blocks of the reports screen from the analytics map. The panel functions read figures
 * by key and compose small parts such as TintBox, RowButton and figureRow; figures that count up
 * are handed to countUp as a number with a formatter. The map is read only while a block is built,
 * so new figures need new widgets, and the panels come back without a parent for the caller to
 * place. Taps leave through the callbacks passed in. ReportsKpiOverview works apart: it builds its
 * cards once, then rearranges and measures them on resize.
 */
#include "features/reports/report_block_parts.h"
#include "features/reports/report_blocks.h"

#include "core/money.h"
#include "core/translations.h"
#include "features/payments/payment_sheet_parts.h"
#include "ui/date_helpers.h"
#include "ui/display/surface_card.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/marquee_text.h"
#include "ui/style/pos_style.h"
#include "ui/style/report_style.h"

namespace qw {

namespace report_parts {

// The formatters are handed to countUp in place of finished text, so that it can write the values
// it passes on the way to the final one in the same form.
NumberFormatter moneyFormat() {
    return [](double v) { return formatMoney(v); };
}

NumberFormatter percentFormat() {
    return [](double v) { return reportPercentText(v); };
}

NumberFormatter wholeFormat() {
    return [](double v) { return wholeNumberText(v); };
}

// A box tinted and edged in a colour.
class TintBox : public QWidget {
public:
    explicit TintBox(const ColorRole& color, double fill = 0.08, QWidget* parent = nullptr)
        : QWidget(parent), color_(color), fill_(fill) {}

protected:
    // The role is called at each paint and not resolved in the constructor, so the box takes
    // whatever colour the role gives at that moment.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(withAlpha(color_(), 0.3), 1));
        p.setBrush(withAlpha(color_(), fill_));
        // A pen 1 wide is centred on its path, so the half-pixel inset keeps the whole edge inside
        // the widget: a box 100 wide has its path from 0.5 to 99.5 and its edge from 0 to 100.
        // Without it the outer half would be clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::control, Radius::control);
    }

private:
    ColorRole color_;
    // The opacity of the fill only; the edge is drawn at 0.3 whatever is passed, even for the
    // boxes filled at 1.0.
    double fill_;
};

// A tappable row that lights up under the pointer; without an action it is plain.
class RowButton : public PaintedControl {
public:
    RowButton(std::function<void()> onTap, QWidget* parent = nullptr) : PaintedControl(parent) {
        // An empty std::function tests false, which is how callers ask for a plain row: no hover,
        // no hand cursor and no action.
        if (onTap) {
            // Makes Qt repaint the row when the pointer enters or leaves; without it paintBox
            // would not run at those moments and the highlight would appear late or stay behind.
            setAttribute(Qt::WA_Hover);
            setCursor(Qt::PointingHandCursor);
            setOnTap(std::move(onTap));
            // Kept as a flag because onTap has just been moved from and can no longer be asked
            // whether it held an action.
            tappable_ = true;
        }
    }

protected:
    CornerRadii boxRadius() const override { return CornerRadii::all(Radius::sm); }
    void paintBox(QPainter& p, const QRectF& box) override {
        if (!tappable_ || !underMouse()) return;
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::raised());
        p.drawRoundedRect(box, Radius::sm, Radius::sm);
    }

private:
    bool tappable_ = false;
};

QWidget* divider() {
    auto* line = new QWidget;
    line->setFixedHeight(1);
    // A bare QWidget does not fill its own background, so without this the line would be
    // invisible. Its colour is read from Palette::border() once, here, and stays in this widget's
    // palette.
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, Palette::border());
    line->setPalette(pal);
    return line;
}

// Shown by the list panels in place of their rows when the map has none. The icon is aligned to
// the top so that it stays beside the first line if the text wraps.
QWidget* emptyState(const QString& text) {
    auto* w = new QWidget;
    auto* h = row(w, 0, Spacing::sm);
    h->addWidget(new IconView(QStringLiteral("info"), IconSize::sm, ReportPalette::muted), 0, Qt::AlignTop);
    h->addWidget(new AppText(text, in(AppTextStyles::bodySmall(), ReportPalette::muted), 2), 1);
    w->setObjectName(QStringLiteral("reportEmpty"));
    return w;
}

// Icon, label taking the width, value at the end.
QWidget* figureRow(const QString& icon, const ColorRole& iconColor, const QString& label, QWidget* value) {
    auto* w = new QWidget;
    auto* h = row(w, 0, Spacing::sm);
    h->addWidget(new IconView(icon, IconSize::sm, iconColor));
    h->addWidget(new MarqueeText(label, AppTextStyles::bodySmall()), 1);
    h->addWidget(value);
    return w;
}

// QWidget::window() gives the widget itself while it has no parent, so before a block is placed
// this measures the block's own width. Callers therefore ask again on resize. A window exactly
// narrowBreakpoint wide counts as wide.
bool windowIsNarrow(const QWidget* w) {
    const QWidget* top = w->window();
    return top && top->width() < ReportMetrics::narrowBreakpoint;
}

// ---- job statistics ----

// The ring with its rows 20 to its right, or centred with the rows 16 below it in a narrow window.
// The window is known only once the block is placed, so the choice follows every resize.
class RingBesideRows : public QWidget {
public:
    RingBesideRows() {
        // Created on this widget, which then owns the layout; boxLayout() lends it out so that
        // jobStatsPanel can fill it.
        layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(Spacing::xl);
    }
    QBoxLayout* boxLayout() const { return layout_; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        const bool narrow = windowIsNarrow(this);
        const auto direction = narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
        // Most resizes do not cross the breakpoint, and leaving here spares the layout from being
        // invalidated by them. The spacing is changed only together with the direction, so the two
        // stay in step, starting from the side-by-side pair set in the constructor.
        if (direction == layout_->direction()) return;
        layout_->setDirection(direction);
        layout_->setSpacing(narrow ? Spacing::lg : Spacing::xl);
    }

private:
    QBoxLayout* layout_;
};

// The ring, its rows, the four metrics and the overdue banner are all read from the map as they
// stand. The centre shows totalJobs and not the sum of the four statuses, so ring and centre agree
// only if the counts in the map do. Overdue jobs are no status of their own and appear in the
// banner alone.
QWidget* jobStatsPanel(const Json& map) {
    const int64_t total = reportCount(map, "totalJobs");
    const int64_t done = reportCount(map, "completedJobs");
    const int64_t active = reportCount(map, "activeJobs");
    const int64_t pending = reportCount(map, "pendingJobs");
    const int64_t cancelled = reportCount(map, "cancelledJobs");
    const int64_t overdue = reportCount(map, "overdueJobs");
    const double cancel = cancelRate(cancelled, total);
    const double ratio = expenseRatio(reportReal(map, "totalExpenses"), reportReal(map, "totalRevenue"));

    struct Status {
        const char* key;
        int64_t count;
        const ColorRole* color;
    };
    // One table feeds both the ring and the rows beside it, which keeps their order and colours
    // the same. The role pointers refer to the named roles of ReportPalette, not to temporaries.
    const Status statuses[] = {{"reports.completed", done, &ReportPalette::green},
                               {"reports.active", active, &ReportPalette::cyan},
                               {"reports.pending", pending, &ReportPalette::amber},
                               {"reports.cancelled", cancelled, &ReportPalette::red}};
    QList<PieSection> sections;
    // A status without jobs gets no section and so no label on the ring, though its row still
    // shows 0. Counts of 5, 0, 2 and 1 give three sections.
    for (const Status& s : statuses)
        if (s.count > 0) sections.append({double(s.count), (*s.color)(), QString::number(s.count), 52});
    // With no jobs in any status one unlabelled grey section is drawn. Its value of 1 is no count:
    // being the only section, it takes the full circle whatever its size.
    if (sections.isEmpty()) sections.append({1, ReportPalette::emptyRing(), QString(), 52});

    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("jobStatsPanel"));
    auto* v = column(panel, 0, Spacing::md);
    auto* top = new RingBesideRows;
    QBoxLayout* topLayout = top->boxLayout();

    // The ring and the text in its middle must overlap, which a layout would not allow, so the
    // holder has a fixed size and its two children are placed by setGeometry. The centre is
    // created after the ring and therefore lies above it.
    auto* ringHolder = new QWidget;
    ringHolder->setFixedSize(ReportMetrics::ringSide, ReportMetrics::ringSide);
    auto* ring = new ReportRing(sections, ReportMetrics::ringSide, ReportMetrics::ringHole, ringHolder);
    ring->setGeometry(0, 0, ReportMetrics::ringSide, ReportMetrics::ringSide);
    auto* centre = new QWidget(ringHolder);
    auto* cv = column(centre, 0, 0);
    auto* totalText = countUp(double(total), wholeFormat(), AppTextStyles::headlineSmall().withWeight(700));
    totalText->setAlignment(Qt::AlignHCenter);
    cv->addWidget(totalText);
    auto* singular = new AppText(tx("reports.job_singular"), AppTextStyles::caption(), 1);
    singular->setAlignment(Qt::AlignHCenter);
    cv->addWidget(singular);
    // The hole is given as a radius, so the text's square is as wide as the hole's diameter. With
    // a side of 160 and a hole of 50 the square is 100 wide and starts 30 from the left; it sits
    // xs lower than the exact middle.
    const int inner = int(ReportMetrics::ringHole * 2);
    centre->setGeometry((ReportMetrics::ringSide - inner) / 2, (ReportMetrics::ringSide - inner) / 2 + Spacing::xs,
                        inner, inner);
    topLayout->addWidget(ringHolder, 0, Qt::AlignHCenter | Qt::AlignTop);

    auto* rows = new QWidget;
    auto* rv = column(rows, 0, Spacing::xs);
    for (const Status& s : statuses) {
        auto* line = new QWidget;
        auto* h = row(line, 0, Spacing::sm);
        auto* dot = new IconView(QStringLiteral("circle"), ReportMetrics::dot, *s.color);
        h->addWidget(dot);
        h->addWidget(new MarqueeText(tx(s.key), AppTextStyles::caption()), 1);
        h->addWidget(countUp(double(s.count), wholeFormat(), AppTextStyles::labelLarge()));
        rv->addWidget(line);
    }
    rv->addSpacing(Spacing::sm);
    struct Metric {
        const char* key;
        QString icon;
        double value;
        NumberFormatter format;
        const ColorRole* color;
    };
    // The addresses taken here are of what cancelRateColor and expenseRatioColor return, so both
    // have to return a reference to a lasting role. The two rates are computed above because each
    // is needed twice, as the figure and for choosing its colour.
    const Metric metrics[] = {
        {"reports.job_completion_rate", QStringLiteral("percent"), reportReal(map, "completionRate"), percentFormat(),
         &ReportPalette::blue},
        {"reports.cancel_rate", QStringLiteral("cancel"), cancel, percentFormat(), &cancelRateColor(cancel)},
        {"reports.average_job_value", QStringLiteral("payments"), reportReal(map, "avgJobValue"), moneyFormat(),
         &ReportPalette::blue},
        {"reports.exp_to_rev_ratio", QStringLiteral("account_balance"), ratio, percentFormat(),
         &expenseRatioColor(ratio, ReportPalette::green)},
    };
    for (const Metric& m : metrics) {
        auto* value = countUp(m.value, m.format, AppTextStyles::labelLarge());
        // The name is the key without its first part: "reports.cancel_rate" gives
        // "metric_cancel_rate". Renaming a translation key therefore renames the widget as well.
        value->setObjectName(QStringLiteral("metric_") + QString::fromLatin1(m.key).section('.', 1));
        rv->addWidget(figureRow(m.icon, *m.color, tx(m.key), value));
    }
    topLayout->addWidget(rows, 1);
    v->addWidget(top);

    // One comparison, repeated below, picks colour, icon and text, so they have to change
    // together. 0 gives the green line without a number, 3 gives the red one starting with "3 ".
    const ColorRole& bannerColor = overdue < 1 ? ReportPalette::green : ReportPalette::red;
    auto* banner = new TintBox(bannerColor);
    banner->setObjectName(QStringLiteral("overdueBanner"));
    auto* bh = row(banner, Spacing::md, Spacing::sm);
    bh->addWidget(new IconView(overdue < 1 ? QStringLiteral("check_circle") : QStringLiteral("warning"), IconSize::sm,
                               bannerColor));
    bh->addWidget(new MarqueeText(overdue < 1
                                      ? tx("reports.no_overdue_jobs")
                                      : QString::number(overdue) + QLatin1Char(' ') + tx("reports.overdue_jobs"),
                                  in(AppTextStyles::bodySmall(), bannerColor)),
                  1);
    v->addWidget(banner);
    return panel;
}

// ---- receivables and payables ----

QWidget* pendingColumn(const char* titleKey, const QString& icon, const ColorRole& color, double total,
                       const QList<Json>& items, const std::function<void(const QString&)>& open) {
    // The total comes from the map and is not added up from the items, which can be longer than
    // what is listed below it.
    auto* box = new TintBox(color, 0.04);
    auto* v = column(box, Spacing::md, Spacing::xs);
    v->addWidget(new IconView(icon, IconSize::md, color));
    v->addWidget(new AppText(formatMoney(total), in(AppTextStyles::titleMedium().withWeight(700), color), 1));
    v->addWidget(new MarqueeText(tx(titleKey), AppTextStyles::bodySmall()));
    QStringList labels;
    for (const Json& item : items) labels << pendingItemLabel(item);
    // The lines run parallel to the items up to maxItemLines: lines[i] belongs to items[i]. If the
    // limit were 3, five items would give three such lines and a fourth for the rest, and that
    // fourth must not be used to look up an item.
    const QStringList lines = itemLinesWithMore(labels, ReportMetrics::maxItemLines);
    for (int i = 0; i < lines.size(); ++i) {
        if (i >= ReportMetrics::maxItemLines) {  // the "+N" of the items not shown
            v->addWidget(new AppText(lines[i], in(AppTextStyles::caption(), ReportPalette::muted), 1));
            break;
        }
        // An item without a route is written in the muted colour and cannot be tapped. The colour
        // depends on the route alone, while tapping also needs a callback in open.
        const std::optional<QString> route = recordScreenForItem(items[i]);
        // The lambda keeps copies of the callback and the route, since open is a reference to the
        // caller's object and route ends with this pass of the loop, long before a tap.
        auto* line = new RowButton(route && open ? std::function<void()>([open, r = *route] { open(r); })
                                                 : std::function<void()>());
        auto* h = row(line, Spacing::xxs, 0);
        h->addWidget(new MarqueeText(lines[i], in(AppTextStyles::caption(), route ? color : ReportPalette::muted)), 1);
        v->addWidget(line);
    }
    return box;
}

QWidget* receivablesPayablesPanel(const Json& map, const std::function<void(const QString&)>& open) {
    auto* w = new QWidget;
    auto* h = row(w, 0, Spacing::md);
    // Both columns have the same stretch and so share the width equally. The alignment to the top
    // lets the one with fewer items keep its own height, so that its tinted box is not drawn out
    // to match the other.
    h->addWidget(pendingColumn("reports.pending_receivables_short", QStringLiteral("receipt"), ReportPalette::cyan,
                               reportReal(map, "pendingReceivables"), reportList(map, "receivableItems"), open),
                 1, Qt::AlignTop);
    h->addWidget(pendingColumn("reports.pending_payables_short", QStringLiteral("payment"), ReportPalette::amber,
                               reportReal(map, "pendingPayables"), reportList(map, "payableItems"), open),
                 1, Qt::AlignTop);
    return w;
}

// ---- payment methods ----

QWidget* paymentMethodSplit(double cash, double digital) {
    // The sections get the amounts themselves, and the shares serve only as their labels.
    const MethodShares shares = paymentMethodShares(cash, digital);
    QList<PieSection> sections;
    // One amount above 0 is enough for both sections to be added. With neither, a single grey
    // section fills the ring, as in the job statistics.
    if (cash > 0 || digital > 0) {
        sections.append({cash, ReportPalette::green(), reportPercentText(shares.cash), 30});
        sections.append({digital, ReportPalette::cyan(), reportPercentText(shares.digital), 30});
    } else {
        sections.append({1, ReportPalette::emptyRing(), QString(), 30});
    }
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("paymentMethodSplit"));
    auto* h = row(w, 0, Spacing::xl);
    // The hole's radius is half the side less the 30 each section is given, so the band reaches
    // from the hole to the outer edge. A side of 120 would leave a hole of 30; changing the 30
    // here means changing it in the sections too.
    h->addWidget(new ReportRing(sections, ReportMetrics::donutSide, ReportMetrics::donutSide / 2.0 - 30));
    auto* rows = new QWidget;
    auto* v = column(rows, 0, Spacing::md);
    const struct {
        const char* key;
        QString icon;
        const ColorRole* color;
        double value;
    } lines[] = {{"reports.cash_revenue", QStringLiteral("payments"), &ReportPalette::green, cash},
                 {"reports.digital_revenue", QStringLiteral("credit_card"), &ReportPalette::cyan, digital}};
    for (const auto& l : lines) {
        auto* line = new QWidget;
        auto* lh = row(line, 0, Spacing::sm);
        lh->addWidget(new IconView(l.icon, IconSize::md, *l.color));
        auto* texts = new QWidget;
        auto* tv = column(texts, 0, Spacing::xxs);
        tv->addWidget(new MarqueeText(tx(l.key), AppTextStyles::caption()));
        tv->addWidget(countUp(l.value, moneyFormat(), in(AppTextStyles::labelLarge(), *l.color)));
        lh->addWidget(texts, 1);
        v->addWidget(line);
    }
    h->addWidget(rows, 1, Qt::AlignVCenter);
    return w;
}

// ---- tax ----

QWidget* taxSummaryPanel(const Json& map) {
    const double collected = reportReal(map, "collectedTax");
    // The two deductions are shown as one so that the rows lead to the net figure when it comes
    // from NetTaxAndProfit: collected 100, deductible 30 and purchase tax 10 show as 100 and "-
    // 40", with 60 below. The net is read from the map and not worked out again here.
    const double deductible = reportReal(map, "deductibleTax") + reportReal(map, "purchaseTaxDeductible");
    const double net = reportReal(map, "netTaxDue");
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("taxSummary"));
    auto* v = column(w, 0, Spacing::sm);
    v->addWidget(figureRow(QStringLiteral("add_circle"), ReportPalette::blue, tx("reports.collected_tax"),
                           countUp(collected, moneyFormat(), AppTextStyles::labelLarge())));
    v->addWidget(divider());
    // The amount is counted up as a positive number and the formatter writes the minus in front,
    // so the sign is there from the first step.
    v->addWidget(figureRow(
        QStringLiteral("remove_circle_outline"), ReportPalette::green, tx("reports.deductible_tax"),
        countUp(
            deductible, [](double x) { return QStringLiteral("- ") + formatMoney(x); }, AppTextStyles::labelLarge())));
    v->addWidget(divider());
    // A net of exactly 0 goes to the green side with the refund label. The net keeps its sign when
    // it is passed to the formatter below; it is not made positive for a refund.
    const bool due = net > 0;
    const ColorRole& color = due ? ReportPalette::amber : ReportPalette::green;
    auto* box = new TintBox(color);
    box->setObjectName(due ? QStringLiteral("taxDue") : QStringLiteral("taxRefund"));
    auto* bh = row(box, Spacing::md, Spacing::sm);
    bh->addWidget(new IconView(QStringLiteral("account_balance"), IconSize::sm, color));
    bh->addWidget(
        new MarqueeText(tx(due ? "reports.net_tax_due" : "reports.tax_refund_due"), AppTextStyles::bodySmall()), 1);
    bh->addWidget(countUp(net, moneyFormat(), in(AppTextStyles::labelLarge().withWeight(700), color)));
    v->addWidget(box);
    return w;
}

// ---- counter sales ----

QWidget* moneyTile(const char* key, double value, const ColorRole& color) {
    auto* tile = new TintBox(color);
    auto* v = column(tile, Spacing::md, Spacing::xs);
    v->addWidget(new MarqueeText(tx(key), in(AppTextStyles::caption(), ReportPalette::muted)));
    v->addWidget(countUp(value, moneyFormat(), in(AppTextStyles::titleMedium().withWeight(700), color)));
    return tile;
}

// showPosTopLists decides whether there is anything to show. If not, the panel keeps its object
// name but holds a single centred line, with no tiles or payment methods.
QWidget* posSalesPanel(const Json& map) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("posSales"));
    auto* v = column(w, 0, Spacing::sm);
    if (!showPosTopLists(map)) {
        auto* none = new AppText(tx("reports.no_pos_sales"), in(AppTextStyles::bodySmall(), ReportPalette::muted), 2);
        none->setAlignment(Qt::AlignHCenter);
        v->addWidget(none);
        return w;
    }
    auto* tiles = new QWidget;
    auto* th = row(tiles, 0, Spacing::md);
    th->addWidget(moneyTile("reports.pos_sales", reportReal(map, "posRevenue"), ReportPalette::blue), 1);
    th->addWidget(moneyTile("reports.pos_tax_collected", reportReal(map, "posTax"), ReportPalette::green), 1);
    v->addWidget(tiles);
    v->addWidget(divider());
    // Each entry ties together the label's key, the code by which the icon and the colour are
    // looked up, and the map's field. A further method needs all three, and its field must exist
    // in the map.
    const struct {
        const char* key;
        const char* code;
        const char* field;
    } methods[] = {{"reports.pos_cash", "CASH", "posCash"},
                   {"reports.pos_card", "CARD", "posCard"},
                   {"reports.pos_transfer", "TRANSFER", "posTransfer"}};
    // Each method in the colour the point of sale gives it.
    for (const auto& m : methods)
        v->addWidget(figureRow(paymentMethodIcon(QString::fromLatin1(m.code)),
                               paymentMethodRole(QString::fromLatin1(m.code)), tx(m.key),
                               countUp(reportReal(map, m.field), moneyFormat(), AppTextStyles::labelLarge())));
    return w;
}

// ---- ranked lists ----

QWidget* rankedListPanel(const Json& map, const RankedList& spec, const std::function<void(const QString&)>& open) {
    // The rows are taken in the order of the map and not sorted here, so the badge shows a row's
    // position in that list. A list whose source is not in descending order would show ranks that
    // do not match the bars.
    const QList<Json> rows = reportList(map, spec.rows);
    if (rows.isEmpty()) return emptyState(tx(spec.emptyKey));
    double scale = 0;
    for (const Json& r : rows) scale = std::max(scale, reportReal(r, spec.valueKey));
    // The bars are measured against the largest value, 50 and 20 giving 1.0 and 0.4. The floor of
    // 1 keeps the division below defined when all values are 0; it also means that a largest value
    // of 0.5 fills only half its bar.
    scale = std::max(scale, 1.0);
    auto* w = new QWidget;
    auto* v = column(w, 0, Spacing::sm);
    const ColorRole& color = *spec.color;
    // Copied because the formatter outlives this call, while spec may be a temporary, as it is in
    // posTopClientsPanel.
    const QString unit = spec.unit;
    // An empty unit means the values are money. Otherwise the unit is appended directly to the
    // whole number, so any space between them has to be part of the unit.
    NumberFormatter format =
        unit.isEmpty() ? moneyFormat() : NumberFormatter([unit](double x) { return wholeNumberText(x) + unit; });
    for (int p = 0; p < rows.size(); ++p) {
        const Json& entry = rows[p];
        const QString id = reportText(entry, "id");
        std::function<void()> tap;
        // A row can be tapped only if the list has a route, the entry an id and the caller a
        // callback; otherwise tap stays empty and RowButton is plain. The route "/clients/" and
        // the id "c7" open "/clients/c7".
        if (!spec.route.isEmpty() && !id.isEmpty() && open)
            tap = [open, location = spec.route + id] { open(location); };
        auto* line = new RowButton(tap);
        line->setObjectName(QStringLiteral("rankedRow"));
        auto* h = row(line, Spacing::xxs, Spacing::md);
        auto* badge =
            new AppText(QString::number(p + 1),
                        in(AppTextStyles::labelMedium().withWeight(700), p < 3 ? color : ReportPalette::muted), 1);
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedSize(ReportMetrics::rankBadge, ReportMetrics::rankBadge);
        // The first three places are tinted in the list's colour, the others filled with the empty
        // ring's grey at full opacity. The p < 3 test is repeated for the number's colour above
        // and has to match it.
        auto* badgeBox = new TintBox(p < 3 ? color : ReportPalette::emptyRing, p < 3 ? 0.15 : 1.0);
        badgeBox->setFixedSize(ReportMetrics::rankBadge, ReportMetrics::rankBadge);
        // The number is put into the box without a layout: it stays at the box's top left corner,
        // and the equal fixed size makes it cover the box, so that its centred text is centred in
        // the badge.
        badge->setParent(badgeBox);
        h->addWidget(badgeBox, 0, Qt::AlignVCenter);
        auto* texts = new QWidget;
        auto* tv = column(texts, 0, Spacing::xs);
        auto* top = new QWidget;
        auto* topRow = row(top, 0, Spacing::sm);
        topRow->addWidget(new MarqueeText(reportText(entry, spec.labelKey), AppTextStyles::bodySmall()), 1);
        topRow->addWidget(countUp(reportReal(entry, spec.valueKey), format, in(AppTextStyles::labelLarge(), color)));
        tv->addWidget(top);
        // The milliseconds grow with the position, so the bars of a list do not all run in the
        // same time: with 600 and a stagger of 40, the first row gets 600 and the fourth 720.
        tv->addWidget(new GrowBar(reportReal(entry, spec.valueKey) / scale, color, 0.10, 0.75,
                                  ReportMetrics::chartMoveMs + ReportMetrics::rowStaggerMs * p));
        h->addWidget(texts, 1);
        v->addWidget(line);
    }
    return w;
}

// Sales without a client stand above the ranking in a plain box, since there is no client to open.
// The ranking follows whether or not that line is shown, so a period with walk-in sales alone has
// the line and, below it, the list's empty text.
QWidget* posTopClientsPanel(const Json& map, const std::function<void(const QString&)>& open) {
    auto* w = new QWidget;
    auto* v = column(w, 0, Spacing::md);
    if (showWalkInLine(map)) {
        auto* box = new TintBox(ReportPalette::muted, 0.08);
        box->setObjectName(QStringLiteral("walkInLine"));
        auto* h = row(box, Spacing::md, Spacing::sm);
        h->addWidget(new IconView(QStringLiteral("person"), IconSize::sm, ReportPalette::muted));
        h->addWidget(new MarqueeText(tx("pos.walk_in") + QStringLiteral(" · ") +
                                         translateArgs(QStringLiteral("reports.pos_walk_in_count"),
                                                       {QString::number(reportCount(map, "posWalkInCount"))}),
                                     AppTextStyles::bodySmall()),
                     1);
        h->addWidget(new AppText(formatMoney(reportReal(map, "posWalkInRevenue")), AppTextStyles::labelLarge(), 1));
        v->addWidget(box);
    }
    // The values go in by position: rows, label key, value key, unit, colour, empty text and
    // route. The empty QString is the unit and makes rankedListPanel write the revenue as money.
    v->addWidget(rankedListPanel(map,
                                 {"posTopClients", "name", "revenue", QString(), &ReportPalette::blue,
                                  "reports.no_client_data_in_period", QStringLiteral("/clients/")},
                                 open));
    return w;
}

// ---- expense categories ----

QWidget* expenseCategoryPanel(const Json& map) {
    const QList<Json> rows = reportList(map, "expenseByCategory");
    if (rows.isEmpty()) return emptyState(tx("reports.no_expenses_in_period"));
    // The p % 7 in the loop has to equal the length of this table: the eighth category starts
    // again with blue, and a colour added here would not be reached until that number is raised.
    static const ColorRole* cycle[] = {&ReportPalette::blue,  &ReportPalette::green,  &ReportPalette::red,
                                       &ReportPalette::amber, &ReportPalette::purple, &ReportPalette::cyan,
                                       &ReportPalette::pink};
    double scale = 0;
    for (const Json& r : rows) scale = std::max(scale, reportReal(r, "amount"));
    // The same floor as in the ranked lists, so that amounts of 0 give empty bars and not a
    // division by zero.
    scale = std::max(scale, 1.0);
    auto* w = new QWidget;
    auto* v = column(w, 0, Spacing::md);
    for (int p = 0; p < rows.size(); ++p) {
        const ColorRole& color = *cycle[p % 7];
        const QString category = reportText(rows[p], "category");
        auto* line = new QWidget;
        auto* lv = column(line, 0, Spacing::xs);
        auto* top = new QWidget;
        auto* h = row(top, 0, Spacing::sm);
        // The stored category is itself passed to translate; an empty one is shown as "-" so that
        // the row keeps a label.
        h->addWidget(
            new MarqueeText(category.isEmpty() ? QStringLiteral("-") : translate(category), AppTextStyles::bodySmall()),
            1);
        h->addWidget(countUp(reportReal(rows[p], "amount"), moneyFormat(), AppTextStyles::labelLarge()));
        lv->addWidget(top);
        lv->addWidget(new GrowBar(reportReal(rows[p], "amount") / scale, color, 0.12, 1.0,
                                  ReportMetrics::chartMoveMs + ReportMetrics::rowStaggerMs * p));
        v->addWidget(line);
    }
    return w;
}

// ---- stock purchases ----

QWidget* inventoryPurchasesPanel(const Json& map, const std::function<void(const QString&)>& open) {
    // The total is read from its own key and not added up from the rows. With no rows the panel is
    // just that total, without an empty text.
    auto* w = new QWidget;
    auto* v = column(w, 0, Spacing::sm);
    auto* total = new TintBox(ReportPalette::teal);
    auto* th = row(total, Spacing::md, Spacing::sm);
    th->addWidget(new MarqueeText(tx("inbound.total"), in(AppTextStyles::bodySmall(), ReportPalette::muted)), 1);
    th->addWidget(new AppText(formatMoney(reportReal(map, "inventoryPurchases")),
                              in(AppTextStyles::titleMedium().withWeight(700), ReportPalette::teal), 1));
    v->addWidget(total);
    const QList<Json> rows = reportList(map, "inventoryPurchaseList");
    for (int i = 0; i < rows.size(); ++i) {
        const Json& e = rows[i];
        if (i > 0) v->addWidget(divider());
        // Any type other than "order" is treated as an expense. This one flag chooses the field of
        // the title, the fallback label, the screen opened and the icon.
        const bool order = reportText(e, "type") == QLatin1String("order");
        QString title = reportText(e, order ? "orderNumber" : "title").trimmed();
        const QString supplier = reportText(e, "supplier").trimmed();
        QStringList sub;
        // This has to come before the supplier is moved into an empty title, or the supplier would
        // be written twice. With title "Paper" and supplier "A" the lines are "Paper" and "A";
        // without a title, "A" is the title and only the date can follow.
        if (!title.isEmpty() && !supplier.isEmpty()) sub << supplier;
        if (title.isEmpty()) title = supplier;
        // Reached only when title and supplier were both blank after trimming, so the row always
        // has a heading to show.
        if (title.isEmpty()) title = tx(order ? "inbound.order" : "inbound.expense_section");
        // A date that cannot be parsed is left out of the second line and does not stop the row
        // from being shown.
        if (const auto date = parseLocalDateTime(reportText(e, "date"))) sub << formatShortDate(date->toLocal());
        const QString id = reportText(e, "id");
        std::function<void()> tap;
        // An entry without an id gives a plain row. The id "7" opens "/inbound/7" for an order and
        // "/expenses/7" for an expense. The path is put together now and kept by the lambda, as
        // the entry is gone by the time of a tap.
        if (!id.isEmpty() && open)
            tap = [open, location = (order ? QStringLiteral("/inbound/") : QStringLiteral("/expenses/")) + id] {
                open(location);
            };
        auto* line = new RowButton(tap);
        auto* h = row(line, Spacing::xs, Spacing::md);
        h->addWidget(new IconView(order ? QStringLiteral("local_shipping") : QStringLiteral("receipt"), IconSize::md,
                                  ReportPalette::teal));
        auto* texts = new QWidget;
        auto* tv = column(texts, 0, Spacing::xxs);
        tv->addWidget(new MarqueeText(title, AppTextStyles::bodySmall().withWeight(600)));
        // Without a supplier or date to add, the second label is not made at all, so it leaves no
        // gap under the title.
        if (!sub.isEmpty())
            tv->addWidget(
                new MarqueeText(sub.join(QStringLiteral(" · ")), in(AppTextStyles::caption(), ReportPalette::muted)));
        h->addWidget(texts, 1);
        h->addWidget(new AppText(formatMoney(reportReal(e, "amount")), AppTextStyles::labelLarge(), 1));
        h->addWidget(new IconView(QStringLiteral("chevron_right"), IconSize::sm, ReportPalette::muted));
        v->addWidget(line);
    }
    return w;
}

// ---- weekdays ----

QWidget* weekdayWeekendPanel(int64_t weekday, int64_t weekend) {
    const int64_t all = weekday + weekend;
    // Returning here also protects the percentages below, which divide by this sum.
    if (all == 0) return emptyState(tx("reports.no_client_data_in_period"));
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("weekdayWeekend"));
    auto* v = column(w, 0, Spacing::md);
    auto* tiles = new QWidget;
    auto* th = row(tiles, 0, Spacing::md);
    const struct {
        const char* key;
        int64_t count;
        const ColorRole* color;
        QString icon;
    } parts[] = {{"reports.weekday_range", weekday, &ReportPalette::blue, QStringLiteral("work")},
                 {"reports.weekend_range", weekend, &ReportPalette::purple, QStringLiteral("event_available")}};
    for (const auto& part : parts) {
        auto* tile = new TintBox(*part.color);
        auto* h = row(tile, Spacing::md, Spacing::md);
        h->addWidget(new IconView(part.icon, IconSize::md, *part.color));
        auto* texts = new QWidget;
        auto* tv = column(texts, 0, Spacing::xxs);
        const QString singular = tx("reports.job_singular");
        tv->addWidget(countUp(
            double(part.count), [singular](double x) { return wholeNumberText(x) + QLatin1Char(' ') + singular; },
            in(AppTextStyles::titleMedium().withWeight(700), *part.color)));
        const QString label = tx(part.key);
        // The count is made a double before the division, as two integers would give 0 for any
        // part smaller than the whole. 15 weekday and 5 weekend jobs give 75 and 25.
        tv->addWidget(countUp(
            double(part.count) / all * 100,
            [label](double x) { return reportPercentText(x) + QStringLiteral(" • ") + label; },
            in(AppTextStyles::caption(), ReportPalette::muted)));
        h->addWidget(texts, 1);
        th->addWidget(tile, 1);
    }
    v->addWidget(tiles);
    auto* split = new QWidget;
    split->setFixedHeight(ReportMetrics::barHeight + Spacing::xs);
    auto* sh = row(split, 0, 0);
    for (const auto& part : parts) {
        // A stretch of 0 does not mean a width of 0 in a box layout, so a part without jobs is
        // left out instead of being added with no stretch.
        if (part.count <= 0) continue;
        auto* piece = new TintBox(*part.color, 1.0);
        // The counts serve directly as stretch factors and the layout does the dividing: 15 and 5
        // split the bar three to one.
        sh->addWidget(piece, int(part.count));
    }
    v->addWidget(split);
    return w;
}

// ---- projections ----

QWidget* projectionChip(const QString& icon, const QString& label, QWidget* value, const ColorRole& color) {
    auto* chip = new TintBox(color, 0.06);
    auto* h = row(chip, Spacing::md, Spacing::sm);
    h->addWidget(new IconView(icon, IconSize::md, color));
    auto* texts = new QWidget;
    auto* tv = column(texts, 0, Spacing::xxs);
    tv->addWidget(new AppText(label, in(AppTextStyles::caption(), ReportPalette::muted), 1));
    tv->addWidget(value);
    // The texts get no stretch, so a chip asks for no more than its content needs and the wrapping
    // layout can fit several on a line.
    h->addWidget(texts);
    return chip;
}

QWidget* projectionsPanel(const Json& map) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("projections"));
    auto* wrap = new WrapLayout(Spacing::md, w);
    wrap->setContentsMargins(0, 0, 0, 0);
    const TextStyle value = AppTextStyles::labelLarge().withWeight(700);
    // Capturing by reference is enough here, since the lambda is only called before this function
    // returns. The one role given colours the figure, the icon and the chip.
    auto money = [&](const char* key, double v, const ColorRole& c, const QString& icon) {
        wrap->addWidget(projectionChip(icon, tx(key), countUp(v, moneyFormat(), in(value, c)), c));
    };
    money("reports.potential_revenue_short", reportReal(map, "potentialRevenue"), ReportPalette::green,
          QStringLiteral("trending_up"));
    money("reports.projected_expenses_short", reportReal(map, "projectedExpenses"), ReportPalette::amber,
          QStringLiteral("schedule"));
    wrap->addWidget(projectionChip(
        QStringLiteral("person_add"), tx("reports.new_clients"),
        countUp(
            double(reportCount(map, "newClients")),
            [](double x) { return translateArgs(QStringLiteral("reports.new_client_count"), {wholeNumberText(x)}); },
            in(value, ReportPalette::cyan)),
        ReportPalette::cyan));
    money("reports.stock_value_short", reportReal(map, "stockValue"), ReportPalette::blue,
          QStringLiteral("inventory_2"));
    const int64_t low = reportCount(map, "lowStockItems");
    // With nothing low on stock the chip carries a fixed green text in place of a count, under the
    // same label and icon as the red one.
    if (low == 0) {
        wrap->addWidget(projectionChip(QStringLiteral("warning"), tx("reports.critical_stock"),
                                       new AppText(tx("reports.stock_healthy"), in(value, ReportPalette::green), 1),
                                       ReportPalette::green));
    } else {
        // The word follows the figure as it counts up: "1 item", then "2 items".
        const auto items = [](double x) {
            // While counting up, x passes through fractions, and the plural form needs a whole
            // number: at 1.4 it is chosen for 1, at 1.6 for 2.
            return translatePlural(QStringLiteral("common.item_count"), std::round(x),
                                   {{QStringLiteral("count"), wholeNumberText(x)}});
        };
        wrap->addWidget(projectionChip(QStringLiteral("warning"), tx("reports.critical_stock"),
                                       countUp(double(low), items, in(value, ReportPalette::red)), ReportPalette::red));
    }
    // Worked out from the same two figures as in jobStatsPanel, so the two places show the same
    // ratio. The role handed to expenseRatioColor is cyan here and green there, so their colours
    // can still differ.
    const double ratio = expenseRatio(reportReal(map, "totalExpenses"), reportReal(map, "totalRevenue"));
    const ColorRole& ratioColor = expenseRatioColor(ratio, ReportPalette::cyan);
    wrap->addWidget(projectionChip(QStringLiteral("percent"), tx("reports.exp_to_rev_ratio"),
                                   countUp(ratio, percentFormat(), in(value, ratioColor)), ratioColor));
    // A value of 0 or below adds no chip, unlike the figures above, which are shown even at 0.
    if (reportReal(map, "revenuePerClient") > 0)
        money("reports.revenue_per_client", reportReal(map, "revenuePerClient"), ReportPalette::blue,
              QStringLiteral("person"));
    return w;
}

// ---- export ----

// The two soft shadows under a coloured report card: the theme's shadow (black at 40 % on the
// dark theme, 8 % on the light one), then the accent at the given opacity.
QList<BoxShadow> reportAccentShadows(const QColor& accent, double opacity) {
    return {{Palette::shadow(), QPointF(0, 4), 12, 0}, {withAlpha(accent, opacity), QPointF(0, 6), 16, 0}};
}

constexpr int kStatTileIcon = 22;

// One export tile: icon and two lines of text on a gradient. The texts are ordinary child widgets,
// which Qt paints after their parent, so paintBox only has to draw what lies behind them.
class ReportStatTile : public PaintedControl {
public:
    ReportStatTile(const QString& icon, const QString& title, const QString& subtitle, const ColorRole& from,
                   const ColorRole& to, bool diagonal, std::function<void()> onTap, QWidget* parent = nullptr)
        : PaintedControl(parent), from_(from), to_(to), diagonal_(diagonal) {
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setOnTap(std::move(onTap));
        auto* h = row(this, Spacing::mdPlus, Spacing::smPlus);
        h->addWidget(new IconView(icon, kStatTileIcon, Palette::onAccent));
        auto* texts = new QWidget;
        auto* tv = column(texts, 0, Spacing::xxs);
        tv->addWidget(new MarqueeText(title, in(AppTextStyles::labelLarge(), Palette::onAccent)));
        tv->addWidget(new MarqueeText(subtitle, AppTextStyles::hint().withColor(withAlpha(Palette::onAccent(), 0.75))));
        h->addWidget(texts, 1);
    }

protected:
    CornerRadii boxRadius() const override { return CornerRadii::all(Radius::card); }
    void paintBox(QPainter& p, const QRectF& box) override {
        p.setRenderHint(QPainter::Antialiasing);
        // The order of painting matters: shadows first, as they would otherwise lie over the tile,
        // then the gradient, and the hover tint last so that it covers the gradient. The tint
        // relies on WA_Hover from the constructor for its repaints.
        for (const BoxShadow& shadow : reportStatTileShadows(from_())) paintBoxShadow(p, box, Radius::card, shadow);
        // The gradient ends at the opposite corner when diagonal and otherwise at the top right,
        // which makes it run straight across.
        QLinearGradient g(box.topLeft(), diagonal_ ? box.bottomRight() : box.topRight());
        g.setColorAt(0, from_());
        g.setColorAt(1, to_());
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(box, Radius::card, Radius::card);
        if (underMouse()) {
            p.setBrush(Palette::onAccentOverlay());
            p.drawRoundedRect(box, Radius::card, Radius::card);
        }
    }

private:
    ColorRole from_;
    ColorRole to_;
    bool diagonal_;
};

QWidget* reportExportPanel(const ReportBody::Actions& actions) {
    auto* card = new CardFrame(Palette::surface, Palette::border, Radius::panel);
    card->setObjectName(QStringLiteral("reportExportPanel"));
    card->setShadows(cardShadows);
    auto* v = column(card, 0, Spacing::mdPlus);
    // Replaces the margin of 0 given to column. The card's surface begins inside the room kept for
    // its shadows, so that room is added to the padding, and it is asked for only after
    // setShadows.
    v->setContentsMargins(QMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl) + card->shadowRoom());
    auto* title = new QWidget;
    auto* h = row(title, 0, Spacing::sm);
    h->addWidget(new IconView(QStringLiteral("download"), IconSize::md, Palette::textSecondary));
    h->addWidget(new AppText(tx("reports.export_title"), AppTextStyles::titleMedium(), 1), 1);
    v->addWidget(title);
    auto* tiles = new QWidget;
    auto* th = row(tiles, 0, Spacing::md);
    auto* pdf =
        new ReportStatTile(QStringLiteral("picture_as_pdf"), tx("reports.pdf_report"), tx("reports.pdf_subtitle"),
                           ReportPalette::red, ReportPalette::redDeep, false, actions.exportPdf);
    pdf->setObjectName(QStringLiteral("exportPdfTile"));
    auto* xlsx =
        new ReportStatTile(QStringLiteral("grid_view"), tx("reports.excel_report"), tx("reports.excel_subtitle"),
                           ReportPalette::green, ReportPalette::greenLight, true, actions.exportExcel);
    xlsx->setObjectName(QStringLiteral("exportExcelTile"));
    th->addWidget(pdf, 1);
    th->addWidget(xlsx, 1);
    v->addWidget(tiles);
    return card;
}

// One gradient KPI card.
class ReportKpiCard : public QWidget {
public:
    // Hands its two labels back through title and subtitle so that ReportsKpiOverview can give
    // them the same height on all cards. Both pointers are written through without a test and must
    // not be null.
    ReportKpiCard(const ReportsKpiOverview::Card& c, AppText** title, AppText** subtitle, QWidget* parent = nullptr)
        : QWidget(parent), from_(*c.from), to_(*c.to) {
        auto* v = column(this, ReportMetrics::cardInset, Spacing::xs);
        auto* icon = new IconView(c.icon, IconSize::md, Palette::onAccent);
        icon->setBox(IconSize::md + Spacing::md, Palette::onAccentFaint, Radius::sm);
        v->addWidget(icon, 0, Qt::AlignLeft);
        v->addSpacing(Spacing::sm);
        v->addWidget(countUp(c.value, c.percent ? percentFormat() : moneyFormat(),
                             in(AppTextStyles::headlineSmall().withWeight(700), Palette::onAccent)));
        *title =
            new AppText(tx(c.titleKey), AppTextStyles::overline().withColor(withAlpha(Palette::onAccent(), 0.8)), 1);
        v->addWidget(*title);
        *subtitle = nullptr;
        // A card without a subtitle leaves the null set above, and the overview's loops test for
        // it before using the label.
        if (!c.subtitle.isEmpty()) {
            *subtitle =
                new AppText(c.subtitle, AppTextStyles::hint().withColor(withAlpha(Palette::onAccent(), 0.7)), 1);
            v->addWidget(*subtitle);
        }
        // Takes up the height left over when the card is stretched to its row, so that the texts
        // stay together at the top.
        v->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Painting is clipped to the widget, so the card is drawn xs smaller on each side and the
        // shadows fall into that border.
        const QRectF box = QRectF(rect()).adjusted(Spacing::xs, Spacing::xs, -Spacing::xs, -Spacing::xs);
        for (const BoxShadow& shadow : reportAccentShadows(from_(), 0.22))
            paintBoxShadow(p, box, Radius::panel, shadow);
        QLinearGradient g(box.topLeft(), box.bottomRight());
        g.setColorAt(0, from_());
        g.setColorAt(1, to_());
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(box, Radius::panel, Radius::panel);
    }

private:
    ColorRole from_;
    ColorRole to_;
};

}  // namespace report_parts

using namespace report_parts;

QList<BoxShadow> reportStatTileShadows(const QColor& tint) {
    // Unlike reportAccentShadows, the strength of the tint is fixed here, and the caller chooses
    // only its colour.
    return {{Palette::shadow(), QPointF(0, 6), 12, -2}, {withAlpha(tint, 0.25), QPointF(0, 8), 20, -4}};
}

// ---- KPI overview ----

QList<ReportsKpiOverview::Card> ReportsKpiOverview::cards(const Json& map) {
    const double revenue = reportReal(map, "totalRevenue");
    const double potential = reportReal(map, "potentialRevenue");
    const double net = reportReal(map, "netProfit");
    const double margin = reportReal(map, "profitMarginPct");
    const double cost = reportReal(map, "productCost");
    // Potential revenue replaces the usual subtitle only when there is some: 500 is written as
    // "+", the amount and the label, while 0 gives the plain description.
    const QString revenueSub = potential > 0 ? QStringLiteral("+") + formatMoney(potential) + QLatin1Char(' ') +
                                                   tx("reports.potential_subtitle")
                                             : tx("reports.job_sales_revenue");
    // The limits belong to the better grade: 20 is high, 19.9 and 10 are good, and 9.9 is low, as
    // is any negative margin.
    const char* marginKey = margin >= 20   ? "reports.high_margin"
                            : margin >= 10 ? "reports.good_margin"
                                           : "reports.low_margin";
    // The order here is the order on the grid, as arrange places the cards by index. Titles are
    // translation keys, which the card translates and from which its object name is made, while
    // subtitles are finished text. A net profit of exactly 0 counts as profitable in colour and
    // wording alike.
    return {
        {QStringLiteral("reports.total_revenue"), revenue, false, QStringLiteral("trending_up"), &ReportPalette::green,
         &ReportPalette::greenLight, revenueSub},
        {QStringLiteral("reports.total_expenses"), reportReal(map, "totalExpenses"), false, QStringLiteral("money_off"),
         &ReportPalette::red, &ReportPalette::redLight,
         tx("reports.product_cost") + QStringLiteral(": ") + formatMoney(cost)},
        {QStringLiteral("reports.gross_profit"), reportReal(map, "grossProfit"), false, QStringLiteral("insights"),
         &ReportPalette::cyan, &ReportPalette::cyanLight, tx("reports.revenue_minus_cost")},
        {QStringLiteral("reports.net_profit"), net, false, QStringLiteral("account_balance_wallet"),
         net >= 0 ? &ReportPalette::blue : &ReportPalette::red,
         net >= 0 ? &ReportPalette::blueLight : &ReportPalette::redDeep,
         tx(net >= 0 ? "reports.profitable_period" : "reports.loss_period")},
        {QStringLiteral("reports.profit_margin"), margin, true, QStringLiteral("percent"), &ReportPalette::purple,
         &ReportPalette::purpleLight, tx(marginKey)},
        {QStringLiteral("reports.product_cost"), cost, false, QStringLiteral("inventory_2"), &ReportPalette::amber,
         &ReportPalette::amberDeep, tx(cost > 0 ? "reports.cogs_from_jobs" : "reports.no_products_used")},
    };
}

// Makes the cards once and remembers them with their labels in three lists of the same order. A
// card without a subtitle still adds its null, which keeps the indexes of the lists equal.
ReportsKpiOverview::ReportsKpiOverview(const Json& map, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("reportsKpiOverview"));
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(Spacing::md - 2 * Spacing::xs);  // the cards draw their shadows inside xs of room
    int i = 0;
    for (const Card& c : cards(map)) {
        AppText* title = nullptr;
        AppText* subtitle = nullptr;
        auto* card = new ReportKpiCard(c, &title, &subtitle);
        // The card for "reports.net_profit" is named "kpi_net_profit".
        card->setObjectName(QStringLiteral("kpi_") + c.titleKey.section('.', 1));
        cards_ << card;
        titles_ << title;
        subtitles_ << subtitle;
        ++i;
    }
    // Comes last because arrange needs the filled lists. At this point the window may not be known
    // yet; resizeEvent repeats the call with the real size.
    arrange();
}

void ReportsKpiOverview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

// Works in two steps, each skipped when nothing it depends on has changed: the cards are laid out
// again if the number of columns differs, and the labels are measured again if the width or the
// columns do.
void ReportsKpiOverview::arrange() {
    const int columns = windowIsNarrow(this) ? 2 : 3;
    if (columns != columns_) {
        columns_ = columns;
        // removeWidget only takes a card out of the grid; it is neither deleted nor hidden and can
        // be added again at its new place.
        for (QWidget* card : cards_) grid_->removeWidget(card);
        // The fifth card, at index 4, goes to row 1, column 1 with three columns and to row 2,
        // column 0 with two.
        for (int i = 0; i < cards_.size(); ++i) grid_->addWidget(cards_[i], i / columns, i % columns);
        // The loop runs over all three columns even when two are used, because a stretch set
        // earlier stays in the grid. Without the reset to 0 the empty third column would keep its
        // share of the width.
        for (int c = 0; c < 3; ++c) grid_->setColumnStretch(c, c < columns ? 1 : 0);
        // No width is ever -1, so this forces a new measurement even if the width is the one
        // measured last: the room for text also depends on the number of columns.
        measuredWidth_ = -1;
    }
    const int w = width();
    // The heights fixed below can change this widget's height and lead back here through
    // resizeEvent. As the width is then the same, the second call ends here.
    if (w == measuredWidth_) return;
    measuredWidth_ = w;
    // The width left for text in one card: the gaps are taken off, the rest is divided by the
    // columns, and the inset is taken off on both sides. If md were 12 and the inset 20, a width
    // of 936 in three columns would give 304 less 40, so 264.
    const int textWidth =
        (columns == 3 ? (w - 2 * Spacing::md) / 3 : (w - Spacing::md) / 2) - 2 * ReportMetrics::cardInset;
    QStringList titleTexts, subtitleTexts;
    for (AppText* t : titles_) titleTexts << t->text();
    for (AppText* s : subtitles_)
        if (s) subtitleTexts << s->text();
    // These have to be the styles ReportKpiCard gives its labels, overline for titles and hint for
    // subtitles; measuring with another font would give heights that do not fit the text.
    const QFont titleFont = AppTextStyles::overline().font();
    const QFont subtitleFont = AppTextStyles::hint().font();
    // Titles are measured together and so are subtitles, but the two groups apart: each group ends
    // up with one line count and one height, which keeps the texts of neighbouring cards level
    // even when only one of them wraps.
    const int titleLines = uniformLineCount(titleTexts, titleFont, textWidth);
    const int subtitleLines = uniformLineCount(subtitleTexts, subtitleFont, textWidth);
    const int titleHeight = uniformTextHeight(titleTexts, titleFont, titleLines, textWidth);
    const int subtitleHeight = uniformTextHeight(subtitleTexts, subtitleFont, subtitleLines, textWidth);
    for (AppText* t : titles_) {
        t->setMaxLines(titleLines);
        t->setFixedHeight(titleHeight);
    }
    for (AppText* s : subtitles_)
        if (s) {
            s->setMaxLines(subtitleLines);
            s->setFixedHeight(subtitleHeight);
        }
}

}  // namespace qw
