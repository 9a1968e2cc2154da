#pragma once
// A vector animation file (JSON) read once and drawn frame by frame; the last frames
// drawn are kept for the size they were drawn at.
#include <QCache>
#include <QImage>
#include <QString>
#include <memory>

namespace rlottie {
class Animation;
}

namespace qw {

class VectorAnimation {
public:
    // None when the bytes hold no playable animation (none, or no frames, or no frame rate).
    static std::unique_ptr<VectorAnimation> fromData(const QByteArray& bytes, const QString& name);
    // The file under the assets folder; none when it is missing or not playable.
    static std::unique_ptr<VectorAnimation> fromAsset(const QString& relative);
    ~VectorAnimation();

    // The file's own length (its frame count at its frame rate), in ms.
    int durationMs() const;
    // The frame shown at progress 0..1 of the whole animation.
    int frameAt(double progress) const;
    // Frame `index` drawn into a square of `side` logical pixels at the given pixel ratio.
    QImage frame(int index, int side, qreal pixelRatio);

private:
    explicit VectorAnimation(std::unique_ptr<rlottie::Animation> animation);
    std::unique_ptr<rlottie::Animation> animation_;
    int side_ = 0;
    qreal ratio_ = 0;
    QCache<int, QImage> frames_{24 * 1024};  // in KiB
};

}  // namespace qw
