#pragma once
#include "ui/style/palette.h"

// Colours of the list building blocks that the general palette has no role for.
namespace qw::ListPalette {
extern const ColorRole attachmentLabelStrip;  // behind a file tile's name
extern const ColorRole smallIconButtonFill;   // a small round button over the list
}  // namespace qw::ListPalette
