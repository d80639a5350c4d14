/*
 * Exercises timers, coroutine sleeps and log capture, mostly against a clock that moves by hand. A
 * ScopedManualScheduler declared first in a test takes the place of core::scheduler() for that
 * scope, so callbacks run inside advance() and the expected times are exact. The real scheduler's
 * test declares none and waits on the event loop instead.
 */
#include <QtTest>

#include <qcoro/qcorotask.h>

#include "log_capture.h"
#include "foundation/scheduler.h"

using core::ManualScheduler;
using core::ScopedManualScheduler;

class SchedulerTest : public QObject
{
    Q_OBJECT
private slots:
    void singleShotsFireInDueOrderAndMoveTheClock()
    {
        ScopedManualScheduler clock;
        const qint64 start = clock.nowMs();
        QList<QPair<int, qint64>> fired;
        core::scheduler().singleShot(300, nullptr, [&] { fired.append({3, clock.nowMs() - start}); });
        core::scheduler().singleShot(100, nullptr, [&] { fired.append({1, clock.nowMs() - start}); });
        core::scheduler().singleShot(100, nullptr, [&] { fired.append({2, clock.nowMs() - start}); });
        clock.advance(99);
        QVERIFY(fired.isEmpty());
        // The clock goes from 99 to 349, yet each callback reads its own due time (100, 100, 300),
        // not the end of the advance. The two timers due at 100 fire in the order they were
        // scheduled.
        clock.advance(250);
        QCOMPARE(fired, (QList<QPair<int, qint64>>{{1, 100}, {2, 100}, {3, 300}}));
        QCOMPARE(clock.nowMs() - start, 349);
        QCOMPARE(clock.pendingCount(), 0);
    }

    void periodicTicksUntilCancelled()
    {
        ScopedManualScheduler clock;
        int ticks = 0;
        auto timer = core::scheduler().periodic(1000, nullptr, [&](core::Timer &t) {
            ++ticks;
            // tick() already counts the current call, so the 300th call cancels the timer from
            // inside its own callback.
            if (t.tick() == 300)
                t.cancel();
        });
        clock.advance(299'000);
        QCOMPARE(ticks, 299);
        QVERIFY(timer->isActive());
        // Ten more periods pass, but only the first still ticks: 300, not 309.
        clock.advance(10'000);
        QCOMPARE(ticks, 300);
        QVERIFY(!timer->isActive());
    }

    void destroyedContextStopsTimers()
    {
        ScopedManualScheduler clock;
        int ticks = 0;
        auto context = std::make_unique<QObject>();
        // The returned timer is not kept; it goes on ticking without a holder, at 10 and 20.
        core::scheduler().periodic(10, context.get(), [&](core::Timer &) { ++ticks; });
        core::scheduler().singleShot(25, context.get(), [&] { ticks += 100; });
        clock.advance(20);
        // Destroyed at 20, before the single shot due at 25, which would have made the count 102.
        context.reset();
        clock.advance(100);
        QCOMPARE(ticks, 2);
        QCOMPARE(clock.pendingCount(), 0);
    }

    void timerScheduledFromACallbackRunsInTheSameAdvance()
    {
        ScopedManualScheduler clock;
        QStringList order;
        core::scheduler().singleShot(10, nullptr, [&] {
            order << "a";
            // Due at 10 + 10 = 20, counted from the firing time, so still within the advance to
            // 25.
            core::scheduler().singleShot(10, nullptr, [&] { order << "b"; });
        });
        clock.advance(25);
        QCOMPARE(order, (QStringList{"a", "b"}));
    }

    void sleepResumesACoroutine()
    {
        ScopedManualScheduler clock;
        QStringList steps;
        // The lambda must outlive its coroutine: its captures live in the lambda object.
        auto body = [&]() -> QCoro::Task<> {
            steps << "before";
            co_await core::sleep(2000);
            steps << "after";
        };
        // The body runs at once up to its first co_await, before the clock moves.
        auto task = body();
        QCOMPARE(steps, QStringList{"before"});
        clock.advance(1999);
        QCOMPARE(steps, QStringList{"before"});
        clock.advance(1);
        QCOMPARE(steps, (QStringList{"before", "after"}));
    }

    void realSchedulerFiresOnTheEventLoop()
    {
        bool fired = false;
        core::scheduler().singleShot(5, this, [&] { fired = true; });
        QTRY_VERIFY_WITH_TIMEOUT(fired, 2000);
    }

    void logCaptureSeesExactLines()
    {
        LogCapture capture;
        core::log(QStringLiteral("✅ Firebase initialized successfully"));
        QCOMPARE(capture.lines(), QStringList{QStringLiteral("✅ Firebase initialized successfully")});
    }
};

QTEST_GUILESS_MAIN(SchedulerTest)
#include "test_scheduler.moc"
