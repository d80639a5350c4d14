#include "singleton.h"

#include <QCoreApplication>
#include <utility>
#include <vector>

namespace core {
namespace {

struct Registration
{
    const void *owner;
    std::function<void()> reset;
};

std::vector<Registration> &registrations()
{
    static std::vector<Registration> list;
    return list;
}

// Services hold timers, sockets and QML-visible state: destroy them while the application object
// still exists rather than during static destruction.
void ensureCleanupAtExit()
{
    static bool installed = false;
    if (!installed && QCoreApplication::instance()) {
        qAddPostRoutine(resetSingletons);
        installed = true;
    }
}

} // namespace

namespace detail {

void registerSingletonReset(const void *owner, std::function<void()> reset)
{
    registrations().push_back({owner, std::move(reset)});
    ensureCleanupAtExit();
}

void forgetSingletonReset(const void *owner)
{
    auto &list = registrations();
    std::erase_if(list, [owner](const Registration &r) { return r.owner == owner; });
}

} // namespace detail

void resetSingletons()
{
    // A destructor may touch another service; whatever it makes anew stays registered.
    std::vector<Registration> made = std::exchange(registrations(), {});
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        it->reset();
}

} // namespace core
