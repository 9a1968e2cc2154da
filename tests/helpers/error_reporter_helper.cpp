// A program that fails for real, so the error reporter's tests can see what a
// failing run leaves behind. It keeps its files under XDG_DATA_HOME.
//   error_reporter_helper segv       dies of SIGSEGV after 90 s of (fixed-clock) run time
//   error_reporter_helper handler    an event handler throws; the program goes on and ends normally
//   error_reporter_helper uncaught   an exception nobody catches ends the program
#include "core/timestamps.h"
#include "platform/diagnostics/error_reporter.h"
#include "platform/diagnostics/reporting_application.h"

#include <QTimer>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <sys/mman.h>

namespace qw {

// A page nobody may touch: writing to it faults for real (a null pointer would
// be caught first by the sanitizers' checks).
[[gnu::noinline]] void helperWriteToProtectedPage() {
    void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
}

[[gnu::noinline]] void helperThrowUncaught() { throw std::logic_error("till drawer never closed"); }

}  // namespace qw

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    qw::Clock::setNowForTesting(qw::Instant::utc(2025, 3, 1, 9));
    qw::ReportingApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0.0+77"));
    qw::ErrorReporter& reporter = qw::ErrorReporter::instance();
    reporter.install();
    reporter.recordScreen(QStringLiteral("/jobs/123"));
    qw::Clock::advanceForTesting(std::chrono::seconds(90));
    reporter.recordScreen(QStringLiteral("/jobs/123/edit"));

    if (std::strcmp(mode, "segv") == 0) {
        qw::helperWriteToProtectedPage();
        return 3;  // not reached
    }
    if (std::strcmp(mode, "uncaught") == 0) {
        qw::helperThrowUncaught();
        return 3;  // not reached
    }
    if (std::strcmp(mode, "handler") == 0) {
        QTimer::singleShot(0, [] { throw std::runtime_error("drawer 3 jammed"); });
        QTimer::singleShot(50, [] {
            std::printf("still running\n");
            std::fflush(stdout);
            QCoreApplication::quit();
        });
        return app.exec();
    }
    std::fprintf(stderr, "unknown mode\n");
    return 2;
}
