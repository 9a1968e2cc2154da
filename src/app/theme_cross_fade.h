#pragma once
// The theme switch fades from a picture of the old colours to the new ones, so
// the change is not a hard flash. The picture lies over the target, lets every
// click through and removes itself when the fade ends.
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include "ui/style/metrics.h"

class QVariantAnimation;

namespace qw {

class ThemeCrossFade : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDurationMs = Durations::themeFade;

    // Takes a picture of target now (call before the new theme is applied) and
    // fades it out over the target. None when the target has no size, or when the
    // desktop asks for reduced motion (the switch is then immediate).
    static ThemeCrossFade* start(QWidget* target);

    double opacity() const { return opacity_; }
    QVariantAnimation* animation() const { return animation_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ThemeCrossFade(const QPixmap& picture, QWidget* target);
    QPixmap picture_;
    double opacity_ = 1.0;
    QVariantAnimation* animation_;
};

}  // namespace qw
