#pragma once
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

// The client detail screen's sizes and accents (the general scale is in metrics.h).
namespace qw::ClientDetailMetrics {
constexpr int maxWidth = 1100;
constexpr int pagePadding = Spacing::xl;
constexpr int headerGap = Spacing::xl;  // header card to the contact card
constexpr int cardGap = Spacing::lg;    // between the other cards and sections
constexpr int sectionGap = Spacing::xxxl;
constexpr int avatarSide = 100;
constexpr int avatarRadius = 32;
constexpr int avatarShadowBlur = 24;
constexpr int avatarShadowOffset = 8;
constexpr double avatarTextSize = 34;
constexpr int chipPadH = Spacing::xl;
constexpr int chipPadV = Spacing::md;
constexpr int chipGap = Spacing::md;
constexpr int chipIcon = IconSize::lg;
constexpr int relatedIconBox = 44;
constexpr int relatedRowPad = Spacing::lg;
constexpr int relatedPageSize = 5;
constexpr int bannerIcon = IconSize::lg;
constexpr int bannerPad = Spacing::md;
constexpr int bannerGapBelow = Spacing::lg;
constexpr double plateLetterSpacing = 0.5;
// The e-mail document chooser.
constexpr int emailSearchPad = Spacing::lg;
constexpr int emailListPad = Spacing::lg;
constexpr int emailTileGap = Spacing::sm;
constexpr int emailTileHeight = 84;  // two title lines and the date
constexpr int emailTilePad = Spacing::md;
constexpr int emailIconBox = 44;
constexpr int emailEmptyIcon = 64;
}  // namespace qw::ClientDetailMetrics

namespace qw::ClientDetailPalette {
extern const ColorRole call;          // the call chip and the phone sheet's call entry
extern const ColorRole email;         // the e-mail chip, the jobs total
extern const ColorRole maps;          // the maps chip and the vehicle rows
extern const ColorRole whatsApp;      // the share-address chip and the WhatsApp entry
extern const ColorRole property;      // the property rows
extern const ColorRole tasks;         // the linked-tasks banner
extern const ColorRole created;       // history: created
extern const ColorRole updated;       // history: updated
extern const ColorRole quote;         // the e-mail sheet's quote entry
extern const ColorRole amount;        // an e-mail document's amount pill
extern const ColorRole sendingCover;  // over the e-mail chooser while a send runs
}  // namespace qw::ClientDetailPalette
