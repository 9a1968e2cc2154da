#pragma once
// The rules of the guided tour's step card: how it enters, where it sits on wide layouts and
// how its next / finish button runs once. The overlay around it belongs to the tour engine.
#include "ui/painted_control.h"
#include "ui/style/tour_style.h"

#include <QPointer>
#include <QSizeF>
#include <QWidget>
#include <functional>
#include <optional>

class QPushButton;
class QScrollArea;
class QVariantAnimation;

namespace qw {

class TourCardBodyText;

namespace TourCard {
inline constexpr int kEntranceMs = 380;
inline constexpr double kEntranceStartScale = 0.88;
// Up to this width the card keeps the full width of its area.
inline constexpr double kRealignAboveWidth = 600;

// The exit control's label on the shade.
inline constexpr int kSkipLabelWeight = 600;
}  // namespace TourCard

// Entrance at linear progress t (0..1): opacity and scale around the card's centre.
struct TourCardEntrance {
    double opacity = 1;
    double scale = 1;
};
TourCardEntrance tourCardEntrance(double t);

// Horizontal alignment of the card (-1 left edge, 1 right edge), or none when the card keeps
// the full width. targetCentreX is the highlighted control's centre on the screen, absent
// when it is not laid out.
std::optional<double> tourCardPlacement(double availableWidth, std::optional<double> targetCentreX);
// The centre of a laid-out control (visible, non-zero size) in its window's coordinates.
std::optional<double> tourTargetCentreX(const QWidget* target);

// The next / finish button: the first press runs the advance action and hides the card; the
// flag stays set, since the tour replaces the card with the next step's.
class TourStepAdvance {
public:
    explicit TourStepAdvance(std::function<void()> advance) : advance_(std::move(advance)) {}
    void advanceTourStep();
    bool advancing() const { return advancing_; }
    // While advancing the card draws nothing (an empty box).
    QSizeF drawnSize(QSizeF size) const { return advancing_ ? QSizeF(0, 0) : size; }

private:
    std::function<void()> advance_;
    bool advancing_ = false;
};

// The step card itself: title, text, a skip button and a next (or finish) button on a rounded
// box. It enters over 380 ms (buttons included), sits under its target on wide areas and
// advances once; after the first advance it draws nothing and ignores input. A text taller
// than the card allows scrolls between the title and the buttons.
class TourStepCard : public QWidget {
    Q_OBJECT
public:
    struct Content {
        QString title;
        QString body;
        bool lastStep = false;
    };
    // `target` is the highlighted control (may be absent or not laid out).
    TourStepCard(Content content, std::function<void()> advance, std::function<void()> skip, QWidget* target,
                 const TourStepCardStyle& style = defaultTourStepCardStyle(), QWidget* parent = nullptr);

    // Takes its place in `area` (parent coordinates): the full width up to 600 px, else at most
    // the style's width, aligned under the target; never higher than its share of the area.
    // The alignment follows the target's share of the whole area; the card itself keeps
    // `sideRoom` from the area's sides.
    void placeIn(const QRect& area, int sideRoom = 0);
    // Horizontal alignment used by the last placement; none when the card took the full width.
    std::optional<double> alignment() const { return alignment_; }
    TourCardEntrance entrance() const;
    // The overlay's fade of the step content, on top of the card's own entrance.
    void setContentOpacity(double opacity);
    double contentOpacity() const { return contentOpacity_; }
    bool advancing() const { return advance_.advancing(); }
    void advanceTourStep();
    void skipTour();
    // The two buttons' boxes in card coordinates (empty while advancing).
    QRectF skipButtonRect() const;
    QRectF nextButtonRect() const;
    QString nextLabel() const;
    QPushButton* skipButton() const { return skipButton_; }
    QPushButton* nextButton() const { return nextButton_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    double contentHeight(double width) const;
    TextBlock titleBlock() const;
    TextBlock bodyBlock() const;
    void layoutBody();
    QRectF buttonRect(bool next) const;
    static QFont buttonFont(bool next);
    void styleButtons();

    Content content_;
    std::function<void()> skip_;
    QPointer<QWidget> target_;
    TourStepCardStyle style_;
    TourStepAdvance advance_;
    QVariantAnimation* entrance_;
    QPushButton* skipButton_;
    QPushButton* nextButton_;
    QScrollArea* bodyScroll_ = nullptr;
    TourCardBodyText* bodyText_ = nullptr;
    std::optional<double> alignment_;
    int maxHeight_ = QWIDGETSIZE_MAX;
    double contentOpacity_ = 1;
};

}  // namespace qw
