#pragma once
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// A result that arrives later on the UI thread, awaitable from a coroutine:
//
//   Pending<QString> answer;           // handed to whoever will deliver it
//   answer.resolve(text);              // or answer.reject(std::make_exception_ptr(...))
//   QString text = co_await answer;
//
// Any number of coroutines may wait. The first resolve or reject wins; later ones are ignored.
// Everything runs on the UI thread.
namespace media {

template<class T> class Pending
{
    struct State
    {
        std::optional<T> value;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
        bool done = false;
    };

public:
    void resolve(T value)
    {
        if (m_state->done)
            return;
        m_state->value = std::move(value);
        finish();
    }
    void reject(std::exception_ptr error)
    {
        if (m_state->done)
            return;
        m_state->error = std::move(error);
        finish();
    }
    bool isDone() const { return m_state->done; }

    auto operator co_await() const
    {
        struct Awaiter
        {
            std::shared_ptr<State> state;
            bool await_ready() const noexcept { return state->done; }
            void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
            T await_resume()
            {
                if (state->error)
                    std::rethrow_exception(state->error);
                return *state->value;
            }
        };
        return Awaiter{m_state};
    }

private:
    void finish()
    {
        m_state->done = true;
        for (std::coroutine_handle<> waiter : std::exchange(m_state->waiters, {}))
            waiter.resume();
    }
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace media
