#pragma once
// Waiting for a task from plain (non-coroutine) code: tests and benchmarks.
#include <QCoroTask>
#include <QEventLoop>
#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace qw::test {

// Waits for a task in a nested event loop and rethrows its error
// (QCoro::waitFor of this QCoro release drops errors and never returns).
template <class T> T await(QCoro::Task<T>&& task) {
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
    if (!done) loop.exec();
    if (error) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

// The message of the error a task ends with; empty when it ends well.
template <class T> QString failureOf(QCoro::Task<T>&& task) {
    try {
        await(std::move(task));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

}  // namespace qw::test
