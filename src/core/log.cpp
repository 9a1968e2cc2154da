/*
 * Keeps the latest log lines in a bounded ring and passes each new one to stderr and to an
 * optional sink. Ring, sink and print flag share one state object, and every access to them holds
 * its mutex.
 */
#include "core/log.h"

#include <QMutex>
#include <cstdio>
#include <deque>

namespace qw {
namespace {
constexpr int kRingCapacity = 500;

struct LogState {
    QMutex mutex;
    std::deque<QString> ring;
    log::Sink sink;
#ifdef NDEBUG
    bool printing = false;
#else
    bool printing = true;
#endif
};

LogState& state() {
    static LogState s;
    return s;
}
}  // namespace

void debugLog(const QString& line) {
    auto& s = state();
    log::Sink sink;
    bool print;
    {
        QMutexLocker lock(&s.mutex);
        s.ring.push_back(line);
        while (static_cast<int>(s.ring.size()) > kRingCapacity) s.ring.pop_front();
        // Sink and flag are copied under the lock and used after it is released. QMutex is not
        // recursive, so a sink that itself logs or reads recentLines would deadlock if called
        // while it is held.
        sink = s.sink;
        print = s.printing;
    }
    if (print) std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    if (sink) sink(line);
}

namespace log {
QStringList recentLines() {
    auto& s = state();
    QMutexLocker lock(&s.mutex);
    return QStringList(s.ring.begin(), s.ring.end());
}
int ringCapacity() { return kRingCapacity; }
void clearRing() {
    auto& s = state();
    QMutexLocker lock(&s.mutex);
    s.ring.clear();
}
void setSink(Sink sink) {
    auto& s = state();
    QMutexLocker lock(&s.mutex);
    s.sink = std::move(sink);
}
bool printing() {
    auto& s = state();
    QMutexLocker lock(&s.mutex);
    return s.printing;
}
void setPrinting(bool on) {
    auto& s = state();
    QMutexLocker lock(&s.mutex);
    s.printing = on;
}
}  // namespace log
}  // namespace qw
