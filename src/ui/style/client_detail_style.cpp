#include "ui/style/client_detail_style.h"

namespace qw::ClientDetailPalette {
namespace {
QColor rgb(unsigned v) { return QColor::fromRgb(v); }
}  // namespace
// The brand's fixed accents: the same in both themes.
const ColorRole call{"clientCall", rgb(0x10B981), rgb(0x10B981)};
const ColorRole email{"clientEmail", rgb(0x2563EB), rgb(0x2563EB)};
const ColorRole maps{"clientMaps", rgb(0x06B6D4), rgb(0x06B6D4)};
const ColorRole whatsApp{"clientWhatsApp", rgb(0x25D366), rgb(0x25D366)};
const ColorRole property{"clientProperty", rgb(0xF59E0B), rgb(0xF59E0B)};
const ColorRole tasks{"linkedTasks", rgb(0x10B981), rgb(0x10B981)};
const ColorRole created{"clientHistoryCreated", rgb(0x10B981), rgb(0x10B981)};
const ColorRole updated{"clientHistoryUpdated", rgb(0x2563EB), rgb(0x2563EB)};
const ColorRole quote{"clientEmailQuote", rgb(0x06B6D4), rgb(0x06B6D4)};
const ColorRole amount{"clientEmailAmount", rgb(0x10B981), rgb(0x10B981)};
// Black at 35 % in both themes: a dimmed page, not a surface.
const ColorRole sendingCover{"clientEmailSendingCover", QColor::fromRgba(0x59000000), QColor::fromRgba(0x59000000)};
}  // namespace qw::ClientDetailPalette
