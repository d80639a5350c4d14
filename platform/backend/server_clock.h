#pragma once
#include <QtGlobal>
#include <functional>

// The backend's own clock. The access rules and the server-time markers read it inside the store,
// never the calling process's clock: a caller with its clock set back must not reopen an expired
// request. It is the system clock; tests that need to move server time replace it here.
namespace backend {

using ServerClock = std::function<qint64()>; // milliseconds since the epoch

// Replaces the clock (tests); an empty function brings back the system clock. Safe from any thread.
void setServerClock(ServerClock clock);
// The server's now, in milliseconds since the epoch.
qint64 serverNowMs();

} // namespace backend
