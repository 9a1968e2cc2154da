#pragma once
#include "ui/style/palette.h"

// Sizes, timings and colours of the todo tile.
namespace qw::TodoMetrics {
constexpr int cardPadding = 12;
constexpr int cardRadius = 16;
constexpr int badge = 36;
constexpr int badgeRadius = 10;
constexpr int badgeIcon = 20;
constexpr double badgeTintAlpha = 0.14;
constexpr double ringStroke = 2.5;
constexpr int ringInset = 2;   // the ring lies this far inside the badge's edge
constexpr int headerGap = 12;  // between the badge and the texts
constexpr int lineGap = 2;     // between the title and the due line
constexpr int sectionGap = 6;  // between the header and the note pill
constexpr int smallIcon = 12;  // due line and linked record chip
constexpr int chipGap = 4;
constexpr int dueGap = 10;  // between the due line and the linked record chip
constexpr int notePadH = 8;
constexpr int notePadV = 5;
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

// The calendar's entry kinds, the same in both themes.
namespace qw::CalendarPalette {
extern const ColorRole job;
extern const ColorRole todo;
extern const ColorRole invoiceDue;
extern const ColorRole expense;
extern const ColorRole inboundExpected;
extern const ColorRole recurringForecast;  // the invoice amber at 75 %: a payment not made yet
}  // namespace qw::CalendarPalette
