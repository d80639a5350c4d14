#include "call_preparation.h"
#include "media/call_preparation_seam.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <qcoro/qcorofuture.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "media/gst_registry.h"
#include "media/gst_support.h"

namespace media {

namespace {

// The DTLS decoder's first instance makes the process's certificate (an RSA key): the longest
// single step, so it runs beside the plug-in loading rather than after it. GStreamer 1.22 makes
// that key in the decoder's instance set-up, before any property is read: a certificate kept from
// an earlier run or an ECDSA one given as its "pem" (or as the DTLS transport's "certificate")
// saves nothing, so the key can only be made early, never skipped. Measured at load 26: the first
// decoder took 390-870 ms with a PEM and without one, every later one 0.1 ms.
const char *const certificateFactory = "dtlsdec";

// What a call's capture is made of: sources, conversion, processing.
const char *const captureFactories[] = {
    "pulsesrc",      "audiotestsrc", "v4l2src",   "videotestsrc", "audioconvert",
    "audioresample", "capsfilter",   "webrtcdsp", "volume",       "appsink",
    "videoconvert",  "videoscale",   "videorate", "queue",        "tee",
};

// Every other element a call's pipelines are made of up to its offer, webrtcbin's own inner
// elements included. None of them waits for the certificate: plug-ins load one at a time, so one
// that did would hold the others back until the key is made.
const char *const connectionFactories[] = {
    "webrtcbin",  "rtpbin",     "nicesrc",       "nicesink",     "srtpenc",      "srtpdec",   "rtpfunnel",
    "rtpstorage", "rtprtxsend", "rtprtxreceive", "rtpulpfecenc", "rtpulpfecdec", "rtpredenc", "rtpreddec",
    "appsrc",     "opusenc",    "rtpopuspay",    "vp8enc",       "rtpvp8pay",
};

// The DTLS transport's elements: each holds a connection that uses the certificate.
const char *const certificateUsers[] = {"dtlssrtpenc", "dtlssrtpdec", "dtlsenc"};

// What only the far end's media needs, made on a streaming thread when it arrives: loaded after
// the offer's part, so that a call does not wait for it.
const char *const remoteMediaFactories[] = {"rtpopusdepay", "opusdec", "rtpvp8depay", "vp8dec", "decodebin"};

void makeOnce(const char *factory)
{
    // Making one loads its plug-in and sets its class up; a missing one is the call's to report.
    if (GstElement *element = gst_element_factory_make(factory, nullptr)) {
        gst_object_ref_sink(element);
        gst_object_unref(element);
    }
}

template<size_t N> void makeEachOnce(const char *const (&factories)[N])
{
    for (const char *factory : factories)
        makeOnce(factory);
}

std::function<void()> &beforeCertificate()
{
    static std::function<void()> hold;
    return hold;
}

struct Stages
{
    QPromise<void> capture;
    QPromise<void> connection;
    QPromise<void> offer;
};

// When each step ended, for the benchmark's account of a slow first call.
class StageClock
{
public:
    void mark(const char *step)
    {
        std::lock_guard lock(m_mutex);
        m_times.append(
            {QString::fromLatin1(step), std::chrono::duration<double, std::milli>(Clock::now() - m_start).count()});
    }
    QList<PreparationStep> times()
    {
        std::lock_guard lock(m_mutex);
        return m_times;
    }

private:
    using Clock = std::chrono::steady_clock;
    std::mutex m_mutex;
    Clock::time_point m_start = Clock::now();
    QList<PreparationStep> m_times;
};

StageClock &stageClock()
{
    static StageClock clock;
    return clock;
}

bool everyFactoryFound()
{
    GstRegistry *registry = gst_registry_get();
    auto found = [registry](const char *factory) {
        GstPluginFeature *feature = gst_registry_lookup_feature(registry, factory);
        if (feature)
            gst_object_unref(feature);
        return feature != nullptr;
    };
    auto allFound = [&found](const auto &factories) {
        return std::all_of(std::begin(factories), std::end(factories), found);
    };
    return allFound(captureFactories) && allFound(connectionFactories) && allFound(certificateUsers)
        && allFound(remoteMediaFactories) && found(certificateFactory);
}

// GStreamer's start-up, once, with every factory the calls are made of found.
void startGStreamerForCalls()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ensureGStreamer();
        // A partial start-up that misses one of them (a plug-in renamed by an upgrade) looks at every
        // plug-in now: slower, but the call still finds what it is made of.
        if (registryStartsPartial() && !everyFactoryFound()) {
            completeRegistry();
            stageClock().mark("whole registry");
        }
        stageClock().mark("gstreamer");
    });
}

// Background work the application waits for when its object goes, before the process's exit
// handlers: they tear down the libraries the work is inside (OpenSSL making the certificate,
// plug-ins being loaded) under it, which ended the process with a crash or "double free or
// corruption".
std::mutex unfinishedMutex;
std::vector<std::shared_future<void>> unfinished;

void waitForUnfinishedWork()
{
    std::unique_lock lock(unfinishedMutex);
    const std::vector<std::shared_future<void>> waited = unfinished;
    lock.unlock();
    for (const std::shared_future<void> &work : waited)
        work.wait();
}

// Runs work on a thread of its own; the future is ready when it has ended.
std::shared_future<void> startBeforeExit(std::function<void()> work)
{
    auto finished = std::make_shared<std::promise<void>>();
    std::shared_future<void> done = finished->get_future().share();
    {
        std::lock_guard lock(unfinishedMutex);
        unfinished.push_back(done);
    }
    qAddPostRoutine(waitForUnfinishedWork);
    std::thread([finished, work = std::move(work)] {
        work();
        finished->set_value();
    }).detach();
    return done;
}

// The certificate, on a thread of its own: the longest step (an RSA key, hundreds of milliseconds
// under load), so whatever else a call needs loads beside it.
const std::shared_future<void> &certificate()
{
    static const std::shared_future<void> made = startBeforeExit([] {
        startGStreamerForCalls();
        if (beforeCertificate())
            beforeCertificate()();
        makeOnce(certificateFactory);
        stageClock().mark("certificate");
    });
    return made;
}

// Everything else up to the offer loads beside the certificate, which may have been started
// earlier on its own.
void prepareCalls(Stages &stages)
{
    StageClock &clock = stageClock();
    const std::shared_future<void> &certificateMade = certificate();
    startGStreamerForCalls();
    makeEachOnce(captureFactories);
    clock.mark("capture");
    stages.capture.finish();
    makeEachOnce(connectionFactories);
    clock.mark("connection");
    stages.connection.finish();
    certificateMade.wait();
    makeEachOnce(certificateUsers);
    clock.mark("offer");
    stages.offer.finish();
    makeEachOnce(remoteMediaFactories);
    clock.mark("far end");
    // After a partial start-up, the other plug-ins, for whatever plays or records something else.
    if (registryStartsPartial()) {
        completeRegistry();
        clock.mark("whole registry");
    }
}

struct Preparation
{
    std::shared_future<void> done;
    QFuture<void> captureReady;
    QFuture<void> connectionReady;
    QFuture<void> offerReady;
};

const Preparation &preparation()
{
    static const Preparation started = [] {
        auto stages = std::make_shared<Stages>();
        stages->capture.start();
        stages->connection.start();
        stages->offer.start();
        return Preparation{startBeforeExit([stages] { prepareCalls(*stages); }), stages->capture.future(),
                           stages->connection.future(), stages->offer.future()};
    }();
    return started;
}

} // namespace

std::shared_future<void> makeCertificateInBackground()
{
    return certificate();
}

std::shared_future<void> prepareCallsInBackground()
{
    return preparation().done;
}

void test_seam::setBeforeCertificate(std::function<void()> hold)
{
    beforeCertificate() = std::move(hold);
}

QList<PreparationStep> preparationSteps()
{
    return stageClock().times();
}

namespace {
std::atomic<int> stepsThatWaited = 0;

QCoro::Task<void> awaitStage(QFuture<void> stage)
{
    if (!stage.isFinished()) {
        ++stepsThatWaited;
        co_await stage;
    }
}
} // namespace

int callStepsThatWaitedForPreparation()
{
    return stepsThatWaited;
}

QCoro::Task<void> captureReady()
{
    return awaitStage(preparation().captureReady);
}

QCoro::Task<void> connectionReady()
{
    return awaitStage(preparation().connectionReady);
}

QCoro::Task<void> callsPrepared()
{
    return awaitStage(preparation().offerReady);
}

} // namespace media
