/*
 * Shows a record's photos and files as square tiles in a sideways strip, opens the tapped one, and
 * provides the two add buttons of a form. AttachmentSection keeps the lists and rebuilds the whole
 * card from them at construction and on a theme or language change, so tile pointers taken from
 * items() last only until the next rebuild. A tap runs the closure stored in the tile's options:
 * photos go to openPhoto, files to the coroutine openTile. Both first look at a process-wide
 * override that tests can set. AttachmentPickerBar works independently of the section.
 */
#include "features/attachments/attachment_section.h"

#include "core/async.h"
#include "core/log.h"
#include "core/stored_file_name.h"
#include "features/attachments/attachment_tile.h"
#include "features/attachments/photo_viewer_dialog.h"
#include "platform/file_export.h"
#include "platform/safe_file_name.h"
#include "ui/app_button.h"
#include "ui/app_icons.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/lists/app_scroll_area.h"
#include "ui/style/list_metrics.h"
#include "ui/style/list_palette.h"
#include "ui/style/palette.h"
#include "ui/tappable_surface.h"
#include "ui/theme_rebuilder.h"
#include "ui/theme_service.h"
#include "ui/toast.h"
#include "ui/ui_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace qw {

using namespace ListMetrics;

namespace {

QPainterPath tileShape(const QRectF& r) {
    QPainterPath path;
    path.addRoundedRect(r, attachmentRadius, attachmentRadius);
    return path;
}

// Starts as an empty function, which tests false and means the real viewer is used. A set override
// stays for the whole process until the setter is given an empty one.
AttachmentSection::PhotoViewer& photoViewerOverride() {
    static AttachmentSection::PhotoViewer viewer;
    return viewer;
}

AttachmentSection::FileOpener& fileOpenerOverride() {
    static AttachmentSection::FileOpener opener;
    return opener;
}

// The file's name along the bottom of a tile, on a dark strip whose lower corners follow the tile.
class LabelStrip : public QWidget {
public:
    // Clicks pass through to the tile beneath. The strip sets no size itself: its height comes
    // from the text plus the margins, and AttachmentSectionItem reads it from sizeHint to place
    // the strip.
    LabelStrip(const QString& label, QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        TextStyle style = AppTextStyles::caption().withColor(Palette::onAccent());
        style.size = attachmentLabelPt;
        auto* text = new AppText(label, style, 1, this);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(attachmentLabelPadH, attachmentLabelPadV, attachmentLabelPadH, attachmentLabelPadV);
        row->addWidget(text);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        QPainterPath path;
        // Each lower edge stops k short of the corner and bends round it, with the corner itself
        // as the curve's control point; the top corners stay square.
        const double k = attachmentRadius;
        path.moveTo(r.topLeft());
        path.lineTo(r.topRight());
        path.lineTo(r.right(), r.bottom() - k);
        path.quadTo(r.bottomRight(), QPointF(r.right() - k, r.bottom()));
        path.lineTo(r.left() + k, r.bottom());
        path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - k));
        path.closeSubpath();
        p.fillPath(path, ListPalette::attachmentLabelStrip());
    }
};

}  // namespace

// The tile's look: tint, outline and icon; the photo and the label strip lie on top.
class AttachmentSectionItem::Face : public QWidget {
public:
    Face(const Options& o, QWidget* parent) : QWidget(parent), icon_(o.icon), tint_(o.tint), photo_(o.photo) {
        // The size must be fixed before the mask is made, since the mask is cut from rect().
        setFixedSize(attachmentTile, attachmentTile);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Children (the photo) are cut to the rounded tile.
        setMask(QRegion(tileShape(QRectF(rect())).toFillPolygon().toPolygon()));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A one-pixel pen straddles its path, so the half-pixel inset puts the left edge at x =
        // 0.5 and the stroke on 0 to 1, a whole pixel inside the tile.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor fill = tint_;
        fill.setAlphaF(float(attachmentTintAlpha));
        p.fillPath(tileShape(r), fill);
        p.setPen(QPen(Palette::border(), 1));
        p.drawPath(tileShape(r));
        if (!photo_) {
            const QRectF icon(QRectF(rect()).center() - QPointF(attachmentIcon / 2.0, attachmentIcon / 2.0),
                              QSizeF(attachmentIcon, attachmentIcon));
            AppIcons::paint(p, icon, icon_, tint_);
        }
    }

private:
    QString icon_;
    QColor tint_;
    std::optional<QString> photo_;
};

AttachmentSectionItem::AttachmentSectionItem(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    auto* face = new Face(options_, nullptr);
    if (options_.photo) {
        photo_ = new AttachmentTile(*options_.photo, face);
        photo_->setFit(AttachmentFit::cover);
        // Images are decoded to fit inside this square, while cover fills the tile by the short
        // side. At twice the tile side, a large 2:1 photo decodes to two tiles by one and still
        // fills the height without enlarging.
        photo_->setCacheSize(QSize(attachmentTile * 2, attachmentTile * 2));
        photo_->setGeometry(face->rect());
    }
    if (options_.label && !options_.label->isEmpty()) {
        auto* strip = new LabelStrip(*options_.label, face);
        const int h = strip->sizeHint().height();
        strip->setGeometry(0, attachmentTile - h, attachmentTile, h);
    }
    auto* surface = new TappableSurface(face, options_.onTap, {}, attachmentRadius, this);
    surface->setAccessibleName(options_.label.value_or(QString()));
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(surface);
    setFixedSize(attachmentTile, attachmentTile);
}

QSize AttachmentSectionItem::sizeHint() const { return {attachmentTile, attachmentTile}; }

AttachmentSection::AttachmentSection(QStringList photos, QStringList files, QString name, QWidget* parent)
    : QWidget(parent), photos_(std::move(photos)), files_(std::move(files)), name_(std::move(name)) {
    // The layout has to exist before rebuild, which adds the card to it.
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    rebuild();
    followThemeAndLanguage(this, [this] { rebuild(); });
}

bool AttachmentSection::isPdfUrl(const QString& url) { return isPdfName(url); }

QString AttachmentSection::photoDownloadName(const QString& photo, const QString& recordName) {
    // A name read from an address may carry folders or control characters once decoded.
    if (const auto stored = readableFileNameOrNull(photo)) {
        // Cleaning can leave nothing of the name; the record's name is then used, so " Golf "
        // gives "Golf.jpg" and a blank name "photo.jpg".
        const QString safe = safeFileName(*stored);
        if (!safe.isEmpty()) return safe;
    }
    const QString base = recordName.trimmed();
    return (base.isEmpty() ? QStringLiteral("photo") : base) + QStringLiteral(".jpg");
}

void AttachmentSection::setPhotoViewerForTesting(PhotoViewer viewer) { photoViewerOverride() = std::move(viewer); }

void AttachmentSection::setFileOpenerForTesting(FileOpener opener) { fileOpenerOverride() = std::move(opener); }

void AttachmentSection::rebuild() {
    items_.clear();
    // The old card is hidden at once, which takes it out of the layout's sizing, but deleted only
    // from the event loop, so a handler still running inside it can finish.
    if (card_) {
        card_->hide();
        card_->deleteLater();
        card_ = nullptr;
        scroll_ = nullptr;
    }
    // With nothing to show card_ stays null, and the size hints then report 0 by 0, so the section
    // asks for no room.
    if (photos_.isEmpty() && files_.isEmpty()) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        updateGeometry();
        return;
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    // The right margin is one gap short because a gap follows the last tile: (inset - gap) + gap
    // gives the same inset as on the left.
    row->setContentsMargins(attachmentStripInset, attachmentStripInset, attachmentStripInset - attachmentGap,
                            attachmentStripInset);
    row->setSpacing(attachmentGap);
    for (const QString& photo : photos_) {
        auto* item = new AttachmentSectionItem(
            {QStringLiteral("image"), Palette::primary(), photo, std::nullopt, [this, photo] { openPhoto(photo); }});
        row->addWidget(item);
        items_.append(item);
    }
    for (const QString& file : files_) {
        const bool pdf = isPdfUrl(file);
        auto* item = new AttachmentSectionItem(
            {pdf ? QStringLiteral("picture_as_pdf") : QStringLiteral("insert_drive_file"),
             pdf ? Palette::danger() : Palette::primary(), std::nullopt, fileNameFromStorageUrl(file),
             [this, file] { detach(openTile(file), this, "AttachmentSection"); }});
        row->addWidget(item);
        // Files follow the photos in items_: with 2 photos and 3 files, the files are at 2 to 4.
        items_.append(item);
    }
    // Each tile keeps its gap after it, the last one too.
    row->addSpacing(attachmentGap);
    row->addStretch(1);
    scroll_ = new AppScrollArea(strip, Qt::Horizontal);
    card_ = new DetailSectionCard(uiText(QStringLiteral("common.attachments")), QStringLiteral("attach_file"),
                                  {scroll_}, this);
    layout()->addWidget(card_);
    updateGeometry();
}

QSize AttachmentSection::sizeHint() const { return card_ ? QWidget::sizeHint() : QSize(0, 0); }

QSize AttachmentSection::minimumSizeHint() const { return card_ ? QWidget::minimumSizeHint() : QSize(0, 0); }

void AttachmentSection::openPhoto(const QString& source) {
    const QString name = photoDownloadName(source, name_);
    if (photoViewerOverride()) {
        photoViewerOverride()(this, source, name);
        return;
    }
    PhotoViewerDialog::Params params;
    params.sources = {source};
    params.fileName = name;
    PhotoViewerDialog::open(this, params);
}

// The address is taken by value because the coroutine can outlive the call that started it. The
// section can be destroyed while the file is being opened, so after the wait only locals are used
// and the QPointer is tested before a toast. A plain false gives the general error text; an
// exception gives a text made from that exception.
QCoro::Task<void> AttachmentSection::openTile(QString url) {
    const QPointer<QWidget> screen(this);
    const QString displayName = fileNameFromStorageUrl(url);
    try {
        bool opened = false;
        if (fileOpenerOverride()) {
            auto task = fileOpenerOverride()(url, screen, displayName);
            opened = co_await std::move(task);
        } else {
            auto task = openAttachmentFile(url, screen, displayName);
            opened = co_await std::move(task);
        }
        if (!opened && screen) showErrorToast(screen, uiText(QStringLiteral("common.error")));
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[QWAttachmentSection] file open error: ") + QString::fromUtf8(e.what()));
        if (screen) showErrorToast(screen, fileOpenFailureText(std::current_exception()));
    }
}

AttachmentPickerBar::AttachmentPickerBar(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    image_ = new AppButton(options_.imageLabel, options_.onAddImage, options_.variant, options_.size, this);
    image_->setIcon(QStringLiteral("add_photo_alternate"));
    file_ = new AppButton(options_.fileLabel, options_.onAddFile, options_.variant, options_.size, this);
    file_->setIcon(QStringLiteral("picture_as_pdf"));
    for (AppButton* b : {image_, file_}) {
        b->setFullWidth(true);
        // Ignored width lets the bar shrink below what the labels need; otherwise the buttons'
        // size hints could keep it from ever reaching the compact width.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(pickerGap);
    row->addWidget(image_, 1);
    row->addWidget(file_, 1);
    // Until it is given a width the bar asks for room for both labels.
    labelledHint_ = QSize(image_->sizeHint().width() + pickerGap + file_->sizeHint().width(),
                          std::max(image_->sizeHint().height(), file_->sizeHint().height()));
}

// Stays at the labelled size even when compact, so dropping the labels does not change what the
// bar asks of its layout and cannot make it flip back and forth.
QSize AttachmentPickerBar::sizeHint() const { return labelledHint_; }

void AttachmentPickerBar::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    refresh();
}

// Runs on each resize but touches the buttons only when the limit is crossed: with the default of
// 240, a width of 239 hides the labels and 240 shows them. compact_ starts false to match the
// labels the constructor sets.
void AttachmentPickerBar::refresh() {
    const bool compact = width() < options_.compactWidth;
    if (compact == compact_) return;
    compact_ = compact;
    image_->setLabel(compact ? QString() : options_.imageLabel);
    file_->setLabel(compact ? QString() : options_.fileLabel);
}

}  // namespace qw
