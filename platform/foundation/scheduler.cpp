/*
 * Provides timers in two forms behind one interface: one driven by Qt's event loop, one whose
 * queue fires only when advance() is called. scheduler() returns the installed scheduler, or the
 * real one when none is set. A real timer owns itself while it can still fire. A manual timer
 * points back at its queue entry, and that pointer is cleared before the entry goes. Both hold a
 * given context weakly and check it before running the callback.
 */
#include "scheduler.h"

#include <QTimer>
#include <algorithm>

namespace core {
namespace {

// A QTimer-backed timer. It keeps itself alive while it can still fire, so a caller may drop the
// handle of a one-shot delay.
class RealTimer : public Timer, public std::enable_shared_from_this<RealTimer>
{
public:
    void start(qint64 ms, bool repeating, const QObject *context, std::function<void(Timer &)> fn)
    {
        m_timer.setSingleShot(!repeating);
        m_timer.setTimerType(Qt::PreciseTimer);
        // Kept apart from the weak pointer, which is null both when no context was given and when
        // it has been destroyed.
        m_hasContext = context != nullptr;
        m_context = const_cast<QObject *>(context);
        m_fn = std::move(fn);
        // Needs an object already owned by a shared_ptr, as make_shared provides.
        m_self = shared_from_this();
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { fire(); });
        // QTimer takes an int here, so a longer delay is cut to INT_MAX ms, about 24.8 days.
        m_timer.start(int(std::clamp<qint64>(ms, 0, INT_MAX)));
    }
    void cancel() override
    {
        m_timer.stop();
        m_fn = nullptr;
        auto keep = std::move(m_self); // may destroy this at the end of the scope
    }
    bool isActive() const override { return m_timer.isActive(); }

private:
    void fire()
    {
        // Keeps this object alive if the callback cancels the timer and drops the last handle.
        auto keep = shared_from_this();
        if (m_hasContext && !m_context) {
            cancel();
            return;
        }
        ++m_tick;
        // A copy, because cancel() inside the callback clears m_fn while the function is still
        // running.
        auto fn = m_fn;
        if (!m_timer.isSingleShot()) {
            if (fn)
                fn(*this);
            return;
        }
        m_fn = nullptr;
        // A one-shot is finished here, so it gives up its hold on itself before the callback runs.
        m_self.reset();
        if (fn)
            fn(*this);
    }

    QTimer m_timer;
    bool m_hasContext = false;
    QPointer<QObject> m_context;
    std::function<void(Timer &)> m_fn;
    std::shared_ptr<RealTimer> m_self;
};

class RealScheduler : public Scheduler
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    TimerPtr singleShot(qint64 ms, const QObject *context, std::function<void()> fn) override
    {
        auto timer = std::make_shared<RealTimer>();
        timer->start(ms, false, context, [fn = std::move(fn)](Timer &) { fn(); });
        return timer;
    }
    TimerPtr periodic(qint64 ms, const QObject *context, std::function<void(Timer &)> fn) override
    {
        auto timer = std::make_shared<RealTimer>();
        timer->start(std::max<qint64>(ms, 1), true, context, std::move(fn));
        return timer;
    }
};

Scheduler *installed = nullptr;

} // namespace

Scheduler &scheduler()
{
    static RealScheduler real;
    return installed ? *installed : real;
}

void setScheduler(Scheduler *s)
{
    installed = s;
}

// ---- manual scheduler ----


struct ManualScheduler::Entry
{
    qint64 due = 0; // ms since epoch
    qint64 interval = 0;
    // Breaks ties between entries due at the same millisecond: the lower number fires first.
    qint64 sequence = 0;
    bool repeating = false;
    bool active = true;
    bool hasContext = false;
    QPointer<QObject> context;
    std::function<void(Timer &)> fn;
    std::shared_ptr<ManualTimer> timer; // released when the entry leaves the queue
};

class ManualScheduler::ManualTimer : public Timer
{
public:
    explicit ManualTimer(Entry *entry) : m_entry(entry) {}
    void cancel() override
    {
        if (m_entry) {
            // Only marks the entry; dropInactive() takes it out of the queue later.
            m_entry->active = false;
            m_entry->fn = nullptr;
        }
    }
    bool isActive() const override { return m_entry && m_entry->active; }
    void fired() { ++m_tick; }
    void detach() { m_entry = nullptr; }

private:
    // Not owned. Once null, cancel() does nothing and isActive() is false.
    Entry *m_entry;
};

ManualScheduler::ManualScheduler(QDateTime start) : m_now(std::move(start)) {}

ManualScheduler::~ManualScheduler()
{
    // Callers may still hold handles, so these are detached before their entries are destroyed.
    for (auto &entry : m_entries) {
        entry->timer->detach();
        entry->timer.reset();
    }
}

TimerPtr ManualScheduler::singleShot(qint64 ms, const QObject *context, std::function<void()> fn)
{
    return add(ms, false, context, [fn = std::move(fn)](Timer &) { fn(); });
}

TimerPtr ManualScheduler::periodic(qint64 ms, const QObject *context, std::function<void(Timer &)> fn)
{
    // With an interval of 0 the due time would not move on, and advance() would never finish.
    return add(std::max<qint64>(ms, 1), true, context, std::move(fn));
}

TimerPtr ManualScheduler::add(qint64 ms, bool repeating, const QObject *context, std::function<void(Timer &)> fn)
{
    auto entry = std::make_shared<Entry>();
    entry->due = m_now.toMSecsSinceEpoch() + std::max<qint64>(ms, 0);
    entry->interval = ms;
    entry->sequence = m_sequence++;
    entry->repeating = repeating;
    entry->hasContext = context != nullptr;
    entry->context = const_cast<QObject *>(context);
    entry->fn = std::move(fn);
    entry->timer = std::make_shared<ManualTimer>(entry.get());
    m_entries.push_back(entry);
    return entry->timer;
}

void ManualScheduler::advance(qint64 ms)
{
    const qint64 target = m_now.toMSecsSinceEpoch() + std::max<qint64>(ms, 0);
    // The queue is searched afresh each round because callbacks may add or cancel timers; a new
    // one due by the target fires in this same call. For example, advance(100) fires a fresh 40 ms
    // periodic timer at 40 and 80, leaves it due at 120 and ends the clock at 100.
    for (;;) {
        dropInactive();
        auto next = std::min_element(m_entries.begin(), m_entries.end(), [](auto &a, auto &b) {
            return a->due != b->due ? a->due < b->due : a->sequence < b->sequence;
        });
        if (next == m_entries.end() || (*next)->due > target)
            break;
        std::shared_ptr<Entry> entry = *next;
        // An entry can be overdue after setNow() jumped ahead; the clock is then not turned back.
        if (entry->due > m_now.toMSecsSinceEpoch())
            m_now = QDateTime::fromMSecsSinceEpoch(entry->due);
        if (entry->hasContext && !entry->context) {
            entry->active = false;
            continue;
        }
        auto timer = entry->timer; // the callback may cancel and drop it
        auto fn = entry->fn;
        if (entry->repeating) {
            // Rescheduled before the callback, so that a cancel() inside it stops the next firing.
            // Counting from the due time avoids drift, and the new sequence places it behind
            // timers already waiting for that moment.
            entry->due += entry->interval;
            entry->sequence = m_sequence++;
        } else {
            entry->active = false;
        }
        timer->fired();
        if (fn)
            fn(*timer);
    }
    dropInactive();
    m_now = QDateTime::fromMSecsSinceEpoch(target);
}

void ManualScheduler::dropInactive()
{
    std::erase_if(m_entries, [](const std::shared_ptr<Entry> &entry) {
        if (entry->active && !(entry->hasContext && !entry->context))
            return false;
        // A handle kept by a caller then reports inactive instead of reaching a destroyed entry.
        entry->timer->detach();
        entry->timer.reset();
        return true;
    });
}

int ManualScheduler::pendingCount() const
{
    // Cancelled entries may still be in the queue, so the test of dropInactive() is repeated here.
    return int(std::count_if(m_entries.begin(), m_entries.end(),
                             [](auto &entry) { return entry->active && !(entry->hasContext && !entry->context); }));
}

} // namespace core
