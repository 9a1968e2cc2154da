#include "ui/style/form_attachment_style.h"

namespace qw::FormAttachmentPalette {
// The caption band and the disc sit on photos, so they read the same in both themes.
const ColorRole caption{"formAttachmentCaption", QColor::fromRgba(0x8C000000), QColor::fromRgba(0x8C000000)};
const ColorRole removeDisc{"formAttachmentRemoveDisc", QColor::fromRgb(0xFFFFFF), QColor::fromRgb(0xFFFFFF)};
const ColorRole removeCross{"formAttachmentRemoveCross", QColor::fromRgb(0xEF4444), QColor::fromRgb(0xEF4444)};
}  // namespace qw::FormAttachmentPalette
