#pragma once
// Pieces every benchmark program shares: waiting for a task on a local event
// loop, and Google Benchmark's main with the Qt application the database
// worker and the network objects need.
#include "support/await_task.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace qw::bench {

using qw::test::await;

// Peak resident set of this process so far, in MiB (ru_maxrss is in KiB on Linux).
inline double peakRssMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// Resident set of this process now, in MiB (0 where /proc is missing).
inline double currentRssMiB() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    long pages = 0, resident = 0;
    const int read = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return read == 2 ? double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

}  // namespace qw::bench

#define QW_BENCHMARK_MAIN_WITH_QT()                                                                                    \
    int main(int argc, char** argv) {                                                                                  \
        QCoreApplication app(argc, argv);                                                                              \
        benchmark::Initialize(&argc, argv);                                                                            \
        benchmark::RunSpecifiedBenchmarks();                                                                           \
        benchmark::Shutdown();                                                                                         \
        return 0;                                                                                                      \
    }
