#pragma once
// A record form's attachments: the add-image / add-file buttons over one sideways strip of
// the photos and files the form holds (stored ones, then new ones, photos before files), each
// tile with its remove disc, or the empty box while it holds none. The form keeps the lists;
// the strip shows what it is given and reports picks, opens and removals.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace qw {

class AttachmentPickerBar;

class FormAttachmentStrip : public QWidget {
    Q_OBJECT
public:
    enum class Kind { storedPhoto, newPhoto, storedFile, newFile };

    struct Contents {
        QStringList photoUrls;
        QList<QByteArray> newPhotos;
        QStringList fileUrls;
        QList<QByteArray> newFiles;
        bool isEmpty() const;
    };

    struct Options {
        QString namePrefix;  // object names: <prefix>AttachmentTile, <prefix>RemoveDisc, <prefix>NoAttachments
        QString emptyText;
        QString imageLabel, fileLabel;
        QString photoFileName;  // the name a viewed photo is saved under
        std::function<void()> onAddImage, onAddFile;
        // The name on a file tile; "file_<n>.pdf" when unset.
        std::function<QString(Kind kind, int index, const QString& url)> fileName;
        // The name a new file's preview opens under; the tile's name when unset.
        std::function<QString(int index)> previewName;
        // Opening a stored file (new photos, stored photos and new PDFs open in the viewers).
        std::function<void(int index, const QString& url)> onOpenStoredFile;
        std::function<void(Kind kind, int index)> onRemove;

        // A record form's strip: object names under `prefix`, the texts "<keys>.no_attachments",
        // "<keys>.add_image" and "<keys>.add_pdf", and a viewed photo saved as "<prefix>_photo".
        static Options forRecord(const QString& prefix, const QString& keys);
    };

    explicit FormAttachmentStrip(Options options, QWidget* parent = nullptr);

    void setContents(Contents contents);
    const Contents& contents() const { return contents_; }
    // Off: the add buttons are disabled. The tiles keep their remove discs: what a locked
    // record holds can still be taken off.
    void setAddEnabled(bool enabled);
    bool addEnabled() const { return addEnabled_; }

    // The name the preview of the new file at `index` opens under.
    QString previewName(int index) const;

    AttachmentPickerBar* pickerBar() const { return bar_; }
    // The tiles in strip order.
    const QList<QWidget*>& tiles() const { return tiles_; }

    // Tests: what opening a photo or a new file does instead of the viewers.
    using Viewer = std::function<void(Kind kind, int index)>;
    static void setViewerForTesting(Viewer viewer);

private:
    void rebuild();
    void open(Kind kind, int index);

    Options options_;
    Contents contents_;
    bool addEnabled_ = true;
    AttachmentPickerBar* bar_;
    QWidget* host_;
    QVBoxLayout* hostBox_;
    QList<QWidget*> tiles_;
};

// Drops the entry of a kind at `index` from a form's lists; an index outside them does nothing.
void dropFormAttachment(FormAttachmentStrip::Kind kind, int index, QStringList& photoUrls, QList<QByteArray>& newPhotos,
                        QStringList& fileUrls, QList<QByteArray>& newFiles);

}  // namespace qw
