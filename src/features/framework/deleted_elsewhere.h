#pragma once
// The short full-window animation played when a record open on screen was
// deleted on another device: a card with the record's name turns, shrinks and
// drops into a red bin whose lid opens and shuts, above a caption.
#include <QString>
#include <QWidget>
#include <functional>

class QPainter;
class QVariantAnimation;

namespace qw {

// Phase values of the scene for an animation value t (0..1).
struct DeletedElsewherePhases {
    double fadeIn = 0;
    double fadeOut = 0;
    double opacity = 0;
    double lidOpen = 0;
    double lidClose = 0;
    double lidBounce = 0;
    double turn = 0;
    double fall = 0;
    double pulse = 0;
    double settle = 0;
    double wobble = 0;
};
DeletedElsewherePhases deletedElsewherePhases(double t);

// Where things are drawn for t, in the 300 x 330 box's coordinates.
struct DeletedElsewhereGeometry {
    double opacity = 0;
    double barrierAlpha = 0;  // black over the whole window
    double cardTop = 0;       // top of the 200 x 44 card (left edge at 50)
    double cardAngle = 0;     // radians, about the card's centre
    double cardScale = 1;
    double lidAngle = 0;   // radians
    double binScaleX = 1;  // about the bin's bottom centre
    double binScaleY = 1;
};
DeletedElsewhereGeometry deletedElsewhereGeometry(double t);

// Paints the whole scene over a window of `size`.
void paintDeletedElsewhere(QPainter& painter, const QSizeF& size, const QString& recordName, double t, bool dark);

// The overlay over its parent. start() runs the 2.4 s animation once: at
// t = 0.84 it calls onReached (the screen leaves the deleted record), at the
// end onClose (the overlay is removed). With reduced motion it holds the frame
// at t = 0.2 and calls both after 900 ms. Each callback runs at most once.
class OverlayNoticeCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 2400;
    static constexpr double kReachedAt = 0.84;
    static constexpr double kStillFrame = 0.2;
    static constexpr int kStillHoldMs = 900;
    static constexpr double kBoxWidth = 300;
    static constexpr double kBoxHeight = 330;

    OverlayNoticeCard(QString recordName, QWidget* parent, std::function<void()> onReached = {},
                      std::function<void()> onClose = {});

    void start();
    double t() const { return t_; }
    // A fixed frame (previews).
    void setT(double t);
    QString recordName() const { return name_; }
    // Tests drive these with setCurrentTime instead of waiting.
    QVariantAnimation* animation() const { return run_; }
    QVariantAnimation* stillHold() const { return hold_; }
    bool reachedCalled() const { return reached_; }
    bool closeCalled() const { return closed_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fireReached();
    void fireClose();

    QString name_;
    std::function<void()> onReached_;
    std::function<void()> onClose_;
    QVariantAnimation* run_;
    QVariantAnimation* hold_;
    double t_ = 0;
    bool reached_ = false;
    bool closed_ = false;
};

}  // namespace qw
