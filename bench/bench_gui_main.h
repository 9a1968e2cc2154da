#pragma once
// Google Benchmark's main with a QGuiApplication on the offscreen platform,
// for benchmarks that paint or lay out text (fonts need the GUI application).
#include <QGuiApplication>
#include <benchmark/benchmark.h>

#define QW_BENCHMARK_MAIN_WITH_QT_GUI()                                                                                \
    int main(int argc, char** argv) {                                                                                  \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");                   \
        QGuiApplication app(argc, argv);                                                                               \
        benchmark::Initialize(&argc, argv);                                                                            \
        benchmark::RunSpecifiedBenchmarks();                                                                           \
        benchmark::Shutdown();                                                                                         \
        return 0;                                                                                                      \
    }
