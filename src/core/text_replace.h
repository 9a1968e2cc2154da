#pragma once
#include <QRegularExpression>
#include <QString>
#include <functional>

namespace qw {

// The text with every match of the pattern replaced by what `replace` makes of it, in one pass
// (a replacement is never matched again).
QString replaceEachMatch(const QString& text, const QRegularExpression& pattern,
                         const std::function<QString(const QRegularExpressionMatch&)>& replace);

}  // namespace qw
