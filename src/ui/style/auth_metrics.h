#pragma once
#include "ui/style/metrics.h"

// Sizes and timings of the signed-out screens: the page around the card, the card, the
// corner buttons and the boxes inside a form (the general scale is in metrics.h).
namespace qw::AuthMetrics {

// The page and the card.
constexpr int pageSidePadding = Spacing::xxl;
constexpr int pageTop = 104;
constexpr int pageBottom = Spacing::xxl;
constexpr int cardPadding = Spacing::xxxl;
constexpr int logoToCard = Spacing::xxl;
// Room around the card's panel for its soft shadow.
constexpr int shadowRoom = 14;
constexpr int cornerButtonInsetX = Spacing::lg;
constexpr int cornerButtonInsetY = Spacing::smPlus;
constexpr int cornerButtonRadius = Radius::card;
constexpr int cornerButtonSurfaceMs = 200;

// A form's rows.
constexpr int formGap = Spacing::sm;              // between a form's fields
constexpr int titleToForm = Spacing::xl;          // from the subtitle to the first field
constexpr int formToButton = Spacing::sm;         // from the last field to the main button
constexpr int buttonToFooter = Spacing::md;       // from the main button to the link row under it
constexpr int linkRowGap = Spacing::xxs;          // "No account?" and its link
constexpr int messageGap = Spacing::smPlus;       // the rows of a sent / check-your-mail view
constexpr int messageToButton = Spacing::xsPlus;  // from a message view's last row to its button

// A framed line of text (an e-mail address, a phone number) and a warning box.
constexpr int framedRadius = Radius::control;
constexpr int framedPadH = Spacing::mdPlus;
constexpr int framedPadV = Spacing::smPlus;
constexpr int framedIconGap = Spacing::smPlus;
constexpr int warningIconInset = Spacing::md;
constexpr int warningTextLead = warningIconInset + IconSize::lg + Spacing::smPlus;

// The round badge above a sent / verify title.
constexpr int badgeSide = Layout::heroMarkSide;
constexpr int badgeIcon = 32;

// The inline spinner while a verification is checked, and the sign-up form's show-password
// button.
constexpr int inlineSpinnerSide = IconSize::sm;
constexpr int revealButtonSide = 28;

// The logo reveal: it waits, then runs for a second.
constexpr int revealDelayMs = 340;
constexpr int revealMs = 1000;

}  // namespace qw::AuthMetrics
