#include "ui/style/list_palette.h"

namespace qw::ListPalette {
// name, dark, light
const ColorRole attachmentLabelStrip{"attachmentLabelStrip", QColor(0, 0, 0, 140), QColor(0, 0, 0, 140)};
// The small round buttons above a list's floating button (the clients' form links).
const ColorRole smallIconButtonFill{"smallIconButtonFill", QColor(0x1E, 0x29, 0x3B), QColor(0xDB, 0xEA, 0xFE)};
}  // namespace qw::ListPalette
