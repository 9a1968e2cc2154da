#pragma once
#include "ui/style/palette.h"

// Sizes, timings and colours of the todo tile. Its paddings and gaps keep a tile with two
// note lines within the list's 120 px rows.
namespace qw::TodoMetrics {
constexpr int cardPadding = 10;
constexpr int cardRadius = 16;
constexpr int badge = 36;
constexpr int badgeRadius = 10;
constexpr int badgeIcon = 20;
constexpr double badgeTintAlpha = 0.14;
constexpr int headerGap = 12;  // between the badge and the texts
constexpr int lineGap = 2;     // between the title and the due line
constexpr int sectionGap = 4;  // between the header and the note pill
constexpr int smallIcon = 12;  // due line and linked record chip
constexpr int chipGap = 4;
constexpr int dueGap = 10;  // between the due line and the linked record chip
constexpr int notePadH = 8;
constexpr int notePadV = 3;
constexpr int noteIconGap = 6;
constexpr int noteRadius = 8;
constexpr double noteLineHeight = 1.3;
constexpr int titleWeight = 700;
constexpr double titleLineHeight = 1.2;
constexpr double marqueeGap = 40;
constexpr double marqueeSpeed = 30;
constexpr double strikeWidth = 1.5;
// The done animation's thresholds on its value v: ring over the first 60 %, check from 55 %,
// strike and title colour from 35 % to the end.
constexpr double ringShare = 0.6;
constexpr double checkFrom = 0.55;
constexpr double strikeFrom = 0.35;

// The form.
constexpr int formMaxWidth = 1100;
constexpr int formHeader = 80;  // the rounded square in the priority colour
constexpr int formHeaderIcon = 40;
constexpr int priorityTileHeight = 64;
constexpr int priorityTileMinWidth = 60;
constexpr double priorityTintAlpha = 0.15;
constexpr double selectedBorder = 1.5;
constexpr int linkBox = 40;
constexpr double linkTintAlpha = 0.10;

// The details page.
constexpr int detailMaxWide = 1100;
constexpr int detailMaxNarrow = 600;
constexpr int detailHeaderRadius = 20;
constexpr int detailHeaderCircle = 80;
constexpr int detailHeaderIcon = 40;
constexpr double detailHeaderFrom = 0.10;  // the header's gradient, top left
constexpr double detailHeaderTo = 0.05;    // and bottom right
constexpr double detailHeaderBorder = 0.20;
constexpr double detailHeaderShadow = 0.15;  // the soft shadow in the priority colour
constexpr int detailHeaderShadowBlur = 20;
constexpr int detailHeaderShadowDrop = 8;
constexpr int detailTitleLines = 6;
constexpr int snoozeMs = 150;
constexpr int snoozeOpenMs = 200;
// A labelled row of the details page.
constexpr int detailRowTile = 32;
constexpr int detailRowTileRadius = 8;
constexpr int detailRowIcon = 18;
constexpr int detailRowGap = 12;
constexpr double detailRowWarningTint = 0.10;
}  // namespace qw::TodoMetrics

namespace qw::TodoPalette {
extern const ColorRole priorityNone;
extern const ColorRole priorityLow;
extern const ColorRole priorityMedium;
extern const ColorRole priorityHigh;
extern const ColorRole priorityCritical;
extern const ColorRole doneGreen;  // the ring, the check and the done pill
extern const ColorRole overdue;    // an overdue card's accent
extern const ColorRole titleOpen;  // an open task's title
extern const ColorRole titleDone;  // a completed task's title and its strike
// Linked record kinds.
extern const ColorRole linkClient;
extern const ColorRole linkJob;
extern const ColorRole linkInvoice;
extern const ColorRole linkVehicle;
extern const ColorRole linkProperty;
extern const ColorRole linkInventory;
extern const ColorRole linkExpense;
extern const ColorRole linkInbound;
extern const ColorRole linkVault;
extern const ColorRole linkTodo;
}  // namespace qw::TodoPalette

// Sizes and timings of the calendar screen and its agenda pieces.
namespace qw::CalendarMetrics {
constexpr int stripeWidth = 4;
constexpr int tileHeight = 72;
constexpr int tileRadius = 14;
constexpr int timeColumn = 42;
constexpr int iconBox = 40;
constexpr int iconBoxRadius = 10;
constexpr int tileIcon = 20;
constexpr double iconFrom = 0.20;  // the icon box's gradient, top left
constexpr double iconTo = 0.08;    // and bottom right
constexpr double statusTint = 0.12;
constexpr int statusRadius = 8;
constexpr double statusSpacing = 0.3;
constexpr double hoverBorder = 1.5;
constexpr double hoverBorderAlpha = 0.5;
constexpr int hoverMs = 200;
constexpr int listGap = 8;
constexpr int listSide = 16;
constexpr int emptyIcon = 48;
constexpr double emptyIconAlpha = 0.5;
constexpr int sheetRadius = 24;
constexpr int infoRadius = 14;
constexpr double infoFill = 0.10;
constexpr double infoBorder = 0.30;
constexpr int viewButtonHeight = 48;
constexpr int viewButtonRadius = 14;
constexpr double badgeTint = 0.12;
// The screen.
constexpr int filterBarHeight = 42;
constexpr int filterGap = 8;
constexpr double chipOnFill = 0.15;
constexpr double chipOnBorder = 0.60;
constexpr double chipOnBorderWidth = 1.5;
constexpr int switchMs = 200;
constexpr int chipFadeMs = 200;
constexpr int listArea = 240;
constexpr int gridSide = 24;
constexpr int gridTop = 20;
constexpr int gridBottom = 8;
constexpr int gridRadius = 16;
constexpr int cellRadius = 12;
constexpr double selectedFill = 0.12;
constexpr double selectedBorder = 0.30;
constexpr double selectedBorderWidth = 1.5;
constexpr int dayCircle = 26;
constexpr double outsideAlpha = 0.5;
constexpr int monthDot = 6;
constexpr int weekDot = 5;
constexpr int dotGap = 2;
constexpr int weekCircle = 30;
constexpr double weekSelectedFill = 0.08;
constexpr int weekSelectedLine = 2;
constexpr double dateChipFill = 0.10;
constexpr int dayEmptyIcon = 52;
constexpr double dayEmptyAlpha = 0.35;
constexpr int pageMs = 300;
constexpr int firstYear = 2020;
constexpr int lastYear = 2035;  // January of this year is the last month
}  // namespace qw::CalendarMetrics

// The calendar's entry kinds, the same in both themes.
namespace qw::CalendarPalette {
extern const ColorRole job;
extern const ColorRole todo;
extern const ColorRole invoiceDue;
extern const ColorRole expense;
extern const ColorRole inboundExpected;
extern const ColorRole recurringForecast;  // the invoice amber at 75 %: a payment not made yet
}  // namespace qw::CalendarPalette
