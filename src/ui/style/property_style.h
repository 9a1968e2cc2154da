#pragma once
// The property screens' colours and sizes (the general scale is in metrics.h).
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

namespace qw::PropertyPalette {
// One colour per built-in property type; the same in both themes.
extern const ColorRole residential;
extern const ColorRole commercial;
extern const ColorRole apartment;
extern const ColorRole office;
extern const ColorRole industrial;
extern const ColorRole retail;
// The details: history entries, the units card, the owner, the unit sheet's job dots.
extern const ColorRole historyAdded;
extern const ColorRole historyEdited;
extern const ColorRole historyRemoved;
extern const ColorRole unitsAccent;
extern const ColorRole owner;
extern const ColorRole jobActive;
extern const ColorRole jobPending;
extern const ColorRole jobDone;
}  // namespace qw::PropertyPalette

namespace qw::PropertyMetrics {
// The properties list's header band and the type chips' line in it (36 high, 8 apart).
constexpr int listHeaderPadH = Spacing::xl;
constexpr int listHeaderPadV = Spacing::lg;
constexpr int typeChipsTop = Spacing::lg;
constexpr int typeChipsHeight = 36;
constexpr int chipGap = Spacing::sm;
constexpr int countCardTop = Spacing::xxl;
constexpr int tileAddressLines = 2;
// The details and unit pages.
constexpr int maxWidth = 1100;
constexpr int pagePadding = Spacing::xl;
constexpr int columnGap = Spacing::lg;
constexpr int cardGap = Spacing::lg;
constexpr int sectionGap = Spacing::xxxl;
constexpr int recordBadgeInset = 14;
constexpr int typeIconLarge = 40;
constexpr int typeTileLarge = 80;
// The units sheet is dragged between these shares of the window.
constexpr double unitsSheetMinFraction = 0.3;
constexpr double unitsSheetMaxFraction = 0.95;
// The form: the type grid (three columns of tiles 2.4 times as wide as high, 10 apart) and
// the gap between fields.
constexpr int typeGridColumns = 3;
constexpr int typeGridGap = Spacing::smPlus;
constexpr int typeGridTileHeight = 64;
constexpr double typeGridAspect = 2.4;
constexpr double typeGridSelectedBorder = 2;
constexpr int typeGridChangeMs = 200;
constexpr int fieldGap = Spacing::md;
// The selection page's tile.
constexpr int selectionIconBox = 44;
constexpr int selectionTileRadius = 14;
constexpr int selectionHoverMs = 200;
}  // namespace qw::PropertyMetrics
