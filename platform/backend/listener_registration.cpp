/*
 * Holds a cancel callback and runs it at most once, through remove(), whether removal, destruction
 * or reassignment comes first.
 */
#include "listener_registration.h"

#include <utility>

namespace backend {

ListenerRegistration::ListenerRegistration(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}

ListenerRegistration::~ListenerRegistration()
{
    remove();
}

ListenerRegistration::ListenerRegistration(ListenerRegistration &&other) noexcept
    : m_cancel(std::exchange(other.m_cancel, {}))
{
}

ListenerRegistration &ListenerRegistration::operator=(ListenerRegistration &&other) noexcept
{
    if (this != &other) {
        remove();
        m_cancel = std::exchange(other.m_cancel, {});
    }
    return *this;
}

void ListenerRegistration::remove()
{
    // m_cancel is emptied before the call, so a nested remove() finds nothing to run.
    if (auto cancel = std::exchange(m_cancel, {}))
        cancel();
}

} // namespace backend
