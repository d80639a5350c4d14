#include "call_preparation.h"

#include <thread>

#include "gst_support.h"

namespace media {

namespace {

// Every element a call's pipelines are made of, webrtcbin's own inner elements included; the
// DTLS decoder's first instance makes the process's certificate.
const char *const callFactories[] = {
    "webrtcbin", "rtpbin", "nicesrc", "nicesink", "dtlssrtpenc", "dtlssrtpdec", "dtlsenc", "dtlsdec",
    "srtpenc", "srtpdec", "rtpfunnel", "rtpstorage", "rtprtxsend", "rtprtxreceive", "rtpulpfecenc",
    "rtpulpfecdec", "rtpredenc", "rtpreddec",
    "appsrc", "appsink", "queue", "capsfilter", "tee",
    "audioconvert", "audioresample", "volume", "webrtcdsp", "opusenc", "rtpopuspay", "rtpopusdepay", "opusdec",
    "videoconvert", "videoscale", "videorate", "vp8enc", "rtpvp8pay", "rtpvp8depay", "vp8dec", "decodebin",
    "pulsesrc", "audiotestsrc", "v4l2src", "videotestsrc",
};

void prepareCalls()
{
    ensureGStreamer();
    for (const char *factory : callFactories) {
        // Making one loads its plug-in and sets its class up; a missing one is the call's to report.
        if (GstElement *element = gst_element_factory_make(factory, nullptr)) {
            gst_object_ref_sink(element);
            gst_object_unref(element);
        }
    }
}

} // namespace

std::shared_future<void> prepareCallsInBackground()
{
    static std::once_flag once;
    static std::shared_future<void> prepared;
    std::call_once(once, [] {
        std::packaged_task<void()> task(prepareCalls);
        prepared = task.get_future().share();
        // Not joined: the process may end while it runs, which costs nothing but the work.
        std::thread(std::move(task)).detach();
    });
    return prepared;
}

} // namespace media
