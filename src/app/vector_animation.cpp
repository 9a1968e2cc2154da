/*
 * Loads a vector animation through rlottie and renders single frames of it into square images,
 * which it caches. The factories reject anything without frames or a frame rate, and durationMs
 * relies on that for its division. A caller maps progress to an index with frameAt and passes the
 * index to frame.
 */
#include "app/vector_animation.h"

#include "core/log.h"
#include "ui/ui_assets.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <rlottie.h>

namespace qw {

VectorAnimation::VectorAnimation(std::unique_ptr<rlottie::Animation> animation) : animation_(std::move(animation)) {}

// Defined here because the header only declares rlottie::Animation, and unique_ptr needs the
// complete type to delete it.
VectorAnimation::~VectorAnimation() = default;

std::unique_ptr<VectorAnimation> VectorAnimation::fromData(const QByteArray& bytes, const QString& name) {
    // No resource path and no cache: the bytes carry their images inline, and a broken file
    // replaced on disk must not come back from rlottie's cache.
    std::unique_ptr<rlottie::Animation> animation =
        rlottie::Animation::loadFromData(bytes.toStdString(), name.toStdString(), "", false);
    if (!animation || animation->totalFrame() == 0 || !(animation->frameRate() > 0)) {
        debugLog(QStringLiteral("[VectorAnimation] no playable animation in ") + name);
        return nullptr;
    }
    return std::unique_ptr<VectorAnimation>(new VectorAnimation(std::move(animation)));
}

std::unique_ptr<VectorAnimation> VectorAnimation::fromAsset(const QString& relative) {
    QFile file(uiAssetPath(relative));
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    return fromData(file.readAll(), file.fileName());
}

int VectorAnimation::durationMs() const {
    return int(std::lround(animation_->totalFrame() / animation_->frameRate() * 1000.0));
}

int VectorAnimation::frameAt(double progress) const {
    return int(animation_->frameAtPos(std::clamp(progress, 0.0, 1.0)));
}

QImage VectorAnimation::frame(int index, int side, qreal pixelRatio) {
    // The cache key is the index alone, so images of another size or ratio must go before the
    // lookup.
    if (side != side_ || pixelRatio != ratio_) {
        frames_.clear();
        side_ = side;
        ratio_ = pixelRatio;
    }
    if (const QImage* hit = frames_.object(index)) return *hit;
    const int px = std::max(1, int(std::lround(side * pixelRatio)));
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    rlottie::Surface surface(reinterpret_cast<uint32_t*>(img.bits()), px, px, img.bytesPerLine());
    animation_->renderSync(size_t(index), surface);
    img.setDevicePixelRatio(pixelRatio);
    // The cost is in KiB: 400 x 400 pixels take 625, so 39 such frames fit. The cache owns this
    // copy and may drop it at once, hence img is returned and not the cached pointer.
    frames_.insert(index, new QImage(img), int(std::max<qsizetype>(1, img.sizeInBytes() / 1024)));
    return img;
}

}  // namespace qw
