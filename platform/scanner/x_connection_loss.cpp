#include "x_connection_loss.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

// Last: Xlib's macros (Bool, Status, None, ...) clash with C++ and Qt names.
#include <X11/Xlib.h>

namespace platform {

namespace {
thread_local XConnectionLossHandler t_handler;
XIOErrorHandler previousHandler = nullptr;

int onConnectionLoss(Display *display)
{
    if (!t_handler)
        return previousHandler ? previousHandler(display) : 0;
    const XConnectionLossHandler handler = std::exchange(t_handler, nullptr);
    handler();
    // Returning would let Xlib end the process.
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}
} // namespace

void setXConnectionLossHandlerForThisThread(XConnectionLossHandler handler)
{
    // Installed once, after the toolkit's own handler, which stays in charge of every other thread.
    static std::once_flag installed;
    std::call_once(installed, [] { previousHandler = XSetIOErrorHandler(onConnectionLoss); });
    t_handler = std::move(handler);
}

void clearXConnectionLossHandlerForThisThread()
{
    t_handler = nullptr;
}

} // namespace platform
