/*
 * Defines the to-do colours and the calendar's entry colours, each as a named dark and light pair.
 * Both palettes are plain constants set up at program start, with no other state. Most accents
 * keep one value in both themes, while the lowest priority and the two title colours differ
 * between them.
 */
#include "ui/style/todo_style.h"

namespace qw::TodoPalette {
namespace {
// Sits in an unnamed namespace inside its palette, so it does not clash with the function of the
// same name in CalendarPalette.
QColor rgb(unsigned v) { return QColor((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF); }
}  // namespace
// name, dark, light
const ColorRole priorityNone{"todoPriorityNone", rgb(0x94A3B8), rgb(0x64748B)};
const ColorRole priorityLow{"todoPriorityLow", rgb(0x2563EB), rgb(0x2563EB)};
const ColorRole priorityMedium{"todoPriorityMedium", rgb(0xF59E0B), rgb(0xF59E0B)};
const ColorRole priorityHigh{"todoPriorityHigh", rgb(0xFF6B35), rgb(0xFF6B35)};
const ColorRole priorityCritical{"todoPriorityCritical", rgb(0xEF4444), rgb(0xEF4444)};
const ColorRole doneGreen{"todoDone", rgb(0x10B981), rgb(0x10B981)};
const ColorRole overdue{"todoOverdue", rgb(0xEF4444), rgb(0xEF4444)};
const ColorRole titleOpen{"todoTitleOpen", rgb(0xE2E8F0), rgb(0x334155)};
// Done titles move towards the background in either theme: darker than open ones on dark, lighter
// on light.
const ColorRole titleDone{"todoTitleDone", rgb(0x4B5563), rgb(0xCBD5E1)};
const ColorRole linkClient{"todoLinkClient", rgb(0x2DD4BF), rgb(0x2DD4BF)};
const ColorRole linkJob{"todoLinkJob", rgb(0x60A5FA), rgb(0x60A5FA)};
const ColorRole linkInvoice{"todoLinkInvoice", rgb(0xA78BFA), rgb(0xA78BFA)};
const ColorRole linkVehicle{"todoLinkVehicle", rgb(0x38BDF8), rgb(0x38BDF8)};
const ColorRole linkProperty{"todoLinkProperty", rgb(0x818CF8), rgb(0x818CF8)};
const ColorRole linkInventory{"todoLinkInventory", rgb(0xFBBF24), rgb(0xFBBF24)};
const ColorRole linkExpense{"todoLinkExpense", rgb(0xF87171), rgb(0xF87171)};
const ColorRole linkInbound{"todoLinkInbound", rgb(0xFB923C), rgb(0xFB923C)};
const ColorRole linkVault{"todoLinkVault", rgb(0x94A3B8), rgb(0x94A3B8)};
const ColorRole linkTodo{"todoLinkTodo", rgb(0x34D399), rgb(0x34D399)};
}  // namespace qw::TodoPalette

namespace qw::CalendarPalette {
namespace {
// Alpha is passed separately; bits of the hex value above the lowest 24 are ignored.
QColor rgb(unsigned v, int alpha = 255) { return QColor((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF, alpha); }
// 0.75 of 255 is 191.25, cut to a whole number.
constexpr int kForecastAlpha = 191;  // 75 % of 255
}  // namespace
const ColorRole job{"calendarJob", rgb(0x2563EB), rgb(0x2563EB)};
const ColorRole todo{"calendarTodo", rgb(0x10B981), rgb(0x10B981)};
const ColorRole invoiceDue{"calendarInvoiceDue", rgb(0xF59E0B), rgb(0xF59E0B)};
const ColorRole expense{"calendarExpense", rgb(0xEF4444), rgb(0xEF4444)};
const ColorRole inboundExpected{"calendarInboundExpected", rgb(0x8B5CF6), rgb(0x8B5CF6)};
// The amber of invoiceDue at reduced alpha, so what lies behind shows through.
const ColorRole recurringForecast{"calendarRecurringForecast", rgb(0xF59E0B, kForecastAlpha),
                                  rgb(0xF59E0B, kForecastAlpha)};
}  // namespace qw::CalendarPalette
