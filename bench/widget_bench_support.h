#pragma once
// Google Benchmark's main for benchmarks that build widgets: an offscreen
// QApplication unless a display platform was asked for.
#include <QApplication>
#include <benchmark/benchmark.h>

namespace qw::bench {

inline void runWidgetBenchmarks(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

}  // namespace qw::bench
