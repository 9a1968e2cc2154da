#pragma once
// Sizes and tints of the my-feedback page and the administrators' pages (error reports,
// feedback answers, key suggestions), in logical pixels; colours are the palette's roles.
#include "ui/style/metrics.h"

namespace qw::AdminMetrics {

// Lists: 16 around, 12 between cards.
constexpr int listPadding = Spacing::lg;
constexpr int cardGap = Spacing::md;
constexpr int columnMaxWidth = 720;
constexpr int cardRadius = Radius::panel;
constexpr int cardPadding = Spacing::lg;
// The empty and error views: a large icon, a gap, the text.
constexpr int stateIcon = IconSize::hero;
constexpr int stateGap = Spacing::md;
constexpr int spinnerSide = 32;
constexpr double spinnerStroke = 2.5;

// A line of a card: a small icon, a gap, the text.
constexpr int lineIcon = IconSize::xs;
constexpr int iconGap = Spacing::sm;
constexpr int textGap = Spacing::xs;
constexpr int sectionGap = Spacing::md;

// The answer box of a feedback card: the primary colour at 6 % fill and 20 % border.
constexpr double replyFill = 0.06;
constexpr double replyBorder = 0.20;
constexpr int replyRadius = Radius::control;
constexpr int replyPadding = Spacing::md;

// Filter chips of the error list.
constexpr int chipPadH = Spacing::md;
constexpr int chipPadV = Spacing::sm;
constexpr int chipRadius = Radius::control;
constexpr int chipGap = Spacing::sm;
constexpr double chipSelectedFill = 0.12;
constexpr int chipRowTop = Spacing::md;

// Error rows and samples.
constexpr int kindIcon = IconSize::md;
constexpr double codeSize = 11;
constexpr int messageLines = 3;
constexpr int frameLines = 2;
constexpr int factLines = 2;
constexpr int sampleFactLines = 3;
constexpr int screenLines = 4;
constexpr int stackPadding = Spacing::sm;
constexpr double stackTint = 0.06;
constexpr int buttonGap = Spacing::sm;

// Suggestion cards: badges at 12 % fill and 35 % border.
constexpr double badgeFill = 0.12;
constexpr double badgeBorder = 0.35;
constexpr int badgePadH = Spacing::sm;
constexpr int badgePadV = 3;
constexpr int valueGap = Spacing::xxs;
constexpr int actionGap = Spacing::md;

// The answer sheet.
constexpr int replySheetMaxWidth = 560;
constexpr double replyMessageMaxShare = 0.22;
constexpr int replyMinLines = 6;
constexpr int replyMaxLines = 12;

// Snack bars of the admin pages stay this long.
constexpr int snackMs = 4000;

}  // namespace qw::AdminMetrics
