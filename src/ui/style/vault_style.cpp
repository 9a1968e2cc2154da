/*
 * Defines the vault's colour roles, each from a name, a dark value and a light value; all but
 * countIcon and divider repeat one value, so they look alike in both themes.
 */
#include "ui/style/vault_style.h"

namespace qw::VaultPalette {
namespace {
// Takes 0xRRGGBB and always gives an opaque colour, as fromRgb ignores the top byte.
QColor rgb(unsigned v) { return QColor::fromRgb(v); }
}  // namespace
const ColorRole accounts{"vaultAccounts", rgb(0x29B6F6), rgb(0x29B6F6)};
const ColorRole tipTrick{"vaultTipTrick", rgb(0xFFB74D), rgb(0xFFB74D)};
const ColorRole videoResource{"vaultVideoResource", rgb(0xEF5350), rgb(0xEF5350)};
const ColorRole articleBook{"vaultArticleBook", rgb(0x42A5F5), rgb(0x42A5F5)};
const ColorRole toolInfo{"vaultToolInfo", rgb(0x66BB6A), rgb(0x66BB6A)};
const ColorRole generalNote{"vaultGeneralNote", rgb(0x26A69A), rgb(0x26A69A)};
const ColorRole otherCategory{"vaultOtherCategory", rgb(0x6C63FF), rgb(0x6C63FF)};
const ColorRole favourite{"vaultFavourite", rgb(0xFFD700), rgb(0xFFD700)};
const ColorRole historyAdded{"vaultHistoryAdded", rgb(0x66BB6A), rgb(0x66BB6A)};
const ColorRole historyUpdated{"vaultHistoryUpdated", rgb(0x42A5F5), rgb(0x42A5F5)};
const ColorRole historyRemoved{"vaultHistoryRemoved", rgb(0xEF5350), rgb(0xEF5350)};
const ColorRole countIcon{"vaultCountIcon", rgb(0xE2E8F0), rgb(0x334155)};
// fromRgba reads 0xAARRGGBB: 0x1A is 26 of 255, about 10 %, and 0x14 is 20, about 8 %; through
// rgb() the line would be solid.
const ColorRole divider{"vaultDivider", QColor::fromRgba(0x1AFFFFFF), QColor::fromRgba(0x14000000)};
}  // namespace qw::VaultPalette
