#pragma once
#include "ui/style/metrics.h"

// The expenses screens' sizes and durations (the general scale is in metrics.h).
namespace qw::ExpenseMetrics {
// A tile, 16 round. Its padding and gaps are the module list rows': 14 and a 10 by 8
// panel would need 122 px, over the list grid's 120-px tile.
constexpr int tileRadius = Radius::panel;
constexpr int tileTopGap = Spacing::md;  // icon tile, texts, amount
constexpr int tilePanelPadH = Spacing::smPlus;
constexpr int tileDateIcon = 11;
constexpr int tileTitleWeight = 700;
constexpr double tileTitleLineHeight = 1.2;
constexpr int tileAmountWeight = 800;
constexpr int marqueeGap = 40;
constexpr int marqueeSpeed = 30;
// The chips row under the search.
constexpr int chipGap = Spacing::sm;
constexpr int chipPadH = Spacing::md;
constexpr int chipPadV = Spacing::sm;
constexpr int chipIcon = IconSize::sm;
constexpr int chipIconGap = Spacing::xs;
constexpr int chipColourMs = 200;
constexpr double chipTint = 0.12;
// The AI scan pill and the date-range button.
constexpr int scanPillPadH = Spacing::md;
constexpr int scanPillIcon = IconSize::md;
constexpr double scanGradientEnd = 0.8;  // of the pill's colour
constexpr int dateButtonSide = ControlHeight::medium;
constexpr int dateButtonIcon = IconSize::lg;
// The banner of the next recurring payment.
constexpr int bannerPadding = Spacing::md;
constexpr int bannerIcon = IconSize::lg;
constexpr int bannerRadius = Radius::card;
constexpr double bannerTint = 0.08;
constexpr double bannerBorder = 0.3;
constexpr int badgePadH = Spacing::xsPlus;
constexpr int badgePadV = Spacing::xxs;
// The totals bar.
constexpr int totalsPadH = Spacing::md;
constexpr int totalsPadV = Spacing::smPlus;
constexpr int totalsIcon = IconSize::md;
constexpr int totalsMs = 720;
// The search waits this long after the last key.
constexpr int searchDebounceMs = 300;
// The details page.
constexpr int pageMaxWidth = 1100;
constexpr int pagePadding = Spacing::xl;
constexpr int columnGap = Spacing::lg;
constexpr int cardGap = Spacing::lg;
constexpr int sectionGap = Spacing::xxxl;
constexpr int detailIcon = IconSize::xl;
constexpr int detailIconBox = 44;
constexpr int detailHeaderIconBox = 56;
constexpr double detailTint = 0.12;
// The form.
constexpr int notesLines = 4;
constexpr int pickedImageWidth = 1920;
// The percentage field takes the focus this long after the switch turned on.
constexpr int focusDelayMs = 300;
}  // namespace qw::ExpenseMetrics
