#include "call_preparation.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <qcoro/qcorofuture.h>
#include <thread>

#include "gst_support.h"

namespace media {

namespace {

// The DTLS decoder's first instance makes the process's certificate (an RSA key): the longest
// single step, so it runs beside the plug-in loading rather than after it.
const char *const certificateFactory = "dtlsdec";

// Every other element a call's pipelines are made of, webrtcbin's own inner elements included.
const char *const callFactories[] = {
    "webrtcbin", "rtpbin", "nicesrc", "nicesink", "dtlssrtpenc", "dtlssrtpdec", "dtlsenc",
    "srtpenc", "srtpdec", "rtpfunnel", "rtpstorage", "rtprtxsend", "rtprtxreceive", "rtpulpfecenc",
    "rtpulpfecdec", "rtpredenc", "rtpreddec",
    "appsrc", "appsink", "queue", "capsfilter", "tee",
    "audioconvert", "audioresample", "volume", "webrtcdsp", "opusenc", "rtpopuspay", "rtpopusdepay", "opusdec",
    "videoconvert", "videoscale", "videorate", "vp8enc", "rtpvp8pay", "rtpvp8depay", "vp8dec", "decodebin",
    "pulsesrc", "audiotestsrc", "v4l2src", "videotestsrc",
};

void makeOnce(const char *factory)
{
    // Making one loads its plug-in and sets its class up; a missing one is the call's to report.
    if (GstElement *element = gst_element_factory_make(factory, nullptr)) {
        gst_object_ref_sink(element);
        gst_object_unref(element);
    }
}

void prepareCalls()
{
    ensureGStreamer();
    std::thread certificate([] { makeOnce(certificateFactory); });
    for (const char *factory : callFactories)
        makeOnce(factory);
    certificate.join();
}

struct Preparation
{
    std::shared_future<void> done;
    QFuture<void> doneForAwaiting;
};

const Preparation &preparation();

// The application must not end while the preparation runs: the exit handlers tear down the
// libraries it is inside (OpenSSL making the certificate, plug-ins being loaded) under it, which
// ended the process with a crash or "double free or corruption".
void waitForPreparationAtExit() { preparation().done.wait(); }

const Preparation &preparation()
{
    static const Preparation started = [] {
        auto finished = std::make_shared<std::promise<void>>();
        auto awaited = std::make_shared<QPromise<void>>();
        Preparation made{finished->get_future().share(), awaited->future()};
        awaited->start();
        std::thread([finished, awaited] {
            prepareCalls();
            finished->set_value();
            awaited->finish();
        }).detach();
        // Run when the application object goes, before the process's exit handlers.
        qAddPostRoutine(waitForPreparationAtExit);
        return made;
    }();
    return started;
}

const std::shared_future<void> &gstreamerStarted()
{
    static const std::shared_future<void> started = [] {
        auto finished = std::make_shared<std::promise<void>>();
        std::shared_future<void> done = finished->get_future().share();
        std::thread([finished] {
            ensureGStreamer();
            finished->set_value();
        }).detach();
        // As for the preparation: the registry's reading must not be torn down under it.
        qAddPostRoutine([] { gstreamerStarted().wait(); });
        return done;
    }();
    return started;
}

} // namespace

void startGStreamerInBackground()
{
    gstreamerStarted();
}

std::shared_future<void> prepareCallsInBackground()
{
    return preparation().done;
}

QCoro::Task<void> callsPrepared()
{
    QFuture<void> done = preparation().doneForAwaiting;
    if (!done.isFinished())
        co_await done;
}

} // namespace media
