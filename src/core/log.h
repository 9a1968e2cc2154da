#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace qw {

// The one debug-log function. Lines start with a "[Tag]" naming the class.
// Silent (not printed) in release builds; every line still feeds the bounded
// in-memory ring the error reporter reads.
void debugLog(const QString& line);

namespace log {
// Last lines, oldest first (at most ringCapacity()).
QStringList recentLines();
int ringCapacity();
void clearRing();
// Tests and the error reporter can watch lines as they are written.
using Sink = std::function<void(const QString&)>;
void setSink(Sink sink);
// Whether lines are printed to stderr (on in debug builds).
bool printing();
void setPrinting(bool on);
}  // namespace log

}  // namespace qw
