#include "services/call_readiness.h"

#include <utility>

namespace calls {
namespace {

std::function<void()> &pendingPreparation()
{
    static std::function<void()> prepare;
    return prepare;
}

} // namespace

void setCallPreparation(std::function<void()> prepare)
{
    pendingPreparation() = std::move(prepare);
}

void prepareForCalls()
{
    // Taken out before it runs: it runs once, however many screens open afterwards.
    if (std::function<void()> prepare = std::exchange(pendingPreparation(), nullptr))
        prepare();
}

} // namespace calls
