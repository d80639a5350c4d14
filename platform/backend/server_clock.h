#pragma once
#include <QtGlobal>

// The backend's own clock. The access rules and the server-time markers read it inside the store,
// never the calling process's clock: a caller with its clock set back must not reopen an expired
// request. It is the system clock; only tests move it (server_clock_seam.h).
namespace backend {

// The server's now, in milliseconds since the epoch.
qint64 serverNowMs();

} // namespace backend
