#pragma once
// The main photo's square side across rebuilds of its tile: each build starts where the last
// one stands and grows or shrinks to its own side, at once under reduced motion.
#include <QEasingCurve>
#include <QPointer>
#include <functional>
#include <optional>

class QObject;
class QVariantAnimation;

namespace qw {

class PhotoSideTween {
public:
    explicit PhotoSideTween(QEasingCurve curve);
    // Places a new build (through `place`, with a side) where the last one stood and resizes it
    // to `side`; the resize lives with `owner`, the new build. Without `animate` (a tile not
    // shown yet) it takes its side at once.
    void follow(QObject* owner, int side, std::function<void(int side)> place, bool animate = true);

private:
    QEasingCurve curve_;
    std::optional<int> side_;  // the side the last build has or is heading for
    QPointer<QVariantAnimation> resize_;
};

}  // namespace qw
