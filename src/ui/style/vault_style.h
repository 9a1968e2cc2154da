/*
 * Holds the vault screens' layout numbers as compile-time constants and declares the colours that
 * go with them. Sizes written through Spacing, Radius or IconSize follow the general scale when it
 * changes, while plain numbers stay put, so a change to the scale can shift one and not its
 * neighbour. The colours are only declared here; their values are built in the source file, so
 * code that runs during static initialisation can't count on them.
 */
#pragma once
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

// The vault screens' sizes and accents (the general scale is in metrics.h).
namespace qw::VaultMetrics {
// Pages.
constexpr int maxWidth = 1100;
constexpr int pagePadding = Spacing::xl;
constexpr int columnGap = Spacing::xl;
constexpr int cardGap = Spacing::lg;
constexpr int sectionGap = Spacing::xxxl;
constexpr int cardRadius = Radius::panel;

// The entry form.
constexpr int categoryColumns = 3;
constexpr int categoryGap = Spacing::smPlus;
// A higher value makes flatter tiles: at 240 wide, 240 / 2.4 gives 100 high.
constexpr double categoryTileAspect = 2.4;  // width to height
constexpr int categoryIcon = 26;
constexpr int categoryRadius = Radius::card;
constexpr int categoryBorderSelected = 2;
constexpr int categoryFadeMs = 200;
constexpr int credentialsIconBox = 36;
constexpr int credentialsIconRadius = Radius::control;
constexpr int notesLines = 4;
constexpr int pickedImageWidth = 1920;
constexpr int attachmentTile = 80;
constexpr int attachmentGap = Spacing::md;
constexpr int attachmentRadius = Radius::card;
constexpr int attachmentRemove = 22;  // the round remove button
constexpr int attachmentRemoveInset = Spacing::xs;
constexpr int attachmentFileIcon = 32;
constexpr double attachmentNameSize = 9;
constexpr int noAttachmentsIcon = 40;
constexpr int noAttachmentsPadding = Spacing::xl;

// The list.
constexpr int gridPadding = Spacing::xxxl;
// The card's quick panel has to fit in this height: 220 - 130 leaves 90 for everything else.
constexpr int tileHeight = 220;
constexpr int tileTargetWidth = 250;
// Three columns at the target width take 750 before gaps and padding.
constexpr int maxColumns = 3;
// Just under two rows of tiles, as 2 x 220 is 440 without the gap.
constexpr int loadMoreExtent = 400;
constexpr int searchDebounceMs = 300;
constexpr int chipsCollapseMs = 220;
constexpr int chipRowHeight = 36;
constexpr int chipGap = Spacing::sm;
constexpr int chipPadH = Spacing::md;
constexpr int toggleSide = 36;
constexpr int favouriteIcon = IconSize::xl;
constexpr int sortIcon = IconSize::lg;
constexpr int addButtonSide = 56;
constexpr int addButtonIcon = 28;
constexpr int addButtonRadius = Radius::panel;
constexpr int addButtonElevation = 8;
constexpr int emptyIcon = IconSize::hero;
constexpr int emptyCircle = 96;

// The card.
constexpr int quickPanelHeight = 130;
constexpr int quickPanelRadius = 9;
constexpr int rowIcon = 15;
constexpr int rowGap = 5;
constexpr double rowLineHeight = 1.25;
constexpr int rowButtonIcon = IconSize::sm;
constexpr int copyIcon = IconSize::xs;
constexpr int countIcon = IconSize::xs;
constexpr int favouriteMark = IconSize::sm;
constexpr int notesPreviewLines = 6;
constexpr double maskLetterSpacing = 2;
constexpr double marqueeGap = 40;
constexpr double marqueeSpeed = 30;

// The details page.
constexpr int headerRadius = Spacing::xl;
constexpr int categoryTile = 80;
constexpr int categoryTileRadius = 24;
constexpr int categoryTileIcon = 40;
constexpr int categoryShadowBlur = 20;
constexpr int categoryShadowOffset = 8;
constexpr int chipRadius = Radius::sm;
constexpr int urlRadius = Radius::control;
constexpr int urlIcon = IconSize::md;
constexpr int favouriteBox = 44;
constexpr int favouriteBoxIcon = 22;
// In milliseconds, so 20 s; the fade, debounce and collapse times above are 200 to 300.
constexpr int revealMs = 20000;
}  // namespace qw::VaultMetrics

namespace qw::VaultPalette {
// Category accents: the same in both themes.
extern const ColorRole accounts;
// extern is needed: a const at namespace scope is otherwise private to its source file, and other
// files could not link to the definition.
extern const ColorRole tipTrick;
extern const ColorRole videoResource;
extern const ColorRole articleBook;
extern const ColorRole toolInfo;
extern const ColorRole generalNote;
extern const ColorRole otherCategory;  // user-made categories
extern const ColorRole favourite;      // the star
// History accents.
extern const ColorRole historyAdded;
extern const ColorRole historyUpdated;
extern const ColorRole historyRemoved;
// The card's attachment count icons.
extern const ColorRole countIcon;
// The hairline between a card's rows: white at 10 % on dark, black at 8 % on light.
extern const ColorRole divider;
}  // namespace qw::VaultPalette
