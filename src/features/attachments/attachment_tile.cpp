#include "features/attachments/attachment_tile.h"

#include "core/log.h"
#include "platform/http_get.h"
#include "platform/local_attachment_cache.h"
#include "platform/local_copy_image.h"
#include "ui/app_icons.h"
#include "ui/style/palette.h"
#include "ui/theme_service.h"

#include <QBuffer>
#include <QCache>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <cmath>

namespace qw {

namespace {

constexpr std::chrono::milliseconds kNetworkTimeout{20'000};

// The shared cache of decoded network images, by URL and decode size (cost in KiB).
QCache<QString, QImage>& networkImages() {
    static QCache<QString, QImage> cache(64 * 1024);
    return cache;
}

QString networkKey(const QString& url, const std::optional<QSize>& size) {
    return size ? url + QStringLiteral("#%1x%2").arg(size->width()).arg(size->height()) : url;
}

void cacheNetworkImage(const QString& key, const QImage& image) {
    networkImages().insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
}

bool isHttp(const QString& source) { return source.startsWith(QLatin1String("http")); }

QImage readScaled(QImageReader& reader, const std::optional<QSize>& cacheSize) {
    reader.setAutoTransform(true);
    if (cacheSize && cacheSize->isValid()) {
        const QSize natural = reader.size();
        if (natural.isValid() && (natural.width() > cacheSize->width() || natural.height() > cacheSize->height()))
            reader.setScaledSize(natural.scaled(*cacheSize, Qt::KeepAspectRatio));
    }
    return reader.read();
}

}  // namespace

AttachmentTile::AttachmentTile(QString source, QWidget* parent) : QWidget(parent), source_(std::move(source)) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    connect(&ThemeService::instance(), &ThemeService::changed, this, qOverload<>(&QWidget::update));
    startLookup();
}

AttachmentTile::~AttachmentTile() = default;

void AttachmentTile::setSource(const QString& source) {
    if (source == source_ && !bytes_) return;
    source_ = source;
    bytes_.reset();
    startLookup();
}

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
    if (isHttp(source_)) {
        networkImages().remove(networkKey(source_, cacheSize_));
        LocalAttachmentCache::instance().clearGoneMark(source_);
    }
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
        showLocalFile(*known);
        return;
    }
    setView(View::placeholder);
    QPointer<AttachmentTile> self(this);
    auto lookup =
        loadAttachmentLocalFile(source_, QPointer<QObject>(this), [self, generation](std::optional<QString> file) {
            if (self && self->generation_ == generation) self->onLocalAnswer(std::move(file));
        });
    Q_UNUSED(lookup);
}

void AttachmentTile::onLocalAnswer(std::optional<QString> file) {
    localFile_ = file;
    lookupDone_ = true;
    if (file) {
        showLocalFile(*file);
        return;
    }
    auto loading = loadNetworkImage(generation_);
    Q_UNUSED(loading);
}

void AttachmentTile::showLocalFile(const QString& file) {
    image_ = decode(file);
    if (!image_.isNull()) {
        origin_ = QStringLiteral("local");
        setView(View::image);
        return;
    }
    // An empty or unreadable copy: the network image instead.
    debugLog(QStringLiteral("[AttachmentTile] local copy unreadable, loading from network: ") + file);
    auto loading = loadNetworkImage(generation_);
    Q_UNUSED(loading);
}

QCoro::Task<void> AttachmentTile::loadNetworkImage(quint64 generation) {
    const QString url = source_;
    const QString key = networkKey(url, cacheSize_);
    if (QImage* cached = networkImages().object(key)) {
        image_ = *cached;
        origin_ = QStringLiteral("network");
        setView(View::image);
        co_return;
    }
    // The cache learned that the server no longer has this file: no request.
    if (LocalAttachmentCache::instance().isMarkedGone(url)) {
        fail(true);
        co_return;
    }
    setView(View::placeholder);
    QPointer<AttachmentTile> self(this);
    HttpGetResult r;
    bool answered = false;
    try {
        auto getting = attachmentHttpGetBounded(url, kNetworkTimeout, kMaxAttachmentDownloadBytes);
        r = co_await std::move(getting);
        answered = true;
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[AttachmentTile] network image failed: ") + QString::fromUtf8(e.what()));
    }
    if (!self || self->generation_ != generation) co_return;
    lastStatus_ = answered ? r.status : 0;
    if (!answered) {
        fail(false);
        co_return;
    }
    // The storage answers a missing object with 404/410, or 400 and a "not found" body.
    const QString lowered = QString::fromUtf8(r.body.left(512)).toLower();
    if (r.status == 404 || r.status == 410 ||
        (r.status == 400 &&
         (lowered.contains(QLatin1String("nosuchkey")) || lowered.contains(QLatin1String("not_found"))))) {
        fail(true);
        co_return;
    }
    if (r.status != 200) {
        fail(false);
        co_return;
    }
    const QImage img = decodeBytes(r.body);
    if (img.isNull()) {
        fail(false);
        co_return;
    }
    cacheNetworkImage(key, img);
    image_ = img;
    origin_ = QStringLiteral("network");
    setView(View::image);
}

QImage AttachmentTile::decode(const QString& file) const {
    QImageReader reader(file);
    return readScaled(reader, cacheSize_);
}

QImage AttachmentTile::decodeBytes(const QByteArray& bytes) const {
    if (bytes.isEmpty()) return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return readScaled(reader, cacheSize_);
}

void AttachmentTile::fail(bool dead) {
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

void AttachmentTile::clearNetworkImages() { networkImages().clear(); }

QSize AttachmentTile::sizeHint() const {
    if (boxWidth_ && boxHeight_) return QSize(*boxWidth_, *boxHeight_);
    if (!image_.isNull()) {
        QSize s = image_.size();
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
        const double side = std::clamp(std::min(box.width(), box.height()) * 0.4, 12.0, 48.0);
        p.setRenderHint(QPainter::Antialiasing);
        AppIcons::paint(p, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side),
                        QStringLiteral("image_not_supported"), brokenIconColor(dark));
        return;
    }
    case View::image: break;
    }
    if (image_.isNull() || box.isEmpty()) return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF img = image_.size();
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
