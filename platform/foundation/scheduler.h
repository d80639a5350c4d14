#pragma once
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <coroutine>
#include <functional>
#include <memory>

// Every timer, delay and clock reading of the services and screens goes through the scheduler,
// so that tests can run a 60-second countdown in no time with the manual one.
namespace core {

class Timer
{
public:
    virtual ~Timer() = default;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
    // How often a periodic timer has fired so far.
    int tick() const { return m_tick; }

protected:
    int m_tick = 0;
};
using TimerPtr = std::shared_ptr<Timer>;

class Scheduler
{
public:
    virtual ~Scheduler() = default;
    // Local wall-clock time.
    virtual QDateTime now() const = 0;
    qint64 nowMs() const { return now().toMSecsSinceEpoch(); }

    // Runs fn once after ms milliseconds. Nothing runs when the timer is cancelled first, or when a
    // context was given and has been destroyed by then.
    virtual TimerPtr singleShot(qint64 ms, const QObject *context, std::function<void()> fn) = 0;
    // Runs fn every ms milliseconds until cancelled or the context is destroyed.
    virtual TimerPtr periodic(qint64 ms, const QObject *context, std::function<void(Timer &)> fn) = 0;
};

// The scheduler in force: the real one unless a test installed another.
Scheduler &scheduler();
// Installs a scheduler (not owned); nullptr restores the real one.
void setScheduler(Scheduler *scheduler);

// co_await core::sleep(ms): resumes after ms on the scheduler in force. The awaiting coroutine
// must still check that its object exists afterwards.
struct SleepAwaiter
{
    qint64 ms;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        scheduler().singleShot(ms, nullptr, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};
inline SleepAwaiter sleep(qint64 ms)
{
    return SleepAwaiter{ms};
}

// A scheduler that only moves when told: tests advance it.
class ManualScheduler : public Scheduler
{
public:
    explicit ManualScheduler(QDateTime start = QDateTime(QDate(2025, 1, 15), QTime(12, 0)));
    ~ManualScheduler() override;

    QDateTime now() const override { return m_now; }
    void setNow(const QDateTime &now) { m_now = now; }

    TimerPtr singleShot(qint64 ms, const QObject *context, std::function<void()> fn) override;
    TimerPtr periodic(qint64 ms, const QObject *context, std::function<void(Timer &)> fn) override;

    // Moves the clock forward by ms, firing every timer that falls due on the way, in order.
    void advance(qint64 ms);
    // Fires what is due now (zero-delay timers) without moving the clock.
    void runDue() { advance(0); }
    // How many timers are waiting.
    int pendingCount() const;

private:
    struct Entry;
    class ManualTimer;
    TimerPtr add(qint64 ms, bool repeating, const QObject *context, std::function<void(Timer &)> fn);
    void dropInactive();
    QDateTime m_now;
    qint64 m_sequence = 0;
    std::vector<std::shared_ptr<Entry>> m_entries;
};

// Installs a manual scheduler for the life of this object (tests).
class ScopedManualScheduler : public ManualScheduler
{
public:
    ScopedManualScheduler() { setScheduler(this); }
    explicit ScopedManualScheduler(QDateTime start) : ManualScheduler(start) { setScheduler(this); }
    ~ScopedManualScheduler() override { setScheduler(nullptr); }
};

} // namespace core
