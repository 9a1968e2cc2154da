#pragma once
#include <QColor>
#include <QString>
#include <optional>

namespace qw {

// Whether eight digits (alpha first, as stored ARGB values are written) are a colour too.
enum class HexAlpha { refused, allowed };

// A colour written as hex digits: blanks around and one leading "#" are ignored, six digits are
// opaque; anything else (other lengths, other characters) is none.
std::optional<QColor> parseHexColor(const QString& text, HexAlpha alpha = HexAlpha::refused);

}  // namespace qw
