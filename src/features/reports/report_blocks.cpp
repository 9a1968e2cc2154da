/*
 * Builds the widgets of the reports screen: the strip of period chips, the grey loading
 * placeholder, and the body of section cards filled from one analytics map. Helpers in
 * report_parts make the layouts, cards and card pairs, while the ring and the chart paint
 * themselves from figures prepared by the block rules. Both hold a progress from 0 to 1 that
 * starts to move when they are shown, and they read it at each repaint. When a new body replaces
 * an old one, continueFrom pairs their animated pieces by block name and position. That call
 * belongs before the new body is shown, since a chart that has begun to grow ignores it.
 */
#include "features/reports/report_blocks.h"
#include "features/reports/report_block_parts.h"

#include "core/money.h"
#include "core/translations.h"
#include "features/payments/payment_sheet_parts.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/date_helpers.h"
#include "ui/display/app_text.h"
#include "ui/display/dashboard_pieces.h"
#include "ui/display/stat_tiles.h"
#include "ui/display/surface_card.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/lists/app_scroll_area.h"
#include "ui/marquee_text.h"
#include "ui/motion.h"
#include "ui/paint_util.h"
#include "ui/painted_control.h"
#include "ui/style/display_metrics.h"
#include "ui/style/metrics.h"
#include "ui/style/pos_style.h"
#include "ui/style/report_style.h"
#include "ui/theme_service.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace qw {

namespace report_parts {

QString tx(const QString& key) { return translate(key); }
// The key is read as Latin-1, so a literal passed here must not hold UTF-8 text.
QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// Constructing the layout with w as its parent installs it, so w must not have a layout yet: Qt
// refuses a second one and keeps the first. The same holds for row(). One margin serves all four
// sides; a caller that needs uneven ones sets them again afterwards, as the period chip and the
// chart's tip do.
QVBoxLayout* column(QWidget* w, int margin, int spacing) {
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(margin, margin, margin, margin);
    l->setSpacing(spacing);
    return l;
}

QHBoxLayout* row(QWidget* w, int margin, int spacing) {
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(margin, margin, margin, margin);
    l->setSpacing(spacing);
    return l;
}

// The role is turned into a colour here and now, so the returned style keeps that colour even if
// the role would later give another.
TextStyle in(TextStyle style, const ColorRole& color) { return style.withColor(color()); }

// A small box filled with a gradient and a white icon in it.
class GradientIconBox : public QWidget {
public:
    GradientIconBox(const QString& icon, const ColorRole& from, const ColorRole& to, QWidget* parent = nullptr)
        : QWidget(parent), icon_(icon), from_(from), to_(to) {
        // The padding added here on both sides is taken off again in paintEvent, which leaves the
        // icon a square of exactly IconSize::md. Change the two together.
        setFixedSize(IconSize::md + 2 * Spacing::sm, IconSize::md + 2 * Spacing::sm);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        // The box stores roles, not colours, and asks them at each paint, so a repaint picks up
        // whatever the role gives at that moment.
        g.setColorAt(0, from_());
        g.setColorAt(1, to_());
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(rect(), Radius::sm, Radius::sm);
        AppIcons::paint(p, QRectF(rect()).adjusted(Spacing::sm, Spacing::sm, -Spacing::sm, -Spacing::sm), icon_,
                        Palette::onAccent());
    }

private:
    QString icon_;
    ColorRole from_;
    ColorRole to_;
};

// Feeds apply from two signals: valueChanged while the animation runs, and finished with the end
// value, so the last call carries exactly that value. The owner is the context object, so Qt drops
// both connections when it is destroyed and a callback that captures it cannot run afterwards.
// Calling stop() early does not emit finished, so whoever stops an animation must set the final
// state itself, as ReportRing::showWhole does.
void followAnimation(QVariantAnimation* animation, QWidget* owner, std::function<void(double)> apply) {
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner,
                     [apply](const QVariant& value) { apply(value.toDouble()); });
    QObject::connect(animation, &QAbstractAnimation::finished, owner,
                     [animation, apply] { apply(animation->endValue().toDouble()); });
}

ReportCountUp* countUp(double value, NumberFormatter format, const TextStyle& style) {
    return new ReportCountUp(value, std::move(format), style, 1);
}

// Every block sits in a section card that carries the block's name.
QWidget* sectionCard(const QString& icon, const ColorRole& from, const ColorRole& to, const QString& title,
                     QWidget* content, const QString& name) {
    auto* card = new ReportSectionCard(icon, from, to, title, content);
    // The name is more than a label: blockOf() finds the block of an animated piece by climbing to
    // an ancestor whose object name starts with "block" or "kpi_". A card named in another way
    // would not be recognised, and its pieces could be paired wrongly in continueFrom.
    card->setObjectName(name);
    return card;
}

// Two cards in equal columns; one above the other only when the two cannot fit side by side
// (a narrow window beside the sidebar), so neither is cut off. The cards' own widths count,
// not their smallest: their texts are cut, not wrapped, below that.
class Pair : public QWidget {
public:
    Pair(QWidget* left, QWidget* right) : left_(left), right_(right) {
        layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(Spacing::lg);
        // Equal stretch gives equal columns, and the top alignment lets the shorter card keep its
        // own height instead of being pulled to that of its neighbour.
        layout_->addWidget(left, 1, Qt::AlignTop);
        layout_->addWidget(right, 1, Qt::AlignTop);
        // With an ignored horizontal policy an outer layout does not hold the pair at the width
        // its cards ask for. Without it the pair might never be made narrow enough for resizeEvent
        // to stack the cards.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    bool stacked() const { return layout_->direction() == QBoxLayout::TopToBottom; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // The wider card counts twice because the columns are equal: hints of 380 and 420 need 840
        // plus the spacing, not 800. The threshold does not depend on the current direction, so
        // stacking the cards cannot by itself flip them back.
        const int needed = 2 * std::max(left_->sizeHint().width(), right_->sizeHint().width()) + layout_->spacing();
        const auto direction = width() < needed ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
        if (direction != layout_->direction()) layout_->setDirection(direction);
    }

private:
    QWidget* left_;
    QWidget* right_;
    QBoxLayout* layout_;
};

QWidget* pair(QWidget* left, QWidget* right) { return new Pair(left, right); }

}  // namespace report_parts

using namespace report_parts;

// ---- selector ----

namespace {

// One chip of the strip. Its selected state is fixed at construction, so showing another choice
// takes newly built chips. The fade to the selected look therefore starts in the constructor, and
// an unselected chip never starts it.
class PeriodChip : public PaintedControl {
public:
    PeriodChip(const QString& label, bool custom, bool selected, std::function<void()> onTap, QWidget* parent = nullptr)
        : PaintedControl(parent), selected_(selected) {
        // Makes Qt repaint the chip when the pointer enters or leaves; paintBox picks its fill by
        // underMouse() and would otherwise show a stale one.
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setOnTap(std::move(onTap));
        auto* h = row(this, 0, Spacing::xs);
        h->setContentsMargins(Spacing::lg, Spacing::sm, Spacing::lg, Spacing::sm);
        const ColorRole& textColor = selected ? Palette::onAccent : Palette::textSecondary;
        if (custom) h->addWidget(new IconView(QStringLiteral("date_range"), IconSize::sm, textColor));
        auto* text = new AppText(label, in(AppTextStyles::labelLarge(), textColor), 1);
        h->addWidget(text);
        look_ = new QVariantAnimation(this);
        // With reduced motion the duration is 0, so the animation ends as soon as it is started
        // and the final look appears at once. The ring and the chart do the same.
        look_->setDuration(Motion::reduced() ? 0 : ReportMetrics::chipLookMs);
        look_->setEasingCurve(QEasingCurve::OutCubic);
        look_->setStartValue(0.0);
        look_->setEndValue(1.0);
        followAnimation(look_, this, [this](double v) {
            amount_ = v;
            update();
        });
        if (selected) look_->start();
    }
    bool selected() const { return selected_; }

protected:
    CornerRadii boxRadius() const override { return CornerRadii::all(Radius::control); }
    void paintBox(QPainter& p, const QRectF& box) override {
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inwards, so that the border, one unit wide and centred on its path, stays
        // inside the box instead of being cut at its edge.
        const QRectF r = box.adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(Palette::border(), 1));
        p.setBrush(underMouse() ? Palette::raised() : Palette::background());
        p.drawRoundedRect(r, Radius::control, Radius::control);
        // The selected look is laid over the plain one with opacity amount_, so the fade starts
        // from an ordinary chip: at 0.25 the gradient covers the plain fill by a quarter.
        if (selected_) {
            p.setOpacity(amount_);
            paintBoxShadow(p, r, Radius::control, {withAlpha(ReportPalette::blue(), 0.3), QPointF(0, 2), 8, 0});
            QLinearGradient g(r.topLeft(), r.topRight());
            g.setColorAt(0, ReportPalette::blue());
            g.setColorAt(1, ReportPalette::blueLight());
            p.setPen(Qt::NoPen);
            p.setBrush(g);
            p.drawRoundedRect(r, Radius::control, Radius::control);
            // The painter belongs to the caller, so the opacity is put back before anything else
            // is drawn with it.
            p.setOpacity(1);
        }
    }

private:
    bool selected_;
    double amount_ = 0;
    QVariantAnimation* look_;
};

}  // namespace

// The custom chip shows its dates once a range is given; without one it falls back to the period's
// label, like the other chips.
QString ReportPeriodSelector::chipLabel(const QString& name, const std::optional<ReportRange>& custom) {
    if (name == ReportPeriodName::custom && custom) return reportRangeText(*custom);
    return reportPeriodLabel(name);
}

ReportPeriodSelector::ReportPeriodSelector(const QStringList& names, const QString& selected,
                                           const std::optional<ReportRange>& custom,
                                           std::function<void(const QString&)> onSelect, std::function<void()> onCustom,
                                           QWidget* parent)
    : CardFrame(Palette::surface, Palette::border, Radius::panel, parent) {
    auto* v = column(this, Spacing::xl, Spacing::lg);
    auto* header = new QWidget;
    auto* h = row(header, 0, Spacing::md);
    h->addWidget(new GradientIconBox(QStringLiteral("calendar_today"), ReportPalette::blue, ReportPalette::blueLight));
    h->addWidget(new AppText(tx("reports.select_period"), AppTextStyles::titleMedium(), 1), 1);
    v->addWidget(header);
    auto* strip = new QWidget;
    auto* sh = row(strip, 0, Spacing::sm);
    for (const QString& name : names) {
        const bool isCustom = name == ReportPeriodName::custom;
        // The custom chip calls onCustom, which takes no name, while the others report theirs.
        // Callback and name are captured by value, because both the parameters and the loop's
        // reference are gone by the time a chip is tapped.
        std::function<void()> tap = isCustom ? onCustom : std::function<void()>([onSelect, name] { onSelect(name); });
        auto* chip = new PeriodChip(chipLabel(name, custom), isCustom, name == selected, tap);
        // Spaces are removed, so a period named "a b" would give "periodChip_ab". Two names that
        // differ only in spaces would share one object name.
        chip->setObjectName(QStringLiteral("periodChip_") + QString(name).remove(QLatin1Char(' ')));
        // The strip scrolls sideways instead of squeezing the chips' labels away.
        chip->setMinimumWidth(chip->sizeHint().width());
        sh->addWidget(chip);
    }
    // The scroll area widens the strip to its viewport; the stretch takes the spare width, so the
    // chips stay together at the leading edge.
    sh->addStretch(1);
    auto* scroll = new AppScrollArea(strip, Qt::Horizontal);
    scroll->setWidgetResizable(true);
    // Measured after the loop, because the strip has its real height only once the chips are in
    // it.
    scroll->setFixedHeight(strip->sizeHint().height() + Spacing::sm);
    v->addWidget(scroll);
}

// ---- placeholder ----

namespace {
class GreyBlock : public QWidget {
public:
    explicit GreyBlock(int height) { setFixedHeight(height); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::raised());
        p.drawRoundedRect(QRectF(rect()), Radius::panel, Radius::panel);
    }
};
}  // namespace

ReportLoadingPlaceholder::ReportLoadingPlaceholder(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("reportsPlaceholder"));
    auto* v = column(this, 0, Spacing::lg);
    // Created without a parent, like the blocks in it: the layouts take the widgets over, so they
    // are deleted together with the placeholder.
    auto* cards = new QWidget;
    auto* h = row(cards, 0, Spacing::md);
    for (int i = 0; i < 4; ++i) h->addWidget(new GreyBlock(ReportMetrics::placeholderBlock), 1);
    v->addWidget(cards);
    v->addWidget(new GreyBlock(ReportMetrics::chartHeight));
    v->addWidget(new SpinnerView(DisplayMetrics::loadingMoreSide, DisplayMetrics::spinnerStroke), 0, Qt::AlignCenter);
}

// ---- ring ----

ReportRing::ReportRing(QList<PieSection> sections, int side, double hole, QWidget* parent)
    : QWidget(parent), sections_(std::move(sections)), side_(side), hole_(hole) {
    setFixedSize(side, side);
    // Only prepared here. showEvent starts it, so the sweep is not spent while the ring is still
    // hidden and showWhole() can skip it beforehand.
    sweep_ = new QVariantAnimation(this);
    sweep_->setDuration(Motion::reduced() ? 0 : ReportMetrics::countUpMs);
    sweep_->setEasingCurve(Motion::easeOutCubic());
    sweep_->setStartValue(0.0);
    sweep_->setEndValue(1.0);
    followAnimation(sweep_, this, [this](double v) {
        progress_ = v;
        update();
    });
}

// Jumps to the finished ring. The progress is set by hand because stop() emits no finished signal,
// and as it is then no longer 0, a later showEvent does not start the sweep.
void ReportRing::showWhole() {
    sweep_->stop();
    progress_ = 1;
    update();
}

void ReportRing::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Starts the sweep only from the very beginning, so hiding and showing a ring that has already
    // moved does not replay it.
    if (sweep_->state() != QAbstractAnimation::Running && progress_ == 0) sweep_->start();
}

void ReportRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QList<PieSection> shown = sweepPieSections(sections_, progress_);
    double total = 0;
    for (const PieSection& s : shown) total += s.value;
    // Nothing is drawn without a positive total, which is also the divisor of the spans below.
    if (total <= 0) return;
    const QRectF outer = QRectF(rect()).adjusted(1, 1, -1, -1);
    // The arc is drawn as a thick stroke along the middle of the band, with hole_ as the inner
    // radius. For a side of 102 and a hole of 30, outer is 100 wide, the thickness is 50 - 30 =
    // 20, and mid has radius 40, so the stroke covers 30 to 50.
    const double thickness = outer.width() / 2 - hole_;
    const QRectF mid = outer.adjusted(thickness / 2, thickness / 2, -thickness / 2, -thickness / 2);
    double angle = 90;  // from the top, clockwise
    // Degrees left open between neighbours, half taken from each end of a section. A lone section
    // gets no gap and closes into a full ring.
    const double gap = shown.size() > 1 ? 2.0 : 0.0;
    for (const PieSection& s : shown) {
        const double span = s.value / total * 360;
        // The transparent section that stands for the part not yet swept is skipped here but still
        // uses up its angle below. A section no wider than the gap is skipped too, as its arc
        // would have no length or a reversed one.
        if (s.color.alpha() > 0 && span > gap) {
            p.setPen(QPen(s.color, thickness, Qt::SolidLine, Qt::FlatCap));
            // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three
            // o'clock, hence the negative span. A first section with a quarter of the total spans
            // 90 degrees and, with the gap, runs from 89 down to 1.
            p.drawArc(mid, int((angle - gap / 2) * 16), int(-(span - gap) * 16));
            // Titles need more than 18 degrees, which is 5% of the total. They are centred on the
            // middle of the band.
            if (!s.title.isEmpty() && span > 18) {
                const double a = qDegreesToRadians(angle - span / 2);
                const QPointF c =
                    mid.center() + QPointF(std::cos(a) * mid.width() / 2, -std::sin(a) * mid.height() / 2);
                p.setPen(Palette::onAccent());
                p.setFont(AppTextStyles::labelLarge().font());
                p.drawText(QRectF(c.x() - 30, c.y() - 10, 60, 20), Qt::AlignCenter, s.title);
            }
        }
        angle -= span;
    }
}

// ---- chart ----

RevenueExpenseChart::RevenueExpenseChart(double revenue, double expenses, double grossProfit, double netProfit,
                                         QWidget* parent)
    : QWidget(parent),
      values_{revenue, expenses, grossProfit, netProfit},
      scale_(revenueChartScale(revenue, expenses, grossProfit, netProfit)) {
    setObjectName(QStringLiteral("profitChart"));
    setMouseTracking(true);
    auto* v = column(this, 0, 0);
    // Keeps the upper part free for the painted plot and its labels. plotRect() uses the same
    // height expression, so a change to one must be made to the other or the legend and the bars
    // will overlap or drift apart.
    v->addSpacing(ReportMetrics::chartHeight - ReportMetrics::legendSwatch * 4);
    auto* legend = new QWidget;
    auto* wrap = new WrapLayout(Spacing::lg, Spacing::sm, legend);  // entries 16 apart, wrapped rows 8
    wrap->setContentsMargins(0, Spacing::smPlus, 0, 0);
    for (int i = 0; i < 4; ++i) {
        auto* item = new QWidget;
        item->setMaximumWidth(ReportMetrics::legendItemMaxWidth);
        auto* h = row(item, 0, Spacing::xs);
        auto* swatch = new QWidget;
        swatch->setFixedSize(ReportMetrics::legendSwatch, ReportMetrics::legendSwatch);
        swatch->setAutoFillBackground(true);
        QPalette pal = swatch->palette();
        // The fill comes from the Window colour, which is painted because autoFillBackground is
        // on. barColor() reads values_, which the initialiser list has already set.
        pal.setColor(QPalette::Window, barColor(i));
        swatch->setPalette(pal);
        h->addWidget(swatch);
        h->addWidget(new MarqueeText(profitChartLabel(i), AppTextStyles::hint()));
        wrap->addWidget(item);
    }
    v->addWidget(legend);
    grow_ = new QVariantAnimation(this);
    grow_->setDuration(Motion::reduced() ? 0 : ReportMetrics::chartMoveMs);
    grow_->setEasingCurve(Motion::easeOutCubic());
    grow_->setStartValue(0.0);
    grow_->setEndValue(1.0);
    followAnimation(grow_, this, [this](double v) {
        grown_ = v;
        update();
    });
    tipBox_ = new CardFrame(ReportPalette::chartTip, ReportPalette::chartTip, Radius::sm, this);
    tipBox_->setObjectName(QStringLiteral("profitChartTip"));
    // The tip lies over the chart, so mouse moves must pass through it; otherwise it would take
    // the moves that decide which bar is hovered.
    tipBox_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* tipColumn = column(tipBox_, 0, 0);
    tipColumn->setContentsMargins(Spacing::sm, Spacing::xs, Spacing::sm, Spacing::xs);
    tipText_ = new AppText(QString(), profitChartTooltipStyle(), 1);
    tipText_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    tipText_->setLayoutDirection(Qt::LeftToRight);
    tipColumn->addWidget(tipText_);
    // The tip is in no layout: showTip() sizes and places it. The explicit hide keeps it from
    // appearing together with the chart.
    tipBox_->hide();
}

QPen RevenueExpenseChart::profitChartGridLine(bool dark) { return QPen(ReportPalette::emptyRing.forMode(dark), 1); }

TextStyle RevenueExpenseChart::profitChartTooltipStyle() {
    return AppTextStyles::labelLarge().withColor(ReportPalette::chartTipText());
}

// Serves both the painted labels and the legend. The order of the keys must match values_, because
// the index that comes back picks the key: 2.7 is cut to 2 and gives the gross profit label, while
// 4 lies past the last bar and gives an empty string.
QString RevenueExpenseChart::profitChartLabel(double axisValue) {
    static const char* const keys[] = {"common.revenue", "reports.expenses_short", "reports.gross_profit_short",
                                       "reports.net_profit_short"};
    const std::optional<int> bar = profitChartBarAt(axisValue);
    return bar ? tx(keys[*bar]) : QString();
}

QString RevenueExpenseChart::profitChartTooltip(int bar) const {
    if (bar < 0 || bar >= 4) return QString();
    // Once fully grown the stored figure is used directly, so no rounding from the interpolation
    // can reach the displayed amount.
    const double reached = grown_ >= 1 ? values_[bar] : shownValue(bar);
    return formatMoney(reached == 0 ? 0.0 : reached);  // no "-0" for a loss that has not grown yet
}

QColor RevenueExpenseChart::barColor(int index) const {
    switch (index) {
    case 0: return ReportPalette::green();
    case 1: return ReportPalette::red();
    case 2: return ReportPalette::cyan();
    // The net profit bar changes colour with its sign, and zero counts as profit. The legend's
    // swatch is coloured once in the constructor by the same rule, so the two agree.
    default: return values_[3] >= 0 ? ReportPalette::blue() : ReportPalette::red();
    }
}

void RevenueExpenseChart::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // As with the ring, only a chart that has not moved yet starts to grow; showing it again later
    // leaves it as it stands.
    if (grown_ == 0 && grow_->state() != QAbstractAnimation::Running) grow_->start();
}

// The figure a bar stands at now, between its start and its goal: from 100 to 200 with grown_ at
// 0.5 gives 150. Painting, hovering and the tip all go through it, so they agree while the bars
// move.
double RevenueExpenseChart::shownValue(int bar) const { return from_[bar] + (values_[bar] - from_[bar]) * grown_; }

// Lets the bars start from where those of the other chart stand at this moment, even in the middle
// of their growth. Once this chart has begun to grow the call does nothing, because changing the
// start then would make the bars jump.
void RevenueExpenseChart::growFrom(const RevenueExpenseChart& shown) {
    if (grown_ > 0) return;
    for (int i = 0; i < 4; ++i) from_[i] = shown.shownValue(i);
    update();
}

// The plot ends one label band above the space reserved in the constructor; paintEvent writes the
// bar labels below it.
QRectF RevenueExpenseChart::plotRect() const {
    return QRectF(0, Spacing::sm, width(),
                  ReportMetrics::chartHeight - ReportMetrics::legendSwatch * 4 - ReportMetrics::chartLabelBand -
                      Spacing::sm);
}

// Maps a value to a rectangle between the zero line and the value's height. With a scale from 120
// to -60 and a plot 180 high, zero lies 120 below the plot's top; 60 gives a bar from 60 to 120
// and -30 one from 120 to 150. The min and max keep the rectangle upright for a loss. The range is
// never 0, since the scale's top is at least 1.2.
QRectF RevenueExpenseChart::barRect(int index, double value) const {
    const QRectF plot = plotRect();
    const double range = scale_.top - scale_.bottom;
    const double zeroY = plot.top() + plot.height() * (scale_.top / range);
    const double y = plot.top() + plot.height() * ((scale_.top - value) / range);
    const double slot = plot.width() / 4;
    const double x = plot.left() + slot * index + (slot - ReportMetrics::chartBarWidth) / 2;
    return QRectF(QPointF(x, std::min(y, zeroY)), QPointF(x + ReportMetrics::chartBarWidth, std::max(y, zeroY)));
}

void RevenueExpenseChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF plot = plotRect();
    p.setPen(profitChartGridLine(ThemeService::instance().isDark()));
    for (int i = 0; i <= 4; ++i) {
        const double y = plot.top() + plot.height() * i / 4.0;
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    for (int i = 0; i < 4; ++i) {
        const QRectF bar = barRect(i, shownValue(i));
        if (bar.height() > 0) {
            const QColor c = barColor(i);
            QLinearGradient g(bar.topLeft(), bar.bottomLeft());
            g.setColorAt(0, c);
            g.setColorAt(1, withAlpha(c, 0.7));
            QPainterPath path;
            // Limited to the bar's height, so a bar that has just begun to grow does not get
            // corners taller than itself.
            const double r = std::min<double>(ReportMetrics::chartBarRadius, bar.height());
            // The end away from the zero line is rounded.
            if (values_[i] >= 0) {
                path.moveTo(bar.bottomLeft());
                path.lineTo(bar.left(), bar.top() + r);
                path.quadTo(bar.topLeft(), QPointF(bar.left() + r, bar.top()));
                path.lineTo(bar.right() - r, bar.top());
                path.quadTo(bar.topRight(), QPointF(bar.right(), bar.top() + r));
                path.lineTo(bar.bottomRight());
            } else {
                path.moveTo(bar.topLeft());
                path.lineTo(bar.left(), bar.bottom() - r);
                path.quadTo(bar.bottomLeft(), QPointF(bar.left() + r, bar.bottom()));
                path.lineTo(bar.right() - r, bar.bottom());
                path.quadTo(bar.bottomRight(), QPointF(bar.right(), bar.bottom() - r));
                path.lineTo(bar.topRight());
            }
            path.closeSubpath();
            p.fillPath(path, g);
        }
        const double slot = plot.width() / 4;
        p.setPen(Palette::textSecondary());
        p.setFont(AppTextStyles::hint().font());
        p.drawText(QRectF(plot.left() + slot * i, plot.bottom() + Spacing::xsPlus, slot, ReportMetrics::chartLabelBand),
                   Qt::AlignHCenter | Qt::AlignTop, profitChartLabel(i));
    }
}

void RevenueExpenseChart::mouseMoveEvent(QMouseEvent* event) {
    for (int i = 0; i < 4; ++i) {
        // The target is wider than the bar and reaches above it, so a very short bar can still be
        // hit. Where two targets overlap, the bar further left wins because the loop stops at the
        // first match.
        const QRectF bar = barRect(i, shownValue(i)).adjusted(-Spacing::xs, -Spacing::xl, Spacing::xs, 0);
        if (bar.contains(event->position())) {
            showTip(i);
            return;
        }
    }
    tipBox_->hide();
}

void RevenueExpenseChart::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    tipBox_->hide();
}

void RevenueExpenseChart::showTip(int bar) {
    // The figure the bar has reached at this moment, as it is drawn.
    tipText_->setText(profitChartTooltip(bar));
    // The new text may change the tip's size, and both positions below need the new width and
    // height.
    tipBox_->adjustSize();
    const QRectF shown = shownBar(bar);
    // Centred over the bar but kept inside the chart: with a chart 300 wide, a tip of 80 and a bar
    // centred at 280, 240 becomes 220. The inner max keeps the upper limit from falling below 0
    // when the tip is wider than the chart, since std::clamp requires ordered limits.
    const int x = std::clamp(int(std::lround(shown.center().x() - tipBox_->width() / 2.0)), 0,
                             std::max(0, width() - tipBox_->width()));
    const int y = std::max(0, int(shown.top()) - tipBox_->height() - Spacing::xs);
    tipBox_->move(x, y);
    tipBox_->show();
    tipBox_->raise();
}

// ---- body ----

ReportBody::ReportBody(const Json& map, Actions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
    auto* v = column(this, 0, Spacing::lg);
    // Taken from the member, because the parameter has already been moved from.
    const auto open = actions_.open;
    namespace P = ReportPalette;
    v->addWidget(new ReportsKpiOverview(map));
    v->addWidget(
        pair(sectionCard(QStringLiteral("analytics"), P::blue, P::blueLight,
                         tx("reports.total_revenue") + QStringLiteral(" vs ") + tx("reports.total_expenses"),
                         new RevenueExpenseChart(reportReal(map, "totalRevenue"), reportReal(map, "totalExpenses"),
                                                 reportReal(map, "grossProfit"), reportReal(map, "netProfit")),
                         QStringLiteral("blockChart")),
             sectionCard(QStringLiteral("work"), P::purple, P::purpleLight, tx("common.jobs"), jobStatsPanel(map),
                         QStringLiteral("blockJobs"))));
    v->addWidget(
        pair(sectionCard(QStringLiteral("account_balance"), P::cyan, P::cyanLight, tx("reports.receivables_payables"),
                         receivablesPayablesPanel(map, open), QStringLiteral("blockReceivables")),
             sectionCard(QStringLiteral("payments"), P::green, P::greenLight, tx("reports.payment_methods"),
                         paymentMethodSplit(reportReal(map, "cashRevenue"), reportReal(map, "digitalRevenue")),
                         QStringLiteral("blockPaymentMethods"))));
    // This block and the two point-of-sale lists depend on the map, so two bodies may hold
    // different sets of blocks. continueFrom copes because it matches by block name and not by
    // place in the whole body.
    if (showInventoryPurchases(map))
        v->addWidget(sectionCard(QStringLiteral("warehouse"), P::teal, P::tealLight, tx("reports.inventory_purchases"),
                                 inventoryPurchasesPanel(map, open), QStringLiteral("blockPurchases")));
    v->addWidget(sectionCard(QStringLiteral("point_of_sale"), P::green, P::greenLight, tx("reports.pos_sales"),
                             posSalesPanel(map), QStringLiteral("blockPosSales")));
    if (showPosTopLists(map))
        v->addWidget(
            pair(sectionCard(QStringLiteral("storefront"), P::blue, P::blueLight, tx("reports.pos_top_clients"),
                             posTopClientsPanel(map, open), QStringLiteral("blockPosTopClients")),
                 sectionCard(QStringLiteral("sell"), P::purple, P::purpleLight, tx("reports.pos_top_products"),
                             rankedListPanel(map,
                                             {"posTopProducts", "name", "quantity", QStringLiteral("×"), &P::purple,
                                              "reports.no_product_data_in_period", QStringLiteral("/inventory/")},
                                             open),
                             QStringLiteral("blockPosTopProducts"))));
    v->addWidget(pair(sectionCard(QStringLiteral("people"), P::blue, P::blueLight, tx("reports.top_clients"),
                                  rankedListPanel(map,
                                                  {"topClients", "name", "revenue", QString(), &P::blue,
                                                   "reports.no_client_data_in_period", QStringLiteral("/clients/")},
                                                  open),
                                  QStringLiteral("blockTopClients")),
                      sectionCard(QStringLiteral("inventory_2"), P::purple, P::purpleLight, tx("reports.top_products"),
                                  rankedListPanel(map,
                                                  {"topProducts", "name", "quantity", QStringLiteral("×"), &P::purple,
                                                   "reports.no_product_data_in_period", QStringLiteral("/inventory/")},
                                                  open),
                                  QStringLiteral("blockTopProducts"))));
    v->addWidget(
        pair(sectionCard(QStringLiteral("local_offer"), P::amber, P::amberLight, tx("reports.expense_by_category"),
                         expenseCategoryPanel(map), QStringLiteral("blockExpenseCategories")),
             sectionCard(QStringLiteral("local_offer"), P::purple, P::purpleLight, tx("reports.top_job_types_title"),
                         rankedListPanel(map,
                                         {"topJobTypes", "title", "revenue", QString(), &P::purple,
                                          "reports.no_job_types", QString()},
                                         open),
                         QStringLiteral("blockJobTypes"))));
    v->addWidget(sectionCard(QStringLiteral("date_range"), P::cyan, P::cyanLight, tx("reports.weekday_weekend_dist"),
                             weekdayWeekendPanel(reportCount(map, "weekdayJobs"), reportCount(map, "weekendJobs")),
                             QStringLiteral("blockWeekdays")));
    v->addWidget(sectionCard(QStringLiteral("receipt"), P::red, P::redLight, tx("reports.tax_summary"),
                             taxSummaryPanel(map), QStringLiteral("blockTax")));
    v->addWidget(sectionCard(QStringLiteral("insights"), P::green, P::greenDeep, tx("reports.projections"),
                             projectionsPanel(map), QStringLiteral("blockProjections")));
    v->addWidget(reportExportPanel(actions_));
}

namespace {

// The block a piece belongs to: its nearest section card or headline card.
QString blockOf(const QWidget* piece, const QWidget* body) {
    // Starts at the parent and stops at the body, so the nearest matching ancestor wins and a
    // piece's own name does not count. A piece outside any such card gets an empty name.
    for (const QWidget* p = piece->parentWidget(); p && p != body; p = p->parentWidget()) {
        const QString name = p->objectName();
        if (name.startsWith(QLatin1String("block")) || name.startsWith(QLatin1String("kpi_"))) return name;
    }
    return QString();
}

// The pieces of one kind by block and their order in it; both bodies are built in the same order.
template <class T> QHash<QString, T*> piecesOf(const QWidget* body) {
    // The body may be const, yet the pieces come back mutable: the same function reads the old
    // body and gives the new one's pieces to be changed.
    QHash<QString, T*> out;
    QHash<QString, int> seen;
    for (QWidget* w : body->findChildren<QWidget*>()) {
        auto* piece = dynamic_cast<T*>(w);
        if (!piece) continue;
        const QString block = blockOf(piece, body);
        // The key is the block name and a running number within it, so the second figure in the
        // jobs card becomes "blockJobs#1". A new piece placed ahead of others of its kind in a
        // block shifts their numbers and so changes what they are paired with.
        out.insert(block + QLatin1Char('#') + QString::number(seen[block]++), piece);
    }
    return out;
}

}  // namespace

// Hands the visible state of the old body to this one, so that figures and bars move on from what
// the user sees instead of starting over. A piece without a counterpart gives a null lookup and
// keeps its own start. The old body is only read, but must still exist during the call.
void ReportBody::continueFrom(const ReportBody& shown) {
    const auto figures = piecesOf<ReportCountUp>(&shown);
    for (auto [key, figure] : piecesOf<ReportCountUp>(this).asKeyValueRange())
        if (const ReportCountUp* old = figures.value(key)) figure->startFrom(old->shownValue());
    const auto bars = piecesOf<GrowBar>(&shown);
    for (auto [key, bar] : piecesOf<GrowBar>(this).asKeyValueRange())
        if (const GrowBar* old = bars.value(key)) bar->startFrom(old->shown());
    const auto rings = piecesOf<ReportRing>(&shown);
    // A ring has no starting state to take over. If the old one had finished its sweep, the new
    // one appears whole; if it was still sweeping, the new ring makes its own sweep from the
    // start.
    for (auto [key, ring] : piecesOf<ReportRing>(this).asKeyValueRange())
        if (const ReportRing* old = rings.value(key); old && old->progress() >= 1) ring->showWhole();
    const auto charts = piecesOf<RevenueExpenseChart>(&shown);
    for (auto [key, chart] : piecesOf<RevenueExpenseChart>(this).asKeyValueRange())
        if (const RevenueExpenseChart* old = charts.value(key)) chart->growFrom(*old);
}

}  // namespace qw
