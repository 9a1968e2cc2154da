#pragma once
// How much the process's resident memory grew while something ran, from /proc/self/status: the
// peak since the start when the system lets the peak be reset, else what is resident at the end.
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <functional>
#include <malloc.h>
#include <optional>

namespace qw::test {

// AddressSanitizer keeps freed memory in its quarantine, so there a resident figure says nothing
// about what the code under test holds.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kResidentFiguresHold = false;
#else
inline constexpr bool kResidentFiguresHold = true;
#endif

// A figure of /proc/self/status in bytes (VmRSS: resident now, VmHWM: the peak); -1 when unknown.
inline qint64 processStatusBytes(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QRegularExpression line(QString::fromLatin1(field) + QStringLiteral(":\\s+(\\d+) kB"));
    const QRegularExpressionMatch m = line.match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? m.captured(1).toLongLong() * 1024 : -1;
}

// Bytes the resident memory grew by while `run` ran; none when it cannot be read.
inline std::optional<qint64> residentGrowthDuring(const std::function<void()>& run) {
    // What earlier work freed goes back to the system first, so the figure is this work's.
    malloc_trim(0);
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    const bool peakReset = reset.open(QIODevice::WriteOnly) && reset.write("5") == 1;
    reset.close();
    const qint64 before = processStatusBytes("VmRSS");
    run();
    const qint64 after = processStatusBytes(peakReset ? "VmHWM" : "VmRSS");
    if (before < 0 || after < 0) return std::nullopt;
    return after - before;
}

}  // namespace qw::test
