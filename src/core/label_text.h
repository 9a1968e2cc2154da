#pragma once
// The " · "-joined labels that lists, search rows and links show: joining
// two parts and taking the title back out of a stored label.
#include <QString>

namespace qw {

// " · ": a space, a middle dot, a space.
inline const QString kLabelSeparator = QStringLiteral(" \u00B7 ");

// Whether anything but white space is left of the text.
bool isNotBlank(const QString& text);
// The trimmed text up to its first " · "; "" for none.
QString textBeforeSeparator(const QString& text);
// Both trimmed, the empty ones left out, joined by " · ".
QString joinWithDot(const QString& a, const QString& b);
// Both trimmed: the second, " - " and the first, or the one that is not empty (an address
// and a name give "name - address").
QString joinWithDash(const QString& first, const QString& second);

}  // namespace qw
