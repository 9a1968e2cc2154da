#pragma once
// The palette as the developers check it: every role (the gallery's colour page and the style
// tests walk them) and the text-over-background pairs with the contrast each has to reach.

#include "ui/style/palette.h"

#include <QList>

namespace qw {

namespace Palette {
// Every role, in the order of palette.h.
const QList<const ColorRole*>& all();

// Text drawn in `text` over `background`, with the contrast it has to reach.
struct ContrastPair {
    const ColorRole* text;
    const ColorRole* background;
    double minimum;  // 4.5 body text, 3.0 large text and icons
};
const QList<ContrastPair>& contrastPairs();
}  // namespace Palette

// The WCAG contrast ratio of two colours.
double contrastRatio(const QColor& a, const QColor& b);

}  // namespace qw
