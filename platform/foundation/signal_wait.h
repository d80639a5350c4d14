#pragma once
#include <QObject>
#include <QPointer>
#include <coroutine>
#include <functional>
#include <memory>

#include "foundation/scheduler.h"

// co_await WaitUntil{...}: resumes once ready() holds (checked at once and after every signal the
// watch function connects), once timeoutMs have passed on the scheduler, or once context is
// destroyed. The awaiting coroutine checks afterwards which of these happened.
//
// The resumption is always a queued call, never from inside the signal that made ready() true,
// so the coroutine may release the object that emitted it.
namespace platform {

struct WaitUntil
{
    QObject *context;
    std::function<bool()> ready;
    // Connects the signals that may make ready() true to check, with listener as their context.
    std::function<void(QObject *listener, const std::function<void()> &check)> watch;
    qint64 timeoutMs;

    bool await_ready() const { return ready(); }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        struct Wait
        {
            std::coroutine_handle<> handle;
            QObject *listener = nullptr;
            core::TimerPtr timer;
            bool scheduled = false;
        };
        auto wait = std::make_shared<Wait>();
        wait->handle = handle;
        wait->listener = new QObject;
        auto finish = [wait] {
            if (wait->scheduled)
                return;
            wait->scheduled = true;
            if (wait->timer)
                wait->timer->cancel();
            QObject *listener = wait->listener;
            QMetaObject::invokeMethod(
                listener,
                [wait, listener] {
                    listener->deleteLater();
                    wait->handle.resume();
                },
                Qt::QueuedConnection);
        };
        const std::function<bool()> isReady = ready;
        const std::function<void()> check = [isReady, finish] {
            if (isReady())
                finish();
        };
        QObject::connect(context, &QObject::destroyed, wait->listener, finish);
        watch(wait->listener, check);
        wait->timer = core::scheduler().singleShot(timeoutMs, wait->listener, finish);
    }
    void await_resume() const {}
};

} // namespace platform
