#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#include <csignal>
#include <execinfo.h>
#include <unistd.h>

namespace {

// A test program that crashes under ctest leaves only its output: the stack it crashed on goes
// there too, so a crash seen once on a loaded machine can be read afterwards.
void printCrashStack(int sig) {
    static const char head[] = "\n*** the test program crashed; its stack:\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, head, sizeof head - 1);
    void* frames[64];
    const int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
    std::raise(sig);  // the handler was reset on entry: the program ends as it would have
}

void watchForCrashes() {
    void* warm[1];
    backtrace(warm, 1);  // loads the unwinder now, not inside the handler
    struct sigaction action = {};
    action.sa_handler = printCrashStack;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(sig, &action, nullptr);
}

}  // namespace
#else
namespace {
void watchForCrashes() {}  // the sanitizers print their own report
}  // namespace
#endif

int main(int argc, char** argv) {
    watchForCrashes();
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Test programs run in parallel: each gets its own config, data and cache
    // folders, so preferences one writes (saved language, settings files) never
    // leak into another.
    QTemporaryDir home(QDir::tempPath() + "/qw-test-XXXXXX");
    if (home.isValid()) {
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
        qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
