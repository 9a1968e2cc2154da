#pragma once
#include "ui/style/metrics.h"

// Sizes and timings of the customer form links screen: its list, the link cards, the panel of
// what a customer sent, the create-link choice and the existing-client sheet.
namespace qw::FormLinkMetrics {

// List.
constexpr int listPadH = Spacing::xxxl;
constexpr int listPadTop = Spacing::sm;
constexpr int listBottomRoom = 80;  // free below the last card, clear of the floating button
constexpr int cardGap = Spacing::md;
constexpr int groupDividerGap = Spacing::lg;
constexpr int clockMs = 30000;           // how often expiry is looked at again
constexpr double emptyTintAlpha = 0.10;  // the circle behind the empty state's icon

// Card.
constexpr int cardPadding = Spacing::lg;
constexpr double cardRadius = 16;
constexpr double pendingTintAlpha = 0.06;  // the accent behind a card whose submission waits
constexpr double cardTintAlpha = 0.03;
constexpr int headerGap = Spacing::md;
constexpr int chipGap = Spacing::xsPlus;
constexpr int iconButtonSide = 36;
constexpr int iconButtonIcon = IconSize::md;
constexpr double iconButtonTintAlpha = 0.10;
constexpr int metaSideBySideWidth = 260;  // the panel width from which the two dates stand side by side
constexpr int metaIcon = IconSize::xs;
constexpr int metaGap = Spacing::xs;
constexpr int urlIcon = IconSize::sm;

// Submission panel.
constexpr int panelGap = Spacing::sm;
constexpr int detailLabelWidth = 78;
constexpr int detailGroupGap = Spacing::md;
constexpr int detailRowGap = Spacing::xs;
constexpr int expandMs = 220;
constexpr int processSpinner = 16;

// Create-link choice.
constexpr int optionTile = 64;
constexpr int optionIcon = 30;
constexpr int optionGap = Spacing::lg;
constexpr int optionRadius = 18;

// Floating create button.
constexpr int createIcon = 28;
constexpr int createSpinner = 24;

// Existing-client sheet.
constexpr int sheetMaxWidth = 480;
constexpr int clientRowPadV = Spacing::md;

}  // namespace qw::FormLinkMetrics
