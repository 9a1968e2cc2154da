/*
 * Shows a form's attachments as a row of tiles and carries out what the tiles and the add bar ask
 * for. VaultAttachmentStrip::show() rebuilds the row from the form's lists and gives each tile an
 * Item, which names a list and an index in it and goes back to the form through onOpen and
 * onRemove. removeStripItem and openStripPhoto look that Item up in the lists. The strip keeps no
 * copy of them, so after a change the form has to call show() again for the tiles and their
 * indices to match.
 */
#include "features/framework/form_file_strip.h"

#include "core/stored_file_name.h"
#include "features/attachments/attachment_tile.h"
#include "features/attachments/photo_viewer_dialog.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/attachment_picking.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/lists/app_scroll_area.h"
#include "ui/photos/photo_compressor.h"
#include "ui/sheets/small_pieces.h"
#include "ui/style/vault_style.h"
#include "ui/tappable_surface.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace qw {

namespace VM = VaultMetrics;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// One 80 px tile of the form's strip with its round remove button.
class StripTile : public QWidget {
public:
    StripTile(QWidget* face, std::function<void()> onOpen, std::function<void()> onRemove, QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("vaultAttachmentTile"));
        setFixedSize(VM::attachmentTile, VM::attachmentTile);
        auto* surface = new TappableSurface(face, std::move(onOpen), {}, VM::attachmentRadius, this);
        // There is no layout here: the surface is placed by hand, once. rect() is already the full
        // tile because setFixedSize() ran before it.
        surface->setGeometry(rect());
        remove_ = new IconButtonBox(QStringLiteral("close"), IconSize::sm, Palette::danger, Palette::photoControl,
                                    VM::attachmentRemove / 2.0, (VM::attachmentRemove - IconSize::sm) / 2,
                                    std::move(onRemove), this);
        remove_->setObjectName(QStringLiteral("vaultAttachmentRemove"));
        remove_->setAccessibleName(tx("common.delete"));
        remove_->setFixedSize(VM::attachmentRemove, VM::attachmentRemove);
        remove_->move(width() - VM::attachmentRemove - VM::attachmentRemoveInset, VM::attachmentRemoveInset);
        // The surface covers the entire tile, so the button must lie above it to be seen and to
        // get the taps in its corner.
        remove_->raise();
    }
    IconButtonBox* removeButton() const { return remove_; }

private:
    IconButtonBox* remove_;
};

// The face of a tile: a photo covering it, or the file's icon with its name along the bottom.
class StripFace : public QWidget {
public:
    StripFace(bool pdf, QString name, QWidget* parent)
        : QWidget(parent), color_(pdf ? Palette::danger : Palette::primary), pdf_(pdf), name_(std::move(name)) {
        followTheme(this);
    }
    StripFace(AttachmentTile* photo, QWidget* parent) : QWidget(parent), color_(Palette::primary), photo_(photo) {
        // As a child of the face the photo is deleted with it, and resizeEvent() can lay it over
        // the face in the face's own coordinates.
        photo->setParent(this);
        photo->setFit(AttachmentFit::cover);
        // The photo keeps the tile's rounded corners.
        setGraphicsEffect(new RoundedClipEffect(VM::attachmentRadius, {}, this));
        followTheme(this);
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        if (photo_) photo_->setGeometry(rect());
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), VM::attachmentRadius, VM::attachmentRadius);
        // The clip rounds the tint and also the lower corners of the name band, which is filled as
        // a plain rectangle.
        p.setClipPath(clip);
        p.fillRect(rect(), withAlpha(color_(), 0.10));
        // The photo is a child widget and paints itself over the tint; the icon and the name below
        // are for files.
        if (photo_) return;
        const double s = VM::attachmentFileIcon;
        // Centred, then lifted by Spacing::sm to leave more room for the name band.
        AppIcons::paint(p, QRectF((width() - s) / 2, (height() - s) / 2 - Spacing::sm, s, s),
                        pdf_ ? QStringLiteral("picture_as_pdf") : QStringLiteral("insert_drive_file"), color_());
        TextStyle style = AppTextStyles::caption();
        style.size = VM::attachmentNameSize;
        const TextBlock label{name_, style, 2};
        const double textWidth = width() - 2 * Spacing::xs;
        // The band grows with the name: the height of the text at this width plus the padding
        // above and below it.
        const double h = label.height(textWidth) + 2 * Spacing::xxs;
        const QRectF band(0, height() - h, width(), h);
        // The name sits on a dark band whatever the theme, so it stays white.
        p.fillRect(band, withAlpha(Palette::photoGlyph(), 0.55));
        label.paint(p, band.adjusted(Spacing::xs, Spacing::xxs, -Spacing::xs, 0), Palette::onAccent(),
                    Qt::AlignHCenter);
    }

private:
    // Kept as a role and resolved in paintEvent(), so a repaint after a theme change takes the new
    // colour.
    ColorRole color_;
    bool pdf_ = false;
    QString name_;
    // Null on a file's face; the two event handlers tell the kinds of face apart by it.
    AttachmentTile* photo_ = nullptr;
};

}  // namespace

// ---- VaultAttachmentStrip ----

VaultAttachmentStrip::VaultAttachmentStrip(std::function<void(Item)> onOpen, std::function<void(Item)> onRemove,
                                           QWidget* parent, QString emptyKey)
    : QWidget(parent), onOpen_(std::move(onOpen)), onRemove_(std::move(onRemove)), emptyKey_(std::move(emptyKey)) {
    setObjectName(QStringLiteral("vaultAttachmentStrip"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
}

void VaultAttachmentStrip::show(const FormAttachments& a) {
    // show() may be running inside a callback of one of the old tiles, such as its remove button,
    // so the old content must outlive this call. It is hidden at once and deleted from the event
    // loop.
    if (content_) {
        layout()->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    // These pointers lead into the content just dropped and must not outlast it.
    tiles_.clear();
    empty_ = nullptr;
    const bool none = a.photoUrls.isEmpty() && a.newPhotos.isEmpty() && a.fileUrls.isEmpty() && a.newFiles.isEmpty();
    if (none) {
        auto* box = new CardFrame(Palette::background, Palette::border, VM::attachmentRadius, this);
        box->setObjectName(QStringLiteral("vaultNoAttachments"));
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(VM::noAttachmentsPadding, VM::noAttachmentsPadding, VM::noAttachmentsPadding,
                              VM::noAttachmentsPadding);
        v->setSpacing(Spacing::sm);
        const ColorRole faint{"vaultNoAttachmentsIcon", withAlpha(Palette::textSecondary.dark, 0.5),
                              withAlpha(Palette::textSecondary.light, 0.5)};
        v->addWidget(new IconView(QStringLiteral("attach_file"), VM::noAttachmentsIcon, faint, box), 0,
                     Qt::AlignHCenter);
        auto* text = new AppText(translate(emptyKey_), AppTextStyles::hint(), 0, box);
        text->setAlignment(Qt::AlignHCenter);
        v->addWidget(text);
        empty_ = box;
        content_ = box;
        layout()->addWidget(box);
        return;
    }
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(VM::attachmentGap);
    // The item is captured by value because the tile outlives the loop. Its index counts within
    // its own list, not along the row: with two stored photos and one new one, the third tile
    // carries {newPhoto, 0}.
    auto add = [this, h, row](QWidget* face, Item item) {
        auto* tile = new StripTile(
            face,
            [this, item] {
                if (onOpen_) onOpen_(item);
            },
            [this, item] {
                if (onRemove_) onRemove_(item);
            },
            row);
        // The enum's number, 0 for storedPhoto up to 3 for newFile, so reordering Kind changes
        // what a reader of this property gets.
        tile->setProperty("kind", int(item.kind));
        tiles_ << tile;
        h->addWidget(tile);
    };
    using K = Item::Kind;
    // The order of these four loops is the order on screen and in tiles().
    for (int i = 0; i < a.photoUrls.size(); ++i)
        add(new StripFace(new AttachmentTile(a.photoUrls[i]), nullptr), Item{K::storedPhoto, i});
    for (int i = 0; i < a.newPhotos.size(); ++i) {
        auto* photo = new AttachmentTile();
        photo->setImageBytes(a.newPhotos[i]);
        add(new StripFace(photo, nullptr), Item{K::newPhoto, i});
    }
    for (int i = 0; i < a.fileUrls.size(); ++i)
        add(new StripFace(isPdfName(a.fileUrls[i]), displayFileName(a.fileUrls[i]), nullptr), Item{K::storedFile, i});
    for (int i = 0; i < a.newFiles.size(); ++i)
        add(new StripFace(isPdfName(a.newFiles[i].name), a.newFiles[i].name, nullptr), Item{K::newFile, i});
    // Takes the width left over by a short row, so the tiles stay together at its start.
    h->addStretch(1);
    auto* scroll = new AppScrollArea(row, Qt::Horizontal, this);
    scroll->setFixedHeight(VM::attachmentTile);
    content_ = scroll;
    layout()->addWidget(scroll);
}

// ---- what the forms with a strip share ----

void removeStripItem(FormAttachments& a, VaultAttachmentStrip::Item item) {
    using K = VaultAttachmentStrip::Item::Kind;
    // Serves all four lists, whatever their element type. An index outside the list removes
    // nothing, but an outdated one still in range hits another entry: once 0 is removed from [a,
    // b, c], an old Item with index 1 drops c, not b.
    auto drop = [&item](auto& list) {
        if (item.index >= 0 && item.index < list.size()) list.removeAt(item.index);
    };
    switch (item.kind) {
    case K::storedPhoto: drop(a.photoUrls); break;
    case K::newPhoto: drop(a.newPhotos); break;
    case K::storedFile: drop(a.fileUrls); break;
    case K::newFile: drop(a.newFiles); break;
    }
}

bool openStripPhoto(QWidget* form, const FormAttachments& a, VaultAttachmentStrip::Item item,
                    const QString& downloadName) {
    using K = VaultAttachmentStrip::Item::Kind;
    PhotoViewerDialog::Params p;
    p.fileName = downloadName;
    // A stored photo goes to the viewer by its URL, a new one as the bytes the form holds. An
    // index out of range ends in the same false as a file, with no viewer opened.
    if (item.kind == K::storedPhoto && item.index >= 0 && item.index < a.photoUrls.size()) {
        p.sources = {a.photoUrls[item.index]};
    } else if (item.kind == K::newPhoto && item.index >= 0 && item.index < a.newPhotos.size()) {
        p.bytes = a.newPhotos[item.index];
    } else {
        return false;
    }
    PhotoViewerDialog::open(form, p);
    return true;
}

StripCard buildStripCard(const QString& title, const AttachmentPickerBar::Options& bar, const QString& barName,
                         std::function<void(VaultAttachmentStrip::Item)> onOpen,
                         std::function<void(VaultAttachmentStrip::Item)> onRemove, const QString& emptyKey) {
    StripCard c;
    c.bar = new AttachmentPickerBar(bar);
    c.bar->setObjectName(barName);
    // The new strip is blank: neither tiles nor the hint box exist until the form first calls
    // show().
    c.strip = new VaultAttachmentStrip(std::move(onOpen), std::move(onRemove), nullptr, emptyKey);
    // The section takes a list of widgets, so the space between bar and strip has to be a widget
    // too.
    auto* gap = new QWidget;
    gap->setFixedHeight(Spacing::lg);
    c.card = new DetailSection(title, QStringLiteral("attach_file"), {new OptionalLabel, c.bar, gap, c.strip});
    return c;
}

QCoro::Task<void> pickStripPhotos(QWidget* form, FilePicker* picker, int maxWidth, qint64 maxBytes,
                                  std::function<void(const QList<QByteArray>&)> add,
                                  std::function<bool()> holdsNewPhotos) {
    // The form can be destroyed during either wait, the pick or the compression. `self` is
    // therefore tested after each, before `add`, `holdsNewPhotos` or a toast is used; `picker` is
    // needed only up to the first wait.
    QPointer<QWidget> self(form);
    try {
        QList<PickedFile> picked;
        if (picker) {
            QCoro::Task<QList<PickedFile>> picking = picker->pickImages(true, maxWidth);
            picked = co_await std::move(picking);
        } else {
            QCoro::Task<QList<PickedFile>> picking = pickGalleryImages();
            picked = co_await std::move(picking);
        }
        // An empty pick ends here without any message.
        if (!self || picked.isEmpty()) co_return;
        int tooLarge = 0;
        QList<QByteArray> accepted;
        for (const PickedFile& f : picked) {
            // The limit itself is allowed: a picture of exactly maxBytes is kept. One that is too
            // large is only counted, and the rest of the pick goes on.
            if (f.size > maxBytes) {
                ++tooLarge;
                continue;
            }
            accepted << f.bytes;
        }
        // If every picture was too large, this still runs with an empty list, and the toast below
        // reports them.
        QCoro::Task<PhotoCompression> compressing = PhotoCompressor::compressWithProgress(self, accepted);
        const PhotoCompression result = co_await std::move(compressing);
        if (!self) co_return;
        add(result.images);
        // One message covers both causes: two pictures over the limit and one skipped by the
        // compressor give a single toast.
        if (tooLarge + result.skipped > 0) showErrorToast(self, tx("vault.image_too_large"));
        // Asks the form rather than this pick's result, so new photos from an earlier pick count
        // as well.
        if (holdsNewPhotos()) showSuccessToast(self, tx("vault.images_added"));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // Logged even when the form is gone; only the message on screen needs it.
        debugLog(QStringLiteral("Image picker error: ") + errorText(error));
        if (self) showPickError(self, error);
    }
}

}  // namespace qw
