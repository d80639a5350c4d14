#pragma once
#include <functional>

// Xlib ends the whole process when a connection to an X server breaks, whichever connection it
// is. A thread that reads a display which may go away (a screen being grabbed) registers a
// handler: when a connection breaks on that thread, the handler runs there and the thread then
// waits forever instead of ending the process. It is stuck inside Xlib, so its owner must
// abandon it (never join it). A broken connection on any other thread ends the process as before.
namespace platform {

using XConnectionLossHandler = std::function<void()>;
void setXConnectionLossHandlerForThisThread(XConnectionLossHandler handler);
void clearXConnectionLossHandlerForThisThread();

} // namespace platform
