#pragma once
// One line of chips that pans slowly to its end and back when it is wider than its box,
// so every chip can be read without scrolling by hand. It stands at its start when the
// chips fit or the desktop asks for reduced motion. The user cannot scroll it.
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace qw {

// One cycle: a pause, the pan to the end, a pause, the pan back.
struct AutoScrollTiming {
    int scrollMs = 0;  // overflow at 22 px/s, kept within 2,000 .. 30,000
    int cycleMs = 0;   // two pans and two pauses of 1,200 ms
};
AutoScrollTiming autoScrollTiming(double overflow);
// The offset at animation value v (0 .. 1) of a cycle of cycleMs over maxExtent.
double autoScrollOffset(double v, int cycleMs, double maxExtent);

class AutoScrollRow : public QWidget {
    Q_OBJECT
public:
    static constexpr double kSpeed = 22;
    static constexpr int kPauseMs = 1200;

    explicit AutoScrollRow(QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return child_; }
    double offset() const { return offset_; }
    double maxExtent() const { return maxExtent_; }
    bool cycling() const;
    int cycleMsForTest() const;

    // Measures at once instead of at the end of the event round (tests).
    void measureNow() { measure(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleMeasure();
    void measure();
    void jumpTo(double offset);
    void onTick();

    QPointer<QWidget> child_;
    QVariantAnimation* cycle_;
    double maxExtent_ = 0;
    double offset_ = 0;
    bool hasDuration_ = false;
    bool measureQueued_ = false;
};

}  // namespace qw
