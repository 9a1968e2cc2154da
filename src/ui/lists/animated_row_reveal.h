#pragma once
// The animation core of the record lists: a row that grows in when it is new
// and shrinks out before the list drops it, and a one-shot pulse that a
// process-wide signal plays on the element carrying a key.
#include <QCoroSignal>
#include <QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>

class QVariantAnimation;

namespace qw {

class RevealEffect;
class PulseCompletion;

// Wraps one row. Its value runs from 0 (hidden) to 1 (shown) over 320 ms:
// forwards with an ease-out cubic, backwards with an ease-in cubic. The
// default style grows the row's height from its top, fades it and slides it
// down from 12 % of its height; the scale style fades and scales it about its
// centre. Timers run on the animation clock.
class AnimatedRowReveal : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // New: grows in 180 ms after it is built.
        bool entering = false;
        // Being removed: shrinks out, then onHidden.
        bool hidden = false;
        bool scaleStyle = false;
        // Called once, after the frame in which the row reached 0.
        std::function<void()> onHidden = {};
    };

    AnimatedRowReveal(QWidget* child, Options options, QWidget* parent = nullptr);
    ~AnimatedRowReveal() override;

    // New options from the list: a change of `hidden` animates (or jumps under
    // reduced motion) towards hidden or shown. The style stays as built.
    void setOptions(Options options);

    QWidget* child() const { return child_; }
    bool hiding() const { return options_.hidden; }
    bool entrancePending() const { return entrancePending_; }
    // The linear progress and the curved value drawn.
    double progress() const { return progress_; }
    double value() const;
    bool isAnimating() const;
    // A fixed frame (previews): stops every animation and timer of the row.
    void holdAt(double progress);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

signals:
    void valueChanged(double value);

protected:
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The hidden flag changed (after the row started moving towards it).
    virtual void hiddenChanged() {}

private:
    void runTo(double target);
    void jumpTo(double target);
    void setProgress(double p);
    void checkHidden();
    int fullHeight(int width) const;
    void placeChild();

    QWidget* child_;
    Options options_;
    QVariantAnimation* anim_;
    QVariantAnimation* entranceDelay_;
    RevealEffect* effect_ = nullptr;
    double progress_ = 1;
    bool forward_ = true;
    bool entrancePending_ = false;
    bool hiddenReported_ = false;
};

// The key that should pulse now (or none), with the one pending completion
// that the pulsing element finishes. One per process.
class PulseSignal : public QObject {
    Q_OBJECT
public:
    static PulseSignal& instance();

    const QVariant& value() const { return value_; }
    // Plays the pulse on the element with `key` and waits until it has
    // finished, at most 1.2 s; the signal is cleared afterwards if it still
    // names this key.
    QCoro::Task<void> request(QVariant key);
    // Hands the pending completion to the element that finished: completes it.
    void completePending();

signals:
    void valueChanged();

private:
    void setValue(QVariant v);

    QVariant value_;
    QPointer<PulseCompletion> pending_;
};

// Plays a 700 ms linear pulse when PulseSignal names its key, unless done.
// Owners draw from t() (0 when done) on every tChanged.
class PulseOnSignal : public QWidget {
    Q_OBJECT
public:
    PulseOnSignal(QVariant key, QWidget* child, QWidget* parent = nullptr, PulseSignal* signal = nullptr);
    ~PulseOnSignal() override;

    void setDone(bool done);
    bool done() const { return done_; }
    double t() const;
    bool isPulsing() const;
    QWidget* child() const { return child_; }

signals:
    void tChanged(double t);

private:
    void onSignal();
    void finish();

    QVariant key_;
    QWidget* child_;
    QPointer<PulseSignal> signal_;
    QVariantAnimation* anim_;
    bool done_ = false;
};

}  // namespace qw
