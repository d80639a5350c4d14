/*
 * Answers the time from a replaceable clock, or from the system clock when none is installed.
 */
#include "server_clock.h"
#include "backend/server_clock_seam.h"

#include <QDateTime>
#include <mutex>

namespace backend {
namespace {

std::mutex &clockMutex()
{
    static std::mutex mutex;
    return mutex;
}

test_seam::ServerClock &installedClock()
{
    static test_seam::ServerClock clock;
    return clock;
}

} // namespace

void test_seam::setServerClock(ServerClock clock)
{
    std::lock_guard lock(clockMutex());
    installedClock() = std::move(clock);
}

qint64 serverNowMs()
{
    // Copied under the lock but called outside it, so a clock that itself calls setServerClock
    // does not deadlock.
    test_seam::ServerClock clock;
    {
        std::lock_guard lock(clockMutex());
        clock = installedClock();
    }
    return clock ? clock() : QDateTime::currentMSecsSinceEpoch();
}

} // namespace backend
