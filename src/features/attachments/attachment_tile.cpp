/*
 * Finds, decodes and paints one image, and drops answers that come too late. startLookup is the
 * single entry for a source: it raises generation_, clears the previous result and takes one of
 * three ways, the failure view for an empty source, direct decoding for a local path, or for a URL
 * the local copy first and the network second. The coroutines carry the generation they were
 * started with and stop after a wait if the tile is gone or the number has moved on. Every
 * accepted outcome ends in setView, directly or through fail, which updates the fallback and tells
 * listeners.
 */
#include "features/attachments/attachment_tile.h"

#include "core/log.h"
#include "platform/local_attachment_cache.h"
#include "platform/local_copy_image.h"
#include "platform/network_image_cache.h"
#include "ui/app_icons.h"
#include "ui/style/palette.h"
#include "ui/theme_service.h"

#include <QFileInfo>
#include <QPainter>
#include <cmath>

namespace qw {

namespace {

bool isHttp(const QString& source) { return source.startsWith(QLatin1String("http")); }

}  // namespace

// The lookup starts here, so a local file or known copy may already be shown when the constructor
// returns, before anyone can connect to viewChanged. A caller that needs the first result has to
// read view() as well.
AttachmentTile::AttachmentTile(QString source, QWidget* parent) : QWidget(parent), source_(std::move(source)) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    connect(&ThemeService::instance(), &ThemeService::changed, this, qOverload<>(&QWidget::update));
    startLookup();
}

AttachmentTile::~AttachmentTile() = default;

void AttachmentTile::setSource(const QString& source) {
    // The same source is still looked up again when bytes are shown, as this is the way back from
    // setImageBytes.
    if (source == source_ && !bytes_) return;
    source_ = source;
    bytes_.reset();
    startLookup();
}

// Raising the generation makes a running lookup drop its answer instead of replacing these bytes.
// The argument may be the stored *bytes_ itself, as in reload, so bytes_ must not be reset before
// it is read.
void AttachmentTile::setImageBytes(const QByteArray& bytes) {
    ++generation_;
    bytes_ = bytes;
    localFile_.reset();
    lookupDone_ = true;
    dead_ = false;
    image_ = decodeBytes(bytes);
    origin_ = image_.isNull() ? QString() : QStringLiteral("bytes");
    if (image_.isNull())
        fail(false);
    else
        setView(View::image);
}

void AttachmentTile::setFit(AttachmentFit fit) {
    fit_ = fit;
    update();
}

void AttachmentTile::setBoxSize(std::optional<int> width, std::optional<int> height) {
    boxWidth_ = width;
    boxHeight_ = height;
    if (width) setFixedWidth(*width);
    if (height) setFixedHeight(*height);
    updateGeometry();
}

void AttachmentTile::setFallback(QWidget* fallback) {
    if (fallback_) fallback_->deleteLater();
    fallback_ = fallback;
    if (fallback_) {
        // setParent hides a widget, so placeFallback afterwards sets its place and shows it if the
        // view has already failed.
        fallback_->setParent(this);
        placeFallback();
    }
}

void AttachmentTile::setCacheSize(std::optional<QSize> size) {
    if (size == cacheSize_) return;
    cacheSize_ = size;
    // Decoded files are read again at the new size; network images keep theirs.
    if (bytes_)
        setImageBytes(*bytes_);
    else if (origin_ == QLatin1String("local") || origin_ == QLatin1String("file"))
        startLookup();
}

void AttachmentTile::reload() {
    if (bytes_) {
        setImageBytes(*bytes_);
        return;
    }
    // A retry asks the network again even for a URL the cache gave up on.
    if (isHttp(source_)) LocalAttachmentCache::instance().clearGoneMark(source_);
    startLookup();
}

void AttachmentTile::startLookup() {
    const quint64 generation = ++generation_;
    image_ = QImage();
    origin_.clear();
    dead_ = false;
    lastStatus_ = 0;
    localFile_.reset();
    lookupDone_ = false;

    if (source_.isEmpty()) {
        lookupDone_ = true;
        fail(false);
        return;
    }
    if (!isHttp(source_)) {
        lookupDone_ = true;
        if (QFileInfo(source_).isFile()) image_ = decode(source_);
        if (image_.isNull()) {
            fail(false);
        } else {
            origin_ = QStringLiteral("file");
            setView(View::image);
        }
        return;
    }

    // A known copy shows at once, with no placeholder frame and no request.
    const std::optional<QString> known = localAttachmentFileFor(source_);
    if (known && QFileInfo::exists(*known)) {
        localFile_ = known;
        lookupDone_ = true;
        auto showing = showLocalFile(*known, generation);
        Q_UNUSED(showing);
        return;
    }
    // Set before the request, so an answer delivered during the call is not covered by the
    // placeholder.
    setView(View::placeholder);
    QPointer<AttachmentTile> self(this);
    auto lookup =
        loadAttachmentLocalFile(source_, QPointer<QObject>(this), [self, generation](std::optional<QString> file) {
            if (self && self->generation_ == generation) self->onLocalAnswer(std::move(file));
        });
    Q_UNUSED(lookup);
}

// Called only for the current generation, so generation_ can be handed on as it stands. No file
// means the network is tried.
void AttachmentTile::onLocalAnswer(std::optional<QString> file) {
    localFile_ = file;
    lookupDone_ = true;
    if (file) {
        auto showing = showLocalFile(*file, generation_);
        Q_UNUSED(showing);
        return;
    }
    auto loading = loadNetworkImage(generation_);
    Q_UNUSED(loading);
}

QCoro::Task<void> AttachmentTile::showLocalFile(QString file, quint64 generation) {
    // A copy that decodes shows before this returns; an empty or unreadable one falls back to the
    // network image of the shared file cache.
    QPointer<AttachmentTile> self(this);
    auto loading = LocalCopyImage(file, source_).loadImage(cacheSize_);
    const LocalCopyImage::Loaded loaded = co_await std::move(loading);
    if (!self || self->generation_ != generation) co_return;
    if (loaded.image.isNull()) {
        fail(false);
        co_return;
    }
    image_ = loaded.image;
    origin_ = loaded.fromCopy ? QStringLiteral("local") : QStringLiteral("network");
    setView(View::image);
}

QCoro::Task<void> AttachmentTile::loadNetworkImage(quint64 generation) {
    const QString url = source_;
    // The cache learned that the server no longer has this file: no request.
    if (LocalAttachmentCache::instance().isMarkedGone(url)) {
        fail(true);
        co_return;
    }
    QPointer<AttachmentTile> self(this);
    std::optional<QString> file;
    // Stays 0 when no status arrives, for example after a lost connection. A 200 with a file that
    // does not decode ends as failed with lastStatus_ 200 and dead_ false.
    int status = 0;
    bool gone = false;
    try {
        auto getting = NetworkImageCache::instance().getSingleFile(url);
        file = co_await std::move(getting);
        status = 200;
    } catch (const NetworkImageStatusError& e) {
        status = e.status();
        gone = e.objectGone();
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[AttachmentTile] network image failed: ") + QString::fromUtf8(e.what()));
    }
    if (!self || self->generation_ != generation) co_return;
    lastStatus_ = status;
    const QImage img = file ? decode(*file) : QImage();
    if (img.isNull()) {
        fail(gone);
        co_return;
    }
    image_ = img;
    origin_ = QStringLiteral("network");
    setView(View::image);
}

QImage AttachmentTile::decode(const QString& file) const { return decodeImageFile(file, cacheSize_); }

QImage AttachmentTile::decodeBytes(const QByteArray& bytes) const { return decodeImageBytes(bytes, cacheSize_); }

void AttachmentTile::fail(bool dead) {
    // Set before setView emits, so a listener that asks dead() reads the right value.
    dead_ = dead;
    image_ = QImage();
    origin_.clear();
    setView(View::failed);
}

void AttachmentTile::setView(View v) {
    const bool changed = view_ != v;
    view_ = v;
    if (fallback_) fallback_->setVisible(v == View::failed);
    update();
    // A repeated image is announced too, since the picture may have been replaced, as when
    // setCacheSize decodes it again; failed after failed is not.
    if (changed || v == View::image) emit viewChanged(v);
}

void AttachmentTile::placeFallback() {
    if (!fallback_) return;
    fallback_->setGeometry(rect());
    fallback_->setVisible(view_ == View::failed);
}

QColor AttachmentTile::placeholderColor(bool dark) { return Palette::attachmentPlaceholder.forMode(dark); }

QColor AttachmentTile::brokenColor(bool dark) { return Palette::attachmentBroken.forMode(dark); }

QColor AttachmentTile::brokenIconColor(bool dark) { return Palette::attachmentBrokenIcon.forMode(dark); }

QSize AttachmentTile::sizeHint() const {
    if (boxWidth_ && boxHeight_) return QSize(*boxWidth_, *boxHeight_);
    if (!image_.isNull()) {
        QSize s = image_.size();
        // The height follows the image's proportions in whole pixels: 400 by 300 with a box width
        // of 200 gives 200 * 300 / 400 = 150.
        if (boxWidth_) s = QSize(*boxWidth_, s.width() > 0 ? *boxWidth_ * s.height() / s.width() : *boxWidth_);
        return s;
    }
    return QSize(boxWidth_.value_or(120), boxHeight_.value_or(120));
}

void AttachmentTile::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placeFallback();
}

void AttachmentTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool dark = ThemeService::instance().isDark();
    const QRectF box(rect());
    switch (view_) {
    case View::placeholder: p.fillRect(box, placeholderColor(dark)); return;
    case View::failed: {
        if (fallback_) return;
        p.fillRect(box, brokenColor(dark));
        // The icon takes 40 percent of the shorter side, kept within 12 to 48: a side of 100 gives
        // 40, 20 gives 12 and 200 gives 48.
        const double side = std::clamp(std::min(box.width(), box.height()) * 0.4, 12.0, 48.0);
        p.setRenderHint(QPainter::Antialiasing);
        AppIcons::paint(p, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side),
                        QStringLiteral("image_not_supported"), brokenIconColor(dark));
        return;
    }
    case View::image: break;
    }
    // The view can still be image while startLookup has cleared image_ for a known copy that is
    // not decoded yet.
    if (image_.isNull() || box.isEmpty()) return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF img = image_.size();
    // An image of 400 by 200 in a 100 by 100 box becomes 100 by 50 with contain and 200 by 100
    // with cover; centred, cover then starts at x = -50, and the clip cuts what lies outside. fill
    // keeps the box size and ignores the proportions.
    QSizeF target = box.size();
    if (fit_ == AttachmentFit::contain)
        target = img.scaled(box.size(), Qt::KeepAspectRatio);
    else if (fit_ == AttachmentFit::cover)
        target = img.scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF dest(box.center().x() - target.width() / 2, box.center().y() - target.height() / 2, target.width(),
                      target.height());
    p.setClipRect(box);
    p.drawImage(dest, image_);
}

}  // namespace qw
