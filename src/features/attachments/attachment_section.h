#pragma once
// The stored photos and files of a record on its details screen, in one sideways strip,
// and the add-image / add-file pair of record forms.
#include "ui/app_button.h"

#include <QColor>
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

namespace qw {

class AppButton;
class AttachmentTile;
class AppScrollArea;

// One square tile of the strip: the photo, or the kind's icon on its tint, with the file's
// name along the bottom.
class AttachmentSectionItem : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString icon;
        QColor tint;
        std::optional<QString> photo;
        std::optional<QString> label;
        std::function<void()> onTap;
    };
    explicit AttachmentSectionItem(Options options, QWidget* parent = nullptr);

    const Options& options() const { return options_; }
    AttachmentTile* photoTile() const { return photo_; }
    QSize sizeHint() const override;

private:
    class Face;
    Options options_;
    AttachmentTile* photo_ = nullptr;
};

// The titled section with the strip: photos first, then files, each file a PDF tile when
// its address (before any query) ends in ".pdf" in any case. Shows nothing when both lists
// are empty.
class AttachmentSection : public QWidget {
    Q_OBJECT
public:
    AttachmentSection(QStringList photos, QStringList files, QString name, QWidget* parent = nullptr);

    static bool isPdfUrl(const QString& url);
    // The name a photo is saved under: its stored name when the address carries one,
    // else the record's name (or "photo") with ".jpg".
    static QString photoDownloadName(const QString& photo, const QString& recordName);

    QList<AttachmentSectionItem*> items() const { return items_; }
    AppScrollArea* strip() const { return scroll_; }
    void openPhoto(const QString& source);
    QCoro::Task<void> openTile(QString url);

    // Tests: what a tap opens instead of the photo viewer and the file opener.
    using PhotoViewer = std::function<void(QWidget* screen, QString source, QString downloadName)>;
    using FileOpener = std::function<QCoro::Task<bool>(QString url, QPointer<QWidget> screen, QString displayName)>;
    static void setPhotoViewerForTesting(PhotoViewer viewer);
    static void setFileOpenerForTesting(FileOpener opener);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void rebuild();

    QStringList photos_;
    QStringList files_;
    QString name_;
    QWidget* card_ = nullptr;
    AppScrollArea* scroll_ = nullptr;
    QList<AttachmentSectionItem*> items_;
};

// The add-image and add-file buttons of a record form; below the compact width (240 px)
// they show their icons only. A button without an action is disabled.
class AttachmentPickerBar : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::function<void()> onAddImage;
        std::function<void()> onAddFile;
        QString imageLabel;
        QString fileLabel;
        ButtonVariant variant = ButtonVariant::outline;
        ButtonSize size = ButtonSize::medium;
        int compactWidth = 240;
    };
    explicit AttachmentPickerBar(Options options, QWidget* parent = nullptr);

    bool compact() const { return compact_; }
    AppButton* imageButton() const { return image_; }
    AppButton* fileButton() const { return file_; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void refresh();
    Options options_;
    AppButton* image_;
    AppButton* file_;
    bool compact_ = false;
    QSize labelledHint_;
};

}  // namespace qw
