/*
 * Shows one or more photos over a backdrop that fills the window, with zooming, dragging, stepping
 * and saving. open creates the dialog and places it in an overlay host or in a window of its own;
 * from then on showIndex is where a photo is loaded and the view reset. ZoomPanView holds a
 * natural size, a scale and an offset, and works out the content's rectangle from these after each
 * change. A close can happen while a save is waiting, so save checks after each wait that the
 * dialog is still alive and open.
 */
#include "features/attachments/photo_viewer_dialog.h"

#include "backend/bounded_download.h"
#include "core/async.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/attachments/attachment_tile.h"
#include "platform/file_export.h"
#include "platform/http_get.h"
#include "platform/local_attachment_cache.h"
#include "platform/safe_file_name.h"
#include "ui/app_icons.h"
#include "ui/focus_ring.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/tappable_surface.h"
#include "ui/toast.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace qw {

namespace {

constexpr std::chrono::milliseconds kSaveDownloadTimeout{30'000};

// A white circle with a small step of padding around a black icon, which glows while the
// button has keyboard focus (the icon fills the circle, so its halo has room).
constexpr int kRoundButtonSide = IconSize::xl + 2 * Spacing::sm;
FocusGlowIcon* roundButtonIcon(const QString& icon) {
    auto* glyph = new FocusGlowIcon(icon, IconSize::xl, Palette::photoGlyph());
    glyph->setFixedSize(kRoundButtonSide, kRoundButtonSide);
    return glyph;
}
TappableSurface* roundButton(FocusGlowIcon* glyph, std::function<void()> onTap, QWidget* parent) {
    auto* b = new TappableSurface(glyph, std::move(onTap), {}, kRoundButtonSide / 2, parent);
    b->setBackground(Palette::photoControl());
    b->setFixedSize(kRoundButtonSide, kRoundButtonSide);
    return b;
}

// While a loader is set here, bytesForSource asks it before looking at the source at all.
PhotoViewerDialog::BytesLoader& bytesLoaderOverride() {
    static PhotoViewerDialog::BytesLoader loader;
    return loader;
}

// Makes a file name for saving. A url ending in "a1__red%20car.jpg" is decoded to "a1__red
// car.jpg" and cut to "red car.jpg" before it goes through safeFileName.
QString nameFromSource(const QString& source) {
    QString name;
    if (source.startsWith(QLatin1String("http"))) {
        name = QUrl(source).fileName();  // decoded once
    } else {
        name = QFileInfo(source).fileName();
    }
    // Stored names carry a unique prefix up to the first "__".
    const int cut = name.indexOf(QLatin1String("__"));
    // A name that ends right after the "__" stays whole, since the cut would leave nothing:
    // "a1__x" becomes "x" but "a1__" is kept.
    if (cut >= 0 && cut + 2 < name.size()) name = name.mid(cut + 2);
    name = safeFileName(name);
    return name.isEmpty() ? QStringLiteral("photo") : name;
}

}  // namespace

// ---------------- ZoomPanView ----------------

ZoomPanView::ZoomPanView(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

void ZoomPanView::setContent(QWidget* content, QSize naturalSize) {
    content_ = content;
    if (content_) {
        // setParent hides a widget, so show must come after it. Mouse events pass through the
        // content, which lets this view see the drags, taps and wheel turns made over the photo.
        content_->setParent(this);
        content_->setAttribute(Qt::WA_TransparentForMouseEvents);
        content_->show();
    }
    natural_ = naturalSize;
    resetView();
}

// Keeps the scale and the offset, unlike setContent, so a size that arrives late does not undo a
// zoom.
void ZoomPanView::setNaturalSize(QSize size) {
    natural_ = size;
    place();
}

// Until a size is known the content fills the view. After that it is fitted with its proportions
// kept, and small photos are enlarged: 400 by 200 in a view of 1000 by 800 becomes 1000 by 500.
QSizeF ZoomPanView::fittedSize() const {
    if (!natural_.isValid() || natural_.isEmpty()) return QSizeF(size());
    return QSizeF(natural_).scaled(QSizeF(size()), Qt::KeepAspectRatio);
}

QRectF ZoomPanView::contentRect() const {
    const QSizeF s = fittedSize() * scale_;
    // The offset is in view pixels from the view's centre and is not scaled, so a drag moves the
    // photo as far as the pointer at any zoom.
    const QPointF c = QRectF(rect()).center() + offset_;
    return QRectF(c.x() - s.width() / 2, c.y() - s.height() / 2, s.width(), s.height());
}

void ZoomPanView::place() {
    if (content_) content_->setGeometry(contentRect().toAlignedRect());
}

void ZoomPanView::zoomBy(double factor, std::optional<QPointF> around) {
    // Clamped before the ratio f is taken, so a step cut short by a limit shifts the offset only
    // by the zoom that took place. At the limit itself nothing moves.
    const double next = std::clamp(scale_ * factor, kMinScale, kMaxScale);
    if (next == scale_) return;
    // Keep the point under the cursor where it is.
    const QPointF centre = QRectF(rect()).center();
    const QPointF anchor = around.value_or(centre);
    const double f = next / scale_;
    // Example on one axis: centre 500, anchor 700, offset 0 and f = 2 give 200 - 200 * 2 = -200.
    // The photo's centre is then at 300, and the point that was 200 from it is now 400 away, at
    // 700, still under the cursor.
    offset_ = anchor - centre - (anchor - centre - offset_) * f;
    scale_ = next;
    place();
}

void ZoomPanView::panBy(QPointF delta) {
    offset_ += delta;
    place();
}

void ZoomPanView::resetView() {
    scale_ = 1.0;
    offset_ = QPointF();
    place();
}

void ZoomPanView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    place();
}

void ZoomPanView::wheelEvent(QWheelEvent* e) {
    // A common wheel notch reports 120, so two notches zoom by 1.2 * 1.2 = 1.44. Using a power
    // makes a notch up and a notch down cancel out, and lets fine scrolling zoom in fractions of a
    // step.
    const double steps = e->angleDelta().y() / 120.0;
    if (steps != 0) zoomBy(std::pow(1.2, steps), e->position());
    // Accepted even without vertical movement, so the event does not travel on to the parent.
    e->accept();
}

void ZoomPanView::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        dragFrom_ = e->position();
        dragged_ = false;
    }
}

void ZoomPanView::mouseMoveEvent(QMouseEvent* e) {
    if (!dragFrom_) return;
    const QPointF d = e->position() - *dragFrom_;
    // Less than 4 pixels, across and down added together, still counts as a tap. dragFrom_ is left
    // alone until then, so slow movement adds up and the first pan covers the whole distance.
    if (!dragged_ && d.manhattanLength() < 4) return;
    dragged_ = true;
    dragFrom_ = e->position();
    panBy(d);
}

void ZoomPanView::mouseReleaseEvent(QMouseEvent* e) {
    // Worked out before the reset, because an empty dragFrom_ means that no press began here.
    const bool tap = dragFrom_ && !dragged_ && e->button() == Qt::LeftButton;
    dragFrom_.reset();
    // A tap beside the photo is a tap on the backdrop.
    if (tap && !contentRect().contains(e->position()) && onBackdropTap_) onBackdropTap_();
}

// Qt sends this in place of the second press, so dragFrom_ stays empty and the release that
// follows is not taken for a tap.
void ZoomPanView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (scale_ != 1.0)
        resetView();
    else
        zoomBy(2.0, e->position());
}

// ---------------- PhotoViewerDialog ----------------

PhotoViewerDialog::PhotoViewerDialog(Params params, QWidget* parent)
    : OverlayEntry(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("photoViewerDialog"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);

    backdrop_ = new TappableSurface(
        nullptr, [this] { close(); }, {}, 0, this);
    backdrop_->setShowFocusRing(false);
    backdrop_->setObjectName(QStringLiteral("photoBackdrop"));
    backdrop_->lower();

    view_ = new ZoomPanView(this);
    // The view covers the backdrop surface completely, so taps beside the photo arrive here and
    // need their own way to close.
    view_->setOnBackdropTap([this] { close(); });
    tile_ = new AttachmentTile(QString(), nullptr);
    tile_->setFit(AttachmentFit::contain);
    view_->setContent(tile_, QSize());
    // Catches a photo that finishes loading later; showIndex handles one that is ready at once.
    connect(tile_, &AttachmentTile::viewChanged, this, [this](AttachmentTile::View v) {
        if (v == AttachmentTile::View::image) view_->setNaturalSize(tile_->image().size());
    });

    buttonRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(buttonRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::md);
    auto* saveGlyph = roundButtonIcon(QStringLiteral("download"));
    saveGlyph_ = saveGlyph;
    saveButton_ = roundButton(
        saveGlyph, [this] { detach(save(), this, QStringLiteral("PhotoViewer")); }, buttonRow_);
    saveButton_->setObjectName(QStringLiteral("photoSave"));
    saveButton_->setToolTip(translate(QStringLiteral("common.save")));
    closeButton_ = roundButton(
        roundButtonIcon(QStringLiteral("close")), [this] { close(); }, buttonRow_);
    closeButton_->setObjectName(QStringLiteral("photoClose"));
    closeButton_->setToolTip(translate(QStringLiteral("common.close")));
    row->addWidget(saveButton_);
    row->addWidget(closeButton_);
    buttonRow_->adjustSize();

    previous_ = roundButton(
        roundButtonIcon(QStringLiteral("chevron_left")), [this] { showPrevious(); }, this);
    previous_->setObjectName(QStringLiteral("photoPrevious"));
    next_ = roundButton(
        roundButtonIcon(QStringLiteral("chevron_right")), [this] { showNext(); }, this);
    next_->setObjectName(QStringLiteral("photoNext"));

    // Comes last because it uses the tile, the view and both arrows. With three sources an index
    // of 7 becomes 2; with none the upper bound is max(0, -1) = 0, which keeps the clamp's limits
    // in order.
    showIndex(std::clamp(params_.index, 0, std::max(0, int(params_.sources.size()) - 1)));
}

PhotoViewerDialog* PhotoViewerDialog::open(QWidget* context, Params params) {
    OverlayHost* host = OverlayHost::of(context);
    // When the context has no host yet, one is installed on its window. If there is still none,
    // the dialog becomes a frameless window of its own, and close tells the two cases apart later.
    if (!host && context) host = OverlayHost::install(context->window());
    auto* dialog = new PhotoViewerDialog(std::move(params));
    if (host) {
        host->insert(dialog);
    } else {
        dialog->setWindowFlag(Qt::FramelessWindowHint);
        dialog->showFullScreen();
    }
    dialog->show();
    dialog->raise();
    dialog->setFocus();
    return dialog;
}

void PhotoViewerDialog::placeInOverlay(const QRect& windowRect) { setGeometry(windowRect); }

// Given bytes count as one photo whatever sources holds, which keeps both arrows hidden.
int PhotoViewerDialog::count() const { return params_.bytes ? 1 : int(params_.sources.size()); }

QString PhotoViewerDialog::currentSource() const {
    return index_ >= 0 && index_ < params_.sources.size() ? params_.sources.at(index_) : QString();
}

QString PhotoViewerDialog::currentFileName() const {
    // The given name is used only for a single photo. With several, each takes the name from its
    // own source, so they don't all share one.
    if (!params_.fileName.isEmpty() && count() <= 1) return params_.fileName;
    return nameFromSource(currentSource());
}

void PhotoViewerDialog::showIndex(int i) {
    index_ = i;
    if (params_.bytes)
        tile_->setImageBytes(*params_.bytes);
    else
        tile_->setSource(currentSource());
    // The image may still be loading and null here. The invalid size then lets the tile fill the
    // view until viewChanged brings the real one, and clears the previous photo's size.
    view_->setNaturalSize(tile_->image().isNull() ? QSize() : tile_->image().size());
    view_->resetView();
    const bool several = count() > 1;
    previous_->setVisible(several && index_ > 0);
    next_->setVisible(several && index_ < count() - 1);
}

void PhotoViewerDialog::showNext() {
    if (index_ < count() - 1) showIndex(index_ + 1);
}

void PhotoViewerDialog::showPrevious() {
    if (index_ > 0) showIndex(index_ - 1);
}

bool PhotoViewerDialog::closeAsPopup() {
    close();
    return true;
}

void PhotoViewerDialog::close() {
    if (closed_) return;
    // Set before the signal, so a handler of closedChanged that calls close again returns at once,
    // and a waiting save knows to stop.
    closed_ = true;
    hide();
    emit closedChanged();
    // Not from inside the handler that is running now.
    QPointer<PhotoViewerDialog> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        // The host is looked up when the timer fires, not before. An entry it holds is taken out
        // through the host; a dialog that stands as its own window deletes itself.
        if (OverlayHost* host = OverlayHost::of(self))
            if (host->entries().contains(self.data())) {
                host->remove(self.data());
                return;
            }
        self->deleteLater();
    });
}

void PhotoViewerDialog::setSaving(bool on) {
    if (saving_ == on) return;
    saving_ = on;
    saveGlyph_->setIcon(on ? QStringLiteral("hourglass_empty") : QStringLiteral("download"));
    emit savingChanged(on);
}

void PhotoViewerDialog::setBytesLoaderForTesting(BytesLoader loader) { bytesLoaderOverride() = std::move(loader); }

// For an http source the local copy is tried first and the download second; anything else is read
// as a file path. Failures mostly end as nullopt, but a download over the size limit is thrown on
// to save, which shows a message for it.
QCoro::Task<std::optional<QByteArray>> PhotoViewerDialog::bytesForSource(QString source) {
    if (bytesLoaderOverride()) {
        auto t = bytesLoaderOverride()(source);
        co_return co_await std::move(t);
    }
    if (source.isEmpty()) co_return std::nullopt;
    if (source.startsWith(QLatin1String("http"))) {
        try {
            if (const auto local = LocalAttachmentCache::instance().localFileFor(source)) {
                QFile f(*local);
                if (f.open(QIODevice::ReadOnly)) {
                    const QByteArray data = f.readAll();
                    // An empty local copy is passed over, and the download below gets its turn.
                    if (!data.isEmpty()) co_return data;
                }
            }
        } catch (const std::exception& e) {
            debugLog(QStringLiteral("[PhotoViewer] local copy read failed: ") + QString::fromUtf8(e.what()));
        }
        try {
            auto getting = attachmentHttpGetBounded(source, kSaveDownloadTimeout, kMaxAttachmentDownloadBytes);
            const HttpGetResult r = co_await std::move(getting);
            if (r.status == 200 && !r.body.isEmpty()) co_return r.body;
        } catch (const DownloadTooLargeError&) {
            throw;  // the user is told why
        } catch (const std::exception& e) {
            debugLog(QStringLiteral("[PhotoViewer] download failed: ") + QString::fromUtf8(e.what()));
        }
        co_return std::nullopt;
    }
    QFile f(source);
    if (f.exists() && f.open(QIODevice::ReadOnly)) co_return f.readAll();
    co_return std::nullopt;
}

QCoro::Task<void> PhotoViewerDialog::save() {
    // A second tap during a running save does nothing, so one dialog does not save twice at the
    // same time.
    if (saving_ || closed_) co_return;
    setSaving(true);
    QPointer<PhotoViewerDialog> self(this);
    // Bytes, name and source are all read before the first wait. The user can step to another
    // photo meanwhile, and the save must stay with the one shown when it began.
    std::optional<QByteArray> bytes = params_.bytes;
    const QString name = currentFileName();
    std::exception_ptr failure;
    if (!bytes) {
        try {
            auto loading = bytesForSource(currentSource());
            bytes = co_await std::move(loading);
        } catch (...) {
            // Kept for later, because the dialog may be gone by now and must not be touched before
            // the check below.
            failure = std::current_exception();
        }
    }
    // self is null once the dialog has been deleted, and closed_ covers the time between close and
    // deletion. The order matters: closed_ can be read only from a live object.
    if (!self || self->closed_) co_return;
    if (failure || !bytes || bytes->isEmpty()) {
        setSaving(false);
        showErrorToast(this, failure ? fileOpenFailureText(failure) : translate(QStringLiteral("common.save_failed")));
        emit saveFinished(FileExportResult::failed);
        co_return;
    }
    auto saving = FileExport::instance().savePhoto(*bytes, name);
    const FileExportResult result = co_await std::move(saving);
    // The same check again, as the export is a second wait. Closing during it skips the toast and
    // the signal.
    if (!self || self->closed_) co_return;
    setSaving(false);
    if (result == FileExportResult::saved)
        showSuccessToast(this, translate(QStringLiteral("common.saved_to_device")));
    else if (result == FileExportResult::failed)
        showErrorToast(this, translate(QStringLiteral("common.save_failed")));
    // Sent for each result that gets this far, including one that is neither saved nor failed and
    // so shows no toast.
    emit saveFinished(result);
}

void PhotoViewerDialog::resizeEvent(QResizeEvent* e) {
    OverlayEntry::resizeEvent(e);
    layoutChrome();
}

void PhotoViewerDialog::layoutChrome() {
    backdrop_->setGeometry(rect());
    view_->setGeometry(rect());
    buttonRow_->adjustSize();
    // 50 from the top and 20 from the right.
    buttonRow_->move(width() - 20 - buttonRow_->width(), 50);
    previous_->move(20, height() / 2 - previous_->height() / 2);
    next_->move(width() - 20 - next_->width(), height() / 2 - next_->height() / 2);
    // The view spans the whole window, so the buttons have to stay above it to be seen and
    // clicked.
    buttonRow_->raise();
    previous_->raise();
    next_->raise();
}

void PhotoViewerDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Palette::photoBackdrop());
}

void PhotoViewerDialog::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Escape: close(); return;
    case Qt::Key_Left: showPrevious(); return;
    case Qt::Key_Right: showNext(); return;
    // On many keyboards plus is Shift and the equals key, so accepting both lets zooming in work
    // without Shift. The factors 1.25 and 0.8 are inverses, so one step in and one step out meet
    // again unless a limit cuts in.
    case Qt::Key_Plus:
    case Qt::Key_Equal: view_->zoomBy(1.25); return;
    case Qt::Key_Minus: view_->zoomBy(0.8); return;
    case Qt::Key_0: view_->resetView(); return;
    default: OverlayEntry::keyPressEvent(e);
    }
}

PhotoViewerDialog* showPhotoViewer(QWidget* context, const QString& source, std::optional<QByteArray> bytes,
                                   const QString& baseName) {
    PhotoViewerDialog::Params params;
    // An empty source is left out, so the list holds no blank entry. When bytes are given too,
    // showIndex displays those and ignores the source.
    if (!source.isEmpty()) params.sources = {source};
    params.bytes = std::move(bytes);
    params.fileName = baseName;
    return PhotoViewerDialog::open(context, std::move(params));
}

}  // namespace qw
