#pragma once
#include <functional>
#include <memory>

// The handle of a snapshot or authentication-state subscription. The subscription ends with
// remove() or when the handle is destroyed (or the context object given at subscription is
// destroyed); after that nothing more is delivered, not even a delivery already on its way.
// Handles can be moved, not copied; an empty handle does nothing.
namespace backend {

class ListenerRegistration
{
public:
    ListenerRegistration() = default;
    explicit ListenerRegistration(std::function<void()> cancel);
    ~ListenerRegistration();
    ListenerRegistration(ListenerRegistration &&other) noexcept;
    ListenerRegistration &operator=(ListenerRegistration &&other) noexcept;
    ListenerRegistration(const ListenerRegistration &) = delete;
    ListenerRegistration &operator=(const ListenerRegistration &) = delete;

    void remove();
    bool isActive() const { return static_cast<bool>(m_cancel); }

private:
    std::function<void()> m_cancel;
};

} // namespace backend
