#pragma once
#include <QEventLoop>
#include <QTimer>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

#include "foundation/failure.h"

// Runs the event loop until a task ends and gives its result, rethrowing its failure
// (QCoro::waitFor hangs on a failing task). A task still running after timeoutMs of real time
// fails the wait with "Exception: timed out", so a broken test ends instead of hanging.
namespace test_support {

// The bound of a wait for what other threads bring (a call's set-up on GStreamer's threads): a guard
// against a hang only, never a measure of speed, so that a loaded machine passes as an idle one does.
constexpr int hangGuardMs = 60000;

namespace detail {
template<class T>
QCoro::Task<void> finish(QCoro::Task<T> &task, std::optional<T> &result, std::exception_ptr &error, QEventLoop &loop,
                         bool &done)
{
    try {
        result.emplace(co_await task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline QCoro::Task<void> finishVoid(QCoro::Task<void> &task, std::exception_ptr &error, QEventLoop &loop, bool &done)
{
    try {
        co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline void runUntil(QEventLoop &loop, bool &done, int timeoutMs)
{
    if (done)
        return;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(timeoutMs);
    loop.exec();
    if (!done)
        throw Failure(QStringLiteral("timed out"));
}
} // namespace detail

template<class T> T awaitTask(QCoro::Task<T> task, int timeoutMs = 10000)
{
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    auto runner = detail::finish(task, result, error, loop, done);
    detail::runUntil(loop, done, timeoutMs);
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void awaitTask(QCoro::Task<void> task, int timeoutMs = 10000)
{
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    auto runner = detail::finishVoid(task, error, loop, done);
    detail::runUntil(loop, done, timeoutMs);
    if (error)
        std::rethrow_exception(error);
}

// The text of the failure a task ends with, or an empty text when it succeeds.
template<class T> QString failureOf(QCoro::Task<T> task, int timeoutMs = 10000)
{
    try {
        awaitTask(std::move(task), timeoutMs);
    } catch (const std::exception &e) {
        return failureText(e);
    }
    return {};
}

} // namespace test_support
