#pragma once
// One photo full screen over the window: zoom (0.5 to 4) and pan, previous
// and next when given several, a save button (the file export's save dialog)
// and a close button. A tap on the dark backdrop or Escape closes it.
#include "platform/file_export.h"
#include "ui/overlay_host.h"

#include <QByteArray>
#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

namespace qw {

class AttachmentTile;
class FocusGlowIcon;
class TappableSurface;

// The image's box inside the viewer: scale and offset around the fitted image.
class ZoomPanView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinScale = 0.5;
    static constexpr double kMaxScale = 4.0;

    explicit ZoomPanView(QWidget* parent = nullptr);
    void setContent(QWidget* content, QSize naturalSize);
    void setNaturalSize(QSize size);
    QWidget* content() const { return content_; }
    double scale() const { return scale_; }
    QPointF offset() const { return offset_; }
    // Zooms by factor around a point of this view (the centre when none); clamped.
    void zoomBy(double factor, std::optional<QPointF> around = std::nullopt);
    void panBy(QPointF delta);
    void resetView();
    // The content's rectangle in this view.
    QRectF contentRect() const;
    void setOnBackdropTap(std::function<void()> f) { onBackdropTap_ = std::move(f); }

protected:
    void resizeEvent(QResizeEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    void place();
    QSizeF fittedSize() const;

    QPointer<QWidget> content_;
    QSize natural_;
    double scale_ = 1.0;
    QPointF offset_;
    std::optional<QPointF> dragFrom_;
    bool dragged_ = false;
    std::function<void()> onBackdropTap_;
};

class PhotoViewerDialog : public OverlayEntry {
    Q_OBJECT
public:
    struct Params {
        QStringList sources;              // URLs or paths; one for a single photo
        int index = 0;                    // the one shown first
        std::optional<QByteArray> bytes;  // shown (and saved) instead of a single source
        QString fileName;                 // base name for saving; from the source when empty
    };

    explicit PhotoViewerDialog(Params params, QWidget* parent = nullptr);

    // Shows the viewer in the overlay layer of the context's window.
    static PhotoViewerDialog* open(QWidget* context, Params params);

    void placeInOverlay(const QRect& windowRect) override;
    bool closeAsPopup() override;

    // Runs once at a time; the outcome becomes a toast.
    QCoro::Task<void> save();
    bool saving() const { return saving_; }
    bool closed() const { return closed_; }
    void close();
    void showNext();
    void showPrevious();
    int index() const { return index_; }
    int count() const;
    QString currentSource() const;
    // The name a save proposes for the current photo.
    QString currentFileName() const;

    ZoomPanView* view() const { return view_; }
    AttachmentTile* tile() const { return tile_; }
    TappableSurface* saveButton() const { return saveButton_; }
    TappableSurface* closeButton() const { return closeButton_; }
    TappableSurface* previousButton() const { return previous_; }
    TappableSurface* nextButton() const { return next_; }

    // Tests: where the bytes of a source come from (default: local copy, download, file).
    using BytesLoader = std::function<QCoro::Task<std::optional<QByteArray>>(QString source)>;
    static void setBytesLoaderForTesting(BytesLoader loader);
    // None when the source cannot be read; throws DownloadTooLargeError (backend/bounded_download.h)
    // for a download above the attachment bound.
    static QCoro::Task<std::optional<QByteArray>> bytesForSource(QString source);

signals:
    void closedChanged();
    void savingChanged(bool saving);
    void saveFinished(qw::FileExportResult result);

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void showIndex(int i);
    void layoutChrome();
    void setSaving(bool on);

    Params params_;
    int index_ = 0;
    bool saving_ = false;
    bool closed_ = false;
    TappableSurface* backdrop_;
    ZoomPanView* view_;
    AttachmentTile* tile_;
    QWidget* buttonRow_;
    TappableSurface* saveButton_;
    TappableSurface* closeButton_;
    TappableSurface* previous_;
    TappableSurface* next_;
    FocusGlowIcon* saveGlyph_;
};

// One photo full screen: the bytes when given, else the URL or path; saved as `baseName` with
// the photo's extension.
PhotoViewerDialog* showPhotoViewer(QWidget* context, const QString& source, std::optional<QByteArray> bytes = {},
                                   const QString& baseName = QStringLiteral("photo"));

}  // namespace qw
