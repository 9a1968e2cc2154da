#pragma once
// Waiting on the event loop from plain test code.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

namespace qw::test {

// Processes events until `done` holds; false after `maxMs`. Work on loopback
// answers within milliseconds: the bound only stops a broken test hanging.
template <class Pred> bool waitUntil(Pred done, int maxMs = 5000) {
    const QDeadlineTimer deadline(maxMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

}  // namespace qw::test
