#pragma once
#include <QString>
#include <QStringList>

namespace qw {

// The catalogue's makes for a typed text, an exact match first.
QStringList rankedMakeSuggestions(const QString& typed);
// The models of a make for a typed text, an exact match first; none without a make.
QStringList rankedModelSuggestions(const QString& make, const QString& typed);

}  // namespace qw
