#pragma once
#include <QObject>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <cmath>
#include <limits>

#include "ui/amount_mask.h"
#include "ui/app_text_styles.h"

namespace qw {

// Loop timing of a scrolling text of a measured width.
struct MarqueeTiming {
    double cycleDistance = 0;  // measured width + gap
    int scrollMs = 0;          // cycle / speed, clamped to 2,500..58,000
    int totalMs = 0;           // scroll + 1,200 ms pause
    double pauseShare = 0;     // 1,200 / total
};
MarqueeTiming marqueeTiming(double measuredWidth, double gap, double speed);
// Horizontal offset at controller value t (negative: moved left).
double marqueeOffset(const MarqueeTiming& timing, double t, Qt::LayoutDirection direction);
// Whether a text of this width scrolls in maxWidth (overflow above 0.5 px, motion allowed).
bool marqueeShouldScroll(double measuredWidth, double maxWidth, bool reducedMotion);
// The still text wrapped into at most maxLines lines of `width`; what does not fit is cut
// from the last line, which ends in an ellipsis when `ellipsis` is set.
QStringList marqueeStillLines(const QString& text, const QFont& font, double width, int maxLines, bool ellipsis);

// The text layout and loop of a marquee, painted by its owner (MarqueeText, AppButton).
// What it shows is the text with money amounts masked while a scope above its context hides
// them.
class MarqueeEngine : public QObject {
    Q_OBJECT
public:
    explicit MarqueeEngine(QObject* parent = nullptr);

    void setText(const QString& text);
    // The widget whose amount-hiding scope applies (the owner).
    void setContext(QWidget* context);
    // Recomputes the masked text; a different result is measured anew and restarts the loop.
    void refreshMasked();
    void setStyle(const TextStyle& style);
    void setGap(double gap) { gap_ = gap; }
    void setSpeed(double speed) { speed_ = speed; }
    void setMaxLines(int lines) { maxLines_ = std::max(1, lines); }
    void setAlignment(Qt::Alignment a) { align_ = a; }
    void setDirection(Qt::LayoutDirection d) { direction_ = d; }

    // The text as shown (masked when amounts are hidden) and as given.
    QString text() const { return text_; }
    QString sourceText() const { return source_; }
    // Runs the layout steps for an offered width (infinity: unbounded).
    void layout(double maxWidth);
    double measuredWidth() const { return measured_; }
    bool scrolling() const { return scrolling_; }
    bool running() const { return controller_->state() == QAbstractAnimation::Running; }
    int controllerDuration() const { return controller_->duration(); }
    double controllerValue() const { return controller_->currentValue().toDouble(); }
    MarqueeTiming timing() const { return timing_; }
    double currentOffset() const;
    // Width it wants when shown still on one line.
    double naturalWidth();

    void paint(QPainter& p, const QRectF& box, const QColor& color);

signals:
    void frame();
    // The shown text changed: owners lay out again.
    void displayChanged();

private:
    void resetController();
    void measure();

    QString source_;
    QString text_;
    AmountMaskWatch* mask_;
    TextStyle style_;
    double gap_ = 40;
    double speed_ = 30;
    int maxLines_ = 1;
    Qt::Alignment align_ = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::LayoutDirection direction_ = Qt::LeftToRight;
    double measured_ = 0;
    double lastMaxWidth_ = std::numeric_limits<double>::infinity();
    bool scrolling_ = false;
    bool hasDuration_ = false;
    MarqueeTiming timing_;
    QVariantAnimation* controller_;
};

// A one-line text that scrolls in a loop when it does not fit, with a pause at each start.
class MarqueeText : public QWidget {
    Q_OBJECT
public:
    explicit MarqueeText(const QString& text = {}, const TextStyle& style = AppTextStyles::bodyMedium(),
                         QWidget* parent = nullptr);
    void setText(const QString& text);
    void setStyle(const TextStyle& style);
    const TextStyle& style() const { return style_; }
    void setGap(double gap) { engine_->setGap(gap); }
    void setSpeed(double speed) { engine_->setSpeed(speed); }
    void setAlignment(Qt::Alignment a) { engine_->setAlignment(a); }
    // Unbounded: the text is shown still with an ellipsis (inside a horizontal scroller).
    void setUnbounded(bool on) {
        unbounded_ = on;
        updateGeometry();
    }
    MarqueeEngine* engine() const { return engine_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    MarqueeEngine* engine_;
    TextStyle style_;
    bool unbounded_ = false;
};

}  // namespace qw
