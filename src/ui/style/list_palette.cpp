#include "ui/style/list_palette.h"

namespace qw::ListPalette {
// name, dark, light
const ColorRole attachmentLabelStrip{"attachmentLabelStrip", QColor(0, 0, 0, 140), QColor(0, 0, 0, 140)};
}  // namespace qw::ListPalette
