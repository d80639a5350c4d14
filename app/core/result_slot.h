#pragma once
#include <QVariant>
#include <coroutine>
#include <utility>

namespace core {

// A result that one coroutine awaits and that is completed once from elsewhere (a page leaving
// the stack, an overlay closing). The awaiting side keeps the slot alive through a shared pointer.
struct ResultSlot
{
    std::coroutine_handle<> waiter;
    QVariant result;
    bool done = false;

    void complete(const QVariant &value)
    {
        if (done)
            return;
        done = true;
        result = value;
        if (auto handle = std::exchange(waiter, {}))
            handle.resume();
    }

    // Holds no reference. (GCC 12 may destroy a temporary awaiter in "co_return co_await" twice,
    // so the awaiter is always a named local.)
    struct Awaiter
    {
        ResultSlot *slot;
        bool await_ready() const noexcept { return slot->done; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { slot->waiter = handle; }
        QVariant await_resume() const { return slot->result; }
    };
};

} // namespace core
