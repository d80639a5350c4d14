#include "server_clock.h"

#include <QDateTime>
#include <mutex>

namespace backend {
namespace {

std::mutex &clockMutex()
{
    static std::mutex mutex;
    return mutex;
}

ServerClock &installedClock()
{
    static ServerClock clock;
    return clock;
}

} // namespace

void setServerClock(ServerClock clock)
{
    std::lock_guard lock(clockMutex());
    installedClock() = std::move(clock);
}

qint64 serverNowMs()
{
    ServerClock clock;
    {
        std::lock_guard lock(clockMutex());
        clock = installedClock();
    }
    return clock ? clock() : QDateTime::currentMSecsSinceEpoch();
}

} // namespace backend
