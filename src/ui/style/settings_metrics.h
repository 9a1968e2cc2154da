#pragma once
// Sizes and timings of the settings screen, its cards and its editor sheets, in logical pixels
// (the general scale is in metrics.h; colours are the palette's primary, danger and text roles).
#include "ui/style/metrics.h"

namespace qw::SettingsMetrics {

// Page: one centred column.
constexpr int pagePadding = Spacing::xl;
constexpr int columnMaxWidth = 600;
constexpr int blockGap = Spacing::xxl;
constexpr int columnEndGap = 40;

// A focus request scrolls its section to a quarter of the viewport.
constexpr int focusScrollMs = 260;
constexpr double focusAlignment = 0.25;

// Header action.
constexpr int signOutIcon = IconSize::xl;
constexpr int signOutPadding = Spacing::sm;

// Profile card.
constexpr int cardPadding = Spacing::lg;
constexpr int avatarSide = 72;
constexpr int avatarRadius = Radius::panel;
constexpr double avatarGlowAlpha = 0.3;
constexpr int avatarGap = Spacing::lg;
constexpr int nameToEmail = Spacing::xs;
constexpr int editButtonSide = 44;
constexpr int editButtonRadius = Radius::card;
constexpr int editButtonIcon = IconSize::lg;
constexpr int editButtonHoverMs = 150;
constexpr int profileNameMaxLength = 50;

// The primary-blue glow under avatars and editor headers.
constexpr int primaryGlowBlur = 16;
constexpr int primaryGlowOffset = 6;
constexpr int primaryGlowSpread = -2;

// Feedback card.
constexpr int feedbackLines = 4;
constexpr int feedbackGap = Spacing::md;

// Editor sheets.
constexpr int sheetPadding = Spacing::xl;
constexpr int headerIconBox = 44;
constexpr int headerIcon = IconSize::xl;
constexpr int optionTileSide = 36;
constexpr int optionTileIcon = IconSize::md;
constexpr int optionRowPadV = Spacing::md;
constexpr int optionRowPadH = Spacing::md;
constexpr int optionTint = 10;  // percent of primary behind a chosen row
constexpr int headerTint = 14;  // percent of primary behind the header icon

// List editor sheets.
constexpr double listEditorShare = 0.7;
constexpr double phoneSheetShare = 0.75;
constexpr int listRowPadH = Spacing::xl;
constexpr int listRowPadV = Spacing::sm;
constexpr int addButtonSide = ControlHeight::large;
constexpr int addButtonIcon = IconSize::xl;
// The add button's glow in the primary colour.
constexpr double addGlowAlpha = 0.3;
constexpr int addRowGap = Spacing::md;
constexpr int deleteIcon = IconSize::lg;
constexpr int dragHandleIcon = IconSize::lg;
constexpr int orderFailedSnackMs = 4000;
constexpr int listSpinnerSide = 28;
constexpr double listSpinnerStroke = 2.5;

}  // namespace qw::SettingsMetrics
