#pragma once
// The rules of the guided tour's step card: how it enters, where it sits on wide layouts and
// how its next / finish button runs once. The overlay around it belongs to the tour engine.
#include <QSizeF>
#include <functional>
#include <optional>

class QWidget;

namespace qw {

namespace TourCard {
inline constexpr int kEntranceMs = 380;
inline constexpr double kEntranceStartScale = 0.88;
// Up to this width the card keeps the full width of its area.
inline constexpr double kRealignAboveWidth = 600;

// Overlay settings the program hands the tour engine.
inline constexpr double kShadeOpacity = 0.85;
inline constexpr int kHighlightGap = 6;
inline constexpr int kHighlightMoveMs = 500;
inline constexpr int kContentFadeMs = 300;
inline constexpr int kSkipLabelWeight = 600;
inline constexpr int kSkipLabelPadding = 20;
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

}  // namespace qw
