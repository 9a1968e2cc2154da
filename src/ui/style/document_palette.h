#pragma once
#include "ui/style/palette.h"

// Colours of the signature pad and the document preview that the general palette has no role
// for. A signature and a page are ink on paper in both theme modes.
namespace qw::DocumentPalette {
extern const ColorRole paper;       // the pad, the exported signature and a page sheet
extern const ColorRole ink;         // signature strokes, on screen and exported
extern const ColorRole signLine;    // the line a customer signs on while the pad is empty
extern const ColorRole signHint;    // the text under that line
extern const ColorRole pageShadow;  // under a page sheet
extern const ColorRole accent;      // a document's colour when its settings name none or an unreadable one
}  // namespace qw::DocumentPalette
