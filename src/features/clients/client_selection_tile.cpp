/*
 * Paints one client as a card. The constructor settles the phones and the colour from the client,
 * and paintBox() draws from these on each paint. Drawing runs from back to front, shadow, card,
 * avatar, chip, then texts, and the chip comes before the texts because its width decides how much
 * room they have. The hover progress of the base class blends the border and switches the shadow.
 * Positions are counted from the reading start and mirrored for right-to-left layouts.
 */
#include "features/clients/client_selection_tile.h"

#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/display/brand_gradient.h"
#include "ui/display/surface_card.h"
#include "ui/style/dashboard_metrics.h"
#include "ui/style/palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <cmath>

namespace qw {

namespace DM = DashboardMetrics;

namespace {

TextStyle nameStyle() { return AppTextStyles::bodyMedium().withWeight(600); }
TextStyle companyStyle() { return AppTextStyles::bodySmall(); }
TextStyle numberStyle() { return AppTextStyles::caption().withWeight(600); }
TextStyle moreStyle() { return AppTextStyles::caption().withWeight(800); }

}  // namespace

// phones_ and color_ read client_, not the parameter, which has been moved from by then; this
// needs client_ to stay declared before them.
ClientSelectionTile::ClientSelectionTile(Client client, std::function<void()> onTap, QWidget* parent)
    : FlagControl(Follows::hover, DM::hoverMs, parent),
      client_(std::move(client)),
      phones_(client_.allPhones()),
      color_(avatarColorFor(client_.name)) {
    setOnTap(std::move(onTap));
}

std::optional<QString> ClientSelectionTile::chipNumber() const {
    if (phones_.isEmpty()) return std::nullopt;
    return phones_.first();
}

// Three numbers give +2, one or none an empty text.
QString ClientSelectionTile::chipMore() const {
    return phones_.size() > 1 ? QStringLiteral("+%1").arg(phones_.size() - 1) : QString();
}

// The height is the avatar with the padding and the shadow's room on both sides.
// ClientSelectionScreen measures it on an empty client, so it must not come to depend on the
// client's data.
QSize ClientSelectionTile::sizeHint() const {
    const int h = DM::clientAvatarSide + 2 * DM::clientTilePadding + 2 * DM::shadowRoom;
    return QSize(360, h);
}

// The card is inset so that its shadow has room inside the widget.
QRectF ClientSelectionTile::box() const {
    return QRectF(rect()).adjusted(DM::shadowRoom, DM::shadowRoom, -DM::shadowRoom, -DM::shadowRoom);
}

CornerRadii ClientSelectionTile::boxRadius() const { return CornerRadii::all(DM::clientTileRadius); }

void ClientSelectionTile::paintBox(QPainter& p, const QRectF& box) {
    const double t = flagProgress();
    // Shadows are not blended: they change over at the halfway point, while border width and
    // colour move gradually.
    for (const BoxShadow& s : t >= 0.5 ? raisedCardShadows() : subtleCardShadows())
        paintBoxShadow(p, box, DM::clientTileRadius, s);
    const double borderWidth = 1 + (DM::hoverBorder - 1) * t;
    const QColor border = lerpColor(Palette::border(), withAlpha(color_, DM::hoverBorderStrength), t);
    p.setPen(QPen(border, borderWidth));
    p.setBrush(Palette::surface());
    // A pen is centred on its path, so half its width is taken off each side to keep the outer
    // edge on the box.
    const double half = borderWidth / 2;
    p.drawRoundedRect(box.adjusted(half, half, -half, -half), DM::clientTileRadius, DM::clientTileRadius);

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF inner =
        box.adjusted(DM::clientTilePadding, DM::clientTilePadding, -DM::clientTilePadding, -DM::clientTilePadding);
    // Gives the left edge of a piece w wide that stands offset from the reading start. With inner
    // from 10 to 110, a width of 20 at offset 0 starts at 10, or at 90 from right to left.
    auto fromStart = [&](double offset, double w) { return rtl ? inner.right() - offset - w : inner.left() + offset; };
    const double cy = inner.center().y();

    // Avatar: the colour fading to 70 % along the diagonal, the initials in bold white.
    const QRectF avatar(fromStart(0, DM::clientAvatarSide), cy - DM::clientAvatarSide / 2.0, DM::clientAvatarSide,
                        DM::clientAvatarSide);
    QLinearGradient g(avatar.topLeft(), avatar.bottomRight());
    g.setColorAt(0, color_);
    g.setColorAt(1, withAlpha(color_, DM::clientAvatarFade));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(avatar, DM::clientAvatarRadius, DM::clientAvatarRadius);
    p.setFont(AppTextStyles::titleMedium().withWeight(700).font());
    p.setPen(Palette::onAccent());
    p.drawText(avatar, Qt::AlignCenter, initialsOf(client_.name));

    // Phone chip at the end, at most 140 wide.
    double chipWidth = 0;
    if (const std::optional<QString> number = chipNumber()) {
        const QString more = chipMore();
        const QFontMetricsF numberMetrics(numberStyle().font());
        const QFontMetricsF moreMetrics(moreStyle().font());
        const double moreWidth = more.isEmpty() ? 0 : Spacing::xs + moreMetrics.horizontalAdvance(more);
        const double fixed = 2 * DM::phoneChipPadH + DM::phoneChipIcon + Spacing::xs + moreWidth;
        // Only the number gives way to the maximum width. With a maximum of 140 and 50 for the
        // fixed parts, a number 120 wide is cut to 90 with an ellipsis, and the floor of 0 keeps
        // the width from going negative.
        const double numberWidth =
            std::min(numberMetrics.horizontalAdvance(*number), std::max(0.0, DM::phoneChipMaxWidth - fixed));
        chipWidth = std::ceil(fixed + numberWidth);
        const double chipHeight = numberMetrics.height() + 2 * DM::phoneChipPadV;
        const QRectF chip(rtl ? inner.left() : inner.right() - chipWidth, cy - chipHeight / 2, chipWidth, chipHeight);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(color_, DM::phoneChipFill));
        p.drawRoundedRect(chip, DM::phoneChipRadius, DM::phoneChipRadius);
        double x = DM::phoneChipPadH;
        auto inChip = [&](double offset, double w) { return rtl ? chip.right() - offset - w : chip.left() + offset; };
        AppIcons::paint(
            p, QRectF(inChip(x, DM::phoneChipIcon), cy - DM::phoneChipIcon / 2.0, DM::phoneChipIcon, DM::phoneChipIcon),
            QStringLiteral("phone"), color_);
        x += DM::phoneChipIcon + Spacing::xs;
        p.setFont(numberStyle().font());
        p.setPen(color_);
        const QRectF numberRect(inChip(x, numberWidth), chip.top(), numberWidth, chip.height());
        p.drawText(numberRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                   numberMetrics.elidedText(*number, Qt::ElideRight, numberWidth));
        if (!more.isEmpty()) {
            x += numberWidth + Spacing::xs;
            p.setFont(moreStyle().font());
            p.drawText(QRectF(inChip(x, moreWidth), chip.top(), moreWidth, chip.height()), Qt::AlignCenter, more);
        }
    }

    // Name, and the company under it when there is one.
    const double textStart = DM::clientAvatarSide + DM::clientTileGap;
    const double textWidth =
        std::max(0.0, inner.width() - textStart - (chipWidth > 0 ? chipWidth + DM::clientTileGap : 0));
    const QRectF text(fromStart(textStart, textWidth), inner.top(), textWidth, inner.height());
    const Qt::Alignment side = rtl ? Qt::AlignRight : Qt::AlignLeft;
    const QFontMetricsF nameMetrics(nameStyle().font());
    const bool company = !client_.company.isEmpty();
    const QFontMetricsF companyMetrics(companyStyle().font());
    // Name and company are centred as one block: at heights 20 and 16 the name starts 18 above the
    // centre and the company 2 below it; a name alone starts 10 above.
    const double block = nameMetrics.height() + (company ? companyMetrics.height() : 0);
    double y = cy - block / 2;
    p.setFont(nameStyle().font());
    p.setPen(Palette::textPrimary());
    p.drawText(QRectF(text.left(), y, textWidth, nameMetrics.height()), side | Qt::AlignVCenter,
               nameMetrics.elidedText(client_.name, Qt::ElideRight, textWidth));
    if (company) {
        y += nameMetrics.height();
        p.setFont(companyStyle().font());
        p.setPen(Palette::textSecondary());
        p.drawText(QRectF(text.left(), y, textWidth, companyMetrics.height()), side | Qt::AlignVCenter,
                   companyMetrics.elidedText(client_.company, Qt::ElideRight, textWidth));
    }
}

}  // namespace qw
