#pragma once
// What the report blocks share: small layout and text helpers, the growing bar, and the panels
// the report body lays out (report_panels.cpp).
#include "core/json.h"
#include "features/reports/report_blocks.h"
#include "ui/app_colors.h"
#include "ui/app_text_styles.h"
#include "ui/display/dashboard_pieces.h"
#include "ui/motion.h"
#include "ui/style/metrics.h"
#include "ui/style/report_style.h"

#include <QBoxLayout>
#include <QPainter>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>
#include <algorithm>
#include <functional>

namespace qw::report_parts {

QString tx(const QString& key);
QString tx(const char* key);
QVBoxLayout* column(QWidget* w, int margin = 0, int spacing = 0);
QHBoxLayout* row(QWidget* w, int margin = 0, int spacing = Spacing::sm);
TextStyle in(TextStyle style, const ColorRole& color);
// Hands each value of the animation to `apply`, and its end value once it finishes: an
// animation of no length (reduced motion) finishes without any value change.
void followAnimation(QVariantAnimation* animation, QWidget* owner, std::function<void(double)> apply);
ReportCountUp* countUp(double value, NumberFormatter format, const TextStyle& style);

// A thin track with a fill that grows to its fraction once shown.
class GrowBar : public QWidget {
public:
    GrowBar(double fraction, const ColorRole& color, double trackAlpha, double fillAlpha, int durationMs,
            QWidget* parent = nullptr)
        : QWidget(parent),
          target_(std::clamp(fraction, 0.0, 1.0)),
          color_(color),
          trackAlpha_(trackAlpha),
          fillAlpha_(fillAlpha) {
        setFixedHeight(ReportMetrics::barHeight);
        anim_ = new QVariantAnimation(this);
        anim_->setDuration(Motion::reduced() ? 0 : durationMs);
        anim_->setEasingCurve(Motion::easeOutCubic());
        anim_->setStartValue(0.0);
        anim_->setEndValue(target_);
        followAnimation(anim_, this, [this](double v) {
            shown_ = v;
            update();
        });
    }
    double shown() const { return shown_; }
    // Before it is first shown: grow from this fill instead of from empty.
    void startFrom(double fraction) {
        if (started_) return;
        shown_ = std::clamp(fraction, 0.0, 1.0);
        anim_->setStartValue(shown_);
    }

protected:
    void showEvent(QShowEvent* e) override {
        QWidget::showEvent(e);
        if (!started_) {
            started_ = true;
            anim_->start();
        }
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const double r = height() / 2.0;
        p.setBrush(withAlpha(color_(), trackAlpha_));
        p.drawRoundedRect(QRectF(rect()), r, r);
        if (shown_ > 0) {
            p.setBrush(withAlpha(color_(), fillAlpha_));
            p.drawRoundedRect(QRectF(0, 0, width() * shown_, height()), r, r);
        }
    }

private:
    double target_;
    double shown_ = 0;
    bool started_ = false;
    ColorRole color_;
    double trackAlpha_;
    double fillAlpha_;
    QVariantAnimation* anim_;
};

struct RankedList {
    const char* rows;
    const char* labelKey;
    const char* valueKey;
    QString unit;  // empty: money
    const ColorRole* color;
    const char* emptyKey;
    QString route;  // "/clients/" etc.; empty: rows open nothing
};

// The blocks of the report body.
QWidget* jobStatsPanel(const Json& map);
QWidget* receivablesPayablesPanel(const Json& map, const std::function<void(const QString&)>& open);
QWidget* paymentMethodSplit(double cash, double digital);
QWidget* taxSummaryPanel(const Json& map);
QWidget* posSalesPanel(const Json& map);
QWidget* rankedListPanel(const Json& map, const RankedList& spec, const std::function<void(const QString&)>& open);
QWidget* posTopClientsPanel(const Json& map, const std::function<void(const QString&)>& open);
QWidget* expenseCategoryPanel(const Json& map);
QWidget* inventoryPurchasesPanel(const Json& map, const std::function<void(const QString&)>& open);
QWidget* weekdayWeekendPanel(int64_t weekday, int64_t weekend);
QWidget* projectionsPanel(const Json& map);
QWidget* reportExportPanel(const ReportBody::Actions& actions);

}  // namespace qw::report_parts
