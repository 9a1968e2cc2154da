/*
 * Builds the parts of the vehicle form that change with its data: the owner row, the colour
 * circles, the make chips, the attachment strip and the main photo. Each rebuild method returns at
 * once while its host widget or layout is null, then throws its old widgets away and makes new
 * ones from the form's current fields. Nothing is updated in place, so code that changes the
 * owner, the files or a matching text has to run the rebuild for the change to show. Taps lead
 * back into the form's own methods. The widget pointers kept here are replaced on a rebuild, so
 * don't hold one across it.
 */
#include "features/vehicles/add_vehicle_screen.h"

#include "core/async.h"
#include "core/stored_file_name.h"
#include "features/attachments/attachment_tile.h"
#include "features/attachments/form_attachment_tile.h"
#include "features/attachments/photo_viewer_dialog.h"
#include "features/forms/record_form_fields.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/date_choices.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/inputs/suggestion_text_field.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/sheets/page_bodies.h"
#include "ui/style/vehicle_style.h"
#include "ui/style/vehicle_swatches.h"

namespace qw {

namespace VM = VehicleMetrics;
namespace VP = VehiclePalette;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// A round control: the paint colour, and when chosen a primary ring, a shadow and a check.
class ColourCircle : public PaintedControl {
public:
    // The chosen state is fixed at construction and has no setter; a changed choice needs a new
    // circle, which rebuildColours() makes.
    ColourCircle(QColor colour, bool selected, std::function<void()> onTap, QWidget* parent)
        : PaintedControl(parent), colour_(std::move(colour)), selected_(selected) {
        setFixedSize(VM::colourCircle, VM::colourCircle);
        setOnTap(std::move(onTap));
        // Makes the state readable from outside as a dynamic property; painting uses the field.
        setProperty("selected", selected_);
        if (!selected_) return;
        // An effect draws past the circle's own box, where the row's gap leaves room.
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(VM::colourShadowBlur);
        shadow->setOffset(0, VM::colourShadowOffset);
        shadow->setColor(withAlpha(Palette::primary(), VM::colourShadowAlpha));
        setGraphicsEffect(shadow);
    }

protected:
    CornerRadii boxRadius() const override { return CornerRadii::all(VM::colourCircle / 2.0); }
    void paintBox(QPainter& p, const QRectF& box) override {
        p.setRenderHint(QPainter::Antialiasing);
        // The pen is centred on the ellipse's edge, so the box is inset by half the ring to keep
        // the whole stroke inside. An unselected ring of 1.0 gives an inset of 0.5 on all sides.
        const double ring = selected_ ? VM::colourSelectedBorder : 1.0;
        p.setPen(QPen(selected_ ? Palette::primary() : Palette::border(), ring));
        p.setBrush(colour_);
        p.drawEllipse(box.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
        if (!selected_) return;
        // A light paint takes the dark check, any other the white one.
        const QColor check = relativeLuminance(colour_) > 0.5 ? Palette::textSecondary() : Palette::onAccent();
        const QPixmap icon = AppIcons::pixmap(QStringLiteral("check"), VM::colourCheck, check, devicePixelRatioF());
        p.drawPixmap(QPointF(box.center().x() - VM::colourCheck / 2.0, box.center().y() - VM::colourCheck / 2.0), icon);
    }

private:
    QColor colour_;
    bool selected_;
};

// Gives both theme variants of a role the same alpha. The initialiser takes the name, then dark,
// then light; swapping the last two would swap the themes.
ColorRole tint(const ColorRole& c, double alpha, const char* name) {
    return ColorRole{name, withAlpha(c.dark, alpha), withAlpha(c.light, alpha)};
}

}  // namespace

void VehicleFormState::rebuildOwner() {
    if (!ownerBox_) return;
    // takeAt() hands over the layout item but not its widget, so both need freeing. The widget
    // goes through deleteLater() because a rebuild may run while one of its own handlers is still
    // on the stack.
    while (QLayoutItem* item = ownerBox_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    const bool has = clientId_.has_value();
    auto* row = new TapCard([this] { detach(pickOwner(), this, QStringLiteral("VehicleForm")); }, true, nullptr);
    row->setObjectName(QStringLiteral("vehicleOwnerPicker"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    h->setSpacing(Spacing::md);
    auto* avatar = new IconView(has ? QStringLiteral("person") : QStringLiteral("person_add"), IconSize::lg,
                                has ? Palette::primary : Palette::textSecondary, row);
    avatar->setBox(VM::ownerAvatar, has ? tint(Palette::primary, 0.15, "vehicleOwnerTint") : Palette::raised,
                   VM::ownerAvatar / 2.0);
    h->addWidget(avatar);
    auto* texts = new QWidget(row);
    auto* tv = new QVBoxLayout(texts);
    tv->setContentsMargins(0, 0, 0, 0);
    tv->setSpacing(Spacing::xxs);
    // The old text goes away with the old row, so the pointer is set anew here. An owner id
    // without a name still shows the select prompt, but no required hint, since that depends on
    // the id alone.
    ownerText_ =
        new AppText(clientName_.value_or(tx("vehicles.select_owner")), AppTextStyles::bodyMediumStrong(), 1, texts);
    tv->addWidget(ownerText_);
    if (!has)
        tv->addWidget(new AppText(tx("vehicles.owner_required"), AppTextStyles::caption().withColor(Palette::danger()),
                                  1, texts));
    h->addWidget(texts, 1);
    h->addWidget(new IconView(QStringLiteral("chevron_right"), IconSize::lg, Palette::textMuted, row));
    ownerBox_->addWidget(row);
}

void VehicleFormState::rebuildColours() {
    if (!coloursHost_) return;
    for (QWidget* c : circles_) c->deleteLater();
    circles_.clear();
    // The selection is worked out from the text in the colour field, not stored apart. It must
    // equal a swatch's translated name exactly, so a freely typed colour leaves all circles
    // unselected.
    const QString current = colour_ ? colour_->text() : QString();
    for (const VehicleSwatch& s : vehicleSwatches()) {
        const QString name = translate(QString::fromLatin1(s.key));
        auto* circle = new ColourCircle(
            s.color, current == name, [this, name] { chooseColour(name); }, coloursHost_);
        circle->setToolTip(name);
        circle->setAccessibleName(name);
        coloursHost_->layout()->addWidget(circle);
        circles_ << circle;
    }
}

void VehicleFormState::rebuildMakeChips() {
    if (!chipsHost_) return;
    // A chip's own tap handler calls this method, so deleting the chip directly would destroy the
    // lambda that is running. deleteLater() waits until control is back in the event loop.
    for (QWidget* c : makeChips_) c->deleteLater();
    makeChips_.clear();
    const QString current = make_ ? make_->text() : QString();
    for (const QString& entry : popularMakes_) {
        const QString label = translate(entry);
        auto* chip = new OptionChip(
            label, current == label,
            [this, label] {
                make_->field()->setText(label);
                // Setting the text does not move the chip highlight; the rebuild compares the
                // labels with the new text.
                rebuildMakeChips();
            },
            chipsHost_);
        chipsHost_->layout()->addWidget(chip);
        makeChips_ << chip;
    }
    // Hiding the empty host keeps it from taking up room in the form's layout.
    chipsHost_->setVisible(!popularMakes_.isEmpty());
}

void VehicleFormState::rebuildAttachments() {
    if (!stripHost_) return;
    // The cast is unchecked: the host must have been given a QVBoxLayout.
    auto* box = static_cast<QVBoxLayout*>(stripHost_->layout());
    while (QLayoutItem* item = box->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    // Cleared before the early return below, so an empty form does not keep pointers to tiles
    // about to be deleted.
    tiles_.clear();
    const bool any = !files_.photoUrls.isEmpty() || !files_.newPhotos.isEmpty() || !files_.fileUrls.isEmpty() ||
                     !files_.newFiles.isEmpty();
    if (!any) {
        auto* none = noAttachmentsBox(tx("vehicles.no_attachments"), QStringLiteral("vehicleNoAttachments"));
        box->addWidget(none);
        return;
    }
    auto* strip = new QScrollArea;
    strip->setFrameShape(QFrame::NoFrame);
    strip->setWidgetResizable(true);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setFixedHeight(VM::tileSide + Spacing::sm);
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(VM::tileGap);
    // The tiles capture this lambda by value, as it is a local that ends with the method. Callers
    // pass either a source or bytes, never both.
    auto viewPhoto = [this](std::optional<QString> source, std::optional<QByteArray> bytes) {
        PhotoViewerDialog::Params p;
        if (source) p.sources = {*source};
        p.bytes = std::move(bytes);
        p.fileName = QStringLiteral("vehicle_photo");
        PhotoViewerDialog::open(this, p);
    };
    // The strip's order is stored photos, new photos, stored files, new files. A remove handler
    // passes the index within its own list, not within the strip: with two stored photos, the
    // first new photo is the third tile but calls removeNewPhoto(0). Such an index holds only
    // until its list changes, so the strip must be rebuilt after a removal.
    for (int i = 0; i < int(files_.photoUrls.size()); ++i) {
        const QString url = files_.photoUrls[i];
        tiles_ << formAttachmentTile(
            url, std::nullopt, std::nullopt, [viewPhoto, url] { viewPhoto(url, std::nullopt); },
            [this, i] { removeStoredPhoto(i); }, QStringLiteral("vehicle"));
    }
    for (int i = 0; i < int(files_.newPhotos.size()); ++i) {
        // The handler keeps its own copy of the bytes, so viewing does not depend on the index;
        // QByteArray shares its data, which makes the copy cheap.
        const QByteArray bytes = files_.newPhotos[i];
        tiles_ << formAttachmentTile(
            std::nullopt, bytes, std::nullopt, [viewPhoto, bytes] { viewPhoto(std::nullopt, bytes); },
            [this, i] { removeNewPhoto(i); }, QStringLiteral("vehicle"));
    }
    for (int i = 0; i < int(files_.fileUrls.size()); ++i) {
        const QString url = files_.fileUrls[i];
        tiles_ << formAttachmentTile(
            std::nullopt, std::nullopt, fileNameFromStorageUrl(url),
            [this, url] { detach(openStoredFile(url), this, QStringLiteral("VehicleForm")); },
            [this, i] { removeStoredFile(i); }, QStringLiteral("vehicle"));
    }
    for (int i = 0; i < int(files_.newFiles.size()); ++i) {
        const NamedFile file = files_.newFiles[i];
        tiles_ << formAttachmentTile(
            std::nullopt, std::nullopt, file.name,
            [this, file] { detach(openNewFile(file), this, QStringLiteral("VehicleForm")); },
            [this, i] { removeNewFile(i); }, QStringLiteral("vehicle"));
    }
    for (QWidget* t : tiles_) h->addWidget(t);
    // The row is stretched to the viewport's width, and this takes up the spare room so that a few
    // tiles stay together at the start.
    h->addStretch(1);
    strip->setWidget(row);
    box->addWidget(strip);
}

void VehicleFormState::rebuildMainPhoto() {
    if (!photoHost_) return;
    auto* box = static_cast<QVBoxLayout*>(photoHost_->layout());
    while (QLayoutItem* item = box->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    // A stored url and a newly picked image can both be present; the picked one wins, in the tile
    // and in the viewer alike.
    const bool has = files_.pickedMainImage.has_value() || !files_.mainImageUrl.isEmpty();
    const int side = has ? VM::photoLarge : VM::photoSmall;
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("vehicleMainPhoto"));
    auto* frame =
        new CardFrame(tint(VP::accent, 0.15, "vehiclePhotoFill"),
                      ColorRole{"vehiclePhotoBorder", Qt::transparent, Qt::transparent}, VM::photoRadius, holder);
    frame->setObjectName(QStringLiteral("vehiclePhotoFrame"));
    auto* shadow = new QGraphicsDropShadowEffect(frame);
    shadow->setBlurRadius(VM::photoShadowBlur);
    shadow->setOffset(0, VM::photoShadowOffset);
    shadow->setColor(withAlpha(VP::accent(), 0.2));
    frame->setGraphicsEffect(shadow);
    if (has) {
        // The clipped body brings the frame's one layout.
        auto* body = frame->addClippedBody();
        auto* bl = new QVBoxLayout(body);
        bl->setContentsMargins(0, 0, 0, 0);
        auto* tile = new AttachmentTile(files_.mainImageUrl, body);
        // The picked bytes are set over whatever url the tile was built with, which may be empty.
        if (files_.pickedMainImage) tile->setImageBytes(*files_.pickedMainImage);
        tile->setFit(AttachmentFit::contain);
        bl->addWidget(tile);
    } else {
        auto* fl = new QVBoxLayout(frame);
        fl->setContentsMargins(0, 0, 0, 0);
        fl->addWidget(new IconView(QStringLiteral("directions_car"), VM::photoIcon, VP::accent, frame), 0,
                      Qt::AlignCenter);
    }
    // Siblings made later lie on top, so the order matters: the tap area covers the frame, and the
    // remove disc, made after it, stays above and gets its own clicks.
    auto* tap = new TapCard(
        [this] {
            // The files are read at the moment of the tap. With a photo present the square opens
            // the viewer, and only without one does it start the picker.
            if (files_.pickedMainImage || !files_.mainImageUrl.isEmpty()) {
                PhotoViewerDialog::Params p;
                if (files_.pickedMainImage)
                    p.bytes = files_.pickedMainImage;
                else
                    p.sources = {files_.mainImageUrl};
                p.fileName = QStringLiteral("vehicle_photo");
                PhotoViewerDialog::open(this, p);
                return;
            }
            detach(pickMainPhoto(), this, QStringLiteral("VehicleForm"));
        },
        false, holder);
    QWidget* remove = nullptr;
    if (has)
        remove = new AttachmentRemoveDisc(
            VM::photoRemoveSide, VM::photoRemoveIcon, [this] { clearMainPhoto(); }, holder);
    photoFrame_ = frame;
    // The holder leaves room for the remove button's overhang above and to the end. Before the
    // header shows (opening, an edit loading) the square takes its side at once.
    photoSide_.follow(
        holder, side,
        [holder, frame, tap, remove](int s) {
            // Runs for each side the tween gives. If the side were 100 and the disc 24, the holder
            // would be 112 square, the frame would start at y 12 and the disc at x 88, which
            // centres the disc on the frame's top right corner. The captured widgets are the
            // holder and its children, so they live no longer than the holder.
            holder->setFixedSize(s + VM::photoRemoveSide / 2, s + VM::photoRemoveSide / 2);
            frame->setGeometry(0, VM::photoRemoveSide / 2, s, s);
            tap->setGeometry(frame->geometry());
            if (remove) remove->move(s - VM::photoRemoveSide / 2, 0);
        },
        photoHost_->isVisible());
    box->addWidget(holder, 0, Qt::AlignHCenter);
}

}  // namespace qw
