#pragma once
#include "ui/style/metrics.h"

// Sizes of what sits inside a bottom sheet: its header, the document cards of the sync
// questions and the rows of the conflict sheet (the general scale is in metrics.h; a
// sheet's side padding is Layout::sheetSidePadding).
namespace qw::BottomSheetMetrics {

// A confirm sheet: title, message, optional content, then the action buttons.
constexpr int confirmTextGap = Spacing::sm;  // handle to title, title to message
constexpr int confirmToActions = Spacing::xxl;
constexpr int actionGap = Spacing::md;  // between two action buttons

// Header under the drag handle: a tinted icon box, a title and a subtitle.
constexpr int headerTop = Spacing::xs;
constexpr int headerBottom = Spacing::md;
constexpr int headerIconBox = 44;
constexpr int headerIcon = IconSize::xl;
constexpr int headerIconRadius = Radius::card;
constexpr int headerGap = Spacing::mdPlus;    // icon box to the titles
constexpr int titleGap = Spacing::xxs;        // title to subtitle
constexpr int bodyToContent = Spacing::lg;    // the body text to the cards under it
constexpr int contentToAction = Spacing::xl;  // the cards to the main button
constexpr int bottomAtLeast = Spacing::xl;    // under the last row, or the safe inset if larger

// The icon of a row in a sheet's list (an action, a stuck record's reason).
constexpr int rowIcon = 22;

// An action sheet: its header and its rows.
constexpr int actionHeaderPadH = Spacing::xl;
constexpr int actionHeaderBottom = Spacing::lg;
constexpr int actionHeaderIconPad = Spacing::smPlus;
constexpr int actionRowPadH = Spacing::xl;
constexpr int actionRowPadV = Spacing::xxs;
constexpr int actionLeadBox = 40;
constexpr int actionRowRadius = Radius::card;
constexpr int actionBottomAtLeast = Spacing::md;

// A document card (one side of a clash, one invoice of a job).
constexpr int cardRadius = 14;
constexpr int cardPadH = Spacing::lg;
constexpr int cardPadV = Spacing::mdPlus;
constexpr int cardRowGap = Spacing::xs;
constexpr int cardGap = Spacing::md;            // between two cards
constexpr int cardFooterTop = Spacing::xsPlus;  // the open / outcome line at a card's foot
constexpr int cardEmphasisMs = 180;             // hover and selection border

// A small status pill inside a card.
constexpr int pillPadH = Spacing::smPlus;
constexpr int pillPadV = Spacing::xxs;

// Conflict sheet: header, body and footer around the field rows.
constexpr int conflictHeaderBottom = Spacing::md;
constexpr int conflictHandleGap = Spacing::xsPlus;
constexpr int conflictIcon = 26;
constexpr int conflictBodyPadV = Spacing::lg;
constexpr int footerTop = Spacing::md;
constexpr int footerBottom = Spacing::xl;
constexpr int footerGap = Spacing::smPlus;

// A field row of the conflict sheet and the two value cards inside it.
constexpr int fieldRowRadius = 14;
constexpr int fieldRowPadH = Spacing::mdPlus;
constexpr int fieldRowPadV = Spacing::md;
constexpr int fieldRowGap = Spacing::smPlus;
constexpr int valueCardRadius = Radius::control;
constexpr int valueCardPadH = Spacing::md;
constexpr int valueCardPadV = Spacing::smPlus;
constexpr int valueThumbSide = 64;

}  // namespace qw::BottomSheetMetrics
