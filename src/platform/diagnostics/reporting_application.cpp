/*
 * Every Qt event passes through an exception barrier here: whatever a handler throws becomes a
 * FrameworkErrorDetails holding the exception and a sentence about the event and its receiver. The
 * active ErrorReporter gets it, directly when the failure happened on its own thread and through
 * that thread's event queue otherwise. With no active reporter the failure is dropped.
 */
#include "platform/diagnostics/reporting_application.h"

#include "platform/diagnostics/error_reporter.h"

#include <QMetaEnum>
#include <QPointer>
#include <QThread>

namespace qw {

ReportingApplication::ReportingApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool ReportingApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportDeliveryFailure(std::current_exception(), receiver, event);
        return false;
    }
}

void ReportingApplication::reportDeliveryFailure(const std::exception_ptr& error, const QObject* receiver,
                                                 const QEvent* event) {
    // This runs inside the catch block of notify(), so a second exception leaving it would unwind
    // into Qt's event loop after all.
    try {
        FrameworkErrorDetails details;
        details.error = error;
        details.library = QStringLiteral("Qt");
        QString what = QStringLiteral("while delivering ");
        // valueToKey() gives null for a type number without an enum name, such as an
        // application-defined event; the text then reads "while delivering an event".
        const char* type = event ? QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type()) : nullptr;
        what += type ? QString::fromLatin1(type) : QStringLiteral("an event");
        if (receiver) what += QStringLiteral(" to ") + QString::fromLatin1(receiver->metaObject()->className());
        details.context = what;
        ErrorReporter* reporter = ErrorReporter::active();
        if (!reporter) return;
        if (QThread::currentThread() == reporter->thread()) {
            reporter->onFrameworkError(details);
            return;
        }
        // Reports are built on the reporter's own thread.
        QPointer<ErrorReporter> guard(reporter);
        QMetaObject::invokeMethod(
            reporter,
            [guard, details] {
                if (guard) guard->onFrameworkError(details);
            },
            Qt::QueuedConnection);
    } catch (...) {}
}

}  // namespace qw
