#pragma once
// Our own handler of fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT): it writes one crash file into the crash folder, then lets the
// signal end the process as it would have without us. Everything it does in
// the signal is async-signal-safe: no allocation, no locks, no stdio; the
// file name, version and build are prepared when it is installed.
#include <QString>
#include <optional>

namespace qw {

// Installs once (later calls only update nothing and return false). The
// folder is created when missing. Returns false when it could not be used.
bool installNativeCrashHandler(const QString& folder, const QString& version, std::optional<qint64> build);
// The next SIGABRT leaves no crash file: the failure that leads to it has
// been reported already (an uncaught exception whose report was saved).
void skipNextAbortCrashFile();

// The current thread's stack as backtrace_symbols lines, one frame a line,
// starting `skip` frames above the caller. For use outside signal handlers.
QString captureNativeStack(int skip = 0);

}  // namespace qw
