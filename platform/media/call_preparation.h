#pragma once
#include <future>

namespace media {

// Starts, once, on a thread of its own, what the first call would otherwise wait for on the UI
// thread: GStreamer's start-up (reading, or on a new machine rebuilding, its plug-in registry),
// loading the plug-ins of a call's pipelines and webrtcbin's DTLS certificate. A call made
// meanwhile waits only for the part still being done. The future is ready when all is done.
std::shared_future<void> prepareCallsInBackground();

} // namespace media
