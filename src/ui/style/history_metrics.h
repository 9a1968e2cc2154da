#pragma once
#include "ui/style/metrics.h"

// Sizes and timings of a record's history: the entry tile, its details sheet, the recent
// history section and the full-history sheet.
namespace qw::HistoryMetrics {

// Entry tile.
constexpr int tilePadding = Spacing::mdPlus;
constexpr int tileRadius = Radius::card;
constexpr double hoverScale = 1.02;
constexpr int hoverMs = 150;
constexpr int boxMs = 200;
constexpr int iconPad = 9;
constexpr int iconBoxRadius = Radius::control;
constexpr int icon = IconSize::lg;
constexpr int iconGap = Spacing::md;  // icon box to the texts
constexpr int titleGap = Spacing::xxs;
constexpr int detailsGap = Spacing::smPlus;
constexpr int detailsPad = Spacing::smPlus;
constexpr int detailsRadius = Radius::sm;
// A note its screen caps, and the author's line with a person icon, where a screen asks for them.
constexpr int cappedNoteLines = 6;
constexpr int personGap = Spacing::sm;
constexpr int personIcon = IconSize::sm;
constexpr int personIconGap = Spacing::xs;

// Sheets of one entry and of the whole history.
constexpr int sheetRadius = Spacing::xl;  // top corners
constexpr int sheetSide = Spacing::xl;
constexpr int sheetHeaderV = Spacing::sm;
constexpr int sheetIconPad = Spacing::smPlus;
constexpr int sheetIconRadius = Radius::card;
constexpr int sheetIcon = IconSize::xl;
constexpr int sheetIconGap = Spacing::mdPlus;
constexpr int sheetTitleGap = Spacing::xs;
constexpr int sheetActorGap = Spacing::xxs;
constexpr int sheetHeaderToDivider = Spacing::lg;
constexpr int sheetBodyTop = 18;
constexpr int sheetBodySide = Spacing::xl;
constexpr int listTitleBelow = Spacing::lg;
constexpr int listRowGap = Spacing::sm;
constexpr int emptyPad = Spacing::xxl;
// Shares of the window's height: opening, least and greatest.
constexpr double detailsOpen = 0.5, detailsMin = 0.3, detailsMax = 0.95;
constexpr double listOpen = 0.7, listMin = 0.5, listMax = 0.95;

// Recent history section.
constexpr int sectionSide = Spacing::xs;
constexpr int sectionHeaderGap = Spacing::md;
constexpr int sectionButtonGap = Spacing::md;
constexpr int emptyBoxPad = Spacing::lg;
constexpr int emptyBoxRadius = Radius::card;

}  // namespace qw::HistoryMetrics
