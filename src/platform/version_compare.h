#pragma once
#include <QString>

namespace qw {

// Orders two dotted version texts: negative, 0 or positive as `a` is older,
// equal or newer than `b`. Missing parts count as "0"; numeric parts compare
// as numbers, anything else as text ("1.10" > "1.9", "1.2" == "1.2.0").
int compareVersions(const QString& a, const QString& b);

}  // namespace qw
