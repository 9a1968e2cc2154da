#pragma once
// One stored image: a storage URL or a local path. A URL shows the attachment
// cache's local copy when there is one (offline, no request); otherwise the
// image comes through the shared network-image file cache and the attachment
// cache is asked to keep a copy for next time. While nothing is known a neutral placeholder shows; when there is
// nothing to show, the caller's fallback or a broken-image box.
#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <optional>

namespace qw {

enum class AttachmentFit { contain, cover, fill };

class AttachmentTile : public QWidget {
    Q_OBJECT
public:
    enum class View {
        placeholder,  // the lookup or the download is running
        image,        // an image is shown
        failed,       // nothing could be shown: fallback or broken-image box
    };

    explicit AttachmentTile(QString source = {}, QWidget* parent = nullptr);
    ~AttachmentTile() override;

    // Restarts the lookup when the source changes.
    void setSource(const QString& source);
    QString source() const { return source_; }
    // Shows these bytes instead of any source.
    void setImageBytes(const QByteArray& bytes);
    void setFit(AttachmentFit fit);
    // A fixed box size; without one the tile takes what its layout gives.
    void setBoxSize(std::optional<int> width, std::optional<int> height);
    // Shown instead of the broken-image box; the tile takes ownership.
    void setFallback(QWidget* fallback);
    // Images are decoded to fit inside this size (never enlarged).
    void setCacheSize(std::optional<QSize> size);
    // Tries again after a failure (a dead file too: it may have been uploaded again).
    void reload();

    View view() const { return view_; }
    // The server no longer has the file (404/410 or a dead marker of the attachment cache).
    bool dead() const { return dead_; }
    bool lookupDone() const { return lookupDone_; }
    std::optional<QString> localFile() const { return localFile_; }
    const QImage& image() const { return image_; }
    // Where the image came from: "local", "network", "bytes", "file" or "".
    QString imageOrigin() const { return origin_; }
    // The last status of the network image (0: none or no answer).
    int lastHttpStatus() const { return lastStatus_; }

    static QColor placeholderColor(bool dark);
    static QColor brokenColor(bool dark);
    static QColor brokenIconColor(bool dark);

    QSize sizeHint() const override;

signals:
    // Each time the view changes (placeholder, image, failed).
    void viewChanged(qw::AttachmentTile::View view);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void startLookup();
    void onLocalAnswer(std::optional<QString> file);
    QCoro::Task<void> showLocalFile(QString file, quint64 generation);
    QCoro::Task<void> loadNetworkImage(quint64 generation);
    void setView(View v);
    void fail(bool dead);
    QImage decode(const QString& file) const;
    QImage decodeBytes(const QByteArray& bytes) const;
    void placeFallback();

    QString source_;
    std::optional<QByteArray> bytes_;
    AttachmentFit fit_ = AttachmentFit::cover;
    std::optional<int> boxWidth_, boxHeight_;
    QPointer<QWidget> fallback_;
    std::optional<QSize> cacheSize_;
    std::optional<QString> localFile_;
    bool lookupDone_ = false;
    bool dead_ = false;
    QImage image_;
    QString origin_;
    int lastStatus_ = 0;
    View view_ = View::placeholder;
    // Answers for an older source are dropped.
    quint64 generation_ = 0;
};

}  // namespace qw
