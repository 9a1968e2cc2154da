#pragma once
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

// The vehicle screens' sizes (the general scale is in metrics.h).
namespace qw::VehicleMetrics {
constexpr int maxWidth = 1100;
constexpr int pagePadding = Spacing::xl;
constexpr int columnGap = Spacing::lg;  // the two columns of the details and the form
constexpr int cardGap = Spacing::lg;
constexpr int sectionGap = Spacing::xxxl;
// The main photo tile: large with a photo, small without.
constexpr int photoLarge = 160;
constexpr int photoSmall = 80;
constexpr int photoRadius = 24;
constexpr int photoIcon = 40;
constexpr int photoShadowOffset = 8;
constexpr int photoShadowBlur = 20;
constexpr int photoResizeMs = 300;
constexpr int photoRemoveSide = 28;
constexpr int photoRemoveIcon = IconSize::md;
// The plate badge: the code style at 18, bold, spaced 2.
constexpr double plateTextSize = 18;
constexpr double plateLetterSpacing = 2;
constexpr int recordBadgeInset = 14;
// The form.
constexpr int fieldGap = Spacing::md;
constexpr int colourCircle = 36;
constexpr int colourGap = Spacing::md;
constexpr int colourSelectedBorder = 3;
constexpr int colourCheck = IconSize::md;
// Under a chosen colour circle: the primary colour at 35 %.
constexpr int colourShadowBlur = 8;
constexpr int colourShadowOffset = 2;
constexpr double colourShadowAlpha = 0.35;
constexpr int chipGap = Spacing::sm;
constexpr int captionGap = Spacing::sm;  // the popular makes caption over its chips
constexpr int ownerAvatar = 44;
constexpr int tileSide = 80;
constexpr int tileGap = Spacing::md;
constexpr int tileIcon = 32;
constexpr int tileRemoveSide = 22;
constexpr int tileRemoveIcon = IconSize::sm;
constexpr double tileCaptionSize = 9 * 1.3;  // 9 pt in logical pixels
constexpr int emptyAttachmentsIcon = 40;
// A vehicle on a list: tiles 320 wide and 120 high.
constexpr int listTileWidth = 320;
constexpr int listTileHeight = 120;
// The vehicles list's header band and the make chips' line in it.
constexpr int listHeaderPadH = Spacing::xl;
constexpr int listHeaderPadV = Spacing::lg;
constexpr int makeChipsTop = Spacing::lg;
constexpr int makeChipsHeight = 36;
// Between the floating key-helper and add buttons.
constexpr int floatingActionGap = Spacing::md;
// Above the count card.
constexpr int countCardTop = Spacing::xxl;
// The jobs of a vehicle.
constexpr int jobRowPad = Spacing::md;
}  // namespace qw::VehicleMetrics

namespace qw::VehiclePalette {
extern const ColorRole accent;          // photo tiles, owner avatar, record icons
extern const ColorRole historyAdded;    // history: created and added entries
extern const ColorRole historyEdited;   // history: updated
extern const ColorRole historyRemoved;  // history: removed entries, the remove buttons
extern const ColorRole tileCaption;     // the file name under a file tile
extern const ColorRole removeButton;    // the white disc behind a remove icon
}  // namespace qw::VehiclePalette
