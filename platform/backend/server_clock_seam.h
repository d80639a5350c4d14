#pragma once
#include <QtGlobal>
#include <functional>

// The test seam of the backend's clock: tests replace the server time here. No application or
// server code includes this header.
namespace backend::test_seam {

using ServerClock = std::function<qint64()>; // milliseconds since the epoch

// Replaces the clock; an empty function brings back the system clock. Safe from any thread.
void setServerClock(ServerClock clock);

} // namespace backend::test_seam
