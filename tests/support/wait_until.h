#pragma once
// Waiting on the event loop from plain test code.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

namespace qw::test {

// Processes events until `done` holds; false after `maxMs`. Work on loopback
// answers within milliseconds: the bound only stops a broken test hanging, and is
// wide because a machine busy with builds can stall animations for seconds.
template <class Pred> bool waitUntil(Pred done, int maxMs = 20000) {
    const QDeadlineTimer deadline(maxMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

}  // namespace qw::test
