#pragma once
// The pieces of the reports screen: the period selector, the loading
// placeholder and the report body with its blocks. Each is rebuilt from the
// analytics map; none keeps figures of its own.
#include "core/json.h"
#include "features/reports/report_block_rules.h"
#include "features/reports/report_periods.h"
#include "ui/display/display_kit.h"

#include <QPen>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QGridLayout;
class QVariantAnimation;

namespace qw {

class AppText;
class CountUpText;
struct BoxShadow;
// The report's animated figure: 0 to the value in 1.2 s, and from the shown value to a new one.
using ReportCountUp = CountUpText;

// A card holding one chip per period; "Custom" shows the chosen days when it has them.
class ReportPeriodSelector : public CardFrame {
    Q_OBJECT
public:
    ReportPeriodSelector(const QStringList& names, const QString& selected, const std::optional<ReportRange>& custom,
                         std::function<void(const QString&)> onSelect, std::function<void()> onCustom,
                         QWidget* parent = nullptr);
    // The chip's label: the days of a chosen custom range, else the label of the name's key.
    static QString chipLabel(const QString& name, const std::optional<ReportRange>& custom);
};

// Grey shapes where the report will be while the first figures load.
class ReportLoadingPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit ReportLoadingPlaceholder(QWidget* parent = nullptr);
};

// A ring or donut drawn from sections at a sweep progress; the sweep runs once when shown.
class ReportRing : public QWidget {
    Q_OBJECT
public:
    ReportRing(QList<PieSection> sections, int side, double hole, QWidget* parent = nullptr);
    double progress() const { return progress_; }
    // Drawn complete at once, without its sweep (a ring that replaces one already swept in).
    void showWhole();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    QList<PieSection> sections_;
    int side_;
    double hole_;
    double progress_ = 0;
    QVariantAnimation* sweep_;
};

// Revenue, expenses and both profits as four bars over a zero line, with a legend.
class RevenueExpenseChart : public QWidget {
    Q_OBJECT
public:
    RevenueExpenseChart(double revenue, double expenses, double grossProfit, double netProfit,
                        QWidget* parent = nullptr);
    ChartScale scale() const { return scale_; }
    QColor barColor(int index) const;
    // The bottom axis's text at an axis value; empty off the four bars.
    static QString profitChartLabel(double axisValue);
    // A touched bar's figure as far as it has grown, in the document settings' money format, a loss
    // with its minus sign.
    QString profitChartTooltip(int bar) const;
    // The pen of the horizontal grid lines (the chart draws no vertical ones).
    static QPen profitChartGridLine(bool dark);
    // The figure shown over a touched bar: white, centred, in the label style.
    static TextStyle profitChartTooltipStyle();
    // The touched bar's figure; hidden while no bar is touched.
    AppText* tip() const { return tipText_; }
    QWidget* tipBox() const { return tipBox_; }
    // Where a bar is drawn at this moment (it grows in when first shown).
    QRectF shownBar(int bar) const { return barRect(bar, shownValue(bar)); }
    // The figure a bar stands at now: from where it started towards its own figure.
    double shownValue(int bar) const;
    // Before it grows: start each bar where the chart it replaces shows it, not at 0.
    void growFrom(const RevenueExpenseChart& shown);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRectF plotRect() const;
    QRectF barRect(int index, double value) const;
    void showTip(int bar);
    double values_[4];
    double from_[4] = {0, 0, 0, 0};
    ChartScale scale_;
    double grown_ = 0;
    QVariantAnimation* grow_;
    QWidget* tipBox_;
    AppText* tipText_;
};

// The six headline cards, three a row from a window of 600 wide, else two; every card
// reserves the same room for its title and its subtitle.
class ReportsKpiOverview : public QWidget {
    Q_OBJECT
public:
    explicit ReportsKpiOverview(const Json& map, QWidget* parent = nullptr);
    int columns() const { return columns_; }
    struct Card {
        QString titleKey;
        double value;
        bool percent;
        QString icon;
        const ColorRole* from;
        const ColorRole* to;
        QString subtitle;
    };
    static QList<Card> cards(const Json& map);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();
    QList<QWidget*> cards_;
    QList<AppText*> titles_;
    QList<AppText*> subtitles_;
    QGridLayout* grid_;
    int columns_ = 0;
    int measuredWidth_ = -1;
};

// The export tile's two shadows: the theme's shadow, then the tile's tint at 25 %.
QList<BoxShadow> reportStatTileShadows(const QColor& tint);

// The whole report in its fixed order; the two export tiles at its foot.
class ReportBody : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> exportPdf;
        std::function<void()> exportExcel;
        // Opens a record's route above the report.
        std::function<void(const QString& location)> open;
    };
    ReportBody(const Json& map, Actions actions, QWidget* parent = nullptr);
    // Before it is shown, in place of `shown`: figures and bars run from the values on screen to
    // the new ones, rings already swept in show their new sections at once.
    void continueFrom(const ReportBody& shown);

private:
    Actions actions_;
};

}  // namespace qw
