/*
 * Builds the square tile for one attachment and the box shown when there are none. A tile is a
 * plain holder with three layers placed by hand: a tinted card with the photo or the file icon, a
 * tap area over all of it, and the remove disc. They are created in that order because later
 * siblings stack on top, which lets the disc take its own clicks while the rest of the tile opens
 * the attachment.
 */
#include "features/attachments/form_attachment_tile.h"

#include "core/stored_file_name.h"
#include "features/attachments/attachment_tile.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/painted_control.h"
#include "ui/style/form_attachment_style.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace qw {

namespace FM = FormAttachmentMetrics;
namespace FP = FormAttachmentPalette;

namespace {

// The tile's tap area over its picture.
class TileTap : public PaintedControl {
public:
    TileTap(std::function<void()> onTap, QWidget* parent) : PaintedControl(parent) { setOnTap(std::move(onTap)); }

protected:
    CornerRadii boxRadius() const override { return CornerRadii::all(Radius::card); }
    // Paints nothing, so the picture beneath stays visible.
    void paintBox(QPainter&, const QRectF&) override {}
};

}  // namespace

AttachmentRemoveDisc::AttachmentRemoveDisc(int side, int icon, std::function<void()> onTap, QWidget* parent)
    : PaintedControl(parent), icon_(icon) {
    setFixedSize(side, side);
    setOnTap(std::move(onTap));
}

// Half the width gives a full circle because the constructor fixes the widget to a square.
CornerRadii AttachmentRemoveDisc::boxRadius() const { return CornerRadii::all(width() / 2.0); }

void AttachmentRemoveDisc::paintBox(QPainter& p, const QRectF& box) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(FP::removeDisc());
    p.drawEllipse(box);
    // Centres the cross: in a 24 by 24 box a 14 pixel icon starts at 12 - 7 = 5 on both axes. The
    // pixmap is requested for the screen's pixel ratio so that it stays sharp on scaled displays.
    p.drawPixmap(QPointF(box.center().x() - icon_ / 2.0, box.center().y() - icon_ / 2.0),
                 AppIcons::pixmap(QStringLiteral("close"), icon_, FP::removeCross(), devicePixelRatioF()));
}

// The holder is returned without a parent, so the caller must put it in a layout or delete it. The
// disc is made even when onRemove is empty; a caller that wants none has to hide it, finding it by
// its object name.
QWidget* formAttachmentTile(const std::optional<QString>& photoSource, const std::optional<QByteArray>& photoBytes,
                            const std::optional<QString>& fileName, std::function<void()> onOpen,
                            std::function<void()> onRemove, const QString& namePrefix) {
    // Decides the tint, the icon and the icon's colour together. Without a file name, as for a
    // photo, the primary colour is used.
    const bool pdf = fileName && isPdfName(*fileName);
    const ColorRole& colour = pdf ? Palette::danger : Palette::primary;
    auto* holder = new QWidget;
    holder->setFixedSize(FM::tileSide, FM::tileSide);
    auto* frame =
        new CardFrame(ColorRole{"formAttachmentTint", withAlpha(colour.dark, 0.1), withAlpha(colour.light, 0.1)},
                      ColorRole{"formAttachmentBorder", Qt::transparent, Qt::transparent}, Radius::card, holder);
    frame->setGeometry(0, 0, FM::tileSide, FM::tileSide);
    auto* body = frame->addClippedBody();
    auto* bl = new QVBoxLayout(body);
    bl->setContentsMargins(0, 0, 0, 0);
    // Tests whether a value is present, not what it holds, so an empty source string still gives a
    // photo tile. A photo also wins over a file name when both are passed.
    if (photoSource || photoBytes) {
        auto* tile = new AttachmentTile(photoSource.value_or(QString()), body);
        if (photoBytes) tile->setImageBytes(*photoBytes);
        tile->setFit(AttachmentFit::cover);
        bl->addWidget(tile);
    } else {
        // The stretches above and below centre the icon in the space left over, and push the
        // caption, added last, to the bottom edge.
        bl->addStretch(1);
        bl->addWidget(new IconView(pdf ? QStringLiteral("picture_as_pdf") : QStringLiteral("insert_drive_file"),
                                   FM::tileIcon, colour, body),
                      0, Qt::AlignHCenter);
        bl->addStretch(1);
        auto* caption = new CardFrame(
            FP::caption, ColorRole{"formAttachmentCaptionBorder", Qt::transparent, Qt::transparent}, 0, body);
        auto* cl = new QHBoxLayout(caption);
        cl->setContentsMargins(Spacing::xs, Spacing::xxs, Spacing::xs, Spacing::xxs);
        TextStyle style = AppTextStyles::caption().withColor(Palette::onAccent());
        style.size = FM::tileCaptionSize;
        cl->addWidget(new AppText(fileName.value_or(QString()), style, 2, caption));
        bl->addWidget(caption);
    }
    auto* tap = new TileTap(std::move(onOpen), holder);
    tap->setObjectName(namePrefix + QStringLiteral("AttachmentTile"));
    tap->setGeometry(0, 0, FM::tileSide, FM::tileSide);
    auto* remove = new AttachmentRemoveDisc(FM::tileRemoveSide, FM::tileRemoveIcon, std::move(onRemove), holder);
    remove->setObjectName(namePrefix + QStringLiteral("RemoveDisc"));
    // Measured from the right edge: with a tile of 96, a disc of 24 and a gap of 4, x would be 96
    // - 24 - 4 = 68.
    remove->move(FM::tileSide - FM::tileRemoveSide - Spacing::xs, Spacing::xs);
    return holder;
}

// Also returned without a parent; the layout it is added to takes it over.
QWidget* noAttachmentsBox(const QString& text, const QString& objectName) {
    auto* none = new CardFrame(Palette::raised, Palette::border, Radius::card);
    none->setObjectName(objectName);
    auto* v = new QVBoxLayout(none);
    v->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
    v->addWidget(new IconView(QStringLiteral("attach_file"), FM::emptyIcon, Palette::textMuted, none), 0,
                 Qt::AlignHCenter);
    auto* label = new AppText(text, AppTextStyles::bodyMediumSecondary(), 0, none);
    label->setAlignment(Qt::AlignHCenter);
    v->addWidget(label);
    return none;
}

}  // namespace qw
