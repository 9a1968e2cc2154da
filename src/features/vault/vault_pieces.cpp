#include "features/vault/vault_pieces.h"

#include "core/translations.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/display/display_kit.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/vault_style.h"

#include <QPainter>

namespace qw {

VaultFavouriteToggle::VaultFavouriteToggle(int side, int iconSize, double radius, std::function<void()> onTap,
                                           QWidget* parent)
    : PaintedControl(parent), side_(side), iconSize_(iconSize), radius_(radius) {
    setObjectName(QStringLiteral("vaultFavouriteToggle"));
    setFixedSize(side, side);
    setAccessibleName(translate(QStringLiteral("vault.favorite")));
    setOnTap(std::move(onTap));
    followTheme(this);
}

void VaultFavouriteToggle::setOn(bool on) {
    if (on_ == on) return;
    on_ = on;
    update();
}

void VaultFavouriteToggle::paintBox(QPainter& p, const QRectF& box) {
    p.setRenderHint(QPainter::Antialiasing);
    const QColor gold = VaultPalette::favourite();
    const QRectF inner = box.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(on_ ? gold : Palette::border(), Layout::hairline));
    p.setBrush(on_ ? withAlpha(gold, 0.15) : Palette::background());
    p.drawRoundedRect(inner, radius_, radius_);
    const QRectF icon(box.center().x() - iconSize_ / 2.0, box.center().y() - iconSize_ / 2.0, iconSize_, iconSize_);
    AppIcons::paint(p, icon, on_ ? QStringLiteral("star") : QStringLiteral("star_border"),
                    on_ ? gold : Palette::textSecondary());
}

}  // namespace qw
