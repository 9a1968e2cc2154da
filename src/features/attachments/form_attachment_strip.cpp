/*
 * Shows a form's attachment lists as tiles and turns taps into callbacks or an open viewer.
 * setContents stores a new snapshot and rebuilds the strip from it. Removing a tile just reports
 * it: the form changes its own lists, for which dropFormAttachment exists, and passes them in
 * again. A tile is known by its kind and its index within that kind's list, so an index is good
 * only for the snapshot it was built from.
 */
#include "features/attachments/form_attachment_strip.h"

#include "core/async.h"
#include "core/translations.h"
#include "features/attachments/attachment_section.h"
#include "features/attachments/form_attachment_tile.h"
#include "features/attachments/photo_viewer_dialog.h"
#include "ui/pdf_preview_screen.h"
#include "ui/style/form_attachment_style.h"
#include "ui/style/metrics.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qw {

namespace FM = FormAttachmentMetrics;

namespace {
// One function for the whole process, shared by all strips; while it is empty the real viewers
// open.
FormAttachmentStrip::Viewer& testViewer() {
    static FormAttachmentStrip::Viewer viewer;
    return viewer;
}
}  // namespace

bool FormAttachmentStrip::Contents::isEmpty() const {
    return photoUrls.isEmpty() && newPhotos.isEmpty() && fileUrls.isEmpty() && newFiles.isEmpty();
}

void FormAttachmentStrip::setViewerForTesting(Viewer viewer) { testViewer() = std::move(viewer); }

// The callbacks stay unset. The caller fills them in before constructing the strip, since the
// picker bar gets its copies in the constructor.
FormAttachmentStrip::Options FormAttachmentStrip::Options::forRecord(const QString& prefix, const QString& keys) {
    Options o;
    o.namePrefix = prefix;
    o.emptyText = translate(keys + QStringLiteral(".no_attachments"));
    o.imageLabel = translate(keys + QStringLiteral(".add_image"));
    o.fileLabel = translate(keys + QStringLiteral(".add_pdf"));
    o.photoFileName = prefix + QStringLiteral("_photo");
    return o;
}

FormAttachmentStrip::FormAttachmentStrip(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(Spacing::md);
    AttachmentPickerBar::Options bar;
    bar.onAddImage = options_.onAddImage;
    bar.onAddFile = options_.onAddFile;
    bar.imageLabel = options_.imageLabel;
    bar.fileLabel = options_.fileLabel;
    bar_ = new AttachmentPickerBar(bar, this);
    box->addWidget(bar_);
    // The host stays in place and rebuild swaps what its layout holds, so the button bar is not
    // rebuilt with the tiles.
    host_ = new QWidget(this);
    hostBox_ = new QVBoxLayout(host_);
    hostBox_->setContentsMargins(0, 0, 0, 0);
    box->addWidget(host_);
    rebuild();
}

void FormAttachmentStrip::setContents(Contents contents) {
    contents_ = std::move(contents);
    rebuild();
}

void FormAttachmentStrip::setAddEnabled(bool enabled) {
    if (addEnabled_ == enabled) return;
    addEnabled_ = enabled;
    // A button needs both the flag and its callback, so turning adding back on leaves a button
    // without a callback disabled.
    bar_->imageButton()->setEnabled(enabled && bool(options_.onAddImage));
    bar_->fileButton()->setEnabled(enabled && bool(options_.onAddFile));
}

QString FormAttachmentStrip::previewName(int index) const {
    if (options_.previewName) return options_.previewName(index);
    // A new file has no url yet, so the naming callback gets an empty one.
    return options_.fileName ? options_.fileName(Kind::newFile, index, {}) : QStringLiteral("file.pdf");
}

void FormAttachmentStrip::open(Kind kind, int index) {
    // Stored files are handled before the test viewer is consulted, so that hook does not see
    // them.
    if (kind == Kind::storedFile) {
        if (options_.onOpenStoredFile && index < contents_.fileUrls.size())
            options_.onOpenStoredFile(index, contents_.fileUrls[index]);
        return;
    }
    if (testViewer()) {
        testViewer()(kind, index);
        return;
    }
    if (kind == Kind::newFile) {
        if (index < contents_.newFiles.size())
            detach(openPdfPreview(contents_.newFiles[index], previewName(index)), this,
                   QStringLiteral("FormAttachmentStrip"));
        return;
    }
    // The kind lets at most one of the next two lines apply, so the viewer opens on a single photo
    // and does not step through the rest of the strip.
    PhotoViewerDialog::Params p;
    if (kind == Kind::storedPhoto && index < contents_.photoUrls.size()) p.sources = {contents_.photoUrls[index]};
    if (kind == Kind::newPhoto && index < contents_.newPhotos.size()) p.bytes = contents_.newPhotos[index];
    p.fileName = options_.photoFileName;
    PhotoViewerDialog::open(this, p);
}

void FormAttachmentStrip::rebuild() {
    // takeAt hands over the layout item but does not delete its widget, so both are released here.
    // The widget goes through deleteLater because a rebuild can start inside a tap on one of these
    // very tiles.
    while (QLayoutItem* item = hostBox_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    // Cleared before the early return too, or tiles() would keep pointers to widgets about to be
    // deleted.
    tiles_.clear();
    if (contents_.isEmpty()) {
        hostBox_->addWidget(
            noAttachmentsBox(options_.emptyText, options_.namePrefix + QStringLiteral("NoAttachments")));
        return;
    }
    auto* strip = new QScrollArea;
    strip->setFrameShape(QFrame::NoFrame);
    strip->setWidgetResizable(true);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setFixedHeight(FM::tileSide + Spacing::sm);
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(FM::tileGap);
    auto add = [this](Kind kind, int index, std::optional<QString> source, std::optional<QByteArray> bytes,
                      std::optional<QString> name) {
        std::function<void()> remove;
        // Wrapped only when onRemove is set: a std::function holding a lambda is never empty, so
        // the check that hides the disc would otherwise not fire.
        if (options_.onRemove) remove = [this, kind, index] { options_.onRemove(kind, index); };
        QWidget* tile = formAttachmentTile(
            source, bytes, name, [this, kind, index] { open(kind, index); }, remove, options_.namePrefix);
        if (!remove)
            if (QWidget* disc = tile->findChild<QWidget*>(options_.namePrefix + QStringLiteral("RemoveDisc")))
                disc->hide();
        tiles_ << tile;
    };
    auto fileName = [this](Kind kind, int index, const QString& url) {
        return options_.fileName ? options_.fileName(kind, index, url) : QStringLiteral("file_%1.pdf").arg(index + 1);
    };
    // Indexes restart at 0 for each kind: with two stored photos and one new one, the third tile
    // is newPhoto 0.
    for (int i = 0; i < contents_.photoUrls.size(); ++i)
        add(Kind::storedPhoto, i, contents_.photoUrls[i], std::nullopt, std::nullopt);
    for (int i = 0; i < contents_.newPhotos.size(); ++i)
        add(Kind::newPhoto, i, std::nullopt, contents_.newPhotos[i], std::nullopt);
    for (int i = 0; i < contents_.fileUrls.size(); ++i)
        add(Kind::storedFile, i, std::nullopt, std::nullopt, fileName(Kind::storedFile, i, contents_.fileUrls[i]));
    for (int i = 0; i < contents_.newFiles.size(); ++i)
        add(Kind::newFile, i, std::nullopt, std::nullopt, fileName(Kind::newFile, i, QString()));
    for (QWidget* t : tiles_) h->addWidget(t);
    // Takes up the spare width, so a few tiles stay packed together instead of spreading out.
    h->addStretch(1);
    strip->setWidget(row);
    hostBox_->addWidget(strip);
}

void dropFormAttachment(FormAttachmentStrip::Kind kind, int index, QStringList& photoUrls, QList<QByteArray>& newPhotos,
                        QStringList& fileUrls, QList<QByteArray>& newFiles) {
    using K = FormAttachmentStrip::Kind;
    // Generic because urls and bytes live in different list types. Entries after the removed one
    // move down by one, so the strip needs the new lists before its indexes match again.
    auto drop = [index](auto& list) {
        if (index >= 0 && index < list.size()) list.removeAt(index);
    };
    switch (kind) {
    case K::storedPhoto: drop(photoUrls); break;
    case K::newPhoto: drop(newPhotos); break;
    case K::storedFile: drop(fileUrls); break;
    case K::newFile: drop(newFiles); break;
    }
}

}  // namespace qw
