#include "features/vault/vault_pieces.h"

#include "core/translations.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/confirm_sheet.h"
#include "ui/display/display_kit.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/vault_style.h"

#include <QPainter>

namespace qw {

QCoro::Task<bool> askVaultDelete(QWidget* screen, QString title, VaultDeleteQuestion ask) {
    if (ask) {
        QCoro::Task<bool> answer = ask(screen, title);
        co_return co_await std::move(answer);
    }
    ConfirmOptions o;
    o.confirmLabel = translate(QStringLiteral("common.delete"));
    o.showCancel = true;
    QCoro::Task<std::optional<bool>> sheet =
        showConfirmSheet(screen, translateArgs(QStringLiteral("vault.delete_confirm"), {title}),
                         translate(QStringLiteral("vault.delete_title")), o);
    const std::optional<bool> answer = co_await std::move(sheet);
    co_return answer.value_or(false);
}

VaultFavouriteToggle::VaultFavouriteToggle(int side, int iconSize, double radius, std::function<void()> onTap,
                                           QWidget* parent)
    : OnOffControl(false, radius, std::move(onTap), parent), side_(side), iconSize_(iconSize) {
    setObjectName(QStringLiteral("vaultFavouriteToggle"));
    setFixedSize(side, side);
    setAccessibleName(translate(QStringLiteral("vault.favorite")));
    followTheme(this);
}

void VaultFavouriteToggle::paintBox(QPainter& p, const QRectF& box) {
    const QColor ink = paintOutline(p, box, {VaultPalette::favourite(), 1.0, 0.15, Palette::background()});
    const QRectF icon(box.center().x() - iconSize_ / 2.0, box.center().y() - iconSize_ / 2.0, iconSize_, iconSize_);
    AppIcons::paint(p, icon, isOn() ? QStringLiteral("star") : QStringLiteral("star_border"), ink);
}

}  // namespace qw
