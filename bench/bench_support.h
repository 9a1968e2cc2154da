#pragma once
// Pieces every benchmark program shares: waiting for a task on a local event
// loop, and Google Benchmark's main with the Qt application the database
// worker and the network objects need.
#include <QCoreApplication>
#include <QCoroTask>
#include <QEventLoop>
#include <benchmark/benchmark.h>

#include <exception>
#include <optional>
#include <type_traits>

namespace qw::bench {

// Runs the task to its end on a local event loop; rethrows what it threw.
template <class T>
T await(QCoro::Task<T>&& task)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    auto runner = [&]() -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                result = true;
            } else {
                result.emplace(co_await std::move(task));
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    QCoro::Task<void> running = runner();
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

}  // namespace qw::bench

#define QW_BENCHMARK_MAIN_WITH_QT()                 \
    int main(int argc, char** argv)                 \
    {                                               \
        QCoreApplication app(argc, argv);           \
        benchmark::Initialize(&argc, argv);         \
        benchmark::RunSpecifiedBenchmarks();        \
        benchmark::Shutdown();                      \
        return 0;                                   \
    }
