#pragma once
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

// Runs the event loop until task completes and returns its result (rethrowing its failure).
// QCoro 0.8's waitFor() never returns for a task that completed before it was called.
namespace testing {

template<class T>
T awaitTask(QCoro::Task<T> &&task, int timeoutMs = 15000)
{
    bool done = false;
    std::optional<T> result;
    std::exception_ptr failure;
    auto runner = [](QCoro::Task<T> awaited, bool &done, std::optional<T> &result,
                     std::exception_ptr &failure) -> QCoro::Task<> {
        try {
            result.emplace(co_await std::move(awaited));
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    };
    auto running = runner(std::move(task), done, result, failure);
    QDeadlineTimer deadline(timeoutMs);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    if (failure)
        std::rethrow_exception(failure);
    if (!done)
        throw std::runtime_error("task did not complete in time");
    return std::move(*result);
}

inline void awaitTask(QCoro::Task<void> &&task, int timeoutMs = 15000)
{
    auto wrapped = [](QCoro::Task<void> awaited) -> QCoro::Task<bool> {
        co_await std::move(awaited);
        co_return true;
    };
    awaitTask(wrapped(std::move(task)), timeoutMs);
}

} // namespace testing
