#include "platform/diagnostics/native_crash_handler.h"

#include "core/json.h"

#include <QDir>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace qw {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = int(sizeof kSignals / sizeof kSignals[0]);
constexpr int kMaxFrames = 64;

// Everything the handler reads is prepared here before any crash.
char g_folder[4096];
char g_version[512];  // a JSON value: a quoted text or null
char g_build[32];     // a JSON value: a quoted text or null
struct sigaction g_previous[kSignalCount];
bool g_installed = false;
volatile sig_atomic_t g_entered = 0;
volatile sig_atomic_t g_skipAbort = 0;
// A stack overflow leaves no room on the thread's own stack for the handler.
alignas(16) char g_altStack[64 * 1024];

// A fixed buffer for texts built in the signal handler.
struct Text {
    char data[4096 + 256];
    std::size_t size = 0;
    void add(const char* s) {
        while (*s && size + 1 < sizeof data) data[size++] = *s++;
        data[size] = '\0';
    }
    void addNumber(long long n) {
        char digits[24];
        int count = 0;
        const bool negative = n < 0;
        unsigned long long u =
            negative ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
        do {
            digits[count++] = char('0' + u % 10);
            u /= 10;
        } while (u != 0);
        if (negative) add("-");
        char one[2] = {0, 0};
        while (count > 0) {
            one[0] = digits[--count];
            add(one);
        }
    }
};

void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += n;
        size -= std::size_t(n);
    }
}

void writeCrashFile(int sig, void* const* frames, int count) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long ms = static_cast<long long>(now.tv_sec) * 1000LL + now.tv_nsec / 1000000;

    Text finalPath;
    finalPath.add(g_folder);
    finalPath.add("/crash-");
    finalPath.addNumber(ms);
    finalPath.add("-");
    finalPath.addNumber(::getpid());
    finalPath.add(".json");
    // Written under a name the scan skips, then renamed whole.
    Text partPath = finalPath;
    partPath.add(".part");

    const int fd = ::open(partPath.data, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    Text head;
    head.add(sig == SIGABRT ? "{\"kaynak\":\"abort\"" : "{\"kaynak\":\"signal\"");
    head.add(",\"ayrinti\":{\"sinyal\":");
    head.addNumber(sig);
    head.add("},\"zaman\":");
    head.addNumber(ms);
    head.add(",\"surum\":");
    head.add(g_version);
    head.add(",\"derleme\":");
    head.add(g_build);
    head.add("}\n");
    writeAll(fd, head.data, head.size);
    if (count > 0) ::backtrace_symbols_fd(frames, count, fd);
    ::close(fd);
    ::rename(partPath.data, finalPath.data);
}

void restorePrevious(int sig) {
    for (int i = 0; i < kSignalCount; ++i) {
        if (kSignals[i] != sig) continue;
        struct sigaction previous = g_previous[i];
        // An ignored crash signal would return to the faulting instruction forever.
        if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) previous.sa_handler = SIG_DFL;
        ::sigaction(sig, &previous, nullptr);
    }
}

void onFatalSignal(int sig, siginfo_t* info, void*) {
    const int savedErrno = errno;
    if (!g_entered) {
        g_entered = 1;
        if (!(sig == SIGABRT && g_skipAbort)) {
            void* frames[kMaxFrames];
            const int count = ::backtrace(frames, kMaxFrames);
            // Frame 0 is this handler; the signal frame and the failing code follow.
            writeCrashFile(sig, frames + 1, count - 1);
        }
    }
    restorePrevious(sig);
    errno = savedErrno;
    // A fault comes again when the handler returns; a signal sent by a
    // process (kill, raise, abort) must be sent again to end it.
    if (!info || info->si_code <= 0 || sig == SIGABRT) ::raise(sig);
}

bool copyInto(char* target, std::size_t capacity, const std::string& text) {
    if (text.size() + 1 > capacity) return false;
    std::memcpy(target, text.c_str(), text.size() + 1);
    return true;
}

}  // namespace

bool installNativeCrashHandler(const QString& folder, const QString& version, std::optional<qint64> build) {
    if (g_installed || folder.isEmpty()) return false;
    if (!QDir().mkpath(folder)) return false;
    const std::string versionJson = version.isEmpty() ? std::string("null") : Json(version.toStdString()).dump();
    const std::string buildJson = build ? Json(std::to_string(*build)).dump() : std::string("null");
    if (!copyInto(g_folder, sizeof g_folder, QDir::cleanPath(folder).toStdString()) ||
        !copyInto(g_version, sizeof g_version, versionJson) || !copyInto(g_build, sizeof g_build, buildJson))
        return false;
    // The first backtrace() loads the unwinder (which allocates): never in the handler.
    void* warm[2];
    ::backtrace(warm, 2);
    stack_t alt{};
    alt.ss_sp = g_altStack;
    alt.ss_size = sizeof g_altStack;
    ::sigaltstack(&alt, nullptr);
    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &action, &g_previous[i]);
    g_installed = true;
    return true;
}

void skipNextAbortCrashFile() { g_skipAbort = 1; }

QString captureNativeStack(int skip) {
    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    const int first = std::min(count, skip + 1);  // and this function
    QStringList lines;
    if (char** symbols = ::backtrace_symbols(frames + first, count - first)) {
        for (int i = 0; i < count - first; ++i) lines << QString::fromLocal8Bit(symbols[i]);
        std::free(symbols);
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace qw
