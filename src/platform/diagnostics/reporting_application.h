#pragma once
// The program's QApplication: an exception that escapes an event handler
// (a slot, a paint, a timer) is caught at the delivery, reported as a
// toolkit error and the event counts as not handled, instead of unwinding
// through Qt's event loop (which Qt does not support).
#include <QApplication>
#include <exception>

namespace qw {

class ReportingApplication : public QApplication {
    Q_OBJECT
public:
    ReportingApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Hands a failure of delivering `event` to `receiver` to the reporter.
    static void reportDeliveryFailure(const std::exception_ptr& error, const QObject* receiver, const QEvent* event);
};

}  // namespace qw
