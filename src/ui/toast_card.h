#pragma once
#include <QElapsedTimer>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVariantAnimation>
#include <functional>

#include "ui/overlay_host.h"
#include "ui/toast.h"

namespace qw {

struct ToastStyle;
// The app's style of a toast kind.
const ToastStyle& toastStyleFor(ToastType kind);
QString toastIconName(ToastType kind);

// Width of the toast card inside a window: the band between 16 px margins, at most 500.
double toastCardWidth(double windowWidth);

// The card that drops in at the top of the window, counts down and goes away by itself.
class ToastCard : public OverlayEntry {
    Q_OBJECT
public:
    enum class Phase { entering, shown, leaving, gone };

    ToastCard(QString message, ToastType kind, int durationMs, QString actionLabel = {},
              std::function<void()> onAction = {}, std::function<void()> onDismiss = {}, QWidget* parent = nullptr);
    ~ToastCard() override;

    // The one way the card goes away; callable any number of times.
    void dismiss();
    // Taken out without its exit (a newer toast replaced it): stops everything and never
    // calls on-dismiss.
    void disarm();

    QString message() const { return message_; }
    ToastType kind() const { return kind_; }
    int durationMs() const { return durationMs_; }
    bool hasActionButton() const { return !actionLabel_.isEmpty(); }
    Phase phase() const { return phase_; }
    // Entrance controller value (0 hidden, 1 shown), and the countdown ring's value.
    double entranceValue() const;
    double countdownValue() const;
    // Current slide offset in pixels (negative: above its place) and opacity.
    double slideOffset() const;
    double opacity() const;
    // The card's rectangle inside this widget, and its parts (for hit tests and checks).
    QRectF cardRect() const;
    QRectF closeButtonRect() const;
    QRectF actionButtonRect() const;
    QRectF messageRect() const;
    QRectF iconBoxRect() const;
    int messageLineCount() const;

    void placeInOverlay(const QRect& windowRect) override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void layoutContent(double cardWidth);
    QRectF inRow(const QRectF& leftToRight) const;
    void startCountdown();

    QString message_;
    ToastType kind_;
    int durationMs_;
    QString actionLabel_;
    std::function<void()> onAction_;
    std::function<void()> onDismiss_;

    QVariantAnimation* entrance_;
    QVariantAnimation* countdown_;
    QVariantAnimation* autoDismiss_;  // a timer that the animation clock drives
    bool countdownStarted_ = false;
    bool dismissCalled_ = false;
    Phase phase_ = Phase::entering;

    // Layout (card coordinates).
    double cardWidth_ = 0;
    double cardHeight_ = 0;
    QStringList lines_;
    double lineHeight_ = 0;
    double textWidth_ = 0;
    double actionWidth_ = 0;

    // Pointer tracking for taps and flings.
    QPointF pressPos_;
    QPointF lastPos_;
    ulong lastTime_ = 0;
    QPointF prevPos_;
    ulong prevTime_ = 0;
    bool pressed_ = false;
    enum class PressTarget { card, close, action } pressTarget_ = PressTarget::card;
};

}  // namespace qw
