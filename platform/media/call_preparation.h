#pragma once
#include <future>
#include <qcoro/qcorotask.h>

namespace media {

// Starts, once, on threads of its own, what the first call would otherwise wait for on the UI
// thread: GStreamer's start-up (reading, or on a new machine rebuilding, its plug-in registry),
// loading the plug-ins of a call's pipelines and webrtcbin's DTLS certificate. The future is
// ready when all is done.
std::shared_future<void> prepareCallsInBackground();

// Starts, once, on a thread of its own, only GStreamer's start-up: reading its plug-in registry,
// or rebuilding it where it is missing or out of date (a new machine, GStreamer just updated),
// which takes seconds. Cheap enough for the first moments of the program, where the rest of the
// preparation is not: the plug-ins and the certificate wait for the first frame.
void startGStreamerInBackground();

// Resumes once the preparation is done, starting it if nobody has: a call waits for the part
// still being done instead of doing it again on the UI thread, which stays free meanwhile.
QCoro::Task<void> callsPrepared();

} // namespace media
