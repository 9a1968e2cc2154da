#pragma once
#include <QVariantAnimation>
#include <QWidget>
#include <optional>

#include "ui/painters.h"

namespace qw {

// A glowing segment that runs around the outline of its box, one loop per perimeter at
// 170 px per second. It sits over its parent's content and takes no input.
class RunningBorder : public QWidget {
    Q_OBJECT
public:
    explicit RunningBorder(QList<QColor> colors, CornerRadii radius, bool closedOutline = true,
                           QWidget* parent = nullptr);

    // Called by the painter with every canvas size it paints.
    void updateSize(const QSizeF& size);
    // Gives the loop its new period (restarting it when the period changes).
    void applyDuration(int ms);
    // One loop in `ms` whatever the box's size: the size rule no longer changes the period.
    void setFixedDuration(int ms);
    // How the light is laid over what is below (additive on dark backgrounds).
    void setBlendMode(QPainter::CompositionMode mode);
    void setColors(QList<QColor> colors);
    // The whole outline, or the top edge and both sides.
    bool closedOutline() const { return closed_; }

    int currentDuration() const { return duration_; }
    int loopPeriod() const { return loop_->duration(); }
    bool running() const { return loop_->state() == QAbstractAnimation::Running; }
    double progress() const { return loop_->currentValue().toDouble(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void ensureRunning();
    QList<QColor> colors_;
    CornerRadii radius_;
    const bool closed_;
    QPainter::CompositionMode blend_ = QPainter::CompositionMode_SourceOver;
    std::optional<QSizeF> lastSize_;
    static constexpr int kFallbackPeriodMs = 3000;
    int duration_ = kFallbackPeriodMs;
    std::optional<int> fixed_;
    QVariantAnimation* loop_;
};

}  // namespace qw
